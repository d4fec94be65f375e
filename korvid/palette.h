// The display palette: the colour cube and the colours of the colour types
// used by up to four documents.
//
// On a palette display every colour a design shows must be a palette entry;
// each registered document gets a map from colour type number to palette
// index. The front end drives a build with inewpalettestart, inewpaletteview
// and inewpaletteend.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/dc.h"

struct zdoc_tag;
struct zseldata;
struct zenviron;

constexpr int kPaletteMaxColours = 235;
constexpr int kColourTypes = 1000;

// The screen palette (a handle stands for it).
struct zpalette {
  int32_t size;
  qb::colorref colours[kPaletteMaxColours];
};

// A document's colour map (kept beside the document record).
struct zdoccolourmap {
  uint8_t hasmap;
  uint8_t index[kColourTypes];       // palette index per colour type, 255 none
  qb::colorref rgb[kColourTypes];
  int32_t count;                      // highest colour type seen
};

struct zpaletteslot {
  zdoc_tag* doc;
  uint8_t active;
  uint8_t class8;
  int32_t hundreds;                   // n
  uint8_t hundredflags[102];          // 1..101
};

struct zpalettebuild {
  int32_t doccount;
  zpaletteslot slots[4];
  std::vector<zdoc_tag*> moredocs;    // documents after the fourth
  uint8_t envfirst;                   // the first document is searched through env
  zenviron* env;
  int32_t colourcount;
  qb::colorref colours[kPaletteMaxColours];
};

// 0 unknown, 1 palette display, 2 true colour.
extern int gpalettemode;
// Colours the display reports (NUMCOLORS); 0 for a true-colour display.
// Tests and the front end set it before the palette mode is determined.
extern int gdisplaycolours;

int displayhaspalette();
// The 125 cube colours as RGB values (number r x 25 + g x 5 + b).
qb::colorref cubergb(int number);
void newpalettestart(int count, const qb::colorref* colours, zpalettebuild* record);
int addpalettedoc(zdoc_tag* doc, zseldata* selection, zpalettebuild* record);
zpalette* buildpalette(zpalettebuild* record, int* changed);
zpalette* ensurescreenpalette();
zpalette* getscreenpalette();
int collectcmykcolours(zpalettebuild* record);
int highestitemhundred(zdoc_tag* doc);
// The document's colour map, created empty on first use; forgetdoccolourmap
// drops it with the document.
zdoccolourmap* doccolourmap(zdoc_tag* doc);
void forgetdoccolourmap(zdoc_tag* doc);
// The colour types (1001..1999) of the items of a document in the flagged
// item hundreds; with env, searched through that environment.
void doccolourtypes(zdoc_tag* doc, const zpaletteslot* slot, zenviron* env,
                    std::vector<int>* types, std::vector<zdoc_tag*>* referenced);
// Frees the screen palette (core end).
void freescreenpalette();

// Exported bodies.
void inewpalettestart_impl(int count, const qb::colorref* colours, zpalettebuild* record);
int inewpaletteview_impl(zdoc_tag* doc, zseldata* selection, zpalettebuild* record);
zpalette* inewpaletteend_impl(zpalettebuild* record, int* changed);
