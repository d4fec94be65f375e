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

constexpr float kLimit = 1000000.0f;
constexpr float kDefaultGap = 0.254f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// The first value written without a keyword.
bool plainvalue(float* out) {
  if (!haskey(kFreeValuesKey)) return false;
  const zkeyslot& s = keyslot(kFreeValuesKey);
  if (s.valuecount <= 0) return false;
  *out = cmdvalue(s.firstvalue);
  return true;
}

bool geometry(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

void refreshnextitem(zitemtree* section) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node != section) return;
  int last = 0;
  curlastitemnum(&last);
  view->curitem = static_cast<uint16_t>(last + view->itemstep);
}

}  // namespace

float getgapvalue() {
  float gap = kDefaultGap;
  if (haskey(KEY_GAP)) {
    getkeylength(KEY_GAP, unitscale(), &gap);
    if (!msgok()) return kDefaultGap;
    if (std::fabs(gap) > kLimit) setmsg("UILSIZ");
  }
  return gap;
}

void offsetlocalloops(float d, float gap, int extend, zitemtree* tree) {
  if (tree == nullptr || tree->kind == TREE_LEAF) return;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* source = tree;
  formloops(7, gap, &source, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (!msgok() || loops == nullptr) {
    CleanUpHoleSecStruct_impl(&loops);
    if (msgok()) refreshnextitem(tree);
    return;
  }
  zitem* made = nullptr;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* chain = nullptr;
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &chain);
      chain = icopyitemlist_impl(chain, nullptr);
    } else {
      chain = icopyitemlist_impl(r->items, nullptr);
    }
    expandbeziers(getcurdoc(), &chain);
    if (!msgok()) {
      idelitemlist_impl(&chain);
      break;
    }
    // A loop turning clockwise is offset the other way, so every loop moves
    // alike for its own turn; the fallback keeps that distance.
    const float dd = calcchainarea(chain) > 0 ? d : -d;
    zitem* offset = nullptr;
    offsetloops(0, 0, dd, chain, &offset);
    if (offset == nullptr) {
      offsetanychain(dd, extend, &chain);
      clearmsg();
      offset = chain;
      chain = nullptr;
    }
    idelitemlist_impl(&chain);
    if (offset != nullptr) iappitemlist_impl(offset, &made);
  }
  CleanUpHoleSecStruct_impl(&loops);
  if (!msgok()) {
    idelitemlist_impl(&made);
    return;
  }
  // The section's lines and arcs give way to the offset loops; its other
  // items stay.
  zitem* ht[2] = {nullptr, nullptr};
  if (tree->left != nullptr) flattentree(tree->left, ht);
  if (tree->right != nullptr) flattentree(tree->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  releasetree(&tree->left);
  releasetree(&tree->right);
  tree->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  zitem* keep = nullptr;
  for (zitem* it = ht[0]; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (geometry(it)) ideleteitem_impl(&it);
    else appenditem(&keep, it);
    it = next;
  }
  iappitemlist_impl(made, &keep);
  insertitems(getcurdoc(), keep, tree, 30000);
  refreshnextitem(tree);
}

void cmdloopkerf() {
  float value = 0;
  if (!plainvalue(&value)) {
    setmsg("UIDMIS");
    return;
  }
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
  zitemtree* target = working ? view->workenv.node : fromfile ? nullptr : env.node;
  if (target == nullptr) setmsg("UWSCUR");
  else if (fromfile ? working && view->workenv.depth > 0 : env.depth > 0) setmsg("UISWRT");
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
  intersecttrees(selected, selected, 0.005f);
  if (msgok()) {
    if (add) mergeitemtrees(gap, selected, target);
    else subtractitemtree(gap, selected, target);
    selected = nullptr;
  }
  if (selected != nullptr) ideletetree_impl(&selected);
  releasedocref(&env);
  if (msgok()) refreshnextitem(target);
}

}  // namespace

void cmdloopadd() { loopaddsub(true); }
void cmdloopsub() { loopaddsub(false); }
