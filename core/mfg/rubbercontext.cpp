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
#include "core/mfg/elementrepeat.h"
#include "core/mfg/wastechop.h"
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
#include "core/model/selfilter.h"

namespace {

// Serves both as the distance passed to the searches and loop tests and as the margin by which a
// proposal's end must lie inside the sheet.
constexpr float kTol = 0.005f;
constexpr float kMinOutlineArea = 25.0f;

// The bounds start inverted, so isempty holds and the first real extent passed to widen replaces
// them.
void setemptyextent(zsize_tag* e) { *e = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f}; }
// A zero-width or zero-height extent is not empty. The negated test also makes an extent with a
// NaN bound count as empty.
bool isempty(const zsize_tag& e) { return !(e.xmin <= e.xmax && e.ymin <= e.ymax); }
void widen(zsize_tag* e, const zsize_tag& by) {
  if (isempty(by)) return;
  e->xmin = std::min(e->xmin, by.xmin);
  e->xmax = std::max(e->xmax, by.xmax);
  e->ymin = std::min(e->ymin, by.ymin);
  e->ymax = std::max(e->ymax, by.ymax);
}
// Extents that merely touch count as overlapping.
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
  // Sections of the tooling classes below 1000 (stripping tools, graphics)
  // hold no rules of the die.
  zseldata filter;
  parsetypeset(&filter, "0..2,1000..", nullptr);
  zsearch* state = nullptr;
  // Each item the search hands out is owned by this loop and freed at the end of its round, so
  // only its extent outlives it.
  startnearsearch(&env, nullptr, kTol, &filter, 0, &identitytrans, 1, &state);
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
  idelseldata_impl(&filter);
}

// The one-up outlines of "L1": outer loops of more than 25 in area,
// counter-clockwise, and the holes.
void readoneups(zdoc_tag* doc, zitemtree* layer, zrubbercontext* c) {
  // The nodes are appended through a tail pointer that starts at the record's head. The record
  // must therefore hold no one-ups yet, and the order found is kept.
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
    // The area is signed, hence the absolute value. The limit itself is dropped too: a 5 x 5
    // outline has exactly 25 and goes.
    if (std::fabs(area) <= kMinOutlineArea) {
      freepathnode(&n);
      continue;
    }
    // A negative area means a clockwise chain. Nodes that carry a tree keep the direction they
    // came with.
    if (area < 0 && n->tree == nullptr) reverseitemlist(&n->items);
    *tail = n;
    tail = &n->next;
  }
  // The holes are taken over whole, without the area limit.
  c->oneupholes = holes;
}

// A winding test of the point against one outline chain.
bool insidechain(const zcoord_tag& p, const zitem* chain) {
  // The tree is built from a copy of the chain, because deleting the tree must not take the
  // context's outline items with it.
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(chain, nullptr), 1, &tree);
  // Only the result 1 counts as inside; every other answer, like a tree that could not be built,
  // gives false.
  const bool in = tree != nullptr && pointinloop(&p, tree, kTol) == 1;
  ideletetree_impl(&tree);
  return in;
}

}  // namespace

void rubberruleextent(zdoc_tag* doc, zsize_tag* extent) {
  setemptyextent(extent);
  if (doc == nullptr || doc->rootsection == nullptr) return;
  // The message state is read first and messages are cleared at the end only when it was ok here.
  // A message already pending on entry thus survives, while one raised by the lookups does not
  // reach the caller.
  const bool wasok = msgok();
  zitemtree* rulepath = top(doc, "RULEPATH");
  // The choice rests on whether "RULEPATH" has entries, not on their classes. If it has entries
  // but none of class 2, 3 or 5, the extent stays empty and the other sections are not consulted.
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
  // Without a context the outlines are gathered into a local record, which is freed again below. A
  // caller's record is only read.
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
    // One inside point stands for the whole piece, so a piece that reaches over a one-up with an
    // edge but has this point beside it does not count as lying over.
    zcoord_tag p{};
    findinsidepoint(piece, &p);
    zitem* items = nullptr;
    gettreeitems(piece, &items);
    // The areas are summed even after a hit, since the share computed at the end needs all pieces.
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
  // With a cover extent of 100 x 50, pieces of 4600 in area give 0.92 and so 3, while 4000 gives
  // 0.8 and so 2. An empty extent has no share and gives 2.
  return whole > 0 && std::fabs(area) / whole > 0.9 ? 3 : 2;
}

void rubbercoverextent(const zrubbercontext* c, const zrubbercoverrequest* request, zsize_tag* out) {
  if (c == nullptr || request == nullptr || out == nullptr) return;
  zsize_tag base = request->onlayer != 0 ? c->layoutextent : c->sheetextent;
  if (isempty(base)) return;
  base.xmin -= request->left;
  base.xmax += request->right;
  base.ymax += request->top;
  // The lower edge is measured from the one-up layer even when the sheet is the base, and a
  // negative margin cannot raise it above the layer. With the layer's ymin at 10, a bottom of 5
  // gives 5, and a bottom of -3 gives 10 rather than 13.
  base.ymin = std::min(c->layoutextent.ymin - request->bottom, c->layoutextent.ymin);
  // An empty layer has no usable ymin, so the sheet's takes its place. This is reached only with
  // the sheet as base, as an empty layer used as base has already returned.
  if (isempty(c->layoutextent)) base.ymin = c->sheetextent.ymin - request->bottom;
  *out = base;
}

// The record is overwritten without freeing what it held, so one that is in use must go through
// freerubbercontext first. The steps below build on each other: the outlines, sheet and waste
// regions have to be there before the pruning and the cover test read them.
void initrubbercontext(zdoc_tag* doc, const zrubbercoverrequest* request, int prune, zrubbercontext* c) {
  if (c == nullptr) return;
  *c = zrubbercontext{};
  // Zeroed extents would pass for a real point at the origin and pull every later widen towards
  // it, so all are set empty before the first return.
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
  // Cleared before the next steps because prunestriprules and rubbercovercoverage take their own
  // reading of the message state.
  if (wasok) clearmsg();
  if (prune != 0) prunestriprules(doc, c);
  if (request != nullptr) {
    c->covermode = request->state;
    c->coverflag = request->alone;
    // With state 0 the cover extent stays empty, whatever margins the request carries.
    if (c->covermode != 0) rubbercoverextent(c, request, &c->coverextent);
  } else {
    // Passing the record lets the test reuse the outlines read above.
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
    // The working area lies 2 inside the joint extent on each side: 0 to 100 becomes 2 to 98. A
    // joint extent less than 4 wide or high turns inverted and so counts as empty.
    c->workextent = zsize_tag{w.xmin + 2, w.xmax - 2, w.ymin + 2, w.ymax - 2};
  } else {
    // Without rules the sheet and the layer together are used, with nothing taken off.
    c->workextent = c->sheetextent;
    widen(&c->workextent, c->layoutextent);
  }
  if (wasok) clearmsg();
}

namespace {

constexpr float kProposalReach = 16.0f;
// Set on a proposal for which no copy could be dropped. closestcandidate then passes over it,
// which lets the pruning loop end.
constexpr int16_t kHandledProposal = 98;

bool islinearc(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zcoord_tag midpointofitem(const zitem* i) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = asline(i)->geom;
    if (g.radius < 0.0f) return zcoord_tag{(g.startx + g.endx) / 2.0f, (g.starty + g.endy) / 2.0f};
    // The middle of an arc is its start angle plus half the sweep. An arc of radius 10 starting at
    // angle 0 with a sweep of pi/2 has its middle at 45 degrees, about (7.07, 7.07) from the
    // centre.
    const double a = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex) +
                     g.sweep / 2.0;
    return zcoord_tag{static_cast<float>(g.centrex + g.radius * std::cos(a)),
                      static_cast<float>(g.centrey + g.radius * std::sin(a))};
  }
  if (i->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(i)->p;
    // This is the cubic curve at parameter 0.5, where the four points weigh 1, 3, 3 and 1 eighths.
    return zcoord_tag{(p[0].x + 3.0f * p[1].x + 3.0f * p[2].x + p[3].x) / 8.0f,
                      (p[0].y + 3.0f * p[1].y + 3.0f * p[2].y + p[3].y) / 8.0f};
  }
  return zcoord_tag{0.0f, 0.0f};
}

double middistance(const zitem* a, const zitem* b) {
  const zcoord_tag p = midpointofitem(a), q = midpointofitem(b);
  return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y);
}

// The cast is made only for types from ITEM_LINE up; lower types report code 0.
int16_t rulecodeof(const zitem* i) { return i->type >= ITEM_LINE ? static_cast<const zitemhdr*>(i)->typecode : 0; }

// Shortens the last item of a proposal that runs off the sheet so that it
// reaches 16 from its start.
void cutbacktoreach(zitem* item) {
  if (!islinearc(item)) return;
  zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to follow and is left alone.
    if (!(l > 0.0f)) return;
    // The new end is the start plus 16 along the unit direction, whatever the length was before. A
    // line from (0, 0) to (30, 40) then ends at (9.6, 12.8).
    g.endx = g.startx + dx / l * kProposalReach;
    g.endy = g.starty + dy / l * kProposalReach;
    g.length = kProposalReach;
    return;
  }
  if (!(g.radius > 0.0f)) return;
  // An arc length of 16 is a turn of 16 / radius, with the sign of the old sweep: radius 32 and a
  // negative sweep give -0.5 radians. End, sweep and length are all rewritten so that they agree.
  const double turn = (g.sweep < 0.0f ? -1.0 : 1.0) * kProposalReach / g.radius;
  const double a = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex) + turn;
  g.endx = static_cast<float>(g.centrex + g.radius * std::cos(a));
  g.endy = static_cast<float>(g.centrey + g.radius * std::sin(a));
  g.sweep = static_cast<float>(turn);
  g.length = kProposalReach;
}

void setmarker(zitem* list, uint8_t value) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) asline(i)->bridgeset = value;
    else if (i->type == ITEM_BEZIER) asbezier(i)->flag = value;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Unlinks and frees one item of the list.
void dropitem(zitem** list, zitem* item) {
  // Walking the links instead of the items lets the head be removed like any other. The item is
  // freed, so the caller's pointer to it is dead afterwards; an item not in the list is left
  // alone.
  for (zitem** link = list; *link != nullptr; link = &(*link)->next)
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      ideleteitem_impl(&item);
      return;
    }
}

// The closest pair of distinct items by their middles: within one list when
// other is none, else between the list and other; the longer of the pair
// (the list's item when other is given) is the candidate. Candidates already
// handled are passed over.
zitem* closestcandidate(zitem* list, zitem* other, double* distance) {
  zitem* best = nullptr;
  double bestd = 0.0;
  for (zitem* a = list; a != nullptr; a = a->next) {
    // Starting behind the first item meets each pair once and never pairs an item with itself.
    for (zitem* b = other != nullptr ? other : a->next; b != nullptr; b = b->next) {
      zitem* cand = a;
      if (other == nullptr && itemlength(b) > itemlength(a)) cand = b;
      // Only the candidate's code is looked at, so a handled item can still be the shorter partner
      // of another.
      if (rulecodeof(cand) == kHandledProposal) continue;
      const double d = middistance(a, b);
      if (best == nullptr || d < bestd) {
        best = cand;
        bestd = d;
      }
    }
  }
  *distance = bestd;
  // None comes back when no pair is left; the distance is then 0, so callers must test the item
  // before the distance.
  return best;
}

// Deletes from the list the item nearest to each congruent copy of the
// candidate (its own place included) when it lies within 0.025; true when
// any went.
bool dropcongruentcopies(zdoc_tag* doc, zitem** list, zitem* candidate) {
  // The layout repeat gets a copy, because the candidate stays linked in the list and may be freed
  // below.
  zitem* element = icopyitem_impl(candidate);
  element->next = nullptr;
  zitem* copies = repeatelementonlayout(doc, nullptr, 3, true, element);
  bool dropped = false;
  for (zitem* c = copies; c != nullptr; c = c->next) {
    zitem* nearest = nullptr;
    double nd = 0.0;
    // The scan starts at the head again for every copy, since a drop may have removed any item,
    // the head included.
    for (zitem* i = *list; i != nullptr; i = i->next) {
      const double d = middistance(i, c);
      if (nearest == nullptr || d < nd) {
        nearest = i;
        nd = d;
      }
    }
    if (nearest != nullptr && nd < 0.025) {
      dropitem(list, nearest);
      dropped = true;
    }
  }
  idelitemlist_impl(&copies);
  return dropped;
}

}  // namespace

zitem* collectstripdierules(zdoc_tag* doc) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const char* name : {"STRIP", "DIE"}) {
    zitemtree* section = top(doc, name);
    if (section == nullptr) continue;
    zenviron env;
    initenviron(doc, section, &env);
    zsearch* state = nullptr;
    startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &state);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      // Matching items are kept as handed out and belong to the caller; the others are freed at
      // once.
      const int16_t code = rulecodeof(item);
      if (islinearc(item) && (code == 93 || code == 94)) {
        item->next = nullptr;
        if (tail != nullptr) tail->next = item;
        else out = item;
        tail = item;
      } else {
        ideleteitem_impl(&item);
      }
    }
  }
  return out;
}

void prunestriprules(zdoc_tag* doc, zrubbercontext* c) {
  if (c == nullptr) return;
  idelitemlist_impl(&c->striprules);
  const bool wasok = msgok();
  zitemgroup* groups = chopforrubber(doc, c->wasteregions);
  const zsize_tag& e = c->sheetextent;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitem* last = lastof(g->items);
    // Groups that are empty or do not end in a line or arc are neither cut back nor marked.
    if (last == nullptr || !islinearc(last)) continue;
    const zgeomline& lg = asline(last)->geom;
    // Only the end point of the last item decides. With an empty sheet extent no proposal counts
    // as inside, so all of these are cut back.
    const bool inside = !isempty(e) && lg.endx >= e.xmin + kTol && lg.endx <= e.xmax - kTol &&
                        lg.endy >= e.ymin + kTol && lg.endy <= e.ymax - kTol;
    if (!inside) cutbacktoreach(last);
    setmarker(g->items, inside ? 0 : 1);
  }
  zitem* list = mergeitemgroups(&groups);
  zitem* rules = collectstripdierules(doc);
  // Pass 1 drops near duplicates; passes 2 and 3 clear proposals that lie
  // within an inch of another or of a rule already in the tooling, taking
  // their congruent copies on the other one-ups with them.
  for (int pass = 1; pass <= 3 && list != nullptr; ++pass) {
    // Without rules closestcandidate would get no second list and compare the proposals with each
    // other again.
    if (pass == 3 && rules == nullptr) break;
    const double threshold = pass == 1 ? 0.025 : 25.4;
    // Each round either removes an item or marks the candidate as handled, so the loop comes to an
    // end.
    for (;;) {
      double d = 0.0;
      zitem* cand = closestcandidate(list, pass == 3 ? rules : nullptr, &d);
      if (cand == nullptr || !(d < threshold)) break;
      if (pass == 1) {
        dropitem(&list, cand);
        continue;
      }
      // The candidate may be among the items freed, so its code is written only when nothing was
      // dropped.
      if (!dropcongruentcopies(doc, &list, cand)) static_cast<zitemhdr*>(cand)->typecode = kHandledProposal;
    }
  }
  idelitemlist_impl(&rules);
  c->striprules = list;
  if (wasok) clearmsg();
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
  // This call takes the pointer by value, so the field is cleared by hand.
  freeitemgroups(c->repeats);
  c->repeats = nullptr;
  // Each congruent group carries its placements' list as well.
  freecongruentoneups(&c->congruentgroups);
  if (c->enclosed != nullptr) deletelooplist(&c->enclosed);
}
