// Data-item lookups over a structure bound by hand: the cached object of a
// row, modules not allocated, item numbers and securities outside the tables,
// security keysets, and the data-group and cross-reference lookups.
#include <string>

#include "zmb_fixture.h"

namespace zmbtest {
namespace {

// Each test starts from an initialised structure with a reference attached, hangs on it just the
// tables its lookup reads, and checks the return code together with the output. Data-item lookups
// go from a row (name, keyset) to a module, then to a slot in that module's table, and a hit is
// stored in the row's objptr. The codes tell the failures apart: -7 for a slot with no object, -2
// for a missing row, name or group or an unknown module, -1 for a request that is refused. The
// structure borrows the fixture's arrays, so these must outlive the calls.
class LookupTest : public ZmbTest {
 protected:
  KEVR_CA_REF ref{};
  KEVR_ZMB zmb{};
  KEVR_TIMESERIES* tab[2] = {};

  void SetUp() override {
    ZmbTest::SetUp();
    // The reference is attached after this call, so nothing the initialisation does to the
    // structure can undo it.
    kevr_zmb_init_struct(&zmb);
    zmb.ca_ref = &ref;
  }

  // The reference's data-item table, sorted by name and keyset.
  void items(std::initializer_list<KEVR_DATA_ITM> rows) {
    // The copy below has no bound and nothing sorts the rows, so callers pass at most ten, already
    // in name and keyset order.
    KEVR_ARRAY* a = array(444, 10, int(sizeof(KEVR_DATA_ITM)));
    int i = 0;
    for (const KEVR_DATA_ITM& r : rows) static_cast<KEVR_DATA_ITM*>(a->arr)[i++] = r;
    a->num = i;
    ref.kevr_data_itm_arr = a;
    // Both members refer to the same storage, so a pointer cached by a lookup is visible through
    // row().
    ref.kevr_data_itm = static_cast<KEVR_DATA_ITM*>(a->arr);
  }
  static KEVR_DATA_ITM item(const char* name, int keyset, int modid, int objid, int itmnum) {
    KEVR_DATA_ITM r{};
    r.keyset = keyset;
    r.modid = modid;
    r.objid = objid;
    r.objnum = itmnum;
    // The record starts zeroed and its last byte is never copied to, so a name that is too long is
    // cut but still terminated.
    std::strncpy(r.itm_name, name, sizeof r.itm_name - 1);
    return r;
  }
  KEVR_DATA_ITM& row(int i) { return ref.kevr_data_itm[i]; }

  // Two double series in des_ann.
  void bind_des_ann() {
    tab[0] = series(KEVR_ELEM_DOUBLE, 8, 4);
    tab[1] = series(KEVR_ELEM_DOUBLE, 8, 4);
    zmb.des_ann.item_ts = tab;
    zmb.des_ann.num_item = 2;
  }
  // A security list of `n` records, sequence numbers 1..n, IIDs "01".., and
  // a security part of `n` slots with a sechist array each.
  std::vector<KEVR_ARRAY*> hist;
  void bind_securities(int n) {
    zmb.descrip.seclist_arr = array(KEVR_ZMB_SECURITY_NUM, n + 1, KEVR_ZMB_SECURITY_SIZE);
    for (int i = 0; i < n; ++i) {
      KEVR_ZMB_SECURITY& rec = static_cast<KEVR_ZMB_SECURITY*>(zmb.descrip.seclist_arr->arr)[i];
      rec.iidseq = i + 1;
      std::snprintf(rec.iid, sizeof rec.iid, "%02d", (i + 1) % 100);  // two digits: n stays below 100
      hist.push_back(key_rows(4, {}));
    }
    zmb.descrip.seclist_arr->num = n;
    zmb.sec.maxsec = n;
    // The pointer is taken only after the last push_back, because growth of the vector would move
    // its storage. A second call in the same test would append to hist and leave the slots
    // pointing at the earlier arrays.
    zmb.sec.sechist_arr = hist.data();
  }
};

// The first call finds row 0 but no series table, so it returns -7 and leaves objptr null. The
// failure is not remembered: once the table is bound, item number 2 resolves to tab[1] and is
// cached.
TEST_F(LookupTest, ItemOfAModuleNotAllocatedIsRetriedAtTheNextLookup) {
  items({item("SALE", 1, ZMB_DES_ANN_ID, 2031, 2)});
  int index = -1;
  EXPECT_EQ(kevr_data_itm_lookup("SALE", 1, &zmb, &index), -7);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(row(0).objptr, nullptr);
  bind_des_ann();
  EXPECT_EQ(kevr_data_itm_lookup("SALE", 1, &zmb, &index), 0);
  EXPECT_EQ(row(0).objptr, tab[1]);
  EXPECT_TRUE(nothing_reported());
}

TEST_F(LookupTest, ItemNumbersAddressTheSeriesTable) {
  bind_des_ann();
  struct Case {
    int itmnum;
    int result;
    KEVR_TIMESERIES* obj;
  };
  // Numbers count from one and 0 is taken as 1, so 2 gives tab[1], while 3 exceeds num_item and
  // gives -7.
  for (const Case c : {Case{0, 0, tab[0]}, Case{1, 0, tab[0]}, Case{2, 0, tab[1]}, Case{3, -7, nullptr}}) {
    // A non-null start value shows that the lookup itself clears the output when it misses.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(kevr_zmb_item_mod_lookup(&zmb.des_ann, 2031, c.itmnum, &obj), c.result) << c.itmnum;
    EXPECT_EQ(obj, c.obj) << c.itmnum;
  }
  void* obj;
  EXPECT_EQ(kevr_zmb_item_mod_lookup(&zmb.des_ann, 2033, 1, &obj), -7);  // no integer series
  // An object id the module does not know is an error with a report, unlike 2033, which is known
  // but has no table.
  EXPECT_EQ(kevr_zmb_item_mod_lookup(&zmb.des_ann, 2099, 1, &obj), -1);
  EXPECT_TRUE(reported(9999, 303));
  EXPECT_EQ(kevr_zmb_item_mod_lookup(&zmb.des_ann, 2031, -1, &obj), -1);
  EXPECT_TRUE(reported(9999, 1332));
}

TEST_F(LookupTest, AbsentRowsAndUnknownModulesGiveMinusTwoWithoutAReport) {
  items({item("SALE", 1, 5555, 2031, 1)});
  int index = 42;
  EXPECT_EQ(kevr_data_itm_lookup("SALE", 2, &zmb, &index), -2);
  // A missed row leaves the caller's index untouched.
  EXPECT_EQ(index, 42);
  int dummy = 7;
  row(0).objptr = &dummy;
  EXPECT_EQ(kevr_zmb_pointer_construction(&zmb, &row(0)), -2);
  // With module id 5555 unknown, the pointer already in the row is kept rather than cleared.
  EXPECT_EQ(row(0).objptr, &dummy);
  EXPECT_TRUE(nothing_reported());
  // This call does leave a message, so it has to come after the check that nothing was reported.
  EXPECT_EQ(kevr_data_itm_obj_lookup("NONE", 1, &zmb), nullptr);
  EXPECT_NE(std::string(err_msg).find("kevr_data_itm_obj_lookup (not found)"), std::string::npos);
}

TEST_F(LookupTest, SecurityItemsFollowTheKeysetAndStayInsideTheSlots) {
  bind_securities(2);
  items({item("SECHIST", 0, ZMB_SEC_ID, 2020, 0), item("SECHIST", 52, ZMB_SEC_ID, 2020, 0)});
  int index;
  // Keyset 52 is sequence number 2 (52 - 51 + 1), which is slot 1 of the zero-based table.
  EXPECT_EQ(kevr_data_itm_lookup("SECHIST", 52, &zmb, &index), 0);
  EXPECT_EQ(row(index).objptr, hist[1]);
  // Keyset 0 reaches the security lookup with sequence number 0: no slot.
  EXPECT_EQ(kevr_data_itm_lookup("SECHIST", 0, &zmb, &index), -7);
  void* obj;
  EXPECT_EQ(kevr_zmb_sec_iid_lookup(&zmb.sec, 2020, 0, 3, &obj), -7);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(kevr_zmb_sec_iid_lookup(&zmb.sec, 2020, 0, 2, &obj), 0);
}

TEST_F(LookupTest, SecurityKeysetsBelow51OrBeyondTheListFailAfterTheirLine) {
  bind_securities(2);  // seclist_arr of capacity 3
  struct Case {
    int keyset;
    const char* line;
  };
  // The keyset minus 51 is the zero-based list index. The upper check is against the capacity, 3,
  // not the two records in use.
  const Case cases[] = {{50, "Error - Negtive index (keyset 50 - 51 = -1)\n"},
                        {54, "Error - Index (keyset 54 - 51 = 3) greater than seclist_arr maxarr\n"}};
  for (const Case& c : cases) {
    int seq = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_zmb_iid_seq_num_lookup(&zmb.descrip, c.keyset, &seq, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  int seq = 0;
  char iid[4];
  EXPECT_EQ(kevr_zmb_iid_seq_num_lookup(&zmb.descrip, 52, &seq, iid), 0);
  EXPECT_EQ(seq, 2);
  EXPECT_STREQ(iid, "02");
  int keyset = 0;
  EXPECT_EQ(kevr_zmb_iid_keyset_lookup(&zmb.descrip, "02", &keyset, &seq), 0);
  EXPECT_EQ(keyset, 52);
  // The id must match in full: "0" is a prefix of both "01" and "02" and still finds nothing.
  EXPECT_EQ(kevr_zmb_iid_keyset_lookup(&zmb.descrip, "0", &keyset, &seq), -2);
}

TEST_F(LookupTest, HgicArraysCountFromZeroWithinTheirCount) {
  KEVR_ARRAY* h[] = {key_rows(4, {}), key_rows(4, {})};
  zmb.info.hgic_arr = h;
  zmb.info.num_hgic = 2;
  void* obj;
  // Number 1 is the second array here, whereas for item series it is the first.
  EXPECT_EQ(kevr_zmb_info_lookup(&zmb.info, KEVR_ZMB_HGIC_OBJID, 1, &obj), 0);
  EXPECT_EQ(obj, h[1]);
  EXPECT_EQ(kevr_zmb_info_lookup(&zmb.info, KEVR_ZMB_HGIC_OBJID, 2, &obj), -7);
}

TEST_F(LookupTest, OverflowArraysOfItemModulesOnly) {
  KEVR_ARRAY* of = key_rows(4, {});
  zmb.des_ann.of_ftnt_arr = of;
  KEVR_DATA_ITM r = item("X", 1, ZMB_DES_ANN_ID, 2037, 1);
  EXPECT_EQ(kevr_zmb_overflow_lookup(&zmb, &r), of);
  // The same module with another object, or the same kind of request on the security module, gives
  // null and not the bound footnote array.
  r.objid = 2032;
  EXPECT_EQ(kevr_zmb_overflow_lookup(&zmb, &r), nullptr);
  r = item("X", 1, ZMB_SEC_ID, 2031, 1);
  EXPECT_EQ(kevr_zmb_overflow_lookup(&zmb, &r), nullptr);
}

TEST_F(LookupTest, ReferencePartTablesAreCheckedAgainstTheirCounts) {
  KEVR_ARRAY* codes[] = {key_rows(2, {})};
  zmb.xpf_ref.refcode_arr = codes;
  zmb.xpf_ref.num_refcode = 1;
  void* obj;
  // Number 0 reaches the only table, as it does for item series; 2 is past the count of 1.
  EXPECT_EQ(kevr_zmb_xpfref_lookup(&zmb.xpf_ref, 2060, 0, &obj), 0);
  EXPECT_EQ(kevr_zmb_xpfref_lookup(&zmb.xpf_ref, 2060, 2, &obj), -7);
  EXPECT_EQ(kevr_zmb_xpfref_lookup(&zmb.xpf_ref, 2061, 1, &obj), -7);  // refnum not loaded
  EXPECT_EQ(kevr_zmb_global_lookup(&zmb.global, 2074, 1, &obj), -7);
}

// Data-group key rows: group name, key item name, role.
struct KeyRowText {
  // The three fields add up to 52 bytes, the record size given to the key array, so the rows can
  // be copied in as one block.
  char group[24];
  char item[24];
  char role[4];
};

// Of the five BETA rows, B1 and then B3 set the primary key and the later one stays. KY goes to
// the second list, EB to the fourth, and the unknown role ZZ to none. The ALPHA and GAMMA rows on
// either side must not leak in.
TEST_F(LookupTest, DataGroupKeysByRoleWithTheLaterPrimaryKey) {
  KEVR_ARRAY* keys = array(352, 10, 52);
  const KeyRowText rows[] = {{"ALPHA", "A1", "PK"}, {"BETA", "B1", "PK"}, {"BETA", "B2", "KY"},
                             {"BETA", "B3", "PK"},  {"BETA", "B4", "EB"}, {"BETA", "B5", "ZZ"},
                             {"GAMMA", "G1", "KY"}};
  std::memcpy(keys->arr, rows, sizeof rows);
  keys->num = 7;
  zmb.zmb_ca_ref.zmb_data_grp_key_arr = keys;
  KEVR_ARRAY* out[5];
  // The lists receive character pointers, so their elements must be 8 bytes wide; the 4-byte array
  // further down is refused with -1.
  for (KEVR_ARRAY*& a : out) a = array(KEVR_ELEM_DOUBLE, 4, 8);
  const char* pk = nullptr;
  ASSERT_EQ(kevr_zmb_data_grp_key_lookup("BETA", &zmb, &pk, out[0], out[1], out[2], out[3], out[4]), 0);
  EXPECT_STREQ(pk, "B3");
  ASSERT_EQ(out[1]->num, 1);
  EXPECT_STREQ(static_cast<const char**>(out[1]->arr)[0], "B2");
  ASSERT_EQ(out[3]->num, 1);
  EXPECT_STREQ(static_cast<const char**>(out[3]->arr)[0], "B4");
  EXPECT_EQ(out[0]->num + out[2]->num + out[4]->num, 0);
  EXPECT_EQ(kevr_zmb_data_grp_key_lookup("DELTA", &zmb, &pk, out[0], out[1], out[2], out[3], out[4]), -2);
  KEVR_ARRAY* narrow = array(KEVR_ELEM_INT, 4, 4);
  EXPECT_EQ(kevr_zmb_data_grp_key_lookup("BETA", &zmb, &pk, narrow, out[1], out[2], out[3], out[4]), -1);
}

TEST_F(LookupTest, PrimaryDataGroupThroughTheSubGroup) {
  KEVR_ARRAY* groups = array(350, 4, 282);
  std::strcpy(static_cast<char*>(groups->arr), "FUND");
  groups->num = 1;
  KEVR_ARRAY* subs = array(351, 4, 48);
  std::strcpy(static_cast<char*>(subs->arr), "FUNDQ");
  // A sub-group record is 48 bytes: its own name first, the name of its primary group at offset
  // 24. FUNDQ therefore leads to FUND, while a primary group's name leads to itself.
  std::strcpy(static_cast<char*>(subs->arr) + 24, "FUND");
  subs->num = 1;
  zmb.zmb_ca_ref.zmb_data_grp_arr = groups;
  zmb.zmb_ca_ref.zmb_sub_data_grp_arr = subs;
  EXPECT_STREQ(kevr_zmb_prim_data_grp_lookup(&zmb, "FUNDQ"), "FUND");
  EXPECT_STREQ(kevr_zmb_prim_data_grp_lookup(&zmb, "FUND"), "FUND");
  EXPECT_EQ(kevr_zmb_prim_data_grp_lookup(&zmb, "OTHER"), nullptr);
}

TEST_F(LookupTest, MaxsecCountsTheIidRunFromSequenceOne) {
  KEVR_ARRAY* keys = array(443, 8, int(sizeof(KEVR_KEYSET_ITM)));
  const struct {
    int keyset;
    const char* name;
    // Counting starts at the IID_SEQ_NUM row with value "1", so the "0" row of keyset 50 is passed
    // over. Keysets 51, 52 and 53 are counted and the TICKER row is not, which gives 3.
    const char* value;
  } rows[] = {{51, "GVKEY", "1"}, {50, "IID_SEQ_NUM", "0"}, {51, "IID_SEQ_NUM", "1"},
              {52, "IID_SEQ_NUM", "2"}, {53, "IID_SEQ_NUM", "3"}, {60, "TICKER", "1"}};
  int n = 0;
  for (const auto& r : rows) {
    auto& k = static_cast<KEVR_KEYSET_ITM*>(keys->arr)[n++];
    k.keyset = r.keyset;
    std::strcpy(k.itm_name, r.name);
    std::strcpy(k.value, r.value);
  }
  keys->num = n;
  ref.kevr_keyset_itm_arr = keys;
  EXPECT_EQ(kevr_zmb_init_maxsec(&zmb.sec, &ref), 0);
  EXPECT_EQ(zmb.sec.maxsec, 3);
  // Cutting the table to two rows leaves GVKEY and the "0" row, so the run has no start and the
  // call fails.
  keys->num = 2;  // no "IID_SEQ_NUM" "1"
  EXPECT_EQ(kevr_zmb_init_maxsec(&zmb.sec, &ref), -1);
}

}  // namespace
}  // namespace zmbtest
