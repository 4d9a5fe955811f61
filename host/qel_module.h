// How QEL loads a module: the connection table, the image-information block
// and the connection routine mcn_main, which receives QEL's two anchors.
//
// A module exports exactly three symbols, all with C linkage: the function
// `mcn_main` and the data objects `mcn_table` and `mcn_image`. Everything
// else in a module is hidden (-fvisibility=hidden plus an export list).
// QEL loads the module with dlopen(RTLD_LOCAL), calls mcn_main with its
// service vector and control block, and then calls the entry routine that
// the connection table names. The macro QEL_MODULE below defines all of it.
#pragma once

#include <cstdint>

#include "qel_engine.h"
#include "qel_fmtlib.h"
#include "qel_services.h"

// Kinds of connection-table entries.
#define QEL_MCN_FMTLIB 1   // function, informat or format library: void *entry(int request)
#define QEL_MCN_ENGINE 2   // engine: int entry(int request, QEL_LOADREC *load)

// One entry routine of a module. The table ends with an entry of kind 0.
struct QEL_MCN_ENTRY {
  char name[16];         // the module's own name in lower case, NUL-terminated
  int32_t kind;
  int32_t rsv;
  QEL_ROUTINE entry;
};

#define QEL_IMAGE_MAGIC 0x514D4344u  // "QMCD"

// Image-information block that mcn_main returns.
struct QEL_IMAGE_INFO {
  uint32_t magic;                 // QEL_IMAGE_MAGIC
  uint32_t version;               // QEL_SERVICES_VERSION the module was built with
  const char *module;             // module name
  const QEL_MCN_ENTRY *table;     // connection table
  int32_t count;                  // entries before the terminator
  int32_t rsv;
};

// The connection routine: keeps the anchors and returns the image block.
typedef const QEL_IMAGE_INFO *(*QEL_MCN_MAIN_FN)(QEL_SERVICES *services, QEL_CONTROL *control);

// Entry routine of a function, informat or format library (kind 1).
typedef void *(*QEL_FMTLIB_ENTRY)(int request);

// The two anchors as this module image keeps them (one copy per image).
extern QEL_SERVICES *qel_svc __attribute__((visibility("hidden")));
extern QEL_CONTROL *qel_ctl __attribute__((visibility("hidden")));

#define QEL_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the anchors, the connection table, the image block and mcn_main of
// a module whose single entry routine `entryfn` has the given kind, e.g.
//   QEL_MODULE("qelekevr", QEL_MCN_ENGINE, qelekevr)
// Use it in exactly one source file of the module.
#define QEL_MODULE(modname, kind, entryfn)                                                  \
  QEL_SERVICES *qel_svc = nullptr;                                                          \
  QEL_CONTROL *qel_ctl = nullptr;                                                           \
  QEL_EXPORT const QEL_MCN_ENTRY mcn_table[2] = {                                           \
      {modname, (kind), 0, reinterpret_cast<QEL_ROUTINE>(&entryfn)}, {"", 0, 0, nullptr}};  \
  QEL_EXPORT const QEL_IMAGE_INFO mcn_image = {QEL_IMAGE_MAGIC, QEL_SERVICES_VERSION,       \
                                               modname, mcn_table, 1, 0};                    \
  QEL_EXPORT const QEL_IMAGE_INFO *mcn_main(QEL_SERVICES *services, QEL_CONTROL *control) { \
    qel_svc = services;                                                                     \
    qel_ctl = control;                                                                      \
    return &mcn_image;                                                                      \
  }
