// The fundamentals set kind (set type 2): its modules, indexes, routines and
// the report locations of its write side. The generic routines that serve an
// item handle's set (structure, opening without initialising, data items)
// take no fundamentals sets.
#include <iterator>

#include "../roots/kevr_setkind.h"
#include "kevr_qtn.h"

namespace {

constexpr KEVR_SET_KIND_MODULE kModules[] = {
    {QTN_HEAD, "QTN_HEAD"},       {QTN_APERDES, "QTN_APERDES"}, {QTN_QPERDES, "QTN_QPERDES"},
    {QTN_IAITEMS, "QTN_IAITEMS"}, {QTN_IAFTNTS, "QTN_IAFTNTS"}, {QTN_IQITEMS, "QTN_IQITEMS"},
    {QTN_IQFTNTS, "QTN_IQFTNTS"}, {QTN_BANKANN, "QTN_BANKANN"}, {QTN_BANKQTR, "QTN_BANKQTR"},
    {QTN_OPSEGS, "QTN_OPSEGS"},   {QTN_INDFUND, "QTN_INDFUND"}, {QTN_PDES, "QTN_PDES"},
    {QTN_INDSEGS, "QTN_INDSEGS"}, {QTN_GEOSEGS, "QTN_GEOSEGS"}, {QTN_SIC, "QTN_SIC"},
};

int init_layer() { return kevr_qtn_init(nullptr); }

// The wanted modules of a write are held against the set's members; a write
// to a free root slot is refused as a root that is not there.
constexpr KEVR_SETW_RULES kWrite = {.openmask = false};

}  // namespace

const KEVR_SET_KIND kevr_qtn_kind = {
    .settype = KEVR_SETTYPE_QTN,
    .name = "QTN",
    .modules = kModules,
    .nmodules = int(std::size(kModules)),
    .list_of = kevr_set_kind_fn<&kevr_qtn_list_of>,
    .indexes = kevr_qtn_indexes,
    .nindexes = int(std::size(kevr_qtn_indexes)),
    .struct_size = 0,
    .init_struct = nullptr,
    .null = kevr_set_kind_fn<&kevr_qtn_null>,
    .clear = kevr_set_kind_fn<&kevr_qtn_clear>,
    .free = nullptr,
    .open = kevr_set_kind_fn<&kevr_qtn_open>,
    .open_noinit = nullptr,
    .read = kevr_set_kind_fn<&kevr_qtn_read>,
    .read_subset = nullptr,
    .close = kevr_set_kind_fn<&kevr_qtn_close>,
    .data_itm_lookup = nullptr,
    .insert = kevr_set_kind_fn<&kevr_qtn_insert>,
    .update = kevr_set_kind_fn<&kevr_qtn_update>,
    .del = kevr_qtn_delete,
    .newset = kevr_qtn_newset,
    .add_toset = kevr_qtn_add_toset,
    .del_fromset = kevr_qtn_del_fromset,
    .delset = kevr_qtn_delset,
    .datasearch = kevr_qtn_datasearch,
    .modload = kevr_qtn_modload,
    .init = init_layer,
    .locs = {.init = 0, .open = 5187, .read = 3157, .read_subset = 5189, .close = 3166, .null = 5194,
             .clear = 5210, .insert = 5198, .update = 5203, .del = 5207, .lookup = 0},
    .read_locs = {.search = 1552, .missing = 1553, .state = 1554, .wanted = 1555, .find = 1556, .absent = 1557,
                  .gone = 1558, .key_class = 1, .gone_by_pos = false},
    .close_locs = {.search = 1465, .missing = 1466, .closed = 1467, .closemod = 1468, .release = 1469,
                   .closeroot = 1470, .shared_modules = false, .clear_openmask = true},
    .insert_locs = {.name = "kevr_qtn_insert", .rules = kWrite, .root = 1505, .nostruct = 1506, .mode = 1507,
                    .search = 1508, .absent = 1509, .closed = 1511, .state = 1512, .wanted = 1513,
                    .maxsets = 1509, .find = 4134, .nolist = 1516, .datasearch = 4135, .write = 789,
                    .refind = 1518, .index = 1519},
    // A module the structure does not hold names no list: updating it from
    // nothing would delete the company's record.
    .update_locs = {.name = "kevr_qtn_update", .rules = kWrite, .root = 1562, .nostruct = 1563, .mode = 1564,
                    .search = 1565, .absent = 1566, .state = 1567, .wanted = 1568, .find = 1569, .strict = true,
                    .absent_key = 1570, .nodata = 1571, .nolist = 1572, .holds = 4213, .datasearch = 4214,
                    .write = 1573, .insert = 843, .remove = 4215, .empty_list = true},
    .delete_locs = {.name = "kevr_qtn_delete", .rules = {}, .root = 1471, .readonly = 1472, .mode4 = true,
                    .search = 1473, .absent = 1474, .mode = 1475, .state = 1476, .find = 1477, .holds = 1478,
                    .remove = 1479, .none = 1480},
    .admin = {.newset = {.name = "kevr_qtn_newset", .init = 4136, .newroot = 1527, .session = 1528, .search = 1529,
                         .exists = 1530, .full = 1531, .maxsets_msg = 1158, .alloc = 1532, .settype = 1533,
                         .table = 1534, .member = 1535, .load = 1536, .insmod = 1537, .close = 1538},
              .add = {"kevr_qtn_add_toset", 4220, 4221, 4222, 4224, 4225, 4226, 4227, 4228, 4229},
              .del = {"kevr_qtn_del_fromset", 769, 770, 771, 772, 773, 774},
              .delset = {"kevr_qtn_delset", 1481, 1482, 1483, 1484, 1485, 1486},
              .before_members = nullptr,
              .after_members = nullptr},
};
