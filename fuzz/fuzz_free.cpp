// The free-space list kevr_freel.bin: the input is the file, loaded for a root
// of four modules under a configured module limit of eight; the lists are then
// walked and searched.
#include "fuzz_support.h"
#include "kevr_root_table.h"
#include "storage/kevr_free.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::write_file("kevr_freel.bin", data, size);
  fz::begin();
  KEVR_CONFIG_ROOT* r = fz::make_root(KEVR_ROOT_RW, 4, 4);
  const int rc = kevr_free_load(fz::kRoot);
  fz::require_report(rc != 0, "kevr_free_load");
  if (rc == 0) {
    auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
    for (int m = 0; m < 4; ++m) {
      long n = 0;
      for (KEVR_FREE_ELEM* e = mods[m]->freelist; e != nullptr; e = e->next)
        if (++n > mods[m]->freecount) std::abort();  // the count bounds the list
      int granted = 0;
      kevr_free_find(fz::kRoot, m, 8, 64, &granted);
      kevr_free_find(fz::kRoot, m, 1, INT32_MAX, &granted);
    }
  }
  fz::free_root();
  return 0;
}
