// The merge tool's query: which connected rules lie between two picked items.
#include "core/cmds/mergelines.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/style/rulekinds.h"

namespace {

// Finds the run of rules that joins two picked items by matching end points, and builds the single
// item that could replace it. igetmergelines_impl turns both references into item copies, gathers
// the unfiltered items directly in the working section and stops if another line overlaps either
// pick. walkchain then tries the run from each end of the first item, and pickedlength decides
// between two successful walks. The winning chain feeds mergeditem before it is handed to the
// caller. Walks build their chains from copies, so the section's own items are only read and each
// losing or partial chain has to be freed here.
constexpr float kTol = 0.005f;
// Contact within this distance of either end of an item does not count as overlap, so rules that
// continue one another on the same straight line and share just an end point are accepted.
constexpr float kOverlapMargin = 0.01f;

bool chainkind(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Cuts, creases, perforations, partial cuts and their like merge with one
// another; other rules only with their own code.
bool rulefamily(int code) {
  const int k = getrulekind(code);
  return (k >= 1 && k <= 4) || k == 8;
}

// Whatever is not a Bezier is read as a line, so other types must be excluded first: walkchain
// asks allowed() before calling this, and overlapsamong tests for ITEM_LINE.
zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return zcoord_tag{g.startx, g.starty};
}

zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return zcoord_tag{g.endx, g.endy};
}

int codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// Position of the point's projection along one item.
float positionon(zcoord_tag p, const zitem* item) {
  zcoord_tag on{};
  float pos = 0.0f, dist = 0.0f;
  projpointitem(p, item, &on, &pos, &dist);
  return pos;
}

struct zmember {
  const zitem* item;
  int number;
};

// The items lying directly in the section (not in its sub-sections).
void directitems(const zitemtree* node, bool top, std::vector<zmember>* out) {
  if (node == nullptr) return;
  // Leaves are handled before the section test. The number kept is the leaf's firstnum, which is
  // later compared with the itemnum that locate reports.
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) out->push_back(zmember{node->item, node->firstnum});
    return;
  }
  // The starting node may carry a header itself, hence the top flag; below it a header or an
  // include marks a sub-section, and the descent ends there.
  if (!top && (node->header != nullptr || node->kind == TREE_INCLUDE)) return;
  directitems(node->left, false, out);
  directitems(node->right, false, out);
}

std::vector<zmember> workingitems(zdoc_tag* doc, zview_tag* view) {
  std::vector<zmember> out;
  const zitemtree* work = view != nullptr && view->workenv.node != nullptr ? view->workenv.node : doc->workenv.node;
  if (work == nullptr) work = doc->rootsection;
  directitems(work, true, &out);
  // What the view's item filter hides is not there for the query: a hidden
  // line neither continues a run nor overlaps one.
  if (view != nullptr)
    std::erase_if(out, [&](const zmember& m) { return !itempassesselfilter(doc, view->viewfilter, m.item); });
  return out;
}

// Tests whether another line lies along the item. Start, midpoint and end must all be within kTol
// of it; the midpoint is needed because an arc and its chord share both ends yet part in between.
bool overlapsamong(const std::vector<zmember>& members, const zitem* item, int number) {
  const bool family = rulefamily(codeof(item));
  const float length = itemlength(item);
  for (const zmember& m : members) {
    if (m.number == number || m.item->type != ITEM_LINE) continue;
    // An item of the family ignores lines outside it, while an item outside the family is compared
    // with lines of every code.
    if (family && !rulefamily(codeof(m.item))) continue;
    zcoord_tag mid{};
    igetmidpt_impl(m.item, &mid);
    const zcoord_tag pts[3] = {startof(m.item), mid, endof(m.item)};
    bool on = true;
    for (const zcoord_tag& p : pts) on = on && iperplinedist_impl(p, item) <= kTol;
    if (!on) continue;
    float t = positionon(pts[0], item), u = positionon(pts[2], item);
    // The other line may run against the item, so its two positions are put in ascending order. On
    // an item of length 2, a line covering 1.5 to 2 overlaps (1.5 < 1.99 and 2 > 0.01), but one
    // starting at 1.995 does not.
    if (t > u) std::swap(t, u);
    if (t < length - kOverlapMargin && u > kOverlapMargin) return true;
  }
  return false;
}

// The chain is a raw pointer that the struct does not free. Copying a zwalk shares the list, so
// one holder alone may release it or pass it on.
struct zwalk {
  zitem* chain = nullptr;
  std::vector<int> numbers;
  int end1 = 0;
  int end2 = 0;
  int direction = 1;   // 1 none turned, 0 some, 2 all (the chain then turned whole)
};

// The copy's next pointer is cleared so that it stands as a list of one, ready to become the tail
// of a walk.
zitem* copyof(const zitem* item, bool reversed) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  if (reversed) reverseitem(c);
  return c;
}

// Walks from the first item, leaving it at the given point, through items
// that continue the run without a branch, to the second item.
bool walkchain(const std::vector<zmember>& members, const zmember& first, const zmember& second, zcoord_tag from,
               zwalk* out) {
  // The first item is turned when the walk leaves it at its start, so that endof(tail) is the
  // leaving point from the first pass on.
  const bool turnfirst = !samepoint(from, endof(first.item));
  zitem* chain = copyof(first.item, turnfirst);
  zitem* tail = chain;
  std::vector<int> numbers{first.number};
  std::vector<bool> turned{turnfirst};
  std::set<int> visited{first.number};
  const int c1 = codeof(first.item), c2 = codeof(second.item);
  // Two picks with the same code accept just that code in between. Different codes that are both
  // in the family accept any family member, and any other pairing accepts all lines and Beziers.
  auto allowed = [&](const zitem* i) {
    if (!chainkind(i)) return false;
    if (c1 == c2) return codeof(i) == c1;
    if (rulefamily(c1) && rulefamily(c2)) return rulefamily(codeof(i));
    return true;
  };
  int end2 = 0;
  for (;;) {
    const zcoord_tag p = endof(tail);
    const zcoord_tag back = startof(tail);
    // The second item is tested before a continuation is sought, so further rules meeting at that
    // junction do not count as a branch. If both its ends lie at this point, its start wins and
    // end2 is 4.
    if (samepoint(p, startof(second.item))) {
      end2 = 4;
      break;
    }
    if (samepoint(p, endof(second.item))) {
      end2 = 3;
      break;
    }
    const zmember* taken = nullptr;
    bool takenturned = false;
    bool blocked = false;
    for (const zmember& m : members) {
      if (m.number == second.number || !allowed(m.item)) continue;
      const zcoord_tag s = startof(m.item), e = endof(m.item);
      // An item joining the same two points as the tail is passed over. This keeps the tail's own
      // entry in members from matching, which would otherwise be found in visited and block the
      // walk; a second rule between the same points is skipped with it.
      bool forward = samepoint(s, p) && !samepoint(e, back);
      bool reverse = !forward && samepoint(e, p) && !samepoint(s, back);
      if (!forward && !reverse) continue;
      // A second candidate is a branch and a visited one means the run has looped into itself;
      // both fail the walk. As each completed pass adds a new number to visited, the loop must
      // end.
      if (taken != nullptr || visited.count(m.number) != 0) {
        blocked = true;
        break;
      }
      taken = &m;
      takenturned = reverse;
    }
    if (blocked || taken == nullptr) {
      idelitemlist_impl(&chain);
      return false;
    }
    tail->next = copyof(taken->item, takenturned);
    tail = tail->next;
    numbers.push_back(taken->number);
    turned.push_back(takenturned);
    visited.insert(taken->number);
  }
  tail->next = copyof(second.item, end2 == 3);
  numbers.push_back(second.number);
  turned.push_back(end2 == 3);
  out->end1 = turnfirst ? 2 : 1;
  out->end2 = end2;
  const auto n = static_cast<long>(std::count(turned.begin(), turned.end(), true));
  out->direction = n == 0 ? 1 : (n == static_cast<long>(turned.size()) ? 2 : 0);
  // When all items were turned, turning the whole list restores their own directions, and the
  // chain then runs from the second pick to the first. Here end1 is 2 and end2 is 3, so 5 - code
  // makes them 3 and 2.
  if (out->direction == 2) {
    reverseitemlist(&chain);
    std::reverse(numbers.begin(), numbers.end());
    out->end1 = 5 - out->end1;
    out->end2 = 5 - out->end2;
  }
  out->chain = chain;
  out->numbers = numbers;
  return true;
}

// Code, pointage and flag are taken from the head of the chain, which is the second picked item if
// walkchain turned the whole chain. The chain must hold at least one item and is not consumed.
zitem* mergeditem(zitem* chain, int mode) {
  const zitem* first = chain;
  zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  const int code = codeof(first);
  const int16_t pointage = first->type == ITEM_BEZIER ? asbezier(first)->pointage
                                                      : static_cast<const zlineitem*>(first)->pointage;
  const uint8_t flag = first->type == ITEM_BEZIER ? asbezier(first)->flag
                                                  : static_cast<const zlineitem*>(first)->bridgeset;
  if (mode == 1) {
    const zcoord_tag a = startof(chain), b = endof(last);
    zlineitem* line = newlineitem(&a, &b);
    const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    // A nearly upright or level line takes its longer leg as its length. With dy = 10 the limit
    // for dx is 10.005 * 1e-6, about 0.00001; adding kTol keeps the limit above zero when the leg
    // itself is zero.
    if (dx <= (dy + kTol) * 1e-6f) line->geom.length = dy;
    else if (dy <= (dx + kTol) * 1e-6f) line->geom.length = dx;
    else line->geom.length = std::sqrt(dx * dx + dy * dy);
    line->typecode = static_cast<int16_t>(code);
    line->pointage = pointage;
    line->bridgeset = flag;
    return line;
  }
  zitem* bezier = nullptr;
  allocitem(&bezier, ITEM_BEZIER);
  if (bezier == nullptr) return nullptr;
  chaintobezier(chain, bezier);
  auto* b = static_cast<zbezieritem*>(bezier);
  b->typecode = static_cast<int16_t>(code);
  b->pointage = pointage;
  b->flag = flag;
  return bezier;
}

// The item of a reference text with its number, or the result that stops
// the query.
int locate(zdoc_tag* doc, zview_tag* view, const char* ref, zitem** copy, int* number) {
  zenviron env{};
  // The copy may already be set when its type is refused, so the caller has to free it whatever
  // result comes back.
  if (itemfromreftext(doc, view, ref, &env, copy) == 0 || !chainkind(*copy)) return MERGE_BADREF;
  *number = static_cast<zitemhdr*>(*copy)->itemnum;
  const zitemtree* work = view->workenv.node != nullptr ? view->workenv.node : doc->rootsection;
  if (env.node != work || env.depth != view->workenv.depth) return MERGE_NOTDIRECT;
  return MERGE_FOUND;
}

}  // namespace

// A null view is accepted: the document's own working section is then used and no filter applies.
// The number keeps the item from being compared with itself.
bool overlapsanother(zdoc_tag* doc, zview_tag* view, const zitem* item, int number) {
  if (doc == nullptr || item == nullptr) return false;
  return overlapsamong(workingitems(doc, view), item, number);
}

// Takes off the part of the first item before B and the part of the last item after A. For items
// of 4, 3 and 5 with B at 1 and A at 2 this gives 12 - 1 + 2 - 5 = 8, which is 3 + 3 + 2.
float pickedlength(zcoord_tag a, zcoord_tag b, zitem* chain) {
  zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  return listlength(chain) - positionon(b, chain) + positionon(a, last) - itemlength(last);
}

int igetmergelines_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag p1, const char* ref1, zcoord_tag p2,
                        const char* ref2, int mode, zitem** chain, zselitemref** refs, zitem** merged,
                        int* end1, int* end2, int* way) {
  if (doc == nullptr || view == nullptr || ref1 == nullptr || ref2 == nullptr) return MERGE_BADREF;
  zitem* a = nullptr;
  zitem* b = nullptr;
  int na = 0, nb = 0;
  int result = locate(doc, view, ref1, &a, &na);
  // The second reference is looked up only if the first was found, so an error in the first
  // decides the result.
  if (result == MERGE_FOUND) result = locate(doc, view, ref2, &b, &nb);
  const std::vector<zmember> members = workingitems(doc, view);
  if (result == MERGE_FOUND && (overlapsamong(members, a, na) || overlapsamong(members, b, nb)))
    result = MERGE_OVERLAP;
  zwalk found;
  bool ok = false;
  if (result == MERGE_FOUND && na == nb) {
    // One item picked twice: the item itself, oriented from pick 1 to pick 2.
    const bool turn = positionon(p2, a) < positionon(p1, a);
    found.chain = copyof(a, turn);
    found.numbers = {na};
    found.end1 = turn ? 2 : 1;
    found.end2 = turn ? 1 : 2;
    ok = true;
  } else if (result == MERGE_FOUND) {
    const zmember first{a, na}, second{b, nb};
    zwalk w1, w2;
    const bool ok1 = walkchain(members, first, second, endof(a), &w1);
    const bool ok2 = walkchain(members, first, second, startof(a), &w2);
    auto picked = [&](zwalk& w) {
      // pickedlength wants the pick on the last item first. A chain turned whole starts at the
      // second item, so the two picks change places.
      return w.direction == 2 ? pickedlength(p1, p2, w.chain) : pickedlength(p2, p1, w.chain);
    };
    // A walk is measured only if it succeeded, since a failed one has a null chain and
    // pickedlength follows that pointer. On equal lengths the walk from the end point wins.
    const bool takefirst = ok1 && (!ok2 || picked(w1) <= picked(w2));
    if (ok1 || ok2) {
      found = takefirst ? w1 : w2;
      idelitemlist_impl(takefirst ? &w2.chain : &w1.chain);
      *way = takefirst ? 1 : 2;
      ok = true;
    } else {
      result = MERGE_NOCHAIN;
    }
  }
  // The chain holds copies of its own, even when one item was picked twice, so both located items
  // can go here.
  if (a != nullptr) ideleteitem_impl(&a);
  if (b != nullptr) ideleteitem_impl(&b);
  if (!ok) return result;
  if (na == nb) *way = found.end1;
  *merged = mergeditem(found.chain, mode);
  *end1 = found.end1;
  *end2 = found.end2;
  zselitemref** slot = refs;
  while (*slot != nullptr) slot = &(*slot)->next;
  for (int n : found.numbers) {
    *slot = makeselitemrefrange(&view->workenv, n, n);
    // The slot moves on only after a record was made; a null result leaves it in place for the
    // next number.
    if (*slot != nullptr) slot = &(*slot)->next;
  }
  zitem** tail = chain;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = found.chain;
  return MERGE_FOUND;
}
