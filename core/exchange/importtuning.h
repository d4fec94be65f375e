// Services of the import tuning of exchange files: formats, attributes and
// the post-processing of imports.
#pragma once

#include <cstdint>
#include <string>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"
#include "core/model/doc.h"

constexpr int kTuneEntries = 200;
constexpr int kTuneOptions = 20;
constexpr int kTunePatternSize = 300;
constexpr int kTuneNameSize = 50;

// One entry of an import tuning file: the foreign attribute patterns, the
// layer they go to, the rule type (-1 any; a special rule's position among
// the special rule names until matching) and the pointage (-1 any).
struct zimptunerule {
  char patterns[4][kTunePatternSize];
  char layer[kTuneNameSize];
  int16_t special;
  int16_t ruletype;
  int16_t pointage;
  int16_t merged;
};

// A parsed import tuning file; the caller owns it and releases the tuning
// document once the tuning has been applied.
struct zimporttune {
  char format[20];
  zimptunerule rules[kTuneEntries];
  int32_t optioncount;
  int32_t entrycount;
  int32_t attrcount;
  zdoc_tag doc;                 // the special rules as rule types
  int32_t specialcount;
  char specialnames[kTuneEntries][kTuneNameSize];
  int32_t optints[kTuneOptions];
  double optreals[kTuneOptions];
};

constexpr int kImpAttrSize = 300;

// One foreign attribute of an import: its attribute texts, the index of the
// tuning entry that matched it (-1 none) and, for a special entry, the
// number of rule types defined right after the match (-1 not special).
struct zimpattr {
  char attrs[4][kImpAttrSize];
  int32_t matched;
  int32_t assigned;
};

// The attribute records of an import; the caller owns them and releases
// them with freeimpattrs.
struct zselitemref;

struct zimpattrlist {
  zimpattr* records = nullptr;
  int32_t count = 0;
};

void freeimpattrs(zimpattrlist* list);
// Fills the list from the design's attribute variables of the prefix.
void loadimportattrs(zdoc_tag* doc, const char* prefix, zimpattrlist* list);
// The pseudo records of DXF dimensions (kind 1) and texts (other kinds).
void setdefaultimportattr(zimpattr* record, int kind);
// One attribute record's text split into its fields by the columns of the
// file format (13: the PDF form, name, width and colours).
void splitimportattr(int format, const std::string& text, zimpattr* r);
// Matches every record; the design's rule types are defined anew.
void matchallimportattrs(zdoc_tag* doc, zimporttune* tune, zimpattrlist* list);
// The tuning file's colour key of a PDF colour attribute text.
std::string pdfcolourkey(const char* text);
// Rebuilds one document of an import: the design or layout skeleton, one
// layer per tuning layer code holding the attribute sections it takes,
// the loose texts and dimensions, the one-ups of a layout. 1 when the
// layer limit was reached. Without a list every record takes entry 0.
// The counts, when given, grow by the attribute sections and loose items
// met and by those placed in a layer.
int regroupimport(int format, zdoc_tag* doc, zimporttune* tune, zimpattrlist* list, int mode, bool embedded,
                  int* seen = nullptr, int* kept = nullptr);
// Sections of more than 1,500 entries become balanced trees.
void balanceimporttree(zitemtree* section);
// The imported sheet: the design moved to the corner of the box of the
// "SHEET" section (widened by the SSIZE record when asked), the layout sheet
// variables set from it and the sheet drawn again.
void importsheet(zdoc_tag* doc, bool ssize);

// The format code of a format name (any case); -1 when unknown.
int importformatcode(const char* name);

const char* iGetImportFormatName_impl(int format);
float iGetImportUnits_impl(int unit);
const char* iGetImportRecVar_impl(int format);
int iGetImportNumAttrs_impl(int format);
int iGetNumImportRec_impl(zdoc_tag* doc);
int iGetImportTuningFlags_impl(int format, void* r1, void* r2, int a, int* f1, int* f2, int* f3, int* f4, float* v1, int* f5, float* v2, char* text);
// Side, grain and units of an imported document from the import options.
int iSetImportDocSideGrainUnit_impl(zdoc_tag* doc, int format, float unit, int side, int grain, int outside, int layout,
                                    int metric);
int ireadimporttunefile_impl(const char* file, const char* format, int a, zimporttune* tune, char* text);
// Matches one record against the entries; copied holds 200 flags of the
// special entries whose rule type is already defined, ntypes the count of
// rule types defined so far.
bool imatchoneimportattr_impl(zdoc_tag* doc, zimporttune* tune, int entries, int nattr, char* copied, int* ntypes,
                              zimpattr* record);
// Loads and matches the records and rewrites the rule types and pointages
// of the lines of every attribute section.
int iapplyimporttune1_impl(zdoc_tag* doc, int format, const char* prefix, zimporttune* tune, zimpattrlist* list);
int iautodetectimport_impl(zdoc_tag* doc, float tol, int a);
// Finishes an import as a design (mode 0) or layout (mode 1); 1 when the
// layer limit was reached, 2 to 4 a pending spline problem, else 0. The
// message code is "UILSPA" when a full layer left items out, "IMPNON"
// when the drawing held items and no layer took any of them.
int ipostimporttune_impl(zdoc_tag* doc, const char* format, zimporttune* tune, zimpattrlist* list, int mode, int keep,
                         float scale);
void ipostimportepsf_impl(zdoc_tag* doc, int a);
// The attribute records of the design (reset: their lines get rule type 0).
int iload_impattrs_impl(zdoc_tag* doc, int reset, zseldata* filter, zenviron* env, zimpattrlist* out, int* count);
// The sections of the attribute of the item picked at the point.
int iget_selattr_itemref_impl(zdoc_tag* doc, zcoord_tag* point, float pick, zseldata* filter, zenviron* env,
                              zselitemref** list, zimpattr* record);
// The sections of the attributes matching the pattern.
int iget_sameattr_itemref_impl(zdoc_tag* doc, const zimpattr* pattern, zseldata* filter, zenviron* env,
                               zselitemref** list);
// The same, less the attributes an excluded record matches.
int iget_inputattr_itemref_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern,
                                const zimpattr* excluded, int count, zselitemref** list);
// The lines of those attributes get the rule type, or the special rule
// made from the name and texts.
int ichange_attr_linetype_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern,
                               const zimpattr* excluded, int count, int ruletype, const char* special,
                               const char* text1, const char* text2, const char* text3, const char* text4,
                               const char* text5);
// Every attribute not kept has its lines given rule type 99.
int idelete_defaultattr_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* kept, int count);
int iflattenlayout_impl(zdoc_tag* doc, int a);
int iscalelayout_impl(zdoc_tag* doc, double factor);
