#include "plot/regiontrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>

#include "core/graphics/images.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plot/vecout.h"

// An outline piece: its vertices from its front (attached to the right end
// of an open run, where the outline comes up) to its back (attached to the
// left end of an open run, where it goes down). Joining two pieces at a
// valley or under a closed run keeps one; a piece whose two ends meet is a
// complete outline.
struct zregiontracer::fragment {
  std::list<std::pair<int32_t, int32_t>> vertices;
  openrun* frontowner = nullptr;
  openrun* backowner = nullptr;
  size_t slot = 0;  // its place in the tracer's list of pieces
};

struct zregiontracer::openrun {
  zrun run;
  fragment* left = nullptr;   // the piece whose back is at this run's left end
  fragment* right = nullptr;  // the piece whose front is at its right end
};

namespace {

constexpr int kClassCount = 16;
constexpr double kShortest = 5.0 - 0.005;
// The vector writers' code for an item that could not be made.
constexpr int kOutOfMemory = 65;

int bucket(int32_t d) { return std::clamp(d + 2, 0, 4); }

// The relation classes of runs without contact: the current run wholly left
// of the previous one, or wholly right, with a free column between.
constexpr int kLeftApart = 10;
constexpr int kRightApart = 11;

}  // namespace

int pixelclass(int value, int bits) {
  if (bits == 1 || bits == 2 || bits == 4) return value;
  return value < 16 ? value : value / 16;
}

void rowruns(const uint8_t* row, int32_t width, int32_t rowbytes, int bits, std::vector<zrun>* out) {
  out->clear();
  if (row == nullptr || width <= 0 || rowbytes <= 0) return;
  const int step = bits == 1 || bits == 2 || bits == 4 ? bits : bits == 24 ? 24 : 8;
  // A row shorter than its width is read as far as it goes.
  const int64_t fits = static_cast<int64_t>(rowbytes) * 8 / step;
  if (fits < width) width = static_cast<int32_t>(fits);
  // Narrow pixels come out through the raster width's mask and shift table,
  // set for this width when another is in force.
  if (step < 8 && rasterwidth().values != (1 << step)) setrasterwidth(step);
  const zrasterwidth& w = rasterwidth();
  const int perbyte = step < 8 ? 8 / step : 1;
  int current = 0;
  for (int32_t x = 0; x < width; ++x) {
    int value;
    if (step < 8) {
      value = (row[x / perbyte] >> w.shifts[x % perbyte]) & w.mask;
    } else {
      value = row[static_cast<int64_t>(x) * (step / 8)];
    }
    const int k = pixelclass(value, step);
    if (k != current) {
      if (current != 0) out->back().end = x - 1;
      if (k != 0) out->push_back(zrun{x, x, k});
      current = k;
    }
  }
  if (current != 0) out->back().end = width - 1;
}

int classifyruns(const zrun& p, const zrun& c) {
  // The states of the decision tree over the differences of the run ends;
  // values of 50 and more are end values.
  static const int8_t kNext[16][5] = {
      {1, 2, 3, 4, 4},      {5, 5, 6, 55, 56},    {7, 7, 8, 61, 62},    {9, 9, 10, 11, 12},
      {68, 68, 13, 14, 15}, {50, 51, 52, 53, 53}, {0, 0, 78, 54, 54},   {57, 57, 58, 59, 59},
      {0, 0, 79, 60, 60},   {0, 0, 63, 64, 64},   {0, 0, 80, 65, 65},   {66, 66, 81, 0, 0},
      {67, 67, 82, 0, 0},   {69, 69, 72, 0, 0},   {70, 70, 73, 75, 75}, {71, 71, 74, 76, 77}};
  static const int8_t kEnd[33] = {10, 6,  5,  5,  16, 0,  0,  7,  5,  5,  16, 0,  0,  18, 8,  1, 9,
                                  9,  17, 15, 12, 12, 19, 12, 12, 14, 13, 11, 3,  3,  2,  4,  4};
  int state = 0;
  for (int guard = 0; guard < 8; ++guard) {
    int32_t d;
    switch (state) {
      case 0: d = c.start - p.start; break;
      case 1: case 2: case 3: case 4: d = c.end - p.end; break;
      case 5: case 6: case 7: case 8: case 9: case 10: d = c.end - p.start; break;
      default: d = c.start - p.end; break;
    }
    const int next = kNext[state][bucket(d)];
    if (next >= 50) return kEnd[next - 50];
    state = next;
  }
  return 0;
}

zregiontracer::zregiontracer() : prev_(new std::vector<openrun>()) {}

zregiontracer::~zregiontracer() {
  tracerreset();
  delete prev_;
}

void zregiontracer::tracerreset() {
  for (fragment* f : fragments_) delete f;
  fragments_.clear();
  prev_->clear();
  row_ = 0;
  counter_ = 0;
  idelitemlist_impl(&regions_);
  regionstail_ = nullptr;
}

zitem* zregiontracer::takeregions() {
  zitem* r = regions_;
  regions_ = nullptr;
  regionstail_ = nullptr;
  return r;
}

zregiontracer::fragment* zregiontracer::newfragment() {
  fragment* f = new fragment();
  f->slot = fragments_.size();
  fragments_.push_back(f);
  return f;
}

void zregiontracer::dropfragment(fragment* f) {
  if (f->slot < fragments_.size() && fragments_[f->slot] == f) {
    fragments_[f->slot] = fragments_.back();
    fragments_[f->slot]->slot = f->slot;
    fragments_.pop_back();
  }
  delete f;
}

void zregiontracer::join(fragment* g, fragment* h) {
  if (g == h) {
    emitregion(g, g->backowner != nullptr ? g->backowner->run.klass : g->frontowner != nullptr ? g->frontowner->run.klass : 1);
    return;
  }
  g->vertices.splice(g->vertices.end(), h->vertices);
  g->backowner = h->backowner;
  if (g->backowner != nullptr) g->backowner->left = g;
  dropfragment(h);
}

void zregiontracer::emitregion(fragment* f, int32_t klass) {
  // Consecutive equal vertices are skipped; a vertex ends an edge only where
  // the direction of travel changes.
  std::vector<std::pair<int32_t, int32_t>> chain;
  chain.reserve(f->vertices.size());
  for (const auto& v : f->vertices)
    if (chain.empty() || chain.back() != v) chain.push_back(v);
  dropfragment(f);
  lastchain_ = chain;
  std::vector<std::pair<int32_t, int32_t>> ends;
  if (!chain.empty()) ends.push_back(chain.front());
  auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
  for (size_t i = 1; i + 1 < chain.size(); ++i) {
    const int dx0 = sign(chain[i].first - chain[i - 1].first), dy0 = sign(chain[i].second - chain[i - 1].second);
    const int dx1 = sign(chain[i + 1].first - chain[i].first), dy1 = sign(chain[i + 1].second - chain[i].second);
    if (dx0 != dx1 || dy0 != dy1) ends.push_back(chain[i]);
  }
  if (chain.size() > 1) ends.push_back(chain.back());
  double perimeter = 0;
  for (size_t i = 1; i < ends.size(); ++i)
    perimeter += std::hypot(static_cast<double>(ends[i].first - ends[i - 1].first),
                            static_cast<double>(ends[i].second - ends[i - 1].second));
  if (perimeter < kShortest) return;
  zitem* head = newsectionitem();
  if (head == nullptr) {
    recordoutputerror(kOutOfMemory);
    return;
  }
  zsectionitem* s = assection(head);
  s->typecode = static_cast<int16_t>(1000 + klass);
  clearextent(&s->extent);
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", "A", counter_);
  std::memset(s->name, ' ', sizeof s->name);
  std::memcpy(s->name, name, std::min(std::strlen(name), sizeof s->name));
  ++counter_;
  zitem* last = head;
  for (size_t i = 1; i < ends.size(); ++i) regionedge(ends[i - 1], ends[i], &last);
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  if (end != nullptr) {
    last->next = end;
    last = end;
  } else {
    recordoutputerror(kOutOfMemory);
  }
  if (regionstail_ == nullptr) regions_ = head;
  else regionstail_->next = head;
  regionstail_ = last;
}

void zregiontracer::regionedge(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b, zitem** last) {
  if (a == b) return;
  zitem* e = nullptr;
  allocitem(&e, ITEM_LINE);
  if (e == nullptr) {
    recordoutputerror(kOutOfMemory);
    return;
  }
  zlineitem* l = asline(e);
  l->typecode = 1;
  l->geom.radius = -1.0f;  // straight
  l->geom.startx = static_cast<float>(a.first);
  l->geom.starty = -static_cast<float>(a.second);
  l->geom.endx = static_cast<float>(b.first);
  l->geom.endy = -static_cast<float>(b.second);
  l->geom.length = std::hypot(l->geom.endx - l->geom.startx, l->geom.endy - l->geom.starty);
  (*last)->next = e;
  *last = e;
}

void zregiontracer::mergerowruns(std::vector<openrun>& prev, std::vector<openrun>& cur, int32_t y) {
  // Indexes of the runs of each class, in column order.
  std::vector<int>* pk = classprev_;
  std::vector<int>* ck = classcur_;
  for (int k = 0; k < kClassCount; ++k) {
    pk[k].clear();
    ck[k].clear();
  }
  for (int i = 0; i < static_cast<int>(prev.size()); ++i) pk[prev[i].run.klass].push_back(i);
  for (int i = 0; i < static_cast<int>(cur.size()); ++i) ck[cur[i].run.klass].push_back(i);

  auto attachright = [&](openrun& c, openrun& p) {
    fragment* f = p.right;
    const int32_t pe = p.run.end, ce = c.run.end;
    if (ce > pe) f->vertices.emplace_front(pe + 1, y);
    else if (ce < pe) f->vertices.emplace_front(ce + 1, y - 1);
    f->vertices.emplace_front(ce, y);
    f->frontowner = &c;
    c.right = f;
  };
  auto attachleft = [&](openrun& c, openrun& p) {
    fragment* f = p.left;
    const int32_t ps = p.run.start, cs = c.run.start;
    if (cs < ps) f->vertices.emplace_back(ps - 1, y);
    else if (cs > ps) f->vertices.emplace_back(cs - 1, y - 1);
    f->vertices.emplace_back(cs, y);
    f->backowner = &c;
    c.left = f;
  };
  auto start = [&](openrun& c) {
    fragment* f = newfragment();
    f->vertices.emplace_back(c.run.end, y);
    f->vertices.emplace_back(c.run.start, y);
    f->frontowner = f->backowner = &c;
    c.left = c.right = f;
  };
  auto close = [&](openrun& p) { join(p.left, p.right); };
  // Every relation but the two without contact joins the runs' outlines
  // (corner contacts included).
  auto contact = [](const zrun& p, const zrun& c) {
    const int k = classifyruns(p, c);
    return k != kLeftApart && k != kRightApart;
  };

  for (int k = 1; k < kClassCount; ++k) {
    const std::vector<int>& P = pk[k];
    const std::vector<int>& C = ck[k];
    if (P.empty() && C.empty()) continue;
    size_t i = 0, j = 0;
    std::vector<int>& gp = groupprev_;
    std::vector<int>& gc = groupcur_;
    while (i < P.size() || j < C.size()) {
      const int relation = i < P.size() && j < C.size() ? classifyruns(prev[P[i]].run, cur[C[j]].run) : -1;
      if (j < C.size() && (i >= P.size() || relation == kLeftApart)) {
        start(cur[C[j++]]);
        continue;
      }
      if (i < P.size() && (j >= C.size() || relation == kRightApart)) {
        close(prev[P[i++]]);
        continue;
      }
      gp.assign(1, P[i++]);
      gc.assign(1, C[j++]);
      for (;;) {
        if (i < P.size() && contact(prev[P[i]].run, cur[gc.back()].run)) gp.push_back(P[i++]);
        else if (j < C.size() && contact(prev[gp.back()].run, cur[C[j]].run)) gc.push_back(C[j++]);
        else break;
      }
      attachleft(cur[gc.front()], prev[gp.front()]);
      attachright(cur[gc.back()], prev[gp.back()]);
      // The gaps between the runs of the group: a gap of the row before that
      // reaches a gap of this row goes on down; one closed by this row joins
      // the pieces on both its sides; a new gap of this row opens a bay.
      size_t a = 0, b = 0;
      while (a + 1 < gp.size() || b + 1 < gc.size()) {
        const bool hasp = a + 1 < gp.size(), hasc = b + 1 < gc.size();
        const int32_t p0 = hasp ? prev[gp[a]].run.end + 1 : 0, p1 = hasp ? prev[gp[a + 1]].run.start - 1 : 0;
        const int32_t c0 = hasc ? cur[gc[b]].run.end + 1 : 0, c1 = hasc ? cur[gc[b + 1]].run.start - 1 : 0;
        if (hasp && hasc && p0 <= c1 && c0 <= p1) {
          attachright(cur[gc[b]], prev[gp[a]]);
          attachleft(cur[gc[b + 1]], prev[gp[a + 1]]);
          ++a;
          ++b;
        } else if (hasp && (!hasc || p1 < c0)) {
          fragment* g = prev[gp[a + 1]].left;
          g->vertices.emplace_back(p1, y);
          g->vertices.emplace_back(p0, y);
          join(g, prev[gp[a]].right);
          ++a;
        } else {
          openrun& l = cur[gc[b]];
          openrun& r = cur[gc[b + 1]];
          fragment* n = newfragment();
          n->vertices.emplace_back(l.run.end, y);
          n->vertices.emplace_back(c0, y - 1);
          n->vertices.emplace_back(c1, y - 1);
          n->vertices.emplace_back(r.run.start, y);
          n->frontowner = &l;
          l.right = n;
          n->backowner = &r;
          r.left = n;
          ++b;
        }
      }
    }
  }
}

void zregiontracer::addrow(const uint8_t* row, int32_t width, int32_t rowbytes, int bits) {
  rowruns(row, width, rowbytes, bits, &scratch_);
  // The row's runs go into the spare list (its storage kept from row to
  // row); no pointer into it is alive once the row before has been merged.
  std::vector<openrun>& cur = spare_;
  cur.clear();
  cur.reserve(scratch_.size());
  for (const zrun& r : scratch_) cur.push_back(openrun{r, nullptr, nullptr});
  mergerowruns(*prev_, cur, row_);
  prev_->swap(cur);
  ++row_;
}

void zregiontracer::finish() {
  std::vector<openrun> none;
  mergerowruns(*prev_, none, row_);
  prev_->clear();
  for (fragment* f : fragments_) delete f;
  fragments_.clear();
}

// ---- the tracer of the image output

namespace {

struct zimagetrace {
  const zimageitem* image = nullptr;
  int32_t next = 0;
  zregiontracer tracer;
  std::vector<uint8_t> row;
};

zimagetrace& imagetrace() {
  static zimagetrace t;
  return t;
}

}  // namespace

void* nextimageruns(zimageitem* image, void** regions) {
  if (regions != nullptr) *regions = nullptr;
  zimagetrace& t = imagetrace();
  if (image == nullptr) {
    t.tracer.tracerreset();
    t.image = nullptr;
    return nullptr;
  }
  if (t.image != image) {
    t.tracer.tracerreset();
    t.image = image;
    t.next = 0;
  }
  const int bits = image->bits;
  const int32_t rowbytes = imagerowbytes(image->width, bits);
  if (image->width <= 0 || image->height <= 0 || rowbytes <= 0) return nullptr;
  // The row buffer follows the image's width.
  t.row.assign(static_cast<size_t>(rowbytes), 0);
  zitem* found = nullptr;
  while (found == nullptr && t.next <= image->height) {
    if (t.next == image->height) {
      t.tracer.finish();
      ++t.next;
    } else {
      if (getimagerow(image, t.next, t.row.data()) <= 0) std::fill(t.row.begin(), t.row.end(), 0);
      t.tracer.addrow(t.row.data(), image->width, rowbytes, bits);
      ++t.next;
    }
    found = t.tracer.takeregions();
  }
  if (regions != nullptr) *regions = found;
  return found;
}
