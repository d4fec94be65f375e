#include "core/mfg/loopindex.h"

#include <algorithm>
#include <cmath>

namespace {

bool usable(const zsize_tag& e) { return e.xmin <= e.xmax && e.ymin <= e.ymax && e.xmin < 1e10f; }

}  // namespace

zextentgrid::zextentgrid(const std::vector<zsize_tag>& extents) {
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  size_t n = 0;
  for (const zsize_tag& e : extents) {
    if (!usable(e)) continue;
    xmin = std::min(xmin, e.xmin);
    xmax = std::max(xmax, e.xmax);
    ymin = std::min(ymin, e.ymin);
    ymax = std::max(ymax, e.ymax);
    ++n;
  }
  if (n > 0) {
    const double w = std::max(1e-3, double(xmax) - xmin), h = std::max(1e-3, double(ymax) - ymin);
    const double cells = std::max<double>(1.0, double(n));
    const double side = std::sqrt(w * h / cells);
    nx_ = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 2048.0));
    ny_ = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 2048.0));
    x0_ = xmin;
    y0_ = ymin;
    cw_ = static_cast<float>(w / nx_) * 1.0001f;
    ch_ = static_cast<float>(h / ny_) * 1.0001f;
  }
  cells_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(ny_));
  for (const zsize_tag& e : extents) add(e);
}

void zextentgrid::cellrange(const zsize_tag& box, int* x0, int* x1, int* y0, int* y1) const {
  auto cell = [](float v, float origin, float size, int count) {
    const double c = std::floor((double(v) - origin) / size);
    return static_cast<int>(std::clamp(c, 0.0, double(count - 1)));
  };
  *x0 = cell(box.xmin, x0_, cw_, nx_);
  *x1 = cell(box.xmax, x0_, cw_, nx_);
  *y0 = cell(box.ymin, y0_, ch_, ny_);
  *y1 = cell(box.ymax, y0_, ch_, ny_);
}

void zextentgrid::enter(int id, const zsize_tag& e) {
  if (!usable(e)) return;
  int x0, x1, y0, y1;
  cellrange(e, &x0, &x1, &y0, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(y) * nx_ + x].push_back(id);
}

int zextentgrid::add(const zsize_tag& extent) {
  const int id = static_cast<int>(removed_.size());
  removed_.push_back(0);
  stamp_.push_back(0);
  enter(id, extent);
  return id;
}

void zextentgrid::query(const zsize_tag& box, std::vector<int>* out) {
  out->clear();
  if (!usable(box)) return;
  if (++now_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0u);
    now_ = 1;
  }
  int x0, x1, y0, y1;
  cellrange(box, &x0, &x1, &y0, &y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      for (int id : cells_[static_cast<size_t>(y) * nx_ + x]) {
        const size_t k = static_cast<size_t>(id);
        if (removed_[k] || stamp_[k] == now_) continue;
        stamp_[k] = now_;
        out->push_back(id);
      }
    }
  }
  std::sort(out->begin(), out->end());
}

void zendindex::build(const std::vector<zcoord_tag>& points, const std::vector<int>& ids) {
  const size_t n = points.size();
  // About two entries a slot: the bounds are small enough to stay in the
  // cache mostly, and a slot's run is still about one cache line.
  size_t slots = 64;
  while (2 * slots < n) slots *= 2;
  mask_ = slots - 1;
  std::vector<uint32_t> slotof(n);
  first_.assign(slots + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const size_t h = slot(key(cellof(points[i].x), cellof(points[i].y)));
    slotof[i] = static_cast<uint32_t>(h);
    ++first_[h + 1];
  }
  for (size_t h = 0; h < slots; ++h) first_[h + 1] += first_[h];
  // A counting sort: stable, so each slot keeps the order of filing.
  std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
  entries_.resize(n);
  for (size_t i = 0; i < n; ++i) entries_[fill[slotof[i]]++] = {points[i], ids[i]};
}
