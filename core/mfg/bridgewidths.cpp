// Cutting a bridged line where its bridge widths change. Bridges and nicks
// are walked together in order along the line; overlapping ones form a
// cluster, and a line is only ever cut in the free room between two clusters,
// half way across it.
#include <cmath>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgeexpand.h"
#include "core/model/item.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kUnset = -1.0f;

// One position list of a bridge record (the nicks are the first list, the
// bridges the second) and where the walk stands in it.
struct zbridgelist {
  const float* pos = nullptr;
  const float* widths = nullptr;  // one per position, or null: `width` for all
  float width = 0.0f;
  int count = 0;
  int next = 0;
  float lastwidth = kUnset;  // width of the last one taken from this list
  std::vector<float> takenpos;  // positions taken since the last cut

  bool exhausted() const { return next >= count; }
  float nextpos() const { return exhausted() ? 0.0f : pos[next]; }
  float widthat(int i) const { return widths != nullptr ? widths[i] : width; }
};

// Which list gives the next bridge in merged order: 1 the first, 2 the
// second, 0 when neither has a position above 0 left. On equal positions the
// second list goes first.
int nextbridge(const zbridgelist& first, const zbridgelist& second) {
  const float p1 = first.nextpos();
  const float p2 = second.nextpos();
  if (!(p1 > 0.0f) && !(p2 > 0.0f)) return 0;
  if (p1 > 0.0f && (second.exhausted() || p1 < p2)) return 1;
  return 2;
}

// The piece of the line from distance `from` to distance `to`, holding the
// bridges taken since the last cut shifted back by `before` (the length of
// the pieces before it).
zlineitem* makebridgepiece(const zlineitem* line, const zbridgedata& rec, float from, float to, float before,
                           const zbridgelist& first, const zbridgelist& second) {
  zlineitem* piece = asline(icopyitem_impl(line));
  piece->next = nullptr;
  zcoord_tag p, q;
  ipointonline_impl(&line->geom, from, &p);
  ipointonline_impl(&line->geom, to, &q);
  if (from > 0.0f) {
    piece->geom.startx = p.x;
    piece->geom.starty = p.y;
  }
  if (to < line->geom.length) {
    piece->geom.endx = q.x;
    piece->geom.endy = q.y;
  }
  calcgeomlength(&piece->geom);

  static zbridgedata out;  // large; the core runs on one thread
  out = zbridgedata{};
  // Positions are explicit on a piece, whatever placed them on the line.
  out.kind = static_cast<int16_t>(rec.kind >= 0 && rec.kind <= 3 ? 3 : rec.kind);
  out.style = rec.style;
  out.nickattr = rec.nickattr;
  out.varying = 0;
  const int nicks = static_cast<int>(first.takenpos.size());
  const int bridges = static_cast<int>(second.takenpos.size());
  out.nickcount = static_cast<int16_t>(nicks);
  out.count = static_cast<int16_t>(bridges);
  for (int i = 0; i < nicks; ++i) out.nickcentres[i] = first.takenpos[static_cast<size_t>(i)] - before;
  for (int i = 0; i < bridges; ++i) out.centres[i] = second.takenpos[static_cast<size_t>(i)] - before;
  out.nickwidth = first.lastwidth > 0.0f ? first.lastwidth : 0.0f;
  // A piece without bridges keeps width 0: a negative width reads back as a
  // damaged table entry.
  out.width = bridges > 0 ? second.lastwidth : 0.0f;
  setitembridges(&out, piece);
  piece->bridgekind = static_cast<uint8_t>(piece->bridge != nullptr ? out.kind : 0);
  return piece;
}

struct zpiecechain {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void add(zitem* it) {
    if (tail != nullptr) tail->next = it;
    else head = it;
    tail = it;
  }
};

}  // namespace

zitem* splitbridgewidths(const zlineitem* line) {
  if (line == nullptr || line->bridge == nullptr) return nullptr;
  static zbridgedata rec;  // large; the core runs on one thread
  copybridgedata(line->bridgekind, line->bridge, &rec);
  // Without single widths every bridge of a list has the list's width.
  // A record of nicks alone has kind 0 once its widths were made uniform.
  if (!rec.varying || rec.kind > 3 || (rec.kind < 1 && rec.nickcount <= 0)) return nullptr;
  const float len = line->geom.length;

  // Kinds 1 and 2 place their bridges by rule and store no single widths.
  static float placed[kMaxBridges];
  int nb = rec.count < 0 ? 0 : (rec.count > kMaxBridges ? kMaxBridges : rec.count);
  const float* bpos = rec.centres;
  const float* bwidths = rec.widths;
  if (rec.kind != 3) {
    for (int i = 0; i < nb; ++i) {
      if (rec.kind == 2) {
        const float p = rec.centres[0];
        placed[i] = i == 0 ? p
                    : i == nb - 1
                        ? len - p
                        : (len - 2.0f * p) * static_cast<float>(i) / static_cast<float>(nb - 1) + p;
      } else {
        placed[i] = (static_cast<float>(i) + 0.5f) * len / static_cast<float>(nb);
      }
    }
    bpos = placed;
    bwidths = nullptr;
  }
  zbridgelist first, second;
  first.pos = rec.nickcentres;
  first.widths = rec.nickwidths;
  first.width = rec.nickwidth;
  first.count = rec.nickcount < 0 ? 0 : (rec.nickcount > kMaxNicks ? kMaxNicks : rec.nickcount);
  second.pos = bpos;
  second.widths = bwidths;
  second.width = rec.width;
  second.count = nb;

  zpiecechain pieces;
  float clusterend = 0.0f;
  bool endset = false;
  float lastcut = 0.0f;
  float before = 0.0f;
  for (int which = nextbridge(first, second); which != 0; which = nextbridge(first, second)) {
    zbridgelist& own = which == 1 ? first : second;
    zbridgelist& other = which == 1 ? second : first;
    const float p = own.pos[own.next];
    const float w = own.widthat(own.next);
    ++own.next;
    const float left = p - w * 0.5f;
    const float right = p + w * 0.5f;
    const bool joins = clusterend > kSame && clusterend > left;
    if (!joins && own.lastwidth > kSame && std::fabs(own.lastwidth - w) > kSame) {
      // The width changes between two clusters: cut half way across the room.
      const float cut = (clusterend + left) * 0.5f;
      zlineitem* piece = makebridgepiece(line, rec, lastcut, cut, before, first, second);
      before += piece->geom.length;
      pieces.add(piece);
      lastcut = cut;
      first.takenpos.clear();
      second.takenpos.clear();
      other.lastwidth = kUnset;
    }
    if (!endset || right > clusterend) {
      clusterend = right;
      endset = true;
    }
    own.lastwidth = w;
    own.takenpos.push_back(p);
  }
  if (pieces.head == nullptr) return nullptr;
  pieces.add(makebridgepiece(line, rec, lastcut, len, before, first, second));
  return pieces.head;
}
