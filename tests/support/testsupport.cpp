#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/extract.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/random.h"
#include "toolkit/draw/dc.h"
#include "convert/naming.h"
#include "convert/toolpolicy.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/text.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    path_ = JoinPath({userTempDir(), L"tirvo-test-" + randByte(6)});
    makeDirAll(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(fs::path(path_), ec);
}

std::wstring TempDir::operator/(const std::wstring& name) const { return JoinPath({path_, name}); }

std::wstring exeDir() { return JoinPath({executablePath(), L".."}); }

std::wstring fixture(const std::wstring& name) { return JoinPath({exeDir(), L"fixtures", name}); }

std::wstring programPath() { return JoinPath({exeDir(), L"..", L"TiRVO.exe"}); }

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::uint64_t fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return 0;
    return (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

FILETIME lastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a);
    return a.ftLastWriteTime;
}

bool setFileTimes(const std::wstring& path, unsigned long long created, unsigned long long written) {
    const HANDLE f = CreateFileW(LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const FILETIME c{static_cast<DWORD>(created), static_cast<DWORD>(created >> 32)};
    const FILETIME w{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
    const bool set = SetFileTime(f, &c, nullptr, &w) != 0;
    CloseHandle(f);
    return set;
}

unsigned long long utcTicks(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

bool creationTimesAreKept(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\creation-probe.txt";
    writeFile(probe, "x");
    // Apart from the write time, which Wine shows as the creation time.
    const unsigned long long then = utcTicks(2001, 2, 3, 4, 5);
    WIN32_FILE_ATTRIBUTE_DATA a{};
    const bool kept = setFileTimes(probe, then, utcTicks(2002, 3, 4, 5, 6)) &&
                      GetFileAttributesExW(probe.c_str(), GetFileExInfoStandard, &a) &&
                      ((static_cast<unsigned long long>(a.ftCreationTime.dwHighDateTime) << 32) |
                       a.ftCreationTime.dwLowDateTime) == then;
    DeleteFileW(probe.c_str());
    return kept;
}

void ageFile(const std::wstring& path, int hours) {
    const HANDLE f =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<unsigned long long>(hours) * 3600 * 10'000'000;
    const FILETIME old{t.LowPart, t.HighPart};
    SetFileTime(f, nullptr, nullptr, &old);
    CloseHandle(f);
}

std::vector<std::wstring> listFiles(const std::wstring& dir) {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(dir), ec)) names.push_back(e.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

EnvironmentOverride::EnvironmentOverride(const wchar_t* name, const std::wstring* value) : name_(name) {
    had_ = GetEnvironmentVariableW(name, nullptr, 0) > 0;
    if (had_) old_ = win32::EnvironmentValue(name);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

EnvironmentOverride::~EnvironmentOverride() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

namespace {

ToolPlace currentTool;
std::wstring currentWorkFolder;

}  // namespace

const ToolPlace& testTool() { return currentTool; }
const std::wstring& testWorkFolder() { return currentWorkFolder; }
WorkPaths testWorkPaths() {
    WorkPaths paths;
    paths.workFolder = currentWorkFolder;
    paths.tool = currentTool;
    return paths;
}

void useRealMagick() {
    currentWorkFolder = JoinPath({userTempDir(), L"tirvo-tests-tool"});
    currentTool.exe = JoinPath({currentWorkFolder, L"magick_x64.exe"});
    makeDirAll(currentWorkFolder);
    extractMagick(currentTool);
    ASSERT_TRUE(fileExists(currentTool.exe)) << "the test program carries no image tool";
}

void useRealMagickIn(const std::wstring& folder) {
    useRealMagick();
    const std::wstring tool = JoinPath({folder, L"magick_x64.exe"});
    makeDirAll(folder);
    ASSERT_TRUE(CopyFileW(currentTool.exe.c_str(), tool.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(magickPolicyPath(currentTool).c_str(), JoinPath({folder, L"policy.xml"}).c_str(), FALSE));
    currentWorkFolder = folder;
    currentTool.exe = tool;
}

ToolPlace useFakeMagick(const std::wstring& logPath) {
    currentTool.exe = JoinPath({exeDir(), L"fake_magick.exe"});
    // The program runs no tool without its own policy beside it.
    const std::wstring policy = magickPolicyPath(currentTool);
    if (!magickPolicyIsOwn(policy)) writeFileAtomically(policy, magickPolicyBytes());
    SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", logPath.c_str());
    return currentTool;
}

// The output and error output of a checking run of the tool, which is ended
// when it has not ended in two minutes; nothing when it could not start. A
// failure to start or an end by the time limit is told on the error output,
// for the check that then fails for want of an answer.
std::string runCapture(const std::wstring& program, const std::vector<std::wstring>& args) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &sa, 0)) {
        std::fprintf(stderr, "no pipe for %ls: error %lu\n", program.c_str(), GetLastError());
        return {};
    }
    win32::UniqueHandle readEnd(readRaw), writeEnd(writeRaw);
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd.get();
    si.hStdError = writeEnd.get();
    std::wstring cmd = win32::BuildCommandLine(program, args);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "%ls did not start: error %lu\n", cmd.c_str(), GetLastError());
        return {};
    }
    win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    writeEnd.reset();
    // Ending a run that hangs closes its end of the pipe, which ends the read.
    bool ended = true;
    std::jthread watch([&] {
        if (WaitForSingleObject(process.get(), 120'000) == WAIT_TIMEOUT) {
            ended = false;
            TerminateProcess(process.get(), 1);
        }
    });
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(readEnd.get(), buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    watch.join();
    if (!ended) std::fprintf(stderr, "%ls ended after two minutes\n", cmd.c_str());
    return out;
}

namespace {

}  // namespace

std::string identify(const std::wstring& path) {
    std::string out = runCapture(currentTool.exe, {L"identify", L"-format", L"%m %w %h\n", path});
    // Only the first frame's line; errors go to the same pipe and start otherwise.
    std::istringstream lines(out);
    std::string first;
    std::getline(lines, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.find("identify") != std::string::npos || first.find("error") != std::string::npos) return {};
    return first;
}

namespace {

struct Started {
    win32::UniqueHandle process, thread;
    DWORD processId = 0;
};

// The program started with env entries added to, or replacing, our own.
std::optional<Started> startProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                                    const std::vector<std::wstring>& env) {
    std::vector<std::wstring> environment = win32::CurrentEnvironment();
    for (const auto& add : env) {
        const std::wstring name = add.substr(0, add.find(L'='));
        std::erase_if(environment, [&](const std::wstring& e) {
            return win32::EqualPathText(e.substr(0, e.find(L'=', 1)), name);
        });
        environment.push_back(add);
    }
    std::wstring block;
    for (const auto& e : environment) block += e + L'\0';
    block += L'\0';
    std::wstring cmd = win32::BuildCommandLine(program, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &si, &pi))
        return std::nullopt;
    return Started{win32::UniqueHandle(pi.hProcess), win32::UniqueHandle(pi.hThread), pi.dwProcessId};
}

// The exit code once the process has ended, or -2 after ending it at the time limit.
int exitCodeWithin(HANDLE process, DWORD timeoutMs) {
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
        return -2;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

}  // namespace

int runAndWait(const std::wstring& program, const std::vector<std::wstring>& args,
               const std::vector<std::wstring>& env, DWORD timeoutMs) {
    std::optional<Started> started = startProgram(program, args, env);
    if (!started) return -1;
    return exitCodeWithin(started->process.get(), timeoutMs);
}

int runAndCloseWindow(const std::wstring& program, const std::vector<std::wstring>& args,
                      const std::vector<std::wstring>& env, const std::wstring& title, DWORD timeoutMs,
                      const std::function<void(HWND window)>& whileShown) {
    std::optional<Started> started = startProgram(program, args, env);
    if (!started) return -1;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    HWND window = nullptr;
    while (!(window = win32::ShownWindowOf(started->processId, title))) {
        if (WaitForSingleObject(started->process.get(), 20) == WAIT_OBJECT_0) {
            // Ended without showing it.
            const int code = exitCodeWithin(started->process.get(), 0);
            return code == 0 ? -3 : code;
        }
        // Still not shown at the time limit: ended, -2.
        if (GetTickCount64() >= end) return exitCodeWithin(started->process.get(), 0);
    }
    if (whileShown) whileShown(window);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    const ULONGLONG now = GetTickCount64();
    return exitCodeWithin(started->process.get(), static_cast<DWORD>(end > now ? end - now : 0));
}

std::string pixelAt(const std::wstring& path, int x, int y) {
    const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    std::string format;
    for (const char* channel : {".r", ".g", ".b", ".a"}) {
        if (!format.empty()) format += ",";
        format += "%[fx:int(255*" + p + channel + "+0.5)]";
    }
    // Whether the image has an alpha channel at all: for a palette image
    // without one the tool's fx gives some colours an alpha of 0.
    format += ",%A";
    std::string out = runCapture(currentTool.exe, {L"identify", L"-format", win32::Widen(format + "\n"), path});
    out = out.substr(0, out.find_first_of("\r\n"));
    const size_t beforeTrait = out.rfind(',');
    const size_t beforeAlpha = beforeTrait == std::string::npos ? std::string::npos : out.rfind(',', beforeTrait - 1);
    if (beforeAlpha == std::string::npos) return out;
    const std::string trait = out.substr(beforeTrait + 1);
    const std::string alpha = out.substr(beforeAlpha + 1, beforeTrait - beforeAlpha - 1);
    return out.substr(0, beforeAlpha) + "," + (trait == "Undefined" || trait == "False" ? "255" : alpha);
}

namespace {

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian32(crc32(type + data));
}

}  // namespace

namespace {

// A zlib stream of stored (uncompressed) blocks.
std::string zlibStored(const std::string& data) {
    std::string zlib("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF),
                 static_cast<char>((~n >> 8) & 0xFF)};
        zlib += data.substr(at, n);
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return zlib + bigEndian32((b << 16) | a);
}

// Bits in deflate's order: values from their lowest bit up, Huffman codes
// from their highest.
class DeflateBits {
public:
    void value(std::uint32_t v, int bits) {
        for (int i = 0; i < bits; ++i) bit((v >> i) & 1);
    }
    void code(std::uint32_t c, int bits) {
        for (int i = bits; i-- > 0;) bit((c >> i) & 1);
    }
    std::string take() { return std::move(bytes_); }

private:
    void bit(std::uint32_t b) {
        if (used_ == 0) bytes_ += '\0';
        bytes_.back() = static_cast<char>(bytes_.back() | (b << used_));
        used_ = (used_ + 1) % 8;
    }
    std::string bytes_;
    int used_ = 0;
};

// The zlib stream of that many zero bytes as small as deflate makes it: one
// block whose codes give the longest match two bits, 258 bytes for each.
std::string zlibOfZeros(std::uint64_t n) {
    DeflateBits out;
    out.value(1, 1);   // the last block
    out.value(2, 2);   // with codes of its own
    out.value(29, 5);  // 286 literal and length codes
    out.value(0, 5);   // one distance code
    out.value(14, 4);  // 18 code length codes
    // Code lengths in their order (16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14
    // 1): 18 takes one bit, 1 and 2 two bits each.
    constexpr int kLengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (int l : kLengths) out.value(static_cast<std::uint32_t>(l), 3);
    // Their codes: 18 is 0, 1 is 10, 2 is 11.
    auto length = [&](int l) { out.code(l == 1 ? 2 : 3, 2); };
    auto zeros = [&](int count) {
        out.code(0, 1);
        out.value(static_cast<std::uint32_t>(count - 11), 7);
    };
    // Literal 0 and the end two bits, length 258 one bit; distance 1 one bit.
    length(2);
    zeros(138);
    zeros(117);
    length(2);
    zeros(28);
    length(1);
    length(1);
    // Their codes: 0 is 10, the end 11, length 258 is 0; distance 1 is 0.
    std::uint64_t left = n;
    if (left > 0) {
        out.code(2, 2);
        --left;
    }
    for (; left >= 258; left -= 258) {
        out.code(0, 1);
        out.code(0, 1);
    }
    for (; left > 0; --left) out.code(2, 2);
    out.code(3, 2);
    // The checksum of zeros: 1, and n times 1 summed.
    return std::string("\x78\xDA", 2) + out.take() + bigEndian32(static_cast<std::uint32_t>(((n % 65521) << 16) | 1));
}

}  // namespace

std::string grayPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    // 8-bit grey; the rows given are black, stored uncompressed, and any rows
    // beyond them are missing.
    const std::string ihdr = bigEndian32(width) + bigEndian32(height) + std::string("\x08\x00\x00\x00\x00", 5);
    const std::string data(static_cast<size_t>(rows) * (width + 1), '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlibStored(data)) +
           pngChunk("IEND", "");
}

std::string blackPng(std::uint32_t width, std::uint32_t height) {
    // 8-bit RGB; every row a filter byte and its pixels, all zero.
    const std::string ihdr = bigEndian32(width) + bigEndian32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::uint64_t rows = std::uint64_t{height} * (1 + 3ull * width);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlibOfZeros(rows)) +
           pngChunk("IEND", "");
}

std::string withClaimedJpegSize(const std::string& jpeg, std::uint16_t width, std::uint16_t height) {
    std::string out = jpeg;
    for (size_t at = 2; at + 4 <= out.size();) {
        const auto marker = static_cast<unsigned char>(out[at + 1]);
        const size_t length = (static_cast<unsigned char>(out[at + 2]) << 8) | static_cast<unsigned char>(out[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            out[at + 5] = static_cast<char>(height >> 8);
            out[at + 6] = static_cast<char>(height & 0xFF);
            out[at + 7] = static_cast<char>(width >> 8);
            out[at + 8] = static_cast<char>(width & 0xFF);
        }
        if (marker == 0xDA) return out.substr(0, at + 2 + length + 16) + std::string("\xFF\xD9", 2);
        at += 2 + length;
    }
    return out;
}

std::string withPngText(const std::string& png, const std::string& type, const std::string& keyword,
                        const std::string& text, bool afterPixels) {
    std::string data = keyword + std::string(1, '\0');
    if (type == "tEXt") data += text;
    if (type == "zTXt") data += std::string(1, '\0') + zlibStored(text);
    // Not compressed, no language, no translated keyword.
    if (type == "iTXt") data += std::string(4, '\0') + text;
    const std::string chunk = pngChunk(type, data);
    // After the signature and the header chunk, or just before the end chunk.
    const size_t at = afterPixels ? png.size() - 12 : 8 + 25;
    return png.substr(0, at) + chunk + png.substr(at);
}

std::string testIccProfile() {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto be16 = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    auto pad = [](std::string b) { return b + std::string((4 - b.size() % 4) % 4, '\0'); };
    // XYZ values in s15Fixed16, the white point exactly D50 as the PNG
    // reader insists.
    auto xyz = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        return std::string("XYZ \0\0\0\0", 8) + be32(x) + be32(y) + be32(z);
    };
    const std::string descText = std::string(kTestProfileName) + '\0';
    const std::string desc = std::string("desc\0\0\0\0", 8) + be32(static_cast<std::uint32_t>(descText.size())) +
                             descText + be32(0) + be32(0) + be16(0) + std::string(1, '\0') + std::string(67, '\0');
    const std::string curve = std::string("curv\0\0\0\0", 8) + be32(1) + be16(0x0233);  // gamma 2.2
    const std::string copyright = std::string("text\0\0\0\0", 8) + std::string("No copyright", 13);
    const std::pair<const char*, std::string> tags[] = {
        {"desc", desc},          {"wtpt", xyz(0xF6D6, 0x10000, 0xD32D)}, {"rXYZ", xyz(0x6FA2, 0x38F5, 0x0390)},
        {"gXYZ", xyz(0x6299, 0xB785, 0x18DA)}, {"bXYZ", xyz(0x24A0, 0x0F84, 0xB6CF)}, {"rTRC", curve},
        {"gTRC", curve},         {"bTRC", curve},                         {"cprt", copyright}};
    const std::uint32_t first = 128 + 4 + 12 * static_cast<std::uint32_t>(std::size(tags));
    std::string table = be32(static_cast<std::uint32_t>(std::size(tags))), data;
    for (const auto& [sig, bytes] : tags) {
        table += std::string(sig, 4) + be32(first + static_cast<std::uint32_t>(data.size())) +
                 be32(static_cast<std::uint32_t>(bytes.size()));
        data += pad(bytes);
    }
    std::string header = be32(first + static_cast<std::uint32_t>(data.size())) + be32(0) + be32(0x02100000) +
                         "mntrRGB XYZ " + be16(2026) + be16(12) + be16(16) + be16(0) + be16(0) + be16(0) + "acsp";
    header += std::string(64 - header.size(), '\0') + be32(0) + be32(0xF6D6) + be32(0x10000) + be32(0xD32D);
    header += std::string(128 - header.size(), '\0');
    return header + table + data;
}

std::string withPlaceAndCamera(const std::string& jpeg) {
    auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, const std::string& value) {
        return le16(tag) + le16(type) + le32(count) + value;
    };
    const std::string model = std::string(kTestCamera) + '\0';
    // IFD0 at 8 with two entries (the model, the GPS directory), the model's
    // text after it, then the GPS directory: version, "N", the latitude.
    const std::uint32_t modelAt = 8 + 2 + 2 * 12 + 4;
    const std::uint32_t gpsAt = modelAt + static_cast<std::uint32_t>(model.size());
    const std::uint32_t latitudeAt = gpsAt + 2 + 3 * 12 + 4;
    const std::string ifd0 = le16(2) + entry(0x0110, 2, static_cast<std::uint32_t>(model.size()), le32(modelAt)) +
                             entry(0x8825, 4, 1, le32(gpsAt)) + le32(0);
    const std::string gps = le16(3) + entry(0x0000, 1, 4, std::string("\x02\x03\0\0", 4)) +
                            entry(0x0001, 2, 2, std::string("N\0\0\0", 4)) + entry(0x0002, 5, 3, le32(latitudeAt)) +
                            le32(0);
    const std::string latitude = le32(37) + le32(1) + le32(33) + le32(1) + le32(1234) + le32(100);
    const std::string exif = std::string("Exif\0\0", 6) + std::string("II*\0", 4) + le32(8) + ifd0 + model + gps + latitude;
    auto segment = [](unsigned char marker, const std::string& payload) {
        const size_t len = payload.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(len >> 8),
                           static_cast<char>(len & 0xFF)} + payload;
    };
    return jpeg.substr(0, 2) + segment(0xE1, exif) +
           segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + testIccProfile()) +
           segment(0xFE, kTestComment) + jpeg.substr(2);
}

std::string describeFully(const std::wstring& path) {
    return runCapture(currentTool.exe, {L"identify", L"-verbose", path});
}

std::string withExifOrientation(const std::string& jpeg, int orientation) {
    // A little-endian TIFF block with one IFD entry: Orientation (0x0112), SHORT.
    std::string tiff = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4) + std::string("\x01\0", 2) +
                       std::string("\x12\x01\x03\0\x01\0\0\0", 8) +
                       std::string(1, static_cast<char>(orientation)) + std::string("\0\0\0", 3) +
                       std::string("\0\0\0\0", 4);
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    const size_t len = payload.size() + 2;
    std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) +
                       payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string withBigEndianExifOrientation(const std::string& jpeg, int orientation) {
    std::string tiff = std::string("MM\0*", 4) + std::string("\0\0\0\x08", 4) + std::string("\0\x01", 2) +
                       std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + std::string(1, static_cast<char>(orientation)) +
                       std::string("\0\0", 2) + std::string("\0\0\0\0", 4);
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    const size_t len = payload.size() + 2;
    std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) +
                       payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string withExifFields(const std::string& jpeg, bool bigEndian, std::vector<ExifField> ifd0,
                           const std::vector<ExifField>& ifd1) {
    auto u16 = [&](std::uint32_t v) {
        const std::string little{static_cast<char>(v), static_cast<char>(v >> 8)};
        return bigEndian ? std::string(little.rbegin(), little.rend()) : little;
    };
    auto u32 = [&](std::uint32_t v) {
        const std::string little{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                                 static_cast<char>(v >> 24)};
        return bigEndian ? std::string(little.rbegin(), little.rend()) : little;
    };
    auto bytesOf = [&](const ExifField& f) {
        std::string b;
        for (std::uint32_t v : f.values) {
            if (f.type == 3 || f.type == 8) b += u16(v);
            else if (f.type == 4 || f.type == 9) b += u32(v);
            else b += static_cast<char>(v);
        }
        return b;
    };
    auto directorySize = [](size_t fields) { return static_cast<std::uint32_t>(2 + 12 * fields + 4); };
    const std::vector<ExifField> exif = {{0x9000, 7, {'0', '2', '3', '2'}}};
    ifd0.push_back({0x8769, 4, {0}});
    const std::uint32_t exifAt = 8 + directorySize(ifd0.size());
    const std::uint32_t ifd1At = exifAt + directorySize(exif.size());
    const std::uint32_t valuesAt = ifd1At + (ifd1.empty() ? 0 : directorySize(ifd1.size()));
    ifd0.back().values = {exifAt};
    std::string values;
    auto directory = [&](const std::vector<ExifField>& fields, std::uint32_t next) {
        std::string d = u16(static_cast<std::uint32_t>(fields.size()));
        for (const ExifField& f : fields) {
            std::string b = bytesOf(f);
            d += u16(f.tag) + u16(f.type) + u32(static_cast<std::uint32_t>(f.values.size()));
            if (b.size() <= 4) {
                d += b + std::string(4 - b.size(), '\0');
            } else {
                d += u32(valuesAt + static_cast<std::uint32_t>(values.size()));
                values += b;
            }
        }
        return d + u32(next);
    };
    // One directory after the other: each puts its long values after those before.
    std::string tiff = std::string(bigEndian ? "MM\0*" : "II*\0", 4) + u32(8);
    tiff += directory(ifd0, ifd1.empty() ? 0 : ifd1At);
    tiff += directory(exif, 0);
    if (!ifd1.empty()) tiff += directory(ifd1, 0);
    const std::string payload = std::string("Exif\0\0", 6) + tiff + values;
    const size_t len = payload.size() + 2;
    return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) + payload +
           jpeg.substr(2);
}

std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height) {
    auto be = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    // Baseline frame, 8 bits, three components sampled 2x2, 1x1, 1x1.
    const std::string sof = std::string("\xFF\xC0\0\x11\x08", 5) + be(height) + be(width) +
                            std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xFF\xD8", 2) + sof + std::string("\xFF\xD9", 2);
}

std::string fineDetailBmp(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    MemoryDC dc(WindowDC(nullptr).get());
    void* bits = nullptr;
    UniqueGdiObject<HBITMAP> bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ScopedSelect selectBitmap(dc.get(), bitmap.get());
    if (!bits || !selectBitmap) return {};
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Coloured blocks with hard edges.
    const COLORREF colours[] = {RGB(200, 30, 30), RGB(20, 120, 220), RGB(250, 210, 0), RGB(0, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(colours[i]));
        RECT block{width * i / 4, height * 3 / 4, width * i / 4 + width / 8, height};
        FillRect(dc.get(), &block, brush.get());
    }
    // Lines at many angles.
    for (int i = 0; i < 24; ++i) {
        UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1 + i % 2, colours[i % 4]));
        ScopedSelect selectPen(dc.get(), pen.get());
        MoveToEx(dc.get(), width / 2, height / 2, nullptr);
        LineTo(dc.get(), width / 2 + static_cast<int>(width / 2 * std::cos(i * 0.26)),
               height / 2 - static_cast<int>(height / 2 * std::sin(i * 0.26)));
    }
    // Text in small letters, drawn without smoothing.
    UniqueGdiObject<HFONT> font(CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                            DEFAULT_PITCH, L"Tahoma"));
    {
        ScopedSelect selectFont(dc.get(), font.get());
        SetBkMode(dc.get(), TRANSPARENT);
        const std::wstring line = L"The quick brown fox jumps over the lazy dog 0123456789 WMW iIl1 #@%&";
        for (int y = 4; y < height * 3 / 4; y += 17)
            TextOutW(dc.get(), 4 + y % 11, y, line.c_str(), static_cast<int>(line.size()));
    }
    GdiFlush();
    // A checkerboard of single pixels in the top right corner (rows are
    // stored bottom first).
    auto* px = static_cast<unsigned char*>(bits);
    const int stride = (width * 3 + 3) & ~3;
    for (int y = height * 3 / 4; y < height; ++y)
        for (int x = width * 3 / 4; x < width; ++x)
            std::fill_n(px + y * stride + x * 3, 3, static_cast<unsigned char>((x + y) % 2 ? 0 : 255));

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.append(static_cast<const char*>(bits), static_cast<size_t>(stride) * height);
    return out;
}

namespace {

// The tool's compare prints the metric's value to its error output: the
// value first, and for RMSE its fraction of the full scale in brackets.
std::optional<double> compareMetric(const std::wstring& a, const std::wstring& b, const wchar_t* metric,
                                    bool bracketed) {
    const std::wstring diff = a + L"-diff.png";
    const std::string out = runCapture(currentTool.exe, {L"compare", L"-metric", metric, a, b, diff});
    DeleteFileW(diff.c_str());
    // What the tool said instead of a value goes with the failure it causes.
    auto none = [&] {
        std::fprintf(stderr, "compare -metric %ls gave no value: \"%s\"\n", metric, out.c_str());
        return std::nullopt;
    };
    const size_t at = bracketed ? out.find('(') : 0;
    if (at == std::string::npos) return none();
    const std::string value = out.substr(bracketed ? at + 1 : 0);
    if (value.rfind("inf", 0) == 0) return std::numeric_limits<double>::infinity();
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end == value.c_str()) return none();
    return v;
}

}  // namespace

std::optional<double> imagePsnr(const std::wstring& a, const std::wstring& b) {
    return compareMetric(a, b, L"PSNR", false);
}

std::optional<double> imageRmse(const std::wstring& a, const std::wstring& b) {
    return compareMetric(a, b, L"RMSE", true);
}

const std::vector<PolicyPlace>& userPolicyPlaces() {
    // A policy in the folders MAGICK_CONFIGURE_PATH or MAGICK_HOME name
    // changes nothing for the carried tool, even one that refuses every
    // format, so they are not among these; the program points the first at
    // the tool's folder and drops the second all the same.
    static const std::vector<PolicyPlace> places = {
        {"current folder", nullptr, L"", {}},
        {"XDG_CONFIG_HOME", L"XDG_CONFIG_HOME", L"ImageMagick", {}},
        {"LOCALAPPDATA", L"LOCALAPPDATA", L"ImageMagick", {L"XDG_CONFIG_HOME"}},
        {"APPDATA", L"APPDATA", L"ImageMagick", {L"XDG_CONFIG_HOME", L"LOCALAPPDATA"}},
        {"USERPROFILE", L"USERPROFILE", L"ImageMagick", {L"XDG_CONFIG_HOME", L"LOCALAPPDATA", L"APPDATA"}},
        {"HOME", L"HOME", L".config\\ImageMagick", {}},
    };
    return places;
}

const char kPermissivePolicy[] =
    "<policymap>\n"
    "  <policy domain=\"coder\" rights=\"read|write\" pattern=\"*\" />\n"
    "  <policy domain=\"delegate\" rights=\"read|write|execute\" pattern=\"*\" />\n"
    "  <policy domain=\"resource\" name=\"width\" value=\"1000KP\" />\n"
    "</policymap>\n";

const char kRefusingPolicy[] =
    "<policymap>\n"
    "  <policy domain=\"coder\" rights=\"none\" pattern=\"*\" />\n"
    "</policymap>\n";

PlantedPolicy::PlantedPolicy(const PolicyPlace& place, const std::wstring& folder, const char* policy) {
    makeDirAll(JoinPath({folder, place.subFolder}));
    writeFile(JoinPath({folder, place.subFolder, L"policy.xml"}), policy);
    for (const wchar_t* name : place.unset) settings_.push_back(std::make_unique<EnvironmentOverride>(name, nullptr));
    if (place.variable) {
        settings_.push_back(std::make_unique<EnvironmentOverride>(place.variable, folder));
        return;
    }
    wchar_t old[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, old);
    oldCurrent_.assign(old, n < MAX_PATH ? n : 0);
    SetCurrentDirectoryW(folder.c_str());
}

PlantedPolicy::~PlantedPolicy() {
    if (!oldCurrent_.empty()) SetCurrentDirectoryW(oldCurrent_.c_str());
}

std::vector<std::string> splitLoggedArgs(const std::string& field) {
    std::vector<std::string> args;
    std::string arg;
    std::istringstream parts(field);
    while (std::getline(parts, arg, '\x1f')) args.push_back(arg);
    if (!field.empty() && field.back() == '\x1f') args.emplace_back();
    if (args.size() >= 2 && args[0] == "-define" && args[1] == "filename:literal=true")
        args.erase(args.begin(), args.begin() + 2);
    while (args.size() >= 3 && args[0] == "-limit") args.erase(args.begin(), args.begin() + 3);
    return args;
}

LoggedLimits loggedLimits(const std::string& field) {
    std::vector<std::string> args;
    std::string arg;
    std::istringstream parts(field);
    while (std::getline(parts, arg, '\x1f')) args.push_back(arg);
    LoggedLimits limits;
    for (size_t i = 0; i + 2 < args.size(); ++i) {
        if (args[i] != "-limit") continue;
        if (args[i + 1] == "memory") limits.memory = std::stoull(args[i + 2]);
        if (args[i + 1] == "disk") limits.disk = std::stoull(args[i + 2]);
    }
    return limits;
}

std::vector<std::vector<std::string>> readFakeLog(const std::wstring& logPath) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readFile(logPath));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::vector<std::string> loggedArguments(const std::wstring& logPath) {
    std::vector<std::string> args;
    for (const auto& row : readFakeLog(logPath)) {
        if (row.size() < 3 || row[0] != "start") continue;
        for (std::string& arg : splitLoggedArgs(row[2])) args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace testing_support
