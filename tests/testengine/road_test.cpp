// QEL's order of calls through the frame into the test engine, as the
// stand-in drives it: assign, open, describe, read, position, note, reopen,
// close, walks, de-assign, termination; and allocation failures.
#include <gtest/gtest.h>

#include <cstring>

#include "session.h"

namespace {

// The engine's call log, read back through its CALLLOG member.
std::vector<std::string> call_log(Session& s, const char* libref) {
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  std::vector<std::string> log;
  if (s.host.open_member(libref, "CALLLOG", 1, m, err) != 0) return log;
  std::vector<unsigned char> rows;
  long long n = 0;
  s.host.read(*m, -1, rows, n);
  for (long long i = 0; i < n; ++i) {
    std::string call(reinterpret_cast<const char*>(rows.data() + i * m->reclen + 8), 48);
    call.erase(call.find_last_not_of(' ') + 1);
    log.push_back(call);
  }
  s.host.close_member(m);
  return log;
}

TEST(Road, LibnameAndMemberCallsReachTheEngineInQelsOrder) {
  Session s;
  ASSERT_EQ(s.run("libname t qeletest '/x' ROWS=2 LABEL='L' REFUSE=0; proc print data=t.prices;"), 0);
  std::vector<std::string> log = call_log(s, "T");
  // The options arrive as parallel lists in the order written; the member
  // is opened, described, rewound, read to its end and closed. The log ends
  // where the CALLLOG member was opened to read it. "entry" first shows that
  // each session gets a fresh module image.
  std::vector<std::string> want = {"entry", "ENGASG T 2 1", "  ROWS=2", "  REFUSE=0", "  LABEL='L'",
                                   "ENGOPN PRICES 0", "ENGNAM PRICES", "ENGPNT d", "ENGCLS 0 0",
                                   "ENGOPN CALLLOG 0"};
  EXPECT_EQ(log, want);
}

TEST(Road, PositioningAndNotesThroughDataRequests) {
  Session s;
  ASSERT_EQ(s.run("libname t qeletest '/x' ROWS=6;"), 0);
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  ASSERT_EQ(s.host.open_member("t", "prices", 1, m, err), 0) << err;
  auto permno = [&](const QEL_DATAREQ& dr) {
    double v;
    std::memcpy(&v, dr.obs, 8);
    return int(v);
  };
  QEL_DATAREQ dr{};
  struct Step {
    int slot, type;
    int32_t rc;
    int permno;  // -1: no observation to check
  } steps[] = {
      {QEL_EV_YOEGET, QEL_REQ_NEXT, 0, 10000},   {QEL_EV_YOEGET, QEL_REQ_NEXT, 0, 10001},
      {QEL_EV_YOEGET, QEL_REQ_NEXT, 0, 10002},   {QEL_EV_YOEGET, QEL_REQ_PREV, 0, 10001},
      {QEL_EV_YOEGET, QEL_REQ_CURRENT, 0, 10001}, {QEL_EV_YOEGET, QEL_REQ_START, 0, 10000},
      {QEL_EV_YOEGET, QEL_REQ_SAMEOBS, QEL_RC_UNSUPP, -1}, {QEL_EV_YOEGET, 6, QEL_RC_BADREQ, -1},
      {QEL_EV_YOEPNT, QEL_REQ_NOTE, QEL_RC_UNSUPP, -1},  // no point by note in this engine
  };
  for (const Step& st : steps) {
    dr = QEL_DATAREQ{};
    int32_t rc = s.host.data_request(*m, st.slot, st.type, dr);
    EXPECT_EQ(rc, st.rc) << "type " << st.type;
    if (st.permno >= 0 && rc == 0) {
      EXPECT_EQ(permno(dr), st.permno) << "type " << st.type;
      // Every read leaves the note of the new position in the member's buffer.
      ASSERT_NE(dr.note, nullptr);
      EXPECT_STREQ(static_cast<const char*>(dr.note), ("N=" + std::to_string(st.permno - 10000)).c_str());
    }
  }
  // Type 2 with QEL's own text positions by that text; a NULL text reads on.
  dr = QEL_DATAREQ{};
  dr.postext = "N=4";
  EXPECT_EQ(s.host.data_request(*m, QEL_EV_YOEGET, QEL_REQ_TEXT, dr), 0);
  EXPECT_EQ(permno(dr), 10004);
  dr = QEL_DATAREQ{};
  EXPECT_EQ(s.host.data_request(*m, QEL_EV_YOEGET, QEL_REQ_TEXT, dr), 0);
  EXPECT_EQ(permno(dr), 10005);
  dr = QEL_DATAREQ{};
  void* before = &dr;
  dr.note = before;
  EXPECT_EQ(s.host.data_request(*m, QEL_EV_YOEGET, QEL_REQ_NEXT, dr), QEL_RC_END);
  EXPECT_EQ(dr.note, before);  // no note at the end of data

  // A reopen keeps the handle and the variables.
  void* handle = m->open.member;
  EXPECT_EQ(s.host.reopen(*m, 1), 0);
  EXPECT_EQ(m->open.member, handle);
  ASSERT_EQ(m->vars.size(), 4u);
  EXPECT_EQ(m->vars[3].name, "PRC");
  std::vector<unsigned char> rows;
  long long n = 0;
  EXPECT_EQ(s.host.read(*m, -1, rows, n), 0);
  EXPECT_EQ(n, 6);
  int64_t nobs = 0;
  EXPECT_EQ(s.host.info(*m, 2, &nobs), 0);
  EXPECT_EQ(nobs, int64_t(1) << 53);
  s.host.close_member(m);
  s.host.terminate();
  EXPECT_EQ(s.host.pools().double_frees(), 0);
  EXPECT_EQ(s.host.pools().live_blocks_total(), 0u);
}

TEST(Road, WalksListMembersAndAnAbandonedWalkDoesNotHijackOpens) {
  Session s;
  ASSERT_EQ(s.run("libname t qeletest '/x';"), 0);
  std::vector<std::pair<std::string, std::string>> members;
  std::string err;
  // QEL stops after the first member and closes the walk.
  ASSERT_EQ(s.host.walk("t", members, err, 1), 0) << err;
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].first, "PRICES");
  std::unique_ptr<qelhost::OpenMember> m;
  ASSERT_EQ(s.host.open_member("t", "names", 1, m, err), 0) << err;
  ASSERT_EQ(m->vars.size(), 2u);
  EXPECT_EQ(m->vars[1].name, "COMNAM");
  s.host.close_member(m);
  members.clear();
  ASSERT_EQ(s.host.walk("t", members, err), 0);
  EXPECT_EQ(members.size(), 4u);
  EXPECT_EQ(members.back(), (std::pair<std::string, std::string>{"STATE", "DATA"}));
  EXPECT_EQ(s.host.exists("t", "names", err), 0);
  EXPECT_EQ(s.host.exists("t", "nothere", err), QEL_RC_NOMEMBER);
}

TEST(Road, MemberOpenedDuringAWalkLeavesTheFramesPoolAlone) {
  // While a walk stands on a member, yoeopen answers with the walk's own
  // handle and names the frame's pool as the member pool. The stand-in
  // deletes only the pool it made for the open; the frame's pool lives on
  // until termination, and the walk goes on.
  Session s;
  ASSERT_EQ(s.run("libname t qeletest '/x';"), 0);
  qelhost::Library* lib = s.host.library("t");
  ASSERT_NE(lib, nullptr);
  qelhost::Engine* e = lib->engine;
  auto ydedopn = reinterpret_cast<QEL_YDEDOPN_FN>(e->slot(QEL_EV_YDEDOPN));
  auto ydedrd = reinterpret_cast<QEL_YDEDRD_FN>(e->slot(QEL_EV_YDEDRD));
  auto ydedcls = reinterpret_cast<QEL_YDEDCLS_FN>(e->slot(QEL_EV_YDEDCLS));
  QEL_LIBREC rec = lib->handle.rec;
  QEL_DIRREQ dir{&rec, nullptr};
  ASSERT_EQ(ydedopn(e->frame, &dir), QEL_RC_DIROPEN);
  QEL_NAME32 name{};
  char type[8];
  ASSERT_EQ(ydedrd(dir.walk, &name, type), 0);
  ASSERT_EQ(std::string(name.text, size_t(name.len)), "PRICES");

  const size_t pools = s.host.pools().live_pools();
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  ASSERT_EQ(s.host.open_member("t", "names", 1, m, err), 0) << err;
  EXPECT_NE(m->req.pool, m->pool);  // the frame's pool, not the stand-in's
  EXPECT_EQ(m->vars.size(), 4u);    // the walk's member: PRICES
  EXPECT_EQ(std::string(m->req.libref, 8), "T       ");
  void* frame_pool = m->req.pool;
  s.host.close_member(m);
  EXPECT_EQ(s.host.pools().live_pools(), pools);
  EXPECT_TRUE(s.host.pools().holds(frame_pool));

  ASSERT_EQ(ydedrd(dir.walk, &name, type), 0);
  EXPECT_EQ(std::string(name.text, size_t(name.len)), "NAMES");
  EXPECT_EQ(ydedcls(dir.walk, 0), 0);
  s.host.terminate();
  EXPECT_FALSE(s.host.pools().holds(frame_pool));
  EXPECT_TRUE(s.host.pools().faults().empty());
}

TEST(Road, RefusedReassignFreesThePathOnce) {
  Session s;
  std::string err;
  ASSERT_NE(s.host.engine("qeletest", err), nullptr) << err;
  const size_t base = s.host.pools().live_blocks_total();
  ASSERT_EQ(s.run("libname t qeletest '/first/path' ROWS=2 LABEL='x';"), 0);
  EXPECT_GT(s.host.pools().live_blocks_total(), base);
  EXPECT_EQ(s.run("libname t qeletest '/second/path' REFUSE=1;"), 1);
  // Entry, both path copies, options and the engine's state are all back.
  EXPECT_EQ(s.host.pools().live_blocks_total(), base);
  EXPECT_EQ(s.host.pools().double_frees(), 0);
  EXPECT_EQ(s.host.library("t"), nullptr);
  // Assigns that succeed after a refused one, and re-assigns that succeed.
  EXPECT_EQ(s.run("libname t qeletest '/first/path';\n"
                  "libname t qeletest '/second/path' REFUSE=1;\n"
                  "libname t qeletest '/third/path';\n"
                  "libname t qeletest '/fourth/path';\n"
                  "proc print data=t.state;\n"),
            1);
  EXPECT_EQ(s.host.pools().double_frees(), 0) << s.out.str();
  EXPECT_EQ(s.host.pools().bad_pool_calls(), 0);
  ASSERT_NE(s.host.library("t"), nullptr);
  EXPECT_EQ(s.host.library("t")->path, "/fourth/path");
  EXPECT_NE(s.take().find("  1  TESTENG1        4         1  /fourth/path\n"), std::string::npos);
  s.host.terminate();
  EXPECT_EQ(s.host.pools().double_frees(), 0);
  EXPECT_EQ(s.host.pools().live_blocks_total(), 0u);
}

// Fails each allocation of a whole session in turn: every run ends with a
// clean error (or, once the count passes the session's allocations, the
// normal listing), and nothing is freed twice.
TEST(Road, FailingTheNthAllocationGivesACleanError) {
  const std::string program =
      "libname t qeletest '/x' ROWS=3 LABEL='Prices';\n"
      "proc contents data=t._all_;\n"
      "proc print data=t.prices;\n"
      "libname t clear;\n";
  std::string normal;
  {
    Session s;
    ASSERT_EQ(s.run(program), 0);
    normal = s.take();
  }
  int fired = 0;
  for (long n = 1; n < 500; ++n) {
    Session s;
    s.host.pools().fail_nth(n);
    int status = s.run(program);
    s.host.terminate();
    std::string out = s.take();
    EXPECT_EQ(s.host.pools().double_frees(), 0) << "allocation " << n;
    EXPECT_EQ(s.host.pools().bad_pool_calls(), 0) << "allocation " << n;
    if (!s.host.pools().injected()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out, normal);
      break;
    }
    ++fired;
    EXPECT_EQ(status, 1) << "allocation " << n << "\n" << out;
    EXPECT_NE(out.find("ERROR: "), std::string::npos) << "allocation " << n << "\n" << out;
  }
  EXPECT_GT(fired, 10);
}

TEST(Road, EngineFailureTextsReachQelWithTheirLengths) {
  Session s;
  ASSERT_EQ(s.run("libname t qeletest '/x';"), 0);
  struct Case {
    const char* member;
    const char* text;
    int len;  // as handed to wrmksub, the terminator included
  } cases[] = {
      {"notext", "Engine did not provide proper error message.", 45},
      {"broken", "Member BROKEN cannot be opened: the test engine refuses it.", 60},
      {"nothere", "Member NOTHERE does not exist in the test library.", 51},
  };
  for (const Case& c : cases) {
    std::unique_ptr<qelhost::OpenMember> m;
    std::string err;
    EXPECT_EQ(s.host.open_member("t", c.member, 1, m, err), QEL_RC_ENGFAIL) << c.member;
    const qelhost::MsgRecord& r = s.host.messages().records().back();
    ASSERT_EQ(r.kind, qelhost::MsgRecord::WRMKSUB) << c.member;
    EXPECT_EQ(r.set, 1);
    EXPECT_EQ(r.args[0].s, c.text);
    EXPECT_EQ(r.args[1].i, c.len) << c.member;
  }
}

}  // namespace
