/*
 * Turns the class list and the cut lines into groups in one pass that uses the list up. Special
 * rules are expanded, the resulting lines are chained at corners, and each extra chain left over
 * is matched against the cut chains that lie along it. Items are moved or copied from list to
 * list, so a list is set to null once its items have gone elsewhere. Positions along an extra
 * chain are distances from its start, shared by alonggroup and maingroups.
 */
#include "core/fold/extragroups.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/fold/extraruns.h"
#include "core/fold/extrastrips.h"
#include "core/fold/itemgrid.h"
#include "core/fold/pointtree.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/rulegeom.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kAlong = 0.1f;

int codeof(const zitem* i) {
  return i->type == ITEM_LINE || i->type == ITEM_BEZIER ? static_cast<const zitemhdr*>(i)->typecode : 0;
}
bool near2(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}
zcoord_tag chainend(const zitem* list) {
  while (list->next != nullptr) list = list->next;
  return endof(list);
}

void setclassall(zitem* list, int value) {
  for (zitem* i = list; i != nullptr; i = i->next) setextraclass(i, value);
}

// What the expansion stream hands back, given the class and appended.
void takeexpansion(zdoc_tag* design, zsearch* s, zitem* one, int cls, zitem** expanded) {
  // The item goes in through one, or null when the stream is only to hand back what it still
  // holds, and the expanded items come out through it. They all get the same class, so items meant
  // for different classes must not be in the stream together.
  bool changed = false;
  zitem* last = nullptr;
  expandspecialrule(design, s, kExpandFull, false, &one, &changed, false, nullptr, &last);
  clearmsg();
  setclassall(one, cls);
  iappitemlist_impl(one, expanded);
}

// Strict on all four sides: boxes that only share an edge do not overlap, which is why maingroups
// grows the extra chain's box by kTol first.
bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// The cut pieces of chain Y that run along the extra chain X, as a group
// ordered along X; none when Y does not run along it.
zitemgroup* alonggroup(const zitem* x, float length, zitemgroup* y) {
  bool runs = false, reversed = false;
  float ds = 0.0f;
  zcoord_tag ns{};
  float ps = 0.0f;
  // Each end is measured once and carried over as the next item's start, so the chain must be
  // continuous. Ends within 0.1 of X are moved onto it in Y itself, not in a copy, so a later
  // extra chain meets the moved cuts. A piece runs along X when its start, midpoint and end are
  // all that close; the midpoint rules out an arc that meets X at both ends but bulges away
  // between them.
  for (zitem* j = y->items; j != nullptr; j = j->next) {
    if (j == y->items) ds = nearestonchain(x, itemstartpoint(j), &ns, &ps);
    zcoord_tag nm{}, ne{};
    float pm = 0, pe = 0;
    const float dm = nearestonchain(x, pointalonglist(j, itemlength(j) * 0.5f), &nm, &pm);
    const float de = nearestonchain(x, endof(j), &ne, &pe);
    if (ds < kAlong) setitemend(2, &ns, j);
    if (de < kAlong) setitemend(1, &ne, j);
    if (ds < kAlong && dm < kAlong && de < kAlong) {
      runs = true;
      if (ps > pe) reversed = true;
    }
    ds = de;
    ns = ne;
    ps = pe;
  }
  if (!runs) return nullptr;
  zitem* copies = nullptr;
  zitem* tail = nullptr;
  // One close piece is enough to bring the chain in; which pieces are copied then depends only on
  // where their ends fall along X. With length 100, a piece from 20 to 60 is kept and one whose
  // end reads 100.2 is not.
  for (const zitem* j = y->items; j != nullptr; j = j->next) {
    float a = 0, b = 0;
    nearestonchain(x, itemstartpoint(j), nullptr, &a);
    nearestonchain(x, endof(j), nullptr, &b);
    if (a < -kTol || a > length + kTol || b < -kTol || b > length + kTol) continue;
    appenditemtail(icopyitem_impl(j), &copies, &tail);
  }
  if (copies == nullptr) return nullptr;
  if (reversed) reverseitemlist(&copies);
  zitemgroup* g = allocitemgroup();
  g->items = copies;
  float m = 0;
  nearestonchain(x, pointalonglist(copies, listlength(copies) * 0.5f), nullptr, &m);
  sortpos(g) = m;
  return g;
}

// One group per item of the extra chain: the item, then the cut pieces of
// the along groups whose midpoints project onto it, ordered along it.
void maingroups(zitemgroup* x, const std::vector<zitemgroup*>& cuts, zitemgrid* grid, zitemgroup** out) {
  const float length = listlength(x->items);
  zsize_tag ext{};
  expandextent(&x->extent, kTol, &ext);
  const zcoord_tag s = itemstartpoint(x->items), e = chainend(x->items);
  const bool closed = near2(s, e);
  zitemgroup* along = nullptr;
  for (int k : grid->near(ext, kTol)) {
    zitemgroup* y = cuts[k];
    if (y->items == nullptr || !strictoverlap(ext, y->extent)) continue;
    if (zitemgroup* g = alonggroup(x->items, length, y)) appenditemgroup(g, &along);
  }
  const int n = countitemgroups(along);
  if (n > 1) {
    sortgroups(&along);
    for (zitemgroup* g = along; g != nullptr; g = g->next) setclassall(g->items, 0);
  } else if (n == 1 && along->items != nullptr && codeof(along->items) == 1) {
    // The line merely lies over one plain cut: it stays a line of its own.
    freeitemgroups(along);
    along = nullptr;
  }
  zitem* items = x->items;
  x->items = nullptr;
  float q = 0.0f;
  while (items != nullptr) {
    zitem* j = items;
    items = j->next;
    j->next = nullptr;
    const float r = itemlength(j);
    zitem* copies = nullptr;
    zitem* tail = nullptr;
    for (zitemgroup* g = along; g != nullptr; g = g->next) {
      const float u = listlength(g->items), sp = sortpos(g);
      // The window is the item's span widened by half the group's length at each end, so a group
      // reaching round a corner is offered to both items. An item from 40 to 60 and a group 10
      // long give 35 to 65. Positions wrap on a closed chain, so the midpoint is also tried one
      // chain length lower and higher.
      auto inside = [&](float v) { return q - u * 0.5f < v && v < q + r + u * 0.5f; };
      if (!inside(sp) && !(closed && (inside(sp - length) || inside(sp + length)))) continue;
      for (const zitem* k = g->items; k != nullptr; k = k->next) {
        if (j->type != ITEM_LINE) continue;
        zcoord_tag on{};
        float pos = 0, sd = 0;
        iprojpoint_impl(pointalonglist(k, itemlength(k) * 0.5f), &asline(j)->geom, &on, &pos, &sd);
        // The window only picks groups; a piece is copied when its own midpoint falls strictly
        // within the item, so one group's pieces may be shared out between several items.
        if (pos > 0.0f && pos < r) appenditemtail(icopyitem_impl(k), &copies, &tail);
      }
    }
    if (copies != nullptr && j->type == ITEM_LINE) orderalong(asline(j)->geom, &copies);
    j->next = copies;
    zitemgroup* g = allocitemgroup();
    g->items = j;
    setgroupextent(g);
    appenditemgroup(g, out);
    q += r;
  }
  freeitemgroups(along);
}

}  // namespace

void sortspecialrules(zdoc_tag* design, zitem* list, zitem** plain, zitem** expanded) {
  zsearch* s = newdocsearchstate(design, nullptr);
  clearmsg();
  bool p = false;
  while (list != nullptr) {
    zitem* i = list;
    list = i->next;
    i->next = nullptr;
    const int code = codeof(i);
    if (!isspecialcode(code)) {
      iappitemlist_impl(i, plain);
      continue;
    }
    const zruletype* r = findruletype(design, code);
    clearmsg();
    if (r == nullptr) {
      idelitemlist_impl(&i);
      continue;
    }
    const int kind = r->kind, gentype = r->gentype;
    const bool f = kind >= RKIND_WAVE && kind <= RKIND_EPERF;
    // The stream is emptied under the old class before the kind changes sides, or items still held
    // from the earlier rule would come out with the new class.
    if (f != p) takeexpansion(design, s, nullptr, p ? 1 : 0, expanded);
    zitem* copy = icopyitem_impl(i);
    copy->next = nullptr;
    const int cls = extraclass(i);
    if (cls < 3 || cls == 5) setextraclass(copy, 2);
    ashdr(copy)->typecode = static_cast<int16_t>(
        kind == RKIND_MPERF || kind == RKIND_ZIPPER || gentype == 251 || gentype == 252 ? 3 : gentype);
    iappitemlist_impl(copy, plain);
    if (kind == RKIND_OTHER && isfoldtype(gentype) != 0) {
      idelitemlist_impl(&i);
    } else {
      takeexpansion(design, s, i, f ? 1 : 0, expanded);
    }
    p = f;
  }
  takeexpansion(design, s, nullptr, p ? 1 : 0, expanded);
  if (s != nullptr) endsearch(&s);
  clearmsg();
}

zitemgroup* buildextragroups(zdoc_tag* design, const std::vector<zitem*>& cuts, const std::vector<zitem*>& creases,
                             const zitemgroup* pairgroups, zitem** classlist) {
  zitem* list = *classlist;
  *classlist = nullptr;
  expandbeziers(design, &list);
  clearmsg();
  // Rule 205 lines leave the list before the overlap check and the special rules, and return below
  // as the head of the extras.
  zitem* lines205 = extractitemsbyrule(205, &list);
  if (lines205 != nullptr) mergechain(lines205, 0, kTol);
  zitem* bridges = bridgepieces(pairgroups);
  if (list != nullptr) {
    checkitemlistoverlap(kTol, &list);
    zitemgroup* chains = cornerchains(design, list, kCutChainCorner);
    list = nullptr;
    retypelongperfs(design, chains);
    for (zitemgroup* g = chains; g != nullptr; g = g->next) {
      iappitemlist_impl(g->items, &list);
      g->items = nullptr;
    }
    freeitemgroups(chains);
  }
  zitem* plain = nullptr;
  zitem* expanded = nullptr;
  sortspecialrules(design, list, &plain, &expanded);
  mergeintoarcs(expanded);

  zitem* cutlist = nullptr;
  zitem* cuttail = nullptr;
  for (const zitem* c : cuts)
    if (c != nullptr && c->type == ITEM_LINE && static_cast<const zitemhdr*>(c)->typecode == 1) {
      zitem* copy = icopyitem_impl(c);
      copy->next = nullptr;
      // A drawn line's pointage is its width, not a class.
      setextraclass(copy, 0);
      appenditemtail(copy, &cutlist, &cuttail);
    }
  iappitemlist_impl(expanded, &cutlist);

  zitem* extras = lines205;
  iappitemlist_impl(plain, &extras);
  trimatbridges(bridges, &extras);
  iappitemlist_impl(bridges, &extras);

  zitemgroup* cutchains = cornerchains(design, cutlist, kCutChainCorner);
  // Strips, class 6 items and junctions are taken in turn with the extras passed by address, so
  // each step works on what the earlier ones left and only the remainder is chained. The junctions
  // need the cut chains built first.
  zitemgroup* strips = pairstrips(design, &extras);
  zitem* tearv = takeclass6items(&extras);
  zitemgroup* junctions = joincutjunctions(design, &extras, cutchains);
  zitemgroup* extrachains = cornerchains(design, extras, kExtraChainCorner);
  extras = nullptr;

  // Rule 13 chains come out here so that maingroups does not break them into one group per item,
  // and the marked cut chains are gone before the grid is built.
  zitemgroup* rule13 = takechainsbytype(&extrachains, 13);
  zitemgroup* class1 = takemarkedchains(&cutchains);
  attachtorule13(design, rule13, &class1);
  freeitemgroups(class1);

  zitemgroup* tearvchains = nullptr;
  if (tearv != nullptr) {
    tearvchains = groupitemchains(nullptr, &tearv, 0, 0.0f, kTol);
    clearmsg();
    idelitemlist_impl(&tearv);
  }

  zitemgroup* result = nullptr;
  {
    // Inside this block the name means the cut chains and hides the parameter; linkextraruns below
    // gets the parameter again. The grid's numbers index this vector, so it must stay in step with
    // the boxes.
    std::vector<zitemgroup*> cuts;
    std::vector<zsize_tag> boxes;
    listgroups(cutchains, &cuts, &boxes);
    zitemgrid grid(boxes);
    for (zitemgroup* x = extrachains; x != nullptr; x = x->next)
      if (x->items != nullptr) maingroups(x, cuts, &grid, &result);
  }
  // maingroups has moved the extra items out and only copied cut pieces, so both lists of groups
  // can go.
  freeitemgroups(extrachains);
  freeitemgroups(cutchains);

  appenditemgroup(rule13, &result);
  appenditemgroup(junctions, &result);
  appenditemgroup(strips, &result);
  appenditemgroup(tearvchains, &result);
  linkextraruns(design, cuts, creases, &result);
  return result;
}
