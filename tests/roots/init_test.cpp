// Library initialisation: kevr_init and its steps, the log files, the size
// table, kevr_deinit, the directory setters and kevr_get_globals.
#include <dirent.h>

#include "roots_fixture.h"
#include "roots/kevr_config.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"

namespace {

using rootstest::RootsTest;

// Runs kevr_init on init files written into the test directory and checks the globals it leaves
// behind. The init file fills conf_init, its tables are linked, and maxroots sets the number of
// empty slots in config and fd_log. Log files are opened when errlogflag asks for them.
// root_init_flag becomes 1 only on success; from then on kevr_init returns at once until
// kevr_deinit, which refuses to run while a slot holds a root. The text below is the smallest set
// of tables whose links all resolve.
const char kInit[] =
    "maxroots 4\n"
    "maxmods 10\n"
    "numsettypes 1\n"
    "10 1 1 Stock Set\n"
    "1 1 Header\n"
    "nummodids 1\n"
    "1 50 Header\n"
    "nummodtypes 1\n"
    "50 1 0 0 1000 0 0 0 Header Type\n"
    "501 0 0 0 header\n"
    "numobjtypes 1\n"
    "501 5 50 0 header\n";

// Lists names that begin with prefix: rfind with position 0 can match only at the start. A
// directory that does not open gives an empty list, just like one without matches. readdir
// promises no order, so callers look at the count and at a sole entry.
std::vector<std::string> files_starting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

// Unlike the suites that call pretend_initialised, this one leaves the library uninitialised so
// that kevr_init does its real work.
class InitTest : public RootsTest {};

TEST_F(InitTest, BuildsConfigurationRootTableAndSizes) {
  write("kevrdb_init.dat", kInit);
  ASSERT_EQ(kevr_init(), 0) << reports();
  EXPECT_EQ(root_init_flag, 1);
  // The 5 is set before the file is read, and a key missing from the file leaves its field alone.
  EXPECT_EQ(conf_init.errprintflag, 5);  // absent from the file
  EXPECT_EQ(err_msg[0], '\0');           // the first report was only gathered, then dropped
  ASSERT_EQ(max_num_roots, 4);
  ASSERT_NE(config, nullptr);
  ASSERT_NE(fd_log, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(config[i], nullptr);
    // An unused log slot holds -1, because 0 is a valid file descriptor.
    EXPECT_EQ(fd_log[i], -1);
  }
  // The tables are linked.
  EXPECT_EQ(conf_init.settypes[0].mods[0].modtype, 50);
  EXPECT_EQ(conf_init.settypes[0].mods[0].modtypeidx, 0);
  EXPECT_EQ(conf_init.modtypes[0].objs[0].objtypeidx, 0);
  EXPECT_EQ(conf_init.elogfile, nullptr);
  EXPECT_EQ(conf_init.ulogfile, nullptr);
  EXPECT_TRUE(files_starting(dir, "kevr_error_").empty());
  EXPECT_TRUE(files_starting(dir, "kevr_usage_").empty());
}

TEST_F(InitTest, SizeTable) {
  write("kevrdb_init.dat", "");
  ASSERT_EQ(kevr_init(), 0);
  struct Entry {
    int type, bytes;
  };
  const Entry entries[] = {
      {1, 4},     {2, 4},     {3, 2},     {4, 8},     {5, 0},      {6, 1},     {15, 16},
      {17, 16},   {18, 8},    {19, 16},   {20, 0},    {24, 0},     {50, 172},  {57, 16},
      {100, 328}, {107, 556}, {118, 4},   {200, 340}, {202, 24},   {230, 8},   {231, 20},
      {232, 28},  {233, 24},  {234, 16},  {235, 28},  {301, 3200}, {310, 3208}, {333, 0},
      {334, 24},  {400, 0},   {454, 0},   {550, 56},  {552, 608},  {555, 16},  {599, 0},
      {11, int(sizeof(KEVR_CONFIG_ROOT))}, {12, int(sizeof(KEVR_CONFIG_CAL))}, {13, int(sizeof(KEVR_SCD))},
      {14, int(sizeof(KEVR_SET))},         {16, int(sizeof(KEVR_MODULE))},     {30, int(sizeof(KEVR_INIT_CONFIG))},
  };
  for (const Entry& e : entries) EXPECT_EQ(size_ofs[e.type], e.bytes) << "type " << e.type;
  // The list above checks chosen types only. Counting the nonzero sizes also catches an entry
  // added or lost at a type it does not name.
  int nonzero = 0;
  for (int v : size_ofs) nonzero += v != 0;
  EXPECT_EQ(nonzero, 81);
}

TEST_F(InitTest, SecondInitReadsNothing) {
  write("kevrdb_init.dat", kInit);
  ASSERT_EQ(kevr_init(), 0);
  // With the file and KEVR_LIB gone, a second reading would fail, so the 0 below shows that the
  // call returned before reaching it.
  std::filesystem::remove(dir + "kevrdb_init.dat");
  unsetenv("KEVR_LIB");
  EXPECT_EQ(kevr_init(), 0);
  EXPECT_EQ(max_num_roots, 4);
}

TEST_F(InitTest, InitFileWithoutMaxrootsGivesNoSlots) {
  write("kevrdb_init.dat", "maxmods 3\n");
  ASSERT_EQ(kevr_init(), 0);
  EXPECT_EQ(max_num_roots, 0);
}

TEST_F(InitTest, MissingInitFileFailsAndTheNextCallTriesAgain) {
  EXPECT_EQ(kevr_init(), -1);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_TRUE(reported_at(630)) << reports();
  // One failure leaves two reports, 630 from reading the file and 9999 from a caller further up.
  // Both must still be in the buffer.
  EXPECT_TRUE(reported_at(9999)) << reports();
  write("kevrdb_init.dat", kInit);
  EXPECT_EQ(kevr_init(), 0);
  EXPECT_EQ(max_num_roots, 4);
}

TEST_F(InitTest, MissingEnvironmentFails) {
  // Drops the directories the fixture set, so that kevr_init has to turn to the environment, which
  // the next line empties.
  kevr_reset_for_tests();  // no directories set
  unsetenv("KEVR_ENV_ROOT");
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_init(), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error setting environment directories called by kevr_init\n"), std::string::npos) << err;
  EXPECT_EQ(root_init_flag, 0);
}

TEST_F(InitTest, LogFilesWithErrlogflag) {
  write("kevrdb_init.dat", "maxroots 1\nerrlogflag 1\n");
  ASSERT_EQ(kevr_init(), 0) << reports();
  ASSERT_NE(conf_init.elogfile, nullptr);
  ASSERT_NE(conf_init.ulogfile, nullptr);
  const auto elogs = files_starting(dir, "kevr_error_");
  const auto ulogs = files_starting(dir, "kevr_usage_");
  ASSERT_EQ(elogs.size(), 1u);
  ASSERT_EQ(ulogs.size(), 1u);
  // kevr_error_<pid>_<seconds>.log, empty at opening.
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(elogs[0].rfind("kevr_error_" + pid + "_", 0), 0u) << elogs[0];
  EXPECT_EQ(elogs[0].substr(elogs[0].size() - 4), ".log");
  EXPECT_EQ(rootstest::read_text(dir + elogs[0]), "");
  // A fatal report is copied into the error log.
  kevr_errprintf(1, 50, 101, 0, "somewhere");
  EXPECT_NE(rootstest::read_text(dir + elogs[0]).find("somewhere"), std::string::npos);
}

TEST_F(InitTest, LogFileThatDoesNotOpenFails) {
  write("kevrdb_init.dat", "maxroots 1\nerrlogflag 1\n");
  kevr_set_logging_dir((dir + "missing/").c_str());
  EXPECT_EQ(kevr_init(), -1);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_TRUE(reported_at(628)) << reports();
}

TEST_F(InitTest, MessagingDirIsUsedAsItStands) {
  // Without a final "/" the init file name is appended directly.
  write("cfgkevrdb_init.dat", "maxroots 2\n");
  kevr_set_messaging_dir((dir + "cfg").c_str());
  // The setter above also moved ovu_emsgdir, where the message texts are found. Pointing it back
  // leaves only the init directory at "cfg", giving the path dir + "cfg" + "kevrdb_init.dat".
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
  ASSERT_EQ(kevr_init(), 0) << reports();
  EXPECT_EQ(max_num_roots, 2);
}

TEST_F(InitTest, SettersCopyCutAndIgnoreNull) {
  kevr_set_config_dir("/data/db/");
  EXPECT_STREQ(ovu_pathdir, "/data/db/");
  EXPECT_STREQ(ovu_altinitdir, "/data/db/");
  kevr_set_logging_dir("/logs/");
  EXPECT_STREQ(ovu_elogdir, "/logs/");
  EXPECT_STREQ(ovu_ulogdir, "/logs/");
  kevr_set_messaging_dir("/msgs/");
  EXPECT_STREQ(ovu_initdir, "/msgs/");
  EXPECT_STREQ(ovu_emsgdir, "/msgs/");
  EXPECT_STREQ(ovu_lmsgdir, "/msgs/");
  kevr_set_config_dir(nullptr);
  kevr_set_logging_dir(nullptr);
  kevr_set_messaging_dir(nullptr);
  EXPECT_STREQ(ovu_pathdir, "/data/db/");
  EXPECT_STREQ(ovu_elogdir, "/logs/");
  EXPECT_STREQ(ovu_initdir, "/msgs/");
  const std::string longdir(400, 'd');
  kevr_set_config_dir(longdir.c_str());
  // 255 characters and the terminating zero; the rest of the 400 is dropped without an error.
  EXPECT_EQ(std::string(ovu_altinitdir), std::string(255, 'd'));
  EXPECT_EQ(std::string(ovu_pathdir), std::string(255, 'd'));
}

TEST_F(InitTest, DeinitIsRefusedWhileARootIsOpen) {
  write("kevrdb_init.dat", kInit);
  ASSERT_EQ(kevr_init(), 0);
  KEVR_CONFIG_ROOT** table = config;
  // The address of a local serves as a non-null value. It is not a real root, so nothing may
  // follow it, and the slot is emptied again before the second kevr_deinit.
  config[2] = reinterpret_cast<KEVR_CONFIG_ROOT*>(&table);  // stands for an open root
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_deinit(), -1);
  EXPECT_TRUE(reported_at(9999)) << reports();
  EXPECT_EQ(root_init_flag, 1);
  EXPECT_NE(conf_init.settypes, nullptr);
  // Should initialisation run again while the root is open, the root table
  // and the root stay.
  root_init_flag = 0;
  // Asks for 9 roots, so the 4 seen below can only mean that the existing table was kept.
  write("kevrdb_init.dat", "maxroots 9\n");
  ASSERT_EQ(kevr_init(), 0);
  EXPECT_EQ(config, table);
  EXPECT_EQ(max_num_roots, 4);
  EXPECT_NE(config[2], nullptr);
  // Restores the first file, or the rebuild at the end would find 9 roots and no set types.
  write("kevrdb_init.dat", kInit);
  config[2] = nullptr;

  ASSERT_EQ(kevr_deinit(), 0);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_EQ(conf_init.settypes, nullptr);
  EXPECT_EQ(settp_in, nullptr);
  // A new initialisation builds everything again.
  ASSERT_EQ(kevr_init(), 0);
  EXPECT_EQ(max_num_roots, 4);
  EXPECT_NE(conf_init.settypes, nullptr);
}

TEST_F(InitTest, GetGlobalsHandsOutTheCurrentTables) {
  KEVR_CONFIG_ROOT* roots[1] = {};
  KEVR_MODULE* mods[1] = {};
  KEVR_CONFIG_CAL* cals[1] = {};
  KEVR_SCD* scds[1] = {};
  KEVR_SET* sets[1] = {};
  KEVR_SETMOD* members[1] = {};
  config = roots;
  module = mods;
  calarr = cals;
  scdarr = scds;
  set = sets;
  setmod = members;
  KEVR_CONFIG_ROOT** a = nullptr;
  KEVR_MODULE** b = nullptr;
  KEVR_CONFIG_CAL** c = nullptr;
  KEVR_SCD** d = nullptr;
  KEVR_SET** e = nullptr;
  KEVR_SETMOD** f = nullptr;
  // Each global points at its own local array, so two outputs handed out in the wrong order would
  // show up as a wrong address.
  kevr_get_globals(&a, &b, &c, &d, &e, &f);
  EXPECT_EQ(a, roots);
  EXPECT_EQ(b, mods);
  EXPECT_EQ(c, cals);
  EXPECT_EQ(d, scds);
  EXPECT_EQ(e, sets);
  EXPECT_EQ(f, members);
  // Callers may pass null for the tables they do not want.
  kevr_get_globals(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  config = nullptr;
}

}  // namespace
