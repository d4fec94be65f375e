#include "core/mfg/doubleknives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/handlers.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/mfg/tooling.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "core/model/view.h"
#include "core/style/typetables.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"
#include "plot/channels.h"
#include "plot/markers.h"
#include "plot/plotstate.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kTermTol = 1e-5f;
constexpr float kShortest = 0.1f;
constexpr int kMaxCuts = 500;
constexpr int16_t kRemovedRule = 32767;

zknifesettings gsettings;
zitem* gerrorlines = nullptr;

struct zknifeoneup {
  zitemtree* node = nullptr;
  zdoc_tag* design = nullptr;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  int number = 0;
  zsize_tag box{0, 0, 0, 0};
  zitemtree* holder = nullptr;
  std::vector<int> boxes;  // knives written for this one-up
};

struct zknifeline {
  int side = 0;                 // 0 side A, 1 side B
  zitemtree* leaf = nullptr;    // the design item
  zgeomline geom{};             // layout coordinates
  int up = -1;                  // its own one-up in a combined knife, else -1
};

struct zknifepair {
  std::vector<int> sidea, sideb;
  ztransform_tag rel{0, 0, 1, 0, 0, 1};
  zdoc_tag* designa = nullptr;
  zdoc_tag* designb = nullptr;
  std::vector<zknifeline> lines;
  std::vector<zitem*> kept;     // side A design coordinates
  bool close = false;
  bool dropped = false;
  bool combined = false;        // lines of several neighbours, each with its one-up
};

struct zdesignlines {
  zdoc_tag* design;
  std::vector<zitemtree*> leaves;
};

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

zsize_tag grown(zsize_tag e, float d) { return zsize_tag{e.xmin - d, e.xmax + d, e.ymin - d, e.ymax + d}; }

ztransform_tag inverse(const ztransform_tag& t) { return invertedtrans(t); }

ztransform_tag compose(const ztransform_tag& first, const ztransform_tag& second) {
  return composedtrans(first, second);
}

bool isoneup(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->header->placement != nullptr &&
         n->header->placement->document != nullptr;
}

int16_t ruleof(const zitemtree* leaf) { return static_cast<const zitemhdr*>(leaf->item)->typecode; }

void collectleaves(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    const zitem* i = node->item;
    if (i != nullptr && i->type == ITEM_LINE && asline(i)->geom.length > kShortest) out->push_back(node);
    return;
  }
  if (node->kind == TREE_INCLUDE || isoneup(node)) return;
  if (node->header != nullptr) {
    const int c = node->header->classcode;
    // Tool groups and painted graphics carry no knives.
    if ((c >= 3 && c <= 999) || (c >= 1000 && c <= 1999 && node->header->stroke > 0)) return;
  }
  collectleaves(node->left, out);
  collectleaves(node->right, out);
}

void collectoneups(zitemtree* node, zitemtree* holder, std::vector<zknifeoneup>* out) {
  foreachsectionentry(node, [&](zitemtree* n) {
    if (isoneup(n)) {
      zknifeoneup o;
      o.node = n;
      o.design = n->header->placement->document;
      o.t = n->header->placement->transform;
      o.number = n->firstnum;
      o.holder = holder;
      out->push_back(o);
      return;
    }
    if (n->kind != TREE_LEAF && n->header != nullptr) collectoneups(n, n, out);
  });
}

// The command's item filter (the filter keywords of KNIfe), none in the
// inquiry.
const zseldata* gfilter = nullptr;

bool inknifefilter(zdoc_tag* design, const zitemtree* leaf, bool inquiry) {
  const int r = ruleof(leaf);
  if (inquiry) return r == 1;
  if (r == kSupersededRule || r == kRemovedRule || r == gsettings.keptrule) return false;
  return gfilter == nullptr || itempassesselfilter(design, *gfilter, leaf->item);
}

// Distance of a point from the carrier (line or circle) of g.
float carrierdistance(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (l < 1e-9f) return std::hypot(p.x - g.startx, p.y - g.starty);
    return std::fabs((p.x - g.startx) * dy - (p.y - g.starty) * dx) / l;
  }
  return std::fabs(std::hypot(p.x - g.centrex, p.y - g.centrey) - g.radius);
}

zlineitem asitem(const zgeomline& g) {
  zlineitem l{};
  l.type = ITEM_LINE;
  l.geom = g;
  return l;
}

float along(const zgeomline& g, zcoord_tag p, float* dist) {
  zlineitem l = asitem(g);
  zcoord_tag foot{0, 0};
  float pos = 0, d = 1e30f;
  projpointitem(p, &l, &foot, &pos, &d);
  if (dist != nullptr) *dist = std::fabs(d);
  return pos;
}

zcoord_tag midof(const zgeomline& g) {
  zcoord_tag m{0, 0};
  ipointonline_impl(&g, g.length / 2, &m);
  return m;
}


}  // namespace

zknifesettings& knifesettings() { return gsettings; }

bool rulescoincide(const zgeomline& a, const zgeomline& b, float tol, float* distance) {
  if ((a.radius < 0) != (b.radius < 0) && a.radius >= 0 && b.radius >= 0) return false;
  const zcoord_tag pa[3] = {{a.startx, a.starty}, midof(a), {a.endx, a.endy}};
  const zcoord_tag pb[3] = {{b.startx, b.starty}, midof(b), {b.endx, b.endy}};
  float worst = 0;
  // Both must run on one carrier: the ends and middle of each on the other's.
  for (const zcoord_tag& p : pb) worst = std::max(worst, carrierdistance(a, p));
  for (const zcoord_tag& p : pa) worst = std::max(worst, carrierdistance(b, p));
  if (distance != nullptr) *distance = worst;
  if (worst > tol) return false;
  // A common stretch: the ends of either lying on the other, far enough apart.
  std::vector<zcoord_tag> shared;
  for (int k = 0; k < 3; k += 2) {
    float d = 0;
    along(a, pb[k], &d);
    if (d <= tol) shared.push_back(pb[k]);
    along(b, pa[k], &d);
    if (d <= tol) shared.push_back(pa[k]);
  }
  for (size_t i = 0; i < shared.size(); ++i)
    for (size_t j = i + 1; j < shared.size(); ++j)
      if (std::hypot(shared[i].x - shared[j].x, shared[i].y - shared[j].y) > tol) return true;
  return false;
}

zitem* igetknifeerrlines_impl() { return gerrorlines; }

void iclearknifeerrlines_impl() { idelitemlist_impl(&gerrorlines); }

namespace {

struct zrun {
  zdoc_tag* doc = nullptr;
  zknifemode mode = zknifemode::command;
  bool keepgiven = false;
  float saved = 0;
  std::vector<zknifeoneup> oneups;
  std::vector<zknifepair> knives;
  std::vector<zknifepair> added;
  std::vector<zitemtree*> handled;   // design items counted or given back already
  // Rule types of the marked items before marking: a later knife on the
  // same item still cuts with the item's own rule.
  std::vector<std::pair<const zitemtree*, int16_t>> rules;
};

// The section of a design item as the layout reaches it through a one-up of
// the design, so that the layout's undo step can hold the item's change.
bool designitemenv(zrun* r, zdoc_tag* design, const zitemtree* leaf, zenviron* out) {
  const zknifeoneup* up = nullptr;
  for (const zknifeoneup& o : r->oneups)
    if (o.design == design) {
      up = &o;
      break;
    }
  zitemtree* section = leaf->parent;
  while (section != nullptr && section->header == nullptr) section = section->parent;
  if (up == nullptr || section == nullptr) return false;
  char outer[1024] = "", inner[1024] = "";
  zenviron e;
  initenviron(r->doc, up->node, &e);
  getenvironpath(&e, outer, sizeof outer);
  initenviron(design, section, &e);
  getenvironpath(&e, inner, sizeof inner);
  std::string path = outer;
  if (!path.empty() && path.back() == ':') path.pop_back();
  if (inner[0] != '\0' && std::strcmp(inner, ":") != 0) path += inner[0] == ':' ? inner : std::string(":") + inner;
  const bool found = igetsecenv_impl(r->doc, path.c_str(), out) != 0 && out->node == section;
  clearmsg();
  return found;
}

int16_t originalrule(const zrun* r, const zitemtree* leaf) {
  for (const auto& [l, rule] : r->rules)
    if (l == leaf) return rule;
  return ruleof(leaf);
}

// Same design pair and relative placement, all four matrix terms compared so
// that a mirrored placement never joins an unmirrored one.
bool samerelative(const ztransform_tag& a, const ztransform_tag& b) {
  return std::fabs(a.tx - b.tx) <= kSame && std::fabs(a.ty - b.ty) <= kSame && std::fabs(a.m11 - b.m11) <= kTermTol &&
         std::fabs(a.m12 - b.m12) <= kTermTol && std::fabs(a.m21 - b.m21) <= kTermTol &&
         std::fabs(a.m22 - b.m22) <= kTermTol;
}

zsize_tag designbox(const std::vector<zitemtree*>& leaves, const ztransform_tag& t) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitemtree* l : leaves) {
    zgeomline g = asline(l->item)->geom;
    transgeomline(&t, &g);
    zsize_tag s;
    segmentextent(&g, &s);
    e.xmin = std::min(e.xmin, s.xmin);
    e.xmax = std::max(e.xmax, s.xmax);
    e.ymin = std::min(e.ymin, s.ymin);
    e.ymax = std::max(e.ymax, s.ymax);
  }
  return e;
}

std::vector<zitemtree*>& leavesof(std::vector<zdesignlines>* cache, zdoc_tag* design) {
  for (zdesignlines& d : *cache)
    if (d.design == design) return d.leaves;
  cache->push_back(zdesignlines{design, {}});
  collectleaves(design->rootsection, &cache->back().leaves);
  return cache->back().leaves;
}

// Colour of the lines a knife run points out on the view.
constexpr int kFindingPen = 7;

// Lines in layout coordinates drawn on the current view in the finding
// colour (they stay until the next repaint), with a text at the middle of
// the first. Only a shown document on a shown view is drawn on.
void drawfinding(zdoc_tag* doc, const std::vector<zgeomline>& lines, const char* text) {
  zview_tag* view = getcurview();
  if (doc == nullptr || doc->displayed == 0 || view == nullptr || !curviewshown() || lines.empty()) return;
  zoutdevice* ch = viewchannel(view);
  if (ch == nullptr) return;
  ztransform_tag toview{0, 0, 1, 0, 0, 1};
  if (view->workenv.hastransform) {
    const ztransform_tag& t = view->workenv.transform;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &toview);
  }
  for (const zgeomline& l : lines) {
    zgeomline g = l;
    transgeomline(&toview, &g);
    transgeomline(&view->disptrans1, &g);
    plotsegment(view, ch, &g, kFindingPen);
  }
  if (text != nullptr && text[0] != '\0') {
    zgeomline g = lines.front();
    transgeomline(&toview, &g);
    zcoord_tag mid{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
    if (g.radius > 0) {
      const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
      mid = {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
    }
    zcoord_tag at{0, 0};
    transpoint(mid.x, mid.y, &view->disptrans1, &at);
    const float size = channelmarkersize(view, ch);
    ztextplace place{size, 0.0f, 0.0f};
    plottext(view, ch, text, static_cast<int>(std::strlen(text)), at, &place, kFindingPen);
  }
  flushpolyline();
}

void reportclose(zrun* r, const zgeomline& a, const zgeomline& b, float distance) {
  if (getguirunning() != 0) {
    zitem* ca = newlinexy(a.startx, a.starty, a.endx, a.endy);
    asline(ca)->geom = a;
    zitem* cb = newlinexy(b.startx, b.starty, b.endx, b.endy);
    asline(cb)->geom = b;
    ca->next = cb;
    cb->next = nullptr;
    if (gerrorlines == nullptr) {
      gerrorlines = ca;
    } else {
      zitem* t = gerrorlines;
      while (t->next != nullptr) t = t->next;
      t->next = ca;
    }
  }
  // The distance goes with the message, in document units.
  const float scale = r->doc != nullptr && r->doc->unitscale > 0 ? r->doc->unitscale : 25.4f;
  char text[64];
  std::snprintf(text, sizeof text, scale > 10 ? "%.4f" : "%.2f", static_cast<double>(distance / scale));
  const size_t n = std::strlen(text);
  std::memcpy(gwork->cmdtext, text, n);
  gwork->cmdtextlen = static_cast<int16_t>(n);
  if (getguirunning() == 0) drawfinding(r->doc, {a, b}, text);
}

int findknife(const std::vector<zknifepair>& knives, size_t from, const zitemtree* leaf, int side) {
  for (size_t k = from; k < knives.size(); ++k)
    for (const zknifeline& l : knives[k].lines)
      if (l.leaf == leaf && l.side == side) return static_cast<int>(k);
  return -1;
}

// One candidate pair, A's line and B's line in layout coordinates: a
// coincident pair joins (or starts, or merges) the knives of the group found
// since `first`; a close pair is reported and flags the run.
void testknifelines(zrun* r, const zknifepair& group, size_t first, zitemtree* xl, const zgeomline& xg, zitemtree* yl,
                    const zgeomline& yg, bool* close) {
  const float N = gsettings.nearby, T = gsettings.coincidence;
  float d = 0;
  if (rulescoincide(xg, yg, T, &d)) {
    const int ka = findknife(r->knives, first, xl, 0);
    const int kb = findknife(r->knives, first, yl, 1);
    if (ka < 0 && kb < 0) {
      zknifepair k = group;
      k.lines = {zknifeline{0, xl, xg}, zknifeline{1, yl, yg}};
      r->knives.push_back(std::move(k));
    } else if (ka >= 0 && kb < 0) {
      r->knives[static_cast<size_t>(ka)].lines.push_back(zknifeline{1, yl, yg});
    } else if (kb >= 0 && ka < 0) {
      r->knives[static_cast<size_t>(kb)].lines.push_back(zknifeline{0, xl, xg});
    } else if (ka != kb) {
      zknifepair& keep = r->knives[static_cast<size_t>(std::min(ka, kb))];
      zknifepair& gone = r->knives[static_cast<size_t>(std::max(ka, kb))];
      keep.lines.insert(keep.lines.end(), gone.lines.begin(), gone.lines.end());
      r->knives.erase(r->knives.begin() + std::max(ka, kb));
    }
  } else if (rulescoincide(xg, yg, N, &d)) {
    *close = true;
    reportclose(r, xg, yg, d);
  }
}

// The knives of one pair group from its first pair's coincident lines.
void findknifelines(zrun* r, const zknifepair& group, std::vector<zdesignlines>* cache, bool* close) {
  const zknifeoneup& a = r->oneups[static_cast<size_t>(group.sidea[0])];
  const zknifeoneup& b = r->oneups[static_cast<size_t>(group.sideb[0])];
  const std::vector<zitemtree*>& la = leavesof(cache, a.design);
  const std::vector<zitemtree*>& lb = leavesof(cache, b.design);
  const bool inquiry = r->mode == zknifemode::inquiry;
  struct zcand {
    zitemtree* leaf;
    zgeomline g;
    zsize_tag e;
  };
  auto prepare = [&](zdoc_tag* design, const std::vector<zitemtree*>& leaves, const ztransform_tag& t,
                     const zsize_tag& window) {
    std::vector<zcand> out;
    for (zitemtree* l : leaves) {
      if (!inknifefilter(design, l, inquiry)) continue;
      zgeomline g = asline(l->item)->geom;
      transgeomline(&t, &g);
      zsize_tag e;
      segmentextent(&g, &e);
      if (!overlaps(e, window)) continue;
      out.push_back({l, g, e});
    }
    std::sort(out.begin(), out.end(), [](const zcand& x, const zcand& y) { return x.e.xmin < y.e.xmin; });
    return out;
  };
  const float N = gsettings.nearby;
  const zsize_tag window = grown(zsize_tag{std::max(a.box.xmin, b.box.xmin), std::min(a.box.xmax, b.box.xmax),
                                           std::max(a.box.ymin, b.box.ymin), std::min(a.box.ymax, b.box.ymax)},
                                 2 * N);
  const std::vector<zcand> ca = prepare(a.design, la, a.t, window);
  const std::vector<zcand> cb = prepare(b.design, lb, b.t, window);
  clearmsg();
  const size_t first = r->knives.size();
  size_t start = 0;
  for (const zcand& x : ca) {
    const zsize_tag ex = grown(x.e, N);
    while (start < cb.size() && cb[start].e.xmax < ex.xmin) ++start;
    for (size_t j = 0; j < cb.size(); ++j) {
      const zcand& y = cb[j];
      if (y.e.xmin > ex.xmax) break;
      if (!overlaps(ex, y.e)) continue;
      testknifelines(r, group, first, x.leaf, x.g, y.leaf, y.g, close);
    }
  }
  // Designs facing each other: a later knife holding the item of an earlier
  // knife's first line is that knife seen from the other one-up, so it
  // joins the earlier one with its sides exchanged.
  if (std::fabs(group.rel.m11 + 1) <= kTermTol && std::fabs(group.rel.m12) <= kTermTol) {
    for (size_t i = first; i < r->knives.size(); ++i) {
      const zitemtree* head = r->knives[i].lines.front().leaf;
      for (size_t j = i + 1; j < r->knives.size();) {
        bool same = false;
        for (const zknifeline& l : r->knives[j].lines) same = same || l.leaf == head;
        if (!same) {
          ++j;
          continue;
        }
        zknifepair& keep = r->knives[i];
        const zknifepair& gone = r->knives[j];
        keep.sidea.insert(keep.sidea.end(), gone.sideb.begin(), gone.sideb.end());
        keep.sideb.insert(keep.sideb.end(), gone.sidea.begin(), gone.sidea.end());
        r->knives.erase(r->knives.begin() + static_cast<long>(j));
      }
    }
  }
}

float linelength(const zknifeline& l) { return l.geom.length; }

// Position of a point along the reference line's carrier; beyond the ends
// the position runs on, so a copy reaching past the reference keeps its stretch.
float refposition(const zgeomline& ref, zcoord_tag p) {
  zcoord_tag foot{0, 0};
  float pos = 0, d = 0;
  iprojpoint_impl(p, &ref, &foot, &pos, &d);
  return pos;
}

struct zcopyplace {
  float start;    // position of the copy's start along the reference
  bool reversed;  // the copy runs against the reference
  float lo, hi;   // the stretch it covers
};

zcopyplace placeofcopy(const zgeomline& ref, const zgeomline& g) {
  zcopyplace c{};
  if (ref.radius >= 0 && g.radius >= 0) {
    // On a circle the first end is the one that leads in the reference
    // sense; a full turn brings it into range.
    c.reversed = (g.sweep < 0) != (ref.sweep < 0);
    const zcoord_tag first = c.reversed ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
    float lo = refposition(ref, first);
    const float turn = TWOPI_F * ref.radius;
    if (lo > ref.length + kSame) lo -= turn;
    if (lo + g.length < -kSame) lo += turn;
    c.lo = lo;
    c.hi = lo + g.length;
    c.start = c.reversed ? c.hi : c.lo;
    return c;
  }
  const float s = refposition(ref, zcoord_tag{g.startx, g.starty});
  const float e = refposition(ref, zcoord_tag{g.endx, g.endy});
  c.start = s;
  c.reversed = e < s;
  c.lo = std::min(s, e);
  c.hi = std::max(s, e);
  return c;
}

// The kept knife of one knife, with the merged bridges and nicks of all its copies.
void bridgeknives(zrun* r, size_t index) {
  zknifepair& k = r->knives[index];
  std::stable_sort(k.lines.begin(), k.lines.end(),
                   [](const zknifeline& x, const zknifeline& y) { return linelength(x) > linelength(y); });
  const zgeomline ref = k.lines.front().geom;
  const float L = ref.length;
  std::vector<float> cuts;
  auto addcut = [&](float v) {
    if (static_cast<int>(cuts.size()) >= kMaxCuts) return;
    cuts.insert(std::upper_bound(cuts.begin(), cuts.end(), v), v);
  };
  if (k.combined) {
    // A combined knife is cut into the knife section of the one-up whose
    // line is the reference.
    k.sidea = {k.lines.front().up};
    k.designa = r->oneups[static_cast<size_t>(k.lines.front().up)].design;
  }
  std::vector<zcopyplace> places;
  for (const zknifeline& l : k.lines) {
    places.push_back(placeofcopy(ref, l.geom));
    addcut(places.back().lo);
    addcut(places.back().hi);
  }
  const size_t segs = cuts.size() > 1 ? cuts.size() - 1 : 0;
  std::vector<int> bcount(segs, 0);
  std::vector<float> bwidth(segs, 0);
  std::vector<std::vector<float>> nickpos(segs);
  std::vector<float> nwidth(segs, 0);
  std::vector<int> nside(segs, 0);
  float smallest = 1e11f;
  bool anybridges = false;
  auto rec = std::make_unique<zbridgedata>();
  for (size_t c = 0; c < k.lines.size(); ++c) {
    const zknifeline& l = k.lines[c];
    const zlineitem* item = asline(l.leaf->item);
    copybridgedata(item->bridgekind, item->bridge, rec.get());
    const float len = item->geom.length;
    const float sign = places[c].reversed ? -1.0f : 1.0f;
    if (rec->count > 0) {
      const std::vector<zgap> gaps = readgaps(rec.get(), false, len);
      anybridges = true;
      smallest = std::min(smallest, rec->width);
      std::vector<int> mine(segs, 0);
      for (const zgap& g : gaps) {
        const float at = places[c].start + sign * g.at;
        const float half = 0.63f * rec->width;
        for (size_t s = 0; s < segs; ++s)
          if (at + half > cuts[s] && at - half < cuts[s + 1]) ++mine[s];
      }
      // The copy with the most bridges on a segment sets its count; its
      // width only ever widens the segment's.
      for (size_t s = 0; s < segs; ++s) {
        if (mine[s] <= bcount[s]) continue;
        if (bcount[s] == 0 || rec->width > bwidth[s]) bwidth[s] = rec->width;
        bcount[s] = mine[s];
      }
    }
    for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i) {
      const float w = rec->varying != 0 ? rec->nickwidths[i] : rec->nickwidth;
      const float at = places[c].start + sign * rec->nickcentres[i];
      const int side = places[c].reversed ? 1 - rec->nickattr : rec->nickattr;
      for (size_t s = 0; s < segs; ++s) {
        if (!(at + 0.63f * w > cuts[s] && at - 0.63f * w < cuts[s + 1])) continue;
        auto& v = nickpos[s];
        v.insert(std::upper_bound(v.begin(), v.end(), at), at);
        if (w > nwidth[s]) {
          nwidth[s] = w;
          nside[s] = side;
        }
      }
    }
  }
  if (!anybridges) smallest = 1.0f;
  for (size_t s = 0; s < segs; ++s) {
    const float seglen = cuts[s + 1] - cuts[s];
    if (bwidth[s] > 0) bcount[s] = std::min(bcount[s], static_cast<int>(std::trunc(0.8f * seglen / bwidth[s])));
    auto& v = nickpos[s];
    for (bool again = true; again;) {
      again = false;
      for (size_t i = 0; i + 1 < v.size(); ++i) {
        if (v[i + 1] - v[i] < 1.5f * nwidth[s]) {
          v[i] = (v[i] + v[i + 1]) / 2;
          v.erase(v.begin() + static_cast<long>(i + 1));
          again = true;
          break;
        }
      }
    }
  }
  // Nicks moved into a segment bring their width and side along when they
  // are the wider ones, as when they were first placed: a segment that had
  // none would otherwise carry nicks of no width.
  auto takewidest = [&](size_t from, size_t into) {
    if (nickpos[from].empty() || !(nwidth[from] > nwidth[into])) return;
    nwidth[into] = nwidth[from];
    nside[into] = nside[from];
  };
  // Cut points closer than the smallest bridge width merge.
  for (size_t i = 1; i < cuts.size();) {
    if (cuts[i] - cuts[i - 1] < smallest) {
      if (i + 1 == cuts.size()) {
        cuts[i - 1] = cuts[i];
        cuts.erase(cuts.begin() + static_cast<long>(i));
        if (i - 1 < bcount.size()) {
          bcount.erase(bcount.begin() + static_cast<long>(i - 1));
          bwidth.erase(bwidth.begin() + static_cast<long>(i - 1));
          // The nicks of the last segment join the one that now runs to the end.
          if (i >= 2) {
            std::vector<float>& into = nickpos[i - 2];
            into.insert(into.end(), nickpos[i - 1].begin(), nickpos[i - 1].end());
            std::sort(into.begin(), into.end());
            takewidest(i - 1, i - 2);
          }
          nickpos.erase(nickpos.begin() + static_cast<long>(i - 1));
          nwidth.erase(nwidth.begin() + static_cast<long>(i - 1));
          nside.erase(nside.begin() + static_cast<long>(i - 1));
        }
        break;
      }
      cuts.erase(cuts.begin() + static_cast<long>(i));
      if (i - 1 < bcount.size()) {
        bcount.erase(bcount.begin() + static_cast<long>(i - 1));
        bwidth.erase(bwidth.begin() + static_cast<long>(i - 1));
        // The nicks of the segment it ended join the next one.
        if (i < nickpos.size()) takewidest(i - 1, i);
        std::vector<float> moved = nickpos[i - 1];
        nickpos.erase(nickpos.begin() + static_cast<long>(i - 1));
        if (i - 1 < nickpos.size()) {
          nickpos[i - 1].insert(nickpos[i - 1].end(), moved.begin(), moved.end());
          std::sort(nickpos[i - 1].begin(), nickpos[i - 1].end());
        }
        nwidth.erase(nwidth.begin() + static_cast<long>(i - 1));
        nside.erase(nside.begin() + static_cast<long>(i - 1));
      }
    } else {
      ++i;
    }
  }
  const size_t nseg = cuts.size() > 1 ? cuts.size() - 1 : 0;
  int bridged = 0;
  for (size_t s = 0; s < nseg; ++s) bridged += bcount[s] > 0 ? 1 : 0;
  auto mark = [&](const zknifeline& l) {
    if (std::find(r->handled.begin(), r->handled.end(), l.leaf) != r->handled.end()) return;
    r->handled.push_back(l.leaf);
    // The design is shared by all its one-ups: those where the line was not
    // doubled get it back from their knife sections.
    zdoc_tag* design = l.up >= 0 ? r->oneups[static_cast<size_t>(l.up)].design
                                 : (l.side == 0 ? k.designa : k.designb);
    std::vector<int> doubled;
    for (const zknifepair& other : r->knives)
      for (const zknifeline& ol : other.lines)
        if (ol.leaf == l.leaf) {
          if (ol.up >= 0) {
            doubled.push_back(ol.up);
            continue;
          }
          const std::vector<int>& side = ol.side == 0 ? other.sidea : other.sideb;
          doubled.insert(doubled.end(), side.begin(), side.end());
        }
    std::vector<int> single;
    int uses = 0;
    for (size_t o = 0; o < r->oneups.size(); ++o) {
      if (r->oneups[o].design != design) continue;
      ++uses;
      if (std::find(doubled.begin(), doubled.end(), static_cast<int>(o)) == doubled.end())
        single.push_back(static_cast<int>(o));
    }
    if (!single.empty()) {
      zknifepair back;
      back.sidea = single;
      back.designa = design;
      back.kept.push_back(icopyitem_impl(l.leaf->item));
      back.kept.back()->next = nullptr;
      back.lines.push_back(zknifeline{0, l.leaf, l.geom});
      r->added.push_back(std::move(back));
    }
    if (r->mode == zknifemode::command) {
      r->rules.emplace_back(l.leaf, ruleof(l.leaf));
      zenviron denv;
      const bool undoable = designitemenv(r, design, l.leaf, &denv);
      const int number = ashdr(l.leaf->item)->itemnum;
      if (undoable) {
        openundostep(r->doc);
        undosaveitem(r->doc, &denv, number);
      }
      ashdr(l.leaf->item)->typecode = static_cast<int16_t>(gsettings.keptrule);
      if (undoable) undorecordenvitem(r->doc, &denv, number);
    } else {
      r->saved += asline(l.leaf->item)->geom.length * static_cast<float>(uses);
    }
  };
  // The reference line itself can stay in its design as the knife.
  bool keep = r->mode == zknifemode::command && !cuts.empty() && std::fabs(cuts.front()) <= kSame &&
              std::fabs(cuts.back() - L) <= kSame && bridged <= 1;
  if (keep) {
    for (size_t o = 0; o < r->knives.size() && keep; ++o) {
      if (o == index) continue;
      for (const zknifeline& ol : r->knives[o].lines) keep = keep && ol.leaf != k.lines.front().leaf;
    }
  }
  if (keep) {
    for (size_t i = 1; i < k.lines.size(); ++i)
      if (k.lines[i].leaf != k.lines.front().leaf) mark(k.lines[i]);
    k.dropped = true;
    return;
  }
  // One piece a segment, in side A's design coordinates.
  const zknifeoneup& a0 = r->oneups[static_cast<size_t>(k.sidea[0])];
  const ztransform_tag back = inverse(a0.t);
  const zlineitem* refitem = asline(k.lines.front().leaf->item);
  for (size_t s = 0; s < nseg; ++s) {
    // Between lines that only meet through a neighbour there is nothing to cut.
    const float mid = (cuts[s] + cuts[s + 1]) / 2;
    bool covered = false;
    for (const zcopyplace& c : places) covered = covered || (mid >= c.lo && mid <= c.hi);
    if (!covered || cuts[s + 1] - cuts[s] <= kSame) continue;
    zlineitem whole = asitem(ref);
    zitem* p = icopyitem_impl(refitem);
    ashdr(p)->typecode = originalrule(r, k.lines.front().leaf);
    zlineitem* pl = asline(p);
    pl->bridge = nullptr;
    pl->bridgekind = 0;
    zcoord_tag ps{0, 0}, pe{0, 0};
    ipointonline_impl(&whole.geom, cuts[s], &ps);
    ipointonline_impl(&whole.geom, cuts[s + 1], &pe);
    pl->geom = ref;
    pl->geom.startx = ps.x;
    pl->geom.starty = ps.y;
    pl->geom.endx = pe.x;
    pl->geom.endy = pe.y;
    if (ref.radius > 0) {
      const float sweep = (cuts[s + 1] - cuts[s]) / ref.radius;
      pl->geom.sweep = ref.sweep < 0 ? -sweep : sweep;
    }
    calcgeomlength(&pl->geom);
    auto br = std::make_unique<zbridgedata>();
    br->kind = 1;
    br->count = static_cast<int16_t>(bcount[s]);
    br->width = bwidth[s];
    br->nickcount = static_cast<int16_t>(std::min<size_t>(nickpos[s].size(), kMaxNicks));
    br->nickwidth = nwidth[s];
    br->nickattr = static_cast<int16_t>(nside[s]);
    for (int i = 0; i < br->nickcount; ++i) br->nickcentres[i] = nickpos[s][static_cast<size_t>(i)] - cuts[s];
    // The kept piece carries the segment's one bridge and one nick width.
    setitembridgesuniform(br.get(), p);
    itranspitem_impl(&back, p);
    p->next = nullptr;
    k.kept.push_back(p);
  }
  for (const zknifeline& l : k.lines) mark(l);
}

// Knives common to more one-ups: where one one-up's line coincides with
// lines of two neighbours, the knives of those pairs would cut it twice.
// Such pairs leave their knives; every chain of pairs linked through a
// shared one-up line becomes one combined knife whose lines keep their own
// one-ups, so each stretch of the chain is cut once.
void mergesharedpairs(zrun* r) {
  struct zinstance {
    size_t knife;
    size_t pair;
  };
  std::vector<zinstance> inst;
  std::vector<std::pair<std::pair<int, const zitemtree*>, size_t>> nodes;  // (one-up, item) -> instance
  for (size_t k = 0; k < r->knives.size(); ++k) {
    const zknifepair& kn = r->knives[k];
    for (size_t i = 0; i < kn.sidea.size() && i < kn.sideb.size(); ++i) {
      inst.push_back({k, i});
      for (const zknifeline& l : kn.lines) {
        const int up = l.side == 0 ? kn.sidea[i] : kn.sideb[i];
        nodes.push_back({{up, l.leaf}, inst.size() - 1});
      }
    }
  }
  std::vector<size_t> parent(inst.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::sort(nodes.begin(), nodes.end());
  std::vector<bool> shared(inst.size(), false);
  for (size_t n = 1; n < nodes.size(); ++n) {
    if (nodes[n].first != nodes[n - 1].first || nodes[n].second == nodes[n - 1].second) continue;
    shared[nodes[n].second] = shared[nodes[n - 1].second] = true;
    parent[root(nodes[n].second)] = root(nodes[n - 1].second);
  }
  if (std::find(shared.begin(), shared.end(), true) == shared.end()) return;
  // One combined knife per chain, its lines the distinct (one-up, item) pairs.
  std::vector<size_t> chainof(inst.size(), SIZE_MAX);
  std::vector<zknifepair> combined;
  std::vector<std::vector<std::pair<int, const zitemtree*>>> seen;
  for (size_t i = 0; i < inst.size(); ++i) {
    if (!shared[i]) continue;
    const size_t top = root(i);
    if (chainof[top] == SIZE_MAX) {
      chainof[top] = combined.size();
      combined.emplace_back();
      combined.back().combined = true;
      seen.emplace_back();
    }
    zknifepair& c = combined[chainof[top]];
    const zknifepair& kn = r->knives[inst[i].knife];
    for (const zknifeline& l : kn.lines) {
      const int up = l.side == 0 ? kn.sidea[inst[i].pair] : kn.sideb[inst[i].pair];
      const std::pair<int, const zitemtree*> key{up, l.leaf};
      auto& keys = seen[chainof[top]];
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(key);
      zknifeline line{0, l.leaf, asline(l.leaf->item)->geom, up};
      transgeomline(&r->oneups[static_cast<size_t>(up)].t, &line.geom);
      c.lines.push_back(line);
    }
  }
  // The pairs leave their knives; the rest see their lines again through
  // their first remaining pair.
  for (size_t i = inst.size(); i-- > 0;) {
    if (!shared[i]) continue;
    zknifepair& kn = r->knives[inst[i].knife];
    kn.sidea.erase(kn.sidea.begin() + static_cast<long>(inst[i].pair));
    kn.sideb.erase(kn.sideb.begin() + static_cast<long>(inst[i].pair));
  }
  std::vector<zknifepair> out;
  for (zknifepair& kn : r->knives) {
    if (kn.sidea.empty() || kn.sideb.empty()) continue;
    for (zknifeline& l : kn.lines) {
      l.geom = asline(l.leaf->item)->geom;
      const int up = l.side == 0 ? kn.sidea[0] : kn.sideb[0];
      transgeomline(&r->oneups[static_cast<size_t>(up)].t, &l.geom);
    }
    out.push_back(std::move(kn));
  }
  for (zknifepair& c : combined) out.push_back(std::move(c));
  r->knives = std::move(out);
}

void freeknife(zknifepair* k) {
  for (zitem*& i : k->kept) ideleteitem_impl(&i);
  k->kept.clear();
}

// Only the copies this run set aside go: rule type 32767 is also the fixed
// items' own rule type, and those belong to the design.
void deleteremoved(zitemtree* node, const std::vector<std::pair<const zitemtree*, int16_t>>& marked) {
  std::vector<int> gone;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr || n->item->type != ITEM_LINE || ruleof(n) != kRemovedRule) return;
      for (const auto& m : marked)
        if (m.first == n) {
          gone.push_back(n->firstnum);
          break;
        }
      return;
    }
    if (!isoneup(n)) deleteremoved(n, marked);
  });
  for (int number : gone) deleteitembynum(node, number);
}

// The box of the kept items in the design, its four corners taken into the
// layout.
zsize_tag keptbox(const std::vector<zitem*>& kept, const ztransform_tag& t) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i : kept) {
    zsize_tag s;
    segmentextent(&asline(i)->geom, &s);
    e.xmin = std::min(e.xmin, s.xmin);
    e.xmax = std::max(e.xmax, s.xmax);
    e.ymin = std::min(e.ymin, s.ymin);
    e.ymax = std::max(e.ymax, s.ymax);
  }
  zsize_tag out{1e30f, -1e30f, 1e30f, -1e30f};
  const float xs[2] = {e.xmin, e.xmax}, ys[2] = {e.ymin, e.ymax};
  for (float x : xs)
    for (float y : ys) {
      zcoord_tag c{0, 0};
      transpoint(x, y, &t, &c);
      out.xmin = std::min(out.xmin, c.x);
      out.xmax = std::max(out.xmax, c.x);
      out.ymin = std::min(out.ymin, c.y);
      out.ymax = std::max(out.ymax, c.y);
    }
  return out;
}

float boxgap(const zsize_tag& a, const zsize_tag& b) {
  const float gx = std::max({0.0f, a.xmin - b.xmax, b.xmin - a.xmax});
  const float gy = std::max({0.0f, a.ymin - b.ymax, b.ymin - a.ymax});
  return std::max(gx, gy);
}

// Knives of one one-up chained nearest to nearest, ending towards the next one-up.
std::vector<int> orderknifeboxes(const std::vector<int>& knives, const std::vector<zsize_tag>& boxes,
                                 const zsize_tag* next, const zsize_tag* previous) {
  if (knives.size() < 3 && next == nullptr && previous == nullptr) return knives;
  std::vector<int> rest(knives.size());
  for (size_t i = 0; i < rest.size(); ++i) rest[i] = static_cast<int>(i);
  std::vector<int> chain;
  if (rest.size() >= 2) {
    size_t bi = 0, bj = 1;
    float best = 1e30f;
    for (size_t i = 0; i < rest.size(); ++i)
      for (size_t j = i + 1; j < rest.size(); ++j) {
        const float g = boxgap(boxes[i], boxes[j]);
        if (g < best) {
          best = g;
          bi = i;
          bj = j;
        }
      }
    chain = {static_cast<int>(bi), static_cast<int>(bj)};
    rest.erase(rest.begin() + static_cast<long>(bj));
    rest.erase(rest.begin() + static_cast<long>(bi));
  } else {
    chain = rest;
    rest.clear();
  }
  while (!rest.empty()) {
    size_t pick = 0;
    bool front = false;
    float best = 1e30f;
    for (size_t i = 0; i < rest.size(); ++i) {
      const zsize_tag& b = boxes[static_cast<size_t>(rest[i])];
      const float gf = boxgap(b, boxes[static_cast<size_t>(chain.front())]);
      const float gb = boxgap(b, boxes[static_cast<size_t>(chain.back())]);
      if (gf < best) {
        best = gf;
        pick = i;
        front = true;
      }
      if (gb < best) {
        best = gb;
        pick = i;
        front = false;
      }
    }
    if (front) {
      chain.insert(chain.begin(), rest[pick]);
    } else {
      chain.push_back(rest[pick]);
    }
    rest.erase(rest.begin() + static_cast<long>(pick));
  }
  if (next != nullptr) {
    if (boxgap(boxes[static_cast<size_t>(chain.front())], *next) < boxgap(boxes[static_cast<size_t>(chain.back())], *next))
      std::reverse(chain.begin(), chain.end());
  } else if (previous != nullptr) {
    if (boxgap(boxes[static_cast<size_t>(chain.back())], *previous) <
        boxgap(boxes[static_cast<size_t>(chain.front())], *previous))
      std::reverse(chain.begin(), chain.end());
  }
  std::vector<int> out;
  for (int c : chain) out.push_back(knives[static_cast<size_t>(c)]);
  return out;
}

// The box of each kept knife in the layout, for each one-up of its side A:
// the knives of each one-up with their boxes.
void knifeboxes(const zrun* r, std::vector<std::vector<int>>* perupout, std::vector<std::vector<zsize_tag>>* boxesout) {
  const float N = gsettings.nearby;
  std::vector<std::vector<int>>& perup = *perupout;
  std::vector<std::vector<zsize_tag>>& boxes = *boxesout;
  perup.assign(r->oneups.size(), {});
  boxes.assign(r->oneups.size(), {});
  for (size_t k = 0; k < r->knives.size(); ++k) {
    const zknifepair& kn = r->knives[k];
    if (kn.dropped || kn.kept.empty()) continue;
    for (int a : kn.sidea) {
      const zsize_tag b = keptbox(kn.kept, r->oneups[static_cast<size_t>(a)].t);
      int to = a;
      if (to < 0) {
        for (size_t o = 0; o < r->oneups.size(); ++o)
          if (overlaps(grown(r->oneups[o].box, N), b)) {
            to = static_cast<int>(o);
            break;
          }
      }
      if (to < 0) continue;
      perup[static_cast<size_t>(to)].push_back(static_cast<int>(k));
      boxes[static_cast<size_t>(to)].push_back(b);
    }
  }
}

// The kept knives into knife sections beside their one-ups.
void makeknifesections(zrun* r) {
  std::vector<std::vector<int>> perup;
  std::vector<std::vector<zsize_tag>> boxes;
  knifeboxes(r, &perup, &boxes);
  if (r->mode == zknifemode::inquiry) {
    for (size_t o = 0; o < perup.size(); ++o)
      for (int k : perup[o])
        for (const zitem* i : r->knives[static_cast<size_t>(k)].kept)
          if (ashdr(const_cast<zitem*>(i))->typecode != gsettings.keptrule) r->saved -= asline(i)->geom.length;
    return;
  }
  int running = 0;
  for (size_t o = 0; o < r->oneups.size(); ++o) {
    if (perup[o].empty()) continue;
    zknifeoneup& up = r->oneups[o];
    const zsize_tag* next = o + 1 < r->oneups.size() ? &r->oneups[o + 1].box : nullptr;
    const zsize_tag* previous = next == nullptr && o > 0 ? &r->oneups[o - 1].box : nullptr;
    const std::vector<int> order = orderknifeboxes(perup[o], boxes[o], next, previous);
    char name[11];
    appendnumbertoname("KNIFE", ++running, name);
    name[10] = '\0';
    if (up.number + 1 > kMaxItemNumber) {
      setmsg("UILEXT");
      return;
    }
    zitemtree* knife = enternumberedsection(r->doc, up.holder, up.number + 1, name);
    if (knife == nullptr || !msgok()) return;
    for (int k : order) {
      char region[11];
      appendnumbertoname("REGION", k + 1, region);
      region[10] = '\0';
      zitemtree* sec = enternumberedsection(r->doc, knife, 0, region);
      if (sec == nullptr || !msgok()) return;
      zitem* copies = nullptr;
      zitem* tail = nullptr;
      for (const zitem* i : r->knives[static_cast<size_t>(k)].kept) {
        if (ashdr(const_cast<zitem*>(i))->typecode == gsettings.keptrule) continue;
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        itranspitem_impl(&up.t, c);
        appenditemtail(c, &copies, &tail);
      }
      // A special rule of the design means the same in the layout only
      // under the layout's own code for it.
      if (up.design != r->doc) mergepastedtypes(up.design, r->doc, 0, &copies);
      if (!msgok()) {
        idelitemlist_impl(&copies);
        return;
      }
      int number = 100;
      while (copies != nullptr) {
        zitem* c = copies;
        copies = c->next;
        c->next = nullptr;
        ashdr(c)->itemnum = static_cast<uint16_t>(number);
        number += 100;
        additemnode(r->doc, c, sec, nullptr);
      }
    }
    zenviron henv;
    initenviron(r->doc, up.holder, &henv);
    openundostep(r->doc);
    undorecordenvitem(r->doc, &henv, up.number + 1);
  }
  // A design whose one-up carries no knife still lost its removed copies.
  for (const zknifeoneup& up : r->oneups) {
    zenviron denv;
    initenviron(up.design, up.design->rootsection, &denv);
    notechangeddesign(&denv, 0);
  }
  if (!r->keepgiven) {
    std::vector<zdoc_tag*> done;
    for (const zknifeoneup& up : r->oneups) {
      if (std::find(done.begin(), done.end(), up.design) != done.end()) continue;
      done.push_back(up.design);
      deleteremoved(up.design->rootsection, r->rules);
    }
  }
}

}  // namespace

// A one-up of the same design at the same place and turned the same way as
// one listed already is the same design included twice; its lines are
// pointed out and the run ends with "INCDUP".
static bool checkduponeup(zrun* r, float N) {
  // A design placed twice at one place: neighbours in the order of the
  // boxes' left sides are the only candidates.
  {
    std::vector<size_t> byx(r->oneups.size());
    for (size_t i = 0; i < byx.size(); ++i) byx[i] = i;
    std::sort(byx.begin(), byx.end(), [&](size_t x, size_t y) { return r->oneups[x].box.xmin < r->oneups[y].box.xmin; });
    for (size_t a = 0; a < byx.size(); ++a) {
      const zknifeoneup& o = r->oneups[byx[a]];
      for (size_t b = a + 1; b < byx.size(); ++b) {
        const zknifeoneup& p = r->oneups[byx[b]];
        if (p.box.xmin - o.box.xmin > N) break;
        if (p.design != o.design) continue;
        if (std::fabs(p.box.xmax - o.box.xmax) <= N && std::fabs(p.box.ymin - o.box.ymin) <= N &&
            std::fabs(p.box.ymax - o.box.ymax) <= N && std::fabs(p.t.m11 - o.t.m11) <= kTermTol &&
            std::fabs(p.t.m12 - o.t.m12) <= kTermTol && std::fabs(p.t.m21 - o.t.m21) <= kTermTol &&
            std::fabs(p.t.m22 - o.t.m22) <= kTermTol) {
          // The second include is pointed out on the view wherever the
          // document is shown.
          if (r->doc != nullptr && r->doc->displayed != 0) {
            std::vector<zitemtree*> leaves;
            collectleaves(p.design->rootsection, &leaves);
            std::vector<zgeomline> lines;
            for (zitemtree* l : leaves) {
              zgeomline g = asline(l->item)->geom;
              transgeomline(&p.t, &g);
              lines.push_back(g);
            }
            drawfinding(r->doc, lines, nullptr);
          }
          setmsg("INCDUP");
          return true;
        }
      }
    }
  }
  return false;
}

// Every two one-ups whose grown boxes overlap, side A the one whose design
// comes first in the document chain, grouped by design pair and relative
// placement.
static void paironeups(zrun* r, zdoc_tag* doc, float N, std::vector<zknifepair>* groups) {
  // Pairs of neighbouring one-ups, grouped by relative placement, found
  // through a grid of cells the size of an average one-up.
  std::vector<std::pair<int, int>> pairs;
  {
    double w = 0, h = 0;
    zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
    for (const zknifeoneup& o : r->oneups) {
      w += o.box.xmax - o.box.xmin;
      h += o.box.ymax - o.box.ymin;
      all.xmin = std::min(all.xmin, o.box.xmin);
      all.xmax = std::max(all.xmax, o.box.xmax);
      all.ymin = std::min(all.ymin, o.box.ymin);
      all.ymax = std::max(all.ymax, o.box.ymax);
    }
    const double count = static_cast<double>(r->oneups.size());
    const float cw = std::max(1.0f, static_cast<float>(w / count) + 2 * N);
    const float ch = std::max(1.0f, static_cast<float>(h / count) + 2 * N);
    const int nx = std::clamp(static_cast<int>((all.xmax - all.xmin) / cw) + 1, 1, 4096);
    const int ny = std::clamp(static_cast<int>((all.ymax - all.ymin) / ch) + 1, 1, 4096);
    auto cellx = [&](float x) { return std::clamp(static_cast<int>((x - all.xmin) / cw), 0, nx - 1); };
    auto celly = [&](float y) { return std::clamp(static_cast<int>((y - all.ymin) / ch), 0, ny - 1); };
    std::vector<std::vector<int>> cells(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (size_t i = 0; i < r->oneups.size(); ++i) {
      const zsize_tag b = grown(r->oneups[i].box, N);
      for (int cy = celly(b.ymin); cy <= celly(b.ymax); ++cy)
        for (int cx = cellx(b.xmin); cx <= cellx(b.xmax); ++cx)
          cells[static_cast<size_t>(cy) * static_cast<size_t>(nx) + static_cast<size_t>(cx)].push_back(static_cast<int>(i));
    }
    std::vector<int> seen(r->oneups.size(), -1);
    for (size_t i = 0; i < r->oneups.size(); ++i) {
      const zsize_tag a = grown(r->oneups[i].box, N);
      for (int cy = celly(a.ymin); cy <= celly(a.ymax); ++cy)
        for (int cx = cellx(a.xmin); cx <= cellx(a.xmax); ++cx)
          for (int j : cells[static_cast<size_t>(cy) * static_cast<size_t>(nx) + static_cast<size_t>(cx)]) {
            if (j <= static_cast<int>(i) || seen[static_cast<size_t>(j)] == static_cast<int>(i)) continue;
            seen[static_cast<size_t>(j)] = static_cast<int>(i);
            if (overlaps(a, grown(r->oneups[static_cast<size_t>(j)].box, N))) pairs.emplace_back(static_cast<int>(i), j);
          }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  for (auto [x, y] : pairs) {
    // Side A is the one-up whose design comes first in the document chain.
    int a = x, b = y;
    const zdoc_tag* da = r->oneups[static_cast<size_t>(a)].design;
    const zdoc_tag* db = r->oneups[static_cast<size_t>(b)].design;
    if (da != db) {
      for (const zdoc_tag* d = doc; d != nullptr; d = d->docchainnext) {
        if (d == db) {
          std::swap(a, b);
          break;
        }
        if (d == da) break;
      }
    }
    const zknifeoneup& oa = r->oneups[static_cast<size_t>(a)];
    const zknifeoneup& ob = r->oneups[static_cast<size_t>(b)];
    const ztransform_tag rel = compose(ob.t, inverse(oa.t));
    bool joined = false;
    for (zknifepair& g : *groups) {
      if (g.designa == oa.design && g.designb == ob.design && samerelative(g.rel, rel)) {
        g.sidea.push_back(a);
        g.sideb.push_back(b);
        joined = true;
        break;
      }
      if (g.designa == ob.design && g.designb == oa.design && samerelative(g.rel, inverse(rel))) {
        g.sidea.push_back(b);
        g.sideb.push_back(a);
        joined = true;
        break;
      }
    }
    if (!joined) {
      zknifepair g;
      g.sidea = {a};
      g.sideb = {b};
      g.rel = rel;
      g.designa = oa.design;
      g.designb = ob.design;
      groups->push_back(std::move(g));
    }
  }
}

int runknives(zdoc_tag* doc, zitemtree* section, zknifemode mode, bool keepgiven, float* saved) {
  zrun r;
  r.doc = doc;
  r.mode = mode;
  r.keepgiven = keepgiven;
  if (saved != nullptr) *saved = 0;
  if (doc == nullptr || section == nullptr) {
    setmsg("WILNON");
    return 0;
  }
  collectoneups(section, section, &r.oneups);
  const float N = gsettings.nearby;
  std::vector<zdesignlines> cache;
  for (zknifeoneup& o : r.oneups) {
    const std::vector<zitemtree*>& leaves = leavesof(&cache, o.design);
    o.box = leaves.empty() ? o.node->extent : designbox(leaves, o.t);
    if (o.number + 1 > kMaxItemNumber) {
      setmsg("UILEXT");
      return 0;
    }
  }
  if (checkduponeup(&r, N)) return 0;
  if (r.oneups.empty()) {
    setmsg("WILNON");
    return 0;
  }
  if (r.oneups.size() == 1) {
    setmsg("WILONE");
    return 0;
  }
  std::vector<zknifepair> groups;
  paironeups(&r, doc, N, &groups);
  if (groups.empty()) {
    if (mode == zknifemode::command) setmsg("WILUPD");
    return 0;
  }
  bool close = false;
  for (const zknifepair& g : groups) findknifelines(&r, g, &cache, &close);
  if (close) {
    setmsg("LNCLOS");
    return 0;
  }
  mergesharedpairs(&r);
  const int found = static_cast<int>(r.knives.size());
  if (mode == zknifemode::variable) return found;
  for (size_t k = 0; k < r.knives.size(); ++k) bridgeknives(&r, k);
  for (zknifepair& a : r.added) r.knives.push_back(std::move(a));
  r.added.clear();
  makeknifesections(&r);
  for (zknifepair& k : r.knives) freeknife(&k);
  if (saved != nullptr) *saved = r.saved;
  return found;
}

float knifeinquiry() {
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  float saved = 0;
  if (doc == nullptr || igetsecenv_impl(doc, ":L1", &l1) == 0 || l1.node == nullptr) {
    clearmsg();
    return 0;
  }
  const zknifesettings keep = gsettings;
  gsettings = zknifesettings{};
  runknives(doc, l1.node, zknifemode::inquiry, false, &saved);
  gsettings = keep;
  clearmsg();
  return saved;
}

// The command's section (written to unless only a variable is set), its
// item filter from the keywords, and the kept rule type of "KEEp".
static bool initknifefilter(zdoc_tag* doc, bool variable, zenviron* env) {
  if (haskey(KEY_KEEP)) {
    int16_t k = 0;
    getkeyinteger(KEY_KEEP, &k);
    if (!msgok()) return false;
    if (k < 0 || k > 99) {
      setmsg("UIDVAL");
      return false;
    }
    gsettings.keptrule = k;
  }
  getcmdsection(env, variable ? 0 : 1);
  if (!msgok()) return false;
  if (env->node == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  buildselfilter(doc);
  if (!msgok()) {
    idelseldata_impl(&commandfilter);
    return false;
  }
  return true;
}

void cmdknife() {
  zdoc_tag* doc = getcurdoc();
  clearchangeddesigns();
  gsettings = zknifesettings{};
  const float scale = doc != nullptr ? doc->unitscale : 25.4f;
  const bool variable = haskey(KEY_VARIABLE);
  const zkeyslot& plain = keyslot(kFreeValuesKey);
  if (haskey(kFreeValuesKey) && plain.valuecount > 0) {
    getvaluelength(plain.firstvalue, &gsettings.coincidence, scale);
    if (!msgok()) return;
    gsettings.nearby = gsettings.coincidence + kSame;
    if (plain.valuecount > 1) {
      getvaluelength(plain.firstvalue + 1, &gsettings.nearby, scale);
      if (!msgok()) return;
    }
  }
  const bool keepgiven = haskey(KEY_KEEP);
  zenviron env;
  if (!initknifefilter(doc, variable, &env)) return;
  gfilter = &commandfilter;
  const int found = runknives(doc, env.node, variable ? zknifemode::variable : zknifemode::command, keepgiven, nullptr);
  gfilter = nullptr;
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  std::memcpy(gwork->messagecode, keep, 6);
  if (variable) {
    if (msgis("WILUPD")) clearmsg();
    if (!msgok()) return;
    const zparsedcmd& pc = gwork->parsedcmd;
    if (pc.varnamecount < 1) {
      setmsg("UIDMIS");
      return;
    }
    definecmdvars(doc);
    if (msgok()) setrealvar(doc, &pc.varnames[0], 1, found > 0 ? 1.0f : 0.0f);
  }
}

void dieknifevalue(float* out) { *out = knifeinquiry(); }

namespace {

// Rules set aside as superseded (type 99) left in the layout, outside
// includes and outside the tool groups.
int countsuperseded(const zitemtree* node) {
  if (node == nullptr) return 0;
  if (node->kind == TREE_LEAF) {
    const zitem* i = node->item;
    return i != nullptr && i->type == ITEM_LINE && static_cast<const zitemhdr*>(i)->typecode == 99 &&
                   asline(i)->geom.length > 0.005f
               ? 1
               : 0;
  }
  if (node->kind == TREE_INCLUDE || (node->header != nullptr && node->header->placement != nullptr)) return 0;
  if (node->header != nullptr && node->parent != nullptr) {
    const int c = node->header->classcode;
    if ((c >= 3 && c <= 99) || (c >= 900 && c <= 998) || (c >= 1001 && c <= 1999)) return 0;
  }
  return countsuperseded(node->left) + countsuperseded(node->right);
}

}  // namespace

int icheckdoubleknives_impl(zdoc_tag* doc) { return doc == nullptr ? 0 : countsuperseded(doc->rootsection); }

namespace {

// Cut rules that a double-knife fix set aside (type 99) are cut rules again.
void restoreknives(zitemtree* node) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i != nullptr && i->type == ITEM_LINE && static_cast<zitemhdr*>(i)->typecode == 99)
      static_cast<zitemhdr*>(i)->typecode = 1;
    return;
  }
  if (node->header != nullptr && node->header->placement != nullptr) return;  // its own document
  restoreknives(node->left);
  restoreknives(node->right);
}

}  // namespace

void iundodoubleknife_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zenviron l1{};
  // The one-up layer is named from the working section; a layout without it
  // is not undone, and the lookup's code says why.
  findsectionbyname("L1", 2, &doc->workenv, &l1);
  if (!msgok()) return;
  if (l1.node == nullptr) {
    setmsg("USNNOT");
    return;
  }
  // The knife sections go; the one-ups (included designs) stay.
  std::vector<int> knives;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    const bool oneup = n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr);
    if (!oneup) knives.push_back(n->firstnum);
  });
  for (int number : knives) {
    zenviron again{};
    findsectionbyname("L1", 2, &doc->workenv, &again);
    if (!msgok() || again.node == nullptr) break;
    deleteitembynum(again.node, number);
  }
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) restoreknives(d->rootsection);
  definevarbyname(doc, "LAY.");
  setrealvarbyname(doc, "LAY.KNIFE", -1.0f);
}
