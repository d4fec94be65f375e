// Item numbers, numbering steps and the numbering state of the current view.
#include "core/model/itemnumbers.h"

#include <cstring>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupflags.h"
#include "core/lang/longstr.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// A node that stands for one number of its section: a leaf, or a
// sub-section or include (its children number a space of their own).
inline bool numbernode(const zitemtree* n) { return n->kind == TREE_LEAF || n->header != nullptr; }

// Smallest number >= n below the node, kNoItemAbove when none. Inner nodes
// carry the range below them, so only one path and its neighbours are read.
int nextbelow(const zitemtree* node, int n) {
  while (node != nullptr) {
    // A sub-section or include is judged by its own number alone, because what it contains is
    // numbered in a separate space.
    if (numbernode(node)) return node->firstnum >= n ? node->firstnum : kNoItemAbove;
    if (node->lastnum < n) return kNoItemAbove;
    // The left side holds the answer whenever it reaches n at all.
    const zitemtree* l = node->left;
    // The child may be a number node itself, so the walk relies on such a node's lastnum matching
    // its own number. Otherwise a left child could be entered that then answers "none" although
    // the right side has a match.
    node = (l != nullptr && l->lastnum >= n) ? l : node->right;
  }
  return kNoItemAbove;
}

// Mirror of nextbelow: the largest number <= n, or 0 when there is none. The right side is tried
// first because it holds the higher numbers. With 100..200 on the left, 400..500 on the right and
// n = 300, the right starts too high and the left yields 200.
int prevbelow(const zitemtree* node, int n) {
  while (node != nullptr) {
    if (numbernode(node)) return node->firstnum <= n ? node->firstnum : 0;
    if (node->firstnum > n) return 0;
    const zitemtree* r = node->right;
    node = (r != nullptr && r->firstnum <= n) ? r : node->left;
  }
  return 0;
}

// Adds to range->count without clearing it. Subtrees wholly outside low..high are cut off at the
// first test, so only nodes touching the range are visited.
void countbelow(const zitemtree* node, zitemrange* range) {
  if (node == nullptr || node->lastnum < range->low || node->firstnum > range->high) return;
  if (numbernode(node)) {
    ++range->count;
    return;
  }
  countbelow(node->left, range);
  countbelow(node->right, range);
}

// Null both without a current view and when the view has no working section; callers test this one
// result for both cases.
zitemtree* workingsection() {
  zview_tag* view = getcurview();
  return view != nullptr ? view->workenv.node : nullptr;
}

// Rounds a step down to 100, 10, 5, 2 or 1.
int roundstep(int s) {
  // 149 becomes 100, 60 becomes 10, 7 becomes 5. Zero and negative values pass through unchanged,
  // so callers check for room before they round.
  if (s >= 100) return 100;
  if (s >= 10) return 10;
  if (s >= 5) return 5;
  if (s >= 2) return 2;
  return s;
}

}  // namespace

// Reads the range kept on the topmost child instead of walking down. The section's own firstnum
// must not be used here, since that is its number inside its parent. An empty section gives 0.
int lastitemnum(const zitemtree* section) {
  if (section == nullptr) return 0;
  if (section->kind == TREE_LEAF) return section->firstnum;
  if (section->right != nullptr) return section->right->lastnum;
  if (section->left != nullptr) return section->left->lastnum;
  return 0;
}

// The search is inclusive: n itself is returned when it is in use. It starts at the children
// because a section with a header counts as a number node, and nextbelow on it would answer with
// its number in the parent.
int nextitemnum(zitemtree* section, int n, int* out) {
  int found = kNoItemAbove;
  if (section != nullptr) {
    if (section->kind == TREE_LEAF) {
      found = section->firstnum >= n ? section->firstnum : kNoItemAbove;
    } else {
      found = nextbelow(section->left, n);
      if (found == kNoItemAbove) found = nextbelow(section->right, n);
    }
  }
  if (out != nullptr) *out = found;
  return found;
}

int nextitemnumafter(zitemtree* section, int n, int* out) { return nextitemnum(section, n + 1, out); }

namespace {

// Recurses to the left and loops to the right, which gives ascending order. node->right is read
// after fn has run on the left side, so the callback must not free or rearrange nodes of this
// tree.
void numbernodesbelow(zitemtree* node, int from, int to, const std::function<void(int, zitemtree*)>& fn) {
  while (node != nullptr) {
    if (numbernode(node)) {
      if (node->firstnum >= from && node->firstnum <= to) fn(node->firstnum, node);
      return;
    }
    // Inner nodes carry the range below them: a side outside it is skipped.
    if (node->lastnum < from || node->firstnum > to) return;
    numbernodesbelow(node->left, from, to, fn);
    node = node->right;
  }
}

}  // namespace

void foreachnumbernode(zitemtree* section, int from, int to, const std::function<void(int, zitemtree*)>& fn) {
  // A leaf has no members of its own.
  if (section == nullptr || section->kind == TREE_LEAF || from > to) return;
  numbernodesbelow(section->left, from, to, fn);
  numbernodesbelow(section->right, from, to, fn);
}

// Inclusive like nextitemnum, but the right side is asked first, and the left only when the right
// has nothing at or below n.
int previtemnum(zitemtree* section, int n, int* out) {
  int found = 0;
  if (section != nullptr) {
    if (section->kind == TREE_LEAF) {
      found = section->firstnum <= n ? section->firstnum : 0;
    } else {
      found = prevbelow(section->right, n);
      if (found == 0) found = prevbelow(section->left, n);
    }
  }
  if (out != nullptr) *out = found;
  return found;
}

int previtemnumbefore(zitemtree* section, int n, int* out) {
  // Numbers start at 1, so nothing can lie below n here, and n - 1 is never formed for the
  // smallest int.
  if (n <= 0) {
    if (out != nullptr) *out = 0;
    return 0;
  }
  return previtemnum(section, n - 1, out);
}

// The count is added to whatever range->count already holds, so the caller sets it to zero first,
// or leaves it to sum over several sections.
void countnumsinrange(const zitemtree* section, zitemrange* range) {
  if (section == nullptr || range == nullptr) return;
  if (section->kind == TREE_LEAF) {
    if (section->firstnum >= range->low && section->firstnum <= range->high) ++range->count;
    return;
  }
  countbelow(section->left, range);
  countbelow(section->right, range);
}

void numberlistmembers(zitem* list, int step, int* next) {
  int depth = 0;
  for (zitem* i = list; i != nullptr; i = i->next) {
    // An end marker takes no number. One without a matching opener is ignored, so depth cannot go
    // negative and later members are still numbered.
    if (i->type == ITEM_SECEND) {
      if (depth > 0) --depth;
      continue;
    }
    // A section item is numbered before depth is raised, so it counts as a member while its
    // contents do not. For item, section, inner item, end, item with next 100 and step 100, the
    // numbers are 100, 200, none, none, 300, and next ends at 400. No upper limit is checked, so
    // the step must already fit the list.
    if (depth == 0) {
      ashdr(i)->itemnum = static_cast<uint16_t>(*next);
      *next += step;
    }
    if (i->type == ITEM_SECTION) ++depth;
  }
}

// The result tells two cases apart: 0 means there is no working section, kNoItemAbove means the
// section has nothing at or above n.
void curnextitemnum(int n, int* out) {
  *out = 0;
  if (zitemtree* s = workingsection()) nextitemnum(s, n, out);
}

void curprevitemnum(int n, int* out) {
  *out = 0;
  if (zitemtree* s = workingsection()) previtemnum(s, n, out);
}

void curnextitemnumskip(int n, int low, int high, int* out) {
  *out = 0;
  zitemtree* s = workingsection();
  if (s == nullptr) return;
  nextitemnum(s, n, out);
  // A hit inside low..high is replaced by the first number above high. With 100, 200, 300 in use,
  // n = 150 and the range 200..250, the first search finds 200 and the second gives 300. The
  // result can be kNoItemAbove.
  if (*out >= low && *out <= high) nextitemnum(s, high + 1, out);
}

// Call with range->count at zero: a lone number node writes 1 over the count, while the general
// path adds to it, and a miss leaves it as it was.
void curcountnumsinrange(zitemrange* range) {
  zitemtree* s = workingsection();
  if (s == nullptr || range == nullptr) return;
  const zitemtree* only = nullptr;
  // True when exactly one of the two sides exists.
  if (s->kind != TREE_LEAF && (s->left == nullptr) != (s->right == nullptr))
    only = s->left != nullptr ? s->left : s->right;
  if (only != nullptr && numbernode(only)) {
    if (only->firstnum >= range->low && only->firstnum <= range->high) range->count = 1;
    return;
  }
  countnumsinrange(s, range);
}

void curlastitemnum(int* out) {
  zitemtree* s = workingsection();
  *out = s != nullptr ? lastitemnum(s) : 0;
}

int itemnumberstep(int low, int high, int count, int preferred, int* out) {
  int step = 100;
  if (count > 0) {
    // The room is shared out so that low + count * step never passes high. Low 200, high 300 and
    // count 2 give 50, which rounds to 10 unless a smaller preferred step, say 20, is taken as it
    // is.
    step = (high - low) / count;
    if (step <= 0) {
      setmsg("UILSPA");
      if (out != nullptr) *out = 0;
      return 0;
    }
  }
  // A preferred step equal to the room is not taken as it is but goes through rounding: 50 against
  // a room of 50 gives 10.
  if (preferred > 0 && preferred < step) {
    step = preferred;
  } else {
    step = roundstep(step);
  }
  if (out != nullptr) *out = step;
  return step;
}

int autonumberstep(int start, int count) {
  if (count <= 0) return 100;
  // Start 20,000 with 300 items leaves 9,900 / 300 = 33, rounded to 10. Unlike itemnumberstep, a
  // lack of room sets no message, so the caller has to test for 0.
  const int s = (kMaxChainItems - start) / count;
  // A start above 29,900 leaves no room at all rather than a step downwards.
  if (s <= 0) return 0;
  return roundstep(s);
}

int autostepforcount(int n) {
  // The limits follow from numbering that starts at 100: 299 items at step 100 end at 29,900, and
  // 2,990 items at step 10 end at 29,990. One more item in either case would reach 30,000.
  if (n < 300) return 100;
  if (n <= 2990) return 10;
  return 1;
}

int liststepbysize(const zitem* list, int* out) {
  const int step = list == nullptr ? 100 : autostepforcount(countlist(list));
  if (out != nullptr) *out = step;
  return step;
}

int curviewitemstep() {
  zview_tag* view = getcurview();
  return view != nullptr ? view->itemstep : 0;
}

// A current number of 0 switches numbering off and clears only the number; the step, last point
// and last angle keep their earlier values.
void setviewnumbering(int current, int step, float lastx, float lasty, float lastangle) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  view->numberingon = current != 0 ? 1 : 0;
  if (view->numberingon) {
    view->curitem = static_cast<uint16_t>(current);
    view->itemstep = static_cast<int16_t>(step);
    view->lastpoint = zcoord_tag{lastx, lasty};
    view->lastangle = lastangle;
  } else {
    view->curitem = 0;
  }
}

void resetcuritemnum(const zenviron* env) {
  zview_tag* view = getcurview();
  // Only the view's own working section drives its numbering; for another section the state is
  // left alone.
  if (view == nullptr || env == nullptr || env->node == nullptr || env->node != view->workenv.node) return;
  // A step of zero or less would break the remainder below, so 1 stands in for it.
  const int step = view->itemstep > 0 ? view->itemstep : 1;
  const int h = lastitemnum(env->node);
  // Gives the first multiple of the step above the highest number: 250 with step 100 gives 350 -
  // 50 = 300, and an empty section gives 100.
  view->curitem = static_cast<uint16_t>(h + step - (h + step) % step);
}

void advancecuritemnum(const zitemtree* section) {
  zview_tag* view = getcurview();
  if (view == nullptr || section == nullptr || section != view->workenv.node) return;
  // No rounding here, unlike resetcuritemnum: 250 with step 100 gives 350.
  view->curitem = static_cast<uint16_t>(lastitemnum(section) + view->itemstep);
}

void nextcuritemnum() { nextcuritemnumof(getcurview()); }

void nextcuritemnumof(zview_tag* view) {
  if (view == nullptr) return;
  const int cur = view->curitem;
  int next = kNoItemAbove;
  nextitemnum(view->workenv.node, cur + 1, &next);
  // Equality counts as too close, because the new number would land on one in use. With nothing
  // above, next is kNoItemAbove, so the same test also keeps the number within kMaxItemNumber.
  if (cur + view->itemstep >= next) {
    int step = 0;
    // A count of 2 keeps the new number strictly below next. From 200 with 250 in use, the room is
    // 25 and the step becomes 10. The narrowed step stays in the view for later items.
    itemnumberstep(cur, next, 2, view->itemstep, &step);
    if (step == 0) {
      view->numberingon = 0;
      view->itemstep = view->defaultstep;
      view->curitem = 0;
      setmsg("WILNUM");
    } else {
      view->itemstep = static_cast<int16_t>(step);
    }
  }
  // Snaps to a multiple of the step above cur: 205 with step 10 gives 210, not 215. The test for a
  // positive step also protects the remainder.
  if (msgok() && view->itemstep > 0)
    view->curitem = static_cast<uint16_t>(cur + view->itemstep - cur % view->itemstep);
}

void takecmditemnumber(int* current, int* step, float* lastpoint, float* lastangle) {
  char saved[6];
  // A message already pending would make each msgok() below fail, so it is set aside and the slate
  // cleared. It is put back at the end and then replaces whatever was raised here.
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UWSCUR");
  } else {
    checkwritablesection(&view->workenv);
  }
  if (msgok()) {
    *current = view->curitem;
    // With numbering off only current is written; step, lastpoint and lastangle keep what the
    // caller put there.
    if (*current > 0) {
      *step = view->itemstep;
      lastpoint[0] = view->lastpoint.x;
      lastpoint[1] = view->lastpoint.y;
      *lastangle = view->lastangle;
    }
    if (haskey(KEY_ITEM)) {
      int16_t n = 0;
      int16_t s = 0;
      getkeyitemnum(KEY_ITEM, &n, getdocunitscale(), &s);
      if (msgok()) {
        // A search from n that returns n means the number is taken, so it is refused and the view
        // stays unchanged.
        if (nextitemnum(view->workenv.node, n, nullptr) == n) {
          setmsg("UILEXT");
        } else if (s > 0) {
          view->itemstep = s;
        } else {
          view->curitem = static_cast<uint16_t>(n);
          view->itemstep = view->defaultstep;
          // n is known to be free here, so the inclusive search yields the next number above it.
          // With n = 200, 230 in use and a default step of 100, the room of 15 narrows the step to
          // 10.
          const int next = nextitemnum(view->workenv.node, n, nullptr);
          int narrowed = 0;
          itemnumberstep(n, next, 2, view->itemstep, &narrowed);
          if (narrowed > 0) view->itemstep = static_cast<int16_t>(narrowed);
        }
      }
    } else if (view->numberingon == 0) {
      setmsg("UILCUR");
    }
  }
  if (saved[0] != ' ') std::memcpy(gwork->messagecode, saved, 6);
}

// env->node is moved during the walk, so after "UILNXT" it may name another section than the one
// passed in. Callers that need the start again must keep a copy.
void nextplacedsection(int n, int* out, zenviron* env) {
  *out = 0;
  if (env == nullptr || env->node == nullptr) {
    setmsg("UILNXT");
    return;
  }
  while (msgok()) {
    zitemtree* section = env->node;
    // Starts strictly after n; 0 therefore begins at the section's first item.
    int m = nextitemnum(section, n + 1, nullptr);
    while (m == kNoItemAbove) {
      zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
      if (parent == nullptr) {
        setmsg("UILNXT");
        return;
      }
      // Climbing resumes after the section's own number in its parent, so a section just finished
      // is not entered again. This also gets past an empty sub-section.
      m = nextitemnum(parent, section->firstnum + 1, nullptr);
      section = parent;
      env->node = parent;
    }
    zitemtree* node = nullptr;
    finditembynum(section, m, &node);
    if (node != nullptr && node->header != nullptr) {
      if (node->header->placement != nullptr) {
        *out = m;
        return;
      }
      // A sub-section without a placement is searched from its beginning before its later
      // siblings, which gives document order.
      env->node = node;
      n = 0;
    } else {
      n = m;
    }
  }
}

void nextitemintree(int n, int* out, zenviron* env) {
  *out = 0;
  if (env == nullptr || env->node == nullptr) {
    setmsg("UILNXT");
    return;
  }
  zitemtree* section = env->node;
  int m = nextitemnum(section, n, nullptr);
  // The first search is inclusive, so a hit on n itself is moved on to the number after it.
  if (m == n) m = nextitemnum(section, n + 1, nullptr);
  for (;;) {
    while (m == kNoItemAbove) {
      zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
      if (parent == nullptr) {
        setmsg("UILNXT");
        return;
      }
      m = nextitemnum(parent, section->firstnum + 1, nullptr);
      section = parent;
    }
    zitemtree* node = nullptr;
    finditembynum(section, m, &node);
    // A sub-section with items is walked instead of being handed out; a
    // placed design is an item of its own.
    const bool enter = node != nullptr && node->header != nullptr && node->header->placement == nullptr &&
                       (node->left != nullptr || node->right != nullptr);
    // A leaf, a placed design or an empty sub-section ends the walk. Because only sections with
    // children are entered, the search from 1 below has something to find.
    if (!enter) break;
    section = node;
    m = nextitemnum(section, 1, nullptr);
  }
  // env is written only on success; after "UILNXT" it still names the starting section.
  env->node = section;
  *out = m;
}

namespace {
constexpr int kPasteVerb = 973;

// Run before any early return, so a caller's record is defined even when nothing gets selected.
// Null is accepted.
void resetsummary(zselsummary* summary) {
  if (summary == nullptr) return;
  summary->kind = 256;
  summary->value1 = 0;
  summary->value2 = 0;
  summary->flag = 0;
}
}  // namespace

int iselectfirstitemref_impl(zselection* selection, zselsummary* summary) {
  resetsummary(summary);
  zview_tag* view = getcurview();
  if (selection == nullptr || view == nullptr || view->workenv.node == nullptr) return 0;
  int first = 0;
  curnextitemnum(1, &first);
  // An empty section yields kNoItemAbove, which the upper limit rejects. Existing references and
  // the selection mode are kept.
  if (first < 1 || first > kMaxItemNumber) return 0;
  return iaddtoselection(0, &view->workenv, first, nullptr, 0, nullptr, &selection->refs, nullptr);
}

int iAppendLastItemref_impl(zselection* selection) {
  if (selection == nullptr) return 0;
  // The mode changes even when there turns out to be nothing to add; existing references stay.
  selection->mode = 1;
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) return 0;
  const int h = lastitemnum(view->workenv.node);
  if (h < 1) return 0;
  return iaddtoselection(0, &view->workenv, h, nullptr, 0, nullptr, &selection->refs, nullptr);
}

int iselectlastitemref_impl(zselection* selection, zselsummary* summary) {
  resetsummary(summary);
  if (selection == nullptr) return 0;
  selection->mode = 1;
  // The old references are dropped first, so this replaces the selection where
  // iAppendLastItemref_impl extends it.
  idelselitemlst_impl(&selection->refs);
  int added = 0;
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node != nullptr) {
    const int h = lastitemnum(view->workenv.node);
    if (h > 0) added = iaddtoselection(0, &view->workenv, h, nullptr, 0, nullptr, &selection->refs, nullptr);
  }
  // Right after a paste onto a layout layer the pasted range is what was
  // placed last.
  zdoc_tag* doc = getcurdoc();
  // Each link may be missing: no document, no undo step, no command, or a command other than a
  // paste. All of these leave range null and end with the plain last item selected.
  const zundostep* step = doc != nullptr ? doc->undo.undolist : nullptr;
  const zundocmd* cmd = step != nullptr ? step->commands : nullptr;
  const zundosnap* range = cmd != nullptr && cmd->code == kPasteVerb ? cmd->after : nullptr;
  if (range == nullptr || range->path == nullptr) return added;
  char path[4] = {};
  // Accepts only a path that starts with ":L" and has a third character, such as ":L1". Anything
  // else keeps the last-item selection.
  if (copylongtext(range->path, path, 3) != 3 || path[0] != ':' || path[1] != 'L') return added;
  zenviron env;
  if (!igetsecenv_impl(doc, path, &env) || env.node == nullptr) return added;
  zselitemref* ref = makeselitemrefrange(&env, range->first, range->last);
  // The pasted range goes in front of the last-item reference added above, which stays in the
  // list.
  ref->next = selection->refs;
  selection->refs = ref;
  selection->mode = 20;
  return 1;
}

int iaddselectitem_impl(zselection* selection, zselsummary* summary, const zenviron* env, int number) {
  resetsummary(summary);
  if (selection == nullptr || env == nullptr || env->node == nullptr) return 0;
  // A flagged one-up of a layout stays out of the selection.
  const int oneup = getoneupindex(env->document, env->node);
  // A negative index means the section is no one-up. For a flagged one the index itself is
  // returned and no reference is added, so the result is not a count in that case.
  if (oneup >= 0) {
    const bool flagged = oneupflagged(env->document, oneup);
    if (!msgok()) return 0;
    if (flagged) return oneup;
  }
  return iaddtoselection(0, env, number, nullptr, 0, nullptr, &selection->refs, nullptr);
}

int iselectlastoneuppaste_impl(zselection* selection, zselsummary* summary) {
  resetsummary(summary);
  zdoc_tag* doc = getcurdoc();
  if (selection == nullptr || doc == nullptr) return 0;
  zenviron layer, paste;
  if (!igetsecenv_impl(doc, ":L1", &layer) || !igetsecenv_impl(doc, ":PASTE", &paste)) return 0;
  if (layer.node == nullptr || paste.node == nullptr) return 0;
  const int last = lastitemnum(paste.node);
  if (last < 1) return 0;
  zitemtree* pasted = nullptr;
  finditembynum(paste.node, last, &pasted);
  // The last item of ":PASTE" decides how many references follow; a leaf there gives none.
  const int n = pasted != nullptr && pasted->kind != TREE_LEAF ? countincludes(doc, pasted) : 0;
  const int c = lastitemnum(layer.node);
  // The highest number needed is checked before anything is added, so a result of 2 leaves the
  // selection untouched.
  if (c + n * 100 > kMaxItemNumber) return 2;
  // The references name numbers above the layer's last one, 100 apart: a last number of 400 and
  // three includes give 500, 600 and 700.
  for (int k = 1; k <= n; ++k)
    iaddtoselection(0, &layer, c + 100 * k, nullptr, 0, nullptr, &selection->refs, nullptr);
  if (n > 0) selection->mode = 20;
  return 1;
}
