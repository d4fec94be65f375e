// Exported manufacturing output: temporary output, reports, bills of
// material, registration marks, die splits and board and page extents.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

int imaketempoutput(zdoc_tag* doc, zview_tag* view, int a, int b, int c, char** texts, const float* d, zselection* selection, void* r1, void* r2, void* r3, void* r4, void* r5, void* r6, void* r7, const char* t1, const char* t2, zlaserprocesserrors* errors, void* transform);
struct zoutputtooling;
void ideletetempoutput(zdoc_tag* doc, zview_tag* view, int keep, zoutputtooling** holder);
// Moves the temporary output into the die as the saw section "DIESAW"
// beside the section at the path; 1 when moved.
int imovetempoutput(zdoc_tag* doc, zview_tag* view, const char* path);
void iaddgraphicstooutput(zdoc_tag* doc, zview_tag* view, int kind, int count, char** names, void* ignored, void* graphics, const float* window, zselection* start);
int icopytolayer(zdoc_tag* doc, const char* section, const char* target, const char* types, const char* codes, void* record, int clear);
int imakeRubberOutput(zdoc_tag* doc, int a, void* record, void* handle, zlaserprocesserrors* errors);
struct zbompage;
struct zoutputsettings;
// The output tree's first record is not read.
int iCreateBOMTempoutput(zdoc_tag* doc, zbompage* pages, zoutputsettings* settings, void* graphics1, void* graphics2, void* specials, void* treerecord);
int iConvertBOMReportWindows(zdoc_tag* doc, void* r1, void* r2, void* r3, void* r4, void* r5, int a, int* pages, int b);
// Fills the bill-of-material tables of the linked report pages.
int iAdjustBOMReportWindows(zbompage* pages, int rows);
// The pages the rows of the document's bill-of-material table need.
int iGetNumBOMPages(zdoc_tag* doc, int rows);
void iAddRegistrationMark(zdoc_tag* doc, float* position, int kind, float size, float a, int b);
zitemtree* iRemoveAllRegMarks(zdoc_tag* doc);
int iistileempty(zdoc_tag* doc, zsize_tag* tile);
int igetdiesplitsec(int n, char* name);
int igetsamplesize(zdoc_tag* doc, int mode, zsize_tag* box);
int igetsamplesize2(zdoc_tag* doc, int mode, const char* section, zsize_tag* box);
zitem* igetpointage0lines(zdoc_tag* doc, zview_tag* view, zseldata* filter, zitem** list);
int iislinetypeinoutput(zdoc_tag* doc, int type);
int ireportusescview(const char* report);
int idoinfofilter(zdoc_tag* doc, void* record, int a);

// Extent of the manufacturing board: kind 1 the union of ":L1", ":DIE" and
// ":STRIP", 2 and 3 ":FSTRIP", 4 ":MSTRIP"; the box is cleared first and
// other kinds give 0.
int igetmfgboardsize(zdoc_tag* doc, int mode, int kind, zsize_tag* box);
// Extent of output page page + 1 (named "PAGE%d" into name) under
// ":TEMPOUTPUT"; the document stays current.
int igetoutputpagerect(zdoc_tag* doc, int page, zsize_tag* box, char* name);
// Extents of the die splits 1 to n (stopping at the first without one) into
// boxes; across: the splits of the first row, down: the rows. The number
// of splits found.
int igetdiesplitrects(zdoc_tag* doc, int n, zsize_tag* boxes, int* across, int* down);
// Builds a report of the second document and view in place of
// ":TEMPOUTPUT"; 0 when nothing is built.
int irunreport(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2, zview_tag* view2, void* r1, void* r2, void* r3,
               void* r4, void* r5, int a, float* b, int c, float d, float e, int* f, int g, int* h, float* i,
               char* text);
// Counts the drop-outs of the rule paths into the cleared result record.
int iCheckDropouts(zdoc_tag* doc, zview_tag* view, zlaserprocesserrors* errors);
// 3D import with print is not available: 0.
int iImport3DWithPrint(zdoc_tag* doc, zview_tag* view, void* a, void* b, void* c, void* d, void* e);
struct zoutputtooling;
struct zsawtype;
// The saw types of a tooling record into the array, at most max; the count.
int iCreateSawTypeData(zoutputtooling* tooling, zsawtype* types, int max);
