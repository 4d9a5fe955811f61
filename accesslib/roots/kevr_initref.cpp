// The process configuration built from a reference file: kevr_init_ref loads
// the reference of the directory in use and rebuilds conf_init from it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_config.h"
#include "kevr_roots.h"

namespace {

// The sign comes from two comparisons because a plain a - b can overflow: for a = -2147483648 and
// b = 1 this gives 0 - 1 = -1.
int sign_of(int a, int b) { return (a > b) - (a < b); }

// A text field of `width` bytes, up to its NUL.
std::string_view field_text(const char* f, size_t width) { return std::string_view(f, strnlen(f, width)); }

// Both sizes are deduced from the arrays, so neither argument may be a pointer. The source needs
// no NUL, and text too long for dst is cut: 80 full bytes copied into an 80-byte field keep 79 and
// end with a NUL.
template <size_t N, size_t M>
void copy_text(char (&dst)[N], const char (&src)[M]) {
  const size_t n = std::min(strnlen(src, M), N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Rows of a reference array (0 when the array is missing).
template <class Row>
int rows_of(const KEVR_ARRAY* arr, const Row* rows) {
  if (!arr || !rows || arr->num <= 0) return 0;
  // The row count is capped at the capacity, so num = 12 with maxarr = 10 gives 10 and loops stay
  // inside the array.
  return std::min(arr->num, arr->maxarr);
}

// The table comes back zeroed. A count of zero succeeds with a null table, so callers must go by
// the count and take only false as out of memory.
template <class T>
bool alloc_table(T** table, int count) {
  *table = nullptr;
  if (count <= 0) return true;
  *table = static_cast<T*>(std::calloc(size_t(count), sizeof(T)));
  return *table != nullptr;
}

// The calendar-type code of a data item's calendar id.
int caltype_of(int calid) {
  // For example, id 0 gives 0, 111 gives 8 and 5 gives 3.
  if (calid == 0) return 0;
  if (calid == 110 || calid == 111 || calid == 112) return 8;  // time arrays
  return 3;                                                    // list and date arrays
}

}  // namespace

// Orders pointers to data items in the style of qsort: the arguments are addresses of pointers,
// not of items. The order is modid, modflag, then objseq. The search comparison below uses the
// same first two fields, so rows that match one key lie side by side, already in objseq order;
// changing the leading fields in one function requires the same change in the other.
int dataitm_altidx_sortcmp(const void* a, const void* b) {
  const auto* x = *static_cast<const KEVR_DATA_ITM* const*>(a);
  const auto* y = *static_cast<const KEVR_DATA_ITM* const*>(b);
  if (int c = sign_of(x->modid, y->modid)) return c;
  // The comparison is bounded by the field width, so a flag that fills the field without a NUL is
  // not read past its end.
  if (int c = std::strncmp(x->modflag, y->modflag, sizeof x->modflag)) return c;
  return sign_of(x->objseq, y->objseq);
}

// The key is passed like an element, as the address of a pointer to an item, and only its modid
// and modflag are read.
int dataitm_altidx_searchcmp(const void* key, const void* elem) {
  const auto* x = *static_cast<const KEVR_DATA_ITM* const*>(key);
  const auto* y = *static_cast<const KEVR_DATA_ITM* const*>(elem);
  if (int c = sign_of(x->modid, y->modid)) return c;
  return std::strncmp(x->modflag, y->modflag, sizeof x->modflag);
}

// Builds every table in a local copy and hands it to cfg at the end. On success the table globals
// point at cfg's tables; on failure cfg has no tables. Texts and numbers are copied, so cfg keeps
// no pointer into ref.
int kevr_init_config_from_ref(KEVR_INIT_CONFIG* cfg, KEVR_CA_REF* ref) {
  static const char fn[] = "kevr_init_config_from_ref";
  if (!cfg || !ref) {
    kevr_errprintf(9999, 1332, 101, 0, "conf_init or ca_ref_init", fn);
    return -1;
  }
  // Clearing overwrites table pointers without freeing them, so the caller must pass a cfg that
  // owns none.
  std::memset(cfg, 0, sizeof *cfg);
  cfg->type = KEVR_TYPE_INIT_CONFIG;

  // Only the first row counts. Without one these settings stay zero from the memset.
  if (rows_of(ref->kevr_ovu_parms_arr, ref->kevr_ovu_parms) > 0) {
    const KEVR_OVU_PARMS& p = ref->kevr_ovu_parms[0];
    cfg->maxroots = p.maxroots;
    cfg->maxmods = p.maxmods;
    cfg->maxsets = p.maxsets;
    cfg->maxcals = p.maxcals;
    cfg->maxcalind = p.maxcalind;
    cfg->maxscnds = p.maxscnds;
    cfg->maxkeys = p.maxkeys;
    cfg->addrbufsize = p.addrbufsize;
    cfg->bufmultsize = p.bufmultsize;
    cfg->logflag = p.logflag;
    cfg->errprintflag = p.errprintflag;
    cfg->numerrmsgs = p.numerrmsgs;
    cfg->defaultpriv = p.defaultpriv;
  }
  if (rows_of(ref->kevr_db_rlse_arr, ref->kevr_db_rlse) > 0) {
    const KEVR_DB_RLSE& r = ref->kevr_db_rlse[0];
    auto version = [](const char* f) {
      // field_text stops at the NUL, so the last character tested by strchr is never NUL, which
      // would match the terminator of the blank list and be trimmed as well.
      std::string s(field_text(f, 7));
      while (!s.empty() && std::strchr(" \t\n\r\v\f", s.back())) s.pop_back();
      return s;
    };
    // Versions "4.50 " and "4.51", for example, become "4.50(Ref4.51)".
    std::snprintf(cfg->operversion, sizeof cfg->operversion, "%s(Ref%s)", version(r.rlse_versn).c_str(),
                  version(r.ref_versn).c_str());
  }

  const int nset = rows_of(ref->kevr_ca_set_id_arr, ref->kevr_ca_set_id);
  const int nmod = rows_of(ref->kevr_ca_mod_id_arr, ref->kevr_ca_mod_id);
  const int nobj = rows_of(ref->kevr_ca_obj_id_arr, ref->kevr_ca_obj_id);
  const int ncal = rows_of(ref->kevr_ca_cal_id_arr, ref->kevr_ca_cal_id);
  const int nscd = rows_of(ref->kevr_ca_scd_id_arr, ref->kevr_ca_scd_id);
  const int nitm = rows_of(ref->kevr_data_itm_arr, ref->kevr_data_itm);
  const KEVR_CA_SET_ID* setrows = ref->kevr_ca_set_id;
  const KEVR_CA_MOD_ID* modrows = ref->kevr_ca_mod_id;

  KEVR_INIT_CONFIG t = *cfg;  // tables are built here and stored only when complete
  // Releases what t holds so far and yields -1 for the caller to return. cfg is not touched, so
  // its table pointers stay null.
  auto no_memory = [&](const char* what) {
    kevr_errprintf(9999, 70, 102, 0, what, fn);
    kevr_freeconfig(&t);
    return -1;
  };
  // Type and id tables are filled from the same rows, so their counts match in pairs; object types
  // have no id table.
  t.numsettypes = nset;
  t.nummodtypes = nmod;
  t.numobjtypes = nobj;
  t.numcaltypes = ncal;
  t.numscdtypes = nscd;
  t.numsetids = nset;
  t.nummodids = nmod;
  t.numcalids = ncal;
  t.numscdids = nscd;
  if (!alloc_table(&t.settypes, nset)) return no_memory("KEVR_SETTYPE structures");
  if (!alloc_table(&t.modtypes, nmod)) return no_memory("KEVR_MODTYPE structures");
  if (!alloc_table(&t.objtypes, nobj)) return no_memory("KEVR_OBJTYPE structures");
  if (!alloc_table(&t.caltypes, ncal)) return no_memory("KEVR_CALTYPE structures");
  if (!alloc_table(&t.scdtypes, nscd)) return no_memory("KEVR_SCDTYPE structures");
  if (!alloc_table(&t.setids, nset)) return no_memory("KEVR_SETIDS structures");
  if (!alloc_table(&t.modids, nmod)) return no_memory("KEVR_MODIDS structures");
  if (!alloc_table(&t.calids, ncal)) return no_memory("KEVR_CALIDS structures");
  if (!alloc_table(&t.scdids, nscd)) return no_memory("KEVR_SCDIDS structures");

  // Set types and their members: the module rows of each set id, in array
  // order (module rows grouped by set id once, not searched per set).
  std::vector<int> mod_by_set(static_cast<size_t>(nmod));
  for (int i = 0; i < nmod; ++i) mod_by_set[size_t(i)] = i;
  // Indices are sorted, so the reference rows stay in place, and the stable sort keeps array order
  // within a set. Set ids 20, 10, 20 give the order 1, 0, 2: set 20 then finds rows 0 and 2, and
  // nummods is 2.
  std::stable_sort(mod_by_set.begin(), mod_by_set.end(),
                   [&](int a, int b) { return modrows[a].setid < modrows[b].setid; });
  for (int i = 0; i < nset; ++i) {
    KEVR_SETTYPE& st = t.settypes[i];
    // The names do not line up: the row's setid becomes settype, and the row's settype becomes
    // setflag.
    st.settype = setrows[i].setid;
    st.setflag = setrows[i].settype;
    copy_text(st.name, setrows[i].name);
    const int id = setrows[i].setid;
    auto lo = std::lower_bound(mod_by_set.begin(), mod_by_set.end(), id,
                               [&](int m, int v) { return modrows[m].setid < v; });
    auto hi = std::upper_bound(lo, mod_by_set.end(), id, [&](int v, int m) { return v < modrows[m].setid; });
    st.nummods = int(hi - lo);
    if (st.nummods > 0) {
      st.mods = static_cast<KEVR_MODTYPEINFO*>(std::calloc(size_t(st.nummods), sizeof(KEVR_MODTYPEINFO)));
      if (!st.mods) {
        // The count goes back to zero so that it agrees with the null member table when
        // kevr_freeconfig receives it.
        st.nummods = 0;
        return no_memory("KEVR_MODTYPEINFO structures");
      }
    }
    int k = 0;
    for (auto it = lo; it != hi; ++it, ++k) {
      const KEVR_CA_MOD_ID& m = modrows[*it];
      KEVR_MODTYPEINFO& mi = st.mods[k];
      mi.modid = m.modid;
      mi.modbit = m.modbit;
      // Both fields hold the unlinked mark, not a real type, when this function returns;
      // kevr_init_ref calls kevr_link_config afterwards.
      mi.modtype = mi.modtypeidx = KEVR_UNLINKED;
      copy_text(mi.name, m.name);
    }
  }

  // Module types, their objects from the data items flagged "Y" of the module
  // in objseq order.
  std::vector<KEVR_DATA_ITM*> items(static_cast<size_t>(nitm));
  for (int i = 0; i < nitm; ++i) items[size_t(i)] = &ref->kevr_data_itm[i];
  // The sort is not stable, so items equal in modid, modflag and objseq may come out in either
  // order.
  std::sort(items.begin(), items.end(),
            [](KEVR_DATA_ITM* const& a, KEVR_DATA_ITM* const& b) { return dataitm_altidx_sortcmp(&a, &b) < 0; });
  for (int i = 0; i < nmod; ++i) {
    const KEVR_CA_MOD_ID& m = modrows[i];
    KEVR_MODTYPE& mt = t.modtypes[i];
    mt.modtype = m.modid;
    mt.growsize = m.growsize;
    mt.growmode = m.growmode;
    mt.bufsize = m.bufsize;
    // The attributes are copied byte for byte, with no NUL forced into the last byte as copy_text
    // would do.
    std::memcpy(mt.fileattr, m.fileattr, sizeof mt.fileattr);
    copy_text(mt.name, m.name);
    KEVR_DATA_ITM probe{};
    probe.modid = m.modid;
    // Two bytes bring the NUL along, so only a flag of exactly "Y" matches, not one that merely
    // starts with it.
    std::memcpy(probe.modflag, "Y", 2);
    const KEVR_DATA_ITM* key = &probe;
    auto first = std::lower_bound(items.begin(), items.end(), key, [](KEVR_DATA_ITM* const& e, const KEVR_DATA_ITM* k) {
      return dataitm_altidx_searchcmp(&e, &k) < 0;
    });
    auto last = first;
    while (last != items.end() && dataitm_altidx_searchcmp(&key, &*last) == 0) ++last;
    // With sorted items (5,"N",1), (5,"Y",1), (5,"Y",2), (6,"Y",1), module 5 gets first = 1 and
    // last = 3, hence two objects. A module without such items keeps a null object table.
    mt.numobjs = int(last - first);
    if (mt.numobjs > 0) {
      mt.objs = static_cast<KEVR_MODTYPEELEM*>(std::calloc(size_t(mt.numobjs), sizeof(KEVR_MODTYPEELEM)));
      if (!mt.objs) {
        mt.numobjs = 0;
        return no_memory("KEVR_MODTYPEELEM structures");
      }
    }
    int k = 0;
    for (auto it = first; it != last; ++it, ++k) {
      const KEVR_DATA_ITM& d = **it;
      KEVR_MODTYPEELEM& e = mt.objs[k];
      e.objtype = d.modobjid;
      e.maxarr = d.maxarr;
      e.calid = d.calid;
      e.caltype = caltype_of(d.calid);
      e.objtypeidx = KEVR_UNLINKED;
      copy_text(e.name, d.itm_name);
    }
  }

  for (int i = 0; i < nobj; ++i) {
    const KEVR_CA_OBJ_ID& o = ref->kevr_ca_obj_id[i];
    KEVR_OBJTYPE& ot = t.objtypes[i];
    ot.objtype = o.objid;
    ot.kind = o.kind;
    ot.arrtype = o.arrtype;
    ot.subtype = o.subtype;
    copy_text(ot.name, o.name);
  }

  // Calendar types: the first calendar row of the calendar code and the first
  // frequency row of the frequency code give the numbers.
  std::unordered_map<std::string_view, int> cal_by_code, freq_by_code;
  // Walking backwards lets the lowest row overwrite later duplicates: a code in rows 2 and 5 ends
  // up mapped to 2. The keys are views into the reference rows, which must stay unchanged while
  // the maps are used.
  for (int i = rows_of(ref->kevr_ca_cal_arr, ref->kevr_ca_cal) - 1; i >= 0; --i)
    cal_by_code[field_text(ref->kevr_ca_cal[i].calcd, 8)] = i;
  for (int i = rows_of(ref->kevr_ca_cal_freq_arr, ref->kevr_ca_cal_freq) - 1; i >= 0; --i)
    freq_by_code[field_text(ref->kevr_ca_cal_freq[i].freqcd, 8)] = i;
  for (int i = 0; i < ncal; ++i) {
    const KEVR_CA_CAL_ID& c = ref->kevr_ca_cal_id[i];
    KEVR_CALTYPE& ct = t.caltypes[i];
    ct.caltype = c.calid;
    copy_text(ct.name, c.name);
    // Calendar id 0 keeps its zero numbers and skips the lookups, so it causes no message about
    // unknown codes.
    if (c.calid == 0) continue;
    if (auto it = cal_by_code.find(field_text(c.calcd, 8)); it != cal_by_code.end()) {
      ct.typeinfo1 = ref->kevr_ca_cal[it->second].typeinfo1;
      ct.typeinfo2 = ref->kevr_ca_cal[it->second].typeinfo2;
    } else {
      // An unknown code is reported but does not fail the build: the numbers stay zero and the
      // frequency is still looked up.
      kevr_errprintf(9999, 0, 11, 0, "kevr_init_config_from_ref (calcd not in kevr_ca_cal)");
    }
    if (auto it = freq_by_code.find(field_text(c.freqcd, 8)); it != freq_by_code.end())
      ct.maxarr = ref->kevr_ca_cal_freq[it->second].maxarr;
    else
      kevr_errprintf(9999, 0, 11, 0, "kevr_init_config_from_ref (freqcd not in kevr_ca_cal_freq)");
  }

  for (int i = 0; i < nscd; ++i) {
    const KEVR_CA_SCD_ID& s = ref->kevr_ca_scd_id[i];
    KEVR_SCDTYPE& sc = t.scdtypes[i];
    sc.scdtype = s.scdid;
    sc.keytype = s.keytype;
    sc.typeinfo = s.typeinfo;
    sc.keysperpage = s.keysperpage;
    sc.bufsize = s.bufsize;
  }

  // Every id is its own type.
  auto fill_ids = [](auto* table, int n, auto id_of, auto name_of) {
    for (int i = 0; i < n; ++i) {
      table[i].id = table[i].type = id_of(i);
      copy_text(table[i].name, name_of(i));
    }
  };
  // The name accessors must return a reference to the array, because copy_text takes its size from
  // the type and a pointer would not compile.
  fill_ids(t.setids, nset, [&](int i) { return setrows[i].setid; },
           [&](int i) -> const char(&)[80] { return setrows[i].name; });
  fill_ids(t.modids, nmod, [&](int i) { return modrows[i].modid; },
           [&](int i) -> const char(&)[80] { return modrows[i].name; });
  fill_ids(t.calids, ncal, [&](int i) { return ref->kevr_ca_cal_id[i].calid; },
           [&](int i) -> const char(&)[80] { return ref->kevr_ca_cal_id[i].name; });
  fill_ids(t.scdids, nscd, [&](int i) { return ref->kevr_ca_scd_id[i].scdid; },
           [&](int i) -> const char(&)[80] { return ref->kevr_ca_scd_id[i].name; });

  *cfg = t;
  // These globals share cfg's tables and own nothing, so freeing those tables leaves them dangling
  // unless they are set again.
  settp_in = cfg->settypes;
  modtp_in = cfg->modtypes;
  objtp_in = cfg->objtypes;
  caltp_in = cfg->caltypes;
  scdtp_in = cfg->scdtypes;
  setid_in = cfg->setids;
  modid_in = cfg->modids;
  calid_in = cfg->calids;
  scdid_in = cfg->scdids;
  return 0;
}

// Loads, builds and links the new configuration, then swaps it in and frees the old one. A result
// of -1 does not always mean the old one is still in use: it is also returned when the release
// after the swap fails.
int kevr_init_ref(void) {
  static const char fn[] = "kevr_init_ref";
  // Directory and file name are overridden independently, so an alternate directory can go with
  // the default file name. An empty directory leaves a bare file name, relative to the current
  // directory.
  std::string path = ovu_altinitdir[0] ? ovu_altinitdir : ovu_initdir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += ovu_altinitfile[0] ? ovu_altinitfile : KEVR_REF_FILENAME;
  // At most 255 characters pass, so the later copy into ref_file_spec writes at most 256 bytes
  // with the NUL.
  if (path.size() > 255) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_init_ref() - ref filename too long\n");
    return -1;
  }

  // The new reference and configuration are built aside; the ones in use are
  // replaced only when both are complete, so a failure leaves them working.
  KEVR_CA_REF newref{};
  if (kevr_caref_load(path.c_str(), &newref) != 0) {
    kevr_freeref(&newref);
    kevr_errprintf(642, 50, 103, 0, fn);
    return -1;
  }
  // The table globals keep pointing at the tables in use until the swap.
  KEVR_SETTYPE* g_set = settp_in;
  KEVR_MODTYPE* g_mod = modtp_in;
  KEVR_OBJTYPE* g_obj = objtp_in;
  KEVR_CALTYPE* g_cal = caltp_in;
  KEVR_SCDTYPE* g_scd = scdtp_in;
  KEVR_SETIDS* g_setid = setid_in;
  KEVR_MODIDS* g_modid = modid_in;
  KEVR_CALIDS* g_calid = calid_in;
  KEVR_SCDIDS* g_scdid = scdid_in;
  KEVR_INIT_CONFIG newcfg{};
  if (kevr_init_config_from_ref(&newcfg, &newref) != 0) {
    // newcfg needs no release here: the failed build has already freed its own tables and left
    // those of newcfg null.
    settp_in = g_set;
    modtp_in = g_mod;
    objtp_in = g_obj;
    caltp_in = g_cal;
    scdtp_in = g_scd;
    setid_in = g_setid;
    modid_in = g_modid;
    calid_in = g_calid;
    scdid_in = g_scdid;
    kevr_freeref(&newref);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The table globals already point at the new tables while conf_init still holds the old ones. No
  // step from here to the end of the swap returns early, so the two cannot stay apart.
  kevr_link_config(&newcfg);

  // These are shallow copies that move ownership: the old tables pass to oldcfg and oldref, the
  // new ones to the globals, so newcfg and newref must not be freed afterwards.
  KEVR_INIT_CONFIG oldcfg = conf_init;
  KEVR_CA_REF oldref = ca_ref_init;
  conf_init = newcfg;
  ca_ref_init = newref;
  std::memcpy(ref_file_spec, path.c_str(), path.size() + 1);
  int rc = 0;
  if (kevr_freeref(&oldref) != 0) rc = -1;
  // The configuration is released even if freeing the reference failed, and the new pair stays in
  // use either way.
  if (kevr_freeconfig(&oldcfg) != 0) rc = -1;
  if (rc != 0) kevr_errprintf(9999, 50, 103, 0, fn);
  return rc;
}
