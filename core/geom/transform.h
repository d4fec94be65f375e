// 2D affine transforms: construction, composition, inversion, and the
// application of a transform to points, geometric lines and design items.
//
// A point maps as x' = tx + m11 x + m12 y, y' = ty + m21 x + m22 y. Every
// routine that starts from the identity copies `identitytrans`.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// Below this |det| a transform counts as singular for `inverttrans`.
constexpr float DETTOL = 1e-8f;

// The identity {0, 0, 1, 0, 0, 1}; set at core start-up.
extern ztransform_tag identitytrans;

// How a unit circle maps under a transform (see `transellipse`).
struct zellipse {
  ztransform_tag trans;
  float major;
  float minor;
  float tolerance;        // fixed 0.0508
  float dirx, diry;       // direction of the segment a collapsed circle becomes
  int32_t kind;           // 0 circle, 1 ellipse, 2 collapsed to a segment
};

// A node of a chain of item lists, each with one value of its holder's own.
// Nodes are 40 bytes in the original pool; the pool here keeps the record.
struct zitemlistnode {
  zitemlistnode* next;
  zitem* items;
  int32_t value;
  int32_t spare[5];
};

// Points.
void transpoint(float x, float y, const ztransform_tag* t, zcoord_tag* out);
// The point whose image is (x, y); no guard against a singular matrix.
void untranspoint(float x, float y, const ztransform_tag* t, zcoord_tag* out);

// Composition: applies `first`, then `second` (M = M2 M1, t = M2 t1 + t2).
void iaddtrans_impl(ztransform_tag first, ztransform_tag second, ztransform_tag* out);
// The inverse; the identity when |det| < DETTOL.
void inverttrans(float tx, float ty, float m11, float m12, float m21, float m22,
                 ztransform_tag* out);
// The same two as values.
inline ztransform_tag composedtrans(const ztransform_tag& first, const ztransform_tag& second) {
  ztransform_tag r{};
  iaddtrans_impl(first, second, &r);
  return r;
}
inline ztransform_tag invertedtrans(const ztransform_tag& t) {
  ztransform_tag r{};
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &r);
  return r;
}

// Tests.
bool transisidentity(const ztransform_tag* t);     // m12 is not examined
bool transisidentitytol(const ztransform_tag* t);  // m21 is not examined
bool sametrans(const ztransform_tag* a, const ztransform_tag* b);  // m22 not compared
bool transismirrorx(const ztransform_tag* t);
float iscalefact_impl(const ztransform_tag* t);    // sqrt(|det|)
bool transmirrors(const ztransform_tag* t);        // det < 0

// Construction.
void scaletransmatrix(float factor, ztransform_tag* t);
void rottransdeg(float degrees, ztransform_tag* out);
void rottrans(double angle, ztransform_tag* out);
void rottransf(float angle, ztransform_tag* out);
// Rotation by `angle` and scale by `s` about p.
void rotscaleabout(zcoord_tag p, ztransform_tag* out, float angle, float s);
// kind 1 or 3 mirrors x, kind 2 or 3 mirrors y.
void mirrortrans(int kind, ztransform_tag* out);
void mirrorxtrans(ztransform_tag* out);
void mirrorytrans(ztransform_tag* out);

// Reading a transform back: mirror flag and rotation angle in degrees
// (a mirrored transform reads as the rotation followed by x -> -x).
void igetrotateandmirror_impl(const ztransform_tag* t, int* mirror, float* degrees);
// Quarter turns (0 to 3) nearest to the image of the x axis.
int transquadrant(const ztransform_tag* t);
// Maps a direction angle in place; 1e10 and more marks an unset angle.
void transangle(const ztransform_tag* t, float* angle);
void transellipse(const ztransform_tag* t, zellipse* out);

// Geometric lines and line items.
void transgeomline(const ztransform_tag* t, zgeomline* line);
void untransgeomline(const ztransform_tag* t, zgeomline* line);
void transline(const ztransform_tag* t, zlineitem* item);
void untransline(const ztransform_tag* t, zlineitem* item);
// Places a line by a placement of a known kind (0 none, 1 translation,
// 2 axes scaled, 3 axes swapped, 4 full); `scale` is the caller's.
void placelineitem(const zlineitem* source, const ztransform_tag* t, int kind, bool keepbridges,
                   zlineitem* out, float scale);
void reversegeomline(zgeomline* line);
void reverseline(zlineitem* item);

// Bridges of a line item under a mirror, a scale and a reversal.
void mirrorbridges(zitem* item);
void scalebridges(zitem* item, float factor);

// Items by kind.
void itranspitem_impl(const ztransform_tag* t, zitem* item);
void transtextplace(const ztransform_tag* t, ztextcell* cell);
void transtext(const ztransform_tag* t, ztextitem* item);
void transarrow(const ztransform_tag* t, zarrowitem* item);
void transdimpoints(const ztransform_tag* t, zdimpoints* pts);
void transdimension(const ztransform_tag* t, zdimitem* item);
void transconline(const ztransform_tag* t, zconitem* item);
void transmask(const ztransform_tag* t, zmaskitem* item);
void transbezier(const ztransform_tag* t, zbezieritem* item);
void transfilewin(const ztransform_tag* t, zfilewinitem* item);

// Item lists.
void translateitems(zitem* list, float dx, float dy);
void rotatelistorigin(zitem* list, float angle);
// Moves both ends of a line item (or the end control points of a Bezier).
void setcurveends(zcoord_tag start, zcoord_tag end, zitem* item);
zitemlistnode* copylistchain(const zitemlistnode* first);
// A cleared node from the pool.
zitemlistnode* alloclistnode();
// The nodes taken from the pool and not yet given back.
int32_t listnodesinuse();
// Frees a chain: its item lists, and its nodes back to the pool.
void freelistchain(zitemlistnode** first);
// Releases the pooled nodes (core shutdown only).
void freelistnodepool();
void copytextbody(const ztextitem* source, ztextitem* dest);
void setitemsattrs(zitem* list, int16_t pointage, int16_t typecode, uint8_t flag);
// The plot extent of a dimension, its text extents widened (by 2.5) so that
// a redraw covers text placed anew.
void dimplotextent(const zitem* dim, zsize_tag* nodeextent);

// Services of neighbouring code that the transforms call (the bridge
// records of core/mfg, the arc flattening of the offsetting code).
// Bridge records of rule items (their record is in core/mfg/bridgedata.h):
// expands an item's shared record into the caller's record; stores a record
// on an item (shared with equal records) and returns the shared one; places
// the bridges and nicks of a rule item again for its current length.
struct zbridgedata;
void copybridgedata(int kindbyte, const zbridgedata* shared, zbridgedata* out);
zbridgedata* setitembridges(const zbridgedata* rec, zitem* item);
void placebridges(int mode, zitem* item, float previouslength);
// A line item whose arc is negligible becomes straight.
void flattenarc(zitem* item);
