#include "core/mfg/reseq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kJoin = 0.005f;
constexpr int kSectionItems = 100;
constexpr int kExactOdd = 8;

bool isgeometry(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }
int ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

void ends(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = asline(i)->geom;
    *s = {g.startx, g.starty};
    *e = {g.endx, g.endy};
  } else {
    *s = asbezier(i)->p[0];
    *e = asbezier(i)->p[3];
  }
}

zitem* copyone(const zitem* i) {
  zitem* c = icopyitem_impl(i);
  c->next = nullptr;
  return c;
}

struct node {
  float x, y;
  std::vector<int> halves;  // half-edges leaving this node
  int partner = -1;
  int degree = 0;
  int comp = 0;
};

// Half-edge h runs from origin[h] to origin[h ^ 1]; the items are kept on
// the even half in their own direction.
struct graph {
  std::vector<node> nodes;
  std::vector<int> origin;
  std::vector<std::vector<zitem*>> items;  // per edge (half / 2)
  std::vector<uint8_t> attached;           // per edge
  int addnode(float x, float y, int comp) {
    nodes.push_back(node{x, y, {}, -1, 0, comp});
    return static_cast<int>(nodes.size()) - 1;
  }
  void addedge(int a, int b, std::vector<zitem*> run) {
    const int h = static_cast<int>(origin.size());
    origin.push_back(a);
    origin.push_back(b);
    nodes[a].halves.push_back(h);
    nodes[b].halves.push_back(h + 1);
    ++nodes[a].degree;
    ++nodes[b].degree;
    items.push_back(std::move(run));
    attached.push_back(1);
  }
};

struct unitrec {
  std::vector<zitem*> items;
  bool hasfirst = false;
  zcoord_tag first{}, second{};
};

}  // namespace

struct zreseqstate {
  int16_t level = 0;
  int16_t count = 0;
  uint8_t unitmode = 0;
  uint8_t reversible = 1;
  std::vector<zitem*> received;  // plain mode, in order of arrival
  std::vector<unitrec> units;
  ~zreseqstate() {
    for (zitem*& i : received) ideleteitem_impl(&i);
    for (unitrec& u : units)
      for (zitem*& i : u.items) ideleteitem_impl(&i);
  }
};

namespace {

// Nodes of the item end points, joined within kJoin; chains of items that
// follow one another end to end through a node of two ends become one edge.
void buildplaingraph(std::vector<zitem*>& received, graph* g) {
  std::unordered_map<int64_t, std::vector<int>> cells;
  auto cellkey = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); };
  auto findnode = [&](zcoord_tag p) {
    // A damaged or far-off end joins nothing: it would not fit the cells.
    if (!(std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f)) return g->addnode(p.x, p.y, 0);
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / kJoin));
    const int64_t cy = static_cast<int64_t>(std::floor(p.y / kJoin));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells.find(cellkey(cx + dx, cy + dy));
        if (it == cells.end()) continue;
        for (int n : it->second)
          if (std::hypot(g->nodes[n].x - p.x, g->nodes[n].y - p.y) <= kJoin) return n;
      }
    const int n = g->addnode(p.x, p.y, 0);
    cells[cellkey(cx, cy)].push_back(n);
    return n;
  };
  struct raw {
    int a, b;
    std::vector<zitem*> run;
    bool alive;
  };
  std::vector<raw> edges;
  edges.reserve(received.size());
  for (zitem*& i : received) {
    zcoord_tag s{}, e{};
    ends(i, &s, &e);
    const int a = findnode(s), b = findnode(e);
    edges.push_back(raw{a, b, {i}, true});
    i = nullptr;
  }
  received.clear();
  // Incident edge ends per node: +(e+1) leaving, -(e+1) arriving.
  std::vector<std::vector<int>> at(g->nodes.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    at[edges[e].a].push_back(static_cast<int>(e) + 1);
    at[edges[e].b].push_back(-static_cast<int>(e) - 1);
  }
  std::vector<uint8_t> gone(g->nodes.size(), 0);
  for (size_t n = 0; n < at.size(); ++n) {
    if (at[n].size() != 2) continue;
    int in = -1, out = -1;
    for (int v : at[n]) (v < 0 ? in : out) = std::abs(v) - 1;
    if (in < 0 || out < 0 || in == out) continue;
    raw& first = edges[in];
    raw& second = edges[out];
    first.run.insert(first.run.end(), second.run.begin(), second.run.end());
    first.b = second.b;
    second.alive = false;
    for (int& v : at[first.b])
      if (v == -(out + 1)) v = -(in + 1);
    gone[n] = 1;
    at[n].clear();
  }
  // Renumber the nodes that are still ends of edges.
  std::vector<int> map(g->nodes.size(), -1);
  std::vector<node> kept;
  for (size_t n = 0; n < g->nodes.size(); ++n) {
    if (gone[n] || at[n].empty()) continue;
    map[n] = static_cast<int>(kept.size());
    kept.push_back(node{g->nodes[n].x, g->nodes[n].y, {}, -1, 0, 0});
  }
  g->nodes = std::move(kept);
  for (raw& e : edges)
    if (e.alive) g->addedge(map[e.a], map[e.b], std::move(e.run));
  // Components.
  std::vector<int> parent(g->nodes.size());
  for (size_t n = 0; n < parent.size(); ++n) parent[n] = static_cast<int>(n);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (size_t h = 0; h < g->origin.size(); h += 2) parent[find(g->origin[h])] = find(g->origin[h + 1]);
  for (size_t n = 0; n < g->nodes.size(); ++n) g->nodes[n].comp = find(static_cast<int>(n)) + 1;
}

float dist(const node& a, const node& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void relabel(graph* g, int from, int to) {
  if (from == to) return;
  for (node& n : g->nodes)
    if (n.comp == from) n.comp = to;
}

// Greedy pairing down to kExactOdd odd nodes.
void greedypairs(graph* g, std::vector<int>* odd) {
  float best = 0.0f;
  while (static_cast<int>(odd->size()) > kExactOdd) {
    const size_t n = odd->size();
    const float b = n >= 1001 ? 4 * best + 20 : n >= 101 ? 2 * best : n < 31 ? best + kJoin : 1.1f * best;
    std::unordered_map<int, int> oddcount;
    for (int v : *odd) ++oddcount[g->nodes[v].comp];
    // Squared distances: the comparisons are the same and far cheaper.
    const double b2 = static_cast<double>(b) * b;
    double pairbest = std::numeric_limits<double>::max();
    size_t pi = 0, pj = 0;
    bool below = false;
    for (size_t i = 0; i < n && !below; ++i) {
      const node& a = g->nodes[(*odd)[i]];
      const bool skipown = oddcount[a.comp] < 3;
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const node& c = g->nodes[(*odd)[j]];
        if (skipown && c.comp == a.comp) continue;
        const double dx = static_cast<double>(a.x) - c.x, dy = static_cast<double>(a.y) - c.y;
        const double d = dx * dx + dy * dy;
        if (d < pairbest) {
          pairbest = d;
          pi = i;
          pj = j;
        }
        if (d < b2) {
          below = true;
          break;
        }
      }
    }
    if (pairbest == std::numeric_limits<double>::max()) break;
    if (!below) best = static_cast<float>(std::sqrt(pairbest));
    const int u = (*odd)[pi], v = (*odd)[pj];
    g->nodes[u].partner = v;
    g->nodes[v].partner = u;
    relabel(g, g->nodes[v].comp, g->nodes[u].comp);
    odd->erase(odd->begin() + static_cast<long>(std::max(pi, pj)));
    odd->erase(odd->begin() + static_cast<long>(std::min(pi, pj)));
  }
}

struct exactsearch {
  const graph* g;
  std::vector<int> nodes;  // the odd nodes
  bool nearstart;
  zcoord_tag start;
  bool constrained;
  float bestsum;
  std::vector<int> best, cur;

  void run(std::vector<int> comps, std::vector<uint8_t> used, float sum, int firstcomp) {
    if (sum >= bestsum) return;
    const int left = static_cast<int>(std::count(used.begin(), used.end(), 0));
    if (left == 0) {
      bestsum = sum;
      best = cur;
      return;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (used[i]) continue;
      const node& entry = g->nodes[nodes[i]];
      float reach = 0.0f;
      if (!cur.empty()) reach = dist(g->nodes[nodes[cur.back()]], entry);
      else if (nearstart) reach = std::hypot(entry.x - start.x, entry.y - start.y);
      for (size_t j = 0; j < nodes.size(); ++j) {
        if (j == i || used[j]) continue;
        if (constrained && left > 2 && comps[i] != comps[j]) continue;
        std::vector<int> nc = comps;
        const int fc = cur.empty() ? comps[i] : firstcomp;
        for (size_t k = 0; k < nodes.size(); ++k)
          if (!used[k] && k != i && k != j && comps[k] == comps[i]) nc[k] = fc;
        used[i] = used[j] = 1;
        cur.push_back(static_cast<int>(i));
        cur.push_back(static_cast<int>(j));
        run(nc, used, sum + reach, fc);
        cur.pop_back();
        cur.pop_back();
        used[i] = used[j] = 0;
      }
    }
  }
};

// Orders the remaining odd nodes into entry / exit pairs; returns the node the
// walk starts at.
int exactpairs(graph* g, const std::vector<int>& odd, bool nearstart, zcoord_tag start) {
  exactsearch s{g, odd, nearstart, start, true, std::numeric_limits<float>::max(), {}, {}};
  std::vector<int> comps;
  for (int v : odd) comps.push_back(g->nodes[v].comp);
  s.run(comps, std::vector<uint8_t>(odd.size(), 0), 0.0f, 0);
  if (s.best.empty()) {
    s.constrained = false;
    s.bestsum = std::numeric_limits<float>::max();
    s.run(comps, std::vector<uint8_t>(odd.size(), 0), 0.0f, 0);
  }
  if (s.best.empty())
    for (size_t k = 0; k < odd.size(); ++k) s.best.push_back(static_cast<int>(k));
  for (size_t k = 1; k + 1 < s.best.size(); k += 2) {
    const int exit = odd[s.best[k]], entry = odd[s.best[k + 1]];
    g->nodes[exit].partner = entry;
    g->nodes[entry].partner = exit;
  }
  return odd[s.best[0]];
}

bool mayreverse(const std::vector<zitem*>& run) {
  bool rule1012 = false;
  for (const zitem* i : run) {
    if (!isgeometry(i)) continue;
    const int r = ruleof(i);
    if (r >= 41 && r <= 79) return false;
    if (r == 10 || r == 12) rule1012 = true;
  }
  if (!rule1012) return true;
  zcoord_tag s{}, e{}, s1{}, e1{};
  ends(run.front(), &s, &e1);
  ends(run.back(), &s1, &e);
  const float dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
  const float gap = dx < 1e-6f ? dy : dy < 1e-6f ? dx : std::hypot(dx, dy);
  if (gap <= kJoin) return false;
  return run.size() < 5 || gap > 7.0f;
}

// Whether `to` can be reached from `from` over attached edges and partner
// links. The walk keeps what is left connected (the pen-up links join the
// components), so once an edge is taken out everything that still has
// edges is reachable from its far end exactly when the near end is: the
// search stops there, which in a drawing of closed shapes is a few steps.
struct reachsearch {
  std::vector<uint32_t> stamp;
  std::vector<int> queue;
  uint32_t generation = 0;
  bool reaches(const graph& g, int from, int to) {
    if (from == to) return true;
    if (stamp.size() < g.nodes.size()) stamp.resize(g.nodes.size(), 0);
    ++generation;
    queue.clear();
    queue.push_back(from);
    stamp[from] = generation;
    for (size_t head = 0; head < queue.size(); ++head) {
      const int v = queue[head];
      auto visit = [&](int w) {
        if (w < 0 || stamp[w] == generation) return false;
        stamp[w] = generation;
        queue.push_back(w);
        return w == to;
      };
      for (int h : g.nodes[v].halves)
        if (g.attached[h / 2] && visit(g.origin[h ^ 1])) return true;
      if (visit(g.nodes[v].partner)) return true;
    }
    return false;
  }
};

void detach(graph* g, int e, bool on) {
  g->attached[e] = on ? 1 : 0;
  const int d = on ? 1 : -1;
  g->nodes[g->origin[2 * e]].degree += d;
  g->nodes[g->origin[2 * e + 1]].degree += d;
}

struct run {
  std::vector<zitem*> items;
  int from, to;
};

void reversetoplevel(std::vector<zitem*>* items) {
  std::vector<std::vector<zitem*>> elements;
  int depth = 0;
  for (zitem* i : *items) {
    if (depth == 0) elements.emplace_back();
    elements.back().push_back(i);
    if (i->type == ITEM_SECTION) ++depth;
    else if (i->type == ITEM_SECEND && depth > 0) --depth;
  }
  items->clear();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) items->insert(items->end(), it->begin(), it->end());
}

std::vector<run> walk(graph* g, int startnode, bool unitmode, bool reversible) {
  std::vector<run> runs;
  reachsearch search;
  int cur = startnode;
  int preferred = 2;
  int edgesleft = static_cast<int>(g->items.size());
  while (edgesleft > 0) {
    node& n = g->nodes[cur];
    std::vector<int> order;
    for (int h : n.halves)
      if (g->attached[h / 2]) order.push_back(h);
    if (order.empty()) {
      const int p = n.partner;
      if (p < 0) {
        outtext("*** Problem in RESEQ process.\n");
        break;
      }
      n.partner = -1;
      g->nodes[p].partner = -1;
      cur = p;
      continue;
    }
    std::stable_partition(order.begin(), order.end(), [&](int h) {
      const std::vector<zitem*>& its = g->items[h / 2];
      return !its.empty() && ruleof(its.front()) == preferred;
    });
    int taken = -1;
    for (int h : order) {
      const int e = h / 2;
      detach(g, e, false);
      const int far = g->origin[h ^ 1];
      if (order.size() == 1 || g->nodes[cur].degree == 0 || search.reaches(*g, far, cur)) {
        taken = h;
        break;
      }
      detach(g, e, true);
    }
    if (taken < 0) {
      // Every edge is a bridge the test refuses: take the first anyway so
      // the walk always ends.
      taken = order.front();
      detach(g, taken / 2, false);
    }
    --edgesleft;
    run r{std::move(g->items[taken / 2]), cur, g->origin[taken ^ 1]};
    if (taken & 1) {
      if (unitmode) {
        reversetoplevel(&r.items);
      } else if (reversible && mayreverse(r.items)) {
        std::reverse(r.items.begin(), r.items.end());
        for (zitem* i : r.items) reverseitem(i);
      }
    }
    for (const zitem* i : r.items)
      if (isgeometry(i)) {
        preferred = ruleof(i);
        break;
      }
    cur = r.to;
    runs.push_back(std::move(r));
  }
  // Whatever the walk could not reach is freed with the graph.
  for (auto& its : g->items)
    for (zitem*& i : its) ideleteitem_impl(&i);
  return runs;
}

zitem* marker(const char* name) {
  if (name == nullptr) {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    return e;
  }
  zitem* s = newsectionitem();
  zsectionitem* sec = assection(s);
  std::memset(sec->name, ' ', sizeof sec->name);
  std::memcpy(sec->name, name, std::min(std::strlen(name), sizeof sec->name));
  return s;
}

struct appender {
  zitem** tail;
  void add(zitem* i) {
    i->next = nullptr;
    *tail = i;
    tail = &i->next;
  }
};

void reseqrun(zreseqchannel* ch, float u) {
  zreseqstate* st = ch->state;
  bool nearstart = false;
  zcoord_tag start{};
  if (haskey(KEY_NEAR) && keyslot(KEY_NEAR).valuecount >= 2) {
    const int v = keyslot(KEY_NEAR).firstvalue;
    start = {cmdvalue(v) * u, cmdvalue(v + 1) * u};
    nearstart = true;
  }
  graph g;
  if (st->unitmode) {
    int comp = 0;
    for (unitrec& un : st->units) {
      if (un.items.empty()) continue;
      ++comp;
      const int a = g.addnode(un.first.x, un.first.y, comp);
      const int b = g.addnode(un.second.x, un.second.y, comp);
      g.addedge(a, b, std::move(un.items));
    }
    st->units.clear();
  } else {
    buildplaingraph(st->received, &g);
  }
  if (g.items.empty()) return;
  // Open every component of closed loops at one of its nodes.
  std::unordered_map<int, bool> hasodd;
  for (const node& n : g.nodes) hasodd[n.comp] = hasodd[n.comp] || (n.degree & 1) != 0;
  const size_t before = g.nodes.size();
  for (size_t v = 0; v < before; ++v) {
    if (hasodd[g.nodes[v].comp] || g.nodes[v].degree == 0) continue;
    hasodd[g.nodes[v].comp] = true;
    const int h = g.nodes[v].halves.back();
    g.nodes[v].halves.pop_back();
    --g.nodes[v].degree;
    const int fresh = g.addnode(g.nodes[v].x, g.nodes[v].y, g.nodes[v].comp);
    g.nodes[fresh].halves.push_back(h);
    g.nodes[fresh].degree = 1;
    g.origin[h] = fresh;
  }
  std::vector<int> odd;
  for (size_t v = 0; v < g.nodes.size(); ++v)
    if (g.nodes[v].degree & 1) odd.push_back(static_cast<int>(v));
  if (odd.size() == 2 && nearstart) {
    auto d = [&](int v) { return std::hypot(g.nodes[v].x - start.x, g.nodes[v].y - start.y); };
    if (d(odd[1]) < d(odd[0])) std::swap(odd[0], odd[1]);
  }
  int first = odd.empty() ? 0 : odd.front();
  if (odd.size() > 2) {
    greedypairs(&g, &odd);
    first = exactpairs(&g, odd, nearstart, start);
  }
  std::vector<run> runs = walk(&g, first, st->unitmode != 0, st->reversible != 0);
  zitem** tail = &ch->output;
  while (*tail != nullptr) tail = &(*tail)->next;
  appender out{tail};
  out.add(marker(""));
  if (st->unitmode) {
    for (run& r : runs)
      for (zitem* i : r.items) out.add(i);
  } else {
    int section = 0, insection = 0, lastend = -1;
    for (run& r : runs) {
      const int n = static_cast<int>(r.items.size());
      if (section == 0 || r.from != lastend || (insection > 0 && insection + n > kSectionItems)) {
        if (section > 0) out.add(marker(nullptr));
        char name[16];
        std::snprintf(name, sizeof name, "LINES%d", ++section);
        out.add(marker(name));
        insection = 0;
      }
      for (zitem* i : r.items) out.add(i);
      insection += n;
      lastend = r.to;
    }
    if (section > 0) out.add(marker(nullptr));
  }
  out.add(marker(nullptr));
}

void newunit(zreseqstate* st) { st->units.emplace_back(); }

}  // namespace

zreseqchannel* reseqopen() {
  auto* ch = new zreseqchannel;
  ch->state = new zreseqstate;
  ch->state->unitmode = haskey(KEY_TOP) ? 1 : 0;
  ch->state->reversible = 1;
  return ch;
}

void reseqput(zreseqchannel* ch, const zitem* item, float u) {
  if (ch == nullptr || ch->state == nullptr || item == nullptr) return;
  zreseqstate* st = ch->state;
  if (item->type == ITEM_SECTION) {
    if (st->unitmode) {
      if (st->level == 1) newunit(st);
      if (st->level >= 1 && !st->units.empty()) {
        st->units.back().items.push_back(copyone(item));
        ++st->count;
      }
    }
    ++st->level;
    return;
  }
  if (item->type == ITEM_SECEND) {
    --st->level;
    if (st->level > 0) {
      if (st->unitmode && !st->units.empty()) {
        st->units.back().items.push_back(copyone(item));
        ++st->count;
      }
      return;
    }
    st->level = 0;
    if (st->count == 0) {
      setmsg("WILNON");
      return;
    }
    reseqrun(ch, u);
    st->count = 0;
    return;
  }
  if (!isgeometry(item)) return;
  if (!st->unitmode) {
    zitem* c = copyone(item);
    static_cast<zitemhdr*>(c)->itemnum = static_cast<uint16_t>(st->count + 1);
    st->received.push_back(c);
    ++st->count;
    return;
  }
  if (st->level <= 1 || st->units.empty()) newunit(st);
  unitrec& un = st->units.back();
  un.items.push_back(copyone(item));
  ++st->count;
  zcoord_tag s{}, e{};
  ends(item, &s, &e);
  if (!un.hasfirst) {
    un.first = s;
    un.hasfirst = true;
  }
  un.second = e;
}

void reseqclose(zreseqchannel** ch) {
  if (ch == nullptr || *ch == nullptr) return;
  delete (*ch)->state;
  delete *ch;
  *ch = nullptr;
}

void reseqlines(int mode, float u, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zreseqchannel* ch = reseqopen();
  ch->state->unitmode = (mode == 2 || mode == 4) ? 1 : 0;
  ch->state->reversible = (mode <= 2) ? 1 : 0;
  zitem* open = marker("");
  reseqput(ch, open, u);
  ideleteitem_impl(&open);
  for (const zitem* i = *list; i != nullptr; i = i->next) reseqput(ch, i, u);
  zitem* close = marker(nullptr);
  reseqput(ch, close, u);
  ideleteitem_impl(&close);
  zitem* out = ch->output;
  ch->output = nullptr;
  reseqclose(&ch);
  if (out == nullptr) return;
  // Drop the outer markers, and for the plain modes every marker.
  std::vector<zitem*> all;
  for (zitem* i = out; i != nullptr; i = i->next) all.push_back(i);
  zitem* head = nullptr;
  appender keep{&head};
  for (size_t k = 0; k < all.size(); ++k) {
    zitem* i = all[k];
    const bool outer = k == 0 || k + 1 == all.size();
    const bool isMarker = i->type == ITEM_SECEND || i->type == ITEM_SECTION;
    if (outer || (isMarker && mode != 1 && mode != 2)) {
      i->next = nullptr;
      ideleteitem_impl(&i);
      continue;
    }
    keep.add(i);
  }
  idelitemlist_impl(list);
  *list = head;
}

void reseqbyrule(float u, zitem** list) {
  if (list == nullptr) return;
  constexpr int kBuckets = 273;
  std::vector<zitem*> heads(kBuckets, nullptr);
  std::vector<zitem**> tails(kBuckets);
  for (int b = 0; b < kBuckets; ++b) tails[b] = &heads[b];
  zitem* i = *list;
  *list = nullptr;
  while (i != nullptr) {
    zitem* next = i->next;
    i->next = nullptr;
    if (!isgeometry(i)) {
      ideleteitem_impl(&i);
    } else {
      int r = ruleof(i);
      if (r < 0 || r >= kBuckets) r = 0;
      *tails[r] = i;
      tails[r] = &i->next;
    }
    i = next;
  }
  zitem** tail = list;
  for (int b = 0; b < kBuckets; ++b) {
    if (heads[b] == nullptr) continue;
    reseqlines(0, u, &heads[b]);
    *tail = heads[b];
    while (*tail != nullptr) tail = &(*tail)->next;
  }
}
