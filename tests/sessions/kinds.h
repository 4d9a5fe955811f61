// Write sessions of every set type with a write side, on roots made by the
// test-database builder: stock, index (beside a stock set), fundamentals,
// merged and treasury. For each a pristine root; a session that updates one
// entity with new secondary keys, deletes another and inserts a third; and
// what the root's secondary indexes must then hold. What a reader sees of a
// root is taken through the library alone, whatever its sets: every record of
// every module of every set, and every record of every searchable index.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "treasury/kevr_trs.h"
#include "merged/kevr_zmb.h"
#include "session_db.h"
#include "stocksets/kevr_ind.h"

namespace sessions {

// ---- Key records of the indexes ---------------------------------------------------
inline Bytes key_bytes(const void* rec, size_t n) {
  const auto* p = static_cast<const unsigned char*>(rec);
  return Bytes(p, p + n);
}
inline Bytes int_key(int key, int primary) {
  const KEVR_SCD_KEY_INT r{key, primary};
  return key_bytes(&r, sizeof r);
}
inline Bytes text_key(const std::string& text, int primary) {
  KEVR_SCD_KEY_CUS r{};
  std::memcpy(r.key, text.data(), std::min(text.size(), sizeof r.key - 1));
  r.primary = primary;
  return key_bytes(&r, sizeof r);
}
inline Bytes iid_key(int key, const std::string& iid, int ival, int primary) {
  KEVR_SCD_KEY_INT_IID r{};
  r.key = key;
  std::memcpy(r.iid, iid.data(), std::min(iid.size(), sizeof r.iid - 1));
  r.ival = ival;
  r.primary = primary;
  return key_bytes(&r, sizeof r);
}
// The primary key a key record ends with.
inline int primary_of(const Bytes& rec) {
  int32_t p = 0;
  std::memcpy(&p, rec.data() + rec.size() - 4, 4);
  return p;
}

// ---- What a reader sees -------------------------------------------------------------
struct RootState {
  bool opened = false;
  std::string reports;
  std::map<std::string, Bytes> records;        // "set key module" -> the record's objects
  std::map<int, std::vector<Bytes>> indexes;  // id -> the records in index order
  bool operator==(const RootState& o) const {
    return opened == o.opened && records == o.records && indexes == o.indexes;
  }
};

inline bool has_bit(const KEVR_KEY& k, int bit) {
  return bit < 32 ? (k.modbits0 >> bit) & 1u : (k.modbits1 >> (bit - 32)) & 1u;
}

// The state of the root in `root` as a read open sees it.
inline RootState capture_root(const std::string& root) {
  RootState st;
  err_msg[0] = '\0';
  const int k = kevr_openroot(root.c_str(), "R");
  if (k < 0) {
    st.reports = err_msg;
    return st;
  }
  st.opened = true;
  const KEVR_CONFIG_ROOT* r = config[k];
  auto** sets = static_cast<KEVR_SET**>(r->setdesc.tab);
  auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  const auto* keys = static_cast<const KEVR_KEY*>(r->keydesc.tab);
  for (int p = 0; p < r->setdesc.tabcount; ++p) {
    const KEVR_SET* s = sets[p];
    if (s == nullptr || s->status == KEVR_STATUS_DELETED) continue;
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int i = 0; i < s->moddesc.tabcount; ++i) {
      const int m = mems[i]->modnum;
      if (mods[m]->status == KEVR_STATUS_DELETED) continue;
      KEVR_OBJ_ELEM* list = nullptr;
      if (kevr_openmod(k, m, 0) != 0 || kevr_allocmod(k, m, &list) != 0) {
        st.reports = err_msg;
        st.opened = false;
        break;
      }
      for (int n = 0; n < r->keydesc.tabcount; ++n) {
        if (!has_bit(keys[n], KEVR_SET_SELECTOR + p) || !has_bit(keys[n], m)) continue;
        Bytes b;
        if (kevr_read(k, m, keys[n].key, list) == 0) put_list(b, list);
        else b.push_back(0xee);
        st.records[std::to_string(s->setid) + " " + std::to_string(keys[n].key) + " " +
                   std::to_string(mods[m]->modid)] = b;
      }
      kevr_freemod(k, m, list);
      kevr_closemod(k, m);
    }
  }
  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  for (int i = 0; i < r->scddesc.tabcount; ++i) {
    if (scds[i] == nullptr || scds[i]->status != KEVR_SCD_BUILT) continue;
    const int id = scds[i]->id;
    const size_t size = size_t(scds[i]->keysize);
    std::vector<Bytes>& recs = st.indexes[id];
    unsigned char rec[64] = {};
    for (int rc = kevr_second_find(k, id, nullptr, rec, KEVR_KEY_FIRST); rc >= 0;
         rc = kevr_second_find(k, id, nullptr, rec, KEVR_KEY_NEXT))
      recs.push_back(key_bytes(rec, size));
  }
  kevr_closeroot(k);
  err_msg[0] = '\0';
  return st;
}

inline std::string difference(const RootState& a, const RootState& b) {
  if (a.opened != b.opened) return a.opened ? "the second does not open: " + b.reports : "the first does not open";
  if (std::string d = map_difference(a.records, b.records, "record"); !d.empty()) return d;
  return map_difference(a.indexes, b.indexes, "index");
}

// ---- Sessions -------------------------------------------------------------------------
// A key record the session's changes put into index `id` (present) or take
// out of it (not present).
struct KeyCheck {
  int id;
  Bytes rec;
  bool present;
};

// What a session did: whether every step succeeded, and whether it left its
// root open in this process (it never closes the root itself after a failed
// set close: the close must have ended the session).
struct Outcome {
  bool ok = true;
  bool root_left_open = false;
};

struct Kind {
  const char* name;
  int setid;
  // Builds the pristine root; "" or what went wrong.
  std::function<std::string(const std::string& root)> build;
  // The entity the session updates, the one it deletes, the one it inserts.
  int updated, deleted, inserted;
  // The session on the root.
  std::function<Outcome(const std::string& root)> session;
  // The indexes in which the updated entity's keys change; in the others the
  // inserted entity (a copy of the updated one) has the updated one's keys.
  std::vector<int> changed;
  // Key records the session must have put in.
  std::vector<KeyCheck> checks;
};

const std::vector<Kind>& kinds();

// A builder sample of tools/dbbuild.
inline std::string sample(const char* name) {
  return kevr_testing::read_text(std::string(KEVR_SOURCE_DIR) + "/tools/dbbuild/" + name);
}
// Builds the sets, in order, from description texts into one root, then
// configures the library from the root's reference as the engines do: ""
// or what went wrong.
std::string build_root(const std::string& root, const std::vector<std::pair<std::string, int>>& sets);

// Each case on the pristine root of one kind, copied afresh into `root` as
// it needs.
class KindTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::string dir, pristine, root;

  void SetUp() override {
    dir = fresh_dir("kevr_kinds_");
    ASSERT_FALSE(dir.empty());
    pristine = dir + "pristine/";
    root = dir + "db/";
    std::filesystem::create_directories(pristine);
    const std::string err = GetParam().build(pristine);
    ASSERT_EQ(err, "") << GetParam().name;
    copy_root(pristine, root);
    err_msg[0] = '\0';
  }
  void TearDown() override {
    kevr_journal_set_fault_hook(nullptr);
    kevr_reset_for_tests();
    kevr_testing::remove_tree(dir);
  }
};

inline std::string kind_name(const ::testing::TestParamInfo<Kind>& info) { return info.param.name; }
inline void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

}  // namespace sessions
