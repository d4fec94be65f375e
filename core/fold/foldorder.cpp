#include "core/fold/foldorder.h"
#include "core/fold/render3d.h"
#include "core/fold/foldrefs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/fold/closures.h"
#include "core/fold/conversion3d.h"
#include "core/fold/curvegroups.h"
#include "core/fold/foldmerge.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/rangefault.h"
#include "core/fold/tearfbridges.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"

namespace {

zpool3d<zfoldjoint, &zfoldjoint::next> gjoints;

constexpr float kPif = 3.14159265f;
constexpr int kFaceFolds = 50;

bool same(const float* a, const float* b) { return std::fabs(a[0] - b[0]) <= 0.005f && std::fabs(a[1] - b[1]) <= 0.005f; }

float pointdist(const float* a, const float* b) {
  const float dx = std::fabs(a[0] - b[0]), dy = std::fabs(a[1] - b[1]);
  if (dy <= (dx + 0.005f) * 1e-6f) return dx;
  if (dx <= (dy + 0.005f) * 1e-6f) return dy;
  return std::sqrt(dx * dx + dy * dy);
}

// Distance of a point from the straight fold line through the fold's ends.
float linedist(const zfold* f, const float* p) {
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l = std::sqrt(dx * dx + dy * dy);
  if (l < 1e-6f) return pointdist(f->start, p);
  return std::fabs(dx * (p[1] - f->start[1]) - dy * (p[0] - f->start[0])) / l;
}

bool hasface(const zfold* f, const zfoldface* face) { return face != nullptr && (f->firstface == face || f->secondface == face); }

zfoldface* otherface(const zfolddesign* d, const zfold* f, const zfoldface* face) {
  zfoldface *a = nullptr, *b = nullptr;
  jointfaces(d, f, &a, &b);
  return a == face ? b : a;
}

bool inlist(zfold* const* list, int n, const zfold* f) {
  for (int i = 0; i < n; ++i)
    if (list[i] == f) return true;
  return false;
}

bool isflat(float a) { return std::fabs(std::fabs(a) - kPif) < 1e-5f; }

int kindpriority(const zfoldjoint* j, const zfold* f) {
  static const int table[9] = {9, 4, 5, 8, 7, 6, 0, 1, 2};
  if (j->kind < 0 || j->kind > 8) return -1;
  if (j->kind == 5 && j->nfolds > 0 && j->folds[0] != f) return 7;
  return table[j->kind];
}

}  // namespace

// ---- joint records

zfoldjoint* newjoint(zfolddesign* design, zfolddesign* partner, int kind, zfold* const* folds, zfoldface* const* faces,
                     int count, int rotation) {
  limitcheck(count > 0 && count <= kJointFaces, "newjoint");
  zfoldjoint* j = gjoints.take();
  j->kind = kind;
  j->partner = partner;
  j->nfolds = count;
  j->nfaces = count;
  for (int i = 0; i < count; ++i) {
    const int k = ((rotation + i) % count + count) % count;
    j->folds[k] = folds[i];
    j->faces[k] = faces[i];
  }
  zfoldjoint** slot = &design->joints;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = j;
  return j;
}

void freejoint(zfoldjoint* joint) { gjoints.give(joint); }

zfoldjoint* takejointrecord() { return gjoints.take(); }

void freejointlist(zfolddesign* design) {
  zfoldjoint* j = design->joints;
  design->joints = nullptr;
  // The design's mates held some of them.
  for (zfoldmate* m = design->mates; m != nullptr; m = m->next) m->links.clear();
  while (j != nullptr) {
    zfoldjoint* next = j->next;
    gjoints.give(j);
    j = next;
  }
}

void unlinkjoint(zfolddesign* design, zfoldjoint* joint) {
  for (zfoldjoint** s = &design->joints; *s != nullptr; s = &(*s)->next)
    if (*s == joint) {
      *s = joint->next;
      joint->next = nullptr;
      return;
    }
}

int32_t livejoints() { return gjoints.live; }
void drainjointpool() { gjoints.drain(); }

bool jointhasfold(const zfoldjoint* joint, const zfold* fold) {
  for (int i = 0; i < joint->nfolds && i < kJointFolds; ++i)
    if (joint->folds[i] == fold) return true;
  return false;
}

zfoldjoint* findfoldjoint(const zfolddesign* design, const zfold* fold) {
  zfoldjoint* found = nullptr;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if ((j->kind == 4 || j->kind == 5) && jointhasfold(j, fold)) found = j;
  return found;
}

// ---- fold lines

float foldlength(const zfold* fold) { return pointdist(fold->start, fold->end); }

void setfoldline(zfold* f) {
  f->middle[0] = (f->start[0] + f->end[0]) / 2;
  f->middle[1] = (f->start[1] + f->end[1]) / 2;
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l = std::sqrt(dx * dx + dy * dy);
  if (l >= 1e-6f && std::isfinite(l)) {
    f->direction[0] = dx / l;
    f->direction[1] = dy / l;
  } else {
    f->direction[0] = f->direction[1] = 0;
  }
}

void reversefold(zfold* f) {
  std::swap(f->firstface, f->secondface);
  std::swap(f->face1, f->face2);
  std::swap(f->sideitem[0], f->sideitem[1]);
  std::swap(f->sideface[0], f->sideface[1]);
  std::swap(f->start[0], f->end[0]);
  std::swap(f->start[1], f->end[1]);
  f->direction[0] = -f->direction[0];
  f->direction[1] = -f->direction[1];
}

// ---- lists through the list link

namespace {

void appendfold(zfold** list, zfold* f) {
  f->masterlink = nullptr;
  while (*list != nullptr) list = &(*list)->masterlink;
  *list = f;
}

void appendlist(zfold** list, zfold* more) {
  while (*list != nullptr) list = &(*list)->masterlink;
  *list = more;
}

void copytoworking(zfolddesign* d) {
  std::vector<zfold*>& order = d->workingorder;
  order.clear();
  int16_t n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    f->working = f->masterlink;
    order.push_back(f);
    limitcheck(n < INT16_MAX, "nfolds");
    ++n;
  }
  d->workingfolds = d->foldlist;
  d->nfolds = n;
}

}  // namespace

bool movefold(zfold* fold, zfold** from, zfold** to) {
  for (zfold** s = from; *s != nullptr; s = &(*s)->masterlink)
    if (*s == fold) {
      *s = fold->masterlink;
      appendfold(to, fold);
      return true;
    }
  return false;
}

void shortfoldslast(const zfolddesign* design, zfold** list) {
  const float limit = 2 * design->caliper() + 3;
  zfold* longs = nullptr;
  zfold* shorts = nullptr;
  zfold** lt = &longs;
  zfold** st = &shorts;
  for (zfold* f = *list; f != nullptr;) {
    zfold* next = f->masterlink;
    f->masterlink = nullptr;
    if (foldlength(f) < limit) {
      *st = f;
      st = &f->masterlink;
    } else {
      *lt = f;
      lt = &f->masterlink;
    }
    f = next;
  }
  *lt = shorts;
  *list = longs;
}

int jointpriority(const zfolddesign* design, const zfold* fold) {
  int best = -1;
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (jointhasfold(j, fold)) best = std::max(best, kindpriority(j, fold));
  return best;
}

void sortbyjointpriority(const zfolddesign* design, zfold** list) {
  if (design->joints == nullptr || *list == nullptr || (*list)->masterlink == nullptr) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (zfold** s = list; *s != nullptr && (*s)->masterlink != nullptr; s = &(*s)->masterlink) {
      zfold* a = *s;
      zfold* b = a->masterlink;
      if (jointpriority(design, b) > jointpriority(design, a)) {
        a->masterlink = b->masterlink;
        b->masterlink = a;
        *s = b;
        swapped = true;
      }
    }
  }
}

namespace {

// A fold on one face only, bent about a radius: an edge fold.
bool isedgefold(const zfold* f) {
  const bool one = (f->firstface == nullptr) != (f->secondface == nullptr);
  return one && std::fabs(f->bendradius) > 1e-5f;
}

// An edge fold taken off the list has its face first.
void faceedgefold(zfold* f) {
  if (f->firstface != nullptr) return;
  std::swap(f->start[0], f->end[0]);
  std::swap(f->start[1], f->end[1]);
  f->direction[0] = -f->direction[0];
  f->direction[1] = -f->direction[1];
  f->angle2 = -f->angle2;
  reverseitemlist(&f->items);
  reverseitemlist(&f->items2);
  f->firstface = f->secondface;
  f->secondface = nullptr;
  std::swap(f->face1, f->face2);
}

}  // namespace

zfold* takeedgefolds(zfolddesign* design) {
  zfold* edges = nullptr;
  for (zfold** s = &design->foldlist; *s != nullptr;) {
    zfold* f = *s;
    if (!isedgefold(f)) {
      s = &f->masterlink;
      continue;
    }
    *s = f->masterlink;
    faceedgefold(f);
    appendfold(&edges, f);
    design->hasedgefolds = 1;
  }
  return edges;
}

namespace {

uint32_t walkstamp() {
  static uint32_t stamp = 0x80000000u;
  if (++stamp == 0) stamp = 0x80000000u;
  return stamp;
}

// The folds of each face in the order they were added, two chains a face
// (the fold list's and the walk's), in two flat arrays: the faces in the
// order first met, each naming its place in the face's record, and the
// folds chained face by face. A lookup reads the face's first line, which
// the walk reads anyway, instead of hashing into a table of its own: the
// table of faces stays a fraction of the cache and is met nearly in order.
// A place is believed only when its entry names the face again, so a place
// left from another walk, or copied with a face record, means nothing.
class zfacefolds {
 public:
  static constexpr int kListed = 0;
  static constexpr int kWalked = 1;
  // Room for about this many faces and folds; the arrays grow past them.
  void reserve(size_t faces, size_t folds) {
    slots_.clear();
    slots_.reserve(faces + 1);
    links_.clear();
    links_.reserve(4 * folds);
  }
  void add(int chain, zfoldface* face, zfold* f, int32_t place) {
    const int32_t k = static_cast<int32_t>(links_.size());
    links_.push_back(zlink{f, -1, place});
    int32_t s = find(face);
    if (s < 0) {
      s = static_cast<int32_t>(slots_.size());
      slots_.push_back(zslot{face, {-1, -1}, {-1, -1}, face->walkslot});
      face->walkslot = s;
    }
    zslot& t = slots_[static_cast<size_t>(s)];
    if (t.head[chain] < 0) t.head[chain] = k;
    else links_[static_cast<size_t>(t.tail[chain])].next = k;
    t.tail[chain] = k;
  }
  // Calls fn on each fold of the face's chain, with the place it was added
  // with, in the order added; fn returns false to stop.
  template <class F>
  void each(int chain, const zfoldface* face, F&& fn) const {
    const int32_t s = find(face);
    if (s < 0) return;
    for (int32_t k = slots_[static_cast<size_t>(s)].head[chain]; k >= 0; k = links_[static_cast<size_t>(k)].next)
      if (!fn(links_[static_cast<size_t>(k)].fold, links_[static_cast<size_t>(k)].place)) return;
  }
  // The faces' places as they were before this index took them: a walk
  // inside another gives the outer walk its places back.
  void restore() {
    for (size_t s = slots_.size(); s-- > 0;) slots_[s].face->walkslot = slots_[s].before;
    slots_.clear();
  }

 private:
  struct zslot {
    zfoldface* face;
    int32_t head[2];
    int32_t tail[2];
    int32_t before;  // the face's place before this index took it
  };
  struct zlink {
    zfold* fold;
    int32_t next;
    int32_t place;
  };
  std::vector<zslot> slots_;
  std::vector<zlink> links_;

  int32_t find(const zfoldface* face) const {
    const int32_t s = face->walkslot;
    return s >= 0 && static_cast<size_t>(s) < slots_.size() && slots_[static_cast<size_t>(s)].face == face ? s : -1;
  }
};

// The folds of each face during one walk: those of the fold list, in
// fold-list order (each with its place in the list, which tells whether the
// walk took it: the fold records are not written for it), and those walked,
// in walk order.
struct zwalkindex {
  zfolddesign* design;
  zfacefolds byface;
  zwalkindex* saved;
  bool kindfour;
  std::vector<zfold*> untaken;  // the fold list, held here during the walk
  std::vector<uint8_t> taken;   // by place in it
  bool held = false;
  // The fold list held here and indexed by face in one walk of it.
  void hold() {
    int32_t place = 0;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      untaken.push_back(f);
      if (f->firstface != nullptr) byface.add(zfacefolds::kListed, f->firstface, f, place);
      if (f->secondface != nullptr && f->secondface != f->firstface)
        byface.add(zfacefolds::kListed, f->secondface, f, place);
      ++place;
    }
    taken.assign(untaken.size(), 0);
    design->foldlist = nullptr;
    held = true;
  }
  // The fold list again, without the folds the walk took.
  void compact() {
    if (!held) return;
    held = false;
    zfold** tail = &design->foldlist;
    while (*tail != nullptr) tail = &(*tail)->masterlink;
    for (size_t k = 0; k < untaken.size(); ++k)
      if (taken[k] == 0) {
        *tail = untaken[k];
        tail = &untaken[k]->masterlink;
      }
    *tail = nullptr;
  }
};
zwalkindex* gwalk = nullptr;

void addwalked(zfacefolds& map, zfold* f) {
  if (f->firstface != nullptr) map.add(zfacefolds::kWalked, f->firstface, f, -1);
  if (f->secondface != nullptr && f->secondface != f->firstface) map.add(zfacefolds::kWalked, f->secondface, f, -1);
}

bool anykindfour(const zfolddesign* d) {
  for (const zfoldjoint* j = d->joints; j != nullptr; j = j->next)
    if (j->kind == 4) return true;
  return false;
}

}  // namespace

void takefacefolds(zfolddesign* design, int mode, zfoldface* face, zfold** list, zfold** queue) {
  zfold* batch = nullptr;
  if (gwalk != nullptr && gwalk->design == design && gwalk->held && list == &design->foldlist) {
    // Taken folds leave the fold list when the walk ends.
    zfold** tail = &batch;
    gwalk->byface.each(zfacefolds::kListed, face, [&](zfold* f, int32_t place) {
      uint8_t& taken = gwalk->taken[static_cast<size_t>(place)];
      if (taken != 0 || f->order != 0 || !hasface(f, face)) return true;
      taken = 1;
      if (f->secondface == face && f->firstface != face) reversefold(f);
      f->masterlink = nullptr;
      *tail = f;
      tail = &f->masterlink;
      return true;
    });
    if (mode == 2) sortbyjointpriority(design, &batch);
    appendlist(queue, batch);
    shortfoldslast(design, queue);
    return;
  }
  for (zfold** s = list; *s != nullptr;) {
    zfold* f = *s;
    if (f->order == 0 && hasface(f, face)) {
      *s = f->masterlink;
      if (f->secondface == face && f->firstface != face) reversefold(f);
      appendfold(&batch, f);
    } else {
      s = &f->masterlink;
    }
  }
  if (mode == 2) sortbyjointpriority(design, &batch);
  appendlist(queue, batch);
  shortfoldslast(design, queue);
}

namespace {

// The walk of orderfolds; with lasttail, the slot after the last fold of
// the ordered list when the walk took any (null otherwise), so that the
// rebuild need not walk the list again to find its end.
void orderfoldswalk(zdoc_tag* doc, zfolddesign* design, int mode, int check, zfold** queue, zfold*** lasttail) {
  if (lasttail != nullptr) *lasttail = nullptr;
  if (mode == 1 && check == 0 && design->nojoints == 0) check = 1;
  zfold* done = nullptr;
  zfold** donetail = &done;
  int found = 0;
  int guard = 0;
  zwalkindex walk{design, {}, gwalk, anykindfour(design), {}, {}, false};
  const size_t faces = static_cast<size_t>(std::max<int>(design->nfaces, 0));
  const size_t folds = static_cast<size_t>(std::max<int>(design->nfolds, 0));
  walk.byface.reserve(faces, folds);
  walk.hold();
  gwalk = &walk;
  if (design->nojoints == 0 && check != 0 && doc != nullptr) prepareclosures(design);
  // A limit exceeded on the way leaves every fold on the design's lists.
  struct keep {
    zfolddesign* d;
    zfold** done;
    zwalkindex* walk;
    bool armed = true;
    ~keep() {
      walk->compact();
      if (walk->saved != nullptr) walk->byface.restore();
      gwalk = walk->saved;
      if (armed) appendlist(&d->orderedlist, *done);
    }
  } keeper{design, &done, &walk};
  while (*queue != nullptr) {
    // Every fold leaves the fold list once: the walk ends.
    limitcheck(++guard < 10000000, "orderfolds");
    zfold* f = *queue;
    design->orderwalked = 1;
    if (check != 0) {
      if (f->firstface == nullptr || f->secondface == nullptr || f->savedorder == 1 || f->firstface == f->secondface) {
        f->order = 1;
      } else if (f->secondface->reached == 0) {
        if (foldlength(f) < 1.5f) f->order = 1;
      } else if (design->nojoints == 0) {
        if (closurerole(design, f) >= 0) {
          f->order = 2;
        } else {
          const int r = findloopjoints(design, f, &done);
          f->order = static_cast<int16_t>(r + 1);
          if (r == 1) ++found;
        }
      }
    }
    *queue = f->masterlink;
    f->masterlink = nullptr;
    *donetail = f;
    donetail = &f->masterlink;
    addwalked(walk.byface, f);
    if (f->order == 0 && f->secondface != nullptr) {
      f->secondface->reached = 1;
      takefacefolds(design, check, f->secondface, &design->foldlist, queue);
    }
  }
  walk.compact();
  if (walk.saved != nullptr) walk.byface.restore();
  gwalk = walk.saved;
  if (mode == 1 || mode == 2) {
    mirroredcurvepairs(design);
    if (found > 0) {
      orderfivefoldjoints(design);
      settletubejoints(doc, design);
      equaljointangles(design);
    }
    facepairjoints(design);
    doublefoldjoints(design);
  }
  keeper.armed = false;
  appendlist(&design->orderedlist, done);
  if (lasttail != nullptr && done != nullptr && *donetail == nullptr) *lasttail = donetail;
}

}  // namespace

void orderfolds(zdoc_tag* doc, zfolddesign* design, int mode, int check, zfold** queue) {
  orderfoldswalk(doc, design, mode, check, queue, nullptr);
}

namespace {

// The rebuild of a design's fold data: its lines from their ends, the
// folds whose ends meet dropped from the walk.
void rebuildfoldline(zfold* f) {
  if (!std::isfinite(f->start[0]) || !std::isfinite(f->start[1]) || !std::isfinite(f->end[0]) ||
      !std::isfinite(f->end[1]))
    f->start[0] = f->start[1] = f->end[0] = f->end[1] = 0;
  setfoldline(f);
}

void rebuildfolddata(zfolddesign* d) {
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) rebuildfoldline(f);
}

void rebuildfromworking(zfolddesign* d) {
  // The working order first; a fold the working list lost keeps its place
  // after them rather than leaving the design.
  const uint32_t mark = walkstamp();
  std::vector<zfold*> order;
  for (zfold* f = d->workingfolds; f != nullptr && order.size() < 1000000; f = f->working) {
    if (f->stamp == mark) break;
    f->stamp = mark;
    order.push_back(f);
  }
  std::vector<zfold*> listed;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) listed.push_back(f);
  const uint32_t inlist = walkstamp();
  for (zfold* f : listed) f->jointstamp = inlist;
  zfold* list = nullptr;
  zfold** tail = &list;
  for (zfold* f : order) {
    if (f->jointstamp != inlist) continue;  // not one of the design's folds
    *tail = f;
    tail = &f->masterlink;
  }
  for (zfold* f : listed)
    if (f->stamp != mark) {
      *tail = f;
      tail = &f->masterlink;
    }
  *tail = nullptr;
  d->foldlist = list;
}

// The working list made afresh in the fold list's order, each fold given to
// the step on the way, and that order kept as the design's: the folds are
// met through the order the list had when the working list was last made
// (most often the list's order still). Answers the number of folds.
template <typename Step>
int32_t remakeworkinglist(zfolddesign* design, Step step) {
  int32_t n = 0;
  std::vector<zfold*>& order = design->workingorder;
  static std::vector<zfold*> previous;
  previous.swap(order);
  order.clear();
  eachlinked(previous, design->foldlist, &zfold::masterlink, [&](zfold* f) {
    step(f);
    f->working = f->masterlink;
    order.push_back(f);
    ++n;
  });
  return n;
}

}  // namespace

namespace {

// takeedgefolds, then takefacefolds of the face (mode 0, outside a walk),
// in one walk of the fold list: a fold the first takes never meets the
// second, and the second reads nothing the first changes in the folds it
// leaves.
zfold* takeedgeandfacefolds(zfolddesign* design, zfoldface* face, zfold** queue) {
  zfold* edges = nullptr;
  zfold** edgetail = &edges;
  zfold* batch = nullptr;
  zfold** batchtail = &batch;
  zfold** s = &design->foldlist;
  // One fold, the slot naming it in s: taken off the list or passed.
  auto visit = [&](zfold* f) {
    if (isedgefold(f)) {
      *s = f->masterlink;
      faceedgefold(f);
      f->masterlink = nullptr;
      *edgetail = f;
      edgetail = &f->masterlink;
      design->hasedgefolds = 1;
    } else if (face != nullptr && f->order == 0 && hasface(f, face)) {
      *s = f->masterlink;
      if (f->secondface == face && f->firstface != face) reversefold(f);
      f->masterlink = nullptr;
      *batchtail = f;
      batchtail = &f->masterlink;
    } else {
      s = &f->masterlink;
    }
  };
  // The fold list is most often still in the order the working list was
  // just made in: its folds are met through that copy, each link checked,
  // and the list is followed link by link from the first that differs.
  const std::vector<zfold*>& order = design->workingorder;
  if (!order.empty() && *s == order[0]) {
    for (size_t k = 0;; ++k) {
      zfold* f = order[k];
      zfold* next = f->masterlink;
      visit(f);
      if (k + 1 >= order.size() || next != order[k + 1]) break;
    }
  }
  while (*s != nullptr) visit(*s);
  if (face != nullptr) {
    appendlist(queue, batch);
    shortfoldslast(design, queue);
  }
  return edges;
}

void orderbasefolds(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode, zfold** edges, zfold** queue) {
  if (design == nullptr) return;
  // What names a merged fold (undo steps, selections, links, mates) is
  // moved onto the fold that takes it in; a design whose folds hold only
  // their ends has nothing to merge them by and is only settled.
  bool haslines = true;
  for (const zfold* f = design->foldlist; f != nullptr && haslines; f = f->masterlink) haslines = f->items != nullptr;
  // The faces' marks are cleared in the walk of the faces that mode 1
  // makes anyway (it reads no mark); the base face's is set after it.
  if (mode != 1)
    for (zfoldface* g = design->facelist; g != nullptr; g = g->next) g->reached = 0;
  if (face != nullptr) face->reached = 1;
  design->basefacep = face;
  if (mode == 2) {
    mergecollinearfolds(doc, design, haslines);
    rebuildfromworking(design);
    rebuildfolddata(design);
    dropbadfoldsnamed(doc, design, 1);
    copytoworking(design);
  } else if (mode == 1) {
    // Folds that go with their faces leave nothing naming them: the roster
    // is taken when a face is about to go (only their folds leave the list
    // here, so with none dropped there is nothing to settle). The outlines
    // with curves are found while the faces' areas are read: settling the
    // folds and their lines leaves the outlines as they are.
    std::vector<zfoldroster> roster;
    std::vector<zfoldface*> curvedfaces;
    if (dropdegeneratefaces(doc, design, &curvedfaces, &roster, true)) settledroppedfolds(doc, design, roster);
    if (face != nullptr) face->reached = 1;
    // The fold lines and the working list in one walk of the folds (the
    // outlines' cutting reads neither); the count is checked where the
    // working list was made before.
    const int32_t n = remakeworkinglist(design, rebuildfoldline);
    segmentfaceoutlines(design, mode, curvedfaces);
    limitcheck(n <= INT16_MAX, "nfolds");
    design->workingfolds = design->foldlist;
    design->nfolds = static_cast<int16_t>(n);
  }
  if (mode == 1 || mode == 2) {
    // The rows of a curved crease are found from the fold lines; a design
    // whose folds hold only their ends (read back from a scene) keeps its
    // folds and their classes as they are.
    bool lines = true;
    for (const zfold* f = design->foldlist; f != nullptr && lines; f = f->masterlink) lines = f->items != nullptr;
    if (lines) {
      // A duplicate fold or one without a line goes: what named it names
      // the fold that stays between its faces.
      const std::vector<zfoldroster> roster = takefoldroster(design);
      groupcurvedfolds(design);
      settledroppedfolds(doc, design, roster);
    }
    // The mixed folds marked and the working list made in one walk of the
    // folds; the count is checked where the working list was made before.
    const int32_t n = remakeworkinglist(design, markmixedfold);
    limitcheck(n <= INT16_MAX, "nfolds");
    design->workingfolds = design->foldlist;
    design->nfolds = static_cast<int16_t>(n);
  }
  if (mode == 1 || mode == 2) freejointlist(design);
  if (gwalk != nullptr && gwalk->design == design && gwalk->held) {
    *edges = takeedgefolds(design);
    if (face != nullptr) takefacefolds(design, 0, face, &design->foldlist, queue);
  } else {
    *edges = takeedgeandfacefolds(design, face, queue);
  }
  if (*queue == nullptr) {
    appendlist(&design->foldlist, *edges);
    *edges = nullptr;
    copytoworking(design);
    return;
  }
  zfold** tail = nullptr;
  orderfoldswalk(doc, design, mode, mode == 2 ? 1 : 0, queue, &tail);
  {
    // The walked folds, then those left, then the edge folds: the walk
    // tells where the ordered list ends, and only the folds left after it
    // are walked to their end.
    if (tail == nullptr) tail = &design->orderedlist;
    while (*tail != nullptr) tail = &(*tail)->masterlink;
    *tail = design->foldlist;
    appendlist(tail, *edges);
    design->foldlist = design->orderedlist;
    design->orderedlist = nullptr;
    *edges = nullptr;
  }
  bool paired = false;
  if (mode == 1 || mode == 2) {
    design->rebuilt = 1;
    releasehiddenfolds(design);
    paired = classifycurvefaces(design);
  }
  if (mode == 2 && (design->joints != nullptr || paired)) {
    for (zfoldface* g = design->facelist; g != nullptr; g = g->next) g->reached = 0;
    face->reached = 1;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->kind == 3 || f->kind == 4) f->order = f->savedorder = 0;
      f->order = f->savedorder;
    }
    takefacefolds(design, 2, face, &design->foldlist, queue);
    orderfolds(doc, design, 2, 2, queue);
    appendlist(&design->orderedlist, design->foldlist);
    design->foldlist = design->orderedlist;
    design->orderedlist = nullptr;
  }
  copytoworking(design);
}

}  // namespace

void makebaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode) {
  if (design == nullptr) return;
  zfold* edges = nullptr;
  zfold* queue = nullptr;
  try {
    orderbasefolds(doc, design, face, mode, &edges, &queue);
  } catch (const zrangefault&) {
    // The folds go back to the fold list, walked ones first.
    zfold* rest = design->foldlist;
    design->foldlist = design->orderedlist;
    design->orderedlist = nullptr;
    appendlist(&design->foldlist, queue);
    appendlist(&design->foldlist, rest);
    appendlist(&design->foldlist, edges);
    int16_t n = 0;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink, n = static_cast<int16_t>(n + 1)) f->working = f->masterlink;
    design->workingfolds = design->foldlist;
    design->nfolds = n;
    throw;
  }
}

// ---- the loop search

void jointfaces(const zfolddesign* design, const zfold* fold, zfoldface** a, zfoldface** b) {
  const zfoldjoint* four = nullptr;
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (j->kind == 4 && jointhasfold(j, fold)) four = j;
  if (four != nullptr && four->nfaces >= 3) {
    *a = four->faces[1];
    *b = four->faces[2];
    return;
  }
  *a = fold->firstface;
  *b = fold->secondface;
  // Across a glue link the fold acts on the face that the partner entry
  // records; the last active link that has the face and the fold decides.
  for (const zlinkentry* l = design->links; l != nullptr; l = l->next) {
    if (l->kind != 1 || l->partner == nullptr) continue;
    const zlinkentry* ends[2][2] = {{l, l->partner}, {l->partner, l}};
    for (const auto& end : ends) {
      const zlinkentry* e = end[0];
      const zlinkentry* p = end[1];
      if (e->active == 0 || e->fold != fold || p->face == nullptr) continue;
      if (e->face == fold->firstface && fold->firstface != nullptr) *a = p->face;
      if (e->face == fold->secondface && fold->secondface != nullptr) *b = p->face;
    }
  }
}

zfold* pairedfold(const zfolddesign* design, zfold* fold) {
  zfold* other = fold;
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (j->kind == 4 && j->nfolds >= 2) {
      if (j->folds[0] == fold) other = j->folds[1];
      else if (j->folds[1] == fold) other = j->folds[0];
    }
  return other;
}

int facefolds(const zfolddesign* design, zfold* done, const zfoldface* face, const zfold* except, zfold** out) {
  int n = 0;
  if (gwalk != nullptr && gwalk->design == design && design->orderedlist == nullptr && !gwalk->kindfour &&
      design->links == nullptr) {
    gwalk->byface.each(zfacefolds::kWalked, face, [&](zfold* f, int32_t) {
      if (n >= kFaceFolds) return false;
      if (f != except && f->order != 1 && hasface(f, face)) out[n++] = f;
      return true;
    });
    (void)done;
    return n;
  }
  auto scan = [&](zfold* list) {
    for (zfold* f = list; f != nullptr && n < kFaceFolds; f = f->masterlink) {
      if (f == except || f->order == 1) continue;
      bool touches = hasface(f, face);
      if (!touches) {
        zfold* p = pairedfold(design, f);
        touches = p != f && hasface(p, face);
      }
      for (const zlinkentry* l = design->links; l != nullptr && !touches; l = l->next)
        touches = l->kind == 1 && l->face == face && l->partner != nullptr && hasface(f, l->partner->face);
      if (touches) out[n++] = f;
    }
  };
  scan(design->orderedlist);
  scan(done);
  return n;
}

bool foldsclose(const zfold* a, const zfold* b, float t) {
  if (a->kind > 0 && b->kind > 0) return true;
  const zfold* s = a;
  const zfold* l = b;
  if (foldlength(a) > foldlength(b)) std::swap(s, l);
  const float* mid = s->middle;
  return linedist(l, s->start) < t && linedist(l, s->end) < t && linedist(l, mid) < t;
}

// The working folds and the four, labelled by the joints that tie them: a
// joint not yet reached holding an unlabelled fold (and none labelled)
// starts a label, which spreads through every joint holding a fold of it.
// A joint passed over once is never a starting joint later (its folds only
// gain labels), so one walk of the joints finds the starts in turn, and
// each label spreads from fold to fold through the joints holding them.
bool tiedbyjoints(zfolddesign* design, zfold* const* folds) {
  if (design->joints == nullptr) return false;
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working) f->selmark = 10;
  for (int i = 0; i < 4; ++i) folds[i]->selmark = 10;
  std::vector<zfoldjoint*> joints;
  std::vector<std::pair<const zfold*, size_t>> held;   // an unlabelled fold and a joint holding it
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    for (int i = 0; i < j->nfolds; ++i)
      if (j->folds[i]->selmark == 10) held.emplace_back(j->folds[i], joints.size());
    joints.push_back(j);
  }
  std::sort(held.begin(), held.end(), [](const auto& x, const auto& y) {
    return std::less<const zfold*>()(x.first, y.first) || (x.first == y.first && x.second < y.second);
  });
  int16_t label = 10;
  std::vector<zfold*> reached;
  auto take = [&](zfoldjoint* j) {
    for (int i = 0; i < j->nfolds; ++i)
      if (j->folds[i]->selmark == 10) {
        j->folds[i]->selmark = label;
        reached.push_back(j->folds[i]);
      }
  };
  for (zfoldjoint* seed : joints) {
    bool ten = false, higher = false;
    for (int i = 0; i < seed->nfolds; ++i) {
      ten = ten || seed->folds[i]->selmark == 10;
      higher = higher || seed->folds[i]->selmark > 10;
    }
    if (!ten || higher) continue;
    limitcheck(label < INT16_MAX - 1, "tiedjoints");
    ++label;
    take(seed);
    while (!reached.empty()) {
      const zfold* f = reached.back();
      reached.pop_back();
      auto at = std::lower_bound(held.begin(), held.end(), f,
                                 [](const auto& x, const zfold* k) { return std::less<const zfold*>()(x.first, k); });
      for (; at != held.end() && at->first == f; ++at) take(joints[at->second]);
    }
  }
  const bool tied = folds[0]->selmark != 10 && folds[0]->selmark == folds[1]->selmark &&
                    folds[0]->selmark == folds[2]->selmark && folds[0]->selmark == folds[3]->selmark;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  for (zfold* f = design->orderedlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  for (int i = 0; i < 4; ++i) folds[i]->selmark = 0;
  return tied;
}

int pairjoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* b) {
  const float t = std::max(design->caliper(), 0.2f) + 0.005f;
  if (!foldsclose(f, x, t)) return 0;
  zfoldjoint* found = nullptr;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (j->nfaces == 2 && ((j->faces[0] == a && j->faces[1] == b) || (j->faces[0] == b && j->faces[1] == a))) found = j;
  if (found == nullptr) {
    zfold* folds[2] = {f, x};
    zfoldface* faces[2] = {a, b};
    newjoint(design, nullptr, 0, folds, faces, 2, 0);
    return 1;
  }
  const bool hasf = jointhasfold(found, f), hasx = jointhasfold(found, x);
  if (hasf && hasx) return 1;
  zfold* add[2];
  int n = 0;
  if (!hasf) add[n++] = f;
  if (!hasx) add[n++] = x;
  if (found->nfolds + n > kJointFolds) return 0;
  for (int i = 0; i < found->nfolds; ++i)
    for (int k = 0; k < n; ++k)
      if (!foldsclose(found->folds[i], add[k], t)) return 0;
  for (int k = 0; k < n; ++k) found->folds[found->nfolds++] = add[k];
  return 1;
}

namespace {

bool sameends(const zfold* p, const zfold* q) {
  return (same(p->start, q->start) && same(p->end, q->end)) || (same(p->start, q->end) && same(p->end, q->start));
}

bool jointwithfaces(const zfolddesign* d, zfoldface* const* faces, int n) {
  for (const zfoldjoint* j = d->joints; j != nullptr; j = j->next) {
    if (j->nfaces != n) continue;
    bool all = true;
    for (int i = 0; i < n && all; ++i) {
      bool in = false;
      for (int k = 0; k < n; ++k) in = in || j->faces[k] == faces[i];
      all = in;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

int gussetjoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* xa, zfold* y, zfoldface* b) {
  if (f == x || f == y || x == y || a == xa || a == b || xa == b) return 0;
  zfoldface* faces[3] = {a, xa, b};
  if (jointwithfaces(design, faces, 3)) return 1;
  int c = -1;
  if (sameends(f, x)) c = 0;
  if (sameends(f, y)) c = 2;
  if (sameends(x, y)) c = 1;
  if (c < 0) return 0;
  zfold* folds[3] = {f, x, y};
  zfoldjoint* j = newjoint(design, nullptr, 5, folds, faces, 3, (3 - (c + 2) % 3) % 3);
  zfold* main = j->folds[0];
  zfold* s1 = j->folds[1];
  zfold* s2 = j->folds[2];
  const float* v = (same(main->start, s1->start) || same(main->start, s1->end)) ? main->start : main->end;
  j->vertex[0] = v[0];
  j->vertex[1] = v[1];
  auto unit = [&](const zfold* s, float* d) {
    const float* m = s->middle;
    d[0] = m[0] - v[0];
    d[1] = m[1] - v[1];
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (l < 0.005f) d[0] = d[1] = 0;
    else {
      d[0] /= l;
      d[1] /= l;
    }
  };
  float d1[2], d2[2];
  unit(s1, d1);
  unit(s2, d2);
  if (d1[0] * d2[1] - d1[1] * d2[0] < 0) {
    std::swap(j->folds[1], j->folds[2]);
    std::swap(j->faces[0], j->faces[2]);
  }
  main->shape = 4;
  return 1;
}

void tubewidths(zfold* const* folds, float widths[4], float offsets[4]) {
  const float* d = folds[0]->direction;
  for (int i = 0; i < 4; ++i) {
    const zfold* p = folds[i];
    const zfold* q = folds[(i + 1) % 4];
    const float* mp = p->middle;
    const float* mq = q->middle;
    offsets[i] = d[0] * (mq[1] - mp[1]) - d[1] * (mq[0] - mp[0]);
    widths[i] = std::fabs(offsets[i]);
  }
}

namespace {

bool foldtype(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 || (t >= 251 && t <= 256);
}

// Four parallel folds whose panels carry no crease leaving a fold at an
// angle.
bool tubesides(zfold* const* folds) {
  for (int i = 1; i < 4; ++i) {
    const float dot = folds[0]->direction[0] * folds[i]->direction[0] + folds[0]->direction[1] * folds[i]->direction[1];
    if (std::fabs(dot) < 0.999f) return false;
  }
  auto nearfold = [&](zcoord_tag p, float reach) {
    const float q[2] = {p.x, p.y};
    for (int k = 0; k < 4; ++k)
      if (linedist(folds[k], q) < reach) return true;
    return false;
  };
  const float* d4 = folds[3]->direction;
  for (int i = 0; i < 4; ++i) {
    const zfold* a = folds[i];
    const zfold* b = folds[(i + 1) % 4];
    zfoldface* panel = nullptr;
    if (a->firstface != nullptr && hasface(b, a->firstface)) panel = a->firstface;
    else if (a->secondface != nullptr && hasface(b, a->secondface)) panel = a->secondface;
    if (panel == nullptr || panel->outlineitems == nullptr) continue;
    float cut = 0;
    for (const zitem* it = panel->outlineitems; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && static_cast<const zitemhdr*>(it)->typecode == 1) cut += itemlength(it);
    if (!(cut < 0.3f * listlength(panel->outlineitems) + 3)) continue;
    for (const zitem* it = panel->outlineitems; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE || !foldtype(static_cast<const zitemhdr*>(it)->typecode)) continue;
      zcoord_tag st{}, en{}, mid{};
      itemstartpt(it, &st);
      itemendpt(it, &en);
      igetmidpt_impl(it, &mid);
      if (!(nearfold(st, 0.05f) || nearfold(en, 0.5f)) || nearfold(mid, 0.5f)) continue;
      const float a0 = iatang_impl(&static_cast<const zlineitem*>(it)->geom);
      if (std::fabs(std::cos(a0) * d4[0] + std::sin(a0) * d4[1]) < 0.98f) return false;
    }
  }
  return true;
}

void copyangle(zfold* to, const zfold* from) {
  to->angle = from->angle;
  to->angle2 = from->angle2;
  to->value3 = from->value3;
}

void sharecollinearangles(zfolddesign* design, bool hold, zfold* const* folds) {
  for (int i = 0; i < 4; ++i)
    for (int k = i + 1; k < 4; ++k) {
      zfold* p = folds[i];
      zfold* q = folds[k];
      const float dot = p->direction[0] * q->direction[0] + p->direction[1] * q->direction[1];
      if (std::fabs(dot) <= 0.98f || linedist(p, q->end) >= 0.15f) continue;
      if (design != nullptr) {
        bool eight = false;
        for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
          eight = eight || (j->kind == 8 && (jointhasfold(j, p) || jointhasfold(j, q)));
        if (eight) continue;
      }
      const bool pb = std::fabs(p->angle - kPif) > 1e-5f && (!hold || p->savedorder == 0);
      const bool qb = std::fabs(q->angle - kPif) > 1e-5f && (!hold || q->savedorder == 0);
      if (pb && std::fabs(p->angle + q->angle) > 0.02f) {
        if (!(qb && hold)) copyangle(q, p);
      } else if (qb && std::fabs(p->angle + q->angle) > 0.02f) {
        copyangle(p, q);
      }
    }
}

}  // namespace

int tubejoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* xa, zfold* z, zfoldface* yb, zfold* y,
              zfoldface* b) {
  zfold* folds[4] = {f, x, z, y};
  zfoldface* faces[4] = {a, xa, yb, b};
  for (int i = 0; i < 4; ++i)
    for (int k = i + 1; k < 4; ++k)
      if (folds[i] == folds[k] || faces[i] == faces[k]) return 0;
  for (zfold* g : folds)
    if (g->kind == 2) return 0;
  if (jointwithfaces(design, faces, 4) || tiedbyjoints(design, folds)) return 1;
  bool curved = false;
  for (zfold* g : folds) curved = curved || g->shape == 2;
  zfoldface* gluepartner = nullptr;
  zfolddesign* partner = nullptr;
  for (zlinkentry* l = design->links; l != nullptr; l = l->next) {
    if (l->kind != 1) continue;
    bool onface = false;
    for (zfoldface* g : faces) onface = onface || l->face == g;
    if (!onface) continue;
    if (gluepartner == nullptr && l->partner != nullptr && l->partner->face != nullptr) gluepartner = l->partner->face;
    if (l->otherdesign != nullptr && l->otherdesign != design) partner = l->otherdesign;
  }
  // A ring whose every fold is glued leaves no plane to lay it out in.
  int glued = 0;
  for (zfold* g : folds) glued += findlinkentry(design, g) != nullptr ? 1 : 0;
  if (glued == 4) return 0;
  zfourfoldslot frame[5];
  fourfoldframe(design, folds, faces, frame);
  if (commonpoint(design, frame, nullptr)) {
    if (!curved) {
      const float d02 = std::fabs(frame[0].dir[0] * frame[2].dir[0] + frame[0].dir[1] * frame[2].dir[1]);
      const float d13 = std::fabs(frame[1].dir[0] * frame[3].dir[0] + frame[1].dir[1] * frame[3].dir[1]);
      if (gluepartner != nullptr || std::max(d02, d13) >= 0.3f) sharecollinearangles(design, true, folds);
    }
    return 0;
  }
  float w[4];
  int linked = -1;
  for (int i = 0; i < 4; ++i) {
    w[i] = frame[i].width;
    if (frame[i].link != nullptr) linked = i;
  }
  int kind = -1, rotation = 0;
  if (w[0] < 0.01f && w[2] < 0.01f) kind = 3;
  else if (w[1] < 0.01f && w[3] < 0.01f) {
    kind = 3;
    rotation = 1;
  } else {
    const float s = w[0] + w[1] + w[2] + w[3];
    bool allwide = true, onelarge = false;
    for (float v : w) {
      allwide = allwide && v >= 0.5f;
      onelarge = onelarge || v > s / 2 - 0.5f;
    }
    if (allwide && onelarge) return 0;
    static const int rotations[4] = {2, 3, 0, 1};
    rotation = linked >= 0 ? rotations[linked] : 0;
    if (linked >= 0) kind = 2;
    else if (tubesides(folds)) kind = 1;
    else return 0;
  }
  if (curved && kind != 2) return 0;
  if (kind == 1 || kind == 3) sharecollinearangles(nullptr, false, folds);
  zfoldjoint* j = newjoint(design, kind == 2 ? partner : nullptr, kind, folds, faces, 4, rotation);
  if (kind == 2) registerjointfaces(j, frame);
  return 1;
}

void registerjointfaces(zfoldjoint* joint, const zfourfoldslot* frame) {
  for (int k = 0; k < 4; ++k)
    if (zlinkentry* l = frame[k].link) {
      addjointtolink(joint, l);
      if (l->partner != nullptr) addjointtolink(joint, l->partner);
    }
}

namespace {

void sixfoldangles(zfold* const* six) {
  for (int i = 0; i < 6; ++i)
    if (six[i]->shape == 2) return;
  for (int p = 0; p < 3; ++p) {
    const zfold* a = six[p];
    const zfold* b = six[5 - p];
    if (linedist(a, b->start) > 0.02f || linedist(a, b->end) > 0.02f) return;
  }
  for (int p = 0; p < 3; ++p) {
    zfold* a = six[p];
    zfold* b = six[5 - p];
    if (std::fabs(a->angle - kPif) < 1e-5f) copyangle(a, b);
    else if (std::fabs(b->angle - kPif) < 1e-5f) copyangle(b, a);
  }
}

bool shareface(const zfold* p, const zfold* q) {
  return (p->firstface != nullptr && hasface(q, p->firstface)) || (p->secondface != nullptr && hasface(q, p->secondface));
}

}  // namespace

int findloopjoints(zfolddesign* design, zfold* f, zfold** done) {
  zfoldface *a = nullptr, *b = nullptr;
  jointfaces(design, f, &a, &b);
  zfold* sa[kFaceFolds];
  zfold* sb[kFaceFolds];
  const int na = facefolds(design, *done, a, f, sa);
  const int nb = facefolds(design, *done, b, f, sb);
  int result = 0;
  for (int i = 0; i < na; ++i)
    if (inlist(sb, nb, sa[i])) {
      pairjoint(design, f, a, sa[i], b);
      result = 1;
    }
  for (int i = 0; i < na; ++i) {
    zfold* x = sa[i];
    zfoldface* xa = otherface(design, x, a);
    zfold* sx[kFaceFolds];
    const int nx = facefolds(design, *done, xa, x, sx);
    for (int k = 0; k < nb; ++k) {
      zfold* y = sb[k];
      zfoldface* yb = otherface(design, y, b);
      if (xa == yb) {
        if (gussetjoint(design, f, a, x, xa, y, b) != 0) result = 1;
        break;
      }
      zfold* sy[kFaceFolds];
      const int ny = facefolds(design, *done, yb, y, sy);
      for (int m = 0; m < nx; ++m) {
        zfold* z = sx[m];
        if (inlist(sy, ny, z) || inlist(sy, ny, pairedfold(design, z))) {
          if (tubejoint(design, f, a, x, xa, z, yb, y, b) != 0) result = 1;
          continue;
        }
        bool shares = false;
        for (int q = 0; q < ny && !shares; ++q) shares = shareface(z, sy[q]);
        if (shares) continue;
        bool hit = false;
        for (int q = 0; q < ny && !hit; ++q) {
          zfold* w = sy[q];
          zfoldface* wo = otherface(design, w, yb);
          zfold* sw[kFaceFolds];
          const int nw = facefolds(design, *done, wo, w, sw);
          for (int r = 0; r < nw && !hit; ++r)
            if (shareface(z, sw[r])) {
              zfold* six[6] = {f, x, z, sw[r], w, y};
              sixfoldangles(six);
              hit = true;
            }
        }
      }
    }
  }
  return result;
}

// ---- joint set-up

void facepairjoints(zfolddesign* design) {
  // The folds of each pair of faces, in working-list order, grouped in one
  // flat table (open addressing, a slot naming its pair by its first fold)
  // with the folds chained pair by pair: a rebuild asks nothing of the heap
  // per pair, and the working list is walked once. The scratch keeps its
  // room from rebuild to rebuild.
  struct zpairslot {
    int32_t head = -1;  // its first fold in the chain; -1 an empty slot
    int32_t tail = -1;
    int32_t count = 0;
    int32_t joined = 0;
  };
  struct zpairlink {
    zfold* fold;
    const zfoldface* a;  // the pair, lower address first
    const zfoldface* b;
    int32_t next;
    int32_t slot;
  };
  static std::vector<zpairslot> table;
  static std::vector<zpairlink> links;
  links.clear();
  auto ordered = [](const zfoldface** a, const zfoldface** b) {
    if (std::less<const zfoldface*>()(*b, *a)) std::swap(*a, *b);
  };
  eachworking(design, [&](zfold* g) {
    if (g->firstface != nullptr && g->secondface != nullptr && g->firstface != g->secondface) {
      const zfoldface* a = g->firstface;
      const zfoldface* b = g->secondface;
      ordered(&a, &b);
      links.push_back({g, a, b, -1, -1});
    }
  });
  if (links.empty()) return;
  // At most two thirds full, so a search always meets an empty slot.
  size_t size = 16;
  while (2 * size < 3 * links.size()) size *= 2;
  table.assign(size, zpairslot{});
  const size_t mask = size - 1;
  // The pair's slot, or the empty slot where it would go.
  auto probe = [&](const zfoldface* a, const zfoldface* b) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a) >> 6) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b) >> 6) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    size_t i = static_cast<size_t>(h) & mask;
    for (; table[i].head >= 0; i = (i + 1) & mask) {
      const zpairlink& first = links[static_cast<size_t>(table[i].head)];
      if (first.a == a && first.b == b) break;
    }
    return i;
  };
  for (size_t k = 0; k < links.size(); ++k) {
    const size_t i = probe(links[k].a, links[k].b);
    zpairslot& slot = table[i];
    if (slot.head < 0) slot.head = static_cast<int32_t>(k);
    else links[static_cast<size_t>(slot.tail)].next = static_cast<int32_t>(k);
    slot.tail = static_cast<int32_t>(k);
    ++slot.count;
    links[k].slot = static_cast<int32_t>(i);
  }
  // A pair that a joint of two faces already holds is taken (a pair no fold
  // joins stays out of the table).
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (j->nfaces == 2 && j->faces[0] != nullptr && j->faces[1] != nullptr) {
      const zfoldface* a = j->faces[0];
      const zfoldface* b = j->faces[1];
      ordered(&a, &b);
      zpairslot& slot = table[probe(a, b)];
      if (slot.head >= 0) slot.joined = 1;
    }
  zfoldjoint** tail = &design->joints;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const zpairlink& l : links) {
    zfold* n = l.fold;
    zpairslot& slot = table[static_cast<size_t>(l.slot)];
    // More folds between two faces than a joint holds stay unjoined.
    if (slot.count < 2 || slot.count > kJointFolds || slot.joined != 0) continue;
    float angle = kPif;
    for (int32_t k = slot.head; k >= 0; k = links[static_cast<size_t>(k)].next)
      if (!isflat(links[static_cast<size_t>(k)].fold->angle)) angle = links[static_cast<size_t>(k)].fold->angle;
    zfoldjoint* j = gjoints.take();
    j->kind = 0;
    j->nfolds = slot.count;
    j->nfaces = 2;
    int i = 0;
    for (int32_t k = slot.head; k >= 0; k = links[static_cast<size_t>(k)].next) {
      zfold* f = links[static_cast<size_t>(k)].fold;
      j->folds[i++] = f;
      f->angle = angle;
    }
    j->faces[0] = n->firstface;
    j->faces[1] = n->secondface;
    *tail = j;
    tail = &j->next;
    slot.joined = 1;
  }
}

void equaljointangles(zfolddesign* design) {
  for (int pass = 0; pass < 10; ++pass) {
    bool copied = false;
    for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
      if (j->kind == 3 && j->nfolds >= 4) {
        for (int p = 0; p < 4; p += 2) {
          zfold* a = j->folds[p];
          zfold* b = j->folds[p + 1];
          if (std::fabs(a->angle - b->angle) <= 1e-5f) continue;
          if (isflat(a->angle)) copyangle(a, b);
          else copyangle(b, a);
          copied = true;
        }
      } else if (j->kind == 0) {
        zfold* source = nullptr;
        int rank = 99;
        for (int i = 0; i < j->nfolds; ++i) {
          zfold* g = j->folds[i];
          if (!(std::fabs(std::fabs(g->angle) - kPif) > 1e-5f)) continue;
          const int r = g->order == 0 ? 0 : g->order == 2 ? 1 : 2;
          if (r < rank) {
            rank = r;
            source = g;
          }
        }
        if (source == nullptr) continue;
        for (int i = 0; i < j->nfolds; ++i)
          if (j->folds[i] != source) {
            copyangle(j->folds[i], source);
            copied = true;
          }
      }
    }
    if (!copied) break;
  }
}

namespace {

// The position of the fold between the two adjacent sectors of least sum.
int fivefoldsectors(const zfoldjoint* j) {
  float sn[5], cs[5], sector[5];
  jointsectorangles(j->vertex, const_cast<zfold* const*>(j->folds), 5, sn, cs);
  for (int k = 0; k < 5; ++k) {
    float a = std::atan2(sn[k], cs[k]);
    if (a > kPif) a -= 2 * kPif;
    sector[k] = std::fabs(a);
  }
  int best = 0;
  float least = 1e30f;
  for (int k = 0; k < 5; ++k) {
    const float sum = sector[k] + sector[(k + 1) % 5];
    if (sum < 2 * kPif && sum < least) {
      least = sum;
      best = k;
    }
  }
  return (best + 1) % 5;
}

// new[i] = old[first + step * i], positions modulo 5.
void rotatefive(zfoldjoint* j, int first, int step) {
  zfold* old[5];
  for (int i = 0; i < 5; ++i) old[i] = j->folds[i];
  for (int i = 0; i < 5; ++i) j->folds[i] = old[((first + step * i) % 5 + 5) % 5];
}

void pairfivefold(zfolddesign* design, bool second) {
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 8 || j->nfolds != 5 || (second && j->variant != 0)) continue;
    const int sj = fivefoldsectors(j);
    const int offsets[2] = {second ? 2 : 4, second ? 3 : 1};
    for (int o = 0; o < 2; ++o) {
      const int p = (sj + offsets[o]) % 5;
      zfold* shared = j->folds[p];
      zfoldjoint* k = nullptr;
      int q = -1, which = -1;
      for (zfoldjoint* c = j->next; c != nullptr && k == nullptr; c = c->next) {
        if (c->kind != 8 || c->nfolds != 5 || (second && c->variant != 0)) continue;
        const int t = fivefoldsectors(c);
        const int qa = (t + (second ? 2 : 4)) % 5, qb = (t + (second ? 3 : 1)) % 5;
        if (c->folds[qb] == shared) {
          k = c;
          q = qb;
          which = 1;
        } else if (c->folds[qa] == shared) {
          k = c;
          q = qa;
          which = 0;
        }
      }
      if (k == nullptr) continue;
      if (!second) {
        // The shared fold becomes the second fold of both.
        if (o == 0) rotatefive(j, p - 1, 1);
        else rotatefive(j, p + 1, -1);
        if (which == 0) rotatefive(k, q - 1, 1);
        else rotatefive(k, q + 1, -1);
        j->variant = k->variant = 1;
      } else {
        // The shared fold becomes the first fold of both.
        if (o == 0) rotatefive(j, p, -1);
        else rotatefive(j, p, 1);
        if (which == 0) rotatefive(k, q, -1);
        else rotatefive(k, q, 1);
        j->variant = k->variant = 2;
      }
      // The second neighbour is looked for too, at the positions J has now.
    }
  }
}

float facearea(const zfoldface* f) { return f != nullptr ? calcchainarea(f->outlineitems) : 0.0f; }

}  // namespace

void orderfivefoldjoints(zfolddesign* design) {
  pairfivefold(design, false);
  pairfivefold(design, true);
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind == 1 && j->nfolds == 4) {
      const zfold* f0 = j->folds[0];
      const float* d = f0->direction;
      const float a = d[0] * (j->folds[1]->middle[0] - f0->middle[0]) + d[1] * (j->folds[1]->middle[1] - f0->middle[1]);
      const float b = d[0] * (j->folds[2]->middle[0] - j->folds[1]->middle[0]) +
                      d[1] * (j->folds[2]->middle[1] - j->folds[1]->middle[1]);
      int v = a * b > 0 ? 1 : 0;
      const zfold* fv = j->folds[v];
      const zfold* fw = j->folds[v + 2];
      if (facearea(fv->firstface) + facearea(fv->secondface) < facearea(fw->firstface) + facearea(fw->secondface)) v += 2;
      zfold* old[4];
      for (int i = 0; i < 4; ++i) old[i] = j->folds[i];
      for (int i = 0; i < 4; ++i) j->folds[i] = old[(v + i) % 4];
    }
  }
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind >= 6 && j->kind <= 8) {
      for (int i = 0; i < 5; ++i) j->refangles[i] = kPif;
      if (j->kind == 8 && j->variant != 0) {
        j->refangles[0] = 1.5707964f;
        j->refangles[1] = 2.3561945f;
        j->refangles[2] = -2.3561945f;
      }
    }
    for (int i = 0; i < j->nfolds; ++i)
      if (j->folds[i]->order == 1) j->folds[i]->order = 2;
  }
}

void settletubejoints(zdoc_tag* doc, zfolddesign* design) {
  for (zfoldjoint* t = design->joints; t != nullptr;) {
    zfoldjoint* next = t->next;
    if (t->kind != 1) {
      t = next;
      continue;
    }
    bool drop = false;
    for (const zfoldjoint* g = design->joints; g != nullptr && !drop; g = g->next) {
      if (g->kind != 5) continue;
      int matches = 0;
      for (int i = 0; i < g->nfaces; ++i)
        for (int k = 0; k < 4; ++k) matches += g->faces[i] == t->faces[k] ? 1 : 0;
      drop = matches >= 3;
    }
    if (!drop) {
      float w[4], o[4];
      tubewidths(t->folds, w, o);
      if (w[0] < 0.1f && w[2] < 0.1f) t->kind = 3;
      else if (w[1] < 0.1f && w[3] < 0.1f) {
        t->kind = 3;
        zfold* first = t->folds[0];
        for (int i = 0; i < 3; ++i) t->folds[i] = t->folds[i + 1];
        t->folds[3] = first;
      } else if (w[0] < 0.1f || w[1] < 0.1f || w[2] < 0.1f || w[3] < 0.1f) {
        drop = true;
      }
    }
    if (drop) {
      unlinkjoint(design, t);
      freejoint(t);
    }
    t = next;
  }
  if (doc != nullptr)
    for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) settlefourfoldjoint(doc, design, j);
  equalpaneltubes(design);
}

void settlefourfoldjoint(zdoc_tag* doc, zfolddesign* design, zfoldjoint* joint) {
  if (joint->kind != 1 || joint->nfolds != 4 || doc == nullptr) return;
  int flat = 0, lastflat = -1, loops = 0, lastloop = -1;
  for (int i = 0; i < 4; ++i) {
    if (joint->folds[i]->angle >= 3.1415827f) {
      ++flat;
      lastflat = i;
    } else if (joint->folds[i]->order == 2) {
      ++loops;
      lastloop = i;
    }
  }
  int chosen;
  if (flat == 1) chosen = (lastflat + 1) % 4;
  else if (flat == 0 && loops == 1) chosen = (lastloop + 1) % 4;
  else return;
  z3dstate* state = foldstate(doc);
  // The tube is posed alone: its fold the only selection, the joint the
  // design's only joint; both are put back however the pose ends.
  struct restore {
    z3dstate* state;
    zfolddesign* design;
    zfoldjoint* joint;
    zselnode3d* selection;
    zfoldjoint* joints;
    zfoldjoint* next;
    ~restore() {
      freesellist(&state->foldselection);
      state->foldselection = selection;
      joint->next = next;
      design->joints = joints;
    }
  } keep{state, design, joint, state->foldselection, design->joints, joint->next};
  // The drag picture was drawn for the selection that is set aside here.
  dropdragbitmap(doc);
  state->foldselection = nullptr;
  design->joints = joint;
  joint->next = nullptr;
  zfold* f = joint->folds[chosen];
  togglefoldsel(doc, design, f);
  f->selmark = 0;
  setfoldangles(doc, 2, f->angle / 0.01745329f);
}

void equalpaneltubes(zfolddesign* design) {
  auto bent = [](const zfold* f) { return std::fabs(f->angle) < 3.1415827f; };
  auto flat = [](const zfold* f) { return f->angle >= 3.1415827f; };
  for (int pass = 0; pass < 5; ++pass) {
    bool changed = false;
    for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
      if (j->kind != 1 || j->nfolds != 4) continue;
      float w[4], o[4];
      tubewidths(j->folds, w, o);
      if (!(std::fabs(w[0] - w[2]) < 0.005f && std::fabs(w[1] - w[3]) < 0.005f)) continue;
      bool found = false;
      for (int k = 0; k < 4; ++k) {
        zfold* a = j->folds[k];
        const zfold* b = j->folds[(k + 1) % 4];
        if (!flat(a) || !bent(b)) continue;
        found = true;
        const bool negate = o[(k + 3) % 4] * o[k] > 0 && o[(k + 1) % 4] * o[(k + 2) % 4] > 0 && o[k] * o[(k + 2) % 4] < 0;
        const float v = negate ? -b->angle : b->angle;
        if (a->angle != v) changed = true;
        a->angle = v;
      }
      if (found) continue;
      // The longest panel's two folds: a flat one takes the other's angle.
      int longest = 0;
      float best = -1;
      for (int k = 0; k < j->nfaces && k < 4; ++k) {
        const float l = j->faces[k] != nullptr ? listlength(j->faces[k]->outlineitems) : 0;
        if (l > best) {
          best = l;
          longest = k;
        }
      }
      const zfoldface* face = j->faces[longest];
      int pa = -1;
      for (int k = 0; k < 4; ++k) {
        const zfold* a = j->folds[k];
        const zfold* b = j->folds[(k + 1) % 4];
        if (hasface(a, face) && hasface(b, face)) pa = k;
      }
      if (pa < 0) continue;
      zfold* a = j->folds[pa];
      zfold* b = j->folds[(pa + 1) % 4];
      const bool fa = a->angle >= 3.1415827f, fb = b->angle >= 3.1415827f;
      if (fa && !fb) {
        copyangle(a, b);
        changed = true;
      } else if (fb && !fa) {
        copyangle(b, a);
        changed = true;
      }
    }
    if (!changed) break;
  }
}

namespace {

float itemslength(const zfold* f) { return listlength(f->items); }

bool laterinjoint(const zfolddesign* d, const zfold* f) {
  for (const zfoldjoint* j = d->joints; j != nullptr; j = j->next)
    for (int i = 1; i < 3 && i < j->nfolds; ++i)
      if (j->folds[i] == f) return true;
  return false;
}

// The reflection about the line through the two points.
ztransform_tag mirrortransform(zcoord_tag p, zcoord_tag q) {
  const float a = std::atan2(q.y - p.y, q.x - p.x);
  const float c = std::cos(2 * a), s = std::sin(2 * a);
  ztransform_tag t{};
  t.m11 = c;
  t.m12 = s;
  t.m21 = s;
  t.m22 = -c;
  t.tx = p.x - (c * p.x + s * p.y);
  t.ty = p.y - (s * p.x - c * p.y);
  return t;
}

}  // namespace

void mirroredcurvepairs(zfolddesign* design) {
  std::vector<zfold*> curved;
  eachworking(design, [&](zfold* f) {
    if (f->shape == 2 && f->items != nullptr) curved.push_back(f);
  });
  for (size_t a = 0; a < curved.size(); ++a)
    for (size_t b = a + 1; b < curved.size(); ++b) {
      zfold* p = curved[a];
      zfold* q = curved[b];
      const float lp = itemslength(p), lq = itemslength(q);
      if (!(std::fabs(lp - lq) < 0.05f * (lp + lq))) continue;
      zfoldface* shared = nullptr;
      if (p->firstface != nullptr && hasface(q, p->firstface)) shared = p->firstface;
      else if (p->secondface != nullptr && hasface(q, p->secondface)) shared = p->secondface;
      if (shared == nullptr) continue;
      int touching = 0;
      for (const zfold* g = design->workingfolds; g != nullptr; g = g->working) touching += hasface(g, shared) ? 1 : 0;
      if (touching != 2) continue;
      const float same = pointdist(p->start, q->start) + pointdist(p->end, q->end);
      const float cross = pointdist(p->start, q->end) + pointdist(p->end, q->start);
      const bool straight = same <= cross;
      if (!(std::min(same, cross) < 0.1f * (lp + lq) + 5)) continue;
      if (laterinjoint(design, p) || laterinjoint(design, q)) continue;
      const float* qs = straight ? q->start : q->end;
      const float* qe = straight ? q->end : q->start;
      const zcoord_tag m1{(p->start[0] + qs[0]) / 2, (p->start[1] + qs[1]) / 2};
      const zcoord_tag m2{(p->end[0] + qe[0]) / 2, (p->end[1] + qe[1]) / 2};
      const ztransform_tag t = mirrortransform(m1, m2);
      const zfold* shorter = lp <= lq ? p : q;
      const zfold* other = shorter == p ? q : p;
      zitem* copy = icopyitemlist_impl(shorter->items, nullptr);
      itransitemlist_impl(&t, copy);
      bool mirrored = copy != nullptr;
      for (const zitem* i = copy; i != nullptr && mirrored; i = i->next) {
        zcoord_tag mid{};
        igetmidpt_impl(i, &mid);
        mirrored = idistfromlines_impl(mid, other->items) < 0.4f;
      }
      idelitemlist_impl(&copy);
      if (!mirrored) continue;
      zfoldjoint* j = gjoints.take();
      j->kind = 4;
      j->nfolds = 2;
      j->nfaces = 3;
      j->folds[0] = p;
      j->folds[1] = q;
      j->faces[0] = shared;
      j->faces[1] = p->firstface == shared ? p->secondface : p->firstface;
      j->faces[2] = q->firstface == shared ? q->secondface : q->firstface;
      // A mirrored pair goes ahead of every other joint.
      j->next = design->joints;
      design->joints = j;
    }
}

void doublefoldjoints(zfolddesign* design) {
  std::vector<zfoldjoint*> copies;
  for (zfoldjoint* g = design->joints; g != nullptr; g = g->next) {
    if (g->kind != 5 || g->nfolds < 3) continue;
    zfold* main = g->folds[0];
    const zfold* side = g->folds[1];
    const float* sm = side->middle;
    zfold* cand = nullptr;
    float best = 1e30f;
    for (zfoldjoint* p = design->joints; p != nullptr; p = p->next) {
      if (p->kind != 0 || !jointhasfold(p, main)) continue;
      for (int i = 0; i < p->nfolds; ++i) {
        zfold* c = p->folds[i];
        if (c == main) continue;
        const float* cm = c->middle;
        const float d = pointdist(cm, sm);
        if (d < best) {
          best = d;
          cand = c;
        }
      }
    }
    if (cand == nullptr || cand->shape > 1 || copies.size() >= 39) continue;
    cand->shape = 4;
    zfoldjoint* c = gjoints.take();
    *c = *g;
    c->next = nullptr;
    c->folds[0] = cand;
    const float* far = pointdist(side->start, g->vertex) >= pointdist(side->end, g->vertex) ? side->start : side->end;
    c->vertex[0] = far[0];
    c->vertex[1] = far[1];
    copies.push_back(c);
  }
  zfoldjoint** slot = &design->joints;
  while (*slot != nullptr) slot = &(*slot)->next;
  for (zfoldjoint* c : copies) {
    *slot = c;
    slot = &c->next;
  }
}

// ---- links between designs

zlinkentry* findlinkentry(const zfolddesign* design, const zfold* fold) {
  zlinkentry* found = nullptr;
  for (zlinkentry* l = design->links; l != nullptr; l = l->next) {
    if (l->kind != 1) continue;
    if (l->active != 0 && l->fold == fold) found = l;
    else if (l->partner != nullptr && l->partner->active != 0 && l->partner->fold == fold) found = l->partner;
  }
  return found;
}

int collectlinkeddesigns(zfolddesign** designs, int count, bool follow, int capacity) {
  for (int i = 0; i < count && count < capacity; ++i)
    for (const zlinkentry* l = designs[i]->links; l != nullptr && count < capacity; l = l->next) {
      zfolddesign* o = l->otherdesign;
      if (l->kind <= 0 || o == nullptr || o == designs[i] || (!follow && l->kind == 2)) continue;
      bool listed = false;
      for (int k = 0; k < count && !listed; ++k) listed = designs[k] == o;
      if (!listed) designs[count++] = o;
    }
  return count;
}

int linkeddesigns(zfolddesign* design, zfolddesign** designs, bool follow) {
  if (design == nullptr) return 0;
  designs[0] = design;
  return collectlinkeddesigns(designs, 1, follow, 100);
}

bool addjointtolink(zfoldjoint* joint, zlinkentry* link) {
  for (const zfoldjoint* j : link->joints)
    if (j == joint) return true;
  link->joints.push_back(joint);
  link->njoints = static_cast<int32_t>(link->joints.size());
  return true;
}

// ---- size limits

zfold* nearestcurvefold(const zfolddesign* design, zfold* fold) {
  if (fold->kind < 2) return fold;
  zfold* best = fold;
  float bestd = 1e10f;
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working) {
    if (f->kind != 1 && f->kind != 3) continue;
    // The curve line of a master segment is the whole curved fold (its
    // curve-side list), arcs included; without items its straight line.
    zitem* curve = f->items3 != nullptr ? f->items3 : f->items;
    float d;
    if (curve != nullptr) {
      const zcoord_tag r{fold->refpoint[0], fold->refpoint[1]};
      zcoord_tag near{};
      nearestitem(curve, r, &near, nullptr);
      const float q[2] = {near.x, near.y};
      d = pointdist(fold->refpoint, q);
    } else {
      d = linedist(f, fold->refpoint);
    }
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  return best;
}

zfoldface* curvepanelface(const zfolddesign* design, const zfoldface* face) {
  if (face == nullptr || face->kind != 4) return nullptr;
  zfoldface* found = nullptr;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->kind != 4 || (f->firstface != face && f->secondface != face)) continue;
    const zfold* master = nearestcurvefold(design, f);
    for (zfoldface* g = design->facelist; g != nullptr; g = g->next)
      if (g->kind == 3 && (g == master->firstface || g == master->secondface)) found = g;
  }
  return found;
}

namespace {

// The fold whose line passes nearest the point, within 0.5.
zfold* foldnear(const zfolddesign* design, zcoord_tag p) {
  zfold* best = nullptr;
  float least = 1e10f;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->items == nullptr) continue;
    const float d = idistfromlines_impl(p, f->items);
    if (d < least) {
      least = d;
      best = f;
    }
  }
  return least < 0.5f ? best : nullptr;
}

}  // namespace

float foldradiusatitem(const zfolddesign* design, const zitem* item) {
  if (item == nullptr) return 0;
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  const zfold* f = foldnear(design, m);
  return f != nullptr ? f->bendradius : 0.0f;
}

float foldradiusatchain(const zfolddesign* design, zitem* chain, zfold** fold) {
  if (fold != nullptr) *fold = nullptr;
  if (chain == nullptr) return 0;
  zcoord_tag m{};
  pointalongchain(chain, listlength(chain) / 2, &m);
  zfold* f = foldnear(design, m);
  if (fold != nullptr) *fold = f;
  return f != nullptr ? f->bendradius : 0.0f;
}

void dropemptygroups(zitemgroup** list) { dropemptyitemgroups(list); }

void thinloops(int keep, zholesec** list) {
  auto count = [&] {
    int n = 0;
    for (zholesec* l = *list; l != nullptr; l = l->next) ++n;
    return n;
  };
  while (count() > keep) {
    float least = 1e10f;
    for (zholesec* l = *list; l != nullptr; l = l->next) least = std::min(least, std::fabs(calcchainarea(l->items)));
    const float threshold = 1.3f * least;
    for (zholesec** s = list; *s != nullptr;) {
      zholesec* l = *s;
      if (std::fabs(calcchainarea(l->items)) <= threshold) {
        *s = l->next;
        l->next = nullptr;
        deleteloop(&l);
      } else {
        s = &l->next;
      }
    }
  }
}

bool dropemptyloops(zholesec** list) {
  bool dropped = false;
  for (zholesec** s = list; *s != nullptr;) {
    zholesec* l = *s;
    if (l->items == nullptr) {
      *s = l->next;
      l->next = nullptr;
      deleteloop(&l);
      dropped = true;
    } else {
      s = &l->next;
    }
  }
  return dropped;
}

int checkfoldlimits(int mode, zfolddesign* design) {
  for (zfoldface* g = design->facelist; g != nullptr; g = g->next) {
    int loops = 0;
    for (const zholesec* l = g->loops; l != nullptr; l = l->next) ++loops;
    if (loops <= 500) continue;
    if (mode > 0) return 14;
    thinloops(501, &g->loops);
    if (g->loops == nullptr) g->multiloop = 1;
  }
  int result = 0;
  for (const zfoldface* g = design->facelist; g != nullptr; g = g->next) {
    int64_t items = 0;
    for (const zitem* i = g->outlineitems; i != nullptr; i = i->next) ++items;
    for (const zholesec* l = g->loops; l != nullptr; l = l->next)
      for (const zitem* i = l->items; i != nullptr; i = i->next) ++items;
    if (items > 16000) result = 14;
  }
  if (result != 0) return result;
  int nfolds = 0;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) ++nfolds;
  if (nfolds > 350) {
    // Counted fold by fold: a large design's faces times its folds would
    // dominate the conversion.
    std::unordered_map<const zfoldface*, int> perface;
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->firstface != nullptr) ++perface[f->firstface];
      if (f->secondface != nullptr && f->secondface != f->firstface) ++perface[f->secondface];
    }
    for (const zfoldface* g = design->facelist; g != nullptr; g = g->next) {
      const auto it = perface.find(g);
      if (it != perface.end() && it->second > 350) return 14;
    }
  }
  return 0;
}
