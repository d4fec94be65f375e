// TRIM to cutting items, TRIMP (partial trim) and the trim tool's query of
// the crossings around a picked point.
#include "core/cmds/trims.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Distance in coordinate units under which two points count as one. It is also the search distance
// for nearby items and the margin by which a crossing must clear the item's ends.
constexpr float kTol = 0.005f;

// A null item fails the test too, so a caller can pass the result of a read without checking it
// first. ITEM_LINE also covers arcs and circles, which are told apart by radius and sweep.
bool curveitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

float linelength(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f; }

// Copies of the items the references stand for (design coordinates).
zitem* referenceditems(const zselitemref* refs) {
  // Builds a list that the caller owns and frees with idelitemlist_impl. The copies don't depend
  // on refs, which can be freed straight afterwards.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zselitemref* e = refs; e != nullptr; e = e->next) {
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) {
      // A range whose upper number isn't above the lower one stands for a single item: from 300
      // and to 0 gives last 300, so the walk stops after 300.
      const int last = r->to > r->from ? r->to : r->from;
      for (int n = nextitemnum(e->env.node, r->from, nullptr); n <= last && n <= 30000;
           n = nextitemnumafter(e->env.node, n, nullptr)) {
        zitem* copy = nullptr;
        copysectionitem(&e->env, n, &copy);
        // An item that can't be copied is passed over and its message dropped, so one bad
        // reference doesn't spoil the rest of the cutters.
        if (!msgok()) {
          clearmsg();
          continue;
        }
        if (copy != nullptr) appenditemtail(copy, &head, &tail);
      }
    }
  }
  return head;
}

void readpointkey(int k, zcoord_tag* p) {
  // The slot holds the index of the key's first value and how many follow: with firstvalue 5 and
  // valuecount 2, x is read from value 5 and y from value 6. A coordinate that wasn't given passes
  // index 0.
  const zkeyslot& slot = keyslot(k);
  readvaluelength(k, slot.valuecount > 0 ? slot.firstvalue : 0, &p->x);
  readvaluelength(k, slot.valuecount > 1 ? slot.firstvalue + 1 : 0, &p->y);
}

// Works on a copy of the item: each cutter is intersected with the item's extended curve, one
// crossing parameter is chosen, and the copy is cut or lengthened to it before it replaces the
// original. Each exit before that point must free the copy.
void trimtocutters() {
  if (!haskey(KEY_ITEMREF) || keyitemcount(kFreeValuesKey) == 0) {
    setmsg("UIDMIS");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zitem* item = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(KEY_ITEMREF, 0, &item, &env, &number)) return;
  if (!curveitem(item)) {
    ideleteitem_impl(&item);
    setmsg("UILDAT");
    return;
  }
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    ideleteitem_impl(&item);
    return;
  }
  zitem* cutters = referenceditems(refs);
  idelselitemlst_impl(&refs);
  const bool reverse = haskey(KEY_REVERSE);
  bool found = false;
  float best = 0.0f;
  // Parameters run from 0 at the item's start to 1 at its end, and values outside that lie on its
  // extension. Normally the smallest t above 0 wins, with REVERSE the largest below 1. Crossings
  // at 0.3, 0.7 and 1.4 keep 0 to 0.3, or 0.7 to 1 with REVERSE; a lone crossing at 1.4 lengthens
  // the item instead. The 1e-6 margins stop a cutter touching the fixed end from leaving an item
  // of no length.
  for (zitem* c = cutters; c != nullptr; c = c->next) {
    if (!curveitem(c)) continue;
    // The item does not cut itself.
    if (c->type == ITEM_LINE && item->type == ITEM_LINE &&
        std::memcmp(&asline(c)->geom, &asline(item)->geom, sizeof(zgeomline)) == 0)
      continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitemsextended(item, c, &count, entries);
    for (int i = 0; i < count; ++i) {
      const float t = entries[i].t1;
      if (!reverse && t > 1e-6f && (!found || t < best)) {
        best = t;
        found = true;
      } else if (reverse && t < 1.0f - 1e-6f && (!found || t > best)) {
        best = t;
        found = true;
      }
    }
  }
  idelitemlist_impl(&cutters);
  // Messages left by the intersections are dropped here, so a trim that finds no crossing ends
  // quietly with the item unchanged.
  clearmsg();
  if (!found) {
    ideleteitem_impl(&item);
    return;
  }
  // The length has to be read before curvetoitem overwrites the item's geometry; the bridge
  // handling below compares against it.
  const float oldlength = linelength(item);
  zcurveseg seg{};
  itemgeom(item, &seg);
  if (reverse) curvetoitem(&seg, item, best, 1.0f);
  else curvetoitem(&seg, item, 0.0f, best);
  // Bridges are handled for lines and arcs only, as linelength gives 0 for a bezier. A line going
  // from 50 to 40 passes 2, or 3 with REVERSE; one growing to 60 passes 1; one going to 49.998 is
  // within kTol and passes nothing.
  if (item->type == ITEM_LINE) {
    const float newlength = asline(item)->geom.length;
    if (newlength < oldlength - kTol) placebridges(reverse ? 3 : 2, item, oldlength);
    else if (newlength > oldlength) placebridges(1, item, oldlength);
  }
  replaceitem(doc, &env, number, item);
}

}  // namespace

void cmdtrim() {
  // The undo step is opened before the keys are checked, so both forms of the command record their
  // changes in it.
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  if (haskey(KEY_LEFT) || haskey(KEY_RIGHT)) {
    if (haskey(KEY_REVERSE)) {
      setmsg("UIKCON");
      return;
    }
    trimagainstpath();
    return;
  }
  trimtocutters();
}

// TO moves the item's end and FROM its start. With both, the item keeps the piece from its start
// to TO and a copy keeps the piece from FROM to its end, so what lies between goes. A full circle
// can instead end up as a single arc.
void cmdtrimp() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  zitem* item = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &item, &env, &number)) return;
  if (!curveitem(item)) {
    ideleteitem_impl(&item);
    setmsg("UILDAT");
    return;
  }
  const bool to = haskey(KEY_TO), from = haskey(KEY_FROM);
  zcoord_tag top{}, fromp{};
  if (to) readpointkey(KEY_TO, &top);
  if (from) readpointkey(KEY_FROM, &fromp);
  // The missing-key message is set only when no earlier one stands, so an error from reading a
  // point is the one reported.
  if (msgok() && !to && !from) setmsg("UIDMIS");
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  if (!(to && from)) {
    if (from) setitemend(4, &fromp, item);
    else setitemend(3, &top, item);
    replaceitem(doc, &env, number, item);
    return;
  }
  // The copy must be taken while the item still has its full geometry, since each of the two is
  // cut from the whole.
  zitem* second = icopyitem_impl(item);
  setitemend(4, &fromp, second);
  // A circle is an ITEM_LINE with a radius and a sweep within 1e-4 of a full turn, in either
  // direction.
  const bool full = item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f &&
                    std::fabs(std::fabs(asline(item)->geom.sweep) - 6.2831853f) < 1e-4f;
  // On a closed circle the first piece starts where the second ends, so the two would meet there
  // and can be one arc. Giving ITEMREF keeps them as two items.
  zcoord_tag start{}, secondend{};
  itemstartpt(item, &start);
  itemendpt(second, &secondend);
  if (full && !haskey(KEY_ITEMREF) && std::fabs(start.x - secondend.x) < kTol &&
      std::fabs(start.y - secondend.y) < kTol) {
    ideleteitem_impl(&second);
    // The circle becomes the one arc from FROM round to TO.
    zgeomline& g = asline(item)->geom;
    const float r = g.radius;
    // FROM is taken by its direction from the centre, so it needn't lie on the circle: with centre
    // (0,0) and radius 10, FROM (20,0) gives the point (10,0). Start and end both move there
    // first, and setitemend then pulls the end back to TO.
    const float a = std::atan2(fromp.y - g.centrey, fromp.x - g.centrex);
    g.startx = g.endx = g.centrex + r * std::cos(a);
    g.starty = g.endy = g.centrey + r * std::sin(a);
    setitemend(3, &top, item);
    replaceitem(doc, &env, number, item);
    return;
  }
  setitemend(3, &top, item);
  // This also catches a failure from cutting the second piece. Nothing has been stored yet, so the
  // drawing stays as it was.
  if (!msgok()) {
    ideleteitem_impl(&item);
    ideleteitem_impl(&second);
    return;
  }
  // The item is handed over here and isn't freed afterwards, even on failure; only the second
  // piece still belongs to this function.
  replaceitem(doc, &env, number, item);
  if (!msgok()) {
    ideleteitem_impl(&second);
    return;
  }
  zitemtree* placed = additematcurrent(0, nullptr, second, 0, 0);
  // The undo record takes its environment from the node the piece was placed in, not from the
  // trimmed item's env.
  if (placed != nullptr && msgok()) {
    zenviron where{};
    initenviron(doc, placed, &where);
    undorecordenvitem(doc, &where, ashdr(second)->itemnum);
  }
}

// Turns the pick and every crossing into distances along the item, then keeps the nearest crossing
// on each side of the pick. The current document, the current view and the message code are saved
// on entry and put back at the end.
int igettrimpdata_impl(zdoc_tag* doc, zview_tag* view, const char* reftext, zcoord_tag pick, char* upper,
                       char* lower) {
  if (upper != nullptr) upper[0] = '\0';
  if (lower != nullptr) lower[0] = '\0';
  if (doc == nullptr || reftext == nullptr) return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  if (view != nullptr) setcurview(view);
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  int code = 0;
  zitem* item = nullptr;
  zenviron env{};
  char path[kRefTextSize];
  int number = 0;
  if (parseitemreftext(reftext, path, &number)) {
    copyitembypath(path, static_cast<int>(std::strlen(path)), number, &item, &env);
  }
  if (msgok() && curveitem(item)) {
    zcoord_tag nearest{};
    float p = 0.0f, sd = 0.0f;
    projpointitem(pick, item, &nearest, &p, &sd);
    // The length itself: the end of a closed circle projects onto its start.
    const float length = itemlength(item);
    // The items about the item, anywhere in the design the view shows;
    // crossings are numbered along each crossing item.
    struct zcrosser {
      zitem* item;
      std::string path;
    };
    std::vector<zcrosser> others;
    {
      zenviron top{};
      initenviron(doc, doc->rootsection, &top);
      zseldata filter;
      iinitseldata_impl(&filter);
      if (view != nullptr) icopyseldata_impl(&view->viewfilter, &filter);
      zsearch* state = nullptr;
      startnearsearch(&top, item, kTol, &filter, 1, nullptr, 1, &state);
      while (msgok() && state != nullptr) {
        zitem* found = nullptr;
        zsearch* live = nextnearitem(&state, &found);
        if (found == nullptr) break;
        // Both node and number must match, since an item in another section may carry the same
        // number and still be a real crossing.
        const bool itself = live != nullptr && live->environment.node == env.node && ashdr(found)->itemnum == number;
        if (itself || (found->type != ITEM_LINE && found->type != ITEM_BEZIER && found->type != ITEM_CONLINE)) {
          ideleteitem_impl(&found);
          continue;
        }
        char where[kRefTextSize];
        pathfromworking(live, where, static_cast<int>(sizeof where));
        // The link is cut because these items are freed one at a time after the crossings are
        // worked out.
        found->next = nullptr;
        others.push_back({found, where});
      }
      if (state != nullptr) endsearch(&state);
      idelseldata_impl(&filter);
    }
    clearmsg();
    // Both start outside the possible distances, so the first crossing on either side is accepted.
    float below = -1.0f, above = 1e30f;
    char belowtext[kRefTextSize] = "", abovetext[kRefTextSize] = "";
    int belowindex = 0, aboveindex = 0;
    for (const zcrosser& other : others) {
      zitem* o = other.item;
      zitem* cut = o;
      zitem* temp = nullptr;
      if (o->type == ITEM_CONLINE) {
        const zconline con = conlineofitem(ascon(o));
        zgeomline g{};
        icongeomline_impl(&con, &g);
        // Construction geometry of kind 0 is stretched to the item's extent plus 10 on each side,
        // so that it reaches right across: an item from x 0 to 50 gives a box from -10 to 60.
        if (con.kind == 0) {
          zsize_tag box{};
          iitemextent_impl(item, &box);
          box.xmin -= 10.0f;
          box.xmax += 10.0f;
          box.ymin -= 10.0f;
          box.ymax += 10.0f;
          extendlinetobox(&box, &g);
        }
        allocitem(&temp, ITEM_LINE);
        asline(temp)->geom = g;
        cut = temp;
      }
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      // The crossing item goes first because the index in the reference text counts along it, not
      // along the picked item.
      intitems(cut, item, kTol, &count, entries);
      int index = 0;
      // Successive entries at the same point count once and don't raise the index: (10,0),
      // (10.001,0) and (30,0) give indexes 1 and 2. The huge start value keeps the first entry
      // from matching.
      zcoord_tag lastpoint{1e30f, 1e30f};
      for (int i = 0; i < count; ++i) {
        if (std::fabs(entries[i].x - lastpoint.x) < kTol && std::fabs(entries[i].y - lastpoint.y) < kTol)
          continue;
        lastpoint = {entries[i].x, entries[i].y};
        ++index;
        zcoord_tag at{};
        float d = 0.0f, dist = 0.0f;
        projpointitem({entries[i].x, entries[i].y}, item, &at, &d, &dist);
        char ref[kRefTextSize];
        // A reference that does not fit would name another item when cut.
        if (std::snprintf(ref, sizeof ref, "(%s,%4.2f)", other.path.c_str(), ashdr(o)->itemnum / 100.0) >=
            static_cast<int>(sizeof ref))
          continue;
        // Crossings at the item's own ends are left out. With length 50 and the pick at 20,
        // distances 0, 12, 18, 35 and 50 give 18 below and 35 above.
        if (d < p && d > kTol && d > below) {
          below = d;
          belowindex = index;
          std::snprintf(belowtext, sizeof belowtext, "%s", ref);
        }
        if (d > p && d < length - kTol && d < above) {
          above = d;
          aboveindex = index;
          std::snprintf(abovetext, sizeof abovetext, "%s", ref);
        }
      }
      if (temp != nullptr) ideleteitem_impl(&temp);
    }
    for (zcrosser& other : others) ideleteitem_impl(&other.item);
    char own[kRefTextSize];
    if (std::snprintf(own, sizeof own, "(%s,%4.2f)", path, number / 100.0) >= static_cast<int>(sizeof own))
      own[0] = '\0';
    // Indexes count from 1, so 0 means that no crossing was found on that side.
    const bool haslower = belowindex > 0, hasupper = aboveindex > 0;
    const bool full = item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f &&
                      std::fabs(std::fabs(asline(item)->geom.sweep) - 6.2831853f) < 1e-4f;
    code = haslower && hasupper ? (full ? 5 : 3) : hasupper ? 2 : haslower ? 1 : 4;
    // Texts longer than the caller's buffer are cut to it.
    auto inter = [&](const char* other, int index, char* dest) {
      const std::string text = std::string("INTER(") + own + "," + other + "," + std::to_string(index) + ")";
      std::snprintf(dest, kRefTextSize, "%s", text.c_str());
    };
    if (hasupper && upper != nullptr) inter(abovetext, aboveindex, upper);
    if (haslower && lower != nullptr) inter(belowtext, belowindex, lower);
  }
  if (item != nullptr) ideleteitem_impl(&item);
  std::memcpy(gwork->messagecode, saved, 6);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return code;
}
