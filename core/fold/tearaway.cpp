/*
 * Builds, reads back and removes the animation frames in which a piece peels off a folded design
 * face by face and then moves away. The settings travel in one record: inittearaway fills it with
 * defaults and overwrites them with what analysetearaway finds in earlier frames, and
 * iMakeTearAwayAnim_impl turns the record into new frames. The functions share the animation's two
 * lists, the changes behind and ahead of the current frame, so the code goes to the right frame
 * first and then cuts or splices the ahead list. Angles are degrees in the record and radians in
 * the frame entries.
 */
#include "core/fold/tearaway.h"
#include "core/fold/tearframes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/bentface.h"
#include "core/fold/camera3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/teargroups.h"
#include "core/fold/tearends.h"
#include "core/fold/tearpath.h"
#include "core/fold/tearsteps.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.01745329f;

// A design counts as its own master when it has no master or points to itself; one that points to
// another design is left out of the group lists.
bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

float facearea(const zfoldface* f) { return f->outlineitems != nullptr ? std::fabs(calcchainarea(f->outlineitems)) : 0.0f; }

// For a long strip, twice the area over the outline length comes close to the strip's width. A 100
// by 1 strip gives 200 / 202 = 0.99 and is narrow, a 100 by 2 strip gives 400 / 204 = 1.96 and is
// not. A face with no outline length is not narrow.
bool narrowface(const zfoldface* f) {
  const float l = f->outlineitems != nullptr ? listlength(f->outlineitems) : 0.0f;
  return l > 0.0f && 2 * facearea(f) / l < 1.005f;
}

zpt3 sub(zpt3 a, zpt3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
zpt3 cross(zpt3 a, zpt3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector no longer than the limit comes back unchanged, so a zero vector stays zero and there is
// no division by zero.
zpt3 unit(zpt3 a, float limit) {
  const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > limit ? zpt3{a.x / l, a.y / l, a.z / l} : a;
}

z3dchange* newframe(z3danimation* anim, z3dchange** list) { return newanimframe(anim, list); }


// A visible design entry whose placement is turned by minus the angle
// about the axis through the point, then moved by distance along direction.
void addrotateddesignentry(zfolddesign* design, zpt3 point, zpt3 axis, float angle, zpt3 direction, float distance,
                           z3dchange* frame, const zmatrix3d& placement) {
  const float ax[3] = {axis.x, axis.y, axis.z}, pt[3] = {point.x, point.y, point.z};
  const float dir[3] = {direction.x, direction.y, direction.z};
  // The pose turns by the angle itself: the fold rotation takes pi less it.
  zmatrix3d pose = placement;
  framedesignpose(nullptr, design, ax, pt, kPi - angle, dir, distance, frame, &pose);
}

// A design outside a tear group (number 0) stands for itself. Otherwise the group's designs come
// in the order of the model's design list, restricted to those that are their own master, so the
// design passed in can be absent from the result.
std::vector<zfolddesign*> groupdesigns(zdoc_tag* doc, zfolddesign* design) {
  std::vector<zfolddesign*> out;
  if (design->teargroup == 0 || doc->foldmodel == nullptr) {
    out.push_back(design);
    return out;
  }
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && ownmaster(d)) out.push_back(d);
  return out;
}

// Brings an angle into the range above -pi up to and including pi, so -180 degrees becomes 180 and
// 210 degrees becomes -150. Stored fold and bend angles are offset by pi, which is why sums such
// as value + pi pass through here before they are compared with zero.
float normalised(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

// Only the first value differs between the held and the applied state; the other two are copied
// from the fold into both, so playing the entry leaves them alone. The entry goes to the end of
// the frame's list because order matters to the readers: readpeelframe looks at the first fold
// entry and classifytearchain follows the sequence.
void addfoldentry(zfolddesign* design, zfold* fold, float held, float apply, z3dchange* frame) {
  z3dchangefold* e = newchangefold();
  e->fold = fold;
  e->design = design;
  e->values[0] = apply;
  e->held[0] = held;
  e->values[1] = e->held[1] = fold->angle2;
  e->values[2] = e->held[2] = fold->value3;
  z3dchangefold** tail = &frame->folds;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
}

// A curve entry for a face that has bend data; others take none.
void addcurveentry(zfolddesign* design, zfoldface* face, float length, z3dchange* frame, float p, float q, float r,
                   float w1, float w2, bool direction) {
  addbendchange(design, face, length, frame, p, q, r, w1, w2, direction);
}

}  // namespace

// The frames of one chain step: the fold before the face opens, the face
// curls when it curls, the fold after it starts to turn. The last frame
// written, or none when the step has no fold to turn.
z3dchange* tearstepframes(zTearAwayAnimData* t, z3danimation* anim, z3dchange* previous, int a, int b, int i) {
  const int n = t->chainlength;
  zfolddesign* g = t->design;
  zfoldface* face = t->chain[i].face;
  // The first step of a run has no fold before it to ease. In a chain with two runs this also
  // holds for the first step of the second run, since a is then the index at which that run
  // begins.
  zfold* fprev = i > a ? t->chain[i - 1].fold : nullptr;
  // The last face of a run has a fold to turn only when the chain ends in a fold or a narrow strip
  // lies inside it. Otherwise the step writes nothing and the piece goes straight on to its
  // move-away frame.
  zfold* fnext = i < b || t->chainend != 0 || t->narrowinside != 0 ? t->chain[i].fold : nullptr;
  if (fnext == nullptr) return nullptr;
  // A fold first opens to h, the peel plus the whole curl, and the next step eases it from h to e,
  // the plain peel. With peel and curl both 30 degrees, e is 150 and h is 150 + 60 = 210, wrapped
  // to -150. Both steps must work out h alike, or the fold would jump between them.
  const float e = normalised((180.0f - t->peelangle) * kDegree);
  float c = t->curlangle * kDegree;
  float gang = 2 * c;
  const float h = normalised(e + gang);
  const bool narrowlast = t->narrowinside != 0 && i == b;
  float turn = gang;
  if (narrowlast) {
    gang = c;
    turn = 1.75f * c;
    c = 0.75f * c;
  } else if (t->narrowinside == 0 && t->chainend == 0 && i + 2 == n) {
    // This is the last step that writes frames when the chain ends in a plain face. Its travelling
    // curl may not exceed what the final turn leaves room for: with turn 0 and c 45 degrees, u is
    // 90 - 22.5 = 67.5, so gang drops from 90 to 67.5 while the first frame still bends by 90.
    // With c 30, u is 75 and the 60 stays.
    const float u = t->turnangle * kDegree + kPi / 2 - c / 2;
    if (gang > u) {
      turn = gang;
      gang = u;
    }
  }
  const float d = stepduration(t, i);
  const bool curling = c > 1e-5f && t->chain[i].curl != 0 && face != nullptr && face->benddata != nullptr;
  // The curve entries measure the curl from the far side of the bend, so
  // they need the face's bend length; the curl keeps within 0.6 of it.
  const float length = face != nullptr && face->benddata != nullptr ? std::fabs(face->benddata->width) : 0.0f;
  // The curl is at least 1 wide and at most 0.6 of the bend length: a curl size of 8 on a face 10
  // long becomes 6. A face without bend data has length 0 and takes the curl size as it is.
  const float w = std::fmax(1.0f, length > 0.0f ? std::fmin(t->curlsize, 0.6f * length) : t->curlsize);
  // The curve entries run from the side of the bend the tear comes from.
  const bool direction = i == a || curlflagfor(t, b, i, bendreferencefold(g, face), fnext);
  // The run's first face has no earlier step to set it flat, so its flat entry goes into the frame
  // before the run. Later faces get theirs at the end of the step before them.
  if (i == a) {
    addcurveentry(g, face, length, previous, 0, 0, 0, 1, 2.0f, direction);
    if (t->curlback != 0) {
      const float k = t->curlbacksize > 0.0f ? t->curlbacksize : w;
      // The face is bent backwards by at least 40 degrees and then laid flat again before the real
      // curl. The negative angle is what readpeelframe later recognises as a curl-back. The two
      // frames last 2 and 0.5 step units, the 2.5 that totaltearduration adds for a run.
      z3dchange* back = newframe(anim, &anim->ahead);
      back->duration = 2 * t->stepunit;
      addcurveentry(g, face, length, back, 0, -std::fmax(turn, 0.6981316f), 0, 1, k, direction);
      z3dchange* flat = newframe(anim, &anim->ahead);
      flat->duration = t->stepunit * 0.5f;
      addcurveentry(g, face, length, flat, 0, 0, 0, 1, k, direction);
      previous = flat;
    }
  }
  float d1 = 0.0f, mainduration = d;
  // A curling step is split in three: half a step unit to start the curl, the rest for its travel,
  // and one unit for running out. stepduration gives an ordinary step at least 2.6 units, so at
  // least 1.1 remain for the travel. The shortened last step before a strip has 0.45 * 2.6 = 1.17
  // units and no run-out, which leaves 0.67.
  if (curling) {
    d1 = i < b || (!narrowlast && t->chainend == 0) ? t->stepunit : 0.0f;
    mainduration = t->stepunit * 0.5f;
  }
  z3dchange* last = newframe(anim, &anim->ahead);
  last->duration = mainduration;
  if (mainduration > 0.0f) {
    if (curling) addcurveentry(g, face, length, last, 0, turn, 0, 1, w, direction);
    if (fprev != nullptr) addfoldentry(g, fprev, h, e, last);
  }
  if (curling && (i < b || t->narrowinside != 0 || t->chainend != 0)) {
    // The curl crosses the face by shifting the two positions of the bend. With length 20 and w 8
    // they go from 1 and 8 in the first frame to 12 and 19 here, then to 18 and 19 in the run-out
    // frame, where the middle angle falls to 0 and c stays in the first angle.
    z3dchange* curl = newframe(anim, &anim->ahead);
    curl->duration = d - t->stepunit * 0.5f - d1;
    addcurveentry(g, face, length, curl, c, gang, 0, length - w, length - 1, direction);
    last = curl;
    if (!narrowlast) {
      z3dchange* more = newframe(anim, &anim->ahead);
      more->duration = d1;
      addcurveentry(g, face, length, more, c, 0, 0, length - 2, length - 1, direction);
      last = more;
    }
  }
  if (!narrowlast) {
    // The angle depends on what follows. A middle fold takes h. A fold that ends the chain takes
    // the turn angle less 180 degrees, which analysetearaway undoes when it reads the turn back.
    // Before a plain last face it is the turn less 90 degrees and half of c: turn 0 and c 30 give
    // -105.
    float angle = h;
    if (t->chainend != 0 && i == b) angle = t->turnangle * kDegree - kPi;
    else if (t->chainend == 0 && i >= b - 1) angle = t->narrowinside != 0 ? h - c / 2 : t->turnangle * kDegree - kPi / 2 - c / 2;
    addfoldentry(g, fnext, fnext->angle, angle, last);
  }
  // A chain that ends in a fold gets no move-away frame, so turning that last fold plays the part
  // of the move and takes its duration.
  if (t->chainend != 0 && i == b) last->duration = t->moveduration;
  // The next face starts flat as this step ends, ready to curl in its own.
  if (i < b && t->curlangle > 1e-5f && i + 1 < n) {
    zfoldface* next = t->chain[i + 1].face;
    const float nextlength = next != nullptr && next->benddata != nullptr ? std::fabs(next->benddata->width) : 0.0f;
    const bool nextdirection =
        i + 1 == a || curlflagfor(t, b, i + 1, bendreferencefold(g, next), t->chain[i + 1].fold);
    addcurveentry(g, next, nextlength, last, 0, 0, 0, 1, 2.0f, nextdirection);
  }
  return last;
}

void recountframes(z3danimation* a) { countanimframes(a); }

// Frees the chain array alone; the faces and folds it points to belong to the design. The array
// has to come from the malloc family. Clearing the pointer lets the function be called twice on
// one record.
void cleartearawaydata(zTearAwayAnimData* t) {
  if (t == nullptr) return;
  std::free(t->chain);
  t->chain = nullptr;
}

void iClearTearAwayAnim_impl(zTearAwayAnimData* t) { cleartearawaydata(t); }

// The extent of the face along dir, taken from its line edges only; other edge types are skipped.
// A face without an outline returns a large negative number, which the callers treat as no width:
// setcurlflags raises it to 0 and stepduration gives such a step no time.
float facespan(const zfoldface* face, const float dir[2]) {
  if (face == nullptr || face->outlineitems == nullptr) return -1e10f;
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    for (const float p : {g.startx * dir[0] + g.starty * dir[1], g.endx * dir[0] + g.endy * dir[1]}) {
      lo = std::fmin(lo, p);
      hi = std::fmax(hi, p);
    }
  }
  return hi - lo;
}

// The width comes from the best source at hand: the bend data, else the distance between the folds
// on either side, else the extent along the tear direction. For a fold from (0, 0) to (0, 10) and
// a next fold with its reference point at (25, 4), the middle case gives |25 * 10 - 4 * 0| / 10 =
// 25.
float chainfacewidth(const zTearAwayAnimData* t, int i) {
  if (t->chain == nullptr || i < 0 || i >= t->chainlength) return 0.0f;
  const ztearchainentry& e = t->chain[i];
  if (e.face != nullptr && e.face->benddata != nullptr) return std::fabs(e.face->benddata->width);
  const zfold* before = i > 0 ? t->chain[i - 1].fold : nullptr;
  const zfold* after = e.fold;
  if (before != nullptr && after != nullptr) {
    const float dx = before->end[0] - before->start[0], dy = before->end[1] - before->start[1];
    const float l = std::hypot(dx, dy);
    return l > 0.0f ? std::fabs((after->refpoint[0] - before->start[0]) * dy - (after->refpoint[1] - before->start[1]) * dx) / l
                    : 0.0f;
  }
  return facespan(e.face, t->teardirection);
}

float stepduration(const zTearAwayAnimData* t, int i) {
  if (t->chain == nullptr || i < 0 || i >= t->chainlength) return 0.0f;
  const float width = chainfacewidth(t, i);
  if (width < 1.005f) return 0.0f;
  const float share = t->tearlength > 0.0f ? std::fmin(width / t->tearlength, 1.0f) : 1.0f;
  float d = std::fmax(2.6f * t->stepunit, t->stepspan * share);
  if (t->chainend == 0) {
    if (t->narrowinside != 0) {
      // With a strip inside the chain this picks the last step of each of the two runs; those
      // steps have no run-out frame and need less time.
      if (i + 1 == t->firstrun || i + 2 == t->chainlength) d *= 0.45f;
    } else if (i + 2 == t->chainlength) {
      // The last written step also carries the piece's final turn, so it gets extra time in
      // proportion: turn 0 adds (0 + 45) / 90 = half a step unit. Turns of -45 degrees and below
      // add nothing.
      const float add = (t->turnangle * kDegree + kPi / 2 - kPi / 4) * t->stepunit / (kPi / 2);
      if (add > 0.0f) d += add;
    }
  } else if (i + 1 == t->chainlength && t->curlangle < 1e-5f) {
    return 0.0f;
  }
  return d;
}

// Marks the faces that can curl and judges the chain by their share of its width. Widths of 10, 60
// and 30 with only the 60 curling give 60 percent: above 15, so curls is set, but not above 85, so
// mostlycurls is not. With create false the design itself is left untouched, as the analysis
// needs.
int setcurlflags(zTearAwayAnimData* t, bool create) {
  if (t == nullptr || t->chain == nullptr || t->chainlength <= 0) return 0;
  float whole = 0.0f, curling = 0.0f;
  for (int i = 0; i < t->chainlength; ++i) {
    ztearchainentry& e = t->chain[i];
    const float width = std::fmax(0.0f, chainfacewidth(t, i));
    whole += width;
    // Only a face with bend data can take a curl, and only one wide enough
    // to make a step of its own.
    e.curl = e.face != nullptr && e.face->benddata != nullptr && width >= 1.005f ? 1 : 0;
    if (e.curl == 0) continue;
    curling += width;
    // A face that already has a bend record keeps it. In a new one the three angles are pi, which
    // stands for flat here: the readers add pi and test the normalised sum against zero. The first
    // two values stay 0 from calloc.
    if (create && e.face->bendrecord == nullptr) {
      float* b = static_cast<float*>(std::calloc(5, sizeof(float)));
      b[2] = b[3] = b[4] = kPi;
      e.face->bendrecord = b;
    }
  }
  t->curls = whole > 0.0f && curling > 0.15f * whole ? 1 : 0;
  t->mostlycurls = whole > 0.0f && curling > 0.85f * whole ? 1 : 0;
  return t->mostlycurls;
}

// Of the folds that border the face, the one whose line passes nearest the start of the bend. A
// fold of no length is measured from its start point instead, and on a tie the earlier fold in the
// list stays. The design's folds are chained through masterlink, not next.
zfold* bendreferencefold(const zfolddesign* design, const zfoldface* face) {
  if (design == nullptr || face == nullptr || face->benddata == nullptr) return nullptr;
  const zbentface* b = face->benddata;
  zfold* best = nullptr;
  float bestd = 1e30f;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
    const float l = std::hypot(dx, dy);
    const float d = l > 0.0f ? std::fabs((b->start[0] - f->start[0]) * dy - (b->start[1] - f->start[1]) * dx) / l
                             : std::hypot(b->start[0] - f->start[0], b->start[1] - f->start[1]);
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  return best;
}

float totaltearduration(const zTearAwayAnimData* t) {
  float sum = 0.0f;
  for (int i = 0; i < t->chainlength; ++i) sum += stepduration(t, i);
  // A chain with a strip inside curls back once per run, as the first step of each run writes its
  // own pair of frames. At stepunit 0.7 that is 1.75 for one run and 3.5 for two.
  if (t->curlback != 0) sum += t->stepunit * 2.5f * (t->narrowinside != 0 ? 2 : 1);
  return sum;
}

// Fits the steps to the wanted total time. The 0.06 taken off is the time of the switch, either
// two frames of 0.03 or one of 0.06, and the steps keep at least 0.4. A total of 10 with totaltime
// 5.06 halves both values; scaling them together keeps the proportions between steps. A total of
// zero changes nothing.
void scaletearsteps(zTearAwayAnimData* t) {
  for (int k = 0; k < 3; ++k) {
    const float total = totaltearduration(t);
    if (!(total > 0.0f)) return;
    const float f = std::fmax(t->totaltime - 0.06f, 0.4f) / total;
    t->stepunit *= f;
    t->stepspan *= f;
  }
}

// When several faces of the chain are narrow the last one wins; -1 means there is none.
int thinfaceindex(const zTearAwayAnimData* t) {
  int found = -1;
  for (int i = 0; i < t->chainlength; ++i)
    if (t->chain[i].face != nullptr && narrowface(t->chain[i].face)) found = i;
  return found;
}

// Counts the faces whose third axis points up within about 18 degrees, the angle whose cosine is
// 0.95.
float upfacingarea(const zfolddesign* d) {
  float sum = 0.0f;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->facetransform.m[8] > 0.95f) sum += facearea(f);
  return sum;
}

// The first design of the tear group in list order that is its own master. Without a group or a
// model it falls back to the design's master, or to the design itself.
zfolddesign* groupleader(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return nullptr;
  if (design->teargroup != 0 && doc != nullptr && doc->foldmodel != nullptr)
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
      if (d->teargroup == design->teargroup && ownmaster(d)) return d;
  return design->masterp != nullptr ? design->masterp : design;
}

// At rest the design with tearpart 0 shows and the others are hidden; with rest false it is the
// other way round. This sets the live flags, while addgroupentries writes the same two states into
// frames.
void setgroupinvisible(zdoc_tag* doc, zfolddesign* design, bool rest) {
  for (zfolddesign* d : groupdesigns(doc, design)) d->invisible = rest != (d->tearpart == 0) ? 1 : 0;
}

// Used in pairs, a rest frame followed by a torn one. Each lasts 0.03, so the pair takes the same
// 0.06 as the single switch frame of a tear that continues another.
void addgroupentries(zdoc_tag* doc, zfolddesign* design, z3dchange* frame, bool torn) {
  frame->duration = 0.03f;
  for (zfolddesign* q : groupdesigns(doc, design)) {
    z3dchangedesign* e = newdesignnode(q, frame);
    e->invisible = torn ? (q->tearpart == 0 ? 1 : 0) : (q->tearpart > 0 ? 1 : 0);
  }
}

namespace {

// A later tear of the group that continued from the removed one switched
// with a short frame naming only its piece; without the earlier tear it
// needs the group's rest and switch frames of its own again.
void restoreswitchframes(zdoc_tag* doc, z3danimation* a, zfolddesign* g) {
  if (g == nullptr || g->teargroup == 0) return;
  for (z3dchange* r = a->ahead; r != nullptr && r->next != nullptr; r = r->next) {
    // The frame sought has the shape iMakeTearAwayAnim_impl gives to a continued tear: exactly one
    // design entry, a duration of 0.06, and a later frame after it. Frames holding more than that
    // are passed over.
    if (r->designs == nullptr || r->designs->next != nullptr || r->blockrecord != nullptr || r->saved2 != nullptr ||
        std::fabs(r->duration - 0.06f) > 0.001f)
      continue;
    const zfolddesign* q = r->designs->design;
    if (q == nullptr || q->teargroup != g->teargroup || q->tearpart <= 0) continue;
    z3dchange* after = r->next;
    z3dchange* added = nullptr;
    // The found frame r is reused as the rest frame, and the torn frame is built on a separate
    // list to follow it. The order becomes r, torn, the moved fold and curve entries if there were
    // some, and then the frames that came after r.
    z3dchange* torn = newframe(a, &added);
    addgroupentries(doc, g, torn, true);
    // The switch frame's fold and curve entries keep their own step.
    if (r->folds != nullptr || r->curves != nullptr) {
      z3dchange* moved = newframe(a, &added);
      moved->folds = r->folds;
      moved->curves = r->curves;
      moved->duration = r->duration;
      // The entries now belong to the moved frame. Clearing them here keeps the two frames from
      // owning the same lists.
      r->folds = nullptr;
      r->curves = nullptr;
    }
    while (z3dchangedesign* e = r->designs) {
      r->designs = e->next;
      e->next = nullptr;
      releasechangedesign(&e);
    }
    addgroupentries(doc, g, r, false);
    r->next = added;
    z3dchange* tail = added;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = after;
    setgroupinvisible(doc, g, true);
    return;
  }
}

}  // namespace

// Returns 0 when there was nothing to remove, 2 when other frames remain and 3 when the animation
// had nothing else and was freed.
int removetearframes(zdoc_tag* doc, zTearAwayAnimData* t) {
  if (doc == nullptr || doc->foldmodel == nullptr || t->animpresent == 0) return 0;
  z3danimation* a = findanimation(doc, 0);
  if (a == nullptr) return 0;
  doc->foldmodel->curanim = a;
  // Standing one frame before the tear puts the change that leads into its first frame at the head
  // of the ahead list. For a tear over frames 5 to 9 it goes to frame 4 and drops five changes. A
  // tear starting at frame 1 has no frame before it, so counting starts there.
  const int start = t->startframe > 1 ? t->startframe - 1 : t->startframe;
  const int count = t->endframe - start;
  gotoframe(doc, start);
  for (int k = 0; k < count && a->ahead != nullptr; ++k) {
    z3dchange* r = a->ahead;
    a->ahead = r->next;
    r->next = nullptr;
    freechange(&r);
  }
  // A tear with switch frames of its own has just taken them away, so a later tear of the same
  // group that relied on them must get its own.
  if (t->continues == 0) restoreswitchframes(doc, a, t->design);
  recountframes(a);
  if (a->framecount > 1) return 2;
  freeanimation(doc, a);
  doc->foldmodel->curanim = nullptr;
  return 3;
}

namespace {

// The chain of faces the tear runs through, from the start face. A design
// torn before, whose narrow strip is its last face, starts again on that
// strip; the tear state tells the path search how to find the far end (from
// the faces the earlier tear moved).
void buildtearchain(zdoc_tag* doc, zTearAwayAnimData* t, int faces) {
  zfolddesign* g = t->design;
  zfoldface* strip = lastsliverface(g);
  // Here replacesframes still holds the result of tearstate, which inittearaway must therefore set
  // before it calls this. The start point is moved inside the strip so that the path search begins
  // on that face.
  if (strip != nullptr && strip->next == nullptr && faces >= 2 && t->replacesframes > 0) {
    zcoord_tag inside{};
    findinsidepointchain(strip->outlineitems, &inside);
    t->startface = strip;
    t->startpoint[0] = inside.x;
    t->startpoint[1] = inside.y;
  }
  if (t->startface == nullptr) return;
  t->endmode = t->replacesframes;
  findtearpath(doc, t);
}

}  // namespace

// Returns 1 when the record is ready, 0 for missing input, 2 when no chain was found and the
// design covers more than three quarters of its leader's upward area, and 4 when a frame of the
// animation scales to fit.
int inittearaway(zdoc_tag* doc, int mode, zTearAwayAnimData* t) {
  if (doc == nullptr || doc->foldmodel == nullptr || t == nullptr || t->design == nullptr) return 0;
  zfolddesign* g = t->design;
  int faces = 0;
  for (const zfoldface* f = g->facelist; f != nullptr; f = f->next) ++faces;
  t->replacesframes = static_cast<int16_t>(tearstate(doc, g));
  if (t->chain == nullptr) buildtearchain(doc, t, faces);
  if (t->chain == nullptr || t->chainlength <= 0) {
    zfolddesign* leader = groupleader(doc, g);
    int lfaces = 0;
    for (const zfoldface* f = leader->facelist; f != nullptr; f = f->next) ++lfaces;
    if (faces > 1 && lfaces > 1 && upfacingarea(g) > 0.75f * upfacingarea(leader)) return 2;
  }
  if (z3danimation* a = findanimation(doc, 0)) {
    if (a->frametable != nullptr)
      for (int k = 1; k <= a->framecount; ++k)
        if (a->frametable[k].scaletofit != 0) return 4;
  }
  t->narrowindex = -1;
  // Without a usable chain the design leaves in one piece: nothing peels, and the frames hold just
  // the switch and the move.
  t->wholepiece = ((t->chainlength <= 1 && faces >= 2 && t->chainend == 0) || t->chain == nullptr) ? 1 : 0;
  t->middlenarrow = 0;
  t->chainend = t->chainend;
  t->moveinvisible = 0;
  t->stepunit = 0.7f;
  t->curlangle = 30.0f;
  t->stepspan = (t->chainlength * 0.6f + 1.3f) * 1.3f;
  // The estimate plus the 0.06 switch goes up to a whole number, except when it is less than about
  // 0.1 above one: 4.3 gives floor(5.26) = 5.
  t->totaltime = std::floor(totaltearduration(t) + 0.06f + 0.9f);
  const float step = doc->unitscale > 1.0f ? 6.35f : 1.0f;
  if (t->chainend != 0) {
    t->movedistance = 0.0f;
  } else {
    zfolddesign* leader = groupleader(doc, g);
    float size = 0.0f;
    for (const zfoldface* f = leader->facelist; f != nullptr; f = f->next)
      if (f->outlineitems != nullptr) {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
          if (i->type != ITEM_LINE) continue;
          const zgeomline& q = asline(i)->geom;
          x0 = std::fmin(x0, std::fmin(q.startx, q.endx));
          x1 = std::fmax(x1, std::fmax(q.startx, q.endx));
          y0 = std::fmin(y0, std::fmin(q.starty, q.endy));
          y1 = std::fmax(y1, std::fmax(q.starty, q.endy));
        }
        size = std::fmax(size, std::fmax(x1 - x0, y1 - y0));
      }
    const float v = std::fmax(t->tearlength * (t->wholepiece != 0 ? 0.18f : 0.1f), 0.28f * size);
    // The distance is rounded up to a multiple of step: 12.3 becomes 13 with a step of 1, and 12.7
    // with a step of 6.35, since 12.3 / 6.35 + 0.99 is cut to 2.
    t->movedistance = static_cast<float>(static_cast<int>(v / step + 0.99f)) * step;
  }
  t->moveduration = 1.0f;
  t->turnangle = 0.0f;
  t->movedirection = 0.0f;
  if (t->wholepiece != 0) {
    t->curlsize = t->peelangle = t->curlangle = 0.0f;
    t->curls = t->animpresent = t->replacesframes = t->curlback = 0;
    t->totaltime = 0.0f;
    t->stepcount = 0;
    t->startframe = t->endframe = 0;
    t->narrowindex = -1;
    t->moveduration = 3.0f;
  } else {
    t->peelangle = 30.0f;
    t->curlangle = 30.0f;
    // The curl size is 16 percent of the mean tear length per face, rounded up to the step: a tear
    // of 300 over 4 faces gives 12.
    const float l = t->chainlength > 0 ? t->tearlength * 0.16f / t->chainlength : 0.0f;
    t->curlsize = static_cast<float>(static_cast<int>(l / step + 0.99f)) * step;
    t->stepcount = t->chainlength;
  }
  // What an earlier tear-away of the design left in the animation.
  analysetearaway(mode, doc, t);
  if (t->curls == 0) t->curlangle = 0.0f;
  return 1;
}

int iMakeTearAwayAnim_impl(zdoc_tag* doc, zTearAwayAnimData* t) {
  if (doc == nullptr || doc->foldmodel == nullptr || t == nullptr || t->design == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  zfolddesign* g = t->design;
  const int n = t->chainlength;
  // A chain is the design's own faces and folds; any other is refused.
  if (n < 0 || (n > 0 && t->chain == nullptr)) return 0;
  // The frames will hold these face and fold pointers, so each is looked up in the design's own
  // lists before anything is changed. A missing fold is accepted, a missing face is not.
  for (int i = 0; i < n; ++i) {
    bool face = false, fold = t->chain[i].fold == nullptr;
    for (const zfoldface* f = g->facelist; f != nullptr && !face; f = f->next) face = f == t->chain[i].face;
    for (const zfold* f = g->foldlist; f != nullptr && !fold; f = f->masterlink) fold = f == t->chain[i].fold;
    if (!face || !fold) return 0;
  }
  linkpiecemates(doc, g);
  if (t->wholepiece == 0) {
    const int k = t->narrowindex < 0 ? n : n - 2 + (t->middlenarrow == 0 ? 1 : 0);
    // Half a degree passes the 1e-5 curl test in tearstepframes, so even a tear of one step
    // without a set curl writes curl entries, and those are what tearstate looks for.
    if (k <= 1 && t->curlangle <= 1e-5f && n > 0 && t->chain != nullptr && t->chain[0].curl != 0) t->curlangle = 0.5f;
    // The narrow face of a chain read afresh.
    int s0 = t->narrowindex;
    if (s0 < 0 && n > 1) s0 = thinfaceindex(t);
    if (s0 >= 0) {
      t->narrowindex = s0;
      // A strip inside the chain parts it in two runs that peel towards
      // it: the first run is the steps before the strip.
      if (s0 > 0 && s0 < n - 1) {
        t->narrowinside = 1;
        t->firstrun = s0;
      } else {
        t->firstrun = 0;
      }
    }
    if (t->deleteonly == 0) setcurlflags(t, true);
    // The curling faces' new bend records need new bends and meshes.
    freedesign3ddata(doc, g);
    refolddesign(doc, g, true);
  }
  // The pieces stand on the intact design as the tear begins; the folds
  // that had to move for it are the switch frame's.
  z3dchangefold* placed = nullptr;
  placetearpieces(doc, g, t->continues == 0, &placed);
  // The pose right after the pieces are placed. Going to other frames below can change the live
  // pose, so this copy is what the old entries are re-expressed against and what is put back.
  const zmatrix3d saved = g->basefacep != nullptr ? g->basefacep->facetransform : g->transform;
  calcftfolds(doc, g, g->foldlist);
  if (t->deleteonly != 0) {
    // These entries would have passed to the switch frame. Deleting writes no such frame, so they
    // are released here.
    while (placed != nullptr) {
      z3dchangefold* e = placed;
      placed = e->next;
      releasechangefold(&e);
    }
    return removetearframes(doc, t);
  }
  // Where the piece leaves from and which way it goes.
  zfoldface* f = n > 0 && t->chain != nullptr ? t->chain[n - 1].face : g->basefacep;
  if (f == nullptr) f = g->facelist;
  zpt3 q0{0, 0, 0}, n0{0, 0, 1}, q1{1, 0, 0}, dummy{};
  if (f != nullptr) {
    // A chain torn from a strip inside it ends in a whole face: the piece
    // turns about a point inside that face rather than the tear's end.
    float from[2] = {t->endpoint[0], t->endpoint[1]};
    if (t->narrowinside != 0 && f->outlineitems != nullptr) {
      zcoord_tag inside{};
      findinsidepointchain(f->outlineitems, &inside);
      from[0] = inside.x;
      from[1] = inside.y;
    }
    // Two points on the face, one step apart along the tear direction, give that direction in
    // space. Its cross product with the face normal is the axis the piece turns about.
    getfacepoint3d(g, f, from, &q0, &n0);
    const float p1[2] = {from[0] + t->teardirection[0], from[1] + t->teardirection[1]};
    getfacepoint3d(g, f, p1, &q1, &dummy);
  }
  const zpt3 x = unit(sub(q1, q0), 1e-6f);
  zpt3 axis = unit(cross(x, n0), 1e-7f);
  const float m = t->movedirection * kDegree;
  // A move direction of 0 goes straight along the face normal and 90 degrees goes along the tear.
  // readtearmove recovers the angle from the same two components.
  zpt3 dir = unit({n0.x * std::cos(m) + x.x * std::sin(m), n0.y * std::cos(m) + x.y * std::sin(m),
                   n0.z * std::cos(m) + x.z * std::sin(m)},
                  1e-7f);
  zmatrix3d base = f != nullptr ? f->facetransform : g->transform;
  if (t->stepunit <= 0.0f) t->stepunit = 0.7f;
  const float quotient = (60.0f - t->curlangle) / 35.0f;
  // Curls under 25 degrees get a longer step unit: 30 degrees gives 30 / 35, below 1, so 0.7,
  // while 0 degrees gives 0.7 * 60 / 35 = 1.2. Both step values are set afresh before scaling, so
  // scaling from an earlier call does not build up.
  t->stepunit = quotient > 1.0f ? 0.7f * quotient : 0.7f;
  t->stepspan = (n * 0.6f + 1.3f) * 1.3f;
  if (t->wholepiece == 0) scaletearsteps(t);
  z3danimation* anim = findanimation(doc, 0);
  if (anim == nullptr) anim = newanimation(doc, 0);
  if (anim->framecount == 0) anim->framecount = 1;
  makeanimcurrent(doc);
  s->curanim = anim;
  if (t->replacesframes != 0 && t->startframe > 0) {
    // The earlier tear-away's frames give way to the new ones.
    const int a0 = t->startframe > 1 ? t->startframe - 1 : t->startframe;
    const int c = t->endframe - a0;
    gotoframe(doc, a0);
    // The frames kept were written for where the piece stood then.
    reexpressentries(anim, g, saved);
    if (g->basefacep != nullptr) {
      g->basefacep->facetransform = saved;
      base = saved;
    }
    for (int k = 0; k < c && anim->ahead != nullptr; ++k) {
      z3dchange* r = anim->ahead;
      anim->ahead = r->next;
      r->next = nullptr;
      freechange(&r);
    }
  } else if (t->animpresent != 0) {
    reexpressentries(anim, g, saved);
    // With no earlier tear to replace, the new frames go after the last existing one.
    gotoframe(doc, anim->framecount);
  }
  // The later frames are set aside while the new ones are built on an empty list, and are hooked
  // on again at the end. They have to be put back before the frames are counted.
  z3dchange* kept = anim->ahead;
  anim->ahead = nullptr;
  if (t->continues == 0) addgroupentries(doc, g, newframe(anim, &anim->ahead), false);
  z3dchange* f1 = newframe(anim, &anim->ahead);
  if (t->continues != 0) {
    // A continued tear shows just its own piece, since the group was switched by the earlier tear.
    // The lone entry and the 0.06 are the shape restoreswitchframes searches for.
    f1->duration = 0.06f;
    newdesignnode(g, f1)->invisible = 0;
  } else {
    addgroupentries(doc, g, f1, true);
  }
  if (placed != nullptr) {
    // The switch frame takes ownership of the fold entries from placetearpieces, behind those it
    // may already hold.
    z3dchangefold** end = &f1->folds;
    while (*end != nullptr) end = &(*end)->next;
    *end = placed;
  }
  std::vector<zfolddesign*> moving;
  if (t->wholepiece != 0) {
    // The piece, the pieces lying on it that leave with it, and their mean
    // downward normal: they lift off as a whole.
    dir = {0, 0, 1};
    companionpieces(doc, g, anim, &moving, &dir);
    // A design of no tear group still leaves, alone.
    if (moving.empty()) moving.push_back(g);
    axis = {1, 0, 0};
  } else if (n > 0 && t->chain != nullptr) {
    z3dchange* last = f1;
    // last moves on only when a step wrote frames. The next step needs it, as the first step of a
    // run puts its face's flat entry into the frame before it.
    const auto step = [&](int a, int b, int i) {
      if (z3dchange* r = tearstepframes(t, anim, last, a, b, i)) last = r;
    };
    // With 7 faces and the strip at index 3, the first run covers 0 to 2 and the second 3 to 5.
    // Face 6 gets no step: it is the whole face the piece turns on when it moves away.
    if (t->narrowinside != 0 && t->firstrun > 0) {
      for (int i = 0; i < t->firstrun; ++i) step(0, t->firstrun - 1, i);
      for (int i = t->firstrun; i <= n - 2; ++i) step(t->firstrun, n - 2, i);
    } else {
      for (int i = 0; i < n; ++i) step(0, n - 1, i);
    }
  }
  if (t->chainend == 0) {
    z3dchange* w = newframe(anim, &anim->ahead);
    // Without a strip inside the chain the turn angle already went into the last fold's angle in
    // tearstepframes, so turning the piece here as well would count it twice.
    const float turn = t->narrowinside != 0 ? t->turnangle * kDegree : 0.0f;
    if (t->wholepiece != 0) {
      for (zfolddesign* d : moving) {
        const zmatrix3d own = d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
        addrotateddesignentry(d, q0, axis, turn, dir, t->movedistance, w, own);
      }
    } else {
      addrotateddesignentry(g, q0, axis, turn, dir, t->movedistance, w, base);
    }
    if (t->moveinvisible != 0)
      for (z3dchangedesign* e = w->designs; e != nullptr; e = e->next) e->invisible = 1;
    w->duration = t->moveduration;
  }
  z3dchange** tail = &anim->ahead;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = kept;
  recountframes(anim);
  // The designs the piece's mates hold go along with it in every frame.
  posesattachedinframes(doc, anim, g);
  if (t->continues == 0) setgroupinvisible(doc, g, true);
  return 1;
}

// Joins the behind list to the end of the ahead list and moves the first change with the given
// duration to the front. Even when none matches and 0 is returned, behind has been emptied into
// ahead.
int takestartpose(z3danimation* a, uint32_t bits) {
  if (a == nullptr) return 0;
  z3dchange** tail = &a->ahead;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = a->behind;
  a->behind = nullptr;
  for (z3dchange** slot = &a->ahead; *slot != nullptr; slot = &(*slot)->next) {
    uint32_t b = 0;
    // The duration is compared by its bit pattern, so only exactly the same float matches and
    // nearly equal ones do not.
    std::memcpy(&b, &(*slot)->duration, sizeof b);
    if (b != bits) continue;
    z3dchange* r = *slot;
    *slot = r->next;
    r->next = a->ahead;
    a->ahead = r;
    return 1;
  }
  return 0;
}

// Finds the place where the design is hidden by one change and shown by the very next one, the
// mark left by the rest and torn frames. If the third change hides it and the fourth shows it, the
// result is 3, and going to frame 3 puts both changes next in the ahead list. Zero means no such
// pair.
int findtearstart(zdoc_tag* doc, z3danimation* a, bool stay, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr || design == nullptr || a->framecount < 3) return 0;
  // The frame to come back to is the animation's own, whichever animation
  // was current before.
  doc->foldmodel->curanim = a;
  int was = 0;
  getanimframes(doc, &was);
  // From frame 1 the changes lie ahead in playing order, so k numbers them correctly and the
  // entries hold the states still to come.
  gotoframe(doc, 1);
  int remembered = 0, result = 0, k = 1;
  for (const z3dchange* r = a->ahead; r != nullptr && result == 0; r = r->next, ++k)
    for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
      if (e->design != design) continue;
      if (e->invisible != 0) {
        remembered = k;
      } else if (remembered > 0 && k == remembered + 1) {
        result = remembered;
        break;
      }
    }
  gotoframe(doc, stay || result == 0 ? was : result);
  return result;
}

bool grouphastearframes(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0) return false;
  z3danimation* a = findanimation(doc, 0);
  if (a == nullptr) return false;
  zfolddesign* probe = design;
  // The design with tearpart 0 shows at rest and hides when torn, the reverse of the pattern
  // findtearstart looks for, so one of the group's torn pieces is tested in its place.
  if (design->tearpart == 0)
    for (zfolddesign* d : groupdesigns(doc, design))
      if (d->tearpart > 0) probe = d;
  return findtearstart(doc, a, true, probe) > 0;
}

// Goes to the tear's start and drops everything after it, later frames of other origin included.
// The result is 0 for no tear found, 2 when frames remain and 3 when the emptied animation was
// freed.
int removeteardesignframes(zdoc_tag* doc, zfolddesign* design) {
  z3danimation* a = doc != nullptr ? findanimation(doc, 0) : nullptr;
  if (a == nullptr || findtearstart(doc, a, false, design) == 0) return 0;
  freechangelist(&a->ahead);
  recountframes(a);
  if (a->framecount > 1) return 2;
  freeanimation(doc, a);
  doc->foldmodel->curanim = nullptr;
  return 3;
}

// Returns 0 for no tear, 1 for a torn design that has a narrow face and 2 for one that has none.
int tearstate(zdoc_tag* doc, zfolddesign* design) {
  z3danimation* a = doc != nullptr ? findanimation(doc, 0) : nullptr;
  if (a == nullptr || design == nullptr) return 0;
  int first = 0, last = 0, k = 0;
  bool change = false, curl = false;
  for (z3dchange* list : {a->behind, a->ahead})
    for (const z3dchange* r = list; r != nullptr; r = r->next) {
      ++k;
      for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
        if (e->design == design) {
          if (first == 0) first = k;
          last = k;
          if (e->invisible != design->invisible) change = true;
        }
      for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next)
        if (c->design == design && std::fabs(normalised(c->bend[3] + kPi)) > 1e-5f) curl = true;
    }
  // A curl is proof enough. Without one, the visibility must change and the design's entries must
  // reach beyond two neighbouring frames: entries in 3 and 4 alone are just a switch, while 3, 4
  // and 9 count as a tear.
  if (!curl && (!change || last <= first + 1)) return 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (narrowface(f)) return 1;
  return 2;
}

// Steps towards the target frame but applies just the visibility and pose of designs in the same
// tear group; folds, curves and other designs stay as they are. With three changes behind, the
// current frame is 4, and target 2 takes two steps back. Running out of changes ends the walk
// early.
void jumpgroupframes(z3danimation* a, zdoc_tag* doc, zfolddesign* design, int target) {
  if (a == nullptr || doc == nullptr || design == nullptr) return;
  int k = 1;
  for (const z3dchange* r = a->behind; r != nullptr; r = r->next) ++k;
  const bool back = target < k;
  for (int n = 0; n < std::abs(target - k); ++n) {
    z3dchange*& from = back ? a->behind : a->ahead;
    z3dchange*& to = back ? a->ahead : a->behind;
    z3dchange* r = from;
    if (r == nullptr) break;
    for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
      zfolddesign* d = e->design;
      if (d == nullptr || d->teargroup != design->teargroup) continue;
      // Swapping leaves the former state in the entry, so crossing the same change the other way
      // restores it.
      std::swap(e->invisible, d->invisible);
      zmatrix3d& live = d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
      std::swap(e->placement, live);
    }
    from = r->next;
    r->next = to;
    to = r;
  }
}

// Carries the design's stored placements over to a new base pose. Each is followed by the undoing
// of the old pose and then the new one, so an entry equal to old becomes equal to now, and the
// others keep their place relative to it.
void reexpressentries(z3danimation* a, zfolddesign* g, const zmatrix3d& old) {
  if (a == nullptr || g == nullptr || g->basefacep == nullptr) return;
  const zmatrix3d& now = g->basefacep->facetransform;
  bool same = true;
  for (int k = 0; k < 9; ++k) same = same && std::fabs(now.m[k] - old.m[k]) < 1e-5f;
  if (same) return;
  const zmatrix3d c = followedby(inverse3d(old), now);
  for (z3dchange* list : {a->behind, a->ahead})
    for (z3dchange* r = list; r != nullptr; r = r->next)
      for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
        if (e->design == g) {
          e->placement = followedby(e->placement, c);
          e->basefacenumber = g->flagword;
        }
}

// Within a run the flag tells whether the bend starts nearest the fold the step is about to turn;
// a missing bend fold gives false. For the run's last face it depends on how the chain ends
// instead.
bool curlflagfor(const zTearAwayAnimData* t, int last, int index, const zfold* bendfold, const zfold* fold) {
  if (index != last) return bendfold != nullptr && bendfold == fold;
  return t->narrowinside != 0 || t->chainend != 0;
}

void classifytearchain(zTearAwayAnimData* t, const z3danimation* a) {
  t->narrowindex = thinfaceindex(t);
  t->narrowinside = t->narrowindex > 0 && t->narrowindex < t->chainlength - 1 ? 1 : 0;
  t->middlenarrow = t->narrowinside;
  if (t->narrowindex >= 0 || a == nullptr || t->endframe <= t->startframe + 1) return;
  int before = -1, k = 0;
  // With no narrow face in the chain the frames themselves are read, from the tear's start, where
  // the animation must already stand. A fold that comes earlier in the chain than the one before
  // it shows that the tear ran in two parts.
  for (const z3dchange* r = a->ahead; r != nullptr && k < t->endframe - t->startframe - 1; r = r->next, ++k)
    for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
      int place = 0;
      for (int i = 0; i < t->chainlength; ++i)
        if (t->chain[i].fold == e->fold) place = i;
      if (place < before) t->narrowinside = 1;
      before = place;
    }
}

// Returns the frame where the tear of q starts, or 0. In a fresh tear frame 2 hides q, frame 3
// shows it and frame 4 turns a fold: v is 2, first and b are 3, e becomes 3 and the result is
// first - 1 = 2. A turn that begins later gives an e above first, which marks a tear that
// continues after another.
int findtearframes(zdoc_tag* doc, z3danimation* a, zfolddesign* q, int* continues, int* wholemove) {
  *continues = 0;
  *wholemove = 0;
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr || q == nullptr) return 0;
  doc->foldmodel->curanim = a;
  gotoframe(doc, 1);
  int v = 0, first = 0, b = 0, m = 0, e = 0, n = 2;
  float saved[3] = {0, 0, 0};
  for (const z3dchange* r = a->ahead; r != nullptr && e == 0; r = r->next, ++n) {
    bool changes = r->folds != nullptr;
    if (!changes && r->curves != nullptr)
      for (int k : {2, 3, 4}) changes = changes || std::fabs(normalised(r->curves->bend[k] + kPi)) > 1e-5f;
    // The limit lets through both switch durations, 0.03 and 0.06.
    const bool shortframe = r->duration < 0.061f;
    if (!changes || (shortframe && n == v + 1))
      for (const z3dchangedesign* d = r->designs; d != nullptr; d = d->next) {
        if (d->design != q) continue;
        const float* tr = d->placement.m + 9;
        const bool moved = b != 0 && std::sqrt((tr[0] - saved[0]) * (tr[0] - saved[0]) +
                                               (tr[1] - saved[1]) * (tr[1] - saved[1]) +
                                               (tr[2] - saved[2]) * (tr[2] - saved[2])) > 0.1f;
        if (d->invisible != 0 && !moved) {
          if (v == 0) v = n;
          continue;
        }
        if (v <= 0) continue;
        if (n == v + 1) first = n;
        if (shortframe && b == 0) {
          b = n;
          for (int k = 0; k < 3; ++k) saved[k] = tr[k];
        } else if (!shortframe && b != 0 && moved) {
          m = n;
        }
      }
    if (b != 0 && n > b) {
      bool turned = false;
      for (const z3dchangefold* f = r->folds; f != nullptr; f = f->next)
        turned = turned || (f->design == q && std::fabs(f->held[0] - f->values[0]) > 1e-5f);
      for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next) turned = turned || c->design == q;
      if (turned) {
        // A turn straight after the switch dates the tear from the switch itself; a later one
        // dates it from its own frame. If q shifts by more than 0.1 without having turned, it left
        // as a whole, and the tear is dated one frame before the move.
        e = n == b + 1 ? b : n;
      } else if (m > b && n == m) {
        e = m - 1;
        *wholemove = 1;
      }
    }
  }
  if (e > first) {
    *continues = 1;
    return e;
  }
  if (e != 0) return first - 1;
  *continues = first > 0 ? 1 : 0;
  return 0;
}

namespace {

// What the earlier peeling frames show of the curl and of the peel.
struct zpeelreading {
  float curl = 0.0f;      // radians, the whole curl of a face
  float curlsize = 0.0f;
  bool curled = false;
  bool curlback = false;
  int foldframes = 0;     // frames seen holding fold entries
  bool peeled = false;
  float peel = 0.0f;      // radians
};

void readpeelframe(const z3dchange* r, const zfolddesign* g, zpeelreading* p) {
  for (const z3dchangecurve* c = r->curves; c != nullptr && !p->curled; c = c->next) {
    if (c->design != g) continue;
    const float a = normalised(c->bend[2] + kPi), b = normalised(c->bend[3] + kPi), cc = normalised(c->bend[4] + kPi);
    // Only a frame whose middle angle alone is bent shows the full curl, as the first curl frame
    // of a step does. Flat entries and those with a curl under way are skipped.
    if (std::fabs(a) > 1e-5f || std::fabs(cc) > 1e-5f || std::fabs(b) <= 1e-5f) continue;
    // A face curled backwards first is the curl-back, not the curl.
    if (b < -0.04f) {
      p->curlback = true;
      continue;
    }
    p->curl = b;
    p->curled = true;
    if (c->face != nullptr && c->face->benddata != nullptr) {
      const float l = std::fabs(c->face->benddata->width);
      // With a face 20 long and stored positions 1 and 8, this gives 20 - max(1, 12) = 8, the curl
      // width that tearstepframes was given.
      p->curlsize = l - std::fmax(c->bend[0], l - c->bend[1]);
    }
  }
  if (r->folds == nullptr) return;
  ++p->foldframes;
  if (p->foldframes != 2 && p->foldframes != 3) return;
  // The first step's fold already turns by the curl as well; of the next
  // two, the angle nearer a plain peel is the peel.
  const float peel = normalised(kPi - r->folds->values[0]);
  const float plain = 15.0f * kDegree;
  if (!p->peeled || std::fabs(peel - plain) < std::fabs(p->peel - plain)) p->peel = peel;
  p->peeled = true;
}

// How the earlier tear-away's move-away frame took the piece off: its turn
// about the tear's axis through the end point, then a move, split along the
// face normal and the tear direction (whole pieces: its length only).
void readtearmove(int mode, zdoc_tag* doc, z3danimation* a, const z3dchange* moveframe, bool whole,
                  zTearAwayAnimData* t) {
  zfolddesign* g = t->design;
  if (moveframe->designs == nullptr || t->chainlength < 1 || t->chain == nullptr) return;
  zfoldface* face = nullptr;
  if (whole) {
    face = g->basefacep;
  } else {
    const int narrow = thinfaceindex(t);
    face = t->chain[narrow >= 0 ? narrow : t->chainlength - 1].face;
  }
  if (face == nullptr) face = g->facelist;
  if (face == nullptr) return;
  zmatrix3d ref = kIdentity3d;
  // The animation is moved to read poses and is not moved back here; analysetearaway goes to the
  // final frame after this returns.
  gotoframe(doc, t->startframe);
  if (mode == 1) {
    for (const z3dchangedesign* e = a->ahead != nullptr ? a->ahead->designs : nullptr; e != nullptr; e = e->next)
      if (e->design == g) {
        ref = e->placement;
        break;
      }
  } else {
    gotoframe(doc, t->startframe + 1);
    ref = face->facetransform;
  }
  const z3dchangedesign* entry = moveframe->designs;
  const zpt3 q0 = xformflatpt(t->endpoint[0], t->endpoint[1], ref);
  const zpt3 q1 = xformflatpt(t->endpoint[0] + t->teardirection[0], t->endpoint[1] + t->teardirection[1], ref);
  // The face normal as the face point gives it: minus the third column.
  const zpt3 normal{-ref.m[6], -ref.m[7], -ref.m[8]};
  const zpt3 x = unit(sub(q1, q0), 1e-6f);
  const zpt3 tearaxis = unit(cross(x, normal), 1e-7f);
  float axis[3] = {0, 0, 0}, point[3] = {0, 0, 0};
  const float angle = matrixtoaxisangle(followedby(inverse3d(ref), entry->placement), axis, point);
  float turn = 0.0f;
  if (std::fabs(angle) < 1e-5f) {
    turn = t->narrowinside != 0 ? 0.0f : 0.5f * t->curlangle + t->peelangle;
  } else {
    // The move-away turns by minus its turn angle about the tear's axis.
    const float along = axis[0] * tearaxis.x + axis[1] * tearaxis.y + axis[2] * tearaxis.z;
    // The same turn can be reported about either direction of the axis, so the sign is settled by
    // whether the found axis runs with the tear's axis or against it.
    turn = (along > 0.0f ? -angle : angle) / kDegree;
  }
  zpt3 turned{ref.m[9], ref.m[10], ref.m[11]};
  if (std::fabs(angle) >= 1e-5f) {
    const float ta[3] = {tearaxis.x, tearaxis.y, tearaxis.z}, tp[3] = {q0.x, q0.y, q0.z};
    turned = xformpt3d(turned, foldrotation3d(ta, tp, kPi - turn * kDegree));
  }
  // The reference origin is turned first, so what remains between it and the entry's origin is the
  // move alone.
  const zpt3 v = sub({entry->placement.m[9], entry->placement.m[10], entry->placement.m[11]}, turned);
  if (whole) {
    t->movedistance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  } else {
    const float cn = v.x * normal.x + v.y * normal.y + v.z * normal.z;
    const float cx = v.x * x.x + v.y * x.y + v.z * x.z;
    const float length = std::sqrt(cn * cn + cx * cx);
    t->movedistance = length;
    // Parts of 3 along the normal and 4 along the tear give a length of 5 and a direction of about
    // 53 degrees. A move of no length has no direction and is set to 90.
    t->movedirection = normalised(length < 1e-6f ? kPi / 2 : std::atan2(cx, cn)) / kDegree;
    t->turnangle = turn;
  }
  t->moveinvisible = entry->invisible;
  if (t->chainend != 0) t->movedistance = t->movedirection = 0.0f;
}

}  // namespace

void analysetearaway(int mode, zdoc_tag* doc, zTearAwayAnimData* t) {
  t->narrowindex = -1;
  t->startframe = t->endframe = 0;
  t->replacesframes = 0;
  z3dstate* s = doc->foldmodel;
  t->animpresent = s->curanim != nullptr ? 1 : 0;
  if (t->animpresent == 0) {
    setcurlflags(t, false);
    return;
  }
  z3danimation* a = s->curanim;
  int current = 0;
  const int count = getanimframes(doc, &current);
  t->currentframe = current;
  bool entries = false;
  for (const z3dchange* r = a->behind; r != nullptr; r = r->next) entries = entries || r->designs != nullptr;
  if (!entries) setgroupinvisible(doc, t->design, true);
  int continues = 0, whole = 0;
  const int start = a->framecount > 3 ? findtearframes(doc, a, t->design, &continues, &whole) : 0;
  if (start > 0 && t->chainlength >= 1) {
    t->replacesframes = 1;
    gotoframe(doc, start);
    // The frames from the start: the peeling, ended by the move-away frame.
    float summed = 0.0f;
    int end = start, k = start;
    const z3dchange* moveframe = nullptr;
    zpeelreading peel;
    const zfold* lastfold = nullptr;
    if (t->chainend != 0)
      for (int i = 0; i < t->chainlength; ++i)
        if (t->chain[i].fold != nullptr) lastfold = t->chain[i].fold;
    for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) {
      ++k;
      summed += r->duration;
      bool ours = true;
      for (const z3dchangefold* f = r->folds; f != nullptr; f = f->next) ours = ours && f->design == t->design;
      for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next) ours = ours && c->design == t->design;
      // The first change after the start is the switch and holds design entries too, so it must
      // not be taken for the move-away. The next change with design entries ends the tear.
      if (r->designs != nullptr && k > start + 1) {
        t->moveduration = r->duration;
        t->moveinvisible = r->designs->invisible;
        moveframe = r;
        end = k;
        break;
      }
      // Fold or curve entries of another design mean that the tear's own frames have ended.
      if (!ours) break;
      // A chain that ends in a fold ends its tear by turning that fold: the
      // frame holding it ends the run and its angle is the turn.
      if (lastfold != nullptr && k > start + 1) {
        const z3dchangefold* turned = nullptr;
        for (const z3dchangefold* f = r->folds; f != nullptr && turned == nullptr; f = f->next)
          if (f->fold == lastfold) turned = f;
        if (turned != nullptr) {
          t->turnangle = normalised(turned->values[0] - kPi) / kDegree;
          end = k;
          break;
        }
      }
      readpeelframe(r, t->design, &peel);
      end = k;
    }
    // The frames hold the whole curl of a face, twice the angle of the record: 60 degrees read
    // back becomes 30.
    t->curlangle = 0.5f * peel.curl / kDegree;
    if (peel.curlsize > 0.005f) t->curlsize = peel.curlsize;
    if (std::fabs(peel.curl) > 1e-5f) t->curls = 1;
    if (peel.peeled) t->peelangle = peel.peel / kDegree;
    t->curlback = peel.curlback ? 1 : 0;
    t->startframe = start;
    t->endframe = std::min(end, count);
    t->longearlier = start > 2 || end < count ? 1 : 0;
    t->totaltime = std::fmax(0.0f, summed - t->moveduration);
    t->continues = static_cast<int16_t>(continues);
    if (whole != 0) t->wholepiece = 1;
    classifytearchain(t, a);
    // A narrow face of the chain is not peeled; one inside it ends both runs.
    if (t->wholepiece == 0)
      t->stepcount = t->narrowindex < 0 ? t->chainlength : t->chainlength - (t->narrowinside != 0 ? 2 : 1);
    if (moveframe != nullptr) readtearmove(mode, doc, a, moveframe, whole != 0, t);
  }
  setcurlflags(t, false);
  // Kept where it was, else at the earlier tear-away, else at the end where
  // the new one will go.
  gotoframe(doc, mode == 1 ? current : t->startframe > 0 ? t->startframe : count);
}
