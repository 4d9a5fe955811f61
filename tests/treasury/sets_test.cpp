// Administration of treasury sets: creating them (and their root), adding and
// removing modules, deleting sets, and what a refused or failed change
// leaves of the root.
#include "trs_fixture.h"

namespace {

using kevr_testing::Bytes;
using kevr_testing::read_bytes;
using trstest::kOtherSetid;
using trstest::kSetid;
using trstest::TrsTest;

// These tests change the sets of a root on disk and then reopen the root to see what was really
// stored. SetUp configures the library but makes no root, so the first kevr_trs_newset of a test
// creates it. The state of a set is compared as one line of text from set_of, printed output is
// taken through stdout_of, and module files are looked up by name. The last test stands apart on
// the plain fixture because it needs a different library configuration.
class TrsSetsTest : public TrsTest {
 protected:
  void SetUp() override {
    TrsTest::SetUp();
    // Run after the base SetUp, which creates the db directory; the sets are left to the tests.
    ASSERT_NO_FATAL_FAILURE(init_library_from());
  }
  // The set `setid` of the root as its configuration file gives it: state,
  // module mask and member bits, or an empty text when the root has no such set.
  std::string set_of(int setid) {
    const int k = kevr_openroot(db.c_str(), "R");
    // Distinct from the empty text, so that a root that cannot be opened does not pass for a
    // deleted set.
    if (k < 0) return "no root";
    std::string out;
    const KEVR_TABLE_DESC& sd = config[k]->setdesc;
    for (int i = 0; i < sd.tabcount; ++i) {
      const KEVR_SET* s = static_cast<KEVR_SET**>(sd.tab)[i];
      // A deleted set can leave its slot in the table, so the status has to be checked as well as
      // the id.
      if (s->setid != setid || s->status == KEVR_STATUS_DELETED) continue;
      out = "slot " + std::to_string(i) + " status " + std::to_string(s->status) + " mask " +
            std::to_string(s->modmask) + " members";
      const auto* const* mt = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
      // Bits are listed in table order, so the text also pins the order of the members. Mask and
      // members are printed separately because they can differ.
      for (int j = 0; j < s->moddesc.tabcount; ++j) out += " " + std::to_string(mt[j]->modbit);
    }
    kevr_closeroot(k);
    return out;
  }
  // The text is the return value and the code goes out through rc, so the caller does its checks
  // after the capture has ended. Adding and removing share the signature of f.
  std::string stdout_of(int* rc, int (*f)(const char*, int, int), int setid, int mask) {
    testing::internal::CaptureStdout();
    *rc = f(db.c_str(), setid, mask);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(TrsSetsTest, NewSetMakesTheRootOnceAndRefusesASecondSetOfTheId) {
  // The result is 1 when the call also made the root, 0 when it added a set to an existing one and
  // 2 when the set id is taken.
  EXPECT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP | TRS_YIELD_DLY), 1) << err_msg;
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 3 members 1 2");
  // A module file is named after its module: blanks become underscores and "_mod_" and the module
  // id follow, so "trs descrip" with id 6001 gives this name.
  EXPECT_TRUE(exists("db/trs_descrip_mod_6001.bin"));
  EXPECT_TRUE(exists("db/trs_yield_dly_mod_6010.bin"));
  EXPECT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP), 2);
  EXPECT_TRUE(reported(1530, 560)) << err_msg;
  // A mask that meets no member of the set type: a set without members.
  EXPECT_EQ(kevr_trs_newset(db.c_str(), kOtherSetid, TRS_YIELD_DLY), 0) << err_msg;
  EXPECT_EQ(set_of(kOtherSetid), "slot 1 status 2 mask 2 members");
}

TEST_F(TrsSetsTest, AddingAndRemovingModules) {
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP), 1) << err_msg;
  int rc = 0;
  std::string out = stdout_of(&rc, kevr_trs_add_toset, kSetid, TRS_QUOTE_DLY | TRS_INDEX_MTH);
  ASSERT_EQ(rc, 0) << err_msg;
  EXPECT_EQ(out,
            "Module: 'trs quote dly' modid: 6020  Added to Set: 'Treasury Set' setid: 100 \n"
            "Module: 'trs index mth' modid: 6060  Added to Set: 'Treasury Set' setid: 100 \n"
            " set_wanted = 69\n");
  // The new mask is the old one with both bits added: 1 + 4 + 64 = 69.
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 69 members 1 4 64");

  // A module the set has already: refused before anything is added.
  out = stdout_of(&rc, kevr_trs_add_toset, kSetid, TRS_YIELD_DLY | TRS_QUOTE_DLY);
  EXPECT_EQ(rc, -1);
  // The yield module alone could have been added, but one module already present refuses the whole
  // request before any line is printed.
  EXPECT_EQ(out, "");
  EXPECT_TRUE(reported(4224, 1153)) << err_msg;
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 69 members 1 4 64");
  // An empty mask is no error and changes nothing.
  EXPECT_EQ(kevr_trs_add_toset(db.c_str(), kSetid, 0), 0);

  // Removal is more lenient than adding: the yield module, which the set lacks, is passed over and
  // only the quote module goes, 69 - 4 = 65.
  out = stdout_of(&rc, kevr_trs_del_fromset, kSetid, TRS_QUOTE_DLY | TRS_YIELD_DLY);
  ASSERT_EQ(rc, 0) << err_msg;
  EXPECT_EQ(out, "Module: 'trs quote dly' modid: 6020 Deleted from Set: 'Treasury Set' setid: 100 \n");
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 65 members 1 64");
  EXPECT_FALSE(exists("db/trs_quote_dly_mod_6020.bin"));
  out = stdout_of(&rc, kevr_trs_del_fromset, kSetid, TRS_YIELD_DLY);
  EXPECT_EQ(out, "No Modules Deleted from Set: 'Treasury Set' setid: 100 \n");
}

TEST_F(TrsSetsTest, ASetLeftWithoutModulesIsDeletedAndItsSlotReused) {
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP | TRS_YIELD_DLY), 1) << err_msg;
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kOtherSetid, TRS_DESCRIP), 0) << err_msg;
  testing::internal::CaptureStdout();
  // The mask names all seven modules though the set has two. Removing the last member deletes the
  // set itself.
  ASSERT_EQ(kevr_trs_del_fromset(db.c_str(), kSetid, TRS_ALL_MODULES), 0) << err_msg;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(set_of(kSetid), "");
  EXPECT_FALSE(exists("db/trs_descrip_mod_6001.bin"));
  // The root exists already, hence 0. The set comes back in slot 0, ahead of the other set in slot
  // 1, instead of lengthening the table.
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_QUOTE_DLY), 0) << err_msg;
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 4 members 4");

  ASSERT_EQ(kevr_trs_delset(db.c_str(), kOtherSetid), 0) << err_msg;
  EXPECT_EQ(set_of(kOtherSetid), "");
  EXPECT_FALSE(exists("db/other_descrip_mod_7001.bin"));
  // A deleted set is no longer found by its id, so deleting it twice fails.
  EXPECT_EQ(kevr_trs_delset(db.c_str(), kOtherSetid), -1);
  EXPECT_TRUE(reported(1483, 500)) << err_msg;
}

TEST_F(TrsSetsTest, AnOpenSetIsNeitherReducedNorDeleted) {
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP | TRS_YIELD_DLY), 1) << err_msg;
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  // Only the descriptor is open, yet the yield module cannot be removed either: any open module
  // protects the whole set.
  EXPECT_EQ(kevr_trs_del_fromset(db.c_str(), kSetid, TRS_YIELD_DLY), -1);
  EXPECT_TRUE(reported(772, 690)) << err_msg;
  EXPECT_EQ(kevr_trs_delset(db.c_str(), kSetid), -1);
  EXPECT_TRUE(reported(1484, 690)) << err_msg;
  // Refused calls keep the root the open holds.
  ASSERT_NE(config[k], nullptr);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  // Read after the close, this shows that neither refusal reached the configuration file.
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 3 members 1 2");
}

TEST_F(TrsSetsTest, AChangeThatFailsPartWayLeavesTheRootAsItWas) {
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP), 1) << err_msg;
  // Comparing the raw bytes catches changes that the text of set_of does not show.
  const Bytes before = read_bytes(db + "kevr_config.bin");
  // The second new module's file is there already, so its creation fails
  // after the first module was made.
  kevr_testing::write_text(db + "trs_index_mth_mod_6060.bin", "in the way");
  int rc = 0;
  const std::string out = stdout_of(&rc, kevr_trs_add_toset, kSetid, TRS_QUOTE_DLY | TRS_INDEX_MTH);
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(reported(4228, 50)) << err_msg;
  EXPECT_EQ(read_bytes(db + "kevr_config.bin"), before);
  // The quote module was created before the failure, so its file has to be taken away again.
  EXPECT_FALSE(exists("db/trs_quote_dly_mod_6020.bin"));
  EXPECT_EQ(set_of(kSetid), "slot 0 status 2 mask 1 members 1");
  // Only the failed module is ruled out of the output; whether the first one was announced is left
  // open.
  EXPECT_EQ(out.find("index mth"), std::string::npos);

  // Without an alternative init directory nothing is made at all.
  ovu_altinitdir[0] = '\0';
  EXPECT_EQ(kevr_trs_newset(db.c_str(), kOtherSetid, TRS_DESCRIP), -1);
  // The earlier snapshot still serves, because the failed addition left the file as it was.
  EXPECT_EQ(read_bytes(db + "kevr_config.bin"), before);
  EXPECT_FALSE(exists("db/other_descrip_mod_7001.bin"));
}

TEST_F(TrsSetsTest, ModulesAreBuiltFromTheirModuleType) {
  ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_DESCRIP), 1) << err_msg;
  const int k = kevr_openroot(db.c_str(), "RW");
  ASSERT_GE(k, 0) << err_msg;
  int idx = -1;
  // kevr_trs_modload takes the position in the type table as well as the module id, so the
  // position is looked up first.
  for (int i = 0; i < conf_init.nummodtypes; ++i)
    if (conf_init.modtypes[i].modtype == 6010) idx = i;
  ASSERT_GE(idx, 0);
  KEVR_MODULE* mod = nullptr;
  ASSERT_EQ(kevr_trs_modload(k, idx, 6010, &mod), 0) << err_msg;
  EXPECT_STREQ(mod->filename, "trs_yield_dly_mod_6010.bin");
  EXPECT_EQ(mod->status, KEVR_SET_CLOSED);
  EXPECT_EQ(mod->pathkind, 2);
  EXPECT_EQ(mod->setcount, 0);
  int n = 0;
  // Counts the templates while checking their kind. Module 6010 is described with 2 double, 1
  // integer, 1 data-code and 1 text series, which makes 5.
  for (const KEVR_OBJ_ELEM* e = mod->objs; e != nullptr; e = e->next, ++n) EXPECT_EQ(e->kind, KEVR_OBJ_TS);
  EXPECT_EQ(n, 5);
  const auto* ts = static_cast<const KEVR_TIMESERIES*>(mod->objs->obj);
  EXPECT_EQ(ts->arrtype, KEVR_ELEM_DOUBLE);
  EXPECT_EQ(ts->size, 8);
  EXPECT_EQ(ts->arr, nullptr);  // a template holds no data
  // The caller owns both the module and its templates. The list goes first, since its head is read
  // from the module.
  kevr_free_templates(mod->objs);
  std::free(mod);
  // One past the last position, the smallest index that must be refused.
  EXPECT_EQ(kevr_trs_modload(k, conf_init.nummodtypes, 6010, &mod), -1);
  EXPECT_TRUE(reported(1520, 640)) << err_msg;
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
}

}  // namespace

namespace {

TEST_F(TrsTest, ASetIdWhoseTypeCodeHasNoSetTypeIsRefused) {
  init_library(
      "maxroots 4\nmaxmods 8\nmaxsets 4\nmaxcals 4\nmaxscnds 2\nmaxkeys 100\nlogflag 0\naddrbufsize 4096\n"
      "numsetids 1\n130 135 Strange Set\n");
  // Without this directory kevr_trs_newset fails earlier for another reason, and the report on the
  // set type would not be reached.
  std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", dir.c_str());
  EXPECT_EQ(kevr_trs_newset(db.c_str(), 130, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(1533, 570)) << err_msg;
  const int k = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(k, 0) << err_msg;
  // After the refusal the root can be opened and lists no set at all, not even a deleted one.
  EXPECT_EQ(config[k]->setdesc.tabcount, 0);
  kevr_closeroot(k);
}

}  // namespace
