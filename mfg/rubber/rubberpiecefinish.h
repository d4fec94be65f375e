// Rubber pieces after the fill: cut back around the profile rubber of
// special rules, clipped to the one-up that holds them, bands along
// rules of type 174, and extra groups cut back where pieces overlap them.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberCoverParams;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// The three reshaping values: a band depth, an angle in degrees and a
// reach.
struct zprofilereshape {
  float depth;
  float angle;
  float reach;
};

void finishRubberPieces(zdoc_tag* doc, zRubberParams* params, const zRubberTypeSelect* sels, int count,
                        const zRubberType* types, const zrubbercontext* layout, const zRubberCoverParams* cover,
                        const float* table, const zitem* profilerules, const zprofilereshape* reshape,
                        zitemgroup** pieces);
// The loops of p with the loops of q taken out.
zitem* subtractObstacle(const zitem* p, const zitem* q);
int lastSlotSelection(const zRubberTypeSelect* sels, int count);
void markTempEdges221(zitem* chain);
void dropThinPieces(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** pieces);

void joinSideLists(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, zitemgroup* extras,
                   zitemgroup** pieces, bool flag, zitemgroup** second);
// A band of the selection's "RUBP.RS<n>.WIDTH" beside the chain at the
// offset, on side 0 or 1, clipped to the outline; none without that width.
zitemgroup* bandAlongChain(zdoc_tag* doc, float offset, const zitem* chain, const zitem* clip, const zitemgroup* group,
                           int side);
zitemgroup* rubberAlongRule174(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, int mode,
                               zitemgroup** pieces);
