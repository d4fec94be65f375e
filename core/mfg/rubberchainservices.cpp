/*
 * Splits item lists into connected runs, offsets chains, tests lines and lists against loops, and
 * gathers a layout's one-ups as groups or merged loops. The chain routines work on copies, so the
 * chains and lines passed in as const stay untouched. offsetchaininto and formoneuploops note
 * msgok() on entry and clear the message afterwards only when it held then, which keeps an earlier
 * message alive.
 */
#include "core/mfg/rubberchainservices.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/oneupmerge.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

zitemgroup* chainsfromitems(const zitem* list) {
  zitemgroup* groups = nullptr;
  const zitem* it = list;
  while (it != nullptr) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const zitem* last = nullptr;
    do {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      if (tail == nullptr) head = c;
      else tail->next = c;
      tail = c;
      last = it;
      it = it->next;
    } while (it != nullptr && same(endof(last), startof(it)));
    zitemgroup* g = allocitemgroup();
    g->items = head;
    itemlistextent(head, &g->extent);
    g->next = nullptr;
    appenditemgroup(g, &groups);
  }
  return groups;
}

void offsetchaininto(float distance, const zitem* chain, zitem** list) {
  if (list == nullptr) return;
  // The old contents are freed before the chain is read, so the chain must not be part of *list.
  idelitemlist_impl(list);
  if (chain == nullptr) return;
  const bool wasok = msgok();
  zitem* work = icopyitemlist_impl(chain, nullptr);
  const bool closed = same(laserpath::chainend(work), startof(work));
  if (closed) {
    float d = distance;
    // A chain with negative area is reversed, and negating the distance keeps the offset on the
    // same side of the original. Distance 2 becomes -2 here, and the result is then turned back to
    // the direction the chain came in.
    if (calcchainarea(work) < 0) {
      reverseitemlist(&work);
      d = -d;
    }
    offsetclosedchain(d, 0, &work);
    if (work != nullptr && d != distance) reverseitemlist(&work);
  } else if (offsetchain(distance, 0, 1, &work) != 0) {
    idelitemlist_impl(&work);
  }
  if (wasok) clearmsg();
  *list = work;
}

bool lineoutsideloop(const zitem* loop, const zitem* line) {
  if (loop == nullptr || line == nullptr || line->type != ITEM_LINE) return false;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  if (tree == nullptr) return false;
  const zgeomline& g = static_cast<const zlineitem*>(line)->geom;
  const float length = g.length;
  // Samples along the line; the share of those outside measures its part
  // outside the loop.
  constexpr int kSamples = 200;
  int outside = 0;
  zitem* one = icopyitem_impl(line);
  one->next = nullptr;
  for (int k = 0; k < kSamples; ++k) {
    zcoord_tag p{};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // The half step puts each sample in the middle of its interval, away from the line's ends:
    // length 100 is sampled at 0.25, 0.75 and so on up to 99.75.
    const float at = length * (k + 0.5f) / kSamples;
    if (laserpath::splititemat(one, at, &head, &tail)) {
      p = endof(head);
      ideleteitem_impl(&head);
      ideleteitem_impl(&tail);
    } else {
      p = startof(one);
    }
    if (pointinloop(&p, tree, 0.0005f) == 2) ++outside;
  }
  ideleteitem_impl(&one);
  ideletetree_impl(&tree);
  clearmsg();
  // Two outside samples of 200 give 0.01, which does not pass; three give 0.015, which does.
  return static_cast<float>(outside) / kSamples > 0.01f;
}

zitemgroup* findcongruentoneups(zdoc_tag* doc) {
  zdesignoutline* designs = designoutlines(doc);
  zitemgroup* groups = nullptr;
  for (const zdesignoutline* d = designs; d != nullptr; d = d->next) {
    if (d->items == nullptr) continue;
    zitemgroup* g = allocitemgroup();
    g->items = icopyitemlist_impl(d->items, nullptr);
    itemlistextent(g->items, &g->extent);
    g->transform = identitytrans;
    g->next = nullptr;
    zitemgroup* members = nullptr;
    for (const zinstancexform* x = d->instances; x != nullptr; x = x->next) {
      zitemgroup* m = allocitemgroup();
      m->items = nullptr;
      // The first record holds the first placement's inverse; the others
      // the moves from the first one-up.
      m->transform = x == d->instances ? identitytrans : x->transform;
      m->user = nullptr;
      m->next = nullptr;
      appenditemgroup(m, &members);
    }
    g->user = members;
    appenditemgroup(g, &groups);
  }
  freedesignoutlines(&designs);
  clearmsg();
  return groups;
}

void freecongruentoneups(zitemgroup** groups) {
  if (groups == nullptr) return;
  // The member lists go first, because user holds the pointer to them and is lost with its group.
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    freeitemgroups(static_cast<zitemgroup*>(g->user));
    g->user = nullptr;
  }
  freeitemgroups(*groups);
  *groups = nullptr;
}

void formoneuploops(zdoc_tag* doc, int flag, zpathlist** outer, zpathlist** second) {
  // Cleared before the checks, so that an early return leaves null lists and not stale pointers.
  if (outer != nullptr) *outer = nullptr;
  if (second != nullptr) *second = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* layer = findsection(doc, doc->rootsection, "L1");
  if (layer == nullptr) return;
  // A layout without one-ups, or a design without cuts, is no error here.
  const bool wasok = msgok();
  zenviron env;
  initenviron(doc, layer, &env);
  zpathlist* inner = nullptr;
  zpathlist* loops = layoutoneupoutlines(&env, &inner, flag != 0);
  if (outer != nullptr) *outer = loops;
  else freepathlist(&loops);
  if (second != nullptr) *second = inner;
  else freepathlist(&inner);
  if (wasok) clearmsg();
}

void holeloopfilter(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitemgroup* runs = chainsfromitems(*list);
  // Exactly one run may remain, so a list of two separate closed loops is emptied. The area test
  // drops a run that closes by going back over itself, its area being about 0; fabs lets either
  // direction pass.
  const bool loop = runs != nullptr && runs->next == nullptr &&
                    same(laserpath::chainend(runs->items), startof(runs->items)) &&
                    std::fabs(calcchainarea(runs->items)) > 0.005f * listlength(runs->items);
  freeitemgroups(runs);
  if (!loop) idelitemlist_impl(list);
}
