// The root configuration file kevr_config.bin: the 720-byte root record, the
// module entries with their element templates, the set entries with their
// members, the calendar entries and the secondary-index entries with their page
// tables. Every number is big-endian in the file; a root in mode 8 is written
// little-endian, each piece converted by its record type.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_scd.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"

namespace {

constexpr int kTsHeader = 32;
constexpr int kArrHeader = 28;
constexpr int kRowHeader = 16;

// Bytes of the stored object header of an element kind; 0 for another kind.
int header_bytes(int kind) {
  switch (kind) {
    case KEVR_OBJ_TS: return kTsHeader;
    case KEVR_OBJ_ARR: return kArrHeader;
    case KEVR_OBJ_ROW: return kRowHeader;
    default: return 0;
  }
}

// Sequential reader over the file image. Every take is all or nothing; the
// pieces are converted from big-endian file order to host order.
struct Reader {
  const unsigned char* p;
  size_t len;
  size_t pos = 0;

  bool take(void* dst, size_t n) {
    if (len - pos < n) return false;
    std::memcpy(dst, p + pos, n);
    pos += n;
    return true;
  }
  // n bytes of a record of `type` (elemsize n), converted to host order.
  bool take_rec(void* dst, int n, int type) {
    if (!take(dst, size_t(n))) return false;
    kevr_rev_file_order(dst, type, 1, n, KEVR_ROOT_R);
    return true;
  }
  bool take_ints(void* dst, int count) {
    if (!take(dst, size_t(count) * 4)) return false;
    kevr_rev_file_order(dst, 2, count, 4, KEVR_ROOT_R);
    return true;
  }
  size_t left() const { return len - pos; }
};

bool count_fits(int count, int capacity, const char* fname) {
  if (count >= 0 && count <= capacity) return true;
  kevr_errprintf(9999, 715, 101, 0, count, capacity, fname);
  return false;
}

}  // namespace

int kevr_config_load(int kevrnum, int fd) {
  static const char* const fname = "kevr_config_load";
  if (kevr_root_get(kevrnum, 530, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];

  // The whole file in one read; every piece is then taken from memory.
  const int start = kevr_file_lseek(fd, 0, SEEK_CUR);
  const int end = start < 0 ? -1 : kevr_file_lseek(fd, 0, SEEK_END);
  if (end < 0 || kevr_file_lseek(fd, start, SEEK_SET) != start) {
    kevr_errprintf(531, 50, 103, 0, fname);
    return -1;
  }
  std::vector<unsigned char> image;
  try {
    image.resize(size_t(end - start));
  } catch (...) {
    kevr_errprintf(531, 70, 102, 0, "configuration file image", fname);
    return -1;
  }
  if (!image.empty() && kevr_file_read(fd, image.data(), int(image.size())) != int(image.size())) {
    kevr_errprintf(531, 50, 103, 0, fname);
    return -1;
  }
  Reader rd{image.data(), image.size()};

  if (!rd.take_rec(r, KEVR_CONFIG_ROOT_PREFIX_SIZE, KEVR_TYPE_CONFIG_ROOT)) {
    kevr_errprintf(531, 50, 103, 0, fname);
    return -1;
  }
  // Texts are handed out as strings: each ends inside its own field.
  r->configpath[sizeof r->configpath - 1] = '\0';
  r->create_date[sizeof r->create_date - 1] = '\0';
  r->cutoff_date[sizeof r->cutoff_date - 1] = '\0';
  r->operversion[sizeof r->operversion - 1] = '\0';
  KEVR_TABLE_DESC* descs[5] = {&r->caldesc, &r->scddesc, &r->setdesc, &r->moddesc, &r->keydesc};
  for (int i = 0; i < 5; ++i) {
    if (!rd.take_ints(descs[i], 7)) {
      kevr_errprintf(4713 + i, 50, 103, 0, fname);
      return -1;
    }
  }
  // The tables the open allocated hang on the root from here on, so that a
  // failure part way leaves everything where the closer releases it.
  r->caldesc.tab = calarr;
  r->scddesc.tab = scdarr;
  r->setdesc.tab = set;
  r->moddesc.tab = module;
  r->keydesc.tab = nullptr;
  if (!rd.take_ints(&r->addrbuf, 9)) {
    kevr_errprintf(4718, 50, 103, 0, fname);
    return -1;
  }
  r->addrbuf.window = nullptr;
  r->addrbuf.fd = -1;
  // Counts are refused above the tables the open allocated.
  if (!count_fits(r->moddesc.tabcount, r->lim_maxmods, fname) ||
      !count_fits(r->moddesc.tabcount, KEVR_ADDR_MAX_SLOTS, fname) ||
      !count_fits(r->setdesc.tabcount, r->lim_maxsets, fname) ||
      !count_fits(r->caldesc.tabcount, r->lim_maxcals, fname) ||
      !count_fits(r->scddesc.tabcount, r->lim_maxscnds, fname)) {
    r->moddesc.tabcount = r->setdesc.tabcount = r->caldesc.tabcount = r->scddesc.tabcount = 0;
    return -1;
  }
  // The calendar store bounds its table by tabmax: never above what was allocated.
  if (r->caldesc.tabmax > r->lim_maxcals) r->caldesc.tabmax = r->lim_maxcals;
  if (r->scddesc.tabmax > r->lim_maxscnds) r->scddesc.tabmax = r->lim_maxscnds;
  if (r->moddesc.tabmax > r->lim_maxmods) r->moddesc.tabmax = r->lim_maxmods;
  if (r->setdesc.tabmax > r->lim_maxsets) r->setdesc.tabmax = r->lim_maxsets;

  // Modules: each table place is filled only once the module is whole enough
  // to be released by the closer; the count follows the places filled.
  const int nmods = r->moddesc.tabcount;
  r->moddesc.tab = module;
  r->moddesc.tabcount = 0;
  for (int m = 0; m < nmods; ++m) {
    auto* mod = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
    if (mod == nullptr) {
      kevr_errprintf(532, 70, 102, 0, "module structures", fname);
      return -1;
    }
    mod->buf.fd = -1;
    module[m] = mod;
    r->moddesc.tabcount = m + 1;
    if (!rd.take_rec(mod, KEVR_MODULE_PREFIX_SIZE, KEVR_TYPE_MODULE)) {
      mod->numobjs = 0;
      mod->status = KEVR_SET_CLOSED;
      kevr_errprintf(533, 50, 103, 0, fname);
      return -1;
    }
    const int numobjs = mod->numobjs;
    mod->numobjs = 0;
    mod->name[sizeof mod->name - 1] = '\0';
    // The file name is kept as stored: one without its NUL is refused when the
    // module opens, never cut into the name of another file. Every use of it
    // is bounded by the field.
    // A module saved while open has no open file now.
    const int stored_status = mod->status;
    mod->status = KEVR_SET_CLOSED;
    if (!rd.take_ints(&mod->buf, 9)) {
      kevr_errprintf(4719, 50, 103, 0, fname);
      return -1;
    }
    mod->buf.window = nullptr;
    mod->buf.fd = -1;
    mod->freelist = nullptr;
    mod->objs = nullptr;
    mod->freecount = 0;  // the free-space loader counts the blocks it links
    if (stored_status != KEVR_MOD_OPEN && !(stored_status >= KEVR_SET_R && stored_status <= KEVR_SET_RW))
      mod->status = stored_status;
    if (numobjs < 0) {
      kevr_errprintf(535, 50, 103, 0, fname);
      return -1;
    }
    KEVR_OBJ_ELEM* last = nullptr;
    for (int e = 0; e < numobjs; ++e) {
      auto* el = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
      if (el == nullptr) {
        kevr_errprintf(534, 70, 102, 0, "object element structures", fname);
        return -1;
      }
      if (last == nullptr) {
        mod->objs = el;
        el->prev = el;
      } else {
        last->next = el;
        el->prev = last;
      }
      last = el;
      mod->numobjs = e + 1;
      if (!rd.take_ints(el, 5) || !rd.take(el->name, sizeof el->name)) {
        kevr_errprintf(535, 50, 103, 0, fname);
        return -1;
      }
      el->name[sizeof el->name - 1] = '\0';
      void* hdr = nullptr;
      int nomem = 0, bad = 0;
      switch (el->kind) {
        case KEVR_OBJ_ARR: hdr = std::calloc(1, sizeof(KEVR_ARRAY)); nomem = 536; bad = 537; break;
        case KEVR_OBJ_TS: hdr = std::calloc(1, sizeof(KEVR_TIMESERIES)); nomem = 538; bad = 539; break;
        case KEVR_OBJ_ROW: hdr = std::calloc(1, sizeof(KEVR_ROW)); nomem = 540; bad = 541; break;
        default:
          kevr_errprintf(542, 303, 101, 0, fname);
          return -1;
      }
      if (hdr == nullptr) {
        kevr_errprintf(nomem, 70, 102, 0, "object element structures", fname);
        return -1;
      }
      el->obj = hdr;
      if (!rd.take_ints(hdr, header_bytes(el->kind) / 4)) {
        kevr_errprintf(bad, 50, 103, 0, fname);
        return -1;
      }
    }
  }

  // Sets and their members.
  const int nsets = r->setdesc.tabcount;
  r->setdesc.tab = set;
  r->setdesc.tabcount = 0;
  for (int s = 0; s < nsets; ++s) {
    auto* st = static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
    if (st == nullptr) {
      kevr_errprintf(543, 70, 102, 0, "set structures", fname);
      return -1;
    }
    set[s] = st;
    r->setdesc.tabcount = s + 1;
    if (!rd.take_rec(st, KEVR_SET_STORED_SIZE, KEVR_TYPE_SET)) {
      st->moddesc.tabcount = 0;
      kevr_errprintf(544, 50, 103, 0, fname);
      return -1;
    }
    const int nmembers = st->moddesc.tabcount;
    st->moddesc.tabcount = 0;
    st->name[sizeof st->name - 1] = '\0';
    st->moddesc.tab = nullptr;
    st->openmask = 0;
    const KEVR_SETIDS* idrow = nullptr;
    for (int i = 0; conf_init.setids != nullptr && i < conf_init.numsetids; ++i)
      if (conf_init.setids[i].id == st->setid) {
        idrow = &conf_init.setids[i];
        break;
      }
    if (idrow == nullptr) {
      kevr_errprintf(4720, 1533, 101, 0, fname, st->setid);
      return -1;
    }
    const KEVR_SETTYPE* typerow = nullptr;
    for (int i = 0; conf_init.settypes != nullptr && i < conf_init.numsettypes; ++i)
      if (conf_init.settypes[i].settype == idrow->type) {
        typerow = &conf_init.settypes[i];
        break;
      }
    if (typerow == nullptr) {
      kevr_errprintf(4720, 570, 101, 0, idrow->type, fname);
      return -1;
    }
    if (!count_fits(nmembers, typerow->nummods > 0 ? typerow->nummods : 0, fname)) return -1;
    const size_t places = size_t(typerow->nummods > 0 ? typerow->nummods : 1);
    auto** members = static_cast<KEVR_SETMOD**>(std::calloc(places, sizeof(KEVR_SETMOD*)));
    if (members == nullptr) {
      kevr_errprintf(545, 70, 102, 0, "set structures", fname);
      return -1;
    }
    st->moddesc.tab = members;
    setmod = members;
    for (int k = 0; k < nmembers; ++k) {
      auto* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
      if (sm == nullptr) {
        kevr_errprintf(546, 70, 102, 0, "set structures", fname);
        return -1;
      }
      members[k] = sm;
      st->moddesc.tabcount = k + 1;
      if (!rd.take_rec(sm, 16, KEVR_TYPE_SETMOD)) {
        kevr_errprintf(547, 50, 103, 0, fname);
        return -1;
      }
      // A member names a module of this root by its place in the module table;
      // the set layer follows it without looking, so a stored place outside
      // the table is refused here.
      if (sm->modnum < 0 || sm->modnum >= r->moddesc.tabcount) {
        kevr_errprintf(547, 150, 101, 0, fname);
        return -1;
      }
    }
  }

  // Calendar slots: the first piece's last int is overwritten by the calendar's objtype.
  const int ncals = r->caldesc.tabcount;
  r->caldesc.tab = calarr;
  r->caldesc.tabcount = 0;
  for (int c = 0; c < ncals; ++c) {
    auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
    if (slot == nullptr) {
      kevr_errprintf(548, 70, 102, 0, "cal structures", fname);
      return -1;
    }
    calarr[c] = slot;
    r->caldesc.tabcount = c + 1;
    if (!rd.take_rec(slot, KEVR_CONFIG_CAL_STORED_SIZE, KEVR_TYPE_CONFIG_CAL)) {
      kevr_errprintf(549, 50, 103, 0, fname);
      return -1;
    }
    if (!rd.take_rec(&slot->calobj, KEVR_CAL_STORED_SIZE, 20)) {
      kevr_errprintf(4721, 50, 103, 0, fname);
      return -1;
    }
    slot->calobj.name[sizeof slot->calobj.name - 1] = '\0';
    // No calendar array is loaded yet, whatever the file says: the calendar
    // loader takes set bits as arrays in place.
    slot->calobj.caltype = 0;
  }

  // Secondary indexes with their page tables.
  const int nscds = r->scddesc.tabcount;
  r->scddesc.tab = scdarr;
  r->scddesc.tabcount = 0;
  for (int i = 0; i < nscds; ++i) {
    auto* sc = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
    if (sc == nullptr) {
      kevr_errprintf(4722, 70, 102, 0, "scd structures", fname);
      return -1;
    }
    scdarr[i] = sc;
    r->scddesc.tabcount = i + 1;
    if (!rd.take_rec(sc, KEVR_SCD_STORED_SIZE, KEVR_TYPE_SCD)) {
      kevr_errprintf(4723, 50, 103, 0, fname);
      return -1;
    }
    if (!rd.take_ints(&sc->pagearr, 7)) {
      kevr_errprintf(4724, 50, 103, 0, fname);
      return -1;
    }
    if (!rd.take_ints(&sc->leafarr, 7)) {
      kevr_errprintf(4725, 50, 103, 0, fname);
      return -1;
    }
    if (!rd.take_ints(&sc->buf, 9)) {
      kevr_errprintf(4726, 50, 103, 0, fname);
      return -1;
    }
    sc->pagearr.arr = nullptr;
    sc->leafarr.arr = nullptr;
    sc->buf.window = nullptr;
    sc->cmp = nullptr;
    sc->label[sizeof sc->label - 1] = '\0';
    // The file name is always the one the id gives.
    std::snprintf(sc->filename, sizeof sc->filename, "kevr_scd_%d.bin", sc->id);
    if (sc->status == KEVR_SCD_DELETED) continue;
    const int64_t keybytes = int64_t(sc->pagearr.num) * sc->pagearr.size;
    if (sc->pagearr.num < 0 || sc->pagearr.size < 0 || keybytes > int64_t(rd.left())) {
      kevr_errprintf(4729, 50, 103, 0, fname);
      return -1;
    }
    if (kevr_second_check(sc, kevrnum, fname) < 0) {
      // Not searchable; its stored page keys are passed over.
      rd.pos += size_t(keybytes);
      sc->status = KEVR_SCD_UNUSABLE;
      sc->pagearr.num = 0;
      continue;
    }
    int64_t pagebytes = int64_t(sc->pagearr.num) * sc->pagesize;
    const int64_t capbytes = int64_t(sc->pagearr.maxarr) * sc->pagearr.size;
    if (capbytes > pagebytes) pagebytes = capbytes;
    if (pagebytes > INT_MAX || sc->pagesize <= 0) {
      kevr_errprintf(4727, 70, 102, 0, "scd page array", fname);
      return -1;
    }
    sc->pagearr.arr = std::malloc(size_t(pagebytes > 0 ? pagebytes : 1));
    if (sc->pagearr.arr == nullptr) {
      kevr_errprintf(4727, 70, 102, 0, "scd page array", fname);
      return -1;
    }
    sc->leafarr.arr = std::malloc(size_t(sc->pagesize));
    if (sc->leafarr.arr == nullptr) {
      kevr_errprintf(4728, 70, 102, 0, "scd leaf array", fname);
      return -1;
    }
    if (keybytes > 0) {
      rd.take(sc->pagearr.arr, size_t(keybytes));
      if (kevr_rev_file_order(sc->pagearr.arr, sc->keyobjtype, sc->pagearr.num, sc->pagearr.size,
                              KEVR_ROOT_R) < 0) {
        kevr_errprintf(4729, 50, 103, 0, fname);
        return -1;
      }
    }
  }
  return 0;
}

namespace {

// The file image being built, each piece converted to the file order of `mode`.
struct Writer {
  std::vector<unsigned char> out;
  int mode;

  unsigned char* put(const void* src, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, src, n);
    return out.data() + at;
  }
  bool put_rec(const void* src, int n, int type) {
    return kevr_rev_file_order(put(src, size_t(n)), type, 1, n, mode) == 0;
  }
  bool put_ints(const void* src, int count) {
    return kevr_rev_file_order(put(src, size_t(count) * 4), 2, count, 4, mode) == 0;
  }
};

}  // namespace

// Builds the whole stored form of a root into w; 0 or -1 after a report.
static int build_image(KEVR_CONFIG_ROOT* r, Writer& w) {
  static const char* const fname = "kevr_config_save";
  r->configfd = -1;
  unsigned char rec[KEVR_CONFIG_ROOT_STORED_SIZE];
  std::memcpy(rec, r, KEVR_CONFIG_ROOT_PREFIX_SIZE);
  const KEVR_TABLE_DESC* descs[5] = {&r->caldesc, &r->scddesc, &r->setdesc, &r->moddesc, &r->keydesc};
  for (int i = 0; i < 5; ++i)
    std::memcpy(rec + KEVR_CONFIG_ROOT_PREFIX_SIZE + i * KEVR_TABLE_DESC_STORED_SIZE, descs[i],
                KEVR_TABLE_DESC_STORED_SIZE);
  std::memcpy(rec + KEVR_CONFIG_ROOT_PREFIX_SIZE + 5 * KEVR_TABLE_DESC_STORED_SIZE, &r->addrbuf,
              KEVR_BUF_STORED_SIZE);
  // A count without its table is stored as an empty table.
  const int nmods = r->moddesc.tab != nullptr && r->moddesc.tabcount > 0 ? r->moddesc.tabcount : 0;
  const int nsets = r->setdesc.tab != nullptr && r->setdesc.tabcount > 0 ? r->setdesc.tabcount : 0;
  const int ncals = r->caldesc.tab != nullptr && r->caldesc.tabcount > 0 ? r->caldesc.tabcount : 0;
  const int nscds = r->scddesc.tab != nullptr && r->scddesc.tabcount > 0 ? r->scddesc.tabcount : 0;
  const int counts[5] = {ncals, nscds, nsets, nmods, r->keydesc.tabcount};
  for (int i = 0; i < 4; ++i)
    std::memcpy(rec + KEVR_CONFIG_ROOT_PREFIX_SIZE + i * KEVR_TABLE_DESC_STORED_SIZE + 20, &counts[i], 4);
  if (!w.put_rec(rec, KEVR_CONFIG_ROOT_STORED_SIZE, KEVR_TYPE_CONFIG_ROOT)) {
    kevr_errprintf(551, 50, 103, 0, fname);
    return -1;
  }

  auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  for (int m = 0; m < nmods; ++m) {
    KEVR_MODULE* mod = mods[m];
    if (mod == nullptr) {
      kevr_errprintf(553, 50, 103, 0, fname);
      return -1;
    }
    // numobjs is stored as the length of the template list actually written.
    int n = 0;
    for (const KEVR_OBJ_ELEM* e = mod->objs; e != nullptr; e = e->next) ++n;
    unsigned char head[KEVR_MODULE_PREFIX_SIZE];
    std::memcpy(head, mod, sizeof head);
    std::memcpy(head + offsetof(KEVR_MODULE, numobjs), &n, 4);
    if (!w.put_rec(head, KEVR_MODULE_PREFIX_SIZE, KEVR_TYPE_MODULE)) {
      kevr_errprintf(553, 50, 103, 0, fname);
      return -1;
    }
    if (!w.put_ints(&mod->buf, 9)) {
      kevr_errprintf(4732, 50, 103, 0, fname);
      return -1;
    }
    for (const KEVR_OBJ_ELEM* e = mod->objs; e != nullptr; e = e->next) {
      const int hb = header_bytes(e->kind);
      if (hb == 0) {
        kevr_errprintf(558, 303, 101, 0, fname);
        return -1;
      }
      if (!w.put_ints(e, 5)) {
        kevr_errprintf(554, 50, 103, 0, fname);
        return -1;
      }
      w.put(e->name, sizeof e->name);
      if (e->obj == nullptr || !w.put_ints(e->obj, hb / 4)) {
        kevr_errprintf(e->kind == KEVR_OBJ_ARR ? 555 : e->kind == KEVR_OBJ_TS ? 556 : 557, 50, 103, 0,
                       fname);
        return -1;
      }
    }
  }

  auto** sets = static_cast<KEVR_SET**>(r->setdesc.tab);
  for (int s = 0; s < nsets; ++s) {
    KEVR_SET* st = sets[s];
    if (st == nullptr) {
      kevr_errprintf(559, 50, 103, 0, fname);
      return -1;
    }
    auto** members = static_cast<KEVR_SETMOD**>(st->moddesc.tab);
    // Members stored: those in place, up to the count; a released table stores none.
    int nm = 0;
    if (members != nullptr)
      while (nm < st->moddesc.tabcount && members[nm] != nullptr) ++nm;
    unsigned char head[KEVR_SET_STORED_SIZE];
    std::memcpy(head, st, sizeof head);
    std::memcpy(head + offsetof(KEVR_SET, moddesc) + offsetof(KEVR_TABLE_DESC, tabcount), &nm, 4);
    if (!w.put_rec(head, KEVR_SET_STORED_SIZE, KEVR_TYPE_SET)) {
      kevr_errprintf(559, 50, 103, 0, fname);
      return -1;
    }
    for (int k = 0; k < nm; ++k)
      if (!w.put_rec(members[k], 16, KEVR_TYPE_SETMOD)) {
        kevr_errprintf(560, 50, 103, 0, fname);
        return -1;
      }
  }

  auto** cals = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  for (int c = 0; c < ncals; ++c) {
    KEVR_CONFIG_CAL* slot = cals[c];
    if (slot == nullptr || !w.put_rec(slot, KEVR_CONFIG_CAL_STORED_SIZE, KEVR_TYPE_CONFIG_CAL)) {
      kevr_errprintf(4733, 50, 103, 0, fname);
      return -1;
    }
    // No calendar array is loaded when the root opens again.
    unsigned char calhead[KEVR_CAL_STORED_SIZE];
    std::memcpy(calhead, &slot->calobj, sizeof calhead);
    std::memset(calhead + offsetof(KEVR_CAL, caltype), 0, 4);
    if (!w.put_rec(calhead, KEVR_CAL_STORED_SIZE, 20)) {
      kevr_errprintf(4734, 50, 103, 0, fname);
      return -1;
    }
  }

  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  for (int i = 0; i < nscds; ++i) {
    KEVR_SCD* sc = scds[i];
    if (sc == nullptr) {
      kevr_errprintf(4735, 50, 103, 0, fname);
      return -1;
    }
    const bool keys = sc->status != KEVR_SCD_DELETED && sc->pagearr.arr != nullptr &&
                      sc->pagearr.num > 0 && sc->pagearr.size > 0;
    unsigned char head[KEVR_SCD_STORED_SIZE];
    std::memcpy(head, sc, sizeof head);
    // The file name is always the one the id gives.
    char name[KEVR_SCD_NAME_SIZE] = {};
    std::snprintf(name, sizeof name, "kevr_scd_%d.bin", sc->id);
    std::memcpy(head + offsetof(KEVR_SCD, filename), name, sizeof name);
    if (!w.put_rec(head, KEVR_SCD_STORED_SIZE, KEVR_TYPE_SCD)) {
      kevr_errprintf(4735, 50, 103, 0, fname);
      return -1;
    }
    unsigned char page[28];
    std::memcpy(page, &sc->pagearr, sizeof page);
    if (sc->status != KEVR_SCD_DELETED && !keys) std::memset(page + offsetof(KEVR_ARRAY, num), 0, 4);
    if (!w.put_ints(page, 7)) {
      kevr_errprintf(4736, 50, 103, 0, fname);
      return -1;
    }
    if (!w.put_ints(&sc->leafarr, 7)) {
      kevr_errprintf(4737, 50, 103, 0, fname);
      return -1;
    }
    if (!w.put_ints(&sc->buf, 9)) {
      kevr_errprintf(4738, 50, 103, 0, fname);
      return -1;
    }
    if (keys) {
      const int64_t bytes = int64_t(sc->pagearr.num) * sc->pagearr.size;
      if (bytes > INT_MAX) {
        kevr_errprintf(4739, 50, 103, 0, fname);
        return -1;
      }
      unsigned char* at = w.put(sc->pagearr.arr, size_t(bytes));
      if (kevr_rev_file_order(at, sc->keyobjtype, sc->pagearr.num, sc->pagearr.size, w.mode) < 0) {
        kevr_errprintf(4739, 50, 103, 0, fname);
        return -1;
      }
    }
  }
  if (w.out.size() > size_t(INT_MAX)) {
    kevr_errprintf(4731, 70, 102, 0, "KEVR_CONFIG_ROOT structures", fname);
    return -1;
  }
  return 0;
}

int kevr_config_save(int kevrnum, int fd) {
  static const char* const fname = "kevr_config_save";
  if (kevr_root_get(kevrnum, 550, 95, fname) == nullptr) return -1;
  if (kevr_file_lseek(fd, 0, SEEK_SET) != 0) {
    kevr_errprintf(4730, 50, 103, 0, fname);
    return -1;
  }
  Writer w;
  w.mode = config[kevrnum]->mode;
  try {
    w.out.reserve(4096);
    if (build_image(config[kevrnum], w) < 0) return -1;
  } catch (...) {
    kevr_errprintf(4731, 70, 102, 0, "KEVR_CONFIG_ROOT structures", fname);
    return -1;
  }
  // The whole file in one write.
  if (kevr_file_write(fd, w.out.data(), int(w.out.size())) != int(w.out.size())) {
    kevr_errprintf(551, 50, 103, 0, fname);
    return -1;
  }
  return 0;
}

int kevr_config_save_file(int kevrnum, const char* dir) {
  static const char* const fname = "kevr_config_save";
  if (kevr_root_get(kevrnum, 550, 95, fname) == nullptr) return -1;
  char path[600], tmp[640];
  if (dir == nullptr ||
      std::snprintf(path, sizeof path, "%s%s", dir, KEVR_CONFIG_FILENAME) >= int(sizeof path) ||
      std::snprintf(tmp, sizeof tmp, "%s.tmp%ld", path, long(getpid())) >= int(sizeof tmp)) {
    kevr_errprintf(9999, 86, 101, 0, dir != nullptr ? dir : "");
    return -1;
  }
  const int fd = kevr_file_open(tmp, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (fd < 0) {
    kevr_errprintf(998, 50, 103, 0, fname);
    return -1;
  }
  const bool written = kevr_config_save(kevrnum, fd) == 0 && ::fsync(fd) == 0;
  const bool closed = kevr_file_close(fd) == 0;
  if (!written || !closed || kevr_file_rename(tmp, path) != 0) {
    if (written) kevr_errprintf(526, 50, 103, 0, fname);
    kevr_file_remove(tmp);
    return -1;
  }
  return 0;
}
