// Adding modules to a ZMB set and taking them out: the module files, the set's
// members and mask, the lines printed, modules another set still uses, a set
// left without modules, and changes refused or failing part way, which leave
// the stored configuration as it was.
#include <filesystem>
#include <string>

#include "zmb_db.h"

namespace zmbtest {
namespace {

class MemberTest : public ZmbDbTest {
 protected:
  void SetUp() override {
    ZmbDbTest::SetUp();
    ASSERT_EQ(kevr_zmb_newset(root.c_str(), kSetid, ZMB_DESCRIP | ZMB_DES_ANN), 1) << err_msg;
    clear_reports();
  }
  static void clear_reports() { kevr_testing::clear_reports(); }
  kevr_testing::Bytes stored_config() const { return kevr_testing::read_bytes(root + "kevr_config.bin"); }
  bool has_file(const std::string& name) const { return kevr_testing::list_dir(root).count(name) != 0; }

  // The set as the stored configuration holds it, looked at through a root
  // opened for reading.
  struct SetView {
    int status = 0, mask = 0, members = 0;
  };
  SetView stored_set() const {
    SetView v;
    const int r = kevr_openroot(root.c_str(), "R");
    EXPECT_GE(r, 0);
    if (r < 0) return v;
    const KEVR_SET* s = static_cast<KEVR_SET**>(config[r]->setdesc.tab)[0];
    v = SetView{s->status, s->modmask, s->moddesc.tabcount};
    kevr_closeroot(r);
    return v;
  }
  // Runs the change with standard output captured; its result and the lines.
  template <class F>
  static std::pair<int, std::string> printed(F f) {
    testing::internal::CaptureStdout();
    const int rc = f();
    return {rc, testing::internal::GetCapturedStdout()};
  }
};

TEST_F(MemberTest, AddCreatesTheModulesAndNamesEach) {
  auto [rc, out] = printed([&] { return kevr_zmb_add_toset(root.c_str(), kSetid, ZMB_INFO | ZMB_SEC); });
  ASSERT_EQ(rc, 0) << err_msg;
  EXPECT_TRUE(has_file("zmb_info_mod_5002.bin"));
  EXPECT_TRUE(has_file("zmb_sec_mod_5100.bin"));
  EXPECT_NE(out.find("modid: 5002  Added to Set: 'ZMB Set' setid: 250"), std::string::npos) << out;
  EXPECT_NE(out.find(" set_wanted = " + std::to_string(ZMB_DESCRIP | ZMB_INFO | ZMB_DES_ANN | ZMB_SEC)),
            std::string::npos)
      << out;
  const SetView v = stored_set();
  EXPECT_EQ(v.mask, ZMB_DESCRIP | ZMB_INFO | ZMB_DES_ANN | ZMB_SEC);
  EXPECT_EQ(v.members, 4);
  EXPECT_EQ(kevr_zmb_add_toset(root.c_str(), kSetid, 0), 0);
}

TEST_F(MemberTest, AddOfAModuleTheSetHasChangesNothing) {
  const kevr_testing::Bytes before = stored_config();
  EXPECT_EQ(kevr_zmb_add_toset(root.c_str(), kSetid, ZMB_INFO | ZMB_DES_ANN), -1);
  EXPECT_TRUE(reported(4224, 1153)) << err_msg;
  EXPECT_FALSE(has_file("zmb_info_mod_5002.bin"));
  EXPECT_EQ(stored_config(), before);
}

TEST_F(MemberTest, AddOfAModuleTheSetTypeDoesNotDefineCreatesNothing) {
  auto [rc, out] = printed([&] { return kevr_zmb_add_toset(root.c_str(), kSetid, ZMB_BAL_ANN); });
  EXPECT_EQ(rc, 0) << err_msg;
  EXPECT_EQ(out, " set_wanted = " + std::to_string(ZMB_DESCRIP | ZMB_DES_ANN) + "\n");
  EXPECT_EQ(stored_set().members, 2);
}

// The second module cannot be made (a directory holds its file's name): the
// first one made is not kept either.
TEST_F(MemberTest, AddFailingPartWayLeavesTheRootAsItWas) {
  const kevr_testing::Bytes before = stored_config();
  std::filesystem::create_directory(root + "zmb_sec_mod_5100.bin");
  auto [rc, out] = printed([&] { return kevr_zmb_add_toset(root.c_str(), kSetid, ZMB_INFO | ZMB_SEC); });
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(reported(4227, 50) || reported(4228, 50)) << err_msg;
  EXPECT_EQ(stored_config(), before);
  EXPECT_FALSE(has_file("zmb_info_mod_5002.bin"));
}

TEST_F(MemberTest, DeleteKeepsTheFileOfAModuleAnotherSetUses) {
  // Another set's member counts on the des_ann module too.
  const int r = kevr_openroot(root.c_str(), "RW");
  ASSERT_GE(r, 0);
  auto** mods = static_cast<KEVR_MODULE**>(config[r]->moddesc.tab);
  for (int i = 0; i < config[r]->moddesc.tabcount; ++i)
    if (mods[i]->modid == ZMB_DES_ANN_ID) mods[i]->setcount = 2;
  ASSERT_EQ(kevr_closeroot(r), 0);
  auto [rc, out] = printed([&] { return kevr_zmb_del_fromset(root.c_str(), kSetid, ZMB_DES_ANN); });
  ASSERT_EQ(rc, 0) << err_msg;
  EXPECT_NE(out.find("modid: 5003 Deleted from Set: 'ZMB Set' setid: 250"), std::string::npos) << out;
  EXPECT_TRUE(has_file("zmb_des_ann_mod_5003.bin"));
  const SetView v = stored_set();
  EXPECT_EQ(v.mask, ZMB_DESCRIP);
  EXPECT_EQ(v.members, 1);
  EXPECT_EQ(v.status, KEVR_SET_CLOSED);
}

TEST_F(MemberTest, SetLeftWithoutModulesIsDeleted) {
  ASSERT_EQ(kevr_zmb_del_fromset(root.c_str(), kSetid, ZMB_DESCRIP | ZMB_DES_ANN), 0) << err_msg;
  EXPECT_FALSE(has_file("zmb_descrip_mod_5001.bin"));
  EXPECT_FALSE(has_file("zmb_des_ann_mod_5003.bin"));
  const SetView v = stored_set();
  EXPECT_EQ(v.status, KEVR_STATUS_DELETED);
  EXPECT_EQ(v.members, 0);
  auto [rc, out] = printed([&] { return kevr_zmb_del_fromset(root.c_str(), kSetid, ZMB_OPSEG); });
  EXPECT_EQ(rc, -1);  // a deleted set is no set
}

TEST_F(MemberTest, DeleteNeedsAClosedSetAndAnExistingOne) {
  const kevr_testing::Bytes before = stored_config();
  KEVR_ZMB zmb{};
  const int r = kevr_openroot(root.c_str(), "RW");
  ASSERT_GE(r, 0);
  give_reference(r);
  ASSERT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "R", 1), r) << err_msg;
  EXPECT_EQ(kevr_zmb_del_fromset(root.c_str(), kSetid, ZMB_DES_ANN), -1);
  EXPECT_TRUE(reported(772, 690)) << err_msg;
  ASSERT_EQ(kevr_zmb_close(r, kSetid, &zmb), 0);
  if (config[r] != nullptr) kevr_closeroot(r);
  EXPECT_EQ(kevr_zmb_del_fromset(root.c_str(), 251, ZMB_DES_ANN), -1);
  EXPECT_TRUE(reported(771, 500));
  EXPECT_EQ(stored_set().mask, ZMB_DESCRIP | ZMB_DES_ANN);
  auto [rc, out] = printed([&] { return kevr_zmb_del_fromset(root.c_str(), kSetid, ZMB_OPSEG); });
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("No Modules Deleted from Set: 'ZMB Set' setid: 250"), std::string::npos) << out;
  (void)before;
}

}  // namespace
}  // namespace zmbtest
