#include <gtest/gtest.h>

#include "srclist/srclistmodel.h"

namespace {

SrcListItem item(std::wstring path, std::wstring name, std::wstring prefix = L"", int rotate = 0) {
    SrcListItem i;
    i.Path = std::move(path);
    i.Filename = std::move(name);
    i.Prefix = std::move(prefix);
    i.Rotate = rotate;
    return i;
}


TEST(SrcListModel, EmptyModelHasNoRowsAndPublishesNothing) {
    SrcListModel m;
    int events = 0;
    m.RowsReset().Attach([&] { ++events; });
    m.RowChanged().Attach([&](std::int64_t) { ++events; });
    EXPECT_EQ(m.RowCount(), 0);
    m.items.push_back(item(L"C:\\a\\", L"x.jpg"));
    EXPECT_EQ(m.RowCount(), 1);
    EXPECT_EQ(events, 0) << "changing items publishes nothing by itself";
}

TEST(SrcListModel, ColumnsShowFolderNamePrefixAndRotation) {
    SrcListModel m;
    m.items = {item(L"C:\\사진\\", L"바다.jpg", L"beach", -90), item(L"D:\\b\\", L"y.png", L"", 180)};
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 0)), L"C:\\사진\\");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 1)), L"바다.jpg");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 2)), L"beach");
    EXPECT_EQ(std::get<std::wstring>(m.Value(0, 3)), L"-90");
    EXPECT_EQ(std::get<std::wstring>(m.Value(1, 2)), L"");
    EXPECT_EQ(std::get<std::wstring>(m.Value(1, 3)), L"180");
    EXPECT_EQ(m.items[0].FullPath(), L"C:\\사진\\바다.jpg");
}

TEST(SrcListModel, UnexpectedColumnStops) {
    SrcListModel m;
    m.items = {item(L"C:\\", L"a.jpg")};
    try {
        m.Value(0, 4);
        FAIL() << "column 4 must stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"unexpected col");
    }
}

TEST(SrcListModel, SetCheckedChangesOnlyThatRowAndPublishesNothing) {
    SrcListModel m;
    m.items = {item(L"C:\\", L"a.jpg"), item(L"C:\\", L"b.jpg"), item(L"C:\\", L"c.jpg")};
    int events = 0;
    m.RowChanged().Attach([&](std::int64_t) { ++events; });
    m.RowsReset().Attach([&] { ++events; });
    EXPECT_FALSE(m.SetChecked(1, true).has_value());
    EXPECT_FALSE(m.Checked(0));
    EXPECT_TRUE(m.Checked(1));
    EXPECT_FALSE(m.Checked(2));
    EXPECT_FALSE(m.SetChecked(1, false).has_value());
    EXPECT_FALSE(m.Checked(1));
    EXPECT_EQ(events, 0);
}

TEST(SrcListModel, ResetRowsEmptiesAndPublishesOnce) {
    SrcListModel m;
    m.items = {item(L"C:\\", L"a.jpg"), item(L"C:\\", L"b.jpg")};
    int resets = 0;
    m.RowsReset().Attach([&] {
        ++resets;
        EXPECT_EQ(m.RowCount(), 0) << "published after the list changed";
    });
    m.ResetRows();
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_EQ(resets, 1);
}

TEST(SrcListModel, RowChangedCarriesTheRow) {
    SrcListModel m;
    std::vector<std::int64_t> rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    m.RowChanged().Attach([&](std::int64_t r) { rows.push_back(r); });
    m.RowsInserted().Attach([&](std::int64_t a, std::int64_t b) { ranges.emplace_back(a, b); });
    m.PublishRowChanged(3);
    m.PublishRowsInserted(1, 4);
    EXPECT_EQ(rows, std::vector<std::int64_t>{3});
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(std::int64_t{1}, std::int64_t{4}));
}

}  // namespace
