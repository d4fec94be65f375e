/*
 * Paints a section of a document, with its manufacturing overlays, on a screen, plot device or
 * EPSF channel. The command layer's paintsection picks a channel and hands over to the longer
 * paintsection, which sets the channel's second extent and the filter window; drawsectionitems
 * then draws the early overlays, walks the section's items, and adds later overlays, decorations
 * and labels. The redraw functions call drawsectionitems directly with a copy of the current
 * view's filter. Settings in gwork, gplot, the channel and the view are shared by these steps, so
 * the order of setting and resetting them matters. Failure travels through the message state:
 * steps test msgok() and are passed over once a message is set.
 */
#include "plot/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/counterholes.h"
#include "core/mfg/dieareas.h"
#include "core/mfg/striplayers.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/outstages.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimchains.h"
#include "core/style/dimdraw.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"
#include "korvid/viewmarkers.h"
#include "plot/channels.h"
#include "plot/epsfplot.h"
#include "plot/extents.h"
#include "plot/imageplot.h"
#include "plot/itemdraw.h"
#include "plot/markers.h"
#include "plot/mfgoverlays.h"
#include "plot/plotlists.h"
#include "plot/plotstate.h"
#include "plot/windowplot.h"

namespace {

// Added on each side of an extent in output units, so that an item lying exactly on the edge still
// counts as inside.
constexpr float kTol = 0.005f;
// Half the side of the box that stands for "no limit" when a channel does not clip.
constexpr float kWhole = 1e11f;

// Decides whether section codes 1000 to 1999 may choose a print pen. For a type 2 channel the
// device is asked; the answer starts at 0, so a device that leaves it untouched counts as not
// advanced.
bool advancedoutput(const zoutdevice* ch) {
  if (gwork->devicekind != 0) return true;
  if (ch->type == 1) return true;
  if (ch->type == 2 && ch->device != nullptr) {
    int16_t v = 0;
    plotdeviceinquireint(static_cast<zplotdevice*>(ch->device), 1001, &v);
    return v != 0;
  }
  return false;
}

// Overwrites the box of the first window block, or gives the filter a new block when it has none.
// Blocks further down the list stay as they are.
void setwindowbox(zseldata* filter, const zsize_tag& box) {
  if (filter->windows == nullptr) {
    zselblock* b = allocselblock();
    b->kind = SELK_WINDOW;
    b->nextblock = nullptr;
    b->nextrange = nullptr;
    filter->windows = b;
  }
  filter->windows->u.box = box;
}

// The result is built in a separate extent, so callers can write e = mapextent(t, e) and chain
// several transforms.
zsize_tag mapextent(const ztransform_tag* t, const zsize_tag& e) {
  zsize_tag out;
  itransextent_impl(t, &e, &out);
  return out;
}

// Takes an output extent back to design coordinates through the inverse, so the transform has to
// be invertible.
zsize_tag unmapextent(const ztransform_tag* t, const zsize_tag& e) {
  ztransform_tag inv;
  inverttrans(t->tx, t->ty, t->m11, t->m12, t->m21, t->m22, &inv);
  return mapextent(&inv, e);
}

// A manufacturing layer is shown when it exists and its number is among the
// filter's item numbers: the view's number block is the set of layers it
// shows. A section below the view's level drawn again walks without the
// block at its start, but the overlays drawn with it are still the view's.
bool layershown(zdoc_tag* doc, const zseldata* filter, const char* name) {
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  const zitemtree* layer = findsection(doc, doc->rootsection, name);
  // Drops any message the lookup leaves for a missing layer, which would otherwise stop the paint
  // at the next msgok() test.
  clearmsg();
  if (layer == nullptr) return false;
  // Without a filter every existing layer is shown. With one, only the layer's first item number
  // is tested.
  return filter == nullptr || selitemsallow(filter, layer->firstnum);
}

// Walks in progress; the outermost owns the dimension-line cache.
int gdimwalks = 0;

// The one area drawsectionitems is gathering; while it is open no other area starts. The lists own
// their items until they are plotted, handed to the clip group or freed after the walk.
struct zgroup {
  bool open = false;
  // 991 while a clip outline is gathered, 992 while that outline clips, 1000 to 1999 while a
  // filled section is gathered.
  int code = 0;
  int klass = 0;
  int colour = 0;
  int level = 0;            // the section level the group starts below
  zitem* fill = nullptr;
  zitem* hatch = nullptr;
  // A negative width is a flag: the outline is drawn as well as filled. It is raised to 0 before
  // it reaches the hatch plot.
  float width = 0;
};

}  // namespace

// Climbs from the node to just below top, then joins the names in reverse: "RT1" inside "RUBBER"
// inside top gives "RUBBER:RT1". A blank name ends the climb. Text that does not fit is cut at the
// end, and capacity must be at least 1 for the terminator. Returns the length without the
// terminator.
int sectionpathtext(const zitemtree* node, const zitemtree* top, char* out, int capacity) {
  std::vector<std::string> names;
  for (const zitemtree* n = node; n != nullptr && n != top && n->header != nullptr; n = n->header->parentnode) {
    std::string name(n->header->name, 10);
    // Names are ten characters, blank padded. For an all-blank name the search yields npos, and
    // npos + 1 wraps to 0, so the whole name is erased and the test below sees it empty.
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) break;
    names.push_back(name);
  }
  std::string text;
  for (auto it = names.rbegin(); it != names.rend(); ++it) text += (text.empty() ? "" : ":") + *it;
  const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1)));
  std::memcpy(out, text.data(), static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

// Narrows t in place. Extents that do not meet leave t inverted: 0..10 with 20..30 gives a minimum
// of 20 and a maximum of 10, so a caller has to read minimum above maximum as empty.
void intersectextent(const zsize_tag* e, zsize_tag* t) {
  t->xmin = std::fmax(t->xmin, e->xmin);
  t->xmax = std::fmin(t->xmax, e->xmax);
  t->ymin = std::fmax(t->ymin, e->ymin);
  t->ymax = std::fmin(t->ymax, e->ymax);
}

void initlinebatch(ztoolchain* chain) {
  if (chain == nullptr) return;
  idelitemlist_impl(&chain->items);
  // Matches no real rule number, so the next line starts a new chain.
  chain->rule = -1;
}

// The extent is in the filter's own design coordinates. An existing window is only narrowed,
// except for device kind 1, the screen, where each paint replaces the window left by the one
// before.
void clipfilterwindow(const zsize_tag* extent, zseldata* filter) {
  if (filter->windows != nullptr && gwork->devicekind != 1) intersectextent(extent, &filter->windows->u.box);
  else setwindowbox(filter, *extent);
}

// Takes an output extent, unlike clipfilterwindow, and replaces the first window whatever the
// device kind.
void setfilterwindow(const zsize_tag* extent, const ztransform_tag* transform, zseldata* filter) {
  setwindowbox(filter, unmapextent(transform, *extent));
}

// Runs in a fixed order: overlays that lie under the items, the walk itself, overlays that lie
// over them, then a second walk for decorations and one-up labels. Returns how many items the
// first walk handed out, section starts and ends included, or 0 when it did not get that far. The
// transform must not be null.
int drawsectionitems(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const zenviron* env, const zseldata* filter,
                     zselitemref* items, int startmode, const ztransform_tag* transform, const void* layers,
                     bool windowsearch, zplotoptions* options, bool skiplayers, int rulelabelmode, zitem** collected,
                     bool endmarker) {
  (void)collected;
  if (ch == nullptr || env == nullptr) return 0;
  // The decorations pass follows the options as they stand, however they
  // were set (the view's options, a command's display keywords).
  if (options != nullptr)
    options->decorations = options->pathlabels || options->arrows || options->bigarccentres || options->endpoints ||
                           options->midpoints || options->screencentres;
  // Kept because copying the options into the view further down can replace the view's style; it
  // is put back after the last step.
  zplotstyle* savedstyle = view != nullptr ? view->plot.options.style : nullptr;
  // The options' own style goes before the view's, and a highlight style, when set, replaces both.
  zplotstyle* style = options != nullptr && options->style != nullptr ? options->style : viewstyle(view);
  if (gwork->highlightdrawing && gplot.highlightstyle != nullptr) style = gplot.highlightstyle;
  const zsize_tag savedextent = ch->extent;
  // Each walk builds the dimension-line cache of its own environment (a walk
  // started inside another leaves the outer walk's cache alone).
  const bool dimowner = gdimwalks++ == 0;
  // The destructor runs on every return, so the walk count drops and the owner's cache is freed on
  // the early exits too.
  struct zdimwalk {
    zdoc_tag* doc;
    bool owner;
    ~zdimwalk() {
      --gdimwalks;
      if (owner) freedimlines(doc);
    }
  } dimwalk{env->document, dimowner};
  if (dimowner && env->document != nullptr)
    startdimensionpass(env, view != nullptr, !is3ddocument(env->document));
  if (view != nullptr && options != nullptr) view->uprighttext = options->upright;
  // Kinds 0 and 1 simply follow the channel type. A kind of 2 or more was set by a caller and must
  // survive.
  if (gwork->devicekind < 2) gwork->devicekind = ch->type == 0 ? 1 : 0;
  if (gwork->devicekind != 0 && options != nullptr && view != nullptr && gwork->devicekind == 1 &&
      &view->plot.options != options)
    view->plot.options = *options;
  // On the screen the view takes over the options of this paint, so code that reads them from the
  // view sees the same values. The address test leaves out the case where they are already the
  // view's own.
  const bool overlays = options != nullptr && !gwork->highlightdrawing;
  const bool mfgdoc = doc != nullptr && (doc->docmode == 3 || doc->docmode == 6);
  if (gwork->devicekind != 0 && overlays && msgok()) {
    if (options->dieoverlay && mfgdoc && layershown(doc, filter, "DIE")) {
      zsize_tag e = ch->extent;
      if (items != nullptr) {
        // A plot of named items shows the die holes among those items only.
        zsize_tag named{};
        refsextent(env, filter, items, transform, &named);
        // The overlap of the channel's extent and that of the named items; when they do not meet
        // it comes out inverted.
        e = {std::max(e.xmin, named.xmin), std::min(e.xmax, named.xmax), std::max(e.ymin, named.ymin),
             std::min(e.ymax, named.ymax)};
      } else {
        diearea(doc, nullptr, transform, &e);
      }
      drawdieholes(doc, view, ch, transform, &e);
      // Clears only the local pointer: the search below starts without the list, while
      // paintsection still holds the list and frees it.
      items = nullptr;
    }
    if (msgok() && options->stripoverlay && !skiplayers && buildstripregions(doc, view)) {
      drawstrippingregions(doc, view, ch, transform, &ch->extent2);
      items = nullptr;
    }
    if (msgok() && options->rulepathends && !skiplayers && layershown(doc, filter, "RULEPATH"))
      drawrulepathends(doc, view, ch, transform, &ch->extent);
  }
  // Rubber layers drawn before the walk, on the screen.
  const bool rubberstage = ch->type == 0 && overlays && !skiplayers;
  // Found once and used again after the walk, for the second rubber pass and the sheet counts.
  const bool rlayout = rubberstage && layershown(doc, filter, "RLAYOUT");
  // Which layers were drawn before the walk: RUBBER 1, RLAYOUT 2, RCOVER 4.
  int predrawn = 0;
  // The cover goes first, then the rubber, then the layout, so that each is drawn over the one
  // before. Each layer drawn leaves its bit for the walk to test.
  if (rubberstage && options->rubber1 && msgok()) {
    if (layershown(doc, filter, "RCOVER")) {
      drawrubberlayer(doc, view, ch, transform, options, 3);
      predrawn |= 4;
    }
    if (msgok() && layershown(doc, filter, "RUBBER")) {
      drawrubberlayer(doc, view, ch, transform, options, 1);
      predrawn |= 1;
    }
    if (msgok() && rlayout) {
      drawrubberlayer(doc, view, ch, transform, options, 2);
      predrawn |= 2;
    }
  }
  if (rubberstage && items == nullptr && msgok() && hascounterlayers(doc, view, 9) > 0)
    drawcounterdepths(doc, view, ch, transform, -1, options);
  if (overlays && view != nullptr && view->laserfills != nullptr && msgok())
    drawlasererrorfills(doc, view, ch, transform);
  if (overlays && view != nullptr && ch->type == 0 && view->plot.blanking != nullptr && msgok())
    drawblankingoverlay(doc, view, ch, transform);
  // A message from an overlay ends the paint before the search is started, so only the extent and
  // the upright flag need putting back.
  if (!msgok()) {
    ch->extent = savedextent;
    if (view != nullptr) view->uprighttext = 0;
    return 0;
  }
  zcounterchain counters{};
  // Outside the rule types 100 to 109, so the first channel item starts a new chain.
  counters.rule = -1;
  const bool counteroutline = options != nullptr && options->counteroutline;
  // A save goes on as a plot: code run from here on that tests the verb finds VERB_PLOT.
  if (gwork->parsedcmd.cmdcode == VERB_SAVE) gwork->parsedcmd.cmdcode = VERB_PLOT;
  zclipgroup group{};
  group.doc = doc;
  group.node = env->node;
  group.transform = *transform;
  const bool advanced = advancedoutput(ch);
  if (gplot.passtable != nullptr) initlinebatch(&gplot.toolchain);
  const float a = std::fabs(transform->m11), b = std::fabs(transform->m12);
  // True only for turns that are not quarter turns. At 90 degrees m11 is 0 and the first test
  // fails; at 45 degrees both parts are about 0.707 and both tests hold. Comparing with the sum
  // makes the result independent of the scale.
  const bool rotated = a > 1e-5f * (a + b) && b > 1e-5f * (a + b);
  if (options != nullptr) {
    options->rotated = rotated ? 1 : 0;
    options->layered = layers != nullptr ? 1 : 0;
  }
  zseldata copy;
  iinitseldata_impl(&copy);
  icopyseldata_impl(filter, &copy);
  // Only the copy loses its windows, so the walk is not limited by them while the caller's filter
  // stays whole for layershown and the second search.
  if (!windowsearch && copy.windows != nullptr) iremselblks_impl(&copy.windows);
  zsearch* s = nullptr;
  startsearch(env, &copy, items, startmode, transform, plotprocesschain(doc), 0, &s);
  idelseldata_impl(&copy);
  // A search that does not start means nothing to draw, not a failed paint, so its message is
  // cleared.
  if (s == nullptr) {
    clearmsg();
    ch->extent = savedextent;
    if (view != nullptr) view->uprighttext = 0;
    return 0;
  }
  s->bridgemode = options != nullptr && options->allbridges ? 2 : 1;
  // The view's nick-gap (1) and crease cut-return (2) displays: rules are cut
  // at their nicks and patterned rules split at their bridges, the end
  // bridges of creases with the cut return, unless every bridge is shown or
  // the paint is a highlight.
  const int bridgebits = options == nullptr || options->allbridges || gwork->highlightdrawing
                             ? 0
                             : (options->bridgeopt1 ? 1 : 0) | (options->bridgeopt2 ? 2 : 0);
  s->nickcut = static_cast<int16_t>(bridgebits);
  s->rulebridgemode = static_cast<uint8_t>(bridgebits);
  if (view != nullptr && view->plot.dialogopts[kPlotOptionNickStyle] != 0 && view->nickmarks.count > 0) {
    // The view's own table: the symbol designs it reads stay with the view.
    s->marknicks = 1;
    s->nickmarking = &view->nickmarks;
  }
  // Drawing changes no section while it walks: the walk may read ahead.
  s->readahead = 1;
  // EPSF start.
  if (ch->type == 1 && !skiplayers) {
    char description[261];
    openepsfoutput(getoutputfilename(), true, description);
    // The bounding box has to be written ahead of the drawing, so it comes from the section's
    // stored extent, taken through the environment's transform and then the output transform. An
    // inverted extent means an empty section and ends the output with a message.
    zsize_tag extent = env->node->extent;
    if (env->hastransform) extent = mapextent(&env->transform, extent);
    extent = mapextent(transform, extent);
    if (msgok()) {
      if (extent.xmin > extent.xmax) setmsg("WILNON");
      else writeepsfplot(ch->name, description, &extent);
    }
    gplot.epsfoutput = 1;
    // The search is ended at once, and the loop below is then passed over.
    if (!msgok()) endsearch(&s);
  }
  // Under a skew turn or with layers every item is clipped; otherwise only items on the screen
  // that the search reports as partly outside.
  const bool clipall = rotated || layers != nullptr;
  zgroup grp;
  int level = 0;
  // The level of the section whose colour holds the pen, -1 for none.
  int colourlevel = -1;
  int cliparealevel = -1;  // the level of the outermost open clip area (992)
  int rubberin = 0;
  bool haveend = false;
  zcoord_tag endpoint{};
  float endangle = 0;
  int count = 0;
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    // The item now belongs to this loop. Each branch has to delete it, link it into a list or pass
    // it to a drawing call that takes it over. The search pointer is passed by address and can
    // come back null.
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    ++count;
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      if (ch->type == 1) {
        // Called without an item, before the chain and path are ended, so that nothing pending
        // runs over into the next section's path.
        drawstyleditem(doc, view, ch, &group, false, s, nullptr, style, rulelabelmode, collected);
        flushepsfchain();
        endepsfpath();
      }
    }
    if (item->type == ITEM_SECTION) {
      const int code = ashdr(item)->typecode;
      ++level;
      // The walk hands out its start section first: the layers lie one
      // level below it.
      const int depth = level - 1;
      if (predrawn != 0 && (depth == 1 || depth == 2)) {
        // The pieces of the rubber layers drawn before the walk are not
        // drawn again.
        const char* name = assection(item)->name;
        // With whole set, the word must fill the name up to a blank, a terminator or the tenth
        // character, so "RUBBER" does not match "RUBBERX"; without it a prefix is enough, as "RT"
        // for "RT12". The length test comes first to keep the read inside the ten characters.
        auto named = [name](const char* word, bool whole) {
          const size_t n = std::strlen(word);
          return std::strncmp(name, word, n) == 0 && (!whole || n >= 10 || name[n] == ' ' || name[n] == '\0');
        };
        // Set anew at each section of depth 1, so the bit of one layer does not carry over to the
        // next.
        if (depth == 1)
          rubberin = named("RUBBER", true) ? 1 : named("RLAYOUT", true) ? 2 : named("RCOVER", true) ? 4 : 0;
        else if ((rubberin & predrawn & 1 && named("RT", false)) || (rubberin & predrawn & 4 && named("COVER", false)))
          skipsearchnode(s);
      }
      if (code == 992 && cliparealevel < 0) cliparealevel = level;
      if (code == 991 && !grp.open) {
        grp = zgroup{};
        grp.open = true;
        grp.code = 991;
        grp.klass = 10;
        grp.level = level;
      } else if (code >= 1000 && code <= 1999 && ch->type == kChannelScreen && !grp.open &&
                 !gwork->highlightdrawing && assection(item)->include == 0 &&
                 assection(item)->u.sub.strokecode >= 10) {
        // A filled graphic section (a hatch's background among them): its
        // outline is gathered and filled in its colour when the section
        // ends; a stroked one is drawn as well.
        grp = zgroup{};
        grp.open = true;
        grp.code = code;
        grp.colour = code - 1000;
        grp.level = level;
        // The last digit of the stroke code asks for the outline: code 1005 with stroke code 10 is
        // filled in colour 5 only, with 11 it is filled and stroked.
        grp.width = assection(item)->u.sub.strokecode % 10 != 0 ? -1.0f : 0.0f;
      } else if (code >= 1000 && code <= 1999) {
        const int colour = advanced ? code - 1000 : 0;
        // Only the outermost coloured section selects a pen; sections nested in it keep that pen
        // until it ends. Colour 0, from code 1000 or a plain device, changes nothing.
        if (colour > 0 && !grp.open && !gwork->highlightdrawing &&
            !(view != nullptr && view->plot.selstyleactive) && colourlevel < 0) {
          // Comes before the pen change, so that anything still pending is drawn in the pen it was
          // met under.
          drawstyleditem(doc, view, ch, &group, false, s, nullptr, style, rulelabelmode, collected);
          selectprintpen(doc, ch, colour);
          colourlevel = level;
        }
      }
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECEND) {
      drawstyleditem(doc, view, ch, &group, false, s, nullptr, style, rulelabelmode, collected);
      // The level is lowered only at the end of this branch, so it still equals the group's level
      // when the group's own section ends.
      if (grp.open && level <= grp.level) {
        if (grp.code == 991) {
          if (!gwork->highlightdrawing) {
            idelitemlist_impl(&group.path);
            // The gathered outline changes owner here: the group's path takes it, and grp.fill is
            // cleared below so that it is not freed twice.
            group.path = grp.fill;
            for (zitem* p = group.path; p != nullptr; p = p->next) ashdr(p)->typecode = 14;
            grp.fill = nullptr;
            group.active = 1;
            grp.code = 992;
            // If the outline section stood at level 3, the group now waits at level 2: items after
            // it and the ends of its sibling sections at level 3 leave the clip on, and the end of
            // the section at level 2 takes it off.
            grp.level = level - 1;  // stays open until the enclosing section ends
          } else {
            idelitemlist_impl(&grp.fill);
            grp.open = false;
          }
        } else if (grp.code == 992) {
          idelitemlist_impl(&group.path);
          group.active = 0;
          grp.open = false;
        } else {
          plotfilllist(doc, view, ch, grp.colour, style, &grp.fill);
          plothatchlist(doc, view, ch, grp.colour, style, grp.klass, std::fmax(grp.width, 0.0f), &grp.hatch);
          grp.open = false;
        }
      }
      if (cliparealevel >= 0 && level <= cliparealevel) cliparealevel = -1;
      // The same level test as for the group. The held pen changes and the selected pen are reset
      // together with the colour, since both belong to the section that has ended.
      if (colourlevel >= 0 && level <= colourlevel) {
        resetplotcolour(ch);
        gwork->penchangesheld = 0;
        gplot.penselected = 0;
        colourlevel = -1;
      }
      --level;
      ideleteitem_impl(&item);
      continue;
    }
    if (grp.open && grp.code >= 1000 && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
      // The original is linked into the fill list, so the stroke needs its own copy, made before
      // the link. Without a stroke nothing more is drawn of the item until the section ends.
      zitem* copy = grp.width < 0.0f ? icopyitem_impl(item) : nullptr;
      item->next = nullptr;
      appenditem(&grp.fill, item);
      if (copy == nullptr) continue;
      item = copy;
    }
    // Lines and curves of a clip section only form the outline and are not drawn. Those of type 98
    // are left out of it, and other kinds of item go on to be drawn.
    if (grp.open && grp.code == 991 && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
      if (ashdr(item)->typecode == 98) ideleteitem_impl(&item);
      else {
        item->next = nullptr;
        appenditem(&grp.fill, item);
      }
      continue;
    }
    // A highlight does not clip, so the pictures of a clip area would show
    // beyond its outline: they are left out of it.
    if (item->type == ITEM_IMAGE && cliparealevel >= 0 && gwork->highlightdrawing) {
      ideleteitem_impl(&item);
      continue;
    }
    if (endmarker && item->type == ITEM_LINE) {
      // Read before the item is drawn, because drawing takes it over. Each line or curve
      // overwrites the one before, so the last one walked sets the marker.
      const zgeomline& g = asline(item)->geom;
      haveend = true;
      endpoint = {g.endx, g.endy};
      if (g.radius > 0) {
        const float a2 = std::atan2(g.endy - g.centrey, g.endx - g.centrex);
        // The tangent is at right angles to the radius, on the side of the sweep. An arc about (0,
        // 0) ending at (1, 0) has a radius angle of 0, so it ends heading up (+90 degrees) with a
        // positive sweep and down with a negative one.
        endangle = a2 + (g.sweep >= 0 ? 1.5707964f : -1.5707964f);
      } else {
        endangle = std::atan2(g.endy - g.starty, g.endx - g.startx);
      }
    } else if (endmarker && item->type == ITEM_BEZIER) {
      // The end tangent runs from the last control point that differs
      // from the end.
      const zcoord_tag* p = asbezier(item)->p;
      haveend = true;
      endpoint = p[3];
      // When all four points coincide no direction is found and the angle of the item before
      // stays.
      for (int k = 2; k >= 0; --k)
        if (std::fabs(p[3].x - p[k].x) > 1e-6f || std::fabs(p[3].y - p[k].y) > 1e-6f) {
          endangle = std::atan2(p[3].y - p[k].y, p[3].x - p[k].x);
          break;
        }
    }
    if (counteroutline && (item->type == ITEM_LINE || item->type == ITEM_BEZIER) && ashdr(item)->typecode >= 100 &&
        ashdr(item)->typecode <= 109) {
      drawstyleditem(doc, view, ch, &group, false, s, nullptr, style, rulelabelmode, collected);
      // The chain takes the item over and draws it once the next item no longer continues it, so
      // it does not pass through the normal drawing below.
      drawcounterchannel(s, view, ch, style, item, &counters);
      continue;
    }
    const bool clip = clipall || (ch->type == 0 && s != nullptr && s->partlyoutside);
    drawstyleditem(doc, view, ch, &group, clip, s, item, style, rulelabelmode, collected);
  }
  // After a message the pending items are not drawn; the chain, the search and the lists are still
  // released below.
  if (msgok()) {
    drawstyleditem(doc, view, ch, &group, false, s, nullptr, style, rulelabelmode, collected);
    if (counteroutline) drawcounterchannel(s, view, ch, style, nullptr, &counters);
  }
  resetcounterchain(&counters);
  if (s != nullptr) endsearch(&s);
  // Reached when the walk stopped inside a coloured section, whose end would have reset the pen.
  if (colourlevel >= 0) {
    resetplotcolour(ch);
    gwork->penchangesheld = 0;
    gplot.penselected = 0;
  }
  idelitemlist_impl(&grp.fill);
  idelitemlist_impl(&grp.hatch);
  idelitemlist_impl(&group.path);
  freeimagecache(&group.images);
  if (rubberstage && msgok()) {
    // These go on after the walk so that they lie over the items already drawn.
    if (options->blankinggrid) drawblankinggrid(doc, view, ch, transform, 0, options, 3, 18);
    if (msgok() && options->rubber2) {
      if (layershown(doc, filter, "RUBBER"))
        drawrubberlayer2(doc, view, ch, transform, 0, options, 3, 18, 1);
      if (msgok() && rlayout) drawrubberlayer2(doc, view, ch, transform, 0, options, 3, 18, 2);
      if (msgok() && layershown(doc, filter, "RCOVER"))
        drawrubberlayer2(doc, view, ch, transform, 0, options, 3, 18, 3);
    }
    if (msgok() && rlayout) drawrubbersheetcounts(doc, view, ch, transform, options);
    if (msgok() && view != nullptr && view->plot.tempdims) drawtempdims(doc, view, ch, transform);
  }
  // Decorations of lines and curves, and the labels of one-ups.
  const bool labels = options != nullptr && (options->labelmode == 1 || options->labelmode == 2);
  if (msgok() && !gwork->highlightdrawing && options != nullptr && (options->decorations || labels)) {
    {
      const zsize_tag passextent = ch->extent;
      // For labels the channel's extent is widened to the whole section, while the extent before
      // widening is kept and handed to the label drawing. Inverted or infinite extents are
      // ignored, as they would spoil the result.
      if (labels && env->node != nullptr) {
        zsize_tag e = env->node->extent;
        if (env->hastransform) e = mapextent(&env->transform, e);
        e = mapextent(transform, e);
        if (e.xmin <= e.xmax && std::isfinite(e.xmin) && std::isfinite(e.xmax)) {
          ch->extent.xmin = std::fmin(ch->extent.xmin, e.xmin);
          ch->extent.xmax = std::fmax(ch->extent.xmax, e.xmax);
          ch->extent.ymin = std::fmin(ch->extent.ymin, e.ymin);
          ch->extent.ymax = std::fmax(ch->extent.ymax, e.ymax);
        }
      }
      zseldata second;
      iinitseldata_impl(&second);
      icopyseldata_impl(filter, &second);
      zsearch* d = nullptr;
      // The items the walk left out (layers not shown) get no decorations
      // or labels either.
      startsearch(env, &second, nullptr, startmode, transform, nullptr, 0, &d);
      idelseldata_impl(&second);
      if (d != nullptr) d->readahead = 1;
      while (d != nullptr && msgok()) {
        zitem* item = nullptr;
        nextsearchitem(&d, &item);
        if (item == nullptr) break;
        if (options->decorations && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
          const int code = itemplotcode(doc, item, style);
          char path[kPathTextSize];
          int length = 0;
          if (options->pathlabels) {
            // The path is counted from the view's working section; without a view it runs up to
            // the root.
            length = sectionpathtext(d->environment.node, view != nullptr ? view->workenv.node : nullptr, path,
                                     static_cast<int>(sizeof path));
            cutsectionpath(options, path, &length);
          }
          // Only the last two digits of the code are passed on, 141 as 41. The path buffer is
          // filled only when path labels are on, hence the null otherwise.
          drawdecorations(view, ch, options, item, options->pathlabels ? path : nullptr, length, code % 100);
        } else if (labels && item->type == ITEM_SECTION && assection(item)->include) {
          drawoneuplabel(doc, ch, filter, d, options, item, &passextent);
          // Only decorations need what lies inside a one-up.
          if (!options->decorations && d != nullptr) skipsearchnode(d);
        }
        ideleteitem_impl(&item);
      }
      if (d != nullptr) endsearch(&d);
      ch->extent = passextent;
    }
  }
  // Drawn after everything else so that it stays visible. No transform is given, as the walk
  // already delivered the point in output coordinates.
  if (endmarker && haveend && msgok()) plotmarker(view, ch, 1, endangle, endpoint, nullptr);
  if (ch->type == 0) flushpolyline();
  if (ch->type == 0 && !msgok()) saveplotmessage();
  if (view != nullptr) view->uprighttext = 0;
  gplot.epsfoutput = 0;
  gplot.printmanager = 0;
  ch->extent = savedextent;
  if (view != nullptr) view->plot.options.style = savedstyle;
  return count;
}

// Works out the limits, then draws the section, the collected rule labels and the markers in that
// order. The caller's filter can come back with a changed window. With plotcommand set the item
// list is taken over and freed at the end; otherwise it stays the caller's.
int paintsection(zview_tag* view, zoutdevice* ch, zenviron env, zseldata* filter, bool plotcommand,
                 zselitemref* items, const ztransform_tag* transform, const void* layers, zplotoptions* options,
                 bool endmarker) {
  if (ch == nullptr || filter == nullptr || transform == nullptr) return 0;
  ch->extent2 = ch->extent;
  if (gwork->devicekind < 2) gwork->devicekind = ch->type == 0 ? 1 : 0;
  zview_tag* cur = getcurview();
  // When the current view shows this very section in the running interface, its label settings
  // replace those passed in.
  if (cur != nullptr && options != nullptr && cur->dispenv.node == env.node && getguirunning() == 1) {
    options->labelmode = cur->plot.options.labelmode;
    options->labelsize = cur->plot.options.labelsize;
    options->labelangle = cur->plot.options.labelangle;
  }
  bool windowsearch = false;
  if (!gplot.tileplot) {
    if (gwork->devicekind == 0) {
      ch->extent2.xmin -= kTol;
      ch->extent2.xmax += kTol;
      ch->extent2.ymin -= kTol;
      ch->extent2.ymax += kTol;
    }
    // A clipping channel narrows the filter in design coordinates, which is why its extent is
    // mapped back first. EPSF and channels without the flag get a practically endless extent.
    if (ch->flags[1] != 0 && ch->type != 1) {
      const zsize_tag back = unmapextent(transform, ch->extent2);
      clipfilterwindow(&back, filter);
    } else {
      ch->extent2 = zsize_tag{-kWhole, kWhole, -kWhole, kWhole};
    }
  }
  gplot.batching = plotcommand && ch->type != 0 && haskey(KEY_OPTIONAL) ? 1 : 0;
  gplot.penselected = 0;
  bool markers = true;
  // A level limit of 1 shows no markers. A paint outside the plot command needs the cursor marker
  // option for either marker, the origin included; a plot command shows them unless it is an
  // update.
  if (filter->level == 1) markers = false;
  else if (!plotcommand) markers = getguirunning() == 1 && options != nullptr && options->cursormarker;
  else markers = !haskey(KEY_UPDATE);
  if (gwork->devicekind == 0 || gplot.tileplot) {
    if (filter->windows != nullptr) {
      // The window is taken to output units and widened before it narrows the second extent, so
      // the limits of the walk and of the channel agree.
      zsize_tag w = mapextent(transform, filter->windows->u.box);
      w = zsize_tag{w.xmin - kTol, w.xmax + kTol, w.ymin - kTol, w.ymax + kTol};
      intersectextent(&w, &ch->extent2);
      windowsearch = true;
    }
  } else if (plotcommand && haskey(KEY_UPDATE) && haskey(KEY_WINDOW)) {
    windowsearch = true;
  } else if (env.node != nullptr) {
    zsize_tag e = env.node->extent;
    if (env.hastransform) e = mapextent(&env.transform, e);
    e = mapextent(transform, e);
    const zsize_tag& c = ch->extent2;
    const float w = c.xmax - c.xmin, h = c.ymax - c.ymin;
    // On the screen the window limits the search only when the section reaches more than eight
    // channel sizes beyond an edge. For a channel from 0 to 100 that is below -800 or above 900.
    windowsearch = e.xmin < c.xmin - 8 * w || e.xmax > c.xmax + 8 * w || e.ymin < c.ymin - 8 * h ||
                   e.ymax > c.ymax + 8 * h;
  }
  int count = 0;
  zitem* labels = nullptr;
  const int labelmode = options != nullptr ? options->rulelabelmode : 0;
  if (msgok()) {
    count = drawsectionitems(env.document, view, ch, &env, filter, items, 1, transform, layers, windowsearch,
                             options, false, labelmode, labelmode != 0 ? &labels : nullptr, endmarker);
  }
  // The rule labels and their lines, in output coordinates already.
  if (env.document != nullptr && labels != nullptr && msgok()) {
    const ztransform_tag unit{0, 0, 1, 0, 0, 1};
    // Labels are collected only when the options ask for them, so options cannot be null here. The
    // list is given away with the call, hence the pointer is cleared after it.
    plotitemlist(env.document, view, ch, &unit, options->style != nullptr ? options->style : viewstyle(view), labels);
    labels = nullptr;
  }
  // Frees labels that a message kept from being plotted.
  idelitemlist_impl(&labels);
  if (msgok() && markers && options != nullptr) {
    if (options->originmarker) plotmarker(view, ch, 0, kNoMarkerAngle, {0, 0}, transform);
    if (options->cursormarker && layers == nullptr && view != nullptr) {
      // A moved cursor is brought up to date by its own routine instead of being plotted here, and
      // the flag is cleared so that the next paint plots it normally.
      if (view->plot.cursormoved) {
        updateviewcursor();
        view->plot.cursormoved = 0;
      } else {
        // The cursor stands in the working section: a paint of a section
        // that does not hold it shows no cursor.
        const zdoc_tag* cur = getcurdoc();
        if (cur != nullptr && environwithin(&env, &cur->workenv))
          plotmarker(view, ch, 1, view->plot.cursorangle, view->plot.cursor, transform);
      }
      options->cursor = view->plot.cursor;
      options->cursorangle = view->plot.cursorangle;
    }
    if (ch->type == 0) flushpolyline();
  }
  if (ch->type != 0) {
    // Lines held back for batching are sent before the flag drops.
    if (gplot.batching) flushplotbuffer(view, ch);
    gplot.batching = 0;
  }
  if (plotcommand) idelselitemlst_impl(&items);
  return count;
}

// Draws straight from the current view's settings, without the extents and markers that
// paintsection adds. The filter is a copy, so lowering its level leaves the view's own limit
// alone.
void redrawenviron(int depth, bool windowsearch, const zenviron* env) {
  zview_tag* view = getcurview();
  if (view == nullptr || env == nullptr) return;
  zseldata filter;
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view->viewfilter, &filter);
  // Depth 0 is a section holding the working one: what is drawn then is the
  // working section itself, at the view's own depth limit.
  if (depth < 1) depth = 1;
  // The first level counts as depth 1 and uses up nothing: a limit of 3 stays 3 at depth 1 and
  // becomes 2 at depth 2. A limit of 0 is left as it is.
  if (filter.level > 0) filter.level = static_cast<int16_t>(filter.level - (depth - 1));
  zoutdevice* ch = viewchannel(view);
  // The view's item numbers name what its own level shows (its layers): a
  // section below that level was let through already and keeps all it holds.
  const int startmode = depth <= 1 ? 1 : 0;
  drawsectionitems(getcurdoc(), view, ch, env, &filter, nullptr, startmode, &view->disptrans1, nullptr,
                   windowsearch, &view->plot.options, false, 0, nullptr, false);
  idelseldata_impl(&filter);
  flushpolyline();
}

void redrawenvmode(const zenviron* env, bool erase, int depth) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zoutdevice* ch = viewchannel(view);
  // The erase flag holds for this redraw alone. It is cleared afterwards so that later paints on
  // the same channel draw normally.
  ch->flags[0] = erase ? 1 : 0;
  redrawenviron(depth, false, env);
  ch->flags[0] = 0;
}

void redrawenvifvisible(const zenviron* env, bool erase) {
  const zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || (doc->loaded & 0xff) == 0 || view == nullptr || view->screenstate == nullptr ||
      view->screenstate->wnd.shown == 0 || env == nullptr)
    return;
  bool visible = false;
  int depth = 0;
  // A section holding the working one is drawn as far as the view shows it.
  zenviron shownin;
  // Starts as the given environment and may be changed by the relation call, so the copy is what
  // gets redrawn and the caller's stays untouched.
  icopyenviron_impl(env, &shownin);
  viewsectionrelation(env, &visible, &shownin, &depth);
  if (visible) redrawenvmode(&shownin, erase, depth);
}

// Puts a temporary number block at the head of the view's filter, redraws the working section
// through it and takes the block off again. The block must be unlinked before it is freed, or the
// view would keep a dangling pointer.
void redrawitem(int itemnumber, int second) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->screenstate == nullptr) return;
  view->screenstate->wnd.shown = 1;
  bool visible = false;
  viewsectionrelation(&view->workenv, &visible, nullptr, nullptr);
  if (!visible) return;
  zselblock* b = allocselblock();
  b->kind = SELK_ITEMS;
  b->nextrange = nullptr;
  b->u.i.rangefrom = static_cast<int16_t>(itemnumber);
  // A second number not above the first means a single item: (5, 0) gives 5 to 5, (5, 8) gives 5
  // to 8. Both have to fit 16 bits.
  b->u.i.rangeto = static_cast<int16_t>(second > itemnumber ? second : itemnumber);
  b->nextblock = view->viewfilter.blocks;
  view->viewfilter.blocks = b;
  redrawenviron(1, false, &view->workenv);
  view->viewfilter.blocks = b->nextblock;
  freeselblock(&b);
}

// ---- the command layer's plots

namespace {
// The items named for the next plots, owned here until setplotitems replaces them.
zselitemref* gplotitems = nullptr;
bool gplotprocess = false;
}  // namespace

void setplotprocess(bool on) { gplotprocess = on; }

// Builds a new chain on each call while processing is on; null makes the search hand out the items
// unprocessed.
zoutstage* plotprocesschain(zdoc_tag* doc) {
  if (!gplotprocess) return nullptr;
  zstageholder holder{};
  buildstages(doc, &holder, false);
  return holder.first;
}

// Takes the list over and frees the one held before, so the argument must not be the list already
// held. Null drops the selection.
void setplotitems(zselitemref* items) {
  idelselitemlst_impl(&gplotitems);
  gplotitems = items;
}

// A copy is needed because paintsection frees the list it is given in a plot command, while the
// held one must last for further plots.
zselitemref* plotitemscopy() {
  zselitemref* copy = nullptr;
  if (gplotitems != nullptr) copyselitemlist(gplotitems, &copy);
  return copy;
}

void paintsection(zenviron* env, zseldata* selection, const ztransform_tag* transform) {
  zview_tag* view = getcurview();
  // An open plot device goes before the view's screen channel; with neither there is nothing to
  // draw on and a message is set.
  zoutdevice* ch = gplot.devicechannel != nullptr ? gplot.devicechannel : view != nullptr ? viewchannel(view) : nullptr;
  if (ch == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  zplotoptions* options = view != nullptr ? &view->plot.options : nullptr;
  const int verb = gwork->parsedcmd.cmdcode;
  if ((verb == VERB_PLOT || verb == VERB_MPLOT) && (haskey(KEY_BITMAP) || gwork->devicekind == 2)) {
    // The plot command's off-screen forms: the small bitmap and metafiles.
    plottowindow(ch, *env, selection, transform, nullptr, options, false);
    return;
  }
  paintsection(view, ch, *env, selection, true, plotitemscopy(), transform, nullptr, options, false);
  if (ch->type == 0) flushpolyline();
}
