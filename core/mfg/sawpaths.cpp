// The die-saw processing of die paths: every saw chain is made to start at
// one of the start holes (full circles of its saw type's hole rule) found
// among the paths, and the saw cuts of the finished output are tested
// against their start holes. Chains and holes are matched as the prepared
// splits match them, so that a die cut from either route starts alike.
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

const zsawtype* sawofcode(const zsawtype* types, int count, int code) {
  for (int k = 0; k < count; ++k)
    if (types[k].sawcode == code) return &types[k];
  return nullptr;
}

bool isholecode(const zsawtype* types, int count, int code) {
  for (int k = 0; k < count; ++k)
    if (types[k].holecode != 0 && types[k].holecode == code) return true;
  return false;
}

void copyholes(const zsawtype* types, int count, const zitem* items, zitem** holes, zitem** tail) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!isline(i) || !isholecode(types, count, codeof(i))) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, holes, tail);
  }
}

zitemtree* holetreeof(zitem* holes) {
  zitemtree* tree = nullptr;
  if (holes != nullptr) treeadditems(getcurdoc(), holes, 1, &tree);
  clearmsg();
  return tree;
}

// Leaves of the subtree in order, not entering includes.
template <typename F>
void leavesinorder(zitemtree* n, F&& fn) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) fn(n->item);
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  leavesinorder(n->left, fn);
  leavesinorder(n->right, fn);
}

bool issplitname(const zsechead* h) {
  if (h == nullptr || std::strncmp(h->name, "SPLIT", 5) != 0) return false;
  int digits = 0;
  for (int k = 5; k < 10 && h->name[k] >= '0' && h->name[k] <= '9'; ++k) ++digits;
  return digits > 0 && (5 + digits == 10 || h->name[5 + digits] == ' ' || h->name[5 + digits] == '\0');
}

// The "SPLIT<n>" sections of the layer, outermost first; none when the
// layer is not split.
void findsplits(zitemtree* section, std::vector<zitemtree*>& out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->kind == TREE_INCLUDE) return;
    if (issplitname(n->header))
      out.push_back(n);
    else
      findsplits(n, out);
  });
}

// The saw chains of one section and the sections below it: consecutive
// items of one saw code that continue one another, in tree order.
void sawchains(zitemtree* section, const zsawtype* types, int count, std::vector<std::pair<zitem*, const zsawtype*>>& out) {
  const zsawtype* current = nullptr;
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  auto close = [&] {
    if (chain != nullptr) out.emplace_back(chain, current);
    chain = tail = nullptr;
    current = nullptr;
  };
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) {
      close();
      if (n->kind != TREE_INCLUDE) sawchains(n, types, count, out);
      return;
    }
    const zitem* i = n->item;
    const zsawtype* saw = i != nullptr && isline(i) ? sawofcode(types, count, codeof(i)) : nullptr;
    if (saw == nullptr) {
      close();
      return;
    }
    if (chain != nullptr && (saw != current || !same(endof(tail), startof(i)))) close();
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    current = saw;
    appenditemtail(c, &chain, &tail);
  });
  close();
}

}  // namespace

zpathnode* diesawpaths(int /*mode*/, const zsawtype* types, int count, const zdiesawparams* /*diesaw*/,
                       const zitem* /*boundary*/, zpathnode* paths, zpathnode* context, zlaserprocesserrors* errors) {
  if (paths == nullptr || types == nullptr || count <= 0) return paths;
  zitem* holes = nullptr;
  zitem* tail = nullptr;
  for (const zpathnode* p = paths; p != nullptr; p = p->next) copyholes(types, count, p->items, &holes, &tail);
  for (const zpathnode* p = context; p != nullptr; p = p->next)
    if (p != paths) copyholes(types, count, p->items, &holes, &tail);
  zitemtree* tree = holetreeof(holes);
  for (zpathnode* p = paths; p != nullptr; p = p->next) {
    const zsawtype* saw = p->items != nullptr && isline(p->items) ? sawofcode(types, count, codeof(p->items)) : nullptr;
    if (saw == nullptr) continue;
    uint8_t bothends = 0;
    if (startsawchainathole(&p->items, tree, saw->minholesize, &bothends) < 0) {
      if (errors != nullptr) addlaserprocesserror(11, copychain(p->items), errors);
      continue;
    }
    p->reversible = bothends;
  }
  if (tree != nullptr) ideletetree_impl(&tree);
  return paths;
}

void sawpathswithholes(const zoutputtooling* /*tooling*/, const zsawtype* types, int count,
                       const zdiesawparams* diesaw, int /*final*/, zpathnode** chains, zlaserprocesserrors* errors) {
  if (chains == nullptr) return;
  *chains = diesawpaths(0, types, count, diesaw, nullptr, *chains, nullptr, errors);
}

void testsawstartholes(zitemtree* layer, float /*sawvalue*/, const zsawtype* types, int count,
                       zlaserprocesserrors* errors) {
  if (layer == nullptr || types == nullptr || count <= 0) return;
  // A saw cut can only start at a hole of its own piece.
  std::vector<zitemtree*> scopes;
  findsplits(layer, scopes);
  if (scopes.empty()) scopes.push_back(layer);
  for (zitemtree* scope : scopes) {
    zitem* holes = nullptr;
    zitem* tail = nullptr;
    leavesinorder(scope, [&](zitem* i) {
      if (!isline(i) || !isholecode(types, count, codeof(i))) return;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(c, &holes, &tail);
    });
    zitemtree* tree = holetreeof(holes);
    std::vector<std::pair<zitem*, const zsawtype*>> chains;
    sawchains(scope, types, count, chains);
    for (auto& [chain, saw] : chains) {
      if (holeatpoint(chainstart(chain), tree, saw->minholesize) == 0 && errors != nullptr)
        addlaserprocesserror(11, chain, errors);
      else
        freechain(&chain);
    }
    if (tree != nullptr) ideletetree_impl(&tree);
  }
}
