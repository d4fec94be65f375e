// Output classes of tooling layers and the writer of numbered output
// groups.
#include <cstdio>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/etching.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/rulekinds.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxChains = 29800;

int firstpen(const zitem* i) {
  if (i->type == ITEM_LINE) return asline(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return asbezier(i)->flag;
  return -1;
}

void setpen(zitem* i, int pen) {
  if (i->type == ITEM_LINE) asline(i)->bridgeset = static_cast<uint8_t>(pen & 0xff);
  else if (i->type == ITEM_BEZIER) asbezier(i)->flag = static_cast<uint8_t>(pen & 0xff);
}

void chainname(int code, const zpathnode* n, int k, char* name, size_t size) {
  const zitem* first = n->items;
  if (code == -2 || code == 3) {
    const int rule = static_cast<const zitemhdr*>(first)->typecode;
    const bool path = first->type != ITEM_SECTION && rule <= 272 && rule != 186 && getrulekind(rule) == 1;
    std::snprintf(name, size, path ? "PATH%d" : "G%d", k);
    return;
  }
  if (code == -3) {
    const int p = firstpen(first) - 220;
    if (p >= 0 && p <= 27) {
      std::snprintf(name, size, "S%dA%dC%d", p % 7 + 3, p / 7 + 1, k);
      for (zitem* i = n->items; i != nullptr; i = i->next) setpen(i, 0);
      return;
    }
  }
  std::snprintf(name, size, "G%d", k);
}

struct run {
  zpathnode* first;  // the run's nodes up to the next run's first
  int key;
  int step = 0;
};

}  // namespace

int outputclass(const zenviron* env) { return env != nullptr ? etchcodeoflayer(env->node) : 18; }

zitem* taketextitems(zitem** list) {
  zitem* out = nullptr;
  zitem** tail = &out;
  while (*list != nullptr) {
    zitem* i = *list;
    if (i->type == ITEM_TEXT) {
      *list = i->next;
      i->next = nullptr;
      *tail = i;
      tail = &i->next;
    } else {
      list = &i->next;
    }
  }
  return out;
}

void writeoutputgroups(zpathnode** list, zitemtree* target, int code) {
  if (list == nullptr || *list == nullptr) return;
  if (code == -2 || code == 3) {
    dropuntypeditems(list);
    if (*list == nullptr) return;
  }
  sortpathlist(list);
  // Runs of equal group keys, each ordered on its own when it asks to be.
  std::vector<zpathnode*> runs;
  std::vector<int> keys;
  {
    zpathnode* n = *list;
    while (n != nullptr) {
      zpathnode* start = n;
      while (n->next != nullptr && n->next->groupkey == start->groupkey) n = n->next;
      zpathnode* after = n->next;
      n->next = nullptr;
      const int key = start->groupkey;
      // Paths without items leave the list here.
      if (code >= 0 && start->orderflag != 0) orderpathlist(code == 4 ? 0 : 1, nullptr, &start);
      if (start != nullptr) {
        runs.push_back(start);
        keys.push_back(key);
      }
      n = after;
    }
  }
  // One written run per group (code 2) or the whole list.
  std::vector<run> written;
  if (runs.empty()) {
    *list = nullptr;
    return;
  }
  if (code == 2) {
    for (size_t k = 0; k < runs.size(); ++k) written.push_back({runs[k], keys[k]});
  } else {
    for (size_t k = 1; k < runs.size(); ++k) appendpathlist(&runs[0], runs[k]);
    written.push_back({runs[0], 0});
  }
  // Every run is numbered before anything is written, so that a list that
  // cannot be numbered leaves the target as it was.
  for (run& r : written) {
    int count = countpathlist(r.first);
    if (count >= kMaxChains) {
      packpathlist(&r.first);
      count = countpathlist(r.first);
    }
    itemnumberstep(100, 29900, count, curviewitemstep(), &r.step);
    if (r.step <= 0) {
      for (run& f : written) freepathnodes(&f.first);
      *list = nullptr;
      setmsg("UILSPA");
      return;
    }
  }
  zdoc_tag* doc = getcurdoc();
  for (run& r : written) {
    zitemtree* parent = target;
    if (code == 2) {
      char name[16];
      std::snprintf(name, sizeof name, "GROUP%d", r.key);
      const int number = r.key > 0 ? static_cast<int16_t>(r.key * 100) : 50;
      zitemtree* group = newtreenode();
      addsectionnode(group, name, number, target);
      parent = group;
    }
    int k = 1;
    int number = 100;
    while (r.first != nullptr) {
      zpathnode* n = r.first;
      r.first = n->next;
      for (zitem* i = n->items; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
        if (code >= 0 && code <= 4) setpen(i, n->groupkey);
        if (code == 1 && i->type == ITEM_LINE) asline(i)->pointage = n->nowidth ? 0 : 1;
      }
      if (n->items != nullptr) {
        char name[16];
        chainname(code, n, k, name, sizeof name);
        zitemtree* tree = nullptr;
        treeadditems(doc, n->items, 0, &tree);
        n->items = nullptr;
        if (tree == nullptr) tree = newtreenode();
        addsectionnode(tree, name, number, parent);
        ++k;
        number += r.step;
      }
      poolpathnode(n);
    }
    if (parent != target) updateancestors(parent);
  }
  *list = nullptr;
}
