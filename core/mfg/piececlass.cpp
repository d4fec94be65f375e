// Classification of the pieces of two cut loop sets against each other, the
// choice of pieces by the Boolean operation, and the general path of a
// combination of two loops.
#include <cmath>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/crossings.h"
#include "core/mfg/looppools.h"
#include "core/mfg/loops.h"
#include "core/mfg/pieces.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Tolerance for joining ends and for most of the point tests against the trees.
constexpr float kTol = 0.005f;

// Free list of run records, linked through next. Records here hold stale fields until newpiecerun
// clears them.
zpiecerun* grunpool = nullptr;

// Compares per axis, so a diagonal gap can be a little longer than kTol: offsets of 0.004 and
// 0.004 still join.
bool joinpt(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// classifypieces takes 0 as undecided and tries another point; the nonzero answers are compared
// with the piece classes.
int16_t test(zcoord_tag p, zitemtree* tree, float tol) { return pointinloop(&p, tree, tol); }

bool degenerate(const zitem* it) {
  if (it->type == ITEM_LINE) return asline(it)->geom.length < kTol;
  if (it->type != ITEM_BEZIER) return false;
  const zcoord_tag* p = asbezier(it)->p;
  return joinpt(p[0], p[1]) && joinpt(p[0], p[2]) && joinpt(p[0], p[3]);
}

// The item number doubles as the piece's class during the operation, so the real number is lost.
// classifypieces writes it and selectpieces reads it.
uint16_t& classof(zitem* it) { return ashdr(it)->itemnum; }

void unmark(zitem* it) {
  zitemhdr* h = ashdr(it);
  // The doubled bridge code is exempt, since taking the mark off it would turn it into another
  // code.
  if (h->typecode >= kLoopMark && h->typecode != kDoubledBridgeCode) h->typecode = static_cast<int16_t>(h->typecode - kLoopMark);
}

bool ismarked(const zitem* it) {
  const int16_t c = ashdr(const_cast<zitem*>(it))->typecode;
  return c >= kLoopMark && c != kDoubledBridgeCode;
}

// Reverses the items and swaps the stored ends together; joining relies on start and end matching
// the items.
void finishrun(zpiecerun* run, bool reverse) {
  if (!reverse) return;
  reverseitemlist(&run->items);
  const zcoord_tag s = run->start;
  run->start = run->end;
  run->end = s;
}

}  // namespace

zpiecerun* newpiecerun() {
  zpiecerun* r = grunpool;
  if (r != nullptr) grunpool = r->next;
  else r = new zpiecerun;
  *r = zpiecerun{};
  return r;
}

// Recycles the record but not its items. The caller must have moved or deleted them first, as
// newpiecerun clears the pointer.
void freepiecerun(zpiecerun* run) {
  if (run == nullptr) return;
  run->next = grunpool;
  grunpool = run;
}

void freepieceruns(zpiecerun** list) {
  zpiecerun* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    // Read first, because freepiecerun reuses next for the pool.
    zpiecerun* next = r->next;
    idelitemlist_impl(&r->items);
    freepiecerun(r);
    r = next;
  }
}

void freepiecerunpool() {
  while (grunpool != nullptr) {
    zpiecerun* next = grunpool->next;
    delete grunpool;
    grunpool = next;
  }
}

// Tells whether the probe from p to q crosses exactly two straight items running in opposite
// directions, as the two sides of a cut of no width do. An arc on the way rules it out.
bool isslit(zitemtree* tree, zcoord_tag p, zcoord_tag q) {
  zlineitem* probe = newlineitem(&p, &q);
  zsize_tag box{std::fmin(p.x, q.x) - kTol, std::fmax(p.x, q.x) + kTol, std::fmin(p.y, q.y) - kTol,
                std::fmax(p.y, q.y) + kTol};
  int found = 0;
  bool arc = false;
  zcoord_tag dirs[2]{};
  std::vector<zitemtree*> stack;
  if (tree != nullptr) stack.push_back(tree);
  while (!stack.empty() && !arc) {
    zitemtree* n = stack.back();
    stack.pop_back();
    const zsize_tag& e = n->extent;
    if (e.xmax < box.xmin || e.xmin > box.xmax || e.ymax < box.ymin || e.ymin > box.ymax) continue;
    if (n->kind != TREE_LEAF) {
      if (n->right != nullptr) stack.push_back(n->right);
      if (n->left != nullptr) stack.push_back(n->left);
      continue;
    }
    zitem* it = n->item;
    if (it == nullptr || it->type != ITEM_LINE) continue;
    intentry table[kMaxIntEntries];
    int16_t count = 0;
    intitems(probe, it, kTol, &count, table);
    if (count <= 0) continue;
    const zgeomline& g = asline(it)->geom;
    // Straight items carry a negative radius, so zero or more means an arc.
    if (g.radius >= 0.0f) {
      arc = true;
      break;
    }
    if (found < 2 && g.length > 0.0f)
      dirs[found] = {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
    ++found;
  }
  zitem* pr = probe;
  ideleteitem_impl(&pr);
  // Opposite unit directions add up to zero: (1, 0) and (-1, 0) pass, while two parallel lines
  // running the same way give (2, 0) and fail.
  return !arc && found == 2 && std::fabs(dirs[0].x + dirs[1].x) <= 1e-5f && std::fabs(dirs[0].y + dirs[1].y) <= 1e-5f;
}

// Gives each piece its class against the tree by testing start, end and, if still needed, the
// middle. The verdict at one piece's end is handed to the next piece when the two join, which
// saves a test. With keepinside the classes already stored in the items take part, so they must
// have been set before.
void classifypieces(zitemtree* tree, bool keepinside, zitem* list) {
  if (list == nullptr) return;
  zitem* last = nullptr;
  // The list is taken as a loop: the last piece's end stands before the first piece's start.
  lastitem(list, &last);
  zcoord_tag prevend;
  itemendpt(last, &prevend);
  int16_t e = test(prevend, tree, kTol);
  for (zitem* p = list; p != nullptr; p = p->next) {
    zcoord_tag s, en;
    itemstartpt(p, &s);
    itemendpt(p, &en);
    const bool joins = joinpt(s, prevend);
    prevend = en;
    if (degenerate(p)) {
      // Too short for a direction. Below 0.0005 selectpieces passes over it without breaking a
      // run; otherwise it counts as a boundary piece.
      classof(p) = pointdistance(s, en) < 0.0005f ? kPieceZeroLength : kPieceOnBoundary;
      if (!joins) e = test(en, tree, kTol);
      if (!keepinside) unmark(p);
      continue;
    }
    if (ashdr(p)->typecode == kDoubledBridgeCode) {
      // Doubled bridges get their own class without a side test, but the verdict at the end is
      // still needed by the next piece.
      e = test(en, tree, kTol);
      classof(p) = kPieceDoubledBridge;
      continue;
    }
    int16_t c = joins ? e : test(s, tree, kTol);
    bool decided = false;
    // An unmarked piece with a decided start takes that verdict for its whole length, and the
    // verdict is also passed on as the one at its end.
    if (!ismarked(p) && c != 0) {
      e = c;
      decided = true;
    }
    if (!decided) {
      const int16_t w = test(en, tree, ismarked(p) && c != 0 ? kTol : 0.0075f);
      e = w;
      unmark(p);
      // Start and end must not contradict each other. Start 0 and end 2 give 2, start 1 and end 1
      // give 1, but start 1 and end 2, or any end of 0, give 0 and leave the decision to the
      // middle.
      if (w == 0) c = 0;
      else if (w != c) c = c == 0 ? w : 0;
      if (keepinside) {
        if (c != 0) decided = true;
        else if (classof(p) == kPieceInside) {
          c = 1;
          decided = true;
        }
      } else if (c != 0) {
        decided = true;
      }
    }
    if (!decided) {
      zcurveseg seg;
      itemgeom(p, &seg);
      zcoord_tag m;
      curvepoint(&seg, 0.5f, &m);
      c = test(m, tree, kTol);
      // The middle lies on the loop as well. Points 0.01 to either side are tried if they straddle
      // a slit: for a piece from (0,0) to (10,0) these are (5,0.01) and (5,-0.01). Where both get
      // the same answer, the piece takes it.
      if (c == 0 && p->type == ITEM_LINE) {
        const float chord = pointdistance(s, en);
        if (chord > 0.0f) {
          const float nx = (s.y - en.y) / chord, ny = (en.x - s.x) / chord;
          const zcoord_tag a{m.x + 0.01f * nx, m.y + 0.01f * ny}, b{m.x - 0.01f * nx, m.y - 0.01f * ny};
          if (isslit(tree, a, b)) {
            const int16_t ca = test(a, tree, kTol), cb = test(b, tree, kTol);
            if (ca == cb) c = ca;
          }
        }
      }
    }
    // With keepinside an earlier class gives way only to a verdict of 1, or if it was outside; an
    // earlier boundary class is not replaced by 0 or 2.
    if (!keepinside || c == 1 || classof(p) == kPieceOutside) classof(p) = static_cast<uint16_t>(c);
  }
}

// Copies the wanted and the boundary pieces into runs and appends them to the two lists; the
// source list is not changed. Pieces of other classes end a run.
void selectpieces(zitem* list, int wanted, bool reverse, zpiecerun** kept, zpiecerun** boundary) {
  zpiecerun* local = nullptr;
  zpiecerun* run = nullptr;
  int runclass = 0;
  // Class of the previous piece; the start value matches none, so the first piece opens a run.
  int b = 99;
  // The lists grow at their ends, found once.
  zpiecerun** keptend = kept;
  while (*keptend != nullptr) keptend = &(*keptend)->next;
  zpiecerun** localend = &local;
  auto addto = [](zpiecerun**& end, zpiecerun* r) {
    r->next = nullptr;
    *end = r;
    end = &r->next;
  };
  auto finish = [&]() {
    if (run == nullptr) return;
    // Boundary runs turn with the kept ones, so that a loop can go on
    // along them in its own direction.
    finishrun(run, reverse);
    if (runclass == wanted) addto(keptend, run);
    else addto(localend, run);
    run = nullptr;
  };
  zitem* runtail = nullptr;
  for (zitem* p = list; p != nullptr; p = p->next) {
    const int c = classof(p);
    if (c == kPieceOnBoundary || c == wanted) {
      zitem* copy = icopyitem_impl(p);
      zcoord_tag s, e;
      itemstartpt(copy, &s);
      itemendpt(copy, &e);
      if (run != nullptr && c == b && joinpt(s, run->end)) {
        runtail->next = copy;
      } else {
        finish();
        run = newpiecerun();
        run->items = copy;
        run->start = s;
        runclass = c;
      }
      runtail = copy;
      run->end = e;
    }
    // Zero-length pieces leave the previous class standing, so the pieces on both sides of one can
    // stay in the same run.
    if (c != kPieceZeroLength) b = c;
  }
  finish();
  zpiecerun** boundaryend = boundary;
  while (*boundaryend != nullptr) boundaryend = &(*boundaryend)->next;
  // Boundary runs that close are joined into one run.
  while (local != nullptr) {
    zpiecerun* first = local;
    local = first->next;
    first->next = nullptr;
    std::vector<zpiecerun*> path{first};
    zcoord_tag at = first->end;
    bool closed = joinpt(at, first->start);
    while (!closed) {
      zpiecerun** link = &local;
      while (*link != nullptr && !joinpt((*link)->start, at)) link = &(*link)->next;
      // Nothing starts at this end. The runs gathered so far are then handed on separately, not
      // joined.
      if (*link == nullptr) break;
      zpiecerun* r = *link;
      *link = r->next;
      r->next = nullptr;
      path.push_back(r);
      at = r->end;
      closed = joinpt(at, first->start);
    }
    if (closed && path.size() > 1) {
      zitem* tail = nullptr;
      lastitem(first->items, &tail);
      for (size_t k = 1; k < path.size(); ++k) {
        tail->next = path[k]->items;
        lastitem(path[k]->items, &tail);
        first->end = path[k]->end;
        // Its items now belong to the first run; only the record goes back to the pool.
        freepiecerun(path[k]);
      }
      addto(boundaryend, first);
    } else {
      for (zpiecerun* r : path) addto(boundaryend, r);
    }
  }
}

// Cuts both loop sets at their crossings, classes the pieces of each against the other, and chains
// the chosen ones into new loops. List a is copied, but b is worked on directly and btree is
// released here, so the caller must not use either afterwards. A null btree is built from b.
void combinelooplists(zitem* a, zitem* b, zitemtree* btree, int mode, zholesec** out) {
  *out = nullptr;
  zitem* tail = nullptr;
  zitem* acopy = icopyitemlist_impl(a, &tail);
  zitemtree* atree = nullptr;
  buildlooptree(&acopy, &atree);
  if (btree == nullptr) buildlooptree(&b, &btree);
  markretracedbridges(acopy);
  markretracedbridges(b);
  intersecttreesdefault(atree, btree);
  // The tree goes before the list is altered and is built again from the result, so that its
  // leaves match the pieces to be classed.
  releasetree(&atree);
  straightenbeziers(&acopy);
  buildlooptree(&acopy, &atree);
  releasetree(&btree);
  straightenbeziers(&b);
  buildlooptree(&b, &btree);
  classifypieces(btree, false, acopy);
  classifypieces(atree, false, b);
  zpiecerun* kept = nullptr;
  zpiecerun* boundary = nullptr;
  // Mode 0 keeps class 1 of both sets. Mode 1 keeps class 2 of a and class 1 of b reversed, which
  // cuts b out of a; mode 2 swaps the roles. Mode 3 keeps class 2 of both, both reversed.
  selectpieces(acopy, (mode & 1) + 1, mode > 1, &kept, &boundary);
  selectpieces(b, mode < 2 ? 1 : 2, (mode & 1) != 0, &kept, &boundary);
  // The runs hold copies, so the trees can go before the chaining.
  ideletetree_impl(&atree);
  ideletetree_impl(&btree);
  chainpieces(kept, boundary, true, true, out);
}
