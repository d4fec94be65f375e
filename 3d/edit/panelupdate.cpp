// Panel update by construction lines: the placed lines are taken face by
// face, each face is cut by the lines on it, the lines that cut go into the
// undo step and the others stay placed.
#include "3d/edit/panelupdate.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "core/fold/designsnapshot.h"
#include "core/fold/editservices.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOn = 0.005f;

zcoord_tag startof(zitem* item) {
  zitem* rest = item->next;
  item->next = nullptr;
  zcoord_tag s{}, e{};
  chainends(item, &s, &e);
  item->next = rest;
  return s;
}

zcoord_tag endof(zitem* item) {
  zitem* rest = item->next;
  item->next = nullptr;
  zcoord_tag s{}, e{};
  chainends(item, &s, &e);
  item->next = rest;
  return e;
}

bool near(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y) < kOn; }

zitem* linkall(const std::vector<zitem*>& items) {
  zitem* head = nullptr;
  zitem** tail = &head;
  for (zitem* i : items) {
    *tail = i;
    tail = &i->next;
  }
  *tail = nullptr;
  return head;
}

// The items joined end to end into chains (an item is turned where that
// joins it); each chain's items in order of travel.
std::vector<std::vector<zitem*>> chainsof(zitem* list) {
  std::vector<zitem*> pool;
  for (zitem* i = list; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    pool.push_back(i);
    i = next;
  }
  std::vector<std::vector<zitem*>> chains;
  std::vector<bool> used(pool.size(), false);
  for (size_t k = 0; k < pool.size(); ++k) {
    if (used[k]) continue;
    used[k] = true;
    std::vector<zitem*> chain{pool[k]};
    for (bool grown = true; grown;) {
      grown = false;
      const zcoord_tag head = startof(chain.front()), tail = endof(chain.back());
      if (near(head, tail) && chain.size() > 1) break;
      for (size_t j = 0; j < pool.size() && !grown; ++j) {
        if (used[j]) continue;
        zitem* c = pool[j];
        const zcoord_tag s = startof(c), e = endof(c);
        if (near(s, tail) || near(e, tail)) {
          if (!near(s, tail)) reverseitem(c);
          chain.push_back(c);
        } else if (near(e, head) || near(s, head)) {
          if (!near(e, head)) reverseitem(c);
          chain.insert(chain.begin(), c);
        } else {
          continue;
        }
        used[j] = true;
        grown = true;
      }
    }
    chains.push_back(chain);
  }
  return chains;
}

float distto(zcoord_tag p, const zitem* outline) { return idistfromlines_impl(p, outline); }

// 1 inside the closed outline, 2 outside, 0 on it, 3 no outline.
int pointagainst(zcoord_tag p, const zitem* outline) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  const int r = tree != nullptr ? pointinlooptest(p, tree, kOn) : 3;
  if (tree != nullptr) ideletetree_impl(&tree);
  else idelitemlist_impl(&copy);
  return r;
}

void appendlist(zitem** to, zitem* list) {
  while (*to != nullptr) to = &(*to)->next;
  *to = list;
}

}  // namespace

bool cutfacebylines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem** lines) {
  (void)design;
  if (face == nullptr || lines == nullptr || *lines == nullptr || face->outlineitems == nullptr) return false;
  zitem* outline = icopyitemlist_impl(face->outlineitems, nullptr);
  zitem* joined = nullptr;       // closed chains outside, joined to the outline
  std::vector<zitem*> holes;     // closed chains inside, new holes
  std::vector<zitem*> unused;
  bool processed = false;
  for (std::vector<zitem*>& chain : chainsof(*lines)) {
    const zcoord_tag a = startof(chain.front()), b = endof(chain.back());
    const bool closed = near(a, b) && (chain.size() > 1 || itemlength(chain.front()) > kOn);
    const bool meets = distto(a, outline) < kOn && distto(b, outline) < kOn;
    if (closed || !meets) {
      if (!closed) {
        unused.insert(unused.end(), chain.begin(), chain.end());
        continue;
      }
      zitem* loop = linkall(chain);
      // Starting inside the outline or on it the chain is a loop of its
      // own; beyond it, it joins the outline's items.
      if (pointagainst(a, outline) <= 1) holes.push_back(loop);
      else appendlist(&joined, loop);
      processed = true;
      continue;
    }
    if (near(a, b) || !issingleclosedchain(outline)) {
      unused.insert(unused.end(), chain.begin(), chain.end());
      continue;
    }
    // The outline restarted at the first end and cut at the second: the
    // part from a to b and the part from b back to a.
    splitchainatpoint(a, &outline);
    zitem* second = cutchainatpoint(b, &outline);
    zitem* first = outline;
    outline = nullptr;
    if (first == nullptr || second == nullptr) {
      // The ends fell together on the outline: nothing is cut off.
      outline = first != nullptr ? first : second;
      if (first != nullptr && second != nullptr) appendlist(&outline, second);
      unused.insert(unused.end(), chain.begin(), chain.end());
      continue;
    }
    zitem* cutline = linkall(chain);
    if (listlength(first) >= listlength(second)) {
      // a to b along the outline, back from b to a along the line.
      idelitemlist_impl(&second);
      reverseitemlist(&cutline);
      appendlist(&first, cutline);
      outline = first;
    } else {
      idelitemlist_impl(&first);
      appendlist(&second, cutline);
      outline = second;
    }
    processed = true;
  }
  *lines = linkall(unused);
  if (!processed) {
    idelitemlist_impl(&outline);
    idelitemlist_impl(&joined);
    for (zitem*& h : holes) idelitemlist_impl(&h);
    return false;
  }
  appendlist(&outline, joined);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = outline;
  zholesec** tail = &face->loops;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (zitem* h : holes) {
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = h;
    rec->cls = 2;
    *tail = rec;
    tail = &rec->next;
  }
  face->changed = 1;
  // The section shows the new outline and holes.
  refillfacesection(face);
  if (face->outlinesection != nullptr)
    for (zholesec* l = face->loops; l != nullptr; l = l->next)
      if (l->items != nullptr) insertitems(doc, icopyitemlist_impl(l->items, nullptr), face->outlinesection, 29900);
  return true;
}

namespace {

zitem* lineitemof(const z3dconlinerec* l) {
  const zcoord_tag p{l->flatstart[0], l->flatstart[1]}, q{l->flatend[0], l->flatend[1]};
  zlineitem* line = newlineitem(&p, &q);
  line->typecode = 1;
  return line;
}

// A remaining item runs between both ends of the line.
bool lineunused(const z3dconlinerec* l, zitem* items) {
  const zcoord_tag p{l->flatstart[0], l->flatstart[1]}, q{l->flatend[0], l->flatend[1]};
  for (zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag s = startof(i), e = endof(i);
    if ((near(s, p) && near(e, q)) || (near(s, q) && near(e, p))) return true;
  }
  return false;
}

void refold(zdoc_tag* doc, zfolddesign* d) {
  freedesign3ddata(doc, d);
  refolddesign(doc, d, false);
}

}  // namespace

int iUpdatePanel_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  // The panel tool places its lines in the second list.
  z3dconlinerec*& placed = s->conlines[1];
  if (placed == nullptr) return 0;
  // A step the tool opened for the line it placed is joined, so that the
  // line and the cut undo together.
  z3dundostep* undo = getopenundo(doc);
  if (undo == nullptr) undo = push3dundo(s, 1);
  // The newest panel line the step holds is the one the tool noted for
  // this update.
  zundoconline recorded{};
  bool hasrecorded = false;
  if (undo != nullptr)
    for (auto c = undo->conlines.rbegin(); c != undo->conlines.rend(); ++c)
      if (c->kind != 1 && c->flag == 0 && c->line != nullptr) {
        recorded = *c;
        undo->conlines.erase(std::next(c).base());
        hasrecorded = true;
        break;
      }
  int cut = 0, leftover = 0;
  zfolddesign* previous = nullptr;
  z3dconlinerec* kept = nullptr;
  z3dconlinerec** keptend = &kept;
  while (placed != nullptr) {
    z3dconlinerec* first = placed;
    zfolddesign* d = first->design;
    if (d != previous) {
      if (d != nullptr) {
        refindfacesecs(d);
        recorddesignsnapshot(doc, d);
      }
      if (previous != nullptr) refold(doc, previous);
      previous = d;
    }
    // Every placed line on the same face leaves the list.
    std::vector<z3dconlinerec*> lines;
    zitem* items = nullptr;
    zitem** itemsend = &items;
    for (z3dconlinerec** at = &placed; *at != nullptr;) {
      z3dconlinerec* l = *at;
      if (l->design != d || l->face != first->face) {
        at = &l->next;
        continue;
      }
      *at = l->next;
      l->next = nullptr;
      if (!std::isfinite(l->flatstart[0]) || !std::isfinite(l->flatstart[1]) || !std::isfinite(l->flatend[0]) ||
          !std::isfinite(l->flatend[1])) {
        // A line without a place cuts nothing and stays.
        *keptend = l;
        keptend = &l->next;
        ++leftover;
        continue;
      }
      lines.push_back(l);
      *itemsend = lineitemof(l);
      itemsend = &(*itemsend)->next;
    }
    if (d != nullptr && first->face != nullptr && cutfacebylines(doc, d, first->face, &items)) ++cut;
    if (items != nullptr) ++leftover;
    for (z3dconlinerec* l : lines) {
      const bool isrecorded = hasrecorded && l == recorded.line;
      if (items != nullptr && lineunused(l, items)) {
        *keptend = l;
        keptend = &l->next;
      } else if (!isrecorded) {
        // The line that cut goes with the step, to come back on undo; it
        // leaves the selection as it leaves the list.
        dropconlineselection(s, 1, l);
        if (undo != nullptr)
          undo->conlines.push_back(
              {l, 0, 1, {(l->flatstart[0] + l->flatend[0]) / 2, (l->flatstart[1] + l->flatend[1]) / 2}});
        else
          delete l;
      } else {
        // The noted line was put in by this same step and is used up by
        // it: before the step it was not there, so undo has nothing to
        // bring back.
        hasrecorded = false;
        dropconlineselection(s, 1, l);
        delete l;
      }
    }
    idelitemlist_impl(&items);
  }
  // The kept lines stay placed, at the end of the list.
  z3dconlinerec** end = &placed;
  while (*end != nullptr) end = &(*end)->next;
  *end = kept;
  if (hasrecorded && undo != nullptr) {
    // A noted line that stays placed is still what the tool put in.
    undo->conlines.push_back(recorded);
  }
  if (previous != nullptr) refold(doc, previous);
  relinkconlinefaces(doc);
  trim3dundo(doc);
  return (cut > 0 ? 1 : 0) + (leftover > 0 ? 2 : 0);
}
