#pragma once
// Output file names of a batch job.

#include <expected>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "convert/convsettings.h"
#include "srclist/srclistmodel.h"

// The paths a job has given out, and the paths it must never write to, both
// compared as the file system compares names (ignoring letter case). Hashed,
// so that a job of any length composes each name in about the same time.
class OutputNames {
public:
    // With filesOnDiskAreTaken, a name whose file already exists counts as
    // taken too, so that the job numbers past what it finds.
    explicit OutputNames(bool filesOnDiskAreTaken = false) : filesOnDiskAreTaken_(filesOnDiskAreTaken) {}

    // A source of the job: writing there would destroy an image before it is
    // converted.
    void AddSource(const std::wstring& path);

    bool IsTaken(const std::wstring& path) const;

    // folder\base+ext when that is free, otherwise folder\"base (n)"+ext with
    // the lowest free n from 1; the path given is recorded as taken. A file
    // counts as there only when the system says so: when it cannot tell
    // (an unreachable folder), the answer is its error code, never a guess.
    std::expected<std::wstring, unsigned long> Give(const std::wstring& folder, const std::wstring& base,
                                                    const std::wstring& ext);
    // Another name for a path given earlier whose place a file took since:
    // the next free number of the same name; empty for a path not given here.
    std::expected<std::wstring, unsigned long> GiveAgain(const std::wstring& given);

private:
    struct Parts {
        std::wstring folder, base, ext;
    };
    std::expected<bool, unsigned long> isFree(const std::wstring& path, const std::wstring& key) const;

    bool filesOnDiskAreTaken_;
    // Per folded path given, what it was made of.
    std::unordered_map<std::wstring, Parts> given_;
    std::unordered_set<std::wstring> taken_;
    // Per folded candidate, the first number not yet found taken: numbers
    // below it were taken, and taken stays taken.
    std::unordered_map<std::wstring, int> nextNumber_;
};

// The output path for one item with the given running count, recorded in
// names as taken; empty when the work name, the item's prefix or the composed
// file name cannot be a Windows file name as written; the system's error code
// when it cannot tell whether a name is free.
std::expected<std::wstring, unsigned long> composeOutputPath(const ConvSettings& settings, const SrcListItem& item,
                                                             int count, OutputNames& names);

// The path of folder below root, without separators at either end; empty
// for root itself and for a folder outside it. Letter case is ignored, as
// the file system compares names.
std::wstring folderBelow(const std::wstring& root, const std::wstring& folder);

// A file name without its last extension ("IMG_0001.jpeg" gives "IMG_0001");
// a name that is all extension (".jpg") stays whole.
std::wstring fileStem(const std::wstring& filename);
