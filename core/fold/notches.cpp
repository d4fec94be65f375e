// Notch rules in the conversion to 3D.
#include "core/fold/notches.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/conversion3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetree.h"
#include "core/fold/unfolded.h"
#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/ruletypes.h"

namespace {

// Copies the notch lines out of a flat design, fits the outline section to them, and turns them
// into creases and fold angles for the 3D model. collectnotches shifts, trims and joins the
// H-notches together with their cuts in the section, and returns a chain that the caller owns.
// addnotchcreases, setnotchfoldangles and dropnotchspanitems work from such a chain and look up
// each line's rule again by its typecode. The copies carry state between the steps: pointage is 1
// on an H-notch that was moved, and setnotchfoldangles needs that to get the sign of the fold
// right.
constexpr float kSame = 0.005f;
constexpr float kDegree = 0.01745329f;
constexpr float kTurn = 6.2831855f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Compares each axis on its own, so the limit is a square and not a circle: points 0.005 apart in
// both x and y count as the same although they are about 0.007 apart.
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }
zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// The rule record of a special rule code, with one reload of the table.
const zruletype* notchrule(zdoc_tag* doc, int code) {
  // Codes outside 41 to 79 never reach the table, so cuts (1) and creases (2 and 8) give null at
  // once. The message is cleared after the lookup because callers treat a missing rule as an
  // ordinary answer.
  if (doc == nullptr || code < 41 || code > 79) return nullptr;
  const zruletype* r = findruletype(doc, code);
  clearmsg();
  return r;
}
bool isnotch(const zruletype* r) { return r != nullptr && r->kind == RKIND_NOTCH; }
// Gives the size of the angle without its sign. setnotchfoldangles works out the direction from
// the side flag and from whether the notch was moved.
float ruleangle(const zruletype* r) { return std::fabs(notchangle(r)); }
bool sideflag(const zruletype* r) { return notchvside(r); }

// The geometry of a line item without its bridges.
zitem* plaincopy(const zitem* i) {
  const zcoord_tag s = startof(i), e = endof(i);
  zlineitem* l = newlineitem(&s, &e);
  l->geom = asline(i)->geom;
  l->typecode = asline(i)->typecode;
  l->pointage = asline(i)->pointage;
  l->itemnum = asline(i)->itemnum;
  return l;
}

void appendto(std::vector<zitem*>& v, zitem* i) {
  i->next = nullptr;
  v.push_back(i);
}

// Hands the items over as one linked chain and empties the vector, so they are no longer held in
// two places. Null entries are removed first, and an empty vector gives null.
zitem* chainof(std::vector<zitem*>& v) {
  v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  zitem* head = v.empty() ? nullptr : v.front();
  v.clear();
  return head;
}

// Unit tangent of a line item at the point nearest p.
zcoord_tag tangentat(const zitem* i, zcoord_tag p) {
  // A negative radius marks a straight line, where p plays no part. On an arc the radius through p
  // is turned by a quarter: with the centre at (0,0) and p at (2,0), a positive sweep gives (0,1)
  // and a negative one (0,-1). A line without length, or p on the centre, gives the zero vector.
  const zgeomline& g = asline(i)->geom;
  if (g.radius < 0.0f) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0.0f ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{0, 0};
  }
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float r = std::hypot(rx, ry);
  if (!(r > 0.0f)) return {0, 0};
  rx /= r;
  ry /= r;
  return g.sweep >= 0.0f ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}

zlineitem* joinline(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = 1;
  return l;
}

// The faces left and right of the notch through its midpoint: the outline
// of each, or none where the walk runs round the outside.
struct zsides {
  zitem* left = nullptr;
  zitem* right = nullptr;
  // The struct owns both chains. It is handed on by pointer, because a copy would free the same
  // chains a second time.
  ~zsides() {
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
  }
};

// Builds a planar graph from copies of the outline, tagged -1, and of the notch, tagged 1, then
// walks the face on each side of the notch. The build may leave the notch in several edges, so the
// one nearest its midpoint stands for it. If no such edge is found, both sides stay null.
void traceboth(const std::vector<const zitem*>& outline, const zitem* notch, zsides* out) {
  std::vector<zitem*> items;
  std::vector<int> tags;
  for (const zitem* i : outline) {
    // The cut drawn on the notch is the notch's own edge here.
    if (nearestonitem(notch, startof(i), nullptr, nullptr) <= kSame &&
        nearestonitem(notch, endof(i), nullptr, nullptr) <= kSame &&
        nearestonitem(notch, midof(i), nullptr, nullptr) <= kSame)
      continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    items.push_back(c);
    tags.push_back(-1);
  }
  zitem* n = icopyitem_impl(notch);
  n->next = nullptr;
  items.push_back(n);
  tags.push_back(1);
  zplanargraph g;
  g.build(items, tags);
  const zcoord_tag m = midof(notch);
  int best = -1;
  float bestd = 1e10f;
  for (size_t e = 0; e < g.edges.size(); ++e) {
    if (g.edges[e].fold != 1) continue;
    const float d = nearestonitem(g.edges[e].item, m, nullptr, nullptr);
    if (d < bestd) {
      bestd = d;
      best = static_cast<int>(e);
    }
  }
  if (best < 0) return;
  // The edge runs as the notch does unless the build turned it round.
  const zcoord_tag ts = tangentat(g.edges[best].item, m), tn = tangentat(notch, m);
  const bool forward = ts.x * tn.x + ts.y * tn.y >= 0.0f;
  for (int side = 0; side < 2; ++side) {
    // Each edge has two half edges, 2 * best and 2 * best + 1. For edge 3 running as the notch
    // does, the left walk starts at 6 and the right one at 7; if the build turned the edge round,
    // they change places.
    const int h = 2 * best + ((side == 0) == forward ? 0 : 1);
    const std::vector<int> walk = g.walkface(h);
    if (walk.empty()) continue;
    zitem* chain = g.facechain(walk);
    if (calcchainarea(chain) < 0.0f) {
      idelitemlist_impl(&chain);
      continue;
    }
    (side == 0 ? out->left : out->right) = chain;
  }
}

// The cut item of the section lying on the notch, with its tree node.
struct zfoundcut {
  zitem* item = nullptr;
  zitemtree* node = nullptr;
};

void sectionleaves(zitemtree* section, std::vector<zitemtree*>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) out->push_back(n);
  });
}

// A shift leaves sweep and length as they are, so the ends and an arc's centre are all that
// change. The tree's extents are not touched here: for an item in a section, refreshnode has to
// follow.
void moveitem(zitem* i, float dx, float dy) {
  zgeomline& g = asline(i)->geom;
  g.startx += dx;
  g.starty += dy;
  g.endx += dx;
  g.endy += dy;
  if (g.radius >= 0.0f) {
    g.centrex += dx;
    g.centrey += dy;
  }
}

void refreshnode(zitemtree* node) {
  if (node == nullptr || node->item == nullptr) return;
  iitemextent_impl(node->item, &node->extent);
  updateancestors(node);
}

// Starts and ends at the lowest point of the circle, and the full sweep makes it a circle: centre
// (5,5) with radius 2 starts and ends at (5,3) and has a length of about 12.57.
zlineitem* markercircle(zcoord_tag centre, float r) {
  zlineitem* c = newlinexy(centre.x, centre.y - r, centre.x, centre.y - r);
  c->typecode = 4;
  c->pointage = 0;
  c->geom.radius = r;
  c->geom.centrex = centre.x;
  c->geom.centrey = centre.y;
  c->geom.sweep = kTurn;
  c->geom.length = kTurn * r;
  return c;
}

}  // namespace

// Replaces an arc with a radius below 50 by its chord, in place. A half circle from (0,0) to
// (20,0) with radius 10 goes from a length of about 31.4 to 20. Centre and sweep keep their old
// values, which a negative radius makes irrelevant. Straight lines and larger arcs stay as they
// are.
void straightennotcharc(zitem* item) {
  if (!isline(item)) return;
  zgeomline& g = asline(item)->geom;
  if (!(g.radius > 0.0f && g.radius < 50.0f)) return;
  g.radius = -1.0f;
  g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
}

// Both ends and the middle of a cut must lie within 0.005 of the notch, so the cut may be shorter
// than the notch. The search runs through all leaves, and the last match wins. The item still
// belongs to the section, and node, which may be null, receives its leaf so that the extents can
// be refreshed.
zitem* findcutonnotch(zdoc_tag*, zitemtree* section, const zitem* notch, zitemtree** node) {
  if (node != nullptr) *node = nullptr;
  if (section == nullptr || !isline(notch)) return nullptr;
  std::vector<zitemtree*> leaves;
  sectionleaves(section, &leaves);
  zitem* found = nullptr;
  for (zitemtree* n : leaves) {
    zitem* i = n->item;
    if (!isline(i) || asline(i)->typecode != 1) continue;
    if (nearestonitem(notch, startof(i), nullptr, nullptr) > kSame ||
        nearestonitem(notch, endof(i), nullptr, nullptr) > kSame)
      continue;
    // Matching ends are not enough: an arc and its chord share both ends but part in the middle.
    if (nearestonitem(notch, midof(i), nullptr, nullptr) > kSame) continue;
    found = i;
    if (node != nullptr) *node = n;
  }
  return found;
}

zitem* findnotchgaptarget(zdoc_tag* design, zitemtree* section, const zitem* notches, const zitem* notch,
                          zcoord_tag end, zcoord_tag* target) {
  const zruletype* r = notchrule(design, isline(notch) ? asline(notch)->typecode : 0);
  if (r == nullptr) return nullptr;
  // With a width of 0.5, anything nearer than 0.505 to the end counts as within reach.
  const float reach = std::fabs(r->width) + kSame;
  float best = 1e10f;
  zitem* found = nullptr;
  std::vector<zitemtree*> leaves;
  sectionleaves(section, &leaves);
  for (zitemtree* n : leaves) {
    zitem* i = n->item;
    if (!isline(i) || i == notch || asline(i)->typecode != 1) continue;
    if (nearestonitem(i, end, nullptr, nullptr) > reach) continue;
    zcoord_tag q{};
    const float d = nearestonitem(i, end, &q, nullptr);
    if (!(d < best) || !(d < reach)) continue;
    // A gap across an H-notch is the notch's own width, not a gap.
    const zcoord_tag mid{(end.x + q.x) * 0.5f, (end.y + q.y) * 0.5f};
    // When the notch itself is an H-notch in the list, this also passes over cuts that touch its
    // end: their distance is 0, so the midpoint is the end itself and lies on the notch.
    bool across = false;
    for (const zitem* h = notches; h != nullptr && !across; h = h->next) {
      const zruletype* hr = notchrule(design, asline(h)->typecode);
      if (hr != nullptr && notchhorizontal(hr) && nearestonitem(h, mid, nullptr, nullptr) <= kSame) across = true;
    }
    if (across) continue;
    best = d;
    found = i;
    if (target != nullptr) *target = q;
  }
  // The other notches compete with the best cut found so far. The comparison is strict, so a cut
  // at the same distance keeps its place. If nothing is in reach, target is left unwritten.
  for (const zitem* h = notches; h != nullptr; h = h->next) {
    if (h == notch || !isline(h)) continue;
    zcoord_tag q{};
    const float d = nearestonitem(h, end, &q, nullptr);
    if (d < best && d < reach) {
      best = d;
      found = const_cast<zitem*>(h);
      if (target != nullptr) *target = q;
    }
  }
  return found;
}

zitem* collectnotches(zdoc_tag* design, zseldata* context, zitemtree* outlinesection, zitem** markers) {
  if (design == nullptr || design->rootsection == nullptr || outlinesection == nullptr) return nullptr;
  float side = 0.0f;
  // Without a SIDE variable the design counts as outside. The message is cleared because that is a
  // normal case.
  const bool inside = getrealvarbyname(design, "SIDE", &side) != 0 && side < 0.0f;
  clearmsg();
  const ztransform_tag place{0, 0, inside ? -1.0f : 1.0f, 0, 0, 1};
  zseldata filter{};
  iinitseldata_impl(&filter);
  // Notches are found among the items the add-unfolded operation itself
  // would take from an ordinary design, through the overlays that are on
  // whatever view the conversion was given.
  (void)context;
  makeunfoldedfilter(design, nullptr, 0, &filter);
  zsize_tag window = outlinesection->extent;
  // The items come mirrored for an inside design: so does the window.
  if (inside) window = {-window.xmax, -window.xmin, window.ymin, window.ymax};
  // Mirroring swaps the two x limits so that the smaller stays first: 10 to 40 becomes -40 to -10.
  // The margin keeps items that lie right on the border from being lost to rounding.
  window = {window.xmin - kSame, window.xmax + kSame, window.ymin - kSame, window.ymax + kSame};
  zenviron env{};
  initenviron(design, design->rootsection, &env);
  std::vector<zitem*> cuts, vnotches, hnotches;
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kSame, &filter, 0, &place, 1, &s);
  while (s != nullptr) {
    zitem* i = nullptr;
    nextnearitem(&s, &i);
    if (i == nullptr) break;
    if (isline(i)) {
      zsize_tag b{};
      iitemextent_impl(i, &b);
      const bool inwindow = b.xmin <= window.xmax && b.xmax >= window.xmin && b.ymin <= window.ymax &&
                            b.ymax >= window.ymin;
      const int code = asline(i)->typecode;
      if (inwindow && code == 1) {
        appendto(cuts, plaincopy(i));
      } else if (inwindow) {
        const zruletype* r = notchrule(design, code);
        if (isnotch(r)) appendto(notchhorizontal(r) ? hnotches : vnotches, plaincopy(i));
      }
    }
    // The item from the search is freed on each turn, which is why the lists above hold copies.
    ideleteitem_impl(&i);
  }
  idelseldata_impl(&filter);
  // Both returns go through here, so the cut copies are freed either way. The chain has the
  // V-notches first and the H-notches after them.
  auto result = [&]() {
    std::vector<zitem*> all = vnotches;
    all.insert(all.end(), hnotches.begin(), hnotches.end());
    vnotches.clear();
    hnotches.clear();
    for (zitem* c : cuts) idelitemlist_impl(&c);
    cuts.clear();
    return chainof(all);
  };
  if (hnotches.empty()) return result();

  // H-notches split where cut ends lie on them.
  for (const zitem* c : cuts)
    for (const zcoord_tag e : {startof(c), endof(c)})
      for (size_t k = 0; k < hnotches.size(); ++k) {
        // A cut end close to an end of the notch makes no split, which avoids tiny pieces. The new
        // piece goes in right behind the old one and is tested against later cut ends too: a notch
        // from 0 to 10 with cut ends at 4 and 7 becomes 0 to 4, 4 to 7 and 7 to 10.
        zitem* h = hnotches[k];
        float pos = 0.0f;
        if (nearestonitem(h, e, nullptr, &pos) >= kSame) continue;
        if (dist(e, startof(h)) <= kSame || dist(e, endof(h)) <= kSame) continue;
        zitem* second = splitinplace(h, e);
        if (second == nullptr) continue;
        h->next = nullptr;
        second->next = nullptr;
        hnotches.insert(hnotches.begin() + static_cast<std::ptrdiff_t>(k + 1), second);
      }

  zitemtree* tree = makeoutlinetree(design, design->rootsection);
  std::vector<const zitem*> outline;
  if (tree != nullptr) {
    zitem* list = nullptr;
    gettreeitems(tree, &list);
    for (const zitem* i = list; i != nullptr; i = i->next)
      if (isline(i)) outline.push_back(i);
  }
  // The copies brought the pointage of their source items along. From here on the field is a flag
  // on H-notches: 0 for in place, 1 for moved.
  for (zitem* h : hnotches) asline(h)->pointage = 0;
  for (zitem* n : hnotches) {
    const zruletype* t = notchrule(design, asline(n)->typecode);
    if (t == nullptr || !notchhorizontal(t)) continue;
    zsides faces;
    traceboth(outline, n, &faces);
    // A notch is shifted only if it has a face on exactly one side. With a face on both sides or
    // on neither, it stays where it is.
    if ((faces.left != nullptr) == (faces.right != nullptr)) continue;
    const bool hasleft = faces.left != nullptr;
    // For an outside design and a positive width, s1 is true when the face lies on the left. A
    // negative width turns this round, and so does an inside design.
    const bool s1 = (t->width < 0.0f) == inside ? hasleft : !hasleft;
    const zitem* face = hasleft ? faces.left : faces.right;
    const zcoord_tag m = midof(n);
    const zitem* g = nullptr;
    float gd = 1e10f;
    for (const zitem* i = face; i != nullptr; i = i->next) {
      const float d = nearestonitem(i, m, nullptr, nullptr);
      if (d < gd) {
        gd = d;
        g = i;
      }
    }
    if (g == nullptr) continue;
    // The face edge nearest the midpoint has to run against the notch when s1 is true and along
    // with it when s1 is false. Otherwise the notch stays in place.
    const zcoord_tag tn = tangentat(n, m), tg = tangentat(g, m);
    if ((tn.x * tg.x + tn.y * tg.y < 0.0f) != s1) continue;
    // Another H-notch running back along it: the pair is one groove.
    bool overlapped = false;
    const zgeomline& ng = asline(n)->geom;
    for (const zitem* o : hnotches) {
      if (o == n) continue;
      zcoord_tag q{};
      float ps = 0, os = 0, pe = 0, oe = 0;
      iprojpoint_impl(startof(o), &ng, &q, &ps, &os);
      iprojpoint_impl(endof(o), &ng, &q, &pe, &oe);
      // Positions are measured along n. With n from 0 to 10 and o running from 8 back to 2, ps is
      // 8 and pe is 2, so they overlap. Notches that merely touch at an end don't count.
      if (std::fabs(os) <= kSame && std::fabs(oe) <= kSame && ps > pe && pe < ng.length - kSame && ps > kSame)
        overlapped = true;
    }
    if (overlapped) {
      // The code 99 marks the notch for removal. It is deleted after the loop, because the
      // remaining notches are still compared with its geometry.
      asline(n)->typecode = 99;
      continue;
    }
    // u points to the right of the notch's direction: a notch running along (1,0) gives (0,-1).
    // For an arc it is taken at the start point, outward for a positive sweep and inward for a
    // negative one.
    zcoord_tag u{};
    if (ng.radius < 0.0f) {
      u = {tn.y, -tn.x};
    } else {
      const float rr = ng.sweep < 0.0f ? -ng.radius : ng.radius;
      u = {(ng.startx - ng.centrex) / rr, (ng.starty - ng.centrey) / rr};
    }
    // A positive d shifts to the right and a negative one to the left. In an outside design, a
    // width of 0.5 with the side flag set gives -0.5, so a notch running along +x moves up by 0.5.
    float d = t->width;
    if (sideflag(t) != inside) d = -d;
    zitemtree* node = nullptr;
    zitem* k = findcutonnotch(design, outlinesection, n, &node);
    if (k == nullptr) continue;
    bool cutthrough = false;
    for (const zitem* c : cuts)
      if (nearestonitem(c, m, nullptr, nullptr) <= kSame) cutthrough = true;
    // The first half is true when the shift leads away from the face. If a cut also passes through
    // the notch's original midpoint, the notch is dropped instead of moved.
    if ((d < 0.0f) != hasleft && cutthrough) {
      asline(n)->typecode = 99;
      continue;
    }
    // The cut and the notch move by the same amount, so findcutonnotch still pairs them in the
    // steps below.
    moveitem(k, d * u.x, d * u.y);
    refreshnode(node);
    moveitem(n, d * u.x, d * u.y);
    asline(n)->pointage = 1;
  }
  for (zitem*& h : hnotches)
    if (asline(h)->typecode == 99) idelitemlist_impl(&h);
  hnotches.erase(std::remove(hnotches.begin(), hnotches.end(), nullptr), hnotches.end());
  if (tree != nullptr) ideletetree_impl(&tree);

  // Crossing H-notches are trimmed to meet where they cross.
  std::vector<zitem*> joins;
  for (size_t a = 0; a < hnotches.size(); ++a)
    for (size_t b = a + 1; b < hnotches.size(); ++b) {
      zitem* p = hnotches[a];
      zitem* q = hnotches[b];
      int16_t n = 0;
      zcoord_tag x{}, x2{};
      iintersect_impl(&asline(p)->geom, &asline(q)->geom, &n, &x, &x2);
      if (n < 1) continue;
      float sp = 0, wq = 0;
      if (nearestonitem(p, x, nullptr, &sp) > kSame || nearestonitem(q, x, nullptr, &wq) > kSame) continue;
      const float lp = asline(p)->geom.length, lq = asline(q)->geom.length;
      // ka adds the part of p before the crossing to the part of q after it, and kb adds the other
      // two. With p 10 long and crossed at 8, and q 6 long and crossed at 1, ka is 13 and kb is 3,
      // so kb counts as discarded. If neither sum exceeds 0.1, the pair is left alone.
      const float ka = sp + (lq - wq), kb = (lp - sp) + wq;
      if (!(ka > 0.1f || kb > 0.1f)) continue;
      zitemtree* np = nullptr;
      zitemtree* nq = nullptr;
      zitem* cp = findcutonnotch(design, outlinesection, p, &np);
      zitem* cq = findcutonnotch(design, outlinesection, q, &nq);
      if (cp == nullptr || cq == nullptr) continue;
      float discarded = 0.0f;
      if (ka >= kb) {
        setitemend(1, &x, p);
        setitemend(2, &x, q);
        discarded = kb;
      } else {
        setitemend(2, &x, p);
        setitemend(1, &x, q);
        discarded = ka;
      }
      // The cuts take over the trimmed geometry, so the section keeps matching the notches. That
      // is why the pair is skipped above unless both cuts were found.
      asline(cp)->geom = asline(p)->geom;
      asline(cq)->geom = asline(q)->geom;
      refreshnode(np);
      refreshnode(nq);
      zcoord_tag nearest{};
      float nd = 1e10f;
      for (const zitem* v : vnotches)
        for (const zcoord_tag e : {startof(v), endof(v)})
          if (dist(e, x) < nd) {
            nd = dist(e, x);
            nearest = e;
          }
      // A V-notch end nearer to the crossing than the discarded length may have lost its contact,
      // so a cut joins the two: with 3 discarded, an end 2 away gets one.
      if (nd < discarded) joins.push_back(joinline(x, nearest));
    }
  // Gaps between H-notch ends and what lies within their width.
  zitem* allnotches = nullptr;
  {
    std::vector<zitem*> all = vnotches;
    all.insert(all.end(), hnotches.begin(), hnotches.end());
    // Links the notches only for the search below. The vectors still hold them, and the links are
    // cleared again afterwards.
    for (size_t k = 0; k < all.size(); ++k) all[k]->next = k + 1 < all.size() ? all[k + 1] : nullptr;
    allnotches = all.empty() ? nullptr : all.front();
  }
  for (zitem* h : hnotches)
    for (const zcoord_tag e : {startof(h), endof(h)}) {
      zcoord_tag y{};
      if (findnotchgaptarget(design, outlinesection, allnotches, h, e, &y) != nullptr && !same(y, e))
        joins.push_back(joinline(e, y));
    }
  for (zitem* i : vnotches) i->next = nullptr;
  for (zitem* i : hnotches) i->next = nullptr;
  if (!joins.empty()) {
    const zsize_tag& ex = outlinesection->extent;
    // The marker radius is 1.4 percent of the longer side: an outline of 500 by 300 gets circles
    // of radius 7. The circles are made before chainof is called, because that empties joins.
    const float r = std::max(ex.xmax - ex.xmin, ex.ymax - ex.ymin) * 0.014f;
    zitem* tail = nullptr;
    if (markers != nullptr && *markers != nullptr) lastitem(*markers, &tail);
    for (zitem* j : joins)
      if (markers != nullptr) appenditemtail(markercircle(midof(j), r), markers, &tail);
    zitem* chain = chainof(joins);
    // The new section takes the number after the last one used, held at 30000.
    zitemtree* join = nullptr;
    treeadditems(design, chain, 0, &join);
    if (join != nullptr) addsectionnode(join, "JOIN", std::min(outlinesection->lastnum + 1, 30000), outlinesection);
  }
  return result();
}

// Makes crease copies of the notches, groups them into chains, splits the chains where ends of
// existing groups touch them, and appends them to the list. The notches passed in are changed as
// well: small arcs among them are straightened, which later steps that use the same chain will
// see.
void addnotchcreases(zdoc_tag* design, zitem* notches, float angle, float gap, zitemgroup** groups) {
  if (groups == nullptr) return;
  zitem* creases = nullptr;
  zitem* tail = nullptr;
  for (zitem* n = notches; n != nullptr; n = n->next) {
    if (!isline(n)) continue;
    straightennotcharc(n);
    const zruletype* r = notchrule(design, asline(n)->typecode);
    if (r == nullptr || r->gentype != 1 || asline(n)->pointage == 2) continue;
    zitem* c = plaincopy(n);
    asline(c)->typecode = static_cast<int16_t>(sideflag(r) ? 8 : 2);
    appenditemtail(c, &creases, &tail);
  }
  if (creases == nullptr) return;
  zitemgroup* fresh = groupitemchains(design, &creases, 1, angle, gap);
  idelitemlist_impl(&creases);
  if (fresh == nullptr) return;
  bool split = true;
  // The passes end once one of them splits nothing, or after 29. The first nine allow a split down
  // to 0.02 from a chain's end; later ones ask for 0.5, which keeps the pieces from getting ever
  // smaller.
  for (int pass = 1; pass <= 29 && split; ++pass) {
    split = false;
    const float endtol = pass <= 9 ? 0.02f : 0.5f;
    for (zitemgroup* g = fresh; g != nullptr; g = g->next)
      for (const zitemgroup* old = *groups; old != nullptr; old = old->next) {
        if (old->items == nullptr) continue;
        zcoord_tag os{}, oe{};
        chainends(old->items, &os, &oe);
        for (const zcoord_tag p : {os, oe}) {
          zitem* at = nullptr;
          zcoord_tag q{};
          float along = 0.0f, run = 0.0f;
          for (zitem* i = g->items; i != nullptr; i = i->next) {
            float pos = 0.0f;
            zcoord_tag n{};
            // The first item close enough is kept, but the loop runs on because run must reach the
            // full length of the chain. If items of 4 and 6 are touched 3 into the second, along
            // is 7 and run is 10.
            if (isline(i) && nearestonitem(i, p, &n, &pos) <= 0.01f && at == nullptr) {
              at = i;
              q = n;
              along = run + pos;
            }
            run += asline(i)->geom.length;
          }
          if (at == nullptr || !(along > endtol) || !(along < run - endtol)) continue;
          zitem* rest = nullptr;
          // If the point is already the end of an item, the chain is parted between two items and
          // no item is split.
          if (same(q, endof(at))) {
            rest = at->next;
          } else {
            rest = splitinplace(at, q);
          }
          if (rest == nullptr) continue;
          at->next = nullptr;
          zitemgroup* ng = allocitemgroup();
          ng->items = rest;
          ng->next = g->next;
          g->next = ng;
          split = true;
        }
      }
  }
  zitemgroup** slot = groups;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = fresh;
}

// Looks up the nearest notch within 0.005 for the midpoint of each fold item. If several items
// carry an angle, the last one decides; a fold without any keeps its angle and its typecodes.
void setnotchfoldangles(zdoc_tag* design, const zitem* notches, zfolddesign* d) {
  if (d == nullptr) return;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    float a = 0.0f, v = 0.0f;
    for (const zitem* i = f->items; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      const zcoord_tag m = midof(i);
      const zitem* best = nullptr;
      float bd = 1e10f;
      for (const zitem* n = notches; n != nullptr; n = n->next) {
        if (!isline(n)) continue;
        const float x = nearestonitem(n, m, nullptr, nullptr);
        if (x < bd) {
          bd = x;
          best = n;
        }
      }
      if (best == nullptr || bd > kSame) continue;
      const zruletype* r = notchrule(design, asline(best)->typecode);
      if (r == nullptr) continue;
      if (r->kind == RKIND_RECOMP) {
        // A recompense line bends the board about a radius: its value is
        // the bend factor, not an angle.
        v = ruleangle(r);
        continue;
      }
      a = ruleangle(r);
      const bool moved = asline(best)->pointage != 0;
      // A moved H-notch reverses the meaning of its side flag; for a V-notch the flag alone
      // decides. A V-notch of 90 degrees with the flag set gives -90: reversedangle becomes 1,
      // angle2 about -1.571, and the items get typecode 8.
      if ((notchhorizontal(r) && sideflag(r) != moved) || (!notchhorizontal(r) && sideflag(r))) a = -a;
    }
    if (v != 0.0f) f->bendfactor = v;
    if (a == 0.0f) continue;
    f->reversedangle = a < 0.0f ? 1 : 0;
    f->angle2 = a * kDegree;
    for (zitem* i = f->items; i != nullptr; i = i->next)
      if (isline(i)) asline(i)->typecode = static_cast<int16_t>(a < 0.0f ? 8 : 2);
  }
}

// Removes from the list the lines that start or end at a notch end and stay within the notch's
// width. If the list is empty at the end, even if it was so from the start, code is set to 0.
void dropnotchspanitems(zdoc_tag* design, const zitem* notches, int* code, zitem** bad) {
  if (bad == nullptr) return;
  zitem** slot = bad;
  while (*slot != nullptr) {
    zitem* q = *slot;
    const zitem* wall = nullptr;
    bool fromstart = true;
    if (isline(q))
      for (const zitem* n = notches; n != nullptr; n = n->next) {
        if (!isline(n) || !isnotch(notchrule(design, asline(n)->typecode))) continue;
        // Contact at the start of q takes precedence: it replaces a notch found through the end of
        // q, but not the other way round.
        if (same(startof(n), startof(q)) || same(endof(n), startof(q))) {
          wall = n;
          fromstart = true;
        } else if (wall == nullptr && (same(startof(n), endof(q)) || same(endof(n), endof(q)))) {
          wall = n;
          fromstart = false;
        }
      }
    if (wall != nullptr) {
      const zruletype* r = notchrule(design, asline(wall)->typecode);
      const zcoord_tag other = fromstart ? endof(q) : startof(q);
      zcoord_tag n{};
      float pos = 0.0f, off = 0.0f;
      iprojpoint_impl(other, &asline(wall)->geom, &n, &pos, &off);
      // Only the sideways distance of the free end counts, not its position along the notch. With
      // a width of 0.5, an end 0.4 off the notch's line is removed and one 0.6 off stays.
      if (r != nullptr && std::fabs(off) <= std::fabs(r->width) + kSame) {
        delitemfromlist(bad, slot);
        continue;
      }
    }
    slot = &q->next;
  }
  if (*bad == nullptr && code != nullptr) *code = 0;
}
