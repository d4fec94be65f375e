// The manufacturing and layout side of parametric designs: where the
// bridges and nicks of a rule lie, the census of nick widths, the scale and
// position that fit a picture box into a frame, the item nearest to a
// picked point (as a reference or as a division of it) and the number of
// one-ups on the layout.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
constexpr int kCensusSize = 100;

float nearestint(float v) { return std::floor(v + 0.5f); }

// ---------------------------------------------------------------- bridges and nicks

void bridgeposition(int index) {
  // The number lies on the real stack and the item on its own reference, so both are taken before
  // anything is checked. Once popitemref has given an item, each exit below must delete it, on
  // failure as on success.
  float n = 0;
  if (!popreal(&n)) return;
  zitem* item = popitemref();
  if (item == nullptr) return;
  if (item->type != ITEM_LINE) {
    ideleteitem_impl(&item);
    setmsg("UILDAT");
    return;
  }
  const zlineitem* line = asline(item);
  auto rec = std::make_unique<zbridgedata>();
  copybridgedata(line->bridgekind, line->bridge, rec.get());
  // Rounds to the nearest whole number for positive input, so 1.6 asks for the second bridge.
  // Numbering starts at 1; 0.4 becomes 0 and ends in "UIDVAL", as does any number on a rule
  // without bridges.
  const int k = clampedint(std::trunc(n + 0.5f));
  const int count = index == FUNC_BRIPOS ? rec->count : rec->nickcount;
  if (k < 1 || k > count) {
    ideleteitem_impl(&item);
    setmsg("UIDVAL");
    return;
  }
  float distance = 0;
  if (index == FUNC_BRIPOS) {
    zcoord_tag a{}, b{};
    // Only the returned distance along the rule is used; a and b are there because the call fills
    // them.
    distance = getbridgepoints(&line->geom, rec.get(), k, &a, &b, false);
  } else {
    distance = rec->nickcentres[k - 1];
  }
  zcoord_tag p{};
  // line points into item, so the point has to be worked out before the item is deleted.
  ipointonline_impl(&line->geom, distance, &p);
  ideleteitem_impl(&item);
  pushpoint(p.x, p.y);
}

// Distinct nick widths in ascending order with their counts. Only the first entries elements of
// both arrays hold values; the rest stay uninitialised.
struct zcensus {
  float width[kCensusSize];
  int count[kCensusSize];
  int entries = 0;
  bool full = false;
};

// Adds n nicks of one width, keeping the widths sorted. Widths within 0.001 share an entry: with
// 0.5 stored, 0.5005 raises its count, while 0.6 gets a new entry after it. A count of 0 or less
// is ignored, and once full is set further calls return at once.
void countnick(zcensus* c, float width, int n) {
  if (c->full || n <= 0) return;
  int i = 0;
  while (i < c->entries && c->width[i] < width - 0.001f) ++i;
  // i now stands at the first width not clearly smaller than the new one, so it is either the
  // matching entry or the place to insert.
  if (i < c->entries && std::fabs(c->width[i] - width) <= 0.001f) {
    c->count[i] += n;
    return;
  }
  if (c->entries >= kCensusSize) {
    c->full = true;
    return;
  }
  // Moving entries from the back towards i keeps each one from being overwritten before it has
  // been copied.
  for (int j = c->entries; j > i; --j) {
    c->width[j] = c->width[j - 1];
    c->count[j] = c->count[j - 1];
  }
  c->width[i] = width;
  c->count[i] = n;
  ++c->entries;
  if (c->entries >= kCensusSize) c->full = true;
}

// A rule either has a width for each nick or one width common to all of them; varying tells which.
float nickwidth(const zbridgedata& r, int i) { return r.varying != 0 ? r.nickwidths[i] : r.nickwidth; }

// The census of the nicks of the current document's working section, in
// search order; a nick on the joint of two consecutive rules counts once.
void nickcensus(zcensus* c) {
  // Walks the search results while remembering the last rule with nicks, because a nick on a joint
  // shows up in both rules. Without a current document the census stays empty.
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  zseldata filter;
  parsetypeset(&filter, "0..2,1000..", "1,4,7,93..94,96");
  if (const zview_tag* view = getcurview()) copyselblockkind(&view->viewfilter, &filter, 8);
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  idelseldata_impl(&filter);
  auto prev = std::make_unique<zbridgedata>();
  auto cur = std::make_unique<zbridgedata>();
  bool haveprev = false;
  zgeomline prevgeom{};
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    bool counted = false;
    if (item->type == ITEM_LINE) {
      const zlineitem* line = asline(item);
      copybridgedata(line->bridgekind, line->bridge, cur.get());
      if (cur->nickcount > 0 && line->pointage > 0) {
        const zgeomline& g = line->geom;
        int first = 0;
        // Only a rule that starts where the previous one ended can share a nick with it. prev is
        // known to have at least one nick here, since haveprev is set only after such a rule, so
        // the index nickcount - 1 is valid.
        if (haveprev && samepoint(zcoord_tag{prevgeom.endx, prevgeom.endy}, zcoord_tag{g.startx, g.starty})) {
          const float last = prev->nickcentres[prev->nickcount - 1];
          // The gap is what remains of the previous rule after its last nick plus the stretch
          // before the first nick of this one. With length 100, last centre 99.998 and first
          // centre 0.001 it is 0.003, so with equal widths the two are one nick and first becomes
          // 1.
          const float gap = (prevgeom.length - last) + cur->nickcentres[0];
          if (gap < 0.005f &&
              std::fabs(nickwidth(*prev, prev->nickcount - 1) - nickwidth(*cur, 0)) <= 0.005f)
            first = 1;
        }
        if (cur->varying != 0) {
          for (int i = first; i < cur->nickcount; ++i) countnick(c, cur->nickwidths[i], 1);
        } else {
          // The difference is 0 when the only nick of this rule was already counted with the
          // previous one; countnick ignores that.
          countnick(c, cur->nickwidth, cur->nickcount - first);
        }
        // Swapping the pointers keeps this rule's record as prev without copying it; the old prev
        // is overwritten by the next copybridgedata. The geometry must be copied, because g refers
        // into an item that is deleted below.
        std::swap(prev, cur);
        prevgeom = g;
        haveprev = true;
        counted = true;
      }
    }
    // Any item that is not a rule with nicks breaks the chain, so the rules on either side of it
    // are not compared.
    if (!counted) haveprev = false;
    // A result can be a chain of items linked by next; the link is read before its owner is
    // deleted.
    while (item != nullptr) {
      zitem* next = item->next;
      ideleteitem_impl(&item);
      item = next;
    }
  }
  clearmsg();
}

// ---------------------------------------------------------------- fits

// The extent of a box (x1, y1, x2, y2) under the transform.
zsize_tag boxextent(const float* box, const ztransform_tag& t) {
  // The box comes as two corners, while zsize_tag takes both x values first and then both y
  // values.
  const zsize_tag source{box[0], box[2], box[1], box[3]};
  zsize_tag out{};
  itransextent_impl(&t, &source, &out);
  return out;
}

// A turn about the origin with uniform scale and no shift. Mirroring negates m11 and m21 alone,
// which reverses the sign of the determinant but leaves the size unchanged.
ztransform_tag rotation(float degrees, float scale, bool mirror) {
  const float a = degrees * kDegToRad;
  const float c = std::cos(a) * scale, s = std::sin(a) * scale;
  ztransform_tag t{0.0f, 0.0f, c, s, -s, c};
  if (mirror) {
    t.m11 = -t.m11;
    t.m21 = -t.m21;
  }
  return t;
}

void fitscale() {
  // Takes picture box, frame box, angle and margin, and leaves one scale in their place. The
  // picture is measured after turning, at scale 1. A 100 by 50 box in a 220 by 220 frame with
  // margin 10 allows 200/100 = 2 across and 200/50 = 4 upwards; the smaller, 2, fits both ways.
  if (!needreals(10)) return;
  float a[10];
  // realat(0) is the value given last, so counting down restores the order in which the arguments
  // were given.
  for (int i = 0; i < 10; ++i) a[i] = realat(9 - i);
  const float* p = a;
  const float* f = a + 4;
  const float angle = a[8], margin = a[9];
  const zsize_tag e = boxextent(p, rotation(angle, 1.0f, false));
  // The lower bound keeps a box without width or height from causing a division by zero.
  const float w = std::fmax(e.xmax - e.xmin, 0.005f);
  const float h = std::fmax(e.ymax - e.ymin, 0.005f);
  const float sx = (f[2] - f[0] - 2.0f * margin) / w;
  const float sy = (f[3] - f[1] - 2.0f * margin) / h;
  replacereals(9, sx < sy ? sx : sy);
}

void fitposition() {
  // Finds the shift that puts the scaled, turned and perhaps mirrored picture at one of nine
  // places in the frame. The extent is subtracted because the turned box seldom starts at the
  // origin.
  if (!needreals(13)) return;
  float a[13];
  for (int i = 0; i < 13; ++i) a[i] = realat(12 - i);
  const float* p = a;
  const float* f = a + 4;
  const float scale = a[8], angle = a[9], margin = a[10];
  const bool mirror = clampedint(nearestint(a[11])) != 0;
  const int i = clampedint(std::trunc(a[12] + 0.5f)) - 1;
  const zsize_tag e = boxextent(p, rotation(angle, scale, mirror));
  // Places run down the columns: place 3 gives i = 2, so h = 0 and v = 1, the left column at the
  // f[1] edge; place 5 gives i = 4 and both factors 0.5, the centre. Each factor blends between
  // the two edge alignments.
  const float h = static_cast<float>(i / 3) * 0.5f;
  const float v = static_cast<float>(i % 3) * 0.5f;
  const float x = (f[0] + margin - e.xmin) * (1.0f - h) + (f[2] - margin - e.xmax) * h;
  const float y = (f[3] - margin - e.ymax) * (1.0f - v) + (f[1] + margin - e.ymin) * v;
  // Two results replace thirteen arguments, so all are popped first and the pair pushed after, x
  // below y.
  for (int k = 0; k < 13; ++k) {
    float dummy;
    popreal(&dummy);
  }
  pushreal(x);
  pushreal(y);
}

// ---------------------------------------------------------------- picks

float pickaperture(const zview_tag* view) {
  // The root of the determinant is the view's linear scale, so a cursor tolerance of 6 at scale 2
  // becomes 3 in the document. A degenerate transform leaves the tolerance undivided.
  const ztransform_tag& t = view->disptrans1;
  const float d = std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
  return d > 0.0f ? gcmdoptions.cursortolerance / d : gcmdoptions.cursortolerance;
}

// Must succeed before the view is used: the callers take getcurview() without testing it again.
bool docwindow() {
  const zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->displayed == 0 || getcurview() == nullptr) {
    setmsg("UIPNOC");
    return false;
  }
  return true;
}

void nearplot() {
  // Pushes the reference text of the item nearest to the point, or an empty text when none is
  // within the aperture. The point is popped before the window check, so a failure there leaves it
  // off the stack too.
  if (!needreals(2)) return;
  const float scale = unitscale();
  const zcoord_tag point{realat(1) * scale, realat(0) * scale};
  float dummy;
  popreal(&dummy);
  popreal(&dummy);
  if (!docwindow()) return;
  zview_tag* view = getcurview();
  zpickresult r{};
  char text[kTextArgSize];
  int len = 0;
  if (finditemnear(&view->workenv, &view->viewfilter, point, 0, 0, 3, pickaperture(view), &r) != 0 &&
      r.item != nullptr)
    appendparenlist(text, &len, r.path, r.pathlen, getitemnumber(r.item), 1);
  clearpickresult(&r);
  // Finding nothing is an ordinary result here, so messages left by the search are dropped.
  clearmsg();
  pushtext(text, len);
}

void divisionnear() {
  // The number on top decides the source: nonzero means that a reference text names the item to
  // divide, 0 means that the item is searched for near the point.
  float given = 0;
  if (!popreal(&given)) return;
  zitem* item = nullptr;
  // The reference text names the given item by the section path it was
  // given with; the item copy alone would name the working section's item.
  static char givenpath[kTextArgSize + 1];
  int givenlen = 0;
  if (given != 0.0f) {
    // The text is copied before popitemref takes the reference, because the path is needed again
    // for the result.
    if (!toptext(givenpath, &givenlen)) return;
    item = popitemref();
    if (item == nullptr) {
      // A message already set by popitemref says more than "UILNEX" and is kept.
      if (msgok()) setmsg("UILNEX");
      return;
    }
    const int t = item->type;
    if (t != ITEM_LINE && t != ITEM_CONLINE && t != ITEM_BEZIER) {
      ideleteitem_impl(&item);
      setmsg("UILDAT");
      return;
    }
  }
  if (!needreals(2)) {
    if (item != nullptr) ideleteitem_impl(&item);
    return;
  }
  const float scale = unitscale();
  const zcoord_tag point{realat(1) * scale, realat(0) * scale};
  float dummy;
  popreal(&dummy);
  popreal(&dummy);
  if (!docwindow()) {
    if (item != nullptr) ideleteitem_impl(&item);
    return;
  }
  zview_tag* view = getcurview();
  zpickresult r{};
  bool found = false;
  if (item != nullptr) {
    // From here r holds the item, and clearpickresult at the end takes the place of the separate
    // deletes above.
    r.item = item;
    // One character is kept back for the terminating NUL; a longer path is cut.
    const int n = givenlen < kRefPathSize - 1 ? givenlen : kRefPathSize - 1;
    std::memcpy(r.path, givenpath, static_cast<size_t>(n));
    r.path[n] = '\0';
    r.pathlen = static_cast<int16_t>(n);
    found = true;
  } else {
    found = finditemnear(&view->workenv, &view->viewfilter, point, 0, 0, 5, pickaperture(view), &r) != 0 &&
            r.item != nullptr;
    // Clearing now makes the later msgok() test speak for the division calculation alone.
    clearmsg();
  }
  char text[kTextArgSize];
  int len = 0;
  if (found) {
    float fraction = 0;
    icalcdivfac_impl(point, r.item, 0.005f, &fraction);
    if (msgok()) {
      r.division = 1;
      r.fraction = fraction;
      formatitemreftext(text, &len, &r, 1);
    }
  }
  // Released before the message test, so that a failed calculation leaves nothing behind. Nothing
  // found still pushes an empty text, whereas a failure pushes none.
  clearpickresult(&r);
  if (!msgok()) return;
  pushtext(text, len);
}

void numberup() {
  if (!needreals(1)) return;
  // Cuts the fraction off, so 1.9 means one level. 0 or less counts all one-ups of the current
  // document; k above 0 follows docchaintop k times and counts only placements of the document
  // reached. A chain that ends earlier gives 0.
  const int k = clampedint(std::trunc(realat(0)));
  zdoc_tag* doc = getcurdoc();
  float result = 0;
  if (doc != nullptr) {
    zdoc_tag* target = doc;
    for (int i = 0; i < k && target != nullptr; ++i) target = target->docchaintop;
    if (k <= 0) {
      result = static_cast<float>(countl1oneups(doc));
    } else if (target != nullptr) {
      int n = 0;
      forl1oneups(doc, [&](zitemtree* node) {
        if (node->header != nullptr && node->header->placement != nullptr &&
            node->header->placement->document == target)
          ++n;
        return true;
      });
      result = static_cast<float>(n);
    }
  }
  clearmsg();
  // Written on every path, so the argument is replaced by 0 when there is no document.
  realat(0) = result;
}

}  // namespace

bool nthnick(int n, int* count, float* width) {
  *count = 0;
  *width = 0;
  zcensus c;
  nickcensus(&c);
  // Entries are counted from 1: anything else lies outside the census.
  if (n < 1 || n > c.entries) return false;
  *count = c.count[n - 1];
  *width = c.width[n - 1];
  // Entry 1 is the narrowest width. The census is taken afresh on each call, so the result follows
  // the document as it is now.
  return true;
}

void nickfitfunction(int index) {
  switch (index) {
    case FUNC_BRIPOS: case FUNC_NICKPOS: return bridgeposition(index);
    case FUNC_PFITSCALE: return fitscale();
    case FUNC_PFITPOS: return fitposition();
    case FUNC_NEARPLOT: return nearplot();
    case FUNC_DIVNEAR: case FUNC_DIVPLOT: return divisionnear();
    case FUNC_NUMBERUP: return numberup();
    default: return;
  }
}
