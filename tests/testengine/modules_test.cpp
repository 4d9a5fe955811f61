// Module images loaded side by side: separate globals, only the connection
// symbols exported, the stand-in's services reached through the anchors.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "fmtprobe.h"
#include "session.h"

namespace {

TEST(Modules, TwoImagesOfTheSameLibrariesKeepTheirOwnGlobals) {
  Session s;
  ASSERT_EQ(s.run("libname a qeletest '/x'; libname b qeletest '/y'; libname c qeletst2 '/z';\n"
                  "proc print data=a.state; proc print data=c.state;"),
            0);
  // Both modules link the same static probe library and the access library;
  // each image counts only its own assigns and keeps the access library's
  // root directory of its own last assign.
  EXPECT_EQ(s.take(),
            "NOTE: Libref A was assigned with engine QELETEST.\n"
            "NOTE: Libref B was assigned with engine QELETEST.\n"
            "NOTE: Libref C was assigned with engine QELETST2.\n"
            "Observations of A.STATE\n"
            "Obs  IMAGE     ASSIGNS  LIVELIBS  ROOTDIR\n"
            "  1  TESTENG1        2         2  /y\n"
            "Observations of C.STATE\n"
            "Obs  IMAGE     ASSIGNS  LIVELIBS  ROOTDIR\n"
            "  1  TESTENG2        1         1  /z\n");
}

TEST(Modules, ExportOnlyTheirConnectionSymbols) {
  for (const char* name : {"qeletest", "qeletst2"}) {
    std::string path = std::string(TESTENGINE_DIR) + "/" + name + ".so";
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dl, nullptr) << dlerror();
    EXPECT_NE(dlsym(dl, "mcn_main"), nullptr);
    EXPECT_NE(dlsym(dl, "mcn_table"), nullptr);
    EXPECT_NE(dlsym(dl, "mcn_image"), nullptr);
    for (const char* hidden : {"enginit", "yoeopen", "probe_assigns", "qel_svc", "_Z7enginitP11QEL_LOADRECiP12ENG_ROUTINESP8ENG_DESC",
                               "_Z13probe_assignsv"})
      EXPECT_EQ(dlsym(dl, hidden), nullptr) << name << " exports " << hidden;
    dlclose(dl);
  }
}

TEST(Modules, EngineNamesAreLookedUpAsModulesAndRegisterOnce) {
  Session s;
  std::string err;
  qelhost::Engine* e = s.host.engine("qeletest", err);
  ASSERT_NE(e, nullptr) << err;
  EXPECT_EQ(s.host.engine("QELETEST", err), e);  // one registration per engine
  EXPECT_EQ(e->name, "QELETEST");
  EXPECT_NE(e->load.attr, nullptr);
  EXPECT_EQ(e->load.frame, e->load.frame_early);
  EXPECT_EQ(e->result, 0);
  // Names that could leave the module directories never reach the loader.
  for (const char* bad : {"../qeletest", "qele/x", "", "TOOLONGNAME"}) {
    err.clear();
    EXPECT_EQ(s.host.engine(bad, err), nullptr) << bad;
    EXPECT_FALSE(err.empty());
  }
  EXPECT_EQ(s.host.load_module("qelenone", err), nullptr);
  EXPECT_NE(err.find("was not found"), std::string::npos);
}

TEST(Modules, FunctionLibraryGivesItsTableAndVectorAndMayAssignALibrary) {
  Session s;
  std::string err;
  qelhost::FmtLib* f = s.host.fmtlib("uwtprobe", err);
  ASSERT_NE(f, nullptr) << err;
  EXPECT_EQ(s.host.fmtlib("uwtprobe", err), f);
  auto* desc = static_cast<qelhost::FmtDescriptor*>(f->descriptor);
  ASSERT_EQ(desc->count, 2);
  const char* rows = static_cast<const char*>(desc->table);
  EXPECT_STREQ(rows, "TPROBED");
  EXPECT_STREQ(rows + 56, "TPROBES");
  EXPECT_EQ(rows[56 + 55], 9);
  // Request type 2 found no library of its engine and had QEL assign one.
  ASSERT_NE(s.host.library("_TPROBE"), nullptr);
  EXPECT_EQ(s.host.library("_TPROBE")->engine->name, "QELETEST");
  auto** vec = static_cast<void**>(f->routines);
  double a = 21, b = 0.5, r = 0;
  FMTPROBE_ARGS args{{&a, &b}};
  EXPECT_EQ(reinterpret_cast<FMTPROBE_FN>(vec[0])(&args, &r), 0);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(reinterpret_cast<FMTPROBE_FN>(vec[1])(&args, &r), 0);
  EXPECT_EQ(r, 21.5);
  // The stand-in's own calls by row give the same, and refuse a row the
  // table does not have.
  EXPECT_EQ(s.host.call_function(*f, 1, 21, 0.5, r), 0);
  EXPECT_EQ(r, 21.5);
  EXPECT_EQ(s.host.call_function(*f, 2, 21, 0.5, r), -1);
  EXPECT_EQ(s.host.call_function(*f, -1, 21, 0.5, r), -1);
  // An engine module has no kind-1 entry, and the reverse.
  EXPECT_EQ(s.host.fmtlib("qeletest", err), nullptr);
  EXPECT_EQ(s.host.engine("uwtprobe", err), nullptr);
}

TEST(Modules, RuleBreakingEnginesAreReportedThroughQelsMessages) {
  Session s;
  // The read flag without ENGNAM and ENGRED: registration fails with the
  // frame's text and the library is not assigned.
  EXPECT_EQ(s.run("libname x qeletbad '/x';"), 1);
  EXPECT_EQ(s.take(),
            "ERROR: The following engine routines are missing from the user-written engine: ENGNAM ENGRED . "
            "Execution cannot proceed.\n"
            "ERROR: Libref X was not assigned: engine QELETBAD did not register (result 0x80000805).\n");
  // Notes without a note after every read: a note request names the
  // routine QEL cannot use.
  ASSERT_EQ(s.run("libname n qeletnon '/x';"), 0);
  s.take();
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  ASSERT_EQ(s.host.open_member("n", "names", 1, m, err), 0) << err;
  QEL_DATAREQ dr{};
  EXPECT_EQ(s.host.data_request(*m, QEL_EV_YOEGET, QEL_REQ_NEXT, dr), 0);
  EXPECT_EQ(dr.note, nullptr);
  dr = QEL_DATAREQ{};
  EXPECT_EQ(s.host.data_request(*m, QEL_EV_YOENOTE, 0, dr), QEL_RC_UNSUPP);
  EXPECT_EQ(s.take(), "ERROR: The engine TESTENGN does not supply the routine ENGNOT.\n");
  s.host.close_member(m);
}

}  // namespace
