// The item layer's rows of the catalog, as the reference file carries them:
// every row another row names exists, every group's item has a data item in
// the keyset the group reads it from, every keyset is found again from its
// fields alone, the keys fit their key records, and the series a data item
// names lie within its item module's counts. In a catalog of every set type,
// each data item names an object its module's configuration holds and each
// structure member lies on a field of the record it reads.
#include <filesystem>
#include <set>

#include "dbb_catalog.h"
#include "items/kevr_itm.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "merged/kevr_zmb.h"
#include "objects/kevr_cmp.h"
#include "objects/kevr_objects.h"
#include "objects/kevr_stored.h"
#include "records/kevr_records.h"
#include "roots/kevr_ref.h"
#include "storage/kevr_msg.h"

namespace {

class ItemCatalogTest : public kevr_testing::FreshLibraryTest {
 protected:
  ItemCatalogTest() : FreshLibraryTest("kevr_itemcat_", true) {}
  KEVR_CA_REF ref{};
  kevr_dbb::Catalog cat;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    init_library();
    kevr_dbb::InitOptions opt;
    for (int setid : {400, 420, 440, 460}) opt.index_sets.push_back(kevr_dbb::default_layout(setid));
    cat = kevr_dbb::catalog_for(opt);
    std::string err;
    ASSERT_EQ(kevr_dbb::write_reference(dir + "ref.bin", cat, &err), 0) << err;
    ASSERT_EQ(kevr_caref_load((dir + "ref.bin").c_str(), &ref), 0) << err_msg;
    ASSERT_EQ(kevr_caref_load_altindex(&ref), 0) << err_msg;
  }
  void TearDown() override {
    kevr_freeref(&ref);
    FreshLibraryTest::TearDown();
  }

  template <class Row>
  const Row* find(KEVR_ARRAY* a, const Row& key, KEVR_CMP_FN cmp) {
    const int at = kevr_bsearch(&key, a->arr, a->num, a->size, cmp, KEVR_SEARCH_EXACT);
    return at >= 0 ? static_cast<const Row*>(a->arr) + at : nullptr;
  }
  const KEVR_ITM_INFO* info(const std::string& name) {
    KEVR_ITM_INFO key{};
    std::snprintf(key.itm_name, sizeof key.itm_name, "%s", name.c_str());
    return find(ref.kevr_itm_info_arr, key, kevr_cmp_itm_info);
  }
  const KEVR_DATA_ITM* data(const std::string& name, int keyset) {
    KEVR_DATA_ITM key{};
    key.keyset = keyset;
    std::snprintf(key.itm_name, sizeof key.itm_name, "%s", name.c_str());
    return find(ref.kevr_data_itm_arr, key, kevr_cmp_data_itm);
  }
  const KEVR_DATA_ITM_DERV* derived(const std::string& name, int keyset) {
    KEVR_DATA_ITM_DERV key{};
    key.keyset = keyset;
    std::snprintf(key.itm_name, sizeof key.itm_name, "%s", name.c_str());
    return find(ref.kevr_data_itm_derv_arr, key, kevr_cmp_data_itm_derv);
  }
};

TEST_F(ItemCatalogTest, EveryApplicationIsServedByItsGroupsItemsAndDataItems) {
  const std::set<int> apps = {7, 20, 31, 32, 33, 34, 35, 36};
  std::set<int> seen;
  for (const kevr_dbb::CatApp& a : cat.apps) seen.insert(a.app_id);
  EXPECT_EQ(seen, apps);
  // The fixed groups the merged-database engine loads first.
  std::set<std::string> groups;
  for (const kevr_dbb::CatGroup& g : cat.groups) groups.insert(g.name);
  for (const char* g : {"STKHDR_ALL", "MSTKHDR_ALL", "TRS_MASTER", "TRS_ISSUE", "TRS_IDX", "MASTER", "MINDHDRG",
                        "MINDHDR", "INDHDRG", "INDHDR", "ZMB_SEC"})
    EXPECT_EQ(groups.count(g), 1u) << g;

  auto is_group = [&](int app, const std::string& name) {
    for (const kevr_dbb::CatGroup& g : cat.groups)
      if (g.app_id == app && g.name == name) return true;
    return false;
  };
  for (const kevr_dbb::CatGroup& g : cat.groups) {
    EXPECT_FALSE(g.items.empty()) << g.name;
    if (g.kind == "R" || g.kind == "I") {
      // A group of elements names groups of its application or items.
      EXPECT_EQ(g.seq, 0) << g.name;
      for (const std::string& name : g.items) EXPECT_TRUE(is_group(g.app_id, name) || info(name) != nullptr) << name;
      continue;
    }
    for (const std::string& name : g.items) {
      const KEVR_ITM_INFO* i = info(name);
      ASSERT_NE(i, nullptr) << g.name << " " << name;
      EXPECT_GT(i->len, 0) << name;
      // Items are read from the item's keyset, raised to the group's base.
      const int keyset = i->keyset < g.keyset_base ? i->keyset + g.keyset_base : i->keyset;
      const int ks = keyset;
      if (i->derived[0] == 'Y')
        EXPECT_NE(derived(name, ks), nullptr) << g.name << " " << name << " keyset " << ks;
      else
        EXPECT_NE(data(name, ks), nullptr) << g.name << " " << name << " keyset " << ks;
      KEVR_KEYSET key{};
      key.keyset = ks;
      EXPECT_NE(find(ref.kevr_keyset_arr, key, kevr_cmp_kevr_keyset), nullptr) << ks;
    }
  }
  // Every data item's object id has its object row, except the treasury and
  // merged objects, whose sets describe their own.
  for (int i = 0; i < ref.kevr_data_itm_arr->num; ++i) {
    const KEVR_DATA_ITM& d = ref.kevr_data_itm[i];
    if (d.modid >= 5000 && d.modid < 7000) continue;
    int kind = 0;
    EXPECT_EQ(kevr_ref_objtype_lookup(&ref, d.objid, &kind), 0) << d.itm_name;
  }
}

TEST_F(ItemCatalogTest, StructuresKeysetsKeysAndItemModulesAreConsistent) {
  // Structure members: their item exists and its value lies in the record.
  for (int i = 0; i < ref.kevr_struct_mbr_arr->num; ++i) {
    const KEVR_STRUCT_MBR& m = ref.kevr_struct_mbr[i];
    const KEVR_ITM_INFO* mi = info(m.itm_name);
    const KEVR_ITM_INFO* si = info(m.struct_name);
    ASSERT_NE(mi, nullptr) << m.itm_name;
    ASSERT_NE(si, nullptr) << m.struct_name;
    EXPECT_LE(m.*KEVR_STRUCT_MBR_OFFSET + mi->len, si->len) << m.struct_name << "." << m.itm_name;
    if (mi->itm_type[0] == 'E') {
      EXPECT_GT(m.keyseq, 0) << m.itm_name;  // begin and end members are key members
    }
    KEVR_STRUCT_MBR* found = nullptr;
    EXPECT_EQ(kevr_ref_struct_mbr_alt_lookup(&ref, m.itm_name, &found), 0);
    EXPECT_STREQ(found->struct_name, m.struct_name) << "an item is a member of one structure";
  }
  // Every keyset is found again from its fields alone (keyset 0 of the key
  // items has none).
  for (const kevr_dbb::CatKeyset& k : cat.keysets) {
    if (k.fields.empty()) continue;
    KEVR_ARRAY* w = nullptr;
    ASSERT_EQ(kevr_obj_init_arr(&w, 443, 0, int(k.fields.size()), int(sizeof(KEVR_KEYSET_ITM)), nullptr), 0);
    for (size_t f = 0; f < k.fields.size(); ++f) {
      auto& r = static_cast<KEVR_KEYSET_ITM*>(w->arr)[f];
      std::snprintf(r.itm_name, sizeof r.itm_name, "%s", k.fields[f].first.c_str());
      std::snprintf(r.value, sizeof r.value, "%s", k.fields[f].second.c_str());
      EXPECT_NE(info(k.fields[f].first), nullptr) << k.fields[f].first;
    }
    w->num = int(k.fields.size());
    KEVR_KEYSET* row = nullptr;
    EXPECT_EQ(kevr_ref_keyset_lookup(w, &ref, &row), 0) << k.keyset;
    if (row != nullptr) {
      EXPECT_EQ(row->keyset, k.keyset);
    }
    kevr_obj_free_arr(&w, 0);
  }
  // Key items fit their key records, and each application has its default.
  EXPECT_EQ(kevr_itm_check_keys(&ref), 0) << err_msg;
  for (const kevr_dbb::CatApp& a : cat.apps) {
    int defaults = 0;
    for (int i = 0; i < ref.kevr_keytype_info_arr->num; ++i)
      defaults += ref.kevr_keytype_info[i].app_id == a.app_id && ref.kevr_keytype_info[i].dflt[0] == 'Y';
    EXPECT_EQ(defaults, 1) << a.app_id;
  }
  // The series a data item names lie within its item module's counts.
  for (int i = 0; i < ref.kevr_data_itm_arr->num; ++i) {
    const KEVR_DATA_ITM& d = ref.kevr_data_itm[i];
    KEVR_CA_ITM_MOD* m = nullptr;
    if (kevr_ref_itmmod_lookup(&ref, d.modid, &m) != 0) continue;
    const int kind = d.objid == 2031 || d.objid == 3005   ? 0
                     : d.objid == 2033 || d.objid == 3006 ? 1
                     : d.objid == 2035 || d.objid == 2037 ? 3
                     : d.objid == 2036 || d.objid == 2038 ? 4
                                                          : 2;
    EXPECT_LE(d.objnum, m->objcnt[2 * kind] + m->objcnt[2 * kind + 1]) << d.itm_name;
  }
  // Derived items: their sources are data items of the source keyset, their
  // parameters exist, in places 1, 2, ...; related items are items of a group.
  for (const kevr_dbb::CatSource& x : cat.sources) {
    EXPECT_NE(derived(x.item, x.keyset), nullptr) << x.item;
    EXPECT_NE(data(x.source, x.source_keyset), nullptr) << x.item << " reads " << x.source;
  }
  for (const kevr_dbb::CatParamRef& x : cat.paramrefs) {
    EXPECT_NE(derived(x.item, x.keyset), nullptr) << x.item;
    KEVR_ITM_PARAM key{};
    std::snprintf(key.param, sizeof key.param, "%s", x.param.c_str());
    EXPECT_NE(find(ref.kevr_itm_param_arr, key, kevr_cmp_itm_param), nullptr) << x.param;
    EXPECT_GE(x.pos, 1) << x.item;
  }
  for (const kevr_dbb::CatRelation& r : cat.relations) {
    EXPECT_NE(info(r.parent), nullptr) << r.parent;
    EXPECT_TRUE(r.type == "FN" || r.type == "DC") << r.type;
    bool offered = false;
    for (const kevr_dbb::CatGroup& g : cat.groups)
      for (const std::string& name : g.items) offered = offered || name == r.item;
    EXPECT_TRUE(offered) << r.item;
  }
  // The fiscal items name the fiscal-year items of their calendars.
  for (auto [calid, fyr] : {std::pair{300, "FYRA"}, std::pair{310, "FYRQ"}, std::pair{400, "FYRS"}}) {
    const KEVR_DATA_ITM* d = data(fyr, 1);
    ASSERT_NE(d, nullptr) << fyr;
    EXPECT_EQ(d->calid, calid);
    EXPECT_STREQ(d->fiscal, "F");
  }
}

}  // namespace

// The data items of a catalog holding every set type bind each item to an
// object its module's configuration holds: the module, an object of the
// item's object id at the item's place among them, on the item's calendar.
kevr_dbb::Catalog every_set_type() {
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(kevr_dbb::Description{});
  opt.with_qtn = true;
  opt.zmb_set = true;
  return kevr_dbb::catalog_for(opt);
}

TEST(ItemCatalogConfiguration, DataItemsNameObjectsTheirModulesHold) {
  const kevr_dbb::Catalog cat = every_set_type();
  auto has_set = [&](int setid) {
    for (const kevr_dbb::CatSet& s : cat.sets)
      if (s.setid == setid) return true;
    return false;
  };
  auto has_module = [&](int modid) {
    for (const kevr_dbb::CatModule& m : cat.modules)
      if (m.modid == modid) return true;
    return false;
  };
  for (int setid : {10, 20, 200, 250, 400, 420, 440, 460}) EXPECT_TRUE(has_set(setid)) << setid;
  std::set<int> unbound;
  int bound = 0;
  for (const kevr_dbb::CatDataItem& d : cat.dataitems) {
    SCOPED_TRACE(d.item + " keyset " + std::to_string(d.keyset) + " module " + std::to_string(d.modid));
    if (!has_module(d.modid)) {
      unbound.insert(d.modid);
      continue;
    }
    const kevr_dbb::CatModObject* at = nullptr;
    int n = 0;
    for (const kevr_dbb::CatModObject& o : cat.objects)
      if (o.modid == d.modid && o.objtype == d.objid && ++n == d.objnum) at = &o;
    ASSERT_NE(at, nullptr) << "object " << d.objid << " #" << d.objnum << " of " << n;
    EXPECT_EQ(at->calid, d.calid);
    ++bound;
  }
  EXPECT_GT(bound, 100);
  // Only the treasury items stay unbound: their set is not in this catalog,
  // and the global series (6002, and the merged set's exchange rates 5500)
  // are read from the global file of the root; so are the merged set's
  // reference codes and numbers from its cross-reference file (5600).
  for (int modid : unbound)
    EXPECT_TRUE(modid == 6002 || modid == ZMB_GLOBAL_ID || modid == ZMB_XPF_REF_ID ||
                (modid >= 6000 && modid < 7000 && !has_set(100)))
        << modid;
}

// A structure item is as wide as the record it reads, and each member lies
// on a field of the record's description of the member's kind: a number on
// one of the field's numbers, a text at the start of a text field it fits.
TEST(ItemCatalogConfiguration, StructureMembersMatchTheRecordsTheyRead) {
  const kevr_dbb::Catalog cat = every_set_type();
  auto item = [&](const std::string& name) -> const kevr_dbb::CatItem* {
    for (const kevr_dbb::CatItem& i : cat.items)
      if (i.name == name) return &i;
    return nullptr;
  };
  int checked = 0;
  for (const kevr_dbb::CatStructMember& m : cat.members) {
    SCOPED_TRACE(m.structure + "." + m.item);
    const kevr_dbb::CatItem* s = item(m.structure);
    const kevr_dbb::CatItem* i = item(m.item);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(i, nullptr);
    const KEVR_REC_DESC* d = kevr_rec_find(s->type);
    ASSERT_NE(d, nullptr) << "record type " << s->type;
    EXPECT_EQ(s->len, d->size) << "record type " << s->type;
    const KEVR_REC_FIELD* f = nullptr;
    for (int k = 0; k < d->nfields; ++k)
      if (m.offset >= d->fields[k].offset && m.offset < d->fields[k].offset + d->fields[k].width * d->fields[k].count)
        f = &d->fields[k];
    ASSERT_NE(f, nullptr) << "offset " << m.offset;
    switch (i->type) {
      case KEVR_ELEM_TEXT:
        EXPECT_EQ(f->kind, KEVR_FK_TEXT) << f->name;
        EXPECT_EQ(m.offset, f->offset) << f->name;
        EXPECT_LE(i->len, f->width) << f->name;
        break;
      case KEVR_ELEM_INT:
      case KEVR_ELEM_FLOAT:
      case KEVR_ELEM_DOUBLE: {
        const int kind = i->type == KEVR_ELEM_INT     ? KEVR_FK_INT
                         : i->type == KEVR_ELEM_FLOAT ? KEVR_FK_FLOAT
                                                      : KEVR_FK_DOUBLE;
        EXPECT_EQ(f->kind, kind) << f->name;
        EXPECT_EQ(i->len, f->width) << f->name;
        EXPECT_EQ((m.offset - f->offset) % f->width, 0) << f->name;
        break;
      }
      default: ADD_FAILURE() << "element type " << i->type;
    }
    ++checked;
  }
  EXPECT_GT(checked, 50);
}
