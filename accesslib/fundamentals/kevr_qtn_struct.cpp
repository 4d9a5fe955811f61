// The company structure of a QTN set: building the objects of the wanted
// modules of an open set (each module's object list made from the root's
// templates, then bound field by field), emptying and clearing the data held,
// copying it module by module, and releasing it through the root's module
// layer or without it.
//
// Every module is bound from its list in template order; a list whose objects
// are not of the kinds and element types the module needs is refused where
// the first mismatch lies. The QTN_PDES bit enters `loaded` before its list is
// built, so the releases accept a loaded module with any of its fields still
// null.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../kevr_root_table.h"
#include "../objects/kevr_stored.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

// The binding helpers pass this name to their reports, so a mismatch found deep in a helper
// appears under the public entry point the caller used.
constexpr const char* kAlloc = "kevr_qtn_alloc";

// Stops at the end of the list, so asking for an element past it gives null rather than a walk
// through null. bind_one takes that null and reports it as a mismatch. nth(e, 0) is e itself.
KEVR_OBJ_ELEM* nth(KEVR_OBJ_ELEM* e, int n) {
  while (e != nullptr && n-- > 0) e = e->next;
  return e;
}

// A null list counts as 0, which bind_items turns into a module with no series.
int length_of(const KEVR_OBJ_ELEM* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

// Reads the storage pointer out of the object behind e. The caller must have checked that e and
// e->obj are not null, since both are dereferenced; the binders do so first. An unknown kind gives
// null, which they treat like missing storage.
void* data_of(const KEVR_OBJ_ELEM* e) {
  switch (e->kind) {
    case KEVR_OBJ_TS: return static_cast<KEVR_TIMESERIES*>(e->obj)->arr;
    case KEVR_OBJ_ARR: return static_cast<KEVR_ARRAY*>(e->obj)->arr;
    case KEVR_OBJ_ROW: return static_cast<KEVR_ROW*>(e->obj)->arr;
    default: return nullptr;
  }
}

// Has the same precondition as data_of: e->obj must point to an object of the kind that e->kind
// names. The -1 for an unknown kind serves as a type that matches no template.
int type_of(const KEVR_OBJ_ELEM* e) {
  switch (e->kind) {
    case KEVR_OBJ_TS: return static_cast<KEVR_TIMESERIES*>(e->obj)->arrtype;
    case KEVR_OBJ_ARR: return static_cast<KEVR_ARRAY*>(e->obj)->arrtype;
    case KEVR_OBJ_ROW: return static_cast<KEVR_ROW*>(e->obj)->arrtype;
    default: return -1;
  }
}

// One object a module binds: its kind and element type, and where a
// mismatch is reported (kind: message 1102 with two words; type or missing
// storage: message 1103 with one).
struct One {
  int kind, type;
  // Location numbers tell the reports apart: kind_loc is used when the element is absent, of
  // another kind or without an object, type_loc when the kind fits but the element type or the
  // storage does not.
  int kind_loc;
  const char* kw1;
  const char* kw2;
  int type_loc;
  const char* tw;
};

// The object of element e as `One` describes it, or null after the report.
void* bind_one(KEVR_OBJ_ELEM* e, const One& o) {
  // This test has to come before the next one: type_of and data_of cast e->obj by its kind and
  // dereference it, so the element, its kind and its object must be settled first.
  if (e == nullptr || e->kind != o.kind || e->obj == nullptr) {
    kevr_errprintf(o.kind_loc, 1102, 101, 0, o.kw1, o.kw2, kAlloc);
    return nullptr;
  }
  // The element type is what justifies the casts made by the callers. They turn the untyped
  // storage into a record pointer with as<>, which checks nothing itself.
  if (type_of(e) != o.type || data_of(e) == nullptr) {
    kevr_errprintf(o.type_loc, 1103, 101, 0, o.tw, kAlloc);
    return nullptr;
  }
  return e->obj;
}

// A run of series bound into two pointer tables (the series, their data).
struct Run {
  const char* name;   // reports of the elements
  int type;           // 1 items, 105 footnotes, 103/104 segment slots
  int kind;           // KEVR_OBJ_TS, or KEVR_OBJ_ARR for the segment ids
  int elem_loc, type_loc;
  // Reports of a failed allocation: table_loc1 for the table of object pointers, table_loc2 for
  // the table of data pointers.
  int table_loc1, table_loc2;
  const char* tw1;    // reports of the two tables
  const char* tw2;
};

// Allocates the tables of a run of n objects from element *e on and binds
// them; *e moves past the run. 0, or -1 after the report.
template <class O, class D>
int bind_run(KEVR_OBJ_ELEM** e, int n, const Run& r, O*** objs, D*** data) {
  // calloc of zero elements may return null, which the next test would take for exhausted memory.
  // A run of 0 objects therefore still gets one zeroed slot, and its tables are not null.
  const size_t count = n > 0 ? size_t(n) : 1;
  *objs = static_cast<O**>(std::calloc(count, sizeof(O*)));
  if (*objs == nullptr) {
    // Nothing is freed on the failure paths of this function. The tables are already stored in the
    // structure, and build_module marks the module loaded even when binding fails, so drop_module
    // releases them later.
    kevr_errprintf(r.table_loc1, 70, 102, 0, r.tw1, kAlloc);
    return -1;
  }
  *data = static_cast<D**>(std::calloc(count, sizeof(D*)));
  if (*data == nullptr) {
    kevr_errprintf(r.table_loc2, 70, 102, 0, r.tw2, kAlloc);
    return -1;
  }
  // The step to the next element runs only after the body has proved *e not null. After n rounds
  // *e stands on the first element behind the run, so a second bind_run can go on from there, as
  // the item and footnote runs of bind_bank do.
  for (int i = 0; i < n; ++i, *e = (*e)->next) {
    // A list shorter than n ends here with a null element, and the report carries the index i at
    // which it ran out. The slots from i on stay null because calloc zeroed them.
    if (*e == nullptr || (*e)->kind != r.kind || (*e)->obj == nullptr) {
      kevr_errprintf(r.elem_loc, 1104, 101, 0, r.name, i, kAlloc);
      return -1;
    }
    if (type_of(*e) != r.type || data_of(*e) == nullptr) {
      kevr_errprintf(r.type_loc, 1103, 101, 0, r.name, kAlloc);
      return -1;
    }
    (*objs)[i] = static_cast<O*>((*e)->obj);
    (*data)[i] = static_cast<D*>(data_of(*e));
  }
  return 0;
}

// Leading elements of a list with object id `id`.
int run_of_id(const KEVR_OBJ_ELEM* e, int id) {
  // Counting stops at the first element with another id, so a later element with the same id is
  // not included. The two runs of a bank module must each be contiguous for this to find them
  // whole.
  int n = 0;
  for (; e != nullptr && e->objid == id; e = e->next) ++n;
  return n;
}

// An unchecked cast from untyped storage. Null stays null, which lets the callers cast the result
// of bind_one first and test it afterwards.
template <class T>
T* as(void* obj) {
  return static_cast<T*>(obj);
}

int bind_head(int kevrnum, KEVR_QTN* q) {
  (void)kevrnum;
  // The three objects are bound by position: element 0 is the header row, 1 the names and 2 the
  // links. Each field is stored as soon as its object has passed the check, so after a failure the
  // earlier fields are set and the later ones are untouched.
  KEVR_OBJ_ELEM* e = q->head_list;
  auto* row = as<KEVR_ROW>(bind_one(e, {KEVR_OBJ_ROW, KEVR_QTN_HEADER_NUM, 1407, "names", "header", 1408, "header"}));
  if (row == nullptr) return -1;
  q->header_row = row;
  q->header = as<KEVR_QTN_HEADER>(row->arr);
  auto* names = as<KEVR_ARRAY>(bind_one(nth(e, 1), {KEVR_OBJ_ARR, KEVR_QTN_NAME_NUM, 1409, "descrip", "names", 1410, "desc"}));
  if (names == nullptr) return -1;
  q->names_arr = names;
  q->names = as<KEVR_QTN_NAME>(names->arr);
  auto* link = as<KEVR_ARRAY>(bind_one(nth(e, 2), {KEVR_OBJ_ARR, KEVR_QTN_LINK_NUM, 1409, "descrip", "link", 1410, "desc"}));
  if (link == nullptr) return -1;
  q->link_arr = link;
  q->link = as<KEVR_QTN_LINK>(link->arr);
  // Work arrays of used links: ten records per link-history slot.
  const int cap = 10 * link->maxarr;
  for (KEVR_ARRAY** a : {&q->linkused_arr, &q->linkused_ann_arr, &q->linkused_qtr_arr})
    if (kevr_obj_init_arr(a, KEVR_QTN_LINKUSED_NUM, 0, cap, int(sizeof(KEVR_QTN_LINKUSED)), nullptr) != 0) {
      kevr_errprintf(4644, 50, 103, 0, kAlloc);
      return -1;
    }
  // The three used-link arrays are made here and are not elements of head_list, so releasing that
  // list does not free them; the release functions do it separately. Their capacity follows the
  // link history: a link array with room for 12 records gives each of them room for 120.
  q->linkused = as<KEVR_QTN_LINKUSED>(q->linkused_arr->arr);
  q->linkused_ann = as<KEVR_QTN_LINKUSED>(q->linkused_ann_arr->arr);
  q->linkused_qtr = as<KEVR_QTN_LINKUSED>(q->linkused_qtr_arr->arr);
  // A freshly built module carries the key -2. kevr_qtn_clear sets the key to 0, so kevr_qtn_alloc
  // saves it before its clearing call and puts it back afterwards.
  q->head_key = -2;
  return 0;
}

// Binds the first element of the list and ignores what follows. The two output fields are written
// together after the check, so a refused object leaves both as they were.
int bind_perdes(KEVR_OBJ_ELEM* list, const One& o, KEVR_TIMESERIES** ts, KEVR_QTN_PERDES** data) {
  auto* t = as<KEVR_TIMESERIES>(bind_one(list, o));
  if (t == nullptr) return -1;
  *ts = t;
  *data = as<KEVR_QTN_PERDES>(t->arr);
  return 0;
}

// The float series of QTN_PDES in list order, with their report locations.
struct PdeSeries {
  // Pointers to members let one loop serve many fields: q->*s.ts is the series field of structure
  // q that row s names, and q->*s.data the matching data field.
  KEVR_TIMESERIES* KEVR_QTN::*ts;
  float* KEVR_QTN::*data;
  const char* word;
  int kind_loc;
};
// The row order is the template order, because bind_pdes walks this table and the list in step and
// binds by position. Binding, emptying, clearing and releasing share the table, so a new row
// reaches all four, but clear_module also has a count of 16 and a location table that must grow
// with it.
const PdeSeries kPdeFloats[] = {
    {&KEVR_QTN::prch_ts, &KEVR_QTN::prch, "prch", 1430},       {&KEVR_QTN::prcl_ts, &KEVR_QTN::prcl, "prcl", 1432},
    {&KEVR_QTN::prcc_ts, &KEVR_QTN::prcc, "prcc", 1434},       {&KEVR_QTN::div_ts, &KEVR_QTN::div, "div", 1436},
    {&KEVR_QTN::ern_ts, &KEVR_QTN::ern, "ern", 1438},          {&KEVR_QTN::shstrd_ts, &KEVR_QTN::shstrd, "shstrd", 1440},
    {&KEVR_QTN::divrte_ts, &KEVR_QTN::divrte, "divrte", 1442}, {&KEVR_QTN::rawadj_ts, &KEVR_QTN::rawadj, "rawadj", 1444},
    {&KEVR_QTN::cumadj_ts, &KEVR_QTN::cumadj, "cumadj", 1444}, {&KEVR_QTN::bkv_ts, &KEVR_QTN::bkv, "bkv", 1446},
    {&KEVR_QTN::cheqvm_ts, &KEVR_QTN::cheqvm, "cheqvm", 1448}, {&KEVR_QTN::cshoq_ts, &KEVR_QTN::cshoq, "cshoq", 1448},
    {&KEVR_QTN::navm_ts, &KEVR_QTN::navm, "navm", 1448},       {&KEVR_QTN::oeps12_ts, &KEVR_QTN::oeps12, "oeps12", 1450},
    {&KEVR_QTN::epsh12_ts, &KEVR_QTN::epsh12, "epsh12", 1450}, {&KEVR_QTN::csfsm_ts, &KEVR_QTN::csfsm, "csfsm", 1450},
};
struct PdeFootnote {
  KEVR_TIMESERIES* KEVR_QTN::*ts;
  KEVR_QTN_FTNT* KEVR_QTN::*data;
  const char* word;
  int kind_loc;
};
// These series follow the float series in the list, again in row order. The loop in clear_module
// that uses this table has its count of 4 written out.
const PdeFootnote kPdeFootnotes[] = {
    {&KEVR_QTN::div_ftnt_ts, &KEVR_QTN::div_ftnt, "div_ftnt", 4087},
    {&KEVR_QTN::rawadj_ftnt_ts, &KEVR_QTN::rawadj_ftnt, "rawadj_ftnt", 4089},
    {&KEVR_QTN::comsta_ftnt_ts, &KEVR_QTN::comsta_ftnt, "comsta_ftnt", 4091},
    {&KEVR_QTN::isa_ftnt_ts, &KEVR_QTN::isa_ftnt, "isa_ftnt", 4093},
};

// Walks the list once: 16 float series, 4 footnote series, then the optional gics and cpspin pair.
// A list that ends inside the first 20 elements is refused by bind_one; one that ends right after
// them is accepted or refused by the root's version.
int bind_pdes(int kevrnum, KEVR_QTN* q) {
  KEVR_OBJ_ELEM* e = q->pdes_list;
  for (const PdeSeries& s : kPdeFloats) {
    // The location for a wrong type is one above the location for a wrong kind: prcl has 1432 for
    // the kind and 1433 for the type.
    const One o{KEVR_OBJ_TS, KEVR_ELEM_FLOAT, s.kind_loc, "pde", s.word, s.kind_loc + 1, s.ts == &KEVR_QTN::prch_ts ? "prch" : "pde"};
    auto* ts = as<KEVR_TIMESERIES>(bind_one(e, o));
    if (ts == nullptr) return -1;
    q->*s.ts = ts;
    q->*s.data = as<float>(ts->arr);
    // bind_one returned an object, so e is known not to be null here. The same holds after the
    // footnote series below.
    e = e->next;
  }
  for (const PdeFootnote& s : kPdeFootnotes) {
    auto* ts = as<KEVR_TIMESERIES>(bind_one(e, {KEVR_OBJ_TS, KEVR_QTN_FTNT_NUM, s.kind_loc, "pde", s.word, s.kind_loc + 1, "pde"}));
    if (ts == nullptr) return -1;
    q->*s.ts = ts;
    q->*s.data = as<KEVR_QTN_FTNT>(ts->arr);
    e = e->next;
  }
  if (e == nullptr) {
    // Roots of versions before the gics and cpspin series end here.
    KEVR_ROOT_INFO info{};
    if (kevr_root_info_get(kevrnum, &info) != 0) {
      kevr_errprintf(4697, 50, 101, 0, "kevr_root_info_get");
      return -1;
    }
    // strcmp needs a terminated text, so the last byte is forced to zero before the comparison in
    // case the field is filled to its end.
    info.operversion[sizeof info.operversion - 1] = 0;
    // The comparison is by characters, not by numeric value. A version equal to
    // KEVR_QTN_GICS_VERSION already counts as one that must have the series.
    if (std::strcmp(info.operversion, KEVR_QTN_GICS_VERSION) >= 0) {
      kevr_errprintf(4698, 1102, 101, 0, "pde", "gics", "kevr_qtn_alloc-version");
      return -1;
    }
    // The older layout is complete at this point. The gics and cpspin fields are not set, so code
    // that uses them must allow for null even when QTN_PDES is loaded.
    return 0;
  }
  auto* gics = as<KEVR_TIMESERIES>(bind_one(e, {KEVR_OBJ_TS, KEVR_ELEM_INT, 4678, "pde", "gics", 4679, "pde"}));
  if (gics == nullptr) return -1;
  q->gics_ts = gics;
  q->gics = as<int32_t>(gics->arr);
  // e->next may be null when the list holds gics but not cpspin. bind_one then reports the missing
  // element, so the pair is accepted whole or refused.
  auto* css = as<KEVR_TIMESERIES>(bind_one(e->next, {KEVR_OBJ_TS, KEVR_QTN_CSS_NUM, 4680, "pde", "cpspin", 4681, "pde"}));
  if (css == nullptr) return -1;
  q->cpspin_ts = css;
  q->cpspin = as<KEVR_QTN_CSS>(css->arr);
  return 0;
}

// The length of the list decides how many series the module has, so items can be added to the
// templates without a change here. The data table is passed as void*** to let float and footnote
// modules share the function. *num is written only once the whole run is bound; after a failure
// the loops over the table use the earlier count.
int bind_items(KEVR_OBJ_ELEM* list, const Run& r, KEVR_TIMESERIES*** ts, void*** data, int32_t* num) {
  KEVR_OBJ_ELEM* e = list;
  const int n = length_of(list);
  if (bind_run(&e, n, r, ts, data) != 0) return -1;
  *num = n;
  return 0;
}

// A bank module: a run of item series of object id `item_id`, then a run of
// footnote series of `ftnt_id`.
int bind_bank(KEVR_OBJ_ELEM* list, int item_id, int ftnt_id, const Run& items, const Run& ftnts,
              KEVR_TIMESERIES*** its, float*** idata, int32_t* inum, KEVR_TIMESERIES*** fts, KEVR_QTN_FTNT*** fdata,
              int32_t* fnum) {
  // The cursor e is shared by both runs: the first bind_run leaves it on the first footnote
  // element. With three elements of item_id followed by two of ftnt_id, ni is 3 and nf is 2. An
  // element with a third id after them would stay unbound.
  KEVR_OBJ_ELEM* e = list;
  const int ni = run_of_id(e, item_id);
  if (bind_run(&e, ni, items, its, idata) != 0) return -1;
  *inum = ni;
  // The footnotes are counted from the cursor, not from the head of the list, so this line must
  // stay behind the binding of the items. A list without footnotes gives 0 and a one-slot table.
  const int nf = run_of_id(e, ftnt_id);
  if (bind_run(&e, nf, ftnts, fts, fdata) != 0) return -1;
  *fnum = nf;
  return 0;
}

int bind_opsegs(KEVR_QTN* q) {
  struct Seg {
    KEVR_ARRAY* KEVR_QTN::*arr;
    void* KEVR_QTN::*data;
    const char* word;
  };
  KEVR_OBJ_ELEM* e = q->opsegs_list;
  // This table, the words below it and the template order run in parallel; a change to one needs
  // the same change in the others.
  KEVR_ARRAY* KEVR_QTN::*const arrs[] = {&KEVR_QTN::segcur_arr,  &KEVR_QTN::segsrc_arr, &KEVR_QTN::segprod_arr,
                                         &KEVR_QTN::segcust_arr, &KEVR_QTN::segdtl_arr, &KEVR_QTN::segitm_arr,
                                         &KEVR_QTN::segnaics_arr, &KEVR_QTN::seggeo_arr};
  static const char* const words[] = {"segcur", "segsrc", "segprod", "segcust", "segdtl", "segitm", "segnaics", "seggeo"};
  // The element type is computed as KEVR_QTN_SEGCUR_NUM + k, so the eight type constants must be
  // consecutive in this order. The locations come in pairs: for k = 3, segcust, a wrong kind
  // reports 4102 and a wrong type 4103.
  for (int k = 0; k < 8; ++k, e = e != nullptr ? e->next : nullptr) {
    auto* a = as<KEVR_ARRAY>(bind_one(e, {KEVR_OBJ_ARR, KEVR_QTN_SEGCUR_NUM + k, 4096 + 2 * k, "opseg", words[k], 4097 + 2 * k, words[k]}));
    if (a == nullptr) return -1;
    q->*arrs[k] = a;
  }
  // The typed data pointers are taken after the loop because each line dereferences its array, and
  // only then are all eight known to be bound.
  q->segcur = as<KEVR_QTN_SEGCUR>(q->segcur_arr->arr);
  q->segsrc = as<KEVR_QTN_SEGSRC>(q->segsrc_arr->arr);
  q->segprod = as<KEVR_QTN_SEGPROD>(q->segprod_arr->arr);
  q->segcust = as<KEVR_QTN_SEGCUST>(q->segcust_arr->arr);
  q->segdtl = as<KEVR_QTN_SEGDTL>(q->segdtl_arr->arr);
  q->segitm = as<KEVR_QTN_SEGITM>(q->segitm_arr->arr);
  q->segnaics = as<KEVR_QTN_SEGNAICS>(q->segnaics_arr->arr);
  q->seggeo = as<KEVR_QTN_SEGGEO>(q->seggeo_arr->arr);
  q->opsegs_key = -2;
  return 0;
}

int bind_indfund(KEVR_QTN* q) {
  // The list holds two single period series, then the annual items, then the quarterly items. The
  // cursor e is moved by hand over the first two and by bind_run over the rest.
  KEVR_OBJ_ELEM* e = q->indfund_list;
  auto* fa = as<KEVR_TIMESERIES>(bind_one(e, {KEVR_OBJ_TS, KEVR_QTN_FUNDPER_NUM, 4113, "indfund", "faperdes", 4114, "faperdes"}));
  if (fa == nullptr) return -1;
  q->faperdes_ts = fa;
  q->faperdes = as<KEVR_QTN_FUNDPER>(fa->arr);
  e = e->next;
  auto* fq = as<KEVR_TIMESERIES>(bind_one(e, {KEVR_OBJ_TS, KEVR_QTN_FUNDPER_NUM, 4115, "indfund", "fqperdes", 4116, "fqperdes"}));
  if (fq == nullptr) return -1;
  q->fqperdes_ts = fq;
  q->fqperdes = as<KEVR_QTN_FUNDPER>(fq->arr);
  e = e->next;
  // Both counts are constants of the module, not the length of the list, so a list that is too
  // short fails in bind_run. They are set before binding and therefore stand even if a run fails;
  // loops over these tables may then meet a null table or null slots.
  q->faitems_num = q->fqitems_num = KEVR_QTN_INDFUND_NUM;
  const Run fa_run{"faitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 4119, 4120, 4117, 4118, "faitems_ts", "faitems"};
  if (bind_run(&e, q->faitems_num, fa_run, &q->faitems_ts, &q->faitems) != 0) return -1;
  const Run fq_run{"fqitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 4123, 4124, 4121, 4122, "fqitems_ts", "fqitems"};
  if (bind_run(&e, q->fqitems_num, fq_run, &q->fqitems_ts, &q->fqitems) != 0) return -1;
  q->indfund_key = -2;
  return 0;
}

int bind_indsegs(KEVR_QTN* q) {
  KEVR_OBJ_ELEM* e = q->indsegs_list;
  // As in bind_indfund, the count is fixed and set before the runs. It covers both tables, so
  // segids_arr[i] and segdata_ts[i] belong to the same i.
  q->indsegs_num = KEVR_QTN_INDSEGS_NUM;
  // The segment ids are arrays while the segment data are series, so the two runs differ in kind.
  // The list must hold the whole run of id arrays before the first data series.
  const Run ids{"segids", KEVR_QTN_SEGIDS_NUM, KEVR_OBJ_ARR, 1455, 1456, 1453, 1454, "segids_arr", "segids"};
  if (bind_run(&e, q->indsegs_num, ids, &q->segids_arr, &q->segids) != 0) return -1;
  const Run data{"segdata", KEVR_QTN_SEGITEMS_NUM, KEVR_OBJ_TS, 1459, 1460, 1457, 1458, "segdata_ts", "segdata"};
  if (bind_run(&e, q->indsegs_num, data, &q->segdata_ts, &q->segdata) != 0) return -1;
  q->indsegs_key = -2;
  return 0;
}

// Builds and binds the module of `bit` from module modnum of the root.
int build_module(int kevrnum, int modnum, KEVR_QTN* q, int bit) {
  // One row per module bit: the location and word of the report when the object list cannot be
  // made. Mismatches inside the list have locations of their own.
  struct ListLoc {
    int bit, loc;
    const char* word;
  };
  static const ListLoc kLists[] = {
      {QTN_HEAD, 1406, "descrip"},  {QTN_APERDES, 1411, "aperdes"}, {QTN_QPERDES, 1414, "qperdes"},
      {QTN_IAITEMS, 1417, "iaitems"}, {QTN_IAFTNTS, 4050, "iaftnts"}, {QTN_IQITEMS, 1420, "iqitems"},
      {QTN_IQFTNTS, 4057, "iqftnts"}, {QTN_BANKANN, 1423, "baitems"}, {QTN_BANKQTR, 1423, "bqitems"},
      {QTN_OPSEGS, 4095, "opseg"},    {QTN_INDFUND, 4112, "indfund"}, {QTN_PDES, 1429, "pde"},
      {QTN_INDSEGS, 1452, "indseg"},  {QTN_GEOSEGS, 4062, "geoseg"},  {QTN_SIC, 4125, "sic"},
  };
  const ListLoc* ll = nullptr;
  for (const ListLoc& l : kLists)
    if (l.bit == bit) ll = &l;
  KEVR_OBJ_ELEM** list = kevr_qtn_list_of(q, bit);
  // This return makes no report. kevr_qtn_alloc has already refused unknown bits with one, so it
  // is reached only if the table above or kevr_qtn_list_of lacks a known module.
  if (ll == nullptr || list == nullptr) return -1;
  // QTN_PDES counts as loaded from here on; see the head of this file.
  if (bit == QTN_PDES) {
    q->pdes_key = -2;
    q->loaded |= QTN_PDES;
  }
  // If the list cannot be made, the function returns before the bit is set at its end, so modules
  // other than QTN_PDES stay unloaded and the releases pass over them.
  if (kevr_allocmod(kevrnum, modnum, list) != 0) {
    kevr_errprintf(ll->loc, 1101, 103, 0, ll->word, kAlloc);
    return -1;
  }
  int rc = 0;
  // Each case checks the new list against what the module needs and fills the structure's fields
  // with pointers into it. The objects stay owned by the list; the pointer tables and used-link
  // arrays made on the way belong to the structure.
  switch (bit) {
    case QTN_HEAD: rc = bind_head(kevrnum, q); break;
    case QTN_APERDES:
      rc = bind_perdes(*list, {KEVR_OBJ_TS, KEVR_QTN_PERDES_NUM, 1412, "aperdes", "aperdes", 1413, "aperdes"}, &q->aperdes_ts, &q->aperdes);
      break;
    case QTN_QPERDES:
      rc = bind_perdes(*list, {KEVR_OBJ_TS, KEVR_QTN_PERDES_NUM, 1415, "qperdes", "qperdes", 1416, "qperdes"}, &q->qperdes_ts, &q->qperdes);
      break;
    case QTN_IAITEMS:
      rc = bind_items(*list, {"iaitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 4049, 1419, 4047, 4048, "iaitems arrays", "iaitems arrays"},
                      &q->iaitems_ts, reinterpret_cast<void***>(&q->iaitems), &q->iaitems_num);
      break;
    case QTN_IAFTNTS:
      rc = bind_items(*list, {"iaftnts", KEVR_QTN_FTNT_NUM, KEVR_OBJ_TS, 4053, 4054, 4051, 4052, "iaftnts arrays", "iaftnts arrays"},
                      &q->iaftnts_ts, reinterpret_cast<void***>(&q->iaftnts), &q->iaftnts_num);
      break;
    case QTN_IQITEMS:
      rc = bind_items(*list, {"iqitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 1421, 1422, 4055, 4056, "iqitems arrays", "iqitems arrays"},
                      &q->iqitems_ts, reinterpret_cast<void***>(&q->iqitems), &q->iqitems_num);
      break;
    case QTN_IQFTNTS:
      rc = bind_items(*list, {"iqftnts", KEVR_QTN_FTNT_NUM, KEVR_OBJ_TS, 4060, 4061, 4058, 4059, "iqftnts arrays", "iqftnts arrays"},
                      &q->iqftnts_ts, reinterpret_cast<void***>(&q->iqftnts), &q->iqftnts_num);
      break;
    case QTN_BANKANN:
      rc = bind_bank(*list, KEVR_QTN_BAITEMS_ID, KEVR_QTN_BAFTNTS_ID,
                     {"baitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 4067, 1424, 4065, 4066, "baitems arrays", "baitems arrays"},
                     {"baftnts", KEVR_QTN_FTNT_NUM, KEVR_OBJ_TS, 4070, 4071, 4068, 4069, "baftnts arrays", "baftnts arrays"},
                     &q->baitems_ts, &q->baitems, &q->baitems_num, &q->baftnts_ts, &q->baftnts, &q->baftnts_num);
      break;
    case QTN_BANKQTR:
      rc = bind_bank(*list, KEVR_QTN_BQITEMS_ID, KEVR_QTN_BQFTNTS_ID,
                     {"bqitems", KEVR_ELEM_FLOAT, KEVR_OBJ_TS, 4074, 1424, 4072, 4073, "bqitems arrays", "bqitems arrays"},
                     {"bqftnts", KEVR_QTN_FTNT_NUM, KEVR_OBJ_TS, 4077, 4078, 4075, 4076, "bqftnts arrays", "bqftnts arrays"},
                     &q->bqitems_ts, &q->bqitems, &q->bqitems_num, &q->bqftnts_ts, &q->bqftnts, &q->bqftnts_num);
      break;
    case QTN_OPSEGS: rc = bind_opsegs(q); break;
    case QTN_INDFUND: rc = bind_indfund(q); break;
    case QTN_PDES: rc = bind_pdes(kevrnum, q); break;
    case QTN_INDSEGS: rc = bind_indsegs(q); break;
    case QTN_GEOSEGS: {
      auto* ts = as<KEVR_TIMESERIES>(bind_one(*list, {KEVR_OBJ_TS, KEVR_QTN_GEOSEG_NUM, 4063, "geoseg", "geoseg", 4064, "geoseg"}));
      rc = ts != nullptr ? 0 : -1;
      if (ts != nullptr) {
        q->geoseg_ts = ts;
        q->geoseg = as<KEVR_QTN_GEOSEG>(ts->arr);
      }
      break;
    }
    case QTN_SIC: {
      auto* row = as<KEVR_ROW>(bind_one(*list, {KEVR_OBJ_ROW, KEVR_QTN_SIC_NUM, 4126, "sic", "sic", 4127, "sic"}));
      rc = row != nullptr ? 0 : -1;
      if (row != nullptr) {
        q->sic_row = row;
        q->sic = as<KEVR_QTN_SIC>(row->arr);
      }
      break;
    }
    default: rc = -1; break;
  }
  // A module bound part way is loaded, so that a release frees what it holds.
  q->loaded |= bit;
  // A failed binding is returned only after the bit has been set, so the caller can hand the
  // structure to a release function to get the memory back.
  return rc;
}

// Accepts exactly one bit, up to QTN_SIC. Clearing the lowest set bit must leave nothing: 4 & 3 is
// 0, so 4 passes, while 6 & 5 is 4, so the two-bit value 6 fails.
bool known_bit(int bit) { return bit > 0 && bit <= QTN_SIC && (bit & (bit - 1)) == 0; }

}  // namespace

// Returns the address of the list field, not the list, so that build_module can have it filled and
// the releases can set it to null. A null structure, an unknown bit or a combination of bits gives
// null.
KEVR_OBJ_ELEM** kevr_qtn_list_of(KEVR_QTN* q, int bit) {
  if (q == nullptr) return nullptr;
  switch (bit) {
    case QTN_HEAD: return &q->head_list;
    case QTN_APERDES: return &q->aperdes_list;
    case QTN_QPERDES: return &q->qperdes_list;
    case QTN_IAITEMS: return &q->iaitems_list;
    case QTN_IAFTNTS: return &q->iaftnts_list;
    case QTN_IQITEMS: return &q->iqitems_list;
    case QTN_IQFTNTS: return &q->iqftnts_list;
    case QTN_BANKANN: return &q->bankann_list;
    case QTN_BANKQTR: return &q->bankqtr_list;
    case QTN_OPSEGS: return &q->opsegs_list;
    case QTN_INDFUND: return &q->indfund_list;
    case QTN_PDES: return &q->pdes_list;
    case QTN_INDSEGS: return &q->indsegs_list;
    case QTN_GEOSEGS: return &q->geosegs_list;
    case QTN_SIC: return &q->sic_list;
    default: return nullptr;
  }
}

int kevr_qtn_init(KEVR_QTN* qtn) {
  // The library is started before the structure is touched; if that fails, the structure keeps its
  // old content.
  if (kevr_init() != 0) {
    kevr_errprintf(1504, 50, 103, 0, "kevr_qtn_init");
    return -1;
  }
  // Resets the fields by assignment and frees nothing, so a structure that still holds modules
  // must be released first or their memory is lost. A null pointer is accepted and leaves just the
  // library start.
  if (qtn != nullptr) *qtn = KEVR_QTN{};
  return 0;
}

// Adds the wanted modules that the structure does not hold yet, so it can be called again with
// more bits. When a module fails, the function returns at once and the modules built before it
// stay loaded; the caller releases them.
int kevr_qtn_alloc(int kevrnum, int setid, KEVR_QTN* qtn, int wanted) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 1400, 95, kAlloc, 50);
  if (r == nullptr) return -1;
  // A root in mode 4 is refused here and in kevr_qtn_free alike.
  if (r->mode == 4) {
    kevr_errprintf(1401, 165, 101, 0, kevrnum, kAlloc);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 1402, 1403, &pos, kAlloc);
  if (s == nullptr) return -1;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1404, 510, 1, 0, kevrnum, setid, kAlloc);
    return -1;
  }
  if (qtn == nullptr) {
    kevr_errprintf(1400, 1110, 101, 0, kAlloc);
    return -1;
  }
  // A settype of 0 means that the structure is not tied to a set type yet. Once it is, a set with
  // another code is refused, so modules of two set types never meet in one structure through this
  // function.
  if (qtn->settype != 0 && qtn->settype != s->setcode) {
    kevr_errprintf(1405, 1100, 101, 0, setid, s->setcode, qtn->settype, kAlloc);
    return -1;
  }
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  const int nmem = s->moddesc.tabcount;
  for (int m = 0; m < nmem && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int bit = sm->modbit;
    // The zero test is needed because (0 & wanted) == 0 would otherwise let an empty bit through.
    // With bit 1 loaded and wanted = 3, module 1 is skipped and module 2 is built.
    if (bit == 0 || (bit & wanted) != bit || (qtn->loaded & bit) != 0) continue;
    // Placed after the skip above, so an unknown module in the set does no harm until it is asked
    // for.
    if (!known_bit(bit)) {
      kevr_errprintf(1461, 1105, 101, 0, setid, kevrnum, wanted, kAlloc);
      return -1;
    }
    if (build_module(kevrnum, sm->modnum, qtn, bit) != 0) return -1;
  }
  // The structure's key is reset even when no module was added.
  qtn->gvkey = -2;
  // If no wanted module was found and none was loaded before, settype stays as it was and the
  // structure is not tied to this set.
  if (qtn->loaded != 0) qtn->settype = s->setcode;
  // Clearing puts the missing values into every template; the module keys
  // keep what they held (-2 for the modules just built).
  const int32_t keys[] = {qtn->head_key, qtn->opsegs_key, qtn->pdes_key, qtn->indsegs_key, qtn->indfund_key};
  // The clearing covers the loaded modules as a whole, including those built by an earlier call,
  // so data must be read again after a second allocation. The five keys saved above are the ones
  // clear_module resets; the bank keys are not among them because it leaves those alone.
  if (kevr_qtn_clear(qtn, KEVR_CLEAR_SET) != 0) {
    kevr_errprintf(7261, 50, 103, 0, kAlloc);
    return -1;
  }
  qtn->head_key = keys[0];
  qtn->opsegs_key = keys[1];
  qtn->pdes_key = keys[2];
  qtn->indsegs_key = keys[3];
  qtn->indfund_key = keys[4];
  return 0;
}

// ---- Emptying and clearing ------------------------------------------------------------------

namespace {

// Sets the range to 0..0 and leaves the storage and its values in place. Null is accepted because
// a module bound part way is loaded with some fields still unset.
void empty(KEVR_TIMESERIES* ts) {
  if (ts != nullptr) ts->beg = ts->end = 0;
}
void empty(KEVR_ARRAY* a) {
  if (a != nullptr) a->num = 0;
}
// A null table is passed over whatever n says, and empty() passes over null slots. Both occur when
// a fixed-size module failed during binding.
void empty_table(KEVR_TIMESERIES** t, int n) {
  for (int i = 0; t != nullptr && i < n; ++i) empty(t[i]);
}

// Zero integers and empty texts: the ints of [0, ints) and the first byte of
// each text at `texts`.
template <size_t N>
void blank_record(void* rec, int ints, const int (&texts)[N]) {
  // The integers are taken as four bytes each at the front of the record. For the header 26 * 4 =
  // 104 bytes are zeroed, which is the offset of its first text; for the segment ids 7 * 4 = 28,
  // again the first text. Of each text only the first byte changes, so the old characters remain
  // behind the terminator.
  auto* b = static_cast<unsigned char*>(rec);
  std::memset(b, 0, size_t(ints) * 4);
  for (int off : texts) b[off] = 0;
}
// Byte offsets of the text fields within the records. They and the integer counts passed to
// blank_record must change together with the record layouts, since the compiler does not link
// them.
constexpr int kHeaderTexts[] = {104, 112, 116, 120, 124, 128, 132, 136, 140, 156, 160, 224, 288, 304, 320, 324};
constexpr int kSegidsTexts[] = {28, 92, 116, 140, 164, 188, 212, 236, 260, 284, 308};

// Makes a module look empty without calling the clear functions: counts and ranges go to zero and
// the module's key, where this function handles one, to 0. Nothing is freed and the pointers stay
// bound, so the module can be filled again.
void null_module(KEVR_QTN* q, int bit) {
  switch (bit) {
    case QTN_HEAD:
      empty(q->names_arr);
      empty(q->link_arr);
      empty(q->linkused_arr);
      empty(q->linkused_ann_arr);
      empty(q->linkused_qtr_arr);
      // The header is a row, with no count to set to zero, so its record is blanked in place.
      if (q->header != nullptr) blank_record(q->header, 26, kHeaderTexts);
      q->head_key = 0;
      break;
    case QTN_OPSEGS:
      for (KEVR_ARRAY* a : {q->segcur_arr, q->segsrc_arr, q->segprod_arr, q->segcust_arr, q->segdtl_arr, q->segitm_arr,
                            q->segnaics_arr, q->seggeo_arr})
        empty(a);
      q->opsegs_key = 0;
      break;
    case QTN_APERDES: empty(q->aperdes_ts); break;
    case QTN_QPERDES: empty(q->qperdes_ts); break;
    case QTN_IAITEMS: empty_table(q->iaitems_ts, q->iaitems_num); break;
    case QTN_IAFTNTS: empty_table(q->iaftnts_ts, q->iaftnts_num); break;
    case QTN_IQITEMS: empty_table(q->iqitems_ts, q->iqitems_num); break;
    case QTN_IQFTNTS: empty_table(q->iqftnts_ts, q->iqftnts_num); break;
    case QTN_BANKANN:
      empty_table(q->baitems_ts, q->baitems_num);
      empty_table(q->baftnts_ts, q->baftnts_num);
      break;
    case QTN_BANKQTR:
      empty_table(q->bqitems_ts, q->bqitems_num);
      empty_table(q->bqftnts_ts, q->bqftnts_num);
      break;
    case QTN_GEOSEGS: empty(q->geoseg_ts); break;
    case QTN_PDES:
      for (const PdeSeries& s : kPdeFloats) empty(q->*s.ts);
      empty(q->gics_ts);
      empty(q->cpspin_ts);
      for (const PdeFootnote& s : kPdeFootnotes) empty(q->*s.ts);
      q->pdes_key = 0;
      break;
    case QTN_SIC:
      if (q->sic != nullptr) std::memset(q->sic, 0, sizeof *q->sic);
      break;
    case QTN_INDSEGS:
      // The segment ids are blanked through the data pointers, in the first record of each array,
      // and the arrays' counts are left as they are. The null tests cover a module whose tables or
      // slots were not all bound.
      for (int i = 0; i < q->indsegs_num && q->segids_arr != nullptr; ++i) {
        if (q->segids != nullptr && q->segids[i] != nullptr) blank_record(q->segids[i], 7, kSegidsTexts);
        if (q->segdata_ts != nullptr) empty(q->segdata_ts[i]);
      }
      q->indsegs_key = 0;
      break;
    case QTN_INDFUND:
      empty(q->faperdes_ts);
      empty(q->fqperdes_ts);
      empty_table(q->faitems_ts, q->faitems_num);
      empty_table(q->fqitems_ts, q->fqitems_num);
      // Emptying the range leaves the records in storage, so the first record of each period
      // series is also reset to its default values.
      if (q->faperdes != nullptr) *q->faperdes = KEVR_QTN_FUNDPER{};
      if (q->fqperdes != nullptr) *q->fqperdes = KEVR_QTN_FUNDPER{};
      q->indfund_key = 0;
      break;
    default: break;
  }
}

// Clears one object; false after the report at `loc`.
bool clear_ts(KEVR_TIMESERIES* ts, int flag, int loc) {
  // These helpers turn the library's zero-for-success into true, so that clear_module can chain
  // them with && and || and stop at the first failure with one report.
  if (kevr_util_clear_ts(ts, flag) == 0) return true;
  kevr_errprintf(loc, 50, 103, 0, "kevr_qtn_clear");
  return false;
}
bool clear_arr(KEVR_ARRAY* a, int flag, int loc) {
  if (kevr_util_clear_arr(a, flag) == 0) return true;
  kevr_errprintf(loc, 50, 103, 0, "kevr_qtn_clear");
  return false;
}
bool clear_row(KEVR_ROW* r, int flag, int loc) {
  if (kevr_util_clear_row(r, flag) == 0) return true;
  kevr_errprintf(loc, 50, 103, 0, "kevr_qtn_clear");
  return false;
}
// Ends at the first series that cannot be cleared, leaving the later ones as they were. A null
// table counts as cleared.
bool clear_table(KEVR_TIMESERIES** t, int n, int flag, int loc) {
  for (int i = 0; t != nullptr && i < n; ++i)
    if (!clear_ts(t[i], flag, loc)) return false;
  return true;
}

// Does the work of kevr_qtn_clear for one module by handing each object and the clear flag to the
// library. A module's key is set to 0 only after its objects have been cleared, so a failure
// leaves the old key in place over partly cleared data.
bool clear_module(KEVR_QTN* q, int bit, int f) {
  switch (bit) {
    case QTN_HEAD:
      if (!clear_row(q->header_row, f, 4138) || !clear_arr(q->names_arr, f, 4139)) return false;
      // The link history and the three used-link arrays share one location, so the report does not
      // tell which of the four failed.
      for (KEVR_ARRAY* a : {q->link_arr, q->linkused_arr, q->linkused_ann_arr, q->linkused_qtr_arr})
        if (!clear_arr(a, f, 4140)) return false;
      q->head_key = 0;
      return true;
    case QTN_APERDES: return clear_ts(q->aperdes_ts, f, 4141);
    case QTN_QPERDES: return clear_ts(q->qperdes_ts, f, 4142);
    case QTN_IAITEMS: return clear_table(q->iaitems_ts, q->iaitems_num, f, 4143);
    case QTN_IAFTNTS: return clear_table(q->iaftnts_ts, q->iaftnts_num, f, 4144);
    case QTN_IQITEMS: return clear_table(q->iqitems_ts, q->iqitems_num, f, 4145);
    case QTN_IQFTNTS: return clear_table(q->iqftnts_ts, q->iqftnts_num, f, 4146);
    case QTN_BANKANN:
      return clear_table(q->baitems_ts, q->baitems_num, f, 4147) && clear_table(q->baftnts_ts, q->baftnts_num, f, 4148);
    case QTN_BANKQTR:
      return clear_table(q->bqitems_ts, q->bqitems_num, f, 4149) && clear_table(q->bqftnts_ts, q->bqftnts_num, f, 4150);
    case QTN_GEOSEGS: return clear_ts(q->geoseg_ts, f, 4151);
    case QTN_OPSEGS: {
      KEVR_ARRAY* const segs[] = {q->segcur_arr, q->segsrc_arr, q->segprod_arr,  q->segcust_arr,
                                  q->segdtl_arr, q->segitm_arr, q->segnaics_arr, q->seggeo_arr};
      // The location is 4152 + k, so the order of the array above decides the number: segdtl at k
      // = 4 reports 4156.
      for (int k = 0; k < 8; ++k)
        if (!clear_arr(segs[k], f, 4152 + k)) return false;
      q->opsegs_key = 0;
      return true;
    }
    case QTN_PDES: {
      // Runs parallel to kPdeFloats: entry k is the location for row k of that table.
      static const int kLocs[] = {4160, 4161, 4162, 4163, 4164, 4165, 4166, 4167,
                                  4168, 4169, 4170, 4171, 4172, 4173, 4174, 4175};
      for (int k = 0; k < 16; ++k)
        if (!clear_ts(q->*kPdeFloats[k].ts, f, kLocs[k])) return false;
      // These two series report 4164, the same location as ern at index 4 of the float series.
      if (!clear_ts(q->gics_ts, f, 4164) || !clear_ts(q->cpspin_ts, f, 4164)) return false;
      for (int k = 0; k < 4; ++k)
        if (!clear_ts(q->*kPdeFootnotes[k].ts, f, 4176 + k)) return false;
      q->pdes_key = 0;
      return true;
    }
    case QTN_INDSEGS:
      for (int i = 0; i < q->indsegs_num; ++i) {
        if (q->segids_arr != nullptr && !clear_arr(q->segids_arr[i], f, 4180)) return false;
        if (q->segdata_ts != nullptr && !clear_ts(q->segdata_ts[i], f, 4181)) return false;
      }
      q->indsegs_key = 0;
      return true;
    case QTN_INDFUND:
      if (!clear_ts(q->faperdes_ts, f, 4182) || !clear_ts(q->fqperdes_ts, f, 4183) ||
          !clear_table(q->faitems_ts, q->faitems_num, f, 4184) || !clear_table(q->fqitems_ts, q->fqitems_num, f, 4185))
        return false;
      q->indfund_key = 0;
      return true;
    case QTN_SIC: return clear_row(q->sic_row, f, 4186);
    default: return true;
  }
}

}  // namespace

// Empties the loaded modules for reuse and keeps the structure ready: `loaded`, settype, gvkey and
// the bound pointers do not change. Unlike kevr_qtn_clear it takes no flag and cannot fail once
// the structure is given.
int kevr_qtn_null(KEVR_QTN* qtn) {
  if (qtn == nullptr) {
    kevr_errprintf(1539, 1110, 101, 0, "kevr_qtn_null");
    return -1;
  }
  static constexpr int kOrder[] = {QTN_HEAD,    QTN_OPSEGS,  QTN_APERDES, QTN_QPERDES, QTN_IAITEMS,
                                   QTN_IAFTNTS, QTN_IQITEMS, QTN_IQFTNTS, QTN_BANKANN, QTN_BANKQTR,
                                   QTN_GEOSEGS, QTN_PDES,    QTN_SIC,     QTN_INDSEGS, QTN_INDFUND};
  for (int bit : kOrder)
    if (qtn->loaded & bit) null_module(qtn, bit);
  return 0;
}

// Modules are cleared in the order of the table below, and the first failure ends the call, so
// modules later in that order are then not cleared.
int kevr_qtn_clear(KEVR_QTN* qtn, int clearflag) {
  if (qtn == nullptr) {
    kevr_errprintf(4137, 1110, 101, 0, "kevr_qtn_clear");
    return -1;
  }
  static constexpr int kOrder[] = {QTN_HEAD,    QTN_APERDES, QTN_QPERDES, QTN_IAITEMS, QTN_IAFTNTS,
                                   QTN_IQITEMS, QTN_IQFTNTS, QTN_BANKANN, QTN_BANKQTR, QTN_GEOSEGS,
                                   QTN_OPSEGS,  QTN_PDES,    QTN_INDSEGS, QTN_INDFUND, QTN_SIC};
  for (int bit : kOrder)
    if ((qtn->loaded & bit) && !clear_module(qtn, bit, clearflag)) return -1;
  return 0;
}

// ---- Copying ---------------------------------------------------------------------------------

int kevr_qtn_copy(KEVR_QTN* target, KEVR_QTN* source, int wanted) {
  if (target == nullptr || source == nullptr) {
    kevr_errprintf(4771, 1110, 101, 0, "kevr_qtn_copy");
    return -1;
  }
  // Copied before any module, so the target already has the new key if a module fails below. With
  // wanted = 0 this is the whole effect of the call.
  target->gvkey = source->gvkey;
  // One round per module bit, lowest first. The bit number also gives the report locations: for k
  // = 3 a module that is not loaded reports 4777 and a failed copy 4778. Adding or reordering
  // module bits would shift these numbers.
  for (int k = 0; k < 15; ++k) {
    const int bit = 1 << k;
    if ((wanted & bit) == 0) continue;
    const int loc = 4771 + 2 * k;
    const char* modname = kevr_set_kind_module(&kevr_qtn_kind, bit)->name;
    // The module must be loaded on both sides, since nothing is allocated here. The target has to
    // be prepared by kevr_qtn_alloc with at least the wanted bits; modules copied in earlier
    // rounds stay copied when this test fails.
    if ((source->loaded & bit) == 0 || (target->loaded & bit) == 0) {
      kevr_errprintf(loc, 2157, 101, 0, wanted, modname, source->loaded, target->loaded);
      return -1;
    }
    if (kevr_objcopy(*kevr_qtn_list_of(target, bit), *kevr_qtn_list_of(source, bit)) != 0) {
      char name[40];
      std::snprintf(name, sizeof name, "kevr_qtn_copy(%s)", modname);
      kevr_errprintf(loc + 1, 50, 103, 0, static_cast<const char*>(name));
      return -1;
    }
    // The module keys are fields of the structure rather than objects in the list, so they are
    // carried over separately, and only after the list was copied. Modules without a case here
    // have no such field to carry in this function.
    switch (bit) {
      case QTN_HEAD:
        target->head_key = source->head_key;
        target->head_reserved = source->head_reserved;
        break;
      case QTN_BANKANN:
        target->bankann_key = source->bankann_key;
        target->bankann_reserved = source->bankann_reserved;
        break;
      case QTN_BANKQTR:
        target->bankqtr_key = source->bankqtr_key;
        target->bankqtr_reserved = source->bankqtr_reserved;
        break;
      case QTN_OPSEGS:
        target->opsegs_key = source->opsegs_key;
        target->opsegs_reserved = source->opsegs_reserved;
        break;
      case QTN_INDFUND:
        target->indfund_key = source->indfund_key;
        target->indfund_reserved = source->indfund_reserved;
        break;
      case QTN_PDES:
        target->pdes_key = source->pdes_key;
        target->pdes_reserved = source->pdes_reserved;
        break;
      case QTN_INDSEGS: target->indsegs_key = source->indsegs_key; break;
      default: break;
    }
  }
  return 0;
}

// ---- Releasing ---------------------------------------------------------------------------------

namespace {

// How the two releases differ.
struct Release {
  const char* fn;
  // Besides the route of the lists, this decides how much drop_module resets. Without the root it
  // also sets head_reserved, the bank and indfund keys and indsegs_num to 0; with the root these
  // keep their values.
  bool through_root;  // kevr_qtn_free: lists go back through the module layer
  int flag;           // release flag of the used-link arrays
  // The two releases number the same tables from different bases: iqitems_ts, at offset 4, reports
  // 8112 from kevr_qtn_free and 8136 from kevr_qtn_free_qtn.
  int table_base;     // first location of the pointer-table reports
};

// Releases a pointer table; false after the report.
bool free_table(void* table, const char* name, int loc, const char* fn) {
  if (kevr_free(table) == 0) return true;
  char what[40];
  // The buffer is filled with a bounded print; a table name such as iaitems_ts becomes "iaitems_ts
  // space" in the report.
  std::snprintf(what, sizeof what, "%s space", name);
  kevr_errprintf(loc, 80, 102, 0, static_cast<const char*>(what), fn);
  return false;
}

// Releases the pointer tables of module `bit` and forgets its fields.
bool drop_module(KEVR_QTN* q, int bit, const Release& rel) {
  // Called after the module's list has been released. Fields that pointed into the list are merely
  // set to null, since their objects are gone; the pointer tables belong to the structure and are
  // freed here. The objects must not be reached through those tables any more.
  const int b = rel.table_base;
  const char* fn = rel.fn;
  switch (bit) {
    case QTN_HEAD: {
      const int locs[] = {4230, 4231, 4232};
      KEVR_ARRAY** arrs[] = {&q->linkused_arr, &q->linkused_ann_arr, &q->linkused_qtr_arr};
      // When called from kevr_qtn_free this loop is what releases the used-link arrays.
      // kevr_qtn_free_qtn has released them beforehand, so there the three pointers are null by
      // now.
      for (int k = 0; k < 3; ++k) {
        if (kevr_obj_free_arr(arrs[k], rel.flag) != 0) {
          kevr_errprintf(locs[k], 50, 103, 0, fn);
          return false;
        }
        // The structure forgets the array, so its object goes with the storage.
        std::free(*arrs[k]);
        *arrs[k] = nullptr;
      }
      q->header_row = nullptr;
      q->names_arr = q->link_arr = nullptr;
      q->header = nullptr;
      q->names = nullptr;
      q->link = nullptr;
      q->linkused = q->linkused_ann = q->linkused_qtr = nullptr;
      q->head_key = 0;
      if (!rel.through_root) q->head_reserved = 0;
      return true;
    }
    case QTN_APERDES:
      q->aperdes_ts = nullptr;
      q->aperdes = nullptr;
      return true;
    case QTN_QPERDES:
      q->qperdes_ts = nullptr;
      q->qperdes = nullptr;
      return true;
    case QTN_IAITEMS:
      // The table of series and the table of data pointers are separate allocations and are freed
      // one by one; the series themselves went with the list. The fields are set to null after
      // both calls succeed.
      if (!free_table(q->iaitems_ts, "iaitems_ts", b, fn) || !free_table(q->iaitems, "iaitems", b + 1, fn)) return false;
      q->iaitems_ts = nullptr;
      q->iaitems = nullptr;
      q->iaitems_num = 0;
      return true;
    case QTN_IAFTNTS:
      if (!free_table(q->iaftnts_ts, "iaftnts_ts", b + 2, fn) || !free_table(q->iaftnts, "iaftnts", b + 3, fn))
        return false;
      q->iaftnts_ts = nullptr;
      q->iaftnts = nullptr;
      q->iaftnts_num = 0;
      return true;
    case QTN_IQITEMS:
      if (!free_table(q->iqitems_ts, "iqitems_ts", b + 4, fn) || !free_table(q->iqitems, "iqitems", b + 5, fn))
        return false;
      q->iqitems_ts = nullptr;
      q->iqitems = nullptr;
      q->iqitems_num = 0;
      return true;
    case QTN_IQFTNTS:
      if (!free_table(q->iqftnts_ts, "iqftnts_ts", b + 6, fn) || !free_table(q->iqftnts, "iqftnts", b + 7, fn))
        return false;
      q->iqftnts_ts = nullptr;
      q->iqftnts = nullptr;
      q->iqftnts_num = 0;
      return true;
    case QTN_BANKANN:
      if (!free_table(q->baitems_ts, "baitems_ts", b + 8, fn) || !free_table(q->baitems, "baitems", b + 9, fn) ||
          !free_table(q->baftnts_ts, "baftnts_ts", b + 10, fn) || !free_table(q->baftnts, "baftnts", b + 11, fn))
        return false;
      q->baitems_ts = q->baftnts_ts = nullptr;
      q->baitems = nullptr;
      q->baftnts = nullptr;
      q->baitems_num = q->baftnts_num = 0;
      if (!rel.through_root) q->bankann_key = 0;
      return true;
    case QTN_BANKQTR:
      if (!free_table(q->bqitems_ts, "bqitems_ts", b + 12, fn) || !free_table(q->bqitems, "bqitems", b + 13, fn) ||
          !free_table(q->bqftnts_ts, "bqftnts_ts", b + 14, fn) || !free_table(q->bqftnts, "bqftnts", b + 15, fn))
        return false;
      q->bqitems_ts = q->bqftnts_ts = nullptr;
      q->bqitems = nullptr;
      q->bqftnts = nullptr;
      q->bqitems_num = q->bqftnts_num = 0;
      if (!rel.through_root) q->bankqtr_key = 0;
      return true;
    case QTN_GEOSEGS:
      q->geoseg_ts = nullptr;
      q->geoseg = nullptr;
      return true;
    case QTN_OPSEGS:
      q->segcur_arr = q->segsrc_arr = q->segprod_arr = q->segcust_arr = nullptr;
      q->segdtl_arr = q->segitm_arr = q->segnaics_arr = q->seggeo_arr = nullptr;
      q->segcur = nullptr;
      q->segsrc = nullptr;
      q->segprod = nullptr;
      q->segcust = nullptr;
      q->segdtl = nullptr;
      q->segitm = nullptr;
      q->segnaics = nullptr;
      q->seggeo = nullptr;
      q->opsegs_key = 0;
      return true;
    case QTN_PDES:
      // The same tables that bound the fields reset them here, so no field named there can keep a
      // pointer into the released list.
      for (const PdeSeries& s : kPdeFloats) {
        q->*s.ts = nullptr;
        q->*s.data = nullptr;
      }
      for (const PdeFootnote& s : kPdeFootnotes) {
        q->*s.ts = nullptr;
        q->*s.data = nullptr;
      }
      q->gics_ts = q->cpspin_ts = nullptr;
      q->gics = nullptr;
      q->cpspin = nullptr;
      q->pdes_key = 0;
      return true;
    case QTN_INDSEGS:
      // segids_arr and segdata_ts hold pointers to list objects, and segids and segdata pointers
      // to their storage. All four tables are the structure's own allocations, whatever their
      // entries pointed at.
      if (!free_table(q->segids_arr, "segids_arr", b + 16, fn) || !free_table(q->segids, "segids", b + 17, fn) ||
          !free_table(q->segdata_ts, "segdata_ts", b + 18, fn) || !free_table(q->segdata, "segdata", b + 19, fn))
        return false;
      q->segids_arr = nullptr;
      q->segdata_ts = nullptr;
      q->segids = nullptr;
      q->segdata = nullptr;
      q->indsegs_key = 0;
      if (!rel.through_root) q->indsegs_num = 0;
      return true;
    case QTN_INDFUND:
      if (!free_table(q->faitems_ts, "faitems_ts", b + 20, fn) || !free_table(q->faitems, "faitems", b + 21, fn) ||
          !free_table(q->fqitems_ts, "fqitems_ts", b + 22, fn) || !free_table(q->fqitems, "fqitems", b + 23, fn))
        return false;
      q->faperdes_ts = q->fqperdes_ts = nullptr;
      q->faitems_ts = q->fqitems_ts = nullptr;
      q->faperdes = q->fqperdes = nullptr;
      q->faitems = q->fqitems = nullptr;
      q->faitems_num = q->fqitems_num = 0;
      if (!rel.through_root) q->indfund_key = 0;
      return true;
    case QTN_SIC:
      q->sic_row = nullptr;
      q->sic = nullptr;
      return true;
    default: return true;
  }
}

}  // namespace

// Releases the loaded modules by way of the set's own module table. A null structure counts as
// released, but only after the root and the set have been checked, so a bad root or set number
// still gives -1.
int kevr_qtn_free(int kevrnum, int setid, KEVR_QTN* qtn) {
  static const char* const fn = "kevr_qtn_free";
  // Numbers from 0 to 49 pass. The check stands before the lookup so that a number out of range
  // gets its own report.
  if (kevrnum < 0 || kevrnum >= 50) {
    kevr_errprintf(1487, 95, 101, 0, kevrnum, fn);
    return -1;
  }
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, fn);
  if (r == nullptr || r->mode == 4) {
    kevr_errprintf(1488, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 1489, 1490, &pos, fn);
  if (s == nullptr) return -1;
  if (qtn == nullptr) return 0;
  // A closed set is reported, yet the result is 0 and nothing is released: the structure keeps its
  // modules and its `loaded` bits. kevr_qtn_free_qtn can release such a structure, since it needs
  // no set.
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1491, 510, 1, 0, pos, kevrnum, fn);
    return 0;
  }
  // The module numbers used below come from this set, so a structure built for another set type
  // must not be released through it.
  if (qtn->settype != 0 && qtn->settype != s->setcode) {
    kevr_errprintf(1492, 1100, 101, 0, setid, s->setcode, qtn->settype, fn);
    return -1;
  }
  struct Loc {
    int bit, loc;
    const char* word;
  };
  // Location and word of the report when the module layer cannot release a list. Some modules
  // share a location, such as aperdes and geoseg, and are told apart by the word.
  static const Loc kLocs[] = {
      {QTN_HEAD, 1493, "descrip"},    {QTN_APERDES, 1494, "aperdes"}, {QTN_GEOSEGS, 1494, "geoseg"},
      {QTN_QPERDES, 1495, "qperdes"}, {QTN_IAITEMS, 1496, "iaitems"}, {QTN_IAFTNTS, 4129, "iaftnts"},
      {QTN_IQITEMS, 1497, "iqitems"}, {QTN_IQFTNTS, 4130, "iqftnts"}, {QTN_BANKANN, 1498, "bankann"},
      {QTN_BANKQTR, 1498, "bankqtr"}, {QTN_PDES, 1500, "pde"},        {QTN_OPSEGS, 4131, "opseg"},
      {QTN_INDSEGS, 1501, "indseg"},  {QTN_INDFUND, 4132, "indfund"}, {QTN_SIC, 4133, "sic"},
  };
  const Release rel{fn, true, 0, 8108};
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  // Goes through the set's modules rather than the bits because kevr_freemod needs the module
  // number, which the structure does not store. A loaded bit that the set does not list is not
  // reached and stays loaded.
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & qtn->loaded) == 0) continue;
    const int bit = sm->modbit;
    const Loc* l = nullptr;
    for (const Loc& x : kLocs)
      if (x.bit == bit) l = &x;
    KEVR_OBJ_ELEM** list = kevr_qtn_list_of(qtn, bit);
    if (l == nullptr || list == nullptr) {
      kevr_errprintf(1502, 1105, 101, 0, setid, kevrnum, bit, fn);
      return -1;
    }
    // A module bound part way may hold no list yet.
    if (*list != nullptr && kevr_freemod(kevrnum, sm->modnum, *list) != 0) {
      kevr_errprintf(l->loc, 1106, 103, 0, l->word, fn);
      return -1;
    }
    *list = nullptr;
    if (!drop_module(qtn, bit, rel)) return -1;
    // The bit goes last, after the list and the module's fields. If a step before it fails, the
    // module still counts as loaded.
    qtn->loaded &= ~bit;
  }
  qtn->gvkey = 0;
  // The tie to the set type ends only when no module is left; after that kevr_qtn_alloc accepts
  // the structure for a set of any type.
  if (qtn->loaded == 0) qtn->settype = 0;
  return 0;
}

// Releases the structure by its `loaded` bits alone, without a root or a set, so neither has to be
// open. The flag is passed on for the used-link arrays and affects nothing else here. A null
// structure gives 0.
int kevr_qtn_free_qtn(KEVR_QTN* qtn, int flag) {
  static const char* const fn = "kevr_qtn_free_qtn";
  if (qtn == nullptr) return 0;
  struct Loc {
    int bit, loc;
  };
  // Both the order of release and the location reported when a module's object list cannot be
  // freed.
  static const Loc kOrder[] = {
      {QTN_HEAD, 4233},    {QTN_APERDES, 4235}, {QTN_QPERDES, 4237}, {QTN_IAITEMS, 4239}, {QTN_IAFTNTS, 4241},
      {QTN_IQITEMS, 4243}, {QTN_IQFTNTS, 4245}, {QTN_BANKANN, 4248}, {QTN_BANKQTR, 4251}, {QTN_GEOSEGS, 4253},
      {QTN_OPSEGS, 4262},  {QTN_PDES, 4283},    {QTN_INDSEGS, 4286}, {QTN_INDFUND, 4291}, {QTN_SIC, 4293},
  };
  const Release rel{fn, false, flag, 8132};
  for (const Loc& l : kOrder) {
    if ((qtn->loaded & l.bit) == 0) continue;
    KEVR_OBJ_ELEM** list = kevr_qtn_list_of(qtn, l.bit);
    // The used-link arrays of the head go first.
    if (l.bit == QTN_HEAD) {
      const int locs[] = {4230, 4231, 4232};
      KEVR_ARRAY** arrs[] = {&qtn->linkused_arr, &qtn->linkused_ann_arr, &qtn->linkused_qtr_arr};
      // Each pointer is set to null as soon as its array is gone, so drop_module, which handles
      // the same three fields further down, does not see the freed arrays again.
      for (int k = 0; k < 3; ++k) {
        if (kevr_obj_free_arr(arrs[k], flag) != 0) {
          kevr_errprintf(locs[k], 50, 103, 0, fn);
          return -1;
        }
        std::free(*arrs[k]);
        *arrs[k] = nullptr;
      }
    }
    if (kevr_obj_free(*list) != 0) {
      kevr_errprintf(l.loc, 50, 103, 0, fn);
      return -1;
    }
    *list = nullptr;
    // Must follow the release of the list: it nulls the fields that pointed into the list and
    // frees the pointer tables. Had the fields been kept, a later kevr_qtn_null or kevr_qtn_clear
    // could work on freed objects if the bit were still set.
    if (!drop_module(qtn, l.bit, rel)) return -1;
    qtn->loaded &= ~l.bit;
  }
  qtn->gvkey = 0;
  // Every module bit is in the table above, so after a full run `loaded` is 0, unless it held a
  // bit that is no module, and the structure can be allocated again for another set type.
  if (qtn->loaded == 0) qtn->settype = 0;
  return 0;
}
