/*
 * Turns the references of the current command into lists of item copies, one list per
 * zcollectentry. Each reference is resolved to a section and a number range; a search then walks
 * the section, and its items are converted, dropped or appended to the chain held in
 * zcollectcontext. Keyword options are read before the search starts, because they choose the
 * search mode as well as the conversions. Errors travel in the shared message code: the steps test
 * msgok() and free what they hold, while at the outer level a code beginning with 'W' does not
 * stop the work.
 */
#include "core/lang/itemcollect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/curveconv.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/dimtext.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/redrawbox.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

// Upper end of an open range: a reference without an end runs to this number, and no reference at
// all means 0..30000.
constexpr int kLastNumber = 30000;
// Once the number given out reaches this value, collectitems stops advancing it.
constexpr int kNumberLimit = 29900;
constexpr float kDefaultGap = 0.0635f;
constexpr float kArcChordTolerance = 0.0508f;

// Options read from the keywords and the state of one walk.
struct zcollectcontext {
  zdoc_tag* doc = nullptr;
  const ztransform_tag* transform = nullptr;
  bool font = false, convkm5 = false, stretch = false, stroke = false, coord = false, join = false, keep = false;
  // While set, takeitem drops ITEM_CONLINE items. The value changes during the walk: collectitems
  // saves it at each section start and restores it at the section end.
  bool grouping = false;
  int bridges = 0;
  bool haswidth = false;
  float width = 0.0f;
  float gap = kDefaultGap;
  int mirrorkind = 0;  // JOIN under a pure mirror: 1 about a vertical, 2 a horizontal axis
  zcoord_tag mirrorpivot{};
  // Set only for a near search whose transform reverses orientation; it makes takeitem look at
  // notches and dimensions.
  bool mirrored = false;
  int charcount = 0;
  // Borrowed from the caller. joinataxis edits this section directly, so it must be the one being
  // searched.
  const zenviron* env = nullptr;
  // The result chain, owned by the walk until collectsectionitems passes it to the entry or frees
  // it.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zsearch* stream = nullptr;   // special rules waiting for their chain's end
};

// Relinks the nodes without copying, so the caller gives up the list. The successor is read before
// the link is cut, and a null list changes nothing.
void appenditems(zitem* list, zcollectcontext* c) {
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    if (c->tail != nullptr) c->tail->next = list;
    else c->head = list;
    c->tail = list;
    list = next;
  }
}

// The transform must already be in the context, since the JOIN test at the end reads it.
void readoptions(zcollectcontext* c) {
  c->font = haskey(KEY_FONT);
  c->convkm5 = haskey(KEY_CONVKM5);
  c->stretch = haskey(KEY_STRETCH);
  c->stroke = haskey(KEY_STROKE);
  c->coord = haskey(KEY_COORD);
  c->join = haskey(KEY_JOIN);
  c->keep = haskey(KEY_KEEP);
  c->grouping = haskey(KEY_REGROUP) || gwork->parsedcmd.cmdcode == VERB_GROUP || c->font;
  if (haskey(KEY_BRIDGES) && keyslot(KEY_BRIDGES).valuecount > 0) {
    int16_t n = 0;
    getkeycount(keyslot(KEY_BRIDGES).firstvalue, &n);
    c->bridges = n;
  }
  const float unit = getdocunitscale();
  if (msgok() && haskey(KEY_WIDTHS) && keyslot(KEY_WIDTHS).valuecount > 0) {
    getvaluelength(keyslot(KEY_WIDTHS).firstvalue, &c->width, unit);
    c->haswidth = true;
  }
  // GAP counts only together with CONVKM5; otherwise the default gap stays.
  if (msgok() && c->convkm5 && haskey(KEY_GAP)) getkeylength(KEY_GAP, unit, &c->gap);
  const ztransform_tag* t = c->transform;
  // Exact comparison is intended to admit only a mirror without rotation or scaling; any other
  // transform leaves mirrorkind 0 and JOIN then has no effect on lines.
  if (c->join && t != nullptr && t->m12 == 0.0f && t->m21 == 0.0f) {
    if (t->m11 == -1.0f && t->m22 == 1.0f) c->mirrorkind = 1;
    else if (t->m22 == -1.0f && t->m11 == 1.0f) c->mirrorkind = 2;
    // A mirror maps x to tx - x, so the axis lies where x = tx / 2: with tx = 8 it is x = 4. Only
    // the coordinate across the axis is used later.
    c->mirrorpivot = {t->tx * 0.5f, t->ty * 0.5f};
  }
}

// Compares only the coordinate across the axis. Any mirrorkind other than 1 is tested as
// horizontal, so callers check for 0 first.
bool onaxis(const zcollectcontext* c, zcoord_tag p) {
  return c->mirrorkind == 1 ? std::fabs(p.x - c->mirrorpivot.x) < 0.005f : std::fabs(p.y - c->mirrorpivot.y) < 0.005f;
}

// How a line or arc meets the mirror axis: 3 lying on it, 1 or 2 its start
// or end on it at a right angle, 0 otherwise.
int axisjoin(const zcollectcontext* c, const zlineitem* l) {
  const zcoord_tag s{l->geom.startx, l->geom.starty};
  const zcoord_tag e{l->geom.endx, l->geom.endy};
  const bool son = onaxis(c, s);
  const bool eon = onaxis(c, e);
  // A straight line (negative radius) on the axis is its own mirror image. An arc with both ends
  // there bulges to one side, so its image is a different arc and it is copied normally.
  if (son && eon) return l->geom.radius < 0.0f ? 3 : 0;
  if (son == eon) return 0;
  zcoord_tag at = son ? s : e;
  zcoord_tag dir{};
  itangentvec_impl(&l->geom, &at, &dir);
  const float across = c->mirrorkind == 1 ? std::fabs(dir.x) : std::fabs(dir.y);
  // For a unit tangent this allows about a quarter of a degree off the right angle. At a greater
  // slant the line and its image would form a corner and could not become one item.
  if (across <= 0.99999f) return 0;
  return son ? 1 : 2;
}

// The item of a line that meets the axis is changed in the section itself:
// its end on the axis moves to the mirror image of its other end.
void joinataxis(zcollectcontext* c, zitem* copy, int how) {
  // The number is the only link back to the original in the section, so it is read before the copy
  // is freed.
  const int number = ashdr(copy)->itemnum;
  ideleteitem_impl(&copy);
  // The original already covers its own image, so dropping the copy is enough.
  if (how == 3) return;
  zitemtree* node = nullptr;
  finditembynum(c->env->node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_LINE) return;
  // The section is saved before the geometry changes, so that undo gets the earlier state; if
  // saving fails, nothing is altered.
  undosavesection(c->doc, c->env->node);
  if (!msgok()) return;
  zlineitem* l = asline(node->item);
  const zcoord_tag other = how == 1 ? zcoord_tag{l->geom.endx, l->geom.endy} : zcoord_tag{l->geom.startx, l->geom.starty};
  zcoord_tag image = other;
  // Reflection about the pivot: with the axis at x = 5, an end at x = 2 gives 8.
  if (c->mirrorkind == 1) image.x = 2.0f * c->mirrorpivot.x - other.x;
  else image.y = 2.0f * c->mirrorpivot.y - other.y;
  setitemend(how == 1 ? 2 : 1, &image, node->item);
  if (!msgok()) return;
  // The node keeps its own extent, so it is recomputed from the changed line before the ancestors
  // are updated; the other order would pass up the old box.
  itemextent(c->doc, node->item, 0, &node->extent);
  updateancestors(node);
  undorecordenvitem(c->doc, c->env, ashdr(node->item)->itemnum);
}

// One item handed out by the search (not a section marker).
void takeitem(zcollectcontext* c, zitem* item) {
  // The item belongs to this function from here on: it is appended, replaced or freed, and the
  // caller must not use it afterwards.
  const int type = item->type;
  if (type == ITEM_CONLINE && c->grouping) {
    ideleteitem_impl(&item);
    return;
  }
  if (c->convkm5) {
    if (type == ITEM_IMAGE || type == ITEM_FILEWIN) {
      ideleteitem_impl(&item);
      return;
    }
    // Curves are replaced by their expansion and other items pass as they are, so that one loop
    // below handles both.
    zitem* lines = item;
    if (type == ITEM_BEZIER) {
      listexpandbeziers(item, c->gap, c->bridges, &lines);
      const int number = ashdr(item)->itemnum;
      ideleteitem_impl(&item);
      if (!msgok()) return;
      // The pieces take over the number of their curve, which was read before the curve was freed.
      for (zitem* l = lines; l != nullptr; l = l->next) {
        ashdr(l)->itemnum = static_cast<uint16_t>(number);
        // WIDTHS changes only lines that already carry a bridge: the record is copied out, its
        // width replaced, and the whole record set again.
        if (c->haswidth && l->type == ITEM_LINE && asline(l)->bridge != nullptr) {
          static zbridgedata rec;
          copybridgedata(asline(l)->bridgekind, asline(l)->bridge, &rec);
          rec.width = c->width;
          setitembridges(&rec, l);
        }
      }
    }
    while (lines != nullptr) {
      zitem* next = lines->next;
      lines->next = nullptr;
      if (lines->type == ITEM_LINE) {
        zitem* expanded = lines;
        zitem* last = nullptr;
        bool changed = false;
        // Made at the first line and kept for the whole walk, because a chain may run over several
        // items. collectitems flushes and ends it.
        if (c->stream == nullptr) c->stream = newdocsearchstate(c->doc, c->transform);
        expandspecialrule(c->doc, c->stream, 101, false, &expanded, &changed, false, nullptr, &last);
        // Neither the unprocessed remainder nor the current expansion is in the result chain yet,
        // so both are freed here.
        if (!msgok()) {
          idelitemlist_impl(&next);
          idelitemlist_impl(&expanded);
          return;
        }
        appenditems(expanded, c);
      } else {
        appenditems(lines, c);
      }
      lines = next;
    }
    return;
  }
  // A non-uniform transform need not turn an arc into an arc. The search has already applied the
  // transform, so it is taken back first and arcunderaffine then works from the original arc.
  if (c->stretch && type == ITEM_LINE && asline(item)->geom.radius >= 0.0f && c->transform != nullptr) {
    untransline(c->transform, asline(item));
    zitem* pieces = nullptr;
    arcunderaffine(c->transform, item, kArcChordTolerance, &pieces);
    const int number = ashdr(item)->itemnum;
    ideleteitem_impl(&item);
    if (!msgok() || pieces == nullptr) return;
    // One arc can yield several pieces; grouping them under the arc's number keeps them together
    // as one member.
    newgroupsection('A', number, number, &pieces);
    appenditems(pieces, c);
    return;
  }
  if (c->mirrorkind != 0 && type == ITEM_LINE) {
    const int how = axisjoin(c, asline(item));
    if (how != 0) {
      joinataxis(c, item, how);
      return;
    }
  } else if (c->mirrored) {
    // A notch cut to one hand keeps its hand in the mirror image only when
    // the line runs the other way.
    if (type == ITEM_LINE) {
      const zruletype* rule = findruletype(c->doc, ashdr(item)->typecode);
      if (rule != nullptr && rule->kind == RKIND_NOTCH && notchnegative(rule)) reverseitem(item);
    }
    if (type >= ITEM_DIM1 && type <= ITEM_DIM4 && c->transform != nullptr) {
      // Mirroring alone keeps lengths, so a dimension is refreshed only when the scale differs
      // from 1 by more than 0.0001.
      const float scale = iscalefact_impl(c->transform);
      if (std::fabs(scale - 1.0f) > 1e-4f) refreshdimension(c->doc, item);
      if (!msgok()) {
        ideleteitem_impl(&item);
        return;
      }
    }
  }
  appenditems(item, c);
}

// The walk over the items a search hands out, section markers included: the
// first is the searched section's own start marker.
void collectitems(zcollectcontext* c, zsearch* search, bool near, const zcollectnumbering* numbering,
                  int start, int step) {
  // One saved grouping flag per open section, so nested sections restore the right value as they
  // close.
  std::vector<bool> grouping;
  int depth = 0;
  int number = start;
  for (;;) {
    zitem* item = nullptr;
    if (near) nextnearitem(&search, &item);
    else nextsearchitem(&search, &item);
    // An item delivered together with a failure is still owned here and must be freed before
    // leaving.
    if (item == nullptr || !msgok()) {
      if (item != nullptr) ideleteitem_impl(&item);
      break;
    }
    // The searched section's own marker raises depth from 0 to 1, so only its direct items are
    // renumbered; those in deeper sections keep their numbers.
    if (numbering != nullptr && numbering->on && depth == 1 && item->type >= ITEM_LINE &&
        item->type <= ITEM_FILEWIN) {
      ashdr(item)->itemnum = static_cast<uint16_t>(number);
      // With start 29850 and step 100 the items get 29850, 29950, 29950 and so on: the second one
      // reaches the limit and the step becomes 0.
      if (number >= kNumberLimit) step = 0;
      number += step;
    }
    if (item->type == ITEM_SECTION) {
      zsectionitem* s = assection(item);
      grouping.push_back(c->grouping);
      // Inside sections of these two type codes nothing is dropped for grouping; the value pushed
      // above comes back at the end marker.
      if (s->typecode == 903 || s->typecode == 907) c->grouping = false;
      if (c->font && std::memcmp(s->name, "CHAR      ", 10) == 0 && s->itemnum == 1000) {
        char name[16];
        // The name field is ten bytes padded with blanks and has no terminator, so the text is
        // built in a separate buffer. The counter keeps the names distinct: CHAR1, CHAR2 and so
        // on.
        const int len = std::snprintf(name, sizeof name, "CHAR%d", ++c->charcount);
        std::memset(s->name, ' ', 10);
        std::memcpy(s->name, name, static_cast<size_t>(len < 10 ? len : 10));
      }
      ++depth;
      appenditems(item, c);
    } else if (item->type == ITEM_SECEND) {
      // An end marker without a matching start leaves the flag as it is.
      if (!grouping.empty()) {
        c->grouping = grouping.back();
        grouping.pop_back();
      }
      --depth;
      appenditems(item, c);
    } else {
      takeitem(c, item);
    }
  }
  if (search != nullptr) endsearch(&search);
  if (c->stream != nullptr) {
    // The chain still waiting ends with the last item.
    zitem* rest = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    if (msgok()) expandspecialrule(c->doc, c->stream, 101, false, &rest, &changed, false, nullptr, &last);
    if (msgok()) {
      appenditems(rest, c);
    } else {
      idelitemlist_impl(&rest);
    }
    endsearch(&c->stream);
  }
}

// Counts the numbers the list needs at its top level, a sub-section counting as one. Line,
// section, two lines, section end, line gives 3.
int directmembers(const zitem* list) {
  int n = 0;
  int depth = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (depth == 0 && i->type != ITEM_SECEND) ++n;
    if (i->type == ITEM_SECTION) ++depth;
    else if (i->type == ITEM_SECEND) --depth;
  }
  return n;
}

}  // namespace

void getrefrange(int reference, uint16_t* first, uint16_t* last) {
  if (reference <= 0) {
    *first = 0;
    *last = kLastNumber;
    return;
  }
  // Each reference owns two consecutive values, first and last: reference 1 uses offsets 0 and 1,
  // reference 2 uses 2 and 3. They are in units of 100 item numbers, so 12.34 becomes 1234 after
  // rounding; a last value of 1e10 or more marks an open end.
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const float a = cmdvalue(slot.firstvalue + 2 * reference - 2);
  const float b = cmdvalue(slot.firstvalue + 2 * reference - 1);
  *first = static_cast<uint16_t>(std::trunc(static_cast<double>(a) * 100.0 + 0.5));
  *last = b >= 1e10f ? kLastNumber : static_cast<uint16_t>(std::trunc(static_cast<double>(b) * 100.0 + 0.5));
}

void collectsectionitems(const zenviron* env, zcollectentry* entry, const zitem* window, bool nearmode,
                         const ztransform_tag* transform, const zcollectnumbering* numbering) {
  zcollectcontext c;
  c.doc = env->document != nullptr ? env->document : getcurdoc();
  c.env = env;
  c.transform = transform;
  // Collecting for a window ignores the command's keywords and keeps the defaults.
  if (window == nullptr) readoptions(&c);
  if (!msgok()) return;

  // Numbering start and step.
  zview_tag* view = getcurview();
  int start = view != nullptr ? view->curitem : (c.doc != nullptr ? c.doc->defcuritem : 100);
  int step = view != nullptr && view->itemstep > 0 ? view->itemstep : 100;
  zsearch* search = nullptr;
  bool near = true;
  if (window != nullptr) {
    zseldata drawn;
    iinitseldata_impl(&drawn);
    // All kinds are switched off first, so that just the drawn ones listed below are found.
    std::memset(drawn.kindflags, 0, sizeof drawn.kindflags);
    for (int k : {SELF_STRAIGHT, SELF_ARC, SELF_BEZIER, SELF_TEXT, SELF_DIMENSION, SELF_ARROW, SELF_FILL, SELF_STROKE})
      drawn.kindflags[k] = 1;
    startnearsearch(env, window, 0.005f, &drawn, 0, transform, 1, &search);
  } else if (nearmode) {
    startnearsearch(env, nullptr, 0.005f, nullptr, 0, transform, 1, &search);
    if (search != nullptr) {
      // Limits the near search to the number range of this entry.
      search->refcount = 1;
      search->reffrom[0] = entry->first;
      search->refto[0] = entry->last;
    }
    // A negative determinant means the transform reverses orientation: m11 = -1 and m22 = 1 give
    // -1, while a plain rotation gives 1.
    c.mirrored = transform != nullptr && transform->m11 * transform->m22 - transform->m12 * transform->m21 < 0.0f;
  } else {
    initselfilter(c.doc, 0);
    if (!msgok()) return;
    near = false;
    const int mode = c.coord ? 5 : 2;
    if (entry->reference > 0) {
      // The search of one reference walks that reference's range of its
      // section alone; the command's other references have entries of
      // their own.
      zselitemref* own = makeselitemrefrange(env, entry->first, entry->last);
      startsearch(env, &commandfilter, own, 1, transform, nullptr, mode, &search);
      // A started search takes over the reference list and is told so by this flag; if none was
      // started, the list is freed here.
      if (search != nullptr) search->ownsreferences = 1;
      else idelselitemlst_impl(&own);
    } else {
      startcmdsearch(env, &commandfilter, 1, transform, nullptr, mode, &search);
    }
    // STROKE takes stroked graphics as the outlines they paint.
    if (search != nullptr) search->outlineflag = c.stroke ? 1 : 0;
  }
  if (msgok() && search != nullptr) collectitems(&c, search, near, numbering, start, step);
  zitem* list = c.head;
  if (msgok()) cleancollecteditems(env, &list);
  if (msgok() && list != nullptr) {
    // The list normally opens with the searched section's own marker. With KEEP and number 1000
    // the section stays whole and takes the view's current number; otherwise both its markers are
    // removed as a pair, leaving the bare contents.
    const bool keepsection = c.keep && list->type == ITEM_SECTION && ashdr(list)->itemnum == 1000;
    if (keepsection && view != nullptr) {
      ashdr(list)->itemnum = view->curitem;
      view->curitem = static_cast<uint16_t>(view->curitem + view->itemstep);
    } else if (!keepsection && list->type == ITEM_SECTION) {
      delfirstitem(&list);
      dellastitem(&list);
    }
  }
  // Items that must fit between numbers in use and cannot are kept together
  // in a new sub-section.
  if (msgok() && list != nullptr && numbering != nullptr && numbering->on && numbering->high > 0) {
    int fit = 0;
    itemnumberstep(numbering->low, numbering->high, directmembers(list), 100, &fit);
    // Too little room is not an error here: as one sub-section the list needs a single number
    // instead of one per member. Other codes stay pending and the list is freed below.
    if (msgis("UILSPA")) {
      clearmsg();
      const int first = getitemnumber(list);
      newgroupsection('S', first, first, &list);
    }
  }
  if (!window && !nearmode) idelseldata_impl(&commandfilter);
  if (!msgok()) {
    // On failure the entry's own list is left as it was.
    idelitemlist_impl(&list);
    return;
  }
  iappitemlist_impl(list, &entry->items);
}

void collectrefitems(int reference, int mode, const ztransform_tag* transform, zcollectentry* entry,
                     const zcollectnumbering* numbering) {
  entry->reference = static_cast<int16_t>(reference);
  // Must be cleared first, since the collected items are appended to whatever the entry holds.
  entry->items = nullptr;
  getrefrange(reference, &entry->first, &entry->last);
  const int verb = gwork->parsedcmd.cmdcode;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zenviron env;
  if (mode == 2) {
    getkeysection(slot.firsttext + reference - 1, &env);
    if (!msgok()) return;
    zitem* tail = nullptr;
    int n = 0;
    // Mode 2 copies straight from the section tree without a search, so neither the keyword
    // options nor the transform apply.
    nextitemnum(env.node, entry->first, &n);
    while (msgok() && n <= entry->last && n <= kLastNumber) {
      zitem* copy = nullptr;
      copysectionitem(&env, n, &copy);
      if (!msgok()) break;
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      if (copy != nullptr) {
        copy->next = end;
        appenditemtail(copy, &entry->items, &tail);
      }
      appenditemtail(end, &entry->items, &tail);
      nextitemnum(env.node, n + 1, &n);
    }
  } else {
    if (reference == 0) {
      // Without a reference the command works on the current view's section, or on the document's
      // when no view is current.
      zview_tag* view = getcurview();
      zdoc_tag* doc = getcurdoc();
      if (view != nullptr) icopyenviron_impl(&view->workenv, &env);
      else if (doc != nullptr) icopyenviron_impl(&doc->workenv, &env);
      else setmsg("UWSCUR");
    } else {
      getkeysection(slot.firsttext + reference - 1, &env);
    }
    if (!msgok()) return;
    if (mode == 0 && env.depth > 0) setmsg("WILNON");
    // DELETE gets no copies, but its range is still marked for redrawing below.
    if (verb != VERB_DELETE) collectsectionitems(&env, entry, nullptr, mode == 3, transform, numbering);
  }
  if (!msgok() && gwork->messagecode[0] != 'W') return;
  // These verbs return before the undo and redraw steps that follow.
  if (verb == VERB_DUPLICATE || verb == VERB_COPYC || verb == VERB_COPYD || verb == VERB_GEOMTOOL) return;
  zdoc_tag* doc = env.document != nullptr ? env.document : getcurdoc();
  // A pending warning would make the msgok() tests below fail, so its six characters are set
  // aside. They are put back only if the steps in between raised no code of their own.
  const bool warned = gwork->messagecode[0] == 'W';
  char warning[6];
  std::memcpy(warning, gwork->messagecode, 6);
  if (warned) clearmsg();
  // GROUP's before-images belong in its own command record: the step opens
  // here, ahead of the handler, once there is something to group.
  if (verb == VERB_GROUP && doc != nullptr && doc->undo.undoon != 0 && entry->items != nullptr) {
    openundostep(doc);
    undorecorditems(doc, &env, entry->first, entry->last, true, true);
  }
  // Only a document shown by a front end is drawn again.
  if (msgok() && doc != nullptr && doc->displayed != 0) addredrawbox(&env, entry->first, entry->last);
  if (msgok() && warned) std::memcpy(gwork->messagecode, warning, 6);
}

void dropcollected(zcollectentry* entries, int count) {
  for (int i = 0; i < count; ++i) idelitemlist_impl(&entries[i].items);
}

void collectcmditems(int mode, const ztransform_tag* transform, int* count, zcollectentry* entries, int capacity,
                     const zcollectnumbering* numbering) {
  const int references = keyslot(kFreeValuesKey).textcount;
  *count = 0;
  // Without room for an entry the count stays 0 and nothing is collected; references beyond the
  // capacity are left out.
  if (capacity <= 0) return;
  if (references == 0) {
    collectrefitems(0, mode, transform, &entries[0], numbering);
    *count = 1;
  } else {
    for (int r = 1; r <= references && r <= capacity; ++r) {
      collectrefitems(r, mode, transform, &entries[r - 1], numbering);
      *count = r;
      // The count already includes the failing reference, so the cleanup below frees its partial
      // list as well. A warning lets the remaining references go on.
      if (!msgok() && gwork->messagecode[0] != 'W') break;
    }
  }
  if (!msgok() && gwork->messagecode[0] != 'W') {
    // A failure undoes the whole collection: if the second of three references fails, the first
    // two lists are freed and the count returns to 0, so the caller has nothing to drop.
    for (int i = 0; i < *count; ++i) idelitemlist_impl(&entries[i].items);
    *count = 0;
  }
}
