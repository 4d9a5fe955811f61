// The init file kevrdb_init.dat: the input is the file. It is read into a
// configuration of its own, linked, and released.
#include "fuzz_support.h"
#include "roots/kevr_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::write_file("kevrdb_init.dat", data, size);
  fz::begin();
  KEVR_INIT_CONFIG cfg{};
  const int rc = kevr_init_config_from_file(&cfg, fz::path("kevrdb_init.dat").c_str());
  root_init_flag = 1;  // the reader clears it on failure
  fz::require_report(rc != 0, "kevr_init_config_from_file");
  if (rc == 0) {
    kevr_link_config(&cfg);
    // Every link is either unset or inside its table.
    for (int i = 0; i < cfg.numsettypes; ++i)
      for (int m = 0; m < cfg.settypes[i].nummods; ++m) {
        const int idx = cfg.settypes[i].mods[m].modtypeidx;
        if (idx != KEVR_UNLINKED && (idx < 0 || idx >= cfg.nummodtypes)) std::abort();
      }
    for (int i = 0; i < cfg.nummodtypes; ++i)
      for (int o = 0; o < cfg.modtypes[i].numobjs; ++o) {
        const int idx = cfg.modtypes[i].objs[o].objtypeidx;
        if (idx != KEVR_UNLINKED && (idx < 0 || idx >= cfg.numobjtypes)) std::abort();
      }
  }
  kevr_freeconfig(&cfg);
  return 0;
}
