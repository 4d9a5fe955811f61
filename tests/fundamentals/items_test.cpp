// Item-name lists read from kevr_qtn_itemnames.dat.
#include <cstring>
#include <string>

#include "qtn_fixture.h"
#include "storage/kevr_files.h"

namespace {

// Each test writes its own item-name file into a temporary directory, loads it into lists and
// checks rows, slots and reports. The lists start zeroed and are freed after the test whether or
// not the load worked.
class QtnItems : public kevr_testing::LibraryTest {
 protected:
  KEVR_QTN_ITEMLIST lists{};
  void SetUp() override {
    LibraryTest::SetUp();
    make_dir("kevr_qtnitems_");
    // The loader looks for its file in ovu_initdir, so make_dir must have set dir before this
    // copy.
    std::snprintf(ovu_initdir, sizeof ovu_initdir, "%s", dir.c_str());
  }
  void TearDown() override {
    kevr_qtn_free_items(&lists);
    ovu_initdir[0] = 0;
    LibraryTest::TearDown();
  }
  void file(const std::string& text) { kevr_testing::write_text(path(KEVR_QTN_ITEMNAMES_FILE), text); }
  // The count is the highest item number a list was sized for, not the number of lines read. An id
  // without a slot gives -1, which keeps it apart from a known but empty list with 0.
  int count_of(int listid) {
    const int slot = kevr_qtn_locate_itemlist(&lists, listid);
    return slot < 0 ? -1 : lists.itemdata_arr[slot]->num;
  }
};

// Item `n` of list `id` with attributes 1..7 and texts.
std::string line(int id, int n, const std::string& longtext = "A LONG TEXT") {
  return std::to_string(id) + "|" + std::to_string(n) + "|1|2|3|4|5|6|7|SHORT ONE|TWO|THREE|" + longtext + "\n";
}

TEST_F(QtnItems, ListsAreSizedByTheirHighestItem) {
  // The title line has text in place of an item number and adds no row. Items 1, 2 and 5 give list
  // 1001 five rows.
  file("1001|TITLE OF THE LIST|0|0|0|0|0|0|0|||||\n" + line(1001, 1) + line(1001, 2) + line(1001, 5, "FIFTH   ") +
       line(9999, 3) + line(7005, 2));
  ASSERT_EQ(kevr_qtn_loaditems(&lists), 0) << err_msg;
  EXPECT_EQ(lists.nslots, 27);
  EXPECT_EQ(count_of(1001), 5);
  EXPECT_EQ(count_of(7005), 2);
  EXPECT_EQ(count_of(5001), 0);  // not in the file: no rows
  EXPECT_EQ(kevr_qtn_locate_itemlist(&lists, 9999), -2);
  EXPECT_EQ(kevr_qtn_locate_itemlist(&lists, 0), -2);
  // Items are numbered from 1 and index from 0, so item 5 has index 4.
  const KEVR_QTN_ITEMNAME* fifth = kevr_qtn_locate_itemdata(&lists, 1001, 5);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->index, 4);
  EXPECT_EQ(fifth->attr[6], 7);
  EXPECT_STREQ(fifth->text1, "SHORT ONE");
  EXPECT_STREQ(fifth->longtext, "FIFTH");
  const KEVR_QTN_ITEMNAME zero{};
  for (int n : {3, 4}) EXPECT_EQ(std::memcmp(kevr_qtn_locate_itemdata(&lists, 1001, n), &zero, sizeof zero), 0);
  EXPECT_EQ(kevr_qtn_locate_itemdata(&lists, 1001, 0), nullptr);
  EXPECT_EQ(kevr_qtn_locate_itemdata(&lists, 1001, 6), nullptr);
  // The lists lie in one block, in ascending list id.
  EXPECT_EQ(kevr_qtn_locate_itemdata(&lists, 7005, 1), kevr_qtn_locate_itemdata(&lists, 1001, 5) + 1);
}

TEST_F(QtnItems, LongLinesAreReadWholeAndShortOnesSkipped) {
  const std::string longtext(300, 'X');
  // Of the 300 X's 80 are kept. Item 3 must still load, which shows that the rest of the long line
  // was not taken for a new line.
  file(line(2001, 1, longtext + "|WITH A BAR") + "2001|2|1|2\n" + line(2001, 3));
  ASSERT_EQ(kevr_qtn_loaditems(&lists), 0) << err_msg;
  EXPECT_EQ(count_of(2001), 3);
  EXPECT_EQ(std::string(kevr_qtn_locate_itemdata(&lists, 2001, 1)->longtext), std::string(80, 'X'));
  EXPECT_EQ(kevr_qtn_locate_itemdata(&lists, 2001, 2)->index, 0);  // skipped: left zero
  EXPECT_TRUE(reported(4849, 1241));
  EXPECT_STREQ(kevr_qtn_locate_itemdata(&lists, 2001, 3)->text3, "THREE");
}

TEST_F(QtnItems, TheAuthoredFileOfTheTestsLoads) {
  file(kevr_testing::read_text(KEVR_SOURCE_DIR "/tests/fundamentals/kevr_qtn_itemnames.dat"));
  ASSERT_EQ(kevr_qtn_loaditems(&lists), 0) << err_msg;
  EXPECT_TRUE(nothing_reported()) << err_msg;
  EXPECT_EQ(count_of(1001), 3);
  EXPECT_EQ(count_of(2001), 3);
  EXPECT_STREQ(kevr_qtn_locate_itemdata(&lists, 2001, 2)->text1, "NIQ");
  EXPECT_STREQ(kevr_qtn_locate_itemdata(&lists, 1001, 3)->longtext, "Earnings per share, basic");
  EXPECT_EQ(kevr_qtn_locate_itemdata(&lists, 5001, 1)->attr[4], 64);
}

TEST_F(QtnItems, AMissingFileFails) {
  EXPECT_EQ(kevr_qtn_loaditems(&lists), -1);
  EXPECT_TRUE(reported(4216, 140));
}

TEST_F(QtnItems, AnAbsurdItemNumberIsRefused) {
  // 2000000000 fits a 32-bit int, so overflow is not what stops it: a list gets a row for every
  // number up to its highest. The list is then sized by item 2.
  file(line(3001, 2000000000) + line(3001, 2));
  ASSERT_EQ(kevr_qtn_loaditems(&lists), 0) << err_msg;
  EXPECT_EQ(count_of(3001), 2);
  EXPECT_TRUE(reported(4849, 2061));
}

}  // namespace
