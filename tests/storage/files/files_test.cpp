// File primitives, directory globals, stamp, access-log line, current time,
// the byte-order block writer and the library version record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"
#include "kevr_testing.h"

namespace {

using kevr_testing::read_text;

// Reports are traced with their location and message number ("e" and "m") and
// gathered in err_msg; the library counts as initialised, with the installed
// message file; a temporary directory per test.
class FilesTest : public ::testing::Test {
 protected:
  std::string dir;
  // One copy of each directory global, in the order of the dirs table that SetUp and TearDown each
  // build. Both tables must name the same globals in the same order, or a value would be restored
  // into the wrong one.
  char saved[7][KEVR_DIR_SIZE];

  void SetUp() override {
    kevr_msg_reset_for_tests();
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    conf_init.errlogflag = 0;
    conf_init.elogfile = nullptr;
    setenv("KEVR_TRACE", "em", 1);
    unsetenv("KEVR_MSGFILE");
    // The globals outlive a test, so they are saved before the first of them is changed, as whole
    // buffers rather than strings.
    char* const dirs[7] = {ovu_initdir, ovu_emsgdir, ovu_lmsgdir, ovu_rootdir, ovu_pathdir, ovu_elogdir, ovu_ulogdir};
    for (int k = 0; k < 7; ++k) std::memcpy(saved[k], dirs[k], KEVR_DIR_SIZE);
    std::snprintf(ovu_emsgdir, KEVR_DIR_SIZE, "%s", KEVR_TEST_LIBDIR);
    dir = kevr_testing::make_temp_dir("kevr_filestest_");
    // A fatal failure here makes gtest skip the test body; with an empty dir, path("x") would name
    // "/x" in the root of the file system.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    char* const dirs[7] = {ovu_initdir, ovu_emsgdir, ovu_lmsgdir, ovu_rootdir, ovu_pathdir, ovu_elogdir, ovu_ulogdir};
    for (int k = 0; k < 7; ++k) std::memcpy(dirs[k], saved[k], KEVR_DIR_SIZE);
    kevr_msg_reset_for_tests();
    unsetenv("KEVR_TRACE");
    kevr_testing::remove_tree(dir);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes) {
    return kevr_testing::write_text(path(name), bytes);
  }
  // The location and message number of the first gathered line, e.g. "37 400".
  static std::string first_report() {
    // Cuts the text before its second space: in "37 400 text" the spaces stand at 2 and 6, and the
    // first six characters remain. With one space or none the whole text comes back. Reports pile
    // up in err_msg, so a test empties it before it asks for the next one.
    std::string s = err_msg;
    size_t sp = s.find(' ');
    if (sp == std::string::npos) return s;
    size_t sp2 = s.find(' ', sp + 1);
    return s.substr(0, sp2);
  }
};

TEST_F(FilesTest, OpenReportsCreationAndPlainFailuresApart) {
  EXPECT_EQ(kevr_file_open(path("no/such/dir").c_str(), O_RDWR | O_CREAT), -1);
  EXPECT_EQ(first_report(), "37 400");
  EXPECT_NE(std::string(err_msg).find(path("no/such/dir")), std::string::npos);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_file_open(path("missing").c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);  // the report leaves errno for the caller
  EXPECT_EQ(first_report(), "3626 410");
  EXPECT_NE(std::string(err_msg).find(std::string(": 2 ") + std::strerror(ENOENT)), std::string::npos);
  err_msg[0] = '\0';

  // With the mask at 0 the mode the library asks for arrives whole. Under a common mask of 022,
  // 0660 would show up as 0640 and the check below would depend on the environment.
  mode_t old = umask(0);
  int fd = kevr_file_open(path("new").c_str(), O_RDWR | O_CREAT | O_EXCL);
  umask(old);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  struct stat st;
  ASSERT_EQ(stat(path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(kevr_file_close(fd), 0);
  EXPECT_EQ(kevr_file_close(fd), -1);
  EXPECT_EQ(first_report(), "26 450");
}

TEST_F(FilesTest, ReadIsAllOrNothing) {
  int fd = kevr_file_open(write("four", "abcd").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(kevr_file_read(fd, buf, 2), 2);
  EXPECT_EQ(kevr_file_read(fd, buf, 6), -1);  // only 2 bytes left: a short read fails
  EXPECT_EQ(first_report(), "36 420");
  err_msg[0] = '\0';
  // The failed read of 6 took the last two bytes and left the position at 4, so not even one byte
  // is left here.
  EXPECT_EQ(kevr_file_read(fd, buf, 1), -1);  // exactly at the end of the file
  EXPECT_EQ(first_report(), "36 420");
  kevr_file_close(fd);
}

TEST_F(FilesTest, ReadAndWriteLoopOverPartialTransfers) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // Two writes with a pause let the reader find 3 bytes first. A single read would return those 3;
  // the full 6 need a second one.
  std::thread writer([&] {
    ::write(p[1], "abc", 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::write(p[1], "def", 3);
  });
  char buf[7] = {};
  EXPECT_EQ(kevr_file_read(p[0], buf, 6), 6);
  EXPECT_STREQ(buf, "abcdef");
  writer.join();
  // A write larger than the pipe holds at once goes out whole.
  std::vector<char> big(1 << 20, 'x');
  // The megabyte exceeds the default capacity of a pipe, so without a thread emptying it the write
  // below would block for good.
  std::thread reader([&] {
    std::vector<char> got(big.size());
    size_t n = 0;
    while (n < got.size()) {
      ssize_t r = ::read(p[0], got.data() + n, got.size() - n);
      if (r <= 0) break;
      n += size_t(r);
    }
    EXPECT_EQ(n, big.size());
  });
  EXPECT_EQ(kevr_file_write(p[1], big.data(), int(big.size())), int(big.size()));
  reader.join();
  close(p[0]);
  close(p[1]);
}

TEST_F(FilesTest, WriteSeekRemoveRenameFailures) {
  int fd = kevr_file_open(path("w").c_str(), O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  // A length of 0 counts as a failure here, unlike with the POSIX call on a regular file. Nothing
  // is written, so the end is at 5 after "hello".
  EXPECT_EQ(kevr_file_write(fd, "x", 0), -1);
  EXPECT_EQ(first_report(), "46 430");
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_file_write(fd, "hello", 5), 5);
  EXPECT_EQ(kevr_file_lseek(fd, 0, SEEK_END), 5);
  EXPECT_EQ(kevr_file_lseek(fd, 1, SEEK_SET), 1);
  EXPECT_EQ(kevr_file_lseek(fd, -10, SEEK_SET), -1);
  EXPECT_EQ(first_report(), "30 440");
  err_msg[0] = '\0';
  kevr_file_close(fd);

  EXPECT_EQ(kevr_file_rename(path("w").c_str(), path("w2").c_str()), 0);
  EXPECT_EQ(kevr_file_search(path("w2").c_str()), 0);
  EXPECT_EQ(kevr_file_search(path("w").c_str()), -1);
  EXPECT_STREQ(err_msg, "");  // search reports nothing
  EXPECT_EQ(kevr_file_search(dir.c_str()), 0);  // a directory exists too
  EXPECT_EQ(kevr_file_rename(path("w").c_str(), path("w3").c_str()), -1);
  EXPECT_EQ(first_report(), "40 460");
  EXPECT_NE(std::string(err_msg).find(path("w3")), std::string::npos);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_file_remove(path("w2").c_str()), 0);
  EXPECT_EQ(kevr_file_remove(path("w2").c_str()), -1);
  EXPECT_EQ(first_report(), "38 470");
  err_msg[0] = '\0';

  EXPECT_EQ(kevr_file_fopen(path("nothere").c_str(), "r"), nullptr);
  EXPECT_EQ(first_report(), "3613 410");
  FILE* f = kevr_file_fopen(path("s").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  std::fclose(f);
}

TEST_F(FilesTest, LseekRefusesOffsetsBeyondThirtyTwoBits) {
  int fd = kevr_file_open(path("sparse").c_str(), O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  // 0x80000010 is 2147483664, 17 above INT32_MAX. The file is sparse, so it takes hardly any disk
  // space, and the system's own seek to its end succeeds; the refusal comes from the wrapper.
  ASSERT_EQ(ftruncate(fd, 0x80000010LL), 0);
  EXPECT_EQ(kevr_file_lseek(fd, 0, SEEK_END), -1);
  EXPECT_EQ(first_report(), "30 440");
  kevr_file_close(fd);
}

TEST_F(FilesTest, WritePreConvertsACopyToTheFileOrderOfTheRootMode) {
  struct Case {
    int mode;
    unsigned char bytes[8];
  } cases[] = {
      {KEVR_ROOT_WX, {1, 0, 0, 0, 2, 0, 0, 0}},  // mode 8: little-endian
      {KEVR_ROOT_RW, {0, 0, 0, 1, 0, 0, 0, 2}},  // every other mode: big-endian
      {KEVR_ROOT_R, {0, 0, 0, 1, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int fd = kevr_file_open(path("pre").c_str(), O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    int32_t ints[2] = {1, 2};
    // After the data come the total of 8 bytes, type 2, which goes with int32_t here, the element
    // size of 4 and the root mode. The values 1 and 2 look different in either byte order, so a
    // missed swap shows in the file.
    EXPECT_EQ(kevr_file_write_pre(fd, ints, 8, 2, 4, c.mode), 8);
    EXPECT_EQ(ints[0], 1);  // the caller's data stays
    EXPECT_EQ(ints[1], 2);
    kevr_file_close(fd);
    std::string got = read_text(path("pre"));
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(std::memcmp(got.data(), c.bytes, 8), 0);
  }
  int fd = kevr_file_open(path("pre").c_str(), O_RDWR | O_TRUNC);
  int32_t v = 5;
  // The refusals below come from the conversion, so they need a mode whose order differs from the
  // host's: on a little-endian machine that is KEVR_ROOT_RW, on a big-endian one KEVR_ROOT_WX.
  const int reversing = kevr_rev_for_mode(KEVR_ROOT_RW) ? KEVR_ROOT_RW : KEVR_ROOT_WX;
  EXPECT_EQ(kevr_file_write_pre(fd, &v, 4, 2, 0, reversing), -1);  // element size 0
  EXPECT_EQ(first_report(), "3628 50");
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_file_write_pre(fd, &v, 4, 19, 4, reversing), -1);  // a type without a layout
  EXPECT_NE(std::string(err_msg).find("3628 50"), std::string::npos);
  kevr_file_close(fd);
  EXPECT_EQ(read_text(path("pre")).size(), 0u);  // nothing unconverted was written

  // A failed write names the root mode's own location, whichever mode needs
  // the conversion on this host.
  fd = kevr_file_open(path("pre").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const struct {
    int mode;
    const char* report;
  } failing[] = {{KEVR_ROOT_RW, "3631 50"}, {KEVR_ROOT_R, "3631 50"}, {KEVR_ROOT_WX, "3629 50"}};
  for (const auto& f : failing) {
    SCOPED_TRACE(f.mode);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_file_write_pre(fd, &v, 4, 2, 4, f.mode), -1);
    // Two reports are expected: 46 430 from the inner write, as in WriteSeekRemoveRenameFailures,
    // and one from kevr_file_write_pre itself. Both are searched for in the whole text because
    // first_report gives just one.
    EXPECT_NE(std::string(err_msg).find("46 430"), std::string::npos) << err_msg;
    EXPECT_NE(std::string(err_msg).find(f.report), std::string::npos) << err_msg;
  }
  kevr_file_close(fd);
}

TEST_F(FilesTest, AppendCopiesEveryByteOfTheSource) {
  // The source is 713 bytes: a short line, a run of 700 characters, and a tail with a NUL inside
  // and no newline. Copying by strings or lines could lose part of it. The explicit length 3 keeps
  // the NUL in the literal.
  std::string src = std::string("line one\n") + std::string(700, 'y') + "\n" + std::string("a\0b", 3);
  write("target", "head\n");
  write("source", src);
  EXPECT_EQ(kevr_file_append(path("target").c_str(), path("source").c_str()), 0);
  EXPECT_EQ(read_text(path("target")), "head\n" + src);
  EXPECT_EQ(kevr_file_append(path("none").c_str(), path("source").c_str()), -1);
  EXPECT_EQ(first_report(), "20 140");
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_file_append(path("target").c_str(), path("none").c_str()), -1);
  EXPECT_EQ(first_report(), "22 140");
}

TEST_F(FilesTest, StampIsProcessIdAndSeconds) {
  long before = long(std::time(nullptr));
  char* s = kevr_file_stamp();
  long after = long(std::time(nullptr));
  ASSERT_NE(s, nullptr);
  int pid = 0;
  long t = 0;
  ASSERT_EQ(std::sscanf(s, "%d_%ld", &pid, &t), 2);
  EXPECT_EQ(pid, int(getpid()));
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  // sscanf ignores what follows the number; building the text again from the parsed values catches
  // trailing characters.
  EXPECT_EQ(std::string(s), std::to_string(pid) + "_" + std::to_string(t));
  kevr_free(s);
}

TEST_F(FilesTest, LogFilesAreAppendedNeverThroughALink) {
  write("log", "old\n");
  FILE* f = kevr_file_open_log(path("log").c_str());
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  std::fclose(f);
  EXPECT_EQ(read_text(path("log")), "old\nnew\n");
  ASSERT_EQ(symlink(path("log").c_str(), path("link").c_str()), 0);
  EXPECT_EQ(kevr_file_open_log(path("link").c_str()), nullptr);
  EXPECT_EQ(read_text(path("log")), "old\nnew\n");
  mode_t old = umask(0);
  f = kevr_file_open_log(path("fresh").c_str());
  umask(old);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  std::fclose(f);
  struct stat st;
  ASSERT_EQ(stat(path("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(FilesTest, AccessLogLineAndTimeText) {
  char line[2000];
  ASSERT_EQ(kevr_get_logging("open", line), 0);
  std::string s = line;
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // open|<24-character time>| |<cwd>|<login>\n
  ASSERT_GT(s.size(), 5u + 24u);
  EXPECT_EQ(s.substr(0, 5), "open|");
  EXPECT_EQ(s[5 + 24], '|');
  EXPECT_EQ(s.substr(5 + 24, 4), "| |" + std::string(1, cwd[0]));
  EXPECT_NE(s.find("| |" + std::string(cwd) + "|"), std::string::npos);
  EXPECT_EQ(s.back(), '\n');

  std::string now = kevr_time_now();
  // The shape is that of ctime, "Www Mmm dd hh:mm:ss yyyy" plus a newline: the day name ends
  // before 3, the month before 7, and the first colon is at 13.
  EXPECT_EQ(now.size(), 25u);  // 26 characters with the NUL
  EXPECT_EQ(now.back(), '\n');
  EXPECT_EQ(now[3], ' ');
  EXPECT_EQ(now[7], ' ');
  EXPECT_EQ(now[13], ':');
  // The time field of the access line has the same shape, without the newline.
  std::string when = s.substr(5, 24);
  EXPECT_EQ(when[3], ' ');
  EXPECT_EQ(when[13], ':');
  EXPECT_EQ(when.find('\n'), std::string::npos);
}

TEST_F(FilesTest, AccessLogLineOfADeepWorkingDirectoryKeepsItsFirst255Characters) {
  std::string deep = dir;
  while (deep.size() <= 300) deep += "/" + std::string(40, 'd');
  // Each round adds 41 characters, so the path ends up longer than 300 while the added names stay
  // at 40, below the usual limit of 255 for one name.
  std::filesystem::create_directories(deep);
  char saved_cwd[4096];
  ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  char line[2000];
  const int rc = kevr_get_logging("open", line);
  // The old directory is restored before rc is checked: an ASSERT returns at once and would leave
  // the process in a directory that TearDown removes.
  ASSERT_EQ(chdir(saved_cwd), 0);
  ASSERT_EQ(rc, 0) << err_msg;
  char real[4096];
  // getcwd gives the path with symbolic links resolved, so the expected text is built from
  // realpath in case the temporary directory lies behind a link.
  ASSERT_NE(realpath(deep.c_str(), real), nullptr);
  EXPECT_NE(std::string(line).find("| |" + std::string(real).substr(0, 255) + "|"), std::string::npos) << line;
}

TEST_F(FilesTest, PointerArrayCopy) {
  int a = 1, b = 2;
  void* ptrs[2] = {&a, &b};
  void** copy = kevr_conv_pointsize(2, ptrs);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, ptrs);
  EXPECT_EQ(copy[0], &a);
  EXPECT_EQ(copy[1], &b);
  EXPECT_EQ(kevr_free(copy), 0);
  EXPECT_EQ(kevr_conv_pointsize(2, nullptr), nullptr);
  EXPECT_EQ(first_report(), "7024 50");
  EXPECT_NE(std::string(err_msg).find("kevr_conv_pointersize"), std::string::npos);
}

class GetenvTest : public FilesTest {
 protected:
  // The base SetUp must run first, so that it saves the directory globals before the reset empties
  // them. The reset also drops the message directory set by the base, hence the second snprintf.
  void SetUp() override {
    FilesTest::SetUp();
    kevr_files_reset_for_tests();
    std::snprintf(ovu_emsgdir, KEVR_DIR_SIZE, "%s", KEVR_TEST_LIBDIR);
    ovu_initdir[0] = 'x';  // counts as set; the message directory stays the test's
    saved_lib = getenv("KEVR_LIB") ? getenv("KEVR_LIB") : "";
    setenv("KEVR_ENV_ROOT", "/data/root", 1);
    setenv("KEVR_ENV_ELOG", "/var/elog/", 1);
    setenv("KEVR_ENV_ULOG", "", 1);
  }
  void TearDown() override {
    setenv("KEVR_LIB", saved_lib.c_str(), 1);
    unsetenv("KEVR_ENV_ROOT");
    unsetenv("KEVR_ENV_ELOG");
    unsetenv("KEVR_ENV_ULOG");
    FilesTest::TearDown();
  }
  std::string saved_lib;
};

TEST_F(GetenvTest, FillsEmptyDirectoriesWithAClosingSlash) {
  struct Case {
    const char* lib;
    const char* dir;
  } cases[] = {{"/opt/db", "/opt/db/"}, {"/opt/db/", "/opt/db/"}, {"", "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lib);
    // A directory that holds a value is left alone, so without this reset the second case would
    // still see the result of the first. It also removes the "x" and the message directory of
    // SetUp.
    kevr_files_reset_for_tests();
    setenv("KEVR_LIB", c.lib, 1);
    EXPECT_EQ(kevr_file_getenv(), 0);
    EXPECT_STREQ(ovu_initdir, c.dir);
    EXPECT_STREQ(ovu_emsgdir, c.dir);
    EXPECT_STREQ(ovu_lmsgdir, c.dir);
    EXPECT_STREQ(ovu_pathdir, "/data/root/");
    EXPECT_STREQ(ovu_rootdir, "/data/root/");
    EXPECT_STREQ(ovu_elogdir, "/var/elog/");
    EXPECT_STREQ(ovu_ulogdir, "/");
  }
  // A value too long for a directory is cut, leaving room for the "/".
  kevr_files_reset_for_tests();
  setenv("KEVR_LIB", std::string(400, 'd').c_str(), 1);
  EXPECT_EQ(kevr_file_getenv(), 0);
  // Of the 400 characters KEVR_DIR_SIZE - 2 stay, followed by the slash and the NUL.
  EXPECT_EQ(std::strlen(ovu_initdir), size_t(KEVR_DIR_SIZE - 1));
  EXPECT_EQ(ovu_initdir[KEVR_DIR_SIZE - 2], '/');
}

TEST_F(GetenvTest, DirectoriesSetBeforeAreLeftAndTheirVariablesNotNeeded) {
  std::snprintf(ovu_pathdir, KEVR_DIR_SIZE, "/preset/");
  std::snprintf(ovu_rootdir, KEVR_DIR_SIZE, "/kept/");
  // Both directories that take their value from this variable are preset, so its absence is not an
  // error.
  unsetenv("KEVR_ENV_ROOT");
  EXPECT_EQ(kevr_file_getenv(), 0);
  EXPECT_STREQ(ovu_pathdir, "/preset/");
  EXPECT_STREQ(ovu_rootdir, "/kept/");
  EXPECT_STREQ(ovu_initdir, "x");
  EXPECT_STREQ(err_msg, "");
}

TEST_F(GetenvTest, TheFirstMissingVariableEndsTheFill) {
  // ovu_rootdir is filled before this variable is looked up and ovu_ulogdir would come after it,
  // which the two checks on them below show.
  unsetenv("KEVR_ENV_ELOG");
  EXPECT_EQ(kevr_file_getenv(), -1);
  EXPECT_EQ(first_report(), "3623 99");
  EXPECT_STREQ(ovu_ulogdir, "");  // untouched
  EXPECT_STREQ(ovu_rootdir, "/data/root/");

  // Without emptying ovu_rootdir and ovu_pathdir again, the missing KEVR_ENV_ROOT would go
  // unnoticed, as in the test before.
  kevr_files_reset_for_tests();
  std::snprintf(ovu_emsgdir, KEVR_DIR_SIZE, "%s", KEVR_TEST_LIBDIR);
  ovu_initdir[0] = 'x';
  err_msg[0] = '\0';
  unsetenv("KEVR_ENV_ROOT");
  EXPECT_EQ(kevr_file_getenv(), -1);
  EXPECT_EQ(first_report(), "3620 99");
  EXPECT_NE(std::string(err_msg).find("KEVR_ENV_ROOT"), std::string::npos);

  kevr_files_reset_for_tests();
  // With no KEVR_LIB the message directory stays empty, so the failure is expected as plain text
  // on stderr instead of a numbered report.
  unsetenv("KEVR_LIB");
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_file_getenv(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to find error message directory, check environment variable KEVR_LIB\n");
  EXPECT_STREQ(ovu_pathdir, "");
}

TEST(LibVersion, IsTheSameConstantRecordEveryCall) {
  KEVR_LIB_VERSION a = kevr_lib_version();
  KEVR_LIB_VERSION b = kevr_lib_version();
  EXPECT_EQ(a.major, 3);
  EXPECT_EQ(a.minor, 23);
  EXPECT_EQ(a.patch, 0);
  EXPECT_EQ(a.date, 20120620);
  EXPECT_STREQ(a.tag, "ver323");
  EXPECT_STREQ(a.version, "3.23");
  // On pointers EXPECT_EQ compares addresses, so both records must refer to the same strings;
  // EXPECT_STREQ above compares the text.
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
