// Key levels of a handle's key type and the values of their key items. A
// level's key records (the record searched and the record found) have the
// size of the level's record type (230 to 235); each key item holds its value
// in a row of its own, the item's width wide, and sits at its byte offset in
// the level's records. Offsets and widths come from the reference file, so
// the levels refuse, when they are built, any key item that does not lie
// inside its record, that is not an int of 4 bytes or a text of at most
// KEVR_ITM_KEY_MAX bytes: every copy below then stays inside its record, its
// row and the caller's key buffer.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../kevr_root_table.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

KEVR_ITM_KEYLVL* levels_of(const KEVR_ITM_HNDL* h, int* n) {
  *n = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  return elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
}

bool is_master(const KEVR_ITM_KEYLVL& l) { return l.level[0] == 'M'; }

// Bytes of a key record of record type t; 0 for a type that is no key record.
int record_size(int t) { return t >= 230 && t <= 235 ? size_ofs[t] : 0; }

// 1 when a group with requested items reads entities of this class.
int used_by_groups(KEVR_ITM_HNDL* h, const char* ent_class) {
  for (int g = 0, n = group_count(h); g < n; ++g) {
    const KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.itm_list != nullptr && grp.grp_info != nullptr &&
        field(grp.grp_info->ent_class) == std::string_view(ent_class, strnlen(ent_class, 23)))
      return 1;
  }
  return 0;
}

// The value row of a key item (null when it has none).
char* row_of(const KEVR_ITM* it) {
  if (it == nullptr || it->objtype != KEVR_OBJ_ROW || it->obj == nullptr) return nullptr;
  return static_cast<char*>(static_cast<KEVR_ROW*>(it->obj)->arr);
}

// A key item must be an int of 4 bytes or a text of 1 to KEVR_ITM_KEY_MAX
// bytes lying inside its level's record.
bool key_item_fits(const KEVR_ITM* it, const KEVR_ITM_KEYLVL& lvl, const char* keytype, const char* table,
                   const char* fn) {
  const int width = it->itm_info->len;
  const int type = it->itm_info->type;
  if (!((type == KEVR_ELEM_INT && width == int(sizeof(int))) ||
        (type == KEVR_ELEM_TEXT && width >= 1 && width <= KEVR_ITM_KEY_MAX))) {
    kevr_errprintf(9999, 1760, 101, 0, it->itm_name, keytype, type, width, KEVR_ITM_KEY_MAX, fn);
    return false;
  }
  const int size = record_size(lvl.key_flg);
  if (it->key_offset < 0 || int64_t(it->key_offset) + width > size) {
    kevr_errprintf(9999, 1740, 101, 0, it->itm_name, table, keytype, it->key_offset, width, lvl.key_flg, size, fn);
    return false;
  }
  return true;
}

// The key items of one level from one of the two key tables (input items
// from kevr_keytype_map, output items from kevr_keytype_itm): each in its
// default keyset with a row of its own and its offset.
template <class Row>
int load_key_items(KEVR_ITM_HNDL* h, KEVR_ITM_KEYLVL& lvl, Row* const* index, const KEVR_ARRAY* rows, KEVR_CMP_FN cmp,
                   int Row::*offset, KEVR_ITM** list, const char* table) {
  static const char fn[] = "kevr_itm_load_key";
  Row key{};
  key.app_id = h->app_id;
  key.seq = 1;
  set_text(key.keytype, sizeof key.keytype, h->keytype);
  std::memcpy(key.keyelem, lvl.keyelem, sizeof key.keyelem);
  const int at = alt_search(index, rows, key, cmp, KEVR_SEARCH_NEXT);
  auto same = [&](const Row& r) {
    return r.app_id == key.app_id && field(r.keytype) == field(key.keytype) && field(r.keyelem) == field(key.keyelem);
  };
  if (at < 0 || !same(*index[at])) {
    kevr_errline(stderr, "Error - app_id %d, keytype %s keyelem %s not found in %s\n", h->app_id, h->keytype,
                 lvl.keyelem, table);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const int n = rows_of<Row>(rows);
  for (int i = at; i < n && same(*index[i]); ++i) {
    const Row& r = *index[i];
    char name[24];
    set_text(name, sizeof name, r.itm_name);
    if (field(r.itm_name) == "KYIID") lvl.iid_flg = 1;
    const KEVR_ITM_INFO* info = find_info(h->ca_ref, name);
    if (info == nullptr) {
      kevr_errline(stderr, "Error - Item %s not found in KEVR_ITM_INFO\n", name);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    KEVR_ITM* it = nullptr;
    if (load_itm(h, ItmList{list}, name, info->keyset, nullptr, -1, KEVR_ITM_MATCH_EXACT, &it) != 0 || it == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    it->key_offset = r.*offset;
    if (!key_item_fits(it, lvl, h->keytype, table, fn)) return -1;
    if (kevr_itm_bind_row(it, nullptr) != 0) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    std::memset(row_of(it), 0, size_t(it->itm_info->len));
  }
  return 0;
}

// Copies the value row of an input key item into the level's search record.
void place(KEVR_ITM_KEYLVL& lvl, const KEVR_ITM* it) {
  std::memcpy(static_cast<char*>(lvl.scdptr) + it->key_offset, row_of(it), size_t(it->itm_info->len));
}

// Sets an input key item's row from a text: an int as atoi reads it (without
// its overflow), a text of at most width - 1 characters.
void set_from_text(KEVR_ITM* it, std::string_view part) {
  char* row = row_of(it);
  const int width = it->itm_info->len;
  if (it->itm_info->type == KEVR_ELEM_INT) {
    const long v = std::strtol(std::string(part).c_str(), nullptr, 10);
    const int i = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
    std::memcpy(row, &i, sizeof i);
    return;
  }
  std::memset(row, 0, size_t(width));
  std::memcpy(row, part.data(), part.size() < size_t(width - 1) ? part.size() : size_t(width - 1));
}

void upper(char* text) {
  for (; *text != '\0'; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

}  // namespace

int kevr_itm_load_key(KEVR_ITM_HNDL* h, const char* keytype) {
  static const char fn[] = "kevr_itm_load_key";
  if (h == nullptr || keytype == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, keytype or ca_ref", fn);
    return -1;
  }
  int nlvl = 0;
  KEVR_ITM_KEYLVL* lv = levels_of(h, &nlvl);
  if (h->key_lvl_arr != nullptr) {
    if (field(h->keytype) == std::string_view(keytype, strnlen(keytype, 23))) {
      for (int i = 0; i < nlvl; ++i) lv[i].used = used_by_groups(h, lv[i].ent_class);
      return 0;
    }
    // The groups' output keys are the levels' items: they go with them.
    for (int g = 0, n = group_count(h); g < n; ++g) h->itm_grp[g].outkey_list = nullptr;
    if (kevr_itm_free_key(&h->key_lvl_arr) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    h->key_lvl = nullptr;
  }
  if (keytype != h->keytype) set_text(h->keytype, sizeof h->keytype, keytype);

  KEVR_CA_REF* ref = h->ca_ref;
  KEVR_KEYTYPE_ELEM ekey{};
  ekey.app_id = h->app_id;
  ekey.seq = 1;
  set_text(ekey.keytype, sizeof ekey.keytype, h->keytype);
  const int at = alt_search(ref->kevr_alt_keytype_elem, ref->kevr_keytype_elem_arr, ekey, kevr_cmp_alt_keytype_elem,
                            KEVR_SEARCH_EXACT);
  if (at < 0) {
    kevr_errline(stderr, "Error - app_id %d, keytype %s not found in kevr_keytype_elem\n", h->app_id, h->keytype);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_KEYTYPE_ELEM* const* elems = ref->kevr_alt_keytype_elem;
  const int nelem = rows_of<KEVR_KEYTYPE_ELEM>(ref->kevr_keytype_elem_arr);
  auto same = [&](const KEVR_KEYTYPE_ELEM& e) {
    return e.app_id == h->app_id && field(e.keytype) == field(ekey.keytype);
  };
  int count = 0;
  while (at + count < nelem && same(*elems[at + count])) ++count;
  if (count == 0) {
    kevr_errline(stderr, "Error - no keyelem for app_id %d, keytype %s\n", h->app_id, h->keytype);
    return -1;
  }
  if (kevr_obj_init_arr(&h->key_lvl_arr, KEVR_ITM_KEYLVL_NUM, 0, count, int(sizeof(KEVR_ITM_KEYLVL)), nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_load_keyelem");
    return -1;
  }
  h->key_lvl = lv = elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  std::memset(lv, 0, size_t(count) * sizeof *lv);
  h->key_lvl_arr->num = count;
  for (int i = 0; i < count; ++i) {
    const KEVR_KEYTYPE_ELEM& e = *elems[at + i];
    set_text(lv[i].keyelem, sizeof lv[i].keyelem, std::string(field(e.keyelem)).c_str());
    set_text(lv[i].ent_class, sizeof lv[i].ent_class, std::string(field(e.ent_class)).c_str());
    lv[i].key_flg = e.rectype;
    lv[i].scd_id = e.*KEVR_KEYTYPE_ELEM_SCDID;
  }

  const KEVR_ARRAY* classes = ref->kevr_ent_class_arr;
  const int nclass = rows_of<KEVR_ENT_CLASS>(classes);
  for (int i = 0; i < count; ++i) {
    KEVR_ITM_KEYLVL& l = lv[i];
    l.iid_flg = 0;
    l.reserved = 0;
    const KEVR_ENT_CLASS* cls = nullptr;
    for (int c = 0; c < nclass && cls == nullptr; ++c)
      if (field(elements<KEVR_ENT_CLASS>(classes)[c].ent_class) == field(l.ent_class))
        cls = &elements<KEVR_ENT_CLASS>(classes)[c];
    if (cls == nullptr) {
      kevr_errline(stderr, "Error - can't find key_lvl for ent_class %s\n", l.ent_class);
      return -1;
    }
    l.keyset_base = cls->*KEVR_ENT_CLASS_KEYSET_BASE;
    set_text(l.level, sizeof l.level, std::string(field(cls->key_lvl)).c_str());
    l.used = used_by_groups(h, l.ent_class);
    if (is_master(l)) {
      const int size = record_size(l.key_flg);
      if (size <= 0) {
        kevr_errprintf(9999, 2064, 101, 0, "key_flg", l.key_flg, fn);
        return -1;
      }
      l.scdptr = std::calloc(1, size_t(size));
      if (l.scdptr == nullptr) {
        kevr_errline(stderr, "Error - fail mallocing scdptr in kevr_itm_load_key\n");
        return -1;
      }
      l.fndptr = std::calloc(1, size_t(size));
      if (l.fndptr == nullptr) {
        kevr_errline(stderr, "Error - fail mallocing fndptr in kevr_itm_load_key\n");
        return -1;
      }
      if (load_key_items(h, l, ref->kevr_alt_keytype_map, ref->kevr_keytype_map_arr, kevr_cmp_alt_keytype_map,
                         KEVR_KEYTYPE_MAP_OFFSET, &l.inpkey_list, "kevr_keytype_map") != 0)
        return -1;
    }
    if (load_key_items(h, l, ref->kevr_alt_keytype_itm, ref->kevr_keytype_itm_arr, kevr_cmp_alt_keytype_itm,
                       KEVR_KEYTYPE_ITM_OFFSET, &l.outkey_list, "kevr_keytype_itm") != 0)
      return -1;
  }
  // The reader copies every output key from the first master level's found
  // record: each must lie inside it as well.
  const KEVR_ITM_KEYLVL* master = nullptr;
  for (int i = 0; i < count && master == nullptr; ++i)
    if (is_master(lv[i])) master = &lv[i];
  for (int i = 0; i < count && master != nullptr; ++i)
    for (const KEVR_ITM* it = lv[i].outkey_list; it != nullptr; it = it->next)
      if (!key_item_fits(it, *master, h->keytype, "kevr_keytype_itm", fn)) return -1;
  // Groups of an open handle take the new levels' output keys at once.
  return kevr_itm_load_itmkeylist(h);
}

int kevr_itm_set_key(KEVR_ITM_HNDL* h, const char* itm_name, void* value) {
  static const char fn[] = "kevr_itm_set_key";
  if (h == nullptr || itm_name == nullptr || value == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm_name or value", fn);
    return -1;
  }
  int n = 0;
  KEVR_ITM_KEYLVL* lv = levels_of(h, &n);
  bool set = false;
  for (int i = 0; i < n; ++i) {
    if (!is_master(lv[i])) continue;
    if (lv[i].inpkey_list == nullptr) {
      kevr_errline(stderr, "Error - NULL inpkey_list for Master Key (kevr_itm_set_key)\n");
      return -1;
    }
    KEVR_ITM* it = lv[i].inpkey_list;
    while (it != nullptr && std::strncmp(it->itm_name, itm_name, sizeof it->itm_name) != 0) it = it->next;
    if (it == nullptr) continue;
    char* row = row_of(it);
    if (it->itm_info->type == KEVR_ELEM_INT) {
      int v;
      std::memcpy(&v, value, sizeof v);
      std::memcpy(row, &v, sizeof v);
    } else {
      char* text = static_cast<char*>(value);
      upper(text);
      set_from_text(it, std::string_view(text, strnlen(text, size_t(it->itm_info->len))));
    }
    place(lv[i], it);
    set = true;
  }
  if (!set) {
    kevr_errline(stderr, "Error - key_itm %s not found in inpkey_list (kevr_itm_set_key)\n", itm_name);
    return -1;
  }
  return 0;
}

int kevr_itm_parse_key(KEVR_ITM_HNDL* h, char* text) {
  static const char fn[] = "kevr_itm_parse_key";
  if (h == nullptr || text == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or text", fn);
    return -1;
  }
  upper(text);
  int n = 0;
  KEVR_ITM_KEYLVL* lv = levels_of(h, &n);
  std::vector<std::string_view> parts;
  const std::string_view whole(text);
  if (n > 0 && lv[0].inpkey_list != nullptr && field(lv[0].inpkey_list->itm_name) == "KYKEVRID") {
    parts.push_back(whole);
  } else {
    // Runs of dots count as one, as between the parts of a composite key.
    for (size_t p = 0; p < whole.size();) {
      const size_t dot = whole.find('.', p);
      const size_t end = dot == std::string_view::npos ? whole.size() : dot;
      if (end > p) parts.push_back(whole.substr(p, end - p));
      p = end + 1;
    }
  }
  size_t next = 0;
  for (int i = 0; i < n; ++i) {
    KEVR_ITM_KEYLVL& l = lv[i];
    if (!is_master(l)) continue;
    if (l.inpkey_list == nullptr) {
      kevr_errline(stderr, "Error - NULL inpkey_list for Master Key (kevr_itm_parse_key)\n");
      return -1;
    }
    if (kevr_itm_clear_key(&l) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    for (KEVR_ITM* it = l.inpkey_list; it != nullptr; it = it->next) {
      if (next == parts.size()) {
        // The issue part of a composite key is missing while a detail level
        // of issues is read.
        if (field(it->itm_name) == "KYIID" && i + 1 < n && lv[i + 1].level[0] == 'D' && lv[i + 1].used == 1)
          return -6;
        break;
      }
      set_from_text(it, parts[next++]);
      place(l, it);
    }
  }
  return 0;
}

int kevr_itm_clear_key(KEVR_ITM_KEYLVL* l) {
  if (l == nullptr || l->scdptr == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "key_lvl or scdptr", "kevr_itm_clear_key");
    return -1;
  }
  int bytes = 0;
  switch (l->key_flg) {
    case 230: bytes = 8; break;
    case 231: bytes = 20; break;
    case 232: bytes = 28; break;
    case 234: bytes = 16; break;
    case 235: bytes = 28; break;
    default:
      kevr_errline(stderr, "Error - Invalid key_flg %d found in kevr_itm_clear_key\n", l->key_flg);
      return -1;
  }
  std::memset(l->scdptr, 0, size_t(bytes));
  return 0;
}

int kevr_itm_get_key(KEVR_ITM_HNDL* h, const char* itm_name, void* out) {
  static const char fn[] = "kevr_itm_get_key";
  if (h == nullptr || itm_name == nullptr || out == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm_name or out", fn);
    return -1;
  }
  int n = 0;
  KEVR_ITM_KEYLVL* lv = levels_of(h, &n);
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (lv[i].outkey_list == nullptr) {
      kevr_errline(stderr, "Error - NULL outkey_list for Detail Key (kevr_itm_get_key)\n");
      return -1;
    }
    for (KEVR_ITM* it = lv[i].outkey_list; it != nullptr; it = it->next) {
      if (std::strncmp(it->itm_name, itm_name, sizeof it->itm_name) != 0) continue;
      const char* row = row_of(it);
      if (row == nullptr) {
        kevr_errline(stderr, "Error - NULL outkey_list->obj.row for Detail Key (kevr_itm_get_key)\n");
        return -1;
      }
      const int width = it->itm_info->len;
      switch (it->itm_info->type) {
        case KEVR_ELEM_INT: std::memcpy(out, row, sizeof(int)); break;
        case KEVR_ELEM_TEXT: {
          char* dst = static_cast<char*>(out);
          std::memset(dst, 0, size_t(width));
          std::memcpy(dst, row, strnlen(row, size_t(width - 1)));
          break;
        }
        default:
          kevr_errline(stderr, "Error - invalid arrtype curr_outkey->obj.row->arrtype %d (kevr_itm_get_key)\n",
                       it->itm_info->type);
          return -1;
      }
      found = true;
    }
  }
  if (!found) {
    kevr_errline(stderr, "Error - key_itm %s not found in outkey_list (kevr_itm_get_key)\n", itm_name);
    return -1;
  }
  return 0;
}
