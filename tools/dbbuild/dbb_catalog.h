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
  // maxmods is what one address record holds: a root with a stock set, an
  // index set and a fundamentals set (43 modules) fits.
  int maxroots = 50, maxmods = 56, maxsets = 8, maxcals = 8, maxcalind = 8, maxscnds = 8;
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

// ---- The item layer's rows (dbb_catalog_items.cpp) ---------------------------------
// What the item layer reads to name data: applications and the sets they
// read, groups of items, items with the widths and types of the record
// fields or series elements they present, the keysets items are read from,
// the data items binding an item and keyset to a module's object, key types,
// calendars of the applications and the series counts of item modules.

// An application: the set it reads and its default key type.
struct CatApp {
  int app_id;
  int setid;
  std::string name;     // its first 23 characters name the set
  std::string keytype;  // the default key type
};
// An item as KEVR_ITM_INFO describes it.
struct CatItem {
  std::string name;
  int type;          // element type (1 float, 2 int, 4 double, 5 text) or record type of a structure
  int len;           // value width in bytes
  int subtype = 0;
  int keyset = 0;    // default keyset
  int disptype = 0;  // 26: a YYYYMMDD date
  int fmtlen = 0, fmtdec = 0;
  std::string itm_type;    // "EB"/"EE": begin and end date of a structure
  std::string label;       // at most 23 characters
  std::string unit;        // "MONEY" for currency amounts
  std::string itm_class;   // "MKT", "DIV", "IS", "CF", "BAL", "OTH"
  std::string freq_type;   // "MTH", "ANN", "QTR", "SA", ...
  std::string calarr;      // date format of a calendar item
  std::string scope;       // "GBL": kept from one entity to the next
  std::string derived = "N";  // "Y": computed from other items
};
// A group of an application with its items in order. A structure group
// (kind "S") reads whole records of `structure`, its items being the
// structure's members. A group of elements (kind "R" or "I", number 0: no
// group of the handle) names further groups, groups of elements or single
// items in `items`, expanded in that order when an item list names it.
struct CatGroup {
  int app_id;
  int seq;  // group number, 1-based within the application
  std::string name, kind, label, ent_class, structure;
  int keyset_base;  // added to an item's keyset below it
  std::vector<std::string> items;
  std::string printopt, printflag;  // print option that selects the group, and its flag
};
// A member of a structure: its byte offset in the record, its place in the
// structure's key (0: not a key member).
struct CatStructMember {
  std::string structure, item;
  int keyseq;
  int offset;
};
// A keyset, its tag and its constant fields (item name, value).
struct CatKeyset {
  int keyset;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> fields;
};
// A data item: where item `item` of keyset `keyset` lives in a set structure.
struct CatDataItem {
  std::string item;
  int keyset;
  int modid;
  int objid;   // object id (the set type's pointer construction reads it)
  int objnum;  // 1-based place among the module's objects of this id
  int objseq;  // 1-based place in the module's object list
  int calid;   // calendar of a series, 0 for rows and arrays
  std::string fiscal;  // "F": stored by fiscal period
  int linkcopy = 0;    // 1: copied by link ranges in composite reads
  std::string rangetype;  // "F" fiscal or "C" calendar range of a linked item
};
// A derived item in a keyset: the kind of object it computes (2 series, 3
// array, 5 row), its derivation code and, for a series, its calendar.
struct CatDerived {
  std::string item;
  int keyset;
  int kind;
  int dervcd;
  int calid = 0;
  int maxarr = 0;  // rows of an array
};
// A source of a derived item: (item, keyset) is computed from (source,
// source_keyset).
struct CatSource {
  std::string item;
  int keyset;
  std::string source;
  int source_keyset;
};
// A parameter of derived items: its value type (2 int, 4 double, other
// text), the field it sets ("ex_caldt": a YYYYMMDD date), its default
// ("REQ": the parameter must be given) and its bounds.
struct CatParam {
  std::string name;
  int type;
  std::string field, dflt, min, max;
};
// The 1-based place of a parameter in the parameter text of a derived item.
struct CatParamRef {
  std::string item;
  int keyset;
  std::string param;
  int pos;
};
// A related item: a footnote ("FN") or data code ("DC") of a parent item,
// added beside it by the item lists' "f" and "d" options.
struct CatRelation {
  std::string item, parent, type;
};
// An entity class: the level of its key and the keyset base of detail keys.
struct CatEntClass {
  std::string name, level;
  int keyset_base;
};
// A key item and the byte offset of its value in the key record.
struct CatKeyItem {
  std::string item;
  int offset;
};
// One level of a key type: its key element, the record searched (230 to
// 235) and its secondary index (0: the primary key).
struct CatKeyElem {
  int app_id;
  std::string keytype;
  int seq;
  std::string keyelem, ent_class;
  int rectype, scdid;
  std::vector<CatKeyItem> inputs, outputs;
};
// A calendar item of an application for one frequency and display code.
struct CatItemCal {
  int app_id;
  int seq;
  std::string freqcd, fiscal_disp_cd, item;
};
// The series counts of an item module: per kind (item, integer item, text
// item, footnote, data code) the time series and the other objects.
struct CatItemModule {
  int modid;
  int counts[5][2];
};

// A keyset-item row that belongs to no keyset of the catalog: the IID
// sequence numbers 1 .. n of a ZMB set's securities, which set the number of
// security slots of its structures (the keyset lookups do not count them).
struct CatKeysetItem {
  int keyset;
  std::string name, value;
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
  // The item layer's rows; each writer sorts them as its array is sorted.
  std::vector<CatApp> apps;
  std::vector<CatItem> items;
  std::vector<CatGroup> groups;
  std::vector<CatStructMember> members;
  std::vector<CatKeyset> keysets;
  std::vector<CatDataItem> dataitems;
  std::vector<CatEntClass> entclasses;
  std::vector<CatKeyElem> keyelems;
  std::vector<CatItemCal> itemcals;
  std::vector<CatItemModule> itemmodules;
  std::vector<CatDerived> derived;
  std::vector<CatSource> sources;
  std::vector<CatParam> params;
  std::vector<CatParamRef> paramrefs;
  std::vector<CatRelation> relations;
  std::vector<CatKeysetItem> keyset_items;
};

// Adds the item layer's rows of every set of the catalog (stock 10 and 20,
// the index sets, and the treasury and merged sets the item layer serves).
void add_item_rows(Catalog& c, const InitOptions& opt);

// Adds the treasury set 100 to a catalog: its set type, its seven modules
// with their objects, the secondary indexes 20 and 21, and the data items of
// the global series (dbb_catalog_trs.cpp). The item layer's rows of the set
// (dbb_catalog_items.cpp) give the series counts its item modules have.
void add_treasury_set(Catalog& c, const InitOptions& opt);

// The catalog of the options: stock set types 10 (daily) and 20 (monthly)
// with their fifteen modules, each index set type of the options with its
// thirteen, calendars 100 and 101 and the five secondary indexes; with
// `with_qtn` also the fundamentals set 200 with its fifteen modules, the
// annual and quarterly calendars 300 and 310 and the PERMNO index 8; with
// `zmb_set` also the ZMB set 250 (descriptor, information, the item modules
// of the item rows' item-module counts, securities, operating segments).
Catalog catalog_for(const InitOptions& opt);

// The text of kevrdb_init.dat for the catalog.
std::string init_file_text(const Catalog& cat);

// The reference files the library directory carries for applications whose
// database holds none: by application kind, the same catalog.
extern const char* const kFallbackReferences[2];

// Writes the catalog as the reference file `path` with kevr_caref_save
// (big-endian); the library need not be initialised. 0, or -1 with *err.
int write_reference(const std::string& path, const Catalog& cat, std::string* err);

// The options of a catalog with every set type the item layer reads (the
// stock sets, the four index sets, treasury and merged), and the reference
// page of its applications, groups and items (docs/items.md, dbb_itemdoc.cpp).
InitOptions reference_options();
std::string items_reference(const Catalog& c);

// The base module ids of the thirteen index modules, in module-bit order;
// set type s uses these plus (s - 400) * 10.
extern const int kIndModuleIds[13];

}  // namespace kevr_dbb
