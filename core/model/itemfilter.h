// Whether one design item qualifies under an item filter, the section tests
// the searches apply to whole sections, filters re-expressed for placed
// sections, and the window and lasso tests of the window selection.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/selfilter.h"

struct zdoc_tag;
struct zitem;
struct zconitem;
struct zimageitem;
struct zitemtree;
struct zenviron;
struct zsearch;

// Item-number ranges a search can take from a filter's ITEMS block.
constexpr int kMaxRefRanges = 800;

// The filterable attributes of one item. Fields that do not apply to the
// item's type are left unset and never read for that type.
struct zselattrs {
  int32_t itemtype;
  int16_t typecode;
  int16_t efftypecode;     // rule type used for special-rule lookups
  int16_t subtype;
  float size;
  float angle;
  float slant;
  float length;
  float pointage;          // a stored 255 reads 1.5
  int16_t bridgecount;
  float bridgewidth;       // also the width of a mask
  float nickwidth;
  float radius;            // negative for a straight line
  float value;
  int16_t classcode;
  float startangle;
  float endangle;
  char secname[10];        // blank-padded
  char incname[261];       // empty unless the section is an include
};

// The window or lasso of the front end's window selection.
struct zselwindow {
  int32_t inside;          // 1 wholly inside, 0 crossing is enough
  int32_t lasso;           // 1 closed loops, 0 the rectangle
  zsize_tag box;           // the rectangle, or the lasso's extent
  zitem* lassoloops;       // the lasso's closed loops as items
  zitemtree* lassotree;    // the same loops as a tree, for the point test
};

bool itemkindpasses(const zitem* item, const zseldata* filter);
bool itempassesselfilter(zdoc_tag* doc, const zseldata& filter, const zitem* item);
bool itempassessearchfilter(const zseldata* filter, const zsearch* search, const zitem* item);
void getselattrs(const zsearch* search, const zitem* item, zselattrs* attrs);
void scaleselattrs(const zsearch* search, zselattrs* attrs);
bool selblockspass(zdoc_tag* doc, const zselattrs* attrs, const zseldata* filter);
// The angular range test of ORIENTS, TEXROT and LINROT (bounds in radians).
bool angleinrange(float angle, float from, float to);
bool sectionnamematches(const char* name, const zselblock* block);
bool includenamematches(const char* name, const zselblock* block);
bool sectionclasspasses(const zseldata* filter, const zitemtree* node);
bool layerinlist(const zitemtree* node, const uint16_t* list, int count);
// Mode 1: the ranges of the filter's first ITEMS block into the search's
// item-number range table. A block of more than kMaxRefRanges ranges is
// refused with "UIRNGS" and the table left empty.
void getselblockitems(zsearch* search, int mode, const zseldata* filter);
// The same copy into caller arrays of room entries; returns the count, or -1
// with "UIRNGS" when the block holds more ranges than room.
int selitemranges(const zseldata* filter, uint16_t* from, uint16_t* to, int room);
// Item numbers of the sections met below the top level (not descended into);
// one entry 0 when there is none. from and to hold kMaxRefRanges entries;
// more sections than that give "UIRNGS" with the entries found so far.
void collectselsections(zenviron* env, const zseldata* filter, uint16_t* from, uint16_t* to,
                        int* count);
void transformseldata(zseldata source, const ztransform_tag* transform, zseldata* dest);
zselblock* transformselblocks(const zselblock* list, const ztransform_tag* transform, float scale);

bool segmentinwindow(const zselwindow* window, const zgeomline* segment);
bool conlineinwindow(const zselwindow* window, const zconitem* item);
bool edgeinwindow(const zselwindow* window, zcoord_tag a, zcoord_tag b);
bool cornersinwindow(const zselwindow* window, const zimageitem* item);
