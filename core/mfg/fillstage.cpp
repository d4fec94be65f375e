// The FILl stage: each closed region of the stream (the lines, arcs and
// Beziers of one outermost group) is cleared by concentric passes of the
// pocketing tool, inward one per call, and the inside of the chosen pass is
// hatched at the fill angle (and again at a second one).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/tablefilters.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/work.h"

namespace {

// passname numbers a pass with a single digit, so nine is the limit.
constexpr int kPasses = 9;
// The largest int16_t, the type of passes, hatchpass and counter. As a pass count it means going
// on until the contour vanishes.
constexpr int kMostPlanned = 32767;

// The stage's state between calls, held in st->data from setupfill to freefill. region, second and
// contour are separately owned lists; regiontail only points into region.
struct zfilldata {
  int16_t depth = 0;
  float widths[kPasses] = {};
  float overlap = 0.0f;
  float filloverlap = 0.0f;
  float fillwidth = 0.0f;
  int16_t pointages[kPasses] = {};
  int16_t fillpointage = 0;
  float fillangle = 0.0f;
  float fillangle2 = 0.0f;
  // Number of widths read without a gap from pass 1; later passes reuse the last one.
  int16_t defined = 0;
  // Steps done on the current region, 0 while none is under way.
  int16_t counter = 0;
  int16_t passes = 0;
  int16_t hatchpass = 0;
  zitem* region = nullptr;
  zitem* regiontail = nullptr;
  zitem* second = nullptr;
  zitem* contour = nullptr;
  int16_t ruletype = 1;
  uint8_t inward = 0;
  int16_t groups = 0;
  uint8_t finished = 0;
  bool planned = false;
};

// The "&" variable of the name, else the process variable; the pending
// message is cleared either way.
bool readfillvar(zdoc_tag* doc, const char* name7, float* value) {
  char name[9] = "&";
  int n = 7;
  while (n > 0 && name7[n - 1] == ' ') --n;
  std::memcpy(name + 1, name7, static_cast<size_t>(n));
  name[n + 1] = '\0';
  float v = 0.0f;
  // Read as the command scanner reads a name, its text put back after.
  savecmdline(name, n + 1);
  getrealvarattext(doc, n + 1, &v);
  restorecmdline();
  bool found = msgok();
  clearmsg();
  if (!found) {
    getprocessvar(doc, name7, &v);
    found = msgok();
    clearmsg();
  }
  // A value that is not finite counts as not found, so the caller falls back to its default.
  if (!found || !std::isfinite(v)) {
    *value = 0.0f;
    return false;
  }
  *value = v;
  return true;
}

// Pads to seven characters: base PKW stays bare for pass 1 and becomes PKW3 for pass 3, blanks
// following.
void passname(const char* base, int k, char out[8]) {
  std::memset(out, ' ', 7);
  out[7] = '\0';
  const size_t n = std::strlen(base);
  std::memcpy(out, base, n);
  if (k > 1) out[n] = static_cast<char>('0' + k);
}

// Needs defined to be at least 1, or the index would be -1. With no width setupfill leaves passes
// at 0, so fillstep asks for none.
float widthof(const zfilldata* d, int k) { return d->widths[(k <= d->defined ? k : d->defined) - 1]; }
int16_t pointageof(const zfilldata* d, int k) { return d->pointages[(k <= d->defined ? k : d->defined) - 1]; }

// The offset of pass k from the contour before it.
float passoffset(const zfilldata* d, int k) {
  // With widths 2 and 1 and overlap 0.5, pass 1 moves 1.0, pass 2 moves 0.5 + 1.0 - 0.5 = 1.0, and
  // each later one 0.5.
  float o = widthof(d, k) * 0.5f;
  if (k > 1) o += widthof(d, k - 1) * 0.5f - d->overlap;
  return o;
}

// Plans the passes; false when no pass would move inwards.
bool plan(zfilldata* d) {
  // Every pass must move the contour further in.
  for (int k = 1; k <= d->defined + 1; ++k)
    if (!(passoffset(d, k) > 0.0001f)) return false;
  if (d->fillwidth == 0.0f) {
    d->passes = d->hatchpass = kMostPlanned;
    return true;
  }
  const float f = d->fillwidth, ol = d->overlap, fo = d->filloverlap;
  int n = 0;
  // t is the depth cleared after n passes; starting at the overlap cancels the one subtracted for
  // the first pass.
  double t = ol;
  for (;;) {
    do {
      ++n;
      t += widthof(d, n) - ol;
      if (n >= kMostPlanned) return false;
    } while (!(t > f - 0.005 && n >= d->defined));
    // From the last pass, b, the depth of a pass's centre line, is walked back outwards until half
    // a fill width added to it reaches no deeper than t plus the fill overlap.
    int m = n;
    double b = t - widthof(d, n) / 2.0;
    while (b > t - f / 2.0 + fo - 0.005 && m > 0) {
      --m;
      b += ol - (widthof(d, m + 1) + (m > 0 ? widthof(d, m) : 0.0f)) / 2.0;
    }
    // The hatch lines end on pass m, so that pass must lie at least half a fill width deep, within
    // 0.005; otherwise another pass is added. Width 1, overlap 0.5, fill width 2 and no fill
    // overlap: three passes clear 2.0 but lead back to pass 1 at 0.5, too shallow. Four clear 2.5
    // and lead to pass 2 at 1.0, giving passes 4 and hatchpass 2.
    if (!(f / 2.0 - 0.005 > b)) {
      d->passes = static_cast<int16_t>(n);
      d->hatchpass = static_cast<int16_t>(m);
      return true;
    }
  }
}

void beginfillgroup(zoutstage* st, zfilldata* d) {
  // The count runs on across regions, so group numbers do not repeat from one region to the next.
  ++d->groups;
  char name[16];
  std::snprintf(name, sizeof name, "FILL%-4d  ", static_cast<int>(d->groups));
  appendgroupbegin(st, name);
}

void hatchregion(zoutstage* st, zfilldata* d, float top, zitem* region, const zsize_tag& e) {
  // Line pitch: from top 10 to ymin 0 with fill width 4 and overlap 1, lines lie at 10, 7, 4 and
  // 1.
  const float s = d->fillwidth - d->filloverlap;
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (int i = 0;; ++i) {
    const float y = top - static_cast<float>(i) * s;
    zitem* l = appendlineitem(d->ruletype, {e.xmin, y}, {e.xmax, y}, &tail);
    if (lines == nullptr) lines = l;
    tail = l;
    asline(l)->pointage = d->fillpointage;
    // A spacing that does not move down makes the one line only.
    if (!(s > 0.0f) || y - s <= e.ymin || i > 1000000) break;
  }
  cliptoitemloops(region, 1, 0, &lines);
  if (!msgok()) clearmsg();
  // The region is owned here and freed once the clipping has used it, also when no line is left.
  idelitemlist_impl(&region);
  if (lines == nullptr) return;
  const float c = std::cos(d->fillangle), sn = std::sin(d->fillangle);
  // Inverse of the turn in hatchfillregion, so fillangle must not change between the two.
  const ztransform_tag back{0, 0, c, -sn, sn, c};
  itransitemlist_impl(&back, lines);
  beginfillgroup(st, d);
  appendtolist(st, lines);
  appendgroupend(st);
}

void hatchfillregion(zoutstage* st, zfilldata* d) {
  // Detached first because hatchregion frees the list.
  zitem* region = d->region;
  d->region = d->regiontail = nullptr;
  if (region == nullptr) return;
  const float c = std::cos(d->fillangle), s = std::sin(d->fillangle);
  // Turning the region by the fill angle lets the hatch be built from horizontal lines and a plain
  // extent.
  const ztransform_tag turn{0, 0, c, s, -s, c};
  itransitemlist_impl(&turn, region);
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = region; i != nullptr; i = i->next) {
    zsize_tag ie;
    segmentextent(&asline(i)->geom, &ie);
    unionextent(&ie, &e);
  }
  hatchregion(st, d, e.ymax, region, e);
}

// Takes over the list, which must not be the current region, as that is freed first.
void setregion(zfilldata* d, zitem* list) {
  idelitemlist_impl(&d->region);
  d->region = list;
  d->regiontail = nullptr;
  lastitem(list, &d->regiontail);
}

// One step of the region's work.
void fillstep(zoutstage* st, zfilldata* d) {
  st->needsinput = 0;
  const int k = ++d->counter;
  if (k == 1) {
    // The outer group of the region, closed when it is finished; each pass and hatch gets a group
    // inside it.
    appendgroupbegin(st, "          ");
    // With passes the outline becomes the contour to offset; without any it stays as region and
    // this first step hatches it directly.
    if (d->passes > 0) {
      idelitemlist_impl(&d->contour);
      d->contour = d->region;
      d->region = d->regiontail = nullptr;
    }
  }
  if (k <= d->passes) {
    if (d->contour == nullptr) {
      d->finished = 1;
    } else {
      float dist = passoffset(d, k);
      if (d->inward) dist = -dist;
      offsetanychain(dist, 0, &d->contour);
      clearmsg();
      // The region was too narrow for this pass. It ends here, and a copy kept at the hatch pass
      // is freed unhatched.
      if (d->contour == nullptr) {
        d->finished = 1;
      } else {
        setlisttype(d->contour, pointageof(d, k), d->ruletype, true);
        mergechain(d->contour, 0, 0.005f);
      }
    }
    bool copied = false;
    if (k == d->hatchpass && d->contour != nullptr) {
      zitem* tail = nullptr;
      setregion(d, icopyitemlist_impl(d->contour, &tail));
      copied = true;
    }
    if (d->contour == nullptr) {
      if (!copied) idelitemlist_impl(&d->region);
    } else {
      beginfillgroup(st, d);
      // The last pass hands over the contour itself; earlier ones append a copy, because the next
      // pass offsets from this contour.
      if (k == d->passes) {
        appendtolist(st, d->contour);
        d->contour = nullptr;
        // With nothing kept to hatch the region ends now; otherwise the next step, passes + 1,
        // does the hatching.
        if (!copied && d->region == nullptr) d->finished = 1;
      } else {
        zitem* tail = nullptr;
        appendtolist(st, icopyitemlist_impl(d->contour, &tail));
      }
      appendgroupend(st);
    }
  } else {
    d->finished = 1;
    if (d->region != nullptr && d->fillwidth != 0.0f) {
      // Copied before the first hatching, which turns and frees the region.
      if (d->fillangle != d->fillangle2) {
        zitem* tail = nullptr;
        idelitemlist_impl(&d->second);
        d->second = icopyitemlist_impl(d->region, &tail);
      }
      hatchfillregion(st, d);
    }
    idelitemlist_impl(&d->region);
  }
  if (d->second != nullptr) {
    setregion(d, d->second);
    d->second = nullptr;
    // hatchfillregion reads fillangle, so the second angle is swapped in and the first restored
    // for the next region.
    const float first = d->fillangle;
    d->fillangle = d->fillangle2;
    hatchfillregion(st, d);
    d->fillangle = first;
  }
  if (!d->finished) return;
  appendgroupend(st);
  st->needsinput = 1;
  idelitemlist_impl(&d->contour);
  idelitemlist_impl(&d->region);
  d->counter = 0;
  d->finished = 0;
}

}  // namespace

void setupfill(zdoc_tag* doc, zoutstage* st) {
  // st->data must be null or an earlier fill state, which is released here.
  freefill(st);
  auto* d = new zfilldata;
  const float scale = docunitscale(doc);
  const int16_t pointage = doc != nullptr ? doc->drawdefaults.pointage : 2;
  d->ruletype = doc != nullptr ? doc->drawdefaults.linetype : 1;
  d->fillpointage = pointage;
  for (int16_t& p : d->pointages) p = pointage;
  float v = 0.0f;
  for (int k = 1; k <= kPasses; ++k) {
    char name[8];
    passname(k == 1 ? "PNTK" : "PNT", k, name);
    if (readfillvar(doc, name, &v)) d->pointages[k - 1] = static_cast<int16_t>(std::floor(v + 0.5f));
    passname("PKW", k, name);
    // The first missing or zero width ends the list: without PKW3, a PKW4 is never read.
    if (!readfillvar(doc, name, &v) || v == 0.0f) break;
    d->widths[k - 1] = v * scale;
    d->defined = static_cast<int16_t>(k);
  }
  d->overlap = readfillvar(doc, "PKOL   ", &v) ? v * scale : d->widths[0] * 0.5f;
  d->filloverlap = readfillvar(doc, "PFOL   ", &v) ? v * scale : 0.0f;
  float pfw = 0.0f;
  readfillvar(doc, "PFW    ", &pfw);
  d->inward = (d->defined > 0 ? d->widths[0] : pfw) > 0.0f ? 1 : 0;
  d->fillwidth = std::fabs(pfw * scale);
  if (readfillvar(doc, "PNTF   ", &v)) d->fillpointage = static_cast<int16_t>(std::floor(v + 0.5f));
  d->fillangle = readfillvar(doc, "PFA    ", &v) ? v * 0.01745329f : 0.0f;
  // Equal angles tell fillstep that there is no second hatching.
  d->fillangle2 = readfillvar(doc, "PFA2   ", &v) ? v * 0.01745329f : d->fillangle;
  st->state = 2;
  st->data = d;
  // A fill width alone is enough: the region is then hatched up to its own outline.
  if (d->defined == 0) {
    d->passes = d->hatchpass = 0;
    if (d->fillwidth == 0.0f) setmsg("PVPFW ");
    return;
  }
  if (!plan(d)) {
    d->passes = d->hatchpass = 0;
    setmsg("PVPFW ");
  }
}

// Lines gather in region until the outermost section ends; that end runs the first step, and each
// call without an item runs one more.
void runfill(zdoc_tag* doc, zoutstage* st, const zitem* item) {
  auto* d = static_cast<zfilldata*>(st->data);
  if (d == nullptr) return;
  if (item != nullptr) {
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      if (item->type == ITEM_BEZIER) {
        expandbeziers(doc, &c);
        if (!msgok()) clearmsg();
      }
      while (c != nullptr) {
        zitem* next = c->next;
        c->next = nullptr;
        // Only lines go into the region, as hatchfillregion and the offsetting work on line
        // geometry; whatever else the expansion leaves is freed.
        if (c->type == ITEM_LINE)
          appenditemtail(c, &d->region, &d->regiontail);
        else
          ideleteitem_impl(&c);
        c = next;
      }
      return;
    }
    if (item->type == ITEM_SECTION) {
      ++d->depth;
      return;
    }
    if (item->type != ITEM_SECEND) return;
    // Ends of nested sections only lower the depth, so their lines join the outer region.
    if (--d->depth > 0) return;
    d->depth = 0;
  }
  // region is empty while the passes run, its list having moved to contour, so the counter also
  // tells whether work is under way.
  if (d->region == nullptr && d->counter == 0) return;
  fillstep(st, d);
}

void freefill(zoutstage* st) {
  auto* d = static_cast<zfilldata*>(st->data);
  if (d == nullptr) return;
  idelitemlist_impl(&d->region);
  idelitemlist_impl(&d->second);
  idelitemlist_impl(&d->contour);
  delete d;
  st->data = nullptr;
}
