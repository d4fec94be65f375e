#include "plot/punchout.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/graphics/printitems.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/plotstyles.h"
#include "core/style/specialrules.h"
#include "plot/extents.h"
#include "plot/paint.h"

namespace {

// Room for a print item name of up to 260 characters.
constexpr int kPrintItemName = 261;

constexpr float kTurn = 6.2831855f;

void send(const zpunchops* d, const zitem* item, int pen, int tool, bool low, bool high) {
  if (d != nullptr && d->send != nullptr) d->send(d->context, item, pen, tool, low, high);
}

// A text goes out as its whole text at its anchor.
void sendtext(const zpunchops* d, const zitem* item, int pen) {
  if (d == nullptr || d->sendtext == nullptr) return;
  const ztextitem* t = static_cast<const ztextitem*>(item);
  const std::string text = longstrtext(t->text);
  d->sendtext(d->context, item, text.c_str(), static_cast<int>(text.size()), zcoord_tag{t->cell.anchorx, t->cell.anchory},
              pen);
}

// A line goes out whole; a Bezier as its lines and arcs.
void sendpieces(const zpunchops* d, const zitem* item, int pen, int tool, bool low, bool high) {
  if (!(low || high)) return;
  if (item->type != ITEM_BEZIER) {
    send(d, item, pen, tool, low, high);
    return;
  }
  zitem* pieces = nullptr;
  expandbezier(nullptr, 0, 0.0254f, 0, 0, 0, asbezier(item)->p, &pieces);
  for (zitem* p = pieces; p != nullptr && msgok(); p = p->next) send(d, p, pen, tool, low, high);
  idelitemlist_impl(&pieces);
}

int plotcodeof(zdoc_tag* doc, const zitem* item, zplotstyle* style) {
  int16_t pen = 1, subtype = 0;
  int32_t colour = 0;
  findplotstyle(item, doc, style, &pen, &colour, &subtype);
  return pen;
}

// The pen a plot code gives on an output (its run style and mark type are
// not the device's).
int penofcode(int code) {
  int pen = 0, style = 0, mark = 0;
  decodepen(code, &pen, &style, &mark);
  return pen;
}

// The pieces of an expanded special rule, each with its own plot code: lines
// of a pen go out; the first piece that is no line ends the expansion and
// goes out as the item. The list is freed.
void sendexpansion(const zpunchops* d, zdoc_tag* doc, zplotstyle* style, zitem* list, int tool, bool low,
                   bool high) {
  while (list != nullptr && msgok()) {
    zitem* piece = list;
    list = list->next;
    piece->next = nullptr;
    const int code = plotcodeof(doc, piece, style);
    if (piece->type != ITEM_LINE) {
      sendpieces(d, piece, penofcode(code), tool, low, high);
      ideleteitem_impl(&piece);
      break;
    }
    if (code % 100 > 0) send(d, piece, penofcode(code), tool, low, high);
    ideleteitem_impl(&piece);
  }
  idelitemlist_impl(&list);
}

}  // namespace

zplotstyle* punchstyle() {
  if (!haskey(KEY_STYLE)) return nullptr;
  char name[260] = {};
  getkeypath(KEY_STYLE, name);
  if (!msgok() || name[0] == '\0') return nullptr;
  zplotstyle* style = nullptr;
  int id = 0;
  findpenmap(name, &style, &id);
  return msgok() ? style : nullptr;
}

zpunchtool punchtool(int code, bool keeprulecodes) {
  zpunchtool t{code % 10000, 0, false, false};
  const int base = code % 10000;
  if (!keeprulecodes && base >= 140 && base <= 145) {
    t.tool = base <= 141 ? 2 : base <= 143 ? 3 : 4;
    t.low = true;
    t.high = base % 2 == 0;
    return t;
  }
  t.high = code < 20000;
  t.low = code < 10000 || code > 19999;
  return t;
}

zgeomline punchcircle(const ztransform_tag& tr, float r) {
  const zcoord_tag c{tr.tx, tr.ty};
  zgeomline g{};
  g.length = kTurn * r;
  g.radius = r;
  g.startx = g.endx = c.x;
  g.starty = g.endy = c.y - r;
  g.centrex = c.x;
  g.centrey = c.y;
  g.sweep = kTurn;
  return g;
}

namespace {

// One level of the device: the section itself, or a placed design walked
// in its own design under its placement. The transform's translation is the
// instance's reference point; less the offset it is where the items land.
struct zpunchframe {
  zdoc_tag* document = nullptr;
  int level = 1;
  ztransform_tag transform{0, 0, 1, 0, 0, 1};
  zcoord_tag offset{};
  const zpunchinstance* instance = nullptr;
  // The designs this one lies in: meeting one of them again is a design
  // that places itself.
  std::vector<const zdoc_tag*> holders;

  ztransform_tag placement() const {
    ztransform_tag t = transform;
    t.tx -= offset.x;
    t.ty -= offset.y;
    return t;
  }
};

struct zpunchstate {
  const zpunchops* device = nullptr;
  zplotstyle* style = nullptr;
  bool texts = false;
  bool bridges = false;  // bridged lines go out cut at their bridges
  int limit = 0;
  zinstancelist instances;
};

void beginlevel(const zpunchops* d, int level) {
  if (d != nullptr && d->beginlevel != nullptr) d->beginlevel(d->context, level);
}

void endlevel(const zpunchops* d, int level) {
  if (msgok() && d != nullptr && d->endlevel != nullptr) d->endlevel(d->context, level);
}

// A placed design's level opens with its print item's name (empty when it
// has none), its file name, its instance and where the instance sits.
void announceinstance(const zpunchops* d, const zpunchframe& f) {
  if (d == nullptr || f.instance == nullptr) return;
  if (msgok() && d->settext != nullptr) {
    char name[kPrintItemName] = {};
    const int index = findprintitemid(f.document, f.instance->printitem);
    int flag = 0, length = static_cast<int>(sizeof name) - 1;
    if (index > 0) printitemnametext(f.document, index, &flag, name, &length);
    clearmsg();
    if (flag == 0 || length < 0) name[0] = '\0';
    d->settext(d->context, 1511, name);
    if (msgok()) d->settext(d->context, 1512, f.instance->filename);
  }
  if (d->setreal != nullptr) {
    if (msgok()) d->setreal(d->context, 1513, static_cast<float>(f.instance->identifier));
    if (msgok()) d->setreal(d->context, 1514, f.transform.tx);
    if (msgok()) d->setreal(d->context, 1515, f.transform.ty);
  }
}

// Prepares and sends one item of the walk by its rule type and plot style;
// with no item (a section's end) the special rules pending in the search go
// out with both tools. The item stays the caller's.
void punchitem(zpunchstate* st, zsearch* s, zdoc_tag* doc, zitem* item) {
  const zpunchops* device = st->device;
  zplotstyle* style = st->style;
  if (item == nullptr) {
    if (style != nullptr && s != nullptr && s->rulechain != nullptr) {
      zitem* list = nullptr;
      bool changed = false;
      zitem* last = nullptr;
      expandspecialrule(doc, s, kExpandFlush, false, &list, &changed, false, nullptr, &last);
      sendexpansion(device, doc, style, list, 0, true, true);
    }
    return;
  }
  if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
    const zpunchtool tool = punchtool(ashdr(item)->typecode, device != nullptr && device->keepsrulecodes);
    ashdr(item)->typecode = static_cast<int16_t>(tool.ruletype);
    int pen = tool.ruletype;
    if (tool.ruletype == 215) return;
    if (style != nullptr) {
      const int code = plotcodeof(doc, item, style);
      if (code % 100 == 0) return;
      if (code / 100 > 100) {
        // The expansion takes a copy: the item itself stays the caller's.
        zitem* list = icopyitem_impl(item);
        if (list == nullptr) return;
        list->next = nullptr;
        bool changed = false;
        zitem* last = nullptr;
        expandspecialrule(doc, s, code / 100, false, &list, &changed, false, nullptr, &last);
        sendexpansion(device, doc, style, list, tool.tool, tool.low, tool.high);
        return;
      }
      pen = penofcode(code);
    }
    sendpieces(device, item, pen, tool.tool, tool.low, tool.high);
  } else if (item->type != ITEM_SECTION && (item->type != ITEM_TEXT || st->texts)) {
    // Items that are no lines go out with the low tool only; with a pen map
    // one of pen 0 stays back.
    int pen = ashdr(item)->typecode % 10000;
    if (style != nullptr) {
      const int code = plotcodeof(doc, item, style);
      if (code % 100 == 0) return;
      pen = penofcode(code);
    }
    if (item->type == ITEM_TEXT) {
      sendtext(device, item, pen);
    } else {
      send(device, item, pen, 0, true, false);
    }
  }
}

// Sends the items of one level; the placed designs met are not entered but
// noted in found, in the order they come.
void walklevel(zpunchstate* st, zsearch* s, const zpunchframe& frame, std::vector<zpunchframe>* found) {
  zdoc_tag* doc = frame.document;
  const ztransform_tag placed = frame.placement();
  if (s != nullptr && st->bridges) s->bridgemode = 2;
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION && assection(item)->include != 0) {
      if (frame.level < st->limit) {
        zpunchframe next;
        next.level = frame.level + 1;
        next.instance = findinstance(&st->instances, s, item, placed, next.level, &next.transform, &next.offset);
        if (next.instance != nullptr && msgok()) {
          next.document = next.instance->document;
          next.holders = frame.holders;
          next.holders.push_back(doc);
          for (const zdoc_tag* h : next.holders)
            if (h == next.document) setmsg("RECINC");
          if (msgok()) found->push_back(std::move(next));
        }
      } else {
        skipsearchnode(s);
      }
    } else {
      punchitem(st, s, doc, item->type == ITEM_SECEND ? nullptr : item);
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
}

// The full circle of the radius about the design origin, with both tools.
void punchorigin(float radius, const zpunchstate& st, const ztransform_tag& transform) {
  zitem* circle = nullptr;
  allocitem(&circle, ITEM_LINE);
  if (circle == nullptr) return;
  asline(circle)->geom = punchcircle(transform, radius);
  send(st.device, circle, 2, 0, true, true);
  ideleteitem_impl(&circle);
}

// The designs found in a level are walked next, first found first, each
// followed by the designs found in it.
void pushfound(std::vector<zpunchframe>* stack, std::vector<zpunchframe>* found) {
  for (auto it = found->rbegin(); it != found->rend(); ++it) stack->push_back(std::move(*it));
  found->clear();
}

}  // namespace

namespace {
void punchwalk(const zpunchops* device, const ztransform_tag* transform, zseldata* selection, const zenviron* env,
               int nesting);
}  // namespace

void punchsection(const zpunchops* device, const ztransform_tag* transform, zseldata* selection,
                  const zenviron* env, int nesting) {
  if (env == nullptr || selection == nullptr) return;
  // Dimensions are measured afresh for the device; the walk draws on a
  // device, not the screen.
  freedimlines(env->document);
  const int16_t outputmode = gwork->devicekind;
  gwork->devicekind = 0;
  punchwalk(device, transform, selection, env, nesting);
  gwork->devicekind = outputmode;
}

namespace {

void punchwalk(const zpunchops* device, const ztransform_tag* transform, zseldata* selection, const zenviron* env,
               int nesting) {
  zplotstyle* style = punchstyle();
  if (!msgok()) return;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zplotplacement place{transform != nullptr ? *transform : identity, env->node, 0, 0, {0, 0}};
  if (device != nullptr && device->placement != nullptr) {
    bool scale = false;
    if (device->placement(device->context, &scale, &place.target)) {
      place.autoposition = 1;
      place.autoscale = scale ? 1 : 0;
    }
  }
  autoplace(&place);
  const ztransform_tag t = place.transform;
  if (device != nullptr && device->wantsextent && msgok()) {
    // The extent of what the walk below punches: the free words of PUNch
    // name its device, so the selection and the window give the items (and
    // the texts of a device that punches them).
    zsize_tag e;
    const uint8_t textflag = selection->kindflags[4];
    if (device->punchestexts) selection->kindflags[4] = 1;
    refsextent(env, selection, nullptr, &t, &e);
    selection->kindflags[4] = textflag;
    if (device->setreal != nullptr) {
      device->setreal(device->context, 1501, e.xmin);
      device->setreal(device->context, 1502, e.ymin);
      device->setreal(device->context, 1503, e.xmax);
      device->setreal(device->context, 1504, e.ymax);
    }
  }
  zpunchstate st;
  st.device = device;
  st.style = style;
  st.texts = device != nullptr && device->punchestexts;
  // A device that handles bridges itself gets bridged lines whole; else the
  // BRIdge keyword cuts every bridged line at its bridges.
  st.bridges = !(device != nullptr && device->handlesbridges) && haskey(KEY_BRIDGE);
  if (haskey(KEY_ORIGIN)) {
    for (float r : {2.34f, 1.43f}) {
      if (!msgok()) break;
      punchorigin(r, st, t);
    }
  }
  if (!msgok()) return;
  // A device that punches texts has them in the selection.
  const uint8_t textflag = selection->kindflags[4];
  if (st.texts) selection->kindflags[4] = 1;
  // With WINdow the walk stays in the section's own level.
  st.limit = haskey(KEY_WINDOW) ? 0 : nesting;
  zsearch* s = nullptr;
  // The free words of PUNch name its device, not items: the selection and
  // the window limit the walk.
  // Each walk takes its own chain of the command's process list.
  startsearch(env, selection, nullptr, 0, &t, plotprocesschain(env->document), 2, &s);
  selection->kindflags[4] = textflag;
  if (s == nullptr) return;
  zpunchframe first;
  first.document = env->document;
  first.transform = t;
  std::vector<zpunchframe> stack, found;
  beginlevel(device, 1);
  walklevel(&st, s, first, &found);
  endlevel(device, 1);
  pushfound(&stack, &found);
  // A placed design is walked in its own design: the command's window and
  // item numbers belong to the section, not to it.
  zseldata inner{};
  if (!stack.empty()) {
    iinitseldata_impl(&inner);
    icopyseldata_impl(selection, &inner);
    removeselblock(&inner, SELK_ITEMS);
    iremselblks_impl(&inner.windows);
    if (st.texts) inner.kindflags[4] = 1;
  }
  while (!stack.empty() && msgok()) {
    zpunchframe frame = std::move(stack.back());
    stack.pop_back();
    beginlevel(device, frame.level);
    announceinstance(device, frame);
    if (!msgok()) break;
    zenviron placed{};
    initenviron(frame.document, frame.document->rootsection, &placed);
    const ztransform_tag at = frame.placement();
    s = nullptr;
    startsearch(&placed, &inner, nullptr, 0, &at, plotprocesschain(frame.document), 2, &s);
    if (s != nullptr) {
      s->overlay = frame.instance->overlay;
      s->overlayactive = frame.instance->overlay.empty() ? 0 : 1;
    }
    walklevel(&st, s, frame, &found);
    endlevel(device, frame.level);
    pushfound(&stack, &found);
  }
  idelseldata_impl(&inner);
  freeinstances(&st.instances);
}

}  // namespace
