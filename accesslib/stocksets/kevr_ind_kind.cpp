// The index set kind (set type 3): its modules, routines and the report
// locations of its write side. Index sets feed no secondary index.
#include <array>

#include "../roots/kevr_setkind.h"
#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

namespace {

// Describes index sets to the shared set code through one constant record of modules, routines,
// report locations and write rules. The module list is built at compile time from kModules, so its
// bits, names and order follow that table. Routines whose signatures differ from the record's
// slots are wrapped, some by hand here and the others through kevr_set_kind_fn. The index read and
// close routines take their report locations from this same record.
constexpr std::array<KEVR_SET_KIND_MODULE, KEVR_IND_NUM_MODULES> kKindModules = [] {
  std::array<KEVR_SET_KIND_MODULE, KEVR_IND_NUM_MODULES> a{};
  // Entry i matches kModules[i], so a position from module_index fits both tables.
  for (int i = 0; i < KEVR_IND_NUM_MODULES; ++i) a[size_t(i)] = {kModules[i].bit, kModules[i].modname};
  return a;
}();

// The init slot takes no argument, so null goes in place of a structure, as in kevr_ind_newset.
int init_layer() { return kevr_ind_init(nullptr); }

// The slot passes the reference first and the structure fourth, while the index lookup wants name,
// keyset, structure, reference. The cast of s is unchecked, so s must point to a KEVR_IND_STRUCT;
// a null s or ref ends in -1 after a report.
int lookup(KEVR_CA_REF* ref, const char* item, int keyset, void* s, int* index) {
  return kevr_ind_data_itm_lookup(item, keyset, static_cast<KEVR_IND_STRUCT*>(s), ref, index);
}

// A free root slot is a root not open for writing, after the structure; "WX"
// is not written; a member is written when all its bits are wanted.
constexpr KEVR_SETW_RULES kWrite = {.free_slot = KEVR_SETW_FREE_MODE, .wx = false, .whole_bits = true};

}  // namespace

// Returns the address of the list head inside the structure, not the head itself, so a caller can
// replace the whole list. The bit has to equal one table entry exactly; a mask that matches no
// entry gives null.
KEVR_OBJ_ELEM** kevr_ind_list_of(KEVR_IND_STRUCT* ind, int bit) {
  const int m = module_index(bit);
  // The test of m comes first so that kModules is never indexed with -1. For IND_REBALS m is 1 and
  // the result is the address of ind->rebals.
  return m < 0 || ind == nullptr ? nullptr : &(ind->*kModules[m].list);
}

// Designated initializers must keep the order in which KEVR_SET_KIND declares its fields. Insert
// and update share kWrite, while delete has its own rule for a free slot. The false grow entry
// agrees with kevr_ind_add_toset, which refuses a module once the member table has reached its
// capacity.
const KEVR_SET_KIND kevr_ind_kind = {
    .settype = KEVR_IND_SETTYPE,
    .name = "IND",
    .modules = kKindModules.data(),
    .nmodules = KEVR_IND_NUM_MODULES,
    .list_of = kevr_set_kind_fn<&kevr_ind_list_of>,
    .indexes = nullptr,
    .nindexes = 0,
    .struct_size = sizeof(KEVR_IND_STRUCT),
    .init_struct = kevr_set_kind_fn<&kevr_ind_init_struct>,
    .null = kevr_set_kind_fn<&kevr_ind_null>,
    .clear = kevr_set_kind_fn<&kevr_ind_clear>,
    .free = kevr_set_kind_fn<&kevr_ind_free_ind>,
    .open = kevr_set_kind_fn<&kevr_ind_open>,
    .open_noinit = kevr_set_kind_fn<&kevr_ind_open_noinit>,
    .read = kevr_set_kind_fn<&kevr_ind_read>,
    .read_subset = kevr_set_kind_fn<&kevr_ind_read_subset>,
    .close = kevr_set_kind_fn<&kevr_ind_close>,
    .data_itm_lookup = lookup,
    .insert = kevr_set_kind_fn<&kevr_ind_insert>,
    .update = kevr_set_kind_fn<&kevr_ind_update>,
    .del = kevr_ind_delete,
    .newset = kevr_ind_newset,
    .add_toset = kevr_ind_add_toset,
    .del_fromset = kevr_ind_del_fromset,
    .delset = kevr_ind_delset,
    .datasearch = kevr_ind_datasearch,
    .modload = kevr_ind_modload,
    .init = init_layer,
    .locs = {.init = 3154, .open = 3154, .read = 3156, .read_subset = 3156, .close = 5195, .null = 3164,
             .clear = 5211, .insert = 5197, .update = 5202, .del = 5206, .lookup = 9999},
    .read_locs = {.range = 3976, .nostruct = 3977, .mode = 3978, .search = 3978, .missing = 3979, .state = 3980,
                  .wanted = 3981, .find = 3982, .absent = 3983, .gone = 3984, .key_class = 101, .gone_by_pos = false},
    .close_locs = {.search = 3868, .missing = 3869, .closed = 3870, .closemod = 3871, .release = 3872,
                   .closeroot = 3873, .shared_modules = true, .clear_openmask = false},
    .insert_locs = {.name = "kevr_ind_insert", .rules = kWrite, .root = 3912, .nostruct = 3913, .mode = 3914,
                    .search = 3915, .absent = 3916, .closed = 3918, .state = 3919, .wanted = 3920, .find = 3921,
                    .strict = true, .nolist = 3924, .datasearch = 3925, .write = 3926, .refind = 3927,
                    .index = 3928},
    .update_locs = {.name = "kevr_ind_update", .rules = kWrite, .root = 3989, .nostruct = 3990, .mode = 3991,
                    .search = 3992, .absent = 3993, .state = 3994, .wanted = 3995, .find = 3996, .strict = true,
                    .absent_key = 3997, .nolist = 3999, .holds = 4000, .datasearch = 4001, .write = 4002,
                    .insert = 4004, .remove = 4005},
    .delete_locs = {.name = "kevr_ind_delete", .rules = {.free_slot = KEVR_SETW_FREE_165, .wx = false},
                    .root = 3874, .readonly = 3875, .mode4 = true, .search = 3876, .absent = 3877, .mode = 3878,
                    .state = 3879, .find = 3880, .holds = 3881, .remove = 3882, .none = 3883},
    .admin = {.newset = {.name = "kevr_ind_newset", .init = 3937, .longpath = 3939, .newroot = 3939,
                         .session = 3940, .search = 3941, .exists = 3942, .full = 3943, .maxsets_msg = 1118,
                         .alloc = 3944, .settype = 3945, .table = 3946, .member = 3947, .load = 3948,
                         .insmod = 3949, .close = 3950},
              .add = {"kevr_ind_add_toset", 4007, 4008, 4009, 4011, 4012, 4013, 4014, 4015, 4016},
              .del = {"kevr_ind_del_fromset", 769, 770, 771, 772, 773, 774},
              .delset = {"kevr_ind_delset", 3884, 3885, 3886, 3887, 3888, 3889},
              .exists = KEVR_SETW_EXISTS_DISCARD,
              .whole_bits = true,
              .grow = false,
              .release_deleted = true,
              .before_members = nullptr,
              .after_members = nullptr},
};
