// The key index kevr_indfl.bin: the input is the file. It is loaded in the
// read mode and in a writing mode, then searched and walked by every selector
// kind, as the set readers do.
#include "fuzz_support.h"
#include "kevr_root_table.h"
#include "storage/kevr_storage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::write_file("kevr_indfl.bin", data, size);
  for (int mode : {KEVR_ROOT_R, KEVR_ROOT_RW}) {
    fz::begin();
    KEVR_CONFIG_ROOT* r = fz::make_root(mode, 4, 4);
    const int rc = kevr_index_load(fz::kRoot, 0);
    fz::require_report(rc != 0, "kevr_index_load");
    if (rc == 0) {
      int addr = 0;
      // Walks forward and backward over any module and over each module;
      // every walk ends within the number of keys.
      for (int sel : {KEVR_ANY_MODULE, 0, 3, KEVR_SET_SELECTOR + 1}) {
        int steps = 0;
        for (int k = kevr_index_find(fz::kRoot, sel, KEVR_KEY_FIRST, &addr);
             k != KEVR_NO_MORE && k != -1 && k != KEVR_NOT_FOUND; k = kevr_index_find(fz::kRoot, sel, KEVR_KEY_NEXT, &addr)) {
          if (++steps > r->keydesc.tabcount + 1) std::abort();
          kevr_index_curr(fz::kRoot);
        }
        steps = 0;
        for (int k = kevr_index_find(fz::kRoot, sel, KEVR_KEY_LAST, &addr);
             k != KEVR_NO_MORE && k != -1 && k != KEVR_NOT_FOUND; k = kevr_index_find(fz::kRoot, sel, KEVR_KEY_PREV, &addr)) {
          if (++steps > r->keydesc.tabcount + 1) std::abort();
        }
      }
      // Keyed lookups of the stored keys and of keys around them.
      const KEVR_KEY* keys = static_cast<const KEVR_KEY*>(r->keydesc.tab);
      for (int i = 0; i < r->keydesc.tabcount && i < 8; ++i) {
        kevr_index_find(fz::kRoot, KEVR_ANY_MODULE, keys[i].key, &addr);
        kevr_index_find(fz::kRoot, 1, int(uint32_t(keys[i].key) + 1u), &addr);
        kevr_index_mod(fz::kRoot, i % 64, i);
      }
      kevr_index_find(fz::kRoot, 2, KEVR_KEY_SAME, &addr);
      if (mode == KEVR_ROOT_RW && r->keydesc.tabcount > 0) {
        // In-memory edits of a loaded list (nothing is saved).
        kevr_index_insert(fz::kRoot, 1, 123456, 40);
        kevr_index_delete(fz::kRoot, 1, keys[0].key);
        kevr_index_update(fz::kRoot, 80, keys[0].addr);
      }
    }
    fz::free_root();
  }
  return 0;
}
