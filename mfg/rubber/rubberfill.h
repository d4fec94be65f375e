// The core of automatic rubbering: the classified rubber edges of a layout
// walked into the rule chain of each rubber region, offset into its outer
// and inner outlines and cut into rubber pieces.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zrubberslotregion;
struct zRubberCoverParams;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

struct zrubberfillinput {
  zdoc_tag* doc;
  const zRubberParams* params;
  const zRubberType* types;
  int typecount;
  const zRubberTypeSelect* sels;
  int selcount;
  const float* table;
  int tablecount;
  const zrubbercontext* layout;
  const zrubberslotregion* slots;
  int slotcount;
  const zitem* creaseitems;          // copies of the crease-class edges' items
  const zRubberCoverParams* cover;   // none outside a plastic cover run
};

// On return the edge list holds the strip groups (the rubber pieces); the
// outlines of positive area go to the outline list, the others to the
// hollow list. An outline group keeps its placement code in typeCode (4
// outside every one-up, 2 first edge of class 0 or 5, else 0) and its
// largest offset in edgeOffset.
void fillRubberOutlines(const zrubberfillinput* in, zitemgroup** edges, zitemgroup** outlines,
                        zitemgroup** hollows);

// Free cut edges (kind 7, class 0 or 5) given reversed twins so that both
// of their sides are traced; the two-sided state lives in uservals[0].
void prepareTwoSidedChains(zitemgroup** edges);
// The ring width of the board edge from the strip widths of class 0 edges.
float boardRingWidth(const zRubberTypeSelect* sels, int selcount, const zitemgroup* edges, float* widest);
void stampSelection(const float* table, int count, zitemgroup* group);
void endTangent(const zitem* item, bool atend, zcoord_tag* direction);
bool chainRevisits(const zitem* chain);
