// Helpers the stock and index builds share: text fields, array filling,
// failure texts carrying the library's last report, and the calendar store.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kevr.h"
#include "storage/kevr_msg.h"  // err_msg: the text of the latest report
#include "kevr_dbbuild.h"

namespace kevr_dbb::detail {

inline void put_text(char* field, size_t width, const std::string& s) {
  std::memset(field, 0, width);
  std::memcpy(field, s.data(), std::min(s.size(), width - 1));
}

// Fills array `arr` from `src` through `put`; false when the array is not
// bound or `src` does not fit.
template <class R, class S, class F>
bool fill_array(KEVR_ARRAY* arr, const std::vector<S>& src, F put) {
  if (arr == nullptr || arr->arr == nullptr) return false;
  // The last element holds the array's missing-value template.
  if (int64_t(src.size()) > int64_t(arr->maxarr) - 1) return false;
  R* rows = static_cast<R*>(arr->arr);
  for (size_t i = 0; i < src.size(); ++i) {
    R r{};
    put(src[i], &r);
    rows[i] = r;
  }
  arr->num = int(src.size());
  return true;
}

// The failure text of a build, and its writing steps announced to the
// caller's hook.
struct Fail {
  std::string* err;
  const StepHook* step = nullptr;
  int operator()(const std::string& what) const {
    *err = what;
    if (err_msg[0] != 0) *err += ": " + std::string(err_msg);
    return -1;
  }
  // True (with the failure text set) when the hook stops the build before
  // the step `what`.
  bool stopped(const std::string& what) const {
    if (step == nullptr || !*step || (*step)(what) == 0) return false;
    *err = "stopped before the step: " + what;
    return true;
  }
};

// Calendar period (from 1) of `date`, 0 when it is not a date of `cal`.
inline int period_of(const std::vector<int>& cal, int date) {
  auto it = std::lower_bound(cal.begin(), cal.end(), date);
  return it == cal.end() || *it != date ? 0 : int(it - cal.begin()) + 1;
}

// Stores `days` as calendar `calid` of the root, under `name`.
int save_calendar(const std::string& root, int calid, const std::vector<int>& days, const Fail& fail,
                  const std::string& name = "");

// The dates of calendar `calid` of open root `k`; false when the root has no
// such calendar, or one without dates.
bool stored_calendar(int k, int calid, std::vector<int>* days);

// Builds stock set `setid` of `root` (ending in '/') from the description.
int build_stock(const std::string& root, const Description& d, int setid, const Fail& fail);
// Builds index set `setid` of `root` (ending in '/') from the description.
int build_index(const std::string& root, const Description& d, int setid, const Fail& fail);
// Builds the treasury set 100 of `root` (ending in '/', holding the reference
// file of the build's catalog) from the description's issues.
int build_treasury(const std::string& root, const Description& d, const Fail& fail);

// Builds the fundamentals set 200 of `root` (ending in '/') from the description.
int build_qtn(const std::string& root, const Description& d, const Fail& fail);

// Builds the ZMB set 250 of `root` (ending in '/', holding the reference file
// of the build's catalog) from the description's companies.
int build_zmb(const std::string& root, const Description& d, const Fail& fail);

}  // namespace kevr_dbb::detail
