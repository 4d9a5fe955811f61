// Calendar text files: the first input byte picks the arrays to import and
// whether the period count is given or counted from the lines; the rest is
// the file, read by the calendar import and by the period-list reader.
#include "calendars/kevr_cal_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::Input in{data, size};
  const uint8_t pick = in.take_u8();
  const int flags = pick & 31;
  const int count = (pick & 0x80) ? 0 : 1 + (pick >> 5) * 7;
  fz::write_file("cal.txt", in.data, in.size);
  const std::string p = fz::path("cal.txt");

  fz::begin();
  KEVR_CAL cal{};
  cal.objtype = KEVR_OBJ_CAL;
  cal.calid = 100;
  const int rc = kevr_cal_import(p.c_str(), &cal, flags, count);
  fz::require_report(rc != 0, "kevr_cal_import");
  if (rc == 0) {
    if (cal.ndays < 0 || cal.ndays >= cal.maxarr) std::abort();
    long sum = 0;
    for (int i = 0; i <= cal.ndays; ++i) {
      if (cal.caltype & KEVR_CAL_ARR_DATE) sum += cal.caldt[i];
      if (cal.caltype & KEVR_CAL_ARR_TMRNG) sum += cal.timerange[i][3];
    }
    fz::sink = sum;
    if (cal.caltype & KEVR_CAL_ARR_DATE) {
      // The periods of the same file against the imported calendar.
      FILE* f = std::fopen(p.c_str(), "r");
      KEVR_ARRAY* arr = nullptr;
      if (f != nullptr && kevr_obj_init_arr(&arr, KEVR_CAL_PERIOD_ARRTYPE, 0, 64,
                                            int(sizeof(KEVR_CAL_PERIOD)), nullptr) == 0) {
        fz::begin();
        const int prc = kevr_cal_load_periods(f, arr, &cal);
        fz::require_report(prc < 0, "kevr_cal_load_periods");
        if (arr->num < 0 || arr->num > arr->maxarr) std::abort();
      }
      kevr_obj_free_arr(&arr, 0);
      if (f != nullptr) std::fclose(f);
    }
  }
  kevr_cal_free(&cal);
  return 0;
}
