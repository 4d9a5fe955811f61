// Company reads of stock sets: reading a security by a key of any key type
// (PERMNO, PERMCO, CUSIP, historical CUSIP, SIC code, ticker), optionally
// until one passes subset parameters, and collecting the PERMNOs of all
// issues found under one key.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kevr_ind_lower.h"
#include "kevr_stk.h"
#include "kevr_stk_hooks.h"

namespace {

// Turns a key of one of six types into a loaded security. A PERMNO goes straight to kevr_stk_read;
// another key is first turned into a PERMNO by kevr_second_find and then read. The subset reader
// repeats this in one direction until a security passes. The collector reads the asked key once,
// then steps through the index with KEVR_KEY_NEXT until the key changes, appending PERMNOs to the
// caller's array. Steps pass no key and so depend on the position the previous find left, and each
// read loads into the same caller-owned structure.
bool valid_keytype(int t) { return t == 0 || t == 1 || t == 2 || t == 3 || t == 4 || t == 6; }
bool text_keytype(int t) { return t == 2 || t == 3 || t == 6; }
// Key record sizes: an int and an int, or 16 bytes of text and an int.
int record_size(int t) { return text_keytype(t) ? 20 : 8; }
// The range test holds as long as KEVR_KEY_FIRST is the highest and KEVR_KEY_NEXT the lowest of
// the positional flags. A flag outside the range, such as the 0 used for reads by value, makes the
// caller's key the thing looked up.
bool is_positional(int f) { return f <= KEVR_KEY_FIRST && f >= KEVR_KEY_NEXT; }
// KEVR_KEY_SAME is positional but left out here: repeating it would test the same security again,
// so a subset read with it must end instead of looping.
bool is_moving(int f) {
  return f == KEVR_KEY_FIRST || f == KEVR_KEY_PREV || f == KEVR_KEY_LAST || f == KEVR_KEY_NEXT;
}
// FIRST and LAST name a fixed place, so repeating them would not advance. They become a step away
// from that end, while PREV and NEXT already are steps and stay as they are.
int continuing_flag(int f) {
  return f == KEVR_KEY_FIRST ? KEVR_KEY_NEXT : f == KEVR_KEY_LAST ? KEVR_KEY_PREV : f;
}

// The read of kevr_stk_read_key; `quiet_missing` leaves a -2 or -3 of a
// PERMNO read unreported.
int read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_STK_STRUCT* stk, int wanted,
             bool quiet_missing) {
  static const char* fn = "kevr_stk_read_key";
  if (!valid_keytype(keytype)) {
    kevr_errprintf(4864, 2061, 103, 0, "keytype", keytype, fn);
    return -1;
  }
  // A key is required even for positional reads, because the key found is written back through it.
  if (key == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "key", fn);
    return -1;
  }
  // A PERMNO needs no index, so kevr_stk_read takes the caller's int directly and its -2 and -3
  // are passed back unchanged.
  if (keytype == 0) {
    const int rc = kevr_stk_read(kevrnum, setid, static_cast<int*>(key), keyflag, stk, wanted);
    if (rc == -1) kevr_errprintf(4865, 50, 103, 0, fn);
    if ((rc == -2 || rc == -3) && !quiet_missing) kevr_errprintf(6987, 50, 13, 0, fn);
    return rc;
  }
  const int rsize = record_size(keytype);
  unsigned char rec[20] = {0};
  unsigned char found[20] = {0};
  const void* lookup = nullptr;
  if (!is_positional(keyflag)) {
    // The full record is copied, so the caller's buffer must hold 20 bytes for a text key and 8
    // for a number, not just the key itself. The trailing int (bytes 16 to 19, or 4 to 7) is then
    // cleared, so that what an earlier read wrote back there does not take part in the search.
    std::memcpy(rec, key, size_t(rsize));
    std::memset(rec + rsize - 4, 0, 4);
    lookup = rec;
  }
  int permno = kevr_second_find(kevrnum, keytype, lookup, found, keyflag);
  if (permno == -1) {
    kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, key, fn);
    return -1;
  }
  // These two results mean that the search ended without a security. They go back unreported,
  // unlike the other negative codes, which become -1.
  if (permno == -2 || permno == -4) return permno;
  if (permno < 0) {
    kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, key, fn);
    return -1;
  }
  const int rc = kevr_stk_read(kevrnum, setid, &permno, 0, stk, wanted);
  if (rc == -1) {
    kevr_errprintf(4202, 50, 103, 0, fn);
    return -1;
  }
  // The index named a PERMNO that the set could not deliver. That is an error here, not a missing
  // key, so a caller that gets -2 for a secondary key knows it came from the index search.
  if (rc != 0) {
    kevr_errprintf(4203, 1230, 101, 0, permno, kevrnum, setid, fn);
    return -1;
  }
  // The found record is written back after the security has loaded, so a failed read by a
  // secondary key leaves the caller's key as it was.
  std::memcpy(key, found, size_t(rsize));
  return 0;
}

// Appends a PERMNO to the caller's list, within its capacity.
int append_permno(KEVR_ARRAY* permnos, int permno, const char* fn) {
  if (permnos->arr == nullptr || permnos->size < int(sizeof(int))) {
    kevr_errprintf(9999, 1332, 101, 0, "permnos", fn);
    return -1;
  }
  // With maxarr 100, a num of 99 still takes the last element and a num of 100 is refused. PERMNOs
  // appended before the refusal stay in the list.
  if (permnos->num < 0 || permnos->num >= permnos->maxarr) {
    kevr_errprintf(9999, 2073, 101, 0, permnos->arrtype, permnos->num, permnos->maxarr, fn);
    return -1;
  }
  int v = permno;
  // The element size sets the stride, so elements may be wider than an int: with size 12 and num 3
  // the PERMNO goes to bytes 36 to 39 and the rest of the element is untouched.
  std::memcpy(static_cast<char*>(permnos->arr) + size_t(permnos->num) * size_t(permnos->size), &v, sizeof v);
  permnos->num += 1;
  return 0;
}

// There is no range check, so i must lie below num.
int permno_at(const KEVR_ARRAY* permnos, int i) {
  int v;
  std::memcpy(&v, static_cast<const char*>(permnos->arr) + size_t(i) * size_t(permnos->size), sizeof v);
  return v;
}

// Some price in periods begindex..endindex is not 0.0. Only the series' valid
// range counts: a read leaves the elements outside it as the previous
// security left them.
bool has_price(const KEVR_STK_STRUCT* stk, int begindex, int endindex) {
  const KEVR_TIMESERIES* ts = stk->prc_ts;
  if (ts == nullptr || stk->prc == nullptr || ts->beg < 1 || ts->end < ts->beg) return false;
  // The asked periods are cut to the valid range: periods 5 to 20 with data in 10 to 15 give 10 to
  // 15. Periods 16 to 20 give first 16 and last 15, so the loop does not run and the answer is
  // false.
  const int first = begindex > ts->beg ? begindex : ts->beg;
  int last = endindex < ts->end ? endindex : ts->end;
  if (last > ts->maxarr - 1) last = ts->maxarr - 1;
  for (int i = first; i <= last; ++i)
    if (stk->prc[i] != 0.0f) return true;
  return false;
}

// Both ends are inclusive. For a range of 10 to 20, a security with dates 5 to 10 overlaps and one
// with dates 5 to 9 does not.
bool overlaps(const KEVR_STK_HEADER* h, int rangebeg, int rangeend) {
  return !(h->begdt > rangeend) && !(h->enddt < rangebeg);
}

// The subset test; without parameters every security passes.
int subset_test(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params, char* status) {
  // This comes before the hook call, so a read without parameters works even when no subset hook
  // is set; the hook itself would answer -1.
  if (params == nullptr) return 1;
  return kevr_stk_hook_subset_all(stk, kevrnum, setid, params, status);
}

// The found key of record `rec` differs from the asked key.
bool other_key(const unsigned char* rec, const unsigned char* asked, int keytype) {
  // Text is compared up to its terminator or 16 bytes, numbers by their first int. The trailing
  // int of the record is ignored, since it can differ between entries of one key.
  if (text_keytype(keytype))
    return std::strncmp(reinterpret_cast<const char*>(rec), reinterpret_cast<const char*>(asked), 16) != 0;
  return std::memcmp(rec, asked, sizeof(int)) != 0;
}

}  // namespace

int kevr_stk_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_STK_STRUCT* stk,
                      int wanted) {
  return read_key(kevrnum, setid, key, keytype, keyflag, stk, wanted, false);
}

// Returns 0 once a security passes, -1 on an error, and otherwise the code that ended the search.
// Without parameters the first read decides alone.
int kevr_stk_read_key_subset(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_STK_STRUCT* stk,
                             int wanted, KEVR_STK_SUBSET_PARAMS* params) {
  static const char* fn = "kevr_stk_read_key_subset";
  int rc = read_key(kevrnum, setid, key, keytype, keyflag, stk, wanted, true);
  if (params == nullptr || rc != 0) return rc;
  char status[16] = {0};
  int s = kevr_stk_hook_subset_all(stk, kevrnum, setid, params, status);
  if (s == -1) {
    kevr_errprintf(5117, 50, 103, 0, fn);
    return -1;
  }
  if (s != 0) return 0;
  // A read by value has no further candidate, so a security that fails the subset is answered like
  // a key not found, although stk still holds it.
  if (!is_moving(keyflag)) return -2;
  const int next = continuing_flag(keyflag);
  for (;;) {
    if (keytype == 0) {
      rc = kevr_stk_read(kevrnum, setid, static_cast<int*>(key), next, stk, wanted);
      if (rc == -1) {
        kevr_errprintf(4865, 50, 103, 0, fn);
        return -1;
      }
      if (rc != 0) return rc;
    } else {
      unsigned char found[20] = {0};
      int permno = kevr_second_find(kevrnum, keytype, nullptr, found, next);
      if (permno == -1) {
        kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, nullptr, fn);
        return -1;
      }
      // Running off the index ends the search here; without this exit a subset that nothing passes
      // would loop forever.
      if (permno == -2 || permno == -4) return permno;
      rc = kevr_stk_read(kevrnum, setid, &permno, 0, stk, wanted);
      if (rc == -1) {
        kevr_errprintf(4202, 50, 103, 0, fn);
        return -1;
      }
      if (rc != 0) return rc;
    }
    s = kevr_stk_hook_subset_all(stk, kevrnum, setid, params, status);
    if (s == -1) {
      kevr_errprintf(5119, 50, 103, 0, fn);
      return -1;
    }
    if (s != 0) return 0;
  }
}

int kevr_stk_get_allissues_key(int kevrnum, int setid, KEVR_ARRAY* permnos, void* key, int keytype,
                               KEVR_STK_SUBSET_PARAMS* params, KEVR_STK_STRUCT* stk, int rangebeg, int rangeend,
                               int mode) {
  static const char* fn = "kevr_stk_get_allissues_key";
  if (!valid_keytype(keytype)) {
    kevr_errprintf(4864, 2061, 103, 0, "keytype", keytype, fn);
    return -1;
  }
  if (permnos == nullptr || key == nullptr || stk == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "permnos|key|stk", fn);
    return -1;
  }
  unsigned char rec[20] = {0};
  if (text_keytype(keytype)) {
    const char* text = static_cast<const char*>(key);
    // The copy stops at the terminator and the rest of rec stays zero, so here the caller may pass
    // an ordinary short string instead of a full 20-byte record.
    std::memcpy(rec, text, strnlen(text, 16));
  } else if (keytype != 0) {
    std::memcpy(rec, key, sizeof(int));
  }
  // Each read overwrites rec with the record it found, so the asked key is kept apart for telling
  // where its entries end.
  unsigned char asked[20];
  std::memcpy(asked, rec, sizeof asked);

  // Prices are loaded only when the subset parameters call for them. The price test below follows
  // this mask and lets a security through when they were not read.
  const int wanted = STK_HEAD | STK_EVENTS | kevr_stk_hook_subset_modules(params);

  int begindex = 0, endindex = 0;
  // The date range is turned into period indexes before the first read, so prc_ts must already be
  // bound in the caller's structure. Mode 1 uses neither dates nor prices and skips this.
  if (mode == 0) {
    if (stk->prc_ts == nullptr) {
      std::fputs("Prc_ts is NULL\n", stderr);
      return -1;
    }
    begindex = kevr_cal_search(stk->prc_ts->cal, 2, &rangebeg, 1, 0);
    if (begindex == -1) {
      kevr_errprintf(9999, 0, 103, 0, "kevr_cal_search(beg_index)");
      return -1;
    }
    if (begindex == -2) {
      std::fprintf(stderr, "Wrong print begdt passed %d\n", rangebeg);
      return -1;
    }
    endindex = kevr_cal_search(stk->prc_ts->cal, 2, &rangeend, -1, 0);
    if (endindex == -1) {
      kevr_errprintf(9999, 0, 103, 0, "kevr_cal_search(end_index)");
      return -1;
    }
    if (endindex == -2) {
      std::fprintf(stderr, "Wrong print enddt passed %d\n", rangeend);
      return -1;
    }
  }

  char status[16] = {0};
  void* readkey = keytype == 0 ? key : static_cast<void*>(rec);
  int rc = kevr_stk_read_key(kevrnum, setid, readkey, keytype, 0, stk, wanted);
  if (rc == -1) {
    kevr_errprintf(2033, 0, 103, 0, "kevr_stk_read_key");
    return -1;
  }
  // A key that the set does not hold (-3) leaves no issue to collect, like one
  // that no index holds.
  if (rc == -2 || rc == -3) {
    // The precision bounds the print, because a text key that fills all 16 bytes has no
    // terminator.
    if (text_keytype(keytype))
      std::fprintf(stderr, "key %.16s not found in stk database\n", static_cast<const char*>(key));
    else
      std::fprintf(stderr, "key %d not found in stk database\n", *static_cast<const int*>(key));
    return 0;
  }
  if (rc == -4) return -4;
  if (rc != 0) {
    kevr_errprintf(2033, 0, 103, 0, "kevr_stk_read_key");
    return -1;
  }
  // The first security takes the same tests as the later ones. It goes through this routine, which
  // finds out from lastread whether prices were loaded.
  if (kevr_stk_get_allissues_subset(stk, kevrnum, setid, params, status, permnos, mode, rangebeg, rangeend,
                                    begindex, endindex) != 0) {
    kevr_errprintf(9999, 0, 103, 0, "kevr_stk_get_allissues_subset");
    return -1;
  }
  // A PERMNO stands for one security, so there is no index to walk.
  if (keytype == 0) return 0;

  bool done = other_key(rec, asked, keytype);
  bool sorted = false;  // the list has had its first full sort
  while (!done) {
    rc = kevr_stk_read_key(kevrnum, setid, rec, keytype, KEVR_KEY_NEXT, stk, wanted);
    if (rc == -1) {
      kevr_errprintf(9999, 0, 103, 0, "kevr_stk_read_key");
      return -1;
    }
    if (rc == -2 || rc == -4) break;
    // By now the security of the other key has been loaded, so after the call stk does not
    // necessarily hold a collected issue. Asking for 20 in an index of 20, 20, 30 takes three
    // reads to stop.
    if (other_key(rec, asked, keytype)) break;  // the entries of another key begin
    const KEVR_STK_HEADER* h = stk->header;
    if (h == nullptr) {
      kevr_errprintf(9999, 1332, 101, 0, "header", fn);
      return -1;
    }
    if (mode == 0) {
      if (!overlaps(h, rangebeg, rangeend)) continue;
      const int s = subset_test(stk, kevrnum, setid, params, status);
      if (s == -1) {
        // Reported and returned: library code never ends the process.
        kevr_errprintf(2, 0, 104, 1, "kevr_stk_subset_all");
        return -1;
      }
      const bool price_ok = !(wanted & STK_PRICES) || has_price(stk, begindex, endindex);
      if (s == 1 && price_ok) {
        if (permnos->arr != nullptr && permnos->num > 1 && permnos->size == int(sizeof(int))) {
          // The list is sorted before each append. After the first full sort
          // only the element appended last can be out of place, so it is moved
          // into its place: the same order without a sort per issue, which a
          // key with thousands of issues (a SIC code) would make quadratic.
          int* v = static_cast<int*>(permnos->arr);
          const int n = permnos->num;
          if (!sorted) {
            std::qsort(v, size_t(n), sizeof(int), kevr_cmp_int);
          } else {
            const int x = v[n - 1];
            // With 3, 7, 9 sorted and 5 appended last, the search gives the place of 7; 7 and 9
            // move up by one and 5 goes into the gap, giving 3, 5, 7, 9. An element already in
            // place moves nothing.
            int* at = std::upper_bound(v, v + n - 1, x);
            std::move_backward(at, v + n - 1, v + n);
            *at = x;
          }
          sorted = true;
        }
        if (permnos->num > 0 && permno_at(permnos, permnos->num - 1) == h->permno) continue;
        if (append_permno(permnos, h->permno, fn) != 0) return -1;
      }
    } else if (mode == 1) {
      // Mode 1 takes the securities in index order without date, subset or price tests, and does
      // not look for repeats.
      if (append_permno(permnos, h->permno, fn) != 0) return -1;
    }
  }
  return 0;
}

// Returns 0 both when the PERMNO was appended and when a test turned the security away, so a
// caller that must know compares num before and after.
int kevr_stk_get_allissues_subset(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                                  char* status, KEVR_ARRAY* permnos, int mode, int rangebeg, int rangeend,
                                  int begindex, int endindex) {
  static const char* fn = "kevr_stk_get_allissues_subset";
  if (stk == nullptr || permnos == nullptr || stk->header == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "stk|permnos|header", fn);
    return -1;
  }
  char local[16] = {0};
  if (status == nullptr) status = local;
  const KEVR_STK_HEADER* h = stk->header;
  if (mode == 0) {
    if (!overlaps(h, rangebeg, rangeend)) return 0;
    const int s = subset_test(stk, kevrnum, setid, params, status);
    if (s == -1) {
      kevr_errprintf(9999, 0, 103, 0, "kevr_stk_subset_all");
      return -1;
    }
    // lastread is the mask of the most recent kevr_stk_read, so no other read into stk may come
    // between the load and this test.
    const bool price_ok = !(stk->lastread & STK_PRICES) || has_price(stk, begindex, endindex);
    if (s == 1 && price_ok) return append_permno(permnos, h->permno, fn);
  } else if (mode == 1) {
    return append_permno(permnos, h->permno, fn);
  }
  return 0;
}
