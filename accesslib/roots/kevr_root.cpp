// The root table: opening a database directory as a root, closing it (saving
// what a writer changed) and creating the files of an empty root. A root
// opened for writing has a write session (storage/kevr_journal.h) from the
// open to the close: the close commits everything the session changed, and a
// failure anywhere in between leaves the directory as it was before the open.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_free.h"
#include "../storage/kevr_journal.h"
#include "../storage/kevr_lock.h"
#include "../storage/kevr_report.h"
#include "kevr_scd.h"
#include "kevr_scdsrc.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"

namespace {

constexpr const char* kRefFile = "kevr_ca_ref_2.bin";

bool write_mode(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX; }

void usage_line(const char* fmt, auto... args) {
  if (conf_init.errlogflag != 0 && conf_init.ulogfile != nullptr) {
    std::fprintf(conf_init.ulogfile, fmt, args...);
    std::fflush(conf_init.ulogfile);
  }
}

// The directory text of a root: at most 220 characters, "/" appended when
// missing (an empty text stays empty: the current directory). False when too long.
bool root_dir_text(const char* dir, char out[256]) {
  const char* d = dir != nullptr ? dir : ovu_rootdir;
  const size_t n = std::strlen(d);
  if (n > KEVR_ROOTDIR_MAX) return false;
  std::memcpy(out, d, n + 1);
  if (n > 0 && out[n - 1] != '/') {
    out[n] = '/';
    out[n + 1] = '\0';
  }
  return true;
}

int free_slot() {
  for (int i = 0; config != nullptr && i < max_num_roots; ++i)
    if (config[i] == nullptr) return i;
  return -1;
}

// Runs f with conf_init.maxmods set to the root's own, since the free-space
// file is laid out by the maxmods the root was opened with.
template <class F>
int with_root_maxmods(KEVR_CONFIG_ROOT* r, F f) {
  const int saved = conf_init.maxmods;
  conf_init.maxmods = r->lim_maxmods;
  const int rc = f();
  conf_init.maxmods = saved;
  return rc;
}

// Releases every table of a root and the root itself, and frees its slot; the
// first failure is reported and remembered, the release goes on. Open modules
// are written back and closed, open secondary indexes closed.
int release_root(int kevrnum, const char* fname) {
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  int rc = 0;
  auto fail = [&](int loc, int msg, int cls) {
    if (rc == 0) kevr_errprintf(loc, msg, cls, 0, fname);
    rc = -1;
  };
  auto** cals = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  for (int i = 0; cals != nullptr && i < r->caldesc.tabcount; ++i) {
    if (cals[i] == nullptr) continue;
    if (kevr_cal_free(&cals[i]->calobj) < 0) fail(1342, 50, 103);
    std::free(cals[i]);
  }
  std::free(cals);
  r->caldesc.tab = nullptr;
  if (calarr == cals) calarr = nullptr;

  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  for (int i = 0; scds != nullptr && i < r->scddesc.tabcount; ++i) {
    if (scds[i] == nullptr) continue;
    if (scds[i]->status != KEVR_SCD_DELETED && kevr_second_close(kevrnum, i) < 0) fail(4711, 50, 103);
    std::free(scds[i]->pagearr.arr);
    std::free(scds[i]->leafarr.arr);
    std::free(scds[i]);
    scds[i] = nullptr;
  }
  std::free(scds);
  r->scddesc.tab = nullptr;
  if (scdarr == scds) scdarr = nullptr;

  auto** sets = static_cast<KEVR_SET**>(r->setdesc.tab);
  for (int i = 0; sets != nullptr && i < r->setdesc.tabcount; ++i) {
    if (sets[i] == nullptr) continue;
    auto** members = static_cast<KEVR_SETMOD**>(sets[i]->moddesc.tab);
    for (int k = 0; members != nullptr && k < sets[i]->moddesc.tabcount; ++k) std::free(members[k]);
    if (setmod == members) setmod = nullptr;
    std::free(members);
    std::free(sets[i]);
  }
  std::free(sets);
  r->setdesc.tab = nullptr;
  if (set == sets) set = nullptr;

  auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  for (int i = 0; mods != nullptr && i < r->moddesc.tabcount; ++i) {
    KEVR_MODULE* m = mods[i];
    if (m == nullptr) continue;
    if (m->buf.window != nullptr && kevr_buf_close(&m->buf) < 0) {
      // A window that could not be written back is released all the same.
      fail(515, 50, 103);
      std::free(m->buf.window);
      m->buf.window = nullptr;
    }
    if (m->status == KEVR_MOD_OPEN || (m->status >= KEVR_SET_R && m->status <= KEVR_SET_RW)) {
      if (m->buf.fd >= 0 && kevr_file_close(m->buf.fd) < 0) fail(521, 50, 103);
      m->buf.fd = -1;
    }
    kevr_free_templates(m->objs);
    m->objs = nullptr;
    m->numobjs = 0;
    for (KEVR_FREE_ELEM* e = m->freelist; e != nullptr;) {
      KEVR_FREE_ELEM* next = e->next;
      std::free(e);
      e = next;
    }
    std::free(m);
  }
  std::free(mods);
  r->moddesc.tab = nullptr;
  if (module == mods) module = nullptr;

  std::free(r->keydesc.tab);
  r->keydesc.tab = nullptr;
  // An address file whose close failed (or was not closed) still has its
  // window, descriptor and perhaps its mapping.
  if (r->addrbuf.window != nullptr) {
    kevr_buf_unmap(&r->addrbuf);
    std::free(r->addrbuf.window);
    r->addrbuf.window = nullptr;
    if (r->addrbuf.fd >= 0) kevr_file_close(r->addrbuf.fd);
    r->addrbuf.fd = -1;
  }
  if (r->ca_ref.loaded == 1 && kevr_freeref(&r->ca_ref) < 0) {
    if (rc == 0) kevr_errprintf(9999, 50, 103, 0, fname);
    rc = -1;
  }
  std::free(r);
  config[kevrnum] = nullptr;
  kevr_scd_untrack(kevrnum);
  return rc;
}

// The end of a failed open once the slot is free again: the write session
// (if any) rolled back, then the lock dropped.
int release_lock(int kevrnum, const char* dir, const char* lockmode) {
  kevr_journal_end(kevrnum, false);
  if (conf_init.logflag == 1 && kevr_unlock(kevrnum, dir, lockmode) < 0)
    kevr_errprintf(999, 50, 103, 0, "kevr_openroot");
  return -1;
}

// True when this process may create and remove files in the directory.
bool dir_writable(const char* dir) {
  return ::faccessat(AT_FDCWD, dir[0] != '\0' ? dir : ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// The failure path of an open: the address file closed when it was opened,
// everything released, the session rolled back, the lock dropped.
int abandon_open(int kevrnum, const char* dir, const char* lockmode, bool addr_open) {
  if (addr_open) kevr_addr_close(kevrnum);
  release_root(kevrnum, "kevr_openroot");
  return release_lock(kevrnum, dir, lockmode);
}

}  // namespace

int kevr_openroot(const char* rootdir, const char* mode) {
  static const char* const fname = "kevr_openroot";
  char dir[256];
  if (!root_dir_text(rootdir, dir)) {
    kevr_errprintf(4684, 86, 101, 0, rootdir);
    return -1;
  }
  if (config == nullptr && kevr_init() < 0) return -1;
  for (int i = 0; config != nullptr && i < max_num_roots; ++i)
    if (config[i] != nullptr && std::strcmp(config[i]->rootdir, dir) == 0) return i;

  int rootmode = 0, oflags = O_RDWR;
  const char* lockmode = "rw";
  if (mode != nullptr && (std::strcmp(mode, "R") == 0 || std::strcmp(mode, "r") == 0)) {
    rootmode = KEVR_ROOT_R;
    oflags = O_RDONLY;
    lockmode = "r";
  } else if (mode != nullptr && (std::strcmp(mode, "W") == 0 || std::strcmp(mode, "w") == 0)) {
    rootmode = KEVR_ROOT_W;
  } else if (mode != nullptr && (std::strcmp(mode, "WX") == 0 || std::strcmp(mode, "wx") == 0)) {
    rootmode = KEVR_ROOT_WX;
  } else if (mode != nullptr && (std::strcmp(mode, "RW") == 0 || std::strcmp(mode, "rw") == 0)) {
    rootmode = KEVR_ROOT_RW;
  } else {
    std::printf("Invalid mode:<%s> for opening the configuration file.\n", mode != nullptr ? mode : "");
    std::fflush(stdout);
    return -1;
  }

  const int kevrnum = free_slot();
  if (kevrnum < 0) {
    kevr_errprintf(675, 180, 101, 0, fname, max_num_roots);
    return -1;
  }
  const bool writer = rootmode != KEVR_ROOT_R;
  // A writer must be able to make and remove files in the directory before it
  // changes anything, the lock file's line included.
  if (writer && !dir_writable(dir)) {
    kevr_errprintf(4755, 2026, 102, 0, dir[0] != '\0' ? dir : ".", fname);
    return -1;
  }
  if (conf_init.logflag == 1 && kevr_lock_log(kevrnum, dir, lockmode) < 0) {
    kevr_errprintf(4750, 50, 103, 0, fname);
    return -1;
  }
  // A writer's session begins (rolling back what a writer that died left
  // behind). A reader does not open a root whose journal is there; the
  // journal of a writer that died it rolls back itself when it can take the
  // writer's place: write the directory and hold the root's lock alone.
  int journal = writer ? kevr_journal_begin(kevrnum, dir) : kevr_journal_check_read(dir);
  if (journal == 1) {
    const bool alone = dir_writable(dir) && (conf_init.logflag != 1 || kevr_lock_upgrade(kevrnum, dir) == 0);
    journal = kevr_journal_read_recover(dir, alone);
    if (conf_init.logflag == 1 && kevr_lock_downgrade(kevrnum, dir) < 0) journal = -1;
  }
  if (journal < 0) {
    kevr_errprintf(4756, 50, 103, 0, fname);
    if (conf_init.logflag == 1 && kevr_unlock(kevrnum, dir, lockmode) < 0)
      kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", dir, KEVR_CONFIG_FILENAME);
  const int fd = kevr_file_open(path, oflags);
  if (fd < 0) {
    kevr_errprintf(674, 50, 103, 0, fname);
    return release_lock(kevrnum, dir, lockmode);
  }

  auto* r = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
  if (r == nullptr) {
    kevr_errprintf(676, 70, 101, 0, "configuration root structure", fname);
    kevr_file_close(fd);
    return release_lock(kevrnum, dir, lockmode);
  }
  config[kevrnum] = r;
  r->lim_maxmods = conf_init.maxmods > 0 ? conf_init.maxmods : 0;
  r->lim_maxsets = conf_init.maxsets > 0 ? conf_init.maxsets : 0;
  r->lim_maxcals = conf_init.maxcals > 0 ? conf_init.maxcals : 0;
  r->lim_maxscnds = conf_init.maxscnds > 0 ? conf_init.maxscnds : 0;
  r->lim_maxkeys = conf_init.maxkeys > 0 ? conf_init.maxkeys : 0;
  std::memcpy(r->rootdir, dir, sizeof r->rootdir);
  struct Table { int n; int loc; const char* what; };
  const Table tables[4] = {{r->lim_maxmods, 677, "module structures"},
                           {r->lim_maxsets, 678, "set structures"},
                           {r->lim_maxcals, 679, "calendar structures"},
                           {r->lim_maxscnds, 4751, "scd structures"}};
  void* tabs[4] = {};
  for (int t = 0; t < 4; ++t) {
    tabs[t] = std::calloc(size_t(tables[t].n > 0 ? tables[t].n : 1), sizeof(void*));
    if (tabs[t] == nullptr) {
      kevr_errprintf(tables[t].loc, 70, 102, 0, tables[t].what, fname);
      for (void* p : tabs) std::free(p);
      kevr_file_close(fd);
      return abandon_open(kevrnum, dir, lockmode, false);
    }
  }
  module = static_cast<KEVR_MODULE**>(tabs[0]);
  set = static_cast<KEVR_SET**>(tabs[1]);
  calarr = static_cast<KEVR_CONFIG_CAL**>(tabs[2]);
  scdarr = static_cast<KEVR_SCD**>(tabs[3]);
  // Until the loader links them, the tables hang on the root so a failure frees them.
  r->moddesc.tab = module;
  r->setdesc.tab = set;
  r->caldesc.tab = calarr;
  r->scddesc.tab = scdarr;

  if (kevr_config_load(kevrnum, fd) < 0) {
    kevr_errprintf(680, 50, 103, 0, fname);
    kevr_file_close(fd);
    return abandon_open(kevrnum, dir, lockmode, false);
  }
  r->configfd = fd;
  r->mode = rootmode == KEVR_ROOT_W ? KEVR_ROOT_RW : rootmode;
  std::memcpy(r->rootdir, dir, sizeof r->rootdir);
  r->addrbuf.fd = -1;
  r->addrbuf.window = nullptr;

  // A reading root opens its secondary indexes. A writing one holds them
  // unsearchable for the session: their files stay as they are until the
  // close, which builds again the ones the session's changes reach and keeps
  // the others.
  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  if (write_mode(r->mode)) {
    kevr_scd_track(kevrnum);
  } else {
    for (int i = 0; i < r->scddesc.tabcount; ++i)
      if (scds[i] != nullptr && scds[i]->status != KEVR_SCD_DELETED &&
          scds[i]->status != KEVR_SCD_UNUSABLE && kevr_second_open(kevrnum, i) < 0) {
        kevr_errprintf(4753, 50, 103, 0, fname);
        kevr_file_close(fd);
        return abandon_open(kevrnum, dir, lockmode, false);
      }
  }
  r->configfd = -1;
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(4754, 50, 103, 0, fname);
    return abandon_open(kevrnum, dir, lockmode, false);
  }
  if (kevr_index_load(kevrnum, r->lim_maxkeys) < 0) {
    kevr_errprintf(681, 50, 103, 0, fname);
    return abandon_open(kevrnum, dir, lockmode, false);
  }
  char addrpath[600];
  std::snprintf(addrpath, sizeof addrpath, "%skevr_addrs.bin", dir);
  if (kevr_addr_open(kevrnum, addrpath, 0, write_mode(r->mode) ? O_RDWR : O_RDONLY) < 0) {
    kevr_errprintf(682, 50, 103, 0, fname);
    return abandon_open(kevrnum, dir, lockmode, false);
  }
  if (write_mode(r->mode) && with_root_maxmods(r, [&] { return kevr_free_load(kevrnum); }) < 0) {
    kevr_errprintf(683, 50, 103, 0, fname);
    return abandon_open(kevrnum, dir, lockmode, true);
  }

  std::memset(&r->ca_ref, 0, sizeof r->ca_ref);
  if (ref_file_spec[0] != '\0') {
    char refpath[256];
    if (std::snprintf(refpath, sizeof refpath, "%s%s", dir, kRefFile) >= int(sizeof refpath)) {
      kevr_errprintf(9999, 0, 101, 0, "kevr_openroot - ref filename too long\n");
      return abandon_open(kevrnum, dir, lockmode, true);
    }
    const char* use = kevr_file_search(refpath) == 0 ? refpath : ref_file_spec;
    if (kevr_caref_load(use, &r->ca_ref) < 0) {
      kevr_errprintf(9999, 0, 103, 0, fname);
      r->ca_ref.loaded = 0;
      return abandon_open(kevrnum, dir, lockmode, true);
    }
  }

  usage_line("Open Root %s\n", dir);
  return kevrnum;
}

int kevr_closeroot(int kevrnum) {
  static const char* const fname = "kevr_closeroot";
  if (kevr_root_get(kevrnum, 522, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  scdarr = static_cast<KEVR_SCD**>(r->scddesc.tab);
  calarr = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  set = static_cast<KEVR_SET**>(r->setdesc.tab);
  char dir[256];
  std::memcpy(dir, r->rootdir, sizeof dir);
  const bool writer = write_mode(r->mode);
  const char* lockmode = writer ? "rw" : "r";
  int rc = 0;
  auto fail = [&](int loc, int msg, int cls) {
    if (rc == 0) kevr_errprintf(loc, msg, cls, 0, fname);
    rc = -1;
  };

  if (writer) {
    // Modules still open are written back first, so the free list and the
    // configuration saved below describe their files as they are.
    auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
    for (int i = 0; mods != nullptr && i < r->moddesc.tabcount; ++i)
      if (mods[i] != nullptr && mods[i]->buf.window != nullptr && kevr_buf_flush(&mods[i]->buf) < 0)
        fail(515, 50, 103);
    if (r->addrbuf.window != nullptr && kevr_buf_flush(&r->addrbuf) < 0) fail(525, 50, 103);
    // The secondary indexes follow the data: those the session's changes
    // reach are built again from the records as they now are, with the rest
    // of the session, while the key index and the address file are still
    // open to read them; the others stay as they were.
    if (rc == 0 && !kevr_journal_failed(kevrnum) && kevr_scd_rebuild(kevrnum) < 0) fail(4752, 50, 103);
    if (kevr_scd_settle(kevrnum) < 0) fail(4752, 50, 103);
    if (with_root_maxmods(r, [&] { return kevr_free_save(kevrnum); }) < 0) fail(523, 50, 103);
    if (kevr_index_save(kevrnum) < 0) fail(524, 50, 103);
    if (kevr_addr_close(kevrnum) < 0) fail(525, 50, 103);
    if (std::time(nullptr) == time_t(-1)) {
      if (rc == 0) kevr_errprintf(4710, 1108, 102, 0, fname);
      rc = -1;
    } else {
      std::memset(r->cutoff_date, 0, sizeof r->cutoff_date);
      std::memcpy(r->cutoff_date, kevr_time_now(), 24);
      if (kevr_config_save_file(kevrnum, dir) < 0) fail(526, 50, 103);
    }
  } else {
    std::free(r->keydesc.tab);
    r->keydesc.tab = nullptr;
    if (kevr_addr_close(kevrnum) < 0) fail(4709, 50, 103);
  }
  if (release_root(kevrnum, fname) < 0) rc = -1;
  // Every file is closed: the session commits, or leaves the root as it was
  // before the open when anything of it failed.
  if (kevr_journal_active(kevrnum)) {
    if (rc == 0 && kevr_journal_end(kevrnum, true) < 0) rc = -1;
    if (rc < 0 && kevr_journal_active(kevrnum)) {
      kevr_journal_end(kevrnum, false);
      kevr_errprintf(4757, 2031, 101, 0, dir, fname);
    }
  }
  if (conf_init.logflag == 1 && kevr_unlock(kevrnum, dir, lockmode) < 0) fail(4712, 50, 103);
  usage_line("Close configuration root for kevrnum = %d\n", kevrnum);
  return rc;
}

int kevr_closeroot_discard(int kevrnum) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 522, 95, "kevr_closeroot_discard");
  if (r == nullptr) return -1;
  if (!write_mode(r->mode)) return kevr_closeroot(kevrnum);
  char dir[256];
  std::memcpy(dir, r->rootdir, sizeof dir);
  // Nothing is saved: the session's changes are rolled back with the root.
  abandon_open(kevrnum, dir, "rw", true);
  return 0;
}

int kevr_newroot(const char* rootdir) {
  static const char* const fname = "kevr_newroot";
  if (kevr_init() < 0) {
    kevr_errprintf(649, 50, 103, 0, fname);
    return -1;
  }
  char dir[256];
  if (!root_dir_text(rootdir, dir)) {
    kevr_errprintf(4685, 86, 101, 0, rootdir);
    return -1;
  }
  char cfgpath[600], addrpath[600], indpath[600], freepath[600], refpath[600], logpath[600];
  std::snprintf(cfgpath, sizeof cfgpath, "%s%s", dir, KEVR_CONFIG_FILENAME);
  std::snprintf(addrpath, sizeof addrpath, "%skevr_addrs.bin", dir);
  std::snprintf(indpath, sizeof indpath, "%skevr_indfl.bin", dir);
  std::snprintf(freepath, sizeof freepath, "%skevr_freel.bin", dir);
  std::snprintf(refpath, sizeof refpath, "%s%s", dir, kRefFile);
  std::snprintf(logpath, sizeof logpath, "%skevr_log.dat", dir);
  // What this call creates is removed again when it fails.
  const bool had_ind = kevr_file_search(indpath) == 0;
  const bool had_free = kevr_file_search(freepath) == 0;
  const bool had_ref = kevr_file_search(refpath) == 0;
  const bool had_log = kevr_file_search(logpath) == 0;
  bool made_addr = false;
  int kevrnum = -1;
  int fd = -1;
  auto undo = [&]() {
    if (fd >= 0) kevr_file_close(fd);
    if (kevrnum >= 0 && config[kevrnum] != nullptr) release_root(kevrnum, fname);
    kevr_file_remove(cfgpath);
    if (made_addr) kevr_file_remove(addrpath);
    if (!had_ind && kevr_file_search(indpath) == 0) kevr_file_remove(indpath);
    if (!had_free && kevr_file_search(freepath) == 0) kevr_file_remove(freepath);
    if (!had_ref && kevr_file_search(refpath) == 0) kevr_file_remove(refpath);
    if (!had_log && kevr_file_search(logpath) == 0) kevr_file_remove(logpath);
    return -1;
  };

  fd = kevr_file_open(cfgpath, O_RDWR | O_CREAT | O_EXCL);
  if (fd < 0) {
    kevr_errprintf(650, 50, 103, 0, fname);
    return -1;
  }
  const int afd = kevr_file_open(addrpath, O_RDWR | O_CREAT | O_EXCL);
  if (afd < 0) {
    kevr_errprintf(651, 50, 103, 0, fname);
    return undo();
  }
  made_addr = true;
  if (kevr_file_close(afd) < 0) {
    kevr_errprintf(652, 50, 103, 0, fname);
    return undo();
  }
  kevrnum = free_slot();
  if (kevrnum < 0) {
    kevr_errprintf(653, 180, 101, 0, fname, max_num_roots);
    return undo();
  }
  auto* r = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
  if (r == nullptr) {
    kevr_errprintf(654, 70, 101, 0, "configuration root structure", fname);
    kevrnum = -1;
    return undo();
  }
  config[kevrnum] = r;
  r->objtype = KEVR_TYPE_CONFIG_ROOT;
  r->mode = 0;
  r->configfd = -1;
  if (std::time(nullptr) == time_t(-1)) {
    kevr_errprintf(4749, 1108, 102, 0, fname);
    return undo();
  }
  std::memcpy(r->create_date, kevr_time_now(), 25);
  r->create_date[25] = '\0';
  std::snprintf(r->operversion, sizeof r->operversion, "%s", conf_init.operversion);
  std::memcpy(r->rootdir, dir, sizeof r->rootdir);
  const int types[5] = {KEVR_TYPE_CONFIG_CAL, KEVR_TYPE_SCD, KEVR_TYPE_SET, KEVR_TYPE_MODULE, KEVR_TYPE_KEY};
  const int caps[5] = {conf_init.maxcals, conf_init.maxscnds, conf_init.maxsets, conf_init.maxmods,
                       conf_init.maxkeys};
  KEVR_TABLE_DESC* descs[5] = {&r->caldesc, &r->scddesc, &r->setdesc, &r->moddesc, &r->keydesc};
  for (int i = 0; i < 5; ++i) {
    descs[i]->tabtype = types[i];
    descs[i]->tabmax = caps[i];
  }
  r->lim_maxmods = conf_init.maxmods;
  r->lim_maxsets = conf_init.maxsets;
  r->lim_maxcals = conf_init.maxcals;
  r->lim_maxscnds = conf_init.maxscnds;
  r->lim_maxkeys = conf_init.maxkeys;
  r->addrkey = -1;
  r->addrpos = -1;
  r->addrwidth = 0;
  for (int& slot : r->addrrec) slot = KEVR_EMPTY_SLOT;

  if (ref_file_spec[0] != '\0') {
    if (kevr_caref_copy(&r->ca_ref, &ca_ref_init) < 0) {
      kevr_errprintf(4750, 50, 103, 0, fname);
      return undo();
    }
    if (std::strlen(refpath) > 255) {
      kevr_errprintf(9999, 0, 101, 0, "kevr_newroot - ref filename too long\n");
      return undo();
    }
    if (kevr_caref_save(refpath, &r->ca_ref, r->mode) < 0) {
      kevr_errprintf(4751, 50, 103, 0, fname);
      return undo();
    }
  }
  if (kevr_config_save(kevrnum, fd) < 0) {
    kevr_errprintf(655, 50, 103, 0, fname);
    return undo();
  }
  const int cfd = fd;
  fd = -1;
  if (::fsync(cfd) != 0 || kevr_file_close(cfd) < 0) {
    kevr_errprintf(656, 50, 103, 0, fname);
    return undo();
  }
  if (kevr_index_save(kevrnum) < 0) {
    kevr_errprintf(657, 50, 103, 0, fname);
    return undo();
  }
  if (kevr_free_save(kevrnum) < 0) {
    kevr_errprintf(658, 50, 103, 0, fname);
    return undo();
  }
  // A root made under locking has its lock file from the start, so that its
  // readers lock it before any writer has opened it.
  if (conf_init.logflag == 1) {
    const int lfd = kevr_file_open(logpath, O_RDWR | O_CREAT);
    if (lfd < 0 || kevr_file_close(lfd) < 0) {
      kevr_errprintf(4758, 50, 103, 0, fname);
      return undo();
    }
  }
  release_root(kevrnum, fname);
  usage_line("New Root created on %s\n", dir);
  return 0;
}
