// Trimming and joining rubber pieces by hand: a piece run on up to its
// neighbour (or a counter loop) with a small gap, or two pieces made one,
// on every congruent place and, for joins, on the mirrored side of a
// symmetric piece too.
#include "mfg/rubber/rubberjoins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/rubbervars.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberretype.h"
#include "mfg/rubber/rubberseparators.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::dist;
using laserpath::endof;
using laserpath::freechain;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr float kLeastReach = 12.0f;
constexpr int kSplit = 221;
constexpr int kOutline = 220;

zcoord_tag unitof(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 0 ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
zcoord_tag minus(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }


zcoord_tag footon(const zitem* it, zcoord_tag p) {
  zcoord_tag f = p;
  float pos = 0, d = 0;
  projpointitem(p, it, &f, &pos, &d);
  return f;
}

zitem* loopof(const std::vector<zcoord_tag>& pts, int code) {
  zitem* out = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) {
    zitem* l = laserpath::straightcopy(nullptr, pts[k], pts[(k + 1) % pts.size()]);
    static_cast<zitemhdr*>(l)->typecode = static_cast<int16_t>(code);
    laserpath::append(&out, l);
  }
  if (calcchainarea(out) < 0) reverseitemlist(&out);
  return out;
}

void dropcode(zitem** list, int code) {
  for (zitem** slot = list; *slot != nullptr;) {
    if (codeof(*slot) == code) {
      zitem* doomed = *slot;
      *slot = doomed->next;
      doomed->next = nullptr;
      ideleteitem_impl(&doomed);
    } else {
      slot = &(*slot)->next;
    }
  }
}

float areaof(const zitem* list) { return list != nullptr ? std::fabs(calcchainarea(list)) : 0.0f; }

zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

bool crossing(const zitem* a, const zitem* b) {
  zitemtree* ta = treeof(a);
  zitemtree* tb = treeof(b);
  const bool x = ta != nullptr && tb != nullptr && boxesoverlap(&ta->extent, &tb->extent, 0.0f) && treesintersect(ta, tb);
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  clearmsg();
  return x;
}

// The selection entry of the piece's type: from its own type section, else
// the type element's; -1 without a type.
int selectionof(zdoc_tag* doc, zitemtree* element) {
  const int t = element != nullptr ? rubbertypeofelement(element) : 0;
  if (t < 1) return -1;
  char name[32];
  std::snprintf(name, sizeof name, "RUBT.R%d.NAME$", t);
  char type[kVarTextSize] = "";
  if (gettextvarbyname(doc, name, type, static_cast<int>(sizeof type) - 1) != 1) type[0] = '\0';
  clearmsg();
  return findselectionbytype(doc, type);
}

float selectionvalue(zdoc_tag* doc, int n, const char* field) {
  if (n < 0) return 0.0f;
  char name[40];
  std::snprintf(name, sizeof name, "RUBP.RS%d.%s", n, field);
  return rubbervars::length(doc, name);
}

// The closed chain offset outward (x > 0) or inward by |x|, whichever way
// round it runs; corner style as the offset's.
void growchain(float x, zitem** chain, int corners = 0) {
  if (chain == nullptr || *chain == nullptr || x == 0) return;
  const float before = areaof(*chain);
  zitem* trial = copychain(*chain);
  offsetclosedchain(x, corners, &trial);
  clearmsg();
  if (trial != nullptr && (areaof(trial) > before) == (x > 0)) {
    freechain(chain);
    *chain = trial;
    return;
  }
  freechain(&trial);
  offsetclosedchain(-x, corners, chain);
  clearmsg();
}

// The region offset inward by the clearance, its marker lines moved aside.
zitem* clearedregion(const zitem* region, float c) {
  if (region == nullptr) return nullptr;
  zitem* u = copychain(region);
  shiftmarkerlines(30.0f, &u);
  if (c > 0) growchain(-c, &u);
  return u;
}

int typeindexof(zitemtree* element) { return rubbertypeofelement(element) - 1; }

// The loop of the combination nearest the point, or none.
zitem* nearestloopof(const zitem* region, const zitem* piece, int mode, zcoord_tag p) {
  zholesec* loops = nullptr;
  zitem* a = copychain(region);
  combineloops(a, nullptr, copychain(piece), nullptr, static_cast<int16_t>(mode), &loops);
  freechain(&a);
  clearmsg();
  zitem* out = nullptr;
  float best = 1e30f;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* flat = r->items;
    if (r->tree != nullptr) gettreeitems(r->tree, &flat);
    if (flat == nullptr) continue;
    const float d = idistfromlines_impl(p, flat);
    if (d < best) {
      freechain(&out);
      out = icopyitemlist_impl(flat, nullptr);
      best = d;
    }
  }
  deletelooplist(&loops);
  return out;
}

// Where the point lies against the closed chain: 1 inside, 2 outside, 0 on.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = treeof(loop);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return w;
}

// The part of the chain between two distances along it.
zitem* stretchof(const zitem* chain, float from, float to) {
  zitem* out = nullptr;
  float at = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const float len = itemlength(it);
    const float s = at, e = at + len;
    at = e;
    if (!laserpath::isline(it) || e <= from + kTol || s >= to - kTol) continue;
    zitem* part = icopyitem_impl(it);
    part->next = nullptr;
    if (to < e - kTol) {
      zitem *head = nullptr, *tail = nullptr;
      if (laserpath::splititemat(part, to - s, &head, &tail)) {
        freechain(&part);
        freechain(&tail);
        part = head;
      }
    }
    if (from > s + kTol) {
      zitem *head = nullptr, *tail = nullptr;
      if (laserpath::splititemat(part, from - s, &head, &tail)) {
        freechain(&part);
        freechain(&head);
        part = tail;
      }
    }
    laserpath::append(&out, part);
  }
  return out;
}

// The open chain offset by x towards the inside of the loop, or none.
zitem* offsetinto(const zitem* chain, float x, const zitem* loop) {
  if (x <= 0) return copychain(chain);
  for (const float sign : {-1.0f, 1.0f}) {
    zitem* o = offsetEdgeChain(chain, sign * x, 1);
    clearmsg();
    if (o == nullptr) continue;
    zcoord_tag mid{};
    igetmidpt_impl(o, &mid);
    if (wherein(loop, mid) == 1) return o;
    freechain(&o);
  }
  return nullptr;
}

// A strip of rubber of width s following the die rule of the waste region
// beside the centre point, kept off the rule by the clearance and cut back
// against both pieces: the piece of it that holds the point, or none.
zitem* diestrip(zdoc_tag* doc, const zitem* region, zcoord_tag centre, zcoord_tag p, float s, float offa,
                const zitem* a, const zitem* b, float* clearance) {
  zitem* die = copychain(region);
  dropcode(&die, 14);
  if (die == nullptr) die = copychain(region);
  float along = 0, best = 1e30f, at = 0;
  for (const zitem* it = die; it != nullptr; it = it->next) {
    zcoord_tag f{};
    float pos = 0, dd = 0;
    if (laserpath::isline(it) && projpointitem(centre, it, &f, &pos, &dd) && std::fabs(dd) < best) {
      best = std::fabs(dd);
      along = at + pos;
    }
    at += itemlength(it);
  }
  zitem* stretch = stretchof(die, std::max(0.0f, along - s), std::min(at, along + s));
  freechain(&die);
  if (stretch == nullptr) return nullptr;
  copyDieRuleTypes(doc, stretch);
  clearmsg();
  const float c = getrulethickness(doc, stretch) / 2 + offa;
  clearmsg();
  *clearance = c;
  zitem* n = offsetinto(stretch, c, region);
  zitem* far = n != nullptr ? offsetinto(n, s, region) : nullptr;
  freechain(&stretch);
  if (n == nullptr || far == nullptr) {
    freechain(&n);
    freechain(&far);
    return nullptr;
  }
  reverseitemlist(&far);
  for (zitem* it = far; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = kSplit;
  for (zitem* it = n; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = kOutline;
  zitem* strip = n;
  zitem* l1 = laserpath::straightcopy(nullptr, laserpath::chainend(n), startof(far));
  zitem* l2 = laserpath::straightcopy(nullptr, laserpath::chainend(far), startof(n));
  static_cast<zitemhdr*>(l1)->typecode = kSplit;
  static_cast<zitemhdr*>(l2)->typecode = kSplit;
  laserpath::append(&strip, l1);
  laserpath::append(&strip, far);
  laserpath::append(&strip, l2);
  if (calcchainarea(strip) < 0) reverseitemlist(&strip);
  zitem* inner = copychain(region);
  growchain(-c, &inner);
  if (inner != nullptr) {
    zitem* kept = combinedloops(inner, strip, 0, true);
    freechain(&strip);
    strip = kept;
  }
  freechain(&inner);
  for (const zitem* piece : {a, b}) {
    if (strip == nullptr) break;
    zitem* left = nearestloopof(strip, piece, 1, p);
    freechain(&strip);
    strip = left;
    if (strip != nullptr && wherein(strip, p) != 1) freechain(&strip);
  }
  return strip;
}

}  // namespace

const zitem* nearestrubberline(const zitem* list, zcoord_tag p, zcoord_tag* foot) {
  const zitem* best = nullptr;
  float bestd = 1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zcoord_tag f{};
    float pos = 0, d = 0;
    if (projpointitem(p, it, &f, &pos, &d) && std::fabs(d) < bestd) {
      bestd = std::fabs(d);
      best = it;
      *foot = f;
    }
  }
  return best;
}

// The unit tangent of a line or arc item at a point on it.
zcoord_tag rubbertangentat(const zitem* it, zcoord_tag p) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius > 0 && g.sweep != 0) {
    const float s = g.sweep > 0 ? 1.0f : -1.0f;
    return unitof({-s * (p.y - g.centrey), s * (p.x - g.centrex)});
  }
  return unitof(minus(endof(it), startof(it)));
}

void retypepiece(zdoc_tag* doc, int from, int to, zitem** items) {
  if (doc == nullptr || items == nullptr || from < 1 || to < 1 || from == to) return;
  int count = 0;
  zRubberType* types = getRubberTypes(doc, &count);
  clearmsg();
  if (types != nullptr && to <= count) {
    zRubberParams params{};
    zRubberTypeSelect* sels = nullptr;
    zRubberType* profiles = nullptr;
    int ns = 0, nt = 0;
    readrubberparams(doc, &params, &sels, &ns, &profiles, &nt);
    retyperubberelmt(doc, &params, sels, ns, types, count, from, &types[to - 1], items);
    std::free(sels);
    std::free(profiles);
    clearmsg();
  }
  deleteRubberTypes(types);
}

zitem* findwasteregionof(const zrubbercontext* layout, const zitem* element) {
  if (layout == nullptr || element == nullptr) return nullptr;
  zcoord_tag q{};
  findinsidepointchain(element, &q);
  clearmsg();
  const zsize_tag& s = layout->sheetextent;
  if (s.xmax > s.xmin && s.ymax > s.ymin) {
    q.x = std::clamp(q.x, s.xmin, s.xmax);
    q.y = std::clamp(q.y, s.ymin, s.ymax);
  }
  auto holds = [&](const zpathlist* r, bool strict) {
    if (!pointinextent(q, &r->extent)) return false;
    zitem* items = regionitemscopy(r);
    zitemtree* tree = treeof(items);
    const int w = tree != nullptr ? pointinloop(&q, tree, kTol) : 2;
    ideletetree_impl(&tree);
    idelitemlist_impl(&items);
    clearmsg();
    return strict ? w == 1 : w != 2;
  };
  for (const zpathlist* r = layout->wasteregions; r != nullptr; r = r->next)
    if (holds(r, false)) return regionitemscopy(r);
  for (const zpathlist* r = layout->oneups; r != nullptr; r = r->next)
    if (holds(r, true)) return regionitemscopy(r);
  return nullptr;
}

zitemtree* rubbertypesectionof(zitemtree* piece) {
  if (piece == nullptr || piece->header == nullptr) return nullptr;
  zitemtree* parent = piece->header->parentnode;
  if (parent != nullptr && rubbertree::nameof(parent).rfind("RT", 0) == 0) return parent;
  return parent != nullptr && parent->header != nullptr ? parent->header->parentnode : nullptr;
}

zitem* pieceoutline(zitemtree* element) {
  zitem* items = nullptr;
  if (element != nullptr) gettreeitems(element, &items);
  zitem* out = nullptr;
  bool curved = false;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if ((it->type != ITEM_LINE && it->type != ITEM_BEZIER) || codeof(it) == 99) continue;
    curved = curved || it->type == ITEM_BEZIER;
    zitem* k = icopyitem_impl(it);
    k->next = nullptr;
    laserpath::append(&out, k);
  }
  // The edits work on lines and arcs: a curved side comes in as the arcs
  // that follow it, so the outline stays closed.
  if (curved) {
    expandbeziers(getcurdoc(), &out);
    clearmsg();
  }
  return out;
}

namespace {

float positionon(const zitem* it, zcoord_tag q) {
  zcoord_tag f = q;
  float pos = 0, dd = 0;
  projpointitem(q, it, &f, &pos, &dd);
  return pos;
}

// The loop opened at one of its items: the chain from the item's end (or
// from the cut point q2 on it) round to its start (or to the cut point q1),
// the part of the item between left out. The loop is consumed.
zitem* openloopat(zitem* loop, const zitem* at, const zcoord_tag* q1, const zcoord_tag* q2) {
  std::vector<zitem*> v = laserpath::itemsof(loop);
  const size_t k = static_cast<size_t>(std::find(v.begin(), v.end(), at) - v.begin());
  if (k >= v.size()) {
    freechain(&loop);
    return nullptr;
  }
  zitem* mid = icopyitem_impl(v[k]);
  mid->next = nullptr;
  zitem* before = nullptr;
  zitem* after = nullptr;
  zitem *head = nullptr, *tail = nullptr;
  if (q1 != nullptr && laserpath::splititemat(mid, positionon(mid, *q1), &head, &tail)) {
    before = head;
    freechain(&mid);
    mid = tail;
  }
  if (q2 != nullptr && laserpath::splititemat(mid, positionon(mid, *q2), &head, &tail)) {
    after = tail;
    freechain(&mid);
    mid = head;
  }
  freechain(&mid);
  v[k]->next = nullptr;
  ideleteitem_impl(&v[k]);
  std::vector<zitem*> out;
  if (after != nullptr) out.push_back(after);
  out.insert(out.end(), v.begin() + static_cast<long>(k) + 1, v.end());
  out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(k));
  if (before != nullptr) out.push_back(before);
  zitem* open = nullptr;
  laserpath::relink(out, &open);
  return open;
}

zitem* connector(zcoord_tag from, zcoord_tag to, int code) {
  zitem* l = laserpath::straightcopy(nullptr, from, to);
  static_cast<zitemhdr*>(l)->typecode = static_cast<int16_t>(code);
  return l;
}

zcoord_tag midof(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

}  // namespace

zitem* bridgeRubberPieces(zdoc_tag* doc, int kind, zcoord_tag p, float d, float extragap, const zitem* a,
                          zitemtree* aelement, zitemtree* typeelement, const zitem* b, zitemtree* belement,
                          const zitem* region) {
  if (a == nullptr || b == nullptr) return nullptr;
  zitem* x = copychain(a);
  zitem* y = copychain(b);
  dropDoubleSplits(&x);
  dropDoubleSplits(&y);
  dropcode(&x, 99);
  dropcode(&y, 99);
  // A's type settles the offsets and the die clearance: B of another
  // offset is rebuilt for A's type first.
  zitemtree* typed = aelement != nullptr ? aelement : typeelement;
  const int na = selectionof(doc, typed);
  const float offa = selectionvalue(doc, na, "ROFF");
  const int nb = belement != nullptr ? selectionof(doc, belement) : -1;
  const bool offsetsdiffer = nb >= 0 && std::fabs(offa - selectionvalue(doc, nb, "ROFF")) > kTol;
  if (kind == 1 && offsetsdiffer) retypepiece(doc, rubbertypeofelement(belement), rubbertypeofelement(typed), &y);
  const float stripwidth = std::max(2.0f, selectionvalue(doc, nb < 0 || kind == 2 ? na : nb, "WIDTH"));
  // The bridge works on the outer loops; the holes come back at the end.
  zholesec* holesa = splitOuterLoop(&x);
  zholesec* holesb = splitOuterLoop(&y);
  zcoord_tag pa{}, pb{};
  const zitem* ia = nearestrubberline(x, p, &pa);
  const zitem* ib = nearestrubberline(y, p, &pb);
  zitem* w = nullptr;
  zitem* strip = nullptr;
  zitem* inner = nullptr;
  zitem* cleared = nullptr;
  auto done = [&](zitem* r) {
    for (zitem** l : {&x, &y, &w, &strip, &inner, &cleared}) freechain(l);
    deletelooplist(&holesa);
    deletelooplist(&holesb);
    return r;
  };
  if (ia == nullptr || ib == nullptr) return done(nullptr);
  const zcoord_tag ta = rubbertangentat(ia, pa), tb = rubbertangentat(ib, pb);
  const zcoord_tag diff = minus(ta, tb);
  // Facing edges run opposite ways.
  if (std::hypot(diff.x, diff.y) <= 1.0f) return done(nullptr);
  const zcoord_tag dir = unitof(diff);
  const zcoord_tag e = midof(pa, pb);
  const float a1 = dot(minus(startof(ia), e), dir), a2 = dot(minus(endof(ia), e), dir);
  const float b1 = dot(minus(startof(ib), e), dir), b2 = dot(minus(endof(ib), e), dir);
  const float lo = std::max(a1, b2), hi = std::min(a2, b1);
  if (!(hi > lo + 0.5f)) return done(nullptr);
  const zcoord_tag p1{e.x + lo * dir.x, e.y + lo * dir.y}, p2{e.x + hi * dir.x, e.y + hi * dir.y};
  // A facing edge that runs on far beyond the stretch is cut there; a
  // shorter one is bridged end to end, so slanted ends of pieces along a
  // bent rule are met corner to corner.
  const float limit = std::max(d, kLeastReach);
  const zcoord_tag cuta1 = footon(ia, p1), cuta2 = footon(ia, p2);
  const bool splita1 = a1 < lo - limit, splita2 = a2 > hi + limit;
  const zcoord_tag pbend = b1 > hi + limit ? footon(ib, p2) : startof(ib);
  const zcoord_tag qbend = b2 < lo - limit ? footon(ib, p1) : endof(ib);
  const int connectcode = kind == 2 ? kSplit : (codeof(y) != 0 ? codeof(y) : kOutline);
  // The gap between the facing edges, kept off both pieces, may cross no
  // other piece.
  {
    const zcoord_tag r1 = splita1 ? cuta1 : startof(ia), r2 = splita2 ? cuta2 : endof(ia);
    if (dist(pa, pb) > 0.2f) {
      const zcoord_tag v = unitof(minus(pb, pa));
      const float off = 0.05f;
      zitem* gapquad = loopof({{r1.x + off * v.x, r1.y + off * v.y},
                               {r2.x + off * v.x, r2.y + off * v.y},
                               {pbend.x - off * v.x, pbend.y - off * v.y},
                               {qbend.x - off * v.x, qbend.y - off * v.y}},
                              connectcode);
      zitemtree* tree = treeof(gapquad);
      freechain(&gapquad);
      const bool other = tree != nullptr && crossesOtherElmt(doc, tree, aelement, belement);
      ideletetree_impl(&tree);
      clearmsg();
      if (other) return done(nullptr);
    }
  }
  float c = region != nullptr ? getrulethickness(doc, region) / 2 + offa : 0.0f;
  clearmsg();
  // Beside a bent or round rule a straight patch leaves the rule's side
  // bare: a strip that follows the rule fills it.
  strip = region != nullptr ? diestrip(doc, region, e, p, stripwidth, offa, x, y, &c) : nullptr;
  // Pieces of other offsets: the clearance still comes from the rule
  // there, but the strip of A's settings would not fit B.
  if (offsetsdiffer) freechain(&strip);
  if (region != nullptr) {
    inner = copychain(region);
    if (c > 0) growchain(-c, &inner);
  }
  // A opened at its facing edge; the open chain runs from the edge's end R2
  // round to its start R1.
  zitem* openx = openloopat(x, ia, splita1 ? &cuta1 : nullptr, splita2 ? &cuta2 : nullptr);
  x = nullptr;
  if (openx == nullptr) return done(nullptr);
  const zcoord_tag r1 = laserpath::chainend(openx), r2 = startof(openx);
  w = copychain(openx);
  zitem* result = openx;
  zcoord_tag m1 = midof(r1, qbend), m2 = midof(pbend, r2);
  if (kind == 2) {
    // Run on up to B's facing edge.
    laserpath::append(&result, connector(r1, qbend, kSplit));
    laserpath::append(&result, connector(qbend, pbend, kSplit));
    laserpath::append(&result, connector(pbend, r2, kSplit));
  } else {
    const bool cutb1 = b1 > hi + limit, cutb2 = b2 < lo - limit;
    zitem* openy = openloopat(y, ib, cutb1 ? &pbend : nullptr, cutb2 ? &qbend : nullptr);
    y = nullptr;
    if (openy == nullptr) {
      freechain(&result);
      return done(nullptr);
    }
    const zcoord_tag qb = startof(openy), pbk = laserpath::chainend(openy);
    if (listlength(openy) > listlength(w)) {
      freechain(&w);
      w = copychain(openy);
    }
    const int xcode = codeof(result) != 0 ? codeof(result) : kOutline;
    zitem* l1 = connector(r1, qb, codeof(openy) != 0 ? codeof(openy) : kOutline);
    zitem* l2 = connector(pbk, r2, xcode);
    m1 = midof(r1, qb);
    m2 = midof(pbk, r2);
    // Connections that both leave the die area join nothing.
    const bool outside = inner != nullptr && connectorOutside(l1, inner, c) && connectorOutside(l2, inner, c);
    laserpath::append(&result, l1);
    laserpath::append(&result, openy);
    laserpath::append(&result, l2);
    if (outside) {
      freechain(&result);
      return done(nullptr);
    }
  }
  mergeandclose(&result, 0.01f, 0);
  const int detours = removeDetours(p, &result);
  if (result == nullptr) return done(nullptr);
  if (strip != nullptr) {
    zitemtree* tree = treeof(strip);
    const bool other = tree != nullptr && crossesOtherElmt(doc, tree, aelement, belement);
    ideletetree_impl(&tree);
    clearmsg();
    // A strip that already holds both connections adds nothing to a join.
    if (other || (kind == 1 && wherein(strip, m1) != 2 && wherein(strip, m2) != 2)) freechain(&strip);
  }
  if (strip != nullptr) {
    zitem* merged = combinedloops(result, strip, 3, true);
    if (merged != nullptr) {
      freechain(&result);
      result = merged;
    }
  }
  cleared = clearedregion(region, c);
  if (cleared != nullptr) {
    // The outline ran out and back on itself: the longer open piece is
    // closed along the die instead.
    if (detours > 0 && w != nullptr) {
      zitem* rebuilt = closeAgainstLoop(p, cleared, w);
      if (rebuilt != nullptr) {
        freechain(&result);
        result = rebuilt;
      }
    }
    zitem* inside = combinedloops(cleared, result, 0, true);
    if (inside != nullptr && areaof(inside) > areaof(result) / 2) {
      freechain(&result);
      result = inside;
    } else {
      freechain(&inside);
    }
  }
  if (kind == 2) {
    zitem* grown = copychain(b);
    dropcode(&grown, 99);
    dropDoubleSplits(&grown);
    if (extragap > 0) growchain(extragap, &grown, 1);
    if (grown != nullptr) {
      zitem* cut = combinedloops(result, grown, 1, true);
      freechain(&result);
      result = cut;
    }
    freechain(&grown);
  }
  if (result != nullptr) dropcode(&result, 99);
  // A trimmed piece keeps its own holes; a joined one those of both, so a
  // bolt hole cut out earlier stays open.
  if (result != nullptr)
    for (zholesec* holes : {holesa, kind == 1 ? holesb : nullptr})
      for (zholesec* r = holes; r != nullptr; r = r->next) {
        zitem* flat = r->items;
        if (r->tree != nullptr) gettreeitems(r->tree, &flat);
        if (flat != nullptr) laserpath::append(&result, icopyitemlist_impl(flat, nullptr));
      }
  return done(result);
}

zitem* joinRubberPieces(zdoc_tag* doc, const zitem* a, zitemtree* aelement, zitemtree* typeelement,
                        zitemtree* b, zcoord_tag p, float d, const zitem* region) {
  zitem* bi = pieceoutline(b);
  if (a == nullptr || bi == nullptr) {
    freechain(&bi);
    return nullptr;
  }
  const float limit = std::max(d, kLeastReach);
  const bool near = limit > idistfromlines_impl(p, a) + idistfromlines_impl(p, bi);
  zitem* result = nullptr;
  zitem* ca = copychain(a);
  zitem* cb = copychain(bi);
  dropDoubleSplits(&ca);
  dropDoubleSplits(&cb);
  if (crossing(ca, cb)) {
    // More than a touch: A's outline runs on inside B.
    zitem* inside = copychain(ca);
    clipitems(cb, nullptr, true, false, 0, &inside);
    clearmsg();
    if (listlength(inside) > 0.3f) result = combinedloops(ca, cb, 3, true);
    freechain(&inside);
  } else if (near) {
    result = bridgeRubberPieces(doc, 1, p, d, 0.0f, a, aelement, typeelement, bi, b, region);
  }
  freechain(&ca);
  freechain(&cb);
  freechain(&bi);
  return result;
}

namespace {

// The element of B's type section other than A and B lying where B lands
// under the mirror, with B's items mirrored.
zitemtree* mirrorpartner(zitemtree* a, zitemtree* b, const ztransform_tag& t) {
  zitemtree* section = rubbertypesectionof(b);
  if (section == nullptr) return nullptr;
  zitem* moved = pieceoutline(b);
  itransitemlist_impl(&t, moved);
  zsize_tag extent{};
  itemlistextent(moved, &extent);
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* e) {
    if (found != nullptr || e->header == nullptr || e == a || e == b) return;
    if (!boxesoverlap(&e->extent, &extent, kTol)) return;
    zitem* items = pieceoutline(e);
    if (samechain(items, moved)) found = e;
    freechain(&items);
  });
  freechain(&moved);
  return found;
}

zitem* joinMirrorPiece(zdoc_tag* doc, int congruent, zcoord_tag p, float d, zitemtree* a, zitemtree* b,
                       const zitem* joined, const zitem* region, ztransform_tag* mirror, zitemtree** third) {
  ztransform_tag t{};
  if (!isMirrorSymmetric(congruent, a, &t)) return nullptr;
  zitemtree* m = mirrorpartner(a, b, t);
  if (m == nullptr) return nullptr;
  zcoord_tag q{};
  transpoint(p.x, p.y, &t, &q);
  zitem* r = joinRubberPieces(doc, joined, nullptr, b, m, q, d, region);
  if (r != nullptr) {
    *mirror = t;
    *third = m;
  }
  return r;
}

zitem* regionofpiece(zdoc_tag* doc, zitemtree* element) {
  zrubbercontext layout{};
  initrubbercontext(doc, nullptr, 0, &layout);
  clearmsg();
  zitem* items = pieceoutline(element);
  zitem* region = findwasteregionof(&layout, items);
  freechain(&items);
  freerubbercontext(&layout);
  return region;
}

void carrysplits(zitemtree* piece, zitem** outline) {
  if (piece == nullptr) return;
  zitem* splits = nullptr;
  zitem* seps = nullptr;
  getSplitsAndSeparators(piece, &splits, &seps);
  restoreSplitsAndSeparators(outline, splits, seps);
  freechain(&splits);
  freechain(&seps);
}

}  // namespace

zitem* findJoinPieces(zdoc_tag* doc, int congruent, float d, zcoord_tag p, zjoinpieces* out) {
  if (doc == nullptr || out == nullptr) return nullptr;
  *out = zjoinpieces{};
  out->mirror = identitytrans;
  const float limit = std::max(d, kLeastReach);
  zitemtree* a = nearestrubberelmt(doc, limit, nullptr, nullptr, &p, 1);
  clearmsg();
  if (a == nullptr) return nullptr;
  zitem* region = regionofpiece(doc, a);
  zitemtree* b = nearestrubberelmt(doc, limit, region, a, &p, 1);
  clearmsg();
  if (b == nullptr) {
    freechain(&region);
    return nullptr;
  }
  zitem* ai = pieceoutline(a);
  zitem* joined = joinRubberPieces(doc, ai, a, nullptr, b, p, d, region);
  freechain(&ai);
  if (joined != nullptr && congruent != 0) {
    ztransform_tag t{};
    zitemtree* third = nullptr;
    zitem* r = joinMirrorPiece(doc, congruent, p, d, a, b, joined, region, &t, &third);
    bool first = r != nullptr;
    if (r == nullptr) r = joinMirrorPiece(doc, congruent, p, d, b, a, joined, region, &t, &third);
    if (r != nullptr) {
      freechain(&joined);
      joined = r;
      out->third = third;
      out->thirdjoined = first ? 1 : 0;
      out->mirror = t;
    }
  }
  freechain(&region);
  if (joined == nullptr) return nullptr;
  out->a = a;
  out->b = b;
  carrysplits(a, &joined);
  carrysplits(b, &joined);
  carrysplits(out->third, &joined);
  return joined;
}

namespace {

zitem* trimRubberPiece(zdoc_tag* doc, zview_tag* view, float d, float gap, zcoord_tag p, zitemtree** piece) {
  const float limit = std::max(d, kLeastReach);
  zitemtree* a = nearestrubberelmt(doc, limit, nullptr, nullptr, &p, 1);
  clearmsg();
  if (a == nullptr) return nullptr;
  zitem* region = regionofpiece(doc, a);
  float db = 1e10f;
  zitemtree* b = findrubberelmtat(doc, limit, region, a, &p, 1, &db);
  clearmsg();
  zitem* bi = b != nullptr ? pieceoutline(b) : nullptr;
  if (b != nullptr) db = idistfromlines_impl(p, bi);
  // A counter loop nearer than any piece is trimmed against instead.
  if (view == nullptr || selkindhasvalue(&view->viewfilter, SELK_CLASSES, 9)) {
    float de = 1e10f;
    zitemtree* loop = findCounterLoopNear(doc, limit, p, a, &de);
    clearmsg();
    if (loop != nullptr) {
      zitem* li = nullptr;
      gettreeitems(loop, &li);
      de = idistfromlines_impl(p, li);
      if (bi == nullptr || db > de) {
        freechain(&bi);
        bi = copychain(li);
        b = nullptr;
        db = de;
      }
      ideletetree_impl(&loop);
    }
  }
  zitem* result = nullptr;
  if (bi != nullptr) {
    zitem* ai = pieceoutline(a);
    *piece = a;
    const float da = idistfromlines_impl(p, ai);
    if (crossing(ai, bi)) {
      zitem* grown = copychain(bi);
      dropDoubleSplits(&grown);
      dropcode(&grown, 99);
      // The gap keeps B's corners square.
      growchain(gap, &grown, 1);
      if (grown != nullptr) result = combinedloops(ai, grown, 1, true);
      freechain(&grown);
    } else if (da + db < limit) {
      result = bridgeRubberPieces(doc, 2, p, d, 1.0f, ai, a, nullptr, bi, b, region);
    }
    if (result != nullptr) carrysplits(a, &result);
    freechain(&ai);
  }
  freechain(&bi);
  freechain(&region);
  return result;
}

// The elements of the section lying in the outline at each placement.
void deleteElmtsInOutline(const zitemgroup* placements, zitemtree* section, const zitem* outline) {
  if (section == nullptr || outline == nullptr) return;
  for (const zitemgroup* g = placements; g != nullptr; g = g->next) {
    zitem* o = copychain(outline);
    itransitemlist_impl(&g->transform, o);
    zitemtree* tree = treeof(o);
    freechain(&o);
    if (tree == nullptr) continue;
    const zsize_tag x{tree->extent.xmin - 2, tree->extent.xmax + 2, tree->extent.ymin - 2, tree->extent.ymax + 2};
    std::vector<int> doomed;
    foreachsectionentry(section, [&](zitemtree* e) {
      if (e->header == nullptr) return;
      if (!(e->extent.xmin >= x.xmin && e->extent.xmax <= x.xmax && e->extent.ymin >= x.ymin &&
            e->extent.ymax <= x.ymax))
        return;
      bool inside = false;
      bool members = false;
      foreachsectionentry(e, [&](zitemtree* m) {
        if (m->header == nullptr || inside) return;
        members = true;
        zcoord_tag q{};
        findinsidepoint(m, &q);
        inside = pointinloop(&q, tree, kTol) == 1;
      });
      if (!members) {
        zcoord_tag q{};
        findinsidepoint(e, &q);
        inside = pointinloop(&q, tree, kTol) == 1;
      }
      if (inside) doomed.push_back(e->firstnum);
    });
    for (int n : doomed) {
      zitemtree* e = rubbertree::childat(section, n);
      if (e == nullptr) continue;
      unlinktreenode(e);
      ideletetree_impl(&e);
    }
    ideletetree_impl(&tree);
    clearmsg();
  }
}

// Groups whose outlines cross are made one, the first taking the union.
void mergeOverlappingGroups(zitemgroup* groups) {
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    for (zitemgroup* h = g->next; h != nullptr; h = h->next) {
      if (h->items == nullptr || !boxesoverlap(&g->extent, &h->extent, kTol) || !crossing(g->items, h->items))
        continue;
      zitem* u = combinedloops(g->items, h->items, 3, true);
      if (u == nullptr) continue;
      freechain(&g->items);
      g->items = u;
      itemlistextent(u, &g->extent);
      freechain(&h->items);
    }
  }
}

void addseparators(zdoc_tag* doc, zitemgroup* groups) {
  if (groups == nullptr) return;
  zRubberParams params{};
  zRubberTypeSelect* sels = nullptr;
  zRubberType* types = nullptr;
  int ns = 0, nt = 0;
  readrubberparams(doc, &params, &sels, &ns, &types, &nt);
  // One type at a time: the selection of a run's first group serves it.
  std::vector<zitemgroup*> all;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) all.push_back(g);
  for (zitemgroup* g : all) g->next = nullptr;
  for (zitemgroup* g : all)
    if (g->items != nullptr) replacegroupseparators(doc, &params, sels, ns, types, nt, g);
  for (size_t k = 0; k + 1 < all.size(); ++k) all[k]->next = all[k + 1];
  std::free(sels);
  std::free(types);
  clearmsg();
}

}  // namespace

zitemgroup* newrubberpiece(zitem* items, int typeindex) {
  zitemgroup* g = allocitemgroup();
  g->items = items;
  itemlistextent(items, &g->extent);
  g->uservals[0] = static_cast<int16_t>(typeindex);
  g->uservals[1] = g->uservals[2] = g->uservals[3] = 0;
  return g;
}

void storerubberpieces(zdoc_tag* doc, zitemgroup* pieces, int from, bool splitedges) {
  addseparators(doc, pieces);
  // Edges of the die's own codes become split edges only now, so that the
  // separators are placed by the edges the pieces were cut with.
  if (splitedges)
    for (zitemgroup* g = pieces; g != nullptr; g = g->next)
      for (zitem* it = g->items; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && static_cast<zitemhdr*>(it)->typecode < 220) {
          static_cast<zitemhdr*>(it)->typecode = 221;
          asline(it)->pointage = 0;
        }
  putrubberelmts(doc, pieces, nullptr, false);
  renamerubberelmts(doc, from, false);
  undorubbertypes(doc, from, true);
}

int trimRubber(zdoc_tag* doc, zview_tag* view, int congruent, float distance, float gap, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return 0;
  zitemtree* piece = nullptr;
  zitem* r = trimRubberPiece(doc, view, distance, gap, *point, &piece);
  if (r == nullptr) return 0;
  zitemgroup* places = findCongruentPlacements(doc, congruent, 0, 3.0f, r);
  clearmsg();
  const int k = typeindexof(piece);
  if (places == nullptr || k < 0) {
    freeitemgroups(places);
    freechain(&r);
    return 0;
  }
  zitem* own = pieceoutline(piece);
  // The new outline takes the place of rubber of any type, so every type
  // section is kept for undo, not only those from the piece's type on.
  beginrubberedit(doc, view);
  saverubbertypes(doc, 0);
  // The trimmed piece goes even where the new outline no longer holds its
  // inside point (a piece cut back).
  deleteCongruentCopies(places, piece->header->parentnode, rubbertypesectionof(piece), own);
  freechain(&own);
  zitemgroup* pieces = nullptr;
  for (const zitemgroup* g = places; g != nullptr; g = g->next) {
    zitem* moved = copychain(r);
    itransitemlist_impl(&g->transform, moved);
    if (calcchainarea(moved) < 0) reverseitemlist(&moved);
    deleteRubberInLoop(doc, moved, false);
    appenditemgroup(newrubberpiece(moved, k), &pieces);
  }
  putrubberelmts(doc, pieces, nullptr, false);
  renamerubberelmts(doc, 0, false);
  undorubbertypes(doc, 0, true);
  endrubberedit();
  clearmsg();
  freeitemgroups(pieces);
  freeitemgroups(places);
  freechain(&r);
  return 1;
}

int makeRubberJoin(zdoc_tag* doc, zview_tag* view, int congruent, float distance, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return 0;
  zjoinpieces found{};
  zitem* j = findJoinPieces(doc, congruent, distance, *point, &found);
  if (j == nullptr) return 0;
  zitemgroup* places = findCongruentPlacements(doc, congruent, 0, 0.0f, j);
  clearmsg();
  const int ka = typeindexof(found.a), kb = typeindexof(found.b);
  if (places == nullptr || ka < 0 || kb < 0) {
    freeitemgroups(places);
    freechain(&j);
    return 0;
  }
  const int k = std::min(ka, kb);
  // Whatever of A and B the join does not cover goes too.
  zitem* q = copychain(j);
  dropDoubleSplits(&q);
  for (zitemtree* e : {found.a, found.b}) {
    zitem* items = pieceoutline(e);
    dropDoubleSplits(&items);
    zitem* u = items != nullptr ? combinedloops(q, items, 3, true) : nullptr;
    if (u != nullptr) {
      freechain(&q);
      q = u;
    }
    freechain(&items);
  }
  zitemtree* sa = rubbertypesectionof(found.a);
  zitemtree* sb = rubbertypesectionof(found.b);
  beginrubberedit(doc, view);
  saverubbertypes(doc, k);
  deleteElmtsInOutline(places, sa, q);
  if (sb != sa) deleteElmtsInOutline(places, sb, q);
  freechain(&q);
  zitemgroup* pieces = nullptr;
  for (const zitemgroup* g = places; g != nullptr; g = g->next) {
    zitem* moved = copychain(j);
    itransitemlist_impl(&g->transform, moved);
    if (calcchainarea(moved) < 0) reverseitemlist(&moved);
    appenditemgroup(newrubberpiece(moved, ka), &pieces);
  }
  mergeOverlappingGroups(pieces);
  storerubberpieces(doc, pieces, k);
  endrubberedit();
  clearmsg();
  freeitemgroups(pieces);
  freeitemgroups(places);
  freechain(&j);
  return 1;
}
