// The die-saw processing of die paths: every saw chain is made to start at
// one of the start holes (full circles of its saw type's hole rule) found
// among the paths. Chains and holes are matched as the prepared
// splits match them, so that a die cut from either route starts alike.
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserprocess.h"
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

int sawlaserruletypes(const zsawtype* types, int count, zlaserruletype* out) {
  if (types == nullptr || out == nullptr || count <= 0) return 0;
  const int n = count < kMaxLaserRuleTypes ? count : kMaxLaserRuleTypes;
  for (int k = 0; k < n; ++k) {
    zlaserruletype& t = out[k];
    t = zlaserruletype{};
    t.code = types[k].sawcode;
    // The tool entry's value is the cut's width, held as a float.
    std::memcpy(&t.slotwidth, &types[k].sawvalue, sizeof t.slotwidth);
    t.holecode = types[k].holecode;
    t.holeword = types[k].holefilter;
    t.holediameter = types[k].minholesize;
    std::memcpy(&t.angle, &types[k].sawextra, sizeof t.angle);
  }
  return n;
}
