// The reference file kevr_ca_ref_2.bin: the input is the file. It is loaded,
// its alternate indexes are built, it is copied and released.
#include "fuzz_support.h"
#include "roots/kevr_ref.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 46 stored arrays one after another; the one at index 35 is stored 80
  // bytes wide into rows of 88.
  for (size_t off = 0, i = 0; i < 46 && off + 28 <= size; ++i) {
    if (fz::capacity_too_large(data + off, size - off, i == 35 ? 88 : -1)) return 0;
    const int64_t width = i == 35 ? 80 : kevr_be::load_i32(data + off + 12);
    const int64_t num = kevr_be::load_i32(data + off + 20);
    const int64_t step = 28 + (num > 0 && width > 0 ? num * width : 0);
    if (step > int64_t(size)) break;
    off += size_t(step);
  }
  fz::write_file("kevr_ca_ref_2.bin", data, size);
  fz::begin();
  KEVR_CA_REF ref{};
  const int rc = kevr_caref_load(fz::path("kevr_ca_ref_2.bin").c_str(), &ref);
  fz::require_report(rc != 0, "kevr_caref_load");
  if (rc == 0) {
    kevr_caref_load_altindex(&ref);
    KEVR_CA_REF copy{};
    if (kevr_caref_copy(&copy, &ref) == 0) kevr_freeref(&copy);
  }
  kevr_freeref(&ref);
  return 0;
}
