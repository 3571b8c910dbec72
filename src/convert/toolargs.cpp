#include "convert/toolargs.h"

#include <algorithm>
#include <cmath>

#include "base/paths.h"

namespace {

void appendRotation(std::vector<std::wstring>& args, int rotate) {
    if (rotate != 0) {
        args.emplace_back(L"-rotate");
        args.push_back(std::to_wstring(rotate));
    }
}

// The output, after the JPEG background when the output is a JPEG.
void appendOutput(std::vector<std::wstring>& args, const std::wstring& dst) {
    const std::wstring ext = foldPathCase(pathExtension(dst));
    if (ext == L".JPG" || ext == L".JPEG") {
        args.insert(args.end(), {L"-background", L"white", L"-alpha", L"remove"});
    }
    args.push_back(dst);
}

// The source, upright, and without the metadata the user asked to leave out.
// Turned first: the orientation is part of the Exif the strip removes.
void appendSource(std::vector<std::wstring>& args, const std::wstring& src, const OutputOptions& options) {
    args.insert(args.end(), {src, L"-auto-orient"});
    if (options.stripMetadata) args.insert(args.end(), {L"+profile", L"!icc,*", L"+set", L"comment"});
}

std::vector<std::wstring> resizeArgs(const std::wstring& src, const std::wstring& dst, ResizeSide side, int size,
                                     int quality, int rotate, const std::optional<ImageHeader>& source,
                                     const OutputOptions& options) {
    std::vector<std::wstring> args = decodeHintArgs(source, side, size);
    // ">" resizes only a picture larger than the size, on the fixed side.
    const std::wstring geometry =
        (side == ResizeSide::Height ? L"x" : L"") + std::to_wstring(size) + (options.noEnlarge ? L">" : L"");
    appendSource(args, src, options);
    args.insert(args.end(), {L"-resize", geometry, L"-quality", std::to_wstring(quality)});
    appendRotation(args, rotate);
    appendOutput(args, dst);
    return args;
}

}  // namespace

std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate, const OutputOptions& options) {
    std::vector<std::wstring> args;
    appendSource(args, src, options);
    args.insert(args.end(), {L"-quality", std::to_wstring(quality)});
    appendRotation(args, rotate);
    appendOutput(args, dst);
    return args;
}

std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate) {
    return widthConvertArgs(src, dst, width, quality, rotate, readImageHeader(src));
}

std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate) {
    return heightConvertArgs(src, dst, height, quality, rotate, readImageHeader(src));
}

std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate, const std::optional<ImageHeader>& source,
                                           const OutputOptions& options) {
    return resizeArgs(src, dst, ResizeSide::Width, width, quality, rotate, source, options);
}

std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate, const std::optional<ImageHeader>& source,
                                            const OutputOptions& options) {
    return resizeArgs(src, dst, ResizeSide::Height, height, quality, rotate, source, options);
}

namespace {

// The output size the tool's resize gives a picture of w × h: the fixed
// side's size, and the other scaled by the same factor and rounded.
PixelSize resizedSize(double w, double h, ResizeSide side, int size) {
    const double factor = side == ResizeSide::Width ? size / w : size / h;
    auto rounded = [](double v) { return static_cast<std::uint32_t>(std::max(std::floor(v + 0.5), 1.0)); };
    return {rounded(factor * w), rounded(factor * h)};
}

}  // namespace

int jpegDecodeEighths(const ImageHeader& source, ResizeSide side, int size) {
    // Without the orientation the upright size, and so the scale, is unknown.
    if (source.format != ImageFormat::Jpeg || size <= 0 || !source.orientation) return 8;
    // Orientations 5 to 8 turn the picture a quarter.
    const bool turned = *source.orientation >= 5 && *source.orientation <= 8;
    const double w = turned ? source.size.height : source.size.width;
    const double h = turned ? source.size.width : source.size.height;
    if (size >= (side == ResizeSide::Width ? w : h)) return 8;
    const PixelSize out = resizedSize(w, h, side, size);
    // The coarser scales lose more of a fine line: measured on text and sharp
    // edges, 1/4 at twice the output gave 37.6 dB against the whole decode,
    // at 2.5 times 41.4; 1/2 at twice 41.5 dB; 3/8 at twice 40.9 dB, at 1.7
    // times 38.9.
    struct Scale {
        int eighths;
        double margin;
    };
    for (const Scale scale : {Scale{1, 2.5}, Scale{2, 2.5}, Scale{3, 2.0}, Scale{4, 2.0}}) {
        // Only a scale that gives the stored size in whole pixels: the
        // decoder rounds a scaled size up, and the resize would then stretch
        // a last pixel that stands for part of a block over a whole one,
        // shifting fine detail by up to a quarter of an output pixel and
        // rounding the output size differently now and then.
        if (source.size.width * scale.eighths % 8 || source.size.height * scale.eighths % 8) continue;
        const double k = scale.eighths / 8.0;
        if (w * k < scale.margin * out.width || h * k < scale.margin * out.height) continue;
        return scale.eighths;
    }
    return 8;
}

double decodedPixels(const ImageHeader& source, ResizeSide side, int size) {
    const double k = jpegDecodeEighths(source, side, size) / 8.0;
    return source.size.width * k * (source.size.height * k);
}

std::vector<std::wstring> decodeHintArgs(const std::optional<ImageHeader>& source, ResizeSide side, int size) {
    if (!source) return {};
    const int eighths = jpegDecodeEighths(*source, side, size);
    if (eighths == 8) return {};
    // The tool divides the stored size by the hint and asks the decoder for
    // one over the whole part of the quotient; the decoder takes the smallest
    // of its scales in eighths not below that, so 1/3 gives 3/8.
    const std::uint32_t d = eighths == 3 ? 3 : 8 / eighths;
    return {L"-define", L"jpeg:size=" + std::to_wstring(source->size.width / d) + L"x" +
                            std::to_wstring(source->size.height / d)};
}

