// The reference page of the merged-database engine's data (docs/items.md),
// written from the builder's catalog tables: per application (the SETID a
// QELEXZMB library names) its key types, calendars and groups, each group's
// items with their types, formats and labels, and the derived items with
// their derivation, sources and parameters.
#include <algorithm>
#include <map>
#include <sstream>

#include "dbb_catalog.h"

namespace kevr_dbb {

namespace {

// Renders the catalog's item layer as one Markdown page. items_reference walks the applications by
// set id, collects the key types, calendars and groups that carry the application's id, and prints
// a table of items for an ordinary group or a list of names for a group of groups. The table's
// cells come from the small helpers here, which look rows up by name in the catalog's vectors and
// hold no state. reference_options gives the options for a catalog wide enough for the page. This
// lookup returns the first item of the name, or null, and its pointer lives as long as the
// catalog.
const CatItem* item_of(const Catalog& c, const std::string& name) {
  for (const CatItem& i : c.items)
    if (i.name == name) return &i;
  return nullptr;
}

std::string type_text(const CatItem& i) {
  switch (i.type) {
    case 1: return "float";
    case 2: return "integer";
    case 3: return "short";
    case 4: return "double";
    case 5: case 6: return "text " + std::to_string(i.len);
    case 330: case 331: case 555: return "code " + std::to_string(i.len);
    // A code without a case is shown by its number, so type 600 reads "record 600". Record types
    // need no entry here.
    default: return "record " + std::to_string(i.type);
  }
}

// The format the merged-database engine gives the item's variable.
std::string format_text(const CatItem& i) {
  // Beyond 6 the three code types alone have a format. This list must stay in step with the "code"
  // cases of type_text, or a type would be named as text there and lose its format here.
  if (i.type > 6 && i.type != 330 && i.type != 331 && i.type != 555) return "";
  // Tested ahead of the length check, so a date keeps its format name whatever its length: length
  // 10 gives "YYMMDDN10.".
  if (i.disptype == 26) return "YYMMDDN" + std::to_string(i.fmtlen) + ".";
  if (i.fmtlen <= 0) return "";
  // Length 12 with 2 decimals gives "12.2"; without decimals the point still closes the format, as
  // in "12.".
  return std::to_string(i.fmtlen) + "." + (i.fmtdec > 0 ? std::to_string(i.fmtdec) : "");
}

// How a derived item is computed: its code, sources and parameters.
std::string derivation(const Catalog& c, const std::string& name) {
  // A row with derivation code 0 counts as stored. The loop does not stop at a match, so the last
  // matching row decides when a name has several.
  const CatDerived* d = nullptr;
  for (const CatDerived& x : c.derived)
    if (x.item == name && x.dervcd != 0) d = &x;
  if (d == nullptr) return "stored";
  std::string out = "derived (" + std::to_string(d->dervcd) + ")";
  // Sources are matched by item name and listed in catalog order.
  std::string src;
  for (const CatSource& s : c.sources)
    if (s.item == name) src += (src.empty() ? "" : ", ") + s.source;
  if (!src.empty()) out += " from " + src;
  std::vector<std::pair<int, std::string>> params;
  for (const CatParamRef& p : c.paramrefs)
    if (p.item == name) params.emplace_back(p.pos, p.param);
  // Pairs compare by position first, so the parameters come out in the order in which
  // ITEM(parameter,...) takes them, whatever their order in the catalog.
  std::sort(params.begin(), params.end());
  std::string ptext;
  for (const auto& [pos, param] : params) {
    // Starts from the bare name, which is what remains when the parameter has no row of its own. A
    // default of "REQ" is a marker, printed as "(required)"; a default of 5 would read "(default
    // 5)".
    std::string one = param;
    for (const CatParam& p : c.params)
      if (p.name == param) one += p.dflt == "REQ" ? " (required)" : " (default " + p.dflt + ")";
    ptext += (ptext.empty() ? "" : ", ") + one;
  }
  if (!ptext.empty()) out += "; parameters " + ptext;
  return out;
}

std::string cell(std::string s) {
  // A bar would end the Markdown table cell early and shift the columns after it. The string is
  // taken by value, so the catalog's text is untouched.
  for (char& ch : s)
    if (ch == '|') ch = '/';
  return s;
}

}  // namespace

InitOptions reference_options() {
  InitOptions opt;
  // Default layouts suffice here, since the page describes items and not the sizes of a particular
  // database.
  for (int setid : {400, 420, 440, 460}) opt.index_sets.push_back(default_layout(setid));
  opt.zmb_set = true;
  opt.treasury_set = true;
  return opt;
}

// The text depends on the catalog alone and carries no date or path, so the same catalog yields
// the same page and a comparison with the stored copy is meaningful.
std::string items_reference(const Catalog& c) {
  std::ostringstream o;
  o << "# The merged-database engine's applications, groups and items\n\n"
       "This page is written by `kevr_itemdoc` from the catalog tables of the test-database builder\n"
       "(`tools/dbbuild/dbb_catalog_items.cpp`), which every database it builds carries in its reference\n"
       "file; a test checks that it is current. Regenerate it with\n"
       "`build/main/tools/dbbuild/kevr_itemdoc > docs/items.md`.\n\n"
       "A QELEXZMB library's `SETID=` chooses the application; `ITEMLIST=` names groups or items\n"
       "(`GROUP`, `ITEM`, `ITEM(parameter,...)` for a derived item's parameters in their order,\n"
       "separated by `;`). Every group the list loads is a member of the library; its variables are the\n"
       "group's key items, the keyset tag, the calendar date of a series group (`CALDT`) and the items.\n"
       "The key types are the LIBNAME keys a library of the application is read by (the first is the\n"
       "default). A structure group presents the fields of one kind of record; its items are those\n"
       "fields. An item of a record type is read through the access library's item layer: the engine\n"
       "presents no record as one variable and refuses a group that holds one.\n";
  // Copied because the catalog is const and the page needs set id order.
  std::vector<CatApp> apps = c.apps;
  std::sort(apps.begin(), apps.end(), [](const CatApp& a, const CatApp& b) { return a.setid < b.setid; });
  for (const CatApp& a : apps) {
    o << "\n## SETID " << a.setid << ": " << a.name << " (application " << a.app_id << ")\n\n";
    std::vector<std::string> keys;
    // A key type made of several elements has one row per element. Taking the rows with seq 1, and
    // skipping names already seen, lists it once.
    for (const CatKeyElem& k : c.keyelems)
      if (k.app_id == a.app_id && k.seq == 1 && std::find(keys.begin(), keys.end(), k.keytype) == keys.end())
        keys.push_back(k.keytype);
    // Moves the application's default key type to the front and keeps the others in catalog order;
    // the page's introduction promises that the first is the default.
    std::stable_partition(keys.begin(), keys.end(), [&](const std::string& k) { return k == a.keytype; });
    o << "Key types:";
    for (size_t i = 0; i < keys.size(); ++i) o << (i ? ", " : " ") << "`" << keys[i] << "`";
    o << ".";
    std::vector<CatItemCal> app_cals;
    for (const CatItemCal& ic : c.itemcals)
      if (ic.app_id == a.app_id) app_cals.push_back(ic);
    std::sort(app_cals.begin(), app_cals.end(), [](const CatItemCal& x, const CatItemCal& y) { return x.seq < y.seq; });
    // Frequency letters other than D and M are printed as they stand.
    std::string cals;
    for (const CatItemCal& ic : app_cals)
      cals += std::string(cals.empty() ? "" : ", ") + (ic.freqcd == "D" ? "daily" : ic.freqcd == "M" ? "monthly" : ic.freqcd);
    if (!cals.empty()) o << " Calendars of its series: " << cals << ".";
    o << "\n";
    std::vector<const CatGroup*> groups;
    for (const CatGroup& g : c.groups)
      if (g.app_id == a.app_id) groups.push_back(&g);
    // In group order; the groups of groups (without a number) after them.
    std::stable_sort(groups.begin(), groups.end(), [](const CatGroup* x, const CatGroup* y) {
      // Groups numbered 0, 20, 10 come out as 10, 20, 0: zero is replaced by a number above the
      // real ones. The stable sort leaves several unnumbered groups in catalog order.
      return (x->seq == 0 ? 1 << 30 : x->seq) < (y->seq == 0 ? 1 << 30 : y->seq);
    });
    for (const CatGroup* g : groups) {
      o << "\n### " << g->name;
      if (g->label != g->name) o << ": " << g->label;
      if (g->kind == "S") o << " (structure " << g->structure << ")";
      // A group of groups names groups of the application (and items).
      bool of_groups = g->kind == "R";
      // A group of another kind is also treated as a group of groups when one of its names is a
      // group of the same application.
      for (const std::string& name : g->items)
        for (const CatGroup* x : groups) of_groups = of_groups || x->name == name;
      if (of_groups) o << " (a group of groups and items)";
      o << "\n\n";
      if (of_groups) {
        o << "Loads:";
        for (size_t i = 0; i < g->items.size(); ++i) o << (i ? ", " : " ") << "`" << g->items[i] << "`";
        o << ".\n";
        // Such a group gets no table, as its names need not be items.
        continue;
      }
      o << "| item | type | format | label | values |\n|---|---|---|---|---|\n";
      for (const std::string& name : g->items) {
        const CatItem* it = item_of(c, name);
        // A name without an item row is left out of the table.
        if (it == nullptr) continue;
        o << "| " << cell(name) << " | " << type_text(*it) << " | " << format_text(*it) << " | " << cell(it->label)
          << " | " << cell(derivation(c, name)) << " |\n";
      }
    }
  }
  return o.str();
}

}  // namespace kevr_dbb
