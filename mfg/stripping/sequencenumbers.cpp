// Sequence numbers on the view while a sequence tool runs: a number beside
// each member (at a line's middle, a text's corner, another item's centre)
// and thin connections from each member to the next. The drawing is first
// laid out as labels and connections in view coordinates, then plotted on
// the view's screen channel; nothing in the document changes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/loopcombine.h"
#include "core/lang/message.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "mfg/stripping/sequence.h"
#include "plot/channels.h"

namespace {

// A null transform stands for identity, so callers can lay out in section coordinates by passing
// none.
zcoord_tag transformed(const ztransform_tag* t, zcoord_tag p) {
  if (t == nullptr) return p;
  zcoord_tag out{};
  transpoint(p.x, p.y, t, &out);
  return out;
}

// Midpoint and tangent at parameter 0.5 of a line, arc or curve.
void midtangent(const zitem* item, zcoord_tag* mid, zcoord_tag* tangent) {
  // The curve at parameter 0.5 weighs its control points 1, 3, 3, 1 over 8, and the tangent is the
  // derivative there. With x values 0, 2, 4, 6 the middle is (0 + 6 + 12 + 6) / 8 = 3 and the
  // tangent's x is 1.5 + 3 + 1.5 = 6 before scaling.
  if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = static_cast<const zbezieritem*>(item);
    mid->x = (b->p[0].x + 3 * b->p[1].x + 3 * b->p[2].x + b->p[3].x) / 8;
    mid->y = (b->p[0].y + 3 * b->p[1].y + 3 * b->p[2].y + b->p[3].y) / 8;
    tangent->x = 0.75f * (b->p[1].x - b->p[0].x) + 1.5f * (b->p[2].x - b->p[1].x) + 0.75f * (b->p[3].x - b->p[2].x);
    tangent->y = 0.75f * (b->p[1].y - b->p[0].y) + 1.5f * (b->p[2].y - b->p[1].y) + 0.75f * (b->p[3].y - b->p[2].y);
  } else {
    igetmidpt_impl(item, mid);
    itangentvec_impl(&asline(item)->geom, mid, tangent);
  }
  // A zero tangent, as from coinciding control points, stays zero instead of being divided by its
  // length.
  const float len = std::hypot(tangent->x, tangent->y);
  if (len > 0) {
    tangent->x /= len;
    tangent->y /= len;
  }
}

// Start and end of an item as the connections use them: a line's own, the
// centre of any other item's extent.
bool itemends(const zitemtree* leaf, zcoord_tag* start, zcoord_tag* end) {
  const zitem* item = leaf->item;
  // The kinds that get no number are passed over by the connections too.
  if (item == nullptr || item->type == ITEM_SECEND || item->type == ITEM_SECTION || item->type == ITEM_MASK ||
      item->type == ITEM_FILEWIN)
    return false;
  if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
    itemstartpt(item, start);
    itemendpt(item, end);
    return true;
  }
  // The extent kept in the tree node is used, not one measured afresh. Start and end coincide, so
  // a connection reaches the centre and the next one leaves from the same point.
  if (isextentempty(&leaf->extent)) return false;
  start->x = end->x = 0.5f * (leaf->extent.xmin + leaf->extent.xmax);
  start->y = end->y = 0.5f * (leaf->extent.ymin + leaf->extent.ymax);
  return true;
}

// Collects items depth first, so nested groups come out flattened in walking order. A sub-section
// with a placement is not entered, and its contents stay out of the group's connections.
void leavesof(zitemtree* section, std::vector<zitemtree*>& out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type != ITEM_SECEND && n->item->type != ITEM_SECTION) out.push_back(n);
    } else if (n->header != nullptr && n->header->placement == nullptr) {
      leavesof(n, out);
    }
  });
}

// The copy is later freed as a list. Its link is cut so that freeing ends with this one item.
zitem* copyof(const zitem* item) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  return c;
}

}  // namespace

// Each character is taken to be as wide as the text is high. "12" with placement 2 moves left by 2
// * 2.4 = 4.8 and so ends at the point; with placement 1 it moves by half its width, 2 * 1.75 =
// 3.5, and by half its height in y.
void seqnumberlabel(int number, zcoord_tag point, int placement, int style, zseqlabel* out) {
  *out = zseqlabel{};
  std::snprintf(out->text, sizeof out->text, "%d", number);
  const float chars = static_cast<float>(std::strlen(out->text));
  out->at = point;
  out->size = 2.4f;
  if (placement == 2) {
    out->at.x -= 2.4f * chars;
  } else if (placement == 1) {
    out->size = 3.5f;
    out->at.x -= 1.75f * chars;
    out->at.y -= 1.75f;
  }
  // Styles pair up: 0 and 1 are a line's, 2 and 3 another item's, the odd one of each pair being
  // for a group.
  out->viewmode = (style == 1 || style == 3) ? 3 : 2;
  out->drawmode = style <= 1 ? 3 : 4;
}

// Measures a transformed copy, so the document's item stays as it is and the label's size and
// offsets are not scaled with the view. Each way out after the copy is made has to free it.
bool seqlabelfor(int number, const ztransform_tag* transform, const zitem* item, bool grouplabel, zseqlabel* out) {
  if (item == nullptr) return false;
  const int kind = item->type;
  if (kind == ITEM_SECEND || kind == ITEM_SECTION || kind == ITEM_MASK || kind == ITEM_FILEWIN) return false;
  zitem* copy = copyof(item);
  if (transform != nullptr) itranspitem_impl(transform, copy);
  zcoord_tag point{};
  int placement = 0;
  int style = 2;
  if (kind == ITEM_LINE || kind == ITEM_BEZIER) {
    zcoord_tag t{};
    midtangent(copy, &point, &t);
    // The tangent is turned to point towards larger y, so a sloping line gets its number on the
    // same side whichever way it runs. Direction (0.6, -0.8) gives x = -0.6 and the number starts
    // at the middle; (0.6, 0.8) makes it end there. A horizontal line is not turned, so there the
    // direction still decides.
    if (t.y < 0) t.x = -t.x;
    placement = t.x > 0 ? 2 : 0;
    style = 0;
  } else if (kind == ITEM_TEXT) {
    const ztextitem* text = static_cast<const ztextitem*>(copy);
    const int j = text->justify;
    const float c = std::cos(text->cell.angle), s = std::sin(text->cell.angle);
    // The remainder of the justification by 3 picks the shift along the text: half the width
    // forward for 0, none for 1, half back for 2. The whole quotient picks the shift across it in
    // half heights. Both are then rotated by the text's angle. For 4 the shift is 0 along and half
    // the height less 0.4 of the size across.
    const float along = (1 - (j % 3)) * 0.5f * text->cell.width;
    const float across = (j / 3) * 0.5f * text->cell.height - 0.4f * text->cell.size;
    point.x = text->cell.anchorx + along * c - across * s;
    point.y = text->cell.anchory + along * s + across * c;
  } else {
    zsize_tag e{};
    iitemextent_impl(copy, &e);
    if (isextentempty(&e)) {
      zitem* slot = copy;
      idelitemlist_impl(&slot);
      return false;
    }
    point.x = 0.5f * (e.xmin + e.xmax);
    point.y = 0.5f * (e.ymin + e.ymax);
  }
  zitem* slot = copy;
  idelitemlist_impl(&slot);
  seqnumberlabel(number, point, placement, grouplabel ? style + 1 : style, out);
  return true;
}

// Connection ends are found and compared in section coordinates and transformed only when stored,
// while labels are placed on transformed copies. A member that is a placed design gets neither
// number nor connection; the next connection then runs on from the last member that had ends.
void CISequence::layoutnumbers(const ztransform_tag* transform, zseqdrawing* out) {
  out->labels.clear();
  out->connections.clear();
  if (group == nullptr) return;
  bool haveprevious = false;
  zcoord_tag previous{};
  auto connect = [&](zcoord_tag from, zcoord_tag to, bool inside) {
    if (samepoint(from, to)) return;
    out->connections.push_back(zseqconnection{transformed(transform, from), transformed(transform, to),
                                              inside ? 305 : 304});
  };
  std::vector<zitemtree*> members;
  foreachsectionentry(group, [&](zitemtree* n) { members.push_back(n); });
  for (zitemtree* m : members) {
    const int n = m->firstnum;
    zseqlabel label{};
    if (m->kind != TREE_LEAF && m->header != nullptr && m->header->placement == nullptr) {
      std::vector<zitemtree*> leaves;
      leavesof(m, leaves);
      if (showconnections != 0) {
        bool first = true;
        for (zitemtree* leaf : leaves) {
          zcoord_tag s{}, e{};
          if (!itemends(leaf, &s, &e)) continue;
          // The connection arriving from outside still counts as outside. A line followed by a
          // group of three separate lines gives 304, 305, 305.
          if (haveprevious) connect(previous, s, !first);
          previous = e;
          haveprevious = true;
          first = false;
        }
      }
      // The whole group shows one number, its own, at its first leaf; groups nested in it show
      // none.
      if (!leaves.empty() && seqlabelfor(n, transform, leaves.front()->item, true, &label))
        out->labels.push_back(label);
      continue;
    }
    if (m->kind != TREE_LEAF) continue;
    zcoord_tag s{}, e{};
    // When a member has no ends, the previous point is kept and the next connection bridges over
    // it.
    if (showconnections != 0 && itemends(m, &s, &e)) {
      if (haveprevious) connect(previous, s, false);
      previous = e;
      haveprevious = true;
    }
    if (seqlabelfor(n, transform, m->item, false, &label)) out->labels.push_back(label);
  }
}

namespace {

// Plots a laid-out drawing on the view's screen channel.
void plotdrawing(zview_tag* view, void** device, const zseqdrawing& drawing) {
  if (view == nullptr) return;
  // The current view is switched for the plotting and put back at the end, so no return may be
  // added in between without restoring it.
  zview_tag* keep = getcurview();
  setcurview(view);
  gwork->messagecode[0] = ' ';
  zoutdevice* ch = nullptr;
  openoutdevice(kChannelScreen, "", &ch, nullptr);
  if (ch != nullptr) {
    *device = ch;
    // Connections are plotted before the labels, so that the numbers are drawn over the lines.
    for (const zseqconnection& c : drawing.connections) {
      zgeomline g{};
      makegeomline(&c.from, &c.to, &g);
      plotitem(view, ch, &g, c.plotstyle);
    }
    for (const zseqlabel& l : drawing.labels) {
      const ztextplace place{l.size, 0.0f, 0.0f};
      plottext(view, ch, l.text, static_cast<int>(std::strlen(l.text)), l.at, &place, l.drawmode);
    }
    freeoutdevice(&ch);
    *device = nullptr;
  }
  // A channel that cannot open leaves its code: the numbers are an aid on
  // the screen only, never a failure of the tool.
  gwork->messagecode[0] = ' ';
  setcurview(keep);
}

}  // namespace

// The switch is stored first because layoutnumbers reads it from the member. CheckDeleted has to
// run before the group is tested, so that the test and the layout see the group as that call
// leaves it.
int CISequence::drawItemNumbers(ztransform_tag* transform, int16_t show) {
  showconnections = show;
  CheckDeleted();
  if (group == nullptr) return 0;
  zseqdrawing drawing;
  layoutnumbers(transform, &drawing);
  plotdrawing(view, &outdevice, drawing);
  return 1;
}

// ---------------------------------------------------------------- one-ups

namespace {

// Of the pieces of the line from a to b inside the outline, the midpoint
// nearest to the centre; false when no piece lies inside.
bool insidemidpoint(const zitem* outline, zcoord_tag a, zcoord_tag b, zcoord_tag centre, zcoord_tag* out) {
  zitem* line = newlinexy(a.x, a.y, b.x, b.y);
  zitem* pieces = line;
  // Clipping works on the list through its head pointer, so from here on only that head is used,
  // both for the search and for freeing.
  clipitems(outline, nullptr, true, false, 0, &pieces);
  clearmsg();
  bool found = false;
  float best = 0;
  for (const zitem* p = pieces; p != nullptr; p = p->next) {
    if (p->type != ITEM_LINE) continue;
    zcoord_tag m{};
    igetmidpt_impl(p, &m);
    const float d = std::hypot(m.x - centre.x, m.y - centre.y);
    // The first line piece is taken whatever its distance, since best means nothing until then.
    // With the centre at 50 and pieces 0 to 30 and 60 to 100, the midpoints 15 and 80 lie 35 and
    // 30 away, so 80 wins.
    if (!found || d < best) {
      best = d;
      *out = m;
      found = true;
    }
  }
  idelitemlist_impl(&pieces);
  return found;
}

}  // namespace

void oneuplabelpoint(zdoc_tag* design, zcoord_tag* point) {
  *point = zcoord_tag{};
  if (design == nullptr || design->rootsection == nullptr) return;
  const zsize_tag& e = design->rootsection->extent;
  // This centre is also the fallback for a layout, when no outline comes back or one of the two
  // lines has no piece inside it.
  if (!isextentempty(&e)) {
    point->x = 0.5f * (e.xmin + e.xmax);
    point->y = 0.5f * (e.ymin + e.ymax);
  }
  // A layout placed as a one-up is labelled inside its outline: the middle
  // of the inside pieces of the two lines through its box's centre.
  if (design->docmode != 3) return;
  zitem* outline = nullptr;
  designoutline(design, 0, false, nullptr, 0.0f, &outline);
  clearmsg();
  if (outline == nullptr) return;
  zsize_tag box{};
  itemlistextent(outline, &box);
  if (!isextentempty(&box)) {
    const zcoord_tag c{0.5f * (box.xmin + box.xmax), 0.5f * (box.ymin + box.ymax)};
    zcoord_tag across{}, up{};
    // Both lines must give a point before the fallback is replaced. Midpoints (80, 50) and (50,
    // 40) put the label at (65, 45).
    if (insidemidpoint(outline, {box.xmin, c.y}, {box.xmax, c.y}, c, &across) &&
        insidemidpoint(outline, {c.x, box.ymin}, {c.x, box.ymax}, c, &up)) {
      point->x = 0.5f * (across.x + up.x);
      point->y = 0.5f * (across.y + up.y);
    }
  }
  idelitemlist_impl(&outline);
}

// The number shown is the one-up's position in the walk, not its stored number, so one-ups
// numbered 100 and 200 read 1 and 2. Members without a placement are neither counted nor drawn.
void CISequenceOneups::layoutnumbers(const ztransform_tag* transform, zseqdrawing* out) {
  out->labels.clear();
  out->connections.clear();
  if (l1env.node == nullptr) return;
  std::vector<zitemtree*> oneups;
  foreachsectionentry(l1env.node, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && n->header->placement != nullptr) oneups.push_back(n);
  });
  int count = 0;
  zcoord_tag previous{};
  for (zitemtree* o : oneups) {
    zcoord_tag local{};
    oneuplabelpoint(o->header->placement->document, &local);
    // The inner transform takes the point from the design into the layout, the outer one from
    // there into the view; the order matters.
    const zcoord_tag at = transformed(transform, transformed(&o->header->placement->transform, local));
    ++count;
    if (count > 1 && !samepoint(previous, at)) {
      const float dx = at.x - previous.x, dy = at.y - previous.y;
      const float len = std::hypot(dx, dy);
      if (len > 4.1f) {
        const float ux = dx / len, uy = dy / len;
        out->connections.push_back(zseqconnection{zcoord_tag{previous.x + 2 * ux, previous.y + 2 * uy},
                                                  zcoord_tag{at.x - 2 * ux, at.y - 2 * uy}, 304});
      }
    }
    previous = at;
    zseqlabel label{};
    seqnumberlabel(count, at, 1, 1, &label);
    out->labels.push_back(label);
  }
}

// Connections are included without a switch here. With no layout section the drawing is simply
// empty, and the answer is still 1.
int CISequenceOneups::drawItemNumbers(ztransform_tag* transform) {
  zseqdrawing drawing;
  layoutnumbers(transform, &drawing);
  plotdrawing(view, &outdevice, drawing);
  return 1;
}
