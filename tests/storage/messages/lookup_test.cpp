// Message lookup: the files named by KEVR_MSGFILE and the library's own, their
// number ranges, the cache and its eviction, and message-file lines that are
// over-long or oddly separated.
#include <climits>
#include <string>

#include "msg_fixture.h"
#include "storage/kevr_msg.h"

namespace msgtest {
namespace {

using LookupTest = MsgTest;

std::string lookup_format(int msgnum) {
  char *num = nullptr, *name = nullptr, *format = nullptr;
  int r = 0;
  capture([&] { r = kevr_errprintf_read(msgnum, 1, &num, &name, &format); });
  if (r != 0) return "<" + std::to_string(r) + ">";
  return format;
}

TEST_F(LookupTest, FieldsAreSqueezedAndRunsOfBarsSeparateOnce) {
  write("kevr_error_msg.dat",
        "  5  ||  KEVR_FIVE  |||  five   is\t\there  \n"
        "+6|SIX|six|ignored fourth field\n"
        "7|SEVEN\n");
  char *num, *name, *format;
  ASSERT_EQ(kevr_errprintf_read(5, 1, &num, &name, &format), 0);
  EXPECT_STREQ(num, "5");
  EXPECT_STREQ(name, "KEVR_FIVE");
  EXPECT_STREQ(format, "five is here");
  ASSERT_EQ(kevr_errprintf_read(6, 1, &num, &name, &format), 0);
  EXPECT_STREQ(num, "+6");
  EXPECT_STREQ(format, "six");
  ASSERT_EQ(kevr_errprintf_read(7, 1, &num, &name, &format), 0);  // missing format: empty
  EXPECT_STREQ(name, "SEVEN");
  EXPECT_STREQ(format, "");
  EXPECT_EQ(msg_file[0].low, 5);
  EXPECT_EQ(msg_file[0].high, 7);
  EXPECT_EQ(msg_file[0].nlines, 3);
}

TEST_F(LookupTest, OnlyTheFirstFileWhoseRangeHoldsTheNumberIsSearched) {
  std::string a = write("a.dat", "100|A100|in a\n300|A300|in a\n");
  std::string b = write("b.dat", "200|B200|in b\n250|B250|in b\n");
  write("kevr_error_msg.dat", "1|OWN1|own\n250|OWN250|own\n400|OWN400|own\n");
  setenv("KEVR_MSGFILE", (",," + a + ",," + b + ",").c_str(), 1);
  EXPECT_EQ(lookup_format(300), "in a");
  EXPECT_EQ(lookup_format(250), "<-2>");  // inside a's range 100..300, missing there
  EXPECT_EQ(lookup_format(1), "own");
  EXPECT_EQ(lookup_format(400), "own");
  EXPECT_EQ(msg_file_count, 3);  // empty pieces skipped
  // The table is not rebuilt when KEVR_MSGFILE changes.
  setenv("KEVR_MSGFILE", b.c_str(), 1);
  EXPECT_EQ(lookup_format(200), "<-2>");
}

TEST_F(LookupTest, NumberBelowTheFirstLineOfAFileIsNotFound) {
  write("kevr_error_msg.dat", "100|A|first\n20|B|below the first\n200|C|last\n");
  EXPECT_EQ(lookup_format(20), "<-2>");
  EXPECT_EQ(lookup_format(200), "last");
}

TEST_F(LookupTest, LookupsGoForwardAndRewindOnlyWhenNeeded) {
  write("kevr_error_msg.dat", "10|A|ten\n20|B|twenty\n30|C|thirty\n40|D|forty\n");
  EXPECT_EQ(lookup_format(30), "thirty");
  EXPECT_EQ(msg_file[0].last, 30);
  EXPECT_EQ(lookup_format(40), "forty");
  EXPECT_EQ(lookup_format(10), "ten");  // below the last found: rewound
  // A miss reads to the end of the file; a later, higher number is still found.
  EXPECT_EQ(lookup_format(25), "<-2>");
  EXPECT_EQ(lookup_format(20), "twenty");
}

TEST_F(LookupTest, CacheEvictsTheLeastUsedLowestNumberAndFindsItAgainAfterARewind) {
  // File a holds 1..1000, the library's own file 2000.
  std::string text;
  for (int n = 1; n <= 1000; ++n) text += std::to_string(n) + "|M" + std::to_string(n) + "|text " + std::to_string(n) + "\n";
  std::string a = write("a.dat", text);
  write("kevr_error_msg.dat", "2000|OWN|two thousand\n");
  setenv("KEVR_MSGFILE", a.c_str(), 1);
  for (int n = 1; n <= 1000; ++n) ASSERT_EQ(lookup_format(n), "text " + std::to_string(n));
  ASSERT_EQ(msg_que_count, 1000);
  for (int n = 1; n <= 999; ++n) lookup_format(n);  // every count 2 but 1000's
  EXPECT_EQ(lookup_format(2000), "two thousand");
  EXPECT_EQ(msg_que_count, 1000);
  EXPECT_EQ(msg_que[999].msgnum, 2000);  // 1000 went, the cache stays sorted
  EXPECT_EQ(msg_que[998].msgnum, 999);
  // 1000 is still the last one found in file a: found again after a rewind.
  ASSERT_EQ(msg_file[0].last, 1000);
  EXPECT_EQ(lookup_format(1000), "text 1000");
  for (int k = 1; k < msg_que_count; ++k) ASSERT_LT(msg_que[k - 1].msgnum, msg_que[k].msgnum);
}

TEST_F(LookupTest, CacheFullOfEqualCountsReplacesTheLowestNumber) {
  std::string text;
  for (int n = 1; n <= 1001; ++n) text += std::to_string(n) + "|M|t" + std::to_string(n) + "\n";
  write("kevr_error_msg.dat", text);
  for (int n = 1000; n >= 1; --n) ASSERT_EQ(lookup_format(n), "t" + std::to_string(n));
  EXPECT_EQ(lookup_format(1001), "t1001");
  EXPECT_EQ(msg_que[0].msgnum, 2);
  EXPECT_EQ(msg_que[999].msgnum, 1001);
  // Served from the cache: the file is not read again for a cached number.
  long before = std::ftell(msg_file[0].fp);
  EXPECT_EQ(lookup_format(500), "t500");
  EXPECT_EQ(std::ftell(msg_file[0].fp), before);
}

TEST_F(LookupTest, OverLongLinesAreCutAndTheirTailDiscarded) {
  // The tail after 499 characters would read as message 12 if it were taken as
  // a line of its own.
  std::string head = "10|LONG|";
  std::string line = head + std::string(499 - head.size(), 'x') + "12|TAIL|wrongly found\n";
  write("kevr_error_msg.dat", line + "11|NEXT|next\n13|LAST|last\n");
  EXPECT_EQ(lookup_format(11), "next");
  EXPECT_EQ(lookup_format(12), "<-2>");
  std::string f = lookup_format(10);
  EXPECT_EQ(f, std::string(499 - head.size(), 'x'));
  EXPECT_EQ(msg_file[0].nlines, 3);
}

TEST_F(LookupTest, BrokenMessageFilesAreReportedAndNeverFatal) {
  // An empty file: a warning, range 0..0.
  std::string empty = write("empty.dat", "");
  setenv("KEVR_MSGFILE", empty.c_str(), 1);
  auto c = capture([] { kevr_errprintf_file_open(50, 1); });
  EXPECT_NE(c.err.find("The KEVR error message file is empty:"), std::string::npos);
  EXPECT_EQ(msg_file[0].low, 0);
  EXPECT_EQ(msg_file[0].high, 0);
  EXPECT_EQ(lookup_format(50), "Call failed in %s");  // the own file still serves
  kevr_msg_reset_for_tests();

  // A file that does not open: 100 and the open-failure line; later entries unopened.
  setenv("KEVR_MSGFILE", (dir + "/missing.dat").c_str(), 1);
  int r = 0;
  c = capture([&] { r = kevr_errprintf_file_open(50, 7); });
  EXPECT_EQ(r, 100);
  EXPECT_NE(c.err.find("Unable to open KEVR error message file: " + dir + "/missing.dat"), std::string::npos);
  EXPECT_NE(c.err.find("msgnum 50, errnum 7"), std::string::npos);
  EXPECT_EQ(msg_file_count, 0);
  kevr_msg_reset_for_tests();
  c = capture([] { EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_STDERR, "f"), -1); });
  EXPECT_NE(c.err.find("Unknown message number 50"), std::string::npos);
  kevr_msg_reset_for_tests();

  // A path too long for the table is refused like one that does not open.
  setenv("KEVR_MSGFILE", ("/" + std::string(300, 'p')).c_str(), 1);
  c = capture([&] { r = kevr_errprintf_file_open(50, 1); });
  EXPECT_EQ(r, 100);
  kevr_msg_reset_for_tests();

  // More files than the table holds: the first nine of KEVR_MSGFILE and the own file.
  std::string many;
  for (int k = 0; k < 12; ++k) many += write("m" + std::to_string(k) + ".dat", std::to_string(1000 + k) + "|M|m\n") + ",";
  setenv("KEVR_MSGFILE", many.c_str(), 1);
  c = capture([&] { r = kevr_errprintf_file_open(50, 1); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(msg_file_count, KEVR_MSG_MAX_FILES);
  EXPECT_EQ(lookup_format(50), "Call failed in %s");
  EXPECT_EQ(lookup_format(1011), "<-2>");
}

TEST_F(LookupTest, OpeningTheFilesAgainKeepsTheTableAsItIs) {
  // Nine files from KEVR_MSGFILE and the own file fill the table; a second
  // open must neither enter them again nor reopen them.
  std::string many;
  for (int k = 0; k < 9; ++k) many += write("m" + std::to_string(k) + ".dat", std::to_string(1000 + k) + "|M|m\n") + ",";
  setenv("KEVR_MSGFILE", many.c_str(), 1);
  int r = -1;
  capture([&] { r = kevr_errprintf_file_open(50, 1); });
  ASSERT_EQ(r, 0);
  ASSERT_EQ(msg_file_count, KEVR_MSG_MAX_FILES);
  FILE* first = msg_file[0].fp;
  capture([&] { r = kevr_errprintf_file_open(50, 1); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(msg_file_count, KEVR_MSG_MAX_FILES);
  EXPECT_EQ(msg_file[0].fp, first);
  EXPECT_EQ(lookup_format(1003), "m");
}

TEST_F(LookupTest, UseCountOfACachedMessageStopsAtItsLargestValue) {
  ASSERT_EQ(lookup_format(50), "Call failed in %s");
  ASSERT_EQ(lookup_format(70), "Unable to allocate memory for %s in %s");
  ASSERT_EQ(msg_que_count, 2);
  msg_que[0].count = INT_MAX;  // message 50, used that often
  EXPECT_EQ(lookup_format(50), "Call failed in %s");
  EXPECT_EQ(msg_que[0].count, INT_MAX);
}

TEST_F(LookupTest, LocateWithoutOpenFilesOpensThem) {
  KEVR_MSG_FILE* f = nullptr;
  EXPECT_EQ(kevr_errprintf_file_locate(110, 1, &f), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->low, 50);
  EXPECT_EQ(f->high, 900);
  EXPECT_EQ(f->last, KEVR_MSG_NOT_SCANNED);
  EXPECT_EQ(kevr_errprintf_file_locate(49, 1, &f), -2);
  EXPECT_EQ(kevr_errprintf_file_locate(901, 1, &f), -2);
}

}  // namespace
}  // namespace msgtest
