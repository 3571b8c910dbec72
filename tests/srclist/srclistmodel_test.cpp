#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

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
    m.listener.rowsReset = [&] { ++events; };
    m.listener.rowChanged = [&](std::int64_t) { ++events; };
    EXPECT_EQ(m.RowCount(), 0);
    m.items.push_back(item(L"C:\\a\\", L"x.jpg"));
    EXPECT_EQ(m.RowCount(), 1);
    EXPECT_EQ(events, 0) << "changing items publishes nothing by itself";
}

TEST(SrcListModel, FullPathJoinsFolderAndName) {
    SrcListModel m;
    m.items = {item(L"C:\\사진\\", L"바다.jpg", L"beach", -90)};
    EXPECT_EQ(m.items[0].FullPath(), L"C:\\사진\\바다.jpg");
}

TEST(SrcListModel, ResetRowsEmptiesAndPublishesOnce) {
    SrcListModel m;
    m.items = {item(L"C:\\", L"a.jpg"), item(L"C:\\", L"b.jpg")};
    int resets = 0;
    m.listener.rowsReset = [&] {
        ++resets;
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
    m.PublishRowChanged(3);
    m.PublishRowsInserted(1, 4);
    EXPECT_EQ(rows, std::vector<std::int64_t>{3});
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(std::int64_t{1}, std::int64_t{4}));
}

TEST(SrcListModel, PublishingWithoutAListenerDoesNothing) {
    SrcListModel m;
    m.items = {item(L"C:\\", L"a.jpg")};
    m.PublishRowsReset();
    m.PublishRowChanged(0);
    m.PublishRowsInserted(0, 0);
    m.ResetRows();
    EXPECT_EQ(m.RowCount(), 0);
}

}  // namespace
