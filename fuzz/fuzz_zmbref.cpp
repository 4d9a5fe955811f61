// The ZMB reference files of a root: the first byte of the input picks the
// file (kevr_zmb_ca_ref.bin, kevr_zmb_xpf_ref.bin or kevr_zmb_global.bin), the
// rest is the file. It is loaded into its part of a structure, twice (a part
// is loaded again after a failed load), and released.
#include "fuzz_support.h"
#include "merged/kevr_zmb.h"
#include "objects/kevr_stored.h"

namespace {

// Walks the stored objects the way the loader reads them and tells whether
// one of them asks for more element storage than the harness allows (the
// loader allocates a stored object's whole capacity).
struct Walk {
  const uint8_t* data;
  size_t size;
  size_t off = 0;
  bool big = false;

  bool count(int64_t* n) {
    if (off + 4 > size) return false;
    *n = kevr_be::load_i32(data + off);
    off += 4;
    return *n >= 0;
  }
  // An array or series at the offset; false at the end of what can be walked.
  bool object(int header, bool series) {
    if (off + size_t(header) > size) return false;
    if (fz::capacity_too_large(data + off, size - off)) big = true;
    const int64_t width = kevr_be::load_i32(data + off + 12);
    int64_t n = series ? int64_t(kevr_be::load_i32(data + off + 24)) - kevr_be::load_i32(data + off + 20) + 1
                       : kevr_be::load_i32(data + off + 20);
    if (n < 0 || width < 0) n = 0;
    const int64_t step = header + n * width;
    if (step > int64_t(size - off)) return false;
    off += size_t(step);
    return !big;
  }
  bool group(bool series) {
    int64_t n;
    if (!count(&n)) return false;
    for (int64_t i = 0; i < n; ++i)
      if (!object(series ? KEVR_STORED_TS_HDR + 4 : KEVR_STORED_ARR_HDR, series)) return false;
    return true;
  }
};

bool too_large(int which, const uint8_t* data, size_t size) {
  Walk w{data, size};
  if (which == 0) {
    for (int i = 0; i < 7 && w.object(KEVR_STORED_ARR_HDR, false);) ++i;
  } else if (which == 1) {
    for (int g = 0; g < 6 && w.group(false);) ++g;
  } else {
    int64_t n;
    if (w.count(&n)) {
      w.off += size_t(std::min<int64_t>(n, int64_t(size)) * (KEVR_STORED_ROW_HDR + 128));
      for (int g = 0; g < 6 && w.off <= size && w.group(true);) ++g;
    }
  }
  return w.big;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int which = data[0] % 3;
  if (too_large(which, data + 1, size - 1)) return 0;
  const char* const names[] = {ca_ref_file_name, xpf_ref_file_name, global_file_name};
  fz::write_file(names[which], data + 1, size - 1);
  const std::string dir = fz::dir();
  auto* zmb = new KEVR_ZMB{};
  kevr_zmb_init_struct(zmb);
  for (int round = 0; round < 2; ++round) {
    fz::begin();
    int rc;
    if (which == 0)
      rc = kevr_zmb_load_caref(dir.c_str(), &zmb->zmb_ca_ref);
    else if (which == 1)
      rc = kevr_zmb_load_xpfref(dir.c_str(), &zmb->xpf_ref);
    else
      rc = kevr_zmb_load_global(fz::kRoot, dir.c_str(), &zmb->global);
    fz::require_report(rc != 0, "a ZMB reference loader");
  }
  kevr_zmb_free_ref(&zmb->global);
  delete zmb;
  return 0;
}
