/*
 * Turns a bridge record and a rule's length into distances and points along the rule. Callers
 * either ask for one bridge or nick at a time, computed from the record as it stands, or first
 * have spread bridges rewritten as explicit centres for one length. When a rule is split, the two
 * piece functions filter the source's centres down to the piece and pass the result to
 * setitembridges, which keeps its own copy. They read the centre arrays directly, so a source of
 * bridges must already hold explicit centres, as expandbridges leaves them for a line.
 */
#include "core/mfg/bridgepoints.h"

#include <cmath>
#include <cstring>

#include "core/geom/points.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/transform.h"
#include "core/mfg/bridging.h"
#include "core/mfg/tackbridges.h"
#include "core/model/item.h"

float bridgecentre(const zbridgedata* rec, int i, float length) {
  if (rec->kind == 3) return rec->centres[i];
  const int n = rec->count;
  if (rec->kind == 2) {
    const float p = rec->centres[0];
    if (i == 0) return p;
    if (i == n - 1) return length - p;
    // With i inside 0 to n - 1 this is reached only for three or more bridges, so the divisor is
    // at least 2. Length 100, inset 10 and 3 bridges put the middle one at 80 * 1 / 2 + 10 = 50.
    return (length - 2.0f * p) * static_cast<float>(i) / static_cast<float>(n - 1) + p;
  }
  // Each bridge sits in the middle of its equal share: 4 bridges on length 100 lie at 12.5, 37.5,
  // 62.5 and 87.5.
  return (static_cast<float>(i) + 0.5f) * length / static_cast<float>(n);
}

float getbridgepoints(const zgeomline* g, const zbridgedata* rec, int i, zcoord_tag* start,
                      zcoord_tag* end, bool snap) {
  const zcoord_tag first{g->startx, g->starty};
  const zcoord_tag last{g->endx, g->endy};
  if (i <= 0) {
    *start = first;
    *end = first;
    return 0.0f;
  }
  if (i > rec->count || i > kMaxBridges) {
    *start = last;
    *end = last;
    return g->length;
  }
  const float d = bridgecentre(rec, i - 1, g->length);
  const float h = (rec->varying != 0 ? rec->widths[i - 1] : rec->width) * 0.5f;
  const bool heldstart = d - h < 0.0f;
  const bool heldend = d + h > g->length;
  if (heldstart) *start = first;
  else ipointonline_impl(g, d - h, start);
  if (heldend) *end = last;
  else ipointonline_impl(g, d + h, end);
  if (!snap) return d;
  // A bridge of width 4 centred at 1 would start at -1, so its start is held to the rule's start
  // and the snapped result is 3.
  if (heldstart) return d + h;
  if (heldend) return d - h;
  return d;
}

float bridgeshapewidth(int shape, float w) {
  // A marked bridge is a tack: its outer width is the tack's bottom width.
  if (shape >= 1) return tackbottomwidth(shape, w);
  return w * 3.0f;
}

void setbridgelength(zbridgedata* rec, float length) {
  if (rec->kind == 3) return;
  const int n = rec->count;
  if ((rec->kind == 1 || rec->kind == 2) && n > 0) {
    // The count is capped before the step is worked out, so the bridges that remain still spread
    // over the whole length and stay inside the arrays.
    const int count = n > kMaxBridges ? kMaxBridges : n;
    if (count == 1) {
      rec->centres[0] = length * 0.5f;
    } else {
      float first = 0.0f;
      float step = 0.0f;
      if (rec->kind == 1) {
        step = length / static_cast<float>(count);
        first = step * 0.5f;
      } else {
        first = rec->centres[0];
        step = (length - 2.0f * first) / static_cast<float>(count - 1);
      }
      for (int i = 0; i < count; ++i) rec->centres[i] = first + static_cast<float>(i) * step;
    }
    for (int i = 0; i < count; ++i) rec->widths[i] = rec->width;
    rec->count = static_cast<int16_t>(count);
  } else {
    rec->count = 0;
  }
  // Set even when no bridges remain. A later call returns at once, so the centres stay those of
  // the first length given.
  rec->kind = 3;
}

void expandbridges(const zitem* item, zbridgedata* rec) {
  std::memset(rec, 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec);
  if ((rec->kind == 1 || rec->kind == 2) && item != nullptr && item->type == ITEM_LINE)
    setbridgelength(rec, static_cast<const zlineitem*>(item)->geom.length);
}

float getnickpoints(const zgeomline* g, const zbridgedata* rec, zcoord_tag* start, zcoord_tag* end) {
  if (g == nullptr || rec == nullptr || start == nullptr || end == nullptr) return -1.0f;
  const zcoord_tag first{g->startx, g->starty};
  const zcoord_tag last{g->endx, g->endy};
  if (rec->nickcount <= 0) {
    *start = last;
    *end = last;
    return g->length;
  }
  const float d = rec->nickcentres[0];
  const float h = (rec->varying != 0 ? rec->nickwidths[0] : rec->nickwidth) * 0.5f;
  const bool heldstart = d - h < 0.0f;
  const bool heldend = d + h > g->length;
  if (heldstart) *start = first;
  else ipointonline_impl(g, d - h, start);
  if (heldend) *end = last;
  else ipointonline_impl(g, d + h, end);
  if (heldstart) return d + h;
  if (heldend) return d - h;
  return d;
}

namespace {

float piecelength(const zitem* piece) { return static_cast<const zlineitem*>(piece)->geom.length; }

// The centres that fall on the piece, moved to its start; each takes the
// given width. Returns how many.
int16_t centresonpiece(const float* from, int count, int most, float offset, float length, float width,
                       float* centres, float* widths) {
  int n = 0;
  for (int i = 0; i < (count > most ? most : count); ++i) {
    // With offset 40 and length 30, source centres 10, 40, 65 and 70 give 0 and 25. A centre
    // exactly on a split belongs to the piece that starts there, so it is never taken twice.
    // Stopping at the first centre past the piece relies on ascending order.
    const float c = from[i] - offset;
    if (c < 0.0f) continue;
    if (c >= length) break;
    centres[n] = c;
    widths[n] = width;
    ++n;
  }
  return static_cast<int16_t>(n);
}

}  // namespace

void takebridgesfrom(zitem* piece, const zbridgedata* source, float offset) {
  if (piece == nullptr || source == nullptr || piece->type != ITEM_LINE) return;
  zbridgedata* rec = new zbridgedata{};
  // The piece's own record is loaded first so that its nicks survive; only the bridge fields are
  // replaced below.
  igetbridgedata_impl(piece, rec);
  rec->count = centresonpiece(source->centres, source->count, kMaxBridges, offset, piecelength(piece), source->width,
                              rec->centres, rec->widths);
  rec->kind = source->kind;
  rec->width = source->width;
  rec->varying = 0;
  setitembridges(rec, piece);
  delete rec;
}

void takenicksfrom(zitem* piece, const zbridgedata* source, float offset) {
  if (piece == nullptr || source == nullptr || piece->type != ITEM_LINE) return;
  zbridgedata* rec = new zbridgedata{};
  igetbridgedata_impl(piece, rec);
  // The counterpart of takebridgesfrom: bridge kind, count and centres stay as loaded from the
  // piece, and only the nick fields come from the source.
  rec->nickcount = centresonpiece(source->nickcentres, source->nickcount, kMaxNicks, offset, piecelength(piece),
                                  source->nickwidth, rec->nickcentres, rec->nickwidths);
  rec->nickattr = source->nickattr;
  rec->nickwidth = source->nickwidth;
  rec->varying = 0;
  setitembridges(rec, piece);
  delete rec;
}
