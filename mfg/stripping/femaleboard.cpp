// The female (lower) stripping board: its settings, its outline (the
// cornered board rectangle, or one that follows the die along its sides and
// top), the holes over the waste, the check whether the stored outline is up
// to date.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "core/geom/congruence.h"
#include "core/geom/mergechains.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/mfg/looptrees.h"
#include "korvid/context.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

namespace {

// Gives null when the document, its root or the section is missing; the message is cleared so that
// callers can treat absence as an ordinary answer.
zitemtree* pathof(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* n = findsection(doc, doc->rootsection, path);
  clearmsg();
  return n;
}

// The named variable wins over its fallback, and out is left alone when neither exists. With store
// set, a fallback value is copied under the first name before scaling, so variables stay in
// document units: with a unit scale of 25.4, a 2 is stored as 2 and returned as 50.8.
bool readmargin(zdoc_tag* doc, const char* name, const char* fallback, float* out, bool store) {
  bool found = false;
  float v = stripvars::real(doc, name, &found);
  if (!found) {
    v = stripvars::real(doc, fallback, &found);
    if (!found) return false;
    if (store) stripvars::putreal(doc, name, v);
  }
  *out = v * stripvars::unitscale(doc);
  return true;
}

// Existence decides, not the value, so a stored zero is used rather than replaced by the default.
float lengthordefault(zdoc_tag* doc, const char* name, const char* fallback) {
  return stripvars::exists(doc, name) ? stripvars::length(doc, name) : stripvars::length(doc, fallback);
}

void setoutlinerule(zitem* list, int16_t rule) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* l = asline(it);
    if (l->typecode == 99) continue;
    l->typecode = rule;
    l->pointage = 0;
    setitembridges(nullptr, it);
  }
}

// The rule-176 hole loops of the interior waste, overlapping ones merged.
std::vector<zitem*> holeloops(zdoc_tag* doc, const zlowerboardparams& p) {
  std::vector<zitem*> loops;
  zpathlist* regions = getwasteregions(doc, 2, -1.0f);
  clearmsg();
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    if (r->kind != WASTE_CLASSA) continue;
    zitem* boundary = regionitemscopy(r);
    if (boundary == nullptr) continue;
    zitem* hole = offsetchaincopy(p.holeoffset, 1, 1, boundary);
    clearmsg();
    idelitemlist_impl(&boundary);
    if (hole == nullptr) continue;
    setoutlinerule(hole, kRuleBoardHole);
    // The chain is closed before its area is measured. The area is compared without its sign, so
    // the direction of the loop does not matter, and slivers up to 0.005 are dropped.
    mergeandclose(&hole, 0.005f, 0);
    clearmsg();
    if (hole != nullptr && std::fabs(calcchainarea(hole)) > 0.005f) loops.push_back(hole);
    else idelitemlist_impl(&hole);
  }
  freepathlist(&regions);
  // Loops that cross are joined while a union gives a single loop.
  for (bool merged = true; merged;) {
    // Each join shortens the list by one and starts the scan again, since the larger loop may now
    // meet one it missed before. If A crosses B and B crosses C, the first pass joins A and B in
    // A's slot and the next takes in C. The first pass that joins nothing ends the work.
    merged = false;
    for (size_t i = 0; i < loops.size() && !merged; ++i)
      for (size_t j = i + 1; j < loops.size() && !merged; ++j) {
        zsize_tag a{}, b{};
        itemlistextent(loops[i], &a);
        itemlistextent(loops[j], &b);
        if (!extentsoverlap(&a, &b)) continue;
        zitem* second = icopyitemlist_impl(loops[j], nullptr);
        zholesec* result = nullptr;
        combineloops(loops[i], nullptr, second, nullptr, 3, &result);
        clearmsg();
        // Overlapping extents do not prove that the loops cross; a union that is not a single loop
        // leaves both in the list.
        if (result != nullptr && countloops(result) == 1) {
          zitem* joined = loopstoitems(result);
          if (joined != nullptr) {
            setoutlinerule(joined, kRuleBoardHole);
            idelitemlist_impl(&loops[i]);
            idelitemlist_impl(&loops[j]);
            loops[i] = joined;
            loops.erase(loops.begin() + static_cast<long>(j));
            merged = true;
            continue;
          }
        } else if (result != nullptr) {
          deletelooplist(&result);
        }
        idelitemlist_impl(&second);
      }
  }
  return loops;
}

}  // namespace

// Clears p, then fills it, and returns 0 as soon as a margin has neither a value nor a default,
// leaving the later fields zero. Margins and the carrier worksheet are written to the document
// with store set only, so callers that must not change it pass false.
int getlowerboardparams(zdoc_tag* doc, zlowerboardparams* p, bool store) {
  std::memset(p, 0, sizeof *p);
  p->stripsides = stripvars::real(doc, "FSTR.WTYP.SIDES") >= 1.0f ? 1 : 0;
  p->stripback = stripvars::real(doc, "FSTR.WTYP.BACK") >= 1.0f ? 1 : 0;
  p->holeoffset = stripvars::length(doc, "FSTR.IOFF");
  p->boardoffset = stripvars::length(doc, "FSTR.OFF");
  p->baroffset = stripvars::exists(doc, "FSTR.BAROFF") ? stripvars::length(doc, "FSTR.BAROFF") : p->boardoffset;
  if (!readmargin(doc, "FSTR.WOOD.X1", "FSTR.WOOD.DEF.X1", &p->leftmargin, store)) return 0;
  if (!readmargin(doc, "FSTR.WOOD.X2", "FSTR.WOOD.DEF.X2", &p->rightmargin, store)) return 0;
  if (!readmargin(doc, "FSTR.WOOD.Y2", "FSTR.WOOD.DEF.Y2", &p->topmargin, store)) return 0;
  p->markxoffset = stripvars::length(doc, "FSTR.WOOD.XOFF");
  p->markyoffset = stripvars::length(doc, "FSTR.WOOD.YOFF");
  p->sizetype = stripvars::rounded(doc, "FSTR.WOOD.SUGG");
  p->positiontype = stripvars::rounded(doc, "FSTR.WOOD.POSTYP");
  p->cornerkind = stripvars::rounded(doc, "FSTR.WOOD.CRAD");
  p->cornersize = stripvars::length(doc, "FSTR.WOOD.VCRAD");
  readboardmarkparams(doc, "FSTR.WOOD.", &p->mark);
  if (stripvars::real(doc, "FSTR.MKSEP") >= 1.0f) stripvars::text(doc, "FSTR.LSBS$", p->separatorws, 260);
  p->tabmode = stripvars::whole(doc, "FSTR.MKTAB");
  p->tabwidth = stripvars::length(doc, "FSTR.TABW");
  bool found = false;
  p->carrypointage = stripvars::real(doc, "FSTR.CARRY.PNT", &found);
  // A missing pointage means 2, while a stored zero is kept.
  if (!found) p->carrypointage = 2.0f;
  p->carrydirection = stripvars::whole(doc, "FSTR.CARRY.DIR");
  p->carrylengthtype = stripvars::whole(doc, "FSTR.CARRY.LENTYP");
  p->carryextension = stripvars::length(doc, "FSTR.CARRY.EXT");
  p->carryminimum = stripvars::length(doc, "FSTR.CARRY.MIN");
  p->carryflap = stripvars::length(doc, "FSTR.CARRY.FLAP");
  p->carryblend = stripvars::length(doc, "FSTR.CARRY.BLEND");
  p->carryround = stripvars::length(doc, "FSTR.CARRY.ROUND");
  if (stripvars::real(doc, "FSTR.CARRY.USEWS") >= 1.0f) {
    stripvars::text(doc, "FSTR.CARRY.ENDWS$", p->carryendws, 260);
    if (store) addcarrierws(doc, p->carryendws);
  }
  p->carrydieside = stripvars::whole(doc, "FSTR.CARRY.DIESD");
  return 1;
}

// The board rectangle of the size type; false for a size type the board has
// no rectangle for.
bool lowerboardrect(zdoc_tag* doc, const zitem* die, zlowerboardparams* p) {
  zcoord_tag ref{};
  getReferencePt(doc, &ref);
  // The lower edge comes from the reference point for size type 3 too, where the die extent and
  // the margins give just the other three sides.
  p->ymin = ref.y + p->markyoffset;
  if (p->sizetype > 3) return false;
  if (p->sizetype == 3) {
    zsize_tag e{};
    itemlistextent(die, &e);
    // Position type 1 makes the board cover the strip rules as well as the die; the union is
    // gathered in e, and an empty strip extent is left out of it.
    if (p->positiontype == 1) {
      zitem* strip = collectdieitems(doc, "93", nullptr);
      zsize_tag s{};
      itemlistextent(strip, &s);
      if (!isextentempty(&s)) unionextent(&s, &e);
      idelitemlist_impl(&strip);
    }
    p->xmin = e.xmin - p->leftmargin;
    p->xmax = e.xmax + p->rightmargin;
    p->ymax = e.ymax + p->topmargin;
    return p->xmax - p->xmin > 0.005f && p->ymax - p->ymin > 0.005f;
  }
  float w = 0.0f;
  float h = 0.0f;
  if (p->sizetype == 1) {
    w = stripvars::length(doc, "DPRS.LMAXW");
    h = stripvars::length(doc, "DPRS.LMAXH");
  } else {
    w = lengthordefault(doc, "FSTR.WOOD.XD", "FSTR.WOOD.DEF.XD");
    h = lengthordefault(doc, "FSTR.WOOD.YD", "FSTR.WOOD.DEF.YD");
  }
  // The board is centred on the reference point across and grows upwards from ymin: with the
  // reference at (100, 50), a y offset of 10 and a board of 400 by 300, x runs from -100 to 300
  // and y from 60 to 360.
  p->xmin = ref.x - w * 0.5f;
  p->xmax = ref.x + w * 0.5f;
  p->ymax = p->ymin + h;
  // A board without width or height (its size variables missing) is no
  // board: it is refused like an unknown size type.
  return w > 0.005f && h > 0.005f;
}

// Returns -1 without die lines, -4 for missing margins or an unusable rectangle, -2 when sides or
// back should follow strip rules that are not there, and -3 without the target section. On success
// the caller owns outline, and p holds the rectangle whose size makelowerboard stores.
int buildloweroutline(zdoc_tag* doc, zlowerboardparams* p, zitem** outline, zboardtops* tops, bool store) {
  *outline = nullptr;
  if (tops != nullptr) tops->valid = false;
  zitem* die = collectdieitems(doc, "1", nullptr);
  if (die == nullptr) return -1;
  if (getlowerboardparams(doc, p, store) == 0) {
    idelitemlist_impl(&die);
    return -4;
  }
  zitem* strip = nullptr;
  if (p->stripsides != 0 || p->stripback != 0) {
    strip = collectdieitems(doc, "93", nullptr);
    if (strip == nullptr) {
      idelitemlist_impl(&die);
      return -2;
    }
  }
  int result = 1;
  if (pathof(doc, ":FSTRIP:STRIPOUT:DIE") == nullptr) result = -3;
  else if (!lowerboardrect(doc, die, p)) result = -4;
  if (result == 1) {
    if (p->stripsides == 0 && p->stripback == 0)
      *outline = makecorneredrect(p->xmin, p->ymin, p->xmax, p->ymax, p->cornerkind, p->cornersize);
    else
      result = followingoutline(doc, die, strip, p, outline, tops);
  }
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  return result;
}

// The refusals come before the undo step is opened, so a refused call stores no settings and
// leaves the sections as they were. With callerundo set, the caller must have opened the step
// already.
int makelowerboard(zdoc_tag* doc, bool callerundo, bool makeholes, bool makeoutline) {
  zlowerboardparams p{};
  zitem* outline = nullptr;
  zboardtops tops{};
  int result = 1;
  if (makeoutline) {
    result = buildloweroutline(doc, &p, &outline, &tops, false);
  } else {
    // Without an outline the same conditions are tested in the same order as in buildloweroutline,
    // so the codes agree; p then holds settings only and its rectangle stays zero.
    zitem* die = collectdieitems(doc, "1", nullptr);
    if (die == nullptr) return -1;
    idelitemlist_impl(&die);
    if (getlowerboardparams(doc, &p, false) == 0) return -4;
    // A board that follows the die needs its strip rules whatever is built.
    if (p.stripsides != 0 || p.stripback != 0) {
      zitem* strip = collectdieitems(doc, "93", nullptr);
      if (strip == nullptr) return -2;
      idelitemlist_impl(&strip);
    }
    if (pathof(doc, ":FSTRIP:STRIPOUT:DIE") == nullptr) return -3;
  }
  if (result < 0) return result;
  if (makeholes && pathof(doc, ":FSTRIP:STRIPIN") == nullptr) {
    idelitemlist_impl(&outline);
    return -12;
  }
  if (!callerundo) openundostep(doc);
  // The margins read from their defaults are kept from now on.
  zlowerboardparams stored{};
  // The settings are read a second time just for the writing that store allows, now that the undo
  // step is open; the work below goes on with p.
  getlowerboardparams(doc, &stored, true);
  if (outline != nullptr) {
    const float unit = stripvars::unitscale(doc);
    // Variables are held in document units, so lengths are divided by the scale that reading
    // multiplies by: 508 at a scale of 25.4 is stored as 20.
    stripvars::putreal(doc, "FSTR.WOOD.XD", (p.xmax - p.xmin) / unit);
    stripvars::putreal(doc, "FSTR.WOOD.YD", (p.ymax - p.ymin) / unit);
    stripvars::putreal(doc, "FSTR.WOOD.LEDGE", p.ymin / unit);
    setoutlinerule(outline, kRuleBoardFixed);
    putboardoutline(doc, outline, pathof(doc, ":FSTRIP:STRIPOUT:DIE"));
    addboardmark(doc, 1, p.markxoffset, p.markyoffset, &p.mark);
    if (p.stripback != 0 && p.stripsides != 0 && tops.valid) addboardtabs(doc, &p, &tops.left, &tops.right);
  }
  if (makeholes) {
    zitemtree* holes = pathof(doc, ":FSTRIP:STRIPIN");
    // The old holes are saved before they are cleared, so that undo can bring them back;
    // undorecordnode records the section once the new ones are in.
    undosavesection(doc, holes);
    freetreenode(holes);
    std::vector<zitem*> loops = holeloops(doc, p);
    // Numbers go up in tens and the name follows from the number. With the floor of 90 the first
    // hole of an empty section gets 100 and H1, the next 110 and H2.
    int number = std::max(lastitemnum(holes), 90);
    for (zitem* loop : loops) {
      number += 10;
      // Past the limit number keeps growing, so this loop and those after it are freed instead of
      // inserted.
      if (number > 32760) {
        idelitemlist_impl(&loop);
        continue;
      }
      char name[16];
      std::snprintf(name, sizeof name, "H%d", (number - 90) / 10);
      zitemtree* h = addboardsection(holes, name, number);
      insertitems(doc, loop, h, 29900);
      clearmsg();
      applyboardtacks(doc, h, true);
    }
    undorecordnode(doc, holes);
  }
  makecarriers(doc, nullptr, makeholes ? pathof(doc, ":FSTRIP:STRIPIN") : nullptr, makeoutline, &p);
  clearmsg();
  return result;
}

int MakeLowerBoard(zdoc_tag* doc, zview_tag* view, int makeHoles, int makeOutline) {
  if (doc == nullptr) return -3;
  isetcurrdocview(doc, view);
  // The edit level is read before the build and put back afterwards, on failure as well as
  // success.
  const int level = getboardeditlevel(doc, view);
  const int result = makelowerboard(doc, false, makeHoles != 0, makeOutline != 0);
  setboardeditlevel(level);
  clearmsg();
  return result;
}

namespace {

// The outline as a rebuild stores it: with the board mark cut into it or
// grown onto it. The mark is applied to a scratch board so that the
// document does not change.
zitem* withboardmark(zdoc_tag* doc, const zlowerboardparams& p, zitem* outline) {
  // Other mark kinds without a worksheet need no scratch board, and the list goes back as it came.
  if (outline == nullptr || (p.mark.kind != 2 && p.mark.kind != 3 && p.mark.worksheet[0] == '\0')) return outline;
  auto* scratch = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (scratch == nullptr) return outline;
  zdoc_tag* current = getcurdoc();
  initdoc(scratch);
  scratch->loaded = 1;
  scratch->unitscale = doc->unitscale;
  scratch->rootsection = newnamedtreenode("");
  zitemtree* edge = addboardsection(addboardsection(addboardsection(scratch->rootsection, "FSTRIP", 100), "STRIPOUT", 100),
                                    "DIE", 100);
  zitemtree* fixed = edge != nullptr ? addboardsection(edge, "FIXED", 100) : nullptr;
  if (fixed != nullptr) {
    insertitems(scratch, outline, fixed, 29900);
    // The scratch section now holds the lines, so the pointer is dropped; the marked outline is
    // read back before freedoc takes the section away.
    outline = nullptr;
    clearmsg();
    addboardmarkto(scratch, doc, 1, p.markxoffset, p.markyoffset, &p.mark);
    clearmsg();
    outline = sectiontreelines(fixed);
  }
  freedoc(scratch);
  std::free(scratch);
  setcurdoc(current);
  clearmsg();
  return outline;
}

}  // namespace

// Returns 2 when the stored outline is missing or differs, the builder's own result when it
// matches, and a negative code when no outline can be built.
int MakeLowerBoardCheck(zdoc_tag* doc, zview_tag* view) {
  (void)view;
  zitemtree* stripout = pathof(doc, ":FSTRIP:STRIPOUT");
  if (stripout == nullptr) return -3;
  // The outline a rebuild would store, against the stored one; nothing in
  // the document changes.
  zlowerboardparams p{};
  zitem* outline = nullptr;
  const int result = buildloweroutline(doc, &p, &outline, nullptr, false);
  clearmsg();
  if (result < 0) return result;
  // Rule type first, then the mark, in the order makelowerboard uses, so that the outline compares
  // like with like.
  setoutlinerule(outline, kRuleBoardFixed);
  outline = withboardmark(doc, p, outline);
  zitem* stored = sectiontreelines(pathof(doc, ":FSTRIP:STRIPOUT:DIE:FIXED"));
  // Matching runs both ways so that a line found in just one of the lists, whichever it is, counts
  // as a difference.
  const bool same = stored != nullptr && listsmatch(outline, &identitytrans, 0.02f, stored) &&
                    listsmatch(stored, &identitytrans, 0.02f, outline);
  clearmsg();
  idelitemlist_impl(&stored);
  idelitemlist_impl(&outline);
  return same ? result : 2;
}
