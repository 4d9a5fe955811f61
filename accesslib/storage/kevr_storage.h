// Storage layer of a database root: byte-order conversion by record type,
// buffered file windows, the key index (kevr_indfl.bin, in kevr_index.h) and
// the address file (kevr_addrs.bin). kevr_root_get, the root-number check
// every root routine uses, is declared with the root table (kevr_root_table.h)
// and defined here.
// Secondary indexes, which build on array objects and their comparators, are
// one layer up, in roots/kevr_scd.h.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "kevr_endian.h"
#include "kevr_index.h"

// ---- Byte-order conversion by record type -------------------------------------
// Reverses the n bytes at buf in place; returns buf.
void* kevr_dump_rev_bytes(void* buf, int n);

// Byte-reverses, in place, every numeric field of `count` records of object type
// `objtype` lying `elemsize` bytes apart; texts and single bytes stay. Only
// fields wholly inside one element are touched. 0, or -1 after message 1325 for
// a type without a layout (the buffer is then unchanged). count * elemsize <= 0
// gives 0 at once.
int kevr_dump_rev_array(void* buf, int objtype, int count, int elemsize);
// kevr_dump_rev_array with a separate destination: converts
// `count` records of object type `objtype`, `elemsize` bytes apart, from src
// into dst in one pass, so a reader converts records straight out of a file
// window instead of copying them first. dst and src are the same buffer or do
// not overlap. Results and reports as kevr_dump_rev_array; for a type without
// a layout dst is left unchanged.
int kevr_dump_rev_copy(void* dst, const void* src, int objtype, int count, int elemsize);

// Every number in a root's files is big-endian, except in a root opened in
// mode 8 (KEVR_ROOT_WX), whose files are little-endian. True when records of a
// root in `rootmode` must be byte-reversed between host order and file order.
inline bool kevr_rev_for_mode(int rootmode) {
  return (rootmode == KEVR_ROOT_WX) == kevr_be::host_is_big;
}

// Converts records between host order and the file order of `rootmode`, in
// place (the same call serves both directions). 0 or -1 as kevr_dump_rev_array.
inline int kevr_rev_file_order(void* buf, int objtype, int count, int elemsize,
                               int rootmode) {
  return kevr_rev_for_mode(rootmode) ? kevr_dump_rev_array(buf, objtype, count, elemsize) : 0;
}

// ---- Buffered file windows ------------------------------------------------------
// The owner fills kind, fd, fileend and size, then calls kevr_buf_init.
int kevr_buf_init(KEVR_BUF* buf);
// Maps the file of an initialised buffer, [0, fileend), for reading, when
// the owner opened the file only for reading and nothing truncates it while
// the buffer lives (a reader holds the root's read lock). Reads within the
// mapping are then served from it, without a system call; reads past it (a
// damaged file shorter than its addresses say) go through the window and
// fail there as before. 1 when mapped, 0 when the file cannot be mapped and
// the window serves every read (no message). kevr_buf_close, and the first
// write, unmap.
int kevr_buf_map(KEVR_BUF* buf);
void kevr_buf_unmap(KEVR_BUF* buf);
// The bytes at file offset `offset` that the buffer holds in memory, in its
// mapping or its window, with their number in *avail; null when it holds
// none there. For readers that convert records straight out of the buffer.
const unsigned char* kevr_buf_view(const KEVR_BUF* buf, int64_t offset, int64_t* avail);
// Copies count bytes at file offset `offset` into dest: count, or -1.
int kevr_buf_read(KEVR_BUF* buf, int offset, int count, void* dest);
// Copies count bytes at file offset `offset` into dest straight from the file
// in one positioned read, leaving the window as it is: for a read away from
// the window's stream (a record an update moved, a key read out of order),
// so the window keeps the bytes the stream comes back to. With changes in the
// window not yet written back it reads as kevr_buf_read does. The end of the
// bytes read is kept in asideend until the next ordinary read, so a reader
// can tell a run of records away from the window (each starting where the
// last read ended) from records that lie away one at a time. count, or -1.
int kevr_buf_read_aside(KEVR_BUF* buf, int offset, int count, void* dest);
// Takes count bytes at file offset `offset` from src: count, or -1.
int kevr_buf_write(KEVR_BUF* buf, int offset, int count, const void* src);
// kevr_buf_write of host-order records, converted to the file order of
// `rootmode` on a copy (the caller's data stays unchanged).
int kevr_buf_write_pre(KEVR_BUF* buf, int offset, int count, const void* data,
                       int objtype, int elemsize, int rootmode);
// Writes the dirty range back and empties the window: bytes written, or -1.
int kevr_buf_flush(KEVR_BUF* buf);
// Flushes and releases the window (the descriptor stays open): 0 or -1.
int kevr_buf_close(KEVR_BUF* buf);

// ---- Address file -------------------------------------------------------------------
inline constexpr int KEVR_ADDR_MAX_SLOTS = 56;
inline constexpr int KEVR_ADDR_REC_INTS = 57;   // key + 56 slots
inline constexpr int KEVR_ADDR_ROOT_LIMIT = 50; // root numbers this file accepts
inline constexpr int KEVR_ADDR_BUF_KIND = 6;

// The cached-record fields (addrkey, addrpos, addrslots, addrrec) of the root
// the address routines last worked on.
extern int* add;

int kevr_addr_read(int kevrnum, int module, int key, int address);
int kevr_addr_write(int kevrnum, int module, int key, int offset);
int kevr_addr_insert(int kevrnum, int n);
int kevr_addr_delete(int kevrnum, int module);
int kevr_addr_open(int kevrnum, const char* path, int reserved, int flags);
int kevr_addr_close(int kevrnum);

// Fresh state of this file's globals for tests.
void kevr_storage_reset_for_tests(void);
