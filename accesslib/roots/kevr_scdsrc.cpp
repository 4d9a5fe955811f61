// The secondary indexes each set type declares (kevr_scdsrc.h), one row per
// source of an index.
#include "kevr_scdsrc.h"

#include <iterator>

namespace {

// Set types (KEVR_SET.settype) that keep secondary indexes.
constexpr int kStock = 1, kFundamentals = 2, kMerged = 4, kTreasury = 5;

using Header = KEVR_STK_HEADER;
using Name = KEVR_STK_NAME;
using QtnLink = KEVR_QTN_LINK;
using Company = KEVR_ZMB_COMPANY;
using Security = KEVR_ZMB_SECURITY;
using ZmbLink = KEVR_ZMB_LINK;
using TrsMaster = KEVR_TRS_MASTER;

constexpr KEVR_SCD_SOURCE kSources[] = {
    // Stock sets, by PERMNO: the company and industry of the header, its
    // CUSIP, the CUSIPs of the name history, and the tickers of the name
    // history (the header's ticker for a security without one).
    {.settype = kStock, .scdid = 1, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<Header>("hdr_num1")},
    {.settype = kStock, .scdid = 2, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<Header>("hdr_cusip")},
    {.settype = kStock, .scdid = 3, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<Name>("ncusip")},
    {.settype = kStock, .scdid = 4, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<Header>("hdr_siccd")},
    {.settype = kStock, .scdid = 6, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<Name>("ticker")},
    {.settype = kStock,
     .scdid = 6,
     .keytype = KEVR_SCDKEY_CUS,
     .key = kevr_scd_field<Header>("hdr_text1"),
     .fallback = true},
    // Fundamentals sets, by GVKEY: the PERMCOs and PERMNOs the company's links
    // name.
    {.settype = kFundamentals, .scdid = 1, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<QtnLink>("permco")},
    {.settype = kFundamentals, .scdid = 8, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<QtnLink>("permno")},
    // Merged sets, by GVKEY: the company's PERMCO and SIC code, its
    // securities' CUSIPs, tickers and PERMNOs, the PERMNOs of its links (all
    // of them, and the primary ones) with the IID linked, and its securities
    // by GVKEY, IID and IID sequence number.
    {.settype = kMerged,
     .scdid = 1,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<Company>("permco"),
     .take = KEVR_SCD_NONZERO},
    {.settype = kMerged, .scdid = 2, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<Security>("cusip")},
    {.settype = kMerged,
     .scdid = 4,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<Company>("siccd"),
     .take = KEVR_SCD_NONZERO},
    {.settype = kMerged, .scdid = 6, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<Security>("ticker")},
    {.settype = kMerged,
     .scdid = 8,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<Security>("permno"),
     .take = KEVR_SCD_NONZERO},
    {.settype = kMerged,
     .scdid = 11,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<ZmbLink>("lpermno"),
     .iid = kevr_scd_field<ZmbLink>("liid")},
    {.settype = kMerged,
     .scdid = 12,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<ZmbLink>("lpermno"),
     .iid = kevr_scd_field<ZmbLink>("liid"),
     .take = KEVR_SCD_PRIMARY,
     .test = kevr_scd_field<ZmbLink>("linkprim")},
    {.settype = kMerged,
     .scdid = 14,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<Security>("gvkey"),
     .iid = kevr_scd_field<Security>("iid"),
     .ival = kevr_scd_field<Security>("iidseq"),
     .distinct = KEVR_SCD_BY_RECORD},
    // Treasury sets, by TREASNO: the issue-id text and the CUSIP of the
    // master record.
    {.settype = kTreasury, .scdid = 20, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<TrsMaster>("text_40")},
    {.settype = kTreasury, .scdid = 21, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<TrsMaster>("text_24")},
};

}  // namespace

const KEVR_SCD_SOURCE* kevr_scd_sources(int* count) {
  *count = int(std::size(kSources));
  return kSources;
}
