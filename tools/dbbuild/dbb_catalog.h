// The configuration of every database the builder writes, kept in one place:
// the sets, modules, objects, calendars, secondary indexes and access
// parameters from which both the init file (kevrdb_init.dat, dbb_initfile.cpp)
// and the reference file (kevr_ca_ref_2.bin, dbb_reffile.cpp) are written.
// The library configures itself from either file; from the same catalog the
// two give the same configuration.
//
// The catalog is a small relational picture of the reference file's
// configuration arrays: every id is its own type (a set id is its set type, a
// module id its module type, a calendar id its calendar type), a module's
// objects are the module's data items, and names are shared by a module, its
// module type and its place in its set. Further kinds of rows (groups,
// items, keysets, the item layer's data items, further set types) join as
// further tables of Catalog, built in catalog_for and written by both
// writers.
#pragma once

#include <string>
#include <vector>

#include "kevr_dbbuild.h"

namespace kevr_dbb {

// Access parameters (the init file's limits, the reference's access-parameter
// row) and the release text that becomes the configuration's version.
struct CatLimits {
  int maxroots = 50, maxmods = 40, maxsets = 8, maxcals = 8, maxcalind = 8, maxscnds = 8;
  int maxkeys = 200000;
  int addrbufsize = 65536, bufmultsize = 1;
  int logflag = 1;  // roots locked between processes (kevr_log.dat)
  int errprintflag = 5;  // every report gathered in err_msg
  int numerrmsgs = 0, defaultpriv = 0;
  // The configuration's version is "<release>(Ref<refversion>)"; each part at
  // most 7 characters (the width of the reference's release fields).
  std::string release = "TESTDB1", refversion = "1";
  std::string operversion() const { return release + "(Ref" + refversion + ")"; }
};

// A kind of set: 1 stock, 3 index (reference rows only; the configuration
// takes its set types from the set ids).
struct CatSetKind {
  int settype;
  std::string name;
};
// A set id, which is its own set type.
struct CatSet {
  int setid;
  int settype;  // CatSetKind
  std::string name;
};
// A module id, which is its own module type; the module file is named after
// `name` (blanks as '_', "_mod_", the id, ".bin").
struct CatModule {
  int modid;
  int setid;
  int modbit;  // the module's bit in the set's masks
  int bufsize;
  std::string name;
};
// An object type.
struct CatObjType {
  int objid;
  int kind;  // 2 time series, 3 array, 5 row
  int arrtype, subtype;
  std::string name;
};
// One object of a module's records, in record order: a data item of its
// module in the reference (flagged as part of the module's object list).
struct CatModObject {
  int modid;
  int objseq;   // 1-based place in the module's object list
  int objnum;   // 1-based place among the module's objects of this type
  int objtype;  // a CatObjType
  int maxarr;   // capacity (periods of a series, rows of an array)
  int calid;    // calendar of a series, 0 for the others
  std::string name;  // at most 23 characters
};
// A calendar id, which is its own calendar type.
struct CatCalendar {
  int calid;
  int maxarr;  // capacity in periods, element 0 included
  int typeinfo1, typeinfo2;
  std::string calcd;   // calendar code, at most 5 characters
  std::string freqcd;  // frequency letter: "D" daily, "M" monthly
  std::string name;
};
// A secondary-index id, which is its own secondary-index type.
struct CatSecondary {
  int scdid;
  int keytype;  // 230 int keys, 231 text keys
  int typeinfo;
  int keysperpage;
  int bufsize;
  std::string name;
};

// Every table in the order its reference array is sorted in.
struct Catalog {
  CatLimits limits;
  std::vector<CatSetKind> setkinds;     // by settype
  std::vector<CatSet> sets;             // by setid
  std::vector<CatModule> modules;       // by modid
  std::vector<CatObjType> objtypes;     // by objid
  std::vector<CatModObject> objects;    // by modid, then objseq
  std::vector<CatCalendar> calendars;   // by calid
  std::vector<CatSecondary> secondaries;  // by scdid
};

// The catalog of the options: stock set types 10 (daily) and 20 (monthly)
// with their fifteen modules, each index set type of the options with its
// thirteen, calendars 100 and 101 and the five secondary indexes.
Catalog catalog_for(const InitOptions& opt);

// The text of kevrdb_init.dat for the catalog.
std::string init_file_text(const Catalog& cat);

// Writes the catalog as the reference file `path` with kevr_caref_save
// (big-endian); the library need not be initialised. 0, or -1 with *err.
int write_reference(const std::string& path, const Catalog& cat, std::string* err);

// The base module ids of the thirteen index modules, in module-bit order;
// set type s uses these plus (s - 400) * 10.
extern const int kIndModuleIds[13];

}  // namespace kevr_dbb
