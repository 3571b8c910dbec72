#pragma once
// Writing files so that an interrupted write never leaves a partial file
// under the final name.

#include <chrono>
#include <functional>
#include <span>
#include <string>

// Writes data to path through a temporary file in the same folder.
bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data);

// Deletes the files of folder that match wildcard, that isOurs accepts by name
// and that were last written longer ago than olderThan: younger ones may still
// be in use by another instance of the program.
void removeOldFiles(const std::wstring& folder, const std::wstring& wildcard,
                    const std::function<bool(const std::wstring&)>& isOurs, std::chrono::seconds olderThan);

// True when text holds only lower-case hex digits from at, for digits characters.
bool isHexName(const std::wstring& text, size_t at, size_t digits);

// Removes the temporary files that interrupted writes of path left beside it,
// once they are older than the given age.
void removeStalePartialFiles(const std::wstring& path, std::chrono::seconds olderThan);

// Moves a file to another place, replacing what is there, for paths of any
// length and across volumes; the target never holds a partial file.
bool moveFileIntoPlace(const std::wstring& from, const std::wstring& to);
