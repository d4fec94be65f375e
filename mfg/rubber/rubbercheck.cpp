/*
 * Sorts the layout's die rules into error lists and measures the free distance beside a rubber
 * element. In the check each rule is detached from the collected list and either filed under code
 * 25 or 24, deleted, or joined with others into edge groups. Those groups are settled by
 * classifyRubberEdge and matched by pickRubberSelection, and what finds no selection is filed
 * under code 26. The distance query is separate from that: it takes the type number from the
 * sections above the nearest element and uses the type's largest offset as its search limit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/rubberclasses.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/rulequeries.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberclassify.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

namespace {

// Used both as the thickness below which a rule counts as having none and as the tolerance for
// joining rules into chains.
constexpr float kTol = 0.005f;

void grow(zsize_tag* r, const zsize_tag& e) {
  r->xmin = std::min(r->xmin, e.xmin);
  r->xmax = std::max(r->xmax, e.xmax);
  r->ymin = std::min(r->ymin, e.ymin);
  r->ymax = std::max(r->ymax, e.ymax);
}
// The caller's pointer is cleared once the report has the chain, so nothing here touches those
// items again. An empty list files no entry.
void file(int code, zitem** list, zlaserprocesserrors* report) {
  if (*list == nullptr) return;
  addlaserprocesserror(code, *list, report);
  *list = nullptr;
}

// The section above the node (the first ancestor that is a section).
zitemtree* parentsection(zitemtree* node) {
  for (zitemtree* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent)
    if (p->header != nullptr) return p;
  return nullptr;
}
// The number after a leading RT, so "RT12" gives 12. A bare "RT", another prefix or a missing
// number gives -1, which the caller takes as the sign to look one section higher.
int typeofname(const zitemtree* section) {
  int t = 0;
  const std::string n = rubbertree::nameof(section);
  return n.size() > 2 && n[0] == 'R' && n[1] == 'T' && std::sscanf(n.c_str() + 2, "%d", &t) == 1 ? t : -1;
}
// Walks nested sections too. The pointers still belong to the tree, so they must be neither freed
// nor relinked.
void elementitems(zitemtree* node, std::vector<zitem*>* out) {
  foreachsectionentry(node, [&](zitemtree* c) {
    if (c->kind == TREE_LEAF) {
      if (c->item != nullptr && (c->item->type == ITEM_LINE || c->item->type == ITEM_BEZIER)) out->push_back(c->item);
    } else {
      elementitems(c, out);
    }
  });
}

}  // namespace

// Returns the number of entries in the report; 0 also stands for a missing report or document. The
// report's extent grows by every collected rule, including those deleted further down.
int checkRubberErrors(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, zlaserprocesserrors* report) {
  if (report == nullptr) return 0;
  // A report run again drops the chains its last run filed.
  freelaserprocesserrors(report);
  if (doc == nullptr) return 0;
  zrubbercontext layout;
  initrubbercontext(doc, nullptr, 0, &layout);
  clearmsg();
  zsize_tag* extent = laserreportextent(report);
  zitem* found = collectdierules(doc);
  clearmsg();
  zitem *list25 = nullptr, *tail25 = nullptr, *list24 = nullptr, *tail24 = nullptr, *edges = nullptr,
        *tailedges = nullptr;
  for (zitem* it = found; it != nullptr;) {
    zitem* next = it->next;
    // Detached before it is sorted, since each rule goes to another list or is deleted; the walk
    // goes on from the saved next.
    it->next = nullptr;
    zsize_tag e;
    iitemextent_impl(it, &e);
    grow(extent, e);
    const int code = static_cast<zitemhdr*>(it)->typecode;
    if (code == 13 || code == 5) {
      appenditemtail(it, &list25, &tail25);
    } else if (getrulethickness(doc, it) < kTol) {
      appenditemtail(it, &list24, &tail24);
    } else {
      const int cls = rubberruleclass(doc, it);
      if (cls == 4 || cls == 6 || cls == 19) {
        ideleteitem_impl(&it);
      } else {
        // The class replaces the type code because the groups formed below read their edgeClass
        // from their first item.
        static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(cls);
        appenditemtail(it, &edges, &tailedges);
      }
    }
    it = next;
  }
  clearmsg();
  file(25, &list25, report);
  file(24, &list24, report);
  if (edges != nullptr) {
    zitemgroup* groups = additemstosection(doc, edges, 0, kTol);
    clearmsg();
    // One pass over the chains: each is settled, matched and let go while
    // it is at hand. The unmatched items are gathered with a tail, so a
    // layout that no selection serves files them in linear time.
    zitem* list26 = nullptr;
    zitem* tail26 = nullptr;
    for (zitemgroup* g = groups; g != nullptr;) {
      zitemgroup* following = g->next;
      g->edgeClass = g->items != nullptr ? static_cast<zitemhdr*>(g->items)->typecode : 0;
      // 9 means not settled yet: classifyRubberEdge writes a kind only over a 9, so side edges
      // split off with kind 1, 2 or 3 keep it.
      g->edgeKind = 9;
      g->selIndex = g->otherSelIndex = g->typeCode = -1;
      g->slotState = 0;
      if (g->items == nullptr) {
        g = following;
        continue;
      }
      refreshedgegroup(g);
      // Groups split off while settling follow it: side edges settled
      // already, the rest of the chain still to be settled.
      for (zitemgroup* x = g; x != following;) {
        if (x->items != nullptr && x->edgeKind == 9) classifyRubberEdge(&layout, x);
        zitemgroup* after = x->next;
        if (x->items != nullptr) pickRubberSelection(doc, &layout, sels, count, x, nullptr, 0);
        // Groups split off in matching were matched with it.
        for (zitemgroup* y = x; y != after; y = y->next) {
          if (y->selIndex < 0 && y->items != nullptr) {
            if (tail26 == nullptr) list26 = y->items;
            else tail26->next = y->items;
            tail26 = laserpath::tailof(y->items);
          } else {
            laserpath::freechain(&y->items);
          }
          // The items are now in list26 or freed, so the group must not still hold them when
          // freeitemgroups runs.
          y->items = nullptr;
        }
        x = after;
      }
      g = following;
    }
    clearmsg();
    freeitemgroups(groups);
    file(26, &list26, report);
  }
  freerubbercontext(&layout);
  return laserreportcount(report);
}

// Starts from the type's own offset and raises it by each numbered selection that names the type:
// with OFF 1.5 and matching ROFF values 2 and 1 the result is 2.
float maxRubberOffset(zdoc_tag* doc, int t) {
  float m = rubbervars::length(doc, rubbervars::name("RUBT.R%d.OFF", t));
  char name[64] = {};
  rubbervars::text(doc, rubbervars::name("RUBT.R%d.NAME$", t), name, static_cast<int>(sizeof name) - 1);
  for (int k = 1; k < 100000; ++k) {
    char type[64] = {};
    rubbervars::text(doc, rubbervars::name("RUBP.RS%d.TYPE$", k), type, static_cast<int>(sizeof type) - 1);
    // The first number without a type ends the walk, so selections behind a gap in the numbering
    // are not seen.
    if (type[0] == '\0') break;
    if (std::strcmp(type, name) == 0) m = std::max(m, rubbervars::length(doc, rubbervars::name("RUBP.RS%d.ROFF", k)));
  }
  clearmsg();
  return m;
}

// The distance is taken from the foot of the point on the nearest element item, not from the point
// itself. 0 means no element, no usable item or no rule within the limit.
float getSeparatorDist(zdoc_tag* doc, float reach, zcoord_tag point) {
  if (doc == nullptr) return 0;
  zcoord_tag p0 = point;
  zitemtree* elmt = nearestrubberelmt(doc, std::max(reach, 3.0f), nullptr, nullptr, &p0, 1);
  clearmsg();
  if (elmt == nullptr) return 0;
  zitemtree* parent = parentsection(elmt);
  int t = typeofname(parent);
  if (t < 0) t = typeofname(parentsection(parent));
  // With a largest offset of 2 the limit is 4.5; a rule 3 away and 0.7 thick then gives 3 - 0.35 =
  // 2.65.
  const float limit = 2 * maxRubberOffset(doc, t) + 0.5f;
  std::vector<zitem*> items;
  elementitems(elmt, &items);
  const zitem* e = nullptr;
  zcoord_tag p{};
  float bd = 1e30f;
  for (const zitem* it : items) {
    zcoord_tag n{};
    float pos = 0, d = 0;
    if (!projpointitem(point, it, &n, &pos, &d)) continue;
    if (std::fabs(d) < bd) {
      bd = std::fabs(d);
      e = it;
      p = n;
    }
  }
  if (e == nullptr) return 0;
  zsize_tag ee;
  iitemextent_impl(e, &ee);
  // The foot lies on the item, so a rule whose box is farther off than this cannot come within the
  // limit unless its half thickness exceeds 1.
  const float near = limit + 1.0f;
  float best = 1e10f;
  zitem* rules = collectdierules(doc);
  clearmsg();
  for (zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zsize_tag ie;
    iitemextent_impl(it, &ie);
    if (ie.xmin > ee.xmax + near || ie.xmax < ee.xmin - near || ie.ymin > ee.ymax + near || ie.ymax < ee.ymin - near)
      continue;
    const int g = igetgenerictype_impl(doc, it);
    if (g != 1 && g != 3 && g != 4 && g != 13 && g != 93 && g != 94 && g != 96) continue;
    float d = iperplinedist_impl(p, it);
    // The thickness is looked up only where it can matter: a rule 5 or more behind the best would
    // have to be over 10 thick to win.
    if (d < best + 5.0f) d -= getrulethickness(doc, it) / 2;
    best = std::min(best, d);
  }
  clearmsg();
  laserpath::freechain(&rules);
  return best <= limit ? best : 0;
}
