// Applying parsed print-tool options to the options record: the data to
// print, the wanted-module mask, the key, the date range, the adjustment and
// index-level settings, the input and output files and the output format; the
// defaults and their clearing; the chosen time-series items.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_stkopt.h"
#include "kevr_subset_files.h"

namespace {

// Turns pairs of one-letter codes and value texts into the state of one KEVR_STKOPT record, and
// adds up in modmask the module bits the chosen output needs. kevr_stkopt_default must run on the
// record before kevr_stkopt_set; it arms defaults_flag, and the first data code then calls
// kevr_stkopt_undefault, so an explicit choice replaces the default selection instead of adding to
// it. Each code is tried against the header table, the item table and last a switch; item codes
// also append a node through kevr_stkopt_tsparams. Conflicts between options are tested after the
// last code, so they are found whatever the order of the codes.
constexpr const char* kFn = "kevr_stkopt_set";
// The fifteen bits 1 to 16384 together; the largest single bit set here is the 16384 of code 'g'.
constexpr int kAllModules = 32767;
constexpr int kHeadEvents = 1 | 2;

// Copies at most the room of dst less one character, NUL-terminated.
template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
  // strnlen stops after N - 1 characters, so a long text is cut and never overruns dst: with N =
  // 4, "stdin" gives n = 3 and dst holds "std".
  const size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Closes a stream the record opened (never a standard one).
void close_own(FILE** fp) {
  // *fp still holds the closed stream afterwards, so a caller must store another stream there
  // before anything uses it.
  if (*fp != nullptr && *fp != stdin && *fp != stdout && *fp != stderr) std::fclose(*fp);
}

void free_items(KEVR_STKOPT* opt) {
  for (KEVR_STKOPT_TS* t = opt->items; t != nullptr;) {
    // The link is read before the node is freed, as it can't be read afterwards.
    KEVR_STKOPT_TS* next = t->next;
    std::free(t);
    t = next;
  }
  opt->items = nullptr;
}

// The codes of data options: the first of them ends the default selection.
bool data_option(char c) { return c != '\0' && std::strchr("aBbcdegHhijkLNnoPpqrSstuVvWwXxyz", c) != nullptr; }

// Column formats of the items, by the output format.
struct Formats {
  const char* ret;
  int ret_width;
  const char* vol;
  int vol_width;
};
// Each format carries its width a second time as a number, and the two must agree: "%11.6f" goes
// with 11.
Formats formats_of(int outfmt) {
  if (outfmt == 2) return {"%11.6f", 11, "%10d", 10};
  return {"%12.6f", 12, "%12d", 12};  // 80-character columns, and /fc
}
constexpr const char* kPriceFmt = "%12.5f";
constexpr int kPriceWidth = 12;

// A time-series option: its flag, the item it chooses and its module bits.
struct Item {
  char code;
  // A pointer to member, so that one loop can set a different flag of the record for each row.
  int KEVR_STKOPT::*flag;
  const char* daily;    // item name in a daily database
  const char* monthly;  // and in a monthly one
  int type;             // 1 float, 2 integer
  enum Fmt { PRICE, RETURN, VOLUME, SHARES, TRADES } fmt;
  int bits;
  const char* fail_daily;
  const char* fail_monthly;
};
// The name stored depends on the record's frequency: code 'V' chooses EXCHPRC in a daily record
// and SPREAD in a monthly one, with the same flag and bits. A code must not also stand in
// kHeaderFlags, which is searched first and would take it.
const Item kItems[] = {
    {'p', &KEVR_STKOPT::pp_flag, "PRICES", "PRICES", 1, Item::PRICE, 16, "kevr_stkopt_set(/pp)", "kevr_stkopt_set(/pp)"},
    {'r', &KEVR_STKOPT::pr_flag, "RETURNS", "RETURNS", 1, Item::RETURN, 32, "kevr_stkopt_set(/pr)",
     "kevr_stkopt_set(/pr)"},
    {'x', &KEVR_STKOPT::px_flag, "RETX", "RETX", 1, Item::RETURN, 1024, "kevr_stkopt_set(/px)", "kevr_stkopt_set(/px)"},
    {'z', &KEVR_STKOPT::ps_flag, "SHARES", "SHARES", 2, Item::SHARES, 1 | 2 | 16, "kevr_stkopt_set(/ps)",
     "kevr_stkopt_set(/ps)"},
    {'v', &KEVR_STKOPT::pv_flag, "VOLUME", "VOLUME", 2, Item::VOLUME, 64, "kevr_stkopt_set(/pv)", "kevr_stkopt_set(/pv)"},
    {'u', &KEVR_STKOPT::pl_flag, "BIDLOW", "BIDLOW", 1, Item::PRICE, 4, "kevr_stkopt_set(/pl)", "kevr_stkopt_set(/pl)"},
    {'t', &KEVR_STKOPT::ph_flag, "ASKHIGH", "ASKHIGH", 1, Item::PRICE, 8, "kevr_stkopt_set(/ph)",
     "kevr_stkopt_set(/ph)"},
    {'w', &KEVR_STKOPT::pb_flag, "BID", "BID", 1, Item::PRICE, 256, "kevr_stkopt_set(/pb)", "kevr_stkopt_set(/pb)"},
    {'o', &KEVR_STKOPT::po_flag, "ASK", "ASK", 1, Item::PRICE, 512, "kevr_stkopt_set(/pa)", "kevr_stkopt_set(/pa)"},
    {'V', &KEVR_STKOPT::p2_flag, "EXCHPRC", "SPREAD", 1, Item::PRICE, 2048, "kevr_stkopt_set(/p2 d)",
     "kevr_stkopt_set(/p2)"},
    {'k', &KEVR_STKOPT::pa_flag, "OPENPRC", "ALTPRC", 1, Item::PRICE, 8192, "kevr_stkopt_set(/po d)",
     "kevr_stkopt_set(/po)"},
    {'y', &KEVR_STKOPT::pn_flag, "NUMTRD", "ALTPRCDT", 2, Item::TRADES, 4096, "kevr_stkopt_set(/pn)",
     "kevr_stkopt_set(/pn)"},
};

// The options that set a flag and the module bits of the header and events.
struct FlagOption {
  char code;
  int KEVR_STKOPT::*flag;
};
// Every row adds the same two bits, kHeadEvents, so the table needs no mask column.
const FlagOption kHeaderFlags[] = {{'S', &KEVR_STKOPT::de_flag}, {'d', &KEVR_STKOPT::di_flag},
                                   {'h', &KEVR_STKOPT::hh_flag}, {'e', &KEVR_STKOPT::hn_flag},
                                   {'i', &KEVR_STKOPT::in_flag}, {'n', &KEVR_STKOPT::n_flag},
                                   {'N', &KEVR_STKOPT::xn_flag}, {'a', &KEVR_STKOPT::an_flag},
                                   {'q', &KEVR_STKOPT::q_flag},  {'s', &KEVR_STKOPT::sh_flag},
                                   {'B', &KEVR_STKOPT::sa_flag}};

// Opens `name` as the record's input or output stream in place of the one it
// holds; on failure the standard stream takes its place.
bool switch_stream(FILE** fp, char (&name)[KEVR_STKOPT_NAMELEN], const char* path, const char* mode,
                   FILE* standard, const char* standard_name) {
  // The old stream is closed before the new one is opened, so pending output is flushed even when
  // both have the same path. The standard stream is stored at once, so no path out of here leaves
  // the closed stream in the record.
  close_own(fp);
  *fp = standard;
  copy_text(name, path);
  FILE* f = kevr_file_fopen(path, mode);
  if (f == nullptr) {
    // The name was already set to the path, so it is put back to match the standard stream now in
    // use.
    copy_text(name, standard_name);
    kevr_errprintf(999, 0, 103, 0, "kevr_file_fopen");
    return false;
  }
  *fp = f;
  return true;
}

void to_standard(FILE** fp, char (&name)[KEVR_STKOPT_NAMELEN], FILE* standard, const char* standard_name) {
  close_own(fp);
  *fp = standard;
  copy_text(name, standard_name);
}

// Parses a range-list argument into *list in place of the list it holds.
bool load_list(KEVR_RNGLIST** list, const char* text) {
  kevr_subset_detail::free_list(list);
  if (kevr_util_parse_rnglist(list, text) == 0) return true;
  // Frees whatever nodes the failed parse had already linked, so that no half-read list is kept.
  kevr_subset_detail::free_list(list);
  return false;
}

}  // namespace

// Closes and frees what the record holds, so the record must be zero-filled or come from earlier
// calls; one with indeterminate pointers would have them closed and freed. Returns 0, or -1 for a
// null record.
int kevr_stkopt_default(KEVR_STKOPT* opt) {
  if (opt == nullptr) return -1;
  // What the record holds goes before the defaults take its place.
  close_own(&opt->input);
  close_own(&opt->output);
  free_items(opt);
  kevr_subset_detail::free_list(&opt->group_list);
  kevr_subset_detail::free_list(&opt->port_list);
  opt->lead_flag = 0;
  for (int& f : opt->db_flags) f = 1;
  // Arms the switch to an explicit selection: the next data code handled by kevr_stkopt_set clears
  // the defaults first.
  opt->defaults_flag = 1;
  opt->dd_flag = opt->dx_flag = opt->adj_flag = opt->du_flag = opt->de_flag = opt->di_flag = 0;
  opt->dr_flag = opt->ds_flag = opt->dtrange_flag = opt->port_flag = 0;
  opt->daily_flag = 1;
  opt->monthly_flag = 0;
  opt->outfmt = 0;
  opt->prompt_level = 3;
  opt->group_flag = opt->hr_flag = 0;
  opt->hh_flag = 1;
  opt->hn_flag = 0;
  opt->id_flag = 0;
  opt->ie_flag = 1;
  opt->in_flag = opt->j_flag = opt->l_flag = 0;
  opt->m_flag = 1;
  opt->n_flag = opt->po_flag = opt->pb_flag = opt->pn_flag = opt->ps_flag = opt->pv_flag = 0;
  opt->pl_flag = opt->ph_flag = opt->pp_flag = opt->q_flag = opt->pr_flag = opt->pa_flag = opt->px_flag = 0;
  opt->sh_flag = opt->sa_flag = opt->seq_flag = opt->xn_flag = opt->an_flag = 0;
  opt->begdt = opt->enddt = 0;
  opt->adjdt = 0;
  opt->begind = 0;
  opt->endind = 999999999;
  opt->factor_kind = 0;
  // Names and streams are set as pairs; code that changes a stream has to change its name too.
  copy_text(opt->input_name, "stdin");
  copy_text(opt->input2_name, "stdin");
  copy_text(opt->output_name, "stdout");
  copy_text(opt->errfile_name, "stderr");
  opt->input2 = stdin;
  opt->input = stdin;
  opt->errout = stderr;
  opt->output = stdout;
  opt->key_kind = 0;
  // Bits 1 and 2, which give 3, the same mask a header code such as 'h' adds; it goes with hh_flag
  // being 1 above.
  opt->modmask = kHeadEvents;
  for (void*& p : opt->reserved) p = nullptr;
  // Must fall together with the item list freed above, since the closing tests of kevr_stkopt_set
  // read items_flag and not the list.
  opt->items2_flag = opt->items_flag = 0;
  return 0;
}

// Clears the data selection and the mask but leaves the streams, dates, output format, frequency
// and item list alone. With defaults_flag at 0 it isn't called again until the defaults are
// restored. From the defaults, code 'p' takes modmask from 3 to 0 here, and its own bit then makes
// it 16.
KEVR_STKOPT* kevr_stkopt_undefault(KEVR_STKOPT* opt) {
  if (opt == nullptr) return nullptr;
  opt->lead_flag = opt->defaults_flag = 0;
  opt->dd_flag = opt->dx_flag = opt->de_flag = opt->di_flag = opt->dr_flag = opt->ds_flag = 0;
  opt->group_flag = opt->hr_flag = opt->hh_flag = opt->hn_flag = opt->in_flag = opt->j_flag = opt->n_flag = 0;
  opt->po_flag = opt->pb_flag = opt->pn_flag = opt->ps_flag = opt->pv_flag = opt->pl_flag = opt->ph_flag = 0;
  opt->pp_flag = opt->q_flag = opt->pr_flag = opt->pa_flag = opt->px_flag = opt->sh_flag = opt->sa_flag = 0;
  opt->xn_flag = opt->an_flag = 0;
  opt->modmask = 0;
  return opt;
}

// Appends one item to the list, keeping the order in which items were asked for. A name already
// listed is reported on stderr but returns 0, so repeating an option doesn't fail the run; -1
// means a null argument or no memory.
int kevr_stkopt_tsparams(KEVR_STKOPT* opt, const char* name, int type, const char* format, int width) {
  static const char* const fn = "kevr_stkopt_tsparams";
  if (opt == nullptr || name == nullptr || format == nullptr) return -1;
  KEVR_STKOPT_TS* last = nullptr;
  for (KEVR_STKOPT_TS* t = opt->items; t != nullptr; t = t->next) {
    if (std::strncmp(t->name, name, sizeof t->name) == 0) {
      std::fprintf(stderr, "duplicate option: %s.\n\n", name);
      return 0;
    }
    // Ends up at the tail, or stays null for an empty list, so the one walk serves both the
    // duplicate test and the append.
    last = t;
  }
  // calloc leaves the new node's next null and its count 0, which the walk above and the counting
  // below rely on.
  auto* node = static_cast<KEVR_STKOPT_TS*>(std::calloc(1, sizeof(KEVR_STKOPT_TS)));
  if (node == nullptr) {
    std::fprintf(stderr, "Error: can't malloc the temp_opt in %s", fn);
    return -1;
  }
  copy_text(node->name, name);
  copy_text(node->format, format);
  node->width = width;
  node->type = type;
  if (last == nullptr) opt->items = node;
  else last->next = node;
  // The length of the whole list is kept in the first node only; this comes after linking because
  // the first node may be the new one.
  ++opt->items->count;
  return 0;
}

// Applies codes[i] with values[i] for i below count and returns the resulting modmask, or -1 after
// reporting an error. It stops at the first failure without undoing anything, so the options
// before it stay applied. A count of zero or less changes nothing and returns the present mask.
int kevr_stkopt_set(KEVR_STKOPT* opt, int count, const char* codes, char (*values)[KEVR_STKOPT_VALLEN]) {
  if (opt == nullptr) {
    kevr_errprintf(1599, 1332, 101, 0, "options", kFn);
    return -1;
  }
  if (count <= 0) return opt->modmask;
  if (codes == nullptr || values == nullptr) {
    kevr_errprintf(1599, 1332, 101, 0, "codes|values", kFn);
    return -1;
  }
  // Taken once from the outfmt the record has on entry, whereas the frequency is read afresh for
  // each item below.
  const Formats f = formats_of(opt->outfmt);
  for (int i = 0; i < count; ++i) {
    const char c = codes[i];
    const char* v = values[i];
    // Must come before the code is applied, or the clearing would wipe the flag and bits just set.
    if (opt->defaults_flag != 0 && data_option(c)) kevr_stkopt_undefault(opt);

    bool done = false;
    for (const FlagOption& fo : kHeaderFlags) {
      if (fo.code != c) continue;
      opt->*fo.flag = 1;
      opt->modmask |= kHeadEvents;
      done = true;
    }
    for (const Item& it : kItems) {
      if (done || it.code != c) continue;
      opt->*it.flag = 1;
      opt->items_flag = opt->items2_flag = 1;
      // Item names follow the frequency in force at this point, so 'M' or 'f' has to come before
      // the items it is meant for.
      const bool monthly = opt->monthly_flag != 0;
      const char* format = kPriceFmt;
      int width = kPriceWidth;
      switch (it.fmt) {
        case Item::PRICE: break;
        case Item::RETURN: format = f.ret, width = f.ret_width; break;
        case Item::VOLUME: format = f.vol, width = f.vol_width; break;
        case Item::SHARES: format = "%9d", width = 9; break;
        case Item::TRADES: format = "%8d", width = 8; break;
      }
      if (kevr_stkopt_tsparams(opt, monthly ? it.monthly : it.daily, it.type, format, width) != 0) {
        kevr_errprintf(999, 50, 103, 0, monthly ? it.fail_monthly : it.fail_daily);
        return -1;
      }
      // Bits are only added: 'p' and then 'v' from an empty mask give 16 and then 80.
      opt->modmask |= it.bits;
      done = true;
    }
    if (done) continue;

    switch (c) {
      case '1':
        copy_text(opt->dbdir, v);
        opt->db_flags[0] = 0;
        break;
      case '8': {
        static const struct {
          const char* word;
          int kind;
        } kKeys[] = {{"permno", 0}, {"permco", 1}, {"cusip", 2}, {"hcusip", 4}, {"siccd", 8}, {"ticker", 16}};
        bool found = false;
        // The match is exact and case-sensitive; an unknown word leaves key_kind as it was and
        // fails the call.
        for (const auto& k : kKeys) {
          if (std::strcmp(k.word, v) != 0) continue;
          opt->key_kind = k.kind;
          found = true;
        }
        if (!found) {
          kevr_errprintf(9999, 1122, 101, 0, kFn);
          return -1;
        }
        break;
      }
      // Throws away everything earlier codes chose, including items and opened streams; the codes
      // after it start from the defaults again.
      case 'G': kevr_stkopt_default(opt); break;
      // This case and the next three each clear the other three flags, so of several such codes
      // the last one wins, though the module bits of the earlier ones stay in the mask.
      case 'P':
        opt->dd_flag = 1;
        opt->dr_flag = opt->ds_flag = opt->dx_flag = 0;
        opt->m_flag = 1;
        opt->modmask |= 4 | 8 | 16 | 32 | 64;
        break;
      case 'b':
        opt->dr_flag = 1;
        opt->dd_flag = opt->ds_flag = opt->dx_flag = 0;
        opt->modmask |= 1 | 2 | 16;
        break;
      case 'c':
        opt->ds_flag = 1;
        opt->dd_flag = opt->dr_flag = opt->dx_flag = 0;
        opt->m_flag = 1;
        if (kevr_stkopt_lvl_params(&opt->base_date, &opt->base_amount, values[i]) != 0) {
          kevr_errprintf(9999, 51, 101, 0, "kevr_stkopt_lvl_params", "opt_set_options");
          return -1;
        }
        opt->modmask |= 1 | 2 | 16 | 32 | 1024;
        break;
      case 'X':
        opt->dx_flag = 1;
        opt->dd_flag = opt->dr_flag = opt->ds_flag = 0;
        opt->modmask |= 1 | 2 | 16 | 32;
        break;
      case 'R':
        opt->adj_flag = 1;
        opt->m_flag = 1;
        if (kevr_stkopt_adj(&opt->adjdt, &opt->factor_kind, values[i]) != 0) {
          kevr_errprintf(1594, 51, 101, 0, "kevr_stkopt_adj", kFn);
          return -1;
        }
        // 127 is the seven lowest bits, 1 to 64.
        opt->modmask |= 127;
        break;
      // Takes back the settings of 'R' but not its module bits, which remain in modmask.
      case 'U':
        opt->adj_flag = 0;
        opt->du_flag = 1;
        opt->adjdt = 0;
        opt->factor_kind = 0;
        break;
      case 'D': {
        opt->dtrange_flag = 1;
        // Parsed into locals first, so a range that can't be read leaves the record's dates as
        // they were.
        int b = 0, e = 0;
        if (kevr_stkopt_dtrng(&b, &e, values[i]) != 0) {
          kevr_errprintf(1596, 51, 101, 0, "kevr_stkopt_dtrng", kFn);
          return -1;
        }
        opt->req_begdt = opt->begdt = b;
        opt->req_enddt = opt->enddt = e;
        opt->beg_copies[0] = opt->beg_copies[1] = b;
        opt->end_copies[0] = opt->end_copies[1] = e;
        break;
      }
      case 'W':
        opt->hi_flag = 1;
        opt->modmask |= kAllModules;
        break;
      case 'L':
        opt->hr_flag = 1;
        opt->m_flag = 1;
        opt->modmask |= kAllModules;
        break;
      case 'j':
        opt->j_flag = 1;
        // The same bits as the BID, ASK and NUMTRD items; together with monthly data this option
        // is refused by the closing tests.
        opt->modmask |= 256 | 512 | 4096;
        break;
      case 'Z':
        opt->id_flag = 1;
        opt->ie_flag = 0;
        break;
      case 'J':
        opt->ie_flag = 1;
        opt->id_flag = 0;
        break;
      case 'l':
        opt->l_flag = 1;
        opt->m_flag = 0;
        break;
      case 'm':
        opt->m_flag = 1;
        opt->l_flag = 0;
        break;
      case 'C': opt->outfmt = 1; break;
      case 'F': opt->outfmt = 0; break;
      case 'Q': opt->outfmt = 2; break;
      case 'f':
        opt->daily_flag = 1;
        opt->monthly_flag = 0;
        break;
      case 'M':
        opt->monthly_flag = 1;
        opt->daily_flag = 0;
        break;
      case 'Y': opt->prompt_level = 4; break;
      case 'g':
        opt->group_flag = 1;
        if (!load_list(&opt->group_list, v)) {
          kevr_errprintf(3669, 50, 103, 0, "kevr_stkopt_set(grouptype_list");
          return -1;
        }
        opt->modmask |= 16384;
        break;
      case 'H':
        opt->port_flag = 1;
        if (!load_list(&opt->port_list, v)) {
          kevr_errprintf(3669, 50, 103, 0, "kevr_stkopt_set(porttype_list)");
          return -1;
        }
        opt->modmask |= 128;
        break;
      case 'I':
        // A file that can't be opened fails the call, but the record is left usable, reading from
        // stdin.
        if (!switch_stream(&opt->input, opt->input_name, v, "r", stdin, "stdin")) return -1;
        break;
      case 'K': to_standard(&opt->input, opt->input_name, stdin, "stdin"); break;
      case 'O':
        if (!switch_stream(&opt->output, opt->output_name, v, "w", stdout, "stdout")) return -1;
        break;
      case 'T': to_standard(&opt->output, opt->output_name, stdout, "stdout"); break;
      case 'E': copy_text(opt->errfile_name, v); break;
      case 'A':
        opt->seq_flag = 1;
        opt->id_flag = 1;
        opt->ie_flag = 0;
        // Only the name changes here; the input stream itself is left in place.
        copy_text(opt->input_name, "NULL");
        break;
      default:
        kevr_errprintf(1599, 1122, 101, 0, kFn);
        return -1;
    }
  }

  // These tests read the record's flags and not the codes, so a conflict with an option set by an
  // earlier call is found too. The flags stay set when a test fails.
  if (opt->sh_flag != 0 && opt->sa_flag != 0) {
    kevr_errprintf(1600, 2175, 101, 0, "option /sh and /sa can't be used at the same time", kFn);
    return -1;
  }
  // The flags are 0 or 1, so the sum counts the options chosen.
  const int series_options = opt->dd_flag + opt->dr_flag + opt->dx_flag + opt->ds_flag;
  // One message serves three conflicts: daily with monthly, more than one series option, and
  // monthly with j_flag.
  if ((opt->daily_flag != 0 && opt->monthly_flag != 0) || series_options > 1 ||
      (opt->monthly_flag != 0 && opt->j_flag != 0)) {
    kevr_errprintf(1601, 2175, 101, 0, "Can only have one of dd, dr, dx, and ds options", kFn);
    return -1;
  }
  // dd_flag is left out on purpose of the rule: codes 'p' and 'P' pass together, while 'p' and 'b'
  // set items_flag and dr_flag and return -1.
  if (opt->items_flag != 0 && (opt->dx_flag != 0 || opt->ds_flag != 0 || opt->dr_flag != 0)) {
    std::fputs("Can have /p options only without /dr/dx or /ds \n", opt->output != nullptr ? opt->output : stdout);
    kevr_errprintf(1601, 2175, 101, 0, "Can have /p options only without /dr/dx or /ds", kFn);
    return -1;
  }
  return opt->modmask;
}
