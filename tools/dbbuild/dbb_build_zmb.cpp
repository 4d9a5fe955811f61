// Building the ZMB set 250 from a description's companies through the
// library's write side: the set and its modules (kevr_zmb_newset, which also
// copies the ZMB code reference into the root), the monthly calendar, and one
// record per company (kevr_zmb_insert), in the root's write sessions. The
// library is configured from the root's own reference file while it builds,
// so the set's structure is allocated from the item-module rows the root
// carries.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbb_shared.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "merged/kevr_zmb.h"
#include "merged/kevr_zmb_refparts.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"

namespace kevr_dbb {
using namespace detail;
namespace {


// "kevr_zmb_ca_ref.bin" of `dir`: the seven arrays, one data group "ZMB".
int write_zmb_caref(const std::string& dir) {
  static const int kTypes[7][2] = {{350, 282}, {351, 48}, {352, 52}, {353, 92}, {354, 264}, {355, 108}, {356, 72}};
  KEVR_ZMB_ZMB_CA_REF part{};
  int i = 0, rc = 0;
  for (const kevr_zmb::CaRefArray& a : kevr_zmb::kCaRefArrays) {
    KEVR_ARRAY*& arr = part.*a.arr;
    if (kevr_obj_init_arr(&arr, kTypes[i][0], 0, 2, kTypes[i][1], nullptr) != 0) rc = -1;
    ++i;
  }
  if (rc == 0) {
    std::strcpy(static_cast<char*>(part.zmb_data_grp_arr->arr), "ZMB");
    part.zmb_data_grp_arr->num = 1;
    rc = kevr_zmb_save_caref(dir.c_str(), &part, 0);
  }
  kevr_zmb::free_caref_part(&part);
  return rc;
}

// Series `ts` holds the values (in date order) at their calendar periods; the
// periods between hold the missing template.
template <class T>
bool fill(KEVR_TIMESERIES* ts, const std::vector<int>& cal, const std::vector<ZmbValue>& values, int series) {
  std::vector<std::pair<int, T>> at;
  for (const ZmbValue& v : values)
    if (v.series == series) at.emplace_back(period_of(cal, v.date), static_cast<T>(v.value));
  if (ts == nullptr || ts->arr == nullptr) return at.empty();
  ts->beg = ts->end = 0;
  if (at.empty()) return true;
  const int beg = at.front().first, end = at.back().first;
  if (beg < 1 || end >= ts->maxarr) return false;
  T* a = static_cast<T*>(ts->arr);
  std::fill(a + beg, a + end + 1, a[0]);
  for (const auto& [p, v] : at) a[p] = v;
  ts->beg = beg;
  ts->end = end;
  return true;
}

// The company's record in the structure's objects.
bool fill_company(KEVR_ZMB* z, const ZmbCompany& c, const std::vector<int>& cal) {
  if (kevr_zmb_clear(z, KEVR_CLEAR_ALL) != 0) return false;
  KEVR_ZMB_MASTER& master = *z->descrip.master;
  master = KEVR_ZMB_MASTER{};
  master.gvkey = c.gvkey;
  master.fyr_beg = c.fyear1;
  master.fyr_end = c.fyear2;
  master.begdt = c.begdt;
  master.enddt = c.enddt;
  z->descrip.company->gvkey = c.gvkey;
  put_text(z->descrip.company->conm, sizeof z->descrip.company->conm, c.conm);
  std::vector<ZmbSecurity> secs = c.securities;
  std::sort(secs.begin(), secs.end(), [](const ZmbSecurity& a, const ZmbSecurity& b) { return a.seq < b.seq; });
  KEVR_ARRAY* list = z->descrip.seclist_arr;
  if (int(secs.size()) > list->maxarr - 1) return false;
  for (size_t j = 0; j < secs.size(); ++j) {
    KEVR_ZMB_SECURITY& rec = z->descrip.seclist[j];
    rec = KEVR_ZMB_SECURITY{};
    rec.gvkey = c.gvkey;
    rec.iidseq = secs[j].seq;
    put_text(rec.iid, sizeof rec.iid, secs[j].iid);
  }
  list->num = int(secs.size());
  const KEVR_ZMB_SEC& sec = z->sec;
  for (int s = 1; s <= kZmbItems; ++s)
    if (s > sec.num_item || !fill<double>(sec.item_ts[s - 1], cal, c.items, s)) return false;
  return true;
}

}  // namespace

int detail::build_zmb(const std::string& root, const Description& d, const Fail& fail) {
  // The library reads its configuration from the root's reference (written
  // there by build) and finds the code reference for the new set beside it.
  if (fail.stopped("write the ZMB code reference")) return -1;
  if (write_zmb_caref(root) != 0) return fail("the ZMB code reference was not written");
  const std::string rootdir_was = ovu_rootdir, altdir_was = ovu_altinitdir, altfile_was = ovu_altinitfile;
  auto restore = [&]() {
    std::snprintf(ovu_rootdir, sizeof ovu_rootdir, "%s", rootdir_was.c_str());
    std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", altdir_was.c_str());
    std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", altfile_was.c_str());
  };
  kevr_set_config_dir(root.c_str());
  ovu_altinitfile[0] = '\0';
  if (kevr_init_ref() != 0) {
    restore();
    return fail("the library does not configure itself from the root's reference");
  }
  conf_init.errprintflag = 5;
  if (fail.stopped("create set " + std::to_string(kZmbSetid))) return restore(), -1;
  int wanted = 0;
  for (int t = 0; t < conf_init.numsettypes; ++t)
    if (conf_init.settypes[t].settype == kZmbSetid)
      for (int m = 0; m < conf_init.settypes[t].nummods; ++m) wanted |= conf_init.settypes[t].mods[m].modbit;
  const int made = kevr_zmb_newset(root.c_str(), kZmbSetid, wanted);
  restore();
  if (made < 0) return fail("the set was not created");
  if (made == 2) return fail("the set exists already");
  if (save_calendar(root, KEVR_CALID_MONTHLY, d.calendar, fail) != 0) return -1;

  KEVR_ZMB zmb{};
  const int k = kevr_zmb_open(root.c_str(), kZmbSetid, &zmb, wanted, "RW", 0);
  if (k < 0) {
    kevr_zmb_free_zmb(&zmb, 0);
    return fail("the set does not open for writing");
  }
  auto close = [&]() { kevr_zmb_close(k, kZmbSetid, &zmb); };
  for (const ZmbCompany& c : d.zmb_companies) {
    const std::string who = "GVKEY " + std::to_string(c.gvkey);
    if (!fill_company(&zmb, c, d.calendar)) {
      close();
      return fail(who + ": the record does not fit the set's objects");
    }
    if (fail.stopped("insert " + who)) {
      close();
      return -1;
    }
    const int rc = kevr_zmb_insert(k, kZmbSetid, c.gvkey, &zmb, wanted);
    if (rc != 0) {
      close();
      return fail(rc == 2 ? who + " given twice" : who + " was not written");
    }
  }
  if (fail.stopped("close set " + std::to_string(kZmbSetid))) {
    close();
    return -1;
  }
  if (kevr_zmb_close(k, kZmbSetid, &zmb) != 0) return fail("the set did not close");
  return 0;
}

}  // namespace kevr_dbb
