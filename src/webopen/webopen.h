#pragma once
// Opening web pages in the default browser, and the exit-time throttle that
// opens the home page at most once per interval.

#include <cstdint>
#include <string>
#include <vector>

// The addresses the program opens.
inline constexpr wchar_t kHomePageUrl[] = L"https://tirvo.kelvra.com/";
inline constexpr wchar_t kMagickHomeUrl[] = L"https://imagemagick.org/";
inline constexpr wchar_t kMagickLicenseUrl[] = L"https://imagemagick.org/script/license.php";

// Opens the address through the shell's URL protocol handler; returns at once.
void openWeb(const std::wstring& url);

// Starts program, looked up in our search path, with the search path of the
// child fixed to the system folders; does not wait for it.
void execCommandStart(bool show, const std::wstring& program, const std::vector<std::wstring>& arguments);

// Opens url unless the last opening recorded under prefix is interval
// seconds old or less.
void intervalOpenWeb(const std::wstring& prefix, std::int64_t interval, const std::wstring& url);
// The same with the current time given, in seconds since 1970 UTC.
void intervalOpenWebAt(const std::wstring& prefix, std::int64_t interval, const std::wstring& url, std::int64_t now);

// The interval file's path for a prefix.
std::wstring intervalFilePath(const std::wstring& prefix);

// The recorded time, 0 when there is none or the file is not understood.
std::int64_t loadLastTimeFromTemp(const std::wstring& file);
// Records the current time.
void saveLastTimeToTemp(const std::wstring& file);

// The child environment: ours with the search path set to the system folders.
std::vector<std::wstring> childEnvironment(const std::vector<std::wstring>& own);

std::int64_t unixNow();
