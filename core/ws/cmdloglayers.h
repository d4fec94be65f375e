// Diagram layers of a design removed and the layer references of its
// command log renumbered after them, and the playback snapshot that the
// front end's command-log editor takes when it opens and puts back (on
// cancel) or drops when it closes.
#pragma once

#include <cstdint>

#include "core/mfg/loops.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zundostep;

// Layer map: entry i (0 ":S", 1..100 the overlays) is the layer's new index
// or -1 when it goes; entry 101 the overlay count when the map was made.
constexpr int kLayerMapSize = 102;
constexpr int kLayerMapCount = 101;

struct zplaybackstat {
  zundostep* undocopy;
  int32_t stepcount;
  zundostep* redocopy;
  int32_t redocount;
  zoverlayuse overlays;
  int32_t curoverlay;
  zitemtree* savedlayers[kOverlaySlots];   // ":S:U" and ":O<n>" copies
  zitemtree* saveddimlayer;                 // ":S:D"
  float viewx;
  float viewy;
  int16_t lastitem;
};

// kind 1: layers of class 11, 2: class 13, other: both. 1 when a layer is
// to go, 0 when none (or "ZNOL" is negative), 2 when a layer is missing or
// "ZNOL" is above 100 (the map is then not written past its entries).
int icandeletediagrams(zdoc_tag* doc, zview_tag* view, int kind, int unused, int32_t* map);
// The same for the one layer: 1 it goes, 3 not, 2 a layer is missing.
int icandeletediagramlayer(zdoc_tag* doc, zview_tag* view, int layer, int32_t* map);
// Deletes and renumbers the layers as the map says.
void ideletedlayers(zdoc_tag* doc, zview_tag* view, const int32_t* map);
// Renumbers the layer references of every logged command.
void iadjustlogfiledeletedlayers(zdoc_tag* doc, zview_tag* view, const int32_t* map);
// Renumbers the layer references of one command text (4,096 bytes) in
// place; 1 when it held references (or its HIDELAYER/SHOWLAYER item number
// changed).
int irenumberlayersincmd(zdoc_tag* doc, zview_tag* view, zdoc_tag* folddoc, const int32_t* map,
                         char* text);

int iInitPlaybackStat(zplaybackstat* stat);
// 0, or 2 when a layer section is missing or there are more than 100
// overlays.
int iCreatePlaybackStat(zdoc_tag* doc, zview_tag* view, zplaybackstat* stat);
int iDeletePlaybackStat(zdoc_tag* doc, zview_tag* view, zplaybackstat* stat, int restore);
