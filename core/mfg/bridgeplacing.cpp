// Automatic bridges from a document's bridging settings, and bridges and
// nicks fitted again to a rule whose length changed.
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

constexpr float kTol = 0.005f;

// Expanded records are large: one scratch record per use, never on the stack.
zbridgedata scratch;

void storebridges(const zbridgedata* rec, zitem* item) {
  setitembridges(rec, item);
  asline(item)->bridgekind = static_cast<uint8_t>(rec != nullptr ? rec->kind : 0);
}

void expand(const zitem* item, zbridgedata* out) {
  const zlineitem* line = asline(item);
  copybridgedata(line->bridgekind, line->bridge, out);
}

// Drops position i of a list of n, with its width.
void dropat(float* pos, float* widths, int* n, int i) {
  for (int k = i; k + 1 < *n; ++k) {
    pos[k] = pos[k + 1];
    widths[k] = widths[k + 1];
  }
  --*n;
}

}  // namespace

int bridgecountbylength(const zbritune* settings, bool arc, float length) {
  if (settings == nullptr) return 0;
  const float* lim = arc ? settings->arclengths : settings->countlengths;
  int n = 0;
  while (n < 5 && lim[n] != 0.0f && !(lim[n] > length + kTol)) ++n;
  if (n < 5 && lim[n] != 0.0f) return n;  // stopped at a limit above the length
  if (n < 2) return n;
  const float last = lim[n - 1];
  if (!(length > last)) return n;
  const float spacing = last - lim[n - 2];
  // Equal last limits end the table: no spacing to go on with.
  if (!(spacing > 0.0f)) return n;
  const double more = std::trunc((static_cast<double>(length) + kTol - last) / spacing);
  const double total = n + more;
  return total > 100.0 ? 100 : static_cast<int>(total);
}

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

int autobridgecount(const zbritune* settings, bool arc, float length) {
  return bridgecountbylength(settings, arc, length);
}

float autobridgewidth(const zbritune* settings, float length) { return bridgewidthbylength(settings, length); }

void calcbridgecount(const zbritune* settings, bool arc, float length, bool clearnicks, zbridgedata* r) {
  r->style = 0;
  if (clearnicks) {
    r->nickcount = 0;
    r->nickattr = 0;
    r->nickwidth = 0.0f;
    r->varying = 0;
  }
  const float* sp = settings->spacing;  // inset, least inner, spacing, least rule, factor limit, factor
  if (settings->method == 0) {
    r->count = 0;
  } else if (settings->method == 1) {
    r->count = static_cast<int16_t>(bridgecountbylength(settings, arc, length));
    r->kind = static_cast<int16_t>(r->count > 0 ? 1 : 0);
  } else if (sp[3] > length) {
    r->kind = 0;
    r->count = 0;
  } else {
    const float d = length - 2.0f * sp[0];
    if (sp[1] > d) {
      r->kind = 1;
      r->count = 1;
    } else {
      r->kind = 2;
      if (sp[4] > d) {
        // The inset is a share of the length; two bridges, one near each end.
        r->centres[0] = sp[5] * length;
        r->count = 2;
      } else {
        r->centres[0] = sp[0];
        int count = 2;
        if (d > sp[2] && sp[2] > 0.0f) {
          const double c = std::trunc((static_cast<double>(d) - kTol) / sp[2] + 2.0);
          count = c > kMaxBridges ? kMaxBridges : static_cast<int>(c);
        }
        r->count = static_cast<int16_t>(count);
      }
    }
  }
  if (r->count <= 0) {
    r->kind = 0;
    r->width = 0.0f;
  } else {
    r->width = bridgewidthbylength(settings, length);
  }
}

void applybridging(const zbritune* settings, zitem* item) {
  if (settings == nullptr || item == nullptr || item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  expand(item, &scratch);
  calcbridgecount(settings, g.radius >= 0.0f, g.length, false, &scratch);
  storebridges(&scratch, item);
}

void resetitembridges(zdoc_tag* doc, zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const int c = asline(item)->typecode;
  if (c >= 0 && c < kRuleCodes && getrulekind(c) == 1 && doc != nullptr &&
      (doc->bridging.autobridging & 0xff) != 0) {
    bool automatic = true;
    if (c >= 41 && c <= 79) {
      // A tear tape never gets bridges of its own.
      const zruletype* r = findruletype(doc, c);
      automatic = r == nullptr || r->kind != RKIND_TEARTP;
    }
    if (automatic) {
      applybridging(&doc->bridging, item);
      return;
    }
  }
  storebridges(nullptr, item);
}

void placebridges(int mode, zitem* item, float previouslength) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* line = asline(item);
  const zbridgedata* shared = line->bridge;
  if (shared == nullptr || (shared->count <= 0 && shared->nickcount <= 0)) return;
  const float L = line->geom.length;
  const float L0 = previouslength;
  if (L < kTol || L0 < kTol) {
    storebridges(nullptr, item);
    return;
  }
  zbridgedata& r = scratch;
  expand(item, &r);
  tidybridgedata(&r);
  const float W = r.width;
  const int P = r.style;
  const int mm = mode == 6 ? 1 : mode;
  int n = r.count;
  int q = r.nickcount;
  float gap = 1.25f * W;
  if (P > 0) {
    if (P >= 2 && P <= 29) gap = P == 2 ? 2.25f * W : 3.25f * W;
    if (mode > 0 && P < 30) gap += 6.0f * W;
  }
  float spacing;
  if (mm <= 1 || P > 0)
    spacing = gap;
  else
    spacing = r.kind != 3 ? 3.0f * W : 1.25f * W;
  const float nickgap = mode == 6 ? 0.0f : 1.25f * r.nickwidth;
  bool changed = false;
  const float delta = L - L0;

  // Reduce the count until the bridges fit the length.
  auto reduce = [&] {
    while (n > 0) {
      bool fits;
      if (n == 1) {
        fits = P > 0 ? spacing <= L : W <= 0.8f * L;
      } else {
        const float s = L / static_cast<float>(n);
        fits = (P <= 0 && mm > 1) ? 3.0f * W <= s : spacing <= s;
      }
      if (fits) return;
      --n;
      changed = true;
    }
    r.kind = 0;
    r.style = 0;
    r.width = 0.0f;
  };

  if (n == 0) r.kind = 0;
  bool kindthree = n > 0 && r.kind == 3;
  bool gotoe = false;
  bool untouched3 = false;
  if (kindthree) {
    const float lo = -W / 2.0f;
    const float hi = L + W / 2.0f;
    if (std::fabs(delta) > kTol) {
      if (mm == 1) {
        for (int i = 0; i < n; ++i) r.centres[i] *= L / L0;
        changed = true;
      } else if (mm == 2 || mm == 4) {
        for (int i = 0; i < n; ++i) {
          if (r.centres[i] >= hi) {
            n = i;
            break;
          }
        }
        changed = true;
      } else if (mm == 3 || mm == 5) {
        for (int i = 0; i < n; ++i) r.centres[i] += delta;
        while (n > 0 && r.centres[0] < lo) dropat(r.centres, r.widths, &n, 0);
        changed = true;
      }
    }
    bool violation = false;
    if (n > 0) {
      if (r.centres[0] < lo - kTol || r.centres[n - 1] > hi + kTol) violation = true;
      if (n >= 2 && (r.centres[n - 1] - r.centres[0]) / static_cast<float>(n - 1) < spacing) violation = true;
      for (int i = 1; i < n && !violation; ++i)
        if (r.centres[i] - r.centres[i - 1] < gap) violation = true;
    }
    if (violation) {
      r.kind = 1;
      changed = true;
      reduce();
    } else if (changed) {
      gotoe = true;
    } else {
      untouched3 = true;
    }
  }
  if (!kindthree || untouched3 || gotoe) {
    if (!gotoe && mm >= 4 && n > 1) {
      const float x = static_cast<float>(n) * (L + kTol) / L0;
      int k = static_cast<int>(std::trunc(x + 0.5f));
      if (k + static_cast<int>(std::trunc(static_cast<float>(n) * (L0 - L + kTol) / L0 + 0.5f)) < n)
        k = static_cast<int>(std::trunc(x + 1.0f));
      if (k < n) {
        n = k;
        changed = true;
      }
    }
    if (r.kind == 2) {
      while (n > 1 && (L - 2.0f * r.centres[0]) / static_cast<float>(n - 1) < 3.0f * W) {
        --n;
        changed = true;
      }
      if (n <= 1) {
        r.kind = 1;
        changed = true;
        reduce();
      }
    } else if (r.kind == 1) {
      reduce();
    }
  }
  r.count = static_cast<int16_t>(n);

  if (q > 0) {
    const float h = r.nickwidth / 2.0f;
    if (std::fabs(delta) > kTol) {
      if (mm == 1) {
        for (int i = 0; i < q; ++i) r.nickcentres[i] *= L / L0;
        changed = true;
      } else if (mm == 2 || mm == 4) {
        for (int i = 0; i < q; ++i) {
          if (r.nickcentres[i] >= L - h) {
            q = i;
            changed = true;
            break;
          }
        }
      } else if (mm == 3 || mm == 5) {
        for (int i = 0; i < q; ++i) r.nickcentres[i] += delta;
        while (q > 0 && r.nickcentres[0] < h) {
          dropat(r.nickcentres, r.nickwidths, &q, 0);
          changed = true;
        }
      }
    }
    if (mode != 6) {
      if (q > 0 && r.nickcentres[0] < -kTol) {
        dropat(r.nickcentres, r.nickwidths, &q, 0);
        changed = true;
      }
      if (q > 0 && r.nickcentres[q - 1] > L + kTol) {
        --q;
        changed = true;
      }
      for (int i = 1; i < q;) {
        if (r.nickcentres[i] - r.nickcentres[i - 1] < nickgap) {
          r.nickcentres[i - 1] = (r.nickcentres[i - 1] + r.nickcentres[i]) / 2.0f;
          dropat(r.nickcentres, r.nickwidths, &q, i);
          changed = true;
        } else {
          ++i;
        }
      }
    }
    r.nickcount = static_cast<int16_t>(q);
  }
  if (changed) storebridges(&r, item);
}
