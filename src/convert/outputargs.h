#pragma once
// How every output of a job comes out, and the tool's arguments that make one
// so: shared by the job and by the preview that shows an output as it will be.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convsettings.h"
#include "convert/imagesize.h"

// The tool's arguments for one output of that shape, from the source given
// as the tool reads it (its own path or a short name).
std::vector<std::wstring> outputConvertArgs(const OutputShape& shape, const std::wstring& src,
                                            const std::wstring& dst, int rotate,
                                            const std::optional<ImageHeader>& header);

// The size limit in bytes; 0 for none, and for PNG, which has no quality to
// lower.
std::uint64_t sizeLimitBytes(const OutputShape& shape);

// The arguments made again with the writer's own search for a file size
// within limit bytes: the JPEG writer's finds the highest quality up to the
// one given that fits, the WebP writer's the lossy quality nearest the size.
std::vector<std::wstring> withSizeSearch(std::vector<std::wstring> args, OutputFormat format, std::uint64_t limit);
