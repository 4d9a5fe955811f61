// QEL's texts of the numbered messages the modules log with ypmlog: set 705
// (the engine frame, the security-price engine and its calendars) and set
// 939 (the merged-database engine). The directives say what each message
// takes, in order: "%s" a NUL-terminated text, "%.Ns" a text read no further
// than N characters (names that arrive blank-padded), "%*s" a length and a
// text of that length, "%d" an integer, "0x%08X" a result code. "%Nz" gives
// the line's severity: 1 error, 2 warning, 3 note.
#include "msglog.h"

namespace qelhost {

namespace {

// Rows are filled in by position, so the order of the fields matters: set and number are both int,
// and exchanging them would compile and make text_of miss the rows. A row owns nothing, since its
// text is a string literal that lives as long as the program.
struct Text {
  // The two numbers form the key together; number alone is not unique. 8, for example, is a note
  // without arguments in set 705 but an error in set 939 that takes a length and a text.
  int set, number;
  // This is the contract with the code that logs the message, and nothing in the table checks it:
  // the arguments must come in the order and with the types of the directives. Number 30 of set
  // 705 takes the member name first and the library second, and number 7 takes two arguments for
  // its single "%*s", an integer and then the text. Rewording a message so that its directives
  // change places, or change type, means changing the logging calls with it.
  const char* format;
};

// The rows need not be sorted, and in set 939 numbers 14 and 15 stand after 19. A pair must occur
// once, however: text_of stops at the first match, so a second row with the same pair would never
// be found, while known_messages would list it twice. Gaps in the numbering are harmless. A new
// row needs no other change here, because both functions below run over the whole array and no
// count is kept.
const Text kTexts[] = {
    // ---- Set 705 ----
    {705, 3, "%3zKEVR access library %s version %d.%d.%d of %d."},
    {705, 5, "%1zA libref may not begin with the character \"%s\"."},
    {705, 7, "%1zExpecting \"=\" after the LIBNAME option %*s."},
    {705, 8, "%3zKEVRLINKPATH is given: keys are also read through the links of that database."},
    {705, 9, "%3zThe link path is opened for linked reads."},
    {705, 10, "%1zThe engine could not allocate memory."},
    {705, 12, "%1zThe KEVR access library could not be initialised."},
    {705, 14, "%1zThe database in %s could not be opened for SETID %d."},
    {705, 16, "%1zThe member definitions could not be loaded."},
    {705, 20, "%1zThe library could not be de-assigned."},
    {705, 21, "%3zThe calendar library has no SETID: only the trading-day calendars are loaded."},
    {705, 22, "%1zThe LIBNAME option SETID is required."},
    {705, 23, "%1zSICCD takes a number, not the text '%s'."},
    {705, 24, "%1zThe SETID is not one of 10, 20, 200, 400, 420, 440 and 460."},
    {705, 25, "%1zPERMNO takes a number, not the text '%s'."},
    {705, 26, "%1zThe RANGE '%s' is not of the form '[f]YYYYMMDD-YYYYMMDD'."},
    {705, 27, "%3zNo keys were given: all %s are read in sequence."},
    {705, 28, "%1zThe library %.8s of the INSET= data set is not assigned."},
    {705, 29, "%1zPERMCO takes a number, not the text '%s'."},
    {705, 30, "%1zThe INSET= data set %.32s does not exist in library %.8s."},
    {705, 31, "%1zThe INSET= data set %.32s of library %.8s cannot be opened for reading."},
    {705, 32, "%1zThe INSET= data set could not be opened (code 0x%08X)."},
    {705, 34, "%1zThe variables of the INSET= data set could not be read (code 0x%08X)."},
    {705, 36, "%1zThe INSET= key type %s is not known."},
    {705, 40, "%1zMember %.32s is not defined for this library."},
    {705, 42, "%1zOpen mode %d is not handled by the engine."},
    {705, 44, "%1zThe members of this library can only be opened for input."},
    {705, 45, "%1zThe engine could not allocate memory for the member."},
    {705, 46, "%1zMember %.32s has no data series in this database."},
    {705, 48, "%1zNo data series is known for module bit %d."},
    {705, 52, "%1zMember NUMTRD is not available for monthly data (SETID 20)."},
    {705, 54, "%1zMember ALTPRCDT is not available for daily data (SETID 10)."},
    {705, 55, "%1zThe engine could not allocate the member's series."},
    {705, 56, "%1zThe member's calendar is not one of the trading-day calendars."},
    {705, 57, "%1zThe engine could not allocate the member's arrays or label."},
    {705, 58, "%1zThe member's time series could not be created."},
    {705, 62, "%1zArray type %d of the member definition is not known."},
    {705, 64, "%1zThe member's arrays could not be created."},
    {705, 72, "%1zThe member's time series could not be freed."},
    {705, 74, "%1zThe member's arrays could not be freed."},
    {705, 82, "%1zMember %.32s is not defined for this library; it cannot be described."},
    {705, 91, "%2zThere are no data for %s %s."},
    {705, 92, "%2z%s %s was not found."},
    {705, 93, "%2zGVKEY %d has no usable link to a security."},
    {705, 94, "%1zReading the database failed."},
    {705, 95, "%1zReading the fundamentals for their links failed in %s."},
    {705, 112, "%1zThe header row could not be written to the observation."},
    {705, 114, "%1zThe prices could not be translated to the member's calendar."},
    {705, 116, "%1zThe totals could not be computed for the member's calendar."},
    {705, 117, "%1zThe series could not be translated to the member's calendar."},
    {705, 118, "%1zThe returns could not be compounded for the member's calendar."},
    {705, 122, "%1zThe portfolio statistics could not be computed."},
    {705, 124, "%1zA row could not be written to the observation."},
    {705, 126, "%1zThe member's arrays could not be copied."},
    {705, 128, "%2zCalendar %d is not one of the trading-day calendars."},
    {705, 132, "%1zThe member definitions could not be read or written."},
    {705, 134, "%1zType name %s of the member definitions is not known."},
    {705, 135, "%1zThe member definition file needs a Version line with a number from %s to %s."},
    {705, 136, "%1zThe member definition file ends inside the variables of member %.256s."},
    {705, 152, "%1zInput type %d of a variable is not known."},
    {705, 153, "%1zComputed value %d of a variable is not known."},
    {705, 183, "%1zThe KEVR access library could not be initialised for the calendars."},
    {705, 184, "%1zNo trading-day calendars could be read: neither %s nor the library's directory %s holds a KEVR database."},
    {705, 185, "%1zThe environment variable %s is not set; the KEVR access library takes its directories from KEVR_LIB, KEVR_ENV_ROOT, KEVR_ENV_ELOG and KEVR_ENV_ULOG."},
    {705, 186, "%2zThe %s key is kept although KEVRLINKPATH is given."},
    {705, 187, "%1zA %s key is not valid for this SETID."},
    {705, 188, "%1zA %s key needs KEVRLINKPATH for stock data."},
    {705, 189, "%1zThe trading-day calendar %d of %s could not be read: %s."},
    {705, 190, "%1zKEVRDB_QELCAL names a directory of %d characters; at most 255 are taken."},
    {705, 191, "%1zThe fiscal calendar of %s %s could not be built from the monthly trading-day calendar."},
    {705, 200, "%2zThe RANGE begins on %d, after its end %d: the two dates are swapped."},
    {705, 223, "%1z%s takes a number, not the text '%s'."},
    {705, 224, "%1zSETID takes a number, not a text."},
    {705, 225, "%1zThe %s option needs a directory (given: '%s')."},
    {705, 227, "%2zThe catalog entry type of '%s' is not FILEFMT; FILEFMT is used."},
    {705, 229, "%3zMember definitions are read from catalog %.32s.%.32s, entry %.32s.%.32s."},
    {705, 240, "%1zThe LIBNAME option %s is not known."},
    {705, 241, "%1zThe LIBNAME option %s takes a text in quotes, not the number %s."},
    {705, 243, "%1z%s=%s is not a key: %s."},
    {705, 244, "%1zObservation %d of the INSET= data set gives %s %s, which is not a key: %s."},
    {705, 245, "%1zThe RANGE '%s' holds %d, which is not a date."},
    {705, 247, "%2zThe INSET= data set %s has no observations: there are no keys, and nothing is read."},
    {705, 400, "%2zThe RANGE lies outside the data from %d to %d of %s %s."},
    {705, 410, "%2zThe RANGE of %s %s begins before its first data on %d."},
    {705, 420, "%2zThe RANGE of %s %s ends after its last data on %d."},
    {705, 430, "%2zA fiscal RANGE does not apply to this member and is ignored."},

    // ---- Set 939 ----
    {939, 3, "%3zKEVR access library %s version %d.%d.%d of %d (merged-database engine)."},
    {939, 8, "%1zThe value of the LIBNAME option %*s is longer than 256 characters."},
    {939, 10, "%1zThe engine could not allocate memory."},
    {939, 12, "%1zThe item handle could not be created."},
    {939, 13, "%1zThe item list could not be loaded."},
    {939, 16, "%1zThe database in %s cannot be read: %s."},
    {939, 17, "%1zThe item list '%s' could not be loaded: %s."},
    {939, 18, "%1zThe item handle could not be opened: %s."},
    {939, 19, "%1zThe key of the item handle could not be chosen: %s."},
    {939, 14, "%1zThe database in %s has no item application for SETID %d."},
    {939, 15, "%1zThe item handle could not be opened."},
    {939, 21, "%1zThe LIBNAME option ITEMLIST is required."},
    {939, 22, "%1zThe LIBNAME option SETID is required."},
    {939, 24, "%1zThe SETID is not one of 10, 20, 100, 250, 400, 420, 440 and 460."},
    {939, 40, "%1zMember %.32s is not in this library."},
    {939, 42, "%1zOpen mode %d is not handled by the engine."},
    {939, 44, "%1zThe members of this library can only be opened for input."},
    {939, 45, "%1zThe engine could not allocate memory for the member."},
    {939, 57, "%1zThe engine could not allocate the member's label."},
    {939, 82, "%1zMember %.32s is not in this library; it cannot be described."},
    {939, 91, "%2zThere are no data for %s %s."},
    {939, 92, "%2z%s %s was not found."},
    {939, 94, "%1zReading the database failed."},
    {939, 96, "%2zKey %d was not found."},
    {939, 97, "%2zKey %s was not found."},
    {939, 100, "%1zTREASNOX keys are 2000000 or more."},
    {939, 101, "%1zTREASNO keys are below 2000000."},
    {939, 102, "%1zThe position request is not known to the engine."},
    {939, 120, "%1zThe item groups of this database cannot be presented as members."},
    {939, 152, "%1zData type %d of an item has no mapping."},
    {939, 155, "%1zThe key of the item handle could not be chosen."},
    {939, 181, "%3zSETID 100 reads treasury data: TREASNOX keys are 2000000 or more, TREASNO keys below."},
    {939, 187, "%1zThe LIBNAME option %s is not known."},
    {939, 188, "%1zThe key %s=%s cannot be used: %s."},
    {939, 189, "%1zThe key option %s cannot select from SETID %d data."},
    {939, 190, "%1zThe LIBNAME option ITEMLIST='%s' names no item; ITEMLIST is required."},
    {939, 191, "%1zGroup %s holds item %s, whose values a member cannot present; leave %s out of the item list."},
    {939, 192, "%1zGroup %s has %d variables; a member holds at most %d."},
    {939, 210, "%1zThe item handle could not be closed."},
};

}  // namespace

// Looks the pair up by a linear scan from the top of kTexts. For set 939 and number 14 it passes
// the whole of set 705, its number 14 included, then the 939 rows up to 19, and returns the format
// of the row after that. The pointer leads straight to the literal, so the caller must not free it
// and may keep it for as long as it likes.
const char* MessageLog::text_of(int set, int number) {
  // Both parts of the key have to agree. With the number alone, a request for 939 and 8 would get
  // the KEVRLINKPATH note of set 705, whose text takes no arguments, and the length and text
  // passed with it would not match.
  for (const Text& t : kTexts)
    if (t.set == set && t.number == number) return t.format;
  // No row has a null format, so null means just one thing: the pair is not in the table, as with
  // 705 and 4, or with a set other than 705 and 939. A caller has to test for it before using the
  // result as a format.
  return nullptr;
}

// Lists the keys of the table that text_of searches, so a pair taken from this list gives a
// non-null text there. The pairs come in table order and not in numeric order; a caller that needs
// them sorted must sort them itself. The vector is built anew on each call and belongs to the
// caller.
std::vector<std::pair<int, int>> MessageLog::known_messages() {
  std::vector<std::pair<int, int>> out;
  // The set goes into first and the number into second, the order in which text_of takes its
  // arguments. Both are int, so the compiler would not notice a swap.
  for (const Text& t : kTexts) out.emplace_back(t.set, t.number);
  return out;
}

}  // namespace qelhost
