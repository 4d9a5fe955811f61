// Secondary indexes: sorted key records that turn an alternate identifier into
// the primary keys of the key index. The records live in kevr_scd_<id>.bin, cut
// into pages of `perpage` records; a table of the last record of every page is
// kept in memory (it is stored with the root configuration), so a keyed search
// reads one page. Each index keeps one cursor (page, position in page).
#include <fcntl.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../kevr_root_table.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_scd.h"
#include "kevr_scdsrc.h"

namespace {

constexpr int kKindDataFile = 4;

struct CmpPair {
  int keyobjtype;  // the record type both comparators read
  KEVR_CMP_FN sort;
  KEVR_CMP_FN search;
};

// Comparator pair and key record type per index type 1..21.
CmpPair cmp_pair(int type) {
  switch (type) {
    case 1: case 4: case 8: case 9: case 10:
      return {KEVR_SCDKEY_INT, kevr_cmp_scd_int, kevr_cmp_int};
    case 2: case 3: case 6: case 20: case 21:
      return {KEVR_SCDKEY_CUS, kevr_cmp_scd_cus, kevr_cmp_string};
    case 5:
      return {KEVR_SCDKEY_CNUM, kevr_cmp_scd_cnum, kevr_cmp_cnum};
    case 7:
      return {KEVR_SCDKEY_QTN, kevr_cmp_scd_qtn, kevr_cmp_qtn};
    case 11: case 12: case 13: case 18:
      return {KEVR_SCDKEY_INT_IID, kevr_cmp_scd_int_iid, kevr_cmp_scd_int_iid_scdint};
    case 14: case 15: case 19:
      return {KEVR_SCDKEY_INT_IID, kevr_cmp_scd_int_iid, kevr_cmp_scd_int_iid};
    case 16: case 17:
      return {KEVR_SCDKEY_TXT_IID, kevr_cmp_scd_txt_iid, kevr_cmp_scd_txt_iid_scdtxt};
    default:
      return {0, nullptr, nullptr};
  }
}

KEVR_CONFIG_ROOT* root_of(int kevrnum) {
  return kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
}

KEVR_SCD** table_of(KEVR_CONFIG_ROOT* r) { return static_cast<KEVR_SCD**>(r->scddesc.tab); }

bool write_mode(int mode) {
  return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX;
}

bool positional(int mode) { return mode >= KEVR_KEY_NEXT && mode <= KEVR_KEY_FIRST; }

// The data file's name is always formed from the id, never taken from a file.
void data_name(int id, char* out, size_t size) { std::snprintf(out, size, "kevr_scd_%d.bin", id); }

// rootdir + the data file name of id; false when it does not fit.
bool data_path(const KEVR_CONFIG_ROOT* r, int id, char* out, size_t size) {
  char name[KEVR_SCD_NAME_SIZE];
  data_name(id, name, sizeof name);
  const int n = std::snprintf(out, size, "%.*s%s", int(sizeof r->rootdir), r->rootdir, name);
  return n > 0 && size_t(n) < size;
}

int page_count(const KEVR_SCD* s) {
  return s->perpage > 0 ? int((int64_t(s->nkeys) + s->perpage - 1) / s->perpage) : 0;
}

void unposition(KEVR_SCD* s) { s->curpage = s->curpos = -1; }

// The indexes whose data file this process opened, with the descriptor. The
// descriptor and window of an index loaded from kevr_config.bin are those of
// the process that wrote it, so only a registered index is ever closed.
struct OpenIndex {
  const KEVR_SCD* scd;
  int fd;
};
std::vector<OpenIndex> open_indexes;

bool is_open(const KEVR_SCD* s) {
  for (const OpenIndex& o : open_indexes)
    if (o.scd == s) return o.fd == s->buf.fd;
  return false;
}

void forget(const KEVR_SCD* s) {
  for (size_t i = 0; i < open_indexes.size(); ++i)
    if (open_indexes[i].scd == s) {
      open_indexes[i] = open_indexes.back();
      open_indexes.pop_back();
      return;
    }
}

// Releases the window and closes the data file of an index this process
// opened; any other index is only marked closed. False when a step failed.
bool close_data(KEVR_SCD* s, const char* fname) {
  bool ok = true;
  if (is_open(s)) {
    if (s->buf.window != nullptr && kevr_buf_close(&s->buf) < 0) {
      kevr_errprintf(999, 50, 103, 0, fname);
      std::free(s->buf.window);
      ok = false;
    }
    if (kevr_file_close(s->buf.fd) < 0) {
      kevr_errprintf(999, 50, 103, 0, fname);
      ok = false;
    }
  }
  forget(s);
  s->buf.window = nullptr;
  s->buf.fd = -1;
  return ok;
}

void release_tables(KEVR_SCD* s) {
  std::free(s->pagearr.arr);
  s->pagearr.arr = nullptr;
  std::free(s->leafarr.arr);
  s->leafarr.arr = nullptr;
}

// Sets up the kind-4 window over an open data file; reads go through to the file.
bool start_window(KEVR_SCD* s, int fd) {
  s->buf.kind = kKindDataFile;
  s->buf.fd = fd;
  s->buf.state = 0;
  s->buf.fileend = 0;
  s->buf.size = s->bufsize;
  s->buf.winbeg = s->buf.winend = s->buf.dirtybeg = s->buf.dirtyend = 0;
  s->buf.window = nullptr;
  if (kevr_buf_init(&s->buf) != 0) {
    s->buf.window = nullptr;
    return false;
  }
  open_indexes.push_back({s, fd});
  return true;
}

// The comparators read the texts of key records up to their NUL. A record read
// from a file must hold a NUL at or after the start of its last text field, so
// no comparison runs past the record; false when one of n records does not.
bool texts_end_in_record(const void* recs, int n, int keysize, int keyobjtype) {
  int last_text;
  switch (keyobjtype) {
    case KEVR_SCDKEY_CUS: last_text = 0; break;
    case KEVR_SCDKEY_QTN: case KEVR_SCDKEY_CNUM: case KEVR_SCDKEY_TXT_IID: last_text = 16; break;
    case KEVR_SCDKEY_INT_IID: last_text = 4; break;
    default: return true;
  }
  if (keysize <= last_text) return false;
  const auto* p = static_cast<const unsigned char*>(recs);
  for (int i = 0; i < n; ++i, p += keysize)
    if (std::memchr(p + last_text, '\0', size_t(keysize - last_text)) == nullptr) return false;
  return true;
}

// Records a build may write: the 16-byte text key that leads the text record
// types ends inside its field (a key of 16 characters would run into the
// primary key and compare by it), and every record passes the page loader's
// test above, so no page of the built file is refused when read.
bool texts_fit_fields(const void* recs, int n, int keysize, int keyobjtype) {
  constexpr size_t kTextKey = 16;
  const bool leading_text = keyobjtype == KEVR_SCDKEY_CUS || keyobjtype == KEVR_SCDKEY_QTN ||
                            keyobjtype == KEVR_SCDKEY_CNUM || keyobjtype == KEVR_SCDKEY_TXT_IID;
  if (leading_text) {
    const auto* p = static_cast<const unsigned char*>(recs);
    for (int i = 0; i < n; ++i, p += keysize)
      if (std::memchr(p, '\0', kTextKey) == nullptr) return false;
  }
  return texts_end_in_record(recs, n, keysize, keyobjtype);
}

// Loads page p into the page buffer, converted to host order. On failure the
// page buffer is empty and the cursor not positioned, so no step can return a
// record of another page.
bool load_page(const KEVR_CONFIG_ROOT* r, KEVR_SCD* s, int p) {
  const int npages = page_count(s);
  s->leafarr.num = 0;
  if (p < 0 || p >= npages || s->leafarr.arr == nullptr) {
    unposition(s);
    return false;
  }
  const int n = p == npages - 1 ? s->lastpos + 1 : s->perpage;
  const int64_t offset = int64_t(p) * s->pagesize;
  const int64_t bytes = int64_t(n) * s->keysize;
  if (offset + bytes > INT_MAX ||
      kevr_buf_read(&s->buf, int(offset), int(bytes), s->leafarr.arr) != bytes ||
      kevr_rev_file_order(s->leafarr.arr, s->keyobjtype, n, s->keysize, r->mode) < 0 ||
      !texts_end_in_record(s->leafarr.arr, n, s->keysize, s->keyobjtype)) {
    unposition(s);
    return false;
  }
  s->leafarr.num = n;
  return true;
}

unsigned char* record_at(const KEVR_SCD* s, int pos) {
  return static_cast<unsigned char*>(s->leafarr.arr) + size_t(pos) * size_t(s->keysize);
}

// Entry p of the page-key table: a copy of the last record of page p.
const unsigned char* page_key(const KEVR_SCD* s, int p) {
  return static_cast<const unsigned char*>(s->pagearr.arr) + size_t(p) * size_t(s->keysize);
}

// The largest key record of any index type.
constexpr size_t kMaxKeySize = 28;
static_assert(sizeof(KEVR_SCD_KEY_QTN) <= kMaxKeySize && sizeof(KEVR_SCD_KEY_TXT_IID) <= kMaxKeySize &&
              sizeof(KEVR_SCD_KEY_CNUM) <= kMaxKeySize && sizeof(KEVR_SCD_KEY_CUS) <= kMaxKeySize);

// Copies the cursor's record to result and returns its primary key (last int).
int deliver(const KEVR_SCD* s, void* result) {
  const unsigned char* rec = record_at(s, s->curpos);
  if (result != nullptr) std::memcpy(result, rec, size_t(s->keysize));
  int32_t primary;
  std::memcpy(&primary, rec + s->keysize - 4, 4);
  return primary;
}

// Finds the index by id and requires it to be searchable; reports as the
// caller's table says. nullptr on failure.
KEVR_SCD* searchable(int kevrnum, int id, int loc_none, int loc_state, const char* fname) {
  const int p = kevr_second_search(kevrnum, id);
  if (p < 0) {
    kevr_errprintf(loc_none, 1206, 101, 0, id, kevrnum, fname);
    return nullptr;
  }
  KEVR_SCD* s = table_of(config[kevrnum])[p];
  if (s->status != KEVR_SCD_BUILT) {
    kevr_errprintf(loc_state, 1207, 101, 0, id, kevrnum, fname);
    return nullptr;
  }
  return s;
}

int positional_find(KEVR_CONFIG_ROOT* r, KEVR_SCD* s, int kevrnum, int id, void* result,
                    int mode) {
  static const char* const fname = "kevr_second_find";
  const int npages = page_count(s);
  const int lastpage = npages - 1;
  const bool positioned = s->curpage != -1 && s->curpos != -1;
  // Behind the last record: where a KEVR_KEY_NEXT that gave -4 leaves the cursor.
  const bool behind = positioned && s->curpage == lastpage && s->curpos > s->lastpos;

  switch (mode) {
    case KEVR_KEY_FIRST:
      if (npages == 0) { unposition(s); return KEVR_NO_MORE; }
      if (s->curpage != 0 || s->leafarr.num == 0) {
        if (!load_page(r, s, 0)) {
          kevr_errprintf(1711, 1209, 103, 0, kevrnum, id, 0, fname);
          return -1;
        }
      }
      s->curpage = 0;
      s->curpos = 0;
      return deliver(s, result);

    case KEVR_KEY_LAST:
      if (npages == 0) { unposition(s); return KEVR_NO_MORE; }
      if (s->curpage != lastpage || s->leafarr.num == 0) {
        if (!load_page(r, s, lastpage)) {
          kevr_errprintf(1712, 1209, 103, 0, kevrnum, id, lastpage, fname);
          return -1;
        }
      }
      s->curpage = lastpage;
      s->curpos = s->lastpos;
      return deliver(s, result);

    case KEVR_KEY_NEXT: {
      int next_page = 0;
      if (positioned) {
        const int np = s->curpos + 1;
        if (np < s->perpage && !(s->curpage == lastpage && np > s->lastpos)) {
          s->curpos = np;
          return deliver(s, result);
        }
        next_page = s->curpage + 1;
      }
      if (next_page > lastpage) {
        // Stay behind the last record (an empty index has none: not positioned).
        if (npages == 0) unposition(s);
        else if (positioned) s->curpos = s->lastpos + 1;
        return KEVR_NO_MORE;
      }
      if (!load_page(r, s, next_page)) {
        kevr_errprintf(1713, 1209, 103, 0, kevrnum, id, next_page, fname);
        return -1;
      }
      s->curpage = next_page;
      s->curpos = 0;
      return deliver(s, result);
    }

    case KEVR_KEY_PREV: {
      if (!positioned) return KEVR_NO_MORE;
      const int np = s->curpos - 1;
      if (np >= 0) {
        s->curpos = np;
        return deliver(s, result);
      }
      if (s->curpage == 0) {
        unposition(s);
        return KEVR_NO_MORE;
      }
      const int prev_page = s->curpage - 1;
      if (!load_page(r, s, prev_page)) {
        kevr_errprintf(1714, 1209, 103, 0, kevrnum, id, prev_page, fname);
        return -1;
      }
      s->curpage = prev_page;
      s->curpos = s->perpage - 1;
      return deliver(s, result);
    }

    default:  // KEVR_KEY_SAME
      if (!positioned) {
        kevr_errprintf(1710, 1208, 101, 0, fname);
        return -1;
      }
      if (behind) return KEVR_NO_MORE;
      return deliver(s, result);
  }
}

int keyed_find(KEVR_CONFIG_ROOT* r, KEVR_SCD* s, int kevrnum, int id, const void* key,
               void* result, int mode) {
  static const char* const fname = "kevr_second_find";
  const KEVR_CMP_FN cmp = kevr_second_search_cmp(s->type);
  if (cmp == nullptr) {
    kevr_errprintf(1716, 1202, 101, 0, s->keyobjtype, s->type, fname);
    return -1;
  }
  const int npages = page_count(s);
  int page = kevr_bsearch(key, s->pagearr.arr, s->pagearr.num, s->keysize, cmp, KEVR_SEARCH_NEXT);
  if (page == KEVR_NOT_FOUND) {
    if (mode != KEVR_SEARCH_PREV || npages == 0) {
      unposition(s);
      return KEVR_NOT_FOUND;
    }
    page = npages - 1;
  }
  if (!load_page(r, s, page)) {
    kevr_errprintf(1715, 1209, 103, 0, kevrnum, id, page, fname);
    return -1;
  }
  int pos = kevr_bsearch(key, s->leafarr.arr, s->leafarr.num, s->keysize, cmp, mode);
  // A previous search whose answer is not on the page: the key lies below the
  // page's first record, so the greatest smaller record is the last one of the
  // page before; or the answer is the page's first record, whose run of equal
  // records may begin there. Either way the run's first record is found by
  // an exact search for that record.
  if (mode == KEVR_SEARCH_PREV && page > 0 &&
      (pos == KEVR_NOT_FOUND ||
       (pos == 0 && cmp(record_at(s, 0), page_key(s, page - 1)) == 0))) {
    unsigned char prev[kMaxKeySize];
    if (size_t(s->keysize) > sizeof prev) {  // the index's geometry was checked at open
      unposition(s);
      return KEVR_NOT_FOUND;
    }
    std::memcpy(prev, page_key(s, page - 1), size_t(s->keysize));
    page = kevr_bsearch(prev, s->pagearr.arr, s->pagearr.num, s->keysize, cmp, KEVR_SEARCH_NEXT);
    if (page < 0 || !load_page(r, s, page)) {
      kevr_errprintf(1715, 1209, 103, 0, kevrnum, id, page, fname);
      return -1;
    }
    pos = kevr_bsearch(prev, s->leafarr.arr, s->leafarr.num, s->keysize, cmp, KEVR_SEARCH_EXACT);
  }
  if (pos < 0 || pos >= s->leafarr.num) {
    unposition(s);
    return KEVR_NOT_FOUND;
  }
  s->curpage = page;
  s->curpos = pos;
  return deliver(s, result);
}

}  // namespace

int kevr_second_keysize(int keyobjtype) {
  switch (keyobjtype) {
    case KEVR_SCDKEY_INT: return int(sizeof(KEVR_SCD_KEY_INT));
    case KEVR_SCDKEY_CUS: return int(sizeof(KEVR_SCD_KEY_CUS));
    case KEVR_SCDKEY_QTN: return int(sizeof(KEVR_SCD_KEY_QTN));
    case KEVR_SCDKEY_CNUM: return int(sizeof(KEVR_SCD_KEY_CNUM));
    case KEVR_SCDKEY_INT_IID: return int(sizeof(KEVR_SCD_KEY_INT_IID));
    case KEVR_SCDKEY_TXT_IID: return int(sizeof(KEVR_SCD_KEY_TXT_IID));
    default: return 0;
  }
}

KEVR_CMP_FN kevr_second_sort_cmp(int type) { return cmp_pair(type).sort; }
KEVR_CMP_FN kevr_second_search_cmp(int type) { return cmp_pair(type).search; }

int kevr_second_check(const KEVR_SCD* s, int kevrnum, const char* caller) {
  if (s == nullptr) return -1;
  const CmpPair pair = cmp_pair(s->type);
  const int keysize = kevr_second_keysize(s->keyobjtype);
  char name[KEVR_SCD_NAME_SIZE];
  data_name(s->id, name, sizeof name);
  bool ok = pair.sort != nullptr && keysize > 0 && pair.keyobjtype == s->keyobjtype &&
            s->keysize == keysize && s->perpage > 0 && s->nkeys >= 0 && s->bufsize > 0 &&
            int64_t(s->keysize) * s->perpage == s->pagesize &&
            int64_t(s->nkeys) * s->keysize <= INT_MAX &&
            std::memchr(s->filename, '\0', sizeof s->filename) != nullptr &&
            std::strcmp(s->filename, name) == 0;
  if (ok) {
    // The last page holds lastpos + 1 records; an empty index has no page.
    const int expect_last = s->nkeys > 0 ? (s->nkeys - 1) % s->perpage : s->perpage - 1;
    ok = s->lastpos == expect_last && s->pagearr.num == page_count(s) &&
         s->pagearr.size == s->keysize && s->leafarr.size == s->keysize &&
         s->leafarr.maxarr == s->perpage;
  }
  if (!ok) {
    kevr_errprintf(999, 1207, 11, 0, s->id, kevrnum, caller != nullptr ? caller : "kevr_second_check");
    return -1;
  }
  return 0;
}

int kevr_second_search(int kevrnum, int id) {
  KEVR_CONFIG_ROOT* r = root_of(kevrnum);
  if (r == nullptr || r->scddesc.tab == nullptr) return KEVR_NOT_FOUND;
  KEVR_SCD** tab = table_of(r);
  scdarr = tab;
  for (int i = 0; i < r->scddesc.tabcount; ++i)
    if (tab[i] != nullptr && tab[i]->id == id) return i;
  return KEVR_NOT_FOUND;
}

int kevr_second_find(int kevrnum, int id, const void* key, void* result, int mode) {
  static const char* const fname = "kevr_second_find";
  if (kevr_root_get(kevrnum, 1706, 95, fname) == nullptr) return -1;
  if (mode < 0 && mode != KEVR_SEARCH_PREV && !positional(mode)) {
    kevr_errprintf(1707, 1205, 101, 0, mode, fname);
    return -1;
  }
  // No key: next and previous step through the index from the cursor.
  if (key == nullptr && !positional(mode)) {
    if (mode == KEVR_SEARCH_NEXT) mode = KEVR_KEY_NEXT;
    else if (mode == KEVR_SEARCH_PREV) mode = KEVR_KEY_PREV;
    else {
      kevr_errprintf(1707, 1205, 101, 0, mode, fname);
      return -1;
    }
  }
  KEVR_SCD* s = searchable(kevrnum, id, 1708, 1709, fname);
  if (s == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (positional(mode)) return positional_find(r, s, kevrnum, id, result, mode);
  return keyed_find(r, s, kevrnum, id, key, result, mode);
}

int kevr_second_range(int kevrnum, int id, const void* low, const void* high,
                      KEVR_ARRAY* result) {
  static const char* const fname = "kevr_second_range";
  if (kevr_root_get(kevrnum, 1706, 95, fname) == nullptr) return -1;
  KEVR_SCD* s = searchable(kevrnum, id, 1725, 1726, fname);
  if (s == nullptr) return -1;
  if (low == nullptr || high == nullptr || result == nullptr) {
    kevr_errprintf(999, 1332, 101, 0, "low key, high key or result array", fname);
    return -1;
  }
  // The records are copied keysize bytes apart: the result's element size must
  // be that of the index's records.
  if (result->size != s->keysize || result->maxarr < 0 ||
      (result->maxarr > 0 && result->arr == nullptr)) {
    kevr_errprintf(999, 1201, 101, 0, s->keyobjtype, fname);
    return -1;
  }
  unsigned char* temp = static_cast<unsigned char*>(std::malloc(size_t(s->keysize)));
  if (temp == nullptr) {
    kevr_errprintf(1727, 1203, 101, 0, s->keysize, "temp key", fname);
    return -1;
  }
  const KEVR_CMP_FN cmp = kevr_second_search_cmp(s->type);
  if (cmp == nullptr) {
    std::free(temp);
    kevr_errprintf(1728, 1202, 101, 0, s->keyobjtype, s->type, fname);
    return -1;
  }
  int rc = kevr_second_find(kevrnum, id, low, temp, KEVR_SEARCH_NEXT);
  if (rc == KEVR_NOT_FOUND || rc == KEVR_NO_MORE) {
    std::free(temp);
    result->num = 0;
    return 0;
  }
  if (rc == -1) {
    std::free(temp);
    kevr_errprintf(1729, 1216, 103, 0, kevrnum, id, fname);
    return -1;
  }
  int n = 0;
  unsigned char* out = static_cast<unsigned char*>(result->arr);
  while (cmp(temp, high) <= 0) {
    if (n >= result->maxarr) {
      std::free(temp);
      result->num = n;
      kevr_errprintf(1731, 1217, 101, 0, result->maxarr, fname);
      return -1;
    }
    std::memcpy(out + size_t(n) * size_t(s->keysize), temp, size_t(s->keysize));
    ++n;
    rc = kevr_second_find(kevrnum, id, nullptr, temp, KEVR_KEY_NEXT);
    if (rc == KEVR_NO_MORE) break;
    if (rc == -1) {
      std::free(temp);
      result->num = n;
      kevr_errprintf(1730, 1216, 103, 0, kevrnum, id, fname);
      return -1;
    }
  }
  std::free(temp);
  result->num = n;
  return n;
}

int kevr_second_state(int kevrnum, int id) {
  static const char* const fname = "kevr_second_state";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr) return -1;
  KEVR_SCD* s = searchable(kevrnum, id, 999, 999, fname);
  if (s == nullptr) return -1;
  return s->curpage != -1 && s->curpos != -1 ? 1 : 0;
}

int kevr_second_open(int kevrnum, int pos) {
  static const char* const fname = "kevr_second_open";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (r->scddesc.tab == nullptr || pos < 0 || pos >= r->scddesc.tabcount ||
      table_of(r)[pos] == nullptr) {
    kevr_errprintf(999, 1206, 101, 0, pos, kevrnum, fname);
    return -1;
  }
  KEVR_SCD* s = table_of(r)[pos];
  scdarr = table_of(r);
  if (s->status == KEVR_SCD_DELETED) return 0;
  // A stored descriptor and window mean nothing here; an index this process
  // opened already is closed first.
  close_data(s, fname);
  s->cmp = nullptr;
  std::memset(s->spare8, 0, sizeof s->spare8);
  unposition(s);
  s->leafarr.num = 0;
  // Stored geometry that would let a page load overrun leaves the index
  // unsearchable; the root opens without it.
  if (kevr_second_check(s, kevrnum, fname) < 0) {
    s->status = KEVR_SCD_UNUSABLE;
    return 0;
  }
  if ((s->pagearr.num > 0 && s->pagearr.arr == nullptr) ||
      !texts_end_in_record(s->pagearr.arr, s->pagearr.num, s->keysize, s->keyobjtype)) {
    kevr_errprintf(999, 1207, 11, 0, s->id, kevrnum, fname);
    s->status = KEVR_SCD_UNUSABLE;
    return 0;
  }
  if (write_mode(r->mode)) s->status = KEVR_SCD_WRITING;
  char path[512];
  if (!data_path(r, s->id, path, sizeof path)) {
    kevr_errprintf(1720, 2, 103, 0, s->filename, fname);
    return -1;
  }
  const int fd = kevr_file_open(path, O_RDONLY);
  if (fd < 0) {
    kevr_errprintf(1720, 2, 103, 0, path, fname);
    return -1;
  }
  if (!start_window(s, fd)) {
    kevr_file_close(fd);
    s->buf.fd = -1;
    kevr_errprintf(1721, 130, 103, 0, path, fname);
    return -1;
  }
  if (s->leafarr.arr == nullptr) {
    s->leafarr.arr = std::malloc(size_t(s->pagesize));
    if (s->leafarr.arr == nullptr) {
      kevr_errprintf(999, 1203, 101, 0, s->pagesize, "key leaf table", fname);
      close_data(s, fname);
      return -1;
    }
  }
  s->cmp = kevr_second_search_cmp(s->type);
  return 0;
}

int kevr_second_close(int kevrnum, int pos) {
  static const char* const fname = "kevr_second_close";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (r->scddesc.tab == nullptr || pos < 0 || pos >= r->scddesc.tabcount ||
      table_of(r)[pos] == nullptr) {
    kevr_errprintf(999, 1206, 101, 0, pos, kevrnum, fname);
    return -1;
  }
  KEVR_SCD* s = table_of(r)[pos];
  const bool ok = close_data(s, fname);
  release_tables(s);
  s->leafarr.num = 0;
  unposition(s);
  return ok ? 0 : -1;
}

int kevr_second_delete(int kevrnum, int pos) {
  static const char* const fname = "kevr_second_delete";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (r->scddesc.tab == nullptr || pos < 0 || pos >= r->scddesc.tabcount ||
      table_of(r)[pos] == nullptr) {
    kevr_errprintf(999, 1206, 101, 0, pos, kevrnum, fname);
    return -1;
  }
  KEVR_SCD* s = table_of(r)[pos];
  char path[512];
  const bool have_path = data_path(r, s->id, path, sizeof path);
  // A writing root deletes indexes it never opened; one that this process
  // opened is closed first.
  close_data(s, fname);
  s->status = KEVR_SCD_DELETED;
  s->id = s->type = s->keyobjtype = s->typeinfo = s->keysize = s->pagesize = 0;
  s->perpage = s->lastpos = s->nkeys = s->bufsize = s->curpage = s->curpos = 0;
  std::memset(s->label, 0, sizeof s->label);
  std::memset(s->spare8, 0, sizeof s->spare8);
  release_tables(s);
  s->pagearr.num = 0;
  s->leafarr.num = 0;
  s->cmp = nullptr;
  // An index whose file is already gone is deleted all the same.
  if (have_path && kevr_file_search(path) == 0 && kevr_file_remove(path) < 0) {
    kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  return 0;
}

namespace {

// The id's row of the init configuration's id table and its type's row, with
// the key size they give; false after report 1719 when either is missing or
// they do not describe a buildable index.
struct IndexRows {
  const KEVR_SCDIDS* id = nullptr;
  const KEVR_SCDTYPE* type = nullptr;
  int keysize = 0;
};
bool index_rows(int id, IndexRows* out, const char* fname) {
  for (int i = 0; scdid_in != nullptr && i < conf_init.numscdids; ++i)
    if (scdid_in[i].id == id) { out->id = &scdid_in[i]; break; }
  for (int i = 0; out->id != nullptr && scdtp_in != nullptr && i < conf_init.numscdtypes; ++i)
    if (scdtp_in[i].scdtype == out->id->type) { out->type = &scdtp_in[i]; break; }
  const KEVR_SCDTYPE* tp = out->type;
  out->keysize = tp != nullptr ? kevr_second_keysize(tp->keytype) : 0;
  const bool sized = out->keysize > 0 && tp->keytype < KEVR_SIZE_OFS_COUNT && size_ofs[tp->keytype] == out->keysize;
  if (tp == nullptr || !sized || tp->keysperpage <= 0 || int64_t(out->keysize) * tp->keysperpage > INT_MAX ||
      cmp_pair(tp->scdtype).keyobjtype != tp->keytype) {
    kevr_errprintf(1719, 1212, 101, 0, id, fname);
    return false;
  }
  return true;
}

// The table position of a new entry: a deleted entry is reused, else one is
// added at the end; -1 after report 1718 or 1004.
int new_position(KEVR_CONFIG_ROOT* r, const char* fname) {
  KEVR_SCD** tab = table_of(r);
  for (int i = 0; i < r->scddesc.tabcount; ++i)
    if (tab[i] != nullptr && tab[i]->status == KEVR_SCD_DELETED) return i;
  if (r->scddesc.tabcount + 1 >= r->scddesc.tabmax) {
    kevr_errprintf(1718, 1211, 101, 0, r->scddesc.tabmax, fname);
    return -1;
  }
  auto* s = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
  if (s == nullptr) {
    kevr_errprintf(999, 1004, 102, 0, fname);
    return -1;
  }
  s->buf.fd = -1;
  s->status = KEVR_SCD_WRITING;
  const int pos = r->scddesc.tabcount;
  tab[pos] = s;
  r->scddesc.tabcount++;
  return pos;
}

// Gives the entry the id's geometry, unsearchable until a build completes,
// with no data file open.
void describe_entry(KEVR_SCD* s, int id, const IndexRows& rows, const char* fname) {
  close_data(s, fname);
  release_tables(s);
  s->id = id;
  data_name(id, s->filename, sizeof s->filename);
  s->typeinfo = rows.type->typeinfo;
  s->type = rows.id->type;
  s->perpage = rows.type->keysperpage;
  s->bufsize = rows.type->bufsize;
  std::memset(s->spare8, 0, sizeof s->spare8);
  s->keyobjtype = rows.type->keytype;
  s->keysize = rows.keysize;
  s->pagesize = rows.keysize * rows.type->keysperpage;
  s->nkeys = 0;
  s->lastpos = s->perpage - 1;
  s->pagearr = KEVR_ARRAY{};
  s->leafarr = KEVR_ARRAY{};
  s->cmp = nullptr;
  unposition(s);
  s->status = KEVR_SCD_WRITING;
}

// Creates the data file `path` of the entry (refused when it exists) with its
// window: 0, or -1 after report 1720 or 1721.
int create_data(KEVR_SCD* s, const char* path, const char* fname) {
  const int fd = kevr_file_open(path, O_RDWR | O_CREAT | O_EXCL);
  if (fd < 0) {
    kevr_errprintf(1720, 2, 103, 0, path, fname);
    return -1;
  }
  if (!start_window(s, fd)) {
    kevr_file_close(fd);
    s->buf.fd = -1;
    kevr_errprintf(1721, 130, 103, 0, path, fname);
    return -1;
  }
  return 0;
}

// Sorts the records, cuts them into pages and writes them to the entry's open
// data file; the entry is then searchable. 0, or -1 after a report naming
// fname.
int fill_index(const KEVR_CONFIG_ROOT* r, KEVR_SCD* s, KEVR_ARRAY* records, const char* fname) {
  // The records are copied keysize bytes apart: their element size must match.
  if (records == nullptr ||
      kevr_obj_verify_arr(records, s->keyobjtype, records->subtype, records->maxarr) != 0 ||
      records->size != s->keysize || records->num < 0 ||
      !texts_fit_fields(records->arr, records->num, s->keysize, s->keyobjtype)) {
    kevr_errprintf(1702, 1201, 101, 0, s->keyobjtype, fname);
    return -1;
  }
  const KEVR_CMP_FN sortcmp = kevr_second_sort_cmp(s->type);
  if (sortcmp == nullptr) {
    kevr_errprintf(1703, 1202, 101, 0, s->keyobjtype, s->type, fname);
    return -1;
  }
  const int64_t total = int64_t(records->num) * s->keysize;
  if (total > INT_MAX) {
    kevr_errprintf(1705, 1204, 101, 0, total, fname);
    return -1;
  }
  if (records->num > 1)
    std::qsort(records->arr, size_t(records->num), size_t(records->size), sortcmp);

  s->nkeys = records->num;
  // An empty index has no page; lastpos then closes the last (absent) page.
  s->lastpos = s->nkeys > 0 ? (s->nkeys - 1) % s->perpage : s->perpage - 1;
  const int npages = page_count(s);
  s->pagearr = KEVR_ARRAY{3, s->keyobjtype, 0, s->keysize, (s->nkeys / s->perpage) * s->keysize,
                          npages, 0, nullptr};
  if (npages > 0) {
    const size_t bytes = size_t(npages) * size_t(s->keysize);
    s->pagearr.arr = std::malloc(bytes);
    if (s->pagearr.arr == nullptr) {
      s->pagearr.num = 0;
      kevr_errprintf(1704, 1203, 101, 0, int64_t(bytes), "key page table", fname);
      return -1;
    }
  }
  s->leafarr = KEVR_ARRAY{3, s->keyobjtype, 0, s->keysize, s->perpage, 0, 0, nullptr};
  s->leafarr.arr = std::malloc(size_t(s->pagesize));
  if (s->leafarr.arr == nullptr) {
    kevr_errprintf(999, 1203, 101, 0, s->pagesize, "key leaf table", fname);
    return -1;
  }

  const unsigned char* recs = static_cast<const unsigned char*>(records->arr);
  unsigned char* keys = static_cast<unsigned char*>(s->pagearr.arr);
  for (int p = 0; p < npages; ++p) {
    const int last = p == npages - 1 ? s->nkeys - 1 : (p + 1) * s->perpage - 1;
    std::memcpy(keys + size_t(p) * size_t(s->keysize), recs + size_t(last) * size_t(s->keysize),
                size_t(s->keysize));
  }

  if (total > 0 && kevr_buf_write_pre(&s->buf, 0, int(total), records->arr, s->keyobjtype,
                                      s->keysize, r->mode) != total) {
    kevr_errprintf(1705, 1204, 101, 0, total, fname);
    return -1;
  }
  if (kevr_buf_flush(&s->buf) < 0) {
    kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  unposition(s);
  s->status = KEVR_SCD_BUILT;
  return 0;
}

}  // namespace

int kevr_second_new(int kevrnum, int id, int /*n*/) {
  static const char* const fname = "kevr_second_new";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (r->scddesc.tab == nullptr) {
    kevr_errprintf(1718, 1211, 101, 0, r->scddesc.tabmax, fname);
    return -1;
  }
  KEVR_SCD** tab = table_of(r);
  int pos = kevr_second_search(kevrnum, id);
  if (pos >= 0 && tab[pos]->status != KEVR_SCD_DELETED && tab[pos]->status != KEVR_SCD_WRITING) {
    kevr_errprintf(1717, 1210, 101, 0, id, kevrnum, fname);
    return -1;
  }
  // The id's type and the type's row, before the table is touched.
  IndexRows rows;
  if (!index_rows(id, &rows, fname)) return -1;
  kevr_scd_note_index(kevrnum, id);
  if (pos >= 0) {
    // A rebuild: the earlier data file (closed here) makes way for the new one.
    KEVR_SCD* s = tab[pos];
    close_data(s, fname);
    char old[512];
    if (s->status == KEVR_SCD_WRITING && data_path(r, id, old, sizeof old) &&
        kevr_file_search(old) == 0 && kevr_file_remove(old) < 0) {
      kevr_errprintf(1720, 2, 103, 0, old, fname);
      return -1;
    }
  } else if ((pos = new_position(r, fname)) < 0) {
    return -1;
  }
  KEVR_SCD* s = tab[pos];
  describe_entry(s, id, rows, fname);
  char path[512];
  if (!data_path(r, id, path, sizeof path)) {
    kevr_errprintf(1720, 2, 103, 0, s->filename, fname);
    return -1;
  }
  return create_data(s, path, fname) < 0 ? -1 : pos;
}

int kevr_second_add(int kevrnum, int id, KEVR_ARRAY* records) {
  static const char* const fname = "kevr_second_add";
  if (kevr_root_get(kevrnum, 1700, 95, fname) == nullptr) return -1;
  const int nrec = records != nullptr ? records->num : 0;
  const int pos = kevr_second_new(kevrnum, id, nrec);
  if (pos < 0) {
    kevr_errprintf(1701, 1200, 103, 0, kevrnum, id, nrec, fname);
    return -1;
  }
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  return fill_index(r, table_of(r)[pos], records, fname);
}

int kevr_second_replace(int kevrnum, int id, KEVR_ARRAY* records) {
  static const char* const fname = "kevr_second_replace";
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 1700, 95, fname);
  if (r == nullptr) return -1;
  if (r->scddesc.tab == nullptr) {
    kevr_errprintf(1718, 1211, 101, 0, r->scddesc.tabmax, fname);
    return -1;
  }
  IndexRows rows;
  if (!index_rows(id, &rows, fname)) return -1;
  kevr_scd_note_index(kevrnum, id);
  int pos = kevr_second_search(kevrnum, id);
  if (pos < 0 && (pos = new_position(r, fname)) < 0) return -1;
  KEVR_SCD* s = table_of(r)[pos];
  describe_entry(s, id, rows, fname);
  // The new file is written under a name of its own and then takes the
  // index's name, so the old file is never written: a reader that has it open
  // keeps reading it whole, and in a write session both go back on a rollback.
  char path[512], temp[520];
  if (!data_path(r, id, path, sizeof path)) {
    kevr_errprintf(1720, 2, 103, 0, s->filename, fname);
    return -1;
  }
  std::snprintf(temp, sizeof temp, "%.*s.new", int(std::strlen(path) - 4), path);
  if (kevr_file_search(temp) == 0 && kevr_file_remove(temp) < 0) {
    kevr_errprintf(1720, 2, 103, 0, temp, fname);
    return -1;
  }
  if (create_data(s, temp, fname) < 0 || fill_index(r, s, records, fname) < 0) {
    s->status = KEVR_SCD_WRITING;
    return -1;
  }
  if (kevr_file_rename(temp, path) < 0) {
    s->status = KEVR_SCD_WRITING;
    kevr_errprintf(1720, 2, 103, 0, path, fname);
    return -1;
  }
  return 0;
}
