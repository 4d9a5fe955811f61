// Reading one ZMB record at a time into an open set's structure: by GVKEY or
// by position in the set's primary index, only companies or only indexes, and
// through the root's secondary indexes (PERMNO 8, PERMCO 1, SICCD 4, CUSIP 2,
// TICKER 6), whose entries end in the GVKEY they name.
//
// A read of another key than the one held nulls the structure first; every
// wanted module's record is read into its part's object list (a module
// without a record for the key is left empty), then the stored events of the
// item modules and the security part are mapped into their series.
#include <cstring>

#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_scd.h"
#include "../roots/kevr_setkind.h"
#include "../roots/kevr_setread.h"
#include "../storage/kevr_storage.h"
#include "kevr_zmb_internal.h"

namespace {

bool is_positional(int keyflag) {
  return keyflag == KEVR_KEY_FIRST || keyflag == KEVR_KEY_PREV || keyflag == KEVR_KEY_LAST ||
         keyflag == KEVR_KEY_SAME || keyflag == KEVR_KEY_NEXT;
}

// The text of a stored text field, which may fill its field.
bool text_set(const char* field) { return field[0] != '\0'; }

}  // namespace

int kevr_zmb_read(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  static const char* const fn = "kevr_zmb_read";
  KEVR_CONFIG_ROOT* root = kevr_root_get(kevrnum, 1549, 95, fn, KEVR_ADDR_ROOT_LIMIT);
  if (root == nullptr) return -1;
  if (zmb == nullptr) {
    kevr_errprintf(1550, 1110, 101, 0, fn);
    return -1;
  }
  if (root->mode != KEVR_ROOT_RW && root->mode != KEVR_ROOT_R) {
    kevr_errprintf(1551, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  const bool positional = is_positional(keyflag);
  if (key == nullptr) {
    kevr_errprintf(1550, 1332, 101, 0, "key", fn);
    return -1;
  }
  const int lookup = positional ? keyflag : *key;
  int pos = -1;
  KEVR_SET* s = kevr_set_for_read(kevr_zmb_kind.read_locs, kevrnum, setid, wanted, &pos, fn);
  if (s == nullptr) return -1;
  const int found = kevr_set_key_find(kevr_zmb_kind.read_locs, kevrnum, setid, pos, lookup, fn);
  if (found < 0) return found;
  if (positional) *key = found;
  const int gvkey = found;
  if (zmb->zmbid != gvkey && kevr_zmb_null(zmb) != 0) {
    kevr_errprintf(4188, 50, 103, 0, fn);
    return -1;
  }
  zmb->zmbid = gvkey;
  KEVR_SETMOD** mems = kevr_zmb::members(s);
  const int nmem = s->moddesc.tabcount;
  for (int i = 0; mems != nullptr && i < nmem; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    const kevr_zmb::Module* m = kevr_zmb::module_of_bit(sm->modbit);
    KEVR_OBJ_ELEM** list = m != nullptr ? kevr_zmb::list_of(zmb, m->bit) : nullptr;
    if (list == nullptr) {
      kevr_errprintf(1559, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    // A structure opened for fewer modules has no objects to read this one into.
    if ((zmb->loaded & m->bit) == 0) {
      kevr_errprintf(1559, 2064, 101, 0, m->bitname, zmb->loaded, fn);
      return -1;
    }
    switch (m->part) {
      case kevr_zmb::DESCRIP: zmb->descrip.zmbid = gvkey; break;
      case kevr_zmb::INFO: zmb->info.zmbid = gvkey; break;
      case kevr_zmb::ITEM: (zmb->*(m->item)).zmbid = gvkey; break;
      case kevr_zmb::SEC: zmb->sec.zmbid = gvkey; break;
      case kevr_zmb::OPSEG: zmb->opseg.zmbid = gvkey; break;
    }
    const int rc = kevr_read(kevrnum, sm->modnum, gvkey, *list);
    if (rc == -1) {
      kevr_errprintf(1560, 50, 103, 0, fn);
      return -1;
    }
    if (rc == -2) {
      kevr_errprintf(1561, 610, 11, 0, gvkey, sm->modnum, pos, setid, fn);
      return -1;
    }
    // -3: the module holds no record of the key; kevr_read emptied the list.
  }
  zmb->wanted = wanted;
  for (int i = 0; mems != nullptr && i < nmem; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    const kevr_zmb::Module* m = kevr_zmb::module_of_bit(sm->modbit);
    int rc = 0;
    if (m->part == kevr_zmb::ITEM) rc = kevr_zmb_map_item_mod(&(zmb->*(m->item)));
    else if (m->part == kevr_zmb::SEC) rc = kevr_zmb_map_sec_mod(&zmb->sec);
    if (rc != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

// ---- Companies only, indexes only ---------------------------------------------------------------
namespace {

bool is_company(const KEVR_ZMB* z) { return z->descrip.company != nullptr && text_set(z->descrip.company->text_2444); }
bool is_index(const KEVR_ZMB* z) {
  return (z->descrip.idx_index != nullptr && text_set(z->descrip.idx_index->text_88)) ||
         (z->descrip.spind != nullptr && text_set(z->descrip.spind->text_8));
}

// Reads until a record of the kind wanted: a moving code continues in its
// direction past the others, an exact key (or the same position) of the
// other kind is absent for this reader.
int read_kind(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted,
              bool (*of_kind)(const KEVR_ZMB*), const char* fn, const char* wrong) {
  // The kind is told by the descriptor's rows, so they must be read too.
  if ((wanted & ZMB_DESCRIP) == 0) {
    kevr_errprintf(9999, 3307, 101, 0, wanted, fn);
    return -1;
  }
  int flag = keyflag;
  for (;;) {
    const int rc = kevr_zmb_read(kevrnum, setid, key, flag, zmb, wanted);
    if (rc != 0) {
      // The end of the index is no fault.
      if (rc != -4) kevr_errprintf(9999, 50, 13, 0, fn);
      return rc;
    }
    if (of_kind(zmb)) return 0;
    switch (flag) {
      case KEVR_KEY_FIRST: flag = KEVR_KEY_NEXT; break;
      case KEVR_KEY_LAST: flag = KEVR_KEY_PREV; break;
      case KEVR_KEY_NEXT:
      case KEVR_KEY_PREV: break;
      default: kevr_errprintf(9999, 0, 1, 0, wrong); return -2;
    }
  }
}

}  // namespace

int kevr_zmb_read_gvkey(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_kind(kevrnum, setid, key, keyflag, zmb, wanted, is_company, "kevr_zmb_read_gvkey",
                   "kevr_zmb_read_gvkey (not a company)");
}

int kevr_zmb_read_gvkeyx(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_kind(kevrnum, setid, key, keyflag, zmb, wanted, is_index, "kevr_zmb_read_gvkeyx",
                   "kevr_zmb_read_gvkeyx (not an index)");
}

// ---- Secondary keys -----------------------------------------------------------------------------
namespace {

// The secondary readers: index, search failure, read failure and missing
// company; the text keys name themselves in a search failure's report and
// are refused when longer than the record's field.
const KEVR_SETR_INDEX kPermno{KEVR_ZMB_SCD_PERMNO, 4201, 3308, 4202, 1236, 4203, 1230, "kevr_zmb_read_permno"};
const KEVR_SETR_INDEX kPermco{KEVR_ZMB_SCD_PERMCO, 4189, 1239, 4190, 1240, 4191, 1230, "kevr_zmb_read_permco"};
const KEVR_SETR_INDEX kSic{KEVR_ZMB_SCD_SICCD, 4192, 1228, 4193, 1229, 4194, 1230, "kevr_zmb_read_sic"};
const KEVR_SETR_INDEX kCusip{KEVR_ZMB_SCD_CUSIP, 4210, 3309, 4211, 1238, 4212, 1230, "kevr_zmb_read_cus", false,
                             "CUSIP", true};
const KEVR_SETR_INDEX kTicker{KEVR_ZMB_SCD_TICKER, 4210, 3309, 4211, 1238, 4212, 1230, "kevr_zmb_read_tic", false,
                              "TICKER", true};

int read_int_key(const KEVR_SETR_INDEX& r, int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return kevr_setr_int(&kevr_zmb_kind, r, kevrnum, setid, key, keyflag, zmb, wanted);
}
int read_text_key(const KEVR_SETR_INDEX& r, int kevrnum, int setid, char* key, int keyflag, KEVR_ZMB* zmb,
                  int wanted) {
  return kevr_setr_text(&kevr_zmb_kind, r, kevrnum, setid, key, keyflag, zmb, wanted);
}

}  // namespace

int kevr_zmb_read_permno(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_int_key(kPermno, kevrnum, setid, key, keyflag, zmb, wanted);
}
int kevr_zmb_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_int_key(kPermco, kevrnum, setid, key, keyflag, zmb, wanted);
}
int kevr_zmb_read_sic(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_int_key(kSic, kevrnum, setid, key, keyflag, zmb, wanted);
}
int kevr_zmb_read_cus(int kevrnum, int setid, char* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_text_key(kCusip, kevrnum, setid, key, keyflag, zmb, wanted);
}
int kevr_zmb_read_tic(int kevrnum, int setid, char* key, int keyflag, KEVR_ZMB* zmb, int wanted) {
  return read_text_key(kTicker, kevrnum, setid, key, keyflag, zmb, wanted);
}

// ---- By key type --------------------------------------------------------------------------------
int kevr_zmb_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_ZMB* zmb, int wanted) {
  static const char* const fn = "kevr_zmb_read_key";
  if (keytype == 0) {
    const int rc = kevr_zmb_read(kevrnum, setid, static_cast<int*>(key), keyflag, zmb, wanted);
    if (rc == -1) kevr_errprintf(4865, 50, 103, 0, fn);
    return rc;
  }
  size_t size = 0;
  switch (keytype) {
    case 1: case 4: case 8: size = sizeof(KEVR_SCD_KEY_INT); break;
    case 2: case 6: size = sizeof(KEVR_SCD_KEY_CUS); break;
    default: kevr_errprintf(4864, 2061, 103, 0, "keytype", keytype, fn); return -1;
  }
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(4201, 1332, 101, 0, "key", fn);
    return -1;
  }
  // The caller's record with its primary-key field 0, and room for the hit.
  char rec[sizeof(KEVR_SCD_KEY_CUS)] = {};
  char hit[sizeof(KEVR_SCD_KEY_CUS)] = {};
  if (!positional) {
    std::memcpy(rec, key, size);
    std::memset(rec + size - 4, 0, 4);
    if (size == sizeof(KEVR_SCD_KEY_CUS) && strnlen(rec, 16) >= 16) {
      kevr_errprintf(4201, 2055, 101, 0, int(strnlen(rec, 16)), 15, fn);
      return -1;
    }
  }
  const int gvkey = kevr_second_find(kevrnum, keytype, positional ? nullptr : rec, hit, keyflag);
  if (gvkey == -2 || gvkey == -4) return gvkey;
  if (gvkey < 0) {
    kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, key, fn);
    return -1;
  }
  int g = gvkey;
  const int rc = kevr_zmb_read(kevrnum, setid, &g, 0, zmb, wanted);
  if (rc == -1) {
    kevr_errprintf(4202, 50, 103, 0, fn);
    return -1;
  }
  if (rc != 0) {
    kevr_errprintf(4203, 1230, 101, 0, gvkey, kevrnum, setid, fn);
    return -1;
  }
  if (key != nullptr) std::memcpy(key, hit, size);
  return 0;
}
