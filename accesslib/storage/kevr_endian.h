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

namespace detail {

inline uint16_t swap_one(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t swap_one(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap_one(uint64_t v) { return __builtin_bswap64(v); }

// The bulk passes below work on 16- and 32-byte blocks with GCC's vector
// types; other compilers take the element loop. Loads and stores go through
// memcpy, so no alignment is assumed.
#if defined(__GNUC__) && !defined(__clang__)
#define KEVR_BE_VECTOR 1
typedef uint16_t v8u16 __attribute__((vector_size(16)));
typedef unsigned char v32u8 __attribute__((vector_size(32)));

// One 16-byte block of W-byte numbers reversed with operations every vector
// unit has (SSE2 on x86-64, NEON): the 16-bit words of each number in reverse
// order, then the two bytes of each word swapped.
template <size_t W>
inline v8u16 swap_block16(v8u16 x) {
  if constexpr (W == 4) x = __builtin_shuffle(x, v8u16{1, 0, 3, 2, 5, 4, 7, 6});
  if constexpr (W == 8) x = __builtin_shuffle(x, v8u16{3, 2, 1, 0, 7, 6, 5, 4});
  return (x << 8) | (x >> 8);
}

#if defined(__x86_64__)
#define KEVR_BE_AVX2 1
// 64 bytes a step with one byte shuffle per 32 bytes; returns the bytes done.
// Called only when the processor has AVX2.
template <size_t W>
__attribute__((target("avx2"))) inline size_t swap_blocks_avx2(unsigned char* d, const unsigned char* s,
                                                              size_t bytes) {
  // Byte positions that reverse every W-byte number of a block (folded to a
  // constant by the compiler).
  v32u8 mask;
  for (size_t k = 0; k < 32; ++k) mask[k] = static_cast<unsigned char>(k / W * W + (W - 1 - k % W));
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    v32u8 a, b;
    std::memcpy(&a, s + i, 32);
    std::memcpy(&b, s + i + 32, 32);
    a = __builtin_shuffle(a, mask);
    b = __builtin_shuffle(b, mask);
    std::memcpy(d + i, &a, 32);
    std::memcpy(d + i + 32, &b, 32);
  }
  return i;
}

inline bool have_avx2() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return yes;
}

typedef unsigned char v64u8 __attribute__((vector_size(64)));

// The same with 64-byte vectors, 256 bytes a step. Called only when the
// processor has AVX-512BW.
template <size_t W>
__attribute__((target("avx512bw"))) inline size_t swap_blocks_avx512(unsigned char* d, const unsigned char* s,
                                                                    size_t bytes) {
  v64u8 mask;
  for (size_t k = 0; k < 64; ++k) mask[k] = static_cast<unsigned char>(k / W * W + (W - 1 - k % W));
  size_t i = 0;
  for (; i + 256 <= bytes; i += 256) {
    v64u8 a, b, c, e;
    std::memcpy(&a, s + i, 64);
    std::memcpy(&b, s + i + 64, 64);
    std::memcpy(&c, s + i + 128, 64);
    std::memcpy(&e, s + i + 192, 64);
    a = __builtin_shuffle(a, mask);
    b = __builtin_shuffle(b, mask);
    c = __builtin_shuffle(c, mask);
    e = __builtin_shuffle(e, mask);
    std::memcpy(d + i, &a, 64);
    std::memcpy(d + i + 64, &b, 64);
    std::memcpy(d + i + 128, &c, 64);
    std::memcpy(d + i + 192, &e, 64);
  }
  return i;
}

inline bool have_avx512bw() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") != 0);
  return yes;
}
#endif
#endif

// Reverses `count` numbers of type T from src into dst in one pass. dst and
// src are the same buffer or do not overlap.
template <class T>
inline void swap_run(unsigned char* dst, const unsigned char* src, size_t count) {
  const size_t bytes = count * sizeof(T);
  size_t i = 0;
#ifdef KEVR_BE_AVX2
  if (bytes >= 256 && have_avx512bw()) i = swap_blocks_avx512<sizeof(T)>(dst, src, bytes);
  if (bytes - i >= 64 && have_avx2()) i += swap_blocks_avx2<sizeof(T)>(dst + i, src + i, bytes - i);
#endif
#ifdef KEVR_BE_VECTOR
  for (; i + 32 <= bytes; i += 32) {
    v8u16 a, b;
    std::memcpy(&a, src + i, 16);
    std::memcpy(&b, src + i + 16, 16);
    a = swap_block16<sizeof(T)>(a);
    b = swap_block16<sizeof(T)>(b);
    std::memcpy(dst + i, &a, 16);
    std::memcpy(dst + i + 16, &b, 16);
  }
  if (i + 16 <= bytes) {
    v8u16 a;
    std::memcpy(&a, src + i, 16);
    a = swap_block16<sizeof(T)>(a);
    std::memcpy(dst + i, &a, 16);
    i += 16;
  }
  // Fewer than 16 bytes left: number by number.
  for (size_t k = 0; k < 16 / sizeof(T) && i < bytes; ++k, i += sizeof(T)) {
    T v;
    std::memcpy(&v, src + i, sizeof v);
    v = swap_one(v);
    std::memcpy(dst + i, &v, sizeof v);
  }
#else
  for (; i < bytes; i += sizeof(T)) {
    T v;
    std::memcpy(&v, src + i, sizeof v);
    v = swap_one(v);
    std::memcpy(dst + i, &v, sizeof v);
  }
#endif
}

}  // namespace detail

// Reverses every `width`-byte element of `count` elements from src into dst
// (width 1 copies). dst and src are the same buffer or do not overlap. Widths
// 2, 4 and 8 run as one vector pass.
inline void swap_elements_to(void* dst, const void* src, size_t width, size_t count) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  switch (width) {
    case 2: detail::swap_run<uint16_t>(d, s, count); break;
    case 4: detail::swap_run<uint32_t>(d, s, count); break;
    case 8: detail::swap_run<uint64_t>(d, s, count); break;
    default:
      if (d != s && width * count > 0) std::memmove(d, s, width * count);
      if (width > 1)
        for (size_t i = 0; i < count; ++i)
          for (size_t l = 0, r = width - 1; l < r; ++l, --r) std::swap(d[i * width + l], d[i * width + r]);
      break;
  }
}

// Reverses every `width`-byte element of a buffer of `count` elements in place
// (width 1 leaves it alone). Used in bulk on whole arrays of one element type.
inline void swap_elements(void* data, size_t width, size_t count) { swap_elements_to(data, data, width, count); }

// Big-endian file order <-> host order for `count` elements of `width` bytes,
// in place. On a big-endian host these do nothing.
inline void from_file(void* data, size_t width, size_t count) { if (!host_is_big) swap_elements(data, width, count); }
inline void to_file(void* data, size_t width, size_t count) { if (!host_is_big) swap_elements(data, width, count); }

}  // namespace kevr_be

