// The form in which every record type is described, once. A description lists
// the fields of one record in order; from it come the record's struct and its
// layout checks, the byte-order entry that storage converts the record with
// (storage/kevr_rev.cpp), and the fields the record comparators look at
// (objects/kevr_cmp_util.cpp). This folder is the bottom layer: its headers
// include only standard headers and each other.
//
// A description is a field list macro NAME_FIELDS(F) with one F(kind, name, n)
// per field, in stored order:
//   INT, FLOAT, DOUBLE, SHORT   n numbers of 4, 4, 8 and 2 bytes; n 1 is a plain
//                               member, more an array
//   TEXT                        one NUL-terminated text of n bytes
//   BYTES                       n single bytes: codes, flags, unused gaps; never
//                               converted
//   PTR                         a pointer kept in memory only, after the stored
//                               bytes (n is 1)
// followed by one of
//   KEVR_RECORD(NAME, type, size)   declares struct NAME with the fields as its
//                                   members and checks that they tile it;
//   KEVR_LAYOUT(NAME, type, size)   a record that has no struct yet: the fields
//                                   lie at the offsets their widths give, so the
//                                   struct added later is declared from the same
//                                   list by turning KEVR_LAYOUT into KEVR_RECORD.
// `size` is the stored size of one record; 0 when the records of the type have no
// fixed size and the list gives only where the numbers lie.
//
// Example, a record of three fields (the list's lines continued with "\"):
//   #define KEVR_XMPL_RATE_FIELDS(F)
//     F(INT, ratedt, 1)
//     F(TEXT, currency, 4)
//     F(DOUBLE, rate, 1)
//   KEVR_RECORD(KEVR_XMPL_RATE, 598, 16);
// declares struct KEVR_XMPL_RATE { int32_t ratedt; char currency[4]; double rate; }
// and tells storage to reverse bytes 0-3 and 8-15 of each record; a comparator
// names its fields as F<598>("rate", bit). Nothing else has to be written down
// for the new type; a new header of descriptions is included once in
// kevr_records.h, and a type the size table lists keeps its entry there
// (roots/kevr_init.cpp), which the records test checks against the size here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Kinds of a described field.
enum KEVR_FIELD_KIND : int {
  KEVR_FK_INT,
  KEVR_FK_FLOAT,
  KEVR_FK_DOUBLE,
  KEVR_FK_SHORT,
  KEVR_FK_TEXT,
  KEVR_FK_BYTES,
  KEVR_FK_PTR,
};

// One field of a record: `count` elements of `width` bytes from byte `offset`.
// Numbers have the width of their kind, a text is one element as wide as the
// text, bytes are `count` elements of 1.
struct KEVR_REC_FIELD {
  const char* name;
  int offset;
  int kind;
  int width;
  int count;
};

// One record type.
struct KEVR_REC_DESC {
  int type;
  const char* name;  // the struct's name, or the layout's for a type without one
  int size;          // stored bytes of one record; 0: no fixed size
  bool has_struct;   // a struct is declared from the description
  const KEVR_REC_FIELD* fields;
  int nfields;
};

// Type numbers run below this bound.
inline constexpr int KEVR_REC_MAX_TYPE = 600;

// Specialised by KEVR_RECORD and KEVR_LAYOUT for every described type number.
template <int Type>
struct kevr_rec_type {
  static constexpr bool described = false;
};
// Specialised by KEVR_RECORD: the type number of a declared record struct.
template <class Record>
struct kevr_rec_struct;

namespace kevr_rec {

constexpr bool is_number(int kind) {
  return kind == KEVR_FK_INT || kind == KEVR_FK_FLOAT || kind == KEVR_FK_DOUBLE || kind == KEVR_FK_SHORT;
}

constexpr int number_width(int kind) {
  switch (kind) {
    case KEVR_FK_DOUBLE: return 8;
    case KEVR_FK_SHORT: return 2;
    case KEVR_FK_PTR: return static_cast<int>(sizeof(void*));
    default: return 4;
  }
}

// Width and count of a field written F(kind, name, n).
constexpr int width_of(int kind, int n) { return kind == KEVR_FK_TEXT ? n : kind == KEVR_FK_BYTES ? 1 : number_width(kind); }
constexpr int count_of(int kind, int n) { return kind == KEVR_FK_TEXT ? 1 : n; }

// The C type of one element of a kind.
template <int Kind> struct element;
template <> struct element<KEVR_FK_INT> { using type = int32_t; };
template <> struct element<KEVR_FK_FLOAT> { using type = float; };
template <> struct element<KEVR_FK_DOUBLE> { using type = double; };
template <> struct element<KEVR_FK_SHORT> { using type = int16_t; };
template <> struct element<KEVR_FK_TEXT> { using type = char; };
template <> struct element<KEVR_FK_BYTES> { using type = char; };
template <> struct element<KEVR_FK_PTR> { using type = void*; };

// The member type of F(kind, name, n): texts and bytes are char arrays, a single
// number a plain member, more numbers an array.
template <int Kind, int N>
using member_t = std::conditional_t<Kind == KEVR_FK_TEXT || Kind == KEVR_FK_BYTES || N != 1,
                                    typename element<Kind>::type[N], typename element<Kind>::type>;

// A field as the list writes it, before offsets are given.
struct listed {
  const char* name;
  int kind;
  int n;
};

// The fields of a list at the offsets their widths give, one after the other.
template <size_t N>
constexpr std::array<KEVR_REC_FIELD, N> lay_out(const listed (&list)[N]) {
  std::array<KEVR_REC_FIELD, N> out{};
  int at = 0;
  for (size_t i = 0; i < N; ++i) {
    const int w = width_of(list[i].kind, list[i].n), c = count_of(list[i].kind, list[i].n);
    out[i] = {list[i].name, at, list[i].kind, w, c};
    at += w * c;
  }
  return out;
}

// Bytes the fields cover.
template <size_t N>
constexpr int extent(const std::array<KEVR_REC_FIELD, N>& f) {
  return N == 0 ? 0 : f[N - 1].offset + f[N - 1].width * f[N - 1].count;
}

// The stored part ends at `size` (or runs to the end when size is 0); what
// follows it may only be pointers kept in memory, and none lies before it.
template <size_t N>
constexpr bool stored_part_ok(const std::array<KEVR_REC_FIELD, N>& f, int size) {
  const int end = size == 0 ? extent(f) : size;
  bool boundary = size == 0 || extent(f) == size;
  for (const KEVR_REC_FIELD& x : f) {
    if (x.width <= 0 || x.count <= 0) return false;
    if (x.offset == end) boundary = true;
    if ((x.offset < end) == (x.kind == KEVR_FK_PTR)) return false;
  }
  return boundary;
}

template <size_t N, size_t M>
constexpr bool offsets_match(const std::array<KEVR_REC_FIELD, N>& f, const int (&actual)[M]) {
  if (N != M) return false;
  for (size_t i = 0; i < N; ++i)
    if (f[i].offset != actual[i]) return false;
  return true;
}

constexpr bool same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace kevr_rec

// The description of a type number, or null. Callers that look a type up by a
// number known when they are compiled use kevr_rec_desc_of<type>() instead.
template <int Type>
constexpr const KEVR_REC_DESC* kevr_rec_desc_of() {
  if constexpr (kevr_rec_type<Type>::described)
    return &kevr_rec_type<Type>::desc;
  else
    return nullptr;
}

// A named field of a described type: refused when compiled if the type has no
// such field.
constexpr const KEVR_REC_FIELD& kevr_rec_field(const KEVR_REC_DESC& d, const char* name) {
  for (int i = 0; i < d.nfields; ++i)
    if (kevr_rec::same_name(d.fields[i].name, name)) return d.fields[i];
  throw "no field of that name";
}

// ---- The two description macros ----------------------------------------------------
#define KEVR_REC_LISTED_(kind, name, n) kevr_rec::listed{#name, KEVR_FK_##kind, n},
#define KEVR_REC_MEMBER_(kind, name, n) kevr_rec::member_t<KEVR_FK_##kind, n> name;
#define KEVR_REC_OFFSET_(kind, name, n) static_cast<int>(offsetof(record, name)),

// FIELDS and LABEL come pasted and quoted from the public macros, so a record
// name that is also a macro elsewhere is never expanded here.
#define KEVR_REC_TYPE_(FIELDS, LABEL, TYPE, SIZE, STRUCT)                                      \
  template <>                                                                                   \
  struct kevr_rec_type<TYPE> {                                                                  \
    static constexpr bool described = true;                                                     \
    static constexpr kevr_rec::listed list[] = {FIELDS(KEVR_REC_LISTED_)};                      \
    static constexpr auto fields = kevr_rec::lay_out(list);                                     \
    static constexpr KEVR_REC_DESC desc = {TYPE, LABEL, SIZE, STRUCT, fields.data(),            \
                                           static_cast<int>(fields.size())};                    \
  };                                                                                            \
  static_assert(TYPE >= 0 && TYPE < KEVR_REC_MAX_TYPE, LABEL ": type number out of range");     \
  static_assert(kevr_rec::stored_part_ok(kevr_rec_type<TYPE>::fields, SIZE),                    \
                LABEL ": the fields do not cover the stored record")

#define KEVR_LAYOUT(NAME, TYPE, SIZE) KEVR_REC_TYPE_(NAME##_FIELDS, #NAME, TYPE, SIZE, false)

#define KEVR_RECORD(NAME, TYPE, SIZE)                                                           \
  struct NAME {                                                                                 \
    NAME##_FIELDS(KEVR_REC_MEMBER_)                                                             \
  };                                                                                            \
  KEVR_REC_TYPE_(NAME##_FIELDS, #NAME, TYPE, SIZE, true);                                      \
  template <>                                                                                   \
  struct kevr_rec_struct<NAME> {                                                                \
    using record = NAME;                                                                        \
    static constexpr int type = TYPE;                                                           \
    static constexpr int offsets[] = {NAME##_FIELDS(KEVR_REC_OFFSET_)};                         \
  };                                                                                            \
  static_assert(std::is_standard_layout_v<NAME>, #NAME ": not standard layout");                \
  static_assert(sizeof(NAME) == static_cast<size_t>(kevr_rec::extent(kevr_rec_type<TYPE>::fields)), \
                #NAME ": padding between or after the fields");                                 \
  static_assert(kevr_rec::offsets_match(kevr_rec_type<TYPE>::fields, kevr_rec_struct<NAME>::offsets), \
                #NAME ": a field is not where the list puts it")
