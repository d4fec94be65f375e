// The path the laser beam travels for one rule chain: by the tool entry, the
// rule's generic kind and its width the chain's centre line, the outline or
// zigzag fill of its slot, or for closed loops an offset outline, pocket
// rings, a centre marker or a small circle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geom/bridgedpieces.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemextent.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/geom/chainpos.h"
#include "core/geom/transform.h"

using namespace laserpath;

namespace {

// Type code given to the output items when the pair's tool number is 31 or more. Lower numbers are
// clamped to 1 to 30 and raised by 139, so tool 12 goes out as 151 and tool 0 as 140.
constexpr int kSizeOnly = 215;
constexpr float kClosedGap = 0.012f;

// Takes the chain over: without an error report it is freed here, so a caller must not touch it
// after the call. Use reportcopy when the chain is still needed.
void report(int code, zitem* chain, zlaserprocesserrors* errors) {
  if (chain == nullptr) return;
  if (errors == nullptr || addlaserprocesserror(code, chain, errors) == 0) {
    // A report that did not take the chain (no report, or no room for the
    // code) leaves it to be freed here.
    if (errors == nullptr) freechain(&chain);
  }
}

void reportcopy(int code, const zitem* chain, zlaserprocesserrors* errors) {
  if (chain != nullptr) report(code, copychain(chain), errors);
}

// Tests the bridge kind, while carriesbridges tests the record's count; a record with a kind but a
// count of 0 passes here and fails there.
bool anybridges(const zitem* list) {
  for (; list != nullptr; list = list->next)
    if (isline(list) && asline(list)->bridge != nullptr && asline(list)->bridgekind > 0) return true;
  return false;
}

// A line item whose bridge record holds bridges (a record of nicks alone
// leaves no gaps in a pocket).
bool carriesbridges(const zitem* list) {
  for (; list != nullptr; list = list->next)
    if (isline(list) && asline(list)->bridge != nullptr && asline(list)->bridge->count > 0) return true;
  return false;
}

// The line items cut at their bridge gaps, the gaps measured with the
// beam; true when any item carried bridges.
bool cutatbridgegaps(float beam, zitem** list) {
  if (!anybridges(*list)) return false;
  const bool cut = applybridgegaps(beam, list);
  clearpending();
  return cut;
}

// A negative determinant of the 2x2 part means the placement flips handedness: m11 = -1, m22 = 1
// with zero cross terms gives -1. A missing placement counts as not mirrored.
bool mirrored(const zlaserplace* env) {
  if (env == nullptr) return false;
  const ztransform_tag& t = env->transform;
  return t.m11 * t.m22 - t.m12 * t.m21 < 0;
}

// Chooses the shape from mode, rule kind k, slot width w, beam b, overlap v and passes p. Results:
// 0 the chain itself, 1 slot outline, 2 slot fill, 3 inward offset, 4 outward offset, 5 pocket
// with rings, 6 round loop or small circle.
int shapeof(int mode, int k, float w, float b, float v, int p) {
  // Fill needs a slot wider than two overlapping passes cover. With b = 0.2 and v = 0.05 they
  // cover 0.35, so a slot of 0.5 qualifies and one of 0.35 does not.
  const bool two = p >= 2 && v < b - kTol && w > 2 * b - v + kTol;
  auto asmodeone = [&](bool never2) {
    if (k == 3 || k == 4) return k;
    if (k == 0 || k >= 5) return 0;
    // A beam at least as wide as the slot burns it in one run along the centre line, so no outline
    // is made.
    if (b >= w - kTol) return 0;
    return two && !never2 ? 2 : 1;
  };
  if (mode <= 0) return 0;
  if (mode == 1) return asmodeone(false);
  if (mode == 6) return asmodeone(true);
  if (mode >= 2 && mode <= 4) return 6;
  // 5, 7 and above
  if (k == 0 || k >= 5) return 0;
  if (k == 1 || k == 2) return asmodeone(false);
  return p >= 2 ? 5 : k;
}

}  // namespace

int laserrulekind(zdoc_tag* doc, int code) {
  (void)doc;
  return getoutputrulekind(code);
}

bool isroundloop(const zitem* chain) {
  if (chain == nullptr) return false;
  zsize_tag e{};
  itemlistextent(chain, &e);
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  const float big = std::max(w, h), small = std::min(w, h);
  // The test on the larger side comes first, so an empty extent never reaches the division.
  if (!(big > 0) || !(small / big > 0.75f)) return false;
  const double ellipse = M_PI / 4.0 * w * h;
  // The absolute area makes the direction of the loop irrelevant. A 10 by 10 circle gives a ratio
  // near 1, while a square of that size gives 100 / 78.5 = 1.27 and is refused.
  const double ratio = std::fabs(calcchainarea(chain)) / ellipse;
  return ratio > 0.975 && ratio < 1.025;
}

bool dropmarkeditems(zitem** list) {
  bool any = false;
  // Walks the links rather than the items, so removing the head needs no special case. The link
  // does not advance after a removal, which lets neighbouring marked items go too.
  for (zitem** p = list; *p != nullptr;) {
    if (isline(*p) && asline(*p)->bridgeset == 255) {
      zitem* gone = *p;
      *p = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
      any = true;
    } else {
      p = &(*p)->next;
    }
  }
  return any;
}

// Consumes the chain on every route, early returns included. From step 10 on, chain and path
// together carry the state: a branch that hands its chain over sets it to null, because step 11
// reads an empty path beside a remaining chain as a shape that gave nothing yet and tries a marker
// or a report.
zpathnode* laserrulepath(zdoc_tag* doc, const zlaserplace* env, const zoutputtooling* tooling,
                         const ztoolentry* tool, const ztoolpair* pair, uint8_t keepdir, int looppart,
                         int pathkind, float phase, float twinwidth, zitem* chain,
                         zlaserprocesserrors* errors) {
  if (chain == nullptr) return nullptr;
  if (tool == nullptr || pair == nullptr || chain->type < ITEM_LINE) {
    freechain(&chain);
    return nullptr;
  }
  // Code, width and kind are read before step 6 may replace the items, so later choices still
  // follow the original rule.
  const int code = codeof(chain);
  const int pointage = chain->type == ITEM_LINE ? asline(chain)->pointage
                       : chain->type == ITEM_BEZIER ? asbezier(chain)->pointage : 0;
  const float rw = rulewidth(pointage);
  const int k = laserrulekind(doc, code);
  // 1. Output rule type.
  const int outcode = pair->tool >= 31 ? kSizeOnly : std::clamp(pair->tool, 1, 30) + 139;
  // 2. Bridge-free and slot rules.
  const bool bridgefree = code == 100 || code == 101 || code == 108 || code == 110 || code == 111;
  // Code 110 loses its bridges as well but is left out here, so its loops take the plain offset
  // instead of neckoutlinepath.
  const bool slotrule = code == 100 || code == 101 || code == 108 || code == 111;
  if (bridgefree)
    for (zitem* i = chain; i != nullptr; i = i->next)
      if (isline(i)) setitembridges(nullptr, i);
  // 3, 4. Mode and rule width flag.
  int mode = tool->kind;
  if (pair->singlepass && mode >= 2) mode = 1;
  const bool widthflag = pathkind == 1 || pathkind == 5 || bridgefree;
  const bool mirror = mirrored(env);
  // 5. Special rules and zippers.
  float slotw = 0.0f, slot2 = 0.0f, zoff = 0.0f, zsplit = -1.0f;
  if (isspecialcode(code) && (mode <= 1 || mode >= 5) && widthflag) {
    const zruletype* rt = doc != nullptr ? findruletype(doc, code) : nullptr;
    if (rt != nullptr) {
      slotw = rt->burntype != 1 ? rw : rt->slotwidth;
      const float zw = rt->width;
      if (rt->kind == RKIND_ZIPPER && slotw > 0.4f * std::fabs(zw)) {
        slot2 = rw;
        // Half the difference between the slot and rule widths, used as a sideways shift: 1.0 and
        // 0.4 give 0.3. The sign follows the sign of the type's width and flips under a mirrored
        // placement.
        zoff = (slotw - rw) / 2.0f;
        if ((zw > 0 && !mirror) || (!(zw > 0) && mirror)) zoff = -zoff;
        const float l = isline(chain) ? asline(chain)->geom.length : 0.0f;
        // The phase counts back from the end, the split from the start: length 10 and phase 3
        // split at 7. The first 7 later get the narrow slot2 unshifted, the last 3 the shifted
        // wide slot.
        if (phase > kTol && phase < l - kTol) zsplit = l - phase;
      }
    }
  }
  // 6. Special rules of path kinds 2 and 5 become plain geometry.
  if ((pathkind == 2 || pathkind == 5) && doc != nullptr) {
    chain = expandrulelist(doc, mirror, chain);
    clearpending();
    if (chain == nullptr) return nullptr;
  }
  // 7. Widths.
  float overlap = 0.0f;
  int leadin = 0;
  // When this is skipped for lack of the width flag, slotw stays 0, so shapeof finds the beam wide
  // enough and kinds 1 and 2 fall back to the centre line.
  if ((mode == 1 || mode >= 5) && widthflag) {
    slotw = pair->allowance + (slotw > 0 ? slotw : rw);
    overlap = tool->overlap;
    leadin = tool->leadin == 1;
  }
  float beam = 0.0f;
  // Copies the bytes of the stored value as a float's bit pattern; an assignment would convert the
  // number instead.
  std::memcpy(&beam, &tool->value, sizeof beam);
  if (mode == 0 || mode == 3) beam = 0.0f;
  if (!finite(beam) || beam < 0) beam = 0.0f;
  if (!finite(slotw)) slotw = 0.0f;
  if (!finite(overlap)) overlap = 0.0f;
  const int passes = tool->passes;
  // 8. Shape.
  const int shape = shapeof(mode, k, slotw, beam, overlap, passes);
  // 9. Bridging and the kept copy.
  bool bridging = false;
  if (!(k == 0 || k == 1 || k >= 5 || bridgefree)) {
    if (shape <= 4) bridging = true;
    else if (shape == 5) bridging = carriesbridges(chain);
  }
  zitem* kept = nullptr;
  // The copy must be taken before step 10, which may reverse the chain in place. pocketrings reads
  // the copy as its source and falls back on the chain when there is none.
  const bool keepforrings = mode >= 5 && mode != 6 && passes >= 2 && !(shape == 5 && bridging);
  if (keepforrings || ((shape == 3 || shape == 4) && leadin)) kept = copychain(chain);

  zitem* path = nullptr;
  bool dropped = false, openchain = false, necks = false;
  // 10. Shapes.
  if (shape == 0) {
    if (bridging) cutatbridgegaps(beam, &chain);
    path = chain;
    chain = nullptr;
  } else if (shape == 1 || shape == 2) {
    const int fill = shape == 2;
    if (bridging) {
      cutatbridgegaps(beam, &chain);
      zitem* cur = chain;
      chain = nullptr;
      while (cur != nullptr) {
        zitem* run = cur;
        zitem* last = cur;
        // A run extends while the rule code stays the same and the ends touch within 0.005, so a
        // bridge gap or a change of code starts a new slot. Runs with code 0 pass through
        // unchanged.
        while (last->next != nullptr && codeof(last->next) == codeof(run) && same(endof(last), startof(last->next)))
          last = last->next;
        cur = last->next;
        last->next = nullptr;
        if (codeof(run) != 0) {
          append(&path, slotoutlinesplit(fill, 0, beam, slotw, overlap, &run));
          freechain(&run);
        } else {
          append(&path, run);
        }
      }
    } else {
      if (mode == 6 && looppart) reportcopy(12, chain, errors);
      zitem* splitoff = nullptr;
      if (zsplit > 0) {
        zitem* h = nullptr;
        zitem* t = nullptr;
        if (splititemat(chain, zsplit, &h, &t)) {
          zitem* rest = chain->next;
          chain->next = nullptr;
          freechain(&chain);
          splitoff = h;
          t->next = rest;
          chain = t;
        }
      }
      if (zoff != 0.0f) {
        offsetanychain(zoff, 1, &chain);
        clearpending();
      }
      // The offset above can leave the chain empty, hence the test.
      if (chain != nullptr) path = slotoutlinesplit(fill, looppart, beam, slotw, overlap, &chain);
      if (splitoff != nullptr) {
        append(&path, slotoutlinesplit(fill, 0, beam, slot2, overlap, &splitoff));
        freechain(&splitoff);
      }
      freechain(&chain);
    }
    if (mode == 6) reportcopy(13, path, errors);
  } else {
    if (listlength(chain) < kTol) {
      freechain(&chain);
      freechain(&kept);
      return nullptr;
    }
    const bool closed = dist(chainstart(chain), chainend(chain)) <= kClosedGap;
    // An open chain has no inside to offset towards, so a copy is reported and the chain is burned
    // as it stands. The openchain flag then keeps step 11 from adding rings.
    if (shape <= 5 && !closed && !keepdir) {
      reportcopy(shape == 3 ? 2 : shape == 4 ? 3 : 4, chain, errors);
      path = chain;
      chain = nullptr;
      openchain = true;
    } else if (shape == 6) {
      if (!closed) reportcopy(1, chain, errors);
      if (mode == 3) {
        if (isroundloop(chain)) {
          path = copychain(chain);
        } else {
          reportcopy(1, chain, errors);
        }
      }
    } else {
      // Negative is inwards only for a counter-clockwise loop, which is why a loop of negative
      // area is reversed next. With keepdir set the direction is left alone and decides the side.
      const float d = beam / 2.0f * (shape == 4 ? 1.0f : -1.0f);
      if (!keepdir && calcchainarea(chain) < 0) reverseitemlist(&chain);
      // Works on a copy so that the source loop remains for the marker or the report if the offset
      // vanishes.
      path = copychain(chain);
      if (slotrule && (shape == 3 || shape == 5)) {
        necks = neckoutlinepath(doc, &path, d, errors) != 0;
      } else {
        zitem* other = shape == 5 ? copychain(path) : nullptr;
        offsetanychain(d, 1, &path);
        clearpending();
        if (other != nullptr) {
          // A pocket is offset a second way, and the longer result is kept; a nonzero return
          // discards this attempt.
          if (offsetchain(d, 1, 1, &other) != 0) freechain(&other);
          clearpending();
          if (other != nullptr && listlength(other) > listlength(path)) std::swap(other, path);
          freechain(&other);
        }
      }
      clearpending();
      dropped = dropmarkeditems(&path);
    }
  }
  // 11. Rings, markers and what cannot be burned.
  if (path != nullptr) {
    // An outline cut at its bridges is no longer one closed loop, so rings are added only when
    // nothing was cut.
    const bool cut = bridging && cutatbridgegaps(beam, &path);
    if (!cut && !openchain && !necks) {
      if (shape == 5) pocketrings(kept != nullptr ? kept : chain, 1, beam, overlap, leadin, twinwidth, &path);
      else if ((shape == 3 || shape == 4) && leadin)
        pocketrings(kept != nullptr ? kept : chain, 0, beam, overlap, 1, twinwidth, &path);
    }
  } else if (chain != nullptr) {
    if (shape == 6) {
      zsize_tag e{};
      itemlistextent(chain, &e);
      // Only loops up to four beams across each way are replaced by a circle: with a beam of 0.5,
      // up to 2.0. Larger ones are reported and give no path.
      if (e.xmax - e.xmin > 4 * beam || e.ymax - e.ymin > 4 * beam) {
        reportcopy(1, chain, errors);
        freechain(&chain);
      } else {
        zitem* marker = loopcentremarker(chain, 0.0f);
        const zcoord_tag p = startof(marker);
        ideleteitem_impl(&marker);
        zlineitem* circle = newcircle(&p, beam, outcode);
        path = circle;
      }
    } else if ((shape == 3 || shape == 5) && !dropped) {
      // The inward offset left nothing, so the loop is burned at a single inner point. If
      // dropmarkeditems removed items the emptiness is accepted, with neither marker nor report.
      path = loopcentremarker(chain, beam / 2.0f);
    }
    if (path == nullptr && chain != nullptr) {
      if (dropped) freechain(&chain);
      else report(shape == 6 ? 1 : shape == 3 ? 5 : shape == 4 ? 6 : 7, chain, errors);
      chain = nullptr;
    }
  }
  freechain(&chain);
  freechain(&kept);
  if (path == nullptr) return nullptr;
  // 12. The node.
  for (zitem* i = path; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE) continue;
    ashdr(i)->typecode = static_cast<int16_t>(outcode);
    if (isline(i)) asline(i)->pointage = 0;
    else if (i->type == ITEM_BEZIER) asbezier(i)->pointage = 0;
  }
  zpathnode* node = newtoolpath(tooling, path);
  // Cleared only for kind 1 in mode 6 when the path is the centre line, as shapeof gives that pair
  // no shape but 0 or 1.
  node->nowidth = (k == 1 && mode == 6 && shape != 1) ? 0 : 1;
  return node;
}
