// Byte-order conversion by record type: for every stored object type, where the
// numeric fields of one record lie and how wide each is. Texts, single bytes and
// gaps are never touched. The layouts come from the record descriptions
// (records/), each type's numbers merged into runs of equal width.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "../records/kevr_records.h"
#include "kevr_report.h"
#include "kevr_storage.h"

namespace {

// `count` consecutive numeric fields of `width` bytes from byte `offset`.
struct RevField {
  uint16_t offset;
  uint8_t width;
  uint16_t count;
};

constexpr int kMaxType = KEVR_REC_MAX_TYPE;

// Runs of one type: consecutive numbers of one width make one run.
template <size_t N>
constexpr int runs_of(const std::array<KEVR_REC_FIELD, N>& fields) {
  int runs = 0, end = -1, width = 0;
  for (const KEVR_REC_FIELD& f : fields) {
    if (!kevr_rec::is_number(f.kind)) continue;
    if (f.offset != end || f.width != width) ++runs;
    end = f.offset + f.width * f.count;
    width = f.width;
  }
  return runs;
}

template <int Type>
constexpr int runs_of_type() {
  if constexpr (kevr_rec_type<Type>::described)
    return runs_of(kevr_rec_type<Type>::fields);
  else
    return 0;
}

// Taken from the descriptions themselves, not through their addresses, which
// the sanitizer builds do not fold into constants. A list rather than a fold
// over the comma: compilers bound how deeply a fold of every type may nest.
template <size_t... T>
constexpr int max_runs(std::index_sequence<T...>) {
  constexpr int runs[] = {runs_of_type<int(T)>()...};
  int most = 0;
  for (const int r : runs) most = r > most ? r : most;
  return most;
}

// Runs of the type with the most; rev_records keeps that many on its stack.
constexpr int kMaxFields = max_runs(std::make_index_sequence<kMaxType>{});
static_assert(kMaxFields <= 16, "more runs of numbers in one record than rev_records keeps");

// A type's runs: fields[first, first + nfields) of the table's run list.
struct RevLayout {
  bool known = false;
  uint16_t first = 0;
  uint16_t nfields = 0;
};

struct RevTable {
  std::array<RevLayout, kMaxType> t{};
  std::vector<RevField> fields;

  RevTable() {
    for (int type = 0; type < kMaxType; ++type) {
      const KEVR_REC_DESC* d = kevr_rec_find(type);
      if (d == nullptr) continue;
      RevLayout& l = t[type];
      l.known = true;
      l.first = static_cast<uint16_t>(fields.size());
      for (int i = 0; i < d->nfields; ++i) {
        const KEVR_REC_FIELD& f = d->fields[i];
        if (!kevr_rec::is_number(f.kind)) continue;
        RevField* last = l.nfields > 0 ? &fields.back() : nullptr;
        if (last != nullptr && last->width == f.width && last->offset + last->width * last->count == f.offset) {
          last->count = static_cast<uint16_t>(last->count + f.count);
        } else {
          fields.push_back({static_cast<uint16_t>(f.offset), static_cast<uint8_t>(f.width),
                            static_cast<uint16_t>(f.count)});
          ++l.nfields;
        }
      }
    }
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
  const RevField* fields = rev_table().fields.data() + l.first;

  // One field group that covers whole elements exactly (plain ints, floats,
  // doubles, key entries): the buffer is one run of equal-width numbers,
  // converted in one vector pass.
  if (l.nfields == 1 && fields[0].offset == 0 &&
      int64_t(fields[0].width) * fields[0].count == elemsize) {
    kevr_be::swap_elements_to(dst, src, fields[0].width, n * fields[0].count);
    return 0;
  }
  // Only the fields that lie wholly inside one element are reversed.
  RevField clipped[kMaxFields > 0 ? kMaxFields : 1];
  int nclipped = 0;
  for (int f = 0; f < l.nfields; ++f) {
    const RevField& fld = fields[f];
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
