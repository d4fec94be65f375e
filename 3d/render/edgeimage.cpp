/*
 * Recovers the visible parts of projected lines from a picture whose pixel colours are group
 * numbers. analyseedgeimage gathers the pixels of each group, places them along the group's chain
 * of lines and sorts them by that position. Where the pixels leave a gap, edgegapishidden looks in
 * the picture for another group lying over the line, and edgesegment turns each unbroken run back
 * into lines. Lines and pixels must share one coordinate system, the picture's pixels. Nothing is
 * kept between calls.
 */
#include "3d/render/edgeimage.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/model/view.h"
#include "korvid/screendraw.h"

namespace {

struct zprojection {
  int line = -1;
  float distance = 1e30f;
  float t = 0;        // along the line from its start, in pixels
  float point[2] = {0, 0};
};

float linelength(const zedgeline& l) { return std::hypot(l.x1 - l.x0, l.y1 - l.y0); }

// The point and distance are held to the segment, but t is not: for a line (0,0)-(10,0) and p
// (13,4), t is 13, the point (10,0) and the distance 5. A line of no length gives t 0 and its
// start point, which avoids dividing by zero.
zprojection project(const zedgeline& l, const float p[2]) {
  zprojection r;
  const float dx = l.x1 - l.x0, dy = l.y1 - l.y0, len = std::hypot(dx, dy);
  float t = 0;
  if (len > 0) t = ((p[0] - l.x0) * dx + (p[1] - l.y0) * dy) / len;
  const float c = len > 0 ? std::clamp(t, 0.0f, len) / len : 0.0f;
  r.point[0] = l.x0 + dx * c;
  r.point[1] = l.y0 + dy * c;
  r.t = t;
  r.distance = std::hypot(p[0] - r.point[0], p[1] - r.point[1]);
  return r;
}

// On a tie the earlier line wins, so a pixel on a shared corner belongs to the line that ends
// there. An empty list leaves line at -1, which callers test for.
zprojection nearest(const std::vector<zedgeline>& lines, const float p[2]) {
  zprojection best;
  for (size_t i = 0; i < lines.size(); ++i) {
    zprojection r = project(lines[i], p);
    if (r.distance < best.distance) {
      best = r;
      best.line = static_cast<int>(i);
    }
  }
  return best;
}

struct zedgepixel {
  float x, y;
  float position;  // along the group's chain of lines
};

}  // namespace

bool edgeimagesize(const zview_tag* view, const zwnddata_tag* wnd, int limit, int* width, int* height) {
  int w = 0, h = 0;
  if (wnd != nullptr) {
    w = wnd->width;
    h = wnd->height;
  } else if (view != nullptr) {
    w = view->winwidth;
    h = view->winheight;
  }
  *width = *height = 0;
  // A window of a pixel or none has no edges to find.
  if (w <= 1 || h <= 1) return false;
  // The longer side becomes limit and the other keeps the window's proportions: 1600 x 800 with
  // limit 1000 gives 1000 x 500. The product is taken in 64 bits so that it cannot overflow.
  if (w >= h) {
    *width = limit;
    *height = static_cast<int>(static_cast<int64_t>(limit) * h / w);
  } else {
    *height = limit;
    *width = static_cast<int>(static_cast<int64_t>(limit) * w / h);
  }
  // Integer division can bring the short side of a very narrow window to 0, as with 3000 x 2 at
  // limit 1000.
  return *width > 0 && *height > 0;
}

// The number is stored with red as its lowest byte, so group 258 is red 2, green 1, blue 0. Black,
// white and positions outside the picture all read as 0, no group. Rows are packed without
// padding.
int32_t edgepixelgroup(const zedgepicture& pic, int x, int y) {
  if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return 0;
  const uint8_t* p = pic.rgb + (static_cast<size_t>(y) * pic.width + x) * 3;
  const int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return v == 0xFFFFFF ? 0 : v;
}

// True splits the line at the gap, false lets the run go on across it. Gaps between different
// lines, on lines under 10 pixels or longer than 12 (dx plus dy) count as hidden without a look at
// the picture.
bool edgegapishidden(const zedgepicture& pic, int32_t group, const float from[2], const float to[2],
                     const std::vector<zedgeline>& lines) {
  const zprojection a = nearest(lines, from), b = nearest(lines, to);
  if (a.line < 0) return true;
  if (a.line != b.line) return true;
  const zedgeline& l = lines[a.line];
  if (linelength(l) < 10.0f) return true;
  const float dx = to[0] - from[0], dy = to[1] - from[1];
  if (std::fabs(dx) + std::fabs(dy) > 12.0f) return true;
  // Walking along the longer axis visits every column or row of the gap, so a steep line skips no
  // pixels.
  const bool horizontal = std::fabs(dx) >= std::fabs(dy);
  const float lo = horizontal ? std::fmin(from[0], to[0]) : std::fmin(from[1], to[1]);
  const float hi = horizontal ? std::fmax(from[0], to[0]) : std::fmax(from[1], to[1]);
  for (int c = static_cast<int>(std::floor(lo)); c <= static_cast<int>(std::floor(hi)) + 1; ++c) {
    // The line's point at this step of the walk.
    float p[2];
    if (horizontal) {
      const float k = l.x1 != l.x0 ? (c - l.x0) / (l.x1 - l.x0) : 0.0f;
      p[0] = static_cast<float>(c);
      p[1] = l.y0 + (l.y1 - l.y0) * std::clamp(k, 0.0f, 1.0f);
    } else {
      const float k = l.y1 != l.y0 ? (c - l.y0) / (l.y1 - l.y0) : 0.0f;
      p[1] = static_cast<float>(c);
      p[0] = l.x0 + (l.x1 - l.x0) * std::clamp(k, 0.0f, 1.0f);
    }
    const int x = static_cast<int>(std::lround(p[0])), y = static_cast<int>(std::lround(p[1]));
    for (int k = 0; k < 3; ++k) {
      const int px = horizontal ? x : x + k, py = horizontal ? y + k : y;
      if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) continue;
      const int32_t g = edgepixelgroup(pic, px, py);
      // Background and the group's own pixels do not hide the line; only a different group does.
      if (g != 0 && g != group) return true;
    }
  }
  return false;
}

// Returns the lines from the one nearest one end to the one nearest the other, in chain order even
// when the ends are given the other way round. On a single line nothing is swapped, so from must
// come before to along it.
std::vector<zedgeline> edgesegment(const std::vector<zedgeline>& lines, const float from[2], const float to[2]) {
  std::vector<zedgeline> out;
  const zprojection a = nearest(lines, from), b = nearest(lines, to);
  if (a.line < 0 || b.line < 0) return out;
  const int first = std::min(a.line, b.line), last = std::max(a.line, b.line);
  out.assign(lines.begin() + first, lines.begin() + last + 1);
  const zprojection& pa = a.line <= b.line ? a : b;
  const zprojection& pb = a.line <= b.line ? b : a;
  const float* fa = a.line <= b.line ? from : to;
  const float* fb = a.line <= b.line ? to : from;
  // An end within 3 pixels of the line's own end on both axes keeps the exact corner. Otherwise
  // the line is cut at the projected point: a line starting at x 0 whose run begins at 2 still
  // starts at 0, but one beginning at 20 starts at 20.
  if (std::fabs(out.front().x0 - fa[0]) > 3 || std::fabs(out.front().y0 - fa[1]) > 3) {
    out.front().x0 = pa.point[0];
    out.front().y0 = pa.point[1];
  }
  if (std::fabs(out.back().x1 - fb[0]) > 3 || std::fabs(out.back().y1 - fb[1]) > 3) {
    out.back().x1 = pb.point[0];
    out.back().y1 = pb.point[1];
  }
  return out;
}

std::vector<zedgepieces> analyseedgeimage(const zedgepicture& pic, const std::vector<zedgegroup>& groups,
                                          int32_t count) {
  std::vector<zedgepieces> result;
  if (pic.rgb == nullptr || pic.width <= 0 || pic.height <= 0 || count <= 0) return result;
  // Indexed directly by group number, with slot 0 unused. The entries point into groups, and a
  // repeated number keeps the last group.
  std::vector<const zedgegroup*> bynumber(static_cast<size_t>(count) + 1, nullptr);
  for (const zedgegroup& g : groups)
    if (g.number >= 1 && g.number <= count) bynumber[g.number] = &g;
  // Records in the order their first pixel comes.
  std::map<int32_t, size_t> recordof;
  std::vector<std::pair<int32_t, std::vector<zedgepixel>>> records;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const int32_t g = edgepixelgroup(pic, x, y);
      if (g <= 0 || g > count || bynumber[g] == nullptr) continue;
      auto it = recordof.find(g);
      if (it == recordof.end()) {
        it = recordof.emplace(g, records.size()).first;
        records.push_back({g, {}});
      }
      records[it->second].second.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    }
  for (auto& [number, pixels] : records) {
    const std::vector<zedgeline>& lines = bynumber[number]->lines;
    if (lines.empty()) continue;
    std::vector<float> offsets(lines.size(), 0.0f);
    // Length of the chain before each line, which gives all pixels of a group one common scale:
    // with lines of 30 and 20 pixels, a pixel 5 along the second is at 35.
    for (size_t i = 1; i < lines.size(); ++i) offsets[i] = offsets[i - 1] + linelength(lines[i - 1]);
    std::vector<zedgepixel> kept;
    for (const zedgepixel& p : pixels) {
      const float q[2] = {p.x, p.y};
      const zprojection r = nearest(lines, q);
      const float len = linelength(lines[r.line]);
      if (r.distance > 3.0f || r.t < -3.0f || r.t > len + 3.0f) continue;
      kept.push_back({p.x, p.y, offsets[r.line] + r.t});
    }
    if (kept.empty()) continue;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const zedgepixel& a, const zedgepixel& b) { return a.position < b.position; });
    zedgepieces out;
    out.number = number;
    out.rule = bynumber[number]->rule;
    if (lines.size() == 1) {
      const float len = linelength(lines[0]);
      // Such a short line may cover a single pixel, which the run logic below would drop, so it is
      // reported whole. Between 3 and 5 pixels long it needs at least two pixels.
      if (len <= 3.0f || (len <= 5.0f && kept.size() > 1)) {
        out.pieces.push_back(lines);
        result.push_back(std::move(out));
        continue;
      }
    }
    size_t start = 0;
    auto same = [&](size_t a, size_t b) { return kept[a].x == kept[b].x && kept[a].y == kept[b].y; };
    auto emit = [&](size_t a, size_t b) {
      const float from[2] = {kept[a].x, kept[a].y}, to[2] = {kept[b].x, kept[b].y};
      std::vector<zedgeline> piece = edgesegment(lines, from, to);
      if (!piece.empty()) out.pieces.push_back(std::move(piece));
    };
    for (size_t i = 1; i < kept.size(); ++i) {
      // Steps of up to 5 pixels are no gap. With positions 0, 1, 2, 9, 10 only the step from 2 to
      // 9 is examined; if hidden, 0 to 2 becomes a piece and a new run starts at 9.
      if (kept[i].position - kept[i - 1].position <= 5.0f) continue;
      const size_t current = i - 1;
      // A run of one pixel before a gap is dropped as too little to give a line.
      if (same(start, current)) {
        start = i;
        continue;
      }
      const float from[2] = {kept[current].x, kept[current].y}, to[2] = {kept[i].x, kept[i].y};
      if (edgegapishidden(pic, number, from, to, lines)) {
        emit(start, current);
        start = i;
      }
    }
    // The last run has no gap after it to close it, so it is emitted here, again unless it is a
    // single pixel.
    if (!same(start, kept.size() - 1)) emit(start, kept.size() - 1);
    if (!out.pieces.empty()) result.push_back(std::move(out));
  }
  return result;
}
