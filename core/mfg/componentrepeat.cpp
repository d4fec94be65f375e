/*
 * Finds the places where a placed component fits again and puts a copy of its section at each.
 * repeatcomponent drives the run: componentplacements looks for the outline near the component and
 * passes it either to repeatalongdie, which cuts and compares pieces of the outline, or to the
 * hole search. The places come back as a linked list, which repeatcomponent turns into numbered,
 * undoable sections and then frees. Item lists made along the way are plain owned chains, so the
 * function that cuts or copies one must delete it or hand it on.
 */
#include "core/mfg/componentrepeat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/crossings.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripoutline.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kSame = 0.02f;
constexpr float kPi = 3.14159265f;
constexpr ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

bool issection(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE; }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{};
  itemstartpt(it, &p);
  return p;
}
zcoord_tag endof(const zitem* it) {
  zcoord_tag p{};
  itemendpt(it, &p);
  return p;
}
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  zcoord_tag out{};
  transpoint(p.x, p.y, &t, &out);
  return out;
}

// The source list stays untouched; the caller owns the returned copy and must delete it.
zitem* transformed(const zitem* list, const ztransform_tag& t) {
  zitem* c = icopyitemlist_impl(list, nullptr);
  for (zitem* it = c; it != nullptr; it = it->next) itranspitem_impl(&t, it);
  return c;
}

// Position of the point's foot along the chain.
float chainposition(const zitem* chain, zcoord_tag p, zcoord_tag* foot = nullptr) {
  // The lengths of the items already passed are summed in along, so a foot 2 into the second item
  // after a first of length 10 gives 12. The nearest item wins, the first among equals, and 0
  // comes back when no item takes the projection.
  float best = 1e30f, at = 0.0f, along = 0.0f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag f{};
    float pos = 0, d = 0;
    if (projpointitem(p, it, &f, &pos, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      at = along + pos;
      if (foot != nullptr) *foot = f;
    }
    along += itemlength(it);
  }
  return at;
}

zcoord_tag pointat(const zitem* chain, float s) {
  zcoord_tag p{};
  pointalongchain(const_cast<zitem*>(chain), s, &p);
  return p;
}

// The shift has a tolerance but the matrix must match exactly. m12 is not tested: in a rotation or
// reflection it is zero whenever m21 is.
bool isidentity(const ztransform_tag& t) {
  return !(std::fabs(t.tx) >= kTol || std::fabs(t.ty) >= kTol || t.m11 != 1.0f || t.m22 != 1.0f || t.m21 != 0.0f);
}

// A negative determinant means the transform turns the shape over; a half turn (-1, -1) gives +1
// and does not count.
bool mirrors(const ztransform_tag& t) { return t.m11 * t.m22 - t.m12 * t.m21 < 0.0f; }

// Ranks variants from plain to turned: 0 for none, 1 for m11 negative, 2 for m22 negative, 3 for
// both. repeatalongdie keeps the lower score when two places collide.
int mirrorscore(const ztransform_tag& t) { return (t.m22 < 0.0f ? 2 : 0) + (t.m11 < 0.0f ? 1 : 0); }

// For a given length the circle encloses the largest area, so the area is compared with that of
// the circle of the same circumference, less 0.2 percent. A square reaches only about 79 percent.
bool iscircle(const zitem* outline) {
  const float l = listlength(outline);
  const float r = l / (2.0f * kPi);
  return outline != nullptr && std::fabs(calcchainarea(outline)) >= kPi * r * r * 0.998f;
}

// Returns null when none of the rules has items; otherwise the caller releases the groups with
// freeitemgroups.
zitemgroup* obstaclegroups(zdoc_tag* doc) {
  zitem* all = nullptr;
  zitemtree* strip = findsection(doc, doc->rootsection, "STRIP");
  zitemtree* geom = findsection(doc, doc->rootsection, "FSTRIP:STRIPOUT:DIE:GEOM");
  clearmsg();
  for (int16_t r : {93, 94, 96}) iappitemlist_impl(getsectionitemsofrule(doc, strip, r), &all);
  iappitemlist_impl(getsectionitemsofrule(doc, geom, 180), &all);
  if (all == nullptr) return nullptr;
  zitemgroup* g = additemstosection(doc, all, 0, kTol);
  clearmsg();
  return g;
}

// Climbs to the root, which is itself left out, and puts each name in front, giving for example
// ":FSTRIP:STRIPIN". Names are fixed fields of 10 characters, so trailing blanks are trimmed.
std::string sectionpathof(zitemtree* s) {
  std::string path;
  for (zitemtree* n = s; n != nullptr && n->header != nullptr && n->header->parentnode != nullptr;
       n = n->header->parentnode) {
    std::string name(n->header->name, 10);
    name.erase(name.find_last_not_of(' ') + 1);
    path = ":" + name + path;
  }
  return path.size() > 131 ? path.substr(0, 131) : path;
}

// Whether an item of one list crosses or touches one of the other.
bool listscross(zdoc_tag* doc, const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return false;
  zitemtree* ta = nullptr;
  zitemtree* tb = nullptr;
  // The trees are built over copies, so the callers' lists keep their own items when the trees are
  // deleted below.
  treeadditems(doc, icopyitemlist_impl(a, nullptr), 0, &ta);
  treeadditems(doc, icopyitemlist_impl(b, nullptr), 0, &tb);
  bool found = false;
  if (ta != nullptr && tb != nullptr) treescross(ta, tb, &found);
  clearmsg();
  if (ta != nullptr) ideletetree_impl(&ta);
  if (tb != nullptr) ideletetree_impl(&tb);
  return found;
}

}  // namespace

// Tests only whether a line end of q lies on a line of p, away from p's own two ends, so pieces
// that merely meet end to end do not overlap. The test is one-sided: with p from 0 to 10 and q
// from 2 to 8 it is true, with the two exchanged it is false. Callers therefore ask both ways
// round.
bool piecesoverlap(const zitem* p, const zitem* q) {
  const float total = listlength(p);
  for (const zitem* it = q; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    for (zcoord_tag e : {startof(it), endof(it)}) {
      float along = 0.0f;
      for (const zitem* a = p; a != nullptr; a = a->next) {
        zcoord_tag f{};
        float pos = 0, d = 0;
        if (a->type == ITEM_LINE && projpointitem(e, a, &f, &pos, &d) && std::fabs(d) <= kSame) {
          const float at = along + pos;
          if (at > kSame && at < total - kSame) return true;
        }
        along += itemlength(a);
      }
    }
  }
  return false;
}

// The caller owns the returned chain, which is null when nothing is left of the outline. Obstacle
// items are appended after the outline's piece, so the comparison of two places also covers what
// joins the outline there.
zitem* cutpiecebetween(const zitemgroup* obstacles, const zitem* outline, zcoord_tag a, zcoord_tag b, bool straight,
                       const zitem* cutter) {
  if (outline == nullptr) return nullptr;
  const float sa = chainposition(outline, a), sb = chainposition(outline, b);
  zitem* piece = nullptr;
  if (straight) {
    piece = closedchainpart(outline, a, b);
    if (piece != nullptr) mergechain(piece, 0, kTol);
  } else {
    zitem* circle = nullptr;
    if (cutter != nullptr) {
      circle = icopyitemlist_impl(cutter, nullptr);
    } else {
      const float length = listlength(outline);
      float half = (sa + sb) / 2.0f;
      // When b comes before a the stretch runs over the chain's start. With length 100, a at 90
      // and b at 10, the middle is 200 / 2 = 100, which wraps to 0.
      if (sb < sa) half = std::fmod((sa + sb + length) / 2.0f, length);
      const zcoord_tag m = pointat(outline, half);
      zcoord_tag c = m;
      const float d1 = dist(a, m), d2 = dist(m, b);
      if (d1 > 0.0f && d2 > 0.0f) {
        // This is the sine of the turn from a-m to m-b. On a nearly straight stretch the circle
        // stays centred on the middle point; on a bent one it moves to the centroid of the three
        // points.
        const float cross = ((m.x - a.x) * (b.y - m.y) - (m.y - a.y) * (b.x - m.x)) / (d1 * d2);
        if (std::fabs(cross) > 0.001f) c = {(a.x + b.x + m.x) / 3.0f, (a.y + b.y + m.y) / 3.0f};
      }
      // The farther of the two points sets the radius, so both a and b lie within the circle.
      const float diameter = 2.0f * std::max(dist(c, a), dist(c, b));
      if (diameter <= 0.0f) return nullptr;
      circle = newcircle(&c, diameter, 14);
    }
    // Clipping works on a copy, because the outline belongs to the caller and is cut again for
    // other places.
    piece = icopyitemlist_impl(outline, nullptr);
    if (piece != nullptr) mergechain(piece, 0, kTol);
    clipitemsbyloops(circle, 1, &piece);
    clearmsg();
    idelitemlist_impl(&circle);
  }
  if (piece == nullptr) return nullptr;
  for (const zitemgroup* g = obstacles; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zitem* first = g->items;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    const zcoord_tag s = startof(first), e = endof(last);
    zcoord_tag fs{}, fe{};
    const float ps = chainposition(piece, s, &fs), pe = chainposition(piece, e, &fe);
    const float ds = dist(s, fs), de = dist(e, fe);
    if (std::min(ds, de) > 8.0f) continue;
    // A closed group starts and ends at the same point, so both differences are zero and it is
    // passed over; only groups with distinct ends add an item.
    if (std::fabs(ds - de) > kTol || std::fabs(ps - pe) > kTol) {
      zitem* add = icopyitem_impl(ds <= de ? first : last);
      add->next = nullptr;
      // When the group's last item is the nearer one it is turned round, so the added item begins
      // at the piece in either case.
      if (ds > de) reverseitem(add);
      appenditem(&piece, add);
    }
  }
  return piece;
}

// Builds the reflection about the line through c along u and tells whether the outline maps onto
// itself. For u = (1, 0) and c = (5, 3), p is 1 and q is 0, so ty is 6 and (x, y) goes to (x, 6 -
// y). Unless u has zero length, *t is written even when the answer is false.
bool mirrorsymmetric(zcoord_tag c, const zitem* outline, ztransform_tag* t, zcoord_tag u) {
  const float l = std::hypot(u.x, u.y);
  if (l <= 0.0f) return false;
  u = {u.x / l, u.y / l};
  const float p = u.x * u.x - u.y * u.y, q = 2.0f * u.x * u.y;
  ztransform_tag r{0, 0, p, q, q, -p};
  r.tx = c.x - (p * c.x + q * c.y);
  r.ty = c.y - (q * c.x - p * c.y);
  *t = r;
  // A circle is symmetric about every line through its centre, so the item by item match is
  // skipped.
  return iscircle(outline) || listsmatch(outline, &r, kSame, outline);
}

// Tries axes from the centre of the outline's extent through each item's start and midpoint, and
// keeps the symmetric one whose point lies farthest out. *t is written only on success.
bool findmirroraxis(const zitem* items, ztransform_tag* t) {
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && ruleof(it) == kRuleElementOutline)
      appenditemtail(icopyitem_impl(it), &outline, &tail);
  if (outline == nullptr) return false;
  zsize_tag e{};
  itemlistextent(outline, &e);
  const zcoord_tag c{(e.xmin + e.xmax) / 2.0f, (e.ymin + e.ymax) / 2.0f};
  float best = -1.0f;
  zcoord_tag axis{0, 0};
  ztransform_tag r{};
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    for (zcoord_tag p : {startof(it), m}) {
      const float d = dist(p, c);
      // A point no farther than the best so far cannot win, which spares the costly match.
      if (d <= best) continue;
      ztransform_tag trial{};
      if (mirrorsymmetric(c, outline, &trial, {p.x - c.x, p.y - c.y})) {
        best = d;
        axis = {p.x - c.x, p.y - c.y};
        r = trial;
      }
    }
  }
  bool found = best >= 0.0f;
  if (found) {
    // Marks along the axis would be turned over: try the axis across.
    zitem* marks = nullptr;
    tail = nullptr;
    for (const zitem* it = items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && ruleof(it) == 203) appenditemtail(icopyitem_impl(it), &marks, &tail);
    if (marks != nullptr) {
      zcoord_tag s{}, f{};
      chainends(marks, &s, &f);
      const float ml = dist(s, f), al = std::hypot(axis.x, axis.y);
      // Marks that close on themselves have no direction to compare with the axis.
      const bool open = ml > kTol;
      // A cosine above 0.5 means the marks run within 60 degrees of the axis direction. If the
      // outline is not symmetric about the crosswise axis either, the result is no axis at all.
      if (open && al > 0.0f && ((f.x - s.x) * axis.x + (f.y - s.y) * axis.y) / (ml * al) > 0.5f)
        found = mirrorsymmetric(c, outline, &r, {-axis.y, axis.x});
      idelitemlist_impl(&marks);
    }
  }
  idelitemlist_impl(&outline);
  if (found) *t = r;
  return found;
}

zplacementnode* repeatalongdie(zdoc_tag* doc, const zitem* outline, const zitem* f, zcoord_tag a, zcoord_tag b,
                               bool straight, const zitem* cutter, int mode, bool accept) {
  if (doc == nullptr || outline == nullptr || f == nullptr) return nullptr;
  const zcoord_tag fs = startof(f), fe = endof(f);
  const float l = dist(fs, fe);
  zitemgroup* obstacles = obstaclegroups(doc);
  zitem* base = cutpiecebetween(obstacles, outline, a, b, straight, cutter);
  struct candidate {
    ztransform_tag t;
    int segment;
    zitem* piece;
  };
  // Each kept candidate owns its moved piece until the final loop deletes it, dropped ones
  // included.
  std::vector<candidate> kept;
  int segment = 0;
  const int variants = mirrorvariants(mode);
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    const zcoord_tag is = startof(it), ie = endof(it);
    // A cheap first filter on the distance between the item's ends; only items that pass are
    // numbered as segments.
    if (std::fabs(dist(is, ie) - l) > kSame) continue;
    ++segment;
    bool taken = false;
    for (int v = 0; v < variants; ++v) {
      ztransform_tag t = variantmatrix(v);
      // Variants 0 and 3 lay the reference's start on the item's start, the others its end.
      const zcoord_tag anchor = v == 0 || v == 3 ? fs : fe;
      const zcoord_tag other = v == 0 || v == 3 ? fe : fs;
      // Solves for the shift that carries the anchor onto the item's start: with an unturned
      // matrix, anchor (2, 0) and start (10, 5) give a shift of (8, 5).
      t.tx = is.x - (t.m11 * anchor.x + t.m12 * anchor.y);
      t.ty = is.y - (t.m21 * anchor.x + t.m22 * anchor.y);
      if (!accept && isidentity(t)) continue;
      // The anchor fits by construction, so the other end decides whether this variant has the
      // right direction.
      if (dist(apply(t, other), ie) > kSame) continue;
      if (taken) continue;
      // The piece at that place, congruent with the base piece.
      zcoord_tag pa = apply(t, a), pb = apply(t, b);
      zitem* placedcutter = cutter != nullptr ? transformed(cutter, t) : nullptr;
      if (mirrors(t)) {
        // A reflection reverses the sense of travel, so the ends are exchanged to keep the piece
        // running forward along the outline; the cutter is reversed for the same reason.
        std::swap(pa, pb);
        if (placedcutter != nullptr) reverseitemlist(&placedcutter);
      }
      zitem* piece = cutpiecebetween(obstacles, outline, pa, pb, straight, placedcutter);
      zitem* moved = transformed(base, t);
      bool ok = base != nullptr && piece != nullptr && listsmatch(moved, &kIdentity, kSame, piece);
      // The identity is exempt, since the base piece would be found to overlap itself.
      if (ok && !isidentity(t)) {
        if (piecesoverlap(base, moved) || piecesoverlap(moved, base)) ok = false;
        if (ok && placedcutter != nullptr && listscross(doc, base, placedcutter)) ok = false;
      }
      idelitemlist_impl(&placedcutter);
      idelitemlist_impl(&piece);
      if (ok) {
        kept.push_back({t, static_cast<int>(segment), moved});
        taken = true;
      } else {
        idelitemlist_impl(&moved);
      }
    }
  }
  // Places whose pieces overlap: the plainer one stays.
  std::vector<bool> dropped(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i)
    for (size_t j = i + 1; j < kept.size(); ++j) {
      if (dropped[i] || dropped[j]) continue;
      if (!piecesoverlap(kept[i].piece, kept[j].piece) && !piecesoverlap(kept[j].piece, kept[i].piece)) continue;
      // On equal scores the later candidate is dropped, so the earlier segment wins.
      if (mirrorscore(kept[i].t) > mirrorscore(kept[j].t)) dropped[i] = true;
      else dropped[j] = true;
    }
  zplacementnode* head = nullptr;
  zplacementnode** tail = &head;
  for (size_t i = 0; i < kept.size(); ++i) {
    idelitemlist_impl(&kept[i].piece);
    if (dropped[i]) continue;
    *tail = new zplacementnode{nullptr, nullptr, kept[i].t, static_cast<int16_t>(kept[i].segment)};
    tail = &(*tail)->next;
  }
  if (head == nullptr) head = new zplacementnode{nullptr, nullptr, {0, 0, 1, 0, 0, 1}, 1};
  idelitemlist_impl(&base);
  freeitemgroups(obstacles);
  return head;
}

// The result is null when no usable outline or target section is found; otherwise the caller frees
// it with freeplacementnodes.
zplacementnode* componentplacements(zdoc_tag* doc, zitemtree* s, int mode) {
  if (doc == nullptr || !issection(s) || mirrorvariants(mode) == 0) return nullptr;
  zitem* others = getsectionitemsofrule(doc, s, -1);
  zitem* marks = extractitemsbyrule(203, &others);
  if (others == nullptr) {
    idelitemlist_impl(&marks);
    return nullptr;
  }
  zsize_tag e{};
  itemlistextent(others, &e);
  const float h = std::hypot(e.xmax - e.xmin, e.ymax - e.ymin);
  zcoord_tag q{};
  ztransform_tag frame{};
  componentframe(marks, others, &q, &frame);
  zitem* outline = nullptr;
  int die = 0;
  const int found = stripoutlinepath(doc, 3.0f, kPathPlain, 0.0f, false, q, &outline, nullptr, &die);
  zplacementnode* result = nullptr;
  zitemtree* needed = findsection(doc, doc->rootsection, die == 1 ? "FSTRIP:STRIPOUT:DIE:FIXED" : "FSTRIP:STRIPIN");
  clearmsg();
  if (found != 3 && outline != nullptr && needed != nullptr) {
    zcoord_tag foot{};
    float sp = 0.0f;
    const zitem* f = nearestoutlineitem(outline, q, &foot, &sp);
    if (f != nullptr) {
      zcoord_tag ff{};
      float g = 0, d = 0;
      projpointitem(q, f, &ff, &g, &d);
      const float l = itemlength(f);
      if (die == 1) {
        zcoord_tag a{}, b{};
        // sp - g is where the nearest item starts on the outline. The window reaches h, the
        // component's diagonal, to both sides of the foot, but at least 0.2 beyond the item's
        // ends. With sp 20, g 3, l 8 and h 10 the item covers 17 to 25 and the window 10 to 30.
        pointsalongchain(outline, sp - g - std::max(h - g, 0.2f), sp - g + l + std::max(h - (l - g), 0.2f), &a, &b);
        result = repeatalongdie(doc, outline, f, a, b, false, nullptr, mode, true);
      } else {
        zitemtree* t = nullptr;
        treeadditems(doc, icopyitemlist_impl(outline, nullptr), 0, &t);
        if (t != nullptr) {
          result = holeplacementnodes(makeholeplacements(doc, t, false, e, mode, nullptr));
          ideletetree_impl(&t);
        }
      }
    }
  }
  idelitemlist_impl(&outline);
  idelitemlist_impl(&others);
  idelitemlist_impl(&marks);
  clearmsg();
  return result;
}

// A pins-only component is moved even with mode 0, because the mode is tested after the move; the
// return value counts copies only, not the move.
int repeatcomponent(zitemtree* s, zdoc_tag* doc, int mode) {
  if (doc == nullptr || !issection(s)) return 0;
  zitem* items = getsectionitemsofrule(doc, s, -1);
  const bool pins = ispinsonly(items);
  idelitemlist_impl(&items);
  zitemtree* holder = s->header->parentnode;
  if (pins) {
    zitemtree* mod = getfemalemodsection(doc);
    if (mod != nullptr && holder != nullptr) {
      // The state is saved before the unlinking, while the section still sits in its old place.
      undosavesection(doc, s);
      unlinktreenode(s);
      const int last = lastitemnum(mod);
      // Numbers here start at 100: a last number of 42 gives 100, 120 gives 121, and 32767 also
      // gives 100.
      const int n = last < 99 || last == 32767 ? 100 : last + 1;
      char name[16];
      std::snprintf(name, sizeof name, "M%d", n);
      addsectionnode(s, name, n, mod);
      s->header->classcode = kBoardClassGroup;
      undorecordnode(doc, s);
      holder = mod;
    }
  }
  // Taken after the move, so the path leads to the section's new place.
  const std::string path = sectionpathof(s);
  if (mode == 0) return 0;
  zplacementnode* places = componentplacements(doc, s, mode);
  if (places == nullptr) return 0;
  const int16_t cls = s->header->classcode;
  zitem* own = getsectionitemsofrule(doc, s, -1);
  bool axisknown = false, hasaxis = false;
  ztransform_tag axis{};
  int copies = 0;
  for (zplacementnode* p = places; p != nullptr; p = p->next) {
    ztransform_tag t = p->transform;
    // The component itself already stands at this place.
    if (isidentity(t)) continue;
    if (mirrors(t)) {
      if (!axisknown) {
        hasaxis = findmirroraxis(own, &axis);
        axisknown = true;
      }
      // Two reflections make a rotation: mirroring the component about its own axis first lets the
      // copy fill the mirrored place without being turned over. Without an axis the copy stays
      // mirrored.
      if (hasaxis) t = composedtrans(axis, t);
    }
    zitemtree* source = findsection(doc, doc->rootsection, path.c_str());
    clearmsg();
    if (source == nullptr) break;
    zitemtree* copy = duplicatetree(source, &t);
    if (copy == nullptr) continue;
    holder = source->header->parentnode;
    const int n = lastitemnum(holder) + 1;
    if (n > 30000) {
      // The copy is not yet linked into the document, so it has to be deleted here; higher numbers
      // would follow, so the loop stops.
      ideletetree_impl(&copy);
      break;
    }
    char name[16];
    std::snprintf(name, sizeof name, pins ? "M%d" : "GT%d", n);
    addsectionnode(copy, name, n, holder);
    copy->header->classcode = cls;
    undorecordnode(doc, copy);
    ++copies;
  }
  idelitemlist_impl(&own);
  freeplacementnodes(&places);
  return copies;
}
