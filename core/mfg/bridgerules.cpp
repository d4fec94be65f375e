/*
 * Holds the fixed rules that tie bridges to rule lines: how many a length gets by default, how
 * rule types are classed, and how bridges sitting exactly at a line's ends are traded for a
 * shorter line and a special count. encodeendbridges and decodeendbridges are inverses and must
 * agree on the codes 252 to 254 and on the half-width centre positions. Both move line ends
 * through the same two helpers, which recompute the length after each move.
 */
#include "core/mfg/bridgerules.h"

#include "core/mfg/tackbridges.h"

#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/style/rulekinds.h"

namespace {

constexpr float kEndSame = 0.005f;

// A copy of the line's geometry with one end moved to distance d along it.
void movestart(zgeomline* g, float d) {
  zcoord_tag p;
  ipointonline_impl(g, d, &p);
  g->startx = p.x;
  g->starty = p.y;
  // The length is refreshed at once because later distances along the same geometry are measured
  // against it.
  calcgeomlength(g);
}

void moveend(zgeomline* g, float d) {
  zcoord_tag p;
  ipointonline_impl(g, d, &p);
  g->endx = p.x;
  g->endy = p.y;
  calcgeomlength(g);
}

}  // namespace

int defaultbridgecount(bool isarc, float length) {
  static const float straight[5] = {20.0f, 80.0f, 300.0f, 0.0f, 0.0f};
  static const float arc[5] = {60.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const float* lim = isarc ? arc : straight;
  // A zero limit ends the table. Straight rules get 0 bridges below 20, 1 from 20, 2 from 80 and 3
  // from 300, each limit reached 0.005 early.
  int n = 0;
  while (n < 5 && lim[n] != 0.0f && !(lim[n] > length + kEndSame)) ++n;
  if (isarc) return n;
  // Stops here while a higher limit is still ahead; n of 0 or 1 also stops, since the spacing
  // below needs two limits.
  if ((n < 5 && lim[n] != 0.0f) || n <= 1) return n;
  const float last = lim[n - 1];
  if (last >= length) return n;
  // Past the last limit the spacing of the last two, 220, repeats: length 750 gives 3 +
  // trunc(450.005 / 220) = 5.
  return n + static_cast<int>(std::trunc((length + kEndSame - last) / (last - lim[n - 2])));
}

int iisrule_impl(int ruletype) {
  switch (getrulekind(ruletype)) {
    case 1: return 1;
    case 2:
    case 3:
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

int ihaspointage_impl(int ruletype) {
  if (ruletype < 0 || ruletype >= kRuleCodes) return 0;
  const int kind = getrulekind(ruletype);
  return kind == 0 || kind == 3 || kind == 4 ? 2 : 0;
}

void encodeendbridges(const zlineitem* line, zcoord_tag* start, zcoord_tag* end, float* length,
                    int* count) {
  *count = 0;
  if (line == nullptr || line->bridge == nullptr || line->bridge->kind != 3) return;
  zbridgedata rec;
  // The line's record is in the compact shared layout, so it is expanded before centres are read
  // by index.
  copybridgedata(line->bridgekind, line->bridge, &rec);
  if (rec.count != 1 && rec.count != 2) return;
  const float w = rec.width;
  const float len = line->geom.length;
  const bool first = std::fabs(rec.centres[0] - w * 0.5f) < kEndSame;
  int code = 0;
  if (rec.count == 1) {
    if (first)
      code = 252;
    else if (std::fabs(rec.centres[0] - (len - w * 0.5f)) < kEndSame)
      code = 253;
  } else if (first && std::fabs(rec.centres[1] - (len - w * 0.5f)) < kEndSame) {
    code = 254;
  }
  if (code == 0) return;
  zgeomline g = line->geom;
  // The end moves first because len - w is measured from the original start. Length 100 with width
  // 2 and centres 1 and 99 gives code 254: the end goes to 98, then the start to 2, leaving 96.
  if (code == 253 || code == 254) moveend(&g, len - w);
  if (code == 252 || code == 254) movestart(&g, w);
  *start = zcoord_tag{g.startx, g.starty};
  *end = zcoord_tag{g.endx, g.endy};
  *length = g.length;
  *count = code;
}

void decodeendbridges(zlineitem* line, zbridgedata* rec) {
  if (line == nullptr || rec == nullptr || rec->count < 252 || rec->count > 254) return;
  const int code = rec->count;
  const float w = rec->width;
  zgeomline& g = line->geom;
  // The start goes back by w and the length is renewed, so the end move below counts from the new
  // start: 96 with width 2 becomes 98, then 100, with centres 1 and 99.
  if (code == 252 || code == 254) movestart(&g, -w);
  if (code == 253 || code == 254) moveend(&g, g.length + w);
  rec->kind = 3;
  rec->varying = 0;
  line->bridgekind = 3;
  if (code == 252) {
    rec->count = 1;
    rec->centres[0] = w * 0.5f;
  } else if (code == 253) {
    rec->count = 1;
    rec->centres[0] = g.length - w * 0.5f;
  } else {
    rec->count = 2;
    rec->centres[0] = w * 0.5f;
    rec->centres[1] = g.length - w * 0.5f;
  }
}

bool tidybridgedata(zbridgedata* rec) {
  if (rec == nullptr || rec->kind != 3 || rec->count < 2 || rec->count > kMaxBridges) return false;
  int last = -1;
  for (int k = 1; k < rec->count; ++k) {
    // Only the last close pair is kept, so one call removes one position: 10, 50, 50.002, 90
    // becomes 10, 50, 90. Three positions on one spot need two calls.
    if (std::fabs(rec->centres[k] - rec->centres[k - 1]) < 0.005f) last = k;
  }
  if (last < 0) return false;
  for (int k = last; k + 1 < rec->count; ++k) {
    rec->centres[k] = rec->centres[k + 1];
    rec->widths[k] = rec->widths[k + 1];
  }
  --rec->count;
  return true;
}

void tackbridgetype(zdoc_tag* doc, const zbridgedata* rec, zwsstate* /*st*/, zlineitem* line) {
  // One save runs at a time: its added rule types are kept by the tack code.
  tackruletype(doc, rec, currenttacksave(), line);
}
