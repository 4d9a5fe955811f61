// What the runner does with input that is not a program: directories and
// unreadable files refused, statements holding bytes that are not text
// refused one message each with a short printable echo.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program.h"

namespace {

using qelhost::Statement;

TEST(ProgramText, StatementsWithBytesThatAreNotTextAreRefusedOneByOne) {
  const std::string nul(1, '\0');
  const std::string program = "libname t clear;\n"
                              "libname u qel\x01test '/x';\n"         // a control byte
                              "proc print data=t.x" + nul + ";\n"      // a NUL
                              "libname v clear /* \xc3\xa9t\xc3\xa9 */;\n"  // UTF-8 in a comment is text
                              "libname w \xff\xfe clear;\n"            // not UTF-8
                              "libname z clear;\n"
                              "libname y \xed\xa0\x80 \xe0\x80\xaf \xc2\x9b;\n";  // a surrogate, an overlong '/', a C1 control
  const auto st = qelhost::parse_program(program);
  ASSERT_EQ(st.size(), 7u);
  EXPECT_EQ(st[0].kind, Statement::CLEAR);
  for (size_t i : {1, 2, 4}) {
    EXPECT_EQ(st[i].kind, Statement::INVALID) << i;
    EXPECT_EQ(st[i].error, "the statement holds bytes that are not text") << i;
    EXPECT_EQ(st[i].line, int(i) + 1);
  }
  // Shown with a '.' for each byte that is not text.
  EXPECT_EQ(qelhost::echo_text(st[1].text), "libname u qel.test '/x'");
  EXPECT_EQ(qelhost::echo_text(st[2].text), "proc print data=t.x.");
  EXPECT_EQ(qelhost::echo_text(st[4].text), "libname w .. clear");
  EXPECT_EQ(st[3].kind, Statement::CLEAR);
  EXPECT_EQ(st[5].kind, Statement::CLEAR);
  EXPECT_EQ(st[6].error, "the statement holds bytes that are not text");
  EXPECT_EQ(qelhost::echo_text(st[6].text), "libname y ... ... ..");
}

TEST(ProgramText, EchoesAreShortPrintableAndKeepAnUnclosedString) {
  // A long statement of garbage: one message, at most 200 characters shown.
  std::string junk = "libname ";
  for (int i = 0; i < 5000; ++i) junk += i % 3 == 0 ? char(1 + i % 31) : char(0x80 + i % 64);
  auto st = qelhost::parse_program(junk + ";\nlibname z clear;\n");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].kind, Statement::INVALID);
  EXPECT_EQ(st[1].kind, Statement::CLEAR);
  const std::string echo = qelhost::echo_text(st[0].text);
  ASSERT_GE(echo.size(), 3u);
  EXPECT_EQ(echo.substr(echo.size() - 3), "...");
  size_t chars = 0;
  for (size_t i = 0; i + 3 < echo.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(echo[i]);
    EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "byte " << int(c) << " at " << i;
    chars += (c & 0xc0) != 0x80;
  }
  EXPECT_LE(chars, 200u);
  EXPECT_EQ(qelhost::echo_text("a\n\t  b  "), "a b");
  EXPECT_EQ(qelhost::echo_text(std::string(200, 'x')), std::string(200, 'x'));
  EXPECT_EQ(qelhost::echo_text(std::string(201, 'x')), std::string(200, 'x') + "...");

  // The unclosed string is part of the echo.
  st = qelhost::parse_program("libname t qeletest '/data/never closed\nproc print data=t.x;\n");
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].error, "a quoted string is not closed");
  EXPECT_EQ(qelhost::echo_text(st[0].text), "libname t qeletest '/data/never closed proc print data=t.x;");
}

// Runs the qel command with its output and error streams together.
int qel(const std::string& args, std::string* out) {
  FILE* p = popen((std::string(QEL_EXE) + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(QelInput, ProgramThatIsNotAReadableTextFile) {
  const std::string dir = "qel_input_dir";
  std::filesystem::create_directory(dir);
  std::string out;
  EXPECT_EQ(qel(dir, &out), 2);
  EXPECT_EQ(out, "qel: " + dir + " is a directory, not a program file\n");
  EXPECT_EQ(qel("/dev/null/none.qel", &out), 2);
  EXPECT_EQ(out, "qel: cannot read /dev/null/none.qel: Not a directory\n");

  // A binary file: one message per statement, nothing but printable text.
  const std::string bin = "qel_input.bin";
  {
    std::ofstream f(bin, std::ios::binary);
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
      x = x * 1103515245u + 12345u;
      f.put(char(x >> 24));
    }
  }
  const int status = qel(bin, &out);
  EXPECT_EQ(status, 1);
  std::istringstream lines(out);
  int messages = 0;
  for (std::string line; std::getline(lines, line);) {
    ++messages;
    EXPECT_EQ(line.rfind("ERROR: Line ", 0), 0u) << line;
    EXPECT_LT(line.size(), 320u);
    for (unsigned char c : line) ASSERT_TRUE(c >= 0x20 && c != 0x7f) << "byte " << int(c);
  }
  EXPECT_GT(messages, 0);
  // Far less than the file: at most one short line per ';' in it.
  EXPECT_LT(out.size(), 200000u * 320 / 256);
  std::filesystem::remove(bin);
  std::filesystem::remove(dir);
}

}  // namespace
