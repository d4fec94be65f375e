// Kinds of the waste regions: female and male stripping marks, the edges
// of the layout, the pockets of single one-ups, and two classes that
// alternate across strip lines (with corridors where both are demanded).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/segmentarcs.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/wastegraph.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"

namespace {

constexpr double kTol = 0.005;

using seglist = std::vector<std::pair<zdpt, zdpt>>;

seglist segmentsof(zitem* list) {
  seglist out;
  segmentarcs(&list, 0.0f, 0.5f);
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = asline(i);
    out.push_back({{l->geom.startx, l->geom.starty}, {l->geom.endx, l->geom.endy}});
  }
  idelitemlist_impl(&list);
  return out;
}

seglist sectionsegments(zdoc_tag* doc, const char* path, std::initializer_list<int16_t> rules) {
  const bool wasok = msgok();
  zitem* all = nullptr;
  for (int16_t r : rules) iappitemlist_impl(sectionrulelist(doc, path, r), &all);
  if (wasok) clearmsg();
  return segmentsof(all);
}

std::vector<zdpt> regionpolygon(const zpathlist* region) {
  std::vector<zdpt> pts;
  zitem* chain = regionitemscopy(region);
  for (zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) pts.push_back({asline(i)->geom.startx, asline(i)->geom.starty});
  idelitemlist_impl(&chain);
  return pts;
}

// The length of the segment that lies inside the polygon.
double lengthinside(const std::vector<zdpt>& poly, zdpt a, zdpt b) {
  std::vector<double> ts{0.0, 1.0};
  const size_t n = poly.size();
  const double rx = b.x - a.x, ry = b.y - a.y;
  for (size_t k = 0; k < n; ++k) {
    const zdpt p = poly[k], q = poly[(k + 1) % n];
    const double sx = q.x - p.x, sy = q.y - p.y;
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12) continue;
    const double wx = p.x - a.x, wy = p.y - a.y;
    const double t = (wx * sy - wy * sx) / den;
    const double u = (wx * ry - wy * rx) / den;
    if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  const double len = std::hypot(rx, ry);
  double inside = 0;
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    const double m = (ts[k] + ts[k + 1]) / 2;
    if (wastepointinpoly(poly, {a.x + m * rx, a.y + m * ry})) inside += (ts[k + 1] - ts[k]) * len;
  }
  return inside;
}

bool classa(int32_t kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 8; }

// The male stripping rules of a layout, read once per classification.
struct malerules {
  bool present = false;
  seglist segs;
};

malerules readmale(zdoc_tag* doc) {
  malerules m;
  if (doc == nullptr || doc->rootsection == nullptr) return m;
  if (findsection(doc, doc->rootsection, "MSTRIP") == nullptr) return m;
  m.present = true;
  m.segs = sectionsegments(doc, ":MSTRIP", {92, 180, 181, 184, 185, 186, 187, 188, 189});
  return m;
}

void markmale(const malerules& m, zpathlist* region) {
  if (m.segs.empty()) return;
  const zsize_tag& e = region->extent;
  std::vector<zdpt> poly;
  for (const auto& [a, b] : m.segs) {
    if (std::max(a.x, b.x) < e.xmin - kTol || std::min(a.x, b.x) > e.xmax + kTol ||
        std::max(a.y, b.y) < e.ymin - kTol || std::min(a.y, b.y) > e.ymax + kTol)
      continue;
    if (poly.empty()) poly = regionpolygon(region);
    if (lengthinside(poly, a, b) > kTol) {
      region->kind = WASTE_MALE;
      return;
    }
  }
}

zpathlist* unlinkregion(zpathlist** list, zpathlist* region) {
  for (zpathlist** p = list; *p != nullptr; p = &(*p)->next)
    if (*p == region) {
      *p = region->next;
      region->next = nullptr;
      return region;
    }
  return nullptr;
}

void appendregion(zpathlist** list, zpathlist* region) {
  region->next = nullptr;
  appendpathlist(list, region);
}

// Closed loops of the female stripping board's hole outlines.
std::vector<std::vector<zdpt>> femaleloops(zdoc_tag* doc) {
  std::vector<std::vector<zdpt>> loops;
  seglist segs = sectionsegments(doc, ":FSTRIP", {176});
  std::vector<uint8_t> used(segs.size(), 0);
  auto near = [](zdpt a, zdpt b) { return std::fabs(a.x - b.x) <= 0.0254 && std::fabs(a.y - b.y) <= 0.0254; };
  for (size_t s = 0; s < segs.size(); ++s) {
    if (used[s]) continue;
    used[s] = 1;
    std::vector<zdpt> loop{segs[s].first, segs[s].second};
    for (bool grew = true; grew && !near(loop.back(), loop.front());) {
      grew = false;
      for (size_t k = 0; k < segs.size(); ++k) {
        if (used[k]) continue;
        if (near(segs[k].first, loop.back()) || near(segs[k].second, loop.back())) {
          used[k] = 1;
          loop.push_back(near(segs[k].first, loop.back()) ? segs[k].second : segs[k].first);
          grew = true;
          break;
        }
      }
    }
    if (loop.size() >= 4 && near(loop.back(), loop.front())) {
      loop.pop_back();
      loops.push_back(std::move(loop));
    }
  }
  return loops;
}

double boundarylength(const std::vector<zdpt>& poly) {
  double l = 0;
  for (size_t k = 0; k < poly.size(); ++k) {
    const zdpt a = poly[k], b = poly[(k + 1) % poly.size()];
    l += std::hypot(b.x - a.x, b.y - a.y);
  }
  return l;
}

// The share of the region's boundary that lies inside the loop.
double shareinside(const zpathlist* region, const std::vector<zdpt>& loop) {
  const std::vector<zdpt> poly = regionpolygon(region);
  const double total = boundarylength(poly);
  if (total <= 0) return 0;
  double inside = 0;
  for (size_t k = 0; k < poly.size(); ++k) inside += lengthinside(loop, poly[k], poly[(k + 1) % poly.size()]);
  return inside / total;
}

zpathlist* markstripregions(zdoc_tag* doc, const malerules& male, bool move, zpathlist** list) {
  zpathlist* first = nullptr;
  bool anymale = false;
  if (doc != nullptr && doc->rootsection != nullptr && findsection(doc, doc->rootsection, "FSTRIP") != nullptr) {
    for (const std::vector<zdpt>& loop : femaleloops(doc)) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (const zdpt& p : loop) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
      for (zpathlist* r = *list; r != nullptr; r = r->next) {
        if (r->kind == WASTE_FEMALE || r->taken) continue;
        if (!(r->extent.xmin < x1 && r->extent.xmax > x0 && r->extent.ymin < y1 && r->extent.ymax > y0)) continue;
        if (shareinside(r, loop) < 0.6 - 1e-6) continue;
        r->kind = WASTE_FEMALE;
        if (male.present) markmale(male, r);
        if (r->kind == WASTE_MALE) anymale = true;
        if (move) {
          r->taken = 1;
          appendregion(&first, unlinkregion(list, r));
        }
        break;
      }
    }
  }
  if (!move) return nullptr;
  zsize_tag u{1e11f, -1e11f, 1e11f, -1e11f};
  for (zpathlist* r = *list; r != nullptr; r = r->next) {
    u.xmin = std::min(u.xmin, r->extent.xmin);
    u.xmax = std::max(u.xmax, r->extent.xmax);
    u.ymin = std::min(u.ymin, r->extent.ymin);
    u.ymax = std::max(u.ymax, r->extent.ymax);
  }
  zpathlist* second = nullptr;
  for (zpathlist* r = *list; r != nullptr;) {
    zpathlist* next = r->next;
    const zsize_tag& e = r->extent;
    if (e.xmin <= u.xmin + 0.005f || e.xmax >= u.xmax - 0.005f || e.ymin <= u.ymin + 0.005f ||
        e.ymax >= u.ymax - 0.005f) {
      r->kind = WASTE_CLASSB;
      r->taken = 1;
      if (male.present) markmale(male, r);
      if (r->kind == WASTE_MALE) anymale = true;
      appendregion(&second, unlinkregion(list, r));
    }
    r = next;
  }
  if (!anymale)
    for (zpathlist* r = second; r != nullptr; r = r->next)
      r->kind = r->extent.ymin <= u.ymin + 0.005f ? WASTE_CLASSB : WASTE_BACKEDGE;
  appendpathlist(&first, second);
  return first;
}

zpathlist* markpockets(zdoc_tag* doc, const malerules& male, zpathlist** list) {
  zpathlist* moved = markstripregions(doc, male, true, list);
  for (zpathlist* r = *list; r != nullptr;) {
    zpathlist* next = r->next;
    const zpathlist* source = nullptr;
    bool pocket = true;
    for (zpathpiece* p = r->pieces; p != nullptr && pocket; p = p->next) {
      if (p->kind == PIECE_SHEET) pocket = false;
      if (p->source == nullptr) continue;
      if (source != nullptr && p->source != source) pocket = false;
      source = p->source;
    }
    if (pocket && source != nullptr) {
      r->kind = WASTE_CLASSA;
      r->taken = 1;
      appendregion(&moved, unlinkregion(list, r));
    }
    r = next;
  }
  return moved;
}

// Check mode: true when a neighbour of the region in the list is demanded
// two classes, or one other than its own. Move mode: the region's
// neighbours in the list move to the output with the class implied.
bool propagatewasteclass(zpathlist* region, bool check, zpathlist** list, zpathlist** output) {
  const bool rega = classa(region->kind);
  for (zpathlist* n = *list; n != nullptr;) {
    zpathlist* next = n->next;
    if (n == region) {
      n = next;
      continue;
    }
    int implied = -1;  // 1 class A, 0 class B
    bool conflict = false;
    for (zpathpiece* p = n->pieces; p != nullptr; p = p->next) {
      if (p->partner == nullptr || p->partner->owner != region) continue;
      const int c = rega != (p->kind == PIECE_STRIP) ? 1 : 0;
      if (implied >= 0 && implied != c) conflict = true;
      implied = c;
    }
    if (implied >= 0) {
      if (check) {
        const int own = (n->kind < 5 || n->kind == 8) ? 1 : 0;
        if (conflict || (own != implied && n->kind != WASTE_CONFLICT)) return true;
      } else {
        n->kind = implied == 1 ? WASTE_CLASSA : WASTE_CLASSB;
        appendregion(output, unlinkregion(list, n));
      }
    }
    n = next;
  }
  return false;
}

bool inlist(const zpathlist* list, const zpathlist* r) {
  for (; list != nullptr; list = list->next)
    if (list == r) return true;
  return false;
}

void relabelconflicts(zpathlist** list) {
  zpathlist* tailgroups = nullptr;
  for (;;) {
    zpathlist* r = *list;
    while (r != nullptr && r->kind != WASTE_CONFLICT) r = r->next;
    if (r == nullptr) break;
    unlinkregion(list, r);
    zpathlist* group = r;
    zpathlist* nodes[10];
    int32_t kinds[10];
    const int links = regionneighbours(r, nodes, kinds);
    if (links <= 2) {
      int distinct = 0;
      for (int k = 0; k < 10 && k < links; ++k)
        if (nodes[k] != nullptr) distinct = k + 1;
      for (int k = 0; k < distinct; ++k) {
        zpathlist* cur = nodes[k];
        int32_t kind = kinds[k] > 0 ? WASTE_CORRIDOR : WASTE_CONFLICT;
        for (int guard = 0; cur != nullptr && guard < 100000; ++guard) {
          if (!inlist(*list, cur) || cur->taken) break;
          zpathlist* cn[10];
          int32_t ck[10];
          const int cl = regionneighbours(cur, cn, ck);
          if (cl < 1 || cl > 2) break;
          unlinkregion(list, cur);
          cur->kind = kind;
          appendregion(&group, cur);
          zpathlist* next = nullptr;
          int32_t nk = 0;
          for (int j = 0; j < 10 && j < cl; ++j)
            if (cn[j] != nullptr && inlist(*list, cn[j])) {
              next = cn[j];
              nk = ck[j];
            }
          if (nk > 0) kind = 13 - kind;
          cur = next;
        }
      }
    }
    appendpathlist(&tailgroups, group);
  }
  appendpathlist(list, tailgroups);
}

}  // namespace

zitem* regionitemscopy(const zpathlist* region) {
  if (region == nullptr) return nullptr;
  if (region->pieces == nullptr) return icopyitemlist_impl(region->items, nullptr);
  zitem* head = nullptr;
  for (const zpathpiece* p = region->pieces; p != nullptr; p = p->next)
    iappitemlist_impl(icopyitemlist_impl(p->items, nullptr), &head);
  return head;
}

int regionneighbours(zpathlist* region, zpathlist** nodes, int32_t* kinds) {
  int links = 0;
  int distinct = 0;
  for (int k = 0; k < 10; ++k) nodes[k] = nullptr;
  for (zpathpiece* p = region->pieces; p != nullptr && links < 10; p = p->next) {
    if (p->partner == nullptr || p->partner->owner == nullptr || p->partner->owner == region) continue;
    ++links;
    zpathlist* n = p->partner->owner;
    bool seen = false;
    for (int k = 0; k < distinct; ++k) seen = seen || nodes[k] == n;
    if (!seen) {
      nodes[distinct] = n;
      kinds[distinct] = p->kind;
      ++distinct;
    }
  }
  return links;
}

void markenclosedregions(zdoc_tag* doc, zpathlist* list) {
  if (list == nullptr) return;
  const malerules male = readmale(doc);
  markstripregions(doc, male, false, &list);
}

void markmaleregion(zdoc_tag* doc, zpathlist* region) {
  const malerules m = readmale(doc);
  if (m.present) markmale(m, region);
}

int malestripmode(zdoc_tag* doc) {
  float v = 0;
  getrealvarbyname(doc, "MSTRP.AUTO.EXT.ETYP", &v);
  return static_cast<int>(v) <= 1 ? 3 : 2;
}

void classifywasteregions(zdoc_tag* doc, zpathlist** list) {
  if (list == nullptr) return;
  for (zpathlist* r = *list; r != nullptr; r = r->next) {
    r->kind = WASTE_UNCLASSIFIED;
    r->taken = 0;
  }
  const malerules male = readmale(doc);
  zpathlist* seeds = markpockets(doc, male, list);
  zpathlist* classified = nullptr;
  while (*list != nullptr && seeds != nullptr) {
    zpathlist* seed = seeds;
    for (zpathlist* s = seeds->next; s != nullptr; s = s->next)
      if (s->extent.ymax > seed->extent.ymax) seed = s;
    unlinkregion(&seeds, seed);
    bool conflict = false;
    if (!seed->taken) conflict = propagatewasteclass(seed, true, &seeds, nullptr);
    if (!conflict) conflict = propagatewasteclass(seed, true, &classified, nullptr);
    appendregion(&classified, seed);
    if (conflict)
      seed->kind = WASTE_CONFLICT;
    else
      propagatewasteclass(seed, false, list, &seeds);
  }
  appendpathlist(&classified, seeds);
  for (zpathlist* r = classified; r != nullptr; r = r->next)
    if (r->kind != WASTE_CONFLICT && !r->taken && propagatewasteclass(r, true, &classified, nullptr))
      r->kind = WASTE_CONFLICT;
  appendpathlist(&classified, *list);
  *list = classified;
  relabelconflicts(list);
}
