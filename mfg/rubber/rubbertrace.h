// Rubber outlines traced along the classified edge network, always on to
// the edge that turns most sharply while the rubber type and the rule
// thickness stay the same, and kept inside the sheet and the die board.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/model/itemlist.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zrubbercontext;
struct zRubberParams;
struct zRubberTypeSelect;

// The walk state of an edge group during tracing.
inline int16_t& tracedForward(zitemgroup* g) { return g->uservals[1]; }
inline int16_t& tracedBackward(zitemgroup* g) { return g->uservals[2]; }

zitemgroup* traceRubberOutlines(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, const zRubberParams* params,
                                zitemgroup** edges);
// Free cuts inside one-ups: short ones come back as there-and-back loops,
// the long ones stay in the edge list.
zitemgroup* takeClosedLoops(zitemgroup** edges);
void trimShortEnds(zitemgroup* outlines);
bool endMeetsGroup(const zitemgroup* group, zcoord_tag point, const zitemgroup* list);
void dropUnassignedGroups(int mode, zitemgroup** groups);
void clipToSheet(zdoc_tag* doc, const zrubbercontext* layout, zitemgroup** outlines);
bool hasWideSideEntry(const zRubberTypeSelect* sels, int count);
void clipToDieBoard(zdoc_tag* doc, bool gripper, const zRubberTypeSelect* sels, int count,
                    const zrubbercontext* layout, zitemgroup** outlines);
void ruleExtentOfSection(zitemtree* section, zsize_tag* extent);
// A straight item of the rule code wherever an end misses the next start
// (the last item's next being the first).
void closeItemChain(zitem** chain, int rulecode);
// A frame of edges along the sheet where the die's rules reach beyond it.
void addSheetFrameEdges(const zRubberParams* params, const zrubbercontext* layout, const zRubberTypeSelect* sels,
                        int count, zitemgroup** edges, float* table, int* tablecount);
// A band of rubber along the board edge, cut back where the edges' rubber
// lies; its parts become outlines like the reference outline.
void limitToBoard(const zRubberParams* params, const zRubberTypeSelect* sels, int count,
                  const zrubbercontext* layout, const zitemgroup* edges, const float* table, zitemgroup** outlines);
void collectBoardEdges(const zrubbercontext* layout, const zitemgroup* outlines, zsize_tag* extent);
