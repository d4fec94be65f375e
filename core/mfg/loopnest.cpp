// Nesting loops: the containment order of a loop list. The passes look only
// at loops whose extents can hold one another (an extent grid) and take the
// outermost loop from an order by x-maximum, which gives the same result as
// comparing every pair.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loopindex.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;

bool within(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin > b.xmin - kTol && a.xmax < b.xmax + kTol && a.ymin > b.ymin - kTol && a.ymax < b.ymax + kTol;
}

bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

void reverseloop(zholesec* rec) {
  releasetree(&rec->tree);
  reverseitemlist(&rec->items);
  rec->cls = static_cast<int16_t>(3 - rec->cls);
  buildlooptree(&rec->items, &rec->tree);
}

struct zentry {
  zholesec* rec;
  zsize_tag ext;
  float area;
  long seq;        // place in the list
  bool alive;
};

// Waiting loops by decreasing x-maximum, then by place in the list. The
// order is fixed at the start and loops only leave it, so it is one sorted
// array; a left loop's place points on to a later place, and the pointers
// are shortened as they are followed, so walks skip runs of left loops at
// once and read no tree nodes.
class zxorder {
 public:
  explicit zxorder(const std::vector<float>& xmax) : order_(xmax.size()), place_(xmax.size()), on_(xmax.size() + 1) {
    std::vector<std::pair<float, size_t>> keys(xmax.size());
    // A coordinate that is not a number goes last rather than breaking the
    // order.
    for (size_t i = 0; i < xmax.size(); ++i) keys[i] = {std::isnan(xmax[i]) ? INFINITY : -xmax[i], i};
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < keys.size(); ++k) {
      order_[k] = keys[k].second;
      place_[keys[k].second] = k;
    }
    for (size_t k = 0; k <= keys.size(); ++k) on_[k] = k;
  }
  // The first waiting place at or after k; order_.size() past the end.
  size_t from(size_t k) {
    size_t r = k;
    while (on_[r] != r) r = on_[r];
    while (on_[k] != r) {
      const size_t n = on_[k];
      on_[k] = r;
      k = n;
    }
    return r;
  }
  size_t end() const { return order_.size(); }
  size_t at(size_t k) const { return order_[k]; }
  void remove(size_t i) { on_[place_[i]] = place_[i] + 1; }
  bool empty() { return from(0) == end(); }

 private:
  std::vector<size_t> order_, place_, on_;
};

// Members of a settled top cluster by place in the list. Members join in
// increasing place (the cluster sorted by place, or a loop sent to the end),
// so a queue serves; an entry whose loop has left or moved is passed over.
class zsteady {
 public:
  explicit zsteady(size_t n) : in_(n, 0) {}
  bool empty(const std::vector<zentry>& e) {
    while (head_ < q_.size() && (!in_[q_[head_].second] || e[q_[head_].second].seq != q_[head_].first)) ++head_;
    if (head_ < q_.size()) return false;
    q_.clear();
    head_ = 0;
    return true;
  }
  size_t front() const { return q_[head_].second; }
  void push(long seq, size_t k) {
    q_.push_back({seq, k});
    in_[k] = 1;
  }
  bool erase(size_t k) {
    const bool was = in_[k] != 0;
    in_[k] = 0;
    return was;
  }

 private:
  std::vector<std::pair<long, size_t>> q_;
  size_t head_ = 0;
  std::vector<uint8_t> in_;
};

// The sequential choice among loops in list order.
size_t pickoutermost(const std::vector<zentry>& e, const std::vector<size_t>& order) {
  size_t best = order[0];
  for (size_t k = 1; k < order.size(); ++k) {
    const zentry& l = e[order[k]];
    const zentry& b = e[best];
    const float d = l.ext.xmax - b.ext.xmax;
    if (std::fabs(d) <= kTol) {
      if (strictoverlap(l.ext, b.ext) && l.area > b.area) best = order[k];
    } else if (d > 0.0f) {
      best = order[k];
    }
  }
  return best;
}

}  // namespace

bool loopinsideloop(zholesec* a, zholesec* b) {
  if (a == nullptr || b == nullptr || a->items == nullptr) return false;
  zsize_tag ea, eb;
  loopextent(a, &ea);
  loopextent(b, &eb);
  if (!within(ea, eb)) return false;
  return loopinsidewithin(a, b);
}

bool loopinsidewithin(zholesec* a, zholesec* b) {
  if (a->items == nullptr) return false;
  const zcoord_tag first = itemstartpoint(a->items);
  const int16_t s = pointinloop(&first, b->tree, kTol);
  if (s == 2 || s == 3) return false;
  if (a->tree == nullptr) buildlooptree(&a->items, &a->tree);
  zcoord_tag r{};
  zitem* ritem = nullptr;
  float rparam = 0.0f;
  if (!rightmostpoint(a->tree, &r, &ritem, &rparam)) return false;
  const int16_t right = pointinloop(&r, b->tree, kTol);
  if (right == 1) return true;
  if (right == 2 || right == 3) return false;
  if (s == 1) return true;
  for (const zitem* it = a->items; it != nullptr; it = it->next) {
    zcoord_tag e;
    itemendpt(it, &e);
    const int16_t t = pointinloop(&e, b->tree, kTol);
    if (t != 0) return t == 1;
  }
  return false;
}

zholesec* findoutermost(zholesec* list) {
  zholesec* best = nullptr;
  zsize_tag be{};
  float barea = 0.0f;
  for (zholesec* r = list; r != nullptr; r = r->next) {
    zsize_tag e;
    loopextent(r, &e);
    const float area = calcchainarea(r->items);
    if (best == nullptr) {
      best = r;
    } else {
      const float d = e.xmax - be.xmax;
      if (std::fabs(d) <= kTol) {
        if (!(strictoverlap(e, be) && area > barea)) continue;
      } else if (d < 0.0f) {
        continue;
      }
      best = r;
    }
    be = e;
    barea = area;
  }
  return best;
}

void nestloops(int bridge, zholesec** list, int16_t* counter) { nestloopsknown(bridge, list, counter, nullptr, nullptr); }

void nestloopsknown(int bridge, zholesec** list, int16_t* counter, const float* areas, const zsize_tag* extents) {
  std::vector<zentry> e;
  for (zholesec* r = *list; r != nullptr;) {
    zholesec* next = r->next;
    const size_t k = e.size();
    if (r->tree == nullptr) buildlooptree(&r->items, &r->tree);
    const float area = areas != nullptr ? areas[k] : calcchainarea(r->items);
    r->cls = static_cast<int16_t>(area >= 0.0f ? 1 : 2);
    zentry z{r, {}, area, static_cast<long>(k), true};
    if (extents != nullptr) z.ext = extents[k];
    else loopextent(r, &z.ext);
    e.push_back(z);
    r->next = nullptr;
    r = next;
  }
  std::vector<zsize_tag> boxes;
  for (const zentry& z : e) boxes.push_back(z.ext);
  zextentgrid grid(boxes);
  std::vector<float> xmax(e.size());
  for (size_t i = 0; i < e.size(); ++i) xmax[i] = e[i].ext.xmax;
  zxorder byx(xmax);
  long nextseq = static_cast<long>(e.size());
  zholesec* front = nullptr;     // outer loops of the plain mode, newest first
  zholesec* holestail = nullptr;
  zholesec* holeshead = nullptr;
  zholesec* result = nullptr;    // the bridged mode's groups
  zholesec** resulttail = &result;
  std::vector<int> cand;
  std::vector<size_t> inner, deeper, holes, cluster, byy, found;
  std::vector<uint8_t> ininner(e.size(), 0);
  // Members of a settled top cluster by place in the list (see below).
  zsteady steady(e.size());
  while (!byx.empty() && msgok()) {
    // The top cluster of x-maxima decides among its members in list order.
    size_t o = 0;
    if (!steady.empty(e)) {
      o = steady.front();
    } else {
      cluster.clear();
      float last = 0.0f;
      for (size_t at = byx.from(0); at != byx.end(); at = byx.from(at + 1)) {
        const size_t k = byx.at(at);
        const float x = std::isnan(e[k].ext.xmax) ? -INFINITY : e[k].ext.xmax;
        if (!cluster.empty() && x < last - kTol) break;
        cluster.push_back(k);
        last = x;
      }
      std::sort(cluster.begin(), cluster.end(), [&](size_t a, size_t b) { return e[a].seq < e[b].seq; });
      o = pickoutermost(e, cluster);
      // A cluster whose x-maxima all lie within the tolerance of one another
      // and whose extents do not overlap always yields its first member in
      // list order; it stays such a cluster while members leave, so later
      // passes take the first of what is left without scanning it again.
      if (cluster.size() >= 8) {
        float lo = 1e30f, hi = -1e30f;
        for (size_t k : cluster) {
          lo = std::min(lo, e[k].ext.xmax);
          hi = std::max(hi, e[k].ext.xmax);
        }
        byy = cluster;
        std::sort(byy.begin(), byy.end(), [&](size_t a, size_t b) { return e[a].ext.ymin < e[b].ext.ymin; });
        bool apart = hi - lo <= kTol;
        float reach = -1e30f;
        for (size_t k : byy) {
          if (e[k].ext.ymin < reach) apart = false;
          reach = std::max(reach, e[k].ext.ymax);
        }
        if (apart && o == cluster.front())
          for (size_t k : cluster) steady.push(e[k].seq, k);
      }
    }
    zentry& outer = e[o];
    byx.remove(o);
    steady.erase(o);
    outer.alive = false;
    grid.remove(static_cast<int>(o));
    // Loops inside it, in list order.
    inner.clear();
    grid.query(outer.ext, &cand);
    found.clear();
    for (int id : cand) {
      const size_t k = static_cast<size_t>(id);
      if (e[k].alive && within(e[k].ext, outer.ext)) found.push_back(k);
    }
    std::sort(found.begin(), found.end(), [&](size_t a, size_t b) { return e[a].seq < e[b].seq; });
    for (size_t k : found)
      if (loopinsidewithin(e[k].rec, outer.rec)) inner.push_back(k);
    for (size_t k : inner) ininner[k] = 1;
    deeper.clear();
    holes.clear();
    const int16_t on = outer.rec->nesting;
    for (size_t k : inner) {
      const int16_t ln = e[k].rec->nesting;
      bool down = ln > 0 && on > 0 && ln != on;
      if (!down) {
        grid.query(e[k].ext, &cand);
        for (int id : cand) {
          const size_t m = static_cast<size_t>(id);
          if (m == k || !ininner[m] || !within(e[k].ext, e[m].ext)) continue;
          if (loopinsidewithin(e[k].rec, e[m].rec)) {
            down = true;
            break;
          }
        }
      }
      (down ? deeper : holes).push_back(k);
    }
    for (size_t k : inner) ininner[k] = 0;
    auto deepen = [&](size_t k) {
      if (*counter < 32767) ++*counter;
      e[k].rec->depth = static_cast<int32_t>(*counter) * 1000;
    };
    for (size_t k : holes) deepen(k);
    for (size_t k : deeper) deepen(k);
    for (size_t k : holes) {
      byx.remove(k);
      steady.erase(k);
      e[k].alive = false;
      grid.remove(static_cast<int>(k));
    }
    // Deeper loops go back to the end of the list.
    for (size_t k : deeper) {
      if (steady.erase(k)) steady.push(nextseq, k);
      e[k].seq = nextseq++;
    }
    if (bridge == kNestGrouped) {
      // The group goes to the front: outer loop, then its holes.
      if (outer.rec->cls == 2) reverseloop(outer.rec);
      zholesec* tail = outer.rec;
      for (size_t k : holes) {
        zholesec* h = e[k].rec;
        if (h->cls == 1) reverseloop(h);
        h->nesting = static_cast<int16_t>(h->nesting % 1000);
        tail->next = h;
        tail = h;
      }
      tail->next = front;
      front = outer.rec;
    } else if (bridge == 0) {
      if (outer.rec->cls == 2) reverseloop(outer.rec);
      outer.rec->next = front;
      front = outer.rec;
      for (size_t k : holes) {
        zholesec* h = e[k].rec;
        if (h->cls == 1) reverseloop(h);
        if (holestail == nullptr) holeshead = h;
        else holestail->next = h;
        holestail = h;
      }
    } else {
      zholesec* hl = nullptr;
      zholesec** ht = &hl;
      for (size_t k : holes) {
        *ht = e[k].rec;
        ht = &e[k].rec->next;
      }
      *ht = nullptr;
      // Handing over the end of the result so far keeps the appends linear.
      connectholes(outer.rec, hl, resulttail);
      while (*resulttail != nullptr) resulttail = &(*resulttail)->next;
    }
  }
  // Loops left by a failure keep their places after the sorted ones.
  std::vector<size_t> left;
  for (size_t at = byx.from(0); at != byx.end(); at = byx.from(at + 1)) left.push_back(byx.at(at));
  std::sort(left.begin(), left.end(), [&](size_t a, size_t b) { return e[a].seq < e[b].seq; });
  zholesec* head = nullptr;
  zholesec** tail = &head;
  if (bridge == 0 || bridge == kNestGrouped) {
    *tail = front;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = holeshead;
    while (*tail != nullptr) tail = &(*tail)->next;
  } else if (result != nullptr) {
    // The end of the groups is known.
    *tail = result;
    tail = resulttail;
  }
  for (size_t k : left) {
    *tail = e[k].rec;
    tail = &e[k].rec->next;
  }
  *tail = nullptr;
  *list = head;
}
