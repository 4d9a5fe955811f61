// The test-database builder: a readable text description of securities (or a
// deterministic generator of one), the library directory a database needs
// (kevrdb_init.dat and the message file), and the building of a stock root
// from a description through the library's own write side.
//
// Description text, one item per line; '#' starts a comment; values of the
// form key=value, texts with blanks in double quotes:
//   calendar 19980102 19980105 ...      trading days (may repeat, in order)
//   weekdays 19980102 250               that many weekdays from the first date
//   security 10001
//   header permco=20001 exchcd=1 shrcd=10 siccd=3571 begdt=... enddt=...
//          dlstcd=100 cusip=12345678 comnam="ACME WIDGETS" ticker=ACME
//   name namedt=... nameenddt=... shrcd=10 exchcd=1 siccd=3571 ncusip=...
//        ticker=ACME comnam="ACME WIDGETS" shrcls=A
//   dist distcd=1232 divamt=0.25 facpr=0 facshr=0 dclrdt=... exdt=...
//        rcrddt=... paydt=... acperm=0 accomp=0
//   share shrout=1000 shrsdt=... shrsenddt=... shrflg=0
//   delist dlstdt=... dlstcd=100 nwperm=0 nwcomp=0 nextdt=0 dlamt=0
//          dlretx=0 dlprc=0 dlpdt=0 dlret=0
//   day 19980102 prc=10.5 ret=0.01 vol=1200 bidlo=10.1 askhi=10.9
//       bid=10.4 ask=10.6 retx=0.01 numtrd=12 altprc=10.5
//   end
// The header's PERMCO is stored in hdr_num1 and the name record's in nm_num1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kevr_dbb {

struct Name {
  int namedt = 0, nameenddt = 0, shrcd = 0, exchcd = 0, siccd = 0;
  std::string ncusip, ticker, comnam, shrcls;
};
struct Dist {
  int distcd = 0;
  float divamt = 0, facpr = 0, facshr = 0;
  int dclrdt = 0, exdt = 0, rcrddt = 0, paydt = 0, acperm = 0, accomp = 0;
};
struct Share {
  int shrout = 0, shrsdt = 0, shrsenddt = 0, shrflg = 0;
};
struct Delist {
  int dlstdt = 0, dlstcd = 0, nwperm = 0, nwcomp = 0, nextdt = 0;
  float dlamt = 0, dlretx = 0, dlprc = 0;
  int dlpdt = 0;
  float dlret = 0;
};
// One trading day of a security; fields left unset hold the missing codes.
struct Day {
  int date = 0;
  float prc = 0.0f, ret = -99.0f, bidlo = 0.0f, askhi = 0.0f, bid = 0.0f, ask = 0.0f, retx = -99.0f,
        altprc = 0.0f;
  int vol = -99, numtrd = -99;
};
struct Security {
  int permno = 0, permco = 0, exchcd = 0, shrcd = 0, siccd = 0, begdt = 0, enddt = 0, dlstcd = 0;
  std::string cusip, comnam, ticker;
  std::vector<Name> names;
  std::vector<Dist> dists;
  std::vector<Share> shares;
  std::vector<Delist> delists;
  std::vector<Day> days;  // in date order, every date a trading day
};
struct Description {
  std::vector<int> calendar;  // trading days, ascending
  std::vector<Security> securities;
};

// Parses a description; 0, or -1 with a message naming the line in *err.
int parse(const std::string& text, Description* out, std::string* err);
// The text of a description, in the form parse reads.
std::string format(const Description& d);
// `nsec` securities over `ndays` weekdays from 19800102, with splits,
// dividends, name changes, delistings and missing codes; the same arguments
// give the same description on every host.
Description generate(int nsec, int ndays, uint32_t seed);
// `count` weekdays from `first` (a YYYYMMDD date; moved to a weekday).
std::vector<int> weekdays(int first, int count);

// What the init file describes.
struct InitOptions {
  int maxroots = 8;
  int maxkeys = 200000;
  int daily_periods = 30000;   // capacity of daily series and the daily calendar
  int monthly_periods = 1500;  // of monthly series and the monthly calendar
};
// The text of kevrdb_init.dat for stock set types 10 (daily) and 20 (monthly):
// their modules, module and object types, calendars 100 and 101, and the
// secondary indexes 1 PERMCO, 2 CUSIP, 3 HCUSIP, 4 SICCD, 6 TICKER.
std::string init_file_text(const InitOptions& opt = InitOptions());
// Writes libdir/kevrdb_init.dat and copies the message file `msgfile` to
// libdir/kevr_error_msg.dat (when msgfile is not empty). 0, or -1 with *err.
int write_libdir(const std::string& libdir, const std::string& msgfile, const InitOptions& opt,
                 std::string* err);

// Builds set `setid` (10) of the root in `rootdir` from the description: the
// root and set with all fifteen modules, the daily calendar, every security,
// and the five secondary indexes, in one write session. The library must be
// able to initialise (KEVR_LIB naming a directory written by write_libdir).
// 0, or -1 with *err.
int build(const std::string& rootdir, const Description& d, int setid, std::string* err);

}  // namespace kevr_dbb
