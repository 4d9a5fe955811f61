// Fixture of the stock set tests: fresh library state over a temporary
// directory (init, log and database directory), the library's message file,
// reports gathered in err_msg with their locations; and a structure bound by
// hand to object lists of every module, for the routines that need no root.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kevr.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace stktest {

// Gives the stock set tests two ways to start. For routines that need no root, small makers
// allocate series, arrays, rows and list nodes, and bind_all ties them into a structure so that
// the list, object and data pointers agree. For work on real files, DbTest writes a library
// directory, initialises the library from it and builds a set from a description text such as
// kSmall. There init_db_library has to run before build, because it sets and creates the directory
// that build writes into.
class StkTest : public kevr_testing::FreshLibraryTest {
 protected:
  StkTest() : FreshLibraryTest("kevr_stktest_", true) {}
};

// Object lists made the way kevr_allocmod makes them (malloc'ed nodes,
// objects and element space), so kevr_obj_free releases them.
inline KEVR_OBJ_ELEM* elem(int kind, void* obj, KEVR_OBJ_ELEM* prev = nullptr) {
  // Returns the new node, linked behind prev if one is given. The caller has to keep the first
  // node itself, since that is the head of the list.
  return kevr_testing::list_elem(kind, obj, prev);
}
inline KEVR_TIMESERIES* ts(int arrtype, int subtype, int maxarr, int size) {
  // The object stores the element size before the capacity, the reverse of the parameter order.
  // ts(56, 0, 8, 16) thus has room for 8 elements of 16 bytes, 128 bytes in all. The range starts
  // as 0 to 0, which means no data.
  auto* t = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
  *t = KEVR_TIMESERIES{KEVR_OBJ_TS, arrtype, subtype, size, maxarr, 0, 0, 0, nullptr,
                       std::calloc(size_t(maxarr), size_t(size))};
  return t;
}
inline KEVR_ARRAY* arr(int arrtype, int subtype, int maxarr, int size) {
  // Built like a series, with a count of 0 in place of a range: arr(51, 0, 4, 160) allocates 640
  // zeroed bytes and holds no records yet.
  auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
  *a = KEVR_ARRAY{KEVR_OBJ_ARR, arrtype, subtype, size, maxarr, 0, 0, std::calloc(size_t(maxarr), size_t(size))};
  return a;
}
inline KEVR_ROW* row(int arrtype, int size) { return kevr_testing::calloc_row(arrtype, size); }
// The pointers start null, and the caller fills in every slot.
inline void* table(int n) { return std::calloc(size_t(n), sizeof(void*)); }

// Binds every module of `stk` by hand, with `ports` portfolio series and
// `groups` group arrays, as kevr_stk_alloc binds them from a root.
inline void bind_all(KEVR_STK_STRUCT* s, int ports = 2, int groups = 1) {
  // The structure must not own any objects at this point, because every pointer below is
  // overwritten without a free.
  kevr_stk_init_struct(s);
  s->headers = elem(KEVR_OBJ_ROW, row(50, 172));
  s->header_row = static_cast<KEVR_ROW*>(s->headers->obj);
  s->header = static_cast<KEVR_STK_HEADER*>(s->header_row->arr);
  // Sets the direct pointer and hangs the same array on the list in one step. events keeps the
  // first node while e moves on to the latest, so the next one is linked behind it.
  KEVR_OBJ_ELEM* e = s->events = elem(KEVR_OBJ_ARR, s->names_arr = arr(51, 0, 4, 160));
  e = elem(KEVR_OBJ_ARR, s->dists_arr = arr(52, 0, 4, 40), e);
  e = elem(KEVR_OBJ_ARR, s->shares_arr = arr(53, 0, 4, 16), e);
  e = elem(KEVR_OBJ_ARR, s->delist_arr = arr(54, 0, 4, 40), e);
  elem(KEVR_OBJ_ARR, s->nasdin_arr = arr(55, 0, 4, 24), e);
  s->names = static_cast<KEVR_STK_NAME*>(s->names_arr->arr);
  s->dists = static_cast<KEVR_STK_DIST*>(s->dists_arr->arr);
  s->shares = static_cast<KEVR_STK_SHARE*>(s->shares_arr->arr);
  s->delist = static_cast<KEVR_STK_DELIST*>(s->delist_arr->arr);
  s->nasdin = static_cast<KEVR_STK_NASDIN*>(s->nasdin_arr->arr);
  s->events_key = -2;
  // Holds the addresses of the fields, not their values, so that the loop can write the list and
  // the series pointer back into the structure.
  struct One { KEVR_OBJ_ELEM** list; KEVR_TIMESERIES** t; int type; int sub; };
  const One ones[] = {{&s->bidlos, &s->bidlo_ts, 1, 1},   {&s->askhis, &s->askhi_ts, 1, 1},
                      {&s->prices, &s->prc_ts, 1, 1},     {&s->returns, &s->ret_ts, 1, 2},
                      {&s->volumes, &s->vol_ts, 2, 6},    {&s->bids, &s->bid_ts, 1, 1},
                      {&s->asks, &s->ask_ts, 1, 1},       {&s->retxs, &s->retx_ts, 1, 2},
                      {&s->spreads, &s->spread_ts, 1, 1}, {&s->numtrds, &s->numtrd_ts, 2, 0},
                      {&s->altprcs, &s->altprc_ts, 1, 1}};
  for (const One& o : ones) {
    *o.t = ts(o.type, o.sub, 8, 4);
    *o.list = elem(KEVR_OBJ_TS, *o.t);
  }
  // The data pointers are typed to match the table above: type 1 series are read as float and type
  // 2, vol and numtrd, as int.
  s->bidlo = static_cast<float*>(s->bidlo_ts->arr);
  s->askhi = static_cast<float*>(s->askhi_ts->arr);
  s->prc = static_cast<float*>(s->prc_ts->arr);
  s->ret = static_cast<float*>(s->ret_ts->arr);
  s->vol = static_cast<int*>(s->vol_ts->arr);
  s->bid = static_cast<float*>(s->bid_ts->arr);
  s->ask = static_cast<float*>(s->ask_ts->arr);
  s->retx = static_cast<float*>(s->retx_ts->arr);
  // The second names get the same pointers as the first and no storage of their own, so the
  // objects are to be freed once, through one name.
  s->spread = s->exchprc = static_cast<float*>(s->spread_ts->arr);
  s->exchprcs = s->spreads;
  s->exchprc_ts = s->spread_ts;
  s->numtrd = s->altprcdt = static_cast<int*>(s->numtrd_ts->arr);
  s->altprcdts = s->numtrds;
  s->altprcdt_ts = s->numtrd_ts;
  s->altprc = s->openprc = static_cast<float*>(s->altprc_ts->arr);
  s->openprcs = s->altprcs;
  s->openprc_ts = s->altprc_ts;
  s->num_ports = ports;
  s->port_ts = static_cast<KEVR_TIMESERIES**>(table(ports));
  s->port = static_cast<KEVR_STK_PORT**>(table(ports));
  // Without this the first portfolio series would be linked behind the last event array. The
  // groups below need the same reset.
  e = nullptr;
  for (int i = 0; i < ports; ++i) {
    s->port_ts[i] = ts(56, 0, 8, 16);
    s->port[i] = static_cast<KEVR_STK_PORT*>(s->port_ts[i]->arr);
    e = elem(KEVR_OBJ_TS, s->port_ts[i], e);
    // Only the first node becomes the head; with ports at 0 the list pointer stays as the init
    // left it.
    if (i == 0) s->ports = e;
  }
  s->num_groups = groups;
  s->group_arr = static_cast<KEVR_ARRAY**>(table(groups));
  s->group = static_cast<KEVR_STK_GROUP**>(table(groups));
  e = nullptr;
  for (int i = 0; i < groups; ++i) {
    s->group_arr[i] = arr(57, 0, 4, 16);
    s->group[i] = static_cast<KEVR_STK_GROUP*>(s->group_arr[i]->arr);
    e = elem(KEVR_OBJ_ARR, s->group_arr[i], e);
    if (i == 0) s->groups = e;
  }
  // States that every module is bound, which holds only once all of the above is done.
  s->loaded = STK_ALL_MODULES;
  s->setcode = 10;
  s->permno = -2;
}

}  // namespace stktest

// ---- Databases made with the test-database builder ---------------------------------
#include "kevr_dbbuild.h"
#include "kevr_testing_db.h"

namespace stktest {

// Three securities over 30 weekdays: 10001 and 10002 share PERMCO 500; 10001
// changes its name, ticker and CUSIP; 10003 has a header and events but no
// daily data.
inline const char kSmall[] =
    "weekdays 19980102 30\n"
    "security 10001\n"
    "header permco=500 exchcd=1 shrcd=10 siccd=3571 begdt=19980102 enddt=19980212 dlstcd=100"
    " cusip=11111110 comnam=\"ALPHA CORP\" ticker=ALPH\n"
    "name namedt=19980102 nameenddt=19980106 shrcd=10 exchcd=1 siccd=3571 ncusip=11111119 ticker=ALPO"
    " comnam=\"OLD ALPHA\" shrcls=A\n"
    "name namedt=19980107 nameenddt=19980212 shrcd=10 exchcd=1 siccd=3571 ncusip=11111110 ticker=ALPH"
    " comnam=\"ALPHA CORP\" shrcls=A\n"
    "dist distcd=1232 divamt=0.25 dclrdt=19980102 exdt=19980106 rcrddt=19980106 paydt=19980115\n"
    "share shrout=1500 shrsdt=19980102 shrsenddt=19980212\n"
    "delist dlstdt=99999999 dlstcd=100\n"
    "day 19980102 prc=10 vol=100 bidlo=9.5 askhi=10.5 bid=9.9 ask=10.1 numtrd=3 altprc=10\n"
    "day 19980105 prc=10.5 ret=0.05 retx=0.05 vol=200 bidlo=10 askhi=11 bid=10.4 ask=10.6 numtrd=4 altprc=10.5\n"
    "day 19980106 prc=-10.25 ret=0.0 retx=-0.02 bidlo=10 askhi=10.5 bid=10.2 ask=10.3 altprc=10.25\n"
    "end\n"
    "security 10002\n"
    "header permco=500 exchcd=3 shrcd=11 siccd=6021 begdt=19980105 enddt=19980107 dlstcd=233"
    " cusip=22222220 comnam=\"ALPHA PREF\" ticker=ALPP\n"
    "name namedt=19980105 nameenddt=19980107 shrcd=11 exchcd=3 siccd=6021 ncusip=22222220 ticker=ALPP"
    " comnam=\"ALPHA PREF\"\n"
    "delist dlstdt=19980107 dlstcd=233 dlprc=4.5 dlret=-0.25 dlretx=-0.25 dlpdt=19980107\n"
    "day 19980105 prc=5 vol=10\n"
    "day 19980106 prc=4.75 ret=-0.05 vol=20\n"
    "day 19980107 prc=4.5 ret=-0.0526315 vol=30\n"
    "end\n"
    "security 10003\n"
    "header permco=600 exchcd=2 shrcd=10 siccd=3571 begdt=19980102 enddt=19980212 dlstcd=100"
    " cusip=33333330 comnam=\"GAMMA INC\" ticker=GAMA\n"
    "name namedt=19980102 nameenddt=19980212 shrcd=10 exchcd=2 siccd=3571 ncusip=33333330 ticker=GAMA"
    " comnam=\"GAMMA INC\"\n"
    "end\n";

// For tests on a real database: init_db_library prepares the library and an empty database
// directory, and build then fills it. Both leave err_msg empty, so a later check sees only what
// the test itself caused.
class DbTest : public StkTest {
 protected:
  std::string root;  // ends in '/'

  // Writes the library directory and initialises the library from it.
  void init_db_library(const std::string& init_text = "") {
    kevr_dbb::InitOptions opt;
    opt.daily_periods = 400;
    opt.monthly_periods = 40;
    // Passes a fatal failure inside the helper on to this function, which then returns before it
    // sets root.
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", opt, init_text));
    err_msg[0] = '\0';
    root = dir + "db/";
    std::filesystem::create_directory(root);
  }

  // Builds set 10 of `root` from a description text.
  void build(const std::string& text, kevr_dbb::Description* out = nullptr) {
    // A caller that wants to compare with the parsed description passes out; with null it is left
    // aside.
    ASSERT_NO_FATAL_FAILURE(kevr_testing::build_set(root, text, KEVR_STK_SETID_DAILY, out));
    err_msg[0] = '\0';
  }
};

}  // namespace stktest
