// The composite read of linked ZMB records: every company that secondary
// index 11 (any link) or 12 (primary links) lists under one PERMNO is read
// into a cache of company structures, and what each contributes inside its
// links to that PERMNO is copied into one composite structure keyed by the
// PERMNO.
//
// The caches live from the first composite read to the set close
// (kevr_zmb_close): the reference data items by module id, a calendar per
// link range, and up to five company structures, each with a private copy of
// the root's reference. They are keyed by what they were built from: the
// data-item index is rebuilt for another reference table, the calendar slots
// grow with the link ranges, the PERMNO delivered last is kept per root and
// key type for as many roots as the library is set up for, and a cached
// company read from another root or set is built again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../kevr_root_table.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_edit.h"
#include "../roots/kevr_ref.h"
#include "../roots/kevr_roots.h"
#include "../roots/kevr_scd.h"
#include "../records/kevr_rec_keys.h"
#include "kevr_zmb_internal.h"

void* data_itm_alt = nullptr;
KEVR_ARRAY* read_all_arr = nullptr;
KEVR_ZMB** read_all_zmb_arr = nullptr;

namespace {

constexpr int kCacheSlots = 5;
constexpr int kOpenEnd = 99999999;

// What data_itm_alt was built from.
const void* alt_rows = nullptr;
int alt_count = 0;

// Root, set and reference table each cached company was read with.
struct SlotKey {
  int root = -1;
  int setid = 0;
  const void* ref_rows = nullptr;
};
SlotKey slot_keys[kCacheSlots];

int* last_key = nullptr;
int last_key_roots = 0;

int rows_of(const KEVR_ARRAY* a) { return a->num < a->maxarr ? a->num : a->maxarr; }

const void* data_rows(const KEVR_CA_REF* ref) {
  return ref != nullptr && ref->kevr_data_itm_arr != nullptr ? ref->kevr_data_itm_arr->arr : nullptr;
}

// Room for the last PERMNO of root `root`: 0 or -1.
int reserve_last_key(int root) {
  int want = conf_init.maxroots > 0 ? conf_init.maxroots : 1;
  if (root >= want) want = root + 1;
  if (want <= last_key_roots) return 0;
  auto* grown = static_cast<int*>(std::realloc(last_key, size_t(want) * 2 * sizeof(int)));
  if (grown == nullptr) return -1;
  for (int i = last_key_roots * 2; i < want * 2; ++i) grown[i] = 0;
  last_key = grown;
  last_key_roots = want;
  return 0;
}

// The index of the reference data items by module id, built again when the
// composite's reference table is another one or has another size.
int index_data_items(KEVR_CA_REF* ref, int* count) {
  *count = 0;
  KEVR_ARRAY* a = ref != nullptr ? ref->kevr_data_itm_arr : nullptr;
  // A reference without data items leaves nothing to copy by item.
  if (a == nullptr || a->arr == nullptr) return 0;
  const int n = rows_of(a);
  if (data_itm_alt != nullptr && alt_rows == a->arr && alt_count == n) {
    *count = n;
    return 0;
  }
  std::free(data_itm_alt);
  data_itm_alt = std::calloc(size_t(n > 0 ? n : 1), sizeof(void*));
  alt_rows = nullptr;
  alt_count = 0;
  if (data_itm_alt == nullptr) return -1;
  kevr_util_altindex(a, static_cast<void**>(data_itm_alt), kevr_cmp_alt_data_itm_modid);
  alt_rows = a->arr;
  alt_count = n;
  *count = n;
  return 0;
}

// A cached company structure and its private reference, released.
void drop_company(KEVR_ZMB*& z) {
  if (z == nullptr) return;
  if (z->ca_ref != nullptr) {
    kevr_freeref(z->ca_ref);
    std::free(z->ca_ref);
    z->ca_ref = nullptr;
  }
  kevr_zmb_free_zmb(z, 0);
  std::free(z);
  z = nullptr;
}

// Slot j made ready for a read of `wanted` from root/setid: 0 or -1 after a
// report.
int prepare_slot(int j, int root, int setid, int wanted) {
  static const char* const fn = "kevr_zmb_read_all";
  KEVR_ZMB*& z = read_all_zmb_arr[j];
  KEVR_CA_REF* ref = kevr_getref(root);
  const SlotKey key{root, setid, data_rows(ref)};
  if (z != nullptr && (slot_keys[j].root != key.root || slot_keys[j].setid != key.setid ||
                       slot_keys[j].ref_rows != key.ref_rows)) {
    drop_company(z);
  }
  if (z == nullptr) {
    z = static_cast<KEVR_ZMB*>(std::calloc(1, sizeof(KEVR_ZMB)));
    if (z == nullptr) {
      kevr_errprintf(9999, 70, 102, 0, "read_all_zmb_arr[idx]", fn);
      return -1;
    }
    if (read_all_arr->num < j + 1) read_all_arr->num = j + 1;
    slot_keys[j] = key;
    kevr_zmb_init_struct(z);
    z->ca_ref = static_cast<KEVR_CA_REF*>(std::calloc(1, sizeof(KEVR_CA_REF)));
    if (z->ca_ref == nullptr) {
      kevr_errprintf(9999, 70, 102, 0, "zmb_curr->ref.ca_ref", fn);
      return -1;
    }
    if (ref == nullptr || kevr_caref_copy(z->ca_ref, ref) != 0 || kevr_zmb_alloc(root, setid, z, wanted) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  if ((z->loaded & wanted) != wanted && kevr_zmb_alloc(root, setid, z, wanted) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (kevr_zmb_clear(z, KEVR_CLEAR_LOADED) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// The root's cut date as YYYYMMDD. Roots keep it as digits or in the
// library's date-time form ("Www Mmm dd hh:mm:ss yyyy"); 0 or -1 after a
// report.
int cut_date(int root, int* out) {
  auto info = std::make_unique<KEVR_ROOT_INFO>();
  if (kevr_root_info_get(root, info.get()) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_zmb_read_all");
    return -1;
  }
  char text[sizeof info->cutoff_date + 1] = {};
  std::memcpy(text, info->cutoff_date, sizeof info->cutoff_date);
  const long v = kevr_cutoff_date_value(text);
  if (v < 10000101 || v > 99991231) {
    kevr_errprintf(9999, 2092, 103, 0, "cut_date", text);
    return -1;
  }
  *out = int(v);
  return 0;
}

// Copies the used links in their sorted order; an open end stands for the
// root's cut date only while its link is copied.
int copy_links(int root, KEVR_ZMB* comp, int wanted, int count, KEVR_CAL* mcal) {
  static const char* const fn = "kevr_zmb_read_all";
  KEVR_ARRAY* ua = comp->descrip.linkused_arr;
  const int n = rows_of(ua);
  int cut = 0;
  for (int i = 0; i < n; ++i) {
    auto& u = static_cast<KEVR_ZMB_LINKUSED*>(ua->arr)[i];
    if (u.usedflag != 1) continue;
    KEVR_ZMB* company = nullptr;
    for (int j = 0; j < read_all_arr->num && company == nullptr; ++j)
      if (read_all_zmb_arr[j] != nullptr && read_all_zmb_arr[j]->zmbid == u.gvkey) company = read_all_zmb_arr[j];
    if (company == nullptr) {
      kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_read_all (struct not found for key)");
      return -1;
    }
    const bool open = u.linkenddt == kOpenEnd;
    if (open) {
      if (cut == 0 && cut_date(root, &cut) != 0) return -1;
      u.linkenddt = cut;
    }
    const int rc = kevr_zmb_link_copy_range(comp, company, wanted, i, static_cast<void**>(data_itm_alt), count, mcal);
    if (open) u.linkenddt = kOpenEnd;
    if (rc != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

void key_composite(KEVR_ZMB* comp, int key) {
  comp->zmbid = key;
  comp->descrip.zmbid = key;
  comp->info.zmbid = key;
  for (auto m : kevr_zmb_item_mods) (comp->*m).zmbid = key;
  comp->sec.zmbid = key;
  if (comp->descrip.master != nullptr) {
    comp->descrip.master->gvkey = key;
    comp->descrip.master->int_4 = 3;
  }
}

}  // namespace

int kevr_zmb_read_all(int root, int setid, int* key, int keytype, int keyflag, KEVR_ZMB* zmb_comp, int wanted,
                      int overlapflag, KEVR_CAL* mcal) {
  static const char* const fn = "kevr_zmb_read_all";
  if (key == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "key", fn);
    return -1;
  }
  if (zmb_comp == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb_comp", fn);
    return -1;
  }
  if (mcal == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "mcal", fn);
    return -1;
  }
  if (overlapflag != 0 && overlapflag != 1) {
    kevr_errprintf(9999, 1721, 101, 0, "overlapflag", overlapflag, fn);
    return -1;
  }
  if (keytype != KEVR_SCD_PERM_IID && keytype != KEVR_SCD_PPERM_IID) {
    kevr_errprintf(9999, 1721, 101, 0, "keytype", keytype, fn);
    return -1;
  }
  constexpr int annual = ZMB_BAL_ANN | ZMB_IS_ANN | ZMB_CF_ANN | ZMB_PN_ANN | ZMB_OTH_ANN | ZMB_AMKT | ZMB_AUDIT |
                         ZMB_BNK_ANN;
  constexpr int quarterly = ZMB_BAL_QTR | ZMB_IS_QTR | ZMB_PN_QTR | ZMB_OTH_QTR | ZMB_IS_YTD | ZMB_CF_YTD |
                            ZMB_PN_YTD | ZMB_OTH_YTD | ZMB_IMKT | ZMB_AUDIT | ZMB_BNK_QTR;
  if (((wanted & annual) != 0 && (wanted & ZMB_DES_ANN) == 0) ||
      ((wanted & quarterly) != 0 && (wanted & ZMB_DES_QTR) == 0)) {
    kevr_errprintf(9999, 2156, 103, 0, wanted, fn);
    return -1;
  }
  if (root < 0) {
    kevr_errprintf(9999, 1721, 101, 0, "root", root, fn);
    return -1;
  }
  KEVR_ARRAY* ra = zmb_comp->descrip.linkrng_arr;
  if (kevr_zmb_range_cal_reserve(ra != nullptr && ra->maxarr > 0 ? ra->maxarr : 1) != 0) {
    kevr_errprintf(9999, 70, 101, 0, "range_cal", fn);
    return -1;
  }
  if (reserve_last_key(root) != 0) {
    kevr_errprintf(9999, 70, 101, 0, "last_key", fn);
    return -1;
  }
  for (int i = 0; i < range_cal_slots; ++i) range_cal[i] = nullptr;
  int& last = last_key[root * 2 + (keytype - KEVR_SCD_PERM_IID)];

  // The first index entry; a walk passes over the entries of the PERMNO
  // delivered last.
  KEVR_SCD_KEY_INT_IID rec{};
  KEVR_SCD_KEY_INT_IID hit{};
  int found;
  const bool walk = keyflag == KEVR_KEY_NEXT || keyflag == KEVR_KEY_PREV || keyflag == 1 || keyflag == -1;
  if (walk) {
    do {
      found = kevr_second_find(root, keytype, nullptr, &hit, keyflag);
    } while (found >= 0 && hit.key == last);
  } else {
    rec.key = *key;
    found = kevr_second_find(root, keytype, &rec, &hit, keyflag);
  }
  if (found == -4 || found == -2) return found;
  if (found < 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  *key = hit.key;
  last = hit.key;

  if (read_all_arr == nullptr) {
    if (kevr_obj_init_arr(&read_all_arr, 0, 0, kCacheSlots, int(sizeof(KEVR_ZMB*)), nullptr) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    std::memset(read_all_arr->arr, 0, size_t(kCacheSlots) * sizeof(KEVR_ZMB*));
    read_all_arr->num = 0;
    for (SlotKey& s : slot_keys) s = SlotKey{};
  }
  read_all_zmb_arr = static_cast<KEVR_ZMB**>(read_all_arr->arr);

  const int step = keyflag == KEVR_KEY_LAST || keyflag == KEVR_KEY_PREV ? KEVR_KEY_PREV : KEVR_KEY_NEXT;
  int j = 0;
  while (found >= 0 && hit.key == *key) {
    if (j == kCacheSlots) {
      kevr_errprintf(9999, 2073, 101, 0, read_all_arr->arrtype, read_all_arr->num, read_all_arr->maxarr,
                     "kevr_zmb_read_all (read_all_arr)");
      return -1;
    }
    if (prepare_slot(j, root, setid, wanted) != 0) return -1;
    int gvkey = hit.primary;
    const int rc = kevr_zmb_read(root, setid, &gvkey, 0, read_all_zmb_arr[j], wanted);
    if (rc != 0) return rc;
    if (kevr_zmb_link2linkused(read_all_zmb_arr[j], zmb_comp->descrip.linkused_arr, *key, keytype) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    found = kevr_second_find(root, keytype, nullptr, &hit, step);
    ++j;
  }
  if (found == -2) return -2;
  if (found == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The index goes back to this PERMNO, so that a following walk starts here.
  rec = KEVR_SCD_KEY_INT_IID{};
  rec.key = *key;
  KEVR_SCD_KEY_INT_IID back{};
  kevr_second_find(root, keytype, &rec, &back, 0);

  KEVR_ARRAY* ua = zmb_comp->descrip.linkused_arr;
  if (ua != nullptr && ua->arr != nullptr && rows_of(ua) > 1)
    std::qsort(ua->arr, size_t(rows_of(ua)), size_t(ua->size),
               overlapflag == 0 ? kevr_cmp_zmb_linkdt : kevr_cmp_zmb_linkenddt);
  int count = 0;
  if (index_data_items(zmb_comp->ca_ref, &count) != 0) {
    kevr_errprintf(9999, 70, 101, 0, "data_itm_alt", fn);
    return -1;
  }
  const int copied = ua != nullptr && ua->arr != nullptr ? copy_links(root, zmb_comp, wanted, count, mcal) : 0;
  // The fiscal range calendars are this read's own, also after a failure.
  const int dropped = kevr_zmb_range_cal_drop(zmb_comp->descrip.linkrng_arr);
  if (copied != 0) return -1;
  if (dropped != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (ua != nullptr && ua->arr != nullptr && rows_of(ua) > 1)
    std::qsort(ua->arr, size_t(rows_of(ua)), size_t(ua->size), kevr_cmp_zmb_linkused);
  if (ra != nullptr && ra->arr != nullptr && rows_of(ra) > 1)
    std::qsort(ra->arr, size_t(rows_of(ra)), size_t(ra->size), kevr_cmp_zmb_linkrng);
  key_composite(zmb_comp, *key);
  return 0;
}
