/*
 * Common ground for the tests: it captures the library's reports in err_msg, points its
 * environment at a temporary directory, reads and writes files and byte images, and builds roots,
 * calendars and lists in memory. Much of it works on the library's own globals, such as config,
 * fd_log and conf_init, so what one test opens has to be closed before the next. The fixtures at
 * the end tie this together by resetting or freeing objects first and deleting the directory last.
 */
#include "kevr_testing.h"

#include "kevr_root_table.h"
#include "roots/kevr_config.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kevr_testing {

void gather_reports(const char* trace) {
  root_init_flag = 1;
  conf_init.errprintflag = 5;
  // Filled only when empty, so a message directory that was set earlier stays in force.
  if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
  setenv("KEVR_TRACE", trace, 1);
  err_msg[0] = '\0';
}

bool reported_in(const std::string& reports, int loc, int msg) {
  // The closing blank keeps 170 from matching 1706; the blank added to each line below lets a line
  // that ends right after the number match too.
  const std::string want = std::to_string(loc) + " " + std::to_string(msg) + " ";
  std::istringstream in(reports);
  for (std::string line; std::getline(in, line);)
    if ((line + " ").rfind(want, 0) == 0) return true;
  return false;
}

bool reported(int loc, int msg) { return reported_in(err_msg, loc, msg); }

bool reported_at(int loc) {
  const std::string prefix = std::to_string(loc) + " ";
  std::istringstream in(err_msg);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

bool nothing_reported() { return err_msg[0] == '\0'; }
void clear_reports() { err_msg[0] = '\0'; }

void run_library_in(const std::string& dir) {
  setenv("KEVR_TRACE", "e", 1);
  unsetenv("KEVR_MSGFILE");
  setenv("KEVR_LIB", dir.c_str(), 1);
  setenv("KEVR_ENV_ROOT", dir.c_str(), 1);
  setenv("KEVR_ENV_ELOG", dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", dir.c_str(), 1);
}

std::string make_temp_dir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards; an empty
  // result means failure.
  if (mkdtemp(tmpl.data()) == nullptr) return "";
  return tmpl;
}

void remove_tree(const std::string& path) {
  if (path.empty()) return;
  // With an error code, remove_all reports trouble there instead of throwing, so cleanup goes on.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened reads as empty, the same as an empty file.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::set<std::string> list_dir(const std::string& dir) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) s.insert(e.path().filename().string());
  return s;
}

void put_be32(Bytes& b, int64_t v) {
  // Keeps the low 32 bits, so both -1 and 4294967295 give four FF bytes; 258 gives 00 00 01 02.
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(u >> shift));
}

void put_le32(Bytes& b, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 0; shift <= 24; shift += 8) b.push_back(static_cast<unsigned char>(u >> shift));
}

// Overwrites four bytes in place rather than appending, so off + 4 must not exceed the size.
void put_be32(Bytes& b, size_t off, int32_t v) {
  for (int i = 0; i < 4; ++i) b[off + size_t(i)] = static_cast<unsigned char>(uint32_t(v) >> (24 - 8 * i));
}

Bytes be32s(std::initializer_list<int64_t> vals) {
  Bytes b;
  for (int64_t v : vals) put_be32(b, v);
  return b;
}

Bytes le32s(std::initializer_list<int64_t> vals) {
  Bytes b;
  for (int64_t v : vals) put_le32(b, v);
  return b;
}

int32_t be32_at(const Bytes& b, size_t off) {
  // Widened to unsigned before shifting, because a top byte of 0x80 or more would not fit a signed
  // int.
  return int32_t(uint32_t(b[off]) << 24 | uint32_t(b[off + 1]) << 16 | uint32_t(b[off + 2]) << 8 |
                 uint32_t(b[off + 3]));
}

int32_t le32_at(const Bytes& b, size_t off) {
  return int32_t(uint32_t(b[off + 3]) << 24 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 1]) << 8 |
                 uint32_t(b[off]));
}

void open_root_table(int n, bool with_logs) {
  max_num_roots = n;
  // Zeroed, so a slot without a root is null; log descriptors start at -1 instead, since 0 is a
  // valid descriptor.
  config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(size_t(n), sizeof *config));
  if (!with_logs) return;
  fd_log = static_cast<int*>(std::malloc(size_t(n) * sizeof *fd_log));
  for (int i = 0; i < n; ++i) fd_log[i] = -1;
}

// Frees the table of pointers but not the roots in it, which place_root allocates with new. A null
// fd_log is fine for free when the table was opened without logs.
void close_root_table() {
  std::free(config);
  config = nullptr;
  std::free(fd_log);
  fd_log = nullptr;
  max_num_roots = 0;
}

KEVR_CONFIG_ROOT* place_root(int n, int mode, const std::string& rootdir) {
  auto* r = new KEVR_CONFIG_ROOT{};
  r->objtype = 11;
  r->mode = mode;
  std::snprintf(r->rootdir, sizeof r->rootdir, "%s", rootdir.c_str());
  config[n] = r;
  return r;
}

KEVR_CONFIG_CAL* new_cal_slot(int calid, int stored, int status) {
  auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
  slot->calid = calid;
  slot->stored = stored;
  slot->status = status;
  slot->calobj.objtype = KEVR_OBJ_CAL;
  slot->calobj.calid = calid;
  return slot;
}

KEVR_CONFIG_CAL* add_cal_slot(int n, KEVR_CONFIG_CAL* slot) {
  KEVR_CONFIG_ROOT* r = config[n];
  // The root's table must already be allocated with room for one more entry; the count moves on
  // with each slot added.
  static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[r->caldesc.tabcount++] = slot;
  return slot;
}

int month_end(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int d = days[m - 1];
  // Century years are leap years only when divisible by 400: 1900 gives 19000228, 2000 gives
  // 20000229.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) d = 29;
  return y * 10000 + m * 100 + d;
}

KEVR_CAL* make_calendar(const std::vector<int>& dates, int calid, int flags, int maxarr) {
  KEVR_CAL* c = nullptr;
  const int n = int(dates.size());
  // Periods count from 1, so n dates need n + 1 elements. With 3 dates, a maxarr of 0 or 3 becomes
  // 4, while 10 stays 10.
  EXPECT_EQ(kevr_obj_init_cal(&c, maxarr > n ? maxarr : n + 1, flags, 1), 0);
  if (c == nullptr) return nullptr;
  c->calid = calid;
  for (int i = 0; i < n; ++i) c->caldt[i + 1] = dates[size_t(i)];
  c->ndays = n;
  return c;
}

void LibraryTest::TearDown() {
  unsetenv("KEVR_TRACE");
  remove_tree(dir);
}

void LibraryTest::make_dir(const char* prefix) {
  const std::string d = make_temp_dir(prefix);
  // Checked before the slash is added: a failed directory would otherwise make dir "/", which
  // TearDown would remove recursively. The assertion leaves only this function, not the calling
  // test.
  ASSERT_FALSE(d.empty()) << "no temporary directory for " << prefix;
  dir = d + "/";
}

bool LibraryTest::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

void FreshLibraryTest::SetUp() {
  kevr_reset_for_tests();
  const std::string d = make_temp_dir(prefix_);
  ASSERT_FALSE(d.empty()) << "no temporary directory for " << prefix_;
  dir = d + "/";
  run_library_in(dir);
  if (!build_messages_) return;
  kevr_set_messaging_dir(dir.c_str());
  // Set after the messaging directory, so message texts come from the test library directory
  // whatever the call before it left here.
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
}

void FreshLibraryTest::init_library(const std::string& init) {
  write_text(dir + "kevrdb_init.dat", init);
  ASSERT_EQ(kevr_init(), 0) << err_msg;
  // Set after kevr_init, and err_msg is then emptied, so a test sees only the reports it causes
  // itself.
  conf_init.errprintflag = 5;
  err_msg[0] = '\0';
}

void FreshLibraryTest::TearDown() {
  kevr_reset_for_tests();
  unsetenv("KEVR_TRACE");
  remove_tree(dir);
}

// Pass the last element as prev, since its next is overwritten. The first element's prev points to
// itself and stays so as the list grows; the zeroed next marks the end.
KEVR_OBJ_ELEM* list_elem(int kind, void* obj, KEVR_OBJ_ELEM* prev) {
  auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
  e->kind = kind;
  e->obj = obj;
  if (prev == nullptr) {
    e->prev = e;
  } else {
    prev->next = e;
    e->prev = prev;
  }
  return e;
}

KEVR_ROW* calloc_row(int arrtype, int size) {
  auto* r = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
  *r = KEVR_ROW{KEVR_OBJ_ROW, arrtype, 0, size, std::calloc(1, size_t(size))};
  return r;
}

void ObjectsTest::TearDown() {
  // Series go before calendars because they are built on them; the directory is removed after all
  // objects are freed.
  for (KEVR_TIMESERIES*& ts : series) kevr_obj_free_ts(&ts, 0);
  for (KEVR_ARRAY*& a : arrays) kevr_obj_free_arr(&a, 0);
  for (KEVR_CAL*& c : cals) kevr_obj_free_cal(&c, 0);
  LibraryTest::TearDown();
}

}  // namespace kevr_testing
