#include "core/fold/visibleedges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/picture3d.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"

namespace {

struct zp2 {
  float x, y;
};

int32_t codeat(const zcodepicture& p, int x, int y) {
  const uint8_t* q = p.pixels + static_cast<size_t>(y) * static_cast<size_t>(p.rowbytes) + 3 * static_cast<size_t>(x);
  return (static_cast<int32_t>(q[2]) << 16) | (static_cast<int32_t>(q[1]) << 8) | q[0];
}

bool inside(const zcodepicture& p, int x, int y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; }

bool accepted(const zcodepicture& p, int x, int y, const int32_t* codes, int n) {
  const int32_t c = codeat(p, x, y);
  for (int i = 0; i < n; ++i)
    if (codes[i] == c) return true;
  return false;
}

bool visibleat(const zcodepicture& p, int x, int y, const int32_t* codes, int n, const zpixeldisc& disc) {
  if (accepted(p, x, y, codes, n)) return true;
  for (int k = 0; k < disc.size; ++k) {
    const int nx = x + disc.dx[k], ny = y + disc.dy[k];
    if (inside(p, nx, ny) && accepted(p, nx, ny, codes, n)) return true;
  }
  return false;
}

// The part [t0, t1] of the segment a + t (b - a) inside the box; false when
// it misses it.
bool clipsegment(zp2 a, zp2 b, float x0, float y0, float x1, float y1, float* t0, float* t1) {
  float lo = 0.0f, hi = 1.0f;
  const float d[2] = {b.x - a.x, b.y - a.y};
  const float p0[2] = {a.x, a.y};
  const float mn[2] = {x0, y0}, mx[2] = {x1, y1};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0f) {
      if (p0[k] < mn[k] || p0[k] > mx[k]) return false;
      continue;
    }
    float ta = (mn[k] - p0[k]) / d[k], tb = (mx[k] - p0[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    lo = std::max(lo, ta);
    hi = std::min(hi, tb);
    if (lo > hi) return false;
  }
  *t0 = lo;
  *t1 = hi;
  return true;
}

zpt3 scenepoint(zfolddesign* d, zfoldface* f, zcoord_tag p) {
  const float q[2] = {p.x, p.y};
  zpt3 s{0, 0, 0}, n{0, 0, 1};
  getfacepoint3d(d, f, q, &s, &n);
  return s;
}

bool isflat(const zfoldface* f) {
  return f->facebend == nullptr && (f->mesh == nullptr || f->mesh->npoints >= f->mesh->nvertices);
}

bool meets(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f; }

zcoord_tag endof(const zitem* i) {
  zcoord_tag e{};
  itemendpt(i, &e);
  return e;
}

void addcode(int32_t code, int32_t* codes, int* n) {
  for (int i = 0; i < *n; ++i)
    if (codes[i] == code) return;
  if (*n < 5) codes[(*n)++] = code;
}

void appendall(zitem* list, zitem** out) {
  if (list == nullptr) return;
  zitem** slot = out;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = list;
}

// Appends the list at the tail slot and moves the slot to the new end.
void splice(zitem* list, zitem*** tail) {
  if (list == nullptr) return;
  **tail = list;
  while (**tail != nullptr) *tail = &(**tail)->next;
}

int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// The scene box (minimum x, y, z, maximum x, y, z) of a face's outline.
bool facebox(zfolddesign* d, zfoldface* f, float box[6]) {
  bool any = false;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    for (const zcoord_tag p : {itemstartpoint(i), endof(i)}) {
      const zpt3 s = scenepoint(d, f, p);
      const float v[3] = {s.x, s.y, s.z};
      for (int k = 0; k < 3; ++k) {
        if (!any || v[k] < box[k]) box[k] = v[k];
        if (!any || v[k] > box[3 + k]) box[3 + k] = v[k];
      }
      any = true;
    }
  }
  return any;
}

bool boxesmeet(const float a[6], const float b[6]) {
  for (int k = 0; k < 3; ++k)
    if (a[k] > b[3 + k] || b[k] > a[3 + k]) return false;
  return true;
}

// The range of the scene line p + s u over the face's outline: from the
// first to the last crossing of the outline's items (their chords).
bool lineextentinface(const zpt3& p, const zpt3& u, const zfoldface* f, float* smin, float* smax) {
  const float* m = f->facetransform.m;
  const zpt3 d = vec3::sub(p, {m[9], m[10], m[11]});
  // The transposed placement takes the line into the face's own frame.
  const float px = m[0] * d.x + m[1] * d.y + m[2] * d.z, py = m[3] * d.x + m[4] * d.y + m[5] * d.z;
  const float ux = m[0] * u.x + m[1] * u.y + m[2] * u.z, uy = m[3] * u.x + m[4] * u.y + m[5] * u.z;
  int found = 0;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag a = itemstartpoint(i), b = endof(i);
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float den = ux * ey - uy * ex;
    if (std::fabs(den) < 1e-12f) continue;
    const float wx = a.x - px, wy = a.y - py;
    const float s = (wx * ey - wy * ex) / den;   // along the line
    const float t = (wx * uy - wy * ux) / den;   // along the item
    if (t < -1e-6f || t > 1.0f + 1e-6f) continue;
    if (found == 0 || s < *smin) *smin = s;
    if (found == 0 || s > *smax) *smax = s;
    ++found;
  }
  return found >= 2;
}

bool joinedbyfold(const zfolddesign* d, const zfoldface* a, const zfoldface* b) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if ((f->firstface == a && f->secondface == b) || (f->firstface == b && f->secondface == a)) return true;
  return false;
}

float pointsegment(zcoord_tag p, const zitem* i) {
  const zcoord_tag a = itemstartpoint(i), b = endof(i);
  const float ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
  float t = l2 > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

bool liesalong(const zitem* i, const zitem* other) {
  zcoord_tag mid{};
  igetmidpt_impl(i, &mid);
  return pointsegment(itemstartpoint(i), other) <= 0.005f && pointsegment(mid, other) <= 0.005f;
}

// Cuts a chain that comes back on itself: an item whose end meets a later
// item's start closes a loop; the longer side of the cut stays.
bool cutloop(zitem** chain) {
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    const zcoord_tag e = endof(i);
    for (zitem* j = i->next != nullptr ? i->next->next : nullptr; j != nullptr; j = j->next) {
      const zcoord_tag s = itemstartpoint(j);
      if (std::hypot(e.x - s.x, e.y - s.y) > 0.015f) continue;
      const float total = listlength(*chain);
      zitem* after = i->next;
      i->next = nullptr;
      if (listlength(after) > total / 2) {
        idelitemlist_impl(chain);
        *chain = after;
      } else {
        idelitemlist_impl(&after);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

int pixeldisc(zpixeldisc* disc) {
  struct zoff {
    int dy, dx, d2;
  };
  std::vector<zoff> offs;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (static_cast<float>(dy * dy + dx * dx) < 7.84f) offs.push_back({dy, dx, dy * dy + dx * dx});
  std::stable_sort(offs.begin(), offs.end(), [](const zoff& a, const zoff& b) { return a.d2 < b.d2; });
  disc->size = static_cast<int32_t>(offs.size());
  for (size_t k = 0; k < offs.size(); ++k) {
    disc->dy[k] = static_cast<int8_t>(offs[k].dy);
    disc->dx[k] = static_cast<int8_t>(offs[k].dx);
  }
  return disc->size;
}

std::vector<zedgecode> outlineedgecodes(const zfoldface* face) {
  std::vector<zedgecode> out;
  if (face == nullptr) return out;
  int16_t n = 0;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    zedgecode e;
    e.item = i;
    e.offset = ++n;
    e.kind = i->type == ITEM_LINE || i->type == ITEM_BEZIER ? ashdr(const_cast<zitem*>(i))->typecode : 1;
    out.push_back(e);
  }
  return out;
}

void edgevisibility(z3dcamera* camera, const zcodepicture& picture, const float a[3], const float b[3],
                    const int32_t* codes, int ncodes, const zpixeldisc& disc, int kind, zitem** out) {
  if (camera == nullptr || out == nullptr || picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0)
    return;
  float sa[2], sb[2];
  projectpoint3d(camera, a, sa);
  projectpoint3d(camera, b, sb);
  const float ww = static_cast<float>(camera->words[0]), wh = static_cast<float>(camera->words[1]);
  if (!(ww > 0.0f && wh > 0.0f)) return;
  const float kx = picture.width / ww, ky = picture.height / wh;
  const zp2 pa{sa[0] * kx, sa[1] * ky}, pb{sb[0] * kx, sb[1] * ky};
  if (!std::isfinite(pa.x + pa.y + pb.x + pb.y)) return;
  const float len = std::hypot(pb.x - pa.x, pb.y - pa.y);
  if (!(len > 0.0f)) return;
  // Only the part over the picture (and the disc's reach) is walked.
  float t0, t1;
  if (!clipsegment(pa, pb, -4.0f, -4.0f, picture.width + 4.0f, picture.height + 4.0f, &t0, &t1)) return;
  const zp2 ca{pa.x + t0 * (pb.x - pa.x), pa.y + t0 * (pb.y - pa.y)};
  const zp2 cb{pa.x + t1 * (pb.x - pa.x), pa.y + t1 * (pb.y - pa.y)};
  int x = static_cast<int>(std::lround(ca.x)), y = static_cast<int>(std::lround(ca.y));
  const int x1 = static_cast<int>(std::lround(cb.x)), y1 = static_cast<int>(std::lround(cb.y));
  const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
  const int sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
  const bool alongx = dx >= dy;
  const int longer = alongx ? dx : dy, shorter = alongx ? dy : dx;
  const float ux = (pb.x - pa.x) / len, uy = (pb.y - pa.y) / len;
  const int16_t itemkind = static_cast<int16_t>(kind == 105 || kind == 80 ? 1 : kind);
  zitem** tail = out;
  while (*tail != nullptr) tail = &(*tail)->next;
  auto emit = [&](float s0, float s1) {
    const float f0 = s0 / len, f1 = s1 / len;
    const zcoord_tag p{sa[0] + f0 * (sb[0] - sa[0]), wh - (sa[1] + f0 * (sb[1] - sa[1]))};
    const zcoord_tag q{sa[0] + f1 * (sb[0] - sa[0]), wh - (sa[1] + f1 * (sb[1] - sa[1]))};
    if (std::fabs(p.x - q.x) <= 0.005f && std::fabs(p.y - q.y) <= 0.005f) return;
    zlineitem* l = newlineitem(&p, &q);
    l->typecode = itemkind;
    *tail = l;
    tail = &l->next;
  };
  bool inrun = false;
  float runstart = 0.0f, runend = 0.0f;
  int error = 0;
  for (int step = 0; step <= longer; ++step) {
    const bool seen = inside(picture, x, y) && visibleat(picture, x, y, codes, ncodes, disc);
    if (seen) {
      float s = (static_cast<float>(x) - pa.x) * ux + (static_cast<float>(y) - pa.y) * uy;
      if (s < 0.6f) s = 0.0f;
      if (len - s < 0.6f) s = len;
      s = std::clamp(s, 0.0f, len);
      if (!inrun) runstart = s;
      inrun = true;
      runend = s;
    } else if (inrun) {
      emit(runstart, runend);
      inrun = false;
    }
    if (alongx) x += sx; else y += sy;
    error += shorter;
    if (2 * error > longer) {
      if (alongx) y += sy; else x += sx;
      error -= longer;
    }
  }
  if (inrun) emit(runstart, runend);
}

void faceintersection(zfolddesign* da, zfolddesign* db, zfoldface* fa, zfoldface* fb, z3dcamera* camera,
                      const zcodepicture& picture, int32_t codea, int32_t codeb, const zpixeldisc& disc,
                      zitem** out) {
  if (fa == nullptr || fb == nullptr || fa->outlineitems == nullptr || fb->outlineitems == nullptr) return;
  const zpt3 pa = scenepoint(da, fa, itemstartpoint(fa->outlineitems));
  const zpt3 pb = scenepoint(db, fb, itemstartpoint(fb->outlineitems));
  const float* ma = fa->facetransform.m;
  const float* mb = fb->facetransform.m;
  const zpt3 na = vec3::unit({-ma[6], -ma[7], -ma[8]}, 1e-12f);
  const zpt3 nb = vec3::unit({-mb[6], -mb[7], -mb[8]}, 1e-12f);
  const float d = vec3::dot(na, nb);
  if (1.0f - d * d < 0.001f) return;  // parallel faces never meet along a line
  // The point of both planes nearest the first face's point.
  const float r = vec3::dot(nb, vec3::sub(pb, pa));
  const float beta = r / (1.0f - d * d), alpha = -d * beta;
  const zpt3 p = vec3::add(pa, vec3::add(vec3::mul(na, alpha), vec3::mul(nb, beta)));
  const zpt3 u = vec3::unit(vec3::cross(na, nb), 1e-12f);
  float a0, a1, b0, b1;
  if (!lineextentinface(p, u, fa, &a0, &a1) || !lineextentinface(p, u, fb, &b0, &b1)) return;
  const float s0 = std::max(a0, b0), s1 = std::min(a1, b1);
  if (!(s1 - s0 > 0.005f)) return;
  const zpt3 e0 = vec3::add(p, vec3::mul(u, s0)), e1 = vec3::add(p, vec3::mul(u, s1));
  const float q0[3] = {e0.x, e0.y, e0.z}, q1[3] = {e1.x, e1.y, e1.z};
  int32_t codes[2] = {codea, codeb};
  edgevisibility(camera, picture, q0, q1, codes, codea == codeb ? 1 : 2, disc, 1, out);
}

int intersectionedges(const std::vector<zedgeface>& table, z3dcamera* camera, const zcodepicture& picture,
                      const zpixeldisc& disc, zitem** out) {
  struct zgroup {
    size_t first, last;  // table entries [first, last)
    float box[6];
  };
  size_t n = 0;
  while (n < table.size() && table[n].face != nullptr) ++n;
  std::vector<std::array<float, 6>> boxes(n);
  std::vector<uint8_t> usable(n, 0);
  std::vector<zgroup> groups;
  for (size_t i = 0; i < n; ++i) {
    usable[i] = isflat(table[i].face) && facebox(table[i].design, table[i].face, boxes[i].data()) ? 1 : 0;
    if (groups.empty() || table[groups.back().first].design != table[i].design) {
      groups.push_back({i, i + 1, {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f}});
    } else {
      groups.back().last = i + 1;
    }
    if (usable[i] != 0) {
      float* g = groups.back().box;
      for (int k = 0; k < 3; ++k) {
        g[k] = std::min(g[k], boxes[i][k]);
        g[3 + k] = std::max(g[3 + k], boxes[i][3 + k]);
      }
    }
  }
  int runs = 0;
  zitem* found = nullptr;
  zitem** foundtail = &found;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    for (size_t gj = gi; gj < groups.size(); ++gj) {
      if (!boxesmeet(groups[gi].box, groups[gj].box)) continue;
      for (size_t i = groups[gi].first; i < groups[gi].last; ++i) {
        if (usable[i] == 0) continue;
        for (size_t j = gi == gj ? i + 1 : groups[gj].first; j < groups[gj].last; ++j) {
          if (usable[j] == 0 || table[i].face == table[j].face) continue;
          if (!boxesmeet(boxes[i].data(), boxes[j].data())) continue;
          if (gi == gj && joinedbyfold(table[i].design, table[i].face, table[j].face)) continue;
          zitem* got = nullptr;
          faceintersection(table[i].design, table[j].design, table[i].face, table[j].face, camera, picture,
                           table[i].basecode, table[j].basecode, disc, &got);
          runs += countitems(got);
          splice(got, &foundtail);
        }
      }
    }
  }
  appendall(found, out);
  return runs;
}

void cleanedgechains(zitemgroup* chains) {
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* copy = icopyitemlist_impl(g->items, nullptr);
    mergechainflag(g->items, 0.005f, false);
    while (g->items != nullptr && cutloop(&g->items)) mergechainflag(g->items, 0.005f, false);
    if (countitems(g->items) == 2) {
      zitem* first = g->items;
      zitem* second = first->next;
      if (liesalong(first, second)) {
        g->items = second;
        first->next = nullptr;
        idelitemlist_impl(&first);
      } else if (liesalong(second, first)) {
        first->next = nullptr;
        idelitemlist_impl(&second);
      }
    }
    if (g->items != nullptr && listlength(g->items) < listlength(copy) - 0.005f) {
      idelitemlist_impl(&copy);
    } else {
      idelitemlist_impl(&g->items);
      g->items = copy;
    }
    g->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(g->items, &g->extent);
  }
}

zitemtree* visibleedges(zdoc_tag* doc, const std::vector<zedgeface>& table, z3dstate* state, z3dcamera* camera,
                        const zcodepicture& picture) {
  if (camera == nullptr || picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return nullptr;
  zpixeldisc disc;
  pixeldisc(&disc);
  zitem* runs = nullptr;
  zitem** runstail = &runs;
  for (const zedgeface& e : table) {
    if (e.face == nullptr) continue;
    const bool flat = isflat(e.face);
    const size_t m = e.edges.size();
    for (size_t k = 0; k < m; ++k) {
      const zedgecode& c = e.edges[k];
      if (c.item == nullptr) continue;
      // Of a face drawn with its thickness only the cuts count: its other
      // edges lie inside the drawn board.
      if (!flat && c.kind != 1) continue;
      int32_t codes[5];
      int n = 0;
      addcode(e.basecode + c.offset, codes, &n);
      const zcoord_tag s = itemstartpoint(c.item), t = endof(c.item);
      const zedgecode& prev = e.edges[(k + m - 1) % m];
      const zedgecode& next = e.edges[(k + 1) % m];
      if (prev.item != nullptr && meets(endof(prev.item), s)) addcode(e.basecode + prev.offset, codes, &n);
      if (next.item != nullptr && meets(itemstartpoint(next.item), t)) addcode(e.basecode + next.offset, codes, &n);
      const zpt3 a = scenepoint(e.design, e.face, s), b = scenepoint(e.design, e.face, t);
      const float qa[3] = {a.x, a.y, a.z}, qb[3] = {b.x, b.y, b.z};
      zitem* got = nullptr;
      edgevisibility(camera, picture, qa, qb, codes, n, disc, c.kind, &got);
      splice(got, &runstail);
    }
  }
  zitem* crossings = nullptr;
  if (intersectionedges(table, camera, picture, disc, &crossings) > kMaxIntersectionRuns) {
    idelitemlist_impl(&crossings);
  }
  splice(crossings, &runstail);
  if (runs == nullptr) return nullptr;
  zitemgroup* chains = additemstosection(doc, runs, 0, 0.1f);
  clearmsg();
  cleanedgechains(chains);
  int count = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next)
    if (g->items != nullptr) ++count;
  if (count == 0) {
    freeitemgroups(chains);
    return nullptr;
  }
  int step = itemnumberstep(100, 29900, count, 0, nullptr);
  if (step <= 0) {
    clearmsg();
    step = 1;
  }
  const bool keepkinds = state != nullptr && state->edgekeepkinds != 0;
  zitemtree* root = newnamedtreenode("P");
  int chain = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    zitem* items = g->items;
    g->items = nullptr;
    if (items == nullptr) continue;
    const int number = 100 + chain * step;
    if (number > 29900) {
      idelitemlist_impl(&items);
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "P%d", ++chain);
    zitemtree* sec = newtreenode();
    addsectionnode(sec, name, number, nullptr);
    sec->header->classcode = 1000;
    const int itemstep = std::max(1, autostepforcount(countitems(items)));
    int itemnumber = 100;
    while (items != nullptr) {
      zitem* next = items->next;
      items->next = nullptr;
      if (items->type == ITEM_LINE || items->type == ITEM_BEZIER) {
        if (!keepkinds) ashdr(items)->typecode = 1;
        ashdr(items)->itemnum = static_cast<uint16_t>(std::min(itemnumber, 29999));
        itemnumber += itemstep;
      }
      additemnode(doc, items, sec, nullptr);
      items = next;
    }
    ijointree_impl(sec, root);
    sec->header->parentnode = root;
  }
  freeitemgroups(chains);
  return root;
}
