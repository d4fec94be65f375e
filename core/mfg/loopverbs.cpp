// The loop verbs: LOOPKERF offsets every loop of the working section in
// place, LOOPADD joins the loops of selected items to the section's,
// LOOPSUB takes them out of it.
#include <cmath>

#include "core/geom/bezierexpand.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/crossings.h"
#include "core/mfg/handlers.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loopform.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/oneupoutlines.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/rangesel.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Bounds the size of the kerf after scaling, and of the gap, in either direction.
constexpr float kLimit = 1000000.0f;
constexpr float kPi = 3.14159265f;
constexpr float kDefaultGap = 0.254f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// The first value written without a keyword.
bool plainvalue(float* out) {
  // On false the output is left untouched, so the caller must report the missing value itself.
  if (!haskey(kFreeValuesKey)) return false;
  const zkeyslot& s = keyslot(kFreeValuesKey);
  if (s.valuecount <= 0) return false;
  *out = cmdvalue(s.firstvalue);
  return true;
}

void refreshnextitem(zitemtree* section) {
  zview_tag* view = getcurview();
  // The view's next item number follows only its own working section; changes to another section
  // leave it alone.
  if (view == nullptr || view->workenv.node != section) return;
  int last = 0;
  curlastitemnum(&last);
  // With a last number of 120 and a step of 10, the next item gets 130.
  view->curitem = static_cast<uint16_t>(last + view->itemstep);
}

}  // namespace

float getgapvalue() {
  float gap = kDefaultGap;
  if (haskey(KEY_GAP)) {
    getkeylength(KEY_GAP, unitscale(), &gap);
    if (!msgok()) return kDefaultGap;
    // The oversized gap is still returned with the message set, so callers must test msgok()
    // before using it.
    if (std::fabs(gap) > kLimit) setmsg("UILSIZ");
  }
  return gap;
}

namespace {

// The records of a list in the order they came, for the class lists.
struct zloopbin {
  zholesec* first = nullptr;
  // The tail points into the bin itself until the first record is added, so a bin must not be
  // copied or moved.
  zholesec** tail = &first;
  int16_t count = 0;
  void add(zholesec* r) {
    // This cuts the record off from its old list; the caller has to save the following record
    // first.
    r->next = nullptr;
    *tail = r;
    tail = &r->next;
    ++count;
  }
};

}  // namespace

void offsetlocalloops(float d, float gap, int extend, zitemtree* tree) {
  if (tree == nullptr || tree->kind == TREE_LEAF) return;
  zsize_tag box = tree->extent;
  // The box is taken before the tree is rewritten and grows by the offset plus 10. With d at -2
  // each side moves out by 12, leaving offset loops clear of the rectangle built from it later.
  const float grow = std::fabs(d) + 10.0f;
  box = {box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow};
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* source = tree;
  formloops(7, gap, &source, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (!msgok()) {
    CleanUpHoleSecStruct_impl(&loops);
    return;
  }
  // Arcs are cut to under half a turn, and no longer than a fifth of the
  // contour offsets' length, before they are offset.
  const float halving = 0.2f * counterplatecutoffset();
  zloopbin outer, holes, others;
  for (zholesec* r = loops; r != nullptr;) {
    // The next record is saved now because r is either freed or relinked into a bin before the
    // loop goes on.
    zholesec* next = r->next;
    r->next = nullptr;
    zitem* chain = nullptr;
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &chain);
      releasetree(&r->tree);
    } else {
      chain = r->items;
    }
    // The chain is now held by the local variable alone, so freeing the record on an error path
    // cannot free it a second time.
    r->items = nullptr;
    if (msgok()) {
      expandbeziers(getcurdoc(), &chain);
      halvelargearcs(chain, kPi, halving);
    }
    // Once a message is set it stays set, so the remaining records also pass through here and are
    // freed one by one; the bins are released after the loop.
    if (!msgok()) {
      idelitemlist_impl(&chain);
      freeloop(&r);
      r = next;
      continue;
    }
    // Kept for the second attempt, because offsetloops works on the chain itself.
    zitem* copy = icopyitemlist_impl(chain, nullptr);
    zitem* offset = nullptr;
    // Class 1 loops take the offset as given and all others take it negated: d of 0.5 gives 0.5
    // for an outer loop and -0.5 for a hole.
    offsetloops(0, 0, r->cls == 1 ? d : -d, chain, &offset);
    idelitemlist_impl(&chain);
    if (offset == nullptr) {
      if (offsetanychain(r->cls == 1 ? d : -d, extend, &copy) == 0 && copy != nullptr) {
        offset = copy;
        copy = nullptr;
      }
      // A loop that cannot be offset is dropped without failing the whole verb, so its message
      // must not reach the checks that follow.
      clearmsg();
    }
    idelitemlist_impl(&copy);
    if (offset == nullptr) {
      freeloop(&r);
      r = next;
      continue;
    }
    // The offset chain gets fresh numbers from 100 upwards in chain order, before its tree is
    // built.
    int number = 100;
    for (zitem* it = offset; it != nullptr; it = it->next) ashdr(it)->itemnum = static_cast<uint16_t>(number++);
    r->items = offset;
    buildlooptree(&r->items, &r->tree);
    if (r->cls == 1) outer.add(r);
    else if (r->cls == 2) holes.add(r);
    else others.add(r);
    r = next;
  }
  if (!msgok()) {
    CleanUpHoleSecStruct_impl(&outer.first);
    CleanUpHoleSecStruct_impl(&holes.first);
    CleanUpHoleSecStruct_impl(&others.first);
    return;
  }
  const bool hadouter = outer.count > 0;
  putloopclasses(tree, stroke, 7, 0, 0, &outer.first, outer.count);
  CleanUpHoleSecStruct_impl(&outer.first);
  if (holes.count == 0) {
    CleanUpHoleSecStruct_impl(&others.first);
    if (hadouter && msgok()) reformsectionloops(tree);
    refreshnextitem(tree);
    return;
  }
  // The offset holes are taken out of the offset outer loops, so that a hole
  // grown over an outer loop's edge cuts it rather than crossing it.
  zitemtree* holesection = newnamedtreenode("F");
  putloopclasses(holesection, stroke, 7, 0, 0, &holes.first, holes.count);
  CleanUpHoleSecStruct_impl(&holes.first);
  reformsectionloops(holesection);
  reformsectionloops(tree);
  zitem* rect = makerectitems(box.xmin, box.ymin, box.xmax, box.ymax, 14);
  zitemtree* recttree = nullptr;
  treeadditems(getcurdoc(), rect, 0, &recttree);
  // The rectangle turns the union with the holes into a subtraction; the border flag passed below
  // removes its edges again. It is numbered after the last item so that it does not collide with
  // the section's own numbers.
  addsectionnode(recttree, "TEMPRECT", lastitemnum(tree) + 1, tree);
  formloopclasses(gap, tree);
  formloopclasses(gap, holesection);
  // This consumes the hole section and takes over the records in others, so neither is freed here.
  combinesectionloops(true, holesection, others.first, others.count, tree);
  refreshnextitem(tree);
}

void cmdloopkerf() {
  float value = 0;
  if (!plainvalue(&value)) {
    setmsg("UIDMIS");
    return;
  }
  // The value is written in the document's units: 0.01 at a scale of 25.4 becomes 0.254.
  const float d = value * unitscale();
  if (std::fabs(d) > kLimit) {
    setmsg("UILSIZ");
    return;
  }
  const float gap = getgapvalue();
  if (!msgok()) return;
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  offsetlocalloops(d, gap, haskey(KEY_EXTEND) ? 1 : 0, view->workenv.node);
}

namespace {

void loopaddsub(bool add) {
  // The loops may come from a section of another design file (FILe): that
  // section is only read, the change goes to the view's working section.
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok()) return;
  const bool fromfile = env.auxflag != 0;
  zview_tag* view = getcurview();
  const bool working = view != nullptr && view->workenv.node != nullptr;
  // The working section comes first. Without one, the section named by the command is used, unless
  // it came from another file, which leaves no target.
  zitemtree* target = working ? view->workenv.node : fromfile ? nullptr : env.node;
  if (target == nullptr) setmsg("UWSCUR");
  else if (fromfile ? working && view->workenv.depth > 0 : env.depth > 0) setmsg("UISWRT");
  // The gap is read only while no message is set, so an earlier error is not followed by a second
  // one.
  const float gap = msgok() ? getgapvalue() : 0.0f;
  if (!msgok()) {
    releasedocref(&env);
    return;
  }
  zitemtree* selected = nullptr;
  cmdselectedtree(&env, &selected);
  if (!msgok() || selected == nullptr) {
    if (selected != nullptr) ideletetree_impl(&selected);
    releasedocref(&env);
    return;
  }
  // Items are split where they cross before any loops are formed, so that a loop can turn from one
  // item into another at the crossing.
  splittreeatcrossings(&selected);
  if (msgok()) {
    if (add) mergeitemtrees(gap, selected, target);
    else subtractitemtree(gap, selected, target);
    // Both operations consume the selection on every path, so the pointer is cleared to keep the
    // cleanup below from deleting it again.
    selected = nullptr;
  }
  if (selected != nullptr) ideletetree_impl(&selected);
  releasedocref(&env);
  if (msgok()) refreshnextitem(target);
}

}  // namespace

void cmdloopadd() { loopaddsub(true); }
void cmdloopsub() { loopaddsub(false); }
