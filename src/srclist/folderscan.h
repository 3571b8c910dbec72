#pragma once
// The folder scan: every BMP, JPEG, PNG and WebP file beneath a folder,
// collected behind a wait that the program gives (its wait dialog, which the
// user cannot close), then put into the source list in one step.

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

class SrcListModel;

// True when the extension of the path's last element, upper-cased, is one of
// ".BMP", ".JPG", ".PNG", ".JPEG", ".WEBP".
bool isSourceImagePath(const std::wstring& path);

// Names ordered as their UTF-8 bytes would be: by code point, so a name with a
// character beyond the basic plane sorts after one with U+E000 to U+FFFF.
bool nameBefore(const std::wstring& a, const std::wstring& b);

// The full paths of the accepted files under folder, depth first, each
// folder's entries in name order; links are listed as files and never
// followed; unreadable folders and entries are skipped. Ends early, with what
// it has, once a stop is requested.
std::vector<std::wstring> scanImageFiles(const std::wstring& folder, std::stop_token stop = {});

// Runs a scan behind something the user waits on: the program's wait dialog,
// with the scan on a thread of its own, returning once the scan has ended.
using ScanWait = std::function<void(const std::function<void(std::stop_token)>& scan)>;

// scanImageFiles behind the wait; its paths once the wait has ended.
std::vector<std::wstring> buildSrcImageList(const ScanWait& wait, const std::wstring& folder);

// Empties the list (one rows reset), scans the folder behind the wait and,
// when anything was found, fills the list and publishes rows reset once more.
void buildSrcList(SrcListModel& model, const ScanWait& wait, const std::wstring& folder);

// Makes the list anew from the paths given (full paths) in their order,
// behind one wait: the images beneath each folder as its scan gives them, and
// each BMP, JPEG, PNG or WebP file as it is, every image once in any letter
// case. Publishes rows reset on emptying the list and, when anything was
// found, once more. Gives back the paths that are neither folders nor such
// files (another kind, none there), in their order.
std::vector<std::wstring> buildSrcListFrom(SrcListModel& model, const ScanWait& wait,
                                           const std::vector<std::wstring>& paths);

// Adds the files given (full paths) that are BMP, JPEG, PNG or WebP files to
// the end of the list, each once: a path already listed, or given twice, in
// any letter case, is not added again. Publishes the rows added as inserted.
// Gives back the paths that are not such files (another kind, a folder, none
// there), in their order.
std::vector<std::wstring> addSourceFiles(SrcListModel& model, const std::vector<std::wstring>& paths);

// Splits a full path at its last separator: the folder keeps the separator.
void splitSourcePath(const std::wstring& path, std::wstring& folder, std::wstring& name);
