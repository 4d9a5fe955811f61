// Secondary indexes built again at the close of a write session, from the
// records the root's modules then hold (kevr_scdsrc.h). A session is tracked
// from its open: the shape of the root's sets (which sets and modules there
// are) and the modules whose records the session changed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "../kevr_root_table.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"
#include "kevr_scd.h"
#include "kevr_scdsrc.h"

namespace {

const char* const kFn = "kevr_scd_rebuild";

struct Tracked {
  std::vector<int> shape;
  std::vector<bool> changed;  // by module number
  std::vector<int> kept;      // ids of the indexes built before the session and not made anew
};
std::map<int, Tracked> tracked;

KEVR_SET** sets_of(const KEVR_CONFIG_ROOT* r) { return static_cast<KEVR_SET**>(r->setdesc.tab); }
KEVR_MODULE** modules_of(const KEVR_CONFIG_ROOT* r) { return static_cast<KEVR_MODULE**>(r->moddesc.tab); }

bool live(const KEVR_SET* s) { return s != nullptr && s->status != KEVR_STATUS_DELETED; }

KEVR_MODULE* module_of(const KEVR_CONFIG_ROOT* r, int modnum) {
  KEVR_MODULE** mods = modules_of(r);
  if (mods == nullptr || modnum < 0 || modnum >= r->moddesc.tabcount) return nullptr;
  KEVR_MODULE* m = mods[modnum];
  return m != nullptr && m->status != KEVR_STATUS_DELETED ? m : nullptr;
}

template <class F>
void each_member(const KEVR_SET* s, F f) {
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int i = 0; mems != nullptr && i < s->moddesc.tabcount; ++i)
    if (mems[i] != nullptr) f(*mems[i]);
}

// Which sets the root holds, of which type, with which modules: what a
// session that creates, deletes or reshapes sets changes.
std::vector<int> shape_of(const KEVR_CONFIG_ROOT* r) {
  std::vector<int> v;
  KEVR_SET** sets = sets_of(r);
  for (int i = 0; sets != nullptr && i < r->setdesc.tabcount; ++i) {
    const KEVR_SET* s = sets[i];
    if (!live(s)) {
      v.push_back(-1);
      continue;
    }
    v.insert(v.end(), {s->setid, s->settype, s->moddesc.tabcount});
    each_member(s, [&](const KEVR_SETMOD& sm) {
      v.insert(v.end(), {sm.modnum, sm.modbit, module_of(r, sm.modnum) != nullptr ? 1 : 0});
    });
  }
  v.push_back(r->moddesc.tabcount);
  return v;
}

// The position in a module's template list of the row or array of record
// type `rectype`; -1 when the module holds none.
int element_of(const KEVR_MODULE* m, int rectype) {
  int i = 0;
  for (const KEVR_OBJ_ELEM* e = m->objs; e != nullptr; e = e->next, ++i) {
    if (e->obj == nullptr) continue;
    if (e->kind == KEVR_OBJ_ROW && static_cast<const KEVR_ROW*>(e->obj)->arrtype == rectype) return i;
    if (e->kind == KEVR_OBJ_ARR && static_cast<const KEVR_ARRAY*>(e->obj)->arrtype == rectype) return i;
  }
  return -1;
}

bool has_bit(const KEVR_KEY& k, int bit) {
  return bit < 32 ? (k.modbits0 >> bit) & 1u : (k.modbits1 >> (bit - 32)) & 1u;
}

int key_size(int keytype) {
  switch (keytype) {
    case KEVR_SCDKEY_INT: return int(sizeof(KEVR_SCD_KEY_INT));
    case KEVR_SCDKEY_CUS: return int(sizeof(KEVR_SCD_KEY_CUS));
    case KEVR_SCDKEY_INT_IID: return int(sizeof(KEVR_SCD_KEY_INT_IID));
    default: return 0;
  }
}

// True when the init configuration describes index `id` with key records of
// this type: only then can it be built here.
bool configured(int id, int keytype) {
  for (int i = 0; scdid_in != nullptr && i < conf_init.numscdids; ++i) {
    if (scdid_in[i].id != id) continue;
    for (int j = 0; scdtp_in != nullptr && j < conf_init.numscdtypes; ++j)
      if (scdtp_in[j].scdtype == scdid_in[i].type) return scdtp_in[j].keytype == keytype;
    return false;
  }
  return false;
}

// One index to build: its rows of the table and the records made so far.
struct Job {
  int id = 0;
  int first = 0, end = 0;  // rows [first, end) of the table
  int keysize = 0;
  std::vector<unsigned char> recs;
};

// The module records of one entity, read through object lists made once per
// module; modules the build opened are closed again at its end.
class Reader {
 public:
  explicit Reader(int kevrnum) : k_(kevrnum) {}
  ~Reader() { finish(); }
  // The object list of module m holding the record of key, null when the
  // module holds none; *failed after a report.
  KEVR_OBJ_ELEM* read(int m, int key, bool* failed) {
    Module& mod = modules_[m];
    if (mod.list == nullptr) {
      KEVR_MODULE* km = module_of(config[k_], m);
      if (km == nullptr) return nullptr;
      if (km->buf.window == nullptr) {
        if (kevr_openmod(k_, m, 0) != 0) {
          *failed = true;
          return nullptr;
        }
        mod.opened = true;
      }
      if (kevr_allocmod(k_, m, &mod.list) != 0) {
        mod.list = nullptr;
        *failed = true;
        return nullptr;
      }
    }
    const int rc = kevr_read(k_, m, key, mod.list);
    if (rc == -1) *failed = true;
    return rc == 0 ? mod.list : nullptr;
  }
  // Frees the lists and closes what was opened; false when a step failed.
  bool finish() {
    bool ok = true;
    for (auto& [m, mod] : modules_) {
      if (mod.list != nullptr && kevr_freemod(k_, m, mod.list) != 0) ok = false;
      if (mod.opened && kevr_closemod(k_, m) != 0) ok = false;
    }
    modules_.clear();
    return ok;
  }

 private:
  struct Module {
    KEVR_OBJ_ELEM* list = nullptr;
    bool opened = false;
  };
  int k_;
  std::map<int, Module> modules_;
};

// The rows or array elements of the element at `pos` of a list.
struct Elements {
  const unsigned char* data = nullptr;
  int count = 0;
  int size = 0;
};
Elements elements_at(KEVR_OBJ_ELEM* list, int pos) {
  KEVR_OBJ_ELEM* e = list;
  for (int i = 0; e != nullptr && i < pos; ++i) e = e->next;
  if (e == nullptr || e->obj == nullptr) return {};
  if (e->kind == KEVR_OBJ_ROW) {
    const auto* row = static_cast<const KEVR_ROW*>(e->obj);
    return {static_cast<const unsigned char*>(row->arr), row->arr != nullptr ? 1 : 0, row->size};
  }
  if (e->kind == KEVR_OBJ_ARR) {
    const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
    return {static_cast<const unsigned char*>(a->arr), a->arr != nullptr ? std::max(a->num, 0) : 0, a->size};
  }
  return {};
}

bool fits(const KEVR_SCD_FIELD& f, int size) { return f.rectype == 0 || f.offset + f.width <= size; }

int32_t number_at(const unsigned char* p, const KEVR_SCD_FIELD& f) {
  int32_t v = 0;
  if (f.rectype != 0) std::memcpy(&v, p + f.offset, sizeof v);
  return v;
}

// Copies the text of field f into out (`room` bytes, zeroed first), at most
// room - 1 characters; the number of characters copied.
size_t text_at(const unsigned char* p, const KEVR_SCD_FIELD& f, char* out, size_t room) {
  std::memset(out, 0, room);
  if (f.rectype == 0) return 0;
  const auto* t = reinterpret_cast<const char*>(p + f.offset);
  const size_t n = std::min(strnlen(t, size_t(f.width)), room - 1);
  std::memcpy(out, t, n);
  return n;
}

// The key record that element p gives, into rec; false when it gives none.
bool key_record(const KEVR_SCD_SOURCE& src, const unsigned char* p, int primary, unsigned char* rec) {
  switch (src.keytype) {
    case KEVR_SCDKEY_INT: {
      KEVR_SCD_KEY_INT r{number_at(p, src.key), primary};
      if (src.take == KEVR_SCD_NONZERO && r.key == 0) return false;
      std::memcpy(rec, &r, sizeof r);
      return true;
    }
    case KEVR_SCDKEY_CUS: {
      KEVR_SCD_KEY_CUS r{};
      if (text_at(p, src.key, r.key, sizeof r.key) == 0) return false;
      r.primary = primary;
      std::memcpy(rec, &r, sizeof r);
      return true;
    }
    case KEVR_SCDKEY_INT_IID: {
      KEVR_SCD_KEY_INT_IID r{};
      r.key = number_at(p, src.key);
      if (src.take == KEVR_SCD_NONZERO && r.key == 0) return false;
      if (src.take == KEVR_SCD_PRIMARY) {
        char prim[8];
        text_at(p, src.test, prim, sizeof prim);
        if (std::strcmp(prim, "P") != 0 && std::strcmp(prim, "C") != 0) return false;
      }
      text_at(p, src.iid, r.iid, sizeof r.iid);
      r.ival = number_at(p, src.ival);
      r.primary = primary;
      std::memcpy(rec, &r, sizeof r);
      return true;
    }
    default:
      return false;
  }
}

// Bytes of a record that make it the same as another of its entity.
int identity_bytes(const KEVR_SCD_SOURCE& src, int keysize) {
  if (src.distinct == KEVR_SCD_BY_RECORD) return keysize;
  return src.keytype == KEVR_SCDKEY_CUS ? int(sizeof(KEVR_SCD_KEY_CUS::key)) : 4;
}

// Appends the records one entity gives to the job; `from` is where the
// entity's records begin.
void add_entity_records(const KEVR_SCD_SOURCE* rows, Job& job, const std::vector<Elements>& got, size_t from,
                        int key) {
  unsigned char rec[32];
  for (int i = job.first; i < job.end; ++i) {
    const KEVR_SCD_SOURCE& src = rows[i];
    if (src.fallback && job.recs.size() > from) continue;
    const Elements& el = got[size_t(i - job.first)];
    if (el.data == nullptr || !fits(src.key, el.size) || !fits(src.iid, el.size) || !fits(src.ival, el.size) ||
        !fits(src.test, el.size))
      continue;
    const size_t same = size_t(identity_bytes(src, job.keysize));
    for (int n = 0; n < el.count; ++n) {
      if (!key_record(src, el.data + size_t(n) * size_t(el.size), key, rec)) continue;
      bool seen = false;
      for (size_t at = from; !seen && at < job.recs.size(); at += size_t(job.keysize))
        seen = std::memcmp(job.recs.data() + at, rec, same) == 0;
      if (!seen) job.recs.insert(job.recs.end(), rec, rec + job.keysize);
    }
  }
}

// The records of every job of one set type from set `s` at table position
// `pos`: each member key is read once in each module a job draws on.
bool collect(int kevrnum, int pos, const KEVR_SET* s, const KEVR_SCD_SOURCE* rows, std::vector<Job*>& jobs) {
  const KEVR_CONFIG_ROOT* r = config[kevrnum];
  // Where each row's record type lies among the set's members.
  struct Place {
    int modnum = -1, elem = -1;
  };
  std::vector<std::vector<Place>> places(jobs.size());
  std::vector<int> needed;
  for (size_t j = 0; j < jobs.size(); ++j)
    for (int i = jobs[j]->first; i < jobs[j]->end; ++i) {
      Place p;
      each_member(s, [&](const KEVR_SETMOD& sm) {
        const KEVR_MODULE* m = module_of(r, sm.modnum);
        if (p.modnum >= 0 || m == nullptr) return;
        const int e = element_of(m, rows[i].key.rectype);
        if (e >= 0) p = {sm.modnum, e};
      });
      places[j].push_back(p);
      if (p.modnum >= 0 && std::find(needed.begin(), needed.end(), p.modnum) == needed.end())
        needed.push_back(p.modnum);
    }
  if (needed.empty()) return true;
  const auto* keys = static_cast<const KEVR_KEY*>(r->keydesc.tab);
  const int nkeys = keys != nullptr ? r->keydesc.tabcount : 0;
  const bool membership = pos < KEVR_MAX_SETS;
  Reader reader(kevrnum);
  std::map<int, KEVR_OBJ_ELEM*> lists;
  std::vector<Elements> got;
  bool failed = false;
  for (int k = 0; k < nkeys && !failed; ++k) {
    const KEVR_KEY& entry = keys[k];
    if (membership && !has_bit(entry, KEVR_SET_SELECTOR + pos)) continue;
    lists.clear();
    for (int m : needed)
      if (has_bit(entry, m)) {
        KEVR_OBJ_ELEM* list = reader.read(m, entry.key, &failed);
        if (list != nullptr) lists[m] = list;
      }
    if (failed || lists.empty()) continue;
    for (size_t j = 0; j < jobs.size(); ++j) {
      got.clear();
      for (const Place& p : places[j]) {
        auto it = p.modnum >= 0 ? lists.find(p.modnum) : lists.end();
        got.push_back(it != lists.end() ? elements_at(it->second, p.elem) : Elements{});
      }
      add_entity_records(rows, *jobs[j], got, jobs[j]->recs.size(), entry.key);
    }
  }
  return reader.finish() && !failed;
}

// Writes the job's index: its records once each, sorted by the index.
int write_index(int kevrnum, Job& job, int keytype) {
  const size_t ks = size_t(job.keysize);
  const size_t n = job.recs.size() / ks;
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  const unsigned char* base = job.recs.data();
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return std::memcmp(base + a * ks, base + b * ks, ks) < 0; });
  std::vector<unsigned char> out;
  out.reserve(std::max<size_t>(n, 1) * ks);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* rec = base + order[i] * ks;
    if (!out.empty() && std::memcmp(out.data() + out.size() - ks, rec, ks) == 0) continue;
    out.insert(out.end(), rec, rec + ks);
  }
  const int count = int(out.size() / ks);
  // An index without keys is built too (its array keeps room for one), so a
  // search of it finds nothing instead of failing.
  if (out.empty()) out.resize(ks, 0);
  KEVR_ARRAY a{KEVR_OBJ_ARR, keytype, 0, job.keysize, std::max(count, 1), count, 0, out.data()};
  return kevr_second_replace(kevrnum, job.id, &a);
}

}  // namespace

void kevr_scd_track(int kevrnum) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, kFn);
  if (r == nullptr) return;
  Tracked& t = tracked[kevrnum];
  t.shape = shape_of(r);
  t.changed.clear();
  t.kept.clear();
  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  for (int i = 0; scds != nullptr && i < r->scddesc.tabcount; ++i)
    if (scds[i] != nullptr && scds[i]->status == KEVR_SCD_BUILT) {
      scds[i]->status = KEVR_SCD_WRITING;
      t.kept.push_back(scds[i]->id);
    }
}

void kevr_scd_note_index(int kevrnum, int id) {
  auto it = tracked.find(kevrnum);
  if (it == tracked.end()) return;
  std::vector<int>& kept = it->second.kept;
  kept.erase(std::remove(kept.begin(), kept.end(), id), kept.end());
}

int kevr_scd_settle(int kevrnum) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 4762, 95, "kevr_scd_settle");
  if (r == nullptr) return -1;
  auto tr = tracked.find(kevrnum);
  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  int rc = 0;
  for (int i = 0; scds != nullptr && i < r->scddesc.tabcount; ++i) {
    if (scds[i] == nullptr || scds[i]->status != KEVR_SCD_WRITING) continue;
    const bool kept = tr != tracked.end() &&
                      std::find(tr->second.kept.begin(), tr->second.kept.end(), scds[i]->id) != tr->second.kept.end();
    if (kept) scds[i]->status = KEVR_SCD_BUILT;
    else if (kevr_second_delete(kevrnum, i) < 0) rc = -1;
  }
  return rc;
}

void kevr_scd_note(int kevrnum, int modnum) {
  auto it = tracked.find(kevrnum);
  if (it == tracked.end() || modnum < 0) return;
  std::vector<bool>& c = it->second.changed;
  if (size_t(modnum) >= c.size()) c.resize(size_t(modnum) + 1, false);
  c[size_t(modnum)] = true;
}

void kevr_scd_untrack(int kevrnum) { tracked.erase(kevrnum); }

int kevr_scd_rebuild(int kevrnum) {
  auto tr = tracked.find(kevrnum);
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 4759, 95, kFn);
  if (tr == tracked.end() || r == nullptr) return r == nullptr ? -1 : 0;
  // A root written byte-reversed cannot read back what it holds: its indexes
  // stay as they are.
  if (r->mode == KEVR_ROOT_WX) return 0;
  const bool reshaped = shape_of(r) != tr->second.shape;
  const std::vector<bool>& changed = tr->second.changed;
  auto was_changed = [&](int m) { return m >= 0 && size_t(m) < changed.size() && changed[size_t(m)]; };

  int nrows = 0;
  const KEVR_SCD_SOURCE* rows = kevr_scd_sources(&nrows);
  KEVR_SET** sets = sets_of(r);
  const int nsets = sets != nullptr ? r->setdesc.tabcount : 0;
  std::vector<Job> jobs;
  std::vector<int> job_type;  // the set type of each job
  std::vector<int> done;
  for (int i = 0; i < nrows; ++i) {
    const int id = rows[i].scdid;
    if (std::find(done.begin(), done.end(), id) != done.end()) continue;
    done.push_back(id);
    // The set type that declares the index first in the root's set table.
    int owner = -1;
    for (int p = 0; p < nsets && owner < 0; ++p)
      for (int j = 0; live(sets[p]) && j < nrows && owner < 0; ++j)
        if (rows[j].scdid == id && rows[j].settype == sets[p]->settype) owner = sets[p]->settype;
    if (owner < 0) continue;
    int first = 0;
    while (rows[first].scdid != id || rows[first].settype != owner) ++first;
    int end = first;
    while (end < nrows && rows[end].scdid == id && rows[end].settype == owner) ++end;
    const int pos = kevr_second_search(kevrnum, id);
    const KEVR_SCD* old = pos >= 0 ? static_cast<KEVR_SCD**>(r->scddesc.tab)[pos] : nullptr;
    if (old != nullptr && old->status == KEVR_SCD_BUILT) continue;  // built by the session itself
    const int keysize = key_size(rows[first].keytype);
    if (keysize == 0 || !configured(id, rows[first].keytype)) continue;
    bool reached = reshaped;
    for (int p = 0; p < nsets && !reached; ++p) {
      if (!live(sets[p]) || sets[p]->settype != owner) continue;
      each_member(sets[p], [&](const KEVR_SETMOD& sm) {
        const KEVR_MODULE* m = module_of(r, sm.modnum);
        for (int k = first; !reached && m != nullptr && k < end; ++k)
          reached = was_changed(sm.modnum) && element_of(m, rows[k].key.rectype) >= 0;
      });
    }
    if (!reached) continue;
    Job job;
    job.id = id;
    job.first = first;
    job.end = end;
    job.keysize = keysize;
    jobs.push_back(std::move(job));
    job_type.push_back(owner);
  }
  if (jobs.empty()) return 0;

  // Each set of a type that has indexes to build is read once for all of them.
  for (int p = 0; p < nsets; ++p) {
    if (!live(sets[p])) continue;
    std::vector<Job*> mine;
    for (size_t j = 0; j < jobs.size(); ++j)
      if (job_type[j] == sets[p]->settype) mine.push_back(&jobs[j]);
    if (!mine.empty() && !collect(kevrnum, p, sets[p], rows, mine)) {
      kevr_errprintf(4760, 50, 103, 0, kFn);
      return -1;
    }
  }
  for (Job& job : jobs)
    if (write_index(kevrnum, job, rows[job.first].keytype) != 0) {
      kevr_errprintf(4761, 50, 103, 0, kFn);
      return -1;
    }
  return 0;
}
