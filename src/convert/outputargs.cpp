#include "convert/outputargs.h"

#include <algorithm>

#include "convert/imagetool.h"

std::vector<std::wstring> outputConvertArgs(const OutputShape& shape, const std::wstring& src,
                                            const std::wstring& dst, int rotate,
                                            const std::optional<ImageHeader>& header) {
    if (shape.mode == ResizeMode::Width)
        return widthConvertArgs(src, dst, shape.width, shape.quality, rotate, header, shape.options);
    if (shape.mode == ResizeMode::Height)
        return heightConvertArgs(src, dst, shape.height, shape.quality, rotate, header, shape.options);
    return qualityConvertArgs(src, dst, shape.quality, rotate, shape.options);
}

std::uint64_t sizeLimitBytes(const OutputShape& shape) {
    if (shape.format == OutputFormat::Png) return 0;
    return static_cast<std::uint64_t>(std::max(0, shape.maxKB)) * 1024;
}

std::vector<std::wstring> withSizeSearch(std::vector<std::wstring> args, OutputFormat format, std::uint64_t limit) {
    // Before the output, which stays the last argument.
    if (format == OutputFormat::Webp) {
        // At quality 100 the WebP writer is lossless, and a lossless writer
        // has no quality to lower for a size: the lossy one searches instead.
        args.insert(args.end() - 1, {L"-define", L"webp:lossless=false", L"-define",
                                     L"webp:target-size=" + std::to_wstring(limit)});
    } else {
        args.insert(args.end() - 1, {L"-define", L"jpeg:extent=" + std::to_wstring(limit)});
    }
    return args;
}
