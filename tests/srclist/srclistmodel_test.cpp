/*
 * Checks the list of source images as data, with callbacks recording what it publishes and no
 * window involved. Editing the items directly is silent, while the commands change the rows and
 * then tell the listener once, either with a reset or with one range of rows. Row numbers given to
 * a command must be ascending, unique and within the list, or the command throws and the names
 * stay as they were. Callbacks that were not set are simply skipped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "srclist/srclistmodel.h"
#include "support/srclist_samples.h"

using namespace testing_support;

namespace {

TEST(SrcListModel, EmptyModelHasNoRowsAndPublishesNothing) {
    SrcListModel m;
    int events = 0;
    m.listener.rowsReset = [&] { ++events; };
    m.listener.rowChanged = [&](std::int64_t) { ++events; };
    EXPECT_EQ(m.RowCount(), 0);
    m.items.push_back(listItem(L"C:\\a\\", L"x.jpg"));
    EXPECT_EQ(m.RowCount(), 1);
    EXPECT_EQ(events, 0) << "changing items publishes nothing by itself";
}

TEST(SrcListModel, FullPathJoinsFolderAndName) {
    SrcListModel m;
    m.items = {listItem(L"C:\\사진\\", L"바다.jpg", L"beach", -90)};
    // The prefix and the rotation have no part in the path, which is just the folder, with its own
    // separator, followed by the name.
    EXPECT_EQ(m.items[0].FullPath(), L"C:\\사진\\바다.jpg");
}

TEST(SrcListModel, ResetRowsEmptiesAndPublishesOnce) {
    SrcListModel m;
    m.items = {listItem(L"C:\\", L"a.jpg"), listItem(L"C:\\", L"b.jpg")};
    int resets = 0;
    m.listener.rowsReset = [&] {
        ++resets;
        // Runs inside the callback, because a listener reads the rows there. If the reset were
        // published first, it would still see the two old rows.
        EXPECT_EQ(m.RowCount(), 0) << "published after the list changed";
    };
    m.ResetRows();
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_EQ(resets, 1);
}

TEST(SrcListModel, RowChangedCarriesTheRow) {
    SrcListModel m;
    std::vector<std::int64_t> rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    m.listener.rowChanged = [&](std::int64_t r) { rows.push_back(r); };
    m.listener.rowsInserted = [&](std::int64_t a, std::int64_t b) { ranges.emplace_back(a, b); };
    // The list is empty here, yet row 3 is published. The publishing methods pass numbers on
    // without checking them against the rows, so that is up to the caller.
    m.PublishRowChanged(3);
    m.PublishRowsInserted(1, 4);
    EXPECT_EQ(rows, std::vector<std::int64_t>{3});
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(std::int64_t{1}, std::int64_t{4}));
}

// What a list of five rows publishes, as text: "reset", "row N", "rows A-B".
struct Heard {
    std::vector<std::string> events;
    // The callbacks hold a pointer to this object, so it must not be moved or destroyed while the
    // model can still publish.
    void listenTo(SrcListModel& m) {
        m.listener.rowsReset = [this] { events.push_back("reset"); };
        m.listener.rowChanged = [this](int r) { events.push_back("row " + std::to_string(r)); };
        m.listener.rowsChanged = [this](int a, int b) {
            events.push_back("rows " + std::to_string(a) + "-" + std::to_string(b));
        };
        m.listener.rowsInserted = [this](int a, int b) {
            events.push_back("inserted " + std::to_string(a) + "-" + std::to_string(b));
        };
    }
};

SrcListModel fiveRows() {
    SrcListModel m;
    for (wchar_t c : std::wstring(L"abcde")) m.items.push_back(listItem(L"C:\\", std::wstring(1, c) + L".jpg"));
    // Rows 1 and 3 start out checked, which is what the command on the checked rows in the table
    // below works on.
    m.items[1].checked = m.items[3].checked = true;
    return m;
}

std::wstring names(const SrcListModel& m) {
    std::wstring out;
    for (const auto& i : m.items) out += i.Filename.substr(0, 1);
    return out;
}

TEST(SrcListModel, EachCommandChangesTheRowsAndPublishesOnce) {
    struct Case {
        const char* what;
        std::function<void(SrcListModel&)> command;
        std::wstring names, prefixes;
        std::vector<int> rotations;
        std::vector<std::string> events;
    };
    // Scattered rows are published as one range from the first to the last: a prefix for rows 0, 2
    // and 3 gives "rows 0-3", although row 1 is unchanged. Removing rows gives a reset instead, as
    // the later rows move up. An empty selection publishes nothing.
    const Case cases[] = {
        {"remove two", [](SrcListModel& m) { m.RemoveRows({1, 3}); }, L"ace", L"___", {0, 0, 0}, {"reset"}},
        {"remove all", [](SrcListModel& m) { m.RemoveRows({0, 1, 2, 3, 4}); }, L"", L"", {}, {"reset"}},
        {"remove none", [](SrcListModel& m) { m.RemoveRows({}); }, L"abcde", L"_____", {0, 0, 0, 0, 0}, {}},
        {"prefix", [](SrcListModel& m) { m.SetPrefix({0, 2, 3}, L"p"); }, L"abcde", L"p_pp_", {0, 0, 0, 0, 0},
         {"rows 0-3"}},
        {"prefix the checked", [](SrcListModel& m) { m.SetPrefix(m.CheckedRows(), L"p"); }, L"abcde", L"_p_p_",
         {0, 0, 0, 0, 0}, {"rows 1-3"}},
        {"prefix none", [](SrcListModel& m) { m.SetPrefix({}, L"p"); }, L"abcde", L"_____", {0, 0, 0, 0, 0}, {}},
        {"turn right", [](SrcListModel& m) { m.Turn({4}, 90); }, L"abcde", L"_____", {0, 0, 0, 0, 90}, {"rows 4-4"}},
        {"turn left", [](SrcListModel& m) { m.Turn({0, 1}, -90); }, L"abcde", L"_____", {-90, -90, 0, 0, 0},
         {"rows 0-1"}},
        {"four right, four left: back to 0",
         [](SrcListModel& m) {
             // Four quarter turns must come back to 0, not 360 or -360. Each call publishes by
             // itself, hence the eight events.
             for (int i = 0; i < 4; ++i) m.Turn({0}, 90);
             for (int i = 0; i < 4; ++i) m.Turn({1}, -90);
         },
         L"abcde", L"_____", {0, 0, 0, 0, 0},
         {"rows 0-0", "rows 0-0", "rows 0-0", "rows 0-0", "rows 1-1", "rows 1-1", "rows 1-1", "rows 1-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new list, so no command sees what an earlier one did.
        SrcListModel m = fiveRows();
        Heard heard;
        heard.listenTo(m);
        c.command(m);
        EXPECT_EQ(names(m), c.names);
        std::wstring prefixes;
        std::vector<int> rotations;
        for (const auto& i : m.items) {
            // An underscore stands for an empty prefix, so each row still takes up one character
            // and a prefix on the wrong row shows.
            prefixes += i.Prefix.empty() ? L"_" : i.Prefix;
            rotations.push_back(i.Rotate);
        }
        EXPECT_EQ(prefixes, c.prefixes);
        EXPECT_EQ(rotations, c.rotations);
        EXPECT_EQ(heard.events, c.events);
    }
}

TEST(SrcListModel, TurnsMixedStayWithinThreeQuarters) {
    SrcListModel m = fiveRows();
    m.items[0].Rotate = 270;
    m.items[1].Rotate = -90;
    m.items[2].Rotate = -270;
    // The sign is kept and not folded into one range: 270 less 90 is 180, and -270 plus 90 is
    // -180, though both mean the same picture.
    m.Turn({0}, -90);
    m.Turn({1, 2}, 90);
    EXPECT_EQ(m.items[0].Rotate, 180);
    EXPECT_EQ(m.items[1].Rotate, 0);
    EXPECT_EQ(m.items[2].Rotate, -180);
}

TEST(SrcListModel, RowsOutOfOrderOrOutOfTheListAreAProgrammingError) {
    // With five rows the valid numbers are 0 to 4. The cases are one past the end, a negative
    // number, descending order and a repeated row.
    const std::vector<int> bad[] = {{5}, {-1}, {2, 1}, {1, 1}};
    for (const auto& rows : bad) {
        SrcListModel m = fiveRows();
        EXPECT_THROW(m.RemoveRows(rows), Stop);
        EXPECT_THROW(m.SetPrefix(rows, L"p"), Stop);
        EXPECT_THROW(m.Turn(rows, 90), Stop);
        // Checked after all three commands have thrown: a bad selection must be refused before any
        // row is removed.
        EXPECT_EQ(names(m), L"abcde");
    }
    SrcListModel m = fiveRows();
    // The row is valid here, so it is the angle that is refused. A half turn has to be made as two
    // quarter turns.
    EXPECT_THROW(m.Turn({0}, 180), Stop);
}

TEST(SrcListModel, PublishingWithoutAListenerDoesNothing) {
    SrcListModel m;
    m.items = {listItem(L"C:\\", L"a.jpg")};
    // Calling an empty std::function throws, so each publishing method has to test its callback
    // first. ResetRows must still empty the list when nobody listens.
    m.PublishRowsReset();
    m.PublishRowChanged(0);
    m.PublishRowsInserted(0, 0);
    m.ResetRows();
    EXPECT_EQ(m.RowCount(), 0);
}

}  // namespace
