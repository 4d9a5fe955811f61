// Byte-order conversion by record type: for every stored object type, where the
// numeric fields of one record lie and how wide each is. Texts, single bytes and
// gaps are never touched.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kevr_storage.h"

namespace {

// `count` consecutive numeric fields of `width` bytes from byte `offset`.
struct RevField {
  uint16_t offset;
  uint8_t width;
  uint16_t count;
};

constexpr int kMaxType = 600;
constexpr int kMaxFields = 4;

struct RevLayout {
  bool known = false;
  uint8_t nfields = 0;
  RevField fields[kMaxFields] = {};
};

struct RevTable {
  std::array<RevLayout, kMaxType> t{};

  void set(int type, std::initializer_list<RevField> f) {
    RevLayout& l = t[type];
    l.known = true;
    l.nfields = 0;
    for (const RevField& x : f) l.fields[l.nfields++] = x;
  }
  void leading_ints(int k, std::initializer_list<int> types) {
    for (int type : types) set(type, {{0, 4, static_cast<uint16_t>(k)}});
  }

  RevTable() {
    set(1, {{0, 4, 1}});
    set(2, {{0, 4, 1}});
    set(3, {{0, 2, 1}});
    set(4, {{0, 8, 1}});
    set(11, {{0, 4, 14}, {56, 8, 1}, {304, 4, 104}});
    // The configuration file's calendar and secondary-index pieces end with a
    // copy of the next piece's first int (offsets 32 and 224): a number too.
    set(12, {{0, 4, 6}, {24, 8, 1}, {32, 4, 1}});
    set(13, {{0, 4, 14}, {216, 8, 1}, {224, 4, 1}});
    set(14, {{0, 4, 4}, {96, 8, 1}, {104, 4, 11}});
    set(16, {{0, 4, 16}, {64, 8, 1}});
    set(21, {{0, 4, 3}, {92, 4, 2}});
    set(50, {{0, 4, 11}, {164, 4, 2}});
    set(51, {{0, 4, 7}, {152, 4, 2}});
    for (int type : {56, 325, 332, 440}) set(type, {{0, 4, 2}, {8, 8, 1}});
    set(110, {{0, 4, 4}, {16, 8, 2}});
    set(200, {{0, 4, 4}, {176, 4, 41}});
    set(201, {{0, 4, 8}, {32, 8, 4}});
    for (int type : {202, 240}) set(type, {{0, 4, 4}, {16, 8, 1}});
    set(231, {{16, 4, 1}});
    for (int type : {232, 235}) set(type, {{20, 4, 2}});
    set(233, {{20, 4, 1}});
    set(234, {{0, 4, 1}, {8, 4, 2}});
    for (int type : {311, 321, 337}) set(type, {{0, 4, 2}, {8, 8, 2}});
    set(433, {{0, 4, 12}, {48, 8, 2}});

    leading_ints(2, {18, 22, 24, 230, 302, 303, 312, 313, 314, 315, 322, 334, 336, 341,
                     342, 344, 345, 353, 354, 400, 402, 403, 405, 409, 410, 411, 420, 422,
                     423, 424, 425, 431, 432, 435, 436, 437, 438, 441, 443, 447, 448, 449,
                     453});
    leading_ints(4, {15, 17, 23, 42, 53, 57, 106, 111, 114, 117, 305, 324, 333, 335, 355,
                     401, 408, 426, 427, 428, 430, 442});
    leading_ints(6, {55, 109, 112, 113, 116, 304, 320, 323, 338, 404, 445, 446, 450, 452});
    leading_ints(7, {40, 103});
    leading_ints(8, {41, 300, 301, 306});
    leading_ints(10, {20, 52, 54, 307, 310, 406});
    leading_ints(12, {407, 444});
    leading_ints(14, {454});
    leading_ints(20, {101, 102});
    leading_ints(26, {100, 115});
    leading_ints(34, {104});
    leading_ints(88, {107});
    leading_ints(92, {108});

    for (int type : {5, 6, 105, 118, 330, 331, 340, 343, 350, 351, 352, 356, 421, 434, 439,
                     451, 555})
      set(type, {});
  }
};

const RevTable& rev_table() {
  static const RevTable table;
  return table;
}

// Reverses n consecutive numbers of `width` bytes.
void swap_run(unsigned char* p, int width, int n) {
  if (width == 2 || width == 4 || width == 8) {
    kevr_be::swap_elements(p, static_cast<size_t>(width), static_cast<size_t>(n));
  } else {
    for (int i = 0; i < n; ++i) kevr_dump_rev_bytes(p + size_t(i) * width, width);
  }
}

}  // namespace

void* kevr_dump_rev_bytes(void* buf, int n) {
  auto* b = static_cast<unsigned char*>(buf);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    unsigned char c = b[i];
    b[i] = b[j];
    b[j] = c;
  }
  return buf;
}

namespace {

// Converts `count` records of `objtype`, `elemsize` bytes apart, from src into
// dst (the same buffer, or one that does not overlap it): 0, or -1 after
// message 1325, naming `fname`, for a type without a layout (dst unchanged).
int rev_records(unsigned char* dst, const unsigned char* src, int objtype, int count, int elemsize,
                const char* fname) {
  if (count <= 0 || elemsize <= 0) return 0;
  const size_t n = static_cast<size_t>(count);
  const size_t stride = static_cast<size_t>(elemsize);
  if (objtype == 5) {  // texts need no conversion
    if (dst != src && dst != nullptr && src != nullptr) std::memcpy(dst, src, n * stride);
    return 0;
  }
  if (objtype < 0 || objtype >= kMaxType || !rev_table().t[objtype].known) {
    kevr_errprintf(9999, 1325, 101, 0, objtype, 0, fname);
    return -1;
  }
  if (dst == nullptr || src == nullptr) return -1;
  const RevLayout& l = rev_table().t[objtype];

  // One field group that covers whole elements exactly (plain ints, floats,
  // doubles, key entries): the buffer is one run of equal-width numbers,
  // converted in one vector pass.
  if (l.nfields == 1 && l.fields[0].offset == 0 &&
      int64_t(l.fields[0].width) * l.fields[0].count == elemsize) {
    kevr_be::swap_elements_to(dst, src, l.fields[0].width, n * l.fields[0].count);
    return 0;
  }
  // Only the fields that lie wholly inside one element are reversed.
  RevField clipped[kMaxFields];
  int nclipped = 0;
  for (int f = 0; f < l.nfields; ++f) {
    const RevField& fld = l.fields[f];
    if (int64_t(fld.offset) + fld.width > elemsize) continue;
    const int inside = static_cast<int>((elemsize - fld.offset) / fld.width);
    const int k = fld.count < inside ? fld.count : inside;
    clipped[nclipped++] = {fld.offset, fld.width, static_cast<uint16_t>(k)};
  }
  // Copied a few kilobytes at a time and converted record by record while
  // those bytes are still in cache.
  const size_t chunk = stride >= 4096 ? 1 : 4096 / stride;
  for (size_t r = 0; r < n; r += chunk) {
    const size_t m = n - r < chunk ? n - r : chunk;
    unsigned char* b = dst + r * stride;
    if (dst != src) std::memcpy(b, src + r * stride, m * stride);
    for (size_t i = 0; i < m; ++i, b += stride)
      for (int f = 0; f < nclipped; ++f) swap_run(b + clipped[f].offset, clipped[f].width, clipped[f].count);
  }
  return 0;
}

}  // namespace

int kevr_dump_rev_array(void* buf, int objtype, int count, int elemsize) {
  auto* b = static_cast<unsigned char*>(buf);
  return rev_records(b, b, objtype, count, elemsize, "kevr_dump_rev_array");
}

int kevr_dump_rev_copy(void* dst, const void* src, int objtype, int count, int elemsize) {
  return rev_records(static_cast<unsigned char*>(dst), static_cast<const unsigned char*>(src), objtype, count,
                     elemsize, "kevr_dump_rev_copy");
}
