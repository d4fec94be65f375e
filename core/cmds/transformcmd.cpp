// TRAnsform: the command's transform applied to items in place (with the
// ends inside a window moved alone), or as a replacing copy.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

constexpr int kMaxTransformDepth = 51;

struct zwindowbox {
  bool on = false;
  zsize_tag box{};
  zitemtree* lasso = nullptr;   // the loop in place of the box
  const ztransform_tag* tolasso = nullptr;  // none: the loop lies in top-level coordinates
  bool inside(zcoord_tag p) const {
    if (lasso != nullptr) {
      zcoord_tag q = p;
      if (tolasso != nullptr) untranspoint(p.x, p.y, tolasso, &q);
      return pointinlooptest(q, lasso, 0.005f) == 1;
    }
    return p.x > box.xmin - 0.005f && p.x < box.xmax + 0.005f && p.y > box.ymin - 0.005f &&
           p.y < box.ymax + 0.005f;
  }
};

// One changed item and where it goes back.
struct zchanged {
  zenviron env;
  zitem* item;
  int number;  // a whole sub-section's, when item is none
};

bool sameitem(const zitem* a, const zitem* b) {
  zsize_tag ea, eb;
  iitemextent_impl(a, &ea);
  iitemextent_impl(b, &eb);
  return ea.xmin == eb.xmin && ea.xmax == eb.xmax && ea.ymin == eb.ymin && ea.ymax == eb.ymax;
}

void movelineend(zdoc_tag* doc, zitem* item, bool atend, const ztransform_tag* t) {
  const float before = item->type == ITEM_LINE ? asline(item)->geom.length : 0.0f;
  if (atend) reverseitem(item);
  zcoord_tag s{}, e{};
  itemendpts(item, &s, &e);
  zcoord_tag to{};
  transpoint(s.x, s.y, t, &to);
  imovestpt_impl(doc, &to, item);
  if (atend) reverseitem(item);
  if (item->type == ITEM_LINE && asline(item)->bridge != nullptr) placebridges(0, item, before);
}

// The values written after the verb end with the compiler's marker: 0
// after item references, 1 after a coordinate. The marker is taken off;
// a coordinate becomes the point and leaves no values behind.
bool takeleadingpoint(float unit, zcoord_tag* point) {
  zkeyslot& slot = gwork->parsedcmd.keyslots[kFreeValuesKey];
  if (!haskey(kFreeValuesKey) || slot.valuecount <= 0) return false;
  const float marker = cmdvalue(slot.firstvalue + slot.valuecount - 1);
  --slot.valuecount;
  if (marker == 0.0f) return false;
  getkeypoint(kFreeValuesKey, unit, point);
  slot.valuecount = 0;
  slot.textcount = 0;
  return msgok();
}

// Besides the transform itself a point may come only with a window.
bool onlypointkeys() {
  static const int allowed[] = {KEY_ABOUT, KEY_ABOUTLINE, KEY_AT, KEY_BY, KEY_BYANGLE, KEY_BYLENGTH, KEY_BYX,
                                KEY_BYY, KEY_FROM, KEY_NEGATE, KEY_PICKUP, KEY_POSITION, KEY_ROTATE, KEY_SCALE,
                                KEY_STRETCH, KEY_TOLINE, KEY_WINDOW, kFreeValuesKey};
  for (int k = 0; k < kKeywordSlots; ++k) {
    if (!haskey(k)) continue;
    if (std::find(std::begin(allowed), std::end(allowed), k) == std::end(allowed)) return false;
  }
  return true;
}

// Items of a placed design picked by number alone, straight in the design
// that is placed: the placement moves, the design itself stays as it is.
bool transformplaced(zdoc_tag* doc, const zenviron* env, const ztransform_tag* t) {
  bool restricted = false;
  int ranges = 0;
  filterrestricts(nullptr, &restricted, &ranges);
  if (restricted || env->depth != 1) return false;
  zitemtree* include = env->includes[1];
  zplacement* p = include != nullptr && include->header != nullptr ? include->header->placement : nullptr;
  if (p == nullptr || p->document == nullptr || p->document->rootsection != env->node ||
      include->header->parentnode == nullptr)
    return false;
  zenviron parent{};
  initenviron(doc, include->header->parentnode, &parent);
  openundostep(doc);
  undosaveitem(doc, &parent, include->firstnum);
  iaddtrans_impl(p->transform, *t, &p->transform);
  includeextent(p->document, include, p);
  updateancestors(include);
  undorecordenvitem(doc, &parent, include->firstnum);
  return true;
}

}  // namespace

int transforminplace(zdoc_tag* doc, const zenviron* env, const ztransform_tag* t, const zwindowbox& window) {
  std::vector<zchanged> changed;
  zsearch* search = nullptr;
  startcmdsearch(env, &commandfilter, 0, &identitytrans, nullptr, 2, &search);
  bool framed = false;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    const zenviron itemenv = search != nullptr ? search->environment : *env;
    if (item->type == ITEM_SECEND || itemenv.depth > 0) {
      ideleteitem_impl(&item);
      continue;
    }
    if (search != nullptr && search->sectionlevel >= kMaxTransformDepth) {
      ideleteitem_impl(&item);
      setmsg("UWSLEV");
      break;
    }
    if (item->type == ITEM_SECTION) {
      const bool frame = !framed && ashdr(item)->itemnum == 0;
      framed = true;
      if (!frame && !window.on && search != nullptr) {
        // A sub-section moves whole: its items (or an include's placement)
        // are mapped in place.
        zitemtree* node = nullptr;
        finditembynum(itemenv.node, ashdr(item)->itemnum, &node);
        if (node != nullptr && node->header != nullptr) {
          openundostep(doc);
          undosaveitem(doc, &itemenv, node->firstnum);
          if (node->kind == TREE_INCLUDE) {
            zplacement* p = node->header->placement;
            if (p != nullptr) {
              iaddtrans_impl(p->transform, *t, &p->transform);
              includeextent(p->document, node, p);
              updateancestors(node);
            }
          } else {
            transformsectiontree(t, node);
          }
          undorecordenvitem(doc, &itemenv, node->firstnum);
          skipsearchnode(search);
          changed.push_back({itemenv, nullptr, node->firstnum});
        }
      }
      ideleteitem_impl(&item);
      continue;
    }
    zitem* before = icopyitem_impl(item);
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      if (!window.on) {
        itranspitem_impl(t, item);
      } else {
        zcoord_tag s{}, e{};
        itemendpts(item, &s, &e);
        const bool sin = window.inside(s), ein = window.inside(e);
        if (sin && ein)
          itranspitem_impl(t, item);
        else if (sin)
          movelineend(doc, item, false, t);
        else if (ein)
          movelineend(doc, item, true, t);
      }
    } else if (!window.on && item->type != ITEM_SECEND) {
      itranspitem_impl(t, item);
    }
    const bool same = sameitem(before, item);
    ideleteitem_impl(&before);
    if (same) {
      ideleteitem_impl(&item);
      continue;
    }
    openundostep(doc);
    undosaveitem(doc, &itemenv, ashdr(item)->itemnum);
    changed.push_back({itemenv, item, ashdr(item)->itemnum});
  }
  if (search != nullptr) endsearch(&search);
  std::stable_sort(changed.begin(), changed.end(), [](const zchanged& a, const zchanged& b) {
    return sectionnodedepth(a.env.node) > sectionnodedepth(b.env.node);
  });
  const bool level = haskey(KEY_HORIZONTAL);
  int count = 0;
  for (zchanged& c : changed) {
    ++count;
    if (c.item == nullptr) {
      if (level && msgok()) relayoutdims(doc, t, c.env.node, c.number, c.number);
      continue;
    }
    if (!msgok()) {
      ideleteitem_impl(&c.item);
      continue;
    }
    const int number = c.number;
    echoitem(c.item);
    replaceitem(c.item, &c.env);
    if (level) relayoutdims(doc, t, c.env.node, number, number);
    undorecordenvitem(doc, &c.env, number);
  }
  return count;
}

// The selected ranges gathered as transformed (and regrouped) copies, then
// put back in place of what they came from. Every range is gathered before
// any is taken out.
void transformranges(zview_tag* view) {
  zdoc_tag* doc = getcurdoc();
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  constexpr int kMaxLists = 200;
  std::vector<zcollectentry> entries(kMaxLists);
  int count = 0;
  collectcmditems(1, &t, &count, entries.data(), kMaxLists);
  if (!msgok()) {
    dropcollected(entries.data(), count);
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  std::vector<zenviron> places(static_cast<size_t>(count));
  for (int i = 0; i < count && msgok(); ++i) {
    const zcollectentry& e = entries[static_cast<size_t>(i)];
    places[static_cast<size_t>(i)] = view->workenv;
    if (e.reference > 0) getkeysection(slot.firsttext + e.reference - 1, &places[static_cast<size_t>(i)]);
    if (msgok() && places[static_cast<size_t>(i)].depth > 0) setmsg("UISWRT");
  }
  if (!msgok()) {
    for (int i = 0; i < count; ++i) idelitemlist_impl(&entries[static_cast<size_t>(i)].items);
    return;
  }
  // What moves is redrawn once, where it was and where it went, unless a
  // caller already tracks the damage of a larger change.
  const bool tracking = gwork->refreshopen != 0;
  if (!tracking && curviewshown()) ibeginrefresh();
  for (int i = 0; i < count; ++i) {
    zcollectentry& e = entries[static_cast<size_t>(i)];
    zenviron& env = places[static_cast<size_t>(i)];
    if (e.items == nullptr) continue;
    openundostep(doc);
    deleteitemrange(&env, e.first, e.last);
    nodesfrommarkedlist(env.node, e.items);
    e.items = nullptr;
    if (haskey(KEY_HORIZONTAL)) relayoutdims(doc, &t, env.node, e.first, e.last);
    undorecordrange(doc, &env, e.first, e.last);
    if (gwork->refreshopen != 0) growrefreshbyrange(&env, e.first, e.last);
  }
  if (!tracking && gwork->refreshopen != 0) repaintdamaged();
}

void cmdtransform() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool window = haskey(KEY_WINDOW);
  // The command is logged from its parsed form after it ran: its values go
  // back as they were written.
  struct zslotkeeper {
    zkeyslot kept = gwork->parsedcmd.keyslots[kFreeValuesKey];
    ~zslotkeeper() { gwork->parsedcmd.keyslots[kFreeValuesKey] = kept; }
  } keeper;
  zcoord_tag point{};
  const bool haspoint = takeleadingpoint(doc->unitscale, &point);
  if (!msgok()) return;
  if (haskey(KEY_COORD) && !window) {
    setmsg("UIKCON");
    return;
  }
  zenviron lassoenv{};
  if (haskey(KEY_LASSO)) {
    getkeysection(keyslot(KEY_LASSO).firsttext, &lassoenv);
    if (!msgok()) return;
    if (lassoenv.node == nullptr) {
      setmsg("USNNOT");
      return;
    }
    if (treenodeempty(lassoenv.node)) {
      releasedocref(&lassoenv);
      setmsg("WILNON");
      return;
    }
  }
  struct zlassokeeper {
    zenviron* env;
    ~zlassokeeper() {
      if (env->node != nullptr) releasedocref(env);
    }
  } lassokeeper{&lassoenv};
  if (haskey(KEY_FILE)) {
    unparsekeyword(KEY_FILE, doc->unitscale);
    setmsg("UIKCON");
    return;
  }
  const bool copyform = haskey(KEY_FONT) || haskey(KEY_OFFSET) || haskey(KEY_PIPE) || haskey(KEY_STRETCH) ||
                        haskey(KEY_PROCESS) || haskey(KEY_REVERSE) || haskey(KEY_GROUP) || haskey(KEY_REGROUP) ||
                        haskey(KEY_CONVKM5);
  if (copyform) {
    idelseldata_impl(&commandfilter);
    if (haskey(KEY_FONT) || haskey(KEY_GROUP) || haskey(KEY_REGROUP) || haskey(KEY_CONVKM5)) {
      transformranges(view);
      return;
    }
    copyitems(false, false, true);
    return;
  }
  if (haspoint && !onlypointkeys()) {
    setmsg("UIKCON");
    return;
  }
  initselfilter(doc, haspoint ? 0 : 1);
  if (!msgok()) return;
  zwindowbox box;
  if (haspoint) {
    // The point stands for a window around it: ends on it move alone.
    iremselblks_impl(&commandfilter.windows);
    zselblock* b = allocselblock();
    b->kind = SELK_WINDOW;
    b->u.box = {point.x - 0.005f, point.x + 0.005f, point.y - 0.005f, point.y + 0.005f};
    b->nextblock = nullptr;
    commandfilter.windows = b;
    box.on = true;
    box.box = {point.x, point.x, point.y, point.y};
  } else if (lassoenv.node != nullptr) {
    box.on = true;
    box.lasso = lassoenv.node;
    if (lassoenv.hastransform) box.tolasso = &lassoenv.transform;
  } else if (window && commandfilter.windows != nullptr) {
    box.on = true;
    box.box = commandfilter.windows->u.box;
  } else if (window) {
    setmsg("UIDMIS");
  }
  ztransform_tag t = identitytrans;
  if (msgok()) {
    if (haspoint && haskey(KEY_POSITION) && !haskey(KEY_FROM)) {
      // Without a pick-up point the given point is what lands on the position.
      zcoord_tag from{}, pivot{}, move{}, position{};
      buildcmdtransform(&from, &t, &pivot, &move, &position);
      if (msgok()) {
        zcoord_tag landed{};
        transpoint(point.x, point.y, &t, &landed);
        t.tx += position.x - landed.x;
        t.ty += position.y - landed.y;
      }
    } else {
      getcmdtransform(&t);
    }
  }
  zenviron env{};
  // A section inside a placed design is read-only; only its placement may move.
  if (msgok()) getcmdsection(&env, 0);
  int count = 0;
  if (msgok() && env.depth > 0) {
    if (!box.on && transformplaced(doc, &env, &t))
      count = 1;
    else
      setmsg("UISWRT");
  } else if (msgok()) {
    count = transforminplace(doc, &env, &t, box);
  }
  if (msgok() && count == 0 && summariesshown()) printmessagetext("WILNON");
  zkeepmsg keep;
  idelseldata_impl(&commandfilter);
  releasedocref(&env);
}
