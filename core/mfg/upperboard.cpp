/*
 * Sorts the contents of the MSTRIP section into STRIPIN, STRIPOUT:GUL and AIRH, depending on
 * whether a hole section under FSTRIP:STRIPIN lies around them. The entry point at the end creates
 * missing sections and then walks the board: element sections are relinked whole, while loose
 * lines are collected in lists by kind. Those lists become new elements only after the walk, and
 * pins are put into the blocks around them last. Sections are looked up again by number during the
 * work, since an edit may move their nodes.
 */
#include "core/mfg/upperboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/boardbits.h"
#include "core/mfg/followpath.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/reseq.h"
#include "core/mfg/stripboards.h"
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

constexpr float kTol = 0.005f;
constexpr int kMaxLevel = 29;
constexpr int kMaxNumber = 30000;

using boardbits::copyofsection;
using boardbits::detach;
using boardbits::entry;
using boardbits::entrynumbers;
using boardbits::isrule;
using boardbits::issection;
using boardbits::namestarts;
using boardbits::ruleof;

bool validextent(const zsize_tag& e) { return e.xmin <= e.xmax && e.ymin <= e.ymax && e.xmin < 1e10f; }
bool iselementclass(int c) { return c >= 700 && c <= 799; }

bool holdsitem(const zitemtree* n) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return false;
  if (n->kind == TREE_LEAF) return n->item != nullptr;
  return holdsitem(n->left) || holdsitem(n->right);
}

// The tree is built for the current document, which is why the repair makes its own document
// current before it starts.
zitemtree* treeof(zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(getcurdoc(), items, 0, &t);
  return t;
}

// Consumes the list: a missing parent or a number outside 1 to 30000 frees it, so the caller must
// not touch it afterwards.
zitemtree* addlistsection(zitemtree* parent, zitem* items, const char* name, int number, int16_t cls) {
  if (items == nullptr || parent == nullptr || number < 1 || number > kMaxNumber) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  zitemtree* t = treeof(items);
  if (t == nullptr) return nullptr;
  addsectionnode(t, name, number, parent);
  if (t->header != nullptr) t->header->classcode = cls;
  return t;
}

// Elements number from 100 upwards: a last number of 0 gives 100, and 140 gives 141.
int nextelementnumber(const zitemtree* target) { return std::max(100, lastitemnum(target) + 1); }

bool keepsundo(const zdoc_tag* doc) { return doc->undo.maxundosteps > 0 && doc->undo.undoon != 0; }

// State of one repair run. The six lists own copies of loose items whose originals the walk has
// already deleted, so each list must end up in elements or be freed.
struct zupperrepair {
  zdoc_tag* doc;
  zitemtree* board;
  // Last numbers in STRIPIN and GUL before the walk; higher entries were filed by the walk itself
  // and are not visited.
  int lastin = 0;
  int lastgul = 0;
  int counter = 0;
  bool undo = false;      // the repair's step is open
  bool opened = false;    // and the repair opened it
  zitem* rulesin = nullptr;
  zitem* rulesout = nullptr;
  zitem* blocksin = nullptr;
  zitem* blocksout = nullptr;
  zitem* pins = nullptr;
  zitem* airholes = nullptr;

  // The section of that name, made (and recorded) when missing.
  zitemtree* ensure(zitemtree* parent, const char* name) {
    if (parent == nullptr) return nullptr;
    if (zitemtree* s = boardchild(parent, name)) return s;
    zitemtree* made = addboardsection(parent, name, lastitemnum(parent) + 100);
    openundo();
    if (made != nullptr && undo) undorecordnode(doc, made);
    return made;
  }

  void openundo() {
    if (undo || !keepsundo(doc)) return;
    // Read before the call, because the repair may end only a step that it opened; one that was
    // open already stays open for whoever began it.
    const bool wasopen = doc->undo.stepopen != 0;
    openundostep(doc);
    undo = doc->undo.recording != 0;
    opened = !wasopen && doc->undo.stepopen != 0;
  }

  // A group of left-overs that the repair filed under GEOM:U<k> already:
  // what could not be made into an element is not taken up again.
  bool isleftover(zitemtree* s) const {
    zitemtree* u = s->header->parentnode;
    zitemtree* geom = u != nullptr && u->header != nullptr ? u->header->parentnode : nullptr;
    return namestarts(s, "G") && geom != nullptr && geom->header != nullptr && geom->header->parentnode == board &&
           std::strncmp(geom->header->name, "GEOM      ", 10) == 0;
  }

  // Found afresh each time: a sibling taken out or put in may move a
  // section's node.
  zitemtree* stripin() const { return boardchild(board, "STRIPIN"); }
  zitemtree* gul() const { return boardchild(boardchild(board, "STRIPOUT"), "GUL"); }
  zitemtree* airh() const { return boardchild(board, "AIRH"); }
  zitemtree* targetsection(int target) const { return target == 1 ? stripin() : target == 2 ? gul() : airh(); }

  // Kind that the section entered sets: 1 STRIPIN, 2 GUL, 3 AIRH, 4 GEOM,
  // 5 other GEOM sections (only from kind 0).
  // 0 when the section sets no kind.
  int kindof(zitemtree* s, int kind) {
    if (s == stripin()) return 1;
    if (s == gul()) return 2;
    if (s == airh()) return 3;
    if (s->header->parentnode == board && namestarts(s, "GEOM") && s->header->name[4] == ' ') return 4;
    if (namestarts(s, "GEOM") && kind == 0) return 5;
    return 0;
  }

  // Element code and new name of a section on the walk's path; 0 for none.
  static int elementcode(zitemtree* e, const char** name) {
    // The order of the tests matters: a block's name or class wins over the class range 700 to
    // 799, and within that range the name picks PIN or RULE before the GT fallback.
    const int c = e->header->classcode;
    if (namestarts(e, "BLK") || c == kClassBlockOutline) return *name = "BLK", 8;
    if (c == kClassOldPin) return *name = "PIN", 10;
    if (c == kClassBlockPin) return *name = "BPIN", 9;
    if (iselementclass(c) && namestarts(e, "PIN")) return *name = "PIN", 10;
    if (iselementclass(c) && namestarts(e, "RULE")) return *name = "RULE", 11;
    if (iselementclass(c)) return *name = "GT", 7;
    // What the repair itself makes of loose rules and air holes is an
    // element too, so a repaired board stays as it is.
    if (c == kBoardClassGroup && namestarts(e, "RULE")) return *name = "RULE", 11;
    if (c == kClassAirHole) return *name = "H", 6;
    return 0;
  }

  static int itemcode(const zitem* it) {
    switch (ruleof(it)) {
      case kRuleMaleRule: return 4;
      case kRuleMaleBlock: return 3;
      case kRuleBoardMod:
      case kRuleMalePin:
      case kRuleMalePin2: return 5;
      case kRuleMaleAirHole: return 6;
      default: return 0;
    }
  }

  // Air holes go to AIRH without a test. Other elements are tested by their footprint, or by their
  // plain items when no footprint can be made.
  int sectiontarget(zdoc_tag* d, zitemtree* e, int code) {
    if (code == 6) return 3;
    zitem* fp = sectionfootprint(e, 0.1f, 0.0f);
    if (fp == nullptr) fp = copyofsection(e);
    const bool in = findfemalehole(d, fp, code, nullptr);
    idelitemlist_impl(&fp);
    return in ? 1 : 2;
  }

  void moveelement(zitemtree* parent, zitemtree* e, const char* name, int target) {
    // A target with no number left keeps nothing new: the element stays
    // where it is rather than being lost on the way.
    if (nextelementnumber(targetsection(target)) > kMaxNumber)
      return;
    // The order is fixed: the step is opened, the section saved while still in its old place, then
    // relinked, and recorded once it stands in the new one.
    openundo();
    if (undo) undosavesection(doc, e);
    ++counter;
    e = detach(parent, e->firstnum);
    if (e == nullptr) return;
    // Target and number are looked up again after the detach, which may have moved nodes, or
    // lowered the last number when the element stays in the same section.
    zitemtree* to = targetsection(target);
    const int n = nextelementnumber(to);
    char text[24];
    std::snprintf(text, sizeof text, "%s%d", name, n);
    int16_t cls = e->header->classcode;
    const bool block = std::strcmp(name, "BLK") == 0;
    if (cls == 0) cls = kBoardClassGroup;
    if (std::strcmp(name, "PIN") == 0 && cls == kClassOldPin) cls = 700;
    if (block && cls == kClassBlockOutline) {
      cls = kBoardClassGroup;
      if (zitemtree* g = boardchild(e, "G")) g->header->classcode = kClassBlockOutline;
    }
    addsectionnode(e, text, n, to);
    e->header->classcode = cls;
    if (undo) undorecordnode(doc, e);
  }

  // Takes a loose item out of its section and files a copy by code and hole. Pins share one list
  // whatever the result, because their hole is looked up again for each finished chain.
  void moveitem(zitemtree* s, int number, const zitem* it, int code) {
    int target = 0;
    if (code != 6) {
      // A bare line has no area, so the hole test gets a band reaching 0.1 to each side of it, or
      // a plain copy if no band can be made.
      zitem* band = rulebandoutline(it, 0.1f);
      zitem* test = band != nullptr ? band : icopyitem_impl(it);
      target = findfemalehole(doc, test, code, nullptr) ? 1 : 2;
      idelitemlist_impl(&test);
    }
    openundo();
    if (undo) undosaveiteminsection(doc, s, number);
    ++counter;
    zitem* copy = icopyitem_impl(it);
    copy->next = nullptr;
    switch (code) {
      case 4: appenditem(target == 1 ? &rulesin : &rulesout, copy); break;
      case 3: appenditem(target == 1 ? &blocksin : &blocksout, copy); break;
      case 5: appenditem(&pins, copy); break;
      default: appenditem(&airholes, copy); break;
    }
    deleteitembynum(s, number);
  }

  // The section at that depth of the walk's path (0 the board), found
  // afresh from the numbers: moving an element may move the nodes of its
  // neighbours.
  zitemtree* pathnode(const std::vector<int>& numbers, size_t depth) const {
    zitemtree* n = board;
    for (size_t k = 0; k < depth && n != nullptr; ++k) n = entry(n, numbers[k]);
    return issection(n) ? n : nullptr;
  }

  // Walks the section at the end of the path; returns the level of the
  // section to unwind to when an element section above was handled (0 to go
  // on here).
  int walk(int level, int kind, int mark, std::vector<int>* numbers) {
    // A section at level k lies at depth k - 1 of the path; the board is level 1 with an empty
    // path.
    zitemtree* s = pathnode(*numbers, numbers->size());
    if (s == nullptr) return 0;
    int unwind = 0;
    const bool instripin = s == stripin(), ingul = s == gul();
    // The numbers are collected once on entry, so moving or deleting entries inside the loop does
    // not upset it.
    for (int number : entrynumbers(s)) {
      if ((instripin && number > lastin) || (ingul && number > lastgul)) break;
      s = pathnode(*numbers, numbers->size());
      if (s == nullptr) break;
      zitemtree* n = entry(s, number);
      if (n == nullptr) continue;
      if (issection(n)) {
        if (level + 1 > kMaxLevel) continue;
        const int k = kindof(n, kind);
        numbers->push_back(number);
        // A section that sets a kind becomes the new mark, below which elements are searched; any
        // other section hands the current kind and mark down.
        const int back = k != 0 ? walk(level + 1, k, level + 1, numbers) : walk(level + 1, kind, mark, numbers);
        numbers->pop_back();
        // With STRIPIN at level 2 and an element at level 3, a line found at level 4 returns 2:
        // level 3 breaks off since 2 < 3, and level 2 goes on with its next entry.
        if (back != 0 && back < level) {
          unwind = back;
          break;
        }
        continue;
      }
      // Other item types are passed over: the first line met inside an element settles the whole
      // element.
      if (kind == 0 || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) continue;
      // The outermost element section inside the section that set the kind.
      zitemtree* e = nullptr;
      const char* name = nullptr;
      int code = 0;
      int elevel = 0;
      for (int k = mark + 1; k <= level; ++k) {
        zitemtree* c = pathnode(*numbers, static_cast<size_t>(k - 1));
        if (c != nullptr && (code = elementcode(c, &name)) != 0) {
          e = c;
          elevel = k;
          break;
        }
      }
      if (e != nullptr) {
        zitemtree* parent = e->header->parentnode;
        const int target = sectiontarget(doc, e, code);
        // An element stays only when it lies directly below the section of its own target. Under
        // GEOM the kind is 4 or 5, which equals no target, so nothing there counts as in place.
        const bool inplace = kind == target && elevel == mark + 1;
        if (inplace) {
          if (code == 8) blockpinstopins(e);
        } else {
          moveelement(parent, e, name, target);
        }
        // Nodes inside the element may be stale after the move, so the walk leaves it altogether,
        // even when it stayed in place.
        unwind = elevel - 1;
        break;
      }
      const int code1 = itemcode(n->item);
      if (code1 == 0 || isleftover(s)) continue;
      if (code1 == 6 && kind == 3 && level == mark) continue;
      moveitem(s, number, n->item, code1);
    }
    return unwind;
  }

  // Turns the group sections of a block into pins under the same number, so group 200 becomes
  // PIN200. The first sub-section is skipped whatever its class.
  void blockpinstopins(zitemtree* block) {
    std::vector<int> numbers;
    foreachsectionentry(block, [&](zitemtree* c) {
      if (issection(c)) numbers.push_back(c->firstnum);
    });
    for (size_t k = 1; k < numbers.size(); ++k) {
      zitemtree* c = entry(block, numbers[k]);
      if (!issection(c) || c->header->classcode != kBoardClassGroup) continue;
      openundo();
      if (undo) undosavesection(doc, c);
      zitem* items = copyofsection(c);
      zitemtree* old = detach(block, numbers[k]);
      ideletetree_impl(&old);
      char name[16];
      std::snprintf(name, sizeof name, "PIN%d", numbers[k]);
      zitemtree* made = addlistsection(block, items, name, numbers[k], kClassBlockPin);
      if (made != nullptr && undo) undorecordnode(doc, made);
      ++counter;
    }
  }

  void dropemptysections(zitemtree* section) {
    for (int number : entrynumbers(section)) {
      zitemtree* c = entry(section, number);
      if (!issection(c)) continue;
      if (holdsitem(c) && validextent(c->extent)) continue;
      openundo();
      if (undo) undosavesection(doc, c);
      zitemtree* gone = detach(section, number);
      ideletetree_impl(&gone);
      ++counter;
    }
  }

  // Consumes the list. The rule of its first item decides name, class and treatment for all of it,
  // so rules, blocks, pins and air holes must come in separate calls.
  void addelementgroups(zitem* items, zitemtree* target) {
    if (items == nullptr || target == nullptr) {
      idelitemlist_impl(&items);
      return;
    }
    const int16_t r = ruleof(items);
    zitemgroup* groups = additemstosection(doc, items, 0, kTol);
    clearmsg();
    zitem* leftover = nullptr;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      zitem* list = g->items;
      g->items = nullptr;
      if (list == nullptr) continue;
      if (r == kRuleMaleBlock || r == kRuleMaleAirHole) {
        zcoord_tag a{}, b{};
        chainends(list, &a, &b);
        // Blocks and air holes must be closed chains: ends 0.004 apart pass, while 0.006 in x or y
        // sends the chain to the left-overs.
        if (std::fabs(a.x - b.x) > kTol || std::fabs(a.y - b.y) > kTol) {
          iappitemlist_impl(list, &leftover);
          continue;
        }
        if (calcchainarea(list) < 0.0f) reverseitemlist(&list);
      }
      // Rules and blocks were split by hole during the walk, so only pins are tested here; a pin
      // chain without a hole goes to GUL instead of the given target.
      zitemtree* to = target;
      const char* name = "GT";
      int16_t cls = 700;
      if (r == kRuleMaleBlock) name = "BLK", cls = kBoardClassGroup;
      else if (r == kRuleMaleAirHole) name = "H", cls = kClassAirHole;
      else if (r == kRuleMaleRule) name = "RULE", cls = kBoardClassGroup;
      else if (!findfemalehole(doc, list, 5, nullptr)) to = gul();
      const int n = nextelementnumber(to);
      // No number left in the target: the items are kept with the
      // left-overs, as their originals are gone already.
      if (n > kMaxNumber) {
        iappitemlist_impl(list, &leftover);
        continue;
      }
      char text[24];
      std::snprintf(text, sizeof text, "%s%d", name, n);
      zitemtree* made = nullptr;
      if (r == kRuleMaleBlock) {
        made = addboardsection(to, text, n, cls);
        if (made != nullptr) addlistsection(made, list, "BLK", 100, kClassBlockOutline);
        else idelitemlist_impl(&list);
      } else {
        made = addlistsection(to, list, text, n, cls);
      }
      if (made != nullptr && undo) undorecordnode(doc, made);
    }
    freeitemgroups(groups);
    if (leftover != nullptr) {
      zitemtree* group = getgeomgroup(doc, board);
      // With a last number of 200 the new group gets number 300 and the name G3.
      const int m = lastitemnum(group) + 100;
      char text[16];
      std::snprintf(text, sizeof text, "G%d", m / 100);
      zitemtree* made = addlistsection(group, leftover, text, m, 0);
      if (made != nullptr && undo) undorecordnode(doc, made);
    }
  }

  void movepinsintoblocks(zitemtree* section) {
    for (int number : entrynumbers(section)) {
      zitemtree* p = entry(section, number);
      if (!issection(p) || p->header->classcode != kClassBlockPin) continue;
      const zcoord_tag c{(p->extent.xmin + p->extent.xmax) / 2.0f, (p->extent.ymin + p->extent.ymax) / 2.0f};
      int blocknumber = 0;
      foreachsectionentry(section, [&](zitemtree* b) {
        if (blocknumber != 0 || !namestarts(b, "BLK")) return;
        const zsize_tag& e = b->extent;
        if (!(c.x > e.xmin && c.x < e.xmax && c.y > e.ymin && c.y < e.ymax)) return;
        zitem* all = copyofsection(b);
        zitem* outline = extractitemsbyrule(kRuleMaleBlock, &all);
        idelitemlist_impl(&all);
        zitemtree* t = treeof(outline);
        if (t != nullptr && pointinloop(&c, t, kTol) == 1) blocknumber = b->firstnum;
        if (t != nullptr) ideletetree_impl(&t);
      });
      if (blocknumber == 0) continue;
      if (undo) undosavesection(doc, p);
      p = detach(section, number);
      // The block is looked up again by number, since the detach may have moved its node.
      zitemtree* block = entry(section, blocknumber);
      if (p == nullptr || !issection(block)) {
        ideletetree_impl(&p);
        continue;
      }
      const int n = lastitemnum(block) + 1;
      char name[16];
      std::snprintf(name, sizeof name, "PIN%d", n);
      addsectionnode(p, name, n, block);
      p->header->classcode = kClassBlockPin;
      if (undo) undorecordnode(doc, p);
    }
  }
};

}  // namespace

// Searches FSTRIP:STRIPIN for the first section around the items. Without a document, items or
// that section the answer is false, and a given hole pointer is set to null.
bool findfemalehole(zdoc_tag* doc, const zitem* items, int mode, zitemtree** hole) {
  if (hole != nullptr) *hole = nullptr;
  if (doc == nullptr || items == nullptr) return false;
  zitemtree* stripin = findsection(doc, doc->rootsection, "FSTRIP:STRIPIN");
  if (stripin == nullptr) return false;
  zsize_tag e{};
  itemlistextent(items, &e);
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  zitemtree* found = nullptr;
  foreachsectionentry(stripin, [&](zitemtree* hs) {
    if (found != nullptr || !issection(hs)) return;
    const zsize_tag& he = hs->extent;
    if (!(he.xmin < e.xmax && e.xmin < he.xmax && he.ymin < e.ymax && e.ymin < he.ymax)) return;
    bool pass = false;
    if (mode == 3) {
      zitemtree* t = treeof(icopyitemlist_impl(items, nullptr));
      zcoord_tag p{};
      if (t != nullptr) {
        findinsidepoint(t, &p);
        ideletetree_impl(&t);
        pass = pointinloop(&p, hs, kTol) == 1;
      }
    } else {
      pass = chaininsideshare(items, hs);
      clearmsg();
    }
    // The size limit is half as much again as the hole in each direction: a hole of 20 by 10 takes
    // items up to 30 by 15.
    if (pass && w <= 1.5f * (he.xmax - he.xmin) && h <= 1.5f * (he.ymax - he.ymin)) found = hs;
  });
  clearmsg();
  if (hole != nullptr) *hole = found;
  return found != nullptr;
}

// Builds a closed outline around a chain from two offset copies, one to each side. The caller owns
// the result, which is null when either side fails.
zitem* rulebandoutline(const zitem* chain, float w) {
  if (chain == nullptr) return nullptr;
  zitem* left = offsetchaincopy(-w, 0, 0, chain);
  zitem* right = offsetchaincopy(w, 0, 0, chain);
  clearmsg();
  if (left == nullptr || right == nullptr) {
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
    return nullptr;
  }
  // One side must run backwards for the two to form a loop. For a line from x = 0 to 10 with w =
  // 0.1, the reversed side ends at x = 0, a connector 0.2 long leads to the other side, and a
  // second one closes the band at x = 10.
  reverseitemlist(&left);
  zcoord_tag ls{}, le{}, rs{}, re{};
  chainends(left, &ls, &le);
  chainends(right, &rs, &re);
  zitem* band = left;
  if (std::hypot(le.x - rs.x, le.y - rs.y) > kTol) appenditem(&band, newchordarc(le.x, le.y, rs.x, rs.y, 0.0f));
  iappitemlist_impl(right, &band);
  if (std::hypot(re.x - ls.x, re.y - ls.y) > kTol) appenditem(&band, newchordarc(re.x, re.y, ls.x, ls.y, 0.0f));
  return band;
}

void closereseqchain(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  reseqlines(0, doc != nullptr ? doc->unitscale : 25.4f, list);
  clearmsg();
  if (*list == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(*list, &s, &e);
  if (std::fabs(e.x - s.x) > kTol || std::fabs(e.y - s.y) > kTol) {
    zlineitem* l = newlinexy(e.x, e.y, s.x, s.y);
    l->typecode = ruleof(*list);
    appenditem(list, l);
  }
}

// Makes one closed outline for an element; for rules, a is the least half width and b a margin
// added to it. The caller owns the result, which is null when nothing with a rule type is given or
// no valid extent remains.
zitem* elementfootprint(const zitem* items, float a, float b) {
  if (items == nullptr) return nullptr;
  zitem* copy = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &copy, &tail);
  if (copy == nullptr) return nullptr;
  bool blocks = false;
  for (const zitem* it = copy; it != nullptr; it = it->next) blocks = blocks || ruleof(it) == kRuleMaleBlock;
  if (zitem* rules = extractitemsbyrule(kRuleMaleRule, &copy)) {
    const int16_t p = rules->type == ITEM_LINE ? asline(rules)->pointage : 0;
    // Half width by pointage: with a = 0.1 and b = 0, pointage 2 gives 0.7112 to each side, while
    // pointage 0 falls back to 0.1. The value 255 has a fixed width and is not multiplied.
    const float width = p == 255 ? 0.5334f : static_cast<float>(p) * 0.3556f;
    zitem* band = rulebandoutline(rules, std::max(a, width) + b);
    idelitemlist_impl(&rules);
    iappitemlist_impl(band, &copy);
  } else if (zitem* thin = extractitemsbyrule(kRuleMaleBand, &copy)) {
    zitem* band = rulebandoutline(thin, 0.3556f);
    idelitemlist_impl(&thin);
    iappitemlist_impl(band, &copy);
  }
  for (int16_t r : {kRuleBoardMod, kRuleMalePin}) {
    if (zitem* pins = extractitemsbyrule(r, &copy)) {
      closereseqchain(&pins);
      iappitemlist_impl(pins, &copy);
    }
  }
  if (blocks) delitemsoftype(kRuleElementOutline, &copy);
  if (copy == nullptr) return nullptr;
  zsize_tag e{};
  itemlistextent(copy, &e);
  zitem* work = icopyitemlist_impl(copy, nullptr);
  // The search starts 1 to the left of the extent at half height, a point outside the items, so
  // that it approaches their outer side.
  zitem* path = followclosedpath(&work, {e.xmin - 1.0f, (e.ymin + e.ymax) / 2.0f});
  idelitemlist_impl(&work);
  clearmsg();
  idelitemlist_impl(&copy);
  if (path != nullptr) {
    removeretraces(&path);
    reverseitemlist(&path);
    zsize_tag pe{};
    itemlistextent(path, &pe);
    clearmsg();
    // The path is used only if its extent agrees with that of the items within 0.01 on all four
    // sides; one that stops 0.02 short gives way to the plain rectangle.
    if (path != nullptr && std::fabs(pe.xmin - e.xmin) <= 0.01f && std::fabs(pe.xmax - e.xmax) <= 0.01f &&
        std::fabs(pe.ymin - e.ymin) <= 0.01f && std::fabs(pe.ymax - e.ymax) <= 0.01f)
      return path;
    idelitemlist_impl(&path);
  }
  if (!validextent(e)) return nullptr;
  return makerectitems(e.xmin, e.ymin, e.xmax, e.ymax, kRuleElementOutline);
}

zitem* sectionfootprint(zitemtree* section, float a, float b) {
  zitem* items = copyofsection(section);
  zitem* fp = elementfootprint(items, a, b);
  idelitemlist_impl(&items);
  return fp;
}

int ifixUpperBoard_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* board = boardchild(doc->rootsection, "MSTRIP");
  if (board == nullptr) return 0;
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  const bool switched = olddoc != doc;
  if (switched) {
    setcurdoc(doc);
    setcurview(nullptr);
  }
  zupperrepair r{doc, board};
  r.ensure(r.ensure(board, "STRIPOUT"), "GUL");
  r.ensure(board, "STRIPIN");
  r.ensure(board, "GEOM");
  r.ensure(board, "AIRH");
  if (r.gul() != nullptr && r.stripin() != nullptr && r.airh() != nullptr) {
    // Empty sections go first, so that the last numbers taken next are those of sections that
    // remain.
    r.dropemptysections(r.stripin());
    r.dropemptysections(r.gul());
    r.lastin = lastitemnum(r.stripin());
    r.lastgul = lastitemnum(r.gul());
    std::vector<int> path;
    r.walk(1, 0, 1, &path);
    r.dropemptysections(r.stripin());
    r.dropemptysections(r.gul());
    r.addelementgroups(r.rulesin, r.stripin());
    r.addelementgroups(r.rulesout, r.gul());
    r.addelementgroups(r.blocksin, r.stripin());
    r.addelementgroups(r.blocksout, r.gul());
    // Items with kRuleBoardMod must leave the pin list before it is grouped, as addfemalemods
    // handles them instead.
    zitem* mods = extractitemsbyrule(kRuleBoardMod, &r.pins);
    addfemalemods(doc, mods, r.undo);
    r.addelementgroups(r.pins, r.stripin());
    r.addelementgroups(r.airholes, r.airh());
    // This has to come last: the pins and the blocks made from loose items must already stand in
    // both sections.
    r.movepinsintoblocks(r.stripin());
    r.movepinsintoblocks(r.gul());
  } else {
    for (zitem** l : {&r.rulesin, &r.rulesout, &r.blocksin, &r.blocksout, &r.pins, &r.airholes}) idelitemlist_impl(l);
  }
  if (r.opened) endundostep(doc);
  if (switched) {
    setcurdoc(olddoc);
    setcurview(oldview);
  }
  clearmsg();
  return r.counter > 0 ? 1 : 0;
}
