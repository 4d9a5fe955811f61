// QTN records (types 100 to 119) in their stored layout. Integers are 32-bit,
// floats 4 and doubles 8 bytes; a text is NUL-terminated within its width; a
// code is a 4-byte text (two blanks and two NULs when cleared). Most fields are
// known to the library only by position and type and are named after their
// offset (int_32, text_104, ...).
#pragma once

#include "kevr_rec_desc.h"
#include "kevr_rec_index.h"

// Company header (type 100).
#define KEVR_QTN_HEADER_FIELDS(F)                                              \
  F(INT, gvkey, 1) /* the company key; headers order by it */                  \
  F(INT, permno, 1)                                                            \
  F(INT, permco, 1)                                                            \
  F(INT, annbegyr, 1) /* first and last year of annual data */                 \
  F(INT, annendyr, 1)                                                          \
  F(INT, qtrbegyq, 1) /* first and last quarter, year * 10 + quarter */        \
  F(INT, qtrendyq, 1)                                                          \
  F(INT, hdrflags, 1) /* bits of the data the company has */                   \
  F(INT, int_32, 1)                                                            \
  F(INT, int_36, 1)                                                            \
  F(INT, int_40, 1)                                                            \
  F(INT, int_44, 1)                                                            \
  F(INT, int_48, 1)                                                            \
  F(INT, int_52, 1)                                                            \
  F(INT, int_56, 1)                                                            \
  F(INT, int_60, 1)                                                            \
  F(INT, int_64, 1)                                                            \
  F(INT, int_68, 1)                                                            \
  F(INT, int_72, 1)                                                            \
  F(INT, int_76, 1)                                                            \
  F(INT, int_80, 1)                                                            \
  F(INT, databegdt, 1) /* first and last date of data, YYYYMMDD */             \
  F(INT, dataenddt, 1)                                                         \
  F(INT, int_92, 3)                                                            \
  F(TEXT, text_104, 8)                                                         \
  F(TEXT, text_112, 4)                                                         \
  F(TEXT, text_116, 4)                                                         \
  F(TEXT, text_120, 4)                                                         \
  F(TEXT, text_124, 4)                                                         \
  F(TEXT, text_128, 4)                                                         \
  F(TEXT, text_132, 4)                                                         \
  F(TEXT, text_136, 4)                                                         \
  F(TEXT, text_140, 16)                                                        \
  F(TEXT, text_156, 4)                                                         \
  F(TEXT, text_160, 64)                                                        \
  F(TEXT, text_224, 64)                                                        \
  F(TEXT, text_288, 16)                                                        \
  F(TEXT, text_304, 16)                                                        \
  F(TEXT, text_320, 4)                                                         \
  F(TEXT, text_324, 4)
// Twenty-six integers fill bytes 0 to 103 and the sixteen texts bytes 104 to 327. Offsets come
// from the widths alone, while names such as text_104 are written by hand, so a changed width
// means renaming the fields behind it. A quarter such as 20053 is the third of 2005; these numbers
// compare in time order, but their difference is no count of quarters: 20061 - 20054 is 7 for two
// neighbours.
KEVR_RECORD(KEVR_QTN_HEADER, 100, 328);

// Name period (type 101): twenty integers, then the header's sixteen texts in
// the header's widths and order.
#define KEVR_QTN_NAME_FIELDS(F)                                                \
  F(INT, chgdt, 1) /* from which the name applies; histories order by it */    \
  F(INT, chgenddt, 1) /* until which it applies */                             \
  F(INT, int_8, 1)                                                             \
  F(INT, int_12, 1)                                                            \
  F(INT, int_16, 1)                                                            \
  F(INT, int_20, 1)                                                            \
  F(INT, int_24, 1)                                                            \
  F(INT, int_28, 1)                                                            \
  F(INT, int_32, 1)                                                            \
  F(INT, int_36, 1)                                                            \
  F(INT, int_40, 1)                                                            \
  F(INT, int_44, 1)                                                            \
  F(INT, int_48, 1)                                                            \
  F(INT, int_52, 1)                                                            \
  F(INT, int_56, 1)                                                            \
  F(INT, int_60, 1)                                                            \
  F(INT, int_64, 1)                                                            \
  F(INT, int_68, 3)                                                            \
  F(TEXT, text_80, 8)                                                          \
  F(TEXT, text_88, 4)                                                          \
  F(TEXT, text_92, 4)                                                          \
  F(TEXT, text_96, 4)                                                          \
  F(TEXT, text_100, 4)                                                         \
  F(TEXT, text_104, 4)                                                         \
  F(TEXT, text_108, 4)                                                         \
  F(TEXT, text_112, 4)                                                         \
  F(TEXT, text_116, 16)                                                        \
  F(TEXT, text_132, 4)                                                         \
  F(TEXT, text_136, 64)                                                        \
  F(TEXT, text_200, 64)                                                        \
  F(TEXT, text_264, 16)                                                        \
  F(TEXT, text_280, 16)                                                        \
  F(TEXT, text_296, 4)                                                         \
  F(TEXT, text_300, 4)
// The twenty integers take 80 bytes where the header's take 104, so a text lies 24 bytes earlier
// here than in the header: text_104 there is text_80 here, and text_324 is text_300. The same
// member name therefore means different texts in the two structs; text_104 is the header's first
// text but the sixth of this record. A width changed in one list has to change in the other to
// keep them parallel.
KEVR_RECORD(KEVR_QTN_NAME, 101, 304);

// Period descriptor (type 102): sixteen integers and eight codes.
#define KEVR_QTN_PERDES_FIELDS(F)                                              \
  F(INT, year, 1) /* fiscal year; descriptor series order by year, quarter */  \
  F(INT, qtr, 1)                                                               \
  F(INT, fyemonth, 1) /* fiscal-year-end month, 1 to 12 */                     \
  F(INT, year2, 1)    /* a second year and quarter */                          \
  F(INT, qtr2, 1)                                                              \
  F(INT, int_20, 1)                                                            \
  F(INT, int_24, 1)                                                            \
  F(INT, int_28, 1)                                                            \
  F(INT, int_32, 1)                                                            \
  F(INT, int_36, 1)                                                            \
  F(INT, int_40, 1)                                                            \
  F(INT, int_44, 1)                                                            \
  F(INT, int_48, 1)                                                            \
  F(INT, int_52, 1)                                                            \
  F(INT, int_56, 1)                                                            \
  F(INT, int_60, 1)                                                            \
  F(TEXT, code_64, 4)                                                          \
  F(TEXT, code_68, 4)                                                          \
  F(TEXT, code_72, 4)                                                          \
  F(TEXT, code_76, 4)                                                          \
  F(TEXT, code_80, 4)                                                          \
  F(TEXT, code_84, 4)                                                          \
  F(TEXT, code_88, 4)                                                          \
  F(TEXT, code_92, 4)
// The codes start at byte 64, after sixteen integers, and 64 + 8 * 4 = 96. They are TEXT fields of
// width 4, so byte-order conversion leaves them as they are, and a code has room for three
// characters before its NUL.
KEVR_RECORD(KEVR_QTN_PERDES, 102, 96);

// Industry-segment identifiers (type 103).
#define KEVR_QTN_SEGIDS_FIELDS(F) \
  F(INT, int_0, 1)                \
  F(INT, int_4, 2)                \
  F(INT, int_12, 4)               \
  F(TEXT, text_28, 64)            \
  F(TEXT, text_92, 24)            \
  F(TEXT, text_116, 24)           \
  F(TEXT, text_140, 24)           \
  F(TEXT, text_164, 24)           \
  F(TEXT, text_188, 24)           \
  F(TEXT, text_212, 24)           \
  F(TEXT, text_236, 24)           \
  F(TEXT, text_260, 24)           \
  F(TEXT, text_284, 24)           \
  F(TEXT, text_308, 24)
// Only the seven integers in bytes 0 to 27 are numbers to convert. The texts follow as one of 64
// bytes and ten of 24: 28 + 64 + 240 = 332. The arrays int_4 and int_12 are named after the offset
// of their first element, so int_12[3] lies at byte 24.
KEVR_RECORD(KEVR_QTN_SEGIDS, 103, 332);

// Industry-segment items (type 104).
#define KEVR_QTN_SEGITEMS_FIELDS(F) \
  F(FLOAT, flt_0, 22)               \
  F(FLOAT, flt_88, 6)               \
  F(FLOAT, flt_112, 4)              \
  F(INT, int_128, 1)                \
  F(INT, int_132, 1)                \
  F(BYTES, codes, 80) /* 20 codes */
// The 32 floats and two integers end at byte 136, where codes begins; code i starts at codes + 4 *
// i, the last at codes + 76. BYTES describes them as 80 elements of one byte, not as one text,
// because a NUL ends each code and a string function on the whole array would stop at the first
// one.
KEVR_RECORD(KEVR_QTN_SEGITEMS, 104, 216);

// Footnote code (type 105).
#define KEVR_QTN_FTNT_FIELDS(F) F(TEXT, code, 4)
// The record holds no number, so conversion has nothing to reverse in it.
KEVR_RECORD(KEVR_QTN_FTNT, 105, 4);

// Link between a QTN company and a security (type 106).
#define KEVR_QTN_LINK_FIELDS(F)                         \
  F(INT, linkdt, 1)    /* first day of the link, YYYYMMDD */ \
  F(INT, linkenddt, 1) /* last day, 99999999 when open */    \
  F(INT, permno, 1)                                     \
  F(INT, permco, 1)                                     \
  F(TEXT, linktype, 4)                                  \
  F(TEXT, linkprim, 4)
// Both dates belong to the link, so a day d is covered when linkdt <= d and d <= linkenddt. The
// open end 99999999 is greater than any YYYYMMDD date, which lets the same test serve open links.
// The index rows at the end of this header find permno and permco by name, at bytes 8 and 12, so
// renaming either member stops the build there until the row is changed too.
KEVR_RECORD(KEVR_QTN_LINK, 106, 24);

// Geographic segments (type 107): five segments of five integers and twelve
// floats, then ten rows of five codes.
#define KEVR_QTN_GEOSEG_FIELDS(F) \
  F(INT, int_0, 1)                \
  F(INT, int_4, 1)                \
  F(FLOAT, flt_8, 1)              \
  F(FLOAT, flt_12, 1)             \
  F(INT, int_16, 25)              \
  F(FLOAT, flt_116, 60)           \
  F(BYTES, codes, 200) /* 50 codes */
// The arrays hold all segments together: 5 * 5 integers from byte 16, 5 * 12 floats from byte 116
// and 10 * 5 codes of 4 bytes from byte 356, which gives 356 + 200 = 556. Integers and floats are
// both 4 bytes wide, so swapping two such fields of equal count would pass the size check and
// still change what the bytes mean.
KEVR_RECORD(KEVR_QTN_GEOSEG, 107, 556);

// Industry codes (type 108).
#define KEVR_QTN_SIC_FIELDS(F) \
  F(INT, int_0, 1)             \
  F(INT, int_4, 1)             \
  F(INT, int_8, 90)
// The array int_8 has 90 elements, the last at byte 364: 8 + 90 * 4 = 368.
KEVR_RECORD(KEVR_QTN_SIC, 108, 368);

// Industry-fundamentals period (type 109).
#define KEVR_QTN_FUNDPER_FIELDS(F) \
  F(INT, year, 1)                  \
  F(INT, qtr, 1)                   \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(INT, int_16, 1)                \
  F(INT, int_20, 1)
// Year and quarter lie at bytes 0 and 4, as in the period descriptor (type 102), but the fields
// after them differ, so the structs are not interchangeable.
KEVR_RECORD(KEVR_QTN_FUNDPER, 109, 24);

// Operating-segment records (types 110 to 117): the first integer is the data
// year, the second the fiscal-year-end month (1 to 12).
#define KEVR_QTN_SEGCUR_FIELDS(F) \
  F(INT, year, 1)                 \
  F(INT, fyemonth, 1)             \
  F(INT, int_8, 1)                \
  F(INT, int_12, 1)               \
  F(DOUBLE, dbl_16, 1)            \
  F(DOUBLE, dbl_24, 1)            \
  F(TEXT, text_32, 4)             \
  F(TEXT, text_36, 4)
// The doubles start at byte 16 and give the struct an alignment of 8, so its size must be a
// multiple of 8. One more 4-byte text would make the fields cover 44 bytes but the struct 48, and
// the padding check would refuse it.
KEVR_RECORD(KEVR_QTN_SEGCUR, 110, 40);

// Source record of the operating segments: after the four integers it holds texts only.
#define KEVR_QTN_SEGSRC_FIELDS(F) \
  F(INT, year, 1)                 \
  F(INT, fyemonth, 1)             \
  F(INT, int_8, 1)                \
  F(INT, int_12, 1)               \
  F(TEXT, text_16, 4)             \
  F(TEXT, text_20, 4)             \
  F(TEXT, text_24, 4)             \
  F(TEXT, text_28, 4)             \
  F(TEXT, text_32, 8)
// This record is 40 bytes long, like type 110, so the size cannot tell the two apart. The type
// number decides how bytes 16 to 31 are treated: there they are two doubles to reverse, here four
// texts to leave alone.
KEVR_RECORD(KEVR_QTN_SEGSRC, 111, 40);

// The two floats fill bytes 16 to 23, so the texts begin at 24 and numbers are converted only
// before that.
#define KEVR_QTN_SEGPROD_FIELDS(F) \
  F(INT, year, 1)                  \
  F(INT, fyemonth, 1)              \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(FLOAT, flt_16, 1)              \
  F(FLOAT, flt_20, 1)              \
  F(TEXT, text_24, 8)              \
  F(TEXT, text_32, 16)             \
  F(TEXT, text_48, 64)
// The three texts grow from 8 to 16 to 64 bytes: 24 + 8 + 16 + 64 = 112. The widths count the NUL,
// so text_48 holds at most 63 characters.
KEVR_RECORD(KEVR_QTN_SEGPROD, 112, 112);

// The numbers are laid out as in type 112, four integers and two floats, but the texts behind them
// have other widths.
#define KEVR_QTN_SEGCUST_FIELDS(F) \
  F(INT, year, 1)                  \
  F(INT, fyemonth, 1)              \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(FLOAT, flt_16, 1)              \
  F(FLOAT, flt_20, 1)              \
  F(TEXT, text_24, 16)             \
  F(TEXT, text_40, 16)             \
  F(TEXT, text_56, 16)             \
  F(TEXT, text_72, 16)             \
  F(TEXT, text_88, 64)
// Four texts of 16 bytes follow the numbers and one of 64 closes the record: 24 + 64 + 64 = 152.
KEVR_RECORD(KEVR_QTN_SEGCUST, 113, 152);

// There are no floats here, so the texts begin at byte 16, right after the integers.
#define KEVR_QTN_SEGDTL_FIELDS(F) \
  F(INT, year, 1)                 \
  F(INT, fyemonth, 1)             \
  F(INT, int_8, 1)                \
  F(INT, int_12, 1)               \
  F(TEXT, text_16, 16)            \
  F(TEXT, text_32, 16)            \
  F(TEXT, text_48, 16)            \
  F(TEXT, text_64, 16)            \
  F(TEXT, text_80, 256)
// The last text takes 256 of the 336 bytes and holds at most 255 characters and its NUL.
KEVR_RECORD(KEVR_QTN_SEGDTL, 114, 336);

// Segment items (type 115): the sixth integer and the text at 200 select the
// records of a translation.
#define KEVR_QTN_SEGITM_FIELDS(F) \
  F(INT, year, 1)                 \
  F(INT, fyemonth, 1)             \
  F(INT, int_8, 1)                \
  F(INT, int_12, 1)               \
  F(INT, int_16, 1)               \
  F(INT, int_20, 1)               \
  F(INT, int_24, 1)               \
  F(FLOAT, flt_28, 19)            \
  F(TEXT, text_104, 16)           \
  F(TEXT, text_120, 16)           \
  F(TEXT, text_136, 16)           \
  F(TEXT, text_152, 16)           \
  F(TEXT, text_168, 16)           \
  F(TEXT, text_184, 16)           \
  F(TEXT, text_200, 16)
// The sixth integer is int_20, since int_0 and int_4 are called year and fyemonth. This struct and
// KEVR_QTN_SEGITEMS (type 104) have nearly the same name and both take 216 bytes, so a size
// comparison does not notice one used for the other. Their layouts differ from the first byte:
// here seven integers come before the floats, there the record starts with floats.
KEVR_RECORD(KEVR_QTN_SEGITM, 115, 216);

// Six integers come before the texts, two more than in types 111, 114 and 117.
#define KEVR_QTN_SEGNAICS_FIELDS(F) \
  F(INT, year, 1)                   \
  F(INT, fyemonth, 1)               \
  F(INT, int_8, 1)                  \
  F(INT, int_12, 1)                 \
  F(INT, int_16, 1)                 \
  F(INT, int_20, 1)                 \
  F(TEXT, text_24, 8)               \
  F(TEXT, text_32, 16)
// Bytes 0 to 23 are converted and the two texts are not: 24 + 8 + 16 = 48.
KEVR_RECORD(KEVR_QTN_SEGNAICS, 116, 48);

// The first 64 bytes have the same fields as the start of type 114, which goes on with two more
// texts.
#define KEVR_QTN_SEGGEO_FIELDS(F) \
  F(INT, year, 1)                 \
  F(INT, fyemonth, 1)             \
  F(INT, int_8, 1)                \
  F(INT, int_12, 1)               \
  F(TEXT, text_16, 16)            \
  F(TEXT, text_32, 16)            \
  F(TEXT, text_48, 16)
// Four integers and three texts of 16 bytes give 16 + 48 = 64.
KEVR_RECORD(KEVR_QTN_SEGGEO, 117, 64);

// Company status code (type 118).
#define KEVR_QTN_CSS_FIELDS(F) F(TEXT, code, 4)
// The layout equals that of the footnote code (type 105), yet the struct is its own, because
// kevr_rec_struct gives a struct exactly one type number and a shared struct could not stand for
// both 105 and 118.
KEVR_RECORD(KEVR_QTN_CSS, 118, 4);

// Used-link work record of the composite read (type 119).
#define KEVR_QTN_LINKUSED_FIELDS(F)               \
  F(INT, gvkey, 1)                                \
  F(INT, flag, 1) /* 1 used, 0 covered, -1 excluded */ \
  F(INT, permno, 1)                               \
  F(INT, permco, 1)                               \
  F(INT, linkdt, 1)                               \
  F(INT, linkenddt, 1)                            \
  F(INT, afylinkdt, 1)                            \
  F(INT, afylinkenddt, 1)                         \
  F(INT, qfylinkdt, 1)                            \
  F(INT, qfylinkenddt, 1)                         \
  F(INT, gvkeyenddt, 1)                           \
  F(INT, fymmdd, 1)                               \
  F(TEXT, linktype, 4)                            \
  F(TEXT, linkprim, 4)
// The flag has three values, so a used link is one with flag == 1; a test for nonzero would also
// take the excluded ones, which hold -1. As in the link record (type 106), permno and permco lie
// at bytes 8 and 12, but linkdt and linkenddt have moved from bytes 0 and 4 to 16 and 20, so a
// link has to be copied field by field. Twelve integers and two codes give 48 + 8 = 56.
KEVR_RECORD(KEVR_QTN_LINKUSED, 119, 56);

// The secondary indexes of fundamentals sets, by GVKEY: the PERMCOs and
// PERMNOs the company's links name.
inline constexpr KEVR_SCD_SOURCE kevr_qtn_indexes[] = {
    {.scdid = 1, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<KEVR_QTN_LINK>("permco")},
    {.scdid = 8, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<KEVR_QTN_LINK>("permno")},
};
