// Reading merged (ZMB) sets through a handle, by the handle's key type:
//
//   gvkey, cusip, permno ...  one company through the master level's index:
//                             the entry found names the company (GVKEY) and,
//                             in GVKEY-IID records (type 234 or 235), the
//                             security, whose keyset the detail items follow
//   apermno, ppermno          the composite of every company linked to a
//                             PERMNO (any link, primary links)
//   refcode, refnum           rows of the ZMB reference arrays for a code
//   country, currency         a reference keyset item (ECONISO, ISOCURCD)
//
// A company is read into the set structure only when it is not the one
// loaded (or the set wants modules the last read did not load), so stepping
// through the securities of one company keeps its data and only rebinds the
// security items. With fiscal mode "C" the fiscal items are unshifted before
// another company is read and shifted onto its own calendar afterwards.
//
// The reference readers look one code up and name no sequence: a positional
// first read reads the key as it stands, a step gives -4, so a caller
// reading them in sequence stops after one record.
#include <cstring>
#include <string_view>

#include "../calendars/kevr_cal.h"
#include "../merged/kevr_zmb.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../roots/kevr_scd.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"
#include "kevr_itm_read_util.h"
#include "kevr_itm_shift.h"

using namespace kevr_itm_detail;

namespace {

int failed(const char* fn) {
  kevr_errprintf(9999, 50, 103, 0, fn);
  return -1;
}

int int_at(const void* rec, int i) {
  int v;
  std::memcpy(&v, static_cast<const char*>(rec) + 4 * i, sizeof v);
  return v;
}
void put_int(void* rec, int i, int v) { std::memcpy(static_cast<char*>(rec) + 4 * i, &v, sizeof v); }

bool steps(int pos) { return pos == KEVR_KEY_NEXT || pos == KEVR_KEY_PREV; }

// The handle's merged set and its master level; null after a report.
KEVR_ITM_KEYLVL* merged_master(KEVR_ITM_HNDL* h, const char* fn) {
  if (h == nullptr || h->itm_set == nullptr || h->itm_set->db_struct == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or itm_set", fn);
    return nullptr;
  }
  if (h->itm_set->settype != KEVR_SETTYPE_ZMB) {
    kevr_errprintf(9999, 1741, 101, 0, h->itm_set->settype, fn);
    return nullptr;
  }
  KEVR_ITM_KEYLVL* master = master_level(h);
  if (master == nullptr) kevr_errprintf(9999, 1763, 101, 0, h->keytype, fn);
  return master;
}

KEVR_ZMB* zmb_of(const KEVR_ITM_HNDL* h) { return static_cast<KEVR_ZMB*>(h->itm_set->db_struct); }

// After a new company or composite: fiscal items onto its calendar, then
// money items into the handle's target currency (nothing unless
// currency_mode is "USD"; in place, once per record read).
int shift_new_entity(KEVR_ITM_HNDL* h) {
  if (h->fiscal_mode[0] == 'C' && (kevr_itm_shift(h) != 0 || kevr_itm_set_keyset_daterng(h) != 0)) return -1;
  return kevr_itm_translate_currency(h);
}

// Company and detail key of an index entry found; -1 for a record type
// that names no security.
struct Entry {
  int company;
  int detail;
};
Entry entry_of(const KEVR_ITM_KEYLVL& master, int primary) {
  switch (master.key_flg) {
    case KEVR_SCDKEY_INT_IID: return {int_at(master.fndptr, 3), int_at(master.fndptr, 2)};
    case KEVR_SCDKEY_TXT_IID: return {int_at(master.fndptr, 6), int_at(master.fndptr, 5)};
    default: return {primary, -1};
  }
}

}  // namespace

int kevr_itm_read_zmb(KEVR_ITM_HNDL* h, int pos, int* count) {
  static const char fn[] = "kevr_itm_read_zmb";
  if (count != nullptr) *count = 0;
  KEVR_ITM_KEYLVL* master = merged_master(h, fn);
  if (master == nullptr) return -1;
  KEVR_ITM_SET* s = h->itm_set;
  KEVR_ZMB* zmb = zmb_of(h);

  // The detail level to bind (the last used one); a GVKEY without its
  // security part finds the company's first security, whose items are bound
  // when security items are wanted.
  const KEVR_ITM_KEYLVL* bound = nullptr;
  int search = pos;
  const int nlvl = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  KEVR_ITM_KEYLVL* lv = elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  for (int i = 0; i < nlvl; ++i) {
    if (lv[i].level[0] != 'D') continue;
    if (lv[i].used == 1) bound = &lv[i];
    if (pos == 0 && master->iid_flg == 1 && master->key_flg == KEVR_SCDKEY_INT_IID &&
        static_cast<const char*>(master->scdptr)[4] == '\0')
      search = KEVR_SEARCH_NEXT;
  }

  // The entry: through the index, or the GVKEY itself with the primary key
  // (read below, at the caller's position).
  const bool primary = master->scd_id == 0;
  Entry e{int_at(master->scdptr, 0), h->cur_detail_key};
  if (!primary) {
    if (!index_fits(s->kevrnum, *master, fn)) return -1;
    for (;;) {
      const int rc = kevr_second_find(s->kevrnum, master->scd_id, master->scdptr, master->fndptr, search);
      if (rc == -1 || rc == -2 || rc == -4) return rc;
      if (rc < 0) return failed(fn);
      if (search == KEVR_SEARCH_NEXT && int_at(master->fndptr, 0) != int_at(master->scdptr, 0)) return -2;
      e = entry_of(*master, rc);
      if (e.detail < 0) e.detail = h->cur_detail_key;
      // In sequence without security items: each company once.
      if (steps(search) && bound == nullptr && e.company == h->cur_key) continue;
      break;
    }
  }

  int n = nlvl;
  const bool fresh = primary ? (pos != 0 || e.company != h->cur_key || (s->wanted & ~h->read_mask) != 0)
                             : (e.company != h->cur_key || (s->wanted & ~h->read_mask) != 0);
  if (fresh) {
    n = 0;
    // Whatever a failure leaves in the structure is no company's record.
    h->cur_key = -1;
    if (h->fiscal_mode[0] == 'C' && kevr_itm_unshift(h) != 0) return failed(fn);
    if (kevr_itm_clear(h, KEVR_CLEAR_LOADED) != 0) return failed(fn);
    int key = e.company;
    const int rc = kevr_zmb_read(s->kevrnum, s->setid, &key, primary ? pos : 0, zmb, s->wanted);
    if (rc != 0) return rc;
    e.company = key;
    h->cur_key = key;
    h->read_mask = s->wanted;
    if (primary) {
      put_int(master->fndptr, 0, key);
      put_int(master->fndptr, key_record_size(master->key_flg) / 4 - 1, key);
    }
  }
  if (e.detail != h->cur_detail_key) {
    if (n != 0) n = 1;
    h->cur_detail_key = e.detail;
    if (bound != nullptr && kevr_itm_bind_detailitm(h, bound->ent_class, e.detail + bound->keyset_base) != 0)
      return failed(fn);
  }
  if (fresh && shift_new_entity(h) != 0) return failed(fn);
  if (count != nullptr) *count = n;
  deliver_keys(h, *master);
  return 0;
}

int kevr_itm_read_zmb_all(KEVR_ITM_HNDL* h, int pos) {
  static const char fn[] = "kevr_itm_read_zmb_all";
  KEVR_ITM_KEYLVL* master = merged_master(h, fn);
  if (master == nullptr) return -1;
  KEVR_ITM_SET* s = h->itm_set;
  KEVR_ZMB* zmb = zmb_of(h);
  int permno = int_at(master->scdptr, 0);

  if (h->fiscal_mode[0] == 'C' && kevr_itm_unshift(h) != 0) return failed(fn);
  h->cur_key = -1;
  if (kevr_itm_clear_set(s, KEVR_CLEAR_LOADED) != 0 || kevr_itm_clear(h, KEVR_CLEAR_LOADED) != 0) return failed(fn);
  KEVR_CAL* mcal = kevr_cal_load(s->kevrnum, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE);
  if (mcal == nullptr) {
    kevr_errprintf(9999, 1576, 103, 0, "mcal", fn);
    return -1;
  }
  const int rc = kevr_zmb_read_all(s->kevrnum, s->setid, &permno, master->scd_id, pos, zmb, s->wanted, 1, mcal);
  if (rc == -2) {
    kevr_errprintf(9999, 359, 101, 0, permno, "database");
    return -2;
  }
  if (rc == -4) return -4;
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return rc;
  }
  h->cur_key = permno;
  h->read_mask = s->wanted;
  // The composite is keyed by the PERMNO and holds one security, "01X".
  const int size = key_record_size(master->key_flg);
  std::memset(master->fndptr, 0, size_t(size));
  put_int(master->fndptr, 0, permno);
  if (master->key_flg == KEVR_SCDKEY_INT_IID) {
    std::memcpy(static_cast<char*>(master->fndptr) + 4, "01X", 4);
    put_int(master->fndptr, 2, 1);
  }
  put_int(master->fndptr, size / 4 - 1, permno);
  if (shift_new_entity(h) != 0) return failed(fn);
  deliver_keys(h, *master);
  return 0;
}

namespace {

// The rows of a ZMB reference array that match a code, by the array's row
// type: a text at `text_at`, or the first int.
struct RefRows {
  int type;
  int size;
  int text_at;  // -1: matched by the first int
};
constexpr RefRows kRefRows[] = {
    {340, 288, 0}, {341, 264, -1}, {342, 272, -1}, {343, 320, 0}, {344, 304, -1}, {345, 40, 8},
};
const RefRows* ref_rows_of(int type) {
  for (const RefRows& r : kRefRows)
    if (r.type == type) return &r;
  return nullptr;
}

bool matches(const RefRows& how, const char* row, const char* key, int keysize) {
  if (how.text_at < 0) return int_at(row, 0) == int_at(key, 0);
  const size_t room = size_t(how.size - how.text_at);
  const std::string_view text(row + how.text_at, strnlen(row + how.text_at, room));
  return text == std::string_view(key, strnlen(key, size_t(keysize)));
}

// Gives a member or keyset element the structure item's object.
int present(KEVR_ITM* it, KEVR_ARRAY* obj) {
  if (it->own_obj == 1 && kevr_itm_release_own_obj(it) != 0) return -1;
  it->obj = obj;
  it->src_arr = obj->arr;
  it->objtype = KEVR_OBJ_ARR;
  return 0;
}

// The structure item's own array of the rows matching `key`: made once in
// the form of its source array (remade when the source's form changed).
KEVR_ARRAY* matching_rows(KEVR_ITM* st, const KEVR_ARRAY* src, const RefRows& how, const KEVR_ITM_KEYLVL& master,
                          const char* fn) {
  auto*& own = reinterpret_cast<KEVR_ARRAY*&>(st->work_obj);
  if (own != nullptr && (own->maxarr != src->maxarr || own->size != src->size || own->arrtype != src->arrtype)) {
    if (kevr_obj_free_arr(&own, 0) != 0) return nullptr;
    own = nullptr;
  }
  if (own == nullptr && kevr_obj_init_arr(&own, src->arrtype, src->subtype, src->maxarr, src->size, nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  }
  if (kevr_util_clear_arr(own, KEVR_CLEAR_ALL) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  }
  const int keysize = key_record_size(master.key_flg) - 4;
  const char* key = static_cast<const char*>(master.scdptr);
  const int nrows = src->num < src->maxarr ? src->num : src->maxarr;
  const char* rows = static_cast<const char*>(src->arr);
  int kept = 0;
  for (int r = 0; r < nrows; ++r) {
    const char* row = rows + size_t(r) * size_t(src->size);
    if (!matches(how, row, key, keysize)) continue;
    std::memcpy(static_cast<char*>(own->arr) + size_t(kept) * size_t(own->size), row, size_t(src->size));
    ++kept;
  }
  own->num = kept;
  return own;
}

// The first output key item of the master level, as the row it holds.
KEVR_ITM* first_outkey(const KEVR_ITM_KEYLVL& master) {
  KEVR_ITM* it = master.outkey_list;
  return it != nullptr && it->objtype == KEVR_OBJ_ROW && it->src_arr != nullptr && it->itm_info != nullptr ? it
                                                                                                            : nullptr;
}

}  // namespace

int kevr_itm_read_zmb_xpfref(KEVR_ITM_HNDL* h, int pos) {
  static const char fn[] = "kevr_itm_read_zmb_xpfref";
  KEVR_ITM_KEYLVL* master = merged_master(h, fn);
  if (master == nullptr) return -1;
  if (steps(pos)) return -4;
  const bool whole = pos == KEVR_ITM_XPF_ALL;
  const std::string_view keytype = field(h->keytype);
  if (!whole && keytype != "refcode" && keytype != "refnum") {
    kevr_errprintf(9999, 2064, 101, 0, "array type", master->key_flg, fn);
    return -1;
  }
  for (int g = 0, ng = group_count(h); g < ng; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.grp_info == nullptr) continue;
    const std::string_view name = field(grp.grp_info->grp_name);
    if (name != "REFCODE" && name != "REFNUM") continue;
    for (KEVR_ITM* st = grp.struct_list; st != nullptr; st = st->next) {
      if (st->objtype != KEVR_OBJ_ARR) {
        kevr_errprintf(9999, 2064, 101, 0, "objtype", st->objtype, fn);
        return -1;
      }
      auto* src = static_cast<KEVR_ARRAY*>(st->src_obj);
      if (src == nullptr || src->arr == nullptr) {
        kevr_errprintf(9999, 1332, 101, 0, "struct_list->src_obj", fn);
        return -1;
      }
      KEVR_ARRAY* use = src;
      if (!whole) {
        const int type = st->itm_info != nullptr ? st->itm_info->type : 0;
        const RefRows* how = ref_rows_of(type);
        // The rows are read at the places their type gives: the source must
        // hold rows of that type and size.
        if (how == nullptr || src->arrtype != type || src->size != how->size) {
          kevr_errprintf(9999, 2064, 101, 0, "array type", type, fn);
          return -1;
        }
        use = matching_rows(st, src, *how, *master, fn);
        if (use == nullptr) return -1;
      }
      st->obj = use;
      st->src_arr = use->arr;
      KEVR_ITM* e = grp.keyset_elem;
      for (KEVR_ITM* m = st->mbr_next; m != nullptr; m = m->mbr_next) {
        if (present(m, use) != 0) return failed(fn);
        if (e != nullptr && e->keyset == m->keyset && e->data_itm == m->data_itm &&
            e->data_itm_derv == m->data_itm_derv) {
          if (present(e, use) != 0) return failed(fn);
          e = e->next;
        }
      }
    }
  }
  if (KEVR_ITM* key = first_outkey(*master)) {
    const int width = key->itm_info->len;
    const int size = key_record_size(master->key_flg);
    std::memset(key->src_arr, 0, size_t(width));
    if (!whole && key->key_offset >= 0 && key->key_offset + width <= size)
      std::memcpy(key->src_arr, static_cast<const char*>(master->scdptr) + key->key_offset, size_t(width));
  }
  return 0;
}

int kevr_itm_read_zmb_global(KEVR_ITM_HNDL* h, int pos) {
  static const char fn[] = "kevr_itm_read_zmb_global";
  KEVR_ITM_KEYLVL* master = merged_master(h, fn);
  if (master == nullptr) return -1;
  const std::string_view keytype = field(h->keytype);
  const char* item = keytype == "country" ? "ECONISO" : keytype == "currency" ? "ISOCURCD" : nullptr;
  if (item == nullptr) {
    kevr_errprintf(9999, 2111, 101, 0, "- invalid keytype in kevr_itm_read_zmb_global: ", h->keytype);
    return -1;
  }
  if (steps(pos)) return -4;
  KEVR_KEYSET_ITM want{};
  set_text(want.itm_name, sizeof want.itm_name, item);
  const char* code = static_cast<const char*>(master->scdptr);
  const int room = key_record_size(master->key_flg) - 4;
  const size_t len = strnlen(code, size_t(room > 0 ? room : 0));
  if (len >= sizeof want.value) return -2;  // longer than any value the table holds
  std::memcpy(want.value, code, len);
  const KEVR_ARRAY* table = h->ca_ref != nullptr ? h->ca_ref->kevr_keyset_itm_arr : nullptr;
  const int n = rows_of<KEVR_KEYSET_ITM>(table);
  if (n == 0) return -2;
  const int at = kevr_bsearch(&want, table->arr, n, table->size, kevr_cmp_kevr_keyset_itm_nv, KEVR_SEARCH_EXACT);
  if (at < 0) return -2;
  const KEVR_KEYSET_ITM& row = elements<KEVR_KEYSET_ITM>(table)[at];
  if (kevr_itm_bind_detailitm(h, row.itm_name, row.keyset) != 0) return failed(fn);
  if (KEVR_ITM* key = first_outkey(*master)) {
    const int width = key->itm_info->len;
    std::memset(key->src_arr, 0, size_t(width));
    const size_t take = strnlen(row.value, sizeof row.value - 1);
    std::memcpy(key->src_arr, row.value, take < size_t(width) ? take : size_t(width));
  }
  return 0;
}
