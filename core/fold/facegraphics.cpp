/*
 * Tidies the drawings laid on 3D faces and turns them into coloured sections. Long drawings are
 * split into connected runs and thinned; items that retrace an outline or a loop are found by
 * measuring from their middle to the nearest line, and removed. Loops are sorted into outer loops,
 * holes and cut pieces, and colours become codes from 1000 up that the section walk writes into
 * its references. Lists passed by address are relinked in place and dropped items are freed, so a
 * caller must not keep pointers to single items across these calls.
 */
#include "core/fold/facegraphics.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/outlinerebuild.h"
#include "core/fold/triangulate.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/primitives.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/dimdraw.h"
#include "core/model/sectiontree.h"

namespace {

// Direction matters: the end of a must meet the start of b, so a neighbour stored the other way
// round breaks a run.
bool joined(const zitem* a, const zitem* b) {
  zcoord_tag e{}, s{};
  itemendpt(a, &e);
  itemstartpt(b, &s);
  return std::fabs(e.x - s.x) < 0.005f && std::fabs(e.y - s.y) < 0.005f;
}

bool straight(const zitem* it) { return it->type == ITEM_LINE && asline(it)->geom.radius < 0.0f; }

double segdist(double px, double py, const zgeomline& g) {
  if (g.radius > 0.0f) {
    // Off the arc's own sweep the nearest point is one of its ends, not the
    // rest of its circle.
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    // The angle is measured from the arc's start and wrapped into the direction of its sweep. For
    // a sweep of 90 degrees, a point 10 degrees before the start reads as 350, beyond the sweep,
    // so the nearer end is taken.
    double a = std::atan2(py - g.centrey, px - g.centrex) - a0;
    const double full = 6.283185307179586;
    if (g.sweep >= 0.0f) {
      while (a < 0.0) a += full;
    } else {
      while (a > 0.0) a -= full;
    }
    if (std::fabs(a) <= std::fabs(static_cast<double>(g.sweep)))
      return std::fabs(std::hypot(px - g.centrex, py - g.centrey) - g.radius);
    return std::fmin(planardist(px - g.startx, py - g.starty), planardist(px - g.endx, py - g.endy));
  }
  const double dx = g.endx - g.startx, dy = g.endy - g.starty;
  const double l2 = dx * dx + dy * dy;
  // Clamping keeps the nearest point between the ends; a line of no length is measured from its
  // start.
  double t = l2 > 0 ? ((px - g.startx) * dx + (py - g.starty) * dy) / l2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return planardist(px - (g.startx + t * dx), py - (g.starty + t * dy));
}

void midpoint(const zitem* it, double* x, double* y) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius > 0.0f) {
    // Half the signed sweep puts the middle on the arc itself, where the middle of its chord would
    // lie off it.
    const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
    *x = g.centrex + g.radius * std::cos(a);
    *y = g.centrey + g.radius * std::sin(a);
    return;
  }
  *x = (g.startx + g.endx) / 2.0;
  *y = (g.starty + g.endy) / 2.0;
}

}  // namespace

float arrowdrawsize(float size) { return size < 0.2f ? 0.2f : size; }

// Merges neighbouring straight lines in passes until one pass changes nothing. The first line of a
// pair takes over the second's end and the second is freed, so the head of the run stays valid.
// After a merge the same line is tried again with its new neighbour.
void thinrun(zitem** run) {
  for (bool merged = true; merged;) {
    merged = false;
    for (zitem* q = *run; q != nullptr && q->next != nullptr;) {
      zitem* r = q->next;
      // Arcs stay: two arcs whose joint lies on the chord can still bow far
      // from it (an S), which the chord would lose.
      if (!straight(q) || !straight(r)) {
        q = r;
        continue;
      }
      zgeomline& gq = asline(q)->geom;
      const zgeomline& gr = asline(r)->geom;
      const double c = gq.length, d = gr.length, e = c + d;
      // Each line must hold over 40 percent of the joint length, so 3 and 7 are left alone. The
      // joint must also lie within 0.4 and within 7 percent of the chord: 5 and 5 merge at 0.3
      // off, but 2 and 2 do not, as their limit is 0.28.
      if (c > 0.4 * e && d > 0.4 * e) {
        zgeomline chord{};
        chord.radius = -1.0f;
        chord.startx = gq.startx;
        chord.starty = gq.starty;
        chord.endx = gr.endx;
        chord.endy = gr.endy;
        const double l = segdist(gq.endx, gq.endy, chord);
        if (l < 0.4 && l < 0.07 * e) {
          gq.endx = gr.endx;
          gq.endy = gr.endy;
          calcitemlength(q);
          q->next = r->next;
          r->next = nullptr;
          idelitemlist_impl(&r);
          merged = true;
          continue;
        }
      }
      q = r;
    }
  }
}

// True means that the list was long enough to be worked on, not that a line was merged. Each run
// is cut loose before thinning so that no chord bridges a gap, then linked back in the old order.
bool thinlongoutline(zitem** graphics) {
  if (graphics == nullptr || countlist(*graphics) < 500) return false;
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  zitem* it = *graphics;
  *graphics = nullptr;
  while (it != nullptr) {
    zitem* run = it;
    zitem* last = it;
    while (last->next != nullptr && joined(last, last->next)) last = last->next;
    it = last->next;
    last->next = nullptr;
    thinrun(&run);
    if (outtail == nullptr) out = run;
    else outtail->next = run;
    for (outtail = run; outtail->next != nullptr; outtail = outtail->next) {
    }
  }
  *graphics = out;
  return true;
}

bool thinlongoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (face == nullptr) return false;
  zitem* items = face->graphicsitems;
  if (!thinlongoutline(&items)) return false;
  // The local pointer now holds the relinked list; the face lets go of it before the same items
  // are handed back.
  face->graphicsitems = nullptr;
  setfacegraphics(doc, design, face, items);
  return true;
}

bool dropoutlinegraphics(zitem** graphics, const zitem* outline) {
  if (graphics == nullptr || *graphics == nullptr || outline == nullptr) return false;
  // Connected groups: items whose ends meet within 0.005, in any order and
  // either direction, so that a drawing stored out of order still forms
  // one group.
  std::vector<zitem*> items;
  for (zitem* it = *graphics; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  std::vector<size_t> root(n);
  for (size_t i = 0; i < n; ++i) root[i] = i;
  // Follows the links to the group's representative and shortens the path on the way, so later
  // lookups are quicker.
  auto find = [&](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  std::vector<zcoord_tag> ends(2 * n);
  for (size_t i = 0; i < n; ++i) {
    ends[2 * i] = itemstartpoint(items[i]);
    itemendpt(items[i], &ends[2 * i + 1]);
  }
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          const zcoord_tag p = ends[2 * i + a], q = ends[2 * j + b];
          if (std::fabs(p.x - q.x) < 0.005f && std::fabs(p.y - q.y) < 0.005f) root[find(i)] = find(j);
        }
  // A group stays when any of its items lies off the outline.
  std::vector<char> off(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const zitem* a = items[i];
    // An item that is not a line counts as off the outline and so keeps its whole group. A line is
    // judged by its middle alone, with a tolerance of 0.2; an outline without lines leaves the
    // distance at 1e300, and everything stays.
    bool far = a->type != ITEM_LINE;
    if (!far) {
      double x = 0, y = 0;
      midpoint(a, &x, &y);
      double best = 1e300;
      for (const zitem* o = outline; o != nullptr; o = o->next)
        if (o->type == ITEM_LINE) best = std::fmin(best, segdist(x, y, asline(o)->geom));
      far = !(best <= 0.2);
    }
    if (far) off[find(i)] = 1;
  }
  bool removed = false;
  for (size_t i = 0; i < n; ++i) removed = removed || off[find(i)] == 0;
  // Nothing has been relinked up to here, so a false answer leaves the list as it was.
  if (!removed) return false;
  zitem* keep = nullptr;
  zitem** tail = &keep;
  for (size_t i = 0; i < n; ++i) {
    zitem* it = items[i];
    it->next = nullptr;
    if (off[find(i)] != 0) {
      *tail = it;
      tail = &it->next;
    } else {
      idelitemlist_impl(&it);
    }
  }
  *graphics = keep;
  return true;
}

// The lowest byte is read as red, so 0x00FF00 is green and 0xFF0000 blue. The offset of 1000 puts
// the result in the range that the section walk recognises as a colour.
int16_t colourcode(zdoc_tag* doc, uint32_t colour) {
  float c = 0, m = 0, y = 0, k = 0;
  rgbtocmyk(static_cast<float>(colour & 0xFFu), static_cast<float>((colour >> 8) & 0xFFu),
            static_cast<float>((colour >> 16) & 0xFFu), &c, &m, &y, &k);
  return static_cast<int16_t>(1000 + igetcmykcolor_impl(doc, c, m, y, k));
}

namespace {

struct box {
  // The empty box is inside out, so it overlaps no ordinary box and the first point added sets all
  // four sides.
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  void add(zcoord_tag p) {
    x0 = std::fmin(x0, p.x);
    x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y);
    y1 = std::fmax(y1, p.y);
  }
  bool overlaps(const box& o, float m) const { return x0 <= o.x1 + m && o.x0 <= x1 + m && y0 <= o.y1 + m && o.y0 <= y1 + m; }
  float halfperimeter() const { return (x1 - x0) + (y1 - y0); }
};

zcoord_tag endpoint(const zitem* it) {
  zcoord_tag e{};
  itemendpt(it, &e);
  return e;
}

// The chain's extent, arcs' bulges included.
box boxof(const zitem* chain) {
  box b;
  if (chain == nullptr) return b;
  zsize_tag e{};
  itemlistextent(chain, &e);
  b.x0 = e.xmin;
  b.x1 = e.xmax;
  b.y0 = e.ymin;
  b.y1 = e.ymax;
  return b;
}

// Inside the closed chain, read along its arcs too.
bool insidechain(zcoord_tag q, const zitem* chain) { return chain != nullptr && pointinsidechain(chain, q); }

zcoord_tag insidepointof(const zitem* chain) {
  zcoord_tag p = itemstartpoint(chain);
  findinsidepointchain(chain, &p);
  return p;
}

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

void appendloop(zholesec** list, zholesec* rec) {
  rec->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = rec;
}

}  // namespace

// Frees each line whose middle lies within 0.005 of a line or arc of a loop, and gives that loop
// item code 1 in its place. The first loop that matches ends the search, so one item changes at
// most one loop.
bool dropcoincidentitems(zholesec* loops, zitem** items) {
  bool removed = false;
  for (zitem** slot = items; *slot != nullptr;) {
    zitem* it = *slot;
    bool drop = false;
    if (it->type == ITEM_LINE) {
      double mx = 0, my = 0;
      midpoint(it, &mx, &my);
      for (zholesec* l = loops; l != nullptr && !drop; l = l->next) {
        const box b = boxof(l->items);
        // The margin equals the match tolerance and the box includes the bulge of arcs, so this
        // quick test skips no loop that could match.
        if (mx < b.x0 - 0.005 || mx > b.x1 + 0.005 || my < b.y0 - 0.005 || my > b.y1 + 0.005) continue;
        zitem* nearest = nullptr;
        double best = 1e300;
        for (zitem* o = l->items; o != nullptr; o = o->next) {
          if (o->type != ITEM_LINE) continue;
          const double d = segdist(mx, my, asline(o)->geom);
          if (d < best) {
            best = d;
            nearest = o;
          }
        }
        if (nearest != nullptr && best <= 0.005) {
          asline(nearest)->typecode = 1;
          drop = true;
        }
      }
    }
    if (drop) {
      *slot = it->next;
      it->next = nullptr;
      idelitemlist_impl(&it);
      removed = true;
    } else {
      slot = &it->next;
    }
  }
  return removed;
}

// Works in two steps: loops lying inside a larger one move to the holes, then holes that touch a
// surrounding loop at two or more points are cut there into pieces. Records move between the lists
// without being copied.
void splittouchingholes(zholesec** loops, zholesec** holes, zholesec** pieces) {
  // Loops inside a larger loop are holes.
  for (zholesec** s = loops; *s != nullptr;) {
    zholesec* rec = *s;
    const box bs = boxof(rec->items);
    bool hole = false;
    for (zholesec* t = *loops; t != nullptr && !hole; t = t->next) {
      if (t == rec) continue;
      const box bt = boxof(t->items);
      // The container must be strictly larger, so two loops of equal size never count as holes of
      // each other.
      if (!bs.overlaps(bt, 0.0f) || !(bt.halfperimeter() > bs.halfperimeter())) continue;
      hole = insidechain(insidepointof(rec->items), t->items);
    }
    if (hole) {
      *s = rec->next;
      appendloop(holes, rec);
    } else {
      s = &rec->next;
    }
  }
  for (zholesec** s = holes; *s != nullptr;) {
    zholesec* h = *s;
    zitem* last = h->items;
    while (last != nullptr && last->next != nullptr) last = last->next;
    const bool closed = last != nullptr && near(endpoint(last), itemstartpoint(h->items));
    std::vector<zcoord_tag> meets;
    if (closed) {
      const box bh = boxof(h->items);
      const zcoord_tag inner = insidepointof(h->items);
      for (zholesec* k = *loops; k != nullptr; k = k->next) {
        if (!boxof(k->items).overlaps(bh, 0.005f) || !insidechain(inner, k->items)) continue;
        for (const zitem* a = h->items; a != nullptr; a = a->next) {
          // Testing just the end of each item covers every corner, because the start of a closed
          // chain is also the end of its last item.
          const zcoord_tag e = endpoint(a);
          for (const zitem* b = k->items; b != nullptr; b = b->next)
            if (near(e, itemstartpoint(b)) || near(e, endpoint(b))) {
              bool have = false;
              for (zcoord_tag m : meets) have = have || near(m, e);
              if (!have) meets.push_back(e);
              break;
            }
        }
      }
    }
    // A hole touching at one point, or at none, stays whole; open chains also end up here, as no
    // meeting points were gathered for them.
    if (meets.size() < 2) {
      s = &h->next;
      continue;
    }
    *s = h->next;
    // Cut the closed chain at the meeting points: each run from one meeting
    // point to the next is a piece (the run across the chain's start joined).
    std::vector<zitem*> runs;
    zitem* run = h->items;
    // The runs now own the items, so the record must let go of them before it is freed further
    // down.
    h->items = nullptr;
    zitem* it = run;
    while (it != nullptr) {
      zitem* next = it->next;
      bool cut = false;
      for (zcoord_tag m : meets) cut = cut || near(endpoint(it), m);
      if (cut || next == nullptr) {
        it->next = nullptr;
        runs.push_back(run);
        run = next;
      }
      it = next;
    }
    // The chain's start is no meeting point: its first run continues its last.
    bool startmeets = false;
    // Take a square A, B, C, D starting at A and touching at B and D. The walk yields A-B, B-C-D
    // and D-A; as A is no meeting point, A-B is hung behind D-A, which leaves the pieces D-A-B and
    // B-C-D.
    for (zcoord_tag m : meets) startmeets = startmeets || near(itemstartpoint(runs.front()), m);
    if (!startmeets && runs.size() > 1) {
      zitem* tail = runs.back();
      while (tail->next != nullptr) tail = tail->next;
      tail->next = runs.front();
      runs.front() = runs.back();
      runs.pop_back();
    }
    freeloop(&h);
    for (zitem* r : runs) {
      zholesec* piece = nullptr;
      newloop(&piece);
      piece->items = r;
      piece->cls = 3;
      appendloop(pieces, piece);
    }
  }
}

uint32_t viewcolour(const zview_tag* view, int number) {
  (void)view;
  // The screen's colours are those of the pen table; a number outside it
  // takes the view's drawing colour, pen 1.
  if (number < kFirstPen || number > kLastPen) number = 1;
  return static_cast<uint32_t>(pencolour(number)) & 0xFFFFFFu;
}

// Rewrites the code of the walk's current section in place. A section coded 908 or 909 makes the
// level just below it the one to be coloured; other sections are left alone unless they lie on
// that level, apart from 24 and 25, which become 8 anywhere.
void facegraphicscolour(zgraphicswalk* walk, zdoc_tag* doc, zview_tag* view) {
  if (walk == nullptr || walk->ref == nullptr) return;
  zsectionitem* ref = walk->ref;
  int16_t& r = ref->typecode;
  if (r == 24 || r == 25) {
    r = 8;
    return;
  }
  if (r == 908 || r == 909) {
    walk->interest = walk->level + 1;
    r = 0;
    return;
  }
  if (walk->level != walk->interest) return;
  if (ref->name[0] == 'L' || r == 1000) {
    const bool label = ref->name[0] == 'L';
    // Without a view, labels are green and the rest blue. With one, a label takes the pen named by
    // its own code, so that code must be read before it is overwritten.
    uint32_t colour = label ? 0x00FF00u : 0xFF0000u;
    if (view != nullptr) colour = viewcolour(view, label ? r : 20);
    r = colourcode(doc, colour);
    if (label && ref->include == 0) {
      ref->u.sub.strokecode = 1;
      ref->u.sub.strokewidth = 0.712f;
    }
    return;
  }
  // Reached just by sections that are neither labels nor coded 1000, so the colours assigned above
  // are not remembered here.
  if (r > 1000) walk->lastcolour = r;
}

namespace {

// Appends the items to the section, numbered on from the counter.
void additems(zdoc_tag* doc, zitem* items, zitemtree* section, int* number) {
  // Consumes the list, detaching each item before it is added. Types outside the range get no
  // number and do not advance the counter, which the caller keeps so that later calls carry on
  // from it.
  while (items != nullptr) {
    zitem* next = items->next;
    items->next = nullptr;
    if (items->type >= ITEM_LINE && items->type <= ITEM_FILEWIN)
      static_cast<zitemhdr*>(items)->itemnum = static_cast<uint16_t>((*number)++);
    additemnode(doc, items, section, nullptr);
    items = next;
  }
}

}  // namespace

// Consumes the list, leaving it empty, and gives each item a section of its own: A1 numbered 100,
// A2 numbered 200. An empty or null list yields the bare root.
zitemtree* makearrowsection(zdoc_tag* doc, int16_t colour, zitem** list) {
  zitemtree* root = newnamedtreenode("PARROWS");
  int n = 0;
  while (list != nullptr && *list != nullptr) {
    zitem* item = *list;
    *list = item->next;
    item->next = nullptr;
    ++n;
    float size = 0.2f;
    if (item->type == ITEM_ARROW) {
      zarrowitem* a = static_cast<zarrowitem*>(item);
      // Raises the size to at least 0.2 and keeps its sign: -0.1 becomes -0.2, while 0 becomes
      // 0.2.
      a->headsize = std::copysign(arrowdrawsize(std::fabs(a->headsize)), a->headsize == 0 ? 1.0f : a->headsize);
      size = std::fabs(a->headsize);
    }
    zitem* pieces = nullptr;
    plotitemgrouped(doc, nullptr, item, 1, colour, &pieces);
    idelitemlist_impl(&item);
    char name[16];
    std::snprintf(name, sizeof name, "A%d", n);
    zitemtree* section = newtreenode();
    addsectionnode(section, name, 100 * n, nullptr);
    int number = 29900;
    int heads = 0;
    zitem* collected = nullptr;
    zitem* tail = nullptr;
    zitemtree* head = nullptr;   // the open arrowhead section
    int headnumber = 29900;
    for (zitem* p = pieces; p != nullptr;) {
      zitem* next = p->next;
      p->next = nullptr;
      if (p->type == ITEM_SECTION) {
        // An arrowhead: a section of its own, filled or stroked.
        const zsectionitem* ref = static_cast<const zsectionitem*>(p);
        // Style 10 makes a section named F without a stroke width; a style below 10 makes one
        // named S as wide as the arrow size. Pieces up to the next end marker then go into it.
        const int16_t style = ref->u.sub.strokecode;
        head = newtreenode();
        addsectionnode(head, style == 10 ? "F" : "S", 100 * ++heads, section);
        head->header->classcode = colour;
        head->header->stroke = style;
        head->header->strokewidth = style < 10 ? size : 0.0f;
        head->header->parentnode = section;
        headnumber = 29900;
        idelitemlist_impl(&p);
      } else if (p->type == ITEM_SECEND) {
        // An end marker closes the open arrowhead if there is one. Otherwise it flushes the loose
        // pieces gathered so far into the arrow's own section.
        if (head != nullptr) {
          updateancestors(head);
          head = nullptr;
        } else {
          additems(doc, collected, section, &number);
          collected = tail = nullptr;
        }
        idelitemlist_impl(&p);
      } else if (head != nullptr) {
        additems(doc, p, head, &headnumber);
      } else {
        if (tail == nullptr) collected = p;
        else tail->next = p;
        tail = p;
      }
      p = next;
    }
    // Adds the loose pieces that no end marker followed.
    additems(doc, collected, section, &number);
    ijointree_impl(section, root);
    section->header->parentnode = root;
  }
  return root;
}
