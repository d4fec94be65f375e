// The lines and the print of a flat design of several pieces, cut to the
// pieces.
#include "core/fold/unfoldedpieces.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// Each outline becomes a shape, the lines are clipped to the shapes one by one, and the print is
// clipped last, against outlines that may by then include the kept lines. The functions share the
// shape list and rely on that order: shapes are built, given their lines, given their print,
// emptied of print for each section, then freed. A piece's place in the list is also its index in
// the result of givepiecelines.
constexpr float kJoin = 0.005f;
constexpr float kAlong = 0.2f;

bool geometric(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Union-find lookup that points each visited entry at its grandparent, which shortens later
// climbs. With up = {1, 2, 2}, looking up 0 sets up[0] to 2 and returns 2.
int findroot(std::vector<int>& up, int k) {
  while (up[k] != k) {
    up[k] = up[up[k]];
    k = up[k];
  }
  return k;
}

// A tree with a parent belongs to the section above it, so it is only forgotten here; deleting it
// would leave that section with a dangling child.
void freeloosetree(zitemtree** tree) {
  if (*tree != nullptr && (*tree)->parent == nullptr) ideletetree_impl(tree);
  *tree = nullptr;
}

}  // namespace

zfoldface* pieceshapes(const std::vector<const zitem*>& outlines) {
  zfoldface* head = nullptr;
  zfoldface** slot = &head;
  for (const zitem* outline : outlines) {
    zfoldface* f = newfoldface();
    zitem* tail = nullptr;
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      // An outline without lines or curves still yields a shape, with an empty outline, so shapes
      // and outlines keep the same indices.
      if (!geometric(i)) continue;
      zitem* copy = icopyitem_impl(i);
      copy->next = nullptr;
      // The outline is what a piece is cut out along.
      ashdr(copy)->typecode = 1;
      appenditemtail(copy, &f->outlineitems, &tail);
    }
    *slot = f;
    slot = &f->next;
  }
  return head;
}

void freepieceshapes(zfoldface** shapes) {
  zfoldface* f = *shapes;
  *shapes = nullptr;
  while (f != nullptr) {
    zfoldface* next = f->next;
    freeloosetree(&f->printitems);
    freeloosetree(&f->backprintitems);
    freefoldface(f);
    f = next;
  }
}

// One item away from the outline saves its whole chain: joined items with middles 0.01, 0.05 and 3
// from it are all flagged 0, while the first two alone would be flagged 1. Without an outline
// nothing is flagged.
std::vector<char> chainsalongoutline(const std::vector<zitem*>& lines, const zitem* outline) {
  const int n = static_cast<int>(lines.size());
  std::vector<char> along(lines.size(), 0);
  if (n == 0 || outline == nullptr) return along;
  // Chains by their shared ends: the ends sorted by x, each joined to the
  // ends that meet it.
  struct zend {
    zcoord_tag p;
    int line;
  };
  std::vector<zend> ends;
  ends.reserve(2 * lines.size());
  for (int k = 0; k < n; ++k) {
    zcoord_tag s{}, e{};
    itemstartpt(lines[k], &s);
    itemendpt(lines[k], &e);
    ends.push_back({s, k});
    ends.push_back({e, k});
  }
  std::sort(ends.begin(), ends.end(), [](const zend& a, const zend& b) { return a.p.x < b.p.x; });
  std::vector<int> up(lines.size());
  std::iota(up.begin(), up.end(), 0);
  // The sort by x lets the inner loop stop at the first end more than kJoin to the right. Ends at
  // x 1.000, 1.004 and 1.010 give only the first two as candidates, which must then agree in y.
  for (size_t a = 0; a < ends.size(); ++a)
    for (size_t b = a + 1; b < ends.size() && ends[b].p.x - ends[a].p.x <= kJoin; ++b)
      if (std::fabs(ends[b].p.y - ends[a].p.y) <= kJoin) up[findroot(up, ends[a].line)] = findroot(up, ends[b].line);
  std::vector<char> off(lines.size(), 0);
  for (int k = 0; k < n; ++k) {
    zcoord_tag m{};
    igetmidpt_impl(lines[k], &m);
    // Written as a negation so that a distance that is not a number counts as off the outline and
    // its chain is kept.
    if (!(idistfromlines_impl(m, outline) < kAlong)) off[findroot(up, k)] = 1;
  }
  for (int k = 0; k < n; ++k) along[k] = off[findroot(up, k)] == 0 ? 1 : 0;
  return along;
}

std::vector<std::vector<zpieceline>> givepiecelines(zdoc_tag* doc3d, zfoldface* shapes, std::vector<zitem*>* lines,
                                                    bool addtooutline) {
  std::vector<zfoldface*> pieces;
  for (zfoldface* f = shapes; f != nullptr; f = f->next) pieces.push_back(f);
  std::vector<std::vector<zpieceline>> out(pieces.size());
  // The outlines alone: the lines given to the pieces are only cut by them.
  std::vector<zitem*> outlines;
  for (zfoldface* f : pieces) {
    zitem* tail = nullptr;
    outlines.push_back(icopyitemlist_impl(f->outlineitems, &tail));
  }
  for (size_t k = 0; k < lines->size(); ++k) {
    zitem* line = (*lines)[k];
    (*lines)[k] = nullptr;
    if (line == nullptr) continue;
    // One line at a time, so that each part is known by its line.
    for (zfoldface* f : pieces) idelitemlist_impl(&f->insidelines);
    cliplinestofaces(doc3d, line, shapes, 2);
    for (size_t p = 0; p < pieces.size(); ++p) {
      zitem* parts = pieces[p]->insidelines;
      // Detached because the parts now belong to out; the clearing before the next line's clip
      // would otherwise delete them.
      pieces[p]->insidelines = nullptr;
      while (parts != nullptr) {
        zitem* i = parts;
        parts = i->next;
        i->next = nullptr;
        out[p].push_back({i, k});
      }
    }
  }
  // Runs only after every line is clipped: an outline extended earlier would make later lines meet
  // creases as well as cuts.
  for (size_t p = 0; p < pieces.size(); ++p) {
    std::vector<zitem*> items;
    for (const zpieceline& l : out[p]) items.push_back(l.item);
    const std::vector<char> along = chainsalongoutline(items, outlines[p]);
    std::vector<zpieceline> kept;
    zitem* tail = nullptr;
    lastitem(pieces[p]->outlineitems, &tail);
    for (size_t k = 0; k < out[p].size(); ++k) {
      zpieceline l = out[p][k];
      if (along[k] != 0) {
        idelitemlist_impl(&l.item);
        continue;
      }
      if (addtooutline) {
        // The outline needs its own copy, since the shape frees its list while the caller keeps
        // l.item.
        zitem* copy = icopyitem_impl(l.item);
        copy->next = nullptr;
        appenditemtail(copy, &pieces[p]->outlineitems, &tail);
      }
      kept.push_back(l);
    }
    out[p] = std::move(kept);
    idelitemlist_impl(&outlines[p]);
  }
  return out;
}

void cutpieceprint(zdoc_tag* doc3d, zdoc_tag* design, zitemtree* section, const ztransform_tag& place,
                   zfoldface* shapes) {
  if (section == nullptr || shapes == nullptr) return;
  buildfacefills(doc3d, design, section, &place, shapes, 3, nullptr);
}

// Moves the trees out of the shape, so a second call returns an empty section. A null shape gives
// null, not an empty section.
zitemtree* pieceprintsection(zfoldface* shape) {
  if (shape == nullptr) return nullptr;
  zitemtree* root = newnamedtreenode("");
  struct zpart {
    zitemtree** tree;
    const char* name;
    int number;
    int16_t cls;
  };
  for (const zpart& p : {zpart{&shape->printitems, "PRINT", 29999, 8},
                         zpart{&shape->backprintitems, "BACKPRINT", 30000, 17}}) {
    zitemtree* t = *p.tree;
    if (t == nullptr || t->parent != nullptr) continue;
    *p.tree = nullptr;
    addsectionnode(t, p.name, p.number, root);
    t->header->classcode = p.cls;
  }
  return root;
}
