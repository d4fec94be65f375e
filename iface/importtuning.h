// Exported import tuning and exchange files.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

struct zimpattr;
struct zimpattrlist;
struct zselitemref;

const char* iGetImportFormatName(int format);
float iGetImportUnits(int unit);
const char* iGetImportRecVar(int format);
int iGetImportNumAttrs(int format);
int iGetNumImportRec(zdoc_tag* doc);
int iGetImportTuningFlags(int format, void* r1, void* r2, int a, int* f1, int* f2, int* f3, int* f4, float* v1, int* f5, float* v2, char* text);
int iSetImportDocSideGrainUnit(zdoc_tag* doc, int format, float unit, int side, int grain, int outside, int layout,
                               int metric);
int ireadimporttunefile(const char* file, const char* format, int a, zimporttune* tune, char* text);
bool imatchoneimportattr(zdoc_tag* doc, zimporttune* tune, int entries, int nattr, char* copied, int* ntypes, zimpattr* record);
int iapplyimporttune1(zdoc_tag* doc, int format, const char* prefix, zimporttune* tune, zimpattrlist* list);
int iautodetectimport(zdoc_tag* doc, float tol, int a);
int ipostimporttune(zdoc_tag* doc, const char* format, zimporttune* tune, zimpattrlist* list, int mode, int keep, float scale);
void ipostimportepsf(zdoc_tag* doc, int a);
int iload_impattrs(zdoc_tag* doc, zseldata* filter, zenviron* env, zimpattrlist* records, int* count);
int iget_inputattr_itemref(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern, const zimpattr* excluded, int count, zselitemref** list);
int iget_sameattr_itemref(zdoc_tag* doc, const zimpattr* pattern, zseldata* filter, zenviron* env, zselitemref** list);
int iget_selattr_itemref(zdoc_tag* doc, zcoord_tag* point, float tol, zseldata* filter, zenviron* env, zselitemref** list, zimpattr* record);
int ichange_attr_linetype(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern, const zimpattr* excluded, int count, int ruletype, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6);
int idelete_defaultattr(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* kept, int count);
int iflattenlayout(zdoc_tag* doc, int a);
int iscalelayout(zdoc_tag* doc, double factor);
int iddes3checkfile(const char* file, void* handle);
bool iddes3gettable(const char* file, void* table);
bool iddes3getattrs(const char* file, int* a, int* b, int* c, int* d);
bool iddes3badlines(const char* file, void* handle, int* a, int* b, char* text, int c, int d);
int iddes3fiximportflags(const char* file, void* flags);
void iddes3setimportopt(int option);
