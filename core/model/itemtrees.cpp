// Trees from item chains and from searches.
#include "core/lang/cmdrefs.h"
#include "core/model/itemtrees.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "core/style/ruleservices.h"
#include "korvid/context.h"

namespace {

// Parts of a chain split into generated sub-sections.
constexpr int kSplitPart = 2990;
// Room that appendandrenumber divides by the item count to get its step. With at most this many
// items the quotient is at least 1, and the last number, 100 + (n - 1)·q, stays below 29,900.
constexpr int kRenumberBasis = 29800;

zitemtree* newemptysection() {
  zitemtree* n = newtreenode();
  n->kind = TREE_INNER;
  return n;
}

// A section end keeps its number in its own record layout, the other kinds in the common header.
// The number is cut to 16 bits, so callers must keep it in range: 65,536 would be stored as 0.
void setnumber(zitem* item, int number) {
  if (item->type == ITEM_SECEND) static_cast<zsecenditem*>(item)->itemnum = static_cast<uint16_t>(number);
  else ashdr(item)->itemnum = static_cast<uint16_t>(number);
}

// Nodes for the items of a chain (the chain is taken apart).
void chainnodes(zdoc_tag* doc, zitem* chain, std::vector<zitemtree*>* nodes) {
  while (chain != nullptr) {
    zitem* item = chain;
    chain = chain->next;
    // The item leaves the chain before it gets its node; the next one has been read by then, so
    // the walk goes on.
    item->next = nullptr;
    nodes->push_back(makeitemnode(doc, &item));
  }
}

// A tree over nodes whose numbers rise: the lone node itself, or a
// headerless root holding them balanced. Falls back to inserting one by one
// when the numbers do not rise.
zitemtree* treeofnodes(std::vector<zitemtree*>& nodes) {
  if (nodes.empty()) return nullptr;
  // A lone node gets no root above it, so a caller may receive a leaf here and must not expect a
  // root with children.
  if (nodes.size() == 1) return nodes[0];
  zitemtree* root = newemptysection();
  if (buildsectioncontent(root, nodes.data(), static_cast<int>(nodes.size()))) return root;
  // The unused root goes back to the pool and the first node takes its place as the tree the
  // others are joined to.
  pooltreenode(&root);
  root = nodes[0];
  for (size_t i = 1; i < nodes.size(); ++i) ijointree_impl(nodes[i], root);
  return root;
}

// Each item is numbered and given its node in one visit: on a large design
// the items lie scattered in memory, and every further pass over them costs
// a cache miss per item.
zitemtree* numberedtreeof(zdoc_tag* doc, zitem* const* items, int count, int first, int step) {
  // Expects step to be at least 1: the numbers then rise in array order, which the balanced build
  // in treeofnodes asks for. A count of 0 gives null.
  std::vector<zitemtree*> nodes;
  nodes.reserve(static_cast<size_t>(count));
  for (int k = 0, n = first; k < count; ++k, n += step) {
    // The items are known ahead: their records are asked for early.
    if (k + 8 < count) {
      // Asked for with intent to write, as the visit changes the link and the number. The second
      // request names the last byte of a line record, which may lie on a further cache line. The
      // last eight visits ask for nothing, so the index stays inside the array.
      __builtin_prefetch(items[k + 8], 1);
      __builtin_prefetch(reinterpret_cast<const char*>(items[k + 8]) + sizeof(zlineitem) - 1);
    }
    zitem* item = items[k];
    // The array already holds the order, so the old chain link can go; left in place it would tie
    // the node's item to its former neighbour.
    item->next = nullptr;
    setnumber(item, n);
    nodes.push_back(makeitemnode(doc, &item));
  }
  return treeofnodes(nodes);
}

// Named sub-sections (already made with their numbers) under a new root.
zitemtree* rootofsections(std::vector<zitemtree*>& sections) {
  if (sections.empty()) return nullptr;
  // Unlike treeofnodes, a single section still gets a root, so the result holds the named section
  // instead of being it.
  zitemtree* root = newemptysection();
  if (!buildsectioncontent(root, sections.data(), static_cast<int>(sections.size()))) {
    for (zitemtree* s : sections) ijointree_impl(s, root);
  }
  return root;
}

// index goes into the name and number becomes the section's item number in its parent; the two may
// differ, as in bucketchain. A null tree adds nothing, so an empty part leaves no section behind.
void addnamed(std::vector<zitemtree*>* sections, zitemtree* tree, const char* format, int index, int number) {
  if (tree == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof name, format, index);
  // Section names hold ten characters; a longer one is cut.
  name[10] = '\0';
  addsectionnode(tree, name, number, nullptr);
  sections->push_back(tree);
}

// Items too many for one section: parts of 2,990 items, each numbered
// automatically, as "S1", "S2" ... numbered 1, 2, 3 ...
zitemtree* splititems(zdoc_tag* doc, zitem* const* items, int count) {
  std::vector<zitemtree*> sections;
  int k = 0;
  for (int at = 0; at < count; at += kSplitPart) {
    // The last part takes what is left: 7,000 items give parts of 2,990, 2,990 and 1,020. Each
    // part starts again at the first item number, since numbers need to differ only within one
    // section.
    const int part = count - at < kSplitPart ? count - at : kSplitPart;
    ++k;
    addnamed(&sections, numberedtreeof(doc, items + at, part, kFirstItemNumber, autostepforcount(part)), "S%d", k, k);
  }
  return rootofsections(sections);
}

// The extents the leaves will get (texts as they were measured).
void extentofchain(const zitem* chain, zsize_tag* e) {
  clearextent(e);
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zsize_tag b;
    itemextent(nullptr, i, 1, &b);
    // An item without an extent leaves xmin at the unset value; joining such a box would spoil the
    // union.
    if (b.xmin < UNSETEXTENT) unionextent(&b, e);
  }
}

// The items of a chain side by side, in one walk of it. A chain is a walk
// of dependent reads (each item names the next), and on a large design each
// read waits for memory: counting the chain, cutting it into parts and
// numbering it were each such a walk. After this one the items are read from
// the array, their records asked for ahead.
void chainarray(zitem* chain, std::vector<zitem*>* items) {
  items->clear();
  for (zitem* i = chain; i != nullptr; i = i->next) items->push_back(i);
}

}  // namespace

// The chain is used up: its links are cut as the nodes are made, so the caller must not walk it
// afterwards. result may be null; otherwise it gets the returned tree, which is null for an empty
// chain.
zitemtree* treeadditems(zdoc_tag* doc, zitem* chain, int step, zitemtree** result) {
  // Numbers never pass 30,000: a step that would is replaced by the
  // automatic one, and a chain too long for that is split (treeadditemsof).
  std::vector<zitem*> items;
  chainarray(chain, &items);
  zitemtree* tree = treeadditemsof(doc, items.data(), static_cast<int>(items.size()), step);
  if (result != nullptr) *result = tree;
  return tree;
}

zitemtree* treeadditemsof(zdoc_tag* doc, zitem* const* items, int count, int step) {
  if (count <= 0) return nullptr;
  // With step 100, 300 items end at 100 + 299·100 = 30,000 and keep the step; 301 would end at
  // 30,100, so the step becomes 0 and the automatic one is used. The product is taken as long to
  // keep large counts from overflowing int.
  if (step > 0 && kFirstItemNumber + static_cast<long>(count - 1) * step > kMaxItemNumber) step = 0;
  // Asked after the step check, so a chain whose own step was just refused is split too, while a
  // positive step that fits is kept whatever the count.
  if (step <= 0 && count > kMaxChainItems) return splititems(doc, items, count);
  if (step <= 0) step = autostepforcount(count);
  return numberedtreeof(doc, items, count, kFirstItemNumber, step);
}

void treeadditemscur(zitem* chain, int step, zitemtree** result) { treeadditems(getcurdoc(), chain, step, result); }

void treeadditemsrec(const ztreeaddargs* args) {
  if (args != nullptr) treeadditems(args->doc, args->chain, args->step, args->result);
}

// The items keep the numbers they came with; nothing is renumbered here. When those numbers do not
// rise, treeofnodes joins the nodes one by one. *result is written even for an empty chain, then
// with null.
void treefromchain(zdoc_tag* doc, zitem* chain, zitemtree** result) {
  std::vector<zitemtree*> nodes;
  chainnodes(doc, chain, &nodes);
  *result = treeofnodes(nodes);
}

// The numbers the items bring are overwritten with 1, 2, 3 and so on. Past kMaxChainItems the
// chain goes to splititems instead, where the items of each part start at the first item number.
zitemtree* treefromnumbered(zdoc_tag* doc, zitem* chain) {
  std::vector<zitem*> items;
  chainarray(chain, &items);
  const int n = static_cast<int>(items.size());
  if (n > kMaxChainItems) return splititems(doc, items.data(), n);
  return numberedtreeof(doc, items.data(), n, 1, 1);
}

zitemtree* treefromitems(zdoc_tag* doc, zitem* chain) { return treefromnumbered(doc, chain); }

// Places the chain behind the section's last item without passing upper. When no step fits, it
// returns before touching anything, and the chain stays whole in the caller's hands.
void insertitems(zdoc_tag* doc, zitem* chain, zitemtree* section, int upper) {
  const int n = countlist(chain);
  if (n == 0 || section == nullptr) return;
  const int h = lastitemnum(section);
  const int preferred = curviewitemstep();
  int step = 0;
  if (itemnumberstep(h, upper, n, preferred, &step) == 0) return;
  int first = h + step;
  // A section ending at 0 with step 10 would start at 10 and is moved up to 100. That shifts the
  // last item as well: 100 items that ended at 1,000 would now end at 1,090, hence the second
  // check against upper.
  if (first < kFirstItemNumber) {
    first = kFirstItemNumber;
    // Starting at 100 must still leave the last item within the bound.
    if (first + static_cast<long>(n - 1) * step > upper) {
      // Asked from 99, one below the first number: a step s with 99 + n·s within upper also keeps
      // the last item, 100 + (n - 1)·s, within it.
      if (itemnumberstep(kFirstItemNumber - 1, upper, n, preferred, &step) == 0) return;
    }
  }
  int number = first;
  while (chain != nullptr) {
    zitem* item = chain;
    chain = chain->next;
    item->next = nullptr;
    setnumber(item, number);
    number += step;
    additemnode(doc, item, section, nullptr);
  }
}

void appendandrenumber(zdoc_tag* doc, zitemtree* section, zitem* chain) {
  if (section == nullptr) return;
  zitem* existing = gettreeitems(section, nullptr);
  const int total = countlist(existing) + countlist(chain);
  // Decided before anything changes: a step of 0 would number every item 100.
  if (total > kRenumberBasis) {
    // Neither the section nor the chain has been changed at this point; the chain still belongs to
    // the caller.
    setmsg("UILSPA");
    return;
  }
  zitem* tail = nullptr;
  // The items must be copied before the section is cleared, because existing points at items the
  // section's own nodes hold. After the clear, work goes on with the copies alone.
  zitem* all = icopyitemlist_impl(existing, &tail);
  cleartreenode(section);
  iappitemlist_impl(chain, &all);
  // Leaves before the division by total below. The emptied section has no content to take an
  // extent from, so its extent is reset and its ancestors are told.
  if (total == 0) {
    clearextent(&section->extent);
    updateancestors(section);
    return;
  }
  // The quotient is rounded down to 100, 10, 5, 2 or 1. For 298 items it is 100 and the last
  // number is 29,800; 299 items give 99, hence step 10; 3,000 items give 9, hence step 5 and a
  // last number of 15,095.
  int q = kRenumberBasis / total;
  if (q >= 100) q = 100;
  else if (q >= 10) q = 10;
  else if (q >= 5) q = 5;
  else if (q >= 2) q = 2;
  int number = kFirstItemNumber;
  for (zitem* i = all; i != nullptr; i = i->next, number += q) setnumber(i, number);
  std::vector<zitemtree*> nodes;
  chainnodes(doc, all, &nodes);
  buildsectioncontent(section, nodes.data(), static_cast<int>(nodes.size()));
}

// Cuts a long chain into about as many groups as each group has items: 10,000 items become 100
// sections of 100. Below 300 items one section with step 100 is enough, since 299 items end at
// 29,900.
zitemtree* treeofgroups(zdoc_tag* doc, zitem* chain) {
  std::vector<zitem*> items;
  chainarray(chain, &items);
  const int n = static_cast<int>(items.size());
  if (n < 300) return treeadditemsof(doc, items.data(), n, 100);
  const int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
  int s = 0;
  char saved[6];
  // A failed step search leaves its message behind. Here that is no error, as one ungrouped call
  // follows, so the earlier message code is put back.
  std::memcpy(saved, gwork->messagecode, 6);
  if (itemnumberstep(kFirstItemNumber, kMaxChainItems, k, 0, &s) == 0) {
    std::memcpy(gwork->messagecode, saved, 6);
    return treeadditemsof(doc, items.data(), n, 0);
  }
  std::vector<zitemtree*> sections;
  int taken = 0;
  for (int g = 0; g < k; ++g) {
    // Ends are computed from the whole count, so the remainder is spread over the groups: 300
    // items in 17 groups end at 17, 35, 52 and so on, and the last end is exactly 300.
    const int end = static_cast<int>((static_cast<long>(g + 1) * n) / k);
    zitemtree* group = treeadditemsof(doc, items.data() + taken, end - taken, 0);
    taken = end;
    addnamed(&sections, group, "S%d", g + 1, (g + 1) * s);
  }
  return rootofsections(sections);
}

// Cuts a long chain where one item's end does not meet the next one's start, so that connected
// items stay in one section. Each run then goes through treeofgroups, which may divide it again.
zitemtree* treeofruns(zdoc_tag* doc, zitem* chain) {
  const int n = countlist(chain);
  if (n <= 1000) return treeadditems(doc, chain, 0, nullptr);
  std::vector<zitem*> runs;
  zitem* start = chain;
  int length = 0;
  for (zitem* i = chain; i != nullptr;) {
    zitem* next = i->next;
    ++length;
    bool continues = false;
    if (next != nullptr) {
      zcoord_tag s1, e1, s2, e2;
      // If either item has no end points the pair counts as not connected.
      if (itemendpts(i, &s1, &e1) && itemendpts(next, &s2, &e2))
        continues = std::fabs(e1.x - s2.x) < GEOMTOL && std::fabs(e1.y - s2.y) < GEOMTOL;
    }
    // A gap cuts only once the run has 100 items: a gap after item 40 is passed over, one after
    // item 130 ends the run. A connected path is not cut, however long, and the chain's last item
    // closes the final run.
    if (next == nullptr || (!continues && length >= 100)) {
      i->next = nullptr;
      runs.push_back(start);
      start = next;
      length = 0;
    }
    i = next;
  }
  int s = 0;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  if (runs.size() > 1 && itemnumberstep(kFirstItemNumber, kMaxChainItems, static_cast<int>(runs.size()), 0, &s) == 0) {
    // More runs than numbers: grouped as one chain instead.
    std::memcpy(gwork->messagecode, saved, 6);
    // Runs are linked front to back, so each run still ends at its own last item when lastitem
    // walks it; the original order comes back.
    for (size_t r = 1; r < runs.size(); ++r) lastitem(runs[r - 1], nullptr)->next = runs[r];
    runs.resize(1);
  }
  if (runs.size() == 1) return treeofgroups(doc, runs[0]);
  std::vector<zitemtree*> sections;
  for (size_t r = 0; r < runs.size(); ++r)
    addnamed(&sections, treeofgroups(doc, runs[r]), "S%d", static_cast<int>(r + 1), static_cast<int>(r + 1) * s);
  return rootofsections(sections);
}

// Sorts the items into a grid of cells, puts the tree of the filled cells in *result and returns
// the items that did not fit, for the caller to place. When the grid is not used, *result stays
// null and all items come back, possibly in another order.
zitem* bucketchain(const zsize_tag* extent, int columns, int rows, zitem* chain, zitemtree** result) {
  *result = nullptr;
  if (columns < 1 || rows < 1) return chain;
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  std::vector<zitem*> head(cells, nullptr);
  std::vector<zitem*> tail(cells, nullptr);
  zitem* resthead = nullptr;
  zitem* resttail = nullptr;
  const double w = (static_cast<double>(extent->xmax) - extent->xmin) / columns;
  const double h = (static_cast<double>(extent->ymax) - extent->ymin) / rows;
  // Cell of a coordinate, clamped to -1 .. count + 1 before the conversion.
  auto cellof = [](double v, double origin, double size, int count) {
    // A box without width or height has cells of size 0; every item then falls in column or row 0
    // instead of being divided by zero.
    double c = size > 0.0 ? std::floor((v - origin) / size) : 0.0;
    // Written as a negation so that a NaN, which fails every comparison, also becomes -1.
    if (!(c >= -1.0)) c = -1.0;
    if (c > count + 1.0) c = count + 1.0;
    return static_cast<int>(c);
  };
  int placed = 0;
  while (chain != nullptr) {
    zitem* item = chain;
    chain = chain->next;
    item->next = nullptr;
    zsize_tag e;
    itemextent(nullptr, item, 1, &e);
    int c0 = cellof(e.xmin, extent->xmin, w, columns);
    int r0 = cellof(e.ymin, extent->ymin, h, rows);
    int c1 = cellof(e.xmax, extent->xmin, w, columns);
    int r1 = cellof(e.ymax, extent->ymin, h, rows);
    // The lower indices choose the cell and must lie inside the grid. The upper ones may equal the
    // count: an item touching the right edge of 10 columns gets c1 = 10, which from column 9 is
    // still a span of one.
    c0 = c0 < 0 ? 0 : (c0 >= columns ? columns - 1 : c0);
    r0 = r0 < 0 ? 0 : (r0 >= rows ? rows - 1 : r0);
    if (c1 > columns) c1 = columns;
    if (r1 > rows) r1 = rows;
    // The cell is that of the item's lower left corner. An item may reach into the next column or
    // row but no further: from column 3 into 4 is placed, from 3 into 5 goes to the rest.
    if (c1 - c0 < 2 && r1 - r0 < 2) {
      const size_t cell = static_cast<size_t>(r0) * static_cast<size_t>(columns) + static_cast<size_t>(c0);
      appenditemtail(item, &head[cell], &tail[cell]);
      ++placed;
    } else {
      appenditemtail(item, &resthead, &resttail);
    }
  }
  // The grid is kept when more than half as many items as cells were placed: 900 cells need at
  // least 451.
  if (static_cast<size_t>(placed) * 2 <= cells) {
    // Not worth a grid: everything goes back, the cells first.
    zitem* all = nullptr;
    zitem* alltail = nullptr;
    for (size_t cell = 0; cell < cells; ++cell) {
      if (head[cell] == nullptr) continue;
      if (all == nullptr) all = head[cell];
      else alltail->next = head[cell];
      alltail = tail[cell];
    }
    // With no cell filled there is no tail to link the rest to.
    if (all == nullptr) return resthead;
    alltail->next = resthead;
    return all;
  }
  std::vector<zitemtree*> rowsections;
  int rownumber = 0;
  for (int r = 0; r < rows; ++r) {
    std::vector<zitemtree*> cellsections;
    int cellnumber = 0;
    for (int c = 0; c < columns; ++c) {
      const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
      if (head[cell] == nullptr) continue;
      cellnumber += 100;
      // The name carries the column, counted from 0, while the number counts filled cells in
      // hundreds. With columns 0 and 4 filled, the row holds S0 at 100 and S4 at 200.
      addnamed(&cellsections, treeadditems(nullptr, head[cell], 0, nullptr), "S%d", c, cellnumber);
    }
    if (cellsections.empty()) continue;
    rownumber += 100;
    addnamed(&rowsections, rootofsections(cellsections), "S%d", r, rownumber);
  }
  *result = rootofsections(rowsections);
  return resthead;
}

// Runs bucketchain over ever coarser grids: what is too large for one grid is offered to the next,
// and what remains at the end becomes a plain tree.
zitemtree* treeofgrid(zdoc_tag* doc, zitem* chain) {
  const int n = countlist(chain);
  if (n < 1000) return treeadditems(doc, chain, 0, nullptr);
  zsize_tag e;
  extentofchain(chain, &e);
  const double w = e.xmin < UNSETEXTENT ? static_cast<double>(e.xmax) - e.xmin : 0.0;
  const double h = e.xmin < UNSETEXTENT ? static_cast<double>(e.ymax) - e.ymin : 0.0;
  int columns = 3;
  int rows = 3;
  if (w + h > 0.0) {
    // The 90 cells are shared by the proportions of the box. A box twice as wide as high gives 63
    // columns and 33 rows, and the later passes use 21 by 11, 7 by 3 and 2 by 2.
    columns = 3 + static_cast<int>(90.0 * w / (w + h));
    rows = 3 + static_cast<int>(90.0 * h / (w + h));
  }
  std::vector<zitemtree*> trees;
  for (int pass = 0; pass < 5 && chain != nullptr; ++pass) {
    zitemtree* tree = nullptr;
    chain = bucketchain(&e, columns, rows, chain, &tree);
    if (tree != nullptr) trees.push_back(tree);
    const int c = columns / 3 < 2 ? 2 : columns / 3;
    const int r = rows / 3 < 2 ? 2 : rows / 3;
    // Both counts have reached their floor of 2; another pass would use the same grid again.
    if (c == columns && r == rows) break;
    columns = c;
    rows = r;
  }
  if (chain != nullptr) trees.push_back(treeadditems(doc, chain, 0, nullptr));
  // One tree needs no "B" section around it. The list cannot be empty: with 1,000 items or more,
  // each item is either in a pass's tree or in the remaining chain.
  if (trees.size() == 1) return trees[0];
  std::vector<zitemtree*> sections;
  for (size_t i = 0; i < trees.size(); ++i)
    addnamed(&sections, trees[i], "B%d", static_cast<int>(i + 1), static_cast<int>(i + 1) * 100);
  return rootofsections(sections);
}

// ---- Trees from searches -----------------------------------------------

namespace {

// State of one walk in treefromsearch. Sections open and close as their start and end items
// arrive; current, stack and lastnum must move together, since numbering and the test for empty
// sections depend on them.
struct zsearchtree {
  zdoc_tag* doc;             // the document new nodes are made for
  // The document the search began in. Nodes that take over an item as it stands, kept includes and
  // everything in modes 3 and 13, are made for this one.
  zdoc_tag* searchdoc;
  int mode;
  const znickmarking* table;
  zitemtree* root = nullptr;
  // The open section that receives new nodes; null at the top level, where nodes are joined to the
  // root.
  zitemtree* current = nullptr;
  struct open {
    // The section's own number in its parent, from which numbering goes on after it closes.
    int number;
    // The value of added when the section opened; the same value at its end means nothing was
    // taken.
    int addedatopen;
  };
  std::vector<open> stack;   // one entry per open section
  // Stack depth, counted from 1, at which the outermost open group began; 0 outside groups.
  // includedepth works the same way for includes.
  int groupdepth = 0;
  int includedepth = 0;
  int added = 0;
  // Highest number used so far in the current section; pieces made here are numbered on from it.
  int lastnum = 0;
  zsearch* search = nullptr;  // none once the search has ended
  zsize_tag window{};        // the search's window, kept past its end
};

// The three switches overlap: mode 7 sets special base types and cuts bridges, mode 10 sets base
// types and makes nick marks, and mode 11 answers yes to all three.
bool specialswitch(int mode) { return mode == 6 || mode == 7 || mode == 10 || mode == 11; }
bool bridgeswitch(int mode) { return mode == 7 || mode == 11; }
bool nickswitch(int mode) { return mode == 9 || mode == 10 || mode == 11; }
// Modes that take every item and keep empty sub-sections.
bool everything(int mode) { return mode == 3 || mode == 13; }

// Section type codes that open a group in addsectionstart. While one is open, several filters and
// conversions of takeitem are suspended.
bool groupclass(int c) { return c == 991 || c == 903 || (c >= 1001 && c <= 1999); }

void joinnode(zsearchtree* t, zitemtree* node) {
  if (t->root == nullptr) {
    // The first node becomes the root itself, with no headerless root above it.
    t->root = node;
    return;
  }
  ijointree_impl(node, t->current != nullptr ? t->current : t->root);
}

// An item node in the current section; counted as an item added.
void additem(zsearchtree* t, zitem* item) {
  item->next = nullptr;
  const int number = getitemnumber(item);
  // Raised, never lowered: an item with a small number must not let later pieces reuse numbers
  // already given.
  if (number > t->lastnum) t->lastnum = number;
  joinnode(t, makeitemnode(everything(t->mode) ? t->searchdoc : t->doc, &item));
  ++t->added;
}

// Pieces (clipped, cut at bridges) numbered on from the last number used.
void addpieces(zsearchtree* t, zitem* pieces) {
  while (pieces != nullptr) {
    zitem* piece = pieces;
    pieces = pieces->next;
    piece->next = nullptr;
    setnumber(piece, ++t->lastnum);
    additem(t, piece);
  }
}

bool insidegroup(const zsearchtree* t) { return t->groupdepth != 0; }

// Frees the end marker and steps back to the parent section. An end with no section open is
// otherwise ignored.
void closesection(zsearchtree* t, zitem* marker) {
  ideleteitem_impl(&marker);
  if (t->stack.empty()) return;
  const zsearchtree::open closed = t->stack.back();
  t->stack.pop_back();
  zitemtree* section = t->current;
  // Judged by the count and by the extent, which addsectionstart cleared: a section whose content
  // left no extent counts as empty too.
  const bool empty = t->added == closed.addedatopen ||
                     (section != nullptr && section->extent.xmin >= UNSETEXTENT);
  zitemtree* parent = section != nullptr && section->header != nullptr ? section->header->parentnode : nullptr;
  t->current = parent;
  const int depth = static_cast<int>(t->stack.size());
  // The entry is already popped, so depth is that of the parent. A group opened at depth 2
  // survives the end of a section at depth 3, since 2 > 2 is false, and ends with its own, since 2
  // > 1.
  if (t->groupdepth > depth) t->groupdepth = 0;
  if (t->includedepth > depth) t->includedepth = 0;
  // After section 400 closes, the next piece in the parent becomes 401.
  t->lastnum = closed.number;
  // Comes last because it removes the node that section points to. A section without a parent is
  // left; treefromsearch drops the whole tree when nothing was added.
  if (empty && parent != nullptr && !everything(t->mode)) deleteitembynum(parent, closed.number);
}

// Items of types 1 to 13 that the mode keeps.
bool keptbymode(const zsearchtree* t, const zitem* item) {
  const int type = item->type;
  switch (t->mode) {
    case 3:
    case 13:
      return true;
    case 0:
    case 1:
      return type == ITEM_LINE || type == ITEM_BEZIER || type == ITEM_SECTION;
    case 4:
      if (type == ITEM_CONLINE || type == ITEM_MASK) return false;
      // In mode 4 the answer depends on the group state at this moment: lines and texts are kept
      // inside a group and dropped outside, while images and sections pass in both places.
      return type == ITEM_SECTION || insidegroup(t) || type == ITEM_IMAGE;
    default:
      return type != ITEM_CONLINE && type != ITEM_MASK;
  }
}

// Mode 1 (and 12): the item's parts inside the search's window.
void addclipped(zsearchtree* t, zitem* item) {
  if (t->mode == 12 && item->type == ITEM_FILEWIN) {
    const zfilewinitem* f = asfilewin(item);
    const zsize_tag& w = t->window;
    auto inside = [&](zcoord_tag p) { return p.x >= w.xmin && p.x <= w.xmax && p.y >= w.ymin && p.y <= w.ymax; };
    // A file window is not cut: it is taken whole when both corners lie in the window, edges
    // included, and dropped otherwise.
    if (inside(f->corner1) && inside(f->corner2)) {
      setnumber(item, t->lastnum + 1);
      ++t->lastnum;
      additem(t, item);
    } else {
      ideleteitem_impl(&item);
    }
    return;
  }
  zitem* pieces = nullptr;
  iclipitem_impl(item, &t->window, &pieces);
  addpieces(t, pieces);
}

void addsectionstart(zsearchtree* t, zitem* item) {
  zsectionitem* s = assection(item);
  const bool include = s->include != 0;
  const int depth = static_cast<int>(t->stack.size()) + 1;
  // The count is noted before this section adds anything, so that closesection can compare with
  // it.
  t->stack.push_back({s->itemnum, t->added});
  bool kept = false;
  if (!include) {
    if (!insidegroup(t) && s->typecode >= 1 && s->typecode <= 99) {
      // In modes 0, 1, 2 and 4 such a section loses its type code and becomes a plain one. Codes
      // inside a group are left alone.
      if (t->mode < 5 && !everything(t->mode)) s->typecode = 0;
      if (t->mode == 8 && s->typecode != 9) skipsearchnode(t->search);
    }
    // A group inside a group belongs to the outer one: closing it must not
    // end the outer group early.
    if (groupclass(s->typecode) && !insidegroup(t)) t->groupdepth = depth;
  } else {
    // Only the outermost include is noted, so the end of a nested one does not end it.
    if (t->includedepth == 0) t->includedepth = depth;
    // These modes keep the include as a reference: its content is skipped, and the item goes into
    // the tree with its include mark and its extent.
    if (t->mode == 3 || t->mode == 9 || t->mode == 10) {
      skipsearchnode(t->search);
      kept = true;
    } else {
      // The search walks the included content into a plain section.
      s->include = 0;
      s->u.sub.strokecode = 0;
      s->u.sub.strokewidth = 0;
    }
  }
  // The extent has to come from the content that is really taken. A kept include has none walked,
  // so it keeps the extent it brought.
  if (!kept) clearextent(&s->extent);
  zitemtree* node = makeitemnode(kept || everything(t->mode) ? t->searchdoc : t->doc, &item);
  joinnode(t, node);
  // Counted after the stack entry was made, so that by the count a kept include is not empty when
  // it closes.
  if (kept) ++t->added;
  t->current = node;
  t->lastnum = kept ? 1 : 0;
}

// Takes over the item: every path joins it to the tree, replaces it by pieces or frees it. The
// order of the tests matters. Section ends come first, because modes 0, 1 and 4 would otherwise
// filter them out and leave the section open.
void takeitem(zsearchtree* t, zitem* item) {
  if (item->type == ITEM_SECEND) {
    closesection(t, item);
    return;
  }
  if (!keptbymode(t, item)) {
    ideleteitem_impl(&item);
    return;
  }
  // Sections are not clipped themselves; they open as usual and their content is clipped item by
  // item.
  if ((t->mode == 1 || t->mode == 12) && item->type != ITEM_SECTION) {
    addclipped(t, item);
    return;
  }
  if (item->type == ITEM_LINE) {
    zlineitem* line = asline(item);
    if (t->mode >= 5 && !insidegroup(t) && line->typecode == 99) {
      if (t->includedepth != 0) {
        ideleteitem_impl(&item);
        return;
      }
      // It joins the section as it is: no bridge cut, no nick marks.
      line->typecode = 1;
      additem(t, item);
      return;
    }
    if (bridgeswitch(t->mode) && !insidegroup(t)) {
      // Must come before the cut, which is given the line's type code as it stands after this
      // call.
      setspecialrulebasetype(t->doc, item);
      zitem* pieces = nullptr;
      if (msgok()) cutatbridges(item, line->typecode, &pieces);
      ideleteitem_impl(&item);
      // The pieces replace the line and are numbered on from lastnum; the line's own number is not
      // passed on. After a failure there are no pieces, and treefromsearch stops at the message.
      addpieces(t, pieces);
      return;
    }
    if (nickswitch(t->mode) && t->table != nullptr) {
      zitem* marks = nickmarks(t->doc, t->search, item, t->table, nullptr);
      if (!msgok()) {
        // Neither the marks nor the line belong to the tree yet, so both are freed here.
        idelitemlist_impl(&marks);
        ideleteitem_impl(&item);
        return;
      }
      if (marks != nullptr) {
        zitem* ref = newsectionitem();
        zsectionitem* s = assection(ref);
        char name[32];
        std::snprintf(name, sizeof name, "NK%d", line->itemnum);
        std::memset(s->name, ' ', sizeof s->name);
        std::memcpy(s->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
        s->itemnum = line->itemnum;
        s->typecode = 0;
        clearextent(&s->extent);
        zitemtree* section = makeitemnode(t->doc, &ref);
        joinnode(t, section);
        if (line->itemnum > t->lastnum) t->lastnum = line->itemnum;
        if (specialswitch(t->mode)) setspecialrulebasetype(t->doc, item);
        // Changed only now: the section's name, its number and lastnum above were all taken from
        // the line's old number.
        line->itemnum = 100;
        line->next = nullptr;
        // Joined directly and not through additem, so the numbers inside the section do not raise
        // lastnum of the section around it. The added count is therefore kept by hand.
        ijointree_impl(makeitemnode(t->doc, &item), section);
        ++t->added;
        int number = 100;
        while (marks != nullptr) {
          zitem* mark = marks;
          marks = marks->next;
          mark->next = nullptr;
          setnumber(mark, ++number);
          ijointree_impl(makeitemnode(t->doc, &mark), section);
          ++t->added;
        }
        return;
      }
    }
  }
  if (item->type == ITEM_TEXT && insidegroup(t) && t->mode >= 4 && t->mode <= 7 &&
      astext(item)->cell.size <= 0.005f) {
    ideleteitem_impl(&item);
    return;
  }
  if (item->type == ITEM_SECTION) {
    addsectionstart(t, item);
    return;
  }
  // Reached by curves, by lines inside groups and by lines without marks; lines cut at bridges
  // have returned above.
  if ((item->type == ITEM_LINE || item->type == ITEM_BEZIER) && specialswitch(t->mode)) {
    setspecialrulebasetype(t->doc, item);
    if (!msgok()) {
      ideleteitem_impl(&item);
      return;
    }
  }
  additem(t, item);
}

}  // namespace

// Feeds the search's items to takeitem one at a time and returns the tree they form. The search is
// used up in every case: it has run to its end or is ended here, and *state must not be used
// again.
zitemtree* treefromsearch(zsearch** state, int mode, zitemtree** result, const znickmarking* table) {
  zsearchtree t;
  t.doc = getcurdoc();
  t.searchdoc = *state != nullptr ? (*state)->startenv.document : nullptr;
  if (t.searchdoc == nullptr) t.searchdoc = t.doc;
  t.mode = mode;
  t.table = table;
  zitem* item = nullptr;
  while (*state != nullptr) {
    // Copied before the step, because the step that delivers the last item may also end the
    // search, and that item still has to be clipped.
    t.window = (*state)->window;
    nextsearchitem(state, &item);
    // Refreshed after every step: skipsearchnode and nickmarks work on the search as it stands
    // after this item.
    t.search = *state;
    if (item == nullptr) break;
    takeitem(&t, item);
    if (!msgok()) break;
  }
  if (*state != nullptr) endsearch(state);
  if (t.added == 0 || !msgok()) {
    // Nothing was taken (or the walk failed): no tree.
    if (t.root != nullptr) ideletetree_impl(&t.root);
  }
  if (result != nullptr) *result = t.root;
  return t.root;
}

// Builds the tree in mode 3, so every item is taken, empty sub-sections stay and includes remain
// references. Without a transform the items keep their place.
zitemtree* treeofsection(const zenviron* env, const ztransform_tag* transform) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zsearch* state = nullptr;
  startsearch(env, nullptr, nullptr, 0, transform != nullptr ? transform : &identitytrans, nullptr, 2, &state);
  if (!msgok()) return nullptr;
  return treefromsearch(&state, 3, nullptr, nullptr);
}

zitemtree* treeofcmditemsall(const zenviron* env, int keyword) {
  zselitemref* refs = getkeyitemrefs(keyword, 0, env);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return nullptr;
  }
  zsearch* state = nullptr;
  startsearch(env, nullptr, refs, 0, &identitytrans, nullptr, 2, &state);
  if (state == nullptr) {
    // No search took the references over, so they are still freed here.
    idelselitemlst_impl(&refs);
    return nullptr;
  }
  // From here on the search owns the reference list; it must not be freed here as well.
  state->ownsreferences = refs != nullptr ? 1 : 0;
  return treefromsearch(&state, 3, nullptr, nullptr);
}

// Counts levels along the left and right links: null gives 0, a lone leaf 1, a root over two
// leaves 2. The nodes to visit are kept in a vector instead of recursing, so a badly unbalanced
// tree cannot exhaust the call stack.
int treedepth(const zitemtree* node) {
  if (node == nullptr) return 0;
  int deepest = 0;
  std::vector<std::pair<const zitemtree*, int>> work;
  work.push_back({node, 1});
  while (!work.empty()) {
    const auto [n, d] = work.back();
    work.pop_back();
    if (d > deepest) deepest = d;
    if (n->kind == TREE_LEAF) continue;
    if (n->left != nullptr) work.push_back({n->left, d + 1});
    if (n->right != nullptr) work.push_back({n->right, d + 1});
  }
  return deepest;
}
