// The loop filters INSIDE, OUTSIDE, INLOOP, OUTLOOP and ADDLOOP: the items
// of each group are clipped by (or combined with) the closed loops of the
// clip environment and come out as numbered sections "F1", "F2" ... in one
// group of the stage's output.
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/style/fonts.h"
#include "core/style/groupsections.h"
#include "core/style/plotconvert.h"
#include "core/style/specialrules.h"
#include "core/geom/outputgeom.h"

namespace {

// Shared by the filters. setuploopfilter copies the section's lines, so a later change here
// reaches a filter only at its next setup.
zdoc_tag* gclipdoc = nullptr;
zitemtree* gclipsection = nullptr;

// State of one filter, held in the stage's data from setuploopfilter to freeloopfilter. Items
// gather in collected until a text, a group border or the end of the outermost section makes
// flushloopgroup use them up.
struct zloopfilter {
  zitem* collected = nullptr;
  zitem* tail = nullptr;
  int16_t depth = 0;
  // Depth of the section that opened the current group, or 0 outside a group; the group is over
  // once depth falls below it.
  int16_t groupdepth = 0;
  int16_t currentclass = 1000;
  int16_t groupclass = 1000;
  // The tens and the units are read apart: 10 or more combines the plain items with the clip
  // loops, and a units digit above 0 expands them as a group section. So 12 does both, 10 just the
  // first and 2 just the second.
  int16_t groupkind = 0;
  int16_t firstgroupdepth = 0;
  int16_t emitted = 0;
  uint8_t inrange = 1;
  uint8_t outeropen = 0;
  uint8_t expandoutside = 1;
  float groupvalue = 0.0f;
  zitem* clipitems = nullptr;  // copies of the clip section's items
  // The special-rule expansion's stream, so that a pattern runs on across
  // items; made on first use.
  zsearch* expansion = nullptr;
  // Starts inverted, minima above maxima, so that the first line's extent replaces it. Without
  // clip lines it overlaps nothing.
  zsize_tag clipextent{1e11f, -1e11f, 1e11f, -1e11f};
};

struct zloopcontext {
  zoutstage* stage;
  int mode;
  zloopfilter* rec;
  int16_t side;
  uint8_t inside;
};

// Modes 1 and 3 keep what lies inside and use side 0; mode 5 uses side 3 and the other modes side
// 2.
zloopcontext contextof(zoutstage* st, int mode) {
  zloopcontext c{st, mode, static_cast<zloopfilter*>(st->data), 0, 0};
  c.inside = mode == 1 || mode == 3 ? 1 : 0;
  c.side = static_cast<int16_t>(mode == 1 || mode == 3 ? 0 : mode == 5 ? 3 : 2);
  return c;
}

// Extents that merely share an edge do not overlap.
bool strictlyoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && a.xmax > b.xmin && a.ymin < b.ymax && a.ymax > b.ymin;
}

// Puts the list into the stage as a section of its own, so the caller must not use the list
// afterwards.
void emitloopsection(int cls, int kind, zitem* list, zloopcontext* c) {
  if (list == nullptr) return;
  zloopfilter* r = c->rec;
  if (!r->outeropen) {
    // Opened at the first result, so a filter that yields nothing leaves no empty group.
    // runloopfilter closes it when the outermost section ends.
    appendgroupbegin(c->stage, "          ");
    r->outeropen = 1;
  }
  ++r->emitted;
  zitem* s = newsectionitem();
  zsectionitem* si = assection(s);
  si->typecode = static_cast<int16_t>(cls);
  si->u.sub.strokecode = static_cast<int16_t>(kind);
  char name[16];
  // The name fills exactly ten places: number 12 gives F12 and seven spaces. The copy leaves out
  // the terminator.
  std::snprintf(name, sizeof name, "F%-9d", static_cast<int>(r->emitted));
  std::memcpy(si->name, name, 10);
  appendtolist(c->stage, s);
  appendtolist(c->stage, list);
  appendgroupend(c->stage);
}

void combinewithcliploops(zdoc_tag*, zitem* list, int cls, zloopcontext* c) {
  if (list == nullptr) return;
  zholesec* loops = nullptr;
  combineloops(c->rec->clipitems, nullptr, list, nullptr, c->side, &loops);
  if (!msgok()) clearmsg();
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    // A record may hold its items in a tree; they are taken out before the tree is released.
    if (l->tree != nullptr) {
      gettreeitems(l->tree, &items);
      releasetree(&l->tree);
    }
    // The items now go to the stage, so the record lets go of them before ikillhseclist_impl
    // disposes of the records.
    l->items = nullptr;
    emitloopsection(cls, 10, items, c);
  }
  ikillhseclist_impl(&loops);
}

// The list cut into runs between section items; each run is combined.
void combinesectionruns(zdoc_tag* doc, zitem* list, int cls, zloopcontext* c) {
  zitem* p = list;
  while (p != nullptr) {
    // Section begins and ends between runs are freed, as they have no place among the items to be
    // combined.
    while (p != nullptr && (p->type == ITEM_SECTION || p->type == ITEM_SECEND)) {
      zitem* next = p->next;
      p->next = nullptr;
      ideleteitem_impl(&p);
      p = next;
    }
    if (p == nullptr) break;
    zitem* runfirst = p;
    zitem* runlast = p;
    zitem* q = p->next;
    for (;;) {
      while (q != nullptr && q->type != ITEM_SECEND && q->type != ITEM_SECTION) {
        runlast = q;
        q = q->next;
      }
      // An end followed at once by the begin of an ordinary section: the
      // run goes on past both.
      if (q != nullptr && q->type == ITEM_SECEND && q->next != nullptr && q->next->type == ITEM_SECTION &&
          static_cast<zitemhdr*>(q->next)->typecode < 1000) {
        zitem* end = q;
        zitem* begin = q->next;
        q = begin->next;
        end->next = begin->next = nullptr;
        ideleteitem_impl(&end);
        ideleteitem_impl(&begin);
        // The end and begin are gone, so the run is linked straight to what followed them and the
        // scan goes on from there.
        runlast->next = q;
        continue;
      }
      break;
    }
    // The run is cut off before it is handed over; q already holds the rest of the list.
    runlast->next = nullptr;
    combinewithcliploops(doc, runfirst, cls, c);
    p = q;
  }
}

void flushloopgroup(zdoc_tag* doc, zloopcontext* c) {
  zloopfilter* r = c->rec;
  zitem* list = r->collected;
  // Cleared first, so the state is ready for new items whichever way the function leaves.
  r->collected = r->tail = nullptr;
  if (list == nullptr) return;
  if (!r->inrange) {
    idelitemlist_impl(&list);
    return;
  }
  // Outside a group the items are merely clipped and come out with class and kind 0.
  if (r->groupdepth == 0) {
    cliptoitemloops(r->clipitems, c->inside, 0, &list);
    if (!msgok()) clearmsg();
    emitloopsection(0, 0, list, c);
    return;
  }
  const int k = r->groupkind;
  zitem* kept = list;
  if (k >= 10) {
    kept = nullptr;
    // Combining uses up the originals, so a copy is made beforehand when the group must also be
    // expanded, as with kind 12.
    if (k % 10 > 0) {
      zitem* tail = nullptr;
      kept = icopyitemlist_impl(list, &tail);
    }
    combinewithcliploops(doc, list, r->currentclass, c);
  }
  if (k % 10 <= 0) {
    idelitemlist_impl(&kept);
    return;
  }
  // The items are put back between a section begin and end carrying the group's class, kind and
  // value, because expandgroupsections works on whole sections.
  zitem* wrapped = newsectionitem();
  zsectionitem* si = assection(wrapped);
  si->typecode = r->groupclass;
  si->u.sub.strokecode = static_cast<int16_t>(k % 10);
  si->u.sub.strokewidth = r->groupvalue;
  wrapped->next = kept;
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  iappitemlist_impl(end, &wrapped);
  expandgroupsections(&wrapped);
  if (!msgok()) {
    idelitemlist_impl(&wrapped);
    return;
  }
  combinesectionruns(doc, wrapped, r->groupclass, c);
}

// Uses up the text item. Without a font its plotted items go to the stage unclipped; with one,
// each is turned into outlines that are combined with the clip loops.
void loopfiltertext(zdoc_tag* doc, zview_tag* view, zitem* text, zfont* font, int cls, zloopcontext* c) {
  zitem* plots = nullptr;
  igetplottextitem_impl(doc, view, text, &plots);
  ideleteitem_impl(&text);
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&plots);
    return;
  }
  while (plots != nullptr) {
    zitem* p = plots;
    plots = p->next;
    p->next = nullptr;
    if (font == nullptr) {
      appendtolist(c->stage, p);
      continue;
    }
    zitem* outlines = nullptr;
    textoutlines(doc, nullptr, font, false, p, false, &outlines);
    if (!msgok()) clearmsg();
    combinesectionruns(doc, outlines, cls, c);
  }
}

// An item (or, with none, what the stream still holds) through the
// special-rule expansion; what stands in its place.
zitem* expand(zdoc_tag* doc, zloopfilter* r, zitem* item) {
  // With no stream yet there is nothing held back, so a call without an item need not make one.
  if (r->expansion == nullptr) {
    if (item == nullptr) return nullptr;
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    r->expansion = newdocsearchstate(doc, &identity);
  }
  zitem* list = item;
  bool changed = false;
  zitem* last = nullptr;
  zitem* out = expandspecialrule(doc, r->expansion, kExpandFull, false, &list, &changed, false, nullptr, &last);
  if (!msgok()) clearmsg();
  // Without expansion output the list itself is returned, so an item that was not expanded is
  // still collected.
  return out != nullptr ? out : list;
}

void collect(zloopfilter* r, zitem* list) {
  while (list != nullptr) {
    // Read before the link is cut, since each item is appended singly.
    zitem* next = list->next;
    list->next = nullptr;
    appenditemtail(list, &r->collected, &r->tail);
    list = next;
  }
}

}  // namespace

void setclipenvironment(zdoc_tag* doc, zitemtree* section) {
  gclipdoc = doc;
  gclipsection = section;
}

void getclipenvironment(zdoc_tag** doc, zitemtree** section) {
  *doc = gclipdoc;
  *section = gclipsection;
}

// Drops any earlier state of the stage first. If no document is loaded it sets a message and
// leaves the stage without data, which makes runloopfilter do nothing.
void setuploopfilter(zdoc_tag* doc, zoutstage* st) {
  freeloopfilter(st);
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  auto* r = new zloopfilter;
  if (gclipsection != nullptr) {
    zitem* items = nullptr;
    gettreeitems(gclipsection, &items);
    zitem* tail = nullptr;
    for (zitem* i = items; i != nullptr; i = i->next) {
      // Clip loops are built from lines alone; other items of the section, Beziers included, are
      // passed over.
      if (i->type != ITEM_LINE) continue;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(c, &r->clipitems, &tail);
      zsize_tag e;
      segmentextent(&asline(i)->geom, &e);
      unionextent(&e, &r->clipextent);
    }
  }
  st->data = r;
  st->state = 2;
  st->parameter = 0.0f;
}

void runloopfilter(zdoc_tag* doc, zview_tag* view, zoutstage* st, int mode, const zitem* item) {
  auto* r = static_cast<zloopfilter*>(st->data);
  if (r == nullptr || item == nullptr) return;
  zloopcontext c = contextof(st, mode);
  switch (item->type) {
    case ITEM_LINE:
    case ITEM_BEZIER: {
      zitem* copy = icopyitem_impl(item);
      copy->next = nullptr;
      // Inside a group the items are kept as they came, because flushloopgroup treats them by the
      // group's kind; outside one they pass through the special-rule expansion first.
      if (r->groupdepth == 0 && r->expandoutside) {
        collect(r, expand(doc, r, copy));
      } else {
        collect(r, copy);
      }
      return;
    }
    case ITEM_TEXT: {
      zfont* font = getfont(doc, static_cast<const zitemhdr*>(item)->typecode);
      if (!msgok()) clearmsg();
      // Items collected so far go out before the text, which keeps the output in the order of the
      // input.
      flushloopgroup(doc, &c);
      if (mode == 1 || mode == 3) {
        zsize_tag e;
        itemextent(doc, item, 0, &e);
        // For the inside modes a text clear of the clip extent can leave nothing, so making its
        // outlines is spared.
        if (!strictlyoverlap(e, r->clipextent)) return;
      }
      zitem* copy = icopyitem_impl(item);
      copy->next = nullptr;
      loopfiltertext(doc, view, copy, font, r->currentclass, &c);
      return;
    }
    case ITEM_SECTION: {
      // Counted before the class test, because the matching end lowers the depth for ordinary
      // sections too.
      ++r->depth;
      const zsectionitem* s = assection(item);
      if (s->typecode < 1000) return;
      const int kind = s->include == 0 ? s->u.sub.strokecode : 0;
      if (kind > 0) {
        // Flushed before the group fields change, since the waiting items belong to the earlier
        // state. A kind of 20 or more stops here and opens no group.
        flushloopgroup(doc, &c);
        if (kind < 20) {
          r->groupdepth = r->depth;
          r->groupkind = static_cast<int16_t>(kind);
          r->groupvalue = s->u.sub.strokewidth;
          r->inrange = mode == 1 || mode == 3 ? (extentsoverlap(&s->extent, &r->clipextent) ? 1 : 0) : 1;
        }
      }
      if (s->typecode >= 1001 && s->typecode <= 1999) {
        r->currentclass = s->typecode;
        // Kinds 10 and 20 set the class for combined output alone and leave the class used for
        // expansion as it was.
        if (kind != 10 && kind != 20) r->groupclass = s->typecode;
        if (r->firstgroupdepth == 0) r->firstgroupdepth = r->depth;
      }
      return;
    }
    case ITEM_SECEND:
      --r->depth;
      // Whatever the expansion still holds belongs to the section now ending, so it is collected
      // before any flush.
      collect(r, expand(doc, r, nullptr));
      // A group opened at depth 3 is over when its end brings the depth to 2. The flush reads the
      // group's fields, so they are reset after it.
      if (r->depth < r->groupdepth) {
        flushloopgroup(doc, &c);
        r->inrange = 1;
        r->groupdepth = 0;
        r->groupkind = 0;
        if (r->depth <= r->firstgroupdepth) {
          r->currentclass = r->groupclass = 1000;
          r->firstgroupdepth = 0;
        }
      }
      if (r->depth <= 0) {
        // Extra section ends cannot drive the depth below 0, so the next section starts at depth 1
        // again.
        r->depth = 0;
        flushloopgroup(doc, &c);
        if (r->outeropen) {
          appendgroupend(st);
          r->outeropen = 0;
        }
      }
      return;
    default:
      return;
  }
}

// Clearing the stage's data makes a second call harmless, and setuploopfilter relies on a call
// without data doing nothing.
void freeloopfilter(zoutstage* st) {
  auto* r = static_cast<zloopfilter*>(st->data);
  if (r == nullptr) return;
  idelitemlist_impl(&r->collected);
  idelitemlist_impl(&r->clipitems);
  if (r->expansion != nullptr) endsearch(&r->expansion);
  delete r;
  st->data = nullptr;
}
