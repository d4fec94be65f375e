/*
 * Repairs the stored layout of the female stripping board and supplies the helpers that look up,
 * number and add its sections. The repair copies the board's outline and hole lines, closes them
 * into loops in a temporary tree and compares each board section with those loops. A section found
 * in place marks its loop, a stray one is itself marked and its items taken over; after that the
 * marked sections are purged and the unmarked loops filed as die outline, holes or left-overs.
 * Class 99 carries these decisions from step to step, in the tree and in the board, so marking,
 * purging and filing must keep this order. Lists and detached nodes handed to the filing helpers
 * pass into their ownership.
 */
#include "core/mfg/stripboards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/boardbits.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"

namespace {

// How far, on each side, a loop may fall short of a box and still count as spanning it.
constexpr float kFrameReach = 8.0f;
// Used twice: as the gap when loops are built, and as the distance within which an item counts as
// lying along a loop.
constexpr float kLoopGap = 0.0254f;
// Left-overs step by 100, so a group whose highest number is below this can take one more without
// passing kMaxNumber.
constexpr int kGeomGroupFull = 29500;
constexpr int kMaxNumber = 30000;

using boardbits::copyofsection;
using boardbits::detach;
using boardbits::entry;
using boardbits::entrynumbers;
using boardbits::isrule;
using boardbits::issection;
using boardbits::namestarts;
using boardbits::ruleof;

bool isboardloopitem(const zitem* it) {
  return isrule(it) && (ruleof(it) == kRuleBoardFixed || ruleof(it) == kRuleBoardHole);
}

// The inverted box {1, 0, 1, 0} that stands for "nothing there" fails this test; a flat box
// passes.
bool validextent(const zsize_tag& e) { return e.xmin <= e.xmax && e.ymin <= e.ymax; }

// The pointer is passed by value, so the caller's copy dangles afterwards and must be looked up
// again before use.
void removesection(zitemtree* node) {
  if (node == nullptr) return;
  unlinktreenode(node);
  ideletetree_impl(&node);
}

// A section node over a copy of the items (consumed), named and numbered
// under the parent; none when the list is empty.
zitemtree* addlistsection(zdoc_tag* doc, zitemtree* parent, zitem* items, const char* name, int number,
                          int16_t classcode) {
  // A refused list is deleted here, so the caller must not touch the items after the call whatever
  // it returns.
  if (items == nullptr || parent == nullptr || number < 1 || number > kMaxNumber) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  zitemtree* t = nullptr;
  treeadditems(doc, items, 0, &t);
  if (t == nullptr) return nullptr;
  addsectionnode(t, name, number, parent);
  if (t->header != nullptr) t->header->classcode = classcode;
  return t;
}

// A loop may be joined from lines of both board types; this gives it a single one. A frame built
// from 176 lines and filed as the die outline comes out as 175 throughout, with the lines' bridge
// setting back at 0.
void retype(zitem* list, int16_t rule) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (!isrule(it)) continue;
    ashdr(it)->typecode = rule;
    if (it->type == ITEM_LINE) asline(it)->bridgeset = 0;
  }
}

bool keepsundo(const zdoc_tag* doc) { return doc->undo.maxundosteps > 0 && doc->undo.undoon != 0; }

// The repair's undo step: opened on the first change when the document
// keeps undo, closed at the end only when the repair opened it.
struct zrepairundo {
  zdoc_tag* doc;
  bool wanted;
  // Set only for a step that the repair itself started; a step already open belongs to the caller
  // and is left open by close().
  bool opened = false;
  void open() {
    if (!wanted || opened) return;
    // Read before the call, as afterwards a step opened here could not be told from one that was
    // open already.
    const bool wasopen = doc->undo.stepopen != 0;
    openundostep(doc);
    opened = !wasopen && doc->undo.stepopen != 0;
  }
  bool on() const { return wanted && doc->undo.recording != 0; }
  void close() {
    if (opened) endundostep(doc);
    opened = false;
  }
};

// A node counts as within itself. The walk goes up the parents and ends at a node without a
// header.
bool within(const zitemtree* node, const zitemtree* ancestor) {
  for (const zitemtree* n = node; n != nullptr && n->header != nullptr; n = n->header->parentnode)
    if (n == ancestor) return true;
  return false;
}

// Boxes that miss each other by no more than the margin still count: with 0.005, one ending at 10
// and one starting at 10.004 overlap.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmin <= b.xmax + margin && b.xmin <= a.xmax + margin && a.ymin <= b.ymax + margin &&
         b.ymin <= a.ymax + margin;
}

// Against a box from 0 to 500, a loop from 8 to 492 spans it and one from 9 to 500 does not.
// Reaching beyond the box does no harm.
bool spansx(const zsize_tag& q, const zsize_tag& e) {
  return q.xmin <= e.xmin + kFrameReach && q.xmax >= e.xmax - kFrameReach;
}

bool spansall(const zsize_tag& q, const zsize_tag& r) {
  return spansx(q, r) && q.ymin <= r.ymin + kFrameReach && q.ymax >= r.ymax - kFrameReach;
}

// Measured afresh from a copy of the items rather than read from the node's stored extent; it
// stays inverted when there are no items.
zsize_tag sectionextent(const zitemtree* n) {
  zsize_tag e{1, 0, 1, 0};
  zitem* items = copyofsection(n);
  if (items != nullptr) itemlistextent(items, &e);
  idelitemlist_impl(&items);
  return e;
}

// The loops of the temporary tree named F<n> (frames) and H<n> (holes)
// directly below it, every hole counter-clockwise.
void classifyboardloops(zitemtree* tree) {
  std::memset(tree->header->name, ' ', sizeof tree->header->name);
  zitemtree* outside = boardchild(tree, "OUTSIDE");
  zitemtree* k = outside != nullptr ? outside : boardchild(tree, "INSIDE");
  if (k == nullptr) return;
  // The reference box becomes that of the loop with the greatest width plus height; the whole
  // section's box serves only when no loop has a valid one. With a 600 x 400 loop as reference, a
  // 590 x 100 loop inside it may span the width but not the height, so it is named as a hole.
  zsize_tag r = sectionextent(k);
  float best = -1.0f;
  foreachsectionentry(k, [&](zitemtree* n) {
    if (!issection(n)) return;
    const zsize_tag e = sectionextent(n);
    if (!validextent(e)) return;
    const float half = (e.xmax - e.xmin) + (e.ymax - e.ymin);
    if (half > best) {
      best = half;
      r = e;
    }
  });
  const char* kname = k == outside ? "OUTSIDE" : "INSIDE";
  // The loop goes by number and not by node, because each pass takes an entry out of the section.
  for (int number : entrynumbers(k)) {
    // Found afresh: what is added to the tree beside it may move its node.
    k = boardchild(tree, kname);
    zitemtree* n = entry(k, number);
    if (!issection(n)) continue;
    const zsize_tag e = sectionextent(n);
    const bool frame = validextent(e) && validextent(r) && spansall(e, r);
    n = detach(k, number);
    // Frames and holes share one sequence, so the number in the name is also the entry's number:
    // after a highest number of 4 come F5, then H6.
    const int next = lastitemnum(tree) + 1;
    char name[16];
    std::snprintf(name, sizeof name, "%c%d", frame ? 'F' : 'H', next);
    addsectionnode(n, name, next, tree);
    n->header->classcode = 0;
  }
  removesection(boardchild(tree, kname));
  // Without an OUTSIDE section the loop above has already dealt with INSIDE, and nothing is left
  // to do.
  if (outside == nullptr) return;
  zitemtree* inside = boardchild(tree, "INSIDE");
  if (inside == nullptr) return;
  for (int number : entrynumbers(inside)) {
    inside = boardchild(tree, "INSIDE");
    zitemtree* n = entry(inside, number);
    if (!issection(n)) continue;
    zitem* items = copyofsection(n);
    if (items == nullptr) continue;
    // A negative area means the chain runs clockwise.
    if (calcchainarea(items) < 0.0f) reverseitemlist(&items);
    const int next = lastitemnum(tree) + 1;
    char name[16];
    std::snprintf(name, sizeof name, "H%d", next);
    addlistsection(nullptr, tree, items, name, next, 0);
  }
  removesection(boardchild(tree, "INSIDE"));
}

// The loop of the tree that the section already holds in its proper place.
zitemtree* findplacedloop(zdoc_tag* doc, zitemtree* s, zitemtree* tree) {
  zitem* items = copyofsection(s);
  if (items == nullptr) return nullptr;
  zitemtree* board = boardchild(doc->rootsection, "FSTRIP");
  zitemtree* stripin = boardchild(board, "STRIPIN");
  zitemtree* die = boardchild(boardchild(board, "STRIPOUT"), "DIE");
  zitemtree* geom = boardchild(board, "GEOM");
  const bool ingeom = geom != nullptr && within(s, geom);
  zitemtree* parent = s->header->parentnode;
  // The width a frame must span is taken from the present outline, failing that from the whole
  // die, and failing that from the loops themselves.
  zsize_tag e = sectionextent(boardchild(die, "FIXED"));
  if (!validextent(e)) e = sectionextent(die);
  if (!validextent(e)) e = sectionextent(tree);
  zsize_tag se{1, 0, 1, 0};
  itemlistextent(items, &se);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zitemtree* found = nullptr;
  foreachsectionentry(tree, [&](zitemtree* q) {
    // F and H loops have class 0 until one is marked as placed. A second class 0 section with the
    // same loop therefore no longer finds it and is treated as a stray, so a duplicate does not
    // stay.
    if (found != nullptr || !issection(q) || q->header->classcode != s->header->classcode) return;
    // A cheap test on the boxes first, so that lists are copied and compared only for loops that
    // lie near the section.
    if (!overlaps(q->extent, se, 0.005f)) return;
    int16_t expected = 0;
    const char letter = q->header->name[0];
    // A frame as wide as the outline belongs directly below DIE, other F and H loops directly
    // below STRIPIN. A section elsewhere, also one in GEOM, is not in place even if its shape
    // agrees. Loops with another first letter are accepted only inside GEOM, where rule types are
    // not compared.
    if (letter == 'F' && validextent(e) && spansx(q->extent, e)) {
      if (parent != die) return;
      expected = kRuleBoardFixed;
    } else if (letter == 'F' || letter == 'H') {
      if (parent != stripin) return;
      expected = kRuleBoardHole;
    } else if (!ingeom) {
      return;
    }
    if (!ingeom)
      for (const zitem* it = items; it != nullptr; it = it->next)
        if (it->type != ITEM_LINE || ruleof(it) != expected) return;
    zitem* loop = copyofsection(q);
    // The match has to hold in both directions, within 0.02 and without any displacement.
    if (listsmatch(loop, &identity, 0.02f, items) && listsmatch(items, &identity, 0.02f, loop)) found = q;
    idelitemlist_impl(&loop);
  });
  idelitemlist_impl(&items);
  return found;
}

// The walk over the board that sorts its sections into those in place and those to be taken over.
// It needs the tree and loopcopies filled beforehand; the caller frees or files what it leaves in
// others.
struct zlowerrepair {
  zdoc_tag* doc;
  zitemtree* board;
  zitemtree* tree;
  zrepairundo* undo;
  // Items from taken sections that belong to no loop. The list is owned here until the caller
  // files it as OTHER or deletes it; the tail saves a walk for each append.
  zitem* others = nullptr;
  zitem* otherstail = nullptr;
  zitem* loopcopies = nullptr;  // the items of the tree's loops
  // Sections taken over, and later also the modifications moved out of GEOM. Above zero it makes
  // the repair return 1.
  int counted = 0;

  // Asked with either item first, so that it does not matter which of the two is the one lying
  // along the other.
  bool inaloop(const zitem* it) const {
    for (const zitem* l = loopcopies; l != nullptr; l = l->next)
      if (itemalongitem(l, it, kLoopGap) || itemalongitem(it, l, kLoopGap)) return true;
    return false;
  }

  // Each section holding a board loop item is handled once; its other
  // items are not looked at again.
  void visit(zitemtree* s, int level) {
    bool handled = false;
    // No node is removed during this walk: take only sets classes and copies items, and the purge
    // waits until the walk is over.
    foreachsectionentry(s, [&](zitemtree* n) {
      if (handled) return;
      if (n->kind == TREE_LEAF) {
        if (!isboardloopitem(n->item)) return;
        handled = true;
        take(s, level);
      } else if (issection(n)) {
        visit(n, level + 1);
      }
    });
  }

  void take(zitemtree* s, int level) {
    if (s == board) return;
    if (zitemtree* q = findplacedloop(doc, s, tree)) {
      // Marking the loop keeps it from being filed a second time, as its section stays where it
      // is.
      q->header->classcode = kBoardClassMarked;
      return;
    }
    // The board is level 1. GEOM at level 2 can be taken over, and so can a hole section below
    // STRIPIN at level 3, but STRIPIN and STRIPOUT themselves cannot, even with loop lines lying
    // directly in them.
    if (!(level >= 3 || (level == 2 && !namestarts(s, "STRIP")))) return;
    zitem* all = copyofsection(s);
    // Board lines that close no loop have no place of their own: a section
    // holding only such lines stays as it is, and beside a loop they are
    // kept with the other items rather than lost.
    bool looped = false;
    for (const zitem* it = all; it != nullptr && !looped; it = it->next)
      looped = isboardloopitem(it) && inaloop(it);
    if (!looped) {
      idelitemlist_impl(&all);
      return;
    }
    for (zitem* it = all; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      // Lines along a loop can go, since the temporary tree already holds them; everything else is
      // kept in others.
      if (isboardloopitem(it) && inaloop(it)) ideleteitem_impl(&it);
      else appenditemtail(it, &others, &otherstail);
      it = next;
    }
    undo->open();
    // Saved before the class changes, so that undo brings the section back with its own class.
    if (undo->on()) undosavesection(doc, s);
    s->header->classcode = kBoardClassMarked;
    ++counted;
  }
};

// Marked sections: children of the board get their class back with their
// content (already taken over) cleared; deeper ones are deleted.
void purgemarkedsections(zitemtree* board) {
  for (int number : entrynumbers(board)) {
    zitemtree* n = entry(board, number);
    if (!issection(n)) continue;
    if (n->header->classcode == kBoardClassMarked) {
      n = detach(board, number);
      // The name is copied out before the node is deleted. It is stored as ten characters without
      // a terminator, hence the eleventh.
      char name[11];
      std::memcpy(name, n->header->name, 10);
      name[10] = '\0';
      ideletetree_impl(&n);
      addboardsection(board, name, number, 0);
      continue;
    }
    // Marked children go first; the others are looked up afterwards, as
    // taking out a sibling may move a node.
    std::vector<zitemtree*> stack{n};
    while (!stack.empty()) {
      zitemtree* sec = stack.back();
      stack.pop_back();
      for (int m : entrynumbers(sec)) {
        zitemtree* c = entry(sec, m);
        // A marked section goes with all that lies below it; only the survivors are put on the
        // stack for the next level.
        if (issection(c) && c->header->classcode == kBoardClassMarked) removesection(detach(sec, m));
      }
      foreachsectionentry(sec, [&](zitemtree* c) {
        if (issection(c)) stack.push_back(c);
      });
    }
  }
}

// The die outline replaces the content of STRIPOUT:DIE; the die's own
// groups are kept under their fixed numbers.
void placedieoutline(zdoc_tag* doc, zrepairundo* undo, zitem* items) {
  zitemtree* stripout = boardchild(boardchild(doc->rootsection, "FSTRIP"), "STRIPOUT");
  zitemtree* die = boardchild(stripout, "DIE");
  if (die == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  // Saved while the die is still whole, before its groups are detached.
  if (undo->on()) undosavesection(doc, die);
  struct kept {
    const char* name;
    int number;
    zitemtree* node;
  };
  // These numbers leave 300 free for FIXED, which is added before the kept groups return.
  kept keep[] = {{"RHOLE", 100, nullptr}, {"GEOM", 200, nullptr}, {"HAN", 500, nullptr},
                 {"NAM", 600, nullptr},   {"MOD", 700, nullptr}};
  for (kept& k : keep)
    if (zitemtree* c = boardchild(die, k.name)) k.node = detach(die, c->firstnum);
  // Number and class are read now because the node is deleted on the next step.
  const int number = die->firstnum;
  const int16_t cls = die->header->classcode;
  removesection(die);
  die = addboardsection(stripout, "DIE", number, cls);
  retype(items, kRuleBoardFixed);
  addlistsection(doc, die, items, "FIXED", 300, 0);
  for (kept& k : keep)
    if (k.node != nullptr) addsectionnode(k.node, k.name, k.number, die);
  if (undo->on()) undorecordnode(doc, die);
}

}  // namespace

zitemtree* boardchild(zitemtree* section, const char* name) {
  if (section == nullptr) return nullptr;
  // Section names are held in ten bytes filled up with spaces, so the whole field is compared:
  // "DIE" does not find "DIE2". A longer name is cut to ten, and the first of several equal names
  // wins.
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min<size_t>(std::strlen(name), sizeof padded));
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && issection(n) && std::memcmp(n->header->name, padded, sizeof padded) == 0) found = n;
  });
  return found;
}

zitemtree* addboardsection(zitemtree* parent, const char* name, int number, int16_t classcode) {
  // A missing parent gives none rather than failing, so calls can be nested, as when DIE is made
  // inside a new STRIPOUT.
  if (parent == nullptr || number < 1 || number > kMaxNumber) return nullptr;
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  n->header->classcode = classcode;
  return n;
}

// A highest number of 45 gives 100, which is k = 1; a highest number of 120 gives 130, which is k
// = 4.
int nexttennumber(const zitemtree* section) { return std::max(100, lastitemnum(section) + 10); }

void addmodgroup(zdoc_tag* doc, zitemtree* die, zitemtree* section) {
  (void)doc;
  if (die == nullptr || section == nullptr) return;
  zitemtree* mod = boardchild(die, "MOD");
  if (mod == nullptr) mod = addboardsection(die, "MOD", lastitemnum(die) + 100);
  const int number = nexttennumber(mod);
  if (mod == nullptr || number > kMaxNumber) {
    // The section is already detached and would have no owner, so it is deleted. A caller that
    // wants to keep it must test nexttennumber before detaching, as the repair does.
    ideletetree_impl(&section);
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "G%d", (number - 90) / 10);
  addsectionnode(section, name, number, mod);
  section->header->classcode = kBoardClassGroup;
}

zitemtree* getgeomgroup(zdoc_tag* doc, zitemtree* board) {
  if (board == nullptr) return nullptr;
  const bool record = keepsundo(doc) && doc->undo.recording != 0;
  zitemtree* geom = boardchild(board, "GEOM");
  if (geom == nullptr) {
    geom = addboardsection(board, "GEOM", lastitemnum(board) + 100);
    if (geom == nullptr) return nullptr;
    if (record) undorecordnode(doc, geom);
  }
  const int last = lastitemnum(geom);
  zitemtree* top = last > 0 ? entry(geom, last) : nullptr;
  // Only the last group is considered; room in an earlier one is not used.
  if (issection(top) && lastitemnum(top) < kGeomGroupFull) return top;
  // The first group is 15000, named U1. When that one is full the next is 15100, named U2.
  const int number = std::max(15000, last + 100);
  char name[16];
  std::snprintf(name, sizeof name, "U%d", (number - 14900) / 100);
  zitemtree* group = addboardsection(geom, name, number);
  if (group != nullptr && record) undorecordnode(doc, group);
  return group;
}

void addfemalemods(zdoc_tag* doc, zitem* items, bool undo) {
  if (items == nullptr) return;
  zitemtree* board = boardchild(doc->rootsection, "FSTRIP");
  if (board == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  const bool record = undo && doc->undo.recording != 0;
  zitemtree* mod = boardchild(board, "MOD");
  if (mod == nullptr) {
    mod = addboardsection(board, "MOD", lastitemnum(board) + 100);
    if (mod == nullptr) {
      idelitemlist_impl(&items);
      return;
    }
  } else if (record && lastitemnum(mod) > 0) {
    // An existing MOD is saved before groups are added; the finished section is recorded at the
    // end.
    undosaverangein(nullptr, doc, mod, 1, lastitemnum(mod));
  }
  zitemgroup* groups = additemstosection(doc, items, 0, 0.005f);
  clearmsg();
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    const int last = lastitemnum(mod);
    // Numbering starts at 100 and then goes up by one, so a highest number of 104 leads to M105.
    const int number = last > 98 && last < 32767 ? last + 1 : 100;
    zitem* list = g->items;
    // The list now belongs to addlistsection, so it is taken off the group before the groups are
    // freed.
    g->items = nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "M%d", number);
    addlistsection(doc, mod, list, name, number, kBoardClassGroup);
  }
  freeitemgroups(groups);
  if (record) undorecordnode(doc, mod);
}

zitem* takegeommods(zdoc_tag* doc, zitemtree* section, int* counter, bool undo) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (section == nullptr) return nullptr;
  for (int number : entrynumbers(section)) {
    zitemtree* n = entry(section, number);
    if (n == nullptr || n->kind == TREE_INCLUDE) continue;
    zitem* taken = nullptr;
    if (issection(n)) {
      const int cls = n->header->classcode;
      // Only sections of class 700 to 799 are judged as a whole; others are searched for
      // modifications further down.
      if (cls < 700 || cls > 799) {
        zitem* below = takegeommods(doc, n, counter, undo);
        iappitemlist_impl(below, &head);
        continue;
      }
      zitem* all = copyofsection(n);
      bool any = false, only = true;
      for (const zitem* it = all; it != nullptr; it = it->next) {
        const int16_t r = isrule(it) ? ruleof(it) : -1;
        if (r == kRuleBoardMod) any = true;
        else if (r != kRuleElementOutline && r != kRuleComponentMark) only = false;
      }
      // A group is taken when it holds a modification and otherwise nothing but element outlines
      // and component marks. Rules 180, 180, 190 yield two items and the outline goes with the
      // group; one 176 line among them leaves the group untouched.
      if (any && only) taken = extractitemsbyrule(kRuleBoardMod, &all);
      idelitemlist_impl(&all);
      if (taken == nullptr) continue;
    } else {
      if (n->item == nullptr || n->item->type != ITEM_LINE || ruleof(n->item) != kRuleBoardMod) continue;
      // Copied, because the original is deleted with its entry below.
      taken = icopyitem_impl(n->item);
    }
    if (undo) {
      openundostep(doc);
      if (doc->undo.recording != 0) undosaveiteminsection(doc, section, number);
    }
    ++*counter;
    if (issection(n)) removesection(detach(section, number));
    else deleteitembynum(section, number);
    iappitemlist_impl(taken, &head);
  }
  (void)tail;
  return head;
}

int ifixLowerBoard_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* board = boardchild(doc->rootsection, "FSTRIP");
  if (board == nullptr) return 0;
  // The lack of STRIPIN alone marks an older layout, which is then rebuilt from its loop items.
  const bool older = boardchild(board, "STRIPIN") == nullptr;
  zrepairundo undo{doc, keepsundo(doc)};
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  const bool switched = olddoc != doc;
  if (switched) {
    // The old document and view are put back only at the end, so nothing from here on may return
    // early.
    setcurdoc(doc);
    setcurview(nullptr);
  }
  if (!older) {
    zitemtree* die = boardchild(boardchild(board, "STRIPOUT"), "DIE");
    for (const char* name : {"S", "S2"}) {
      zitemtree* fixed = boardchild(die, "FIXED");
      zitemtree* s = boardchild(fixed, name);
      // Looked up on each pass, since moving S may have just made the MOD that S2 goes into.
      zitemtree *mod = boardchild(die, "MOD");
      // Left in place when the groups have no number left.
      if (s == nullptr || (mod != nullptr && nexttennumber(mod) > kMaxNumber))
        continue;
      undo.open();
      if (undo.on()) undosavesection(doc, s);
      addmodgroup(doc, die, detach(fixed, s->firstnum));
      if (undo.on()) undorecordnode(doc, boardchild(die, "MOD"));
    }
  }
  zitem* loopitems = nullptr;
  {
    // Must come before an older board is deleted below: these copies are what its new layout is
    // made from.
    zitem* all = copyofsection(board);
    zitem* tail = nullptr;
    for (zitem* it = all; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      if (isboardloopitem(it)) appenditemtail(it, &loopitems, &tail);
      else ideleteitem_impl(&it);
      it = next;
    }
  }
  if (older) {
    undo.open();
    if (undo.on()) undosavesection(doc, board);
    // Number and parent are read before the board is removed, so the new one takes the same place.
    const int number = board->firstnum;
    zitemtree* parent = board->header->parentnode;
    removesection(board);
    board = addboardsection(parent, "FSTRIP", number);
    addboardsection(addboardsection(board, "STRIPOUT", 100), "DIE", 100);
    addboardsection(board, "STRIPIN", 200);
    if (undo.on()) undorecordnode(doc, board);
  } else if (boardchild(board, "STRIPOUT") == nullptr) {
    addboardsection(board, "STRIPOUT", 100);
  }
  zlowerrepair r{doc, board, nullptr, &undo};
  if (loopitems != nullptr) {
    expandbeziers(doc, &loopitems);
    clearmsg();
    // This tree is never linked into the document; it is deleted near the end of the repair.
    r.tree = newnamedtreenode("");
    zitemtree* items = nullptr;
    treeadditems(doc, loopitems, 0, &items);
    if (items != nullptr) ijointree_impl(items, r.tree);
    zitem* gapitems = nullptr;
    float gross = 0.0f, net = 0.0f;
    int32_t open = 0;
    buildloops(zloopbuild{8, kLoopGap, r.tree, &gapitems, &gross, &net, &open});
    idelitemlist_impl(&gapitems);
    clearmsg();
    // Whatever did not close stays loose in the tree: only loop sections count.
    for (int number : entrynumbers(r.tree))
      if (!issection(entry(r.tree, number))) deleteitembynum(r.tree, number);
    classifyboardloops(r.tree);
    // A loop that encloses nothing (a line run out and back) is none.
    for (int number : entrynumbers(r.tree)) {
      zitemtree* q = entry(r.tree, number);
      if (!issection(q)) continue;
      zitem* items = copyofsection(q);
      // The limit grows with the length: a line run 100 out and back has length 200 and area 0,
      // below the limit of 1, while a 10 x 10 square has area 100 against 0.2. The sign is
      // ignored, as loops may run either way.
      const bool flat = std::fabs(calcchainarea(items)) <= 0.005f * listlength(items);
      if (flat) removesection(detach(r.tree, number));
      else iappitemlist_impl(items, &r.loopcopies);
      if (flat) idelitemlist_impl(&items);
    }
    r.visit(board, 1);
    idelitemlist_impl(&r.loopcopies);
  }
  // On a newer board with no section taken over, the loops are not written back, as their lines
  // still lie in the board.
  if (older || r.counted > 0) {
    // Has to precede the filing: a marked GEOM is emptied here, and left-overs already filed in it
    // would be lost with its old content.
    purgemarkedsections(board);
    if (r.others != nullptr && r.tree != nullptr) {
      addlistsection(doc, r.tree, r.others, "OTHER", lastitemnum(r.tree) + 10, 0);
    } else {
      idelitemlist_impl(&r.others);
    }
    r.others = nullptr;
    if (r.tree != nullptr) {
      undo.open();
      for (int number : entrynumbers(r.tree)) {
        zitemtree* q = entry(r.tree, number);
        if (!issection(q) || q->header->classcode == kBoardClassMarked) continue;
        zitem* items = copyofsection(q);
        if (items == nullptr) continue;
        zitemtree* made = nullptr;
        const char letter = q->header->name[0];
        const zsize_tag te = r.tree->extent;
        // Only the width decides here, measured against the box of the whole tree. A narrower
        // frame is filed among the holes.
        if (letter == 'F' && q->extent.xmin <= te.xmin + kFrameReach && q->extent.xmax >= te.xmax - kFrameReach) {
          placedieoutline(doc, &undo, items);
          continue;
        }
        // A hole that finds no number left among the holes is kept with
        // the geometry rather than lost (its old section is gone).
        if ((letter == 'F' || letter == 'H') &&
            nexttennumber(boardchild(board, "STRIPIN")) <= kMaxNumber) {
          zitemtree* stripin = boardchild(board, "STRIPIN");
          const int number2 = nexttennumber(stripin);
          char name[16];
          std::snprintf(name, sizeof name, "H%d", (number2 - 90) / 10);
          retype(items, kRuleBoardHole);
          made = addlistsection(doc, stripin, items, name, number2, 0);
        } else {
          zitemtree* group = getgeomgroup(doc, board);
          const int number2 = lastitemnum(group) + 100;
          char name[16];
          // The number grows by 100 for each left-over: after 200 comes 300, named NL3.
          std::snprintf(name, sizeof name, "NL%d", number2 / 100);
          made = addlistsection(doc, group, items, name, number2, 0);
        }
        if (made != nullptr && undo.on()) undorecordnode(doc, made);
      }
    }
  } else {
    idelitemlist_impl(&r.others);
  }
  if (r.tree != nullptr) ideletetree_impl(&r.tree);
  if (zitemtree* geom = boardchild(board, "GEOM")) {
    // takegeommods opens the undo step directly and not through undo, so a step it started is
    // noted here for close() to end it.
    const bool wasopen = doc->undo.stepopen != 0;
    zitem* mods = takegeommods(doc, geom, &r.counted, undo.wanted);
    addfemalemods(doc, mods, undo.wanted);
    if (undo.wanted && !wasopen && doc->undo.stepopen != 0) undo.opened = true;
  }
  undo.close();
  if (switched) {
    setcurdoc(olddoc);
    setcurview(oldview);
  }
  clearmsg();
  // Moving S or S2 into MOD and rebuilding an older board do not count by themselves.
  return r.counted > 0 ? 1 : 0;
}

void repairstripboards(zdoc_tag* doc) {
  char saved[sizeof gwork->messagecode];
  // The lower board's repair clears the message on its way out, so the code is set aside first and
  // restored after both repairs.
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  ifixLowerBoard_impl(doc);
  ifixUpperBoard_impl(doc);
  std::memcpy(gwork->messagecode, saved, sizeof saved);
}
