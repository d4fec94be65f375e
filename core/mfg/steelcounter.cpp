#include "core/mfg/steelcounter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cmds/ruledesigns.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/channelfinish.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countermake.h"
#include "core/mfg/countertune.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseendmarks.h"
#include "core/mfg/creaseselect.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/ruletypes.h"

namespace {

constexpr int kU1Number = 15000;

float points(int pointage) { return pointage == 255 ? 1.5f : static_cast<float>(pointage); }

int16_t pointageof(const zitem* i) {
  if (i == nullptr) return 0;
  if (i->type == ITEM_LINE) return static_cast<const zlineitem*>(i)->pointage;
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->pointage;
  return 0;
}

int subtypeof(const zitem* i) {
  if (i == nullptr) return 0;
  if (i->type == ITEM_LINE) return static_cast<const zlineitem*>(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->flag;
  return 0;
}

float calipergap(zdoc_tag* doc, const zcounterparams* p) {
  float cal = 0.0f;
  if (doc != nullptr && varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &cal);
  clearmsg();
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  return unit * cal * p->cbcm + p->cbwf;
}

zitemtree* findorcreate(zitemtree* parent, const char* name, int number) {
  zitemtree* s = findsubsection(parent, name);
  clearmsg();
  if (s != nullptr) return s;
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  s = findsubsection(parent, name);
  clearmsg();
  return s;
}

int16_t typeofoutline(const zitem* list) {
  return list != nullptr ? static_cast<const zitemhdr*>(list)->typecode : 0;
}

// Outlines of one depth that overlap united, pass after pass, and every
// outline then finished against the cut rules.
void mergechanneloutlines(const zcounterparams* p, zitemtree* cuts, float minchannel, std::vector<zitem*>* outlines,
                          std::vector<float>* depths) {
  auto grown = [&](const zitem* l) {
    zsize_tag e{};
    itemlistextent(l, &e);
    return zsize_tag{e.xmin - p->cesrwf, e.xmax + p->cesrwf, e.ymin - p->cesrwf, e.ymax + p->cesrwf};
  };
  std::vector<float>& depth = *depths;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < outlines->size() && !changed; ++i) {
      for (size_t j = i + 1; j < outlines->size() && !changed; ++j) {
        zitem* a = (*outlines)[i];
        zitem* b = (*outlines)[j];
        if (a == nullptr || b == nullptr || std::fabs(depth[i] - depth[j]) > 0.001f) continue;
        const zsize_tag ea = grown(a), eb = grown(b);
        if (ea.xmax < eb.xmin || eb.xmax < ea.xmin || ea.ymax < eb.ymin || eb.ymax < ea.ymin) continue;
        // Do they cross or touch: part of a lies inside b and part outside.
        zitem* copy = icopyitemlist_impl(a, nullptr);
        clipitemsbyloops(b, nullptr, true, false, 0, false, &copy);
        clearmsg();
        const float inside = copy != nullptr ? listlength(copy) : 0.0f;
        idelitemlist_impl(&copy);
        if (inside <= 0.005f) continue;
        zholesec* merged = nullptr;
        zitem* bcopy = icopyitemlist_impl(b, nullptr);
        combineloops(a, nullptr, bcopy, nullptr, 3, &merged);
        clearmsg();
        if (merged != nullptr && merged->next == nullptr) {
          zitem* items = merged->items;
          if (merged->tree != nullptr) {
            items = nullptr;
            gettreeitems(merged->tree, &items);
            releasetree(&merged->tree);
          }
          merged->items = nullptr;
          const int16_t code = typeofoutline(b) == 101 ? 101 : typeofoutline(a);
          for (zitem* it = items; it != nullptr; it = it->next)
            if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) static_cast<zitemhdr*>(it)->typecode = code;
          idelitemlist_impl(&(*outlines)[i]);
          idelitemlist_impl(&(*outlines)[j]);
          (*outlines)[i] = items;
          outlines->erase(outlines->begin() + static_cast<long>(j));
          depth.erase(depth.begin() + static_cast<long>(j));
          changed = true;
        }
        CleanUpHoleSecStruct_impl(&merged);
      }
    }
  }
  std::vector<zitem*> finished;
  std::vector<float> finisheddepths;
  for (size_t k = 0; k < outlines->size(); ++k) {
    for (zitem* o : finishchanneloutline(p, cuts, minchannel, (*outlines)[k])) {
      finished.push_back(o);
      finisheddepths.push_back(depth[k]);
    }
  }
  outlines->swap(finished);
  depths->swap(finisheddepths);
}

// A reverse channel's profile from its rule design, built along x for the
// length; items of rule type 0 are left out. None when the design cannot
// be opened or builds nothing.
zitem* reversechannelfromdesign(const char* name, float length) {
  if (name == nullptr || name[0] == '\0' || !(length > 0.0f)) return nullptr;
  zruledesign design;
  zitem* built = nullptr;
  if (openruledesign(name, &design) != 0) {
    built = buildruledesign(&design, length);
    closeruledesign(&design);
  }
  clearmsg();
  zitem* out = nullptr;
  while (built != nullptr) {
    zitem* i = built;
    built = i->next;
    i->next = nullptr;
    const bool ruled = i->type == ITEM_LINE || i->type == ITEM_BEZIER;
    if (ruled && static_cast<zitemhdr*>(i)->typecode != 0)
      appenditem(&out, i);
    else
      ideleteitem_impl(&i);
  }
  return out;
}

// The generic type a rule stands for: a special rule's from its rule type.
int16_t generictypeof(zdoc_tag* doc, int16_t code) {
  if (!isspecialcode(code) || doc == nullptr) return code;
  const zruletype* r = findruletype(doc, code);
  clearmsg();
  return r != nullptr && r->gentype != kNoGenericType ? static_cast<int16_t>(r->gentype) : code;
}

// Channels of the reverse creases and reverse half-cuts, one per run of
// connected rules going on in nearly one direction, each set along its run
// with its centre on the run's middle.
void makereversesteelchannels(zdoc_tag* doc, const zcounterparams* p, const zenviron* env,
                              std::vector<zitem*>* outlines, std::vector<float>* depths) {
  zitem* rules = collectrulesbyset(nullptr, env, "8,9,252,256", false);
  if (rules == nullptr) return;
  loadcountertune(const_cast<zcounterparams*>(p));
  clearmsg();
  zitemgroup* runs = groupitemchains(doc, &rules, 1, 0.2617994f, 0.005f);
  idelitemlist_impl(&rules);
  clearmsg();
  for (zitemgroup* run = runs; run != nullptr; run = run->next) {
    zitem* r = run->items;
    if (r == nullptr || r->type != ITEM_LINE) continue;
    const int16_t code = generictypeof(doc, static_cast<zitemhdr*>(r)->typecode);
    const bool crease = code == 8 || code == 256;
    if (crease && p->rsins == 2) continue;
    const float L = listlength(r);
    if (L <= 0.005f) continue;
    zcoord_tag first{}, last{};
    chainends(r, &first, &last);
    zitem* channel = nullptr;
    float centre = L / 2;
    if (crease ? p->rsgeo != 0 : p->rcgeo != 0) {
      // The channel's profile from its rule design, built for the rule less
      // its two set-backs; a design that cannot be read gives no channel.
      channel = reversechannelfromdesign(crease ? p->rsgws : p->rcgws, L - 2 * (crease ? p->rssetb : p->rcsetb));
      if (channel == nullptr) continue;
      zsize_tag e{};
      itemlistextent(channel, &e);
      centre = (e.xmin + e.xmax) / 2;
      if (crease && p->rsins == 1) translateitems(channel, 0, p->rswid / 2);
    } else {
      zlineitem* straight = newlinexy(0, 0, L, 0);
      straight->typecode = code;
      channel = makereversechannel(straight);
      zitem* s0 = straight;
      ideleteitem_impl(&s0);
      clearmsg();
    }
    if (channel == nullptr) continue;
    if (crease && p->rsins == 1) {
      zitem* turned = icopyitemlist_impl(channel, nullptr);
      ztransform_tag half{};
      rotscaleabout({centre, 0}, &half, static_cast<float>(std::numbers::pi), 1.0f);
      for (zitem* i = turned; i != nullptr; i = i->next) itranspitem_impl(&half, i);
      appenditem(&channel, turned);
    }
    // Along the run, centred on its middle.
    const float angle = std::atan2(last.y - first.y, last.x - first.x);
    zcoord_tag mid{};
    pointalongchain(r, L / 2, &mid);
    ztransform_tag place{};
    rottransf(angle, &place);
    const zcoord_tag c{place.m11 * centre, place.m21 * centre};
    place.tx = mid.x - c.x;
    place.ty = mid.y - c.y;
    for (zitem* i = channel; i != nullptr; i = i->next) itranspitem_impl(&place, i);
    outlines->push_back(channel);
    depths->push_back(p->crechd);
  }
  freeitemgroups(runs);
}

// One crease chain's channel before it becomes an outline: the chain, the
// gaps its ends keep from the cuts and the trims where it meets other
// channel ends.
struct zsteelchannel {
  zitem* chain = nullptr;  // owned copy
  zitem* templ = nullptr;  // owned
  float g = 0, h = 0, width = 0, length = 0, depth = 0;
  int code = 100, subtype = 0;
  float trim[2] = {0, 0};
};

// One end of a channel as the junctions see it: the end point, the unit
// direction out of the channel, and the end piece behind it as a capsule.
struct zchannelend {
  int channel = 0, side = 0;
  zcoord_tag point{}, dir{};
  float piece = 0, radius = 0;
};

float segmentdistance(zcoord_tag a0, zcoord_tag a1, zcoord_tag b0, zcoord_tag b1) {
  auto pointseg = [](zcoord_tag p, zcoord_tag s0, zcoord_tag s1) {
    const float dx = s1.x - s0.x, dy = s1.y - s0.y;
    const float l2 = dx * dx + dy * dy;
    float t = l2 > 0 ? ((p.x - s0.x) * dx + (p.y - s0.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (s0.x + t * dx), p.y - (s0.y + t * dy));
  };
  auto cross = [](zcoord_tag o, zcoord_tag a, zcoord_tag b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  const float d1 = cross(a0, a1, b0), d2 = cross(a0, a1, b1), d3 = cross(b0, b1, a0), d4 = cross(b0, b1, a1);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  return std::min({pointseg(a0, b0, b1), pointseg(a1, b0, b1), pointseg(b0, a0, a1), pointseg(b1, a0, a1)});
}

// Do the end pieces of two ends, pulled back by s and t, overlap?
bool piecesoverlap(const zchannelend& a, float s, const zchannelend& b, float t) {
  auto seg = [](const zchannelend& e, float back, zcoord_tag* p0, zcoord_tag* p1) {
    *p0 = {e.point.x - e.dir.x * back, e.point.y - e.dir.y * back};
    *p1 = {e.point.x - e.dir.x * (back + e.piece), e.point.y - e.dir.y * (back + e.piece)};
  };
  zcoord_tag a0, a1, b0, b1;
  seg(a, s, &a0, &a1);
  seg(b, t, &b0, &b1);
  return segmentdistance(a0, a1, b0, b1) < a.radius + b.radius - 1e-4f;
}

float dotof(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// The smallest pull-back (to within 0.001, at most the limit) after which
// the pieces stop overlapping; with both the two ends move by the same.
float pullback(const zchannelend& a, float s, const zchannelend& b, float t, bool both, float limit) {
  auto overlaps = [&](float x) { return piecesoverlap(a, s + x, b, both ? t + x : t); };
  if (!overlaps(0)) return 0;
  if (overlaps(limit)) return limit;
  float lo = 0, hi = limit;
  while (hi - lo > 0.001f) {
    const float mid = (lo + hi) / 2;
    (overlaps(mid) ? lo : hi) = mid;
  }
  return hi;
}

// Channel ends that meet are trimmed to each other: ends whose pieces
// overlap form junctions (never two ends of one channel, never two ends
// running parallel), and in each junction the ends are pulled back by the
// joining mode: 0 the deeper channels back to the shallower ones, 1 the
// two closest ends facing each other first, otherwise the two ends of the
// smallest angular gap; other ends then against their neighbours.
void joinchannelends(const zcounterparams* p, zdoc_tag* doc, std::vector<zsteelchannel>* channels) {
  std::vector<zchannelend> ends;
  for (size_t c = 0; c < channels->size(); ++c) {
    zsteelchannel& ch = (*channels)[c];
    const float open = ch.length - ch.g - ch.h;
    if (open <= 0.005f) continue;
    for (int side = 0; side < 2; ++side) {
      zchannelend e;
      e.channel = static_cast<int>(c);
      e.side = side;
      zcoord_tag t{1, 0};
      pointtangentalonglist(doc, ch.chain, side == 0 ? ch.g : ch.length - ch.h, &e.point, &t);
      e.dir = side == 0 ? zcoord_tag{-t.x, -t.y} : t;
      e.piece = std::min(2.4f * ch.width, open / 2);
      e.radius = ch.width / 2 + p->cesrwf / 2;
      ends.push_back(e);
    }
  }
  clearmsg();
  // Junctions by union of overlapping end pairs, swept along x.
  std::vector<int> parent(ends.size());
  std::vector<std::vector<int>> members(ends.size());
  for (size_t k = 0; k < ends.size(); ++k) parent[k] = static_cast<int>(k), members[k] = {static_cast<int>(k)};
  auto root = [&](int k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  auto reach = [&](const zchannelend& e) { return e.piece + e.radius; };
  std::vector<int> order(ends.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  auto xmin = [&](int k) { return std::min(ends[k].point.x, ends[k].point.x - ends[k].dir.x * ends[k].piece) - ends[k].radius; };
  auto xmax = [&](int k) { return std::max(ends[k].point.x, ends[k].point.x - ends[k].dir.x * ends[k].piece) + ends[k].radius; };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return xmin(a) < xmin(b); });
  // How far two ends' pieces overlap: the pull-back of either along its
  // own direction that clears them (the pieces are capsules here, so the
  // depth is measured whole). A pull-back that clears only once the piece
  // has run past the other end (farther than its own piece) measures
  // nothing; a pair measured by neither joins last.
  struct zendpair {
    int a, b;
    float overlap;
  };
  std::vector<zendpair> pairs;
  for (size_t i = 0; i < order.size(); ++i) {
    const int a = order[i];
    for (size_t j = i + 1; j < order.size() && xmin(order[j]) <= xmax(a); ++j) {
      const int b = order[j];
      if (std::hypot(ends[a].point.x - ends[b].point.x, ends[a].point.y - ends[b].point.y) > reach(ends[a]) + reach(ends[b]))
        continue;
      if (ends[a].channel == ends[b].channel || dotof(ends[a].dir, ends[b].dir) > 0.98f) continue;
      if (!piecesoverlap(ends[a], 0, ends[b], 0)) continue;
      const float limit = reach(ends[a]) + reach(ends[b]);
      float best = 0;
      for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const float back = pullback(ends[x], 0, ends[y], 0, false, limit);
        if (back < limit && back <= ends[x].piece + ends[x].radius) best = std::min(best, -back);
      }
      pairs.push_back({a, b, std::min(best, -1e-4f)});
    }
  }
  // The most negative overlap joins its two junctions first; a pair whose
  // junctions would hold two ends of one channel, or two parallel ends, is
  // passed over, and stays so as junctions only grow.
  std::stable_sort(pairs.begin(), pairs.end(), [](const zendpair& x, const zendpair& y) { return x.overlap < y.overlap; });
  for (const zendpair& e : pairs) {
    const int ra = root(e.a), rb = root(e.b);
    if (ra == rb) continue;
    bool clash = false;
    for (int x : members[ra])
      for (int y : members[rb])
        clash = clash || ends[x].channel == ends[y].channel || dotof(ends[x].dir, ends[y].dir) > 0.995f;
    if (clash) continue;
    const int into = std::min(ra, rb), from = std::max(ra, rb);
    parent[from] = into;
    members[into].insert(members[into].end(), members[from].begin(), members[from].end());
    members[from].clear();
  }
  auto trimof = [&](int k) -> float& { return (*channels)[ends[k].channel].trim[ends[k].side]; };
  auto limitof = [&](int k) {
    const zsteelchannel& ch = (*channels)[ends[k].channel];
    return std::max(0.0f, ch.length - ch.g - ch.h);
  };
  for (size_t r = 0; r < ends.size(); ++r) {
    std::vector<int> js = members[r];
    if (root(static_cast<int>(r)) != static_cast<int>(r) || js.size() < 2) continue;
    if (p->cepsat == 0) {
      float shallowest = 1e30f;
      for (int k : js) shallowest = std::min(shallowest, (*channels)[ends[k].channel].depth);
      for (int k : js) {
        const float depth = (*channels)[ends[k].channel].depth;
        if (depth <= shallowest + 0.001f) continue;
        float back = 0;
        for (int o : js)
          if ((*channels)[ends[o].channel].depth < depth - 0.001f && dotof(ends[k].dir, ends[o].dir) <= 0.98f)
            back = std::max(back, pullback(ends[k], 0, ends[o], 0, false, limitof(k)));
        trimof(k) = std::max(trimof(k), back);
      }
      continue;
    }
    // Round the junction by angle from the end after the widest gap.
    auto angleof = [&](int k) {
      const zcoord_tag d = ends[k].dir;
      if (d.x == 0 && d.y == 0) return static_cast<float>(std::numbers::pi / 2);
      float a = std::atan2(d.y, d.x);
      if (a < 0) a += static_cast<float>(2 * std::numbers::pi);
      return a;
    };
    std::sort(js.begin(), js.end(), [&](int a, int b) { return angleof(a) < angleof(b); });
    const size_t n = js.size();
    size_t gap = 0;
    float smallest = 1e30f;
    for (size_t k = 0; k < (n == 2 ? 1 : n); ++k) {
      float d = angleof(js[(k + 1) % n]) - angleof(js[k]);
      if (d < 0) d += static_cast<float>(2 * std::numbers::pi);
      if (d < smallest) smallest = d, gap = k;
    }
    const int a = js[gap], b = js[(gap + 1) % n];
    if (p->cepsat == 1) {
      // Facing ends: the one reaching further along the bisector first.
      const zcoord_tag bis{ends[a].dir.x + ends[b].dir.x, ends[a].dir.y + ends[b].dir.y};
      const float bl = std::hypot(bis.x, bis.y);
      if (bl >= 0.1f) {
        const zcoord_tag u{bis.x / bl, bis.y / bl};
        const float ra = dotof(ends[a].point, u) - trimof(a) * dotof(ends[a].dir, u);
        const float rb = dotof(ends[b].point, u) - trimof(b) * dotof(ends[b].dir, u);
        const int far = ra > rb ? a : b;
        const float along = dotof(ends[far].dir, u);
        if (along > 0.01f) trimof(far) = std::min(limitof(far), trimof(far) + std::fabs(ra - rb) / along);
        const float both = pullback(ends[a], trimof(a), ends[b], trimof(b), true, std::min(limitof(a), limitof(b)));
        trimof(a) += both;
        trimof(b) += both;
      }
    } else {
      const float both = pullback(ends[a], trimof(a), ends[b], trimof(b), true, std::min(limitof(a), limitof(b)));
      trimof(a) += both;
      trimof(b) += both;
    }
    if (n > 2) {
      for (size_t k = 0; k < n; ++k) {
        const int e = js[k];
        if (e == a || e == b) continue;
        for (const int o : {js[(k + n - 1) % n], js[(k + 1) % n]})
          trimof(e) = std::max(trimof(e), trimof(e) + pullback(ends[e], trimof(e), ends[o], trimof(o), false,
                                                               std::max(0.0f, limitof(e) - trimof(e))));
      }
    }
  }
}

// The channels as outlines, each with its end trims added to its gaps; a
// channel whose trims leave less than 0.1 of it goes.
void applyendtrims(std::vector<zsteelchannel>* channels, std::vector<zitem*>* outlines, std::vector<float>* depths) {
  for (zsteelchannel& ch : *channels) {
    const float open = ch.length - ch.g - ch.h;
    if (ch.trim[0] + ch.trim[1] + 0.1f > open && ch.trim[0] + ch.trim[1] > 0) continue;
    zchanneloutline o =
        buildchanneloutline(ch.chain, ch.templ, ch.g + ch.trim[0], ch.h + ch.trim[1], ch.code, ch.subtype);
    zitem* loop = freechanneloutline(&o);
    clearmsg();
    if (loop == nullptr) continue;
    outlines->push_back(loop);
    depths->push_back(ch.depth);
  }
}

}  // namespace

float steelchannelwidth(const zcounterparams* p, const zitem* crease, bool across) {
  const float base = across ? p->chwxg : p->chwwg;
  const int main = across ? p->pntx : p->pntw;
  float w = base + 0.3556f * (points(pointageof(crease)) - points(main));
  channelwidthforsubtype(p, crease, across, &w);
  return w;
}

float channeldepth(const zcounterparams* p, int subtype) {
  if (p == nullptr) return 0.0f;
  // An empty entry's number is no subtype: a crease without one takes the
  // set's crease channel depth, not a depth of 0.
  if (subtype >= 1 && subtype <= 100)
    for (int k = kCounterSubtypes; k-- > 0;)
      if (p->subtype[k] == subtype) return p->subdepth[k];
  return p->crechd;
}

float steelcounterclearance(zdoc_tag* doc, const zcounterparams* p) {
  const float w = std::max(p->chwwg, p->chwxg);
  return std::max({p->cespwm * w + p->cespwf + w / 2, p->cbdl, w / 2, calipergap(doc, p)}) + 0.1f;
}

int makesteelchannels(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                      zlaserprocesserrors* errors, zitemtree** channelsection) {
  if (channelsection != nullptr) *channelsection = nullptr;
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return 0;
  const float w = std::max(p->chwwg, p->chwxg);
  const float cg = calipergap(doc, p);
  if (std::max({p->cbdl, w / 2, cg}) < 0.005f || p->chwwg < 0.005f || p->chwxg < 0.005f) {
    const zsize_tag& e = doc->rootsection->extent;
    zitem* outline = makerectchain(e.xmin, e.ymin, e.xmax, e.ymax);
    // A design shown by a layout's one-ups reports where the layout shows it.
    zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
    if (addlaserprocesserrorinlayout(top, doc, 42, outline, errors) == 0 && errors == nullptr)
      idelitemlist_impl(&outline);
    return 0;
  }
  const float limit = std::min(w, 2.5f);
  const float minchannel = std::max(p->cemcl, limit / 4);
  const float capture = minchannel + limit;
  const float clearance = steelcounterclearance(doc, p);
  // The target: the one-up or the design's "S:U".
  char path[32];
  if (oneup > 0) std::snprintf(path, sizeof path, ":O%d", oneup);
  else std::snprintf(path, sizeof path, ":S:U");
  zitemtree* target = findsection(doc, doc->rootsection, path);
  clearmsg();
  zenviron env;
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &env);
  zitemtree* cuts = obstacletree(doc, 1);
  clearmsg();
  const int before = errors != nullptr ? laserreportcount(errors) : 0;
  zitemgroup* with = nullptr;
  zitemgroup* against = nullptr;
  selectcreases(&env, doc, clearance, cuts, 0.127f, capture, p, &with, &against, applymode != 0, errors);
  clearmsg();
  std::vector<zitem*> outlines;
  std::vector<float> depths;
  std::vector<zsteelchannel> records;
  if (errors == nullptr || laserreportcount(errors) == before) {
    for (const bool across : {false, true}) {
      const float base = across ? p->chwxg : p->chwwg;
      const float shortest = 2 * (p->cespwm * base + p->cespwf) + 0.1f;
      const int code = across ? 101 : 100;
      for (zitemgroup* g = across ? against : with; g != nullptr; g = g->next) {
        if (g->items == nullptr || listlength(g->items) < shortest) continue;
        const float W = steelchannelwidth(p, g->items, across);
        const float cut = p->cespwm * W + p->cespwf;
        zitem* templ = channelendprofile(p->cetspt == 1, p->cepsr, W);
        float sg = 0, eg = 0;
        zchanneloutline o = makecreasechannel(cuts, g->items, templ, cut, code, subtypeof(g->items), &sg, &eg);
        clearmsg();
        const float sides = ((o.right != nullptr ? listlength(o.right) : 0.0f) +
                             (o.left != nullptr ? listlength(o.left) : 0.0f)) / 2;
        zitem* loop = freechanneloutline(&o);
        // A channel whose sides average no more than the shortest channel goes.
        if (loop == nullptr || sides <= minchannel) {
          idelitemlist_impl(&loop);
          idelitemlist_impl(&templ);
          continue;
        }
        idelitemlist_impl(&loop);
        zsteelchannel ch;
        ch.chain = icopyitemlist_impl(g->items, nullptr);
        ch.templ = templ;
        ch.g = sg;
        ch.h = eg;
        ch.width = W;
        ch.length = listlength(g->items);
        ch.code = code;
        ch.subtype = subtypeof(g->items);
        ch.depth = channeldepth(p, ch.subtype);
        records.push_back(ch);
      }
    }
  }
  // Ends that meet are trimmed to each other, except in mode 4.
  if (p->cepsat != 4) joinchannelends(p, doc, &records);
  applyendtrims(&records, &outlines, &depths);
  for (zsteelchannel& ch : records) {
    idelitemlist_impl(&ch.chain);
    idelitemlist_impl(&ch.templ);
  }
  freeitemgroups(with);
  freeitemgroups(against);
  // Channels that run into one another: united level by level in mode 0.
  if (p->cepsat == 0 && !outlines.empty()) mergechanneloutlines(p, cuts, minchannel, &outlines, &depths);
  // Shallow channels first: they are milled before the deeper ones. The
  // reverse channels, milled on their own, follow them.
  std::vector<size_t> order(outlines.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return a < depths.size() && b < depths.size() && depths[a] < depths[b] - 0.001f;
  });
  std::vector<zitem*> sorted;
  for (size_t k : order) sorted.push_back(outlines[k]);
  outlines.swap(sorted);
  if (errors == nullptr || laserreportcount(errors) == before) makereversesteelchannels(doc, p, &env, &outlines, &depths);
  if (cuts != nullptr) ideletetree_impl(&cuts);
  if (outlines.empty() || target == nullptr) {
    for (zitem*& o : outlines) idelitemlist_impl(&o);
    return 0;
  }
  // The one-up's "U1" with a fresh "CHANNELS".
  openundostep(doc);
  zitemtree* u1 = findsubsection(target, "U1");
  clearmsg();
  if (u1 == nullptr) {
    u1 = findorcreate(target, "U1", kU1Number);
    if (doc->undo.recording != 0) undorecordnode(doc, u1);
  }
  for (const char* name : {"CHAMFER", "CREASEEND", "WGCREASES", "XGCREASES", "PERIF", "NAME", "CPH"})
    deletecountersection(u1, name);
  // A rebuilt counter keeps its "CHANNELS" where it stands, emptied.
  zitemtree* channels = findsubsection(u1, "CHANNELS");
  clearmsg();
  const bool existed = channels != nullptr;
  if (existed) {
    if (doc->undo.recording != 0) undosaverangein(nullptr, doc, channels, 1, 30000);
    freetreenode(channels);
    updateancestors(channels);
  } else {
    channels = findorcreate(u1, "CHANNELS", lastitemnum(u1) + 100);
  }
  int n = 0;
  // The channels follow the view's numbering step, as the other counter
  // sections do.
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(outlines.size()), curviewitemstep(), &step);
  clearmsg();
  if (step <= 0) step = 1;
  for (zitem* o : outlines) {
    ++n;
    const std::string name = "C" + std::to_string(n);
    putcountersection(doc, channels, name.c_str(), 100 + (n - 1) * step, o, 1000);
  }
  if (doc->undo.recording != 0) {
    if (existed) undorecordrangein(nullptr, doc, channels, 1, 30000);
    else undorecordnode(doc, channels);
  }
  clearmsg();
  if (channelsection != nullptr) *channelsection = channels;
  return n;
}

void imakesteelcounter_impl(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                            zlaserprocesserrors* errors, bool own) {
  if (doc == nullptr) return;
  const bool wasopen = doc->undo.stepopen != 0;
  // The step the channels opened closes with the call, so that one undo
  // takes back channels and end gaps together and the next command starts
  // a step of its own.
  struct closer {
    zdoc_tag* doc;
    bool close;
    ~closer() {
      if (close && doc->undo.stepopen != 0) endundostep(doc);
    }
  } const finish{doc, own && !wasopen};
  zitemtree* channels = nullptr;
  const int before = errors != nullptr ? laserreportcount(errors) : 0;
  const int made = makesteelchannels(doc, p, oneup, applymode, errors, &channels);
  if (made <= 0 || (errors != nullptr && laserreportcount(errors) != before)) return;
  const float w = std::max(p->chwwg, p->chwxg);
  const float limit = std::min(w, 2.5f);
  const float capture = std::max(p->cemcl, limit / 4) + limit;
  zenviron env;
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &env);
  makecreaseendgaps(doc, &env, channels, p->cbtspt, p->cbnbd > 0 ? 0 : 1, applymode,
                    steelcounterclearance(doc, p), capture, p->cbdl, p->cbwf, p->cbcm, p->cbpm);
  clearmsg();
}

zitemtree* addmfgcounterlayer(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  if (counter == nullptr) {
    int last = 0;
    foreachsectionentry(doc->rootsection, [&](zitemtree* e) {
      if (e->firstnum <= 10100 && e->firstnum > last) last = e->firstnum;
    });
    // The empty slot first, so that undoing takes the new layer away again.
    if (doc->undo.recording != 0) undosaverangein(nullptr, doc, doc->rootsection, last + 100, last + 100);
    counter = findorcreate(doc->rootsection, "COUNTER", last + 100);
    if (counter == nullptr) return nullptr;
    if (doc->undo.recording != 0) {
      undorecordnode(doc, counter);
      splitundocmd(doc);
    }
  }
  zitemtree* geom = findsubsection(counter, "GEOM");
  clearmsg();
  if (geom != nullptr) return geom;
  const int number = lastitemnum(counter) + 100;
  if (doc->undo.recording != 0) undosaverangein(nullptr, doc, counter, number, number);
  geom = findorcreate(counter, "GEOM", number);
  if (geom != nullptr && doc->undo.recording != 0) undorecordnode(doc, geom);
  return geom;
}
