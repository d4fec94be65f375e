// The kinds of automatic male tooling read from the board variables: the
// pins of the waste regions and the outer edge, the push-rule settings and
// worksheet rule kinds with their length law, the splitting of long rules,
// and the fitting of one pin at a point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cmds/worksheetdocs.h"
#include "core/func/docvars.h"
#include "core/geom/chainpos.h"
#include "core/geom/circularity.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/stripoutline.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxFitIterations = 15;

zitem* circleitem(float diameter, int rule) {
  const zcoord_tag c{0.0f, 0.0f};
  return newcircle(&c, diameter, rule);
}

// The worksheet's items and outline centred on the origin; false when it
// cannot be loaded or lacks either.
bool loadkind(const char* name, zitem** items, zitem** outline) {
  zitem* extra = nullptr;
  uint8_t circular = 0;
  const int r = loadworksheetshape(name, true, items, outline, &extra, &circular);
  clearmsg();
  idelitemlist_impl(&extra);
  if (r < 1 || *items == nullptr || *outline == nullptr) {
    idelitemlist_impl(items);
    idelitemlist_impl(outline);
    return false;
  }
  return true;
}

float outlineradius(const zitem* outline) {
  zsize_tag e{};
  itemlistextent(outline, &e);
  return e.xmax;
}

}  // namespace

zitem* profilecircle(float radius, float length, int rule) {
  const float h = length * 0.5f;
  zitem* out = nullptr;
  auto add = [&](zlineitem* l) {
    l->typecode = static_cast<int16_t>(rule);
    appenditem(&out, l);
  };
  if (h <= kTol) {
    add(asline(circleitem(2.0f * radius, rule)));
    return out;
  }
  const zcoord_tag a{-h, -radius}, b{h, -radius}, c{h, radius}, d{-h, radius};
  add(newlineitem(&a, &b));
  zlineitem* right = newlineitem(&b, &c);
  right->geom.centrex = h;
  right->geom.centrey = 0.0f;
  right->geom.radius = radius;
  right->geom.sweep = static_cast<float>(M_PI);
  calcgeomlength(&right->geom);
  add(right);
  add(newlineitem(&c, &d));
  zlineitem* left = newlineitem(&d, &a);
  left->geom.centrex = -h;
  left->geom.centrey = 0.0f;
  left->geom.radius = radius;
  left->geom.sweep = static_cast<float>(M_PI);
  calcgeomlength(&left->geom);
  add(left);
  return out;
}

namespace {

void clearrulekind(zrulekind* k) {
  std::memset(k, 0, sizeof *k);
}

}  // namespace

// ---------------------------------------------------------------- pins

int readpinkinds(zdoc_tag* doc, bool outeredge, float* spacing, zpinkind** kinds) {
  *kinds = nullptr;
  const char* prefix = outeredge ? "MSTRP.AUTO.EXT." : "MSTRP.AUTO.PINS.";
  *spacing = stripvars::length(doc, stripvars::name("%sDIST", prefix));
  char extname[261] = "";
  if (outeredge) stripvars::text(doc, "MSTRP.AUTO.PINS.EXTNM$", extname, 260);
  const int n = std::max(0, stripvars::rounded(doc, "MSTRP.AUTO.PINS.NUM"));
  // A list of several names outgrows one name's 260 characters.
  char names[4097] = "";
  stripvars::text(doc, "MSTRP.AUTO.PINS.PPNAM$", names, 4096);
  int m = 0;
  if (names[0] != '\0') {
    m = 1;
    for (const char* c = names; *c != '\0'; ++c) m += *c == ';';
  }
  const int capacity = outeredge ? 1 : n + m;
  if (capacity <= 0) return 0;
  std::vector<zpinkind> found;
  for (int p = 1; p <= n && (!outeredge || found.empty()); ++p) {
    const float use = stripvars::real(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.USE", p));
    char ws[261] = "";
    stripvars::text(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.WS$", p), ws, 260);
    const float size = stripvars::length(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.SIZE", p));
    bool taken = false;
    if (!outeredge) {
      taken = use > 0.0f;
    } else if (ws[0] != '\0') {
      taken = std::strcmp(ws, extname) == 0;
    } else if (extname[0] != '\0') {
      char* end = nullptr;
      const float v = std::strtof(extname, &end);
      taken = end != extname && std::fabs(v - size) < 0.01f;
    }
    if (!taken) continue;
    zpinkind k{};
    if (ws[0] != '\0') {
      if (!loadkind(ws, &k.items, &k.outline)) continue;
      copyfieldtext(k.worksheet, sizeof k.worksheet, ws);
      k.radius = outlineradius(k.outline);
    } else {
      const float clrn = stripvars::length(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.CLRN", p));
      const float male = stripvars::length(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.MALE", p));
      const float fmale = stripvars::length(doc, stripvars::name("MSTRP.AUTO.PINS.PIN%d.FMALE", p));
      // A pin without a clearance has nothing to place by.
      if (clrn <= kTol) continue;
      k.outline = circleitem(clrn, kRuleElementOutline);
      if (size > 0.0f) appenditem(&k.items, circleitem(size, 188));
      if (male > 0.0f) appenditem(&k.items, circleitem(male, 187));
      if (fmale > 0.0f) appenditem(&k.items, circleitem(fmale, 189));
      k.radius = clrn * 0.5f;
    }
    found.push_back(k);
  }
  if (!outeredge) {
    const char* at = names;
    while (m > 0 && at != nullptr) {
      const char* semi = std::strchr(at, ';');
      const size_t len = std::min<size_t>(semi != nullptr ? static_cast<size_t>(semi - at) : std::strlen(at), 259);
      zpinkind k{};
      std::memcpy(k.worksheet, at, len);
      k.worksheet[len] = '\0';
      if (k.worksheet[0] != '\0' && loadkind(k.worksheet, &k.items, &k.outline)) {
        k.radius = outlineradius(k.outline);
        found.push_back(k);
      }
      at = semi != nullptr ? semi + 1 : nullptr;
    }
  } else if (found.empty() && extname[0] != '\0') {
    zpinkind k{};
    copyfieldtext(k.worksheet, sizeof k.worksheet, extname);
    if (loadkind(k.worksheet, &k.items, &k.outline)) {
      k.radius = outlineradius(k.outline);
      found.push_back(k);
    }
  }
  if (found.empty()) return 0;
  std::stable_sort(found.begin(), found.end(), [](const zpinkind& a, const zpinkind& b) { return a.radius > b.radius; });
  *kinds = new zpinkind[found.size()];
  std::copy(found.begin(), found.end(), *kinds);
  return static_cast<int>(found.size());
}

void freepinkinds(zpinkind* kinds, int count) {
  if (kinds == nullptr) return;
  for (int i = 0; i < count; ++i) {
    idelitemlist_impl(&kinds[i].items);
    idelitemlist_impl(&kinds[i].outline);
  }
  delete[] kinds;
}

zitemtree* findblockat(zdoc_tag* doc, zcoord_tag point, float tolerance) {
  zitemtree* board = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, ":MSTRIP") : nullptr;
  clearmsg();
  if (board == nullptr) return nullptr;
  zitemtree* nearest = nullptr;
  float best = 1e30f;
  zitemtree* inside = nullptr;
  std::vector<zitemtree*> stack{board};
  while (!stack.empty() && inside == nullptr) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (inside != nullptr || n->header == nullptr || n->kind == TREE_INCLUDE) return;
      if (n->header->classcode != kClassBlockOutline) {
        stack.push_back(n);
        return;
      }
      if (pointinloop(&point, n, tolerance) == 1) {
        inside = n;
        return;
      }
      zitem* items = nullptr;
      gettreeitems(n, &items);
      for (const zitem* it = items; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        zcoord_tag f{};
        float pos = 0.0f, d = 0.0f;
        if (projpointitem(point, it, &f, &pos, &d) && std::fabs(d) < best) {
          best = std::fabs(d);
          nearest = n;
        }
      }
    });
  }
  clearmsg();
  return inside != nullptr ? inside : nearest;
}

namespace {

// The nearest line item of the list to the point, with its foot and the
// clamped position along it.
const zitem* nearestline(const zitem* list, zcoord_tag p, zcoord_tag* foot, float* along, float* distance) {
  const zitem* best = nullptr;
  *distance = 1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zcoord_tag f{};
    float pos = 0.0f, d = 0.0f;
    if (projpointitem(p, it, &f, &pos, &d) && std::fabs(d) < *distance) {
      *distance = std::fabs(d);
      *foot = f;
      *along = pos;
      best = it;
    }
  }
  return best;
}

// The placement of a shape's origin at the point with its x axis along the
// direction.
ztransform_tag placeat(zcoord_tag p, zcoord_tag dir) { return ztransform_tag{p.x, p.y, dir.x, -dir.y, dir.y, dir.x}; }

zitem* placedcopy(const zitem* list, const ztransform_tag& t) {
  return itransitemlist_impl(&t, icopyitemlist_impl(list, nullptr));
}

// The pieces of the region's edge inside the placed loop (a copy).
zitem* edgeinside(const zitem* region, const zitem* loop) {
  zitem* copy = icopyitemlist_impl(region, nullptr);
  clipitemsbyloops(loop, 1, &copy);
  clearmsg();
  // Slivers of a touch are no crossing.
  zitem* kept = nullptr;
  while (copy != nullptr) {
    zitem* it = copy;
    copy = copy->next;
    it->next = nullptr;
    if (itemlength(it) > 1e-4f) appenditem(&kept, it);
    else idelitemlist_impl(&it);
  }
  return kept;
}

// How far the placed outline reaches from the centre along the unit
// direction: its farthest item end or middle that way.
float reachalong(const zitem* outline, zcoord_tag centre, zcoord_tag u) {
  float r = 0.0f;
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    const zcoord_tag pts[3] = {{g.startx, g.starty}, {g.endx, g.endy}, [&] {
                                 zcoord_tag m{};
                                 pointalongchain(const_cast<zitem*>(it), 0.5f * g.length, &m);
                                 return m;
                               }()};
    for (const zcoord_tag& q : pts) r = std::max(r, (q.x - centre.x) * u.x + (q.y - centre.y) * u.y);
    if (g.radius > 0.0f) {
      // An arc bulging that way reaches its circle.
      const float c = (g.centrex - centre.x) * u.x + (g.centrey - centre.y) * u.y + g.radius;
      zcoord_tag tip{g.centrex + u.x * g.radius, g.centrey + u.y * g.radius};
      float pos = 0.0f, d = 0.0f;
      zcoord_tag f{};
      if (projpointitem(tip, it, &f, &pos, &d) && std::fabs(d) < kTol) r = std::max(r, c);
    }
  }
  return r;
}

// A shaped pin moved off the edges its grown outline covers; 4 when it fits
// (nothing of the edge under it), 1 when it ends close enough, 3 when an
// edge still runs more than a touch into it.
int fitshapedpin(const zitem* region, const zitem* outline, float s, zcoord_tag* at, zcoord_tag* dir) {
  zitem* grown = offsetchaincopy(0.05f * s, 0, 0, outline);
  clearmsg();
  if (grown != nullptr && std::fabs(calcchainarea(grown)) < std::fabs(calcchainarea(outline))) {
    idelitemlist_impl(&grown);
    grown = offsetchaincopy(-0.05f * s, 0, 0, outline);
    clearmsg();
  }
  if (grown == nullptr) grown = icopyitemlist_impl(outline, nullptr);
  float limit = 0.3f;
  float lastmove = 1e30f;
  bool fits = false;
  int moves = 0;
  for (int i = 0; i < kMaxFitIterations && !(i >= 6 && lastmove < 0.01f); ++i) {
    zcoord_tag nd{};
    edgedirectionat(*at, false, region, &nd);
    const float dot = nd.x * dir->x + nd.y * dir->y;
    if (dot < 0.0f) nd = {-nd.x, -nd.y};
    const float turn = std::acos(std::clamp(std::fabs(dot), 0.0f, 1.0f));
    if (i == 0 || turn < limit) *dir = nd;
    if (i > 0) limit *= 0.7f;
    zitem* placed = placedcopy(grown, placeat(*at, *dir));
    zitem* in = edgeinside(region, placed);
    if (in == nullptr) {
      idelitemlist_impl(&placed);
      fits = true;
      break;
    }
    // Each piece under the pin pushes it away from its nearest point by
    // what the pin reaches beyond that point; opposed pieces cancel, and a
    // pin caught between them goes to the middle of their nearest points.
    zcoord_tag push{0.0f, 0.0f};
    zcoord_tag nearestsum{0.0f, 0.0f};
    int pieces = 0;
    for (const zitem* it = in; it != nullptr; it = it->next) {
      zcoord_tag f{};
      float pos = 0.0f, d = 0.0f;
      if (!projpointitem(*at, it, &f, &pos, &d)) continue;
      const float len = pointdistance(*at, f);
      if (len < 1e-6f) continue;
      const zcoord_tag u{(at->x - f.x) / len, (at->y - f.y) / len};
      const float reach = reachalong(placed, *at, {-u.x, -u.y});
      const float need = reach - len;
      if (need <= 0.0f) continue;
      push.x += u.x * need;
      push.y += u.y * need;
      nearestsum.x += f.x;
      nearestsum.y += f.y;
      ++pieces;
    }
    idelitemlist_impl(&in);
    idelitemlist_impl(&placed);
    if (pieces == 0) break;
    zcoord_tag target{at->x + push.x, at->y + push.y};
    if (std::hypot(push.x, push.y) < 0.01f * s && pieces > 1 && i >= 4)
      target = {nearestsum.x / static_cast<float>(pieces), nearestsum.y / static_cast<float>(pieces)};
    const float damp = moves == 0 ? 0.45f : moves == 1 ? 0.6f : 1.0f;
    const zcoord_tag next{at->x + (target.x - at->x) * damp, at->y + (target.y - at->y) * damp};
    lastmove = pointdistance(*at, next);
    *at = next;
    ++moves;
  }
  idelitemlist_impl(&grown);
  if (fits) return 4;
  // A touch within the tolerance is no crossing.
  zitem* shrunk = offsetchaincopy(-kTol, 0, 0, outline);
  clearmsg();
  if (shrunk != nullptr && std::fabs(calcchainarea(shrunk)) > std::fabs(calcchainarea(outline))) {
    idelitemlist_impl(&shrunk);
    shrunk = offsetchaincopy(kTol, 0, 0, outline);
    clearmsg();
  }
  if (shrunk == nullptr) return 3;
  zitem* placed = placedcopy(shrunk, placeat(*at, *dir));
  zitem* in = edgeinside(region, placed);
  const int result = in == nullptr ? 1 : 3;
  idelitemlist_impl(&in);
  idelitemlist_impl(&placed);
  idelitemlist_impl(&shrunk);
  return result;
}

zcoord_tag unitnormal(const zitem* it, zcoord_tag at, bool leftside) {
  zcoord_tag t{};
  itangentvec_impl(&static_cast<const zlineitem*>(it)->geom, &at, &t);
  return leftside ? zcoord_tag{-t.y, t.x} : zcoord_tag{t.y, -t.x};
}

// The item before or after it in the closed list.
const zitem* neighbourof(const zitem* list, const zitem* it, bool before) {
  if (!before) return it->next != nullptr ? it->next : (list != it ? list : nullptr);
  const zitem* prev = nullptr;
  for (const zitem* n = list; n != nullptr && n != it; n = n->next) prev = n;
  if (prev != nullptr) return prev;
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  return last != it ? last : nullptr;
}

zlineitem* bracketline(float x1, float y1, float x2, float y2) {
  const zcoord_tag a{x1, y1}, b{x2, y2};
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = kRuleBoardMod;
  return l;
}

// A line lengthened at its start or end by the amount.
void lengthenline(zitem* it, float by, bool atstart) {
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  if (g.radius > 0.0f || g.length < 1e-6f) return;
  const float ux = (g.endx - g.startx) / g.length, uy = (g.endy - g.starty) / g.length;
  if (atstart) {
    g.startx -= ux * by;
    g.starty -= uy * by;
  } else {
    g.endx += ux * by;
    g.endy += uy * by;
  }
  calcgeomlength(&g);
}

}  // namespace

int makerulepin(zcoord_tag point, const zitem* regionitems, const zitem* ruleitems, bool outeredge,
                const zpinparams* params, ztransform_tag* transform, zitem** items) {
  *items = nullptr;
  *transform = ztransform_tag{point.x, point.y, 1.0f, 0.0f, 0.0f, 1.0f};
  zcoord_tag foot{};
  float along = 0.0f, distance = 0.0f;
  const zitem* item = nearestline(regionitems, point, &foot, &along, &distance);
  if (item == nullptr) return 5;
  const float cutl = params->rulepinarm;
  const float reach = 1.25f * cutl;
  // The inside lies left of a counter-clockwise outline; at the outer edge
  // the pin stands outside it.
  const bool left = (calcchainarea(regionitems) >= 0.0f) != outeredge;
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  zcoord_tag at = foot;
  zcoord_tag dir = unitnormal(item, foot, left);
  const float toend = std::min(along, g.length - along);
  bool nearend = false;
  bool wide = false;
  float sumlength = 1.0f;
  // The arc whose midpoint may take the pin: the item itself, or for a
  // straight item the arc it meets at the nearer end.
  const zitem* arcitem = g.radius > 0.0f ? item : nullptr;
  if (toend < reach) {
    const bool atstart = along < g.length - along;
    const zcoord_tag end = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    const zitem* other = neighbourof(regionitems, item, atstart);
    if (arcitem == nullptr && other != nullptr && other->type == ITEM_LINE &&
        static_cast<const zlineitem*>(other)->geom.radius > 0.0f)
      arcitem = other;
    zcoord_tag sum = unitnormal(item, end, left);
    if (other != nullptr && other->type == ITEM_LINE) {
      const zcoord_tag n2 = unitnormal(other, end, left);
      sum = {sum.x + n2.x, sum.y + n2.y};
    }
    sumlength = std::hypot(sum.x, sum.y);
    nearend = sumlength <= 1.5f || toend < (3.25f - 1.5f * sumlength) * reach;
    if (nearend) {
      at = end;
      dir = sum;
      wide = sumlength > 1.5f;
    }
  }
  if (arcitem != nullptr && static_cast<const zlineitem*>(arcitem)->geom.sweep > 0.0f) {
    zcoord_tag mid{};
    pointalongchain(const_cast<zitem*>(arcitem), 0.5f * static_cast<const zlineitem*>(arcitem)->geom.length, &mid);
    const float dm = pointdistance(point, mid);
    if (dm < 1.5f * reach && dm < 2.0f * distance) {
      at = mid;
      dir = unitnormal(arcitem, mid, left);
      wide = true;
      nearend = false;
    }
  }
  if (static_cast<const zlineitem*>(item)->typecode == 94) return 3;
  if (nearend && sumlength < 0.05f) return 4;
  const float dl = std::hypot(dir.x, dir.y);
  if (dl < 1e-6f) return 4;
  dir = {dir.x / dl, dir.y / dl};
  // The pin's own axes: y along the direction.
  *transform = ztransform_tag{at.x, at.y, dir.y, dir.x, -dir.x, dir.y};
  const float a = params->rulepinshape == 2 ? cutl / std::sqrt(2.0f) : cutl;
  const float l = std::max(2.0f * a, 5.0f);
  zitem* bracket = nullptr;
  if (params->rulepinshape == 1) {
    appenditem(&bracket, bracketline(a, -l, a, 0.0f));
    zlineitem* arc = bracketline(a, 0.0f, -a, 0.0f);
    arc->geom.centrex = 0.0f;
    arc->geom.centrey = 0.0f;
    arc->geom.radius = a;
    arc->geom.sweep = static_cast<float>(M_PI);
    calcgeomlength(&arc->geom);
    appenditem(&bracket, arc);
    appenditem(&bracket, bracketline(-a, 0.0f, -a, -l));
  } else if (params->rulepinshape == 2) {
    const float c = std::sqrt(2.0f) * a;
    appenditem(&bracket, bracketline(c + l, -l, 0.0f, c));
    appenditem(&bracket, bracketline(0.0f, c, -(c + l), -l));
  } else {
    const float w = wide ? 1.5f * a : a;
    appenditem(&bracket, bracketline(w + l, a - l, w, a));
    appenditem(&bracket, bracketline(w, a, -w, a));
    appenditem(&bracket, bracketline(-w, a, -(w + l), a - l));
  }
  itransitemlist_impl(transform, bracket);
  // The bracket must cross into the waste in one piece, both its ends on
  // the die's rules.
  zitem* clipped = icopyitemlist_impl(bracket, nullptr);
  clipitemsbyloops(regionitems, outeredge ? 0 : 1, &clipped);
  clearmsg();
  int result = 1;
  if (clipped == nullptr) {
    result = 3;
  } else {
    for (const zitem* it = clipped; it->next != nullptr; it = it->next) {
      zcoord_tag e{}, b{};
      itemendpt(it, &e);
      itemstartpt(it->next, &b);
      if (pointdistance(e, b) > kTol) result = 3;
    }
    const zitem* last = clipped;
    while (last->next != nullptr) last = last->next;
    zcoord_tag b{}, e{};
    itemstartpt(clipped, &b);
    itemendpt(last, &e);
    const zitem* rules = ruleitems != nullptr ? ruleitems : regionitems;
    if (idistfromlines_impl(b, rules) > 0.01f || idistfromlines_impl(e, rules) > 0.01f) result = 3;
    if (result == 1 && params->rulepincheck != 0) {
      const zcoord_tag probe{at.x + dir.x * params->rulepinoffset, at.y + dir.y * params->rulepinoffset};
      zitemtree* tree = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(regionitems, nullptr), 0, &tree);
      const int16_t where = tree != nullptr ? pointinloop(&probe, tree, kTol) : 2;
      clearmsg();
      if (tree != nullptr) ideletetree_impl(&tree);
      const bool in = where == 1;
      if (in == outeredge || idistfromlines_impl(probe, regionitems) < 0.5f * params->size) result = 3;
    }
    if (result == 1) {
      lengthenline(bracket, 0.5f * cutl, true);
      zitem* tail = bracket;
      while (tail->next != nullptr) tail = tail->next;
      lengthenline(tail, 0.5f * cutl, false);
      zlineitem* mark = newlineitem(&e, &b);
      mark->typecode = kRuleComponentMark;
      appenditem(&bracket, mark);
    }
  }
  idelitemlist_impl(&clipped);
  if (result != 1) {
    idelitemlist_impl(&bracket);
    return result;
  }
  *items = bracket;
  return 1;
}

namespace {

int fitpinat(zdoc_tag* doc, const zpinparams* pin, zcoord_tag point, float step, bool retryinset, zitemtree** section,
             ztransform_tag* transform, zitem** rulepinitems) {
  *section = nullptr;
  if (rulepinitems != nullptr) *rulepinitems = nullptr;
  *transform = ztransform_tag{point.x, point.y, 1.0f, 0.0f, 0.0f, 1.0f};
  if (pin == nullptr) return 5;
  zitem* region = nullptr;
  zitem* die = nullptr;
  // Whether the waste at the point lies at the outer die edge, where the
  // tooling goes into the gutter.
  bool outer = false;
  if (pin->mode == 1) {
    zitemtree* block = findblockat(doc, point, step);
    if (block == nullptr) return 5;
    *section = block;
    zitem* items = nullptr;
    gettreeitems(block, &items);
    for (const zitem* it = items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) appenditem(&region, icopyitem_impl(it));
    if (region != nullptr && calcchainarea(region) < 0.0f) reverseitemlist(&region);
  } else {
    die = collectdieitems(doc, "1,93", nullptr);
    // The female hole or the waste region at the point; the die's own loops
    // are open at the outer edge, so the region there comes from the waste
    // regions of the layout.
    if (!findtoolregionat(doc, step, 2, 0, 0, point, &region, nullptr, &outer)) {
      // Without the layout's waste regions (no sheet) the die's loop at the
      // point stands for one.
      idelitemlist_impl(&region);
      outer = false;
      region = die != nullptr ? wasteregionat(doc, die, point) : nullptr;
    }
    clearmsg();
  }
  if (region == nullptr) {
    idelitemlist_impl(&die);
    return 5;
  }
  if (pin->mode == 2 && rulepinitems != nullptr) {
    const int r = makerulepin(point, region, die, outer, pin, transform, rulepinitems);
    idelitemlist_impl(&region);
    idelitemlist_impl(&die);
    return r;
  }
  idelitemlist_impl(&die);
  if (pin->outline == nullptr) {
    idelitemlist_impl(&region);
    return 5;
  }
  float d = 0.0f, along = 0.0f;
  zcoord_tag nearest = point;
  nearestline(region, point, &nearest, &along, &d);
  zsize_tag pe{};
  itemlistextent(pin->outline, &pe);
  const float s = 0.5f * ((pe.xmax - pe.xmin) + (pe.ymax - pe.ymin));
  const float needed = std::max(2.0f * step, s);
  // A round region with the point nearer its centre than its edge takes the
  // pin at its centre.
  bool round = false;
  zcoord_tag centre = point;
  if (iscircular(region)) {
    zsize_tag re{};
    itemlistextent(region, &re);
    centre = {(re.xmin + re.xmax) * 0.5f, (re.ymin + re.ymax) * 0.5f};
    const float dc = pointdistance(point, centre);
    if (dc < d) {
      d = dc;
      round = true;
    }
  }
  if (d >= needed) {
    idelitemlist_impl(&region);
    return 4;
  }
  if (round) {
    transform->tx = centre.x;
    transform->ty = centre.y;
    idelitemlist_impl(&region);
    return outer ? 2 : 1;
  }
  // A round pin goes onto the region's inset by its radius, the inset
  // started at the longest side so that it snaps to whole sides.
  auto onto_inset = [&](zcoord_tag from, zcoord_tag* to) {
    const float radius = listlength(pin->outline) / (2.0f * static_cast<float>(M_PI));
    zitem* inset = offsetchaincopy(-radius, 0, 0, region);
    clearmsg();
    if (inset == nullptr) return false;
    float best = 1e30f;
    for (const zitem* it = inset; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zcoord_tag f{};
      float pos = 0.0f, dd = 0.0f;
      if (projpointitem(from, it, &f, &pos, &dd) && std::fabs(dd) < best) {
        best = std::fabs(dd);
        *to = f;
        zcoord_tag a{}, b{}, m{};
        itemstartpt(it, &a);
        itemendpt(it, &b);
        pointalongchain(const_cast<zitem*>(it), 0.5f * itemlength(it), &m);
        if (pointdistance(f, a) < step) *to = a;
        else if (pointdistance(f, b) < step) *to = b;
        else if (pointdistance(f, m) < step) *to = m;
      }
    }
    idelitemlist_impl(&inset);
    return true;
  };
  int result = 3;
  if (pin->circular != 0) {
    zcoord_tag to = point;
    if (onto_inset(point, &to)) {
      transform->tx = to.x;
      transform->ty = to.y;
      result = 1;
    }
  } else {
    zcoord_tag at = point;
    zcoord_tag dir{1.0f, 0.0f};
    result = fitshapedpin(region, pin->outline, s, &at, &dir);
    *transform = placeat(at, dir);
    if (result == 3 && retryinset && iscircular(pin->outline)) {
      // A round outline without the round flag that cannot be pushed clear
      // is tried on the inset as a round pin.
      zcoord_tag to = point;
      if (onto_inset(point, &to)) {
        transform->tx = to.x;
        transform->ty = to.y;
        result = 1;
      }
    }
  }
  idelitemlist_impl(&region);
  return result == 1 && outer ? 2 : result;
}

}  // namespace

int fitpin(zdoc_tag* doc, const zpinparams* pin, zcoord_tag point, float step, bool retryinset, zitemtree** section,
           ztransform_tag* transform, zitem** rulepinitems) {
  const int r = fitpinat(doc, pin, point, step, retryinset, section, transform, rulepinitems);
  // The lookups on the way leave their codes; a pin's fit is told by its
  // result alone.
  clearmsg();
  return r;
}

// ---------------------------------------------------------------- push rules

namespace {

float itemswidth(const zitem* items) {
  zsize_tag e{};
  itemlistextent(items, &e);
  return isextentempty(&e) ? 0.0f : e.xmax - e.xmin;
}

}  // namespace

bool worksheetstretches(zdoc_tag* worksheet, float minl, zitem** shortest) {
  zitem* atmin = worksheetitemsatlength(worksheet, 1, minl);
  zitem* longer = worksheetitemsatlength(worksheet, 1, minl + 20.0f);
  const bool stretches = atmin != nullptr && longer != nullptr && itemswidth(longer) > itemswidth(atmin) + 1.0f;
  idelitemlist_impl(&longer);
  if (shortest != nullptr)
    *shortest = atmin;
  else
    idelitemlist_impl(&atmin);
  return stretches;
}

namespace {

// A worksheet whose rebuild grows with its "L" is kept open so that each
// rule is rebuilt at its own length; one that does not is closed again and
// its shape is stretched. A design with a log has the rebuild at its
// minimum length as the kind's own shape (the result as a shape's load
// gives it); 0 for one without, whose shape is loaded as it is.
int openstretchingworksheet(const char* name, zdoc_tag* typesdoc, zdoc_tag* sourcedoc, zruleparams* p) {
  zdoc_tag* worksheet = openworksheetdoc(name, nullptr);
  clearmsg();
  if (worksheet == nullptr) return 0;
  copyworksheettypes(typesdoc, worksheet);
  zitem* shortest = nullptr;
  const bool stretches = worksheetstretches(worksheet, p->minl, &shortest);
  // A source document the caller gives rebuilds the shape against its own
  // variables.
  if (sourcedoc != nullptr) {
    if (zitem* rebuilt = worksheetitems(worksheet, sourcedoc)) {
      idelitemlist_impl(&shortest);
      shortest = rebuilt;
    }
    clearmsg();
  }
  if (stretches)
    p->worksheet = worksheet;
  else
    closeworksheetdoc(worksheet);
  if (shortest == nullptr) return 0;
  const int result = splitshapeoutline(&shortest, true, &p->profile.outline, nullptr, nullptr, kRuleElementOutline);
  clearmsg();
  p->profile.items = shortest;
  return result != 0 ? result : 3;
}

}  // namespace

int readruleparams(zdoc_tag* doc, bool crossrules, bool usegroups, zdoc_tag* worksheetdoc, zruleparams* p) {
  std::memset(p, 0, sizeof *p);
  const char* prefix = crossrules ? "MSTRP.AUTO.XRULE." : "MSTRP.AUTO.RULE.";
  bool hasoff = false;
  stripvars::real(doc, stripvars::name("%sOFF", prefix), &hasoff);
  p->off = stripvars::length(doc, stripvars::name("%sOFF", prefix));
  p->roff = stripvars::length(doc, stripvars::name("%sROFF", prefix));
  p->min = stripvars::length(doc, stripvars::name("%sMIN", prefix));
  if (stripvars::exists(doc, stripvars::name("%sMINL", prefix)))
    p->minl = stripvars::length(doc, stripvars::name("%sMINL", prefix));
  else
    p->minl = crossrules ? 4.0f : 12.7f;
  p->max = stripvars::length(doc, "MSTRP.AUTO.XRULE.MAX");
  p->spacing = stripvars::length(doc, stripvars::name(crossrules ? "%sRDIST" : "%sSPC", prefix));
  const float poi = stripvars::real(doc, stripvars::name("%sPOI", prefix));
  p->aoff = stripvars::length(doc, stripvars::name("%sAOFF", prefix));
  p->width = poi * 0.3556f;
  p->pointage = std::fabs(poi - 1.5f) < 0.1f ? 255 : static_cast<int>(poi + 0.1f);
  int result = 1;
  char name[261] = "";
  if (usegroups) {
    bool hasgr = false;
    const float gr = stripvars::real(doc, "MSTRP.AUTO.RULE.USEGR", &hasgr);
    if (hasgr && gr == 0.0f && stripvars::rounded(doc, "MSTRP.AUTO.RULE.NUM") > 0)
      stripvars::text(doc, "MSTRP.AUTO.RULE.R1.NAME$", name, 259);
  } else {
    stripvars::text(doc, "MSTRP.AUTO.RULE.DNAME$", name, 259);
  }
  if (name[0] != '\0') {
    copyfieldtext(p->profile.worksheet, sizeof p->profile.worksheet, name);
    zitem* extra = nullptr;
    uint8_t circular = 0;
    result = openstretchingworksheet(name, worksheetdoc != nullptr ? worksheetdoc : doc, worksheetdoc, p);
    if (result == 0) {
      result = loadworksheetshape(name, true, &p->profile.items, &p->profile.outline, &extra, &circular);
      clearmsg();
      idelitemlist_impl(&extra);
    }
    if (usegroups && result == 1 && p->profile.outline == nullptr) result = 5;
    zsize_tag e{};
    itemlistextent(p->profile.outline, &e);
    p->profile.halfheight = isextentempty(&e) ? 0.0f : 0.5f * (e.ymax - e.ymin);
    p->profile.minlength = p->minl;
  } else {
    p->defaultprofile = 1;
    const float half = p->width * 0.5f + p->off;
    p->profile.halfheight = half;
    p->profile.outline = profilecircle(half, p->min, kRuleElementOutline);
    const zcoord_tag a{-p->min * 0.5f, 0.0f}, b{p->min * 0.5f, 0.0f};
    zlineitem* l = newlineitem(&a, &b);
    l->typecode = kRuleMaleRule;
    l->pointage = static_cast<int16_t>(p->pointage);
    p->profile.items = l;
    p->profile.minlength = p->minl;
    if (p->roff <= p->off + kTol) p->roff = p->off + kTol;
  }
  if (!hasoff) return 0;
  return result;
}

void freeruleparams(zruleparams* p) {
  closeworksheetdoc(p->worksheet);
  p->worksheet = nullptr;
  idelitemlist_impl(&p->profile.items);
  idelitemlist_impl(&p->profile.outline);
}

int readrulekinds(zdoc_tag* doc, zrulekind** kinds) {
  *kinds = nullptr;
  const int n = stripvars::rounded(doc, "MSTRP.AUTO.RULE.NUM");
  std::vector<zrulekind> found;
  for (int i = 1; i <= n && i <= 999; ++i) {
    const stripvars::name var("MSTRP.AUTO.RULE.R%d.NAME$", i);
    if (!stripvars::exists(doc, var)) break;
    zrulekind k{};
    clearrulekind(&k);
    stripvars::text(doc, var, k.worksheet, 259);
    if (k.worksheet[0] == '\0') break;
    k.minlength = stripvars::length(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.MINL", i));
    k.step = stripvars::length(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.INC", i));
    k.variable = stripvars::rounded(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.VARL", i));
    // A worksheet that grows with its "L" stays open to be rebuilt at each
    // rule's length; its rebuild at the least length is the kind's shape.
    // It keeps its own rule types, which the placed elements bring into the
    // document.
    if (zdoc_tag* ws = openworksheetdoc(k.worksheet, nullptr)) {
      zitem* shortest = nullptr;
      if (worksheetstretches(ws, k.minlength, &shortest) &&
          splitshapeoutline(&shortest, true, &k.outline, nullptr, nullptr, kRuleElementOutline) == 1 &&
          shortest != nullptr && k.outline != nullptr) {
        k.items = shortest;
        k.document = ws;
      } else {
        idelitemlist_impl(&shortest);
        idelitemlist_impl(&k.outline);
        closeworksheetdoc(ws);
      }
    }
    clearmsg();
    if (k.document == nullptr && !loadkind(k.worksheet, &k.items, &k.outline)) break;
    zsize_tag e{};
    itemlistextent(k.outline, &e);
    k.halfheight = 0.5f * (e.ymax - e.ymin);
    found.push_back(k);
  }
  if (found.empty()) return 0;
  std::stable_sort(found.begin(), found.end(),
                   [](const zrulekind& a, const zrulekind& b) { return a.halfheight < b.halfheight; });
  *kinds = new zrulekind[found.size()];
  std::copy(found.begin(), found.end(), *kinds);
  return static_cast<int>(found.size());
}

void freerulekinds(zrulekind* kinds, int count) {
  if (kinds == nullptr) return;
  for (int i = 0; i < count; ++i) {
    idelitemlist_impl(&kinds[i].items);
    idelitemlist_impl(&kinds[i].outline);
    if (kinds[i].document != nullptr) closeworksheetdoc(kinds[i].document);
  }
  delete[] kinds;
}

float rulelength(const zrulekind* kind, float available) {
  if (available < kind->minlength || kind->variable == 0) return kind->minlength;
  if (kind->step > 0.0f) return kind->minlength + std::floor((available - kind->minlength + kTol) / kind->step) * kind->step;
  return available;
}

namespace {

// Where the stretch of the chain 20 either side of the cut runs along the
// female die outline and that stretch repeats on the outline, the images
// of the cut point; appended to images.
void repeatedcuts(zdoc_tag* doc, const zitem* female, const zitem* chain, float at, zcoord_tag cut,
                  std::vector<zcoord_tag>* images) {
  if (doc == nullptr || female == nullptr) return;
  const float length = listlength(chain);
  zcoord_tag a{}, b{};
  pointalongchain(const_cast<zitem*>(chain), std::max(at - 20.0f, 0.0f), &a);
  pointalongchain(const_cast<zitem*>(chain), std::min(at + 20.0f, length), &b);
  clearmsg();
  zcoord_tag fa{}, fb{}, foot{};
  nearestoutlineitem(female, a, &fa, nullptr);
  nearestoutlineitem(female, b, &fb, nullptr);
  const zitem* reference = nearestoutlineitem(female, cut, &foot, nullptr);
  if (reference == nullptr || std::hypot(fa.x - fb.x, fa.y - fb.y) <= kTol) return;
  zplacementnode* places = repeatalongdie(doc, female, reference, fa, fb, false, nullptr, 1, false);
  clearmsg();
  for (const zplacementnode* n = places; n != nullptr; n = n->next) {
    const ztransform_tag& t = n->transform;
    const zcoord_tag p{t.m11 * cut.x + t.m12 * cut.y + t.tx, t.m21 * cut.x + t.m22 * cut.y + t.ty};
    if (std::hypot(p.x - cut.x, p.y - cut.y) <= 1.0f) continue;
    images->push_back(p);
  }
  freeplacementnodes(&places);
}

}  // namespace

void splitlongrules(float min, float max, std::vector<zitem*>* chains) { splitlongrules(nullptr, min, max, chains); }

void splitlongrules(zdoc_tag* doc, float min, float max, std::vector<zitem*>* chains) {
  if (max < 5.0f) return;
  // The female die outline the repeats are sought along.
  zitem* female = nullptr;
  if (doc != nullptr) {
    zitem* all = sectiontreelines(pathnode(doc, ":FSTRIP:STRIPOUT:DIE"));
    female = extractitemsbyrule(175, &all);
    idelitemlist_impl(&all);
    clearmsg();
  }
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<zitem*> out;
    for (zitem* chain : *chains) {
      float length = listlength(chain);
      if (length <= max + kTol) {
        out.push_back(chain);
        continue;
      }
      int parts = static_cast<int>(std::floor((length + max - kTol) / max));
      std::vector<zcoord_tag> images;
      const size_t first = out.size();
      // Each cut takes one part off the front, aiming at an equal share of
      // what is left.
      while (parts > 1 && chain != nullptr) {
        const float target = length / parts;
        float best = -1e30f;
        float bestat = -1.0f;
        float start = 0.0f;
        for (const zitem* it = chain; it != nullptr; it = it->next) {
          const float len = itemlength(it);
          const float end = start + len;
          if (len >= 0.1f * max) {
            const float candidates[3] = {std::clamp(target, start, end), start, end};
            for (float at : candidates) {
              if (at < 1.0f || length - at < 1.0f) continue;
              const float score = std::min(2.0f * min, std::min(at, length - at)) - 0.3f * std::fabs(at - target);
              if (score > best) {
                best = score;
                bestat = at;
              }
            }
          }
          start = end;
        }
        if (bestat < 0.0f) break;
        zcoord_tag cut{};
        pointalongchain(chain, bestat, &cut);
        if (pass == 0) repeatedcuts(doc, female, chain, bestat, cut, &images);
        zitem* rest = cutchainatpoint(cut, &chain);
        clearmsg();
        if (rest == nullptr) break;
        out.push_back(chain);
        chain = rest;
        length = listlength(chain);
        --parts;
      }
      if (chain != nullptr) out.push_back(chain);
      // The images of the cuts on the pieces of this chain cut them too,
      // each on the piece it falls on and clear of its ends.
      for (const zcoord_tag& p : images) {
        for (size_t k = first; k < out.size(); ++k) {
          zitem*& piece = out[k];
          if (piece == nullptr || idistfromlines_impl(p, piece) > 0.05f) continue;
          zcoord_tag s{}, e{};
          itemstartpt(piece, &s);
          const zitem* last = piece;
          while (last->next != nullptr) last = last->next;
          itemendpt(last, &e);
          if (std::hypot(p.x - s.x, p.y - s.y) < 1.0f || std::hypot(p.x - e.x, p.y - e.y) < 1.0f) break;
          zitem* rest = cutchainatpoint(p, &piece);
          clearmsg();
          if (rest != nullptr) out.insert(out.begin() + static_cast<long>(k) + 1, rest);
          break;
        }
      }
    }
    *chains = out;
  }
  idelitemlist_impl(&female);
}
