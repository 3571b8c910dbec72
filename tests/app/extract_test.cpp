/*
 * Runs extractMagick on a temporary folder and checks what it leaves on disk: the carried tool,
 * its policy file and nothing else. Every ExtractTest case gets a fixture of its own, whose tool
 * path is handed to extractMagick; the expected content comes from magickExeData and
 * kMagickPolicy. Several tests extract first, then damage, age or add files and extract again to
 * see what is restored, kept or removed. The last two tests read the carried icon and need no
 * folder. windows.h has to stay ahead of bcrypt.h, which uses its types.
 */
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <regex>

#include "app/assets.h"
#include "app/extract.h"
#include "base/files.h"
#include "base/paths.h"
#include "convert/toolpolicy.h"
#include "support/testsupport.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// Gives the digest as 64 lower-case hex digits, so that a mismatch between two large files prints
// as two short strings.
std::string sha256Hex(std::span<const unsigned char> data) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    unsigned char digest[32];
    // BCryptHash takes its input through a non-const pointer though it only reads it, hence the
    // cast.
    BCryptHash(alg, nullptr, 0, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), digest, 32);
    BCryptCloseAlgorithmProvider(alg, 0);
    std::string hex;
    // Two digits and the terminating null; "%02x" keeps the leading zero, so 10 becomes "0a".
    char b[3];
    for (unsigned char c : digest) {
        std::snprintf(b, 3, "%02x", c);
        hex += b;
    }
    return hex;
}

// A view, not a copy: the string must outlive it. A temporary, as in bytes("new"), lives until the
// end of the full expression, which is long enough for a call that takes the span as an argument.
std::span<const unsigned char> bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

bool sameTime(FILETIME a, FILETIME b) { return CompareFileTime(&a, &b) == 0; }

// The members are initialised in the order they are declared, and each path is built from the one
// above it, so dir, workFolder and tool must stay in this order.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override { makeDirAll(workFolder); }
    TempDir dir;
    std::wstring workFolder = dir / L"tirvo";
    ToolPlace tool{JoinPath({workFolder, L"magick_x64.exe"})};
};

// The reference file is found relative to the folder of the test program, so the test depends on
// where that program is put.
TEST_F(ExtractTest, CarriedToolIsTheOneBuiltFromThePinnedSources) {
    const auto carried = magickExeData();
    const std::string built = readFile(JoinPath({exeDir(), L"..", L"_assets", L"magick_x64.exe"}));
    ASSERT_EQ(carried.size(), built.size());
    EXPECT_EQ(sha256Hex(carried), sha256Hex(bytes(built)));
}

// The numbers of a version "A.B.C" after the text that leads it, or none.
std::optional<std::array<int, 3>> versionAfter(const std::string& text, const std::string& lead) {
    // The lead becomes part of the pattern, so it must hold no characters special to a regex.
    // "libwebp " on a text with "libwebp 1.3.2" gives {1, 3, 2}; the first match in the text
    // counts.
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(lead + R"((\d+)\.(\d+)\.(\d+))"))) return std::nullopt;
    return std::array<int, 3>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// Asks the extracted copy itself by running it, so the extraction has to come first.
TEST_F(ExtractTest, CarriedToolIsACurrentImageMagickWithOnlyTheProgramsCodecs) {
    extractMagick(tool);
    const std::string version = runCapture(tool.exe, {L"-version"});
    const auto magick = versionAfter(version, "ImageMagick ");
    ASSERT_TRUE(magick) << version;
    // Arrays compare number by number from the left, so 7.1.10 ranks above 7.1.2, which a
    // comparison of texts would get wrong.
    EXPECT_GE(*magick, (std::array<int, 3>{7, 1, 1})) << version;
    // 16 bits a channel, so that a 16-bit PNG keeps them.
    EXPECT_NE(version.find(" Q16-HDRI "), std::string::npos) << version;
    // The WebP decoder of CVE-2023-4863 was mended in libwebp 1.3.2.
    const std::string formats = runCapture(tool.exe, {L"-list", L"format"});
    const auto webp = versionAfter(formats, "libwebp ");
    ASSERT_TRUE(webp) << formats;
    EXPECT_GE(*webp, (std::array<int, 3>{1, 3, 2})) << formats;
    // The matches point into version, which must stay alive and unchanged while they are used.
    std::smatch delegates;
    ASSERT_TRUE(std::regex_search(version, delegates, std::regex(R"(Delegates \(built-in\):([^\r\n]*))"))) << version;
    // JNG is the PNG coder's JPEG-in-PNG, made of the two libraries.
    EXPECT_EQ(delegates[1].str(), " jng jpeg lcms png webp zlib") << version;
    // Every coder is built in; the tool loads none from elsewhere.
    EXPECT_EQ(runCapture(tool.exe, {L"-list", L"module"}), "");
}

TEST_F(ExtractTest, WritesTheToolByteIdenticalAndThePolicyBesideIt) {
    extractMagick(tool);
    const std::string written = readFile(tool.exe);
    const auto carried = magickExeData();
    // Must hold before the memcmp below, which reads carried.size() bytes from both sides.
    ASSERT_EQ(written.size(), carried.size());
    EXPECT_EQ(std::memcmp(written.data(), carried.data(), carried.size()), 0);
    EXPECT_EQ(readFile(workFolder + L"\\policy.xml"), kMagickPolicy);
    EXPECT_EQ(listFiles(workFolder), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}))
        << "no temporary file is left behind";
    // For a missing file the call returns a value with every bit set, so the check below would
    // fail then too.
    const DWORD attrs = GetFileAttributesW(tool.exe.c_str());
    EXPECT_FALSE(attrs & FILE_ATTRIBUTE_READONLY);
}

TEST_F(ExtractTest, IntactToolIsNotRewritten) {
    extractMagick(tool);
    const FILETIME first = lastWriteTime(tool.exe);
    // Long enough that a second write would carry a clearly later time.
    Sleep(1100);
    extractMagick(tool);
    EXPECT_TRUE(sameTime(first, lastWriteTime(tool.exe)));
}

// The second round damages the tool that the first has just restored. Both leftovers differ from
// the carried tool in size, and the size is what is compared afterwards.
TEST_F(ExtractTest, TruncatedOrEmptyToolIsReplaced) {
    for (const std::string& damaged : {std::string(), std::string("MZ partial")}) {
        writeFile(tool.exe, damaged);
        extractMagick(tool);
        EXPECT_EQ(fileSize(tool.exe), magickExeData().size()) << "left " << damaged.size() << " bytes";
    }
}

// The tool stays intact throughout, so the policy must be looked after in its own right: first
// with other content, then deleted.
TEST_F(ExtractTest, AlteredPolicyIsRestored) {
    extractMagick(tool);
    const std::wstring policy = workFolder + L"\\policy.xml";
    writeFile(policy, "<policymap></policymap>");
    extractMagick(tool);
    EXPECT_EQ(readFile(policy), kMagickPolicy);
    DeleteFileW(policy.c_str());
    extractMagick(tool);
    EXPECT_EQ(readFile(policy), kMagickPolicy);
}

// Sets only the last write time; the null arguments leave the creation and access times alone. The
// right to write attributes is all that SetFileTime needs.
void makeOld(const std::wstring& path) {
    win32::UniqueHandle f(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The time comes in two 32-bit halves. Joining them in one 64-bit number lets the subtraction
    // borrow from the high half.
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // File times count units of 100 ns, so two hours are 72,000,000,000, more than 32 bits hold;
    // the ull suffix keeps the product in 64 bits.
    t.QuadPart -= 2ull * 3600 * 10'000'000;  // two hours ago
    FILETIME old{t.LowPart, t.HighPart};
    SetFileTime(f.get(), nullptr, nullptr, &old);
}

// A leftover goes only if its name fits exactly and it is old. Eight hex digits before ".part"
// fit; "notmine1" has eight characters but not all hex, and "0a1b2c3d4" has nine.
TEST_F(ExtractTest, StaleLeftoversOfInterruptedWritesAndRunsAreRemoved) {
    extractMagick(tool);
    struct Case {
        std::wstring name;
        bool old, removed;
    };
    const Case cases[] = {
        {L"magick_x64.exe.0a1b2c3d.part", true, true},
        {L"policy.xml.ffffffff.part", true, true},
        {L"tirvo_out_0123456789abcdef.jpg", true, true},
        {L"tirvo_out_0123456789abcdef.webp", true, true},
        {L"tirvo_out_0123456789abcdef.png.0a1b2c3d.part", true, true},  // a text chunk removal cut short
        {L"magick_x64.exe.0a1b2c3d.part", false, false},  // young: may be another instance's write
        {L"magick_x64.exe.notmine1.part", true, false},
        {L"magick_x64.exe.0a1b2c3d4.part", true, false},
        {L"other.exe.0a1b2c3d.part", true, false},
        {L"tirvo_out_short.jpg", true, false},
        {L"tirvo_1689587000_3fa2b4c1.JPG", true, false},  // a preview of another run
    };
    // One file at a time with an extraction after each, so a failure points to a single name.
    for (const auto& c : cases) {
        const std::wstring path = workFolder + L"\\" + c.name;
        writeFile(path, std::string(1000, 'p'));
        // Has to follow the write, which sets the time to now.
        if (c.old) makeOld(path);
        extractMagick(tool);
        EXPECT_EQ(fileExists(path), !c.removed) << win32::Narrow(c.name) << (c.old ? " old" : " young");
        // Clears away the files that were rightly kept, so that the listing at the end shows only
        // the tool and its policy.
        DeleteFileW(path.c_str());
    }
    EXPECT_EQ(listFiles(workFolder), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}));
}

TEST_F(ExtractTest, MissingFolderLeavesNothingAndDoesNotCrash) {
    // Leaves the folder made by SetUp and points to one whose parents do not exist either.
    tool.exe = dir / L"no\\such\\folder\\magick_x64.exe";
    extractMagick(tool);
    EXPECT_FALSE(fileExists(tool.exe));
}

// The old content is longer on purpose: writing over it in place without cutting it off would
// leave its tail behind "new".
TEST_F(ExtractTest, AtomicWriteReplacesWholeFiles) {
    const std::wstring target = dir / L"file.bin";
    writeFile(target, "old content that is longer");
    EXPECT_TRUE(writeFileAtomically(target, bytes("new")));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(writeFileAtomically(dir / L"missing\\file.bin", bytes("x")));
}

// Walks the ICO layout by hand: a header of 6 bytes, then one 16-byte entry per image giving its
// size, bit depth and the offset of its data.
TEST(IconData, IsAnIcoWithNineSquareImages) {
    const auto ico = iconData();
    ASSERT_GT(ico.size(), 6u);
    auto u16 = [&](size_t at) { return ico[at] | (ico[at + 1] << 8); };
    // Little-endian, put together from two 16-bit halves: the bytes 20 00 01 00 give 32 + 65536 =
    // 65568.
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(u16(2), 1) << "type icon";
    ASSERT_EQ(u16(4), 9);
    const int sizes[] = {16, 24, 32, 48, 64, 96, 128, 192, 256};
    for (int i = 0; i < 9; ++i) {
        // The entries follow the header directly: the first starts at 6, the second at 22, the
        // ninth at 134.
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        // One byte cannot hold 256, so the format writes that size as 0.
        const int w = ico[entry] ? ico[entry] : 256;
        const int h = ico[entry + 1] ? ico[entry + 1] : 256;
        EXPECT_EQ(w, sizes[i]);
        EXPECT_EQ(h, sizes[i]);
        EXPECT_EQ(u16(entry + 6), 32) << "32 bits per pixel";
        const size_t offset = static_cast<size_t>(u32(entry + 12));
        // Keeps the signature comparison below inside the data.
        ASSERT_LT(offset + 8, ico.size());
        const bool png = std::memcmp(ico.data() + offset, "\x89PNG", 4) == 0;
        EXPECT_EQ(png, sizes[i] == 256) << "only the 256-pixel image is PNG-compressed";
    }
}

TEST(IconData, IsTheIconFileByteForByte) {
    const auto ico = iconData();
    // The length is given explicitly because the icon holds zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ico.data()), ico.size()), readFile(fixture(L"tirvo.ico")));
}

}  // namespace
