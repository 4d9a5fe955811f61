// The lines of treasury issues in a description: the treasury line, the
// master, terms, indexrec, payment and value lines of an issue block, the
// global lines, and their output.
#include "dbb_describe_lines.h"

namespace kevr_dbb {

const char* const kTrsGroupNames[kTrsGroups] = {"yield_dly", "quote_dly", "index_dly", "yield_mth",
                                                "quote_mth", "index_mth", "gdaily",    "gmonthly"};

namespace lines {

namespace {

// Treasury issues: the master, terms and indexrec lines of an issue, and
// its payments. The fields are named after the items the builder's catalog
// reads at their places (TREASNOX at byte 0 of the master, TMATDT at byte 4
// of the terms ...); `ints` are the terms' integers at bytes 16 to 55.
template <class V, class X>
void issue_master_fields(V& v, X& x) {
  static const char* const kI[6] = {"treasnox", "tseq", "mthbegdt", "mthenddt", "dlybegdt", "dlyenddt"};
  for (int i = 0; i < 6; ++i) v.i(kI[i], x.master[i]);
  v.s("tcusip", x.master_text[0], 16);
  v.s("treasno", x.master_text[1], 16);
}
template <class V, class X>
void issue_terms_fields(V& v, X& x) {
  static const char* const kI[4] = {"itreasnox", "tmatdt", "tdatdt", "titype"};
  for (int i = 0; i < 4; ++i) v.i(kI[i], x.terms[i]);
  v.ints("ints", x.terms + 4, 10);
  v.d("tcouprt", x.terms_dbl[0]);
  v.d("tpubout", x.terms_dbl[1]);
  v.s("tissuer", x.terms_text[0], 16);
  v.s("tdesc", x.terms_text[1], 16);
  v.s("tcurcd", x.terms_text[2], 4);
  v.s("tclass", x.terms_text[3], 4);
}
template <class V, class X>
void issue_index_fields(V& v, X& x) {
  static const char* const kI[3] = {"tidxno", "tidxtype", "tidxsub"};
  for (int i = 0; i < 3; ++i) v.i(kI[i], x.index[i]);
  v.s("tidxtag", x.index_code, 5);
  v.s("tidxcd", x.index_text[0], 16);
  v.s("tidxname", x.index_text[1], 64);
  v.s("tidxnote", x.index_text[2], 256);
  v.s("tidxtext", x.index_text[3], 256);
}
template <class V, class X>
void payment_fields(V& v, X& x) {
  v.i("paydt", x.paydt);
  v.i("seq", x.int_4);
  v.d("value", x.value);
}


void put_trs_value(std::string* o, const TrsValue& v) { put_d(o, ("s" + std::to_string(v.series)).c_str(), v.value); }

}  // namespace

// The treasury line: the set id and its layout.
bool parse_treasury_set(const std::vector<std::string>& tok, Fields& fl, TrsLayout* l, std::string* why) {
  int setid = 0;
  if (tok.size() < 2 || !to_int(tok[1], &setid) || setid != kTrsSetid)
    return *why = "treasury SETID (100) ...", false;
  *l = TrsLayout{};
  fl.i("payments", &l->payment_capacity);
  if (!fl.finish(why)) return false;
  if (l->payment_capacity < 2 || l->payment_capacity > 100000) return *why = "payments must be 2 to 100000", false;
  return true;
}

// The series values of a value or global line of group g: s1=, s2= ...
bool parse_trs_values(Fields& fl, int g, int date, std::vector<TrsValue>* out, std::string* why) {
  const size_t first = out->size();
  for (auto it = fl.kv.begin(); it != fl.kv.end();) {
    const std::string& key = it->first;
    TrsValue v;
    v.group = g;
    v.date = date;
    if (key.size() < 2 || key[0] != 's' || !to_int(key.substr(1), &v.series) || v.series < 1)
      return *why = "unknown field " + key + " (s1=, s2= ... name the series)", false;
    if (v.series > kTrsSeries[g])
      return *why = "series " + key + " beyond the " + std::to_string(kTrsSeries[g]) + " of " + kTrsGroupNames[g],
             false;
    if (!to_double(it->second, &v.value))
      return *why = "bad value of " + key + "=" + it->second + ": not a finite number", false;
    // Dates of a series ascend.
    for (size_t i = first; i-- > 0;) {
      const TrsValue& w = (*out)[i];
      if (w.group != v.group || w.series != v.series) continue;
      if (v.date <= w.date)
        return *why = "dates of a series must ascend: " + key + " at " + std::to_string(date), false;
      break;
    }
    out->push_back(v);
    it = fl.kv.erase(it);
  }
  return true;
}

// Items of an issue block; false with *why on a bad field.
bool parse_issue_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const TrsLayout& l, TrsIssue* x, std::string* why) {
  ReadFields rd{fl};
  if (item == "master") {
    issue_master_fields(rd, *x);
    return fl.finish(why) && range_ok("mthbegdt", x->master[2], "mthenddt", x->master[3], why) &&
           range_ok("dlybegdt", x->master[4], "dlyenddt", x->master[5], why);
  }
  if (item == "terms") {
    issue_terms_fields(rd, *x);
    return fl.finish(why);
  }
  if (item == "indexrec") {
    issue_index_fields(rd, *x);
    return fl.finish(why);
  }
  if (item == "payment") {
    TrsPayment p;
    payment_fields(rd, p);
    if (!fl.finish(why)) return false;
    if (int(x->payments.size()) >= l.payment_capacity - 1)
      return *why = "more payments than the " + std::to_string(l.payment_capacity - 1) + " the set holds", false;
    x->payments.push_back(p);
    return true;
  }
  if (item == "value") {
    int g = 0;
    while (g < kTrsItemModules && (tok.size() < 2 || tok[1] != kTrsGroupNames[g])) ++g;
    int date = 0;
    if (g == kTrsItemModules || tok.size() < 3 || !to_int(tok[2], &date))
      return *why = "expected value MODULE DATE ... (MODULE yield_dly .. index_mth)", false;
    return parse_trs_values(fl, g, date, &x->values, why);
  }
  *why = item == "issue" || item == "security" || item == "index" ? "issue without end" : "unknown item " + item;
  return false;
}


// The treasury part of a description, in the form parse reads.
void format_treasury(const Description& d, std::string* out) {
  std::string& o = *out;
  WriteFields w{&o};
  o += "treasury " + std::to_string(kTrsSetid);
  put_i(&o, "payments", d.treasury.payment_capacity);
  o += '\n';
  for (const TrsIssue& x : d.issues) {
    o += "issue " + std::to_string(x.treasno) + "\nmaster";
    issue_master_fields(w, x);
    o += "\nterms";
    issue_terms_fields(w, x);
    o += "\nindexrec";
    issue_index_fields(w, x);
    o += '\n';
    for (const TrsPayment& p : x.payments) {
      o += "payment";
      payment_fields(w, p);
      o += '\n';
    }
    for (const TrsValue& v : x.values) {
      o += std::string("value ") + kTrsGroupNames[v.group] + " " + std::to_string(v.date);
      put_trs_value(&o, v);
      o += '\n';
    }
    o += "end\n";
  }
  for (const TrsValue& v : d.globals) {
    o += std::string("global ") + (v.group == 6 ? "daily " : "monthly ") + std::to_string(v.date);
    put_trs_value(&o, v);
    o += '\n';
  }
}

}  // namespace lines
}  // namespace kevr_dbb
