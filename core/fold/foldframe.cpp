// The four-fold frame: the folds of a tube or of a four-fold point joint laid
// out in the plane of one start fold, across link entries between designs,
// with the panel widths between them and one angle convention per fold.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/fold/foldorder.h"
#include "core/fold/rangefault.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/model/item.h"

namespace {

constexpr float kPif = 3.14159265f;

float combinedangle(float a) { return a > 0 ? 2 * (a - kPif) + kPif : 2 * (a + kPif) - kPif; }

void unitdir(const zfold* f, float* d) {
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l = std::hypot(dx, dy);
  d[0] = l >= 0.005f ? dx / l : 0;
  d[1] = l >= 0.005f ? dy / l : 0;
}

// The fold that a link names on the other side of the join.
zfold* otherside(const zlinkentry* l) {
  if (l == nullptr) return nullptr;
  if (l->fold != nullptr) return l->fold;
  return l->partner != nullptr ? l->partner->fold : nullptr;
}

bool borders(const zfoldface* face, const zfold* f) {
  return f != nullptr && face != nullptr && (f->firstface == face || f->secondface == face);
}

ztransform_tag identity2d() { return ztransform_tag{0, 0, 1, 0, 0, 1}; }

// The fold line as a geometric line in the frame's plane: its arc when the
// line is curved and starts with an arc, else the line through its ends.
zgeomline frameline(const zfourfoldslot& s) {
  const zfold* f = s.fold;
  zgeomline g{};
  const zlineitem* first = f->items != nullptr && f->items->type == ITEM_LINE ? static_cast<const zlineitem*>(f->items) : nullptr;
  if (f->shape == 2 && first != nullptr && first->geom.radius >= 0) {
    g = first->geom;
    zcoord_tag p{};
    transpoint(g.startx, g.starty, &s.transform, &p);
    g.startx = p.x;
    g.starty = p.y;
    transpoint(g.endx, g.endy, &s.transform, &p);
    g.endx = p.x;
    g.endy = p.y;
    transpoint(g.centrex, g.centrey, &s.transform, &p);
    g.centrex = p.x;
    g.centrey = p.y;
    if (transismirrorx(&s.transform)) g.sweep = -g.sweep;
    return g;
  }
  zcoord_tag a{}, b{};
  transpoint(f->start[0], f->start[1], &s.transform, &a);
  transpoint(f->end[0], f->end[1], &s.transform, &b);
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.radius = -1;
  g.length = std::hypot(b.x - a.x, b.y - a.y);
  return g;
}

void tangentat(const zgeomline& g, zcoord_tag p, float* t) {
  float x, y;
  if (g.radius < 0) {
    x = g.endx - g.startx;
    y = g.endy - g.starty;
  } else {
    x = -(p.y - g.centrey);
    y = p.x - g.centrex;
  }
  const float l = std::hypot(x, y);
  t[0] = l >= 1e-6f ? x / l : 0;
  t[1] = l >= 1e-6f ? y / l : 0;
}

// The conventions of a frame's four slots from their folds and faces.
void orientfolds(const zfold* const* folds, zfoldface* const* faces, int16_t* conventions) {
  int c = 0;
  for (int a = 0; a < 4; ++a) {
    const zfold* p = folds[a];
    const zfold* q = folds[(a + 1) % 4];
    zfoldface* shared = nullptr;
    if (p->firstface != nullptr && (p->firstface == q->firstface || p->firstface == q->secondface)) shared = p->firstface;
    else if (p->secondface != nullptr && (p->secondface == q->firstface || p->secondface == q->secondface))
      shared = p->secondface;
    if (shared == nullptr) continue;
    int b = -1;
    for (int k = 0; k < 4; ++k)
      if (faces[k] == shared) b = k;
    if (b >= 0) c = ((b - a) % 4 + 4) % 4;
  }
  const float* d0 = folds[0]->direction;
  bool flag[4];
  for (int i = 0; i < 4; ++i) {
    zfoldface* face = faces[(i + c) % 4];
    flag[i] = false;
    if (face == nullptr || face->outlineitems == nullptr) continue;
    auto side = [&](const zfold* f) {
      const zcoord_tag m{f->middle[0], f->middle[1]};
      const zitem* near = nearestitem(face->outlineitems, m, nullptr, nullptr);
      if (near == nullptr || near->type != ITEM_LINE) return 0.0f;
      const float a = iatang_impl(&static_cast<const zlineitem*>(near)->geom);
      return std::cos(a) * d0[0] + std::sin(a) * d0[1];
    };
    flag[i] = (side(folds[i]) > 0) == (side(folds[(i + 1) % 4]) > 0);
  }
  int e = 0;
  for (int i = 0; i < 4; ++i)
    if (flag[i] && !flag[(i + 1) % 4]) e = i;
  conventions[e] = 0;
  conventions[(e + 1) % 4] = 3;
  conventions[(e + 2) % 4] = 1;
  conventions[(e + 3) % 4] = flag[(e + 2) % 4] ? 2 : 3;
}

// A frame's slots given the conventions that orient finds for their folds
// and faces.
template <class F>
void orientslots(zfourfoldslot* sl, F orient) {
  const zfold* folds[4];
  zfoldface* faces[4];
  int16_t conventions[4];
  for (int i = 0; i < 4; ++i) {
    folds[i] = sl[i].fold;
    faces[i] = sl[i].face;
  }
  orient(folds, faces, conventions);
  for (int i = 0; i < 4; ++i) sl[i].convention = conventions[i];
}

}  // namespace

void orientfourfoldframe(zfourfoldslot* sl) { orientslots(sl, orientfolds); }

namespace {

// What the orientation of a frame was read from, kept with what it gave: a
// drag orients every tube again at every step, over flat geometry that the
// drag does not change. Everything the orientation reads is compared, the
// outlines item by item, so an edit of any of it in place is seen.
struct zorientitem {
  int32_t type;
  zgeomline geom;  // of a line; zero for the items a search skips
};

struct zorientmemo {
  const zfold* folds[4] = {};
  const zfoldface* foldfaces[4][2] = {};
  const zfoldface* faces[4] = {};
  float d0[2] = {0, 0};
  float middles[4][2] = {};
  std::vector<zorientitem> items;  // the faces' outlines in slot order, each closed by a type of -1
  int16_t conventions[4] = {};
};

// The frame's inputs as the memo keeps them; false when an outline holds
// an item whose search reads more than a line's geometry.
bool readorientation(const zfold* const* folds, zfoldface* const* faces, zorientmemo* m) {
  m->items.clear();
  for (int i = 0; i < 4; ++i) {
    const zfold* f = folds[i];
    m->folds[i] = f;
    m->foldfaces[i][0] = f->firstface;
    m->foldfaces[i][1] = f->secondface;
    m->faces[i] = faces[i];
    m->middles[i][0] = f->middle[0];
    m->middles[i][1] = f->middle[1];
    if (faces[i] != nullptr)
      for (const zitem* it = faces[i]->outlineitems; it != nullptr; it = it->next) {
        if (it->type == ITEM_BEZIER) return false;
        zorientitem e{};
        e.type = it->type;
        if (it->type == ITEM_LINE) e.geom = static_cast<const zlineitem*>(it)->geom;
        m->items.push_back(e);
      }
    m->items.push_back(zorientitem{-1, {}});
  }
  m->d0[0] = folds[0]->direction[0];
  m->d0[1] = folds[0]->direction[1];
  return true;
}

// A line's geometry against its copy, byte for byte: as two 16-byte
// compares and the last word, which costs less than the library's compare
// of 36 bytes (every outline item of a tube's faces, at every step).
inline bool samegeom(const zgeomline& a, const zgeomline& b) {
  static_assert(sizeof(zgeomline) == 36, "nine words");
#if defined(__SSE2__)
  const char* p = reinterpret_cast<const char*>(&a);
  const char* q = reinterpret_cast<const char*>(&b);
  const __m128i lo = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
  const __m128i hi = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)));
  uint32_t u, v;
  std::memcpy(&u, p + 32, sizeof u);
  std::memcpy(&v, q + 32, sizeof v);
  return _mm_movemask_epi8(_mm_and_si128(lo, hi)) == 0xFFFF && u == v;
#else
  return std::memcmp(&a, &b, sizeof a) == 0;
#endif
}

// Whether the frame reads exactly what the memo was read from.
bool sameorientation(const zfold* const* folds, zfoldface* const* faces, const zorientmemo& m) {
  if (std::memcmp(m.d0, folds[0]->direction, sizeof m.d0) != 0) return false;
  for (int i = 0; i < 4; ++i) {
    const zfold* f = folds[i];
    if (m.folds[i] != f || m.foldfaces[i][0] != f->firstface || m.foldfaces[i][1] != f->secondface ||
        m.faces[i] != faces[i] || std::memcmp(m.middles[i], f->middle, sizeof m.middles[i]) != 0)
      return false;
  }
  // The memo holds no curve (it is not kept then), so an item of the same
  // type as its copy is none either.
  const zorientitem* e = m.items.data();
  const zorientitem* const end = e + m.items.size();
  for (int i = 0; i < 4; ++i) {
    if (faces[i] != nullptr)
      for (const zitem* it = faces[i]->outlineitems; it != nullptr; it = it->next, ++e) {
        if (e == end || e->type != it->type) return false;
        if (e->type == ITEM_LINE && !samegeom(e->geom, static_cast<const zlineitem*>(it)->geom)) return false;
      }
    if (e == end || e->type != -1) return false;
    ++e;
  }
  return e == end;
}

// What the check of a kept frame compares for a slot, and what a brief
// frame reads, on one line: the slot's inputs as its frame was built from
// them (fold, design, face, pair joint, reference point, fold ends) and
// the slot's width and side.
struct alignas(64) zkeptslot {
  const zfold* fold;
  const zfolddesign* design;
  const zfoldface* face;
  zfoldjoint* pair;
  float ref[2];
  float ends[4];
  float width;
  int16_t status;
  int16_t side;
};
static_assert(sizeof(zkeptslot) == 64, "a kept slot fills one cache line");

// A frame without links as its geometric walk left it, with the fold ends
// it read: a drag builds every tube's frame again at every step, and only
// the angles differ. The slots' other inputs (folds, designs, faces, pair
// joints, reference points) are compared as the frame's first pass
// gathers them afresh, so an edit of any of them in place is seen.
struct zframememo {
  zkeptslot slots[4];
  int kind = 0;
  // The last orientation of a frame with this first fold, kept beside the
  // frame so that one search finds both.
  bool oriented = false;
  zorientmemo orient;
  // The whole frame, for the callers that read more than the brief.
  zfourfoldslot frame[5];
};

// The kept frames by their first fold, in an open table of a power of two
// slots at most half full: a drag searches every tube's frame at every
// step, and a probe by a multiplied pointer costs less than the library's
// division and chase of a bucket's node.
class zframetable {
 public:
  zframememo* find(const zfold* key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = place(key);; i = (i + 1) & mask_) {
      const zslot& s = slots_[i];
      if (s.key == key) return s.memo;
      if (s.key == nullptr) return nullptr;
    }
  }
  // The fold's memo, made when it has none. Frames come and go with the
  // joints; a bound keeps stale ones few.
  zframememo* take(const zfold* key) {
    if (zframememo* m = find(key)) return m;
    if (count_ >= 4096) clear();
    if (2 * (count_ + 1) > slots_.size()) grow();
    size_t i = place(key);
    while (slots_[i].key != nullptr) i = (i + 1) & mask_;
    memos_.push_back(std::make_unique<zframememo>());
    slots_[i] = zslot{key, memos_.back().get()};
    ++count_;
    return slots_[i].memo;
  }

 private:
  struct zslot {
    const zfold* key = nullptr;
    zframememo* memo = nullptr;
  };
  size_t place(const zfold* key) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void clear() {
    slots_.assign(slots_.size(), zslot{});
    memos_.clear();
    count_ = 0;
  }
  void grow() {
    std::vector<zslot> old = std::move(slots_);
    const size_t n = old.empty() ? 64 : 2 * old.size();
    slots_.assign(n, zslot{});
    mask_ = n - 1;
    shift_ = 64;
    for (size_t k = n; k > 1; k >>= 1) --shift_;
    for (const zslot& s : old)
      if (s.key != nullptr) {
        size_t i = place(s.key);
        while (slots_[i].key != nullptr) i = (i + 1) & mask_;
        slots_[i] = s;
      }
  }
  std::vector<zslot> slots_;
  std::vector<std::unique_ptr<zframememo>> memos_;
  size_t count_ = 0;
  size_t mask_ = 0;
  int shift_ = 64;
};

zframetable memotable;

zframetable& framememos() { return memotable; }

}  // namespace

namespace {

// The conventions of the slots' folds and faces as the memo's last
// orientation when every input it reads is unchanged, else afresh (and
// kept unless an outline holds an item the memo cannot compare).
void orientkept(const zfold* const* folds, zfoldface* const* faces, zframememo* memo, int16_t* conventions) {
  if (memo->oriented && sameorientation(folds, faces, memo->orient)) {
    for (int i = 0; i < 4; ++i) conventions[i] = memo->orient.conventions[i];
    return;
  }
  zorientmemo m;
  const bool keep = readorientation(folds, faces, &m);
  orientfolds(folds, faces, conventions);
  if (!keep) return;
  for (int i = 0; i < 4; ++i) m.conventions[i] = conventions[i];
  memo->orient = std::move(m);
  memo->oriented = true;
}

void orientfourfoldframekept(zfourfoldslot* sl, zframememo* memo) {
  orientslots(sl, [memo](const zfold* const* folds, zfoldface* const* faces, int16_t* conventions) {
    orientkept(folds, faces, memo, conventions);
  });
}

}  // namespace

namespace {

void finishfourfoldframe(zfourfoldslot* frame, const bool* side) {
  for (int i = 0; i < 4; ++i) {
    frame[i].side = side[i] ? 1 : 0;
    frame[i].angle = fourfoldconvention(frame[i].angle, frame[i].convention);
  }
}

}  // namespace

namespace {

// A slot's reference point: the middle of its fold, or of the folds of its
// pair joint.
void slotreference(const zfold* fold, const zfoldjoint* pair, float* ref) {
  ref[0] = fold->middle[0];
  ref[1] = fold->middle[1];
  if (pair != nullptr && pair->nfolds > 0) {
    float sx = 0, sy = 0;
    for (int k = 0; k < pair->nfolds; ++k) {
      sx += pair->folds[k]->middle[0];
      sy += pair->folds[k]->middle[1];
    }
    ref[0] = sx / static_cast<float>(pair->nfolds);
    ref[1] = sy / static_cast<float>(pair->nfolds);
  }
}

// The kept frame of slots without links, when what its walk would read is
// what the kept one was built from: each slot's inputs are compared as
// they come from the entries, before any slot is built. The frame is
// written whole to frame, or in brief to brief. False leaves the frame to
// be built.
bool keptfourfoldframe(const zjointstate& st, const zfoldangleentry* const* entry, zfoldface* const* faces, int start,
                       int kind, zfoldjoint* const* pairs, zfourfoldslot* frame, zfourfoldbrief* brief) {
  zframememo* found = framememos().find(entry[start % 4]->fold);
  if (found == nullptr || found->kind != kind) return false;
  zframememo& m = *found;
  float angles[4];
  // A start is never negative (the entries are read at it), so the masked
  // sum is the position modulo 4.
  zfoldface* const* slotfaces = faces != nullptr ? faces : st.joint != nullptr ? st.joint->faces : nullptr;
  const zfold* folds[4];
  zfoldface* slotface[4];
  for (int i = 0; i < 4; ++i) {
    const int t = (start + i) & 3;
    const zfoldangleentry& e = *entry[t];
    const zkeptslot& b = m.slots[i];
    zfoldface* face = slotfaces != nullptr ? slotfaces[t] : nullptr;
    const zfoldjoint* pair =
        pairs != nullptr ? pairs[t] : e.design != nullptr ? findfoldjoint(e.design, e.fold) : nullptr;
    if (e.fold != b.fold || e.design != b.design || e.status != b.status || face != b.face || pair != b.pair)
      return false;
    // Without a pair joint the reference is the fold's middle as it stands.
    float ref[2];
    if (pair != nullptr) slotreference(e.fold, pair, ref);
    const float* r = pair != nullptr ? ref : e.fold->middle;
    if (std::memcmp(r, b.ref, sizeof ref) != 0 || std::memcmp(b.ends, e.fold->start, 2 * sizeof(float)) != 0 ||
        std::memcmp(b.ends + 2, e.fold->end, 2 * sizeof(float)) != 0)
      return false;
    angles[i] = pair != nullptr && pair->kind != 5 ? combinedangle(e.angle) : e.angle;
    folds[i] = e.fold;
    slotface[i] = face;
  }
  int16_t conventions[4];
  orientkept(folds, slotface, &m, conventions);
  if (brief != nullptr) {
    for (int i = 0; i < 4; ++i) {
      const zkeptslot& b = m.slots[i];
      brief[i] = zfourfoldbrief{const_cast<zfold*>(b.fold), b.pair, b.width,
                                fourfoldconvention(angles[i], conventions[i]), conventions[i]};
    }
    return true;
  }
  bool side[4];
  for (int i = 0; i < 4; ++i) {
    frame[i] = m.frame[i];
    frame[i].angle = angles[i];
    frame[i].convention = conventions[i];
    side[i] = m.slots[i].side != 0;
  }
  frame[4] = m.frame[4];
  finishfourfoldframe(frame, side);
  return true;
}

// The frame built from its entries (their last link given).
void buildframe(const zjointstate& st, const zfoldangleentry* const* entry, zfoldface* const* faces, int start,
                zfourfoldslot* frame, int kind, zlinkentry* last, zfoldjoint* const* pairs) {
  for (int i = 0; i < 4; ++i) {
    const int t = (start + i) % 4, u = (t + 1) % 4;
    zfourfoldslot& f = frame[i];
    f = zfourfoldslot{};
    const zfoldangleentry& e = *entry[t];
    f.fold = e.fold;
    f.design = e.design;
    f.link = static_cast<zlinkentry*>(e.link);
    f.status = e.status;
    f.face = faces != nullptr ? faces[t] : (st.joint != nullptr ? st.joint->faces[t] : nullptr);
    if (f.link != nullptr && f.link->face == f.face && f.link->partner != nullptr) f.face = f.link->partner->face;
    f.before = f.fold;
    if (!borders(f.face, f.fold) && f.link != nullptr && otherside(f.link) != nullptr) f.before = otherside(f.link);
    const zfoldangleentry& n = *entry[u];
    f.after = n.fold;
    if (!borders(f.face, n.fold) && n.link != nullptr && otherside(static_cast<zlinkentry*>(n.link)) != nullptr)
      f.after = otherside(static_cast<zlinkentry*>(n.link));
    f.pair = pairs != nullptr ? pairs[t] : e.design != nullptr ? findfoldjoint(e.design, f.fold) : nullptr;
    slotreference(f.fold, f.pair, f.ref);
    f.angle = e.angle;
    if (f.pair != nullptr && f.pair->kind != 5) f.angle = combinedangle(f.angle);
    f.transform = identity2d();
  }
  frame[4] = zfourfoldslot{};
  bool side[4] = {false, false, false, false};
  bool linked = false;
  for (int i = 0; i < 4; ++i) linked = linked || frame[i].link != nullptr;
  zframememo* memo = nullptr;
  if (!linked) {
    // A kept frame that matches was taken above: this one is built anew.
    memo = framememos().take(frame[0].fold);
  }
  int k0 = -1;
  for (int i = 0; i < 4 && k0 < 0; ++i)
    if (frame[i].link == nullptr) k0 = i;
  // Every slot linked leaves the frame without a plane to start from.
  limitcheck(k0 >= 0, "fourfold");
  unitdir(frame[k0].fold, frame[k0].dir);
  float normal[2] = {frame[k0].dir[1], -frame[k0].dir[0]};
  bool onedesign = true;
  for (int i = 1; i < 4; ++i) onedesign = onedesign && frame[i].design == frame[0].design;
  const zfoldface* partnerface = last != nullptr && last->partner != nullptr ? last->partner->face : nullptr;
  ztransform_tag running = identity2d();
  bool oriented[4] = {false, false, false, false};
  zcoord_tag prevpoint{frame[k0].ref[0], frame[k0].ref[1]};
  const float* prevdir = frame[k0].dir;
  for (int step = 1; step <= 4; ++step) {
    const int j = (k0 + step) % 4, p = (k0 + step - 1) % 4;
    zfourfoldslot& cur = frame[j];
    const zfourfoldslot& prev = frame[p];
    ztransform_tag use = running;
    const zlinkentry* l = step < 4 ? cur.link : nullptr;
    if (l != nullptr && l->kind == 1) {
      const bool fromside = onedesign ? (partnerface != nullptr && cur.face == partnerface) : prev.design == l->design;
      const ztransform_tag place = fromside && l->partner != nullptr ? l->partner->placement : l->placement;
      ztransform_tag composed{};
      iaddtrans_impl(running, place, &composed);
      const bool continues = onedesign ? cur.face == partnerface : cur.design == prev.design;
      if (!continues) use = composed;
      running = composed;
      oriented[j] = l->partner != nullptr && l->side == l->partner->side;
    }
    zcoord_tag q{};
    transpoint(cur.ref[0], cur.ref[1], &use, &q);
    const float sv[2] = {q.x - prevpoint.x, q.y - prevpoint.y};
    const float along = sv[0] * normal[0] + sv[1] * normal[1];
    if (step == 1) {
      if (along < 0) {
        normal[0] = -normal[0];
        normal[1] = -normal[1];
      }
    } else {
      // The closing step gives the start slot its side too.
      side[j] = along < 0;
    }
    if (kind == 6 || kind == 7) side[j] = false;
    float d[2];
    unitdir(cur.fold, d);
    float dd[2] = {use.m11 * d[0] + use.m12 * d[1], use.m21 * d[0] + use.m22 * d[1]};
    if (dd[0] * prevdir[0] + dd[1] * prevdir[1] < 0) {
      dd[0] = -dd[0];
      dd[1] = -dd[1];
    }
    float m[2] = {prevdir[0] + dd[0], prevdir[1] + dd[1]};
    const float ml = std::hypot(m[0], m[1]);
    if (ml >= 1e-6f) {
      m[0] /= ml;
      m[1] /= ml;
    }
    frame[p].width = std::fabs(sv[0] * m[1] - sv[1] * m[0]);
    zfourfoldslot& store = step == 4 ? frame[4] : cur;
    store.dir[0] = dd[0];
    store.dir[1] = dd[1];
    store.transform = use;
    prevpoint = q;
    prevdir = store.dir;
  }
  if (memo != nullptr) {
    for (int i = 0; i < 5; ++i) memo->frame[i] = frame[i];
    for (int i = 0; i < 4; ++i) {
      const zfourfoldslot& f = frame[i];
      zkeptslot& k = memo->slots[i];
      k.fold = f.fold;
      k.design = f.design;
      k.face = f.face;
      k.pair = f.pair;
      std::memcpy(k.ref, f.ref, sizeof k.ref);
      std::memcpy(k.ends, f.fold->start, 2 * sizeof(float));
      std::memcpy(k.ends + 2, f.fold->end, 2 * sizeof(float));
      k.width = f.width;
      k.status = f.status;
      k.side = side[i] ? 1 : 0;
    }
    memo->kind = kind;
  }
  if (!linked) {
    orientfourfoldframekept(frame, memo);
  } else {
    bool crossing[4], parity[4];
    bool running_parity = false;
    for (int j = 0; j < 4; ++j) {
      crossing[j] = frame[j].link != nullptr && side[j] != side[(j + 1) % 4];
      if (frame[j].link != nullptr && oriented[j] != crossing[j]) running_parity = !running_parity;
      parity[j] = running_parity;
    }
    // Slots of one design share a parity.
    for (int j = 0; j < 4; ++j) {
      if (frame[j].link == nullptr) continue;
      const int next = (j + 1) % 4, before = (j + 3) % 4;
      if (frame[j].design == frame[next].design) parity[j] = parity[next];
      else if (frame[before].design == frame[j].design) parity[j] = parity[before];
    }
    bool invert;
    if (last == nullptr || last->partner == nullptr) {
      int set = 0;
      for (bool b : parity) set += b ? 1 : 0;
      invert = set >= 3;
    } else {
      int slot = 0;
      for (int j = 1; j < 4; ++j)
        if (frame[j].link == nullptr && frame[j].design == last->partner->design) slot = j;
      invert = (last->partner->side == 1) == parity[slot];
    }
    for (int j = 0; j < 4; ++j) {
      if (invert) parity[j] = !parity[j];
      frame[j].convention = static_cast<int16_t>(2 * (crossing[j] ? 1 : 0) + (parity[j] ? 1 : 0));
    }
  }
  finishfourfoldframe(frame, side);
}

// The state's four entries by position, and the last link in the frame's
// own order, which starts at the start position.
zlinkentry* frameentries(const zjointstate& st, const zfoldsolution* s, int start, const zfoldangleentry** entry) {
  zlinkentry* last = nullptr;
  for (int t = 0; t < 4; ++t) entry[t] = &s->entries[st.slots[t] - 1];
  for (int i = 0; i < 4; ++i) {
    const zfoldangleentry* e = entry[(start + i) % 4];
    if (e->link != nullptr) last = static_cast<zlinkentry*>(e->link);
  }
  return last;
}

}  // namespace

void buildfourfoldframe(const zjointstate& st, const zfoldsolution* s, zfoldface* const* faces, int start,
                        zfourfoldslot* frame, int kind, zlinkentry** lastlink, zfoldjoint* const* pairs) {
  const zfoldangleentry* entry[4];
  zlinkentry* const last = frameentries(st, s, start, entry);
  if (lastlink != nullptr) *lastlink = last;
  if (last == nullptr && keptfourfoldframe(st, entry, faces, start, kind, pairs, frame, nullptr)) return;
  buildframe(st, entry, faces, start, frame, kind, last, pairs);
}

void buildfourfoldbrief(const zjointstate& st, const zfoldsolution* s, int start, int kind, zfoldjoint* const* pairs,
                        zfourfoldbrief* out) {
  const zfoldangleentry* entry[4];
  zlinkentry* const last = frameentries(st, s, start, entry);
  if (last == nullptr && keptfourfoldframe(st, entry, nullptr, start, kind, pairs, nullptr, out)) return;
  zfourfoldslot frame[5];
  buildframe(st, entry, nullptr, start, frame, kind, last, pairs);
  for (int i = 0; i < 4; ++i)
    out[i] = zfourfoldbrief{frame[i].fold, frame[i].pair, frame[i].width, frame[i].angle, frame[i].convention};
}

void assignslotdesigns(zfolddesign* design, zfoldsolution* s, const zjointstate& st) {
  if (design == nullptr) return;
  // A design without links is alone: it holds every fold of its own joints
  // (a drag asks at every step for every tube).
  if (design->links == nullptr) {
    for (int t = 0; t < 4; ++t) s->entries[st.slots[t] - 1].design = design;
    return;
  }
  zfolddesign* designs[100];
  const int count = linkeddesigns(design, designs, false);
  for (int t = 0; t < 4; ++t) {
    zfoldangleentry& e = s->entries[st.slots[t] - 1];
    // Alone, the design holds every fold of its own joints.
    if (count == 1) {
      e.design = design;
      continue;
    }
    zfolddesign* found = nullptr;
    for (int k = 0; k < count; ++k)
      for (const zfold* f = designs[k]->foldlist; f != nullptr; f = f->masterlink)
        if (f == e.fold) {
          found = designs[k];
          break;
        }
    e.design = found;
  }
}

void fourfoldframe(zfolddesign* design, zfold* const* folds, zfoldface* const* faces, zfourfoldslot* frame) {
  zfoldangleentry entries[4];
  zfoldsolution s{};
  s.entries = entries;
  s.nentries = s.capentries = 4;
  zjointstate st{};
  for (int t = 0; t < 4; ++t) {
    zlinkentry* l = findlinkentry(design, folds[t]);
    entries[t] = zfoldangleentry{};
    entries[t].fold = folds[t];
    entries[t].design = l != nullptr && l->design != nullptr ? l->design : design;
    entries[t].link = l;
    st.slots[t] = t + 1;
  }
  assignslotdesigns(design, &s, st);
  buildfourfoldframe(st, &s, faces, 0, frame, 2, nullptr);
}

bool commonpoint(const zfolddesign* design, const zfourfoldslot* frame, float* point) {
  float best = 0.0f;
  zcoord_tag candidate{0, 0};
  zgeomline lines[4];
  for (int i = 0; i < 4; ++i) lines[i] = frameline(frame[i]);
  for (int i = 0; i < 4; ++i)
    for (int k = i + 1; k < 4; ++k) {
      intstage.linea = lines[i];
      intstage.lineb = lines[k];
      intstage.tol = 0.005f;
      intstage.unbounda = intstage.unboundb = 1;
      intstage.count = 0;
      intstaged();
      if (intstage.count <= 0) continue;
      zcoord_tag p = intstage.pta1;
      if (intstage.count == 2) {
        // Of two meetings the one nearer the middles of both lines.
        const float ha = lines[i].length / 2, hb = lines[k].length / 2;
        const float d1 = std::fabs(intstage.posa1 - ha) + std::fabs(intstage.posb1 - hb);
        const float d2 = std::fabs(intstage.posa2 - ha) + std::fabs(intstage.posb2 - hb);
        if (d2 < d1) p = intstage.pta2;
      }
      float ta[2], tb[2];
      tangentat(lines[i], p, ta);
      tangentat(lines[k], p, tb);
      const float sine = std::fabs(ta[0] * tb[1] - ta[1] * tb[0]);
      if (sine <= best) continue;
      best = sine;
      candidate = p;
    }
  if (point != nullptr) {
    point[0] = candidate.x;
    point[1] = candidate.y;
  }
  if (best <= 0.005f) return false;
  const float reach = 1.2f * design->caliper() + 0.75f;
  for (int i = 0; i < 4; ++i) {
    const zfold* f = frame[i].fold;
    zcoord_tag q{};
    untranspoint(candidate.x, candidate.y, &frame[i].transform, &q);
    float d;
    if (f->items != nullptr) {
      const float ds = std::hypot(q.x - f->start[0], q.y - f->start[1]);
      const float de = std::hypot(q.x - f->end[0], q.y - f->end[1]);
      const zitem* item = f->items;
      if (de < ds)
        while (item->next != nullptr) item = item->next;
      d = iperplinedist_impl(q, item);
    } else {
      const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
      const float l = std::hypot(dx, dy);
      d = l < 1e-6f ? std::hypot(q.x - f->start[0], q.y - f->start[1])
                    : std::fabs(dx * (q.y - f->start[1]) - dy * (q.x - f->start[0])) / l;
    }
    if (!(d <= reach)) return false;
  }
  return true;
}
