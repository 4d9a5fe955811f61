// The key index: load, lookups and walks by module and set, edits, save.
#include "storage_fixture.h"
#include "kevr_root_table.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

constexpr uint32_t kSet0 = 1u << 24;  // membership of set 0 in modbits1
constexpr uint32_t kSet1 = 1u << 25;

// Keys 10..50: modules 0 to 3 (module 33 held by key 50 through modbits1), sets
// 0 and 1.
const std::vector<Entry> kFive = {
    {10, 0, 0x1, kSet0},
    {20, 16, 0x2, kSet0},
    {30, 32, 0x3, 0},
    {40, 48, 0x4, kSet1},
    {50, 64, 0x1, 0x2},
};

class Index : public StorageTest {
 protected:
  KEVR_CONFIG_ROOT* r = nullptr;
  void load(const std::vector<Entry>& e, int mode = KEVR_ROOT_RW, int capacity = 10) {
    r = make_root(kRoot, mode, 34, 2);
    write_file("kevr_indfl.bin", index_file(e));
    ASSERT_EQ(kevr_index_load(kRoot, capacity), 0) << err_msg;
  }
  KEVR_KEY* keys() const { return static_cast<KEVR_KEY*>(r->keydesc.tab); }
  std::vector<int> list_keys() const {
    std::vector<int> v;
    for (int i = 0; i < r->keydesc.tabcount; ++i) v.push_back(keys()[i].key);
    return v;
  }
  // Walks from `start` in direction `step` until -4.
  std::vector<int> walk(int sel, int start, int step) {
    std::vector<int> seen;
    int addr = 0;
    for (int rc = kevr_index_find(kRoot, sel, start, &addr); rc != KEVR_NO_MORE;
         rc = kevr_index_find(kRoot, sel, step, &addr)) {
      if (rc < 0 || seen.size() > 10) {
        ADD_FAILURE() << "walk result " << rc;
        break;
      }
      seen.push_back(rc);
    }
    return seen;
  }
};

TEST_F(Index, LoadReadsTheBigEndianFileIntoHostEntries) {
  load(kFive);
  ASSERT_EQ(r->keydesc.tabcount, 5);
  EXPECT_EQ(r->keydesc.tabmax, 10);
  EXPECT_EQ(keys()[3].key, 40);
  EXPECT_EQ(keys()[3].addr, 48);
  EXPECT_EQ(keys()[3].modbits1, kSet1);
  EXPECT_EQ(keys()[4].modbits1, 0x2u);
  EXPECT_EQ(r->curkey, -1);
  for (int c : r->setkey) EXPECT_EQ(c, -1);
}

TEST_F(Index, WalksSeeOnlyKeysWithTheSelectorsBit) {
  load(kFive);
  struct Case {
    int sel;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {0, {10, 30, 50}}, {1, {20, 30}}, {2, {40}}, {3, {}}, {33, {50}},
      {KEVR_ANY_MODULE, {10, 20, 30, 40, 50}}, {56, {10, 20}}, {57, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sel);
    EXPECT_EQ(walk(c.sel, KEVR_KEY_FIRST, KEVR_KEY_NEXT), c.keys);
    EXPECT_EQ(walk(c.sel, KEVR_KEY_LAST, KEVR_KEY_PREV),
              std::vector<int>(c.keys.rbegin(), c.keys.rend()));
  }
  EXPECT_TRUE(nothing_reported());
}

TEST_F(Index, SetCursorsMoveIndependently) {
  load(kFive);
  int addr = 0;
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_FIRST, &addr), 10);
  EXPECT_EQ(kevr_index_find(kRoot, 57, KEVR_KEY_FIRST, &addr), 40);
  EXPECT_EQ(r->curkey, 3);
  // Set 0 goes on from its own position, not from the root cursor.
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_NEXT, &addr), 20);
  EXPECT_EQ(addr, 16);
  EXPECT_EQ(kevr_index_find(kRoot, 57, KEVR_KEY_NEXT, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_NEXT, &addr), KEVR_NO_MORE);
  EXPECT_EQ(r->setkey[0], 1);
  EXPECT_EQ(r->setkey[1], 3);
  // A module walk in between moves neither set cursor.
  EXPECT_EQ(kevr_index_find(kRoot, 0, KEVR_KEY_LAST, &addr), 50);
  EXPECT_EQ(kevr_index_find(kRoot, 57, KEVR_KEY_PREV, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_PREV, &addr), 10);
}

TEST_F(Index, ResultsForAbsentClearAndExhausted) {
  load(kFive);
  int addr = 0;
  // -2: absent; the cursor is the insertion point.
  EXPECT_EQ(kevr_index_find(kRoot, 0, 25, &addr), KEVR_NOT_FOUND);
  EXPECT_EQ(addr, -1);
  EXPECT_EQ(r->curkey, 2);
  EXPECT_EQ(kevr_index_find(kRoot, 0, KEVR_KEY_SAME, &addr), 30);
  EXPECT_EQ(kevr_index_find(kRoot, 0, 25, &addr), KEVR_NOT_FOUND);
  EXPECT_EQ(kevr_index_find(kRoot, 0, KEVR_KEY_PREV, &addr), 10);
  // -3: present without the bit, and the address is still delivered.
  EXPECT_EQ(kevr_index_find(kRoot, 0, 20, &addr), KEVR_NO_DATA);
  EXPECT_EQ(addr, 16);
  EXPECT_EQ(kevr_index_find(kRoot, 0, KEVR_KEY_SAME, &addr), KEVR_NO_DATA);
  EXPECT_EQ(addr, -1);
  // The key under the cursor again: the same answers without a search.
  EXPECT_EQ(kevr_index_find(kRoot, 1, 20, &addr), 20);
  EXPECT_EQ(kevr_index_find(kRoot, 0, 20, &addr), KEVR_NO_DATA);
  // Beyond the last key: -2 at the count, then -4 forward and the last key back.
  EXPECT_EQ(kevr_index_find(kRoot, 1, 99, &addr), KEVR_NOT_FOUND);
  EXPECT_EQ(r->curkey, 5);
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_NEXT, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_SAME, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_PREV, &addr), 30);
  EXPECT_EQ(addr, 32);
  // -1: refused arguments, each reported.
  struct Bad {
    int root, sel, key, loc, msg;
  };
  for (const Bad& b : std::vector<Bad>{{kRoot, 58, 10, 1299, 150},
                                       {kRoot, 34, 10, 1300, 150},
                                       {kRoot, -1, 10, 1300, 150},
                                       {kRoot, 0, -50, 1301, 1114},
                                       {kRoot, 0, -1, 1301, 1114},
                                       {kTableSize, 0, 10, 1298, 95},
                                       {-1, 0, 10, 1298, 95},
                                       {kRoot + 1, 0, 10, 1298, 95}}) {
    clear_reports();
    EXPECT_EQ(kevr_index_find(b.root, b.sel, b.key, &addr), -1) << b.loc;
    EXPECT_TRUE(reported(b.loc, b.msg)) << b.loc << ": " << err_msg;
  }
}

TEST_F(Index, FreshCursorAndEmptyIndex) {
  load(kFive);
  int addr = 7;
  // Right after load NEXT starts at the beginning, PREV has nothing.
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_PREV, &addr), KEVR_NO_MORE);
  EXPECT_EQ(addr, 7);
  // SAME, curr and update need an entry under the cursor.
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_SAME, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_curr(kRoot), -1);
  EXPECT_TRUE(reported(9999, 2061));
  EXPECT_EQ(kevr_index_update(kRoot, 100, 0), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 1, KEVR_KEY_NEXT, &addr), 20);
  EXPECT_EQ(kevr_index_curr(kRoot), 20);

  close_root(kRoot);
  load({});
  EXPECT_EQ(r->keydesc.tabcount, 0);
  for (int key : {0, 10, -100}) {
    EXPECT_EQ(kevr_index_find(kRoot, 0, key, &addr), KEVR_NOT_FOUND);
    EXPECT_EQ(addr, -1);
  }
  for (int code : {KEVR_KEY_FIRST, KEVR_KEY_LAST, KEVR_KEY_NEXT, KEVR_KEY_PREV, KEVR_KEY_SAME}) {
    EXPECT_EQ(kevr_index_find(kRoot, 0, code, &addr), KEVR_NO_MORE);
    EXPECT_EQ(addr, -1);
  }
  EXPECT_EQ(r->curkey, -1);
}

TEST_F(Index, InsertWithTheSameOrADifferentAddress) {
  load(kFive);
  // Key 20 is held by module 1 at 16: module 0 joins with the same address...
  EXPECT_EQ(kevr_index_insert(kRoot, 0, 20, 16), 0);
  EXPECT_EQ(keys()[1].modbits0, 0x3u);
  // ...and with another address it is refused, the entry unchanged.
  EXPECT_EQ(kevr_index_insert(kRoot, 2, 20, 99), -1);
  EXPECT_TRUE(reported(1308, 1112));
  EXPECT_EQ(keys()[1].modbits0, 0x3u);
  EXPECT_EQ(keys()[1].addr, 16);
  // Already present with the bit.
  EXPECT_EQ(kevr_index_insert(kRoot, 0, 20, 16), -1);
  EXPECT_TRUE(reported(1307, 355));
  // A new key goes to its place with only the selector's bit; the cursor is on it.
  EXPECT_EQ(kevr_index_insert(kRoot, 33, 35, 80), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{10, 20, 30, 35, 40, 50}));
  EXPECT_EQ(keys()[3].modbits0, 0u);
  EXPECT_EQ(keys()[3].modbits1, 0x2u);
  EXPECT_EQ(kevr_index_curr(kRoot), 35);
  // Set membership by set selector; -100 is an ordinary key, -50 is refused.
  EXPECT_EQ(kevr_index_insert(kRoot, 57, 30, 32), 0);
  EXPECT_EQ(keys()[2].modbits1, kSet1);
  EXPECT_EQ(kevr_index_insert(kRoot, 0, -100, 96), 0);
  EXPECT_EQ(keys()[0].key, -100);
  clear_reports();
  EXPECT_EQ(kevr_index_insert(kRoot, 0, -50, 0), -1);
  EXPECT_TRUE(reported(1305, 630));
  EXPECT_EQ(kevr_index_insert(kRoot, KEVR_ANY_MODULE, 60, 0), -1);
  EXPECT_TRUE(reported(1304, 150));
  EXPECT_EQ(kevr_index_insert(kRoot, 0, KEVR_KEY_FIRST, 0), -1);
  EXPECT_TRUE(reported(1309, 1113));
  EXPECT_EQ(r->keydesc.tabcount, 7);
}

TEST_F(Index, InsertIntoAnEmptyOrAFullList) {
  load({});
  EXPECT_EQ(kevr_index_insert(kRoot, 1, 7, 0), 0);
  EXPECT_EQ(kevr_index_insert(kRoot, 1, 3, 12), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{3, 7}));
  close_root(kRoot);
  // Capacity -1 (and any read-mode load) leaves no spare room.
  load(kFive, KEVR_ROOT_RW, -1);
  EXPECT_EQ(r->keydesc.tabmax, 5);
  EXPECT_EQ(kevr_index_insert(kRoot, 0, 60, 80), -1);
  EXPECT_TRUE(reported(4, 352));
  EXPECT_EQ(r->keydesc.tabcount, 5);
  close_root(kRoot);
  load(kFive, KEVR_ROOT_R, 100);
  EXPECT_EQ(r->keydesc.tabmax, 5);
  EXPECT_EQ(kevr_index_insert(kRoot, 0, 60, 80), -1);
}

TEST_F(Index, CapacityIsAtLeastTheNumberOfKeys) {
  struct Case {
    int asked, maxkeys, expect;
  };
  for (const Case& c : std::vector<Case>{{2, 100, 5}, {8, 100, 8}, {0, 30, 30}, {0, 3, 5}}) {
    conf_init.maxkeys = c.maxkeys;
    load(kFive, KEVR_ROOT_RW, c.asked);
    EXPECT_EQ(r->keydesc.tabmax, c.expect) << c.asked << " " << c.maxkeys;
    EXPECT_EQ(list_keys(), (std::vector<int>{10, 20, 30, 40, 50}));
    close_root(kRoot);
  }
}

TEST_F(Index, LoadRefusesACountThatDisagreesWithTheFile) {
  const Bytes good = index_file(kFive);
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes extra = good;
  extra.push_back(0);
  const std::vector<Case> cases = {
      {"count above the entries", index_file(kFive, 6)},
      {"count below the entries", index_file(kFive, 4)},
      {"negative count", index_file(kFive, -1)},
      {"huge count", index_file({}, 0x7fffffff)},
      {"trailing byte", extra},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r = make_root(kRoot, KEVR_ROOT_RW, 4, 2);
    write_file("kevr_indfl.bin", c.file);
    clear_reports();
    EXPECT_EQ(kevr_index_load(kRoot, 10), -1);
    EXPECT_TRUE(reported(1009, 200)) << err_msg;
    EXPECT_EQ(r->keydesc.tab, nullptr);
    EXPECT_EQ(r->keydesc.tabcount, 0);
    close_root(kRoot);
  }
  r = make_root(kRoot, KEVR_ROOT_RW, 4, 2);
  write_file("kevr_indfl.bin", Bytes{0, 0});
  EXPECT_EQ(kevr_index_load(kRoot, 10), -1);
  std::filesystem::remove(path("kevr_indfl.bin"));
  clear_reports();
  EXPECT_EQ(kevr_index_load(kRoot, 10), -1);
  EXPECT_TRUE(reported(1005, 410));
}

TEST_F(Index, LoadRefusesEntriesNoIndexHolds) {
  // Each damage of the five keys, and the entry it is found at.
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int at;
  };
  auto with = [](int i, Entry e) {
    std::vector<Entry> v = kFive;
    v[size_t(i)] = e;
    return v;
  };
  const std::vector<Case> cases = {
      {"a block of zeros in the middle", with(2, {0, 0, 0, 0}), 2},
      {"zeros from the middle on", {kFive[0], kFive[1], {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 2},
      {"two entries swapped", {kFive[0], kFive[2], kFive[1], kFive[3], kFive[4]}, 2},
      {"a key twice", with(3, {30, 48, 0x4, 0}), 3},
      {"a position code", with(0, {KEVR_KEY_FIRST, 0, 0x1, 0}), 0},
      {"a refused key", with(0, {-7, 0, 0x1, 0}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r = make_root(kRoot, KEVR_ROOT_R, 4, 2);
    write_file("kevr_indfl.bin", index_file(c.entries));
    clear_reports();
    EXPECT_EQ(kevr_index_load(kRoot, 0), -1);
    EXPECT_TRUE(reported(1009, 1176)) << err_msg;
    EXPECT_NE(std::strstr(err_msg, ("entry " + std::to_string(c.at) + " ").c_str()), nullptr) << err_msg;
    EXPECT_EQ(r->keydesc.tab, nullptr);
    EXPECT_EQ(r->keydesc.tabcount, 0);
    close_root(kRoot);
  }
  // Keys of -100 and below are keys like any other; a key that is only a
  // member of a set has no address record (-1).
  r = make_root(kRoot, KEVR_ROOT_R, 4, 2);
  write_file("kevr_indfl.bin", index_file({{-200, 0, 0x1, 0}, {-100, 16, 0x1, 0}, {0, -1, 0, kSet0}}));
  ASSERT_EQ(kevr_index_load(kRoot, 0), 0) << err_msg;
  EXPECT_EQ(list_keys(), (std::vector<int>{-200, -100, 0}));
}

TEST_F(Index, ClearingTheLastModuleBitDeletesTheKey) {
  load(kFive);
  // Key 30 has modules 0 and 1: one bit goes, the entry stays.
  EXPECT_EQ(kevr_index_delete(kRoot, 0, 30), 0);
  EXPECT_EQ(keys()[2].modbits0, 0x2u);
  // Key 10 has module 0 and set 0: the set bit does not keep it.
  EXPECT_EQ(kevr_index_delete(kRoot, 0, 10), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{20, 30, 40, 50}));
  // Key 50 holds module 0 and module 33 (in modbits1).
  EXPECT_EQ(kevr_index_delete(kRoot, 0, 50), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{20, 30, 40, 50}));
  EXPECT_EQ(kevr_index_delete(kRoot, 33, 50), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{20, 30, 40}));
  // Removing a set bit keeps the entry.
  EXPECT_EQ(kevr_index_delete(kRoot, 57, 40), 0);
  EXPECT_EQ(keys()[2].modbits1, 0u);
  EXPECT_EQ(list_keys(), (std::vector<int>{20, 30, 40}));

  struct Bad {
    int sel, key, loc, msg;
  };
  for (const Bad& b : std::vector<Bad>{{0, 20, 1316, 1112},
                                       {1, 25, 1317, 359},
                                       {1, KEVR_KEY_FIRST, 1318, 1116},
                                       {KEVR_ANY_MODULE, 20, 1312, 150},
                                       {60, 20, 1311, 150},
                                       {1, -3, 1313, 1114}}) {
    clear_reports();
    EXPECT_EQ(kevr_index_delete(kRoot, b.sel, b.key), -1) << b.loc;
    EXPECT_TRUE(reported(b.loc, b.msg)) << b.loc << ": " << err_msg;
  }
  EXPECT_EQ(list_keys(), (std::vector<int>{20, 30, 40}));
  close_root(kRoot);
  load({});
  EXPECT_EQ(kevr_index_delete(kRoot, 0, 20), -1);
  EXPECT_TRUE(reported(1314, 1115));
}

TEST_F(Index, DeletionsLeavingASetCursorPastTheEndKeepLookupsInBounds) {
  load(kFive);
  int addr = 0;
  EXPECT_EQ(kevr_index_find(kRoot, 56, 99, &addr), KEVR_NOT_FOUND);
  EXPECT_EQ(r->setkey[0], 5);
  // Module deletions move the root cursor only; set 0's stays at 5.
  EXPECT_EQ(kevr_index_delete(kRoot, 2, 40), 0);
  EXPECT_EQ(kevr_index_delete(kRoot, 0, 10), 0);
  ASSERT_EQ(r->keydesc.tabcount, 3);
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_SAME, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_NEXT, &addr), KEVR_NO_MORE);
  EXPECT_EQ(kevr_index_find(kRoot, 56, KEVR_KEY_PREV, &addr), 20);
  EXPECT_EQ(r->setkey[0], 0);
}

TEST_F(Index, UpdateChangesTheAddressUnderTheCursor) {
  load(kFive);
  int addr = 0;
  ASSERT_EQ(kevr_index_find(kRoot, 0, 30, &addr), 30);
  EXPECT_EQ(kevr_index_update(kRoot, 500, 31), -1);  // old address does not match
  EXPECT_EQ(keys()[2].addr, 32);
  EXPECT_EQ(kevr_index_update(kRoot, 500, 32), 0);
  EXPECT_EQ(kevr_index_find(kRoot, 1, 30, &addr), 30);
  EXPECT_EQ(addr, 500);
}

TEST_F(Index, SaveThenLoadGivesTheSameBytes) {
  load(kFive);
  const Bytes original = read_file("kevr_indfl.bin");
  ASSERT_EQ(kevr_index_save(kRoot), 0);
  EXPECT_EQ(r->keydesc.tab, nullptr);
  EXPECT_EQ(read_file("kevr_indfl.bin"), original);
  // The list is released: a second save must not empty the file.
  EXPECT_EQ(kevr_index_save(kRoot), -1);
  EXPECT_TRUE(reported(1013, 430));
  EXPECT_EQ(read_file("kevr_indfl.bin"), original);
  ASSERT_EQ(kevr_index_load(kRoot, 10), 0);
  EXPECT_EQ(list_keys(), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(keys()[3].modbits1, kSet1);

  // An edited list is saved as edited.
  ASSERT_EQ(kevr_index_insert(kRoot, 2, 45, 80), 0);
  ASSERT_EQ(kevr_index_save(kRoot), 0);
  std::vector<Entry> edited = kFive;
  edited.insert(edited.begin() + 4, Entry{45, 80, 0x4, 0});
  EXPECT_EQ(read_file("kevr_indfl.bin"), index_file(edited));
  close_root(kRoot);

  // Mode 8 writes every int of the file byte-reversed (little-endian).
  load(kFive, KEVR_ROOT_WX);
  ASSERT_EQ(kevr_index_save(kRoot), 0);
  Bytes le = le32s({5});
  for (const Entry& x : kFive) {
    const Bytes f = le32s({x.key, x.addr, x.bits0, x.bits1});
    le.insert(le.end(), f.begin(), f.end());
  }
  EXPECT_EQ(read_file("kevr_indfl.bin"), le);
}

TEST_F(Index, FailedSaveLeavesTheStoredKeysAsTheyWere) {
  load(kFive);
  const Bytes original = read_file("kevr_indfl.bin");
  ASSERT_EQ(kevr_index_insert(kRoot, 2, 45, 80), 0);
  struct Case {
    const char* what;
    int fail_write_in;
    bool fail_rename;
  } cases[] = {
      {"the count is not written", 1, false},
      {"the list is not written", 2, false},
      {"the new file does not take the old one's place", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_reports();
    sys_shim = SysShim{};
    sys_shim.fail_write_in = c.fail_write_in;
    sys_shim.fail_rename = c.fail_rename;
    EXPECT_EQ(kevr_index_save(kRoot), -1);
    sys_shim = SysShim{};
    EXPECT_FALSE(nothing_reported());
    EXPECT_EQ(read_file("kevr_indfl.bin"), original);
    EXPECT_FALSE(exists("kevr_temp_indfl.bin"));
    // The list stays for another try.
    ASSERT_NE(r->keydesc.tab, nullptr);
    EXPECT_EQ(r->keydesc.tabcount, 6);
  }
  ASSERT_EQ(kevr_index_save(kRoot), 0) << err_msg;
  std::vector<Entry> edited = kFive;
  edited.insert(edited.begin() + 4, Entry{45, 80, 0x4, 0});
  EXPECT_EQ(read_file("kevr_indfl.bin"), index_file(edited));
  EXPECT_FALSE(exists("kevr_temp_indfl.bin"));
}

TEST_F(Index, EntryBitsByModuleNumber) {
  load(kFive);
  EXPECT_EQ(kevr_index_mod(kRoot, 0, 0), 1);
  EXPECT_EQ(kevr_index_mod(kRoot, 1, 0), 0);
  EXPECT_EQ(kevr_index_mod(kRoot, 33, 4), 1);
  EXPECT_EQ(kevr_index_mod(kRoot, 56, 1), 1);
  EXPECT_EQ(kevr_index_mod(kRoot, 57, 1), 0);
  EXPECT_EQ(kevr_index_mod(kRoot, KEVR_ANY_MODULE, 2), 1);
  EXPECT_EQ(kevr_index_mod(kRoot, 0, 5), 0);   // no entry 5
  EXPECT_EQ(kevr_index_mod(kRoot, 0, -1), 0);
}

}  // namespace
