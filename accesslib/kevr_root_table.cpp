// The process globals of this module image (kevr_root_table.h) and the hook
// of the first initialisation. roots/ fills them; every layer reads them.
#include "kevr_root_table.h"

int root_init_flag = 0;
int max_num_roots = 0;
KEVR_CONFIG_ROOT** config = nullptr;
int* fd_log = nullptr;
int size_ofs[KEVR_SIZE_OFS_COUNT];
KEVR_INIT_CONFIG conf_init;
KEVR_CA_REF ca_ref_init;
char ref_file_spec[256];
char ovu_altinitdir[256];
char ovu_altinitfile[256];
KEVR_MODULE** module = nullptr;
KEVR_SET** set = nullptr;
KEVR_CONFIG_CAL** calarr = nullptr;
KEVR_SCD** scdarr = nullptr;
KEVR_SETMOD** setmod = nullptr;
KEVR_SETTYPE* settp_in = nullptr;
KEVR_MODTYPE* modtp_in = nullptr;
KEVR_OBJTYPE* objtp_in = nullptr;
KEVR_CALTYPE* caltp_in = nullptr;
KEVR_SCDTYPE* scdtp_in = nullptr;
KEVR_SETIDS* setid_in = nullptr;
KEVR_MODIDS* modid_in = nullptr;
KEVR_CALIDS* calid_in = nullptr;
KEVR_SCDIDS* scdid_in = nullptr;

namespace {

KEVR_INIT_HOOK init_hook = nullptr;

}  // namespace

void kevr_set_init_hook(KEVR_INIT_HOOK hook) { init_hook = hook; }

int kevr_init_first(void) { return init_hook != nullptr ? init_hook() : -1; }
