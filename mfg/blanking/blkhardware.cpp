// Library hardware and joggers: a design read from a file, placed by a
// position and an angle, its items sorted by rule type into the frame and
// the three tools, each placed part a component section.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/striprays.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/blanking.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

namespace {

// Degrees to radians: the placing angles here are in degrees, while the cos, sin and atan2 calls
// work in radians.
constexpr float kDegrees = 0.01745329f;

// The hardware sections of the four tool layers, as their name builder
// gives them.
struct hardwaresections {
  // Each entry of list points into this object's own paths array, so a copied object would still
  // point at the buffers of the one it was copied from. The order is fixed: 0 frame, 1 lower tool,
  // 2 upper tool, 3 pusher, and code below reaches the tools as index k + 1.
  hardwaresections() {
    const char* const layers[] = {":BLKFRAME", ":BLKLTOOL", ":BLKUTOOL", ":BLKPUSHER"};
    for (int k = 0; k < 4; ++k) {
      blknamehardwaresection(layers[k], paths[k]);
      list[k] = paths[k];
    }
  }
  char paths[4][kBlkTextSize];
  const char* list[4];
};
const hardwaresections kHardware;
const char* const* const kHwareSections = kHardware.list;
// Rule types whose items leave a part for the lower tool. The order matters too, because
// extractrules gathers the items rule by rule in array order.
const int16_t kLowerRules[] = {227, 230, 229, 228};
const int16_t kPusherRules[] = {236, 235, 238, 237};

zcoord_tag unitat(float degrees) { return {std::cos(degrees * kDegrees), std::sin(degrees * kDegrees)}; }

// The projection of p on the line through q at the angle in degrees.
zcoord_tag projectonline(zcoord_tag p, zcoord_tag q, float degrees) {
  // The signed distance s along the unit vector gives the foot of the perpendicular. With q at (0,
  // 0), an angle of 0 and p at (3, 4), s is 3 and the result is (3, 0).
  const zcoord_tag u = unitat(degrees);
  const float s = (p.x - q.x) * u.x + (p.y - q.y) * u.y;
  return {q.x + s * u.x, q.y + s * u.y};
}

}  // namespace

// ---------------------------------------------------------------- shared placing helpers

namespace blkplacing {

void setrule(zitem* items, int16_t rule) {
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      static_cast<zlineitem*>(i)->typecode = rule;
      setitembridges(nullptr, i);
    }
}

// Moves the matching items out of the caller's list and returns them joined in the order of the
// rules array. What stays in *items is the remainder, null once everything has been taken, which
// Create relies on to see that the frame got nothing. The caller owns both lists.
zitem* extractrules(zitem** items, const int16_t* rules, int count) {
  zitem* out = nullptr;
  for (int k = 0; k < count; ++k)
    if (zitem* got = extractitemsbyrule(rules[k], items)) iappitemlist_impl(got, &out);
  return out;
}

// The description is the preferred key and the name is used when it is empty. With no document or
// with both texts empty the result is 0, and both Create methods refuse to place a part on a code
// of 0 or less.
int componentcode(zdoc_tag* doc, const char* name, const char* description) {
  const char* use = description[0] != '\0' ? description : name;
  if (doc == nullptr || use[0] == '\0') return 0;
  const int code = blankingclasscode(doc, use);
  clearmsg();
  return code;
}

// The namer gets a full kBlkTextSize buffer because it is told no size. Whether the name is short
// enough for a section is checked later, in insertnamedas.
zitemtree* insertnamed(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent,
                       void (*namer)(int, char*), int number, zitem* items, int code) {
  char name[kBlkTextSize];
  namer(number, name);
  return insertnamedas(doc, view, hints, parent, name, number, items, code);
}

zitemtree* insertnamed(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent, const char* prefix,
                       int number, zitem* items, int code) {
  // Prefix and number are joined, so "AB" and 12 give "AB12". A long prefix is cut to this buffer
  // and then still refused by the limit of 10 characters in insertnamedas.
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", prefix, number);
  return insertnamedas(doc, view, hints, parent, name, number, items, code);
}

// Takes over the items whatever the outcome: they go into the new section, or are freed when the
// parent, number or name is refused. Callers must not use or free the list afterwards. A null list
// is not an error but yields an empty board section with the same name, number and code.
zitemtree* insertnamedas(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent, const char* name,
                         int number, zitem* items, int code) {
  const size_t len = std::strlen(name);
  // Numbers run from 1 to kMaxItemNumber and names from 1 to 10 characters, the width that
  // SubsectionAt also reads from a section header.
  if (parent == nullptr || number <= 0 || number > kMaxItemNumber || len == 0 || len > 10) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  zitemtree* tree = nullptr;
  if (items != nullptr) {
    treeadditems(doc, items, 0, &tree);
    if (tree != nullptr) {
      addsectionnode(tree, name, number, parent);
      tree->header->classcode = static_cast<int16_t>(code);
      // The parent link is set before updateancestors is called on the node, so keep this order.
      tree->header->parentnode = parent;
      updateancestors(tree);
    }
  } else {
    tree = addboardsection(parent, name, number, static_cast<int16_t>(code));
  }
  clearmsg();
  // The undo record needs the finished section, so it comes after name, number, code and parent
  // are in place, and is skipped when no section was made.
  if (tree != nullptr) RecordNewSecForUndo(doc, view, hints, tree);
  return tree;
}

// Builds a temporary tree from a copy, since the tree takes over the items it is given and the
// caller keeps its own. Paths are tried in order until the first hit, and a section that does not
// exist counts as not crossed. An empty list crosses nothing.
bool crossesanysection(zdoc_tag* doc, const zitem* items, const char* const* paths, int count) {
  if (items == nullptr) return false;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* tree = nullptr;
  treeadditems(doc, copy, 0, &tree);
  bool hit = false;
  for (int k = 0; k < count && !hit && tree != nullptr; ++k)
    if (zitemtree* s = FindSectionByPath(doc, paths[k])) hit = treesintersect(tree, s);
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  return hit;
}

// The list returned is a copy that the caller must free, while the items found through the tree
// stay with the tree. Null means no tree or nothing to copy.
zitem* treelinecopies(zitemtree* tree) {
  if (tree == nullptr) return nullptr;
  zitem* own = nullptr;
  gettreeitems(tree, &own);
  return CopyLineItems(own);
}

// Returns the nearest point on the outline and sets angle to the direction of the edge there, in
// degrees. The direction starts as (1, 0), which stands for an angle of 0.
zcoord_tag clingpoint(const zitem* items, zcoord_tag pt, float& angle) {
  zcoord_tag n = pt;
  float position = 0;
  nearestlinepos(items, pt, &n, &position);
  zcoord_tag d{1, 0};
  edgedirectionat(n, false, items, &d);
  angle = std::atan2(d.y, d.x) / kDegrees;
  // A chain with negative area runs the other way round, so its edge direction is turned about. An
  // edge pointing along (0, 1) gives 90 normally and 270 on such a chain, which lets PosPt_Cling
  // put its offset on a consistent side.
  if (calcchainarea(items) < -0.005f) angle += 180;
  return n;
}

void readtext(bool (*reader)(zdoc_tag*, char*), zdoc_tag* doc, char* out, size_t size) {
  // The reader takes no size, so it writes into a buffer of full text size first. The snprintf
  // then cuts the text to the caller's field and terminates it.
  char text[kBlkTextSize];
  reader(doc, text);
  std::snprintf(out, size, "%s", text);
}

}  // namespace blkplacing

using namespace blkplacing;

// best is both limit and result: a subsection replaces it only when strictly closer, so the first
// of equals wins and the caller must set a starting value. On return it holds the distance of the
// section found, with 0 meaning that pt lies inside it.
zitemtree* NearestSubsection(zitemtree* section, zcoord_tag pt, float tolerance, float& best) {
  if (section == nullptr) return nullptr;
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* sub) {
    if (sub->kind == TREE_LEAF || sub->header == nullptr) return;
    // Inside counts before near: a point well inside lies at distance 0
    // however close the tolerance brings the edge.
    int16_t where = pointinloop(&pt, sub, 0.005f);
    // The second test widens the edge band to the caller's tolerance. A result of 1 is inside, 0
    // is on or near the edge, and other values drop the subsection.
    if (where != 1) where = pointinloop(&pt, sub, tolerance);
    float d = 0;
    if (where == 0) {
      zitem* lines = treelinecopies(sub);
      zcoord_tag n = pt;
      float position = 0;
      if (lines != nullptr) nearestlinepos(lines, pt, &n, &position);
      idelitemlist_impl(&lines);
      // A near hit is held to at least 0.01 so that it cannot tie with an inside hit at 0. With pt
      // exactly on the edge of one section and inside another, 0.01 loses to 0 in either order.
      d = std::fmax(std::hypot(n.x - pt.x, n.y - pt.y), 0.01f);
    } else if (where != 1) {
      return;
    }
    if (d < best) {
      best = d;
      found = sub;
    }
  });
  clearmsg();
  return found;
}

// ---------------------------------------------------------------- hardware

void CIBlkHWareParams::InitParams() {
  // Resets the fields without freeing the design, so on an object that holds one ClearParams must
  // be used, or the list is lost.
  name[0] = '\0';
  description[0] = '\0';
  design = nullptr;
}

void CIBlkHWareParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

int CIBlkHWareParams::ReadParams(zdoc_tag* doc) {
  // Old values go first, so a failed read leaves no design from an earlier one. The result is 1
  // only when a design was loaded; name and description may be filled even when it is 0.
  ClearParams();
  if (doc == nullptr) return 0;
  readtext(blkHwareNam, doc, name, sizeof name);
  readtext(blkHwareDes, doc, description, sizeof description);
  if (name[0] != '\0') design = loadtemplines(name);
  clearmsg();
  return design != nullptr ? 1 : 0;
}

zitem* CIBlkHWareParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr || design == nullptr) return nullptr;
  // The transform is applied to a copy, so the stored design keeps its own coordinates and can be
  // placed again at another position. The caller owns the result.
  zitem* copy = icopyitemlist_impl(design, nullptr);
  return itransitemlist_impl(&t, copy);
}

// Returns 1 when the part may stand where it is. Without items only the parameters are judged.
int CIBlkHWareParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr || !ParamsOK()) return 0;
  if (items == nullptr) return 1;
  zitem* lines = CopyLineItems(items);
  // Lines of these types do not count as collisions. Type 247 is the one Create gives the cross
  // that marks a part with nothing on the frame.
  for (const int16_t skip : {int16_t(247), int16_t(0), int16_t(207)}) delitemsoftype(skip, &lines);
  const bool crosses = crossesanysection(doc, lines, kHwareSections, 4);
  idelitemlist_impl(&lines);
  return crosses ? 0 : 1;
}

// Places one part and reports its number in num, which stays 0 on failure. The sections and the
// component code are settled before any items are built, so these early returns have no list to
// free.
int CIBlkHWareParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle,
                             int withdim, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  zitemtree* sections[4];
  for (int k = 0; k < 4; ++k) {
    int created = 0;
    sections[k] = GetOrCreateSection(doc, kHwareSections[k], 0, &created);
    if (sections[k] == nullptr) return 0;
  }
  // A part the component table cannot name is not placed: it could never
  // be told apart from the other parts again.
  const int code = componentcode(doc, name, description);
  if (code <= 0) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  zitem* items = BuildComponent(doc, t);
  if (items == nullptr) return 0;
  // The dimension is positioned only when one was really added to the items.
  if (withdim && AddPartDimension(doc, pos.x, pos.y, angle, &items, 100))
    PlacePartDimension(doc, 245, 244, 100, false, items, 100, false);
  const int16_t upperRules[] = {233, 231, 234, 232};
  // The three extractions empty the list step by step, and what no tool rule claims is left in
  // items for the frame.
  zitem* upper = extractrules(&items, upperRules, 4);
  zitem* lower = extractrules(&items, kLowerRules, 4);
  zitem* pusher = extractrules(&items, kPusherRules, 4);
  // The number comes from the frame section alone and is used for the tool sections as well. If
  // the last frame entry is 4, the frame part and its tool parts all get 5 and can be matched by
  // number.
  const int n = lastitemnum(FindSectionByPath(doc, kHwareSections[0])) + 1;
  // When the tools took everything, a cross of 4 by 4 units centred on pos stands in, so the frame
  // entry that carries the component code still has items showing the place.
  if (items == nullptr) {
    zitem* a = newlinexy(pos.x - 2, pos.y, pos.x + 2, pos.y);
    zitem* b = newlinexy(pos.x, pos.y + 2, pos.x, pos.y - 2);
    a->next = b;
    setrule(a, 247);
    items = a;
  }
  insertnamed(doc, view, hints, FindSectionByPath(doc, kHwareSections[0]), blknamehardware, n, items, code);
  // The order must follow kHwareSections from index 1: lower, upper, pusher. Swapping two entries
  // would put items on the wrong tool.
  zitem* groups[] = {lower, upper, pusher};
  // Tool parts get the fixed code 1000, and the component code goes on the frame part alone. A
  // tool without items gets no entry.
  for (int k = 0; k < 3; ++k)
    if (groups[k] != nullptr)
      insertnamed(doc, view, hints, FindSectionByPath(doc, kHwareSections[k + 1]), blknamehardware, n, groups[k], 1000);
  num = static_cast<unsigned int>(n);
  return 1;
}

// Slides pt onto the line through ref at the given angle, so a part keeps its alignment with the
// reference.
zcoord_tag CIBlkHWareParams::PosPt(zcoord_tag pt, float angle, zcoord_tag ref) { return projectonline(pt, ref, angle); }

int CIBlkHWareParams::MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints,
                                                   char (*comp)[551], char (*source)[551], char (*target)[551],
                                                   char (*format)[10]) {
  if (doc == nullptr) return 0;
  // The tool sections must exist before copies are placed: PlaceSubsectionCopy looks them up by
  // path, and insertnamedas frees the items when the parent is null. Index 0, the frame, is not
  // created here.
  for (int k = 1; k < 4; ++k) {
    int created = 0;
    if (GetOrCreateSection(doc, kHwareSections[k], 0, &created) == nullptr) return 0;
  }
  return CIWspParams::MakeComponentOutOfEachSubsec(doc, view, hints, comp, source, target, format);
}

// Takes over the items: tool rules go to the three tool sections, the rest to target, all under
// one name and number. The result tells whether the target entry was made.
bool CIBlkHWareParams::PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items,
                                           const char* target, const char* format, int16_t code) {
  zitemtree* tgt = FindSectionByPath(doc, target);
  const int n = lastitemnum(tgt) + 1;
  char name[32];
  // snprintf returns the length the whole name needs, so a name too long for the buffer is caught
  // by the same test as one over 10 characters. A format of "H%d" with n at 12 gives a length of
  // 3.
  const int len = std::snprintf(name, sizeof name, format, n);
  if (tgt == nullptr || len <= 0 || len > 10 || n > kMaxItemNumber) {
    idelitemlist_impl(&items);
    return false;
  }
  const int16_t upperRules[] = {231, 234, 233, 232};
  const int16_t pusherRules[] = {235, 236, 238, 237};
  // The extractions run from left to right, as a braced list guarantees, and their order matches
  // the section index k + 1 used below.
  zitem* groups[] = {extractrules(&items, kLowerRules, 4), extractrules(&items, upperRules, 4),
                     extractrules(&items, pusherRules, 4)};
  for (int k = 0; k < 3; ++k)
    if (groups[k] != nullptr)
      insertnamedas(doc, view, hints, FindSectionByPath(doc, kHwareSections[k + 1]), name, n, groups[k], 1000);
  // This comes last because items now holds just the remainder. If the tools took everything,
  // target still gets an empty section with the number.
  return insertnamedas(doc, view, hints, FindSectionByPath(doc, target), name, n, items, code) != nullptr;
}

// ---------------------------------------------------------------- joggers

void CIBlkJoggerParams::InitParams() {
  // Drops the design pointer without freeing it, as for hardware. Both boxes start empty, which
  // DetermineGapForRepeat tests for.
  name[0] = '\0';
  description[0] = '\0';
  design = nullptr;
  pointoffset = 0;
  clearextent(&designbox);
  clearextent(&layoutbox);
}

void CIBlkJoggerParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

int CIBlkJoggerParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  if (doc == nullptr) return 0;
  readtext(blkJgrNam, doc, name, sizeof name);
  readtext(blkJgrDes, doc, description, sizeof description);
  // A layout that cannot be measured leaves an empty box and does not stop the read.
  if (!GetLayoutSize(doc, &layoutbox)) clearextent(&layoutbox);
  if (name[0] != '\0') design = loadtemplines(name);
  clearmsg();
  // The box is taken from the design before any transform, so its x and y ranges are in the
  // jogger's own axes. The guide lines and the PosPt methods depend on that.
  if (design != nullptr) itemlistextent(design, &designbox);
  return design != nullptr ? 1 : 0;
}

// Shared by the final part and the drag lines. Without guides it returns the moved design alone,
// and angle and pos play no part. With guides it adds two lines towards the inner frame and a
// dimension. The caller owns the result.
zitem* CIBlkJoggerParams::JoggerItems(zdoc_tag* doc, ztransform_tag t, bool guides, float angle, zcoord_tag pos) {
  if (doc == nullptr || design == nullptr) return nullptr;
  zitem* items = itransitemlist_impl(&t, icopyitemlist_impl(design, nullptr));
  if (!guides) return items;
  const char* inner = ":BLKFRAME:FRAME:INNER";
  zcoord_tag hit{};
  // The ray leaves pos at a right angle to the jogger's x axis, towards its negative y side: at an
  // angle of 0 it points straight down.
  const bool hits = sectionrulerayangle(doc, inner, static_cast<int>(std::strlen(inner)), "0..", pos,
                                        (angle - 90) * kDegrees, &hit) != 0;
  clearmsg();
  // A hit at pos itself would give guide lines of no length, so none are drawn.
  if (hits && std::hypot(hit.x - pos.x, hit.y - pos.y) > 0) {
    const zcoord_tag d = unitat(angle);
    // One guide for each side of the design, both parallel to the ray. With pos (0, 0), an angle
    // of 0, a hit at (0, -10) and xmax 3, the first line runs from (3, 0) to (3, -10).
    for (const float x : {designbox.xmax, designbox.xmin}) {
      zitem* g = newlinexy(pos.x + x * d.x, pos.y + x * d.y, hit.x + x * d.x, hit.y + x * d.y);
      setrule(g, 247);
      appenditem(&items, g);
    }
  }
  if (AddPartDimension(doc, pos.x, pos.y, angle, &items, 100)) PlaceDimension(doc, items);
  return items;
}

zitem* CIBlkJoggerParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  return JoggerItems(doc, t, false, 0, {0, 0});
}

// Three tests in turn, each skipped once an earlier one fails: all lines against existing joggers,
// the tool rules against the holes, and rule 244 against other frame parts. A result of 1 means
// that the place is free.
int CIBlkJoggerParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr || !ParamsOK()) return 0;
  if (items == nullptr) return 1;
  zitem* lines = CopyLineItems(items);
  const char* const joggers[] = {":BLKFRAME:JGR", ":BLKLTOOL:JGR"};
  bool bad = crossesanysection(doc, lines, joggers, 2);
  idelitemlist_impl(&lines);
  if (!bad) {
    zitem* tools = nullptr;
    // Copies are gathered so that the caller's items stay whole; the joined list is freed after
    // the test.
    for (const int rule : {245, 227, 229}) iappitemlist_impl(copyitemsoftype(rule, items), &tools);
    const char* const holes[] = {":BLKLTOOL:LHOLE", ":BLKLTOOL:COMBO"};
    bad = crossesanysection(doc, tools, holes, 2);
    idelitemlist_impl(&tools);
  }
  if (!bad) {
    zitem* active = copyitemsoftype(244, items);
    if (active != nullptr) {
      // The probe is a zeroed node that carries nothing but an extent, so the active lines are
      // compared as one box and not line by line.
      zitemtree probe{};
      itemlistextent(active, &probe.extent);
      for (const char* path : {":BLKFRAME:NSS", ":BLKFRAME:PCELL", ":BLKFRAME:SBAR"}) {
        zitemtree* s = FindSectionByPath(doc, path);
        if (s == nullptr) continue;
        // Swords and photocells by their lines, support bars by their whole node.
        const bool byitems = std::strcmp(path, ":BLKFRAME:SBAR") != 0;
        if (!bad && OverlapsComponent(&probe, s, byitems)) bad = true;
      }
      idelitemlist_impl(&active);
    }
  }
  clearmsg();
  return bad ? 0 : 1;
}

// The return value says whether there are lines to draw, and valid says whether the jogger may
// stand there. A blocked position therefore still returns 1 with its lines. The caller frees
// *items.
int CIBlkJoggerParams::GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, bool onframe, float angle, zitem** items,
                                    int& valid) {
  if (items != nullptr) *items = nullptr;
  valid = 1;
  if (doc == nullptr || items == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  *items = JoggerItems(doc, t, onframe, angle, pos);
  if (*items == nullptr) return 0;
  valid = IsValid(doc, *items);
  return 1;
}

// Takes over the items and returns the new number, or 0 when the frame entry could not be made.
// With split the lower tool rules go to the tool and the rest to the frame. Without it everything
// goes to the tool, and the frame gets an empty entry that carries the code and number.
int PlaceJoggerComponent(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, bool split, int code) {
  zitem* lower = nullptr;
  zitem* frame = nullptr;
  if (split) {
    lower = extractrules(&items, kLowerRules, 4);
    frame = items;
  } else {
    lower = items;
  }
  int created = 0;
  zitemtree* fs = GetOrCreateSection(doc, ":BLKFRAME:JGR", 0, &created);
  if (fs == nullptr) {
    idelitemlist_impl(&lower);
    idelitemlist_impl(&frame);
    return 0;
  }
  // The frame section gives the number for both parts, so the frame entry and its tool entry stay
  // a pair.
  const int n = lastitemnum(fs) + 1;
  // The frame items were handed over in this call, so on failure just the tool items are left to
  // free.
  if (insertnamed(doc, view, hints, fs, blknamejogger, n, frame, code) == nullptr) {
    idelitemlist_impl(&lower);
    return 0;
  }
  if (lower != nullptr) {
    zitemtree* ls = GetOrCreateSection(doc, ":BLKLTOOL:JGR", 0, &created);
    if (ls != nullptr) insertnamed(doc, view, hints, ls, blknamejogger, n, lower, 1000);
    else idelitemlist_impl(&lower);
  }
  return n;
}

int CIBlkJoggerParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle,
                              int onframe, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr || design == nullptr) return 0;
  currentpair pair(doc, view);
  const int code = componentcode(doc, name, description);
  if (code <= 0) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  // onframe decides two things that belong together: whether guides and dimension are added here,
  // and whether the items are split between frame and tool in the next step.
  zitem* items = JoggerItems(doc, t, onframe != 0, angle, pos);
  num = static_cast<unsigned int>(PlaceJoggerComponent(doc, view, hints, items, onframe != 0, code));
  return 1;
}

int CIBlkJoggerParams::MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints,
                                                    char (*comp)[551], char (*source)[551], char (*target)[551],
                                                    char (*format)[10]) {
  if (doc == nullptr) return 0;
  int created = 0;
  if (GetOrCreateSection(doc, ":BLKLTOOL:JGR", 0, &created) == nullptr) return 0;
  // The flag must be reset for each run, because PlaceSubsectionCopy sets it and does not clear
  // it. A dimension seen in an earlier run would otherwise split copies in this one.
  splitcopies_ = false;
  return CIWspParams::MakeComponentOutOfEachSubsec(doc, view, hints, comp, source, target, format);
}

// Target and format are ignored: PlaceJoggerComponent picks the jogger sections, name and number
// itself. It also takes over the items, so they must be searched for a dimension before that call.
bool CIBlkJoggerParams::PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items,
                                            const char*, const char*, int16_t code) {
  // Once a copy brings its dimension the frame and tool parts are told apart
  // for it and for every copy after it.
  for (const zitem* i = items; i != nullptr && !splitcopies_; i = i->next)
    if (i->type == ITEM_DIM1) splitcopies_ = true;
  return PlaceJoggerComponent(doc, view, hints, items, splitcopies_, code) > 0;
}

zcoord_tag CIBlkJoggerParams::PosPt_Align(zdoc_tag*, zcoord_tag pt, zcoord_tag ref, float angle) {
  // The line runs at right angles to the given angle. With ref (0, 0), an angle of 0 and pt (3, 4)
  // the result is (0, 4).
  return projectonline(pt, ref, angle + 90);
}

// Centres a jogger between the far end of one placed at b and the point a, measured along the
// angle. With an angle of 0, a design from y 0 to 4, b at (0, 0) and a at (20, 5), q is (4, 0), p
// is (20, 0) and the result is (10, 0). The new jogger covers 10 to 14, leaving 6 on both sides.
zcoord_tag CIBlkJoggerParams::PosPt_Midway(zdoc_tag*, zcoord_tag a, zcoord_tag b, float angle) {
  const zcoord_tag d = unitat(angle);
  const float h = designbox.ymax;
  const zcoord_tag q{b.x + h * d.x, b.y + h * d.y};
  const zcoord_tag p = projectonline(a, q, angle);
  const float m = (designbox.ymin + designbox.ymax) / 2;
  return {(p.x + q.x) / 2 - m * d.x, (p.y + q.y) / 2 - m * d.y};
}

zcoord_tag CIBlkJoggerParams::PosPt_ToPoint(zdoc_tag*, zcoord_tag target, zcoord_tag ref, float dist, float angle) {
  // A distance of nearly nothing becomes 0.01, so the jogger does not touch the target.
  if (dist > -0.01f && dist < 0.01f) dist = 0.01f;
  const zcoord_tag d = unitat(angle);
  // Backs off from the target by dist, drops onto the line through ref, then backs off by the
  // design's ymax. With target (20, 5), ref (0, 0), dist 2, ymax 4 and an angle of 0, p is (18, 0)
  // and the result is (14, 0).
  const zcoord_tag p = projectonline({target.x - dist * d.x, target.y - dist * d.y}, ref, angle);
  const float h = designbox.ymax;
  return {p.x - h * d.x, p.y - h * d.y};
}

// Chooses between the nearest lower hole and the inner frame, then sets the jogger off from the
// nearest edge. Besides the position it reports the edge direction in angle and the choice in
// onframe. Without a design or any outline pt comes back unchanged.
zcoord_tag CIBlkJoggerParams::PosPt_Cling(zdoc_tag* doc, zcoord_tag pt, float gap, float reach, int& onframe,
                                          float& angle) {
  if (doc == nullptr || design == nullptr) return pt;
  // A gap beyond 2000 either way, or practically zero, is replaced by 0.01. Other negative gaps
  // are kept.
  if (gap < -2000 || gap > 2000 || (gap > -0.01f && gap < 0.01f)) gap = 0.01f;
  angle = 0;
  onframe = 0;
  float best = 1e10f;
  zitemtree* holes = FindSectionByPath(doc, ":BLKLTOOL:LHOLE");
  // The combined section is consulted when there is no lower hole section at all, not when the
  // lower holes are merely out of reach.
  if (holes == nullptr) holes = FindSectionByPath(doc, ":BLKLTOOL:COMBO");
  zitemtree* hole = nullptr;
  if (holes != nullptr) {
    hole = NearestSubsection(holes, pt, 3 * reach, best);
    if (hole == nullptr) {
      // The hole section as a whole, tested as one of its entries would be.
      int16_t where = pointinloop(&pt, holes, 0.005f);
      if (where != 1) where = pointinloop(&pt, holes, 3 * reach);
      clearmsg();
      if (where == 1 || where == 0) {
        hole = holes;
        if (where == 0) {
          zitem* lines = treelinecopies(holes);
          zcoord_tag n = pt;
          float position = 0;
          if (lines != nullptr) nearestlinepos(lines, pt, &n, &position);
          idelitemlist_impl(&lines);
          best = std::fmax(std::hypot(n.x - pt.x, n.y - pt.y), 0.01f);
        } else {
          best = 0;
        }
      }
    }
  }
  zitem* target = nullptr;
  zitem* frame = CollectSectionItems(doc, ":BLKFRAME:FRAME:INNER", nullptr, nullptr, nullptr);
  if (hole != nullptr) {
    // A point inside a hole has best at 0 and stays with the hole. One merely near a hole goes to
    // the frame if the frame is closer than twice the blkFrameCljog value.
    if (best > 0.005f && frame != nullptr) {
      zcoord_tag n = pt;
      float position = 0;
      nearestlinepos(frame, pt, &n, &position);
      if (std::hypot(n.x - pt.x, n.y - pt.y) < 2 * blkFrameCljog(doc)) onframe = 1;
    }
  } else {
    onframe = 1;
  }
  // The frame list moves to target and its old pointer is cleared, so the delete below frees the
  // list only when it was not chosen.
  if (onframe) {
    target = frame;
    frame = nullptr;
  } else if (hole != nullptr) {
    target = treelinecopies(hole);
  }
  idelitemlist_impl(&frame);
  if (target == nullptr) return pt;
  const zcoord_tag n = clingpoint(target, pt, angle);
  idelitemlist_impl(&target);
  const zcoord_tag e = unitat(angle + 90);
  // The offset runs across the edge: on the frame by the gap, at a hole the opposite way by gap
  // plus ymax. With a gap of 2 and ymax 30 that is 2 against -32.
  const float depth = onframe ? gap : -(gap + designbox.ymax);
  return {n.x + depth * e.x, n.y + depth * e.y};
}

float CIBlkJoggerParams::DetermineGapForRepeat(zdoc_tag* doc, zcoord_tag pt, float) {
  if (doc == nullptr) return 0;
  const float height = isextentempty(&designbox) ? 0 : designbox.ymax - designbox.ymin;
  // The larger of the design's height and the distance from the layout plus 0.01. A height of 30
  // gives 30 at distance 12 and 45.01 at distance 45. An empty design box counts as height 0.
  return std::fmax(height, DistanceFromLayout(doc, pt) + 0.01f);
}

// Answers 1 while pointoffset is below 0.005, as it is right after InitParams sets it to 0.
int CIBlkJoggerParams::OffsetBetweenToPoints() { return pointoffset < 0.005f ? 1 : 0; }
