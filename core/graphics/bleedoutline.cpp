/*
 * Builds the bleed outline of a design: the outer outline less the panels left out, moved by the
 * bleed distance, fitted to the distance of each rule and cut back along varnish areas.
 * makebleedoutline runs these steps in that order; bleedtoolscan and imakebleed_impl fill in a
 * request for it, and the latter turns to makeprintareas instead when codes are given. The outline
 * search and the offset try several ways and choose by length, extent or area, so a failed try
 * clears the shared message code before the next begins. Coordinates within 0.005 count as equal
 * when chains are compared, and lists are often relinked from one owner to another, after which
 * the old pointer must be dropped.
 */
#include "core/graphics/bleedoutline.h"

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/chainpos.h"
#include "core/geom/projections.h"
#include "core/mfg/followpath.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/flappanels.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panelset.h"
#include "core/graphics/printareas.h"
#include "core/graphics/panellines.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/genericrules.h"
#include "korvid/context.h"

namespace {

// A single item of another rule makes this false, and so does an empty list. 85 and 213 are the
// two codes that varnishrulecode gives.
bool varnishoutline(const zitem* outline) {
  if (outline == nullptr) return false;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    const int c = ashdr(const_cast<zitem*>(i))->typecode;
    if (c != 85 && c != 213) return false;
  }
  return true;
}

void setrule(zitem* list, int code) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    // Curves and lines of rule 99 keep what they have, so a list may still hold other rules
    // afterwards.
    if (i->type != ITEM_LINE || asline(i)->typecode == 99) continue;
    asline(i)->typecode = static_cast<int16_t>(code);
    asline(i)->pointage = 0;
    asline(i)->bridgeset = 0;
  }
}

}  // namespace

namespace {

// Items whose end misses the next item's start by more than 0.005,
// cyclically.
int chaingaps(const zitem* chain) {
  // The last item is compared with the first: touching items in an open chain give 1, a closed
  // chain gives 0.
  int gaps = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(i->next != nullptr ? i->next : chain, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++gaps;
  }
  return gaps;
}

// Loops of a list of closed loops: one more than the places where an item
// does not run on into the next.
int runcount(const zitem* list) {
  if (list == nullptr) return 0;
  // Unlike chaingaps this does not compare the last item with the first, so one loop gives 1
  // whether it closes or not, and two loops in a row give 2.
  int runs = 1;
  for (const zitem* i = list; i->next != nullptr; i = i->next) {
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(i->next, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++runs;
  }
  return runs;
}

// Whether loop a lies inside loop b, by a's start point.
bool loopwithin(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return false;
  // A copy, because buildlooptree takes the list over; it is freed by hand only when no tree came
  // back.
  zitem* copy = icopyitemlist_impl(b, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&copy);
    return false;
  }
  // One point stands for the whole loop, so the answer holds only for loops that do not cross each
  // other.
  const zcoord_tag p = itemstartpoint(a);
  const bool inside = pointinloop(&p, tree, 0.005f) == 1;
  ideletetree_impl(&tree);
  return inside;
}

// A window is a loop that lies inside another loop of the list; the rest
// are outer loops, one for each separate piece of the outline.
std::vector<bool> windowsof(const zholesec* loops) {
  // The flags follow the order of the records, so a caller walks the list with a counter in step.
  // Depth is not counted: a loop inside a window is a window too.
  std::vector<const zitem*> items;
  for (const zholesec* l = loops; l != nullptr; l = l->next) items.push_back(l->items);
  std::vector<bool> window(items.size(), false);
  for (size_t a = 0; a < items.size(); ++a)
    for (size_t b = 0; b < items.size() && !window[a]; ++b)
      window[a] = a != b && loopwithin(items[a], items[b]);
  return window;
}

// The area the loops enclose: outer loops less their windows.
float loopsarea(const zitem* list) {
  if (runcount(list) < 2) return std::fabs(calcchainarea(list));
  zholesec* loops = listtoloops(icopyitemlist_impl(list, nullptr));
  const std::vector<bool> window = windowsof(loops);
  float area = 0.0f;
  size_t k = 0;
  for (zholesec* l = loops; l != nullptr; l = l->next, ++k) {
    const float a = std::fabs(calcchainarea(l->items));
    // Sizes are taken without sign, so only the window flag decides: an outer loop of 100 by 100
    // with a window of 20 by 20 gives 10000 - 400 = 9600.
    area += window[k] ? -a : a;
  }
  CleanUpHoleSecStruct_impl(&loops);
  return area;
}

zitem* twooffsets(const zitem* chain, float first, float second) {
  zitem* a = offsetchaincopy(first, 0, 0, chain);
  if (a == nullptr) return nullptr;
  zitem* b = offsetchaincopy(second, 0, 0, a);
  idelitemlist_impl(&a);
  return b;
}

// The chain's loops as a section tree, each loop offset for its own turn
// by the first distance and then the second; the tree's items after.
zitem* treeoffset(const zitem* chain, float first, float second) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  if (copy == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), copy, 0, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&copy);
    return nullptr;
  }
  offsetlocalloops(first, 0.01f, 0, tree);
  if (msgok()) offsetlocalloops(second, 0.01f, 0, tree);
  zitem* out = nullptr;
  if (msgok()) {
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    // The items belong to the tree and go with it, so they are copied out first.
    out = icopyitemlist_impl(items, nullptr);
  }
  ideletetree_impl(&tree);
  // A failure in either step ends as null with the code cleared, which callers read as a way that
  // did not work.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&out);
  }
  // makebleedoutline puts rule 14 on the outline before it is offset; such lines leave here with
  // pointage 0.
  for (zitem* i = out; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 14) asline(i)->pointage = 0;
  return out;
}

}  // namespace

// Tries the offset by d1 along the chain and loop by loop, and keeps the chain only when it comes
// out clearly longer. In a list of several loops, pieces that hold no window come back through
// this function one at a time. The input is only read; the result is the caller's, and null when
// no way worked.
zitem* bleedoffset(const zitem* chain, float d1) {
  // An outline with windows is offset loop by loop alone (a chain offset
  // would run from one loop into the next): the outer loop grows, the
  // windows shrink, so that the print runs into them.
  if (runcount(chain) > 1) {
    zholesec* loops = listtoloops(icopyitemlist_impl(chain, nullptr));
    const std::vector<bool> window = windowsof(loops);
    // Separate pieces without windows take the offset of a single outline.
    std::vector<bool> alone(window.size(), false);
    {
      size_t a = 0;
      for (const zholesec* l = loops; l != nullptr; l = l->next, ++a) {
        if (window[a]) continue;
        bool holds = false;
        size_t b = 0;
        for (const zholesec* w = loops; w != nullptr && !holds; w = w->next, ++b)
          holds = window[b] && loopwithin(w->items, l->items);
        // True only for an outer loop without windows; the windows themselves were skipped above
        // and stay false.
        alone[a] = !holds;
      }
    }
    zitem* out = nullptr;
    zitem* tail = nullptr;
    size_t k = 0;
    for (const zholesec* l = loops; l != nullptr; l = l->next, ++k) {
      const float sign = window[k] ? -1.0f : 1.0f;
      // The two steps add up to d1 with the sign: for d1 = 3 an outer loop moves by -0.9 and then
      // 3.9, a window by 0.9 and then -3.9.
      zitem* moved = alone[k] ? bleedoffset(l->items, d1) : treeoffset(l->items, -0.3f * sign * d1, 1.3f * sign * d1);
      while (moved != nullptr) {
        zitem* i = moved;
        moved = i->next;
        i->next = nullptr;
        appenditemtail(i, &out, &tail);
      }
    }
    CleanUpHoleSecStruct_impl(&loops);
    return out;
  }
  const float length = listlength(chain);
  // Pulled in a little first, so that slits and spurs narrower than the
  // bleed close up instead of growing teeth.
  zitem* first = offsetchaincopy(-0.3f * d1, 0, 0, chain);
  // 1.3 d1 out after 0.3 d1 in leaves d1: for d1 = 3 the chain goes in 0.9 and out 3.9.
  zitem* viachain = first != nullptr ? offsetchaincopy(1.3f * d1, 0, 0, first) : nullptr;
  // Under half the old length a large part of the outline has been lost, and the result is not
  // used.
  if (viachain != nullptr && listlength(viachain) < 0.5f * length) {
    idelitemlist_impl(&viachain);
  } else if (viachain != nullptr && chaingaps(first) < chaingaps(viachain)) {
    idelitemlist_impl(&viachain);
    // The outward step opened gaps that the pulled-in chain did not have. Going past the mark and
    // back ends at the same distance: -0.3 + 1.4 - 0.1 = 1 times d1.
    viachain = twooffsets(first, 1.4f * d1, -0.1f * d1);
    if (viachain != nullptr && (listlength(viachain) < 0.5f * length || chaingaps(first) < chaingaps(viachain)))
      idelitemlist_impl(&viachain);
  }
  idelitemlist_impl(&first);
  // These tries start from the chain itself, without the pull-in; 0.3 + 0.7 and 2 - 1 both make
  // d1. The last has no length test of its own, so the comparison with the loop version below
  // decides on it.
  if (viachain == nullptr) {
    viachain = twooffsets(chain, 0.3f * d1, 0.7f * d1);
    if (viachain == nullptr || listlength(viachain) < 0.5f * length) {
      idelitemlist_impl(&viachain);
      viachain = twooffsets(chain, 2.0f * d1, -d1);
    }
  }
  // Has to come before treeoffset, which tests msgok() and would take an old code for its own
  // failure.
  if (!msgok()) clearmsg();
  zitem* vialoops = treeoffset(chain, -0.3f * d1, 1.3f * d1);
  // The loop version is the default, and the chain must be more than a tenth longer: against 200
  // the bar is 220, so 230 wins and 215 does not.
  if (viachain != nullptr && (vialoops == nullptr || listlength(viachain) > 1.1f * listlength(vialoops))) {
    idelitemlist_impl(&vialoops);
    return viachain;
  }
  idelitemlist_impl(&viachain);
  // Null here means that the chain tries gave nothing either, since a chain without a rival was
  // returned above.
  return vialoops;
}

// Changes items of result in place and moves their joints; square is only read, as the clipping
// works on a copy.
void squarebleedcorners(const zitem* square, zitem** result) {
  if (square == nullptr || result == nullptr || *result == nullptr) return;
  zitem* pieces = icopyitemlist_impl(square, nullptr);
  clipitemsbyloops(*result, 0, &pieces);
  if (!msgok()) clearmsg();
  zholesec* chains = listtoloops(pieces);
  for (zholesec* c = chains; c != nullptr; c = c->next) {
    const zitem* chain = c->items;
    if (chain == nullptr) continue;
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    if (std::fabs(s.x - e.x) > 0.005f || std::fabs(s.y - e.y) > 0.005f) continue;
    zcoord_tag ns{}, ne{};
    float ps = 0.0f, pe = 0.0f;
    zitem* is = nearestitem(*result, s, &ns, &ps);
    zitem* ie = nearestitem(*result, e, &ne, &pe);
    if (is == nullptr || is != ie || !(std::hypot(e.x - ne.x, e.y - ne.y) > std::hypot(s.x - ns.x, s.y - ns.y)))
      continue;
    zcoord_tag half{};
    pointalongchain(const_cast<zitem*>(chain), 0.5f * listlength(chain), &half);
    // Neighbours within the item's own loop (the result may hold several):
    // a loop ends with the item that comes back to the loop's first start.
    zitem* loopfirst = *result;
    // Finds the loop that holds the item. With loops of 4 and 3 items and the sixth item wanted,
    // the first loop closes at item 4 without it, loopfirst moves to item 5 and looplast becomes
    // item 7.
    zitem* looplast = nullptr;
    bool holds = false;
    for (zitem* i = *result; i != nullptr; i = i->next) {
      holds = holds || i == is;
      zcoord_tag iend{}, fs{};
      itemendpt(i, &iend);
      itemstartpt(loopfirst, &fs);
      const bool closes = std::fabs(iend.x - fs.x) <= 0.005f && std::fabs(iend.y - fs.y) <= 0.005f;
      // The end of the list ends the loop as well, even where the last item does not come back to
      // the start.
      if (!closes && i->next != nullptr) continue;
      if (holds) {
        looplast = i;
        break;
      }
      loopfirst = i->next;
    }
    if (looplast == nullptr) continue;
    // Neighbours wrap round inside the loop: before the first item comes looplast, after the last
    // comes loopfirst.
    zitem* before = looplast;
    if (is != loopfirst) {
      before = loopfirst;
      while (before->next != is) before = before->next;
    }
    zitem* after = is != looplast ? is->next : loopfirst;
    zcoord_tag a{}, b{};
    float pa = 0.0f, pb = 0.0f;
    // A loop of one item would be its own neighbour and is left alone, as is a point with no foot
    // on one of the neighbours. Nothing has been changed up to here, so skipping leaves the loop
    // whole.
    if (before == is || after == is || !projpointitemdist(before, half, &a, &pa, &ps) ||
        !projpointitemdist(after, half, &b, &pb, &pe))
      continue;
    // These changes belong together: a becomes the joint between before and the item, b the joint
    // between the item and after. Leaving one out would open the loop.
    setitemend(1, &a, before);
    if (is->type == ITEM_LINE) makegeomline(&a, &b, &asline(is)->geom);
    setitemend(3, &b, is);
    setitemend(4, &a, is);
    setitemend(2, &b, after);
  }
  CleanUpHoleSecStruct_impl(&chains);
}

namespace {

// Width plus height of the items' extent; 0 for none.
float spanof(const zitem* list) {
  // The box starts inside out, so an empty list fails the last test and gives 0. Items covering
  // 100 by 60 give 160.
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    float lo = 0.0f, hi = 0.0f;
    itemxrange(i, 0.0f, &lo, &hi);
    box.xmin = std::fmin(box.xmin, lo);
    box.xmax = std::fmax(box.xmax, hi);
    itemyrange(i, 0.0f, &lo, &hi);
    box.ymin = std::fmin(box.ymin, lo);
    box.ymax = std::fmax(box.ymax, hi);
  }
  return box.xmin <= box.xmax ? (box.xmax - box.xmin) + (box.ymax - box.ymin) : 0.0f;
}

// An empty chain is not closed; chainopen further down gives false for it as well, so the two are
// not opposites.
bool closedchain(const zitem* chain) {
  if (chain == nullptr) return false;
  zcoord_tag a{}, b{};
  chainends(chain, &a, &b);
  return std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f;
}

// The cuts among the panel lines chained, small gaps (up to 0.3) bridged;
// the largest closed chain when there are two or more.
zitem* outlinefromcuts(zdoc_tag* doc, const zseldata* filter) {
  zitem* lines = panellinelist(doc, filter);
  // Must run before the extraction, so that special cuts which become rule 1 are picked out with
  // the plain ones.
  specialrulestogeneric(doc, lines);
  zitem* cuts = extractitemsbyrule(1, &lines);
  idelitemlist_impl(&lines);
  for (zitem** link = &cuts; *link != nullptr;) {
    zitem* i = *link;
    // An item this short starts and ends at the same point by the tolerance used for chaining.
    // After a removal link stays where it is, so the item that moved up is looked at next.
    if (itemlength(i) < 0.005f) {
      *link = i->next;
      i->next = nullptr;
      idelitemlist_impl(&i);
    } else {
      link = &i->next;
    }
  }
  joinitemchains(0.005f, &cuts);
  zholesec* chains = nullptr;
  while (cuts != nullptr) {
    // One record per connected run.
    zitem* run = cuts;
    zitem* last = cuts;
    while (last->next != nullptr) {
      zcoord_tag e{}, s{};
      itemendpt(last, &e);
      itemstartpt(last->next, &s);
      if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) break;
      last = last->next;
    }
    // The run is cut out of the list before it goes into its record; records are put in front, so
    // they stand in reverse order.
    cuts = last->next;
    last->next = nullptr;
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = run;
    rec->next = chains;
    chains = rec;
  }
  // Each call joins one pair at most, so up to six joins are made, and the loop ends at the first
  // call that finds no pair within 0.3.
  for (int n = 0; n < 6 && joinnearestopenends(&chains, 0.3f); ++n) {
  }
  // A chain whose own ends lie that close is closed by a bridge.
  for (zholesec* c = chains; c != nullptr; c = c->next) {
    if (c->items == nullptr || closedchain(c->items)) continue;
    zcoord_tag a{}, b{};
    chainends(c->items, &a, &b);
    if (std::hypot(a.x - b.x, a.y - b.y) > 0.3f) continue;
    zitem* bridge = nullptr;
    // From the chain's end b to its start a, so that the bridge runs on in the direction of the
    // chain it is appended to.
    newruleline(&b, &a, 1, 0, &bridge);
    iappitemlist_impl(bridge, &c->items);
  }
  // The loops of all the chains together: the outer cut and the cuts of
  // windows inside it.
  zitem* all = nullptr;
  zitem* tail = nullptr;
  for (zholesec* c = chains; c != nullptr; c = c->next) {
    while (c->items != nullptr) {
      zitem* i = c->items;
      c->items = i->next;
      i->next = nullptr;
      appenditemtail(i, &all, &tail);
    }
  }
  CleanUpHoleSecStruct_impl(&chains);
  if (all == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  // The tree takes over the list; when no tree comes back, the items are still owned here and are
  // freed below.
  treeadditems(getcurdoc(), all, 0, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&all);
    return nullptr;
  }
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* source = tree;
  formloops(7, 0.015f, &source, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  if (!msgok()) clearmsg();
  // Counted after formloops, because the bridges above may have turned several open chains into
  // one loop.
  if (countloops(loops) < 2) {
    // One loop is the outer cut alone, closed where the outline search
    // found a gap.
    keeplargestloop(&loops);
  } else {
    // The outer loop first, then the windows.
    zholesec* outer = findlargestloop(loops);
    if (outer != nullptr && outer != loops) {
      zholesec* before = loops;
      while (before->next != outer) before = before->next;
      // Moves the largest loop to the front and keeps the order of the others: A, B, C with B the
      // largest becomes B, A, C.
      before->next = outer->next;
      outer->next = loops;
      loops = outer;
    }
  }
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = nullptr;
    // Items held by a loop's tree go with that tree and so are copied; a plain list is taken out
    // of its record, which would otherwise free it in the clean-up below.
    if (l->tree != nullptr) {
      gettreeitems(l->tree, &items);
      items = icopyitemlist_impl(items, nullptr);
    } else {
      items = l->items;
      l->items = nullptr;
    }
    // A loop that did not close is dropped, since the result is later treated as areas.
    if (!closedchain(items)) {
      idelitemlist_impl(&items);
      continue;
    }
    while (items != nullptr) {
      zitem* i = items;
      items = i->next;
      i->next = nullptr;
      appenditemtail(i, &out, &outtail);
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  return out;
}

}  // namespace

// Up to three searches, each giving way only to one that does better: the design outline, the
// chained cuts, and the boundary followed round the lines. The caller owns the list, which is null
// when none of them finds anything.
zitem* bleeddesignoutline(zdoc_tag* doc, const zseldata* filter) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitem* outline = nullptr;
  {
    zholesec* outer = nullptr;
    if (designoutline(doc, doc->rootsection, filter, &outer) && outer != nullptr) {
      // Only the largest loop stays on this way, while the list from outlinefromcuts below can
      // hold windows as well.
      keeplargestloop(&outer);
      outline = loopstoitems(outer);
    } else {
      CleanUpHoleSecStruct_impl(&outer);
    }
    if (!msgok()) clearmsg();
  }
  zitem* lines = panellinelist(doc, filter);
  const float x = spanof(lines);
  idelitemlist_impl(&lines);
  float w = spanof(outline);
  if (!msgok()) clearmsg();
  // An outline well short of the lines' extent missed part of the design:
  // the cuts themselves, small gaps bridged, may do better.
  if (outline == nullptr || 0.99f * x - 0.005f > w) {
    zitem* cuts = outlinefromcuts(doc, filter);
    if (!msgok()) clearmsg();
    // The cuts must be better by over one percent: against a span of 980 they need more than
    // 989.805.
    if (cuts != nullptr && spanof(cuts) > 1.01f * w + 0.005f) {
      idelitemlist_impl(&outline);
      outline = cuts;
      w = spanof(outline);
    } else {
      idelitemlist_impl(&cuts);
    }
  }
  // Still under half the extent: the outer boundary of all the lines.
  if (outline == nullptr || w < 0.5f * x) {
    zenviron env;
    initenviron(doc, doc->rootsection, &env);
    zitem* boundary = outerboundarychain(&env, filter, 0.006f);
    if (!msgok()) clearmsg();
    // The boundary must close and enclose something: 100 by 1 has area 100 against 6.06 and
    // passes, 100 by 0.02 has 2 against about 6 and does not.
    if (boundary != nullptr &&
        !(closedchain(boundary) && std::fabs(calcchainarea(boundary)) >= 0.03f * listlength(boundary)))
      idelitemlist_impl(&boundary);
    if (boundary != nullptr && listlength(boundary) > listlength(outline)) {
      idelitemlist_impl(&outline);
      outline = boundary;
    } else {
      idelitemlist_impl(&boundary);
    }
  }
  return outline;
}

// Climbs from the working section as varnishrulecode does, but looks for class 16, which gives
// 212; elsewhere, with no working node or at the root itself, the rule is 11.
int bleedrulecode(zdoc_tag* doc) {
  const zview_tag* view = getcurview();
  const zitemtree* n = view != nullptr ? view->workenv.node : (doc != nullptr ? doc->workenv.node : nullptr);
  // The layer: the section on the working path just below the root.
  while (n != nullptr && n->header != nullptr && n->header->parentnode != nullptr &&
         n->header->parentnode->header != nullptr && n->header->parentnode->header->parentnode != nullptr)
    n = n->header->parentnode;
  return n != nullptr && n->header != nullptr && n->header->parentnode != nullptr && n->header->classcode == 16 ? 212
                                                                                                               : 11;
}

// Gives 1 with items, 2 when the design has no outline and 0 otherwise, also when the panels taken
// out leave nothing to bleed. In that last case panels is still filled, so a caller frees it
// whatever the result. The request is only read.
int makebleedoutline(zdoc_tag* doc, const zbleedrequest& r, std::vector<zitem*>* panels, zitem** result) {
  *result = nullptr;
  panels->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  // Goes to the straightening of arcs alone: the larger of the two distances for outlines handed
  // in, 0 for loops searched by point.
  const float f = r.usegiven ? std::fmax(std::fabs(r.d1), std::fabs(r.d2)) : 0.0f;
  std::vector<zitem*> excluded, varnish;
  // Frees the local lists and both outputs. A list handed on must therefore have its pointer
  // cleared before this can run, or it would be freed twice.
  auto fail = [&]() {
    for (zitem*& p : *panels) idelitemlist_impl(&p);
    panels->clear();
    for (zitem*& e : excluded) idelitemlist_impl(&e);
    for (zitem*& v : varnish) idelitemlist_impl(&v);
    idelitemlist_impl(result);
    return 0;
  };
  for (int i = 0; i < r.count && msgok(); ++i) {
    zitem* outline = nullptr;
    if (r.outlines != nullptr) outline = icopyitemlist_impl(r.outlines[i], nullptr);
    else if (r.points != nullptr) outline = loopatpoint(doc, nullptr, r.points[i], r.filter);
    // A point without a loop ends the collecting, not the work: the panels gathered so far are
    // used.
    if (!msgok() || outline == nullptr) break;
    if (r.perrule) {
      straightenbleedarcs(&outline, f);
      // A special cut keeps the distance of the cuts.
      specialrulestogeneric(doc, outline);
      for (zitem* it = outline; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) asline(it)->pointage = 1;
    } else if (!varnishoutline(outline)) {
      // Without distances by rule the edges need no rules of their own. A varnish outline keeps
      // its codes, or the test below would no longer recognise it.
      setrule(outline, 14);
    }
    if (varnishoutline(outline)) {
      // With d4 = 2 the varnish outline is pulled in by 2; up to 0.005 either way it is just
      // copied. It goes into varnish and not into excluded, so it is cut at the very end and not
      // taken out before the offset.
      zitem* inset = std::fabs(r.d4) > 0.005f ? offsetchaincopy(-r.d4, 0, 0, outline)
                                              : icopyitemlist_impl(outline, nullptr);
      if (inset != nullptr) varnish.push_back(inset);
    } else {
      excluded.push_back(icopyitemlist_impl(outline, nullptr));
    }
    panels->push_back(outline);
  }
  if (!msgok()) return fail();
  // The design's outer outline less the panels taken out.
  zitem* rest = bleeddesignoutline(doc, r.filter);
  if (!msgok()) {
    idelitemlist_impl(&rest);
    return fail();
  }
  if (rest == nullptr) {
    fail();
    return 2;
  }
  // Set before the panels are taken out, so it reaches the design's own edges and not those of the
  // excluded panels.
  setrule(rest, 14);
  for (zitem*& e : excluded) {
    if (rest == nullptr) break;
    // Asked both ways, so that a panel matching only part of the outline does not count as the
    // whole design. On a full match nothing is left, and the function ends with 0.
    if (chainmatches(rest, e, 0.01f) && chainmatches(e, rest, 0.01f)) {
      idelitemlist_impl(&rest);
      break;
    }
    zholesec* loops = nullptr;
    combineloops(rest, nullptr, e, nullptr, 1, &loops);
    // combineloops has used up e, so the pointer is cleared before the lists in excluded are freed
    // at the end; rest was only read and is freed here.
    e = nullptr;
    if (!msgok()) clearmsg();
    idelitemlist_impl(&rest);
    // Every piece stays (a panel left out across the design parts it), but
    // for slivers along the shared edges, too thin to bleed.
    for (zholesec** link = &loops; *link != nullptr;) {
      zholesec* l = *link;
      // A long strip thinner than about 0.06 fails, its area being length times width against 0.03
      // times twice the length. The count is taken afresh each time, so the last loop left stays
      // however thin it is.
      if (countloops(loops) > 1 && std::fabs(calcchainarea(l->items)) < 0.03f * listlength(l->items)) {
        *link = l->next;
        l->next = nullptr;
        deleteloop(&l);
      } else {
        link = &l->next;
      }
    }
    rest = loops != nullptr ? loopstoitems(loops) : nullptr;
  }
  // A result too thin to enclose anything bleeds nowhere, at any distance.
  if (rest != nullptr && loopsarea(rest) < 0.03f * listlength(rest)) idelitemlist_impl(&rest);
  if (rest != nullptr && std::fabs(r.d1) > 0.005f) {
    // Made from the outline before the offset replaces it, and only for an outward bleed.
    zitem* square = r.d1 > 0.0f ? offsetchaincopy(0.4f * r.d1, 0, 0, rest) : nullptr;
    zitem* out = bleedoffset(rest, r.d1);
    idelitemlist_impl(&rest);
    rest = out;
    if (rest != nullptr && square != nullptr) squarebleedcorners(square, &rest);
    idelitemlist_impl(&square);
    if (!msgok()) clearmsg();
  }
  // Each loop then moved run by run onto the distances of its rules.
  if (rest != nullptr && r.perrule && msgok()) {
    zholesec* loops = listtoloops(rest);
    rest = nullptr;
    zitem* tail = nullptr;
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      zitem* chain = l->items;
      l->items = nullptr;
      if (chain == nullptr) continue;
      perrulebleedoutline(&chain, r.d1, r.d2, r.d3, r.d4);
      // The loops not yet reached are freed with their records, the finished ones in rest by the
      // test that follows.
      if (!msgok()) {
        idelitemlist_impl(&chain);
        break;
      }
      while (chain != nullptr) {
        zitem* i = chain;
        chain = i->next;
        i->next = nullptr;
        appenditemtail(i, &rest, &tail);
      }
    }
    CleanUpHoleSecStruct_impl(&loops);
  }
  if (!msgok()) {
    idelitemlist_impl(&rest);
    return fail();
  }
  if (!varnish.empty() && rest != nullptr)
    clipvarnishfromoutline(varnish.data(), static_cast<int>(varnish.size()), r.reach, &rest);
  for (zitem*& e : excluded) idelitemlist_impl(&e);
  for (zitem*& v : varnish) idelitemlist_impl(&v);
  // Comes last, because perrulebleedoutline goes by the rules on the edges, and one common rule
  // would wipe out the differences.
  setrule(rest, bleedrulecode(doc));
  *result = rest;
  return rest != nullptr ? 1 : 0;
}

// Gives the number of items in out, or 0 with out empty. One distance serves for d1, d2 and d3,
// while the fourth distance and the reach keep the request's defaults; the panels are freed here.
int bleedtoolscan(zdoc_tag* doc, const zseldata* filter, const zcoord_tag* points, int count, int mode,
                  float extra, zitem** out) {
  *out = nullptr;
  // A distance that is not a number would fail the size tests further on and be taken for no
  // offset at all, so it is turned away here.
  if (points == nullptr || count <= 0 || !std::isfinite(extra)) return 0;
  zbleedrequest r;
  r.filter = filter;
  r.perrule = mode != 0;
  r.points = points;
  r.count = count;
  r.d1 = r.d2 = r.d3 = extra;
  std::vector<zitem*> panels;
  const int made = makebleedoutline(doc, r, &panels, out);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  if (made != 1) {
    idelitemlist_impl(out);
    return 0;
  }
  return countlist(*out);
}

namespace {

// rest less the closed region (consumed); every loop of the difference is
// kept.
void subtractregion(zitem* region, zitem** rest) {
  // Works on a copy of rest and replaces it only at the end, so a failure leaves rest as it was.
  // When nothing remains, rest becomes null, which the caller has to expect.
  if (region == nullptr) return;
  if (*rest == nullptr) {
    idelitemlist_impl(&region);
    return;
  }
  zitemtree* from = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(*rest, nullptr), 0, &from);
  zitemtree* cut = nullptr;
  treeadditems(getcurdoc(), region, 0, &cut);
  // When no tree was made for the region, the list was not taken over and has to be freed as a
  // list.
  if (from == nullptr || cut == nullptr) {
    if (from != nullptr) ideletetree_impl(&from);
    if (cut != nullptr) ideletetree_impl(&cut);
    else idelitemlist_impl(&region);
    return;
  }
  // Uses up cut, so only from has to be freed afterwards.
  subtractitemtree(0.005f, cut, from);
  if (!msgok()) {
    clearmsg();
    ideletetree_impl(&from);
    return;
  }
  zitem* items = nullptr;
  gettreeitems(from, &items);
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    // Copying takes a whole list, so the item is unlinked for a moment to copy it alone and then
    // linked again, leaving the tree's list as it was.
    zitem* next = i->next;
    const_cast<zitem*>(i)->next = nullptr;
    appenditemtail(icopyitemlist_impl(i, nullptr), &kept, &tail);
    const_cast<zitem*>(i)->next = next;
  }
  ideletetree_impl(&from);
  idelitemlist_impl(rest);
  *rest = kept;
}

void addline(zcoord_tag from, zcoord_tag to, zitem** list, zitem** tail) {
  // Points this close count as joined, so an edge that already touches the bleed adds no tiny side
  // to the region.
  if (std::hypot(from.x - to.x, from.y - to.y) < 0.005f) return;
  zitem* line = nullptr;
  newruleline(&from, &to, 14, 0, &line);
  if (line != nullptr) appenditemtail(line, list, tail);
}

// Moves the items and does not copy them: the list passed in is used up and must not be freed by
// the caller.
void appendlist(zitem* add, zitem** list, zitem** tail) {
  while (add != nullptr) {
    zitem* i = add;
    add = i->next;
    i->next = nullptr;
    appenditemtail(i, list, tail);
  }
}

// The area between a varnish edge running along the bleed and the bleed
// itself: the edge, across to the bleed, back along the shorter stretch of
// the bleed, and across to the edge's start.
zitem* regionalongbleed(const zitem* edge, const zitem* bleed) {
  // For an edge from (0,1) to (50,1) above a bleed line on y = 0 the region runs from (0,1) to
  // (50,1), down to (50,0), back to (0,0) and up again. Both inputs are only read.
  zcoord_tag s{}, e{};
  chainends(edge, &s, &e);
  zitem* loops = icopyitemlist_impl(bleed, nullptr);
  zholesec* records = listtoloops(loops);
  // The bleed loop nearest to the edge's start.
  zholesec* best = nullptr;
  float bestd = 1e30f;
  for (zholesec* l = records; l != nullptr; l = l->next) {
    const float d = idistfromlines_impl(s, l->items);
    if (l->items != nullptr && d < bestd) {
      bestd = d;
      best = l;
    }
  }
  zitem* ring = nullptr;
  if (best != nullptr) {
    // Taken out of its record, so that the clean-up frees just the other loops.
    ring = best->items;
    best->items = nullptr;
  }
  CleanUpHoleSecStruct_impl(&records);
  if (ring == nullptr) return nullptr;
  zcoord_tag ns{}, ne{};
  nearestitem(ring, s, &ns, nullptr);
  // After this the ring starts at the foot of the edge's start, so one more split at the other
  // foot gives the two stretches between them.
  splitchainatpoint(ns, &ring);
  float fraction = 0.0f;
  zitem* at = nearestchainitem(ring, e, &fraction, &ne);
  zitem* before = nullptr;
  zitem* after = nullptr;
  if (at != nullptr && msgok()) splitchainatitem(ring, ne, fraction, at, &before, &after);
  idelitemlist_impl(&ring);
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&before);
    idelitemlist_impl(&after);
    return nullptr;
  }
  // before runs from the start's foot to the end's foot, after back again.
  zitem* piece = nullptr;
  // With feet 50 apart on a ring of 300, before is 50 long and after 250, so before is used. It
  // runs from ns to ne and has to be reversed; after already leads from ne back to ns.
  if (before != nullptr && (after == nullptr || listlength(before) <= listlength(after))) {
    piece = before;
    before = nullptr;
    reverseitemlist(&piece);
  } else {
    piece = after;
    after = nullptr;
  }
  idelitemlist_impl(&before);
  idelitemlist_impl(&after);
  zitem* region = nullptr;
  zitem* tail = nullptr;
  // The order closes the region: edge from s to e, across to ne, along the bleed to ns, across to
  // s.
  appendlist(icopyitemlist_impl(edge, nullptr), &region, &tail);
  addline(e, ne, &region, &tail);
  appendlist(piece, &region, &tail);
  addline(ns, s, &region, &tail);
  return region;
}

}  // namespace

// Meets each varnish outline in one of three ways, against the bleed as the outlines before it
// left it. One that crosses the bleed is cut out whole; one inside with edges within reach loses
// only the strip between; one further inside is added as a loop of its own.
void clipvarnishfromoutline(zitem* const* varnish, int count, float reach, zitem** result) {
  if (varnish == nullptr || result == nullptr || *result == nullptr) return;
  // Held back until the end, because a loop added now would count as bleed in the distance and
  // inside tests of the outlines that follow.
  std::vector<const zitem*> later;
  for (int k = 0; k < count; ++k) {
    const zitem* outline = varnish[k];
    if (outline == nullptr) continue;
    // Earlier outlines have used up the bleed, so there is nothing left to test against.
    if (*result == nullptr) {
      later.push_back(outline);
      continue;
    }
    zitem* ring = icopyitemlist_impl(*result, nullptr);
    zitemtree* tree = nullptr;
    buildlooptree(&ring, &tree);
    zitem* near = nullptr;
    zitem* neartail = nullptr;
    // Without a tree nothing can be shown to lie inside, and the outline is then treated as one
    // that crosses.
    bool allinside = tree != nullptr;
    for (const zitem* i = outline; i != nullptr && allinside; i = i->next) {
      zcoord_tag mid{}, start{};
      igetmidpt_impl(i, &mid);
      itemstartpt(i, &start);
      // Measured from the item's middle: with a reach of 3 an edge whose middle lies 2.5 away
      // counts as near, wherever its ends are.
      if (idistfromlines_impl(mid, *result) <= reach) {
        zitem* next = i->next;
        const_cast<zitem*>(i)->next = nullptr;
        appenditemtail(icopyitemlist_impl(i, nullptr), &near, &neartail);
        const_cast<zitem*>(i)->next = next;
      }
      // Start and middle are enough for each item, as its end is the start of the next. The first
      // miss ends the loop, and the near list gathered so far is thrown away.
      allinside = pointinlooptest(mid, tree, 0.005f) == 1 && pointinlooptest(start, tree, 0.005f) == 1;
    }
    if (tree != nullptr) ideletetree_impl(&tree);
    else idelitemlist_impl(&ring);
    if (!msgok()) clearmsg();
    if (!allinside) {
      // Crossing the bleed: the whole varnish area goes out of it.
      idelitemlist_impl(&near);
      subtractregion(icopyitemlist_impl(outline, nullptr), result);
      continue;
    }
    if (near == nullptr) {
      later.push_back(outline);
      continue;
    }
    // The runs of edges along the bleed, each closed against the bleed.
    joinitemchains(0.005f, &near);
    zholesec* runs = listtoloops(near);
    std::vector<zitem*> regions;
    for (zholesec* run = runs; run != nullptr; run = run->next) {
      // listtoloops keeps open runs whole; split them where they break.
      zitem* items = run->items;
      // The record gives up its items, which are then freed or used up run by run below.
      run->items = nullptr;
      while (items != nullptr) {
        zitem* last = items;
        while (last->next != nullptr) {
          zcoord_tag a{}, b{};
          itemendpt(last, &a);
          itemstartpt(last->next, &b);
          if (std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f) break;
          last = last->next;
        }
        zitem* rest = last->next;
        last->next = nullptr;
        zcoord_tag a{}, b{};
        chainends(items, &a, &b);
        // A closed run needs at least two items; a single one goes on to regionalongbleed.
        if (items->next != nullptr && std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f) {
          // Closed all round: the bleed shrinks to the area itself.
          zholesec* loops = nullptr;
          combineloops(*result, nullptr, items, nullptr, 0, &loops);
          // combineloops has used up the run, so the freeing at the end of the round finds
          // nothing.
          items = nullptr;
          if (!msgok()) {
            clearmsg();
            CleanUpHoleSecStruct_impl(&loops);
          } else {
            idelitemlist_impl(result);
            *result = loops != nullptr ? loopstoitems(loops) : nullptr;
          }
        } else if (zitem* region = regionalongbleed(items, *result)) {
          // The strips are gathered first and subtracted after the loop, so that one strip does
          // not change the bleed against which the next is closed.
          regions.push_back(region);
        }
        idelitemlist_impl(&items);
        items = rest;
      }
    }
    CleanUpHoleSecStruct_impl(&runs);
    for (zitem* region : regions) subtractregion(region, result);
  }
  // Areas wholly inside the bleed keep their own outline beside it.
  zitem* tail = nullptr;
  // Looked up afresh, because the subtractions above have replaced the list.
  lastitem(*result, &tail);
  for (const zitem* outline : later) appendlist(icopyitemlist_impl(outline, nullptr), result, &tail);
}

// followoutline takes an environment it may change, so it gets a copy. A null filter is replaced
// by a freshly initialised one, and a tolerance of zero or less by 0.005.
zitem* outerboundarychain(const zenviron* env, const zseldata* filter, float tolerance) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zenviron copy = *env;
  zseldata all;
  iinitseldata_impl(&all);
  return followoutline(&copy, filter != nullptr ? filter : &all, tolerance > 0.0f ? tolerance : 0.005f);
}

namespace {

// An empty chain counts as not open, so the search below passes over records without items.
bool chainopen(const zitem* chain) {
  if (chain == nullptr) return false;
  zcoord_tag a{}, b{};
  chainends(chain, &a, &b);
  return std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f;
}

}  // namespace

// Joins the one closest pair of open ends belonging to two different chains and tells whether it
// did, so a caller repeats it to join more. The two ends of one chain are not compared with each
// other.
bool joinnearestopenends(zholesec** loops, float tolerance) {
  if (loops == nullptr) return false;
  zholesec* bestA = nullptr;
  zholesec* bestB = nullptr;
  bool endA = false, endB = false;
  // Starts at the tolerance and narrows with each hit. As the test is <=, a gap of exactly the
  // tolerance still counts, and of equal gaps the later one wins.
  float best = tolerance;
  for (zholesec* a = *loops; a != nullptr; a = a->next) {
    if (a->tree != nullptr || !chainopen(a->items)) continue;
    zcoord_tag as{}, ae{};
    chainends(a->items, &as, &ae);
    for (zholesec* b = a->next; b != nullptr; b = b->next) {
      if (b->tree != nullptr || !chainopen(b->items)) continue;
      zcoord_tag bs{}, be{};
      chainends(b->items, &bs, &be);
      const zcoord_tag pa[2] = {as, ae}, pb[2] = {bs, be};
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          const float d = std::hypot(pa[i].x - pb[j].x, pa[i].y - pb[j].y);
          if (d <= best) {
            best = d;
            bestA = a;
            bestB = b;
            // True stands for the chain's end, false for its start.
            endA = i == 1;
            endB = j == 1;
          }
        }
    }
  }
  if (bestA == nullptr) return false;
  // A's end meets B's start: reverse as needed, bridge, then append.
  if (!endA) reverseitemlist(&bestA->items);
  // End to start needs no reversal, start to start reverses A, end to end reverses B, and A's
  // start to B's end reverses both.
  if (endB) reverseitemlist(&bestB->items);
  // Read again, because a reversal has swapped the ends found above.
  zcoord_tag s{}, e{}, bs{}, be{};
  chainends(bestA->items, &s, &e);
  chainends(bestB->items, &bs, &be);
  if (std::fabs(e.x - bs.x) > 0.005f || std::fabs(e.y - bs.y) > 0.005f) {
    zitem* bridge = nullptr;
    newruleline(&e, &bs, 1, 0, &bridge);
    iappitemlist_impl(bridge, &bestA->items);
  }
  iappitemlist_impl(bestB->items, &bestA->items);
  // The items now belong to A's chain; the pointer is cleared so that removing the record cannot
  // take them along.
  bestB->items = nullptr;
  removeloop(bestB, loops);  // pools the emptied record
  return true;
}

// A null node, a node without a header or a standing message code makes this do nothing, so
// callers can pass the result of a lookup as it is.
void setbleedsectionclass(zitemtree* node) {
  if (node != nullptr && node->header != nullptr && msgok()) node->header->classcode = 1000;
}

// Goes one of two ways: with codes it builds print areas from the flap groups, without them a
// bleed outline. The message code is cleared on the way out, so the return value has to be
// checked; panels and result then belong to the caller.
int imakebleed_impl(zdoc_tag* doc, zview_tag* view, zpanelset* set, zflaplogtexts* texts, const int* sides,
                    const float* angles, int ncodes, float d1, float d2, float d3, bool four, float d4, float e,
                    bool setflag, const char* pointtext, const int* codes, std::vector<zitem*>* panels,
                    zitem** result) {
  *result = nullptr;
  panels->clear();
  std::vector<zcoord_tag> points;
  if (!parsepointlist(pointtext, &points)) {
    clearmsg();
    return 0;
  }
  if (points.size() > static_cast<size_t>(kMaxPanels) || ncodes > kMaxPanels) {
    clearmsg();
    return 0;
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  // Takes over just the item block of the view's filter; the die rules and, with four distances,
  // the overlay types are added to this local copy.
  if (view != nullptr) copyselblockkind(&view->viewfilter, &filter, SELK_ITEMS);
  dieruleselfilter(&filter);
  if (four) addoverlayfiltertypes(&filter);
  zflapoutputs flaps;
  int marked = -1;
  bool built = false;
  std::vector<int> table;
  if (codes != nullptr) table.assign(codes, codes + (ncodes > 0 ? ncodes : 0));
  // Flaps need setflag and something to start from: assigned panels, a selection, or points
  // together with codes. Otherwise the way with codes has no groups, and the way without them
  // searches loops by point.
  if (set != nullptr && setflag &&
      (set->assigned > 0 || set->fromselection || (!points.empty() && codes != nullptr))) {
    panelsandflaplog(doc, view, &filter, set, texts, sides, angles, points.empty() ? nullptr : points.data(),
                     static_cast<int>(points.size()), codes != nullptr ? &table : nullptr, &flaps, &marked);
    built = true;
    // For a selection with codes both distances passed on to makeprintareas become 0, whatever the
    // caller gave.
    if (codes != nullptr && set->fromselection) d2 = d3 = 0.0f;
  }
  int made = 0;
  if (msgok() && codes != nullptr) {
    const size_t groups = built ? flaps.copies.size() : 0;
    std::vector<zitem*> areas(groups, nullptr), outlines(groups, nullptr);
    std::vector<int> kinds(groups, 0), sidev(groups, -1);
    std::vector<float> anglev(groups, 0.0f);
    for (size_t g = 0; g < groups; ++g) {
      // A group may name its outline; without an entry group g takes outline g.
      const int o = g < flaps.groupoutput.size() ? flaps.groupoutput[g] : static_cast<int>(g);
      if (o >= 0 && static_cast<size_t>(o) < flaps.outlines.size()) {
        areas[g] = flaps.outlines[static_cast<size_t>(o)];
        // The list changes owner: cleared here, it is freed through areas and not a second time by
        // freeflapoutputs. A second group naming the same outline finds null.
        flaps.outlines[static_cast<size_t>(o)] = nullptr;
      }
      outlines[g] = flaps.copies[g];
      flaps.copies[g] = nullptr;
      // The group's own kind comes first, then the caller's code at the same index, and 1 when
      // neither exists.
      kinds[g] = g < flaps.groupkinds.size() ? flaps.groupkinds[g] : (g < table.size() ? table[g] : 1);
      anglev[g] = flaps.angles[g];
      sidev[g] = flaps.sides[g];
    }
    int markedindex = -1;
    // marked is matched against the groups' points to get a group index: points 4, 7, 9 and marked
    // 7 give index 1. Without a match the index stays -1.
    for (size_t g = 0; g < flaps.grouppoints.size(); ++g)
      if (marked >= 0 && flaps.grouppoints[g] == marked) markedindex = static_cast<int>(g);
    std::vector<zprintarea> made_areas;
    made = makeprintareas(doc, true, static_cast<int>(groups), kinds.data(), areas.data(), outlines.data(),
                          anglev.data(), sidev.data(), markedindex, d2, d3, &made_areas);
    zitem* tail = nullptr;
    for (zprintarea& a : made_areas)
      for (zitem** part : {&a.outline, &a.labels, &a.arrow}) {
        while (*part != nullptr) {
          // Items are relinked, not copied; each part ends up null, so freeprintareas no longer
          // reaches them.
          zitem* i = *part;
          *part = i->next;
          i->next = nullptr;
          appenditemtail(i, result, &tail);
        }
      }
    freeprintareas(&made_areas);
    for (zitem*& l : areas) idelitemlist_impl(&l);
    for (zitem*& l : outlines) idelitemlist_impl(&l);
  } else if (msgok()) {
    zbleedrequest r;
    r.filter = &filter;
    r.perrule = true;
    std::vector<zitem*> given;
    if (built) {
      // Copies the pointers only. The lists still belong to flaps, makebleedoutline works on
      // copies of them, and freeflapoutputs frees them after the call.
      given = flaps.outlines;
      r.outlines = given.data();
      r.count = static_cast<int>(given.size());
      r.usegiven = true;
    } else {
      r.points = points.empty() ? nullptr : points.data();
      r.count = static_cast<int>(points.size());
    }
    r.d1 = d1;
    r.d2 = d2;
    r.d3 = d3;
    r.d4 = d4;
    r.reach = e;
    r.fourdistances = four;
    made = makebleedoutline(doc, r, panels, result);
  }
  freeflapoutputs(&flaps);
  idelseldata_impl(&filter);
  clearmsg();
  return made;
}
