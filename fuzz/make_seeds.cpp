// Writes the seed corpora of the fuzz targets: a small root made through the
// library's own writers, each file given the input prefix its target expects,
// and (with the test-database builder) every file of a builder-made database
// for the whole-root target.
#include "small_root.h"

#ifdef KEVR_SEEDS_WITH_BUILDER
#include "builder_db.h"
#include "roots/kevr_config.h"

namespace {

// Seeds of fuzz_root: each file whole (way 0), and each file patched at its
// start with its own first bytes (way 128).
int write_root_seeds(const std::string& corpus) {
  char tmpl[] = "/tmp/kevr_rootseeds_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  std::string root;
  const bool built = builderdb::make(std::string(tmpl) + "/", KEVR_FUZZ_LIBDIR "kevr_error_msg.dat", &root);
  int i = 0;
  for (const auto& [name, st] : builderdb::snapshot(built ? root : std::string(tmpl))) {
    if (!built) break;
    smallroot::Bytes whole{uint8_t(i), 0};
    whole.insert(whole.end(), st.bytes.begin(), st.bytes.end());
    smallroot::seed(corpus, "fuzz_root", (name + ".whole").c_str(), whole);
    smallroot::Bytes patch{uint8_t(i), 128, 0, 0};
    patch.insert(patch.end(), st.bytes.begin(), st.bytes.begin() + long(std::min<size_t>(st.bytes.size(), 16)));
    smallroot::seed(corpus, "fuzz_root", (name + ".patch").c_str(), patch);
    ++i;
  }
  kevr_reset_for_tests();
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return built ? 0 : 1;
}

}  // namespace
#endif

namespace {

// Seeds of the engine targets: a byte choosing the database and member,
// then the LIBNAME options (and, for QELEKEVR, INSET rows and a definition
// file after NUL bytes) as users write them.
void write_engine_seeds(const std::string& corpus) {
  struct Seed {
    const char* target;
    const char* name;
    uint8_t pick;
    std::string text;
  } seeds[] = {
      {"fuzz_engxzmb", "permno", 0, "setid=10 itemlist='PRC;COMNAM' permno=10001 permco=500"},
      {"fuzz_engxzmb", "returns", 12, "setid=10 itemlist='CRET(7,5)' permno=10003 siccd=3571 ticker='alph'"},
      {"fuzz_engxzmb", "treasury", 10, "setid=100 itemlist='TDYLD' treasnox=2004001 treasno=204002 tcusip='912795AC'"},
      {"fuzz_engxzmb", "merged", 5, "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC' GVKEY=1001 GVIIDKEY='1004.02' CUSIP='00462610'"},
      {"fuzz_engxzmb", "sequence", 8, "SETID=250 ITEMLIST='PRCCM.52'"},
      {"fuzz_engkevr", "permno", 0, "SETID=10 PERMNO=10001 RANGE='19980105-19980109'"},
      {"fuzz_engkevr", "inset", 1, std::string("SETID=10", 8) + '\0' + "10001 19980101 19980131\n10003 . .\n"},
      {"fuzz_engkevr", "define", 2,
       std::string("SETID=10 PERMNO=10001", 21) + '\0' + '\0' + "Version|2\n"},
  };
  for (const Seed& x : seeds) {
    smallroot::Bytes b{x.pick};
    b.insert(b.end(), x.text.begin(), x.text.end());
    smallroot::seed(corpus, x.target, x.name, b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (smallroot::write_seeds(argv[1], KEVR_FUZZ_LIBDIR) != 0) return 1;
#ifdef KEVR_SEEDS_WITH_BUILDER
  // The small root's harness state is replaced by the builder's library.
  smallroot::teardown_library();
  if (write_root_seeds(argv[1]) != 0) return 1;
#endif
  write_engine_seeds(argv[1]);
  return 0;
}
