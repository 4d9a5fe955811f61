// Loading the three ZMB reference files of a root into a structure's
// reference parts. Each file is read strictly forward through one window as
// large as the file (at most 32 MiB; a larger file slides the window):
//
//   kevr_zmb_ca_ref.bin   seven stored arrays back to back, no counts:
//                         data groups (350), sub-data-groups (351), data-group
//                         keys (352), file releases (353), ftp groups (354),
//                         ftp items (355), item-information cross-reference (356)
//   kevr_zmb_xpf_ref.bin  six groups, each a 4-byte count n and n stored
//                         arrays: refcode (340), refstat (342), refnum (341),
//                         refcat (343), refgic (344), refcal (345)
//   kevr_zmb_global.bin   a count n and n stored currency rows (16-byte header,
//                         128 bytes), then six groups of a count and that many
//                         stored series (32-byte header, 4-byte calendar id,
//                         the used periods): ecind_mth, ecind_mth_text, exratd,
//                         exratd_text, exratm, exratm_text
//
// Counts are big-endian like every number of a root's files. A count is
// checked against the bytes left in the file before anything is allocated for
// it; a failed load releases what it had filled and leaves the part empty.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../storage/kevr_files.h"
#include "../storage/kevr_storage.h"
#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace {

constexpr int kMaxWindow = 0x2000000;

// The stored forms' smallest sizes, which bound how many objects the bytes
// left can hold.
constexpr int kMinArray = KEVR_STORED_ARR_HDR;
constexpr int kMinRow = KEVR_STORED_ROW_HDR + 128;
constexpr int kMinSeries = KEVR_STORED_TS_HDR + 4;

// One open reference file and its window.
class Reader {
 public:
  Reader(const char* fn) : fn_(fn) {}
  ~Reader() { close(); }

  bool open(const char* directory, const char* file) {
    const std::string path = std::string(directory != nullptr ? directory : "") + file;
    fd_ = kevr_file_open(path.c_str(), O_RDONLY);
    if (fd_ < 0) {
      kevr_errprintf(9999, 410, 102, 0, path.c_str(), fn_);
      return false;
    }
    const int end = kevr_file_lseek(fd_, 0, SEEK_END);
    if (end < 0) return call_failed();
    buf_ = KEVR_BUF{};
    buf_.kind = 4;
    buf_.fd = fd_;
    buf_.state = 2;
    buf_.fileend = end;
    buf_.size = end < kMaxWindow ? end : kMaxWindow;
    // An empty file has no window: kevr_buf_init refuses the size 0.
    if (kevr_buf_init(&buf_) != 0) return call_failed();
    window_ = true;
    return true;
  }

  // A count of at most the objects of `min_size` bytes that the rest of the
  // file can hold; false after a report.
  bool count(int* n, int min_size, const char* what) {
    unsigned char b[4];
    if (kevr_buf_read(&buf_, offset_, 4, b) != 4) return call_failed();
    offset_ += 4;
    *n = kevr_be::load_i32(b);
    const int limit = (buf_.fileend - offset_) / min_size;
    if (*n < 0 || *n > limit) {
      kevr_errprintf(9999, 3305, 101, 0, *n, what, limit, fn_);
      return false;
    }
    return true;
  }

  bool array(KEVR_ARRAY* a) { return advance(kevr_util_buf_read_arr(&buf_, offset_, a)); }
  bool row(KEVR_ROW* r) { return advance(kevr_util_buf_read_row(&buf_, offset_, r, 128, 128)); }
  bool series(KEVR_TIMESERIES* t, int kevrnum) { return advance(kevr_util_buf_read_ts(&buf_, offset_, t, kevrnum)); }

  bool no_memory(const std::string& what) {
    kevr_errprintf(9999, 70, 102, 0, what.c_str(), fn_);
    return false;
  }

  // Closes the window and the file; false after a report.
  bool finish(int buf_loc) {
    window_ = false;
    if (kevr_buf_close(&buf_) != 0) {
      kevr_errprintf(buf_loc, 235, 103, 0, fn_);
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (kevr_file_close(fd) != 0) {
      kevr_errprintf(9999, 450, 103, 0, fn_);
      return false;
    }
    return true;
  }

 private:
  bool advance(int used) {
    if (used < 0) return call_failed();
    offset_ += used;
    return true;
  }
  bool call_failed() {
    kevr_errprintf(9999, 50, 103, 0, fn_);
    return false;
  }
  void close() {
    if (window_) kevr_buf_close(&buf_);
    window_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  const char* fn_;
  int fd_ = -1;
  bool window_ = false;
  KEVR_BUF buf_{};
  int offset_ = 0;
};

template <class T>
T* new_object(int objtype) {
  T* o = static_cast<T*>(std::calloc(1, sizeof(T)));
  if (o != nullptr) o->objtype = objtype;
  return o;
}

// One counted group of objects: the count, then each object read into a
// fresh object with its element storage in the data table.
template <class T, class D, class Read>
bool group(Reader& in, int min_size, const std::string& name, const std::string& objs_name, int& count,
           T**& objs, D**& data, int objtype, Read read) {
  int n;
  if (!in.count(&n, min_size, name.c_str())) return false;
  if (n == 0) return true;
  objs = kevr_zmb::new_table<T>(n);
  if (objs == nullptr) return in.no_memory(objs_name);
  data = kevr_zmb::new_table<D>(n);
  if (data == nullptr) return in.no_memory(name);
  for (int i = 0; i < n; ++i) {
    objs[i] = new_object<T>(objtype);
    if (objs[i] == nullptr) return in.no_memory(objs_name + "[" + std::to_string(i) + "]");
    // The count covers the entries filled so far, so a release after a
    // failure frees those and no more.
    count = i + 1;
    if (!read(objs[i])) return false;
    data[i] = static_cast<D*>(objs[i]->arr);
  }
  return true;
}

}  // namespace

int kevr_zmb_load_caref(const char* directory, KEVR_ZMB_ZMB_CA_REF* part) {
  static const char* const fn = "kevr_zmb_load_caref";
  if (part == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb_ca_ref", fn);
    return -1;
  }
  part->loaded = 0;
  kevr_zmb::free_caref_part(part);
  Reader in(fn);
  bool ok = in.open(directory, ca_ref_file_name);
  for (int i = 0; ok && i < 7; ++i) {
    const kevr_zmb::CaRefArray& d = kevr_zmb::kCaRefArrays[i];
    KEVR_ARRAY*& a = part->*d.arr;
    a = new_object<KEVR_ARRAY>(KEVR_OBJ_ARR);
    ok = a != nullptr ? in.array(a) : in.no_memory(d.name);
  }
  ok = ok && in.finish(9999);
  if (!ok) {
    kevr_zmb::free_caref_part(part);
    return -1;
  }
  kevr_zmb::sync_caref_rows(part);
  part->loaded = 1;
  return 0;
}

int kevr_zmb_load_xpfref(const char* directory, KEVR_ZMB_XPF_REF* part) {
  static const char* const fn = "kevr_zmb_load_xpfref";
  if (part == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "xpf_ref", fn);
    return -1;
  }
  part->loaded = 0;
  kevr_zmb::free_xpf_part(part);
  Reader in(fn);
  auto arr = [&in](KEVR_ARRAY* a) { return in.array(a); };
  auto g = [&](const char* name, int& count, KEVR_ARRAY**& objs, auto& data) {
    const std::string base = std::string("xpf_ref->") + name;
    return group(in, kMinArray, base, base + "_arr", count, objs, data, KEVR_OBJ_ARR, arr);
  };
  const bool ok = in.open(directory, xpf_ref_file_name) && g("refcode", part->num_refcode, part->refcode_arr, part->refcode) &&
                  g("refstat", part->num_refstat, part->refstat_arr, part->refstat) &&
                  g("refnum", part->num_refnum, part->refnum_arr, part->refnum) &&
                  g("refcat", part->num_refcat, part->refcat_arr, part->refcat) &&
                  g("refgic", part->num_refgic, part->refgic_arr, part->refgic) &&
                  g("refcal", part->num_refcal, part->refcal_arr, part->refcal) && in.finish(9999);
  if (!ok) {
    kevr_zmb::free_xpf_part(part);
    return -1;
  }
  part->loaded = 1;
  return 0;
}

int kevr_zmb_load_global(int kevrnum, const char* directory, KEVR_ZMB_GLOBAL* part) {
  static const char* const fn = "kevr_zmb_load_global";
  if (part == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "global", fn);
    return -1;
  }
  part->loaded = 0;
  kevr_zmb::free_global_part(part);
  Reader in(fn);
  auto row = [&in](KEVR_ROW* r) { return in.row(r); };
  auto ts = [&in, kevrnum](KEVR_TIMESERIES* t) { return in.series(t, kevrnum); };
  auto g = [&](const char* name, int& count, KEVR_TIMESERIES**& objs, void**& data) {
    const std::string base = std::string("global->") + name;
    return group(in, kMinSeries, base, base + "_ts", count, objs, data, KEVR_OBJ_TS, ts);
  };
  const bool ok =
      in.open(directory, global_file_name) &&
      group(in, kMinRow, "global->currency", "global->currency_row", part->num_currency, part->currency_row,
            part->currency, KEVR_OBJ_ROW, row) &&
      g("ecind_mth", part->num_ecind_mth, part->ecind_mth_ts, part->ecind_mth) &&
      g("ecind_mth_text", part->num_ecind_mth_text, part->ecind_mth_text_ts, part->ecind_mth_text) &&
      g("exratd", part->num_exratd, part->exratd_ts, part->exratd) &&
      g("exratd_text", part->num_exratd_text, part->exratd_text_ts, part->exratd_text) &&
      g("exratm", part->num_exratm, part->exratm_ts, part->exratm) &&
      g("exratm_text", part->num_exratm_text, part->exratm_text_ts, part->exratm_text) && in.finish(839);
  if (!ok) {
    kevr_zmb::free_global_part(part);
    return -1;
  }
  part->loaded = 1;
  return 0;
}
