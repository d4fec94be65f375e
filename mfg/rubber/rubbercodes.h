// Code rules of rubber outlines and slot pieces. The items of a traced rule
// chain and of its offset outline carry in their rule type the index of the
// selection serving that stretch (103: no rubber may be laid) and in their
// pointage the index of their offset in the offsets table (255: a slot
// outline piece). These small routines smooth the codes so that no piece
// gets absurdly short, give slot-shaped regions the slot selection, clip a
// cover region to its rectangle and fit slot and curved-rule strips
// together at the end of a fill.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zrubberslotregion;
struct zRubberCoverParams;
struct zRubberParams;
struct zRubberTypeSelect;

constexpr int kNoRubberCode = 103;
constexpr int kSlotPiecePointage = 255;

void inheritRuleCode(zitem* chain);
// Near-closed ends closed or trimmed, short items given their neighbours'
// codes; shortlength is the shortest stretch a piece of its own may have.
void tidyOutline(float shortlength, zitem** chain);
bool hasNoRubberWidth(const float* table, const zitem* chain);

bool isSlotSized(const zitem* chain, float width);
bool pickSlotSelectionByType(const zRubberTypeSelect* sels, zitem* chain);
bool pickSlotSelectionByWidth(const zRubberParams* params, const zRubberTypeSelect* sels, int count,
                              const float* table, int edgeclass, const zrubberslotregion* slots, int slotcount,
                              zitem** chain, zitem** outline);

// An outline whose differing codes face each other takes the code of the
// greatest length everywhere.
void unifyOutlineCode(zitem* outline);
// A run of one code shorter than the width and than both its neighbours,
// which carry one code, takes theirs.
void absorbShortRuns(float width, zitem* outline);
// Short caps across a strip end outside the rectangle get no rubber.
void markEdgeCaps(const zsize_tag* rect, float largest, zitem* outline);

bool clipToCover(const zRubberCoverParams* cover, const zrubbercontext* layout, zitem** outline);
bool hasInnerLoop(const zitem* chain);
zitemgroup* loopsToGroups(zitem* outline);
bool outsideOneUps(const zrubbercontext* layout, zitem* chain);

void joinSlotStrips(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** outlines,
                    zitemgroup** strips);
void dropSameExtent(const zitemgroup* group, zitemgroup** list);
void mergeStripsIntoPieces(zitemgroup* outlines, zitemgroup** strips);
