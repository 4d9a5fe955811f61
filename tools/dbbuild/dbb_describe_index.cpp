// The lines of index series in a description: the indexset line, the header,
// rebal, list and value lines of an index block, and their output.
#include "dbb_describe_lines.h"

namespace kevr_dbb {
namespace lines {

namespace {

// Index series: header, rebal and list lines.
template <class V, class X>
void index_header_fields(V& v, X& x) {
  // ReadFields and WriteFields both run through this one list, so a field keeps the same name in
  // both directions. A field added here is read and written at once.
  v.i("hfld1", x.hfld1);
  v.i("hfld2", x.hfld2);
  v.i("hfld3", x.hfld3);
  v.s("htext1", x.htext1, 80);
  v.s("htext2", x.htext2, 80);
  v.ints("hgrp1", x.hgrp1, 5);
  v.ints("hgrp2", x.hgrp2, 5);
  v.ints("hgrp3", x.hgrp3, 10);
  v.ints("hgrp4", x.hgrp4, 10);
  v.ints("hgrp5", x.hgrp5, 5);
  v.ints("hgrp6", x.hgrp6, 6);
}
template <class V, class X>
void rebal_fields(V& v, X& x) {
  v.i("array", x.array);
  v.i("rbegdt", x.rbegdt);
  v.i("renddt", x.renddt);
  // Names go to slots by position, so rfld3 is x.rfld[0] and rfld8 is x.rfld[5]; reordering the
  // names would move the values.
  static const char* const kF[6] = {"rfld3", "rfld4", "rfld5", "rfld6", "rfld7", "rfld8"};
  for (int i = 0; i < 6; ++i) v.i(kF[i], x.rfld[i]);
  static const char* const kV[4] = {"rval1", "rval2", "rval3", "rval4"};
  for (int i = 0; i < 4; ++i) v.d(kV[i], x.rval[i]);
}
template <class V, class X>
void list_fields(V& v, X& x) {
  v.i("array", x.array);
  v.i("lkey", x.lkey);
  v.i("lbegdt", x.lbegdt);
  v.i("lenddt", x.lenddt);
  v.i("lflag", x.lflag);
  v.d("lvalue", x.lvalue);
}


}  // namespace

// Items of an index block; false with *why on a bad field.
// Array and series numbers are checked against the set's layout `l`.
bool parse_index_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const IndexLayout& l, Index* x, std::string* why) {
  // Sets the message and returns false, so a caller can refuse the line in one return statement.
  auto beyond = [&](const char* what, int n, int have) {
    *why = std::string(what) + " " + std::to_string(n) + " beyond the " + std::to_string(have) + " of set " +
           std::to_string(l.setid);
    return false;
  };
  ReadFields rd{fl};
  if (item == "header") {
    index_header_fields(rd, x->header);
    return fl.finish(why);
  }
  if (item == "rebal") {
    Rebal r;
    rebal_fields(rd, r);
    if (!fl.finish(why) || !range_ok("rbegdt", r.rbegdt, "renddt", r.renddt, why)) return false;
    // The comma expression stores the message and then yields false. Array numbers run from 1 to
    // l.rebals, and the entry is added after both bounds hold, so a refused line leaves x->rebals
    // as it was.
    if (r.array < 1) return *why = "array numbers start at 1", false;
    if (r.array > l.rebals) return beyond("rebalancing array", r.array, l.rebals);
    x->rebals.push_back(r);
    return true;
  }
  if (item == "list") {
    ListEntry e;
    list_fields(rd, e);
    if (!fl.finish(why) || !range_ok("lbegdt", e.lbegdt, "lenddt", e.lenddt, why)) return false;
    if (e.array < 1) return *why = "array numbers start at 1", false;
    if (e.array > l.lists) return beyond("list array", e.array, l.lists);
    x->lists.push_back(e);
    return true;
  }
  if (item == "value") {
    IndValue v;
    if (tok.size() < 2 || !to_int(tok[1], &v.date))
      return *why = "expected value DATE series=N ..., not value " + (tok.size() < 2 ? std::string() : tok[1]), false;
    fl.i("series", &v.series);
    // A module missing from the line keeps its bit in v.given clear, which tells "not given" apart
    // from a value of 0. Giving modules 0 and 4 results in 1 + 16 = 17.
    for (int m = 0; m < kIndSeriesModules; ++m) {
      auto it = fl.kv.find(kIndSeriesNames[m]);
      if (it == fl.kv.end()) continue;
      // The text is copied before the field is read, so a message can quote the value as it was
      // written.
      const std::string text = std::string(kIndSeriesNames[m]) + "=" + it->second;
      fl.d(kIndSeriesNames[m], &v.v[m]);
      if (!fl.ok) break;
      v.given |= 1u << m;
      // Counts are stored as ints, returns and levels as floats.
      if (m < 2 && !(v.v[m] >= INT_MIN && v.v[m] <= INT_MAX && v.v[m] == double(int32_t(v.v[m]))))
        return *why = "bad value of " + text + ": not a whole number of 32 bits", false;
      if (m >= 4 && std::fabs(v.v[m]) > double(FLT_MAX))
        return *why = "bad value of " + text + ": not within the range of a float", false;
      // Rounding to float here makes the value in memory the one that format_index writes: 0.1
      // becomes about 0.10000000149. Modules 2 and 3 stay doubles.
      if (m >= 4) v.v[m] = double(float(v.v[m]));
    }
    if (!fl.finish(why)) return false;
    if (v.series < 1) return *why = "series numbers start at 1", false;
    // The first module's count stands for the others because parse_index_set refuses a layout in
    // which they differ.
    if (v.series > l.series[0]) return beyond("series", v.series, l.series[0]);
    // Series may be interleaved, so the search goes back to the latest value of the same series
    // and compares with that one; older ones ascend already. After series 1 and series 2 on
    // 20240131, another series 1 value on that date is refused.
    for (auto it = x->values.rbegin(); it != x->values.rend(); ++it)
      if (it->series == v.series) {
        if (v.date <= it->date) return *why = "dates of a series must ascend", false;
        break;
      }
    x->values.push_back(v);
    return true;
  }
  *why = "unknown item " + item;
  return false;
}

// What calendar an index set id dates by, for a description that says otherwise.
std::string frequency_of(int setid) {
  return "set " + std::to_string(setid) + " is a " + (default_layout(setid).monthly ? "monthly" : "daily") +
         " index set";
}

// The indexset line: the set id and its layout.
bool parse_index_set(const std::vector<std::string>& tok, Fields& fl, IndexLayout* l, std::string* why) {
  int setid = 0;
  if (tok.size() < 2 || !to_int(tok[1], &setid) || !is_index_setid(setid))
    return *why = "indexset SETID (400, 420, 440 or 460) ...", false;
  *l = default_layout(setid);
  auto cal = fl.kv.find("calendar");
  if (cal != fl.kv.end()) {
    if (cal->second != "daily" && cal->second != "monthly") return *why = "calendar=daily or calendar=monthly", false;
    // The set id fixes the calendar: the engines date 400 and 420 monthly,
    // 440 and 460 daily.
    if ((cal->second == "monthly") != l->monthly) return *why = frequency_of(setid), false;
    // The calendar word is compared by hand and not read through fl, so it is taken out of the map
    // before the numeric fields are read.
    fl.kv.erase(cal);
  }
  fl.i("rebals", &l->rebals);
  fl.i("lists", &l->lists);
  // series=N sets the count for the modules together, 1 if left out, and a module's own field can
  // then replace it. The check below still wants equal counts, so series=3 with one module at 2 is
  // refused.
  int all = 1;
  fl.i("series", &all);
  for (int m = 0; m < kIndSeriesModules; ++m) {
    l->series[m] = all;
    fl.i(kIndSeriesLists[m], &l->series[m]);
  }
  if (!fl.finish(why)) return false;
  // Object counts of a module type; a record of a thousand objects is plenty.
  auto in_range = [](int n) { return n >= 1 && n <= 1000; };
  if (!in_range(l->rebals) || !in_range(l->lists)) return *why = "rebals and lists must be 1 to 1000", false;
  for (int m = 0; m < kIndSeriesModules; ++m) {
    if (!in_range(l->series[m])) return *why = "series counts must be 1 to 1000", false;
    if (l->series[m] != l->series[0]) {
      *why = std::string("the ten series modules of an index set must hold the same number of series: ") +
             kIndSeriesLists[0] + "=" + std::to_string(l->series[0]) + ", " + kIndSeriesLists[m] + "=" +
             std::to_string(l->series[m]);
      return false;
    }
  }
  return true;
}

// The index set and its series, when the description has them.
void format_index(const Description& d, std::string* out) {
  std::string& o = *out;
  WriteFields w{&o};
  // Series without an indexset line still get one written, from the layout in d.index_set. It has
  // to come before the first index, since parse refuses it afterwards.
  if (d.has_index_set || !d.indexes.empty()) {
    const IndexLayout& l = d.index_set;
    o += "indexset " + std::to_string(l.setid) + (l.monthly ? " calendar=monthly" : " calendar=daily");
    put_i(&o, "rebals", l.rebals);
    put_i(&o, "lists", l.lists);
    // One number is enough because the modules hold equal counts; parse_index_set spreads it over
    // them again.
    put_i(&o, "series", l.series[0]);
    o += '\n';
    for (const Index& x : d.indexes) {
      o += "index " + std::to_string(x.indno) + "\nheader";
      index_header_fields(w, x.header);
      o += '\n';
      for (const Rebal& r : x.rebals) {
        o += "rebal";
        rebal_fields(w, r);
        o += '\n';
      }
      for (const ListEntry& e : x.lists) {
        o += "list";
        list_fields(w, e);
        o += '\n';
      }
      // Values keep their stored order, so the dates within a series still ascend when the text is
      // read back.
      for (const IndValue& v : x.values) {
        o += "value " + std::to_string(v.date);
        put_i(&o, "series", v.series);
        for (int m = 0; m < kIndSeriesModules; ++m) {
          // Modules that were not given are left out rather than written as 0, so reading the line
          // again yields the same mask. The number forms below follow the split made on reading:
          // ints below 2, doubles for 2 and 3, floats from 4 on.
          if (!(v.given & (1u << m))) continue;
          if (m < 2)
            put_i(&o, kIndSeriesNames[m], int(v.v[m]));
          else if (m < 4)
            put_d(&o, kIndSeriesNames[m], v.v[m]);
          else
            put_f(&o, kIndSeriesNames[m], float(v.v[m]));
        }
        o += '\n';
      }
      o += "end\n";
    }
  }
}

}  // namespace lines
}  // namespace kevr_dbb
