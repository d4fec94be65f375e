/*
 * Decides whether printed groups share area and folds those that do into one. Boxes are compared
 * first, then the outlines by edge crossings, contained points and finally area centres, so the
 * costly tests run only for pairs whose boxes meet. A merge changes both the group list and the
 * section tree, which have to stay in step. Since a merge can widen an outline, the search starts
 * afresh after each one, until a full pass finds no pair.
 */
#include "3d/render/loftgroupmerge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/model/sectiontree.h"

namespace {

// Points nearer than this to an outline count as lying on it, so outlines that merely touch at a
// corner do not pass for overlapping.
constexpr double kInside = 0.005;

double cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Distance from p to the segment a-b.
double segdistance(double ax, double ay, double bx, double by, double px, double py) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  // An edge of no length has no direction to project on; t stays 0 and the distance is that to
  // point a.
  double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx - px, ay + t * dy - py);
}

// Strictly inside: inside by the crossing count and not within the
// tolerance of the outline.
bool strictlyinside(const std::vector<float>& c, double px, double py) {
  const size_t n = c.size() / 2;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
    if (segdistance(xi, yi, xj, yj, px, py) < kInside) return false;
    // Comparing with > at both ends counts a corner shared by two edges once, and skips level
    // edges, for which the division would be by zero.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

bool anypointinside(const std::vector<float>& pts, const std::vector<float>& outline) {
  for (size_t i = 0; i + 1 < pts.size(); i += 2)
    if (strictlyinside(outline, pts[i], pts[i + 1])) return true;
  return false;
}

// The area centre of an outline, which for a convex outline lies inside.
void centre(const std::vector<float>& c, double* x, double* y) {
  const size_t n = c.size() / 2;
  // Here a is twice the signed area, hence the division by 3a rather than 6 times the area; the
  // drawing direction cancels out. A square from 0 to 2 gives a = 8 and cx = 24, so x = 1. An
  // outline without area yields the origin.
  double a = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    const double w = double(c[2 * i]) * c[2 * k + 1] - double(c[2 * k]) * c[2 * i + 1];
    a += w;
    cx += (double(c[2 * i]) + c[2 * k]) * w;
    cy += (double(c[2 * i + 1]) + c[2 * k + 1]) * w;
  }
  *x = a != 0 ? cx / (3 * a) : 0;
  *y = a != 0 ? cy / (3 * a) : 0;
}

bool extentsoverlap(const zprintgroup& a, const zprintgroup& b) {
  // The comparisons are strict: boxes that only share a side do not overlap.
  const zgroupextent e = groupextent(a), f = groupextent(b);
  return e.xmin < f.xmax && f.xmin < e.xmax && e.ymin < f.ymax && f.ymin < e.ymax;
}

zitemtree* sectionof(const zprintgroup& g) { return static_cast<zitemtree*>(g.section); }

bool ismerge(const zitemtree* s) {
  // The blank after the H is part of the test, so a name that merely begins with H is not taken
  // for a merge section.
  return s != nullptr && s->header != nullptr && s->header->name[0] == 'H' && s->header->name[1] == ' ';
}

void putunder(zitemtree* merge, zitemtree* section, int number, int itemnumber) {
  if (section == nullptr) return;
  unlinktreenode(section);
  // The longest result, "MERG-2147483648" with its terminator, fills the 16 characters exactly.
  char name[16];
  std::snprintf(name, sizeof name, "MERG%d", number);
  addsectionnode(section, name, itemnumber, merge);
}

}  // namespace

bool outlinesoverlap(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t na = a.size() / 2, nb = b.size() / 2;
  if (na < 3 || nb < 3) return false;
  for (size_t i = 0; i < na; ++i) {
    const double ax = a[2 * i], ay = a[2 * i + 1], bx = a[2 * ((i + 1) % na)], by = a[2 * ((i + 1) % na) + 1];
    for (size_t k = 0; k < nb; ++k) {
      const double cx = b[2 * k], cy = b[2 * k + 1], dx = b[2 * ((k + 1) % nb)], dy = b[2 * ((k + 1) % nb) + 1];
      const double d1 = cross(ax, ay, bx, by, cx, cy), d2 = cross(ax, ay, bx, by, dx, dy);
      const double d3 = cross(cx, cy, dx, dy, ax, ay), d4 = cross(cx, cy, dx, dy, bx, by);
      // Each edge must have the other's ends strictly on opposite sides. A zero, from a touching
      // corner or edges in one line, is no crossing, which leaves such pairs to the tests below.
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    }
  }
  if (anypointinside(a, b) || anypointinside(b, a)) return true;
  // Outlines drawn over each other have neither crossings nor points
  // inside: their centres tell.
  double x = 0, y = 0;
  centre(a, &x, &y);
  // Both outlines are tested, even the one the centre came from, because the centre of a bent
  // outline can fall outside it.
  if (strictlyinside(a, x, y) && strictlyinside(b, x, y)) return true;
  centre(b, &x, &y);
  return strictlyinside(a, x, y) && strictlyinside(b, x, y);
}

void mergeprintgroups(std::vector<zprintgroup>* groups) {
  if (groups == nullptr) return;
  const int count = std::max<int>(1, static_cast<int>(groups->size()));
  // With 4 groups the step is 7450, giving 100, 7550, 15000 and 22450. The count is taken before
  // any merging, so the numbers do not shift as the list shrinks.
  const int step = std::max(1, (29900 - 100) / count);
  const auto itemnumber = [&](int number) { return std::clamp(100 + (number - 1) * step, 100, 29900); };
  // A widened outline may now reach groups already passed over. Each merge removes one group, so
  // the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < groups->size() && !merged; ++i)
      for (size_t k = i + 1; k < groups->size() && !merged; ++k) {
        zprintgroup& a = (*groups)[i];
        zprintgroup& b = (*groups)[k];
        if (!extentsoverlap(a, b) || !outlinesoverlap(a.outline, b.outline)) continue;
        // On equal areas the earlier group keeps its place.
        const bool akeeps = outlinearea(a.outline) >= outlinearea(b.outline);
        zprintgroup& keeper = akeeps ? a : b;
        zprintgroup& going = akeeps ? b : a;
        zitemtree* kept = sectionof(keeper);
        if (!ismerge(kept)) {
          zitemtree* h = newnamedtreenode("H");
          // Parent and number are read before putunder moves the section away, so that the new
          // section can take over its old place.
          zitemtree* parent = kept != nullptr ? kept->parent : nullptr;
          const int16_t number = kept != nullptr ? kept->firstnum : 0;
          putunder(h, kept, keeper.number, itemnumber(keeper.number));
          if (parent != nullptr) {
            h->firstnum = h->lastnum = number;
            ijointree_impl(h, parent);
          }
          keeper.section = h;
          kept = h;
        }
        // If the smaller group is itself a merged one, its whole "H" section goes in as a single
        // entry.
        putunder(kept, sectionof(going), going.number, itemnumber(going.number));
        going.section = nullptr;
        // The group now covers both: its outline the box round the two,
        // its height that box's middle.
        const zgroupextent e = groupextent(keeper), f = groupextent(going);
        const float x0 = std::min(e.xmin, f.xmin), x1 = std::max(e.xmax, f.xmax);
        const float y0 = std::min(e.ymin, f.ymin), y1 = std::max(e.ymax, f.ymax);
        // A smaller group lying within the keeper's box leaves the keeper's outline and height as
        // they are; the box replaces the outline only when it grows.
        if (x1 > e.xmax || x0 < e.xmin || y1 > e.ymax || y0 < e.ymin) {
          keeper.outline = {x0, y0, x1, y0, x1, y1, x0, y1};
          // The height moves by as much as the box's middle does, so a height set by marker lines
          // keeps its offset. With ranges 10 to 30 and 20 to 50 the middle goes from 20 to 40 - 10
          // = 30, and a height of 22 becomes 32.
          keeper.height += 0.5f * ((y0 + y1) - (e.ymin + e.ymax));
        }
        // Erasing shifts the list, so the references a, b, keeper and going must not be used after
        // this.
        groups->erase(groups->begin() + static_cast<std::ptrdiff_t>(akeeps ? k : i));
        merged = true;
      }
  }
}
