// The lines of stock securities in a description: the header, name, dist,
// share, delist and day lines of a security block, and their output.
#include "dbb_describe_lines.h"

namespace kevr_dbb {
namespace lines {

namespace {

// Stock securities: header, name, dist, share, delist and day lines (the
// day's date stands before its fields).
template <class V, class X>
void stock_header_fields(V& v, X& x) {
  // The permno is not among the header's keys; it stands on the security line that opens the
  // block.
  v.i("permco", x.permco);
  v.i("exchcd", x.exchcd);
  v.i("shrcd", x.shrcd);
  v.i("siccd", x.siccd);
  v.i("begdt", x.begdt);
  v.i("enddt", x.enddt);
  v.i("dlstcd", x.dlstcd);
  v.s("cusip", x.cusip, 16);
  v.s("comnam", x.comnam, 36);
  v.s("ticker", x.ticker, 8);
}
template <class V, class X>
void stock_name_fields(V& v, X& x) {
  v.i("namedt", x.namedt);
  v.i("nameenddt", x.nameenddt);
  v.i("shrcd", x.shrcd);
  v.i("exchcd", x.exchcd);
  v.i("siccd", x.siccd);
  v.s("ncusip", x.ncusip, 16);
  v.s("ticker", x.ticker, 8);
  v.s("comnam", x.comnam, 36);
  v.s("shrcls", x.shrcls, 4);
}
template <class V, class X>
void dist_fields(V& v, X& x) {
  v.i("distcd", x.distcd);
  v.f("divamt", x.divamt);
  v.f("facpr", x.facpr);
  v.f("facshr", x.facshr);
  v.i("dclrdt", x.dclrdt);
  v.i("exdt", x.exdt);
  v.i("rcrddt", x.rcrddt);
  v.i("paydt", x.paydt);
  v.i("acperm", x.acperm);
  v.i("accomp", x.accomp);
}
template <class V, class X>
void share_fields(V& v, X& x) {
  v.i("shrout", x.shrout);
  v.i("shrsdt", x.shrsdt);
  v.i("shrsenddt", x.shrsenddt);
  v.i("shrflg", x.shrflg);
}
template <class V, class X>
void delist_fields(V& v, X& x) {
  v.i("dlstdt", x.dlstdt);
  v.i("dlstcd", x.dlstcd);
  v.i("nwperm", x.nwperm);
  v.i("nwcomp", x.nwcomp);
  v.i("nextdt", x.nextdt);
  v.f("dlamt", x.dlamt);
  v.f("dlretx", x.dlretx);
  v.f("dlprc", x.dlprc);
  v.i("dlpdt", x.dlpdt);
  v.f("dlret", x.dlret);
}
template <class V, class X>
void day_fields(V& v, X& x) {
  // No key is required when reading: one that is absent leaves the member of the new Day as it was
  // initialised. Writing puts out all ten.
  v.f("prc", x.prc);
  v.f("ret", x.ret);
  // Read as a 32-bit int, so vol=3000000000 is refused rather than wrapped.
  v.i("vol", x.vol);
  v.f("bidlo", x.bidlo);
  v.f("askhi", x.askhi);
  v.f("bid", x.bid);
  v.f("ask", x.ask);
  v.f("retx", x.retx);
  v.i("numtrd", x.numtrd);
  v.f("altprc", x.altprc);
}


}  // namespace

// The header line writes straight into *sec, so a refused one can leave some members changed. The
// other items fill a local record and append it only after their checks pass.
bool parse_stock_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl, Security* sec,
                      std::string* why) {
  // Each key that is read is also erased from fl, so finish, called after the fields, finds only
  // keys the item does not accept.
  ReadFields rd{fl};
if (item == "header") {
    stock_header_fields(rd, *sec);
    // finish runs first so that a malformed value is reported before the range is looked at. A
    // begdt with an enddt of 0 passes, as 0 counts as not given.
    if (!fl.finish(why) || !range_ok("begdt", sec->begdt, "enddt", sec->enddt, why)) return false;
      } else if (item == "name") {
    Name n;
    stock_name_fields(rd, n);
    if (!fl.finish(why) || !range_ok("namedt", n.namedt, "nameenddt", n.nameenddt, why)) return false;
    sec->names.push_back(n);
  } else if (item == "dist") {
    Dist x;
    dist_fields(rd, x);
    if (!fl.finish(why)) return false;
    sec->dists.push_back(x);
  } else if (item == "share") {
    Share x;
    share_fields(rd, x);
    if (!fl.finish(why) || !range_ok("shrsdt", x.shrsdt, "shrsenddt", x.shrsenddt, why)) return false;
    // Zero is accepted; only a negative count is refused.
    if (x.shrout < 0)
      return *why = "bad value of shrout=" + std::to_string(x.shrout) + ": a share count cannot be negative", false;
    sec->shares.push_back(x);
  } else if (item == "delist") {
    Delist x;
    delist_fields(rd, x);
    if (!fl.finish(why)) return false;
    sec->delists.push_back(x);
  } else if (item == "day") {
    Day x;
    // The date comes from the second token, not from a key, and must exist in the calendar:
    // 20230229 is refused because 2023 is not a leap year.
    if (!line_date(tok, &x.date, why)) return false;
    // The comparison is strict, so after 20240102 both an earlier day and a second 20240102 are
    // refused. It precedes the fields, so a misplaced day is reported ahead of a bad value on the
    // same line.
    if (!sec->days.empty() && x.date <= sec->days.back().date)
      return *why = "days must ascend: " + tok[1] + " after " + std::to_string(sec->days.back().date), false;
    day_fields(rd, x);
    if (!fl.finish(why)) return false;
    sec->days.push_back(x);
  } else {
    *why = "unknown item " + item;
    return false;
  }
  return true;
}

// The securities, each a block of its lines, held or streamed; spill(n) is
// given the text once it holds n bytes or more.
void format_stock(const Description& d, std::string* out, const std::function<void(size_t)>& spill) {
  std::string& o = *out;
  // The visitor appends to the same string as the literal text around it, which keeps the words,
  // fields and line ends in order.
  WriteFields w{&o};
  for_each_security(d, [&](const Security& s) {
    o += "security ";
    o += std::to_string(s.permno);
    o += "\nheader";
    stock_header_fields(w, s);
    o += '\n';
    for (const Name& n : s.names) {
      o += "name";
      stock_name_fields(w, n);
      o += '\n';
    }
    for (const Dist& x : s.dists) {
      o += "dist";
      dist_fields(w, x);
      o += '\n';
    }
    for (const Share& x : s.shares) {
      o += "share";
      share_fields(w, x);
      o += '\n';
    }
    for (const Delist& x : s.delists) {
      o += "delist";
      delist_fields(w, x);
      o += '\n';
    }
    // Days are written in the order they are held, which must be ascending for parse_stock_item to
    // accept the text again.
    for (const Day& x : s.days) {
      o += "day ";
      o += std::to_string(x.date);
      day_fields(w, x);
      o += '\n';
    }
    o += "end\n";
    // Called once per security with a threshold of 1048576 bytes, and only after the end line, so
    // text handed on at this point stops at a block boundary. Since the callback may take the text
    // away, the loop keeps no position in the string from one security to the next.
    spill(size_t(1) << 20);
    return 0;
  });
}

}  // namespace lines
}  // namespace kevr_dbb
