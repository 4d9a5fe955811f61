/*
 * Sets up the state shared by the tests and builds roots in memory. A static initialiser registers
 * the environment, so the root table is open before the first test runs. Roots are placed in that
 * table, and teardown drops those still there before closing it.
 */
#include "objdata_fixture.h"
#include "kevr_root_table.h"
#include "storage/kevr_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace objdata {

namespace {
constexpr int kRoots = 50;

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    ovu_emsgdir[0] = '\0';  // the build's message file
    kevr_testing::gather_reports();
    kevr_testing::open_root_table(kRoots);
  }
  void TearDown() override {
    for (int i = 0; i < kRoots; ++i) drop_root(i);
    kevr_testing::close_root_table();
    unsetenv("KEVR_TRACE");
  }
};

const auto* const env = ::testing::AddGlobalTestEnvironment(new Env);
}  // namespace

KEVR_CAL* make_root_with_calendar(int n, int calid, int caltype) {
  KEVR_CONFIG_ROOT* r = kevr_testing::place_root(n, KEVR_ROOT_R, "");
  r->caldesc.tabtype = 12;
  r->caldesc.tabmax = 1;
  r->caldesc.tab = std::calloc(1, sizeof(KEVR_CONFIG_CAL*));
  KEVR_CONFIG_CAL* slot = kevr_testing::add_cal_slot(n, kevr_testing::new_cal_slot(calid, caltype, 1));
  slot->calobj.caltype = caltype;
  return &slot->calobj;
}

void drop_root(int n) {
  // An empty slot is accepted, so teardown can sweep all indexes even after a test dropped its own
  // root.
  if (!config || !config[n]) return;
  auto** tab = static_cast<KEVR_CONFIG_CAL**>(config[n]->caldesc.tab);
  std::free(tab[0]);
  std::free(tab);
  delete config[n];
  config[n] = nullptr;
}

}  // namespace objdata
