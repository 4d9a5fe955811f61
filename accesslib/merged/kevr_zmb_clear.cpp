// Bringing a ZMB structure back to empty, module by module for the modules
// it holds: nulling marks the record held as gone before another is read
// into the same objects (rows zeroed, arrays and series emptied); clearing
// empties every object with one of the clear flags; releasing without a root
// frees every module's objects with their object lists, then the reference
// parts.
#include <cstring>

#include "kevr_zmb_internal.h"

// ---- Nulling -------------------------------------------------------------------------------------
namespace {

// Only the count drops to 0; the element storage stays with the array, so the next read can fill
// the same object.
void reset(KEVR_ARRAY* a) {
  if (a != nullptr) a->num = 0;
}
void reset(KEVR_TIMESERIES* t) {
  if (t != nullptr) t->beg = t->end = 0;
}
// A row's numbers 0 and its texts empty: the whole record zeroed.
void reset(KEVR_ROW* r) {
  // The size test comes before the cast: a negative size turned into size_t would become a huge
  // length for memset.
  if (r != nullptr && r->arr != nullptr && r->size > 0) std::memset(r->arr, 0, size_t(r->size));
}

// Runs up to num, not num_ts, so the mapped series that follow the stored ones in the table are
// emptied as well. A kind whose table is null is passed over.
template <class P>
void reset_series(P* p) {
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind v = kevr_zmb::kind_of(p, k);
    for (int i = 0; *v.ts != nullptr && i < *v.num; ++i) reset((*v.ts)[i]);
  }
}

}  // namespace

// Empties the series, overflow arrays and event arrays of all five kinds while keeping every
// object allocated. The keys then read zmbid 0 and modid -1, so code that tests for an empty item
// module after nulling must not look for the -2 that clearing and freeing leave.
int kevr_zmb_null_item_mod(KEVR_ZMB_ITEM_MOD* m) {
  if (m == nullptr) return 0;
  reset_series(m);
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind v = kevr_zmb::kind_of(m, k);
    reset(*v.of_arr);
    reset(*v.ev_arr);
  }
  m->zmbid = 0;
  m->modid = -1;
  return 0;
}

// Works only on the parts whose bit is set in loaded and leaves that mask alone, since the objects
// still exist and can be read into again. The keys left behind differ by part: -2 for descriptor,
// information and security, 0 for item modules and opseg. The structure's own zmbid and setid are
// not touched.
int kevr_zmb_null(KEVR_ZMB* zmb) {
  if (zmb == nullptr) {
    kevr_errprintf(4900, 1110, 101, 0, "kevr_zmb_null");
    return -1;
  }
  const int ld = zmb->loaded;
  if (ld & ZMB_DESCRIP) {
    KEVR_ZMB_DESCRIP& d = zmb->descrip;
    reset(d.master_row);
    reset(d.company_row);
    reset(d.idx_index_row);
    reset(d.spind_row);
    reset(d.seclist_arr);
    reset(d.link_arr);
    reset(d.linkused_arr);
    reset(d.linkrng_arr);
    d.zmbid = -2;
  }
  if (ld & ZMB_INFO) {
    KEVR_ZMB_INFO& f = zmb->info;
    reset(f.comphist_arr);
    reset(f.qtnhist_arr);
    reset(f.adjfact_arr);
    for (int i = 0; f.hgic_arr != nullptr && i < f.num_hgic; ++i) reset(f.hgic_arr[i]);
    reset(f.offtitl_arr);
    reset(f.zmb_filedate_arr);
    reset(f.zmb_ipcd_arr);
    f.zmbid = -2;
  }
  // Shifting ZMB_DES_ANN by i gives the bit of entry i, so kevr_zmb_item_mods must stay in bit
  // order: entry 0 is tested with ZMB_DES_ANN itself, entry 3 with that bit moved up three places.
  for (int i = 0; i < KEVR_ZMB_NUM_ITEM_MODS; ++i)
    if (ld & (ZMB_DES_ANN << i)) kevr_zmb_null_item_mod(&(zmb->*kevr_zmb_item_mods[i]));
  if (ld & ZMB_SEC) {
    KEVR_ZMB_SEC& s = zmb->sec;
    // Each entry is a table with one array per security, indexed up to maxsec; a table that was
    // not allocated is null and is skipped.
    KEVR_ARRAY** const tables[] = {s.sechist_arr, s.sec_mthspt_arr, s.sec_msptfn_arr, s.sec_mdivfn_arr,
                                   s.sec_spind_arr, s.idxcst_his_arr, s.spidx_cst_arr};
    for (int j = 0; j < s.maxsec; ++j)
      for (KEVR_ARRAY** t : tables)
        if (t != nullptr) reset(t[j]);
    reset_series(&s);
    // Only the event arrays are reset here, because kind_of gives a null of_arr for the security
    // part and dereferencing it would crash.
    for (int k = 0; k < kevr_zmb::kKinds; ++k) reset(*kevr_zmb::kind_of(&s, k).ev_arr);
    s.zmbid = -2;
  }
  if (ld & ZMB_OPSEG) {
    KEVR_ZMB_OPSEG& o = zmb->opseg;
    for (KEVR_ARRAY* a : {o.segcur_arr, o.segsrc_arr, o.segprod_arr, o.segcust_arr, o.segdtl_arr, o.segitm_arr,
                          o.segnaics_arr, o.seggeo_arr})
      reset(a);
    o.zmbid = 0;
  }
  return 0;
}

// ---- Releasing without a root ------------------------------------------------------------------

namespace {

// Report locations of a module whose objects cannot be released.
int free_location(const kevr_zmb::Module& m) {
  switch (m.part) {
    case kevr_zmb::DESCRIP:
    case kevr_zmb::INFO: return 4239;
    case kevr_zmb::SEC: return 4264;
    case kevr_zmb::OPSEG: return 4265;
    case kevr_zmb::ITEM: break;
  }
  // Item modules by their place in bit order: the first five, the sixteen
  // from pn_ann to spind_dly, audit, and the three bank modules.
  int i = 0;
  while (i < KEVR_ZMB_NUM_ITEM_MODS && kevr_zmb_item_mods[i] != m.item) ++i;
  // Places 0 to 4 give 4240 to 4244 and places 5 to 20 give 4246 to 4261, so place 7 reports 4248.
  // Place 21 gives 4263 and anything later 4262.
  if (i < 5) return 4240 + i;
  if (i <= 20) return 4246 + (i - 5);
  return i == 21 ? 4263 : 4262;
}

}  // namespace

int kevr_zmb_free_zmb_item_mod(KEVR_ZMB_ITEM_MOD* m) {
  static const char* const fn = "kevr_zmb_free_zmb_item_mod";
  if (m == nullptr) return 0;
  // The list owns the stored series and the overflow and event arrays; the
  // mapped series and the tables are this layer's own.
  if (m->obj_list != nullptr && kevr_obj_free(m->obj_list) != 0) {
    kevr_errprintf(4269, 50, 103, 0, fn);
    return -1;
  }
  m->obj_list = nullptr;
  // Passing false keeps drop_item_mod from freeing the list a second time; it releases the mapped
  // series and tables, then reinitialises the module with zmbid -2 and modid -1.
  if (kevr_zmb::drop_item_mod(m, false) != 0) {
    kevr_errprintf(9999, 80, 102, 0, "mapped item ts", fn);
    return -1;
  }
  return 0;
}

// Needs a non-null zmb. Modules go in kModules order and the first failure ends the loop, leaving
// later modules held.
int kevr_zmb::free_modules(KEVR_ZMB* zmb, int bits, const char* fn) {
  for (const kevr_zmb::Module& m : kevr_zmb::kModules) {
    if ((zmb->loaded & bits & m.bit) == 0) continue;
    int r = 0;
    switch (m.part) {
      case kevr_zmb::DESCRIP: r = kevr_zmb::drop_descrip(&zmb->descrip, true); break;
      case kevr_zmb::INFO: r = kevr_zmb::drop_info(&zmb->info, true); break;
      case kevr_zmb::ITEM: r = kevr_zmb_free_zmb_item_mod(&(zmb->*(m.item))); break;
      case kevr_zmb::SEC: r = kevr_zmb::drop_sec(&zmb->sec, true); break;
      case kevr_zmb::OPSEG: r = kevr_zmb::drop_opseg(&zmb->opseg, true); break;
    }
    if (r != 0) {
      kevr_errprintf(free_location(m), 50, 103, 0, fn);
      return -1;
    }
    // The bit goes only after a successful release, so after a failure loaded still names the
    // failed module and those not yet reached, and a second call skips what is already gone.
    zmb->loaded &= ~m.bit;
  }
  return 0;
}

// Frees what the structure holds but not the structure itself, which stays with the caller. The
// keys change to -2 and 0 only once both modules and reference parts are released.
int kevr_zmb_free_zmb(KEVR_ZMB* zmb, int flag) {
  static const char* const fn = "kevr_zmb_free_zmb";
  (void)flag;  // the objects go with their lists, element storage and header alike
  if (zmb == nullptr) return 0;
  if (kevr_zmb::free_modules(zmb, zmb->loaded, fn) != 0) return -1;
  if (kevr_zmb_free_ref(&zmb->global) != 0) {
    kevr_errprintf(4268, 1106, 103, 0, "global", fn);
    return -1;
  }
  zmb->zmbid = -2;
  zmb->setid = 0;
  return 0;
}

// ---- Clearing ------------------------------------------------------------------------------------
namespace {

// These overloads turn the 0-for-success result into true, so rows, arrays and series can share
// the same failure tests below.
bool clear(KEVR_ROW* r, int flag) { return kevr_util_clear_row(r, flag) == 0; }
bool clear(KEVR_ARRAY* a, int flag) { return kevr_util_clear_arr(a, flag) == 0; }
bool clear(KEVR_TIMESERIES* t, int flag) { return kevr_util_clear_ts(t, flag) == 0; }

template <class P>
bool clear_series(P* p, int flag, int loc_base, const char* fn) {
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind v = kevr_zmb::kind_of(p, k);
    for (int i = 0; *v.ts != nullptr && i < *v.num; ++i)
      if (!clear((*v.ts)[i], flag)) {
        // The kind is added to the base: with 4501, kind 2 reports 4503. The report is made here,
        // so callers need not add one for the series.
        kevr_errprintf(loc_base + k, 50, 103, 0, fn);
        return false;
      }
  }
  return true;
}

int fail(int loc, const char* fn) {
  kevr_errprintf(loc, 50, 103, 0, fn);
  return -1;
}

// Location of an item module whose clear failed, by its place in bit order.
int item_clear_location(int i) { return i < 5 ? 4149 + i : i < 22 ? 4155 + (i - 5) : 4172; }

}  // namespace

// The key becomes -2 only when every object was cleared; a failure returns early with the old key.
// Overflow and event arrays share locations, so 4508 means kind 2 of either.
int kevr_zmb_clear_item_mod(KEVR_ZMB_ITEM_MOD* m, int flag) {
  static const char* const fn = "kevr_zmb_clear_item_mod";
  if (m == nullptr) return 0;
  if (!clear_series(m, flag, 4501, fn)) return -1;
  for (int k = 0; k < kevr_zmb::kKinds; ++k)
    if (!clear(*kevr_zmb::kind_of(m, k).of_arr, flag)) return fail(4506 + k, fn);
  for (int k = 0; k < kevr_zmb::kKinds; ++k)
    if (!clear(*kevr_zmb::kind_of(m, k).ev_arr, flag)) return fail(4506 + k, fn);
  m->zmbid = -2;
  return 0;
}

// Stops at the first object that fails: parts before it are already cleared, later ones untouched.
// The loaded mask is kept either way.
int kevr_zmb_clear(KEVR_ZMB* zmb, int flag) {
  static const char* const fn = "kevr_zmb_clear";
  if (zmb == nullptr) {
    kevr_errprintf(4137, 1110, 101, 0, fn);
    return -1;
  }
  const int ld = zmb->loaded;
  if (ld & ZMB_DESCRIP) {
    KEVR_ZMB_DESCRIP& d = zmb->descrip;
    if (!clear(d.master_row, flag) || !clear(d.company_row, flag) || !clear(d.idx_index_row, flag)) return fail(4138, fn);
    if (!clear(d.spind_row, flag)) return fail(4139, fn);
    if (!clear(d.seclist_arr, flag)) return fail(4173, fn);
    if (!clear(d.link_arr, flag)) return fail(4141, fn);
    if (!clear(d.linkused_arr, flag) || !clear(d.linkrng_arr, flag)) return fail(4146, fn);
    d.zmbid = 0;
  }
  if (ld & ZMB_INFO) {
    KEVR_ZMB_INFO& f = zmb->info;
    if (!clear(f.comphist_arr, flag) || !clear(f.qtnhist_arr, flag)) return fail(4140, fn);
    if (!clear(f.adjfact_arr, flag)) return fail(4143, fn);
    for (int i = 0; f.hgic_arr != nullptr && i < f.num_hgic; ++i)
      if (!clear(f.hgic_arr[i], flag)) return fail(4144, fn);
    if (!clear(f.offtitl_arr, flag) || !clear(f.zmb_filedate_arr, flag) || !clear(f.zmb_ipcd_arr, flag))
      return fail(4145, fn);
    f.zmbid = 0;
  }
  // A failing item module is reported twice, first by kevr_zmb_clear_item_mod with the kind, then
  // here with the module: place 7 gives 4155 + 2 = 4157.
  for (int i = 0; i < KEVR_ZMB_NUM_ITEM_MODS; ++i)
    if ((ld & (ZMB_DES_ANN << i)) && kevr_zmb_clear_item_mod(&(zmb->*kevr_zmb_item_mods[i]), flag) != 0)
      return fail(item_clear_location(i), fn);
  if (ld & ZMB_SEC) {
    KEVR_ZMB_SEC& s = zmb->sec;
    KEVR_ARRAY** const tables[] = {s.sechist_arr, s.sec_mthspt_arr, s.sec_msptfn_arr, s.sec_mdivfn_arr,
                                   s.sec_spind_arr, s.idxcst_his_arr, s.spidx_cst_arr};
    for (int j = 0; j < s.maxsec; ++j) {
      if (s.security_row != nullptr && !clear(s.security_row[j], flag)) return fail(4174, fn);
      for (KEVR_ARRAY** t : tables)
        if (t != nullptr && !clear(t[j], flag)) return fail(4174, fn);
    }
    if (!clear_series(&s, flag, 4175, fn)) return -1;
    for (int k = 0; k < kevr_zmb::kKinds; ++k)
      if (!clear(*kevr_zmb::kind_of(&s, k).ev_arr, flag)) return fail(4180 + k, fn);
    s.zmbid = -2;
  }
  if (ld & ZMB_OPSEG) {
    KEVR_ZMB_OPSEG& o = zmb->opseg;
    // The order fixes the report location: segcur_arr fails at 4185, seggeo_arr, the eighth, at
    // 4192.
    KEVR_ARRAY* const arrays[] = {o.segcur_arr, o.segsrc_arr, o.segprod_arr, o.segcust_arr,
                                  o.segdtl_arr, o.segitm_arr, o.segnaics_arr, o.seggeo_arr};
    for (int i = 0; i < 8; ++i)
      if (!clear(arrays[i], flag)) return fail(4185 + i, fn);
    o.zmbid = 0;
  }
  return 0;
}
