/*
 * Works on closed loops in one recurring way: items go into a temporary tree, formloops joins them
 * into loop records, and these are used to clip, classify or return items. loopwindow clips
 * numbered copies of a section's items and keeps the originals whose number survives. circlechain
 * outlines one chain on both sides, and iCircleItems_impl merges such outlines. looparoundpoint
 * finds the loop at a point, which the section query can then clip against. Failures are passed on
 * in the shared message state, tested with msgok.
 */
#include "core/geom/loopwindows.h"
#include "core/style/hatching.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/chainsearch.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/nearitem.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/style/offsetsides.h"
#include "korvid/context.h"

namespace {

bool isgeom(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

void appendlist(zitem** head, zitem* list) {
  if (list == nullptr) return;
  if (*head == nullptr) {
    *head = list;
  } else {
    lastof(*head)->next = list;
  }
}

// The ends count as meeting when x and y each differ by at most 0.005, so a gap of 0.004 still
// closes the chain. An empty list has no ends and gives false.
bool endsmeet(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag s, e;
  chainends(list, &s, &e);
  return std::fabs(s.x - e.x) <= 0.005f && std::fabs(s.y - e.y) <= 0.005f;
}

zitem* copylist(const zitem* l) {
  zitem* tail = nullptr;
  return l != nullptr ? icopyitemlist_impl(l, &tail) : nullptr;
}

float lengthscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

}  // namespace

// --- LOOPWIN

void sortuniquenumbers(zitem** list) {
  // Bubble sort by relinking: link is the pointer that leads to a, so a swap at the head updates
  // the list itself. Equal numbers are not swapped, which keeps their order and lets the loop end.
  // The numbers 3, 1, 3, 2 become 1, 3, 2, 3 after one pass and 1, 2, 3, 3 after the next.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (zitem** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zitem* a = *link;
      zitem* b = a->next;
      if (ashdr(a)->itemnum > ashdr(b)->itemnum) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
    }
  }
  zitem* kept = *list;
  if (kept == nullptr) return;
  // The list is ascending here, so duplicates are neighbours: kept stays in place while equal
  // followers are unlinked and freed, and 1, 2, 3, 3 ends as 1, 2, 3.
  while (kept->next != nullptr) {
    zitem* n = kept->next;
    if (ashdr(n)->itemnum <= ashdr(kept)->itemnum) {
      kept->next = n->next;
      ideleteitem_impl(&n);
    } else {
      kept = n;
    }
  }
}

// Keeps an original item whole when at least one piece of its copy survives the clipping, and
// frees it otherwise. The section is emptied first and refilled at the end.
void loopwindow(zitemtree* selection, zitemtree* section, float offset, float gap) {
  zdoc_tag* doc = getcurdoc();
  if (std::fabs(offset) > 0.005f) {
    offsetlocalloops(offset, 0.005f, 0, selection);
    if (!msgok()) return;
  }
  zitem* items = nullptr;
  zitem* ht[2] = {nullptr, nullptr};
  if (section->left != nullptr) flattentree(section->left, ht);
  if (section->right != nullptr) flattentree(section->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  // The items leave the section: its nodes go, the items stay with us.
  items = ht[0];
  releasetree(&section->left);
  releasetree(&section->right);
  // The extent is turned inside out, low bounds at 1e11 and high bounds at -1e11, so that whatever
  // is put back later can set the bounds to its own size.
  section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  zitem* numbered = nullptr;
  int number = 0;
  while (items != nullptr) {
    zitem* next = items->next;
    items->next = nullptr;
    if (isgeom(items)) {
      ashdr(items)->itemnum = static_cast<uint16_t>(++number);
      appenditem(&numbered, items);
    } else {
      ideleteitem_impl(&items);
    }
    items = next;
  }
  // The number is also stored in pointage of each copy, because it is read back from there after
  // clipping, when a copy may have been cut into several pieces.
  zitem* copies = copylist(numbered);
  for (zitem* c = copies; c != nullptr; c = c->next) {
    if (c->type == ITEM_LINE) {
      asline(c)->pointage = static_cast<int16_t>(ashdr(c)->itemnum);
    } else {
      asbezier(c)->pointage = static_cast<int16_t>(ashdr(c)->itemnum);
    }
  }
  zitem* gapitems = nullptr;
  float gross, net;
  int32_t open;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(0, gap, &selection, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (msgok()) mergeloopgroups(loops);
  if (msgok()) cliptoloops(loops, &copies);
  CleanUpHoleSecStruct_impl(&loops);
  if (!msgok()) {
    // The section gets its items back unchanged.
    idelitemlist_impl(&copies);
    insertitems(doc, numbered, section, 30000);
    return;
  }
  for (zitem* c = copies; c != nullptr; c = c->next)
    ashdr(c)->itemnum = static_cast<uint16_t>(c->type == ITEM_LINE ? asline(c)->pointage : asbezier(c)->pointage);
  sortuniquenumbers(&copies);
  zitem* keep = nullptr;
  zitem* want = copies;
  // Both lists ascend by number, so one walk is enough: want moves on until it reaches the current
  // number. With originals 1 to 4 and copies 2 and 4 left, 1 and 3 are freed and 2 and 4 kept.
  while (numbered != nullptr) {
    zitem* next = numbered->next;
    numbered->next = nullptr;
    while (want != nullptr && ashdr(want)->itemnum < ashdr(numbered)->itemnum) want = want->next;
    if (want != nullptr && ashdr(want)->itemnum == ashdr(numbered)->itemnum) {
      appenditem(&keep, numbered);
    } else {
      ideleteitem_impl(&numbered);
    }
    numbered = next;
  }
  idelitemlist_impl(&copies);
  insertitems(doc, keep, section, 30000);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node == section) {
    int last = 0;
    curlastitemnum(&last);
    view->curitem = static_cast<uint16_t>(last + view->itemstep);
  }
}

void loopwincmd() {
  float offset = 0, gap = 0.254f;
  const float f = lengthscale();
  if (haskey(KEY_OFFSET)) getkeylength(KEY_OFFSET, f, &offset);
  if (haskey(KEY_GAP)) getkeylength(KEY_GAP, f, &gap);
  // A length beyond the limit is reported and the command goes on.
  zview_tag* view = getcurview();
  zenviron env{};
  getcmdsection(&env, 1);
  if (msgfailed() || env.node == nullptr) return;
  zitemtree* section = view != nullptr && view->workenv.node != nullptr ? view->workenv.node : env.node;
  zitemtree* selection = nullptr;
  cmdselectedtree(&env, &selection);
  // Nothing selected: there are no loops to keep items inside.
  if (selection != nullptr && !msgfailed()) loopwindow(selection, section, offset, gap);
  if (selection != nullptr) ideletetree_impl(&selection);
  releasedocref(&env);
}

// --- Outlines around items

zitem* linecopies(const zitem* list) {
  zitem* out = nullptr;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

// Returns a new chain that the caller frees; the given one is just read. The same distance is
// applied to the chain and to its reversed copy, which gives one outline on each side. When
// neither side works, the chain is split and the function calls itself for the halves.
zitem* circlechain(const zitem* chain, float d) {
  if (chain == nullptr) return nullptr;
  const bool closed = endsmeet(chain);
  if (closed && listlength(chain) < 0.005f) return copylist(chain);
  zitem* a = copylist(chain);
  offsetchain(d, 0, 0, &a);
  // A side that cannot be offset is not an error here: the message is cleared and the side is left
  // null for the cases below.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&a);
  }
  zitem* b = copylist(chain);
  reverseitemlist(&b);
  offsetchain(d, 0, 0, &b);
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&b);
  }
  if (a != nullptr && b != nullptr && !closed) {
    joinoffsetsides(0, &a, b);
    if (!msgok()) {
      clearmsg();
      idelitemlist_impl(&a);
    }
    return a;
  }
  if (a != nullptr || b != nullptr) {
    zitem* use;
    // For a closed chain one side lies inside and the other outside, and the longer is the outer
    // one. A 10 by 10 square at distance 1 has an inner outline of length 32, so the outer one,
    // longer than 40, is kept.
    if (a != nullptr && b != nullptr) {
      if (listlength(a) > listlength(b)) {
        use = a;
        idelitemlist_impl(&b);
      } else {
        use = b;
        idelitemlist_impl(&a);
      }
    } else {
      use = a != nullptr ? a : b;
    }
    if (!endsmeet(use)) {
      zcoord_tag s, e;
      chainends(use, &s, &e);
      appenditem(&use, newlineitem(&s, &e));
    }
    return use;
  }
  // Neither side: split after the sharpest join and outline both halves.
  if (chain->next == nullptr) return nullptr;
  const zitem* split = nullptr;
  // A smaller dot product of the tangents at a join means a sharper turn: with unit tangents 1
  // runs straight on, 0 is a right angle and -1 doubles back. Starting at 99 makes the first join
  // count, so split is set for a chain of two or more items.
  float best = 99;
  for (const zitem* it = chain; it->next != nullptr; it = it->next) {
    zcurveseg s1, s2;
    zcurvepoint t1, t2;
    itemgeom(it, &s1);
    itemgeom(it->next, &s2);
    curvepointtan(&s1, 1, &t1);
    curvepointtan(&s2, 0, &t2);
    const float dot = t1.tx * t2.tx + t1.ty * t2.ty;
    if (dot < best) {
      best = dot;
      split = it;
    }
  }
  zitem* first = copylist(chain);
  zitem* cut = first;
  for (const zitem* it = chain; it != split; it = it->next) cut = cut->next;
  zitem* second = cut->next;
  cut->next = nullptr;
  // Each half has at least one item less than the chain, and a single item returns before this
  // point, so the recursion ends.
  zitem* o1 = circlechain(first, d);
  zitem* o2 = circlechain(second, d);
  // Measured now because both halves are freed next; the fallback below needs to know which one
  // was longer.
  const bool secondlonger = listlength(second) >= listlength(first);
  idelitemlist_impl(&first);
  idelitemlist_impl(&second);
  zitemtree* t1 = nullptr;
  zitemtree* t2 = nullptr;
  if (o1 != nullptr) treeadditems(getcurdoc(), o1, 0, &t1);
  if (o2 != nullptr) treeadditems(getcurdoc(), o2, 0, &t2);
  zitem* merged = nullptr;
  if (t1 != nullptr && t2 != nullptr) {
    mergeitemtrees(0.005f, t2, t1);
    if (!msgok()) clearmsg();
    t2 = nullptr;
  }
  zitemtree* result = t1 != nullptr ? t1 : t2;
  if (result != nullptr) {
    gettreeitems(result, &merged);
    releasetree(&result);
  }
  if (merged == nullptr) {
    zitem* again = copylist(chain);
    zitem* c2 = again;
    for (const zitem* it = chain; it != split; it = it->next) c2 = c2->next;
    zitem* tail = c2->next;
    c2->next = nullptr;
    merged = circlechain(secondlonger ? tail : again, d);
    idelitemlist_impl(&again);
    idelitemlist_impl(&tail);
  }
  return merged;
}

// Groups the line items into chains, outlines each with circlechain and merges the outlines into
// one tree. Items that are not lines are left out.
void iCircleItems_impl(float d, const zitem* list, zitem** out) {
  *out = nullptr;
  zitem* lines = linecopies(list);
  zitemgroup* groups = additemstosection(nullptr, lines, 0, 0.005f);
  if (!msgok()) return;
  zitemtree* merged = nullptr;
  zitem* separate = nullptr;
  int mergedcount = 0;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitem* outline = circlechain(g->items, d);
    if (outline == nullptr) continue;
    // Outlines longer than 100, and those that come after 101 have been merged, skip the merging
    // and are appended as they are, so they may still overlap others.
    if (listlength(outline) > 100 || mergedcount >= 101) {
      appendlist(&separate, outline);
      continue;
    }
    zitemtree* t = nullptr;
    treeadditems(getcurdoc(), outline, 0, &t);
    if (merged == nullptr) {
      merged = t;
    } else {
      mergeitemtrees(0.005f, t, merged);
      if (!msgok()) clearmsg();
    }
    ++mergedcount;
  }
  freeitemgroups(groups);
  if (merged != nullptr) {
    gettreeitems(merged, out);
    releasetree(&merged);
  }
  appendlist(out, separate);
}

// The items are cut at their crossings before loops are formed, and the classes are set from those
// loops. count and stroke come from formloops and go on to putloopclasses unchanged, so the two
// calls belong together.
void classifyloops(zitem** holder, float tolerance) {
  zitemtree* tree = nullptr;
  zitem* items = *holder;
  *holder = nullptr;
  if (items == nullptr) return;
  treeadditems(getcurdoc(), items, 0, &tree);
  intersecttrees(tree, tree, tolerance);
  zitem* gapitems = nullptr;
  float gross, net;
  int32_t open;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  if (msgok()) formloops(7, tolerance, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (msgok()) putloopclasses(tree, stroke, 7, 0, 0, &loops, count);
  CleanUpHoleSecStruct_impl(&loops);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node == tree) {
    int last = 0;
    curlastitemnum(&last);
  }
  gettreeitems(tree, holder);
  releasetree(&tree);
}

// Unlike classifyloops, the result is taken from the loop records and not from the tree. The
// crossings are cut first, since formloops joins items at their ends.
void cleanloops(zitem** list, float tolerance) {
  if (list == nullptr || *list == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), *list, 0, &tree);
  *list = nullptr;
  if (tree == nullptr) return;
  intersecttreesdefault(tree, tree);
  zitem* gapitems = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  if (msgok()) formloops(7, tolerance, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  *list = loopstoitems(loops);
  // What formed no loop goes with the tree.
  ideletetree_impl(&tree);
}

// --- Loops at points

zitemtree* looparoundpoint(zdoc_tag* doc, zcoord_tag p, bool fixedfilter) {
  buildselfilter(doc);
  if (!msgok()) return nullptr;
  zseldata filter;
  iinitseldata_impl(&filter);
  if (fixedfilter) {
    loopboundaryfilter(&filter);
  } else {
    parsetypeset(&filter, "0..2,1000..", nullptr);
  }
  // The command's item numbers still narrow the loop's items.
  copyselblockkind(&commandfilter, &filter, SELK_ITEMS);
  zholesec* loop = looparoundpointcore(doc, p, &filter);
  idelseldata_impl(&filter);
  idelseldata_impl(&commandfilter);
  if (loop == nullptr || !msgok()) {
    CleanUpHoleSecStruct_impl(&loop);
    return nullptr;
  }
  zitem* items = loopstoitems(loop);
  if (!fixedfilter) {
    setitemscodes(items, 0, 14, 0);
    refreshlinelist(items);
  }
  zsize_tag ext;
  itemlistextent(items, &ext);
  zitemtree* tree = nullptr;
  treeadditems(doc, copylist(items), 1, &tree);
  // Lines lying wholly inside the loop join it.
  zitem* inner = nullptr;
  expandextent(&ext, 0.005f, &ext);
  zitem* win = windowitemfromextent(&ext);
  zsearch* state = nullptr;
  startnearsearch(&doc->workenv, win, 0.005f, nullptr, 0, nullptr, 1, &state);
  zitem* it = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &it);
    if (it == nullptr) break;
    it->next = nullptr;
    zcoord_tag s, e;
    // Both ends have to test as inside. The search hands its items over, so each is either chained
    // to inner or freed.
    if (isgeom(it) && itemendpts(it, &s, &e) != 0 && pointinloop(&s, tree, 0.005f) == 1 &&
        pointinloop(&e, tree, 0.005f) == 1) {
      setitemscodes(it, 0, 14, 0);
      refreshlinelist(it);
      appenditem(&inner, it);
    } else {
      ideleteitem_impl(&it);
    }
  }
  ideleteitem_impl(&win);
  if (inner != nullptr) {
    ideletetree_impl(&tree);
    appendlist(&items, inner);
    zitemtree* all = nullptr;
    treeadditems(doc, items, 1, &all);
    items = nullptr;
    zitem* gapitems = nullptr;
    float gross, net;
    int32_t open;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    formloops(7, 0.254f, &all, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
    idelitemlist_impl(&gapitems);
    if (all != nullptr) ideletetree_impl(&all);
    if (!msgok()) {
      CleanUpHoleSecStruct_impl(&loops);
      return nullptr;
    }
    dropnestedloops(&loops);
    zitem* rest = loopstoitems(loops);
    treeadditems(doc, rest, 1, &tree);
  } else {
    idelitemlist_impl(&items);
  }
  return tree;
}

// A loop with a negative area is tested against the others: one whose start point lies inside it
// is emptied. The extents are compared first to spare the costlier point test. Records are just
// emptied in this pass, since unlinking them would disturb the two walks over the list.
void dropnestedloops(zholesec** loops) {
  for (zholesec* h = *loops; h != nullptr; h = h->next) {
    if (h->items == nullptr || calcchainarea(h->items) >= 0) continue;
    zitemtree* ht = nullptr;
    treeadditems(getcurdoc(), copylist(h->items), 1, &ht);
    zsize_tag he;
    itemlistextent(h->items, &he);
    for (zholesec* o = *loops; o != nullptr; o = o->next) {
      if (o == h || o->items == nullptr) continue;
      zsize_tag oe;
      itemlistextent(o->items, &oe);
      if (!extentsoverlap(&he, &oe)) continue;
      zcoord_tag s = itemstartpoint(o->items);
      if (pointinloop(&s, ht, 0.005f) != 1) continue;
      // When the record has a tree, the items belong to it and go with it, so they are freed
      // through one of the two and the pointer is cleared in both cases.
      if (o->tree != nullptr) {
        ideletetree_impl(&o->tree);
      } else {
        idelitemlist_impl(&o->items);
      }
      o->items = nullptr;
    }
    ideletetree_impl(&ht);
  }
  zholesec** link = loops;
  while (*link != nullptr) {
    zholesec* h = *link;
    if (h->items == nullptr) {
      *link = h->next;
      // Cut off from the list first, so that the clean-up frees this one record and not those
      // after it.
      h->next = nullptr;
      CleanUpHoleSecStruct_impl(&h);
    } else {
      link = &h->next;
    }
  }
}


// Adds a reference to result for each section of class c that lies inside a loop, and returns 1 if
// there was one, otherwise 0. The loop is the content of the section in env, or else the one found
// round p.
int inearest_secclass_impl(zdoc_tag* doc, int16_t c, zcoord_tag p, const zenviron* env, int32_t,
                           zsecclassresult* result) {
  result->flag = 1;
  result->refs = nullptr;
  zitem* loopitems = nullptr;
  if (env != nullptr && env->node != nullptr) {
    zitem* ht[2] = {nullptr, nullptr};
    flattentree(env->node, ht);
    if (ht[1] != nullptr) ht[1]->next = nullptr;
    for (zitem* it = ht[0]; it != nullptr; it = it->next)
      if (isgeom(it)) {
        zitem* copy = icopyitem_impl(it);
        copy->next = nullptr;
        appenditem(&loopitems, copy);
      }
  } else {
    zitemtree* t = looparoundpoint(doc, p, c == 903);
    if (t != nullptr) {
      gettreeitems(t, &loopitems);
      releasetree(&t);
    }
  }
  if (loopitems == nullptr) return 0;
  char path[32];
  if (doc->curoneup != 0) {
    std::snprintf(path, sizeof path, ":O%d", doc->curoneup);
  } else {
    std::strcpy(path, ":S:U");
  }
  zenviron root, found;
  initenviron(doc, doc->rootsection, &root);
  char code[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &root, &found, code);
  // A blank first character in code means the path was found; another character starts a message
  // code, which is passed on.
  if (code[0] != ' ' || found.node == nullptr) {
    if (code[0] != ' ') setmsg(code);
    idelitemlist_impl(&loopitems);
    return 0;
  }
  // The sections of the class directly below it.
  std::vector<zitemtree*> nodes;
  std::vector<zitemtree*> stack;
  // The right child is pushed first, so left comes off first and the sections are found in tree
  // order. A section is not entered, so one nested in another is not found.
  if (found.node->right != nullptr) stack.push_back(found.node->right);
  if (found.node->left != nullptr) stack.push_back(found.node->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->header != nullptr) {
      if (n->header->classcode == c) nodes.push_back(n);
      continue;
    }
    if (n->kind == TREE_LEAF) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  for (zitemtree* n : nodes) {
    zitem* items = nullptr;
    zitem* sht[2] = {nullptr, nullptr};
    flattentree(n, sht);
    if (sht[1] != nullptr) sht[1]->next = nullptr;
    for (zitem* it = sht[0]; it != nullptr; it = it->next)
      if (isgeom(it)) {
        zitem* copy = icopyitem_impl(it);
        copy->next = nullptr;
        appenditem(&items, copy);
      }
    // A section with no lines has nothing outside the loop either.
    if (items != nullptr) clipitemsbyloops(loopitems, 0, &items);
    if (!msgok()) {
      idelitemlist_impl(&items);
      break;
    }
    // Clipping took away what lies inside the loop, so an empty list means that no line or Bezier
    // of the section sticks out.
    if (items == nullptr) appendselitemref(makeselitemref(&found, n->firstnum), &result->refs);
    idelitemlist_impl(&items);
  }
  idelitemlist_impl(&loopitems);
  return result->refs != nullptr ? 1 : 0;
}

namespace {

// The distance from p to an outline: the guarded distance to its nearest
// point, but d for a point inside the outline farther than d from it.
float outlinedistance(zdoc_tag* doc, zcoord_tag p, float d, zitem* outline) {
  zcoord_tag nearp{};
  float pos = 0.0f;
  if (nearestitem(outline, p, &nearp, &pos) == nullptr) return 1e30f;
  float dist = pointdistance(p, nearp);
  if (dist > d) {
    zitemtree* t = nullptr;
    // pointinloop needs a tree and the outline stays the caller's, so a copy is used. Lowering the
    // distance to d lets an inside point pass the caller's test of dist <= d, while an image with
    // a nearer edge still wins: with d at 2, a point 10 inside counts as 2.
    treeadditems(doc, copylist(outline), 1, &t);
    if (t != nullptr && pointinloop(&p, t, 0.005f) <= 1) dist = d;
    if (t != nullptr) ideletetree_impl(&t);
  }
  return dist;
}

// Copies of the lines and Beziers of a section, in top-level coordinates.
zitem* clipoutline(zitemtree* node, const zfilterlevel* level) {
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(node, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  zitem* out = nullptr;
  for (zitem* it = ht[0]; it != nullptr; it = it->next) {
    if (!isgeom(it)) continue;
    zitem* copy = icopyitem_impl(it);
    copy->next = nullptr;
    if (level != nullptr && level->placementkind != 0) itranspitem_impl(&level->transform, copy);
    appenditem(&out, copy);
  }
  return out;
}

}  // namespace

// Picks the image nearest to p within d and writes its path and number into text, which must have
// room for 300 characters. Returns 1 with one reference in selection, or 0 with an empty text and
// no reference.
int inearest_image_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag p, float d, char* text, zimagepick* selection) {
  selection->count = 1;
  selection->refs = nullptr;
  text[0] = '\0';
  zsize_tag win{p.x - d, p.x + d, p.y - d, p.y + d};
  zsize_tag grown;
  expandextent(&win, 0.005f, &grown);
  zitem* probe = windowitemfromextent(&grown);
  zseldata filter;
  iinitseldata_impl(&filter);
  if (view != nullptr) icopyseldata_impl(&view->viewfilter, &filter);
  zsearch* state = nullptr;
  startnearsearch(&doc->workenv, probe, 0.005f, &filter, 0, nullptr, 1, &state);
  float best = 1e30f;
  zenviron bestenv{};
  char bestpath[256] = "";
  int bestnum = -1;
  // A clipped image is tested against the outline of its clip section (class
  // 991), met before it at its level; leaving that level ends the outline.
  int depth = 0;
  int cliplevel = -1;
  zitem* clip = nullptr;
  zitem* it = nullptr;
  while (state != nullptr) {
    zsearch* s = nextnearitem(&state, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_SECTION) {
      ++depth;
      const zfilterlevel* level = state != nullptr ? state->filterlevel : nullptr;
      if (clip == nullptr && ashdr(it)->typecode == 991 && state != nullptr && state->top > 0 &&
          (level == nullptr || level->outer == nullptr)) {
        clip = clipoutline(state->nodes[static_cast<size_t>(state->top)], level);
        // The outline is kept while the search stays in the parent of the clip section. If the
        // clip section is at depth 2, cliplevel is 1: its own end brings depth to 1 and the
        // outline stays, the parent's end brings it to 0 and the outline is freed.
        if (clip != nullptr) cliplevel = depth - 1;
      }
    } else if (it->type == ITEM_SECEND) {
      --depth;
      if (clip != nullptr && depth < cliplevel) {
        idelitemlist_impl(&clip);
        cliplevel = -1;
      }
    } else if (it->type == ITEM_IMAGE) {
      float dist = 1e30f;
      if (clip != nullptr) {
        dist = outlinedistance(doc, p, d, clip);
      } else {
        const zcoord_tag* c = asimage(it)->corners;
        zitem* quad = nullptr;
        makequad(c[0], c[1], c[2], c[3], &quad);
        dist = outlinedistance(doc, p, d, quad);
        idelitemlist_impl(&quad);
      }
      // The slack of 0.005 lets a later image win a tie, so of two at 1.000 and 1.004 the second
      // is picked.
      if (dist <= d && dist <= best + 0.005f) {
        best = dist;
        if (s != nullptr) {
          icopyenviron_impl(&s->environment, &bestenv);
          getenvironpath(&s->environment, bestpath, sizeof bestpath);
        }
        bestnum = ashdr(it)->itemnum;
      }
    }
    ideleteitem_impl(&it);
  }
  idelitemlist_impl(&clip);
  ideleteitem_impl(&probe);
  idelseldata_impl(&filter);
  if (bestnum < 1) return 0;
  // The item number is shown in hundredths: 250 is written as 2.50.
  std::snprintf(text, 300, "(%s,%4.2f)", bestpath, bestnum * 0.01);
  appendselitemref(makeselitemref(&bestenv, bestnum), &selection->refs);
  return 1;
}
