// Bolt holes and registration holes of the die board cut out of the rubber:
// a hole that cuts an element apart leaves several elements of its type, a
// hole that swallows a small element deletes it, and a hole that would take
// most of a large element's outline is not cut.
#include "mfg/rubber/rubberboltholes.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubberchainservices.h"
#include "core/geom/chaingroups.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::freechain;

namespace {

constexpr float kTol = 0.005f;
constexpr int16_t kHoleEdge = 221;
// Items numbered from this limit on stay in an element when its outline is replaced after a cut.
constexpr int kElementItemLimit = 29900;

// Arcs count too, being line items with a length of their own, while a bezier adds nothing. The
// length thresholds in cutHolesFromPieces therefore see only line items.
float chainlength(const zitem* items) {
  float l = 0;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

// The list from gettreeitems is only read here and in treecopy, never freed, so it must not be
// used once the tree is gone.
float treelength(zitemtree* tree) {
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  return chainlength(items);
}

zitem* treecopy(zitemtree* tree) {
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  return copychain(items);
}

// The items pass to the tree, so a caller that still needs its own hands in a copy. No items give
// a null tree.
zitemtree* treeof(zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, items, 1, &tree);
  return tree;
}

void setrule(zitem* items, int16_t code) {
  for (zitem* it = items; it != nullptr; it = it->next)
    if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = code;
}

// These codes split the die rules in two: boltholeoutlines keeps the lines that carry them and
// otherdierules drops them, so a hole's own rule does not block its clearance.
bool isholecode(int code) { return code == 12 || code == 171 || code == 216 || code == 217; }

int16_t pointageof(const zitem* it) {
  if (it->type == ITEM_LINE) return static_cast<const zlineitem*>(it)->pointage;
  if (it->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(it)->pointage;
  return 0;
}

// The die's steel rules that are no hole, the rules a clearance must keep
// clear of: lines of no pointage (marks, construction) cut nothing.
zitem* otherdierules(zdoc_tag* doc) {
  zitem* all = collectdierules(doc);
  zitem* out = nullptr;
  for (zitem* it = all; it != nullptr;) {
    // The next pointer is read first because the item is then detached and either deleted or moved
    // to the other list, which leaves nothing of the collected list to free.
    zitem* next = it->next;
    it->next = nullptr;
    if (isholecode(codeof(it)) || pointageof(it) == 0) ideleteitem_impl(&it);
    else appenditem(&out, it);
    it = next;
  }
  return out;
}

void holeloopoutline(float offset, zitem** items) {
  zitemtree* tree = treeof(*items);
  *items = nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(0, 0.1f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  zitem* out = copyloopitems(loops);
  CleanUpHoleSecStruct_impl(&loops);
  setrule(out, kHoleEdge);
  // The side an offset falls on depends on the direction of travel, so a loop of negative area is
  // turned round first. Otherwise one offset value would grow some holes and shrink others.
  if (out != nullptr && calcchainarea(out) < 0) reverseitemlist(&out);
  if (out != nullptr && std::fabs(offset) > kTol) {
    offsetchain(offset, 0, 0, &out);
    clearmsg();
  }
  *items = out;
}

}  // namespace

// A missing outline counts as not clear, while without rules any outline is clear. Lengths inside
// add up over the rules: two stretches of 0.02 make 0.04 and pass, three make 0.06 and fail.
bool clearofdierules(const zitem* rules, const zitem* outline) {
  if (outline == nullptr) return false;
  zsize_tag e;
  itemlistextent(outline, &e);
  float inside = 0;
  for (const zitem* it = rules; it != nullptr; it = it->next) {
    zsize_tag ie;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    itemlistextent(c, &ie);
    // A rule whose box lies more than kTol away from the outline's box cannot run inside it, so
    // the clipping is skipped.
    if (ie.xmin > e.xmax + kTol || ie.xmax < e.xmin - kTol || ie.ymin > e.ymax + kTol || ie.ymax < e.ymin - kTol) {
      ideleteitem_impl(&c);
      continue;
    }
    clipitemsbyloops(outline, 1, &c);
    clearmsg();
    inside += chainlength(c);
    freechain(&c);
  }
  return inside < 0.05f;
}

zitemgroup* boltholeoutlines(zdoc_tag* doc, float a, float second, float offset) {
  zitem* all = collectdierules(doc);
  zitem* holes = nullptr;
  for (zitem* it = all; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (it->type == ITEM_LINE && isholecode(codeof(it))) appenditem(&holes, it);
    else ideleteitem_impl(&it);
    it = next;
  }
  if (holes == nullptr) return nullptr;
  zitem* rules = otherdierules(doc);
  // Hole rules join end to end whatever order they were drawn in.
  zitemgroup* chains = additemstosection(doc, holes, 2, kTol);
  clearmsg();
  zitemgroup* out = nullptr;
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    zitem* chain = c->items;
    // A chain that does not end where it starts encloses nothing that could be cut out, so it
    // yields no group.
    if (chain == nullptr || !laserpath::same(laserpath::chainstart(chain), laserpath::chainend(chain))) continue;
    // The first item's code decides for the whole chain, even if later items carry another hole
    // code.
    const int code = codeof(chain);
    zitem* outline = nullptr;
    zsize_tag ce;
    itemlistextent(chain, &ce);
    if (code == 12 || code == 216) {
      zitem* copy = copychain(chain);
      holeloopfilter(&copy);
      if (copy != nullptr) holeloopoutline(offset, &copy);
      outline = copy;
    } else if ((code == 171 && iscircleitem(chain)) || code == 217) {
      // Both the width and the height must fit. With a = 10, a hole 8 wide and 8 high becomes a
      // circle of 10 for code 217 or of second for code 171; one 12 wide keeps its own outline.
      if (ce.xmax - ce.xmin < a + kTol && ce.ymax - ce.ymin < a + kTol) {
        const zcoord_tag centre{(ce.xmin + ce.xmax) / 2, (ce.ymin + ce.ymax) / 2};
        outline = newcircle(&centre, code == 171 ? second : a, kHoleEdge);
      } else {
        outline = copychain(chain);
        setrule(outline, kHoleEdge);
      }
    } else {
      outline = copychain(chain);
      setrule(outline, kHoleEdge);
    }
    if (outline == nullptr) continue;
    // The test runs on the finished outline, after any offset or replacement by a circle, because
    // that is the shape that will be cut.
    if (!clearofdierules(rules, outline)) {
      freechain(&outline);
      continue;
    }
    zitemgroup* g = allocitemgroup();
    g->items = outline;
    itemlistextent(outline, &g->extent);
    g->next = nullptr;
    appenditemgroup(g, &out);
  }
  for (zitemgroup* c = chains; c != nullptr;) {
    zitemgroup* n = c->next;
    laserpath::dropgroup(&c);
    c = n;
  }
  freechain(&rules);
  return out;
}

// Each piece is cut as a tree built from a copy, so its own items stay untouched until the result
// is accepted. Even with check set, groups without items leave the list and the extents are
// refreshed.
int cutHolesFromPieces(const zitemgroup* holes, int check, zitemgroup** pieces) {
  if (pieces == nullptr) return 0;
  auto dropempty = [&]() {
    // Walking the links rather than the groups lets the first group be removed like any other.
    for (zitemgroup** slot = pieces; *slot != nullptr;) {
      zitemgroup* g = *slot;
      if (g->items != nullptr) {
        slot = &g->next;
        continue;
      }
      *slot = g->next;
      freeitemgroup(&g);
    }
  };
  dropempty();
  int changed = 0;
  for (zitemgroup* p = *pieces; p != nullptr; p = p->next) {
    itemlistextent(p->items, &p->extent);
    zitemtree* t = treeof(copychain(p->items));
    const float a0 = outlinearea(p->items);
    bool cut = false;
    for (const zitemgroup* h = holes; h != nullptr && t != nullptr; h = h->next) {
      if (h->items == nullptr || !extentsoverlap(&h->extent, &p->extent)) continue;
      const float l0 = treelength(t);
      zitem* before = treecopy(t);
      subtractitemtree(kTol, treeof(copychain(h->items)), t);
      clearmsg();
      const float l1 = treelength(t);
      // A cut stands if more than half the outline length remains, or if a piece under 60 all but
      // vanishes. From 50 down to 0 the piece is deleted; from 100 down to 40 the cut is undone
      // from the copy taken before it. Lengths are measured anew for each hole.
      if (l1 > 0.5f * l0 || (l0 < 60 && l1 < 0.1f)) {
        cut = true;
        freechain(&before);
      } else {
        ideletetree_impl(&t);
        t = treeof(before);
      }
    }
    if (!cut || t == nullptr) {
      ideletetree_impl(&t);
      continue;
    }
    formloopclasses(kTol, t);
    clearmsg();
    zitem* all = treecopy(t);
    // The area must shrink by more than kTol times the outline length, so a hole that merely
    // grazes the edge does not count. For an outline 400 long the loss has to exceed 2.
    const bool counted = outlinearea(all) < a0 - kTol * chainlength(all);
    freechain(&all);
    if (!counted) {
      ideletetree_impl(&t);
      continue;
    }
    ++changed;
    if (check) {
      ideletetree_impl(&t);
      continue;
    }
    // Each loop section of the tree is one piece; a tree of plain items is
    // one piece as a whole.
    std::vector<zitem*> parts;
    bool plainfirst = false, first = true;
    foreachsectionentry(t, [&](zitemtree* n) {
      if (first) plainfirst = n->header == nullptr;
      first = false;
      if (n->header != nullptr) parts.push_back(treecopy(n));
    });
    if (plainfirst || (parts.empty() && t->kind != TREE_LEAF)) {
      for (zitem*& c : parts) freechain(&c);
      parts.clear();
      zitem* whole = treecopy(t);
      if (whole != nullptr) parts.push_back(whole);
    }
    ideletetree_impl(&t);
    freechain(&p->items);
    // A piece with nothing left stays in the list without items, and the last dropempty takes it
    // out.
    if (parts.empty()) continue;
    p->items = parts[0];
    itemlistextent(p->items, &p->extent);
    zitemgroup* after = p;
    for (size_t k = 1; k < parts.size(); ++k) {
      zitemgroup* n = allocitemgroup();
      *n = *p;
      n->items = parts[k];
      itemlistextent(n->items, &n->extent);
      n->next = after->next;
      after->next = n;
      after = n;
    }
    // The parts just inserted have already been through every hole, so the walk goes on behind
    // them.
    p = after;
  }
  dropempty();
  return changed;
}

// Type and element numbers are gathered before anything changes, since the edit adds and deletes
// nodes. The result counts elements, so one cut by three holes counts once.
int subtractBoltHoles(zdoc_tag* doc, zview_tag* view, int check, float size, float second, float offset) {
  if (doc == nullptr) return 0;
  zitemgroup* holes = boltholeoutlines(doc, size, second, offset);
  if (holes == nullptr) return 0;
  zitemtree* rubber = rubbertree::rubber(doc);
  int count = 0;
  bool begun = false;
  std::vector<int> types;
  foreachsectionentry(rubber, [&](zitemtree* n) {
    int t = 0;
    if (n->header != nullptr && n->firstnum < kRubberTypeNumberLimit &&
        std::sscanf(rubbertree::nameof(n).c_str(), "RT%d", &t) == 1 && t > 0)
      types.push_back(n->firstnum);
  });
  for (int typenumber : types) {
    zitemtree* section = rubbertree::childat(rubber, typenumber);
    if (section == nullptr) continue;
    int t = 0;
    std::sscanf(rubbertree::nameof(section).c_str(), "RT%d", &t);
    std::vector<int> elements;
    foreachsectionentry(section, [&](zitemtree* e) {
      if (e->header != nullptr) elements.push_back(e->firstnum);
    });
    for (int number : elements) {
      // The nodes are looked up again by number because the previous element's edit may have
      // changed the tree.
      section = rubbertree::childat(rubbertree::rubber(doc), typenumber);
      zitemtree* e = rubbertree::childat(section, number);
      if (e == nullptr) continue;
      zitem* held = nullptr;
      gettreeitems(e, &held);
      zitem* items = nullptr;
      for (const zitem* it = held; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
          zitem* c = icopyitem_impl(it);
          c->next = nullptr;
          appenditem(&items, c);
        }
      zitemgroup* list = allocitemgroup();
      *list = zitemgroup{};
      list->items = items;
      // The type index counts from zero: an element under RT3 gets 2.
      list->uservals[0] = static_cast<int16_t>(t - 1);
      // A trial run comes first, so the edit is opened, and the types saved, only once an element
      // is really going to change.
      if (cutHolesFromPieces(holes, 1, &list) > 0) {
        ++count;
        if (!check) {
          if (!begun) {
            beginrubberedit(doc, view);
            saverubbertypes(doc, -1);
            begun = true;
          }
          cutHolesFromPieces(holes, 0, &list);
          // The element keeps its own items numbered from the limit on.
          std::vector<int> old;
          foreachsectionentry(e, [&](zitemtree* n) {
            if (n->kind == TREE_LEAF && n->firstnum < kElementItemLimit) old.push_back(n->firstnum);
          });
          if (list != nullptr) {
            for (int k : old) deleteitembynum(e, k);
            zitem* first = list->items;
            list->items = nullptr;
            const int n = countlist(first);
            // Steps of 100 leave room between item numbers while they stay below the limit. 297
            // items run from 100 to 29700; 298 would fail the test and are numbered 100, 101 and
            // so on.
            const int step = n * 100 < kElementItemLimit - 100 ? 100 : 1;
            int at = 100;
            for (zitem* it = first; it != nullptr;) {
              zitem* next = it->next;
              it->next = nullptr;
              static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(at);
              at += step;
              additemnode(doc, it, e, nullptr);
              it = next;
            }
            // The first part has taken over the existing element, and only the parts split off
            // from it are stored as further elements.
            putrubberelmts(doc, list->next, nullptr, false);
          } else {
            unlinktreenode(e);
            ideletetree_impl(&e);
          }
        }
      }
      for (zitemgroup* g = list; g != nullptr;) {
        zitemgroup* n = g->next;
        laserpath::dropgroup(&g);
        g = n;
      }
    }
  }
  for (zitemgroup* h = holes; h != nullptr;) {
    zitemgroup* n = h->next;
    laserpath::dropgroup(&h);
    h = n;
  }
  // The closing calls are needed only if an edit was opened, so a check or a run without cuts
  // leaves the rubber alone.
  if (begun) {
    renamerubberelmts(doc, -1, false);
    undorubbertypes(doc, -1, true);
    endrubberedit();
  }
  return count;
}
