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

#include "core/geom/chainpos.h"
#include "core/geom/circularity.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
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

// A circle of the radius stretched along x by the length: two half circles
// joined by straight sides, counter-clockwise.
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
  char names[261] = "";
  stripvars::text(doc, "MSTRP.AUTO.PINS.PPNAM$", names, 260);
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
      std::snprintf(k.worksheet, sizeof k.worksheet, "%s", ws);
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
    std::snprintf(k.worksheet, sizeof k.worksheet, "%s", extname);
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

int fitpin(zdoc_tag* doc, const zpinparams* pin, zcoord_tag point, float step, bool retryinset, zitemtree** section,
           ztransform_tag* transform, zitem** rulepinitems) {
  (void)rulepinitems;
  *section = nullptr;
  *transform = ztransform_tag{point.x, point.y, 1.0f, 0.0f, 0.0f, 1.0f};
  if (pin == nullptr || pin->outline == nullptr) return 5;
  zitem* region = nullptr;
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
    zitem* die = collectdieitems(doc, "1,93", nullptr);
    region = die != nullptr ? wasteregionat(doc, die, point) : nullptr;
    idelitemlist_impl(&die);
  }
  if (region == nullptr) return 5;
  float d = 1e30f;
  zcoord_tag nearest = point;
  for (const zitem* it = region; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zcoord_tag f{};
    float pos = 0.0f, dd = 0.0f;
    if (projpointitem(point, it, &f, &pos, &dd) && std::fabs(dd) < d) {
      d = std::fabs(dd);
      nearest = f;
    }
  }
  zsize_tag pe{};
  itemlistextent(pin->outline, &pe);
  const float s = 0.5f * ((pe.xmax - pe.xmin) + (pe.ymax - pe.ymin));
  const float needed = std::max(2.0f * step, s);
  if (d >= needed) {
    idelitemlist_impl(&region);
    return 4;
  }
  int result = 3;
  if (pin->circular != 0) {
    const float radius = listlength(pin->outline) / (2.0f * static_cast<float>(M_PI));
    zitem* inset = offsetchaincopy(-radius, 0, 0, region);
    clearmsg();
    if (inset != nullptr) {
      float best = 1e30f;
      for (const zitem* it = inset; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        zcoord_tag f{};
        float pos = 0.0f, dd = 0.0f;
        if (projpointitem(point, it, &f, &pos, &dd) && std::fabs(dd) < best) {
          best = std::fabs(dd);
          nearest = f;
          zcoord_tag a{}, b{};
          itemstartpt(it, &a);
          itemendpt(it, &b);
          if (std::hypot(f.x - a.x, f.y - a.y) < step) nearest = a;
          else if (std::hypot(f.x - b.x, f.y - b.y) < step) nearest = b;
        }
      }
      idelitemlist_impl(&inset);
      transform->tx = nearest.x;
      transform->ty = nearest.y;
      result = 1;
    }
    (void)retryinset;
  } else {
    // A shaped pin is pushed off the nearest edge until its clearance is
    // met, a bounded number of times.
    zcoord_tag at = point;
    for (int i = 0; i < kMaxFitIterations; ++i) {
      float dn = 1e30f;
      zcoord_tag fn = at;
      for (const zitem* it = region; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        zcoord_tag f{};
        float pos = 0.0f, dd = 0.0f;
        if (projpointitem(at, it, &f, &pos, &dd) && std::fabs(dd) < dn) {
          dn = std::fabs(dd);
          fn = f;
        }
      }
      if (dn >= s * 0.5f - kTol) {
        result = 1;
        break;
      }
      if (dn < 1e-6f) break;
      const float k = (s * 0.5f - dn) / dn;
      at = {at.x + (at.x - fn.x) * k, at.y + (at.y - fn.y) * k};
    }
    transform->tx = at.x;
    transform->ty = at.y;
  }
  idelitemlist_impl(&region);
  return result;
}

// ---------------------------------------------------------------- push rules

int readruleparams(zdoc_tag* doc, bool crossrules, bool usegroups, zdoc_tag* worksheetdoc, zruleparams* p) {
  (void)worksheetdoc;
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
    std::snprintf(p->profile.worksheet, sizeof p->profile.worksheet, "%s", name);
    zitem* extra = nullptr;
    uint8_t circular = 0;
    result = loadworksheetshape(name, true, &p->profile.items, &p->profile.outline, &extra, &circular);
    clearmsg();
    idelitemlist_impl(&extra);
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
    if (k.worksheet[0] == '\0' || !loadkind(k.worksheet, &k.items, &k.outline)) break;
    zsize_tag e{};
    itemlistextent(k.outline, &e);
    k.halfheight = 0.5f * (e.ymax - e.ymin);
    k.minlength = stripvars::length(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.MINL", i));
    k.step = stripvars::length(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.INC", i));
    k.variable = stripvars::rounded(doc, stripvars::name("MSTRP.AUTO.RULE.R%d.VARL", i));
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
  }
  delete[] kinds;
}

float rulelength(const zrulekind* kind, float available) {
  if (available < kind->minlength || kind->variable == 0) return kind->minlength;
  if (kind->step > 0.0f) return kind->minlength + std::floor((available - kind->minlength + kTol) / kind->step) * kind->step;
  return available;
}

void splitlongrules(float min, float max, std::vector<zitem*>* chains) {
  if (max < 5.0f) return;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<zitem*> out;
    for (zitem* chain : *chains) {
      float length = listlength(chain);
      if (length <= max + kTol) {
        out.push_back(chain);
        continue;
      }
      int parts = static_cast<int>(std::floor((length + max - kTol) / max));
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
        zitem* rest = cutchainatpoint(cut, &chain);
        clearmsg();
        if (rest == nullptr) break;
        out.push_back(chain);
        chain = rest;
        length = listlength(chain);
        --parts;
      }
      if (chain != nullptr) out.push_back(chain);
    }
    *chains = out;
  }
}
