#include "iface/importtuning.h"

#include "core/exchange/importtuning.h"
#include "core/exchange/drawingexchange.h"
#include "iface/frame.h"

const char* iGetImportFormatName(int format) {
  return frforward([&] { return iGetImportFormatName_impl(format); });
}

float iGetImportUnits(int unit) {
  return frforward([&] { return iGetImportUnits_impl(unit); });
}

const char* iGetImportRecVar(int format) {
  return frforward([&] { return iGetImportRecVar_impl(format); });
}

int iGetImportNumAttrs(int format) {
  return frforward([&] { return iGetImportNumAttrs_impl(format); });
}

int iGetNumImportRec(zdoc_tag* doc) {
  return frforward([&] { return iGetNumImportRec_impl(doc); });
}

int iGetImportTuningFlags(int format, void* r1, void* r2, int a, int* f1, int* f2, int* f3, int* f4, float* v1, int* f5, float* v2, char* text) {
  return frforward([&] { return iGetImportTuningFlags_impl(format, r1, r2, a, f1, f2, f3, f4, v1, f5, v2, text); });
}

int iSetImportDocSideGrainUnit(zdoc_tag* doc, int format, float unit, int side, int grain, int outside, int layout,
                               int metric) {
  return frforward(
      [&] { return iSetImportDocSideGrainUnit_impl(doc, format, unit, side, grain, outside, layout, metric); });
}

int ireadimporttunefile(const char* file, const char* format, int a, zimporttune* tune, char* text) {
  return frlocked([&] { return ireadimporttunefile_impl(file, format, a, tune, text); });
}

bool imatchoneimportattr(zdoc_tag* doc, zimporttune* tune, int entries, int nattr, char* copied, int* ntypes, zimpattr* record) {
  return frlocked([&] { return imatchoneimportattr_impl(doc, tune, entries, nattr, copied, ntypes, record); });
}

int iapplyimporttune1(zdoc_tag* doc, int format, const char* prefix, zimporttune* tune, zimpattrlist* list) {
  return frforward([&] { return iapplyimporttune1_impl(doc, format, prefix, tune, list); });
}

int iautodetectimport(zdoc_tag* doc, float tol, int a) {
  return frforward([&] { return iautodetectimport_impl(doc, tol, a); });
}

int ipostimporttune(zdoc_tag* doc, const char* format, zimporttune* tune, zimpattrlist* list, int mode, int keep, float scale) {
  return frforward([&] { return ipostimporttune_impl(doc, format, tune, list, mode, keep, scale); });
}

void ipostimportepsf(zdoc_tag* doc, int a) {
  frforward([&] { ipostimportepsf_impl(doc, a); });
}

int iload_impattrs(zdoc_tag* doc, zseldata* filter, zenviron* env, zimpattrlist* records, int* count) {
  return frforward([&] { return iload_impattrs_impl(doc, 1, filter, env, records, count); });
}

int iget_inputattr_itemref(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern, const zimpattr* excluded, int count, zselitemref** list) {
  return frforward([&] { return iget_inputattr_itemref_impl(doc, filter, env, pattern, excluded, count, list); });
}

int iget_sameattr_itemref(zdoc_tag* doc, const zimpattr* pattern, zseldata* filter, zenviron* env, zselitemref** list) {
  return frforward([&] { return iget_sameattr_itemref_impl(doc, pattern, filter, env, list); });
}

int iget_selattr_itemref(zdoc_tag* doc, zcoord_tag* point, float tol, zseldata* filter, zenviron* env, zselitemref** list, zimpattr* record) {
  return frforward([&] { return iget_selattr_itemref_impl(doc, point, tol, filter, env, list, record); });
}

int ichange_attr_linetype(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern, const zimpattr* excluded, int count, int ruletype, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6) {
  return frforward([&] { return ichange_attr_linetype_impl(doc, filter, env, pattern, excluded, count, ruletype, t1, t2, t3, t4, t5, t6); });
}

int idelete_defaultattr(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* kept, int count) {
  return frforward([&] { return idelete_defaultattr_impl(doc, filter, env, kept, count); });
}

int iflattenlayout(zdoc_tag* doc, int a) {
  return frforward([&] { return iflattenlayout_impl(doc, a); });
}

int iscalelayout(zdoc_tag* doc, double factor) {
  return frforward([&] { return iscalelayout_impl(doc, factor); });
}

int iddes3checkfile(const char* file, void* handle) {
  return frforward([&] { return iddes3checkfile_impl(file, handle); });
}

bool iddes3gettable(const char* file, void* table) {
  return frforward([&] { return iddes3gettable_impl(file, table); });
}

bool iddes3getattrs(const char* file, int* a, int* b, int* c, int* d) {
  return frforward([&] { return iddes3getattrs_impl(file, a, b, c, d); });
}

bool iddes3badlines(const char* file, void* handle, int* a, int* b, char* text, int c, int d) {
  return frforward([&] { return iddes3badlines_impl(file, handle, a, b, text, c, d); });
}

int iddes3fiximportflags(const char* file, void* flags) {
  return frforward([&] { return iddes3fiximportflags_impl(file, flags); });
}

void iddes3setimportopt(int option) {
  frforward([&] { iddes3setimportopt_impl(option); });
}
