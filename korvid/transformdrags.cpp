/*
 * Prepares a private copy of a selection for one kind of transform and derives a transformed list
 * from it for a cursor position. A setter stores mode, reference points and items in the drag
 * record; the preview functions take the record as const and work on fresh copies, so the stored
 * items can serve one cursor position after another. Rotations and scales store the items relative
 * to their centre, which lets one matrix turn or stretch them and put them back. Where a preview
 * expands texts into plot lines, it uses the current document and view. Setters overwrite the item
 * pointer, so a used record has to be cleared before it is set again.
 */
#include "korvid/transformdrags.h"

#include <cmath>

#include "core/cmds/blends.h"
#include "core/geom/geomtypes.h"
#include "core/geom/handlepoints.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/mfg/arctransforms.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/style/plotconvert.h"
#include "korvid/context.h"

namespace {

// Shortest length that still gives a usable direction or reference length.
constexpr float kNear = 0.005f;
constexpr float kScaleTolerance = 0.2f;

// The selection kind whose copies carry the move vector.
constexpr int32_t kRuleSelection = 20;

float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

// The matrix applies as x' = m11 x + m12 y + t.x and y' = m21 x + m22 y + t.y, so the translation
// comes after the turn or scale.
ztransform_tag matrix(float m11, float m12, float m21, float m22, zcoord_tag t) {
  return ztransform_tag{t.x, t.y, m11, m12, m21, m22};
}

zitem* copylist(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

void transform(const ztransform_tag& t, zitem* list) { itransitemlist_impl(&t, list); }

void move(zitem* list, zcoord_tag by) { translateitems(list, by.x, by.y); }

// A copy of the list moved by an offset, in one walk (the preview of every
// cursor position copies the whole selection); *texts tells whether it
// holds text items.
zitem* movedcopy(const zitem* list, zcoord_tag by, bool* texts) {
  // Serves the items that are not lines; lines get the offset added directly below.
  ztransform_tag t = identitytrans;
  t.tx = by.x;
  t.ty = by.y;
  zitem* head = nullptr;
  zitem* last = nullptr;
  *texts = false;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    if (c->type == ITEM_LINE) {
      // A shift leaves lengths, radii and sweeps as they are.
      zgeomline& g = asline(c)->geom;
      g.startx += by.x;
      g.starty += by.y;
      g.endx += by.x;
      g.endy += by.y;
      g.centrex += by.x;
      g.centrey += by.y;
    } else {
      if (c->type == ITEM_TEXT) *texts = true;
      itranspitem_impl(&t, c);
    }
    // The kept tail spares a walk to the end for each item and preserves the order of the source
    // list.
    appenditemtail(c, &head, &last);
  }
  return head;
}

// Unit vector from a to b and their distance; none within 0.005.
zcoord_tag unitto(zcoord_tag a, zcoord_tag b, float* d) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  *d = std::sqrt(dx * dx + dy * dy);
  // NaN passes the first comparison, hence the separate finiteness test. The distance is handed
  // back even when the vector is zero, so callers can test it. From (0, 0) to (3, 4) it is 5 with
  // the vector (0.6, 0.8).
  if (*d < kNear || !std::isfinite(*d)) return {0.0f, 0.0f};
  return {dx / *d, dy / *d};
}

// Items kept relative to a, turned from direction d to direction u about a.
void rotatefromto(zitem* list, zcoord_tag d, zcoord_tag u, zcoord_tag a) {
  // For unit vectors the dot product is the cosine and the cross product the sine of the angle
  // between them, so no trigonometry is needed: d = (1, 0) and u = (0, 1) give c = 0, s = 1, a
  // quarter turn counter-clockwise. A zero vector would make both 0 and collapse the items onto a.
  const float c = d.x * u.x + d.y * u.y, s = d.x * u.y - d.y * u.x;
  transform(matrix(c, -s, s, c, a), list);
}

// A non-uniform scale about the origin and then moved; an equal scale keeps
// arcs as arcs without approximating them.
void scalexy(zitem** list, float sx, float sy, zcoord_tag by) {
  // Scaling by 1 in place changes nothing: no walk over the items.
  if (sx == 1.0f && sy == 1.0f && by.x == 0.0f && by.y == 0.0f) return;
  // The offset is added after scaling, so items stored relative to a centre return to it when by
  // is that centre.
  const ztransform_tag t = matrix(sx, 0.0f, 0.0f, sy, by);
  if (sx == sy)
    transform(t, *list);
  else
    transformitemsbridged(&t, kScaleTolerance, list);
}

// Every text item replaced in its place by the plot text lines built for it
// in the current document and view. A text that gives none stays.
void textlines(zitem** list) {
  // link points at the pointer that leads to the current item, so the head of the list is replaced
  // in the same way as an item in the middle.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (item->type != ITEM_TEXT) {
      link = &item->next;
      continue;
    }
    zitem* lines = nullptr;
    igetplottextitem_impl(getcurdoc(), getcurview(), item, &lines);
    if (lines == nullptr) {
      link = &item->next;
      continue;
    }
    zitem* last = nullptr;
    // The end of the new lines takes over the rest of the list before the text item is cut loose
    // and deleted; otherwise the items behind it would be lost.
    lastitem(lines, &last);
    last->next = item->next;
    *link = lines;
    item->next = nullptr;
    ideleteitem_impl(&item);
    // Goes on behind the inserted lines, so they are not examined again.
    link = &last->next;
  }
}

// Links the items of more themselves, without copying, so they belong to the result afterwards.
// The tail is read only once the result holds something, and just the new part is walked to find
// its end.
void appendlist(zitem** result, zitem** tail, zitem* more) {
  if (more == nullptr) return;
  if (*result == nullptr)
    *result = more;
  else
    (*tail)->next = more;
  zitem* last = nullptr;
  lastitem(more, &last);
  *tail = last;
}

// The corners must follow one another round the shape; the modulo closes it from the fourth back
// to the first. In crosswise order two of the sides would become diagonals.
void outline(const zcoord_tag c[4], zitem** list) {
  for (int i = 0; i < 4; ++i) {
    const zcoord_tag p = c[i], q = c[(i + 1) % 4];
    zlineitem* l = newplainline(&p, &q);
    l->typecode = 20;
    appenditem(list, l);
  }
}

// Raster images of the list replaced by their outlines.
void imageoutlines(zitem** list) {
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (item->type != ITEM_IMAGE) {
      link = &item->next;
      continue;
    }
    zitem* lines = nullptr;
    // An image item gives four lines here, so the end found below exists without a test for an
    // empty list.
    igetdragimagelines_impl(item, &lines);
    zitem* last = nullptr;
    lastitem(lines, &last);
    last->next = item->next;
    *link = lines;
    item->next = nullptr;
    ideleteitem_impl(&item);
    link = &last->next;
  }
}

// Leaves items, count and construction alone. The count is set by the setters of the repeat and
// mirror modes, which are the ones that read it.
void resetfields(zdraginfo_tag* drag) {
  drag->mode = kDragOff;
  drag->base = {0.0f, 0.0f};
  drag->anchor = {0.0f, 0.0f};
  drag->refdir = {0.0f, 0.0f};
  drag->factor = 0.0f;
}

// The record's copy of the selection; with the move vector for selections
// of rule lines.
void takeselection(zdraginfo_tag* drag, const zselection* sel) {
  // The old pointer is overwritten without being freed, so icleardraginfo_impl has to come first
  // when the record still holds items.
  drag->items = sel != nullptr ? igetselitems_impl(sel, drag->construction, 0) : nullptr;
}

// Must follow takeselection, which replaces the list. The line from p to q then becomes one of the
// stored items and goes through the same transforms.
void addmoveline(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q) {
  if (sel == nullptr || sel->mode != kRuleSelection) return;
  appenditem(&drag->items, newplainline(&p, &q));
}

void setrelative(zdraginfo_tag* drag, const zselection* sel, int32_t mode, zcoord_tag centre, zcoord_tag r) {
  drag->mode = mode;
  drag->base = r;
  drag->anchor = centre;
  takeselection(drag, sel);
  // Shifts the centre to the origin, where matrices turn and scale: with centre (10, 5) a point at
  // (12, 5) is stored as (2, 0). Previews put it back by using the anchor as translation.
  move(drag->items, {-centre.x, -centre.y});
  float d = 0.0f;
  // Stays zero when r lies within 0.005 of the centre.
  drag->refdir = unitto(centre, r, &d);
}

// A copy rotated from the reference direction to u about the anchor, or
// moved back unrotated when the cursor is at the anchor.
zitem* rotatedcopy(const zdraginfo_tag* drag, zcoord_tag u, float d) {
  zitem* copy = copylist(drag->items);
  // A cursor on the anchor gives no direction to turn to, but the stored items are relative to the
  // anchor and still have to be moved back.
  if (d > kNear)
    rotatefromto(copy, drag->refdir, u, drag->anchor);
  else
    move(copy, drag->anchor);
  return copy;
}

// Mirrored about the axis through the anchor (flag set) or onto the cursor.
zitem* mirroredcopy(const zdraginfo_tag* drag, zcoord_tag cursor, bool xmirror) {
  zitem* copy = copylist(drag->items);
  const float mx = xmirror ? -1.0f : 1.0f, my = xmirror ? 1.0f : -1.0f;
  if (drag->count != 0) {
    // Mirroring about x = a maps x to 2a - x: with the anchor at 10, a point at 12 goes to 8. The
    // other coordinate keeps its value.
    const zcoord_tag t = xmirror ? zcoord_tag{2.0f * drag->anchor.x, 0.0f} : zcoord_tag{0.0f, 2.0f * drag->anchor.y};
    transform(matrix(mx, 0.0f, 0.0f, my, t), copy);
  } else {
    move(copy, {-drag->anchor.x, -drag->anchor.y});
    transform(matrix(mx, 0.0f, 0.0f, my, cursor), copy);
  }
  return copy;
}

// Builds three images of the selection: mirrored in y, mirrored in x, and mirrored in both. The
// unmirrored selection is not part of the result.
zitem* fourmirror(const zdraginfo_tag* drag, zcoord_tag cursor) {
  zitem* h = copylist(drag->items);
  if (drag->count != 0) {
    transform(matrix(1.0f, 0.0f, 0.0f, -1.0f, {0.0f, 2.0f * drag->anchor.y}), h);
  } else {
    move(h, {-drag->anchor.x, -drag->anchor.y});
    transform(matrix(1.0f, 0.0f, 0.0f, -1.0f, cursor), h);
  }
  zitem* l = copylist(drag->items);
  // appendlist takes over the lists it is given, and h is needed twice: once in the result as it
  // is, once as the source of the double mirror image.
  zitem* hcopy = copylist(h);
  zitem* tail = nullptr;
  zitem* mirrored = nullptr;
  appendlist(&mirrored, &tail, l);
  appendlist(&mirrored, &tail, hcopy);
  if (drag->count != 0)
    transform(matrix(-1.0f, 0.0f, 0.0f, 1.0f, {2.0f * drag->anchor.x, 0.0f}), mirrored);
  else
    transform(matrix(-1.0f, 0.0f, 0.0f, 1.0f, cursor), mirrored);
  zitem* result = nullptr;
  tail = nullptr;
  appendlist(&result, &tail, h);
  appendlist(&result, &tail, mirrored);
  return result;
}

}  // namespace

// Meant for a record without items: the pointer is set to null and nothing is freed.
void iinitdraginfo_impl(zdraginfo_tag* drag) {
  drag->items = nullptr;
  resetfields(drag);
  drag->construction = 1;
}

// Frees the stored items and switches the mode off, so previews return null until a setter runs.
// The construction flag survives.
void icleardraginfo_impl(zdraginfo_tag* drag) {
  idelitemlist_impl(&drag->items);
  resetfields(drag);
}

// The items keep their document coordinates, and p is the point that will follow the cursor.
void isetmovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q) {
  drag->mode = kDragMove;
  drag->base = p;
  drag->anchor = {0.0f, 0.0f};
  takeselection(drag, sel);
  addmoveline(drag, sel, p, q);
}

void isetrotatedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r) {
  setrelative(drag, sel, kDragRotate, centre, r);
}

void isetrotatemovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r) {
  setrelative(drag, sel, kDragRotateMove, centre, r);
}

void isetscaledrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r) {
  setrelative(drag, sel, kDragScale, centre, r);
  // The direction serves rotations; a scale takes its line from the anchor and the base when the
  // preview is made.
  drag->refdir = {0.0f, 0.0f};
  drag->factor = pointdistance(centre, r);
}

// Here the pick point goes into the anchor, from which the preview measures one step. With n of 0
// or less the preview is empty.
void isetnmovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q, int32_t n) {
  drag->mode = kDragRepeatMove;
  drag->base = {0.0f, 0.0f};
  drag->anchor = p;
  drag->count = n;
  takeselection(drag, sel);
  addmoveline(drag, sel, p, q);
}

void isetnrotatedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, int32_t n) {
  setrelative(drag, sel, kDragRepeatRotate, centre, r);
  drag->count = n;
}

void isetscalexdrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, float fy) {
  setrelative(drag, sel, kDragScaleX, centre, r);
  drag->refdir = {0.0f, 0.0f};
  drag->factor = std::fabs(centre.x - r.x);
  // The fixed y factor is applied once to the stored copy, so previews scale in x alone. It has to
  // follow setrelative, because scalexy works about the origin.
  scalexy(&drag->items, 1.0f, fy, {0.0f, 0.0f});
}

void isetscaleydrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, float fx) {
  setrelative(drag, sel, kDragScaleY, centre, r);
  drag->refdir = {0.0f, 0.0f};
  drag->factor = std::fabs(centre.y - r.y);
  // The fixed x factor goes into the stored copy in the same way, leaving y to the preview.
  scalexy(&drag->items, fx, 1.0f, {0.0f, 0.0f});
}

void isetanglemovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q, float angle) {
  drag->mode = kDragAngleMove;
  drag->base = q;
  drag->anchor = p;
  drag->factor = angle;
  takeselection(drag, sel);
  // The angle is in radians. The turn is done once here, so that the preview merely shifts the
  // items by cursor - p.
  const float c = fcos(angle), s = fsin(angle);
  // The rotated p tells how far the turn about the origin carries the point; shifting by p - mp
  // brings it back. For a quarter turn and p = (10, 0), mp is (0, 10) and the shift (10, -10), so
  // p stays where it was.
  const zcoord_tag mp{c * p.x - s * p.y, s * p.x + c * p.y};
  transform(matrix(c, -s, s, c, {p.x - mp.x, p.y - mp.y}), drag->items);
}

void isetvermirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag) {
  drag->mode = kDragMirrorX;
  drag->base = {0.0f, 0.0f};
  drag->anchor = p;
  drag->count = flag;
  takeselection(drag, sel);
}

void isethormirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag) {
  isetvermirrordrag_impl(drag, sel, p, flag);
  // Has to come after the shared setter, which stores the mode of the vertical axis.
  drag->mode = kDragMirrorY;
}

void isetfourmirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag) {
  isetvermirrordrag_impl(drag, sel, p, flag);
  drag->mode = kDragFourMirror;
}

zitem* igetdragitems_impl(const zdraginfo_tag* drag, zcoord_tag cursor) {
  if (drag == nullptr) return nullptr;
  const zcoord_tag a = drag->anchor;
  zitem* list = nullptr;
  switch (drag->mode) {
    case kDragMove:
    case kDragRotateMove:
    case kDragAngleMove: {
      // Text lines of a moved text are the moved text lines.
      const zcoord_tag from = drag->mode == kDragAngleMove ? a : drag->base;
      bool texts = false;
      list = movedcopy(drag->items, {cursor.x - from.x, cursor.y - from.y}, &texts);
      // The list is walked again only if the copy met a text item.
      if (texts) textlines(&list);
      break;
    }
    case kDragRotate: {
      float d = 0.0f;
      const zcoord_tag u = unitto(a, cursor, &d);
      list = rotatedcopy(drag, u, d);
      textlines(&list);
      break;
    }
    case kDragScale: {
      float d = 0.0f;
      const zcoord_tag u = unitto(a, drag->base, &d);
      // Projects the cursor onto the line from the centre to the base point and divides by their
      // distance. With centre (0, 0), base (10, 0) and cursor (15, 7) the factor is 1.5; the
      // sideways 7 has no effect. A cursor behind the centre gives a negative factor, which turns
      // the items by half a turn.
      const float f = d < kNear ? 0.0f : ((cursor.x - a.x) * u.x + (cursor.y - a.y) * u.y) / d;
      list = copylist(drag->items);
      transform(matrix(f, 0.0f, 0.0f, f, a), list);
      // Dimensions are refreshed after the transform has changed the lengths they span, and before
      // texts are split into lines. The range test relies on the four type constants being
      // consecutive.
      for (zitem* it = list; it != nullptr; it = it->next)
        if (it->type >= ITEM_DIM1 && it->type <= ITEM_DIM4) refreshdimension(getcurdoc(), it);
      textlines(&list);
      break;
    }
    case kDragScaleX:
    case kDragScaleY: {
      list = copylist(drag->items);
      // Comes before the scale, so that an unequal stretch meets four lines in place of a raster
      // image.
      imageoutlines(&list);
      const bool x = drag->mode == kDragScaleX;
      const float span = x ? cursor.x - a.x : cursor.y - a.y;
      // With a reference length of 20, a cursor 30 to the right of the centre scales x by 1.5. A
      // reference length up to 0.005 leaves the size unchanged, which also avoids a division by
      // zero.
      const float f = drag->factor <= kNear ? 1.0f : span / drag->factor;
      scalexy(&list, x ? f : 1.0f, x ? 1.0f : f, a);
      textlines(&list);
      break;
    }
    case kDragRepeatMove: {
      zitem* tail = nullptr;
      const zcoord_tag step{cursor.x - a.x, cursor.y - a.y};
      // movedcopy sets this anew for each copy; as the copies come from the same items, the last
      // value holds for the whole list.
      bool texts = false;
      // Copies start at k = 1, so the original position is left out: a step of (5, 0) and a count
      // of 3 give shifts of 5, 10 and 15.
      for (int32_t k = 1; k <= drag->count; ++k)
        appendlist(&list, &tail, movedcopy(drag->items, {step.x * static_cast<float>(k), step.y * static_cast<float>(k)}, &texts));
      if (texts) textlines(&list);
      break;
    }
    case kDragRepeatRotate: {
      float d = 0.0f;
      const zcoord_tag u = unitto(a, cursor, &d);
      // The step is the angle from the reference direction to the cursor: 10 and 40 degrees place
      // copies at 40, 70 and 100. If it passes zero, as from 350 to 10, the step is -340 degrees,
      // which for a whole k ends in the same direction as 20.
      float a0 = ratan2(drag->refdir.y, drag->refdir.x), a1 = ratan2(u.y, u.x);
      if (a0 < 0.0f) a0 += TWOPI_F;
      if (a1 < 0.0f) a1 += TWOPI_F;
      zitem* tail = nullptr;
      for (int32_t k = 1; k <= drag->count; ++k) {
        const float ak = a0 + static_cast<float>(k) * (a1 - a0);
        // The angle is turned into a point at the cursor's distance, so that unitto and
        // rotatedcopy treat a copy like a single rotation, including a cursor on the anchor.
        const zcoord_tag point{a.x + d * fcos(ak), a.y + d * fsin(ak)};
        float dk = 0.0f;
        const zcoord_tag uk = unitto(a, point, &dk);
        appendlist(&list, &tail, rotatedcopy(drag, uk, dk));
      }
      textlines(&list);
      break;
    }
    case kDragMirrorX:
    case kDragMirrorY:
      list = mirroredcopy(drag, cursor, drag->mode == kDragMirrorX);
      textlines(&list);
      move(list, {cursor.x - a.x, cursor.y - a.y});
      break;
    case kDragFourMirror:
      list = fourmirror(drag, cursor);
      textlines(&list);
      move(list, {cursor.x - a.x, cursor.y - a.y});
      break;
    default:
      return nullptr;
  }
  return list;
}

zitem* igetdragitems2_impl(const zdraginfo_tag* drag, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3) {
  if (drag == nullptr || drag->mode != kDragRotateMove) return nullptr;
  const zcoord_tag a = drag->anchor;
  // Carries the vector from p1 to p2 over to the anchor, so these two points set the angle
  // wherever they lie.
  const zcoord_tag r{p2.x - p1.x + a.x, p2.y - p1.y + a.y};
  float d = 0.0f;
  const zcoord_tag u = unitto(a, r, &d);
  zitem* list = copylist(drag->items);
  // Either about 1 or exactly 0, the latter when the drag was set with r on the centre. The angle
  // is then measured from the positive x axis.
  const float refsize = std::sqrt(drag->refdir.x * drag->refdir.x + drag->refdir.y * drag->refdir.y);
  if (d <= kNear)
    move(list, a);
  else if (refsize < kNear)
    transform(matrix(u.x, -u.y, u.y, u.x, a), list);
  else
    rotatefromto(list, drag->refdir, u, a);
  // The turned items stand about the original centre at this point; p3 equal to the base point
  // leaves them there.
  move(list, {p3.x - drag->base.x, p3.y - drag->base.y});
  return list;
}

zitem* igetrectblenddrag_impl(const zcoord_tag* corner1, const zcoord_tag* corner2, float radius) {
  const float x1 = corner1->x, y1 = corner1->y, x2 = corner2->x, y2 = corner2->y;
  // Runs round the rectangle from corner1, so consecutive entries share a side whichever opposite
  // corners are given.
  const zcoord_tag c[4] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
  zitem* list = nullptr;
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newplainline(&c[i], &c[(i + 1) % 4]);
    l->itemnum = static_cast<uint16_t>(100 * (i + 1));
    l->typecode = 1;
    appenditem(&list, l);
  }
  // Two radii must fit on both sides, with 0.005 to spare: a 10 x 6 rectangle takes a radius of 3
  // but not 4. Otherwise the corners stay sharp, as they do for a radius below 0.005.
  if (radius >= kNear && 2.0f * radius <= std::fabs(x2 - x1) + kNear && 2.0f * radius <= std::fabs(y2 - y1) + kNear)
    blendcorners(radius, &list);
  return list;
}

void igetdragfilewinlines_impl(const zitem* item, zitem** list) {
  if (item == nullptr || item->type != ITEM_FILEWIN) return;
  zcoord_tag box[4];
  if (!itemboxcorners(item, box)) return;
  // Box corners come bottom left, top left, bottom right, top right.
  const zcoord_tag c[4] = {box[0], box[1], box[3], box[2]};
  outline(c, list);
}

void igetdragimagelines_impl(const zitem* item, zitem** list) {
  if (item == nullptr || item->type != ITEM_IMAGE) return;
  outline(static_cast<const zimageitem*>(item)->corners, list);
}

// Changes the stored copy itself, so later previews start from the turned items and repeated calls
// add up. An unknown kind leaves them as they are.
void itransformselitems_impl(int kind, zdraginfo_tag* drag) {
  ztransform_tag t{};
  switch (kind) {
    case 0:
    case 1:
    case 2: {
      const float angle = kind == 0 ? -HALFPI_F : kind == 1 ? HALFPI_F : PI_F;
      const float c = fcos(angle), s = fsin(angle);
      t = matrix(c, -s, s, c, {0.0f, 0.0f});
      break;
    }
    case 3:
      t = matrix(1.0f, 0.0f, 0.0f, -1.0f, {0.0f, 0.0f});
      break;
    case 4:
      t = matrix(-1.0f, 0.0f, 0.0f, 1.0f, {0.0f, 0.0f});
      break;
    default:
      return;
  }
  const zcoord_tag b = drag->base;
  // Chooses the translation that maps the base point to itself. For kind 4 and base (10, 3) the
  // matrix gives (-10, 3), so the shift is (20, 0) and a point at x = 12 goes to 8. This needs
  // items stored in the same coordinates as the base, as isetmovedrag_impl leaves them.
  t.tx = b.x - (t.m11 * b.x + t.m12 * b.y);
  t.ty = b.y - (t.m21 * b.x + t.m22 * b.y);
  transform(t, drag->items);
}
