// The verb AREa and its pieces.
#include <cmath>
#include <cstring>

#include "core/geom/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/loopcalls.h"
#include "core/geom/outlines.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"
#include "korvid/viewmarkers.h"

namespace {

// Measures an area for the current command and prints it or stores it in variables. cmdarea
// chooses the way: loops built from a tree of selected items, filled and stroked groups walked
// section by section, or one chain of outline items. Areas add up in document units and are
// divided by the squared unit scale once, at the end. Failures travel through the message state,
// so msgok is tested between steps. The shared command filter is set up before a chain or group
// measurement and reset after it.
constexpr float kTol = 0.005f;
constexpr int kFontReload = 32767;
constexpr int16_t kPlainFillCode = 99;

// Resets the command filter without losing the code of the command.
void resetfilter() {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  // A code that begins with a blank is not put back.
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
}

bool freevaluesgiven() {
  const zkeyslot& s = keyslot(kFreeValuesKey);
  // The key alone is not enough; it must carry at least one number or text.
  return haskey(kFreeValuesKey) && (s.valuecount > 0 || s.textcount > 0);
}

// What a walk through filled and stroked groups has collected.
struct zgroupstate {
  bool colour = false;
  int16_t wanted = 0;
  int depth = 0;             // sections open
  int groupdepth = -1;       // depth of the first group reference, -1 none
  int filldepth = -1;
  int strokedepth = -1;
  int fillnumber = 0;
  int strokenumber = 0;
  float width = 0.0f;
  // Set while lines are taken, because closegroup clears the two numbers before it adds the
  // stroke.
  bool half = false;
  zitem* fill = nullptr;
  zitem* filltail = nullptr;
  zitem* stroke = nullptr;
  zitem* stroketail = nullptr;
  float total = 0.0f;
};

// By example: stroke code 10 opens a fill and sets its number, 1 opens a stroke and sets the
// stroke number, 11 opens both but sets only the stroke number. Code 0 sets both numbers and opens
// nothing.
void opengroup(zgroupstate* g, const zsectionitem* ref) {
  const int cls = ref->typecode;
  if (cls < 1000 || cls > 1999) return;
  const int number = cls - 1000;
  if (cls >= 1001 && g->groupdepth < 0) g->groupdepth = g->depth;
  const int s = ref->include == 0 ? ref->u.sub.strokecode : 0;
  if (s < 1) {
    g->fillnumber = g->strokenumber = number;
  } else {
    if (s % 10 == 0) g->fillnumber = number;
    if (s % 10 > 0) g->strokenumber = number;
  }
  if (s > 9) g->filldepth = g->depth;
  if (s % 10 > 0) {
    g->strokedepth = g->depth;
    g->width = ref->u.sub.strokewidth;
  }
}

// Depths are noted before a section is entered and compared after it is left: a fill opened at
// depth 2 holds items at depth 3 and closes when the section end brings the depth back to 2.
void closegroup(zgroupstate* g) {
  const int d = g->depth;
  if (g->groupdepth >= 0 && d <= g->groupdepth) {
    g->fillnumber = g->strokenumber = 0;
    g->groupdepth = -1;
  }
  if (g->filldepth >= 0 && d <= g->filldepth) {
    g->total += calcchainarea(g->fill);
    idelitemlist_impl(&g->fill);
    g->filltail = nullptr;
    g->filldepth = -1;
  }
  if (g->strokedepth >= 0 && d <= g->strokedepth) {
    g->strokedepth = -1;
    if (g->stroke != nullptr) {
      const float part = listlength(g->stroke) * g->width;
      // When fill and stroke share a number, the inner half of the stroke already counts in the
      // fill: length 100 at width 2 adds 100, not 200.
      g->total += g->half ? part / 2.0f : part;
      idelitemlist_impl(&g->stroke);
      g->stroketail = nullptr;
    }
    g->half = false;
  }
}

// Takes ownership of the item: it ends up in the fill list, in the stroke list or deleted.
void takeline(zgroupstate* g, zitem* item) {
  bool infill = false;
  if (g->filldepth >= 0 && (!g->colour || g->fillnumber == g->wanted)) {
    appenditemtail(item, &g->fill, &g->filltail);
    infill = true;
  }
  if (g->strokedepth >= 0 && asline(item)->typecode != kPlainFillCode &&
      (!g->colour || g->strokenumber == g->wanted)) {
    // An item already linked into the fill list cannot stand in a second list, so the stroke gets
    // a copy.
    zitem* s = infill ? icopyitem_impl(item) : item;
    s->next = nullptr;
    appenditemtail(s, &g->stroke, &g->stroketail);
    if (g->groupdepth >= 0 && g->fillnumber == g->strokenumber) g->half = true;
    return;
  }
  if (!infill) ideleteitem_impl(&item);
}

}  // namespace

void sectionruleitems(zitemtree* section, zitem** list) {
  *list = nullptr;
  zitem* tail = nullptr;
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &s);
  zitem* it = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) appenditemtail(it, list, &tail);
    else ideleteitem_impl(&it);
  }
  // The search is handed over by address and may have become null during the walk; only a search
  // still open is ended.
  if (s != nullptr) endsearch(&s);
  // Finding nothing is reported only when no step failed before, so an earlier message is kept.
  if (msgok() && *list == nullptr) setmsg("WILNON");
}

void chainareacmd(float gap, float* area) {
  *area = 0.0f;
  zview_tag* view = getcurview();
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok()) {
    releasedocref(&env);
    return;
  }
  zcoord_tag lastpoint{};
  float lastangle = 0.0f;
  if (view != nullptr) {
    // Saved here and put back at the end, so that measuring leaves the view's last point and angle
    // as they were.
    lastpoint = view->lastpoint;
    lastangle = view->lastangle;
  }
  zitem* chain = nullptr;
  if (haskey(KEY_DN)) {
    sectionruleitems(env.node, &chain);
  } else {
    if (seldataallkinds(&commandfilter)) {
      clearselflags(&commandfilter);
      commandfilter.kindflags[SELF_STRAIGHT] = 1;
      commandfilter.kindflags[SELF_ARC] = 1;
    }
    chain = gloopcalls.selectionoutline(&env, &commandfilter, gap);
  }
  if (msgok()) *area = calcchainarea(chain);
  idelitemlist_impl(&chain);
  releasedocref(&env);
  if (view != nullptr) {
    view->lastpoint = lastpoint;
    view->lastangle = lastangle;
    updateviewcursor();
  }
}

void groupareas(float* area) {
  *area = 0.0f;
  zdoc_tag* doc = getcurdoc();
  // The font list is read afresh for drawing; the areas do not depend on it.
  if (doc != nullptr) releasefonttable(doc);
  getfont(doc, kFontReload);
  if (!msgok()) return;
  zgroupstate g;
  if (haskey(KEY_COLOR)) {
    g.colour = true;
    if (keyslot(KEY_COLOR).valuecount < 1) {
      setmsg("UIDMIS");
      return;
    }
    getkeycount(keyslot(KEY_COLOR).firstvalue, &g.wanted);
    if (!msgok()) return;
  }
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok()) {
    releasedocref(&env);
    return;
  }
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, &commandfilter, 1, &identitytrans, 1, &s);
  zitem* it = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_SECTION) {
      opengroup(&g, static_cast<const zsectionitem*>(it));
      ++g.depth;
      ideleteitem_impl(&it);
    } else if (it->type == ITEM_SECEND) {
      --g.depth;
      closegroup(&g);
      ideleteitem_impl(&it);
    } else if (it->type == ITEM_LINE) {
      takeline(&g, it);
    } else {
      ideleteitem_impl(&it);
    }
  }
  if (s != nullptr) endsearch(&s);
  // Sections still open at the end of the walk close with it.
  while (g.depth > 0) {
    --g.depth;
    closegroup(&g);
  }
  // At depth -1 the tests in closegroup hold for any noted depth, so a fill or stroke still marked
  // open is added here.
  g.depth = -1;
  closegroup(&g);
  idelitemlist_impl(&g.fill);
  idelitemlist_impl(&g.stroke);
  releasedocref(&env);
  if (msgok()) *area = g.total;
}

void cmdarea() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = getdocunitscale();
  const bool loopmode = haskey(KEY_SELECTION) || haskey(KEY_FILL);
  float gap = coresettings->followgap;
  if (haskey(KEY_GAP)) {
    getkeylength(KEY_GAP, unit, &gap);
    if (!msgok()) return;
    // A smaller gap is raised to the tolerance: 0 becomes 0.005.
    if (gap < kTol) gap = kTol;
  }
  float area = 0.0f, lessholes = 0.0f;
  int32_t errors = 0;
  if (loopmode) {
    zenviron env{};
    getcmdsection(&env, 0);
    zitemtree* tree = nullptr;
    if (msgok()) cmdselectedtree(&env, &tree);
    if (msgok()) {
      zitem* gaps = nullptr;
      // Modes 5 and 6 use the tree up.
      gloopcalls.buildloops(haskey(KEY_SELECTION) ? 6 : 5, gap, tree, &gaps, &area, &lessholes, &errors);
      tree = nullptr;
      idelitemlist_impl(&gaps);
    }
    // The tree is still set here only when an error kept buildloops from running.
    if (tree != nullptr) ideletetree_impl(&tree);
    releasedocref(&env);
  } else {
    initselfilter(doc, 0);
    if (msgok()) {
      if (freevaluesgiven() || haskey(KEY_COLOR)) groupareas(&area);
      else chainareacmd(gap, &area);
    }
    // Holes are not worked out separately on this path, so both results are equal and the error
    // count stays 0.
    lessholes = area;
    // Runs after a failure too, so the command's filter settings do not outlive it.
    resetfilter();
  }
  if (!msgok()) return;
  // The unit scale enters twice: with a scale of 10, an area of 500 becomes 5.
  area /= unit * unit;
  lessholes /= unit * unit;
  zparsedcmd& pc = gwork->parsedcmd;
  if (haskey(KEY_VARIABLE)) {
    definecmdvars(doc);
    const float values[3] = {area, lessholes, static_cast<float>(errors)};
    // Names are filled in the order area, area less holes, error count; two names get the first
    // two values, and a failing store ends the loop.
    for (int i = 0; i < 3 && i < pc.varnamecount && msgok(); ++i) setrealvar(doc, &pc.varnames[i], 1, values[i]);
    return;
  }
  outtext("Area = ");
  outreal(area, 1, unit);
  if (loopmode) {
    outtext("  Area-holes = ");
    outreal(lessholes, 1, unit);
  }
  if (errors > 0) outtext(" (follow loop error - try changing gap)");
  outline("");
}
