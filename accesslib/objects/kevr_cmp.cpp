// Sort and search comparators of the library's sorted tables. Most are a short
// list of steps over fields at fixed byte offsets of a record; the first step
// that finds a difference gives the result.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "../records/kevr_rec_qtn.h"
#include "../records/kevr_rec_zmb.h"
#include "../storage/kevr_msg.h"
#include "kevr_cmp.h"
#include "kevr_objects.h"

namespace {

// The kinds of comparison a step can make. Each reads both records at the same offset, so a search
// key must be laid out like the record it is compared with, at least as far as the steps reach.
enum Op : unsigned char {
  ASC,    // ascending int
  DESC,   // descending int
  TEXT,   // NUL-terminated text
  TEXT255,  // text of at most 255 characters
  BYTES,  // n bytes regardless of terminators
};

// A step is plain constant data, so the lists below can be built at compile time. Offsets are kept
// in a short and must stay below 32768; n is 0 for the kinds that do not use it.
struct Step {
  Op op;
  short ofs;
  short n;  // BYTES only
};

// Copying the bytes avoids any demand on the alignment of the record or on its declared type.
int32_t int_at(const void* p, int ofs) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + ofs, 4);
  return v;
}

// Integer order without the wrap of a 32-bit subtraction.
int int_order(int32_t x, int32_t y) { return (x > y) - (x < y); }

// Only the sign of the result has meaning: the integer kinds give -1, 0 or 1, while the text kinds
// hand on whatever strcmp or strncmp returns.
int step_compare(const Step& s, const char* a, const char* b) {
  switch (s.op) {
    case ASC: return int_order(int_at(a, s.ofs), int_at(b, s.ofs));
    // Descending order comes from swapping the operands, not from negating a result.
    case DESC: return int_order(int_at(b, s.ofs), int_at(a, s.ofs));
    // Has no length limit, so the field must hold its terminator; otherwise the comparison runs on
    // into the fields behind it.
    case TEXT: return std::strcmp(a + s.ofs, b + s.ofs);
    case TEXT255: return std::strncmp(a + s.ofs, b + s.ofs, 255);
    // Reads at most n bytes, so a field filled to its full width does not run into the next one.
    case BYTES: return std::strncmp(a + s.ofs, b + s.ofs, static_cast<size_t>(s.n));
  }
  return 0;
}

// Compares by the steps in list order, a later step counting only when all earlier ones tie. The
// list length comes from the array type, so a list cannot be passed with a wrong count. Neither
// record may be null; run_guarded is the form for that.
template <size_t N>
int run(const void* a, const void* b, const Step (&steps)[N]) {
  const char* pa = static_cast<const char*>(a);
  const char* pb = static_cast<const char*>(b);
  for (const Step& s : steps)
    if (int r = step_compare(s, pa, pb)) return r;
  return 0;
}

// Comparators whose steps begin with "null -> 0".
template <size_t N>
int run_guarded(const void* a, const void* b, const Step (&steps)[N]) {
  // A null record ties with everything, so it has no place of its own in a sort and, as a search
  // key, matches the first element probed.
  if (!a || !b) return 0;
  return run(a, b, steps);
}

// Elements that point at the records compared.
template <size_t N>
int run_deref(const void* a, const void* b, const Step (&steps)[N]) {
  // Both arguments are addresses of pointers, as qsort passes the elements of a pointer array. A
  // search key therefore has to be given as the address of a pointer to a record, and the pointers
  // themselves must not be null.
  return run(*static_cast<const void* const*>(a), *static_cast<const void* const*>(b), steps);
}

// Short builders that keep the step lists readable: A is ascending and Dn descending int, T and
// T255 are text, and B is a byte range with its length.
constexpr Step A(int ofs) { return {ASC, static_cast<short>(ofs), 0}; }
constexpr Step Dn(int ofs) { return {DESC, static_cast<short>(ofs), 0}; }
constexpr Step T(int ofs) { return {TEXT, static_cast<short>(ofs), 0}; }
constexpr Step T255(int ofs) { return {TEXT255, static_cast<short>(ofs), 0}; }
constexpr Step B(int ofs, int n) { return {BYTES, static_cast<short>(ofs), static_cast<short>(n)}; }

// Common step lists.
constexpr Step kInt0[] = {A(0)};
constexpr Step kText0[] = {T(0)};
constexpr Step kText8[] = {T(8)};
// The text leads and the int only breaks ties: ("ABC", 7) comes before ("ABC", 9), and both before
// ("ABD", 1).
constexpr Step kText8Int0[] = {T(8), A(0)};
constexpr Step kText24Int0[] = {T(24), A(0)};
// The reverse priority of the list above: rows are grouped by the int first and sorted by text
// inside each group.
constexpr Step kInt0Text8[] = {A(0), T(8)};
constexpr Step kInt0Text16[] = {A(0), T(16)};
// The order of the steps is the sort order of the tables that use it, so changing it here means
// sorting those tables again.
constexpr Step kKeytypeMap[] = {A(0), T(16), T(40), T(64)};

// Offsets of the used-link rows of ZMB composite reads.
constexpr int kZlDate = offsetof(KEVR_ZMB_LINKUSED, linkdt);
constexpr int kZlEnd = offsetof(KEVR_ZMB_LINKUSED, linkenddt);
constexpr int kZlGvkey = offsetof(KEVR_ZMB_LINKUSED, gvkey);
constexpr int kZlPrim = offsetof(KEVR_ZMB_LINKUSED, linkprim);
// Only this letter is compared, so two types that differ in their first letter alone tie and leave
// the choice to the next rule.
constexpr int kZlType2 = offsetof(KEVR_ZMB_LINKUSED, linktype) + 1;  // second letter
constexpr int kZlIid = offsetof(KEVR_ZMB_LINKUSED, liid);

// Rules 2 to 4 of the link priority: primacy, link type, 'X' in the IID.
int link_priority(const char* a, const char* b) {
  // Works on single letters, each tried in a fixed order. The first listed letter that either row
  // holds decides, with 1 when a holds it and -1 when b does. 'C' against 'J' is settled at 'C'.
  // Two different letters outside the list tie and fall through to the next rule.
  char pa = a[kZlPrim], pb = b[kZlPrim];
  if (pa != pb) {
    for (char c : {'P', 'C', 'J'})
      if (pa == c || pb == c) return pa == c ? 1 : -1;
  }
  // The same scheme with a shorter list: a 'C' or a 'U' decides against any other letter, and 'C'
  // is tried before 'U'.
  char ta = a[kZlType2], tb = b[kZlType2];
  if (ta != tb) {
    for (char c : {'C', 'U'})
      if (ta == c || tb == c) return ta == c ? 1 : -1;
  }
  // An IID holding 'X' sorts after one without; two such rows go on to the
  // later rules, so the order stays consistent for the sort.
  bool xa = std::memchr(a + kZlIid, 'X', strnlen(a + kZlIid, 4)) != nullptr;
  // strnlen limits the scan to the 4 bytes of the field and stops it at a terminator, so leftover
  // bytes behind a short IID are not taken for an 'X'.
  bool xb = std::memchr(b + kZlIid, 'X', strnlen(b + kZlIid, 4)) != nullptr;
  // The flags become 0 or 1, so the difference is -1, 0 or 1, and 0 when both or neither hold an
  // 'X'.
  return int(xa) - int(xb);
}

// One rule chain for both link orders. by_end only swaps which date is compared first and which
// serves as the later tie-break; the priority rules between them are shared. Neither row may be
// null.
int link_order(const void* va, const void* vb, bool by_end) {
  const char* a = static_cast<const char*>(va);
  const char* b = static_cast<const char*>(vb);
  int32_t da = int_at(a, kZlDate), db = int_at(b, kZlDate);
  int32_t ea = int_at(a, kZlEnd), eb = int_at(b, kZlEnd);
  // Rule 1: the later link date first, or the earlier end first.
  int r = by_end ? int_order(ea, eb) : int_order(db, da);
  // For link dates 20200101 in a and 20190101 in b, the start-date order gives -1 here, placing
  // the later link a first.
  if (r) return r;
  if ((r = link_priority(a, b))) return r;
  // Rule 5: the other date.
  r = by_end ? int_order(db, da) : int_order(ea, eb);
  // Still tied means that both dates and all priority rules agree, so only the company key is left
  // to separate the rows.
  if (r) return r;
  // Rule 6: descending key of the linked company.
  return int_order(int_at(b, kZlGvkey), int_at(a, kZlGvkey));
}

// Keyset items: '*' as the second name matches any name.
int keyset_names(const char* a, const char* b) {
  // The first name has to agree before the wildcard is looked at, so '*' stands for any second
  // name under one first name only.
  if (int r = std::strcmp(a + 8, b + 8)) return r;
  // Either side may carry the wildcard, so it works in the key as well as in a stored row. Only
  // the first byte is tested, so a name that merely begins with '*' counts as one too.
  if (a[32] == '*' || b[32] == '*') return 0;
  return std::strcmp(a + 32, b + 32);
}

}  // namespace

// ---- Generic -----------------------------------------------------------------------
int kevr_cmp_string(const void* a, const void* b) {
  // For arrays whose elements are the characters themselves, with the text starting at the
  // element's first byte.
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
// For arrays of char pointers: each argument is the address of such a pointer, so one more level
// is followed than in the comparator above.
int kevr_cmp_string_ptr(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}
// Fixing the type as signed char gives the same order on every platform. Bytes from 128 up count
// as negative and sort before the letters: 0xE9 is -23, 'A' is 65.
int kevr_cmp_char(const void* a, const void* b) {
  signed char x = *static_cast<const signed char*>(a);
  signed char y = *static_cast<const signed char*>(b);
  return (x > y) - (x < y);
}
// Orders whole arrays by the int at the very start of their storage. Each must have storage of at
// least 4 bytes; the row count is not looked at.
int kevr_cmp_arr_first(const void* a, const void* b) {
  const auto* x = static_cast<const KEVR_ARRAY*>(a);
  const auto* y = static_cast<const KEVR_ARRAY*>(b);
  return int_order(int_at(x->arr, 0), int_at(y->arr, 0));
}

// ---- Secondary-index key records -------------------------------------------------------
int kevr_cmp_scd_int(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(4)}; return run(a, b, s); }
int kevr_cmp_scd_cus(const void* a, const void* b) { static constexpr Step s[] = {T(0), A(16)}; return run(a, b, s); }
int kevr_cmp_scd_cnum(const void* a, const void* b) { static constexpr Step s[] = {T(0), T(16), A(20)}; return run(a, b, s); }
// Compares the second text only when both sides have one. A key ("A", "") therefore matches ("A",
// "01") and ("A", "02") alike, and kevr_bsearch returns the first of them.
int kevr_cmp_cnum(const void* a, const void* b) {
  const char* x = static_cast<const char*>(a);
  const char* y = static_cast<const char*>(b);
  if (int r = std::strcmp(x, y)) return r;
  if (x[16] && y[16]) return std::strcmp(x + 16, y + 16);
  return 0;
}
int kevr_cmp_scd_txt_iid(const void* a, const void* b) { static constexpr Step s[] = {T(0), T(16)}; return run(a, b, s); }
// Uses just the leading text of the order above. A table sorted by that one is also in this order,
// so a search with this comparator finds the first row of a text whatever its second text is.
int kevr_cmp_scd_txt_iid_scdtxt(const void* a, const void* b) { return run(a, b, kText0); }
int kevr_cmp_scd_int_iid(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(4)}; return run(a, b, s); }
// The leading int of the order above, for finding the first row of an int in a table sorted by
// both fields.
int kevr_cmp_scd_int_iid_scdint(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_scd_qtn(const void* a, const void* b) { static constexpr Step s[] = {A(20), T(0), T(16), A(24)}; return run(a, b, s); }
// The order above without its last int, so it matches a whole run of rows that differ only in that
// number.
int kevr_cmp_qtn(const void* a, const void* b) { static constexpr Step s[] = {A(20), T(0), T(16)}; return run(a, b, s); }

// ---- QTN segment rows ----------------------------------------------------------------------
int kevr_cmp_qtn_segcur(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(12)}; return run(a, b, s); }
int kevr_cmp_qtn_segsrc(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(4), A(8)}; return run(a, b, s); }
// The text leads although it lies behind the ints in the record, so rows of one name stand
// together. The int at 12 comes next, ahead of those at 0, 4 and 8.
int kevr_cmp_qtn_segprod(const void* a, const void* b) { static constexpr Step s[] = {T(32), A(12), A(0), A(4), A(8)}; return run(a, b, s); }
int kevr_cmp_qtn_segcust(const void* a, const void* b) { static constexpr Step s[] = {T(72), A(12), A(0), A(4), A(8)}; return run(a, b, s); }
int kevr_cmp_qtn_segdtl(const void* a, const void* b) { static constexpr Step s[] = {T(16), A(8), A(0), A(4)}; return run(a, b, s); }
// The longest list in this group: five ints follow the text, so two rows tie only when all six
// fields agree.
int kevr_cmp_qtn_segitm(const void* a, const void* b) { static constexpr Step s[] = {T(200), A(20), A(0), A(4), A(8), A(12)}; return run(a, b, s); }
int kevr_cmp_qtn_segnaics(const void* a, const void* b) { static constexpr Step s[] = {T(32), A(8), A(0), A(4), A(12)}; return run(a, b, s); }
// Has a second text as its last step, which separates rows that agree in the leading text and all
// three ints.
int kevr_cmp_qtn_seggeo(const void* a, const void* b) { static constexpr Step s[] = {T(16), A(8), A(0), A(4), T(32)}; return run(a, b, s); }

// ---- QTN links, names and used links ------------------------------------------------------------
namespace {
// These offsets follow the record declarations if fields move. The steps read each of them as a
// 4-byte int, so a field of another width would need another kind of step.
constexpr int kQlDate = offsetof(KEVR_QTN_LINK, linkdt);
constexpr int kQlPermno = offsetof(KEVR_QTN_LINK, permno);
constexpr int kQlPermco = offsetof(KEVR_QTN_LINK, permco);
constexpr int kUGvkey = offsetof(KEVR_QTN_LINKUSED, gvkey);
constexpr int kUFlag = offsetof(KEVR_QTN_LINKUSED, flag);
constexpr int kUBeg = offsetof(KEVR_QTN_LINKUSED, linkdt);
constexpr int kUEnd = offsetof(KEVR_QTN_LINKUSED, linkenddt);
constexpr int kUAfyBeg = offsetof(KEVR_QTN_LINKUSED, afylinkdt);
constexpr int kUAfyEnd = offsetof(KEVR_QTN_LINKUSED, afylinkenddt);
constexpr int kUQfyBeg = offsetof(KEVR_QTN_LINKUSED, qfylinkdt);
constexpr int kUQfyEnd = offsetof(KEVR_QTN_LINKUSED, qfylinkenddt);
constexpr int kULastEnd = offsetof(KEVR_QTN_LINKUSED, gvkeyenddt);
// Kept as one list because two comparators below use it, which makes their orders identical.
constexpr Step kAfyGvkeyEnd[] = {A(kULastEnd), A(kUGvkey), A(kUAfyEnd)};
}  // namespace

int kevr_qtnlink_cmp_linkdt(const void* a, const void* b) { static constexpr Step s[] = {A(kQlDate)}; return run(a, b, s); }
int kevr_qtnlink_cmp_npermno(const void* a, const void* b) { static constexpr Step s[] = {A(kQlPermno)}; return run(a, b, s); }
int kevr_qtnlink_cmp_npermco(const void* a, const void* b) { static constexpr Step s[] = {A(kQlPermco)}; return run(a, b, s); }
int kevr_qtnname_cmp_chgdt(const void* a, const void* b) { return run(a, b, kInt0); }
// Looks at the company key alone, so it matches every row of a company in a table sorted by key,
// flag and end date.
int kevr_qtn_cmp_gvkey(const void* a, const void* b) { static constexpr Step s[] = {A(kUGvkey)}; return run(a, b, s); }
int kevr_qtn_cmp_linkdt(const void* a, const void* b) { static constexpr Step s[] = {A(kUBeg)}; return run(a, b, s); }
int kevr_qtn_cmp_gvkey_flag_enddt(const void* a, const void* b) { static constexpr Step s[] = {A(kUGvkey), A(kUFlag), A(kUEnd)}; return run(a, b, s); }
// This order and its two variants below share the first two steps and differ only in the end date
// that breaks the last tie.
int kevr_qtn_cmp_gvkeyenddt(const void* a, const void* b) { static constexpr Step s[] = {A(kULastEnd), A(kUGvkey), A(kUEnd)}; return run(a, b, s); }
int kevr_qtn_cmp_afygvkeyenddt(const void* a, const void* b) { return run(a, b, kAfyGvkeyEnd); }
int kevr_qtn_cmp_gvkey_afylinkenddt(const void* a, const void* b) { return run(a, b, kAfyGvkeyEnd); }
int kevr_qtn_cmp_qfygvkeyenddt(const void* a, const void* b) { static constexpr Step s[] = {A(kULastEnd), A(kUGvkey), A(kUQfyEnd)}; return run(a, b, s); }
// Highest flag first, and the earliest start inside one flag. Rows (1, 20100101), (1, 20150101)
// and (2, 20120101) come out as the flag 2 row, then 2010, then 2015.
int kevr_qtn_cmp_flaglinkdt(const void* a, const void* b) { static constexpr Step s[] = {Dn(kUFlag), A(kUBeg)}; return run(a, b, s); }
// The exact reverse of the order above: the same three rows come out as 2015, 2010 and then the
// flag 2 row.
int kevr_qtn_cmp_flaglinkdt2(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), Dn(kUBeg)}; return run(a, b, s); }
// Keeps the scheme of lowest flag, then latest start, but takes the start from another date pair
// of the row; the next comparator does so with the third pair.
int kevr_qtn_cmp_flagafylinkdt(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), Dn(kUAfyBeg)}; return run(a, b, s); }
int kevr_qtn_cmp_flagqfylinkdt(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), Dn(kUQfyBeg)}; return run(a, b, s); }
// Both steps descend, so the row with the highest flag and latest end comes first.
int kevr_qtn_cmp_flaglinkenddt(const void* a, const void* b) { static constexpr Step s[] = {Dn(kUFlag), Dn(kUEnd)}; return run(a, b, s); }
// The exact reverse of the order above, with both steps ascending; the two that follow apply it to
// the other end dates.
int kevr_qtn_cmp_flaglinkenddt2(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), A(kUEnd)}; return run(a, b, s); }
int kevr_qtn_cmp_flagafylinkenddt(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), A(kUAfyEnd)}; return run(a, b, s); }
int kevr_qtn_cmp_flagqfylinkenddt(const void* a, const void* b) { static constexpr Step s[] = {A(kUFlag), A(kUQfyEnd)}; return run(a, b, s); }

// ---- ZMB rows ----------------------------------------------------------------------------
int kevr_cmp_zmb_comphist(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
// Like its neighbours it sorts by the leading int alone. Rows with the same value tie, and qsort
// promises no order among tied elements.
int kevr_cmp_qtnhist(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_adjfact(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_hgic(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_sechist(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_sec_mthspt(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_sec_mth_fn(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_sec_spind(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_idxcst_his(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
int kevr_cmp_zmb_spidx_cst(const void* a, const void* b) { return run_guarded(a, b, kInt0); }
// The text at 16 separates several links that share the same leading int.
int kevr_cmp_zmb_link(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(16)}; return run_guarded(a, b, s); }
// A plain field order for finding or sorting used-link rows; the ranking of competing links is
// done by link_order instead.
int kevr_cmp_zmb_linkused(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(4), A(12), T(40)}; return run_guarded(a, b, s); }
int kevr_cmp_zmb_linkrng(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(4), A(8)}; return run_guarded(a, b, s); }
int kevr_cmp_zmb_offtitl(const void* a, const void* b) { static constexpr Step s[] = {A(0), B(8, 16)}; return run_guarded(a, b, s); }
// Three byte ranges side by side are compared one by one. Joined into one range, a terminator
// shared by both rows in the first would end the comparison and hide differences in the later
// ones.
int kevr_cmp_zmb_filedate(const void* a, const void* b) { static constexpr Step s[] = {A(0), B(8, 2), B(10, 2), B(12, 12)}; return run_guarded(a, b, s); }
int kevr_cmp_zmb_ipcd(const void* a, const void* b) { return run(a, b, kInt0); }
// Has no null test, unlike the history rows above, so both arguments must point at rows.
int kevr_cmp_zmb_stored(const void* a, const void* b) { static constexpr Step s[] = {A(0), A(4)}; return run(a, b, s); }
// Reads one field deep inside the link record, so a search needs a key record with that field
// filled in, not a bare number.
int kevr_cmp_zmblink_permno(const void* a, const void* b) { static constexpr Step s[] = {A(offsetof(KEVR_ZMB_LINK, lpermno))}; return run(a, b, s); }
int kevr_cmp_zmblink_permco(const void* a, const void* b) { static constexpr Step s[] = {A(offsetof(KEVR_ZMB_LINK, lpermco))}; return run(a, b, s); }
int kevr_cmp_mnemonic_xref(const void* a, const void* b) { static constexpr Step s[] = {T(24)}; return run_guarded(a, b, s); }
// Adds a second text to the order above, but leaves out the null test.
int kevr_cmp_kevrimtinfo_zmbitmxref(const void* a, const void* b) { static constexpr Step s[] = {T(24), T(48)}; return run(a, b, s); }
// Latest link date first, with the earlier end date as the later tie-break.
int kevr_cmp_zmb_linkdt(const void* a, const void* b) { return link_order(a, b, false); }
// Earliest end date first, with the later link date as the later tie-break.
int kevr_cmp_zmb_linkenddt(const void* a, const void* b) { return link_order(a, b, true); }

// ---- Reference and item records ------------------------------------------------------------
int kevr_cmp_ca_set_type(const void* a, const void* b) { return run(a, b, kInt0); }
// This comparator and its neighbours read only the leading int, so any record type that starts
// with its number can be sorted this way. Each keeps its own name, so the order of one table can
// change without touching the others.
int kevr_cmp_ca_arr_type(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_sub_type(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_obj_type(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_scd_id(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_set_id(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_mod_id(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_itm_mod(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_obj_id(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_ca_cal_id(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_itm_app(const void* a, const void* b) { return run(a, b, kInt0); }
int kevr_cmp_kevr_keyset(const void* a, const void* b) { return run(a, b, kInt0); }
// For records whose name starts at byte 8; the bytes before it take no part in the order.
int kevr_cmp_ca_cal(const void* a, const void* b) { return run(a, b, kText8); }
int kevr_cmp_ca_cal_freq(const void* a, const void* b) { return run(a, b, kText8); }
int kevr_cmp_ent_class(const void* a, const void* b) { return run(a, b, kText8); }
int kevr_cmp_struct_info(const void* a, const void* b) { return run(a, b, kText8); }
int kevr_cmp_itm_param(const void* a, const void* b) { return run(a, b, kText8); }
int kevr_cmp_itm_type(const void* a, const void* b) { return run(a, b, kText0); }
int kevr_cmp_miss_info(const void* a, const void* b) { return run(a, b, kText0); }
int kevr_cmp_db_cont(const void* a, const void* b) { return run(a, b, kText0); }
int kevr_cmp_itm_info(const void* a, const void* b) { static constexpr Step s[] = {T(64)}; return run(a, b, s); }
int kevr_cmp_db(const void* a, const void* b) { static constexpr Step s[] = {T(24)}; return run(a, b, s); }
// Unlike its neighbours it accepts null records, which tie with everything.
int kevr_cmp_data_itm(const void* a, const void* b) { static constexpr Step s[] = {T(48), A(0)}; return run_guarded(a, b, s); }
// Rows with the same name are kept in order of the leading int, so the name alone can also be
// searched for in a table sorted this way.
int kevr_cmp_data_itm_dens(const void* a, const void* b) { return run(a, b, kText24Int0); }
int kevr_cmp_data_itm_derv(const void* a, const void* b) { return run(a, b, kText24Int0); }
int kevr_cmp_itm_ent(const void* a, const void* b) { return run(a, b, kText8Int0); }
int kevr_cmp_itm_ent_itm_name(const void* a, const void* b) { return run(a, b, kText8Int0); }
int kevr_cmp_itm_varnt(const void* a, const void* b) { return run(a, b, kText8Int0); }
int kevr_cmp_tsp_src(const void* a, const void* b) { return run(a, b, kText8Int0); }
int kevr_cmp_keytype_info(const void* a, const void* b) { return run(a, b, kInt0Text8); }
int kevr_cmp_grp_struct(const void* a, const void* b) { return run(a, b, kInt0Text8); }
int kevr_cmp_grp_info(const void* a, const void* b) { return run(a, b, kInt0Text16); }
int kevr_cmp_grp_info_grp_name(const void* a, const void* b) { return run(a, b, kInt0Text16); }
// Grouping starts from the second int; the first one only breaks ties after the text.
int kevr_cmp_grp_mbr(const void* a, const void* b) { static constexpr Step s[] = {A(4), T(8), A(0)}; return run(a, b, s); }
// The middle text groups the rows of one int before the text at 32 is looked at.
int kevr_cmp_itm_mbr(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(8), T(32)}; return run(a, b, s); }
// Skips the text at 8, so it is not a prefix of the order above. A list sorted by that one suits
// this comparator only where the rows of one int share the same text at 8.
int kevr_cmp_itm_mbr_itm_name(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(32)}; return run(a, b, s); }
int kevr_cmp_keytype_elem(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(16), T(40)}; return run(a, b, s); }
// Extends the three steps of the order above by a fourth text, so a table sorted this way is also
// in that order.
int kevr_cmp_keytype_map(const void* a, const void* b) { return run(a, b, kKeytypeMap); }
int kevr_cmp_keytype_itm(const void* a, const void* b) { return run(a, b, kKeytypeMap); }
// The texts at 8 and 12 lie 4 bytes apart, so each can hold at most 3 characters and its
// terminator before the comparison would run into the next field.
int kevr_cmp_itm_cal(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(8), T(12), T(16)}; return run(a, b, s); }
// The text at the start of the record comes last and only separates rows that agree in the other
// two.
int kevr_cmp_itm_rel(const void* a, const void* b) { static constexpr Step s[] = {T(24), T(48), T(0)}; return run(a, b, s); }
// The int at 4 is the last tie-break, for rows that agree in both texts and the leading int.
int kevr_cmp_itm_src(const void* a, const void* b) { static constexpr Step s[] = {T(8), A(0), T(32), A(4)}; return run(a, b, s); }
// The same steps as above without the last int, so it treats rows that differ only there as equal.
int kevr_cmp_itm_param_xref(const void* a, const void* b) { static constexpr Step s[] = {T(8), A(0), T(32)}; return run(a, b, s); }
int kevr_cmp_miss_val(const void* a, const void* b) { static constexpr Step s[] = {T(16), T(24)}; return run(a, b, s); }
// The texts at 24 and 28 are compared between the two ints, so the int at 4 counts only when both
// texts agree.
int kevr_cmp_db_rlse(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(24), T(28), A(4)}; return run(a, b, s); }
// Version records are ordered by their version text, not by their address.
int kevr_cmp_ref_versn(const void* a, const void* b) { return run(a, b, kText8); }
// The number at the start is compared only when the names tie. A '*' makes them tie, so a wildcard
// key still has to match the number.
int kevr_cmp_kevr_keyset_itm(const void* a, const void* b) {
  if (int r = keyset_names(static_cast<const char*>(a), static_cast<const char*>(b))) return r;
  return int_order(int_at(a, 0), int_at(b, 0));
}
// Leaves out the number, so one key matches all items with the given names, whatever their number.
int kevr_cmp_kevr_keyset_itm_nv(const void* a, const void* b) {
  return keyset_names(static_cast<const char*>(a), static_cast<const char*>(b));
}
// Looks at no more than 255 characters, so longer names that agree that far count as equal.
int kevr_cmp_struct_mbr(const void* a, const void* b) { static constexpr Step s[] = {T255(16)}; return run(a, b, s); }
// The name step of kevr_cmp_data_itm without its int, which finds an item by name in a table in
// that order as long as names stay within 255 characters.
int kevr_cmp_dataitm_itmname(const void* a, const void* b) { static constexpr Step s[] = {T255(48)}; return run(a, b, s); }
int kevr_cmp_dataitm_derv_itmname(const void* a, const void* b) { static constexpr Step s[] = {T255(24)}; return run(a, b, s); }
int kevr_cmp_print_avail(const void* a, const void* b) { static constexpr Step s[] = {T255(0)}; return run(a, b, s); }
// Orders by the int at 24 alone, so a list sorted by name has to be sorted again before it is
// searched with this.
int kevr_cmp_printavail_seqnum(const void* a, const void* b) { static constexpr Step s[] = {A(24)}; return run(a, b, s); }
// Only the number in a is tested for being set, so the search key has to be the first argument,
// which is how kevr_bsearch calls it. A key ("X", 0) matches ("X", 3), while a key ("X", 2) sorts
// before it.
int kevr_cmp_itm_avail(const void* a, const void* b) {
  if (int r = std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), 255)) return r;
  // A key without a sequence number matches every element of its name.
  if (int_at(a, 24) > 0) return int_order(int_at(a, 24), int_at(b, 24));
  return 0;
}

// ---- Pointer arrays ---------------------------------------------------------------------------
int kevr_cmp_alt_struct_mbr(const void* a, const void* b) { static constexpr Step s[] = {T(40)}; return run_deref(a, b, s); }
// Arranges pointers by the text at 16 and then the leading int, which leaves the records where
// they are.
int kevr_cmp_alt_struct_mbr_key(const void* a, const void* b) { static constexpr Step s[] = {T(16), A(0)}; return run_deref(a, b, s); }
// Starts like the order for the records themselves, but ends with the int at 4 in place of the
// text at 16.
int kevr_cmp_alt_itm_cal(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(8), T(12), A(4)}; return run_deref(a, b, s); }
int kevr_cmp_alt_keytype_elem(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(16), A(4)}; return run_deref(a, b, s); }
int kevr_cmp_alt_itm_mbr(const void* a, const void* b) { static constexpr Step s[] = {A(0), T(8), A(4)}; return run_deref(a, b, s); }
namespace {
// Follows the first three steps of kKeytypeMap and then takes the int at 4 in place of the last
// text.
constexpr Step kAltKeytype[] = {A(0), T(16), T(40), A(4)};
}
int kevr_cmp_alt_keytype_map(const void* a, const void* b) { return run_deref(a, b, kAltKeytype); }
int kevr_cmp_alt_keytype_itm(const void* a, const void* b) { return run_deref(a, b, kAltKeytype); }
// Groups item pointers by one int only; items that share it tie.
int kevr_cmp_alt_data_itm_modid(const void* a, const void* b) { static constexpr Step s[] = {A(20)}; return run_deref(a, b, s); }
// The first field of an item group (and of a print group) points at its record.
int kevr_cmp_itm_grp(const void* a, const void* b) { static constexpr Step s[] = {A(4)}; return run_deref(a, b, s); }
// run_deref reads the leading bytes of the element as the pointer, so that pointer has to stay the
// first field of the group.
int kevr_cmp_print_grp(const void* a, const void* b) { static constexpr Step s[] = {A(4)}; return run_deref(a, b, s); }

// ---- Treasury rows ------------------------------------------------------------------------------
int kevr_cmp_trs_payment(const void* a, const void* b) { return run(a, b, kInt0); }
// The key is the second int of the row, not the first as for payments.
int kevr_cmp_trs_auction(const void* a, const void* b) { static constexpr Step s[] = {A(4)}; return run(a, b, s); }
