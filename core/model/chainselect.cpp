#include "core/model/chainselect.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/picking.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

zitemtree* parentof(const zitemtree* node) {
  return node != nullptr && node->header != nullptr ? node->header->parentnode : nullptr;
}
int16_t headercode(const zitemtree* node) {
  return node != nullptr && node->header != nullptr ? node->header->classcode : 0;
}
bool namedas(const zitemtree* node, const char* name) {
  if (node == nullptr || node->header == nullptr) return false;
  char padded[10];
  std::memset(padded, ' ', 10);
  std::memcpy(padded, name, std::strlen(name));
  return std::memcmp(node->header->name, padded, 10) == 0;
}

bool islineorbezier(const zitem* item) { return item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER); }
int16_t rulecode(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }
int16_t secondcode(const zitem* item) {
  return item->type == ITEM_LINE ? static_cast<const zlineitem*>(item)->pointage
                                 : static_cast<const zbezieritem*>(item)->pointage;
}

struct zleafat {
  zitemtree* leaf;
  zitemtree* section;
};

// Whether the filter lets a search of top reach the node met in section:
// its item-number blocks name the items of top itself, its class blocks the
// sections entered.
bool reachable(const zseldata* filter, const zitemtree* node, const zitemtree* section, const zitemtree* top) {
  if (filter == nullptr) return true;
  if (section == top && !selitemsallow(filter, node->firstnum)) return false;
  return node->kind == TREE_LEAF || sectionclasspasses(filter, node);
}

bool itempasses(const zseldata* filter, const zitem* item) {
  return filter == nullptr || itempassesselfilter(getcurdoc(), *filter, item);
}

// The leaves whose extent holds the point, in sub-sections too; included
// designs and what the filter keeps out are not entered.
void leavesnear(zitemtree* node, zitemtree* section, const zitemtree* top, const zseldata* filter, zcoord_tag p,
                std::vector<zleafat>* out) {
  if (node == nullptr) return;
  const zsize_tag& e = node->extent;
  if (e.xmin > e.xmax || p.x < e.xmin - kTol || p.x > e.xmax + kTol || p.y < e.ymin - kTol || p.y > e.ymax + kTol)
    return;
  if (node->kind == TREE_LEAF) {
    if (reachable(filter, node, section, top)) out->push_back({node, section});
    return;
  }
  if (node->header != nullptr && node != section) {
    if (node->kind == TREE_INCLUDE || !reachable(filter, node, section, top)) return;
    leavesnear(node->left, node, top, filter, p, out);
    leavesnear(node->right, node, top, filter, p, out);
    return;
  }
  leavesnear(node->left, section, top, filter, p, out);
  leavesnear(node->right, section, top, filter, p, out);
}

struct zmember {
  zitemtree* leaf;
  zitemtree* section;
  zcoord_tag from, to;  // along the chain
};

struct zchainwalk {
  zenviron search;
  const zseldata* filter;
  int pickmode;
  int16_t rule, second;
  std::unordered_set<const zitemtree*> taken;
};

// The single line continuing the chain at p away from the line's other end
// q: a line starting at p (or, reversed, ending at p) that does not end
// (start) at q. Forward walks ask for lines leaving p, backward walks for
// lines arriving at it.
bool continuation(zchainwalk* w, zcoord_tag p, zcoord_tag q, bool forward, zmember* found) {
  std::vector<zleafat> near;
  leavesnear(w->search.node, w->search.node, w->search.node, w->filter, p, &near);
  int count = 0;
  for (const zleafat& c : near) {
    const zitem* item = c.leaf->item;
    if (!islineorbezier(item)) continue;
    if (!itempasses(w->filter, item)) continue;
    if (w->pickmode != 2 && (rulecode(item) != w->rule || secondcode(item) != w->second)) continue;
    zcoord_tag s{}, e{};
    if (itemendpts(item, &s, &e) == 0 || same(s, e)) continue;
    if (!forward) std::swap(s, e);  // backward: the candidate's end meets p
    zmember m{c.leaf, c.section, {}, {}};
    if (same(s, p) && !same(e, q)) {
      m.from = s;
      m.to = e;
    } else if (same(e, p) && !same(s, q)) {
      m.from = e;
      m.to = s;
    } else {
      continue;
    }
    if (!forward) std::swap(m.from, m.to);
    *found = m;
    if (++count > 1) return false;
  }
  if (count != 1) return false;
  const zitem* item = found->leaf->item;
  if (rulecode(item) != w->rule || secondcode(item) != w->second) return false;
  // A line met again would walk the same loop for ever.
  return w->taken.insert(found->leaf).second;
}

void entermember(const zchainwalk* w, const zmember& m, int level, zselitemref** list) {
  zenviron env{};
  selenvironfor(m.section, &w->search, &env, level);
  iaddtoselection(level, &env, m.leaf->firstnum, nullptr, 0, nullptr, list, nullptr);
}

bool inchain(const zchainnode* chains, const zenviron* env, int number) {
  for (const zchainnode* c = chains; c != nullptr; c = c->next)
    for (const zselitemref* e = c->refs; e != nullptr; e = e->next) {
      if (e->env.node != env->node) continue;
      for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
        if (number >= r->from && number <= r->to) return true;
    }
  return false;
}

// Calls f(entry, number, leaf item or section item node) for each existing
// item the list's ranges hold.
template <class F>
void foreachlisted(const zselitemref* list, F&& f) {
  for (const zselitemref* e = list; e != nullptr; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) {
      for (int n = nextitemnum(section, r->from > 0 ? r->from : 1, nullptr); n > 0 && n <= r->to && n < 30001;
           n = nextitemnumafter(section, n, nullptr)) {
        zitemtree* node = nullptr;
        finditembynum(section, n, &node);
        if (node != nullptr) f(e, n, node);
      }
    }
  }
}

bool skippedsection(const zitemtree* node) {
  if (node->kind == TREE_INCLUDE) return true;
  const int16_t c = headercode(node);
  return c == 991 || (c >= 1001 && c <= 1999);
}

// Enters each item below node that the filter and pass take, under its
// innermost section; top is the section the search covers.
template <class P>
void enterbelow(zitemtree* node, zitemtree* section, const zitemtree* top, const zseldata* filter, P&& pass,
                zselection* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr || item->type == ITEM_SECEND) return;
    if (!reachable(filter, node, section, top) || !itempasses(filter, item)) return;
    if (!pass(item)) return;
    zenviron env{};
    initenviron(getcurdoc() != nullptr ? getcurdoc() : nullptr, section, &env);
    iaddtoselection(1, &env, node->firstnum, nullptr, 0, nullptr, &out->refs, nullptr);
    return;
  }
  if (node->header != nullptr && node != section) {
    if (skippedsection(node) || !reachable(filter, node, section, top)) return;
    enterbelow(node->left, node, top, filter, pass, out);
    enterbelow(node->right, node, top, filter, pass, out);
    return;
  }
  enterbelow(node->left, section, top, filter, pass, out);
  enterbelow(node->right, section, top, filter, pass, out);
}

template <class P>
void selectwhere(const zenviron* env, const zseldata* filter, P&& pass, zselection* out) {
  if (out == nullptr) return;
  idelselitemlst_impl(&out->refs);
  initselection(1, out);
  if (env == nullptr || env->node == nullptr) return;
  enterbelow(env->node, env->node, env->node, filter, pass, out);
}

zenviron viewenv() {
  zview_tag* view = getcurview();
  if (view != nullptr) return view->workenv;
  zenviron none{};
  return none;
}
const zseldata* viewfilter() {
  zview_tag* view = getcurview();
  return view != nullptr ? &view->viewfilter : nullptr;
}

}  // namespace

zselitemref* followchain(const zenviron* env, const zitem* line, int level, int pickmode) {
  if (env == nullptr || env->node == nullptr || line == nullptr) return nullptr;
  const int chainlevel = level == 4 ? 4 : 1;
  zchainwalk w{};
  zseldata filter;
  if (!selfilterforlevel(chainlevel, &w.search, &filter) || w.search.node == nullptr) {
    idelseldata_impl(&filter);
    return nullptr;
  }
  struct zrelease {
    zseldata* filter;
    ~zrelease() { idelseldata_impl(filter); }
  } release{&filter};
  w.filter = &filter;
  w.pickmode = pickmode;
  zselitemref* list = nullptr;
  const int number = static_cast<const zitemhdr*>(line)->itemnum;
  iaddtoselection(chainlevel, env, number, nullptr, 0, nullptr, &list, nullptr);
  zcoord_tag s{}, e{};
  if (!islineorbezier(line) || itemendpts(line, &s, &e) == 0) return list;
  w.rule = rulecode(line);
  w.second = secondcode(line);
  zitemtree* pickedleaf = nullptr;
  finditembynum(env->node, number, &pickedleaf);
  if (pickedleaf != nullptr) w.taken.insert(pickedleaf);
  std::deque<zmember> chain;
  chain.push_back({pickedleaf, env->node, s, e});
  bool closed = false;
  zmember next{};
  while (continuation(&w, chain.back().to, chain.back().from, true, &next)) {
    chain.push_back(next);
    entermember(&w, next, chainlevel, &list);
    if (same(next.to, s)) {
      closed = true;
      break;
    }
  }
  if (!closed) {
    while (continuation(&w, chain.front().from, chain.front().to, false, &next)) {
      chain.push_front(next);
      entermember(&w, next, chainlevel, &list);
      if (same(next.from, chain.back().to)) break;
    }
  }
  return list;
}

int selectchain(const zenviron* env, const zitem* line, int level, int pickmode, zplothints* hints,
                zchainnode** chains, zselitemref** list) {
  if (env == nullptr || line == nullptr || chains == nullptr || list == nullptr) return 0;
  if (inchain(*chains, env, static_cast<const zitemhdr*>(line)->itemnum)) return 0;
  zchainnode* node = new zchainnode{followchain(env, line, level, pickmode), *chains};
  *chains = node;
  bool added = false, removed = false;
  int result = 0;
  auto toggle = [&](const zselitemref* e, int n, zitemtree* item) {
    if (item->kind == TREE_LEAF) return iaddtoselection(2, &e->env, n, &e->env, n, item->item, list, hints);
    // A group stands in the hints as its section item.
    zitem* group = hints != nullptr ? sectionitemfromnode(item) : nullptr;
    const int r = iaddtoselection(2, &e->env, n, &e->env, n, group, list, hints);
    if (group != nullptr) ideleteitem_impl(&group);
    return r;
  };
  foreachlisted(node->refs, [&](const zselitemref* e, int n, zitemtree* item) {
    result = toggle(e, n, item);
    added = added || result == 1;
    removed = removed || result == 2;
  });
  if (added && removed) {
    foreachlisted(node->refs, [&](const zselitemref* e, int n, zitemtree* item) {
      result = toggle(e, n, item);
      if (result == 2) result = toggle(e, n, item);
    });
  }
  return result;
}

void freechainentry(zchainnode** node) {
  if (node == nullptr || *node == nullptr) return;
  idelselitemlst_impl(&(*node)->refs);
  delete *node;
  *node = nullptr;
}

void freechainlist(zchainnode** chains) {
  if (chains == nullptr) return;
  while (*chains != nullptr) {
    zchainnode* next = (*chains)->next;
    freechainentry(chains);
    *chains = next;
  }
}

zitem* selectionitems(const zselection* selection, int construction, int allrules) {
  return igetselitems_impl(selection, construction, allrules);
}

void selectlinesoftype(const zenviron* env, const zseldata* filter, int code, zselection* out) {
  selectwhere(env, filter, [code](const zitem* i) { return islineorbezier(i) && rulecode(i) == code; }, out);
}

void selectalllines(const zenviron* env, const zseldata* filter, zselection* out) {
  selectwhere(env, filter, [](const zitem* i) { return islineorbezier(i); }, out);
}

void selectitemsofkind(const zenviron* env, const zseldata* filter, int itemtype, zselection* out) {
  selectwhere(env, filter, [itemtype](const zitem* i) { return i->type == itemtype; }, out);
}

void selectlinesoftypein(const zenviron* env, const zseldata* filter, int code, const zselection* selection,
                         zselection* out) {
  if (out == nullptr) return;
  idelselitemlst_impl(&out->refs);
  initselection(1, out);
  if (env == nullptr || env->node == nullptr || selection == nullptr) return;
  auto pass = [code](const zitem* i) { return islineorbezier(i) && rulecode(i) == code; };
  foreachlisted(selection->refs, [&](const zselitemref* e, int, zitemtree* node) {
    if (node->kind == TREE_LEAF) {
      enterbelow(node, e->env.node, nullptr, filter, pass, out);
    } else if (node->header != nullptr && !skippedsection(node)) {
      if (!sectionclasspasses(filter, node)) return;
      enterbelow(node->left, node, nullptr, filter, pass, out);
      enterbelow(node->right, node, nullptr, filter, pass, out);
    }
  });
}

void igettypesel_impl(int code, zselection* out) {
  const zenviron env = viewenv();
  selectlinesoftype(&env, viewfilter(), code, out);
}

void iselectalllines_impl(zselection* out) {
  const zenviron env = viewenv();
  selectalllines(&env, viewfilter(), out);
}

void iselectallofitemtype_impl(int itemtype, zselection* out) {
  const zenviron env = viewenv();
  selectitemsofkind(&env, viewfilter(), itemtype, out);
}

void igettypefromsel_impl(int code, const zselection* selection, zselection* out) {
  const zenviron env = viewenv();
  selectlinesoftypein(&env, viewfilter(), code, selection, out);
}

void igetdoctypesel_impl(zdoc_tag* doc, int code, zselection* out) {
  if (doc == nullptr) {
    if (out != nullptr) {
      idelselitemlst_impl(&out->refs);
      initselection(1, out);
    }
    return;
  }
  selectlinesoftype(&doc->workenv, nullptr, code, out);
}

bool isdesigngeomsection(const zitemtree* section) {
  const zitemtree* parent = parentof(section);
  const zitemtree* grand = parentof(parent);
  const zitemtree* great = parentof(grand);
  if (parent == nullptr || grand == nullptr || great == nullptr) return true;
  if (parentof(great) == nullptr && namedas(grand, "S")) return true;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->docmode == 3 && (namedas(parent, "GEOM") || namedas(parent, "FIXED"))) return true;
  return false;
}

namespace {

bool holdsrange(const zitemtree* node, int from, int to) { return from >= node->firstnum && to <= node->lastnum; }

bool stopsfirstside(const zitemtree* n) {
  const int16_t c = headercode(n);
  return c == 991 || c == 992 || c == 1000 || (c >= 1001 && c <= 1999) || c == 903 || c == 906 || c == 907;
}
bool stopssecondside(const zitemtree* n) {
  const int16_t c = headercode(n);
  return c == 991 || c == 992 || (c >= 1001 && c <= 1999) || (c == 1000 && n->header->stroke > 0);
}
bool openable(const zitemtree* n, int from, int to) {
  return n != nullptr && n->kind != TREE_LEAF && n->left != nullptr && holdsrange(n, from, to);
}

// Moves a single-range entry down to the deepest section that its range
// stands for whole.
void movedown(zselitemref* entry) {
  zitemrangenode* r = entry->ranges;
  zitemtree* node = entry->env.node;
  while (node != nullptr && node->kind != TREE_LEAF) {
    zitemtree* taken = nullptr;
    zitemtree* first = node->left;
    zitemtree* second = node->right;
    if (openable(first, r->from, r->to) && (first->header == nullptr || !stopsfirstside(first))) taken = first;
    else if (openable(second, r->from, r->to) && (second->header == nullptr || !stopssecondside(second)))
      taken = second;
    if (taken == nullptr) return;
    if (taken->header != nullptr) {
      entry->env.node = taken;
      const zitemtree* last = taken->right != nullptr ? taken->right : taken->left;
      r->from = static_cast<uint16_t>(taken->left->firstnum);
      r->to = static_cast<uint16_t>(last->lastnum);
    }
    if (!holdsrange(taken, r->from, r->to)) return;
    node = taken;
  }
}

// Whether the entry's single range covers every existing item of its section.
bool wholesection(const zselitemref* e) {
  const zitemrangenode* r = e->ranges;
  if (r == nullptr || r->next != nullptr || e->env.node == nullptr) return false;
  zitemtree* s = e->env.node;
  const int first = nextitemnum(s, 1, nullptr);
  if (first <= 0 || first >= 30001) return false;
  return first >= r->from && lastitemnum(s) <= r->to;
}

}  // namespace

void ioptfullsecs_impl(const zselection* selection, int mode, zselitemref** out) {
  if (out == nullptr) return;
  zselitemref* list = nullptr;
  if (selection == nullptr || selectionlevelinert(selection->mode)) {
    *out = nullptr;
    return;
  }
  copyselitemlist(selection->refs, &list);
  int count = 0;
  for (const zselitemref* e = list; e != nullptr; e = e->next) ++count;
  const bool deep = mode == 2 && count <= 10;
  if (deep)
    for (zselitemref* e = list; e != nullptr; e = e->next)
      if (e->ranges != nullptr && e->ranges->next == nullptr) movedown(e);
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  bool again = true;
  while (again) {
    again = false;
    for (zselitemref* e = list; e != nullptr; e = e->next) {
      if (deep && e->ranges != nullptr && e->ranges->from == e->ranges->to) goto done;
      if (!wholesection(e) || isdesigngeomsection(e->env.node)) continue;
      zitemtree* section = e->env.node;
      zitemtree* parent = parentof(section);
      zenviron penv{};
      if (e->env.depth == 0 || selection->mode == 20) initenviron(getcurdoc(), parent, &penv);
      else {
        penv = e->env;
        penv.node = parent;
      }
      zitem* item = sectionitemfromnode(section);
      if (!msgok() || item == nullptr) {
        std::memcpy(gwork->messagecode, saved, 6);
        if (item != nullptr) ideleteitem_impl(&item);
        goto done;
      }
      const int number = section->firstnum;
      zselitemref** link = &list;
      while (*link != e) link = &(*link)->next;
      *link = e->next;
      e->next = nullptr;
      idelselitemlst_impl(&e);
      iaddtoselection(selection->mode, &penv, number, nullptr, 0, nullptr, &list, nullptr);
      ideleteitem_impl(&item);
      again = true;
      break;
    }
  }
done:
  *out = list;
}
