// Options of the stock print tool: the user types slash options (/dd, /pp,
// /ky permco, /dt 1990-1995 ...); kevr_stkopt_parse turns the words into
// one-character option codes with their argument texts, and kevr_stkopt_set
// applies the codes to an options record: what to print, which modules of the
// database to read (the wanted-module mask it returns), the key, the date
// range, adjustment and index-level settings, the input and output files and
// the output format. Beside them: the converters of the date-range,
// adjustment and level arguments, the date range fixed against a calendar,
// the chosen time-series items, the splitting of a quoted command line and
// the help pages.
//
// The options record is the caller's and starts zero-filled; then
// kevr_stkopt_default stores the defaults. The chosen items (allocated by
// kevr_stkopt_tsparams), the group and portfolio lists and the files opened
// by /if and /of belong to the record: kevr_stkopt_default (and /da) closes
// the files and releases the items and lists before it stores the defaults,
// so it also ends the record's use; a list is released as well when the
// option that made it comes again.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "../objects/kevr_objects.h"

// Room of an option's argument text, its NUL included; a longer argument is
// refused.
inline constexpr int KEVR_STKOPT_VALLEN = 256;
// At most this many options in one parse.
inline constexpr int KEVR_STKOPT_MAXOPTS = 25;
// Room of the file names of the record, the NUL included.
inline constexpr int KEVR_STKOPT_NAMELEN = 256;
// Words kevr_stkopt_parsequote splits a line into, at most.
inline constexpr int KEVR_STKOPT_MAXWORDS = 64;

// One chosen time-series item, in a list kept in the order the options came.
struct KEVR_STKOPT_TS {
  char reserved[8];  // neither set nor read by the library
  char name[20];     // up to 19 characters
  char format[28];   // print format, up to 27 characters
  int width;         // column width
  int type;          // 1 float, 2 integer
  int count;         // the number of nodes, kept in the first node only
  KEVR_STKOPT_TS* next;
};
static_assert(std::is_standard_layout_v<KEVR_STKOPT_TS>);
static_assert(offsetof(KEVR_STKOPT_TS, name) == 8 && offsetof(KEVR_STKOPT_TS, format) == 28 &&
              offsetof(KEVR_STKOPT_TS, width) == 56 && offsetof(KEVR_STKOPT_TS, count) == 64 &&
              offsetof(KEVR_STKOPT_TS, next) == 72 && sizeof(KEVR_STKOPT_TS) == 80);

// The options record. Flags are 0 off, 1 on; the comments name the codes
// that set (+) and clear (-) them. The members kevr_stkopt_undefault clears
// are marked "u".
struct KEVR_STKOPT {
  int lead_flag;     // u
  int db_flags[50];  // all 1; code 1 (/d1) clears the first
  int defaults_flag; // 1; u; the default data selection is in force
  int dd_flag;       // /dd: +P -b -c -X; u
  int dx_flag;       // /dx: +X -P -b -c; u
  int adj_flag;      // adjusted values: +R -U
  int du_flag;       // /du: +U
  int de_flag;       // /de: +S; u
  int di_flag;       // /di: +d; u
  int dr_flag;       // /dr: +b -P -c -X; u
  int ds_flag;       // /ds: +c -P -b -X; u
  int dtrange_flag;  // a date range given: +D
  int port_flag;     // portfolio list given: +H
  int daily_flag;    // 1; +f -M
  int monthly_flag;  // +M -f
  int outfmt;        // 0 /fr, 1 /fc, 2 /fs
  int prompt_level;  // 3; 4 with /fe
  int group_flag;    // group list given: +g; u
  int hr_flag;       // /hr: +L; u
  int hh_flag;       // 1; /hh: +h; u
  int hn_flag;       // /hn: +e; u
  int hi_flag;       // /hi: +W
  int id_flag;       // +Z +A -J
  int ie_flag;       // 1; +J -Z -A
  int in_flag;       // /in: +i; u
  int j_flag;        // bids, asks and trades: +j; u
  int l_flag;        // /l: +l -m
  int m_flag;        // 1; /m: +m +P +c +R +L -l
  int n_flag;        // /n: +n; u
  int po_flag;       // +o (the word /pa); u
  int pb_flag;       // /pb: +w; u
  int pn_flag;       // /pn: +y; u
  int ps_flag;       // /ps: +z; u
  int pv_flag;       // /pv: +v; u
  int pl_flag;       // /pl: +u; u
  int ph_flag;       // /ph: +t; u
  int pp_flag;       // /pp: +p; u
  int p2_flag;       // /p2: +V
  int q_flag;        // /q: +q; u
  int pr_flag;       // /pr: +r; u
  int pa_flag;       // +k (the word /po); u
  int px_flag;       // /px: +x; u
  int sh_flag;       // /sh: +s; u
  int sa_flag;       // /sa: +B; u
  int seq_flag;      // sequential reading: +A
  int xn_flag;       // /xn: +N; u
  int an_flag;       // /an: +a; u
  int begdt;         // the date range (YYYYMMDD), 0 and 0 by default
  int enddt;
  int firstdt;       // set by kevr_stkopt_dateset
  int req_begdt;     // the range as the user asked for it (/dt)
  int req_enddt;
  int adjdt;         // adjustment date (/dj), 0 by default
  int begind;        // period indexes of the range, 0 and 999999999 by default
  int endind;
  int factor_kind;   // adjustment factor kind 0..4
  int base_date;     // index level base (/ds)
  float base_amount;
  char dbdir[KEVR_STKOPT_NAMELEN];         // /d1
  char input_name[KEVR_STKOPT_NAMELEN];    // "stdin"
  char input2_name[KEVR_STKOPT_NAMELEN];   // "stdin"
  char output_name[KEVR_STKOPT_NAMELEN];   // "stdout"
  char errfile_name[KEVR_STKOPT_NAMELEN];  // "stderr"
  FILE* input2;  // standard input
  FILE* input;   // standard input; /if, /it
  FILE* errout;  // standard error: where kevr_stkopt_dateset writes
  FILE* output;  // standard output; /of, /ot
  int key_kind;  // 0 PERMNO, 1 PERMCO, 2 header CUSIP, 4 historical CUSIP, 8 SIC code, 16 ticker
  int modmask;   // wanted modules, 3 by default; u
  int beg_copies[2];
  int end_copies[2];
  void* reserved[11];
  KEVR_RNGLIST* group_list;  // /g
  KEVR_RNGLIST* port_list;   // /dy
  KEVR_STKOPT_TS* items;     // chosen time-series items
  int items2_flag;
  int items_flag;
};
static_assert(std::is_standard_layout_v<KEVR_STKOPT>);
static_assert(offsetof(KEVR_STKOPT, db_flags) == 4 && offsetof(KEVR_STKOPT, defaults_flag) == 204 &&
              offsetof(KEVR_STKOPT, an_flag) == 380 && offsetof(KEVR_STKOPT, base_amount) == 424 &&
              offsetof(KEVR_STKOPT, dbdir) == 428 && offsetof(KEVR_STKOPT, input2) == 1712 &&
              offsetof(KEVR_STKOPT, key_kind) == 1744 && offsetof(KEVR_STKOPT, reserved) == 1768 &&
              offsetof(KEVR_STKOPT, items) == 1872 && sizeof(KEVR_STKOPT) == 1888);

// Parses `count` words into codes[i] and values[i] (room for
// KEVR_STKOPT_MAXOPTS each). `initial` is the code an unknown second letter
// after /h or /p keeps when no option came before it. The number of options,
// or -1 after a report.
int kevr_stkopt_parse(char** words, int count, char* codes, char (*values)[KEVR_STKOPT_VALLEN], void* unused,
                      int initial);
// Applies the options: the wanted-module mask, or -1 after a report; with a
// count of 0 only the current mask.
int kevr_stkopt_set(KEVR_STKOPT* opt, int count, const char* codes, char (*values)[KEVR_STKOPT_VALLEN]);
int kevr_stkopt_default(KEVR_STKOPT* opt);
KEVR_STKOPT* kevr_stkopt_undefault(KEVR_STKOPT* opt);
// Fixes the date range on the calendar of ts; 0 or -1.
int kevr_stkopt_dateset(KEVR_STKOPT* opt, KEVR_TIMESERIES* ts);
// The argument converters of /dt, /dj and /ds; 0 or -1 after a report.
int kevr_stkopt_dtrng(int* begdt, int* enddt, char* text);
int kevr_stkopt_adj(int* adjdt, int* kind, char* text);
int kevr_stkopt_lvl_params(int* date, float* amount, char* text);
// Appends a chosen item unless one of that name is there; 0, or -1 when no
// memory.
int kevr_stkopt_tsparams(KEVR_STKOPT* opt, const char* name, int type, const char* format, int width);
// Splits `line` into words (room for KEVR_STKOPT_MAXWORDS) honouring double
// quotes; the line's last character (its newline) is not read. The number of
// words, -2 when the line holds no double quote, -1 when the quotes are not
// paired or the words do not fit.
int kevr_stkopt_parsequote(const char* line, char (*words)[KEVR_STKOPT_VALLEN]);
// Writes the three help pages to out, waiting for the Enter key (or the end
// of standard input) between them.
void kevr_stkopt_help(FILE* out);
