// The index subset test, scripted: this program's definition takes the place
// of the library's pass-all form.
#include "ind_fixture.h"

namespace indtest {
std::map<int, int> subset_result;
std::vector<int> subset_calls;
}  // namespace indtest

int kevr_ind_subset_all(KEVR_IND_STRUCT* ind, int, int, KEVR_IND_SUBSET_PARAMS*, char* status) {
  if (ind == nullptr) return -1;
  indtest::subset_calls.push_back(ind->indno);
  auto it = indtest::subset_result.find(ind->indno);
  const int rc = it == indtest::subset_result.end() ? 1 : it->second;
  if (status != nullptr) std::strcpy(status, rc == 1 ? "OK" : "DT");
  return rc;
}
