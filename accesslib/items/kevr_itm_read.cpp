// Reading through a handle: the reader of the set type searches the master
// key level's key record (through its secondary index when the key type has
// one), reads the entity into the set structure the items present, copies
// the entity's keys into the output key items, and the derived items are
// computed from what was read.
//
// Stock, index and treasury entities are read here (treasury issues like
// stocks: by TREASNO, or through the TREASNO or CUSIP text index); merged
// (ZMB) sets have readers of their own by key type (kevr_itm_read_zmb.cpp).
#include <cstring>

#include "../kevr_root_table.h"
#include "../treasury/kevr_trs.h"
#include "../merged/kevr_zmb.h"
#include "../roots/kevr_scd.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_derv.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"
#include "kevr_itm_read_util.h"

using namespace kevr_itm_detail;

namespace kevr_itm_detail {

int key_record_size(int t) { return t >= 230 && t <= 235 ? size_ofs[t] : 0; }

KEVR_ITM_KEYLVL* master_level(KEVR_ITM_HNDL* h) {
  KEVR_ITM_KEYLVL* lv = elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  for (int i = 0, n = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr); i < n; ++i)
    if (lv[i].level[0] == 'M' && lv[i].scdptr != nullptr && lv[i].fndptr != nullptr) return &lv[i];
  return nullptr;
}

bool index_fits(int kevrnum, const KEVR_ITM_KEYLVL& lvl, const char* fn) {
  KEVR_CONFIG_ROOT* root = kevr_root_get(kevrnum, 9999, 95, fn);
  if (root == nullptr) return false;
  auto** tab = static_cast<KEVR_SCD**>(root->scddesc.tab);
  for (int i = 0; tab != nullptr && i < root->scddesc.tabcount; ++i)
    if (tab[i] != nullptr && tab[i]->id == lvl.scd_id && tab[i]->keysize != key_record_size(lvl.key_flg)) {
      kevr_errprintf(9999, 1762, 101, 0, lvl.scd_id, tab[i]->keysize, lvl.key_flg, key_record_size(lvl.key_flg), fn);
      return false;
    }
  return true;
}

void deliver_keys(KEVR_ITM_HNDL* h, const KEVR_ITM_KEYLVL& master) {
  const int size = key_record_size(master.key_flg);
  const char* found = static_cast<const char*>(master.fndptr);
  KEVR_ITM_KEYLVL* lv = elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  for (int i = 0, n = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr); i < n; ++i)
    for (KEVR_ITM* it = lv[i].outkey_list; it != nullptr; it = it->next) {
      const int width = it->itm_info->len;
      if (it->objtype != KEVR_OBJ_ROW || it->src_arr == nullptr || it->key_offset < 0 ||
          it->key_offset + width > size)
        continue;
      std::memcpy(it->src_arr, found + it->key_offset, size_t(width));
    }
}

}  // namespace kevr_itm_detail

namespace {

// The set reader of a set type: reads the entity *key (or the one at the
// positional code keyflag, written back to *key) with the modules `wanted`.
using SetReader = int (*)(int kevrnum, int setid, int* key, int keyflag, void* db_struct, int wanted);

int read_stock(int kevrnum, int setid, int* key, int keyflag, void* s, int wanted) {
  return kevr_stk_read(kevrnum, setid, key, keyflag, static_cast<KEVR_STK_STRUCT*>(s), wanted);
}
int read_index(int kevrnum, int setid, int* key, int keyflag, void* s, int wanted) {
  return kevr_ind_read(kevrnum, setid, key, keyflag, static_cast<KEVR_IND_STRUCT*>(s), wanted);
}

int read_treasury(int kevrnum, int setid, int* key, int keyflag, void* s, int wanted) {
  return kevr_trs_read(kevrnum, setid, key, keyflag, static_cast<KEVR_TRS*>(s), wanted);
}

struct Reader {
  SetReader read;
  bool secondary;  // the key type's secondary index is searched
  const char* name;
};

int read_by(KEVR_ITM_HNDL* h, int pos, int* count, const Reader& r) {
  const char* fn = r.name;
  if (count != nullptr) *count = 0;
  if (h == nullptr || h->itm_set == nullptr || h->itm_set->db_struct == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or itm_set", fn);
    return -1;
  }
  KEVR_ITM_KEYLVL* master = master_level(h);
  if (master == nullptr) {
    kevr_errprintf(9999, 1763, 101, 0, h->keytype, fn);
    return -1;
  }
  KEVR_ITM_SET* s = h->itm_set;
  int key = 0;
  int keyflag = pos;
  const bool primary = !r.secondary || master->scd_id == 0;
  if (!primary) {
    if (!index_fits(s->kevrnum, *master, fn)) return -1;
    const int rc = kevr_second_find(s->kevrnum, master->scd_id, master->scdptr, master->fndptr, pos);
    if (rc == -1 || rc == -2 || rc == -4) return rc;
    if (rc < 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    key = rc;  // the primary key the index entry ends with
    keyflag = 0;
  } else {
    std::memcpy(&key, master->scdptr, sizeof key);
  }
  const int nlvl = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  if (count != nullptr) *count = nlvl;
  if (kevr_itm_clear(h, KEVR_CLEAR_LOADED) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const int rc = r.read(s->kevrnum, s->setid, &key, keyflag, s->db_struct, s->wanted);
  if (rc != 0) return rc;
  if (count != nullptr && (key != h->cur_key || (s->wanted & ~h->read_mask) != 0)) *count = 0;
  h->read_mask = s->wanted;
  h->cur_key = key;
  if (primary) std::memcpy(master->fndptr, &key, sizeof key);
  deliver_keys(h, *master);
  return 0;
}

}  // namespace

int kevr_itm_read_stk(KEVR_ITM_HNDL* h, int pos, int* count) {
  return read_by(h, pos, count, Reader{read_stock, true, "kevr_itm_read_stk"});
}

int kevr_itm_read_ind(KEVR_ITM_HNDL* h, int pos, int* count) {
  return read_by(h, pos, count, Reader{read_index, false, "kevr_itm_read_ind"});
}

int kevr_itm_read_trs(KEVR_ITM_HNDL* h, int pos, int* count) {
  return read_by(h, pos, count, Reader{read_treasury, true, "kevr_itm_read_trs"});
}

int kevr_itm_read(KEVR_ITM_HNDL* h, int pos, int* count) {
  static const char fn[] = "kevr_itm_read";
  if (h == nullptr || h->itm_set == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or itm_set", fn);
    return -1;
  }
  int rc = 0;
  switch (h->itm_set->settype) {
    case KEVR_SETTYPE_STK: rc = kevr_itm_read_stk(h, pos, count); break;
    case KEVR_SETTYPE_IND: rc = kevr_itm_read_ind(h, pos, count); break;
    case KEVR_SETTYPE_TRS: rc = kevr_itm_read_trs(h, pos, count); break;
    case KEVR_SETTYPE_CAL:
    case KEVR_SETTYPE_QTN:
      if (count != nullptr) *count = 0;
      return 0;
    case KEVR_SETTYPE_ZMB: {
      // Merged sets: by the key type.
      const std::string_view keytype = field(h->keytype);
      if (keytype == "apermno" || keytype == "ppermno") {
        // The composite read through the links needs the descriptor item
        // modules; a set opened without them is opened again, once.
        KEVR_ITM_SET* s = h->itm_set;
        const int before = s->wanted;
        s->wanted |= ZMB_DES_ANN | ZMB_DES_QTR;
        if (s->wanted != before && kevr_itm_open(h) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        if (count != nullptr) *count = 0;
        rc = kevr_itm_read_zmb_all(h, pos);
      } else if (keytype == "country" || keytype == "currency") {
        if (count != nullptr) *count = 0;
        rc = kevr_itm_read_zmb_global(h, pos);
      } else if (keytype == "refcode" || keytype == "refnum") {
        if (count != nullptr) *count = 0;
        rc = kevr_itm_read_zmb_xpfref(h, pos);
      } else {
        rc = kevr_itm_read_zmb(h, pos, count);
      }
      break;
    }
    default:
      kevr_errprintf(9999, 1741, 101, 0, h->itm_set->settype, fn);
      return -1;
  }
  if (rc != 0 && rc != -3) return rc;
  if (kevr_itm_read_derv(h) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return rc;
}

int kevr_itm_read_derv(KEVR_ITM_HNDL* h) {
  if (h == nullptr) {
    kevr_errline(stderr, "Error - NUll handle in kevr_itm_read_derv\n");
    return -1;
  }
  auto derived = [](const KEVR_ITM* it) { return it->itm_info != nullptr && it->itm_info->derived[0] == 'Y'; };
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.itm_list == nullptr) continue;
    const bool structure = structure_group(&grp);
    // A structure group maps its structure items when they are derived.
    if (structure && (grp.struct_list == nullptr || !derived(grp.struct_list))) continue;
    for (KEVR_ITM* it = structure ? grp.struct_list : grp.itm_list; it != nullptr; it = it->next)
      if ((structure || derived(it)) && kevr_itm_map_derived(it) != 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_read_derv");
        return -1;
      }
  }
  return 0;
}

int kevr_itm_key_size(const KEVR_ITM_KEYLVL* level) {
  return level != nullptr ? key_record_size(level->key_flg) : 0;
}
