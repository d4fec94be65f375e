// Image fitting and clipping (CLIPIMAGE, FITIMAGE, REPIMAGE) and the image
// and outline-piece queries the front end asks before offering them.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zselitemref;
struct zselection;
struct zimageitem;

// "%d" of n / 100 for a multiple of 100, else "%4.2f" (out: 32 bytes).
void formathundredths(int n, char* out);
// ",low" when both ends are one number (empty low when low <= 0), else
// ",low..high" with the high part empty from 30000 on (out: 80 bytes).
void formatnumrange(int low, int high, char* out);
// The transform that shows an a x b picture centred in the box (0,0)-(c,d)
// at the largest uniform scale that fits; a zero width gives the identity.
// With flip the y scale is negated and the y translation is d.
void imageboxtransform(float a, float b, float c, float d, bool flip, ztransform_tag* out);
// The image at that number: 1 with the group (the section) and the image's
// node for a leaf image; for a sub-section the count of images inside (the
// last one handed out); a section of class 992 is the group itself.
int findimageat(zitemtree* section, int number, zitemtree** group, zitemtree** image);
// Copies of the line and Bezier items the references name (sections
// entered): 1, or 2 (list freed) when any other kind is named.
int collectoutline(zselitemref* refs, const zenviron* base, zitem** out);
// The loops of the items as pieces "F1", "F2", ... below a new section
// node; none without loops. The items are consumed.
zitemtree* makeoutlinepieces(zitem* items, float tolerance);
// Deletes every closed piece below the node that encloses nothing.
void dropdegeneratepieces(zitemtree* node);
// The transform that puts one extent into a box, centre on centre; with fit
// at the largest uniform scale that fits, else at scale 1.
void fitscaletransform(const zsize_tag* image, const zsize_tag* box, bool mirror, bool fit, float aspect,
                       float margin, ztransform_tag* out);
// The clip outline check: 0 no outline item, 1 usable, 2 other kinds
// named, 3 not closed, 4 beside the image.
int iisclipimageok_impl(zdoc_tag* doc, zview_tag* view, const zitem* image, zselitemref* refs);
int iisclipimageok1_impl(zdoc_tag* doc, zview_tag* view, const zitem* outline);
// Number of images in layer n (":O<n>", ":S" for 0); the last one copied
// out (the caller frees it). No message is left.
int ifindimageinlayer_impl(zdoc_tag* doc, zview_tag* view, int layer, zitem** image);
// Fits image a of the image section to the outline the command selects in
// the target section and places it at number t; 1, or 0 with a message.
int fitimagecore(int a, const zenviron* imageenv, const zenviron* targetenv, int t);

// --- Queries of the front end (no message is left behind).
// The node's section holds a line or Bezier item of the rule type code.
bool countcodeitems(zdoc_tag* doc, zitemtree* node, int code);
// The piece ("F1" .. "F<count>" of the pieces node) on which every given
// line longer than 0.1 lies; none unless exactly one remains.
zitemtree* findpieceoflines(const zitem* lines, int count, zitemtree* pieces);
// 1 when the references hold one image and nothing else (the outlines of
// clipped images not counted): its record after the item header into out
// and its reference "(path,number)" into reftext (4,096 bytes).
int ihasonlyoneimage_impl(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zimageitem* out, char* reftext);
// The number of outline pieces of the selection's one layer kind (0, 7 or
// 16 into kind); text (1,994 bytes) the selection's references when they
// lie on one piece.
int iIsOutlinePieceSelected_impl(zdoc_tag* doc, const zselection* selection, int* kind, char* text);
// The names of the layers of the kind (7, 16, else the design layers),
// limited to a print item's overlay when one is given (text: 1,994 bytes).
void igetbleedlayertext_impl(zdoc_tag* doc, zview_tag* view, int printitem, int kind, char* text);
// Copies of those layers' lines and Bezier curves (design layers: cut rules
// only, and only for kind 0) appended to *out; 1 when any was found.
int ifindbleedlines_impl(zdoc_tag* doc, zview_tag* view, int printitem, int kind, zitem** out);
// The bleed tool path round the print item's panels at the points (sheet
// coordinates), in the sheet: none when a point lies in no panel of the
// print item; a mirrored one-up's path runs the other way. The answer is
// the number of items; no code is left.
int iinitbleedtoolscan_impl(zdoc_tag* doc, int printitem, int mode, const zcoord_tag* points, int count,
                            zitem** out);
