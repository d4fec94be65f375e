// Embedded designs of an import and the skeleton of the designs made from
// it.
#include "core/exchange/importlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/exchange/importtuning.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Bounds the document table: chain entries past this count get no row, and includes that point at
// them are skipped when levels are assigned.
constexpr int kTableLimit = 10000;
// Half-width of an inverted extent, with minimum 1e11 and maximum -1e11. Anything merged into it
// replaces both ends, and a maximum below its minimum is how an empty extent is recognised later.
constexpr float kEmpty = 1e11f;

bool isinclude(const zitemtree* n) { return n->header != nullptr && n->header->placement != nullptr; }

// Every include node below the section, without entering includes. Inner
// nodes with only leaves below are passed over: an import's big sections
// hold nothing else.
void collectincludes(zitemtree* section, std::vector<zitemtree*>* out) {
  // The walk starts at the children, so the header of the section passed in is not looked at. A
  // null or leaf root yields nothing.
  if (section == nullptr || section->kind == TREE_LEAF) return;
  std::vector<zitemtree*> stack;
  // Right is pushed before left so that left is popped first and the includes come out in tree
  // order.
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF || n->kind == TREE_INNER) continue;
    if (n->header != nullptr) {
      if (isinclude(n)) out->push_back(n);
      else collectincludes(n, out);
      // The recursion has already covered everything below this section. Pushing its children here
      // as well would report their includes twice.
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

// Scales the items of a section in place; includes move their placement
// only, their documents being scaled themselves.
void scalesection(zitemtree* section, float f) {
  const ztransform_tag t{0.0f, 0.0f, f, 0.0f, 0.0f, f};
  // The entries are gathered first, so the walk is finished before extents and ancestors start to
  // change.
  std::vector<zitemtree*> nodes;
  foreachsectionentry(section, [&](zitemtree* n) { nodes.push_back(n); });
  for (zitemtree* n : nodes) {
    if (isinclude(n)) {
      zplacement* p = n->header->placement;
      // A placed point lands at matrix times point plus offset. The document's own points are
      // scaled separately, so only the offset may be scaled here. With f = 25.4, an unrotated
      // placement at 2 moves to 50.8 and a point at 1 becomes 25.4. It lands at 76.2, which is
      // 25.4 times the former 3. Scaling the matrix too would apply f twice.
      p->transform.tx *= f;
      p->transform.ty *= f;
      includeextent(p->document, n, p);
    } else if (n->header != nullptr) {
      scalesection(n, f);
    } else if (n->kind == TREE_LEAF && n->item != nullptr) {
      itranspitem_impl(&t, n->item);
      if (n->item->type == ITEM_LINE) segmentextent(&asline(n->item)->geom, &n->extent);
      else if (!n->hasconstr) itemextent(nullptr, n->item, 1, &n->extent);
    }
    updateancestors(n);
  }
}

// The matrix tolerance is much tighter than the offset tolerance because a matrix error grows with
// the coordinate: 0.00001 at a distance of 500 is already a shift of 0.005.
bool sameplacement(const ztransform_tag& a, const ztransform_tag& b) {
  return std::fabs(a.tx - b.tx) < 0.005f && std::fabs(a.ty - b.ty) < 0.005f && std::fabs(a.m11 - b.m11) < 0.00001f &&
         std::fabs(a.m12 - b.m12) < 0.00001f && std::fabs(a.m21 - b.m21) < 0.00001f &&
         std::fabs(a.m22 - b.m22) < 0.00001f;
}

// Replaces an include by a copy of its document's items under its placement.
void inlineinclude(zitemtree* n) {
  zplacement* p = n->header->placement;
  zdoc_tag* placed = p->document;
  // Taken by value, because the placement behind p must not be read once the node has been renamed
  // below.
  const ztransform_tag t = p->transform;
  zitemtree* copy = placed != nullptr && placed->rootsection != nullptr ? duplicatetree(placed->rootsection, &t)
                                                                        : nullptr;
  // Naming the node as a section gives its placement back to the pool.
  zitemtree* holder = n->header->parentnode;
  // The header's name is ten characters without a terminator. It is copied out and terminated
  // before the call that rewrites the header.
  char name[11];
  std::memcpy(name, n->header->name, 10);
  name[10] = '\0';
  addsectionnode(n, name, n->firstnum, nullptr);
  // The node was named with no parent given, although it still hangs in its old place, so the
  // saved parent is put back.
  n->header->parentnode = holder;
  n->header->classcode = 1000;
  n->left = nullptr;
  n->right = nullptr;
  n->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
  if (copy != nullptr) {
    // The node is an empty section by now. The copy's content moves into it, and what remains of
    // the copy is then freed.
    moveitemtree(copy, n);
    ideletetree_impl(&copy);
  } else {
    updateancestors(n);
  }
}

}  // namespace

// Gives each document the length of its longest placement path from the top. If the top places A
// and B, and A places B, then B is first set to 1 and raised to 2 when A is visited. Documents not
// reached from the top keep -1. Rows come back sorted by level, so those come before the top.
std::vector<zdocentry> builddoctable(zdoc_tag* top) {
  std::vector<zdocentry> table;
  if (top == nullptr) return table;
  std::map<zdoc_tag*, size_t> index;
  for (zdoc_tag* d = top; d != nullptr && static_cast<int>(table.size()) < kTableLimit; d = d->docchainnext) {
    index[d] = table.size();
    table.push_back(zdocentry{d, -1, 0});
  }
  table[0].level = 0;
  const int n = static_cast<int>(table.size());
  // At most n passes are made, so documents that place each other cannot raise their levels for
  // ever.
  for (int level = 0; level < n; ++level) {
    bool any = false;
    for (int k = 0; k < n; ++k) {
      if (table[static_cast<size_t>(k)].level != level) continue;
      any = true;
      std::vector<zitemtree*> refs;
      collectincludes(table[static_cast<size_t>(k)].doc->rootsection, &refs);
      for (zitemtree* r : refs) {
        auto at = index.find(r->header->placement->document);
        if (at == index.end()) continue;
        zdocentry& e = table[at->second];
        if (e.level < level + 1) e.level = level + 1;
        ++e.count;
      }
    }
    // Levels are only handed out one above the level being visited, so an empty level means that
    // no deeper one exists.
    if (!any) break;
  }
  // Only a strictly greater level is swapped, so documents of equal level stay in chain order. The
  // positions in the index no longer hold once this starts.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t k = 1; k < table.size(); ++k) {
      if (table[k - 1].level > table[k].level) {
        std::swap(table[k - 1], table[k]);
        swapped = true;
      }
    }
  }
  return table;
}

int iscalelayout_impl(zdoc_tag* doc, double factor) {
  if (doc == nullptr) return 0;
  const float f = static_cast<float>(factor);
  if (f == 1.0f || !std::isfinite(f)) return 0;
  // The chained documents go before the top one, whose include extents are worked out from the
  // documents it places.
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) scalesection(d->rootsection, f);
  scalesection(doc->rootsection, f);
  return 0;
}

int iflattenlayout_impl(zdoc_tag* doc, int level) {
  if (doc == nullptr) return 0;
  std::vector<zdocentry> table = builddoctable(doc);
  // A document no other places sorts before the top one: the top is kept
  // first whatever the levels say.
  for (size_t k = 0; k < table.size(); ++k) {
    if (table[k].doc == doc && k != 0) {
      const zdocentry e = table[k];
      table.erase(table.begin() + static_cast<long>(k));
      table.insert(table.begin(), e);
      break;
    }
  }
  zdoc_tag* current = getcurdoc();
  // Runs from the deepest level up, so that a document copied into another has already been
  // flattened. Documents one level above the requested one keep their includes. For level 2, a
  // level 1 document still places its level 2 designs, while the top receives copies of the level
  // 1 documents.
  for (size_t k = table.size(); k-- > 0;) {
    if (table[k].level == level - 1) continue;
    zdoc_tag* d = table[k].doc;
    setcurdoc(d);
    // The list is fixed before anything is replaced. Includes that arrive inside a copy are
    // therefore not replaced in turn, which is how placements of the requested level survive in
    // the documents above.
    std::vector<zitemtree*> refs;
    collectincludes(d->rootsection, &refs);
    for (zitemtree* r : refs) inlineinclude(r);
    refreshincludeextents(d->rootsection);
  }
  setcurdoc(current);
  // The chain is rebuilt from the top alone. Documents of the requested level and those not placed
  // from the top are linked again, and the rest are destroyed now that their content has been
  // copied.
  zdoc_tag* last = doc;
  doc->docchainnext = nullptr;
  int kept = 1;
  for (size_t k = 1; k < table.size(); ++k) {
    zdoc_tag* d = table[k].doc;
    if (table[k].level == level || table[k].level <= 0) {
      last->docchainnext = d;
      d->docchainnext = nullptr;
      last = d;
      ++kept;
    } else {
      d->docchainnext = nullptr;
      d->docchaintop = nullptr;
      destroydoc(d);
      std::free(d);
    }
  }
  // The top counts as one. The message does not undo the flattening, and the result is still 1.
  if (kept > 100) setmsg("UICINC");
  return 1;
}

// Use this only on a node whose header holds no placement: clearing the header drops that pointer
// without returning it to the pool.
void newsectionhead(zitemtree* node) {
  if (node == nullptr) return;
  node->kind = TREE_SECTION;
  if (node->header == nullptr) node->header = newsechead();
  std::memset(node->header, 0, sizeof *node->header);
  std::memset(node->header->name, ' ', sizeof node->header->name);
}

zitemtree* newimporttop() {
  zitemtree* top = newtreenode();
  top->kind = TREE_INNER;
  top->left = top->right = nullptr;
  top->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
  newsectionhead(top);
  return top;
}

void addaxisconstructionlines(zdoc_tag* doc, zitemtree* top) {
  if (top == nullptr) return;
  for (int k = 0; k < 2; ++k) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_CONLINE);
    zconitem* c = ascon(item);
    c->itemnum = static_cast<uint16_t>(k == 0 ? 10 : 20);
    c->typecode = 31;
    c->kind = 0;
    c->point = zcoord_tag{0.0f, 0.0f};
    // Both lines pass through the origin: number 10 runs along y and number 20 along x.
    c->vector = k == 0 ? zcoord_tag{0.0f, 1.0f} : zcoord_tag{1.0f, 0.0f};
    additemnode(doc, item, top, nullptr);
  }
}

void adddefaultsections(zdoc_tag* doc, zitemtree* top, bool layout) {
  if (top == nullptr) return;
  auto add = [](zitemtree* parent, const char* name, int number) {
    zitemtree* n = newnamedtreenode(name);
    n->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
    char padded[11];
    // Names are stored blank-padded to ten characters, so "S" is passed on with nine blanks after
    // it.
    std::snprintf(padded, sizeof padded, "%-10.10s", name);
    addsectionnode(n, padded, number, parent);
    return n;
  };
  // Numbers need to differ only within one parent, which is why S and the D below it can both be
  // 100.
  if (!layout) {
    zitemtree* s = add(top, "S", 100);
    add(s, "D", 100);
    zitemtree* u = add(s, "U", 200);
    add(u, "U1", 15000);
    return;
  }
  // Without a document only the variables are left out; the three sections are still made.
  if (doc != nullptr) {
    definevarbyname(doc, "LAY.");
    definevarbyname(doc, "LAY.SHT1.");
    setrealvarbyname(doc, "LAY.CSHT", 1.0f);
    clearmsg();
  }
  add(top, "SHEET", 100);
  add(top, "L1", 200);
  add(top, "DIE", 300);
}

// A majority vote: items of type code 97 or 98 must outnumber all others. A tie or an empty design
// gives false.
bool issheetdesign(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  int sheet = 0, other = 0;
  std::vector<zitemtree*> stack{doc->rootsection};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr) return;
        const int t = n->item->type >= ITEM_LINE && n->item->type != ITEM_SECTION ? ashdr(n->item)->typecode : 0;
        if (t == 97 || t == 98) ++sheet;
        else ++other;
      } else if (n->header != nullptr && n->header->placement == nullptr) {
        stack.push_back(n);
      }
    });
  }
  return sheet > other;
}

// Returns the level whose designs look like the repeated parts of a layout, or 0 for none. The
// limit counts only in absolute mode. Once a sheet design is found, the size tests no longer
// matter, and in absolute mode the first placed design that is not a sheet decides.
int iautodetectimport_impl(zdoc_tag* doc, float limit, int absolute) {
  if (doc == nullptr || doc->docchainnext == nullptr) return 0;
  const std::vector<zdocentry> table = builddoctable(doc);
  bool sheet = false;
  for (const zdocentry& e : table)
    if (issheetdesign(e.doc)) sheet = true;
  auto area = [](zdoc_tag* d) {
    if (d->rootsection == nullptr) return 0.0;
    const zsize_tag& x = d->rootsection->extent;
    // Written as negated comparisons so that an inverted extent and one holding a NaN both give
    // area 0.
    if (!(x.xmax >= x.xmin) || !(x.ymax >= x.ymin)) return 0.0;
    return static_cast<double>(x.xmax - x.xmin) * static_cast<double>(x.ymax - x.ymin);
  };
  const double whole = area(doc);
  int tally[10] = {};
  for (const zdocentry& e : table) {
    if (e.doc == doc || e.level < 1 || e.level > 99) continue;
    if (issheetdesign(e.doc)) {
      sheet = true;
      continue;
    }
    const double a = area(e.doc);
    if (absolute != 0) {
      // Rows are sorted by level, so the first design that qualifies is also one of the
      // shallowest.
      if (a >= limit || sheet) return e.level;
    } else if (e.count * a > 0.1 * whole || sheet) {
      if (e.count > 1) return e.level;
      if (e.level < 10) ++tally[e.level];
    }
  }
  if (absolute != 0) return 0;
  // A single large design placed once is no layout: a level needs two.
  int best = 0, result = 0;
  // The strict comparison lets the lower level win a tie. Tallies of 1 at level 1 and 2 at level 2
  // give 2, while a best tally of 1 leaves the result at 0.
  for (int level = 0; level < 10; ++level) {
    if (tally[level] > best) {
      best = tally[level];
      if (tally[level] > 1) result = level;
    }
  }
  return result;
}

// Joins designs that are placed together at matching positions, such as two halves of one part.
// Pairs are collected over the whole chain first, and only then is the second design of each
// remaining pair moved into the first and deleted.
void mergeplaceddesigns(zdoc_tag* top) {
  if (top == nullptr) return;
  struct pair {
    zdoc_tag* a;
    zdoc_tag* b;
    bool valid;
  };
  std::vector<pair> pairs;
  for (zdoc_tag* d = top; d != nullptr; d = d->docchainnext) {
    std::vector<zitemtree*> refs;
    collectincludes(d->rootsection, &refs);
    if (refs.size() > 300) refs.resize(300);
    std::vector<zdoc_tag*> placed;
    for (zitemtree* r : refs) {
      zdoc_tag* p = r->header->placement->document;
      if (p != nullptr && std::find(placed.begin(), placed.end(), p) == placed.end() && placed.size() < 100)
        placed.push_back(p);
    }
    // Chain order.
    std::vector<zdoc_tag*> ordered;
    // Following the chain gives two designs the same order in whichever document they meet, so a
    // pair can be recognised by comparing first with first and second with second.
    for (zdoc_tag* c = top; c != nullptr; c = c->docchainnext)
      if (std::find(placed.begin(), placed.end(), c) != placed.end()) ordered.push_back(c);
    auto placements = [&](zdoc_tag* x) {
      std::vector<ztransform_tag> out;
      for (zitemtree* r : refs)
        if (r->header->placement->document == x) out.push_back(r->header->placement->transform);
      return out;
    };
    std::vector<std::pair<zdoc_tag*, zdoc_tag*>> candidates;
    for (size_t i = 0; i < ordered.size(); ++i) {
      const std::vector<ztransform_tag> pa = placements(ordered[i]);
      for (size_t j = i + 1; j < ordered.size() && candidates.size() < 300; ++j) {
        const std::vector<ztransform_tag> pb = placements(ordered[j]);
        if (pa.size() != pb.size()) continue;
        bool all = true;
        for (const ztransform_tag& x : pa) {
          bool found = false;
          for (const ztransform_tag& y : pb) found = found || sameplacement(x, y);
          if (!found) all = false;
        }
        if (all) candidates.emplace_back(ordered[i], ordered[j]);
      }
    }
    auto isplaced = [&](zdoc_tag* x) { return std::find(placed.begin(), placed.end(), x) != placed.end(); };
    // A pair noted from an earlier document is dropped if this one places either design without
    // the other matching it, for instance A alone on a second sheet.
    for (pair& p : pairs) {
      if (!isplaced(p.a) && !isplaced(p.b)) continue;
      bool again = false;
      for (auto& c : candidates) again = again || (c.first == p.a && c.second == p.b);
      if (!again) p.valid = false;
    }
    // A dropped pair still counts as known, so a later document cannot bring it back.
    for (auto& c : candidates) {
      bool known = false;
      for (pair& p : pairs) known = known || (p.a == c.first && p.b == c.second);
      if (!known && pairs.size() < 500) pairs.push_back(pair{c.first, c.second, true});
    }
  }
  std::set<zdoc_tag*> gone;
  for (const pair& p : pairs) {
    // One design can absorb several, but a deleted one must not be touched again. After A has
    // taken B and C, the pair of B and C is skipped.
    if (!p.valid || gone.count(p.a) != 0 || gone.count(p.b) != 0) continue;
    bool inchain = false;
    // The search starts behind the top, so the top itself can never be merged away.
    for (zdoc_tag* c = top->docchainnext; c != nullptr; c = c->docchainnext) inchain = inchain || c == p.b;
    if (!inchain || p.b->rootsection == nullptr || p.a->rootsection == nullptr) continue;
    // B's tree becomes a section of A.
    zitemtree* section = newnamedtreenode("I");
    section->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
    // One past the last number puts the new section after everything in A. The name fills the ten
    // characters: number 120 gives "I120" and six blanks.
    const int number = lastitemnum(p.a->rootsection) + 1;
    char name[16];
    std::snprintf(name, sizeof name, "I%-9d", number);
    addsectionnode(section, name, number, p.a->rootsection);
    // No transform is applied, because both designs share their placements and so the same
    // coordinates.
    moveitemtree(p.b->rootsection, section);
    // Every placement of B goes.
    for (zdoc_tag* d = top; d != nullptr; d = d->docchainnext) {
      // Removing a node may move its sibling's node: look again each time.
      for (;;) {
        std::vector<zitemtree*> refs;
        collectincludes(d->rootsection, &refs);
        zitemtree* r = nullptr;
        for (zitemtree* x : refs)
          if (x->header->placement->document == p.b) r = x;
        if (r == nullptr) break;
        unlinktreenode(r);
        freeleafnode(&r);
      }
    }
    // The placements had to go first, as each holds a pointer to the document deleted here. The
    // set keeps later pairs from using it.
    gone.insert(p.b);
    deletedoc(p.b);
  }
  clearmsg();
}
