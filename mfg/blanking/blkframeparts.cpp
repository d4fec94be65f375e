// The parts placed against the blanker frame: grid queries, support bars,
// non-stop swords and photocells.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/chainpos.h"
#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/geom/striprays.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkvars.h"

namespace {

// Computes and places the parts that stand against the blanker frame: support bars, non-stop
// swords and photocells, plus a query for the nearest frame line. A parameter object is first
// filled by ReadParams from the frame's sections and the blanking variables; BuildComponent then
// turns a position into loose items, and IsValid tests such items against the frame or the parts
// already there. Create joins these steps and hands the items to placecomponent, which links them
// as a numbered sub-section and records it for undo. The position helpers work on the frame box
// read earlier, so ReadParams has to come first.
constexpr float kDegrees = 0.01745329f;

// Items that are no boundary (rule 99) keep their rule type.
void setrule(zitem* items, int16_t rule) {
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<zlineitem*>(i)->typecode != 99) {
      static_cast<zlineitem*>(i)->typecode = rule;
      setitembridges(nullptr, i);
    }
}

zitem* lineof(float x0, float y0, float x1, float y1) { return newlinexy(x0, y0, x1, y1); }

// The box is written only when the section exists; callers must test the result before using it.
bool boxof(zdoc_tag* doc, const char* path, zsize_tag* box) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return false;
  *box = s->extent;
  return true;
}

// Whether the items cross an item of one of the sections.
bool crossesany(zdoc_tag* doc, zitem* items, const char* const* paths, int count) {
  // The test needs a tree, and building one uses up its items, so a copy goes in and the caller
  // keeps its own list.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* tree = nullptr;
  treeadditems(doc, copy, 0, &tree);
  bool hit = false;
  // Sections that do not exist yet are skipped, so the first part of a kind has nothing of its own
  // kind to collide with.
  for (int k = 0; k < count && !hit && tree != nullptr; ++k)
    if (zitemtree* s = FindSectionByPath(doc, paths[k])) hit = treesintersect(tree, s);
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  return hit;
}

// The items (consumed) as the next component of the section, named by the
// part's name builder.
int placecomponent(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path, void (*namer)(int, char*),
                   zitem* items, unsigned int& num) {
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  if (tree == nullptr) return 1;
  zitemtree* parent = FindSectionByPath(doc, path);
  const int n = lastitemnum(parent) + 1;
  char name[kBlkTextSize];
  namer(n, name);
  // Checked before linking, while the tree can still be deleted whole. The name limit is ten
  // characters, so a name builder that yields more makes the placing fail.
  if (parent == nullptr || n > kMaxItemNumber || std::strlen(name) > 10) {
    ideletetree_impl(&tree);
    return 0;
  }
  addsectionnode(tree, name, n, parent);
  tree->header->classcode = 1000;
  tree->header->parentnode = parent;
  updateancestors(tree);
  // Recorded last, when number, class code and ancestors are in their final state.
  RecordNewSecForUndo(doc, view, hints, tree);
  num = static_cast<unsigned int>(n);
  return 1;
}

// Makes the document and view current for the length of a scope, so that the early returns in the
// Create methods cannot leave them set. The end of the scope sets none at all instead of the
// former pair, so nesting two of these would clear the outer one too soon.
struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

const char* const kJoggers[] = {":BLKFRAME:JGR", ":BLKLTOOL:JGR"};

}  // namespace

// ---------------------------------------------------------------- grid

void CIBlkGridParams::InitParams() {
  clearextent(&frame);
  valid = 0;
}

int CIBlkGridParams::ReadParams(zdoc_tag* doc) {
  InitParams();
  if (doc == nullptr) return 0;
  // The result of this method says no more than that a document was given; whether the frame box
  // can be used is told by valid, which also demands a width above zero.
  valid = GetBlankingFrameInnerDim(doc, &frame) == 1 && frame.xmax > frame.xmin ? 1 : 0;
  return 1;
}

int CIBlkGridParams::IsPtInsideFrame(zcoord_tag pt) {
  return PointInBox(pt.x, pt.y, frame.xmin, frame.xmax, frame.ymin, frame.ymax) ? 1 : 0;
}

int CIBlkGridParams::GetClosestPtOnFrameAtAng(zdoc_tag* doc, zcoord_tag pt, float angle, zcoord_tag& hit) {
  if (doc == nullptr) return 0;
  const bool grid = blkGridTtgrid(doc);
  char types[32];
  // The list names the rule types the ray may stop at; lines of type 242 count as targets only
  // when the grid setting is on.
  if (grid) std::snprintf(types, sizeof types, "%d,%d", 242, 239);
  else std::snprintf(types, sizeof types, "%d", 239);
  const char* path = ":BLKFRAME";
  zcoord_tag a{}, b{};
  const int ha = sectionrulerayangle(doc, path, 9, types, pt, angle * kDegrees, &a);
  // The second ray runs the opposite way, so the angle describes a whole line through the point.
  // From x 100 at angle 0, with hits at 500 and 20, the distances are 400 and 80 and the hit at 20
  // is taken. Equal distances also go to this second ray.
  const int hb = sectionrulerayangle(doc, path, 9, types, pt, (angle + 180) * kDegrees, &b);
  clearmsg();
  // Without a hit on either side the caller's point is left as it was.
  if (!ha && !hb) return 0;
  if (ha && !hb) hit = a;
  else if (!ha) hit = b;
  else hit = std::hypot(a.x - pt.x, a.y - pt.y) < std::hypot(b.x - pt.x, b.y - pt.y) ? a : b;
  return 1;
}

// ---------------------------------------------------------------- support bars

void CIBlkSBarParams::InitParams() {
  clearextent(&frame);
  // A negative width marks the parameters as not read.
  width = -1;
}

int CIBlkSBarParams::ReadParams(zdoc_tag* doc) {
  InitParams();
  if (doc == nullptr || !boxof(doc, ":BLKFRAME:FRAME:INNER", &frame)) return 0;
  width = blkSbarWid(doc);
  return 1;
}

zitem* CIBlkSBarParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr || !ParamsOK()) return nullptr;
  // Only the x of the transform counts, since the bar spans the inner frame from bottom to top. At
  // x 200 with a width of 30 the sides lie at 185 and 215.
  const float x = t.tx;
  zitem* items = makerectchain(x - width / 2, frame.ymin, x + width / 2, frame.ymax);
  setrule(items, 247);
  zitem* centre = lineof(x, frame.ymin, x, frame.ymax);
  // The centre line gets its rule before it is appended, because setrule walks the whole list and
  // would change the outline too.
  setrule(centre, 243);
  appenditem(&items, centre);
  return items;
}

int CIBlkSBarParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  // An empty list has nothing that could collide and passes.
  if (items == nullptr) return 1;
  zsize_tag inner, e;
  if (boxof(doc, ":BLKFRAME:FRAME:INNER", &inner)) {
    itemlistextent(items, &e);
    // The bar must reach both inner edges to within one unit. If the inner section is missing,
    // this check is left out and the crossing test alone decides.
    if (std::fabs(e.ymin - inner.ymin) > 1 || std::fabs(e.ymax - inner.ymax) > 1) return 0;
  }
  const char* const paths[] = {kJoggers[0], kJoggers[1], ":BLKFRAME:SBAR"};
  return crossesany(doc, items, paths, 3) ? 0 : 1;
}

int CIBlkSBarParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int created = 0;
  // The parent section must exist before placecomponent, which finds it by path and fails without
  // it.
  if (GetOrCreateSection(doc, ":BLKFRAME:SBAR", 0, &created) == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, 0, t);
  zitem* items = BuildComponent(doc, t);
  if (items == nullptr) return 0;
  return placecomponent(doc, view, hints, ":BLKFRAME:SBAR", blknamesupportbar, items, num);
}

zcoord_tag CIBlkSBarParams::PosPt(zcoord_tag pt, int midway, zcoord_tag other) {
  // The point is brought into the frame first and averaged afterwards. In a frame from 0 to 1000,
  // x 1200 becomes 1000, and midway to 400 gives 700. The other point is taken as it stands.
  zcoord_tag p{std::fmin(std::fmax(pt.x, frame.xmin), frame.xmax), std::fmin(std::fmax(pt.y, frame.ymin), frame.ymax)};
  if (midway) p = {(p.x + other.x) / 2, (p.y + other.y) / 2};
  return p;
}

zcoord_tag CIBlkSBarParams::RefPt() { return {(frame.xmin + frame.xmax) / 2, (frame.ymin + frame.ymax) / 2}; }

// ---------------------------------------------------------------- non-stop swords

CIBlkNSSParams::~CIBlkNSSParams() { ClearParams(); }

// Resets the fields without releasing design, so on an object that holds a loaded design
// ClearParams must be used instead, or the list is lost.
void CIBlkNSSParams::InitParams() {
  width = 0;
  prongs = 0;
  name[0] = '\0';
  design = nullptr;
  clearextent(&frame);
}

// Deletes the design list, which this object owns, before the pointer is reset. The destructor and
// ReadParams both go through here, so reading again does not leak the former design.
void CIBlkNSSParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

int CIBlkNSSParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  if (doc == nullptr || !boxof(doc, ":BLKFRAME:FRAME", &frame)) return 0;
  const int type = static_cast<int>(blkNssType(doc));
  const float comb = blkNssCtwid(doc);
  // One prong is a plain sword; only type 3 asks for more.
  prongs = 1;
  if (type == 1) {
    width = blkNssNar(doc);
  } else if (type == 2) {
    width = blkNssWide(doc);
  } else if (type == 3) {
    width = comb;
    const int n = static_cast<int>(blkNssCnprng(doc));
    // A count below one is stored as zero, not raised to one.
    prongs = n >= 1 ? static_cast<uint32_t>(n) : 0;
  } else {
    width = comb;
    char text[kBlkTextSize];
    blkNssNam(doc, text);
    std::snprintf(name, sizeof name, "%s", text);
    if (name[0] != '\0') {
      // If nothing is loaded, design stays null and BuildComponent draws a one-prong sword of the
      // comb width instead.
      design = loadtemplines(name);
      clearmsg();
    }
  }
  return 1;
}

zitem* CIBlkNSSParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr || !ParamsOK()) return nullptr;
  if (design != nullptr) {
    // The design stays with the object for the next sword, so a copy is moved. Unlike the drawn
    // sword, it follows both x and y of the transform.
    zitem* copy = icopyitemlist_impl(design, nullptr);
    setrule(copy, 240);
    const ztransform_tag move{t.tx, t.ty, 1, 0, 0, 1};
    return itransitemlist_impl(&move, copy);
  }
  const float x = t.tx;
  const float w = width;
  const float y0 = frame.ymin, y1 = frame.ymax;
  // Prongs and the gaps between them are equally wide, and n prongs have n - 1 gaps. A width of
  // 150 with 3 prongs gives 150 / 5 = 30 for each, and c, a third of it, is 10.
  const float e = w / (2.0f * prongs - 1);
  const float c = e / 3;
  zitem* items = nullptr;
  zitem* tail = nullptr;
  const auto add = [&](float ax, float ay, float bx, float by) { appenditemtail(lineof(ax, ay, bx, by), &items, &tail); };
  add(x - w / 2, y0, x + w / 2, y0);
  float px = x + w / 2, py = y0;
  // Prongs are drawn from right to left as one connected outline. With x 0, width 150 and 3
  // prongs, the right sides lie at 75, 15 and -45; the last left side is then at -75, where the
  // base line began.
  for (uint32_t k = 1; k <= prongs; ++k) {
    add(px, py, px, y1 - 50.8f);
    add(px, y1 - 50.8f, px - c, y1);
    add(px - c, y1, px - 2 * c, y1);
    add(px - 2 * c, y1, px - e, y1 - 50.8f);
    const bool last = k == prongs;
    // The last prong runs down to the base and closes the outline; the others stop at the floor of
    // the gap, which is why py is raised for the prongs that follow.
    add(px - e, y1 - 50.8f, px - e, last ? y0 : y0 + 50.8f);
    if (!last) {
      add(px - e, y0 + 50.8f, px - 2 * e, y0 + 50.8f);
      px -= 2 * e;
      py = y0 + 50.8f;
    }
  }
  setrule(items, 240);
  // Added after setrule, so the dimension's items keep the types they come with.
  AddPartDimension(doc, x, t.ty, 0, &items, 50);
  return items;
}

int CIBlkNSSParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  // Works on the lines alone, because the dimension that BuildComponent adds would enlarge the
  // extent and spoil the comparison with the frame. A list without lines is refused.
  zitem* lines = CopyLineItems(items);
  if (lines == nullptr) return 0;
  int ok = 1;
  zsize_tag f, e;
  itemlistextent(lines, &e);
  if (boxof(doc, ":BLKFRAME:FRAME", &f) && (std::fabs(e.ymin - f.ymin) > 1 || std::fabs(e.ymax - f.ymax) > 1)) ok = 0;
  const char* const swords[] = {":BLKFRAME:NSS"};
  if (ok && crossesany(doc, lines, swords, 1)) ok = 0;
  if (ok) {
    // The probe has only its extent filled in, so the joggers are tested against the sword's box,
    // while other swords are tested against its lines.
    zitemtree probe{};
    probe.extent = e;
    for (const char* j : kJoggers)
      if (OverlapsComponent(&probe, FindSectionByPath(doc, j), true)) ok = 0;
  }
  idelitemlist_impl(&lines);
  return ok;
}

int CIBlkNSSParams::PlaceDimension(zdoc_tag* doc, zitem* items) {
  return PlacePartDimension(doc, 0, -1, 50, false, items, 50, true) ? 1 : 0;
}

int CIBlkNSSParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag& pos, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int created = 0;
  if (GetOrCreateSection(doc, ":BLKFRAME:NSS", 0, &created) == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, 0, t);
  zitem* items = BuildComponent(doc, t);
  if (items == nullptr) return 0;
  // Here the check is part of creating. A refused sword's items are still owned by this method and
  // must be deleted before it returns.
  if (!IsValid(doc, items)) {
    idelitemlist_impl(&items);
    return 0;
  }
  return placecomponent(doc, view, hints, ":BLKFRAME:NSS", blknamesword, items, num);
}

bool CIBlkNSSParams::AcceptsSubsection(zdoc_tag* doc, zitemtree* sub) {
  zsize_tag f;
  // Only the upper edge is compared, again to within one unit.
  return sub != nullptr && boxof(doc, ":BLKFRAME:FRAME", &f) && std::fabs(sub->extent.ymax - f.ymax) <= 1;
}

zcoord_tag CIBlkNSSParams::RefPt() { return {(frame.xmin + frame.xmax) / 2, frame.ymin}; }
void CIBlkNSSParams::GetName(char (*out)[260]) {
  // Copies the whole buffer, not just the text, so the member must not grow beyond the 260
  // characters the caller provides.
  if (out != nullptr) std::memcpy(*out, name, sizeof name);
}
zcoord_tag CIBlkNSSParams::PosPt_Freehand(zcoord_tag pt) { return {pt.x, frame.ymin}; }
zcoord_tag CIBlkNSSParams::PosPt_Midway(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2, frame.ymin}; }
// Moves from the point towards the reference: with the reference at 500 and an offset of 40, x 700
// becomes 660 and x 300 becomes 340. A point level with the reference moves to the right.
zcoord_tag CIBlkNSSParams::PosPt_Offset(zcoord_tag pt, float offset, zcoord_tag ref) {
  return {pt.x > ref.x ? pt.x - offset : pt.x + offset, frame.ymin};
}
float CIBlkNSSParams::DetermineGapForRepeat(zdoc_tag*, zcoord_tag) { return 0; }

// ---------------------------------------------------------------- photocells

void CIPCellParams::InitParams() {
  // Stays 0 until ReadParams has got through all its lookups.
  valid = 0;
  lowest = highest = -1;
  base = 0;
  clearextent(&frame);
  width = -1;
}

int CIPCellParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  zsize_tag l;
  if (doc == nullptr || !GetLayoutSize(doc, &l) || !boxof(doc, ":BLKFRAME:FRAME", &frame)) return 0;
  base = l.ymin;
  lowest = blkPcellCmin(doc);
  // A limit below 0.005 counts as not set, and the layout's own edge takes its place.
  if (lowest < 0.005f) lowest = l.ymin;
  highest = blkPcellCmax(doc);
  if (highest < 0.005f) highest = l.ymax;
  width = blkPcellWid(doc);
  valid = 1;
  return 1;
}

zitem* CIPCellParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr) return nullptr;
  const float y = t.ty, w = width, x0 = frame.xmin, x1 = frame.xmax;
  const float u = 25.4f, h = 12.7f;
  zitem* items = nullptr;
  zitem* tail = nullptr;
  const auto push = [&](zitem* i) { appenditemtail(i, &items, &tail); };
  push(lineof(x0 - h, y - w / 2, x1 + h, y - w / 2));
  // The head's arcs by signed radius: the outer one turns back into the
  // beam to meet its centre line, the inner one bulges out shallowly.
  push(newchordarc(x1 + h + u, y - w / 2, x1 + h + u, y + w / 2, -(w + 0.005f) / 2));
  push(lineof(x1 + h, y + w / 2, x0 - h, y + w / 2));
  // 1.5 * u equals h + u, the x of the outer arc's ends. The line therefore starts w / 2 inside
  // them, where the arc turns deepest into the beam.
  push(lineof(x1 + 1.5f * u - w / 2, y, x1 + h, y));
  push(lineof(x1 + h, y + w / 4, x1 + u, y + w / 4));
  push(newchordarc(x1 + u, y + w / 4, x1 + u, y - w / 4, -(w / 2 + 0.005f)));
  push(lineof(x1 + u, y - w / 4, x1 + h, y - w / 4));
  setrule(items, 241);
  AddPartDimension(doc, x1 + 12.7f, y, 90, &items, 100);
  return items;
}

int CIPCellParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  // Photocells are tested for crossings only; their extent is not compared with the frame.
  const char* const paths[] = {kJoggers[0], kJoggers[1], ":BLKFRAME:PCELL"};
  return crossesany(doc, items, paths, 3) ? 0 : 1;
}

int CIPCellParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int created = 0;
  if (GetOrCreateSection(doc, ":BLKFRAME:PCELL", 0, &created) == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, 0, t);
  zitem* items = BuildComponent(doc, t);
  if (items == nullptr) return 0;
  return placecomponent(doc, view, hints, ":BLKFRAME:PCELL", blknamephotocell, items, num);
}

zcoord_tag CIPCellParams::PosPt(float height) {
  // A negative limit, as InitParams leaves it, switches that side of the clamp off. The height is
  // limited before base is added: with a lowest of 50 and a base of 10, a height of 20 becomes 50
  // and y is 60.
  if (lowest >= 0 && height < lowest) height = lowest;
  if (highest >= 0 && height > highest) height = highest;
  return {(frame.xmin + frame.xmax) / 2, base + height};
}

zcoord_tag CIPCellParams::RefPt() { return {(frame.xmin + frame.xmax) / 2, base}; }
