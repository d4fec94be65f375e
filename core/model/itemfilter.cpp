/*
 * Decides whether one design item qualifies under a filter. The kind flags are tested first; only
 * if the filter has blocks are the item's fields copied into a flat attribute record, scaled for
 * the search, and compared. Blocks linked by nextblock must all be satisfied, while ranges linked
 * by nextrange are alternatives. The same chains serve the tests of whole sections, the
 * item-number ranges handed to a search, and the copies converted through a placement's transform.
 * The last group of functions tests geometry against a rectangle or a lasso. Nothing is kept here
 * between calls, and refusals are reported through setmsg.
 */
#include "core/model/itemfilter.h"

#include <cmath>
#include <cstring>

#include "core/func/wildcard.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"

namespace {

// Slack for comparing real values; it also marks a segment too short to be measured by length.
constexpr float kWithin = 0.005f;
constexpr float kAngleTol = 1e-5f;
constexpr float kTwoPi = 6.2831855f;

// Both ends are widened by the slack, so a range of 2.0 to 2.0 accepts 1.996 and 2.004 and a
// rounded value still matches.
bool realwithin(float v, const zselblock* r) {
  return v >= r->u.r.rangefrom - kWithin && v <= r->u.r.rangeto + kWithin;
}

// The ends are included and there is no slack; a range whose from exceeds its to matches nothing.
bool intin(int v, const zselblock* r) { return r->u.i.rangefrom <= v && v <= r->u.i.rangeto; }

// Codes 41 to 79 are the ones whose properties are looked up among the document's rule types;
// other codes stand for themselves.
bool isspecialrule(int code) { return code >= 41 && code <= 79; }

// The root of the determinant is the length factor of the transform: m11 = m22 = 2 with m12 = m21
// = 0 gives the root of 4, which is 2. The absolute value keeps a mirrored transform positive, and
// a singular one gives 0, which must be checked before dividing.
float determinantscale(const ztransform_tag* t) {
  return std::sqrt(std::fabs(t->m11 * t->m22 - t->m12 * t->m21));
}

// The result points into the search's own level record, so it is valid only while that level is.
// Null means that no scaling applies.
const ztransform_tag* currenttransform(const zsearch* search) {
  if (search == nullptr || search->filterlevel == nullptr) return nullptr;
  return &search->filterlevel->transform;
}

// Whether a block of the kind says anything about an item of the type.
bool kindapplies(int32_t itemtype, int32_t kind) {
  // A false result does not reject the item by itself; selblockspass decides what a block that
  // does not apply means.
  switch (itemtype) {
    case ITEM_LINE:
      return (kind >= 8 && kind <= 13) || (kind >= 17 && kind <= 23) || kind == 28 ||
             (kind >= 36 && kind <= 41) || kind == 44;
    case ITEM_SECTION:
      return kind == 25 || kind == 26 || kind == 27;
    case ITEM_TEXT:
      return kind == 8 || kind == 10 || kind == 14 || kind == 15 || kind == 16 || kind == 35 ||
             kind == 42 || kind == 43;
    case ITEM_ARROW:
      return kind == 8 || kind == 10 || kind == 14 || kind == 17 || kind == 42;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      // A dimension answers to kind 24 and to whatever text answers to. The recursion goes one
      // step deep, because ITEM_TEXT has its own case.
      return kind == 24 || kindapplies(ITEM_TEXT, kind);
    case ITEM_CONLINE:
      return kind == 8 || kind == 10;
    case ITEM_MASK:
      return kind == 8 || kind == 10 || kind == 17 || kind == 23;
    case ITEM_BEZIER:
      return (kind >= 8 && kind <= 13) || kind == 19 || kind == 20 || kind == 21 || kind == 36 ||
             kind == 37 || kind == 38;
    case ITEM_IMAGE:
    case ITEM_FILEWIN:
      return kind == 8;
    default:
      return false;
  }
}

// An ordinary code is compared directly. A special code is compared through the general type of
// its rule type, so one that the document does not know fails, and without a document it counts as
// 20.
bool gentypepasses(zdoc_tag* doc, const zselattrs* a, const zselblock* r) {
  const int c = a->typecode;
  if (!isspecialrule(c)) return intin(c, r);
  if (doc == nullptr) return intin(20, r);
  const zruletype* rt = findruletype(doc, c);
  if (rt == nullptr) return false;
  if (intin(rt->gentype, r)) return true;
  // Some special rules also answer to general type 1, whatever their own: a wave or zigzag without
  // nicks or partial cut, and the two perforating kinds below. A range of 1 to 1 thus accepts such
  // a rule even if its gentype is 5.
  const bool plainwave = (rt->kind == RKIND_WAVE || rt->kind == RKIND_ZIGZAG) &&
                         rulenickwidth(rt) < kWithin && !rulepartialcut(rt);
  const bool perf = rt->kind == RKIND_EPERF || rt->kind == RKIND_SCALOP;
  return (plainwave || perf) && intin(1, r);
}

// An ordinary code fails for both values of rotary, so FLAT and ROTARY are not opposites: an item
// can fail both. The effective code is used, so a rule override of the search decides here.
bool rotarypasses(zdoc_tag* doc, const zselattrs* a, int rotary) {
  if (!isspecialrule(a->efftypecode) || doc == nullptr) return false;
  const zruletype* rt = findruletype(doc, a->efftypecode);
  return rt != nullptr && rt->rotary == rotary;
}

bool slotwidthpasses(zdoc_tag* doc, const zselattrs* a, const zselblock* r) {
  // The pointage gives the default width, for example 2 * 0.3556 = 0.7112. A rule type with
  // burntype 1 replaces it, but only if its own slot width is not practically zero.
  float width = a->pointage * 0.3556f;
  if (isspecialrule(a->efftypecode) && doc != nullptr) {
    const zruletype* rt = findruletype(doc, a->efftypecode);
    if (rt != nullptr && rt->burntype == 1 && rt->slotwidth >= kWithin) width = rt->slotwidth;
  }
  // Other rule kinds fail whatever their width. The kind comes from the item's own code, while the
  // width above follows the effective code.
  const int category = getrulekind(a->typecode);
  return category >= 1 && category <= 4 && realwithin(width, r);
}

// Tests one range record only; the caller walks the alternatives. A kind without a case fails, so
// a new block kind needs a case here as well as in kindapplies.
bool rangepasses(zdoc_tag* doc, const zselattrs* a, const zselblock* r) {
  switch (r->kind) {
    // Item numbers are not compared here. Their ranges reach the search through getselblockitems,
    // so the block lets the item through.
    case SELK_ITEMS:
      return true;
    case SELK_SUBTYPES:
      return intin(a->subtype, r);
    case SELK_TYPES:
    case SELK_FONTTYPE:
    case SELK_LINTYPE:
      return intin(a->typecode, r);
    case SELK_GENTYPES:
      return gentypepasses(doc, a, r);
    case SELK_FLAT:
      return rotarypasses(doc, a, 0);
    case SELK_ROTARY:
      return rotarypasses(doc, a, 1);
    case SELK_SIZES:
    case SELK_TEXSIZE:
      return realwithin(a->size, r);
    case SELK_ORIENTS:
    case SELK_TEXROT:
      return angleinrange(a->angle, r->u.r.rangefrom, r->u.r.rangeto);
    case SELK_SLANTS:
      return realwithin(a->slant, r);
    case SELK_LENGTHS:
    case SELK_LINLEN:
      return realwithin(a->length, r);
    case SELK_RADIUSS:
      // A negative radius marks a straight line. Without the sign test a range reaching below zero
      // could match one.
      return a->radius >= 0.0f && realwithin(a->radius, r);
    case SELK_POINTAGES:
    case SELK_LINPOI:
      return realwithin(a->pointage, r);
    case SELK_SLOTWIDTH:
      return slotwidthpasses(doc, a, r);
    case SELK_BRIDGES:
    case SELK_BRINUM:
      return intin(a->bridgecount, r);
    case SELK_CORNERS:
      // The count is compared with its sign turned, so a stored count of -3 passes a corner range
      // of 3 to 3 and a positive count does not. Straight lines are kept out by their negative
      // radius.
      return a->radius >= 0.0f && intin(-a->bridgecount, r);
    case SELK_WIDTHS:
    case SELK_BRIWIDTH:
      return realwithin(a->bridgewidth, r);
    case SELK_VALUES:
      return realwithin(a->value, r);
    case SELK_CLASSES:
      // An include passes whatever classes are asked for; its class code is only a 0 put there by
      // fillselattrs.
      return a->incname[0] != '\0' || intin(a->classcode, r);
    case SELK_SNAMES:
      return sectionnamematches(a->secname, r);
    case SELK_INCLUDE:
      return a->incname[0] != '\0' && includenamematches(a->incname, r);
    case SELK_LINROT:
      // Both ends must fit the same range record. A start in one alternative and an end in another
      // do not add up to a match.
      return angleinrange(a->startangle, r->u.r.rangefrom, r->u.r.rangeto) &&
             angleinrange(a->endangle, r->u.r.rangefrom, r->u.r.rangeto);
    case SELK_NICKWIDTH:
      return realwithin(a->nickwidth, r);
    default:
      return false;
  }
}

float pointagevalue(int16_t stored) { return stored == 255 ? 1.5f : static_cast<float>(stored); }

// The zeros are set first, so a line without a bridge record still answers a range that includes 0
// bridges or width 0.
void bridgeattrs(const zlineitem* line, zselattrs* a) {
  a->bridgecount = 0;
  a->bridgewidth = 0.0f;
  a->nickwidth = 0.0f;
  // The head fields are kept in both the shared and the expanded layout.
  if (line->bridge != nullptr) {
    a->bridgecount = line->bridge->count;
    a->bridgewidth = line->bridge->width;
    a->nickwidth = line->bridge->nickwidth;
  }
}

// Names are padded with blanks on the right, so a blank first character is taken to mean that
// there is no name.
bool nameblank(const char* name) { return name[0] == ' '; }

// The lasso test of a segment that met the lasso's extent.
bool segmentinlasso(const zselwindow* window, const zgeomline* segment) {
  const zcoord_tag p{segment->startx, segment->starty};
  const zcoord_tag q{segment->endx, segment->endy};
  // The clipping works on item lists, so the segment is put into a temporary line item. The full
  // geometry is copied over it afterwards, because the two end points alone would lose the curve
  // of an arc.
  zlineitem* line = newlineitem(&p, &q);
  line->geom = *segment;
  // The length sums below cannot judge a segment no longer than the slack, so its start point is
  // tested instead. The temporary item is released first, as this path does not reach the common
  // release.
  if (segment->length <= kWithin) {
    const zcoord_tag start{segment->startx, segment->starty};
    zitem* item = line;
    ideleteitem_impl(&item);
    return pointinlooptest(start, window->lassotree, kWithin) == 1;
  }
  // The clipping gets the list's address and may leave several pieces or none, so from here on the
  // list is what must be summed and released, not the line.
  zitem* list = line;
  clipitemsbyloops(window->lassoloops, 1, &list);
  float inside = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) inside += asline(i)->geom.length;
  }
  idelitemlist_impl(&list);
  // A segment of length 10 with 9.99 inside fails this test, since 9.99 is not above 9.995, but
  // passes the crossing test below. The slack there keeps a mere touch from counting.
  if (window->inside != 0) return inside > segment->length - kWithin;
  return inside > kWithin;
}

bool pointinbox(zcoord_tag p, const zsize_tag* b) {
  return p.x >= b->xmin && p.x <= b->xmax && p.y >= b->ymin && p.y <= b->ymax;
}

}  // namespace

// ---- The item test -----------------------------------------------------

bool itemkindpasses(const zitem* item, const zseldata* filter) {
  // Sections pass whatever the flags say; the graphics mode and the blocks judge them later.
  if (item->type == ITEM_SECTION || filter == nullptr) return true;
  const uint8_t* f = filter->kindflags;
  // A kind with a flag of its own passes whenever every kind is asked for,
  // so its flag alone decides and the full compare is left to the others.
  switch (item->type) {
    case ITEM_LINE:
      return asline(item)->geom.radius < 0.0f ? f[SELF_STRAIGHT] != 0 : f[SELF_ARC] != 0;
    case ITEM_BEZIER:
      return f[SELF_BEZIER] != 0;
    case ITEM_CONLINE:
      return f[SELF_CONSTRUCT] != 0;
    case ITEM_TEXT:
      return f[SELF_TEXT] != 0;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      return f[SELF_DIMENSION] != 0;
    case ITEM_ARROW:
      return f[SELF_ARROW] != 0;
    case ITEM_IMAGE:
      return f[SELF_IMAGE] != 0;
    case ITEM_MASK:
      return f[SELF_MASK] != 0;
    case ITEM_FILEWIN:
      // When not every kind is asked for, a file window needs its own flag and the text flag
      // together.
      return seldataallkinds(filter) || (f[SELF_FILEWIN] != 0 && f[SELF_TEXT] != 0);
    default:
      return seldataallkinds(filter);
  }
}

namespace {

// The item's attributes; the end angles (arc tangents, and a curve's
// tangents) only when asked for.
void fillselattrs(const zsearch* search, const zitem* item, zselattrs* a, bool angles);

// Only a rotation block reads the end angles.
bool blocksreadangles(const zseldata* filter) {
  // Only the head of each block is looked at, which relies on the alternatives having the same
  // kind. If another kind starts to read startangle or endangle it must be added here, or it would
  // compare against zeros.
  for (const zselblock* b = filter->blocks; b != nullptr; b = b->nextblock)
    if (b->kind == SELK_LINROT) return true;
  return false;
}

bool itempasses(zdoc_tag* doc, const zseldata* filter, const zsearch* search, const zitem* item) {
  // End markers only close a section in the list, so they do not qualify under any filter, not
  // even a null one.
  if (item == nullptr || item->type == ITEM_SECEND) return false;
  if (!itemkindpasses(item, filter)) return false;
  // In this mode the answer is final: sections pass without their blocks being consulted, and
  // everything else fails.
  if (filter != nullptr && filter->graphicsmode == 1 && seldataallkinds(filter)) {
    return item->type == ITEM_SECTION;
  }
  // Without selection blocks only the kinds decide: the attributes (angles
  // among them) are not worked out for nothing.
  if (filter == nullptr || filter->blocks == nullptr) return true;
  // The record starts as zeros because fillselattrs sets just the fields of the item's own type.
  zselattrs attrs{};
  fillselattrs(search, item, &attrs, blocksreadangles(filter));
  // Scaling must come after the fill and before the comparison, since it changes the filled values
  // in place.
  if (search != nullptr) scaleselattrs(search, &attrs);
  return selblockspass(doc, &attrs, filter);
}

}  // namespace

// Without a search there is no rule override and no scaling, so the item's stored values are
// compared.
bool itempassesselfilter(zdoc_tag* doc, const zseldata& filter, const zitem* item) {
  return itempasses(doc, &filter, nullptr, item);
}

// The document comes from the search. With no search the rule-type lookups take their branch for a
// null document.
bool itempassessearchfilter(const zseldata* filter, const zsearch* search, const zitem* item) {
  return itempasses(search != nullptr ? search->filterdoc : nullptr, filter, search, item);
}

// The record is not cleared here, so fields foreign to the item's type keep what the caller had in
// them. The values are unscaled; scaleselattrs is a separate step.
void getselattrs(const zsearch* search, const zitem* item, zselattrs* a) { fillselattrs(search, item, a, true); }

namespace {

void fillselattrs(const zsearch* search, const zitem* item, zselattrs* a, bool angles) {
  a->itemtype = item->type;
  switch (item->type) {
    case ITEM_SECEND:
      a->typecode = 0;
      break;
    case ITEM_LINE: {
      const zlineitem* l = asline(item);
      a->typecode = l->typecode;
      a->efftypecode = l->typecode;
      a->subtype = l->bridgeset;
      a->length = l->geom.length;
      a->radius = l->geom.radius;
      a->pointage = pointagevalue(l->pointage);
      bridgeattrs(l, a);
      if (angles) {
        a->startangle = iatang_impl(&l->geom);
        a->endangle = ifinishang_impl(&l->geom);
      }
      // This must follow the item's own bridge values, or they would overwrite the override.
      // typecode keeps the item's own code, so TYPES ranges still match it, while the lookups by
      // efftypecode see the replacement. The nick width stays the item's own.
      if (search != nullptr && search->overridecount > 0 && search->ruleoverride.bridgecount > 0) {
        a->bridgecount = search->ruleoverride.bridgecount;
        a->bridgewidth = search->ruleoverride.bridgewidth;
        a->efftypecode = search->ruleoverride.typecode;
      }
      break;
    }
    case ITEM_SECTION: {
      const zsectionitem* s = assection(item);
      // The section name has ten characters and no terminator, so it is copied by size.
      std::memcpy(a->secname, s->name, sizeof a->secname);
      if (s->include != 0) {
        a->classcode = 0;
        std::memcpy(a->incname, s->u.filename, sizeof a->incname);
        // A file name that fills the field would leave no terminator, and includenamematches
        // measures the name with strlen.
        a->incname[sizeof a->incname - 1] = '\0';
      } else {
        a->classcode = s->typecode;
        // The empty string is what tells an ordinary section from an include in the CLASSES and
        // INCLUDE tests.
        a->incname[0] = '\0';
      }
      break;
    }
    case ITEM_TEXT: {
      const ztextitem* t = static_cast<const ztextitem*>(item);
      a->typecode = t->typecode;
      a->size = t->cell.size;
      a->angle = t->cell.angle;
      a->slant = t->cell.slant;
      break;
    }
    case ITEM_ARROW: {
      const zarrowitem* r = static_cast<const zarrowitem*>(item);
      a->typecode = r->typecode;
      a->size = r->headsize;
      a->length = pointdistance(r->start, r->end);
      break;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      const zdimitem* d = static_cast<const zdimitem*>(item);
      a->typecode = d->typecode;
      a->size = d->cell.size;
      a->angle = d->cell.angle;
      a->slant = d->cell.slant;
      a->value = d->value;
      break;
    }
    case ITEM_MASK: {
      const zmaskitem* m = static_cast<const zmaskitem*>(item);
      a->typecode = m->typecode;
      a->length = m->length;
      a->bridgewidth = m->width;
      break;
    }
    case ITEM_BEZIER: {
      const zbezieritem* b = asbezier(item);
      a->typecode = b->typecode;
      a->efftypecode = b->typecode;
      a->subtype = b->flag;
      a->pointage = pointagevalue(b->pointage);
      a->bridgecount = 0;
      a->bridgewidth = 0.0f;
      a->nickwidth = 0.0f;
      // Leaving here saves evaluating the curve when no block reads its end angles.
      if (!angles) break;
      zcurveseg seg{};
      itemgeom(item, &seg);
      zcurvepoint p0{};
      zcurvepoint p1{};
      // Parameters 0 and 1 are the two ends of the curve. Only the direction of each tangent is
      // wanted, so the length that comes with it is discarded.
      curvepointtan(&seg, 0.0f, &p0);
      curvepointtan(&seg, 1.0f, &p1);
      float len = 0.0f;
      igetdistangle_impl(p0.tx, p0.ty, &len, &a->startangle);
      igetdistangle_impl(p1.tx, p1.ty, &len, &a->endangle);
      break;
    }
    case ITEM_CONLINE:
    case ITEM_IMAGE:
    case ITEM_FILEWIN:
      a->typecode = ashdr(const_cast<zitem*>(item))->typecode;
      break;
    default:
      break;
  }
}

}  // namespace

// Divides the line's measures by the scale of the search level, so with a scale of 2 a length of
// 10 is compared as 5. It works in place, so a second call would divide again.
void scaleselattrs(const zsearch* search, zselattrs* a) {
  const ztransform_tag* t = currenttransform(search);
  if (t == nullptr || a->itemtype != ITEM_LINE) return;
  const float s = determinantscale(t);
  // A singular transform has no usable scale, so the values stay as they are rather than being
  // divided by zero.
  if (s == 0.0f) return;
  a->length /= s;
  a->bridgewidth /= s;
  a->nickwidth /= s;
  // The negative radius of a straight line is a marker, not a measure, and stays untouched.
  if (a->radius > 0.0f) a->radius /= s;
}

// Every applicable block must have at least one matching range. Types 1 to 3 joined with lengths 5
// to 6 accept a type 2 line of length 5.5 but not one of length 8.
bool selblockspass(zdoc_tag* doc, const zselattrs* a, const zseldata* filter) {
  if (filter == nullptr) return true;
  const bool allkinds = seldataallkinds(filter);
  for (const zselblock* b = filter->blocks; b != nullptr; b = b->nextblock) {
    if (kindapplies(a->itemtype, b->kind)) {
      bool any = false;
      // The block itself is the first of its ranges, so the walk starts at b and not at
      // b->nextrange.
      for (const zselblock* r = b; r != nullptr && !any; r = r->nextrange) {
        any = rangepasses(doc, a, r);
      }
      if (!any) return false;
      continue;
    }
    // These blocks have no say over an item they do not apply to, so a class block, for one,
    // leaves a line alone.
    if (a->itemtype == ITEM_SECTION || b->kind == SELK_CLASSES ||
        (b->kind >= SELK_FONTTYPE && b->kind <= SELK_NICKWIDTH)) {
      continue;
    }
    // Any other block that does not apply rejects the item, but only while every kind is asked
    // for. Once the flags name particular kinds, they have already chosen the item and the block
    // is ignored.
    if (allkinds) return false;
  }
  return true;
}

bool angleinrange(float angle, float from, float to) {
  const float lo = from - kAngleTol;
  float hi = to + kAngleTol;
  if (hi < lo) hi += kTwoPi;
  // The distance from the start is brought into one turn by the loops, so an angle stored as
  // negative or above a full turn compares correctly.
  float d = angle - lo;
  while (d < 0.0f) d += kTwoPi;
  while (d >= kTwoPi) d -= kTwoPi;
  return d < hi - lo;
}

bool sectionnamematches(const char* name, const zselblock* block) {
  // A section without a name passes every name pattern.
  if (nameblank(name)) return true;
  // The padding is not part of the name: LID with seven blanks after it is matched with length 3.
  int len = 10;
  while (len > 0 && name[len - 1] == ' ') --len;
  // The pattern may fill its field without a terminator, so the search for its end is bounded. An
  // empty pattern matches no named section.
  const int patlen = static_cast<int>(strnlen(block->u.text, sizeof block->u.text));
  if (patlen == 0) return false;
  return namepatternmatches('=', block->u.text, patlen, name, len);
}

bool includenamematches(const char* name, const zselblock* block) {
  const int patlen = static_cast<int>(strnlen(block->u.text, sizeof block->u.text));
  if (patlen == 0) return false;
  return namepatternmatches('=', block->u.text, patlen, name, static_cast<int>(std::strlen(name)));
}

// Missing information counts as a pass: no node, no header or no filter, and likewise a section
// that has a placement.
bool sectionclasspasses(const zseldata* filter, const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return true;
  if (node->header->placement != nullptr) return true;
  if (filter == nullptr) return true;
  const zselblock* last = nullptr;
  for (const zselblock* b = filter->blocks; b != nullptr; b = b->nextblock) {
    // The last CLASSES block of the chain replaces any earlier one, and only its ranges are tried.
    if (b->kind == SELK_CLASSES) last = b;
  }
  if (last == nullptr) return true;
  for (const zselblock* r = last; r != nullptr; r = r->nextrange) {
    if (intin(node->header->classcode, r)) return true;
  }
  return false;
}

// Only sections directly below the root are compared with the list. The root and anything deeper
// pass, and an empty list rejects every section of that first level.
bool layerinlist(const zitemtree* node, const uint16_t* list, int count) {
  if (node == nullptr || node->header == nullptr) return true;
  const zitemtree* parent = node->header->parentnode;
  if (parent == nullptr) return true;
  const bool parentisroot = parent->header == nullptr || parent->header->parentnode == nullptr;
  if (!parentisroot) return true;
  for (int i = 0; i < count; ++i) {
    if (list[i] == static_cast<uint16_t>(node->firstnum)) return true;
  }
  return false;
}

int selitemranges(const zseldata* filter, uint16_t* from, uint16_t* to, int room) {
  const zselblock* items = findselblock(filter, SELK_ITEMS);
  int n = 0;
  // The ranges are counted before any is copied, so a refused block leaves the caller's arrays
  // untouched. A filter without an ITEMS block gives 0, which is not the same as the refusal's -1.
  for (const zselblock* r = items; r != nullptr; r = r->nextrange) ++n;
  if (n > room) {
    setmsg("UIRNGS");
    return -1;
  }
  n = 0;
  for (const zselblock* r = items; r != nullptr; r = r->nextrange, ++n) {
    from[n] = static_cast<uint16_t>(r->u.i.rangefrom);
    to[n] = static_cast<uint16_t>(r->u.i.rangeto);
  }
  return n;
}

void getselblockitems(zsearch* search, int mode, const zseldata* filter) {
  // Cleared before the mode is looked at, so a mode other than 1 leaves an empty table and not the
  // ranges of an earlier filter.
  search->refcount = 0;
  if (mode != 1) return;
  const int n = selitemranges(filter, search->reffrom, search->refto, kSearchRefRanges);
  search->refcount = static_cast<int16_t>(n < 0 ? 0 : n);
}

void collectselsections(zenviron* env, const zseldata* filter, uint16_t* from, uint16_t* to,
                        int* count) {
  *count = 0;
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, kWithin, filter, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  bool full = false;
  while (state != nullptr && msgok()) {
    zsearch* current = state;
    if (nextnearitem(&state, &item) == nullptr || item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      // The starting section is met too. It is recognised by its node at the top of the stack and
      // is entered without being recorded; the size test guards the index.
      const bool start = current->top >= 1 &&
                         current->nodes.size() > static_cast<size_t>(current->top) &&
                         current->nodes[current->top] == env->node;
      if (!start) {
        if (*count < kMaxRefRanges) {
          from[*count] = static_cast<uint16_t>(assection(item)->itemnum);
          to[*count] = from[*count];
          ++*count;
        } else {
          // Only noted here; the message is set after the search has been ended.
          full = true;
        }
        // Without this the search would go on into the section and record the sections nested in
        // it as well.
        skipsearchnode(current);
      }
    }
    // Section references and end markers are released here in either case. Other items are
    // released only if the search hands out copies, since otherwise they still belong to the list
    // being searched.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND || current->copyitems != 0) {
      ideleteitem_impl(&item);
    }
    item = nullptr;
    if (full) break;
  }
  if (state != nullptr) endsearch(&state);
  if (full) {
    setmsg("UIRNGS");
    return;
  }
  if (*count == 0) {
    from[0] = 0;
    to[0] = 0;
    *count = 1;
  }
}

// ---- Filters for placed sections ---------------------------------------

zselblock* transformselblocks(const zselblock* list, const ztransform_tag* t, float scale) {
  // The work is done on a copy, which belongs to the caller; the source list is not changed.
  zselblock* copy = copyselblocks(list);
  for (zselblock* b = copy; b != nullptr; b = b->nextblock) {
    for (zselblock* r = b; r != nullptr; r = r->nextrange) {
      switch (r->kind) {
        case SELK_SIZES:
        case SELK_LENGTHS:
        case SELK_RADIUSS:
        case SELK_WIDTHS:
          // The absolute value keeps the bounds positive under a negative scale: with -2 a range
          // of 1 to 3 becomes 2 to 6.
          r->u.r.rangefrom = std::fabs(r->u.r.rangefrom * scale);
          r->u.r.rangeto = std::fabs(r->u.r.rangeto * scale);
          break;
        case SELK_ORIENTS: {
          const float from = r->u.r.rangefrom;
          // The width is taken before rangefrom is overwritten and added back at the end. The new
          // upper bound may pass a full turn, which angleinrange allows for.
          const float span = r->u.r.rangeto - from;
          const float cx = std::cos(from);
          const float cy = std::sin(from);
          const float x = t->tx + t->m11 * cx + t->m12 * cy;
          const float y = t->ty + t->m21 * cx + t->m22 * cy;
          float len = 0.0f;
          float angle = 0.0f;
          igetdistangle_impl(x, y, &len, &angle);
          r->u.r.rangefrom = angle;
          r->u.r.rangeto = angle + span;
          break;
        }
        default:
          break;
      }
    }
  }
  return copy;
}

// The source struct arrives by value, but its lists still belong to the caller. dest gets lists of
// its own and must release them.
void transformseldata(zseldata source, const ztransform_tag* t, zseldata* dest) {
  const float s = determinantscale(t);
  copyselflags(&source, dest);
  dest->blocks = transformselblocks(source.blocks, t, s);
  // Windows are carried over only under the identity transform; under any other, dest has none.
  dest->windows = transisidentity(t) ? copyselblocks(source.windows) : nullptr;
  dest->level = source.level;
  dest->graphicsmode = source.graphicsmode;
}

// ---- Window and lasso tests --------------------------------------------

bool segmentinwindow(const zselwindow* window, const zgeomline* segment) {
  zsize_tag e{};
  segmentextent(segment, &e);
  // The rectangle's sides follow the axes, so comparing extents is exact for the inside test. No
  // slack is given: an end just past the border fails.
  if (window->inside != 0 && window->lasso == 0) {
    return e.xmin >= window->box.xmin && e.xmax <= window->box.xmax &&
           e.ymin >= window->box.ymin && e.ymax <= window->box.ymax;
  }
  // For a lasso the box is its extent, so this spares the costly clipping for segments well away
  // from it.
  if (!extentsoverlap(&e, &window->box)) return false;
  if (window->lasso == 0) {
    return segment->radius < 0.0f ? segmentinextent(segment, &window->box)
                                  : segmentnearextent(segment, &window->box);
  }
  return segmentinlasso(window, segment);
}

bool conlineinwindow(const zselwindow* window, const zconitem* item) {
  const zconline con = conlineofitem(item);
  zgeomline part{};
  bool meets = false;
  clipconlinetoextent(&con, &window->box, &part, &meets);
  if (!meets) return false;
  // The clipped part lies in the box by its making, so the inside test would accept it for any
  // line that meets the box. Only kind 1 may go on to that test.
  if (window->inside != 0 && item->kind != 1) return false;
  return segmentinwindow(window, &part);
}

bool edgeinwindow(const zselwindow* window, zcoord_tag a, zcoord_tag b) {
  if (pointinbox(a, &window->box) && pointinbox(b, &window->box)) return true;
  // At least one end is outside the box by now, so the edge cannot be wholly inside.
  if (window->inside != 0 && window->lasso == 0) return false;
  if (!pointsegmentinextent(a, b, &window->box)) return false;
  if (window->lasso == 0) return true;
  zgeomline seg{};
  makegeomline(&a, &b, &seg);
  return segmentinlasso(window, &seg);
}

bool cornersinwindow(const zselwindow* window, const zimageitem* item) {
  const zcoord_tag* c = item->corners;
  // The corners are walked in the order 0, 1, 3, 2 and back to 0, which gives the four edges
  // tested below.
  const zcoord_tag path[5] = {c[0], c[1], c[3], c[2], c[0]};
  for (int i = 0; i < 4; ++i) {
    const bool in = edgeinwindow(window, path[i], path[i + 1]);
    // One failing edge settles the inside case and one passing edge settles the crossing case.
    if (window->inside != 0 && !in) return false;
    if (window->inside == 0 && in) return true;
  }
  // Reaching this point means that every edge passed in inside mode, or that none did in crossing
  // mode. An image whose outline does not meet the window is therefore not crossed by it.
  return window->inside != 0;
}
