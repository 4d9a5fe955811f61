// Fixture of the calendar tests: the library counts as initialised, reports are
// gathered in err_msg as "location message ..." lines, the configuration holds
// a few calendar ids and types, and roots are built in memory over a temporary
// directory with a calendar table of their own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_internal.h"
#include "kevr_testing.h"

namespace caltest {

using kevr_testing::Bytes;
using kevr_testing::put_be32;
using kevr_testing::put_le32;

inline void put_text(Bytes& b, const char* text, size_t width) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < width; ++i) b.push_back(i < n ? static_cast<unsigned char>(text[i]) : 0);
}

// A calendar with the given capacity and arrays, made by the library.
inline KEVR_CAL* new_cal(int maxarr, int flags) {
  KEVR_CAL* cal = nullptr;
  EXPECT_EQ(kevr_obj_init_cal(&cal, maxarr, flags, 1), 0);
  return cal;
}

// Fills the date array with the dates as periods 1..n.
inline void set_dates(KEVR_CAL* cal, std::initializer_list<int> dates) {
  int i = 1;
  for (int d : dates) cal->caldt[i++] = d;
  cal->ndays = i - 1;
}

class CalTest : public kevr_testing::LibraryTest {
 protected:
  static constexpr int kTableSize = 60;
  std::vector<KEVR_CALTYPE> caltypes;
  std::vector<KEVR_CALIDS> calids;

  void SetUp() override {
    LibraryTest::SetUp();
    kevr_cal_reset_for_tests();
    calarr = nullptr;
    make_dir("kevr_caltest_");
    if (HasFatalFailure()) return;
    kevr_testing::open_root_table(kTableSize);
    conf_init.maxcals = 8;
    // Calendar types 1 (daily, capacity 30000) and 2 (monthly), and the ids
    // the engines name.
    add_type(1, 30000, 11, 12, "Daily Trading Calendar");
    add_type(2, 1200, 21, 22, "Monthly Calendar");
    add_type(3, 100, 31, 32, "Annual Calendar");
    for (int id : {100, 500}) add_id(id, 1);
    for (int id : {101, 310}) add_id(id, 2);
    add_id(300, 3);
    apply_config();
  }

  void TearDown() override {
    for (int i = 0; i < kTableSize; ++i) close_root(i);
    kevr_testing::close_root_table();
    calarr = nullptr;
    kevr_cal_reset_for_tests();
    conf_init.caltypes = nullptr;
    conf_init.calids = nullptr;
    conf_init.numcaltypes = conf_init.numcalids = 0;
    LibraryTest::TearDown();
  }

  void add_type(int type, int maxarr, int t1, int t2, const char* name) {
    KEVR_CALTYPE row{};
    row.caltype = type;
    row.maxarr = maxarr;
    row.typeinfo1 = t1;
    row.typeinfo2 = t2;
    std::snprintf(row.name, sizeof row.name, "%s", name);
    caltypes.push_back(row);
  }
  void add_id(int id, int type) {
    KEVR_CALIDS row{};
    row.id = id;
    row.type = type;
    std::snprintf(row.name, sizeof row.name, "calendar %d", id);
    calids.push_back(row);
  }
  void apply_config() {
    conf_init.caltypes = caltypes.data();
    conf_init.numcaltypes = int(caltypes.size());
    conf_init.calids = calids.data();
    conf_init.numcalids = int(calids.size());
  }

  // A root as the root opener leaves it: an empty calendar table of
  // `maxcals` slots.
  KEVR_CONFIG_ROOT* make_root(int n, int mode, int maxcals = 8, const std::string& sub = "") {
    if (!sub.empty()) std::filesystem::create_directory(dir + sub);
    KEVR_CONFIG_ROOT* r = kevr_testing::place_root(n, mode, dir + sub);
    r->caldesc.tabtype = 12;
    r->caldesc.tabmax = maxcals;
    r->caldesc.tab = std::calloc(size_t(maxcals), sizeof(KEVR_CONFIG_CAL*));
    return r;
  }

  static KEVR_CONFIG_CAL** slots(KEVR_CONFIG_ROOT* r) {
    return static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  }

  void close_root(int n) {
    KEVR_CONFIG_ROOT* r = config ? config[n] : nullptr;
    if (r == nullptr) return;
    for (int i = 0; i < r->caldesc.tabcount; ++i) {
      KEVR_CONFIG_CAL* s = slots(r)[i];
      if (s == nullptr) continue;
      kevr_cal_free(&s->calobj);
      std::free(s);
    }
    std::free(r->caldesc.tab);
    delete r;
    config[n] = nullptr;
  }
};

}  // namespace caltest
