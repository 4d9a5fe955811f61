// Helpers shared by the test programs: the reports of kevr_errprintf gathered
// in err_msg and looked up by location and message number, temporary
// directories and whole files, 32-bit numbers in file byte order, a root
// table with roots built in memory, small calendars, object list nodes, and
// base fixtures that tie these together (one over a fresh library state in a
// temporary directory).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "kevr.h"

namespace kevr_testing {

using Bytes = std::vector<unsigned char>;

// ---- Reports -------------------------------------------------------------------

// The library counts as initialised and gathers every report in err_msg, one
// "location message text" line each (KEVR_TRACE set to `trace`); messages come
// from the build's message file unless a message directory is already set.
// err_msg starts empty.
void gather_reports(const char* trace = "em");

// True when `reports` (err_msg by default) holds a line made at this location
// with this message number.
bool reported(int loc, int msg);
bool reported_in(const std::string& reports, int loc, int msg);
// True when err_msg holds a line made at this location.
bool reported_at(int loc);
bool nothing_reported();
void clear_reports();

// ---- Library environment -----------------------------------------------------------

// Points the library's environment at one directory: init file, databases and
// both logs in `dir` (KEVR_LIB, KEVR_ENV_ROOT, KEVR_ENV_ELOG, KEVR_ENV_ULOG),
// no message file named by KEVR_MSGFILE, and reports traced with their
// locations (KEVR_TRACE "e").
void run_library_in(const std::string& dir);

// ---- Directories and files ------------------------------------------------------

// Makes a fresh directory /tmp/<prefix>XXXXXX and returns its path (no '/' at
// the end), or "" when it cannot be made.
std::string make_temp_dir(const char* prefix);
// Removes a directory tree; quiet when it is gone already.
void remove_tree(const std::string& path);

Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& b);
std::string read_text(const std::string& path);
// Writes the text (as bytes) and returns the path.
std::string write_text(const std::string& path, const std::string& text);
// Names of the entries of a directory.
std::set<std::string> list_dir(const std::string& dir);

// ---- 32-bit numbers as files hold them --------------------------------------------

// Appends v, most significant byte first (put_be32) or last (put_le32).
void put_be32(Bytes& b, int64_t v);
void put_le32(Bytes& b, int64_t v);
// Overwrites the four bytes at `off`, most significant first.
void put_be32(Bytes& b, size_t off, int32_t v);
Bytes be32s(std::initializer_list<int64_t> vals);
Bytes le32s(std::initializer_list<int64_t> vals);
int32_t be32_at(const Bytes& b, size_t off);
int32_t le32_at(const Bytes& b, size_t off);

// ---- Root table and roots in memory -------------------------------------------------

// A root table `config` of n empty places (max_num_roots = n); with_logs also
// gives fd_log n closed entries. close_root_table frees both; the roots in it
// are the caller's to release first.
void open_root_table(int n, bool with_logs = false);
void close_root_table();

// A root as the root opener starts it (object type 11, the mode, the root
// directory), placed in config[n]. Released with delete.
KEVR_CONFIG_ROOT* place_root(int n, int mode, const std::string& rootdir);

// A calendar slot as the configuration file describes one: calendar `calid`
// with the arrays `stored` and load status `status`, its calendar object
// empty but for type and id. calloc'ed, as the library frees slots.
KEVR_CONFIG_CAL* new_cal_slot(int calid, int stored, int status);
// Appends the slot to the calendar table of config[n] (which has room).
KEVR_CONFIG_CAL* add_cal_slot(int n, KEVR_CONFIG_CAL* slot);

// ---- Calendars in memory ----------------------------------------------------------

// The last day of month m of year y, as yyyymmdd.
int month_end(int y, int m);

// A calendar made by the library holding the dates as periods 1..n, with
// room for `maxarr` elements (at least n + 1). Freed with kevr_obj_free_cal.
KEVR_CAL* make_calendar(const std::vector<int>& dates, int calid, int flags = KEVR_CAL_ARR_DATE,
                        int maxarr = 0);

// ---- Object lists -----------------------------------------------------------------

// A list node made the way kevr_allocmod makes one (calloc'ed), holding `obj`
// of this kind and appended after `prev` (the first node of a list when
// nullptr), so kevr_obj_free releases it.
KEVR_OBJ_ELEM* list_elem(int kind, void* obj, KEVR_OBJ_ELEM* prev = nullptr);
// A row of `size` bytes of record type `arrtype`, its element space calloc'ed.
KEVR_ROW* calloc_row(int arrtype, int size);

// ---- Base fixtures ----------------------------------------------------------------

// Reports gathered (gather_reports) for each test; an optional temporary
// directory, removed after the test, with helpers for the files in it.
class LibraryTest : public ::testing::Test {
 protected:
  std::string dir;  // ends in '/' once make_dir has run

  void SetUp() override { gather_reports(); }
  void TearDown() override;

  // Makes the test's directory /tmp/<prefix>XXXXXX/ (a fatal failure if not).
  void make_dir(const char* prefix);

  static bool reported(int loc, int msg) { return kevr_testing::reported(loc, msg); }
  static bool nothing_reported() { return kevr_testing::nothing_reported(); }
  static void clear_reports() { kevr_testing::clear_reports(); }

  std::string path(const std::string& name) const { return dir + name; }
  Bytes read_file(const std::string& name) const { return read_bytes(path(name)); }
  void write_file(const std::string& name, const Bytes& b) const { write_bytes(path(name), b); }
  bool exists(const std::string& name) const;
  std::set<std::string> files() const { return list_dir(dir); }
};

// Fresh library state over a temporary directory /tmp/<prefix>XXXXXX/ that
// serves as init, log and database directory (run_library_in); the library
// state is reset before and after each test and the directory removed. With
// `build_messages` the directory holds no message file of its own: message
// texts come from the build's message file and the messaging directory is
// the test's directory.
class FreshLibraryTest : public ::testing::Test {
 protected:
  std::string dir;  // ends in '/'

  explicit FreshLibraryTest(const char* prefix = "kevr_test_", bool build_messages = false)
      : prefix_(prefix), build_messages_(build_messages) {}

  void SetUp() override;
  void TearDown() override;

  // Writes the init file `init` into the directory and initialises the
  // library from it; reports are gathered from then on.
  void init_library(const std::string& init = "maxroots 4\n");

  static bool reported_at(int loc) { return kevr_testing::reported_at(loc); }

 private:
  const char* prefix_;
  bool build_messages_;
};

// A LibraryTest that owns the calendars, series and arrays a test makes and
// frees them after it.
class ObjectsTest : public LibraryTest {
 protected:
  std::vector<KEVR_CAL*> cals;
  std::vector<KEVR_TIMESERIES*> series;
  std::vector<KEVR_ARRAY*> arrays;

  void TearDown() override;

  KEVR_CAL* keep(KEVR_CAL* c) {
    cals.push_back(c);
    return c;
  }
  KEVR_TIMESERIES* keep(KEVR_TIMESERIES* ts) {
    series.push_back(ts);
    return ts;
  }
  KEVR_ARRAY* keep(KEVR_ARRAY* a) {
    arrays.push_back(a);
    return a;
  }
  // make_calendar, kept.
  KEVR_CAL* calendar_of(const std::vector<int>& dates, int calid, int flags = KEVR_CAL_ARR_DATE,
                        int maxarr = 0) {
    return keep(make_calendar(dates, calid, flags, maxarr));
  }
};

}  // namespace kevr_testing
