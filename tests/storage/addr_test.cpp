// The address file: records by key, in-place rewrites, module slots emptied,
// widening, and the byte-reversed mode.
#include "storage_fixture.h"
#include "kevr_root_table.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

// Each test builds a root in memory, writes the index and address files byte by byte, and opens
// both. The two files must agree: an index entry's address is the byte offset of that key's
// record. Writes collect in a buffer window, so a test has to reopen before it compares the file
// with the expected bytes.
class Addr : public StorageTest {
 protected:
  KEVR_CONFIG_ROOT* r = nullptr;

  // A root with `nmods` modules and `slots` slots per record over the given
  // kevr_indfl.bin entries and kevr_addrs.bin bytes, both opened.
  void open(int mode, int nmods, int slots, const std::vector<Entry>& keys, const Bytes& addrs) {
    r = make_root(kRoot, mode, nmods, 0);
    // The slot count fixes the record length: one int for the key and one for each slot, so 2
    // slots give 12 bytes and 3 give 16. It has to be set before the address file is used.
    r->addrslots = slots;
    write_file("kevr_indfl.bin", index_file(keys));
    write_file("kevr_addrs.bin", addrs);
    // Both files must be on disk before this point; the index is loaded first because address
    // calls look up keys in it.
    ASSERT_EQ(kevr_index_load(kRoot, 20), 0) << err_msg;
    ASSERT_EQ(kevr_addr_open(kRoot, nullptr, 0, 0), 0) << err_msg;
  }
  void reopen() {
    // Closing writes out the window, and opening again drops what was cached in memory.
    ASSERT_EQ(kevr_addr_close(kRoot), 0) << err_msg;
    ASSERT_EQ(kevr_addr_open(kRoot, nullptr, 0, 0), 0) << err_msg;
  }
  // Lists the record offsets in the order of the index, that is by key and not by position in the
  // file.
  std::vector<int> addrs() const {
    std::vector<int> v;
    const auto* k = static_cast<const KEVR_KEY*>(r->keydesc.tab);
    for (int i = 0; i < r->keydesc.tabcount; ++i) v.push_back(k[i].addr);
    return v;
  }
};

// Two slots per record (12 bytes): key 300 first, a dead record of key 999,
// keys 100 and 200 out of key order.
const Bytes kFourRecords = be32s({300, 1, 2, 100, 3, -6, 999, 7, 7, 200, -6, 5});
// The offsets match the records above: key 300 at 0, key 100 at 12, key 200 at 36. The dead record
// at 24 has no entry. The third value is the mask of modules holding the key: 0x1 for module 0,
// 0x2 for module 1, 0x3 for both.
const std::vector<Entry> kThreeKeys = {{100, 12, 0x1, 0}, {200, 36, 0x2, 0}, {300, 0, 0x3, 0}};

TEST_F(Addr, AppendThenRewriteInPlace) {
  open(KEVR_ROOT_RW, 3, 3, {}, {});
  // A write returns the offset of the record but does not enter the key in the index. The caller
  // does that with the returned offset, as the next line shows.
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 100, 1000), 0);
  ASSERT_EQ(kevr_index_insert(kRoot, 0, 100, 0), 0);
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 100, 1100), 0);  // the cached record, in place
  // A new key goes to the end: one record of 3 slots takes 4 × 4 = 16 bytes.
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 200, 3000), 16);
  ASSERT_EQ(kevr_index_insert(kRoot, 0, 200, 16), 0);
  // Key 100 is held only by module 0: module 1's offset goes into its record.
  EXPECT_EQ(kevr_addr_write(kRoot, 1, 100, 2000), 0);
  // The end of the file counts buffered records too: 32 here, although the file on disk is still
  // empty.
  EXPECT_EQ(r->addrbuf.fileend, 32);
  EXPECT_EQ(read_file("kevr_addrs.bin"), Bytes{});  // still in the window
  reopen();
  // Slots that were never written hold -6, the empty mark, so a missing module can be told from an
  // offset.
  EXPECT_EQ(read_file("kevr_addrs.bin"), be32s({100, 1100, 2000, -6, 200, 3000, -6, -6}));

  EXPECT_EQ(kevr_addr_read(kRoot, 0, 100, 0), 1100);
  EXPECT_EQ(kevr_addr_read(kRoot, 2, 100, 0), KEVR_EMPTY_SLOT);
  EXPECT_EQ(kevr_addr_read(kRoot, 1, 200, 16), KEVR_EMPTY_SLOT);
  EXPECT_EQ(r->addrkey, 200);
  EXPECT_EQ(r->addrpos, 16);
  // The global add must point at the cached record of the root used last.
  EXPECT_EQ(add, &r->addrkey);
  // A record that holds another key: refused, the cache unchanged.
  EXPECT_EQ(kevr_addr_read(kRoot, 0, 200, 0), -1);
  EXPECT_TRUE(reported(454, 302));
  EXPECT_EQ(r->addrkey, 200);
  EXPECT_EQ(r->addrpos, 16);
  // The first int of the cached record is the key, so slot n is found at index n + 1.
  EXPECT_EQ(r->addrrec[0], 200);
  EXPECT_EQ(r->addrrec[1], 3000);
  EXPECT_EQ(r->addrrec[2], KEVR_EMPTY_SLOT);
}

TEST_F(Addr, WriteForAKeyKnownToTheIndexUpdatesItsRecord) {
  open(KEVR_ROOT_RW, 3, 2, kThreeKeys, kFourRecords);
  // Key 200 (module 1 only): module 0's offset lands in its record at 36.
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 200, 4000), 36);
  // Key 300 with module 1's bit: its record at 0.
  EXPECT_EQ(kevr_addr_write(kRoot, 1, 300, 5000), 0);
  reopen();
  // Only two ints change, and the file does not grow. The dead record of key 999 and the slots of
  // the other module stay as they were.
  EXPECT_EQ(read_file("kevr_addrs.bin"),
            be32s({300, 1, 5000, 100, 3, -6, 999, 7, 7, 200, 4000, 5}));
}

TEST_F(Addr, WideningByOneSlotRebuildsInKeyOrder) {
  // Records of 12 bytes do not fit evenly into 20: the second one covers bytes 12 to 23 and so
  // crosses the end of the window.
  conf_init.addrbufsize = 20;  // reads cross window ends
  open(KEVR_ROOT_RW, 3, 2, kThreeKeys, kFourRecords);
  ASSERT_EQ(kevr_addr_insert(kRoot, 1), 0) << err_msg;
  EXPECT_EQ(r->addrslots, 3);
  // The rebuild follows the index, so records come out in key order and the dead one is dropped.
  // Each record grows to 16 bytes with an empty slot at its end.
  EXPECT_EQ(read_file("kevr_addrs.bin"),
            be32s({100, 3, -6, -6, 200, -6, 5, -6, 300, 1, 2, -6}));
  // The index must get the new offsets together with the new file, since the old ones would now
  // point into the middle of records.
  EXPECT_EQ(addrs(), (std::vector<int>{0, 16, 32}));
  EXPECT_FALSE(exists("kevr_temp_addrs.bin"));
  EXPECT_EQ(r->addrbuf.fileend, 48);
  EXPECT_EQ(kevr_addr_read(kRoot, 1, 200, 16), 5);
  EXPECT_EQ(kevr_addr_read(kRoot, 2, 300, 32), KEVR_EMPTY_SLOT);
  EXPECT_EQ(kevr_addr_write(kRoot, 2, 300, 777), 32);
  reopen();
  EXPECT_EQ(kevr_addr_read(kRoot, 2, 300, 32), 777);
}

TEST_F(Addr, WideningThatChangesNothingOrTooMuch) {
  open(KEVR_ROOT_RW, 3, 2, kThreeKeys, kFourRecords);
  EXPECT_EQ(kevr_addr_insert(kRoot, 0), 0);
  // 2 + 55 makes 57 slots, one more than the 56 a record may have; 54 below reaches the limit
  // exactly.
  EXPECT_EQ(kevr_addr_insert(kRoot, 55), -1);
  EXPECT_TRUE(reported(455, 304));
  EXPECT_EQ(kevr_addr_insert(kRoot, -1), -1);
  EXPECT_TRUE(reported(999, 999));
  EXPECT_EQ(r->addrslots, 2);
  EXPECT_EQ(addrs(), (std::vector<int>{12, 36, 0}));
  EXPECT_EQ(read_file("kevr_addrs.bin"), kFourRecords);
  EXPECT_EQ(kevr_addr_insert(kRoot, 54), 0);  // exactly 56
  EXPECT_EQ(r->addrslots, 56);
  // Three keys remain, each with 57 ints of 4 bytes: the key and 56 slots.
  EXPECT_EQ(read_file("kevr_addrs.bin").size(), 3u * 57 * 4);
}

TEST_F(Addr, WideningWithoutKeysOnlyCountsSlots) {
  // With no keys there are no records to rebuild, so neither file may be written and only the
  // count changes.
  open(KEVR_ROOT_RW, 3, 0, {}, {});
  EXPECT_EQ(kevr_addr_insert(kRoot, 2), 0);
  EXPECT_EQ(r->addrslots, 2);
  EXPECT_EQ(read_file("kevr_addrs.bin"), Bytes{});
  EXPECT_FALSE(exists("kevr_temp_addrs.bin"));
}

TEST_F(Addr, FailedWideningLeavesIndexAndFileAsTheyWere) {
  struct Case {
    const char* what;
    int loc, msg;
  };
  for (const Case& c : std::vector<Case>{{"temporary file write fails", 459, 50},
                                         {"rename fails", 462, 50},
                                         {"an old record lies past the end", 452, 50},
                                         {"temporary file left by an earlier run", 456, 50}}) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> keys = kThreeKeys;
    // Offset 480 lies far beyond the 48 bytes of the file, so reading the old record for key 300
    // fails halfway through the rebuild.
    if (c.loc == 452) keys[2].addr = 480;
    open(KEVR_ROOT_RW, 3, 2, keys, kFourRecords);
    // The faults are switched on only after the root is open, so they strike the widening and not
    // the set-up.
    if (c.loc == 459) sys_shim.fail_write_in = 1;
    if (c.loc == 462) sys_shim.fail_rename = true;
    if (c.loc == 456) write_file("kevr_temp_addrs.bin", Bytes{1});
    clear_reports();
    EXPECT_EQ(kevr_addr_insert(kRoot, 1), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
    EXPECT_EQ(r->addrslots, 2);
    // The offsets must still be the old ones, because the old file is still in place; new offsets
    // with it would lose the records.
    EXPECT_EQ(addrs(), (std::vector<int>{12, 36, c.loc == 452 ? 480 : 0}));
    EXPECT_EQ(read_file("kevr_addrs.bin"), kFourRecords);
    if (c.loc != 456) {
      EXPECT_FALSE(exists("kevr_temp_addrs.bin"));
    }
    // The root goes on working on the old layout.
    EXPECT_EQ(kevr_addr_read(kRoot, 1, 200, 36), 5);
    EXPECT_EQ(kevr_addr_write(kRoot, 0, 100, 66), 12);
    reopen();
    // The record of key 100 starts at 12. Its key takes 4 bytes and slot 0 the next 4, so byte 7
    // of the record is the low byte of the offset 66 in big-endian order.
    EXPECT_EQ(read_file("kevr_addrs.bin")[12 + 7], 66);
    // Each round sets at most one fault, so all switches are cleared before the next one.
    sys_shim = SysShim{};
    kevr_addr_close(kRoot);
    close_root(kRoot);
    // A temporary file left behind would make a later widening fail; removing one that is not
    // there does no harm.
    std::filesystem::remove(path("kevr_temp_addrs.bin"));
  }
}

TEST_F(Addr, DeletingAModuleEmptiesItsSlotInEveryRecord) {
  conf_init.addrbufsize = 24;
  open(KEVR_ROOT_RW, 3, 2, kThreeKeys, kFourRecords);
  // This puts the record into the cache before the delete, so that the cached copy has to be
  // emptied as well as the file.
  EXPECT_EQ(kevr_addr_read(kRoot, 0, 300, 0), 1);  // cached record of key 300
  EXPECT_EQ(kevr_addr_delete(kRoot, 1), 0);
  EXPECT_EQ(r->addrrec[2], KEVR_EMPTY_SLOT);
  // A rewrite of the cached record does not bring the slot back.
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 300, 9), 0);
  reopen();
  // The pass goes over the file and not the index, so even the dead record of key 999 loses its
  // slot 1.
  EXPECT_EQ(read_file("kevr_addrs.bin"), be32s({300, 9, -6, 100, 3, -6, 999, 7, -6, 200, -6, -6}));
  close_root(kRoot);

  open(KEVR_ROOT_RW, 3, 2, {}, {});
  sys_shim.watch(r->addrbuf.fd);
  EXPECT_EQ(kevr_addr_delete(kRoot, 1), 0);
  // With no records in the file the delete must return without a single operation on the
  // descriptor.
  EXPECT_EQ(sys_shim.ops, "");
}

TEST_F(Addr, ModeEightRoundTrip) {
  open(KEVR_ROOT_WX, 2, 2, {}, {});
  EXPECT_EQ(kevr_addr_write(kRoot, 0, 100, 1000), 0);
  ASSERT_EQ(kevr_index_insert(kRoot, 0, 100, 0), 0);
  EXPECT_EQ(kevr_addr_write(kRoot, 1, 100, 2000), 0);
  EXPECT_EQ(kevr_addr_write(kRoot, 1, 200, 3000), 12);
  ASSERT_EQ(kevr_index_insert(kRoot, 1, 200, 12), 0);
  reopen();
  // Every int, the -6 fills included, little-endian.
  EXPECT_EQ(read_file("kevr_addrs.bin"), le32s({100, 1000, 2000, 200, -6, 3000}));
  EXPECT_EQ(kevr_addr_read(kRoot, 0, 100, 0), 1000);
  EXPECT_EQ(kevr_addr_read(kRoot, 1, 200, 12), 3000);
  EXPECT_EQ(kevr_addr_read(kRoot, 0, 200, 12), KEVR_EMPTY_SLOT);
  // The rebuild has to read and write in the reversed byte order too, including the empty marks it
  // adds.
  ASSERT_EQ(kevr_addr_insert(kRoot, 1), 0) << err_msg;
  EXPECT_EQ(read_file("kevr_addrs.bin"), le32s({100, 1000, 2000, -6, 200, -6, 3000, -6}));
  ASSERT_EQ(kevr_addr_delete(kRoot, 0), 0);
  reopen();
  EXPECT_EQ(read_file("kevr_addrs.bin"), le32s({100, -6, 2000, -6, 200, -6, 3000, -6}));
  // Emptying module 0 leaves the offset of module 1 in the same record readable.
  EXPECT_EQ(kevr_addr_read(kRoot, 1, 100, 0), 2000);
}

TEST_F(Addr, RefusedRootsModulesAndSlots) {
  open(KEVR_ROOT_RW, 3, 2, kThreeKeys, kFourRecords);
  struct Bad {
    int root, module, loc, msg;
  };
  make_root(55, KEVR_ROOT_RW, 3, 0);  // in the table, but above the fixed bound 50
  // Module 3 is the first one outside the root's three modules. Module 2 exists but has no slot,
  // because the records have only two, and so it gets a different message.
  for (const Bad& b : std::vector<Bad>{{55, 0, 430, 95},
                                       {kRoot + 1, 0, 430, 95},
                                       {kRoot, 3, 431, 150},
                                       {kRoot, -1, 431, 150},
                                       {kRoot, 2, 432, 155}}) {
    clear_reports();
    EXPECT_EQ(kevr_addr_read(b.root, b.module, 100, 12), -1) << b.loc;
    EXPECT_TRUE(reported(b.loc, b.msg)) << err_msg;
  }
  clear_reports();
  EXPECT_EQ(kevr_addr_write(kRoot, 2, 100, 1), -1);
  EXPECT_TRUE(reported(439, 155));
  EXPECT_EQ(kevr_addr_delete(55, 0), -1);
  EXPECT_TRUE(reported(434, 95));
  EXPECT_EQ(kevr_addr_insert(55, 1), -1);
  EXPECT_TRUE(reported(433, 95));
  EXPECT_EQ(kevr_addr_open(55, nullptr, 0, 0), -1);
  EXPECT_TRUE(reported(474, 95));
  // A slot count beyond the 56 the cached record holds is refused.
  r->addrslots = 57;
  // The module count is raised along with the slots, so that module 56 passes the module test and
  // the call gets as far as the slot limit.
  r->moddesc.tabcount = 57;
  clear_reports();
  EXPECT_EQ(kevr_addr_read(kRoot, 56, 100, 12), -1);
  EXPECT_EQ(kevr_addr_write(kRoot, 56, 100, 1), -1);
  EXPECT_TRUE(reported(9999, 2061));
  // The real slot count is put back before the root is used again.
  r->addrslots = 2;
  // A missing address file does not open.
  ASSERT_EQ(kevr_addr_close(kRoot), 0);
  std::filesystem::remove(path("kevr_addrs.bin"));
  clear_reports();
  EXPECT_EQ(kevr_addr_open(kRoot, nullptr, 0, 0), -1);
  EXPECT_TRUE(reported(475, 50));
}

}  // namespace
