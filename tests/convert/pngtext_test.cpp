// PNG text that would make the tool read another file into the picture: found
// by the file's content, and never handed to the tool by a job or a preview.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "base/paths.h"
#include "convert/convjob.h"
#include "convert/imagetool.h"
#include "convert/pngtext.h"
#include "preview/previewmgr.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// The file names made in SetUp below come from these types, so tEXt.png, which a later test opens
// by name, exists only while "tEXt" stays in the list.
const char* const kTextChunks[] = {"tEXt", "zTXt", "iTXt"};

TEST(PngText, AProfileKeywordInAnyTextChunkIsFoundWhateverTheFilesName) {
    TempDir dir;
    const std::string png = readFile(fixture(L"photo.png"));
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
    };
    // The 40 bytes of "cut short" hold the 8-byte signature, the 25-byte IHDR chunk and 7 bytes
    // more, so the file ends inside the next chunk's type, before a keyword could be read. In the
    // escapes, "\x01profile" works because p is no hex digit; a keyword starting with a to f would
    // be swallowed by the escape before it.
    std::vector<Case> cases = {
        {"plain PNG", png, false},
        {"JPEG", readFile(fixture(L"photo.jpg")), false},
        {"other keyword", withPngText(png, "tEXt", "Comment", "C:\\windows\\win.ini"), false},
        {"longer keyword", withPngText(png, "tEXt", "profiles", "C:\\windows\\win.ini"), false},
        {"embedded profile", withPngText(png, "zTXt", "Raw profile type exif", "\nexif\n4\n00000000\n"), false},
        {"upper case", withPngText(png, "tEXt", "PROFILE", "C:\\windows\\win.ini"), true},
        {"after the pixels", withPngText(png, "iTXt", "Profile", "C:\\windows\\win.ini", true), true},
        {"cut short", withPngText(png, "tEXt", "Comment", "x").substr(0, 40), false},
        // As the PNG writer normalises a keyword: blanks at either end
        // dropped, bytes outside Latin-1's printable ones taken for blanks.
        {"a blank after", withPngText(png, "tEXt", "profile ", "C:\\windows\\win.ini"), true},
        {"blanks before", withPngText(png, "zTXt", "   profile", "C:\\windows\\win.ini"), true},
        {"a tab and a line feed", withPngText(png, "iTXt", "\tPROFILE\n", "C:\\windows\\win.ini"), true},
        {"a control byte", withPngText(png, "tEXt", "\x01profile\x7F", "C:\\windows\\win.ini"), true},
        {"Latin-1's blanks", withPngText(png, "tEXt", "\x80\xA0profile\x9F", "C:\\windows\\win.ini"), true},
        {"a long run of blanks", withPngText(png, "tEXt", std::string(300, ' ') + "profile" + std::string(300, ' '),
                                             "C:\\windows\\win.ini"),
         true},
        {"a blank inside", withPngText(png, "tEXt", "pro file", "C:\\windows\\win.ini"), false},
        {"a word after", withPngText(png, "tEXt", "profile x", "C:\\windows\\win.ini"), false},
        {"a letter beyond ASCII after", withPngText(png, "tEXt", "profile\xE9", "C:\\windows\\win.ini"), false},
    };
    // The exact lower-case keyword under each type, with the type itself as the case's name in a
    // failure message.
    for (const char* type : kTextChunks)
        cases.push_back({type, withPngText(png, type, "profile", "C:\\windows\\win.ini"), true});
    for (const Case& c : cases) {
        // Named as a JPEG: the tool goes by the content.
        const std::wstring path = dir / L"picture.jpg";
        // Each case overwrites the same path, so a different answer can only come from the bytes.
        writeFile(path, c.bytes);
        EXPECT_EQ(pngTextNamesAFile(path), c.found) << c.what;
    }
    // A file that can't be read counts as naming none. This answer alone therefore doesn't show
    // that a picture was looked at, unlike removePngText, which reports the same situation as a
    // failure.
    EXPECT_FALSE(pngTextNamesAFile(dir / L"missing.png"));
}

// The chunk types of a PNG, in order.
std::vector<std::string> chunkTypes(const std::string& png) {
    std::vector<std::string> types;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so the first starts at
    // 8, after the signature, and 12 bytes are the least one can take. IHDR with its 13 data bytes
    // moves the position from 8 to 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended and
        // setting the higher bits of the length.
        const auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        types.push_back(png.substr(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

// Text goes in both before and after the pixels, and the expected chunk list is derived from the
// input by dropping the four removable types. That way the test doesn't depend on which chunks the
// fixture itself has.
TEST(PngText, RemovingTheTextLeavesEveryOtherChunkAndThePixels) {
    useRealMagick();
    TempDir dir;
    const std::string plain = readFile(fixture(L"photo.png"));
    std::string png = withPngText(plain, "tEXt", "exif:GPSLatitude", "37/1, 33/1, 1234/100");
    png = withPngText(png, "zTXt", "exif:Model", "TIRVOCAM");
    png = withPngText(png, "iTXt", "comment", "secret", true);
    png = withPngText(png, "eXIf", "II*", "");
    // A chunk of another kind, which stays as the colour profile's does.
    png = withPngText(png, "tiRv", "kept", "");
    const std::wstring path = dir / L"out.png";
    writeFile(path, png);
    ASSERT_TRUE(removePngText(path));
    const std::string left = readFile(path);
    std::vector<std::string> want = chunkTypes(png);
    std::erase_if(want, [](const std::string& t) { return t == "tEXt" || t == "zTXt" || t == "iTXt" || t == "eXIf"; });
    EXPECT_EQ(chunkTypes(left), want);
    // Makes sure the filter above left the extra chunk in the expected list; otherwise the
    // comparison would say nothing about unknown chunks.
    EXPECT_NE(std::find(want.begin(), want.end(), "tiRv"), want.end());
    EXPECT_EQ(left.find("GPSLatitude"), std::string::npos);
    EXPECT_EQ(left.find("secret"), std::string::npos);
    // The keyword is searched for rather than the value, because zTXt stores its text compressed
    // and only its keyword plain.
    EXPECT_EQ(left.find("exif:Model"), std::string::npos);
    // The real tool reads the result, so a file with a damaged structure would fail here even if
    // its chunk list matched.
    EXPECT_EQ(identify(path), "PNG 64 32");
    EXPECT_EQ(listFiles(dir.path()).size(), 1u) << "nothing left beside it";

    // Left as they are: a PNG without text, a JPEG; refused: a cut PNG, none.
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {{"PNG without text", grayPng(8, 8, 8), true},
                 {"JPEG", readFile(fixture(L"photo.jpg")), true},
                 {"cut short", png.substr(0, png.size() / 2), false}};
    // The result tells success from failure, not whether something was removed: a file with
    // nothing to remove gives true. The bytes must be the same in all three cases, so a refused
    // file isn't left half rewritten.
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        EXPECT_EQ(removePngText(path), c.ok) << c.what;
        EXPECT_EQ(readFile(path), c.bytes) << c.what;
    }
    EXPECT_FALSE(removePngText(dir / L"missing.png"));
}

// The default call above takes out all text and eXIf; with NamingAFile only chunks whose
// normalised keyword is "profile" may go. Comment, the raw exif profile and eXIf are there to be
// kept.
TEST(PngText, TextNamingAFileIsTakenOutAloneWhenAskedSo) {
    TempDir dir;
    std::string png = withPngText(readFile(fixture(L"photo.png")), "tEXt", "Comment", "kept");
    png = withPngText(png, "tEXt", "profile ", "C:\\windows\\win.ini");
    png = withPngText(png, "iTXt", "Profile", "C:\\windows\\win.ini", true);
    png = withPngText(png, "zTXt", "Raw profile type exif", "\nexif\n4\n00000000\n");
    png = withPngText(png, "eXIf", "II*", "");
    const std::wstring path = dir / L"out.png";
    writeFile(path, png);
    // Shows that the file is found before the removal, without which the opposite answer
    // afterwards would prove nothing.
    ASSERT_TRUE(pngTextNamesAFile(path));
    ASSERT_TRUE(removePngText(path, PngText::NamingAFile));
    const std::string left = readFile(path);
    EXPECT_FALSE(pngTextNamesAFile(path));
    // Every chunk but the two, in order: text chunks told by their keywords.
    auto chunks = [](const std::string& bytes) {
        std::vector<std::string> out;
        for (size_t at = 8; at + 12 <= bytes.size();) {
            const auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
            const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
            std::string type = bytes.substr(at + 4, 4);
            // The data starts 8 bytes into the chunk with the keyword, which ends in a null byte,
            // so appending a C string stops right there. The second chunk added becomes
            // "tEXt:profile " with its blank kept.
            if (type == "tEXt" || type == "zTXt" || type == "iTXt") type.append(":").append(bytes.c_str() + at + 8);
            out.push_back(type);
            at += 12 + length;
        }
        return out;
    };
    std::vector<std::string> want = chunks(png);
    // The count of erased entries must be exactly 1; with 0 the expected list would still contain
    // a chunk the test believes gone, or never had.
    ASSERT_EQ(std::erase(want, "tEXt:profile "), 1u);
    ASSERT_EQ(std::erase(want, "iTXt:Profile"), 1u);
    EXPECT_EQ(chunks(left), want);
    EXPECT_NE(left.find("kept"), std::string::npos);
    EXPECT_NE(left.find("Raw profile type exif"), std::string::npos);
    EXPECT_EQ(left.find("win.ini"), std::string::npos);
}

// Real conversions of PNGs whose text names a file the test wrote.
class PngTextRealTest : public ::testing::Test {
protected:
    // The secret lies in its own folder outside src and the output folders, so finding its content
    // in one of those means that a conversion carried it there. Each crafted PNG names it by its
    // full path.
    void SetUp() override {
        useRealMagick();
        makeDirAll(src);
        makeDirAll(dir / L"private");
        writeFile(secret, kSecret);
        const std::string png = readFile(fixture(L"photo.png"));
        for (const char* type : kTextChunks) {
            const std::wstring name = win32::Widen(type) + L".png";
            writeFile(src + L"\\" + name, withPngText(png, type, "profile", win32::Narrow(secret)));
            crafted.push_back(name);
        }
    }
    // Whether any file in the folder or below holds the secret, as it is or
    // in hex as the tool writes a raw profile (lines of hex digits).
    bool anyFileHoldsTheSecret(const std::wstring& folder) {
        // Two lower-case digits for each byte, the high half first: "Ti" becomes "5469".
        std::string hex;
        for (unsigned char c : std::string(kSecret)) {
            const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        for (const auto& name : listFiles(folder)) {
            const std::wstring path = folder + L"\\" + name;
            // Folders are searched by recursion, so one call on a parent covers the outputs of all
            // jobs below it.
            if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
                if (anyFileHoldsTheSecret(path)) return true;
                continue;
            }
            std::string bytes = readFile(path);
            // The plain search must come first, since the steps below remove blanks and lower the
            // case, after which the secret's own text could no longer match.
            if (bytes.find(kSecret) != std::string::npos) return true;
            std::erase_if(bytes, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
            std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            // The first 40 digits stand for the first 20 bytes, "TiRVO test secret: 7". Blanks
            // were dropped before, so a line break within the digits doesn't hide them.
            if (bytes.find(hex.substr(0, 40)) != std::string::npos) return true;
        }
        return false;
    }

    static constexpr char kSecret[] = "TiRVO test secret: 7f3a9c1e, not for sharing";
    // Must stay declared before src and secret: members are initialised in the order of
    // declaration, and both paths are built from it.
    TempDir dir;
    std::wstring src = dir / L"src";
    std::wstring secret = dir / L"private\\secret.ini";
    std::vector<std::wstring> crafted;
};

TEST_F(PngTextRealTest, TheToolItselfNoLongerCarriesTheFileIntoItsOutput) {
    // Older tools, handed such a PNG, copied the named file in; the carried
    // one ignores the chunk. The program's refusal stays, for a tool that
    // would not.
    const std::wstring out = dir / L"bare\\out.png";
    makeDirAll(dir / L"bare");
    // Calls the tool directly, past the job's own check. Success is asserted because a failed run
    // would leave the folder empty and the search below would pass for nothing.
    ASSERT_TRUE(runImageTool(testTool(), qualityConvertArgs(src + L"\\tEXt.png", out, 75, 0)).ok());
    EXPECT_FALSE(anyFileHoldsTheSecret(dir / L"bare"));
}

TEST_F(PngTextRealTest, NoJobOutputOrPreviewHoldsTheFileInAnyFormatOrMode) {
    // The three crafted files come first and the good one last; the checks on results by index
    // below rely on this order.
    std::vector<SrcListItem> items;
    for (const auto& name : crafted) {
        SrcListItem item;
        item.Path = src + L"\\";
        item.Filename = name;
        items.push_back(item);
    }
    writeFile(src + L"\\good.png", readFile(fixture(L"photo.png")));
    SrcListItem good;
    good.Path = src + L"\\";
    good.Filename = L"good.png";
    items.push_back(good);

    // Numbers the output folders out\1 to out\9, one for each pair of format and mode, so that the
    // file count of a run isn't disturbed by earlier ones. The ConvRun declared further down hides
    // this counter, so it must be raised before that point.
    int job = 0;
    for (const OutputFormat ext : {OutputFormat::Jpg, OutputFormat::Webp, OutputFormat::Png}) {
        for (const ResizeMode mode : {ResizeMode::None, ResizeMode::Width, ResizeMode::Height}) {
            SCOPED_TRACE(win32::Narrow(extensionOf(ext)) + " " + std::to_string(static_cast<int>(mode)));
            ConvSettings s;
            s.tool = testTool();
            s.items = items;
            s.workName = L"trip";
            s.targetPath = dir / (L"out\\" + std::to_wstring(++job));
            s.convExt = ext;
            s.workType = mode;
            s.convWidth = 32;
            s.convHeight = 16;
            s.convQuality = 75;
            s.threadLimitCnt = 2;
            s.hasCount = true;
            ASSERT_TRUE(makeDirAll(s.targetPath));
            const ConvRun job;
            runConvJob(s, job);
            const auto results = job.results->Items();
            ASSERT_EQ(results.size(), 4u);
            // The refusal is expected for each item by itself: the job goes on and still converts
            // the good image at index 3.
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(results[i].reason, ItemReason::ReadsOtherFile) << i;
            EXPECT_EQ(results[3].reason, ItemReason::Converted);
            EXPECT_EQ(listFiles(s.targetPath).size(), 1u) << "the good image alone";
        }
    }
    EXPECT_FALSE(anyFileHoldsTheSecret(dir / L"out"));

    const std::wstring previewDir = dir / L"previews";
    makeDirAll(previewDir);
    PreviewMgr previews(testTool(), previewDir);
    // What Get returns isn't looked at; only what ends up in the folder counts, and that is
    // searched before Clear is called.
    for (const auto& name : crafted) previews.Get(src + L"\\" + name, 90);
    EXPECT_FALSE(anyFileHoldsTheSecret(previewDir));
    previews.Clear();
}

// The keywords differ from "profile" byte for byte but become it once blanks and unprintable bytes
// at the ends are dropped, so a plain comparison would let them through.
TEST_F(PngTextRealTest, AKeywordTheWriterWouldMakeProfileIsRefusedAndNoPngOutputCarriesIt) {
    const std::string png = readFile(fixture(L"photo.png"));
    const std::wstring given = dir / L"given";
    makeDirAll(given);
    std::vector<SrcListItem> items;
    const struct {
        const char* type;
        std::string keyword;
    } variants[] = {{"tEXt", "profile "}, {"zTXt", "  Profile"}, {"iTXt", "\tPROFILE\x7F"}, {"tEXt", "\xA0profile"}};
    for (size_t i = 0; i < std::size(variants); ++i) {
        const std::wstring name = L"v" + std::to_wstring(i) + L".png";
        writeFile(given + L"\\" + name, withPngText(png, variants[i].type, variants[i].keyword, win32::Narrow(secret)));
        SrcListItem item;
        item.Path = given + L"\\";
        item.Filename = name;
        items.push_back(item);
    }
    ConvSettings s;
    s.tool = testTool();
    s.items = items;
    s.workName = L"trip";
    s.targetPath = dir / L"out";
    s.convExt = OutputFormat::Png;
    s.convQuality = 75;
    s.threadLimitCnt = 2;
    s.hasCount = true;
    ASSERT_TRUE(makeDirAll(s.targetPath));
    const ConvRun job;
    runConvJob(s, job);
    const auto results = job.results->Items();
    ASSERT_EQ(results.size(), std::size(variants));
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].reason, ItemReason::ReadsOtherFile) << i;
    // Names the file at fault if an output was written after all; the count below then requires
    // that there is none.
    for (const auto& name : listFiles(s.targetPath))
        EXPECT_FALSE(pngTextNamesAFile(s.targetPath + L"\\" + name)) << win32::Narrow(name);
    EXPECT_EQ(listFiles(s.targetPath).size(), 0u);
}

}  // namespace
