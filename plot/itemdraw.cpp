/*
 * Takes one drawing item at a time to its output channel: its style gives a plot code, special
 * rules are expanded into pieces, and the result goes to the screen, EPSF or driver routines by
 * item type. drawstyleditem is the entry for a walk over items and owns what it is given; control
 * passes on to plotitembytype, which draws and then deletes. Items can be held back between calls,
 * in the search's rule chain and in the shared gplot.toolchain, so a walk has to end with a call
 * for no item. Decorations and frames are drawn from items that stay with the caller.
 */
#include "plot/itemdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/curves.h"
#include "core/geom/itempieces.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/style/dimdraw.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/plotconvert.h"
#include "core/style/fonts.h"
#include "core/style/labeltables.h"
#include "core/style/plotstyles.h"
#include "core/style/specialrules.h"
#include "korvid/outdevices.h"
#include "korvid/pathlabels.h"
#include "korvid/plotdevice.h"
#include "korvid/screendraw.h"
#include "korvid/screentext.h"
#include "korvid/viewdraw.h"
#include "plot/epsimage.h"
#include "plot/channels.h"
#include "plot/epsfplot.h"
#include "plot/imageplot.h"
#include "plot/markers.h"
#include "plot/patterns.h"
#include "plot/plotstate.h"
#include "plot/rulelabels.h"

namespace {

// Distance in plot units below which two points count as joined and a step, margin or length
// counts as nothing.
constexpr float kTol = 0.005f;

// Device kind 0 is the one kind where text may go out as strokes and where a pass table turns on
// the tool chains.
bool isdevice() { return gwork->devicekind == 0; }

// Lines and Beziers.
bool stroked(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

// The cast to the header holds only for types from ITEM_LINE up. Other items give 0, which lies
// outside the rule ranges tested here.
int rulecode(const zitem* item) { return item->type >= ITEM_LINE ? static_cast<const zitemhdr*>(item)->typecode : 0; }

// A radius of -1 marks the line as straight: the arrow and decoration code takes a radius of 0 or
// less as "no arc". Sweep and centre stay 0, and two equal points give length 0, which callers
// must not divide by.
zgeomline straightline(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.length = std::hypot(b.x - a.x, b.y - a.y);
  return g;
}

// Screens, EPSF files and drivers that say so (value 1001) draw texts
// filled with their fonts; other devices take stroke pieces.
bool fillstext(const zoutdevice* ch) {
  if (gwork->devicekind != 0 || ch->type == kChannelEpsf) return true;
  if (ch->type == kChannelDriver && ch->device != nullptr) {
    // Starts at 0, so a driver that leaves the value alone counts as one that wants strokes.
    int16_t v = 0;
    plotdeviceinquireint(static_cast<zplotdevice*>(ch->device), 1001, &v);
    return v != 0;
  }
  return false;
}

// How a piece of filled text is drawn: 0 as it is, 1 stroked with the
// item's width, 2 and 3 as filled areas (the outline class of its lines).
int piecemode(const zitem* piece) {
  // For a line, class 0 gives mode 1, class 1 gives mode 2, and 2 or more gives mode 3. Pieces
  // that are not lines need no open style and give 0.
  if (piece->type != ITEM_LINE) return 0;
  const int v = asline(piece)->pointage;
  return v <= 1 ? v + 1 : 3;
}

// Modes 1 and 2 began a stroked style and end it; only mode 3 began an
// area. (Ending a stroked outline as an area would fill the open outline
// on the screen instead of drawing it, and leave a driver's stroke open.)
void endpiecemode(zoutdevice* ch, int mode) {
  if (mode == 1 || mode == 2) endlinestyle(ch);
  else if (mode == 3) endfillarea(ch);
}

// The screen driver's font for a filled text run: the face of its font
// when that is a system (TrueType) font, else the stand-in face. A print
// colour held for the item is the text's colour as well.
void selectscreentextfont(zdoc_tag* doc, const ztextitem* t) {
  const zfont* font = getfont(doc, t->typecode);
  const bool system = font != nullptr && font->truetype != 0 && font->face[0] != '\0';
  settextfont(t, system ? font->face : "Arial", system ? font->ttstyle : 1, gwork->penchangesheld != 0 ? 1 : 0);
}

// A plotter's or printer's font for a filled text run, as the screen's: the
// face of its font when that is a system (TrueType) font, else the stand-in
// face, with the font's style, the text's width scale and spacing.
void selectdrivertextfont(zdoc_tag* doc, zoutdevice* ch, const ztextitem* t) {
  zplotdevice* d = ch->device != nullptr ? static_cast<zplotdevice*>(ch->device) : nullptr;
  if (d == nullptr) return;
  const zfont* font = getfont(doc, t->typecode);
  clearmsg();
  const bool system = font != nullptr && font->truetype != 0 && font->face[0] != '\0';
  // Face, style and width scale go out under the same request number and differ only in the kind
  // of value sent. A width scale of 0 or less is sent as 1.
  plotdevicesetfont(d, kReqTextWidth, system ? font->face : "Arial", 0);
  plotdevicesetint(d, kReqTextWidth, system ? font->ttstyle : 1);
  plotdevicesetreal(d, kReqTextWidth, t->widthscale > 0.0f ? t->widthscale : 1.0f);
  plotdevicesetreal(d, kReqTextSpacing, t->expand);
}

// A text or dimension as plot text pieces.
void plottextpieces(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, bool clip, zitem* item, int code) {
  // Breaks the item into pieces, either text runs and outlines for filling devices or plain
  // strokes, and draws them in list order. The item itself is left to the caller; the pieces are
  // owned here.
  zitem* pieces = nullptr;
  const bool filled = fillstext(ch);
  // Stroke width for modes 1 and 2. Only arrows and dimensions carry one, so the pieces of a plain
  // text keep 0.
  float width = 0.0f;
  if (filled) {
    if (item->type == ITEM_ARROW) width = static_cast<const zarrowitem*>(item)->width;
    else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) width = static_cast<const zdimitem*>(item)->drawval;
    buildtruetext(doc, view, item, &pieces);
  } else {
    igetplottextitem_impl(doc, view, item, &pieces);
  }
  // A failed build may leave part of a list, which is freed without drawing anything.
  if (!msgok()) {
    idelitemlist_impl(&pieces);
    return;
  }
  // The last two digits of a plot code are the pen: 10103 draws with pen 3.
  const int pen = code % 100;
  // The lines of texts, dimensions and arrows are drawn solid in the pen of
  // their rule type: a run style would break arrowheads and the strokes of
  // characters, shorter than its first dash, into nothing.
  const int solid = code % 100;
  // The style or area now open on the channel. It lives across pieces, so neighbouring lines of
  // one class go into the same stroke or area, and it changes only when the class does.
  int mode = 0;
  while (pieces != nullptr && msgok()) {
    // The piece is unlinked before it is drawn, because the clipper and the delete below must see
    // a single item and not the rest of the list.
    zitem* piece = pieces;
    pieces = pieces->next;
    piece->next = nullptr;
    if (filled) {
      const int want = piecemode(piece);
      if (want != mode) {
        // The old style has to be closed before the next one is opened, or the new lines would
        // join the previous outline.
        endpiecemode(ch, mode);
        if (want == 1 || want == 2) setlinestyle(ch, 0, 0, width);
        else if (want == 3) beginfillarea(ch);
        mode = want;
      }
    }
    if (ch->type == 1) {
      // A pen chosen through selectprintpen sets penselected and stays in force here; otherwise
      // the item's own pen is selected.
      if (!gplot.penselected) selectepsfpen(pen);
      plotepsfitem(piece);
      continue;
    }
    if (piece->type == ITEM_TEXT) {
      const ztextitem* t = astext(piece);
      char text[4096];
      const int n = t->text != nullptr ? copylongtext(t->text, text, static_cast<int>(sizeof text)) : 0;
      const ztextplace place{t->cell.size, t->cell.angle, t->cell.slant};
      // The font must be selected just before its run, since each run may name another one.
      // Channels that take strokes skip this.
      if (filled && ch->type == kChannelScreen) selectscreentextfont(doc, t);
      else if (filled && ch->type == kChannelDriver) selectdrivertextfont(doc, ch, t);
      plottext(view, ch, text, n, {t->cell.anchorx, t->cell.anchory}, &place, solid);
    } else if (piece->type == ITEM_LINE) {
      if (clip) {
        zitem* parts = nullptr;
        iclipitem_impl(piece, &ch->extent2, &parts);
        // The clipper has taken the piece over, so the pointer is cleared to keep the delete at
        // the end of the loop from freeing it again. The parts are freed as a list of their own.
        piece = nullptr;
        for (zitem* p = parts; p != nullptr; p = p->next)
          if (p->type == ITEM_LINE) plotitem(view, ch, &asline(p)->geom, solid);
        idelitemlist_impl(&parts);
      } else {
        plotitem(view, ch, &asline(piece)->geom, solid);
      }
    } else if (piece->type == ITEM_BEZIER) {
      plotbezier(view, ch, piece, solid);
    }
    if (piece != nullptr) ideleteitem_impl(&piece);
  }
  // Holds pieces only when a message stopped the loop early.
  idelitemlist_impl(&pieces);
  // Runs after a failure too, so that no style or area stays open on the channel for the next
  // item.
  endpiecemode(ch, mode);
}

}  // namespace

void buildtruetext(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out) {
  *out = nullptr;
  // Arrowheads take the item's stroke width and keep their outline class;
  // the text runs stay runs, drawn by the device in their fonts.
  plotitemgrouped(doc, view, item, 0, 0, out);
  // On failure the caller gets an empty list and not a partial one.
  if (!msgok()) idelitemlist_impl(out);
}

namespace {

// Draws one piece of an expanded rule and takes it over. A code whose last two digits are 0 means
// "not drawn", so the piece is deleted at once.
void drawpiece(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zitem* item,
               zplotstyle* style) {
  int code = itemplotcode(doc, item, style);
  if (code % 100 == 0) {
    ideleteitem_impl(&item);
    return;
  }
  plotitembytype(doc, view, ch, group, clip, item, code, nullptr);
}

// Size of the depth buffer and the limit handed to toolpassdepths, whose clamp keeps the pass loop
// inside the buffer.
constexpr int kMaxToolPasses = 1000;

// The multi-pass output of one chain of a tool rule.
void drawtoolchain(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zplotstyle* style,
                   ztoolchain* chain) {
  // The chain is emptied before anything can return, so drawtoolrule can start a new one whatever
  // happens below. From here on the list belongs to this function.
  zitem* items = chain->items;
  chain->items = nullptr;
  const int rule = chain->rule;
  chain->rule = -1;
  if (items == nullptr) return;
  // The pass table has entries 0 to 29 for rules 140 to 169, rule 152 using entry 12, and entry 30
  // holds the common values. Chains of other rules are deleted without being drawn.
  if (rule < 140 || rule > 169 || gplot.passtable == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  const ztoolpass& e = gplot.passtable[rule - 140];
  const ztoolpass& common = gplot.passtable[30];
  // Shared by all calls and refilled for each chain, so its contents do not outlast one.
  static float depths[kMaxToolPasses];
  const int passes = toolpassdepths(e, common, depths, kMaxToolPasses);
  // The first item's code serves the whole chain, whose items share one rule.
  const int code = itemplotcode(doc, items, style);
  if (code % 100 == 0) {
    idelitemlist_impl(&items);
    return;
  }
  zplotdevice* d = ch->type == 2 ? static_cast<zplotdevice*>(ch->device) : nullptr;
  // The tool values must reach the driver before the first pass. Only the depth, value 1603,
  // changes from pass to pass.
  plotdevicesetreal(d, 1604, common.total);
  plotdevicesetreal(d, 1601, e.value);
  plotdevicesetfont(d, 1602, e.tool, 0);
  plotdevicesetint(d, 1600, e.kind);
  for (int i = 1; i <= passes && msgok(); ++i) {
    plotdevicesetreal(d, 1603, depths[i - 1]);
    zitem* tail = nullptr;
    // Drawing deletes the items, so each pass but the last works on a copy. The last uses the
    // originals, and clearing the pointer keeps the final delete from freeing them twice.
    zitem* list = i < passes ? icopyitemlist_impl(items, &tail) : items;
    if (i == passes) items = nullptr;
    while (list != nullptr) {
      zitem* it = list;
      list = list->next;
      it->next = nullptr;
      // The limit lies just under two pi, so that rounding does not make a full circle look like
      // an arc. Such a circle is made to start and end at the point right of its centre: centre
      // (10, 5) with radius 4 gives (14, 5). For kind 3 the driver is also sent the diameter, here
      // 8.
      if (it->type == ITEM_LINE && e.kind >= 2 && e.kind <= 4 && std::fabs(asline(it)->geom.sweep) > 6.283175f) {
        zgeomline& g = asline(it)->geom;
        if (e.kind == 3) plotdevicesetreal(d, 1601, 2 * g.radius);
        g.startx = g.endx = g.centrex + g.radius;
        g.starty = g.endy = g.centrey;
      }
      plotitembytype(doc, view, ch, group, clip, it, code, nullptr);
    }
  }
  // Frees the originals when a message ended the passes before the last one; otherwise the list is
  // already empty.
  idelitemlist_impl(&items);
}

// Gathers touching items of one tool rule, so that every pass runs along the whole chain before
// the next depth begins. An item that does not fit, or no item, sends out the chain held so far.
// The item is taken over.
void drawtoolrule(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zplotstyle* style,
                  zitem* item) {
  ztoolchain& chain = gplot.toolchain;
  if (item != nullptr) {
    const int rule = rulecode(item);
    zcoord_tag start{};
    itemstartpt(item, &start);
    // The new item must start where the chain ends, within the tolerance on each axis: after an
    // end at (10, 5) a start at (10.004, 5) joins, while (10.006, 5) begins a new chain. Items are
    // not reversed to make them fit.
    if (rule >= 140 && rule <= 169 && rule == chain.rule && std::fabs(start.x - chain.end.x) <= kTol &&
        std::fabs(start.y - chain.end.y) <= kTol) {
      // Moves the chain's end along, as the next item is compared with this one and not with the
      // first.
      itemendpt(item, &chain.end);
      item->next = nullptr;
      appenditem(&chain.items, item);
      return;
    }
  }
  // The held chain must be drawn before its fields are overwritten below, or its items would be
  // lost.
  drawtoolchain(doc, view, ch, group, clip, style, &chain);
  if (item == nullptr) return;
  item->next = nullptr;
  chain.items = item;
  chain.rule = static_cast<int16_t>(rulecode(item));
  itemendpt(item, &chain.end);
}

}  // namespace

// Draws one screen dot. Points beyond the right or lower edge of the window are skipped before any
// pen is set.
void drawdotpen(zview_tag* view, zcoord_tag p, int pen) {
  int32_t x, y;
  worldtoscreen(view, p, &x, &y);
  const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
  const int32_t w = s != nullptr ? s->wnd.width : 0, h = viewpixelheight(view);
  if (x > w || y > h) return;
  // The pen number in the screen driver's pen value (the colour its tens),
  // in the background while the channel erases.
  int value = plotpenof(pen);
  const zoutdevice* ch = view != nullptr ? viewchannel(view) : nullptr;
  // Highlight drawing keeps the pen positive even on a channel that is erasing.
  if (ch != nullptr && ch->flags[0] != 0 && gwork->highlightdrawing == 0) value = -value;
  setscreenpen(view, false, value);
  drawdot(x, y);
}

// Splits the total depth into equal passes, the last of which reaches exactly the total. With
// total 10 and step 3, 10 / 3 + 0.99 is cut to 4 passes at 2.5, 5, 7.5 and 10.
int toolpassdepths(const ztoolpass& e, const ztoolpass& common, float* depths, int capacity) {
  const float total = e.widthchoice == 1 || e.widthchoice == 2 ? e.total : common.total;
  int passes = 1;
  // Adding 0.99 and not 1 keeps an exact division from gaining a pass: 9 / 3 + 0.99 gives 3. Other
  // kinds, and steps within the tolerance, get a single pass at full depth.
  if (e.kind >= 1 && e.kind <= 5 && e.step > kTol) passes = static_cast<int>(total / e.step + 0.99f);
  // At least one pass is returned even for a total of 0 or no capacity; in the latter case the
  // loop below writes no depth.
  passes = std::clamp(passes, 1, std::max(capacity, 1));
  for (int i = 1; i <= passes && i <= capacity; ++i)
    depths[i - 1] = static_cast<float>(i) * total / static_cast<float>(passes);
  return passes;
}

// Pen 1 stands unless the style lookup sets another. Colour and subtype are looked up too but not
// passed on.
int itemplotcode(zdoc_tag* doc, const zitem* item, zplotstyle* style) {
  int16_t pen = 1, subtype = 0;
  int32_t colour = 0;
  findplotstyle(item, doc, style, &pen, &colour, &subtype);
  return pen;
}

// The mode for expandspecialrule, 0 meaning the item is drawn as it is. A code above 10100 carries
// the mode in front of its pen, 10205 giving mode 102, and takes precedence over the rule;
// otherwise lines of rules 41 to 79 use mode 101.
int specialrulemode(const zitem* item, int code) {
  if (!stroked(item)) return 0;
  if (code > 10100) return code / 100;
  const int rule = rulecode(item);
  if (item->type == ITEM_LINE && rule >= 41 && rule <= 79) return 101;
  return 0;
}

// Takes the item over on every path: it is drawn, deleted, collected for later or held in a chain.
// The checks run in a fixed order, with rule labels first, then special rules, undrawn rules, tool
// chains and at last plain drawing.
void drawstyleditem(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zsearch* search,
                    zitem* item, zplotstyle* style, int rulelabelmode, zitem** collected) {
  if (ch == nullptr) {
    if (item != nullptr) ideleteitem_impl(&item);
    return;
  }
  if (item == nullptr) {
    // The end of a walk: the expander gives back what it still holds in the search's rule chain,
    // and those pieces are drawn now. Without this call the tail of the last special rule would be
    // missing.
    if (search != nullptr && search->rulechain != nullptr) {
      zitem* list = nullptr;
      bool changed = false;
      zitem* last = nullptr;
      expandspecialrule(doc, search, kExpandFlush, false, &list, &changed, false, nullptr, &last);
      while (list != nullptr && msgok()) {
        zitem* piece = list;
        list = list->next;
        piece->next = nullptr;
        drawpiece(doc, view, ch, group, clip, piece, style);
      }
      idelitemlist_impl(&list);
    }
    // The last tool chain is waiting for a successor that will not come, so it is sent out here.
    if (isdevice() && gplot.passtable != nullptr) drawtoolrule(doc, view, ch, group, clip, style, nullptr);
    return;
  }
  // Rule labels: the labels and the line's pieces (cut under them, or its
  // parallel copies) are plotted after the walk.
  if (rulelabelmode != 0 && collected != nullptr && stroked(item)) {
    zitem* list = item;
    item->next = nullptr;
    bool made = false;
    zitem* labels = applytypelabel(true, doc, &ch->extent2, &list, &made);
    // With labels made, both lists move to the collection and nothing is drawn now.
    if (made) {
      iappitemlist_impl(labels, collected);
      iappitemlist_impl(list, collected);
      return;
    }
    // The item is read back through the list, whose head was open to change in the call.
    item = list;
  }
  const int code = itemplotcode(doc, item, style);
  const int mode = specialrulemode(item, code);
  if (mode != 0) {
    zitem* list = item;
    item->next = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(doc, search, mode, false, &list, &changed, false, nullptr, &last);
    // Every piece gets its own plot code, so a pen of 0 drops that piece alone while the others
    // are still drawn. An empty list is no error, as the expander may keep items until the final
    // call.
    while (list != nullptr && msgok()) {
      zitem* piece = list;
      list = list->next;
      piece->next = nullptr;
      const int piececode = itemplotcode(doc, piece, style);
      if (piececode % 100 == 0) {
        ideleteitem_impl(&piece);
        continue;
      }
      plotitembytype(doc, view, ch, group, clip, piece, piececode, nullptr);
    }
    idelitemlist_impl(&list);
    return;
  }
  const int rule = rulecode(item);
  // Lines of rule 99 are drawn on no channel, those of rule 215 on the screen only.
  if (item->type == ITEM_LINE && (rule == 99 || (rule == 215 && ch->type != 0))) {
    ideleteitem_impl(&item);
    return;
  }
  // Comes before the pen test because the chain code makes that test itself, once for the whole
  // chain.
  if (isdevice() && gplot.passtable != nullptr) {
    drawtoolrule(doc, view, ch, group, clip, style, item);
    return;
  }
  if (code % 100 == 0) {
    ideleteitem_impl(&item);
    return;
  }
  plotitembytype(doc, view, ch, group, clip, item, code, search != nullptr ? &search->environment : nullptr);
}

// Draws a single item and deletes it. A case that gives the item away sets the pointer to null,
// which makes the delete at the end skip it.
void plotitembytype(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zitem* item,
                    int code, const zenviron* env) {
  (void)env;
  if (item == nullptr) return;
  item->next = nullptr;
  switch (item->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(item)->geom;
      // An endpoint that is infinite or not a number would spread through clipping and scaling, so
      // the line is dropped.
      if (!std::isfinite(g.startx) || !std::isfinite(g.starty) || !std::isfinite(g.endx) || !std::isfinite(g.endy))
        break;
      if (clip) {
        zitem* pieces = nullptr;
        zitem* whole = item;
        // The clipper consumes the line, so only its pieces are left to draw and free.
        item = nullptr;
        iclipitem_impl(whole, &ch->extent2, &pieces);
        for (zitem* p = pieces; p != nullptr && msgok(); p = p->next)
          if (p->type == ITEM_LINE) plotitem(view, ch, &asline(p)->geom, code);
        idelitemlist_impl(&pieces);
      } else {
        plotitem(view, ch, &g, code);
      }
      break;
    }
    case ITEM_CONLINE:
      // This type is drawn only as the line pieces that clipping to the channel's extent yields.
      // When neither clip switch is set it is deleted undrawn.
      if (clip || ch->flags[1] != 0) {
        zitem* pieces = nullptr;
        zitem* whole = item;
        item = nullptr;
        iclipitem_impl(whole, &ch->extent2, &pieces);
        for (zitem* p = pieces; p != nullptr && msgok(); p = p->next)
          if (p->type == ITEM_LINE) plotitem(view, ch, &asline(p)->geom, code);
        idelitemlist_impl(&pieces);
      }
      break;
    case ITEM_TEXT:
    case ITEM_ARROW:
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      plottextpieces(doc, view, ch, clip, item, code);
      break;
    case ITEM_BEZIER:
      if (ch->type == 1) {
        // The curve is given away with this call, hence the cleared pointer.
        plotepsfcurve(item, code);
        item = nullptr;
      } else {
        plotbezier(view, ch, item, code);
      }
      break;
    case ITEM_IMAGE:
      // The order matters: EPSF output gets the image itself whatever the view's state, while
      // highlighting and an active selection style need only a frame, in pen 7 or 8, and spare the
      // sampling of pixels.
      if (ch->type == 1) {
        epsimage(ch->extent, group, asimage(item));
      } else if (gwork->highlightdrawing) {
        drawframe(doc, view, ch, group, item, 7);
      } else if (view != nullptr && view->plot.selstyleactive) {
        drawframe(doc, view, ch, group, item, 8);
      } else {
        plotimageitem(doc, view, ch, group, asimage(item));
      }
      break;
    case ITEM_FILEWIN:
      drawframe(doc, view, ch, group, item,
                gwork->highlightdrawing ? 7 : (view != nullptr && view->plot.selstyleactive ? 8 : 4));
      break;
    default:
      break;
  }
  if (item != nullptr) ideleteitem_impl(&item);
}

// Sets the print colour for a code and holds it over the pens of the items that follow. A call
// without a channel ends the hold. The lookup uses the last three digits, so 2005 asks for colour
// 5.
int selectprintpen(zdoc_tag* doc, zoutdevice* ch, int code) {
  const bool screen = ch == nullptr || ch->type == 0;
  const bool before = gplot.penselected != 0;
  gplot.penselected = 1;
  if (ch == nullptr) {
    // The colour is reset only if a pen was held before this call, which is why the old state is
    // read before the flag is set.
    if (before) resetplotcolour(ch);
    gplot.penselected = 0;
    return 0;
  }
  const int n = code % 1000;
  zprintcolor colour;
  const bool found = getprintcolor(doc, false, n, &colour);
  // Other channels take the four ink values as they are, while the screen needs them converted to
  // RGB. An erasing screen channel keeps its own colour.
  if (!screen) {
    if (found) setplotcolour(ch, colour.cyan, colour.magenta, colour.yellow, colour.black);
  } else if (found && ch->flags[0] == 0) {
    resetpen();
    setrgbcolor(static_cast<qb::colorref>(iconvcmykrgb_impl(colour.cyan, colour.magenta, colour.yellow,
                                                            colour.black)));
    // The items below carry their own pens; the print colour holds until
    // resetplotcolour lets pen changes through again.
    gwork->penchangesheld = 1;
  }
  return n & 0xffff;
}

// Draws a bare line or arc by way of a temporary item, since the clipper works on items. The
// caller's geometry is not changed.
void plotgeomline(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen) {
  zlineitem* item = newlinexy(line->startx, line->starty, line->endx, line->endy);
  // Copies the whole geometry, as the constructor was given only the endpoints and an arc needs
  // its radius, centre and sweep as well.
  item->geom = *line;
  zitem* pieces = item;
  if (ch->flags[1] != 0) {
    pieces = nullptr;
    iclipitem_impl(item, &ch->extent2, &pieces);
  }
  for (zitem* p = pieces; p != nullptr && msgok(); p = p->next)
    if (p->type == ITEM_LINE) plotitem(view, ch, &asline(p)->geom, pen);
  idelitemlist_impl(&pieces);
}

// Only the point goes through the transform. The arms keep their length, twice the half size, and
// stay upright at any scale or rotation.
void drawcross(zview_tag* view, zoutdevice* ch, int pen, const ztransform_tag* transform, zcoord_tag point,
               float halfsize) {
  zcoord_tag p = point;
  if (transform != nullptr) transpoint(point.x, point.y, transform, &p);
  zgeomline a = straightline({p.x - halfsize, p.y}, {p.x + halfsize, p.y});
  zgeomline b = straightline({p.x, p.y - halfsize}, {p.x, p.y + halfsize});
  plotgeomline(view, ch, &a, pen);
  plotgeomline(view, ch, &b, pen);
}

// Draws two barbs that meet at 60 percent of the line and point along its direction. Their size
// follows the channel's marker size m: for m = 2 they reach back 2.4 and out 0.72 to each side.
// Lines no longer than 0.3 m get none unless forced.
void drawarrow(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen, bool forced) {
  const float m = channelmarkersize(view, ch);
  const float barb = 1.2f * m;
  if (!(line->length > 0.3f * m) && !forced) return;
  zcoord_tag tip, dir;
  if (line->radius <= 0.0f) {
    // Avoids dividing by 0 for a forced line without length, whose barbs then shrink to the tip.
    const float L = line->length > 0 ? line->length : 1.0f;
    dir = {(line->endx - line->startx) / L, (line->endy - line->starty) / L};
    tip = {line->startx + 0.6f * (line->endx - line->startx), line->starty + 0.6f * (line->endy - line->starty)};
  } else {
    const float a0 = std::atan2(line->starty - line->centrey, line->startx - line->centrex);
    const float a = a0 + 0.6f * line->sweep;
    tip = {line->centrex + line->radius * std::cos(a), line->centrey + line->radius * std::sin(a)};
    // The tangent for a counterclockwise arc: at angle 0 it points straight up. A negative sweep
    // runs the other way, so it is turned round.
    dir = {-std::sin(a), std::cos(a)};
    if (line->sweep < 0) dir = {-dir.x, -dir.y};
  }
  const zcoord_tag back{tip.x - barb * dir.x, tip.y - barb * dir.y};
  const zcoord_tag side{-dir.y * 0.3f * barb, dir.x * 0.3f * barb};
  plotpointline(view, ch, pen, {back.x + side.x, back.y + side.y}, tip);
  plotpointline(view, ch, pen, {back.x - side.x, back.y - side.y}, tip);
}

// Adds the markings chosen in the options to an item that was drawn before and stays with the
// caller. Dots are for the screen only; labels, arrows and the centres of big arcs go to other
// channels as well.
void drawdecorations(zview_tag* view, zoutdevice* ch, const zplotoptions* o, const zitem* item, const char* path,
                     int pathlength, int pen) {
  if (o == nullptr || item == nullptr || ch == nullptr) return;
  const int rule = rulecode(item);
  if (rule == 99 || rule == 215) return;
  const bool screen = ch->type == 0;
  // Full path labels replace the number label and need a path that is not empty.
  if (o->pathlabels && !o->fullpath) {
    drawnumberlabel(view, ch, item);
    if (!msgok()) return;
  } else if (o->pathlabels && path != nullptr && pathlength > 0) {
    drawpathlabel(ch, item, path, pathlength);
    if (!msgok()) return;
  }
  zcoord_tag s{}, e{};
  itemstartpt(item, &s);
  itemendpt(item, &e);
  if (screen && (o->endpoints || o->arrows)) {
    drawdotpen(view, e, pen);
    drawdotpen(view, s, pen);
  }
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    if (screen && o->screencentres && g.radius > 0.0f) drawdotpen(view, {g.centrex, g.centrey}, pen);
    // The limit lies just under three quarters of a circle, so an arc of exactly 270 degrees still
    // gets its centre marked.
    if (o->bigarccentres && g.radius > 0.0f && std::fabs(g.sweep) > 4.712379f)
      plotmarker(view, ch, 2, kNoMarkerAngle, {g.centrex, g.centrey}, nullptr);
    if (screen && o->midpoints && g.length > kTol) {
      zcoord_tag mid;
      if (g.radius <= 0.0f) {
        mid = {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
      } else {
        // The middle of an arc lies at the start angle plus half the signed sweep, which is right
        // for both directions.
        const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
        mid = {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
      }
      drawdotpen(view, mid, pen);
    }
    if (o->arrows) drawarrow(view, ch, &g, pen, false);
  } else if (item->type == ITEM_BEZIER && o->arrows) {
    const zcoord_tag* p = asbezier(item)->p;
    const float m = channelmarkersize(view, ch);
    // The distance between the end points stands in for the curve's length, so a curve that closes
    // on itself gets no arrow.
    if (std::hypot(p[3].x - p[0].x, p[3].y - p[0].y) > 0.3f * m) {
      const float t = 0.6f, u = 0.4f;
      // The point of the cubic at t = 0.6, followed by its derivative there, which gives the
      // direction of travel.
      const zcoord_tag q{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                         u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
      zcoord_tag d{3 * u * u * (p[1].x - p[0].x) + 6 * u * t * (p[2].x - p[1].x) + 3 * t * t * (p[3].x - p[2].x),
                   3 * u * u * (p[1].y - p[0].y) + 6 * u * t * (p[2].y - p[1].y) + 3 * t * t * (p[3].y - p[2].y)};
      const float n = std::hypot(d.x, d.y);
      if (n > 0) {
        // A line of length 1 along the tangent, placed so that its 60 percent point, where
        // drawarrow puts the tip, falls on the curve point. The arrow is forced because a length
        // of 1 may be below the limit for large markers.
        const zgeomline g = straightline({q.x - 0.6f * d.x / n, q.y - 0.6f * d.y / n},
                                         {q.x + 0.4f * d.x / n, q.y + 0.4f * d.y / n});
        drawarrow(view, ch, &g, pen, true);
      }
    }
  }
}

namespace {

// What a placeholder stands for, under or inside its box: the kind's word
// from the label table and the file number, so empty boxes can be told apart.
void drawframelabel(zview_tag* view, zoutdevice* ch, const zfilewinitem* f, float x1, float x2, float y1, float y2,
                    float m, int pen) {
  static constexpr int kKindLabels[] = {5, 6, 7, 8, 9, 22};
  const char* word = f->filetype >= 1 && f->filetype <= 6 ? getguilabel(kKindLabels[f->filetype - 1]) : nullptr;
  if (word == nullptr) word = "";
  char text[96];
  int n = 0;
  if (f->filetype >= 1 && f->filetype <= 4)
    n = std::snprintf(text, sizeof text, "%s %d", word, f->filenum);
  else if (f->filetype == 5 || f->filetype == 6)
    n = std::snprintf(text, sizeof text, "%s", word);
  else
    n = std::snprintf(text, sizeof text, "filetype %d # %d", f->filetype, f->filenum);
  // snprintf returns the length the full text would need, so a cut text is limited to the 95
  // characters that are in the buffer. A negative result draws nothing.
  n = std::min(n, static_cast<int>(sizeof text) - 1);
  if (n <= 0 || !(m > 0.0f)) return;
  const float middle = (y1 + y2) / 2;
  // Centres the text by an estimated 0.65 of its height per character: ten characters of height 2
  // count as 13 wide and start 6.5 left of the middle. With anchor 4 the text sits higher, clear
  // of the cross drawn there.
  const zcoord_tag at{(x1 + x2) / 2 - 0.65f * m * static_cast<float>(n) / 2,
                      f->anchor == 4 ? middle + 0.3f * m : middle - 0.6f * m};
  const ztextplace place{m, 0.0f, 0.0f};
  plottext(view, ch, text, n, at, &place, pen);
}

}  // namespace

// Draws the outline of an image or a file window, and for the window also its margin box, anchor
// mark and label. The item is only read.
void drawframe(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, const zitem* item, int pen) {
  (void)doc;
  if (item == nullptr || ch == nullptr) return;
  // An active clip group with a path shows that path in place of the image's corners.
  if (item->type == ITEM_IMAGE && group != nullptr && group->active && group->path != nullptr) {
    for (zitem* p = group->path; p != nullptr && msgok(); p = p->next)
      if (p->type == ITEM_LINE) plotgeomline(view, ch, &asline(p)->geom, pen);
    // Once its path is drawn in pen 8 the group is switched off, so a later call with it draws the
    // image's own corners.
    if (pen == 8) group->active = 0;
    return;
  }
  zcoord_tag q[4];
  if (item->type == ITEM_IMAGE) {
    // The outline runs through the corners 1, 2, 4, 3.
    const zimageitem* im = static_cast<const zimageitem*>(item);
    q[0] = im->corners[0];
    q[1] = im->corners[1];
    q[2] = im->corners[3];
    q[3] = im->corners[2];
  } else if (item->type == ITEM_FILEWIN) {
    const zfilewinitem* f = static_cast<const zfilewinitem*>(item);
    q[0] = f->corner1;
    q[1] = {f->corner2.x, f->corner1.y};
    q[2] = f->corner2;
    q[3] = {f->corner1.x, f->corner2.y};
  } else {
    return;
  }
  for (int i = 0; i < 4 && msgok(); ++i) {
    const zgeomline g = straightline(q[i], q[(i + 1) % 4]);
    plotgeomline(view, ch, &g, pen);
  }
  if (item->type == ITEM_IMAGE) return;
  const zfilewinitem* f = static_cast<const zfilewinitem*>(item);
  // The two corners may be given in any order, while everything below needs x1 and y1 as the
  // smaller values.
  float x1 = std::fmin(f->corner1.x, f->corner2.x), x2 = std::fmax(f->corner1.x, f->corner2.x);
  float y1 = std::fmin(f->corner1.y, f->corner2.y), y2 = std::fmax(f->corner1.y, f->corner2.y);
  // From here on x1 to y2 mean the inner box: a side from 0 to 100 with margin 5 becomes 5 to 95.
  // Anchor, label and the lines of type 6 all follow it.
  if (f->margin > kTol) {
    x1 += f->margin;
    x2 -= f->margin;
    y1 += f->margin;
    y2 -= f->margin;
    const zcoord_tag r[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 4; ++i) {
      const zgeomline g = straightline(r[i], r[(i + 1) % 4]);
      plotgeomline(view, ch, &g, pen);
    }
  }
  const float m = channelmarkersize(view, ch);
  // Anchors 0 to 8 run row by row from the top left; values outside count as 0. Anchor 5 is in
  // column 2 and row 1, so px is x2 and py the middle of y1 and y2.
  const int p = f->anchor >= 0 && f->anchor <= 8 ? f->anchor : 0;
  const float px = ((p % 3) * x2 + (2 - p % 3) * x1) / 2, py = ((2 - p / 3) * y2 + (p / 3) * y1) / 2;
  if (p == 4) {
    zgeomline a = straightline({px - m / 2, py}, {px + m / 2, py});
    zgeomline b = straightline({px, py - m / 2}, {px, py + m / 2});
    plotgeomline(view, ch, &a, pen);
    plotgeomline(view, ch, &b, pen);
  } else {
    // The mark runs from the anchor into the box: right and down from the top left corner,
    // straight down from the middle of the top edge.
    const int gx = p % 3, gy = p / 3;
    const float dx = gx == 0 ? m : gx == 2 ? -m : 0.0f;
    const float dy = gy == 0 ? -m : gy == 2 ? m : 0.0f;
    zgeomline a = straightline({px, py}, {px + dx, py + dy});
    plotgeomline(view, ch, &a, pen);
  }
  // EPSF and punch channels take no text.
  if (msgok() && (ch->type == kChannelScreen || ch->type == kChannelDriver))
    drawframelabel(view, ch, f, x1, x2, y1, y2, m, pen);
  if (f->filetype == 6) {
    const float a = static_cast<float>(f->ivals[0]), b = static_cast<float>(f->ivals[1]);
    if (a != 0 && y2 - std::fabs(a) / 100 > y1) {
      zgeomline g = straightline({x1, y2 - std::fabs(a) / 100}, {x2, y2 - std::fabs(a) / 100});
      plotgeomline(view, ch, &g, pen);
    }
    if (b != 0 && y1 + std::fabs(b) / 100 < y2) {
      zgeomline g = straightline({x1, y1 + std::fabs(b) / 100}, {x2, y1 + std::fabs(b) / 100});
      plotgeomline(view, ch, &g, pen);
    }
  }
}
