// The reference file of a test database: the catalog's rows placed in the
// reference arrays they configure the library from, each array sorted by its
// own comparator, and written with kevr_caref_save. Arrays the catalog has no
// rows for are written empty.
//
//   catalog            reference array (record type)
//   setkinds           kevr_ca_set_type (400)
//   secondaries        kevr_ca_scd_id (404)
//   sets               kevr_ca_set_id (405)
//   modules            kevr_ca_mod_id (406)
//   objtypes           kevr_ca_obj_id (408)
//   calendars          kevr_ca_cal (409) by calendar code, kevr_ca_cal_id (410),
//                      kevr_ca_cal_freq (411) by frequency letter
//   objects            kevr_data_itm (444), flagged "Y": the module's objects
//   limits             kevr_db_rlse (452), kevr_ref_versn (453), kevr_ovu_parms (454)
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbb_catalog.h"
#include "kevr.h"
#include "roots/kevr_ref_table.h"
#include "storage/kevr_msg.h"  // err_msg: the text of the latest report

namespace kevr_dbb {
namespace {

template <size_t N>
void put(char (&field)[N], const std::string& s) {
  std::memset(field, 0, N);
  std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// The rows of every array until the file is written.
class RefImage {
 public:
  // Sorts `rows` by the comparator of the reference array `arr` is a field
  // of, and binds them to that field of `ref` (rows must outlive the write).
  template <class Row>
  void bind(KEVR_CA_REF* ref, std::vector<Row>& rows, KEVR_ARRAY*& arr, Row*& first) {
    const KEVR_REF_ARRAY_DESC& d = desc_of(ref, &arr);
    if (d.cmp != nullptr)
      std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return d.cmp(&a, &b) < 0; });
    objects_.push_back(KEVR_ARRAY{KEVR_OBJ_ARR, d.arrtype, 0, int(sizeof(Row)), int(rows.size()), int(rows.size()), 0,
                                  rows.empty() ? nullptr : rows.data()});
    arr = &objects_.back();
    first = rows.empty() ? nullptr : rows.data();
  }
  void reserve() { objects_.reserve(KEVR_REF_NUM_ARRAYS); }

 private:
  static const KEVR_REF_ARRAY_DESC& desc_of(KEVR_CA_REF* ref, KEVR_ARRAY** field) {
    const size_t off = size_t(reinterpret_cast<char*>(field) - reinterpret_cast<char*>(ref));
    for (const KEVR_REF_ARRAY_DESC& d : kevr_ref_arrays)
      if (d.arr_offset == off) return d;
    return kevr_ref_arrays[0];  // not reached: every field has its entry
  }
  std::vector<KEVR_ARRAY> objects_;
};

}  // namespace

int write_reference(const std::string& path, const Catalog& c, std::string* err) {
  std::vector<KEVR_CA_SET_TYPE> settypes;
  for (const CatSetKind& k : c.setkinds) {
    KEVR_CA_SET_TYPE r{};
    r.settype = k.settype;
    put(r.name, k.name);
    settypes.push_back(r);
  }
  std::vector<KEVR_CA_SCD_ID> scds;
  for (const CatSecondary& s : c.secondaries) {
    KEVR_CA_SCD_ID r{};
    r.scdid = s.scdid;
    r.keytype = s.keytype;
    r.typeinfo = s.typeinfo;
    r.keysperpage = s.keysperpage;
    r.bufsize = s.bufsize;
    put(r.name, s.name);
    scds.push_back(r);
  }
  std::vector<KEVR_CA_SET_ID> sets;
  for (const CatSet& s : c.sets) {
    KEVR_CA_SET_ID r{};
    r.setid = s.setid;
    r.settype = s.settype;
    put(r.name, s.name);
    sets.push_back(r);
  }
  std::vector<KEVR_CA_MOD_ID> mods;
  for (const CatModule& m : c.modules) {
    KEVR_CA_MOD_ID r{};
    r.modid = m.modid;
    r.setid = m.setid;
    r.modbit = m.modbit;
    r.bufsize = m.bufsize;
    put(r.name, m.name);
    mods.push_back(r);
  }
  std::vector<KEVR_CA_OBJ_ID> objs;
  for (const CatObjType& t : c.objtypes) {
    KEVR_CA_OBJ_ID r{};
    r.objid = t.objid;
    r.kind = t.kind;
    r.arrtype = t.arrtype;
    r.subtype = t.subtype;
    put(r.name, t.name);
    objs.push_back(r);
  }
  std::vector<KEVR_CA_CAL> cals;
  std::vector<KEVR_CA_CAL_ID> calids;
  std::vector<KEVR_CA_CAL_FREQ> freqs;
  for (const CatCalendar& k : c.calendars) {
    KEVR_CA_CAL a{};
    a.typeinfo1 = k.typeinfo1;
    a.typeinfo2 = k.typeinfo2;
    put(a.calcd, k.calcd);
    put(a.name, k.name);
    cals.push_back(a);
    KEVR_CA_CAL_ID b{};
    b.calid = k.calid;
    put(b.name, k.name);
    put(b.calcd, k.calcd);
    put(b.freqcd, k.freqcd);
    calids.push_back(b);
    KEVR_CA_CAL_FREQ f{};
    f.maxarr = k.maxarr;
    put(f.freqcd, k.freqcd);
    freqs.push_back(f);
  }
  std::vector<KEVR_DATA_ITM> items;
  items.reserve(c.objects.size());
  for (const CatModObject& o : c.objects) {
    KEVR_DATA_ITM r{};
    auto mod = std::lower_bound(c.modules.begin(), c.modules.end(), o.modid,
                                [](const CatModule& m, int id) { return m.modid < id; });
    r.keyset = mod != c.modules.end() && mod->modid == o.modid ? mod->setid : 0;
    r.objid = o.objtype;
    r.objnum = o.objnum;
    r.modid = o.modid;
    r.modobjid = o.objtype;
    r.objseq = o.objseq;
    r.calid = o.calid;
    r.maxarr = o.maxarr;
    put(r.itm_name, o.name);
    put(r.modflag, "Y");
    items.push_back(r);
  }
  const CatLimits& l = c.limits;
  std::vector<KEVR_DB_RLSE> rlse(1);
  put(rlse[0].ref_versn, l.refversion);
  put(rlse[0].rlse_versn, l.release);
  std::vector<KEVR_REF_VERSN> versn(1);
  put(versn[0].versn, l.refversion);
  std::vector<KEVR_OVU_PARMS> parms(1);
  KEVR_OVU_PARMS& p = parms[0];
  p.maxroots = l.maxroots;
  p.maxmods = l.maxmods;
  p.maxsets = l.maxsets;
  p.maxcals = l.maxcals;
  p.maxcalind = l.maxcalind;
  p.maxscnds = l.maxscnds;
  p.maxkeys = l.maxkeys;
  p.addrbufsize = l.addrbufsize;
  p.bufmultsize = l.bufmultsize;
  p.logflag = l.logflag;
  p.errprintflag = l.errprintflag;
  p.numerrmsgs = l.numerrmsgs;
  p.defaultpriv = l.defaultpriv;

  KEVR_CA_REF ref{};
  RefImage img;
  img.reserve();
  img.bind(&ref, settypes, ref.kevr_ca_set_type_arr, ref.kevr_ca_set_type);
  img.bind(&ref, scds, ref.kevr_ca_scd_id_arr, ref.kevr_ca_scd_id);
  img.bind(&ref, sets, ref.kevr_ca_set_id_arr, ref.kevr_ca_set_id);
  img.bind(&ref, mods, ref.kevr_ca_mod_id_arr, ref.kevr_ca_mod_id);
  img.bind(&ref, objs, ref.kevr_ca_obj_id_arr, ref.kevr_ca_obj_id);
  img.bind(&ref, cals, ref.kevr_ca_cal_arr, ref.kevr_ca_cal);
  img.bind(&ref, calids, ref.kevr_ca_cal_id_arr, ref.kevr_ca_cal_id);
  img.bind(&ref, freqs, ref.kevr_ca_cal_freq_arr, ref.kevr_ca_cal_freq);
  img.bind(&ref, items, ref.kevr_data_itm_arr, ref.kevr_data_itm);
  img.bind(&ref, rlse, ref.kevr_db_rlse_arr, ref.kevr_db_rlse);
  img.bind(&ref, versn, ref.kevr_ref_versn_arr, ref.kevr_ref_versn);
  img.bind(&ref, parms, ref.kevr_ovu_parms_arr, ref.kevr_ovu_parms);
  ref.loaded = 1;
  // The arrays are this function's own; the reference is never freed.
  if (kevr_caref_save(path.c_str(), &ref, 0) != 0) {  // 0: big-endian
    *err = "cannot write the reference file " + path;
    if (err_msg[0] != 0) *err += ": " + std::string(err_msg);
    return -1;
  }
  return 0;
}

}  // namespace kevr_dbb
