// What a security that passed the subset keeps in order: its header refreshed
// from the last of its remaining names (and its last delisting), and its
// NASDAQ trait history with runs of like records collapsed into one.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"
#include "kevr_subset_steps.h"

namespace {

using kevr_subset_detail::Delists;
using kevr_subset_detail::Names;

// Both widths are deduced from the arrays, so fields of different sizes stop the build instead of
// overrunning or truncating. The whole width is copied, including any bytes after a terminator.
template <size_t N, size_t M>
void copy_field(char (&dst)[N], const char (&src)[M]) {
  static_assert(N == M, "header and name fields of one width");
  std::memcpy(dst, src, N);
}

bool is_exchange(int code) { return (code >= 1 && code <= 4) || (code >= 31 && code <= 34); }

}  // namespace

// Returns a mask of what changed: 1 for the CUSIP, 2 for the SIC code, 4 for the exchange. The
// other header fields are rewritten without being flagged, and 0 also means that no header or no
// name was there to work from.
int kevr_stk_gen_hdrfromnam(KEVR_STK_STRUCT* stk) {
  if (stk == nullptr || (stk->loaded & STK_HEAD) == 0 || stk->header == nullptr) return 0;
  Names names(stk, stk->names_arr);
  const KEVR_STK_NAME* L = names.last();
  if (L == nullptr) return 0;
  KEVR_STK_HEADER* h = stk->header;

  int sic = 0, exch = 0;
  // The SIC code and the exchange are searched separately from the newest name backwards, so they
  // may come from different records. An exchange of 33 passes is_exchange and is stored as 33 % 30
  // = 3. Whichever finds no usable value stays 0, and that 0 replaces the header's value below.
  for (int i = names.n - 1; i >= 0 && (sic == 0 || exch == 0); --i) {
    const KEVR_STK_NAME& nm = names.rec[i];
    if (sic == 0 && nm.siccd > 0) sic = nm.siccd;
    if (exch == 0 && is_exchange(nm.exchcd)) exch = nm.exchcd % 30;
  }
  h->hdr_shrcd = L->shrcd;
  h->hdr_num4 = L->nm_num2;
  Delists dl(stk, stk->delist_arr);
  h->hdr_dlstcd = dl.last() != nullptr ? dl.last()->dlstcd : 0;

  int changed = 0;
  static const char kBlankCusip[] = "        ";
  // Eight spaces count as no CUSIP, and the header then keeps the one it has.
  const bool blank = strnlen(L->ncusip, sizeof L->ncusip) == 8 && std::memcmp(L->ncusip, kBlankCusip, 8) == 0;
  if (!blank && std::strncmp(L->ncusip, h->hdr_cusip, sizeof h->hdr_cusip) != 0) {
    copy_field(h->hdr_cusip, L->ncusip);
    changed |= 1;
  }
  if (sic != h->hdr_siccd) {
    h->hdr_siccd = sic;
    changed |= 2;
  }
  if (exch != h->hdr_exchcd) {
    h->hdr_exchcd = exch;
    changed |= 4;
  }
  // A security still active (100) carries the first 7 characters of its
  // name's 12-character text beside the CUSIP.
  std::memset(h->hdr_text1, 0, sizeof h->hdr_text1);
  if (h->hdr_dlstcd == 100) std::memcpy(h->hdr_text1, L->nm_text2, strnlen(L->nm_text2, 7));
  copy_field(h->hdr_text2, L->nm_text1);
  copy_field(h->hdr_comnam, L->comnam);
  copy_field(h->hdr_text3, L->nm_text2);
  copy_field(h->hdr_text4, L->nm_text3);
  copy_field(h->hdr_codes, L->nm_codes);
  copy_field(h->hdr_text5, L->nm_text4);
  h->hdr_real1 = L->nm_real1;
  h->hdr_num5 = L->nm_num3;
  return changed;
}

int kevr_stk_gen_sum_nasdin(KEVR_ARRAY* nasdin, int pct) {
  static const char* const fn = "kevr_stk_gen_sum_nasdin";
  if (nasdin == nullptr || nasdin->arr == nullptr || nasdin->size != int(sizeof(KEVR_STK_NASDIN)) ||
      nasdin->num < 0 || nasdin->num > nasdin->maxarr) {
    kevr_errprintf(5682, 1332, 101, 0, "nasdin", fn);
    return -1;
  }
  auto* r = static_cast<KEVR_STK_NASDIN*>(nasdin->arr);
  const int n = nasdin->num;
  if (n > 0) {
    int kept = 1;
    // Tolerance of the last kept record's market-maker count, in 64 bits.
    auto tolerance = [pct](const KEVR_STK_NASDIN& k) { return int64_t(pct) * k.nsd_num3 / 100 + 1; };
    // With pct 10 and a count of 25 the tolerance is 250 / 100 + 1 = 3, so counts from 22 to 28
    // are alike.
    int64_t t = tolerance(r[0]);
    for (int i = 1; i < n; ++i) {
      // The comparison is with the last kept record, not the neighbour, so small steps cannot add
      // up unnoticed: at pct 10, counts 25, 27, 29 drop the 27 but keep the 29.
      const KEVR_STK_NASDIN& k = r[kept - 1];
      const bool like = r[i].nsd_num1 == k.nsd_num1 && r[i].nsd_num2 == k.nsd_num2 && r[i].nsd_num4 == k.nsd_num4 &&
                        std::llabs(int64_t(r[i].nsd_num3) - k.nsd_num3) <= t;
      if (like) continue;
      // kept never exceeds i, so compacting in place overwrites no unread record.
      r[kept++] = r[i];
      t = tolerance(r[kept - 1]);
    }
    nasdin->num = kept;
  }
  // This must follow the new count: a kept record still has its own old end date, although its run
  // now spans the dropped ones.
  if (kevr_util_reset_enddts(nasdin, kevr_subset_detail::kOpenEnd, int(offsetof(KEVR_STK_NASDIN, nsd_begdt)),
                             int(offsetof(KEVR_STK_NASDIN, nsd_enddt))) != 0) {
    kevr_errprintf(5682, 51, 103, 0, "kevr_util_reset_enddts(nasdin_arr)", fn);
    return -1;
  }
  return 0;
}
