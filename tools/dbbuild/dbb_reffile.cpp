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
// and the item layer's rows (dbb_catalog_items.cpp):
//   itemmodules        kevr_ca_itm_mod (407)
//   apps               kevr_itm_app (420), kevr_keytype_info (425) with the default
//   items              kevr_itm_info (433), kevr_itm_type (421) of their type codes
//   itemcals           kevr_itm_cal (422)
//   keysets            kevr_keyset (423), kevr_keyset_itm (443) of their fields
//   entclasses         kevr_ent_class (424)
//   keyelems           kevr_keytype_elem (426), kevr_keytype_map (427) of the input
//                      key items, kevr_keytype_itm (428) of the output key items
//   groups             kevr_grp_info (430), kevr_grp_struct (431) of structure
//                      groups, kevr_itm_mbr (437) of their items, or
//                      kevr_grp_mbr (432) of the members of groups of elements
//   members            kevr_struct_mbr (442)
//   dataitems          kevr_data_itm (444), flagged "N"
//   derived            kevr_data_itm_derv (446)
//   sources            kevr_itm_src (436)
//   params, paramrefs  kevr_itm_param (447), kevr_itm_param_xref (448)
//   relations          kevr_itm_rel (434)
//   keyset_items       kevr_keyset_itm (443), rows of no keyset (the ZMB
//                      securities' IID sequence numbers)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbb_catalog.h"
#include "kevr.h"
#include "kevr_ref_fields.h"
#include "roots/kevr_ref_table.h"
#include "storage/kevr_msg.h"  // err_msg: the text of the latest report

namespace kevr_dbb {
namespace {

// Converts a catalog into the reference file. Catalog vectors become vectors of fixed-layout
// reference rows, through rows_of where one entry gives one row and through loops where an entry
// spreads over several arrays. RefImage::bind then sorts each vector and hangs it on its field of
// a KEVR_CA_REF, and kevr_caref_save writes the whole. The reference holds pointers into the row
// vectors and into RefImage, so both must stay alive and unchanged from bind to save. This helper
// fills a fixed text field: unused bytes become zero, and longer text is cut to N - 1 characters
// so that a terminating zero remains.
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
    // The descriptor is found from the position of arr inside ref, so arr must be passed as the
    // field itself; a reference to a local copy would match no entry.
    const KEVR_REF_ARRAY_DESC& d = desc_of(ref, &arr);
    // Rows that compare equal keep their catalog order. An array without a comparator is left
    // exactly as it was filled.
    if (d.cmp != nullptr)
      std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return d.cmp(&a, &b) < 0; });
    // The header's capacity and count are both the number of rows, and the element size is that of
    // Row. An empty vector is given a null pointer explicitly, since data() of an empty vector
    // need not be null.
    objects_.push_back(KEVR_ARRAY{KEVR_OBJ_ARR, d.arrtype, 0, int(sizeof(Row)), int(rows.size()), int(rows.size()), 0,
                                  rows.empty() ? nullptr : rows.data()});
    // Points into objects_, so a later push_back that reallocated would leave the fields bound so
    // far dangling. reserve has to be called first for this reason.
    arr = &objects_.back();
    // Taken after the sort, which moves rows within the vector's storage but does not move the
    // storage.
    first = rows.empty() ? nullptr : rows.data();
  }
  // Room for one header per reference array, enough as long as no field is bound twice.
  void reserve() { objects_.reserve(KEVR_REF_NUM_ARRAYS); }

 private:
  static const KEVR_REF_ARRAY_DESC& desc_of(KEVR_CA_REF* ref, KEVR_ARRAY** field) {
    // Byte offset of the field in the structure, comparable with arr_offset in the descriptor
    // table.
    const size_t off = size_t(reinterpret_cast<char*>(field) - reinterpret_cast<char*>(ref));
    for (const KEVR_REF_ARRAY_DESC& d : kevr_ref_arrays)
      if (d.arr_offset == off) return d;
    return kevr_ref_arrays[0];  // not reached: every field has its entry
  }
  // Owns the array headers that the reference's fields point to.
  std::vector<KEVR_ARRAY> objects_;
};

// One row per entry of `from`, each filled by `fill(row, entry)` from a
// zeroed row.
template <class Row, class From, class Fill>
std::vector<Row> rows_of(const std::vector<From>& from, Fill fill) {
  // Sizing the vector value-initializes the rows, so a fill function sets just the fields it has
  // data for and the rest, padding text included, stays zero.
  std::vector<Row> out(from.size());
  for (size_t i = 0; i < from.size(); ++i) fill(out[i], from[i]);
  return out;
}

// The item layer's rows of the catalog as reference rows.
struct ItemRows {
  // These vectors own the rows that bind later points to, so the struct has to outlive the save,
  // and nothing may be added to a vector once it is bound.
  std::vector<KEVR_CA_ITM_MOD> itmmods;
  std::vector<KEVR_ITM_APP> apps;
  std::vector<KEVR_ITM_TYPE> types;
  std::vector<KEVR_ITM_CAL> cals;
  std::vector<KEVR_KEYSET> keysets;
  std::vector<KEVR_ENT_CLASS> entclasses;
  std::vector<KEVR_KEYTYPE_INFO> keytypes;
  std::vector<KEVR_KEYTYPE_ELEM> elems;
  std::vector<KEVR_KEYTYPE_MAP> maps;
  std::vector<KEVR_KEYTYPE_ITM> keyitems;
  std::vector<KEVR_GRP_INFO> groups;
  std::vector<KEVR_GRP_STRUCT> grpstructs;
  std::vector<KEVR_ITM_INFO> infos;
  std::vector<KEVR_ITM_MBR> mbrs;
  std::vector<KEVR_STRUCT_MBR> structmbrs;
  // Filled from two places: the fields of the keysets, and the catalog's separate keyset items.
  std::vector<KEVR_KEYSET_ITM> keysetitems;
  std::vector<KEVR_GRP_MBR> grpmbrs;
  std::vector<KEVR_DATA_ITM_DERV> dervs;
  std::vector<KEVR_ITM_SRC> srcs;
  std::vector<KEVR_ITM_PARAM> params;
  std::vector<KEVR_ITM_PARAM_XREF> xrefs;
  std::vector<KEVR_ITM_REL> rels;
};

// The rows of a key element's input (KEVR_KEYTYPE_MAP) or output
// (KEVR_KEYTYPE_ITM) key items, numbered from 1; `offset` names the row's
// field of the item's offset.
template <class Row>
void key_item_rows(const CatKeyElem& k, const std::vector<CatKeyItem>& items, int Row::*offset,
                   std::vector<Row>* out) {
  // The count restarts with each call, so the inputs and the outputs of every key element are
  // numbered from 1 independently. Two inputs and one output give 1, 2 in the map rows and 1 in
  // the item rows.
  int seq = 0;
  for (const CatKeyItem& i : items) {
    Row r{};
    r.app_id = k.app_id;
    r.seq = ++seq;
    // The two row types keep the offset in different members; the member pointer lets one template
    // serve both.
    r.*offset = i.offset;
    put(r.keytype, k.keytype);
    put(r.keyelem, k.keyelem);
    put(r.itm_name, i.item);
    out->push_back(r);
  }
}

KEVR_KEYSET_ITM keyset_item(int keyset, const std::string& name, const std::string& value) {
  KEVR_KEYSET_ITM r{};
  r.keyset = keyset;
  put(r.itm_name, name);
  put(r.value, value);
  return r;
}

ItemRows item_rows(const Catalog& c) {
  ItemRows o;
  o.itmmods = rows_of<KEVR_CA_ITM_MOD>(c.itemmodules, [](auto& r, const CatItemModule& m) {
    r.itmmodid = m.modid;
    // Copies as many bytes as the destination holds, so m.counts must have the same element type
    // and at least as many elements.
    std::memcpy(r.objcnt, m.counts, sizeof r.objcnt);
  });
  o.apps = rows_of<KEVR_ITM_APP>(c.apps, [](auto& r, const CatApp& a) {
    r.app_id = a.app_id;
    r.setid = a.setid;
    put(r.name, a.name);
  });
  // The type codes are described by this fixed table and not by catalog rows. A new code in an
  // item's itm_type needs an entry here to have a description in the file.
  static const std::pair<const char*, const char*> kTypes[] = {
      {"EB", "Begin date of a structure"}, {"EE", "End date of a structure"}, {"KY", "Key item"}};
  for (const auto& t : kTypes) {
    KEVR_ITM_TYPE r{};
    put(r.itm_type, t.first);
    put(r.desc, t.second);
    o.types.push_back(r);
  }
  o.cals = rows_of<KEVR_ITM_CAL>(c.itemcals, [](auto& r, const CatItemCal& k) {
    r.app_id = k.app_id;
    r.seq = k.seq;
    put(r.freqcd, k.freqcd);
    put(r.fiscal_disp_cd, k.fiscal_disp_cd);
    put(r.itm_name, k.item);
  });
  for (const CatKeyset& k : c.keysets) {
    KEVR_KEYSET r{};
    r.keyset = k.keyset;
    put(r.tag, k.tag);
    o.keysets.push_back(r);
    // A keyset's name and value pairs become rows of their own under the keyset's number, since
    // the keyset row has room for the tag and not for the fields.
    for (const auto& f : k.fields) o.keysetitems.push_back(keyset_item(k.keyset, f.first, f.second));
  }
  // These entries bring their own keyset number and need no matching row among the keysets.
  for (const CatKeysetItem& k : c.keyset_items) o.keysetitems.push_back(keyset_item(k.keyset, k.name, k.value));
  o.entclasses = rows_of<KEVR_ENT_CLASS>(c.entclasses, [](auto& r, const CatEntClass& e) {
    r.*KEVR_ENT_CLASS_KEYSET_BASE = e.keyset_base;
    put(r.ent_class, e.name);
    put(r.key_lvl, e.level);
  });
  for (const CatKeyElem& k : c.keyelems) {
    // The first element stands for the key type as a whole. A key type of two elements gives one
    // info row here and two element rows below.
    if (k.seq == 1) {
      KEVR_KEYTYPE_INFO r{};
      r.app_id = k.app_id;
      put(r.keytype, k.keytype);
      // Application and key type must both match, because applications may share a key type name
      // with a different default. Without a match dflt stays zeroed.
      for (const CatApp& a : c.apps)
        if (a.app_id == k.app_id && a.keytype == k.keytype) put(r.dflt, "Y");
      o.keytypes.push_back(r);
    }
    KEVR_KEYTYPE_ELEM e{};
    e.app_id = k.app_id;
    e.seq = k.seq;
    e.rectype = k.rectype;
    e.*KEVR_KEYTYPE_ELEM_SCDID = k.scdid;
    put(e.keytype, k.keytype);
    put(e.keyelem, k.keyelem);
    put(e.ent_class, k.ent_class);
    o.elems.push_back(e);
    // Inputs and outputs go to separate arrays, each row repeating application, key type and
    // element name so that it can be traced back to its element.
    key_item_rows(k, k.inputs, KEVR_KEYTYPE_MAP_OFFSET, &o.maps);
    key_item_rows(k, k.outputs, KEVR_KEYTYPE_ITM_OFFSET, &o.keyitems);
  }
  for (const CatGroup& g : c.groups) {
    KEVR_GRP_INFO r{};
    r.app_id = g.app_id;
    r.grp_seq_num = g.seq;
    r.*KEVR_GRP_INFO_KEYSET_BASE = g.keyset_base;
    put(r.grp_name, g.name);
    put(r.grp_kind, g.kind);
    put(r.label, g.label);
    put(r.ent_class, g.ent_class);
    // The catalog has one text per group; it fills both the label and the description, each cut to
    // the size of its own field.
    put(r.desc, g.label);
    put(r.*KEVR_GRP_INFO_PRINTOPT, g.printopt);
    put(r.*KEVR_GRP_INFO_PRINTFLAG, g.printflag);
    o.groups.push_back(r);
    // Decided by the structure name and not by the group's kind; a group without one gets no row
    // here.
    if (!g.structure.empty()) {
      KEVR_GRP_STRUCT s{};
      s.int_0 = g.app_id;
      put(s.grp_name, g.name);
      put(s.struct_name, g.structure);
      o.grpstructs.push_back(s);
    }
    // Members are numbered from 1 within their group, which records the order of the catalog's
    // list apart from the order the array is sorted into.
    int seq = 0;
    if (g.kind == "R" || g.kind == "I") {
      for (const std::string& name : g.items) {
        KEVR_GRP_MBR m{};
        m.seq = ++seq;
        m.app_id = g.app_id;
        put(m.grp_name, g.name);
        put(m.mbr_name, name);
        o.grpmbrs.push_back(m);
      }
      continue;
    }
    for (const std::string& name : g.items) {
      KEVR_ITM_MBR m{};
      m.app_id = g.app_id;
      m.seq = ++seq;
      put(m.grp_name, g.name);
      put(m.itm_name, name);
      o.mbrs.push_back(m);
    }
  }
  o.infos = rows_of<KEVR_ITM_INFO>(c.items, [](auto& r, const CatItem& i) {
    r.len = i.len;
    r.type = i.type;
    r.disptype = i.disptype;
    r.*KEVR_ITM_INFO_SUBTYPE = i.subtype;
    r.fmtlen = i.fmtlen;
    r.fmtdec = i.fmtdec;
    r.keyset = i.keyset;
    // The library's NaN marks the two reals as not given.
    const uint64_t nan_bits = 0x7FFFFFFFFFFFFFFFull;
    // The bytes are copied to keep the bit pattern. Assigning the integer to the double would
    // convert its value and store about 9.22e18, an ordinary number.
    std::memcpy(&r.dbl_48, &nan_bits, sizeof r.dbl_48);
    std::memcpy(&r.dbl_56, &nan_bits, sizeof r.dbl_56);
    put(r.itm_name, i.name);
    put(r.itm_type, i.itm_type);
    put(r.derived, i.derived);
    put(r.short_label, i.label);
    put(r.unit, i.unit);
    put(r.itm_class, i.itm_class);
    put(r.scope, i.scope);
    put(r.freq_type, i.freq_type);
    put(r.*KEVR_ITM_INFO_CALARR, i.calarr);
    // The label serves as the description too, as with groups.
    put(r.desc, i.label);
  });
  o.structmbrs = rows_of<KEVR_STRUCT_MBR>(c.members, [](auto& r, const CatStructMember& m) {
    r.keyseq = m.keyseq;
    r.*KEVR_STRUCT_MBR_OFFSET = m.offset;
    put(r.struct_name, m.structure);
    put(r.itm_name, m.item);
  });
  o.dervs = rows_of<KEVR_DATA_ITM_DERV>(c.derived, [](auto& r, const CatDerived& d) {
    r.keyset = d.keyset;
    r.kind = d.kind;
    r.dervcd = d.dervcd;
    r.*KEVR_DATA_ITM_DERV_MAXARR = d.maxarr;
    r.*KEVR_DATA_ITM_DERV_CALID = d.calid;
    put(r.itm_name, d.item);
  });
  o.srcs = rows_of<KEVR_ITM_SRC>(c.sources, [](auto& r, const CatSource& x) {
    r.*KEVR_ITM_SRC_KEYSET = x.keyset;
    r.*KEVR_ITM_SRC_SRCKEYSET = x.source_keyset;
    put(r.itm_name, x.item);
    put(r.*KEVR_ITM_SRC_SRCITEM, x.source);
  });
  o.params = rows_of<KEVR_ITM_PARAM>(c.params, [](auto& r, const CatParam& x) {
    r.param_type = x.type;
    // Mind the crossed names: param takes the catalog's name, which the cross-reference rows below
    // repeat, while param_name takes the catalog's field.
    put(r.param, x.name);
    put(r.param_name, x.field);
    put(r.dflt, x.dflt);
    put(r.minval, x.min);
    put(r.maxval, x.max);
  });
  o.xrefs = rows_of<KEVR_ITM_PARAM_XREF>(c.paramrefs, [](auto& r, const CatParamRef& x) {
    r.keyset = x.keyset;
    // The position is copied from the catalog and not counted here, so gaps or repeats there reach
    // the file unchanged.
    r.parmpos = x.pos;
    put(r.itm_name, x.item);
    put(r.param, x.param);
  });
  o.rels = rows_of<KEVR_ITM_REL>(c.relations, [](auto& r, const CatRelation& x) {
    put(r.itm_name, x.item);
    put(r.parnt_itm, x.parent);
    put(r.reltype, x.type);
  });
  return o;
}

// A data item row of keyset `keyset`: object `objid` numbered `objnum` in
// module `modid`, at `objseq` of the module, dated by calendar `calid`.
KEVR_DATA_ITM data_item(int keyset, int objid, int objnum, int modid, int objseq, int calid, const std::string& name) {
  // Common to module objects and catalog data items. Fields that differ between the two, such as
  // maxarr and modflag, stay zero for the caller to set.
  KEVR_DATA_ITM r{};
  r.keyset = keyset;
  r.objid = objid;
  r.objnum = objnum;
  r.modid = modid;
  // The object's id within the module is the same number as its general id.
  r.modobjid = objid;
  r.objseq = objseq;
  r.calid = calid;
  put(r.itm_name, name);
  return r;
}

}  // namespace

// write_libdir writes a reference file under each of these names; the declared size 2 has to
// follow any change to the list.
const char* const kFallbackReferences[2] = {"kevr_ca_ref_dstkind.bin", "kevr_ca_ref_mstkind.bin"};

// Gathers the rows in local vectors, binds them all and saves once. Returns 0, or -1 with the
// reason in err.
int write_reference(const std::string& path, const Catalog& c, std::string* err) {
  auto settypes = rows_of<KEVR_CA_SET_TYPE>(c.setkinds, [](auto& r, const CatSetKind& k) {
    r.settype = k.settype;
    put(r.name, k.name);
  });
  auto scds = rows_of<KEVR_CA_SCD_ID>(c.secondaries, [](auto& r, const CatSecondary& s) {
    r.scdid = s.scdid;
    r.keytype = s.keytype;
    r.typeinfo = s.typeinfo;
    r.keysperpage = s.keysperpage;
    r.bufsize = s.bufsize;
    put(r.name, s.name);
  });
  auto sets = rows_of<KEVR_CA_SET_ID>(c.sets, [](auto& r, const CatSet& s) {
    r.setid = s.setid;
    r.settype = s.settype;
    put(r.name, s.name);
  });
  auto mods = rows_of<KEVR_CA_MOD_ID>(c.modules, [](auto& r, const CatModule& m) {
    r.modid = m.modid;
    r.setid = m.setid;
    r.modbit = m.modbit;
    r.bufsize = m.bufsize;
    put(r.name, m.name);
  });
  auto objs = rows_of<KEVR_CA_OBJ_ID>(c.objtypes, [](auto& r, const CatObjType& t) {
    r.objid = t.objid;
    r.kind = t.kind;
    r.arrtype = t.arrtype;
    r.subtype = t.subtype;
    put(r.name, t.name);
  });
  // One calendar feeds three arrays with different keys. They are built side by side but sorted
  // separately when bound, so equal positions no longer belong to the same calendar afterwards;
  // the codes and letters in the rows are what links them.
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
  // Reserves for the module objects; the catalog's data items appended below may make the vector
  // grow, which is harmless because nothing points into it before bind.
  items.reserve(c.objects.size());
  for (const CatModObject& o : c.objects) {
    // A binary search, valid because the catalog keeps its modules sorted by modid.
    auto mod = std::lower_bound(c.modules.begin(), c.modules.end(), o.modid,
                                [](const CatModule& m, int id) { return m.modid < id; });
    // lower_bound gives the first module not below the id, which may be another one: with modules
    // 10 and 20, id 15 lands on 20. The equality test catches this, and the row gets keyset 0. On
    // a match the keyset is the module's set id.
    KEVR_DATA_ITM r = data_item(mod != c.modules.end() && mod->modid == o.modid ? mod->setid : 0, o.objtype,
                                o.objnum, o.modid, o.objseq, o.calid, o.name);
    r.maxarr = o.maxarr;
    // Both kinds of row share one array after sorting, and this flag is what tells a module's
    // object from a data item of the item layer.
    put(r.modflag, "Y");
    items.push_back(r);
  }
  // These rows name their keyset directly, so no module lookup is needed. They leave maxarr at
  // zero.
  for (const CatDataItem& d : c.dataitems) {
    KEVR_DATA_ITM r = data_item(d.keyset, d.objid, d.objnum, d.modid, d.objseq, d.calid, d.item);
    r.*KEVR_DATA_ITM_LINKCOPY = d.linkcopy;
    put(r.*KEVR_DATA_ITM_RANGETYPE, d.rangetype);
    put(r.fiscal, d.fiscal);
    put(r.modflag, "N");
    items.push_back(r);
  }
  // Kept in a local variable, as the binds below store pointers into its vectors.
  ItemRows it = item_rows(c);

  const CatLimits& l = c.limits;
  // Release, version and parameters are single-row arrays; vectors of one element let bind treat
  // them like the rest.
  std::vector<KEVR_DB_RLSE> rlse(1);
  put(rlse[0].ref_versn, l.refversion);
  put(rlse[0].rlse_versn, l.release);
  std::vector<KEVR_REF_VERSN> versn(1);
  // The same string as ref_versn in the release row, taken from one source so that the two cannot
  // disagree.
  put(versn[0].versn, l.refversion);
  std::vector<KEVR_OVU_PARMS> parms(1);
  KEVR_OVU_PARMS& p = parms[0];
  // The limits repeat those init_file_text prints, so a limit added to one output should be
  // considered for the other.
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

  // Zeroed first, so a field that is not bound below holds a null pointer and not a stray one.
  KEVR_CA_REF ref{};
  RefImage img;
  // Must come before the first bind, because the fields point into the storage reserved here.
  img.reserve();
  // From here on the vectors belong to the image: bind sorts them in place and keeps their
  // addresses, so rows must not be added or removed before the save.
  img.bind(&ref, settypes, ref.kevr_ca_set_type_arr, ref.kevr_ca_set_type);
  img.bind(&ref, scds, ref.kevr_ca_scd_id_arr, ref.kevr_ca_scd_id);
  img.bind(&ref, sets, ref.kevr_ca_set_id_arr, ref.kevr_ca_set_id);
  img.bind(&ref, mods, ref.kevr_ca_mod_id_arr, ref.kevr_ca_mod_id);
  img.bind(&ref, objs, ref.kevr_ca_obj_id_arr, ref.kevr_ca_obj_id);
  img.bind(&ref, cals, ref.kevr_ca_cal_arr, ref.kevr_ca_cal);
  img.bind(&ref, calids, ref.kevr_ca_cal_id_arr, ref.kevr_ca_cal_id);
  img.bind(&ref, freqs, ref.kevr_ca_cal_freq_arr, ref.kevr_ca_cal_freq);
  // Module objects and data items are sorted together here, whatever order they were appended in.
  img.bind(&ref, items, ref.kevr_data_itm_arr, ref.kevr_data_itm);
  img.bind(&ref, it.itmmods, ref.kevr_ca_itm_mod_arr, ref.kevr_ca_itm_mod);
  img.bind(&ref, it.apps, ref.kevr_itm_app_arr, ref.kevr_itm_app);
  img.bind(&ref, it.types, ref.kevr_itm_type_arr, ref.kevr_itm_type);
  img.bind(&ref, it.cals, ref.kevr_itm_cal_arr, ref.kevr_itm_cal);
  img.bind(&ref, it.keysets, ref.kevr_keyset_arr, ref.kevr_keyset);
  img.bind(&ref, it.entclasses, ref.kevr_ent_class_arr, ref.kevr_ent_class);
  img.bind(&ref, it.keytypes, ref.kevr_keytype_info_arr, ref.kevr_keytype_info);
  img.bind(&ref, it.elems, ref.kevr_keytype_elem_arr, ref.kevr_keytype_elem);
  img.bind(&ref, it.maps, ref.kevr_keytype_map_arr, ref.kevr_keytype_map);
  img.bind(&ref, it.keyitems, ref.kevr_keytype_itm_arr, ref.kevr_keytype_itm);
  img.bind(&ref, it.groups, ref.kevr_grp_info_arr, ref.kevr_grp_info);
  img.bind(&ref, it.grpstructs, ref.kevr_grp_struct_arr, ref.kevr_grp_struct);
  img.bind(&ref, it.infos, ref.kevr_itm_info_arr, ref.kevr_itm_info);
  img.bind(&ref, it.mbrs, ref.kevr_itm_mbr_arr, ref.kevr_itm_mbr);
  img.bind(&ref, it.structmbrs, ref.kevr_struct_mbr_arr, ref.kevr_struct_mbr);
  img.bind(&ref, it.keysetitems, ref.kevr_keyset_itm_arr, ref.kevr_keyset_itm);
  img.bind(&ref, it.grpmbrs, ref.kevr_grp_mbr_arr, ref.kevr_grp_mbr);
  img.bind(&ref, it.dervs, ref.kevr_data_itm_derv_arr, ref.kevr_data_itm_derv);
  img.bind(&ref, it.srcs, ref.kevr_itm_src_arr, ref.kevr_itm_src);
  img.bind(&ref, it.params, ref.kevr_itm_param_arr, ref.kevr_itm_param);
  img.bind(&ref, it.xrefs, ref.kevr_itm_param_xref_arr, ref.kevr_itm_param_xref);
  img.bind(&ref, it.rels, ref.kevr_itm_rel_arr, ref.kevr_itm_rel);
  img.bind(&ref, rlse, ref.kevr_db_rlse_arr, ref.kevr_db_rlse);
  img.bind(&ref, versn, ref.kevr_ref_versn_arr, ref.kevr_ref_versn);
  img.bind(&ref, parms, ref.kevr_ovu_parms_arr, ref.kevr_ovu_parms);
  // Set by hand because this reference is assembled in memory and not read from a file.
  ref.loaded = 1;
  // The arrays are this function's own; the reference is never freed.
  if (kevr_caref_save(path.c_str(), &ref, 0) != 0) {  // 0: big-endian
    *err = "cannot write the reference file " + path;
    // The library's own report is appended when there is one; otherwise the message ends with the
    // path.
    if (err_msg[0] != 0) *err += ": " + std::string(err_msg);
    return -1;
  }
  return 0;
}

}  // namespace kevr_dbb
