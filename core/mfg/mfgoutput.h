// Services of the manufacturing output: temporary output layers, reports,
// bills of material, registration marks, die splits and section extents.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// The result record of a laser-process check (drop-outs and the like).
struct zlaserprocesserrors {
  uint8_t bytes[208];
};

// Extent of the named section of the current document in the mode; 0 when
// it has none.
int getsectionextent(int mode, const char* path, zsize_tag* box);
// Builds ":TEMPOUTPUT" from the chosen layers of the current document: the
// final flag, the output kind, the layer names, the output window (x from,
// x to, y from, y to; none: no window), the starting section, the output
// settings, tooling, sample settings, two graphics, special-rule and counter
// records, the report template and overlay names, the output transform and
// the laser-process error report. Always 0.
int imaketempoutput_impl(int final, int kind, int count, char** names, const float* window, zselection* start,
                         void* settings, void* tooling, void* sample, void* graphics1, void* graphics2,
                         void* specials, void* counter, const char* infotext, const char* overlay,
                         void* transform, zlaserprocesserrors* errors);
// The output layers of a geometry tool: ":TEMPOUTPUT" of the tool document
// built from every one of its layers, whatever its view hides. The current
// document and view are the same afterwards. 1, or 0 for no tool.
struct zview_tag;
int tooloutputlayers(zdoc_tag* tool, zview_tag* view);
// Hands the kept tooling record to the holder (may be none), resets the
// output state of the work record and, unless keep is set, removes
// ":TEMPOUTPUT" with the output sub-documents; "OUTCM." and "OUTPT." go.
struct zoutputtooling;
void ideletetempoutput_impl(zdoc_tag* doc, int keep, zoutputtooling** holder);
// Adds the graphics of the chosen layers to ":TEMPOUTPUT" as "GRAPHOUT"
// (50) under the search transform (none: identity), and the graphics of
// the one-ups to the output sub-documents; nothing without the layer.
void iaddgraphicstooutput_impl(int kind, const ztransform_tag* transform, int count, char** names, void* graphics,
                               const float* window, zselection* start);
// Copies the source section as "U1" (15000, class 0) into the target with
// the rule types of the first list and the classes of the second (a
// ztransform_tag record or none): 0 a section missing, 1 copied, 2 nothing.
int icopytolayer_impl(const char* section, const char* target, const char* types, const char* codes, void* record, int clear);
int imakeRubberOutput_impl(zdoc_tag* doc, int a, void* record, void* handle, zlaserprocesserrors* errors);
// ":TEMPOUTPUT" of the document from the output trees of the linked report
// pages, side by side 1 apart, as "PAGE1" (100), "PAGE2" (101) ... Always 0.
// The tooling record (or none) goes to each page's output tree unchanged.
struct zbompage;
struct zoutputsettings;
struct zoutputtooling;
int iCreateBOMTempoutput_impl(zdoc_tag* doc, zbompage* pages, zoutputsettings* settings, void* graphics1,
                              void* graphics2, void* specials, const zoutputtooling* tooling = nullptr);
int iConvertBOMReportWindows_impl(zdoc_tag* doc, void* r1, void* r2, void* r3, void* r4, void* r5, int a, int* pages);
void iAddRegistrationMark_impl(zdoc_tag* doc, float* position, int kind, float size, float a, int b);
zitemtree* iRemoveAllRegMarks_impl(zdoc_tag* doc);
int iistileempty_impl(zdoc_tag* doc, zsize_tag* tile);
int igetdiesplitsec_impl(int n, char* name);
zitem* igetpointage0lines_impl(zdoc_tag* doc, zview_tag* view, zseldata* filter, zitem** list);
int iislinetypeinoutput_impl(int type);
struct zenviron;
struct zseldata;
// 3 when the report template has no scaled view of the design, 2 when its
// scaled view mirrors, 1 otherwise; 0 when it cannot be read. With an
// environment the scale of the view goes out.
int ireportusescview_impl(const char* report, const zenviron* env, const zseldata* selection, float* scale);
// Removes from the document what the filter record's zero bytes name; with
// an old version of 1 to 5 a layout also loses "PSET.NAME$" (the type
// conversion itself is the export's). Always 1.
int idoinfofilter_impl(zdoc_tag* doc, void* record, int version);
// The page of the report template (document and view) for the current
// document: its log replayed, its tree copied, its file windows filled and
// its calc texts evaluated. sources is a std::vector<zreportsource*>,
// settings a zoutputsettings (both may be none). None on failure, the
// message text then in errortext (132 bytes).
zitemtree* irunreport_impl(zdoc_tag* report, zview_tag* view, void* sources, void* settings, void* graphics1,
                           void* graphics2, void* specialrules, int expand, float* scales, int nscales,
                           float xfactor, float yfactor, int* usesscale, int stateflag, int* viewstate,
                           float* enlargement, char* errortext);
// Replaces every text below the node by a section "T<n>" of its strokes
// (text mode 3: the plotted text items).
void strokereporttexts(int mode, zitemtree* node);
// Finds the drop-outs of the rule paths of the filter into the 208-byte
// result record; their count.
int iCheckDropouts_impl(zdoc_tag* doc, zview_tag* view, zseldata* filter, int mode, int flag,
                        zlaserprocesserrors* errors);
// Puts the report tree in place of ":TEMPOUTPUT" of the current document
// (under the working section as "TEMPOUTPUT", code 29200, marked, extents
// updated).
void placereporttree(zitemtree* tree);
