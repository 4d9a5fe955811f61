// Entries made from the reference data: an item is found by name, its keyset
// raised to its group's keyset base, its structure membership and keyset row
// set, and its stored data item (or derived data item) found in that keyset;
// the match flag decides what an item without one does. Derived items of a
// group get their source items, shared on the handle's source list, and their
// parameter values. Constant items hold a value in a row of their own.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

namespace {

bool type_is(const KEVR_ITM_INFO* info, std::string_view code) { return field(info->itm_type) == code; }

// The fiscal-year-end item of a fiscal calendar; null for the other calendars.
const char* fiscal_year_item(int calid) {
  switch (calid) {
    case 300: return "FYRA";
    case 310: return "FYRQ";
    case 400: return "FYRS";
    default: return nullptr;
  }
}

enum class Rows { kFound, kSkipped, kFailed };

// The data item (stored items) or derived data item of an entry in its
// keyset, with its object kind; the match flag decides what a missing one
// does. Reports its failures.
Rows reference_rows(const KEVR_CA_REF* ref, KEVR_ITM* it, int match_flag, const char* fn) {
  const KEVR_ITM_INFO* info = it->itm_info;
  const char* name = it->itm_name;
  const int keyset = it->keyset;
  auto missing = [&](const char* table, int ks, const char* item) {
    kevr_errline(stderr, "Error - Keyset %d for item %s not found in %s\n", ks, item, table);
    kevr_errprintf(9999, 0, 103, 0, fn);
    return Rows::kFailed;
  };
  auto invalid_flag = [&] {
    kevr_errline(stderr, "Error - invalid match_flag %d\n", match_flag);
    kevr_errprintf(9999, 0, 103, 0, fn);
    return Rows::kFailed;
  };
  if (info->derived[0] != 'Y') {
    if (const KEVR_DATA_ITM* d = find_data_itm(ref, keyset, name)) {
      const KEVR_CA_OBJ_ID* obj = find_obj_id(ref, d->objid);
      if (obj == nullptr) {
        kevr_errline(stderr, "Error - objid %d not found in KEVR_CA_OBJ_ID\n", d->objid);
        kevr_errprintf(9999, 0, 103, 0, fn);
        return Rows::kFailed;
      }
      it->data_itm = const_cast<KEVR_DATA_ITM*>(d);
      it->objtype = obj->kind;
      return Rows::kFound;
    }
    switch (match_flag) {
      case KEVR_ITM_MATCH_EXACT: return missing("KEVR_DATA_ITM", keyset, name);
      case KEVR_ITM_MATCH_DEFAULT: {
        // The entry stays without data item; the item must exist in its
        // default keyset, and a fiscal item needs its calendar's fiscal-year
        // item in the requested keyset to be shifted there.
        const KEVR_DATA_ITM* dflt = find_data_itm(ref, info->keyset, name);
        if (dflt == nullptr) return missing("KEVR_DATA_ITM", info->keyset, name);
        const char* fyr = dflt->fiscal[0] == 'F' ? fiscal_year_item(dflt->calid) : nullptr;
        if (fyr != nullptr && find_data_itm(ref, keyset, fyr) == nullptr) return missing("KEVR_DATA_ITM", keyset, fyr);
        return Rows::kFound;
      }
      case KEVR_ITM_MATCH_SKIP: return Rows::kSkipped;
      default: return invalid_flag();
    }
  }
  if (const KEVR_DATA_ITM_DERV* d = find_data_itm_derv(ref, keyset, name)) {
    it->data_itm_derv = const_cast<KEVR_DATA_ITM_DERV*>(d);
    it->objtype = d->kind;
    return Rows::kFound;
  }
  switch (match_flag) {
    case KEVR_ITM_MATCH_EXACT: return missing("KEVR_DATA_ITM_DERV", keyset, name);
    case KEVR_ITM_MATCH_DEFAULT: return Rows::kFound;  // kept without derived row
    case KEVR_ITM_MATCH_SKIP: return Rows::kSkipped;
    default: return invalid_flag();
  }
}

// The structure-member row of an item of a structure group; a key member
// that is the structure's begin or end date also becomes that member.
int set_struct_member(KEVR_ITM_HNDL* h, KEVR_ITM* it) {
  KEVR_STRUCT_MBR* row = nullptr;
  const int rc = kevr_ref_struct_mbr_alt_lookup(h->ca_ref, it->itm_name, &row);
  if (rc == -1) return -1;
  if (rc == 0 && row != nullptr) {
    it->struct_mbr = row;
    if (row->keyseq > 0) {
      if (type_is(it->itm_info, "EB")) it->beg_mbr = row;
      if (type_is(it->itm_info, "EE")) it->end_mbr = row;
    }
  }
  return 0;
}

// The keyset row of the entry's keyset; reports when there is none.
bool set_keyset_row(const KEVR_CA_REF* ref, KEVR_ITM* it, const char* fn) {
  const KEVR_KEYSET* ks = find_keyset(ref, it->keyset);
  if (ks == nullptr) {
    kevr_errline(stderr, "Error - keyset %d not found in KEVR_KEYSET struct\n", it->keyset);
    kevr_errprintf(9999, 0, 103, 0, fn);
    return false;
  }
  it->keyset_ref = const_cast<KEVR_KEYSET*>(ks);
  return true;
}

KEVR_ITM_DERV* derv_of(KEVR_ITM* it, const char* fn) {
  if (it->derv == nullptr) {
    it->derv = static_cast<KEVR_ITM_DERV*>(std::calloc(1, sizeof(KEVR_ITM_DERV)));
    if (it->derv == nullptr) kevr_errline(stderr, "Error - fail mallocing KEVR_ITM_DERV in %s\n", fn);
  }
  return it->derv;
}

// ---- Numbers in parameter and constant texts -------------------------------------------

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// True when the whole text (blanks around it aside) is an int.
bool int_text(std::string_view t, int* out) {
  const std::string s(trimmed(t));
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = int(v);
  return true;
}
bool double_text(std::string_view t, double* out) {
  const std::string s(trimmed(t));
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}
// The int that leads a text, as atoi reads it, without its overflow: the
// reference's defaults and bounds.
int leading_int(std::string_view t) {
  const std::string s(t);
  const long v = std::strtol(s.c_str(), nullptr, 10);
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
}
double leading_double(std::string_view t) { return std::strtod(std::string(t).c_str(), nullptr); }

}  // namespace

// ---- Items ---------------------------------------------------------------------------

int kevr_itm_detail::load_itm(KEVR_ITM_HNDL* h, const ItmList& list, const char* itm_name, int keyset,
                              const char* param, int grpnum, int match_flag, KEVR_ITM** made) {
  static const char fn[] = "kevr_itm_load_itm";
  *made = nullptr;
  if (h == nullptr || list.head == nullptr || itm_name == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, list or itm_name", fn);
    return -1;
  }
  char name[24];
  set_text(name, sizeof name, itm_name);
  const KEVR_ITM_INFO* info = find_info(h->ca_ref, itm_name);
  if (info == nullptr) {
    kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", itm_name);
    kevr_errprintf(9999, 0, 103, 0, fn);
    return -1;
  }
  KEVR_ITM_GRP* g = nullptr;
  if (grpnum > 0) {
    g = group_at(h, grpnum);
    if (g == nullptr) {
      report_no_group(h, grpnum, name, fn);
      return -1;
    }
    const int base = g->grp_info->*KEVR_GRP_INFO_KEYSET_BASE;
    if (keyset < base) keyset += base;
  }
  if (KEVR_ITM* there = list.find(name, keyset)) {
    *made = there;
    return 0;
  }

  KEVR_ITM* it = nullptr;
  if (kevr_itm_init_itm(&it) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  auto drop = [&] { kevr_itm_free_itm(&it); };
  it->hndl = h;
  set_text(it->itm_name, sizeof it->itm_name, name);
  it->keyset = keyset;
  it->grp_seq = grpnum;
  if (g != nullptr) set_text(it->ent_class, sizeof it->ent_class, std::string(field(g->grp_info->ent_class)).c_str());
  it->itm_info = const_cast<KEVR_ITM_INFO*>(info);
  if (structure_group(g) && set_struct_member(h, it) != 0) {
    drop();
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (!set_keyset_row(h->ca_ref, it, fn)) {
    drop();
    return -1;
  }
  if (param != nullptr) set_text(it->itm_opt, sizeof it->itm_opt, param);
  // Calendar items get their calendar from the handle's calendars instead.
  if (field(info->*KEVR_ITM_INFO_CALARR).empty()) {
    const Rows rows = reference_rows(h->ca_ref, it, match_flag, fn);
    if (rows != Rows::kFound) {
      drop();
      return rows == Rows::kSkipped ? 0 : -1;
    }
    if (it->data_itm_derv != nullptr && g != nullptr && !structure_group(g) &&
        (kevr_itm_load_srclist(h, it) != 0 || kevr_itm_load_paramlist(h, it, param) != 0)) {
      drop();
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  list.append(it);
  if (g != nullptr) ++g->itm_cnt;
  *made = it;
  return 0;
}

int kevr_itm_load_itm(KEVR_ITM_HNDL* h, KEVR_ITM** list, const char* itm_name, int keyset, const char* param,
                      int grpnum, int match_flag) {
  KEVR_ITM* made = nullptr;
  return load_itm(h, ItmList{list}, itm_name, keyset, param, grpnum, match_flag, &made);
}

int kevr_itm_load_tsitm(KEVR_ITM_HNDL* h, KEVR_ITM** out, const char* itm_name, int keyset, int subno,
                        int grpnum, int match_flag) {
  static const char fn[] = "kevr_itm_load_tsitm";
  if (out != nullptr) *out = nullptr;
  if (h == nullptr || out == nullptr || itm_name == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, out or itm_name", fn);
    return -1;
  }
  char name[24];
  set_text(name, sizeof name, itm_name);
  KEVR_ITM_GRP* g = group_at(h, grpnum);
  if (g == nullptr) {
    report_no_group(h, grpnum, name, fn);
    return -1;
  }
  const KEVR_CA_REF* ref = h->ca_ref;
  const KEVR_ITM_INFO* info = find_info(ref, itm_name);
  if (info == nullptr) {
    kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", itm_name);
    kevr_errprintf(9999, 0, 103, 0, fn);
    return -1;
  }
  auto* copy = static_cast<KEVR_ITM_INFO*>(std::malloc(sizeof(KEVR_ITM_INFO)));
  if (copy == nullptr) {
    kevr_errline(stderr, "Error - fail mallocing KEVR_ITM_INFO in kevr_itm_init_tsitm\n");
    return -1;
  }
  *copy = *info;
  KEVR_ITM* it = nullptr;
  if (kevr_itm_init_itm(&it) != 0) {
    std::free(copy);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  it->own_info = it->itm_info = copy;
  auto fail = [&](int msg) {
    kevr_itm_free_itm(&it);
    if (msg >= 0) kevr_errprintf(9999, msg, 103, 0, fn);
    return -1;
  };

  // A variant of an item of variant kind 0 carries its own label and description.
  if (copy->itm_kind == 0 && subno != 0) {
    const KEVR_ITM_VARNT* v = find_varnt(ref, subno, name);
    if (v == nullptr) {
      kevr_errline(stderr, "Error - Item %s subno %d not found in KEVR_ITM_VARNT\n", name, subno);
      return fail(0);
    }
    set_text(copy->short_label, sizeof copy->short_label, std::string(field(v->short_label)).c_str());
    set_text(copy->desc, sizeof copy->desc, std::string(field(v->desc)).c_str());
    it->subno = subno;
  }
  // Variant kinds 3 and 4 choose the keyset by sub-number.
  const int dflt = copy->keyset;
  if (copy->itm_kind == 4) {
    if (keyset == -1) keyset = subno > 0 ? dflt + subno - 1 : dflt;
  } else {
    if (keyset < 0) keyset = dflt;
    if (copy->itm_kind == 3 && subno > 0) keyset = subno < dflt ? keyset + subno - 1 : subno;
    const int base = g->grp_info->*KEVR_GRP_INFO_KEYSET_BASE;
    if (keyset < base) keyset += base;
  }
  it->hndl = h;
  set_text(it->itm_name, sizeof it->itm_name, name);
  it->keyset = keyset;
  it->grp_seq = grpnum;
  set_text(it->ent_class, sizeof it->ent_class, std::string(field(g->grp_info->ent_class)).c_str());

  if (structure_group(g)) {
    if (set_struct_member(h, it) != 0) return fail(50);
    // A key member takes the begin and end members of its whole structure.
    if (it->struct_mbr != nullptr && it->struct_mbr->keyseq > 0) {
      const KEVR_ARRAY* a = ref->kevr_struct_mbr_arr;
      const int n = rows_of<KEVR_STRUCT_MBR>(a);
      KEVR_STRUCT_MBR key{};
      set_text(key.struct_name, sizeof key.struct_name, std::string(field(it->struct_mbr->struct_name)).c_str());
      const int at = n > 0 ? kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_struct_mbr, KEVR_SEARCH_EXACT) : -2;
      if (at < 0) return fail(0);
      KEVR_STRUCT_MBR* rows = elements<KEVR_STRUCT_MBR>(a);
      for (int i = at; i < n && kevr_cmp_struct_mbr(&key, &rows[i]) == 0; ++i) {
        const KEVR_ITM_INFO* mi = find_info(ref, std::string(field(rows[i].itm_name)).c_str());
        if (mi == nullptr) {
          kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", name);
          return fail(0);
        }
        if (type_is(mi, "EB")) it->beg_mbr = &rows[i];
        if (type_is(mi, "EE")) it->end_mbr = &rows[i];
      }
      if (it->beg_mbr != nullptr && it->end_mbr == nullptr) it->end_mbr = it->beg_mbr;
    }
  }
  if (!set_keyset_row(ref, it, fn)) return fail(-1);
  if (field(copy->*KEVR_ITM_INFO_CALARR).empty()) {
    const Rows rows = reference_rows(ref, it, match_flag, fn);
    if (rows == Rows::kFailed) return fail(-1);
    if (rows == Rows::kSkipped) {
      kevr_itm_free_itm(&it);
      return 0;
    }
  }
  ItmList{&g->itm_list}.append(it);
  ++g->itm_cnt;
  *out = it;
  return 0;
}

// ---- Sources and parameters of derived items --------------------------------------------

int kevr_itm_load_srclist(KEVR_ITM_HNDL* h, KEVR_ITM* it) {
  static const char fn[] = "kevr_itm_load_srclist";
  if (h == nullptr || it == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or itm", fn);
    return -1;
  }
  const KEVR_ARRAY* a = h->ca_ref != nullptr ? h->ca_ref->kevr_itm_src_arr : nullptr;
  const int n = rows_of<KEVR_ITM_SRC>(a);
  if (n == 0) return 0;
  KEVR_ITM_SRC key{};  // the first source row of the item: empty source name, source keyset 0
  key.*KEVR_ITM_SRC_KEYSET = it->keyset;
  set_text(key.itm_name, sizeof key.itm_name, it->itm_name);
  const int at = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_itm_src, KEVR_SEARCH_NEXT);
  if (at < 0) return 0;
  const KEVR_ITM_SRC* rows = elements<KEVR_ITM_SRC>(a);
  auto mine = [&](const KEVR_ITM_SRC& r) {
    return r.*KEVR_ITM_SRC_KEYSET == it->keyset && field(r.itm_name) == entry_name(it->itm_name);
  };
  int count = 0;
  for (int i = at; i < n && mine(rows[i]); ++i) ++count;
  if (count == 0) return 0;

  KEVR_ITM_DERV* d = derv_of(it, fn);
  if (d == nullptr) return -1;
  if (d->src_arr == nullptr) {
    if (kevr_obj_init_arr(&d->src_arr, 0, 0, count, int(sizeof(KEVR_ITM*)), nullptr) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    d->src_arr->num = 0;
  }
  d->src = static_cast<KEVR_ITM**>(d->src_arr->arr);
  for (int i = at; i < at + count; ++i) {
    char src_name[24];
    set_text(src_name, sizeof src_name, rows[i].*KEVR_ITM_SRC_SRCITEM);
    // Derived items that read the same source share its entry.
    KEVR_ITM* src = nullptr;
    if (load_itm(h, ItmList{&h->src_list}, src_name, rows[i].*KEVR_ITM_SRC_SRCKEYSET, nullptr, -1,
                 KEVR_ITM_MATCH_EXACT, &src) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    KEVR_ARRAY* s = d->src_arr;
    if (src != nullptr && s->num < count && s->num < s->maxarr) d->src[s->num++] = src;
  }
  return 0;
}

int kevr_itm_load_paramlist(KEVR_ITM_HNDL* h, KEVR_ITM* it, const char* param) {
  static const char fn[] = "kevr_itm_load_paramlist";
  if (h == nullptr || it == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or itm", fn);
    return -1;
  }
  const KEVR_CA_REF* ref = h->ca_ref;
  const KEVR_ARRAY* a = ref != nullptr ? ref->kevr_itm_param_xref_arr : nullptr;
  const int n = rows_of<KEVR_ITM_PARAM_XREF>(a);
  if (n == 0) return 0;
  KEVR_ITM_PARAM_XREF key{};  // the item's first parameter: empty parameter name
  key.keyset = it->keyset;
  set_text(key.itm_name, sizeof key.itm_name, it->itm_name);
  const int at = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_itm_param_xref, KEVR_SEARCH_NEXT);
  if (at < 0) return 0;
  const KEVR_ITM_PARAM_XREF* rows = elements<KEVR_ITM_PARAM_XREF>(a);

  // The values of the parameter text by place; "." keeps a default.
  std::vector<std::string_view> values;
  bool split = false;
  int places = 0;  // the largest place the item's parameters take
  for (int i = at; i < n && rows[i].keyset == it->keyset && field(rows[i].itm_name) == entry_name(it->itm_name);
       ++i) {
    char pname[24];
    set_text(pname, sizeof pname, rows[i].param);
    const KEVR_ITM_PARAM* p = find_param(ref, pname);
    if (p == nullptr) {
      kevr_errline(stderr, "Error - itm_name %s not found in kevr_itm_param\n", pname);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (param != nullptr && !split) {
      if (param[0] == ',' || std::strstr(param, ",,") != nullptr) {
        kevr_errline(stderr, "Error - Invalid parameter string (%s), use '.' as the place holder of a default\n",
                     param);
        return -1;
      }
      for (std::string_view rest(param); !rest.empty();) {
        const size_t comma = rest.find(',');
        if (comma != 0) values.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      split = true;
    }
    const int pos = rows[i].parmpos;
    places = std::max(places, pos);
    std::string_view given;
    const bool has_value =
        param != nullptr && pos >= 1 && size_t(pos) <= values.size() && trimmed(values[pos - 1]) != ".";
    if (has_value) given = trimmed(values[pos - 1]);
    const std::string text(has_value ? given : field(p->dflt));
    // A required parameter's default reads "REQ" in any case.
    if (!has_value && strcasecmp(std::string(trimmed(text)).c_str(), "REQ") == 0) {
      kevr_errline(stderr, "Error - please provide parameter %s for item %s.\n", pname, it->itm_name);
      return -1;
    }
    // A value given out of its range, quoted as written with the range the
    // reference gives.
    auto out_of_range = [&] {
      kevr_errline(stderr, "Error - parameter %s of item %s is %s, out of its valid range %s - %s\n", pname,
                   it->itm_name, text.c_str(), std::string(trimmed(field(p->minval))).c_str(),
                   std::string(trimmed(field(p->maxval))).c_str());
      return -1;
    };

    int ival = 0;
    double dval = 0.0;
    const void* value = text.c_str();
    if (p->param_type == KEVR_ELEM_INT) {
      if (has_value && !int_text(text, &ival)) {
        kevr_errprintf(9999, 1754, 101, 0, text.c_str(), pname, it->itm_name);
        return -1;
      }
      if (!has_value) ival = leading_int(text);
      if (has_value) {
        // A date parameter is a day of the calendar, written YYYYMMDD.
        const bool date = field(p->param_name) == "ex_caldt";
        if (date && text.size() != 8) {
          kevr_errline(stderr, "Error - %s is not a valid date for parameter %s of item %s\n", text.c_str(), pname,
                       it->itm_name);
          return -1;
        }
        const int lo = leading_int(field(p->minval)), hi = leading_int(field(p->maxval));
        if (ival < lo || ival > hi) return out_of_range();
        if (date && kevr_cal_valid(ival) != 0) {
          kevr_errline(stderr, "Error - %s is not a valid date for parameter %s of item %s\n", text.c_str(), pname,
                       it->itm_name);
          return -1;
        }
      }
      value = &ival;
    } else if (p->param_type == KEVR_ELEM_DOUBLE) {
      if (has_value && !double_text(text, &dval)) {
        kevr_errprintf(9999, 1754, 101, 0, text.c_str(), pname, it->itm_name);
        return -1;
      }
      if (!has_value) dval = leading_double(text);
      if (has_value) {
        const double lo = leading_double(field(p->minval)), hi = leading_double(field(p->maxval));
        if (!(dval >= lo && dval <= hi)) return out_of_range();
      }
      value = &dval;
    }
    // Parameters live in the item's derived record, made here when the item
    // has no source rows to make it.
    KEVR_ITM_DERV* d = derv_of(it, fn);
    if (d == nullptr) return -1;
    if (kevr_itm_load_itmparam(h, &d->param_list, const_cast<KEVR_ITM_PARAM*>(p), value) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  // Values beyond the item's last parameter would be lost.
  if (values.size() > size_t(places)) {
    kevr_errline(stderr, "Error - Invalid parameter string (%s): item %s takes %d parameter%s\n", param, it->itm_name,
                 places, places == 1 ? "" : "s");
    return -1;
  }
  return 0;
}

int kevr_itm_load_itmparam(KEVR_ITM_HNDL* /*h*/, KEVR_ITM_PARAM_LIST** list, KEVR_ITM_PARAM* param,
                           const void* value) {
  static const char fn[] = "kevr_itm_load_itmparam";
  if (list == nullptr || param == nullptr || value == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "list, param or value", fn);
    return -1;
  }
  KEVR_ITM_PARAM_LIST** tail = list;
  for (; *tail != nullptr; tail = &(*tail)->next)
    if ((*tail)->param != nullptr && field((*tail)->param->param) == field(param->param)) return 0;  // the first value stays
  auto* node = static_cast<KEVR_ITM_PARAM_LIST*>(std::malloc(sizeof(KEVR_ITM_PARAM_LIST)));
  if (node == nullptr) {
    kevr_errline(stderr, "Error - fail mallocing KEVR_ITM_PARAM_LIST in kevr_itm_load_itmparam\n");
    return -1;
  }
  node->param = param;
  node->value = nullptr;
  node->next = nullptr;
  constexpr int kSize = 24;
  if (kevr_obj_init_row(&node->value, param->param_type, 0, kSize, nullptr) != 0) {
    if (node->value != nullptr) kevr_obj_free_row(&node->value, 0);
    std::free(node);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  auto* dst = static_cast<char*>(node->value->arr);
  std::memset(dst, 0, kSize);
  switch (param->param_type) {
    case KEVR_ELEM_INT: std::memcpy(dst, value, sizeof(int)); break;
    case KEVR_ELEM_DOUBLE: std::memcpy(dst, value, sizeof(double)); break;
    default: {
      const char* text = static_cast<const char*>(value);
      std::memcpy(dst, text, strnlen(text, kSize));
      break;
    }
  }
  *tail = node;
  return 0;
}

// ---- Constant items --------------------------------------------------------------------

namespace {

// The value of a constant item as a row of its item's width: an int or a
// text converted to the item's element type; a text takes the whole width,
// the rest of the row NUL, like the fixed-width text fields it stands for.
std::vector<char> constant_row(const KEVR_ITM_INFO& info, const void* value, int value_type) {
  std::vector<char> row(size_t(info.len > 0 ? info.len : 1), 0);
  const bool given_int = value_type == KEVR_ELEM_INT;
  const int ival = given_int ? *static_cast<const int*>(value) : 0;
  const char* text = given_int ? nullptr : static_cast<const char*>(value);
  auto put = [&](const void* v, size_t n) { std::memcpy(row.data(), v, n < row.size() ? n : row.size()); };
  switch (info.type) {
    case KEVR_ELEM_INT: {
      const int v = given_int ? ival : leading_int(text);
      put(&v, sizeof v);
      break;
    }
    case KEVR_ELEM_DOUBLE: {
      const double v = given_int ? double(ival) : leading_double(text);
      put(&v, sizeof v);
      break;
    }
    case KEVR_ELEM_FLOAT: {
      const float v = given_int ? float(ival) : float(leading_double(text));
      put(&v, sizeof v);
      break;
    }
    default: {
      const std::string s = given_int ? std::to_string(ival) : std::string(text);
      put(s.data(), s.size());
      break;
    }
  }
  return row;
}

}  // namespace

int kevr_itm_load_constant_itm(KEVR_ITM_HNDL* h, KEVR_ITM** list, const char* itm_name, const void* value,
                               int value_type, int keyset, int grpnum, int match_flag) {
  static const char fn[] = "kevr_itm_load_constant_itm";
  if (h == nullptr || list == nullptr || itm_name == nullptr || value == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, list, itm_name or value", fn);
    return -1;
  }
  KEVR_ITM* it = nullptr;
  if (load_itm(h, ItmList{list}, itm_name, keyset, nullptr, grpnum, match_flag, &it) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (it == nullptr) return 0;  // skipped by the match flag
  const std::vector<char> row = constant_row(*it->itm_info, value, value_type);
  if (kevr_itm_bind_row(it, row.data()) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
