/*
 * Lets a test drive a data engine in-process. Option lists become the pointer arrays that engasg
 * takes, the state it hands back goes into member handles, and text descriptions become databases
 * on disk. HostTest publishes its Host through the two globals, which has to happen before a
 * Member is made, because a Member takes its pool from that Host. A Member also borrows the state
 * of a Library, so declare it after the Library to have it close first.
 */
#include "eng_testing.h"

#include <algorithm>
#include <filesystem>

#include "kevr_testing.h"

QEL_SERVICES *qel_svc = nullptr;
QEL_CONTROL *qel_ctl = nullptr;

namespace engtest {

AsgArgs::AsgArgs(const std::vector<Opt> &opts, const std::string &dir, const char *ref) {
  std::memset(libref, ' ', 8);
  std::memcpy(libref, ref, std::min<size_t>(std::strlen(ref), 8));
  libref[8] = '\0';
  pathtext = dir;
  for (const Opt &o : opts) {
    if (o.numeric) {
      numnames.push_back(o.name);
      nums.push_back(o.num);
    } else {
      charnames.push_back(o.name);
      charvals.push_back(o.text);
    }
  }
  // Pointers are taken only now that the vectors have stopped growing; a push_back could move the
  // strings and numbers and leave earlier pointers dangling.
  for (auto &n : numnames) numnamep.push_back(n.data());
  for (auto &v : nums) numvalp.push_back(&v);
  for (auto &n : charnames) charnamep.push_back(n.data());
  for (auto &v : charvals) charvalp.push_back(v.data());
  path = pathtext.data();
  pathlen = static_cast<int32_t>(pathtext.size());
  args = ENG_ASGARGS{libref, &path, &pathlen, static_cast<int32_t>(nums.size()), numnamep.data(), numvalp.data(),
                     static_cast<int32_t>(charvals.size()), charnamep.data(), charvalp.data()};
}

Library::Library(ENG_CONTEXT *c, const std::string &dir, const std::vector<Opt> &opts, const char *libref)
    : ctx(c), args(std::make_unique<AsgArgs>(opts, dir, libref)) {
  rc = engasg(ctx, &state, args->libref, &args->path, &args->pathlen, args->args.nnum, args->args.numnames,
              args->args.numvals, args->args.nchar, args->args.charnames, args->args.charvals);
  if (rc != 0) state = nullptr;
}

int Library::release() {
  if (state == nullptr) return 0;
  void *s = state;
  // Cleared before engdas runs, so the destructor's call after an explicit release finds null and
  // returns 0.
  state = nullptr;
  return engdas(ctx, s);
}

Member::Member(ENG_CONTEXT *ctx, void *libstate, const char *n) {
  pool = ympoolc(0, 1024, QEL_POOL_ENGINE);
  frame.context = ctx;
  block.frame = &frame;
  m.block = &block;
  m.libstate = libstate;
  m.pool = pool;
  m.msg = msg;
  m.openmode = 1;
  set_name(n);
}

Member::~Member() {
  // The handle still points at the pool, so the close comes before the pool is deleted.
  engcls(&m, 0, 0);
  ympoold(pool);
}

// The text is blank-padded without a terminator, and the length is not checked, so n has to fit
// the buffer.
void Member::set_name(const char *n) {
  std::memset(m.namebuf.text, ' ', sizeof m.namebuf.text);
  std::memcpy(m.namebuf.text, n, std::strlen(n));
  m.name = m.namebuf.text;
  m.namelen = static_cast<int32_t>(std::strlen(n));
}

std::string Member::name(size_t width) const {
  std::string s(m.namebuf.text, std::min(width, sizeof m.namebuf.text));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void Member::give_varrecs(int n) {
  varrecs.assign(static_cast<size_t>(n), QEL_VARREC{});
  offlen.assign(static_cast<size_t>(n), ENG_OFFLEN{});
  // Two buffers per variable: variable 2 of 3 uses buffers 4 and 5 of 6.
  fmtbufs.assign(static_cast<size_t>(2 * n), std::string(32, '\0'));
  for (int i = 0; i < n; ++i) {
    varrecs[i].fmtname = fmtbufs[2 * i].data();
    varrecs[i].infmtname = fmtbufs[2 * i + 1].data();
  }
  m.varrecs = varrecs.data();
  m.offlen = offlen.data();
}

void HostTest::SetUp() {
  host = std::make_unique<qelhost::Host>(&out);
  qel_svc = host->services();
  qel_ctl = host->control();
}

void HostTest::TearDown() {
  host.reset();
  qel_svc = nullptr;
  qel_ctl = nullptr;
}

std::string source_file(const std::string &rel) {
  return kevr_testing::read_text(std::string(KEVR_SOURCE_DIR) + "/" + rel);
}

void build_root(const std::string &root, const std::string &text, int setid) {
  kevr_dbb::Description d;
  std::string err;
  if (kevr_dbb::parse(text, &d, &err) != 0 || kevr_dbb::build(root, d, setid, &err) != 0)
    ADD_FAILURE() << "building " << root << ": " << err;
}

void write_library(const std::string &lib, const kevr_dbb::InitOptions &opt) {
  std::string err;
  // File names are appended directly to lib, so it has to end in a slash.
  if (kevr_dbb::write_libdir(lib, std::string(KEVR_BUILD_LIBDIR) + "kevr_error_msg.dat", opt, &err) != 0)
    ADD_FAILURE() << err;
  for (const char *f : {"stk_inp.dat", "ind_inp.dat", "qtn_inp.dat", "kevrinp.dat"})
    std::filesystem::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/" + f, lib + f);
}

}  // namespace engtest
