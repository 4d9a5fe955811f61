// A calendar file kevr_cal_<n>.bin: the input holds the period count and the
// stored-array bits of the calendar's slot (as the root configuration keeps
// them), the arrays asked for, and the file. The calendar is loaded, searched
// and loaded again for the arrays not yet held.
#include "fuzz_support.h"
#include "kevr_root_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::Input in{data, size};
  const int ndays = int(uint16_t(in.take_i32()));
  const int stored = in.take_u8() & 31;
  const int want = in.take_u8() & 31;
  const int calid = (in.take_u8() & 1) ? 101 : 100;

  fz::begin();
  KEVR_CONFIG_ROOT* r = fz::make_root(KEVR_ROOT_RW, 0, 0);
  const int pos = kevr_cal_create(fz::kRoot, calid);
  if (pos < 0) std::abort();
  // The slot as the configuration loader leaves it; then the file.
  KEVR_CONFIG_CAL* slot = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[pos];
  slot->stored = stored;
  slot->status = 1;
  slot->calobj.ndays = ndays;
  slot->calobj.maxarr = ndays + 1;
  char name[64];
  std::snprintf(name, sizeof name, "kevr_cal_%d.bin", pos);
  fz::write_file(name, in.data, in.size);
  r->mode = KEVR_ROOT_R;

  fz::begin();
  KEVR_CAL* cal = kevr_cal_load(fz::kRoot, calid, want);
  fz::require_report(cal == nullptr, "kevr_cal_load");
  if (cal != nullptr) {
    if (cal->ndays < 0 || cal->ndays >= cal->maxarr) std::abort();
    const int key[2] = {20000101, 0};
    for (int bit : {KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, KEVR_CAL_ARR_TIME})
      if (cal->caltype & bit)
        for (int mode : {KEVR_SEARCH_EXACT, KEVR_SEARCH_NEXT, KEVR_SEARCH_PREV})
          kevr_cal_search(cal, bit, key, mode, 0);
    // Touch every element of every array held.
    long sum = 0;
    for (int i = 0; i <= cal->ndays; ++i) {
      if (cal->caltype & KEVR_CAL_ARR_LIST) sum += cal->callist[i];
      if (cal->caltype & KEVR_CAL_ARR_DATE) sum += cal->caldt[i];
      if (cal->caltype & KEVR_CAL_ARR_DTRNG) sum += cal->daterange[i][1];
      if (cal->caltype & KEVR_CAL_ARR_TIME) sum += cal->time[i][1];
      if (cal->caltype & KEVR_CAL_ARR_TMRNG) sum += cal->timerange[i][3];
    }
    fz::sink = sum;
    fz::begin();
    cal = kevr_cal_load(fz::kRoot, calid, 31);
    fz::require_report(cal == nullptr, "kevr_cal_load");
  }
  fz::free_root();
  return 0;
}
