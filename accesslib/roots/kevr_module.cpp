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
#include "../storage/kevr_report.h"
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

// The object header of a template, with element storage when `build` is
// KEVR_BUILD_OBJECT; null after a report at the template's locations.
static void* build_object(int kevrnum, const KEVR_OBJ_TEMPLATE& t, int build, const KEVR_OBJ_BUILD_LOCS& locs,
                          const char* fname) {
  const bool data = build == KEVR_BUILD_OBJECT;
  switch (t.kind) {
    case KEVR_OBJ_ARR: {
      auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
      if (a == nullptr) {
        kevr_errprintf(locs.arr, 70, 102, 0, "object element structures", fname);
        return nullptr;
      }
      *a = KEVR_ARRAY{t.objtype, t.arrtype, t.subtype, t.size, t.hmaxarr, 0, 0, nullptr};
      if (data && (a->arr = alloc_data(data_bytes(a->maxarr, a->size, 0))) == nullptr) {
        kevr_errprintf(locs.arr_data, 70, 102, 0, "object element data space ", fname);
        std::free(a);
        return nullptr;
      }
      return a;
    }
    case KEVR_OBJ_TS: {
      auto* ts = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
      if (ts == nullptr) {
        kevr_errprintf(locs.ts, 70, 102, 0, "object element structures", fname);
        return nullptr;
      }
      *ts = KEVR_TIMESERIES{t.objtype, t.arrtype, t.subtype, t.size, t.hmaxarr, 0, 0, t.hcaltype, nullptr, nullptr};
      // A template's calendar only has to exist in the root's store; a live
      // series holds it loaded.
      const bool cal_ok = data ? (ts->cal = kevr_cal_load(kevrnum, t.calid, t.caltype)) != nullptr
                               : kevr_cal_create(kevrnum, t.calid) >= 0;
      if (!cal_ok) {
        kevr_errprintf(locs.cal, 50, 103, 0, fname);
        std::free(ts);
        return nullptr;
      }
      if (data && (ts->arr = alloc_data(data_bytes(ts->maxarr, ts->size, 8))) == nullptr) {
        kevr_errprintf(locs.ts_data, 70, 102, 0, "object element data space ", fname);
        std::free(ts);
        return nullptr;
      }
      return ts;
    }
    case KEVR_OBJ_ROW: {
      auto* row = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
      if (row == nullptr) {
        kevr_errprintf(locs.row, 70, 102, 0, "object element structures", fname);
        return nullptr;
      }
      *row = KEVR_ROW{t.objtype, t.arrtype, t.subtype, t.size, nullptr};
      if (data && (row->arr = alloc_data(data_bytes(1, row->size, 0))) == nullptr) {
        kevr_errprintf(locs.row_data, 70, 102, 0, "object element data space ", fname);
        std::free(row);
        return nullptr;
      }
      return row;
    }
    default:
      kevr_errprintf(locs.kind, 303, 101, 0, fname);
      return nullptr;
  }
}

int kevr_objlist_add(int kevrnum, const KEVR_OBJ_TEMPLATE& t, int build, const KEVR_OBJ_BUILD_LOCS& locs,
                     KEVR_OBJ_ELEM** first, KEVR_OBJ_ELEM** last, const char* fname) {
  auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
  if (e == nullptr) {
    kevr_errprintf(locs.elem, 70, 102, 0, "object element structure", fname);
    return -1;
  }
  // Linked first, so that the caller's release of a failed list frees it too.
  if (*last == nullptr) {
    *first = e;
    e->prev = e;
  } else {
    (*last)->next = e;
    e->prev = *last;
  }
  *last = e;
  e->kind = t.kind;
  e->objid = t.objid;
  e->maxarr = t.maxarr;
  e->calid = t.calid;
  e->caltype = t.caltype;
  if (t.name != nullptr) std::memcpy(e->name, t.name, sizeof e->name);
  e->name[sizeof e->name - 1] = '\0';
  e->obj = build_object(kevrnum, t, build, locs, fname);
  return e->obj != nullptr ? 0 : -1;
}

// The template of one element of a module's template list.
static KEVR_OBJ_TEMPLATE template_of(const KEVR_OBJ_ELEM* e) {
  KEVR_OBJ_TEMPLATE t{e->kind, e->objid, e->maxarr, e->calid, e->caltype, e->name, 0, 0, 0, 0, 0, 0};
  switch (e->kind) {
    case KEVR_OBJ_ARR: {
      const auto* h = static_cast<const KEVR_ARRAY*>(e->obj);
      t.objtype = h->objtype, t.arrtype = h->arrtype, t.subtype = h->subtype, t.size = h->size;
      t.hmaxarr = h->maxarr;
      break;
    }
    case KEVR_OBJ_TS: {
      const auto* h = static_cast<const KEVR_TIMESERIES*>(e->obj);
      t.objtype = h->objtype, t.arrtype = h->arrtype, t.subtype = h->subtype, t.size = h->size;
      t.hmaxarr = h->maxarr, t.hcaltype = h->caltype;
      break;
    }
    case KEVR_OBJ_ROW: {
      const auto* h = static_cast<const KEVR_ROW*>(e->obj);
      t.objtype = h->objtype, t.arrtype = h->arrtype, t.subtype = h->subtype, t.size = h->size;
      break;
    }
    default: break;
  }
  return t;
}

int kevr_set_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out, const KEVR_MODLOAD_LOCS& locs,
                     const char* fname) {
  if (modtypeidx < 0 || modtypeidx >= conf_init.nummodtypes || conf_init.modtypes == nullptr) {
    kevr_errprintf(locs.type, 640, 102, 0, modtypeidx, fname);
    return -1;
  }
  const KEVR_MODTYPE& row = conf_init.modtypes[modtypeidx];
  char base[sizeof row.name];
  std::memcpy(base, row.name, sizeof base);
  base[sizeof base - 1] = '\0';
  for (char* c = base; *c != '\0'; ++c)
    if (*c == ' ') *c = '_';
  char filename[sizeof(KEVR_MODULE::filename)];
  const int n = std::snprintf(filename, sizeof filename, "%s_mod_%d.bin", base, modid);
  if (n < 0 || n >= int(sizeof filename)) {
    kevr_errprintf(locs.type, 1154, 101, 0, base, int(sizeof filename) - 1, fname);
    return -1;
  }
  auto* mod = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
  if (mod == nullptr) {
    kevr_errprintf(locs.module, 70, 102, 0, "module structure", fname);
    return -1;
  }
  mod->objtype = KEVR_TYPE_MODULE;
  mod->modtype = row.modtype;
  mod->status = KEVR_SET_CLOSED;
  mod->pathkind = 2;
  mod->growsize = row.growsize;
  mod->growmode = row.growmode;
  mod->bufsize = row.bufsize;
  mod->bufmult = conf_init.bufmultsize;
  std::memcpy(mod->fileattr, row.fileattr, sizeof mod->fileattr);
  mod->numobjs = row.numobjs;
  std::memcpy(mod->name, row.name, sizeof mod->name);
  mod->name[sizeof mod->name - 1] = '\0';
  std::memcpy(mod->filename, filename, sizeof mod->filename);
  // A partly built module is released here: nobody else holds it.
  auto fail = [&]() {
    kevr_free_templates(mod->objs);
    std::free(mod);
    return -1;
  };
  KEVR_OBJ_ELEM* last = nullptr;
  for (int i = 0; i < row.numobjs && row.objs != nullptr; ++i) {
    const KEVR_MODTYPEELEM& er = row.objs[i];
    const KEVR_OBJTYPE* ot = kevr_config_elem_objtype(&er, fname);
    if (ot == nullptr || ot->arrtype < 0 || ot->arrtype >= KEVR_SIZE_OFS_COUNT) {
      kevr_errprintf(locs.objtype, 303, 101, 0, fname);
      return fail();
    }
    // Each object is of its own kind, as wide as the size table gives its
    // element type, with the element's capacity and calendar bits.
    const KEVR_OBJ_TEMPLATE t{.kind = ot->kind,
                              .objid = er.objtype,
                              .maxarr = er.maxarr,
                              .calid = er.calid,
                              .caltype = er.caltype,
                              .name = er.name,
                              .objtype = ot->kind,
                              .arrtype = ot->arrtype,
                              .subtype = ot->subtype,
                              .size = size_ofs[ot->arrtype],
                              .hmaxarr = er.maxarr,
                              .hcaltype = er.caltype};
    if (kevr_objlist_add(kevrnum, t, KEVR_BUILD_TEMPLATE, locs.objs, &mod->objs, &last, fname) != 0) return fail();
  }
  *out = mod;
  return 0;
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
  // Readers go through a module file in key order, which is file order in
  // all but updated stretches: the kernel may read further ahead. Only
  // advice; a kernel that ignores it changes nothing.
  if (r->mode == KEVR_ROOT_R) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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
  // A reader keeps the whole file mapped while the module is open, and
  // reads records where they lie; the root's read lock keeps writers (whose
  // rollback is the one thing that shortens a module file) away meanwhile.
  // Where the file cannot be mapped the window serves.
  if (r->mode == KEVR_ROOT_R) kevr_buf_map(&m->buf);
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
  static constexpr KEVR_OBJ_BUILD_LOCS locs = {502, 503, 505, 508, 506, 504, 507, 509, 510};
  KEVR_OBJ_ELEM* head = nullptr;
  KEVR_OBJ_ELEM* last = nullptr;
  for (const KEVR_OBJ_ELEM* t = m->objs; t != nullptr; t = t->next)
    if (kevr_objlist_add(kevrnum, template_of(t), KEVR_BUILD_OBJECT, locs, &head, &last, fname) != 0)
      return release_partial(head, list);
  *list = head;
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
  const int count = r->moddesc.tabcount;
  if (modnum < 0 && (count + 1 > r->lim_maxmods || count + 1 > KEVR_ADDR_MAX_SLOTS)) {
    kevr_errprintf(643, 304, 101, 0, fname);
    return -1;
  }
  // The data file first: until the module takes its place in the table the
  // caller keeps it, so a failure leaves the root's tables as they were.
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
    kevr_file_remove(path);
    return -1;
  }
  if (modnum >= 0) {
    KEVR_MODULE* old = module[modnum];
    kevr_free_templates(old->objs);
    std::free(old);
    module[modnum] = mod;
  } else {
    modnum = count;
    module[modnum] = mod;
    r->moddesc.tabcount = count + 1;
    mod->status = KEVR_SET_CLOSED;
    if (kevr_addr_insert(kevrnum, 1) < 0) {
      kevr_errprintf(644, 50, 103, 0, fname);
      module[modnum] = nullptr;
      r->moddesc.tabcount = count;
      kevr_file_remove(path);
      return -1;
    }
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
  // The copies take the element's capacity and the size the size table gives;
  // series and rows are of their own kind whatever the template says.
  static constexpr KEVR_OBJ_BUILD_LOCS locs = {9999, 4745, 796, 4747, 4746, 0, 0, 0, 4748};
  KEVR_OBJ_ELEM* last = nullptr;
  for (const KEVR_OBJ_ELEM* e = source->objs; e != nullptr; e = e->next) {
    KEVR_OBJ_TEMPLATE t = template_of(e);
    t.size = size_of(t.arrtype);
    t.hmaxarr = e->maxarr;
    if (t.kind == KEVR_OBJ_TS || t.kind == KEVR_OBJ_ROW) t.objtype = t.kind;
    if (kevr_objlist_add(kevrnum, t, KEVR_BUILD_TEMPLATE, locs, &m->objs, &last, fname) != 0) return -1;
  }
  return 0;
}
