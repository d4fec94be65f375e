#include "core/mfg/blanking.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

bool samename(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

bool ismanufacturing(const zdoc_tag* doc) { return doc != nullptr && doc->docmode == 3; }

// The name of a section header without its padding.
void headername(const zsechead* h, char* out) {
  int n = 10;
  while (n > 0 && h->name[n - 1] == ' ') --n;
  std::memcpy(out, h->name, static_cast<size_t>(n));
  out[n] = '\0';
}

}  // namespace

bool blankingclassname(zdoc_tag* doc, int code, char* text, int capacity) {
  text[0] = '\0';
  // No class has the empty name.
  if (code == kBlankingClassBase) return true;
  char name[40];
  std::snprintf(name, sizeof name, "BLKC.C%d.W$", code - kBlankingClassBase);
  return doc != nullptr && gettextvarbyname(doc, name, text, capacity) != 0;
}

bool findblankingclass(zdoc_tag* doc, const char* name, int* code) {
  char text[kVarTextSize + 1];
  int i = 1;
  for (;; ++i) {
    if (!blankingclassname(doc, kBlankingClassBase + i, text, kVarTextSize)) break;
    if (samename(text, name)) {
      *code = kBlankingClassBase + i;
      return true;
    }
    if (i >= kMaxBlankingClasses) break;
  }
  *code = kBlankingClassBase + i;
  return false;
}

int blankingclasscode(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr || name[0] == '\0') return 0;
  int code = 0;
  if (findblankingclass(doc, name, &code)) return code;
  // With every class taken the last one examined holds another name: a new
  // name gets no class rather than that one's.
  char taken[kVarTextSize + 1];
  if (blankingclassname(doc, code, taken, kVarTextSize)) return 0;
  freeblankingclasscounts();
  char group[40];
  definevarbyname(doc, "BLKC.");
  std::snprintf(group, sizeof group, "BLKC.C%d.", code - kBlankingClassBase);
  definevarbyname(doc, group);
  std::snprintf(group, sizeof group, "BLKC.C%d.W$", code - kBlankingClassBase);
  settextvarbyname(doc, group, name);
  return code;
}

// ---------------------------------------------------------------- class counts

void freeblankingclasscounts() {
  std::free(gwork->expr.blkclasses);
  gwork->expr.blkclasses = nullptr;
}

zblkclasscounts* blankingclasscounts() {
  zdoc_tag* doc = getcurdoc();
  zblkclasscounts* c = gwork->expr.blkclasses;
  if (c != nullptr && c->doc != doc) {
    freeblankingclasscounts();
    c = nullptr;
  }
  if (c != nullptr) return c;
  if (!ismanufacturing(doc) || doc->rootsection == nullptr) return nullptr;
  c = static_cast<zblkclasscounts*>(std::calloc(1, sizeof(zblkclasscounts)));
  if (c == nullptr) return nullptr;
  c->doc = doc;
  gwork->expr.blkclasses = c;
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", "12,100..");
  for (const char* path : {":BLKLTOOL", ":BLKFRAME", ":BLKUTOOL", ":BLKPUSHER"}) {
    zitemtree* section = findsection(doc, doc->rootsection, path);
    if (section == nullptr) continue;
    zenviron env;
    initenviron(doc, section, &env);
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
    zitem* item = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_SECTION) {
        const zsectionitem* sec = assection(item);
        const int code = sec->typecode;
        if (code >= 20101 && code <= 20298) {
          int k = 0;
          while (k < c->count && c->codes[k] != code) ++k;
          if (k < c->count) {
            ++c->counts[k];
          } else if (c->count < kMaxBlankingClasses) {
            c->codes[c->count] = code;
            c->counts[c->count] = 1;
            ++c->count;
          }
        } else if (sec->extent.xmin >= 1e10f && s != nullptr) {
          skipsearchnode(s);
        }
      }
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  clearmsg();
  return c;
}

// ---------------------------------------------------------------- grid bars

void freegridbarshapes() {
  delete gwork->expr.grids;
  gwork->expr.grids = nullptr;
}

namespace {

float lineangle(const zgeomline& g) {
  return std::atan2(g.endy - g.starty, g.endx - g.startx);
}

bool sameshape(const std::vector<zgridsegment>& a, const std::vector<zgridsegment>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::fabs(a[i].length - b[i].length) > 0.005f || std::fabs(a[i].turn - b[i].turn) > 0.005f ||
        std::fabs(a[i].radius - b[i].radius) > 0.005f)
      return false;
  }
  return true;
}

// The segments of one bar of width w from its line and arc items in order.
void barsegments(zdoc_tag* doc, const zseldata& filter, zitemtree* bar, float width,
                 std::vector<zgridsegment>* out, zgridplacement* place, float* direction) {
  bool haveprev = false;
  zgeomline prev{};
  float arcbefore = 0.0f;   // length of the arc before the previous line
  float arcafter = 0.0f;    // length of the arc since the previous line
  float radiusafter = 0.0f;
  forsectionentries(bar, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return true;
    // Construction lines and other rules drawn into a bar are not its centre line.
    if (!itempassesselfilter(doc, filter, n->item)) return true;
    const zgeomline& g = asline(n->item)->geom;
    if (g.radius >= 0.0f) {
      arcafter = g.length;
      radiusafter = g.radius - width / 2.0f;
      return true;
    }
    if (!haveprev) {
      place->startx = g.startx;
      place->starty = g.starty;
      *direction = lineangle(g);
      arcbefore = arcafter;
    } else {
      zgridsegment seg{};
      seg.length = arcbefore / 2.0f + prev.length + arcafter / 2.0f;
      seg.linelength = prev.length;
      float turn = lineangle(g) - lineangle(prev);
      while (turn < 0.0f) turn += kTwoPi;
      while (turn > kTwoPi) turn -= kTwoPi;
      seg.turn = turn;
      seg.radius = radiusafter < 0.005f ? 0.0f : radiusafter;
      seg.offx = g.startx - prev.endx;
      seg.offy = g.starty - prev.endy;
      out->push_back(seg);
      arcbefore = arcafter;
    }
    prev = g;
    haveprev = true;
    arcafter = 0.0f;
    radiusafter = 0.0f;
    return true;
  });
  if (!haveprev) return;
  zgridsegment seg{};
  seg.length = arcbefore / 2.0f + prev.length + arcafter / 2.0f;
  seg.linelength = prev.length;
  seg.turn = -1.0f;
  out->push_back(seg);
  place->endx = prev.endx;
  place->endy = prev.endy;
}

}  // namespace

zgridcache* gridbarshapes() {
  zdoc_tag* doc = getcurdoc();
  zgridcache* c = gwork->expr.grids;
  if (c != nullptr && c->doc != doc) {
    freegridbarshapes();
    c = nullptr;
  }
  if (c != nullptr) return c;
  if (!ismanufacturing(doc) || doc->rootsection == nullptr) return nullptr;
  zitemtree* grid = findsection(doc, doc->rootsection, ":BLKFRAME:GRID");
  if (grid == nullptr) return nullptr;
  c = new zgridcache{};
  c->doc = doc;
  gwork->expr.grids = c;
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", "12,100..");
  int barnumber = 0;
  forsectionentries(grid, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_INCLUDE) return true;
    if (!sectionclasspasses(&filter, n)) return true;
    char name[11];
    headername(n->header, name);
    if (name[0] == 'N') {
      barnumber = std::atoi(name + 1);
      return true;
    }
    if (std::strncmp(name, "GRID", 4) == 0) return true;
    const float w = n->header->strokewidth;
    if (w <= 0.0f || n->extent.xmin >= 1e10f) return true;
    std::vector<zgridsegment> segments;
    zgridplacement place{};
    place.bar = static_cast<int16_t>(barnumber);
    float direction = 0.0f;
    barsegments(doc, filter, n, w, &segments, &place, &direction);
    if (segments.empty()) return true;
    for (zgridshape& shape : c->shapes) {
      if (sameshape(shape.segments, segments)) {
        // Every bar of the shape is kept, however many share it.
        shape.placements.push_back(place);
        return true;
      }
    }
    if (c->shapes.size() >= kMaxGridShapes) return true;
    zgridshape shape;
    shape.segments = std::move(segments);
    shape.placements.push_back(place);
    shape.width = w;
    shape.direction = direction;
    shape.extwidth = n->extent.xmax - n->extent.xmin;
    shape.extheight = n->extent.ymax - n->extent.ymin;
    shape.centrex = (n->extent.xmin + n->extent.xmax) / 2.0f - place.startx;
    shape.centrey = (n->extent.ymin + n->extent.ymax) / 2.0f - place.starty;
    c->shapes.push_back(std::move(shape));
    return true;
  });
  idelseldata_impl(&filter);
  clearmsg();
  return c;
}

namespace {

const zgridshape* shapeat(const zgridcache* cache, int shape) {
  if (cache == nullptr || shape < 1 || shape > static_cast<int>(cache->shapes.size())) return nullptr;
  return &cache->shapes[static_cast<size_t>(shape - 1)];
}

}  // namespace

bool gridbarlengthupto(const zgridcache* cache, int shape, int count, float* total) {
  *total = 0.0f;
  const zgridshape* s = shapeat(cache, shape);
  if (s == nullptr || count < 1) return false;
  const int n = static_cast<int>(s->segments.size());
  for (int k = 0; k < count && k < n; ++k) *total += s->segments[static_cast<size_t>(k)].length;
  return count <= n && s->segments[static_cast<size_t>(count - 1)].turn >= 0.0f;
}

bool gridbarlinelength(const zgridcache* cache, int shape, int segment, float* value) {
  *value = 0.0f;
  const zgridshape* s = shapeat(cache, shape);
  if (s == nullptr || segment < 1 || segment > static_cast<int>(s->segments.size())) return false;
  *value = s->segments[static_cast<size_t>(segment - 1)].linelength;
  return true;
}

bool gridbartotallength(const zgridcache* cache, int shape, float* total) {
  *total = 0.0f;
  const zgridshape* s = shapeat(cache, shape);
  if (s == nullptr) return false;
  for (const zgridsegment& seg : s->segments) *total += seg.length;
  return true;
}
