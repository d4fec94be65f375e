/*
 * Finds the panel around a point by searching to the right along a horizontal line and following
 * the closed loop at each crossing until one passes as a panel. igetfillpanelpoint_impl is the
 * core: a pass keeps the nearest crossing with its item and section path and hands it to
 * loopatpointon. cmdfillpanel goes through filledregionatpoint, which takes the outline from that
 * core, adds the lines inside it and forms loops, and the result is stored as a new item.
 * nearestpointref works apart from this and names the line nearest to a point. Failures travel in
 * the shared message state, so steps that tolerate one call clearmsg.
 */
#include "core/graphics/fillpanel.h"
#include "core/mfg/chainutils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/handlers.h"
#include "core/graphics/panellines.h"
#include "core/graphics/panelset.h"
#include "core/graphics/printitems.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "korvid/context.h"

namespace {

constexpr float kHalfPi = 1.5707963f;
// A damaged design cannot keep the search going for ever.
constexpr int kMaxPasses = 10000;

// Meant for text with two decimals, as "%4.2f" gives: at most two zeros go, and then a point left
// at the end. So "1.50" becomes "1.5", "1.00" becomes "1", and "10.00" stops at "10" because no
// third zero is looked at.
void trimzeros(char* text) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '0') text[--n] = '\0';
  if (n > 0 && text[n - 1] == '0') text[--n] = '\0';
  if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

// The caller releases the filter with idelseldata_impl. Mode 1 takes its kinds from the two range
// strings, the other modes from the category filter. The view's SELK_ITEMS block is copied last,
// in whichever mode.
void buildfilter(const zfillpanelrequest& r, zseldata* filter) {
  iinitseldata_impl(filter);
  if (r.filtermode == 1) {
    parsetypeset(filter, "0..2,7,10,14..16,18", "0..16,18..22,25..30,35..214,216..");
  } else {
    categorytypefilter(filter, 0);
    if (r.filtermode == 2) addoverlayfiltertypes(filter);
  }
  if (r.view != nullptr) copyselblockkind(&r.view->viewfilter, filter, SELK_ITEMS);
}

// One pass's search over the tree or the design near the horizontal line.
struct zfillsearch {
  zsearch* state = nullptr;
  // True while the item just returned is a copy that the loop in igetfillpanelpoint_impl must
  // delete; that loop sets it anew for each item.
  bool copies = false;
};

// With a tree, the search takes neither the filter nor the print item; both apply to the design
// only.
void startfillsearch(const zfillpanelrequest& r, const zseldata* filter, zitem* probe, zfillsearch* s) {
  if (r.tree != nullptr) {
    startnearsearchin(nullptr, r.tree, probe, 0.005f, nullptr, &s->state);
    s->copies = false;
    return;
  }
  zenviron env;
  initenviron(r.doc, r.doc->rootsection, &env);
  // Items are looked at where they lie; those of placed designs through a
  // copy in the design's coordinates (nextfill).
  s->copies = false;
  startnearsearch(&env, probe, 0.005f, filter, 0, nullptr, 0, &s->state);
  // The overlay list is put into the search after it has started, so this must happen before the
  // first nextnearitem call. A count of zero or less leaves the list empty and overlayactive at 0.
  if (s->state != nullptr && r.printitem >= 1) {
    int count = 0;
    getprintitemoverlay(r.doc, r.printitem, &s->state->overlay, &count);
    s->state->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    s->state->overlayactive = count > 0 ? 1 : 0;
  }
}

float loopdistance(zcoord_tag p, const zitem* loop) { return idistfromlines_impl(p, loop); }

// The test runs on a copy, because buildlooptree takes over the list it is given and the caller
// still needs its loop. The result is 2 when no tree could be built, and only 1 counts as inside.
bool inloop(const zitem* loop, zcoord_tag p, int* result) {
  zitem* copy = icopyitemlist_impl(loop, nullptr);
  zitemtree* t = nullptr;
  buildlooptree(&copy, &t);
  if (t == nullptr) {
    idelitemlist_impl(&copy);
    *result = 2;
    return false;
  }
  *result = pointinlooptest(p, t, 0.005f);
  ideletetree_impl(&t);
  return *result == 1;
}

// Whether a line, arc or Bezier of the section passes within 0.005.
bool onaline(zdoc_tag* doc, zitemtree* section, zcoord_tag p, const zseldata* filter) {
  const zsize_tag box{p.x - 0.005f, p.x + 0.005f, p.y - 0.005f, p.y + 0.005f};
  zitem* window = windowitemfromextent(&box);
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* state = nullptr;
  const bool copies = doc != nullptr;
  startnearsearch(&env, window, 0.005f, filter, 0, nullptr, copies ? 1 : 0, &state);
  bool on = false;
  zitem* it = nullptr;
  // The search runs to its end even after a hit, since the copies it hands out have to be deleted
  // here. Section markers are deleted whether or not copies were asked for.
  while (state != nullptr && nextnearitem(&state, &it) != nullptr && it != nullptr) {
    const bool marker = it->type == ITEM_SECTION || it->type == ITEM_SECEND;
    if (!on && (it->type == ITEM_LINE || it->type == ITEM_BEZIER) && pointnearitem(p, it, 0.005f)) on = true;
    if (copies || marker) ideleteitem_impl(&it);
  }
  if (state != nullptr) endsearch(&state);
  zitem* w = window;
  ideleteitem_impl(&w);
  // A message raised by the search is dropped, so that the caller sees only the answer.
  if (!msgok()) clearmsg();
  return on;
}

}  // namespace

void itemnumbertext(int number, char* text, int size) {
  std::snprintf(text, static_cast<size_t>(size), "%4.2f", number / 100.0);
  // "%4.2f" may pad with a blank for small numbers.
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  // The ranges overlap, hence memmove, and the extra byte carries the terminator along.
  if (lead > 0) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  trimzeros(text);
}

void fractiontext(float fraction, char* text, int size) {
  std::snprintf(text, static_cast<size_t>(size), "%7.5f", static_cast<double>(fraction));
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  if (lead > 0) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  // Zeros go only while more than two characters remain: "0.50000" becomes "0.5", while "0.00000"
  // stops at "0." and then loses its point, leaving "0".
  size_t n = std::strlen(text);
  while (n > 2 && text[n - 1] == '0') text[--n] = '\0';
  if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

// The path gets a leading colon only when it has none. Item number 150 gives "(:A,1.5)" for the
// path "A" as well as for ":A", and "(:,1.5)" for an empty path.
void panelitemreftext(const zitemtree* section, const zitem* item, char* text, int size) {
  char path[kMaxRefPath + 64] = "";
  appendsectionpath(0, section, nullptr, path, sizeof path);
  char num[32];
  itemnumbertext(getitemnumber(item), num, sizeof num);
  std::snprintf(text, static_cast<size_t>(size), "(%s%s,%s)", path[0] == ':' ? "" : ":", path, num);
}

// The text stays empty when the point has no foot on the item, so callers can test text[0]. In the
// DIV case the point is left as it came in.
void pointreftext(const char* itemref, const zitem* item, zcoord_tag* point, float reach, char* text, int size) {
  text[0] = '\0';
  const float m = itemlength(item);
  zcoord_tag foot{};
  float b = 0.0f, dist = 0.0f;
  if (!projpointitem(*point, item, &foot, &b, &dist)) return;
  zcoord_tag s{}, e{};
  chainends(item, &s, &e);
  // With length 10 and reach 4, a foot at 3 gives START, at 7 END and at 5 "DIV(...,0.50000)". The
  // half-length limit matters on short items: with length 4 and reach 3, a foot at 2.5 is within
  // reach of the start but past 2.005, so it goes to END.
  if (b < reach && b < 0.5f * m + 0.005f) {
    *point = s;
    std::snprintf(text, static_cast<size_t>(size), "START%s", itemref);
  } else if (b > m - reach) {
    *point = e;
    std::snprintf(text, static_cast<size_t>(size), "END%s", itemref);
  } else {
    std::snprintf(text, static_cast<size_t>(size), "DIV(%s,%7.5f)", itemref, m > 0.0f ? b / m : 0.0);
  }
}

zitem* loopatpoint(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || (doc == nullptr && tree == nullptr)) {
    setmsg("UINPTH");
    return nullptr;
  }
  return findclosedpath(doc, tree, point, filter);
}

// A tree wins over the document when both are given. The returned chain belongs to the caller.
zitem* loopatpointon(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter, int online) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    setmsg("UINPTH");
    return nullptr;
  }
  zenviron env;
  if (tree != nullptr) initenviron(nullptr, tree, &env);
  else if (doc != nullptr && doc->rootsection != nullptr) initenviron(doc, doc->rootsection, &env);
  else {
    setmsg("UINPTH");
    return nullptr;
  }
  zseldata all;
  iinitseldata_impl(&all);
  // From a point on a line the walk starts along that line; from a point
  // inside a panel it starts at the first line to the right.
  const bool on = online >= 0 ? online != 0
                              : onaline(tree != nullptr ? nullptr : doc, tree != nullptr ? tree : doc->rootsection,
                                        point, tree != nullptr ? nullptr : filter);
  const int mode = on ? 0 : 1;
  static const float gaps[4] = {0.127f, 1.5875f, 0.79375f, 0.0127f};
  zitem* chain = nullptr;
  // The gap values are tried in this order, not by size, and the first chain with enough area ends
  // the loop. A failed or thin attempt loses its message and its items before the next one, so
  // nothing carries over.
  for (float g : gaps) {
    zcoord_tag a = point, b = point;
    chain = followpath(env, filter != nullptr ? filter : &all, &a, kHalfPi, &b, 0, mode, g);
    if (!msgok()) {
      clearmsg();
      idelitemlist_impl(&chain);
    }
    // Area is held against length to turn down slivers. A 10 by 0.01 strip has 0.1 against 0.01 *
    // 20.02 = 0.2002 and is rejected; a 10 by 10 square has 100 against 0.4 and passes. Either
    // sign of area is accepted here, and igetfillpanelpoint_impl judges the sign.
    if (chain != nullptr && std::fabs(calcchainarea(chain)) >= 0.01f * listlength(chain)) break;
    idelitemlist_impl(&chain);
  }
  if (chain == nullptr) {
    setmsg("UINPTH");
    return nullptr;
  }
  mergeandclose(&chain, 0.005f, 0);
  if (!msgok()) clearmsg();
  return chain;
}

// Each pass takes the nearest crossing beyond x, follows the loop there, and either accepts it as
// the panel or moves x past it. The outline list is replaced on each pass, so after a return of 0
// it may still hold the last loop followed, which the caller has to delete.
int igetfillpanelpoint_impl(const zfillpanelrequest& r) {
  if (r.text != nullptr) r.text[0] = '\0';
  if (r.outlist != nullptr) idelitemlist_impl(r.outlist);
  if ((r.doc == nullptr || r.doc->rootsection == nullptr) && r.tree == nullptr) return 0;
  const zcoord_tag p = r.point;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9f || std::fabs(p.y) > 1e9f) return 0;
  // A crossing must lie beyond x + k. Normally that is more than 0.005 to the right, so a line
  // under the point is passed over; with countstart the limit lies 0.005 to the left, so such a
  // line counts.
  const float k = r.countstart ? -0.005f : 0.005f;
  zseldata filter;
  buildfilter(r, &filter);

  // The probe runs through p along x and serves all passes; only x moves between them.
  zitem* probe = nullptr;
  allocitem(&probe, ITEM_CONLINE);
  zconitem* con = ascon(probe);
  con->kind = 0;
  con->point = p;
  con->vector = {1.0f, 0.0f};

  float x = p.x;
  // The x of 1e11 stands for no crossing seen yet; the panel test below reads 5e10 and above that
  // way.
  zcoord_tag q{1e11f, 0.0f};
  bool first = true;
  bool prevlargecw = true;
  int result = 0;
  zitem* kept = nullptr;
  float keptparam = 0.0f;
  char keptpath[kMaxRefPath + 64] = "";
  bool pathtoolong = false;

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // The nearest crossing of the horizontal to the right of x.
    float best = 1e10f;
    zcoord_tag crossing{};
    idelitemlist_impl(&kept);
    zfillsearch s;
    startfillsearch(r, &filter, probe, &s);
    zitem* it = nullptr;
    while (s.state != nullptr && nextnearitem(&s.state, &it) != nullptr && it != nullptr) {
      // An item under a transform is copied before it is moved, so the design's own item keeps its
      // coordinates. The flag then has the copy deleted at the end of this step.
      if (s.state->environment.hastransform && (it->type == ITEM_LINE || it->type == ITEM_BEZIER)) {
        zitem* copy = icopyitem_impl(it);
        copy->next = nullptr;
        itranspitem_impl(&s.state->environment.transform, copy);
        it = copy;
        s.copies = true;
      } else {
        s.copies = false;
      }
      const bool line = it->type == ITEM_LINE, bezier = it->type == ITEM_BEZIER;
      if (line || bezier) {
        // The horizontal is cut to the item's extent plus 1 on either side, which is long enough
        // to meet the item wherever it crosses this height.
        zsize_tag e{};
        itemlistextent(it, &e);
        zlineitem* work = newlinexy(e.xmin - 1.0f, p.y, e.xmax + 1.0f, p.y);
        int16_t count = 0;
        intentry hits[kMaxIntEntries];
        intitems(work, it, 0.005f, &count, hits);
        zitem* w = work;
        ideleteitem_impl(&w);
        for (int h = 0; h < count && h < kMaxIntEntries; ++h) {
          // The negated form also skips a crossing that is not a number, and the strict comparison
          // keeps the first of two equal crossings.
          if (!(hits[h].x > x + k) || !(hits[h].x < best)) continue;
          best = hits[h].x;
          crossing = {hits[h].x, hits[h].y};
          keptparam = hits[h].t2;
          idelitemlist_impl(&kept);
          kept = icopyitem_impl(it);
          keptpath[0] = '\0';
          char path[1024] = "";
          getenvironpath(&s.state->environment, path, sizeof path);
          // The flag is set afresh with each nearer crossing, because only the item kept at the
          // end decides. The message therefore waits until the text is made.
          pathtoolong = std::strlen(path) > static_cast<size_t>(kMaxRefPath);
          if (!pathtoolong) std::memcpy(keptpath, path, std::strlen(path) + 1);
        }
      }
      if (s.copies) ideleteitem_impl(&it);
    }
    if (s.state != nullptr) endsearch(&s.state);
    if (!msgok()) clearmsg();
    if (kept == nullptr) break;
    // On a Bezier the crossing is moved to the nearest place on the expanded pieces, so that the
    // loop search starts from a point on them.
    if (kept->type == ITEM_BEZIER) {
      zitem* pieces = icopyitem_impl(kept);
      expandbeziers(r.doc, &pieces);
      float frac = 0.0f;
      zcoord_tag near = crossing;
      if (pieces != nullptr && nearestchainitem(pieces, crossing, &frac, &near) != nullptr) crossing = near;
      idelitemlist_impl(&pieces);
    }
    if (r.outpoint != nullptr) *r.outpoint = crossing;

    // The crossing lies on the kept item.
    zitem* loop = loopatpointon(r.doc, r.tree, crossing, r.tree != nullptr ? nullptr : &filter, 1);
    clearmsg();
    float a = 0.0f;
    // With no closed loop the item itself stands in with area 0. It cannot pass as a panel, and
    // the search moves on past its crossings.
    if (loop == nullptr) loop = icopyitem_impl(kept);
    else a = calcchainarea(loop);
    const float len = listlength(loop);
    const bool large = std::fabs(a) > 0.005f * len;
    // A panel needs positive area that is not thin: a 100 by 0.005 strip has 0.5 against about 1.0
    // and fails. Right after a large loop of negative area, a loop that passes within 0.005 of the
    // previous crossing is turned down too.
    const bool panel = a > 0.0f && large && (q.x >= 5e10f || !prevlargecw || loopdistance(q, loop) > 0.005f);
    prevlargecw = a < 0.0f && large;
    // This comes after the panel test because the test needs the crossing of the pass before.
    q = crossing;
    bool stop = false;
    if (panel) {
      // When the very first loop is the panel, the point counts as inside without a further test.
      // Once other loops have been passed, the point may lie outside the panel reached, so it is
      // tested against that loop.
      if (first) {
        result = 1;
      } else {
        inloop(loop, p, &result);
        if (result == 3) result = 2;
      }
      stop = true;
    } else {
      // On from the loop's rightmost crossing of the horizontal.
      float nx = x;
      for (zitem* i = loop; i != nullptr; i = i->next) {
        zsize_tag e{};
        itemlistextent(i, &e);
        zlineitem* work = newlinexy(e.xmin - 1.0f, p.y, e.xmax + 1.0f, p.y);
        int16_t count = 0;
        intentry hits[kMaxIntEntries];
        // The item is unlinked while it is intersected, so the hits come from it alone, and linked
        // again at once to keep the loop whole.
        zitem* one = i->next;
        i->next = nullptr;
        intitems(work, i, 0.005f, &count, hits);
        i->next = one;
        zitem* w = work;
        ideleteitem_impl(&w);
        for (int h = 0; h < count && h < kMaxIntEntries; ++h)
          if (hits[h].x > nx) nx = hits[h].x;
      }
      if (!(nx > x) || !(crossing.x > x)) nx = crossing.x > nx ? crossing.x : nx;
      // A loop that does not move the search on would repeat for ever.
      if (!(nx > x)) stop = true;
      // A loop crossed at 20 and 35 sets x to 35, so the next pass looks from its far side on.
      x = nx;
      // Dropping the kept item here means that text is written only when the search ended on a
      // panel.
      idelitemlist_impl(&kept);
      first = false;
    }
    if (r.outlist != nullptr) {
      idelitemlist_impl(r.outlist);
      *r.outlist = loop;
    } else {
      idelitemlist_impl(&loop);
    }
    if (stop) break;
  }
  if (kept != nullptr && r.text != nullptr) {
    if (pathtoolong) {
      setmsg("UITBUF");
      result = 0;
    } else {
      char num[32], frac[32];
      itemnumbertext(getitemnumber(kept), num, sizeof num);
      fractiontext(keptparam, frac, sizeof frac);
      // Path "A", item number 150 and parameter 0.25 give "DIV((:A,1.5),0.25)".
      const std::string t = std::string("DIV((") + (keptpath[0] == ':' ? "" : ":") + keptpath + "," + num + ")," + frac + ")";
      std::memcpy(r.text, t.c_str(), std::min<size_t>(t.size() + 1, kFillRefSize));
      r.text[kFillRefSize - 1] = '\0';
    }
  }
  idelitemlist_impl(&kept);
  ideleteitem_impl(&probe);
  idelseldata_impl(&filter);
  return result == 1 ? 1 : 0;
}

// Gets the outline, gathers the lines inside it, then forms loops from both. The caller owns the
// returned tree; on failure the partial results are deleted and a message is set.
zitemtree* filledregionatpoint(zdoc_tag* doc, zcoord_tag point, int) {
  zfillpanelrequest r;
  r.doc = doc;
  r.view = getcurview();
  r.point = point;
  r.filtermode = 1;
  char text[kFillRefSize];
  r.text = text;
  zitem* outline = nullptr;
  r.outlist = &outline;
  const int in = igetfillpanelpoint_impl(r);
  if (!msgok()) {
    idelitemlist_impl(&outline);
    return nullptr;
  }
  if (in != 1 || outline == nullptr) {
    idelitemlist_impl(&outline);
    setmsg("UINPTH");
    return nullptr;
  }
  // The lines lying wholly inside the panel take part as fills' edges.
  zitem* region = icopyitemlist_impl(outline, nullptr);
  zitemtree* outlinetree = nullptr;
  // The region was copied beforehand because the outline itself goes into this tree, which serves
  // only the inside tests below.
  buildlooptree(&outline, &outlinetree);
  zseldata filter;
  iinitseldata_impl(&filter);
  categorytypefilter(&filter, 0);
  zsize_tag box = outlinetree != nullptr ? outlinetree->extent : zsize_tag{};
  zitem* window = windowitemfromextent(&box);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, window, 0.005f, &filter, 0, nullptr, 1, &state);
  zitem* it = nullptr;
  zitem* tail = nullptr;
  lastitem(region, &tail);
  while (state != nullptr && nextnearitem(&state, &it) != nullptr && it != nullptr) {
    bool inside = false;
    if (it->type == ITEM_LINE && outlinetree != nullptr) {
      zcoord_tag a{}, b{};
      chainends(it, &a, &b);
      // Both ends must test as 1, so a line with one end elsewhere is left out.
      inside = pointinlooptest(a, outlinetree, 0.005f) == 1 && pointinlooptest(b, outlinetree, 0.005f) == 1;
    }
    if (inside) {
      asline(it)->typecode = 14;
      // A copy that passes moves into the region list as its new tail, so its own link is cut
      // first; the others are deleted at once.
      it->next = nullptr;
      appenditemtail(it, &region, &tail);
    } else {
      ideleteitem_impl(&it);
    }
  }
  if (state != nullptr) endsearch(&state);
  zitem* w = window;
  ideleteitem_impl(&w);
  idelseldata_impl(&filter);
  if (outlinetree != nullptr) ideletetree_impl(&outlinetree);
  // Messages from the search are dropped here, so that msgok below speaks only for the tree and
  // loop steps.
  clearmsg();
  zitemtree* tree = nullptr;
  treeadditems(doc, region, 0, &tree);
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  // This and the class step run only while no message is set, but the clean-up calls between and
  // after them run in either case.
  if (tree != nullptr && msgok()) formloops(7, 0.254f, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (tree != nullptr && msgok()) putloopclasses(tree, stroke, 7, 0, 0, &loops, count);
  CleanUpHoleSecStruct_impl(&loops);
  if (!msgok() || tree == nullptr) {
    if (tree != nullptr) ideletetree_impl(&tree);
    if (msgok()) setmsg("UINPTH");
    return nullptr;
  }
  return tree;
}

// Needs two free values for the point, then a current document and view; when one is lacking, a
// message ends the command before an item is added.
void cmdfillpanel() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc != nullptr) openundostep(doc);
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount < 2) {
    setmsg("UIDMIS");
    return;
  }
  const float f = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  zcoord_tag p{};
  getkeypoint(kFreeValuesKey, f, &p);
  if (!msgok()) return;
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const int colour = addcurrentcolor(doc);
  if (!msgok()) return;
  // For colours from 0 up this keeps the class between 1000 and 1999: colour 5 gives 1005 and
  // colour 2003 gives 1003.
  const int16_t cls = static_cast<int16_t>(1000 + colour % 1000);
  zitemtree* region = filledregionatpoint(doc, p, 0);
  if (region == nullptr) {
    if (msgok()) setmsg("UINPTH");
    return;
  }
  zitem* items = nullptr;
  // The items have to be gathered before the tree is released, since additematcurrent uses them
  // after it has gone.
  gettreeitems(region, &items);
  releasetree(&region);
  int number = 0;
  zitemtree* parent = additematcurrent(1, "FP", items, cls, 0, &number);
  if (parent == nullptr || !msgok()) return;
  zitemtree* node = nullptr;
  finditembynum(parent, number, &node);
  if (node == nullptr || node->header == nullptr) return;
  char name[48];
  char num[32];
  itemnumbertext(number, num, sizeof num);
  std::snprintf(name, sizeof name, "FP%s", num);
  // The name is written as ten characters, filled with blanks and without a terminator; a longer
  // one is cut. Number 1250 gives "FP12.5" and four blanks.
  std::memset(node->header->name, ' ', 10);
  std::memcpy(node->header->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  node->header->classcode = cls;
  node->header->stroke = 10;
  undorecordnode(doc, node);
  hintredrawall();
}

// The place returned in out is in the coordinates of the search, so its x is still flipped when
// mirror is set; the caller has to flip it back if needed. The text is empty whenever the return
// is false.
bool nearestpointref(zdoc_tag* doc, zview_tag* view, float reach, bool mirror, zcoord_tag point, char* text,
                     int size, zcoord_tag* out) {
  text[0] = '\0';
  if (doc == nullptr || doc->rootsection == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  if (mirror) point.x = -point.x;
  zseldata filter;
  panellinefilter(doc, view, &filter);
  // A reach of 4 gives a search box running 6.005 to each side of the point.
  const float h = 1.5f * reach + 0.005f;
  const zsize_tag box{point.x - h, point.x + h, point.y - h, point.y + h};
  zitem* window = windowitemfromextent(&box);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, window, 0.005f, &filter, 0, nullptr, 1, &state);
  zitem* best = nullptr;
  float bestdist = 1e10f;
  zcoord_tag foot{};
  char path[1024] = "";
  zitem* it = nullptr;
  while (state != nullptr && nextnearitem(&state, &it) != nullptr && it != nullptr) {
    zcoord_tag f{};
    float pos = 0.0f, d = 0.0f;
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && projpointitem(point, it, &f, &pos, &d) &&
        std::fabs(d) < bestdist) {
      // The search hands out copies and only the best survives: the old one is deleted, the new
      // one taken over, and the continue skips the deletion below. The path is read now because it
      // depends on where the search stands.
      bestdist = std::fabs(d);
      foot = f;
      ideleteitem_impl(&best);
      best = it;
      getenvironpath(&state->environment, path, sizeof path);
      continue;
    }
    ideleteitem_impl(&it);
  }
  if (state != nullptr) endsearch(&state);
  zitem* w = window;
  ideleteitem_impl(&w);
  idelseldata_impl(&filter);
  if (!msgok()) clearmsg();
  if (best == nullptr) return false;
  bool ok = false;
  if (std::strlen(path) > static_cast<size_t>(kMaxRefPath)) {
    setmsg("UITBUF");
  } else {
    char num[32];
    itemnumbertext(getitemnumber(best), num, sizeof num);
    const std::string ref = std::string("(") + (path[0] == ':' ? "" : ":") + path + "," + num + ")";
    pointreftext(ref.c_str(), best, &foot, reach, text, size);
    if (out != nullptr) *out = foot;
    ok = text[0] != '\0';
  }
  ideleteitem_impl(&best);
  return ok;
}

int igetfillpanelpoint2_impl(zdoc_tag* doc, zview_tag* view, const zpanelset* set, int printitem, zcoord_tag point,
                             char* text, zcoord_tag* outpoint, zitem** outlist) {
  zfillpanelrequest r;
  r.doc = doc;
  r.view = view;
  // When the set has neither tree, the request's tree stays null and the design is searched.
  if (set != nullptr) r.tree = set->overlaptree != nullptr ? set->overlaptree : set->tree;
  r.printitem = printitem;
  r.point = point;
  r.filtermode = 2;
  r.countstart = outlist != nullptr;
  r.text = text;
  r.outpoint = outpoint;
  r.outlist = outlist;
  return igetfillpanelpoint_impl(r);
}
