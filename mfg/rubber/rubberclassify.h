// Classification of the rubber edge network: where each edge lies on the
// layout (its kind), the offset of its rule, the selection that serves it
// on the side or sides where rubber belongs, selections passed on to short
// edges, and congruent one-up groups whose inner rules differ dropped.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zpathlist;
struct zrubbercontext;
struct zrubberslots;
struct zRubberParams;
struct zRubberTypeSelect;

void classifyRubberEdges(zdoc_tag* doc, const zRubberParams* params, zrubbercontext* layout,
                         const zRubberTypeSelect* sels, int count, const float* table, const zrubberslots* slots,
                         zitemgroup** edges);
// Enclosed waste regions, the front line and the congruent one-up groups
// of the layout record.
void buildLayoutFrame(zdoc_tag* doc, zrubbercontext* layout);
// The edge's kind (kinds 0 to 8, see the source); the chain may be reversed
// to run with the one-up outline it lies on, and straight pieces along the
// layout's sides split off as groups of their own after it.
int classifyRubberEdge(const zrubbercontext* layout, zitemgroup* group);
int splitSheetSideEdges(zitemgroup* group, const zrubbercontext* layout);
bool nearFrontLine(zcoord_tag point, const zitem* frontline);
bool pointInLoops(zcoord_tag point, const zpathlist* loops, bool boundary);
void openBorderEdge(const zrubbercontext* layout, zitemgroup* group);
void dropDuplicateEdges(zitemgroup** edges);
void spreadSelections(float length, zitemgroup* edges);
void dropUnequalCongruentGroups(const zitemgroup* edges, zitemgroup** congruent);
