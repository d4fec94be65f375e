// The blanking tool functions: board and frame sizes, the grid bars of the
// blanker frame with their segments and placed copies, and the blanking
// classes with their counts and names.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/mfg/blanking.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

int intat(int k) { return static_cast<int>(std::trunc(realat(k))); }

// The section's extent below the current document's root; false when it is
// missing or empty.
bool sectionextent(const char* path, zsize_tag* extent) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  zitemtree* node = findsection(doc, doc->rootsection, path);
  if (node == nullptr || node->extent.xmin >= UNSETEXTENT) return false;
  *extent = node->extent;
  return true;
}

void boardsize(int index) {
  if (!needreals(1)) return;
  const int k = intat(0);
  const char* path = k == 1 ? ":BLKLTOOL:EDGE" : k == 2 ? ":BLKUTOOL:EDGE" : nullptr;
  zsize_tag e;
  float size = 0.0f;
  if (path != nullptr && getcurdoc() != nullptr && sectionextent(path, &e)) {
    size = index == FUNC_BLKBRDSIZX ? e.xmax - e.xmin : e.ymax - e.ymin;
    size = size < 0.0f ? 0.0f : size / unitscale();
  }
  realat(0) = size;
}

const zgridshape* barat(const zgridcache* cache, int g) {
  if (cache == nullptr || g < 1 || g > static_cast<int>(cache->shapes.size())) return nullptr;
  return &cache->shapes[static_cast<size_t>(g - 1)];
}

// A point relative to the inner frame: x from its horizontal centre, y from
// its lower edge.
bool blkframepoint(float x, float y, float* outx, float* outy) {
  zsize_tag e;
  if (!sectionextent(":BLKFRAME:FRAME:INNER", &e)) return false;
  *outx = x - (e.xmin + (e.xmax - e.xmin) * 0.5f);
  *outy = y - e.ymin;
  return true;
}

void gridfunction(int index) {
  const zgridcache* grids = gridbarshapes();
  clearmsg();
  const bool havedoc = getcurdoc() != nullptr;
  switch (index) {
    case FUNC_BLKFRMSIZE: {
      // The call may carry a value that the frame size does not read.
      if (realtop() > 0) popcmdvalue();
      zsize_tag e;
      if (grids == nullptr || !sectionextent(":BLKFRAME:FRAME:INNER", &e)) {
        setmsg("UIDVAL");
        return;
      }
      pushpoint(e.xmax - e.xmin, e.ymax - e.ymin);
      return;
    }
    case FUNC_BLKGRDCNT: {
      if (!needreals(1)) return;
      if (grids == nullptr) return setmsg("UIDVAL");
      int total = 0;
      if (intat(0) == 2) {
        for (const zgridshape& s : grids->shapes) total += static_cast<int>(s.placements.size());
      } else {
        total = static_cast<int>(grids->shapes.size());
      }
      realat(0) = static_cast<float>(total);
      return;
    }
    case FUNC_BLKGRDST:
    case FUNC_BLKGRDEND: {
      if (!needreals(3)) return;
      const zgridshape* bar = barat(grids, intat(2));
      const int s = intat(1);
      if (bar == nullptr || s < 1 || s > static_cast<int>(bar->placements.size()) || !havedoc)
        return setmsg("UIDVAL");
      const zgridplacement& p = bar->placements[static_cast<size_t>(s - 1)];
      float x = 0, y = 0;
      const bool start = index == FUNC_BLKGRDST;
      if (!blkframepoint(start ? p.startx : p.endx, start ? p.starty : p.endy, &x, &y))
        return setmsg("UIDVAL");
      pushpoint(x, y);
      return;
    }
    default: break;
  }

  // Functions of a bar number g alone, or of g below a segment or copy s.
  const bool withsegment = index == FUNC_BLKGRDPOS || index == FUNC_BLKGRDSLEN ||
                           index == FUNC_BLKGRDBANG || index == FUNC_BLKGRDBRAD ||
                           index == FUNC_BLKGRDBID;
  if (!needreals(withsegment ? 2 : 1)) return;
  const int g = intat(withsegment ? 1 : 0);
  const zgridshape* bar = barat(grids, g);
  // BLKGRDLINE takes its number whether or not a text comes of it.
  if (index == FUNC_BLKGRDLINE) popcmdvalue();
  if (bar == nullptr) return setmsg("UIDVAL");
  const float scale = unitscale();
  if (!withsegment) {
    switch (index) {
      case FUNC_BLKGRDNREQ: realat(0) = static_cast<float>(bar->placements.size()); return;
      case FUNC_BLKGRDNUMB:
        realat(0) = bar->segments.empty() ? 0.0f : static_cast<float>(bar->segments.size() - 1);
        return;
      case FUNC_BLKGRDWID: realat(0) = bar->width; return;
      case FUNC_BLKGRDTLEN: {
        float total = 0;
        if (!havedoc || !gridbartotallength(grids, g, &total)) return setmsg("UIDVAL");
        realat(0) = total / scale;
        return;
      }
      case FUNC_BLKGRDLINE: {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "#GRDLINE %d", g);
        pushtext(text, n);
        return;
      }
      default: return;
    }
  }
  const int s = intat(0);
  const int segments = static_cast<int>(bar->segments.size());
  const zgridsegment* seg = s >= 1 && s <= segments ? &bar->segments[static_cast<size_t>(s - 1)] : nullptr;
  switch (index) {
    case FUNC_BLKGRDPOS: {
      float total = 0;
      if (!havedoc || !gridbarlengthupto(grids, g, s, &total)) return setmsg("UIDVAL");
      realat(0) = total / scale;
      return;
    }
    case FUNC_BLKGRDSLEN: {
      float length = 0;
      if (!havedoc || !gridbarlinelength(grids, g, s, &length)) return setmsg("UIDVAL");
      realat(0) = length / scale;
      return;
    }
    case FUNC_BLKGRDBANG:
    case FUNC_BLKGRDBRAD: {
      if (seg == nullptr || seg->turn < 0.005f) return setmsg("UIDVAL");
      if (index == FUNC_BLKGRDBANG) {
        const float a = seg->turn > kPi ? seg->turn - 2.0f * kPi : seg->turn;
        realat(0) = a / kDegToRad;
        return;
      }
      if (!havedoc) return setmsg("UIDVAL");
      realat(0) = seg->radius / scale;
      return;
    }
    default: {  // BLKGRDBID
      if (!havedoc || s < 1 || s > static_cast<int>(bar->placements.size())) return setmsg("UIDVAL");
      realat(0) = bar->placements[static_cast<size_t>(s - 1)].bar;
      return;
    }
  }
}

void classfunction(int index) {
  zblkclasscounts* counts = blankingclasscounts();
  clearmsg();
  zdoc_tag* doc = getcurdoc();
  if (index == FUNC_BLKCNCOUNT) {
    char name[kTextArgSize];
    if (!poptextstr(false, name)) return;
    int code = 0;
    float count = 0.0f;
    if (findblankingclass(doc, name, &code) && counts != nullptr) {
      for (int k = 0; k < counts->count; ++k)
        if (counts->codes[k] == code) count = static_cast<float>(counts->counts[k]);
    }
    pushreal(count);
    return;
  }
  if (!needreals(1)) return;
  const int n = intat(0);
  // BLKCNAME takes its number whether or not a name comes of it.
  if (index != FUNC_BLKCCOUNT) popcmdvalue();
  if (counts == nullptr || n < 1 || n > counts->count) return setmsg("UIDVAL");
  if (index == FUNC_BLKCCOUNT) {
    realat(0) = static_cast<float>(counts->counts[n - 1]);
    return;
  }
  char name[kTextArgSize];
  if (!blankingclassname(doc, counts->codes[n - 1], name, kTextArgSize - 1)) return setmsg("UIDVAL");
  pushtext(name, static_cast<int>(std::strlen(name)));
}

}  // namespace

void blankingfunction(int index) {
  switch (index) {
    case FUNC_BLKBRDSIZX:
    case FUNC_BLKBRDSIZY: return boardsize(index);
    case FUNC_BLKCCOUNT:
    case FUNC_BLKCNAME:
    case FUNC_BLKCNCOUNT: return classfunction(index);
    default: return gridfunction(index);
  }
}
