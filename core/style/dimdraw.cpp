// Exploding texts, arrows and dimensions into plot primitives.
#include "core/style/dimdraw.h"

#include <cmath>
#include <cstring>

#include "core/geom/points.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimchains.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"
#include "core/style/plotconvert.h"
#include "core/style/plotshapes.h"
#include "core/style/textruns.h"
#include "korvid/context.h"

namespace {

// Turns one annotation item into a list of plot primitives. The entry points lead to explodeinto,
// which builds a zdraw from the mode, stroke width and an empty list, lets explode choose a
// routine by item type, and then hands the finished list to the caller or frees it when a message
// is set. Dimensions are drawn from a copy, because unit conversion and chain values rewrite the
// record. Extension lines and chain values of a pass live in the document's scratch, which lasts
// from item to item until freedimlines is called.
zcoord_tag add(zcoord_tag a, zcoord_tag b, float s) { return {a.x + s * b.x, a.y + s * b.y}; }

// The settings of one explode call, passed by const reference to the drawing routines. The output
// list is borrowed from explodeinto, which decides at the end whether it survives.
struct zdraw {
  zdoc_tag* doc;
  zview_tag* view;
  int mode;        // 0 lines, 1 grouped, 2 arrow items
  float swidth;    // stroke width for arrowheads (grouped mode)
  zplotlist* out;
};

bool plotting() {
  const int m = gwork->drawmode;
  return m == 1 || (m >= 4 && m <= 6) || gwork->printing != 0;
}

// The dimension's text as runs at its position.
void dimtextruns(const zdraw& d, zdimitem* dim) {
  char text[kDimTextMax + 1];
  int16_t length = 0;
  dimensiontext(dim, text, &length);
  // With a message set no runs are added. The callers test msgok again after the text and stop,
  // and explodeinto then discards what was drawn before it.
  if (!msgok()) return;
  textitemtoruns(d.doc, text, length, dim->cell, textjustbyangle(dim), dim->typecode, 0.0f, 1.0f, d.out);
}

// An arrowhead drawn into its own list, so that a segment can be trimmed to
// it before both join the output.
struct zhead {
  zplotlist list;
  bool drawn = false;
};

// The sign of size decides which way along dir the head lies from its tip. The two ends of a
// distance dimension therefore share one dir and pass sizes of opposite sign.
void drawhead(const zdraw& d, const zdimitem* dim, zcoord_tag tip, zcoord_tag dir, float size, zhead* h) {
  makearrowhead(tip, dir, size, dimheadtype(dim), d.mode == 1, false, d.swidth, dimruletype(dim), &h->list);
  h->drawn = true;
}

void extline(const zdraw& d, const zdimitem* dim, zcoord_tag e, zcoord_tag f) {
  zcoord_tag s, t;
  // The segment added runs between the ends s and t that extensionline returns, not between e and
  // f, and nothing is added when it answers false.
  if (extensionline(d.doc, dimpostype(dim), e, f, dimheadlen(dim), &s, &t))
    d.out->add(newplotsegment(s, t, dimruletype(dim), kStylePlain));
}

// Adds one piece of the dimension line. In mode 2 the piece becomes an arrow item carrying its own
// heads; in the other modes tip and heads are ignored, since the caller has drawn the heads
// separately.
void segment(const zdraw& d, const zdimitem* dim, const zgeomline& g, zcoord_tag tip, int heads) {
  // Straight pieces, marked by a negative radius, are dropped below 0.005; short arcs still go
  // through.
  if (g.length < 0.005f && g.radius < 0.0f) return;
  if (d.mode == 2) {
    makearrowitem(g, tip, dimruletype(dim), heads, dimheadtype(dim), dimheadlen(dim), d.swidth, d.out);
    return;
  }
  d.out->add(newplotline(g, dimruletype(dim), kStylePlain));
}

void drawdistance(const zdraw& d, zdimitem* dim) {
  if (plotting() && plotdimformat() != nullptr) {
    convertdimunits(d.doc, plotdimformat(), dim);
    applydimsettings(d.doc, dim, 2, false, false, false, nullptr, nullptr);
    // Messages of the conversion and the new fit are dropped, because one left over would stop the
    // drawing after the text and make explodeinto free the list.
    clearmsg();
  }
  // Taken by reference, so that lengths changed when applychainvalue lays the dimension out again
  // are the ones drawn below.
  zdimpoints& p = dim->pts;
  zcoord_tag dir;
  float len;
  unitvecdist(p.a, p.b, &dir, &len);
  if (d.doc != nullptr && d.doc->dimpass != nullptr && d.doc->dimpass->chains != nullptr) {
    applychainvalue(d.doc, d.doc->dimpass->chains, dim);
    clearmsg();
  }
  // Flags of 10, which is 2 + 8, give P1 a dot and no head while P2 keeps its head.
  const uint16_t marks = dim->flags;
  const bool head1 = (marks & kMarkNoHeadP1) == 0, head2 = (marks & kMarkNoHeadP2) == 0;
  const bool dot1 = (marks & kMarkDotP1) != 0, dot2 = (marks & kMarkDotP2) != 0;
  const int postype = dimpostype(dim);
  const int16_t rule = dimruletype(dim);
  // Text-only dimensions end here without line, heads or dots; their extension line at P1 also
  // depends on paintingflag.
  if (postype == 2) {
    if (gwork->paintingflag != 0) extline(d, dim, p.a, p.g);
    dimtextruns(d, dim);
    if (msgok()) extline(d, dim, p.b, p.h);
    return;
  }
  extline(d, dim, p.a, p.g);
  // The sign of e1 alone places both heads. With a head length of 0.1, e1 = 0.3 gives -0.1 at P1
  // and 0.1 at P2, heads between the ends; e1 = -0.2 swaps the signs and puts them outside.
  const float a = p.e1 > 0.0f ? -dimheadlen(dim) : dimheadlen(dim);
  zhead h1;
  if (head1 && d.mode != 2) drawhead(d, dim, p.a, dir, a, &h1);
  // The stub ends at the tip, so that trimming shortens it there and its end can serve the through
  // line below. With P1 at 0 and e1 = -0.3 it runs from -0.3 to 0, outside the dimension.
  zgeomline s1 = straightgeom(add(p.a, dir, p.e1), p.a);
  if (h1.drawn) trimtoarrow(h1.list.head, dimheadtype(dim), &s1);
  d.out->addlist(h1.list.head);
  if (dot1) makepointmark(p.a, rule, dim->cell.size, d.out);
  // With position type 1 and the heads inside, one line through from P1 to P2 replaces the two
  // stubs.
  const bool unbroken = postype == 1 && p.e1 >= 0.0f;
  // An end whose head is suppressed loses its stub too.
  if (!unbroken && head1) segment(d, dim, s1, p.a, 1);
  dimtextruns(d, dim);
  if (!msgok()) return;
  zhead h2;
  if (head2 && d.mode != 2) drawhead(d, dim, p.b, dir, -a, &h2);
  zgeomline s2 = straightgeom(add(p.b, dir, -p.e2), p.b);
  if (h2.drawn) trimtoarrow(h2.list.head, dimheadtype(dim), &s2);
  d.out->addlist(h2.list.head);
  if (dot2) makepointmark(p.b, rule, dim->cell.size, d.out);
  if ((postype == 0 || (postype == 1 && p.e1 < 0.0f)) && head2) segment(d, dim, s2, p.b, 1);
  if (postype == 1) {
    zcoord_tag from = p.a, to = p.b;
    // Inside heads have already shortened the stubs, so the through line starts and stops at the
    // trimmed ends. Outside heads leave the space between P1 and P2 free, and the line runs its
    // full length.
    if (p.e1 >= 0.0f) {
      if (h1.drawn) from = {s1.endx, s1.endy};
      if (h2.drawn) to = {s2.endx, s2.endy};
    }
    const zgeomline mid = straightgeom(from, to);
    if (d.mode == 2) makearrowitem(mid, to, rule, p.e1 >= 0.0f ? 2 : 0, dimheadtype(dim), dimheadlen(dim), d.swidth, d.out);
    else d.out->add(newplotline(mid, rule, kStylePlain));
  }
  extline(d, dim, p.b, p.h);
}

zgeomline arcfrom(zcoord_tag v, float radius, float from, float sweep) {
  zgeomline g{};
  g.radius = radius;
  g.centrex = v.x;
  g.centrey = v.y;
  g.startx = static_cast<float>(v.x + radius * std::cos(static_cast<double>(from)));
  g.starty = static_cast<float>(v.y + radius * std::sin(static_cast<double>(from)));
  g.endx = static_cast<float>(v.x + radius * std::cos(static_cast<double>(from) + sweep));
  g.endy = static_cast<float>(v.y + radius * std::sin(static_cast<double>(from) + sweep));
  g.sweep = sweep;
  g.length = std::fabs(sweep) * radius;
  return g;
}

void drawangle(const zdraw& d, zdimitem* dim) {
  zdimpoints& p = dim->pts;
  const zcoord_tag pts[4] = {p.a, p.b, p.g, p.h};
  zcoord_tag v;
  lineintersect(pts, &v);
  // Both ends on the vertex leave no angle to draw.
  if (samepoint(v, p.a) && samepoint(v, p.b)) return;
  float g, a1, a2, r1;
  distangle(v, p.a, &r1, &a1);
  distangle(v, p.b, &g, &a2);
  // The radius at P2 serves both arcs and is divided by below, so zero must stop here.
  if (g <= 0.0f) return;
  // The turning sense from P1 to P2: 1 when the angle grows, -1 when it falls.
  const float t = normangle(static_cast<double>(a2) - a1) > 0 ? 1.0f : -1.0f;
  // A head points along the tangent, a quarter turn from the radius, plus a small correction for
  // the curvature: size 0.2 at radius 2 adds 0.04 radians. The next line reverses it when the arc
  // at P1 leaves against angle growth.
  float o = 0.4f * dim->cell.size / g + HALFPI_F;
  if (p.e1 * t < 0.0f) o = -o;
  const float hl = dimheadlen(dim);
  extline(d, dim, p.a, p.g);
  if (d.mode != 2) {
    const double b = static_cast<double>(a1) + o;
    zhead h;
    drawhead(d, dim, p.a, {static_cast<float>(std::cos(b)), static_cast<float>(std::sin(b))}, -hl, &h);
    d.out->addlist(h.list.head);
  }
  // Lengths become angles by dividing by the radius: e1 = 0.5 at radius 2 sweeps 0.25 radians from
  // P1. A negative length sweeps away from P2, outside the angle.
  segment(d, dim, arcfrom(v, g, a1, t * p.e1 / g), p.a, 1);
  dimtextruns(d, dim);
  if (!msgok()) return;
  // Starts e2 away from P2 so that the arc finishes on it.
  segment(d, dim, arcfrom(v, g, a2 - t * p.e2 / g, t * p.e2 / g), p.b, 1);
  if (d.mode != 2) {
    const double b = static_cast<double>(a2) - o;
    zhead h;
    drawhead(d, dim, p.b, {static_cast<float>(std::cos(b)), static_cast<float>(std::sin(b))}, -hl, &h);
    d.out->addlist(h.list.head);
  }
  extline(d, dim, p.b, p.h);
}

void drawradius(const zdraw& d, zdimitem* dim) {
  if ((gwork->drawmode == 1 || gwork->printing != 0) && plotdimformat() != nullptr) {
    convertdimunits(d.doc, plotdimformat(), dim);
    applydimsettings(d.doc, dim, 2, false, false, false, nullptr, nullptr);
    clearmsg();
  }
  zdimpoints& p = dim->pts;
  const zcoord_tag z = p.h;
  zcoord_tag r;
  float o;
  unitvecdist(z, p.b, &r, &o);
  const float hl = dimheadlen(dim);
  const int16_t rule = dimruletype(dim);
  const bool diameter = dim->type == ITEM_DIM4;
  // P3 on the centre means the line runs through the centre with its text on it. Otherwise the
  // line bends at P3 on its way from P1 to the arc.
  const bool centred = std::fabs(p.g.x - z.x) < 0.005f && std::fabs(p.g.y - z.y) < 0.005f;
  if (centred) {
    // A radius shows a cross at the centre where a diameter has its first head. In mode 2 the
    // diameter's head comes with the arrow item made by segment.
    if (!diameter) {
      makecrossmark(z, rule, hl, d.out);
    } else if (d.mode != 2) {
      zhead h;
      drawhead(d, dim, p.a, r, -hl, &h);
      d.out->addlist(h.list.head);
    }
    zgeomline first = straightgeom(p.a, add(p.a, r, p.e1));
    zgeomline second = straightgeom(add(p.b, r, -p.e2), p.b);
    // With lengths of different sign the pieces are built the other way round. For P1 at 0, P2 at
    // 2, e1 = 2 and e2 = -0.5, the first runs from 2.5 to 0 and the second from 0 to 2.
    if ((p.e1 < 0.0f) != (p.e2 < 0.0f)) {
      first = straightgeom(add(p.b, r, -p.e2), p.a);
      second = straightgeom(p.a, add(p.a, r, p.e1));
    }
    segment(d, dim, first, p.a, diameter ? 1 : 0);
    dimtextruns(d, dim);
    if (!msgok()) return;
    segment(d, dim, second, p.b, 1);
    if (d.mode != 2) {
      zhead h;
      drawhead(d, dim, p.b, r, hl, &h);
      d.out->addlist(h.list.head);
    }
    return;
  }
  dimtextruns(d, dim);
  if (!msgok()) return;
  d.out->add(newplotsegment(p.a, p.g, rule, kStylePlain));
  zgeomline toarc = straightgeom(p.g, p.b);
  zhead h;
  if (d.mode != 2) {
    // A positive e2 puts the head on one side of the arc, zero or a negative one on the other. The
    // bent line is trimmed to the head before either joins the output.
    drawhead(d, dim, p.b, r, p.e2 > 0.0f ? -hl : hl, &h);
    trimtoarrow(h.list.head, dimheadtype(dim), &toarc);
  }
  segment(d, dim, toarc, p.b, 1);
  d.out->addlist(h.list.head);
}

void explode(const zdraw& d, const zitem* item) {
  switch (item->type) {
    case ITEM_TEXT:
      textitemruns(d.doc, static_cast<const ztextitem*>(item), d.out);
      return;
    case ITEM_ARROW: {
      const zarrowitem* a = static_cast<const zarrowitem*>(item);
      if (d.mode == 2) d.out->add(icopyitem_impl(item));
      else arrowitemtolines(a, d.mode == 1, d.mode == 1 ? a->width : 0.0f, d.out);
      return;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      zdimitem copy = *static_cast<const zdimitem*>(item);
      // The copied link still points into the caller's list and is cut, so that the copy stands
      // alone.
      copy.next = nullptr;
      if (item->type == ITEM_DIM1) drawdistance(d, &copy);
      else if (item->type == ITEM_DIM2) drawangle(d, &copy);
      else drawradius(d, &copy);
      return;
    }
    // Plain geometry passes through as copies, because the output list must own its items. Types
    // not named in this switch add nothing and set no message.
    case ITEM_SECEND:
    case ITEM_LINE:
    case ITEM_SECTION:
    case ITEM_CONLINE:
    case ITEM_MASK:
    case ITEM_BEZIER:
      d.out->add(icopyitem_impl(item));
      return;
    default:
      return;
  }
}

void explodeinto(zdoc_tag* doc, zview_tag* view, int mode, float swidth, const zitem* item, zitem** out) {
  *out = nullptr;
  if (item == nullptr) return;
  zplotlist list;
  const zdraw d{doc, view, mode, swidth, &list};
  explode(d, item);
  // The result is complete or empty: a message from any step frees the partial list and leaves the
  // caller's pointer null.
  if (!msgok()) {
    idelitemlist_impl(&list.head);
    return;
  }
  *out = list.head;
}

}  // namespace

zdimpass* dimpassof(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  if (doc->dimpass == nullptr) doc->dimpass = new zdimpass;
  return doc->dimpass;
}

void freedimlines(zdoc_tag* doc) {
  if (doc == nullptr || doc->dimpass == nullptr) return;
  // The chain nodes hang on a raw pointer that deleting the scratch would not release, so they go
  // first.
  freechainvalues(&doc->dimpass->chains);
  delete doc->dimpass;
  doc->dimpass = nullptr;
}

void igetplottextitem(zdoc_tag* doc, zview_tag* view, bool arrows, const zitem* item, zitem** out) {
  explodeinto(doc, view, arrows ? 2 : 0, 0.0f, item, out);
}

void plotitemgrouped(zdoc_tag* doc, zview_tag* view, const zitem* item, int groupmode, int sectioncode,
                     zitem** out) {
  *out = nullptr;
  if (item == nullptr) return;
  float swidth = 0.0f;
  // The item's own stroke width is used for dimensions and arrows; other types go on with 0.
  if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) swidth = static_cast<const zdimitem*>(item)->drawval;
  else if (item->type == ITEM_ARROW) swidth = static_cast<const zarrowitem*>(item)->width;
  explodeinto(doc, view, 1, swidth, item, out);
  if (groupmode != 0 && *out != nullptr) groupplotitems(sectioncode, groupmode, swidth, out);
}

void appenditemplot(zdoc_tag* doc, zview_tag* view, zitem** target, const zitem* item) {
  zitem* list = nullptr;
  igetplottextitem(doc, view, false, item, &list);
  // A failed or empty explosion leaves the target list as it was.
  if (list != nullptr) iappitemlist_impl(list, target);
}

void igetdragtextlines(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out, bool reset) {
  // explodeitem reads the current document and view, so the pair must be set before it. Ending the
  // pass afterwards keeps this item's extension lines from affecting the next drawing.
  isetcurrdocview(doc, view);
  explodeitem(item, out);
  freedimlines(doc);
  if (reset) isetcurrdocview(nullptr, nullptr);
}

void explodeitem(const zitem* item, zitem** out) {
  igetplottextitem(getcurdoc(), getcurview(), false, item, out);
}

// --- The conversions the section searches and output stages call.

void igetplottextitem_impl(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out) {
  igetplottextitem(doc, view, false, item, out);
}

void dimensionplotlines(zdoc_tag* doc, zview_tag* view, const zitem* item, int mode, int fillclass, zitem** out) {
  // A nonzero fill class doubles as the section code and switches grouping on; zero leaves the
  // primitives ungrouped.
  if (mode == 2) igetplottextitem(doc, view, true, item, out);
  else plotitemgrouped(doc, view, item, fillclass != 0 ? 1 : 0, fillclass, out);
}

void dimensionstage(zoutstage* stage, const zitem* input) {
  if (input == nullptr) return;
  zitem* products = nullptr;
  // Depends on the annotation types being numbered without a gap from text to the last dimension
  // type. Items outside that range are copied whole.
  if (input->type >= ITEM_TEXT && input->type <= ITEM_DIM4) igetplottextitem(getcurdoc(), getcurview(), false, input, &products);
  else products = icopyitem_impl(input);
  if (!msgok()) {
    idelitemlist_impl(&products);
    return;
  }
  if (products != nullptr) iappitemlist_impl(products, &stage->first);
}

// Ends the pass of the current document, whichever stage is handed in. dimensionstage leaves the
// scratch alone, so its items share it until this call.
void freedimlines(zoutstage* /*stage*/) { freedimlines(getcurdoc()); }
