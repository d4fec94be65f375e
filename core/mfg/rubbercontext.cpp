// The rubber layout record and the plastic cover test.
#include "core/mfg/rubbercontext.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupmerge.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubberclasses.h"
#include "core/mfg/rubbercover.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kMinOutlineArea = 25.0f;

void setemptyextent(zsize_tag* e) { *e = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f}; }
bool isempty(const zsize_tag& e) { return !(e.xmin <= e.xmax && e.ymin <= e.ymax); }
void widen(zsize_tag* e, const zsize_tag& by) {
  if (isempty(by)) return;
  e->xmin = std::min(e->xmin, by.xmin);
  e->xmax = std::max(e->xmax, by.xmax);
  e->ymin = std::min(e->ymin, by.ymin);
  e->ymax = std::max(e->ymax, by.ymax);
}
bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

zitemtree* top(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  return findsection(doc, doc->rootsection, name);
}

bool hasentries(zitemtree* section) {
  bool any = false;
  foreachsectionentry(section, [&](zitemtree*) { any = true; });
  return any;
}

// The joint extent of the line items of the section (includes followed) whose
// class is 2, 3 or 5.
void addruleextent(zdoc_tag* doc, zitemtree* section, zsize_tag* extent) {
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) {
      const int cls = rubberruleclass(doc, item);
      if (cls == 2 || cls == 3 || cls == 5) {
        zsize_tag e;
        iitemextent_impl(item, &e);
        widen(extent, e);
      }
    }
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
}

// The one-up outlines of "L1": outer loops of more than 25 in area,
// counter-clockwise, and the holes.
void readoneups(zdoc_tag* doc, zitemtree* layer, zrubbercontext* c) {
  if (layer == nullptr) return;
  zenviron env;
  initenviron(doc, layer, &env);
  zpathlist* holes = nullptr;
  zpathlist* outer = placedoneupoutlines(&env, &holes, false);
  zpathlist** tail = &c->oneups;
  while (outer != nullptr) {
    zpathlist* n = outer;
    outer = n->next;
    n->next = nullptr;
    const float area = calcchainarea(n->items);
    if (std::fabs(area) <= kMinOutlineArea) {
      freepathnode(&n);
      continue;
    }
    if (area < 0 && n->tree == nullptr) reverseitemlist(&n->items);
    *tail = n;
    tail = &n->next;
  }
  c->oneupholes = holes;
}

// A winding test of the point against one outline chain.
bool insidechain(const zcoord_tag& p, const zitem* chain) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(chain, nullptr), 1, &tree);
  const bool in = tree != nullptr && pointinloop(&p, tree, kTol) == 1;
  ideletetree_impl(&tree);
  return in;
}

}  // namespace

void rubberruleextent(zdoc_tag* doc, zsize_tag* extent) {
  setemptyextent(extent);
  if (doc == nullptr || doc->rootsection == nullptr) return;
  const bool wasok = msgok();
  zitemtree* rulepath = top(doc, "RULEPATH");
  if (rulepath != nullptr && hasentries(rulepath)) addruleextent(doc, rulepath, extent);
  else
    for (const char* name : {"L1", "DIE", "STRIP"})
      if (zitemtree* s = top(doc, name)) addruleextent(doc, s, extent);
  if (wasok) clearmsg();
}

int rubbercovercoverage(zdoc_tag* doc, const zrubbercontext* context) {
  zitemtree* rcover = top(doc, "RCOVER");
  zitemtree* cover = rcover != nullptr ? findsection(doc, rcover, "COVER") : nullptr;
  if (cover == nullptr) return 0;
  const bool wasok = msgok();
  zrubbercontext own{};
  if (context == nullptr) {
    readoneups(doc, top(doc, "L1"), &own);
    context = &own;
  }
  int pieces = 0;
  bool over = false;
  double area = 0;
  foreachsectionentry(cover, [&](zitemtree* piece) {
    if (piece->header == nullptr) return;
    ++pieces;
    zcoord_tag p{};
    findinsidepoint(piece, &p);
    zitem* items = nullptr;
    gettreeitems(piece, &items);
    area += calcchainarea(items);
    for (const zpathlist* o = context->oneups; o != nullptr && !over; o = o->next)
      if (overlap(o->extent, piece->extent) && insidechain(p, o->items)) over = true;
  });
  if (context == &own) {
    freepathlist(&own.oneups);
    freepathlist(&own.oneupholes);
  }
  if (wasok) clearmsg();
  if (!over) return pieces > 0 ? 1 : 0;
  const zsize_tag& e = cover->extent;
  const double whole = isempty(e) ? 0.0 : static_cast<double>(e.xmax - e.xmin) * (e.ymax - e.ymin);
  return whole > 0 && std::fabs(area) / whole > 0.9 ? 3 : 2;
}

void rubbercoverextent(const zrubbercontext* c, const zrubbercoverrequest* request, zsize_tag* out) {
  if (c == nullptr || request == nullptr || out == nullptr) return;
  zsize_tag base = request->onlayer != 0 ? c->layoutextent : c->sheetextent;
  if (isempty(base)) return;
  base.xmin -= request->left;
  base.xmax += request->right;
  base.ymax += request->top;
  base.ymin = std::min(c->layoutextent.ymin - request->bottom, c->layoutextent.ymin);
  if (isempty(c->layoutextent)) base.ymin = c->sheetextent.ymin - request->bottom;
  *out = base;
}

void initrubbercontext(zdoc_tag* doc, const zrubbercoverrequest* request, int prune, zrubbercontext* c) {
  if (c == nullptr) return;
  *c = zrubbercontext{};
  setemptyextent(&c->layoutextent);
  setemptyextent(&c->ruleextent);
  setemptyextent(&c->sheetextent);
  setemptyextent(&c->workextent);
  setemptyextent(&c->unusedextent);
  setemptyextent(&c->coverextent);
  setemptyextent(&c->toolextent);
  setemptyextent(&c->bandextent);
  if (doc == nullptr || doc->rootsection == nullptr) return;
  const bool wasok = msgok();
  zitemtree* layer = top(doc, "L1");
  c->oneuppresent = igetl1size_impl(doc, &c->layoutextent) != 0 ? 1 : 0;
  if (zitemtree* sheet = top(doc, "SHEET")) c->sheetextent = sheet->extent;
  readoneups(doc, layer, c);
  c->wasteregions = getwasteregions(doc, 4, 0);
  if (wasok) clearmsg();
  if (request != nullptr) {
    c->covermode = request->state;
    c->coverflag = request->alone;
    if (c->covermode != 0) rubbercoverextent(c, request, &c->coverextent);
  } else {
    c->covermode = rubbercovercoverage(doc, c);
    c->coverflag = c->covermode == 1 ? 1u : 0u;
    if (c->covermode != 0)
      if (zitemtree* rcover = top(doc, "RCOVER")) c->coverextent = rcover->extent;
  }
  rubberruleextent(doc, &c->ruleextent);
  c->toolextent = c->layoutextent;
  widen(&c->toolextent, c->ruleextent);
  if (!isempty(c->ruleextent)) {
    zsize_tag w = c->ruleextent;
    widen(&w, c->layoutextent);
    c->workextent = zsize_tag{w.xmin + 2, w.xmax - 2, w.ymin + 2, w.ymax - 2};
  } else {
    c->workextent = c->sheetextent;
    widen(&c->workextent, c->layoutextent);
  }
  if (wasok) clearmsg();
  // The chop tool does not propose stripping rules yet.
  if (prune != 0) setmsg("NOTIMP");
}

void freerubbercontext(zrubbercontext* c) {
  if (c == nullptr) return;
  freepathlist(&c->oneups);
  freepathlist(&c->oneupholes);
  freepathlist(&c->wasteregions);
  freepathlist(&c->furtherpaths);
  idelitemlist_impl(&c->striprules);
  idelitemlist_impl(&c->extraedges);
  idelitemlist_impl(&c->frontline);
  freeitemgroups(c->repeats);
  c->repeats = nullptr;
  // Each congruent group carries its placements' list as well.
  freecongruentoneups(&c->congruentgroups);
  if (c->enclosed != nullptr) deletelooplist(&c->enclosed);
}
