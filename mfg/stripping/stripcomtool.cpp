// The stripping component placement tool: the component is kept in its own
// frame (origin at the start of its reference line, rule type 203, x along
// it) and placed at the cursor, turned to fit the strip insert under it.
#include "mfg/stripping/stripcomtool.h"

#include <cmath>
#include <string>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/reseq.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/componentfit.h"
#include "mfg/stripping/stripcom.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

zitem* copyoftype(const zitem* items, int rule, bool keep) {
  zitem* out = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    const bool match = static_cast<const zitemhdr*>(i)->typecode == rule;
    if (match != keep) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

void transformlist(const ztransform_tag& t, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&t, i);
}

zitem* copylist(const zitem* list) {
  zitem* out = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

float lowesty(const zitem* list) {
  float y = 1e30f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag e{};
    iitemextent_impl(i, &e);
    y = std::fmin(y, e.ymin);
  }
  return y;
}

// The nearest straight piece of the outline to the point: its start and
// unit direction, the nearest point on it and the distance.
bool nearestpiece(const zitem* outline, zcoord_tag p, zcoord_tag* near, zcoord_tag* dir, float* dist,
                  const zitem** piece = nullptr) {
  bool found = false;
  *dist = 1e30f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    if (len <= 0) continue;
    const zcoord_tag d{(b.x - a.x) / len, (b.y - a.y) / len};
    const float t = std::fmin(len, std::fmax(0.0f, (p.x - a.x) * d.x + (p.y - a.y) * d.y));
    const zcoord_tag q{a.x + t * d.x, a.y + t * d.y};
    const float dd = std::hypot(p.x - q.x, p.y - q.y);
    if (dd < *dist) {
      *dist = dd;
      *near = q;
      *dir = d;
      if (piece != nullptr) *piece = i;
      found = true;
    }
  }
  return found;
}

}  // namespace

CIStripCom::CIStripCom()
    : guideitems(nullptr),
      guideoutline(nullptr),
      componentitems(nullptr),
      referenceline(nullptr),
      footprint(nullptr),
      document(nullptr),
      footprintwidth(0),
      reach(0),
      radius(0),
      fitoffset(0),
      depth(0),
      kind(0),
      originpoint{0, 0},
      origindirection{1, 0},
      candidatehalf(0),
      candidatecorner{0, 0},
      candidatecount(0),
      valid(0),
      moving(0),
      candidatestarts{},
      candidatedirections{},
      candidatelengths{} {}

CIStripCom::~CIStripCom() { clear(); }

void CIStripCom::clear() {
  idelitemlist_impl(&guideitems);
  idelitemlist_impl(&guideoutline);
  idelitemlist_impl(&componentitems);
  idelitemlist_impl(&referenceline);
  idelitemlist_impl(&footprint);
  valid = 0;
  candidatecount = 0;
  candidatehole_ = nullptr;
}

// The candidate segments of the footprint in the hole's outline, found
// once per hole.
void CIStripCom::findcandidates(zitemtree* hole) {
  if (hole == candidatehole_) return;
  candidatehole_ = hole;
  candidatecount = 0;
  if (footprint == nullptr || guideoutline == nullptr) return;
  int vertical = 0;
  zcoord_tag opposite{};
  candidatecount = componentcandidates(guideoutline, footprint, &vertical, &candidatehalf, &candidatecorner, &opposite,
                                       candidatestarts, candidatedirections, candidatelengths);
  uprightfootprint_ = vertical != 0;
}

// The items (owned) moved into the component's frame.
int CIStripCom::prepare(zdoc_tag* doc, zitem* items, int k, bool level) {
  clear();
  document = doc;
  kind = k;
  fitoffset = 0;
  referenceline = copyoftype(items, 203, true);
  zitem* second = copyoftype(items, 204, true);
  footprint = copyoftype(items, 190, true);
  // The fit walks the footprint as one outline: slivers dropped, pieces in
  // running order however they were drawn.
  for (zitem** at = &footprint; *at != nullptr;) {
    if (itemlength(*at) < 0.005f) {
      zitem* tiny = *at;
      *at = tiny->next;
      tiny->next = nullptr;
      ideleteitem_impl(&tiny);
    } else {
      at = &(*at)->next;
    }
  }
  reseqlines(0, doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f, &footprint);
  // A new component drawn without reference marks takes the marks the
  // component service makes from its outline.
  if (referenceline == nullptr && !level) referenceline = componentlowermarks(items);
  const zitem* ref = referenceline != nullptr ? referenceline : footprint;
  if (ref == nullptr) {
    idelitemlist_impl(&second);
    idelitemlist_impl(&items);
    return 0;
  }
  // The component's frame is the one its commands measure it by: the
  // origin and direction of its reference chain. A footprint standing in
  // for it is closed and has no direction of its own: its first piece
  // gives one.
  ztransform_tag toframe{};
  if (ref == referenceline) {
    zitem* others = copyoftype(items, 203, false);
    componentframe(ref, others, &originpoint, &toframe);
    idelitemlist_impl(&others);
    origindirection = zcoord_tag{toframe.m11, toframe.m12};
  }
  // A reference chain that closes on itself has no direction either.
  if (ref != referenceline || std::hypot(origindirection.x, origindirection.y) < 0.5f) {
    zcoord_tag s{}, e{};
    itemstartpt(ref, &s);
    itemendpt(ref, &e);
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    const float c = len > 0 ? (e.x - s.x) / len : 1.0f, sn = len > 0 ? (e.y - s.y) / len : 0.0f;
    toframe = ztransform_tag{-(c * s.x + sn * s.y), -(-sn * s.x + c * s.y), c, sn, -sn, c};
    originpoint = s;
    origindirection = zcoord_tag{c, sn};
  }
  // A placed component may stand turned: its depth is only the drop from
  // its reference line once that line is level.
  if (!level) {
    depth = referenceline != nullptr && second != nullptr ? lowesty(referenceline) - lowesty(second) : 0.0f;
    // A new component's second reference line has given its depth and is
    // not part of what is placed.
    for (zitem** at = &items; *at != nullptr;) {
      if (static_cast<zitemhdr*>(*at)->typecode == 204 && ((*at)->type == ITEM_LINE || (*at)->type == ITEM_BEZIER)) {
        zitem* drop = *at;
        *at = drop->next;
        drop->next = nullptr;
        ideleteitem_impl(&drop);
      } else {
        at = &(*at)->next;
      }
    }
  }
  componentitems = items;
  transformlist(toframe, componentitems);
  transformlist(toframe, referenceline);
  transformlist(toframe, footprint);
  if (level) {
    transformlist(toframe, second);
    depth = referenceline != nullptr && second != nullptr ? lowesty(referenceline) - lowesty(second) : 0.0f;
  }
  idelitemlist_impl(&second);
  zsize_tag fe{};
  itemlistextent(footprint, &fe);
  footprintwidth = isextentempty(&fe) ? 0.0f : fe.xmax - fe.xmin;
  zsize_tag ce{};
  itemlistextent(componentitems, &ce);
  reach = isextentempty(&ce) ? 0.0f : std::hypot(ce.xmax - ce.xmin, ce.ymax - ce.ymin);
  valid = 1;
  return 1;
}

int CIStripCom::PrepareAdd(zdoc_tag* doc, const zitem* items, zcoord_tag* point, int k) {
  if (items == nullptr) return 0;
  moving = 0;
  const int done = prepare(doc, copylist(items), k, false);
  if (done != 0 && point == nullptr && k == 0) fitonguide();
  return done;
}

// A new component drawn where it is to stand keeps its lift above the
// insert it was drawn in: pins and rules are set down on the guide.
void CIStripCom::fitonguide() {
  fitoffset = 0;
  if (footprint == nullptr) return;
  zitemtree* hole = findlowerholeat(document, originpoint, kGuideRadius);
  clearmsg();
  if (hole == nullptr) return;
  zitem* outline = getelementoutline(hole);
  if (outline == nullptr) return;
  const zcoord_tag d = origindirection, o = originpoint;
  const ztransform_tag toframe{-(d.x * o.x + d.y * o.y), -(-d.y * o.x + d.x * o.y), d.x, d.y, -d.y, d.x};
  zitem* guide = copylist(outline);
  transformlist(toframe, guide);
  splitlargearcs(guide);
  zitem* stretch = guidestretch(guide, footprintwidth > 0 ? footprintwidth : 1.0f);
  fitoffset = stretch != nullptr ? fitclearance(footprint, stretch, 0.0f) : 0.0f;
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&guide);
  zcoord_tag near{}, dir{};
  float dist = 0;
  const zitem* piece = nullptr;
  if (nearestpiece(outline, originpoint, &near, &dir, &dist, &piece)) {
    // A type-94 guide wall takes the component's depth into its seat.
    if (static_cast<const zitemhdr*>(piece)->typecode == 94) fitoffset -= depth;
    // Drawn across the guide rather than along it, the lift means nothing.
    if (dir.x * d.x + dir.y * d.y < 0.9999f) fitoffset = 0;
  }
  idelitemlist_impl(&outline);
}

int CIStripCom::SetAdd(zdoc_tag* layout, zdoc_tag* design, zcoord_tag* point) {
  if (design == nullptr || design->rootsection == nullptr) return 0;
  zitem* items = sectiontreelines(design->rootsection);
  const int done = PrepareAdd(layout, items, point, 0);
  idelitemlist_impl(&items);
  return done;
}

int CIStripCom::SetMove(zdoc_tag* doc, const char* itemref, int) {
  zitemtree* section = componentsectionof(doc, itemref);
  while (section != nullptr && section->header != nullptr &&
         !(section->header->classcode >= 700 && section->header->classcode <= 799))
    section = section->header->parentnode;
  if (section == nullptr || section->header == nullptr) return 0;
  std::string name(section->header->name, sizeof section->header->name);
  const int k = name.rfind("PIN", 0) == 0 ? 1 : name.rfind("RULE", 0) == 0 ? 2 : 0;
  zitem* items = sectiontreelines(section);
  zitem* lines = nullptr;
  zsize_tag e{};
  itemlistextent(items, &e);
  zcoord_tag centre{0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax)};
  movinghole_ = findlowerholeat(doc, centre, kGuideRadius);
  clearmsg();
  lines = items;
  if (prepare(doc, lines, k, true) == 0) return 0;
  moving = 1;
  return 1;
}

int CIStripCom::Place(zcoord_tag cursor, int mode, ztransform_tag* placement) {
  *placement = ztransform_tag{cursor.x, cursor.y, 1, 0, 0, 1};
  if (valid == 0 || document == nullptr) return 5;
  // Where inserts overlap, the cursor does not say which one guides.
  const float around = std::fmax(radius, 0.005f);
  if (!(moving != 0 && movinghole_ != nullptr) && countlowerholesat(document, cursor, 2, nullptr, around) > 1) return 6;
  zitemtree* hole = moving != 0 && movinghole_ != nullptr ? movinghole_ : findlowerholeat(document, cursor, around);
  clearmsg();
  if (hole == nullptr) return 5;
  idelitemlist_impl(&guideoutline);
  guideoutline = getelementoutline(hole);
  if (guideoutline == nullptr) return 5;
  // Mode 2 keeps the component on its own line: it slides along its
  // reference direction by as far as the cursor has gone along it.
  if (mode == 2) {
    const zcoord_tag d = origindirection;
    const float t = (cursor.x - originpoint.x) * d.x + (cursor.y - originpoint.y) * d.y;
    *placement = ztransform_tag{originpoint.x + t * d.x, originpoint.y + t * d.y, d.x, -d.y, d.y, d.x};
    return 4;
  }
  if (mode == 3) return 4;
  // Free, following the cursor, unless the cursor is by the guide's
  // nearest piece: along it within twice the radius of its ends, and
  // across it within twice the radius of the guide or of the fit's lift.
  zcoord_tag near{}, dir{};
  float dist = 0;
  const zitem* piece = nullptr;
  if (referenceline == nullptr || !nearestpiece(guideoutline, cursor, &near, &dir, &dist, &piece)) return 4;
  {
    zcoord_tag a{}, b{};
    itemstartpt(piece, &a);
    itemendpt(piece, &b);
    const float along = (cursor.x - a.x) * dir.x + (cursor.y - a.y) * dir.y;
    if (along < -2 * radius || along > std::hypot(b.x - a.x, b.y - a.y) + 2 * radius) return 4;
    if (dist > 2 * radius && std::fabs(dist - fitoffset) > 2 * radius) return 4;
  }
  // The guide in the frame of its nearest piece, and the best turn there.
  const ztransform_tag toframe{-(dir.x * near.x + dir.y * near.y), -(-dir.y * near.x + dir.x * near.y),
                               dir.x, dir.y, -dir.y, dir.x};
  zitem* guide = copylist(guideoutline);
  transformlist(toframe, guide);
  zitem* stretch = guidestretch(guide, footprintwidth > 0 ? footprintwidth : 1.0f);
  float turn = 0;
  const float clearance = footprint != nullptr && stretch != nullptr ? bestfitangle(stretch, footprint, &turn) : 0.0f;
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&guide);
  float angle = std::atan2(dir.y, dir.x) + turn;
  if (mode == 4) angle = std::round(angle / kHalfPi) * kHalfPi;
  const float c = std::cos(angle), s = std::sin(angle);
  *placement = ztransform_tag{near.x - s * fitoffset, near.y + c * fitoffset, c, -s, s, c};
  int result = clearance > reach ? 3 : 1;
  // Near a candidate segment the footprint's end is set on its start, its
  // long side along the segment.
  findcandidates(hole);
  zcoord_tag start{}, along{};
  float length = 0;
  if (snapcandidate(candidatestarts, candidatedirections, candidatelengths, candidatecount, candidatehalf, cursor,
                    radius, &start, &along, &length) != 0) {
    float a = std::atan2(along.y, along.x) - (uprightfootprint_ ? kHalfPi : 0.0f);
    if (mode == 4) a = std::round(a / kHalfPi) * kHalfPi;
    const float ca = std::cos(a), sa = std::sin(a);
    const zcoord_tag k = candidatecorner;
    *placement = ztransform_tag{start.x - (ca * k.x - sa * k.y), start.y - (sa * k.x + ca * k.y), ca, -sa, sa, ca};
    result = 2;
  }
  if (footprint != nullptr && footprintleaves(placement, footprint, guideoutline) != 0) result = 3;
  return result;
}

int CIStripCom::GetDragLines(zcoord_tag* cursor, int mode, float r, zitem** component, zitem** candidates) {
  if (component != nullptr) *component = nullptr;
  if (candidates != nullptr) *candidates = nullptr;
  if (cursor == nullptr) return 5;
  radius = r;
  ztransform_tag t{};
  const int result = Place(*cursor, mode, &t);
  if (component != nullptr && componentitems != nullptr) {
    *component = copylist(componentitems);
    transformlist(t, *component);
  }
  if (candidates != nullptr && result < 5) {
    for (int k = 0; k < candidatecount; ++k) {
      const zcoord_tag a = candidatestarts[k];
      const zcoord_tag b{a.x + candidatelengths[k] * candidatedirections[k].x,
                         a.y + candidatelengths[k] * candidatedirections[k].y};
      appenditem(candidates, newlineitem(&a, &b));
    }
  }
  return result;
}

int CIStripCom::GetPosition(zcoord_tag* cursor, int mode, float r, zcoord_tag* position, double* angle) {
  if (cursor == nullptr) return 5;
  radius = r;
  ztransform_tag t{};
  const int result = Place(*cursor, mode, &t);
  if (position != nullptr) *position = zcoord_tag{t.tx, t.ty};
  if (angle != nullptr) *angle = std::atan2(t.m21, t.m11) / 0.01745329;
  return result;
}
