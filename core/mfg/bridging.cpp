// Automatic bridges from a document's bridging settings, and bridges and
// nicks fitted again to a rule whose length changed.
#include "core/mfg/bridging.h"

#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/bridgerules.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"

namespace {

// Slack when lengths and positions are compared: a rule up to this much short of a limit still
// counts as reaching it.
constexpr float kTol = 0.005f;

// Expanded records are large: one scratch record per routine, never on the
// stack (none of these routines calls another of them while it holds one).
zbridgedata gapply;
zbridgedata gplace;

// Closes the gap in both arrays together, so each width stays with its position. The count must be
// above 0; the slot past the new end keeps its old value.
void dropat(float* values, float* widths, int* n, int i) {
  for (int k = i; k + 1 < *n; ++k) {
    values[k] = values[k + 1];
    widths[k] = widths[k + 1];
  }
  --*n;
}

// The count of method 2 from the inner length between the insets.
int spacedcount(const zbritune* s, float inner) {
  // The smallest count whose gaps stay within the largest spacing, both end bridges included. With
  // spacing 100, an inner length of 250 gives trunc(4.49) = 4 bridges, 83.3 apart. Taking off kTol
  // keeps an exact multiple from gaining one: 200 gives trunc(3.99) = 3.
  const float maxspace = s->spacing[2];
  if (!(inner > maxspace)) return 2;
  const double n = std::trunc((static_cast<double>(inner) - kTol) / maxspace + 2.0);
  if (!(n < 300.0)) return 300;  // also a spacing of 0
  return static_cast<int>(n);
}

}  // namespace

// The count is the number of leading limits the length reaches; a limit of 0 ends the table. With
// limits 19.05, 82.55 and 304.8, a length of 100 gives 2. At 600 all three are passed, the last
// spacing is 222.25 and fits once more into the rest, so the result is 4.
int bridgecountbylength(const zbritune* settings, bool arc, float length) {
  if (settings == nullptr) return 0;
  const float* lim = arc ? settings->arclengths : settings->countlengths;
  const float reach = length + kTol;
  int n = 0;
  while (n < 5 && lim[n] != 0.0f && !(lim[n] > reach)) ++n;
  if (n < 5 && lim[n] != 0.0f) return n;
  // One limit alone gives no spacing to continue with, so the count stays at 1 however long the
  // rule is.
  if (n < 2) return n;
  const float last = lim[n - 1];
  if (!(length > last)) return n;
  const float step = last - lim[n - 2];
  // Equal last limits end the table.
  if (step == 0.0f) return n;
  // Worked out in double and capped before the cast to int, so a tiny step cannot overflow. If the
  // last two limits descend, the step is negative, and a total below 0 falls back to the table's
  // count.
  const double more = std::trunc(static_cast<double>((reach - last) / step));
  const double total = n + more;
  if (!(total < 100.0)) return 100;
  return total < 0.0 ? n : static_cast<int>(total);
}

// Class k applies from widthlengths[k] upward; the first limit is not read because class 0 is the
// starting value. With the defaults of iinitbridging_impl, a length of 10 passes 3.175 but not
// 12.7 and gets 1.5875.
float bridgewidthbylength(const zbritune* settings, float length) {
  if (settings == nullptr) return 0.0f;
  float w = settings->widths[0];
  for (int k = 1; k < 5; ++k) {
    const float limit = settings->widthlengths[k];
    if (limit == 0.0f || limit > length + kTol) break;
    w = settings->widths[k];
  }
  return w;
}

// Method 0 gives no bridges, 1 counts by the length table and the others by spacing. Kind 1
// spreads its bridges evenly over the length; kind 2 keeps centres[0] as the inset from both ends
// and divides the room between. A style held before is dropped in all cases.
void calcbridgecount(const zbritune* s, bool arc, float length, bool clearnicks, zbridgedata* r) {
  r->style = 0;
  if (clearnicks) {
    r->nickcount = 0;
    r->nickattr = 0;
    r->nickwidth = 0.0f;
    r->varying = 0;
  }
  if (s->method == 0) {
    r->count = 0;
  } else if (s->method == 1) {
    r->count = static_cast<int16_t>(bridgecountbylength(s, arc, length));
    r->kind = static_cast<int16_t>(r->count > 0 ? 1 : 0);
  } else {
    const float inset = s->spacing[0], minbri = s->spacing[1], onebri = s->spacing[3];
    const float faclim = s->spacing[4], insfac = s->spacing[5];
    if (onebri > length) {
      r->kind = 0;
      r->count = 0;
    } else {
      // What remains between the two insets: when it is shorter than the minimum for two bridges,
      // a single one of kind 1 is used instead.
      const float inner = length - 2.0f * inset;
      if (minbri > inner) {
        r->kind = 1;
        r->count = 1;
      } else {
        r->kind = 2;
        // Below the factor limit only the inset differs: the count is the
        // spacing count of the other branch, never one left from before.
        r->centres[0] = faclim > inner ? insfac * length : inset;
        r->count = static_cast<int16_t>(spacedcount(s, inner));
      }
    }
  }
  // Also covers method 0, which sets the count but leaves the kind of the earlier record.
  if (r->count <= 0) {
    r->kind = 0;
    r->width = 0.0f;
  } else {
    r->width = bridgewidthbylength(s, length);
  }
}

void applybridging(const zbritune* settings, zitem* item) {
  if (settings == nullptr || item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* line = asline(item);
  // The held record is read first because calcbridgecount rewrites just the bridge fields; the
  // nicks are then stored again along with them.
  igetbridgedata_impl(item, &gapply);
  calcbridgecount(settings, line->geom.radius >= 0.0f, line->geom.length, false, &gapply);
  setitembridges(&gapply, item);
}

// Automatic bridges need a code from 0 to 272 of rule kind 1 and a nonzero low byte of
// autobridging. Codes 41 to 79 are also looked up among the document's rule types, where a missing
// entry counts as not being a tear tape. Items that fail end up with neither bridges nor nicks.
void resetitembridges(zdoc_tag* doc, zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* line = asline(item);
  const int c = line->typecode;
  if (c >= 0 && c <= 272 && getrulekind(c) == 1 && doc != nullptr && (doc->bridging.autobridging & 0xff) != 0) {
    if (c < 41 || c > 79) {
      applybridging(&doc->bridging, item);
      return;
    }
    // A tear tape never gets automatic bridges.
    const zruletype* rt = findruletype(doc, c);
    if (rt == nullptr || rt->kind != RKIND_TEARTP) {
      applybridging(&doc->bridging, item);
      return;
    }
  }
  setitembridges(nullptr, item);
  line->bridgekind = 0;
}

bool normalisebridgewidths(zbridgedata* r) {
  bool varies = false;
  if (r->kind == 3) {
    if (r->count <= 0) {
      r->kind = 0;
      r->width = 0.0f;
    } else {
      const int n = r->count > kMaxBridges ? kMaxBridges : r->count;
      // Widths 2, 3 and 2.5 give 3 for bridges, as the larger value is kept; the same nick widths
      // give 2.5, the last that differs from the one held.
      float w = r->widths[0];
      for (int i = 1; i < n; ++i) {
        if (std::fabs(r->widths[i] - w) > kTol) {
          varies = true;
          w = r->widths[i] > w ? r->widths[i] : w;
        }
      }
      r->width = w;
    }
  }
  if (r->nickcount <= 0) {
    r->nickwidth = 0.0f;
  } else {
    const int q = r->nickcount > kMaxNicks ? kMaxNicks : r->nickcount;
    float w = r->nickwidths[0];
    for (int i = 1; i < q; ++i) {
      if (std::fabs(r->nickwidths[i] - w) > kTol) {
        varies = true;
        w = r->nickwidths[i];
      }
    }
    r->nickwidth = w;
  }
  r->varying = static_cast<int16_t>(varies ? 1 : 0);
  return varies;
}

zbridgedata* setitembridgesuniform(zbridgedata* r, zitem* item) {
  if (r != nullptr) r->varying = 0;
  return setitembridges(r, item);
}

int igetbridgedata_impl(const zitem* item, zbridgedata* out) {
  // Only the counts and scalar fields are cleared for other items. The position and width arrays
  // keep their former contents, so readers must go by the counts.
  if (item == nullptr || item->type != ITEM_LINE) {
    out->kind = out->style = out->count = out->nickcount = out->nickattr = out->varying = 0;
    out->width = out->nickwidth = 0.0f;
    return 0;
  }
  copybridgedata(asline(item)->bridgekind, asline(item)->bridge, out);
  return 1;
}

bool dropduplicatebridge(zbridgedata* r) { return tidybridgedata(r); }

// Refits to the new length from the previous one. Mode 1 scales explicit positions, 2 and 4 hold
// them from the start, 3 and 5 from the end; 4 and 5 also cut the count of rule-placed bridges in
// proportion. Mode 6 treats bridges like 1 but does not merge close nicks. The item is rewritten
// only when something changed.
void placebridges(int mode, zitem* item, float previous) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* line = asline(item);
  const zbridgedata* held = line->bridge;
  if (held == nullptr || (held->count <= 0 && held->nickcount <= 0)) return;
  const float len = line->geom.length;
  // A length near 0 leaves no room for bridges, and a previous length near 0 would spoil the
  // divisions further down.
  if (len < kTol || previous < kTol) {
    setitembridges(nullptr, item);
    return;
  }
  zbridgedata& r = gplace;
  igetbridgedata_impl(item, &r);
  dropduplicatebridge(&r);
  const float w = r.width;
  int style = r.style;
  int kind = r.kind;
  int n = r.count > kMaxBridges ? kMaxBridges : r.count;
  int q = r.nickcount > kMaxNicks ? kMaxNicks : r.nickcount;
  float width = w;
  const int m = mode;
  const int mm = m == 6 ? 1 : m;
  // gap is the least distance between neighbours, spacing the least average distance. With width
  // 2, style 2 and mode 1, gap is 4.5 + 12 = 16.5. Plain rule-placed bridges in modes 2 to 5 need
  // three widths on average.
  float gap = 1.25f * w;
  if (style > 0) {
    if (style >= 2 && style <= 29) gap = style == 2 ? 2.25f * w : 3.25f * w;
    if (m > 0 && style < 30) gap += 6.0f * w;
  }
  const float spacing = (mm <= 1 || style > 0) ? gap : (kind != 3 ? 3.0f * w : 1.25f * w);
  const float nickgap = m == 6 ? 0.0f : 1.25f * r.nickwidth;
  const float delta = len - previous;
  bool changed = false;

  // The stages run forward only. Explicit positions that were moved enter at kInset, crowded ones
  // at kReduce; the rest pass through kShared.
  enum { kShared, kInset, kReduce, kNicks } next = kShared;
  if (n <= 0) kind = 0;
  if (n > 0 && kind == 3) {
    // A centre may lie up to half a width beyond either end, so a bridge that still touches the
    // rule is kept.
    const float lo = -w / 2.0f, hi = len + w / 2.0f;
    if (std::fabs(delta) > kTol) {
      if (mm == 1) {
        for (int i = 0; i < n; ++i) r.centres[i] *= len / previous;
        changed = true;
      } else if (mm == 2 || mm == 4) {
        // Positions ascend, so the first one past the end also ends the list.
        for (int i = 0; i < n; ++i) {
          if (r.centres[i] >= hi) {
            n = i;
            break;
          }
        }
        changed = true;
      } else if (mm == 3 || mm == 5) {
        // The far end stays fixed: shortened from 100 to 80, a centre at 30 moves to 10 and one at
        // 15 to -5, which goes if the width is below 10.
        for (int i = 0; i < n; ++i) r.centres[i] += delta;
        while (n > 0 && r.centres[0] < lo) dropat(r.centres, r.widths, &n, 0);
        changed = true;
      }
    }
    bool violates = false;
    if (n > 0) {
      if (r.centres[0] < lo - kTol || r.centres[n - 1] > hi + kTol) violates = true;
      if (n >= 2 && (r.centres[n - 1] - r.centres[0]) / static_cast<float>(n - 1) < spacing) violates = true;
      for (int i = 1; i < n && !violates; ++i)
        if (r.centres[i] - r.centres[i - 1] < gap) violates = true;
    }
    // Crowded positions are given up: kind 1 spreads evenly, so from here on just the count
    // matters.
    if (violates) {
      kind = 1;
      changed = true;
      next = kReduce;
    } else if (changed) {
      next = kInset;
    }
  }
  if (next == kShared) {
    if (mm >= 4 && n > 1) {
      // k is the rounded share of the old count for the new length, rest the share of the part cut
      // off; if the two together lose a bridge, k is rounded up. Five bridges going from 100 to 70
      // give x = 3.50 and k = 4. The count never grows here.
      const float x = static_cast<float>(n) * (len + kTol) / previous;
      int k = static_cast<int>(std::trunc(x + 0.5f));
      const int rest = static_cast<int>(std::trunc(static_cast<float>(n) * (previous - len + kTol) / previous + 0.5f));
      if (k + rest < n) k = static_cast<int>(std::trunc(x + 1.0f));
      if (k < n) {
        n = k;
        changed = true;
      }
    }
    next = kInset;
  }
  if (next == kInset) {
    if (kind == 2) {
      const float inset = r.centres[0];
      // The inset is kept and bridges go until the gaps reach three widths: length 50, inset 10
      // and width 4 take 5 bridges (7.5 apart) down to 3 (15 apart). A rule shorter than both
      // insets falls to one evenly placed bridge.
      while (n > 1 && (len - 2.0f * inset) / static_cast<float>(n - 1) < 3.0f * w) {
        --n;
        changed = true;
      }
      if (n <= 1) {
        kind = 1;
        changed = true;
        next = kReduce;
      } else {
        next = kNicks;
      }
    } else {
      next = kind == 1 ? kReduce : kNicks;
    }
  }
  if (next == kReduce) {
    while (n > 0) {
      bool fits;
      if (n == 1) {
        fits = style > 0 ? spacing <= len : w <= 0.8f * len;
      } else {
        // Each bridge gets an equal share of the length. Plain styles in modes 2 to 5 test three
        // widths directly, because spacing may still be the smaller value of an explicit list that
        // has just become kind 1. Width 4 on length 50 goes from 5 bridges (share 10) to 4 (share
        // 12.5).
        const float s = len / static_cast<float>(n);
        fits = (style <= 0 && mm > 1) ? 3.0f * w <= s : spacing <= s;
      }
      if (fits) break;
      --n;
      changed = true;
    }
    if (n <= 0) {
      kind = 0;
      style = 0;
      width = 0.0f;
    }
  }
  // Nicks.
  if (q > 0) {
    // Nicks are held tighter than bridges: when the length changes in modes 2 to 5, those reaching
    // past the moving end by their half width are dropped.
    const float h = r.nickwidth / 2.0f;
    if (std::fabs(delta) > kTol) {
      if (mm == 1) {
        for (int i = 0; i < q; ++i) r.nickcentres[i] *= len / previous;
        changed = true;
      } else if (mm == 2 || mm == 4) {
        for (int i = 0; i < q; ++i) {
          if (r.nickcentres[i] >= len - h) {
            q = i;
            changed = true;
            break;
          }
        }
      } else if (mm == 3 || mm == 5) {
        for (int i = 0; i < q; ++i) r.nickcentres[i] += delta;
        while (q > 0 && r.nickcentres[0] < h) dropat(r.nickcentres, r.nickwidths, &q, 0);
        changed = true;
      }
    }
    if (m != 6) {
      if (q > 0 && r.nickcentres[0] < -kTol) {
        dropat(r.nickcentres, r.nickwidths, &q, 0);
        changed = true;
      }
      if (q > 0 && r.nickcentres[q - 1] > len + kTol) {
        --q;
        changed = true;
      }
      for (int i = 1; i < q;) {
        if (r.nickcentres[i] - r.nickcentres[i - 1] < nickgap) {
          // Two close nicks become one at their midpoint with the earlier one's width, and i stays
          // put so that the merged nick is tested against the next. With nick width 4 (gap 5), 10
          // and 14 merge to 12, and 18 then stays.
          r.nickcentres[i - 1] = (r.nickcentres[i - 1] + r.nickcentres[i]) * 0.5f;
          dropat(r.nickcentres, r.nickwidths, &q, i);
          changed = true;
        } else {
          ++i;
        }
      }
    }
  }
  if (!changed) return;
  r.kind = static_cast<int16_t>(kind);
  r.style = static_cast<int16_t>(style);
  r.count = static_cast<int16_t>(n);
  r.width = width;
  r.nickcount = static_cast<int16_t>(q);
  if (q == 0) r.nickattr = 0;
  setitembridges(&r, item);
}

void iinitbridging_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zbritune& b = doc->bridging;
  const float widths[5] = {1.190625f, 1.5875f, 3.175f, 4.7625f, 0.0f};
  const float wlims[5] = {0.0f, 3.175f, 12.7f, 19.05f, 0.0f};
  // Limits end at the first 0, so straight rules get three steps and arcs one. The spacing values
  // are left alone, as method 1 does not read them.
  const float llims[5] = {19.05f, 82.55f, 304.8f, 0.0f, 0.0f};
  const float alims[5] = {63.5f, 0.0f, 0.0f, 0.0f, 0.0f};
  std::memcpy(b.widths, widths, sizeof widths);
  std::memcpy(b.widthlengths, wlims, sizeof wlims);
  b.method = 1;
  // Only the low byte, which resetitembridges tests, is set; the higher bits are kept.
  b.autobridging = (b.autobridging & ~0xff) | 1;
  std::memcpy(b.countlengths, llims, sizeof llims);
  std::memcpy(b.arclengths, alims, sizeof alims);
}

void copybridgedefaults(const zdoc_tag* doc, zbritune* out) {
  if (doc != nullptr && out != nullptr) *out = doc->bridging;
}

void storebridgedefaults(zdoc_tag* doc, const zbritune* in) {
  if (doc != nullptr && in != nullptr) doc->bridging = *in;
}
