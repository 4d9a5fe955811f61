// Reference lookups: the keyset of a set of fields (exact field sets,
// ambiguity, wildcards, a second and larger reference), the keysets of an
// item, object types, item types, module rows and the structure member of an
// item.
#include "itm_fixture.h"

using namespace itmtest;

namespace {

class RefTest : public ItmTest {
 protected:
  Ref ref;

  // The wanted fields as an array of keyset-item records; released by the test.
  KEVR_ARRAY* wanted(const std::vector<std::pair<const char*, const char*>>& fields) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, 443, 0, int(fields.size()), int(sizeof(KEVR_KEYSET_ITM)), nullptr), 0);
    auto* rows = static_cast<KEVR_KEYSET_ITM*>(a->arr);
    for (size_t i = 0; i < fields.size(); ++i) rows[i] = ksitm(-1, fields[i].first, fields[i].second);
    a->num = int(fields.size());
    return a;
  }
  // The keyset found for the fields, or the lookup's result when it is not 0.
  int lookup(const std::vector<std::pair<const char*, const char*>>& fields) {
    KEVR_ARRAY* a = wanted(fields);
    KEVR_KEYSET* row = nullptr;
    const int rc = kevr_ref_keyset_lookup(a, ref.get(), &row);
    int out = rc;
    if (rc == 0) {
      out = row->keyset;
      for (int i = 0; i < a->num; ++i) EXPECT_EQ(static_cast<KEVR_KEYSET_ITM*>(a->arr)[i].keyset, out);
    } else {
      EXPECT_EQ(row, nullptr);
    }
    kevr_obj_free_arr(&a, 0);
    return out;
  }
};

TEST_F(RefTest, KeysetOfAFieldSet) {
  // Keysets: 1 {CURCD=USD}, 2 {CURCD=CAD}, 3 {CURCD=USD, POPSRC=D}, 4 and 5
  // both {FREQ=M}, 6 {POPSRC=*}.
  ref.set(kKeyset, std::vector<KEVR_KEYSET>{keyset(1, "USD"), keyset(2, "CAD"), keyset(3, "USD.D"),
                                            keyset(4, "M1"), keyset(5, "M2"), keyset(6, "ANY")});
  ref.set(kKeysetItm, std::vector<KEVR_KEYSET_ITM>{
                          ksitm(2, "CURCD", "CAD"), ksitm(1, "CURCD", "USD"), ksitm(3, "CURCD", "USD"),
                          ksitm(4, "FREQ", "M"), ksitm(5, "FREQ", "M"), ksitm(3, "POPSRC", "D"),
                          ksitm(6, "POPSRC", "*")});
  struct Case {
    std::vector<std::pair<const char*, const char*>> fields;
    int want;
  };
  const Case cases[] = {
      {{{"CURCD", "USD"}}, 1},                   // keyset 3 holds more fields
      {{{"CURCD", "CAD"}}, 2},
      {{{"CURCD", "USD"}, {"POPSRC", "D"}}, 3},  // two fields, one keyset
      {{{"POPSRC", "D"}, {"CURCD", "USD"}}, 3},  // in either order
      {{{"FREQ", "M"}}, -2},                     // two keysets hold exactly this field
      {{{"CURCD", "EUR"}}, -2},                  // none holds it
      {{{"CURCD", "*"}}, -2},                    // the wildcard matches 1 and 2
      {{{"POPSRC", "Q"}}, 6},                    // a stored wildcard matches any value
      {{{"CURCD", "CAD"}, {"POPSRC", "D"}}, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(c.fields), c.want) << c.fields[0].first << "=" << c.fields[0].second;
}

TEST_F(RefTest, KeysetLookupAfterALargerReference) {
  ref.set(kKeyset, std::vector<KEVR_KEYSET>{keyset(1, "A")});
  ref.set(kKeysetItm, std::vector<KEVR_KEYSET_ITM>{ksitm(1, "F", "A")});
  EXPECT_EQ(lookup({{"F", "A"}}), 1);

  // A second reference with many more keysets: the counts follow it.
  std::vector<KEVR_KEYSET> keysets;
  std::vector<KEVR_KEYSET_ITM> items;
  for (int k = 1; k <= 500; ++k) keysets.push_back(keyset(k, "K"));
  char values[500][8];
  for (int k = 1; k <= 500; ++k) std::snprintf(values[k - 1], sizeof values[k - 1], "V%03d", k);
  for (int k = 1; k <= 500; ++k) items.push_back(ksitm(k, "F", values[k - 1]));
  for (int k = 1; k <= 500; ++k) items.push_back(ksitm(k, "G", "X"));
  ref.set(kKeyset, keysets);
  ref.set(kKeysetItm, items);
  EXPECT_EQ(lookup({{"F", "V499"}, {"G", "X"}}), 499);
  EXPECT_EQ(lookup({{"G", "X"}, {"F", "V007"}}), 7);
  EXPECT_EQ(lookup({{"F", "V499"}}), -2);  // every keyset holds two fields
}

TEST_F(RefTest, KeysetsOfAnItem) {
  ref.set(kDataItm, std::vector<KEVR_DATA_ITM>{ditm(1, "BOTH"), ditm(1, "PRC"), ditm(2, "PRC"), ditm(7, "PRC"),
                                               ditm(3, "ZLAST"), ditm(4, "ZLAST")});
  ref.set(kDataItmDerv, std::vector<KEVR_DATA_ITM_DERV>{dderv(9, "BOTH", 2), dderv(5, "DERIVED", 2),
                                                        dderv(6, "DERIVED", 3)});
  struct Case {
    const char* name;
    int count;
    std::vector<int> keysets;
  };
  const Case cases[] = {
      {"PRC", 3, {1, 2, 7}}, {"ZLAST", 2, {3, 4}},  // the table's last rows
      {"DERIVED", 2, {5, 6}}, {"BOTH", 1, {1}},     // a stored item is not looked up as derived
      {"NONE", -6, {}},
  };
  for (const Case& c : cases) {
    KEVR_KEYSET_LIST* list = nullptr;
    EXPECT_EQ(kevr_ref_avail_keyset(ref.get(), c.name, nullptr, 0), c.count) << c.name;
    EXPECT_EQ(kevr_ref_avail_keyset(ref.get(), c.name, &list, 1), c.count) << c.name;
    std::vector<int> got;
    for (KEVR_KEYSET_LIST* n = list; n != nullptr; n = n->next) {
      EXPECT_EQ(n->keyset, n->keyset_end);
      got.push_back(n->keyset);
    }
    EXPECT_EQ(got, c.keysets) << c.name;
    kevr_ref_free_keyset_list(&list);
  }
  EXPECT_EQ(kevr_ref_avail_keyset(nullptr, "PRC", nullptr, 0), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 1332));
}

TEST_F(RefTest, SmallLookups) {
  KEVR_CA_OBJ_ID o1{}, o2{}, o3{};
  o1.objid = 10, o1.kind = 3;
  o2.objid = 20, o2.kind = 2;
  o3.objid = 20, o3.kind = 5;  // a duplicate id: the first row answers
  ref.set(kObjId, std::vector<KEVR_CA_OBJ_ID>{o1, o2, o3});
  int type = 0;
  EXPECT_EQ(kevr_ref_objtype_lookup(ref.get(), 20, &type), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(kevr_ref_objtype_lookup(ref.get(), 30, &type), -2);

  KEVR_ITM_INFO a = info("BEGDT", 2, 4), b = info("PRC", 1, 4);
  put(a.itm_type, "EB");
  ref.set(kItmInfo, std::vector<KEVR_ITM_INFO>{a, b});
  char code[8] = "";
  EXPECT_EQ(kevr_ref_itmtype_lookup(ref.get(), "BEGDT", code), 0);
  EXPECT_STREQ(code, "EB");
  EXPECT_EQ(kevr_ref_itmtype_lookup(ref.get(), "ENDDT", code), -2);

  KEVR_CA_MOD_ID* mod = reinterpret_cast<KEVR_CA_MOD_ID*>(1);
  EXPECT_EQ(kevr_ref_mod_id_lookup(ref.get(), 202, &mod), -2);
  EXPECT_EQ(mod, nullptr);
  EXPECT_EQ(kevr_ref_mod_id_lookup(ref.get(), 202, nullptr), -1);
  KEVR_CA_ITM_MOD* itmmod = nullptr;
  EXPECT_EQ(kevr_ref_itmmod_lookup(nullptr, 5010, &itmmod), -1);
}

TEST_F(RefTest, StructureMemberOfAnItemBuildsItsIndexOnce) {
  auto member = [](int keyseq, const char* st, const char* name) {
    KEVR_STRUCT_MBR r{};
    r.keyseq = keyseq;
    put(r.struct_name, st);
    put(r.itm_name, name);
    return r;
  };
  ref.set(kStructMbr, std::vector<KEVR_STRUCT_MBR>{member(1, "NAMES", "NAMEDT"), member(0, "NAMES", "TICKER"),
                                                   member(1, "SHARES", "SHRSDT"), member(0, "SHARES", "SHROUT"),
                                                   member(0, "ZLONG", "ABCDEFGHIJKLMNOPQRSTUVW")});
  ASSERT_EQ(ref->kevr_alt_struct_mbr, nullptr);
  KEVR_STRUCT_MBR* row = nullptr;
  EXPECT_EQ(kevr_ref_struct_mbr_alt_lookup(ref.get(), "SHROUT", &row), 0);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->struct_name, "SHARES");
  KEVR_STRUCT_MBR** built = ref->kevr_alt_struct_mbr;
  ASSERT_NE(built, nullptr);
  // A name longer than 23 characters is looked up by its first 23.
  EXPECT_EQ(kevr_ref_struct_mbr_alt_lookup(ref.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", &row), 0);
  EXPECT_STREQ(row->struct_name, "ZLONG");
  EXPECT_EQ(kevr_ref_struct_mbr_alt_lookup(ref.get(), "TICKER", &row), 0);
  EXPECT_STREQ(row->struct_name, "NAMES");
  EXPECT_EQ(kevr_ref_struct_mbr_alt_lookup(ref.get(), "NOSUCH", &row), -2);
  EXPECT_EQ(row, nullptr);
  EXPECT_EQ(ref->kevr_alt_struct_mbr, built);
}

}  // namespace
