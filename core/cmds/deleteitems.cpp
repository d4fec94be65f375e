// DL (items, embedded designs, grouped ranges), the item deletion of
// DELete, and DS (sections).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/consoleask.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

// An item to delete: its section's environment (an index into the
// sections met, each kept once), its number and the leaf the walk found it
// in (none when it came from elsewhere).
struct zdoomed {
  int env;
  int number;
  zitemtree* leaf;
};

// The leaf the walk stands on when it hands out the item, or none when the
// item did not come straight from a leaf.
zitemtree* walkleaf(const zsearch* s, zitem* item) {
  if (s == nullptr || s->top <= 0 || static_cast<size_t>(s->top) >= s->nodes.size()) return nullptr;
  zitemtree* n = s->nodes[static_cast<size_t>(s->top)];
  if (n == nullptr || n->kind != TREE_LEAF || n->item == nullptr || n->firstnum != ashdr(item)->itemnum)
    return nullptr;
  return n;
}

// The leaf still stands where it was noted: linked below its parent and
// holding the number. Taking out a leaf moves its sibling into the parent's
// record; the caller follows such a move for the next entry, and anything
// else that no longer holds is looked up by number.
bool leafholds(const zitemtree* n, int number) {
  if (n == nullptr || n->kind != TREE_LEAF || n->firstnum != number || n->item == nullptr) return false;
  const zitemtree* p = n->parent;
  return p != nullptr && (p->left == n || p->right == n);
}

// True when node is the section or lies below it.
bool nodewithin(const zitemtree* node, const zitemtree* section) {
  for (const zitemtree* n = node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr) {
    if (n == section) return true;
    if (n->header == nullptr) break;
  }
  return false;
}

// The lowest non-zero number written after the verb, in hundredths; 0 when
// the values name a section or there are none.
int firstnamednumber() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount <= 0) return 0;
  for (int t = 0; t < slot.textcount; ++t) {
    int length = 0;
    cmdtextslot(slot.firsttext + t, &length);
    if (length > 0) return 0;
  }
  int lowest = 0;
  for (int v = 0; v < slot.valuecount; ++v) {
    const float value = cmdvalue(slot.firstvalue + v);
    if (value <= 0.0f || value >= 1e10f) continue;
    const int n = static_cast<int>(value * 100.0f + 0.5f);
    if (n >= 1 && n <= kMaxItemNumber && (lowest == 0 || n < lowest)) lowest = n;
  }
  return lowest;
}

void deleteembedded(zdoc_tag* doc) {
  char path[260] = {};
  getkeypath(KEY_EMBED, path);
  if (!msgok()) return;
  zdoc_tag* embedded = igetdocdata1_impl(doc, path);
  if (embedded == nullptr || embedded == doc) return;
  // Every placement of the design goes first, then the design itself.
  std::vector<zitemtree*> stack{doc->rootsection};
  std::vector<zitemtree*> found;
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_INCLUDE) {
      if (n->header != nullptr && n->header->placement != nullptr && n->header->placement->document == embedded)
        found.push_back(n);
      continue;
    }
    if (n->kind == TREE_LEAF) continue;
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  for (zitemtree* n : found) {
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
  deletedoc(embedded);
}

// Deleting in number order, the next item lies near the last one taken
// out: its look-up climbs from there (the node that took the gone leaf's
// place) rather than descending from the section's top; where nothing is
// found so, the whole section is searched.
zitemtree* findnear(zitemtree* hint, zitemtree* section, int number) {
  zitemtree* n = hint;
  while (n != nullptr && n->header == nullptr && !(n->firstnum <= number && number <= n->lastnum)) n = n->parent;
  zitemtree* found = nullptr;
  if (n != nullptr && n->header == nullptr) {
    finditemnode(n, section, number, &found);
    if (found != nullptr && found->firstnum == number) return found;
  }
  finditembynum(section, number, &found);
  return found;
}

// Asks for a node's record ahead of use; a record may straddle two cache
// lines, and both its links and its kind are read.
[[gnu::always_inline]] inline void asknode(const zitemtree* n) {
  __builtin_prefetch(n);
  __builtin_prefetch(&n->kind);
}

// The walk down a big section waits on each node and item it meets, and
// beyond the caches each is a miss met alone. As it stands on a leaf, the
// subtrees it takes next are the right children of the ancestors whose left
// side it is in; for a few of them (those some leaves ahead) the path down
// to their first leaf is asked for one node per item handed out, each read
// once the step before has had time to come, so that several paths are
// under way at once and the walk finds them at hand. Only fetching follows.
class zwalkfrontier {
 public:
  void passed(const zsearch* s) {
    if (s == nullptr || s->top <= 0 || static_cast<size_t>(s->top) >= s->nodes.size()) return;
    const int top = s->top;
    for (int k = 0; k < kLevels; ++k) {
      const int a = top - kFirst - k;
      if (a < 1) break;
      const zitemtree* above = s->nodes[static_cast<size_t>(a)];
      const zitemtree* in = s->nodes[static_cast<size_t>(a + 1)];
      if (above == nullptr || above->header != nullptr || above->kind == TREE_LEAF || above->left != in) continue;
      const zitemtree* next = above->right;
      if (next == nullptr) continue;
      if (next != root_[k]) {
        root_[k] = next;
        tip_[k] = next;
        asknode(next);
        continue;
      }
      const zitemtree* t = tip_[k];
      if (t == nullptr) continue;
      if (t->kind == TREE_LEAF) {
        __builtin_prefetch(t->item);
        __builtin_prefetch(reinterpret_cast<const char*>(t->item) + sizeof(zlineitem) - 1);
        tip_[k] = nullptr;
      } else if (t->header == nullptr && t->left != nullptr) {
        tip_[k] = t->left;
        asknode(t->left);
      } else {
        tip_[k] = nullptr;
      }
    }
  }

 private:
  // From the great-grandparent up: nearer subtrees come too soon for a
  // fetch to help, the walk asks for its next sibling itself.
  static constexpr int kFirst = 3;
  static constexpr int kLevels = 4;
  const zitemtree* root_[kLevels] = {};
  const zitemtree* tip_[kLevels] = {};
};

}  // namespace

void deleteitems() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  initselfilter(doc, 1);
  if (!msgok()) return;
  bool restricted = false;
  int ranges = 0;
  filterrestricts2(&restricted, &ranges);
  if (view != nullptr && view->workenv.depth > 0) setmsg("UWSWRT");
  if (msgok() && !restricted && ranges == 0 && !haskey(KEY_LEVEL) && !haskey(KEY_ALL)) setmsg("UIKMSL");
  zenviron env{};
  if (msgok()) getcmdsection(&env, 1);
  int firstdeleted = 0;
  // Numbers named and nothing else (one block of item numbers: the values
  // after the verb or an ITEms range) make the first of them the new
  // current item; with any other selection the deletion is counted.
  int blocks = commandfilter.windows != nullptr ? 1 : 0;
  const zselblock* itemblock = nullptr;
  for (const zselblock* b = commandfilter.blocks; b != nullptr; b = b->nextblock) {
    ++blocks;
    if (b->kind == SELK_ITEMS) itemblock = b;
  }
  const bool values = keyslot(kFreeValuesKey).valuecount > 0;
  const bool single = gwork->parsedcmd.cmdcode == VERB_DL && view != nullptr && msgok() &&
                      env.node == view->workenv.node && !restricted && blocks + (values ? 1 : 0) == 1;
  if (single)
    firstdeleted = itemblock != nullptr ? (itemblock->nextrange == nullptr ? itemblock->u.i.rangefrom : 0)
                                        : firstnamednumber();
  std::vector<zdoomed> doomed;
  std::vector<zenviron> envs;
  std::unordered_map<const zitemtree*, int> envof;
  // Deletions are gathered for at most this many nesting levels.
  constexpr int kMaxDeleteDepth = 50;
  if (msgok() && commandfilter.level != 1 && sectionnesting(env.node) >= kMaxDeleteDepth) setmsg("UWSLEV");
  zsearch* search = nullptr;
  if (msgok()) startcmdsearch(&env, &commandfilter, 0, &identitytrans, nullptr, 2, &search);
  bool framed = false;
  zwalkfrontier frontier;
  // Items come in runs of one section: the last section's entry is at hand.
  const zitemtree* lastsection = nullptr;
  int lastenv = -1;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    // Read in place: the search's environment is not touched until the next step.
    const zenviron& itemenv = search != nullptr ? search->environment : env;
    if (item->type == ITEM_SECTION) {
      // The first marker frames the section the walk starts in, whatever
      // number that section has in its parent.
      if (!framed) {
        framed = true;
      } else if (ranges > 0) {
        // Named numbers (after the verb or with ITEms) take plain items
        // only: a sub-section among them is not cut into.
        setmsg("UISWRT");
      }
    } else if (item->type != ITEM_SECEND && msgok() && itemenv.depth == 0) {
      // Items of an included design belong to that design: they stay.
      int e = lastenv;
      if (lastenv < 0 || itemenv.node != lastsection) {
        const auto found = envof.find(itemenv.node);
        if (found != envof.end()) {
          e = found->second;
        } else {
          e = static_cast<int>(envs.size());
          envs.push_back(itemenv);
          envof.emplace(itemenv.node, e);
        }
        lastsection = itemenv.node;
        lastenv = e;
      }
      // A line cut into pieces comes out once per piece: its leaf goes once.
      zitemtree* leaf = walkleaf(search, item);
      if (leaf != nullptr) frontier.passed(search);
      if (leaf == nullptr || doomed.empty() || doomed.back().leaf != leaf)
        doomed.push_back({e, ashdr(item)->itemnum, leaf});
    }
    ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
  int count = 0;
  // Deeper sections first; each section's depth is found once.
  std::vector<int> depths;
  depths.reserve(envs.size());
  for (const zenviron& e : envs) depths.push_back(sectionnodedepth(e.node));
  // Sections all of one depth keep the walk's order as it is.
  if (std::adjacent_find(depths.begin(), depths.end(), std::not_equal_to<int>()) != depths.end())
    std::stable_sort(doomed.begin(), doomed.end(), [&depths](const zdoomed& a, const zdoomed& b) {
      return depths[static_cast<size_t>(a.env)] > depths[static_cast<size_t>(b.env)];
    });
  if (msgok()) {
    zitemtree* hint = nullptr;
    int hintenv = -1;
    // The leaves lie scattered once the design outgrows the caches, and
    // taking one out reads its parent, its item, the sibling copied into the
    // parent, the grandparent whose extent and numbers follow and the uncle
    // they are worked out with. Entries ahead have these asked for in
    // stages, each once the record it is read from has come: the leaf
    // sixteen entries ahead, its parent and item at eight, sibling and
    // grandparent at four, the uncle at two. Entries past the next one are
    // untouched by this deletion; the next one's leaf may be replaced by its
    // parent, which only makes a fetch for it miss.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < doomed.size(); ++i) {
      if (i + kAhead < doomed.size() && doomed[i + kAhead].leaf != nullptr) asknode(doomed[i + kAhead].leaf);
      if (i + kAhead / 2 < doomed.size()) {
        const zitemtree* soon = doomed[i + kAhead / 2].leaf;
        if (soon != nullptr) {
          if (soon->parent != nullptr) asknode(soon->parent);
          __builtin_prefetch(soon->item);
        }
      }
      if (i + kAhead / 4 < doomed.size()) {
        const zitemtree* soon = doomed[i + kAhead / 4].leaf;
        const zitemtree* p = soon != nullptr ? soon->parent : nullptr;
        if (p != nullptr && p->kind != TREE_LEAF) {
          const zitemtree* sibling = p->left == soon ? p->right : p->left;
          if (sibling != nullptr) asknode(sibling);
          if (p->parent != nullptr) asknode(p->parent);
        }
      }
      if (i + kAhead / 8 < doomed.size()) {
        const zitemtree* soon = doomed[i + kAhead / 8].leaf;
        const zitemtree* p = soon != nullptr ? soon->parent : nullptr;
        const zitemtree* g = p != nullptr ? p->parent : nullptr;
        if (g != nullptr && g->kind != TREE_LEAF) {
          const zitemtree* uncle = g->left == p ? g->right : g->left;
          if (uncle != nullptr) asknode(uncle);
        }
      }
      const zdoomed& d = doomed[i];
      const zenviron& env = envs[static_cast<size_t>(d.env)];
      undosaveitem(doc, &env, d.number);
      if (d.env != hintenv) hint = nullptr;
      zitemtree* node = leafholds(d.leaf, d.number) ? d.leaf : findnear(hint, env.node, d.number);
      if (node == nullptr || node->kind != TREE_LEAF) continue;
      if (node->item != nullptr) eraseenvitem(&env, node->item);
      zitemtree* parent = node->parent;
      hint = parent;
      hintenv = d.env;
      // A leaf sibling is copied into the parent's record as the node goes;
      // if it is doomed too, it is the next entry (the walk's order within a
      // section, its neighbour before it being gone already).
      zitemtree* sibling = parent == nullptr ? nullptr : parent->left == node ? parent->right : parent->left;
      const bool siblingmoves = sibling != nullptr && parent->header == nullptr && sibling->kind == TREE_LEAF;
      // The node in hand goes; a second look-up by number would find it again.
      unlinktreenode(node);
      ideletetree_impl(&node);
      if (siblingmoves && i + 1 < doomed.size() && doomed[i + 1].leaf == sibling) doomed[i + 1].leaf = parent;
      ++count;
      if (firstdeleted == 0 && single && env.node == view->workenv.node) firstdeleted = d.number;
    }
  }
  const bool known = firstdeleted >= 1 && firstdeleted <= kMaxItemNumber && msgok() && single && count > 0;
  if (msgok() && !known && summariesshown()) printcountline(count, " item", " deleted.");
  if (known && nextitemnum(view->workenv.node, firstdeleted, nullptr) != firstdeleted) {
    view->curitem = static_cast<uint16_t>(firstdeleted);
    int stepn = view->defaultstep > 0 ? view->defaultstep : 100;
    const int next = nextitemnum(view->workenv.node, firstdeleted, nullptr);
    int fit = 0;
    itemnumberstep(firstdeleted, next, 2, stepn, &fit);
    if (!msgok() || fit <= 0) {
      clearmsg();
      fit = 1;
    }
    view->itemstep = static_cast<int16_t>(fit);
    initviewcurrentitem(view);
    view->curitem = static_cast<uint16_t>(firstdeleted);
    printcurposition(view);
    view->numberingon = 1;
  }
  zkeepmsg keep;
  idelseldata_impl(&commandfilter);
  releasedocref(&env);
}

void cmddelete() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // What goes is recorded in the open undo step.
  openundostep(doc);
  if (gwork->parsedcmd.cmdcode == VERB_DL && haskey(KEY_EMBED)) {
    deleteembedded(doc);
  } else if (gwork->parsedcmd.cmdcode == VERB_DL && haskey(KEY_GROUP)) {
    zview_tag* view = getcurview();
    if (view == nullptr) {
      setmsg("UWSCUR");
      return;
    }
    const zkeyslot& slot = keyslot(kFreeValuesKey);
    const int refs = slot.textcount > 0 ? slot.textcount : 1;
    const bool tracking = gwork->refreshopen != 0;
    if (!tracking && curviewshown()) ibeginrefresh();
    for (int r = slot.textcount > 0 ? 1 : 0; r <= (slot.textcount > 0 ? refs : 0) && msgok(); ++r) {
      uint16_t first = 0, last = 0;
      getrefrange(r, &first, &last);
      zenviron env = view->workenv;
      if (r > 0) getkeysection(slot.firsttext + r - 1, &env);
      if (msgok()) deleteitemrange(&env, first, last);
    }
    if (!tracking && gwork->refreshopen != 0) repaintdamaged();
  } else {
    deleteitems();
  }
}

void cmdds() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // What goes is recorded in the open undo step.
  openundostep(doc);
  // The compiled range: a path prefix, the first name and, for a span, the
  // second; each name is read with the prefix before it.
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  char prefix[132] = {}, first[264] = {}, second[264] = {};
  int prefixlen = 0, firstlen = 0, secondlen = 0;
  if (slot.textcount >= 1) prefixlen = getslottext(slot.firsttext, prefix, 131);
  if (msgok() && slot.textcount >= 2) firstlen = getslottext(slot.firsttext + 1, first, 131);
  if (msgok() && slot.textcount >= 3) secondlen = getslottext(slot.firsttext + 2, second, 131);
  if (!msgok()) return;
  auto withprefix = [&](char* name, int* length) {
    if (*length == 0 || prefixlen == 0) return;
    std::memmove(name + prefixlen, name, static_cast<size_t>(*length));
    std::memcpy(name, prefix, static_cast<size_t>(prefixlen));
    *length += prefixlen;
  };
  withprefix(first, &firstlen);
  withprefix(second, &secondlen);
  const bool span = slot.textcount >= 3 || haskey(KEY_ALL) || haskey(KEY_EMPTY);
  if (firstlen == 0 && secondlen == 0 && !haskey(KEY_ALL) && !haskey(KEY_EMPTY)) {
    setmsg("UIDMIS");
    return;
  }
  zenviron ref = view->workenv;
  if (haskey(KEY_SECTION)) getkeysection(keyslot(KEY_SECTION).firsttext, &ref);
  if (!msgok()) return;
  if (ref.depth > 0) {
    setmsg("UISWRT");
    return;
  }
  bool named = haskey(KEY_SECTION);
  if (span && firstlen == 0 && secondlen == 0 && prefixlen > 0) {
    // "ALL" or "EMPTY" after a path: the span lies in that section.
    zenviron within{};
    char code[7] = "      ";
    lookupsection(prefixlen, prefix, &ref, &within, code);
    if (msgok() && code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
    if (!msgok()) return;
    if (within.node == nullptr) {
      setmsg("USNNOT");
      return;
    }
    if (within.depth > 0) {
      setmsg("UISWRT");
      return;
    }
    ref = within;
    named = true;
  }
  auto resolve = [&](const char* text, int length, zenviron* out) {
    if (!named) {
      findsectionincurrent(text, length, out);
      return;
    }
    char code[7] = "      ";
    lookupsection(length, text, &ref, out, code);
    if (msgok() && code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  };
  // A name that reaches into a placed design names that design: its include
  // in the reference section is what goes (the design file stays as it is).
  // A section inside the placed design stays read-only.
  auto resolveplaced = [&](const char* text, int length, zenviron* out) {
    resolve(text, length, out);
    if (!msgok() || out->depth != 1 || out->node == nullptr) return;
    zitemtree* include = out->includes[1];
    const zplacement* placed = include != nullptr && include->header != nullptr ? include->header->placement : nullptr;
    if (placed != nullptr && placed->document != nullptr && placed->document->rootsection == out->node &&
        include->header->parentnode != nullptr)
      initenviron(doc, include, out);
  };
  if (!span) {
    zenviron target{};
    resolveplaced(first, firstlen, &target);
    if (!msgok()) return;
    zitemtree* node = target.node;
    if (node == nullptr || node->header == nullptr || node->header->parentnode == nullptr || target.depth > 0) {
      setmsg("UISWRT");
      return;
    }
    if (nodewithin(view->workenv.node, node)) {
      setmsg("UISABV");
      return;
    }
    zenviron parent{};
    initenviron(doc, node->header->parentnode, &parent);
    undosaveitem(doc, &parent, node->firstnum);
    unlinktreenode(node);
    ideletetree_impl(&node);
    return;
  }
  // Two names: the sub-sections of the reference from the first to the
  // second (a blank name: the reference's start or end).
  int low = 1, high = kMaxItemNumber;
  zenviron a{}, b{};
  if (firstlen > 0 && !haskey(KEY_ALL) && !haskey(KEY_EMPTY)) {
    resolveplaced(first, firstlen, &a);
    if (!msgok()) return;
    low = a.node != nullptr ? a.node->firstnum : 1;
  }
  if (secondlen > 0 && !haskey(KEY_EMPTY)) {
    resolveplaced(second, secondlen, &b);
    if (!msgok()) return;
    high = b.node != nullptr ? b.node->firstnum : kMaxItemNumber;
    if (a.node != nullptr && b.node != nullptr && high < low &&
        a.node->header->parentnode != b.node->header->parentnode) {
      setmsg("UIRERR");
      return;
    }
  }
  std::vector<int> numbers;
  for (int n = nextitemnum(ref.node, low, nullptr); n <= high && n <= kMaxItemNumber;
       n = nextitemnum(ref.node, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(ref.node, n, &node);
    if (node == nullptr || node->header == nullptr) continue;
    if (haskey(KEY_EMPTY)) {
      const bool include = node->kind == TREE_INCLUDE;
      const bool empty = include ? node->header->placement == nullptr || node->header->placement->document == nullptr ||
                                       node->header->placement->document->rootsection == nullptr ||
                                       treenodeempty(node->header->placement->document->rootsection)
                                 : node->left == nullptr;
      if (!empty) continue;
    }
    if (nodewithin(view->workenv.node, node)) continue;
    numbers.push_back(n);
  }
  if (summariesshown() && slot.textcount >= 3) {
    // Typed at the console, each section of a span between two names is
    // confirmed first (ALL and EMPTY alone ask nothing).
    std::vector<int> confirmed;
    for (int n : numbers) {
      zitemtree* node = nullptr;
      finditembynum(ref.node, n, &node);
      if (node == nullptr || node->header == nullptr) continue;
      outtext("Section ");
      outname10nb(node->header->name);
      if (node->kind == TREE_INCLUDE && node->header->placement != nullptr &&
          node->header->placement->document != nullptr) {
        outtext(" references file ");
        outtext(node->header->placement->document->docfilename);
        outtext(".");
      }
      newline();
      outtext(" Delete this section (Y/N) ? ");
      flushoutline();
      // One key answers: Y keeps the section for deletion; N, a blank or
      // the interrupt key spares it.
      bool yes = false;
      askyesnokey(&yes);
      if (yes) confirmed.push_back(n);
    }
    numbers.swap(confirmed);
  }
  for (int n : numbers) {
    undosaveitem(doc, &ref, n);
    deleteitembynum(ref.node, n);
  }
}
