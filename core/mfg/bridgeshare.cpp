// Interning bridge records: items with equal bridges share one compact,
// use-counted record, and a shared record is expanded again on demand.
#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"

namespace {

// Serves both as the tolerance for equal distances and widths and as the least width at which
// bridges are worth a record.
constexpr float kSameBridge = 0.005f;

// How many centre values a record stores: one per bridge for kind 3, the single inset for kind 2,
// none where the spread follows from the count. Comparing, writing and expanding the compact block
// all rely on this number, so they must change together.
int centrecount(int kind, int count) {
  if (kind == 3) return count > 0 ? count : 0;
  if (kind == 2) return 1;
  return 0;
}

bool near(float a, float b) { return std::fabs(double(a) - double(b)) < kSameBridge; }

// The compact block of a shared record: nick centres, bridge centres, then
// with varying widths the nick widths and the bridge widths.
bool sameasexpanded(const zbridgedata* shared, const zbridgedata* rec) {
  if (shared->kind != rec->kind || shared->style != rec->style || shared->count != rec->count ||
      shared->nickcount != rec->nickcount || shared->nickattr != rec->nickattr || shared->varying != rec->varying)
    return false;
  // Only uniform records compare the two single widths; with varying widths the per-element values
  // at the end of the block decide.
  if (rec->varying == 0 && (!near(shared->width, rec->width) || !near(shared->nickwidth, rec->nickwidth)))
    return false;
  const int q = rec->nickcount > 0 ? rec->nickcount : 0;
  const int s = centrecount(rec->kind, rec->count);
  // With 2 nicks, 3 explicit bridges and varying widths the block holds nick centres at 0 to 1,
  // bridge centres at 2 to 4, nick widths at 5 to 6 and bridge widths at 7 to 9. The expanded
  // record keeps the same values in four separate arrays.
  const float* block = shared->centres;
  for (int i = 0; i < q; ++i)
    if (!near(block[i], rec->nickcentres[i])) return false;
  for (int i = 0; i < s; ++i)
    if (!near(block[q + i], rec->centres[i])) return false;
  if (rec->varying) {
    for (int i = 0; i < q; ++i)
      if (!near(block[q + s + i], rec->nickwidths[i])) return false;
    for (int i = 0; i < s; ++i)
      if (!near(block[2 * q + s + i], rec->widths[i])) return false;
  }
  return true;
}

// Expanded records are large: widths are made uniform in this copy rather
// than in the caller's record.
zbridgedata gnormalised;

}  // namespace

// Takes an expanded record, which must not be the item's own shared one: that is released before
// the record is read in full. The result is shared between items, so a change goes through a fresh
// expanded copy and another call here.
zbridgedata* setitembridges(const zbridgedata* rec, zitem* item) {
  const int kind = rec != nullptr ? rec->kind : 0;
  zlineitem* line = nullptr;
  if (item != nullptr) {
    // Only line and arc items carry bridges.
    if (item->type != ITEM_LINE) return nullptr;
    line = asline(item);
    zbridgedata* old = line->bridge;
    line->bridge = nullptr;
    // The kind byte is stored even if no record is entered below, which lets copybridgedata still
    // report kind 4 for such a line.
    line->bridgekind = static_cast<uint8_t>(kind);
    if (old != nullptr && --old->refcount <= 0) freebridgedata(old);
  }
  if (rec == nullptr) return nullptr;
  // Data that holds nothing is not entered.
  if (rec->nickcount <= 0 && (kind <= 0 || kind >= 4 || rec->count <= 0 || rec->width < kSameBridge))
    return nullptr;
  // Done before hashing and comparing, so that both work on the normalised widths. The copy is a
  // single static buffer, so two calls must not overlap.
  if (rec->varying != 0) {
    std::memcpy(&gnormalised, rec, sizeof gnormalised);
    normalisebridgewidths(&gnormalised);
    rec = &gnormalised;
  }
  // The hash only picks the bucket; different records can share one, hence the full comparison.
  for (zbridgedata* c = firstbridgeinbucket(hashbridgedata(rec, 1)); c != nullptr; c = c->next) {
    if (!sameasexpanded(c, rec)) continue;
    if (line != nullptr) {
      ++c->refcount;
      line->bridge = c;
    }
    return c;
  }
  const int q = rec->nickcount > 0 ? rec->nickcount : 0;
  const int s = centrecount(rec->kind, rec->count);
  zbridgedata* shared = allocbridgedata(rec->kind, rec->count, q, rec->varying);
  shared->style = rec->style;
  shared->nickattr = rec->nickattr;
  shared->width = rec->width;
  shared->nickwidth = rec->nickwidth;
  // A look-up without an item enters the record without a use.
  shared->refcount = line != nullptr ? 1 : 0;
  float* block = shared->centres;
  for (int i = 0; i < q; ++i) block[i] = rec->nickcentres[i];
  for (int i = 0; i < s; ++i) block[q + i] = rec->centres[i];
  if (rec->varying) {
    for (int i = 0; i < q; ++i) block[q + s + i] = rec->nickwidths[i];
    for (int i = 0; i < s; ++i) block[2 * q + s + i] = rec->widths[i];
  }
  linkbridgedata(shared);
  if (line != nullptr) line->bridge = shared;
  return shared;
}

void copybridgedata(int kindbyte, const zbridgedata* shared, zbridgedata* out) {
  std::memset(out, 0, sizeof *out);
  if (shared == nullptr || kindbyte <= 0) {
    out->kind = static_cast<int16_t>(kindbyte == 4 ? 4 : 0);
    // A kind byte of 0 does not end the copy when the record has nicks: they are still expanded,
    // and the kind is then taken from the record.
    if (shared == nullptr || shared->nickcount <= 0) return;
  }
  out->kind = shared->kind;
  out->style = shared->style;
  out->count = shared->count;
  out->nickcount = shared->nickcount;
  out->nickattr = shared->nickattr;
  out->varying = shared->varying;
  const int q = shared->nickcount > 0 ? shared->nickcount : 0;
  out->nickwidth = q > 0 || shared->style >= 30 ? shared->nickwidth : 0.0f;
  if (shared->count <= 0) {
    out->width = 0.0f;
    out->style = 0;
  } else {
    out->width = shared->width;
  }
  const int s = centrecount(shared->kind, shared->count);
  const float* block = shared->centres;
  for (int i = 0; i < q; ++i) out->nickcentres[i] = block[i];
  for (int i = 0; i < s; ++i) out->centres[i] = block[q + i];
  if (shared->varying) {
    for (int i = 0; i < q; ++i) out->nickwidths[i] = block[q + s + i];
    for (int i = 0; i < s; ++i) out->widths[i] = block[2 * q + s + i];
  } else {
    // Kinds 1 and 2 store no widths per bridge, so their count is capped here to keep the fill
    // inside the array. With the widths filled in, a reader can index them whether or not they
    // vary.
    const int n = shared->count > 0 ? (shared->count > kMaxBridges ? kMaxBridges : shared->count) : 0;
    for (int i = 0; i < n; ++i) out->widths[i] = out->width;
    for (int i = 0; i < q; ++i) out->nickwidths[i] = out->nickwidth;
  }
}
