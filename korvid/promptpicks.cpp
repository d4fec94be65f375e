// The picks of PROmpt, its FROm pointer move, the pick-mark classes and the
// comparison of filters (see prompts.h).
#include <cmath>
#include <cstring>
#include <memory>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "core/graphics/highlight.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"
#include "korvid/prompts.h"
#include "korvid/refresh.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"

namespace {

// promptpixel divides plot coordinates by this and rounds, so 29 becomes pixel 100. Screen y
// counts down from the top: with a window 600 high, plot y 29 lands at 500.
constexpr float kPixel = 0.29f;
constexpr int kTab = 9;

// While set, it answers every pickitem call in place of the pointer device; readpick, and so the
// second corner of a window, still reads the device.
zpicksource gpicksource = nullptr;

float docunit() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
}

// A point read from the pointer device in world units; false at a TAB
// ("ZZEXIT") or when the read failed.
bool readpick(zcoord_tag* point) {
  char key[8];
  int16_t n = 0;
  bool ispick = false;
  readinputevent(1, kInputSelect, key, &n, &ispick, point);
  if (!msgok()) return false;
  // Any event that is not a pick ends the picking as TAB does, and a TAB ends it even when the
  // event is flagged as a pick. ZZEXIT is a signal rather than a failure: pickselectionanswer
  // clears it and answers with what was picked.
  if (!ispick || (n > 0 && key[0] == kTab)) {
    setmsg("ZZEXIT");
    return false;
  }
  return true;
}

bool sameitem(const zpickresult& a, const zpickresult& b) {
  return a.item != nullptr && b.item != nullptr && a.node == b.node && getitemnumber(a.item) == getitemnumber(b.item);
}

struct zresult {
  std::unique_ptr<zpickresult> r{new zpickresult{}};
  ~zresult() { clearpickresult(r.get()); }
};

// Item kinds followed into chains by CHAINTYPE and CHAIN: lines and Beziers.
bool chainable(const zitem* item) {
  const int t = item != nullptr ? static_cast<int>(item->type) : 0;
  return t == 1 || t == 11;
}

// Every item of the current view's working section that passes the view's
// filters and crosses the window, as a copy in top-level coordinates with
// its section path; section markers are passed over.
template <typename F>
void eachwindowitem(const zsize_tag& window, F&& visit) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zitem* probe = windowitemfromextent(&window);
  const zseldata* filter = view->pickfilter != nullptr ? view->pickfilter : &view->viewfilter;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* state = nullptr;
  startnearsearch(&view->workenv, probe, 0.005f, filter, 0, &identity, 1, &state);
  int count = 0;
  while (msgok() && state != nullptr) {
    zitem* item = nullptr;
    zsearch* live = nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != 0 && item->type != 2 && live != nullptr) {
      if (++count > kPickListMax) {
        setmsg("UIRERR");
      } else {
        char path[kAnswerMax + 1];
        pathfromworking(live, path, sizeof path);
        visit(item, path, static_cast<int>(std::strlen(path)));
      }
    }
    // The item is freed as soon as visit returns, so a visitor has to copy what it wants to keep.
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
  ideleteitem_impl(&probe);
}

bool inwindow(const zsize_tag& w, float x, float y) {
  return x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax;
}

}  // namespace

// ---------------------------------------------------------------- pointer

void promptpixel(zcoord_tag point, int32_t height, int32_t* x, int32_t* y) {
  *x = static_cast<int32_t>(point.x / kPixel + 0.5f);
  *y = height - static_cast<int32_t>(point.y / kPixel + 0.5f);
}

void promptfrom() {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zcoord_tag p{};
  getkeypoint(KEY_FROM, docunit(), &p);
  if (!msgok()) return;
  zcoord_tag plot{};
  transpoint(p.x, p.y, &view->disptrans1, &plot);
  const zscreenstate* s = viewscreenstate(view);
  int32_t x = 0, y = 0;
  promptpixel(plot, s != nullptr ? s->wnd.height : 0, &x, &y);
  setwarp(0, x, y);
}

// ---------------------------------------------------------------- classes

void excludepickclasses(zseldata* filter, zpickclasses* save) {
  *save = zpickclasses{};
  // Takes classes 798 and 799 out of the filter while picks are made, and notes in save how
  // restorepickclasses is to undo it. Without a class block there is no range to split, so a new
  // block is put in front that covers 0 to 797 and 800 upward.
  zselblock* block = findselblock(filter, SELK_CLASSES);
  if (block == nullptr) {
    block = allocselblock();
    block->kind = SELK_CLASSES;
    block->u.i.rangefrom = 0;
    block->u.i.rangeto = 797;
    zselblock* upper = allocselblock();
    upper->kind = SELK_CLASSES;
    upper->u.i.rangefrom = 800;
    upper->u.i.rangeto = kSelOpenEnd;
    block->nextrange = upper;
    block->nextblock = filter->blocks;
    filter->blocks = block;
    save->block = block;
    save->made = true;
    return;
  }
  for (zselblock* r = block; r != nullptr; r = r->nextrange) {
    // Finds the range that holds 798 and splits it: 0 to 900 becomes 0 to 797 and 800 to 900. If
    // no range holds it, save stays empty and the restore has nothing to do.
    if (r->u.i.rangefrom > 798 || r->u.i.rangeto < 798) continue;
    save->block = r;
    save->lower = r->u.i.rangefrom;
    save->upper = r->u.i.rangeto;
    save->split = true;
    // The part below 798 stays in this range, the part from 800 on follows.
    zselblock* upper = allocselblock();
    upper->kind = r->kind;
    upper->u.i.rangefrom = 800;
    upper->u.i.rangeto = r->u.i.rangeto;
    upper->nextrange = r->nextrange;
    r->nextrange = upper;
    r->u.i.rangeto = 797;
    return;
  }
}

// Undoes excludepickclasses and must be given the same filter. Save is emptied at the end, so a
// second call does nothing.
void restorepickclasses(zseldata* filter, zpickclasses* save) {
  if (save->block == nullptr) return;
  if (save->made) {
    zselblock** link = &filter->blocks;
    while (*link != nullptr && *link != save->block) link = &(*link)->nextblock;
    if (*link == save->block) {
      *link = save->block->nextblock;
      save->block->nextblock = nullptr;
      freeselranges(&save->block);
    }
  } else if (save->split) {
    zselblock* r = save->block;
    // This takes the range after r to be the one the split put there, so no range may be inserted
    // behind r in the meantime.
    zselblock* upper = r->nextrange;
    if (upper != nullptr) {
      r->nextrange = upper->nextrange;
      upper->nextrange = nullptr;
      freeselblock(&upper);
    }
    r->u.i.rangefrom = save->lower;
    r->u.i.rangeto = save->upper;
  }
  *save = zpickclasses{};
}

// Compares the blocks pairwise in list order, so the same blocks in another order count as
// different. A null filter equals one without blocks.
bool samefilterlists(const zseldata* a, const zseldata* b) {
  const zselblock* x = a != nullptr ? a->blocks : nullptr;
  const zselblock* y = b != nullptr ? b->blocks : nullptr;
  for (; x != nullptr && y != nullptr; x = x->nextblock, y = y->nextblock) {
    if (x->kind != y->kind) return false;
    const int k = x->kind;
    const bool shorts = (k >= 8 && k <= 11) || k == 21 || k == 35 || k == 36 || k == 38;
    const bool words = (k >= 14 && k <= 20) || k == 23 || k == 24 || k == 33 || k == 37 || (k >= 39 && k <= 44);
    if (shorts && (x->u.i.rangefrom != y->u.i.rangefrom || x->u.i.rangeto != y->u.i.rangeto)) return false;
    if (words && std::memcmp(&x->u.r, &y->u.r, sizeof x->u.r) != 0) return false;
  }
  return x == nullptr && y == nullptr;
}

// ---------------------------------------------------------------- picks

zpicksource setpicksource(zpicksource source) {
  const zpicksource old = gpicksource;
  gpicksource = source;
  return old;
}

// False has two meanings that callers tell apart with msgok: with no message set, nothing lay
// under the pick; with one, the pick was ended or failed. An installed source takes over before
// the view is looked at, so it can work without one.
bool pickitem(int mode, zpickresult* result, zcoord_tag* point) {
  clearpickresult(result);
  if (gpicksource != nullptr) return gpicksource(mode, result, point);
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UIPNOC");
    return false;
  }
  if (!readpick(point)) return false;
  // Dividing the tolerance by the scale keeps its size on the screen: a tolerance of 2 at scale 4
  // reaches 0.5 in world units. A scale that is not positive counts as 1, which avoids a division
  // by zero.
  const float scale = view->scale > 0.0f ? view->scale : 1.0f;
  const int found = finditemnear(&view->workenv, &view->viewfilter, *point, 0, 0, mode,
                                 gcmdoptions.cursortolerance / scale, result);
  return msgok() && found != 0 && result->item != nullptr;
}

// Keeps its own copy of the path, so the pick it came from can be cleared at once. Duplicates are
// kept; a caller that wants each item once checks first, as addpiecesources does.
bool zpicklist::add(const char* path, int pathlength, int number) {
  if (items.size() >= static_cast<size_t>(kPickListMax)) {
    setmsg("UIRERR");
    return false;
  }
  items.push_back({std::string(path, static_cast<size_t>(pathlength > 0 ? pathlength : 0)), number});
  return true;
}

// Joins the references with single blanks between them. When one no longer fits, UITLNG is set and
// the line keeps what was written before it. The line needs room for kAnswerMax characters and
// gets no closing zero.
void zpicklist::write(char* line, int* length) const {
  *length = 0;
  for (const entry& e : items) {
    if (*length > 0) {
      if (*length >= kAnswerMax) {
        setmsg("UITLNG");
        return;
      }
      line[(*length)++] = ' ';
    }
    char buffer[kAnswerMax + 1];
    int n = 0;
    appendparenlist(buffer, &n, e.path.data(), static_cast<int>(e.path.size()), e.number, 1);
    if (!msgok()) return;
    if (*length + n > kAnswerMax) {
      setmsg("UITLNG");
      return;
    }
    std::memcpy(line + *length, buffer, static_cast<size_t>(n));
    *length += n;
  }
}

void pickloopanswer(char* line, int* length) {
  *length = 0;
  iclearrefreshlists();
  zresult first, second;
  zcoord_tag p1{}, p2{};
  // A pick that finds no item ends the loop with the pick's own code: with
  // none the answer is empty and the prompt asks again.
  if (!pickitem(0, first.r.get(), &p1)) return;
  // The first pick shows as highlighted while the second is made.
  // A pick source may answer without an item: there is then nothing to show.
  if (zdoc_tag* doc = getcurdoc(); doc != nullptr && doc->displayed != 0) {
    if (zitem* shown = icopyitem_impl(first.r->item)) {
      highlightitems(shown);
      ideleteitem_impl(&shown);
    }
  }
  if (!pickitem(0, second.r.get(), &p2)) return;
  if (sameitem(*first.r, *second.r)) {
    setmsg("UIRERR");
    return;
  }
  // Each pick's place on its item, to a hundredth of the item.
  float f1 = 0.0f, f2 = 0.0f;
  icalcdivfac_impl(p1, first.r->item, 0.005f, &f1);
  if (msgok()) icalcdivfac_impl(p2, second.r->item, 0.005f, &f2);
  if (!msgok()) return;
  f1 = std::round(f1 * 100.0f) / 100.0f;
  f2 = std::round(f2 * 100.0f) / 100.0f;
  zpicklist loop;
  looptwopoints(*first.r, f1, *second.r, f2, &loop);
  // looptwopoints sets no message when neither direction reaches the second point; the empty list
  // is the sign, and it becomes an error here.
  if (msgok() && loop.items.empty()) setmsg("UIRERR");
  if (msgok()) loop.write(line, length);
}

// Gathers picks until a message ends the loop; there is no other way out. The classes stay
// excluded for all of it, so the loop is left by break and not by return, which would skip the
// restore.
void pickselectionanswer(char* line, int* length) {
  *length = 0;
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  zpickclasses classes;
  excludepickclasses(&view->viewfilter, &classes);
  const int mode = haskey(KEY_FILL) ? 3 : haskey(KEY_STROKE) ? 4 : haskey(KEY_GROUP) ? 1 : 0;
  const int chain = haskey(KEY_CHAINTYPE) ? 1 : haskey(KEY_CHAIN) ? 2 : 0;
  zpicklist picks;
  while (msgok()) {
    zresult r;
    zcoord_tag point{};
    const bool found = pickitem(mode, r.r.get(), &point);
    if (!msgok()) break;
    if (found && chain != 0 && chainable(r.r->item)) {
      pickchain(*r.r, chain, &picks);
    } else if (found) {
      picks.add(r.r->path, r.r->pathlen, getitemnumber(r.r->item));
    }
    if (msgis("CLASS0")) clearmsg();
    else if (found) continue;
    if (!msgok()) break;
    // Nothing under the pick: a window from there, or the outline round it.
    windowselect(point, mode == 3, &picks);
  }
  // TAB is the normal end. UIRERR is cleared as well, so when the list is full the items gathered
  // so far still become the answer; any other message stays and leaves the answer empty.
  if (msgis("ZZEXIT") || msgis("UIRERR")) clearmsg();
  restorepickclasses(&view->viewfilter, &classes);
  if (msgok()) picks.write(line, length);
}

// Sorts what crosses the window: items taken whole form the answer, and lines with just one end
// inside go to a second text variable as START or END with their reference.
void pickendsanswer(char* line, int* length) {
  *length = 0;
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  zcoord_tag a{}, b{};
  if (!readpick(&a) || !readpick(&b)) return;
  zsize_tag window{};
  extentofpoints(a, b, &window);
  zsize_tag grown{};
  // The ends are tested against a slightly larger window, so an end lying on the border is not
  // lost to rounding.
  expandextent(&window, 0.005f, &grown);
  zpicklist whole;
  std::string ends;
  eachwindowitem(window, [&](const zitem* item, const char* path, int pathlength) {
    const int number = getitemnumber(item);
    // Lines and arcs are tested by their ends.
    if (item->type == 1) {
      const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
      const bool s = inwindow(grown, g.startx, g.starty);
      const bool e = inwindow(grown, g.endx, g.endy);
      // Take a line from 5,5 to 20,5 and a window from 0,0 to 10,10: only the start is inside, so
      // it is written as START. With neither end inside, the line merely passes through and is
      // dropped; with both inside it is taken whole.
      if (!s && !e) return;
      if (s != e) {
        char ref[kAnswerMax + 1];
        int n = 0;
        appendparenlist(ref, &n, path, pathlength, number, 1);
        if (!ends.empty()) ends += ' ';
        ends += s ? "START" : "END";
        ends.append(ref, static_cast<size_t>(n));
        // Shown highlighted with the temporary display list.
        addrefreshitem(icopyitem_impl(item));
        return;
      }
    }
    whole.add(path, pathlength, number);
  });
  if (!msgok()) return;
  whole.write(line, length);
  const zparsedcmd& pc = gwork->parsedcmd;
  if (msgok() && pc.varnamecount >= 2) {
    if (ends.size() > static_cast<size_t>(kAnswerMax)) ends.resize(static_cast<size_t>(kAnswerMax));
    settextvar(doc, &pc.varnames[1], 1, ends.data(), static_cast<int>(ends.size()));
  }
}

// With fill, an outline round the point is tried first, and the window is asked for only if that
// gives nothing and sets no message. A TAB at the second corner adds nothing and leaves ZZEXIT to
// end the caller's loop.
void windowselect(zcoord_tag point, bool fill, zpicklist* picks) {
  if (fill && outlinepick(point, picks)) return;
  if (!msgok()) return;
  zcoord_tag corner{};
  if (!readpick(&corner)) return;
  zsize_tag window{};
  extentofpoints(point, corner, &window);
  eachwindowitem(window, [&](const zitem* item, const char* path, int pathlength) {
    if (msgok()) picks->add(path, pathlength, getitemnumber(item));
  });
}

namespace {

// The items of the design that pieces of a loop or path lie on, each once,
// added to the picks: pieces are copies, cut where items meet, so each is
// traced back by the item found at its midpoint.
void addpiecesources(const zitem* pieces, zpicklist* picks) {
  zview_tag* view = getcurview();
  // Duplicates are sought from here on only: two pieces of one line give one entry, but an item
  // picked earlier can be listed again.
  const size_t before = picks->items.size();
  for (const zitem* piece = pieces; piece != nullptr && msgok(); piece = piece->next) {
    zcoord_tag mid{};
    igetmidpt_impl(piece, &mid);
    auto found = std::make_unique<zpickresult>();
    const int hit = finditemnear(&view->workenv, &view->viewfilter, mid, 0, 0, 0, 0.01f, found.get());
    // A piece whose source can't be found is passed over and its message cleared, so that the
    // other pieces are still traced.
    if (!msgok() || hit == 0 || found->item == nullptr) {
      clearmsg();
      clearpickresult(found.get());
      continue;
    }
    const std::string path(found->path, static_cast<size_t>(found->pathlen > 0 ? found->pathlen : 0));
    const int number = getitemnumber(found->item);
    bool known = false;
    for (size_t i = before; i < picks->items.size() && !known; ++i)
      known = picks->items[i].number == number && picks->items[i].path == path;
    if (!known) picks->add(found->path, found->pathlen, number);
    clearpickresult(found.get());
  }
}

// Turns the fraction into a distance along the item: 0.25 of an item 80 long is 20.
bool pointonpick(zdoc_tag* doc, const zpickresult& pick, float fraction, zcurvepoint* out) {
  return pick.item != nullptr && pointtangentatdist(doc, pick.item, fraction * itemlength(pick.item), out);
}

}  // namespace

// True only if the outline added something to the picks. False with no message set lets
// windowselect go on to ask for a window.
bool outlinepick(zcoord_tag point, zpicklist* picks) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) {
    setmsg("UIPNOC");
    return false;
  }
  zholesec* loop = looparoundpointcore(doc, point, &view->viewfilter);
  if (!msgok() || loop == nullptr) {
    CleanUpHoleSecStruct_impl(&loop);
    return false;
  }
  const size_t before = picks->items.size();
  addpiecesources(loop->items, picks);
  CleanUpHoleSecStruct_impl(&loop);
  return msgok() && picks->items.size() > before;
}

void looptwopoints(const zpickresult& first, float fraction1, const zpickresult& second, float fraction2,
                   zpicklist* out) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  zcurvepoint a{}, b{};
  if (!pointonpick(doc, first, fraction1, &a) || !pointonpick(doc, second, fraction2, &b)) return;
  // The chain leaves the first point along its item, one way or the other:
  // the way that reaches the second point is taken.
  const float ahead = std::atan2(a.ty, a.tx);
  for (const float angle : {ahead, ahead + 3.14159265f}) {
    zcoord_tag start{a.x, a.y}, end{b.x, b.y};
    zitem* path = followpath(view->workenv, &view->viewfilter, &start, angle, &end, 2, 0, 0.005f);
    // A failure one way must not stop the other from being tried, so its message is cleared.
    if (!msgok()) {
      clearmsg();
      idelitemlist_impl(&path);
      continue;
    }
    zcoord_tag from{}, to{};
    if (path != nullptr) chainends(path, &from, &to);
    // The chain's end is compared with the second point before it is accepted: for a point at 10,0
    // an end at 10.005,0 will do and one at 10.5,0 will not.
    if (path != nullptr && std::fabs(to.x - b.x) < 0.01f && std::fabs(to.y - b.y) < 0.01f) {
      addpiecesources(path, out);
      idelitemlist_impl(&path);
      return;
    }
    idelitemlist_impl(&path);
  }
}

// Adds the chain through the picked item, item by item. Each entry gets the pick's own path, which
// is why chain parts in other nodes are passed over.
void pickchain(const zpickresult& pick, int mode, zpicklist* out) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || pick.item == nullptr || pick.node == nullptr) return;
  zenviron env;
  initenviron(doc, pick.node, &env);
  // CHAINTYPE keeps to the picked line's rule type, CHAIN takes any.
  zselitemref* chain = followchain(&env, pick.item, 1, mode == 1 ? 3 : 2);
  for (const zselitemref* r = chain; r != nullptr && msgok(); r = r->next) {
    if (r->env.node != pick.node) continue;
    // A range gives bounds, not the items in it, and numbers may be missing: 4 to 7 with items 4,
    // 5 and 7 adds three entries. A number outside the range ends the walk.
    for (const zitemrangenode* range = r->ranges; range != nullptr && msgok(); range = range->next)
      for (int n = nextitemnum(pick.node, range->from, nullptr); n >= range->from && n <= range->to && msgok();
           n = nextitemnumafter(pick.node, n, nullptr))
        out->add(pick.path, pick.pathlen, n);
  }
  idelselitemlst_impl(&chain);
}
