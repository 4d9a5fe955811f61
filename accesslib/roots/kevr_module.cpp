// Modules of a root: opening and closing a module's data file with its window,
// finding sets and modules by id, the caller's object lists built from a
// module's templates, and adding, copying and deleting modules.
#include <fcntl.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_free.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"

KEVR_BUF* buf = nullptr;

namespace {

bool module_ok(KEVR_CONFIG_ROOT* r, int modnum) {
  return r->moddesc.tab != nullptr && modnum >= 0 && modnum < r->moddesc.tabcount &&
         static_cast<KEVR_MODULE**>(r->moddesc.tab)[modnum] != nullptr;
}

bool is_open(int status) {
  return status == KEVR_MOD_OPEN || status == KEVR_SET_R || status == KEVR_SET_W || status == KEVR_SET_RW;
}

void usage_line(const char* fmt, int a, int b) {
  if (conf_init.errlogflag != 0 && conf_init.ulogfile != nullptr) {
    std::fprintf(conf_init.ulogfile, fmt, a, b);
    std::fflush(conf_init.ulogfile);
  }
}

// A module's stored file name as a report can show it: at most 79 bytes,
// whether or not it was stored with its NUL.
struct ShownName {
  char text[80];
  explicit ShownName(const char* name) { std::snprintf(text, sizeof text, "%.79s", name); }
};

// The data file path of a module, resolved inside the root: rootdir + a plain
// file name (pathkind 2). A stored full path (any other pathkind) is taken as
// it is, for reading only: roots that other installations wrote may keep
// module files elsewhere, and a read changes nothing there; a write mode
// never opens a file outside the root. False after a message (location loc)
// for a name that is refused or a path too long.
bool module_path(const KEVR_CONFIG_ROOT* r, const KEVR_MODULE* m, char* out, size_t n, int loc, const char* fname) {
  const bool reading = r->mode == KEVR_ROOT_R;
  if (m->pathkind == 2 ? !kevr_module_name_safe(m->filename)
                       : m->filename[0] == '\0' || strnlen(m->filename, sizeof m->filename) >= sizeof m->filename) {
    kevr_errprintf(loc, 717, 101, 0, ShownName(m->filename).text, fname);
    return false;
  }
  if (m->pathkind != 2 && !reading) {
    kevr_errprintf(loc, 2034, 101, 0, ShownName(m->filename).text, fname);
    return false;
  }
  const int w = m->pathkind == 2 ? std::snprintf(out, n, "%s%.80s", r->rootdir, m->filename)
                                 : std::snprintf(out, n, "%.80s", m->filename);
  if (w < 0 || size_t(w) >= n) {
    kevr_errprintf(loc, 717, 101, 0, ShownName(m->filename).text, fname);
    return false;
  }
  return true;
}

// Bytes of count elements of size bytes (plus extra), or -1 when negative or
// too large to allocate.
int64_t data_bytes(int count, int size, int extra) {
  if (count < 0 || size < 0) return -1;
  const int64_t n = int64_t(count) * size + extra;
  return n > INT_MAX ? -1 : n;
}

void* alloc_data(int64_t n) { return n < 0 ? nullptr : std::calloc(1, size_t(n > 0 ? n : 1)); }

}  // namespace

bool kevr_module_name_safe(const char* filename) {
  if (filename == nullptr || filename[0] == '\0') return false;
  if (strnlen(filename, 80) >= 80) return false;
  return std::strchr(filename, '/') == nullptr && std::strstr(filename, "..") == nullptr &&
         std::strcmp(filename, ".") != 0;
}

void kevr_free_templates(KEVR_OBJ_ELEM* first) {
  for (KEVR_OBJ_ELEM* e = first; e != nullptr;) {
    KEVR_OBJ_ELEM* next = e->next;
    std::free(e->obj);
    std::free(e);
    e = next;
  }
}

int kevr_openmod(int kevrnum, int modnum, int bufmult) {
  static const char* const fname = "kevr_openmod";
  if (kevr_root_get(kevrnum, 666, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (!module_ok(r, modnum)) {
    kevr_errprintf(667, 150, 101, 0, fname);
    return -1;
  }
  KEVR_MODULE* m = module[modnum];
  if (is_open(m->status)) return 0;
  if (r->mode == KEVR_ROOT_W) r->mode = KEVR_ROOT_RW;
  char path[600];
  // The file opens read-only or read-write as the root does; either way only
  // a regular file, and a write mode never follows a symbolic link.
  const int fd = module_path(r, m, path, sizeof path, 668, fname)
                     ? kevr_file_open(path, r->mode == KEVR_ROOT_R ? O_RDONLY : O_RDWR)
                     : -1;
  if (fd < 0) {
    kevr_errprintf(668, 50, 103, 0, fname);
    return -1;
  }
  const int end = kevr_file_lseek(fd, 0, SEEK_END);
  if (end < 0) {
    kevr_errprintf(1343, 50, 103, 0, fname);
    kevr_file_close(fd);
    return -1;
  }
  int64_t size = m->bufsize >= 1 && bufmult >= 0 ? m->bufsize : 1000;
  if (bufmult > 0) size *= bufmult;
  std::memset(&m->buf, 0, sizeof m->buf);
  m->buf.kind = 4;
  m->buf.fd = fd;
  m->buf.state = 2;
  m->buf.fileend = end;
  m->buf.size = size > INT_MAX ? 0 : int(size);
  if (m->buf.size <= 0 || kevr_buf_init(&m->buf) < 0) {
    kevr_errprintf(669, 50, 103, 0, fname);
    m->buf.window = nullptr;
    m->buf.fd = -1;
    kevr_file_close(fd);
    return -1;
  }
  usage_line("Open module function for kevrnum = %d , modnum = %d\n", kevrnum, modnum);
  m->status = KEVR_MOD_OPEN;
  return 0;
}

int kevr_closemod(int kevrnum, int modnum) {
  static const char* const fname = "kevr_closemod";
  if (kevr_root_get(kevrnum, 512, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (!module_ok(r, modnum)) {
    kevr_errprintf(513, 150, 101, 0, fname);
    return -1;
  }
  KEVR_MODULE* m = module[modnum];
  buf = &m->buf;
  if (!is_open(m->status)) {
    kevr_errprintf(514, 310, 1, 0, fname);
    return -1;
  }
  if (kevr_buf_flush(&m->buf) < 0) {
    kevr_errprintf(515, 50, 103, 0, fname);
    return -1;
  }
  if (kevr_buf_close(&m->buf) < 0) {
    kevr_errprintf(516, 80, 102, 0, "module buffer space", fname);
    return -1;
  }
  m->buf.window = nullptr;
  const int fd = m->buf.fd;
  m->buf.fd = -1;
  m->status = KEVR_SET_CLOSED;
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(521, 50, 103, 0, fname);
    return -1;
  }
  usage_line("Close module function for kevrnum = %d , modnum = %d\n", kevrnum, modnum);
  return 0;
}

// Releases what a failing kevr_allocmod has built so far: elements, object
// headers and their element buffers (calendars belong to the root's store). The
// caller's list pointer is cleared, so nothing points at the freed nodes.
static int release_partial(KEVR_OBJ_ELEM* head, KEVR_OBJ_ELEM** list) {
  for (KEVR_OBJ_ELEM* e = head; e != nullptr;) {
    KEVR_OBJ_ELEM* next = e->next;
    if (e->obj != nullptr) {
      switch (e->kind) {
        case KEVR_OBJ_ARR: std::free(static_cast<KEVR_ARRAY*>(e->obj)->arr); break;
        case KEVR_OBJ_TS: std::free(static_cast<KEVR_TIMESERIES*>(e->obj)->arr); break;
        case KEVR_OBJ_ROW: std::free(static_cast<KEVR_ROW*>(e->obj)->arr); break;
        default: break;
      }
      std::free(e->obj);
    }
    std::free(e);
    e = next;
  }
  *list = nullptr;
  return -1;
}

int kevr_allocmod(int kevrnum, int modnum, KEVR_OBJ_ELEM** list) {
  static const char* const fname = "kevr_allocmod";
  if (kevr_root_get(kevrnum, 500, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (!module_ok(r, modnum) || list == nullptr) {
    kevr_errprintf(501, 150, 101, 0, fname);
    return -1;
  }
  KEVR_MODULE* m = module[modnum];
  KEVR_OBJ_ELEM* head = nullptr;
  KEVR_OBJ_ELEM* last = nullptr;
  for (const KEVR_OBJ_ELEM* t = m->objs; t != nullptr; t = t->next) {
    auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
    if (e == nullptr) {
      kevr_errprintf(502, 70, 102, 0, "object element structure", fname);
      return release_partial(head, list);
    }
    if (last == nullptr) {
      head = e;
      e->prev = e;
      *list = e;
    } else {
      last->next = e;
      e->prev = last;
    }
    last = e;
    e->kind = t->kind;
    e->objid = t->objid;
    e->maxarr = t->maxarr;
    e->calid = t->calid;
    e->caltype = t->caltype;
    std::memcpy(e->name, t->name, sizeof e->name);
    switch (t->kind) {
      case KEVR_OBJ_ARR: {
        const auto* th = static_cast<const KEVR_ARRAY*>(t->obj);
        auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
        if (a == nullptr) {
          kevr_errprintf(503, 70, 102, 0, "object element structures", fname);
          return release_partial(head, list);
        }
        e->obj = a;
        a->objtype = th->objtype;
        a->arrtype = th->arrtype;
        a->subtype = th->subtype;
        a->maxarr = th->maxarr;
        a->size = th->size;
        a->num = 0;
        a->arr = alloc_data(data_bytes(a->maxarr, a->size, 0));
        if (a->arr == nullptr) {
          kevr_errprintf(504, 70, 102, 0, "object element data space ", fname);
          return release_partial(head, list);
        }
        break;
      }
      case KEVR_OBJ_TS: {
        const auto* th = static_cast<const KEVR_TIMESERIES*>(t->obj);
        auto* ts = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
        if (ts == nullptr) {
          kevr_errprintf(505, 70, 102, 0, "object element structures", fname);
          return release_partial(head, list);
        }
        e->obj = ts;
        ts->objtype = th->objtype;
        ts->arrtype = th->arrtype;
        ts->subtype = th->subtype;
        ts->maxarr = th->maxarr;
        ts->caltype = th->caltype;
        ts->size = th->size;
        ts->beg = ts->end = 0;
        ts->cal = kevr_cal_load(kevrnum, e->calid, e->caltype);
        if (ts->cal == nullptr) {
          kevr_errprintf(506, 50, 103, 0, fname);
          return release_partial(head, list);
        }
        ts->arr = alloc_data(data_bytes(ts->maxarr, ts->size, 8));
        if (ts->arr == nullptr) {
          kevr_errprintf(507, 70, 102, 0, "object element data space ", fname);
          return release_partial(head, list);
        }
        break;
      }
      case KEVR_OBJ_ROW: {
        const auto* th = static_cast<const KEVR_ROW*>(t->obj);
        auto* row = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
        if (row == nullptr) {
          kevr_errprintf(508, 70, 102, 0, "object element structures", fname);
          return release_partial(head, list);
        }
        e->obj = row;
        row->objtype = th->objtype;
        row->arrtype = th->arrtype;
        row->subtype = th->subtype;
        row->size = th->size;
        row->arr = alloc_data(data_bytes(1, row->size, 0));
        if (row->arr == nullptr) {
          kevr_errprintf(509, 70, 102, 0, "object element data space ", fname);
          return release_partial(head, list);
        }
        break;
      }
      default:
        kevr_errprintf(510, 303, 101, 0, fname);
        return release_partial(head, list);
    }
  }
  if (head == nullptr || kevr_objcmp(head, m->objs) != 0) {
    kevr_errprintf(511, 50, 103, 0, fname);
    return release_partial(head, list);
  }
  return 0;
}

int kevr_freemod(int kevrnum, int modnum, KEVR_OBJ_ELEM* list) {
  static const char* const fname = "kevr_freemod";
  if (kevr_root_get(kevrnum, 9999, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (!module_ok(r, modnum)) {
    kevr_errprintf(9999, 150, 101, 0, fname);
    return -1;
  }
  if (kevr_objcmp(list, module[modnum]->objs) != 0) {
    kevr_errprintf(603, 50, 103, 0, fname);
    return -1;
  }
  KEVR_OBJ_ELEM* last = list;
  while (last->next != nullptr) last = last->next;
  for (KEVR_OBJ_ELEM* e = last;;) {
    KEVR_OBJ_ELEM* prev = e == list ? nullptr : e->prev;
    switch (e->kind) {
      case KEVR_OBJ_ARR: std::free(static_cast<KEVR_ARRAY*>(e->obj)->arr); break;
      case KEVR_OBJ_TS: std::free(static_cast<KEVR_TIMESERIES*>(e->obj)->arr); break;
      case KEVR_OBJ_ROW: std::free(static_cast<KEVR_ROW*>(e->obj)->arr); break;
      default:
        kevr_errprintf(607, 303, 101, 0, fname);
        return -1;
    }
    std::free(e->obj);
    std::free(e);
    if (prev == nullptr) break;
    e = prev;
  }
  return 0;
}

int kevr_objcmp(KEVR_OBJ_ELEM* first, KEVR_OBJ_ELEM* second) {
  static const char* const fname = "kevr_objcmp";
  if (first == nullptr || second == nullptr) {
    kevr_errprintf(659, 670, 101, 0, fname);
    return -1;
  }
  const KEVR_OBJ_ELEM* a = first;
  const KEVR_OBJ_ELEM* b = second;
  for (; a != nullptr; a = a->next, b = b->next) {
    // The first list is longer than the second.
    if (b == nullptr || a->kind != b->kind || a->maxarr != b->maxarr || a->calid != b->calid ||
        a->caltype != b->caltype || a->obj == nullptr || b->obj == nullptr) {
      kevr_errprintf(660, 670, 101, 0, fname);
      return -1;
    }
    switch (a->kind) {
      case KEVR_OBJ_TS: {
        const auto* x = static_cast<const KEVR_TIMESERIES*>(a->obj);
        const auto* y = static_cast<const KEVR_TIMESERIES*>(b->obj);
        if (x->objtype != y->objtype || x->arrtype != y->arrtype || x->maxarr != y->maxarr ||
            x->caltype != y->caltype || x->size != y->size) {
          kevr_errprintf(662, 670, 101, 0, fname);
          return -1;
        }
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* x = static_cast<const KEVR_ARRAY*>(a->obj);
        const auto* y = static_cast<const KEVR_ARRAY*>(b->obj);
        if (x->objtype != y->objtype || x->arrtype != y->arrtype || x->maxarr != y->maxarr ||
            x->size != y->size) {
          kevr_errprintf(661, 670, 101, 0, fname);
          return -1;
        }
        break;
      }
      case KEVR_OBJ_ROW: {
        const auto* x = static_cast<const KEVR_ROW*>(a->obj);
        const auto* y = static_cast<const KEVR_ROW*>(b->obj);
        if (x->objtype != y->objtype || x->arrtype != y->arrtype || x->size != y->size) {
          kevr_errprintf(663, 670, 101, 0, fname);
          return -1;
        }
        break;
      }
      default:
        kevr_errprintf(664, 303, 101, 0, fname);
        return -1;
    }
  }
  if (b != nullptr) {
    kevr_errprintf(665, 670, 101, 0, fname);
    return -1;
  }
  return 0;
}

int kevr_set_search(int kevrnum, int setid) {
  static const char* const fname = "kevr_set_search";
  if (kevr_root_get(kevrnum, 698, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  auto** sets = static_cast<KEVR_SET**>(r->setdesc.tab);
  int found = KEVR_NOT_FOUND, matches = 0;
  for (int i = 0; sets != nullptr && i < r->setdesc.tabcount; ++i)
    if (sets[i] != nullptr && sets[i]->setid == setid && sets[i]->status != KEVR_STATUS_DELETED) {
      found = i;
      ++matches;
    }
  if (matches > 1) {
    kevr_errprintf(699, 590, 101, 0, kevrnum, setid, fname);
    return -1;
  }
  return found;
}

int kevr_mod_search(int kevrnum, int modid) {
  static const char* const fname = "kevr_mod_search";
  if (kevr_root_get(kevrnum, 646, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  int found = KEVR_NOT_FOUND, matches = 0;
  for (int i = 0; module != nullptr && i < r->moddesc.tabcount; ++i)
    if (module[i] != nullptr && module[i]->modid == modid && module[i]->status != KEVR_STATUS_DELETED) {
      found = i;
      ++matches;
    }
  if (matches > 1) {
    kevr_errprintf(648, 595, 101, 0, kevrnum, modid, fname);
    return -1;
  }
  return found;
}

int kevr_insmod(int kevrnum, KEVR_MODULE* mod) {
  static const char* const fname = "kevr_insmod";
  if (kevr_root_get(kevrnum, 642, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (mod == nullptr || module == nullptr) {
    kevr_errprintf(645, 50, 103, 0, fname);
    return -1;
  }
  // The data file is created inside the root under a plain name only.
  if (mod->pathkind != 2 || !kevr_module_name_safe(mod->filename)) {
    kevr_errprintf(645, 717, 101, 0, ShownName(mod->filename).text, fname);
    return -1;
  }
  int modnum = -1;
  for (int i = 0; i < r->moddesc.tabcount; ++i)
    if (module[i] != nullptr && module[i]->status == KEVR_STATUS_DELETED) {
      modnum = i;
      break;
    }
  if (modnum >= 0) {
    KEVR_MODULE* old = module[modnum];
    kevr_free_templates(old->objs);
    std::free(old);
    module[modnum] = mod;
  } else {
    const int count = r->moddesc.tabcount;
    if (count + 1 > r->lim_maxmods || count + 1 > KEVR_ADDR_MAX_SLOTS) {
      kevr_errprintf(643, 304, 101, 0, fname);
      return -1;
    }
    modnum = count;
    module[modnum] = mod;
    r->moddesc.tabcount = count + 1;
    mod->status = KEVR_SET_CLOSED;
    if (kevr_addr_insert(kevrnum, 1) < 0) {
      kevr_errprintf(644, 50, 103, 0, fname);
      return -1;
    }
  }
  char path[600];
  const int fd = module_path(r, mod, path, sizeof path, 645, fname)
                     ? kevr_file_open(path, O_RDWR | O_CREAT | O_EXCL)
                     : -1;
  if (fd < 0) {
    kevr_errprintf(645, 50, 103, 0, fname);
    return -1;
  }
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(4743, 50, 103, 0, fname);
    return -1;
  }
  usage_line("New module modnum = %d inserted in configuration root kevrnum = %d\n", modnum, kevrnum);
  return modnum;
}

int kevr_delmod(int kevrnum, int modnum) {
  static const char* const fname = "kevr_delmod";
  if (kevr_root_get(kevrnum, 608, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  if (!module_ok(r, modnum)) {
    kevr_errprintf(609, 150, 101, 0, fname);
    return -1;
  }
  if (r->mode != KEVR_ROOT_RW && r->mode != KEVR_ROOT_W && r->mode != KEVR_ROOT_WX) {
    kevr_errprintf(610, 160, 101, 0, kevrnum, fname);
    return -1;
  }
  KEVR_MODULE* m = module[modnum];
  if (m->status != KEVR_SET_CLOSED) {
    kevr_errprintf(611, 305, 101, 0, fname);
    return -1;
  }
  if (!kevr_module_name_safe(m->filename) || m->pathkind != 2) {
    kevr_errprintf(4742, 717, 101, 0, ShownName(m->filename).text, fname);
    return -1;
  }
  if (modnum < r->addrwidth && kevr_addr_delete(kevrnum, modnum) < 0) {
    kevr_errprintf(612, 50, 103, 0, fname);
    return -1;
  }
  int addr = -1;
  int key = kevr_index_find(kevrnum, modnum, KEVR_KEY_FIRST, &addr);
  if (key == -1) {
    kevr_errprintf(613, 50, 103, 0, fname);
    return -1;
  }
  while (key >= 0 && r->keydesc.tabcount > 0) {
    const int before = r->keydesc.tabcount;
    if (kevr_index_delete(kevrnum, modnum, key) < 0) {
      kevr_errprintf(614, 50, 103, 0, fname);
      return -1;
    }
    // A key left without modules was dropped and the next one moved into its
    // place: step back so the next lookup does not pass over it.
    if (r->keydesc.tabcount < before) r->curkey -= 1;
    if (r->keydesc.tabcount == 0) break;
    key = kevr_index_find(kevrnum, modnum, r->curkey >= 0 ? KEVR_KEY_NEXT : KEVR_KEY_FIRST, &addr);
    if (key == -1) {
      kevr_errprintf(615, 50, 103, 0, fname);
      return -1;
    }
  }
  for (KEVR_FREE_ELEM* e = m->freelist; e != nullptr;) {
    KEVR_FREE_ELEM* next = e->next;
    std::free(e);
    e = next;
  }
  m->freelist = nullptr;
  m->freecount = 0;
  kevr_free_templates(m->objs);
  m->objs = nullptr;
  m->numobjs = 0;
  m->status = KEVR_STATUS_DELETED;
  char path[600];
  if (!module_path(r, m, path, sizeof path, 4742, fname) ||
      (kevr_file_search(path) == 0 && kevr_file_remove(path) < 0)) {
    kevr_errprintf(4742, 50, 103, 0, fname);
    return -1;
  }
  usage_line("Module modnum = %d Deleted in configuration root kevrnum = %d\n", modnum, kevrnum);
  return 0;
}

int kevr_modload(int kevrnum, KEVR_MODULE* source, KEVR_MODULE** out) {
  static const char* const fname = "kevr_modload";
  if (kevr_root_get(kevrnum, 9999, 95, fname) == nullptr) return -1;
  if (source == nullptr || out == nullptr) {
    kevr_errprintf(4744, 70, 102, 0, "module structure", fname);
    return -1;
  }
  auto* m = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
  if (m == nullptr) {
    kevr_errprintf(4744, 70, 102, 0, "module structure", fname);
    return -1;
  }
  *out = m;
  m->objtype = KEVR_TYPE_MODULE;
  m->modtype = source->modtype;
  m->numobjs = source->numobjs;
  m->growsize = source->growsize;
  m->growmode = source->growmode;
  m->bufsize = source->bufsize;
  m->bufmult = source->bufmult;
  std::memcpy(m->fileattr, source->fileattr, sizeof m->fileattr);
  std::memcpy(m->name, source->name, sizeof m->name);
  std::memcpy(m->filename, source->filename, sizeof m->filename);
  m->freecount = 0;
  m->setcount = 0;
  m->freelist = nullptr;
  m->status = KEVR_SET_CLOSED;
  m->pathkind = 2;
  m->buf.fd = -1;
  auto size_of = [](int arrtype) {
    return arrtype >= 0 && arrtype < KEVR_SIZE_OFS_COUNT ? size_ofs[arrtype] : 0;
  };
  KEVR_OBJ_ELEM* last = nullptr;
  for (const KEVR_OBJ_ELEM* t = source->objs; t != nullptr; t = t->next) {
    auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
    if (e == nullptr) {
      kevr_errprintf(9999, 70, 102, 0, "object element structure", fname);
      return -1;
    }
    if (last == nullptr) {
      m->objs = e;
      e->prev = e;
    } else {
      last->next = e;
      e->prev = last;
    }
    last = e;
    e->kind = t->kind;
    e->objid = t->objid;
    e->maxarr = t->maxarr;
    e->calid = t->calid;
    e->caltype = t->caltype;
    std::memcpy(e->name, t->name, sizeof e->name);
    switch (t->kind) {
      case KEVR_OBJ_TS: {
        const auto* th = static_cast<const KEVR_TIMESERIES*>(t->obj);
        auto* ts = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
        if (ts == nullptr) {
          kevr_errprintf(796, 70, 102, 0, "object element structures", fname);
          return -1;
        }
        e->obj = ts;
        ts->objtype = KEVR_OBJ_TS;
        ts->arrtype = th->arrtype;
        ts->subtype = th->subtype;
        ts->caltype = th->caltype;
        ts->maxarr = e->maxarr;
        ts->size = size_of(th->arrtype);
        if (kevr_cal_create(kevrnum, e->calid) < 0) {
          kevr_errprintf(4746, 50, 103, 0, fname);
          return -1;
        }
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* th = static_cast<const KEVR_ARRAY*>(t->obj);
        auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
        if (a == nullptr) {
          kevr_errprintf(4745, 70, 102, 0, "object element structures", fname);
          return -1;
        }
        e->obj = a;
        a->objtype = th->objtype;
        a->arrtype = th->arrtype;
        a->subtype = th->subtype;
        a->maxarr = e->maxarr;
        a->size = size_of(th->arrtype);
        break;
      }
      case KEVR_OBJ_ROW: {
        const auto* th = static_cast<const KEVR_ROW*>(t->obj);
        auto* row = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
        if (row == nullptr) {
          kevr_errprintf(4747, 70, 102, 0, "object element structures", fname);
          return -1;
        }
        e->obj = row;
        row->objtype = KEVR_OBJ_ROW;
        row->arrtype = th->arrtype;
        row->subtype = th->subtype;
        row->size = size_of(th->arrtype);
        break;
      }
      default:
        kevr_errprintf(4748, 303, 101, 0, fname);
        return -1;
    }
  }
  return 0;
}
