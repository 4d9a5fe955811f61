// Buffered file windows: one window of a file kept in memory, with a dirty range
// that reaches the file when the window moves, is flushed or is closed. A
// buffer over a file opened only for reading may also hold the whole file
// mapped: what lies within the mapping is read from it, the rest through the
// window as before.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kevr_files.h"
#include "kevr_report.h"
#include "kevr_storage.h"

namespace {

// Offsets and counts are 32-bit signed; a range must start at 0 or later and
// end at or below INT32_MAX.
bool bad_range(int offset, int count) {
  return offset < 0 || count < 0 || int64_t(offset) + count > INT32_MAX;
}

void empty_window(KEVR_BUF* b) {
  b->winbeg = b->winend = 0;
  b->dirtybeg = b->dirtyend = 0;
}

// True when [offset, offset + count) lies within the buffer's mapping.
bool in_map(const KEVR_BUF* b, int64_t offset, int64_t count) {
  return b->map != nullptr && offset >= 0 && count >= 0 && offset + count <= b->maplen;
}

void raise_fileend(KEVR_BUF* b, int end) {
  if (b->fileend < end) b->fileend = end;
}

// Reads [offset, offset + count) from the file into dest in one positioned
// read. A request the window can hold refills the window from the offset
// (the request and what follows it, up to a whole window) and is copied out
// of it; a larger one goes straight into dest, and the same system call
// refills the window with the bytes that follow it. Either way the window
// afterwards holds what comes next, so sequential reads are served from
// memory. A failed read leaves the window empty: it never claims bytes the
// read may have overwritten.
int read_from_file(KEVR_BUF* b, int offset, int count, unsigned char* dest) {
  if (kevr_buf_flush(b) < 0) {
    kevr_errprintf(222, 50, 103, 0, "kevr_buf_read");
    return -1;
  }
  if (count <= b->size) {
    // A whole window when the file holds that much past the offset; never
    // less than the request, so a read past the end fails in the read itself.
    int64_t chunk = int64_t(b->fileend) - offset;
    if (chunk < count) chunk = count;
    if (chunk > b->size) chunk = b->size;
    if (kevr_file_pread(b->fd, b->window, static_cast<int>(chunk), offset) < 0) {
      empty_window(b);
      kevr_errprintf(224, 50, 103, 0, "kevr_buf_read");
      return -1;
    }
    b->winbeg = b->dirtybeg = b->dirtyend = offset;
    b->winend = offset + static_cast<int>(chunk);
    std::memcpy(dest, b->window, static_cast<size_t>(count));
    return count;
  }
  const int64_t end = int64_t(offset) + count;
  int64_t more = int64_t(b->fileend) - end;
  if (more < 0) more = 0;
  if (more > b->size) more = b->size;
  const int got = kevr_file_pread_more(b->fd, dest, count, b->window, static_cast<int>(more), offset);
  if (got < 0) {
    empty_window(b);
    kevr_errprintf(224, 50, 103, 0, "kevr_buf_read");
    return -1;
  }
  b->winbeg = b->winend = b->dirtybeg = b->dirtyend = static_cast<int>(end);
  b->winend += got;
  return count;
}

}  // namespace

int kevr_buf_init(KEVR_BUF* buf) {
  if (buf == nullptr) {
    kevr_errprintf(232, 660, 101, 0, 0, "kevr_buf_init");
    return -1;
  }
  if (buf->size <= 0) {
    kevr_errprintf(232, 660, 101, 0, buf->size, "kevr_buf_init");
    return -1;
  }
  buf->window = static_cast<char*>(std::malloc(static_cast<size_t>(buf->size)));
  if (buf->window == nullptr) {
    kevr_errprintf(230, 60, 102, 0, "kevr_buf_init");
    return -1;
  }
  empty_window(buf);
  buf->asideend = -1;
  buf->map = nullptr;
  buf->maplen = 0;
  buf->state = 1;
  return 0;
}

int kevr_buf_map(KEVR_BUF* buf) {
  if (buf == nullptr || buf->window == nullptr) return 0;
  if (buf->map != nullptr) return 1;
  buf->map = static_cast<const char*>(kevr_file_map(buf->fd, buf->fileend));
  buf->maplen = buf->map != nullptr ? buf->fileend : 0;
  return buf->map != nullptr ? 1 : 0;
}

void kevr_buf_unmap(KEVR_BUF* buf) {
  if (buf == nullptr || buf->map == nullptr) return;
  kevr_file_unmap(buf->map, buf->maplen);
  buf->map = nullptr;
  buf->maplen = 0;
}

const unsigned char* kevr_buf_view(const KEVR_BUF* buf, int64_t offset, int64_t* avail) {
  if (buf == nullptr || offset < 0) return nullptr;
  if (in_map(buf, offset, 1)) {
    *avail = buf->maplen - offset;
    return reinterpret_cast<const unsigned char*>(buf->map) + offset;
  }
  if (buf->window != nullptr && buf->winbeg <= offset && offset < buf->winend) {
    *avail = buf->winend - offset;
    return reinterpret_cast<const unsigned char*>(buf->window) + (offset - buf->winbeg);
  }
  return nullptr;
}

int kevr_buf_read(KEVR_BUF* buf, int offset, int count, void* dest) {
  if (count == 0) return 0;
  if (buf == nullptr || buf->window == nullptr) {
    kevr_errprintf(221, 130, 101, 0, "kevr_buf_read");
    return -1;
  }
  buf->asideend = -1;  // the last read is no longer one aside
  if (dest == nullptr || bad_range(offset, count)) {
    kevr_errprintf(9999, 999, 101, 0, "kevr_buf_read");
    return -1;
  }
  auto* d = static_cast<unsigned char*>(dest);
  const int64_t end = int64_t(offset) + count;
  if (in_map(buf, offset, count)) {
    std::memcpy(d, buf->map + offset, static_cast<size_t>(count));
    return count;
  }
  if (buf->winbeg <= offset && end <= buf->winend) {
    std::memcpy(d, buf->window + (offset - buf->winbeg), static_cast<size_t>(count));
    return count;
  }
  if (buf->winbeg <= offset && offset < buf->winend) {
    // The head of the request is in the window; the rest follows its end.
    const int head = buf->winend - offset;
    const int from = buf->winend;
    std::memcpy(d, buf->window + (offset - buf->winbeg), static_cast<size_t>(head));
    if (read_from_file(buf, from, count - head, d + head) < 0) return -1;
    return count;
  }
  if (read_from_file(buf, offset, count, d) < 0) return -1;
  return count;
}

int kevr_buf_read_aside(KEVR_BUF* buf, int offset, int count, void* dest) {
  if (count == 0) return 0;
  if (buf == nullptr || buf->window == nullptr) {
    kevr_errprintf(221, 130, 101, 0, "kevr_buf_read");
    return -1;
  }
  if (dest == nullptr || bad_range(offset, count)) {
    kevr_errprintf(9999, 999, 101, 0, "kevr_buf_read");
    return -1;
  }
  // Changes not yet written back must be seen: the ordinary read writes them
  // back first.
  if (buf->dirtybeg != buf->dirtyend || in_map(buf, offset, count)) return kevr_buf_read(buf, offset, count, dest);
  if (kevr_file_pread(buf->fd, dest, count, offset) < 0) {
    kevr_errprintf(224, 50, 103, 0, "kevr_buf_read");
    return -1;
  }
  buf->asideend = offset + count;
  return count;
}

int kevr_buf_write(KEVR_BUF* buf, int offset, int count, const void* src) {
  if (count == 0) return 0;
  if (buf == nullptr || buf->window == nullptr) {
    kevr_errprintf(227, 130, 101, 0, "kevr_buf_write");
    return -1;
  }
  if (src == nullptr || bad_range(offset, count)) {
    kevr_errprintf(9999, 999, 101, 0, "kevr_buf_write");
    return -1;
  }
  // The mapping is for reading: a buffer that is written reads through its
  // window from then on, which sees what was written.
  kevr_buf_unmap(buf);
  const auto* s = static_cast<const unsigned char*>(src);
  const int end = offset + count;
  if (buf->winbeg <= offset && offset <= buf->winend &&
      int64_t(end) <= int64_t(buf->winbeg) + buf->size) {
    std::memcpy(buf->window + (offset - buf->winbeg), s, static_cast<size_t>(count));
    // A dirty range always starts at the window start.
    buf->dirtybeg = buf->winbeg;
    if (buf->dirtyend < end) buf->dirtyend = end;
    if (buf->winend < buf->dirtyend) buf->winend = buf->dirtyend;
    raise_fileend(buf, buf->dirtyend);
    return count;
  }
  if (kevr_buf_flush(buf) < 0) {
    kevr_errprintf(228, 50, 103, 0, "kevr_buf_write");
    return -1;
  }
  if (count <= buf->size) {
    std::memcpy(buf->window, s, static_cast<size_t>(count));
    buf->winbeg = buf->dirtybeg = offset;
    buf->winend = buf->dirtyend = end;
  } else {
    // Larger than the window: out in window-sized pieces, each flushed at once.
    for (int done = 0; done < count;) {
      const int piece = count - done < buf->size ? count - done : buf->size;
      std::memcpy(buf->window, s + done, static_cast<size_t>(piece));
      buf->winbeg = buf->dirtybeg = offset + done;
      buf->winend = buf->dirtyend = offset + done + piece;
      raise_fileend(buf, buf->dirtyend);
      if (kevr_buf_flush(buf) < 0) {
        kevr_errprintf(229, 50, 103, 0, "kevr_buf_write");
        return -1;
      }
      done += piece;
    }
  }
  raise_fileend(buf, end);
  return count;
}

int kevr_buf_write_pre(KEVR_BUF* buf, int offset, int count, const void* data,
                       int objtype, int elemsize, int rootmode) {
  if (!kevr_rev_for_mode(rootmode) || count <= 0)
    return kevr_buf_write(buf, offset, count, data);
  if (data == nullptr) {
    kevr_errprintf(9999, 999, 101, 0, "kevr_buf_write_pre");
    return -1;
  }
  // The copy is converted, never the caller's data. Small records (address
  // records, headers) use the stack.
  alignas(8) unsigned char local[512];
  unsigned char* copy = local;
  if (count > static_cast<int>(sizeof local)) {
    copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count)));
    if (copy == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "temporary buffer space", "kevr_buf_write_pre");
      return -1;
    }
  }
  // Converted while copied, in one pass; bytes after the last whole element
  // are copied as they are.
  const int nelem = elemsize > 0 ? count / elemsize : 0;
  const size_t conv = size_t(nelem) * size_t(elemsize > 0 ? elemsize : 0);
  int rc;
  if (kevr_dump_rev_copy(copy, data, objtype, nelem, elemsize) < 0) {
    kevr_errprintf(999, 50, 102, 0, "kevr_buf_write_pre");
    rc = -1;
  } else {
    if (conv < size_t(count))
      std::memcpy(copy + conv, static_cast<const unsigned char*>(data) + conv, size_t(count) - conv);
    rc = kevr_buf_write(buf, offset, count, copy);
    if (rc < 0) kevr_errprintf(999, 50, 103, 0, "kevr_buf_write_pre");
  }
  if (copy != local) std::free(copy);
  return rc;
}

int kevr_buf_flush(KEVR_BUF* buf) {
  if (buf == nullptr) return 0;
  if (buf->dirtyend <= buf->dirtybeg) return 0;
  if (kevr_file_lseek(buf->fd, buf->dirtybeg, SEEK_SET) != buf->dirtybeg) {
    kevr_errprintf(225, 50, 103, 0, "kevr_buf_flush");
    return -1;
  }
  const int n = buf->dirtyend - buf->dirtybeg;
  if (kevr_file_write(buf->fd, buf->window, n) != n) {
    kevr_errprintf(226, 50, 103, 0, "kevr_buf_flush");
    return -1;
  }
  empty_window(buf);
  return n;
}

int kevr_buf_close(KEVR_BUF* buf) {
  if (buf == nullptr) return 0;
  kevr_buf_unmap(buf);
  if (kevr_buf_flush(buf) < 0) {
    kevr_errprintf(231, 50, 103, 0, "kevr_buf_close");
    return -1;
  }
  std::free(buf->window);
  buf->window = nullptr;
  empty_window(buf);
  return 0;
}
