// The one conversion layer between the big-endian numbers of database files and
// host values. Every reader and writer of a root file goes through these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kevr_be {

inline constexpr bool host_is_big = std::endian::native == std::endian::big;

inline uint16_t bswap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t bswap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t bswap64(uint64_t v) { return __builtin_bswap64(v); }

// Scalar loads and stores from unaligned big-endian bytes.
inline uint16_t load_u16(const void* p) { uint16_t v; std::memcpy(&v, p, 2); return host_is_big ? v : bswap16(v); }
inline uint32_t load_u32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return host_is_big ? v : bswap32(v); }
inline uint64_t load_u64(const void* p) { uint64_t v; std::memcpy(&v, p, 8); return host_is_big ? v : bswap64(v); }
inline int16_t load_i16(const void* p) { return static_cast<int16_t>(load_u16(p)); }
inline int32_t load_i32(const void* p) { return static_cast<int32_t>(load_u32(p)); }
inline int64_t load_i64(const void* p) { return static_cast<int64_t>(load_u64(p)); }
inline float load_f32(const void* p) { return std::bit_cast<float>(load_u32(p)); }
inline double load_f64(const void* p) { return std::bit_cast<double>(load_u64(p)); }

inline void store_u16(void* p, uint16_t v) { if (!host_is_big) v = bswap16(v); std::memcpy(p, &v, 2); }
inline void store_u32(void* p, uint32_t v) { if (!host_is_big) v = bswap32(v); std::memcpy(p, &v, 4); }
inline void store_u64(void* p, uint64_t v) { if (!host_is_big) v = bswap64(v); std::memcpy(p, &v, 8); }
inline void store_i16(void* p, int16_t v) { store_u16(p, static_cast<uint16_t>(v)); }
inline void store_i32(void* p, int32_t v) { store_u32(p, static_cast<uint32_t>(v)); }
inline void store_i64(void* p, int64_t v) { store_u64(p, static_cast<uint64_t>(v)); }
inline void store_f32(void* p, float v) { store_u32(p, std::bit_cast<uint32_t>(v)); }
inline void store_f64(void* p, double v) { store_u64(p, std::bit_cast<uint64_t>(v)); }

// Reverses every `width`-byte element of a buffer of `count` elements in place
// (width 1 leaves it alone). Used in bulk on whole arrays of one element type.
inline void swap_elements(void* data, size_t width, size_t count) {
  auto* b = static_cast<unsigned char*>(data);
  switch (width) {
    case 2:
      for (size_t i = 0; i < count; ++i) { uint16_t v; std::memcpy(&v, b + 2 * i, 2); v = bswap16(v); std::memcpy(b + 2 * i, &v, 2); }
      break;
    case 4:
      for (size_t i = 0; i < count; ++i) { uint32_t v; std::memcpy(&v, b + 4 * i, 4); v = bswap32(v); std::memcpy(b + 4 * i, &v, 4); }
      break;
    case 8:
      for (size_t i = 0; i < count; ++i) { uint64_t v; std::memcpy(&v, b + 8 * i, 8); v = bswap64(v); std::memcpy(b + 8 * i, &v, 8); }
      break;
    default:
      if (width > 1)
        for (size_t i = 0; i < count; ++i)
          for (size_t l = 0, r = width - 1; l < r; ++l, --r) std::swap(b[i * width + l], b[i * width + r]);
      break;
  }
}

// Big-endian file order <-> host order for `count` elements of `width` bytes,
// in place. On a big-endian host these do nothing.
inline void from_file(void* data, size_t width, size_t count) { if (!host_is_big) swap_elements(data, width, count); }
inline void to_file(void* data, size_t width, size_t count) { if (!host_is_big) swap_elements(data, width, count); }

}  // namespace kevr_be
