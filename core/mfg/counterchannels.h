// Counter channels: the groove under a crease. Rule steel thickness, the
// end clearance of a crease against cuts, the channel outline of a crease
// chain, widths and depths by subtype, and the measuring of an existing
// channel outline.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zcounterparams;

// Steel thickness of a rule: pointage x 0.3556 (255: 0.5334); a special
// rule burnt as a slot (burn type 1) has its slot width. The current
// document's rule types without a document.
float rulethickness(const zitem* item, zdoc_tag* doc = nullptr);
// A special rule of a combination type (crease and cut in one): true, with
// its rule type's gap length.
bool combinationgap(zdoc_tag* doc, const zitem* item, float* gap);
// The rule nearest the item's midpoint among the combination rules around
// it is one.
bool nearcombinationrule(zdoc_tag* doc, const zitem* item);
// The channel outline of one crease chain: template, start cap, right side,
// end cap, left side and the trimmed crease. The middle four run once round
// the channel counter-clockwise.
struct zchanneloutline {
  zitem* templ = nullptr;  // the caller's
  zitem* startcap = nullptr;
  zitem* right = nullptr;
  zitem* endcap = nullptr;
  zitem* left = nullptr;
  zitem* trimmed = nullptr;
};
// The outline with gaps g at the start and h at the end; the items take the
// type code, pointage 0 and the subtype.
zchanneloutline buildchanneloutline(const zitem* chain, zitem* templ, float g, float h, int code, int subtype);
// The loop of the outline as one list (caps and sides in order); the rest
// is freed.
zitem* freechanneloutline(zchanneloutline* outline);
// How far the start of the chain stays back from the cuts of the obstacle
// tree (mode 1), or from the end of its own channel among the channel
// sections of the tree (mode 0), with the clearance value and extra reach;
// 0 without obstacles. An end whose channel is not found gets the chain's
// length when the window is larger than it, else 0. With steel the
// obstacles count with the thickness of their steel.
float creaseendclearance(zitemtree* obstacles, const zitem* chain, int mode, float value, float reach,
                         const zitem* templ, bool steel = false);
// The channel of a crease chain of half width x between the gaps its two
// ends need; when the gaps leave nothing, the larger is dropped.
zchanneloutline makecreasechannel(zitemtree* obstacles, const zitem* chain, zitem* templ, float x, int code,
                                  int subtype, float* startgap = nullptr, float* endgap = nullptr);
// The width of the item's subtype entry (the last one listed); false, the
// width kept, for subtype 0, no entry or a width below 0.005.
bool channelwidthforsubtype(const zcounterparams* p, const zitem* item, bool across, float* width);
// The depth table: entry 0 the default depth, then the entries of the
// counter variables until the first missing subtype.
int readchanneldepths(zdoc_tag* doc, std::vector<int>* subtypes, std::vector<float>* depths);
float channeldepthfor(zdoc_tag* doc, int subtype);
// The main and second width of a closed channel outline (items of types
// 99, 100, 101, 215 only), with the centre lines of their side pairs when
// asked; false, nothing written, for an outline that does not qualify or
// has no pair of sides.
bool measurechannel(const zitem* outline, float* mainwidth, float* secondwidth, zitem** centres);
// The channel section of the tree (sub-sections, item-number order) whose
// loop holds point 1 (and point 2 unless only the first counts) with the
// nearest centre line, within 1000; none when no section holds them.
zitemtree* findchannelfor(zitemtree* channels, bool firstonly, zcoord_tag p1, zcoord_tag p2);
// The widths of a channel section's outline and the depth of its first
// item's subtype; false when the outline does not measure.
bool channelproperties(zdoc_tag* doc, zitemtree* section, float* mainwidth, float* secondwidth, float* depth);
// Each chain of the list (items joined within 0.005) replaced by the
// closed outline of its steel: offsets by half its first item's thickness
// to both sides joined at the ends; a chain that does not offset stays.
void rulestripoutlines(zdoc_tag* doc, zitem** list);
// The list clipped to the square of half size a about the point, two sides
// along the unit direction; the parts inside kept.
void clipsquarewindow(zcoord_tag point, zcoord_tag direction, float a, zitem** list);
// The depth table entries whose subtype a channel item of the document
// carries (entry 0 included); their count.
int useddepths(zdoc_tag* doc, std::vector<int>* subtypes, std::vector<float>* depths);
// The channel section round a crease near the point: the section of a
// channel item (types 100, 101) within 18 of the point's foot on the crease
// whose loop holds a point 0.31 or 0.69 along the crease (the point itself
// without spread), else one holding a point 0.35 or 0.65 along it. The
// environment's section is none when there is neither.
struct zenviron;
void findchannelsection(zdoc_tag* doc, const zitem* crease, zcoord_tag point, bool spread, zenviron* out);
