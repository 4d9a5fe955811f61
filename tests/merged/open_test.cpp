// Opening ZMB sets: the set's state and the modules' status from the mode, a
// second open of open modules, and refused opens, which leave a root the
// open made as it was before (closed) and one the caller holds open.
#include <filesystem>
#include <string>

#include "zmb_db.h"

namespace zmbtest {
namespace {

class OpenTest : public ZmbDbTest {
 protected:
  KEVR_ZMB zmb{};
  int k = -1;
  void TearDown() override {
    if (k >= 0 && config != nullptr && config[k] != nullptr) {
      kevr_zmb_close(k, kSetid, &zmb);
      if (config[k] != nullptr) kevr_closeroot(k);
    }
    kevr_zmb_free_zmb(&zmb, 0);
    ZmbDbTest::TearDown();
  }
  KEVR_SET* the_set() const { return static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]; }
  // The status of the module of member `i` of the set.
  int module_status(int i) const {
    KEVR_SETMOD* sm = static_cast<KEVR_SETMOD**>(the_set()->moddesc.tab)[i];
    return static_cast<KEVR_MODULE**>(config[k]->moddesc.tab)[sm->modnum]->status;
  }
};

TEST_F(OpenTest, SecondOpenOfOpenModulesKeepsTheFirstMode) {
  k = make_set();
  ASSERT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "R", 1), k) << err_msg;
  EXPECT_EQ(the_set()->status, KEVR_SET_R);
  EXPECT_EQ(module_status(0), KEVR_SET_R);
  EXPECT_EQ(module_status(1), KEVR_SET_CLOSED);
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "rw", 1), k) << err_msg;
  EXPECT_EQ(the_set()->status, KEVR_SET_R);
  EXPECT_EQ(module_status(0), KEVR_SET_R);
  // More modules: they open, and the set takes the new mode.
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, ZMB_DESCRIP | ZMB_INFO, "rw", 1), k) << err_msg;
  EXPECT_EQ(the_set()->status, KEVR_SET_RW);
  EXPECT_EQ(module_status(1), KEVR_SET_RW);
  EXPECT_EQ(zmb.loaded, ZMB_DESCRIP | ZMB_INFO);
}

// "WX" names no set state: the set keeps the state it has and the modules
// the open opens stay at status 1. (A closed set cannot be allocated for, so
// the set is open already.)
TEST_F(OpenTest, ModeWithoutASetStateOpensTheModulesAndLeavesTheState) {
  k = make_set();
  ASSERT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "R", 1), k) << err_msg;
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, ZMB_DESCRIP | ZMB_INFO, "WX", 1), k) << err_msg;
  EXPECT_EQ(the_set()->status, KEVR_SET_R);
  EXPECT_EQ(module_status(1), KEVR_MOD_OPEN);
  EXPECT_EQ(the_set()->openmask, ZMB_DESCRIP | ZMB_INFO);
}

TEST_F(OpenTest, RefusedOpens) {
  struct Case {
    const char* name;
    int setid, wanted;
    bool zmb;
    int loc, msg;
  };
  const Case cases[] = {
      {"a module outside the set", kSetid, ZMB_DESCRIP | ZMB_BAL_ANN, true, 1545, 608},
      {"no such set", 251, ZMB_DESCRIP, true, 1543, 500},
      {"no structure", kSetid, ZMB_DESCRIP, false, 9999, 1332},
  };
  k = make_set();
  ASSERT_EQ(kevr_closeroot(k), 0);
  for (const Case& c : cases) {
    // The open opens the root itself, and closes it again.
    kevr_testing::clear_reports();
    const int r = kevr_zmb_open(root.c_str(), c.setid, c.zmb ? &zmb : nullptr, c.wanted, "R", 1);
    EXPECT_EQ(r, -1) << c.name;
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.name << ": " << err_msg;
    EXPECT_EQ(config[k], nullptr) << c.name;
    // A root the caller holds open stays open, and no module opens.
    ASSERT_EQ(kevr_openroot(root.c_str(), "R"), k);
    give_reference(k);
    EXPECT_EQ(kevr_zmb_open(root.c_str(), c.setid, c.zmb ? &zmb : nullptr, c.wanted, "R", 1), -1) << c.name;
    ASSERT_NE(config[k], nullptr) << c.name;
    for (int i = 0; i < the_set()->moddesc.tabcount; ++i) EXPECT_EQ(module_status(i), KEVR_SET_CLOSED) << c.name;
    ASSERT_EQ(kevr_closeroot(k), 0);
  }
}

// An open that fails after loading the reference parts, or after allocating
// the modules, takes them out of the structure again: the next open, which
// starts from a new structure, would otherwise lose them.
TEST_F(OpenTest, AFailedOpenLeavesNothingInTheStructure) {
  k = make_set();
  auto expect_empty = [&](const char* what) {
    EXPECT_EQ(zmb.zmb_ca_ref.loaded, 0) << what;
    for (const auto& a : kevr_zmb::kCaRefArrays) EXPECT_EQ(zmb.zmb_ca_ref.*a.arr, nullptr) << what;
    EXPECT_EQ(zmb.loaded, 0) << what;
    EXPECT_EQ(zmb.descrip.obj_list, nullptr) << what;
  };
  // "WX" leaves the set closed, and a closed set cannot be allocated for.
  EXPECT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "WX", 1), -1);
  EXPECT_TRUE(reported(1546, 50)) << err_msg;
  expect_empty("allocation refused");
  // A module file that does not open: the modules were allocated.
  KEVR_SETMOD* sm = static_cast<KEVR_SETMOD**>(the_set()->moddesc.tab)[0];
  const std::string file = root + static_cast<KEVR_MODULE**>(config[k]->moddesc.tab)[sm->modnum]->filename;
  const std::string aside = file + ".aside";
  std::filesystem::rename(file, aside);
  kevr_testing::clear_reports();
  EXPECT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP | ZMB_INFO, "R", 1), -1);
  EXPECT_TRUE(reported(1548, 50)) << err_msg;
  expect_empty("module not opened");
  std::filesystem::rename(aside, file);
  // The same structure opens, and what it loads is the open's.
  the_set()->status = KEVR_SET_CLOSED;
  the_set()->openmask = 0;
  ASSERT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP | ZMB_INFO, "R", 1), k) << err_msg;
  EXPECT_EQ(zmb.zmb_ca_ref.loaded, 1);
  EXPECT_EQ(zmb.loaded, ZMB_DESCRIP | ZMB_INFO);
}

TEST_F(OpenTest, SetOfAnotherTypeIsRefused) {
  k = make_set();
  the_set()->settype = 1;
  EXPECT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "R", 1), -1);
  EXPECT_TRUE(reported(1544, 3306)) << err_msg;
  the_set()->settype = KEVR_SETTYPE_ZMB;
}

}  // namespace
}  // namespace zmbtest
