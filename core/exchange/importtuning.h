// Services of the import tuning of exchange files: formats, attributes and
// the post-processing of imports.
#pragma once

#include <cstdint>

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

// The format code of a format name (any case); -1 when unknown.
int importformatcode(const char* name);

const char* iGetImportFormatName_impl(int format);
float iGetImportUnits_impl(int unit);
const char* iGetImportRecVar_impl(int format);
int iGetImportNumAttrs_impl(int format);
int iGetNumImportRec_impl(zdoc_tag* doc);
int iGetImportTuningFlags_impl(int format, void* r1, void* r2, int a, int* f1, int* f2, int* f3, int* f4, float* v1, int* f5, float* v2, char* text);
int iSetImportDocSideGrainUnit_impl(zdoc_tag* doc, int side, float grain, int a, int b, int c, int d, int e);
int ireadimporttunefile_impl(const char* file, const char* format, int a, zimporttune* tune, char* text);
bool imatchoneimportattr_impl(zdoc_tag* doc, const char* attr, int a, int b, const char* text, int* type, void* record);
int iapplyimporttune1_impl(zdoc_tag* doc, int a, const char* text, void* record, void* handle);
int iautodetectimport_impl(zdoc_tag* doc, float tol, int a);
int ipostimporttune_impl(zdoc_tag* doc, void* value1, void* record, void* value2, int a, int b, float scale);
void ipostimportepsf_impl(zdoc_tag* doc, int a);
int iload_impattrs_impl(zdoc_tag* doc, int arg1, zseldata* filter, zenviron* env, void* record, int* count);
int iget_inputattr_itemref_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const char* attr, void* handle, int a, zitem** list);
int iget_sameattr_itemref_impl(zdoc_tag* doc, const char* attr, zseldata* filter, zenviron* env, zitem** list);
int iget_selattr_itemref_impl(zdoc_tag* doc, zcoord_tag* point, float tol, zseldata* filter, zenviron* env, zitem** list, void* record);
int ichange_attr_linetype_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const char* attr, void* handle, int a, int b, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6);
int idelete_defaultattr_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, void* record, int a);
int iflattenlayout_impl(zdoc_tag* doc, int a);
int iscalelayout_impl(zdoc_tag* doc, double factor);
