// Rubber groups, the congruent positions a selection shares, and the edit
// bracket every rubber edit runs in (one undo step, document and view
// current).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/congruence.h"
#include "core/geom/transform.h"
#include "core/mfg/rubberedits.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

namespace {

constexpr int kElementClass = 1000;
// Element numbers are cast to int16_t when stored, which ends at 32767, so a new group whose
// number would pass this cap is not made.
constexpr int kMaxNumber = 30000;

// Bounds are inclusive: boxes that only share an edge or a corner count as overlapping.
bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Maps all four corners, since a turn can make any of them the new extreme: a 2 by 1 box turned by
// 90 degrees comes out 1 by 2. The inverted start values let the first corner set every bound.
zsize_tag transformedextent(const zsize_tag& e, const ztransform_tag& t) {
  zsize_tag out{1e11f, -1e11f, 1e11f, -1e11f};
  const float xs[2] = {e.xmin, e.xmax}, ys[2] = {e.ymin, e.ymax};
  for (float x : xs)
    for (float y : ys) {
      zcoord_tag p;
      transpoint(x, y, &t, &p);
      out.xmin = std::fmin(out.xmin, p.x);
      out.xmax = std::fmax(out.xmax, p.x);
      out.ymin = std::fmin(out.ymin, p.y);
      out.ymax = std::fmax(out.ymax, p.y);
    }
  return out;
}

// The list returned is a copy; the caller frees it with idelitemlist_impl.
zitem* itemsof(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return icopyitemlist_impl(items, nullptr);
}

// A group is an element that has at least one entry with a header of its own.
bool isgroup(zitemtree* elmt) {
  bool any = false;
  foreachsectionentry(elmt, [&](zitemtree* n) { any = any || n->header != nullptr; });
  return any;
}

// The existing selected elements of the section, in order: of every
// reference from sel on, or of sel alone.
std::vector<int> selectedelements(zselitemref* sel, zitemtree* section, bool single = false) {
  // A number comes out twice when ranges or references overlap, so callers must cope with
  // duplicates. Ranges include both ends and yield only numbers present: 10 to 40 over elements
  // 10, 20 and 40 gives those three.
  std::vector<int> out;
  for (zselitemref* ref = sel; ref != nullptr; ref = single ? nullptr : ref->next) {
    if (ref->env.node != section) continue;
    std::vector<int> numbers;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr) numbers.push_back(n->firstnum);
    });
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
      for (int n : numbers)
        if (n >= r->from && n <= r->to) out.push_back(n);
  }
  return out;
}

bool isidentity(const ztransform_tag& t) { return sametransform(&t, &identitytrans); }

// Moves the node into the group as the next R<k> at a multiple of 10.
void movetogroup(zitemtree* section, int number, zitemtree* group, int* next) {
  // A number no longer in the section leaves the counter alone, so the group's numbering has no
  // gaps. From 0, the first node moved becomes R1 at 10, the second R2 at 20.
  zitemtree* node = rubbertree::childat(section, number);
  if (node == nullptr) return;
  unlinktreenode(node);
  *next += 10;
  char name[16];
  std::snprintf(name, sizeof name, "R%d", *next / 10);
  // The name is a field of 10 characters padded with spaces; the copy below leaves out the
  // terminator.
  std::memset(node->header->name, ' ', 10);
  std::memcpy(node->header->name, name, std::strlen(name));
  node->firstnum = node->lastnum = static_cast<int16_t>(*next);
  ijointree_impl(node, group);
  forgetrubbernumbers();
}

// "RT3" gives 3. A name that does not parse, such as a cover section's, gives 0, which callers
// read as "no type".
int typeofsection(const zitemtree* section) {
  int t = 0;
  return std::sscanf(rubbertree::nameof(section).c_str(), "RT%d", &t) == 1 ? t : 0;
}

}  // namespace

// Must be paired with endrubberedit, which finds the document to close through the current
// document set here.
void beginrubberedit(zdoc_tag* doc, zview_tag* view) {
  forgetrubbernumbers();
  isetcurrdocview(doc, view);
  beginundostep(doc);
  openundostep(doc);
}

void endrubberedit() {
  forgetrubbernumbers();
  // Has to come before the reset below, as the undo step is closed on the current document.
  endundostep(getcurdoc());
  isetcurrdocview(nullptr, nullptr);
}

// Equal within tolerance: shifts of (0, 0) and (0.01, 0.01) lie about 0.014 apart and still match.
// A null on either side never matches, not even another null.
bool sametransform(const ztransform_tag* a, const ztransform_tag* b) {
  if (a == nullptr || b == nullptr) return false;
  if (std::hypot(a->tx - b->tx, a->ty - b->ty) >= 0.02f) return false;
  return std::fabs(a->m11 - b->m11) < 0.00001f && std::fabs(a->m12 - b->m12) < 0.00001f &&
         std::fabs(a->m21 - b->m21) < 0.00001f;
}

// Callers work through the positions in order and look up the selected elements by number on every
// pass. The identity pass takes those very elements out of the section, so it has to run last.
// False means that no identity was in the list.
bool moveidentitylast(zitemgroup** positions) {
  if (positions == nullptr || *positions == nullptr) return false;
  zitemgroup* identity = nullptr;
  for (zitemgroup* g = *positions; g != nullptr; g = g->next)
    if (isidentity(g->transform)) identity = g;
  if (identity == nullptr) return false;
  unlinkitemgroup(identity, positions);
  identity->next = nullptr;
  appenditemgroup(identity, positions);
  return true;
}

// Returns 1 when usable, 2 for a reference that is no rubber section, 3 for a second section, 4
// for one inside a type section or cover. A later 2 or 4 replaces an earlier code. An empty
// selection also returns 1, with the section left null, and the outputs may be filled even when
// the result is not 1.
int checkrubberselection(zselitemref* sel, zitemtree** section, int* type, int* cover) {
  *section = nullptr;
  *type = 0;
  *cover = 0;
  int result = 1;
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    zitemtree* s = ref->env.node;
    if (s == nullptr || s->header == nullptr) {
      result = 2;
      continue;
    }
    zitemtree* p = s->header->parentnode;
    const std::string pname = rubbertree::nameof(p);
    if (pname.rfind("RT", 0) == 0 || pname.rfind("COVER", 0) == 0) {
      result = 4;
      continue;
    }
    const std::string sname = rubbertree::nameof(s);
    int t = 0;
    bool iscover = false;
    if (sname.rfind("RT", 0) == 0) {
      t = typeofsection(s);
      if (t == 0) {
        result = 2;
        continue;
      }
    } else if (sname.rfind("CO", 0) == 0) {
      iscover = true;
    } else {
      result = 2;
      continue;
    }
    if (result != 1) continue;
    if (*section == nullptr) {
      *section = s;
      *type = t;
      *cover = iscover ? 1 : 0;
    } else if (s != *section) {
      result = 3;
    }
  }
  return result;
}

// Gives back elmt itself when no element matches, so the result is null only for a null elmt. The
// box test spares copying and comparing the items of elements that lie elsewhere.
zitemtree* findcongruentelmt(zitemtree* section, zitemtree* elmt, const ztransform_tag* transform) {
  if (section == nullptr || elmt == nullptr || transform == nullptr) return elmt;
  const zsize_tag moved = transformedextent(elmt->extent, *transform);
  zitem* mine = itemsof(elmt);
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found != nullptr || n->header == nullptr || !overlaps(n->extent, moved)) return;
    zitem* theirs = itemsof(n);
    if (listsmatchdefault(mine, transform, theirs)) found = n;
    idelitemlist_impl(&theirs);
  });
  idelitemlist_impl(&mine);
  return found != nullptr ? found : elmt;
}

// Intersects the positions of all selected elements: one found at identity, T1 and T2 and another
// at identity and T2 leave T2, then identity. Null means no shared list, and callers then make a
// single pass in place. The caller frees the result.
zitemgroup* commoncongruentpositions(zdoc_tag* doc, int congruent, zselitemref* sel, zitemtree* section) {
  if (congruent == 0 || section == nullptr) return nullptr;
  zitemgroup* candidates = nullptr;
  bool first = true;
  for (int number : selectedelements(sel, section)) {
    zitemtree* elmt = rubbertree::childat(section, number);
    if (elmt == nullptr) continue;
    zitemgroup* copies = congruentrubberelements(doc, congruent, elmt);
    // The first element's list becomes the candidates; each later list only strikes some out and
    // is freed.
    if (first) {
      candidates = copies;
      first = false;
    } else {
      for (zitemgroup* c = candidates; c != nullptr;) {
        zitemgroup* next = c->next;
        bool kept = false;
        for (const zitemgroup* g = copies; g != nullptr && !kept; g = g->next)
          kept = sametransform(&c->transform, &g->transform);
        if (!kept) {
          unlinkitemgroup(c, &candidates);
          // Cut loose first, so that freeing takes this one group and not a chain behind it.
          c->next = nullptr;
          freeitemgroups(c);
        }
        c = next;
      }
      freeitemgroups(copies);
    }
    if (candidates == nullptr) break;
  }
  if (!moveidentitylast(&candidates)) {
    freeitemgroups(candidates);
    return nullptr;
  }
  return candidates;
}

// Returns 2 without a rubber tree, or else the code of the selection check. A selection without
// existing elements returns 1 before any undo step is opened.
int makeRubberGroup(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel) {
  if (rubbertree::rubber(doc) == nullptr) return 2;
  zitemtree* section = nullptr;
  int type = 0, cover = 0;
  const int check = checkrubberselection(sel, &section, &type, &cover);
  if (check != 1) return check;
  const std::vector<int> selected = selectedelements(sel, section);
  if (selected.empty()) return 1;
  zitemgroup* positions = commoncongruentpositions(doc, congruent, sel, section);
  beginrubberedit(doc, view);
  // Types count from 1 in section names but from 0 in the undo and rename calls, hence type - 1.
  if (cover) undosavesection(doc, section);
  else saverubbertypes(doc, type - 1);
  const int passes = positions != nullptr ? countitemgroups(positions) : 1;
  zitemgroup* pos = positions;
  for (int pass = 0; pass < passes; ++pass, pos = pos != nullptr ? pos->next : nullptr) {
    const bool identity = pos == nullptr || isidentity(pos->transform);
    // The elements of this position, found before anything moves.
    std::vector<int> targets;
    for (int number : selected) {
      zitemtree* elmt = rubbertree::childat(section, number);
      if (elmt == nullptr) continue;
      if (!identity) elmt = findcongruentelmt(section, elmt, &pos->transform);
      if (elmt == nullptr) continue;
      const int n = elmt->firstnum;
      // Overlapping ranges, or two selected elements that map to the same counterpart, would
      // otherwise list one element twice.
      bool seen = false;
      for (int t : targets) seen = seen || t == n;
      if (!seen) targets.push_back(n);
    }
    if (targets.empty()) continue;
    // In place, the group takes over the number of its first target; elsewhere it takes the next
    // free multiple of 10: a last number of 47 gives 50, and 50 gives 60.
    const int number = identity ? targets.front() : (rubbertree::lastnumber(section) / 10 + 1) * 10;
    if (number > kMaxNumber) continue;
    zitemtree* group = newnamedtreenode("R");
    int next = 0;
    for (int number : targets) {
      zitemtree* elmt = rubbertree::childat(section, number);
      if (elmt == nullptr) continue;
      // A selected group is dissolved into the new one, so groups do not nest.
      if (isgroup(elmt)) {
        // Numbers are collected first because moving a member unlinks it from the tree being
        // walked.
        std::vector<int> members;
        foreachsectionentry(elmt, [&](zitemtree* m) {
          if (m->header != nullptr) members.push_back(m->firstnum);
        });
        for (int m : members) movetogroup(elmt, m, group, &next);
        zitemtree* old = rubbertree::childat(section, number);
        unlinktreenode(old);
        ideletetree_impl(&old);
      } else {
        movetogroup(section, number, group, &next);
      }
    }
    char name[16];
    std::snprintf(name, sizeof name, "R%d", number / 10);
    std::memset(group->header->name, ' ', 10);
    std::memcpy(group->header->name, name, std::strlen(name));
    group->header->classcode = kElementClass;
    group->firstnum = group->lastnum = static_cast<int16_t>(number);
    // Joined only after the targets have left the section, so the number taken over from the first
    // one is free again.
    ijointree_impl(group, section);
  }
  freeitemgroups(positions);
  renamerubberelmts(doc, cover ? -1 : type - 1, false);
  if (cover) undorecordnode(doc, rubbertree::cover(doc));
  else undorubbertypes(doc, type - 1, true);
  endrubberedit();
  return 1;
}

// Unlike grouping, this accepts references in several sections; congruent positions are used only
// when the selection check returns 1. Returns 0, with no undo step opened, when no group was
// found.
int unGroupRubber(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel) {
  zitemtree* section = nullptr;
  int type = 0, cover = 0;
  zitemgroup* positions = nullptr;
  if (checkrubberselection(sel, &section, &type, &cover) == 1)
    positions = commoncongruentpositions(doc, congruent, sel, section);
  bool opened = false, savedcover = false, savedtypes = false;
  zitemgroup* rubberlist = nullptr;
  zitemgroup* coverlist = nullptr;
  const int passes = positions != nullptr ? countitemgroups(positions) : 1;
  zitemgroup* pos = positions;
  for (int pass = 0; pass < passes; ++pass, pos = pos != nullptr ? pos->next : nullptr) {
    const bool identity = pos == nullptr || isidentity(pos->transform);
    for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
      zitemtree* s = ref->env.node;
      if (s == nullptr || s->header == nullptr) continue;
      const int t = typeofsection(s);
      const bool incover = t == 0 && rubbertree::nameof(s).rfind("CO", 0) == 0;
      if (t == 0 && !incover) continue;
      for (int number : selectedelements(ref, s, true)) {
        // A group already dissolved through a duplicate number or an earlier pass is no longer
        // found and is skipped.
        zitemtree* elmt = rubbertree::childat(s, number);
        if (elmt != nullptr && !identity) elmt = findcongruentelmt(s, elmt, &pos->transform);
        if (elmt == nullptr || !isgroup(elmt)) continue;
        if (!opened) {
          beginrubberedit(doc, view);
          opened = true;
        }
        if (incover && !savedcover) {
          undosavesection(doc, s);
          savedcover = true;
        }
        // Saved from the first type on, since the references may lie in sections of different
        // types.
        if (!incover && !savedtypes) {
          saverubbertypes(doc, 0);
          savedtypes = true;
        }
        // Members are copied out with their zero-based type before the group node is deleted along
        // with its contents.
        foreachsectionentry(elmt, [&](zitemtree* m) {
          if (m->header == nullptr) return;
          zitemgroup* g = allocitemgroup();
          std::memset(g, 0, sizeof *g);
          g->items = itemsof(m);
          g->uservals[0] = static_cast<int16_t>(t - 1);
          appenditemgroup(g, incover ? &coverlist : &rubberlist);
        });
        unlinktreenode(elmt);
        ideletetree_impl(&elmt);
      }
    }
  }
  freeitemgroups(positions);
  if (!opened) return 0;
  // Members go back only after all passes, so the congruence search never meets the loose pieces.
  putrubberelmts(doc, rubberlist, nullptr, false);
  if (coverlist != nullptr) putcoverelmts(doc, 0, &coverlist);
  renamerubberelmts(doc, -1, false);
  if (savedtypes) undorubbertypes(doc, 0, true);
  endrubberedit();
  freeitemgroups(rubberlist);
  return 1;
}
