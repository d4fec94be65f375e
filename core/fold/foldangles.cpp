#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/fold/closurepanels.h"
#include "core/fold/closures.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/bendpose.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/linkrecords.h"
#include "core/fold/rangefault.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "korvid/crashlog.h"
#include "korvid/context.h"

namespace {

constexpr float kPif = 3.14159265f;
constexpr float kDegree = 0.01745329f;
constexpr int kMaxDesigns = 200;


float halveangle(float a) { return a > 0 ? (a - kPif) / 2 + kPif : (a + kPif) / 2 - kPif; }

void markmoved(zfold* f) {
  if (f->firstface != nullptr) f->firstface->reached = 1;
  if (f->secondface != nullptr) f->secondface->reached = 1;
  if (f->bend != nullptr) f->bend->changed = 1;
}

// A fold named by a link entry can take a second entry: the array grows.
[[gnu::noinline]] void growentries(zfoldsolution* s) {
  const int32_t cap = std::max(64, s->capentries * 2);
  limitcheck(cap > s->capentries, "getfolda");
  void* p = std::realloc(s->entries, sizeof(zfoldangleentry) * static_cast<size_t>(cap));
  limitcheck(p != nullptr, "getfolda");
  s->entries = static_cast<zfoldangleentry*>(p);
  s->capentries = cap;
}

// Inline: a drag step takes an entry for every fold of a joint it reaches.
[[gnu::always_inline]] inline int32_t addentry(zfoldsolution* s, zfold* fold, zfolddesign* design, int16_t status,
                                               float angle) {
  if (s->nentries >= s->capentries) growentries(s);
  zfoldangleentry& e = s->entries[s->nentries];
  e = zfoldangleentry{};
  e.fold = fold;
  e.design = design;
  e.status = status;
  e.angle = angle;
  return ++s->nentries;
}

// A new pass number for the scratch marks of the folds.
uint32_t nextstamp() {
  static uint32_t stamp = 0;
  if (++stamp == 0) ++stamp;
  return stamp;
}

// One place of a fold's list of joints: the joint, the fold's place in it,
// the next place of the same fold (-1 at the end) and, kept in the list's
// first place only, the list's last place.
struct zjointplace {
  zfoldjoint* joint;
  int32_t pos;
  int32_t next;
  int32_t tail;
};

std::vector<zjointplace>& scratchjoints() {
  static std::vector<zjointplace> v;
  return v;
}
std::vector<int32_t>& scratchchain() {
  static std::vector<int32_t> v;
  return v;
}

// Lookups of one propagation: the joints that list each fold, the state of
// each joint and the entries of each fold (the first through the fold's
// scratch marks, further ones chained).
struct zjointspan {
  struct iterator {
    const zjointplace* places;
    int32_t k;
    std::pair<zfoldjoint*, int> operator*() const { return {places[k].joint, places[k].pos}; }
    iterator& operator++() {
      k = places[k].next;
      return *this;
    }
    bool operator!=(const iterator& o) const { return k != o.k; }
  };
  const zjointplace* places;
  int32_t first;
  iterator begin() const { return {places, first}; }
  iterator end() const { return {places, -1}; }
};

struct zpropindex {
  // The joints of each fold as a list through one array, in the order the
  // walk of the joints meets them: a fold marked with this pass's joint
  // stamp lists jointcount joints from place jointfirst.
  // Scratch kept from pass to pass (a drag allocates nothing for them):
  // the places of the lists and, per entry, the next entry of the same
  // fold + 1 (a place is read only once this pass has written it).
  std::vector<zjointplace>& joints = scratchjoints();
  std::vector<int32_t>& chain = scratchchain();
  zfolddesign* const* designs;
  int count;
  uint32_t stamp;
  // Counted on the index's first walk of the joints, which the pass needs
  // before it starts: the joints of the designs and whether one is a
  // gusset's; and for the applying, whether each design has a joint of
  // folds at a point.
  int njoints = 0;
  bool gusset = false;
  std::vector<std::pair<const zfolddesign*, bool>>* pointdesigns = nullptr;

  bool hasjoints(const zfold* f) const { return f->jointstamp == stamp && f->jointcount > 0; }
  zjointspan jointsof(const zfold* f) const { return {joints.data(), hasjoints(f) ? f->jointfirst : -1}; }
  // A joint's state in this pass, or -1.
  int32_t stateindex(const zfoldjoint* j) const { return j->statestamp == stamp ? j->state : -1; }
  // The last joint of kind 4 or 5 that lists the fold.
  zfoldjoint* pairjointof(const zfold* f) const {
    zfoldjoint* found = nullptr;
    for (const auto& [joint, pos] : jointsof(f))
      if (joint->kind == 4 || joint->kind == 5) found = joint;
    return found;
  }

  zpropindex(zfolddesign* const* d, int n, std::vector<std::pair<const zfolddesign*, bool>>* points)
      : designs(d), count(n), stamp(nextstamp()), pointdesigns(points) {
    // One walk of the joints: a fold's list grows at its end as the walk
    // meets the fold in another joint; a fold listed twice by one joint is
    // listed once, at its last place in the joint.
    // The array keeps its room: places past the last one written are not
    // read.
    int32_t used = 0;
    for (int k = 0; k < count; ++k) {
      bool point = false;
      for (zfoldjoint* j = designs[k]->joints; j != nullptr; j = j->next) {
        ++njoints;
        gusset = gusset || j->kind == 5;
        point = point || (j->kind >= 6 && j->kind <= 8);
        const int nf = std::min(j->nfolds, kJointFolds);
        if (used + nf > static_cast<int32_t>(joints.size()))
          joints.resize(std::max<size_t>(64, 2 * joints.size() + static_cast<size_t>(nf)));
        for (int i = 0; i < nf; ++i) {
          zfold* f = j->folds[i];
          if (f->jointstamp != stamp) {
            f->jointstamp = stamp;
            f->jointcount = 1;
            f->jointfirst = used;
            f->jointlast = j;
            joints[static_cast<size_t>(used)] = {j, i, -1, used};
            ++used;
            continue;
          }
          zjointplace& head = joints[static_cast<size_t>(f->jointfirst)];
          if (f->jointlast == j) {
            joints[static_cast<size_t>(head.tail)].pos = i;
            continue;
          }
          ++f->jointcount;
          f->jointlast = j;
          joints[static_cast<size_t>(head.tail)].next = used;
          head.tail = used;
          joints[static_cast<size_t>(used)] = {j, i, -1, used};
          ++used;
        }
      }
      if (pointdesigns != nullptr) pointdesigns->emplace_back(designs[k], point);
    }
  }
  void noteentry(zfoldsolution* s, int32_t e) {
    zfold* f = s->entries[e - 1].fold;
    if (chain.size() < static_cast<size_t>(e)) chain.resize(std::max<size_t>(static_cast<size_t>(e), 2 * chain.size()), 0);
    chain[static_cast<size_t>(e - 1)] = 0;
    if (f->stamp != stamp) {
      f->stamp = stamp;
      f->entry = e;
      return;
    }
    int32_t k = f->entry;
    while (chain[static_cast<size_t>(k - 1)] != 0) k = chain[static_cast<size_t>(k - 1)];
    chain[static_cast<size_t>(k - 1)] = e;
  }
  int32_t findentry(const zfoldsolution* s, const zfold* f, const zfolddesign* design) const {
    if (f->stamp != stamp) return 0;
    for (int32_t k = f->entry; k != 0; k = chain[static_cast<size_t>(k - 1)])
      if (s->entries[k - 1].design == design) return k;
    return 0;
  }
  // A fold's angle handed on to the other folds of the same-angle joints
  // (kind 3) of the design that list it. The index holds those joints when
  // it was built from that design alone; the design's joints are walked
  // otherwise.
  void spreadangle(zfolddesign* design, zfold* fold) const {
    if (design == nullptr || fold == nullptr) return;
    if (count != 1 || designs[0] != design || !hasjoints(fold)) {
      spreadjointangle(design, fold);
      return;
    }
    for (const auto& [joint, pos] : jointsof(fold)) {
      if (joint->kind != 3) continue;
      for (int k = 0; k < joint->nfolds && k < kJointFolds; ++k) {
        zfold* other = joint->folds[k];
        if (other == nullptr || other == fold) continue;
        other->angle = fold->angle;
        other->linkedangle = 1;
        other->selmark = 1;
      }
    }
  }
  // The last listed design that holds the fold; with one design, the
  // design its joints came from.
  zfolddesign* owner(const zfold* fold) const {
    if (count == 1) return designs[0];
    zfolddesign* found = nullptr;
    for (int k = 0; k < count; ++k)
      for (const zfold* f = designs[k]->foldlist; f != nullptr; f = f->masterlink)
        if (f == fold) {
          found = designs[k];
          break;
        }
    return found;
  }
};

// The selected folds of a group in a drag step that sets the folds no
// joint of the pass (stamp) lists as it walks: each such fold marked with
// its faces and bend, its angle before kept in the solution's left list and
// the angle set; a prepared design is noted as touched when an angle
// changes. The folds that a joint lists are handed back in selection order
// (joined) for the caller to take their entries: nothing either kind writes
// is read by the other, and a failure on the way marks every left fold and
// puts back every recorded angle whatever the order. Answers the number of
// folds met. Kept out of line so that the walk keeps what it needs in
// registers.
[[gnu::noinline]] int setleftgroup(zselnode3d* n, uint32_t stamp, float radians, float reversed, zfolddesign* design,
                                   bool prepared, zfoldsolution* s, std::vector<zfold*>* joined) {
  zleftangles& left = s->left;
  zleftangle* out = left.room.data() + left.count;
  zleftangle* end = left.room.data() + left.room.size();
  int count = 0;
  for (; n != nullptr; n = n->chain) {
    zfold* f = n->fold;
    if (f == nullptr) continue;
    ++count;
    // The nodes of a selection made fold by fold lie in memory in chain
    // order: the node eight places on is asked for ahead, so the walk
    // need not wait on each node before it can ask for its fold.
    prefetchahead(n, 8);
    if (f->jointstamp == stamp && f->jointcount > 0) {
      joined->push_back(f);
      continue;
    }
    const float a = f->reversedangle != 0 ? reversed : radians;
    f->selmark = 1;
    markmoved(f);
    if (prepared && (s->touched.empty() || s->touched.back() != design) &&
        (std::fabs(f->angle - a) > 1e-5f || (std::fabs(a) < 1e-5f && std::fabs(f->angle - a) > 1e-7f)))
      s->touched.push_back(design);
    if (out == end) {
      left.count = static_cast<size_t>(out - left.room.data());
      left.room.resize(left.room.empty() ? 64 : 2 * left.room.size());
      out = left.room.data() + left.count;
      end = left.room.data() + left.room.size();
    }
    *out++ = {f, f->angle};
    f->angle = a;
  }
  left.count = static_cast<size_t>(out - left.room.data());
  return count;
}

[[gnu::always_inline]] inline zjointstate* stateof(zfoldsolution* s, zpropindex* x, zfoldjoint* j, bool make) {
  const int32_t known = x->stateindex(j);
  if (known >= 0) return &s->states[known];
  if (!make) return nullptr;
  if (s->nstates < 0 || s->nstates >= s->capstates) indexcheck(s->nstates, s->capstates, "jointstate");
  j->statestamp = x->stamp;
  j->state = s->nstates;
  zjointstate& st = s->states[s->nstates++];
  st = zjointstate{};
  st.joint = j;
  return &st;
}

[[gnu::always_inline]] inline void registerangleentry(zpropindex* x, int32_t entry, zfoldsolution* s) {
  for (const auto& [joint, pos] : x->jointsof(s->entries[entry - 1].fold)) stateof(s, x, joint, true)->slots[pos] = entry;
}

[[gnu::always_inline]] inline int32_t fetchangleentry(zpropindex* x, zfold* fold, zfoldsolution* s) {
  zfolddesign* owner = x->owner(fold);
  if (const int32_t known = x->findentry(s, fold, owner)) return known;
  zlinkentry* link = owner != nullptr ? findlinkentry(owner, fold) : nullptr;
  const int32_t e = addentry(s, fold, link != nullptr && link->design != nullptr ? link->design : owner, 0, fold->angle);
  s->entries[e - 1].link = link;
  x->noteentry(s, e);
  registerangleentry(x, e, s);
  return e;
}

int kindrank(const zfoldjoint* j) {
  static const int table[9] = {9, 4, 5, 8, 7, 6, 0, 1, 2};
  if (j->kind == 8 && j->variant != 0) return 3;
  return j->kind >= 0 && j->kind <= 8 ? table[j->kind] : 0;
}

// The states waiting to be solved: the highest rank first (a rank is 0 to
// 99), of one rank the lowest state first. A rank's states are kept in
// order from a head, pushed mostly in rising order (a pass looks at its new
// states in turn), so that taking the next one needs no sifting.
class zrankqueue {
 public:
  void clear() {
    for (int r = 0; r <= used_; ++r) {
      ranks_[r].clear();
      heads_[r] = 0;
    }
    used_ = top_ = -1;
  }
  [[gnu::always_inline]] void push(int rank, int k) {
    std::vector<int>& v = ranks_[rank];
    if (heads_[rank] == v.size() || v.back() <= k) v.push_back(k);
    else v.insert(std::upper_bound(v.begin() + static_cast<std::ptrdiff_t>(heads_[rank]), v.end(), k), k);
    used_ = std::max(used_, rank);
    top_ = std::max(top_, rank);
  }
  // The next state and its rank; false when none waits.
  bool pop(int* rank, int* k) {
    for (; top_ >= 0; --top_)
      if (heads_[top_] < ranks_[top_].size()) {
        *rank = top_;
        *k = ranks_[top_][heads_[top_]++];
        return true;
      }
    return false;
  }

 private:
  std::vector<int> ranks_[100];
  size_t heads_[100] = {};
  int used_ = -1;
  int top_ = -1;
};

int16_t slotstatus(const zjointstate& st, const zfoldsolution* s, int i) {
  return st.slots[i] == 0 ? 0 : s->entries[st.slots[i] - 1].status;
}

void solvesameanglejoint(const zjointstate& st, const zfoldsolution* s, float* angles) {
  const int n = st.joint->nfolds;
  int source = -1, best = -1;
  bool unknown = false;
  for (int i = 0; i < n; ++i) {
    angles[i] = s->entries[st.slots[i] - 1].angle;
    const int16_t status = std::min<int16_t>(slotstatus(st, s, i), 2);
    unknown = unknown || status == 0;
    if (status > best) {
      best = status;
      source = i;
    }
  }
  if (!unknown || source < 0) return;
  for (int i = 0; i < n; ++i)
    if (i != source && slotstatus(st, s, i) <= 2) angles[i] = angles[source];
}

void solvecrossjoint(const zjointstate& st, const zfoldsolution* s, float* angles) {
  const int n = st.joint->nfolds;
  for (int i = 0; i < n; ++i) angles[i] = s->entries[st.slots[i] - 1].angle;
  bool set[4] = {false, false, false, false};
  for (int i = 0; i < n && i < 4; ++i) {
    if (slotstatus(st, s, i) == 0 || set[i]) continue;
    const int partner = i ^ 1;
    if (partner < n && !set[partner]) {
      angles[partner] = angles[i];
      set[partner] = true;
      set[i] = true;
    }
  }
}

}  // namespace

namespace {

int solvegussetjoint(zdoc_tag* doc, zfolddesign* design, const zjointstate& st, const zfoldsolution* s, float* angles) {
  float a0 = s->entries[st.slots[0] - 1].angle;
  int d = 0;
  for (int i = 0; i < 3; ++i) d += slotstatus(st, s, i) != 0 ? 1 : 0;
  if (d == 0 || d == 3) return 0;
  float e;
  const bool side = slotstatus(st, s, 1) != 0 || slotstatus(st, s, 2) != 0;
  if (side) {
    e = s->entries[st.slots[slotstatus(st, s, 2) != 0 ? 2 : 1] - 1].angle;
    a0 = 2 * e - kPif;
    if (a0 < -kPif) a0 += 2 * kPif;
  } else {
    e = a0 > 0 ? (a0 - kPif) / 2 + kPif : (a0 + kPif) / 2 - kPif;
  }
  zfoldjoint* j = st.joint;
  if (j->folds[0]->selmark != 0) j->folds[1]->selmark = j->folds[2]->selmark = 1;
  if (std::fabs(a0) < 3 && std::fabs(e) < 3) {
    // A bend transform that fails stays recorded as a fold failure; the
    // measured angles are used all the same.
    const float g = bendfoldangle(doc, design, e, j->folds[1], j);
    const float h = bendfoldangle(doc, design, e, j->folds[2], j);
    if (side) {
      a0 = g + h - kPif;
      if (a0 < -kPif) a0 += 2 * kPif;
      angles[0] = a0;
      angles[1] = angles[2] = e;
    } else {
      angles[0] = a0;
      angles[1] = j->folds[1]->angle = 2 * e - g;
      angles[2] = j->folds[2]->angle = 2 * e - h;
    }
    return 1;
  }
  angles[0] = a0;
  angles[1] = angles[2] = e;
  return 1;
}

void limitbentslot(zfold* const* folds, const float* widths, float* slot) {
  int k = -1;
  float least = 1000.0f;
  for (int i = 0; i < 4; ++i)
    if (folds[i]->shape == 2 && std::fabs(slot[i]) < least) {
      least = std::fabs(slot[i]);
      k = i;
    }
  if (k < 0 || least >= 0.78539807f) return;
  const float clamped = slot[k] < 0 ? -0.78539807f : 0.78539807f;
  float w[4], out[3];
  for (int i = 0; i < 4; ++i) w[i] = widths[(k + i) % 4];
  solvequadlinkage(clamped, w, out);
  slot[k] = clamped;
  for (int i = 1; i < 4; ++i) slot[(k + i) % 4] = out[i - 1];
}

// The tube's design: the first with the largest diagonal of its outline
// extent; one that is excluded or has no width counts as 0.
zfolddesign* largestdesign(zfolddesign* const* designs, int count) {
  if (count == 1) return designs[0];
  zfolddesign* best = nullptr;
  float most = -1.0f;
  for (int i = 0; i < count; ++i) {
    const zfolddesign* d = designs[i];
    float size = 0.0f;
    if (d != nullptr && d->invisible == 0) {
      const zfolddesign* master = d->masterp != nullptr ? d->masterp : d;
      zsize_tag all{1e11f, -1e11f, 1e11f, -1e11f};
      for (const zfoldface* g = master->facelist; g != nullptr; g = g->next) {
        zsize_tag e{};
        itemlistextent(g->outlineitems, &e);
        all.xmin = std::min(all.xmin, e.xmin);
        all.xmax = std::max(all.xmax, e.xmax);
        all.ymin = std::min(all.ymin, e.ymin);
        all.ymax = std::max(all.ymax, e.ymax);
      }
      if (all.xmax > all.xmin) size = std::hypot(all.xmax - all.xmin, all.ymax - all.ymin);
    }
    if (size > most) {
      most = size;
      best = designs[i];
    }
  }
  return best;
}

// The distinct designs of the state's four entries, the largest first, the
// others in the order the slots name them: the closure places the others
// from the first. Returns their number.
int tubedesigns(const zjointstate& st, const zfoldsolution* s, zfolddesign** designs) {
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    zfolddesign* d = s->entries[st.slots[i] - 1].design;
    bool listed = d == nullptr;
    for (int k = 0; k < count && !listed; ++k) listed = designs[k] == d;
    if (!listed) designs[count++] = d;
  }
  if (count == 0) return 0;
  zfolddesign* largest = largestdesign(designs, count);
  for (int k = 0; k < count; ++k)
    if (designs[k] == largest) {
      for (int i = k; i > 0; --i) designs[i] = designs[i - 1];
      designs[0] = largest;
      break;
    }
  return count;
}

// A ring's angles from its widths and the frame's angle of slot 0: mode 1
// starts from a right angle, and between two opposite panels about as wide
// meets them halfway. Answers that partner slot, or -1.
int ringangles(int mode, const zfolddesign* design, zfold* const* folds, const float* w, float* slot) {
  int partner = -1;
  if (mode == 1) {
    const float d13 = std::fabs(w[1] - w[3]), d02 = std::fabs(w[2] - w[0]);
    const bool one = d13 < d02;
    const float dmin = one ? d13 : d02, sum = one ? w[1] + w[3] : w[0] + w[2];
    slot[0] = 1.5707964f;
    const float caliper = design != nullptr ? design->caliper() : 0.0f;
    if (dmin <= 2 * caliper + 0.02f * sum) partner = one ? 1 : 3;
  }
  float out[3];
  solvequadlinkage(slot[0], w, out);
  for (int i = 1; i < 4; ++i) slot[i] = out[i - 1];
  limitbentslot(folds, w, slot);
  if (partner >= 0) {
    slot[0] = (slot[0] + slot[partner]) / 2;
    solvequadlinkage(slot[0], w, out);
    for (int i = 1; i < 4; ++i) slot[i] = out[i - 1];
  }
  return partner;
}

int solvetubejoint(zdoc_tag* doc, const zpropindex* x, zfoldsolution* s, int mode, const zjointstate& st, float* angles) {
  zfoldjoint* j = st.joint;
  // The angles tried on the way (the closure across linked designs poses
  // the folds) never outlive the solve: every fold gets its own back, and
  // the kind-3 joints holding it follow it again.
  const int nf = std::clamp(j->nfolds, 0, kJointFolds);
  float saved[kJointFolds] = {};
  for (int i = 0; i < nf; ++i) saved[i] = j->folds[i] != nullptr ? j->folds[i]->angle : 0.0f;
  zfolddesign* design = nullptr;
  auto restore = [&](int r) {
    for (int i = 0; i < nf; ++i) {
      if (j->folds[i] == nullptr) continue;
      j->folds[i]->angle = saved[i];
      x->spreadangle(design, j->folds[i]);
    }
    return r;
  };
  zfolddesign* designs[4];
  int count = 1;
  zfolddesign* first = s->entries[st.slots[0] - 1].design;
  if (first != nullptr && first->links == nullptr) {
    // A design without links holds every fold of its joints: it is the
    // tube's one design (as the two calls below would find).
    for (int t = 0; t < 4; ++t) s->entries[st.slots[t] - 1].design = first;
    designs[0] = first;
  } else {
    assignslotdesigns(first, s, st);
    count = tubedesigns(st, s, designs);
  }
  design = count > 0 ? designs[0] : nullptr;
  int start = 0, best = 0;
  for (int i = 0; i < 4; ++i) {
    const int status = std::min<int>(slotstatus(st, s, i), 2);
    if (status > best) {
      best = status;
      start = i;
    }
  }
  int glued = 0;
  for (int i = 0; i < 4; ++i) glued += s->entries[st.slots[i] - 1].link != nullptr ? 1 : 0;
  if (glued == 4) return restore(0);
  // The pair joints of one design are those the index knows.
  zfoldjoint* pairs[4];
  for (int i = 0; i < 4; ++i) pairs[i] = count == 1 ? x->pairjointof(s->entries[st.slots[i] - 1].fold) : nullptr;
  zfold* folds[4];
  const zfoldjoint* slotpairs[4];
  int16_t conventions[4];
  float slot[4], w[4];
  // What the solve reads of the frame's first four slots, whole or in brief.
  auto take = [&](const auto* frame) {
    for (int i = 0; i < 4; ++i) {
      folds[i] = frame[i].fold;
      w[i] = frame[i].width;
      slot[i] = frame[i].angle;
      slotpairs[i] = frame[i].pair;
      conventions[i] = frame[i].convention;
    }
  };
  if (glued == 0) {
    // Without links the ring closes in the plane: the frame in brief.
    zfourfoldbrief frame[4];
    buildfourfoldbrief(st, s, start, j->kind, count == 1 ? pairs : nullptr, frame);
    take(frame);
    ringangles(mode, design, folds, w, slot);
  } else {
    zfourfoldslot frame[5];
    zlinkentry* lastlink = nullptr;
    buildfourfoldframe(st, s, nullptr, start, frame, j->kind, &lastlink, count == 1 ? pairs : nullptr);
    take(frame);
    const int partner = ringangles(mode, design, folds, w, slot);
    // Through linked designs the ring closes in 3D.
    int r = closetubejoint(doc, frame, designs, count, slot);
    for (int pass = 0; r == 1 && partner >= 0 && pass < 4; ++pass) {
      const float d = std::fabs(slot[0] - slot[partner]);
      slot[0] = (slot[0] + slot[partner]) / 2;
      r = closetubejoint(doc, frame, designs, count, slot);
      if (d < 0.01f) break;
    }
    if (r != 1) return restore(r);
  }
  for (int i = 0; i < 4; ++i) {
    float a = fourfoldconvention(slot[i], conventions[i]);
    if (slotpairs[i] != nullptr && slotpairs[i]->kind != 5) a = halveangle(a);
    angles[(start + i) % 4] = a;
  }
  return restore(1);
}

}  // namespace

void syncpairjoint(zfoldjoint* joint, zfold* fold) {
  if (joint->kind == 4 && joint->nfolds >= 2) {
    for (int i = 0; i < 2; ++i)
      if (joint->folds[i] != fold) {
        joint->folds[i]->angle = fold->angle;
        joint->folds[i]->angle2 = fold->angle2;
        joint->folds[i]->value3 = fold->value3;
      }
  } else if (joint->kind == 5 && joint->nfolds >= 3) {
    if (joint->folds[0] == fold) {
      joint->folds[1]->angle = joint->folds[2]->angle = halveangle(fold->angle);
    } else {
      const float a = fold->angle;
      joint->folds[0]->angle = a > 0 ? 2 * (a - kPif) + kPif : 2 * (a + kPif) - kPif;
      joint->folds[1]->angle = joint->folds[2]->angle = a;
    }
  }
}

namespace {

void quadlinkage(float theta, const float widths[4], float out[3]);

// The linkage's last answers by their inputs' bits: a drag solves every
// tube again at every step, most of them from the same panel widths and
// start angle.
struct zlinkagememo {
  uint32_t in[5] = {};
  float out[3] = {};
  bool set = false;
};

}  // namespace

void solvequadlinkage(float theta, const float widths[4], float out[3]) {
  static zlinkagememo memos[256];
  uint32_t in[5];
  std::memcpy(in, &theta, sizeof(float));
  std::memcpy(in + 1, widths, 4 * sizeof(float));
  uint32_t h = 2166136261u;
  for (uint32_t v : in) h = (h ^ v) * 16777619u;
  zlinkagememo& m = memos[(h ^ (h >> 16)) & 255u];
  if (m.set && std::memcmp(m.in, in, sizeof in) == 0) {
    std::memcpy(out, m.out, sizeof m.out);
    return;
  }
  quadlinkage(theta, widths, out);
  std::memcpy(m.in, in, sizeof in);
  std::memcpy(m.out, out, sizeof m.out);
  m.set = true;
}

namespace {

void quadlinkage(float theta, const float widths[4], float out[3]) {
  // The triangle sums are taken in double so that a right angle comes out
  // right to the float's last digit.
  const double l0 = widths[0], l1 = widths[1], l2 = widths[2], l3 = widths[3], t = theta;
  const double d2 = (l0 * std::sin(t)) * (l0 * std::sin(t)) + (l3 - l0 * std::cos(t)) * (l3 - l0 * std::cos(t));
  const double e = std::sqrt(d2);
  if (!(e >= 0.01)) {
    out[0] = out[1] = out[2] = 1.5707964f;
    return;
  }
  auto acs = [](double num, double den) {
    const double c = den != 0.0 ? num / den : 1.0;
    if (!(c > -1.0)) return 3.14159265358979323846;
    if (c >= 1.0) return 0.0;
    return std::acos(c);
  };
  const double a4 = acs(l2 * l2 + d2 - l1 * l1, 2 * l2 * e);
  const double a3 = acs(l1 * l1 + d2 - l2 * l2, 2 * l1 * e);
  const double a2 = acs(l3 * l3 + d2 - l0 * l0, 2 * l3 * e);
  const double a1 = acs(l0 * l0 + d2 - l3 * l3, 2 * l0 * e);
  out[0] = static_cast<float>(a1 + a3);
  out[1] = static_cast<float>(3.14159265358979323846 - a4 - a3);
  out[2] = static_cast<float>(a2 + a4);
  if (theta < 0)
    for (int i = 0; i < 3; ++i) out[i] = -out[i];
}

}  // namespace

void freefoldsolution(zfoldsolution* s) {
  std::free(s->states);
  std::free(s->entries);
  // The lists keep their room for the next use.
  auto left = std::move(s->left);
  auto touched = std::move(s->touched);
  auto others = std::move(s->others);
  auto pointdesigns = std::move(s->pointdesigns);
  *s = zfoldsolution{};
  left.clear();
  touched.clear();
  others.clear();
  pointdesigns.clear();
  s->left = std::move(left);
  s->touched = std::move(touched);
  s->others = std::move(others);
  s->pointdesigns = std::move(pointdesigns);
}

void clearfoldsolution(zfoldsolution* s) {
  zjointstate* states = s->states;
  const int32_t roomstates = s->roomstates;
  zfoldangleentry* entries = s->entries;
  const int32_t capentries = s->capentries;
  auto left = std::move(s->left);
  auto touched = std::move(s->touched);
  auto others = std::move(s->others);
  auto pointdesigns = std::move(s->pointdesigns);
  *s = zfoldsolution{};
  left.clear();
  touched.clear();
  others.clear();
  pointdesigns.clear();
  s->left = std::move(left);
  s->touched = std::move(touched);
  s->others = std::move(others);
  s->pointdesigns = std::move(pointdesigns);
  s->states = states;
  s->roomstates = roomstates;
  s->entries = entries;
  s->capentries = capentries;
}

int propagatefoldangles(zdoc_tag* doc, int mode, float degrees, zfoldsolution* s) {
  const float radians = degrees * kDegree;
  const bool cleared = s->marksclear != 0;
  const bool setleft = s->setleft != 0;
  clearfoldsolution(s);
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* state = doc->foldmodel;
  zfolddesign* designs[kMaxDesigns];
  int count = 0;
  for (zselnode3d* g = state->foldselection; g != nullptr && !cleared; g = g->next) {
    if (g->design == nullptr) continue;
    for (zfold* f = g->design->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  }
  for (zselnode3d* g = state->foldselection; g != nullptr; g = g->next) {
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || designs[i] == g->design;
    if (!listed && g->design != nullptr && count < kMaxDesigns) designs[count++] = g->design;
  }
  const int selecteddesigns = count;
  count = collectlinkeddesigns(designs, count, false, kMaxDesigns);
  // A design's mechanisms start each propagation unposed.
  for (int i = 0; i < count; ++i) resetmechanisms(designs[i]);
  zpropindex index(designs, count, &s->pointdesigns);
  const int joints = index.njoints;
  // Selected folds that no joint lists are left for the angles' applying
  // to mark and set, unless a solver may look at their marks: a gusset's
  // bends and a tube closing through linked designs do.
  bool leave = !index.gusset;
  for (int i = 0; i < count; ++i) leave = leave && designs[i]->links == nullptr;
  if (selecteddesigns == 0 || joints == 0) {
    for (zselnode3d* g = state->foldselection; g != nullptr; g = g->next)
      for (zselnode3d* n = g; n != nullptr; n = n->chain)
        if (n->fold != nullptr) n->fold->selmark = 1;
    clearfoldsolution(s);
    return 0;
  }
  // The states' room is kept from pass to pass (a drag step would otherwise
  // ask for a block the size of the joints at every step); a state is set
  // whole when it is taken, so the room is not cleared.
  s->capstates = joints + 2;
  if (s->roomstates < s->capstates) {
    std::free(s->states);
    s->states = nullptr;
    s->roomstates = 0;
    s->states = static_cast<zjointstate*>(std::calloc(static_cast<size_t>(s->capstates), sizeof(zjointstate)));
    limitcheck(s->states != nullptr, "getfolda");
    s->roomstates = s->capstates;
  }
  // Room for an entry per fold of the designs reached; a fold named by a
  // link entry can take a second one, and the array grows for it.
  int folds = 0;
  for (int i = 0; i < count; ++i) folds += designs[i]->nfolds;
  if (folds > s->capentries) {
    void* p = std::realloc(s->entries, sizeof(zfoldangleentry) * static_cast<size_t>(folds));
    limitcheck(p != nullptr, "getfolda");
    s->entries = static_cast<zfoldangleentry*>(p);
    s->capentries = folds;
  }
  if (leave) s->leftstamp = index.stamp;
  s->leftset = leave && setleft ? 1 : 0;
  // One pass over the selection marks the folds and their faces and takes
  // each selected fold's entry; of several selected folds at one joint only
  // the first drives it.
  zfolddesign* lastdesign = nullptr;
  int selected = 0;
  int kept = 0;
  // Nothing in the walk changes the design's settings or the solution's
  // mode: they are read once a group. A reversed fold takes the opposite
  // angle.
  const bool leftset = s->leftset != 0;
  const float reversed = radians == 0.0f ? -1e-7f : -radians;
  // A selected fold that some joint lists: marked, and its entry taken
  // unless a state of one of its joints (other than a same-angle one)
  // holds it already.
  auto joined = [&](zfolddesign* design, zfold* f, float a) __attribute__((always_inline)) {
    if (leftset) s->others.emplace_back(design, f);
    f->selmark = 1;
    markmoved(f);
    bool taken = false;
    for (const auto& [joint, pos] : index.jointsof(f)) taken = taken || (joint->kind != 3 && index.stateindex(joint) >= 0);
    if (taken) return;
    zlinkentry* link = design != nullptr && design->links != nullptr ? findlinkentry(design, f) : nullptr;
    kept = addentry(s, f, link != nullptr && link->design != nullptr ? link->design : design, 1, a);
    s->entries[kept - 1].link = link;
    index.noteentry(s, kept);
    registerangleentry(&index, kept, s);
  };
  for (zselnode3d* g = state->foldselection; g != nullptr; g = g->next) {
    zfolddesign* const design = g->design;
    const bool mechanisms = design != nullptr && design->mechanisms != nullptr;
    const bool prepared = design != nullptr && design->prepared != 0;
    if (leave && leftset && !mechanisms) {
      // The walk of a drag step after its first, in a design without
      // mechanisms: the same cases as below without the tests that cannot
      // apply, as most selected folds take this way.
      static std::vector<zfold*> joinedfolds;
      joinedfolds.clear();
      const int met = setleftgroup(g, index.stamp, radians, reversed, design, prepared, s, &joinedfolds);
      selected += met;
      if (met > 0) lastdesign = design;
      for (zfold* f : joinedfolds) joined(design, f, f->reversedangle != 0 ? reversed : radians);
      continue;
    }
    for (zselnode3d* n = g; n != nullptr; n = n->chain) {
      zfold* f = n->fold;
      if (f == nullptr) continue;
      // A fold that a mechanism drives is turned by the mechanism only (a
      // design without mechanisms has none to ask).
      if (mechanisms && findmechanism(design, f, nullptr) >= 0 && mechanismfoldrole(design, mode, f) != 0) continue;
      ++selected;
      lastdesign = design;
      const float a = f->reversedangle != 0 ? reversed : radians;
      if (leave && !index.hasjoints(f)) {
        // Marked as every selected fold is; the angle is the applying's to
        // set unless the propagation sets it here.
        f->selmark = 1;
        markmoved(f);
        if (!leftset) continue;
        // Only a prepared design asks whether the angle changed.
        if (prepared && (s->touched.empty() || s->touched.back() != design) &&
            (std::fabs(f->angle - a) > 1e-5f || (std::fabs(a) < 1e-5f && std::fabs(f->angle - a) > 1e-7f)))
          s->touched.push_back(design);
        s->left.push_back({f, f->angle});
        f->angle = a;
        continue;
      }
      joined(design, f, a);
    }
  }
  s->nentries = kept;
  // Whether a state the selection made is of a five-fold joint: asked only
  // when a four-fold joint fails, so it is looked for then.
  const int32_t selectionstates = s->nstates;
  auto haseight = [&] {
    for (int k = 0; k < selectionstates; ++k)
      if (s->states[k].joint->kind == 8) return true;
    return false;
  };
  if (selected == 1 && s->nentries == 1) {
    // A single fold at a four-fold joint goes no further than the joint can.
    for (int k = 0; k < s->nstates; ++k) {
      zfoldjoint* j = s->states[k].joint;
      if ((j->kind != 6 && j->kind != 7) || j->nfolds != 4) continue;
      for (int i = 0; i < 4; ++i)
        if (s->states[k].slots[i] == 0) {
          markmoved(j->folds[i]);
          const int32_t e = fetchangleentry(&index, j->folds[i], s);
          s->states[k].slots[i] = e;
        }
      float angle = s->entries[0].angle, angles[4];
      limitfourfoldangle(doc, s->states[k], s, s->entries[0].fold, &angle, angles);
    }
  }
  // The joint states by rank: a state is evaluated again when an entry of
  // its slots changes; one found without a given or changed slot is done.
  // The states by rank and the rank each state was last pushed with, kept
  // from pass to pass.
  static zrankqueue queue;
  static std::vector<int> pushed;
  queue.clear();
  pushed.clear();
  auto evaluate = [&](int k) __attribute__((always_inline)) {
    zjointstate& st = s->states[k];
    if (st.done != 0) return;
    // One look at the slots gives both whether one is given or changed and
    // the number known, of which the rank is made.
    bool live = false;
    int known = 0;
    for (int i = 0; i < st.joint->nfolds; ++i) {
      const int16_t status = slotstatus(st, s, i);
      live = live || status == 1 || status == 3;
      known += status != 0 ? 1 : 0;
    }
    if (!live) {
      st.done = 1;
      return;
    }
    const int rank = 10 * kindrank(st.joint) + std::min(known, 9);
    // Grown to every state known so far at once: a state not yet pushed
    // reads -1 either way.
    if (static_cast<int>(pushed.size()) <= k) pushed.resize(static_cast<size_t>(std::max(k + 1, s->nstates)), -1);
    if (pushed[static_cast<size_t>(k)] == rank) return;
    pushed[static_cast<size_t>(k)] = rank;
    queue.push(rank, k);
  };
  auto touch = [&](const zfold* fold) __attribute__((always_inline)) {
    for (const auto& [joint, pos] : index.jointsof(fold)) {
      const int32_t st = index.stateindex(joint);
      if (st >= 0) evaluate(st);
    }
  };
  // A state is first looked at in the pass after the one that made it: by
  // then the solve that fetched its fold has given that fold its status.
  int32_t fresh = 0;
  for (int guard = 0;; ++guard) {
    limitcheck(guard <= s->nstates + 1, "propagate");
    for (; fresh < s->nstates; ++fresh) evaluate(fresh);
    int chosen = -1;
    int rank = 0, k = 0;
    while (chosen < 0 && queue.pop(&rank, &k))
      if (s->states[k].done == 0 && pushed[static_cast<size_t>(k)] == rank) chosen = k;
    if (chosen < 0) return 1;
    s->states[chosen].done = 1;
    zfoldjoint* j = s->states[chosen].joint;
    const int n = j->nfolds;
    for (int i = 0; i < n; ++i)
      if (s->states[chosen].slots[i] == 0) {
        markmoved(j->folds[i]);
        const int32_t e = fetchangleentry(&index, j->folds[i], s);
        s->states[chosen].slots[i] = e;
      }
    zjointstate& st = s->states[chosen];
    if (j->kind == 5) {
      int given = 0;
      for (int i = 0; i < 3; ++i) given += slotstatus(st, s, i) == 1 ? 1 : 0;
      if (given == 3) {
        s->entries[st.slots[1] - 1].status = s->entries[st.slots[2] - 1].status = 0;
        touch(j->folds[1]);
        touch(j->folds[2]);
      }
    }
    if (j->kind == 8) {
      int known = 0;
      for (int i = 0; i < n; ++i) known += slotstatus(st, s, i) != 0 ? 1 : 0;
      for (int i = n - 1; i >= 0 && known > 2; --i)
        if (slotstatus(st, s, i) == 1) {
          s->entries[st.slots[i] - 1].status = 0;
          touch(j->folds[i]);
          --known;
        }
    }
    int unknown = 0, firstknown = -1, secondknown = -1;
    for (int i = 0; i < n; ++i) {
      if (slotstatus(st, s, i) == 0) ++unknown;
      else if (firstknown < 0) firstknown = i;
      else if (secondknown < 0) secondknown = i;
    }
    if (unknown == 0) continue;
    // Two folds of one joint that a mechanism couples are posed by it.
    if (n >= 2 && lastdesign != nullptr && mechanismforfold(doc, lastdesign, j->folds[0], j->folds[1])) continue;
    float angles[kJointFolds] = {};
    int r = 0, start = 0;
    // Joints of folds at one point need their own number of folds.
    // A cross joint's pairs copy across whether it holds one pair or two.
    if (((j->kind == 6 || j->kind == 7 || j->kind == 1 || j->kind == 2) && n != 4) ||
        (j->kind == 3 && n != 4 && n != 2) ||
        (j->kind == 8 && n != 5) || (j->kind == 5 && n != 3) || (j->kind == 4 && n != 2))
      return 2;
    switch (j->kind) {
      case 0: solvesameanglejoint(st, s, angles); r = 1; break;
      case 3:
      case 4: solvecrossjoint(st, s, angles); r = 1; break;
      case 1:
      case 2: r = solvetubejoint(doc, &index, s, mode, st, angles); break;
      case 5: r = solvegussetjoint(doc, lastdesign, st, s, angles); break;
      case 6:
      case 7:
        r = solvefourfoldjoint(doc, j->kind, st, s, angles);
        // Beside a five-fold joint a four-fold one that fails is left alone.
        if (r != 1 && haseight()) continue;
        break;
      case 8: {
        const int a = firstknown;
        int b = secondknown;
        if (b < 0) b = a == 0 ? (j->variant == 2 ? 4 : 1) : 0;
        const int gap = std::abs(b - a);
        if (gap == 1 || gap == 4) {
          start = (a + 1) % 5 == b ? a : b;
          r = solvefivefoldadjacent(st, s, start, angles);
        } else {
          start = (a + 2) % 5 == b ? a : b;
          r = solvefivefoldapart(st, s, start, angles);
        }
        break;
      }
      default:
        r = 0;
        break;
    }
    if (r != 1) return 2;
    // The slots from the start on, round the joint (start is below n).
    for (int m = 0, t = start; m < n; ++m, t = t + 1 == n ? 0 : t + 1) {
      zfoldangleentry& e = s->entries[st.slots[t] - 1];
      if (e.status == 3 && mode != 1) continue;
      if (!std::isfinite(angles[m])) return 2;
      const bool changed = mode == 1 || std::fabs(angles[m] - e.fold->angle) > 5e-5f;
      e.angle = angles[m];
      if (mode == 1 && e.design != nullptr)
        if (zfoldjoint* pair = findfoldjoint(e.design, e.fold)) {
          e.fold->angle = angles[m];
          syncpairjoint(pair, e.fold);
        }
      e.status = changed ? 3 : 2;
    }
    for (int m = 0; m < n; ++m) touch(j->folds[m]);
  }
}

// ---- the fold selection

void clearfoldsel(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  freesellist(&doc->foldmodel->foldselection);
}

int togglefoldsel(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  z3dstate* state = foldstate(doc);
  fold->selmark = 1;
  for (zselnode3d** g = &state->foldselection; *g != nullptr; g = &(*g)->next) {
    if ((*g)->design != design) continue;
    for (zselnode3d** n = g; *n != nullptr; n = &(*n)->chain) {
      if ((*n)->fold != fold) continue;
      zselnode3d* gone = *n;
      if (n == g) {
        zselnode3d* head = gone->chain;
        if (head != nullptr) head->next = gone->next;
        *g = head != nullptr ? head : gone->next;
      } else {
        *n = gone->chain;
      }
      gone->chain = nullptr;
      gone->next = nullptr;
      releaseselnode(&gone);
      return 2;
    }
    zselnode3d** tail = g;
    while (*tail != nullptr) tail = &(*tail)->chain;
    zselnode3d* add = newselnode();
    add->design = design;
    add->fold = fold;
    *tail = add;
    return 1;
  }
  zselnode3d** tail = &state->foldselection;
  while (*tail != nullptr) tail = &(*tail)->next;
  zselnode3d* add = newselnode();
  add->design = design;
  add->fold = fold;
  *tail = add;
  return 1;
}

int selectfoldgroup(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  if (fold->selmark != 0) return 0;
  int r = 0;
  if (fold->kind != 0 && fold->curvegroup != 0) {
    zfold* master = nearestcurvefold(design, fold);
    for (zfold* f = design->workingfolds; f != nullptr; f = f->working)
      if (f->kind != 0 && f->selmark == 0 && nearestcurvefold(design, f) == master) r = togglefoldsel(doc, design, f);
    return r;
  }
  if (zfoldjoint* j = findfoldjoint(design, fold)) {
    for (int i = 0; i < j->nfolds; ++i)
      if (j->folds[i]->selmark == 0) r = togglefoldsel(doc, design, j->folds[i]);
    return r;
  }
  return togglefoldsel(doc, design, fold);
}

int selectfolds(zdoc_tag* doc, zfolddesign* design, zfold* fold, bool all) {
  if (design == nullptr) return 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  int r = 0;
  if (all) {
    // With a reference fold, the tuck folds (rule 206) go with a tuck fold
    // only and the others with the others.
    const bool reftuck = fold != nullptr && nearestoutlinetype(fold) == 206;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->order == 1 || f->excluded != 0) continue;
      if (f->items != nullptr && static_cast<const zitemhdr*>(f->items)->typecode == 101) continue;
      if (fold != nullptr && (nearestoutlinetype(f) == 206) != reftuck) continue;
      if (f->selmark == 0) r = togglefoldsel(doc, design, f);
    }
  } else if (fold != nullptr) {
    r = selectfoldgroup(doc, design, fold);
  }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  return r;
}

void clearchangemarks(zfolddesign* design) {
  for (zfoldface* g = design->facelist; g != nullptr; g = g->next) g->reached = 0;
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working)
    if (f->bend != nullptr) f->bend->changed = 0;
}

void clearselchangemarks(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next)
    if (g->design != nullptr) clearchangemarks(g->design);
}

bool clearselectionmarks(zdoc_tag* doc, std::vector<const zfolddesign*>* bendless) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  bool closure = false;
  // The two lists are walked side by side: their loads overlap. The
  // closure folds are counted on the way, as the fold's first line holds
  // their kinds: a second walk of the folds for them alone met each fold
  // again from memory in a large design.
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next) {
    if (g->design == nullptr) continue;
    zfoldface* face = g->design->facelist;
    zfold* fold = g->design->foldlist;
    int closurefolds = 0;
    // The bends are noted on the way (the face's lies in the line of its
    // mark, the fold's in its first): the refresh after the pose need not
    // walk the design again to find it has none.
    // The faces' bends are gathered as the bits of their pointers, one or
    // a record: any set bit is a bend.
    uintptr_t bent = 0;
    auto clearface = [&bent](zfoldface* f) {
      f->reached = 0;
      bent |= reinterpret_cast<uintptr_t>(f->facebend);
      return f->next;
    };
    auto clearfold = [&bent, &closurefolds](zfold* f) {
      f->selmark = 0;
      if (f->bend != nullptr) {
        f->bend->changed = 0;
        bent = 1;
      }
      if ((f->foldkind == 5 || f->linekind == 5) && isclosurefold(f)) ++closurefolds;
      return f->masterlink;
    };
    // Side by side while both lists last, then the longer one's rest. The
    // walk does next to nothing a record, so each waits on memory: the
    // records eight places on are asked for ahead.
    while (face != nullptr && fold != nullptr) {
      prefetchahead(face, 8);
      prefetchahead(fold, 8);
      face = clearface(face);
      fold = clearfold(fold);
    }
    while (face != nullptr) face = clearface(face);
    while (fold != nullptr) fold = clearfold(fold);
    if (bent == 0 && bendless != nullptr) bendless->push_back(g->design);
    closure = closure || (closurefolds >= 2 && closurefolds <= 4);
  }
  return closure;
}

// ---- 3D undo of fold angles

void open3dundo(zdoc_tag* doc) { push3dundo(foldstate(doc), 1); }

void trim3dundo(zdoc_tag* doc) {
  z3dstate* state = foldstate(doc);
  // Only the steps that hold whole designs count against the bound: a
  // step of poses or fold values is small.
  int heavy = 0;
  for (z3dundostep** s = &state->undohead; *s != nullptr;) {
    z3dundostep* step = *s;
    if (heavy >= 10) {
      *s = nullptr;
      while (step != nullptr) {
        z3dundostep* next = step->next;
        delete step;
        step = next;
      }
      break;
    }
    if (step->angles.empty() && step->designs.empty() && step->removed == nullptr && step->groups == nullptr &&
        step->gluelinks.empty() && step->links.empty() && step->poses.empty() && step->added.empty() && step->dims.empty() &&
        step->parts.empty() && step->bends.empty() && step->mates.empty() && step->conlines.empty() &&
        step->snapshots == nullptr && step->scale == nullptr && step->removedparts.empty() &&
        step->addedparts.empty()) {
      *s = step->next;
      delete step;
      continue;
    }
    // Steps that bring or take whole designs or solids are the heavy ones;
    // re-formed faces are kept as small copies and do not count.
    if (step->removed != nullptr || !step->added.empty() || !step->models.empty() || !step->removedparts.empty() ||
        !step->addedparts.empty())
      ++heavy;
    s = &step->next;
  }
  state->undoopen = 0;
  // Edits made while an animation is shown also belong to the frame being
  // edited.
  if (state->curanim != nullptr && state->curanim->framecount > 0) mergeundointopending(doc, state->undohead);
}

int undorecords3d(const zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (const z3dundostep* s = doc->foldmodel->undohead; s != nullptr; s = s->next) ++n;
  return n;
}

void free3dundo(zdoc_tag* doc) {
  if (doc != nullptr) free3dundosteps(doc->foldmodel);
}

void free3dundosteps(z3dstate* state) {
  if (state == nullptr) return;
  for (z3dundostep** list : {&state->undohead, &state->redohead})
    while (*list != nullptr) {
      z3dundostep* next = (*list)->next;
      delete *list;
      *list = next;
    }
}

void notefoldangle(zdoc_tag* doc, zfolddesign* design, zfold* fold, float angle) {
  z3dstate* state = foldstate(doc);
  if ((state->recording == 1 || state->recording == 2) && state->undohead != nullptr)
    state->undohead->angles.push_back({design, fold, fold->angle, fold->angle2, fold->value3});
  if (fold->firstface != nullptr) releasefacenode(doc, design, fold->firstface);
  if (fold->secondface != nullptr) releasefacenode(doc, design, fold->secondface);
  fold->angle = angle;
  fold->angle2 = fold->value3 = 0;
}

// ---- setting fold angles

namespace {


float userangle(const zfold* f, float radians) {
  if (f->reversedangle == 0) return radians;
  return radians == 0.0f ? -1e-7f : -radians;
}

bool curvedjointfold(const zfolddesign* d, const zfold* f) { return f->shape == 2 && findfoldjoint(d, f) != nullptr; }

// A selected fold that the propagation left for the applying: no joint of
// its pass lists it.
bool leftfold(const zfoldsolution* s, const zfold* f) {
  return s->leftstamp != 0 && !(f->jointstamp == s->leftstamp && f->jointcount > 0);
}

}  // namespace

bool foldanglechanged(zdoc_tag* doc, float degrees) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  const float radians = degrees * kDegree;
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain) {
      const zfold* f = n->fold;
      if (f == nullptr) continue;
      const float v = userangle(f, radians);
      if (std::fabs(f->angle - v) > 1e-5f || (std::fabs(v) < 1e-5f && std::fabs(f->angle - v) > 1e-7f)) return true;
    }
  return false;
}

void markleftfolds(zdoc_tag* doc, const zfoldsolution* s) {
  if (s->leftstamp == 0) return;
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain)
      if (n->fold != nullptr && leftfold(s, n->fold)) {
        n->fold->selmark = 1;
        markmoved(n->fold);
      }
}

void restoreleftangles(zfoldsolution* s) {
  for (size_t k = s->left.count; k > 0; --k) s->left.room[k - 1].fold->angle = s->left.room[k - 1].angle;
  s->left.clear();
}

void applyfoldangles(zdoc_tag* doc, zfoldsolution* s, int phase, float degrees) {
  const float radians = degrees * kDegree;
  z3dstate* state = foldstate(doc);
  const bool note = phase != 3 && getcurview() != nullptr && state->undoopen == 0;
  const uint32_t entered = nextstamp();
  for (int i = 0; i < s->nentries; ++i)
    if (s->entries[i].status > 0) s->entries[i].fold->stamp = entered;
  auto selected = [&](zfolddesign* design, zfold* f) __attribute__((always_inline)) {
    if (f == nullptr || f->stamp == entered) return;
    if (leftfold(s, f)) {
      // A selected fold that no joint lists, left by the propagation:
      // marked and set as its given entry would have been.
      f->selmark = 1;
      markmoved(f);
      const float v = userangle(f, radians);
      const bool changed = std::fabs(f->angle - v) > 1e-5f || (std::fabs(v) < 1e-5f && std::fabs(f->angle - v) > 1e-7f);
      if (note) {
        const float keep2 = f->angle2, keep3 = f->value3;
        notefoldangle(doc, design, f, v);
        f->angle2 = keep2;
        f->value3 = keep3;
      }
      f->angle = v;
      if (changed && design != nullptr && design->prepared != 0) invalidatedesign(doc, design);
      return;
    }
    if (design != nullptr && curvedjointfold(design, f)) return;
    const float v = userangle(f, radians);
    const bool changed = std::fabs(f->angle - v) > 1e-5f || std::fabs(f->value3) > 0.01f ||
                         (std::fabs(v) < 1e-5f && std::fabs(f->angle - v) > 1e-7f);
    if (note) notefoldangle(doc, design, f, v);
    f->angle = v;
    f->angle2 = f->value3 = 0;
    if (changed) {
      markmoved(f);
      if (design != nullptr && design->prepared != 0) invalidatedesign(doc, design);
    }
  };
  if (s->leftset != 0) {
    // The propagation set the folds it left; the others wait here in
    // selection order.
    for (const auto& [design, f] : s->others) selected(design, f);
    for (zfolddesign* d : s->touched)
      if (d->prepared != 0) invalidatedesign(doc, d);
  } else {
    for (zselnode3d* g = state->foldselection; g != nullptr; g = g->next)
      for (zselnode3d* n = g; n != nullptr; n = n->chain) selected(g->design, n->fold);
  }
  // Reference angles are kept only by joints of folds meeting at a point.
  // The propagation's index found which designs have them; another design
  // is asked here. Kept from step to step: a drag allocates nothing for it.
  static std::vector<std::pair<const zfolddesign*, bool>> pointjoints;
  pointjoints.assign(s->pointdesigns.begin(), s->pointdesigns.end());
  const zfolddesign* lastdesign = nullptr;
  bool lastpoint = false;
  for (int i = 0; i < s->nentries; ++i) {
    zfoldangleentry& e = s->entries[i];
    if (e.status <= 0) continue;
    zfold* f = e.fold;
    const bool changed = std::fabs(f->angle - e.angle) > 1e-5f || (std::fabs(e.angle) < 1e-5f && std::fabs(f->angle - e.angle) > 1e-7f);
    if (note) {
      const float keep2 = f->angle2, keep3 = f->value3;
      notefoldangle(doc, e.design, f, e.angle);
      f->angle2 = keep2;
      f->value3 = keep3;
    }
    f->angle = e.angle;
    if (changed) {
      markmoved(f);
      if (e.design == nullptr) continue;
      if (e.design->prepared != 0) invalidatedesign(doc, e.design);
      // The entries of one design come together: its answer is kept at hand.
      if (e.design != lastdesign) {
        auto known = std::find_if(pointjoints.begin(), pointjoints.end(),
                                  [&](const std::pair<const zfolddesign*, bool>& p) { return p.first == e.design; });
        if (known == pointjoints.end()) {
          bool any = false;
          for (const zfoldjoint* j = e.design->joints; j != nullptr && !any; j = j->next) any = j->kind >= 6 && j->kind <= 8;
          pointjoints.emplace_back(e.design, any);
          known = pointjoints.end() - 1;
        }
        lastdesign = e.design;
        lastpoint = known->second;
      }
      if (lastpoint) recordjointangle(e.design, f);
    }
  }
}

void refreshafterangles(zdoc_tag* doc, int mode, const std::vector<const zfolddesign*>* bendless) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // Once a design's refresh has posed bends, the later designs are walked
  // whole, whatever the walk before the step found.
  bool posed = false;
  // The fold model's refold of the selection, the designs mated to it
  // included: bends posed for the new angles, the faces placed, then the
  // follow-up passes, the shared point groups, the pose buffers and the
  // mated groups. The faces are placed by one walk of the fold tree carried
  // in double, which a deep carton needs; loop folds follow from the joints.
  for (zfolddesign* d : selectedmatedesigns(doc)) {
    const bool known = !posed && bendless != nullptr && std::find(bendless->begin(), bendless->end(), d) != bendless->end();
    const bool bendfaces = solverdesignrefresh(doc, d, known);
    posed = posed || bendfaces;
    if (mode == 0) continue;
    posetreefolds(doc, d);
    // Bend faces are made when a design is set up, never by a pose: a
    // design the refresh found without them has no face frames to follow,
    // and its faces are not walked again for them. A mechanism may set up
    // dimpled faces of its own on the way.
    if (bendfaces || d->mechanisms != nullptr) solverfollowup(doc, d);
    updatepointgroups(doc, d);
    leaveposebuffers(doc, d, false);
  }
  refoldselectedgroups(doc);
}

namespace {

// A limit exceeded inside a fold operation is logged under the operation's
// name; the operation fails and the program goes on.
void writelimitentry(const char* opname, uint32_t line, const char* debugmessage) {
  zexceptionreport report;
  initexceptionreport(&report);
  setexceptionreport(&report, opname, line, kRangeFaultCode, nullptr, nullptr);
  walkstack(&report, 1);
  writecrashreport(&report, debugmessage);
}

}  // namespace

int iSetFoldAngle_impl(zdoc_tag* doc, int kind, float value) {
  zguardscope scope("iSetFoldAngle", __LINE__);
  try {
    return setfoldangles(doc, kind, value);
  } catch (const zrangefault&) {
    writelimitentry("iSetFoldAngle", __LINE__, nullptr);
    setmsg("FOLDLM");
  }
  return 0;
}

int setfoldangles(zdoc_tag* doc, int kind, float value) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  if (!std::isfinite(value) || std::fabs(value) > 1e6f) {
    setmsg("BADANG");
    return 0;
  }
  z3dstate* state = doc->foldmodel;
  // The closure and mechanism services take a step only for a design that
  // keeps closure records or mechanisms, and may mark faces and folds on
  // their own. Without such a design the marks are cleared in one walk
  // before the step, which also tells whether any design could hold a
  // flexed closure to lay flat.
  bool closures = false;
  for (zselnode3d* g = state->foldselection; g != nullptr && !closures; g = g->next)
    closures = g->design != nullptr && (g->design->closure != nullptr || g->design->mechanisms != nullptr);
  if (closures) clearselchangemarks(doc);
  // A forced re-pose goes on with no fold selected: it still ends the
  // drag and drops the shadow of the old pose.
  if (state->foldselection == nullptr && kind != 2) return 0;
  if (kind != 2 && !foldanglechanged(doc, value)) {
    clearselchangemarks(doc);
    return 0;
  }
  // One solution kept from step to step: its arrays and lists keep their
  // room.
  static zfoldsolution solution;
  clearfoldsolution(&solution);
  // Steps that note no undo (those of a drag after its first) have the
  // propagation set the folds no joint lists on its walk.
  solution.setleft = kind != 3 && getcurview() != nullptr && state->undoopen == 0 ? 0 : 1;
  // Turning the hinge of a flexed closure lays its panels flat again first.
  // Without services the marks are cleared before it; the marks it sets
  // are cleared again after it, as they always were.
  // The designs the clearing found without bends, for the refresh after
  // the pose; a closure laid flat or set, or a mechanism's step, may change
  // the design and drops them. Kept from step to step.
  static std::vector<const zfolddesign*> bendless;
  bendless.clear();
  const bool closurefolds = closures || clearselectionmarks(doc, &bendless);
  if (closurefolds) {
    bendless.clear();
    flattenclosurepanels(doc);
  }
  adjustclosureselection(doc);
  int propagated = 0;
  if (setclosureangles(doc, value) || mechanismfoldangles(doc, value) != 0) {
    bendless.clear();
    if (!closures) clearselchangemarks(doc);
  } else {
    if (!closures) {
      if (closurefolds) clearselectionmarks(doc);
      solution.marksclear = 1;
    }
    try {
      propagated = propagatefoldangles(doc, 0, value, &solution);
    } catch (const zrangefault&) {
      restoreleftangles(&solution);
      markleftfolds(doc, &solution);
      clearfoldsolution(&solution);
      throw;
    }
  }
  if (propagated == 2) {
    restoreleftangles(&solution);
    markleftfolds(doc, &solution);
    clearfoldsolution(&solution);
    if (msgok()) setmsg("FOLDJT");
    return 2;
  }
  zview_tag* view = getcurview();
  if (view != nullptr && state->undoopen == 0) {
    open3dundo(doc);
    // The first step of a drag notes the angles before it; later steps
    // find the record open and add nothing.
    state->undoopen = 0;
  }
  applyfoldangles(doc, &solution, kind, value);
  refreshafterangles(doc, 1, &bendless);
  clearfoldsolution(&solution);
  if (view != nullptr) {
    if (kind == 1) state->undoopen = 1;
    else trim3dundo(doc);
    // A forced re-pose leaves no shadow of the old pose, whatever the
    // shadow setting now is.
    if (kind == 2) iClearShadow_impl(doc);
    state->dragfield = 0;
  }
  return 0;
}

bool guardedbaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode) {
  zguardscope scope("isetbaseface", __LINE__);
  try {
    makebaseface(doc, design, face, mode);
    return true;
  } catch (const zrangefault&) {
    writelimitentry("isetbaseface", __LINE__, "Trying to set the base face");
  }
  return false;
}
