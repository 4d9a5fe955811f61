// Derived stock items: values adjusted for distributions up to a reference
// date, and the header-range summary record of a security. The factors and
// the adjustment arithmetic are derived/'s; these routines choose the
// sources by the item's name and fill the summary from the set structure.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "../derived/kevr_adj.h"
#include "../derived/kevr_ret.h"
#include "../derived/kevr_trans.h"
#include "../objects/kevr_objects.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_derv.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

namespace {

// The caller chooses T and must know the type of object stored under that source name, because the
// cast does not check it. A null result of the search passes through, so callers test for it.
template <class T>
T* source(KEVR_ITM* itm, const std::string& name) {
  return static_cast<T*>(kevr_itm_map_derived_find_src(itm, name.c_str()));
}
// Monthly sources carry the daily name behind an "M": named(true, "PRC") is "MPRC", named(false,
// "PRC") is "PRC".
std::string named(bool m, std::string_view base) { return (m ? "M" : "") + std::string(base); }

// On a false return *v keeps the value it had, so a caller can set a default first and ignore the
// result, as is done for "rightsrule".
bool int_param(KEVR_ITM* itm, const char* name, int* v) {
  const KEVR_ITM_PARAM_LIST* p = kevr_itm_map_derived_find_param(itm, name);
  if (p == nullptr || p->value == nullptr || p->value->arr == nullptr) return false;
  std::memcpy(v, p->value->arr, sizeof *v);
  return true;
}

// Returns -1 so that an error exit can log and leave in one statement.
int report(int loc, const char* text, const char* fn) {
  kevr_errprintf(loc, 50, 103, 0, text, fn);
  return -1;
}

// Objects a derivation makes for itself, released on every path; release()
// reports whether releasing them worked.
struct Scratch {
  // f0 holds the factors loaded with type 0, used for volumes and shares; f1 holds those loaded
  // with the item's adjtype, used for prices, distributions and delistings.
  KEVR_ARRAY* f0 = nullptr;
  KEVR_ARRAY* f1 = nullptr;
  // These two serve one branch each: the adjusted share rows of the SHR item and the adjusted
  // volumes before they are totalled.
  KEVR_ARRAY* shares = nullptr;
  KEVR_TIMESERIES* ts = nullptr;
  // This also runs after an explicit release, so it depends on a freed object's pointer being null
  // by then.
  ~Scratch() {
    release_factors();
    release_others();
  }
  // A failed release is remembered but does not stop the loop, so the other factor array is still
  // released.
  bool release_factors() {
    bool ok = true;
    for (KEVR_ARRAY** a : {&f1, &f0})
      if (*a != nullptr && kevr_obj_free_arr(a, 0) != 0) ok = false;
    return ok;
  }
  bool release_others() {
    bool ok = true;
    if (shares != nullptr && kevr_obj_free_arr(&shares, 0) != 0) ok = false;
    if (ts != nullptr && kevr_obj_free_ts(&ts, 0) != 0) ok = false;
    return ok;
  }
};

// The shares rows' first start date as the mapping sees it: a first row
// that starts before the security's first date (and, with more rows, still
// runs on that date) starts on it; the stored date is put back afterwards.
class StartDate {
 public:
  // The change is made in the source row itself, so the object must live just as long as the
  // mapping that needs it. With a first date of 19900315, a row running from 19900101 to 19901231
  // starts on 19900315 meanwhile. If that row ended on 19900228 and more rows followed, it would
  // be left alone; a single row is moved whatever its end date.
  StartDate(KEVR_ARRAY* shares, const KEVR_ROW* header) {
    auto* rows = shares != nullptr ? static_cast<KEVR_STK_SHARE*>(shares->arr) : nullptr;
    if (rows == nullptr || shares->num < 1 || header == nullptr || header->size < int(sizeof(KEVR_STK_HEADER)))
      return;
    const int first = static_cast<const KEVR_STK_HEADER*>(header->arr)->begdt;
    if (rows[0].shrsdt < first && (shares->num == 1 || rows[0].shrsenddt >= first)) {
      row_ = &rows[0];
      stored_ = rows[0].shrsdt;
      rows[0].shrsdt = first;
    }
  }
  // A null row_ means the constructor changed nothing, so there is nothing to put back.
  ~StartDate() {
    if (row_ != nullptr) row_->shrsdt = stored_;
  }

 private:
  KEVR_STK_SHARE* row_ = nullptr;
  int stored_ = 0;
};

// Call this after a StartDate has been set up, so that the range starts on the moved date and not
// on the stored one. An empty array gives 0.
int first_shares_date(const KEVR_ARRAY* a) {
  return a->num > 0 ? static_cast<const KEVR_STK_SHARE*>(a->arr)[0].shrsdt : 0;
}
// The upper bound is the start date of the last row, not its end date, since the range selects
// rows by their start.
int last_shares_date(const KEVR_ARRAY* a) {
  return a->num > 0 ? static_cast<const KEVR_STK_SHARE*>(a->arr)[a->num - 1].shrsdt : 0;
}

bool one_of(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

// Two factor arrays are built first, then the item's base name selects one mapping into the item's
// own object. A new item needs its base name in one of the lists below; a name found in none of
// them maps nothing and still returns 0.
int kevr_itm_map_derived_adj_values(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived_adj_values";
  if (itm == nullptr) return report(1332, "KEVR_ITM", fn);
  // An array keeps its subtype through the mapping.
  auto* out_arr = itm->objtype == KEVR_OBJ_ARR ? static_cast<KEVR_ARRAY*>(itm->obj) : nullptr;
  // At most one of out_arr and out_ts is set. A branch that needs the other kind reports an error
  // instead of writing.
  auto* out_ts = itm->objtype == KEVR_OBJ_TS ? static_cast<KEVR_TIMESERIES*>(itm->obj) : nullptr;
  const int kept_subtype = out_arr != nullptr ? out_arr->subtype : 0;

  int adjdate = 0, adjtype = 0, gaprule = 0, rightsrule = 0;
  if (!int_param(itm, "adjdate", &adjdate)) return report(1332, "ADJ DATE", fn);
  // Either spelling of the parameter will do; "adjtype" is tried first.
  if (!int_param(itm, "adjtype", &adjtype) && !int_param(itm, "adjtypes", &adjtype))
    return report(1332, "ADJ TYPE", fn);
  if (!int_param(itm, "gaprule", &gaprule)) return report(1332, "GAP RULE", fn);
  // Optional: without the parameter the rule stays 0. Of the branches below, SHR is the one that
  // uses it.
  int_param(itm, "rightsrule", &rightsrule);

  const std::string_view name = entry_name(itm->itm_name);
  const bool m = !name.empty() && name[0] == 'M';
  auto* header = source<KEVR_ROW>(itm, named(m, "HEADER"));
  auto* dists = source<KEVR_ARRAY>(itm, named(m, "DISTS"));
  auto* names = source<KEVR_ARRAY>(itm, named(m, "NAMES"));
  auto* prc = source<KEVR_TIMESERIES>(itm, named(m, "PRC"));
  // Not part of the source check below: a daily item passes null here, and so does a monthly one
  // without the source.
  auto* altprc = m ? source<KEVR_TIMESERIES>(itm, "MALTPRC") : nullptr;
  if (header == nullptr || dists == nullptr || names == nullptr || prc == nullptr)
    return report(1332, "SOURCES", fn);

  Scratch s;
  // Both arrays come from the same sources and differ in the adjustment type alone. Their capacity
  // follows the distributions, with at least one element so that a security without any still gets
  // a valid array.
  for (KEVR_ARRAY** f : {&s.f0, &s.f1}) {
    if (kevr_obj_init_arr(f, KEVR_ADJ_FACTOR_TYPE, 0, dists->maxarr > 0 ? dists->maxarr : 1,
                          int(sizeof(KEVR_ADJ_FACTOR)), nullptr) != 0)
      return report(4482, "factors", fn);
    if (kevr_adj_load_itm(header, dists, prc, names, altprc, *f, adjdate, f == &s.f0 ? 0 : adjtype, gaprule, 0) != 0)
      return report(4484, "factors", fn);
  }

  // The base name: the item's name without its "ADJ" (or "MADJ") prefix.
  const size_t cut = m ? 4 : 3;
  // The length test comes first because substr throws when the start lies past the end of the
  // name. "MADJPRC" gives base "PRC" and value_name "MPRC"; "ADJPRC" gives "PRC" for both.
  const std::string_view base = name.size() > cut ? name.substr(cut) : std::string_view();
  const std::string value_name = named(m, base);
  // Covers the source's whole used range. The last argument is 1 here and -1 for volumes and
  // shares, which are adjusted in the opposite direction to prices.
  auto map_series = [&](KEVR_TIMESERIES* src) {
    if (src == nullptr) return report(1332, "SOURCES", fn);
    if (out_ts == nullptr || kevr_adj_map_ts(src, out_ts, s.f1, src->beg, src->end, 1, 1) != 0)
      return report(3719, "series", fn);
    return 0;
  };
  // The bounds are dates of the source's rows, and mode takes the same 1 or -1 as the series
  // mapping. A return of -6 is accepted as success here, as it is in the SHR branch.
  auto map_array = [&](KEVR_ARRAY* src, KEVR_ARRAY* factors, int first, int last, int mode) {
    if (src == nullptr) return report(1332, "SOURCES", fn);
    const int rc = out_arr != nullptr ? kevr_adj_map_arr(src, out_arr, factors, first, last, 0, mode) : -1;
    if (rc != 0 && rc != -6) return report(3728, "array", fn);
    return 0;
  };
  int rc = 0;
  if (base == "PRC") {
    rc = map_series(prc);
  } else if (one_of(base, {"BIDLO", "ASKHI", "BID", "ASK", "OPENPRC", "ALTPRC", "EXCHPRC", "SPREAD"})) {
    rc = map_series(source<KEVR_TIMESERIES>(itm, value_name));
  } else if (base == "VOL") {
    auto* vol = source<KEVR_TIMESERIES>(itm, value_name);
    if (vol == nullptr) return report(1332, "SOURCES", fn);
    // The volumes are adjusted in their own periods before they are totalled, because the factor
    // can change within an output period. If it doubles a day of 100 and leaves a day of 300 as it
    // is, the total is 500; totalling first would give 400, which no single factor of that period
    // could correct.
    if (out_ts == nullptr || kevr_itm_map_derived_init_ts(&s.ts, vol) != 0 ||
        kevr_adj_map_ts(vol, s.ts, s.f0, vol->beg, vol->end, 1, -1) != 0 || kevr_trans_total(s.ts, out_ts, 0) != 0)
      return report(3719, "series", fn);
  } else if (base == "SHR") {
    auto* shares = source<KEVR_ARRAY>(itm, named(m, "SHARES"));
    auto* delist = source<KEVR_ARRAY>(itm, named(m, "DELIST"));
    if (shares == nullptr || delist == nullptr) return report(1332, "SOURCES", fn);
    // The adjusted rows go to a scratch array because the source must stay unadjusted and the
    // item's own object is a series, filled from these rows in the second step.
    if (kevr_obj_init_arr(&s.shares, KEVR_STK_SHARE_NUM, 0, shares->maxarr > 0 ? shares->maxarr : 1,
                          int(sizeof(KEVR_STK_SHARE)), nullptr) != 0)
      return report(4482, "shares", fn);
    {
      // The block ends before the shares are mapped to the series, so the source row has its
      // stored date back by then.
      StartDate start(shares, header);
      const int mrc =
          kevr_adj_map_arr(shares, s.shares, s.f0, first_shares_date(shares), last_shares_date(shares), 0, -1);
      if (mrc != 0 && mrc != -6) return report(3728, "array", fn);
    }
    // Clears whatever subtype the adjustment may have left, so the series mapping gets the array
    // with the subtype it was created with.
    s.shares->subtype = 0;
    if (out_ts == nullptr || kevr_shr_map_itm(s.shares, dists, names, delist, header, prc, out_ts, prc->beg,
                                              prc->end, rightsrule) != 0)
      return report(2223, "shares", fn);
  } else if (one_of(base, {"DISTS", "DISTCD", "DIVAMT", "FACPR", "FACSHR", "DCLRDT", "EXDT", "RCRDDT", "PAYDT",
                           "ACPERM", "ACCOMP"})) {
    const auto* rows = static_cast<const KEVR_STK_DIST*>(dists->arr);
    // Single-field items such as DIVAMT pass the whole distribution array just as DISTS does. The
    // range runs from the first to the last row's exdt, which relies on the rows being in that
    // order; an empty array gives 0 to 0 and its rows are not read.
    rc = map_array(dists, s.f1, dists->num > 0 ? rows[0].exdt : 0, dists->num > 0 ? rows[dists->num - 1].exdt : 0, 1);
  } else if (one_of(base, {"DELIST", "DLSTDT", "DLSTCD", "NWPERM", "NWCOMP", "NEXTDT", "DLAMT", "DLRETX", "DLPRC",
                           "DLPDT", "DLRET"})) {
    auto* delist = source<KEVR_ARRAY>(itm, named(m, "DELIST"));
    if (delist == nullptr) return report(1332, "SOURCES", fn);
    const auto* rows = static_cast<const KEVR_STK_DELIST*>(delist->arr);
    // Same scheme as for distributions, with nextdt as the date that bounds the rows.
    rc = map_array(delist, s.f1, delist->num > 0 ? rows[0].nextdt : 0,
                   delist->num > 0 ? rows[delist->num - 1].nextdt : 0, 1);
  } else if (one_of(base, {"SHARES", "SHROUT", "SHRSDT", "SHRSENDDT", "SHRFLG"})) {
    auto* shares = source<KEVR_ARRAY>(itm, named(m, "SHARES"));
    if (shares == nullptr) return report(1332, "SOURCES", fn);
    // Must stay in scope until map_array returns; it also has to precede the call, whose arguments
    // read the moved date.
    StartDate start(shares, header);
    rc = map_array(shares, s.f0, first_shares_date(shares), last_shares_date(shares), -1);
  }
  // Done before rc is tested, so the subtype is also put back when map_array failed.
  if (out_arr != nullptr) out_arr->subtype = kept_subtype;
  if (rc != 0) return rc;
  // Released explicitly so that a failure reaches the caller; on the earlier error exits the
  // destructor does it without reporting.
  if (!s.release_factors()) return report(4486, "factors", fn);
  if (!s.release_others()) return report(3730, "scratch", fn);
  return 0;
}

namespace {

// Appends one line to a text field of `room` bytes (NUL included); a line
// that does not fit whole is left out.
void append_line(char* text, size_t room, const std::string& line) {
  // The search for the NUL is bounded by the field. With room 10 and 4 bytes used, a line of 5
  // fits exactly with its NUL and one of 6 is dropped; a shorter line after it may still be added.
  const size_t used = strnlen(text, room);
  if (used + line.size() + 1 > room) return;
  std::memcpy(text + used, line.data(), line.size());
  text[used + line.size()] = '\0';
}

// "%d" of a value, cut to its first `n` characters.
std::string cut(int v, size_t n) { return std::to_string(v).substr(0, n); }

// Name of the i-th object of a module's object list ("" past its end).
std::string object_name(const KEVR_OBJ_ELEM* list, int i) {
  // The index counts from 0, so 0 is the head of the list. The name's length is bounded by its
  // field, which need not end in a NUL.
  for (; list != nullptr && i > 0; --i) list = list->next;
  return list != nullptr ? std::string(list->name, strnlen(list->name, sizeof list->name)) : std::string();
}

// Widens only: a longer string is returned uncut and pushes the columns after it to the right.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

// Position has two uses: it is the index of the name's letter that marks a monthly item, and it
// selects how series ranges are stored, as calendar dates for 0 and as period numbers for 1.
int kevr_itm_map_derived_hdrrng(KEVR_ITM* itm, int position) {
  static const char fn[] = "kevr_itm_map_derived_hdrrng";
  if (itm == nullptr || (position != 0 && position != 1)) return report(1332, "KEVR_ITM", fn);
  const bool m = itm->itm_name[position] == 'M';
  auto* header = source<KEVR_ROW>(itm, named(m, "HEADER"));
  KEVR_ARRAY* events[5] = {source<KEVR_ARRAY>(itm, named(m, "NAMES")), source<KEVR_ARRAY>(itm, named(m, "DISTS")),
                           source<KEVR_ARRAY>(itm, named(m, "SHARES")), source<KEVR_ARRAY>(itm, named(m, "DELIST")),
                           source<KEVR_ARRAY>(itm, named(m, "NASDIN"))};
  if (header == nullptr || header->arr == nullptr) return report(1332, "SOURCES", fn);
  for (const KEVR_ARRAY* a : events)
    if (a == nullptr) return report(1332, "SOURCES", fn);
  const KEVR_ITM_HNDL* h = itm->hndl;
  // The set type is tested before the cast because db_struct is cast according to it.
  auto* stk = h != nullptr && h->itm_set != nullptr && h->itm_set->settype == KEVR_SETTYPE_STK
                  ? static_cast<KEVR_STK_STRUCT*>(h->itm_set->db_struct)
                  : nullptr;
  if (stk == nullptr) return report(1332, "STK_STRUCT", fn);
  // The summary record must hold every part, the group lines at least their NUL.
  auto* row = itm->objtype == KEVR_OBJ_ROW ? static_cast<KEVR_ROW*>(itm->obj) : nullptr;
  if (row == nullptr || row->arr == nullptr || row->size <= KEVR_HDRRNG_GROUPS ||
      header->size < int(sizeof(KEVR_STK_HEADER))) {
    kevr_errprintf(9999, 1764, 101, 0, itm->itm_name, row != nullptr ? row->size : 0, KEVR_HDRRNG_GROUPS + 1, fn);
    return -1;
  }
  char* rec = static_cast<char*>(row->arr);
  // The zeros also matter later: append_line finds the end of the text by its NUL, so both text
  // fields have to start out empty.
  std::memset(rec, 0, size_t(row->size));
  const auto* hdr = static_cast<const int*>(header->arr);
  // Copies bytes, so an offset needs no particular alignment.
  auto put = [&](int offset, int v) { std::memcpy(rec + offset, &v, sizeof v); };
  for (int i = 0; i < 5; ++i) put(4 * i, hdr[i]);
  put(20, hdr[7]);
  // The order of events[] fixes the order of the counts in the record: names, distributions,
  // shares, delistings, then NASDIN.
  for (int i = 0; i < 5; ++i) put(KEVR_HDRRNG_COUNTS + 4 * i, events[i]->num);
  put(44, hdr[8]);
  put(48, hdr[9]);
  // A series' place in this list decides where its range is stored, 8 bytes apiece: vol_ts at
  // index 5 has its first value at byte 40 of the ranges and its last at byte 44. Reordering the
  // list changes the record's layout.
  const KEVR_TIMESERIES* series[KEVR_HDRRNG_SERIES] = {stk->prc_ts,    stk->ret_ts,    stk->retx_ts, stk->bidlo_ts,
                                                       stk->askhi_ts,  stk->vol_ts,    stk->spread_ts,
                                                       stk->bid_ts,    stk->ask_ts,    stk->numtrd_ts,
                                                       stk->altprc_ts};
  for (int i = 0; i < KEVR_HDRRNG_SERIES; ++i) {
    const KEVR_TIMESERIES* ts = series[i];
    int first = 0, last = 0;
    if (ts != nullptr) {
      first = ts->beg;
      last = ts->end;
      if (position == 0) {
        const KEVR_CAL* cal = ts->cal;
        // Period 0, which marks an unused range, gives date 0, as does a period outside the
        // calendar or a missing calendar.
        auto date = [&](int p) { return cal != nullptr && cal->caldt != nullptr && p > 0 && p < cal->maxarr ? cal->caldt[p] : 0; };
        first = date(first);
        last = date(last);
      }
    }
    put(KEVR_HDRRNG_RANGES + 8 * i, first);
    put(KEVR_HDRRNG_RANGES + 8 * i + 4, last);
  }
  std::memcpy(rec + KEVR_HDRRNG_TEXT, static_cast<const char*>(header->arr) + 44, 16);

  char* ports = rec + KEVR_HDRRNG_PORTS;
  for (int i = 0; i < stk->num_ports && stk->port_ts != nullptr; ++i) {
    const KEVR_TIMESERIES* ts = stk->port_ts[i];
    // Skipped entries leave a gap in the numbering, since the printed number is i + 1 and not a
    // count of lines.
    if (ts == nullptr || ts->beg == 0) continue;
    const KEVR_CAL* cal = ts->cal;
    auto list = [&](int p) { return cal != nullptr && cal->callist != nullptr && p >= 0 && p < cal->maxarr ? cal->callist[p] : 0; };
    // Cutting to 6 characters turns a list value of 19901231 into "199012"; a value that cannot be
    // looked up prints as "0".
    append_line(ports, KEVR_HDRRNG_PORTS_LEN,
                std::to_string(i + 1) + " - " + padded(object_name(stk->ports, i), 60) + cut(list(ts->beg), 6) + " - " +
                    cut(list(ts->end), 6) + "\n");
  }
  char* groups = rec + KEVR_HDRRNG_GROUPS;
  for (int i = 0; i < stk->num_groups && stk->group_arr != nullptr; ++i) {
    const KEVR_ARRAY* a = stk->group_arr[i];
    // The size test makes sure a row holds the two integers read below.
    if (a == nullptr || a->num <= 0 || a->size < int(2 * sizeof(int))) continue;
    const char* rows = static_cast<const char*>(a->arr);
    int first = 0, last = 0;
    std::memcpy(&first, rows, sizeof first);
    // The start comes from the first row's first integer and the end from the last row's second.
    // With 3 rows of 16 bytes the end is read at byte 2 * 16 + 4 = 36.
    std::memcpy(&last, rows + size_t(a->num - 1) * size_t(a->size) + sizeof(int), sizeof last);
    // The groups take the rest of the record, so their room grows with row->size. Lines that no
    // longer fit are left out and the routine still returns 0.
    append_line(groups, size_t(row->size - KEVR_HDRRNG_GROUPS),
                std::to_string(i + 1) + " - " + padded(object_name(stk->groups, i), 55) + cut(first, 8) + " - " +
                    cut(last, 8) + "\n");
  }
  return 0;
}
