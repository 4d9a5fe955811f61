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
//   element       NAME ["." SUBNO] ["(" PARAMS ")"], upper-cased
//   SUBNO         "*" (every keyset of the item) or a keyset range list
//   GLOBAL        p(PARAMS)  k[.]KEYSETS  f  d, lower case, anywhere in the text
//
// The text is split at ":" and ";" with leading and repeated separators
// counting as one; an element is split at its first "(" (the parameter text
// runs to the next "(" or ")") and at "." literally, so "ITEM." names an empty
// sub-number, which is refused.
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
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

struct Element {
  std::string name;
  std::optional<std::string> subno, param;
};

// An element upper-cased and split into name, sub-number and parameter text.
// In a list the parameter text runs from the first "(" to the next "(" or
// ")" and an empty one is none; in a file it is everything after the first
// "(" but the last character, and a word without "(" has an empty one.
Element split_element(std::string text, bool file_word) {
  kevr_util_uppercase(text.data());
  const std::string_view s(text);
  Element el;
  std::string_view head = s;
  const size_t open = s.find('(');
  if (open != std::string_view::npos) {
    head = s.substr(0, open);
    const std::string_view rest = s.substr(open + 1);
    if (file_word) {
      el.param = std::string(rest.substr(0, rest.empty() ? 0 : rest.size() - 1));
    } else {
      const std::string_view p = rest.substr(0, rest.find_first_of("()"));
      if (!p.empty()) el.param = std::string(p);
    }
  } else if (file_word) {
    el.param = std::string();
  }
  // Name and sub-number are the first two pieces between dots; as with the
  // other separators of a list, empty pieces do not count ("PRC." names PRC
  // without a sub-number, "PRC..20" PRC in keyset 20).
  const std::vector<std::string_view> pieces = tokens(head, '.');
  if (!pieces.empty()) el.name = std::string(pieces[0]);
  if (pieces.size() > 1) el.subno = std::string(pieces[1]);
  return el;
}

const char* text_or_null(const std::optional<std::string>& t) { return t ? t->c_str() : nullptr; }

// ---- One expansion -----------------------------------------------------------------

// The state of expanding one item list: the groups of elements on the way
// down (a group met again there contains itself), those already expanded for
// the element at hand (met again through another group, they add nothing
// new), and the groups' item lists, indexed once.
struct Expansion {
  KEVR_ITM_HNDL* h;
  std::vector<std::string> path;
  std::set<std::string> done;
  std::vector<std::unique_ptr<ItmListIndex>> lists;

  explicit Expansion(KEVR_ITM_HNDL* handle) : h(handle), lists(size_t(group_count(handle))) {}
  ItmList list_of(KEVR_ITM_GRP* g, int pos) {
    std::unique_ptr<ItmListIndex>& index = lists[size_t(pos - 1)];
    if (index == nullptr) index = std::make_unique<ItmListIndex>(&g->itm_list);
    return ItmList{&g->itm_list, index.get()};
  }
  void next_element() { done.clear(); }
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

int expand_elem(Expansion& x, const char* name, const char* subno, const char* gbl, const char* param,
                int match_flag) {
  static const char fn[] = "kevr_itm_expand_elem";
  KEVR_ITM_HNDL* h = x.h;
  const KEVR_GRP_INFO* g = find_grp_info(h->ca_ref, h->app_id, name);
  if (g == nullptr) {
    if (expand_gbl(x, name, subno, gbl, param, match_flag, -1) != 0) {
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
    kevr_errline(stderr, "Error - invalid grp_seq_num %d for goup: %s found in kevr_itm_expand_grp\n", grpnum,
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
      const size_t close = i + 1 < opts.size() && opts[i + 1] == '(' ? opts.find(')', i + 2) : std::string_view::npos;
      if (close == std::string_view::npos) {
        kevr_errline(stderr, "Error - Globle option p format p(param1,param2,...)\n");
        return -1;
      }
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
    size_t from = i + 1;
    if (from < opts.size() && opts[from] == '.') ++from;
    const size_t to = std::min(opts.find_first_of("dfp", from), opts.size());
    if (to == from) {
      kevr_errline(stderr, "Error - Globle option k needs arguments\n");
      return -1;
    }
    keysets = std::string(opts.substr(from, to - from));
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
  const ItmList list = x.list_of(g, grpnum);
  // Items added by a relation are skipped where they do not exist.
  const int match = related == 1 ? KEVR_ITM_MATCH_SKIP : match_flag;
  auto load = [&](long long keyset) {
    KEVR_ITM* made = nullptr;
    if (load_itm(h, list, itm_name, int(keyset), param, grpnum, match, &made) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return false;
    }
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
      for (long long ks = k->keyset; ok && ks <= k->keyset_end; ++ks) ok = load(ks);
    kevr_ref_free_keyset_list(&avail);
    return ok ? 0 : -1;
  }

  std::string text;
  if (subno == nullptr || star) {
    if (keyset_arg != nullptr && keyset_arg[0] != '\0') {
      text = keyset_arg;
    } else {
      const KEVR_ITM_INFO* info = find_info(h->ca_ref, parent);
      if (info == nullptr) {
        kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", parent);
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      text = std::to_string(info->keyset);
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
    for (long long ks = r->low; ok && ks <= r->high; ++ks) ok = load(ks);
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

}  // namespace

// ---- Item lists, files and print options -------------------------------------------------

int kevr_itm_load(KEVR_ITM_HNDL* h, const char* itmlist, int match_flag) {
  static const char fn[] = "kevr_itm_load";
  if (!usable(h, itmlist, fn) || !short_enough(itmlist, fn)) return -1;
  const std::vector<std::string_view> parts = tokens(itmlist, ':');
  if (parts.empty()) return 0;
  const bool has_gbl = parts.size() >= 2;
  const std::string gbl(has_gbl ? parts[0] : std::string_view());
  Expansion x(h);
  for (const std::string_view e : tokens(has_gbl ? parts[1] : parts[0], ';')) {
    const Element el = split_element(std::string(e), false);
    x.next_element();
    if (expand_elem(x, el.name.c_str(), text_or_null(el.subno), has_gbl ? gbl.c_str() : nullptr,
                    text_or_null(el.param), match_flag) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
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
  Expansion x(h);
  int rc = 0, words = 0;
  std::string word;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || std::isspace(c)) {
      if (!word.empty()) {
        ++words;
        const Element el = split_element(word, true);
        word.clear();
        x.next_element();
        if (expand_elem(x, el.name.c_str(), text_or_null(el.subno), has_gbl ? gbl.c_str() : nullptr,
                        text_or_null(el.param), match_flag) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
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
