// Exported moves of database entity records into a design's "DBREC."
// variables and back. Every read checks each variable's kind and length
// against the caller's field: a variable of the wrong kind or a text longer
// than its field fails the read (result 0) and nothing is written past the
// caller's record. A missing variable leaves its field empty.
#pragma once

#include <cstdint>

#include "db/dbclient.h"

struct zdoc_tag;
struct zview_tag;
struct zprintitem;

constexpr int kDbIdSize = 41;      // 40 characters and a terminator
constexpr int kDbNameSize = 81;
constexpr int kDbDateSize = 33;
constexpr int kDbPathSize = 261;
constexpr int kDbDescSize = 257;

// A firm (owner, customer) or a person (designer, sales person): a firm's
// name is "NAME$", a person's "LNAME$" with "FNAME$", "SNAME$", "CNAME$".
struct zidbentity {
  int32_t keyid;
  int32_t pubkey;
  int32_t status;
  char name[kDbNameSize];
  char fname[kDbNameSize];
  char sname[kDbNameSize];
  char cname[kDbNameSize];
  char loc[kDbNameSize];
  char addr1[kDbNameSize];
  char addr2[kDbNameSize];
  char city[kDbNameSize];
  char state[kDbNameSize];
  char zip[kDbIdSize];
  char cntry[kDbNameSize];
  char phone[kDbIdSize];
  char fax[kDbIdSize];
  char type[kDbIdSize];
  char numbr[kDbIdSize];
};

// The design record: record fields and the keys of its entities.
struct zidbdesign {
  char dbid[kDbIdSize];
  int32_t status;
  char name[kDbNameSize];
  char path[kDbPathSize];
  char opath[kDbPathSize];
  int32_t rev;
  char lprvc[kDbIdSize];
  int32_t rscid;
  char desc[kDbDescSize];
  char authr[kDbNameSize];
  char rvdat[kDbDateSize];
  char svdat[kDbDateSize];
  char rvsum[kDbDescSize];
  char sdsc1[kDbNameSize];
  char sdsc2[kDbNameSize];
  char sdsc3[kDbNameSize];
  int32_t ownerkey;
  int32_t customerkey;
  int32_t designerkey;
  int32_t salespersonkey;
  int32_t boardkey;
  // Measured from the design itself (iIDBGetDesignEntCalc), lengths in the
  // design's internal units.
  float dimensions[3];   // "L", "W", "D"
  int32_t grain;         // 1, else 2
  float caliper;         // "CAL"
  float blankwidth;
  float blankheight;
  float blankarea;       // the design's gross area (holes not taken off); 0 without an outline
  float rulelength;
};

// A layout: the design record's fields, its run ("LAY.RUN"), its sheet
// ("LAY.SHTX", "LAY.SHTY") and its tooling keys.
struct zidblayout {
  zidbdesign design;
  int32_t run;
  float sheetwidth;
  float sheetheight;
  int32_t diecutterkey;
  int32_t presskey;
  int32_t stripperkey;
  // The names of the keyed machines as the layout's tooling knows them.
  char diecuttername[kDbNameSize];
  char pressname[kDbNameSize];
  char strippername[kDbNameSize];
};

struct zidbrevision {
  int32_t rev;
  char lprvc[kDbIdSize];
  char authr[kDbNameSize];
  char rvdat[kDbDateSize];
  char svdat[kDbDateSize];
  char rvsum[kDbDescSize];
};

// The board material record is the database client's own (its header,
// then the board): the design's board variables are read into it and
// written from it, and the board pages show it. The pages keep its texts to
// these widths, terminator included.
using zidbboard = BoardDBEnt;
using zidbboardfolder = BoardFolderDBEnt;
constexpr int kDbBoardCodeSize = 26;
constexpr int kDbBoardDescSize = 161;
constexpr int kDbBoardFluteSize = 17;
constexpr int kDbBoardTestSize = 7;
constexpr int kDbBoardImageSize = 256;
constexpr int kDbBoardLiners = 6;    // 1, 2, 3a, 3b, 4, 5
constexpr int kDbBoardMediums = 4;
static_assert(sizeof(zidbboard) == 3752 && sizeof(zidbboardfolder) == 784);

// A new board as the database client makes one: a board entry whose
// colours, transparency and texture settings are unset (-1).
void initboardrecord(zidbboard* rec);

struct zidbstyle {
  char name[kDbNameSize];
  char code[kDbIdSize];
};

// ---- bodies (the document current)
int iIDBInitVars_impl(zdoc_tag* doc, int mode);
bool iIDBIsDBRecDefined_impl(zdoc_tag* doc);
void iIDBInitEntityStatus_impl(zdoc_tag* doc, int status);
int iIDBGetDBRecStatus_impl(zdoc_tag* doc, int* status);
void iIDBSetDBRecStatus_impl(zdoc_tag* doc, int status);
int iIDBGetDesignEnt_impl(zdoc_tag* doc, zidbdesign* rec);
int iIDBSetDesignEnt_impl(zdoc_tag* doc, const zidbdesign* rec, int flag);
int iIDBGetDesignEntCalc_impl(zdoc_tag* doc, zview_tag* view, zidbdesign* rec);
int iIDBGetLayoutEnt_impl(zdoc_tag* doc, zidblayout* rec);
int iIDBSetLayoutEnt_impl(zdoc_tag* doc, const zidblayout* rec);
int iIDBGetLayoutMachines_impl(zdoc_tag* doc, int* diecutter, int* press, int* stripper);
int iIDBGetRevisionEnt_impl(zdoc_tag* doc, zidbrevision* rec);
int iIDBSetRevisionEnt_impl(zdoc_tag* doc, const zidbrevision* rec);
int iIDBSetRevNum_impl(zdoc_tag* doc, int rev);
void iIDBResetCurrentRevisionDate_impl(zdoc_tag* doc);
int iIDBSetOrigFile_impl(zdoc_tag* doc, const char* path);
int iIDBGetBoardEnt_impl(zdoc_tag* doc, zidbboard* rec);
int iIDBSetBoardEnt_impl(zdoc_tag* doc, const zidbboard* rec);
bool iIDBIsBoardCorrugated_impl(const zidbboard* rec);
int iIDBSetCustomerEnt_impl(zdoc_tag* doc, const zidbentity* rec);
int iIDBSetOwnerEnt_impl(zdoc_tag* doc, const zidbentity* rec);
int iIDBGetDesignerEnt_impl(zdoc_tag* doc, zidbentity* rec);
int iIDBSetDesignerEnt_impl(zdoc_tag* doc, const zidbentity* rec);
int iIDBGetSalesPersonEnt_impl(zdoc_tag* doc, zidbentity* rec);
int iIDBSetSalesPersonEnt_impl(zdoc_tag* doc, const zidbentity* rec);
int iIDBSetDesignStyles_impl(zdoc_tag* doc, int count, const zidbstyle* styles, int flag);
int iIDBSetDesignStyleStatus_impl(zdoc_tag* doc, int status);
int iIDBSetUserFieldStatus_impl(zdoc_tag* doc, int status);
void iIDBSetUserFieldTextVar_impl(zdoc_tag* doc, int field, const char* text, int flag);
int iIDBGetDesignPrintItems_impl(zdoc_tag* doc, int kind, zprintitem** list);

// ---- exports: the document current for the call
int iIDBInitVars(zdoc_tag* doc, int mode);
bool iIDBIsDBRecDefined(zdoc_tag* doc);
void iIDBInitEntityStatus(zdoc_tag* doc, int status);
int iIDBGetDBRecStatus(zdoc_tag* doc, int* status);
void iIDBSetDBRecStatus(zdoc_tag* doc, int status);
int iIDBGetDesignEnt(zdoc_tag* doc, zidbdesign* rec);
int iIDBSetDesignEnt(zdoc_tag* doc, const zidbdesign* rec, int flag);
int iIDBGetDesignEntCalc(zdoc_tag* doc, zview_tag* view, zidbdesign* rec);
int iIDBGetLayoutEnt(zdoc_tag* doc, zidblayout* rec);
int iIDBSetLayoutEnt(zdoc_tag* doc, const zidblayout* rec);
int iIDBGetLayoutMachines(zdoc_tag* doc, int* diecutter, int* press, int* stripper);
int iIDBGetRevisionEnt(zdoc_tag* doc, zidbrevision* rec);
int iIDBSetRevisionEnt(zdoc_tag* doc, const zidbrevision* rec);
int iIDBSetRevNum(zdoc_tag* doc, int rev);
void iIDBResetCurrentRevisionDate(zdoc_tag* doc);
int iIDBSetOrigFile(zdoc_tag* doc, const char* path);
// The design's board ("DBREC.BOARD." and "BRD.") into the record, which is
// cleared first; texts longer than their field are cut to it. Answers 0
// when the design carries a database board ("DBREC.BOARD.KEYID" and
// "DBREC.BOARD.STATUS" both defined), else 1.
int iIDBGetBoardEnt(zdoc_tag* doc, zidbboard* rec);
int iIDBSetBoardEnt(zdoc_tag* doc, const zidbboard* rec);
// A board with a flute or a first liner is corrugated.
bool iIDBIsBoardCorrugated(const zidbboard* rec);
int iIDBSetCustomerEnt(zdoc_tag* doc, const zidbentity* rec);
int iIDBSetOwnerEnt(zdoc_tag* doc, const zidbentity* rec);
int iIDBGetDesignerEnt(zdoc_tag* doc, zidbentity* rec);
int iIDBSetDesignerEnt(zdoc_tag* doc, const zidbentity* rec);
int iIDBGetSalesPersonEnt(zdoc_tag* doc, zidbentity* rec);
int iIDBSetSalesPersonEnt(zdoc_tag* doc, const zidbentity* rec);
int iIDBSetDesignStyles(zdoc_tag* doc, int count, const zidbstyle* styles, int flag);
int iIDBSetDesignStyleStatus(zdoc_tag* doc, int status);
int iIDBSetUserFieldStatus(zdoc_tag* doc, int status);
void iIDBSetUserFieldTextVar(zdoc_tag* doc, int field, const char* text, int flag);
int iIDBGetDesignPrintItems(zdoc_tag* doc, int kind, zprintitem** list);
// The design plotted as a 100 x 100 RLE4 bitmap for the database's preview:
// the block (the caller frees it) and its size, none and 0 when the plot
// fails; the drawing context in use before the call is returned.
void* iDBGetDesignRLEThumbnail(zdoc_tag* doc, zview_tag* view, void* dc, void** image, int* size);

// Entry points the database client calls that have nothing to do here:
// each returns 0.
int iIDBSetUserFields(zdoc_tag* doc, void* fields, int count);
int iIDBGetDesignStyles(zdoc_tag* doc, void* styles, int count);
int iIDBGetOwnerEnt(zdoc_tag* doc, void* rec);
int iIDBGetCustomerEnt(zdoc_tag* doc, void* rec);
int iIDBGetUserFields(zdoc_tag* doc, zview_tag* view, void* fields, int count, int flag);
int iIDBRecalcUserFields(zdoc_tag* doc, zview_tag* view, void* fields, int count);
void iIDBMapKMDBVarsd(zdoc_tag* doc);
void iMapDWBInfoToUserFields(zdoc_tag* doc, void* info, void* fields, int count);
void iIDBGetUserFieldTextVar(zdoc_tag* doc, int field, char* text, int length);
