// Fixture of the roots tests: fresh library state over a temporary directory
// that serves as init, log and database directory; the library's own message
// file; reports gathered in err_msg with their locations (KEVR_TRACE "e").
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_config.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"
#include "roots/kevr_ref_table.h"

namespace rootstest {

using kevr_testing::read_text;

class RootsTest : public ::testing::Test {
 protected:
  std::string dir;  // ends in '/'

  void SetUp() override {
    kevr_reset_for_tests();
    const std::string made = kevr_testing::make_temp_dir("kevr_rootstest_");
    ASSERT_FALSE(made.empty());
    dir = made + "/";
    kevr_testing::run_library_in(dir);
    // The message file stays the library's own; everything else is ours.
    kevr_set_messaging_dir(dir.c_str());
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
  }

  void TearDown() override {
    kevr_reset_for_tests();
    unsetenv("KEVR_TRACE");
    kevr_testing::remove_tree(dir);
  }

  // For tests that do not run kevr_init: the library counts as initialised
  // and every report is gathered in err_msg.
  void pretend_initialised() {
    kevr_testing::gather_reports("e");
  }

  std::string write(const std::string& name, const std::string& text) {
    return kevr_testing::write_text(dir + name, text);
  }

  // True when a gathered report was made at `location`.
  static bool reported_at(int location) { return kevr_testing::reported_at(location); }
  static std::string reports() { return err_msg; }
};

// ---- Reference structures built in memory ------------------------------------------

inline KEVR_ARRAY*& arr_at(KEVR_CA_REF& ref, int i) {
  return *reinterpret_cast<KEVR_ARRAY**>(reinterpret_cast<char*>(&ref) + kevr_ref_arrays[i].arr_offset);
}
inline void*& rows_at(KEVR_CA_REF& ref, int i) {
  return *reinterpret_cast<void**>(reinterpret_cast<char*>(&ref) + kevr_ref_arrays[i].row_offset);
}

// Gives array i (0-based) `rows` rows and capacity `maxarr` (at least the rows).
template <class Row>
void set_rows(KEVR_CA_REF& ref, int i, const std::vector<Row>& rows, int maxarr = -1) {
  ASSERT_EQ(int(sizeof(Row)), kevr_ref_arrays[i].rowsize);
  KEVR_ARRAY*& arr = arr_at(ref, i);
  if (arr) kevr_obj_free_arr(&arr, 0);
  const int cap = maxarr < 0 ? int(rows.size()) : maxarr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, kevr_ref_arrays[i].arrtype, 0, cap, int(sizeof(Row)), nullptr), 0);
  if (!rows.empty()) std::memcpy(arr->arr, rows.data(), rows.size() * sizeof(Row));
  arr->num = int(rows.size());
  rows_at(ref, i) = arr->arr;
}

// A reference whose 46 arrays all exist and are empty.
inline void make_empty_ref(KEVR_CA_REF& ref) {
  std::memset(&ref, 0, sizeof ref);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    KEVR_ARRAY*& arr = arr_at(ref, i);
    ASSERT_EQ(kevr_obj_init_arr(&arr, kevr_ref_arrays[i].arrtype, 0, 0, kevr_ref_arrays[i].rowsize, nullptr), 0);
    rows_at(ref, i) = arr->arr;
  }
  ref.loaded = 1;
}

template <size_t N>
void put_text(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

}  // namespace rootstest
