// Loop records: their pool, the nesting of loops into outer loops and holes,
// and the splitting and filtering of record lists by how their items join.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kJoin = 0.005f;

zcoord_tag startof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.startx, asline(it)->geom.starty};
  return asbezier(it)->p[0];
}

zcoord_tag endof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.endx, asline(it)->geom.endy};
  return asbezier(it)->p[3];
}

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kJoin && std::fabs(a.y - b.y) <= kJoin; }

void listextent(const zholesec* rec, zsize_tag* e) {
  if (rec->tree != nullptr) {
    *e = rec->tree->extent;
    return;
  }
  clearextent(e);
  for (const zitem* i = rec->items; i != nullptr; i = i->next) {
    zsize_tag b;
    itemextent(nullptr, i, 1, &b);
    if (b.xmin < UNSETEXTENT) unionextent(&b, e);
  }
}

// The point of the item with the greatest x: its ends, and where an arc or
// a Bezier turns back in x.
void rightmostofitem(const zitem* it, zcoord_tag* best) {
  auto take = [&](zcoord_tag p) {
    if (p.x > best->x) *best = p;
  };
  take(startof(it));
  take(endof(it));
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    if (g.radius <= 0.0f) return;
    // The arc passes the angle 0 of its circle when the swept range holds it.
    const double a0 = std::atan2(static_cast<double>(g.starty - g.centrey), static_cast<double>(g.startx - g.centrex));
    const double sweep = g.sweep;
    const double twopi = 2.0 * std::numbers::pi;
    double from = sweep >= 0.0 ? a0 : a0 + sweep;
    const double span = std::fabs(sweep);
    from = std::fmod(from, twopi);
    if (from < 0.0) from += twopi;
    if (from + span >= twopi || from == 0.0) take({g.centrex + g.radius, g.centrey});
    return;
  }
  const zcoord_tag* p = asbezier(it)->p;
  // x'(t) = 3[(1-t)^2 (p1-p0) + 2(1-t)t (p2-p1) + t^2 (p3-p2)]: a quadratic.
  const double d0 = p[1].x - p[0].x, d1 = p[2].x - p[1].x, d2 = p[3].x - p[2].x;
  const double a = d0 - 2.0 * d1 + d2, b = 2.0 * (d1 - d0), c = d0;
  double roots[2];
  int n = 0;
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) roots[n++] = -c / b;
  } else {
    const double disc = b * b - 4.0 * a * c;
    if (disc >= 0.0) {
      const double s = std::sqrt(disc);
      roots[n++] = (-b + s) / (2.0 * a);
      roots[n++] = (-b - s) / (2.0 * a);
    }
  }
  for (int k = 0; k < n; ++k) {
    const double t = roots[k];
    if (t <= 0.0 || t >= 1.0) continue;
    const double u = 1.0 - t;
    const double x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
    const double y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
    take({static_cast<float>(x), static_cast<float>(y)});
  }
}

bool rightmostpoint(const zholesec* rec, zcoord_tag* point) {
  if (rec->items == nullptr) {
    setmsg("WILNON");
    return false;
  }
  zcoord_tag best{-1e30f, 0.0f};
  for (const zitem* i = rec->items; i != nullptr; i = i->next) rightmostofitem(i, &best);
  *point = best;
  return true;
}

int16_t testpoint(zcoord_tag p, zholesec* rec) {
  float total = 0.0f;
  uint8_t broken = 0;
  const int16_t r = pointinlooptest(&p, rec->tree, kJoin, &total, &broken);
  // The test links the items in tree order, which is their order.
  if (rec->tree != nullptr) gettreeitems(rec->tree, &rec->items);
  return r;
}

void setclassbyarea(zholesec* rec) { rec->cls = calcchainarea(rec->items) >= 0.0f ? 1 : 2; }

void reverserecord(zholesec* rec) {
  releasetree(&rec->tree);
  reverseitemlist(&rec->items);
  rec->cls = static_cast<int16_t>(3 - rec->cls);
  rebuildholesectree(rec);
}

bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// A loop waiting to be nested, with its extent and signed area (neither
// changes while it waits).
struct zwaiting {
  zholesec* rec;
  zsize_tag ext;
  float area;
};

bool extentwithin(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin > b.xmin - kJoin && a.xmax < b.xmax + kJoin && a.ymin > b.ymin - kJoin && a.ymax < b.ymax + kJoin;
}

// The loop with the greatest x-maximum; one within 0.005 of the best so far
// takes its place only when their extents overlap and its area is greater.
size_t findoutermost(const std::vector<zwaiting>& list) {
  size_t best = 0;
  for (size_t k = 1; k < list.size(); ++k) {
    const float d = list[k].ext.xmax - list[best].ext.xmax;
    if (d > kJoin) {
      best = k;
    } else if (std::fabs(d) <= kJoin && strictoverlap(list[k].ext, list[best].ext) && list[k].area > list[best].area) {
      best = k;
    }
  }
  return best;
}

}  // namespace

// ---------------------------------------------------------------- records

zholesec* allocholesec() {
  auto* rec = new zholesec;
  std::memset(static_cast<void*>(rec), 0, sizeof *rec);
  return rec;
}

zholesec* copyholesec(const zholesec* from) {
  zholesec* rec = allocholesec();
  rec->section = from->section;
  std::memcpy(rec->sectionname, from->sectionname, sizeof rec->sectionname);
  rec->sectionclass = from->sectionclass;
  rec->cls = from->cls;
  rec->nesting = from->nesting;
  rec->depth = from->depth;
  rec->stroke = from->stroke;
  return rec;
}

void releaseholesec(zholesec* rec) {
  if (rec == nullptr) return;
  if (rec->tree != nullptr) ideletetree_impl(&rec->tree);
  else idelitemlist_impl(&rec->items);
  delete rec;
}

void releaseholeseclist(zholesec** list) {
  zholesec* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    releaseholesec(r);
    r = next;
  }
}

void rebuildholesectree(zholesec* rec) {
  releasetree(&rec->tree);
  if (rec->items == nullptr) return;
  treeadditems(nullptr, rec->items, 0, &rec->tree);
  gettreeitems(rec->tree, &rec->items);
}

// ---------------------------------------------------------------- nesting

bool loopinsideloop(zholesec* a, zholesec* b) {
  zsize_tag ea, eb;
  listextent(a, &ea);
  listextent(b, &eb);
  if (!(ea.xmin > eb.xmin - kJoin && ea.xmax < eb.xmax + kJoin && ea.ymin > eb.ymin - kJoin &&
        ea.ymax < eb.ymax + kJoin))
    return false;
  if (a->items == nullptr) return false;
  const int16_t first = testpoint(startof(a->items), b);
  if (first == 2 || first == 3) return false;
  zcoord_tag r;
  if (!rightmostpoint(a, &r)) return false;
  const int16_t right = testpoint(r, b);
  if (right == 1) return true;
  if (right == 2) return false;
  if (first == 1) return true;
  for (const zitem* i = a->items; i != nullptr; i = i->next) {
    const int16_t t = testpoint(endof(i), b);
    if (t != 0) return t == 1;
  }
  return false;
}

void nestloops(int bridge, zholesec** list, int16_t* counter) {
  if (bridge != 0) {
    // Bridging cuts chains at their opening points: not available yet.
    setmsg("NOTIMP");
    return;
  }
  std::vector<zwaiting> rest;
  for (zholesec* r = *list; r != nullptr; r = r->next) {
    if (r->tree == nullptr) rebuildholesectree(r);
    setclassbyarea(r);
    zwaiting w{r, {}, calcchainarea(r->items)};
    listextent(r, &w.ext);
    rest.push_back(w);
  }
  std::vector<std::vector<zholesec*>> groups;
  std::vector<zwaiting> inner;
  std::vector<zwaiting> remaining;
  std::vector<zwaiting> deeper;
  while (!rest.empty() && msgok()) {
    const size_t o = findoutermost(rest);
    const zwaiting outer = rest[o];
    inner.clear();
    remaining.clear();
    for (size_t k = 0; k < rest.size(); ++k) {
      if (k == o) continue;
      if (extentwithin(rest[k].ext, outer.ext) && loopinsideloop(rest[k].rec, outer.rec)) inner.push_back(rest[k]);
      else remaining.push_back(rest[k]);
    }
    std::vector<zholesec*> holes;
    deeper.clear();
    for (const zwaiting& l : inner) {
      const int16_t ln = l.rec->nesting, on = outer.rec->nesting;
      bool down = ln > 0 && on > 0 && ln != on;
      for (const zwaiting& m : inner) {
        if (down) break;
        if (m.rec != l.rec && extentwithin(l.ext, m.ext) && loopinsideloop(l.rec, m.rec)) down = true;
      }
      if (down) deeper.push_back(l);
      else holes.push_back(l.rec);
    }
    for (zholesec* h : holes) {
      if (*counter < 32767) ++*counter;
      h->depth = static_cast<int32_t>(*counter) * 1000;
    }
    for (const zwaiting& d : deeper) {
      if (*counter < 32767) ++*counter;
      d.rec->depth = static_cast<int32_t>(*counter) * 1000;
      remaining.push_back(d);
    }
    if (outer.rec->cls == 2) reverserecord(outer.rec);
    std::vector<zholesec*> group{outer.rec};
    for (zholesec* h : holes) {
      if (h->cls == 1) reverserecord(h);
      h->nesting = static_cast<int16_t>(h->nesting % 1000);
      group.push_back(h);
    }
    groups.push_back(std::move(group));
    rest.swap(remaining);
  }
  // Each outermost loop found goes to the front, its holes behind it.
  zholesec* head = nullptr;
  zholesec** tail = &head;
  for (size_t g = groups.size(); g-- > 0;) {
    for (zholesec* r : groups[g]) {
      *tail = r;
      tail = &r->next;
    }
  }
  // Loops left by a failure keep their place after the sorted ones.
  for (const zwaiting& w : rest) {
    *tail = w.rec;
    tail = &w.rec->next;
  }
  *tail = nullptr;
  *list = head;
}

// ---------------------------------------------------------------- runs

void splitcontinuousruns(zholesec** list, int* count) {
  int n = 0;
  for (zholesec* rec = *list; rec != nullptr;) {
    if (rec->tree != nullptr) {
      gettreeitems(rec->tree, &rec->items);
      releasetree(&rec->tree);
    }
    zholesec* last = rec;
    zholesec* after = rec->next;
    zitem* item = rec->items;
    zitem* runfirst = item;
    zholesec* current = rec;
    while (item != nullptr) {
      zitem* next = item->next;
      if (next == nullptr) break;
      const bool closed = near(endof(item), startof(runfirst)) && item != runfirst;
      if (closed || !near(startof(next), endof(item))) {
        item->next = nullptr;
        zholesec* fresh = copyholesec(rec);
        fresh->items = next;
        current->next = fresh;
        current = fresh;
        last = fresh;
        runfirst = next;
      }
      item = next;
    }
    last->next = after;
    for (zholesec* r = rec; r != after; r = r->next) ++n;
    rec = after;
  }
  if (count != nullptr) *count = n;
}

void keepclosedrecords(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* rec = *link;
    if (rec->tree != nullptr) gettreeitems(rec->tree, &rec->items);
    bool closed = rec->items != nullptr;
    const zitem* last = rec->items;
    for (const zitem* i = rec->items; closed && i != nullptr && i->next != nullptr; i = i->next) {
      closed = near(startof(i->next), endof(i));
      last = i->next;
    }
    if (closed) closed = near(endof(last), startof(rec->items));
    if (closed) {
      link = &rec->next;
    } else {
      *link = rec->next;
      releaseholesec(rec);
    }
  }
}

void removeemptyrecords(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* rec = *link;
    if (rec->items != nullptr) {
      link = &rec->next;
    } else {
      *link = rec->next;
      releaseholesec(rec);
    }
  }
}
