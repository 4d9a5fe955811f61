// Parsing the slash options of the stock print tool into option codes and
// their argument texts. Each word begins with '/'; the letters after it are
// options, several options without argument may follow each other in one
// word, and an option with an argument ends the word: its argument is the rest
// of the word, or else the next word. A code may be given once, except /pv,
// which repeats with different values.
#include <cstdio>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_stkopt.h"

namespace {

constexpr const char* kFn = "kevr_stkopt_parse";

// One option read from a word.
struct Option {
  char code = 0;
  bool arg = false;
  int letters = 0;  // letters of the word it takes (1 or 2)
  int fail = 0;     // location of the report when the letters name no option
};

// A second letter and the code it gives.
struct Second {
  char letter;
  char code;
  bool arg;
};

const Second kD[] = {{'a', 'G', false}, {'d', 'P', false}, {'e', 'S', false}, {'i', 'd', false},
                     {'j', 'R', true},  {'r', 'b', false}, {'s', 'c', true},  {'t', 'D', true},
                     {'u', 'U', false}, {'x', 'X', false}, {'y', 'H', true}};
const Second kF[] = {{'c', 'C', false}, {'d', 'f', false}, {'e', 'Y', false},
                     {'m', 'M', false}, {'r', 'F', false}, {'s', 'Q', false}};
const Second kH[] = {{'h', 'h', false}, {'i', 'W', false}, {'n', 'e', false}, {'r', 'L', false}};
const Second kI[] = {{'d', 'Z', false}, {'e', 'J', false}, {'f', 'I', true}, {'n', 'i', false}, {'t', 'K', false}};
const Second kO[] = {{'e', 'E', true}, {'f', 'O', true}, {'t', 'T', false}};
const Second kP[] = {{'a', 'o', false}, {'b', 'w', false}, {'h', 't', false}, {'l', 'u', false},
                     {'n', 'y', false}, {'o', 'k', false}, {'p', 'p', false}, {'r', 'r', false},
                     {'s', 'z', false}, {'v', 'v', false}, {'x', 'x', false}, {'2', 'V', false}};
const Second kS[] = {{'a', 'B', false}, {'h', 's', false}, {'q', 'A', false}};

template <size_t N>
bool second(const Second (&table)[N], char letter, Option* o) {
  for (const Second& s : table) {
    if (s.letter != letter) continue;
    *o = Option{s.code, s.arg, 2, 0};
    return true;
  }
  return false;
}

// The option at w (w[0] the first letter); prev is the code of the option
// before it, for the unknown second letters after /h and /p. false after the
// lines of /a and /x.
bool read_option(const char* w, char prev, Option* o) {
  const char c = w[0], n = w[1];
  switch (c) {
    case 'd':
      if (n >= '1' && n <= '7') {
        *o = Option{'1', true, 2, 0};
        return true;
      }
      if (!second(kD, n, o)) o->fail = 1584;
      return true;
    case 'f':
      if (!second(kF, n, o)) o->fail = 1585;
      return true;
    case 'i':
      if (!second(kI, n, o)) o->fail = 1586;
      return true;
    case 'o':
      if (!second(kO, n, o)) o->fail = 1587;
      return true;
    case 's':
      if (!second(kS, n, o)) o->fail = 1588;
      return true;
    case 'k':
      if (n == 'y') *o = Option{'8', true, 2, 0};
      else o->fail = 999;
      return true;
    case 'h':
      if (n == '\0') *o = Option{'h', false, 1, 0};
      else if (!second(kH, n, o)) *o = Option{prev, false, 2, 0};
      return true;
    case 'p':
      if (n == '\0') o->fail = 1589;
      else if (!second(kP, n, o)) *o = Option{prev, false, 2, 0};
      return true;
    case 'a':
      if (n == 'n') {
        *o = Option{'a', false, 2, 0};
        return true;
      }
      std::fputs("The only option for /a is:", stderr);
      std::fputs(" /an.\n", stderr);
      return false;
    case 'x':
      if (n == 'n') {
        *o = Option{'N', false, 2, 0};
        return true;
      }
      std::fputs("The only option for /x is:", stderr);
      std::fputs(" /xn.\n", stderr);
      return false;
    case 'l': case 'm': case 'n': case 'q':
      *o = Option{c, false, 1, 0};
      return true;
    case 'g':
      *o = Option{'g', true, 1, 0};
      return true;
    default:
      break;
  }
  // The codes themselves after a slash.
  if ((c >= '1' && c <= '8') || std::strchr("DEHIOe", c) != nullptr) {
    *o = Option{c, true, 1, 0};
    return true;
  }
  if (std::strchr("ABCFGJKMXYZ", c) != nullptr || (c >= 'P' && c <= 'U')) {
    *o = Option{c, false, 1, 0};
    return true;
  }
  o->fail = 1589;
  return true;
}

}  // namespace

int kevr_stkopt_parse(char** words, int count, char* codes, char (*values)[KEVR_STKOPT_VALLEN], void* /*unused*/,
                      int initial) {
  if (count > 0 && (words == nullptr || codes == nullptr || values == nullptr)) {
    kevr_errprintf(1582, 1332, 101, 0, "words|codes|values", kFn);
    return -1;
  }
  int n = 0;
  char prev = char(initial);
  for (int i = 0; i < count; ++i) {
    const char* word = words[i] != nullptr ? words[i] : "";
    if (word[0] != '/') {
      kevr_errprintf(1582, 2172, 101, 0, word, kFn);
      return -1;
    }
    if (word[1] == '\0') {
      kevr_errprintf(1591, 1122, 101, 0, kFn);
      return -1;
    }
    for (const char* p = word + 1; *p != '\0';) {
      Option o;
      if (!read_option(p, prev, &o)) return -1;
      if (o.fail != 0) {
        kevr_errprintf(o.fail, 1122, 101, 0, kFn);
        return -1;
      }
      if (n >= KEVR_STKOPT_MAXOPTS) {
        kevr_errprintf(1583, 1122, 101, 0, kFn);
        return -1;
      }
      const char* value = "";
      if (o.arg) {
        value = p + o.letters;
        // Nothing after the letters: the argument is the next word, unless it
        // is an option; /d1, /if and /of take a next word that looks like one,
        // a path from the root.
        if (*value == '\0') {
          const bool takes_slash = o.code == '1' || o.code == 'I' || o.code == 'O';
          if (i + 1 >= count || words[i + 1] == nullptr || (words[i + 1][0] == '/' && !takes_slash)) {
            if (o.letters == 2) std::printf("Option /%c%c needs argument(s)*\n", p[0], p[1]);
            else std::printf("Option /%c needs argument(s)*\n", p[0]);
            return -1;
          }
          value = words[++i];
        }
        if (strnlen(value, KEVR_STKOPT_VALLEN) >= size_t(KEVR_STKOPT_VALLEN)) {
          kevr_errprintf(1590, 1732, 101, 0, "option argument", KEVR_STKOPT_VALLEN - 1, kFn);
          return -1;
        }
      }
      codes[n] = o.code;
      std::strcpy(values[n], value);
      ++n;
      prev = o.code;
      if (o.arg) break;  // the argument ended the word
      p += o.letters;
    }
  }
  // A code given twice; /pv may repeat with another value.
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      if (codes[a] != codes[b]) continue;
      if (codes[a] != 'v') {
        kevr_errprintf(1593, 2174, 101, 0, codes[a], kFn);
        return -1;
      }
      if (std::strcmp(values[a], values[b]) == 0) {
        kevr_errprintf(1592, 2173, 101, 0, codes[a], values[a], kFn);
        return -1;
      }
    }
  }
  return n;
}
