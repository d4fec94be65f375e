// The follow services of the front end's drawing tool.
#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/follow.h"
#include "core/geom/primitives.h"
#include "core/geom/toolgeom.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

// The order is rising, so a search takes the smallest gap that yields a path and jumps no wider
// than it has to.
const float kFollowGaps[kFollowGapRungs] = {0.0254f, 0.0508f, 0.127f, 0.254f, 0.508f};

zfollowclasses gfollowclasses;

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxRuleCode = 272;

// A copy of the list offset by the distance; status 0 done, otherwise the
// list is the plain copy again (2) and *empty says the offset left nothing.
int offsetcopy(const zitem* path, float offset, int mode, zitem** current) {
  // The plain copy is put in place first, so a failed offset leaves a usable current list, status
  // 2 and any message still set. Failure is judged by an empty result or a message, not by the
  // return value of offsetanychain. path must be a separate list from *current, which is freed
  // before path is copied.
  idelitemlist_impl(current);
  *current = icopyitemlist_impl(path, nullptr);
  zitem* shown = icopyitemlist_impl(path, nullptr);
  offsetanychain(offset, mode, &shown);
  if (shown == nullptr || !msgok()) {
    idelitemlist_impl(&shown);
    return 2;
  }
  idelitemlist_impl(current);
  *current = shown;
  return 0;
}

void appendpiece(zitem* piece, zitem** path) {
  zitem* tail = nullptr;
  lastitem(*path, &tail);
  if (tail == nullptr) *path = piece;
  else tail->next = piece;
}

// A new drawn piece (straight or arc) joins the path; the current list
// becomes its offset copy.
int addpiece(zitem* item, float offset, int offsetmode, zitem** current, zitem** path, float* endangle) {
  // The type is applied before the item is linked in, so pieces already in the path keep theirs.
  // The path takes the item over and keeps it even when the offset fails and 2 is returned.
  applycurrenttype(item);
  *endangle = ifinishang_impl(&asline(item)->geom);
  appendpiece(item, path);
  return offsetcopy(*path, offset, offsetmode, current);
}

}  // namespace

void applycurrenttype(zitem* list) {
  zdoc_tag* doc = getcurdoc();
  const int16_t code = doc != nullptr ? doc->drawdefaults.linetype : 1;
  const int16_t pointage = doc != nullptr ? doc->drawdefaults.pointage : 2;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(i);
      b->typecode = code;
      b->pointage = pointage;
      b->flag = 0;
      continue;
    }
    if (i->type != ITEM_LINE) continue;
    zlineitem* l = asline(i);
    l->typecode = code;
    l->pointage = pointage;
    l->bridgeset = 0;
    bool bridged = false;
    // The range is tested before getrulekind is asked, and autobridging counts by its low byte
    // alone.
    if (doc != nullptr && code >= 0 && code <= kMaxRuleCode && getrulekind(code) == 1 &&
        (doc->bridging.autobridging & 0xff) != 0) {
      bool special15 = false;
      // A code from 41 to 79 is looked up in the document's types, and kind 15 gets no automatic
      // bridges. Whatever message the lookup leaves is cleared, so a type that is not found counts
      // as an ordinary one.
      if (code >= 41 && code <= 79) {
        const zruletype* rt = findruletype(doc, code);
        special15 = rt != nullptr && rt->kind == 15;
        clearmsg();
      }
      if (!special15) {
        resetitembridges(doc, i);
        bridged = true;
      }
    }
    if (!bridged) {
      setitembridges(nullptr, i);
      l->bridgekind = 0;
    }
  }
}

void addreplotareas(const zitem* list, zplothints* hints) {
  if (hints == nullptr) return;
  int count = 0;
  // A first pass counts the items and looks for an infinite construction line before a box is
  // added, since a full redraw makes the boxes pointless.
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_CONLINE && static_cast<const zconitem*>(i)->kind == 0) {
      hints->redrawall = 1;
      return;
    }
    ++count;
  }
  zboxnode* first = nullptr;   // long lists: the one box every extent goes into
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag e;
    if (i->type == ITEM_CONLINE) {
      const zconline con = conlineofitem(static_cast<const zconitem*>(i));
      zgeomline g{};
      icongeomline_impl(&con, &g);
      segmentextent(&g, &e);
    } else {
      iitemextent_impl(i, &e);
    }
    if (e.xmin >= UNSETEXTENT) continue;
    expandextent(&e, kTol, &e);
    if (hints->redrawall != 0) return;
    // Above 100 items the boxes are not compared with one another: 101 items share one growing
    // box, while 100 go through the overlap search below.
    if (count > 100) {
      if (first != nullptr) unionextent(&e, &first->box);
      else first = iaddplothintsextent_impl(hints, &e);
      continue;
    }
    zboxnode* hit = nullptr;
    for (zboxnode* b = hints->extents; b != nullptr && hit == nullptr; b = b->next)
      if (extentsoverlap(&b->box, &e)) hit = b;
    if (hit == nullptr) {
      iaddplothintsextent_impl(hints, &e);
      continue;
    }
    unionextent(&e, &hit->box);
    // The grown box may now touch others that were apart before, so merging repeats until a pass
    // joins nothing.
    bool merged = true;
    while (merged && hints->extents != nullptr) mergeboxlist(&hints->extents, &merged);
  }
}

void icalchints_impl(zplothints* hints, const zitem* list) { addreplotareas(list, hints); }

int idofollowpath_impl(zcoord_tag start, zcoord_tag end, float startangle, int mode, float offset,
                       int offsetmode, zitem** current, zitem** path, float* endangle) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  zseldata filter;
  iinitseldata_impl(&filter);
  if (view != nullptr) {
    idelseldata_impl(&filter);
    icopyseldata_impl(&view->viewfilter, &filter);
  }
  zenviron env{};
  if (view != nullptr) env = view->workenv;
  else if (doc != nullptr) env = doc->workenv;
  zitem* piece = nullptr;
  // The gap goes to the finder as an argument alone; unlike cmdmfollow, this leaves the followgap
  // of the settings untouched.
  for (float gap : kFollowGaps) {
    piece = gloopcalls.followpath(&env, &filter, start, startangle, end, mode, 0, gap);
    if (piece != nullptr || !msgok()) break;
  }
  idelseldata_impl(&filter);
  // On this return the path list, the current list and *endangle are still as the caller passed
  // them.
  if (piece == nullptr) {
    // A finder that failed outright leaves its code for the caller.
    gwork->followendangle = startangle;
    return 1;
  }
  // The path list changes only when every step succeeds.
  zitem* newpath = icopyitemlist_impl(*path, nullptr);
  appendpiece(piece, &newpath);
  // Retraces are sought over the joined path, so a new piece that runs back over an earlier one
  // can shorten it.
  gloopcalls.removeretraces(&newpath);
  if (!msgok()) {
    idelitemlist_impl(&newpath);
    return 1;
  }
  idelitemlist_impl(path);
  *path = newpath;
  *endangle = gwork->followendangle;
  idelitemlist_impl(current);
  *current = icopyitemlist_impl(*path, nullptr);
  // The current list already is the plain copy, so an offset of 0.005 or less in size ends here
  // with 0.
  if (std::fabs(offset) <= kTol) return 0;
  return offsetcopy(*path, offset, offsetmode, current);
}

int idofollowdirect_impl(zcoord_tag start, zcoord_tag end, float /*length*/, float offset, int offsetmode,
                         zitem** current, zitem** path, float* endangle) {
  zitem* item = newlineitem(&start, &end);
  return addpiece(item, offset, offsetmode, current, path, endangle);
}

int idofollowarc_impl(zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset, int offsetmode,
                      zitem** current, zitem** path, float* endangle) {
  zitem* item = newlineitem(&start, &end);
  arc3points(&start, &middle, &end, &asline(item)->geom);
  return addpiece(item, offset, offsetmode, current, path, endangle);
}

int ireplothints_impl(zplothints* hints, float offset, int offsetmode, zitem** current, const zitem* base) {
  // The areas of the old list have to be noted before offsetcopy frees it, or the place it covered
  // would be lost to the redraw.
  addreplotareas(*current, hints);
  if (hints != nullptr) hints->hintword3 = 1;
  if (offsetcopy(base, offset, offsetmode, current) != 0) {
    clearmsg();
    return 0;
  }
  return 1;
}
