/*
 * Edits a tear-away, held as a chain of steps (a face and the fold leading on from it), together
 * with the face and fold lists of its design. Cuts go through splitface, whose new face and fold
 * are then entered in the chain; merges join outlines first and then drop the faces and folds that
 * vanished. Both finish with relink, so that links, counts and section numbers match the changed
 * lists. marktearablesteps judges the chain as it stands, so it has to run after the steps are
 * rewritten. The last function instead steps an animation through its frames to record where
 * designs attached by mates are carried.
 */
#include "core/fold/tearsteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/faceparts.h"
#include "core/fold/facedomains.h"
#include "core/fold/baseface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/editservices.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/foldlabels.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearpoints.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/itemextent.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/sectioncopy.h"
#include "korvid/context.h"

namespace {

constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

// The tail that the copy reports is not needed here. The copy belongs to the caller, who frees it
// or hands it on.
zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// Only lines add to the sum; arcs and other items in the chain count as nothing.
float chainlen(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

bool touches(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }

// The kept face takes the joined outline; its cached copy and its angle
// record go.
void takeoutline(zfoldface* face, zitem* joined) {
  // The face owns its outline: the old list is freed and the joined one handed over, so the caller
  // must not free it afterwards. The section is refilled from the new outline, which therefore has
  // to be in place first.
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = joined;
  refillfacesection(face);
  idelitemlist_impl(&face->savedoutline);
  std::free(face->bendrecord);
  face->bendrecord = nullptr;
}

// The face's section is taken out of the tree before it is deleted, and a base face reference
// moves to the kept face so that it never points at freed memory. Folds that still name the face
// are not touched here; the caller redirects or drops them.
void dropface(zfolddesign* d, zfoldface* face, zfoldface* keep) {
  if (face->facesection != nullptr) {
    zitemtree* node = face->facesection;
    unlinktreenode(node);
    ideletetree_impl(&node);
    face->facesection = nullptr;
    face->outlinesection = nullptr;
  }
  if (d->basefacep == face) d->basefacep = keep;
  unlinkface(face, &d->facelist);
  freefoldface(face);
}

void dropfold(zfolddesign* d, zfold* fold) {
  // Walking the links rather than the folds lets the first fold be taken out the same way as a
  // later one. A fold that is not in the list is still freed below.
  for (zfold** link = &d->foldlist; *link != nullptr; link = &(*link)->masterlink)
    if (*link == fold) {
      *link = fold->masterlink;
      break;
    }
  fold->masterlink = nullptr;
  freefold(fold);
}

void relink(zfolddesign* d) {
  linkfolds(d);
  countfoldsfaces(d);
  renumberfacesecs(d);
}

}  // namespace

bool insidecrossingpair(const zitem* outline, const zitem* line, zcoord_tag* first, zcoord_tag* second) {
  if (outline == nullptr || !isline(line)) return false;
  const zgeomline& g = asline(line)->geom;
  const zcoord_tag s{g.startx, g.starty};
  // A line of length 0 would divide by zero; with 1 in its place the direction becomes (0, 0) and
  // every crossing gets position 0.
  const float len = g.length > 0 ? g.length : 1.0f;
  const zcoord_tag u{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
  // The crossings in order along the line, as many as there are.
  std::vector<std::pair<float, zcoord_tag>> crossings;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(line, i, kSame, &count, entries);
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const zcoord_tag p{entries[k].x, entries[k].y};
      crossings.push_back({(p.x - s.x) * u.x + (p.y - s.y) * u.y, p});
    }
  }
  if (crossings.empty()) return false;
  std::stable_sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // One or two crossings are taken without an inside test. A single crossing is returned as both
  // points, so a caller that needs a real cut has to check their distance, as tearstripout does.
  if (crossings.size() <= 2) {
    *first = crossings.front().second;
    *second = crossings.back().second;
    return true;
  }
  zitem* copy = copyof(outline);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  bool found = false;
  for (size_t k = 0; k + 1 < crossings.size() && !found; ++k) {
    const zcoord_tag a = crossings[k].second, b = crossings[k + 1].second;
    zcoord_tag mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // Neighbouring crossings bound a stretch that is wholly inside or outside, so its middle
    // decides. With crossings at 0, 2, 5 and 9 the middles 1, 3.5 and 7 are tried in turn. Pairs
    // closer than 0.005, as from a line through a corner, are passed over.
    if (std::hypot(a.x - b.x, a.y - b.y) > kSame && pointinloop(&mid, tree, kSame) == 1) {
      *first = a;
      *second = b;
      found = true;
    }
  }
  // The copied items and their tree are put into a loop record so that deleteloop can release both
  // together.
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = copy;
  rec->tree = tree;
  deleteloop(&rec);
  return found;
}

bool untearlast(zdoc_tag* doc, zTearAwayAnimData* data) {
  if (data == nullptr || data->design == nullptr || data->chain == nullptr || data->chainlength < 2) return false;
  zfolddesign* d = data->design;
  ztearchainentry* steps = data->chain;
  const int n = data->chainlength;
  zfold* fold = steps[n - 2].fold;
  if (fold == nullptr) return false;
  zfoldface* keep = nullptr;
  zfoldface* gone = nullptr;
  bool lastcase = false;
  // The end of the chain is tried first, then its start. Whichever end face is a sliver along its
  // fold is merged into its neighbour; if neither is, nothing has been changed yet and the call
  // fails.
  if (issliveralongfold(steps[n - 1].face, fold)) {
    zfoldface* last = d->facelist;
    while (last != nullptr && last->next != nullptr) last = last->next;
    // The end face can only be taken back while it is also the last in the design's face list.
    if (steps[n - 1].face != last) return false;
    keep = steps[n - 2].face;
    gone = steps[n - 1].face;
    lastcase = true;
  } else if (steps[0].fold != nullptr && issliveralongfold(steps[0].face, steps[0].fold)) {
    fold = steps[0].fold;
    keep = steps[1].face;
    gone = steps[0].face;
  } else {
    return false;
  }
  zitem* a = copyof(keep->outlineitems);
  zitem* b = copyof(gone->outlineitems);
  if (!joinoutlines({fold->refpoint[0], fold->refpoint[1]}, &a, &b)) return false;
  takeoutline(keep, a);
  dropface(d, gone, keep);
  dropfold(d, fold);
  if (lastcase) {
    // The step before the removed one is now the end of the chain, and an end step leads nowhere.
    steps[n - 2].fold = nullptr;
  } else {
    // The removed first face leaves the list: the steps move down by one.
    for (int i = 0; i + 1 < n; ++i) steps[i] = steps[i + 1];
    data->startface = steps[0].face;
  }
  data->chainlength = n - 1;
  data->selstep = -1;
  relink(d);
  // A copy shows its master's folding: its derived data would still show
  // the merged face, so it is folded again from the master's angles.
  if (doc != nullptr && iscopydesign(d)) {
    // The base face and its number are remembered across the rebuild and put back once the
    // master's angles have been copied.
    zfoldface* base = d->basefacep;
    const int16_t number = d->baseface;
    freedesign3ddata(doc, d);
    refolddesign(doc, d, false);
    copyfoldangles(d->masterp, d);
    d->basefacep = base;
    d->baseface = number;
  }
  return true;
}

bool mergetearstep(zdoc_tag* /*doc*/, zTearAwayAnimData* data) {
  if (data == nullptr || data->design == nullptr || data->chain == nullptr) return false;
  const int s = data->selstep, n = data->chainlength;
  // The selected step needs a neighbour on both sides, since three faces become one.
  if (s < 1 || s + 1 >= n) return false;
  zfolddesign* d = data->design;
  ztearchainentry* steps = data->chain;
  zfold* f0 = steps[s - 1].fold;
  zfold* f1 = steps[s].fold;
  if (f0 == nullptr || f1 == nullptr) return false;
  zfoldface* a = steps[s - 1].face;
  zfoldface* b = steps[s].face;
  zfoldface* c = steps[s + 1].face;
  zitem* joined = copyof(a->outlineitems);
  zitem* mid = copyof(b->outlineitems);
  if (!joinoutlines({f0->refpoint[0], f0->refpoint[1]}, &joined, &mid)) return false;
  zitem* far = copyof(c->outlineitems);
  if (!joinoutlines({f1->refpoint[0], f1->refpoint[1]}, &joined, &far)) return false;
  takeoutline(a, joined);
  zfold* f2 = steps[s + 1].fold;
  // The fold leading on from the third face is hung on the merged face before the third face is
  // freed; otherwise it would keep a pointer to freed memory.
  if (f2 != nullptr) {
    if (f2->firstface == c) f2->firstface = a;
    if (f2->secondface == c) f2->secondface = a;
  }
  dropface(d, b, a);
  dropface(d, c, a);
  dropfold(d, f0);
  dropfold(d, f1);
  steps[s - 1].fold = f2;
  // Two steps leave the chain. With five steps and step 2 selected, faces 2 and 3 go into face 1,
  // step 1 takes the fold of step 3, step 4 moves down to place 2, and three steps remain.
  for (int i = s; i + 2 < n; ++i) steps[i] = steps[i + 2];
  data->chainlength = n - 2;
  data->stripindex = s - 1;
  data->selstep = -1;
  relink(d);
  return true;
}

// Rebuilds the chain so that the strip x comes last and is reached from both sides. From steps A,
// B, C, D with e = 1 the new order is A, B, D, C, w, x: B leads to x over z, while D leads to C, C
// to w, and w to x over y. The old array is freed, so the caller must go on with the returned one.
// For an index outside the chain the array comes back unchanged and newcount is not written.
ztearchainentry* stripoutsteps(ztearchainentry* steps, int count, int e, zfold* z, zfoldface* w, zfold* y,
                               zfoldface* x, int* newcount) {
  if (steps == nullptr || e < 0 || e >= count) return steps;
  auto* out = static_cast<ztearchainentry*>(std::calloc(static_cast<size_t>(count) + 4, sizeof(ztearchainentry)));
  int k = 0;
  for (int i = 0; i <= e; ++i) out[k++] = steps[i];
  // Only the new array is changed: the loop below still reads the old fold of step e, which now
  // joins step e + 1 to w.
  out[e].fold = z;
  // The later steps walked back, each with the fold to its old predecessor.
  for (int i = count - 1; i > e; --i) out[k++] = {steps[i].face, steps[i - 1].fold, steps[i].curl, 0};
  out[k++] = {w, y, 0, 0};
  out[k++] = {x, nullptr, 0, 0};
  std::free(steps);
  *newcount = k;
  return out;
}

bool marktearablesteps(zTearAwayAnimData* data, bool angles) {
  if (data == nullptr || data->chain == nullptr || data->design == nullptr) return false;
  const zfolddesign* d = data->design;
  float peelsum = 0.0f, total = 0.0f;
  const auto area = [](const zfoldface* f) { return f != nullptr ? calcchainarea(f->outlineitems) : 0.0f; };
  for (int i = 0; i < data->chainlength; ++i) {
    ztearchainentry& st = data->chain[i];
    zfoldface* p = st.face;
    const zfold* r = i > 0 ? data->chain[i - 1].fold : nullptr;
    const zfold* s = st.fold;
    const float length = chainlen(p->outlineitems);
    // Twice the area over the outline length is a measure of width that approaches the true width
    // for long shapes. A 2 by 100 face gives 400 / 204, about 1.96, and passes the limit below; a
    // 2 by 2 face gives 8 / 8 = 1 and does not.
    const float b = length > 0 ? 2.0f * area(p) / length : 0.0f;
    total += b;
    const auto plain = [](const zfold* f) { return f == nullptr || f->foldkind <= 1 || f->foldkind == 5; };
    bool can = b > 1.005f && (plain(r) || plain(s));
    for (const zfold* f = d->foldlist; f != nullptr && can; f = f->masterlink) {
      // The folds to the neighbouring steps were judged above, and folds elsewhere do not matter.
      // Each remaining fold on the face must be settled by the tests below, or the step cannot be
      // peeled.
      if (f == r || f == s || !touches(f, p)) continue;
      if (f->foldkind > 1 && f->foldkind != 3 && f->foldkind != 5) {
        can = false;
        break;
      }
      const zfoldface* q = f->firstface == p ? f->secondface : f->firstface;
      // A flap under a fifth of the face's area is accepted when its fold runs parallel, either
      // way round, to one of the step's own folds.
      const bool small = q != nullptr && area(q) < 0.2f * area(p);
      bool settled = false;
      for (const zfold* g : {r, s}) {
        if (g == nullptr || settled) continue;
        const float dot = f->direction[0] * g->direction[0] + f->direction[1] * g->direction[1];
        if (small && std::fabs(dot) > 0.99f) settled = true;
        // A fold of any flap size is also accepted when its reference point is within 0.02 of that
        // of a step fold, measured along the step fold's direction.
        const float offset = (f->refpoint[0] - g->refpoint[0]) * g->direction[0] +
                             (f->refpoint[1] - g->refpoint[1]) * g->direction[1];
        if (std::fabs(offset) < 0.02f) settled = true;
      }
      if (!settled) can = false;
    }
    // The width is added before the peel rate is looked at, so somepeel and mostpeel describe the
    // shape of the faces and not the marks that are finally set.
    if (can) peelsum += b;
    // With a peel rate of practically zero, a step keeps its mark only if peeling is allowed and
    // it is the first step or, when there are strip steps, the one at stripindex.
    if (can && data->peelrate < 1e-5f)
      can = data->allowpeel != 0 && (i == 0 || (data->stripsteps != 0 && i == data->stripindex));
    st.peel = can ? 1 : 0;
    if (can && angles) newfaceangles(p);
  }
  // Shares are taken by width, not by number of steps. Of widths 2, 2 and 6 with the first and
  // last peelable, 8 of 10 is above 0.15 but not above 0.85, so only somepeel is set.
  data->somepeel = static_cast<int16_t>(peelsum > 0.15f * total);
  data->mostpeel = static_cast<int16_t>(peelsum > 0.85f * total);
  return data->mostpeel != 0;
}

bool animhasframedata(const z3danimation* anim) {
  if (anim == nullptr || anim->frametable == nullptr) return false;
  // Frames count from 1, so the table must reach index framecount; entry 0 is not looked at.
  for (int i = 1; i <= anim->framecount; ++i)
    if (anim->frametable[i].scaletofit != 0) return true;
  return false;
}

namespace {

// Maps the origin to (0, 0) and the unit direction onto the x axis.
ztransform_tag frameat(zcoord_tag o, zcoord_tag d) {
  // The direction must have length 1, or the frame would also scale. What lies to its left gets
  // positive y: for origin (3, 4) and direction (0, 1), point (3, 6) maps to (2, 0) and point (2,
  // 4) to (0, 1).
  return {-(d.x * o.x + d.y * o.y), d.y * o.x - d.x * o.y, d.x, d.y, -d.y, d.x};
}

zcoord_tag unitof(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  // Vectors shorter than 0.005 give (0, 0), which callers test for as "no direction".
  return l < kSame ? zcoord_tag{0, 0} : zcoord_tag{v.x / l, v.y / l};
}

// The first cut direction of a tear: across the chord the outline cuts out
// of a wide circle about the face, the chord nearest the tear's start.
bool circlecut(const zfoldface* f, const zTearAwayAnimData* data, zcoord_tag* origin, zcoord_tag* direction) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f->outlineitems, &box);
  const zcoord_tag c{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
  float far = 0.0f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next)
    if (isline(i)) {
      const zgeomline& g = asline(i)->geom;
      far = std::fmax(far, std::fmax(std::hypot(g.startx - c.x, g.starty - c.y), std::hypot(g.endx - c.x, g.endy - c.y)));
    }
  // An outline without lines, or with all their ends on the centre, gives no usable radius.
  if (!(far > 0.0f)) return false;
  zitem* circle = newcircle(&c, 1.5f * far, 14);
  clipitemsbyloops(f->outlineitems, 1, &circle);
  zitemgroup* chains = circle != nullptr ? additemstosection(nullptr, circle, 0, kSame) : nullptr;
  const zcoord_tag s{data->startpoint[0], data->startpoint[1]}, e{data->endpoint[0], data->endpoint[1]};
  const zitemgroup* best = nullptr;
  float bestd = INFINITY;
  for (const zitemgroup* g = chains; g != nullptr; g = g->next) {
    float nearest = INFINITY;
    zcoord_tag at{};
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      zcoord_tag q{};
      const float d = nearestonitem(i, e, &q, nullptr);
      if (d < nearest) {
        nearest = d;
        at = q;
      }
    }
    // For each chain the point nearest the tear's end is found first, and the chain whose point
    // lies closest to the tear's start wins. The two distances serve different purposes and cannot
    // be swapped.
    const float d = std::hypot(at.x - s.x, at.y - s.y);
    if (nearest < INFINITY && d < bestd) {
      bestd = d;
      best = g;
    }
  }
  bool ok = false;
  if (best != nullptr) {
    zcoord_tag a{}, b{};
    chainends(best->items, &a, &b);
    *direction = unitof({b.x - a.x, b.y - a.y});
    // Origin and direction are copied out here because best points into the chains that are freed
    // below.
    pointalongoffset(best->items, origin, listlength(best->items) / 2, 0.0f);
    ok = direction->x != 0.0f || direction->y != 0.0f;
  }
  freeitemgroups(chains);
  return ok;
}

}  // namespace

// Cuts one more piece off the last face of the chain and returns the new number of steps. When no
// cut can be made the old number comes back, which is how restoretearsteps tells the two apart.
int tearnextpiece(zdoc_tag* doc, const char* text, zTearAwayAnimData* data) {
  if (data == nullptr || data->design == nullptr || data->chain == nullptr || data->chainlength < 1) return 0;
  const int n = data->chainlength;
  zfolddesign* d = data->design;
  zfoldface* f = data->chain[n - 1].face;
  if (f == nullptr || f->outlineitems == nullptr) return n;
  zcoord_tag origin{}, direction{};
  if (n == 1) {
    const zcoord_tag s{data->startpoint[0], data->startpoint[1]}, e{data->endpoint[0], data->endpoint[1]};
    // A tear that ends by a strip is cut square to the line from start to end, through the end
    // point. A tear along (0, 1) gives the cut direction (1, 0).
    if (data->endbystrip != 0) {
      const zcoord_tag u = unitof({e.x - s.x, e.y - s.y});
      direction = {u.y, -u.x};
      origin = e;
    } else if (!circlecut(f, data, &origin, &direction)) {
      return n;
    }
  } else {
    const zfold* prev = data->chain[n - 2].fold;
    if (prev == nullptr) return n;
    // Later cuts run parallel to the fold before them and are measured from its reference point.
    direction = unitof({prev->direction[0], prev->direction[1]});
    origin = {prev->refpoint[0], prev->refpoint[1]};
  }
  if (direction.x == 0.0f && direction.y == 0.0f) return n;
  ztransform_tag t = frameat(origin, direction);
  zitem* mapped = nullptr;
  zsize_tag box{};
  for (int pass = 0; pass < 2; ++pass) {
    idelitemlist_impl(&mapped);
    mapped = copyof(f->outlineitems);
    for (zitem* i = mapped; i != nullptr; i = i->next) itranspitem_impl(&t, i);
    box = {1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(mapped, &box);
    // The larger part of the face has to lie at positive y. If y runs from -12 to 3, the direction
    // is turned round and the second pass maps a fresh copy, with y from -3 to 12. Turning both
    // axes keeps the outline's sense; a mirrored frame would not.
    if (pass == 0 && std::fabs(box.ymin) > box.ymax) {
      direction = {-direction.x, -direction.y};
      t = frameat(origin, direction);
    } else {
      break;
    }
  }
  // The cut runs one unit inside the far edge of the torn part.
  const float y = box.ymax - 1.0f;
  // The line spans the whole width of the mapped outline, so it meets every part of the outline at
  // that height.
  zcoord_tag a{box.xmin, y}, b{box.xmax, y};
  zitem* line = newlineitem(&a, &b);
  struct zcross {
    zcoord_tag p;
    bool fromabove;
  };
  std::vector<zcross> crossings;
  for (const zitem* i = mapped; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(line, i, 0.025f, &count, entries);
    // The flag marks outline lines that start more than 0.1 above the cut and so come down through
    // it.
    for (int k = 0; k < count && k < kMaxIntEntries; ++k)
      crossings.push_back({{entries[k].x, entries[k].y}, asline(i)->geom.starty > entries[k].y + 0.1f});
  }
  idelitemlist_impl(&line);
  const zcross* first = nullptr;
  // The cut starts at the leftmost line coming down; only when there is none does the leftmost
  // crossing of any kind serve.
  for (const zcross& c : crossings)
    if (c.fromabove && (first == nullptr || c.p.x < first->p.x)) first = &c;
  if (first == nullptr)
    for (const zcross& c : crossings)
      if (first == nullptr || c.p.x < first->p.x) first = &c;
  const zcross* second = nullptr;
  // The second point is the next crossing more than 0.5 to the right, which passes over repeated
  // hits at a corner. With downward crossings at 0 and 6 and upward ones at 4 and 10, the cut runs
  // from 0 to 4.
  if (first != nullptr)
    for (const zcross& c : crossings)
      if (c.p.x > first->p.x + 0.5f && (second == nullptr || c.p.x < second->p.x)) second = &c;
  if (first == nullptr || second == nullptr) {
    idelitemlist_impl(&mapped);
    return n;
  }
  zfold* fold = nullptr;
  // Both points are in the mapped frame, so the transform goes along with them and with the mapped
  // outline.
  zfoldface* made = splitface(doc, d, f, first->p, second->p, &t, &mapped, &fold);
  idelitemlist_impl(&mapped);
  if (made == nullptr) return n;
  if (fold != nullptr) labelfold(doc, {fold->refpoint[0], fold->refpoint[1]}, "T", text, fold);
  relink(d);
  setbaseface(doc, d, made);
  // The step list may be full: it grows by one step.
  auto* grown = static_cast<ztearchainentry*>(std::realloc(data->chain, (static_cast<size_t>(n) + 1) * sizeof(ztearchainentry)));
  if (grown == nullptr) return n;
  data->chain = grown;
  // The former end step gets the new fold and the new end step gets none. The next call relies on
  // this, as it takes its direction from the fold of the step before the last.
  data->chain[n - 1].fold = fold;
  data->chain[n] = ztearchainentry{made, nullptr, 0, 0};
  data->chainlength = n + 1;
  return n + 1;
}

namespace {

// The strip shows only the part of the source's print that reaches it.
void clipstripprint(zdoc_tag* doc, zfoldface* strip, const zitemtree* source) {
  if (strip == nullptr || strip->printitems == nullptr || source == nullptr) return;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(strip->outlineitems, &box);
  // An outline without extent leaves the box inside out, and there is then nothing to clip to.
  if (!(box.xmin <= box.xmax)) return;
  // The small margin keeps print that lies right on the strip's border.
  box = {box.xmin - kSame, box.xmax + kSame, box.ymin - kSame, box.ymax + kSame};
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  // The print is copied out of the source before the strip's own section is emptied.
  zitemtree* within = copysectionwithin(source, &box);
  cleartreenode(strip->printitems);
  clearextent(&strip->printitems->extent);
  std::vector<zitemtree*> entries;
  // The entries are collected first and joined afterwards, so the walk over the section is
  // finished before any joining starts. Duplicates are joined because the section they come from
  // is deleted below.
  if (within != nullptr) foreachsectionentry(within, [&](zitemtree* e) { entries.push_back(e); });
  // Joining may move the section's record; the face's reference follows it
  // while the document is current.
  for (zitemtree* e : entries)
    if (zitemtree* copy = duplicatetree(e, nullptr)) ijointree_impl(copy, strip->printitems);
  ideletetree_impl(&within);
  updateancestors(strip->printitems);
  fillclipsections(doc, strip);
  setcurdoc(saved);
}

}  // namespace

bool tearstripout(zdoc_tag* doc, zTearAwayAnimData* data) {
  if (data == nullptr || data->design == nullptr || data->chain == nullptr || data->chainlength < 1) return false;
  zfolddesign* d = data->design;
  const int n = data->chainlength;
  const zcoord_tag start{data->startpoint[0], data->startpoint[1]};
  const zcoord_tag u = unitof({data->teardirection[0], data->teardirection[1]});
  if (u.x == 0.0f && u.y == 0.0f) return false;
  // Distance of a point from the tear's start, measured along the tear; it is negative behind the
  // start.
  const auto along = [&](zcoord_tag p) { return (p.x - start.x) * u.x + (p.y - start.y) * u.y; };
  // The step whose fold lies beyond half the tear, else the last.
  int e = n - 1;
  // For a tear 20 long with folds at 4, 9 and 14, step 2 is taken, as 14 is the first distance
  // above 10. A step without a fold ends the search as well.
  for (int i = 0; i < n; ++i) {
    const zfold* f = data->chain[i].fold;
    if (f == nullptr || along({f->refpoint[0], f->refpoint[1]}) > 0.5f * data->tearlength) {
      e = i;
      break;
    }
  }
  zfoldface* g = data->chain[e].face;
  if (g == nullptr || g->outlineitems == nullptr) return false;
  const zcoord_tag across{u.y, -u.x};
  float lo = 1e10f, hi = -1e10f, a = 1e10f, b = -1e10f;
  // The extent along the tear gives the middle of the face, and the extent across it tells how
  // long the cuts must be. Only the start points of lines are measured.
  for (const zitem* i = g->outlineitems; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zcoord_tag p{asline(i)->geom.startx, asline(i)->geom.starty};
    lo = std::fmin(lo, along(p));
    hi = std::fmax(hi, along(p));
    const float w = (p.x - start.x) * across.x + (p.y - start.y) * across.y;
    a = std::fmin(a, w);
    b = std::fmax(b, w);
  }
  if (!(lo <= hi)) return false;
  const float c = 0.5f * (lo + hi);
  // The two cuts one unit apart across the middle of the face, each from
  // its first crossing to its second (along the cut's direction).
  zcoord_tag cut[2][2];
  for (int k = 0; k < 2; ++k) {
    const float t = c + (k == 0 ? -0.5f : 0.5f);
    // With the face reaching from 8 to 14 along the tear the cuts lie at 10.5 and 11.5. They run 5
    // units past the face on both sides so that they cross its whole outline.
    const zcoord_tag from{start.x + t * u.x + (a - 5.0f) * across.x, start.y + t * u.y + (a - 5.0f) * across.y};
    const zcoord_tag to{start.x + t * u.x + (b + 5.0f) * across.x, start.y + t * u.y + (b + 5.0f) * across.y};
    zitem* line = newlineitem(&from, &to);
    const bool found = insidecrossingpair(g->outlineitems, line, &cut[k][0], &cut[k][1]);
    idelitemlist_impl(&line);
    // Both cuts are settled before the first split, so a face that cannot take them is left as it
    // was.
    if (!found || pointdistance(cut[k][0], cut[k][1]) < kSame) return false;
  }
  // A split keeps the part to the right of its cut on the old face: the
  // part before the strip on g, then the strip on the rest; the part
  // beyond the strip is the second new face.
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zitem* list = copyof(g->outlineitems);
  zfold* z = nullptr;
  // The cut points are already in the design's coordinates, hence the identity transform. After
  // this split x is all that lies beyond the first cut; the second split leaves only the strip on
  // x and moves the rest to w.
  zfoldface* x = splitface(doc, d, g, cut[0][0], cut[0][1], &identity, &list, &z);
  idelitemlist_impl(&list);
  if (x == nullptr || z == nullptr) return false;
  list = copyof(x->outlineitems);
  zfold* y = nullptr;
  zfoldface* w = splitface(doc, d, x, cut[1][0], cut[1][1], &identity, &list, &y);
  idelitemlist_impl(&list);
  if (w == nullptr || y == nullptr) {
    // The first split has already added a face and a fold, so the links and numbers are renewed on
    // this way out too.
    relink(d);
    return false;
  }
  // The fold that led on from g now leads from the part beyond the strip.
  if (zfold* f = data->chain[e].fold) {
    if (f->firstface == g) f->firstface = w;
    if (f->secondface == g) f->secondface = w;
  }
  newfaceangles(w);
  clipstripprint(doc, x, g->printitems);
  const zcoord_tag end{data->endpoint[0], data->endpoint[1]};
  // These two labels are what restoretearsteps recognises as a strip when the design is built
  // again.
  labelfold(doc, end, "T2", nullptr, z);
  labelfold(doc, end, "T3", nullptr, y);
  relink(d);
  int count = n;
  // The old array is gone after this call, so the chain pointer and its length are replaced
  // together, before the steps are marked.
  data->chain = stripoutsteps(data->chain, n, e, z, w, y, x, &count);
  data->chainlength = count;
  data->stripindex = e + 1;
  marktearablesteps(data, false);
  setbaseface(doc, d, x);
  return true;
}

namespace {

// Returns a reference so that the pose can be written as well as read. A design with a base face
// keeps its pose there, and one without has it in its own transform.
zmatrix3d& liveposeof(zfolddesign* d) { return d->basefacep != nullptr ? d->basefacep->facetransform : d->transform; }

// A design another one's mate holds, and the face of that mate.
struct zattached {
  zfolddesign* design;
  zfoldface* face;
  // Stays the same over all frames; multiplying it by the face's transform in a frame gives the
  // design's pose in that frame.
  zmatrix3d local;                 // its pose in the face's frame
  std::vector<zmatrix3d> poses;    // per frame, from frame 1
  std::vector<int16_t> states;
};

}  // namespace

void posesattachedinframes(zdoc_tag* doc, z3danimation* anim, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || anim == nullptr || design == nullptr) return;
  std::vector<zattached> attached;
  for (zfoldmate* m = design->mates; m != nullptr; m = m->next) {
    zfolddesign* q = m->partnerdesign;
    if (q == nullptr || q == design || m->face == nullptr) continue;
    bool known = false;
    // A design held by several mates is carried by the first one found, so that it gets a single
    // pose per frame.
    for (const zattached& a : attached) known = known || a.design == q;
    if (!known) attached.push_back({q, m->face, kIdentity3d, {}, {}});
  }
  if (attached.empty()) return;
  z3dstate* s = doc->foldmodel;
  z3danimation* was = s->curanim;
  // The frame functions take only the document and work on its current animation, so this one is
  // put in place for the duration and exchanged again at the end.
  s->curanim = anim;
  int current = 0;
  const int count = getanimframes(doc, &current);
  if (count < 1 || current < 1) {
    s->curanim = was;
    return;
  }
  // Each attached design keeps its place on its mate's face as it is now.
  calcftfolds(doc, design, design->foldlist);
  // The live pose times the inverse of the face's transform leaves the pose relative to the face.
  // The folds are calculated just before, so that the face's transform is up to date.
  for (zattached& a : attached) a.local = followedby(liveposeof(a.design), inverse3d(a.face->facetransform));
  for (int k = 1; k <= count; ++k) {
    gotoframe(doc, k);
    // The face transforms follow from the fold angles, so they are calculated anew after each
    // change of frame and before the pose is read.
    calcftfolds(doc, design, design->foldlist);
    for (zattached& a : attached) {
      a.poses.push_back(followedby(a.local, a.face->facetransform));
      a.states.push_back(a.design->invisible);
    }
  }
  // From frame 1 every record lies ahead and holds what it applies: the
  // record leading to frame k takes frame k's pose; frame 1's pose is the
  // live one there.
  gotoframe(doc, 1);
  for (zattached& a : attached) {
    liveposeof(a.design) = a.poses[0];
    a.design->invisible = a.states[0];
  }
  // The first record ahead of frame 1 leads to frame 2 and takes poses[1]. The walk stops at
  // whichever ends first, the records or the frames.
  int k = 2;
  for (z3dchange* r = anim->ahead; r != nullptr && k <= count; r = r->next, ++k)
    for (zattached& a : attached) {
      z3dchangedesign* e = r->designs;
      while (e != nullptr && e->design != a.design) e = e->next;
      // A record that did not mention the design so far gets an entry for it, so the pose is set
      // in each record passed here.
      if (e == nullptr) e = newdesignnode(a.design, r);
      e->placement = a.poses[k - 1];
      e->invisible = a.states[k - 1];
    }
  // Going back to the frame shown before applies the records just filled in, and the folds are
  // then calculated for that frame.
  gotoframe(doc, current);
  calcftfolds(doc, design, design->foldlist);
  // If no animation was current before, this one stays current.
  s->curanim = was != nullptr ? was : anim;
}
