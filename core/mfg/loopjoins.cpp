// Small cleanups of offset item lists: bridging gaps, dropping tiny arcs,
// retyping outer pieces, removing retracing pairs and bulging connectors.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/intersect.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kTol = 0.005f;

float gcutoffset = 0.0f;

zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[0];
  return {asline(i)->geom.startx, asline(i)->geom.starty};
}
zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[3];
  return {asline(i)->geom.endx, asline(i)->geom.endy};
}

bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// The midpoint: half way, half the sweep, or the curve at its middle.
zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

}  // namespace

void setcounterplatecutoffset(float cutoffset) { gcutoffset = cutoffset; }
float counterplatecutoffset() { return gcutoffset; }

void halvelargearcs(zitem* chain, float angle, float length) {
  for (zitem* i = chain; i != nullptr;) {
    if (i->type != ITEM_LINE) {
      i = i->next;
      continue;
    }
    zgeomline& g = asline(i)->geom;
    // Halves that cannot shrink any more (no finite sweep or length) are
    // let be, so that the cutting ends.
    if (g.radius <= 0 || asline(i)->typecode == 102 || !(std::fabs(g.sweep) > angle) || !(g.length > length) ||
        !std::isfinite(g.sweep) || !std::isfinite(g.length)) {
      i = i->next;
      continue;
    }
    zitem* half = halvearcitem(i);
    if (half == nullptr) return;
    half->next = i->next;
    i->next = half;
  }
}

void bridgegaps(int rulecode, zitem* list) {
  for (zitem* a = list; a != nullptr && a->next != nullptr; a = a->next) {
    if (a->type != ITEM_LINE) continue;
    const zcoord_tag e = endof(a), s = startof(a->next);
    if (same(e, s)) continue;
    zitem* gap = icopyitem_impl(a);
    setitembridges(nullptr, gap);
    zgeomline& g = asline(gap)->geom;
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.startx = e.x;
    g.starty = e.y;
    g.endx = s.x;
    g.endy = s.y;
    g.centrex = 0.5f * (e.x + s.x);
    g.centrey = 0.5f * (e.y + s.y);
    g.length = std::hypot(s.x - e.x, s.y - e.y);
    asline(gap)->typecode = static_cast<int16_t>(rulecode);
    gap->next = a->next;
    a->next = gap;
    a = gap;
  }
}

void removetinyarcs(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const int code = (*list)->type == ITEM_LINE ? asline(*list)->typecode : 0;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f && asline(i)->geom.radius < 0.2f) {
      *link = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      link = &i->next;
    }
  }
  bridgegaps(code, *list);
}

void markouterpieces(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode == 102) continue;
    asline(i)->typecode = 103;
    asline(i)->pointage = 4;
    asline(i)->bridgeset = 0;
  }
}

void removereversepairs(zitem** list) {
  if (list == nullptr) return;
  for (bool found = true; found;) {
    found = false;
    for (zitem** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zitem* a = *link;
      zitem* b = a->next;
      if (!same(startof(a), endof(b)) || !same(midof(a), midof(b))) continue;
      const bool whole = link == list && b->next == nullptr;
      if (whole && a->type == ITEM_LINE) {
        // One zero-length item at the pair's start stays.
        zitem* dot = icopyitem_impl(a);
        dot->next = nullptr;
        zgeomline& g = asline(dot)->geom;
        g.radius = -1.0f;
        g.sweep = 0.0f;
        g.endx = g.centrex = g.startx;
        g.endy = g.centrey = g.starty;
        g.length = 0.0f;
        idelitemlist_impl(list);
        *list = dot;
        return;
      }
      *link = b->next;
      a->next = nullptr;
      b->next = nullptr;
      ideleteitem_impl(&a);
      ideleteitem_impl(&b);
      found = true;
      break;
    }
  }
}

void bulgeline(zgeomline* line) {
  const float dx = line->endx - line->startx, dy = line->endy - line->starty;
  const float chord = std::hypot(dx, dy);
  if (chord <= 0.0f) return;
  const float h = 0.5f * gcutoffset;
  const float c = chord < h ? 9.0f * chord / gcutoffset + 0.5f : 5.0f;
  line->centrex = 0.5f * (line->startx + line->endx) - c * dy;
  line->centrey = 0.5f * (line->starty + line->endy) + c * dx;
  line->radius = std::hypot(line->startx - line->centrex, line->starty - line->centrey);
  line->sweep = 0.2f;
  fixarccentre(line);
}

namespace {

float chainlength(const zitem* list) {
  float total = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) total += asline(i)->geom.length;
  return total;
}

float distance(zcoord_tag a, zcoord_tag b) {
  return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y));
}

// A straight copy of the template (no bridges) from a to b.
zitem* straightcopy(const zitem* from, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  zgeomline& g = asline(c)->geom;
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.centrex = 0.5f * (a.x + b.x);
  g.centrey = 0.5f * (a.y + b.y);
  g.length = distance(a, b);
  return c;
}

void addgroup(zloopoffset* c, zitem* group) {
  if (c->groupcount >= c->groupspace) {
    const int32_t space = c->groupspace > 0 ? 2 * c->groupspace : 8;
    auto** grown = static_cast<zitem**>(std::realloc(c->groups, sizeof(zitem*) * static_cast<size_t>(space)));
    if (grown == nullptr) {
      idelitemlist_impl(&group);
      return;
    }
    c->groups = grown;
    c->groupspace = space;
  }
  c->groups[c->groupcount++] = group;
}

// The pieces rebuilt into loops (counter mode); none when no loop formed.
zitem* rebuiltloops(const zitem* pieces) {
  zitem* copy = icopyitemlist_impl(pieces, nullptr);
  zitemtree* tree = treeadditems(nullptr, copy, 0, nullptr);
  if (tree == nullptr) {
    idelitemlist_impl(&copy);
    return nullptr;
  }
  float gross = 0, net = 0;
  int32_t open = 0;
  zitem* gaps = nullptr;
  buildloops(3, kTol, tree, &gaps, &gross, &net, &open);
  idelitemlist_impl(&gaps);
  zitem* all = nullptr;
  gettreeitems(tree, &all);
  releasetree(&tree);
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  while (all != nullptr) {
    zitem* i = all;
    all = all->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE) appenditemtail(i, &lines, &tail);
    else ideleteitem_impl(&i);
  }
  return lines;
}

// The first piece A crossing a later piece, with its crossing with the
// latest such piece B (neighbours' shared point and, for the first piece,
// the last piece's end do not count).
bool findselfcrossing(const std::vector<zitem*>& p, size_t* a, size_t* b, zcoord_tag* at) {
  const size_t n = p.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const zgeomline& ga = asline(p[i])->geom;
    for (size_t j = n; j-- > i + 1;) {
      const zgeomline& gb = asline(p[j])->geom;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&ga, &gb, &count, &p1, &p2);
      zcoord_tag hits[2] = {p1, p2};
      for (int h = 0; h < count && h < 2; ++h) {
        const zcoord_tag q = hits[h];
        if (j == i + 1 && same(q, endof(p[i]))) continue;
        if (i == 0 && j == n - 1 && same(q, endof(p[n - 1]))) continue;
        *a = i;
        *b = j;
        *at = q;
        return true;
      }
    }
  }
  return false;
}

// The pieces closed on themselves: cut back to their first crossing, or
// closed with a straight item.
zitem* selfclosing(zitem* pieces) {
  if (pieces == nullptr) return nullptr;
  zitem* last = pieces;
  while (last->next != nullptr) last = last->next;
  if (same(startof(pieces), endof(last))) return pieces;
  std::vector<zitem*> p;
  for (zitem* i = pieces; i != nullptr; i = i->next) p.push_back(i);
  size_t a = 0, b = 0;
  zcoord_tag at{};
  if (findselfcrossing(p, &a, &b, &at)) {
    zitem* keep = icopyitemlist_impl(pieces, nullptr);
    for (size_t k = 0; k < a; ++k) ideleteitem_impl(&p[k]);
    for (size_t k = b + 1; k < p.size(); ++k) ideleteitem_impl(&p[k]);
    p[b]->next = nullptr;
    setgeomlineend(1, &at, &asline(p[b])->geom);
    setgeomlineend(0, &at, &asline(p[a])->geom);
    zitem* loop = p[a];
    if (std::fabs(calcchainarea(loop)) > kTol * chainlength(loop)) {
      idelitemlist_impl(&keep);
      return loop;
    }
    // A sliver: the whole pieces close with a straight item instead.
    idelitemlist_impl(&loop);
    pieces = keep;
    last = pieces;
    while (last->next != nullptr) last = last->next;
  }
  last->next = straightcopy(pieces, endof(last), startof(pieces));
  return pieces;
}

// The connectors of a counter-mode band cross away from their ends.
bool connectorscross(const zitem* c1, const zitem* c2) {
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  iintersect_impl(&asline(c1)->geom, &asline(c2)->geom, &count, &p1, &p2);
  const zcoord_tag ends[4] = {startof(c1), endof(c1), startof(c2), endof(c2)};
  zcoord_tag hits[2] = {p1, p2};
  for (int h = 0; h < count && h < 2; ++h) {
    bool atend = false;
    for (const zcoord_tag& e : ends) atend = atend || same(hits[h], e);
    if (!atend) return true;
  }
  return false;
}

}  // namespace

zitem* closeloopjoin(zloopoffset* c) {
  if (c->pieces == nullptr) return c->current;
  ++c->closedcount;
  zitem* pieces = c->pieces;
  c->pieces = nullptr;
  // The stretch, cut off behind its last item for the time of the step.
  zitem* after = nullptr;
  if (c->previous != nullptr) {
    after = c->previous->next;
    c->previous->next = nullptr;
  }
  const zitem* stretch = c->first != nullptr ? c->first : c->previous;
  zitem* group = nullptr;
  if (stretch != nullptr) {
    const zitem* lastsource = c->previous != nullptr ? c->previous : stretch;
    const zcoord_tag s = startof(stretch), e = endof(lastsource);
    const bool closed = same(s, e);
    bool selfclose = closed;
    bool rebuilt = false;
    if (c->countermode != 0) {
      bridgegaps(14, pieces);
      zitem* plast = pieces;
      while (plast->next != nullptr) plast = plast->next;
      const float plength = chainlength(pieces);
      int count = 0;
      for (const zitem* i = pieces; i != nullptr; i = i->next) ++count;
      const float ends = distance(s, e);
      selfclose = false;
      if (closed && same(startof(pieces), endof(plast))) {
        selfclose = true;
      } else if (ends < counterplatecutoffset() && distance(startof(pieces), endof(plast)) < 0.25f * plength &&
                 count > 2) {
        zitem* loops = rebuiltloops(pieces);
        if (loops == nullptr) {
          selfclose = ends < 0.79375f || ends < 0.1f * plength;
        } else if (chainlength(loops) > 0.4f * plength) {
          idelitemlist_impl(&pieces);
          pieces = loops;
          rebuilt = true;
          selfclose = true;
        } else {
          idelitemlist_impl(&loops);
        }
      }
    }
    if (selfclose) {
      group = selfclosing(pieces);
      pieces = nullptr;
      const bool reverse = rebuilt ? calcchainarea(group) < 0.0f : c->positive == 0;
      if (reverse) reverseitemlist(&group);
      if (c->countermode != 0) markouterpieces(group);
    } else {
      zitem* band = icopyitemlist_impl(stretch, nullptr);
      removereversepairs(&band);
      if (c->positive != 0) reverseitemlist(&band);
      else reverseitemlist(&pieces);
      for (zitem* i = band; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE) continue;
        zlineitem* l = asline(i);
        l->typecode = static_cast<int16_t>(c->countermode != 0 ? 82 : 0);
        if (c->countermode == 0) l->pointage = 32767;
        l->bridgeset = 0;
        setitembridges(nullptr, i);
      }
      if (band != nullptr && pieces != nullptr) {
        zitem* blast = band;
        while (blast->next != nullptr) blast = blast->next;
        zitem* plast = pieces;
        while (plast->next != nullptr) plast = plast->next;
        zitem* c1 = straightcopy(band, endof(blast), startof(pieces));
        zitem* c2 = straightcopy(band, endof(plast), startof(band));
        bool drop = false;
        if (c->countermode != 0) {
          for (zitem* k : {c1, c2}) {
            asline(k)->typecode = 84;
            if (asline(k)->geom.length > 0.06f) bulgeline(&asline(k)->geom);
          }
          drop = connectorscross(c1, c2);
        }
        blast->next = c1;
        c1->next = pieces;
        plast->next = c2;
        pieces = nullptr;
        group = band;
        if (drop) idelitemlist_impl(&group);
      } else {
        idelitemlist_impl(&band);
      }
    }
  }
  idelitemlist_impl(&pieces);
  if (group != nullptr) {
    int dropped = 0;
    deleteshortitems(&group, &dropped, kTol);
    if (group != nullptr) addgroup(c, group);
  }
  if (c->previous != nullptr) c->previous->next = after;
  c->first = c->current;
  return c->current;
}

void freeloopoffset(zloopoffset* c) {
  idelitemlist_impl(&c->pieces);
  for (int32_t k = 0; k < c->groupcount; ++k) idelitemlist_impl(&c->groups[k]);
  std::free(c->groups);
  c->groups = nullptr;
  c->groupcount = c->groupspace = 0;
}
