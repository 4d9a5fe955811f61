// Creating an item handle: the reference data of the database directory (or
// the fallback reference of the application), the application's default key
// type, its set opened through the generic dispatch, the reference's
// alternate indexes and the application's groups.
//
// The reference's key rows give each key item a byte offset in its key
// record; they are checked against the key record sizes when a handle takes
// the reference, so no key value is ever written outside its record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../kevr_root_table.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../roots/kevr_config.h"
#include "../roots/kevr_ref.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_itm_util.h"

using namespace kevr_itm_detail;

void kevr_itm_ref_reset_for_tests();
// Test support, called by kevr_reset_for_tests: forgets the process-wide
// state of the item layer (the reference-load flag, the keyset-lookup arrays).
void kevr_itm_reset_for_tests(void);

namespace {

// 0 until the first handle loaded a reference; later handles reload it.
int ref_load_flag = 0;

// The fallback reference of an application id; null when the database
// directory must hold its own.
const char* fallback_of(int app_id) {
  switch (app_id) {
    case 1: case 8: case 12: case 13: case 22: case 26: case 27: case 31: case 35: case 36:
      return "kevr_ca_ref_dstkind.bin";
    case 7: case 14: case 28: case 29: return nullptr;
    default: return "kevr_ca_ref_mstkind.bin";
  }
}


// The path kevr_init_ref reads with the directory globals as they stand.
std::string reference_path() {
  std::string path = ovu_altinitdir[0] ? ovu_altinitdir : ovu_initdir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += ovu_altinitfile[0] ? ovu_altinitfile : KEVR_REF_FILENAME;
  return path;
}

}  // namespace

int kevr_itm_init_ref(KEVR_ITM_HNDL* h, const char* dbpath, int app_id) {
  static const char fn[] = "kevr_itm_init_ref";
  if (h == nullptr || dbpath == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or dbpath", fn);
    return -1;
  }
  const char* fallback = fallback_of(app_id);
  // The directory and its reference file's path must fit the library's
  // 256-byte directory texts.
  const size_t len = std::strlen(dbpath);
  const bool slash = len > 0 && dbpath[len - 1] == '/';
  if (len == 0 || len + (slash ? 0 : 1) + std::strlen(KEVR_REF_FILENAME) >= sizeof ovu_altinitdir) {
    kevr_errline(stderr, "Error - invalid dbpath %s\n", dbpath);
    return -1;
  }
  std::string path(dbpath);
  if (!slash) path += '/';
  path += KEVR_REF_FILENAME;
  if (kevr_file_search(path.c_str()) == 0) {
    ovu_altinitfile[0] = '\0';
    set_text(ovu_altinitdir, sizeof ovu_altinitdir, dbpath);
  } else if (fallback == nullptr) {
    kevr_errline(stderr, "Error - invalid dbpath %s\n", dbpath);
    return -1;
  } else {
    ovu_altinitdir[0] = '\0';
    set_text(ovu_altinitfile, sizeof ovu_altinitfile, fallback);
  }
  int rc = 0;
  if (ref_load_flag == 0) {
    ref_load_flag = 1;
    rc = kevr_init();
    // A library initialised before the first handle did not read this
    // reference: it is loaded now.
    if (rc == 0 && (ca_ref_init.loaded != 1 || reference_path() != ref_file_spec)) rc = kevr_init_ref();
  } else {
    rc = kevr_init_ref();
  }
  if (rc != 0 || ca_ref_init.loaded != 1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  h->ca_ref = &ca_ref_init;
  return 0;
}

int kevr_itm_load_set(KEVR_ITM_HNDL* h, const char* dbpath, const char* mode) {
  static const char fn[] = "kevr_itm_load_set";
  if (h == nullptr || h->app_id == 0) {
    kevr_errline(stderr, "Error - NULL handle passed in kevr_itm_load_set\n");
    return -1;
  }
  if (dbpath == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "dbpath or ca_ref", fn);
    return -1;
  }
  KEVR_ARRAY* apps = h->ca_ref->kevr_itm_app_arr;
  KEVR_ITM_APP appkey{};
  appkey.app_id = h->app_id;
  const int napps = rows_of<KEVR_ITM_APP>(apps);
  const int at = napps > 0 ? kevr_bsearch(&appkey, apps->arr, napps, apps->size, kevr_cmp_itm_app, KEVR_SEARCH_EXACT)
                           : -2;
  const KEVR_ITM_APP* app = at >= 0 ? static_cast<KEVR_ITM_APP*>(apps->arr) + at : nullptr;
  if (app == nullptr || app->setid == 0) {
    kevr_errline(stderr, "Error - Database is incompatible with this application\n");
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ARRAY* sets = h->ca_ref->kevr_ca_set_id_arr;
  KEVR_CA_SET_ID setkey{};
  setkey.setid = app->setid;
  const int nsets = rows_of<KEVR_CA_SET_ID>(sets);
  const int sat = nsets > 0 ? kevr_bsearch(&setkey, sets->arr, nsets, sets->size, kevr_cmp_ca_set_id,
                                           KEVR_SEARCH_EXACT)
                            : -2;
  const KEVR_CA_SET_ID* setrow = sat >= 0 ? static_cast<KEVR_CA_SET_ID*>(sets->arr) + sat : nullptr;
  if (setrow == nullptr || setrow->settype == 0) {
    kevr_errline(stderr, "Error - Set id %d of application %d is not in the reference of %s\n", app->setid,
                 h->app_id, dbpath);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The first 24 characters of the application's name name its set.
  char set_name[24];
  set_text(set_name, sizeof set_name, app->name);
  if (kevr_itm_init_set(&h->itm_set, app->setid, setrow->settype, set_name) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ITM_SET* s = h->itm_set;
  set_text(s->altinitdir, sizeof s->altinitdir, ovu_altinitdir);
  set_text(s->altinitfile, sizeof s->altinitfile, ovu_altinitfile);
  set_text(s->dbpath, sizeof s->dbpath, dbpath);
  static char default_mode[] = "r";
  s->mode = (mode == nullptr || mode[0] == '\0') ? default_mode : const_cast<char*>(mode);
  s->wanted = 0;

  void* table[KEVR_SET_TABLE_SIZE] = {};
  table[s->settype] = s->db_struct;
  set_text(ovu_altinitdir, sizeof ovu_altinitdir, s->altinitdir);
  set_text(ovu_altinitfile, sizeof ovu_altinitfile, s->altinitfile);
  s->kevrnum = kevr_set_open_noinit(s->settype, s->dbpath, s->setid, table, s->wanted, s->mode, 0);
  ovu_altinitdir[0] = '\0';
  ovu_altinitfile[0] = '\0';
  if (s->kevrnum == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  h->ca_ref = kevr_getref(s->kevrnum);
  if (h->ca_ref == nullptr || kevr_root_info_get(s->kevrnum, &s->root_info) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_check_keys(KEVR_CA_REF* ref) {
  static const char fn[] = "kevr_itm_check_keys";
  if (ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "ca_ref", fn);
    return -1;
  }
  const KEVR_ARRAY* elems = ref->kevr_keytype_elem_arr;
  const KEVR_ARRAY* infos = ref->kevr_itm_info_arr;
  const int nelem = rows_of<KEVR_KEYTYPE_ELEM>(elems);
  const int ninfo = rows_of<KEVR_ITM_INFO>(infos);
  // One key item row: the record type of its element gives the record's
  // size, the item's reference width its value's.
  auto check = [&](int app_id, const char* keytype, const char* keyelem, const char* itm_name, int offset,
                   const char* table) {
    KEVR_KEYTYPE_ELEM ekey{};
    ekey.app_id = app_id;
    std::memcpy(ekey.keytype, keytype, sizeof ekey.keytype);
    std::memcpy(ekey.keyelem, keyelem, sizeof ekey.keyelem);
    const int e = nelem > 0 ? kevr_bsearch(&ekey, elems->arr, nelem, elems->size, kevr_cmp_keytype_elem,
                                           KEVR_SEARCH_EXACT)
                            : -2;
    if (e < 0) return true;  // no element: the row is never used
    const int rectype = static_cast<const KEVR_KEYTYPE_ELEM*>(elems->arr)[e].rectype;
    KEVR_ITM_INFO ikey{};
    std::memcpy(ikey.itm_name, itm_name, sizeof ikey.itm_name);
    const int i = ninfo > 0 ? kevr_bsearch(&ikey, infos->arr, ninfo, infos->size, kevr_cmp_itm_info,
                                           KEVR_SEARCH_EXACT)
                            : -2;
    if (i < 0) return true;  // an unknown item is refused when its key type loads
    const int width = static_cast<const KEVR_ITM_INFO*>(infos->arr)[i].len;
    const int size = rectype >= 230 && rectype <= 235 ? size_ofs[rectype] : 0;
    if (size <= 0 || offset < 0 || width <= 0 || int64_t(offset) + width > size) {
      kevr_errprintf(9999, 1740, 101, 0, itm_name, table, keytype, offset, width, rectype, size, fn);
      return false;
    }
    return true;
  };
  bool ok = true;
  const KEVR_ARRAY* maps = ref->kevr_keytype_map_arr;
  for (int r = 0, n = rows_of<KEVR_KEYTYPE_MAP>(maps); r < n; ++r) {
    const KEVR_KEYTYPE_MAP& m = static_cast<const KEVR_KEYTYPE_MAP*>(maps->arr)[r];
    ok = check(m.app_id, m.keytype, m.keyelem, m.itm_name, m.*KEVR_KEYTYPE_MAP_OFFSET, "kevr_keytype_map") && ok;
  }
  const KEVR_ARRAY* itms = ref->kevr_keytype_itm_arr;
  for (int r = 0, n = rows_of<KEVR_KEYTYPE_ITM>(itms); r < n; ++r) {
    const KEVR_KEYTYPE_ITM& m = static_cast<const KEVR_KEYTYPE_ITM*>(itms->arr)[r];
    ok = check(m.app_id, m.keytype, m.keyelem, m.itm_name, m.*KEVR_KEYTYPE_ITM_OFFSET, "kevr_keytype_itm") && ok;
  }
  return ok ? 0 : -1;
}

int kevr_itm_init(KEVR_ITM_HNDL** ph, const char* dbpath, int app_id, const char* app_name) {
  static const char fn[] = "kevr_itm_init";
  if (dbpath == nullptr || dbpath[0] == '\0') {
    kevr_errline(stderr, "Please provide database path\n");
    return -1;
  }
  if (kevr_itm_init_hndl(ph) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ITM_HNDL* h = *ph;
  h->app_id = app_id;
  if (app_name != nullptr) set_text(h->app_name, sizeof h->app_name, app_name);
  if (kevr_itm_init_ref(h, dbpath, app_id) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The default key type: the application's first key type flagged 'Y'.
  const KEVR_ARRAY* kt = ca_ref_init.kevr_keytype_info_arr;
  for (int i = 0, n = rows_of<KEVR_KEYTYPE_INFO>(kt); i < n; ++i) {
    const KEVR_KEYTYPE_INFO& r = static_cast<const KEVR_KEYTYPE_INFO*>(kt->arr)[i];
    if (r.app_id == app_id && r.dflt[0] == 'Y') {
      set_text(h->keytype, sizeof h->keytype, r.keytype);
      break;
    }
  }
  if (kevr_itm_load_set(h, dbpath, "r") != 0 || kevr_caref_load_altindex(h->ca_ref) != 0 ||
      kevr_itm_check_keys(h->ca_ref) != 0 || kevr_itm_init_grp(h) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

void kevr_itm_reset_for_tests(void) {
  ref_load_flag = 0;
  kevr_itm_ref_reset_for_tests();
}

namespace {

// The item layer's state is forgotten with the library's (kevr_reset_for_tests).
[[maybe_unused]] const bool reset_added = (kevr_add_reset_for_tests(kevr_itm_reset_for_tests), true);

}  // namespace
