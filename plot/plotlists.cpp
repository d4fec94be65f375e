/*
 * Draws item lists on an output channel and settles the display options that painting reads. The
 * fill and hatch functions share one shape: deal with the null and highlight cases, set up colour
 * and pen on the channel, run the list through drawall, then undo the setup. plotitemlist instead
 * wraps its items in a temporary section and draws them through the section walk. All three use up
 * the list they are given, even when there is no channel or design to draw on. The last fill
 * colour passes between calls through gplot.
 */
#include "plot/plotlists.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "plot/channels.h"
#include "plot/epsfplot.h"
#include "plot/epswriter.h"
#include "plot/extents.h"
#include "plot/itemdraw.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "plot/plotstate.h"

namespace {

bool penoverride() { return gplot.penoverride && gplot.overridecount > 0; }

// Each item is cut from the list before it is drawn and is not touched here afterwards, so the
// closing idelitemlist_impl frees just what a message left undrawn. With skip99, lines of typecode
// 99 are deleted instead of drawn.
void drawall(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zitem** list, int pen, bool skip99) {
  while (*list != nullptr && msgok()) {
    zitem* item = *list;
    *list = item->next;
    item->next = nullptr;
    if (skip99 && item->type == ITEM_LINE && ashdr(item)->typecode == 99) {
      ideleteitem_impl(&item);
      continue;
    }
    plotitembytype(doc, view, ch, nullptr, false, item, pen, nullptr);
  }
  idelitemlist_impl(list);
}

}  // namespace

void plotfilllist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, int colour, zplotstyle* style, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  keeplistifsane(list);
  // The list is taken: with nothing to draw on it goes all the same.
  if (ch == nullptr) idelitemlist_impl(list);
  if (*list == nullptr) return;
  if (gwork->highlightdrawing) {
    drawall(doc, view, ch, list, 7, true);
    return;
  }
  if (view != nullptr && view->plot.selstyleactive) {
    drawall(doc, view, ch, list, 8, false);
    return;
  }
  if (ch->type == 1) endepsfpath();
  beginfillarea(ch);
  // Under pen override a fill without a colour on a type 2 channel repeats the last fill colour
  // recorded below.
  if (penoverride() && colour == 0 && ch->type == 2 && gplot.lastfillknown) colour = gplot.lastfillcolour;
  if (colour > 0) {
    gplot.lastfillcolour = colour;
    gplot.lastfillknown = 1;
    if (!(penoverride() && ch->type != 2)) selectprintpen(doc, ch, colour);
  }
  int pen = 1;
  if (!penoverride()) {
    // The pen is worked out on a copy of the first item with its typecode set to 20, so the listed
    // item keeps its own code.
    zitem* probe = icopyitem_impl(*list);
    probe->next = nullptr;
    ashdr(probe)->typecode = 20;
    pen = itemplotcode(doc, probe, style);
    ideleteitem_impl(&probe);
    if (ch->type == 1) selectepsfpen(pen % 100);
    if (gwork->devicekind != 0) setbrushcolor(getoutputdc(), pencolornumber(pen % 100));
  }
  drawall(doc, view, ch, list, pen, false);
  if (ch->type == 1) flushepsfchain();
  endfillarea(ch);
  if (colour > 0 && ch->type == 0) {
    gwork->penchangesheld = 0;
    gplot.penselected = 0;
    resetplotcolour(ch);
  }
}

void plothatchlist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, int colour, zplotstyle* style, int klass,
                   float width, zitem** list) {
  if (list == nullptr) return;
  // p points at the link leading to the item, so removing the first item needs no special case.
  // After a removal p stays put, because that link already names the next item.
  for (zitem** p = list; *p != nullptr;) {
    zitem* item = *p;
    if ((item->type == ITEM_LINE || item->type == ITEM_BEZIER) && ashdr(item)->typecode == 215) {
      *p = item->next;
      item->next = nullptr;
      ideleteitem_impl(&item);
    } else {
      p = &item->next;
    }
  }
  if (ch == nullptr) idelitemlist_impl(list);
  if (*list == nullptr) return;
  if (gwork->highlightdrawing) {
    drawall(doc, view, ch, list, 7, false);
    return;
  }
  if (view != nullptr && view->plot.selstyleactive) {
    drawall(doc, view, ch, list, 8, false);
    return;
  }
  if (ch->type == 1) {
    // The hatch starts solid whatever dash was last written; the dash kept
    // for the next lines is that solid one.
    endepsfpath();
    epsdash(0);
    gplot.epsfdash = 0;
    gplot.epsfstyleactive = 0;
  }
  // A last digit of 1 to 9 picks from a three by three table of line styles: klass 5 gives indexes
  // 1 and 1, klass 9 gives 2 and 2. Digit 0 leaves the line style alone.
  const int k = klass % 10;
  const bool styled = klass != 10 && k >= 1;
  if (styled) setlinestyle(ch, (k - 1) % 3, (k - 1) / 3, width);
  if (colour % 1000 > 0) selectprintpen(doc, ch, colour);
  int pen = 5;
  if (!penoverride()) {
    if (ch->type == 1) selectepsfpen(5);
    else pen = itemplotcode(doc, *list, style);
  }
  drawall(doc, view, ch, list, pen, false);
  if (ch->type == 1) flushepsfchain();
  if (styled) endlinestyle(ch);
  if (colour % 1000 > 0) {
    // The print colour ends with the list, as it does for the fill list.
    resetplotcolour(ch);
    gwork->penchangesheld = 0;
    gplot.penselected = 0;
  }
}

void plotitemlist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, zplotstyle* style,
                  zitem* list) {
  if (list == nullptr) return;
  // The list is the caller's to give away: with no design to plot into it
  // is freed all the same.
  if (doc == nullptr) {
    idelitemlist_impl(&list);
    return;
  }
  // The items move onto a temporary node so that the section walk can draw them; the node must
  // outlive drawsectionitems and is deleted last.
  zitemtree* node = newnamedtreenode("");
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    additemnode(doc, item, node, nullptr);
  }
  zenviron env;
  initenviron(doc, node, &env);
  zseldata filter;
  iinitseldata_impl(&filter);
  zplotoptions options = view != nullptr ? view->plot.options : zplotoptions{};
  options.style = style;
  drawsectionitems(doc, view, ch, &env, &filter, nullptr, 1, transform, nullptr, false, &options, true, 0, nullptr,
                   false);
  idelseldata_impl(&filter);
  ideletetree_impl(&node);
}

void setplotoptions(zplotoptions* o) {
  // With labels off, LN turns on labels without full paths and SN turns on full paths. From full
  // paths, LN steps back to plain labels and SN switches labels off.
  if (haskey(KEY_LN)) {
    if (!o->fullpath) o->pathlabels = !o->pathlabels;
    o->fullpath = 0;
  }
  if (haskey(KEY_SN)) {
    if (o->pathlabels && !o->fullpath) {
      o->fullpath = 1;
    } else {
      const uint8_t v = o->pathlabels ? 0 : 1;
      o->pathlabels = v;
      o->fullpath = v;
    }
  }
  if (haskey(KEY_BRIDGE)) o->allbridges = !o->allbridges;
  if (haskey(KEY_ORIGIN)) o->originmarker = !o->originmarker;
  if (haskey(KEY_CP)) o->cursormarker = !o->cursormarker;
  if (haskey(KEY_DN)) o->arrows = !o->arrows;
  if (haskey(KEY_CENTER)) o->bigarccentres = !o->bigarccentres;
  if (haskey(KEY_ENDPT)) o->endpoints = !o->endpoints;
  if (haskey(KEY_MIDPT)) o->midpoints = !o->midpoints;
  if (haskey(KEY_COUNTER)) o->counteroutline = !o->counteroutline;
  if (haskey(KEY_INAMES)) {
    o->labelmode = 2;
  } else if (haskey(KEY_FNAMES)) {
    o->labelmode = 1;
  }
  // The size and angle come with whichever of the two words carries them.
  for (const int labelkey : {KEY_INAMES, KEY_FNAMES}) {
    if (!haskey(labelkey)) continue;
    const zkeyslot& s = keyslot(labelkey);
    // The first keyword with two values wins, size first, then the angle in degrees: 90 becomes
    // about 1.5708.
    if (s.valuecount >= 2) {
      zdoc_tag* doc = getcurdoc();
      const float unit = doc != nullptr ? doc->unitscale : 25.4f;
      o->labelsize = cmdvalue(s.firstvalue) * unit;
      o->labelangle = cmdvalue(s.firstvalue + 1) * 0.01745329f;
      break;
    }
  }
  char name[260] = {};
  bool lookup = false;
  if (haskey(KEY_STYLE)) {
    if (msgok()) {
      getkeypath(KEY_STYLE, name);
      lookup = msgok() && name[0] != '\0';
    }
  } else if (gwork->parsedcmd.cmdcode == VERB_PLOT || gwork->parsedcmd.cmdcode == VERB_MPLOT) {
    zview_tag* view = getcurview();
    if (msgok() && view != nullptr && view->stylename[0] != '\0') {
      std::memcpy(name, view->stylename, sizeof name - 1);
      lookup = true;
    }
  }
  if (lookup) {
    zplotstyle* style = nullptr;
    int id = 0;
    findpenmap(name, &style, &id);
    // The result is stored even when the lookup leaves it null, and viewstyle then falls back on
    // the view's own pen map.
    o->style = style;
  }
  // Derived from the flags toggled above, so it has to come after them.
  o->decorations = o->pathlabels || o->arrows || o->bigarccentres || o->endpoints || o->midpoints || o->screencentres;
}

// The length counts the ending null, so an emptied path has length 1; a length of 0 stays 0.
void cutsectionpath(const zplotoptions* options, char* path, int* length) {
  if (!options->fullpath && *length > 0) {
    path[0] = '\0';
    *length = 1;
  }
}

// The match ignores case. An unknown name yields the first style in the list, so the result is
// null only when the list is empty.
zplotstyle* findplotstylebyname(const char* name) {
  const char* wanted = name != nullptr && name[0] != '\0' ? name : "Plenor1";
  for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next)
    if (strncasecmp(s->name, wanted, kStyleNameSize) == 0) return s;
  return gwork->plotstylelist;
}
