#pragma once
// Output file names of a batch job.

#include <string>
#include <vector>

#include "convert/convsettings.h"

// The paths a job has given out, and the paths it must never write to.
class OutputNames {
public:
    // A source of the job: writing there would destroy an image before it is
    // converted. Compared as the file system compares names.
    void AddSource(std::wstring path);

    bool IsTaken(const std::wstring& path) const;
    void Take(std::wstring path) { given_.push_back(std::move(path)); }
    const std::vector<std::wstring>& Given() const { return given_; }

private:
    std::vector<std::wstring> given_;
    std::vector<std::wstring> sources_;
};

// The output path for one item with the given prefix and running count; the
// path is recorded in names as taken.
std::wstring composeOutputPath(const ConvSettings& settings, const std::wstring& prefix, int count,
                               OutputNames& names);
