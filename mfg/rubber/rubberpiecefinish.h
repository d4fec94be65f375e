// Rubber pieces after the fill: cut back around the profile rubber of
// special rules, clipped to the one-up that holds them, bands along
// rules of type 174, and extra groups cut back where pieces overlap them.
#pragma once

#include <vector>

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
// reach; the fill reads them from the parameters' end shape (length,
// angle, offset).
struct zprofilereshape {
  float depth;
  float angle;
  float reach;
};

// The neighbour items, obstacles and edge groups go to the profile rubber
// of each rule as they are.
void finishRubberPieces(zdoc_tag* doc, zRubberParams* params, const zRubberTypeSelect* sels, int count,
                        const zRubberType* types, const zrubbercontext* layout, const zRubberCoverParams* cover,
                        const float* table, const zitem* profilerules, const zitem* neighbours,
                        const zitemgroup* obstacles, const zitemgroup* edges, zitemgroup** pieces);
// The chain offset by d, and a reversed copy by -d; the second when it
// comes out longer.
void offsetEitherWay(float d, zitem** chain);
// The items chained whatever their codes; a chain that came out running
// from the old end to the old start is turned back.
void joinRuns(zitem** chain);
// The loops of p with the loops of q taken out; unless one loop keeps
// nearly all of p's length the loops are cleaned and formed again.
zitem* subtractObstacle(const zitem* p, const zitem* q);
// Items of rule type 99 dropped, each loop merged (0.005, flat arcs made
// straight) and the loops formed again.
void cleanLoops(zitem** loops);
// The items formed into loops again (loopsfromitems).
void reformLoops(zitem** loops);
// The closed loops formed from a copy of the items (0.005), each outer
// loop followed by the loops grouped with it.
zitem* loopsfromitems(const zitem* items);
// The same, one list per outer loop with the loops grouped with it.
std::vector<zitem*> loopgroupsfromitems(const zitem* items);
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
