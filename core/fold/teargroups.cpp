/*
 * Keeps the designs of one tear group in step: they share a teargroup number, the intact design
 * has tearpart 0 and the pieces count from 1. Folds and faces are paired by their flat
 * coordinates, which the piece and the intact design have in common, so no table of counterparts
 * is kept. The intact design must have its pose first; a piece then copies its fold angles and
 * after that lays its faces on the matching ones. The mate functions work on the posed pieces,
 * since they look for the nearest face in 3D. Group number 0 means no group, and the placing
 * functions then do nothing.
 */
#include "core/fold/teargroups.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/bitmaps3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/matelabels.h"
#include "core/fold/mates.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

// A fold at this angle is flat; comparisons with it allow 1e-5 because angles are kept in single
// precision.
constexpr float kPi = 3.14159265f;

// The placing loops pass over a design that has another design as its master; the settings,
// visibility and mate loops do not ask this.
bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

// Distance in the flat from the point to the fold: to its items if it has some, else to the
// segment from start to end. A fold of no length is measured from its start.
float folddistance(const zfold* f, const float p[2]) {
  if (f->items != nullptr) return idistfromlines_impl({p[0], p[1]}, f->items);
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0.0f ? ((p[0] - f->start[0]) * dx + (p[1] - f->start[1]) * dy) / l2 : 0.0f;
  // Clamping keeps the foot on the segment. For a fold from (0,0) to (10,0) and the point (12,0),
  // t is 1.2 and becomes 1, so the distance is 2 and not 0.
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  return std::hypot(p[0] - f->start[0] - t * dx, p[1] - f->start[1] - t * dy);
}

// The share of the face's outline length that lies on the outline: an
// item counts when its middle projects onto the outline within the
// tolerance, per axis or, with byhypot, by distance.
float sharedlength(const zfoldface* f, const zitem* outline, float tolerance, bool byhypot) {
  // The share is of the face's own length, not of the outline's. A 10 by 5 face with just one long
  // side on the outline gets 10 / 30 = 0.33, and a small face lying wholly on a longer outline
  // gets 1.
  float on = 0.0f, all = 0.0f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag mid{}, q{};
    igetmidpt_impl(i, &mid);
    const float l = itemlength(i);
    all += l;
    // An item with no nearest counterpart has already been added to the total, so it lowers the
    // share.
    if (nearestitem(const_cast<zitem*>(outline), mid, &q, nullptr) == nullptr) continue;
    const bool near = byhypot ? std::hypot(mid.x - q.x, mid.y - q.y) <= tolerance
                              : std::fabs(mid.x - q.x) <= tolerance && std::fabs(mid.y - q.y) <= tolerance;
    if (near) on += l;
  }
  return all > 0.0f ? on / all : 0.0f;
}

// Inside the face: a crossing count, and farther than the tolerance from
// its outline.
bool insideface(const zfoldface* f, const float p[2], float tolerance) {
  if (f->outlineitems == nullptr) return false;
  bool inside = false;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    // The half-open test in y counts a corner shared by two items once, and keeps a horizontal
    // item from reaching the division by b.y - a.y. Each item is taken as the straight chord
    // between its ends.
    if ((a.y > p[1]) != (b.y > p[1]) && a.x + (p[1] - a.y) * (b.x - a.x) / (b.y - a.y) > p[0]) inside = !inside;
  }
  // A point on the outline or within the tolerance of it counts as outside, even if the crossing
  // count says inside.
  return inside && idistfromlines_impl({p[0], p[1]}, f->outlineitems) > tolerance;
}

// The face's frame at the flat point (its local point there, the direction
// to the point one unit along x, the normal) carried into the design.
zmatrix3d faceframeat(zfolddesign* design, zfoldface* face, zcoord_tag q) {
  // The x direction comes from a step of one unit on the face, so it works for bent faces too,
  // where it is a chord and need not be square to the normal. y is n cross x. The columns x, y, n
  // and origin fill m[0] to m[11] in that order.
  zpt3 p0{}, n{}, p1{}, n1{};
  facelocalpoint(nullptr, design, face, q.x, q.y, &p0, &n);
  facelocalpoint(nullptr, design, face, q.x + 1.0f, q.y, &p1, &n1);
  zpt3 x{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const float lx = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
  if (lx >= 1e-6f) x = {x.x / lx, x.y / lx, x.z / lx};
  zpt3 y{n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
  const float ly = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
  if (ly > 1e-7f) y = {y.x / ly, y.y / ly, y.z / ly};
  zmatrix3d local = kIdentity3d;
  const zpt3 cols[4] = {x, y, n, p0};
  for (int c = 0; c < 4; ++c) {
    local.m[3 * c] = cols[c].x;
    local.m[3 * c + 1] = cols[c].y;
    local.m[3 * c + 2] = cols[c].z;
  }
  return followedby(local, face->facetransform);
}

// The face across a fold from this one. The search does not stop at the first hit, so with several
// folds the last in the list decides; null when no fold borders the face.
zfoldface* lastborderingface(zfolddesign* d, zfoldface* face) {
  zfoldface* other = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == face) other = f->secondface;
    else if (f->secondface == face) other = f->firstface;
  }
  return other;
}

// Twice the area over the outline length is close to the width of a long strip. 100 by 1 gives 200
// / 202 = 0.99 and is narrow, 100 by 2 gives 400 / 204 = 1.96 and is not. A face without an
// outline is not narrow.
bool narrow(const zfoldface* f) {
  const float l = f->outlineitems != nullptr ? listlength(f->outlineitems) : 0.0f;
  return l > 0.0f && 2 * std::fabs(calcchainarea(f->outlineitems)) / l < 1.005f;
}

}  // namespace

// Works in two passes: faces holding a point inside the outline with a tight tolerance, then all
// faces with a loose one. A design with faces gets a face in any case, so a result is no proof of
// a good match; null comes back only for no design or no faces.
zfoldface* matchface(zfolddesign* d, const zitem* outline) {
  if (d == nullptr || d->facelist == nullptr || outline == nullptr) return d != nullptr ? d->facelist : nullptr;
  zcoord_tag p{};
  findinsidepointchain(outline, &p);
  const float at[2] = {p.x, p.y};
  zfoldface* best = nullptr;
  float share = 0.0f;
  // The faces that hold a point inside the outline, by the share of their
  // outline lying on it.
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    // The box test is a cheap rejection before the crossing count; its margin of 0.005 keeps
    // rounding from dropping a face early.
    if (f->outlineitems == nullptr) continue;
    zsize_tag box{};
    itemlistextent(f->outlineitems, &box);
    if (p.x < box.xmin - 0.005f || p.x > box.xmax + 0.005f || p.y < box.ymin - 0.005f || p.y > box.ymax + 0.005f)
      continue;
    if (!insideface(f, at, 0.005f)) continue;
    const float s = sharedlength(f, outline, 0.005f, false);
    // The first face holding the point is taken even at share 0, since holding the point counts
    // for more than the shared length. On a tie the earlier face stays.
    if (best == nullptr || s > share) {
      share = s;
      best = f;
    }
  }
  if (best != nullptr) return best;
  // None holds it (the outline was moved or reshaped): every face by a
  // looser share.
  best = d->facelist;
  share = 0.0f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    const float s = sharedlength(f, outline, 0.15f, true);
    // Only a share above 0 replaces the first face, which is therefore the answer when nothing
    // matches.
    if (s > share) {
      share = s;
      best = f;
    }
  }
  return best;
}

// Changes only fb's placement; fa is the model and must already be posed. Without an outline the
// flat origin serves as the common point.
void alignface(zfolddesign* a, zfoldface* fa, zfolddesign* b, zfoldface* fb) {
  if (fa == nullptr || fb == nullptr) return;
  zcoord_tag q{};
  if (fb->outlineitems != nullptr) findinsidepointchain(fb->outlineitems, &q);
  // The same flat point's frame on both faces: B's face is carried from its
  // frame onto A's. Flat faces of one flat design share their coordinates,
  // so a flat face simply takes the other's placement.
  const zmatrix3d from = faceframeat(b, fb, q);
  // For flat faces both frames are the same local frame L followed by the face's placement. B's
  // placement, then its inverse, then L's inverse, L and A's placement leave just A's placement.
  const zmatrix3d onto = faceframeat(a, fa, q);
  zmatrix3d t = followedby(fb->facetransform, followedby(inverse3d(from), onto));
  // On bent faces the two frames may have skewed axes, so the product is brought back to a pure
  // rotation with a shift before it is stored.
  orthonormalise3d(&t);
  fb->facetransform = t;
  fb->changed = 1;
}

// Records the angles the fold has now, in both values and held, so the fold must be given its new
// angles before the call. The entry goes to the front: the list runs from the last pushed to the
// first. The list pointer itself must not be null.
z3dchangefold* pushfoldentry(zfolddesign* design, zfold* fold, z3dchangefold** list) {
  z3dchangefold* e = newchangefold();
  e->fold = fold;
  e->design = design;
  e->values[0] = e->held[0] = fold->angle;
  e->values[1] = e->held[1] = fold->angle2;
  e->values[2] = e->held[2] = fold->value3;
  e->next = *list;
  *list = e;
  return e;
}

// Folds come first and faces second. With all unset, only folds of the piece that are still flat
// and only its base face are touched, so a piece that has been folded by itself keeps its folds.
void placetearpiece(zfolddesign* a, zfolddesign* b, bool all, z3dchangefold** list) {
  if (a == nullptr || b == nullptr) return;
  for (zfold* fb = b->foldlist; fb != nullptr; fb = fb->masterlink) {
    if (!all && std::fabs(fb->angle - kPi) > 1e-5f) continue;
    zfold* near = nullptr;
    float best = 1e30f;
    for (zfold* fa = a->foldlist; fa != nullptr; fa = fa->masterlink) {
      // The piece's fold is found by its reference point, because its ends may differ where a tear
      // line cuts the intact fold short.
      const float d = folddistance(fa, fb->refpoint);
      if (d < best) {
        best = d;
        near = fa;
      }
    }
    // A fold with no counterpart within 0.02 in the flat keeps its angles.
    if (near == nullptr || !(best < 0.02f)) continue;
    // Equal main angles are enough to skip the fold only when the intact fold has no second angle
    // to hand over.
    if (std::fabs(near->angle - fb->angle) <= 1e-5f && near->angle2 <= 0.01f) continue;
    const float oldangle = fb->angle, oldsecond = fb->angle2;
    fb->angle = near->angle;
    fb->angle2 = near->angle2;
    fb->value3 = near->value3;
    if (near->angle2 > 0.01f) {
      // The second angle depends on which way the fold runs. An intact fold from (0,0) to (10,0)
      // and a piece's fold from (10,0) to (0,0) give dot = -100, so a second angle of 5 is stored
      // as -5.
      const float dot = (near->end[0] - near->start[0]) * (fb->end[0] - fb->start[0]) +
                        (near->end[1] - near->start[1]) * (fb->end[1] - fb->start[1]);
      if (dot < 0.0f) fb->angle2 = -fb->angle2;
    }
    // Compared after the sign is settled, so laying the same piece again with unchanged folds adds
    // no second entry.
    if (std::fabs(fb->angle - oldangle) > 1e-5f || std::fabs(fb->angle2 - oldsecond) > 0.01f) {
      if (list != nullptr) pushfoldentry(b, fb, list);
      // The piece is shown before its next refold: its bend must already
      // lie at the angle it took, or the strip shows a flat crease.
      if (fb->bend != nullptr) posebend(b, fb);
    }
  }
  // Each face takes its place straight from the intact design instead of being carried from fold
  // to fold, so the order of the faces does not matter.
  for (zfoldface* f = b->facelist; f != nullptr; f = f->next) {
    if (!all && f != b->basefacep) continue;
    const zfoldface* shape = f;
    if (narrow(f))
      if (zfoldface* o = lastborderingface(b, f)) shape = o;
    // A narrow strip is matched through its neighbour across a fold.
    alignface(a, matchface(a, shape->outlineitems), b, f);
  }
}

// Called with the intact design, it lays the pieces on it. Called with a piece, it first moves the
// intact design under piece 1, whichever piece was given, and then lays all pieces, piece 1
// included, on the moved design.
void placeteargroup(zdoc_tag* doc, zfolddesign* design, bool all) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0) return;
  zfolddesign* intact = nullptr;
  zfolddesign* first = nullptr;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->teargroup != design->teargroup || !ownmaster(d)) continue;
    if (d->tearpart == 0 && intact == nullptr) intact = d;
    if (d->tearpart == 1 && first == nullptr) first = d;
  }
  if (intact == nullptr) return;
  if (design->tearpart > 0) {
    if (first == nullptr) return;
    // The intact design is moved under the first piece.
    float weight = 0.0f;
    zmatrix3d move = kIdentity3d;
    for (zfoldface* pf = first->facelist; pf != nullptr; pf = pf->next) {
      zfoldface* af = matchface(intact, pf->outlineitems);
      if (af == nullptr) continue;
      // The intact design's base face outweighs any area, so it sets the move if a face of the
      // piece matches it; otherwise the largest matched face does.
      const float w = af == intact->basefacep ? 1e10f : std::fabs(calcchainarea(af->outlineitems));
      if (w > weight) {
        weight = w;
        // Undoes the intact face's placement and applies the piece's: after the move the matched
        // face lies exactly where the piece's face is.
        move = followedby(inverse3d(af->facetransform), pf->facetransform);
      }
    }
    if (weight > 0.0f) transformdesign(move, intact);
  }
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d != intact && d->teargroup == design->teargroup && ownmaster(d)) placetearpiece(intact, d, all, nullptr);
}

// Unlike placeteargroup this never moves the intact design, even when a piece is given, and it
// takes over all folds and faces.
void placetearpieces(zdoc_tag* doc, zfolddesign* design, bool everypiece, z3dchangefold** list) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0) return;
  zfolddesign* intact = nullptr;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && ownmaster(d) && d->tearpart == 0) intact = d;
  // With no intact design in the group the given one serves as the model; without everypiece there
  // is then nothing to lay.
  if (intact == nullptr) intact = design;
  if (!everypiece) {
    if (intact != design) placetearpiece(intact, design, true, list);
    return;
  }
  // Only the torn piece's own fold changes become frame entries; the other
  // pieces are merely laid back where the intact design stands.
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d != intact && d->teargroup == design->teargroup && ownmaster(d))
      placetearpiece(intact, d, true, d->tearpart == design->tearpart ? list : nullptr);
}

// Acts only for the intact design of a group that has pieces; a call with a piece does nothing.
void placeteargroupof(zdoc_tag* doc, zfolddesign* design, bool all) {
  if (design != nullptr && design->tearparts > 0 && design->tearpart == 0) placeteargroup(doc, design, all);
}

// Without keep the intact design is shown and its pieces hidden. The pieces are laid back only if
// none has been turned away from the intact design, so a tear-away already under way is not
// undone.
void resetteargroup(zdoc_tag* doc, bool keep, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  if (design->tearparts <= 0 || design->tearpart > 0 || design->basefacep == nullptr) return;
  const zmatrix3d saved = design->basefacep->facetransform;
  bool moved = false;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->teargroup != design->teargroup) continue;
    if (!keep) d->invisible = d->tearpart > 0 ? 1 : 0;
    if (d->tearpart > 0 && d->basefacep != nullptr && !samerotation3d(d->basefacep->facetransform, saved)) moved = true;
  }
  // Passing false leaves folds of the pieces that are no longer flat as they are.
  if (!moved) placeteargroup(doc, design, false);
}

// Groups whose intact design is hidden are left alone, so pieces shown in its stead keep their
// poses.
void placeallteargroups(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup != 0 && d->tearpart == 0 && d->invisible == 0) placeteargroup(doc, d, true);
}

int animtearpieces(zdoc_tag* doc, zdoc_tag* designdoc) {
  if (doc == nullptr || doc->foldmodel == nullptr || designdoc == nullptr) return 0;
  char saved[6];
  // The six bytes are put back at the end, so probing for variables that may not exist leaves the
  // caller's message code as it was.
  std::memcpy(saved, gwork->messagecode, 6);
  bool texts = false, pieces = false;
  for (const char* series : {"ANIM.U%d.", "ANIM.R%d."}) {
    for (int k = 1; k < 100000; ++k) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, series, k);
      const std::string p = prefix;
      // A frame exists if its TIME does. The first number without one ends the series, so frames
      // must be numbered from 1 without gaps.
      if (!varexists(designdoc, (p + "TIME").c_str())) break;
      std::vector<char> b(kVarTextSize + 2, '\0');
      // A frame without a readable first text is skipped, but the series goes on.
      if (!varexists(designdoc, (p + "T1$").c_str()) ||
          gettextvarbyname(designdoc, (p + "T1$").c_str(), b.data(), kVarTextSize) == 0)
        continue;
      texts = true;
      char* end = nullptr;
      const long number = std::strtol(b.data(), &end, 10);
      if (end == b.data()) continue;
      // The number is a place in the design list; one past its end names none.
      zfolddesign* d = doc->foldmodel->designlist;
      // Places count from 1: for number 3 the loop steps twice from the head of the list.
      for (long n = 2; n <= number && d != nullptr; ++n) d = d->next;
      if (d != nullptr && d->tearpart > 0) pieces = true;
    }
  }
  std::memcpy(gwork->messagecode, saved, 6);
  return pieces ? 2 : texts ? 1 : 0;
}

// Only the intact design can be the source; a call with a piece or an untorn design does nothing.
void copyteargroupsettings(zdoc_tag* doc, zfolddesign* a) {
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr || a->tearparts == 0 || a->tearpart > 0) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == a || d->teargroup != a->teargroup) continue;
    d->reals3[2] = a->reals3[2];
    d->outside = a->outside;
    d->inside = a->inside;
    d->transparency = a->transparency;
    d->fluteflag = a->fluteflag;
    d->edgecrush = a->edgecrush;
    d->value2 = a->value2;
    d->creation = a->creation;
    // The old list is freed and a copy taken, so each design has source items of its own and
    // freeing one design's list leaves the other's intact.
    idelitemlist_impl(&d->sourceitems);
    d->sourceitems = a->sourceitems != nullptr ? icopyitemlist_impl(a->sourceitems, nullptr) : nullptr;
    std::memcpy(d->flutecode, a->flutecode, sizeof d->flutecode);
    std::memcpy(d->boarddesc, a->boarddesc, sizeof d->boarddesc);
    // The board edge of a piece is drawn with the intact design's layers.
    d->board = a->board;
    d->layerpitches = a->layerpitches;
    d->flutepitch = a->flutepitch;
    d->firstpitch = a->firstpitch;
    d->lastpitch = a->lastpitch;
    // Done after the settings are in place, so whatever is made for the faces later finds the new
    // board.
    releasedesignfaces(doc, d);
  }
}

// Starts at the middle of the outline's box and makes at most ten steps, each moving by the
// remaining 3D offset along the face's two tangents. On a face lying unturned at z = 0 with middle
// (5,5), the target (7,6,3) gives (7,6) after one step. The result may lie outside the outline, so
// callers must test it.
void facepointfor3d(zfolddesign* design, zfoldface* face, const float target[3], float out[2]) {
  // The box starts inside out; if no outline fills it, the middle falls back to 0.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  if (face->outlineitems != nullptr) itemlistextent(face->outlineitems, &box);
  float p[2] = {box.xmin <= box.xmax ? (box.xmin + box.xmax) / 2 : 0.0f, box.ymin <= box.ymax ? (box.ymin + box.ymax) / 2 : 0.0f};
  for (int k = 0; k < 10; ++k) {
    zpt3 q{}, n{}, qx{}, qy{};
    getfacepoint3d(design, face, p, &q, &n);
    const float dx = target[0] - q.x, dy = target[1] - q.y, dz = target[2] - q.z;
    // Ends early only when the target lies on the face; for a target off it, later steps just stop
    // moving the point.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.005f) break;
    const float px[2] = {p[0] + 1, p[1]}, py[2] = {p[0], p[1] + 1};
    getfacepoint3d(design, face, px, &qx, &n);
    getfacepoint3d(design, face, py, &qy, &n);
    const zpt3 u = vec3::unit(vec3::sub(qx, q), 1e-6f), v = vec3::unit(vec3::sub(qy, q), 1e-6f);
    p[0] += dx * u.x + dy * u.y + dz * u.z;
    p[1] += dx * v.x + dy * v.y + dz * v.z;
  }
  out[0] = p[0];
  out[1] = p[1];
}

// When no face qualifies, the distance is 1e10 and the point is left unwritten; for a null design
// neither is written.
zfoldface* nearestfaceto(zfolddesign* design, const float target[3], float* distance, float point[3]) {
  zfoldface* best = nullptr;
  float bestd = 1e10f;
  if (design == nullptr) return nullptr;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    float p[2];
    facepointfor3d(design, f, target, p);
    zpt3 q{}, n{};
    getfacepoint3d(design, f, p, &q, &n);
    const float d = std::sqrt((q.x - target[0]) * (q.x - target[0]) + (q.y - target[1]) * (q.y - target[1]) +
                              (q.z - target[2]) * (q.z - target[2]));
    if (!(d < bestd)) continue;
    // The solved point may be on the face's plane but beyond its edge; such a face must not win,
    // however near. The costlier test runs only for a face that would be the new best.
    if (!insideface(f, p, 0.005f)) continue;
    bestd = d;
    best = f;
    if (point != nullptr) point[0] = q.x, point[1] = q.y, point[2] = q.z;
  }
  if (distance != nullptr) *distance = bestd;
  return best;
}

namespace {

// The copy goes to the end of the design's mates and is also entered with the face. It still has
// the source's coordinates, which the caller must map if the two faces do not share them.
zfoldmate* copymate(const zfoldmate* m, zfolddesign* design, zfoldface* face) {
  zfoldmate* c = copymaterecord(m);
  c->matefold = nullptr;
  c->face = face;
  c->design = design;
  zfoldmate** slot = &design->mates;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = c;
  // The face's own list is what draws, snapshots and frees its mates.
  addfacematelabel(c, face);
  return c;
}

// x and y come by value, so the outputs may be the same variables as the inputs, as mapitems
// relies on. With t = {0, 1, -1, 0, 5, 0} the point (2,1) goes to (4,2).
void maptransform(const float t[6], float x, float y, float* ox, float* oy) {
  *ox = t[0] * x + t[2] * y + t[4];
  *oy = t[1] * x + t[3] * y + t[5];
}

void mapitems(zitem* list, const float t[6]) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    maptransform(t, g.startx, g.starty, &g.startx, &g.starty);
    maptransform(t, g.endx, g.endy, &g.endx, &g.endy);
    maptransform(t, g.centrex, g.centrey, &g.centrex, &g.centrey);
  }
}

}  // namespace

void copymatestoface(zfolddesign* s, zfoldface* fs, zfolddesign* t, zfoldface* ft) {
  if (s == nullptr || fs == nullptr || t == nullptr || ft == nullptr || ft->outlineitems == nullptr) return;
  // Collected first and copied afterwards: copying appends to the target's mates, which would
  // lengthen the list being walked if source and target are one design.
  std::vector<const zfoldmate*> wholly;
  for (const zfoldmate* m = s->mates; m != nullptr; m = m->next) {
    if (m->face != fs || m->matefold != nullptr) continue;
    // The markers clipped by the face keep their length when the mate lies
    // wholly on it (a marker along the face's edge stays whole); a mate
    // without markers has nothing off the face.
    zitem* clipped = m->markers != nullptr ? icopyitemlist_impl(m->markers, nullptr) : nullptr;
    const float before = m->markers != nullptr ? listlength(m->markers) : 0.0f;
    if (clipped != nullptr) clipitemsbyloops(ft->outlineitems, nullptr, true, false, 0, true, &clipped);
    const float after = clipped != nullptr ? listlength(clipped) : 0.0f;
    idelitemlist_impl(&clipped);
    clearmsg();
    // Markers 12 long of which 5 lie off the face keep 7, less than 11.995, so the mate is not
    // copied. The 0.005 absorbs rounding from the clipping.
    if (after >= before - 0.005f) wholly.push_back(m);
  }
  for (const zfoldmate* m : wholly) copymate(m, t, ft);
}

// Pieces should be in their final pose before this, since partners are sought by distance in 3D. A
// second call leaves joined mates alone, as only mates without a partner are taken up.
void linkpiecemates(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0) return;
  std::vector<zfolddesign*> pieces;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->tearpart > 0) pieces.push_back(d);
  for (zfolddesign* d : pieces) {
    // The free mates are listed before any is joined, because joining adds mates to other pieces.
    // Those copies have their partner by the time their own piece is reached and are not taken up
    // again.
    std::vector<zfoldmate*> free;
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next)
      if (m->matefold == nullptr && m->partner == nullptr) free.push_back(m);
    for (zfoldmate* m : free) {
      // Asked again because engaging an earlier mate of the list can have given this one its
      // partner.
      if (m->partner != nullptr) continue;
      float t[6];
      if (findmatepartner(doc, m, t) != nullptr) {
        engagemate(doc, m, 1, 1, nullptr);
        continue;
      }
      if (m->face == nullptr) continue;
      zpt3 q{}, n{};
      getfacepoint3d(d, m->face, m->point, &q, &n);
      const float target[3] = {q.x, q.y, q.z};
      zfolddesign* other = nullptr;
      zfoldface* face = nullptr;
      float best = 1e10f;
      for (zfolddesign* o : pieces) {
        if (o == d) continue;
        float dist = 0;
        zfoldface* f = nearestfaceto(o, target, &dist, nullptr);
        if (f != nullptr && dist < best) {
          best = dist;
          face = f;
          other = o;
        }
      }
      // The face must lie within one and a half board thicknesses plus 1: for a caliper of 3 the
      // limit is 5.5. A mate with nothing that near stays free.
      if (face == nullptr || !(best < 1.5f * d->caliper() + 1)) continue;
      // The plane map from the mate's face onto the found face.
      const zmatrix3d rel = followedby(m->face->facetransform, inverse3d(face->facetransform));
      // Keeps the x and y parts of the 3D map and drops z, in the order maptransform reads: the
      // images of x and y, then the shift.
      float tm[6] = {rel.m[0], rel.m[1], rel.m[3], rel.m[4], rel.m[9], rel.m[10]};
      zfoldmate* c = copymate(m, other, face);
      mapitems(c->markers, tm);
      mapitems(c->shape, tm);
      maptransform(tm, m->point[0], m->point[1], &c->point[0], &c->point[1]);
      // The mate keeps the map onto its partner's face and the partner keeps the way back. A shift
      // of (5,0) is stored as 5 here and as -5 in the copy.
      for (int k = 0; k < 6; ++k) m->transform[k] = tm[k];
      const float det = tm[0] * tm[3] - tm[1] * tm[2];
      float inv[6] = {1, 0, 0, 1, 0, 0};
      // Faces standing square to each other flatten the map to a determinant near 0, which has no
      // inverse; the copy then keeps the identity.
      if (std::fabs(det) >= 1e-8f) {
        inv[0] = tm[3] / det, inv[1] = -tm[1] / det, inv[2] = -tm[2] / det, inv[3] = tm[0] / det;
        inv[4] = -(inv[0] * tm[4] + inv[2] * tm[5]);
        inv[5] = -(inv[1] * tm[4] + inv[3] * tm[5]);
      }
      for (int k = 0; k < 6; ++k) c->transform[k] = inv[k];
      // The link is set on both sides along with the engaged flags; the partner test above depends
      // on it to pass over both mates.
      m->partner = c;
      m->partnerdesign = other;
      c->partner = m;
      c->partnerdesign = d;
      m->engaged = c->engaged = 1;
    }
  }
}

// May change the current frame of the whole document, not just the piece.
void bringpieceonstage(zdoc_tag* doc, zfolddesign* piece) {
  if (doc == nullptr || doc->foldmodel == nullptr || piece == nullptr) return;
  for (int step = 0; step < 2 && piece->invisible != 0; ++step) {
    int current = 0;
    // Read anew in each round, as the step before has moved the current frame. Without frames
    // there is nothing to play.
    if (getanimframes(doc, &current) <= 0) break;
    gotoframe(doc, current + 1);
  }
  // Runs whether or not the piece came on, so its faces have their references even if it is still
  // hidden.
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next) makerefnew(doc, piece, f);
}
