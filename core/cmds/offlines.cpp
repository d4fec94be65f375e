// OFFLINES and the drag offset queries.
#include "core/cmds/offlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/pastedistribution.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Joins the selected lines and Beziers into one chain, offsets it, and either answers a drag query
// or places the result in the design. selectionchain works on transformed copies from
// collectselected, and its chain goes to offsetcopy for the drag functions and the command alike.
// Both hand their lists to the caller, who frees them. cmdofflines adds the offset copy as a
// section and then, unless KEY_CP is given, deletes the sources; the drag functions leave the
// design as it is.
constexpr float kShort = 0.005f;

// Both bounds belong to the range: with 100-300 and 500-500, the numbers 300 and 500 match and 400
// does not. An empty list matches nothing.
bool inrange(const zitemrangenode* r, int n) {
  for (; r != nullptr; r = r->next)
    if (n >= r->from && n <= r->to) return true;
  return false;
}

// A selected item as copied, with where it came from.
struct zpicked {
  zitem* item;
  // Borrowed from the selection, which must outlive this record; the item copy is owned and has to
  // be freed or passed on.
  const zselitemref* ref;
  int number;
};

void collectbelow(zitemtree* section, const ztransform_tag* t, const zselitemref* ref, int number,
                  std::vector<zpicked>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr || (n->item->type != ITEM_LINE && n->item->type != ITEM_BEZIER)) return;
      zitem* copy = icopyitem_impl(n->item);
      if (t != nullptr) itranspitem_impl(t, copy);
      out->push_back({copy, ref, number});
    } else if (n->kind == TREE_SECTION) {
      // Nested items keep the reference and number of the section that was selected, since it is
      // that number the ranges cover. The ranges are not tested again further down.
      collectbelow(n, t, ref, number, out);
    }
  });
}

// Copies of the selected lines, arcs and Beziers in design coordinates.
std::vector<zpicked> collectselected(const zselitemref* selection) {
  std::vector<zpicked> out;
  for (const zselitemref* r = selection; r != nullptr; r = r->next) {
    const ztransform_tag* t = r->env.hastransform != 0 ? &r->env.transform : nullptr;
    foreachsectionentry(r->env.node, [&](zitemtree* n) {
      if (!inrange(r->ranges, n->firstnum)) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr || (n->item->type != ITEM_LINE && n->item->type != ITEM_BEZIER)) return;
        zitem* copy = icopyitem_impl(n->item);
        if (t != nullptr) itranspitem_impl(t, copy);
        out.push_back({copy, r, n->firstnum});
      } else if (n->kind == TREE_SECTION) {
        collectbelow(n, t, r, n->firstnum, &out);
      }
    });
  }
  return out;
}

void freepicked(std::vector<zpicked>* list) {
  for (zpicked& p : *list) ideleteitem_impl(&p.item);
  list->clear();
}

// Beziers never count as short here, whatever their size.
bool isshortline(const zitem* item) {
  return item->type == ITEM_LINE && std::fabs(asline(item)->geom.length) < kShort;
}

float distancetolist(zcoord_tag p, const zitem* list) { return idistfromlines_impl(p, list); }

}  // namespace

int selectionchain(const zselitemref* selection, zitem** chain, bool* closed) {
  *chain = nullptr;
  *closed = false;
  std::vector<zpicked> picked = collectselected(selection);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  for (zpicked& p : picked) {
    if (isshortline(p.item)) {
      ideleteitem_impl(&p.item);
      continue;
    }
    // The copy passes from picked to the list, so it is unlinked first and the entry is then
    // cleared to leave a single owner.
    p.item->next = nullptr;
    appenditemtail(p.item, &list, &tail);
    p.item = nullptr;
  }
  if (list == nullptr) return 0;
  zdoc_tag* doc = getcurdoc();
  {
    zkeepmsg keep;
    expandbeziers(doc, &list);
    clearmsg();
  }
  zitemgroup* groups = makeitemchains(nullptr, 2, list);
  const int count = countitemgroups(groups);
  // On every result but 1, *chain remains null, so callers can use the same clean-up for each
  // outcome.
  if (count != 1) {
    freeitemgroups(groups);
    return count == 0 ? 0 : -1;
  }
  *chain = groups->items;
  // The chain is detached before the groups are freed, or it would be freed with them.
  groups->items = nullptr;
  freeitemgroups(groups);
  if (*chain == nullptr) return 0;
  // The gap is measured on each axis separately: ends 0.004 apart in x and 0.003 in y close the
  // chain, while 0.006 on one axis leaves it open.
  zcoord_tag a{}, b{};
  chainends(*chain, &a, &b);
  *closed = std::fabs(a.x - b.x) <= kShort && std::fabs(a.y - b.y) <= kShort;
  return 1;
}

zitem* offsetcopy(const zitem* chain, float distance, bool extend, bool closed) {
  (void)closed;  // the chain offset finds a closed run by itself
  zkeepmsg keep;
  zitem* out = halfoffsetcopy(distance, extend ? 1 : 0, 0, chain);
  // A message set by the offset is dropped; callers learn of a failure from the null result.
  clearmsg();
  return out;
}

// Finds the distance from the point to the chain and then its sign. The sign is first estimated
// from the nearest item's direction and then checked by making the offset on both sides and
// comparing which lies closer to the point.
int igetDragOffset_impl(const zselitemref* selection, const zcoord_tag* point, float* offset, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (offset != nullptr) *offset = 0.0f;
  if (selection == nullptr) return 0;
  {
    std::set<int> overlays;
    for (const zselitemref* r = selection; r != nullptr; r = r->next) {
      char path[4096];
      getenvironpath(&r->env, path, sizeof path);
      // The leading colon gives all paths the same form before their overlay is read. More than
      // one distinct overlay ends the query before any item is copied.
      std::string full = path[0] == ':' ? path : std::string(":") + path;
      bool cc = false;
      overlays.insert(pathoverlay(full.c_str(), &cc));
    }
    if (overlays.size() > 1) return -2;
  }
  zitem* chain = nullptr;
  bool closed = false;
  const int r = selectionchain(selection, &chain, &closed);
  if (r != 1) {
    idelitemlist_impl(&chain);
    return r;
  }
  // Without a point this only reports that the selection forms one chain; the offset stays 0 and
  // the text empty.
  if (point == nullptr) {
    idelitemlist_impl(&chain);
    return 1;
  }
  zcoord_tag nearest{};
  float position = 0.0f;
  // The item found belongs to the chain, so the chain may not be freed until its geometry has been
  // read.
  const zitem* near = nearestitem(chain, *point, &nearest, &position);
  if (near == nullptr) {
    idelitemlist_impl(&chain);
    return -3;
  }
  float dist = 0.0f;
  zcoord_tag np{};
  float pos = 0.0f;
  projpointitem(*point, near, &np, &pos, &dist);
  float signeddist = 0.0f;
  zcoord_tag sp{};
  projpointitemdist(near, *point, &sp, &pos, &signeddist);
  float side = signeddist < 0.0f ? -1.0f : 1.0f;
  if (near->type == ITEM_LINE) {
    const zgeomline& g = asline(near)->geom;
    // The side is reversed for line items, except those with both radius and sweep above zero;
    // Beziers keep it.
    if (!(g.radius > 0.0f && g.sweep > 0.0f)) side = -side;
  }
  float off = std::fabs(dist) * side;
  zitem* plus = offsetcopy(chain, off, false, closed);
  zitem* minus = offsetcopy(chain, -off, false, closed);
  // With an estimate of 0.5 and the point 0.9 from the plus copy but 0.1 from the minus copy, the
  // offset becomes -0.5. On a tie, or when neither copy could be made, the estimate stands.
  if ((plus != nullptr && minus != nullptr && distancetolist(*point, minus) < distancetolist(*point, plus)) ||
      (plus == nullptr && minus != nullptr))
    off = -off;
  idelitemlist_impl(&plus);
  idelitemlist_impl(&minus);
  idelitemlist_impl(&chain);
  if (offset != nullptr) *offset = off;
  if (text != nullptr) {
    // The items are collected afresh because the chain keeps neither reference nor number. On
    // equal distances the first item found wins.
    std::vector<zpicked> picked = collectselected(selection);
    float best = 1e10f;
    const zpicked* bestp = nullptr;
    for (const zpicked& p : picked) {
      const float d = iperplinedist_impl(*point, p.item);
      if (d < best) {
        best = d;
        bestp = &p;
      }
    }
    if (bestp != nullptr) {
      char path[4096];
      zview_tag* view = getcurview();
      const zenviron* work = view != nullptr ? &view->workenv : nullptr;
      getrelativepath(&bestp->ref->env, work, path, sizeof path);
      // Numbers are written in hundredths, so 250 appears as 2.50. Cutting the path at 4000
      // characters leaves room for the number and brackets in the caller's 4096 bytes.
      std::snprintf(text, 4096, "(%.4000s,%4.2f)", path, bestp->number / 100.0);
    }
    freepicked(&picked);
  }
  return 1;
}

zitem* idragOffLines_impl(const zselitemref* selection, float distance, int extend) {
  zitem* chain = nullptr;
  bool closed = false;
  if (selectionchain(selection, &chain, &closed) != 1) {
    idelitemlist_impl(&chain);
    return nullptr;
  }
  zitem* out = offsetcopy(chain, distance, extend != 0, closed);
  idelitemlist_impl(&chain);
  return out;
}

// The values are read and the offset copy is made before the undo step opens, so a failure up to
// that point leaves the design unchanged.
void cmdofflines() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  float d = 0.0f;
  if (haskey(KEY_OFFSET)) {
    getkeylength(KEY_OFFSET, editunitscale(), &d);
    if (!msgok()) return;
    // Written as a negated comparison so that a NaN is refused together with sizes above 1e6.
    if (!(std::fabs(d) <= 1e6f)) {
      setmsg("UILSIZ");
      return;
    }
  }
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (!msgok() || refs == nullptr) {
    idelselitemlst_impl(&refs);
    return;
  }
  zitem* chain = nullptr;
  bool closed = false;
  if (selectionchain(refs, &chain, &closed) != 1) {
    idelitemlist_impl(&chain);
    idelselitemlst_impl(&refs);
    return;
  }
  zitem* copy = offsetcopy(chain, d, haskey(KEY_EXTEND), closed);
  idelitemlist_impl(&chain);
  if (copy == nullptr) {
    idelselitemlst_impl(&refs);
    return;
  }
  // The sources' paths are taken before the tree changes.
  std::vector<std::string> paths;
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    char path[4096];
    getenvironpath(&r->env, path, sizeof path);
    paths.emplace_back(path);
  }
  openundostep(doc);
  // The copy is placed before any source goes: a refused place loses
  // nothing.
  int placednum = 0;
  // The place is the keyed number or, without a reference, the view's current item. With
  // KEY_ITEMREF it stays 0 and is searched for in the holder below.
  if (haskey(KEY_ITEM)) {
    int16_t keyed = 0;
    int16_t step = 0;
    getkeyitemnum(KEY_ITEM, &keyed, doc->unitscale, &step);
    placednum = keyed;
  } else if (!haskey(KEY_ITEMREF) && view != nullptr) {
    placednum = view->curitem;
  }
  zitemtree* holder = addsectionatcurrent("OFF", 1, copy);
  if (holder == nullptr || !msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  // Placed by a reference, the section is the one named by its number.
  if (placednum == 0) foreachsectionentry(holder, [&](zitemtree* n) {
    if (n->kind != TREE_SECTION || n->header == nullptr || std::strncmp(n->header->name, "OFF", 3) != 0) return;
    char name[16];
    std::snprintf(name, sizeof name, "OFF%d", n->firstnum / 100);
    const size_t len = std::strlen(name);
    // Number 1200 gives the name OFF12. The name must fill ten characters or be followed by a
    // blank; otherwise OFF1 would also match a header named OFF12.
    if (std::memcmp(n->header->name, name, len) == 0 && (len == 10 || n->header->name[len] == ' '))
      placednum = std::max(placednum, static_cast<int>(n->firstnum));
  });
  zenviron holderenv{};
  initenviron(doc, holder, &holderenv);
  char holderpath[4096];
  getenvironpath(&holderenv, holderpath, sizeof holderpath);
  if (placednum > 0) undorecordenvitem(doc, &holderenv, placednum);
  if (!haskey(KEY_CP)) {
    size_t i = 0;
    // The index advances with the reference even when one is skipped, which keeps paths[i] paired
    // with r.
    for (const zselitemref* r = refs; r != nullptr && msgok(); r = r->next, ++i) {
      zenviron root{};
      initenviron(doc, doc->rootsection, &root);
      zenviron env{};
      // The section is looked up again by path, because adding the copy and the earlier deletions
      // have changed the tree. One that is no longer found is skipped and its message cleared, so
      // the remaining references are still handled.
      findsectionbyname(paths[i].data(), static_cast<int>(paths[i].size()), &root, &env);
      if (!msgok() || env.node == nullptr) {
        clearmsg();
        continue;
      }
      // The new section is kept when a range spans its number.
      zenviron hold{};
      // The holder is looked up anew as well, so that its node is current for the comparison made
      // during the deletion.
      findsectionbyname(holderpath, static_cast<int>(std::strlen(holderpath)), &root, &hold);
      clearmsg();
      for (const zitemrangenode* rn = r->ranges; rn != nullptr && msgok(); rn = rn->next)
        deleteitemrange(&env, rn->from, rn->to > 30000 ? 30000 : rn->to, hold.node, placednum);
    }
  }
  // The selection is freed last, as the loop above reads its ranges.
  idelselitemlst_impl(&refs);
}
