// Reading and writing the text description of a test database: the lines of
// the calendar, the order of the blocks and the checks that span them; the
// lines of each set kind are read and written by its own part
// (dbb_describe_stock.cpp, _index, _qtn, _trs, _zmb).
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "dbb_describe_lines.h"

namespace kevr_dbb {


using namespace lines;

// Returns count weekdays as YYYYMMDD numbers, beginning with first itself if it falls on Monday to
// Friday. The month of first indexes the table of month lengths, so first has to be a real date;
// parse checks that with real_date before calling. weekdays(20240105, 2) takes Friday 5 January,
// steps over the 6th and 7th and gives 20240105 and 20240108.
std::vector<int> weekdays(int first, int count) {
  std::vector<int> out;
  if (count <= 0) return out;
  out.reserve(size_t(count));
  int y = first / 10000, m = first / 100 % 100, d = first % 100;
  auto days_in = [](int yy, int mm) {
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
    return mm == 2 && leap ? 29 : md[mm - 1];
  };
  // Day of the week by Zeller's congruence (0 Saturday .. 6 Friday).
  auto dow = [](int yy, int mm, int dd) {
    // Zeller counts January and February as months 13 and 14 of the year before. For 5 January
    // 2024 the terms are 5 + 36 + 23 + 5 + 5 + 100 = 174, and 174 % 7 = 6, a Friday.
    if (mm < 3) { mm += 12; yy -= 1; }
    return (dd + 13 * (mm + 1) / 5 + yy % 100 + yy % 100 / 4 + yy / 100 / 4 + 5 * (yy / 100)) % 7;
  };
  while (int(out.size()) < count) {
    const int w = dow(y, m, d);
    if (w >= 2) out.push_back(y * 10000 + m * 100 + d);  // Monday .. Friday
    // The length is looked up before m and y move on, so the day is compared with the month it
    // belongs to. After 31 December both the month and the year roll over.
    if (++d > days_in(y, m)) {
      d = 1;
      if (++m > 12) { m = 1; ++y; }
    }
  }
  return out;
}


// Gives the last weekday of count successive months, starting with the month of first; the day
// part of first plays no role. It works from the weekday rule alone, whereas month_ends_of takes
// the month ends from a list of days that may have gaps.
std::vector<int> month_ends(int first, int count) {
  std::vector<int> out;
  if (count <= 0) return out;
  out.reserve(size_t(count));
  int y = first / 10000, m = first / 100 % 100;
  // A month outside 1 to 12 is taken as January, because md[m - 1] would otherwise read outside
  // the table.
  if (m < 1 || m > 12) m = 1;
  while (int(out.size()) < count) {
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int last = m == 2 && leap ? 29 : md[m - 1];
    // The weekdays of the month's last week; the last of them ends the month.
    const std::vector<int> wk = weekdays(y * 10000 + m * 100 + last - 6, 5);
    // Seven successive days hold exactly five weekdays, so five of them from last - 6 on stay
    // within the month. June 2024 ends on Sunday the 30th: the call starts at 20240624, returns
    // the 24th to the 28th, and end becomes 20240628.
    int end = 0;
    for (int dt : wk)
      if (dt / 100 == y * 100 + m) end = dt;
    out.push_back(end);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return out;
}


// Picks the days that are followed by a day of another month. The days must ascend, and the very
// last one counts as a month end even if its month goes on: 20240130, 20240131, 20240201 gives
// 20240131 and 20240201. The result ascends too, which the binary search in parse needs.
std::vector<int> month_ends_of(const std::vector<int>& days) {
  std::vector<int> out;
  for (size_t i = 0; i < days.size(); ++i)
    if (i + 1 == days.size() || days[i + 1] / 100 != days[i] / 100) out.push_back(days[i]);
  return out;
}

namespace {

// The kinds of line a description has (the first word of each line).
const char* const kLineKinds[] = {
    "annual",  "calendar", "company",  "curcd",    "currency", "day",      "delist", "dist",  "end",
    "exrate",  "global",   "header",   "index",    "indexrec", "indexset", "issue",  "item",  "link",
    "list",    "master",   "merged",   "name",     "payment",  "qtnset",   "quarter", "rebal", "refcode",
    "refnum",  "seccurcd", "security", "seg",      "share",    "terms",    "treasury", "value", "weekdays"};

// Edits (insertions, deletions, changes) from a to b.
size_t edits(const std::string& a, const std::string& b) {
  // One row of the edit distance table is enough: after i rounds, row[j] is the cost of turning
  // the first i characters of a into the first j of b. The starting row is j, the insertions
  // needed from an empty prefix.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diag keeps the upper left cell of the table, which the update of row[j - 1] overwrites
    // before row[j] needs it.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Why a line's first word is no line kind, with the kind it is nearest to.
std::string unknown_kind(const std::string& word) {
  std::string near;
  // Starting at 3 means a kind is suggested if it is at most two edits away, so "calender" brings
  // up calendar while a word unlike the known kinds gets no hint. On a tie the earlier entry of
  // kLineKinds stays.
  size_t best = 3;
  for (const char* k : kLineKinds) {
    const size_t e = edits(word, k);
    if (e < best) {
      best = e;
      near = k;
    }
  }
  return "\"" + word + "\" is no kind of line of a description" + (near.empty() ? "" : " (" + near + "?)");
}

}  // namespace

// Returns 0, or -1 with *err naming the first fault met. *out is emptied at the start and filled
// along the way, so after -1 it holds a partial description. Checks on a single line or block run
// while reading; those that need the whole calendar wait until the text is used up.
int parse(const std::string& text, Description* out, std::string* err) {
  *out = Description{};
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  // These pointers mark the open block and point at the last element of a vector in *out. A vector
  // grows by a new block only while its pointer is null, so growth cannot leave the pointer
  // dangling. A change that lets blocks of one kind nest would break this.
  Security* sec = nullptr;
  Index* ind = nullptr;
  Company* co = nullptr;
  int sec_lineno = 0, header_lineno = 0, co_lineno = 0, trs_lineno = 0;
  std::set<int> permnos, indnos, gvkeys, zmb_gvkeys, treasnos;
  ZmbCompany* zc = nullptr;  // the merged company being read
  int zc_lineno = 0;
  TrsIssue* trs = nullptr;
  // Lines of every day and value, for the checks against the calendar at the
  // end (calendar lines may follow the securities).
  std::vector<std::vector<int>> day_lines, value_lines;
  // Per merged company, the line of each item given.
  std::vector<std::vector<int>> item_lines;
  auto fail = [&](const std::string& what) {
    *err = "line " + std::to_string(lineno) + ": " + what;
    return -1;
  };
  // The days of the security just ended within its begdt..enddt.
  auto end_security = [&]() {
    // The last list in day_lines belongs to the security being closed, because both vectors get
    // their new element on the same security line. Entry i is the line of sec->days[i].
    const std::vector<int>& lines = day_lines.back();
    for (size_t i = 0; i < sec->days.size(); ++i) {
      // The range is tested at the end line because the header may come after the days. A begdt or
      // enddt of 0 leaves that side open: with begdt=0 and enddt=20240131, day 20240201 fails and
      // day 19900102 passes.
      const int dt = sec->days[i].date;
      const char* side = sec->begdt != 0 && dt < sec->begdt ? "before the security's begdt="
                         : sec->enddt != 0 && dt > sec->enddt ? "after the security's enddt="
                                                              : nullptr;
      if (side == nullptr) continue;
      *err = "line " + std::to_string(lines[i]) + ": day " + std::to_string(dt) + " is " + side +
             std::to_string(dt < sec->begdt ? sec->begdt : sec->enddt) + " of line " + std::to_string(header_lineno);
      return false;
    }
    sec = nullptr;
    return true;
  };
  while (std::getline(in, line)) {
    ++lineno;
    std::vector<std::string> tok;
    if (!tokenize(line, &tok)) return fail("unclosed quote: " + line);
    if (tok.empty()) continue;
    const std::string& item = tok[0];
    // Unknown words are refused before the block is looked at, so a misspelt kind gets the hint
    // from unknown_kind and not a complaint about its fields or its place.
    if (std::find(std::begin(kLineKinds), std::end(kLineKinds), item) == std::end(kLineKinds))
      return fail(unknown_kind(item));
    Fields fl;
    // first_kv is the index of the first key=value word; the words before it are positional. It
    // depends on the open block as well as on the kind: a value line has one positional word in an
    // index block, two in an issue block and none in a merged block.
    size_t first_kv = 1;
    if (item == "day" || (item == "security" && zc == nullptr) || item == "index" || item == "indexset" ||
        (item == "value" && zc == nullptr) || item == "company" || item == "annual" || item == "merged" ||
        item == "item" || item == "currency" || item == "treasury" || item == "issue" || item == "seccurcd" ||
        item == "exrate")
      first_kv = 2;
    if (item == "quarter" || (item == "value" && trs != nullptr) || item == "global") first_kv = 3;
    if (item == "refcode" || item == "refnum") first_kv = 3;
    for (size_t i = first_kv; i < tok.size() && item != "calendar" && item != "weekdays"; ++i) {
      // The split is at the first equals sign, so a value may itself contain one. An empty key is
      // refused, while "key=" passes with an empty text as its value.
      const size_t eq = tok[i].find('=');
      if (eq == std::string::npos || eq == 0) return fail("expected key=value: " + tok[i]);
      // emplace leaves the map unchanged if the key is present, so without this test the second
      // value of a repeated field would be dropped without a word.
      if (!fl.kv.emplace(tok[i].substr(0, eq), tok[i].substr(eq + 1)).second)
        return fail("field given twice: " + tok[i]);
    }
    std::string why;
    if (item == "calendar") {
      for (size_t i = 1; i < tok.size(); ++i) {
        int dt = 0;
        if (!to_int(tok[i], &dt) || !real_date(dt)) return fail("bad date " + tok[i] + " in the calendar");
        // Ascent is strict and runs across calendar and weekdays lines together, so duplicates are
        // refused as well. The binary searches after the loop depend on this order.
        if (!out->calendar.empty() && dt <= out->calendar.back())
          return fail("calendar dates must ascend: " + tok[i] + " after " + std::to_string(out->calendar.back()));
        out->calendar.push_back(dt);
      }
    } else if (item == "weekdays") {
      int first = 0, n = 0;
      // The tests run from left to right: the word count guards the indexing, and real_date guards
      // the month table in weekdays. The upper bound on n limits the work of one line; 100000
      // weekdays are about 383 years.
      if (tok.size() != 3 || !to_int(tok[1], &first) || !real_date(first) || !to_int(tok[2], &n) || n < 0 ||
          n > 100000)
        return fail("expected weekdays FIRSTDATE COUNT (a date and 0 to 100000), not: " + line);
      const std::vector<int> days = weekdays(first, n);
      // A later year would give a number of more than eight digits. The last day is the largest,
      // so testing it covers the whole list.
      if (!days.empty() && days.back() > 99991231) return fail("weekdays run past the year 9999: " + line);
      for (int dt : days) {
        if (!out->calendar.empty() && dt <= out->calendar.back())
          return fail("calendar dates must ascend: " + std::to_string(dt) + " after " +
                      std::to_string(out->calendar.back()));
        out->calendar.push_back(dt);
      }
    } else if (trs != nullptr) {
      // While an issue is open, lines other than calendar and weekdays end up here, before the
      // branches for the other kinds. A second issue line or a global line inside the block
      // therefore goes to parse_issue_item and opens nothing.
      if (item == "end") {
        trs = nullptr;
      } else if (!parse_issue_item(item, tok, fl, out->treasury, trs, &why)) {
        return fail(why);
      }
    } else if (item == "treasury") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("treasury inside a block");
      if (out->has_treasury) return fail("treasury given twice");
      // Issue lines are read against out->treasury, so the set has to be settled before the first
      // of them; a later treasury line would change the layout under values already accepted.
      if (!out->issues.empty() || !out->globals.empty()) return fail("treasury must come before the first issue");
      if (!parse_treasury_set(tok, fl, &out->treasury, &why)) return fail(why);
      out->has_treasury = true;
      out->treasury_line = lineno;
    } else if (item == "issue") {
      if (sec != nullptr) return fail("security without end");
      if (ind != nullptr) return fail("index without end");
      if (co != nullptr) return fail("company without end");
      if (zc != nullptr) return fail("merged without end");
      int treasno = 0;
      // The word count comes first because tok[1] exists only when it holds.
      if (tok.size() != 2 || !to_int(tok[1], &treasno) || treasno < kTreasnoxMin)
        return fail("expected issue TREASNOX (a whole number of " + std::to_string(kTreasnoxMin) +
                    " or more), not: " + line);
      if (!treasnos.insert(treasno).second) return fail("TREASNOX given twice: " + tok[1]);
      out->issues.emplace_back();
      trs = &out->issues.back();
      trs->treasno = treasno;
      trs_lineno = lineno;
      // The line of the first issue is kept for the messages of check_for_set. Zero means that
      // none was seen, which works because line numbers start at 1.
      if (out->issue_line == 0) out->issue_line = lineno;
    } else if (item == "global") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("global inside a block");
      int date = 0;
      // The second word selects the group number that parse_trs_values receives. The group later
      // decides, through trs_group_monthly, whether the date is looked up among the month ends or
      // in the full calendar.
      const bool daily = tok.size() > 1 && tok[1] == "daily", monthly = tok.size() > 1 && tok[1] == "monthly";
      if ((!daily && !monthly) || tok.size() < 3 || !to_int(tok[2], &date))
        return fail("expected global daily DATE ... or global monthly DATE ..., not: " + line);
      if (!parse_trs_values(fl, daily ? 6 : 7, date, &out->globals, &why)) return fail(why);
    } else if (item == "indexset") {
      if (sec != nullptr || ind != nullptr) return fail("indexset inside a block");
      if (out->has_index_set) return fail("indexset given twice");
      // parse_index_item checks array and series numbers against out->index_set, so the layout
      // must be known before the first index block.
      if (!out->indexes.empty()) return fail("indexset must come before the first index");
      if (!parse_index_set(tok, fl, &out->index_set, &why)) return fail(why);
      out->has_index_set = true;
      out->index_set_line = lineno;
    } else if (item == "merged") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("merged inside a block");
      int gvkey = 0;
      if (tok.size() != 2 || !to_int(tok[1], &gvkey) || gvkey < 0)
        return fail("expected merged GVKEY (a whole number from 0), not: " + line);
      // Merged companies have their own set of keys, so the same GVKEY may appear once in a merged
      // block and once in a company block.
      if (!zmb_gvkeys.insert(gvkey).second) return fail("GVKEY given twice: " + tok[1]);
      out->zmb_companies.emplace_back();
      item_lines.emplace_back();
      zc = &out->zmb_companies.back();
      zc->gvkey = gvkey;
      zc_lineno = lineno;
      if (out->zmb_company_line == 0) out->zmb_company_line = lineno;
    } else if (zc != nullptr && item == "end") {
      zc = nullptr;
    } else if (zc != nullptr) {
      // Not every line of a merged block adds an item. Comparing the size before and after records
      // a line number just for those that do, which keeps item_lines in step with items for the
      // calendar check.
      const size_t before = zc->items.size();
      if (!parse_merged_item(item, tok, fl, zc, &why)) return fail(why);
      if (zc->items.size() != before) item_lines.back().push_back(lineno);
    } else if (item == "currency" && zc == nullptr) {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("currency inside a block");
      if (tok.size() != 2 || tok[1].empty() || tok[1].size() > 3)
        return fail("expected currency CODE (one to three characters), not: " + line);
      out->zmb_currencies.push_back(tok[1]);
    } else if ((item == "refcode" || item == "refnum") && zc == nullptr) {
      if (!parse_reference_row(tok, out, &why)) return fail(why);
    } else if (item == "exrate") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("exrate inside a block");
      if (!parse_exrate(tok, fl, &out->zmb_exrates, &why)) return fail(why);
    } else if (item == "qtnset") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("qtnset inside a block");
      if (out->has_qtn_set) return fail("qtnset given twice");
      // Company lines are read against out->qtn_set, which therefore has to be complete before the
      // first company block.
      if (!out->companies.empty()) return fail("qtnset must come before the first company");
      if (!parse_qtn_set(fl, &out->qtn_set, &why)) return fail(why);
      out->has_qtn_set = true;
    } else if (item == "company") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("company inside a block");
      int gvkey = 0;
      if (tok.size() != 2 || !to_int(tok[1], &gvkey) || gvkey < 0)
        return fail("expected company GVKEY (a whole number from 0), not: " + line);
      if (!gvkeys.insert(gvkey).second) return fail("GVKEY given twice: " + tok[1]);
      out->companies.emplace_back();
      co = &out->companies.back();
      co->gvkey = gvkey;
      co_lineno = lineno;
      if (out->company_line == 0) out->company_line = lineno;
    } else if (co != nullptr && item == "end") {
      co = nullptr;
    } else if (co != nullptr) {
      if (!parse_company_item(item, tok, fl, out->qtn_set, co, &why)) return fail(why);
    } else if (item == "index") {
      if (sec != nullptr) return fail("security without end");
      if (ind != nullptr) return fail("index without end");
      int indno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &indno) || indno < 0)
        return fail("expected index INDNO (a whole number from 0), not: " + line);
      if (!indnos.insert(indno).second) return fail("INDNO given twice: " + tok[1]);
      out->indexes.emplace_back();
      value_lines.emplace_back();
      ind = &out->indexes.back();
      ind->indno = indno;
      if (out->index_line == 0) out->index_line = lineno;
    } else if (ind != nullptr && (item == "security" || item == "indexset")) {
      return fail("index without end");
    } else if (ind != nullptr && item == "end") {
      ind = nullptr;
    } else if (ind != nullptr) {
      // As with merged items, only a line that added a value gets a line number: header, rebal and
      // list lines leave values as it was.
      const size_t before = ind->values.size();
      if (!parse_index_item(item, tok, fl, out->index_set, ind, &why)) return fail(why);
      if (ind->values.size() != before) value_lines.back().push_back(lineno);
    } else if (item == "security") {
      if (sec != nullptr) return fail("security without end");
      int permno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &permno) || permno < 0)
        return fail("expected security PERMNO (a whole number from 0), not: " + line);
      if (!permnos.insert(permno).second) return fail("PERMNO given twice: " + tok[1]);
      out->securities.emplace_back();
      day_lines.emplace_back();
      sec = &out->securities.back();
      sec->permno = permno;
      sec_lineno = lineno;
      // Reset for the new security, so that a range message from end_security cannot name the
      // header line of the one before.
      header_lineno = 0;
      if (out->security_line == 0) out->security_line = lineno;
    } else if (item == "end") {
      if (sec == nullptr) return fail("end without security");
      // end_security has already put its message in *err, with the line of the day and not of this
      // end line. Going through fail would overwrite it.
      if (!end_security()) return -1;
    } else if (sec == nullptr) {
      return fail(item + " outside a security");
    } else {
      if (!parse_stock_item(item, tok, fl, sec, &why)) return fail(why);
      if (item == "header") header_lineno = lineno;
      if (item == "day") day_lines.back().push_back(lineno);
    }
  }
  if (sec != nullptr) {
    // At the end of the text lineno is the last line read. It is set back to the line that opened
    // the block, since that is where the missing end can be traced from.
    lineno = sec_lineno;
    return fail("security without end");
  }
  if (ind != nullptr) return fail("index without end");
  if (co != nullptr) {
    lineno = co_lineno;
    return fail("company without end");
  }
  if (zc != nullptr) {
    lineno = zc_lineno;
    return fail("merged without end");
  }
  if (trs != nullptr) {
    lineno = trs_lineno;
    return fail("issue without end");
  }

  // Every day and every value on a date of the calendar.
  const std::vector<int>& cal = out->calendar;
  auto on_calendar = [&](int dt) { return std::binary_search(cal.begin(), cal.end(), dt); };
  for (size_t s = 0; s < out->securities.size(); ++s) {
    const std::vector<Day>& days = out->securities[s].days;
    for (size_t i = 0; i < days.size(); ++i)
      if (!on_calendar(days[i].date)) {
        // fail builds its message from lineno, so the stored line of the offending day is put
        // there first. The index values and merged items below do the same with their own lists.
        lineno = day_lines[s][i];
        return fail("day " + std::to_string(days[i].date) + " is not a trading day of the calendar");
      }
  }
  for (size_t x = 0; x < out->indexes.size(); ++x) {
    const std::vector<IndValue>& values = out->indexes[x].values;
    for (size_t i = 0; i < values.size(); ++i)
      if (!on_calendar(values[i].date)) {
        lineno = value_lines[x][i];
        return fail("value " + std::to_string(values[i].date) + " is not a date of the calendar");
      }
  }
  for (size_t x = 0; x < out->zmb_companies.size(); ++x) {
    const std::vector<ZmbValue>& items = out->zmb_companies[x].items;
    for (size_t i = 0; i < items.size(); ++i)
      if (!on_calendar(items[i].date)) {
        lineno = item_lines[x][i];
        return fail("value " + std::to_string(items[i].date) + " is not a date of the calendar");
      }
  }
  // Currency codes of the securities and exchange rates on the calendar.
  for (const ZmbCompany& c : out->zmb_companies)
    for (const ZmbCurrencyCode& x : c.currency_codes)
      if (x.module.empty() && !on_calendar(x.date)) {
        *err = "GVKEY " + std::to_string(c.gvkey) + ": seccurcd " + std::to_string(x.date) +
               " is not a date of the calendar";
        return -1;
      }
  // Exchange rates and the currency codes above keep no line number, so their messages name the
  // date, and for a code the GVKEY, in place of a line.
  for (const ZmbExrate& x : out->zmb_exrates)
    if (!on_calendar(x.date)) {
      *err = "exrate " + std::to_string(x.date) + " is not a date of the calendar";
      return -1;
    }
  // Treasury values on the calendar or on its month ends.
  const std::vector<int> ends = month_ends_of(cal);
  auto trs_date_ok = [&](const TrsValue& v) {
    // Monthly groups are looked up among the month ends and the others in the full calendar. With
    // a calendar of 20240130, 20240131 and 20240201, a monthly value at 20240130 is refused though
    // it is a calendar date, and one at 20240131 passes.
    const std::vector<int>& c = trs_group_monthly(v.group) ? ends : cal;
    return std::binary_search(c.begin(), c.end(), v.date);
  };
  auto trs_date_text = [&](const TrsValue& v) {
    return std::string("value of ") + kTrsGroupNames[v.group] + " at " + std::to_string(v.date) +
           (trs_group_monthly(v.group) ? " is not a month end of the calendar" : " is not a date of the calendar");
  };
  for (const TrsIssue& x : out->issues)
    for (const TrsValue& v : x.values)
      if (!trs_date_ok(v)) {
        *err = "TREASNOX " + std::to_string(x.treasno) + ": " + trs_date_text(v);
        return -1;
      }
  for (const TrsValue& v : out->globals)
    if (!trs_date_ok(v)) {
      *err = "global " + trs_date_text(v);
      return -1;
    }
  return 0;
}

// Tells whether the description can be built as set setid: 0 if so, else -1 with *err. Content of
// another kind is looked for before missing content, so a wrong --setid is met with the one that
// fits rather than with a remark that something is absent. Line numbers of 0, as in a description
// made in code, drop the "line N: " prefix.
int check_for_set(const Description& d, int setid, std::string* err) {
  auto line_of = [](int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); };
  if (setid != kZmbSetid && !d.zmb_companies.empty()) {
    *err = line_of(d.zmb_company_line) + "the description holds merged companies; build them with --setid 250";
    return -1;
  }
  // This set is settled here and returns without asking for a calendar, unlike the sets further
  // down.
  if (setid == KEVR_QTN_SETID) {
    if (security_count(d) != 0 || !d.indexes.empty() || !d.issues.empty()) {
      const int line = d.security_line != 0 ? d.security_line : d.index_line != 0 ? d.index_line : d.issue_line;
      *err = line_of(line) +
             "the description holds stock securities, index series or treasury issues; build them with their "
             "own --setid";
      return -1;
    }
    if (d.companies.empty()) {
      *err = "the description holds no company";
      return -1;
    }
    return 0;
  }
  if (!d.companies.empty()) {
    *err = line_of(d.company_line) + "the description holds fundamentals companies; build them with --setid 200";
    return -1;
  }
  const bool index_set = is_index_setid(setid), treasury = setid == kTrsSetid;
  // An indexset line alone counts as index content, so it is refused for a stock or treasury set
  // even with no series after it. The same goes for a treasury line or global values on their own.
  const bool has_index = d.has_index_set || !d.indexes.empty();
  const bool has_treasury = d.has_treasury || !d.issues.empty() || !d.globals.empty();
  const int index_line = d.index_set_line != 0 ? d.index_set_line : d.index_line;
  const int treasury_line = d.treasury_line != 0 ? d.treasury_line : d.issue_line;
  auto at = [](int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); };
  if (setid == kZmbSetid) {
    const int other = d.security_line != 0 ? d.security_line : index_line != 0 ? index_line : treasury_line;
    if (security_count(d) != 0 || has_index || has_treasury) {
      *err = at(other) +
             "the description holds stock securities, index series or treasury issues; build them with their own "
             "--setid";
      return -1;
    }
    if (d.zmb_companies.empty()) {
      *err = "the description holds no merged company";
      return -1;
    }
    if (d.calendar.empty()) {
      *err = "the description has no calendar (calendar or weekdays lines)";
      return -1;
    }
    return 0;
  }
  // The fundamentals and merged sets have returned by now, so what may remain is an index set, the
  // treasury set or one of the two stock sets.
  if (!index_set && !treasury && setid != KEVR_STK_SETID_DAILY && setid != KEVR_STK_SETID_MONTHLY) {
    *err = "set id " + std::to_string(setid) + " is none of 10, 20, 100, 200, 250, 400, 420, 440 and 460";
    return -1;
  }
  if (!treasury && has_treasury) {
    *err = at(treasury_line) + "the description holds treasury issues; build them with --setid 100";
    return -1;
  }
  if (!index_set && has_index) {
    *err = at(index_line) + "the description holds index series of set " + std::to_string(d.index_set.setid) +
           "; build them with --setid " + std::to_string(d.index_set.setid);
    return -1;
  }
  if ((index_set || treasury) && security_count(d) != 0) {
    *err = at(d.security_line) + "the description holds stock securities; build them with --setid 10 or 20";
    return -1;
  }
  // Both sides are index sets here but may differ: a description with indexset 420 built with
  // --setid 440 stops at this point.
  if (index_set && has_index && d.index_set.setid != setid) {
    *err = at(index_line) + "the description's index series are of set " + std::to_string(d.index_set.setid) +
           ", not of set " + std::to_string(setid);
    return -1;
  }
  // A description made in code can carry a layout whose calendar is not the
  // one its set id dates by; parse refuses that on the indexset line.
  if (index_set && has_index && d.index_set.monthly != default_layout(setid).monthly) {
    *err = at(index_line) + frequency_of(setid);
    return -1;
  }
  if (!index_set && !treasury && security_count(d) == 0) {
    *err = "the description holds no security";
    return -1;
  }
  // Reached when an indexset line, or nothing at all, was given without a single index block.
  if (index_set && d.indexes.empty()) {
    *err = "the description holds no index series";
    return -1;
  }
  if (treasury && d.issues.empty()) {
    *err = "the description holds no treasury issue";
    return -1;
  }
  if (d.calendar.empty()) {
    *err = "the description has no calendar (calendar or weekdays lines)";
    return -1;
  }
  return 0;
}

std::string format(const Description& d) {
  std::string all;
  // The pieces are joined in the order they arrive, so this text equals what the streaming form
  // below hands to put.
  format(d, [&](const std::string& part) { all += part; });
  return all;
}

void format(const Description& d, const std::function<void(const std::string&)>& put) {
  std::string o;
  // The text goes out a piece at a time, so a streamed description is never
  // held as a whole.
  auto spill = [&](size_t at_least) {
    // Text shorter than at_least stays in o and goes out with a later piece. o is cleared after
    // put, so no text is handed over twice.
    if (o.size() < at_least) return;
    put(o);
    o.clear();
  };
  // The calendar goes out as dates, ten to a line, even where it was read from a weekdays line; 23
  // dates give lines of 10, 10 and 3.
  for (size_t i = 0; i < d.calendar.size(); i += 10) {
    o += "calendar";
    for (size_t j = i; j < d.calendar.size() && j < i + 10; ++j) {
      o += ' ';
      o += std::to_string(d.calendar[j]);
    }
    o += '\n';
  }
  // This part receives spill and can hand text on while it writes. The parts after it just append
  // to o, so their output is gathered until the last spill.
  format_stock(d, &o, spill);
  if (d.has_treasury || !d.issues.empty() || !d.globals.empty()) format_treasury(d, &o);
  format_index(d, &o);
  format_qtn(d, &o);
  format_zmb(d, &o);
  // Sends what is left; the minimum of 1 keeps put from being called with an empty text.
  spill(1);
}

}  // namespace kevr_dbb
