// The bleed outline: the design's outer outline less the unprinted panels,
// pushed outward by the bleed distances.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zseldata;

struct zbleedrequest {
  const zseldata* filter = nullptr;
  bool perrule = false;
  const zcoord_tag* points = nullptr;   // panel points, or
  zitem* const* outlines = nullptr;     // given panel outlines
  int count = 0;
  float d1 = 0, d2 = 0, d3 = 0, d4 = 0, reach = 0;
  bool fourdistances = false;
  bool usegiven = false;
};

// The rule of bleed items: 212 when the working layer's class is 16, else 11.
int bleedrulecode(zdoc_tag* doc);
// 1 when a bleed outline was made (into result), 2 when the design has no
// outline, 0 on failure (the code stays). The panels' outlines go to
// panels.
int makebleedoutline(zdoc_tag* doc, const zbleedrequest& request, std::vector<zitem*>* panels, zitem** result);

// The bleed tool path of the panels at the points (the panels found with
// the filter): the bleed outline less those panels at the distance extra,
// with per-rule offsets when mode is not 0. The items go to *out (none
// before); the answer is their number.
int bleedtoolscan(zdoc_tag* doc, const zseldata* filter, const zcoord_tag* points, int count, int mode,
                  float extra, zitem** out);

// The design's outer outline: the outline search, else (when that comes out
// well short of the panel lines' extent) the cut lines chained with small
// gaps bridged, else the outer boundary of the lines; none when there is
// no closed outline.
zitem* bleeddesignoutline(zdoc_tag* doc, const zseldata* filter);
// The closed chain pushed outward by d1, pulled in by 0.3 d1 first so that
// narrow notches close; the chain offsets and the loop-by-loop offsets are
// both tried and the longer (by a tenth) chain result wins. None when every
// offset failed.
zitem* bleedoffset(const zitem* chain, float d1);
// Takes varnish areas (inset varnish outlines, only read) out of the bleed
// outline in result: an area crossing the bleed is cut out whole; edges of
// an area inside that run within the reach of the bleed pull the bleed in
// to them; an area wholly inside, away from the bleed, has its outline
// added to the result.
void clipvarnishfromoutline(zitem* const* varnish, int count, float reach, zitem** result);
// Where the copy at 0.4 d1 sticks out of the result, the result's item
// nearest to the loop is made straight across between its neighbours.
void squarebleedcorners(const zitem* square, zitem** result);

struct zholesec;
struct zenviron;
struct zitemtree;
// The outer boundary chain of the section's items that pass the filter
// (gap tolerance as given), or none.
zitem* outerboundarychain(const zenviron* env, const zseldata* filter, float tolerance);
// Joins the two nearest open ends of different chains of the list when
// they lie within the tolerance (a rule-1 line bridges ends that do not
// meet); true when a join was made.
bool joinnearestopenends(zholesec** loops, float tolerance);
// A new bleed or varnish section takes the class 1000.
void setbleedsectionclass(zitemtree* node);

struct zpanelset;
struct zflaplogtexts;
struct zview_tag;
// The exported bleed: with point codes the print areas of the panels (their
// items chained into result), else the bleed outline of the panels or the
// points. Returns the builder's result; the message code is always cleared.
int imakebleed_impl(zdoc_tag* doc, zview_tag* view, zpanelset* set, zflaplogtexts* texts, const int* sides,
                    const float* angles, int ncodes, float d1, float d2, float d3, bool four, float d4, float e,
                    bool setflag, const char* pointtext, const int* codes, std::vector<zitem*>* panels,
                    zitem** result);
