// Automatic sequencing of the current group: with orient on the lines below
// it are rebuilt into continuous runs (a group per set of rule type and
// pointage, and per run where a set falls apart); with orient off the
// members keep their shape and only take the numbers of a short-travel
// order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/reseq.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/sequence.h"

namespace {

// Copies of every item below the section (sub-sections entered), without
// section references and end markers.
void collectitems(zitemtree* section, std::vector<zitem*>& out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) {
      if (n->header != nullptr && n->header->placement == nullptr) collectitems(n, out);
      return;
    }
    if (n->item == nullptr || n->item->type == ITEM_SECEND || n->item->type == ITEM_SECTION) return;
    zitem* copy = icopyitem_impl(n->item);
    copy->next = nullptr;
    out.push_back(copy);
  });
}

int16_t pointageof(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->pointage;
  if (item->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(item)->pointage;
  return 0;
}

zitemtree* leafof(zdoc_tag* doc, zitem* item, int number) {
  item->next = nullptr;
  static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(number);
  zitem* slot = item;
  return makeitemnode(doc, &slot);
}

zitemtree* groupof(std::vector<zitemtree*>& members, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "G%d", number);
  zitemtree* g = newnamedtreenode(name);
  g->firstnum = g->lastnum = static_cast<int16_t>(number);
  g->header->classcode = kSequenceGroupClass;
  if (!members.empty()) {
    zitemtree** all = new zitemtree*[members.size()];
    std::copy(members.begin(), members.end(), all);
    putmembers(g, all, static_cast<int>(members.size()));
  }
  members.clear();
  return g;
}

// The chain numbered 1, 2, ... as members.
std::vector<zitemtree*> numbered(zdoc_tag* doc, zitem* chain) {
  std::vector<zitemtree*> out;
  while (chain != nullptr) {
    zitem* next = chain->next;
    out.push_back(leafof(doc, chain, static_cast<int>(out.size()) + 1));
    chain = next;
  }
  return out;
}

bool chainhasgap(const zitem* list) {
  zcoord_tag prev{};
  bool first = true;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (!first && !samepoint(s, prev)) return true;
    prev = e;
    first = false;
  }
  return false;
}

// The connected runs of the chain as members: a run of more than one item
// a group, a single item the member itself.
std::vector<zitemtree*> splitatgaps(zdoc_tag* doc, zitem* chain) {
  std::vector<zitemtree*> out;
  std::vector<zitem*> run;
  auto close = [&] {
    if (run.empty()) return;
    const int n = static_cast<int>(out.size()) + 1;
    if (run.size() == 1) {
      out.push_back(leafof(doc, run[0], n));
    } else {
      std::vector<zitemtree*> members;
      for (size_t i = 0; i < run.size(); ++i) members.push_back(leafof(doc, run[i], static_cast<int>(i) + 1));
      out.push_back(groupof(members, n));
    }
    run.clear();
  };
  zcoord_tag prev{};
  while (chain != nullptr) {
    zitem* next = chain->next;
    chain->next = nullptr;
    zcoord_tag s{}, e{};
    itemstartpt(chain, &s);
    itemendpt(chain, &e);
    if (!run.empty() && !samepoint(s, prev)) close();
    run.push_back(chain);
    prev = e;
    chain = next;
  }
  close();
  return out;
}

void replacecontent(zitemtree* group, std::vector<zitemtree*>& result) {
  zitemtree** old = nullptr;
  int count = 0;
  takemembers(group, &old, &count);
  for (int i = 0; i < count; ++i) ideletetree_impl(&old[i]);
  delete[] old;
  if (result.empty()) return;
  zitemtree** all = new zitemtree*[result.size()];
  std::copy(result.begin(), result.end(), all);
  putmembers(group, all, static_cast<int>(result.size()));
  renamegroups(group);
}

}  // namespace

void CISequence::autoorient() {
  std::vector<zitem*> found;
  collectitems(group, found);
  struct bucket {
    int16_t rule;
    int16_t pointage;
    zitem* items;
  };
  std::vector<bucket> buckets;
  zitem* others = nullptr;
  for (zitem* item : found) {
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      appenditem(&others, item);
      continue;
    }
    const int16_t rule = byruletype != 0 ? static_cast<zitemhdr*>(item)->typecode : 0;
    const int16_t poi = byruletype != 0 ? pointageof(item) : 0;
    auto at = std::find_if(buckets.begin(), buckets.end(), [&](const bucket& b) {
      return b.rule > rule || (b.rule == rule && b.pointage >= poi);
    });
    if (at == buckets.end() || at->rule != rule || at->pointage != poi)
      at = buckets.insert(at, bucket{rule, poi, nullptr});
    appenditem(&at->items, item);
  }
  std::vector<zitemtree*> result;
  const int k = static_cast<int>(buckets.size());
  const bool grouped = k > 1 || others != nullptr;
  for (int b = 0; b < k; ++b) {
    zitem* list = buckets[static_cast<size_t>(b)].items;
    reseqlines(0, document->unitscale, &list);
    std::vector<zitemtree*> members = chainhasgap(list) ? splitatgaps(document, list) : numbered(document, list);
    if (grouped) result.push_back(groupof(members, b + 1));
    else result = members;
  }
  if (others != nullptr) {
    if (others->next == nullptr) {
      result.push_back(leafof(document, others, k + 1));
    } else {
      sequenceanyitems(&others, false);
      std::vector<zitemtree*> members = numbered(document, others);
      if (k == 0) result = members;
      else result.push_back(groupof(members, k + 1));
    }
  }
  replacecontent(group, result);
}

void CISequence::autorenumber() {
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(group, &members, &count);
  struct travel {
    zcoord_tag start, end;
  };
  std::vector<travel> ends(static_cast<size_t>(count));
  zitem* lines = nullptr;
  for (int i = 0; i < count; ++i) {
    travel t{};
    memberends(members[i], &t.start, &t.end);
    ends[static_cast<size_t>(i)] = t;
    appenditem(&lines, newlineitem(&t.start, &t.end));
  }
  sequenceitemlist(&lines, false);
  std::vector<travel> ordered;
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    travel t{};
    itemstartpt(l, &t.start);
    itemendpt(l, &t.end);
    ordered.push_back(t);
  }
  idelitemlist_impl(&lines);
  std::vector<bool> taken(ordered.size(), false);
  int spare = static_cast<int>(ordered.size());
  for (int i = 0; i < count; ++i) {
    const travel& m = ends[static_cast<size_t>(i)];
    int position = -1;
    for (size_t j = 0; j < ordered.size() && position < 0; ++j)
      if (!taken[j] && samepoint(ordered[j].start, m.start) && samepoint(ordered[j].end, m.end))
        position = static_cast<int>(j);
    for (size_t j = 0; j < ordered.size() && position < 0; ++j)
      if (!taken[j] && samepoint(ordered[j].start, m.end) && samepoint(ordered[j].end, m.start))
        position = static_cast<int>(j);
    if (position >= 0) {
      taken[static_cast<size_t>(position)] = true;
      setmembernumber(members[i], position + 1);
    } else {
      // Not met in the order (cannot happen for lines made from the members):
      // behind all the others, so that numbers stay distinct.
      setmembernumber(members[i], ++spare);
    }
  }
  putmembers(group, members, count);
  renamegroups(group);
}

int CISequence::AutoSequence() {
  if (group == nullptr || document == nullptr) return 1;
  current = 0;
  // The members are made anew: a selection of them would name others.
  emptyselection();
  if (orient != 0) autoorient();
  else autorenumber();
  return 1;
}
