// Filerefs and text files: a definition file read record by record as the
// engine reads it, with QEL's generated fileref names and the limits of a
// caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_session.h"
#include "kevr_testing.h"

namespace {

struct FilesFixture : ::testing::Test {
  std::string dir = kevr_testing::make_temp_dir("qelfile");
  HostSession s;
  void TearDown() override { kevr_testing::remove_tree(dir); }
  // Assigns a new fileref to a path and returns its name ("" on failure).
  std::string assign(const std::string& path, int32_t& rc, const char* device = "DISK    ") {
    char ref[8];
    std::memset(ref, ' ', 8);
    rc = s.sv->xxrasgn(s.host.context_handle(), ref, device, path.data(), int(path.size()));
    return rc == 0 ? std::string(ref, 8) : std::string();
  }
};

TEST_F(FilesFixture, RecordsAreLinesWithTheirWholeLength) {
  const std::string path = kevr_testing::write_text(
      dir + "/stk_inp.dat", "Version|2\r\nPRC     |3|Price|\n\n" + std::string(400, 'x') + "\nlast line without end");
  int32_t rc = 0;
  std::string ref = assign(path, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ref, "#LN00001");
  QEL_FILEREF* f = nullptr;
  ASSERT_EQ(s.sv->yxropen(ref.c_str(), QEL_FILE_INPUT, 300, &f), 0);
  ASSERT_NE(f, nullptr);
  struct Want {
    int len;
    std::string text;  // what lies in the buffer
  } want[] = {{9, "Version|2"}, {17, "PRC     |3|Price|"}, {0, ""}, {400, std::string(300, 'x')},
              {21, "last line without end"}};
  for (const Want& w : want) {
    char buf[301];
    std::memset(buf, '#', sizeof buf);
    int len = -1;
    ASSERT_EQ(f->read(f, buf, 300, &len), 0);
    EXPECT_EQ(len, w.len);  // a record longer than the buffer tells its whole length
    EXPECT_EQ(std::string(buf, std::min(size_t(len), size_t(300))), w.text);
    EXPECT_EQ(buf[300], '#');  // never written past the buffer
  }
  char buf[8];
  int len = -1;
  EXPECT_EQ(f->read(f, buf, 8, &len), QEL_RC_END);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(f->read(f, buf, 8, &len), QEL_RC_END);
  EXPECT_EQ(s.sv->yxclose(f), 0);
  EXPECT_EQ(s.sv->yxclose(f), QEL_RC_BADHANDLE);
  EXPECT_EQ(s.host.files().open_files(), 0u);
}

TEST_F(FilesFixture, AssignRefusesWhatCannotBeRead) {
  const std::string path = kevr_testing::write_text(dir + "/kevrinp.dat", "x\n");
  int32_t rc = 0;
  // A missing file, a directory, another device: refused, so the engine can
  // fall back to its older definition file.
  EXPECT_EQ(assign(dir + "/stk_inp.dat", rc), "");
  EXPECT_EQ(rc, QEL_RC_NOFILE);
  s.sv->xprrlog(0, rc);
  EXPECT_EQ(s.take(), "ERROR: Physical file " + dir + "/stk_inp.dat does not exist or cannot be read.\n");
  EXPECT_EQ(assign(dir, rc), "");
  EXPECT_EQ(rc, QEL_RC_NOFILE);
  EXPECT_EQ(assign(path, rc, "PIPE    "), "");
  EXPECT_EQ(rc, QEL_RC_NOFILE);
  EXPECT_EQ(assign("", rc), "");
  // Two assigns give two names; a caller's own name is kept.
  std::string a = assign(path, rc), b = assign(path, rc);
  EXPECT_NE(a, b);
  char mine[9] = "DEFS    ";
  ASSERT_EQ(s.sv->xxrasgn(nullptr, mine, "DISK", path.data(), int(path.size())), 0);
  EXPECT_STREQ(mine, "DEFS    ");
  QEL_FILEREF* f = nullptr;
  ASSERT_EQ(s.sv->yxropen("defs    ", QEL_FILE_INPUT, 300, &f), 0);
  EXPECT_EQ(s.sv->yxclose(f), 0);
  EXPECT_EQ(s.sv->yxropen("NODEFS  ", QEL_FILE_INPUT, 300, &f), QEL_RC_NOFILEREF);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(s.sv->yxropen("DEFS    ", 2, 300, &f), QEL_RC_BADARG);  // input only
  // A path of the given length only: the rest of the buffer is not read.
  std::string longer = path + "garbage";
  char ref[8];
  std::memset(ref, ' ', 8);
  EXPECT_EQ(s.sv->xxrasgn(nullptr, ref, "DISK    ", longer.data(), int(path.size())), 0);
}

}  // namespace
