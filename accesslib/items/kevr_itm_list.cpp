// Item lists: the text of an item list, an item-list file or a print option
// split into global options and elements, and each element expanded against
// the handle's reference. A name that is a group of the application is a
// group: of elements (kinds 'R' and 'I', whose members are expanded in turn)
// or of items; any other name is a single item, placed in the first group
// that offers it. Every item is loaded in each keyset its sub-number, the "k"
// option or its default keyset names, with the footnote and data-code items
// of the "f" and "d" options beside it.
//
//   item list     [GLOBAL ":"] ELEMENT {";" ELEMENT}   (at most 255 characters)
//   element       NAME ["." SUBNO] ["(" PARAMS [")"]], upper-cased
//   SUBNO         "*" (every keyset of the item) or a keyset range list
//   GLOBAL        p(PARAMS)  k[.]KEYSETS  f  d, lower case, anywhere in the text
//
// The text is split at ":" and ";" with leading and repeated separators
// counting as one, and so is an element at ".": "PRC." names PRC without a
// sub-number, "PRC..20" PRC in keyset 20. Blanks around an element and its
// pieces do not count. A list is read whole or refused: a second ":", a
// second sub-number, text after the ")" of the parameters and a global
// option that is none of p, k, f and d are errors that quote the text.
//
// A handle reads one set: the keysets whose data items live in modules of
// another set are passed over as keysets without the item ("PRC.*" of a daily
// stock handle is PRC of the daily set, not of a monthly set the reference
// also describes). An element with a sub-number of its own that loads
// nothing, and a list none of whose elements loads anything, are refused
// with the reason.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

namespace {

// ---- Splitting ---------------------------------------------------------------------

// The pieces of a text between separators; leading and repeated separators
// count as one.
std::vector<std::string_view> tokens(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == sep) {
      ++i;
      continue;
    }
    size_t j = text.find(sep, i);
    if (j == std::string_view::npos) j = text.size();
    out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string_view trim_blanks(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

struct Element {
  std::string written;  // as the list holds it, blanks around it aside
  std::string name;
  std::optional<std::string> subno, param;
};

// An element upper-cased and split into name, sub-number and parameter text;
// false after a line that says why the text is none. In a list the parameter
// text runs from the first "(" to the ")" that must end the element, and an
// empty one is none; in a file it is everything after the first
// "(" but the last character, and a word without "(" has an empty one.
bool split_element(std::string_view text, bool file_word, Element& el) {
  el.written = std::string(trim_blanks(text));
  std::string upper = el.written;
  kevr_util_uppercase(upper.data());
  const std::string_view s(upper);
  std::string_view head = s;
  const size_t open = s.find('(');
  if (open != std::string_view::npos) {
    head = s.substr(0, open);
    const std::string_view rest = s.substr(open + 1);
    if (file_word) {
      el.param = std::string(rest.substr(0, rest.empty() ? 0 : rest.size() - 1));
    } else {
      const size_t close = rest.find_first_of("()");
      const std::string_view p = rest.substr(0, close);
      if (!p.empty()) el.param = std::string(p);
      if (close == std::string_view::npos || rest[close] != ')' || !trim_blanks(rest.substr(close + 1)).empty()) {
        kevr_errline(stderr, "Error - %s does not end with the ')' of its parameters\n", el.written.c_str());
        return false;
      }
    }
  } else if (file_word) {
    el.param = std::string();
  }
  // Name and sub-number are the pieces between dots; as with the other
  // separators of a list, empty pieces do not count.
  std::vector<std::string_view> pieces;
  for (const std::string_view piece : tokens(head, '.'))
    if (!trim_blanks(piece).empty()) pieces.push_back(trim_blanks(piece));
  if (pieces.empty()) {
    kevr_errline(stderr, "Error - %s names no item or group\n", el.written.c_str());
    return false;
  }
  if (pieces.size() > 2) {
    kevr_errline(stderr, "Error - %s has more than one sub-number\n", el.written.c_str());
    return false;
  }
  el.name = std::string(pieces[0]);
  if (pieces.size() > 1) el.subno = std::string(pieces[1]);
  return true;
}

const char* text_or_null(const std::optional<std::string>& t) { return t ? t->c_str() : nullptr; }

// ---- One expansion -----------------------------------------------------------------

// The state of expanding one item list: the groups of elements on the way
// down (a group met again there contains itself), those already expanded for
// the element at hand (met again through another group, they add nothing
// new), and the groups' item lists, indexed once. For the element at hand:
// its text, the entries it has found or made, and the last keyset passed
// over as another set's.
struct Expansion {
  KEVR_ITM_HNDL* h;
  int setid;  // of the handle's set; 0 when it has none yet
  std::vector<std::string> path;
  std::set<std::string> done;
  std::vector<std::unique_ptr<ItmListIndex>> lists;
  std::string element;
  int found = 0;
  int foreign_keyset = 0, foreign_set = 0;
  bool own_param = false;  // the element names a single item with a parameter text

  explicit Expansion(KEVR_ITM_HNDL* handle)
      : h(handle), setid(handle->itm_set != nullptr ? handle->itm_set->setid : 0),
        lists(size_t(group_count(handle))) {}
  ItmList list_of(KEVR_ITM_GRP* g, int pos) {
    std::unique_ptr<ItmListIndex>& index = lists[size_t(pos - 1)];
    if (index == nullptr) index = std::make_unique<ItmListIndex>(&g->itm_list);
    return ItmList{&g->itm_list, index.get()};
  }
  void next_element(const std::string& text) {
    done.clear();
    element = text;
    found = foreign_keyset = foreign_set = 0;
  }
  // The set whose modules hold the item's data item in `keyset` when that
  // is another set than the handle's; 0 otherwise (no data item, a derived
  // item, a module the reference does not list).
  int other_set(const char* itm_name, int keyset) const {
    if (setid == 0) return 0;
    const KEVR_DATA_ITM* d = find_data_itm(h->ca_ref, keyset, itm_name);
    KEVR_CA_MOD_ID* mod = nullptr;
    if (d == nullptr || kevr_ref_mod_id_lookup(h->ca_ref, d->modid, &mod) != 0 || mod == nullptr) return 0;
    return mod->setid != 0 && mod->setid != setid ? mod->setid : 0;
  }
};

void free_ranges(KEVR_RNGLIST** list) {
  while (*list != nullptr) {
    KEVR_RNGLIST* next = (*list)->next;
    std::free(*list);
    *list = next;
  }
}

int expand_elem(Expansion& x, const char* name, const char* subno, const char* gbl, const char* param,
                int match_flag);
int expand_grp(Expansion& x, const char* grpname, const char* subno, const char* gbl, const char* param,
               int match_flag, int grpnum);
int expand_gbl(Expansion& x, const char* itm_name, const char* subno, const char* gbl, const char* param,
               int match_flag, int grpnum);
int expand_keyset(Expansion& x, const char* itm_name, const char* parent, const char* subno, const char* param,
                  const char* keyset_arg, int related, int match_flag, int grpnum);

// The global options p and k at opts[i]. The ")" that closes p(...), or
// npos after the line that says how the option is written.
size_t p_option_close(std::string_view opts, size_t i) {
  const size_t close = i + 1 < opts.size() && opts[i + 1] == '(' ? opts.find(')', i + 2) : std::string_view::npos;
  if (close == std::string_view::npos)
    kevr_errline(stderr, "Error - Global option p is written p(param1,param2,...)\n");
  return close;
}
// The keysets of k[.]KEYSETS, up to the next of `stops` (*end) or the end,
// blanks around them aside; empty after the line that asks for them.
std::string_view k_option_keysets(std::string_view opts, size_t i, const char* stops, size_t* end) {
  size_t from = i + 1;
  if (from < opts.size() && opts[from] == '.') ++from;
  *end = std::min(opts.find_first_of(stops, from), opts.size());
  const std::string_view arg = trim_blanks(opts.substr(from, *end - from));
  if (arg.empty()) kevr_errline(stderr, "Error - Global option k needs its keysets, as in k10 or k.1-3\n");
  return arg;
}

int expand_elem(Expansion& x, const char* name, const char* subno, const char* gbl, const char* param,
                int match_flag) {
  static const char fn[] = "kevr_itm_expand_elem";
  KEVR_ITM_HNDL* h = x.h;
  const KEVR_GRP_INFO* g = find_grp_info(h->ca_ref, h->app_id, name);
  if (g == nullptr) {
    // The element itself names this item: its parameter text is the item's own.
    x.own_param = x.path.empty() && param != nullptr && !trim_blanks(param).empty();
    const int rc = expand_gbl(x, name, subno, gbl, param, match_flag, -1);
    x.own_param = false;
    if (rc != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  const char kind = g->grp_kind[0];
  if (kind != 'R' && kind != 'I') {
    const int number = g->grp_seq_num;
    const int pos = number > 0 ? position_of(h, number) : number;
    if (pos == 0) {
      report_no_group(h, number, name, fn);
      return -1;
    }
    if (expand_grp(x, name, subno, gbl, param, match_flag, pos) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }

  // A group of elements, member by member in sequence order.
  const std::string group(field(g->grp_name));
  for (const std::string& outer : x.path)
    if (outer == group) {
      std::string through;
      for (const std::string& p : x.path) through += p + " > ";
      through += group;
      kevr_errprintf(9999, 1751, 101, 0, group.c_str(), through.c_str(), fn);
      return -1;
    }
  if (x.done.count(group) != 0) return 0;
  const KEVR_ARRAY* a = h->ca_ref->kevr_grp_mbr_arr;
  const int n = rows_of<KEVR_GRP_MBR>(a);
  KEVR_GRP_MBR key{};
  key.seq = 0;
  key.app_id = h->app_id;
  set_text(key.grp_name, sizeof key.grp_name, group.c_str());
  const int at = n > 0 ? kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_grp_mbr, KEVR_SEARCH_NEXT) : -2;
  if (at < 0) {
    kevr_errline(stderr, "Error - group %s not found in kevr_grp_mbr\n", name);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_GRP_MBR* rows = elements<KEVR_GRP_MBR>(a);
  x.path.push_back(group);
  for (int i = at; i < n && rows[i].app_id == h->app_id && field(rows[i].grp_name) == group; ++i) {
    char member[24];
    set_text(member, sizeof member, rows[i].mbr_name);
    if (expand_elem(x, member, subno, gbl, param, match_flag) != 0) {
      x.path.pop_back();
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  x.path.pop_back();
  x.done.insert(group);
  return 0;
}

int expand_grp(Expansion& x, const char* grpname, const char* subno, const char* gbl, const char* param,
               int match_flag, int grpnum) {
  static const char fn[] = "kevr_itm_expand_grp";
  KEVR_ITM_HNDL* h = x.h;
  if (grpnum <= 0) {
    kevr_errline(stderr, "Error - invalid grp_seq_num %d for group: %s found in kevr_itm_expand_grp\n", grpnum,
                 grpname);
    return -1;
  }
  const int n = rows_of<KEVR_ITM_MBR>(h->ca_ref->kevr_itm_mbr_arr);
  KEVR_ITM_MBR** idx = h->ca_ref->kevr_alt_itm_mbr;
  if (n > 0 && idx == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "kevr_alt_itm_mbr", fn);
    return -1;
  }
  KEVR_ITM_MBR key{};
  key.app_id = h->app_id;
  key.seq = 0;
  set_text(key.grp_name, sizeof key.grp_name, grpname);
  const KEVR_ITM_MBR* keyp = &key;
  const int at = n > 0 ? kevr_bsearch(&keyp, idx, n, int(sizeof(KEVR_ITM_MBR*)), kevr_cmp_alt_itm_mbr,
                                      KEVR_SEARCH_NEXT)
                       : -2;
  if (at < 0) {
    kevr_errline(stderr, "Error - app_id %d group %s not found in kevr_itm_mbr\n", h->app_id, grpname);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const std::string_view group = field(key.grp_name);
  for (int i = at; i < n && idx[i]->app_id == h->app_id && field(idx[i]->grp_name) == group; ++i) {
    char item[24];
    set_text(item, sizeof item, idx[i]->itm_name);
    if (expand_gbl(x, item, subno, gbl, param, match_flag, grpnum) != 0) {
      kevr_errline(stderr, "itm_name: %s, itm_index: %d\n", item, i);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

int expand_gbl(Expansion& x, const char* itm_name, const char* subno, const char* gbl, const char* param,
               int match_flag, int grpnum) {
  static const char fn[] = "kevr_itm_expand_gbl";
  KEVR_ITM_HNDL* h = x.h;
  const std::string_view opts = gbl != nullptr ? std::string_view(gbl) : std::string_view();

  // p(...): the parameter text of an item without one; the last counts.
  std::string from_p;
  if (param == nullptr && gbl != nullptr) {
    bool given = false;
    for (size_t i = 0; i < opts.size(); ++i) {
      if (opts[i] != 'p') continue;
      const size_t close = p_option_close(opts, i);
      if (close == std::string_view::npos) return -1;
      from_p = std::string(opts.substr(i + 2, close - (i + 2)));
      given = true;
      i = close;
    }
    if (given) param = from_p.c_str();
  }
  // k[.]KEYSETS, up to the next "d", "f" or "p"; the last counts.
  std::string keysets;
  for (size_t i = 0; i < opts.size(); ++i) {
    if (opts[i] != 'k') continue;
    size_t end = 0;
    const std::string_view arg = k_option_keysets(opts, i, "dfp", &end);
    if (arg.empty()) return -1;
    keysets = std::string(arg);
  }

  if (expand_keyset(x, itm_name, itm_name, subno, param, keysets.c_str(), 0, match_flag, grpnum) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // f and d: the item's footnote and data-code items, in the order the
  // options are written. An item without any adds none.
  const KEVR_ARRAY* a = h->ca_ref->kevr_itm_rel_arr;
  const int n = rows_of<KEVR_ITM_REL>(a);
  const KEVR_ITM_REL* rows = elements<KEVR_ITM_REL>(a);
  for (const char c : opts) {
    if ((c != 'f' && c != 'd') || n == 0) continue;
    const char* type = c == 'f' ? "FN" : "DC";
    KEVR_ITM_REL key{};
    set_text(key.parnt_itm, sizeof key.parnt_itm, itm_name);
    set_text(key.reltype, sizeof key.reltype, type);
    const int at = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_itm_rel, KEVR_SEARCH_NEXT);
    for (int r = at; r >= 0 && r < n && field(rows[r].parnt_itm) == field(key.parnt_itm) &&
                     field(rows[r].reltype) == type;
         ++r) {
      char related[24];
      set_text(related, sizeof related, rows[r].itm_name);
      if (expand_keyset(x, related, itm_name, subno, param, keysets.c_str(), 1, match_flag, grpnum) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}

int expand_keyset(Expansion& x, const char* itm_name, const char* parent, const char* subno, const char* param,
                  const char* keyset_arg, int related, int match_flag, int grpnum) {
  static const char fn[] = "kevr_itm_expand_keyset";
  KEVR_ITM_HNDL* h = x.h;
  if (grpnum < 0 && kevr_itm_find_grpseqnum(h, itm_name, &grpnum) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ITM_GRP* g = group_at(h, grpnum);
  if (g == nullptr) {
    report_no_group(h, grpnum, itm_name, fn);
    return -1;
  }
  // A stored item takes no parameters (outside a structure group, whose
  // structure takes its parameters from its items' text).
  if (x.own_param && related == 0 && !structure_group(g)) {
    const KEVR_ITM_INFO* info = find_info(h->ca_ref, itm_name);
    if (info != nullptr && info->derived[0] != 'Y') {
      kevr_errline(stderr, "Error - Invalid parameter string (%s): item %s takes no parameters\n", param, itm_name);
      return -1;
    }
  }
  const ItmList list = x.list_of(g, grpnum);
  // Items added by a relation are skipped where they do not exist.
  const int match = related == 1 ? KEVR_ITM_MATCH_SKIP : match_flag;
  const int base = g->grp_info->*KEVR_GRP_INFO_KEYSET_BASE;
  const std::string group(field(g->grp_info->grp_name));
  // One keyset as `origin` names it: raised to the group's base, a keyset the
  // database has, and of the handle's set (another set's is passed over as a
  // keyset without the item, or refused when every item must be found).
  // The keysets of "*" are the reference's own numbers, tested as they are.
  // What names the keysets, for the messages: the element as written, the
  // k option or the parent's default keyset.
  enum class From { kElement, kOption, kDefault };
  auto origin_of = [&](From from) {
    switch (from) {
      case From::kOption: return "k" + std::string(keyset_arg);
      case From::kDefault: return "the default keyset of " + std::string(parent);
      default:
        return !x.element.empty() ? x.element : std::string(itm_name) + "." + (subno != nullptr ? subno : "");
    }
  };
  auto load = [&](int asked, From from, bool absolute) {
    const int keyset = asked < base ? asked + base : asked;
    // Another set's keyset: passed over where items may be skipped.
    auto other_set = [&](int ks) {
      const int other = x.other_set(itm_name, ks);
      if (other == 0) return 0;
      if (match == KEVR_ITM_MATCH_SKIP) {
        x.foreign_keyset = ks;
        x.foreign_set = other;
        return 1;
      }
      kevr_errline(stderr, "Error - %s: keyset %d holds %s of set %d, not of set %d that the handle reads\n",
                   origin_of(from).c_str(), ks, itm_name, other, x.setid);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    };
    if (absolute)
      if (const int rc = other_set(asked); rc != 0) return rc > 0;
    if (find_keyset(h->ca_ref, keyset) == nullptr) {
      if (keyset != asked)
        kevr_errline(stderr,
                     "Error - %s: keyset %d is keyset %d of group %s (whose keysets count from %d), which the "
                     "database does not have\n",
                     origin_of(from).c_str(), asked, keyset, group.c_str(), base);
      else
        kevr_errline(stderr, "Error - %s: the database has no keyset %d\n", origin_of(from).c_str(), keyset);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return false;
    }
    if (!absolute)
      if (const int rc = other_set(keyset); rc != 0) return rc > 0;
    KEVR_ITM* made = nullptr;
    if (load_itm(h, list, itm_name, keyset, param, grpnum, match, &made) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return false;
    }
    if (made != nullptr && related == 0) ++x.found;
    return true;
  };
  const bool star = subno != nullptr && std::strcmp(subno, "*") == 0;
  const bool issue_group = field(g->grp_info->ent_class) == "IID";

  if (star && !issue_group) {
    KEVR_KEYSET_LIST* avail = nullptr;
    const int rc = kevr_ref_avail_keyset(h->ca_ref, itm_name, &avail, 1);
    if (rc == -6) {
      kevr_ref_free_keyset_list(&avail);
      kevr_errline(stderr, "\nNo available keysets for item %s\n", itm_name);
      return 0;
    }
    if (rc < 0) {
      kevr_ref_free_keyset_list(&avail);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    bool ok = true;
    for (const KEVR_KEYSET_LIST* k = avail; ok && k != nullptr; k = k->next)
      for (long long ks = k->keyset; ok && ks <= k->keyset_end; ++ks) ok = load(int(ks), From::kElement, true);
    kevr_ref_free_keyset_list(&avail);
    return ok ? 0 : -1;
  }

  std::string text;
  From from = From::kElement;
  if (subno == nullptr || star) {
    if (keyset_arg != nullptr && keyset_arg[0] != '\0') {
      text = keyset_arg;
      from = From::kOption;
    } else {
      const KEVR_ITM_INFO* info = find_info(h->ca_ref, parent);
      if (info == nullptr) {
        kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", parent);
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      text = std::to_string(info->keyset);
      from = From::kDefault;
    }
  } else {
    text = subno;
  }
  KEVR_RNGLIST* ranges = nullptr;
  if (kevr_util_parse_rnglist(&ranges, text.c_str()) != 0) {
    free_ranges(&ranges);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (ranges == nullptr) {
    kevr_errline(stderr, "Error - keyset link list is NULL in kevr_itm_expand_keyset\n");
    return -1;
  }
  bool ok = true;
  for (const KEVR_RNGLIST* r = ranges; ok && r != nullptr; r = r->next)
    for (long long ks = r->low; ok && ks <= r->high; ++ks) ok = load(int(ks), from, false);
  free_ranges(&ranges);
  return ok ? 0 : -1;
}

// Null handle, reference or text: a report of the routine.
bool usable(const KEVR_ITM_HNDL* h, const void* text, const char* fn) {
  if (h == nullptr || h->ca_ref == nullptr || text == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, ca_ref or text", fn);
    return false;
  }
  return true;
}

bool short_enough(const char* text, const char* fn) {
  const size_t len = std::strlen(text);
  if (len <= KEVR_ITM_LIST_MAX) return true;
  kevr_errprintf(9999, 1750, 101, 0, int(len > size_t(INT_MAX) ? INT_MAX : len), KEVR_ITM_LIST_MAX, fn);
  return false;
}

// The global options of a list: f, d, k[.]KEYSETS and p(PARAMS), blanks
// between them; anything else is refused, and so is a k whose keysets do
// not parse. `keysets` is what the last k gives (empty when none).
bool check_globals(std::string_view opts, std::string& keysets) {
  keysets.clear();
  for (size_t i = 0; i < opts.size(); ++i) {
    const char c = opts[i];
    if (c == ' ' || c == '\t' || c == 'f' || c == 'd') continue;
    if (c == 'p') {
      i = p_option_close(opts, i);
      if (i == std::string_view::npos) return false;
      continue;
    }
    if (c == 'k') {
      // A later k takes over: each runs to the next option letter.
      size_t to = 0;
      const std::string_view arg = k_option_keysets(opts, i, "dfpk", &to);
      if (arg.empty()) return false;
      KEVR_RNGLIST* ranges = nullptr;
      const int rc = kevr_util_parse_rnglist(&ranges, std::string(arg).c_str());
      free_ranges(&ranges);
      if (rc != 0) return false;
      keysets = std::string(arg);
      i = to - 1;
      continue;
    }
    kevr_errline(stderr, "Error - Global option %c is not known: the options are f, d, k KEYSETS and p(PARAMS)\n", c);
    return false;
  }
  return true;
}

// Why an element loaded nothing, as a sentence naming it.
std::string nothing_loaded(const Expansion& x, const Element& el, const std::string& keysets) {
  const std::string& w = el.written;
  const std::string& n = el.name;
  if (x.foreign_set != 0)
    return w + " names no data of set " + std::to_string(x.setid) + ": keyset " + std::to_string(x.foreign_keyset) +
           " holds data of set " + std::to_string(x.foreign_set);
  if (el.subno && *el.subno == "*") return w + " names no data: " + n + " is in no keyset of the database";
  if (el.subno) return w + " names no data: " + n + " has none in keyset " + *el.subno;
  if (!keysets.empty()) return w + " names no data: " + n + " has none in keyset " + keysets + " of the k option";
  return w + " names no data: " + n + " has none in its default keyset";
}

// The elements of a list or file, one at a time: each expanded, an element
// with a sub-number of its own refused when it loads nothing, and at the
// end a list none of whose elements loaded anything refused with the reason
// of its first element.
class ElementLoader {
 public:
  ElementLoader(KEVR_ITM_HNDL* h, const char* gbl, std::string keysets, int match_flag, const char* fn)
      : x_(h), gbl_(gbl), keysets_(std::move(keysets)), match_(match_flag), fn_(fn) {}
  bool load(const Element& el) {
    x_.next_element(el.written);
    if (expand_elem(x_, el.name.c_str(), text_or_null(el.subno), gbl_, text_or_null(el.param), match_) != 0)
      return fail(nullptr);
    ++elements_;
    if (x_.found > 0) {
      ++loaded_;
      return true;
    }
    const std::string why = nothing_loaded(x_, el, keysets_);
    if (el.subno) return fail(why.c_str());
    if (first_idle_.empty()) first_idle_ = why;
    return true;
  }
  bool finish() { return elements_ == 0 || loaded_ > 0 || fail(first_idle_.c_str()); }

 private:
  bool fail(const char* why) {
    if (why != nullptr) kevr_errline(stderr, "Error - %s\n", why);
    kevr_errprintf(9999, 50, 103, 0, fn_);
    return false;
  }
  Expansion x_;
  const char* gbl_;
  std::string keysets_;
  int match_;
  const char* fn_;
  int elements_ = 0, loaded_ = 0;
  std::string first_idle_;
};

}  // namespace

// ---- Item lists, files and print options -------------------------------------------------

int kevr_itm_load(KEVR_ITM_HNDL* h, const char* itmlist, int match_flag) {
  static const char fn[] = "kevr_itm_load";
  if (!usable(h, itmlist, fn) || !short_enough(itmlist, fn)) return -1;
  const std::vector<std::string_view> parts = tokens(itmlist, ':');
  if (parts.empty()) return 0;
  auto refuse = [&](const char* why) {
    kevr_errline(stderr, "Error - %s %s\n", itmlist, why);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  };
  if (parts.size() > 2) return refuse("has more than one ':' (global options, then elements)");
  // "f:" gives options to no element.
  if (parts.size() == 1 && std::strchr(parts[0].data() + parts[0].size(), ':') != nullptr &&
      !trim_blanks(parts[0]).empty())
    return refuse("names no element after its ':'");
  const bool has_gbl = parts.size() == 2;
  const std::string gbl(has_gbl ? parts[0] : std::string_view());
  std::string keysets;
  if (has_gbl && !check_globals(gbl, keysets)) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  ElementLoader elements(h, has_gbl ? gbl.c_str() : nullptr, keysets, match_flag, fn);
  for (const std::string_view e : tokens(has_gbl ? parts[1] : parts[0], ';')) {
    if (trim_blanks(e).empty()) continue;
    Element el;
    if (!split_element(e, false, el)) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (!elements.load(el)) return -1;
  }
  return elements.finish() ? 0 : -1;
}

int kevr_itm_load_file(KEVR_ITM_HNDL* h, const char* source, int match_flag) {
  static const char fn[] = "kevr_itm_load_file";
  if (!usable(h, source, fn) || !short_enough(source, fn)) return -1;
  const std::vector<std::string_view> parts = tokens(source, '<');
  const bool has_gbl = parts.size() >= 2;
  const std::string gbl(has_gbl ? parts[0] : std::string_view());
  const std::string path(has_gbl ? parts[1] : parts.empty() ? std::string_view() : parts[0]);
  FILE* f = kevr_file_fopen(path.c_str(), "r");
  if (f == nullptr) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  std::string keysets;
  if (has_gbl && !check_globals(gbl, keysets)) {
    std::fclose(f);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  ElementLoader elements(h, has_gbl ? gbl.c_str() : nullptr, keysets, match_flag, fn);
  int rc = 0, words = 0;
  std::string word;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || std::isspace(c)) {
      if (!word.empty()) {
        ++words;
        Element el;
        const bool split = split_element(word, true, el);
        word.clear();
        if (!split) kevr_errprintf(9999, 50, 103, 0, fn);
        if (!split || !elements.load(el)) {
          rc = -1;
          break;
        }
      }
      if (c == EOF) break;
      continue;
    }
    // Words are text of at most 255 characters.
    if (word.size() == KEVR_ITM_LIST_MAX || std::iscntrl(c)) {
      kevr_errprintf(9999, 1753, 101, 0, words + 1, path.c_str(), KEVR_ITM_LIST_MAX, fn);
      rc = -1;
      break;
    }
    word += char(c);
  }
  if (rc == 0 && std::ferror(f)) {
    kevr_errprintf(9999, 1755, 102, 0, path.c_str(), fn);
    rc = -1;
  }
  if (rc == 0 && !elements.finish()) rc = -1;
  std::fclose(f);
  return rc;
}

int kevr_itm_find_printopt_grpnum(KEVR_ITM_HNDL* h, const char* printopt, int* grpnum, char* flag) {
  static const char fn[] = "kevr_itm_find_printopt_grpnum";
  if (!usable(h, grpnum != nullptr && flag != nullptr ? printopt : nullptr, fn)) return -1;
  const KEVR_ARRAY* a = h->ca_ref->kevr_grp_info_arr;
  KEVR_GRP_INFO* rows = elements<KEVR_GRP_INFO>(a);
  const std::string_view wanted(printopt);
  for (int i = 0, n = rows_of<KEVR_GRP_INFO>(a); i < n; ++i) {
    // The stored option names are trimmed in place, within their field.
    char* opt = rows[i].*KEVR_GRP_INFO_PRINTOPT;
    constexpr size_t kWidth = sizeof(KEVR_GRP_INFO::text_44);
    for (size_t len = strnlen(opt, kWidth); len > 0 && std::isspace(static_cast<unsigned char>(opt[len - 1]));)
      opt[--len] = '\0';
    const std::string_view name(opt, strnlen(opt, kWidth));
    // A group without a print option is not chosen by an empty one.
    if (rows[i].app_id == h->app_id && !name.empty() && name == wanted) {
      *grpnum = rows[i].grp_seq_num;
      *flag = (rows[i].*KEVR_GRP_INFO_PRINTFLAG)[0];
      return 0;
    }
  }
  return -2;
}

int kevr_itm_load_printopt(KEVR_ITM_HNDL* h, char* printopt, const char* param, int match_flag) {
  static const char fn[] = "kevr_itm_load_printopt";
  if (!usable(h, printopt, fn)) return -1;
  char* dot = std::strchr(printopt, '.');
  const char* subno = nullptr;
  if (dot != nullptr) {
    *dot = '\0';
    subno = dot + 1;
  }
  int number = 0;
  char flag = 0;
  const int rc = kevr_itm_find_printopt_grpnum(h, printopt, &number, &flag);
  if (rc == -2) {
    kevr_errline(stderr, "Error - invalid option %s\n", printopt);
    return -1;
  }
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_ITM_GRP* g = group_at(h, position_of(h, number));
  if (g == nullptr) {
    report_no_group(h, number, printopt, fn);
    return -1;
  }
  Expansion x(h);
  if (expand_elem(x, std::string(field(g->grp_info->grp_name)).c_str(), subno, nullptr, param, match_flag) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// ---- The expanders, one call each ------------------------------------------------------

int kevr_itm_expand_elem(KEVR_ITM_HNDL* h, const char* name, const char* subno, const char* gbl, const char* param,
                         int match_flag) {
  if (!usable(h, name, "kevr_itm_expand_elem")) return -1;
  Expansion x(h);
  return expand_elem(x, name, subno, gbl, param, match_flag);
}

int kevr_itm_expand_grp(KEVR_ITM_HNDL* h, const char* grpname, const char* subno, const char* gbl,
                        const char* param, int match_flag, int grpnum) {
  if (!usable(h, grpname, "kevr_itm_expand_grp")) return -1;
  Expansion x(h);
  return expand_grp(x, grpname, subno, gbl, param, match_flag, grpnum);
}

int kevr_itm_expand_gbl(KEVR_ITM_HNDL* h, const char* itm_name, const char* subno, const char* gbl,
                        const char* param, int match_flag, int grpnum) {
  if (!usable(h, itm_name, "kevr_itm_expand_gbl")) return -1;
  Expansion x(h);
  return expand_gbl(x, itm_name, subno, gbl, param, match_flag, grpnum);
}

int kevr_itm_expand_keyset(KEVR_ITM_HNDL* h, const char* itm_name, const char* parent, const char* subno,
                           const char* param, const char* keyset_arg, int related, int match_flag, int grpnum) {
  if (!usable(h, itm_name, "kevr_itm_expand_keyset") || !usable(h, parent, "kevr_itm_expand_keyset")) return -1;
  Expansion x(h);
  return expand_keyset(x, itm_name, parent, subno, param, keyset_arg, related, match_flag, grpnum);
}

int kevr_itm_find_grpseqnum(KEVR_ITM_HNDL* h, const char* itm_name, int* grpnum) {
  static const char fn[] = "kevr_itm_find_grpseqnum";
  if (h == nullptr || itm_name == nullptr || grpnum == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm_name or grpnum", fn);
    return -1;
  }
  const KEVR_ARRAY* a = h->itm_avail_arr;
  const int n = rows_of<KEVR_ITM_AVAIL>(a);
  KEVR_ITM_AVAIL key{};  // group number 0: the first row of the name
  set_text(key.itm_name, sizeof key.itm_name, itm_name);
  const bool fits = strnlen(itm_name, 24) <= 23;  // a longer name is no item's
  const int at = n > 0 && fits ? kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_itm_avail, KEVR_SEARCH_EXACT) : -2;
  if (at < 0) {
    kevr_errline(stderr, "\n%s is not a valid data item\n", itm_name);
    return -1;
  }
  const KEVR_ITM_AVAIL* rows = elements<KEVR_ITM_AVAIL>(a);
  int first = 0;
  for (int i = at; i < n && field(rows[i].itm_name) == field(key.itm_name); ++i) {
    const int pos = position_of(h, rows[i].grp_num);
    const KEVR_ITM_GRP* g = group_at(h, pos);
    if (g == nullptr) continue;
    if (first == 0) first = pos;
    const char kind = g->grp_info->grp_kind[0];
    if (kind != 'D' && kind != 'T') {
      *grpnum = pos;
      return 0;
    }
  }
  *grpnum = first;
  return 0;
}
