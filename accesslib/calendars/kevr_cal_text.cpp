// Calendar text files, period lists and text date conversions.
//
// A calendar text file holds one line per period 1..ndays with the numbers of
// the selected arrays in a fixed order (list value; date; date range begin
// and end; time date and time of day; time range begin date, begin time, end
// date, end time), each written "%d ". The reader takes them back as a stream
// of whitespace-separated integers.
#include "kevr_cal_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_msg.h"
#include "kevr_cal.h"

namespace {

// The mask cuts a caller's flags down to the five array bits, so a stray bit can neither make
// holds_arrays refuse a calendar nor end up in caltype.
constexpr int kAllArrays = KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG |
                           KEVR_CAL_ARR_TIME | KEVR_CAL_ARR_TMRNG;

// The calendar holds every array of `flags` for periods 0..ndays.
bool holds_arrays(const KEVR_CAL* cal, int flags) {
  // Periods start at index 1 and element 0 is extra, so ndays must stay strictly below maxarr: 5
  // periods need maxarr of at least 6.
  if (cal->ndays < 0 || cal->ndays >= cal->maxarr) return false;
  if ((cal->caltype & flags) != flags) return false;
  // A bit in caltype does not prove that the pointer is set, and callers index the arrays without
  // another test, so both are checked for each requested array.
  if ((flags & KEVR_CAL_ARR_LIST) && cal->callist == nullptr) return false;
  if ((flags & KEVR_CAL_ARR_DATE) && cal->caldt == nullptr) return false;
  if ((flags & KEVR_CAL_ARR_DTRNG) && cal->daterange == nullptr) return false;
  if ((flags & KEVR_CAL_ARR_TIME) && cal->time == nullptr) return false;
  if ((flags & KEVR_CAL_ARR_TMRNG) && cal->timerange == nullptr) return false;
  return true;
}

// Reads the next integer of the stream; false at the end or on other text.
bool read_int(FILE* f, int* v) { return std::fscanf(f, "%d", v) == 1; }

// The three month tables share one index, which lets a month found in one be written from another:
// "07" is index 6, which is "Jul" and "JUL".
const char* const kMonthNum[12] = {"01", "02", "03", "04", "05", "06",
                                   "07", "08", "09", "10", "11", "12"};
const char* const kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthUpper[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Index 0..11 of the two-digit month at text, -1 when not "01".."12".
int month_index(const char* text) {
  // Two characters are compared, so text may point into the middle of a longer string and needs no
  // terminator after the month.
  for (int i = 0; i < 12; ++i)
    if (text[0] == kMonthNum[i][0] && text[1] == kMonthNum[i][1]) return i;
  return -1;
}

// An empty string, a sign or a blank gives false, so atoi can be used on an accepted text without
// misreading it. The cast is needed because isdigit is undefined for negative char values.
bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s)
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

}  // namespace

// ---- Export and import ----------------------------------------------------------------

int kevr_cal_export(const char* path, KEVR_CAL* cal, int flags) {
  static const char* const fn = "kevr_cal_export";
  if (path == nullptr || cal == nullptr) {
    kevr_errprintf(1090, 1005, 101, 0, fn);
    return -1;
  }
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) {
    kevr_errprintf(1090, 210, 102, 0, path, fn);
    return -1;
  }
  if (cal->ndays <= 0) {
    kevr_errprintf(1091, 1017, 101, 0, cal->ndays);
    std::fclose(f);
    return -1;
  }
  flags &= kAllArrays;
  if (!holds_arrays(cal, flags)) {
    kevr_errprintf(1091, 2159, 101, 0, "caltype", flags, cal->caltype, fn);
    std::fclose(f);
    return -1;
  }
  // One line per period, gathered into a block and written a block at a time.
  char block[1 << 16];
  // Bytes gathered in block and not yet written.
  size_t used = 0;
  bool ok = true;
  for (int i = 1; i <= cal->ndays && ok; ++i) {
    char line[256];
    int n = 0;
    // Appends at n and moves n on. A line has at most 10 numbers of up to 11 characters plus a
    // blank, 120 in all, so 256 bytes also leave room for the newline.
    auto put = [&](int v) { n += std::snprintf(line + n, sizeof line - size_t(n), "%d ", v); };
    if (flags & KEVR_CAL_ARR_LIST) put(cal->callist[i]);
    if (flags & KEVR_CAL_ARR_DATE) put(cal->caldt[i]);
    if (flags & KEVR_CAL_ARR_DTRNG) {
      put(cal->daterange[i][0]);
      put(cal->daterange[i][1]);
    }
    if (flags & KEVR_CAL_ARR_TIME) {
      put(cal->time[i][0]);
      put(cal->time[i][1]);
    }
    if (flags & KEVR_CAL_ARR_TMRNG)
      for (int k = 0; k < 4; ++k) put(cal->timerange[i][k]);
    // The newline replaces the terminating null, so from here the line is no C string and is
    // copied by its length n.
    line[n++] = '\n';
    // A line is never split between blocks. With 65530 bytes used and a line of 10, the 65530
    // bytes are written first and the line then starts the block afresh.
    if (used + size_t(n) > sizeof block) {
      ok = std::fwrite(block, 1, used, f) == used;
      used = 0;
    }
    std::memcpy(block + used, line, size_t(n));
    used += size_t(n);
  }
  // Writes the last, partly filled block, which the loop leaves behind.
  if (ok && used > 0) ok = std::fwrite(block, 1, used, f) == used;
  // fclose flushes what stdio still buffers, so a full disk may show up only here. It runs after a
  // failed write too, which keeps the stream from leaking.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    kevr_errprintf(1091, 430, 102, 0, fn);
    return -1;
  }
  return 0;
}

// Fills an empty calendar from a text file: the period count is settled first, then the arrays are
// allocated, then each period is read and compared with the one before. If reading or ordering
// fails, the calendar keeps its partly filled arrays with ndays and caltype set, so the caller
// still has to release it.
int kevr_cal_import(const char* path, KEVR_CAL* cal, int flags, int count) {
  static const char* const fn = "kevr_cal_import";
  if (path == nullptr || cal == nullptr) {
    kevr_errprintf(1088, 1005, 101, 0, fn);
    return -1;
  }
  // The calendar must be empty: arrays it holds would be lost.
  if ((cal->caltype & kAllArrays) != 0 || cal->callist != nullptr || cal->caldt != nullptr ||
      cal->daterange != nullptr || cal->time != nullptr || cal->timerange != nullptr) {
    kevr_errprintf(1088, 2159, 101, 0, "caltype", cal->caltype, 0, fn);
    return -1;
  }
  // The largest element, a time range, takes 16 bytes. The highest count let through is 134217726,
  // and with element 0 added that makes 2147483632 bytes, still within a 32-bit int.
  if (count < 0 || count >= INT32_MAX / 16) {
    kevr_errprintf(1088, 1017, 101, 0, count);
    return -1;
  }
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    kevr_errprintf(1088, 210, 102, 0, path, fn);
    return -1;
  }
  // A count of 0 asks for the number of periods to be taken from the number of lines. A last line
  // without a newline counts as well, and so does a blank line, for which the reader then finds no
  // numbers.
  if (count == 0) {
    // fgets returns at most 255 characters at a time, so a longer line would count more than once.
    // Lines written by the export stay well below that.
    char chunk[256];
    int64_t lines = 0;
    while (std::fgets(chunk, sizeof chunk, f) != nullptr) ++lines;
    std::fclose(f);
    // The counted lines have to keep the same limit as a count given by the caller.
    if (lines >= INT32_MAX / 16) {
      kevr_errprintf(1088, 1017, 101, 0, -1);
      return -1;
    }
    count = int(lines);
    // Counting has used up the stream, so the file is opened again to read from its start.
    f = std::fopen(path, "r");
    if (f == nullptr) {
      kevr_errprintf(9999, 210, 102, 0, path, fn);
      return -1;
    }
  }
  if (kevr_cal_init(cal, flags, count) != 0) {
    // Arrays made before the failure stay with the calendar for its release.
    cal->caltype = (cal->callist ? KEVR_CAL_ARR_LIST : 0) | (cal->caldt ? KEVR_CAL_ARR_DATE : 0) |
                   (cal->daterange ? KEVR_CAL_ARR_DTRNG : 0) | (cal->time ? KEVR_CAL_ARR_TIME : 0) |
                   (cal->timerange ? KEVR_CAL_ARR_TMRNG : 0);
    kevr_errprintf(1089, 50, 103, 0, fn);
    std::fclose(f);
    return -1;
  }
  cal->maxarr = count + 1;
  cal->ndays = count;
  cal->caltype = flags & kAllArrays;
  flags = cal->caltype;
  // Element 0 is no period but stands as the predecessor of period 1 in the order checks below.
  // Being zero, it makes a first list value or date of 0 or less fail.
  if (flags & KEVR_CAL_ARR_LIST) cal->callist[0] = 0;
  if (flags & KEVR_CAL_ARR_DATE) cal->caldt[0] = 0;
  if (flags & KEVR_CAL_ARR_DTRNG) cal->daterange[0][0] = cal->daterange[0][1] = 0;
  if (flags & KEVR_CAL_ARR_TIME) cal->time[0][0] = cal->time[0][1] = 0;
  if (flags & KEVR_CAL_ARR_TMRNG) std::memset(cal->timerange[0], 0, sizeof cal->timerange[0]);

  auto order_fail = [&](const char* what) {
    kevr_errprintf(9999, 2197, 101, 0, what, "user calendar");
    std::fclose(f);
    return -1;
  };
  // With a count given by the caller, whatever follows that many periods in the file stays unread.
  for (int i = 1; i <= count; ++i) {
    bool ok = true;
    // The flags must be those of the export, since line ends mean nothing to the reader. If lines
    // "1 20240102" and "2 20240103" are read for dates alone, periods 1 and 2 become 1 and
    // 20240102, which are in order and raise no error.
    if (flags & KEVR_CAL_ARR_LIST) ok = ok && read_int(f, &cal->callist[i]);
    if (flags & KEVR_CAL_ARR_DATE) ok = ok && read_int(f, &cal->caldt[i]);
    if (flags & KEVR_CAL_ARR_DTRNG)
      ok = ok && read_int(f, &cal->daterange[i][0]) && read_int(f, &cal->daterange[i][1]);
    if (flags & KEVR_CAL_ARR_TIME)
      ok = ok && read_int(f, &cal->time[i][0]) && read_int(f, &cal->time[i][1]);
    if (flags & KEVR_CAL_ARR_TMRNG)
      for (int k = 0; k < 4; ++k) ok = ok && read_int(f, &cal->timerange[i][k]);
    if (!ok) {
      kevr_errprintf(9999, 2198, 101, 0, path, i, count, fn);
      std::fclose(f);
      return -1;
    }
    int code = -1;  // order only
    // Values must rise strictly, so a duplicate is refused like a step back.
    if ((flags & KEVR_CAL_ARR_LIST) && cal->callist[i] <= cal->callist[i - 1])
      return order_fail("list order");
    if ((flags & KEVR_CAL_ARR_DATE) && cal->caldt[i] <= cal->caldt[i - 1])
      return order_fail("date order");
    // A range may begin and end on the same date, but it must compare strictly above the range
    // before it.
    if ((flags & KEVR_CAL_ARR_DTRNG) &&
        (cal->daterange[i][0] > cal->daterange[i][1] ||
         kevr_util_cmp_cal_dtrng(cal->daterange[i - 1], cal->daterange[i], &code) >= 0))
      return order_fail("date range order");
    if ((flags & KEVR_CAL_ARR_TIME) && kevr_util_cmp_cal_time(cal->time[i - 1], cal->time[i], &code) >= 0)
      return order_fail("date time order");
    // Elements 0 and 2 are the begin and end dates, so the first test leaves the two times of day
    // out.
    if ((flags & KEVR_CAL_ARR_TMRNG) &&
        (cal->timerange[i][0] > cal->timerange[i][2] ||
         kevr_util_cmp_cal_tmrng(cal->timerange[i - 1], cal->timerange[i], &code) >= 0))
      return order_fail("date time range order");
  }
  // The calendar's span comes from its first and last period. A calendar with lists or ranges
  // alone keeps the begdate and enddate it came with.
  if ((flags & KEVR_CAL_ARR_DATE) && count >= 1 && cal->caldt[1] > 1) {
    cal->begdate = cal->caldt[1];
    cal->enddate = cal->caldt[count];
  }
  // This runs after the date block, so when both arrays are present the span is taken from the
  // time array.
  if ((flags & KEVR_CAL_ARR_TIME) && count >= 1 && cal->time[1][0] > 1) {
    cal->begdate = cal->time[1][0];
    cal->enddate = cal->time[count][0];
  }
  std::fclose(f);
  return 0;
}

// ---- Period lists ------------------------------------------------------------------------

int kevr_cal_load_periods(FILE* stream, KEVR_ARRAY* arr, KEVR_CAL* cal) {
  static const char* const fn = "kevr_cal_load_periods";
  if (arr == nullptr || kevr_obj_verify_arr(arr, KEVR_CAL_PERIOD_ARRTYPE, 0, 0) != 0) {
    kevr_errprintf(999, 1271, 104, KEVR_DEST_STDERR, "calc_caps_load_periods");
    return -1;
  }
  // The element size is used as the stride, so larger elements are accepted and only their leading
  // part is filled. A smaller one would let each record overwrite the next.
  if (arr->size < int(sizeof(KEVR_CAL_PERIOD))) {
    kevr_errprintf(999, 2159, 101, 0, "element size", arr->size, int(sizeof(KEVR_CAL_PERIOD)), fn);
    return -1;
  }
  if (stream == nullptr || cal == nullptr) {
    kevr_errprintf(999, 1005, 101, 0, fn);
    return -1;
  }
  // The number is set only once the whole stream has been read, so after any later failure the
  // list counts as empty.
  arr->num = 0;
  for (int i = 0;; ++i) {
    int beg = 0, end = 0;
    // The newline in the format matches any run of white space, so blank lines are skipped and the
    // call after the last pair returns EOF. A lone number at the end gives 1 and is an error.
    const int got = std::fscanf(stream, "%d %d\n", &beg, &end);
    if (got == EOF) {
      arr->num = i;
      return 0;
    }
    if (got != 2) {
      kevr_errprintf(999, 2199, 104, KEVR_DEST_STDERR, i + 1, fn);
      return -1;
    }
    // Tested after a pair has been read, so a stream of exactly maxarr pairs is accepted and one
    // more pair fails. This list is filled from index 0, unlike the calendar arrays.
    if (i >= arr->maxarr) {
      kevr_errprintf(5020, 1010, 104, KEVR_DEST_STDERR, i);
      return -1;
    }
    // The two dates are searched in different modes, KEVR_SEARCH_NEXT for the begin and
    // KEVR_SEARCH_EXACT for the end. An index below 1 is refused for both because element 0 is no
    // period.
    const int begind = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &beg, KEVR_SEARCH_NEXT, 0);
    if (begind < 1) {
      std::fprintf(stderr, "Begdt: %d\n", beg);
      kevr_errprintf(5021, 50, 103, KEVR_DEST_STDERR, fn);
      return -1;
    }
    const int endind = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &end, KEVR_SEARCH_EXACT, 0);
    if (endind < 1) {
      std::fprintf(stderr, "Enddt: %d\n", end);
      kevr_errprintf(5022, 50, 103, KEVR_DEST_STDERR, fn);
      return -1;
    }
    if (endind < begind) {
      kevr_errprintf(5023, 1700, 104, KEVR_DEST_STDERR, beg, end, fn);
      return -1;
    }
    // The record takes its dates from the calendar at the found indexes, not from the stream. The
    // count includes both ends: indexes 3 and 7 give 5 periods.
    KEVR_CAL_PERIOD p{cal->caldt[begind], cal->caldt[endind], begind, endind, endind - begind + 1};
    std::memcpy(static_cast<char*>(arr->arr) + size_t(i) * size_t(arr->size), &p, sizeof p);
  }
}

// ---- Text conversions -----------------------------------------------------------------------

int kevr_cal_conv2ingresdt(const void* date, int srcflg, char* out, int outform) {
  static const char* const fn = "kevr_cal_conv2ingresdt";
  if (date == nullptr || out == nullptr) {
    kevr_errprintf(7815, 51, 103, 0, "passed null pointer", fn);
    return -1;
  }
  char work[20];
  if (srcflg == INTFORMAT) {
    const int v = *static_cast<const int*>(date);
    // Zero stands for no date and gives an empty text with a successful return, not an error.
    if (v == 0) {
      out[0] = '\0';
      return 0;
    }
    std::snprintf(work, sizeof work, "%d", v);
  } else if (srcflg == CHARFORMAT) {
    const char* text = static_cast<const char*>(date);
    if (std::atoi(text) == 0) {
      out[0] = '\0';
      return 0;
    }
    // work has 20 bytes, so 19 characters and the null are the most that strcpy may put there.
    if (std::strlen(text) > 19) {
      kevr_errprintf(7816, 51, 103, 0,
                     "date must be yyyymmdd, yyyymmddhhmmss or yyyymmdd hh:mm:ss", fn);
      return -1;
    }
    std::strcpy(work, text);
  } else {
    kevr_errprintf(7815, 51, 103, 0, "srcflg must be INTFORMAT or CHARFORMAT", fn);
    return -1;
  }
  kevr_util_squeeze(work);
  const size_t len = std::strlen(work);
  // The length after squeezing is what tells the forms apart further down: 8 has no time, 14 has
  // bare time digits, 17 has a time with colons. An integer date therefore passes only with 8
  // digits.
  if (len != 8 && len != 14 && len != 17) {
    kevr_errprintf(7816, 51, 103, 0, "date must be yyyymmdd, yyyymmddhhmmss or yyyymmdd hh:mm:ss",
                   fn);
    return -1;
  }
  // The month is looked up because the named form indexes kMonthAbbr with it. Form 0 copies the
  // two characters as they are and so accepts any month.
  const int mi = month_index(work + 4);
  if (outform != 0 && mi < 0) {
    kevr_errprintf(7817, 51, 103, 0, "month must be between 01-12", fn);
    return -1;
  }
  // These point into work without terminators of their own, so the formats below must limit each
  // one by a precision.
  const char* y = work;
  const char* m = work + 4;
  const char* d = work + 6;
  int n;
  // 20240115 becomes "01/15/2024" for form 0, "2024-01-15" for form 2 and "15-Jan-2024" for any
  // other value. The caller's buffer needs 21 bytes: 11 for the longest date, 9 for the time and
  // the null.
  if (outform == 0)
    n = std::snprintf(out, 21, "%.2s/%.2s/%.4s", m, d, y);
  else if (outform == 2)
    n = std::snprintf(out, 21, "%.4s-%.2s-%.2s", y, m, d);
  else
    n = std::snprintf(out, 21, "%.2s-%s-%.4s", d, kMonthAbbr[mi], y);
  // Form 2 drops the time. Otherwise 14 characters have their colons put in, "093000" giving "
  // 09:30:00", while 17 characters already hold the blank and colons and are copied from position
  // 8.
  if (outform != 2) {
    if (len == 14)
      std::snprintf(out + n, size_t(21 - n), " %.2s:%.2s:%.2s", work + 8, work + 10, work + 12);
    else if (len == 17)
      std::snprintf(out + n, size_t(21 - n), "%.9s", work + 8);
  }
  return 0;
}

// Picks year, month, day and time out of fixed positions that the layout number selects, then
// converts them to yyyymmdd and hhmmss integers. Layout 4 turns "2024-Jan-15 09:30:00" into
// 20240115 and 93000. The results are written only on success, and time may be null.
int kevr_cal_chdt2int(const char* text, int layout, int* date, int* time) {
  static const char* const fn = "kevr_cal_chdt2int";
  if (text == nullptr || date == nullptr) {
    kevr_errprintf(8545, 51, 103, 0, "passed null pointer", fn);
    return -1;
  }
  // Positions count from 0 in the squeezed text. The characters between the fields are not looked
  // at, so any separator of the right width will do.
  struct Layout {
    int shortlen, longlen;
    int ypos, mpos, dpos;  // mpos of a month name when named
    bool named;
    int tpos;              // hours; minutes at +3, seconds at +6
    int location;
  };
  // Row order is the meaning of layout 1..7, so rows must not be moved. For 15 January 2024 they
  // read 20240115, 2024-01-15, 15-01-2024, 2024-Jan-15, 15-Jan-2024, Jan-15-2024 and 01-15-2024.
  static const Layout kLayouts[] = {
      {8, 17, 0, 4, 6, false, 9, 8547},   {10, 19, 0, 5, 8, false, 11, 8548},
      {10, 19, 6, 3, 0, false, 11, 8549}, {11, 20, 0, 5, 9, true, 12, 8550},
      {11, 20, 7, 3, 0, true, 12, 8551},  {11, 20, 7, 0, 4, true, 12, 8552},
      {10, 19, 6, 0, 3, false, 11, 8546},
  };
  // A copy long enough to see that a text is too long after squeezing.
  char work[64];
  std::snprintf(work, sizeof work, "%s", text);
  // Remembers that the copy lost its end. Otherwise a long text with 63 leading blanks could pass
  // for an empty one and return date 0.
  const bool cut = std::strlen(text) >= sizeof work;
  kevr_util_squeeze(work);
  // A blank text is a valid empty date. It is accepted before the layout is looked at, so even an
  // unknown layout number succeeds here.
  if (work[0] == '\0' && !cut) {
    *date = 0;
    if (time != nullptr) *time = 0;
    return 0;
  }
  if (layout < 1 || layout > 7) {
    kevr_errprintf(8553, 51, 103, 0, "Invalid date format", fn);
    return -1;
  }
  const Layout& L = kLayouts[layout - 1];
  const int len = int(std::strlen(work));
  auto bad = [&]() {
    kevr_errprintf(L.location, 51, 103, 0, "Invalid date format", fn);
    return -1;
  };
  // Having one of the layout's two lengths guarantees that every position read below lies inside
  // work.
  if (cut || len > 20 || (len != L.shortlen && len != L.longlen)) return bad();
  char ymd[9];
  std::memcpy(ymd, work + L.ypos, 4);
  if (L.named) {
    char name[4] = {0};
    // Upper case on both sides makes "jan", "Jan" and "JAN" the same month.
    for (int i = 0; i < 3; ++i)
      name[i] = char(std::toupper(static_cast<unsigned char>(work[L.mpos + i])));
    int mi = -1;
    for (int i = 0; i < 12 && mi < 0; ++i)
      if (std::strcmp(name, kMonthUpper[i]) == 0) mi = i;
    if (mi < 0) return bad();
    std::memcpy(ymd + 4, kMonthNum[mi], 2);
  } else {
    std::memcpy(ymd + 4, work + L.mpos, 2);
  }
  std::memcpy(ymd + 6, work + L.dpos, 2);
  ymd[8] = '\0';
  // This asks for digits and not for ranges, so a numeric month of 13 passes.
  if (!all_digits(ymd)) return bad();
  int hms = 0;
  // The time digits are checked even when the caller passes no time pointer, so a bad time fails
  // the whole text.
  if (len == L.longlen) {
    char t[7] = {work[L.tpos],     work[L.tpos + 1], work[L.tpos + 3],
                 work[L.tpos + 4], work[L.tpos + 6], work[L.tpos + 7], '\0'};
    if (!all_digits(t)) return bad();
    hms = std::atoi(t);
  }
  *date = std::atoi(ymd);
  if (time != nullptr) *time = hms;
  return 0;
}

// ---- Calendar to series and date indexes ---------------------------------------------------

int kevr_cal_cal2ts(KEVR_TIMESERIES* ts, KEVR_CAL* cal, const char* fmt) {
  static const char* const fn = "kevr_cal_cal2ts";
  // The enumerators must keep the order of kNames, because the index of the matching name is used
  // as the form.
  enum Form { Y, YM, YMD, YQ, YS, YMDT };
  static const char* const kNames[] = {"YYYY", "YYYYMM", "YYYYMMDD", "YYYY.Q", "YYYY.S",
                                       "YYYYMMDD HHMMSS"};
  int form = -1;
  for (int i = 0; fmt != nullptr && i < 6 && form < 0; ++i)
    if (std::strcmp(fmt, kNames[i]) == 0) form = i;
  if (form < 0) {
    std::fputs("Error - invalid cal_fmt found in kevr_cal_cal2ts\n", stderr);
    return -1;
  }
  if (ts == nullptr || ts->arr == nullptr || cal == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  const int n = cal->ndays;
  // The series is filled at the calendar's own indexes 1..n, so it needs n + 1 elements just as
  // the calendar does.
  if (!holds_arrays(cal, form == YMDT ? KEVR_CAL_ARR_TIME : KEVR_CAL_ARR_DATE) || n >= ts->maxarr) {
    kevr_errprintf(999, 2159, 101, 0, "periods", n, ts->maxarr - 1, fn);
    return -1;
  }
  // The element must suit the form: 4-byte ints, 4-byte floats or 32-byte texts.
  const bool fits = form == YMDT ? ts->size >= 32
                                 : ts->size == 4 && (form == YQ || form == YS
                                                         ? ts->arrtype == KEVR_ELEM_FLOAT
                                                         : ts->arrtype == KEVR_ELEM_INT);
  if (!fits) {
    kevr_errprintf(999, 2071, 101, 0, "arrtype", ts->arrtype, "size", ts->size, fn);
    return -1;
  }
  char* base = static_cast<char*>(ts->arr);
  const size_t size = size_t(ts->size);
  // Element 0 is outside the series' periods and is cleared so that it holds no leftover data.
  std::memset(base, 0, size);
  for (int i = 1; i <= n; ++i) {
    char* e = base + size_t(i) * size;
    if (form == YMDT) {
      // The time of day is packed as hhmmss and milliseconds: 93015250 splits into 9, 30, 15 and
      // 250 and prints as 09:30:15.250. The text takes 21 characters, well within the 32 bytes
      // required.
      const int t = cal->time[i][1];
      std::snprintf(e, size, "%8d %02d:%02d:%02d.%03d", cal->time[i][0], t / 10000000,
                    (t / 100000) % 100, (t / 1000) % 100, t % 1000);
      continue;
    }
    const int d = cal->caldt[i];
    const int year = d / 10000, month = (d / 100) % 100;
    if (form == YQ || form == YS) {
      // The part becomes the first decimal. August 2024 is quarter (8 - 1) / 3 + 1 = 3, giving
      // 2024.3, and half (8 - 1) / 6 + 1 = 2, giving 2024.2. A float holds these only
      // approximately.
      const int part = form == YQ ? (month - 1) / 3 + 1 : (month - 1) / 6 + 1;
      const float v = float(year + 0.1 * part);
      std::memcpy(e, &v, 4);
    } else {
      const int v = form == Y ? d / 10000 : form == YM ? d / 100 : d;
      std::memcpy(e, &v, 4);
    }
  }
  // An empty calendar gives 0 for both ends, so beg never points at a period that does not exist.
  ts->beg = n > 0 ? 1 : 0;
  ts->end = n;
  return 0;
}

// Turns a begin and an end date into period indexes, each with its own search mode. A date of -1
// skips that side, whose pointer may then be null and is left untouched. If the end date fails,
// begind has already been written.
int kevr_cal_get_dateind(KEVR_CAL* cal, int begdt, int enddt, int* begind, int* endind, int begmode,
                         int endmode) {
  static const char* const fn = "kevr_cal_get_dateind";
  if ((begdt != -1 && begind == nullptr) || (enddt != -1 && endind == nullptr)) {
    kevr_errprintf(9999, 2050, 101, 0, "begind or endind", fn);
    return -1;
  }
  if (begdt != -1) {
    const int r = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &begdt, begmode, 0);
    // A search result of -2 is reported as an invalid date, with the date itself on stderr. Other
    // negative results get the general message alone, and 0 is passed on as an index.
    if (r == -2) {
      std::fprintf(stderr, "%d is not a valid begin date;\n", begdt);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (r < 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    *begind = r;
  }
  if (enddt != -1) {
    const int r = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &enddt, endmode, 0);
    if (r == -2) {
      std::fprintf(stderr, "%d is not a valid end date;\n", enddt);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (r < 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_option_dateind");
      return -1;
    }
    *endind = r;
  }
  // The two searches may cross, for instance when both dates fall between the same two periods.
  // Begin 8 and end 7 become 8 and 8, so the caller never gets a reversed range.
  if (begdt != -1 && enddt != -1 && *endind < *begind) *endind = *begind;
  return 0;
}
