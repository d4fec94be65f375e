/*
 * Draws the manufacturing overlays of a design: counter channels, die holes, blanking, stripping
 * regions, rule path ends, sheet counts, labels, laser error areas and counter-plate depths. A
 * painter typically finds its section or list, copies the items, maps or clips the copies with the
 * transform and passes them on as strokes or fills. Fills appear on screen channels only. Lookups
 * that may fail are followed by clearmsg, because the drawing loops stop as soon as msgok turns
 * false. The counter channel painter keeps state between calls: its accumulator collects a chain
 * and needs a last call with a null item to draw it.
 */
#include "plot/mfgoverlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/geom/windowpieces.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bandoutlines.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/counterholes.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/dieareas.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "core/style/rulegeom.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/screendraw.h"
#include "plot/channels.h"
#include "plot/extents.h"
#include "plot/itemdraw.h"
#include "plot/plotoptions.h"
#include "plot/plotstate.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kDegree = 0.017453292f;
// Size of one end glyph unit in output coordinates; the 11 units of the start glyph come to 3.19.
constexpr float kPixel = 0.29f;

bool stroked(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }
int rulecode(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// A missing document or a scale that is zero, negative or NaN counts as 1, so that widths
// multiplied by it do not vanish.
float docscale(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f; }

// A document variable; false (and the message blank) when it is missing.
bool docvar(zdoc_tag* doc, const char* name, float* value) {
  *value = 0.0f;
  // The value is already 0 here, which lets callers ignore the result and calculate with a missing
  // variable as zero.
  if (doc == nullptr || !varexists(doc, name)) return false;
  const bool ok = getrealvarbyname(doc, name, value) != 0 && std::isfinite(*value);
  clearmsg();
  if (!ok) *value = 0.0f;
  return ok;
}

// A process variable of seven letters; 0 with the message blank when missing.
float procvar(zdoc_tag* doc, const char* name7) {
  float v = 0.0f;
  if (!readtoolvar(doc, name7, 1.0f, &v) || !std::isfinite(v)) v = 0.0f;
  clearmsg();
  return v;
}

// Process variable names are blank-padded to seven characters: stem BAS with 1 becomes BAS1 and
// three blanks, with 10 it becomes BAS10 and two.
std::string padded7(const char* stem, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", stem, n);
  std::string s(name);
  s.resize(7, ' ');
  return s;
}

// Every leaf item below a section node (sub-sections too), in number order.
template <typename F>
void foreachleaf(zitemtree* node, F&& fn) {
  // Included designs are not entered. The callback receives the tree's own item, so it has to copy
  // whatever it wants to map, link or hand on.
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) fn(n->item);
    } else if (n->kind != TREE_INCLUDE) {
      foreachleaf(n, fn);
    }
  });
}

// Boxes that only touch, or lie up to 0.005 apart, still count as meeting.
bool meets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax + kTol && a.xmax >= b.xmin - kTol && a.ymin <= b.ymax + kTol && a.ymax >= b.ymin - kTol;
}

zsize_tag mapped(const ztransform_tag* t, const zsize_tag& e) {
  zsize_tag out{};
  itransextent_impl(t, &e, &out);
  return out;
}

// The overlays that fill call the fill twice for their first area.
struct zfiller {
  zview_tag* view;
  zoutdevice* ch;
  // Stays set until one area has really been filled. A painter therefore keeps one filler for its
  // whole run; a new one per area would double every fill.
  bool first = true;
  void fill(qb::colorref colour, const zitem* list) {
    // A list without a single line is passed over and does not use up the doubled first fill.
    bool any = false;
    for (const zitem* p = list; p != nullptr && !any; p = p->next) any = p->type == ITEM_LINE;
    if (!any) return;
    fillpolygons(view, ch, colour, list);
    if (first) fillpolygons(view, ch, colour, list);
    first = false;
  }
};

void plotlinesof(zview_tag* view, zoutdevice* ch, const zitem* list, int code) {
  for (const zitem* p = list; p != nullptr && msgok(); p = p->next)
    if (p->type == ITEM_LINE) plotgeomline(view, ch, &asline(p)->geom, code);
}

}  // namespace

// ---- counter channels

void resetcounterchain(zcounterchain* acc) {
  // Dropping the chain also clears the read flag, so the next item reads the widths afresh. Rule
  // -1 lies outside the 100 to 109 that select a width.
  if (acc == nullptr) return;
  idelitemlist_impl(&acc->chain);
  *acc = zcounterchain{};
  acc->rule = -1;
}

// The base width plus the spread of both sloping sides, with TAP in degrees: BAS 1, DEP 0.5 and
// TAP 45 give 1 + 2 * 0.5 * 1 = 2. Missing variables count as 0.
void counterwidth(zdoc_tag* doc, int n, float* width) {
  const float bas = procvar(doc, padded7("BAS", n).c_str());
  const float dep = procvar(doc, padded7("DEP", n).c_str());
  const float tap = procvar(doc, padded7("TAP", n).c_str());
  *width = static_cast<float>(std::tan(static_cast<double>(tap) * kDegree) * 2.0 * dep + bas);
}

// Slot i serves rule type 100 + i. If CNTP.MAXCD can be read, the slots come from the CNTP and CH
// variables, and 2, 7, 8 and 9 stay 0, so those rules are drawn without an outline. Otherwise the
// numbered process variables fill all ten.
void counterhalfwidths(zdoc_tag* doc, float k, float half[10]) {
  for (int i = 0; i < 10; ++i) half[i] = 0.0f;
  const float s = docscale(doc);
  float maxcd = 0;
  if (docvar(doc, "CNTP.MAXCD", &maxcd)) {
    float crechd, chwwg, chwxg, chamfd, chgt, tawg, taxg, tap, tac;
    docvar(doc, "CRECHD", &crechd);
    docvar(doc, "CHWWG", &chwwg);
    docvar(doc, "CHWXG", &chwxg);
    docvar(doc, "CHAMFD", &chamfd);
    docvar(doc, "CHGT", &chgt);
    docvar(doc, "CNTP.TAWG", &tawg);
    docvar(doc, "CNTP.TAXG", &taxg);
    docvar(doc, "CNTP.TAP", &tap);
    docvar(doc, "CNTP.TAC", &tac);
    const double r = static_cast<double>(s) * crechd;
    // Both sides slope inwards, so twice the depth times the tangent is taken off: at scale 1,
    // CHWWG 4, CRECHD 1 and TAWG 45 leave 2.
    const double wg = s * chwwg - std::tan(tawg * kDegree) * 2 * r;
    const double wx = s * chwxg - std::tan(taxg * kDegree) * 2 * r;
    // Here the angle is the full opening, halved before the tangent: TAP 90 and CHGT 1 at scale 1
    // give a width of 2.
    const double p = std::tan(tap * kDegree / 2) * 2 * s * chgt;
    const double q = std::tan(tac * kDegree / 2) * 2 * s * chamfd;
    half[0] = static_cast<float>(wg * k);
    half[1] = static_cast<float>(wx * k);
    half[3] = static_cast<float>(p * k);
    // The computed width is capped at CNTP.MAXCD.
    half[4] = static_cast<float>(std::min(static_cast<double>(maxcd), q) * k);
    half[5] = static_cast<float>(wg * k);
    half[6] = static_cast<float>(wx * k);
    return;
  }
  auto w = [&](int n) {
    float v = 0;
    counterwidth(doc, n, &v);
    return v;
  };
  half[2] = procvar(doc, "TW3    ");
  half[3] = procvar(doc, "TW4    ");
  half[4] = procvar(doc, "TW5    ");
  // The channel numbers do not follow the slot order: number 2 feeds slot 5 and number 3 feeds
  // slot 1. Slots 2 to 4 were read as ready widths without any slope.
  half[0] = w(1);
  half[5] = w(2);
  half[1] = w(3);
  half[6] = w(4);
  half[9] = w(5);
  half[8] = w(9);
  half[7] = w(10);
  // Both scales are applied once at the end, so all ten slots must be set before this loop.
  for (int i = 0; i < 10; ++i) half[i] *= k * s;
}

// Takes ownership of the item. It either extends the pending chain or causes that chain to be
// drawn and then starts a new one; a null item only draws what is pending.
void drawcounterchannel(zsearch* search, zview_tag* view, zoutdevice* ch, zplotstyle* style, zitem* next,
                        zcounterchain* acc) {
  if (acc == nullptr) {
    // The item was handed over, so it is freed even when there is no chain to collect it in.
    if (next != nullptr) ideleteitem_impl(&next);
    return;
  }
  // The widths are read while the search is there: the last chain is drawn
  // after the search has ended.
  if (next != nullptr && !acc->read) {
    acc->doc = search != nullptr ? search->environment.document : nullptr;
    counterhalfwidths(acc->doc, search != nullptr ? searchscale(search) : 1.0f, acc->half);
    acc->read = 1;
  }
  zdoc_tag* doc = acc->doc;
  // An item joins only if it has the same rule type and its start lies on the end of the tail
  // within 0.005 in x and y. One that touches with its own end starts a new chain.
  if (acc->chain != nullptr && next != nullptr && rulecode(next) == acc->rule) {
    zcoord_tag end{}, start{};
    itemendpt(acc->tail, &end);
    itemstartpt(next, &start);
    if (std::fabs(end.x - start.x) <= kTol && std::fabs(end.y - start.y) <= kTol) {
      next->next = nullptr;
      acc->tail->next = next;
      acc->tail = next;
      return;
    }
  }
  if (acc->chain != nullptr) {
    zitem* chain = acc->chain;
    // The chain is detached before it is outlined and freed, so the accumulator never points at
    // deleted items.
    acc->chain = acc->tail = nullptr;
    const int rule = acc->rule;
    const int code = itemplotcode(doc, chain, style);
    // Rule types outside 100 to 109 get no width; their chain is drawn as it stands instead of as
    // an outline.
    const float h = rule >= 100 && rule <= 109 ? acc->half[rule - 100] : 0.0f;
    // A plot code that is a multiple of 100 draws nothing, but the chain is still freed below.
    if (code % 100 != 0 && ch != nullptr) {
      // Widths from damaged variables beyond any die are not outlined.
      if (h > kTol && h <= 1e6f) {
        // The outline replaces the list through the pointer, so the drawing and the final delete
        // work on the new list.
        chainoutline(doc, 2 * h, &chain);
        clearmsg();
      }
      plotlinesof(view, ch, chain, code);
    }
    idelitemlist_impl(&chain);
  }
  if (next != nullptr) {
    next->next = nullptr;
    acc->chain = acc->tail = next;
    acc->rule = static_cast<int16_t>(rulecode(next));
  }
}

// ---- filled areas

void fillpolygons(zview_tag* view, zoutdevice* ch, qb::colorref colour, const zitem* list) {
  // Other channels return here, so callers can fill without testing the channel type.
  if (ch == nullptr || ch->type != kChannelScreen || list == nullptr) return;
  const uint8_t held = gwork->penchangesheld;
  bool open = false;
  auto begin = [&] {
    // A polygon is opened only when its first edge arrives. Leading or repeated end marks in the
    // list therefore produce no empty fill areas.
    if (open) return;
    resetpen();
    // Pen changes are held while the edges go through plotitem with code 1, otherwise that pen
    // would replace the fill colour.
    gwork->penchangesheld = 1;
    beginfillarea(ch);
    // The fill colour is the polygon's while the polygon is open.
    setrgbcolor(colour);
    open = true;
  };
  auto end = [&] {
    if (!open) return;
    endfillarea(ch);
    open = false;
  };
  for (const zitem* p = list; p != nullptr; p = p->next) {
    if (p->type == ITEM_SECEND) {
      end();
    } else if (p->type == ITEM_LINE) {
      begin();
      plotitem(view, ch, &asline(p)->geom, 1);
    } else if (p->type == ITEM_BEZIER) {
      begin();
      // Curves enter the polygon as 16 chords, since a filled area is built from straight edges.
      plotbezierchords(view, ch, asbezier(p)->p, 16, 1);
    }
  }
  end();
  // The earlier hold state is put back rather than cleared, because a caller may be holding pen
  // changes itself. The colour set directly for the fill is then reset for the strokes that
  // follow.
  gwork->penchangesheld = held;
  resetplotcolour(ch);
}

// ---- die holes

float dieholeradius(zdoc_tag* doc) {
  float r = 0;
  docvar(doc, "DPRS.WASEFR", &r);
  // A radius that is missing or below 0.1 is replaced by the default: 0.05 gives 152.4, while 20
  // stays 20.
  return r < 0.1f ? 152.4f : r;
}

// Works in two ways. With items the extent is cut down to the box around them and the transform is
// not used; without items it grows on all sides by the scaled hole radius. A list holding nothing
// but section marks leaves an inverted, empty extent.
void diearea(zdoc_tag* doc, const zitem* items, const ztransform_tag* transform, zsize_tag* extent) {
  if (extent == nullptr) return;
  if (items != nullptr) {
    zsize_tag u{1e30f, -1e30f, 1e30f, -1e30f};
    for (const zitem* p = items; p != nullptr; p = p->next) {
      if (p->type == ITEM_SECEND || p->type == ITEM_SECTION) continue;
      zsize_tag e{};
      itemextent(doc, p, 0, &e);
      u = {std::min(u.xmin, e.xmin), std::max(u.xmax, e.xmax), std::min(u.ymin, e.ymin), std::max(u.ymax, e.ymax)};
    }
    extent->xmin = std::max(extent->xmin, u.xmin);
    extent->xmax = std::min(extent->xmax, u.xmax);
    extent->ymin = std::max(extent->ymin, u.ymin);
    extent->ymax = std::min(extent->ymax, u.ymax);
    return;
  }
  const float k = transform != nullptr ? iscalefact_impl(transform) : 1.0f;
  // The hole radius is a design length, so it is scaled to the extent's units; a scale that is not
  // finite counts as 1.
  const float grow = dieholeradius(doc) * (std::isfinite(k) ? k : 1.0f);
  extent->xmin -= grow;
  extent->xmax += grow;
  extent->ymin -= grow;
  extent->ymax += grow;
}

// Finds the closed outlines among the lines and returns the centres of their boxes: a closed
// square from (0,0) to (10,10) gives (5,5). Rule types 0 and 18 are left out. It joins copies, so
// the input list keeps its order. Centres beyond the capacity are neither stored nor counted.
int dieholecentres(const zitem* lines, zcoord_tag* centres, int capacity) {
  zitem* list = nullptr;
  for (const zitem* p = lines; p != nullptr; p = p->next) {
    if (p->type != ITEM_LINE) continue;
    const int rule = rulecode(p);
    if (rule == 0 || rule == 18) continue;
    zitem* c = icopyitem_impl(p);
    c->next = nullptr;
    appenditem(&list, c);
  }
  if (list == nullptr) return 0;
  joinitemchains(kTol, &list);
  clearmsg();
  int n = 0;
  // The joined list runs chain after chain; a chain ends where the next item
  // does not start at its end.
  const zitem* first = list;
  zsize_tag e = {1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* p = list; p != nullptr; p = p->next) {
    zsize_tag pe{};
    iitemextent_impl(p, &pe);
    e = {std::min(e.xmin, pe.xmin), std::max(e.xmax, pe.xmax), std::min(e.ymin, pe.ymin), std::max(e.ymax, pe.ymax)};
    zcoord_tag end{}, nextstart{};
    itemendpt(p, &end);
    bool last = p->next == nullptr;
    if (!last) {
      itemstartpt(p->next, &nextstart);
      last = std::fabs(nextstart.x - end.x) > kTol || std::fabs(nextstart.y - end.y) > kTol;
    }
    if (!last) continue;
    zcoord_tag start{};
    itemstartpt(first, &start);
    // A chain is closed when its end returns to the start of its first item. A full circle passes
    // as a chain of one; open chains are skipped.
    if (std::fabs(start.x - end.x) <= kTol && std::fabs(start.y - end.y) <= kTol && n < capacity)
      centres[n++] = {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
    // Start and box are renewed after open chains too, so that nothing carries over into the next
    // outline.
    first = p->next;
    e = {1e30f, -1e30f, 1e30f, -1e30f};
  }
  idelitemlist_impl(&list);
  return n;
}

void drawdieholes(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                  const zsize_tag* extent) {
  if (doc == nullptr || ch == nullptr || transform == nullptr) return;
  zitemtree* fixed = findsection(doc, doc->rootsection, "DIE:FIXED");
  clearmsg();
  if (fixed == nullptr || treenodeempty(fixed)) return;
  zholesec* areas = nullptr;
  const int nareas = diesareas(doc, &areas);
  if (!msgok()) return;
  // The window is kept in design coordinates, where the areas and centres lie, so the output
  // extent is mapped back through the inverse transform.
  zsize_tag window = fixed->extent;
  if (extent != nullptr) {
    const ztransform_tag inv = invertedtrans(*transform);
    const zsize_tag e = mapped(&inv, *extent);
    window = {std::max(window.xmin, e.xmin), std::min(window.xmax, e.xmax), std::max(window.ymin, e.ymin),
              std::min(window.ymax, e.ymax)};
  }
  std::vector<zcoord_tag> centres;
  zitemtree* rhole = findsection(doc, doc->rootsection, "DIE:RHOLE");
  clearmsg();
  if (rhole != nullptr) {
    zitem* lines = nullptr;
    foreachleaf(rhole, [&](zitem* it) {
      if (it->type != ITEM_LINE) return;
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&lines, c);
    });
    centres.resize(4096);
    // The buffer is sized for 4096 centres first, then cut to the number found.
    centres.resize(static_cast<size_t>(dieholecentres(lines, centres.data(), static_cast<int>(centres.size()))));
    idelitemlist_impl(&lines);
  }
  if (view != nullptr && view->plot.blanking != nullptr)
    for (int32_t g = 0; g < view->plot.blanking->ngroups; ++g) {
      const zblankgroup& b = view->plot.blanking->groups[g];
      // Blanking groups of code 85 add a hole at the centre of their box; an inverted box means an
      // empty group and is skipped.
      if (b.code == 85 && b.extent.xmin <= b.extent.xmax)
        centres.push_back({(b.extent.xmin + b.extent.xmax) / 2, (b.extent.ymin + b.extent.ymax) / 2});
    }
  const float radius = dieholeradius(doc);
  zfiller filler{view, ch};
  for (const zcoord_tag& c : centres) {
    if (!msgok()) break;
    zitem* circle = newcircle(&c, 2 * radius, 1);
    // Without die areas the whole circle is filled, only clipped to the channel.
    if (nareas <= 0) {
      zitem* pieces = clipintopieces(doc, transform, &ch->extent2, circle);
      filler.fill(kDieHoleColour, pieces);
      idelitemlist_impl(&pieces);
    } else {
      for (zholesec* a = areas; a != nullptr; a = a->next) {
        zsize_tag ae{};
        itemlistextent(a->items, &ae);
        ae = {std::max(ae.xmin, window.xmin), std::min(ae.xmax, window.xmax), std::max(ae.ymin, window.ymin),
              std::min(ae.ymax, window.ymax)};
        // The centre decides whether a hole belongs to an area: it must lie in the area's box
        // after that box has been cut to the window.
        if (c.x < ae.xmin - kTol || c.x > ae.xmax + kTol || c.y < ae.ymin - kTol || c.y > ae.ymax + kTol) continue;
        zholesec* result = nullptr;
        // The circle is copied for each area because the next area needs it uncut again.
        zitem* b = icopyitemlist_impl(circle, nullptr);
        combineloops(a->items, nullptr, b, nullptr, 0, &result);
        // Cutting can leave several loops; only the largest is filled.
        keeplargestloop(&result);
        clearmsg();
        if (result != nullptr) {
          zitem* pieces = clipintopieces(doc, transform, &ch->extent2, result->items);
          filler.fill(kDieHoleColour, pieces);
          idelitemlist_impl(&pieces);
        }
        CleanUpHoleSecStruct_impl(&result);
      }
    }
    idelitemlist_impl(&circle);
  }
  CleanUpHoleSecStruct_impl(&areas);
}

// ---- blanking overlay

void drawblankingoverlay(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform) {
  // Draws in layers. Crosses come first, as chosen by the crossing options; bar centre lines and
  // group items follow only when details are asked for.
  if (view == nullptr || ch == nullptr || transform == nullptr || view->plot.blanking == nullptr) return;
  const zblankoverlay& o = *view->plot.blanking;
  const zblankbar* h = o.nhbars > 0 ? o.hbars : nullptr;
  const zblankbar* v = o.nvbars > 0 ? o.vbars : nullptr;
  // The counts become 0 when the list is missing, so the loops below need no further null tests.
  const int32_t nh = h != nullptr ? o.nhbars : 0, nv = v != nullptr ? o.nvbars : 0;
  // The outer bars: the first and the last of each list whose code is not 1.
  auto outer = [](const zblankbar* bars, int32_t n, int32_t i) {
    int32_t first = -1, last = -1;
    for (int32_t k = 0; k < n; ++k)
      if (bars[k].code != 1) {
        if (first < 0) first = k;
        last = k;
      }
    // With a single such bar, first and last are the same and it counts as outer. With none, both
    // stay -1 and no index matches.
    return i == first || i == last;
  };
  auto midx = [](const zblankbar& b) { return (b.xmin + b.xmax) / 2; };
  auto midy = [](const zblankbar& b) { return (b.ymin + b.ymax) / 2; };
  if (o.outercrossings || o.allcrossings) {
    for (int32_t i = 0; i < nh && msgok(); ++i) {
      if (h[i].code == 1) continue;
      const bool houter = outer(h, nh, i);
      for (int32_t j = 0; j < nv && msgok(); ++j) {
        if (v[j].code == 1) continue;
        const bool vouter = outer(v, nv, j);
        // Without the option for all crossings, a crossing is marked only if at least one of its
        // two bars is an outer one.
        if (!(o.allcrossings || houter || vouter)) continue;
        const zcoord_tag at{midx(v[j]), midy(h[i])};
        drawcross(view, ch, 5, transform, at, 8);
        // Smaller crosses go halfway to the next bar: vertical bars centred at 100 and 300
        // crossing a horizontal one at 50 give (100,50), (200,50) and (300,50). Looking only
        // forwards draws each midpoint once. A neighbour of code 1 gets no midpoint.
        if (j + 1 < nv && v[j + 1].code != 1 && (o.allcrossings || houter))
          drawcross(view, ch, 5, transform, {(at.x + midx(v[j + 1])) / 2, at.y}, 5);
        if (i + 1 < nh && h[i + 1].code != 1 && (o.allcrossings || vouter))
          drawcross(view, ch, 5, transform, {at.x, (at.y + midy(h[i + 1])) / 2}, 5);
      }
    }
  }
  auto plotmapped = [&](const zitem* list, int pen, bool bytype) {
    for (const zitem* p = list; p != nullptr && msgok(); p = p->next) {
      if (p->type == ITEM_SECEND || p->type == ITEM_SECTION) continue;
      // The overlay keeps its items: the copy is mapped and then used up by plotitembytype.
      zitem* c = icopyitem_impl(p);
      c->next = nullptr;
      itranspitem_impl(transform, c);
      const int rule = rulecode(c);
      // When pens go by type, rule types 0 and 18 take pen 24 and the others the pen passed in.
      plotitembytype(doc, view, ch, nullptr, true, c, bytype && (rule == 0 || rule == 18) ? 24 : pen, nullptr);
    }
  };
  if (o.allcrossings) {
    for (int32_t g = 0; g < o.ngroups && msgok(); ++g) {
      const zblankgroup& b = o.groups[g];
      if (b.index == 3 && b.code != 1)
        drawcross(view, ch, 5, transform, {(b.extent.xmin + b.extent.xmax) / 2, (b.extent.ymin + b.extent.ymax) / 2},
                  8);
    }
    plotmapped(o.extra, 24, false);
  }
  if (!o.details) return;
  for (int32_t i = 0; i < nh && msgok(); ++i)
    if (h[i].code == 85) {
      zcoord_tag a{}, b{};
      transpoint(h[i].xmin, midy(h[i]), transform, &a);
      transpoint(h[i].xmax, midy(h[i]), transform, &b);
      const zgeomline g = straightline(a, b);
      plotgeomline(view, ch, &g, 7);
    }
  for (int32_t j = 0; j < nv && msgok(); ++j)
    if (v[j].code == 85) {
      zcoord_tag a{}, b{};
      transpoint(midx(v[j]), v[j].ymin, transform, &a);
      transpoint(midx(v[j]), v[j].ymax, transform, &b);
      const zgeomline g = straightline(a, b);
      plotgeomline(view, ch, &g, 7);
    }
  for (int32_t g = 0; g < o.ngroups && msgok(); ++g) {
    const zblankgroup& b = o.groups[g];
    // Groups below code 2 are never drawn here, and codes 2 and 4 can be switched off by the
    // overlay. Code 85 changes from pen 7 to pen 25 when all crossings are shown.
    if (b.code < 2 || (o.skip24 && (b.code == 2 || b.code == 4))) continue;
    if (b.code == 2 || b.code == 4) plotmapped(b.items, 2, false);
    else if (b.code == 85) plotmapped(b.items, o.allcrossings ? 25 : 7, false);
    else plotmapped(b.items, 25, true);
  }
}

// ---- stripping regions

qb::colorref strippingcolour(int kind) {
  // Kinds 2 and 8 share a colour; kinds without a case of their own, such as 1 and 7, take the
  // default.
  switch (kind) {
    case 2:
    case 8: return qb::rgbcolor(191, 255, 255);
    case 3: return qb::rgbcolor(127, 191, 223);
    case 4: return qb::rgbcolor(127, 255, 127);
    case 5: return qb::rgbcolor(255, 255, 191);
    case 6: return qb::rgbcolor(255, 127, 127);
    default: return qb::rgbcolor(255, 159, 159);
  }
}

// Returns how many regions still have lines after clipping. The count does not depend on filling,
// so it is also valid on channels where fills are skipped.
int drawstrippingregions(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                         const zsize_tag* extent) {
  if (view == nullptr || ch == nullptr || transform == nullptr) return 0;
  const zsize_tag& window = extent != nullptr ? *extent : ch->extent2;
  zfiller filler{view, ch};
  int n = 0;
  for (const zpathlist* r = view->wasteregions; r != nullptr && msgok(); r = r->next) {
    // The box test saves clipping regions that lie wholly outside the window.
    if (r->items == nullptr || !meets(mapped(transform, r->extent), window)) continue;
    zitem* pieces = clipintopieces(doc, transform, &window, r->items);
    bool any = false;
    for (const zitem* p = pieces; p != nullptr && !any; p = p->next) any = p->type == ITEM_LINE;
    if (any) ++n;
    filler.fill(strippingcolour(r->kind), pieces);
    idelitemlist_impl(&pieces);
  }
  return n;
}

// ---- rule paths

const zcoord_tag kPathStartGlyph[4] = {{0, 0}, {3, -3}, {11, 0}, {3, 3}};
// Points in glyph units with x along the path. The start glyph begins on the path's start and
// reaches 11 units forwards; the end glyph lies 7 units behind the path's end with its tip on it.
const zcoord_tag kPathEndGlyph[4] = {{-7, 0}, {-7, -3}, {0, 0}, {-7, 3}};

// Turns the glyph into the path direction, scales it and moves it to the point. At direction 0 and
// point (0,0) the start glyph's tip comes to (3.19, 0).
void endglyphpoints(zcoord_tag point, float direction, const zcoord_tag glyph[4], zcoord_tag out[4]) {
  const float c = std::cos(direction), s = std::sin(direction);
  for (int i = 0; i < 4; ++i)
    out[i] = {point.x + kPixel * (glyph[i].x * c - glyph[i].y * s),
              point.y + kPixel * (glyph[i].x * s + glyph[i].y * c)};
}

void drawendglyph(zview_tag* view, zoutdevice* ch, zcoord_tag point, float direction, qb::colorref colour,
                  const zcoord_tag glyph[4]) {
  if (ch == nullptr || !std::isfinite(direction) || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
  zcoord_tag q[4];
  endglyphpoints(point, direction, glyph, q);
  zitem* polygon = nullptr;
  for (int i = 0; i < 4; ++i) {
    // The index plus 3 modulo 4 is the previous corner, so the first side runs from corner 3 to
    // corner 0 and the outline is closed.
    const zcoord_tag a = q[(i + 3) % 4], b = q[i];
    zitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->next = nullptr;
    appenditem(&polygon, l);
  }
  zfiller filler{view, ch};
  filler.fill(colour, polygon);
  // The outline is drawn after the fill so that it stays visible on top; where fills are skipped,
  // it is all that shows.
  plotlinesof(view, ch, polygon, 10);
  idelitemlist_impl(&polygon);
}

namespace {

// Gives the running direction of an item in radians. On an arc it is the radius direction turned
// by a right angle, to the side given by the sweep: to the right of the centre, a positive sweep
// runs straight up.
float tangentat(const zitem* item, bool atstart) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    if (g.radius <= 0.0f) return std::atan2(g.endy - g.starty, g.endx - g.startx);
    const zcoord_tag p = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    const float a = std::atan2(p.y - g.centrey, p.x - g.centrex);
    return a + (g.sweep >= 0 ? 1.5707964f : -1.5707964f);
  }
  const zcoord_tag* p = asbezier(item)->p;
  zcoord_tag d = atstart ? zcoord_tag{p[1].x - p[0].x, p[1].y - p[0].y} : zcoord_tag{p[3].x - p[2].x, p[3].y - p[2].y};
  // A control point lying on its end point gives no direction, so the chord of the curve is used
  // instead.
  if (std::hypot(d.x, d.y) < 1e-6f) d = {p[3].x - p[0].x, p[3].y - p[0].y};
  return std::atan2(d.y, d.x);
}

// For a curve this is the length of its control polygon, which is never shorter than the curve;
// that is enough to sort out tiny pieces.
float itemlength(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  const zcoord_tag* p = asbezier(item)->p;
  return std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) + std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) +
         std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
}

}  // namespace

void drawrulepathend(zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, zitemtree* path) {
  if (path == nullptr || transform == nullptr) return;
  zitem* list = nullptr;
  auto take = [&](zitem* it) {
    // Pieces shorter than 0.005 are dropped, since their direction would turn the glyph almost at
    // random.
    if (!stroked(it) || itemlength(it) < kTol) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&list, c);
  };
  if (path->kind == TREE_LEAF) take(path->item);
  else foreachleaf(path, take);
  if (list == nullptr) return;
  zitem* last = list;
  while (last->next != nullptr) last = last->next;
  itranspitem_impl(transform, list);
  // Only the two end items are needed in output coordinates. A path of one item has the same item
  // at both ends and must not be mapped twice.
  if (last != list) itranspitem_impl(transform, last);
  zcoord_tag s{}, e{};
  itemstartpt(list, &s);
  itemendpt(last, &e);
  // The directions are taken after mapping, so the glyphs follow a turned or mirrored layout.
  drawendglyph(view, ch, s, tangentat(list, true), kPathStartColour, kPathStartGlyph);
  drawendglyph(view, ch, e, tangentat(last, false), kPathEndColour, kPathEndGlyph);
  idelitemlist_impl(&list);
}

void drawrulepathends(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                      const zsize_tag* extent) {
  if (doc == nullptr || transform == nullptr) return;
  zitemtree* rule = findsection(doc, doc->rootsection, "RULEPATH:RULE");
  clearmsg();
  if (rule == nullptr) return;
  // Without an extent the box is practically unlimited and every rule path passes the test.
  zsize_tag back{-1e30f, 1e30f, -1e30f, 1e30f};
  if (extent != nullptr) {
    const ztransform_tag inv = invertedtrans(*transform);
    // Section extents are in design coordinates, so the output extent is mapped back once instead
    // of mapping each section forwards.
    back = mapped(&inv, *extent);
  }
  foreachsectionentry(rule, [&](zitemtree* n) {
    // The lead hole groups beside the paths have no ends to mark.
    if (!msgok() || !isrulepathnode(n) || !meets(n->extent, back)) return;
    drawrulepathend(view, ch, transform, n);
  });
}

// ---- texts over layouts

void drawrubbersheetcounts(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                           const zplotoptions* options) {
  if (doc == nullptr || transform == nullptr || options == nullptr) return;
  zitemtree* layout = findsection(doc, doc->rootsection, "RLAYOUT");
  clearmsg();
  if (layout == nullptr) return;
  const float h = iscalefact_impl(transform) * 0.254f * options->rubbertextsize;
  // The negated comparison also stops a NaN height.
  if (!(h > 0) || !std::isfinite(h)) return;
  foreachsectionentry(layout, [&](zitemtree* n) {
    if (!msgok() || n->header == nullptr) return;
    char name[11] = {};
    std::memcpy(name, n->header->name, 10);
    int sheet = 0, type = 0;
    char tail = 0;
    // Both numbers must be there. Section S2RT1 gives sheet 2, its count is read from
    // RUBS.S2.NSHEET, and a count of 3 is drawn as x3.
    if (std::sscanf(name, "S%dRT%d%c", &sheet, &type, &tail) < 2 || type < 0) return;
    char var[40];
    std::snprintf(var, sizeof var, "RUBS.S%d.NSHEET", sheet);
    float count = 0;
    // A single sheet needs no count.
    if (!docvar(doc, var, &count) || count <= 1) return;
    char text[32];
    const int len = std::snprintf(text, sizeof text, "x%d", static_cast<int>(count));
    const zsize_tag e = mapped(transform, n->extent);
    zitem* t = nullptr;
    // The document's current text font draws the count (the alternative
    // font choice of the options has no font of its own here).
    newtextitem(nullptr, 0.0f, 1.0f, text, len, {e.xmin + 0.2f * h, e.ymax - h}, ztextsas{h, 0.0f, 0.0f}, 20, &t);
    clearmsg();
    if (t != nullptr) plotitembytype(doc, view, ch, nullptr, true, t, 3, nullptr);
  });
}

void drawtempdims(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform) {
  if (doc == nullptr || ch == nullptr || transform == nullptr) return;
  zitemtree* dims = findsection(doc, doc->rootsection, "TEMPDIMS");
  clearmsg();
  if (dims == nullptr) {
    // The section is gone, so the view's mark for temporary dimensions is cleared as well.
    if (view != nullptr) view->plot.tempdims = 0;
    return;
  }
  const ztransform_tag inv = invertedtrans(*transform);
  const zsize_tag grown{ch->extent.xmin - kTol, ch->extent.xmax + kTol, ch->extent.ymin - kTol,
                        ch->extent.ymax + kTol};
  // The channel's extent is widened by the tolerance and mapped back, so each item can be tested
  // before it is copied.
  const zsize_tag back = mapped(&inv, grown);
  foreachleaf(dims, [&](zitem* it) {
    if (!msgok()) return;
    zsize_tag e{};
    itemextent(doc, it, 0, &e);
    if (!meets(e, back)) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    itranspitem_impl(transform, c);
    plotitembytype(doc, view, ch, nullptr, true, c, 4, nullptr);
  });
}

void drawlasererrorfills(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform) {
  if (view == nullptr || ch == nullptr || transform == nullptr) return;
  const float k = iscalefact_impl(transform);
  // The areas are widened by 1.16 output units at any zoom: at scale 0.5 the offset is 2.32 in
  // design units. A scale that is not usable gives no widening.
  const float out = k > 0 && std::isfinite(k) ? 1.16f / k : 0.0f;
  zfiller filler{view, ch};
  for (zholesec* f = view->laserfills; f != nullptr && msgok(); f = f->next) {
    if (f->items == nullptr) continue;
    zitem* grown = out > 0 ? offsetchaincopy(out, 0, 0, f->items) : nullptr;
    clearmsg();
    // If the offset fails or is not wanted, the area is filled at its own size, so the error still
    // shows.
    if (grown == nullptr) grown = icopyitemlist_impl(f->items, nullptr);
    zitem* pieces = clipintopieces(doc, transform, &ch->extent2, grown);
    filler.fill(kLaserErrorColour, pieces);
    idelitemlist_impl(&pieces);
    idelitemlist_impl(&grown);
  }
}

// Applies its limits in order, so the screen minimum of 3.19 wins over the others. Width 77, 10
// letters and m 0.7 give 77 / 11 / 0.7 = 10. On a channel 200 wide v is 3.2, and 10 is drawn
// towards it: 4 + 1.92 = 5.92.
float oneuplabelsize(float width, int letters, float m, float limit, float channelwidth, float size, float k,
                     bool screen) {
  float u = width / (static_cast<float>(letters) + 1) / m;
  if (limit > 0) u = std::min(u, limit);
  const float v = 0.016f * channelwidth;
  if (u > v) u = 0.4f * u + 0.6f * v;
  if (size > 0) u = std::min(u, size * k);
  if (screen) u = std::max(u, 3.19f);
  return u;
}

// Labels one placed design with its file name (mode 1) or its print item names (mode 2). It
// collects the lines, sizes them by the longest, picks the pen of rule type 20 and centres the
// block on the design.
void drawoneuplabel(zdoc_tag* doc, zoutdevice* ch, const zseldata* filter, zsearch* search,
                    const zplotoptions* options, const zitem* reference, const zsize_tag* extent) {
  if (doc == nullptr || ch == nullptr || options == nullptr || reference == nullptr ||
      reference->type != ITEM_SECTION || options->labelmode < 1 || options->labelmode > 2)
    return;
  const zsectionitem* s = assection(reference);
  if (!s->include) return;
  zdoc_tag* design = findlayoutdesign(doc, s->u.filename);
  clearmsg();
  // The label covers what of the design passes the filter; a design that
  // cannot be read is labelled over the extent its reference records.
  zsize_tag e = s->extent;
  if (design != nullptr) {
    zsize_tag own;
    designextent(design, filter, &own);
    if (isextentempty(&own)) return;
    itransextent_impl(&s->placement, &own, &e);
  }
  // Negated comparisons and the finite tests turn away NaN and unbounded extents. A flat design of
  // zero height passes, one of zero width does not.
  if (!(e.xmax > e.xmin) || !(e.ymax >= e.ymin) || !std::isfinite(e.xmax - e.xmin) || !std::isfinite(e.ymax - e.ymin))
    return;
  const zsize_tag& c = extent != nullptr ? *extent : ch->extent;
  // Only designs lying wholly within the extent get a label.
  if (e.xmin < c.xmin - kTol || e.xmax > c.xmax + kTol || e.ymin < c.ymin - kTol || e.ymax > c.ymax + kTol) return;
  std::vector<std::string> lines;
  float m = 0.7f;
  float limit = 0;
  const char* file = s->u.filename;
  const char* base = std::strrchr(file, '/');
  base = base != nullptr ? base + 1 : file;
  if (const char* b2 = std::strrchr(base, '\\')) base = b2 + 1;
  std::string name(base);
  // Only the last extension is cut: a.b.ard becomes a.b. A leading dot stays, as the name would
  // otherwise be empty.
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (options->labelmode == 2) {
    std::string enclosing;
    if (search != nullptr && search->environment.node != nullptr && search->environment.node->header != nullptr)
      enclosing.assign(search->environment.node->header->name, 10);
    int16_t count = 0;
    if (design != nullptr) getprintitemcount(design, &count);
    clearmsg();
    // Section names are ten characters padded with blanks, hence the blank at the end. A stack
    // with several print items gets a line for each that has a name.
    if (enclosing == "TEMPSTACK " && count > 1) {
      for (int i = 1; i <= count; ++i) {
        char text[300] = {};
        int flag = 0, length = static_cast<int>(sizeof text) - 1;
        printitemnametext(design, i, &flag, text, &length);
        clearmsg();
        if (flag != 0 && length > 0) lines.emplace_back(text, static_cast<size_t>(length));
      }
      m = 0.9f;
      // Keeps all the lines within the design's height: a height of 40 with 3 lines allows 40 /
      // (3.9 + 0.1) = 10.
      limit = (e.ymax - e.ymin) / (static_cast<float>(lines.size()) * 1.3f + 0.1f);
    } else if (design != nullptr) {
      char text[300] = {};
      int flag = 0, length = static_cast<int>(sizeof text) - 1;
      // Outside a stack, the type code of the reference serves as the print item number.
      getprintitemname(design, s->typecode, &flag, text, &length);
      clearmsg();
      if (flag != 0 && length > 0) lines.emplace_back(text, static_cast<size_t>(length));
    }
  } else {
    lines.push_back(name);
  }
  size_t letters = 0;
  for (const std::string& l : lines) letters = std::max(letters, l.size());
  if (letters == 0) return;
  const bool screen = ch->type == kChannelScreen;
  const float k = search != nullptr ? searchscale(search) : 1.0f;
  const float u = oneuplabelsize(e.xmax - e.xmin, static_cast<int>(letters), m, limit, c.xmax - c.xmin,
                                 options->labelsize, k, screen);
  if (!(u > 0) || !std::isfinite(u)) return;
  // The pen of rule type 20.
  int code = 3;
  {
    // A throwaway line of type 20 is used to ask for the plot code under the given style; a code
    // that would draw nothing leaves pen 3.
    zlineitem* probe = newlinexy(0, 0, 1, 0);
    probe->typecode = 20;
    zitem* p = probe;
    const int found = itemplotcode(doc, p, options->style);
    if (found % 100 != 0) code = found;
    ideleteitem_impl(&p);
  }
  if (!screen && getguirunning() == 1 && ch->type == kChannelDriver && ch->device != nullptr) {
    zplotdevice* d = static_cast<zplotdevice*>(ch->device);
    char face[11] = {};
    std::memcpy(face, coresettings->deffont, 10);
    // The face name is padded with blanks, which are cut before it goes to the device.
    for (int i = 9; i >= 0 && face[i] == ' '; --i) face[i] = '\0';
    plotdevicesetint(d, 1020, options->labelangle > 0.1745329f ? 2 : 1);
    plotdevicesetfont(d, 1020, face, 0);
    plotdevicesetreal(d, 1020, 1.0f);
    plotdevicesetreal(d, 1021, 0.0f);
  }
  const float cx = (e.xmin + e.xmax) / 2, cy = (e.ymin + e.ymax) / 2;
  // Baseline of the top line. With 3 lines of size 10 it is cy - 5 + 13 = cy + 8, followed by cy -
  // 5 and cy - 18, so the block is centred on the design.
  float y = cy - u / 2 + static_cast<float>(lines.size() - 1) * 0.65f * u;
  for (const std::string& l : lines) {
    if (!msgok()) break;
    // Centres each line by an estimated width of m times the size per letter: 10 letters, m 0.7
    // and size 10 make 74.2, so the line starts 37.1 to the left of the centre.
    const float x = cx - (static_cast<float>(l.size()) + 0.6f) * m * u / 2;
    zitem* t = nullptr;
    newtextitem(nullptr, 0.0f, 1.0f, l.c_str(), static_cast<int>(l.size()), {x, y},
                ztextsas{u, options->labelangle, 0.0f}, 20, &t);
    clearmsg();
    if (t != nullptr) plotitembytype(doc, nullptr, ch, nullptr, false, t, code, nullptr);
    y -= 1.3f * u;
  }
}

// ---- counter-plate depth shading

qb::colorref shadecolour(qb::colorref colour, bool invert, float factor) {
  // Factor 0.5 gives x = 0.3: a channel of 100 becomes 30, while inverted, measured from white,
  // 155 becomes 225. A factor that is not finite gives black, or white when inverted.
  const float x = std::isfinite(factor) ? 0.6f * factor : 0.0f;
  auto channel = [&](int c) {
    const float v = invert ? 255.0f - (255.0f - static_cast<float>(c)) * x : static_cast<float>(c) * x;
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f)));
  };
  return qb::rgbcolor(channel(qb::redof(colour)), channel(qb::greenof(colour)), channel(qb::blueof(colour)));
}

float depthlookup(const int* keys, const float* values, int count, int key) {
  if (count <= 0) return 0.0f;
  // An unknown key takes the first value, and of duplicate keys the last one wins.
  float found = values[0];
  for (int i = 0; i < count; ++i)
    if (keys[i] == key) found = values[i];
  return found;
}

// Spreads the depths around 0.5 at the middle of their range. Depths 0.2 and 0.6 with h 0.8 give e
// = 0.4 and factors 0.125 and 0.875. If the range is small against h, e is 0.4 h, so nearly equal
// depths get nearly equal shades.
void depthfactors(const float* depths, int count, float h, float* factors) {
  if (count <= 0) return;
  float lo = depths[0], hi = depths[0];
  for (int i = 1; i < count; ++i) {
    lo = std::min(lo, depths[i]);
    hi = std::max(hi, depths[i]);
  }
  const float range = hi - lo;
  float e = 0.4f * h > range ? 0.4f * h : std::min(h, range);
  // Keeps the divisor above zero when all depths are equal, and replaces a NaN too.
  if (!(e >= kTol)) e = kTol;
  const float mid = (lo + hi) / 2;
  for (int i = 0; i < count; ++i) {
    const float f = (depths[i] - mid) * 0.75f / e + 0.5f;
    factors[i] = std::isfinite(f) ? f : 0.5f;
  }
}

namespace {

// Unlike meets, this test has no tolerance, though boxes sharing an edge still count.
bool extentsmeet(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Shades the counter-plate sections of one design. A negative print item takes all of them, 0
// those meeting the channel, and 1 or more only those that are also listed in that print item's
// overlay.
void shadedesign(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int printitem,
                 zfiller* filler) {
  float type = 0;
  if (!docvar(doc, "CNTP.TYPE", &type) || !(type > 0) || doc->rootsection == nullptr) return;
  std::vector<uint16_t> listed;
  if (printitem >= 1) {
    int n = 0;
    getprintitemoverlay(doc, printitem, &listed, &n);
    clearmsg();
    listed.resize(static_cast<size_t>(std::clamp<int>(n, 0, static_cast<int>(listed.size()))));
  }
  std::vector<zitemtree*> sections;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->kind == TREE_INCLUDE || n->header == nullptr) return;
    // Only sections numbered 101 to 10100 with class code 9 are shaded.
    if (n->firstnum < 101 || n->firstnum > 10100 || n->header->classcode != 9) return;
    if (printitem >= 0) {
      if (printitem >= 1 && std::find(listed.begin(), listed.end(), static_cast<uint16_t>(n->firstnum)) == listed.end())
        return;
      if (!extentsmeet(mapped(transform, n->extent), ch->extent)) return;
    }
    sections.push_back(n);
  });
  if (sections.empty()) return;
  const qb::colorref c100 = static_cast<qb::colorref>(igetplotstylecolor_impl(view, 100, true));
  const qb::colorref c110 = static_cast<qb::colorref>(igetplotstylecolor_impl(view, 110, true));
  // When plot code 1 has colour 0, black, shades are mixed towards white instead of towards black.
  const bool invert = igetplotstylecolor_impl(view, 1, true) == 0;
  std::vector<int> keys;
  std::vector<float> depths;
  useddepths(doc, &keys, &depths);
  clearmsg();
  float chgt = 0;
  docvar(doc, "CHGT", &chgt);
  std::vector<float> factors(depths.size());
  // The factors stand in the same order as the keys, which is what the lookup by depth number
  // relies on.
  depthfactors(depths.data(), static_cast<int>(depths.size()), docscale(doc) * chgt, factors.data());
  zseldata f;
  parsetypeset(&f, "0,9,1000..", "99,100..101,110");
  for (zitemtree* section : sections) {
    if (!msgok()) break;
    zholesec* loops = holeloops(doc, section, &f);
    clearmsg();
    for (zholesec* l = loops; l != nullptr && msgok(); l = l->next) {
      if (l->items == nullptr) continue;
      const qb::colorref base = rulecode(l->items) == 110 ? c110 : c100;
      // The first item of a loop carries the depth number for the whole loop; a loop that begins
      // with a curve counts as depth number 0.
      const int depthnumber = l->items->type == ITEM_LINE ? asline(l->items)->bridgeset : 0;
      const float factor =
          depthlookup(keys.data(), factors.data(), static_cast<int>(factors.size()), depthnumber);
      zitem* pieces = clipintopieces(doc, transform, &ch->extent2, l->items);
      filler->fill(shadecolour(base, invert, factor), pieces);
      idelitemlist_impl(&pieces);
    }
    deletelooplist(&loops);
  }
  // The filter is built once for all sections, so it is released only after the last one.
  idelseldata_impl(&f);
}

}  // namespace

void drawcounterdepths(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int printitem,
                       const zplotoptions* /*options*/) {
  if (doc == nullptr || ch == nullptr || transform == nullptr || doc->rootsection == nullptr) return;
  // One filler serves all placed designs, so only the very first area of the run is filled twice.
  zfiller filler{view, ch};
  // In document modes 3 and 6 the designs placed in section L1 are shaded instead of the
  // document's own sections.
  if (doc->docmode != 3 && doc->docmode != 6) {
    shadedesign(doc, view, ch, transform, printitem, &filler);
    return;
  }
  zitemtree* l1 = findsection(doc, doc->rootsection, "L1");
  clearmsg();
  if (l1 == nullptr) return;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (!msgok() || n->kind != TREE_INCLUDE || n->header == nullptr || n->firstnum > 30000) return;
    const zplacement* p = n->header->placement;
    // A placement without a loaded document has nothing to shade, and one that points back to this
    // document is skipped.
    if (p == nullptr || p->document == nullptr || p->document == doc) return;
    // The design's own placement is applied first, then the transform of the layout.
    const ztransform_tag t = composedtrans(p->transform, *transform);
    const int code = n->header->classcode;
    // Class codes 1 to 799 serve as the print item number; with another code, such as 800, the 0
    // selects every section that meets the channel.
    shadedesign(p->document, view, ch, &t, code >= 1 && code <= 799 ? code : 0, &filler);
  });
}
