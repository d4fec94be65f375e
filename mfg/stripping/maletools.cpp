// The front end's male board tools: pins set one at a time into blocks or
// waste regions, push rules drawn with two clicks, and the measuring of a
// pin worksheet for the pin tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/circularity.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/cmds/worksheetdocs.h"
#include "core/lang/message.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/environ.h"
#include "core/model/undorecords.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/stripping/stripcomtool.h"

namespace {

// Lengths and gaps below this count as nothing: a second click within 0.005 of the first draws no
// rule, and search windows are widened by it so that coinciding outlines are not lost to rounding.
constexpr float kTol = 0.005f;

bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

// The lines and curves are copied one by one onto a new list, so the caller owns the result and
// may turn, split or free it without touching the section. It is null when the section holds
// neither kind.
zitem* linesof(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// The list is copied before it is transformed, so the source keeps its place and the caller must
// free the result. An empty list gives null. Methods of CIBlockPin must write ::moved, because
// their member of the same name hides this function.
zitem* moved(const zitem* list, const ztransform_tag& t) {
  zitem* c = icopyitemlist_impl(list, nullptr);
  return c != nullptr ? itransitemlist_impl(&t, c) : nullptr;
}

// The extent of the items of one rule; empty when there are none.
zsize_tag ruleextent(const zitem* items, int16_t rule) {
  // The extent starts inside out, with minimum above maximum, so that the first union takes over
  // the item's own bounds. If no item matches it stays that way, which is what callers test with
  // isextentempty.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (!isrule(it) || ruleof(it) != rule) continue;
    zitem* one = icopyitem_impl(it);
    // itemlistextent measures a whole list, so the copy is cut loose to be measured alone.
    one->next = nullptr;
    zsize_tag ie{};
    itemlistextent(one, &ie);
    unionextent(&ie, &e);
    idelitemlist_impl(&one);
  }
  return e;
}

// The waste region at a point: the closed outline of the die and strip
// rules around it.
zitem* regionat(zdoc_tag* doc, zcoord_tag p) {
  zitem* die = collectdieitems(doc, "1,93", nullptr);
  zitem* region = die != nullptr ? wasteregionat(doc, die, p) : nullptr;
  idelitemlist_impl(&die);
  clearmsg();
  return region;
}

// The pin section's items turned to lie along the axes and centred on the
// origin, with its rule-190 outline.
int readpinsection(zitemtree* section, zpinparams* pin) {
  // The old contents are released first, so on a return of 5 the pin holds no outline. On success
  // the pin takes over both lists, and freepinparams must release them later.
  freepinparams(pin);
  pin->mode = 1;
  pin->spacing = 100.0f;
  pin->worksheet[0] = '\0';
  zitem* items = linesof(section);
  zitem* outline = extractitemsbyrule(kRuleElementOutline, &items);
  if (outline == nullptr) {
    idelitemlist_impl(&items);
    return 5;
  }
  // A negative area means the chain runs the other way round; reversing it gives every pin outline
  // the same direction.
  if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  pin->circular = iscircular(outline) ? 1 : 0;
  float turn = 0.0f;
  if (pin->circular == 0) {
    float best = -1.0f;
    // Each line in turn proposes the rotation that would lay it flat, and the proposal is scored
    // by how much straight outline ends up along the axes. Horizontal length counts double, so the
    // long side wins: for a 40 by 10 rectangle a long side scores 2*80+20 = 180 and a short side
    // 2*20+80 = 120. A tie keeps the first proposal.
    for (const zitem* it = outline; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      const float a = -itemstartangle(it);
      float score = 0.0f;
      for (const zitem* o = outline; o != nullptr; o = o->next) {
        if (o->type != ITEM_LINE || asline(o)->geom.radius > 0.0f) continue;
        const float b = itemstartangle(o) + a;
        const float c = std::cos(b), s = std::sin(b);
        if (std::fabs(s) < 1e-5f) score += 2.0f * itemlength(o);
        else if (std::fabs(c) < 1e-5f) score += itemlength(o);
      }
      if (score > best) {
        best = score;
        turn = a;
      }
    }
  }
  // A circular pin arrives here with a turn of 0 and is only centred. The other items go through
  // the same two transforms as the outline, so they keep their place relative to it.
  ztransform_tag r{};
  rottransf(turn, &r);
  outline = itransitemlist_impl(&r, outline);
  if (items != nullptr) items = itransitemlist_impl(&r, items);
  zsize_tag e{};
  itemlistextent(outline, &e);
  // The extent is taken after the turn, since turning changes it. An outline from 10 to 50 in x is
  // shifted by -30 and then runs from -20 to 20.
  const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
  outline = itransitemlist_impl(&c, outline);
  if (items != nullptr) items = itransitemlist_impl(&c, items);
  pin->outline = outline;
  pin->pinitems = items;
  pin->clearanceheight = pin->size = e.ymax - e.ymin;
  pin->clearancewidth = e.xmax - e.xmin;
  pin->turned = 0;
  return 1;
}

// The sub-sections of a male element that stand where the image stands:
// their extent and their block outline (or all their items) the image's
// within 0.02. Each is saved for undo and deleted; true when the section
// given as gone was among them.
bool deletematchingpins(zdoc_tag* doc, zitemtree* element, const zitem* image, const zitemtree* gone) {
  if (element == nullptr || image == nullptr) return false;
  constexpr float kMatch = 0.02f;
  auto patternof = [](const zitem* items) {
    zitem* all = icopyitemlist_impl(items, nullptr);
    zitem* outline = extractitemsbyrule(kRuleMaleBlock, &all);
    if (outline == nullptr) return all;
    idelitemlist_impl(&all);
    return outline;
  };
  // The extents are compared first as a quick sieve, and only sections that pass have their
  // patterns compared line by line.
  zsize_tag ie{};
  itemlistextent(image, &ie);
  zitem* pattern = patternof(image);
  std::vector<zitemtree*> matching;
  foreachsectionentry(element, [&](zitemtree* n) {
    // The block's own outline is never a pin.
    if (n->header == nullptr || n->kind == TREE_INCLUDE || n->header->classcode == 950) return;
    zitem* items = linesof(n);
    zsize_tag e{};
    itemlistextent(items, &e);
    if (std::fabs(e.xmin - ie.xmin) <= kMatch && std::fabs(e.xmax - ie.xmax) <= kMatch &&
        std::fabs(e.ymin - ie.ymin) <= kMatch && std::fabs(e.ymax - ie.ymax) <= kMatch) {
      zitem* p = patternof(items);
      // The comparison is made both ways, since one way alone could accept a pattern that covers
      // just part of the other.
      if (mostlyclose(p, pattern, kMatch) && mostlyclose(pattern, p, kMatch)) matching.push_back(n);
      idelitemlist_impl(&p);
    }
    idelitemlist_impl(&items);
  });
  idelitemlist_impl(&pattern);
  bool hit = false;
  // The sections are deleted only after the walk has ended, so that the tree does not change under
  // foreachsectionentry. Each is saved for undo before it goes.
  for (zitemtree* n : matching) {
    hit = hit || n == gone;
    undosavesection(doc, n);
    deleteitembynum(element, n->firstnum);
  }
  clearmsg();
  return hit;
}

}  // namespace

// Searches the male board for the nearest rule end and, when it lies within the distance, moves
// the point onto it. The result is the item in the tree itself, not a copy, so a caller that edits
// it edits the board. The end flag is 1 for the item's start and 0 for its end. The section and
// end flag may be written even when null is returned, so they count only with a result.
zitem* findmalerulenear(zdoc_tag* doc, zcoord_tag* point, float distance, zitemtree** section, unsigned char* end) {
  zitemtree* board = pathnode(doc, ":MSTRIP");
  if (board == nullptr) return nullptr;
  zitem* found = nullptr;
  float best = 1e30f;
  zcoord_tag at{};
  std::vector<zitemtree*> stack{board};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
      // Sections that are not rule groups are put on the stack to be searched in their turn; a
      // rule group is searched only for the items directly in it.
      if (std::strncmp(n->header->name, "RULE", 4) != 0 || n->header->classcode != kBoardClassGroup) {
        stack.push_back(n);
        return;
      }
      foreachsectionentry(n, [&](zitemtree* leaf) {
        if (leaf->header != nullptr || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return;
        if (ruleof(leaf->item) != kRuleMaleRule) return;
        zcoord_tag p{}, q{};
        itemstartpt(leaf->item, &p);
        itemendpt(leaf->item, &q);
        const float dp = std::hypot(p.x - point->x, p.y - point->y);
        const float dq = std::hypot(q.x - point->x, q.y - point->y);
        // The start is tested before the end and both tests are strict, so at equal distances the
        // first one met is kept.
        if (dp < best) {
          best = dp;
          found = leaf->item;
          *section = n;
          *end = 1;
          at = p;
        }
        if (dq < best) {
          best = dq;
          found = leaf->item;
          *section = n;
          *end = 0;
          at = q;
        }
      });
    });
  }
  // The nearest end is sought without a limit and the limit is applied once here. The caller's
  // point is left as it was when nothing is near enough.
  if (found == nullptr || best > distance) return nullptr;
  *point = at;
  return found;
}

namespace {

// Copies of the items standing directly in the section (its sub-sections
// left out).
zitem* leafitems(zitemtree* section) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr && n->item != nullptr) appenditemtail(icopyitem_impl(n->item), &out, &tail);
  });
  return out;
}

// The section's own items replaced by the list (consumed); its
// sub-sections stay.
void refillleaves(zdoc_tag* doc, zitemtree* section, zitem* items) {
  // The numbers are gathered before anything is deleted, so that the walk does not run over a list
  // that is changing.
  std::vector<int> numbers;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr && n->item != nullptr) numbers.push_back(n->firstnum);
  });
  for (int k : numbers) deleteitembynum(section, k);
  for (zitem* it = items; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    // The number is asked for afresh for each item, after the one before has been added. If the
    // sub-sections left in place end at 7, the new items become 8, 9 and so on, and clash with
    // none of them.
    ashdr(it)->itemnum = static_cast<uint16_t>(lastitemnum(section) + 1);
    additemnode(doc, it, section, nullptr);
    it = next;
  }
  clearmsg();
}

}  // namespace

// Finds the section of the given class whose own items form the same chain as the given ones. The
// inner board is searched first, and the outer one only when that gives nothing.
zitemtree* findrulesection(zdoc_tag* doc, int classcode, const zitem* items) {
  if (doc == nullptr || items == nullptr) return nullptr;
  zsize_tag window{};
  itemlistextent(items, &window);
  window.xmin -= kTol;
  window.xmax += kTol;
  window.ymin -= kTol;
  window.ymax += kTol;
  for (const char* path : {":MSTRIP:STRIPIN", ":MSTRIP:STRIPOUT:GUL"}) {
    zitemtree* board = pathnode(doc, path);
    if (board == nullptr) continue;
    zitemtree* found = nullptr;
    std::vector<zitemtree*> stack{board};
    while (!stack.empty()) {
      zitemtree* s = stack.back();
      stack.pop_back();
      foreachsectionentry(s, [&](zitemtree* n) {
        // A section whose extent misses the window is dropped with everything below it, which
        // spares the chain comparison for most of a large board.
        if (n->header == nullptr || n->kind == TREE_INCLUDE || !extentsoverlap(&n->extent, &window)) return;
        if (n->header->classcode != classcode) {
          stack.push_back(n);
          return;
        }
        // Only the items directly in the section are compared; a section of the right class is not
        // searched any deeper, whether it matches or not.
        zitem* own = leafitems(n);
        if (samechain(own, items)) found = n;
        idelitemlist_impl(&own);
      });
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

void fillrulerepeatquery(const zitem* placed, zrepeatquery* q) {
  addtorepeatquery(placed, q);
  // A long rule would widen the search along the die past its neighbours'
  // places: it is looked for as an element of 30 within its outline grown
  // by 29.
  if (q->size <= 30.0f) return;
  // The smaller size is set before the outline is built. If any later step fails, the query keeps
  // this size together with the outline that addtorepeatquery gave it.
  q->size = 30.0f;
  zitemtree* tree = nullptr;
  // The tree is built from a copy because the placed items still belong to the caller. It serves
  // only to obtain an outline and is deleted straight after.
  treefromchain(q->document, icopyitemlist_impl(placed, nullptr), &tree);
  clearmsg();
  zitem* outline = tree != nullptr ? elementoutline(q->document, tree, 0.1f) : nullptr;
  clearmsg();
  if (tree != nullptr) ideletetree_impl(&tree);
  if (outline == nullptr) return;
  offsetclosedchain(29.0f, 1, &outline);
  clearmsg();
  if (outline == nullptr) return;
  // The query owns its outline, so the old one is freed before the new one takes its place.
  idelitemlist_impl(&q->offsetoutline);
  q->offsetoutline = outline;
}

// ---------------------------------------------------------------- pin worksheets

int readWsPinParams(char* worksheet, float* overallWidth, float* pinWidth, float* offset) {
  *overallWidth = *pinWidth = *offset = 0.0f;
  // The three results are already zero here, so each return of 0 leaves the caller with zeros and
  // not with old values.
  if (worksheet == nullptr || worksheet[0] == '\0') return 0;
  zitem* items = loadtemplines(worksheet);
  clearmsg();
  if (items == nullptr) return 0;
  const zsize_tag pin = ruleextent(items, 187);
  const zsize_tag marks = ruleextent(items, kRuleComponentMark);
  const zsize_tag outline = ruleextent(items, kRuleElementOutline);
  const zsize_tag overall = ruleextent(items, 189);
  const bool haspin = !isextentempty(&pin);
  const bool hasmarks = !isextentempty(&marks);
  // A worksheet can be measured only if it has rule 187 for the pin and something to measure the
  // offset from: component marks or, failing those, the element outline.
  if (!haspin || (!hasmarks && isextentempty(&outline))) {
    idelitemlist_impl(&items);
    return 0;
  }
  *pinWidth = pin.xmax - pin.xmin;
  const zcoord_tag centre{(pin.xmin + pin.xmax) * 0.5f, (pin.ymin + pin.ymax) * 0.5f};
  if (hasmarks) {
    float best = 1e30f;
    for (const zitem* it = items; it != nullptr; it = it->next) {
      if (!isrule(it) || ruleof(it) != kRuleComponentMark || it->type != ITEM_LINE) continue;
      zcoord_tag f{};
      float pos = 0.0f, d = 0.0f;
      // The distance may come out with either sign, so its size is compared. The offset becomes
      // the distance from the pin's centre to the nearest mark line it projects onto. Without
      // marks it is the centre's height above the bottom of the outline: a pin from 10 to 20 over
      // an outline starting at 0 gives 15.
      if (projpointitem(centre, it, &f, &pos, &d)) best = std::min(best, std::fabs(d));
    }
    *offset = best < 1e30f ? best : 0.0f;
  } else {
    *offset = centre.y - outline.ymin;
  }
  *overallWidth = isextentempty(&overall) ? *pinWidth : overall.xmax - overall.xmin;
  idelitemlist_impl(&items);
  return 1;
}

// ---------------------------------------------------------------- the pin tool

CIBlockPin::CIBlockPin() : document(nullptr), pin{}, moved(nullptr) {
  clearpinparams(&pin);
  placed[0] = '\0';
}

CIBlockPin::~CIBlockPin() { freepinparams(&pin); }

// Loading a pin by its settings also drops a move begun by setMovePin, so the next addPin adds a
// pin and takes none away.
int CIBlockPin::setPin(zdoc_tag* doc, int mode, zdoc_tag* sourceDoc) {
  document = doc;
  moved = nullptr;
  freepinparams(&pin);
  const int r = readpinparams(doc, static_cast<uint32_t>(mode), sourceDoc, &pin);
  clearmsg();
  return r;
}

namespace {

// The section a text names: a path, or an item reference "(path,n)" whose
// item is the section (a pin section is an item of its parent).
zitemtree* sectionoftext(zdoc_tag* doc, const char* text) {
  // Text without an opening bracket is a plain path. In the bracketed form a number of 0 or less
  // means the parent section itself, and an item that is not a section gives null.
  if (text == nullptr || text[0] != '(') return pathnode(doc, text);
  char path[kRefTextSize];
  int number = 0;
  const int parsed = parseitemreftext(text, path, &number);
  clearmsg();
  if (parsed == 0) return nullptr;
  zitemtree* parent = pathnode(doc, path);
  if (parent == nullptr || number <= 0) return parent;
  zitemtree* item = nullptr;
  finditembynum(parent, number, &item);
  clearmsg();
  return item != nullptr && item->header != nullptr ? item : nullptr;
}

}  // namespace

int CIBlockPin::setMovePin(zdoc_tag* doc, char* sectionText, int keepOriginal) {
  document = doc;
  moved = nullptr;
  zitemtree* s = sectionoftext(doc, sectionText);
  if (s == nullptr || s->header == nullptr) return 0;
  const int r = readpinsection(s, &pin);
  // The section to be moved is only remembered here. The board stays unchanged until addPin has
  // found a place, so an abandoned move leaves the pin where it was. The pointer refers to the
  // live tree and must not outlast the section.
  if (r == 1 && keepOriginal == 0) moved = s;
  return r;
}

int CIBlockPin::getDragLines(zcoord_tag* point, float step, zitem** items) {
  *items = nullptr;
  if (document == nullptr || point == nullptr) return 0;
  zitemtree* section = nullptr;
  ztransform_tag t{};
  zitem* rulepin = nullptr;
  // fitpin is the same call that addPin makes, with the same arguments, so the preview and the
  // placed pin agree. The result 2 is reported as 1 to the caller.
  int r = fitpin(document, &pin, *point, step, false, &section, &t, &rulepin);
  if (r == 2) r = 1;
  // A pin that still crosses the region's edge is shown where it stands too,
  // so that the user sees why it will not be placed there.
  if (r != 0) {
    if (pin.mode != 2 || pin.rulepincheck != 0) {
      *items = ::moved(pin.pinitems, t);
      iappitemlist_impl(::moved(pin.outline, t), items);
    }
    // The bracket is appended without the transform because it is already in board coordinates.
    // The list now owns it, so the pointer is cleared and the clean-up below frees it only when
    // nothing was shown.
    iappitemlist_impl(rulepin, items);
    rulepin = nullptr;
  }
  idelitemlist_impl(&rulepin);
  return r;
}

int CIBlockPin::addPin(zview_tag* view, zcoord_tag* point, float step, int count) {
  placed[0] = '\0';
  if (document == nullptr || point == nullptr) return 0;
  zdoc_tag* doc = document;
  zitemtree* block = nullptr;
  ztransform_tag t{};
  zitem* rulepin = nullptr;
  int r = fitpin(doc, &pin, *point, step, false, &block, &t, &rulepin);
  bool togutter = false;
  // For the modes other than 1, a result of 2 means the element goes to the gutter and is then
  // treated as placed. In mode 1 the same result ends the call below with nothing changed.
  if (pin.mode != 1 && r == 2) {
    togutter = true;
    r = 1;
  }
  // Only 1 and 4 go on to place the pin. The return comes before the undo step is opened, so a
  // refused click leaves no empty step behind.
  if (r != 1 && r != 4) {
    idelitemlist_impl(&rulepin);
    return r;
  }
  isetcurrdocview(doc, view);
  // The deletions, the pin and all its repeats fall within one step, so a single undo takes back
  // the whole click.
  openundostep(doc);
  zitemtree* made = nullptr;
  zrepeatnode* repeats = nullptr;
  zitemgroup* places = nullptr;
  if (pin.mode == 1) {
    // The block's own place first, then its places on the congruent
    // one-ups.
    if (count > 0 && block != nullptr) {
      zitem* outline = getelementoutline(block);
      places = outline != nullptr ? repeatoutline(doc, 2, outline, count, 1) : nullptr;
      clearmsg();
      idelitemlist_impl(&outline);
    }
    if (moved != nullptr) {
      // A pin moved with its repeats takes its copies along: each element
      // under a place of the click loses the pin standing where the moved
      // one stands there.
      bool gone = false;
      if (places != nullptr) {
        zitem* source = linesof(moved);
        for (zitemgroup* g = places; g != nullptr; g = g->next) {
          zcoord_tag p{};
          transpoint(point->x, point->y, &g->transform, &p);
          zitem* image = ::moved(source, g->transform);
          // The call stands to the left of the or on purpose: with the flag first, a hit under one
          // place would skip the deletions under all the places after it.
          gone = deletematchingpins(doc, findmaleelementat(doc, p), image, moved) || gone;
          idelitemlist_impl(&image);
        }
        idelitemlist_impl(&source);
      }
      // A move takes the pin away also when no element under a place held
      // it.
      if (!gone) {
        zitemtree* parent = moved->header->parentnode;
        undosavesection(doc, moved);
        if (parent != nullptr) deleteitembynum(parent, moved->firstnum);
        clearmsg();
      }
      moved = nullptr;
      // The block is looked up again because the deletions have changed the tree since fitpin
      // returned it.
      block = findblockat(doc, *point, step);
    }
    made = makepinsection(doc, &pin, &t, block);
  } else {
    // A rule pin without its check is the bracket alone, as previewed.
    zitem* items = nullptr;
    if (pin.mode != 2 || pin.rulepincheck != 0) {
      items = icopyitemlist_impl(pin.pinitems, nullptr);
      iappitemlist_impl(icopyitemlist_impl(pin.outline, nullptr), &items);
    }
    if (rulepin != nullptr) {
      // The element's items are kept in their own coordinates and placed by t, while the bracket
      // lies in board coordinates. Taking it back through the inverse of t puts it in the right
      // spot once t is applied to the whole.
      const ztransform_tag back = invertedtrans(t);
      iappitemlist_impl(itransitemlist_impl(&back, rulepin), &items);
      rulepin = nullptr;
    }
    if (count > 0) {
      zitem* placedcopy = ::moved(items, t);
      zrepeatquery q{};
      initrepeatquery(doc, 5, &q);
      addtorepeatquery(placedcopy, &q);
      repeats = getrepeatpositions(&q, count, 1);
      freerepeatquery(&q);
      idelitemlist_impl(&placedcopy);
    }
    // addmaleelement takes over the items it is given, so a copy is set aside first for the
    // repeats to be made from.
    zitem* spare = icopyitemlist_impl(items, nullptr);
    made = addmaleelement(doc, true, nullptr, togutter, items, nullptr, pin.worksheet, &t);
    for (zrepeatnode* n = repeats; n != nullptr; n = n->next) {
      // The identity among the repeats is the place just filled; without this test a second
      // element would lie on top of the first.
      if (transisidentitytol(&n->transform)) continue;
      // The element is placed first and then carried to the repeat. With t shifting by (10, 5) and
      // the repeat by (100, 0), the copy is shifted by (110, 5).
      const ztransform_tag both = composedtrans(t, n->transform);
      if (zitemtree* s = addmaleelement(doc, true, nullptr, togutter, icopyitemlist_impl(spare, nullptr), nullptr,
                                        pin.worksheet, &both))
        undorecordnode(doc, s);
    }
    idelitemlist_impl(&spare);
    freerepeatnodes(&repeats);
  }
  // Places are found only in mode 1. The click itself is carried to each one-up and the block
  // there looked up, since the new pin section must hang under its own block; a place without a
  // block is passed over.
  for (zitemgroup* g = places; g != nullptr; g = g->next) {
    if (transisidentitytol(&g->transform)) continue;
    zcoord_tag p{};
    transpoint(point->x, point->y, &g->transform, &p);
    zitemtree* there = findblockat(doc, p, step);
    const ztransform_tag both = composedtrans(t, g->transform);
    if (zitemtree* s = there != nullptr ? makepinsection(doc, &pin, &both, there) : nullptr) undorecordnode(doc, s);
  }
  freeitemgroups(places);
  freerepeatnodes(&repeats);
  idelitemlist_impl(&rulepin);
  if (made != nullptr) {
    undorecordnode(doc, made);
    std::snprintf(placed, sizeof placed, "%s", pathof(made).c_str());
  }
  moved = nullptr;
  endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  if (pin.mode != 1 && r == 2) r = 1;
  return r;
}

// ---------------------------------------------------------------- the push-rule tool

CIPushRule::CIPushRule()
    : document(nullptr),
      rule(new zruleparams{}),
      variable(0),
      minlength(0),
      lengthstep(0),
      edge(0),
      click{},
      clicksize(0),
      state(0),
      existing(nullptr),
      existingsection(nullptr),
      existingend(0),
      region(nullptr) {}

CIPushRule::~CIPushRule() {
  freeruleparams(rule);
  delete rule;
  idelitemlist_impl(&region);
}

int CIPushRule::setRule(zdoc_tag* doc, int variable_, float minLength, float step, zdoc_tag* worksheetDoc) {
  document = doc;
  deftypesrecord(doc);
  clearmsg();
  freeruleparams(rule);
  // The settings open a stretching kind's worksheet, made to take the rule
  // types of worksheetDoc (of doc without one).
  const int r = readruleparams(doc, false, false, worksheetDoc, rule);
  // A stretching rule takes its least length from the settings for the plain rule and from the
  // caller otherwise. A fixed one has the width of its drawn items as its length and no step, so
  // an item from 5 to 35 gives 30.
  variable = variable_;
  if (variable != 0) {
    minlength = rule->defaultprofile != 0 ? rule->min : minLength;
    lengthstep = step;
  } else {
    zsize_tag e{};
    itemlistextent(rule->profile.items, &e);
    minlength = isextentempty(&e) ? 0.0f : e.xmax - e.xmin;
    lengthstep = 0.0f;
  }
  // A fixed kind is placed as drawn and the plain rule has no worksheet.
  if (r == 1 && (rule->defaultprofile != 0 || variable == 0)) {
    closeworksheetdoc(rule->worksheet);
    rule->worksheet = nullptr;
  }
  rule->profile.variable = variable;
  rule->profile.minlength = minlength;
  rule->profile.step = lengthstep;
  // New settings cancel a rule already begun: the region and the rule found at the first click
  // belonged to the old settings.
  idelitemlist_impl(&region);
  state = 0;
  existing = nullptr;
  existingsection = nullptr;
  return r;
}

// Begins a rule and returns 0 when the point is in no waste region, 2 at the die edge and 1
// elsewhere. A click that fails leaves the region, the click and the state of an earlier one
// untouched.
int CIPushRule::firstClick(zcoord_tag* point, float size) {
  if (document == nullptr || point == nullptr) return 0;
  zitem* edgeregion = nullptr;
  int index = 0;
  const bool atedge = findedgeregion(document, *point, &edgeregion, &index) > 0;
  idelitemlist_impl(&edgeregion);
  clearmsg();
  zitem* r = regionat(document, *point);
  if (r == nullptr && atedge) {
    // The die's rules leave the waste at the edge open; the layout's waste
    // regions close it at the sheet.
    bool insideregion = false;
    if (findregionat(document, *point, false, &r, &insideregion)) {
      // The region found this way is kept only if it really holds the point. The test needs a
      // section tree, so one is built from a copy and deleted again.
      zitemtree* t = nullptr;
      treeadditems(document, icopyitemlist_impl(r, nullptr), 0, &t);
      const bool holds = t != nullptr && pointinloop(point, t, kTol) < 2;
      if (t != nullptr) ideletetree_impl(&t);
      if (!holds) idelitemlist_impl(&r);
    }
    clearmsg();
  }
  if (r == nullptr) return 0;
  idelitemlist_impl(&region);
  region = r;
  // At the outer die edge the plain rule takes the cross-rule settings.
  edge = atedge ? 1 : 0;
  if (edge != 0 && rule->defaultprofile != 0) {
    // Reading the settings anew would lose the lengths chosen in setRule, so they are carried
    // across. Only these three plain values may be taken from the copy, because freeruleparams
    // releases what the rest may point to.
    const zrulekind law = rule->profile;
    freeruleparams(rule);
    readruleparams(document, true, false, nullptr, rule);
    clearmsg();
    rule->profile.variable = law.variable;
    rule->profile.minlength = law.minlength;
    rule->profile.step = law.step;
  }
  click = *point;
  clicksize = size;
  // The search moves the stored click onto the end it finds, so the new rule starts exactly at the
  // existing one and not where the user pointed.
  existing = findmalerulenear(document, &click, size, &existingsection, &existingend);
  state = existing != nullptr ? 2 : 1;
  return edge != 0 ? 2 : 1;
}


// Cuts the new rule back to where it crosses the existing one and returns the line that brings the
// old rule's end to that joint. Null means that they do not meet within both lengths, or that
// nothing would be left of the new rule; length, transform and point are then unchanged.
zlineitem* extendexistingrule(const zitem* existing, unsigned char endflag, float* length, ztransform_tag* transform,
                              zcoord_tag* point) {
  if (existing == nullptr || existing->type != ITEM_LINE) return nullptr;
  const zgeomline& g = static_cast<const zlineitem*>(existing)->geom;
  // Only a straight rule is met by a line in one place.
  if (g.radius > 0.0f || g.length < kTol) return nullptr;
  // The rule is described as lying centred on the x axis and moved by the transform, so its ends
  // are the images of minus and plus half its length.
  zcoord_tag a{}, b{};
  transpoint(-*length * 0.5f, 0.0f, transform, &a);
  transpoint(*length * 0.5f, 0.0f, transform, &b);
  const float rx = b.x - a.x, ry = b.y - a.y;
  const float ex = g.endx - g.startx, ey = g.endy - g.starty;
  const float den = rx * ey - ry * ex;
  const float rl = std::hypot(rx, ry);
  // The test is scaled by both lengths, so it depends on the angle between the rules and not on
  // their size. Nearly parallel rules have no dependable crossing.
  if (rl < kTol || std::fabs(den) < 1e-6f * rl * g.length) return nullptr;
  const float sx = g.startx - a.x, sy = g.starty - a.y;
  // Both fractions run from 0 to 1 within the rules. For a new rule from (0,0) to (10,0) and an
  // old one from (4,-3) to (4,5), den is 80, u is 0.4 and v is 0.375. They meet at (4,0), and the
  // new rule keeps a length of 6 centred on (7,0).
  const float u = (sx * ey - sy * ex) / den;  // along the new rule
  const float v = (sx * ry - sy * rx) / den;  // along the existing one
  // The fractions are turned back into lengths before they are compared, so the tolerance is the
  // same distance on a short rule as on a long one.
  if (u * rl < -kTol || u * rl > rl + kTol || v * g.length < -kTol || v * g.length > g.length + kTol) return nullptr;
  const zcoord_tag c{a.x + rx * u, a.y + ry * u};
  const float far = std::hypot(b.x - c.x, b.y - c.y);
  if (far < kTol) return nullptr;
  *point = c;
  *length = far;
  const float ux = (b.x - c.x) / far, uy = (b.y - c.y) / far;
  *transform = ztransform_tag{(b.x + c.x) * 0.5f, (b.y + c.y) * 0.5f, ux, -uy, uy, ux};
  const zcoord_tag from = endflag != 0 ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
  zlineitem* join = newlineitem(&from, &c);
  join->typecode = kRuleMaleRule;
  join->pointage = static_cast<const zlineitem*>(existing)->pointage;
  return join;
}

// The existing rule is passed on only when the first click snapped to one. The extra items go to
// the caller, who must free them, or are freed here when the caller does not ask for them.
int CIPushRule::place(zcoord_tag p2, float size, float step, int type, ztransform_tag* transform, float* length,
                      zitem** extra) {
  zitem* more = nullptr;
  const int r = placepushrule(document, rule, click, state == 2 ? existing : nullptr, existingend, region, p2, clicksize,
                              size, step, type, transform, length, &more);
  if (extra != nullptr) *extra = more;
  else idelitemlist_impl(&more);
  return r;
}

namespace {

// A rule kind of fixed length goes where the pointer is, placed as a strip
// element would be: its items at the point (1 placed, 2 counted as 1).
int placefixedkind(zdoc_tag* doc, const zruleparams* rule, zcoord_tag point, float size, zitem** items) {
  *items = nullptr;
  // The region serves only as a test that the point lies in waste; its outline is not used any
  // further.
  zitem* region = regionat(doc, point);
  if (region == nullptr) return 0;
  idelitemlist_impl(&region);
  zitem* element = icopyitemlist_impl(rule->profile.items, nullptr);
  iappitemlist_impl(icopyitemlist_impl(rule->profile.outline, nullptr), &element);
  CIStripCom com;
  int r = com.PrepareAdd(doc, element, &point, 2);
  idelitemlist_impl(&element);
  if (r == 1) {
    zitem* extra = nullptr;
    r = com.GetDragLines(&point, 1, size, items, &extra);
    iappitemlist_impl(extra, items);
    if (r == 2) r = 1;
  } else {
    r = 0;
  }
  clearmsg();
  return r;
}

}  // namespace

int CIPushRule::getDragLines(zcoord_tag* point, float size, float step, int type, float* length, zitem** items) {
  *items = nullptr;
  if (length != nullptr) *length = 0.0f;
  if (document == nullptr || point == nullptr) return 0;
  // Until the pointer has left the first click there is no direction to draw in. The call then
  // succeeds with an empty list and a length of 0.
  if (state != 0 && std::hypot(point->x - click.x, point->y - click.y) < kTol) return 1;
  if (variable == 0) {
    if (length != nullptr) *length = minlength;
    return placefixedkind(document, rule, *point, size, items);
  }
  if (state == 0) return 0;
  ztransform_tag t{};
  float m = 0.0f;
  zitem* join = nullptr;
  const int r = place(*point, size, step, type, &t, &m, &join);
  if (length != nullptr) *length = m;
  if (r != 0 && r != 5) {
    // A bent rule is shown as it runs along the band.
    if (type != 3) *items = itransitemlist_impl(&t, ruleprofileshape(rule, m));
    // The extra items are already in board coordinates and are not transformed. For type 3 they
    // are the whole of what is shown.
    iappitemlist_impl(join, items);
    join = nullptr;
  }
  idelitemlist_impl(&join);
  return r;
}

int CIPushRule::addRule(zview_tag* view, zbritune* bridging, zcoord_tag* point, float size, float step, int type,
                        int count) {
  if (document == nullptr || point == nullptr) return 0;
  // A fixed kind needs no first click, so the state is set here to pass the test below. If placing
  // fails it is set back to 0, whereas a stretching rule keeps its state and the user can try
  // another second click.
  if (variable == 0) state = 1;
  if (state == 0) return 0;
  if (variable != 0 && std::hypot(point->x - click.x, point->y - click.y) < kTol) return 3;
  zdoc_tag* doc = document;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  float m = minlength;
  zitem* join = nullptr;
  zitem* fixed = nullptr;
  const int r = variable != 0 ? place(*point, size, step, type, &t, &m, &join)
                              : placefixedkind(doc, rule, *point, size, &fixed);
  if (r != 1 && r != 4) {
    idelitemlist_impl(&join);
    idelitemlist_impl(&fixed);
    if (variable == 0) state = 0;
    return r;
  }
  isetcurrdocview(doc, view);
  openundostep(doc);
  zitem* element = nullptr;
  if (variable == 0) {
    element = fixed;
    fixed = nullptr;
  } else if (type == 3) {
    // The bent rule comes entirely from place. Clearing join also keeps it out of the branch below
    // that extends an existing rule.
    element = join;
    join = nullptr;
  } else {
    element = ruleprofileshape(rule, m);
  }
  const char* name = rule->defaultprofile != 0 ? nullptr : rule->profile.worksheet;
  zdoc_tag* worksheet = rule->worksheet;
  // The element as placed: what the repeats look for and copy.
  zitem* spare = icopyitemlist_impl(element, nullptr);
  zitem* placed = itransitemlist_impl(&t, icopyitemlist_impl(element, nullptr));
  // The joined rule's items as they stood, to find its copies by.
  zitem* before = nullptr;
  int joinedclass = 0;
  zitemtree* made = nullptr;
  auto mergetypes = [&](zitemtree* s) {
    if (worksheet == nullptr || s == nullptr) return;
    zenviron env{};
    initenviron(doc, s, &env);
    mergeruletypes(worksheet, 0, &env);
    clearmsg();
  };
  if (join != nullptr && existingsection != nullptr) {
    // The old rule's snapped end goes to the joint and the new rule's items
    // join its section.
    before = leafitems(existingsection);
    // The class and the items as they stood are noted before anything changes, because the copies
    // on the repeats still look like the old rule and can be found only by that.
    joinedclass = existingsection->header != nullptr ? existingsection->header->classcode : 0;
    // The section must be saved before its line is edited in place, or undo would bring back the
    // altered rule.
    undosavesection(doc, existingsection);
    zgeomline& g = asline(existing)->geom;
    zcoord_tag to{};
    itemendpt(join, &to);
    if (existingend != 0) {
      g.startx = to.x;
      g.starty = to.y;
    } else {
      g.endx = to.x;
      g.endy = to.y;
    }
    // The stored length no longer fits once an end has moved, so it is worked out again before the
    // item is copied below.
    calcgeomlength(&g);
    zitem* rules = extractitemsbyrule(kRuleMaleRule, &element);
    // These copies are taken after the end was moved, so they hold the lengthened rule. The
    // section is then emptied and filled with them and the new rule's items together.
    zitem* now = leafitems(existingsection);
    iappitemlist_impl(itransitemlist_impl(&t, rules), &now);
    refillleaves(doc, existingsection, now);
    mergetypes(existingsection);
    undorecordnode(doc, existingsection);
    made = existingsection;
  } else {
    made = addmaleelement(doc, false, bridging, edge != 0, element, worksheet, name, &t);
    element = nullptr;
    mergetypes(made);
    if (made != nullptr) undorecordnode(doc, made);
  }
  idelitemlist_impl(&element);
  idelitemlist_impl(&join);
  // The repeats are looked for with the new rule as placed, while the original stays out of the
  // loop by its identity transform.
  if (count > 0 && made != nullptr) {
    zrepeatquery q{};
    initrepeatquery(doc, 5, &q);
    fillrulerepeatquery(placed, &q);
    zrepeatnode* repeats = getrepeatpositions(&q, count, 1);
    freerepeatquery(&q);
    zitem* joined = before != nullptr ? leafitems(made) : nullptr;
    for (zrepeatnode* n = repeats; n != nullptr; n = n->next) {
      if (transisidentitytol(&n->transform)) continue;
      if (before != nullptr) {
        // Each copy of the joined rule takes the joined rule's items anew.
        zitem* image = moved(before, n->transform);
        zitemtree* copy = findrulesection(doc, joinedclass, image);
        idelitemlist_impl(&image);
        // A repeat without a matching rule is passed over, and so is the section already joined,
        // which would otherwise be refilled with shifted items.
        if (copy == nullptr || copy == made) continue;
        undosavesection(doc, copy);
        // The copy is not edited line by line: it receives the finished items of the joined
        // section, carried to its own place.
        refillleaves(doc, copy, moved(joined, n->transform));
        mergetypes(copy);
        undorecordnode(doc, copy);
        continue;
      }
      const ztransform_tag both = composedtrans(t, n->transform);
      zitemtree* s = addmaleelement(doc, false, bridging, edge != 0, icopyitemlist_impl(spare, nullptr), worksheet, name,
                                    &both);
      mergetypes(s);
      if (s != nullptr) undorecordnode(doc, s);
    }
    idelitemlist_impl(&joined);
    freerepeatnodes(&repeats);
  }
  idelitemlist_impl(&before);
  idelitemlist_impl(&placed);
  idelitemlist_impl(&spare);
  endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  // The rule is finished and the next one needs a new first click. The pointers must be dropped as
  // well, since refilling the section has deleted the item that existing referred to.
  state = 0;
  existing = nullptr;
  existingsection = nullptr;
  return r;
}
