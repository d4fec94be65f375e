/*
 * Measures printed groups against the body and gives each its kind. Heights settle bottom and top
 * first; what remains is a side group, which may continue its predecessor or wrap round, judged by
 * comparing its width with the perimeters of the strips it meets. A group's kind depends on that
 * of the one before it, so the list is classified in order, and only afterwards thinned and
 * rearranged.
 */
#include "3d/render/loftgroups.h"

#include <algorithm>
#include <cmath>

namespace {

// Slack for comparing heights, so rounding does not separate values meant to be equal.
constexpr float kSame = 0.005f;

// Relies on the side kinds having consecutive values, 3 to 6.
bool sidekind(int16_t k) { return k >= LOFTGROUP_SIDE && k <= LOFTGROUP_WRAPFULL; }

// The lower contour's perimeter, walked from the strip's front triangle
// (the one nearest x = 0 among those towards the viewer) both ways round
// until the two walks meet; -1 when the strip has no front triangle.
double stripperimeter(const zloftmodel& m, size_t strip) {
  const zloftsection& s = m.sections[strip];
  if (s.npoints < 2 || s.ntriangles <= 0) return -1;
  const int32_t t0 = s.firsttriangle, t1 = s.firsttriangle + s.ntriangles;
  if (t0 < 0 || static_cast<size_t>(t1) > m.triangles.size()) return -1;
  auto centroid = [&](int32_t t, int axis) {
    double c = 0;
    for (int32_t v : m.triangles[t].v) c += m.vertices[3 * static_cast<size_t>(v) + axis];
    return c / 3;
  };
  double ylo = 1e30, yhi = -1e30;
  for (int32_t t = t0; t < t1; ++t) ylo = std::min(ylo, centroid(t, 1)), yhi = std::max(yhi, centroid(t, 1));
  // Lets through centroids in the nearer 65% of the depth range: from -10 to 10 the limit is 3.
  const double limit = 0.65 * yhi + 0.35 * ylo;
  int32_t front = -1;
  for (int32_t t = t0; t < t1; ++t)
    if (centroid(t, 1) <= limit && (front < 0 || std::fabs(centroid(t, 0)) < std::fabs(centroid(front, 0)))) front = t;
  if (front < 0) return -1;
  int32_t start = -1;
  for (int32_t v : m.triangles[front].v)
    if (v >= s.firstvertex && v < s.firstvertex + s.npoints) start = v - s.firstvertex;
  if (start < 0) return -1;
  auto edge = [&](int32_t p, int32_t q) {
    const size_t a = 3 * static_cast<size_t>(s.firstvertex + p), b = 3 * static_cast<size_t>(s.firstvertex + q);
    // Height is left out, so the length is measured as seen from above.
    return std::hypot(double(m.vertices[b]) - m.vertices[a], double(m.vertices[b + 1]) - m.vertices[a + 1]);
  };
  const int32_t n = s.npoints;
  int32_t fwd = start, back = start, steps = 0;
  double covfwd = 0, covback = 0;
  while (steps < n) {
    // The shorter walk always advances. After n steps in all, the two have covered each edge of
    // the closed contour once, whichever of them took it.
    if (covfwd <= covback) {
      const int32_t nx = (fwd + 1) % n;
      covfwd += edge(fwd, nx);
      fwd = nx;
    } else {
      const int32_t nx = (back + n - 1) % n;
      covback += edge(nx, back);
      back = nx;
    }
    ++steps;
  }
  return covfwd + covback;
}

}  // namespace

double outlinearea(const std::vector<float>& c) {
  const size_t n = c.size() / 2;
  double a = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    // Each term is twice a signed triangle area; the halving and fabs below make the result
    // independent of the drawing direction. Fewer than three points give 0.
    a += double(c[2 * i]) * c[2 * k + 1] - double(c[2 * k]) * c[2 * i + 1];
  }
  return std::fabs(0.5 * a);
}

zgroupextent groupextent(const zprintgroup& g) {
  zgroupextent e;
  // An empty outline gives an extent of zeros.
  if (g.outline.size() < 2) return e;
  e.xmin = e.xmax = g.outline[0];
  e.ymin = e.ymax = g.outline[1];
  for (size_t i = 0; i + 1 < g.outline.size(); i += 2) {
    e.xmin = std::min(e.xmin, g.outline[i]), e.xmax = std::max(e.xmax, g.outline[i]);
    e.ymin = std::min(e.ymin, g.outline[i + 1]), e.ymax = std::max(e.ymax, g.outline[i + 1]);
  }
  return e;
}

bool groupwrapsaround(const zloftmodel& m, float ymin, float ymax, float width) {
  double most = -1, least = 1e30;
  // Strip i lies between sections i and i + 1, so the last section starts none.
  for (size_t i = 0; i + 1 < m.sections.size(); ++i) {
    const float lo = std::min(m.sections[i].height, m.sections[i + 1].height);
    const float hi = std::max(m.sections[i].height, m.sections[i + 1].height);
    // A strip counts in full even if the range only touches it.
    if (hi < ymin - kSame || lo > ymax + kSame) continue;
    const double p = stripperimeter(m, i);
    if (p < 0) continue;
    most = std::max(most, p), least = std::min(least, p);
  }
  if (most < 0) return false;
  // For perimeters of 200 and 240 the width must reach 220.
  return width >= 0.5 * (most + least);
}

bool groupscontinue(const zprintgroup& before, const zprintgroup& group) {
  if (before.outline.size() < 6 || group.outline.size() < 6) return false;
  const zgroupextent a = groupextent(before), b = groupextent(group);
  const float ca = 0.5f * (a.ymin + a.ymax), cb = 0.5f * (b.ymin + b.ymax);
  if (!std::isfinite(ca) || !std::isfinite(cb)) return false;
  // Both centres must fit. Ranges 10 to 50 and 20 to 30 pass, with centres 30 and 25; 10 to 50 and
  // 40 to 60 fail, since 30 lies below 40.
  return ca >= b.ymin - kSame && ca <= b.ymax + kSame && cb >= a.ymin - kSame && cb <= a.ymax + kSame;
}

void classifyprintgroups(const zloftmodel& m, const zgroupcontinues& continues, std::vector<zprintgroup>* groups) {
  float top = 0;
  for (const zloftsection& s : m.sections) top = std::max(top, s.height);
  for (size_t i = 0; i < groups->size(); ++i) {
    zprintgroup& g = (*groups)[i];
    // Keeps its kind through this loop, so a group after it can continue it; the last loop still
    // checks how full its box is.
    if (g.kind >= LOFTGROUP_WRAPFULL) continue;
    if (g.height <= kSame) {
      g.kind = LOFTGROUP_BOTTOM;
    } else if (g.height >= top - kSame) {
      g.kind = LOFTGROUP_TOP;
    } else {
      g.kind = LOFTGROUP_SIDE;
      const zgroupextent e = groupextent(g);
      // Continuing is tested before wrapping, so a wide group beside another side group becomes a
      // continuation.
      if (i > 0 && sidekind((*groups)[i - 1].kind) && continues && continues((*groups)[i - 1], g))
        g.kind = LOFTGROUP_CONTINUED;
      else if (groupwrapsaround(m, e.ymin, e.ymax, e.xmax - e.xmin))
        g.kind = LOFTGROUP_WRAP;
    }
  }
  for (size_t i = 1; i < groups->size();) {
    // After an erase i stays put, so a longer run shrinks to its first group.
    if ((*groups)[i - 1].kind == LOFTGROUP_CONTINUED && (*groups)[i].kind == LOFTGROUP_CONTINUED)
      groups->erase(groups->begin() + static_cast<long>(i));
    else
      ++i;
  }
  // Done after the kinds are set, since moving a group changes who precedes whom. Bottom, side,
  // top becomes side, top, bottom.
  if (groups->size() > 1 && groups->front().kind == LOFTGROUP_BOTTOM)
    std::rotate(groups->begin(), groups->begin() + 1, groups->end());
  for (zprintgroup& g : *groups) {
    if (g.kind != LOFTGROUP_WRAP && g.kind != LOFTGROUP_WRAPFULL) continue;
    const zgroupextent e = groupextent(g);
    const double box = double(e.xmax - e.xmin) * (e.ymax - e.ymin);
    // A box of 100 by 40 needs an outline area of 3800. A box without area gives the plain
    // wrapping kind.
    g.kind = box > 0 && outlinearea(g.outline) >= 0.95 * box ? LOFTGROUP_WRAPFULL : LOFTGROUP_WRAP;
  }
}
