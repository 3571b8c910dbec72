// The source list as the table shows it: its columns, its check boxes and the
// list's changes published as row events.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/srclisttable.h"
#include "support/srclist_samples.h"

using namespace testing_support;

namespace {

TEST(SrcListTable, ColumnsShowFolderNamePrefixAndRotation) {
    auto list = std::make_shared<SrcListModel>();
    SrcListTable m(list);
    // The items are set after the table is made: the table reads the list it shares, so the rows
    // are there at once without an event.
    list->items = {listItem(L"C:\\사진\\", L"바다.jpg", L"beach", -90), listItem(L"D:\\b\\", L"y.png", L"", 180)};
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 0)), L"C:\\사진\\");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 1)), L"바다.jpg");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 2)), L"beach");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 3)), L"-90");
    EXPECT_EQ(std::get<std::wstring>(m.Value(1, 2)), L"");
    EXPECT_EQ(std::get<std::wstring>(m.Value(1, 3)), L"180");
    EXPECT_EQ(list->items[0].FullPath(), L"C:\\사진\\바다.jpg");
}

TEST(SrcListTable, UnexpectedColumnStops) {
    auto list = std::make_shared<SrcListModel>();
    SrcListTable m(list);
    list->items = {listItem(L"C:\\", L"a.jpg")};
    try {
        // Columns run from 0 to 3, so 4 is the first one past the end. The table must throw a Stop
        // here rather than give an empty cell.
        m.Value(0, 4);
        FAIL() << "column 4 must stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"unexpected col");
    }
}

TEST(SrcListTable, SetCheckedChangesOnlyThatRowAndPublishesNothing) {
    auto list = std::make_shared<SrcListModel>();
    SrcListTable m(list);
    list->items = {listItem(L"C:\\", L"a.jpg"), listItem(L"C:\\", L"b.jpg"), listItem(L"C:\\", L"c.jpg")};
    int events = 0;
    // Counts row changes and resets alike, so the 0 at the end covers both.
    m.RowChanged().Attach([&](std::int64_t) { ++events; });
    m.RowsReset().Attach([&] { ++events; });
    // An empty result means that the change was accepted.
    EXPECT_FALSE(m.SetChecked(1, true).has_value());
    EXPECT_FALSE(m.Checked(0));
    EXPECT_TRUE(m.Checked(1));
    EXPECT_TRUE(list->items[1].checked);
    EXPECT_FALSE(m.Checked(2));
    EXPECT_FALSE(m.SetChecked(1, false).has_value());
    EXPECT_FALSE(m.Checked(1));
    EXPECT_EQ(events, 0);
}

TEST(SrcListTable, TheListsChangesArePublishedToTheTable) {
    auto list = std::make_shared<SrcListModel>();
    std::vector<std::int64_t> rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    int resets = 0;
    {
        // Lives only inside this block, while list goes on after it.
        SrcListTable m(list);
        m.RowChanged().Attach([&](std::int64_t r) { rows.push_back(r); });
        m.RowsInserted().Attach([&](std::int64_t a, std::int64_t b) { ranges.emplace_back(a, b); });
        m.RowsReset().Attach([&] {
            ++resets;
            EXPECT_EQ(m.RowCount(), 0) << "published after the list changed";
        });
        list->items = {listItem(L"C:\\", L"a.jpg"), listItem(L"C:\\", L"b.jpg")};
        // The list holds two rows, yet 3 is published: numbers are passed on as given, not checked
        // against the items, as are 1 and 4 below.
        list->PublishRowChanged(3);
        list->PublishRowsInserted(1, 4);
        list->ResetRows();
    }
    EXPECT_EQ(rows, std::vector<std::int64_t>{3});
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(std::int64_t{1}, std::int64_t{4}));
    EXPECT_EQ(resets, 1);
    // The table's end must have detached it from the list; a handler left behind would run on a
    // dead object or raise resets to 2.
    list->PublishRowsReset();
    EXPECT_EQ(resets, 1) << "a list outliving its table publishes to nobody";
}

}  // namespace
