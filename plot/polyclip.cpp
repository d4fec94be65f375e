#include "plot/polyclip.h"

#include <algorithm>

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
