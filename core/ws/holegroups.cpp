/*
 * Turns the lines and curves of a group into closed loops and writes them back as numbered "P"
 * sections, each outer loop with its holes. Forming copies the items into records, chains them end
 * to end, closes small gaps, lets nestloops sort outer loops from holes, and only then empties the
 * group and rebuilds it. Splitting goes the other way, into one section per continuous run, and
 * forming applies it first to sub-groups that are hole groups already. Records own their items
 * until addloopsection takes them, so the item pointer is cleared after each hand-over. Failures
 * travel through the message code, which is tested between the stages.
 */
#include "core/ws/holegroups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

// Ends closer than this on both axes count as the same point.
constexpr float kTol = 0.005f;

// Anything that is not a line is read as a Bezier, so call this and endof only for items that pass
// isloopkind.
zcoord_tag startof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.startx, asline(it)->geom.starty};
  return asbezier(it)->p[0];
}

zcoord_tag endof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.endx, asline(it)->geom.endy};
  return asbezier(it)->p[3];
}

// Tests each axis by itself, not the distance: an offset of (0.004, 0.004) is near although it is
// about 0.0057 long.
bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

bool isloopkind(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

// Lines, arcs and Beziers that may join a loop: never generated stroke
// items, never lines or arcs too short to have a direction.
bool takeable(const zitem* it) {
  if (!isloopkind(it)) return false;
  if (ashdr(const_cast<zitem*>(it))->typecode == kStrokeRuleType) return false;
  return it->type != ITEM_LINE || asline(it)->geom.length >= kTol;
}

// A copy as an item of a hole group: rule type 14, no pointage or bridges.
zitem* takencopy(const zitem* it) {
  zitem* c = icopyitem_impl(it);
  // Unlinked so that the copy can be appended to another list without dragging along the
  // original's neighbours.
  c->next = nullptr;
  if (c->type == ITEM_LINE) {
    zlineitem* l = asline(c);
    l->typecode = kHoleRuleType;
    l->pointage = 0;
    l->bridgeset = 0;
    l->bridgekind = 0;
    setitembridges(nullptr, c);
  } else {
    zbezieritem* b = asbezier(c);
    b->typecode = kHoleRuleType;
    b->pointage = 0;
    b->flag = 0;
  }
  return c;
}

bool isinclude(const zitemtree* n) {
  return n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr);
}

// The content of a section in number order: leaves and the nodes of
// sub-sections and includes (which the walk does not enter).
template <class F>
bool forcontent(zitemtree* section, F fn) {
  // The explicit stack replaces recursion over plain nodes; the right child goes on first so that
  // the left one comes off first. fn returns false to stop the walk, and that false is the result,
  // so a caller can tell an aborted walk from a finished one.
  std::vector<zitemtree*> stack;
  if (section->kind == TREE_LEAF) return fn(section);
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF || n->header != nullptr) {
      // Leaves without an item are skipped here, sparing the callbacks the test.
      if (n->kind == TREE_LEAF && n->item == nullptr) continue;
      if (!fn(n)) return false;
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return true;
}

std::string nameof(const char* name10) {
  std::string s(name10, 10);
  // For a name of blanks only the search yields npos, which wraps to 0 when 1 is added, so the
  // result is empty.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The field is padded with blanks and has no terminating zero; longer names are cut at 10.
void setname(char* name10, const std::string& s) {
  std::memset(name10, ' ', 10);
  std::memcpy(name10, s.data(), std::min<size_t>(10, s.size()));
}

// The name without its trailing "P" number, and "P" + n after it, cut to
// fit 10 characters.
std::string pnumbered(const std::string& name, int n) {
  std::string base = name;
  size_t end = base.size();
  while (end > 0 && base[end - 1] >= '0' && base[end - 1] <= '9') --end;
  // Digits are dropped only together with a "P" before them: "HOLEP2" with 3 gives "HOLEP3", but
  // "A5" with 1 gives "A5P1".
  if (end < base.size() && end > 0 && base[end - 1] == 'P') base.erase(end - 1);
  const std::string suffix = "P" + std::to_string(n);
  // The base gives way, never the number, since the number is what makes the name differ:
  // "ABCDEFGHIJ" with 12 gives "ABCDEFGP12".
  if (base.size() + suffix.size() > 10) base.resize(10 - std::min<size_t>(10, suffix.size()));
  return base + suffix;
}

// Cuts the item off its list first so that just this one goes. The caller's own pointer is left
// stale.
void deleteitem(zitem* it) {
  it->next = nullptr;
  ideleteitem_impl(&it);
}

// ---------------------------------------------------------------- endpoint grid

// Item ends by cells of 0.02, so that the items near a point are found
// without a walk over all of them: (cell, index) pairs sorted by cell.
class zendgrid {
 public:
  void add(int index, zcoord_tag p) {
    int64_t kx = 0, ky = 0;
    // A point without a cell is not stored, so it is never found as a neighbour.
    if (!cell(p.x, &kx) || !cell(p.y, &ky)) return;
    entries_.push_back({key(kx, ky), index});
    sorted_ = false;
  }
  template <class F>
  void near(zcoord_tag p, F fn) {
    // Sorting waits for the first lookup, so a run of add calls costs one sort. An add after a
    // lookup makes the next one sort again.
    if (!sorted_) {
      std::sort(entries_.begin(), entries_.end());
      sorted_ = true;
    }
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The tolerance box is 0.01 wide, half a cell, and so can reach over a cell border: x = 0.018
    // spans 0.013 to 0.023, cells 0 and 1. Looking only in the point's own cell would miss ends
    // just across.
    if (!cell(p.x - kTol, &x0) || !cell(p.x + kTol, &x1) || !cell(p.y - kTol, &y0) || !cell(p.y + kTol, &y1)) return;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        const uint64_t k = key(x, y);
        // Stored indexes start at 0, so a search for -1 lands on the first entry of the cell.
        auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<uint64_t, int>{k, -1});
        // These are candidates from the same cells, not proven neighbours; fn must test the
        // distance itself.
        for (; it != entries_.end() && it->first == k; ++it) fn(it->second);
      }
  }

 private:
  static constexpr double kCell = 0.02;
  static bool cell(float v, int64_t* out) {
    // Keeps the conversion to an integer defined: non-finite and huge values have no cell.
    if (!std::isfinite(v) || std::fabs(v) > 1e12f) return false;
    *out = static_cast<int64_t>(std::floor(static_cast<double>(v) / kCell));
    return true;
  }
  // Cells of one row lie together, so neighbouring ends stay near in memory.
  static uint64_t key(int64_t x, int64_t y) {
    // Only the low 32 bits of each cell number are kept, so far-apart cells can share a key; the
    // callers' own near test sorts those out.
    return (static_cast<uint64_t>(y) << 32) ^ (static_cast<uint64_t>(x) & 0xffffffffull);
  }
  std::vector<std::pair<uint64_t, int>> entries_;
  bool sorted_ = true;
};

// ---------------------------------------------------------------- collecting

// What hole forming notes of a group it takes items from.
struct zsource {
  // Kept in step with the records: entry 0 is the group itself, entry k the sub-group k - 1.
  int16_t stroke;
  float width;
  int16_t cls;
};

struct zformstate {
  // Copies that belong to this state until formholegroup hands them to a record or frees them.
  zitem* loose = nullptr;         // loose items, in order
  zitem* loosetail = nullptr;
  std::vector<zitemtree*> subgroups;
};

void appendloose(zformstate* st, zitem* it) {
  if (st->loosetail != nullptr) st->loosetail->next = it;
  else st->loose = it;
  st->loosetail = it;
}

// Step 2 of forming: read only; false with "UISWRT" at an include.
bool collectgroup(zitemtree* section, zformstate* st) {
  return forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (takeable(n->item)) appendloose(st, takencopy(n->item));
      return true;
    }
    if (isinclude(n)) {
      // The copies made so far stay in the state; the caller frees them.
      setmsg("UISWRT");
      return false;
    }
    const int16_t c = n->header->classcode;
    // A sub-section with a class number is noted as a source of its own and not entered. One
    // without, such as code 1000, is entered and its items count as loose.
    if (c >= 1001 && c <= 1999) {
      st->subgroups.push_back(n);
      return true;
    }
    return collectgroup(n, st);
  });
}

// Every line, arc and Bezier of the section and the sections inside it.
void collectall(zitemtree* section, zitem** head, zitem** tail) {
  forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (takeable(n->item)) {
        zitem* c = takencopy(n->item);
        if (*tail != nullptr) (*tail)->next = c;
        else *head = c;
        *tail = c;
      }
      return true;
    }
    // Includes are passed over without a message here, unlike in collectgroup. Classes of inner
    // sections are ignored: their items join the one list.
    if (!isinclude(n)) collectall(n, head, tail);
    return true;
  });
}

// ---------------------------------------------------------------- chaining

// The chains of one record's items (closed ones with class 0, open ones 3),
// each a copy of the record; items of dead ends are freed.
void chainitems(zholesec* rec, std::vector<zholesec*>* chains) {
  // The list is moved into an array and the record's pointer cleared, so the copies of the record
  // made below start without items.
  std::vector<zitem*> items;
  for (zitem* i = rec->items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    items.push_back(i);
    i = next;
  }
  rec->items = nullptr;
  const int n = static_cast<int>(items.size());
  // Both ends are indexed because an item may be drawn in either direction.
  zendgrid starts, ends;
  for (int k = 0; k < n; ++k) {
    starts.add(k, startof(items[k]));
    ends.add(k, endof(items[k]));
  }
  std::vector<uint8_t> taken(static_cast<size_t>(n), 0);
  std::vector<int> chain;
  std::vector<int> aside;
  int firstfree = 0;
  for (;;) {
    while (firstfree < n && taken[static_cast<size_t>(firstfree)] != 0) ++firstfree;
    if (firstfree >= n) break;
    chain.assign(1, firstfree);
    // Set as soon as an item enters a chain and never taken back, so an item set aside is not
    // tried again.
    taken[static_cast<size_t>(firstfree)] = 1;
    aside.clear();
    bool closed = false;
    for (;;) {
      const zcoord_tag e = endof(items[static_cast<size_t>(chain.back())]);
      int best = -1;
      auto consider = [&](int k) {
        // The lowest free index wins, which keeps the chain close to the item order and
        // independent of the order the grid reports.
        if (taken[static_cast<size_t>(k)] == 0 && (best < 0 || k < best) &&
            (near(startof(items[static_cast<size_t>(k)]), e) || near(endof(items[static_cast<size_t>(k)]), e)))
          best = k;
      };
      starts.near(e, consider);
      ends.near(e, consider);
      if (best >= 0) {
        // A way on: the dead end set aside is dropped from the group.
        for (int a : aside) deleteitem(items[static_cast<size_t>(a)]);
        // The freed pointers stay in the array, but their taken marks keep the search from reading
        // them.
        aside.clear();
        zitem* it = items[static_cast<size_t>(best)];
        // Turned round when it is its far end that meets the chain, so that each item starts where
        // the one before ends.
        if (!near(startof(it), e)) reverseitem(it);
        taken[static_cast<size_t>(best)] = 1;
        chain.push_back(best);
        continue;
      }
      // Tested only when no free item leads on, so a chain runs on through its own start if
      // something continues there. A single curve that ends where it starts closes here too.
      if (near(e, startof(items[static_cast<size_t>(chain.front())]))) {
        // A loop closed behind a dead end: the dead end is dropped.
        for (int a : aside) deleteitem(items[static_cast<size_t>(a)]);
        aside.clear();
        closed = true;
        break;
      }
      // Dead end: step back one item and look for another way from there. Take 0 (0,0)-(1,0), 1
      // (1,0)-(2,0), 2 (1,0)-(0,1), 3 (0,1)-(0,0). Item 1 leads nowhere and is set aside, item 2
      // goes on from (1,0), item 1 is freed, and 0, 2, 3 close.
      aside.push_back(chain.back());
      chain.pop_back();
      if (chain.empty()) {
        // No way on from any item, so nothing was a spur: the whole chain is put back. Items were
        // set aside last first, hence the reverse order.
        chain.assign(aside.rbegin(), aside.rend());
        aside.clear();
        break;
      }
    }
    zholesec* c = copyholesec(rec);
    c->cls = static_cast<int16_t>(closed ? 0 : 3);
    zitem** link = &c->items;
    for (int k : chain) {
      *link = items[static_cast<size_t>(k)];
      link = &(*link)->next;
    }
    *link = nullptr;
    chains->push_back(c);
  }
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

void chainextent(const zitem* list, zsize_tag* e) {
  clearextent(e);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag b;
    itemextent(nullptr, i, 1, &b);
    // An item with an unset extent would spoil the union, so it is left out.
    if (b.xmin < UNSETEXTENT) unionextent(&b, e);
  }
}

bool chainclosed(zitem* list) { return list != nullptr && near(endof(lastof(list)), startof(list)); }

// Joins open chains that meet end to start and closes the small gaps of
// the rest; a gap too large drops its chain and every open chain after it,
// and puts the current position at that chain's end.
void closechains(std::vector<zholesec*>& chains) {
  // The search starts over after each join, because the joined chain has a new end that may meet
  // one already passed.
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < chains.size() && !joined; ++i) {
      zholesec* a = chains[i];
      // A chain emptied by a join stays in the vector without items; formholegroup removes such
      // records afterwards.
      if (a->cls != 3 || a->items == nullptr) continue;
      for (size_t j = i + 1; j < chains.size() && !joined; ++j) {
        zholesec* b = chains[j];
        if (b->cls != 3 || b->items == nullptr) continue;
        // Chains are joined only end to start, without turning one round. The chain whose end is
        // met keeps its record, and with it the section and class for the whole.
        if (near(endof(lastof(a->items)), startof(b->items))) {
          lastof(a->items)->next = b->items;
          b->items = nullptr;
          if (chainclosed(a->items)) a->cls = 0;
          joined = true;
        } else if (near(endof(lastof(b->items)), startof(a->items))) {
          lastof(b->items)->next = a->items;
          a->items = nullptr;
          if (chainclosed(b->items)) b->cls = 0;
          joined = true;
        }
      }
    }
  }
  // Starts of the items of closed chains: an open chain touching one is a
  // spur of a loop.
  zendgrid closedstarts;
  std::vector<zcoord_tag> points;
  for (zholesec* c : chains) {
    if (c->cls == 3 || c->items == nullptr) continue;
    for (const zitem* i = c->items; i != nullptr; i = i->next) {
      closedstarts.add(static_cast<int>(points.size()), startof(i));
      points.push_back(startof(i));
    }
  }
  auto touches = [&](zcoord_tag p) {
    bool hit = false;
    closedstarts.near(p, [&](int k) { hit = hit || near(points[static_cast<size_t>(k)], p); });
    return hit;
  };
  bool dropping = false;
  for (zholesec* c : chains) {
    if (c->cls != 3 || c->items == nullptr) continue;
    const zcoord_tag s = startof(c->items);
    const zcoord_tag e = endof(lastof(c->items));
    // An open chain that touches a closed loop is freed without ending the others; only a gap that
    // is too large sets dropping.
    if (dropping || touches(s) || touches(e)) {
      idelitemlist_impl(&c->items);
      continue;
    }
    zsize_tag ext;
    chainextent(c->items, &ext);
    const float side = std::max(ext.xmax - ext.xmin, ext.ymax - ext.ymin);
    // The gap allowed is 15 percent of the larger side, at most 10: side 20 allows 3, side 100
    // allows 10. A lone straight line of length 10 has a gap of 10 against 1.5 and is dropped.
    const float tolerance = std::min(0.15f * side, 10.0f);
    if (axisdistance(s.x - e.x, s.y - e.y) < tolerance) {
      // Runs from the end back to the start and goes last, so the order of the loop holds.
      zlineitem* l = newlinexy(e.x, e.y, s.x, s.y);
      l->typecode = kHoleRuleType;
      lastof(c->items)->next = l;
      c->cls = 0;
    } else {
      if (zview_tag* view = getcurview(); view != nullptr) view->lastpoint = e;
      idelitemlist_impl(&c->items);
      dropping = true;
    }
  }
}

// Makes a section of the items (none: an empty one) below parent.
zitemtree* addloopsection(zitem* items, const std::string& name, int number, int16_t cls, int16_t stroke,
                          zitemtree* parent) {
  // The items pass to the section's tree; the caller must clear its own pointer, or releasing the
  // record would free them a second time.
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, items, 0, &tree);
  if (tree == nullptr) tree = newtreenode();
  char text[11];
  std::snprintf(text, sizeof text, "%s", name.c_str());
  addsectionnode(tree, text, number, parent);
  tree->header->classcode = cls;
  tree->header->stroke = stroke;
  tree->header->strokewidth = 0.0f;
  return tree;
}

void emptysection(zitemtree* section) {
  // The section node and its header survive, so class, stroke and name can still be set
  // afterwards; the ancestors are brought up to date with the now empty extent.
  cleartreenode(section);
  section->left = nullptr;
  section->right = nullptr;
  clearextent(&section->extent);
  section->hasconstr = 0;
  updateancestors(section);
}

void redraw(zitemtree* group) {
  // Through the node, so the damage takes in the group's stroke, which is
  // drawn outside its items' extent.
  zenviron env;
  initenviron(getcurdoc(), group, &env);
  growrefreshbynode(&env);
  repaintdamaged();
}

}  // namespace

float axisdistance(float dx, float dy) {
  const float ax = std::fabs(dx), ay = std::fabs(dy);
  // A difference along one axis is returned as it stands, without the rounding of the square root.
  // The kTol term keeps the test true for a zero offset, which gives 0.
  if (ax <= 1e-6f * (ay + kTol)) return ay;
  if (ay <= 1e-6f * (ax + kTol)) return ax;
  return std::sqrt(dx * dx + dy * dy);
}

// ---------------------------------------------------------------- forming

void formholegroup(const zenviron* groupenv, int c) {
  // The group's own content is left alone until all loops are known and counted, but sub-groups
  // that are hole groups are split in place before that.
  if (!msgok() || groupenv == nullptr || groupenv->node == nullptr || groupenv->node->header == nullptr) return;
  zitemtree* group = groupenv->node;
  zsechead* head = group->header;
  int16_t stroke = head->stroke;
  float width = head->strokewidth;
  // Brings the code into 1000 to 1999: 1005 stays, 2005 becomes 1005 and anything below 1000
  // becomes 1000, no class number.
  int16_t result = static_cast<int16_t>(head->classcode >= 1000 ? head->classcode % 1000 + 1000 : 1000);
  zformstate st;
  if (!collectgroup(group, &st)) {
    idelitemlist_impl(&st.loose);
    return;
  }
  // Records: the loose items first, then one per sub-group.
  std::vector<zholesec*> records;
  std::vector<zsource> sources;
  auto addrecord = [&](zitemtree* node, const std::string& name, int16_t cls, int16_t rstroke, float rwidth) {
    zholesec* r = allocholesec();
    r->section = node;
    setname(r->sectionname, name);
    r->sectionclass = cls;
    r->nesting = cls;
    r->stroke = rstroke;
    records.push_back(r);
    sources.push_back({rstroke, rwidth, node != nullptr && node->header != nullptr ? node->header->classcode
                                                                                     : head->classcode});
    return r;
  };
  // A positive c overrides the class of each source; otherwise the group and its sub-groups keep
  // their own.
  zholesec* loose = addrecord(group, "", static_cast<int16_t>(c > 0 ? c + 1000 : result), head->stroke, width);
  loose->items = st.loose;
  for (zitemtree* sub : st.subgroups) {
    std::string name = nameof(sub->header->name);
    // Repeats until the name is free. Of three sub-groups "HOLE" the second becomes "HOLEP1"; the
    // third tries "HOLEP1" and ends as "HOLEP2". A blank name clashes with the loose record and
    // becomes "P1".
    for (int k = 1;; ++k) {
      bool used = false;
      for (zholesec* r : records) used = used || nameof(r->sectionname) == name;
      if (!used) break;
      name = pnumbered(name, k);
    }
    // Read before splitholegroup, which raises the class code in the sub-group's header by 1000.
    const int16_t subclass = sub->header->classcode;
    zholesec* r = addrecord(sub, name, static_cast<int16_t>(c > 0 ? c + 1000 : subclass), sub->header->stroke,
                            sub->header->strokewidth);
    if (sub->header->stroke >= kHoleGroupStroke) {
      splitholegroup(sub);
      // The split has removed the hole structure, so only the style digit is kept: 13 becomes 3.
      r->stroke = static_cast<int16_t>(r->stroke % 10);
      sources.back().stroke = r->stroke;
    }
    if (!msgok()) break;
    zitem* tail = nullptr;
    collectall(sub, &r->items, &tail);
  }
  std::vector<zholesec*> chains;
  if (msgok()) {
    for (zholesec* r : records) chainitems(r, &chains);
  }
  // Needed on both paths: the chains are copies that hold the items now.
  for (zholesec* r : records) releaseholesec(r);
  records.clear();
  if (!msgok()) {
    for (zholesec* ch : chains) releaseholesec(ch);
    return;
  }
  // depth serves as a sort key here, 1000, 2000 and so on in the order found; it is renumbered
  // once nesting is settled.
  for (size_t k = 0; k < chains.size(); ++k) chains[k]->depth = static_cast<int32_t>((k + 1) * 1000);
  closechains(chains);
  zholesec* list = nullptr;
  zholesec** link = &list;
  for (zholesec* ch : chains) {
    *link = ch;
    link = &ch->next;
  }
  *link = nullptr;
  removeemptyrecords(&list);
  if (list == nullptr) {
    setmsg("UKFEND");
    return;
  }
  // Capped so that it fits the 16-bit counter.
  int16_t counter = static_cast<int16_t>(std::min<size_t>(chains.size(), 30000));
  chains.clear();
  nestloops(kNestGrouped, &list, &counter);
  if (!msgok()) {
    releaseholeseclist(&list);
    return;
  }
  // The first record's group gives the stroke and may give the class.
  for (size_t k = 0; k < sources.size(); ++k) {
    zitemtree* node = k == 0 ? group : st.subgroups[k - 1];
    // The search goes by section pointer, since nesting may have put any source's record first.
    if (node != list->section) continue;
    if (sources[k].stroke > 0) {
      stroke = sources[k].stroke;
      width = sources[k].width;
    }
    break;
  }
  // The group's own class number wins; only a group without one takes the first record's.
  if (list->sectionclass >= 1001 && list->sectionclass <= 1999 && result <= 1000) result = list->sectionclass;

  // Keys 1, 2, ... in key order; each outer loop followed by its holes.
  std::vector<zholesec*> order;
  for (zholesec* r = list; r != nullptr; r = r->next) order.push_back(r);
  std::vector<zholesec*> bykey = order;
  std::stable_sort(bykey.begin(), bykey.end(), [](const zholesec* a, const zholesec* b) { return a->depth < b->depth; });
  for (size_t k = 0; k < bykey.size(); ++k) bykey[k]->depth = static_cast<int32_t>(k + 1);
  std::vector<std::vector<zholesec*>> groups;
  for (zholesec* r : order) {
    // A nesting of 1000 or more marks an outer loop and opens a group; the records after it are
    // its holes. The first record opens one in any case, so no group is empty.
    if (groups.empty() || r->nesting >= 1000) groups.emplace_back();
    groups.back().push_back(r);
  }
  for (auto& g : groups)
    std::stable_sort(g.begin() + 1, g.end(), [](const zholesec* a, const zholesec* b) { return a->depth < b->depth; });
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.front()->depth < b.front()->depth; });

  size_t sections = 0;
  // A loop without holes needs one section; one with holes needs a holder as well. An outer loop
  // with two holes takes 4.
  for (const auto& g : groups) sections += g.size() > 1 ? g.size() + 1 : 1;
  if (sections > static_cast<size_t>(kMaxItemNumber - kFirstItemNumber)) {
    // More loops than a section can number: the group stays as it was.
    setmsg("UILFUL");
    releaseholeseclist(&list);
    return;
  }
  // The items leave their records' trees for the group's sections.
  for (zholesec* r : order) releasetree(&r->tree);
  emptysection(group);
  int step = 0;
  itemnumberstep(kFirstItemNumber, kNoItemAbove, static_cast<int>(std::max<size_t>(sections, 1)), curviewitemstep(),
                 &step);
  clearmsg();
  // The count was checked above, so numbering by ones fits even when no step was found.
  if (step <= 0) step = 1;
  int number = kFirstItemNumber;
  auto key = [](const zholesec* r) { return "P" + std::to_string(r->depth); };
  if (groups.size() == 1 && groups[0].size() == 1) {
    zholesec* r = groups[0][0];
    addloopsection(r->items, key(r), number, r->nesting, kLoopSectionStroke, group);
    r->items = nullptr;
  } else {
    std::vector<std::string> used;
    for (auto& g : groups) {
      zholesec* outer = g.front();
      std::string name = nameof(outer->sectionname);
      // Names must differ within the group; a blank or repeated one gets the outer loop's key,
      // "P3" for the blank name of loop 3.
      if (name.empty() || std::find(used.begin(), used.end(), name) != used.end()) name = pnumbered(name, outer->depth);
      used.push_back(name);
      if (g.size() == 1) {
        addloopsection(outer->items, name, number, outer->nesting, kLoopSectionStroke, group);
        outer->items = nullptr;
        number += step;
        continue;
      }
      zitemtree* holder = addloopsection(nullptr, name, number, outer->nesting, kLoopSectionStroke, group);
      number += step;
      for (zholesec* r : g) {
        // The holder carries the class of the outer loop, so the loop's own section gets 0, while
        // holes keep the nesting value found for them.
        addloopsection(r->items, key(r), number, r == outer ? 0 : r->nesting, 0, holder);
        r->items = nullptr;
        number += step;
      }
    }
  }
  for (zholesec* r : order) {
    // Unlinked first, since the array holds each record of the list and releases them one by one.
    r->next = nullptr;
    releaseholesec(r);  // its items now belong to the group
  }
  advancecuritemnum(group);
  head->strokewidth = width;
  head->classcode = result;
  // The style digit survives under the hole marker. The header is written after the sections are
  // built and before the redraw, which needs the stroke.
  head->stroke = static_cast<int16_t>(stroke % 10 + kHoleGroupStroke);
  redraw(group);
}

// ---------------------------------------------------------------- splitting

void splitholegroup(zitemtree* group) {
  if (!msgok() || group == nullptr || group->header == nullptr) return;
  zsechead* head = group->header;
  const int16_t own = static_cast<int16_t>(head->classcode % 1000 + 1000);
  zholesec* list = nullptr;
  zholesec** link = &list;
  zholesec* current = nullptr;
  auto startrecord = [&](int16_t cls) {
    current = allocholesec();
    current->section = group;
    current->sectionclass = cls;
    *link = current;
    // link always points at the place for the next record, so records stay in walk order.
    link = &current->next;
  };
  zitem* tail = nullptr;
  auto add = [&](const zitem* it) {
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      // Generated stroke items are left out without stopping the walk; they do not come back when
      // the group is rebuilt.
      if (ashdr(const_cast<zitem*>(it))->typecode == kStrokeRuleType) return true;
      // Loose items open a record with the group's own class only where none is open yet.
      if (current == nullptr) {
        startrecord(own);
        tail = nullptr;
      }
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      if (tail != nullptr) tail->next = c;
      else current->items = c;
      tail = c;
      return true;
    }
    setmsg("UILDAT");
    return false;
  };
  // A lambda cannot call itself by name, so the descent into nested sections sits in a static
  // member that gets add passed in.
  struct zwalk {
    static bool inside(zitemtree* section, decltype(add)& fn) {
      return forcontent(section, [&](zitemtree* n) {
        if (n->kind == TREE_LEAF) return fn(n->item);
        if (isinclude(n)) {
          setmsg("UILDAT");
          return false;
        }
        return inside(n, fn);
      });
    }
  };
  forcontent(group, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) return add(n->item);
    if (isinclude(n)) {
      setmsg("UILDAT");
      return false;
    }
    const int16_t cc = n->header->classcode;
    // Each direct sub-section starts a record, with its own class number if it has one and the
    // group's otherwise. Sections deeper down add to that record.
    startrecord(cc >= 1001 && cc <= 1999 ? cc : own);
    tail = nullptr;
    return zwalk::inside(n, add);
  });
  int runs = 0;
  if (msgok()) splitcontinuousruns(&list, &runs);
  if (msgok() && runs > kMaxItemNumber) setmsg("UILFUL");
  // The last way out that leaves the group as it was: the items so far are copies, and the tree is
  // emptied only below.
  if (!msgok()) {
    releaseholeseclist(&list);
    return;
  }
  // Wide steps leave room for later insertions: 299 runs reach 29900 by hundreds. From 300 on the
  // step is 10 if the last number still fits, else 1.
  const int step = runs < 300 ? 100 : runs * 10 <= kMaxItemNumber ? 10 : 1;
  emptysection(group);
  int k = 0;
  for (zholesec* r = list; r != nullptr; r = r->next) {
    // Empty records take no number, so the names run P1, P2, ... without a gap.
    if (r->items == nullptr) continue;
    ++k;
    addloopsection(r->items, "P" + std::to_string(k), step * k, static_cast<int16_t>(r->sectionclass % 1000 + 1000), 0,
                   group);
    r->items = nullptr;
  }
  releaseholeseclist(&list);
  // Moves the code out of the 1000 to 1999 range, 1005 to 2005, so the section no longer counts as
  // a group itself. formholegroup maps such a code back.
  head->classcode = static_cast<int16_t>(head->classcode + 1000);
}

// ---------------------------------------------------------------- bottom-level loops

namespace {

bool bottomlevel(const zitemtree* n) {
  for (const zitemtree* c : {n->left, n->right}) {
    if (c != nullptr && (c->header != nullptr || c->kind == TREE_INCLUDE)) return false;
  }
  return true;
}

// The bottom-level sections reached from node: a section node whose direct
// children hold no section is one; any other node is passed by, first child
// first.
void bottomsections(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  // Includes are not formed themselves, and the search stops at a bottom-level section.
  if (node->header != nullptr && node->kind != TREE_INCLUDE && bottomlevel(node)) {
    out->push_back(node);
    return;
  }
  bottomsections(node->left, out);
  bottomsections(node->right, out);
}

}  // namespace

void formbottomholes(zitemtree* group, int c, float tolerance) {
  if (!msgok() || group == nullptr) return;
  std::vector<zitemtree*> bottoms;
  // Collected before anything is built, because the loop sections made below would otherwise be
  // found as bottom sections too.
  bottomsections(group, &bottoms);
  const int16_t cls = static_cast<int16_t>(c % 1000 + 1000);
  for (zitemtree* section : bottoms) {
    section->header->classcode = cls;
    zitem* gaps = nullptr;
    float area = 0.0f, net = 0.0f;
    int32_t open = 0;
    buildloops(0, tolerance, section, &gaps, &area, &net, &open);
    // Freed before the message test, so the gap items do not leak when building fails.
    idelitemlist_impl(&gaps);
    if (!msgok()) return;
    // Set again after the build, so the section ends with this class whatever the build wrote to
    // its header.
    section->header->classcode = cls;
    section->header->stroke = kHoleGroupStroke;
    std::vector<zitemtree*> made;
    // The bottom sections are now the loops just made, and class and stroke belong to the section
    // above them. If section still holds no sub-section, it is returned itself and its class and
    // stroke go to 0.
    bottomsections(section, &made);
    for (zitemtree* m : made) {
      m->header->classcode = 0;
      m->header->stroke = 0;
    }
  }
}
