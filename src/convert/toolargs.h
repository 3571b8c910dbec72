#pragma once
// The image tool's command lines: what one image's conversion asks of it.

#include <optional>
#include <string>
#include <vector>

#include "convert/imagesize.h"

// What the user asked of every output besides its size, quality and turn.
struct OutputOptions {
    // A picture already no larger than the target size keeps its size.
    bool noEnlarge = false;
    // No Exif (position, camera, time, thumbnail), XMP or comment in the
    // output; the colour profile stays, so the colours do not change.
    bool stripMetadata = false;
    bool operator==(const OutputOptions&) const = default;
};

// The tool's arguments, after its path, that convert one image. A JPEG
// output has no transparency, so for it transparent parts become white. A
// width or height conversion reads the source's header and, when the source
// is a JPEG the resize makes smaller, leads with a decode hint (below).
std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate, const OutputOptions& options = {});
std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate);
std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate);
// The same with the source's header as read before; none decodes the source
// whole, as the tool does by itself.
std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate, const std::optional<ImageHeader>& source,
                                           const OutputOptions& options = {});
std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate, const std::optional<ImageHeader>& source,
                                            const OutputOptions& options = {});

// The side a resize fixes; the other follows the picture's proportions.
enum class ResizeSide { Width, Height };

// The JPEG decoder can decode at 1/2, 3/8, 1/4 or 1/8 of the stored size for
// a fraction of the cost of the whole. For a JPEG source that the resize
// makes smaller, the smallest of those scales, in eighths, that gives the
// stored size in whole pixels and leaves the upright picture (the tool
// decodes the stored one and turns it by its orientation afterwards) at
// least twice the output in both directions (two and a half times at 1/4 and
// 1/8); 8 (decoded whole) for anything else, and for a source whose
// orientation is unknown. The scaled picture has the stored one's
// proportions exactly, so the output is as large as from the whole.
int jpegDecodeEighths(const ImageHeader& source, ResizeSide side, int size);
// The pixels the tool decodes for that source and resize.
double decodedPixels(const ImageHeader& source, ResizeSide side, int size);
// "-define jpeg:size=WxH" asking the decoder for that scale, to stand before
// the source; none when the source is decoded whole.
std::vector<std::wstring> decodeHintArgs(const std::optional<ImageHeader>& source, ResizeSide side, int size);

