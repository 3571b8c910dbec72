#pragma once
// One run of the image tool per image, judged by the output file it leaves.

#include <optional>
#include <string>
#include <vector>

// An error text, or none on success.
using ToolError = std::optional<std::wstring>;

ToolError qualityConvertImage(const std::wstring& src, const std::wstring& dst, int quality, int rotate);
ToolError widthConvertImage(const std::wstring& src, const std::wstring& dst, int width, int quality, int rotate);
ToolError heightConvertImage(const std::wstring& src, const std::wstring& dst, int height, int quality, int rotate);

// The argument lists the functions above pass after the tool's path.
std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate);
std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate);
std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate);

// Runs the tool at magickPath with args, hidden, and waits for it. The last
// argument is the output file; success means it exists afterwards.
bool runImageTool(std::vector<std::wstring> args);

// The tool reads "%" in an output name as the start of an escape; doubling it
// makes the file carry exactly the composed name.
std::wstring escapeToolOutputName(const std::wstring& path);
