/*
 * Tests how a conversion job turns a source image and its settings into an output path, along with
 * the random and date text that can go into the name. Settings come from trip() and source items
 * from photo(), and both go to composeOutputPath together with an OutputNames object, which
 * remembers the paths it has given out and adds " (1)", " (2)" and so on when a candidate is
 * taken. The order of calls on one OutputNames therefore decides the expected names, and a test
 * that wants a clean start makes a new object. A result is a path, an empty string for a refused
 * name, or a Windows error code.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <tuple>
#include <set>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "base/random.h"
#include "convert/naming.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

// Fields not set here keep the defaults of ConvSettings. With those, names are built from
// workName, so tests of source names or kept folders switch nameFrom and keepFolders on
// themselves.
ConvSettings trip(bool rand = false, bool date = false, bool count = false) {
    ConvSettings s;
    s.targetPath = L"D:\\out\\trip";
    s.workName = L"trip";
    s.hasRandName = rand;
    s.hasDate = date;
    s.hasCount = count;
    s.convExt = OutputFormat::Jpg;
    return s;
}

// An item of the source folder D:\photos with the given prefix.
SrcListItem photo(const std::wstring& prefix, const std::wstring& name = L"IMG_0001.jpeg",
                  const std::wstring& folder = L"D:\\photos\\") {
    return SrcListItem{.Path = folder, .Filename = name, .Prefix = prefix};
}

// Shorthand for tests where only the prefix and count matter; the item is always IMG_0001.jpeg in
// D:\photos\. The :: picks the function under test, which takes a whole SrcListItem.
std::expected<std::wstring, unsigned long> composeOutputPath(const ConvSettings& s, const std::wstring& prefix, int count,
                                                             OutputNames& names) {
    return ::composeOutputPath(s, photo(prefix), count, names);
}

// regex_match must cover the whole text, so a stray suffix such as " (1)" makes the match fail.
// Both sides are narrowed the same way to suit the char regex.
bool matches(const std::wstring& text, const std::wstring& pattern) {
    return std::regex_match(win32::Narrow(text), std::regex(win32::Narrow(pattern)));
}

TEST(OutputNaming, WorkedExamples) {
    // One object serves all three calls, so the same candidate meets itself and gets numbered. The
    // counts 1 to 3 leave no trace in the names because hasCount is off.
    OutputNames names;
    const ConvSettings none = trip();
    EXPECT_EQ(composeOutputPath(none, L"", 1, names), L"D:\\out\\trip\\trip.jpg");
    EXPECT_EQ(composeOutputPath(none, L"", 2, names), L"D:\\out\\trip\\trip (1).jpg");
    EXPECT_EQ(composeOutputPath(none, L"", 3, names), L"D:\\out\\trip\\trip (2).jpg");

    OutputNames fresh;
    // The count is padded with zeros to four digits and put in front, so 7 becomes 0007.
    EXPECT_EQ(composeOutputPath(trip(false, false, true), L"", 7, fresh), L"D:\\out\\trip\\0007_trip.jpg");
    // With all parts but the random one present the order is count, work name, prefix, date; the
    // prefix also names the sub-folder.
    EXPECT_TRUE(matches(composeOutputPath(trip(false, true, true), L"beach", 12, fresh).value(),
                        LR"(D:\\out\\trip\\beach\\0012_trip_beach_\d{8}_\d{6}\.jpg)"));
    EXPECT_TRUE(matches(composeOutputPath(trip(true), L"beach", 3, fresh).value(),
                        LR"(D:\\out\\trip\\beach\\trip_beach_[0-9a-f]{8}\.jpg)"));
}

TEST(OutputNaming, SameSecondDatesGetNumbered) {
    const ConvSettings dated = trip(false, true);
    // Both names must carry the same second for the collision to happen, and the clock may tick
    // between the calls. Up to five tries are made, each with a new OutputNames so that earlier
    // tries can't add numbers.
    for (int attempt = 0; attempt < 5; ++attempt) {
        OutputNames names;
        const std::wstring first = composeOutputPath(dated, L"", 4, names).value();
        const std::wstring second = composeOutputPath(dated, L"", 5, names).value();
        // Cuts off the four characters of ".jpg", leaving the folder, work name and time stamp to
        // which the second name should add " (1)".
        const std::wstring stem = first.substr(0, first.size() - 4);
        if (second.rfind(stem, 0) != 0) continue;  // the clock ticked between the two
        EXPECT_TRUE(matches(first, LR"(D:\\out\\trip\\trip_\d{8}_\d{6}\.jpg)"));
        EXPECT_EQ(second, stem + L" (1).jpg");
        return;
    }
    FAIL() << "the clock ticked between every pair of names";
}

// Four digits are a minimum width and not a limit: 10000 keeps its fifth digit, so large jobs
// don't wrap round to names used before.
TEST(OutputNaming, CountOfFiveDigitsIsWrittenInFull) {
    OutputNames names;
    EXPECT_EQ(composeOutputPath(trip(false, false, true), L"", 10000, names), L"D:\\out\\trip\\10000_trip.jpg");
}

// Numbers belong to a full path, not to the job. B in between doesn't use one up, so the second A
// gets (1) although it is the third call.
TEST(OutputNaming, PrefixesNameTheirOwnFoldersAndNeverCollide) {
    OutputNames names;
    const ConvSettings s = trip();
    EXPECT_EQ(composeOutputPath(s, L"A", 1, names), L"D:\\out\\trip\\A\\trip_A.jpg");
    EXPECT_EQ(composeOutputPath(s, L"B", 2, names), L"D:\\out\\trip\\B\\trip_B.jpg");
    EXPECT_EQ(composeOutputPath(s, L"A", 3, names), L"D:\\out\\trip\\A\\trip_A (1).jpg");
}

TEST(OutputNaming, NamesDifferingOnlyInLetterCaseCollide) {
    // The file system holds prefixes A and a in one folder.
    OutputNames names;
    const ConvSettings s = trip();
    EXPECT_EQ(composeOutputPath(s, L"A", 1, names), L"D:\\out\\trip\\A\\trip_A.jpg");
    // The path keeps the letter case it was asked for, while the comparison ignores it. A and a
    // thus share one run of numbers, and the next A gets (2).
    EXPECT_EQ(composeOutputPath(s, L"a", 2, names), L"D:\\out\\trip\\a\\trip_a (1).jpg");
    EXPECT_EQ(composeOutputPath(s, L"A", 3, names), L"D:\\out\\trip\\A\\trip_A (2).jpg");
    // Case folding has to reach beyond ASCII: Ä and ä count as the same letter here.
    EXPECT_EQ(composeOutputPath(s, L"사진Ä", 4, names), L"D:\\out\\trip\\사진Ä\\trip_사진Ä.jpg");
    EXPECT_EQ(composeOutputPath(s, L"사진ä", 5, names), L"D:\\out\\trip\\사진ä\\trip_사진ä (1).jpg");
}

TEST(OutputNaming, NamesWindowsCannotHoldAreRefused) {
    const ConvSettings s = trip();
    // Covers separators, reserved characters, a trailing dot or blank, a control character, and
    // device names in either case, with or without an extension. A refusal is a successful result
    // holding an empty path, not an error code.
    for (const wchar_t* prefix : {L"2023/07", L"a\\b", L"what?", L"x:y", L"dots.", L"blank ", L"CON", L"lpt1",
                                  L"nul.txt", L"tab\there"}) {
        OutputNames names;
        EXPECT_EQ(composeOutputPath(s, prefix, 1, names), L"") << win32::Narrow(prefix);
    }
    // "trail " is refused even though the finished file name would end in ".jpg", so the work name
    // is judged before the extension goes on. An empty work name is refused as well.
    for (const wchar_t* work : {L"trail ", L"trail.", L"a/b", L"<x>", L"", L"AUX"}) {
        ConvSettings bad = trip();
        bad.workName = work;
        OutputNames names;
        EXPECT_EQ(composeOutputPath(bad, L"", 1, names), L"") << win32::Narrow(work);
    }
    // A name longer than a folder entry can be.
    ConvSettings longName = trip();
    // NTFS holds up to 255 characters in one name. 200 + "_" + 60 + ".jpg" makes 265 and is
    // refused; with a prefix of 40 it makes 245 and fits. The refused call leaves names usable for
    // the next one.
    longName.workName = std::wstring(200, L'w');
    OutputNames names;
    EXPECT_EQ(composeOutputPath(longName, std::wstring(60, L'p'), 1, names), L"");
    EXPECT_NE(composeOutputPath(longName, std::wstring(40, L'p'), 2, names), L"");
}

// The names of the Part's algorithm, compared case-insensitively, by the
// plain search that tries every number against every name given out.
std::vector<std::wstring> plainNames(const ConvSettings& s, const std::vector<std::wstring>& prefixes) {
    std::vector<std::wstring> given;
    // Scans the whole list for each candidate, which is slow but plain enough to serve as the
    // reference for the hashed lookup.
    auto taken = [&](const std::wstring& p) {
        for (const auto& g : given)
            if (win32::EqualPathText(g, p)) return true;
        return false;
    };
    for (const auto& prefix : prefixes) {
        const std::wstring folder = prefix.empty() ? s.targetPath : s.targetPath + L"\\" + prefix;
        const std::wstring base = s.workName + (prefix.empty() ? L"" : L"_" + prefix);
        std::wstring path = folder + L"\\" + base + extensionOf(s.convExt);
        // Numbering restarts at 1 for each prefix and stops at the first free path. For A then a,
        // trip_a.jpg is found taken by trip_A.jpg, so the second name is trip_a (1).jpg.
        for (int n = 1; taken(path); ++n) path = folder + L"\\" + base + L" (" + std::to_wstring(n) + L")" + extensionOf(s.convExt);
        given.push_back(path);
    }
    return given;
}

TEST(OutputNaming, HashedNumberingGivesThePlainSearchsNames) {
    std::vector<std::wstring> prefixes;
    for (int i = 0; i < 600; ++i) {
        const wchar_t* pick[] = {L"", L"A", L"a", L"beach", L"BEACH", L"", L"x"};
        // i * 7 drops out modulo 7, so the index is i / 5 % 7: five equal prefixes in a row, then
        // the next entry, repeating after 35 items. The empty prefix stands twice in the list and
        // comes up 175 times in the 600, which drives its numbers up to (174).
        prefixes.push_back(pick[(i * 7 + i / 5) % 7]);
    }
    const ConvSettings s = trip();
    OutputNames names;
    std::vector<std::wstring> got;
    for (size_t i = 0; i < prefixes.size(); ++i)
        got.push_back(composeOutputPath(s, prefixes[i], static_cast<int>(i) + 1, names).value());
    // Compares both lists element by element, so order, letter case and numbers must all agree.
    EXPECT_EQ(got, plainNames(s, prefixes));
}

TEST(OutputNaming, SourcesOfTheJobAreNeverGivenOut) {
    // Target folder equal to the source folder and a work name equal to a
    // sub-folder's name: the first candidate is a source image itself.
    OutputNames names;
    // Registered in capitals to show that sources, too, are compared without regard to case:
    // trip.jpg is blocked by TRIP.JPG, and trip (1).jpg by the next source, which leaves (2) as
    // the first free name.
    names.AddSource(L"D:\\photos\\trip\\TRIP.JPG");
    names.AddSource(L"D:\\photos\\trip\\trip (1).jpg");
    ConvSettings s;
    s.targetPath = L"D:\\photos\\trip";
    s.workName = L"trip";
    s.convExt = OutputFormat::Jpg;
    EXPECT_EQ(composeOutputPath(s, L"", 1, names), L"D:\\photos\\trip\\trip (2).jpg");
    EXPECT_EQ(composeOutputPath(s, L"", 2, names), L"D:\\photos\\trip\\trip (3).jpg");
}

// The memory of given names lives in the OutputNames object alone; nothing carries over from first
// to second.
TEST(OutputNaming, SecondJobStartsAfresh) {
    OutputNames first, second;
    const ConvSettings s = trip();
    composeOutputPath(s, L"", 1, first);
    EXPECT_EQ(composeOutputPath(s, L"", 1, second), L"D:\\out\\trip\\trip.jpg");
}

TEST(OutputNaming, AFolderTheSystemCannotAnswerForGivesItsErrorNotALoop) {
    // An unknown server's share: neither "there" nor "not there".
    ConvSettings s = trip();
    s.targetPath = L"\\\\no-such-host\\share\\trip";
    // Passing true makes the object ask the file system about candidates as well as its own list.
    OutputNames names(true);
    const auto path = composeOutputPath(s, L"", 1, names);
    // Must stop the test here, since error() may only be read when there is no value.
    ASSERT_FALSE(path.has_value());
    EXPECT_NE(path.error(), 0u);
    // These two codes mean that nothing is there, which makes a name free. Any other failure
    // leaves the question open, and trying the next number would fail the same way without end, so
    // the error is handed back.
    EXPECT_NE(path.error(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(path.error(), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(names.Give(s.targetPath, L"other", L".png").has_value());
}

TEST(OutputNaming, OnlyFilesTheSystemReportsCountAsTaken) {
    testing_support::TempDir dir;
    testing_support::writeFile(dir / L"trip.jpg", "x");
    // Beyond the short-path limit, the files there are still seen.
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L'd');
    ASSERT_TRUE(makeDirAll(deep));
    testing_support::writeFile(deep + L"\\trip.jpg", "x");
    OutputNames names(true);
    // Nothing has been given out yet, so the number can only come from the trip.jpg on disk.
    EXPECT_EQ(names.Give(dir.path(), L"trip", L".jpg"), dir / L"trip (1).jpg");
    EXPECT_EQ(names.Give(dir.path(), L"new", L".jpg"), dir / L"new.jpg");
    EXPECT_EQ(names.Give(deep, L"trip", L".jpg"), deep + L"\\trip (1).jpg");
}

TEST(OutputNaming, SourceNamesStartFromTheSourcesFileName) {
    struct Case {
        const wchar_t* file;
        const wchar_t* prefix;
        bool count;
        const wchar_t* want;
    };
    // Only the last extension is replaced, so holiday.photo.png keeps its ".photo". In ".jpg" the
    // leading dot starts the name and not an extension, hence ".jpg.jpg". The count 7 passed below
    // shows up only in the row that turns it on.
    const Case cases[] = {
        {L"IMG_0001.jpeg", L"", false, L"D:\\out\\trip\\IMG_0001.jpg"},
        {L"IMG_0002.JPG", L"", false, L"D:\\out\\trip\\IMG_0002.jpg"},
        {L"holiday.photo.png", L"", false, L"D:\\out\\trip\\holiday.photo.jpg"},
        {L"사진.webp", L"beach", false, L"D:\\out\\trip\\beach\\사진_beach.jpg"},
        {L"scan.bmp", L"", true, L"D:\\out\\trip\\0007_scan.jpg"},
        {L".jpg", L"", false, L"D:\\out\\trip\\.jpg.jpg"},
    };
    for (const Case& c : cases) {
        ConvSettings s = trip(false, false, c.count);
        s.nameFrom = NameFrom::SourceName;
        OutputNames names;
        EXPECT_EQ(::composeOutputPath(s, photo(c.prefix, c.file), 7, names), c.want) << win32::Narrow(c.file);
    }
}

TEST(OutputNaming, SourceNamesAreNumberedOnlyWhenTwoOutputsMeet) {
    ConvSettings s = trip();
    s.nameFrom = NameFrom::SourceName;
    s.convExt = OutputFormat::Webp;
    OutputNames names;
    // Collisions are judged on the finished output name: a.jpg and a.png both want a.webp. Rows
    // build on earlier ones, so B.webp gets (1) because b.webp was given out before it.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.jpg", L"D:\\out\\trip\\a.webp"},
        {L"b.jpg", L"D:\\out\\trip\\b.webp"},
        // The same name from another folder, another format, another case.
        {L"a.jpg", L"D:\\out\\trip\\a (1).webp"},
        {L"a.png", L"D:\\out\\trip\\a (2).webp"},
        {L"B.webp", L"D:\\out\\trip\\B (1).webp"},
        {L"c.bmp", L"D:\\out\\trip\\c.webp"},
    };
    int count = 1;
    for (const auto& [file, want] : cases)
        EXPECT_EQ(::composeOutputPath(s, photo(L"", file, count % 2 ? L"D:\\photos\\" : L"D:\\other\\"), count++, names),
                  want)
            << win32::Narrow(file);
}

TEST(OutputNaming, ASourceNameWindowsCannotHoldIsRefused) {
    ConvSettings s = trip();
    s.nameFrom = NameFrom::SourceName;
    // The part before the extension is what clashes with a device name, so swapping .jpg or .png
    // for the output's extension wouldn't help.
    for (const wchar_t* file : {L"CON.jpg", L"aux.png", L"Com1.webp"}) {
        OutputNames names;
        EXPECT_EQ(::composeOutputPath(s, photo(L"", file), 1, names), L"") << win32::Narrow(file);
    }
}

TEST(OutputNaming, KeptFoldersMirrorTheSourceTreeAndNumberWithinEachFolder) {
    ConvSettings s = trip();
    s.nameFrom = NameFrom::SourceName;
    s.keepFolders = true;
    s.sourceRoot = L"D:\\photos";
    struct Case {
        const wchar_t* folder;
        const wchar_t* file;
        const wchar_t* prefix;
        const wchar_t* want;
    };
    // The part of the folder below sourceRoot goes between the job or prefix folder and the file
    // name. D:\photos2 begins with the same letters as the root but isn't below it, so a match has
    // to end at a folder boundary.
    const Case cases[] = {
        {L"D:\\photos\\", L"a.jpg", L"", L"D:\\out\\trip\\a.jpg"},
        {L"D:\\photos\\2023\\", L"a.jpg", L"", L"D:\\out\\trip\\2023\\a.jpg"},
        {L"D:\\photos\\2024\\", L"a.jpg", L"", L"D:\\out\\trip\\2024\\a.jpg"},
        {L"D:\\photos\\2024\\", L"a.png", L"", L"D:\\out\\trip\\2024\\a (1).jpg"},
        {L"D:\\photos\\2024\\여름\\", L"a.jpg", L"", L"D:\\out\\trip\\2024\\여름\\a.jpg"},
        // Folders equal but for letter case are one folder.
        {L"D:\\PHOTOS\\2023\\", L"A.webp", L"", L"D:\\out\\trip\\2023\\A (1).jpg"},
        {L"d:\\photos\\Summer\\", L"b.jpg", L"", L"D:\\out\\trip\\Summer\\b.jpg"},
        {L"D:\\photos\\summer\\", L"B.jpg", L"", L"D:\\out\\trip\\summer\\B (1).jpg"},
        // Under the prefix's folder.
        {L"D:\\photos\\2023\\", L"a.jpg", L"beach", L"D:\\out\\trip\\beach\\2023\\a_beach.jpg"},
        {L"D:\\photos\\", L"a.jpg", L"beach", L"D:\\out\\trip\\beach\\a_beach.jpg"},
        // Outside the source folder: into the job folder, as without the tree.
        {L"E:\\other\\", L"c.jpg", L"", L"D:\\out\\trip\\c.jpg"},
        {L"D:\\photos2\\x\\", L"d.jpg", L"", L"D:\\out\\trip\\d.jpg"},
    };
    // Shared by all rows, so their order matters: A.webp from 2023 gets (1) only because a.jpg
    // from that folder came earlier.
    OutputNames names;
    int count = 1;
    for (const Case& c : cases)
        EXPECT_EQ(::composeOutputPath(s, photo(c.prefix, c.file, c.folder), count++, names), c.want)
            << win32::Narrow(c.folder) << win32::Narrow(c.file);

    // Names from the work name are numbered within each folder alike.
    s.nameFrom = NameFrom::WorkName;
    // A new object, so the names given out above can't disturb these. The y folder has its own
    // trip.jpg, and only the second file from x is numbered.
    OutputNames work;
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"a.jpg", L"D:\\photos\\x\\"), 1, work), L"D:\\out\\trip\\x\\trip.jpg");
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"b.jpg", L"D:\\photos\\y\\"), 2, work), L"D:\\out\\trip\\y\\trip.jpg");
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"c.jpg", L"D:\\photos\\x\\"), 3, work), L"D:\\out\\trip\\x\\trip (1).jpg");

    // Without the tree every output is in the job folder.
    s.nameFrom = NameFrom::SourceName;
    s.keepFolders = false;
    // Same file name from x and y as before, but now both land in one folder and the second needs
    // a number.
    OutputNames flat;
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"a.jpg", L"D:\\photos\\x\\"), 1, flat), L"D:\\out\\trip\\a.jpg");
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"a.jpg", L"D:\\photos\\y\\"), 2, flat), L"D:\\out\\trip\\a (1).jpg");
}

TEST(OutputNaming, KeptFoldersBeyondTheShortPathLimitAndFoldersWindowsCannotName) {
    ConvSettings s = trip();
    s.nameFrom = NameFrom::SourceName;
    s.keepFolders = true;
    s.sourceRoot = L"D:\\photos\\";
    // Seven turns of 61 characters give 427, ending in a backslash. Each level is a valid name by
    // itself, so the total length alone must not lead to a refusal.
    std::wstring deep;
    while (deep.size() < 400) deep += std::wstring(60, L'd') + L"\\";
    OutputNames names;
    EXPECT_EQ(::composeOutputPath(s, photo(L"", L"a.jpg", L"D:\\photos\\" + deep), 1, names),
              L"D:\\out\\trip\\" + deep + L"a.jpg");
    // Each level of the kept folders is checked, not just the first: x\nul is refused for its
    // second part.
    for (const wchar_t* folder : {L"CON", L"aux.", L"x\\nul", L"trail ", L"Lpt3"}) {
        OutputNames fresh;
        EXPECT_EQ(::composeOutputPath(s, photo(L"", L"a.jpg", std::wstring(L"D:\\photos\\") + folder + L"\\"), 1, fresh), L"")
            << win32::Narrow(folder);
    }
}

TEST(OutputNaming, FolderBelowARoot) {
    // The result has no trailing backslash and keeps the letter case of the folder, while the root
    // matches in any case and with or without its own trailing backslash. It is empty for the root
    // itself, for a folder outside it and for an empty root.
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"D:\\photos", L"D:\\photos\\", L""},
        {L"D:\\photos\\", L"D:\\photos\\a\\b\\", L"a\\b"},
        {L"d:\\Photos", L"D:\\PHOTOS\\a\\", L"a"},
        {L"D:\\", L"D:\\a\\", L"a"},
        {L"D:\\photos", L"D:\\photos2\\a\\", L""},
        {L"D:\\photos", L"E:\\photos\\a\\", L""},
        {L"", L"D:\\photos\\a\\", L""},
        {L"\\\\server\\share\\p", L"\\\\server\\share\\p\\q\\", L"q"},
    };
    for (const auto& [root, folder, want] : cases)
        EXPECT_EQ(folderBelow(root, folder), want) << win32::Narrow(root) << " " << win32::Narrow(folder);
}

TEST(RandByte, GivesLowerCaseHexOfTwiceTheLength) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        const std::wstring r = randByte(4);
        EXPECT_TRUE(matches(r, L"[0-9a-f]{8}")) << win32::Narrow(r);
        seen.insert(r);
    }
    // 200 draws from 2^32 values hardly ever repeat; the limit still tolerates nine repeats, so
    // chance won't fail the test.
    EXPECT_GT(seen.size(), 190u) << "values repeat far too often";
    EXPECT_EQ(randByte(0), L"");
    EXPECT_EQ(randByte(16).size(), 32u);
}

TEST(RandByte, IsSafeToCallFromSeveralThreads) {
    std::vector<std::jthread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Workers only count wrong lengths in the atomic; the check itself is left to the
            // test's own thread.
            for (int i = 0; i < 2000; ++i)
                if (randByte(4).size() != 8) ++bad;
        });
    // Destroying a jthread joins it, so all 8000 calls are done before bad is read.
    threads.clear();
    EXPECT_EQ(bad, 0);
}

TEST(DateString, IsTheLocalTimeStamp) {
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const std::wstring d = dateString();
    // The fixed positions read below depend on this shape: year at 0, month at 4, and the hour at
    // 9, just after the underscore.
    ASSERT_TRUE(matches(d, LR"(\d{8}_\d{6})")) << win32::Narrow(d);
    EXPECT_EQ(std::stoi(d.substr(0, 4)), before.wYear);
    EXPECT_EQ(std::stoi(d.substr(4, 2)), before.wMonth);
    const int hour = std::stoi(d.substr(9, 2));
    // The hour may turn between the two clock readings; the modulo lets 23 be followed by 0.
    EXPECT_TRUE(hour == before.wHour || hour == (before.wHour + 1) % 24);
}

}  // namespace
