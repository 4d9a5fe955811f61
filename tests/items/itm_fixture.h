// Fixture of the item-layer tests: a reference built in memory, row by row,
// for the routines that read the reference without a root (groups, available
// items, lookups, indexes, binding), and item records made the way the layer
// makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/kevr_itm.h"
#include "kevr.h"
#include "kevr_testing.h"
#include "objects/kevr_objects.h"
#include "roots/kevr_ref.h"
#include "roots/kevr_ref_table.h"
#include "storage/kevr_msg.h"

namespace itmtest {

// Index of each reference array in file order.
enum RefArray {
  kSetId = 5, kItmApp = 12, kKeyset = 15, kKeytypeInfo = 17, kKeytypeElem = 18, kKeytypeMap = 19,
  kKeytypeItm = 20, kGrpInfo = 21, kItmInfo = 24, kItmMbr = 28, kStructMbr = 33, kKeysetItm = 34,
  kDataItm = 35, kDataItmDerv = 37, kObjId = 8,
};

inline KEVR_ARRAY*& arr_at(KEVR_CA_REF& ref, int i) {
  return *reinterpret_cast<KEVR_ARRAY**>(reinterpret_cast<char*>(&ref) + kevr_ref_arrays[i].arr_offset);
}
inline void*& rows_at(KEVR_CA_REF& ref, int i) {
  return *reinterpret_cast<void**>(reinterpret_cast<char*>(&ref) + kevr_ref_arrays[i].row_offset);
}

template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// A reference of 46 empty arrays whose rows the tests set array by array;
// released with the fixture.
struct Ref {
  KEVR_CA_REF ref{};
  Ref() {
    for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
      kevr_obj_init_arr(&arr_at(ref, i), kevr_ref_arrays[i].arrtype, 0, 1, kevr_ref_arrays[i].rowsize, nullptr);
      rows_at(ref, i) = arr_at(ref, i)->arr;
    }
    ref.loaded = 1;
  }
  ~Ref() { kevr_freeref(&ref); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  // Replaces array i by these rows, in the order given (the callers give them
  // in the array's sort order).
  template <class Row>
  void set(int i, const std::vector<Row>& rows) {
    ASSERT_EQ(int(sizeof(Row)), kevr_ref_arrays[i].rowsize);
    KEVR_ARRAY*& a = arr_at(ref, i);
    kevr_obj_free_arr(&a, 0);
    const int cap = rows.empty() ? 1 : int(rows.size());
    ASSERT_EQ(kevr_obj_init_arr(&a, kevr_ref_arrays[i].arrtype, 0, cap, int(sizeof(Row)), nullptr), 0);
    if (!rows.empty()) std::memcpy(a->arr, rows.data(), rows.size() * sizeof(Row));
    a->num = int(rows.size());
    rows_at(ref, i) = a->arr;
  }
  KEVR_CA_REF* operator->() { return &ref; }
  KEVR_CA_REF* get() { return &ref; }
};

// ---- Rows ---------------------------------------------------------------------------
inline KEVR_GRP_INFO grp(int app, int seq, const char* name, const char* kind = "", const char* ent = "") {
  KEVR_GRP_INFO r{};
  r.app_id = app;
  r.grp_seq_num = seq;
  put(r.grp_name, name);
  put(r.grp_kind, kind);
  put(r.ent_class, ent);
  return r;
}
inline KEVR_ITM_MBR mbr(int app, int seq, const char* group, const char* item) {
  KEVR_ITM_MBR r{};
  r.app_id = app;
  r.seq = seq;
  put(r.grp_name, group);
  put(r.itm_name, item);
  return r;
}
inline KEVR_ITM_INFO info(const char* name, int type, int len, int subtype = 0, const char* scope = "") {
  KEVR_ITM_INFO r{};
  put(r.itm_name, name);
  r.type = type;
  r.len = len;
  r.*KEVR_ITM_INFO_SUBTYPE = subtype;
  put(r.scope, scope);
  return r;
}
inline KEVR_KEYSET keyset(int ks, const char* tag) {
  KEVR_KEYSET r{};
  r.keyset = ks;
  put(r.tag, tag);
  return r;
}
inline KEVR_KEYSET_ITM ksitm(int ks, const char* name, const char* value) {
  KEVR_KEYSET_ITM r{};
  r.keyset = ks;
  put(r.itm_name, name);
  put(r.value, value);
  return r;
}
inline KEVR_DATA_ITM ditm(int ks, const char* name, int modid = 0, int objid = 0) {
  KEVR_DATA_ITM r{};
  r.keyset = ks;
  put(r.itm_name, name);
  r.modid = modid;
  r.modobjid = objid;
  r.objid = objid;
  return r;
}
inline KEVR_DATA_ITM_DERV dderv(int ks, const char* name, int kind, int maxarr = 0) {
  KEVR_DATA_ITM_DERV r{};
  r.keyset = ks;
  put(r.itm_name, name);
  r.kind = kind;
  r.*KEVR_DATA_ITM_DERV_MAXARR = maxarr;
  return r;
}

// An item record made by the layer, with its name, keyset and group number.
inline KEVR_ITM* item(const char* name, int ks, int grp_seq = 0) {
  KEVR_ITM* it = nullptr;
  EXPECT_EQ(kevr_itm_init_itm(&it), 0);
  put(it->itm_name, name);
  it->keyset = ks;
  it->grp_seq = grp_seq;
  return it;
}
// Appends `it` to the chain at `head` (by next) and returns it.
inline KEVR_ITM* append(KEVR_ITM** head, KEVR_ITM* it) {
  while (*head != nullptr) head = &(*head)->next;
  *head = it;
  return it;
}

// Names of the entries of an index, in index order.
inline std::vector<std::string> names_of(KEVR_ARRAY* idx) {
  std::vector<std::string> out;
  if (idx == nullptr) return out;
  auto** e = static_cast<KEVR_ITM**>(idx->arr);
  for (int i = 0; i < idx->num; ++i) out.push_back(std::string(e[i]->itm_name) + "/" + std::to_string(e[i]->keyset));
  return out;
}

// Tests over a fresh library state (reports gathered).
class ItmTest : public kevr_testing::FreshLibraryTest {
 protected:
  ItmTest() : FreshLibraryTest("kevr_itmtest_", true) {}
  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);  // reports with location and message number
    init_library();
  }
};

}  // namespace itmtest
