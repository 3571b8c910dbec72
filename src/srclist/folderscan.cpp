#include "srclist/folderscan.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "base/paths.h"
#include "srclist/srclistmodel.h"

namespace {

struct FindCloser {
    void operator()(HANDLE h) const { FindClose(h); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

struct Entry {
    std::wstring name;
    bool descend = false;  // a real folder, not a link to one
};

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// A link of either kind stands for itself: following it could leave the
// folder or loop.
bool isLink(const WIN32_FIND_DATAW& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (fd.dwReserved0 == IO_REPARSE_TAG_SYMLINK || fd.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// The folder's entries in name order; empty when it cannot be read.
std::vector<Entry> readFolder(const std::wstring& dir) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAW fd;
    const std::wstring pattern = LongPath(dir + (isSep(dir.back()) ? L"*" : L"\\*"));
    UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH));
    if (find.get() == INVALID_HANDLE_VALUE) {
        find.release();
        return entries;
    }
    do {
        const std::wstring_view name(fd.cFileName);
        if (name == L"." || name == L"..") continue;
        entries.push_back({std::wstring(name), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink(fd)});
    } while (FindNextFileW(find.get(), &fd));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return nameBefore(a.name, b.name); });
    return entries;
}

std::wstring child(const std::wstring& dir, const std::wstring& name) {
    return isSep(dir.back()) ? dir + name : dir + L'\\' + name;
}

// Upper case as Unicode's full mapping gives it for every text that can
// match: the accepted extensions are ASCII, and no character outside ASCII
// upper-cases, fully or simply, to a text made of their letters alone.
std::wstring upperCase(std::wstring text) {
    // ASCII alone, the common case, needs no table.
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; })) {
        for (wchar_t& c : text)
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        return text;
    }
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, text.data(),
                                static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0) return text;
    std::wstring out(static_cast<size_t>(n), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, text.data(),
                  static_cast<int>(text.size()), out.data(), n, nullptr, nullptr, 0);
    return out;
}

}  // namespace

bool nameBefore(const std::wstring& a, const std::wstring& b) {
    // UTF-16 orders surrogates (U+10000 and up) below U+E000..U+FFFF; moving
    // them above those units gives code point order, which is byte order.
    auto key = [](wchar_t c) -> unsigned {
        const unsigned u = static_cast<unsigned>(c);
        if (u >= 0xD800 && u <= 0xDFFF) return u + 0x2000;
        if (u >= 0xE000) return u - 0x800;
        return u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](wchar_t x, wchar_t y) { return key(x) < key(y); });
}

bool isSourceImagePath(const std::wstring& path) {
    const std::wstring ext = upperCase(pathExtension(path));
    return ext == L".BMP" || ext == L".JPG" || ext == L".PNG" || ext == L".JPEG" || ext == L".WEBP";
}

std::vector<std::wstring> scanImageFiles(const std::wstring& folder, std::stop_token stop) {
    std::vector<std::wstring> found;
    if (folder.empty()) return found;
    // The folder itself is the first entry: a file given as the folder is
    // taken by the filter like any other.
    const DWORD attrs = GetFileAttributesW(LongPath(folder).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return found;
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        if (isSourceImagePath(folder)) found.push_back(folder);
        return found;
    }

    // Depth first with a stack of its own, so that deep trees cannot exhaust
    // the thread's stack.
    struct Level {
        std::wstring dir;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({folder, readFolder(folder)});
    while (!stack.empty()) {
        if (stop.stop_requested()) break;
        Level& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = top.entries[top.next++];
        if (e.descend) {
            std::wstring path = child(top.dir, e.name);
            std::vector<Entry> inner = readFolder(path);
            stack.push_back({std::move(path), std::move(inner)});
        } else if (isSourceImagePath(e.name)) {
            // The name is the path's last element, so it carries the same
            // extension; only accepted files get their path made.
            found.push_back(child(top.dir, e.name));
        }
    }
    return found;
}

std::vector<std::wstring> buildSrcImageList(const ScanWait& wait, const std::wstring& folder) {
    std::vector<std::wstring> result;
    wait([&result, &folder](std::stop_token stop) {
        try {
            result = scanImageFiles(folder, stop);
        } catch (const std::bad_alloc&) {
            // Out of memory: the list stays empty, and the wait ends all the same.
            result.clear();
        }
    });
    return result;
}

void splitSourcePath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    const size_t cut = path.find_last_of(L"\\/");
    folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
    name = cut == std::wstring::npos ? path : path.substr(cut + 1);
}

void buildSrcList(SrcListModel& model, const ScanWait& wait, const std::wstring& folder) {
    model.ResetRows();
    const std::vector<std::wstring> paths = buildSrcImageList(wait, folder);
    if (paths.empty()) return;
    model.items.reserve(paths.size());
    for (const std::wstring& path : paths) {
        SrcListItem item;
        splitSourcePath(path, item.Path, item.Filename);
        model.items.push_back(std::move(item));
    }
    model.PublishRowsReset();
}

namespace {

// A file given by name: one the list takes, or none.
bool isSourceImageFile(const std::wstring& path) {
    const DWORD attrs = GetFileAttributesW(LongPath(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) && isSourceImagePath(path);
}

}  // namespace

std::vector<std::wstring> buildSrcListFrom(SrcListModel& model, const ScanWait& wait,
                                           const std::vector<std::wstring>& paths) {
    model.ResetRows();
    std::vector<std::wstring> found, others;
    wait([&](std::stop_token stop) {
        try {
            std::unordered_set<std::wstring> listed;
            auto take = [&](std::wstring path) {
                if (listed.insert(foldPathCase(path)).second) found.push_back(std::move(path));
            };
            for (const std::wstring& path : paths) {
                if (stop.stop_requested()) break;
                if (isExistFolder(path)) {
                    for (std::wstring& image : scanImageFiles(path, stop)) take(std::move(image));
                } else if (isSourceImageFile(path)) {
                    take(path);
                } else {
                    others.push_back(path);
                }
            }
        } catch (const std::bad_alloc&) {
            // Out of memory: the list stays empty, and the wait ends all the same.
            found.clear();
            others.clear();
        }
    });
    if (found.empty()) return others;
    model.items.reserve(found.size());
    for (const std::wstring& path : found) {
        SrcListItem item;
        splitSourcePath(path, item.Path, item.Filename);
        model.items.push_back(std::move(item));
    }
    model.PublishRowsReset();
    return others;
}

std::vector<std::wstring> addSourceFiles(SrcListModel& model, const std::vector<std::wstring>& paths) {
    std::unordered_set<std::wstring> listed;
    for (const SrcListItem& item : model.items) listed.insert(foldPathCase(item.FullPath()));
    std::vector<std::wstring> others;
    const size_t before = model.items.size();
    for (const std::wstring& path : paths) {
        if (!isSourceImageFile(path)) {
            others.push_back(path);
            continue;
        }
        if (!listed.insert(foldPathCase(path)).second) continue;
        SrcListItem item;
        splitSourcePath(path, item.Path, item.Filename);
        model.items.push_back(std::move(item));
    }
    if (model.items.size() > before)
        model.PublishRowsInserted(static_cast<int>(before), static_cast<int>(model.items.size()) - 1);
    return others;
}
