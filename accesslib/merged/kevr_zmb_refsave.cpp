// Writing the three ZMB reference files in the layout their loaders read
// (kevr_zmb_refload.cpp): the stored objects back to back, each counted group
// led by its 4-byte count. Mode 8 (KEVR_ROOT_WX) writes every number
// little-endian, any other mode big-endian. The files go through the file
// primitives, so a root opened for writing takes them into its write session.
//
// Each file is written whole under a temporary name beside it and renamed
// over the old one, so a failed save leaves the old file (or none) and no
// partly written one; its descriptor is closed on every path.
#include <fcntl.h>

#include <string>

#include "../storage/kevr_files.h"
#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace {

class Writer {
 public:
  explicit Writer(const char* fn) : fn_(fn) {}
  ~Writer() {
    if (fd_ >= 0) kevr_file_close(fd_);
    if (!temp_.empty()) kevr_file_remove(temp_.c_str());
  }

  bool open(const char* directory, const char* file) {
    path_ = std::string(directory != nullptr ? directory : "") + file;
    const std::string temp = path_ + ".tmp";
    fd_ = kevr_file_open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC);
    if (fd_ < 0) {
      kevr_errprintf(9999, 410, 102, 0, temp.c_str(), fn_);
      return false;
    }
    temp_ = temp;
    return true;
  }
  bool count(int n, int mode) { return ok(kevr_file_write_pre(fd_, &n, 4, KEVR_ELEM_INT, 4, mode) == 4); }
  bool array(KEVR_ARRAY* a, int mode) { return ok(kevr_util_write_arr(fd_, a, mode) == 0); }
  bool row(KEVR_ROW* r, int mode) { return ok(kevr_util_write_row(fd_, r, 128, mode) == 0); }
  bool series(KEVR_TIMESERIES* t, int mode) { return ok(kevr_util_write_ts(fd_, t, mode) == 0); }
  // Closes the temporary file and puts it in the file's place.
  bool finish() {
    const int fd = fd_;
    fd_ = -1;
    if (kevr_file_close(fd) != 0) {
      kevr_errprintf(9999, 450, 102, 0, fn_);
      return false;
    }
    if (kevr_file_rename(temp_.c_str(), path_.c_str()) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn_);
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  bool ok(bool done) {
    if (!done) kevr_errprintf(9999, 50, 103, 0, fn_);
    return done;
  }
  const char* fn_;
  int fd_ = -1;
  std::string path_, temp_;  // temp_ set while the temporary file exists
};

// A counted group: its count, then each object (a missing one fails inside
// the object writer).
template <class T, class Put>
bool group(Writer& out, int count, T** objs, int mode, Put put) {
  if (count < 0 || (count > 0 && objs == nullptr)) count = 0;
  if (!out.count(count, mode)) return false;
  for (int i = 0; i < count; ++i)
    if (!put(objs[i], mode)) return false;
  return true;
}

}  // namespace

int kevr_zmb_save_caref(const char* directory, KEVR_ZMB_ZMB_CA_REF* part, int mode) {
  static const char* const fn = "kevr_zmb_save_caref";
  if (part == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb_ca_ref", fn);
    return -1;
  }
  Writer out(fn);
  if (!out.open(directory, ca_ref_file_name)) return -1;
  for (const kevr_zmb::CaRefArray& a : kevr_zmb::kCaRefArrays)
    if (!out.array(part->*a.arr, mode)) return -1;
  return out.finish() ? 0 : -1;
}

int kevr_zmb_save_xpfref(const char* directory, KEVR_ZMB_XPF_REF* x, int mode) {
  static const char* const fn = "kevr_zmb_save_xpfref";
  if (x == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "xpf_ref", fn);
    return -1;
  }
  Writer out(fn);
  auto arr = [&out](KEVR_ARRAY* a, int m) { return out.array(a, m); };
  const bool ok = out.open(directory, xpf_ref_file_name) && group(out, x->num_refcode, x->refcode_arr, mode, arr) &&
                  group(out, x->num_refstat, x->refstat_arr, mode, arr) &&
                  group(out, x->num_refnum, x->refnum_arr, mode, arr) &&
                  group(out, x->num_refcat, x->refcat_arr, mode, arr) &&
                  group(out, x->num_refgic, x->refgic_arr, mode, arr) &&
                  group(out, x->num_refcal, x->refcal_arr, mode, arr) && out.finish();
  return ok ? 0 : -1;
}

int kevr_zmb_save_global(const char* directory, KEVR_ZMB_GLOBAL* g, int mode) {
  static const char* const fn = "kevr_zmb_save_global";
  if (g == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "global", fn);
    return -1;
  }
  Writer out(fn);
  auto row = [&out](KEVR_ROW* r, int m) { return out.row(r, m); };
  auto ts = [&out](KEVR_TIMESERIES* t, int m) { return out.series(t, m); };
  const bool ok = out.open(directory, global_file_name) && group(out, g->num_currency, g->currency_row, mode, row) &&
                  group(out, g->num_ecind_mth, g->ecind_mth_ts, mode, ts) &&
                  group(out, g->num_ecind_mth_text, g->ecind_mth_text_ts, mode, ts) &&
                  group(out, g->num_exratd, g->exratd_ts, mode, ts) &&
                  group(out, g->num_exratd_text, g->exratd_text_ts, mode, ts) &&
                  group(out, g->num_exratm, g->exratm_ts, mode, ts) &&
                  group(out, g->num_exratm_text, g->exratm_text_ts, mode, ts) && out.finish();
  return ok ? 0 : -1;
}
