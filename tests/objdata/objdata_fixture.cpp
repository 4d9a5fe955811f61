/*
 * Prepares the library's globals once for the whole test program and lets tests install fake roots
 * whose only filled table is a single calendar. The environment allocates the root table that
 * make_root_with_calendar writes to, so roots can be made only between its SetUp and TearDown.
 * TearDown drops the remaining roots before it frees the table that points to them.
 */
#include "objdata_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace objdata {

namespace {
constexpr int kRoots = 50;

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    max_num_roots = kRoots;
    config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(kRoots, sizeof *config));
  }
  void TearDown() override {
    for (int i = 0; i < kRoots; ++i) drop_root(i);
    std::free(config);
    config = nullptr;
    max_num_roots = 0;
    unsetenv("KEVR_TRACE");
  }
};

const auto* const env = ::testing::AddGlobalTestEnvironment(new Env);
}  // namespace

// Compares from the start of each line. The blank added to the line lets a report that ends right
// after its number match, while 172 does not match a line with 1722.
bool reported(int loc, int msg) {
  const std::string want = std::to_string(loc) + " " + std::to_string(msg) + " ";
  std::istringstream in(err_msg);
  for (std::string line; std::getline(in, line);)
    if ((line + " ").rfind(want, 0) == 0) return true;
  return false;
}

void clear_reports() { err_msg[0] = '\0'; }

// The returned calendar lies inside the slot, so it is valid only until drop_root(n).
KEVR_CAL* make_root_with_calendar(int n, int calid, int caltype) {
  auto* r = new KEVR_CONFIG_ROOT{};
  r->objtype = 11;
  r->mode = KEVR_ROOT_R;
  auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
  slot->calid = calid;
  slot->status = 1;
  slot->stored = caltype;
  slot->calobj.objtype = KEVR_OBJ_CAL;
  slot->calobj.calid = calid;
  slot->calobj.caltype = caltype;
  auto** tab = static_cast<KEVR_CONFIG_CAL**>(std::calloc(1, sizeof(KEVR_CONFIG_CAL*)));
  tab[0] = slot;
  r->caldesc.tabtype = 12;
  r->caldesc.tabmax = 1;
  r->caldesc.tabcount = 1;
  r->caldesc.tab = tab;
  config[n] = r;
  return &slot->calobj;
}

// An empty slot is skipped, which lets TearDown call this for every index.
void drop_root(int n) {
  if (!config || !config[n]) return;
  auto** tab = static_cast<KEVR_CONFIG_CAL**>(config[n]->caldesc.tab);
  std::free(tab[0]);
  std::free(tab);
  delete config[n];
  config[n] = nullptr;
}

}  // namespace objdata
