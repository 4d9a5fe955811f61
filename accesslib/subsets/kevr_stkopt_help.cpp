// The help pages of the stock print tool and the splitting of a command line
// that holds double quotes into words.
#include <cstdio>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_stkopt.h"

namespace {

// The three pages; a null entry is a wait for the Enter key.
const char* const kHelp[] = {
    "\n\nData options: \n\n",
    "/hh - partial header info without date ranges; \n",
    "/hn - all header info without date ranges; \n",
    "/hr - header with date ranges;\n",
    "/hrl - header with calendar date number ranges;\n",
    "/n  - name histories;              /xn - extended name info;\n",
    "/di - distribution histories;      /an - additional name info;\n",
    "/sa - imputed shares observations; /sh - raw shares observations\n",
    "/de - delisting information;       /q  - NASDAQ trait histories\n",
    "/dd - daily data including close, high/ask, low/bid,",
    "volume, and return;\n",
    "/dr - prices, returns and returns without dividends;\n",
    "/dx - price, shares, and returns; \n",
    "/dsYYYYMMDD|base.amt|  price and index levels based on amt on YYYYMMDD;\n",
    "/djYYYYMMDDn - toggle to use adjusted values for any price, volume, or\n",
    "      shares items; YYYYMMDD is unadjusted;  n=0 for splits only, \n",
    "      or n=1 for all price factors;\n",
    "/du - toggle back to unadjusted values for price, volume",
    " and shares items;\n",
    "/pp - prices; /pr - returns; /px - returns w/o dividends; /ps - shares; \n",
    "/pl - bidlos; /ph - askhis;  /pv - volumes;  /pb - bids;  /pa - asks; \n",
    "/pn - trades daily, altprc date monthly;   /po - altprcs; /p2 - spreads\n",
    "\n                         hit 'Enter' to continue\n",
    nullptr,
    "\n/dy#[-#][,#[-#]] - portfolio information; numbers are:\n\n",
    "For daily stock files:\n",
    "1 - NYSE/AMEX/NASDAQ Cap Assignments; 2 - NYSE/AMEX Cap",
    " Assignments;\n",
    "3 - NASDAQ Cap Assignments; 4 - NYSE Cap Assignments;\n",
    "5 - AMEX Cap Assignments;   6 - NYSE/AMEX Betas;\n7 - ",
    "NYSE/AMEX Standard Deviations;\n",
    "8 - NASDAQ Betas; 9 - NASDAQ Standard Deviations;\n\n",
    "For monthly stock file:\n",
    "1 - NYSE/AMEX/NASDAQ Cap Assignments; 2 - NYSE/AMEX Cap",
    " Assignments;\n",
    "3 - NASDAQ Cap Assignment; 4 - NYSE Cap Assignment; \n",
    "5 - AMEX Cap Assignment;   6 - Cap_Based NYSE/AMEX/NASDAQ",
    " National Market;\n7 - Cap_Based NYSE; 8 - Cap_Based",
    " NYSE/AMEX;\n\n",
    "/g#[-#][,#[-#]] - group information; numbers are:\n",
    "16 - S&P 500 Universe (example /g16)\n\n",
    "/dt range1[-range2] (YYYY, YYYYMM or YYYYMMDD);\n\n",
    "\n                       hit 'Enter' to continue\n",
    nullptr,
    "/if filename.inp  - input file of securities; ",
    "/of filename.out  - output file;\n",
    "/sq reads all securities in the database sequentially;\n",
    "/fs toggle for tabular delimited output;\n",
    "/fr toggle for 80-character formatting with headers;\n\n",
    "/fe print out the data without the prompts\n\n",
    "/d1 dbdirectory (only permitted on command line);\n",
    "/fm - monthly data database (only permitted on command line);\n\n",
    "Identifiers are PERMNO by default.  Change with:\n",
    "/ky permco to use PERMCO\n",
    "/ky cusip  to use KEVR header CUSIP\n",
    "/ky hcusip to use historical CUSIP\n",
    "/ky siccd  to use historical SIC Code\n",
    "/ky ticker to use active ticker symbol (in CAPS)\n",
    "/ky permno to use PERMNO\n\n",
    "Identifiers can be 's' for the same id#, 'n' - next id#,",
    "'p' - previous id#,\n 'f' - first id#, 'l' - last id#\n\n",
    "Hit 'Enter' - to exit\n",
};

// Reads standard input up to and including a newline; the end of the input
// ends the wait as well.
void wait_for_enter() {
  // Whatever was typed ahead of Enter is consumed with it, so leftover characters cannot end the
  // next wait. `c` is an int because EOF must stay distinct from every byte value.
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace

// The page breaks live in the table, not here: the two null entries split it into three pages, and
// a further page needs another null before its text. Nothing follows the last page, so the
// function returns after it without reading input.
void kevr_stkopt_help(FILE* out) {
  if (out == nullptr) return;
  for (const char* text : kHelp) {
    if (text == nullptr) {
      // The prompt may still sit in the stream's buffer; without the flush the user could face a
      // wait with no text on screen.
      std::fflush(out);
      wait_for_enter();
    } else {
      std::fputs(text, out);
    }
  }
  std::fflush(out);
}

// One pass over the line: `n` counts finished words, `w` is the length of the one being built in
// words[n], and `open` tells an empty word from no word. The line /if "a b" "" and its newline
// gives three words: /if, a b and an empty one. After -1 the words already split remain in the
// array.
int kevr_stkopt_parsequote(const char* line, char (*words)[KEVR_STKOPT_VALLEN]) {
  static const char* const fn = "kevr_stkopt_parsequote";
  if (line == nullptr || words == nullptr) return -2;
  const size_t len = std::strlen(line);
  // The last character (the line's end) is not part of the words.
  const size_t end = len > 0 ? len - 1 : 0;
  // The search stops at `end` too, so an empty line or one of a single character gives -2, and
  // nothing has been written to `words` by then.
  if (std::memchr(line, '"', end) == nullptr) return -2;
  int n = 0;
  size_t w = 0;
  bool quoted = false, open = false;  // open: a word has begun
  // Returns true with no word open, so leading or repeated blanks make no empty words. The count
  // is tested here as well because a word of quotes alone stores no character and would pass the
  // test below.
  auto finish = [&]() {
    if (!open) return true;
    if (n >= KEVR_STKOPT_MAXWORDS) {
      kevr_errprintf(9999, 1737, 101, 0, KEVR_STKOPT_MAXWORDS, fn);
      return false;
    }
    words[n][w] = '\0';
    ++n;
    w = 0;
    open = false;
    return true;
  };
  for (size_t i = 0; i < end; ++i) {
    const char c = line[i];
    // The quote is dropped and does not end a word: a"b c"d becomes the single word ab cd.
    if (c == '"') {
      quoted = !quoted;
      open = true;  // "" is an empty word
    } else if (c == ' ' && !quoted) {
      if (!finish()) return -1;
    } else {
      if (n >= KEVR_STKOPT_MAXWORDS) {
        kevr_errprintf(9999, 1737, 101, 0, KEVR_STKOPT_MAXWORDS, fn);
        return -1;
      }
      // At most 255 characters are stored, which leaves the last byte for the NUL that `finish`
      // writes.
      if (w + 1 >= size_t(KEVR_STKOPT_VALLEN)) {
        kevr_errprintf(9999, 1732, 101, 0, "command line", KEVR_STKOPT_VALLEN - 1, fn);
        return -1;
      }
      words[n][w++] = c;
      open = true;
    }
  }
  // Tested before the last word is closed, since an unpaired quote would have swallowed the blanks
  // after it into that word.
  if (quoted) {
    std::fputs("Error - Double Quotes are not paired.\n", stderr);
    return -1;
  }
  // The last word usually has no blank after it, so it is still open here.
  if (!finish()) return -1;
  return n;
}
