// Opening a QTN set, reading one company at a time by GVKEY, by position or
// through a secondary index, and closing the set.
//
// Secondary-index key records of a QTN root (each ends with an int the search
// key leaves 0; a search yields the GVKEY and the whole record found):
//   1 PERMCO, 4, 8 PERMNO, 9, 10   int key, int                      8 bytes
//   5                              char[16], char[4], int           24 bytes
//   6                              char[16], int                    20 bytes
//   7                              char[16], char[4], int, int      28 bytes
#include <cstdio>
#include <cstring>
#include <vector>

#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_scd.h"
#include "../roots/kevr_setkind.h"
#include "../roots/kevr_setread.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

// Null for a number outside the table or a root without one. The root itself must be loaded, as
// its configuration is used without a test.
KEVR_MODULE* module_at(int kevrnum, int modnum) {
  auto** mods = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  if (mods == nullptr || modnum < 0 || modnum >= config[kevrnum]->moddesc.tabcount) return nullptr;
  return mods[modnum];
}

// Must name the same bits as key_field: kevr_qtn_read writes through the pointer key_field returns
// whenever this is true, and for other bits that pointer is null.
bool carries_key(int bit) {
  return bit == QTN_HEAD || bit == QTN_PDES || bit == QTN_OPSEGS || bit == QTN_INDSEGS || bit == QTN_INDFUND;
}

int32_t* key_field(KEVR_QTN* q, int bit) {
  switch (bit) {
    case QTN_HEAD: return &q->head_key;
    case QTN_PDES: return &q->pdes_key;
    case QTN_OPSEGS: return &q->opsegs_key;
    case QTN_INDSEGS: return &q->indsegs_key;
    case QTN_INDFUND: return &q->indfund_key;
    default: return nullptr;
  }
}

}  // namespace

// Prepares the structure, opens the root, checks the set, allocates the wanted modules and opens
// their files, in that order. Returns the root's number, or -1 after undoing what this call
// opened. With a null qtn the set is opened but nothing is allocated.
int kevr_qtn_open(const char* dir, int setid, KEVR_QTN* qtn, int wanted, const char* mode, int bufmult) {
  static const char* const fn = "kevr_qtn_open";
  if (kevr_qtn_init(qtn) != 0) {
    kevr_errprintf(4187, 50, 103, 0, fn);
    return -1;
  }
  const char* dirname = dir != nullptr ? dir : "";
  // A failure must not close (nor unlock) the root of another holder.
  bool opened_here = false;
  const int kevrnum = kevr_set_open_root(dir, mode, &opened_here, 1541, fn);
  if (kevrnum < 0) return -1;
  // After a failure a root this call opened is closed again without keeping
  // anything, which releases its lock; one that was open before stays as its
  // holder left it.
  auto abandon = [&](int loc) {
    // The location is reported only if the closing itself fails; the cause of the failure has been
    // reported before. The result is always -1, so a caller can return it directly.
    if (opened_here && kevr_closeroot_discard(kevrnum) != 0) kevr_errprintf(loc, 50, 103, 0, fn);
    return -1;
  };
  // kevr_qtn_read and kevr_qtn_close accept roots 0 to 49, so a higher number is given up here.
  if (kevrnum >= 50) {
    kevr_root_get(kevrnum, 1541, 95, fn, 50);
    return abandon(7263);
  }
  int pos = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1542, 1543, &pos, fn, dirname);
  if (s == nullptr) return abandon(pos == -1 ? 7263 : 7264);
  if (s->settype != KEVR_SETTYPE_QTN) {
    kevr_errprintf(1544, 1119, 101, 0, setid, kevrnum, fn);
    return abandon(7265);
  }
  // Each wanted bit must be among the set's modules: with modmask 3, a wanted mask of 5 leaves bit
  // 4 over and is refused.
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(1545, 608, 101, 0, pos, kevrnum, fn);
    return abandon(7266);
  }
  // Saved before the two are changed: undo restores them, and the steps below need them to tell a
  // set that was already open, and which of its modules were.
  const int old_openmask = s->openmask;
  const int old_status = s->status;
  s->openmask |= wanted;
  const int modestatus = kevr_set_mode_status(mode);
  // A mode that yields status 0 leaves the set's status as it was.
  if (modestatus != 0) s->status = modestatus;
  // A root closed again here keeps nothing of this open in its configuration.
  auto undo = [&](int loc) {
    if (opened_here) {
      // The set is looked up again by its position instead of through the pointer taken earlier.
      KEVR_SET* x = kevr_set_current(kevrnum, pos);
      x->openmask = old_openmask;
      x->status = old_status;
    }
    return abandon(loc);
  };
  if (qtn != nullptr && kevr_qtn_alloc(kevrnum, setid, qtn, wanted) != 0) {
    kevr_errprintf(1546, 50, 103, 0, fn);
    return undo(7267);
  }
  // The pointer is fetched anew after the allocation, and the module table below is read through
  // it.
  s = kevr_set_current(kevrnum, pos);
  // A set open already keeps its state; only modules it lacks are opened.
  if (old_status != KEVR_SET_CLOSED) {
    // Takes back the status set from the mode above, as the set was in use before this call.
    s->status = old_status;
    // With modules 1 open and 3 wanted, bit 2 is left and the loop goes on to open it; with 1
    // wanted nothing is left and the call is done.
    if ((wanted & ~old_openmask) == 0) return kevrnum;
  }
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    // A module opened by an earlier call is passed over, so it is not opened twice.
    if (old_status != KEVR_SET_CLOSED && (sm->modbit & old_openmask) != 0) continue;
    if (kevr_openmod(kevrnum, sm->modnum, bufmult) != 0) {
      kevr_errprintf(1548, 50, 103, 0, fn);
      return undo(7268);
    }
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    // Only a module left in the plain open state takes the status that belongs to the mode.
    if (mod != nullptr && mod->status == KEVR_MOD_OPEN && modestatus != 0) mod->status = modestatus;
  }
  return kevrnum;
}

// Finds one company and reads its wanted modules into qtn. Returns 0, -1 after a report, or
// another negative code handed on from the key search. For a positional read the key is output and
// may be null; otherwise it is the GVKEY to find.
int kevr_qtn_read(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  static const char* const fn = "kevr_qtn_read";
  if (kevrnum < 0 || kevrnum >= 50) {
    kevr_errprintf(1549, 95, 101, 0, kevrnum, fn);
    return -1;
  }
  if (qtn == nullptr) {
    kevr_errprintf(1550, 1110, 101, 0, fn);
    return -1;
  }
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, fn);
  // The root must be open for reading or for reading and writing; a root in another mode is
  // refused like a missing one.
  if (r == nullptr || (r->mode != KEVR_ROOT_RW && r->mode != KEVR_ROOT_R)) {
    kevr_errprintf(1551, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(1550, 1332, 101, 0, "key", fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_for_read(kevr_qtn_kind.read_locs, kevrnum, setid, wanted, &pos, fn);
  if (s == nullptr) return -1;
  // For a positional read the flag itself is what the search gets; otherwise it gets the caller's
  // key.
  const int lookup = positional ? keyflag : *key;
  const int found = kevr_set_key_find(kevr_qtn_kind.read_locs, kevrnum, setid, pos, lookup, fn);
  // Returned before the structure is touched, so a search that finds nothing leaves the company
  // read last in place.
  if (found < 0) return found;
  // Set as soon as the company is known, before its records are read, so the caller can see which
  // one a later failure concerns.
  if (positional && key != nullptr) *key = found;
  // The structure is cleared only when the company changes. A second call for the same GVKEY with
  // other modules therefore adds to the data already there.
  if (qtn->gvkey != found && kevr_qtn_null(qtn) != 0) {
    kevr_errprintf(4188, 50, 103, 0, fn);
    return -1;
  }
  qtn->gvkey = found;
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    // The module's bit selects the list in the structure that belongs to it. Modules read before a
    // failure in this loop stay loaded.
    KEVR_OBJ_ELEM** list = kevr_qtn_list_of(qtn, sm->modbit);
    // The structure must hold the module: its list is where the record goes.
    if (list == nullptr || *list == nullptr) {
      kevr_errprintf(1559, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    if (carries_key(sm->modbit)) *key_field(qtn, sm->modbit) = found;
    const int rc = kevr_read(kevrnum, sm->modnum, found, *list);
    if (rc == -1) {
      kevr_errprintf(1560, 50, 103, 0, fn);
      return -1;
    }
    // A result of -2 gets a report of its own with the company and module, but the caller sees -1
    // for both failures.
    if (rc == -2) {
      kevr_errprintf(1561, 610, 11, 0, found, sm->modnum, pos, setid, fn);
      return -1;
    }
  }
  return 0;
}

// ---- Secondary readers -------------------------------------------------------------------

namespace {

// One secondary reader: its index, report locations and messages.
struct Secondary {
  // The constants below fill this by position, so the order of the members must not change without
  // them.
  int index;
  int loc_find, msg_find, loc_read, msg_read, loc_missing;
  const char* name;
  // The same as the shared reader takes (integer keys); the search failure
  // of message 1235 names the key by its address.
  KEVR_SETR_INDEX shared() const {
    return {index, loc_find, msg_find, loc_read, msg_read, loc_missing, 1230, name, msg_find == 1235};
  }
};

const Secondary kPermco{KEVR_QTN_SCD_PERMCO, 4189, 1239, 4190, 1240, 4191, "kevr_qtn_read_permco"};
const Secondary kDnum{KEVR_QTN_SCD_DNUM, 4192, 1228, 4193, 1229, 4194, "kevr_qtn_read_dnum"};
const Secondary kCnumcic{KEVR_QTN_SCD_CNUMCIC, 4195, 1231, 4196, 1232, 4197, "kevr_qtn_read_cnumcic"};
const Secondary kSmbl{KEVR_QTN_SCD_SMBL, 4210, 1237, 4211, 1238, 4212, "kevr_qtn_read_smbl"};
const Secondary kCussic{KEVR_QTN_SCD_CUSSIC, 4198, 1233, 4199, 1234, 4200, "kevr_qtn_read_cussic"};
// This and the next two share their message numbers; the locations and the reader's name tell
// their reports apart. Message 1235 also makes shared() set its last member to true.
const Secondary kPermno{KEVR_QTN_SCD_PERMNO, 4201, 1235, 4202, 1236, 4203, "kevr_qtn_read_permno"};
const Secondary kIperm{KEVR_QTN_SCD_IPERM, 4204, 1235, 4205, 1236, 4206, "kevr_qtn_read_iperm"};
const Secondary kIcomp{KEVR_QTN_SCD_ICOMP, 4207, 1235, 4208, 1236, 4209, "kevr_qtn_read_icomp"};

// Reads the company a secondary search found: 0, or -1 after the read's own
// report (read failed) or the no-data report (the index names a company the
// set does not hold).
template <class... K>
int read_found(const Secondary& sec, int kevrnum, int setid, int gvkey, KEVR_QTN* qtn, int wanted, K... keys) {
  // kevr_qtn_read takes its key by pointer, so it gets a local copy and the reports below still
  // show the GVKEY of the index.
  int g = gvkey;
  const int rc = kevr_qtn_read(kevrnum, setid, &g, 0, qtn, wanted);
  if (rc == -1) {
    kevr_errprintf(sec.loc_read, sec.msg_read, 103, 0, gvkey, keys..., kevrnum, setid, wanted, sec.name);
    return -1;
  }
  // Codes other than -1 become -1 as well. The -2 and -4 a text reader returns thus come from the
  // index search, never from this read.
  if (rc != 0) {
    kevr_errprintf(sec.loc_missing, 1230, 101, 0, gvkey, kevrnum, setid, sec.name);
    return -1;
  }
  return 0;
}

// A text key copied with its NUL into a field of `width` bytes; false after
// the report when it is longer than the field takes.
bool put_text(char* field, size_t width, const char* text, const char* fn) {
  // The length is measured up to width at most, so an overlong text is not scanned to its end. A
  // null text counts as empty and gives a field of zero bytes.
  const size_t n = text != nullptr ? strnlen(text, width) : 0;
  // One byte is needed for the NUL: a field of 16 takes 15 characters, and a text of 16 is refused
  // rather than cut.
  if (n >= width) {
    kevr_errprintf(9999, 2061, 101, 0, "key length", int(n), fn);
    return false;
  }
  std::memset(field, 0, width);
  if (n > 0) std::memcpy(field, text, n);
  return true;
}

// The counterpart of put_text. The caller's buffer must hold width bytes; a field without a NUL is
// cut to width - 1 characters.
void get_text(char* text, const char* field, size_t width) {
  const size_t n = strnlen(field, width - 1);
  std::memcpy(text, field, n);
  text[n] = 0;
}

// The readers of the integer-keyed indexes.
int read_int(const Secondary& sec, int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return kevr_setr_int(&kevr_qtn_kind, sec.shared(), kevrnum, setid, key, keyflag, qtn, wanted);
}

}  // namespace

// The five integer readers differ only in the Secondary they pass. The search and the read happen
// in the shared reader, unlike the text readers below, which do both here.
int kevr_qtn_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return read_int(kPermco, kevrnum, setid, key, keyflag, qtn, wanted);
}
int kevr_qtn_read_dnum(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return read_int(kDnum, kevrnum, setid, key, keyflag, qtn, wanted);
}
int kevr_qtn_read_permno(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return read_int(kPermno, kevrnum, setid, key, keyflag, qtn, wanted);
}
int kevr_qtn_read_iperm(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return read_int(kIperm, kevrnum, setid, key, keyflag, qtn, wanted);
}
int kevr_qtn_read_icomp(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  return read_int(kIcomp, kevrnum, setid, key, keyflag, qtn, wanted);
}

// Both texts are input for a search by key and output after success, in positional and keyed reads
// alike. They must be writable buffers as large as the record's fields, or null where the text is
// not wanted.
int kevr_qtn_read_cnumcic(int kevrnum, int setid, char* key1, char* key2, int keyflag, KEVR_QTN* qtn, int wanted) {
  const Secondary& sec = kCnumcic;
  const bool positional = is_positional(keyflag);
  KEVR_SCD_KEY_CNUM rec{}, hit{};
  if (!positional &&
      (!put_text(rec.key, sizeof rec.key, key1, sec.name) || !put_text(rec.key2, sizeof rec.key2, key2, sec.name)))
    return -1;
  // A positional search has no key, so null is passed and the flag alone selects the record. The
  // record found arrives in hit, apart from the search key.
  const int gvkey = kevr_second_find(kevrnum, sec.index, positional ? nullptr : &rec, &hit, keyflag);
  // These two codes go back without a report here, and the keys and the structure are untouched.
  if (gvkey == -2 || gvkey == -4) return gvkey;
  // The reports show the key searched for, not the one found; after a positional search both texts
  // are empty.
  const char* k1 = rec.key;
  const char* k2 = rec.key2;
  if (gvkey < 0) {
    kevr_errprintf(sec.loc_find, sec.msg_find, 103, 0, kevrnum, setid, k1, k2, sec.name);
    return -1;
  }
  if (read_found(sec, kevrnum, setid, gvkey, qtn, wanted, k1, k2) != 0) return -1;
  // Written back only after the company was read, so a failed call leaves the caller's keys as
  // they were.
  if (key1 != nullptr) get_text(key1, hit.key, sizeof hit.key);
  if (key2 != nullptr) get_text(key2, hit.key2, sizeof hit.key2);
  return 0;
}

int kevr_qtn_read_smbl(int kevrnum, int setid, char* key, int keyflag, KEVR_QTN* qtn, int wanted) {
  const Secondary& sec = kSmbl;
  const bool positional = is_positional(keyflag);
  KEVR_SCD_KEY_CUS rec{}, hit{};
  // A key too long for its field ends the call with -1 before the index is searched.
  if (!positional && !put_text(rec.key, sizeof rec.key, key, sec.name)) return -1;
  const int gvkey = kevr_second_find(kevrnum, sec.index, positional ? nullptr : &rec, &hit, keyflag);
  if (gvkey == -2 || gvkey == -4) return gvkey;
  const char* k = rec.key;
  if (gvkey < 0) {
    kevr_errprintf(sec.loc_find, sec.msg_find, 103, 0, kevrnum, setid, k, sec.name);
    return -1;
  }
  if (read_found(sec, kevrnum, setid, gvkey, qtn, wanted, k) != 0) return -1;
  if (key != nullptr) get_text(key, hit.key, sizeof hit.key);
  return 0;
}

// Works as kevr_qtn_read_cnumcic does, with an integer as third part of the key. A null key3
// searches for 0 there, and the value is then not handed back.
int kevr_qtn_read_cussic(int kevrnum, int setid, char* key1, char* key2, int* key3, int keyflag, KEVR_QTN* qtn,
                         int wanted) {
  const Secondary& sec = kCussic;
  const bool positional = is_positional(keyflag);
  KEVR_SCD_KEY_QTN rec{}, hit{};
  if (!positional) {
    if (!put_text(rec.key, sizeof rec.key, key1, sec.name) || !put_text(rec.key2, sizeof rec.key2, key2, sec.name))
      return -1;
    rec.ival = key3 != nullptr ? *key3 : 0;
  }
  const int gvkey = kevr_second_find(kevrnum, sec.index, positional ? nullptr : &rec, &hit, keyflag);
  if (gvkey == -2 || gvkey == -4) return gvkey;
  const char* k1 = rec.key;
  const char* k2 = rec.key2;
  if (gvkey < 0) {
    kevr_errprintf(sec.loc_find, sec.msg_find, 103, 0, kevrnum, setid, k1, k2, rec.ival, sec.name);
    return -1;
  }
  if (read_found(sec, kevrnum, setid, gvkey, qtn, wanted, k1, k2, rec.ival) != 0) return -1;
  if (key1 != nullptr) get_text(key1, hit.key, sizeof hit.key);
  if (key2 != nullptr) get_text(key2, hit.key2, sizeof hit.key2);
  if (key3 != nullptr) *key3 = hit.ival;
  return 0;
}

// Reads by a key type chosen at run time. Type 0 is the GVKEY and goes straight to kevr_qtn_read;
// for the others the type is also the index number, and key points to a raw record of that index.
int kevr_qtn_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_QTN* qtn, int wanted) {
  static const char* const fn = "kevr_qtn_read_key";
  if (keytype == 0) {
    const int rc = kevr_qtn_read(kevrnum, setid, static_cast<int*>(key), keyflag, qtn, wanted);
    if (rc == -1) kevr_errprintf(4865, 50, 103, 0, fn);
    return rc;
  }
  int size = 0;
  // The sizes follow from the record layouts: type 7 has 16 + 4 + 4 + 4 = 28 bytes, type 6 has 16
  // + 4 = 20. They govern both copies to and from the caller's buffer, so that buffer must be this
  // long.
  switch (keytype) {
    case 1: case 4: case 8: case 9: case 10: size = 8; break;
    case 5: size = 24; break;
    case 6: size = 20; break;
    case 7: size = 28; break;
    default:
      kevr_errprintf(4864, 2061, 103, 0, "keytype", keytype, fn);
      return -1;
  }
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(4864, 1332, 101, 0, "key", fn);
    return -1;
  }
  // 28 bytes is the largest record size above; a longer key type would need both buffers enlarged.
  unsigned char search[28] = {}, found[28] = {};
  if (!positional) {
    std::memcpy(search, key, size_t(size));
    // The final integer is cleared whatever the caller left there, so a record returned by an
    // earlier call can be passed in again as a search key.
    std::memset(search + size - 4, 0, 4);
  }
  const int gvkey = kevr_second_find(kevrnum, keytype, positional ? nullptr : search, found, keyflag);
  if (gvkey == -2 || gvkey == -4) return gvkey;
  if (gvkey < 0) {
    kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, static_cast<const void*>(search), fn);
    return -1;
  }
  int g = gvkey;
  const int rc = kevr_qtn_read(kevrnum, setid, &g, 0, qtn, wanted);
  if (rc == -1) {
    kevr_errprintf(4202, 50, 103, 0, fn);
    return -1;
  }
  if (rc != 0) {
    kevr_errprintf(4203, 1230, 101, 0, gvkey, kevrnum, setid, fn);
    return -1;
  }
  // The whole record found goes back, final integer included, and only after the company was read.
  if (key != nullptr) std::memcpy(key, found, size_t(size));
  return 0;
}

// Closes the set through the shared routine while the root is open. Returns -1 after a report for
// a root number outside 0 to 49.
int kevr_qtn_close(int kevrnum, int setid, KEVR_QTN* qtn) {
  static const char* const fn = "kevr_qtn_close";
  if (kevrnum < 0 || kevrnum >= 50) {
    kevr_errprintf(1462, 95, 101, 0, kevrnum, fn);
    return -1;
  }
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, fn);
  // Mode 4 is handled like a root that cannot be found: there is no set left to close, so only the
  // structure is released.
  if (r == nullptr || r->mode == 4) {
    // The root is gone: the structure is released on its own.
    if (kevr_qtn_free_qtn(qtn, 0) != 0) {
      kevr_errprintf(4128, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  // The shared routine gets kevr_qtn_free along with the structure, as it serves other kinds of
  // set and cannot know how this one is released.
  return kevr_set_close_open(kevr_qtn_kind.close_locs, kevrnum, setid, qtn, kevr_set_kind_fn<&kevr_qtn_free>, fn);
}
