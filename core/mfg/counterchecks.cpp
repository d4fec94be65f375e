// Counter layers of embedded designs, the circle of a small outline and the
// verbs "COUNTERR" and "JOINFILLs".
#include "core/mfg/counterchecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/mfg/countertune.h"
#include "core/mfg/handlers.h"
#include "core/mfg/layout.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The file name without its folder and extension.
std::string strippedname(const char* path) {
  // Only the last extension goes: "jobs/plate.v2.ext" gives "plate.v2". A name whose one dot comes
  // first, such as ".ext", stays whole.
  std::string s(path);
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && dot > 0) s.erase(dot);
  return s;
}

// Counts the sections of one design that qualify as counter layers; a leaf, a section numbered
// outside 1 to 10100 or one with nothing below it is passed over.
int countercount(zdoc_tag* design) {
  int n = 0;
  foreachsectionentry(design->rootsection, [&](zitemtree* node) {
    if (node->header == nullptr || node->kind == TREE_LEAF) return;
    if (node->firstnum < 1 || node->firstnum > 10100) return;
    if (node->header->classcode != 9 || node->left == nullptr) return;
    ++n;
  });
  return n;
}

// Walks by the address of the link rather than by item, so the head is removed like any other and
// *list stays valid. Items other than ITEM_LINE are kept at any length.
void removeshort(zitem** list) {
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if (it->type == ITEM_LINE && itemlength(it) < 0.005f) {
      *l = it->next;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

float smallerside(const zsize_tag& e) { return std::min(e.xmax - e.xmin, e.ymax - e.ymin); }
float largerside(const zsize_tag& e) { return std::max(e.xmax - e.xmin, e.ymax - e.ymin); }

bool windowsmeet(const zsize_tag& perif, const zsize_tag& mill) {
  return mill.xmax > perif.xmin - 35 && perif.xmax - 5 > mill.xmin && mill.ymax > perif.ymin - 10 &&
         perif.ymax + 10 > mill.ymin;
}

// Descends both trees together and drops a pair of branches as soon as their windows do not meet.
// The mill side is split first, so a perimeter branch is only divided against a single mill leaf;
// a perimeter leaf near several mills is simply marked again.
void markpairs(zitemtree* p, zitemtree* m) {
  if (p == nullptr || m == nullptr || !windowsmeet(p->extent, m->extent)) return;
  if (m->kind != TREE_LEAF) {
    markpairs(p, m->left);
    markpairs(p, m->right);
    return;
  }
  if (p->kind != TREE_LEAF) {
    markpairs(p->left, m);
    markpairs(p->right, m);
    return;
  }
  if (p->item != nullptr && p->item->type != ITEM_SECEND) ashdr(p->item)->typecode = 19;
}

// Looks under the view's working section first, when the view shows this document, then under the
// document's own. The message of a failed lookup is cleared, so a null result is the only sign of
// a missing section.
zitemtree* relativesection(const char* name) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return nullptr;
  zview_tag* view = getcurview();
  zitemtree* n = nullptr;
  if (view != nullptr && view->workenv.document == doc && view->workenv.node != nullptr)
    n = findsection(doc, view->workenv.node, name);
  if (n == nullptr) {
    clearmsg();
    if (doc->workenv.node != nullptr) n = findsection(doc, doc->workenv.node, name);
  }
  if (n == nullptr) clearmsg();
  return n;
}

}  // namespace

int getembedcounterlayers(zdoc_tag* doc, zcounterlayerlist* list) {
  if (list == nullptr) return 0;
  list->count = 0;
  if (doc == nullptr) return 0;
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  int n = 0;
  // The walk starts after the head of the chain, so the top document itself is not listed; n below
  // 10 keeps the writes inside both arrays.
  for (zdoc_tag* d = top->docchainnext; d != nullptr && n < 10; d = d->docchainnext) {
    if (d->rootsection == nullptr) continue;
    if (countl1includes(doc, d->docfilename, 0) <= 0) continue;
    clearmsg();
    const int layers = countercount(d);
    if (layers == 0) continue;
    list->layers[n] = layers;
    std::snprintf(list->names[n], sizeof list->names[n], "%s", strippedname(d->docfilename).c_str());
    ++n;
  }
  clearmsg();
  list->count = n;
  return n;
}

void inscribedcircle(zitem** list) {
  if (list == nullptr) return;
  removeshort(list);
  if (*list == nullptr) return;
  {
    // The loop classes order the items loop by loop, outer loops first, so
    // that the offsets below work on closed chains.
    zitemtree* tree = nullptr;
    buildlooptree(list, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    buildloops(0, 0.1f, tree, &gaps, &gross, &net, &open);
    idelitemlist_impl(&gaps);
    clearmsg();
    *list = nullptr;
    gettreeitems(tree, list);
    releasetree(&tree);
  }
  removeshort(list);
  if (*list != nullptr) mergechain(*list, 1, 0.005f);
  closesmallgaps(*list);
  zsize_tag e{};
  itemlistextent(*list, &e);
  if (*list == nullptr || largerside(e) > 16) {
    idelitemlist_impl(list);
    return;
  }
  // The offset's sign depends on the direction of the chain: a positive area is needed for -d to
  // shrink it.
  if (calcchainarea(*list) < 0) reverseitemlist(list);
  zitem* last = icopyitemlist_impl(*list, nullptr);
  float inset = 0;
  zsize_tag le = e;
  // Each pass offsets inwards by a quarter of the smaller side, which halves that side. A square
  // of side 8 goes to 4, 2, 1 and so on to 0.0156 after nine passes, where inset has reached
  // 3.992, nearly the true radius of 4.
  for (;;) {
    const float d = smallerside(le) / 4;
    zitem* next = icopyitemlist_impl(last, nullptr);
    offsetclosedchain(-d, 0, &next);
    clearmsg();
    // The offset works on a copy, so when nothing is left of it, last still holds the smallest
    // outline that worked and inset matches it.
    if (next == nullptr) break;
    idelitemlist_impl(&last);
    last = next;
    inset += d;
    itemlistextent(last, &le);
    if (smallerside(le) < 0.025f) break;
  }
  // A long outline collapses to a line instead of a point: 10 by 4 ends near 6 by 0, so no one
  // circle stands for it and the list is emptied.
  if (largerside(le) > 0.5f) {
    idelitemlist_impl(&last);
    idelitemlist_impl(list);
    return;
  }
  double sx = 0, sy = 0;
  int count = 0;
  for (const zitem* it = last; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    sx += asline(it)->geom.startx;
    sy += asline(it)->geom.starty;
    ++count;
  }
  idelitemlist_impl(&last);
  zitem* first = *list;
  if (count == 0 || first->type != ITEM_LINE) {
    idelitemlist_impl(list);
    return;
  }
  idelitemlist_impl(&first->next);
  const float cx = static_cast<float>(sx / count), cy = static_cast<float>(sy / count);
  const float r = countertune().endclearance + inset;
  zgeomline& g = asline(first)->geom;
  g.radius = r;
  g.centrex = cx;
  g.centrey = cy;
  g.startx = g.endx = cx;
  g.starty = g.endy = cy - r;
  g.sweep = 6.2831853f;
  g.length = 6.2831853f * r;
}

void markperimeternearmill(zitemtree* perif, zitemtree* mill) { markpairs(perif, mill); }

void cmdcounterr() {
  zitemtree* perif = relativesection("PERIF");
  zitemtree* mill = relativesection("MILL");
  clearmsg();
  if (perif == nullptr || mill == nullptr) return;
  markpairs(perif, mill);
}

void cmdjoinfills(zenviron* env) {
  if (env == nullptr || env->node == nullptr) return;
  zitemtree* section = env->node;
  // Every closed run of the section's lines becomes a loop of its own.
  zloopentry* found = nullptr;
  readsectionloops(1, section, &found);
  zloopentry* entries = nullptr;
  zloopentry** tail = &entries;
  for (zloopentry* e = found; e != nullptr; e = e->next) {
    zitem* items = e->items;
    // Taking the items out of the entry keeps freeloopentries below from releasing them a second
    // time.
    e->items = nullptr;
    joinitemchains(0.005f, &items);
    for (zholesec* r = listtoloops(items); r != nullptr;) {
      zholesec* next = r->next;
      auto* entry = new zloopentry{r->items, nullptr, nullptr};
      // The record is emptied and unlinked before its release, since its items now belong to the
      // new entry and next is still to be visited.
      r->items = nullptr;
      r->next = nullptr;
      CleanUpHoleSecStruct_impl(&r);
      *tail = entry;
      tail = &entry->next;
      r = next;
    }
  }
  freeloopentries(&found);
  if (entries == nullptr) return;
  // The section is emptied only once loops have been found, so a section that yields none keeps
  // its contents.
  freetreenode(section);
  zholesec* loops = nullptr;
  int16_t count = 0;
  unionloops(entries, false, true, true, false, false, &loops, &count);
  count = static_cast<int16_t>(countloops(loops));
  putloopclasses(section, 20, 0, 0, 0, &loops, count);
  CleanUpHoleSecStruct_impl(&loops);
}

zholesec* joinedchainloops(zitem* list) {
  zholesec* loops = nullptr;
  chainstoloops(false, 0, true, list, &loops);
  idelitemlist_impl(&list);
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    // Items held in a record's tree are moved to its plain list, because the ends are tested and
    // the records merged on lists.
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &r->items);
      releasetree(&r->tree);
    }
  }
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    // After each takeover the ends are tested again, so an open record stops at the first
    // successor that closes it. The last record may stay open, and a record without items counts
    // as open.
    for (;;) {
      zcoord_tag s{}, e{};
      if (r->items != nullptr) chainends(r->items, &s, &e);
      const bool closed = r->items != nullptr && std::fabs(s.x - e.x) <= 0.005f && std::fabs(s.y - e.y) <= 0.005f;
      if (closed || r->next == nullptr) break;
      zholesec* n = r->next;
      iappitemlist_impl(n->items, &r->items);
      n->items = nullptr;
      r->next = n->next;
      n->next = nullptr;
      freeloop(&n);
    }
  }
  for (zholesec* r = loops; r != nullptr; r = r->next) buildlooptree(&r->items, &r->tree);
  return loops;
}

zitem* largestloopcopy(zholesec* loops) {
  const zholesec* best = nullptr;
  float area = -1;
  for (const zholesec* r = loops; r != nullptr; r = r->next) {
    const float a = std::fabs(calcchainarea(r->items));
    if (a > area) {
      area = a;
      best = r;
    }
  }
  zitem* out = best != nullptr ? icopyitemlist_impl(best->items, nullptr) : nullptr;
  CleanUpHoleSecStruct_impl(&loops);
  return out;
}

int icheckmakecounter_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->workenv.node == nullptr) return 0;
  zview_tag* view = getcurview();
  const bool own = view != nullptr && view->workenv.document == doc;
  zseldata filter;
  if (own) parsetypesetinview(&filter, "0..2,100..", "5..6");
  else parsetypeset(&filter, "0..2,100..", "5..6");
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  startnearsearch(own ? &view->workenv : &doc->workenv, nullptr, 0.005f, &filter, 0, &identity, 1, &s);
  int result = 0;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      const int16_t code = static_cast<const zitemhdr*>(item)->typecode;
      // A 5 settles the answer and ends the search; a 6 is only noted, since a 5 may still follow
      // and outranks it.
      if (code == 5) result = 1;
      if (code == 6 && result == 0) result = 2;
    }
    ideleteitem_impl(&item);
    if (result == 1) {
      // The search has not run to its end here, so it must be closed by hand.
      endsearch(&s);
      break;
    }
  }
  idelseldata_impl(&filter);
  clearmsg();
  return result;
}
