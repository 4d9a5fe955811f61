// kevr_errprintf: gathering of a failure chain, trace letters, destinations,
// the error log, and reports whose number or arguments do not fit.
#include <cerrno>
#include <string>
#include <vector>

#include "msg_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace msgtest {
namespace {

using ErrprintfTest = MsgTest;

TEST_F(ErrprintfTest, DefaultChainGathersSilentlyAndGoesWholeToANamedDestination) {
  auto c = capture([] {
    EXPECT_EQ(kevr_errprintf(101, 50, 103, KEVR_DEST_DEFAULT, "kevr_inner"), 0);
    EXPECT_EQ(kevr_errprintf(102, 50, 103, KEVR_DEST_DEFAULT, "kevr_middle"), 0);
  });
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.out, "");
  EXPECT_STREQ(err_msg, "Call failed in kevr_inner\nCall failed in kevr_middle\n");

  c = capture([] { EXPECT_EQ(kevr_errprintf(103, 50, 103, KEVR_DEST_STDERR, "kevr_outer"), 0); });
  EXPECT_EQ(c.err, "Call failed in kevr_inner\nCall failed in kevr_middle\nCall failed in kevr_outer\n");
  EXPECT_STREQ(err_msg, "");
}

TEST_F(ErrprintfTest, TraceLettersAddTheirParts) {
  struct Case {
    const char* trace;
    int errnum, msgclass;
    const char* line;
  } cases[] = {
      {"es", 475, 103, "475 Fatal Call failed in f\n"},
      {"m", 1, 103, "50 Call failed in f\n"},
      {"t", 1, 103, "Call Call failed in f\n"},
      {"n", 1, 11, "KEVR_CALL_FAILED Call failed in f\n"},
      {"st", 1, 14, "Warning Print Call failed in f\n"},
      {"s", 1, 1, "Information Call failed in f\n"},
      {"s", 1, 51, "Unknown Severity Call failed in f\n"},  // severity 50, kind 1
      {"emf", 9, 103, "9 50\n"},                             // formatted text left out
      {"t", 1, 105, "Call failed in f\n"},                   // no word for kind 5
      {"XYZ e", 7, 103, "7 Call failed in f\n"},             // other characters do nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.trace);
    setenv("KEVR_TRACE", k.trace, 1);
    err_msg[0] = '\0';
    capture([&] { kevr_errprintf(k.errnum, 50, k.msgclass, KEVR_DEST_DEFAULT, "f"); });
    EXPECT_STREQ(err_msg, k.line);
  }
}

TEST_F(ErrprintfTest, TraceValueBeyondNinetyNineCharactersIsIgnored) {
  std::string v(99, 'x');
  setenv("KEVR_TRACE", (v + "e").c_str(), 1);
  capture([] { kevr_errprintf(12, 50, 103, KEVR_DEST_DEFAULT, "f"); });
  EXPECT_STREQ(err_msg, "Call failed in f\n");
  // A change within the first 99 characters is seen.
  setenv("KEVR_TRACE", (std::string(98, 'x') + "e").c_str(), 1);
  err_msg[0] = '\0';
  capture([] { kevr_errprintf(12, 50, 103, KEVR_DEST_DEFAULT, "f"); });
  EXPECT_STREQ(err_msg, "12 Call failed in f\n");
}

TEST_F(ErrprintfTest, DroppedClassesReturnZeroBeforeAnyLookup) {
  struct Case {
    const char* trace;
    int msgclass;
  } cases[] = {{"w", 11}, {"i", 1}, {"a", 101}, {"c", 13}, {"c", 103}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.trace);
    setenv("KEVR_TRACE", k.trace, 1);
    // 77777 is in no message file; nothing may be looked up or written.
    auto c = capture([&] { EXPECT_EQ(kevr_errprintf(1, 77777, k.msgclass, KEVR_DEST_STDERR, "f"), 0); });
    EXPECT_EQ(c.err, "");
    EXPECT_STREQ(err_msg, "");
    EXPECT_EQ(msg_file_count, 0);
    EXPECT_EQ(msg_que_count, 0);
  }
  // A class the letter does not name still goes through.
  setenv("KEVR_TRACE", "w", 1);
  capture([] { kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "f"); });
  EXPECT_STREQ(err_msg, "Call failed in f\n");
}

TEST_F(ErrprintfTest, SystemKindEndsWithTheSavedErrorNumberAndItsText) {
  capture([] {
    errno = ENOENT;
    kevr_errprintf(1, 50, 102, KEVR_DEST_DEFAULT, "f");
  });
  EXPECT_EQ(std::string(err_msg), std::string("Call failed in f : 2 ") + std::strerror(ENOENT) + "\n");
}

TEST_F(ErrprintfTest, OverflowOfTheGatheredTextGoesToStandardError) {
  std::string big(990 - 1, 'a');  // 990 characters with the newline
  std::string line(19 - 1, 'b');  // a 19-character text + newline = 20 characters
  auto c = capture([&] {
    kevr_errprintf(1, 900, 103, KEVR_DEST_DEFAULT, big.c_str());
    ASSERT_EQ(std::strlen(err_msg), 990u);
    char buf[50] = "untouched";
    EXPECT_EQ(kevr_errprintf(1, 900, 103, KEVR_DEST_BUFFER, buf, 50, line.c_str()), 0);
    EXPECT_STREQ(buf, "");  // the destination receives the emptied text
  });
  EXPECT_EQ(c.err, big + "\n" + line + "\n");
  EXPECT_STREQ(err_msg, "");
}

TEST_F(ErrprintfTest, BufferDestination) {
  // Large enough: the chain with its terminating NUL, and err_msg emptied.
  capture([] { kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "inner"); });
  char buf[100];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(kevr_errprintf(2, 50, 103, KEVR_DEST_BUFFER, buf, int(sizeof buf), "outer"), 0);
  EXPECT_STREQ(buf, "Call failed in inner\nCall failed in outer\n");
  EXPECT_STREQ(err_msg, "");

  // Size equal to the length of the gathered text: 16/110 on stderr, -1, buffer untouched.
  setenv("KEVR_TRACE", "em", 1);
  int len = 0;
  auto c = capture([&] {
    kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "inner");
    len = int(std::strlen(err_msg)) + int(std::strlen("1 50 Call failed in outer\n"));
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(kevr_errprintf(2, 50, 103, KEVR_DEST_BUFFER, buf, len, "outer"), -1);
  });
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(c.err, "1 50 Call failed in inner\n2 50 Call failed in outer\n16 110 Buffer too small in kevr_errprintf\n");
  EXPECT_STREQ(err_msg, "");

  // The process-wide buffer is the one the engines pass.
  capture([] { EXPECT_EQ(kevr_errprintf(3, 50, 103, KEVR_DEST_BUFFER, str_error, KEVR_ERR_MSG_SIZE, "g"), 0); });
  EXPECT_STREQ(str_error, "3 50 Call failed in g\n");
}

TEST_F(ErrprintfTest, StreamStdoutAndOtherDestinations) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  auto c = capture([&] {
    EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_STREAM, f, "to_stream"), 0);
    EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_STDOUT, "to_stdout"), 0);
    kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "dropped");
    EXPECT_EQ(kevr_errprintf(1, 50, 103, 7, "seven"), 0);
  });
  EXPECT_EQ(c.out, "Call failed in to_stdout\n");
  EXPECT_EQ(c.err, "");
  EXPECT_STREQ(err_msg, "");  // destination 7 writes nothing but empties
  std::rewind(f);
  char got[100] = {};
  EXPECT_GT(std::fread(got, 1, sizeof got - 1, f), 0u);
  EXPECT_STREQ(got, "Call failed in to_stream\n");
  std::fclose(f);
}

TEST_F(ErrprintfTest, TraceOAndRSendDefaultDestinationText) {
  struct Case {
    const char* trace;
    bool to_out, to_err;
  } cases[] = {{"r", false, true}, {"o", true, false}, {"or", true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.trace);
    unsetenv("KEVR_TRACE");
    err_msg[0] = '\0';
    capture([] { kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "first"); });
    setenv("KEVR_TRACE", k.trace, 1);
    auto c = capture([] { kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "second"); });
    const std::string both = "Call failed in first\nCall failed in second\n";
    EXPECT_EQ(c.out, k.to_out ? both : "");
    EXPECT_EQ(c.err, k.to_err ? both : "");
    EXPECT_STREQ(err_msg, "");
  }
}

// The library's own lines: as written on their stream while nobody holds
// them; held, one squeezed line of the chain (class 101, destination 0) that
// shows only as the chain does.
TEST_F(ErrprintfTest, OwnLinesGoToTheirStreamUnlessHeldThenJoinTheChain) {
  auto c = capture([] {
    kevr_errline(stderr, "\n%s is not a valid data item\n", "PRCC");
    kevr_errline(stdout, "Error. Invalid %s %d passed to %s\n", "settype", 9, "kevr_set_open");
  });
  EXPECT_EQ(c.err, "\nPRCC is not a valid data item\n");
  EXPECT_EQ(c.out, "Error. Invalid settype 9 passed to kevr_set_open\n");
  EXPECT_STREQ(err_msg, "");

  EXPECT_EQ(kevr_errline_hold(1), 0);
  FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  conf_init.elogfile = log;
  conf_init.errlogflag = 1;
  c = capture([] {
    errno = EACCES;
    kevr_errline(stderr, "\n%s is not a valid data item\n", "PRCC");
    EXPECT_EQ(errno, EACCES);
    kevr_errline(stdout, "\n");  // nothing to say: no line
    kevr_errprintf(9999, 50, 103, KEVR_DEST_DEFAULT, "kevr_itm_load");
  });
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.out, "");
  EXPECT_STREQ(err_msg, "PRCC is not a valid data item\nCall failed in kevr_itm_load\n");
  std::rewind(log);
  char got[200] = {};
  std::fread(got, 1, sizeof got - 1, log);
  EXPECT_STREQ(got, "PRCC is not a valid data item\nCall failed in kevr_itm_load\n");
  conf_init.elogfile = nullptr;
  std::fclose(log);

  // A trace that shows the default destination shows the chain with it.
  setenv("KEVR_TRACE", "r", 1);
  c = capture([] { kevr_errline(stderr, "Error - keyset %d not found\n", 99); });
  EXPECT_EQ(c.err, "PRCC is not a valid data item\nCall failed in kevr_itm_load\nError - keyset 99 not found\n");
  EXPECT_STREQ(err_msg, "");
  // ... and one that drops fatal messages drops them.
  setenv("KEVR_TRACE", "a", 1);
  c = capture([] { kevr_errline(stderr, "Error - keyset %d not found\n", 99); });
  EXPECT_EQ(c.err, "");
  EXPECT_STREQ(err_msg, "");

  EXPECT_EQ(kevr_errline_hold(0), 1);
  c = capture([] { kevr_errline(stderr, "Error - keyset %d not found\n", 99); });
  EXPECT_EQ(c.err, "Error - keyset 99 not found\n");
}

TEST_F(ErrprintfTest, ErrprintflagSelectsTheGatheredLines) {
  struct Case {
    int flag;
    const char* gathered;  // after a class-103 line, a class-101 line, both at destination 0
  } cases[] = {
      {5, "Call failed in a\nCall failed in b\n"},
      {3, "Call failed in a\n"},  // only a line that finds err_msg empty
      {4, ""},                    // destination 0 never joins
      {6, "Call failed in b\n"},  // kind 3 left out
      {2, "Call failed in a\nCall failed in b\n"},
      {0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flag);
    conf_init.errprintflag = k.flag;
    err_msg[0] = '\0';
    capture([] {
      kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "a");
      kevr_errprintf(1, 50, 101, KEVR_DEST_DEFAULT, "b");
    });
    EXPECT_STREQ(err_msg, k.gathered);
  }
  conf_init.errprintflag = 2;
  err_msg[0] = '\0';
  capture([] { kevr_errprintf(1, 50, 13, KEVR_DEST_DEFAULT, "warning"); });
  EXPECT_STREQ(err_msg, "");
  conf_init.errprintflag = 4;
  auto c = capture([] { kevr_errprintf(1, 50, 13, KEVR_DEST_STDERR, "named"); });
  EXPECT_EQ(c.err, "Call failed in named\n");
}

TEST_F(ErrprintfTest, ErrorLogGetsTheLinesItsFlagSelects) {
  struct Case {
    int flag;
    const char* logged;
  } cases[] = {{1, "Call failed in fatal\nCall failed in warn\n"}, {3, "Call failed in fatal\n"}, {2, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flag);
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    conf_init.elogfile = log;
    conf_init.errlogflag = k.flag;
    auto c = capture([] {
      kevr_errprintf(1, 50, 103, KEVR_DEST_DEFAULT, "fatal");
      kevr_errprintf(1, 50, 13, KEVR_DEST_DEFAULT, "warn");
    });
    EXPECT_EQ(c.err, "");  // the log copy does not make the chain visible
    std::rewind(log);
    char got[200] = {};
    std::fread(got, 1, sizeof got - 1, log);
    EXPECT_STREQ(got, k.logged);
    conf_init.elogfile = nullptr;
    std::fclose(log);
    err_msg[0] = '\0';
  }
}

TEST_F(ErrprintfTest, TextIsWrittenVerbatimAndComposedLinesAreBounded) {
  // A '%' inside an argument is not interpreted on the way out.
  auto c = capture([] { kevr_errprintf(1, 50, 103, KEVR_DEST_STDERR, "100%s %d %n"); });
  EXPECT_EQ(c.err, "Call failed in 100%s %d %n\n");
  // An argument far longer than a line: cut, still one line ending in a newline.
  std::string huge(5000, 'q');
  conf_init.errprintflag = 0;
  FILE* log = std::tmpfile();
  conf_init.elogfile = log;
  conf_init.errlogflag = 1;
  capture([&] { kevr_errprintf(1, 900, 103, KEVR_DEST_DEFAULT, huge.c_str()); });
  std::rewind(log);
  std::string got(3000, '\0');
  got.resize(std::fread(got.data(), 1, got.size(), log));
  EXPECT_LT(got.size(), size_t(KEVR_MSG_COMPOSE_SIZE));
  EXPECT_GT(got.size(), 1500u);
  EXPECT_EQ(got.back(), '\n');
  EXPECT_EQ(got.find('\n'), got.size() - 1);
  conf_init.elogfile = nullptr;
  std::fclose(log);
}

TEST_F(ErrprintfTest, UnknownNumberNeitherExitsNorLosesTheReport) {
  setenv("KEVR_TRACE", "e", 1);
  auto c = capture([] { EXPECT_EQ(kevr_errprintf(31, 4242, 101, KEVR_DEST_STDERR, 17, "kevr_caller"), -1); });
  // The lookup's own line, then the chain with a stand-in line naming the number
  // and the arguments.
  EXPECT_NE(c.err.find("-1|KEVR_ERROR| Errprintf unable to find message#: 4242"), std::string::npos);
  EXPECT_NE(c.err.find("31 Unknown message number 4242 at location 31, arguments: 17, kevr_caller\n"),
            std::string::npos);
  EXPECT_STREQ(err_msg, "");
  // The library goes on reporting.
  c = capture([] { EXPECT_EQ(kevr_errprintf(32, 50, 103, KEVR_DEST_STDERR, "after"), 0); });
  EXPECT_EQ(c.err, "32 Call failed in after\n");
}

TEST_F(ErrprintfTest, ArgumentsThatDoNotFitTheFormatAreRenderedAsText) {
  struct Case {
    std::vector<KEVR_MSG_ARG> args;
    const char* line;
  };
  auto i = [](long long v) { return kevr_detail::msg_arg(v); };
  auto s = [](const char* v) { return kevr_detail::msg_arg(v); };
  auto d = [](double v) { return kevr_detail::msg_arg(v); };
  // Message 70 is "Unable to allocate memory for %s in %s".
  Case cases[] = {
      {{s("x"), s("f")}, "Unable to allocate memory for x in f\n"},
      {{i(12), d(2.5)}, "Unable to allocate memory for 12 in 2.5\n"},  // wrong kinds
      {{s("only")}, "Unable to allocate memory for only in\n"},        // too few
      {{}, "Unable to allocate memory for in\n"},
      {{s("a"), s("b"), s("extra")}, "Unable to allocate memory for a in b\n"},  // too many
      {{kevr_detail::msg_arg(nullptr), s("f")}, "Unable to allocate memory for (null) in f\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    err_msg[0] = '\0';
    capture([&] {
      EXPECT_EQ(kevr_errprintf_v(1, 70, 103, KEVR_DEST_DEFAULT, k.args.data(), int(k.args.size())), 0);
    });
    EXPECT_STREQ(err_msg, k.line);
  }
}

TEST_F(ErrprintfTest, StreamOrBufferDestinationWithoutItsArgumentsFailsToStandardError) {
  auto c = capture([] {
    EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_STREAM, "no_stream"), -1);
    EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_BUFFER, "no_buffer"), -1);
    EXPECT_EQ(kevr_errprintf(1, 50, 103, KEVR_DEST_BUFFER, static_cast<char*>(nullptr), 10, "null"), -1);
  });
  EXPECT_NE(c.err.find("no_stream"), std::string::npos);
  EXPECT_NE(c.err.find("no_buffer"), std::string::npos);
  EXPECT_NE(c.err.find("kevr_errprintf"), std::string::npos);  // 16/110 for the null buffer
  EXPECT_STREQ(err_msg, "");
}

}  // namespace
}  // namespace msgtest
