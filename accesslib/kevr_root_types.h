// The structures of the root table: the init configuration with its tables,
// an open root (root record, table descriptors), its modules, sets and set
// members (calendar slots are in kevr_types.h). Layouts only: the globals that
// hold them and the routines over them are kevr_root_table.h and roots/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "kevr_common.h"
#include "kevr_ref_layout.h"
#include "kevr_types.h"

#define KEVR_SIZE_OFS_COUNT 600
#define KEVR_MAX_SETKEYS 8
#define KEVR_ADDRREC_SIZE 57  // the key, then at most 56 module slots

// Object type numbers of the library structures.
#define KEVR_TYPE_CONFIG_ROOT 11
#define KEVR_TYPE_CONFIG_CAL 12
#define KEVR_TYPE_SCD 13
#define KEVR_TYPE_SET 14
#define KEVR_TYPE_SETMOD 15
#define KEVR_TYPE_MODULE 16
#define KEVR_TYPE_KEY 17
#define KEVR_TYPE_INIT_CONFIG 30

// ---- Init configuration ---------------------------------------------------------
// A table link that linking did not set holds KEVR_UNLINKED; every user of
// modtype, modtypeidx and objtypeidx checks for it before indexing a table.
#define KEVR_UNLINKED (-1)

struct KEVR_MODTYPEINFO {  // one member of a set type
  int modid;
  int modbit;
  int modtype;     // set by linking: type of modid (KEVR_MODIDS), or -1
  int modtypeidx;  // set by linking: index of modtype in the module types, or -1
  char name[80];
};
struct KEVR_SETTYPE {
  int settype;
  int setflag;
  int nummods;
  char name[84];
  KEVR_MODTYPEINFO* mods;  // nummods members
};
struct KEVR_MODTYPEELEM {  // one object of a module type, in record order
  int objtype;
  int maxarr;
  int calid;
  int caltype;
  int objtypeidx;  // set by linking: index of the object type row, or -1
  char name[80];
};
struct KEVR_MODTYPE {
  int modtype;
  int numobjs;
  int growsize;
  int growmode;
  int bufsize;
  int fileattr[3];
  char name[80];
  KEVR_MODTYPEELEM* objs;  // numobjs objects
};
struct KEVR_OBJTYPE {
  int objtype;
  int kind;  // 2 time series, 3 array, 5 row
  int arrtype;
  int subtype;
  char name[80];
};
struct KEVR_CALTYPE {
  int caltype;
  int maxarr;
  int typeinfo1, typeinfo2;  // copied into every calendar of this type
  char name[80];
};
struct KEVR_SCDTYPE {
  int scdtype;
  int keytype;
  int typeinfo;  // copied into each secondary index of this type
  int keysperpage;
  int bufsize;
};
struct KEVR_SETIDS {
  int id;
  int type;
  char name[80];
};
struct KEVR_MODIDS {
  int id;
  int type;
  char name[80];
};
struct KEVR_CALIDS {
  int id;
  int type;
  char name[80];
};
struct KEVR_SCDIDS {
  int id;
  int type;
  char name[80];
};

struct KEVR_INIT_CONFIG {  // object type 30
  int type;
  int maxroots;
  int maxmods;
  int maxsets;
  int maxcals;
  int maxcalind;
  int maxscnds;
  int maxkeys;
  int addrbufsize;
  int bufmultsize;
  int logflag;
  int errprintflag;
  int errlogflag;
  int numerrmsgs;
  char configpath[80];
  char dpath_dstk[80];
  char dpath_mstk[80];
  char dpath_qtn[80];
  char installtime[80];
  char modtime[80];
  char operversion[80];
  int defaultpriv;
  int numsettypes, nummodtypes, numobjtypes, numcaltypes, numscdtypes;
  int numsetids, nummodids, numcalids, numscdids;
  FILE* elogfile;
  FILE* ulogfile;
  KEVR_SETTYPE* settypes;
  KEVR_MODTYPE* modtypes;
  KEVR_OBJTYPE* objtypes;
  KEVR_CALTYPE* caltypes;
  KEVR_SCDTYPE* scdtypes;
  KEVR_SETIDS* setids;
  KEVR_MODIDS* modids;
  KEVR_CALIDS* calids;
  KEVR_SCDIDS* scdids;
};
static_assert(std::is_standard_layout_v<KEVR_INIT_CONFIG>);

// ---- Root structures --------------------------------------------------------------
// Descriptor of one table of element pointers; the first 28 bytes are stored.
struct KEVR_TABLE_DESC {
  int tabtype;  // 12 calendar slots, 13 secondary indexes, 14 sets, 16 modules, 17 keys
  int res_4;
  int res_8;
  int tabsize;
  int tabmax;    // capacity
  int tabcount;  // elements in use
  int res_24;
  void* tab;     // the table; never stored
};
static_assert(offsetof(KEVR_TABLE_DESC, tabcount) == 20);
static_assert(offsetof(KEVR_TABLE_DESC, tab) == 32 && sizeof(KEVR_TABLE_DESC) == 40);
inline constexpr int KEVR_TABLE_DESC_STORED_SIZE = 28;

// One open root (object type 11). The first 544 bytes are stored as they are;
// the stored root record is those, the first 28 bytes of each descriptor and the
// first 36 bytes of addrbuf: 720 bytes.
struct KEVR_CONFIG_ROOT {
  int objtype;  // 11
  int mode;     // KEVR_ROOT_RW, KEVR_ROOT_R, KEVR_ROOT_W, KEVR_ROOT_WX
  int curkey;   // cursor into the key list, -1 not positioned
  int setkey[KEVR_MAX_SETKEYS];
  int res_44;
  int configfd;  // stored as -1
  int infoval;
  double res_56;
  char configpath[80];
  char create_date[26];
  char cutoff_date[26];
  char res_196[28];
  char operversion[80];
  int addrkey;  // key of the cached address record, -1 none
  int addrpos;  // its position in kevr_addrs.bin, -1 none
  union {       // module slots per address record (0 for a new root, at most 56)
    int addrwidth;
    int addrslots;
  };
  int addrrec[KEVR_ADDRREC_SIZE];
  KEVR_TABLE_DESC caldesc;  // KEVR_CONFIG_CAL*
  KEVR_TABLE_DESC scddesc;  // KEVR_SCD*
  KEVR_TABLE_DESC setdesc;  // KEVR_SET*
  KEVR_TABLE_DESC moddesc;  // KEVR_MODULE*
  KEVR_TABLE_DESC keydesc;  // key-index entries (KEVR_KEY)
  KEVR_BUF addrbuf;
  char rootdir[256];  // ends in '/'
  KEVR_CA_REF ca_ref;
  // Limits of the init configuration the root was opened with (never stored):
  // its tables were allocated with them and kevr_freel.bin is laid out by
  // maxmods, while a later assign may replace conf_init.
  int lim_maxmods, lim_maxsets, lim_maxcals, lim_maxscnds, lim_maxkeys;
};
static_assert(std::is_standard_layout_v<KEVR_CONFIG_ROOT>);
static_assert(offsetof(KEVR_CONFIG_ROOT, setkey) == 12 && offsetof(KEVR_CONFIG_ROOT, configfd) == 48 &&
              offsetof(KEVR_CONFIG_ROOT, res_56) == 56 && offsetof(KEVR_CONFIG_ROOT, configpath) == 64 &&
              offsetof(KEVR_CONFIG_ROOT, create_date) == 144 && offsetof(KEVR_CONFIG_ROOT, cutoff_date) == 170 &&
              offsetof(KEVR_CONFIG_ROOT, operversion) == 224 && offsetof(KEVR_CONFIG_ROOT, addrkey) == 304 &&
              offsetof(KEVR_CONFIG_ROOT, addrwidth) == 312 && offsetof(KEVR_CONFIG_ROOT, addrrec) == 316);
static_assert(offsetof(KEVR_CONFIG_ROOT, caldesc) == 544);
inline constexpr int KEVR_CONFIG_ROOT_PREFIX_SIZE = 544;
inline constexpr int KEVR_CONFIG_ROOT_STORED_SIZE = 720;
static_assert(KEVR_CONFIG_ROOT_PREFIX_SIZE + 5 * KEVR_TABLE_DESC_STORED_SIZE + KEVR_BUF_STORED_SIZE ==
              KEVR_CONFIG_ROOT_STORED_SIZE);

// One data file of a root (object type 16); the first 232 bytes are stored,
// followed by the 36 stored bytes of buf.
struct KEVR_MODULE {
  int objtype;  // 16
  int modid;
  int modtype;
  int status;    // KEVR_MOD_OPEN .. KEVR_STATUS_DELETED
  int pathkind;  // 2: filename relative to rootdir
  int setcount;
  int growsize;
  int growmode;
  int bufsize;
  int bufmult;
  int fileattr[3];
  int freecount;
  int numobjs;
  int res_60;
  char res_64[8];
  char name[80];
  char filename[80];
  KEVR_BUF buf;
  KEVR_FREE_ELEM* freelist;  // never stored
  KEVR_OBJ_ELEM* objs;       // never stored
};
static_assert(std::is_standard_layout_v<KEVR_MODULE>);
static_assert(offsetof(KEVR_MODULE, fileattr) == 40 && offsetof(KEVR_MODULE, numobjs) == 56 &&
              offsetof(KEVR_MODULE, name) == 72 && offsetof(KEVR_MODULE, filename) == 152 &&
              offsetof(KEVR_MODULE, buf) == 232);
inline constexpr int KEVR_MODULE_PREFIX_SIZE = 232;
inline constexpr int KEVR_MODULE_STORED_SIZE = 268;

// One set of a root (object type 14); the first 148 bytes are stored.
struct KEVR_SET {
  int res_0;
  int setid;
  int setcode;
  int settype;  // 1 stock, 2 QTN, 3 index, 4 ZMB, 5 treasury
  char name[80];
  char res_96[8];
  int status;
  int modmask;
  int openmask;
  int res_116;
  KEVR_TABLE_DESC moddesc;  // tabcount members; tab: KEVR_SETMOD*[set type's nummods]
};
static_assert(std::is_standard_layout_v<KEVR_SET>);
static_assert(offsetof(KEVR_SET, status) == 104 && offsetof(KEVR_SET, moddesc) == 120 &&
              offsetof(KEVR_SET, moddesc) + offsetof(KEVR_TABLE_DESC, tabcount) == 140);
inline constexpr int KEVR_SET_STORED_SIZE = 148;

// One member of a set (object type 15); stored as it is.
struct KEVR_SETMOD {
  int modid;
  int modtype;
  int modnum;  // index of the module in the root's module table
  int modbit;
};
static_assert(sizeof(KEVR_SETMOD) == 16);
