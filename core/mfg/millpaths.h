// Counter plate milling paths: the items of milling codes 100 to 111 that
// the counter plate tooling leaves in an output turned into tool paths
// grouped by tool ("C1", "C2" ... in the user's tool order), with the
// tool-centre paths of crease ends and position holes, the pockets ("M1"
// ...) and free mill paths ("MILLPATH"), and the holes ("H1" ...).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zitemgroup;

// The counter milling settings record, as the caller of the output lays it
// out.
struct zmillsettings {
  int32_t mode;  // 0 counter milling
  float WithGrainCreaseToolWidth;
  uint8_t WithGrainCreaseToolMultiPass;
  float CrossGrainCreaseToolWidth;
  uint8_t CrossGrainCreaseToolMultiPass;
  float CreaseEndToolWidth;
  float WithGrainSlotToolWidth;
  uint8_t WithGrainSlotToolMultiPass;
  float CrossGrainSlotToolWidth;
  uint8_t CrossGrainSlotToolMultiPass;
  float MillingToolWidth;
  float PosHolesToolWidth;
  uint8_t PosHolesToolDiamAllowed;
  int16_t MillingDirection;  // 0 right to left, 1 left to right, 2 bottom to top, else top to bottom
  float MillingOverlap;
  int32_t ToolOrderPosition[11];
  uint8_t CreaseMultiPass;
};

// One milled area with its clearing paths.
struct zmillpocket {
  zitem* items;
  zmillpocket* next;
};
void freemillpockets(zmillpocket** list);

// Clearing paths of the closed areas of the items for a milling tool; a
// list of pockets or none.
zmillpocket* pocketmillpaths(const zmillsettings* settings, const zitem* items, float toolwidth, float halfwidth);

// ---- Tool-centre paths ----------------------------------------------------

void creaseendpaths(zitem** list, float toolwidth);
void holetoolpaths(zitem** list, float toolwidth);
float nearestonpath(zcoord_tag point, const zitem* path, zcoord_tag* outpoint);
void splicepath(zitem* excursion, zitem* pathitem, float position, zcoord_tag point, zitem** path);
void splitfullcircle(zitem** list);

// ---- Areas and holes ------------------------------------------------------

zitemtree* writemillsections(const zmillsettings* settings, zmillpocket* pockets, zitem* millpaths);
zitemtree* writemillholes(zitem* holes);
float closechaintolerance(zitemgroup** chains, bool* closed);
// The group of the list with the greatest total item length.
zitemgroup* longestchain(zitemgroup* groups);
// The first chain of the list joined to another whose end lies within the
// tolerance; true when it joined.
bool joinchains(zitemgroup** groups, float tolerance);

// ---- Driver ---------------------------------------------------------------

void makemillpaths(const zmillsettings* settings, zitemtree* outnode);
void makedocmillpaths(zdoc_tag* doc, const zmillsettings* settings, zitemtree* outnode);
void orientalongaxis(int axis, int grain, zitem* items);
void setchannelpasses(zitem** list, int nominalpointage, float basewidth, float toolwidth, const int16_t* specialkeys,
                      const float* specialwidths, float overlap, int passmode);
