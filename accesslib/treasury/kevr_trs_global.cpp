// The treasury global file kevr_trs_global.bin in the root directory: series
// that are the same for every issue of the root, in four groups by element
// type. Layout, numbers big-endian (a root written in mode 8 little-endian),
// no header and no trailer:
//
//   4 bytes  ndouble, then ndouble series of element type 4 (double)
//   4 bytes  nint,    then nint series of element type 2 (integer)
//   4 bytes  ntext,   then ntext series of element type 555 (16-byte text)
//   4 bytes  ndc,     then ndc series of element type 6 (data-code char)
//
// Each series in the stored form of kevr_util_write_ts: a 32-byte header of
// eight integers (object kind 2, element type, subtype, element size,
// capacity, first and last period, calendar-array bits), the 4-byte calendar
// id, then the elements of periods first to last. A count below 1 is followed
// at once by the next count.
//
// The loader reads the whole file through one window of at most 32 MB and
// checks every count against the bytes left and every series against its
// group before it keeps it; the writer writes a temporary file beside the
// global file that then replaces it. After an issue's descriptor is read,
// the ranges of all global series are limited to the daily or
// monthly dates (kevr_trs_read_global).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "../calendars/kevr_cal.h"
#include "../storage/kevr_endian.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

constexpr int kMaxWindow = 33554432;  // 32 MB
constexpr int kSeriesPrefix = KEVR_STORED_TS_HDR + 4;  // header and calendar id

// The groups in file order.
constexpr KindId kFileOrder[4] = {K_DOUBLE, K_INT, K_TEXT, K_DC};

// Element size of a kept series of each kind.
int elem_size(KindId k) {
  switch (k) {
    case K_DOUBLE: return int(sizeof(double));
    case K_INT: return int(sizeof(int32_t));
    case K_TEXT: return int(sizeof(KEVR_TRS_TEXTITEM));
    case K_DC: return 1;
  }
  return 0;
}

// Names of the tables in the reports of the loader.
const char* const kGroupNames[4][3] = {
    {"global->double_ts", "global->doubleitem", "global->double_ts[i]"},
    {"global->int_ts", "global->intitem", "global->int_ts[i]"},
    {"global->textitem_ts", "global->textitem", "global->textitem_ts[i]"},
    {"global->dc_ts", "global->dcitem", "global->dc_ts[i]"},
};

bool global_path(const char* dir, char* out, size_t size) {
  const int n = std::snprintf(out, size, "%s%s", dir, KEVR_TRS_GLOBAL_FILE);
  return n > 0 && size_t(n) < size;
}

// A series whose read failed part way: its element storage, if any, and the
// object itself.
void drop_series(KEVR_TIMESERIES* ts) {
  if (ts == nullptr) return;
  std::free(ts->arr);
  std::free(ts);
}

// Reads the groups of the file into g. 0, or -1 after a report; what was read
// stays in g for the caller to release.
int read_groups(KEVR_BUF* buf, int kevrnum, KEVR_TRS_GLOBAL* g, const char* fn) {
  int64_t offset = 0;
  for (int gi = 0; gi < 4; ++gi) {
    const KindId k = kFileOrder[gi];
    unsigned char raw[4];
    if (offset + 4 > buf->fileend || kevr_buf_read(buf, int(offset), 4, raw) != 4) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    offset += 4;
    const int32_t count = kevr_be::load_i32(raw);
    const int rc = with_kind(g, k, [&](const KindInfo& info, int& n, KEVR_TIMESERIES**& ts, auto& data) {
      n = count > 0 ? count : 0;
      if (n == 0) return 0;
      // Every series takes at least its header and calendar id.
      const int64_t room = (int64_t(buf->fileend) - offset) / kSeriesPrefix;
      if (n > room) {
        kevr_errprintf(9999, 3402, 101, 0, n, kGroupNames[gi][0], int(room), fn);
        n = 0;
        return -1;
      }
      if (!alloc_table(ts, n)) {
        kevr_errprintf(9999, 70, 102, 0, kGroupNames[gi][0], fn);
        n = 0;
        return -1;
      }
      if (!alloc_table(data, n)) {
        kevr_errprintf(9999, 70, 102, 0, kGroupNames[gi][1], fn);
        return -1;
      }
      using Elem = std::remove_pointer_t<std::remove_reference_t<decltype(data[0])>>;
      for (int i = 0; i < n; ++i) {
        auto* s = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
        if (s == nullptr) {
          kevr_errprintf(9999, 70, 102, 0, kGroupNames[gi][2], fn);
          return -1;
        }
        const int used = kevr_util_buf_read_ts(buf, int(offset), s, kevrnum);
        if (used < 0) {
          drop_series(s);
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        // The storage table reads the elements with the group's type.
        if (s->arrtype != info.elemtype || s->size != elem_size(k)) {
          kevr_errprintf(9999, 3403, 101, 0, kGroupNames[gi][2], i, s->arrtype, s->size, info.elemtype,
                         elem_size(k), fn);
          drop_series(s);
          return -1;
        }
        ts[i] = s;
        data[i] = storage_of<Elem>(s);
        offset += used;
      }
      return 0;
    });
    if (rc != 0) return -1;
  }
  return 0;
}

}  // namespace

int kevr_trs_load_global(int kevrnum, const char* dir, KEVR_TRS_GLOBAL* global) {
  static const char* const fn = "kevr_trs_load_global";
  if (global == nullptr || dir == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "global or dir", fn);
    return -1;
  }
  global->loaded = 0;
  // A record loaded again gives back what it held first.
  empty_global(global);
  char path[256];
  if (!global_path(dir, path, sizeof path)) {
    kevr_errprintf(9999, 3404, 101, 0, KEVR_TRS_GLOBAL_FILE, dir, int(sizeof path) - 1, fn);
    return -1;
  }
  if (kevr_file_search(path) != 0) return 0;
  const int fd = kevr_file_open(path, O_RDONLY);
  if (fd < 0) {
    kevr_errprintf(9999, 410, 102, 0, path, fn);
    return -1;
  }
  const int size = kevr_file_lseek(fd, 0, SEEK_END);
  if (size < 0) {
    kevr_file_close(fd);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_BUF buf{};
  buf.kind = 4;
  buf.fd = fd;
  buf.state = 2;
  buf.fileend = size;
  buf.size = size < 1 ? 1 : size < kMaxWindow ? size : kMaxWindow;
  if (kevr_buf_init(&buf) != 0) {
    kevr_file_close(fd);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const bool read_ok = read_groups(&buf, kevrnum, global, fn) == 0;
  // The file is only read: nothing in the window needs writing back.
  const bool buf_closed = kevr_buf_close(&buf) == 0;
  if (!buf_closed) {
    std::free(buf.window);
    kevr_errprintf(839, 235, 103, 0, fn);
  }
  const bool file_closed = kevr_file_close(fd) == 0;
  if (!file_closed) kevr_errprintf(9999, 450, 103, 0, fn);
  if (!read_ok || !buf_closed || !file_closed) {
    // A record half read is no record: nothing of a damaged file stays bound.
    empty_global(global);
    return -1;
  }
  global->loaded = 1;
  return 0;
}

int kevr_trs_save_global(const char* dir, KEVR_TRS_GLOBAL* global, int rootmode) {
  static const char* const fn = "kevr_trs_save_global";
  if (global == nullptr || dir == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "global or dir", fn);
    return -1;
  }
  char path[256], tmp[300];
  if (!global_path(dir, path, sizeof path) ||
      std::snprintf(tmp, sizeof tmp, "%s.tmp%ld", path, long(getpid())) >= int(sizeof tmp)) {
    kevr_errprintf(9999, 3404, 101, 0, KEVR_TRS_GLOBAL_FILE, dir, int(sizeof path) - 1, fn);
    return -1;
  }
  const int fd = kevr_file_open(tmp, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) {
    kevr_errprintf(9999, 410, 102, 0, tmp, fn);
    return -1;
  }
  bool written = true;
  for (KindId k : kFileOrder) {
    written = with_kind(global, k, [&](const KindInfo&, int n, KEVR_TIMESERIES** ts, auto&) {
      const int32_t count = n;
      if (kevr_file_write_pre(fd, &count, 4, 2, 4, rootmode) != 4) return -1;
      for (int i = 0; i < n; ++i)
        if (ts == nullptr || ts[i] == nullptr || kevr_util_write_ts(fd, ts[i], rootmode) != 0) return -1;
      return 0;
    }) == 0;
    if (!written) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      break;
    }
  }
  const bool closed = kevr_file_close(fd) == 0;
  if (written && !closed) kevr_errprintf(9999, 450, 102, 0, fn);
  // The file in place is replaced only by a whole new one.
  if (!written || !closed || kevr_file_rename(tmp, path) != 0) {
    if (written && closed) kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_file_remove(tmp);
    return -1;
  }
  return 0;
}

int kevr_trs_read_global(int kevrnum, KEVR_TRS* trs) {
  if (trs == nullptr || trs->global == nullptr || trs->descrip.master_rec == nullptr) return 0;
  const KEVR_TRS_MASTER& m = *trs->descrip.master_rec;
  // The periods of the dates, found once per calendar: series on one
  // calendar share them, series on another calendar get their own.
  struct Range {
    int calid;
    int first, last;
  };
  // A root has a handful of calendars; more than the table holds are
  // searched again for each series.
  Range done[16];
  int ndone = 0;
  auto range_of = [&](KEVR_CAL* cal) -> Range {
    for (int i = 0; i < ndone; ++i)
      if (done[i].calid == cal->calid) return done[i];
    Range r{cal->calid, 0, 0};
    // A calendar whose dates are not loaded (one that holds only its list
    // array, say) loads them before it is searched.
    if ((cal->caltype & KEVR_CAL_ARR_DATE) == 0) kevr_cal_load(kevrnum, cal->calid, KEVR_CAL_ARR_DATE);
    if ((cal->caltype & KEVR_CAL_ARR_DATE) != 0 && cal->caldt != nullptr) {
      // A monthly calendar carries "M" at the end of its name field.
      const bool monthly = cal->name[78] == 'M' && cal->name[79] == '\0';
      const int begdt = monthly ? m.mthbegdt : m.dlybegdt;
      const int enddt = monthly ? m.mthenddt : m.dlyenddt;
      const int first = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &begdt, KEVR_SEARCH_EXACT, 0);
      const int last = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &enddt, KEVR_SEARCH_EXACT, 0);
      // A date the calendar does not hold gives the series no periods.
      if (first > 0 && last >= first) {
        r.first = first;
        r.last = last;
      }
    }
    if (ndone < int(std::size(done))) done[ndone++] = r;
    return r;
  };
  for (KindId k : kListOrder) {
    with_kind(trs->global, k, [&](const KindInfo&, int n, KEVR_TIMESERIES** ts, auto&) {
      for (int i = 0; ts != nullptr && i < n; ++i) {
        KEVR_TIMESERIES* s = ts[i];
        if (s == nullptr) continue;
        Range r = s->cal != nullptr ? range_of(s->cal) : Range{0, 0, 0};
        // The range stays within the series' storage.
        if (r.last > s->maxarr - 1) r.last = s->maxarr - 1;
        if (r.first < 1 || r.last < r.first) r.first = r.last = 0;
        s->beg = r.first;
        s->end = r.last;
      }
      return 0;
    });
  }
  return 0;
}
