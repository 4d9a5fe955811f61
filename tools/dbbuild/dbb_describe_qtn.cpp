// The lines of fundamentals companies in a description: the qtnset line, the
// header, name, link, annual, quarter and seg lines of a company block, and
// their output.
#include "dbb_describe_lines.h"

namespace kevr_dbb {

// The position of a word here is the number kept in QtnSegment::kind: a seg line's word is matched
// against the table on reading, and the table is indexed by that number on writing, so prod is 2
// both ways. Reordering the entries changes what a stored number means, and adding one also needs
// the loop bound and the error text in parse_company_item changed.
const char* const kQtnSegmentKinds[8] = {"cur", "src", "prod", "cust", "dtl", "itm", "naics", "geo"};

namespace lines {

namespace {

// Fundamentals companies: header, name and link lines, and a segment's
// fields after its kind.
template <class V, class X>
void company_header_fields(V& v, X& x) {
  v.i("permno", x.permno);
  v.i("permco", x.permco);
  v.i("databegdt", x.databegdt);
  v.i("dataenddt", x.dataenddt);
  v.s("coname", x.coname, 64);
  v.s("ticker", x.ticker, 8);
  v.s("cusip", x.cusip, 16);
}
// X is deduced as const when format_qtn writes and as mutable when parse_company_item reads, so
// one list of keys serves both directions.
template <class V, class X>
void company_name_fields(V& v, X& x) {
  v.i("chgdt", x.chgdt);
  v.i("chgenddt", x.chgenddt);
  v.s("coname", x.coname, 64);
  v.s("ticker", x.ticker, 8);
}
template <class V, class X>
void company_link_fields(V& v, X& x) {
  v.i("linkdt", x.linkdt);
  v.i("linkenddt", x.linkenddt);
  v.i("permno", x.permno);
  v.i("permco", x.permco);
  v.s("linktype", x.linktype, 4);
  v.s("linkprim", x.linkprim, 4);
}
// The kind is left to the callers because it is a word on the line but a number in the record,
// which the visitors cannot translate.
template <class V, class X>
void segment_fields(V& v, X& x) {
  v.i("year", x.year);
  v.i("fyr", x.fyr);
  v.i("year2", x.year2);
  v.i("number", x.number);
  v.d("value", x.value);
  v.s("text", x.text, 16);
}


// A comma-separated list of up to n values, each converted by `conv`; an
// empty entry keeps the default.
template <class T, class F>
bool value_list(Fields& fl, const char* k, size_t n, std::vector<T>* out, const T& dflt, F conv) {
  // Takes the key straight from the map, so a failure is not recorded in Fields; the caller has to
  // set *why itself. An absent key succeeds and leaves *out empty.
  auto it = fl.kv.find(k);
  if (it == fl.kv.end()) return true;
  std::string item;
  std::istringstream in(it->second);
  // "1,,3" gives three entries, the middle one the default, while "1,2," gives two, because
  // getline yields nothing after a final comma.
  while (std::getline(in, item, ',')) {
    // Tested before the entry is converted, so exactly n entries pass and the next one is refused.
    if (out->size() == n) return false;
    T v = dflt;
    if (!item.empty() && !conv(item, &v)) return false;
    out->push_back(v);
  }
  fl.kv.erase(it);
  return true;
}

}  // namespace

// The qtnset line: the calendars and the series counts of the set type.
bool parse_qtn_set(Fields& fl, QtnLayout* l, std::string* why) {
  *l = QtnLayout{};
  int quarterly[2] = {0, 0}, annual[2] = {0, 0};
  fl.ints("annual", annual, 2);
  fl.ints("quarterly", quarterly, 2);
  fl.i("items", &l->items);
  fl.i("ftnts", &l->ftnts);
  if (!fl.finish(why)) return false;
  // Without annual= the defaults of QtnLayout stay. A lone annual=1990 sets the years to 0, which
  // the range check below refuses.
  if (annual[0] != 0) {
    l->first_year = annual[0];
    l->years = annual[1];
  }
  // The quarterly calendar is only checked, not stored: with annual=1990,10 it must be 1990,40 or
  // be left out.
  if (quarterly[0] != 0 && (quarterly[0] != l->first_year || quarterly[1] != 4 * l->years))
    return *why = "the quarterly calendar covers the years of the annual one: quarterly=" +
                  std::to_string(l->first_year) + "," + std::to_string(4 * l->years),
           false;
  // The sum is the year after the last one, so 2990,10 passes with 2999 as its last year and
  // 2990,11 is refused.
  if (l->first_year < 1900 || l->years < 1 || l->first_year + l->years > 3000)
    return *why = "annual=FIRSTYEAR,YEARS within 1900 to 2999", false;
  if (l->items < 1 || l->items > 1000 || l->ftnts < 1 || l->ftnts > 1000)
    return *why = "items and ftnts must be 1 to 1000", false;
  return true;
}

// One item inside a company block.
bool parse_company_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                        const QtnLayout& l, Company* c, std::string* why) {
  // The end is exclusive: annual=1990,10 admits 1990 to 1999.
  auto in_years = [&](int y) { return y >= l.first_year && y < l.first_year + l.years; };
  ReadFields rd{fl};
  if (item == "header") {
    company_header_fields(rd, *c);
    return fl.finish(why);
  }
  if (item == "name") {
    QtnName n;
    company_name_fields(rd, n);
    // As with the other repeated items, the record is appended only once its line has passed, so a
    // refused line adds nothing to the company.
    if (!fl.finish(why)) return false;
    c->names.push_back(n);
    return true;
  }
  if (item == "link") {
    QtnLink k;
    company_link_fields(rd, k);
    if (!fl.finish(why)) return false;
    // Unlike range_ok, this comparison gives 0 no special meaning: a linkenddt of 0 is refused
    // after any positive linkdt.
    if (k.linkdt > k.linkenddt) return *why = "linkdt after linkenddt", false;
    c->links.push_back(k);
    return true;
  }
  if (item == "annual" || item == "quarter") {
    const bool annual = item == "annual";
    QtnPeriod p;
    if (tok.size() < (annual ? 2u : 3u) || !to_int(tok[1], &p.year) || (!annual && !to_int(tok[2], &p.qtr)))
      return *why = annual ? "annual YEAR fyr=.. items=.." : "quarter YEAR QTR fyr=.. items=..", false;
    fl.i("fyr", &p.fyr);
    // An empty entry is stored as 0.0001 and is later written out as that number, not as an empty
    // entry. Both lists must be taken before finish, which would otherwise report their keys as
    // unknown.
    if (!value_list<float>(fl, "items", size_t(l.items), &p.items, 0.0001f, to_float))
      return *why = "at most " + std::to_string(l.items) + " numbers in items", false;
    auto code = [](const std::string& t, std::string* v) {
      *v = t;
      return t.size() <= 3;
    };
    if (!value_list<std::string>(fl, "ftnts", size_t(l.ftnts), &p.ftnts, std::string(), code))
      return *why = "at most " + std::to_string(l.ftnts) + " codes of up to 3 characters in ftnts", false;
    if (!fl.finish(why)) return false;
    if (!in_years(p.year)) return *why = "year outside the qtnset calendars", false;
    if (p.fyr < 1 || p.fyr > 12) return *why = "fyr must be 1 to 12", false;
    std::vector<QtnPeriod>& v = annual ? c->annual : c->quarterly;
    if (!annual && (p.qtr < 1 || p.qtr > 4)) return *why = "quarters are 1 to 4", false;
    // Year and quarter form one ascending key: 1999 quarter 4 is 19994 and 2000 quarter 1 is
    // 20001. Equal keys are refused, so a period cannot appear twice. Annual records all keep the
    // same initial qtr, which leaves the year to decide.
    if (!v.empty() && p.year * 10 + p.qtr <= v.back().year * 10 + v.back().qtr)
      return *why = annual ? "years must ascend" : "quarters must ascend", false;
    v.push_back(p);
    return true;
  }
  if (item == "seg") {
    QtnSegment g;
    std::string kind;
    fl.s("kind", &kind, 8);
    segment_fields(rd, g);
    if (!fl.finish(why)) return false;
    // Stays -1 when no word matches, which includes a line without kind=, so a segment that is
    // appended has a kind from 0 to 7.
    g.kind = -1;
    for (int k = 0; k < 8; ++k)
      if (kind == kQtnSegmentKinds[k]) g.kind = k;
    if (g.kind < 0) return *why = "kind is one of cur, src, prod, cust, dtl, itm, naics, geo", false;
    c->segments.push_back(g);
    return true;
  }
  *why = "unknown item " + item;
  return false;
}

// The qtnset line and the companies.
void format_qtn(const Description& d, std::string* out) {
  std::string& o = *out;
  WriteFields w{&o};
  // The quarterly calendar is not written, since parse_qtn_set needs only the annual one and would
  // check the other against it.
  if (d.has_qtn_set) {
    const QtnLayout& l = d.qtn_set;
    o += "qtnset annual=" + std::to_string(l.first_year) + "," + std::to_string(l.years) + " items=" +
         std::to_string(l.items) + " ftnts=" + std::to_string(l.ftnts) + "\n";
  }
  auto put_list = [&](const char* k, const QtnPeriod& p) {
    if (!p.items.empty()) {
      o += std::string(" ") + k + "=";
      for (size_t i = 0; i < p.items.size(); ++i) {
        char b[32];
        // Nine significant digits are enough for a float to read back as the same value.
        std::snprintf(b, sizeof b, "%s%.9g", i > 0 ? "," : "", double(p.items[i]));
        o += b;
      }
    }
    if (!p.ftnts.empty()) {
      o += " ftnts=";
      for (size_t i = 0; i < p.ftnts.size(); ++i) o += (i > 0 ? "," : "") + p.ftnts[i];
    }
  };
  for (const Company& c : d.companies) {
    o += "company " + std::to_string(c.gvkey) + "\nheader";
    company_header_fields(w, c);
    o += '\n';
    for (const QtnName& n : c.names) {
      o += "name";
      company_name_fields(w, n);
      o += '\n';
    }
    for (const QtnLink& k : c.links) {
      o += "link";
      company_link_fields(w, k);
      o += '\n';
    }
    // Periods go out in the order they are held; the parser checks the annual and the quarterly
    // list separately, so writing one after the other keeps both ascending.
    for (const QtnPeriod& p : c.annual) {
      o += "annual " + std::to_string(p.year);
      put_i(&o, "fyr", p.fyr);
      put_list("items", p);
      o += '\n';
    }
    for (const QtnPeriod& p : c.quarterly) {
      o += "quarter " + std::to_string(p.year) + " " + std::to_string(p.qtr);
      put_i(&o, "fyr", p.fyr);
      put_list("items", p);
      o += '\n';
    }
    for (const QtnSegment& g : c.segments) {
      // Indexes the table without a check, so whatever fills a Description must keep kind within 0
      // to 7.
      o += std::string("seg kind=") + kQtnSegmentKinds[g.kind];
      segment_fields(w, g);
      o += '\n';
    }
    o += "end\n";
  }
}

}  // namespace lines
}  // namespace kevr_dbb
