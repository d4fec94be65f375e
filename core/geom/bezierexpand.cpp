/*
 * Turns Bezier curves into chains of arcs and straight pieces, for one curve, for a list or for
 * the sections of a document. Each pass rebuilds the chain with more pieces until the joints and
 * the two end directions fit. The list code expands every curve before it relinks anything, so a
 * failure leaves the list untouched. The section code expands copies of the items, numbers them
 * anew and rebuilds the section's tree before it goes down into sub-sections. Failures are
 * reported through the message state, which callers read with msgok.
 */
#include "core/geom/bezierexpand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/curveconv.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxBridgeCount = 100;
constexpr int kMaxItemNumber = 30000;

zitem* piecestraight(zcoord_tag a, zcoord_tag b) { return newlineitem(&a, &b); }

// Unit vector of v, or false when v is not longer than 0.005.
bool unitof(zcoord_tag v, zcoord_tag* u) {
  float d = 0.0f;
  unitvecdist({0.0f, 0.0f}, v, u, &d);
  return d > GEOMTOL;
}

zcoord_tag diff(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }

// The bridge count of a rule of the length from the document's count
// thresholds.
int countfor(const zbritune& b, float length) {
  // The thresholds ascend and a zero ends them early. With 10, 20, 30, 0, 0 and a length of 45, n
  // is 3, the step is 10, and (45.005 - 30) / 10 adds one more, giving 4 bridges.
  const float* c = b.countlengths;
  int n = 0;
  while (n < 5 && c[n] != 0.0f && c[n] <= length + GEOMTOL) ++n;
  int m = n;
  // Testing n == 5 first keeps c[n] from being read past the fifth threshold. With fewer than two
  // thresholds passed there is no step to continue with.
  if (n == 5 || (n >= 2 && c[n] == 0.0f)) {
    const float step = c[n - 1] - c[n - 2];
    // Beyond the last threshold one more bridge per step of the last two.
    if (c[n - 1] < length && step > 0.0f) {
      const double more = (static_cast<double>(length) + GEOMTOL - c[n - 1]) / step;
      // The cap is applied to the double, before the cast, so a tiny step cannot overflow the int.
      m = more >= kMaxBridgeCount ? kMaxBridgeCount : n + static_cast<int>(more);
    }
  }
  return std::min(m, kMaxBridgeCount);
}

// The inputs that stay the same over all passes for one curve, so that a pass varies only in its
// piece and bridge counts.
struct zexpansion {
  zdoc_tag* doc;
  int mode;
  float tol;
  int16_t pointage;
  int16_t code;
  uint8_t flag;
  int16_t basecode;   // -1: no base type
  zcurveseg seg;
  zcoord_tag p[4];
};

// The piece through prev, mid and end.
zitem* makepiece(zcoord_tag prev, zcoord_tag mid, zcoord_tag end) {
  const zcoord_tag a = diff(end, mid), b = diff(mid, prev);
  // Nearly collinear points give no usable circle, so the longest of the three distances becomes a
  // straight piece. With prev at 0, mid at 5 and end at 3 on one line the distances are 5, 2 and
  // 3, and the piece runs from prev to mid.
  if (std::fabs(icross_prod_impl(a, b)) < 1e-6f) {
    const float d1 = pointdistance(prev, mid);
    const float d2 = pointdistance(mid, end);
    const float d3 = pointdistance(prev, end);
    if (d1 > d2 && d1 > d3) return piecestraight(prev, mid);
    if (d2 > d3) return piecestraight(mid, end);
    return piecestraight(prev, end);
  }
  zitem* piece = piecestraight(prev, end);
  arc3points(&prev, &mid, &end, &asline(piece)->geom);
  return piece;
}

// Gives a piece its bridges, no wider than 80 percent of its length less the tolerance: a piece of
// length 5 takes at most 3.995. The negated test also turns away a width that is not a number. The
// record is static and cleared on each call, so the function is not reentrant.
void bridgepiece(zitem* piece, int count, float w) {
  zlineitem* l = asline(piece);
  const float most = 0.8f * l->geom.length - GEOMTOL;
  if (w > most) w = most;
  if (count <= 0 || !(w >= GEOMTOL)) return;
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 1;
  rec.count = static_cast<int16_t>(count);
  rec.width = w;
  setitembridges(&rec, piece);
  l->bridgekind = static_cast<uint8_t>(l->bridge != nullptr ? rec.kind : 0);
}

// One pass of n pieces into *out; false when the pass was rejected.
bool expandpass(const zexpansion& e, int n, int nmax, int bridges, float width, float* anglelimit,
                zitem** out) {
  // Half a piece in curve parameter: odd multiples are the middles of pieces, even ones their
  // ends. With n = 4, d is 0.125 and piece 2 passes through 0.375 and ends at 0.5.
  const float d = 0.5f / static_cast<float>(n);
  // Bridges are spread by giving one to the middle piece of each group. Six pieces with two
  // bridges make groups of 3 with bridged = 2, so pieces 2 and 5 carry one each.
  const int group = bridges > 0 && bridges < n ? n / bridges : 0;
  const int bridged = (group + 1) / 2;
  const int middle = (n + 1) / 2;
  zitem* tail = nullptr;
  zcoord_tag prev = e.p[0];
  float kink = 0.0f;
  zcoord_tag lasttangent{};
  for (int i = 1; i <= n; ++i) {
    zcoord_tag mid{}, end{};
    curvepoint(&e.seg, static_cast<float>(2 * i - 1) * d, &mid);
    // The last piece takes the control point itself, so rounding in the curve evaluation cannot
    // move the end of the chain.
    if (i == n) end = e.p[3];
    else curvepoint(&e.seg, static_cast<float>(2 * i) * d, &end);
    zitem* piece = makepiece(prev, mid, end);
    appenditemtail(piece, out, &tail);
    // The first piece sets the limits for the whole pass: the longer it is, the less its direction
    // may be off. At tolerance 0.0635 a length of 10 gives 8 * 0.0635 / 10 = 0.0508, and joints
    // may bend 1.9 times that.
    if (i == 1) {
      const float s = asline(piece)->geom.length;
      const float f = std::min(e.tol / kBezierExpandTol, 1.0f);
      *anglelimit = s >= e.tol ? std::min(0.2f, 8.0f * e.tol / s * f) : 0.2f;
      kink = 1.9f * *anglelimit;
    } else if (n < nmax) {
      zcoord_tag start{};
      itemtangentat(piece, 0, &start);
      // A rejected pass leaves its partial list in *out; the caller measures it and frees it
      // before the next pass.
      if (std::fabs(icross_prod_impl(lasttangent, start)) > kink) return false;
    }
    itemtangentat(piece, 1, &lasttangent);
    if (bridges > 0) {
      if (bridges < n) bridgepiece(piece, i % group == bridged ? 1 : 0, width);
      else bridgepiece(piece, n == 1 ? bridges : 1, width);
    }
    zlineitem* l = asline(piece);
    l->pointage = e.pointage;
    l->bridgeset = e.flag;
    // With a base type only the middle piece keeps the curve's own rule code: of three pieces, the
    // second.
    l->typecode = e.basecode >= 0 && i != middle ? e.basecode : e.code;
    prev = end;
  }
  return true;
}

// Pieces of the Beziers of the list, in list order; false (nothing kept)
// when one fails.
bool expandall(zdoc_tag* doc, zitem* list, std::vector<zitem*>* pieces) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_BEZIER) continue;
    const zbezieritem* b = asbezier(i);
    zitem* out = nullptr;
    expandbezier(doc, 0, kBezierExpandTol, b->pointage, b->typecode, b->flag, b->p, &out);
    if (!msgok()) {
      // Every chain finished so far is still owned here, so all are freed before giving up.
      for (zitem*& p : *pieces) idelitemlist_impl(&p);
      pieces->clear();
      return false;
    }
    pieces->push_back(out);
  }
  return true;
}

}  // namespace

void expandbezier(zdoc_tag* doc, int bridgemode, float tol, int pointage, int rulecode, int flag,
                  const zcoord_tag p[4], zitem** out) {
  // The old list goes before p is read, so p must not point into an item of that list.
  idelitemlist_impl(out);
  if (!(tol > 0.0f)) {
    setmsg("UIDVAL");
    return;
  }
  zexpansion e{};
  e.doc = doc;
  e.mode = bridgemode;
  e.tol = tol;
  e.pointage = static_cast<int16_t>(pointage);
  e.code = static_cast<int16_t>(rulecode);
  e.flag = static_cast<uint8_t>(flag);
  e.basecode = -1;
  for (int i = 0; i < 4; ++i) e.p[i] = p[i];
  // The base type is looked up only without bridges and with a document; otherwise basecode stays
  // -1 and all pieces get the same code.
  if (bridgemode == 0 && rulecode >= 41 && rulecode <= 79 && doc != nullptr) {
    const zruletype* r = findruletype(doc, rulecode);
    if (!msgok()) return;
    if (r != nullptr && r->kind == RKIND_TACKBR) e.basecode = r->gentype;
  }
  const float h0 = pointdistance(p[1], p[0]);
  const float h3 = pointdistance(p[3], p[2]);
  zcoord_tag t0{}, t3{};
  bool degenerate = false;
  if (h0 >= GEOMTOL) unitof(diff(p[1], p[0]), &t0);
  else if (!unitof(diff(p[2], p[0]), &t0)) degenerate = true;
  if (h3 >= GEOMTOL) unitof(diff(p[3], p[2]), &t3);
  else if (!unitof(diff(p[3], p[1]), &t3)) degenerate = true;

  // Without usable handles the curve is replaced by its chord.
  if ((h0 < GEOMTOL && h3 < GEOMTOL) || degenerate) {
    zitem* line = piecestraight(p[0], p[3]);
    zlineitem* l = asline(line);
    l->typecode = e.code;
    l->pointage = e.pointage;
    l->bridgeset = e.flag;
    if (bridgemode != 0) {
      resetitembridges(doc, line);
      if (!msgok()) {
        ideleteitem_impl(&line);
        return;
      }
    }
    *out = line;
    return;
  }

  zbezieritem curve{};
  curve.type = ITEM_BEZIER;
  for (int i = 0; i < 4; ++i) curve.p[i] = p[i];
  itemgeom(&curve, &e.seg);

  // The piece count at which the joint test is dropped grows with the handles measured in
  // tolerances: handles of 1 and 2 at tolerance 0.5 give 6 + 1 = 7. The division is done in double
  // and capped before the cast.
  const double span = (static_cast<double>(h0) + h3) / tol;
  const int nmax = span > 30.0 ? 30 : static_cast<int>(span) + 1;
  // Without a document the width stays 0, and bridgepiece then attaches nothing.
  const zbritune* tune = doc != nullptr ? &doc->bridging : nullptr;
  int previous = 0;
  float length = pointdistance(p[0], p[3]);
  zitem* list = nullptr;
  // The loop ends because n grows on each pass, and a pass with n at least 4 and at least nmax
  // skips both the joint test and the end test.
  for (;;) {
    int bridges = 0;
    float width = 0.0f;
    int n = 0;
    if (bridgemode == 0) {
      n = previous + 1;
      // A base type needs an odd count, so that one piece is the exact middle: the passes use 1,
      // 3, 5 and so on.
      if (e.basecode >= 0 && n % 2 == 0) ++n;
    } else {
      if (tune != nullptr) width = bridgewidthbylength(tune, length);
      bridges = bridgemode > 0 ? std::min(bridgemode, kMaxBridgeCount)
                               : (tune != nullptr ? countfor(*tune, length) : 0);
      const int twice = 2 * bridges;
      // After a single piece and one piece per bridge, n is an odd multiple of the bridge count,
      // so that each group has a middle piece. Two bridges give 1, 2, 6, 10.
      if (previous == 0) n = 1;
      else if (previous == 1 && bridges > 1) n = bridges;
      else if (bridges == 0) n = previous + 1;
      else n = bridges + twice * ((previous + twice) / twice);
      // A rejected pass must grow, or the passes would not end.
      if (n <= previous) n = previous + 1;
    }
    idelitemlist_impl(&list);
    float anglelimit = 0.2f;
    bool accepted = expandpass(e, n, nmax, bridges, width, &anglelimit, &list);
    // Joint tests say little about so few pieces, so the chain's end directions are also held
    // against the curve's handles.
    if (accepted && n < 4) {
      zcoord_tag first{}, last{};
      itemtangentat(list, 0, &first);
      zitem* end = nullptr;
      lastitem(list, &end);
      itemtangentat(end, 1, &last);
      if (h0 >= GEOMTOL && std::fabs(icross_prod_impl(first, t0)) > anglelimit) accepted = false;
      if (h3 >= GEOMTOL && std::fabs(icross_prod_impl(last, t3)) > anglelimit) accepted = false;
    }
    if (accepted) break;
    previous = n;
    // The first pass knows only the chord; later ones take bridge width and count from the length
    // of the pieces just built.
    length = 0.0f;
    for (const zitem* i = list; i != nullptr; i = i->next) length += asline(i)->geom.length;
  }
  flattenarcs(list);
  *out = list;
}

// Here pieces[k] belongs to the k-th Bezier of the list, so both walks must visit the curves in
// the same order.
void expandbeziers(zdoc_tag* doc, zitem** list) {
  std::vector<zitem*> pieces;
  if (!expandall(doc, *list, &pieces)) return;
  size_t k = 0;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type != ITEM_BEZIER) {
      link = &i->next;
      continue;
    }
    zitem* rest = i->next;
    zitem* head = pieces[k++];
    ideleteitem_impl(&i);
    // An empty chain just drops the curve; link stays put and the next round looks at rest.
    if (head == nullptr) {
      *link = rest;
      continue;
    }
    *link = head;
    zitem* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = rest;
    link = &last->next;
  }
}

void listexpandbeziers(zdoc_tag* doc, zitem** list) { expandbeziers(doc, list); }

// Expands a single item with the current document. Unlike expandbezier, it overwrites *out without
// freeing a list held there.
void listexpandbeziers(const zitem* bezier, float gap, int bridges, zitem** out) {
  *out = nullptr;
  if (bezier == nullptr || bezier->type != ITEM_BEZIER) return;
  const zbezieritem* b = asbezier(bezier);
  expandbezier(getcurdoc(), bridges, gap, b->pointage, b->typecode, b->flag, b->p, out);
}

// --- Sections of a document --------------------------------------------------

namespace {

bool isleafnode(const zitemtree* n) { return n->kind == TREE_LEAF; }

// The direct members of a section (leaves, sub-sections, includes) in
// order; the inner nodes between them go to *inner.
void sectionmembers(zitemtree* n, std::vector<zitemtree*>* members, std::vector<zitemtree*>* inner) {
  if (n == nullptr) return;
  // A node with a header is one member and is not entered, so its content stays out of this
  // section's numbering.
  if (isleafnode(n) || n->header != nullptr) {
    members->push_back(n);
    return;
  }
  inner->push_back(n);
  sectionmembers(n->left, members, inner);
  sectionmembers(n->right, members, inner);
}

// Ascending numbers for count items that avoid the taken numbers, with the
// largest step that fits; empty when none does.
std::vector<int> freenumbers(int count, const std::set<int>& taken) {
  // Steps that cannot fit are skipped: 30000 / 100 leaves at most 300 numbers and 30000 / 10 at
  // most 3000. Two items with 100 taken get 200 and 300.
  const int first = count < 300 ? 0 : count <= 2990 ? 1 : 4;
  const int steps[] = {100, 10, 5, 2, 1};
  for (int s = first; s < 5; ++s) {
    std::vector<int> numbers;
    for (int x = steps[s]; x <= kMaxItemNumber && static_cast<int>(numbers.size()) < count; x += steps[s]) {
      if (taken.count(x) == 0) numbers.push_back(x);
    }
    if (static_cast<int>(numbers.size()) == count) return numbers;
  }
  return {};
}

void expandsection(zdoc_tag* doc, zitemtree* section) {
  std::vector<zitemtree*> members, inner, subsections;
  sectionmembers(section->left, &members, &inner);
  sectionmembers(section->right, &members, &inner);
  bool hasbezier = false;
  for (zitemtree* m : members) {
    // Only a section that holds a Bezier itself is rebuilt; the others keep their numbers.
    if (isleafnode(m) && m->item != nullptr && m->item->type == ITEM_BEZIER) hasbezier = true;
    if (!isleafnode(m) && m->kind == TREE_SECTION) subsections.push_back(m);
  }
  if (hasbezier) {
    // The new run of lines: the section's lines and curves in order, each
    // curve as its pieces.
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    std::set<int> taken;
    for (zitemtree* m : members) {
      zitem* item = isleafnode(m) ? m->item : nullptr;
      if (item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER))
        appenditemtail(icopyitem_impl(item), &chain, &tail);
      else taken.insert(m->firstnum);
    }
    // Working on copies keeps the tree intact if this fails. With no document passed, no base type
    // is looked up and all pieces keep their curve's rule code.
    expandbeziers(nullptr, &chain);
    if (!msgok()) {
      idelitemlist_impl(&chain);
      return;
    }
    const std::vector<int> numbers = freenumbers(countlist(chain), taken);
    // An empty result is also what a count of zero gives, so it is an error only when there are
    // items to number.
    if (numbers.empty() && chain != nullptr) {
      idelitemlist_impl(&chain);
      setmsg("UILSPA");
      return;
    }
    std::vector<zitemtree*> nodes;
    // From here the old tree is taken apart, so every check that can stop with the section
    // unchanged has to come before this loop.
    for (zitemtree* m : members) {
      zitem* item = isleafnode(m) ? m->item : nullptr;
      m->parent = nullptr;
      if (item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) freeleafnode(&m);
      else nodes.push_back(m);
    }
    // The inner nodes only joined members, which have all been collected by now, so they can go
    // back to the pool.
    for (zitemtree*& n : inner) pooltreenode(&n);
    size_t k = 0;
    while (chain != nullptr) {
      zitem* item = chain;
      chain = chain->next;
      item->next = nullptr;
      ashdr(item)->itemnum = static_cast<uint16_t>(numbers[k++]);
      nodes.push_back(makeitemnode(doc, &item));
    }
    // Sorting by number puts the new lines between the members that kept their numbers.
    std::sort(nodes.begin(), nodes.end(),
              [](const zitemtree* a, const zitemtree* b) { return a->firstnum < b->firstnum; });
    section->left = nullptr;
    section->right = nullptr;
    buildsectioncontent(section, nodes.data(), static_cast<int>(nodes.size()));
  }
  // Sub-sections were relinked, not freed, so these pointers still hold. An error stops the
  // descent, but sections already rebuilt stay so.
  for (zitemtree* s : subsections) {
    expandsection(doc, s);
    if (!msgok()) return;
  }
}

}  // namespace

void expanddocbeziers(zdoc_tag* doc, zitemtree* node) {
  if (node == nullptr || isleafnode(node) || node->kind == TREE_INCLUDE) return;
  expandsection(doc != nullptr ? doc : getcurdoc(), node);
}
