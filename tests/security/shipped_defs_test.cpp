// The shipped definition files against the record layouts they name: every
// variable that takes its value from the data lies inside one field of the
// member's record or element, on an element of it, with the field's type;
// every computed variable is one the mapping knows.
#include <filesystem>

#include "db_fixture.h"
#include "kevr_testing.h"
#include "records/kevr_records.h"
#include "storage/kevr_files.h"

namespace sectest {
namespace {

using O = Opt;

// The intype a field of a record description is read with.
bool type_fits(int kind, int intype) {
  switch (kind) {
    case KEVR_FK_INT: return intype == KEVR_ELEM_INT;
    case KEVR_FK_FLOAT: return intype == KEVR_ELEM_FLOAT;
    case KEVR_FK_DOUBLE: return intype == KEVR_ELEM_DOUBLE;
    case KEVR_FK_SHORT: return intype == KEVR_ELEM_SHORT;
    case KEVR_FK_TEXT: return intype == KEVR_ELEM_TEXT || intype == 105;
    case KEVR_FK_BYTES: return intype == 105;  // codes: read up to their width, never as a terminated text
    // A kind without a case above fits no intype, so a field of a new kind fails until it is added
    // here.
    default: return false;
  }
}

// What a variable that reads the data must match, or an empty text.
std::string check_field(const KEVR_KEVR_FIELD &m, const KEVR_QEL_FIELD &v) {
  const int elemtypes[] = {KEVR_ELEM_FLOAT, KEVR_ELEM_INT, KEVR_ELEM_SHORT, KEVR_ELEM_DOUBLE};
  for (int t : elemtypes)
    if (m.objtype == KEVR_OBJ_TS && m.arrtype == t) {
      // For a series, arrtype is an element type and not a record number, so it is settled here
      // before the record lookup. The variable must cover the whole element: a double is offset 0,
      // length 8.
      const int width = t == KEVR_ELEM_DOUBLE ? 8 : t == KEVR_ELEM_SHORT ? 2 : 4;
      if (v.inoffset != 0 || v.inlength != width || v.intype != t) return "not the series' element";
      return "";
    }
  const KEVR_REC_DESC *d = kevr_rec_find(m.arrtype);
  if (d == nullptr) return "record type " + std::to_string(m.arrtype) + " has no description";
  // Ending exactly at the record's end is allowed: in 40 bytes, offset 36 with length 4 passes and
  // offset 38 does not. Negative offsets never get here, the caller sends them to check_computed.
  if (v.inlength < 1 || v.inoffset + v.inlength > d->size) return "beyond the record of " + std::to_string(d->size) + " bytes";
  for (int i = 0; i < d->nfields; ++i) {
    const KEVR_REC_FIELD &f = d->fields[i];
    // One past the field's last byte: offset 8, width 4 and count 3 give 20. Only the variable's
    // start is compared with it; the length checks below keep its end inside.
    const int fend = f.offset + f.width * f.count;
    if (v.inoffset < f.offset || v.inoffset >= fend) continue;
    if (!type_fits(f.kind, v.intype)) return std::string("not of the type of field ") + f.name;
    if (f.kind == KEVR_FK_TEXT || f.kind == KEVR_FK_BYTES) {
      // A text is read from its first byte; a shorter length is accepted, a longer one would run
      // into the next field.
      if (v.inoffset != f.offset || v.inlength > f.width * f.count) return std::string("not the text ") + f.name;
      if (v.nlng > f.width * f.count) return std::string("longer than the text ") + f.name;
    } else if ((v.inoffset - f.offset) % f.width != 0 || v.inlength != f.width) {
      // For a field at 8 of three 4-byte elements, offset 12 with length 4 is the second element;
      // offset 14 or length 8 ends here.
      return std::string("not on an element of ") + f.name;
    }
    return "";
  }
  // The start lies inside the record but in a gap between the described fields.
  return "in no field";
}

std::string check_computed(const KEVR_KEVR_FIELD &m, const KEVR_QEL_FIELD &v) {
  // A negative inoffset selects a computation instead of a position; -1 to -4 are accepted, and -3
  // and -4 also depend on the member.
  if (v.inoffset < -4) return "a computed value the mapping does not know for these members";
  if (v.intype != KEVR_ELEM_INT || v.nlng != 8) return "a computed value is an integer delivered as a number";
  if (v.inoffset == -3 && !(m.settype == 2 && (m.subtype == 102 || (m.subtype >= 11 && m.subtype <= 14))))
    return "a fiscal date in a member without a fiscal calendar";
  if (v.inoffset == -4 && (m.memtype < 1 || m.memtype > 5)) return "a calendar date without a calendar slot";
  return "";
}

class ShippedDefs : public DbTest {};

TEST_F(ShippedDefs, EveryVariableFitsTheRecordItNames) {
  const std::string only = kevr_testing::make_temp_dir("kevr_secship_") + "/";
  std::filesystem::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/kevrinp.dat", only + "kevrinp.dat");
  const struct {
    int setid;
    const char *file;
    int settype;
    const char *dir;
  } files[] = {{10, "stk_inp.dat", 1, nullptr}, {400, "ind_inp.dat", 3, nullptr}, {200, "qtn_inp.dat", 2, nullptr},
               {20, "kevrinp.dat", 1, only.c_str()}};
  int checked = 0;
  for (const auto &f : files) {
    SCOPED_TRACE(f.file);
    // Set before each load, or the directory of the previous file would stay in force.
    std::strcpy(ovu_initdir, f.dir != nullptr ? f.dir : db.lib.c_str());
    StatePtr st;
    ASSERT_EQ(parse({O::n("SETID", f.setid), O::n("DEFINE", 1)}, &st), 0);
    ASSERT_EQ(my_kevr_member_load(st.get(), 0), 0) << out.str();
    ASSERT_GT(st->nummems, 0);
    for (int i = 0; i < st->nummems; ++i) {
      const ENGKEVR_MEMSLOT &ms = st->members[i];
      const KEVR_KEVR_FIELD &m = ms.member;
      const std::string name(m.name, static_cast<size_t>(m.namelen));
      EXPECT_EQ(m.settype, f.settype) << name;
      EXPECT_TRUE(m.objtype == KEVR_OBJ_TS || m.objtype == KEVR_OBJ_ARR || m.objtype == KEVR_OBJ_ROW) << name;
      // Clearing the lowest set bit must leave nothing: 8 & 7 is 0, but 12 & 11 is 8. Zero would
      // pass that test, hence the first condition.
      EXPECT_TRUE(m.wanted > 0 && (m.wanted & (m.wanted - 1)) == 0) << name << ": one module bit";
      for (int j = 0; j < m.numvars; ++j) {
        const KEVR_QEL_FIELD &v = ms.fields[j];
        const std::string what = v.inoffset < 0 ? check_computed(m, v) : check_field(m, v);
        EXPECT_EQ(what, "") << name << "." << v.nametext;
        if (v.indatefmt == 2) {
          EXPECT_TRUE(v.intype == KEVR_ELEM_INT || v.intype == KEVR_ELEM_DOUBLE) << name << "." << v.nametext;
        }
        EXPECT_EQ(v.ntype, v.intype == KEVR_ELEM_TEXT || v.intype == 105 ? 2 : 1) << name << "." << v.nametext;
        // nvar0 counts from one, in the order of the fields array.
        EXPECT_EQ(v.nvar0, j + 1) << name << "." << v.nametext;
        ++checked;
      }
    }
  }
  // Guards against a pass with little compared, since a member without variables runs none of the
  // inner checks.
  EXPECT_GT(checked, 900);
  kevr_testing::remove_tree(only);
}

}  // namespace
}  // namespace sectest
