#include "core/mfg/elementrepeat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/geom/bezierexpand.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripcomponents.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kPlaceTol = 0.0254f;
constexpr float kTermTol = 0.00001f;
constexpr int kMaxSources = 100;
constexpr float kStripWidth = 1.5875f;   // outward reach of the strip check
constexpr float kStripMatch = 0.254f;

struct zentry {
  zitemtree* node = nullptr;
  zdoc_tag* design = nullptr;       // placed design, none for a plain entry
  ztransform_tag placement{0, 0, 1, 0, 0, 1};
  zsize_tag extent{0, 0, 0, 0};
  std::vector<zgeomline> lines;     // rule lines in sheet coordinates
  std::vector<zgeomline> curves;    // its curves as lines and arcs, for the crossings
};

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

zsize_tag grown(zsize_tag e, float d) { return zsize_tag{e.xmin - d, e.xmax + d, e.ymin - d, e.ymax + d}; }

// The lines and arcs a Bezier curve follows within the expansion
// tolerance; none when it cannot be expanded.
void addcurvepieces(const zitem* curve, std::vector<zgeomline>* out) {
  const zbezieritem* b = asbezier(curve);
  zitem* pieces = nullptr;
  const bool wasok = msgok();
  expandbezier(nullptr, 0, kBezierExpandTol, b->pointage, b->typecode, 0, b->p, &pieces);
  if (wasok) clearmsg();
  for (const zitem* i = pieces; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) out->push_back(asline(i)->geom);
  idelitemlist_impl(&pieces);
}

// The rule lines of the node (rule types 1 to 79); its rule curves, as
// lines and arcs, into curves when asked for.
void addlines(zitemtree* node, const ztransform_tag* t, std::vector<zgeomline>* out,
              std::vector<zgeomline>* curves = nullptr) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    const zitem* i = node->item;
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    const int r = static_cast<const zitemhdr*>(i)->typecode;
    if (r < 1 || r > 79) return;
    if (i->type == ITEM_BEZIER) {
      if (curves == nullptr) return;
      const size_t from = curves->size();
      addcurvepieces(i, curves);
      if (t != nullptr)
        for (size_t k = from; k < curves->size(); ++k) transgeomline(t, &(*curves)[k]);
      return;
    }
    zgeomline g = asline(i)->geom;
    if (t != nullptr) transgeomline(t, &g);
    out->push_back(g);
    return;
  }
  if (node->kind == TREE_INCLUDE || (node->header != nullptr && node->header->placement != nullptr)) return;
  addlines(node->left, t, out, curves);
  addlines(node->right, t, out, curves);
}

bool linestouch(const zgeomline& a, const zgeomline& b, float tol) {
  zsize_tag ea, eb;
  segmentextent(&a, &ea);
  segmentextent(&b, &eb);
  // Lines on one carrier count as coincident however far apart they lie.
  if (!overlaps(grown(ea, tol), eb)) return false;
  int16_t n = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&a, &b, tol, &n, &p1, &p2);
  return n != 0;
}

bool touches(const std::vector<zgeomline>& element, const std::vector<zgeomline>& lines, float tol) {
  for (const zgeomline& e : element) {
    zsize_tag ee;
    segmentextent(&e, &ee);
    ee = grown(ee, tol);
    for (const zgeomline& l : lines) {
      zsize_tag le;
      segmentextent(&l, &le);
      if (!overlaps(ee, le)) continue;
      if (linestouch(e, l, tol)) return true;
    }
  }
  return false;
}

// The element lies between the one-up's rules along the probe's axis: their
// crossings with the probe line through the element's centre straddle it.
bool insidealong(const std::vector<zgeomline>& lines, const zsize_tag& box, const zgeomline& probe, bool xprobe) {
  float lo = 1e30f, hi = -1e30f;
  for (const zgeomline& l : lines) {
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&probe, &l, kSame, &n, &p1, &p2);
    if (n <= 0) continue;
    for (int k = 0; k < n && k < 2; ++k) {
      const float v = xprobe ? (k == 0 ? p1.x : p2.x) : (k == 0 ? p1.y : p2.y);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (lo > hi) return false;
  return xprobe ? (lo < box.xmax && hi > box.xmin) : (lo < box.ymax && hi > box.ymin);
}

bool sametransform(const ztransform_tag& a, const ztransform_tag& b, float tol) {
  return std::fabs(a.tx - b.tx) <= tol && std::fabs(a.ty - b.ty) <= tol && std::fabs(a.m11 - b.m11) <= kTermTol &&
         std::fabs(a.m12 - b.m12) <= kTermTol && std::fabs(a.m21 - b.m21) <= kTermTol &&
         std::fabs(a.m22 - b.m22) <= kTermTol;
}

ztransform_tag inverse(const ztransform_tag& t) { return invertedtrans(t); }

ztransform_tag compose(const ztransform_tag& first, const ztransform_tag& second) {
  return composedtrans(first, second);
}

std::vector<zgeomline> moved(const std::vector<zgeomline>& lines, const ztransform_tag& t) {
  std::vector<zgeomline> out = lines;
  for (zgeomline& g : out) transgeomline(&t, &g);
  return out;
}

zsize_tag linesextent(const std::vector<zgeomline>& lines) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zgeomline& g : lines) {
    zsize_tag s;
    segmentextent(&g, &s);
    e.xmin = std::min(e.xmin, s.xmin);
    e.xmax = std::max(e.xmax, s.xmax);
    e.ymin = std::min(e.ymin, s.ymin);
    e.ymax = std::max(e.ymax, s.ymax);
  }
  return e;
}

// The element's own geometry: its lines and arcs, and its curves as items,
// each curve held to the rules by the general intersection.
struct zelementshape {
  std::vector<zgeomline> lines;
  std::vector<zitem*> curves;  // owned copies
  zelementshape() = default;
  zelementshape(const zelementshape&) = delete;
  zelementshape& operator=(const zelementshape&) = delete;
  zelementshape(zelementshape&& o) noexcept : lines(std::move(o.lines)), curves(std::move(o.curves)) {}
  ~zelementshape() {
    for (zitem*& c : curves) ideleteitem_impl(&c);
  }
  bool empty() const { return lines.empty() && curves.empty(); }
};

bool curvetouches(zdoc_tag* doc, const zitem* curve, const std::vector<zgeomline>& lines) {
  zsize_tag ce;
  itemextent(doc, curve, 0, &ce);
  ce = grown(ce, kSame);
  zlineitem* rule = nullptr;
  bool hit = false;
  for (const zgeomline& l : lines) {
    zsize_tag le;
    segmentextent(&l, &le);
    if (!overlaps(ce, le)) continue;
    if (rule == nullptr) rule = newlinexy(0, 0, 1, 0);
    rule->geom = l;
    int16_t n = 0;
    intentry found[kMaxIntEntries];
    const bool wasok = msgok();
    intitems(curve, rule, kSame, &n, found);
    if (wasok) clearmsg();
    if (n != 0) {
      hit = true;
      break;
    }
  }
  if (rule != nullptr) {
    zitem* r = rule;
    ideleteitem_impl(&r);
  }
  return hit;
}

bool touches(zdoc_tag* doc, const zelementshape& element, const std::vector<zgeomline>& lines, float tol) {
  if (touches(element.lines, lines, tol)) return true;
  for (const zitem* c : element.curves)
    if (curvetouches(doc, c, lines)) return true;
  return false;
}

zelementshape movedshape(const zelementshape& element, const ztransform_tag& t) {
  zelementshape out;
  out.lines = element.lines;
  for (zgeomline& g : out.lines) transgeomline(&t, &g);
  for (const zitem* c : element.curves) {
    zitem* m = icopyitem_impl(c);
    m->next = nullptr;
    itranspitem_impl(&t, m);
    out.curves.push_back(m);
  }
  return out;
}

zsize_tag shapeextent(zdoc_tag* doc, const zelementshape& element) {
  zsize_tag e = linesextent(element.lines);
  for (const zitem* c : element.curves) {
    zsize_tag ce;
    itemextent(doc, c, 0, &ce);
    e.xmin = std::min(e.xmin, ce.xmin);
    e.xmax = std::max(e.xmax, ce.xmax);
    e.ymin = std::min(e.ymin, ce.ymin);
    e.ymax = std::max(e.ymax, ce.ymax);
  }
  return e;
}

// One design, or two documents read from the same design file: a layout
// may hold both when the design was included from two places.
bool samedesign(const zdoc_tag* a, const zdoc_tag* b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && a->docfilename[0] != '\0' &&
         std::strncmp(a->docfilename, b->docfilename, sizeof a->docfilename) == 0;
}

// Total length of the rule lines lying inside the box (within 0.005).
float rulelengthinside(const std::vector<zgeomline>& lines, const zsize_tag& box) {
  const zsize_tag b = grown(box, kSame);
  float total = 0;
  for (const zgeomline& g : lines) {
    zsize_tag e;
    segmentextent(&g, &e);
    if (e.xmin >= b.xmin && e.xmax <= b.xmax && e.ymin >= b.ymin && e.ymax <= b.ymax) total += g.length;
  }
  return total;
}

// A source and its target of different design documents carry the same
// length of rules around the element (the target's box moved along).
bool samerulelength(const zentry& source, const zentry& target, const zsize_tag& box, const ztransform_tag& t) {
  zcoord_tag a{0, 0}, b{0, 0};
  transpoint(box.xmin, box.ymin, &t, &a);
  transpoint(box.xmax, box.ymax, &t, &b);
  zcoord_tag c{0, 0}, d{0, 0};
  transpoint(box.xmin, box.ymax, &t, &c);
  transpoint(box.xmax, box.ymin, &t, &d);
  const zsize_tag moved{std::min({a.x, b.x, c.x, d.x}), std::max({a.x, b.x, c.x, d.x}),
                        std::min({a.y, b.y, c.y, d.y}), std::max({a.y, b.y, c.y, d.y})};
  return std::fabs(rulelengthinside(source.lines, box) - rulelengthinside(target.lines, moved)) <= kSame;
}

// The line and arc items of a section, copied into sheet coordinates.
zitem* sectionlines(zdoc_tag* doc, const char* path) {
  zenviron env{};
  if (igetsecenv_impl(doc, path, &env) == 0 || env.node == nullptr) {
    clearmsg();
    return nullptr;
  }
  zitem* out = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void node(zitemtree* n, const zenviron& env, zitem** out, zitem** tail) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr || n->item->type != ITEM_LINE) return;
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        if (env.hastransform != 0) itranspitem_impl(&env.transform, c);
        if (*tail == nullptr) *out = c;
        else (*tail)->next = c;
        *tail = c;
        return;
      }
      if (n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr)) return;
      node(n->left, env, out, tail);
      node(n->right, env, out, tail);
    }
  };
  walk::node(env.node->left, env, &out, &tail);
  walk::node(env.node->right, env, &out, &tail);
  return out;
}

// The stripping rules already drawn around the element: the parts of the
// ":STRIP" rules inside its outline grown by a strip rule's width (an open
// element: inside the band of that half width around it).
zitem* existingstrippieces(const zitem* element, const zitem* strips) {
  if (strips == nullptr) return nullptr;
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* c) {
    c->next = nullptr;
    if (tail == nullptr) outline = c;
    else tail->next = c;
    tail = c;
  };
  for (const zitem* i = element; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      add(icopyitem_impl(i));
    } else if (i->type == ITEM_BEZIER) {
      // A curve of the element is offset by the lines and arcs it follows,
      // so that an outline drawn partly as curves stays closed.
      const zbezieritem* b = asbezier(i);
      zitem* pieces = nullptr;
      const bool wasok = msgok();
      expandbezier(nullptr, 0, kBezierExpandTol, b->pointage, b->typecode, 0, b->p, &pieces);
      if (wasok) clearmsg();
      for (zitem* piece = pieces; piece != nullptr;) {
        zitem* next = piece->next;
        if (piece->type == ITEM_LINE) {
          add(piece);
        } else {
          piece->next = nullptr;
          ideleteitem_impl(&piece);
        }
        piece = next;
      }
    }
  }
  if (outline == nullptr) return nullptr;
  if (issingleclosedchain(outline)) {
    if (calcchainarea(outline) < 0) reverseitemlist(&outline);
    offsetclosedchain(kStripWidth, 0, &outline);
  } else {
    // An open element (a single stripping rule): the band around it.
    outlinechain(&outline, kStripWidth);
  }
  if (outline == nullptr) return nullptr;
  zitem* pieces = icopyitemlist_impl(strips, nullptr);
  clipitemsbyloops(outline, 1, &pieces);
  idelitemlist_impl(&outline);
  return pieces;
}

// A ":STRIP" rule along which the piece lies: its ends and middle within
// the tolerance of the rule.
bool matchrepeatitem(const zitem* piece, const zitem* strips, float tolerance) {
  zcoord_tag s{0, 0}, e{0, 0}, m{0, 0};
  itemstartpt(piece, &s);
  itemendpt(piece, &e);
  igetmidpt_impl(piece, &m);
  for (const zitem* r = strips; r != nullptr; r = r->next)
    if (iperplinedist_impl(s, r) <= tolerance && iperplinedist_impl(e, r) <= tolerance &&
        iperplinedist_impl(m, r) <= tolerance)
      return true;
  return false;
}

bool measurable(int type) { return type != ITEM_SECEND && type != ITEM_SECTION && type != ITEM_CONLINE && type != ITEM_MASK; }

// The working record of one repetition.
struct zrepeatwork {
  zdoc_tag* doc = nullptr;
  zitem* element = nullptr;  // owned
  std::vector<zentry> table;  // the one-ups, then the frame
  int frameindex = -1;
  const zentry* current = nullptr;  // the current one-up
  // The element's lines and curves for the touch tests; its lines with the
  // curves' line-and-arc pieces for the overlap of placed copies.
  zelementshape shape;
  std::vector<zgeomline> elines;
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  // The probe lines through the centre of the element's box, along x and y.
  zgeomline xprobe{};
  zgeomline yprobe{};
  int mode = 0;
  bool sameplace = false;
  float tolerance = kSame;
  std::vector<int> sources;
  bool framesource = false;
  zitem* strips = nullptr;       // the ":STRIP" rules, owned
  zitem* strippieces = nullptr;  // those around the element, owned
  std::vector<std::vector<zgeomline>> placed;
  zitem* result = nullptr;
  zitem* tail = nullptr;
  zrepeatwork() = default;
  zrepeatwork(const zrepeatwork&) = delete;
  zrepeatwork& operator=(const zrepeatwork&) = delete;
  ~zrepeatwork() {
    idelitemlist_impl(&element);
    idelitemlist_impl(&strips);
    idelitemlist_impl(&strippieces);
  }
};

// The one-ups of the layout, each with its rules in sheet coordinates, and
// the frame's sides after them.
void collectoneups(zrepeatwork* w, const zenviron* layout, const zrepeatrequest* request) {
  std::map<zdoc_tag*, std::pair<std::vector<zgeomline>, std::vector<zgeomline>>> designlines;
  foreachsectionentry(layout->node, [&](zitemtree* n) {
    zentry e;
    e.node = n;
    e.extent = n->extent;
    if (n->header != nullptr && n->header->placement != nullptr && n->header->placement->document != nullptr) {
      e.design = n->header->placement->document;
      e.placement = n->header->placement->transform;
      auto found = designlines.find(e.design);
      if (found == designlines.end()) {
        std::vector<zgeomline> own, curves;
        addlines(e.design->rootsection, nullptr, &own, &curves);
        found = designlines.emplace(e.design, std::make_pair(std::move(own), std::move(curves))).first;
      }
      e.lines = moved(found->second.first, e.placement);
      e.curves = moved(found->second.second, e.placement);
      // The node's extent may be stale for a design filled after it was placed.
      if (!e.lines.empty() || !e.curves.empty()) {
        std::vector<zgeomline> all = e.lines;
        all.insert(all.end(), e.curves.begin(), e.curves.end());
        e.extent = linesextent(all);
      }
    } else {
      addlines(n, nullptr, &e.lines, &e.curves);
    }
    // The crossings count the curves too.
    e.curves.insert(e.curves.begin(), e.lines.begin(), e.lines.end());
    w->table.push_back(std::move(e));
  });
  if (!request->hasframe) return;
  zentry f;
  const zsize_tag& b = request->frame;
  f.extent = b;
  const float xs[5] = {b.xmin, b.xmax, b.xmax, b.xmin, b.xmin};
  const float ys[5] = {b.ymin, b.ymin, b.ymax, b.ymax, b.ymin};
  for (int k = 0; k < 4; ++k) {
    zgeomline g{};
    g.radius = -1;
    g.startx = xs[k];
    g.starty = ys[k];
    g.endx = xs[k + 1];
    g.endy = ys[k + 1];
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    f.lines.push_back(g);
  }
  w->frameindex = static_cast<int>(w->table.size());
  w->table.push_back(std::move(f));
}

// The element's lines, curves and box; false when it has nothing to measure.
bool repeatextent(zrepeatwork* w) {
  bool any = false;
  for (const zitem* i = w->element; i != nullptr; i = i->next) {
    if (!measurable(i->type)) continue;
    zsize_tag e;
    itemextent(w->doc, i, 0, &e);
    w->box.xmin = std::min(w->box.xmin, e.xmin);
    w->box.xmax = std::max(w->box.xmax, e.xmax);
    w->box.ymin = std::min(w->box.ymin, e.ymin);
    w->box.ymax = std::max(w->box.ymax, e.ymax);
    any = true;
    if (i->type == ITEM_LINE) {
      w->elines.push_back(asline(i)->geom);
      w->shape.lines.push_back(asline(i)->geom);
    } else if (i->type == ITEM_BEZIER) {
      addcurvepieces(i, &w->elines);
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      w->shape.curves.push_back(c);
    }
  }
  if (any) w->box = grown(w->box, w->tolerance);
  return any;
}

void makeprobeitems(zrepeatwork* w) {
  const float cx = (w->box.xmin + w->box.xmax) / 2, cy = (w->box.ymin + w->box.ymax) / 2;
  zgeomline& x = w->xprobe;
  x = zgeomline{};
  x.radius = -1;
  x.startx = -1e6f;
  x.endx = 1e6f;
  x.starty = x.endy = cy;
  x.length = 2e6f;
  zgeomline& y = w->yprobe;
  y = zgeomline{};
  y.radius = -1;
  y.starty = -1e6f;
  y.endy = 1e6f;
  y.startx = y.endx = cx;
  y.length = 2e6f;
}

void setrepeatenv(zrepeatwork* w, int index) { w->current = &w->table[static_cast<size_t>(index)]; }

// The element, moved by the transform, meets a rule of the current one-up.
bool touchesoneup(const zrepeatwork& w, const ztransform_tag* t) {
  if (w.current == nullptr) return false;
  if (t == nullptr) return touches(w.doc, w.shape, w.current->lines, w.tolerance);
  return touches(w.doc, movedshape(w.shape, *t), w.current->lines, w.tolerance);
}

// The current one-up's crossings with the probe line through the element
// along the axis straddle the element.
bool axiscrossings(const zrepeatwork& w, bool xprobe) {
  return w.current != nullptr && insidealong(w.current->curves, w.box, xprobe ? w.xprobe : w.yprobe, xprobe);
}

// The stripping rules around the element must be found again around the
// copy.
bool stripsfollow(const zrepeatwork& w, const ztransform_tag& t) {
  for (const zitem* p = w.strippieces; p != nullptr; p = p->next) {
    zitem* c = icopyitem_impl(p);
    c->next = nullptr;
    itranspitem_impl(&t, c);
    const bool found = matchrepeatitem(c, w.strips, kStripMatch);
    ideleteitem_impl(&c);
    if (!found) return false;
  }
  return true;
}

// One copy of the element at the transform, unless it lands on a copy
// already placed.
void placerepeatcopy(zrepeatwork* w, const ztransform_tag& t) {
  std::vector<zgeomline> copylines = moved(w->elines, t);
  for (const std::vector<zgeomline>& other : w->placed)
    for (const zgeomline& a : copylines)
      for (const zgeomline& b : other)
        if (linestouch(a, b, kSame)) return;
  for (const zitem* i = w->element; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    itranspitem_impl(&t, c);
    if (w->tail == nullptr) w->result = c;
    else w->tail->next = c;
    w->tail = c;
  }
  w->placed.push_back(std::move(copylines));
}

void repeatoveroneups(zrepeatwork* w) {
  if (w->sources.empty()) {
    if (w->framesource) placerepeatcopy(w, ztransform_tag{0, 0, 1, 0, 0, 1});
    return;
  }
  const std::vector<zentry>& table = w->table;
  const zentry& first = table[static_cast<size_t>(w->sources.front())];
  const ztransform_tag sinv = inverse(first.placement);
  for (size_t o = 0; o < table.size(); ++o) {
    const zentry& target = table[o];
    if (!samedesign(target.design, first.design) || static_cast<int>(o) == w->frameindex) continue;
    if (!w->sameplace && sametransform(target.placement, first.placement, kSame)) continue;
    const ztransform_tag t = compose(sinv, target.placement);
    if (w->mode == 1 && (t.m11 < -kTermTol || t.m22 < -kTermTol)) continue;
    if (w->mode == 2 && t.m22 < -kTermTol) continue;
    if (w->strippieces != nullptr && !stripsfollow(*w, t)) continue;
    // Every further source must land on a one-up of its design.
    std::vector<int> targets{static_cast<int>(o)};
    bool ok = true;
    for (size_t s = 1; s < w->sources.size() && ok; ++s) {
      const zentry& src = table[static_cast<size_t>(w->sources[s])];
      const ztransform_tag want = compose(src.placement, t);
      int hit = -1;
      for (size_t k = 0; k < table.size(); ++k)
        if (samedesign(table[k].design, src.design) && sametransform(table[k].placement, want, kPlaceTol))
          hit = static_cast<int>(k);
      if (hit < 0) ok = false;
      targets.push_back(hit);
    }
    if (ok && w->framesource) {
      setrepeatenv(w, w->frameindex);
      ok = touchesoneup(*w, &t);
    }
    if (!ok) continue;
    // The copy must not run into a one-up it does not belong to; the frame
    // counts as one more one-up unless the element is tied to it.
    if (!w->shape.empty()) {
      const zelementshape at = movedshape(w->shape, t);
      const zsize_tag ext = grown(shapeextent(w->doc, at), kSame);
      for (size_t k = 0; k < table.size() && ok; ++k) {
        if (std::find(targets.begin(), targets.end(), static_cast<int>(k)) != targets.end()) continue;
        if ((static_cast<int>(k) == w->frameindex && w->framesource) || !overlaps(table[k].extent, ext)) continue;
        if (touches(w->doc, at, table[k].lines, w->tolerance)) ok = false;
      }
    }
    // Where a source and its target are different documents, the rules
    // around the element must agree.
    for (size_t s = 0; s < w->sources.size() && ok; ++s) {
      const zentry& src = table[static_cast<size_t>(w->sources[s])];
      const zentry& tgt = table[static_cast<size_t>(targets[s])];
      if (src.design != tgt.design && !samerulelength(src, tgt, w->box, t)) ok = false;
    }
    if (ok) placerepeatcopy(w, t);
  }
}

}  // namespace

zitem* repeatononeups(zdoc_tag* doc, zrepeatrequest* request, const zenviron* layout, bool stripcheck, int mode,
                      bool sameplace, float tolerance) {
  if (request == nullptr) return nullptr;
  zrepeatwork w;
  w.doc = doc;
  w.element = request->element;
  request->element = nullptr;
  w.mode = mode;
  w.sameplace = sameplace;
  w.tolerance = tolerance;
  if (layout == nullptr || layout->node == nullptr || w.element == nullptr) return nullptr;
  collectoneups(&w, layout, request);
  if (!repeatextent(&w)) {
    clearmsg();
    return nullptr;
  }
  makeprobeitems(&w);
  // Sources: the one-ups the element belongs to.
  // A loose item of the layout that the element belongs to is on no other
  // one-up: an element tied to it has nowhere to be repeated, and keeps only
  // its own place when that is asked for.
  bool loosesource = false;
  for (size_t k = 0; k < w.table.size(); ++k) {
    if (static_cast<int>(k) == w.frameindex) continue;
    const zentry& e = w.table[k];
    if (!overlaps(e.extent, w.box)) continue;
    setrepeatenv(&w, static_cast<int>(k));
    const bool src = touchesoneup(w, nullptr) || (axiscrossings(w, true) && axiscrossings(w, false));
    if (!src) continue;
    if (static_cast<int>(w.sources.size()) >= kMaxSources) {
      clearmsg();
      return nullptr;
    }
    if (e.design == nullptr) loosesource = true;
    w.sources.push_back(static_cast<int>(k));
  }
  if (loosesource) {
    if (sameplace) placerepeatcopy(&w, ztransform_tag{0, 0, 1, 0, 0, 1});
    clearmsg();
    return w.result;
  }
  // The strip check: the stripping rules around the element must be found
  // again around each copy.
  if (stripcheck && !w.sources.empty()) {
    w.strips = sectionlines(doc, ":STRIP");
    w.strippieces = existingstrippieces(w.element, w.strips);
    clearmsg();
  }
  if (w.frameindex >= 0) {
    setrepeatenv(&w, w.frameindex);
    w.framesource = touchesoneup(w, nullptr);
  }
  repeatoveroneups(&w);
  clearmsg();
  return w.result;
}

zitem* repeatelementonlayout(zdoc_tag* doc, const zsize_tag* frame, int mode, bool sameplace, zitem* element) {
  zrepeatrequest r;
  r.element = element;
  if (frame != nullptr) {
    r.hasframe = true;
    r.frame = *frame;
  }
  zenviron l1{};
  if (doc == nullptr || igetsecenv_impl(doc, ":L1", &l1) == 0 || l1.node == nullptr) {
    clearmsg();
    idelitemlist_impl(&r.element);
    return nullptr;
  }
  return repeatononeups(doc, &r, &l1, false, mode, sameplace, kPlaceTol);
}

namespace {

bool samegeometry(const zgeomline& a, const zgeomline& b) {
  auto near = [](float x, float y) { return std::fabs(x - y) <= kSame; };
  if (!near(a.startx, b.startx) || !near(a.starty, b.starty) || !near(a.endx, b.endx) || !near(a.endy, b.endy))
    return false;
  if ((a.radius < 0) != (b.radius < 0)) return false;
  if (a.radius >= 0 && (!near(a.radius, b.radius) || std::fabs(a.sweep - b.sweep) > 1e-5f)) return false;
  return true;
}

void findmatches(zdoc_tag* doc, zitemtree* section, const ztransform_tag* t, const zgeomline& want,
                 std::vector<zoneupcopy>* out) {
  if (section == nullptr) return;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i == nullptr || i->type != ITEM_LINE || static_cast<const zitemhdr*>(i)->typecode == 99) return;
      zgeomline g = asline(i)->geom;
      if (t != nullptr) transgeomline(t, &g);
      zsize_tag e;
      segmentextent(&want, &e);
      if (!overlaps(grown(e, kSame), grown(n->extent, kSame)) && t == nullptr) return;
      if (!samegeometry(g, want)) return;
      zoneupcopy c{};
      initenviron(doc, section, &c.env);
      c.number = n->firstnum;
      out->push_back(c);
      return;
    }
    if (n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr)) return;
    findmatches(doc, n, t, want, out);
  });
}

}  // namespace

namespace {

bool within(const zitemtree* node, const zitemtree* section) {
  if (section == nullptr) return false;
  for (const zitemtree* n = node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr)
    if (n == section) return true;
  return false;
}

// Same kind and, within the tolerance, the same geometry: a rule by its
// ends, radius and sweep, anything else by its extent.
bool congruentto(zdoc_tag* doc, const zitem* a, const zitem* b, float tol) {
  if (a->type != b->type) return false;
  if (a->type == ITEM_LINE) {
    const zgeomline& x = asline(a)->geom;
    const zgeomline& y = asline(b)->geom;
    auto near = [&](float u, float v) { return std::fabs(u - v) <= tol; };
    if (!near(x.startx, y.startx) || !near(x.starty, y.starty) || !near(x.endx, y.endx) || !near(x.endy, y.endy))
      return false;
    if ((x.radius < 0) != (y.radius < 0)) return false;
    return x.radius < 0 || (near(x.radius, y.radius) && std::fabs(x.sweep - y.sweep) <= tol);
  }
  zsize_tag ea, eb;
  itemextent(doc, a, 0, &ea);
  itemextent(doc, b, 0, &eb);
  return std::fabs(ea.xmin - eb.xmin) <= tol && std::fabs(ea.xmax - eb.xmax) <= tol &&
         std::fabs(ea.ymin - eb.ymin) <= tol && std::fabs(ea.ymax - eb.ymax) <= tol;
}

void findcongruentin(zdoc_tag* doc, zitemtree* section, const zitem* want, const zsize_tag& box, float tol,
                     zitemtree** found, zitemtree** where) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (!overlaps(grown(n->extent, tol), box) && n->kind != TREE_LEAF) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && congruentto(doc, want, n->item, tol)) {
        *found = n;
        *where = section;
      }
      return;
    }
    if (n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr)) return;
    findcongruentin(doc, n, want, box, tol, found, where);
  });
}

}  // namespace

zitemtree* findcongruentitem(zdoc_tag* doc, const zitem* item, const ztransform_tag* placement, zitemtree* section,
                             zitemtree** insection) {
  if (insection != nullptr) *insection = nullptr;
  if (item == nullptr || section == nullptr) return nullptr;
  constexpr float kCongruentTol = 0.02f;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (placement != nullptr) itranspitem_impl(placement, copy);
  zsize_tag box;
  itemextent(doc, copy, 0, &box);
  zitemtree* found = nullptr;
  zitemtree* where = nullptr;
  findcongruentin(doc, section, copy, grown(box, kCongruentTol), kCongruentTol, &found, &where);
  ideleteitem_impl(&copy);
  if (insection != nullptr) *insection = where;
  return found;
}

std::vector<zoneupcopy> findoneupitems(zdoc_tag* doc, const zenviron* env, int number, int mode) {
  std::vector<zoneupcopy> out;
  if (doc == nullptr || env == nullptr || env->node == nullptr) return out;
  zitemtree* leaf = nullptr;
  finditembynum(env->node, number, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return out;
  zenviron l1{};
  if (igetsecenv_impl(doc, ":L1", &l1) == 0 || l1.node == nullptr) {
    clearmsg();
    return out;
  }
  // Which tool the item belongs to: the female board's holes, a male board
  // element, the male board's air holes, or the one-ups.
  const bool wasok = msgok();
  zitemtree* stripin = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "FSTRIP:STRIPIN") : nullptr;
  zitemtree* mstrip = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "MSTRIP") : nullptr;
  zitemtree* airh = mstrip != nullptr ? findsection(doc, mstrip, "AIRH") : nullptr;
  if (wasok) clearmsg();
  int kind = 1;
  if (within(env->node, stripin)) {
    kind = 2;
  } else if (within(env->node, mstrip)) {
    const int16_t klass = env->node->header != nullptr ? env->node->header->classcode : 0;
    kind = within(env->node, airh) ? 4 : (klass == 950 || klass == 952) ? 3 : 2;
  }
  auto unique = [](const std::vector<zoneupcopy>& all) {
    std::vector<zoneupcopy> u;
    for (const zoneupcopy& c : all) {
      bool dup = false;
      for (const zoneupcopy& x : u) dup = dup || (x.env.node == c.env.node && x.number == c.number);
      if (!dup) u.push_back(c);
    }
    return u;
  };
  if (kind == 2 || kind == 3) {
    // The element's outline: the male element's block outline, or the
    // female hole that holds the item's section.
    zitem* outline = nullptr;
    if (kind == 3) {
      outline = blockoutlineitems(env->node);
    } else {
      zitemtree* hole = within(env->node, mstrip) ? findholeofelement(doc, env->node) : findholeofitems(doc, env->node);
      if (hole != nullptr) outline = getsectionitemsofrule(doc, hole, -1);
    }
    if (outline == nullptr) {
      if (wasok) clearmsg();
      return out;
    }
    zplacementnode* places = findcongruentelements(doc, kind == 2 ? 1 : 2, outline, mode, false);
    idelitemlist_impl(&outline);
    zitem* item = icopyitem_impl(leaf->item);
    item->next = nullptr;
    if (env->hastransform != 0) itranspitem_impl(&env->transform, item);
    // A female hole's item on the male board is looked for over the whole
    // board; the others in their placement's own section.
    const bool wholeboard = kind == 2 && within(env->node, mstrip);
    zitemtree* search = kind == 2 && !wholeboard ? stripin : mstrip;
    for (zplacementnode* p = places; p != nullptr; p = p->next) {
      zitemtree* section = nullptr;
      zitemtree* where = wholeboard ? mstrip : p->tree != nullptr ? p->tree : search;
      zitemtree* hit = findcongruentitem(doc, item, &p->transform, where, &section);
      if (hit == nullptr || section == nullptr || hit->item->type != ITEM_LINE) continue;
      zoneupcopy c{};
      initenviron(doc, section, &c.env);
      c.number = hit->firstnum;
      out.push_back(c);
    }
    ideleteitem_impl(&item);
    releaseplacementnodes(&places);
    if (wasok) clearmsg();
    return unique(out);
  }
  zitem* element = icopyitem_impl(leaf->item);
  element->next = nullptr;
  if (env->hastransform != 0) itranspitem_impl(&env->transform, element);
  zrepeatrequest r;
  r.element = element;
  zitem* copies = repeatononeups(doc, &r, &l1, false, mode, true, kPlaceTol);
  std::vector<zitemtree*> layers;
  if (kind == 4) {
    layers.push_back(airh);
  } else {
    for (const char* layer : {":L1", ":DIE", ":STRIP"}) {
      zenviron lenv{};
      if (igetsecenv_impl(doc, layer, &lenv) == 0 || lenv.node == nullptr) {
        clearmsg();
        continue;
      }
      layers.push_back(lenv.node);
    }
  }
  for (zitemtree* layer : layers)
    for (const zitem* c = copies; c != nullptr; c = c->next) {
      if (c->type != ITEM_LINE) continue;
      findmatches(doc, layer, nullptr, asline(c)->geom, &out);
    }
  idelitemlist_impl(&copies);
  clearmsg();
  return unique(out);
}
