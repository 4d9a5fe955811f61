// The environment a user sets, through the `qel` command and the real
// modules: a variable that is missing, or a library directory that is not
// one, is one ERROR line in QEL's log that names it, alike from both data
// engines, and nothing reaches standard error; a date routine that cannot
// find its calendars names KEVRDB_QELCAL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "kevr_testing.h"

namespace sectest {
namespace {

struct QelRun {
  std::string out, err;
};

// Runs `program` with exactly the variables `env` (NAME=value each) and PATH.
QelRun run_qel(const std::vector<std::string> &env, const std::string &program) {
  const std::string dir = databases().dir;
  kevr_testing::write_text(dir + "env.qel", program);
  std::string cmd = "cd '" + dir + "' && env -i PATH=/usr/bin:/bin";
  for (const std::string &e : env) cmd += " '" + e + "'";
  cmd += std::string(" '") + QEL_EXE + "' env.qel >env.out 2>env.err";
  (void)std::system(cmd.c_str());
  return {kevr_testing::read_text(dir + "env.out"), kevr_testing::read_text(dir + "env.err")};
}

std::vector<std::string> errors(const std::string &out) {
  std::vector<std::string> r;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("ERROR: ", 0) == 0 && l.find("was not assigned") == std::string::npos &&
        l.find("could not be opened") == std::string::npos)
      r.push_back(l);
  return r;
}

bool has(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

TEST(Environment, EachMissingVariableIsOneLineFromBothEngines) {
  const Databases &db = databases();
  const std::string lib = "KEVR_LIB=" + db.lib, root = "KEVR_ENV_ROOT=" + db.stk, elog = "KEVR_ENV_ELOG=" + db.dir,
                    ulog = "KEVR_ENV_ULOG=" + db.dir, qelcal = "KEVRDB_QELCAL=" + db.cal;
  const std::string program = "libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC' permno=10001;\n" +
                              "proc print data=m.prices;\n" + "libname s qelekevr '" + db.stk +
                              "' SETID=10 PERMNO=10001;\nproc print data=s.prc;\n";
  struct Case {
    std::vector<std::string> env;
    std::string named;          // what each engine's one line names
    bool merged_reads;          // the merged-database engine does not need the variable
  } cases[] = {
      {{root, elog, ulog, qelcal}, "The environment variable KEVR_LIB is not set", false},
      {{lib, elog, ulog, qelcal}, "The environment variable KEVR_ENV_ROOT is not set", true},
      {{lib, root, ulog, qelcal}, "The environment variable KEVR_ENV_ELOG is not set", false},
      {{lib, root, elog, qelcal}, "The environment variable KEVR_ENV_ULOG is not set", false},
      {{"KEVR_LIB=" + db.stk, root, elog, ulog, qelcal}, "KEVR_LIB names " + db.stk + ", which holds no readable kevr_error_msg.dat", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.named);
    const QelRun r = run_qel(c.env, program);
    EXPECT_EQ(r.err, "");
    const auto e = errors(r.out);
    ASSERT_EQ(e.size(), c.merged_reads ? 1u : 2u) << r.out;
    for (const std::string &line : e) EXPECT_TRUE(has(line, c.named)) << r.out;
    EXPECT_EQ(has(r.out, "Observations of M.PRICES\nObs"), c.merged_reads) << r.out;
  }
  // With all of them both engines read.
  const QelRun r = run_qel({lib, root, elog, ulog, qelcal}, program);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(errors(r.out).empty()) << r.out;
  EXPECT_TRUE(has(r.out, "Observations of S.PRC\nObs")) << r.out;
}

TEST(Environment, DateRoutinesWithoutTheirCalendarsNameKevrdbQelcal) {
  const Databases &db = databases();
  const std::vector<std::string> env = {"KEVR_LIB=" + db.lib, "KEVR_ENV_ROOT=" + db.stk, "KEVR_ENV_ELOG=" + db.dir,
                                        "KEVR_ENV_ULOG=" + db.dir};
  for (const std::string &qelcal : {std::string(), "KEVRDB_QELCAL=" + db.lib}) {
    std::vector<std::string> e = env;
    if (!qelcal.empty()) e.push_back(qelcal);
    const QelRun r = run_qel(e, "%put %sysfunc(putn(3, KEVRDTD8.));\n");
    EXPECT_EQ(r.err, "");
    const auto lines = errors(r.out);
    ASSERT_FALSE(lines.empty()) << r.out;
    int naming = 0;
    for (const std::string &l : lines) naming += has(l, "set KEVRDB_QELCAL to a database root");
    EXPECT_EQ(naming, 1) << r.out;
    EXPECT_TRUE(has(r.out, qelcal.empty() ? "(it is not set)" : "(it names " + db.lib + ")")) << r.out;
  }
}

}  // namespace
}  // namespace sectest
