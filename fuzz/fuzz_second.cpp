// A secondary index kevr_scd_<id>.bin with its stored descriptor: the input
// holds the descriptor's geometry (consistent or raw), the page-key table and
// the data file. The index is opened and searched by key, by position and by
// range, as the set readers do.
#include <climits>
#include <vector>

#include "fuzz_support.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

namespace {

int page_count(int nkeys, int perpage) { return perpage > 0 ? (nkeys + perpage - 1) / perpage : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::Input in{data, size};
  // One of the harness's secondary-index types, as the init file gave them.
  const int row = in.take_u8() % conf_init.numscdtypes;
  const uint8_t flags = in.take_u8();
  const KEVR_SCDTYPE& t = conf_init.scdtypes[row];
  const int id = conf_init.scdids[row].id;

  auto* s = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
  s->id = id;
  s->type = t.scdtype;
  s->keyobjtype = t.keytype;
  s->keysize = kevr_second_keysize(t.keytype);
  s->status = KEVR_SCD_BUILT;
  s->perpage = 1 + in.take_u8() % 8;
  s->nkeys = in.take_i32() & 0xffff;
  s->bufsize = 64 + (in.take_u8() % 4) * 100;
  s->pagesize = s->keysize * s->perpage;
  s->lastpos = s->nkeys > 0 ? (s->nkeys - 1) % s->perpage : s->perpage - 1;
  s->pagearr.num = page_count(s->nkeys, s->perpage);
  s->pagearr.size = s->keysize;
  s->leafarr.size = s->keysize;
  s->leafarr.maxarr = s->perpage;
  std::snprintf(s->filename, sizeof s->filename, "kevr_scd_%d.bin", id);
  if (flags & 1) {
    // Raw geometry as a damaged configuration file could hold it.
    s->type = in.take_i32();
    s->keyobjtype = in.take_i32();
    s->keysize = in.take_i32();
    s->perpage = in.take_i32();
    s->pagesize = in.take_i32();
    s->lastpos = in.take_i32();
    s->nkeys = in.take_i32();
    s->bufsize = in.take_i32();
    s->pagearr.num = in.take_i32();
    s->leafarr.maxarr = in.take_i32();
  }
  if (flags & 2) std::memcpy(s->filename, "../x", 5);
  s->curpage = s->curpos = -1;
  s->buf.fd = -1;
  // The page-key table as the configuration loader hands it over: as many
  // records as it says, taken from the input.
  const int64_t tbytes = s->pagearr.num > 0 && s->keysize > 0 ? int64_t(s->pagearr.num) * s->keysize : 0;
  if (tbytes > int64_t(in.size)) {
    std::free(s);
    return 0;
  }
  if (tbytes > 0) {
    s->pagearr.arr = std::malloc(size_t(tbytes));
    std::memcpy(s->pagearr.arr, in.data, size_t(tbytes));
    // The table is kept in host order.
    if (s->keyobjtype >= 230 && s->keyobjtype <= 235)
      kevr_rev_file_order(s->pagearr.arr, s->keyobjtype, s->pagearr.num, s->keysize, KEVR_ROOT_R);
    in.data += tbytes;
    in.size -= size_t(tbytes);
  }
  char name[64];
  std::snprintf(name, sizeof name, "kevr_scd_%d.bin", id);
  fz::write_file(name, in.data, in.size);

  fz::begin();
  KEVR_CONFIG_ROOT* r = fz::make_root(KEVR_ROOT_R, 0, 0);
  static_cast<KEVR_SCD**>(r->scddesc.tab)[0] = s;
  r->scddesc.tabcount = 1;
  const int orc = kevr_second_open(fz::kRoot, 0);
  fz::require_report(orc != 0 || s->status == KEVR_SCD_UNUSABLE, "kevr_second_open");
  if (orc == 0) {
    unsigned char key[64] = {};
    unsigned char result[64];
    // Keys made from the page table and from the data file itself.
    std::vector<std::vector<unsigned char>> keys;
    keys.push_back(std::vector<unsigned char>(32, 0));
    keys.push_back(std::vector<unsigned char>(32, 0xff));
    if (s->pagearr.arr != nullptr && s->keysize > 0 && s->keysize <= 32)
      keys.emplace_back(static_cast<unsigned char*>(s->pagearr.arr),
                        static_cast<unsigned char*>(s->pagearr.arr) + s->keysize);
    for (auto& k : keys) {
      k.resize(64);
      for (int mode : {KEVR_SEARCH_EXACT, KEVR_SEARCH_NEXT, KEVR_SEARCH_PREV}) {
        fz::begin();
        const int rc = kevr_second_find(fz::kRoot, id, k.data(), result, mode);
        fz::require_report(rc == -1 && s->status != KEVR_SCD_BUILT, "kevr_second_find");
      }
    }
    int steps = 0;
    const int64_t limit = int64_t(s->nkeys) + 2;
    for (int rc = kevr_second_find(fz::kRoot, id, nullptr, result, KEVR_KEY_FIRST);
         rc != KEVR_NO_MORE && rc != -1 && ++steps < limit;
         rc = kevr_second_find(fz::kRoot, id, nullptr, result, KEVR_KEY_NEXT)) {
    }
    steps = 0;
    for (int rc = kevr_second_find(fz::kRoot, id, nullptr, result, KEVR_KEY_LAST);
         rc != KEVR_NO_MORE && rc != -1 && ++steps < limit;
         rc = kevr_second_find(fz::kRoot, id, nullptr, result, KEVR_KEY_PREV)) {
    }
    kevr_second_find(fz::kRoot, id, nullptr, result, KEVR_KEY_SAME);
    kevr_second_state(fz::kRoot, id);
    if (s->keysize > 0 && s->keysize <= 64) {
      KEVR_ARRAY out{3, s->keyobjtype, 0, s->keysize, 16, 0, 0, nullptr};
      out.arr = std::calloc(16, size_t(s->keysize));
      std::memset(key, 0xff, sizeof key);
      kevr_second_range(fz::kRoot, id, keys[0].data(), key, &out);
      std::free(out.arr);
    }
  }
  fz::free_root();
  return 0;
}
