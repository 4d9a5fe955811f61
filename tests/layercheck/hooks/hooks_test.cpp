// A program that names only routines of the layers below the ones that set
// its hooks still has every hook set: the archive keeps each layer's
// kevr_<folder>_hooks.cpp in every program that links it. Nothing here names
// a routine of roots, calendars or subsets, so without that no object of
// theirs would be linked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kevr_root_table.h"
#include "objects/kevr_obj_cal.h"
#include "stocksets/kevr_stk_hooks.h"
#include "storage/kevr_report.h"
#include "subsets/kevr_subset.h"  // the parameter layout only

namespace {

TEST(LayerHooks, TheFirstReportInitialisesTheLibrary) {
  // A library directory of its own: an init file and the message file.
  std::string dir = "/tmp/kevr_hooksXXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  dir += "/";
  std::ofstream(dir + "kevrdb_init.dat") << "maxroots 2\n";
  std::filesystem::copy_file(std::string(KEVR_TEST_LIBDIR) + "kevr_error_msg.dat", dir + "kevr_error_msg.dat");
  for (const char* v : {"KEVR_LIB", "KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, dir.c_str(), 1);
  unsetenv("KEVR_MSGFILE");

  ASSERT_EQ(root_init_flag, 0);
  char buf[100] = {};
  ASSERT_EQ(kevr_errprintf(2, 50, 103, KEVR_DEST_BUFFER, buf, int(sizeof buf), "outer"), 0);
  // The text comes from the message file, which only the initialisation finds.
  EXPECT_STREQ(buf, "Call failed in outer\n");
  EXPECT_EQ(root_init_flag, 1);
  EXPECT_EQ(max_num_roots, 2);
  std::filesystem::remove_all(dir);
}

TEST(LayerHooks, ObjectsReachTheCalendarRoutines) {
  EXPECT_EQ(kevr_obj_hook_cal_dt2lin(19000101), 1);
  EXPECT_EQ(kevr_obj_hook_cal_lin2dt(kevr_obj_hook_cal_dt2lin(20000301) - 1), 20000229);
  // Month ends of the first quarter of 2000.
  int dates[4] = {0, 20000131, 20000229, 20000331};
  KEVR_CAL cal{};
  cal.objtype = KEVR_OBJ_CAL;
  cal.maxarr = 4;
  cal.ndays = 3;
  cal.caltype = KEVR_CAL_ARR_DATE;
  cal.caldt = dates;
  int key = 20000215;
  EXPECT_EQ(kevr_obj_hook_cal_search(&cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), 2);
  EXPECT_EQ(kevr_obj_hook_cal_search(&cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0), 1);
}

TEST(LayerHooks, StockReadersReachTheSubsetDrivers) {
  // A date range makes a company read load the prices its test looks at.
  KEVR_STK_SUBSET_PARAMS params{};
  params.bdate = 20000101;
  EXPECT_EQ(kevr_stk_hook_subset_modules(&params), STK_PRICES);
  EXPECT_EQ(kevr_stk_hook_subset_modules(nullptr), 0);
}

}  // namespace
