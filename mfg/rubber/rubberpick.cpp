// Picking rubber elements: the element under a point on the die, on a
// sheet layout or in the plastic cover, its piece number and reference, the
// nearest outline item, the rubber type under a point, and the closed test
// of a selection of outline items.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "iface/mfglayers.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

namespace {

constexpr float kNoDistance = 1e10f;
constexpr float kLeastTolerance = 3.0f;
constexpr float kTol = 0.005f;

bool strictlyinside(const zsize_tag& e, float grow, zcoord_tag p) {
  return p.x > e.xmin - grow && p.x < e.xmax + grow && p.y > e.ymin - grow && p.y < e.ymax + grow;
}

// Only the first entry decides: a section is taken as holding sections when that one has a header,
// and an empty section gives false.
bool firstchildissection(zitemtree* e) {
  zitemtree* first = nullptr;
  foreachsectionentry(e, [&](zitemtree* n) {
    if (first == nullptr) first = n;
  });
  return first != nullptr && first->header != nullptr;
}

// The items stay in the node's tree: callers walk the list and copy from it, but must not free it.
zitem* itemsof(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return items;
}

// The element's distance from the point: 0 inside or on it.
float distanceof(zitemtree* e, zcoord_tag p) {
  // pointinloop answers 2 for outside; a point inside and one on the edge both count as distance
  // 0. Messages it leaves are cleared on both paths.
  if (pointinloop(&p, e, kTol) != 2) {
    clearmsg();
    return 0.0f;
  }
  clearmsg();
  return idistfromlines_impl(p, itemsof(e));
}

// Takes e as the new best when it is strictly nearer than the best so far, is not the skipped
// element and, with a region, has its inside point within that region. Since a hit inside gives
// distance 0, the first element accepted with the point inside it cannot be displaced by a later
// one.
void testrubberelmt(zdoc_tag* doc, zitemtree* e, const zitem* region, zitemtree* skip, zcoord_tag p, float* best,
          zitemtree** found) {
  const float d = distanceof(e, p);
  if (!(d < *best) || e == skip) return;
  if (region != nullptr) {
    zcoord_tag q{};
    findinsidepoint(e, &q);
    zsize_tag sheet;
    if (getsheetrect(doc, &sheet) != 0) {
      // A point beyond the sheet is pulled 0.02 back over the edge: with ymax 700 a q.y of 712
      // becomes 699.98.
      if (q.y > sheet.ymax) q.y = sheet.ymax - 0.02f;
      else if (q.y < sheet.ymin) q.y = sheet.ymin + 0.02f;
      else if (q.x > sheet.xmax) q.x = sheet.xmax - 0.02f;
      else if (q.x < sheet.xmin) q.x = sheet.xmin + 0.02f;
    }
    zitemtree* tree = nullptr;
    // The tree takes over the items it is given and frees them when deleted, so it gets a copy of
    // region.
    treeadditems(nullptr, icopyitemlist_impl(region, nullptr), 1, &tree);
    const bool inside = tree != nullptr && pointinloop(&q, tree, kTol) == 1;
    ideletetree_impl(&tree);
    clearmsg();
    if (!inside) return;
  }
  *best = d;
  *found = e;
}

// The section's entries whose subtree extent, grown by t, holds the point:
// the tree's node extents keep a pick from walking the whole section.
template <class F>
void entriesnear(zitemtree* node, zcoord_tag p, float t, F&& fn) {
  if (node == nullptr) return;
  // A leaf or a node with a header is an entry and ends the descent; other nodes only link entries
  // and are followed while their grown extent holds the point.
  if (node->kind == TREE_LEAF || node->header != nullptr) {
    fn(node);
    return;
  }
  if (!strictlyinside(node->extent, t, p)) return;
  entriesnear(node->left, p, t, fn);
  entriesnear(node->right, p, t, fn);
}

template <class F>
void foreachentrynear(zitemtree* section, zcoord_tag p, float t, F&& fn) {
  // The walk starts at the two children because a section has a header itself, and entriesnear
  // would hand it back as a single entry.
  if (section == nullptr || section->kind == TREE_LEAF) return;
  entriesnear(section->left, p, t, fn);
  entriesnear(section->right, p, t, fn);
}

void searchgroup(zdoc_tag* doc, zitemtree* group, const zitem* region, zitemtree* skip, zcoord_tag p, float t,
                 float* best, zitemtree** found) {
  foreachentrynear(group, p, t, [&](zitemtree* e) {
    if (e->header == nullptr || !strictlyinside(e->extent, t, p)) return;
    if (rubbertree::nameof(e).rfind("SHEET", 0) == 0) return;
    if (firstchildissection(e)) {
      foreachsectionentry(e, [&](zitemtree* m) {
        if (m->header != nullptr) testrubberelmt(doc, m, region, skip, p, best, found);
      });
    } else {
      testrubberelmt(doc, e, region, skip, p, best, found);
    }
  });
}

// The section path of a node from the root, ":A:B".
std::string pathof(const zitemtree* node) {
  std::string path;
  for (const zitemtree* n = node; n != nullptr && n->header != nullptr && n->header->parentnode != nullptr;
       n = n->header->parentnode)
    path = ":" + rubbertree::nameof(n) + path;
  return path;
}

}  // namespace

// Searches the groups that kind selects (1 the RT sections, 2 RLAYOUT, 3 the cover) with one
// running best, so the nearest element of the searched groups wins. distance receives that best
// value even when it is over the tolerance and null is returned, and 1e10 when nothing was found.
zitemtree* findrubberelmtat(zdoc_tag* doc, float tolerance, const zitem* region, zitemtree* skip, zcoord_tag* point,
                            int kind, float* distance) {
  float best = kNoDistance;
  if (distance != nullptr) *distance = best;
  if (doc == nullptr || doc->rootsection == nullptr || point == nullptr) return nullptr;
  const float t = std::max(tolerance, kLeastTolerance);
  zitemtree* found = nullptr;
  if (kind == 1) {
    zitemtree* rubber = rubbertree::rubber(doc);
    if (rubber == nullptr) return nullptr;
    const int last = maxrubbertype(rubber) + 1;
    for (int n = 1; n <= last; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "RT%d", n);
      if (zitemtree* g = rubbertree::child(rubber, name)) searchgroup(doc, g, region, skip, *point, t, &best, &found);
    }
  } else if (kind == 2) {
    zitemtree* layout = rubbertree::child(doc->rootsection, "RLAYOUT");
    if (layout == nullptr) return nullptr;
    const int count = rubbertree::lastnumber(layout) / 100;
    int seen = 0;
    foreachsectionentry(layout, [&](zitemtree* g) {
      // A leaf entry returns before seen is advanced and so uses up no place in the count.
      if (g->header == nullptr || seen++ >= count) return;
      searchgroup(doc, g, region, skip, *point, t, &best, &found);
    });
  } else if (kind == 3) {
    zitemtree* cover = rubbertree::cover(doc);
    if (cover == nullptr) return nullptr;
    searchgroup(doc, cover, region, skip, *point, t, &best, &found);
  }
  if (distance != nullptr) *distance = best;
  return best <= t ? found : nullptr;
}

zitemtree* nearestrubberelmt(zdoc_tag* doc, float tolerance, const zitem* region, zitemtree* skip, zcoord_tag* point,
                             int kind) {
  return findrubberelmtat(doc, tolerance, region, skip, point, kind, nullptr);
}

// The kinds are tried in order and the first one with a hit ends the search, even if an element of
// a later kind lies nearer.
zitemtree* pickrubberelmt(zdoc_tag* doc, zview_tag* view, float tolerance, zcoord_tag* point) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const char* sections[] = {"RUBBER", "RLAYOUT", "RCOVER"};
  for (int kind = 1; kind <= 3; ++kind) {
    // Only the rubber layers the view shows can be picked.
    if (!islayerinview(doc, view, sections[kind - 1])) continue;
    if (zitemtree* e = findrubberelmtat(doc, tolerance, nullptr, nullptr, point, kind, nullptr)) return e;
  }
  return nullptr;
}

int selectRubberElmt(zdoc_tag* doc, zview_tag* view, float tolerance, zcoord_tag* point, zselitemref** ref) {
  if (ref != nullptr) *ref = nullptr;
  if (rubbertree::rubber(doc) == nullptr || point == nullptr) return 0;
  ensurerubbernumbers(doc);
  clearmsg();
  zitemtree* e = pickrubberelmt(doc, view, tolerance, point);
  if (e == nullptr) return 0;
  zitemtree* parent = e->header->parentnode;
  const std::string pname = rubbertree::nameof(parent);
  // The hit may lie one level below the section that carries the piece name; then its parent is
  // taken as the element, so that the name parsed next is the right one.
  if (pname.rfind("RT", 0) != 0 && pname.rfind("S", 0) != 0 && pname != "COVER") {
    e = parent;
    parent = e->header->parentnode;
  }
  int k = 0, piece = 0;
  // R2N5 gives piece 5; a name that does not match in full gives 0, which also goes into
  // rubberhltelmt.
  if (std::sscanf(rubbertree::nameof(e).c_str(), "R%dN%d", &k, &piece) != 2) piece = 0;
  doc->rubberhltelmt = piece;
  if (ref == nullptr || piece == 0) return piece;
  int sheet = 0, type = 0;
  zitemtree* target = e;
  zitemtree* section = parent;
  // An element in a section such as S1RT3 is traced back to the piece with the same number in
  // RUBBER's RT3, and the reference is made to that one. If it is not found, the number is still
  // returned, with *ref left null.
  if (std::sscanf(rubbertree::nameof(parent).c_str(), "S%dRT%d", &sheet, &type) == 2 && type > 0) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", type);
    section = rubbertree::child(rubbertree::rubber(doc), name);
    target = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (target == nullptr && n->header != nullptr && rubbertree::piecenumber(n) == piece) target = n;
    });
    if (target == nullptr) return piece;
  }
  zenviron env;
  initenviron(doc, section, &env);
  *ref = makeselitemref(&env, target->firstnum);
  return piece;
}

// Two steps: the nearest element first, then its nearest line of code 220 or 221 within the
// tolerance. The caller owns the returned copy, and text needs room for 140 characters.
zitem* nearestRubberItem(zdoc_tag* doc, float tolerance, zcoord_tag* point, char* text) {
  if (text != nullptr) text[0] = '\0';
  zitemtree* e = findrubberelmtat(doc, tolerance, nullptr, nullptr, point, 1, nullptr);
  if (e == nullptr) return nullptr;
  const float t = std::max(tolerance, kLeastTolerance);
  const zitem* best = nullptr;
  float bestd = kNoDistance;
  for (const zitem* it = itemsof(e); it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const int code = static_cast<const zitemhdr*>(it)->typecode;
    if (code != 220 && code != 221) continue;
    const float d = iperplinedist_impl(*point, it);
    if (d <= t && d < bestd) {
      bestd = d;
      best = it;
    }
  }
  if (best == nullptr) return nullptr;
  zitem* copy = icopyitem_impl(best);
  copy->next = nullptr;
  if (text != nullptr) {
    // 131 path characters, the two brackets, the comma and a number such as 12.05 make 139, which
    // with the closing zero fills the 140 bytes.
    std::string path = pathof(e).substr(0, 131);
    std::snprintf(text, 140, "(%s,%4.2f)", path.c_str(), static_cast<const zitemhdr*>(best)->itemnum / 100.0);
  }
  return copy;
}

zitem* selectedrubberitems(zdoc_tag* doc, zselitemref* sel) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    // Only references below RUBBER.
    bool under = false;
    // Climbs from the reference's node to the root; RUBBER itself counts as being below RUBBER.
    for (zitemtree* n = ref->env.node; n != nullptr && n->header != nullptr; n = n->header->parentnode)
      under = under || n == rubber;
    if (!under) continue;
    foreachrefnode(ref, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
      // The outer loop takes the references one by one, so entries other than the current one are
      // passed over to keep items from being copied twice.
      if (&entry != ref || node == nullptr) return;
      zitem* items = nullptr;
      if (node->kind == TREE_LEAF) {
        items = node->item;
        if (items == nullptr || (items->type != ITEM_LINE && items->type != ITEM_BEZIER)) return;
        zitem* c = icopyitem_impl(items);
        c->next = nullptr;
        appenditemtail(c, &out, &tail);
        return;
      }
      for (zitem* it = itemsof(node); it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        appenditemtail(c, &out, &tail);
      }
    });
  }
  return out;
}

// The selection is tried first: the first RT section with a line that meets a selected item gives
// the type. Only if that finds nothing is the point used. Returns 1 when a non-empty name was
// written; name needs 60 characters.
int nearestRubberName(zdoc_tag* doc, zselitemref* sel, float tolerance, zcoord_tag* point, char* name) {
  if (name != nullptr) name[0] = '\0';
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr) return 0;
  int n = 0;
  if (sel != nullptr) {
    zitem* items = selectedrubberitems(doc, sel);
    foreachsectionentry(rubber, [&](zitemtree* type) {
      if (n > 0 || type->header == nullptr || type->firstnum > 14899) return;
      int t = 0;
      if (std::sscanf(rubbertree::nameof(type).c_str(), "RT%d", &t) != 1 || t <= 0) return;
      for (const zitem* a = itemsof(type); a != nullptr && n == 0; a = a->next) {
        if (a->type != ITEM_LINE) continue;
        for (const zitem* b = items; b != nullptr && n == 0; b = b->next) {
          // The selection may hold curves too.
          int16_t count = 0;
          intentry hits[kMaxIntEntries]{};
          intitemsdef(a, b, &count, hits);
          if (count > 0) n = t;
        }
      }
    });
    idelitemlist_impl(&items);
    clearmsg();
  }
  if (n == 0 && point != nullptr) {
    float d = kNoDistance;
    zitemtree* e = findrubberelmtat(doc, tolerance, nullptr, nullptr, point, 1, &d);
    if (e != nullptr) {
      // findrubberelmtat gives 0 anywhere inside an element, so the distance to the outline is
      // measured anew: with tolerance 5, a point 20 away from the outline gets no name.
      const float along = idistfromlines_impl(*point, itemsof(e));
      if (tolerance > along) n = rubbertypeofelement(e);
    }
  }
  if (n <= 0 || name == nullptr) return 0;
  char var[40];
  std::snprintf(var, sizeof var, "RUBT.R%d.NAME$", n);
  rubbervars::text(doc, var, name, 60);
  return name[0] != '\0' ? 1 : 0;
}

int checkAddRubber(zdoc_tag* doc, zselitemref* sel) {
  zitem* items = selectedrubberitems(doc, sel);
  if (items == nullptr) return 0;
  // Plain rules without bridges or marks, so that loops form whatever the
  // pieces' own codes; curved sides count with their length.
  setlisttype(items, 0, 14, true);
  // Taken before treeadditems, which hands the items over to the tree.
  const float length = listlength(items);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  clearmsg();
  formloops(7, 0.25f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  // Read before clearmsg, which would wipe the outcome of formloops.
  const bool ok = msgok();
  clearmsg();
  float looplength = 0;
  for (zholesec* l = loops; l != nullptr; l = l->next) looplength += listlength(l->items);
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  // The selection passes when the loops account for its length within 1: of 400 selected, loops of
  // 399.2 are enough and 398 are not.
  return ok && length > 0 && looplength >= length - 1 ? 1 : 0;
}
