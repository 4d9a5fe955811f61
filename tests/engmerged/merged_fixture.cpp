/*
 * Builds the engine's inputs by hand, so that its routines run without a real database. A
 * FakeHandle owns the items, item descriptions and group descriptions, and links them through raw
 * pointers into the structures the engine walks; it must therefore outlive any state that points
 * to it. States start zeroed and borrow their options from an AsgArgs kept by the test. The log
 * helpers read back what the host recorded.
 */
#include "merged_fixture.h"

#include <cstring>

namespace zmbtest {

void StateFree::operator()(ENGXZMB_LIBSTATE *st) const {
  if (st == nullptr) return;
  // The key list comes from the host's heap, so it is returned there before the state itself is
  // deleted.
  if (st->keylist != nullptr) vmfree_handler(xymheap(), st->keylist, 0, QEL_MEM_NOSIZE);
  delete st;
}

StatePtr new_state(AsgArgs &a) {
  StatePtr st(new ENGXZMB_LIBSTATE);
  std::memset(st.get(), 0, sizeof *st);
  st->asgargs = &a.args;
  st->kevrnum = -1;
  return st;
}

FakeHandle::FakeHandle(int settype) {
  // add_group returns references into this vector. The reserve keeps them valid while there are no
  // more than 64 groups.
  groups_.reserve(64);
  set_.settype = settype;
  set_.kevrnum = -1;
  grparr_.objtype = KEVR_OBJ_ARR;
  grparr_.size = sizeof(KEVR_ITM_GRP);
  h_.itm_set = &set_;
  h_.itm_grp_arr = &grparr_;
  h_.itm_grp = nullptr;
}

FakeHandle::~FakeHandle() = default;

KEVR_ITM *FakeHandle::item(const ItemDef &d) {
  auto info = std::make_unique<KEVR_ITM_INFO>();
  std::memset(info.get(), 0, sizeof *info);
  info->type = d.type;
  info->len = d.len;
  info->disptype = d.disptype;
  info->fmtlen = 10;
  info->fmtdec = 2;
  std::strncpy(info->itm_name, d.name.c_str(), sizeof info->itm_name - 1);
  std::strncpy(info->desc, d.label.c_str(), sizeof info->desc - 1);
  auto itm = std::make_unique<KEVR_ITM>();
  std::memset(itm.get(), 0, sizeof *itm);
  std::strncpy(itm->itm_name, d.name.c_str(), sizeof itm->itm_name - 1);
  itm->keyset = d.keyset;
  itm->itm_info = info.get();
  infos_.push_back(std::move(info));
  items_.push_back(std::move(itm));
  return items_.back().get();
}

KEVR_ITM_GRP &FakeHandle::add_group(const std::string &name, const std::string &label,
                                    const std::vector<ItemDef> &items) {
  auto gi = std::make_unique<KEVR_GRP_INFO>();
  std::memset(gi.get(), 0, sizeof *gi);
  std::strncpy(gi->grp_name, name.c_str(), sizeof gi->grp_name - 1);
  std::strncpy(gi->desc, label.c_str(), sizeof gi->desc - 1);
  KEVR_ITM_GRP g{};
  g.grp_info = gi.get();
  grpinfos_.push_back(std::move(gi));
  // The tail points at the link to fill next, which keeps the items in the order given without a
  // special case for the first.
  KEVR_ITM **tail = &g.itm_list;
  for (const ItemDef &d : items) {
    *tail = item(d);
    tail = &(*tail)->next;
  }
  groups_.push_back(g);
  // Set anew each time, since a growing vector may have moved its groups.
  h_.itm_grp = groups_.data();
  grparr_.num = grparr_.maxarr = static_cast<int>(groups_.size());
  return groups_.back();
}

void EngineTest::SetUp() {
  HostTest::SetUp();
  ctx = ENG_CONTEXT{};
  ctx.calkevrnum = -1;
}

int EngineTest::parse(const std::vector<Opt> &opts, StatePtr *outp) {
  args.push_back(std::make_unique<AsgArgs>(opts));
  *outp = new_state(*args.back());
  return my_kevr_load_qel_set(outp->get());
}

std::vector<std::string> EngineTest::logged() const {
  std::vector<std::string> v;
  for (const qelhost::MsgRecord &r : host->messages().records())
    if (r.kind == qelhost::MsgRecord::YPMLOG) v.push_back(std::to_string(r.set) + "/" + std::to_string(r.number));
  return v;
}

std::string EngineTest::log_text() const {
  std::string s;
  for (const qelhost::MsgRecord &r : host->messages().records()) s += r.text + "\n";
  return s;
}

}  // namespace zmbtest
