// Records by key: a module data file holds at most one record per key, found
// through the key index and the address file; the record is a 12-byte header
// (key, bytes used, bytes reserved) and one part per object of the module's
// template list, then zero padding up to the reserved length.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_free.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"
#include "kevr_scdsrc.h"

namespace {

constexpr int kHeader = 12;

// Conversion type of an object's elements: its arrtype, except the arrays
// whose object ids carry their own record layouts.
int conv_type(const KEVR_OBJ_ELEM* e, int arrtype) {
  if (e->kind == KEVR_OBJ_ARR) {
    switch (e->objid) {
      case 2041: case 2042: return 335;
      case 2043: case 2044: case 2045: return 336;
      case 2050: return 337;
      case 2051: case 2052: return 338;
      default: break;
    }
  }
  return arrtype;
}

bool write_mode(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX; }

KEVR_MODULE* module_at(KEVR_CONFIG_ROOT* r, int modnum) {
  if (r->moddesc.tab == nullptr || modnum < 0 || modnum >= r->moddesc.tabcount) return nullptr;
  return static_cast<KEVR_MODULE**>(r->moddesc.tab)[modnum];
}

// Created before the date from which empty series are stored without an element.
// 1 old, 0 not, -1 when the creation date does not convert.
int old_root(const KEVR_CONFIG_ROOT* r) {
  int date = 0;
  if (kevr_cvt_date_i(r->create_date, &date) < 0) return -1;
  return date < KEVR_OLD_ROOT_DATE ? 1 : 0;
}

// Reads and checks the 12-byte header at off: 0, or the location to report.
int read_header(KEVR_BUF* b, int off, int key, int32_t hdr[3], int loc_fail, int loc_short, int loc_key) {
  const int got = kevr_buf_read(b, off, kHeader, hdr);
  if (got < 0) return loc_fail;
  if (got < kHeader) return loc_short;
  kevr_be::from_file(hdr, 4, 3);
  if (hdr[0] != key) return loc_key;
  return 0;
}

// The space a record header reserves must hold the header and the bytes used
// and lie within the module file; it is given back to the free-space list.
bool header_space_ok(const int32_t hdr[3], int off, const KEVR_BUF* b) {
  return hdr[1] >= kHeader && hdr[2] >= hdr[1] && int64_t(off) + hdr[2] <= int64_t(b->fileend);
}

// Elements of an object part that fit the caller's object: false when a
// stored or given extent would reach past its data space.
// The data space is maxarr elements and 8 bytes (kevr_allocmod); `old` says
// whether an empty series carries one element at position 0 (old roots).
bool series_fits(const KEVR_TIMESERIES* ts, int beg, int end, bool old = false) {
  const int64_t space = int64_t(ts->maxarr) * ts->size + 8;
  if (beg == 0 && end == 0) return !old || (ts->size > 0 && ts->size <= space);
  if (beg < 0 || end < beg || ts->size <= 0) return false;
  return (int64_t(end) + 1) * ts->size <= space;
}

// The body of the last record read aside: one buffer for the process, kept
// between reads (it holds at most a window's bytes).
std::vector<unsigned char>& aside_buffer() {
  static std::vector<unsigned char> b;
  return b;
}

// True when a record at `off` lies away from the window's stream: neither in
// the window nor where its next refill would take it (within a window's
// length past its end). A record that starts where the window's last read,
// one aside, ended continues a run of records away from the window (a new
// pass from the start of the file, a stretch of moved records) and is
// streamed through the window again rather than read aside record by record.
// A window still empty, or holding changes not yet written back, is always
// used.
bool away_from_stream(const KEVR_BUF& w, int off) {
  if (w.map != nullptr && int64_t(off) + kHeader <= w.maplen) return false;  // read where it lies
  if (w.winbeg == w.winend || w.dirtybeg != w.dirtyend || off == w.asideend) return false;
  if (w.winbeg <= off && off < int64_t(w.winend) + w.size) return false;
  return int64_t(off) + kHeader <= w.fileend;
}

}  // namespace

int kevr_read(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list) {
  static const char* const fname = "kevr_read";
  if (kevr_root_get(kevrnum, 684, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  KEVR_MODULE* m = module_at(r, modnum);
  if (m == nullptr) {
    kevr_errprintf(685, 150, 101, 0, fname);
    return -1;
  }
  buf = &m->buf;
  if (m->buf.window == nullptr) {
    kevr_errprintf(9999, 310, 1, 0, fname);
    return -1;
  }
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) {
    kevr_errprintf(686, 50, 103, 0, fname);
    return -1;
  }
  // The key exists but this module holds no record of it: every object reads
  // empty (a row holds its missing value), and the caller goes on with its
  // next module.
  if (rc == KEVR_NO_DATA && list != nullptr) {
    for (KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
      if (e->kind == KEVR_OBJ_TS) {
        auto* ts = static_cast<KEVR_TIMESERIES*>(e->obj);
        ts->beg = ts->end = 0;
      } else if (e->kind == KEVR_OBJ_ARR) {
        static_cast<KEVR_ARRAY*>(e->obj)->num = 0;
      } else if (e->kind != KEVR_OBJ_ROW) {
        kevr_errprintf(4755, 303, 101, 0, fname);
        return -1;
      } else if (kevr_util_clear_row(static_cast<KEVR_ROW*>(e->obj), KEVR_CLEAR_ALL) != 0) {
        kevr_errprintf(4755, 50, 103, 0, fname);
        return -1;
      }
    }
  }
  if (rc == KEVR_NO_MORE || rc == KEVR_NOT_FOUND || rc == KEVR_NO_DATA) return rc;
  const int k = rc;
  const int off = kevr_addr_read(kevrnum, modnum, k, addr);
  if (off == -1) {
    kevr_errprintf(687, 50, 103, 0, fname);
    return -1;
  }
  if (kevr_objcmp(list, m->objs) != 0) {
    kevr_errprintf(688, 50, 103, 0, fname);
    return -1;
  }
  // A module bit without a record offset: nothing to read.
  if (off < 0) {
    kevr_errprintf(689, 50, 103, 0, fname);
    return -1;
  }
  // A record within the module's mapping (a reader's) is converted where it
  // lies, part by part, straight into the objects: no system call, and only
  // the record's own bytes touched, wherever updates moved it. Otherwise a
  // record away from the window's stream (one an update moved, a key read
  // out of order) is read aside: its header, then its whole body, in two
  // positioned reads of exactly its bytes, while the window keeps the bytes
  // the stream comes back to. Every other record is read through the window.
  // Each part is checked against what the mapping holds; one that runs past
  // it goes through the window, which reports a file that ends too soon.
  int32_t hdr[3];
  std::vector<unsigned char>& aside = aside_buffer();
  int64_t aside_beg = 0, aside_end = 0;  // the body read aside: file bytes [beg, end)
  if (away_from_stream(m->buf, off)) {
    if (kevr_buf_read_aside(&m->buf, off, kHeader, hdr) < 0) {
      kevr_errprintf(689, 50, 103, 0, fname);
      return -1;
    }
    kevr_be::from_file(hdr, 4, 3);
    if (hdr[0] != k) {
      kevr_errprintf(691, 302, 101, 0, fname);
      return -1;
    }
    // A body the window could hold, within the file; a larger or damaged
    // one is read through the window, which reports what is wrong with it.
    const int64_t body = int64_t(hdr[1]) - kHeader;
    if (body > 0 && body <= m->buf.size && int64_t(off) + hdr[1] <= m->buf.fileend) {
      aside.resize(size_t(body));
      if (kevr_buf_read_aside(&m->buf, off + kHeader, int(body), aside.data()) < 0) {
        kevr_errprintf(693, 50, 103, 0, fname);
        return -1;
      }
      aside_beg = int64_t(off) + kHeader;
      aside_end = aside_beg + body;
    }
  } else {
    const int bad = read_header(&m->buf, off, k, hdr, 689, 690, 691);
    if (bad != 0) {
      if (bad == 691) kevr_errprintf(691, 302, 101, 0, fname);
      else kevr_errprintf(bad, 50, 103, 0, fname);
      return -1;
    }
  }
  int64_t pos = int64_t(off) + kHeader;
  int old = -2;  // not yet known
  // The bytes from file offset p that are in memory: in the body read aside,
  // else in the module's mapping or window; null when none holds p.
  auto held = [&](int64_t p, int64_t* avail) -> const unsigned char* {
    if (aside_beg <= p && p < aside_end) {
      *avail = aside_end - p;
      return aside.data() + (p - aside_beg);
    }
    return kevr_buf_view(&m->buf, p, avail);
  };
  auto read_part = [&](void* dst, int64_t n, int loc_fail, int loc_short) {
    if (n == 0) return true;
    if (pos + n > INT_MAX || n > INT_MAX) {
      kevr_errprintf(loc_short, 50, 103, 0, fname);
      return false;
    }
    int64_t avail = 0;
    if (const unsigned char* from = held(pos, &avail); from != nullptr && avail >= n) {
      std::memcpy(dst, from, size_t(n));
      pos += n;
      return true;
    }
    // A part larger than the window (decades of daily data) goes straight
    // from the file into the object; it must lie within the file.
    const int got = n > m->buf.size && pos + n > m->buf.fileend ? 0 : kevr_buf_read(&m->buf, int(pos), int(n), dst);
    if (got != n) {
      kevr_errprintf(got < 0 ? loc_fail : loc_short, 50, 103, 0, fname);
      return false;
    }
    pos += n;
    return true;
  };
  // A data part of `count` elements of `elemsize` bytes, in host order in dst
  // afterwards. The whole elements that are in memory are converted straight
  // out of it in one pass (no copy first). The rest of a part comes through
  // kevr_buf_read: one element when the rest would fit the window, which the
  // refill then holds; otherwise all of it straight into the object in one
  // read that also refills the window with what follows, converted in place
  // while it is still in cache. Files that need no conversion are read whole.
  auto read_data = [&](void* dst, int64_t count, int elemsize, int type, int loc_fail, int loc_short) {
    const int64_t n = count * elemsize;
    if (n <= 0 || elemsize <= 0 || !kevr_rev_for_mode(KEVR_ROOT_R)) {
      if (!read_part(dst, n, loc_fail, loc_short)) return false;
      if (n > 0 && kevr_rev_file_order(dst, type, int(count), elemsize, KEVR_ROOT_R) < 0) {
        kevr_errprintf(696, 50, 103, 0, fname);
        return false;
      }
      return true;
    }
    if (pos + n > INT_MAX) {
      kevr_errprintf(loc_short, 50, 103, 0, fname);
      return false;
    }
    auto* d = static_cast<unsigned char*>(dst);
    for (int64_t done = 0; done < n;) {
      const int64_t p = pos + done;
      int64_t avail = 0, k = 0;  // whole elements of the part held in memory from p
      const unsigned char* from = held(p, &avail);
      if (from != nullptr) k = std::min(avail, n - done) / elemsize;
      int rc;
      if (k > 0) {
        rc = kevr_dump_rev_copy(d + done, from, type, int(k), elemsize);
      } else {
        const int64_t rest = n - done;
        k = rest > m->buf.size ? rest / elemsize : 1;
        const int64_t bytes = k * elemsize;
        const int got = rest > m->buf.size && p + bytes > m->buf.fileend
                            ? 0
                            : kevr_buf_read(&m->buf, int(p), int(bytes), d + done);
        if (got != bytes) {
          kevr_errprintf(got < 0 ? loc_fail : loc_short, 50, 103, 0, fname);
          return false;
        }
        rc = kevr_rev_file_order(d + done, type, int(k), elemsize, KEVR_ROOT_R);
      }
      if (rc < 0) {
        kevr_errprintf(696, 50, 103, 0, fname);
        return false;
      }
      done += k * elemsize;
    }
    pos += n;
    return true;
  };
  for (KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS: {
        auto* ts = static_cast<KEVR_TIMESERIES*>(e->obj);
        int32_t be[2];
        if (!read_part(be, 8, 693, 694)) return -1;
        kevr_be::from_file(be, 4, 2);
        if (!series_fits(ts, be[0], be[1])) {
          kevr_errprintf(697, 716, 101, 0, fname);
          return -1;
        }
        ts->beg = be[0];
        ts->end = be[1];
        auto* data = static_cast<unsigned char*>(ts->arr);
        int64_t count = 0, at = 0;
        if (ts->beg == 0 && ts->end == 0) {
          if (old == -2) old = old_root(r);
          if (old < 0) {
            kevr_errprintf(4756, 50, 103, 0, fname);
            return -1;
          }
          if (old == 1 && !series_fits(ts, 0, 0, true)) {
            kevr_errprintf(697, 716, 101, 0, fname);
            return -1;
          }
          count = old == 1 ? 1 : 0;
        } else {
          count = int64_t(ts->end) - ts->beg + 1;
          at = int64_t(ts->beg) * ts->size;
        }
        if (!read_data(data + at, count, ts->size, conv_type(e, ts->arrtype), 696, 697)) return -1;
        break;
      }
      case KEVR_OBJ_ARR: {
        auto* a = static_cast<KEVR_ARRAY*>(e->obj);
        int32_t num;
        if (!read_part(&num, 4, 693, 694)) return -1;
        num = kevr_be::load_i32(&num);
        if (num < 0 || num > a->maxarr) {
          kevr_errprintf(697, 716, 101, 0, fname);
          return -1;
        }
        a->num = num;
        if (!read_data(a->arr, num, a->size, conv_type(e, a->arrtype), 696, 697)) return -1;
        break;
      }
      case KEVR_OBJ_ROW: {
        auto* row = static_cast<KEVR_ROW*>(e->obj);
        int32_t word;
        if (!read_part(&word, 4, 693, 694)) return -1;
        if (!read_data(row->arr, 1, row->size, row->arrtype, 696, 697)) return -1;
        break;
      }
      default:
        kevr_errprintf(692, 303, 101, 0, fname);
        return -1;
    }
  }
  return 0;
}

int kevr_edit(int kevrnum, int modnum, int key, int edit_flag) {
  static const char* const fname = "kevr_edit";
  if (kevr_root_get(kevrnum, 575, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  KEVR_MODULE* m = module_at(r, modnum);
  if (m == nullptr) {
    kevr_errprintf(576, 150, 101, 0, fname);
    return -1;
  }
  if (edit_flag != 1 && edit_flag != 2) {
    kevr_errprintf(577, 353, 101, 0, "edit_flag", fname);
    return -1;
  }
  buf = &m->buf;
  if (m->buf.window == nullptr) {
    kevr_errprintf(9999, 310, 1, 0, fname);
    return -1;
  }
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) {
    kevr_errprintf(578, 50, 103, 0, fname);
    return -1;
  }
  int off = KEVR_EMPTY_SLOT;
  if (rc == key || rc == KEVR_NO_DATA) {
    off = kevr_addr_read(kevrnum, modnum, key, addr);
    if (off == -1) {
      kevr_errprintf(579, 50, 103, 0, fname);
      return -1;
    }
  }
  int oldspace = 0;
  if (edit_flag == 2) {
    if (rc != key) {
      kevr_errprintf(580, 354, 101, 0, fname);
      return -1;
    }
    if (off == KEVR_EMPTY_SLOT) {
      kevr_errprintf(581, 356, 101, 0, fname);
      return -1;
    }
    int32_t hdr[3];
    const int bad = read_header(&m->buf, off, key, hdr, 582, 583, 584);
    if (bad == 582) kevr_errprintf(582, 50, 103, 0, fname);
    if (bad == 583) kevr_errprintf(583, 350, 101, 0, "kevr_buf_read", fname);
    if (bad == 584) kevr_errprintf(584, 302, 101, 0, fname);
    if (bad != 0) return -1;
    if (!header_space_ok(hdr, off, &m->buf)) {
      kevr_errprintf(583, 718, 101, 0, off, fname);
      return -1;
    }
    oldspace = hdr[2];
  } else {
    if (rc == key) {
      kevr_errprintf(585, 355, 101, 0, fname);
      return -1;
    }
    if (r->keydesc.tabcount > 0 && off != KEVR_EMPTY_SLOT) {
      kevr_errprintf(586, 357, 101, 0, fname);
      return -1;
    }
  }

  // Bytes used, and whether a series ends before its calendar does.
  int old = -2;
  int64_t used = kHeader;
  bool ends_early = false;
  for (const KEVR_OBJ_ELEM* e = m->objs; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS: {
        const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        if (!series_fits(ts, ts->beg, ts->end)) {
          kevr_errprintf(587, 716, 101, 0, fname);
          return -1;
        }
        if (ts->beg == 0 && ts->end == 0) {
          if (old == -2) old = old_root(r);
          if (old == 1 && !series_fits(ts, 0, 0, true)) {
            kevr_errprintf(587, 716, 101, 0, fname);
            return -1;
          }
          used += 8 + (old == 1 ? ts->size : 0);
        } else {
          used += 8 + (int64_t(ts->end) - ts->beg + 1) * ts->size;
          if (ts->cal != nullptr && ts->end < ts->cal->ndays) ends_early = true;
        }
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
        if (a->num < 0 || a->num > a->maxarr || a->size < 0) {
          kevr_errprintf(587, 716, 101, 0, fname);
          return -1;
        }
        used += 4 + int64_t(a->num) * a->size;
        break;
      }
      case KEVR_OBJ_ROW:
        used += 4 + int64_t(static_cast<const KEVR_ROW*>(e->obj)->size);
        break;
      default:
        kevr_errprintf(587, 303, 101, 0, fname);
        return -1;
    }
  }
  int64_t wanted = used;
  const bool grow = m->growmode == 2 || (m->growmode == 3 && edit_flag == 1) || (m->growmode == 4 && edit_flag == 2);
  if (grow) {
    if (m->growsize < 0) {
      const int64_t factor = (-int64_t(m->growsize)) / 100;
      wanted = used + (used * factor) / 4 * 4;
    } else if (!ends_early) {
      wanted = used + 4 * int64_t(m->growsize);
    }
  }
  if (old < 0 && old != -2) {
    kevr_errprintf(4756, 50, 103, 0, fname);
    return -1;
  }
  if (wanted > INT_MAX) {
    kevr_errprintf(588, 50, 103, 0, fname);
    return -1;
  }
  const int usedlen = int(used);
  int alloclen;
  int at;
  if (usedlen > oldspace) {
    int granted = 0;
    const int got = kevr_free_find(kevrnum, modnum, usedlen, int(wanted), &granted);
    if (got == -1) {
      kevr_errprintf(588, 50, 103, 0, fname);
      return -1;
    }
    if (got == KEVR_NOT_FOUND) {
      // Appended at the end of the file, which must stay within 2 GiB.
      if (int64_t(m->buf.fileend) + wanted > INT_MAX) {
        kevr_errprintf(593, 50, 103, 0, fname);
        return -1;
      }
      at = m->buf.fileend;
      alloclen = int(wanted);
    } else {
      at = got;
      alloclen = granted;
    }
    if (oldspace > 0 && kevr_free_make(kevrnum, modnum, off, oldspace) < 0) {
      kevr_errprintf(591, 50, 103, 0, fname);
      return -1;
    }
  } else {
    at = off;
    if (oldspace > wanted) {
      if (kevr_free_make(kevrnum, modnum, off + int(wanted), oldspace - int(wanted)) < 0) {
        kevr_errprintf(592, 50, 103, 0, fname);
        return -1;
      }
      alloclen = int(wanted);
    } else {
      alloclen = oldspace;
    }
  }

  int64_t pos = at;
  auto write_part = [&](const void* src, int64_t n, int type, int elemsize, int loc_fail, int loc_short) {
    if (n <= 0) return true;
    const int put = kevr_buf_write_pre(&m->buf, int(pos), int(n), src, type, elemsize, r->mode);
    if (put < 0) {
      kevr_errprintf(loc_fail, 50, 103, 0, fname);
      return false;
    }
    if (put < n) {
      kevr_errprintf(loc_short, 351, 101, 0, "kevr_buf_write_pre", fname);
      return false;
    }
    pos += n;
    return true;
  };
  const int32_t hdr[3] = {key, usedlen, alloclen};
  if (!write_part(hdr, kHeader, 2, 4, 593, 594)) return -1;
  for (const KEVR_OBJ_ELEM* e = m->objs; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS: {
        const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        const int32_t be[2] = {ts->beg, ts->end};
        if (!write_part(be, 8, 2, 4, 596, 597)) return -1;
        const auto* data = static_cast<const unsigned char*>(ts->arr);
        if (ts->beg == 0 && ts->end == 0) {
          if (old == 1 && !write_part(data, ts->size, conv_type(e, ts->arrtype), ts->size, 599, 600)) return -1;
        } else if (!write_part(data + int64_t(ts->beg) * ts->size, (int64_t(ts->end) - ts->beg + 1) * ts->size,
                               conv_type(e, ts->arrtype), ts->size, 599, 600)) {
          return -1;
        }
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
        const int32_t num = a->num;
        if (!write_part(&num, 4, 2, 4, 596, 597)) return -1;
        if (!write_part(a->arr, int64_t(a->num) * a->size, conv_type(e, a->arrtype), a->size, 599, 600))
          return -1;
        break;
      }
      case KEVR_OBJ_ROW: {
        const auto* row = static_cast<const KEVR_ROW*>(e->obj);
        const int32_t word = 1;
        if (!write_part(&word, 4, 2, 4, 596, 597)) return -1;
        if (!write_part(row->arr, row->size, row->arrtype, row->size, 599, 600)) return -1;
        break;
      }
      default:
        kevr_errprintf(598, 303, 101, 0, fname);
        return -1;
    }
  }
  // Padding up to the reserved length, so the whole reserved space is in the file.
  // Written from one block of zeros, so no growth room, however large the
  // module's growth settings make it, needs memory of its own.
  static const unsigned char zeros[65536] = {};
  for (int64_t left = int64_t(alloclen) - usedlen; left > 0;) {
    const int64_t n = left < int64_t(sizeof zeros) ? left : int64_t(sizeof zeros);
    if (!write_part(zeros, n, 2, 4, 601, 602)) return -1;
    left -= n;
  }
  return at;
}

namespace {

// The checks the three writers share: 0, or -1 after a report.
int writer_checks(int kevrnum, int modnum, int key, const char* fname, int loc_root, int loc_mod,
                  int loc_mode, int loc_status, KEVR_MODULE** out) {
  if (kevr_root_get(kevrnum, loc_root, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  KEVR_MODULE* m = module_at(r, modnum);
  if (m == nullptr) {
    kevr_errprintf(loc_mod, 150, 101, 0, fname);
    return -1;
  }
  if (!write_mode(r->mode)) {
    kevr_errprintf(loc_mode, 160, 101, 0, kevrnum, fname);
    return -1;
  }
  if ((m->status != KEVR_SET_W && m->status != KEVR_SET_RW) || m->buf.window == nullptr) {
    kevr_errprintf(loc_status, 170, 101, 0, fname);
    return -1;
  }
  if (key < 0) {
    kevr_errprintf(loc_status, 630, 101, 0, key, fname);
    return -1;
  }
  buf = &m->buf;
  *out = m;
  return 0;
}

}  // namespace

int kevr_insert(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list) {
  static const char* const fname = "kevr_insert";
  KEVR_MODULE* m = nullptr;
  if (writer_checks(kevrnum, modnum, key, fname, 617, 618, 619, 620, &m) < 0) return -1;
  kevr_scd_note(kevrnum, modnum);
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) {
    kevr_errprintf(621, 50, 103, 0, fname);
    return -1;
  }
  if (rc == key || rc == KEVR_NO_MORE) {
    kevr_errprintf(622, 355, 101, 0, fname);
    return -1;
  }
  if (kevr_objcmp(list, m->objs) != 0) {
    kevr_errprintf(623, 50, 103, 0, fname);
    return -1;
  }
  KEVR_OBJ_ELEM* templates = m->objs;
  m->objs = list;
  const int off = kevr_edit(kevrnum, modnum, key, 1);
  m->objs = templates;
  if (off < 0) {
    kevr_errprintf(624, 50, 103, 0, fname);
    return -1;
  }
  const int pos = kevr_addr_write(kevrnum, modnum, key, off);
  if (pos < 0) {
    kevr_errprintf(625, 50, 103, 0, fname);
    return -1;
  }
  if (kevr_index_insert(kevrnum, modnum, key, pos) < 0) {
    kevr_errprintf(626, 50, 103, 0, fname);
    return -1;
  }
  return 0;
}

int kevr_update(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list) {
  static const char* const fname = "kevr_update";
  KEVR_MODULE* m = nullptr;
  if (writer_checks(kevrnum, modnum, key, fname, 700, 701, 702, 703, &m) < 0) return -1;
  kevr_scd_note(kevrnum, modnum);
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) {
    kevr_errprintf(704, 50, 103, 0, fname);
    return -1;
  }
  if (rc != key) {
    kevr_errprintf(705, 354, 101, 0, fname);
    return -1;
  }
  const int off = kevr_addr_read(kevrnum, modnum, key, addr);
  if (off == -1) {
    kevr_errprintf(706, 50, 103, 0, fname);
    return -1;
  }
  if (off == KEVR_EMPTY_SLOT) {
    kevr_errprintf(707, 356, 101, 0, fname);
    return -1;
  }
  if (kevr_objcmp(list, m->objs) != 0) {
    kevr_errprintf(708, 50, 103, 0, fname);
    return -1;
  }
  KEVR_OBJ_ELEM* templates = m->objs;
  m->objs = list;
  const int newoff = kevr_edit(kevrnum, modnum, key, 2);
  m->objs = templates;
  if (newoff < 0) {
    kevr_errprintf(709, 50, 103, 0, fname);
    return -1;
  }
  if (newoff != off) {
    const int pos = kevr_addr_write(kevrnum, modnum, key, newoff);
    if (pos < 0) {
      kevr_errprintf(710, 50, 103, 0, fname);
      return -1;
    }
    if (pos != addr) {
      kevr_errprintf(714, 710, 101, 0, fname);
      return -1;
    }
  }
  return 0;
}

int kevr_delete(int kevrnum, int modnum, int key) {
  static const char* const fname = "kevr_delete";
  KEVR_MODULE* m = nullptr;
  if (writer_checks(kevrnum, modnum, key, fname, 562, 563, 564, 565, &m) < 0) return -1;
  kevr_scd_note(kevrnum, modnum);
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) {
    kevr_errprintf(566, 50, 103, 0, fname);
    return -1;
  }
  if (rc != key) return 0;
  const int off = kevr_addr_read(kevrnum, modnum, key, addr);
  if (off == -1) {
    kevr_errprintf(567, 50, 103, 0, fname);
    return -1;
  }
  if (off == KEVR_EMPTY_SLOT) {
    kevr_errprintf(568, 356, 101, 0, fname);
    return -1;
  }
  int32_t hdr[3];
  const int bad = read_header(&m->buf, off, key, hdr, 569, 570, 571);
  if (bad == 571) kevr_errprintf(571, 302, 101, 0, fname);
  else if (bad != 0) kevr_errprintf(bad, 50, 103, 0, fname);
  if (bad != 0) return -1;
  if (!header_space_ok(hdr, off, &m->buf)) {
    kevr_errprintf(570, 718, 101, 0, off, fname);
    return -1;
  }
  if (hdr[2] > 0 && kevr_free_make(kevrnum, modnum, off, hdr[2]) < 0) {
    kevr_errprintf(572, 50, 103, 0, fname);
    return -1;
  }
  const int pos = kevr_addr_write(kevrnum, modnum, key, KEVR_EMPTY_SLOT);
  if (pos < 0) {
    kevr_errprintf(573, 50, 103, 0, fname);
    return -1;
  }
  if (pos != addr) {
    kevr_errprintf(712, 710, 101, 0, fname);
    return -1;
  }
  if (kevr_index_delete(kevrnum, modnum, key) < 0) {
    kevr_errprintf(574, 50, 103, 0, fname);
    return -1;
  }
  return 0;
}
