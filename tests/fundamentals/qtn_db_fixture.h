// Fundamentals roots built with the test-database builder for the tests of
// opening, reading, writing and the structure routines: fresh library state
// over a temporary directory, the build's message file, reports gathered.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "dbb_catalog.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace qtn_testing {

using kevr_testing::clear_reports;
using kevr_testing::nothing_reported;
using kevr_testing::reported;
using kevr_testing::reported_at;

// Three companies: 1004 and 1013 link to PERMNO 10001 one after the other,
// 1020 to PERMNO 10002; 1013 also has an excluded link to 10007.
inline const char kCompanies[] =
    "qtnset annual=1994,8 items=3 ftnts=1\n"
    "company 1004\n"
    "header permno=10001 permco=20001 coname=\"ORCHARD TOOLS\" ticker=ORCH\n"
    "name chgdt=19950101 chgenddt=99999999 coname=\"ORCHARD TOOLS\" ticker=ORCH\n"
    "link linkdt=19950101 linkenddt=19981231 permno=10001 permco=20001 linktype=LC linkprim=P\n"
    "annual 1995 fyr=6 items=120.5,14.25,3 ftnts=AB\n"
    "annual 1996 fyr=6 items=131,15.5,3\n"
    "quarter 1996 1 fyr=6 items=30,3.5,0.8\n"
    "seg kind=prod year=1996 fyr=6 value=80 text=HAND\n"
    "seg kind=prod year=1996 fyr=6 value=51 text=POWER\n"
    "end\n"
    "company 1013\n"
    "header permno=10001 permco=20001 coname=\"ORCHARD HOLDINGS\" ticker=ORHD\n"
    "link linkdt=19990101 linkenddt=99999999 permno=10001 permco=20001 linktype=LU linkprim=P\n"
    "link linkdt=19990101 linkenddt=99999999 permno=10007 permco=20007 linktype=LX linkprim=J\n"
    "annual 1999 fyr=12 items=150,17,4\n"
    "end\n"
    "company 1020\n"
    "header permno=10002 permco=20002 coname=\"BRAMBLE\"\n"
    "link linkdt=19940101 linkenddt=99999999 permno=10002 permco=20002 linktype=LC linkprim=P\n"
    "end\n";

class QtnDb : public kevr_testing::FreshLibraryTest {
 protected:
  QtnDb() : FreshLibraryTest("kevr_qtntest_", true) {}
  std::string root;  // ends in '/'
  kevr_dbb::InitOptions opt;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);  // reports carry location and message number
  }
  void TearDown() override {
    // Every root a test left open goes before the library state is reset.
    for (int i = 0; config != nullptr && i < max_num_roots; ++i)
      if (config[i] != nullptr) kevr_closeroot(i);
    FreshLibraryTest::TearDown();
  }

  // The library directory of the layout (init text `init` when given) and
  // the library initialised from it.
  void init_db_library(const std::string& init = "") {
    opt.with_qtn = true;
    opt.qtn_set.years = 8;
    opt.qtn_set.first_year = 1994;
    opt.qtn_set.items = 3;
    opt.qtn_set.ftnts = 1;
    opt.daily_periods = 400;
    opt.monthly_periods = 120;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", opt, init));
    err_msg[0] = '\0';
    root = dir + "db/";
    std::filesystem::create_directory(root);
  }
  std::string init_text() const { return kevr_dbb::init_file_text(opt); }
  // The init text of the layout's catalog after `edit` changed it.
  std::string init_text(const std::function<void(kevr_dbb::Catalog&)>& edit) const {
    kevr_dbb::Catalog c = kevr_dbb::catalog_for(opt);
    edit(c);
    std::sort(c.objects.begin(), c.objects.end(), [](const kevr_dbb::CatModObject& a, const kevr_dbb::CatModObject& b) {
      return a.modid != b.modid ? a.modid < b.modid : a.objseq < b.objseq;
    });
    return kevr_dbb::init_file_text(c);
  }

  // A fresh library state of this test's directory, its messages from the
  // build's message file.
  void reset_library() {
    kevr_reset_for_tests();
    kevr_set_messaging_dir(dir.c_str());
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
  }

  // Builds set 200 of `root` from a description text.
  void build(const std::string& text = kCompanies) {
    ASSERT_NO_FATAL_FAILURE(kevr_testing::build_set(root, text, KEVR_QTN_SETID));
    err_msg[0] = '\0';
  }
  void init_and_build(const std::string& text = kCompanies) {
    ASSERT_NO_FATAL_FAILURE(init_db_library());
    ASSERT_NO_FATAL_FAILURE(build(text));
  }
};

// A QtnDb with the set open in root `k` and structure `q`, both released
// after each test.
class QtnDbSet : public QtnDb {
 protected:
  int k = -1;
  KEVR_QTN q{};
  // Opens set 200 of the root (with `q` unless `with_structure` is false).
  void open(int wanted, const char* mode, bool with_structure = true) {
    k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, with_structure ? &q : nullptr, wanted, mode, 0);
    ASSERT_GE(k, 0) << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    if (k >= 0) kevr_qtn_close(k, KEVR_QTN_SETID, &q);
    kevr_qtn_free_qtn(&q, 0);
    QtnDb::TearDown();
  }
};

}  // namespace qtn_testing
