// Interning bridge records: items with equal bridges share one compact,
// use-counted record, and a shared record is expanded again on demand.
#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"

namespace {

constexpr float kSameBridge = 0.005f;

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
      shared->nickcount != rec->nickcount || shared->nickattr != rec->nickattr ||
      shared->varying != rec->varying || !near(shared->width, rec->width) ||
      !near(shared->nickwidth, rec->nickwidth))
    return false;
  const int q = rec->nickcount > 0 ? rec->nickcount : 0;
  const int s = centrecount(rec->kind, rec->count);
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

bool hasbridges(const zbridgedata* rec) {
  return rec != nullptr && rec->kind > 0 && rec->kind <= 3 && (rec->count > 0 || rec->nickcount > 0);
}

}  // namespace

zbridgedata* setitembridges(const zbridgedata* rec, zitem* item) {
  zlineitem* line = item != nullptr && item->type == ITEM_LINE ? asline(item) : nullptr;
  zbridgedata* shared = nullptr;
  if (hasbridges(rec)) {
    for (zbridgedata* c = firstbridgeinbucket(hashbridgedata(rec, 1)); c != nullptr; c = c->next) {
      if (sameasexpanded(c, rec)) {
        shared = c;
        ++shared->refcount;
        break;
      }
    }
    if (shared == nullptr) {
      const int q = rec->nickcount;
      const int s = centrecount(rec->kind, rec->count);
      shared = allocbridgedata(rec->kind, rec->count, q, rec->varying);
      shared->style = rec->style;
      shared->nickattr = rec->nickattr;
      shared->width = rec->width;
      shared->nickwidth = rec->nickwidth;
      float* block = shared->centres;
      for (int i = 0; i < q; ++i) block[i] = rec->nickcentres[i];
      for (int i = 0; i < s; ++i) block[q + i] = rec->centres[i];
      if (rec->varying) {
        for (int i = 0; i < q; ++i) block[q + s + i] = rec->nickwidths[i];
        for (int i = 0; i < s; ++i) block[2 * q + s + i] = rec->widths[i];
      }
      linkbridgedata(shared);
    }
  }
  if (line != nullptr) {
    zbridgedata* old = line->bridge;
    line->bridge = shared;
    if (old != nullptr && --old->refcount <= 0) freebridgedata(old);
  }
  return shared;
}

void copybridgedata(int kindbyte, const zbridgedata* shared, zbridgedata* out) {
  std::memset(out, 0, sizeof *out);
  if (shared == nullptr) {
    out->kind = static_cast<int16_t>(kindbyte == 4 ? 4 : 0);
    return;
  }
  out->kind = shared->kind;
  out->style = shared->style;
  out->count = shared->count;
  out->nickcount = shared->nickcount;
  out->nickattr = shared->nickattr;
  out->varying = shared->varying;
  out->width = shared->width;
  out->nickwidth = shared->nickwidth;
  const int q = shared->nickcount > 0 ? shared->nickcount : 0;
  const int s = centrecount(shared->kind, shared->count);
  const float* block = shared->centres;
  for (int i = 0; i < q; ++i) out->nickcentres[i] = block[i];
  for (int i = 0; i < s; ++i) out->centres[i] = block[q + i];
  if (shared->varying) {
    for (int i = 0; i < q; ++i) out->nickwidths[i] = block[q + s + i];
    for (int i = 0; i < s; ++i) out->widths[i] = block[2 * q + s + i];
  }
}
