// Subset parameters: their defaults, the stock and index parameter files, the
// test of which parameters are set, and the modules a company read must load
// for them.
//
// A parameter file is a sequence of whitespace-separated pairs, keyword then
// value; line breaks carry no meaning and the last of repeated keywords wins.
// A keyword or value has at most 31 characters in a stock file and 23 in an
// index file. Integers are read as atoi reads them. A word that is too long or
// holds a byte that is not text, a keyword left without a value at the end of
// the file and an unknown keyword all refuse the file.
//
// The lists a load builds belong to the structure until its next load, which
// releases them; so does a list keyword that repeats. The index log named by
// "indlog_filename" and asked for by "indlog_flag" is not opened by the
// loader, since no subset step writes it: the loader only checks that a
// wanted log has a name.
#include <cstdio>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"
#include "kevr_subset_files.h"

using kevr_subset_detail::free_list;
using kevr_subset_detail::Word;
using kevr_subset_detail::word_int;
using kevr_subset_detail::WordReader;

namespace {

constexpr size_t kStockWord = 31;
constexpr size_t kIndexWord = 23;
constexpr int kMaskChars = 10;

void set_defaults(KEVR_STK_SUBSET_PARAMS* p) {
  *p = KEVR_STK_SUBSET_PARAMS{};
  p->shareflag = 1;
  p->factype = -1;
  p->sum.sum_vol_factor = 1.0;
  p->indlog_begport = -1;
  p->indlog_endport = -1;
}

void release(KEVR_STK_SUBSET_PARAMS* p) {
  free_list(&p->siclist);
  free_list(&p->portlist);
  free_list(&p->grouplist);
  if (p->indlog_file != nullptr) std::fclose(p->indlog_file);
  p->indlog_file = nullptr;
}

enum class Kind { INT, SUM, SHRCODE, SHRLEFT, SHRRIGHT, WICODE, SICGROUP, SICLIST, PORTLIST, GROUPLIST, VOLFACTOR,
                  LOGNAME, LOGFLAG };

struct Keyword {
  const char* word;
  Kind kind;
  int KEVR_STK_SUBSET_PARAMS::*field = nullptr;
  int KEVR_STK_SUM_PARAMS::*sum = nullptr;
};

using P = KEVR_STK_SUBSET_PARAMS;
using S = KEVR_STK_SUM_PARAMS;
const Keyword kKeywords[] = {
    {"univcode", Kind::INT, &P::univcode},
    {"bdate", Kind::INT, &P::bdate},
    {"edate", Kind::INT, &P::edate},
    {"want_exch", Kind::INT, &P::want_exch},
    {"shrcode", Kind::SHRCODE},
    {"shrcodel", Kind::SHRLEFT},
    {"shrcoder", Kind::SHRRIGHT},
    {"nmscode", Kind::INT, &P::nmscode},
    {"wicode", Kind::WICODE},
    {"nameflag", Kind::INT, &P::nameflag},
    {"shareflag", Kind::INT, &P::shareflag},
    {"ex_subflag", Kind::INT, &P::ex_subflag},
    {"sc_subflag", Kind::INT, &P::sc_subflag},
    {"nms_subflag", Kind::INT, &P::nms_subflag},
    {"sic_subflag", Kind::INT, &P::sic_subflag},
    {"port_subflag", Kind::INT, &P::port_subflag},
    {"porttype", Kind::INT, &P::porttype},
    {"group_subflag", Kind::INT, &P::group_subflag},
    {"grouptype", Kind::INT, &P::grouptype},
    {"fst_ret_missval", Kind::INT, &P::fst_ret_missval},
    {"sicgroup", Kind::SICGROUP},
    {"siclist", Kind::SICLIST},
    {"portlist", Kind::PORTLIST},
    {"grouplist", Kind::GROUPLIST},
    {"pct", Kind::INT, &P::pct},
    {"adjdt", Kind::INT, &P::adjdt},
    {"factype", Kind::INT, &P::factype},
    {"sum_code", Kind::SUM, nullptr, &S::sum_code},
    {"sum_prc", Kind::SUM, nullptr, &S::sum_prc},
    {"sum_sp", Kind::SUM, nullptr, &S::sum_sp},
    {"sum_vol", Kind::SUM, nullptr, &S::sum_vol},
    {"sum_ret", Kind::SUM, nullptr, &S::sum_ret},
    {"sum_spread", Kind::SUM, nullptr, &S::sum_spread},
    {"sum_vol_factor", Kind::VOLFACTOR},
    {"indlog_filename", Kind::LOGNAME},
    {"indlog_flag", Kind::LOGFLAG},
    {"indlog_begdt", Kind::INT, &P::indlog_begdt},
    {"indlog_enddt", Kind::INT, &P::indlog_enddt},
    {"indlog_begport", Kind::INT, &P::indlog_begport},
    {"indlog_endport", Kind::INT, &P::indlog_endport},
};

const Keyword* find_keyword(const char* word) {
  for (const Keyword& k : kKeywords)
    if (std::strcmp(k.word, word) == 0) return &k;
  return nullptr;
}

// Copies at most n characters of src into dst (room for n + 1).
void copy_word(char* dst, const char* src, size_t n) {
  const size_t len = strnlen(src, n);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// The state of one stock file load beside the structure.
struct StockLoad {
  KEVR_STK_SUBSET_PARAMS* p;
  char left[kMaskChars + 1] = "";
  char right[kMaskChars + 1] = "";
  int wicode = 0;
};

// Releases *list, then builds it anew with `build` (false after a report);
// its flag is 1 once it holds the new list.
template <class Build>
bool replace_list(KEVR_RNGLIST** list, int* flag, const Build& build) {
  free_list(list);
  *flag = 0;
  if (!build(list)) return false;
  *flag = 1;
  return true;
}

// Applies one pair; false after a report.
bool apply(StockLoad& s, const Keyword& k, const char* value) {
  static const char* const fn = "kevr_stk_subset_parload";
  KEVR_STK_SUBSET_PARAMS* p = s.p;
  switch (k.kind) {
    case Kind::INT: p->*k.field = word_int(value); return true;
    case Kind::SUM: p->sum.*k.sum = word_int(value); return true;
    case Kind::SHRCODE: p->shrcode.code = word_int(value); return true;
    case Kind::SHRLEFT: copy_word(s.left, value, kMaskChars); return true;
    case Kind::SHRRIGHT: copy_word(s.right, value, kMaskChars); return true;
    case Kind::WICODE: s.wicode = word_int(value); return true;
    case Kind::VOLFACTOR: p->sum.sum_vol_factor = double(word_int(value)); return true;
    case Kind::LOGNAME: copy_word(p->indlog_filename, value, sizeof p->indlog_filename - 1); return true;
    case Kind::LOGFLAG: copy_word(p->indlog_flag, value, sizeof p->indlog_flag - 1); return true;
    case Kind::SICGROUP:
      p->sicgroup = word_int(value);
      return replace_list(&p->siclist, &p->siclist_flag, [&](KEVR_RNGLIST** l) {
        return kevr_subset_detail::load_sic_group(l, p->sicgroup, fn) == 0;
      });
    case Kind::SICLIST:
      return replace_list(&p->siclist, &p->siclist_flag, [&](KEVR_RNGLIST** l) {
        if (kevr_stk_rngsic_params(l, value) == 0) return true;
        kevr_errprintf(999, 50, 103, 0, fn);
        return false;
      });
    case Kind::PORTLIST:
      return replace_list(&p->portlist, &p->portlist_flag, [&](KEVR_RNGLIST** l) {
        if (kevr_util_parse_rnglist(l, value) == 0) return true;
        kevr_errprintf(9999, 0, 103, 0, "kevr_util_parse_rnglist");
        return false;
      });
    case Kind::GROUPLIST:
      return replace_list(&p->grouplist, &p->grouplist_flag, [&](KEVR_RNGLIST** l) {
        if (kevr_util_parse_rnglist(l, value) == 0) return true;
        kevr_errprintf(9999, 0, 103, 0, "kevr_util_parse_rnglist(grouplist)");
        return false;
      });
  }
  return false;
}

// The checks after a stock file is read, in their order; false after the
// report of the first that fails.
bool check(StockLoad& s) {
  static const char* const fn = "kevr_stk_subset_parload";
  KEVR_STK_SUBSET_PARAMS* p = s.p;
  auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  if (!within(p->want_exch, 0, 15)) {
    kevr_errprintf(3354, 1710, 101, 0, "wanted_exchange", p->want_exch, fn);
    return false;
  }
  const int code = p->shrcode.code;
  if (!within(code, 0, 5)) {
    kevr_errprintf(3355, 1717, 101, 0, code, fn);
    return false;
  }
  if (code != 0 && kevr_stk_valid_shrcd_ld(&p->shrcode, code, code == 5 ? s.left : "", code == 5 ? s.right : "") != 0) {
    kevr_errprintf(3356, 50, 103, 0, "kevr_stk_valid_shrcd_ld");
    return false;
  }
  if (!within(p->nmscode, 0, 7)) {
    kevr_errprintf(3357, 1711, 101, 0, "nms_code", p->nmscode, fn);
    return false;
  }
  if (!within(p->wicode1, 0, 2) || (p->wicode2 != 0 && p->wicode2 != 3) ||
      (p->wicode3 != 0 && !within(p->wicode3, 4, 6))) {
    kevr_errprintf(3358, 1715, 101, 0, s.wicode, fn);
    return false;
  }
  if (!within(p->nameflag, 0, 3)) {
    kevr_errprintf(3359, 1711, 101, 0, "nameflag", p->nameflag, fn);
    return false;
  }
  if (!within(p->shareflag, 0, 2)) {
    kevr_errprintf(3360, 1703, 101, 0, "share_flag", p->shareflag, fn);
    return false;
  }
  if (!within(p->pct, 0, 100)) {
    kevr_errprintf(3361, 1718, 101, 0, p->pct, fn);
    return false;
  }
  if (!(p->factype == -1 || p->factype == 0 || p->factype == 1 || p->factype == 3 || p->factype == 4)) {
    kevr_errprintf(3362, 1720, 101, 0, "factype", p->factype, fn);
    return false;
  }
  const struct {
    int value, hi, loc;
    const char* name;
  } rules[] = {{p->sum.sum_prc, 5, 3363, "sum_prc"},
               {p->sum.sum_sp, 3, 3364, "sum_sp"},
               {p->sum.sum_vol, 4, 3365, "sum_vol"},
               {p->sum.sum_ret, 2, 3367, "sum_ret"},
               {p->sum.sum_spread, 6, 3368, "sum_spread"}};
  for (const auto& r : rules) {
    if (!within(r.value, 0, r.hi)) {
      kevr_errprintf(r.loc, 1721, 101, 0, r.name, r.value, fn);
      return false;
    }
  }
  if (p->sum.sum_vol_factor < 0.0) {
    kevr_errprintf(999, 1721, 101, 0, "sum_vol_factor", p->sum.sum_vol_factor, fn);
    return false;
  }
  const struct {
    int value, loc;
    const char* name;
  } modes[] = {{p->ex_subflag, 3369, "ex_subflag"}, {p->sc_subflag, 3370, "sc_subflag"},
               {p->nms_subflag, 3371, "nms_subflag"}};
  for (const auto& m : modes) {
    if (!within(m.value, 0, 2)) {
      kevr_errprintf(m.loc, 1711, 101, 0, m.name, m.value, fn);
      return false;
    }
  }
  // A wanted index log needs a name to be written to.
  if ((p->indlog_flag[0] == 'y' || p->indlog_flag[0] == 'Y') && p->indlog_filename[0] == '\0') {
    kevr_errprintf(3383, 1735, 101, 0, "indlog_filename", fn);
    return false;
  }
  return true;
}

// Reads the pairs of an open parameter file; false after a report. `apply`
// takes the keyword and its value and reports itself.
template <class Apply>
bool read_pairs(FILE* fp, const char* path, size_t limit, int word_loc, int novalue_loc, const char* fn,
                Apply apply_pair) {
  WordReader r(fp);
  char key[kStockWord + 1], value[kStockWord + 1];
  for (;;) {
    Word w = r.next(key, limit);
    if (w == Word::END) return true;
    if (w != Word::TEXT) {
      kevr_subset_detail::report_word(w, r, path, limit, word_loc, fn);
      return false;
    }
    w = r.next(value, limit);
    if (w == Word::END) {
      kevr_errprintf(novalue_loc, 1733, 101, 0, path, key, fn);
      return false;
    }
    if (w != Word::TEXT) {
      kevr_subset_detail::report_word(w, r, path, limit, word_loc, fn);
      return false;
    }
    if (!apply_pair(key, value)) return false;
  }
}

}  // namespace

int kevr_stk_subset_parload(KEVR_STK_SUBSET_PARAMS* params, const char* filename) {
  static const char* const fn = "kevr_stk_subset_parload";
  if (params == nullptr) {
    kevr_errprintf(3353, 1332, 101, 0, "params", fn);
    return -1;
  }
  release(params);
  set_defaults(params);
  if (filename == nullptr || filename[0] == '\0') return 0;
  FILE* fp = kevr_file_fopen(filename, "r");
  if (fp == nullptr) {
    kevr_errprintf(3353, 410, 102, 0, filename, fn);
    return -1;
  }
  StockLoad s{params};
  const bool ok = read_pairs(fp, filename, kStockWord, 3380, 3381, fn, [&](const char* key, const char* value) {
    const Keyword* k = find_keyword(key);
    if (k == nullptr) {
      kevr_errprintf(4683, 2155, 101, 0, "subset parameters", key);
      return false;
    }
    return apply(s, *k, value);
  });
  std::fclose(fp);
  if (!ok) return -1;
  // The when-issued code's three digits: 0..2, 0..1 (3 when set), 0..3 (4..6).
  const int w = s.wicode;
  params->wicode1 = w / 100;
  params->wicode2 = (w / 10) % 10;
  if (params->wicode2 != 0) params->wicode2 += 2;
  params->wicode3 = w % 10;
  if (params->wicode3 != 0) params->wicode3 += 3;
  return check(s) ? 0 : -1;
}

int kevr_ind_subset_parload(KEVR_IND_SUBSET_PARAMS* params, const char* filename) {
  static const char* const fn = "kevr_ind_subset_parload";
  if (params == nullptr) {
    kevr_errprintf(5234, 1332, 101, 0, "params", fn);
    return -1;
  }
  params->bdate = params->edate = 0;
  FILE* fp = kevr_file_fopen(filename, "r");
  if (fp == nullptr) {
    kevr_errprintf(5234, 410, 102, 0, filename != nullptr ? filename : "(null)", fn);
    return -1;
  }
  const bool ok = read_pairs(fp, filename, kIndexWord, 5248, 5249, fn, [&](const char* key, const char* value) {
    if (std::strcmp(key, "bdate") == 0) {
      params->bdate = word_int(value);
    } else if (std::strcmp(key, "edate") == 0) {
      params->edate = word_int(value);
    } else {
      kevr_errprintf(5235, 2155, 101, 0, "subset parameters", key);
      return false;
    }
    return true;
  });
  std::fclose(fp);
  return ok ? 0 : -1;
}

int kevr_stk_subset_par_set(const KEVR_STK_SUBSET_PARAMS* p, int type) {
  if (p == nullptr) return 0;
  if (type == 1) {
    return p->bdate != 0 || p->edate != 0 || p->want_exch != 0 || p->shrcode.code != 0 || p->nmscode != 0 ||
                   p->wicode1 != 0 || p->wicode2 != 0 || p->wicode3 != 0 || p->siclist_flag != 0 ||
                   p->portlist_flag != 0 || p->grouplist_flag != 0
               ? 1
               : 0;
  }
  if (type != 2) return 0;
  // Every field against its default, the two share-code masks excepted.
  const int ints[][2] = {{p->nameflag, 0},      {p->shareflag, 1},      {p->pct, 0},
                         {p->ex_subflag, 0},    {p->sc_subflag, 0},     {p->nms_subflag, 0},
                         {p->sic_subflag, 0},   {p->port_subflag, 0},   {p->group_subflag, 0},
                         {p->wicode1, 0},       {p->wicode2, 0},        {p->wicode3, 0},
                         {p->adjdt, 0},         {p->factype, -1},       {p->sicgroup, 0},
                         {p->siclist_flag, 0},  {p->portlist_flag, 0},  {p->grouplist_flag, 0},
                         {p->fst_ret_missval, 0}, {p->porttype, 0},     {p->grouptype, 0},
                         {p->univcode, 0},      {p->bdate, 0},          {p->edate, 0},
                         {p->want_exch, 0},     {p->nmscode, 0},        {p->shrcode.code, 0},
                         {p->sum.sum_code, 0},  {p->sum.sum_prc, 0},    {p->sum.sum_sp, 0},
                         {p->sum.sum_vol, 0},   {p->sum.sum_ret, 0},    {p->sum.sum_spread, 0},
                         {p->indlog_begdt, 0},  {p->indlog_enddt, 0},   {p->indlog_begport, -1},
                         {p->indlog_endport, -1}};
  for (const auto& f : ints)
    if (f[0] != f[1]) return 1;
  return p->siclist != nullptr || p->portlist != nullptr || p->grouplist != nullptr ||
                 p->sum.sum_vol_factor != 1.0 || p->indlog_filename[0] != '\0' || p->indlog_file != nullptr ||
                 p->indlog_flag[0] != '\0'
             ? 1
             : 0;
}

int kevr_stk_subset_modules(const KEVR_STK_SUBSET_PARAMS* p) {
  if (p == nullptr) return 0;
  int extra = 0;
  if (p->bdate != 0 || p->edate != 0 || p->shrcode.code != 0 || p->wicode1 != 0 || p->wicode2 != 0 ||
      p->wicode3 != 0 || p->siclist_flag == 1 || p->portlist_flag == 1 || p->grouplist_flag == 1)
    extra |= STK_PRICES;
  if (p->portlist_flag == 1) extra |= STK_PORTS;
  if (p->grouplist_flag == 1) extra |= STK_GROUPS;
  return extra;
}
