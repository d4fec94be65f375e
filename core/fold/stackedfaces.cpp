// Stacked faces: which faces of the folded designs lie on a reference face,
// measured along the normal their hinges span.
#include "core/fold/stackedfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/faceloops.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/pick3d.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// Tolerance handed to pointinlooptest by both pointinface and prunestackedpanels, so that the two
// judge a point near an outline's edge alike.
constexpr float kOn = 0.005f;

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// out must be a separate array from a and b: out[0] is written before a[0] and b[0] are read for
// the other two components.
void cross3(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float len3(const float* a) { return std::sqrt(dot3(a, a)); }

// Carries the flat point p of face f into the scene. Callers that need just the place pass null
// for normal; point must be a real array of three.
void facepoint(zfolddesign* d, zfoldface* f, const float p[2], float point[3], float normal[3]) {
  zpt3 q{}, n{};
  getfacepoint3d(d, f, p, &q, &n);
  point[0] = q.x;
  point[1] = q.y;
  point[2] = q.z;
  if (normal != nullptr) {
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
  }
}

// Success is read from the message state, not from a return value, so msgok has to be asked before
// clearmsg wipes it. Clearing also keeps a failed search from leaking its message into whatever
// runs next. With no outline out is left untouched; otherwise it is written even when the result
// is false, so callers must test the result first.
bool insidepoint(const zfoldface* f, float out[2]) {
  if (f == nullptr || f->outlineitems == nullptr) return false;
  zcoord_tag p{};
  findinsidepointchain(f->outlineitems, &p);
  const bool ok = msgok();
  clearmsg();
  out[0] = p.x;
  out[1] = p.y;
  return ok;
}

// A point inside the face's outline once its pieces are joined into a
// loop across gaps of up to the board's caliper.
bool loopinsidepoint(const zfoldface* f, const zfolddesign* d, float out[2]) {
  // The joined loop is a copy owned here. It is released after the point is found and before
  // either result is returned.
  zitem* loop = faceloopcopy(f, d);
  if (loop == nullptr) return false;
  zcoord_tag p{};
  findinsidepointchain(loop, &p);
  const bool ok = msgok();
  clearmsg();
  idelitemlist_impl(&loop);
  out[0] = p.x;
  out[1] = p.y;
  return ok;
}

// The absolute value makes faces comparable whichever way their outlines run. A face without an
// outline counts as 0, so it loses every comparison by size against a face with area.
float outlinearea(const zfoldface* f) {
  return f != nullptr && f->outlineitems != nullptr ? std::fabs(calcchainarea(f->outlineitems)) : 0.0f;
}

// Returns firstface whenever face is not firstface, which includes a face that is on neither side.
// Callers therefore first make sure that the fold touches the face. The result can be null, or the
// face itself when both sides are the same.
zfoldface* otherface(const zfold* fold, const zfoldface* face) {
  return fold->firstface == face ? fold->secondface : fold->firstface;
}

// The flat point of a flat face at a 3D point (the plane's own axes).
void flatpointof(const zfoldface* f, const float p[3], float out[2]) {
  // m[0..2] and m[3..5] are the face's flat axes in the scene and m[9..11] its origin. The dot
  // products undo the transform when the axes are unit length and perpendicular, and whatever lies
  // off the plane is dropped. With origin (10,0,0) and axes along scene x and y, the scene point
  // (13,2,7) gives the flat point (3,2).
  const float* m = f->facetransform.m;
  const float d[3] = {p[0] - m[9], p[1] - m[10], p[2] - m[11]};
  out[0] = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
  out[1] = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
}

}  // namespace

float overlaparea(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return 0.0f;
  // Both inputs are const and the combination works on its arguments, so it is given copies. The
  // first copy is still ours afterwards and is freed below; the second is not.
  zitem* ca = icopyitemlist_impl(a, nullptr);
  zitem* cb = icopyitemlist_impl(b, nullptr);  // used up by the combination
  zholesec* result = nullptr;
  combineloops(ca, nullptr, cb, nullptr, 0, &result);
  clearmsg();
  idelitemlist_impl(&ca);
  float total = 0.0f;
  for (zholesec* l = result; l != nullptr; l = l->next) {
    zitem* items = l->items;
    // A resulting loop may carry its outline as plain items or just as a tree, in which case the
    // items are fetched from the tree. A loop with neither adds nothing to the total.
    if (items == nullptr && l->tree != nullptr) gettreeitems(l->tree, &items);
    if (items != nullptr) total += std::fabs(calcchainarea(items));
  }
  deletelooplist(&result);
  return total;
}

namespace {

// The outline can be offset inwards by d.
bool canshrink(const zitem* outline, float d) {
  const float area = std::fabs(calcchainarea(outline));
  // Which sign moves inwards depends on the direction in which the chain runs, so both are tried.
  for (float s : {-d, d}) {
    zitem* o = offsetchaincopy(s, 0, 0, outline);
    clearmsg();
    const float a = o != nullptr ? std::fabs(calcchainarea(o)) : 0.0f;
    idelitemlist_impl(&o);
    // An inward offset shows itself by an area that is smaller but not gone. A 10 by 10 square
    // with d = 4 gives 18 by 18 = 324 one way and 2 by 2 = 4 the other, and 4 passes. An outline
    // too narrow for d leaves no such result for either sign.
    if (a > 0.0f && a < area) return true;
  }
  return false;
}

// The outline's copy cleaned of out-and-back pairs, notches and zig-zags
// can be offset inwards by d.
bool repairedcanshrink(const zitem* outline, float caliper, float d) {
  // The repairs edit the chain in place and may replace its head, hence the copy and the pointers
  // to it. The face's own outline stays as it was.
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  const float w = std::max(caliper, 0.0f);
  mergezigzags(w, &copy);
  mergeshortpairs(w, &copy);
  removenotches(&copy);
  clearmsg();
  // The repairs can leave nothing of the outline, so the copy is tested before it is measured.
  const bool ok = copy != nullptr && canshrink(copy, d);
  idelitemlist_impl(&copy);
  return ok;
}

}  // namespace

// The 2D map from a's flat coordinates into b's (both flat faces).
ztransform_tag planemap(zfolddesign* da, zfoldface* a, const zfoldface* b) {
  float o[3], x[3], y[3];
  const float p0[2] = {0, 0}, p1[2] = {1, 0}, p2[2] = {0, 1};
  facepoint(da, a, p0, o, nullptr);
  facepoint(da, a, p1, x, nullptr);
  facepoint(da, a, p2, y, nullptr);
  float qo[2], qx[2], qy[2];
  flatpointof(b, o, qo);
  flatpointof(b, x, qx);
  flatpointof(b, y, qy);
  // The order is tx, ty, m11, m12, m21, m22: the image of the unit x point fills m11 and m21, that
  // of the unit y point m12 and m22.
  return {qo[0], qo[1], qx[0] - qo[0], qy[0] - qo[0], qx[1] - qo[1], qy[1] - qo[1]};
}

// Splits the design's faces by the fold of the given face through which they are reached. In
// branch, 0 means not reached, 1 is the face itself, and j + 2 is the part behind folds[j], whose
// number of faces is counts[j]. Entries follow the order of the face list. largest indexes the
// fold with the most faces behind it.
void foldbranches(zfolddesign* design, zfoldface* face, zfoldbranches* out) {
  *out = zfoldbranches{};
  if (design == nullptr || face == nullptr) return;
  std::unordered_map<const zfoldface*, int> index;
  int n = 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) index.emplace(f, n++);
  out->nfaces = n;
  out->branch.assign(static_cast<size_t>(n), 0);
  const auto at = [&](const zfoldface* f) {
    const auto i = f != nullptr ? index.find(f) : index.end();
    return i != index.end() ? i->second : -1;
  };
  const int start = at(face);
  // A face that is not in the design's list ends here, with every branch 0 and no folds listed.
  if (start < 0) return;
  out->branch[static_cast<size_t>(start)] = 1;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if ((f->firstface == face || f->secondface == face) && otherface(f, face) != nullptr && otherface(f, face) != face)
      out->folds.push_back(f);
  out->counts.assign(out->folds.size(), 0);
  // Sweeps over the fold list until one assigns nothing, replayed as
  // events: a fold is looked at again only when one of its faces was just
  // given a branch, at its place in the same sweep when it comes later in
  // the list, else in the next. The branches come out as the sweeps give
  // them, in time linear in the folds rather than in folds times faces.
  struct link {
    zfold* fold;
    int a, b;
  };
  std::vector<link> links;
  std::vector<std::vector<int>> touching(static_cast<size_t>(n));
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == nullptr || f->secondface == nullptr) continue;
    const int a = at(f->firstface), b = at(f->secondface);
    if (a < 0 || b < 0) continue;
    const int k = static_cast<int>(links.size());
    links.push_back({f, a, b});
    touching[static_cast<size_t>(a)].push_back(k);
    // A fold with the same face on both sides is listed once, so that it is not queued twice for
    // one event.
    if (b != a) touching[static_cast<size_t>(b)].push_back(k);
  }
  using event = std::pair<long long, int>;  // (sweep, place in the list)
  // The smallest pair comes out first: earlier sweeps before later ones and, within a sweep, folds
  // in list order.
  std::priority_queue<event, std::vector<event>, std::greater<event>> due;
  for (int k : touching[static_cast<size_t>(start)]) due.push({0, k});
  long long lastsweep = -1;
  int lastplace = -1;
  while (!due.empty()) {
    const auto [sweep, k] = due.top();
    due.pop();
    // Both faces of a fold can queue it for the same sweep. Equal events come out next to each
    // other, so comparing with the last one is enough to drop the repeat.
    if (sweep == lastsweep && k == lastplace) continue;
    lastsweep = sweep;
    lastplace = k;
    const link& l = links[static_cast<size_t>(k)];
    int& ba = out->branch[static_cast<size_t>(l.a)];
    int& bb = out->branch[static_cast<size_t>(l.b)];
    // A fold passes a branch on just when exactly one of its faces has one. With both set the
    // earlier assignment stands, which is what settles a ring of folds.
    if ((ba > 0) == (bb > 0)) continue;
    const int from = ba > 0 ? ba : bb;
    int& to = ba > 0 ? bb : ba;
    const int reached = ba > 0 ? l.b : l.a;
    int j = -1;
    // Leaving the starting face opens a branch numbered by the fold that is crossed; beyond that,
    // the branch number is simply handed on.
    if (from == 1) {
      for (size_t i = 0; i < out->folds.size() && j < 0; ++i)
        if (out->folds[i] == l.fold) j = static_cast<int>(i);
      if (j < 0) continue;
      to = j + 2;
    } else {
      to = from;
      j = from - 2;
    }
    if (j >= 0 && j < static_cast<int>(out->counts.size())) ++out->counts[static_cast<size_t>(j)];
    // If the fold in place 3 gives a face its branch in sweep 0, the face's fold in place 5 is
    // still to come in sweep 0, while its fold in place 1 has already been passed and waits for
    // sweep 1.
    for (int m : touching[static_cast<size_t>(reached)]) due.push({m > k ? sweep : sweep + 1, m});
  }
  // The strict comparison lets the earliest fold win a tie. The first fold is taken even with a
  // count of 0, so largest is set whenever the face has any fold listed. foresthinges repeats this
  // rule and the two must agree.
  for (size_t i = 0; i < out->counts.size(); ++i)
    if (out->largest < 0 || out->counts[i] > out->counts[static_cast<size_t>(out->largest)])
      out->largest = static_cast<int>(i);
}

// The hinge of a face is the fold with the most faces behind it, or null when no fold joins the
// face to another one.
void setstackfold(zstackface* r) {
  zfoldbranches b;
  foldbranches(r->design, r->face, &b);
  r->hinge = b.largest >= 0 ? b.folds[static_cast<size_t>(b.largest)] : nullptr;
}

bool facehasbend(const zfolddesign* design, const zfoldface* face) {
  if (design == nullptr || face == nullptr) return false;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    const int rule = f->items != nullptr ? static_cast<const zitemhdr*>(f->items)->typecode : 0;
    // preparedesign makes the same test for a whole design at once. A change here has to be made
    // there too, or searches with and without a memo will differ.
    if (f->kind == 2 || rule == 206 || (rule == 101 && f->kind != 5)) return true;
  }
  return false;
}

bool pointinface(const zfoldface* face, const float p[2]) {
  if (face == nullptr || face->outlineitems == nullptr) return false;
  // The tree is built from a copy because building takes the chain over: once there is a tree,
  // deleting the tree is the sole release. If no tree comes back, the copy is still ours to free.
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&copy);
    return false;
  }
  const int r = pointinlooptest(zcoord_tag{p[0], p[1]}, tree, kOn);
  ideletetree_impl(&tree);
  return r == 1;
}

// Thins a picked stack and marks panels lying on larger ones. Records folded almost flat onto
// another held face go first; then each remaining outline is tried as a base for the smaller ones.
// The marks it leaves, 2 for a base and 1 for a face on it, later make stacknormal use the largest
// face's normal.
void prunestackedpanels(std::vector<zstackface>* records) {
  if (records == nullptr) return;
  std::vector<zstackface>& r = *records;
  // Looks at the list as it came in, since r is replaced after the loop. What is dropped therefore
  // does not depend on the order of the records.
  const auto held = [&](const zfoldface* f) {
    return std::any_of(r.begin(), r.end(), [&](const zstackface& e) { return e.face == f; });
  };
  std::vector<zstackface> kept;
  for (const zstackface& e : r) {
    const zfold* h = e.hinge;
    const zfoldface* other = h == nullptr ? nullptr : h->firstface == e.face ? h->secondface : h->firstface;
    // The limit is about 160 degrees in radians. The sign of the angle does not matter, so folds
    // in both directions count.
    if (h != nullptr && std::fabs(h->angle) > 2.7925265f && other != nullptr && held(other)) continue;
    kept.push_back(e);
    kept.back().mark = 0;
  }
  r = std::move(kept);
  // Taken after the thinning so that areas[i] belongs to r[i].
  std::vector<float> areas;
  for (const zstackface& e : r) areas.push_back(outlinearea(e.face));
  for (size_t i = 0; i < r.size(); ++i) {
    zstackface& e = r[i];
    if (e.face == nullptr || e.design == nullptr) continue;
    const float caliper = e.design->caliper();
    // The base is judged by its joined outline, so small gaps between its pieces do not stop the
    // tree from being built. A base for which no tree can be made is passed over.
    zitem* loop = faceloopcopy(e.face, e.design);
    zitemtree* tree = nullptr;
    if (loop != nullptr) buildlooptree(&loop, &tree);
    if (tree == nullptr) {
      idelitemlist_impl(&loop);
      continue;
    }
    for (size_t k = 0; k < r.size(); ++k) {
      zstackface& o = r[k];
      // A face must be clearly smaller than its base: against an area of 100, one of 80 is tried
      // and one of 95 is not. Writing the test as a negation also passes over areas that are not
      // numbers.
      if (k == i || o.face == nullptr || o.face->outlineitems == nullptr || !(areas[k] < 0.9f * areas[i])) continue;
      const ztransform_tag t = planemap(o.design, o.face, e.face);
      int inside = 0, outside = 0;
      for (const zitem* c = o.face->outlineitems; c != nullptr; c = c->next) {
        if (c->type != ITEM_LINE || static_cast<const zitemhdr*>(c)->typecode != 1) continue;
        zcoord_tag m{};
        igetmidpt_impl(c, &m);
        const zcoord_tag q{t.tx + t.m11 * m.x + t.m12 * m.y, t.ty + t.m21 * m.x + t.m22 * m.y};
        const int at = pointinlooptest(q, tree, kOn);
        // Midpoints of the smaller face's edges fall into three groups. With a caliper of 0.5, one
        // lying 3 inside the base counts as inside, one lying 1 inside counts as neither, and one
        // that is not inside at all counts as outside.
        if (at == 1 && idistfromlines_impl(q, loop) > caliper + 2.0f) ++inside;
        else if (at != 1) ++outside;
      }
      // One edge well inside is enough, provided no tested edge lies outside. The marks are
      // overwritten by later pairs, so a face that is both a base and on a base keeps the mark
      // written last.
      if (inside > 0 && outside == 0) {
        e.mark = 2;
        o.mark = 1;
      }
    }
    ideletetree_impl(&tree);
  }
}

// The normal of the plane in which both hinges lie, turned to the side of a's own normal; swapping
// a and b can therefore change its sign. When it returns false, normal has not been written, and
// callers rely on that to keep their previous one.
bool foldpairnormal(const zstackface& a, const zstackface& b, float normal[3]) {
  if (a.hinge == nullptr || b.hinge == nullptr || a.hinge->kind > 1 || b.hinge->kind > 1) return false;
  float pa[2][3], pb[2][3];
  facepoint(a.design, a.face, a.hinge->start, pa[0], nullptr);
  facepoint(a.design, a.face, a.hinge->end, pa[1], nullptr);
  facepoint(b.design, b.face, b.hinge->start, pb[0], nullptr);
  facepoint(b.design, b.face, b.hinge->end, pb[1], nullptr);
  float da[3] = {pa[1][0] - pa[0][0], pa[1][1] - pa[0][1], pa[1][2] - pa[0][2]};
  float db[3] = {pb[1][0] - pb[0][0], pb[1][1] - pb[0][1], pb[1][2] - pb[0][2]};
  const float la = len3(da), lb = len3(db);
  // A hinge with no length has no direction. Testing here also keeps the division below from
  // dividing by zero.
  if (!(la > 1e-6f) || !(lb > 1e-6f)) return false;
  for (int i = 0; i < 3; ++i) {
    da[i] /= la;
    db[i] /= lb;
  }
  float n[3];
  cross3(da, db, n);
  // Both directions have unit length, so the length of the cross product is the sine of the angle
  // between them. Below 0.1, about 6 degrees, the product is too weak to trust as a normal.
  if (len3(n) < 0.1f) {
    // Parallel hinges: the plane they spread across.
    const float* pts[4] = {pa[0], pa[1], pb[0], pb[1]};
    // The longest line between any two of the four hinge ends serves as the second direction. For
    // hinges 100 long on y = 0 and y = 50 it is the diagonal, about (0.894, 0.447), whose cross
    // product with the hinge direction has length 0.447. Two hinges on one straight line stay
    // below 0.1 and have no plane to offer.
    float best = -1.0f, spread[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        const float d[3] = {pts[j][0] - pts[i][0], pts[j][1] - pts[i][1], pts[j][2] - pts[i][2]};
        const float l = len3(d);
        if (l > best) {
          best = l;
          for (int k = 0; k < 3; ++k) spread[k] = l > 0 ? d[k] / l : 0;
        }
      }
    cross3(da, spread, n);
    if (len3(n) < 0.1f) return false;
  }
  const float l = len3(n);
  for (int i = 0; i < 3; ++i) n[i] /= l;
  float p[3], fn[3];
  facepoint(a.design, a.face, a.hinge->start, p, fn);
  const float d = dot3(n, fn);
  // When the plane of the hinges stands square to face a, the sign cannot be decided and the
  // face's own normal is used instead.
  if (std::fabs(d) < 1e-5f) {
    for (int i = 0; i < 3; ++i) n[i] = fn[i];
  } else if (d < 0.0f) {
    for (int i = 0; i < 3; ++i) n[i] = -n[i];
  }
  for (int i = 0; i < 3; ++i) normal[i] = n[i];
  return true;
}

// Chooses one normal for the whole stack and then its sign. normal is both input and output: when
// there are no records, or no pair of hinges gives a plane, the incoming direction stays, so the
// caller must have filled it.
void stacknormal(const std::vector<zstackface>& records, bool reference, float normal[3]) {
  if (records.empty()) return;
  // The first of equally large faces is kept.
  size_t largest = 0;
  for (size_t i = 1; i < records.size(); ++i)
    if (outlinearea(records[i].face) > outlinearea(records[largest].face)) largest = i;
  bool marked = reference;
  for (const zstackface& r : records) marked = marked || r.mark != 0;
  if (marked) {
    // This is the normal held in the record, which stackheights may have replaced since the face
    // was found; it need not be the face's own.
    for (int i = 0; i < 3; ++i) normal[i] = records[largest].normal[i];
  } else {
    float sum[3] = {0, 0, 0};
    for (size_t i = 0; i < records.size(); ++i)
      for (size_t j = i + 1; j < records.size(); ++j) {
        float n[3];
        if (!foldpairnormal(records[i], records[j], n)) continue;
        for (int k = 0; k < 3; ++k) sum[k] += n[k];
      }
    // Pair normals of opposite sign can cancel, in which case there is nothing to scale and the
    // incoming normal stays.
    const float l = len3(sum);
    if (l > 1e-6f)
      for (int k = 0; k < 3; ++k) normal[k] = sum[k] / l;
  }
  // The normal points from the face across the largest face's hinge
  // towards the hinge.
  const zstackface& big = records[largest];
  // Without a hinge, or without a point inside the face across it, there is nothing to orient by
  // and the sign stays as it is.
  if (big.hinge == nullptr) return;
  zfoldface* across = otherface(big.hinge, big.face);
  float in[2];
  if (across == nullptr || !insidepoint(across, in)) return;
  float fp[3], ip[3];
  facepoint(big.design, big.face, big.hinge->refpoint, fp, nullptr);
  facepoint(big.design, across, in, ip, nullptr);
  // Runs from a point inside the face across the hinge to the hinge's reference point, both
  // carried by the same design. A normal that points against it is reversed.
  const float dir[3] = {fp[0] - ip[0], fp[1] - ip[1], fp[2] - ip[2]};
  if (dot3(normal, dir) < 0.0f)
    for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
}

// Heights are measured from the scene's origin, not from the reference face, so they can be
// compared just among records given the same normal. It must be run again whenever the normal
// changes, a reversal included.
void stackheights(std::vector<zstackface>* records, const float normal[3]) {
  for (zstackface& r : *records) {
    for (int k = 0; k < 3; ++k) r.normal[k] = normal[k];
    r.height = dot3(normal, r.point);
  }
}

namespace {

// The hinges of a design whose folds join its faces as trees: each branch
// of a face is then the subtree across its fold, whatever order the sweeps
// take, so one walk gives every face the fold foldbranches would. False
// when the folds close a ring (the sweeps' order then decides).
bool foresthinges(zfolddesign* design, std::unordered_map<const zfoldface*, zstackmemo::facenote>* notes) {
  std::vector<zfoldface*> faces;
  std::unordered_map<const zfoldface*, int> index;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (index.emplace(f, static_cast<int>(faces.size())).second) faces.push_back(f);
    else return false;
  const int n = static_cast<int>(faces.size());
  const auto at = [&](const zfoldface* f) {
    const auto i = f != nullptr ? index.find(f) : index.end();
    return i != index.end() ? i->second : -1;
  };
  std::vector<int> up(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) up[static_cast<size_t>(k)] = k;
  // Follows up to the representative of k's tree, shortening the path on the way so that later
  // calls are quick.
  const std::function<int(int)> root = [&](int k) {
    while (up[static_cast<size_t>(k)] != k) k = up[static_cast<size_t>(k)] = up[static_cast<size_t>(up[static_cast<size_t>(k)])];
    return k;
  };
  struct edge {
    int to;
    const zfold* fold;
  };
  std::vector<std::vector<edge>> next(static_cast<size_t>(n));
  std::vector<std::vector<zfold*>> touching(static_cast<size_t>(n));  // as foldbranches lists them
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    const int a = at(f->firstface), b = at(f->secondface);
    // These conditions match the list of folds foldbranches makes for each face, in the same
    // order, so ties are settled the same way. Folds to faces outside the design are listed too
    // and count 0 faces.
    if (a >= 0 && f->secondface != nullptr && f->secondface != f->firstface) touching[static_cast<size_t>(a)].push_back(f);
    if (b >= 0 && b != a && f->firstface != nullptr) touching[static_cast<size_t>(b)].push_back(f);
    if (f->firstface == nullptr || f->secondface == nullptr || a < 0 || b < 0 || a == b) continue;
    const int ra = root(a), rb = root(b);
    // Two faces already connected would be joined again, which closes a ring. Nothing has been
    // written to the notes yet, so memohinge still works out each hinge on its own.
    if (ra == rb) return false;
    up[static_cast<size_t>(ra)] = rb;
    next[static_cast<size_t>(a)].push_back({b, f});
    next[static_cast<size_t>(b)].push_back({a, f});
  }
  std::vector<int> parent(static_cast<size_t>(n), -1), size(static_cast<size_t>(n), 1), total(static_cast<size_t>(n), 0);
  std::vector<const zfold*> parentfold(static_cast<size_t>(n), nullptr);
  std::vector<char> seen(static_cast<size_t>(n), 0);
  std::vector<int> order;
  order.reserve(static_cast<size_t>(n));
  // Each tree is walked breadth first from its first face. order then holds every parent before
  // its children, with the current tree starting at from.
  for (int r = 0; r < n; ++r) {
    if (seen[static_cast<size_t>(r)] != 0) continue;
    const size_t from = order.size();
    seen[static_cast<size_t>(r)] = 1;
    order.push_back(r);
    for (size_t q = from; q < order.size(); ++q)
      for (const edge& e : next[static_cast<size_t>(order[q])])
        if (seen[static_cast<size_t>(e.to)] == 0) {
          seen[static_cast<size_t>(e.to)] = 1;
          parent[static_cast<size_t>(e.to)] = order[q];
          parentfold[static_cast<size_t>(e.to)] = e.fold;
          order.push_back(e.to);
        }
    // Going backwards adds up each child before its parent is read. It stops short of the tree's
    // first face, which has no parent to add to.
    for (size_t q = order.size(); q-- > from + 1;)
      size[static_cast<size_t>(parent[static_cast<size_t>(order[q])])] += size[static_cast<size_t>(order[q])];
    for (size_t q = from; q < order.size(); ++q) total[static_cast<size_t>(order[q])] = size[static_cast<size_t>(r)];
  }
  for (int k = 0; k < n; ++k) {
    const std::vector<zfold*>& folds = touching[static_cast<size_t>(k)];
    int largest = -1, most = 0;
    for (size_t i = 0; i < folds.size(); ++i) {
      // The faces behind a fold are the child's subtree, or, looking towards the parent, the whole
      // tree without this face's own subtree. In a chain A-B-C-D walked from A the sizes are 4, 3,
      // 2, 1: B has 4 - 3 = 1 face towards A and 2 towards C, so its hinge is the fold to C.
      const int o = at(otherface(folds[i], faces[static_cast<size_t>(k)]));
      int count = 0;
      if (o >= 0 && parent[static_cast<size_t>(o)] == k && parentfold[static_cast<size_t>(o)] == folds[i])
        count = size[static_cast<size_t>(o)];
      else if (o >= 0 && parent[static_cast<size_t>(k)] == o && parentfold[static_cast<size_t>(k)] == folds[i])
        count = total[static_cast<size_t>(k)] - size[static_cast<size_t>(k)];
      if (largest < 0 || count > most) {
        largest = static_cast<int>(i);
        most = count;
      }
    }
    zstackmemo::facenote& note = (*notes)[faces[static_cast<size_t>(k)]];
    note.hinge = largest >= 0 ? folds[static_cast<size_t>(largest)] : nullptr;
    note.hashinge = true;
  }
  return true;
}

// Every face of the design noted at once from one walk over its folds:
// whether it lies next to a bend, its depth (the widest across any of its
// folds) and, where the folds form trees, its hinge.
void preparedesign(zstackmemo* memo, zfolddesign* d) {
  // The insertion doubles as the test for a design already done. The notes are not refreshed
  // afterwards, so faces and folds must not change while a memo is in use.
  if (d == nullptr || !memo->prepared.insert(d).second) return;
  std::unordered_set<const zfoldface*> own;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    own.insert(f);
    zstackmemo::facenote& n = memo->faces[f];
    // Sets every face to a known state before the folds are walked, so a face without folds ends
    // with no bend and a depth of 0.
    n.bend = 0;
    n.depth = 0.0f;
    n.hasdepth = true;
  }
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const int rule = f->items != nullptr ? static_cast<const zitemhdr*>(f->items)->typecode : 0;
    const bool bend = f->kind == 2 || rule == 206 || (rule == 101 && f->kind != 5);
    const float dir[2] = {f->end[0] - f->start[0], f->end[1] - f->start[1]};
    for (int side = 0; side < 2; ++side) {
      const zfoldface* g = side == 0 ? f->firstface : f->secondface;
      // Faces outside this design's list are left alone, and a fold with the same face on both
      // sides is counted once.
      if (g == nullptr || own.count(g) == 0 || (side == 1 && g == f->firstface)) continue;
      zstackmemo::facenote& n = memo->faces[g];
      if (bend) n.bend = 1;
      n.depth = std::fmax(n.depth, facedepthacross(g, dir));
    }
  }
  // The result may be ignored: where the folds form a ring no hinge is noted, and memohinge fills
  // them in one at a time.
  foresthinges(d, &memo->faces);
}

// Without a memo the hinge is worked out afresh. With one it comes from the design's preparation
// or, failing that, from a single run of foldbranches whose result is then kept.
void memohinge(zstackmemo* memo, zstackface* r) {
  if (memo == nullptr) {
    setstackfold(r);
    return;
  }
  preparedesign(memo, r->design);
  zstackmemo::facenote& n = memo->faces[r->face];
  if (!n.hashinge) {
    setstackfold(r);
    n.hinge = r->hinge;
    n.hashinge = true;
  }
  r->hinge = n.hinge;
}

bool memobend(zstackmemo* memo, zfolddesign* d, const zfoldface* f) {
  if (memo == nullptr) return facehasbend(d, f);
  preparedesign(memo, d);
  zstackmemo::facenote& n = memo->faces[f];
  // A negative value means not yet known. It can still be there after the preparation when the
  // face is not in the design's own list.
  if (n.bend < 0) n.bend = static_cast<int8_t>(facehasbend(d, f) ? 1 : 0);
  return n.bend != 0;
}

float memodepth(zstackmemo* memo, zfolddesign* d, zfoldface* f) {
  if (memo == nullptr) return facedepth(d, f);
  preparedesign(memo, d);
  zstackmemo::facenote& n = memo->faces[f];
  if (!n.hasdepth) {
    n.depth = facedepth(d, f);
    n.hasdepth = true;
  }
  return n.depth;
}

// Failures are remembered as well, so a face without an inside point is searched once per memo.
// The point is copied out in either case and is meaningful just when the result is true.
bool memoinside(zstackmemo* memo, const zfoldface* f, float out[2]) {
  if (memo == nullptr) return insidepoint(f, out);
  zstackmemo::facenote& n = memo->faces[f];
  if (!n.hasinside) {
    n.inside = insidepoint(f, n.point);
    n.hasinside = true;
  }
  out[0] = n.point[0];
  out[1] = n.point[1];
  return n.inside;
}

// The order is xmin, ymin, xmax, ymax. Without a memo the result points into scratch, so the
// caller must keep that array alive as long as it reads the extent.
const float* memoextent(zstackmemo* memo, const zfoldface* f, float scratch[4]) {
  zstackmemo::facenote* n = memo != nullptr ? &memo->faces[f] : nullptr;
  float* e = n != nullptr ? n->extent : scratch;
  if (n == nullptr || !n->hasextent) {
    zsize_tag b{};
    itemlistextent(f->outlineitems, &b);
    e[0] = b.xmin;
    e[1] = b.ymin;
    e[2] = b.xmax;
    e[3] = b.ymax;
    if (n != nullptr) n->hasextent = true;
  }
  return e;
}

// Whether the face's outline, carried by t, can reach into the extent:
// the carried corners of its own extent bound it.
bool extentsmeet(const float* from, const ztransform_tag& t, const float* into) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int c = 0; c < 4; ++c) {
    // The two bits of c choose between the lower and upper x and y, which gives the four corners.
    const float x = from[(c & 1) != 0 ? 2 : 0], y = from[(c & 2) != 0 ? 3 : 1];
    const float q[2] = {t.tx + t.m11 * x + t.m12 * y, t.ty + t.m21 * x + t.m22 * y};
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], q[k]);
      hi[k] = std::max(hi[k], q[k]);
    }
  }
  constexpr float kSlack = 0.01f;
  return lo[0] <= into[2] + kSlack && hi[0] >= into[0] - kSlack && lo[1] <= into[3] + kSlack && hi[1] >= into[1] - kSlack;
}

// The same extent as memoextent, for callers that already hold the note and can skip the lookup.
const float* noteextent(zstackmemo::facenote* n, const zfoldface* f) {
  if (!n->hasextent) {
    zsize_tag b{};
    itemlistextent(f->outlineitems, &b);
    n->extent[0] = b.xmin;
    n->extent[1] = b.ymin;
    n->extent[2] = b.xmax;
    n->extent[3] = b.ymax;
    n->hasextent = true;
  }
  return n->extent;
}

// planemap from a row of the table: its three scene points taken once.
ztransform_tag rowplanemap(zstackmemo::scanface& row, const zfoldface* b) {
  if (!row.hasbasis) {
    const float p[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) facepoint(row.design, row.face, p[k], row.basis[k], nullptr);
    row.hasbasis = true;
  }
  float qo[2], qx[2], qy[2];
  flatpointof(b, row.basis[0], qo);
  flatpointof(b, row.basis[1], qx);
  flatpointof(b, row.basis[2], qy);
  return {qo[0], qo[1], qx[0] - qo[0], qy[0] - qo[0], qx[1] - qo[1], qy[1] - qo[1]};
}

// A stacked face as the candidates beside it are tried against it: its
// outline extent, that extent's centre and half sizes, and how far its flat
// frame can stretch a scene distance.
struct zstacktarget {
  // xmin, ymin, xmax, ymax, held as a copy so that it outlives a scratch extent it was made from.
  std::array<float, 4> box;
  float centre[2], half[2];
  float reach;
};

zstacktarget stacktarget(const float* box, const zfoldface* f) {
  zstacktarget t{};
  std::copy(box, box + 4, t.box.begin());
  for (int k = 0; k < 2; ++k) {
    // A box of 0, 10, 40, 30 gives the centre (20,20) and the half sizes 20 and 10.
    t.centre[k] = 0.5f * (t.box[static_cast<size_t>(k)] + t.box[static_cast<size_t>(k) + 2]);
    t.half[k] = 0.5f * (t.box[static_cast<size_t>(k) + 2] - t.box[static_cast<size_t>(k)]);
  }
  const float* m = f->facetransform.m;
  // The root of the summed squares of both axes is at least as large as the real stretch. For
  // perpendicular unit axes it is 1.414 where the true value is 1, which makes the bound looser
  // but not wrong.
  t.reach = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3] + m[4] * m[4] + m[5] * m[5]);
  return t;
}

// Whether a row's outline extent, carried into flat face b, can come near
// b's extent (centre and half sizes, b's frame stretching scene distances
// at most by reach): a bound that never says no where extentsmeet says
// yes, so a face far away is passed over without its map.
bool rowmayreach(zstackmemo::scanface& row, const float* extent, const zfoldface* b, const float centre[2],
                 const float half[2], float reach) {
  // Called for its side effect of filling the basis; the map itself is not needed here.
  if (!row.hasbasis) rowplanemap(row, b);
  float ex[3], ey[3], c[3];
  const float cx = 0.5f * (extent[0] + extent[2]), cy = 0.5f * (extent[1] + extent[3]);
  const float w = extent[2] - extent[0], h = extent[3] - extent[1];
  float d1 = 0.0f, d2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    ex[k] = row.basis[1][k] - row.basis[0][k];
    ey[k] = row.basis[2][k] - row.basis[0][k];
    c[k] = row.basis[0][k] + cx * ex[k] + cy * ey[k];
    // d1 and d2 are the squared lengths of the two diagonals of the extent as it lies in the
    // scene. Half of the longer one is the furthest a corner can be from the centre.
    d1 += (w * ex[k] + h * ey[k]) * (w * ex[k] + h * ey[k]);
    d2 += (w * ex[k] - h * ey[k]) * (w * ex[k] - h * ey[k]);
  }
  const float spread = 0.5f * std::sqrt(std::max(d1, d2)) * reach;
  float q[2];
  flatpointof(b, c, q);
  // Values that are not finite prove nothing, so the pair is left to the full test.
  if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(spread)) return true;
  // The slack of extentsmeet and room for rounding at these magnitudes.
  const float room = 0.01f + 1e-3f +
                     1e-5f * (std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(centre[0]) + std::fabs(centre[1]) + spread +
                              half[0] + half[1]);
  return std::fabs(q[0] - centre[0]) <= spread + half[0] + room && std::fabs(q[1] - centre[1]) <= spread + half[1] + room;
}

// The faces a search visits, in the order of the designs and their faces,
// each with its point inside, that point's place in the scene and its
// depth; made once for the designs a grouping takes.
template <typename takesfn>
std::vector<zstackmemo::scanface>& scantable(zstackmemo* memo, zdoc_tag* doc, const zfolddesign* design, bool grouping,
                                             bool alldesigns, const takesfn& takes) {
  // For a grouping or for all designs the rows do not depend on which design is asked for, so the
  // key is null and one table serves each search of that kind. The document is not part of the
  // comparison, so a memo must stay with one document.
  const zfolddesign* key = grouping || alldesigns ? nullptr : design;
  if (memo->scanned && memo->scangrouping == grouping && memo->scanall == alldesigns && memo->scandesign == key)
    return memo->scan;
  memo->scan.clear();
  // The index refers to rows by number and is void once the table is remade.
  memo->indexed = false;
  memo->scanned = true;
  memo->scangrouping = grouping;
  memo->scanall = alldesigns;
  memo->scandesign = key;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (!takes(d)) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      zstackmemo::scanface row;
      row.design = d;
      row.face = f;
      // Faces that fail these tests still get a row, with usable left unset, so that the row
      // numbers cover each face visited and a reference of any kind can be looked up.
      if (f->facebend == nullptr && !memobend(memo, d, f)) {
        float fi[2];
        if (memoinside(memo, f, fi)) {
          row.usable = true;
          facepoint(d, f, fi, row.point, row.normal);
          // Called to fill the note: the searches read row.note->depth directly without asking
          // whether it is there.
          memodepth(memo, d, f);
        }
      }
      // The pointer outlasts later additions to the memo, since an unordered_map does not move its
      // elements when it grows.
      row.note = &memo->faces[f];
      memo->scan.push_back(std::move(row));
    }
  }
  return memo->scan;
}

}  // namespace

namespace {

// Mixes three cell numbers into one key. Different cells can share a key, so whoever reads a cell
// has to check the distance of each row as well.
int64_t cellkey(int64_t a, int64_t b, int64_t c) { return (a * 73856093) ^ (b * 19349663) ^ (c * 83492791); }

// The grid of the table's faces, and the depth order of each design's
// faces. Usable only while every flat face has an orthonormal frame (the
// bounds of the searches rest on that) and finite places.
void buildstackindex(zstackmemo* memo) {
  // Marked as done before any test, so a table that proves unfit is not tried again until
  // scantable remakes it. Each early return below leaves indexok false, and the search then walks
  // every row.
  if (memo->indexed) return;
  memo->indexed = true;
  memo->indexok = false;
  std::vector<zstackmemo::scanface>& table = memo->scan;
  const size_t n = table.size();
  memo->centres.assign(3 * n, 0.0f);
  memo->cells.clear();
  memo->rowof.clear();
  memo->bydepth.clear();
  memo->stamp.assign(n, 0);
  memo->checked.assign(n, 0);
  memo->state.assign(n, 0);
  memo->visit = 0;
  memo->diameter = memo->deepest = memo->thickest = 0.0f;
  std::vector<char> placed(n, 0);
  for (size_t k = 0; k < n; ++k) {
    zstackmemo::scanface& row = table[k];
    memo->rowof.emplace(row.face, static_cast<int32_t>(k));
    memo->thickest = std::max(memo->thickest, row.design->caliper());
    if (row.usable) memo->deepest = std::max(memo->deepest, row.note->depth);
    // Such faces get no place in the grid, yet they stay in rowof and bydepth.
    if (row.face->facebend != nullptr || row.face->outlineitems == nullptr) continue;
    const float* e = noteextent(row.note, row.face);
    // Written as negations so that an extent which is empty or not a number also ends the build.
    if (!(e[0] <= e[2]) || !(e[1] <= e[3])) return;
    // Called to fill the basis; the returned map is not used.
    rowplanemap(row, row.face);
    float ex[3], ey[3];
    for (int c = 0; c < 3; ++c) {
      ex[c] = row.basis[1][c] - row.basis[0][c];
      ey[c] = row.basis[2][c] - row.basis[0][c];
    }
    const float lx = len3(ex), ly = len3(ey);
    if (!(std::fabs(lx - 1.0f) < 1e-3f) || !(std::fabs(ly - 1.0f) < 1e-3f) || !(std::fabs(dot3(ex, ey)) < 1e-3f)) return;
    const float cx = 0.5f * (e[0] + e[2]), cy = 0.5f * (e[1] + e[3]);
    for (int c = 0; c < 3; ++c) memo->centres[3 * k + static_cast<size_t>(c)] = row.basis[0][c] + cx * ex[c] + cy * ey[c];
    const float d = std::hypot(e[2] - e[0], e[3] - e[1]) * std::max(lx, ly);
    if (!std::isfinite(d)) return;
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(memo->centres[3 * k + static_cast<size_t>(c)])) return;
    memo->diameter = std::max(memo->diameter, d);
    placed[k] = 1;
  }
  // Cells about as large as the reach of a search.
  memo->cell = std::max(1.0f, 3.0f * memo->diameter + 2.0f * (1.6f * memo->thickest + 0.11f * memo->deepest + 1.6f));
  for (size_t k = 0; k < n; ++k) {
    if (placed[k] == 0) continue;
    const float* c = &memo->centres[3 * k];
    memo->cells[cellkey(static_cast<int64_t>(std::floor(c[0] / memo->cell)), static_cast<int64_t>(std::floor(c[1] / memo->cell)),
                        static_cast<int64_t>(std::floor(c[2] / memo->cell)))]
        .push_back(static_cast<int32_t>(k));
  }
  std::unordered_map<const zfolddesign*, size_t> at;
  for (size_t k = 0; k < n; ++k) {
    const auto it = at.emplace(table[k].design, memo->bydepth.size()).first;
    if (it->second == memo->bydepth.size()) memo->bydepth.emplace_back();
    memo->bydepth[it->second].push_back(static_cast<int32_t>(k));
  }
  for (std::vector<int32_t>& rows : memo->bydepth)
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
      return table[static_cast<size_t>(a)].note->depth > table[static_cast<size_t>(b)].note->depth;
    });
  memo->indexok = true;
}

// The rows whose extent centre lies within r of the point, in no order;
// every row when the grid would be walked wider than it holds.
void rowsnear(zstackmemo* memo, const float q[3], float r, std::vector<int32_t>* out) {
  out->clear();
  const size_t n = memo->scan.size();
  int64_t lo[3], hi[3];
  double span = 1.0;
  for (int k = 0; k < 3; ++k) {
    lo[k] = static_cast<int64_t>(std::floor((q[k] - r) / memo->cell));
    hi[k] = static_cast<int64_t>(std::floor((q[k] + r) / memo->cell));
    // Counted in floating point because the product of three wide ranges could overflow an
    // integer.
    span *= static_cast<double>(hi[k] - lo[k] + 1);
  }
  const auto take = [&](int32_t row) {
    const float* c = &memo->centres[3 * static_cast<size_t>(row)];
    const float d[3] = {c[0] - q[0], c[1] - q[1], c[2] - q[2]};
    if (len3(d) <= r) out->push_back(row);
  };
  if (!std::isfinite(span) || span > static_cast<double>(memo->cells.size()) + 27.0) {
    // This walk also offers rows that were never placed, whose centres are still zero. Callers
    // discard them by testing usable.
    for (size_t k = 0; k < n; ++k) take(static_cast<int32_t>(k));
    return;
  }
  for (int64_t a = lo[0]; a <= hi[0]; ++a)
    for (int64_t b = lo[1]; b <= hi[1]; ++b)
      for (int64_t c = lo[2]; c <= hi[2]; ++c) {
        const auto it = memo->cells.find(cellkey(a, b, c));
        if (it == memo->cells.end()) continue;
        for (int32_t row : it->second) take(row);
      }
}

}  // namespace

// Starts from a point on the reference face, sorts the other faces into those lying over that
// point (definite) and those beside it, and then lets the ones beside join when they overlap a
// definite face. The index, the memo's table and the plain walk are three ways to the same result.
// The early returns of 0 leave records empty and normal unwritten. A non-null overflow also
// switches to the looser tolerances of a grouping.
int findstackedfaces(zdoc_tag* doc, zfolddesign* design, zfoldface* reference, int limit, bool alldesigns,
                     std::vector<zstackface>* records, float normal[3], bool* overflow, const zstackpick* pick,
                     zstackmemo* memo) {
  records->clear();
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || reference == nullptr || limit < 1) return 0;
  // A pick without a camera, or with a negative or non-finite position, is treated as no pick at
  // all.
  const bool picking = pick != nullptr && pick->camera != nullptr && pick->x >= 0.0f && pick->y >= 0.0f &&
                       std::isfinite(pick->x) && std::isfinite(pick->y);
  float in[2];
  if (picking) {
    float hit[3];
    facepointunderpixel(pick->camera, design, reference, pick->x, pick->y, hit, in);
    if (!std::isfinite(in[0]) || !std::isfinite(in[1])) return 0;
  } else if (!loopinsidepoint(reference, design, in)) {
    return 0;
  }
  float refp[3], refn[3];
  facepoint(design, reference, in, refp, refn);
  const bool grouping = overflow != nullptr;
  // s is the height allowed per unit of depth, the angle 3 degrees in a grouping and 0.1 degree
  // otherwise, in radians. p is the least cosine between normals: about 20 degrees in a grouping
  // and 0.1 degree otherwise.
  const float s = grouping ? 0.0523599f : 0.0017453f;
  const float p = grouping ? 0.94f : std::cos(0.0017453f);
  const float refdepth = memodepth(memo, design, reference);
  float widest = 0.005f;
  std::vector<zstackface> definite, candidates;
  zstackface self;
  self.face = reference;
  self.design = design;
  self.reference = 1;
  for (int k = 0; k < 3; ++k) {
    self.point[k] = refp[k];
    self.normal[k] = refn[k];
  }
  memohinge(memo, &self);
  // The reference is the first definite face and later steps rely on that: definite[0] gives the
  // height that others are compared with. Every walk skips the reference, so it is not entered
  // twice.
  definite.push_back(self);
  const auto takes = [&](const zfolddesign* d) {
    if (d->invisible != 0) return false;
    // Designs with tearpart set stay out of a grouping. In other searches they are treated like
    // any other design.
    return d->tearpart != 0 ? (!grouping && (alldesigns || d == design)) : (grouping || alldesigns || d == design);
  };
  // One face against the reference: of a like normal, within the band of
  // the reference's plane with every corner, over the reference point
  // (2) or beside it (1); 0 when it is neither. A search that visits every
  // face widens the band as it goes.
  const auto classify = [&](zfolddesign* d, zfoldface* f, const float fp[3], const float fn[3], float depth,
                            const auto& cornerswithin, int32_t row, zstackmemo::facenote* note, bool widen,
                            zstackface* r) {
    // The absolute value accepts faces turned the other way. Like the tests below, it is negated
    // so that values that are not numbers are refused.
    if (!(std::fabs(dot3(refn, fn)) > p)) return 0;
    // With two calipers of 0.5 and depths of 100 and 200, the band is 0.8 + 15.7 + 1.5 = 18.0 in a
    // grouping and 0.8 + 0.5 + 1.5 = 2.8 otherwise.
    const float b = 0.8f * (design->caliper() + d->caliper()) + s * (depth + refdepth) + 1.5f;
    // Widened before the height is tested, so faces of a like normal that lie far off the plane
    // count too. The indexed search has to reproduce exactly this value.
    if (widen) widest = std::max(widest, b);
    const float diff[3] = {fp[0] - refp[0], fp[1] - refp[1], fp[2] - refp[2]};
    const float h = dot3(refn, diff);
    // The corners come last because they can cost a scene transform for each line of the outline.
    if (!(std::fabs(h) <= b) || !cornerswithin(b)) return 0;
    r->face = f;
    r->design = d;
    r->height = h;
    r->scan = row;
    for (int k = 0; k < 3; ++k) {
      r->point[k] = fp[k];
      r->normal[k] = fn[k];
    }
    if (note != nullptr && note->hashinge) r->hinge = note->hinge;
    else memohinge(memo, r);
    float local[2];
    flatpointof(f, refp, local);
    // Outside the outline's extent the point lies outside the outline.
    float scratch[4];
    const float* box = note != nullptr ? noteextent(note, f) : memoextent(memo, f, scratch);
    const bool over = local[0] > box[0] && local[0] < box[2] && local[1] > box[1] && local[1] < box[3];
    return over && pointinface(f, local) ? 2 : 1;
  };
  const auto consider = [&](zfolddesign* d, zfoldface* f, const float fp[3], const float fn[3], float depth,
                            const auto& cornerswithin, int32_t row, zstackmemo::facenote* note) {
    zstackface r;
    const int kind = classify(d, f, fp, fn, depth, cornerswithin, row, note, true, &r);
    if (kind == 0) return;
    std::vector<zstackface>& to = kind == 2 ? definite : candidates;
    // The limit applies to each of the two lists separately, and the reference takes one of the
    // definite places.
    if (static_cast<int>(to.size()) < limit) to.push_back(r);
    else if (overflow != nullptr) *overflow = true;
  };
  const auto within = [&](float b, const float* q) {
    const float dq[3] = {q[0] - refp[0], q[1] - refp[1], q[2] - refp[2]};
    return std::fabs(dot3(refn, dq)) <= b;
  };
  // A row's corners in the scene, worked out when first asked for.
  const auto cornersof = [&](zstackmemo::scanface& row) {
    return [&](float b) {
      // The scene corners do not depend on the reference and stay in the row for later searches.
      // They are the start points of the straight pieces; other pieces give none.
      if (!row.hascorners) {
        for (const zitem* i = row.face->outlineitems; i != nullptr; i = i->next) {
          if (i->type != ITEM_LINE) continue;
          const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
          const float q[2] = {g.startx, g.starty};
          float qp[3];
          facepoint(row.design, row.face, q, qp, nullptr);
          row.corners.insert(row.corners.end(), qp, qp + 3);
        }
        row.hascorners = true;
      }
      for (size_t k = 0; k < row.corners.size(); k += 3)
        if (!within(b, &row.corners[k])) return false;
      return true;
    };
  };
  // With the grid the search looks at the faces near the reference and
  // near the faces that join it; the first face beside the reference and
  // the widest band come from walks that stop at their first answer. What
  // it finds is what the walk over every face finds.
  bool indexed = false;
  bool beside = false;       // some face lies beside the reference
  zstackface firstbeside;
  int32_t refrow = -1;
  float bandmax = 0.0f, margin = 0.0f;
  std::vector<int32_t> near;
  if (memo != nullptr && !picking) {
    std::vector<zstackmemo::scanface>& table = scantable(memo, doc, design, grouping, alldesigns, takes);
    buildstackindex(memo);
    const auto it = memo->rowof.find(reference);
    refrow = it != memo->rowof.end() ? it->second : -1;
    // With fewer rows than the limit neither list can fill up, which is why the indexed path below
    // has no limit or overflow handling. The reference needs a row because its centre starts the
    // search for neighbours; one with a facebend is not compared with others and can do without.
    indexed = memo->indexok && static_cast<int>(table.size()) < limit && (refrow >= 0 || reference->facebend != nullptr);
    if (indexed) {
      // A new visit number makes all earlier stamps stale at once, without clearing the arrays.
      ++memo->visit;
      // The widest band: of each design the deepest face of a like normal.
      for (const std::vector<int32_t>& rows : memo->bydepth)
        for (int32_t k : rows) {
          const zstackmemo::scanface& row = table[static_cast<size_t>(k)];
          if (row.face == reference || !row.usable || !(std::fabs(dot3(refn, row.normal)) > p)) continue;
          // Within one design just the depth varies, and the rows come deepest first, so the first
          // fitting row gives the design's widest band and the rest can be skipped.
          widest = std::max(widest, 0.8f * (design->caliper() + row.design->caliper()) + s * (row.note->depth + refdepth) + 1.5f);
          break;
        }
      // The first face beside the reference, in the order of the walk.
      for (size_t k = 0; k < table.size() && !beside; ++k) {
        zstackmemo::scanface& row = table[k];
        if (row.face == reference || !row.usable) continue;
        zstackface r;
        const int kind = classify(row.design, row.face, row.point, row.normal, row.note->depth, cornersof(row),
                                  static_cast<int32_t>(k), row.note, false, &r);
        // State counts for this search just while the stamp equals the current visit; later steps
        // test the stamp before they trust the state.
        memo->stamp[k] = memo->visit;
        memo->state[k] = static_cast<int8_t>(kind);
        if (kind == 1) {
          beside = true;
          firstbeside = r;
        }
      }
      // Bounds of how far a face can lie from the reference point and still
      // have it over itself, and from a stacked face and still reach it:
      // both faces of like normals (within 20 degrees) and in the band.
      bandmax = 0.8f * (design->caliper() + memo->thickest) + s * (memo->deepest + refdepth) + 1.5f + 0.01f;
      const float d = memo->diameter;
      margin = 0.05f + 2e-5f * (std::fabs(refp[0]) + std::fabs(refp[1]) + std::fabs(refp[2]) + 4.0f * d + 4.0f * bandmax);
      // Half a diameter covers the distance from a face's centre to its edge; the rest allows for
      // a tilt of up to 20 degrees and the band. With d = 100 and bandmax = 10 this is 50 + 46 /
      // 0.93, about 99.5, plus the margin.
      const float over = 0.5f * d + (0.36f * d + bandmax) / 0.93f + margin;
      rowsnear(memo, refp, over, &near);
      // Row order is the order of the full walk, so the definite faces come out in the same
      // sequence. Repeats are dropped next, or a face would be entered twice.
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
      for (int32_t k : near) {
        zstackmemo::scanface& row = table[static_cast<size_t>(k)];
        if (row.face == reference || !row.usable) continue;
        zstackface r;
        int kind = memo->state[static_cast<size_t>(k)];
        if (memo->stamp[static_cast<size_t>(k)] != memo->visit) {
          kind = classify(row.design, row.face, row.point, row.normal, row.note->depth, cornersof(row), k, row.note, false, &r);
          memo->stamp[static_cast<size_t>(k)] = memo->visit;
          memo->state[static_cast<size_t>(k)] = static_cast<int8_t>(kind);
        } else if (kind == 2) {
          // The earlier walk kept the kind but not the record, so it is run again to fill r.
          classify(row.design, row.face, row.point, row.normal, row.note->depth, cornersof(row), k, row.note, false, &r);
        }
        if (kind == 2) definite.push_back(r);
      }
    }
  }
  if (!indexed && memo != nullptr) {
    for (zstackmemo::scanface& row : scantable(memo, doc, design, grouping, alldesigns, takes)) {
      if (row.face == reference || !row.usable) continue;
      consider(row.design, row.face, row.point, row.normal, row.note->depth, cornersof(row),
               static_cast<int32_t>(&row - memo->scan.data()), row.note);
    }
  } else if (!indexed) {
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
      if (!takes(d)) continue;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
        if (f == reference) continue;
        if (f->facebend != nullptr || facehasbend(d, f)) continue;
        float fi[2];
        if (!insidepoint(f, fi)) continue;
        float fp[3], fn[3];
        facepoint(d, f, fi, fp, fn);
        // Does the same as cornersof but keeps nothing, since there is no row to keep the corners
        // in.
        const auto corners = [&](float b) {
          for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
            if (i->type != ITEM_LINE) continue;
            const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
            const float q[2] = {g.startx, g.starty};
            float qp[3];
            facepoint(d, f, q, qp, nullptr);
            if (!within(b, qp)) return false;
          }
          return true;
        };
        consider(d, f, fp, fn, facedepth(d, f), corners, -1, nullptr);
      }
    }
  }
  if (!indexed) {
    beside = !candidates.empty();
    if (beside) firstbeside = candidates[0];
  }
  float n[3] = {refn[0], refn[1], refn[2]};
  bool replaced = false;
  // The hinges of the reference and of one other face can give a better direction than the
  // reference's own normal. If they do not, n stays equal to refn.
  if (definite.size() >= 2 || (definite.size() == 1 && beside)) {
    float pn[3];
    if (foldpairnormal(definite[0], definite.size() >= 2 ? definite[1] : firstbeside, pn)) {
      for (int k = 0; k < 3; ++k) n[k] = pn[k];
      replaced = true;
    }
  }
  // Replaces the heights above the reference plane by heights along n from the scene's origin.
  // Both lists need it because the joining step compares them. In the indexed search candidates is
  // empty and heights are worked out per row.
  stackheights(&definite, n);
  stackheights(&candidates, n);
  const bool joining = (picking && replaced) || definite.size() >= 2 || (definite.size() == 1 && beside);
  if (joining && indexed) {
    // The faces beside the reference that lie near a stacked face, walked
    // in their order, twice, as the plain walk meets them; a face near one
    // that joins is taken into the walk where its place comes.
    std::vector<zstackmemo::scanface>& table = memo->scan;
    const float d = memo->diameter;
    const float lambda = 1.21f * d + 0.02f;
    // How far the centre of a face that touches a stacked face can lie from that face's centre.
    // With d = 100 and bandmax = 10, lambda is 121.02 and the reach about 228.1 plus the margin.
    const float reach = lambda + (2.0f * bandmax + 0.36f * d + 0.36f * lambda) / 0.93f + margin;
    // Sorted by row number, so the walk keeps the table's order while faces are being added to it.
    std::set<int32_t> walk;
    std::vector<zstacktarget> targets;  // the definite faces
    // Adds one target per definite face, so targets[i] belongs to definite[i]; each face put into
    // definite must be followed by one call. It then brings the faces beside the reference that
    // lie near r into the walk.
    const auto gather = [&](const zstackface& r) {
      float e[4];
      targets.push_back(stacktarget(r.scan >= 0 ? noteextent(table[static_cast<size_t>(r.scan)].note, r.face)
                                                : memoextent(memo, r.face, e),
                                    r.face));
      const int32_t at = r.face == reference ? refrow : r.scan;
      // The target is added before this return so that the numbering holds. A face with a facebend
      // is not compared with others and therefore brings in no neighbours.
      if (r.face->facebend != nullptr || at < 0) return;
      rowsnear(memo, &memo->centres[3 * static_cast<size_t>(at)], reach, &near);
      for (int32_t k : near) {
        zstackmemo::scanface& row = table[static_cast<size_t>(k)];
        if (row.face == reference || !row.usable) continue;
        if (memo->stamp[static_cast<size_t>(k)] != memo->visit) {
          zstackface scratch;
          memo->state[static_cast<size_t>(k)] = static_cast<int8_t>(
              classify(row.design, row.face, row.point, row.normal, row.note->depth, cornersof(row), k, row.note, false, &scratch));
          memo->stamp[static_cast<size_t>(k)] = memo->visit;
        }
        // 1 beside, not yet walked; 3 walked; 4 gone.
        if (memo->state[static_cast<size_t>(k)] == 1) {
          // Leaving state 1 keeps a row that lies near several stacked faces, or appears twice in
          // near, from being entered again.
          memo->state[static_cast<size_t>(k)] = 3;
          memo->checked[static_cast<size_t>(k)] = 0;
          walk.insert(k);
        }
      }
    };
    for (size_t i = 0; i < definite.size(); ++i) gather(definite[i]);
    for (int pass = 0; pass < 2; ++pass) {
      int32_t cursor = -1;
      // The next row is looked up from the cursor each time, so erasing the current row or
      // inserting others does no harm. A row inserted behind the cursor waits for the second pass,
      // as it would in the plain walk.
      for (auto it = walk.upper_bound(cursor); it != walk.end(); it = walk.upper_bound(cursor)) {
        cursor = *it;
        const size_t k = static_cast<size_t>(cursor);
        zstackmemo::scanface& row = table[k];
        const float height = dot3(n, row.point);
        if (std::fabs(height - definite[0].height) > widest) {
          memo->state[k] = 4;
          walk.erase(it);
          continue;
        }
        float area = 0.0f;
        const float* from = noteextent(row.note, row.face);
        // Faces tried before shared no area with this row, or it would have joined, so it starts
        // at those added since. If a row was tried against 2 faces in the first pass and there are
        // 5 now, it looks at numbers 2 to 4.
        for (size_t ri = static_cast<size_t>(memo->checked[k]); ri < definite.size(); ++ri) {
          const zstackface& r = definite[ri];
          if (r.face->facebend != nullptr) continue;
          const zstacktarget& g = targets[ri];
          // The tests go from cheap to costly: first the bound on distance, then the carried
          // extents, then the true overlap of the outlines.
          if (!rowmayreach(row, from, r.face, g.centre, g.half, g.reach)) continue;
          const ztransform_tag t = rowplanemap(row, r.face);
          if (!extentsmeet(from, t, g.box.data())) continue;
          // The transform changes items in place, so a copy is moved and the face's outline is
          // left alone.
          zitem* moved = icopyitemlist_impl(row.face->outlineitems, nullptr);
          itransitemlist_impl(&t, moved);
          area += overlaparea(moved, r.face->outlineitems);
          idelitemlist_impl(&moved);
        }
        memo->checked[k] = static_cast<int32_t>(definite.size());
        if (std::isnan(area)) {
          memo->state[k] = 4;
          walk.erase(it);
          continue;
        }
        // Any shared area is enough to join; faces that merely touch along an edge share none.
        if (area > 0.0f) {
          zstackface r;
          r.face = row.face;
          r.design = row.design;
          r.scan = cursor;
          r.hinge = row.note->hashinge ? row.note->hinge : nullptr;
          if (!row.note->hashinge) memohinge(memo, &r);
          for (int c = 0; c < 3; ++c) {
            r.point[c] = row.point[c];
            r.normal[c] = n[c];
          }
          r.height = height;
          r.reference = 0;
          definite.push_back(r);
          memo->state[k] = 4;
          walk.erase(it);
          // The new face can bring in neighbours of its own, which is how a stack spreads beyond
          // the faces near the reference.
          gather(definite.back());
        }
      }
    }
  } else if (joining) {
    std::vector<char> gone(candidates.size(), 0);
    // A candidate found apart from every definite face in one pass is
    // looked at again only against the faces that joined since: the area
    // it shares with the others is still none.
    std::vector<size_t> checked(candidates.size(), 0);
    std::vector<zstacktarget> targets;  // the definite faces
    // Takes the extent from the row's note when the record has one. Without a memo it is written
    // to e, which must then outlive its use.
    const auto extentof = [&](const zstackface& r, float* e) -> const float* {
      return memo != nullptr && r.scan >= 0 ? noteextent(memo->scan[static_cast<size_t>(r.scan)].note, r.face)
                                            : memoextent(memo, r.face, e);
    };
    const auto targetof = [&](const zstackface& r) {
      float e[4];
      return stacktarget(extentof(r, e), r.face);
    };
    for (const zstackface& r : definite) targets.push_back(targetof(r));
    for (int pass = 0; pass < 2; ++pass)
      for (size_t ci = 0; ci < candidates.size(); ++ci) {
        // Without the index, all candidates are walked in the order found, in two passes. A
        // candidate that misses in the first pass gets its second chance against faces that joined
        // after it.
        if (gone[ci] != 0) continue;
        zstackface* c = &candidates[ci];
        if (std::fabs(c->height - definite[0].height) > widest) {
          gone[ci] = 1;
          continue;
        }
        float area = 0.0f;
        float scratch[4];
        const float* from = extentof(*c, scratch);
        zstackmemo::scanface* row = memo != nullptr && c->scan >= 0 ? &memo->scan[static_cast<size_t>(c->scan)] : nullptr;
        for (size_t ri = checked[ci]; ri < definite.size(); ++ri) {
          const zstackface& r = definite[ri];
          if (r.face->facebend != nullptr) continue;
          if (row != nullptr && !rowmayreach(*row, from, r.face, targets[ri].centre, targets[ri].half, targets[ri].reach))
            continue;
          const ztransform_tag t = row != nullptr ? rowplanemap(*row, r.face) : planemap(c->design, c->face, r.face);
          if (!extentsmeet(from, t, targets[ri].box.data())) continue;
          zitem* moved = icopyitemlist_impl(c->face->outlineitems, nullptr);
          itransitemlist_impl(&t, moved);
          area += overlaparea(moved, r.face->outlineitems);
          idelitemlist_impl(&moved);
        }
        checked[ci] = definite.size();
        if (std::isnan(area)) gone[ci] = 1;  // it never joins
        // Here the number of faces can exceed the limit, so it is checked before joining. A
        // candidate refused for this reason does not set overflow.
        if (area > 0.0f && static_cast<int>(definite.size()) < limit) {
          c->reference = 0;
          definite.push_back(*c);
          targets.push_back(targetof(*c));
          gone[ci] = 1;
        }
      }
  }
  // Must come before the normal is chosen, because its marks decide how stacknormal works and
  // dropped records must not take part.
  if (picking) prunestackedpanels(&definite);
  bool marked = false;
  for (const zstackface& r : definite) marked = marked || r.mark != 0;
  if (definite.size() > 1 || marked) {
    stacknormal(definite, marked, n);
    // stacknormal may have changed or reversed n, so the heights are measured again to match the
    // normal handed back.
    stackheights(&definite, n);
  }
  for (int k = 0; k < 3; ++k) normal[k] = n[k];
  *records = definite;
  return static_cast<int>(definite.size());
}

// Divides the design's faces into stacks by taking each face that is not yet in a group as the
// reference of a search. All groups lie one after another in members, with starts marking where
// each begins. Returns the number of members.
int stackedpanelgroups(zdoc_tag* doc, zfolddesign* design, int limit, zstackgroups* groups, bool* overflow, bool plain) {
  *groups = zstackgroups{};
  if (design == nullptr) return 0;
  struct row {
    zfoldface* face;
    float area;
  };
  std::vector<row> rows;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) rows.push_back({f, outlinearea(f)});
  groups->nfaces = static_cast<int>(rows.size());
  // The least distance by which an outline must be able to shrink to count as a panel: at least 4
  // and at least the caliper in a grouping, 0.1 otherwise.
  float d = std::max(4.0f, design->caliper());
  if (overflow == nullptr) d = 0.1f;
  if (static_cast<int>(rows.size()) > limit) {
    // Over the limit the largest faces are kept, equal ones in list order. nfaces was set before
    // and still counts all of them.
    std::stable_sort(rows.begin(), rows.end(), [](const row& a, const row& b) { return a.area > b.area; });
    rows.resize(static_cast<size_t>(std::max(limit, 0)));
    if (overflow != nullptr) *overflow = true;
  }
  std::unordered_set<const zfoldface*> grouped;
  const auto isgrouped = [&](const zfoldface* f) { return grouped.count(f) != 0; };
  // One memo for the whole loop: each search has the same document, design and flags, so the table
  // and index are built once and reused.
  zstackmemo memo;
  for (const row& r : rows) {
    if (isgrouped(r.face) || r.face->outlineitems == nullptr) continue;
    // A design of a single face is accepted however narrow it is.
    if (groups->nfaces > 1 && !canshrink(r.face->outlineitems, d)) {
      // Too narrow to be a panel; outside the grouping an outline whose
      // small defects (spikes, notches, zig-zags) stop the offset is judged
      // once they are cleaned off, then at the least distance.
      if (overflow != nullptr) continue;
      if (!repairedcanshrink(r.face->outlineitems, design->caliper(), d) && !canshrink(r.face->outlineitems, 0.05f))
        continue;
    }
    std::vector<zstackface> found;
    float n[3];
    findstackedfaces(doc, design, r.face, limit, false, &found, n, overflow, nullptr, plain ? nullptr : &memo);
    const int start = static_cast<int>(groups->members.size());
    for (zstackface& m : found) {
      // A grouping search also finds faces of other designs, which are not wanted here. A face
      // that an earlier group took stays there, so no face is in two groups.
      if (m.design != design || isgrouped(m.face)) continue;
      for (int k = 0; k < 3; ++k) m.normal[k] = n[k];
      groups->members.push_back(m);
      grouped.insert(m.face);
    }
    // A search that adds nothing new starts no group, so no group is empty.
    if (static_cast<int>(groups->members.size()) > start) {
      groups->starts.push_back(start);
      ++groups->groupcount;
    }
  }
  // A closing entry lets group g run from starts[g] up to but not including starts[g + 1]. Groups
  // of 3 and 2 members give starts of 0, 3, 5.
  groups->starts.push_back(static_cast<int32_t>(groups->members.size()));
  return static_cast<int>(groups->members.size());
}

// Reorders faces so that each is followed by those joined to it by folds, starting at the given
// fold. It appends the folds it used to folds and returns how many were added; entries already
// there are kept.
int chainfacesbyfolds(zfolddesign* design, zfold* fold, std::vector<zfoldface*>* faces, std::vector<zfold*>* folds) {
  if (design == nullptr || fold == nullptr || faces == nullptr || folds == nullptr) return 0;
  std::vector<zfoldface*>& list = *faces;
  // Searching from the back, the last listed face that touches the fold is moved to the front. If
  // none does, the order is left as it was.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == fold->firstface || list[i] == fold->secondface) {
      zfoldface* f = list[i];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      list.insert(list.begin(), f);
      break;
    }
  const size_t before = folds->size();
  // Folds that share the same items count as one, so a crease held by two fold records is added
  // once.
  const auto recorded = [&](const zfold* f) {
    for (const zfold* g : *folds)
      if (g == f || (g->items != nullptr && g->items == f->items)) return true;
    return false;
  };
  for (size_t k = 0; k < list.size(); ++k)
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->firstface != list[k] && f->secondface != list[k]) continue;
      zfoldface* other = otherface(f, list[k]);
      const auto at = std::find(list.begin(), list.end(), other);
      if (at == list.end()) continue;
      const size_t p = static_cast<size_t>(at - list.begin());
      // Faces up to place k have their final position. Moving just later ones keeps list[k] in
      // place and lets the walk end.
      if (p <= k || p < 1) continue;
      list.erase(at);
      // Removing an entry behind k does not shift place k + 1. From A, B, C, D, with A folded
      // first to C and then to D, the list becomes A, C, B, D and then A, D, C, B: the fold met
      // last puts its face directly after A.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(k + 1), other);
      if (!recorded(f)) folds->push_back(f);
    }
  return static_cast<int>(folds->size() - before);
}
