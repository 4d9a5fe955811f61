// The reference file "kevr_ca_ref_2.bin" and the reference structure: load,
// save, copy, free, the reference of an open root, the merge of two references
// and the alternate indexes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_config.h"
#include "kevr_ref_table.h"
#include "kevr_roots.h"

// ---- The table of the 46 arrays --------------------------------------------------

#define KEVR_REF_ENTRY(name, T, type, load, save, cmp, keep)                                     \
  {"ref->" #name "_arr", offsetof(KEVR_CA_REF, name##_arr), offsetof(KEVR_CA_REF, name), type, \
   int(sizeof(T)), load, save, cmp, keep}

// Drives the handling of a whole reference structure: each entry gives an array's place in
// KEVR_CA_REF, its type and row size, its error locations, its comparison and its merge rule.
// Load, save, copy, free and merge all walk this table by position, so entry order is also the
// order of the arrays in the file, and moving an entry changes the file format. Every array has
// two pointers in the structure, one to its header and one straight to its rows, and whoever
// replaces the array must refresh the second. The alternate indexes are built separately by
// kevr_caref_load_altindex and point into the rows, so they go stale once an array is replaced.
const KEVR_REF_ARRAY_DESC kevr_ref_arrays[KEVR_REF_NUM_ARRAYS] = {
    KEVR_REF_ENTRY(kevr_ca_set_type, KEVR_CA_SET_TYPE, 400, 801, 851, kevr_cmp_ca_set_type, false),
    KEVR_REF_ENTRY(kevr_ca_arr_type, KEVR_CA_ARR_TYPE, 401, 802, 852, kevr_cmp_ca_arr_type, false),
    KEVR_REF_ENTRY(kevr_ca_sub_type, KEVR_CA_SUB_TYPE, 402, 803, 853, kevr_cmp_ca_sub_type, false),
    KEVR_REF_ENTRY(kevr_ca_obj_type, KEVR_CA_OBJ_TYPE, 403, 804, 854, kevr_cmp_ca_obj_type, false),
    KEVR_REF_ENTRY(kevr_ca_scd_id, KEVR_CA_SCD_ID, 404, 805, 855, kevr_cmp_ca_scd_id, true),
    KEVR_REF_ENTRY(kevr_ca_set_id, KEVR_CA_SET_ID, 405, 806, 856, kevr_cmp_ca_set_id, false),
    KEVR_REF_ENTRY(kevr_ca_mod_id, KEVR_CA_MOD_ID, 406, 807, 857, kevr_cmp_ca_mod_id, false),
    KEVR_REF_ENTRY(kevr_ca_itm_mod, KEVR_CA_ITM_MOD, 407, 807, 857, kevr_cmp_ca_itm_mod, false),
    KEVR_REF_ENTRY(kevr_ca_obj_id, KEVR_CA_OBJ_ID, 408, 808, 858, kevr_cmp_ca_obj_id, false),
    KEVR_REF_ENTRY(kevr_ca_cal, KEVR_CA_CAL, 409, 809, 859, kevr_cmp_ca_cal, true),
    KEVR_REF_ENTRY(kevr_ca_cal_id, KEVR_CA_CAL_ID, 410, 810, 860, kevr_cmp_ca_cal_id, false),
    KEVR_REF_ENTRY(kevr_ca_cal_freq, KEVR_CA_CAL_FREQ, 411, 811, 861, kevr_cmp_ca_cal_freq, false),
    KEVR_REF_ENTRY(kevr_itm_app, KEVR_ITM_APP, 420, 814, 864, kevr_cmp_itm_app, false),
    KEVR_REF_ENTRY(kevr_itm_type, KEVR_ITM_TYPE, 421, 815, 865, kevr_cmp_itm_type, true),
    KEVR_REF_ENTRY(kevr_itm_cal, KEVR_ITM_CAL, 422, 816, 866, kevr_cmp_itm_cal, false),
    KEVR_REF_ENTRY(kevr_keyset, KEVR_KEYSET, 423, 818, 868, kevr_cmp_kevr_keyset, false),
    KEVR_REF_ENTRY(kevr_ent_class, KEVR_ENT_CLASS, 424, 819, 869, kevr_cmp_ent_class, false),
    KEVR_REF_ENTRY(kevr_keytype_info, KEVR_KEYTYPE_INFO, 425, 819, 869, kevr_cmp_keytype_info, false),
    KEVR_REF_ENTRY(kevr_keytype_elem, KEVR_KEYTYPE_ELEM, 426, 819, 869, kevr_cmp_keytype_elem, false),
    KEVR_REF_ENTRY(kevr_keytype_map, KEVR_KEYTYPE_MAP, 427, 819, 869, kevr_cmp_keytype_map, false),
    KEVR_REF_ENTRY(kevr_keytype_itm, KEVR_KEYTYPE_ITM, 428, 819, 869, kevr_cmp_keytype_itm, false),
    KEVR_REF_ENTRY(kevr_grp_info, KEVR_GRP_INFO, 430, 819, 869, kevr_cmp_grp_info, false),
    KEVR_REF_ENTRY(kevr_grp_struct, KEVR_GRP_STRUCT, 431, 819, 869, kevr_cmp_grp_struct, false),
    KEVR_REF_ENTRY(kevr_grp_mbr, KEVR_GRP_MBR, 432, 820, 870, kevr_cmp_grp_mbr, false),
    KEVR_REF_ENTRY(kevr_itm_info, KEVR_ITM_INFO, 433, 821, 871, kevr_cmp_itm_info, false),
    KEVR_REF_ENTRY(kevr_itm_rel, KEVR_ITM_REL, 434, 822, 872, kevr_cmp_itm_rel, false),
    KEVR_REF_ENTRY(kevr_itm_ent, KEVR_ITM_ENT, 435, 822, 872, kevr_cmp_itm_ent, false),
    KEVR_REF_ENTRY(kevr_itm_src, KEVR_ITM_SRC, 436, 822, 872, kevr_cmp_itm_src, false),
    KEVR_REF_ENTRY(kevr_itm_mbr, KEVR_ITM_MBR, 437, 823, 873, kevr_cmp_itm_mbr, false),
    KEVR_REF_ENTRY(kevr_itm_varnt, KEVR_ITM_VARNT, 438, 824, 874, kevr_cmp_itm_varnt, false),
    KEVR_REF_ENTRY(kevr_miss_info, KEVR_MISS_INFO, 439, 824, 874, kevr_cmp_miss_info, false),
    KEVR_REF_ENTRY(kevr_miss_val, KEVR_MISS_VAL, 440, 824, 874, kevr_cmp_miss_val, false),
    KEVR_REF_ENTRY(kevr_struct_info, KEVR_STRUCT_INFO, 441, 824, 874, kevr_cmp_struct_info, false),
    KEVR_REF_ENTRY(kevr_struct_mbr, KEVR_STRUCT_MBR, 442, 824, 874, kevr_cmp_struct_mbr, false),
    KEVR_REF_ENTRY(kevr_keyset_itm, KEVR_KEYSET_ITM, 443, 828, 878, kevr_cmp_kevr_keyset_itm, false),
    KEVR_REF_ENTRY(kevr_data_itm, KEVR_DATA_ITM, 444, 829, 879, kevr_cmp_data_itm, false),
    KEVR_REF_ENTRY(kevr_data_itm_density, KEVR_DATA_ITM_DENSITY, 445, 830, 880, kevr_cmp_data_itm_dens, false),
    KEVR_REF_ENTRY(kevr_data_itm_derv, KEVR_DATA_ITM_DERV, 446, 830, 880, kevr_cmp_data_itm_derv, false),
    KEVR_REF_ENTRY(kevr_itm_param, KEVR_ITM_PARAM, 447, 830, 880, kevr_cmp_itm_param, false),
    KEVR_REF_ENTRY(kevr_itm_param_xref, KEVR_ITM_PARAM_XREF, 448, 830, 880, kevr_cmp_itm_param_xref, false),
    KEVR_REF_ENTRY(kevr_tsp_src, KEVR_TSP_SRC, 449, 830, 880, kevr_cmp_tsp_src, false),
    KEVR_REF_ENTRY(kevr_db, KEVR_DB, 450, 831, 881, kevr_cmp_db, false),
    KEVR_REF_ENTRY(kevr_db_cont, KEVR_DB_CONT, 451, 831, 881, kevr_cmp_db_cont, false),
    KEVR_REF_ENTRY(kevr_db_rlse, KEVR_DB_RLSE, 452, 833, 883, kevr_cmp_db_rlse, false),
    KEVR_REF_ENTRY(kevr_ref_versn, KEVR_REF_VERSN, 453, 834, 884, kevr_cmp_ref_versn, false),
    KEVR_REF_ENTRY(kevr_ovu_parms, KEVR_OVU_PARMS, 454, 838, 888, nullptr, true),
};
#undef KEVR_REF_ENTRY

namespace {

// Must match the place of kevr_data_itm in kevr_ref_arrays. An entry added or removed before it
// shifts this value, and likewise the case numbers in kevr_freeref.
constexpr int kDataItmIndex = 35;  // the data-item array, 0-based
// Upper limit in bytes (32 MiB) for the read window of kevr_caref_load. A 5,000,000-byte file gets
// a window of its own size; a 40,000,000-byte file gets 33,554,432.
constexpr int kMaxWindow = 33554432;

// Returns a reference to the header pointer inside the structure, found by its table offset, so
// callers can replace the array by assigning to it. The index is not checked and must lie from 0
// to KEVR_REF_NUM_ARRAYS - 1.
KEVR_ARRAY*& arr_slot(KEVR_CA_REF* ref, int i) {
  return *reinterpret_cast<KEVR_ARRAY**>(reinterpret_cast<char*>(ref) + kevr_ref_arrays[i].arr_offset);
}
// The typed row pointer that belongs to the same array, seen as void*. It is a second pointer to
// rows the array header owns, so it is never freed on its own.
void*& row_slot(KEVR_CA_REF* ref, int i) {
  return *reinterpret_cast<void**>(reinterpret_cast<char*>(ref) + kevr_ref_arrays[i].row_offset);
}

// Checks a stored array header at `offset` before the array reader allocates
// for it: the counts must fit the capacity, the row size the table and the
// rows the bytes left in the file.
bool stored_header_fits(KEVR_BUF* buf, int64_t offset, int64_t filesize, int i) {
  // The header itself must lie within the file before its counts can be read; this also rejects a
  // file that ends before the last table entry.
  if (offset + KEVR_STORED_ARR_HDR > filesize) return false;
  unsigned char h[KEVR_STORED_ARR_HDR];
  if (kevr_buf_read(buf, int(offset), KEVR_STORED_ARR_HDR, h) != KEVR_STORED_ARR_HDR) return false;
  const int size = kevr_be::load_i32(h + 12);
  const int maxarr = kevr_be::load_i32(h + 16);
  const int num = kevr_be::load_i32(h + 20);
  const bool data_itm = i == kDataItmIndex;
  // The data-item header carries the writer's in-memory row size; its rows are
  // 80 bytes whatever it says.
  const int memsize = data_itm ? int(sizeof(KEVR_DATA_ITM)) : size;
  const int stsize = data_itm ? KEVR_DATA_ITM_STORED_SIZE : size;
  if (!data_itm && size != kevr_ref_arrays[i].rowsize) return false;
  if (num < 0 || maxarr < 0 || num > maxarr) return false;
  // The product is taken in 64 bits because two valid ints can overflow an int when multiplied.
  if (int64_t(maxarr) * memsize > INT32_MAX) return false;
  // Only the used rows have to be present in the file, not the full capacity. Data items with
  // capacity 1000 and 3 rows need 3 * 80 = 240 bytes after the header.
  return int64_t(num) * stsize <= filesize - offset - KEVR_STORED_ARR_HDR;
}

// Copies the whole element block and the row count of src into dst, which
// has src's layout and capacity.
void copy_elements(KEVR_ARRAY* dst, const KEVR_ARRAY* src) {
  // Spare rows beyond num are copied too, so the copy matches the source over its full capacity.
  const size_t bytes = size_t(src->maxarr) * size_t(src->size);
  if (bytes > 0 && src->arr && dst->arr) std::memcpy(dst->arr, src->arr, bytes);
  dst->num = src->num;
}

}  // namespace

// Reads the arrays one after another in table order; each starts where the previous one ended.
// Returns 0 or -1. On failure the arrays read so far stay attached to ref with loaded at 0, and
// kevr_freeref releases them. The alternate indexes are not built here.
int kevr_caref_load(const char* path, KEVR_CA_REF* ref) {
  static const char fn[] = "kevr_caref_load";
  if (!ref || !path) {
    kevr_errprintf(9999, 1332, 101, 0, "path or ref", fn);
    return -1;
  }
  // Cleared first, so a load that fails at any later point cannot leave the reference marked as
  // loaded.
  ref->loaded = 0;
  const int fd = kevr_file_open(path, O_RDONLY);
  if (fd < 0) {
    kevr_errprintf(800, 410, 102, 0, path, fn);
    return -1;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  // Buffer positions are passed as int, so a file larger than INT32_MAX bytes is refused here.
  // That makes the later int(offset) conversions lossless.
  if (end < 0 || end > INT32_MAX || ::lseek(fd, 0, SEEK_SET) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_file_close(fd);
    return -1;
  }
  const int64_t filesize = end;
  KEVR_BUF buf{};
  buf.kind = 4;
  buf.fd = fd;
  buf.fileend = int(filesize);
  buf.size = int(std::min<int64_t>(filesize, kMaxWindow));
  // An empty file gives a window size of 0 and fails here.
  if (buf.size <= 0 || kevr_buf_init(&buf) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_file_close(fd);
    return -1;
  }
  // Every failure below releases the window and the descriptor.
  auto fail = [&](int location, int msgnum, int msgclass, const char* arg) {
    if (arg)
      kevr_errprintf(location, msgnum, msgclass, 0, arg, fn);
    else
      kevr_errprintf(location, msgnum, msgclass, 0, fn);
    kevr_buf_close(&buf);
    kevr_file_close(fd);
    return -1;
  };

  int64_t offset = 0;
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    const KEVR_REF_ARRAY_DESC& d = kevr_ref_arrays[i];
    KEVR_ARRAY*& arr = arr_slot(ref, i);
    if (arr) {  // the structure should be empty; never leak what it held
      // A load that stopped between calloc and the read leaves a header with type 0. It is given
      // the array type before being handed to kevr_obj_free_arr.
      if (arr->objtype == 0) arr->objtype = KEVR_OBJ_ARR;
      kevr_obj_free_arr(&arr, 0);
    }
    // Zeroed, so that if the checks below fail the structure holds an empty header with null rows,
    // which kevr_freeref can release.
    arr = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
    if (!arr) return fail(9999, 70, 102, d.name);
    if (!stored_header_fits(&buf, offset, filesize, i)) return fail(d.load_location, 50, 103, nullptr);
    // Both readers return the number of bytes consumed, header included. Data items go through the
    // second one because their stored and in-memory row sizes differ.
    int used = i == kDataItmIndex
                   ? kevr_util_buf_read_arr2(&buf, int(offset), arr, KEVR_DATA_ITM_STORED_SIZE,
                                             int(sizeof(KEVR_DATA_ITM)))
                   : kevr_util_buf_read_arr(&buf, int(offset), arr);
    // Even an array without rows takes up its header, so a smaller result, negative ones included,
    // means the read failed.
    if (used < KEVR_STORED_ARR_HDR) return fail(d.load_location, 50, 103, nullptr);
    if (i == kDataItmIndex && arr->arr) {
      // Bound objects are runtime state: a loaded item is bound to nothing.
      auto* rows = static_cast<KEVR_DATA_ITM*>(arr->arr);
      // Runs to maxarr rather than num, so rows put to use later also start unbound.
      for (int r = 0; r < arr->maxarr; ++r) rows[r].objptr = nullptr;
    }
    row_slot(ref, i) = arr->arr;
    offset += used;
  }
  if (kevr_buf_close(&buf) != 0) {
    kevr_errprintf(839, 235, 103, 0, fn);
    kevr_file_close(fd);
    return -1;
  }
  if (kevr_file_close(fd) != 0) {
    kevr_errprintf(839, 450, 103, 0, fn);
    return -1;
  }
  // Set only after the window and the descriptor have closed without error.
  ref->loaded = 1;
  return 0;
}

// Writes the arrays in table order, which is the order kevr_caref_load expects. The file is
// emptied on opening and written front to back; mode is passed unchanged to the array writers.
// Returns 0 or -1, and ref is left to the caller.
int kevr_caref_save(const char* path, KEVR_CA_REF* ref, int mode) {
  static const char fn[] = "kevr_caref_save";
  if (!ref || !path) {
    kevr_errprintf(9999, 1332, 101, 0, "path or ref", fn);
    return -1;
  }
  const int fd = kevr_file_open(path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) {
    kevr_errprintf(850, 410, 102, 0, path, fn);
    return -1;
  }
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    const KEVR_REF_ARRAY_DESC& d = kevr_ref_arrays[i];
    KEVR_ARRAY* arr = arr_slot(ref, i);
    // A missing array is written as an empty one, so the file keeps its order.
    KEVR_ARRAY empty{};
    if (!arr) {
      empty.objtype = KEVR_OBJ_ARR;
      empty.arrtype = d.arrtype;
      // For ordinary arrays the load compares this size with the table and rejects a mismatch, so
      // even an empty header must carry it. Data items get their in-memory size, which the load
      // ignores.
      empty.size = i == kDataItmIndex ? int(sizeof(KEVR_DATA_ITM)) : d.rowsize;
      arr = &empty;
    }
    const int r = i == kDataItmIndex ? kevr_util_write_arr2(fd, arr, KEVR_DATA_ITM_STORED_SIZE, mode)
                                     : kevr_util_write_arr(fd, arr, mode);
    if (r != 0) {
      kevr_errprintf(d.save_location, 50, 103, 0, fn);
      kevr_file_close(fd);
      return -1;
    }
  }
  if (kevr_file_close(fd) != 0) {
    kevr_errprintf(889, 450, 102, 0, fn);
    return -1;
  }
  return 0;
}

// Copies one array with its capacity, rows, row count and reserved field. *dst may be null, in
// which case the array is created here; the source must exist. Returns 0 or -1.
int kevr_caref_copy_arr(KEVR_ARRAY** dst, KEVR_ARRAY** src) {
  static const char fn[] = "kevr_caref_copy_arr";
  if (!dst || !src || !*src) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_ARRAY* s = *src;
  // Remembers whether *dst is created by this call: on failure only such an array is released,
  // while one the caller already had stays with the caller.
  const bool fresh = *dst == nullptr;
  if (kevr_obj_init_arr(dst, s->arrtype, s->subtype, s->maxarr, s->size, nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The counts are checked before copying, since copy_elements takes them as given. A source with
  // a capacity but no rows block is refused.
  if (s->num < 0 || s->num > s->maxarr || (s->maxarr > 0 && !s->arr)) {
    if (fresh) kevr_obj_free_arr(dst, 0);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  copy_elements(*dst, s);
  (*dst)->reserved = s->reserved;
  return 0;
}

// Copies array by array into dst. An array missing in src leaves the one in dst as it was, and a
// failure leaves the earlier arrays copied without setting loaded. The alternate indexes are not
// carried over, because they point into the rows of src; dst needs its own call of
// kevr_caref_load_altindex.
int kevr_caref_copy(KEVR_CA_REF* dst, KEVR_CA_REF* src) {
  static const char fn[] = "kevr_caref_copy";
  if (!dst || !src) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    KEVR_ARRAY*& s = arr_slot(src, i);
    if (!s) continue;  // nothing to copy; only loaded references are copied
    KEVR_ARRAY*& d = arr_slot(dst, i);
    if (kevr_caref_copy_arr(&d, &s) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    row_slot(dst, i) = d->arr;
  }
  dst->loaded = 1;
  return 0;
}

// Empties the structure but does not free it, as it may be part of a root (see kevr_getref). Null
// is accepted, and since each released pointer is set to null, a second call finds nothing left to
// free. If an array cannot be freed, it stops there with -1 and the remaining ones stay in place.
int kevr_freeref(KEVR_CA_REF* ref) {
  static const char fn[] = "kevr_freeref";
  if (!ref) return 0;
  // Frees only the block of pointers; the rows it points to belong to the array.
  auto drop = [](auto*& index) {
    std::free(index);
    index = nullptr;
  };
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    KEVR_ARRAY*& arr = arr_slot(ref, i);
    if (arr) {
      if (arr->objtype == 0) arr->objtype = KEVR_OBJ_ARR;  // allocated, never read
      if (kevr_obj_free_arr(&arr, 0) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
    }
    arr = nullptr;
    row_slot(ref, i) = nullptr;
    // The cases count from 1, so case 15 is table entry 14, kevr_itm_cal. Each index is dropped
    // together with the array it points into; kevr_struct_mbr has two.
    switch (i + 1) {
      case 15: drop(ref->kevr_alt_itm_cal); break;
      case 19: drop(ref->kevr_alt_keytype_elem); break;
      case 20: drop(ref->kevr_alt_keytype_map); break;
      case 21: drop(ref->kevr_alt_keytype_itm); break;
      case 29: drop(ref->kevr_alt_itm_mbr); break;
      case 34:
        drop(ref->kevr_alt_struct_mbr);
        drop(ref->kevr_alt_struct_mbr_key);
        break;
      default: break;
    }
  }
  ref->loaded = 0;
  return 0;
}

// The result points into the root and belongs to it: it must not be freed and is valid only as
// long as the root is. Null when no such root is found.
KEVR_CA_REF* kevr_getref(int kevrnum) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  return r != nullptr ? &r->ca_ref : nullptr;
}

// ---- Merge --------------------------------------------------------------------------

namespace {

// Merges the sorted src into the sorted *target: equal keys keep the target's
// row and drop the source's; the new capacity is the sum of both row counts.
int merge_sorted(KEVR_ARRAY** target, KEVR_ARRAY* src, KEVR_CMP_FN cmp) {
  if (!src || src->num <= 0) return 0;
  if (!*target || (*target)->num <= 0) {
    // The copy is complete before the old, empty target is released, so a failed copy leaves the
    // target untouched.
    KEVR_ARRAY* copy = nullptr;
    if (kevr_caref_copy_arr(&copy, &src) != 0) return -1;
    if (*target && kevr_obj_free_arr(target, 0) != 0) {
      kevr_obj_free_arr(&copy, 0);
      return -1;
    }
    *target = copy;
    return 0;
  }
  KEVR_ARRAY* t = *target;
  // Rows are merged as raw bytes of a single size, so both arrays must agree in type, subtype and
  // row size.
  if (t->objtype != src->objtype || t->arrtype != src->arrtype || t->subtype != src->subtype ||
      t->size != src->size) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_caref_merge() - arrays of different layouts\n");
    return -1;
  }
  if (!cmp || t->num > t->maxarr || src->num > src->maxarr || !t->arr || !src->arr) return -1;
  // Enough for the case where no key matches. Target keys 1, 3, 5 and source keys 3, 4 give a
  // capacity of 5, of which 4 rows are used: 1, 3, 4, 5.
  const int64_t cap = int64_t(t->num) + src->num;
  if (cap * t->size > INT32_MAX) return -1;
  KEVR_ARRAY* out = nullptr;
  if (kevr_obj_init_arr(&out, t->arrtype, t->subtype, int(cap), t->size, nullptr) != 0) return -1;
  const size_t sz = size_t(t->size);
  const char* a = static_cast<const char*>(t->arr);
  const char* b = static_cast<const char*>(src->arr);
  char* o = static_cast<char*>(out->arr);
  int i = 0, j = 0, n = 0;
  // Takes the smaller row each time. A match consumes one row from each side, which relies on both
  // inputs being sorted by cmp and holding each key once.
  while (i < t->num && j < src->num) {
    const int c = cmp(a + i * sz, b + j * sz);
    if (c > 0) {
      std::memcpy(o + n++ * sz, b + j++ * sz, sz);
    } else {
      std::memcpy(o + n++ * sz, a + i++ * sz, sz);
      if (c == 0) ++j;
    }
  }
  // At most one side still has rows here, all of them greater than those already written, so they
  // can be copied in one block.
  if (i < t->num) {
    std::memcpy(o + n * sz, a + i * sz, size_t(t->num - i) * sz);
    n += t->num - i;
  }
  if (j < src->num) {
    std::memcpy(o + n * sz, b + j * sz, size_t(src->num - j) * sz);
    n += src->num - j;
  }
  out->num = n;
  out->reserved = t->reserved;
  // The target is replaced only once the merged array is complete; until then any error leaves it
  // as it was.
  if (kevr_obj_free_arr(target, 0) != 0) {
    kevr_obj_free_arr(&out, 0);
    return -1;
  }
  *target = out;
  return 0;
}

}  // namespace

// Adds the source's rows to the target, array by array; the source is not changed. Both must be
// sorted by the comparisons in the table. A failure returns -1 and leaves the arrays before it
// merged. Merging can release the target's old rows, so its alternate indexes have to be rebuilt
// with kevr_caref_load_altindex before they are used again.
int kevr_caref_merge(KEVR_CA_REF** target, KEVR_CA_REF* source) {
  static const char fn[] = "kevr_caref_merge";
  if (!target || !*target || !source) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_CA_REF* t = *target;
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    const KEVR_REF_ARRAY_DESC& d = kevr_ref_arrays[i];
    KEVR_ARRAY*& ta = arr_slot(t, i);
    KEVR_ARRAY*& sa = arr_slot(source, i);
    int r = 0;
    // These arrays are not merged row by row: the target's version wins as a whole, and the
    // source's is copied only if the target has none. An entry without a comparison, such as
    // kevr_ovu_parms, has to be of this kind, since merge_sorted fails without one.
    if (d.keep_target) {
      if (!ta && sa) r = kevr_caref_copy_arr(&ta, &sa);
    } else {
      r = merge_sorted(&ta, sa, d.cmp);
    }
    if (r != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // The merge may have put a new array in place, so the direct row pointer has to follow it.
    if (ta) row_slot(t, i) = ta->arr;
  }
  return 0;
}

// ---- Alternate indexes ------------------------------------------------------------

namespace {

// A block of pointers to the `num` rows of arr, sorted by cmp (which receives
// pointers to row pointers). The old block is released on success.
template <class Row>
int build_index(KEVR_ARRAY* arr, Row*** index, KEVR_CMP_FN cmp) {
  // A missing array counts as one without rows and gets an empty index instead of an error.
  const int num = arr ? arr->num : 0;
  if (num < 0 || (arr && num > arr->maxarr) || (num > 0 && !arr->arr)) return -1;
  // Room for at least one pointer, because malloc(0) may return null, which would look like a
  // failure.
  Row** block = static_cast<Row**>(std::malloc(size_t(num > 0 ? num : 1) * sizeof(Row*)));
  if (!block) return -1;
  for (int i = 0; i < num; ++i) block[i] = static_cast<Row*>(arr->arr) + i;
  // The comparison gets the addresses of the row pointers, hence &x and &y. Rows that compare
  // equal end up in no particular order.
  std::sort(block, block + num, [cmp](Row* const& x, Row* const& y) { return cmp(&x, &y) < 0; });
  std::free(*index);
  *index = block;
  return 0;
}

}  // namespace

// Builds the seven alternate indexes, two of them over kevr_struct_mbr. It can be repeated after
// rows have moved, since each new block replaces the old one. On failure the indexes already
// rebuilt stay, and the failing one and those after it keep their previous blocks.
int kevr_caref_load_altindex(KEVR_CA_REF* ref) {
  if (!ref) {
    kevr_errprintf(9999, 1332, 101, 0, "ref", "kevr_caref_load_altindex");
    return -1;
  }
  auto fail = [](const char* which) {
    kevr_errprintf(9999, 50, 103, 0, which);
    return -1;
  };
  if (build_index(ref->kevr_itm_mbr_arr, &ref->kevr_alt_itm_mbr, kevr_cmp_alt_itm_mbr) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_itm_mbr)");
  if (build_index(ref->kevr_struct_mbr_arr, &ref->kevr_alt_struct_mbr, kevr_cmp_alt_struct_mbr) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_struct_mbr)");
  if (build_index(ref->kevr_struct_mbr_arr, &ref->kevr_alt_struct_mbr_key, kevr_cmp_alt_struct_mbr_key) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_struct_mbr_key)");
  if (build_index(ref->kevr_itm_cal_arr, &ref->kevr_alt_itm_cal, kevr_cmp_alt_itm_cal) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_itm_cal)");
  if (build_index(ref->kevr_keytype_elem_arr, &ref->kevr_alt_keytype_elem, kevr_cmp_alt_keytype_elem) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_keytype_elem)");
  if (build_index(ref->kevr_keytype_map_arr, &ref->kevr_alt_keytype_map, kevr_cmp_alt_keytype_map) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_keytype_map)");
  if (build_index(ref->kevr_keytype_itm_arr, &ref->kevr_alt_keytype_itm, kevr_cmp_alt_keytype_itm) != 0)
    return fail("kevr_caref_load_altindex(kevr_alt_keytype_itm)");
  return 0;
}

// Finds the row for modid. Returns 0 when found, -2 when there is no such row and -1 for a null
// argument. *row points into the reference and stays valid only while that array is in place; it
// is null on any other result.
int kevr_ref_itmmod_lookup(KEVR_CA_REF* ca_ref, int modid, KEVR_CA_ITM_MOD** row) {
  if (row != nullptr) *row = nullptr;
  if (ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "ca_ref", "kevr_ref_itmmod_lookup");
    return -1;
  }
  // A damaged reference whose rows are not item-module rows reads as empty.
  const KEVR_ARRAY* a = ca_ref->kevr_ca_itm_mod_arr;
  if (a == nullptr || a->arr == nullptr || a->size != int(sizeof(KEVR_CA_ITM_MOD))) return -2;
  // Takes the smaller of row count and capacity, so the search stays inside the block: num 12 with
  // maxarr 10 searches 10 rows.
  const int n = a->num < a->maxarr ? a->num : a->maxarr;
  if (n <= 0) return -2;
  KEVR_CA_ITM_MOD key{};
  key.itmmodid = modid;
  // A binary search, so the rows must already be in the order of kevr_cmp_ca_itm_mod, the same
  // order kevr_caref_merge relies on and preserves.
  const int i = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_ca_itm_mod, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  *row = static_cast<KEVR_CA_ITM_MOD*>(a->arr) + i;
  return 0;
}
