/*
 * Clips geometry to a rectangular window and closes the cut paths along the window border into
 * pieces, each a section with its own end marker. Items enter through clipsearchitem and gather in
 * the queue of a zclipstate; when a section ends, the queue is split into border paths, joined and
 * closed, and the result moves to the pending list, which popclipitem empties. startwindowclip has
 * to set the window before items are fed in. Border positions run counterclockwise from the lower
 * left corner, and the closing logic rests on that order. Items handed in are taken over: they are
 * queued, clipped or deleted.
 */
#include "core/geom/windowpieces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/geom/boxclip.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

// Nodes given back by poolnode, linked through next and reused by takenode before anything new is
// allocated.
zborderpath* freenodes = nullptr;

zborderpath* takenode() {
  zborderpath* n = freenodes;
  if (n != nullptr) {
    freenodes = n->next;
  } else {
    n = new zborderpath;
  }
  *n = zborderpath{};
  return n;
}

// The items must have been moved out and the pointer cleared beforehand: takenode wipes the whole
// record, so a list still attached would be lost.
void poolnode(zborderpath* n) {
  n->next = freenodes;
  freenodes = n;
}

bool isgeom(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

zcoord_tag startof(const zitem* it) {
  zcoord_tag p;
  itemstartpt(it, &p);
  return p;
}

zcoord_tag endof(const zitem* it) {
  zcoord_tag p;
  itemendpt(it, &p);
  return p;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Takes over a whole list. *tail is read only when *head is set, and must then be the last item of
// that list; an empty list changes nothing.
void appendlist(zitem** head, zitem** tail, zitem* list) {
  if (list == nullptr) return;
  if (*head == nullptr) {
    *head = list;
  } else {
    (*tail)->next = list;
  }
  *tail = lastof(list);
}

// Cuts the item off from its followers first, so a caller walking a list has to save next before
// the call.
void emit(zitem** head, zitem** tail, zitem* item) {
  item->next = nullptr;
  appendlist(head, tail, item);
}

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// Numbers the edges counterclockwise: 1 bottom, 2 right, 3 top, 4 left, 0 for a point off the
// border. The order of the tests settles the corners: lower right counts as 1, upper right as 2,
// upper left as 3.
int edgeof(const zsize_tag& w, zcoord_tag p) {
  const float g = 0.005f;
  if (p.y <= w.ymin + g) return 1;
  if (p.x >= w.xmax - g) return 2;
  if (p.y >= w.ymax - g) return 3;
  if (p.x <= w.xmin + g) return 4;
  return 0;
}

// The corner at which an edge begins when the border is followed counterclockwise.
zcoord_tag cornerbefore(const zsize_tag& w, int edge) {
  switch (edge) {
    case 1: return {w.xmin, w.ymin};
    case 2: return {w.xmax, w.ymin};
    case 3: return {w.xmax, w.ymax};
    default: return {w.xmin, w.ymax};
  }
}

zitem* endmarker() {
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  return e;
}

void queuepending(zclipstate* st, zitem* item) { emit(&st->pending, &st->pendingtail, item); }

// The walk of closealongborder, backwards from `to` over k corners.
void walkborder(const zsize_tag& w, zcoord_tag from, zcoord_tag to, int edge, int k, zitem** list) {
  // Lines are put in front of the list, hence the backward walk. From the bottom to the top edge
  // with k = 2 it adds upper right to `to`, then lower right to upper right, then `from` to lower
  // right, which reads forwards in the finished list.
  zcoord_tag cur = to;
  for (int i = 0; i < k; ++i) {
    const zcoord_tag c = cornerbefore(w, edge);
    addborderline(list, c, cur);
    cur = c;
    edge = edge == 1 ? 4 : edge - 1;
  }
  addborderline(list, from, cur);
}

}  // namespace

// Distance along the border, counterclockwise from the lower left corner. In a window 10 wide and
// 5 high at the origin, (10, 2) gives 12 and (0, 1) gives 29. A second pass doubles the tolerance;
// -1 marks a point that is still off the border.
float borderposition(const zsize_tag* r, float x, float y) {
  for (float g : {0.005f, 0.010f}) {
    if (y <= r->ymin + g) return x - r->xmin;
    if (x >= r->xmax - g) return (r->xmax - r->xmin) + (y - r->ymin);
    if (y >= r->ymax - g) return (r->xmax - r->xmin) + (r->ymax - r->ymin) + (r->xmax - x);
    if (x <= r->xmin + g) return 2 * (r->xmax - r->xmin) + (r->ymax - r->ymin) + (r->ymax - y);
  }
  return -1.0f;
}

void borderpositions(const zclipstate* st, zborderpath* nodes) {
  for (zborderpath* n = nodes; n != nullptr; n = n->next) {
    n->startpos = borderposition(&st->window, n->start.x, n->start.y);
    n->endpos = borderposition(&st->window, n->end.x, n->end.y);
  }
}

void addborderline(zitem** list, zcoord_tag from, zcoord_tag to) {
  if (std::fabs(from.x - to.x) > 0.005f || std::fabs(from.y - to.y) > 0.005f) {
    zlineitem* l = newlineitem(&from, &to);
    l->itemnum = 30100;
    l->typecode = static_cast<int16_t>(gwork->parsedcmd.cmdcode == VERB_DUPLICATE ? 14 : 215);
    l->pointage = 0;
    l->geom.radius = -1.0f;
    l->geom.length = pointdistance(from, to);
    l->next = *list;
    *list = l;
    return;
  }
  // A gap too short for a line of its own is closed by moving the start of the first item back to
  // `from`, so the chain stays connected. The first item has to be a line or a Bezier here. With
  // an empty list nothing is added.
  if (*list == nullptr || (from.x == to.x && from.y == to.y)) return;
  zitem* first = *list;
  if (first->type == ITEM_LINE) {
    zgeomline& g = asline(first)->geom;
    g.startx = from.x;
    g.starty = from.y;
    closegeomline(&g);
  } else {
    asbezier(first)->p[0] = from;
  }
}

// Connects f to t along the border, putting the lines in front of a list that starts at t.
void closealongborder(zcoord_tag f, const zclipstate* st, zcoord_tag t, zitem** list) {
  const zsize_tag& w = st->window;
  const int ef = edgeof(w, f), et = edgeof(w, t);
  if (ef == 0 || et == 0) {
    addborderline(list, f, t);
    return;
  }
  // Corners passed on the counterclockwise way: from edge 4 to edge 1 this gives 1.
  int k = ((et - ef) % 4 + 4) % 4;
  // On a shared edge with t behind f, the counterclockwise way leads round all four corners, not
  // straight back.
  if (ef == et && borderposition(&w, t.x, t.y) < borderposition(&w, f.x, f.y)) k = 4;
  if (near(f, t)) {
    // Where the ends meet, a chain of non-negative area is already closed. A chain of negative
    // area, or an empty list, gets the full border instead.
    if (*list != nullptr && calcchainarea(*list) >= 0) {
      walkborder(w, f, t, et, 0, list);
      return;
    }
    k = 4;
  }
  // Unless the section covers the window, the long way round is replaced by the short one: the
  // chain is reversed to start at f, and the border runs from t to f past 4 - k corners, so 3
  // becomes 1.
  if (k >= 3 && *list != nullptr && !windowinsection(st)) {
    reverseitemlist(list);
    walkborder(w, t, f, ef, 4 - k, list);
    return;
  }
  walkborder(w, f, t, et, k, list);
}

namespace {

// A path starting where `from` ends: within 0.005 on both axes for small
// tolerances, else at a guarded distance below the tolerance.
zborderpath* findnextpath(zborderpath* nodes, const zborderpath* from, float tol) {
  for (zborderpath* n = nodes; n != nullptr; n = n->next) {
    // A path whose own end meets its start must not be joined to itself.
    if (n == from) continue;
    if (tol <= 0.005f ? near(n->start, from->end) : pointdistance(n->start, from->end) < tol) return n;
  }
  return nullptr;
}

void unlinknode(zborderpath** nodes, zborderpath* n) {
  for (zborderpath** p = nodes; *p != nullptr; p = &(*p)->next) {
    if (*p == n) {
      *p = n->next;
      return;
    }
  }
}

// Extends n by m's items and end, keeping n's start. Clearing m->items leaves m ready for
// poolnode; any gap between the two must be dealt with by the caller.
void takeover(zborderpath* n, zborderpath* m) {
  zitem* tail = lastof(n->items);
  appendlist(&n->items, &tail, m->items);
  m->items = nullptr;
  n->end = m->end;
  n->endpos = m->endpos;
}

}  // namespace

void joinpathends(zborderpath** nodes) {
  for (zborderpath* n = *nodes; n != nullptr; n = n->next) {
    // Repeats for the same node because each join moves its end. The node found is never n, so
    // unlinking it leaves the outer walk intact, though it may be the head, hence the double
    // pointer.
    for (;;) {
      zborderpath* found = findnextpath(*nodes, n, 0.005f);
      // An end off the border cannot be closed along it, so wider gaps are accepted here, the
      // smaller limit first.
      if (found == nullptr && n->endpos < -0.5f) {
        found = findnextpath(*nodes, n, 0.3f);
        if (found == nullptr) found = findnextpath(*nodes, n, 1.0f);
      }
      if (found == nullptr) break;
      takeover(n, found);
      unlinknode(nodes, found);
      poolnode(found);
    }
  }
}

zitem* newpiecesection(zclipstate* st, int16_t piececlass) {
  zitem* s = newsectionitem();
  zsectionitem* sec = assection(s);
  char name[16];
  std::snprintf(name, sizeof name, "P%d", ++st->piecenumber);
  // The name is padded with blanks, not ended by a zero: piece 12 has P12 followed by blanks.
  std::memset(sec->name, ' ', sizeof sec->name);
  std::memcpy(sec->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  sec->itemnum = static_cast<uint16_t>(st->piecenumber);
  sec->typecode = piececlass;
  sec->u.sub.strokecode = 20;
  return s;
}

// Follows the border counterclockwise from a path's end to the nearest start beyond it, absorbs
// that path, and goes on until its own start comes up. With A from 12 to 3 and B from 5 to 10, A
// runs along the border to 5, takes B, then closes from 10 to 12 as one piece.
void buildpieces(zclipstate* st, zborderpath* nodes) {
  bool firstpiece = true;
  while (nodes != nullptr) {
    zborderpath* n = nodes;
    bool firststep = true;
    for (;;) {
      zborderpath* m = nullptr;
      for (zborderpath* c = nodes; c != nullptr; c = c->next) {
        // At the first step a path that starts where it ends must not count as its own nearest
        // successor. Later the margin is reversed, so that rounding cannot make the walk miss its
        // own start.
        const float limit = c == n ? n->endpos + (firststep ? 0.005f : -0.005f) : n->endpos;
        if (!(c->startpos > limit)) continue;
        if (m == nullptr || c->startpos < m->startpos || (c->startpos == m->startpos && c == n)) m = c;
      }
      if (m == nullptr) {
        // No start lies beyond the end, so the search wraps past the lower left corner to the
        // smallest position.
        for (zborderpath* c = nodes; c != nullptr; c = c->next)
          if (m == nullptr || c->startpos < m->startpos || (c->startpos == m->startpos && c == n)) m = c;
      }
      const bool closed = m == n && near(n->end, n->start) && calcchainarea(n->items) >= 0;
      // The border lines go in front of m's items, so takeover appends them in the right order;
      // when m is n they link its end to its start.
      if (!closed) closealongborder(n->end, st, m->start, &m->items);
      if (m == n) break;
      takeover(n, m);
      unlinknode(&nodes, m);
      poolnode(m);
      firststep = false;
    }
    unlinknode(&nodes, n);
    // Ends the previous piece before the next section begins; the last piece gets its end after
    // the loop, and without paths nothing is queued.
    if (!firstpiece) queuepending(st, endmarker());
    firstpiece = false;
    queuepending(st, newpiecesection(st, st->piececlass));
    appendlist(&st->pending, &st->pendingtail, n->items);
    n->items = nullptr;
    poolnode(n);
  }
  if (!firstpiece) queuepending(st, endmarker());
}

void wholewindowpiece(zclipstate* st) {
  zitem* list = nullptr;
  const zcoord_tag c{st->window.xmin, st->window.ymin};
  // Equal ends and an empty list make closealongborder go round all four corners, which yields the
  // four sides of the window.
  closealongborder(c, st, c, &list);
  st->piecenumber = 0;
  queuepending(st, newpiecesection(st, st->piececlass));
  appendlist(&st->pending, &st->pendingtail, list);
  queuepending(st, endmarker());
}

// Compares extents only: the section's box, widened for its stroke, must contain the window or
// region with its margin. It says nothing about the outline itself, which is why windowinsidepiece
// also tests a point.
bool windowinsection(const zclipstate* st) {
  const zitemtree* s = st->windowsection;
  if (s == nullptr) return false;
  zsize_tag e = s->extent;
  if (s->header != nullptr && s->header->stroke % 10 != 0) expandextent(&e, s->header->strokewidth, &e);
  zsize_tag want;
  if (st->region != nullptr) {
    expandextent(&st->region->rect, st->region->margin + 0.005f, &want);
  } else {
    expandextent(&st->window, 0.005f, &want);
  }
  return e.xmin <= want.xmin && e.xmax >= want.xmax && e.ymin <= want.ymin && e.ymax >= want.ymax;
}

void windowinsidepiece(bool* made, zclipstate* st) {
  *made = false;
  if (!windowinsection(st)) return;
  zitem* all = nullptr;
  zitem* headtail[2] = {nullptr, nullptr};
  flattentree(st->windowsection, headtail);
  if (headtail[1] != nullptr) headtail[1]->next = nullptr;
  zitem* tail = nullptr;
  // Works on a copy, since the loop below relinks and deletes items that otherwise belong to the
  // section tree.
  all = headtail[0] != nullptr ? icopyitemlist_impl(headtail[0], &tail) : nullptr;
  zitem* lines = nullptr;
  zitem* linestail = nullptr;
  while (all != nullptr) {
    zitem* next = all->next;
    all->next = nullptr;
    if (isgeom(all)) {
      emit(&lines, &linestail, all);
    } else {
      if (all->type == ITEM_SECTION && ashdr(all)->typecode >= 1000 && ashdr(all)->typecode <= 1999)
        st->piececlass = ashdr(all)->typecode;
      ideleteitem_impl(&all);
    }
    all = next;
  }
  if (lines == nullptr) return;
  const zsize_tag& r = st->region != nullptr ? st->region->rect : st->window;
  // Meant for the case where clipping left no geometry: with no outline crossing the window, its
  // centre decides for the whole area.
  const zcoord_tag centre{(r.xmin + r.xmax) * 0.5f, (r.ymin + r.ymax) * 0.5f};
  zitemtree* tree = nullptr;
  treeadditems(nullptr, lines, 1, &tree);
  const int inside = pointinloop(&centre, tree, 0.005f);
  ideletetree_impl(&tree);
  if (inside == 1) {
    wholewindowpiece(st);
    *made = true;
  }
}

void closeclippedpaths(zclipstate* st, bool /*orientation*/) {
  // The orientation re-ordering of mirrored clip regions needs the list
  // ordering of the section searches; paths are taken as they come.
  zitem* items = st->queue;
  // The items pass from the queue to the nodes, so the queue is emptied first. Each node takes a
  // run of items in which every start lies within 0.005 of the previous end.
  st->queue = st->queuetail = nullptr;
  zborderpath* nodes = nullptr;
  zborderpath* lastnode = nullptr;
  while (items != nullptr) {
    zborderpath* n = takenode();
    n->items = items;
    zitem* it = items;
    while (it->next != nullptr) {
      const zcoord_tag e = endof(it), s = startof(it->next);
      if (std::fabs(e.x - s.x) >= 0.005f || std::fabs(e.y - s.y) >= 0.005f) break;
      it = it->next;
    }
    items = it->next;
    it->next = nullptr;
    n->start = startof(n->items);
    n->end = endof(it);
    if (lastnode == nullptr) {
      nodes = n;
    } else {
      lastnode->next = n;
    }
    lastnode = n;
  }
  // Must come before the joining, which reads endpos to find ends off the border, and before
  // buildpieces, which orders paths by both positions.
  borderpositions(st, nodes);
  if (nodes != nullptr && nodes->next != nullptr) joinpathends(&nodes);
  buildpieces(st, nodes);
}

void finishwindowpieces(zclipstate* st, bool orientation, bool wholewindow) {
  if (st->queue != nullptr) {
    // A queue holding nothing but type codes of 98 and up is discarded; a single lower code sends
    // the whole queue on to be closed.
    bool onlyframes = true;
    for (zitem* it = st->queue; it != nullptr; it = it->next)
      if (ashdr(it)->typecode < 98) onlyframes = false;
    if (onlyframes) {
      idelitemlist_impl(&st->queue);
      st->queuetail = nullptr;
      if (wholewindow) wholewindowpiece(st);
      return;
    }
    closeclippedpaths(st, orientation);
    return;
  }
  if (!wholewindow) return;
  bool test = st->region != nullptr && st->region->count > 0;
  if (!test && st->region != nullptr && st->region->filter != nullptr) {
    zcoord_tag o{0, 0};
    // A throwaway line shows whether the region's filter lets line items through; if not, no
    // inside test is made.
    zitem* probe = newlineitem(&o, &o);
    test = itemkindpasses(probe, st->region->filter);
    ideleteitem_impl(&probe);
  }
  if (test) {
    bool made;
    windowinsidepiece(&made, st);
  }
}

void startwindowclip(zclipstate* st, const zsize_tag* window, int16_t piececlass, int16_t cliplevel) {
  st->window = *window;
  expandextent(window, 0.005f, &st->grown);
  st->piececlass = piececlass;
  // One deeper than the current level, so the end marker that returns to the current level is the
  // one that finishes the pieces. level must therefore be right before this call.
  st->startlevel = static_cast<int16_t>(st->level + 1);
  st->clipping = 1;
  st->clipmode = cliplevel > 9 ? 1 : st->clipmode;
  st->savedclipmode = st->clipmode;
  // The lists are dropped, not freed, so they must have been emptied before.
  st->queue = st->queuetail = nullptr;
  st->pending = st->pendingtail = nullptr;
  st->piecespending = 0;
  st->piecenumber = 0;
}

void clipsearchitem(zclipstate* st, zitem* item) {
  item->next = nullptr;
  switch (item->type) {
    case ITEM_SECEND:
      --st->level;
      if (st->level < st->startlevel) {
        if (st->clipmode) {
          finishwindowpieces(st, true, false);
        } else if (st->queue != nullptr) {
          queuepending(st, newpiecesection(st, st->piececlass));
          appendlist(&st->pending, &st->pendingtail, st->queue);
          st->queue = st->queuetail = nullptr;
          queuepending(st, endmarker());
        }
        queuepending(st, item);
        // Restored at the end of the outer section, so a change of mode inside it does not carry
        // over to the next one.
        st->clipmode = st->savedclipmode;
        return;
      }
      // The start of an inner section was not passed on: nor is its end.
      ideleteitem_impl(&item);
      return;
    case ITEM_LINE:
    case ITEM_BEZIER:
      if (st->clipmode && st->clipping) {
        zitem* out = nullptr;
        iclipitem_impl(item, &st->window, &out);
        appendlist(&st->queue, &st->queuetail, out);
      } else {
        emit(&st->queue, &st->queuetail, item);
      }
      return;
    case ITEM_SECTION: {
      const int cls = ashdr(item)->typecode;
      // Lines gathered so far are finished before the class changes, so they keep the class they
      // were collected under. Class 1000 itself leaves piececlass alone.
      if (cls >= 1000 && cls <= 1999 && assection(item)->u.sub.strokecode == 20 && st->queue != nullptr)
        finishwindowpieces(st, true, false);
      if (cls >= 1001 && cls <= 1999) st->piececlass = static_cast<int16_t>(cls);
      ++st->level;
      ideleteitem_impl(&item);
      return;
    }
    default:
      ideleteitem_impl(&item);
      return;
  }
}

int popclipitem(zclipstate* st, zitem** slot) {
  zitem* it = st->pending;
  *slot = it;
  if (it == nullptr) return 0;
  st->pending = it->next;
  if (st->pending == nullptr) st->pendingtail = nullptr;
  it->next = nullptr;
  return it->type;
}

void clipitemlistpieces(zclipstate* st, zitem** list) {
  zitem* head = nullptr;
  zitem* rest = *list;
  if (rest != nullptr && rest->type == ITEM_SECTION) {
    head = rest;
    rest = rest->next;
    head->next = nullptr;
  }
  const int16_t savedclass = st->piececlass;
  const uint8_t savedmode = st->clipmode;
  const int16_t savedlevel = st->level, savedstart = st->startlevel;
  st->piececlass = 1000;
  st->clipmode = 1;
  st->savedclipmode = 1;
  // The leading section was taken off above and counts as already open, so the first end marker at
  // this level drops below startlevel and finishes the pieces.
  st->level = 1;
  st->startlevel = 1;
  bool ended = false;
  while (rest != nullptr) {
    zitem* next = rest->next;
    if (rest->type == ITEM_SECEND && st->level == 1) ended = true;
    clipsearchitem(st, rest);
    rest = next;
  }
  // A list without its closing marker has not triggered the finish yet.
  if (!ended) {
    finishwindowpieces(st, true, false);
  }
  zitem* tail = head;
  zitem* out = head;
  zitem* it;
  for (popclipitem(st, &it); it != nullptr; popclipitem(st, &it)) emit(&out, &tail, it);
  *list = out;
  st->piececlass = savedclass;
  st->clipmode = savedmode;
  st->level = savedlevel;
  st->startlevel = savedstart;
}

void cliplisttobox(const zclipstate* st, zitem** list) { *list = cliplist(*list, &st->window); }

void clipitemsinbox(const zsize_tag* rect, zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // keepdepth is the depth of the outermost section whose contents pass through unclipped, 0
  // outside one. Sections nested in it do not change it, and its own end marker clears it.
  int depth = 0, keepdepth = 0;
  zitem* it = *list;
  while (it != nullptr) {
    zitem* next = it->next;
    it->next = nullptr;
    if (it->type == ITEM_SECTION) {
      ++depth;
      if (keepdepth == 0 && ashdr(it)->typecode >= 1000 && assection(it)->u.sub.strokecode > 9) keepdepth = depth;
      emit(&out, &tail, it);
    } else if (it->type == ITEM_SECEND) {
      if (depth == keepdepth) keepdepth = 0;
      --depth;
      emit(&out, &tail, it);
    } else if (isgeom(it) && keepdepth == 0) {
      zitem* pieces = nullptr;
      iclipitem_impl(it, rect, &pieces);
      appendlist(&out, &tail, pieces);
    } else {
      emit(&out, &tail, it);
    }
    it = next;
  }
  *list = out;
}

zitem* keepdeepsections(int16_t classcode, zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  int depth = 0, keepdepth = 0;
  zitem* it = *list;
  while (it != nullptr) {
    zitem* next = it->next;
    it->next = nullptr;
    // Taken before the end marker clears keepdepth, so the end of a kept section is kept with it.
    // Only the outermost kept section gets the new class and stroke code; nested ones stay as they
    // are.
    bool keep = keepdepth != 0;
    if (it->type == ITEM_SECTION) {
      ++depth;
      if (keepdepth == 0 && assection(it)->u.sub.strokecode >= 10) {
        keepdepth = depth;
        assection(it)->u.sub.strokecode = 10;
        ashdr(it)->typecode = classcode;
        keep = true;
      }
    } else if (it->type == ITEM_SECEND) {
      if (depth == keepdepth) keepdepth = 0;
      --depth;
    }
    if (keep) {
      emit(&out, &tail, it);
    } else {
      ideleteitem_impl(&it);
    }
    it = next;
  }
  *list = out;
  return out;
}

zitem* clipintopieces(zdoc_tag* doc, const ztransform_tag* transform, const zsize_tag* rect,
                      const zitem* items) {
  zclipstate st{};
  startwindowclip(&st, rect, 1000, 10);
  zitem* moved = nullptr;
  zitem* movedtail = nullptr;
  zitem* pieces = nullptr;
  zitem* piecestail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    itranspitem_impl(transform, c);
    // Two moved copies are needed: one is cut at the window, the other stays whole for the inside
    // test. The caller's items are left untouched.
    zitem* again = icopyitem_impl(c);
    emit(&moved, &movedtail, c);
    zitem* out = nullptr;
    iclipitem_impl(again, rect, &out);
    // A code below 98 keeps finishwindowpieces from discarding the pieces as frames.
    for (zitem* p = out; p != nullptr; p = p->next) ashdr(p)->typecode = 14;
    appendlist(&pieces, &piecestail, out);
  }
  zitem* result = nullptr;
  zitemtree* movedtree = nullptr;
  if (moved != nullptr) treeadditems(doc, moved, 1, &movedtree);
  if (pieces == nullptr) {
    // Nothing was cut, so the window lies wholly inside or wholly outside the outline: inside
    // gives the full rectangle, outside gives null.
    const zcoord_tag c{(rect->xmin + rect->xmax) * 0.5f, (rect->ymin + rect->ymax) * 0.5f};
    if (movedtree != nullptr && pointinloop(&c, movedtree, 0.005f) == 1)
      result = makerectitems(rect->xmin, rect->ymin, rect->xmax, rect->ymax, 14);
    if (result == nullptr) {
      ideletetree_impl(&movedtree);
      return nullptr;
    }
  }
  zitem* head = newsectionitem();
  std::memcpy(assection(head)->name, "TEST      ", 10);
  ashdr(head)->typecode = 1000;
  assection(head)->u.sub.strokecode = 10;
  zitem* tail = head;
  if (pieces != nullptr) {
    // Lets windowinsection see the outline while the pieces are closed, so the tree may be deleted
    // only after clipitemlistpieces has returned.
    st.windowsection = movedtree;
    zitem* list = head;
    zitem* ptail = nullptr;
    list->next = pieces;
    ptail = lastof(pieces);
    ptail->next = endmarker();
    clipitemlistpieces(&st, &list);
    head = list;
    tail = lastof(head);
  } else {
    appendlist(&head, &tail, result);
    emit(&head, &tail, endmarker());
  }
  ideletetree_impl(&movedtree);
  return head;
}

// Frees only the nodes lying in the pool; buildpieces has returned its nodes there by the time it
// ends.
void freeborderpaths() {
  while (freenodes != nullptr) {
    zborderpath* n = freenodes;
    freenodes = n->next;
    delete n;
  }
}
