// The address file kevr_addrs.bin with its key index: the input holds the
// slot count, the length of the index part, the key index and the address
// file. Every key of the index is read through the address file.
#include "fuzz_support.h"
#include "kevr_root_table.h"
#include "storage/kevr_storage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::Input in{data, size};
  const int slots = in.take_u8() % 60;  // beyond 56 must be refused
  size_t split = uint16_t(in.take_i32());
  if (split > in.size) split = in.size;
  fz::write_file("kevr_indfl.bin", in.data, split);
  fz::write_file("kevr_addrs.bin", in.data + split, in.size - split);

  fz::begin();
  const int nmods = slots < 8 ? slots : 8;
  KEVR_CONFIG_ROOT* r = fz::make_root(KEVR_ROOT_R, nmods, slots);
  if (kevr_index_load(fz::kRoot, 0) == 0) {
    const int orc = kevr_addr_open(fz::kRoot, nullptr, 0, 0);
    fz::require_report(orc != 0, "kevr_addr_open");
    if (orc == 0) {
      int addr = 0;
      int steps = 0;
      for (int k = kevr_index_find(fz::kRoot, KEVR_ANY_MODULE, KEVR_KEY_FIRST, &addr);
           k >= 0 || k == KEVR_NO_DATA; k = kevr_index_find(fz::kRoot, KEVR_ANY_MODULE, KEVR_KEY_NEXT, &addr)) {
        if (++steps > r->keydesc.tabcount + 1) std::abort();
        const int key = kevr_index_curr(fz::kRoot);
        for (int m = 0; m < nmods + 1; ++m) {
          fz::begin();
          const int off = kevr_addr_read(fz::kRoot, m, key, addr);
          fz::require_report(off == -1 && (r->addrkey != key || r->addrpos != addr), "kevr_addr_read");
        }
      }
      // Addresses the index does not give: beyond the end, negative, unaligned.
      for (int a : {-4, 3, int(r->addrbuf.fileend), INT32_MAX - 2}) {
        fz::begin();
        const int off = kevr_addr_read(fz::kRoot, 0, 7, a);
        fz::require_report(off == -1 && nmods > 0 && slots <= 56 && r->addrpos != a, "kevr_addr_read");
      }
    }
  }
  fz::free_root();
  return 0;
}
