// The lines of merged companies in a description: the currency, refcode,
// refnum and exrate lines, the master, security, link, item, value and
// currency-code lines of a merged block, and their output.
#include "dbb_describe_lines.h"

namespace kevr_dbb {

// Value and curcd lines accept only these names for module=. The extent is written out, so it must
// match the count of names: a spare slot would be a null pointer, which the searches below would
// compare with a std::string.
const char* const kZmbItemModuleNames[25] = {
    "des_ann", "des_qtr", "bal_ann", "is_ann",    "cf_ann",    "pn_ann", "oth_ann", "bal_qtr", "is_qtr",
    "pn_qtr",  "oth_qtr", "is_ytd",  "cf_ytd",    "pn_ytd",    "oth_ytd", "all_sa", "adsprate", "amkt",
    "imkt",    "spind_mth", "spind_dly", "audit", "bnk_ann",   "bnk_qtr", "bnk_ytd"};

namespace lines {

namespace {

// Merged companies: the master line's fields after its kind, security,
// link, item, value and currency-code lines, and the exchange rates.
template <class V, class X>
void merged_master_fields(V& v, X& x) {
  // One template serves both directions: the parser passes ReadFields with a mutable company,
  // format_zmb passes WriteFields with a const one. Names, order and widths therefore stay the
  // same in both. kind= is handled by the callers, because it is stored as the flag index.
  v.i("fyear1", x.fyear1);
  v.i("fyear2", x.fyear2);
  v.i("begdt", x.begdt);
  v.i("enddt", x.enddt);
  v.s("conm", x.conm, 68);
  v.i_opt("permco", x.permco);
  v.i_opt("sic", x.sic);
}
template <class V, class X>
void merged_security_fields(V& v, X& x) {
  v.i("seq", x.seq);
  v.s("iid", x.iid, 4);
  v.i_opt("permno", x.permno);
  v.s_opt("cusip", x.cusip, 16);
  v.s_opt("ticker", x.ticker, 16);
}
template <class V, class X>
void merged_link_fields(V& v, X& x) {
  v.i("linkdt", x.linkdt);
  v.i("linkenddt", x.linkenddt);
  v.i("permno", x.permno);
  v.i_opt("permco", x.permco);
  v.s("iid", x.iid, 4);
  v.s("type", x.type, 4);
  v.s("prim", x.prim, 4);
}
// An item line's fields after its date; `given` says whether value= was.
template <class V, class X, class B>
void merged_item_fields(V& v, X& x, B& given) {
  // The parser passes a flag that starts false, the writer a constant true, which is why the
  // flag's type is a template parameter.
  v.i("series", x.series);
  v.d_req("value", given, x.value);
}
// A value line; `kind` is the series' kind as written ("int", or empty for
// the default double).
template <class V, class X, class S, class B>
void merged_value_fields(V& v, X& x, S& kind, B& given) {
  v.s("module", x.module, 12);
  v.s_opt("kind", kind, 8);
  v.i("period", x.period);
  v.i("series", x.series);
  v.d_req("value", given, x.value);
}
// A curcd line (`item_module`) or a seccurcd line's fields after its date.
template <class V, class X>
void currency_code_fields(V& v, X& x, bool item_module) {
  // A curcd line is identified by module and period, a seccurcd line by the date its caller
  // handles, so only the first has these two fields.
  if (item_module) {
    v.s("module", x.module, 12);
    v.i("period", x.period);
  }
  v.i("series", x.series);
  v.s("code", x.code, 4);
}
template <class V, class X>
void exrate_fields(V& v, X& x) {
  v.s("code", x.code, 4);
  v.d_opt("daily", x.has_daily, x.daily);
  v.d_opt("m1", x.has_m1, x.m1);
  v.d_opt("m12", x.has_m12, x.m12);
}


// A key of a secondary index: 0 (none) or above.
bool key_ok(const char* k, int v, std::string* why) {
  if (v >= 0) return true;
  *why = "bad value of " + std::string(k) + "=" + std::to_string(v) + ": keys are 0 (none) or above";
  return false;
}

// A currency code (one to three characters) of a merged company: "curcd
// module=M period=P [series=S] code=C" for an item module's text series,
// "seccurcd DATE [series=S] code=C" for the securities' monthly codes.
bool parse_merged_currency_code(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                                ZmbCompany* c, std::string* why) {
  ZmbCurrencyCode x;
  // The date belongs to seccurcd alone, and module= to curcd alone. Since a curcd line must name a
  // listed module, an empty module in a stored entry marks it as a seccurcd one; the date check
  // below and format_zmb rely on that.
  const bool sec = item == "seccurcd";
  if (sec && !line_date(tok, &x.date, why)) return false;
  ReadFields rd{fl};
  currency_code_fields(rd, x, !sec);
  if (!fl.finish(why)) return false;
  if (x.code.empty()) {
    *why = item + " without code=";
    return false;
  }
  if (!sec && std::find(std::begin(kZmbItemModuleNames), std::end(kZmbItemModuleNames), x.module) ==
                  std::end(kZmbItemModuleNames)) {
    *why = "bad value of module=" + x.module + ": an item module such as des_ann or des_qtr";
    return false;
  }
  // The period is checked for curcd only, and the series has an upper bound for seccurcd only.
  // With period=0 and series=0 on a curcd line the message names the period, which is tested
  // first.
  if ((!sec && x.period < 1) || x.series < 1 || (sec && x.series > kZmbCodeItems)) {
    *why = sec ? "bad value of series=" + std::to_string(x.series) + ": the securities' codes are series 1 to " +
                     std::to_string(kZmbCodeItems)
               : std::string("bad value of ") + (x.period < 1 ? "period" : "series") +
                     ": periods and series count from 1";
    return false;
  }
  // Dates are compared within one series, so the lines of different series may interleave. An
  // equal date is refused too: 19800131 cannot follow 19800131 in series 1. Curcd lines are not
  // compared.
  for (const ZmbCurrencyCode& o : c->currency_codes)
    if (sec && o.module.empty() && o.series == x.series && x.date <= o.date) {
      *why = "seccurcd dates must ascend: " + tok[1] + " after " + std::to_string(o.date);
      return false;
    }
  c->currency_codes.push_back(x);
  return true;
}

}  // namespace

// A row of the cross-reference file: "refcode CODE TEXT" or "refnum NUMBER
// TEXT" (the text quoted when it holds blanks).
bool parse_reference_row(const std::vector<std::string>& tok, Description* out, std::string* why) {
  // The caller must pass at least one token, since tok[0] is read before the size is tested. The
  // tests run left to right, so tok[1] and tok[2] are touched only once three tokens are known to
  // exist, and number is filled by the last test. An empty text is accepted, an empty code is not.
  const bool code = tok[0] == "refcode";
  int number = 0;
  const bool ok = tok.size() == 3 && !tok[1].empty() && tok[2].size() < 64 &&
                  (code ? tok[1].size() < 16 : to_int(tok[1], &number));
  if (!ok) {
    *why = code ? "expected refcode CODE TEXT (a code of at most 15 characters, a text of at most 63)"
                : "expected refnum NUMBER TEXT (a text of at most 63 characters)";
    return false;
  }
  if (code)
    out->zmb_refcodes.emplace_back(tok[1], tok[2]);
  else
    out->zmb_refnums.emplace_back(number, tok[2]);
  return true;
}

// "exrate DATE code=C [daily=R] [m1=R] [m12=R]": the global exchange-rate
// series of currency C (one of kZmbCurrencyCodes) at month end DATE.
bool parse_exrate(const std::vector<std::string>& tok, Fields& fl, std::vector<ZmbExrate>* out, std::string* why) {
  ZmbExrate x;
  if (!line_date(tok, &x.date, why)) return false;
  ReadFields rd{fl};
  exrate_fields(rd, x);
  if (!fl.finish(why)) return false;
  // The code must match an entry of the table exactly, so a missing or lower-case code ends here
  // as well.
  if (std::find(std::begin(kZmbCurrencyCodes), std::end(kZmbCurrencyCodes), x.code) == std::end(kZmbCurrencyCodes)) {
    *why = "bad value of code=" + x.code + ": one of USD, CAD, EUR, GBP";
    return false;
  }
  // The has_ flags tell a missing rate from a rate of zero, so m1=0 alone is enough to pass.
  if (!x.has_daily && !x.has_m1 && !x.has_m12) {
    *why = "exrate without daily=, m1= or m12=";
    return false;
  }
  // The whole list is searched because currencies may interleave; dates as YYYYMMDD integers
  // compare in calendar order.
  for (const ZmbExrate& o : *out)
    if (o.code == x.code && x.date <= o.date) {
      *why = "exrate dates must ascend per currency: " + tok[1] + " after " + std::to_string(o.date);
      return false;
    }
  out->push_back(x);
  return true;
}

// One line of a merged (ZMB) company's block.
bool parse_merged_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl, ZmbCompany* c,
                       std::string* why) {
  // Apart from master, which reads straight into the company, each kind of line fills a local
  // record and appends it only after its checks have passed, so a refused line adds nothing.
  ReadFields rd{fl};
  if (item == "master") {
    merged_master_fields(rd, *c);
    // The starting text comes from the flag the company already has. format_zmb writes kind= for
    // an index only, so a company's master line carries no kind=.
    std::string kind = c->index ? "index" : "company";
    fl.s("kind", &kind, 8);
    if (!fl.finish(why) || !range_ok("begdt", c->begdt, "enddt", c->enddt, why) || !key_ok("permco", c->permco, why) ||
        !key_ok("sic", c->sic, why))
      return false;
    if (kind != "company" && kind != "index") {
      *why = "bad value of kind=" + kind + ": company or index";
      return false;
    }
    c->index = kind == "index";
    return true;
  }
  if (item == "value") {
    ZmbModuleValue x;
    std::string kind = "double";
    // This flag tells value=0 from a line without value=, which the number alone could not.
    bool have = false;
    merged_value_fields(rd, x, kind, have);
    if (!fl.finish(why)) return false;
    if (!have) {
      *why = "value without value=";
      return false;
    }
    if (kind != "double" && kind != "int") {
      *why = "bad value of kind=" + kind + ": double or int";
      return false;
    }
    x.integer = kind == "int";
    // An integer series must fit a 32-bit int, with the bound taken symmetrically: 2147483647 and
    // -2147483647 pass, while -2147483648 and 3.5 are refused. NaN fails too, as it differs from
    // its own floor.
    if (x.integer && (x.value != std::floor(x.value) || std::fabs(x.value) > 2147483647.0)) {
      *why = "bad value of value: an integer series holds whole numbers";
      return false;
    }
    if (std::find(std::begin(kZmbItemModuleNames), std::end(kZmbItemModuleNames), x.module) ==
        std::end(kZmbItemModuleNames)) {
      *why = "bad value of module=" + x.module + ": an item module such as bal_ann or is_qtr";
      return false;
    }
    if (x.period < 1 || x.series < 1) {
      *why = "bad value of " + std::string(x.period < 1 ? "period" : "series") + ": periods and series count from 1";
      return false;
    }
    c->module_values.push_back(x);
    return true;
  }
  if (item == "link") {
    ZmbLink x;
    merged_link_fields(rd, x);
    if (!fl.finish(why) || !range_ok("linkdt", x.linkdt, "linkenddt", x.linkenddt, why) ||
        !key_ok("permno", x.permno, why) || !key_ok("permco", x.permco, why))
      return false;
    // The key check lets 0 through as "none", but a link without a permno is refused here. For
    // type= and prim= only the length is tested, and permco= may stay 0.
    if (x.linkdt <= 0 || x.permno == 0 || x.type.size() != 2 || x.prim.size() != 1) {
      *why = "a link needs linkdt=, permno=, a two-letter type= and a one-letter prim=";
      return false;
    }
    c->links.push_back(x);
    return true;
  }
  if (item == "security") {
    ZmbSecurity x;
    merged_security_fields(rd, x);
    if (!fl.finish(why) || !key_ok("permno", x.permno, why)) return false;
    if (x.seq < 1 || x.seq > kZmbSecurities) {
      *why = "bad value of seq=" + std::to_string(x.seq) + ": a company has securities 1 to " +
             std::to_string(kZmbSecurities);
      return false;
    }
    // The sequence number identifies a security within its company. Lines may come in any order of
    // seq, but no number twice.
    for (const ZmbSecurity& o : c->securities)
      if (o.seq == x.seq) {
        *why = "security seq=" + std::to_string(x.seq) + " given twice";
        return false;
      }
    c->securities.push_back(x);
    return true;
  }
  if (item == "item") {
    ZmbValue x;
    if (!line_date(tok, &x.date, why)) return false;
    bool have = false;
    merged_item_fields(rd, x, have);
    if (!fl.finish(why)) return false;
    if (!have) {
      *why = item + " without value=";
      return false;
    }
    if (x.series < 1 || x.series > kZmbItems) {
      *why = "bad value of series=" + std::to_string(x.series) + ": the items are series 1 to " +
             std::to_string(kZmbItems);
      return false;
    }
    std::vector<ZmbValue>& v = c->items;
    // The search runs backwards to the latest entry of the same series and stops there. Since
    // every earlier entry of that series passed this same test, the latest one holds its greatest
    // date, and one comparison is enough. Series may interleave.
    for (size_t i = v.size(); i-- > 0;)
      if (v[i].series == x.series) {
        if (x.date <= v[i].date) {
          *why = item + " dates must ascend: " + tok[1] + " after " + std::to_string(v[i].date);
          return false;
        }
        break;
      }
    v.push_back(x);
    return true;
  }
  if (item == "curcd" || item == "seccurcd") return parse_merged_currency_code(item, tok, fl, c, why);
  *why = "unknown item " + item + " in a company";
  return false;
}

// The currencies, the cross-reference rows, the exchange rates and the merged companies.
void format_zmb(const Description& d, std::string* out) {
  // The field functions append through w to the same string as the direct additions, so each line
  // is built in order: first its keyword and date, then its fields, then the newline.
  std::string& o = *out;
  WriteFields w{&o};
  for (const std::string& code : d.zmb_currencies) o += "currency " + code + "\n";
  // The text is quoted whether or not it holds blanks, which also keeps an empty text as a token
  // of its own.
  for (const auto& [code, text] : d.zmb_refcodes) o += "refcode " + code + " \"" + text + "\"\n";
  for (const auto& [number, text] : d.zmb_refnums) o += "refnum " + std::to_string(number) + " \"" + text + "\"\n";
  for (const ZmbExrate& x : d.zmb_exrates) {
    o += "exrate " + std::to_string(x.date);
    exrate_fields(w, x);
    o += '\n';
  }
  for (const ZmbCompany& c : d.zmb_companies) {
    o += "merged " + std::to_string(c.gvkey) + "\nmaster";
    // The parser accepts kind=company as well, but here the ordinary case is left unwritten.
    if (c.index) o += " kind=index";
    merged_master_fields(w, c);
    o += '\n';
    for (const ZmbSecurity& x : c.securities) {
      o += "security";
      merged_security_fields(w, x);
      o += '\n';
    }
    for (const ZmbLink& l : c.links) {
      o += "link";
      merged_link_fields(w, l);
      o += '\n';
    }
    for (const ZmbValue& v : c.items) {
      o += "item " + std::to_string(v.date);
      const bool given = true;
      merged_item_fields(w, v, given);
      o += '\n';
    }
    for (const ZmbModuleValue& v : c.module_values) {
      o += "value";
      // An empty kind stands for double, the parser's starting value, so only integer series need
      // the word.
      const std::string kind = v.integer ? "int" : "";
      const bool given = true;
      merged_value_fields(w, v, kind, given);
      o += '\n';
    }
    for (const ZmbCurrencyCode& x : c.currency_codes) {
      // The same test picks the keyword, the date and, in the next call, the fields: an entry with
      // module "des_ann" becomes a curcd line without a date, one with no module a seccurcd line
      // with its date.
      o += x.module.empty() ? "seccurcd " + std::to_string(x.date) : std::string("curcd");
      currency_code_fields(w, x, !x.module.empty());
      o += '\n';
    }
    o += "end\n";
  }
}

}  // namespace lines
}  // namespace kevr_dbb
