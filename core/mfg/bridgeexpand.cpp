// Bridge segments are laid out tightest first so that neighbouring bridges
// share the room between them fairly; every piece is a copy of the line so
// that it keeps the line's attributes.
#include "core/mfg/bridgeexpand.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/item.h"

namespace {

constexpr float kSame = 0.005f;

// A copy of the line running from distance a to distance b along it.
zlineitem* makepiece(const zlineitem* line, float a, float b) {
  // The piece starts as a full copy, and an end is moved only if it lies inside the line, so the
  // outer pieces keep the line's exact end points.
  zlineitem* piece = asline(icopyitem_impl(line));
  piece->next = nullptr;
  zcoord_tag p, q;
  ipointonline_impl(&line->geom, a, &p);
  ipointonline_impl(&line->geom, b, &q);
  if (a > 0.0f) {
    piece->geom.startx = p.x;
    piece->geom.starty = p.y;
  }
  if (b < line->geom.length) {
    piece->geom.endx = q.x;
    piece->geom.endy = q.y;
  }
  calcgeomlength(&piece->geom);
  return piece;
}

struct zpiecelist {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void add(zitem* it) {
    if (tail) tail->next = it; else head = it;
    tail = it;
  }
};

}  // namespace

zitem* splitatbridges(const zlineitem* line, int ruletype, bool merge, bool endflag) {
  if (line == nullptr) return nullptr;
  static zbridgedata rec;  // large; the core runs on one thread
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const float len = line->geom.length;
  // Kinds 0 and 4 count as having no bridges here, so such a line comes back as a single copy.
  int n = rec.kind >= 1 && rec.kind <= 3 ? rec.count : 0;
  if (n > kMaxBridges) n = kMaxBridges;
  // A merged piece carries one width for all its bridges, so differing widths rule out merging.
  if (rec.varying) merge = false;
  auto half = [&](int k) { return rec.varying ? rec.widths[k] * 0.5f : rec.width * 0.5f; };
  float c[kMaxBridges], lo[kMaxBridges], hi[kMaxBridges], seg[kMaxBridges];
  bool placed[kMaxBridges];
  for (int k = 0; k < n; ++k) c[k] = bridgecentre(&rec, k, len);
  bool whole = n <= 0 || ((rec.kind == 0 || rec.kind == 1) && (merge || n == 1));
  if (!whole && endflag && (n == 1 || n == 2)) {
    const bool atstart = c[0] - half(0) < kSame;
    const bool atend = c[n - 1] + half(n - 1) > len - kSame;
    whole = n == 1 ? (atstart || atend) : (atstart && atend);
  }
  if (whole) {
    zitem* copy = icopyitem_impl(line);
    copy->next = nullptr;
    return copy;
  }
  for (int k = 0; k < n; ++k) {
    // Each bridge first owns the stretch up to the midpoints between it and its neighbours; the
    // outer ones reach to the line's ends.
    lo[k] = k == 0 ? 0.0f : (c[k - 1] + c[k]) * 0.5f;
    hi[k] = k == n - 1 ? len : (c[k] + c[k + 1]) * 0.5f;
    placed[k] = false;
  }
  // Each round settles the bridge with the least room on one side, centres its segment on it and
  // gives the rest to the open neighbour. With length 10, width 0.2 and centres 2, 5 and 9, the
  // third is settled first with 8 to 10, then the first with 0.5 to 3.5 and the second with 3.5 to
  // 6.5.
  for (int left = n; left > 0; --left) {
    int best = -1;
    bool after = false;
    float room = 0.0f;
    for (int k = 0; k < n; ++k) {
      if (placed[k]) continue;
      float before = c[k] - lo[k];
      if (k == 0 && c[0] - half(0) < kSame) before = c[0] + half(0);
      float aft = hi[k] - c[k];
      if (k == n - 1 && c[k] - (len - half(k)) > kSame) aft = len - c[k] + half(k);
      if (best < 0 || before < room) { best = k; room = before; after = false; }
      if (aft < room) { best = k; room = aft; after = true; }
    }
    // Room no larger than the bridge's width is replaced by half that width: with width 0.5 and
    // room 0.4, the segment is just the bridge, 0.5 long.
    const float e = room > 2.0f * half(best) ? room : half(best);
    seg[best] = 2.0f * e;
    placed[best] = true;
    if (after) {
      lo[best] = c[best] - e;
      if (best > 0 && !placed[best - 1]) hi[best - 1] = lo[best];
    } else {
      hi[best] = c[best] + e;
      if (best + 1 < n && !placed[best + 1]) lo[best + 1] = hi[best];
    }
  }
  zpiecelist out;
  auto rulepiece = [&](float a, float b) {
    zlineitem* piece = makepiece(line, a, b);
    // The copy came with the line's bridge data, which a plain rule piece must not carry.
    setitembridges(nullptr, piece);
    piece->bridgekind = 0;
    piece->typecode = static_cast<int16_t>(ruletype);
    out.add(piece);
  };
  float p = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float s = seg[k];
    float from = p;
    if (c[k] - s * 0.5f > p + kSame) {
      rulepiece(p, c[k] - s * 0.5f);
      from = c[k] - s * 0.5f;
    }
    int last = k;
    // Only touching segments of equal length are joined, which keeps their bridges evenly spaced
    // as kind 1 needs. In the example above the first two join into 0.5 to 6.5 with two bridges.
    while (merge && last + 1 < n && std::fabs(seg[last + 1] - s) < kSame &&
           std::fabs(lo[last + 1] - hi[last]) < kSame)
      ++last;
    float to = c[last] + s * 0.5f;
    // A piece that would stop within 0.005 of the end is run up to it, so no sliver of rule is
    // left over.
    if (!(to < len - kSame)) to = len;
    zlineitem* piece = makepiece(line, from, to);
    zbridgedata segrec = rec;
    segrec.kind = 1;
    segrec.count = static_cast<int16_t>(last - k + 1);
    segrec.varying = 0;
    segrec.width = 2.0f * half(last);
    setitembridges(&segrec, piece);
    piece->bridgekind = 1;
    out.add(piece);
    p = to;
    k = last;
  }
  if (p < len) rulepiece(p, len);
  return out.head;
}
