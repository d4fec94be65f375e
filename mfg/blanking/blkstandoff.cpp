// Stand-off pins, pressers and T-bolts: library parts of the upper tool and
// the pusher placed by a position (and an angle).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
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
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

constexpr float kDegrees = 0.01745329f;

// Negates both coordinates, a turn by 180 degrees about the design's own origin: (3, 2) goes to
// (-3, -2). The caller must go on with the returned list in place of the one passed in.
zitem* halfturned(zitem* items) {
  const ztransform_tag t{0, 0, -1, 0, 0, -1};
  return itransitemlist_impl(&t, items);
}

bool upperboardbox(zdoc_tag* doc, zsize_tag* box) {
  char path[kBlkPathSize] = ":BLKUTOOL:EDGE";
  return GetSizeOfSection(doc, &path, box) == 1;
}

// The pusher number of the first section up from sub whose parent's name
// starts with "PUSH"; 0 when there is none.
unsigned int pushernumber(zitemtree* sub) {
  // Climbs one level per pass and tests the parent's name, so s is the direct child of the "PUSH"
  // section when the test succeeds. Under such a parent, a child named "N3" gives 3.
  for (zitemtree* s = sub; s != nullptr && s->header != nullptr; s = s->header->parentnode) {
    zitemtree* parent = s->header->parentnode;
    if (parent == nullptr || parent->header == nullptr) return 0;
    if (std::strncmp(parent->header->name, "PUSH", 4) != 0) continue;
    char text[11];
    // Ten bytes are copied and a terminator added, so sscanf stays within the buffer even when a
    // name fills the ten characters.
    std::memcpy(text, s->header->name, 10);
    text[10] = '\0';
    int n = 0;
    // A child whose name doesn't fit "N" plus a positive number ends the search with 0; the climb
    // doesn't go on to higher levels.
    if (std::sscanf(text, "N%d", &n) == 1 && n > 0) return static_cast<unsigned int>(n);
    return 0;
  }
  return 0;
}

// The first sub-section of the section whose items lie within the distance
// of the point.
zitemtree* subsectionnear(zitemtree* section, zcoord_tag pt, float within) {
  // Distance is measured to the section's lines, not its area, so a point deep inside a large
  // outline isn't near it. After a hit the callback still runs for the remaining entries but
  // returns at once, which keeps the first match.
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* sub) {
    if (found != nullptr || sub->kind == TREE_LEAF || sub->header == nullptr) return;
    zitem* lines = treelinecopies(sub);
    if (lines == nullptr) return;
    zcoord_tag n = pt;
    float position = 0;
    nearestlinepos(lines, pt, &n, &position);
    if (std::hypot(n.x - pt.x, n.y - pt.y) <= within) found = sub;
    idelitemlist_impl(&lines);
  });
  return found;
}

// Strict overlap of the extent with the band of y within half of the value.
bool inband(const zsize_tag& e, const zsize_tag& board, float centre, float half) {
  // The band spans the board's width in x. With centre 100 and half 5 it covers y from 95 to 105,
  // so an extent lying beside the board doesn't count.
  const zsize_tag band{board.xmin, board.xmax, centre - half, centre + half};
  return extentsoverlap(&e, &band);
}

}  // namespace

// ---------------------------------------------------------------- placing one pin

bool InsidePointInAnySubsection(zitemtree* section, zcoord_tag pt) {
  bool inside = false;
  if (section == nullptr) return false;
  foreachsectionentry(section, [&](zitemtree* sub) {
    if (!inside && sub->kind != TREE_LEAF && sub->header != nullptr) {
      // Results 0 and 1 both count as inside, the same reading PlaceStandOffPin uses for its
      // boundary.
      const int16_t where = pointinloop(&pt, sub, 0.005f);
      inside = where == 0 || where == 1;
    }
  });
  clearmsg();
  return inside;
}

// Takes ownership of items: they are freed on every refusal and otherwise hung in the tree, so
// callers must not free or reuse them. A return of 0 means refused. A nonzero return is the number
// taken in A, while pinA and pinB tell which halves were really made.
int PlaceStandOffPin(zdoc_tag* doc, zitem* items, const ztransform_tag& transform, zitemtree* A, zitemtree* B,
                     int code, zitemtree** pinA, zitemtree** pinB, zitemtree* boundary) {
  if (pinA != nullptr) *pinA = nullptr;
  if (pinB != nullptr) *pinB = nullptr;
  if (doc == nullptr || items == nullptr || A == nullptr || B == nullptr) {
    idelitemlist_impl(&items);
    return 0;
  }
  // Only the pin's centre, the translation part of the transform, has to lie in the boundary; the
  // pin's outline may reach beyond it. A null boundary skips the test.
  if (boundary != nullptr) {
    const zcoord_tag centre{transform.tx, transform.ty};
    const int16_t where = pointinloop(&centre, boundary, 0.005f);
    clearmsg();
    if (where != 0 && where != 1) {
      idelitemlist_impl(&items);
      return 0;
    }
  }
  // The items must be moved to their final place first, because IsValid compares them with
  // sections already in the document.
  items = itransitemlist_impl(&transform, items);
  // IsValid reads no member of the object, so a fresh one without parameters is enough here.
  CIBlkSOPParams test;
  if (!test.IsValid(doc, items)) {
    idelitemlist_impl(&items);
    return 0;
  }
  // Splits the pin in two: items of rule 233 go to the upper list for B, and what is left in items
  // goes to A. From here on both lists must be freed on failure.
  zitem* upper = extractitemsbyrule(233, &items);
  const int n = lastitemnum(A) + 1;
  char name[kBlkTextSize];
  blknamestandoffpin(n, name);
  // A and B are numbered separately, but both halves share the name made from A's number. If the
  // last numbers are 4 in A and 6 in B, the halves get 5 and 7 and are both named from 5.
  const int m = lastitemnum(B) + 1;
  // Checked before anything is hung, so a refusal leaves both sections as they were. Names are
  // limited to ten characters.
  if (n > kMaxItemNumber || m > kMaxItemNumber || std::strlen(name) > 10) {
    idelitemlist_impl(&items);
    idelitemlist_impl(&upper);
    return 0;
  }
  // An empty list gives a null tree and adds nothing, so a pin without rule 233 items gets no
  // upper half. The ancestors are updated last, once the new node is linked to its parent.
  const auto hang = [&](zitem* list, zitemtree* parent, int number, int cls) -> zitemtree* {
    zitemtree* tree = nullptr;
    if (list != nullptr) treeadditems(doc, list, 0, &tree);
    if (tree == nullptr) return nullptr;
    addsectionnode(tree, name, number, parent);
    tree->header->classcode = static_cast<int16_t>(cls);
    tree->header->parentnode = parent;
    updateancestors(tree);
    return tree;
  };
  zitemtree* a = hang(items, A, n, code);
  // The upper half gets class code 1000 whatever code the caller passed for the lower one.
  zitemtree* b = hang(upper, B, m, 1000);
  clearmsg();
  if (pinA != nullptr) *pinA = a;
  if (pinB != nullptr) *pinB = b;
  return n;
}

// Works on joined copies of the pin items and outline, so params can be used again for further
// pins. PlaceStandOffPin frees the copies if it refuses. The result is the half hung in A, or null
// if none was made.
zitemtree* PlaceStandOffPinCopy(zdoc_tag* doc, const zpinparams* params, const ztransform_tag& transform,
                                zitemtree* A, zitemtree* B, int code, zitemtree* boundary) {
  if (params == nullptr) return nullptr;
  zitem* items = icopyitemlist_impl(params->pinitems, nullptr);
  iappitemlist_impl(icopyitemlist_impl(params->outline, nullptr), &items);
  if (items == nullptr) return nullptr;
  zitemtree* pin = nullptr;
  PlaceStandOffPin(doc, items, transform, A, B, code, &pin, nullptr, boundary);
  return pin;
}

// ---------------------------------------------------------------- stand-off pins by hand

void CIBlkSOPParams::InitParams() {
  // Overwrites the design pointer without freeing it, so on a loaded object it must be reached
  // through ClearParams, which frees the list first.
  name[0] = '\0';
  description[0] = '\0';
  design = nullptr;
  flip = 0;
}

void CIBlkSOPParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

// Clears first, so it can be called repeatedly without leaking the previous design. This also
// resets flip, which PosPt_Cling sets later. Returns 1 only if a design was loaded.
int CIBlkSOPParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  if (doc == nullptr) return 0;
  readtext(blkSopNam, doc, name, sizeof name);
  readtext(blkSopDes, doc, description, sizeof description);
  if (name[0] != '\0') design = loadtemplines(name);
  clearmsg();
  return design != nullptr ? 1 : 0;
}

zitem* CIBlkSOPParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr || design == nullptr) return nullptr;
  zitem* copy = icopyitemlist_impl(design, nullptr);
  // The half turn must come before the placement, since it turns about the origin. Done
  // afterwards, it would throw a pin at (100, 50) over to (-100, -50).
  if (flip) copy = halfturned(copy);
  return itransitemlist_impl(&t, copy);
}

// An empty list is valid, a missing document is not. The last argument below must match the number
// of paths in the array.
int CIBlkSOPParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  const char* const against[] = {":BLKPUSHER:SOP", ":BLKUTOOL:SOP", ":BLKUTOOL:TBOLT", ":BLKPUSHER:PUSH",
                                 ":BLKPUSHER:AIRH"};
  return crossesanysection(doc, items, against, 5) ? 0 : 1;
}

// Finds the pusher within reach, then clings to its outline or to a hole's. When no numbered
// pusher is found, pt comes back unmoved and pusher is 0. The flip decided here stays in the
// object and steers BuildComponent and Create, so this must run before them.
zcoord_tag CIBlkSOPParams::PosPt_Cling(zdoc_tag* doc, zcoord_tag pt, float gap, float reach, unsigned int& pusher,
                                       float& angle) {
  pusher = 0;
  flip = 0;
  if (doc == nullptr || design == nullptr) return pt;
  angle = 0;
  float best = 1e10f;
  zitemtree* sub = NearestSubsection(FindSectionByPath(doc, ":BLKPUSHER:PUSH"), pt, reach, best);
  if (sub == nullptr) return pt;
  pusher = pushernumber(sub);
  if (pusher == 0) return pt;
  zitemtree* target = sub;
  float offset = gap;
  // A hole whose outline passes within 1 of the point takes precedence over the pusher's outline,
  // with the pusher's holes tried before the upper tool's. The pin then sits on the opposite side
  // of the line and is turned round.
  for (const char* path : {":BLKPUSHER:AIRH", ":BLKUTOOL:AIRH"}) {
    if (zitemtree* hole = subsectionnear(FindSectionByPath(doc, path), pt, 1)) {
      target = hole;
      offset = -gap;
      flip = 1;
      break;
    }
  }
  zitem* items = treelinecopies(target);
  if (items == nullptr) return pt;
  const zcoord_tag n = clingpoint(items, pt, angle);
  idelitemlist_impl(&items);
  // The offset runs at right angles to the line, at angle - 90. For angle 0 and gap 5 the result
  // lies 5 below the clinging point; at a hole the negative offset puts it 5 above.
  const float a = (angle - 90) * kDegrees;
  return {n.x + offset * std::cos(a), n.y + offset * std::sin(a)};
}

// Returns 1 once placing has been tried, even if the pin was refused; num is then 0, so callers
// must look at num as well.
int CIBlkSOPParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle,
                           unsigned int pusher, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  char apath[kBlkPathSize], bpath[kBlkPathSize];
  blknamestandoffsection(static_cast<int>(pusher), apath);
  blknameupperstandoffsection(static_cast<int>(pusher), bpath);
  int created = 0;
  zitemtree* A = GetOrCreateSection(doc, apath, 0, &created);
  zitemtree* B = GetOrCreateSection(doc, bpath, 0, &created);
  if (A == nullptr || B == nullptr || design == nullptr) return 0;
  int code = componentcode(doc, name, description);
  if (code < 1) code = 1000;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  // Hands over an unplaced copy, because PlaceStandOffPin applies the transform itself and
  // consumes the list. The half turn is made here first, in the same order as in BuildComponent.
  zitem* copy = icopyitemlist_impl(design, nullptr);
  if (flip) copy = halfturned(copy);
  zitemtree* pa = nullptr;
  zitemtree* pb = nullptr;
  const int n = PlaceStandOffPin(doc, copy, t, A, B, code, &pa, &pb, nullptr);
  num = static_cast<unsigned int>(n);
  // The two halves are separate sections, so each one that was made is recorded for undo.
  if (pa != nullptr) RecordNewSecForUndo(doc, view, hints, pa);
  if (pb != nullptr) RecordNewSecForUndo(doc, view, hints, pb);
  return 1;
}

// ---------------------------------------------------------------- pressers

void CIPresserParams::InitParams() {
  name[0] = '\0';
  description[0] = '\0';
  design = nullptr;
  clearextent(&activebox);
  frontzone = rowzone = backzone = 0;
  clearextent(&layoutbox);
  // Negative rows mean not set: IsValid skips a row that isn't above 0.
  firstrow = secondrow = -1;
}

void CIPresserParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

int CIPresserParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  if (doc == nullptr) return 0;
  frontzone = blkPrsPzone(doc);
  rowzone = blkPrsRzone(doc);
  backzone = blkPrsSzone(doc);
  firstrow = blkTboltL1(doc);
  secondrow = blkTboltL2(doc);
  readtext(blkPrsNam, doc, name, sizeof name);
  readtext(blkPrsDes, doc, description, sizeof description);
  if (name[0] != '\0') design = loadtemplines(name);
  clearmsg();
  if (design != nullptr) {
    // The box comes from the type 244 items alone if the design has some, otherwise from the whole
    // design. PosPt_OffLine measures its offset from this box.
    zitem* active = copyitemsoftype(244, design);
    itemlistextent(active != nullptr ? active : design, &activebox);
    idelitemlist_impl(&active);
  }
  if (!GetLayoutSize(doc, &layoutbox)) clearextent(&layoutbox);
  return design != nullptr ? 1 : 0;
}

zitem* CIPresserParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  if (doc == nullptr || design == nullptr) return nullptr;
  return itransitemlist_impl(&t, icopyitemlist_impl(design, nullptr));
}

int CIPresserParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  zitem* lines = CopyLineItems(items);
  // A presser without line items can't be tested for crossings and is refused.
  if (lines == nullptr) return 0;
  const char* const against[] = {":BLKUTOOL:PRS", ":BLKUTOOL:AIRH"};
  bool bad = crossesanysection(doc, lines, against, 2);
  zsize_tag board;
  // The zones need both a board and a layout with positive width; without them only the crossing
  // test decides.
  if (!bad && upperboardbox(doc, &board) && board.xmax > board.xmin && layoutbox.xmax > layoutbox.xmin) {
    zsize_tag e;
    itemlistextent(items, &e);
    // Each zone is a half width around its line, and 0 turns it off. With layoutbox.ymin at 200
    // and frontzone 30, a presser touching y between 170 and 230 is refused.
    if (frontzone > 0 && inband(e, board, layoutbox.ymin, frontzone)) bad = true;
    if (backzone > 0 && inband(e, board, layoutbox.ymax, backzone)) bad = true;
    for (const float row : {firstrow, secondrow})
      if (rowzone > 0 && row > 0 && inband(e, board, row, rowzone)) bad = true;
  }
  idelitemlist_impl(&lines);
  clearmsg();
  return bad ? 0 : 1;
}

// Shifts the point by the offset across the line, then by the rotated middle of the active box's
// lower or upper edge. For a box centred on the origin with y from -25 to 25, angle 0 and offset
// 10, the position is 35 below pt, leaving the box's top 10 below the line. With otherside set it
// is 35 above.
zcoord_tag CIPresserParams::PosPt_OffLine(const zcoord_tag& pt, int otherside, float offset, const float& angle) {
  float a = std::fabs(offset);
  if (otherside) a = -a;
  const float b = (angle - 90) * kDegrees;
  const zcoord_tag ref{(activebox.xmin + activebox.xmax) / 2, otherside ? activebox.ymax : activebox.ymin};
  const float c = std::cos(angle * kDegrees), s = std::sin(angle * kDegrees);
  return {pt.x + a * std::cos(b) + ref.x * c - ref.y * s, pt.y + a * std::sin(b) + ref.x * s + ref.y * c};
}

zcoord_tag CIPresserParams::PosPt_MidPt(const zcoord_tag& a, const zcoord_tag& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

int CIPresserParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zcoord_tag& pos,
                            const float& angle, unsigned int& num) {
  num = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int code = componentcode(doc, name, description);
  if (code <= 0) code = 0;
  int created = 0;
  zitemtree* section = GetOrCreateSection(doc, ":BLKUTOOL:PRS", 0, &created);
  if (section == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  zitem* items = BuildComponent(doc, t);
  // IsValid accepts a null list, so a missing design passes here and ends at the next test with a
  // return of 1 and num 0.
  if (!IsValid(doc, items)) {
    idelitemlist_impl(&items);
    return 0;
  }
  if (items == nullptr) return 1;
  const int n = lastitemnum(section) + 1;
  if (insertnamed(doc, view, hints, section, blknamepresser, n, items, code) != nullptr) num = static_cast<unsigned int>(n);
  return 1;
}

void CIPresserParams::GetName(char (*out)[260]) {
  if (out != nullptr) std::memcpy(*out, name, sizeof name);
}

// ---------------------------------------------------------------- T-bolts

void CITBoltParams::InitParams() {
  // PosPt and BuildComponent ignore rows that aren't above 0, and a reach of -1 sets no limit.
  firstrow = secondrow = reach = -1;
  centrex = basey = 0;
  mirror = 0;
  name[0] = '\0';
  description[0] = '\0';
  design = nullptr;
  diameter = 30;
}

void CITBoltParams::ClearParams() {
  idelitemlist_impl(&design);
  InitParams();
}

int CITBoltParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  zsize_tag board;
  // Without a board there is no centre line or base to place from, so nothing further is read.
  if (doc == nullptr || !upperboardbox(doc, &board)) return 0;
  centrex = (board.xmin + board.xmax) / 2;
  basey = board.ymin;
  firstrow = blkTboltL1(doc);
  secondrow = blkTboltL2(doc);
  reach = blkTboltLzmax(doc);
  mirror = blkTboltBmir(doc) ? 1 : 0;
  readtext(blkTboltNam, doc, name, sizeof name);
  readtext(blkTboltDes, doc, description, sizeof description);
  // A name that reads as a number is a plain round bolt of that diameter;
  // one too large to be a bolt is no design.
  char* end = nullptr;
  const double number = std::strtod(name, &end);
  // Only the start of the name has to be numeric, and the sign is dropped: "-25" gives 25. Text
  // such as "inf" parses but isn't finite, so it gives 0 and is treated as a template name.
  diameter = end != name && std::isfinite(number) ? static_cast<float>(std::fabs(number)) : 0;
  // Emptying the name sends the code below to the circle branch instead of looking for a template.
  if (diameter > 0) name[0] = '\0';
  if (name[0] != '\0') {
    design = loadtemplines(name);
  } else if (diameter > 0.005f && diameter < 1e6f) {
    const zcoord_tag origin{0, 0};
    design = newcircle(&origin, diameter, 233);
  }
  clearmsg();
  return design != nullptr ? 1 : 0;
}

zitem* CITBoltParams::BuildComponent(zdoc_tag* doc, ztransform_tag t) {
  // With neither row set there is nowhere to put a bolt, so nothing is built.
  if (doc == nullptr || design == nullptr || (firstrow <= 0 && secondrow <= 0)) return nullptr;
  return itransitemlist_impl(&t, icopyitemlist_impl(design, nullptr));
}

int CITBoltParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  if (!ParamsOK()) return 0;
  // The tree is built from a copy because the caller keeps items; deleting the tree at the end
  // disposes of the copy.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* tree = nullptr;
  treeadditems(doc, copy, 0, &tree);
  if (tree == nullptr) {
    clearmsg();
    return 0;
  }
  bool bad = false;
  zsize_tag board;
  if (upperboardbox(doc, &board) && board.xmax > board.xmin) {
    zsize_tag e, u = board;
    itemlistextent(items, &e);
    // The bolt lies within the board if joining its extent to the board's leaves the board's
    // unchanged, within 1e-4. For a board from x 0 to 500 and a bolt from 490 to 520, the union
    // ends at 520 and the bolt is refused.
    unionextent(&e, &u);
    if (std::fabs(u.xmin - board.xmin) > 1e-4f || std::fabs(u.xmax - board.xmax) > 1e-4f ||
        std::fabs(u.ymin - board.ymin) > 1e-4f || std::fabs(u.ymax - board.ymax) > 1e-4f)
      bad = true;
  }
  if (zitemtree* s = FindSectionByPath(doc, ":BLKUTOOL:TBOLT"); !bad && s != nullptr) bad = treesintersect(tree, s);
  if (zitemtree* s = FindSectionByPath(doc, ":BLKUTOOL:AIRH"); !bad && s != nullptr) {
    // Either an inside point of the bolt lying in a hole or an intersection with one is enough to
    // refuse it.
    zcoord_tag inside{};
    findinsidepointex(tree, false, &inside);
    bad = InsidePointInAnySubsection(s, inside) || treesintersect(tree, s);
  }
  if (zitemtree* s = FindSectionByPath(doc, ":BLKUTOOL:SOP"); !bad && s != nullptr) bad = treesintersect(tree, s);
  ideletetree_impl(&tree);
  clearmsg();
  return bad ? 0 : 1;
}

// Snaps to a column at the given distance left or right of the centre line, capped by reach. With
// centrex 400, dist 250 and reach 200, a point at x 450 goes to 600; one exactly on the centre
// line goes left, to 200.
zcoord_tag CITBoltParams::PosPt(zcoord_tag pt, float dist) {
  float d = std::fabs(dist);
  if (reach > 0 && reach < d) d = reach;
  const float x = pt.x > centrex ? centrex + d : centrex - d;
  // Rows are heights above the board's lower edge, and -1 marks one that isn't set. With basey 0,
  // rows 100 and 300 and pt.y 150, f is 50 and g is 150, so the first row is taken. Equal
  // distances give the second row.
  const float f = firstrow > 0 ? std::fabs(pt.y - (basey + firstrow)) : -1;
  const float g = secondrow > 0 ? std::fabs(pt.y - (basey + secondrow)) : -1;
  const bool second = g >= 0 && !(f > 0 && g > 0 && f < g);
  return {x, basey + (second ? secondrow : firstrow)};
}

// Reflects the snapped point in the centre line: with centrex 400, x 600 becomes 200 and y stays.
zcoord_tag CITBoltParams::MirPosPt(zcoord_tag pt, float dist) {
  const zcoord_tag p = PosPt(pt, dist);
  return {2 * centrex - p.x, p.y};
}

// The caller owns the returned list. Lines are handed back even when valid is 0, and one bad bolt
// of a mirrored pair makes the whole pair invalid.
int CITBoltParams::GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, float angle, zitem** items, int& valid) {
  if (items != nullptr) *items = nullptr;
  valid = 1;
  if (doc == nullptr || items == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  *items = BuildComponent(doc, t);
  if (*items != nullptr && !IsValid(doc, *items)) valid = 0;
  if (mirror) {
    GetTrans({2 * centrex - pos.x, pos.y}, angle, t);
    zitem* other = BuildComponent(doc, t);
    if (other != nullptr && !IsValid(doc, other)) valid = 0;
    iappitemlist_impl(other, items);
  }
  return *items != nullptr ? 1 : 0;
}

// Doesn't call IsValid, so the position should be checked beforehand, for instance through
// GetDragLines. The return of 1 doesn't prove that a bolt was made; num and num2 stay 0 for those
// that weren't.
int CITBoltParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num,
                          unsigned int& num2) {
  num = num2 = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int created = 0;
  zitemtree* section = GetOrCreateSection(doc, ":BLKUTOOL:TBOLT", 0, &created);
  if (section == nullptr) return 0;
  int code = componentcode(doc, name, description);
  if (code <= 0) code = 0;
  const auto place = [&](zcoord_tag at, unsigned int& out) {
    ztransform_tag t;
    GetTrans(at, 0, t);
    zitem* items = BuildComponent(doc, t);
    if (items == nullptr) return;
    // The last number is read anew for each bolt, so the mirrored one counts the first: after a
    // last number of 4 the pair gets 5 and 6.
    const int n = lastitemnum(FindSectionByPath(doc, ":BLKUTOOL:TBOLT")) + 1;
    if (insertnamed(doc, view, hints, FindSectionByPath(doc, ":BLKUTOOL:TBOLT"), blknametbolt, n, items, code) != nullptr)
      out = static_cast<unsigned int>(n);
  };
  place(pos, num);
  if (mirror) place({2 * centrex - pos.x, pos.y}, num2);
  return 1;
}
