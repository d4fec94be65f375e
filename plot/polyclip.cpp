#include "plot/polyclip.h"

#include <algorithm>
#include <cmath>

#include "core/model/item.h"

double polygonarea(const std::vector<zclippoint>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const zclippoint& a = p[i];
    const zclippoint& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

void counterclockwise(std::vector<zclippoint>* p) {
  if (polygonarea(*p) < 0) std::reverse(p->begin(), p->end());
}

std::vector<zclippoint> clippolygon(std::vector<zclippoint> subject, const std::vector<zclippoint>& clipper) {
  for (size_t i = 0; i < clipper.size() && !subject.empty(); ++i) {
    const zclippoint a = clipper[i], b = clipper[(i + 1) % clipper.size()];
    auto inside = [&](zclippoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0; };
    std::vector<zclippoint> out;
    for (size_t k = 0; k < subject.size(); ++k) {
      const zclippoint p = subject[k], q = subject[(k + 1) % subject.size()];
      const bool pin = inside(p), qin = inside(q);
      if (pin) out.push_back(p);
      if (pin != qin) {
        const double den = (b.x - a.x) * (q.y - p.y) - (b.y - a.y) * (q.x - p.x);
        if (den != 0) {
          const double t = ((b.x - a.x) * (a.y - p.y) - (b.y - a.y) * (a.x - p.x)) / den;
          out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
      }
    }
    subject.swap(out);
  }
  return subject;
}

namespace {

zclippoint itemstart(const zitem* i) {
  if (i->type == ITEM_BEZIER) return {static_cast<const zbezieritem*>(i)->p[0].x, static_cast<const zbezieritem*>(i)->p[0].y};
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.startx, g.starty};
}

zclippoint itemend(const zitem* i) {
  if (i->type == ITEM_BEZIER) return {static_cast<const zbezieritem*>(i)->p[3].x, static_cast<const zbezieritem*>(i)->p[3].y};
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.endx, g.endy};
}

// One item of an outline sampled: a line by its start, an arc and a
// Bezier by points along them.
void sampleitem(const zitem* i, std::vector<zclippoint>* out) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    if (g.radius > 0 && std::isfinite(g.sweep) && std::fabs(g.sweep) > 1e-6f) {
      const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      const int n = std::clamp(static_cast<int>(std::fabs(g.sweep) * 16), 2, 256);
      for (int k = 0; k < n; ++k) {
        const double a = a0 + g.sweep * k / n;
        out->push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
      }
    } else {
      out->push_back({g.startx, g.starty});
    }
  } else if (i->type == ITEM_BEZIER) {
    const zcoord_tag* p = static_cast<const zbezieritem*>(i)->p;
    for (int k = 0; k < 16; ++k) {
      const double t = k / 16.0, u = 1 - t;
      out->push_back({u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                      u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y});
    }
  }
}

bool inring(const std::vector<zclippoint>& ring, zclippoint p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const zclippoint a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

bool outlinerings(const zitem* path, std::vector<std::vector<zclippoint>>* rings) {
  rings->clear();
  std::vector<zclippoint> ring;
  const zitem* previous = nullptr;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    // A start away from the last end begins another loop of the outline
    // (a hole, or a second part).
    if (previous != nullptr) {
      const zclippoint a = itemend(previous), b = itemstart(i);
      if (std::fabs(a.x - b.x) > 0.005 || std::fabs(a.y - b.y) > 0.005) {
        if (ring.size() >= 3) rings->push_back(ring);
        ring.clear();
      }
    }
    sampleitem(i, &ring);
    previous = i;
  }
  if (ring.size() >= 3) rings->push_back(ring);
  for (const auto& r : *rings)
    for (const zclippoint& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // Outer loops run counter-clockwise and holes clockwise, so that a path
  // of all of them fills the outline less its holes.
  for (size_t k = 0; k < rings->size(); ++k) {
    int depth = 0;
    for (size_t j = 0; j < rings->size(); ++j)
      if (j != k && inring((*rings)[j], (*rings)[k][0])) ++depth;
    counterclockwise(&(*rings)[k]);
    if (depth % 2 == 1) std::reverse((*rings)[k].begin(), (*rings)[k].end());
  }
  return !rings->empty();
}

// The clip outline as a polygon: line ends, arcs and Beziers sampled.
bool outlinepolygon(const zitem* path, std::vector<zclippoint>* out) {
  for (const zitem* i = path; i != nullptr; i = i->next) {
    sampleitem(i, out);
  }
  for (const zclippoint& p : *out)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return out->size() >= 3;
}
