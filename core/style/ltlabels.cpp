// Line-type labels and the LTLABEL command.
#include "core/style/ltlabels.h"
#include <algorithm>
#include "core/style/textselprops.h"
#include "core/model/seltextprops.h"
#include "core/model/selltlabelprops.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

#include "core/lang/dimtext.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/model/selitems.h"
#include "core/model/selectionlists.h"
#include "core/model/seltext.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include <cstdio>
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/changeservices.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/handlers.h"
#include "korvid/context.h"

namespace {

constexpr int16_t kLabelRule = 20;
constexpr int16_t kFillRule = 14;
constexpr float kSideAngle = 1.3962632f;  // 80 degrees

// The length is stored along with the ends because it is read back later: readlabelparts takes the
// extension length from the leader line.
zitem* straightline(zcoord_tag a, zcoord_tag b, int16_t rule, int number) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = rule;
  l->geom.radius = -1.0f;
  l->geom.startx = a.x;
  l->geom.starty = a.y;
  l->geom.endx = b.x;
  l->geom.endy = b.y;
  l->geom.length = std::hypot(b.x - a.x, b.y - a.y);
  return item;
}

// A sub-section of the label holding the items (consumed), numbered
// number; none (items freed) on failure.
zitemtree* addpart(zdoc_tag* doc, zitemtree* label, const char* name, int number, int classcode, int16_t stroke,
                   float swidth, zitem* items) {
  // The settings are written twice, to the section item and to the node's header. The header is
  // what colourofclass reads when the label is taken apart again.
  zitem* sec = newsectionitem();
  zsectionitem* s = assection(sec);
  std::memset(s->name, ' ', sizeof s->name);
  for (int i = 0; i < 10 && name[i] != '\0'; ++i) s->name[i] = name[i];
  s->itemnum = static_cast<uint16_t>(number);
  s->typecode = static_cast<int16_t>(classcode);
  s->u.sub.strokecode = stroke;
  s->u.sub.strokewidth = swidth;
  zitemtree* node = nullptr;
  additemnode(doc, sec, label, &node);
  if (node == nullptr || !msgok()) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  if (node->header != nullptr) {
    node->header->classcode = static_cast<int16_t>(classcode);
    node->header->stroke = stroke;
    node->header->strokewidth = swidth;
  }
  // The loop runs on after a message, so that items not yet handed to the tree are freed and not
  // lost. The node is still returned in that case, and callers must look at the message.
  while (items != nullptr) {
    zitem* item = items;
    items = items->next;
    item->next = nullptr;
    if (!msgok()) {
      ideleteitem_impl(&item);
      continue;
    }
    additemnode(doc, item, node, nullptr);
  }
  updateancestors(node);
  return node;
}

void buildlabel(zdoc_tag* doc, zitemtree* label);

}  // namespace

// Chooses which edge of the text faces the arrow's target, measured along and across the text
// direction. At angle 0, with the text to the right of the target, the answer is 3 (left edge); to
// the left of it, 5 (right edge); nearly straight below, 1 (top); nearly straight above, 7
// (bottom). Coinciding points give 3.
int labelside(zcoord_tag to, zcoord_tag pos, float angle, int longleader) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float vx = pos.x - to.x, vy = pos.y - to.y;
  const float along = vx * c + vy * s;
  float up = -vx * s + vy * c;
  // With an extension line the text is joined at its left or right end, so the part across the
  // text is dropped and the result can only be 3 or 5.
  if (longleader == 1) up = 0.0f;
  const float back = -along;
  const float down = -up;
  const float r = std::hypot(vx, vy);
  const float k = -r * std::cos(kSideAngle) * s + r * std::sin(kSideAngle) * c;
  // At angle 0, k is about 0.985 of the distance, so 1 needs a direction within 10 degrees of
  // vertical. An offset of (1, -10) has distance 10.05 and k 9.9, and 10 exceeds it: 1. An offset
  // of (5, -10) has k 11.0 and falls back to 3, and (-5, -10) gives 5.
  if (down > along && down > up && down > back) return down > k ? 1 : (back > 0.0f ? 5 : 3);
  if (back > along && back > up && back > down) return 5;
  if (up > along && up > back && up > down) return up > k ? 7 : (along > 0.0f ? 3 : 5);
  return 3;
}

// Moves the anchor from one edge midpoint to another so that the text box stays where it is when
// its justification changes. For a box of 20 by 4 at angle 0, going from 3 to 5 adds (20, 0) and
// from 3 to 1 adds (10, 2). With a side other than 1, 3, 5 or 7 the anchor is left alone.
void moveanchorside(int newside, int oldside, float width, float height, float angle, zcoord_tag* anchor) {
  auto point = [&](int side, zcoord_tag* p) {
    const float c = std::cos(angle), s = std::sin(angle);
    switch (side) {
      case 1: *p = {-s * height / 2, c * height / 2}; return true;
      case 3: *p = {-c * width / 2, -s * width / 2}; return true;
      case 5: *p = {c * width / 2, s * width / 2}; return true;
      case 7: *p = {s * height / 2, -c * height / 2}; return true;
      default: return false;
    }
  };
  zcoord_tag a{}, b{};
  if (newside == oldside || !point(newside, &a) || !point(oldside, &b)) return;
  anchor->x += a.x - b.x;
  anchor->y += a.y - b.y;
}

// Finds the class back from a stored head size, since the arrow keeps the size and not the class.
// For text size 10 a head of 10 gives 5 and 7.1 gives 3, while 8 matches no factor and gives 0.
int headsizeclass(float size, float head) {
  if (std::fabs(size - head) < 0.005f) return 5;
  const struct {
    float factor;
    int cls;
  } classes[] = {{0.46f, 1}, {0.58f, 2}, {0.71f, 3}, {0.85f, 4}, {1.15f, 6}, {1.3f, 7}};
  for (const auto& c : classes)
    if (std::fabs(size * c.factor - head) < 0.005f) return c.cls;
  return 0;
}

// Builds the box around the centre of the text's extent, so the justification does not matter. At
// angle 0 with centre (50, 20), width 20 and height 4 the corners run (40, 18), (60, 18), (60,
// 22), (40, 22). The text must have been measured before. The caller owns the four lines.
zitem* labelbox(const ztextitem* text, int16_t ruletype) {
  zsize_tag e;
  iitemextent_impl(text, &e);
  const zcoord_tag centre{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  const float a = text->cell.angle;
  const float w = text->cell.width, h = text->cell.height;
  const zcoord_tag u{std::cos(a), std::sin(a)}, n{-std::sin(a), std::cos(a)};
  zcoord_tag p[5];
  p[0] = {centre.x - w / 2 * u.x - h / 2 * n.x, centre.y - w / 2 * u.y - h / 2 * n.y};
  p[1] = {p[0].x + w * u.x, p[0].y + w * u.y};
  p[2] = {p[1].x + h * n.x, p[1].y + h * n.y};
  p[3] = {p[2].x - w * u.x, p[2].y - w * u.y};
  p[4] = p[0];
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 4; ++i) {
    zitem* line = straightline(p[i], p[i + 1], ruletype, (i + 1) * 100);
    if (tail != nullptr) tail->next = line;
    else head = line;
    tail = line;
  }
  return head;
}

// Builds the parts of a label in the order FILL, R, L, A, T and takes over the text, also on
// failure. Parts left out leave no hole in the numbering: a label with everything has them at 100
// to 500, a plain one has A at 100 and T at 200.
void makelabel(zdoc_tag* doc, zitemtree* label, ztextitem* text, zcoord_tag pos, zcoord_tag to,
               const zlabelparts& parts) {
  // Both boxes are made now, while the text is still at hand, because the text goes into its own
  // part at the end.
  zitem* border = parts.border == 1 ? labelbox(text, kLabelRule) : nullptr;
  zitem* fill = parts.fill ? labelbox(text, kFillRule) : nullptr;
  int number = 100;
  // Colour 1000 (the name "-") is no colour: the plain class 1000.
  const int cls = 1000 + parts.colour % 1000;
  if (fill != nullptr) {
    addpart(doc, label, "FILL", number, 1000 + parts.fillcolour % 1000, 10, 0.0f, fill);
    number += 100;
  }
  zitem* leader = nullptr;
  zcoord_tag start = pos;
  // The extension leaves the text on its anchored side, to the right for 5 and to the left
  // otherwise, and the arrow starts at its far end. With pos (50, 20), side 3, angle 0 and length
  // 5 the arrow starts at (45, 20). With length 0 no L part is made, and readlabelparts then
  // reports no extension.
  if (parts.longleader == 1 && parts.extlen > 0.0f) {
    const float a = text->cell.angle;
    const zcoord_tag d{parts.extlen * std::cos(a), parts.extlen * std::sin(a)};
    const int side = text->justify;
    start = side == 5 ? zcoord_tag{pos.x + d.x, pos.y + d.y} : zcoord_tag{pos.x - d.x, pos.y - d.y};
    leader = straightline(pos, start, kLabelRule, 100);
  }
  zitem* arrowitem = nullptr;
  allocitem(&arrowitem, ITEM_ARROW);
  zarrowitem* arrow = static_cast<zarrowitem*>(arrowitem);
  arrow->itemnum = 200;
  arrow->typecode = kLabelRule;
  arrow->start = start;
  arrow->end = to;
  arrow->headsize = widthfactor(text->cell.size, parts.headclass);
  // The arrow holds the stroke width of the whole label; readlabelparts reads it back from here.
  arrow->width = parts.swidth > 0.0f ? parts.swidth : 0.0f;
  arrow->sweep = 0.0f;
  arrow->headflags = parts.headtype >= 0 ? parts.headtype : 0;
  const bool stroked = parts.swidth > 0.0f;
  if (msgok() && border != nullptr) {
    addpart(doc, label, "R", number, cls, stroked ? 7 : 0, stroked ? parts.swidth : 0.0f, border);
    // The list now belongs to the part. Clearing the pointer keeps the cleanup below from freeing
    // it a second time.
    border = nullptr;
    number += 100;
  }
  if (msgok() && leader != nullptr) {
    addpart(doc, label, "L", number, cls, stroked ? 4 : 0, stroked ? parts.swidth : 0.0f, leader);
    leader = nullptr;
    number += 100;
  }
  if (!msgok()) {
    idelitemlist_impl(&border);
    idelitemlist_impl(&leader);
    ideleteitem_impl(&arrowitem);
    zitem* t = text;
    ideleteitem_impl(&t);
    return;
  }
  addpart(doc, label, "A", number, cls, 0, 0.0f, arrowitem);
  // addpart places the text as a single item, so its link must be cut and its number set
  // beforehand.
  text->itemnum = 100;
  text->next = nullptr;
  if (msgok()) {
    addpart(doc, label, "T", number + 100, cls, 0, 0.0f, text);
  } else {
    zitem* t = text;
    ideleteitem_impl(&t);
  }
  updateancestors(label);
}

// Creates the label section, fills it through buildlabel and makelabel and records it for undo.
// The undo step is opened before the section exists, so creating it belongs to the step.
void cmdltlabel() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  openundostep(doc);
  zitemtree* label = newsubsection("LTL");
  if (label == nullptr || !msgok()) {
    if (msgok()) setmsg("UIDMIS");
    return;
  }
  label->header->classcode = kLabelClass;
  // The label section stays, also when its parts cannot be made.
  buildlabel(doc, label);
  undorecordnode(doc, label);
}

namespace {

// Reads the settings first and allocates the text after them, so a bad keyword can return without
// cleanup. From makelabel on the text is no longer owned here.
void buildlabel(zdoc_tag* doc, zitemtree* label) {
  if (!haskey(KEY_POSITION) || !haskey(KEY_TO)) {
    setmsg("UIDMIS");
    return;
  }
  const float unit = getdocunitscale();
  const zparsedcmd& pc = gwork->parsedcmd;
  const zkeyslot& ps = keyslot(KEY_POSITION);
  // The position is taken straight from the parsed values and scaled here. A missing second value
  // counts as 0.
  zcoord_tag pos{pc.values[ps.firstvalue] * unit, ps.valuecount > 1 ? pc.values[ps.firstvalue + 1] * unit : 0.0f};
  // The limit is tested after scaling: with a unit of 25.4 a coordinate of 40000 becomes 1016000
  // and is refused.
  if (std::fabs(pos.x) > 1000000.0f || std::fabs(pos.y) > 1000000.0f) {
    unparsekeyword(KEY_POSITION, unit);
    setmsg("UILSIZ");
    return;
  }
  zcoord_tag to{};
  getkeypoint(KEY_TO, unit, &to);
  zlabelparts parts;
  int16_t value = 0;
  if (msgok() && haskey(KEY_BORDER)) {
    getkeycount(keyslot(KEY_BORDER).firstvalue, &value);
    parts.border = value;
  }
  if (msgok() && haskey(KEY_LONG)) {
    getkeycount(keyslot(KEY_LONG).firstvalue, &value);
    parts.longleader = value;
  }
  parts.fill = haskey(KEY_FCMYK);
  if (msgok() && haskey(KEY_EXTLEN)) getkeylength(KEY_EXTLEN, unit, &parts.extlen);
  if (msgok() && haskey(KEY_CMYK)) parts.colour = addcurrentcolor(doc);
  // The fill colour is read only when FCMYK is present; parts.fill was set from the same keyword
  // above.
  if (msgok() && parts.fill) parts.fillcolour = addfillcolor();
  if (msgok() && haskey(KEY_HEADSIZE)) {
    getkeyinteger(KEY_HEADSIZE, &value);
    parts.headclass = value;
  }
  if (msgok() && haskey(KEY_HEADTYPE)) {
    getkeyinteger(KEY_HEADTYPE, &value);
    parts.headtype = value;
  }
  if (msgok() && haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, unit, &parts.swidth);
  if (!msgok()) return;
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* text = static_cast<ztextitem*>(item);
  inittextfromcommand(text);
  if (msgok() && (haskey(KEY_FONT) || haskey(KEY_TYPE))) fontfromkeyword(doc, &text->typecode);
  if (msgok()) readtextcommand(text, nullptr);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  text->itemnum = 100;
  text->cell.anchorx = pos.x;
  text->cell.anchory = pos.y;
  // The side depends on the text angle, so it is worked out after readtextcommand. It replaces
  // whatever justification the text had until then.
  const int side = labelside(to, pos, text->cell.angle, parts.longleader);
  text->justify = static_cast<int16_t>(side);
  makelabel(doc, label, text, pos, to, parts);
}

}  // namespace

namespace {

// The first item of a label's part, none when the part is missing.
zitemtree* partnode(zitemtree* label, const char* name) {
  // Names are stored padded with blanks to ten characters, so the search name is padded the same
  // way. The result is the part's section node, and null serves callers as the test for a label
  // without border, fill or extension.
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  for (int i = 0; i < 10 && name[i] != '\0'; ++i) padded[i] = name[i];
  zenviron found;
  char code[6];
  if (!findchildsection(label, padded, &found, code)) return nullptr;
  return found.node;
}

zitem* firstitem(zitemtree* section) {
  if (section == nullptr) return nullptr;
  int num = 0;
  // Part items need not start at a known number, so the lowest one from 1 up is looked up. A
  // result outside 1 to 30000 means an empty section.
  nextitemnum(section, 1, &num);
  zitemtree* leaf = nullptr;
  if (num >= 1 && num <= 30000) finditemnode(section, section, num, &leaf);
  return leaf != nullptr && leaf->kind == TREE_LEAF ? leaf->item : nullptr;
}

int colourofclass(const zitemtree* part) {
  // Undoes the class code: 1005 gives 5. 1000 and anything below it, as well as a missing part,
  // give 0, which makelabel turns into the plain class 1000 again.
  const int c = part != nullptr && part->header != nullptr ? part->header->classcode : 1000;
  return c >= 1001 ? c - 1000 : 0;
}

// What a label is made of: a copy of its text, its arrow's end and the
// parts' settings. False when it has no text or no arrow.
bool readlabelparts(zitemtree* label, ztextitem** text, zcoord_tag* to, zlabelparts* parts) {
  zitemtree* t = partnode(label, "T");
  zitemtree* a = partnode(label, "A");
  zitem* textitem = firstitem(t);
  zitem* arrowitem = firstitem(a);
  if (textitem == nullptr || textitem->type != ITEM_TEXT || arrowitem == nullptr || arrowitem->type != ITEM_ARROW)
    return false;
  // A copy is needed because changegroup906 empties the label before it builds the new one, which
  // would take the original text with it.
  zitem* copy = icopyitem_impl(textitem);
  copy->next = nullptr;
  *text = static_cast<ztextitem*>(copy);
  const auto* arrow = static_cast<const zarrowitem*>(arrowitem);
  *to = arrow->end;
  *parts = zlabelparts{};
  parts->colour = colourofclass(t);
  parts->headclass = headsizeclass((*text)->cell.size, arrow->headsize);
  parts->swidth = arrow->width;
  parts->headtype = arrow->headflags;
  if (zitemtree* l = partnode(label, "L")) {
    parts->longleader = 1;
    if (zitem* line = firstitem(l); line != nullptr && line->type == ITEM_LINE) parts->extlen = asline(line)->geom.length;
  }
  parts->border = partnode(label, "R") != nullptr ? 1 : 0;
  if (zitemtree* f = partnode(label, "FILL")) {
    parts->fill = true;
    parts->fillcolour = colourofclass(f);
  }
  return true;
}

void emptysection(zitemtree* section) {
  // Numbers are collected before the first deletion, as deleting changes the section being walked.
  // The walk ends when the next number is lower than asked for or above 30000.
  std::vector<int> numbers;
  for (int n = 1;;) {
    int num = 0;
    nextitemnum(section, n, &num);
    if (num < n || num > 30000) break;
    numbers.push_back(num);
    n = num + 1;
  }
  for (int num : numbers) deleteitembynum(section, num);
}

// The relabel keywords over the parts read back; false on a message.
bool applylabelkeys(zdoc_tag* doc, ztextitem* text, zlabelparts* parts) {
  const float unit = getdocunitscale();
  int16_t value = 0;
  if (haskey(KEY_BORDER)) {
    getkeycount(keyslot(KEY_BORDER).firstvalue, &value);
    parts->border = value;
  }
  if (msgok() && haskey(KEY_LONG)) {
    getkeycount(keyslot(KEY_LONG).firstvalue, &value);
    parts->longleader = value;
  }
  if (msgok() && haskey(KEY_CMYK)) parts->colour = addcurrentcolor(doc);
  if (msgok() && haskey(KEY_FCMYK)) {
    const int c = addfillcolor();
    // Colour 1000 means no colour, so an FCMYK that gives it takes the fill away instead of
    // painting one.
    parts->fill = c != 1000;
    parts->fillcolour = c;
  }
  if (msgok() && haskey(KEY_HEADSIZE)) {
    getkeyinteger(KEY_HEADSIZE, &value);
    parts->headclass = value;
  }
  if (msgok() && haskey(KEY_HEADTYPE)) {
    getkeyinteger(KEY_HEADTYPE, &value);
    parts->headtype = value;
  }
  if (msgok() && haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, unit, &parts->swidth);
  if (msgok() && haskey(KEY_EXTLEN)) getkeylength(KEY_EXTLEN, unit, &parts->extlen);
  if (msgok() && (haskey(KEY_FONT) || haskey(KEY_TYPE))) fontfromkeyword(doc, &text->typecode);
  // readtextcommand may set a justification of its own. The old one is put back, because on a
  // label it records the side facing the target and is chosen by labelside.
  const int16_t just = text->justify;
  if (msgok()) readtextcommand(text, nullptr);
  text->justify = just;
  return msgok();
}

}  // namespace

// Changes one label. TO moves the arrow's tip in place, POSITION moves the text, and otherwise the
// label keywords are applied; the last two rebuild the parts from those read back. TO wins when
// both points are given, and other keywords are not applied along with a point.
void changegroup906(const zenviron* env, zitem* item) {
  zdoc_tag* doc = getcurdoc();
  if (env == nullptr || env->node == nullptr || item == nullptr || doc == nullptr) return;
  const float unit = getdocunitscale();
  zcoord_tag point{};
  int mode = 0;  // 1 move the arrow, 2 move the text
  if (haskey(KEY_TO)) {
    getkeypoint(KEY_TO, unit, &point);
    mode = 1;
  } else if (haskey(KEY_POSITION)) {
    getkeypoint(KEY_POSITION, unit, &point);
    mode = 2;
  }
  // A point that cannot be read leaves this label alone without stopping
  // the change of the other items.
  if (!msgok()) {
    clearmsg();
    return;
  }
  zitemtree* label = nullptr;
  finditembynum(env->node, getitemnumber(item), &label);
  if (label == nullptr || label->header == nullptr) return;
  openundostep(doc);
  // Saved before the first change, so that undorecordnode can record the result against it.
  undosavesection(doc, label);
  if (mode == 1) {
    if (zitemtree* a = partnode(label, "A")) {
      std::vector<zitemtree*> leaves;
      for (int n = 1;;) {
        int num = 0;
        nextitemnum(a, n, &num);
        if (num < n || num > 30000) break;
        zitemtree* leaf = nullptr;
        finditemnode(a, a, num, &leaf);
        if (leaf != nullptr && leaf->kind == TREE_LEAF && leaf->item->type == ITEM_ARROW) leaves.push_back(leaf);
        n = num + 1;
      }
      for (zitemtree* leaf : leaves) {
        static_cast<zarrowitem*>(leaf->item)->end = point;
        // The tip has changed, so the leaf's stored extent is renewed first; the nodes above it
        // are updated from it.
        iitemextent_impl(leaf->item, &leaf->extent);
        updateancestors(leaf);
      }
    }
    undorecordnode(doc, label);
    return;
  }
  ztextitem* text = nullptr;
  zcoord_tag to{};
  zlabelparts parts;
  if (!readlabelparts(label, &text, &to, &parts)) return;
  zitem* textslot = text;
  if (mode == 2) {
    zsize_tag e;
    iitemextent_impl(text, &e);
    const zcoord_tag old{text->cell.anchorx, text->cell.anchory};
    // The side is judged from where the centre of the text will be. With the old anchor at (0, 0),
    // the centre at (10, 0) and the new point (5, 5) that is (15, 5).
    const zcoord_tag centre{point.x - old.x + (e.xmin + e.xmax) / 2, point.y - old.y + (e.ymin + e.ymax) / 2};
    const int side = labelside(to, centre, text->cell.angle, parts.longleader);
    zcoord_tag anchor = point;
    // The point was given for the old justification. If the side changes, the anchor moves to the
    // new edge, so the text still lands where it was asked for.
    moveanchorside(side, text->justify, text->cell.width, text->cell.height, text->cell.angle, &anchor);
    text->cell.anchorx = anchor.x;
    text->cell.anchory = anchor.y;
    text->justify = static_cast<int16_t>(side);
  } else {
    // The keywords work on the copy, so after a failure the label is still as it was and only the
    // copy has to be freed.
    if (!applylabelkeys(doc, text, &parts)) {
      ideleteitem_impl(&textslot);
      return;
    }
    const zcoord_tag pos{text->cell.anchorx, text->cell.anchory};
    const int side = labelside(to, pos, text->cell.angle, parts.longleader);
    text->justify = static_cast<int16_t>(side);
    // Font, size or wording may have changed. The text is measured again before makelabel, which
    // builds the boxes from its width, height and extent.
    measuretextitem(getfont(doc, text->typecode), text);
  }
  emptysection(label);
  makelabel(doc, label, text, zcoord_tag{text->cell.anchorx, text->cell.anchory}, to, parts);
  undorecordnode(doc, label);
}

// --- Label queries of the front end.

namespace {

// Sections with a placement do not count as labels, even when their class code matches.
bool islabel(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->header->placement == nullptr && n->header->classcode == kLabelClass;
}

// The label section a reference names (its first number), or none.
zitemtree* labelofref(const zselitemref* ref) {
  if (ref == nullptr || ref->env.node == nullptr || ref->ranges == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(ref->env.node, ref->ranges->from, &node);
  return islabel(node) ? node : nullptr;
}

void appendref(zselitemref** out, zselitemref* ref) {
  zselitemref** slot = out;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = ref;
}

}  // namespace

// Lists the labels of the working section and the sections nested in it. It does not go into
// labels or into sections with a placement. The caller owns the list, whose length is the returned
// count.
int ifindLTLabels_impl(zdoc_tag* doc, zselitemref** out) {
  *out = nullptr;
  if (doc == nullptr || doc->workenv.node == nullptr) return 0;
  int count = 0;
  // Each entry carries the section that holds the node, because a reference consists of that
  // section and a number in it.
  std::vector<std::pair<zitemtree*, zitemtree*>> stack{{doc->workenv.node, doc->workenv.node}};
  while (!stack.empty()) {
    auto [n, section] = stack.back();
    stack.pop_back();
    if (n == nullptr || n->kind == TREE_LEAF) continue;
    if (n->header != nullptr && n != doc->workenv.node) {
      if (islabel(n)) {
        zenviron env;
        initenviron(doc, section, &env);
        appendref(out, makeselitemref(&env, n->firstnum));
        ++count;
        continue;
      }
      if (n->header->placement != nullptr) continue;
      section = n;
    }
    // The right side is pushed first so that the left is taken off first, which gives the labels
    // in left-to-right order of the tree.
    stack.push_back({n->right, section});
    stack.push_back({n->left, section});
  }
  return count;
}

// Appends a copy of each reference whose arrow tip lies on the line within the tolerance, in the
// order given and not sorted by distance. The output list is not reset here, so it must be null or
// a valid list on entry.
int ifindnearestlabel_impl(const zitem* line, float tolerance, const zselitemref* labels, zselitemref** out) {
  if (line == nullptr || line->type != ITEM_LINE) return 0;
  const zgeomline& g = asline(line)->geom;
  int count = 0;
  for (const zselitemref* r = labels; r != nullptr; r = r->next) {
    zitemtree* label = labelofref(r);
    if (label == nullptr) continue;
    const zitem* arrow = firstitem(partnode(label, "A"));
    if (arrow == nullptr || arrow->type != ITEM_ARROW) continue;
    zcoord_tag nearest{};
    float position = 0.0f, dist = 0.0f;
    iprojpoint_impl(static_cast<const zarrowitem*>(arrow)->end, &g, &nearest, &position, &dist);
    // The tolerance applies across the line and not beyond its ends: on a line of length 100 with
    // tolerance 2, a tip 1 away at position 40 counts, and one at position 103 does not.
    if (std::fabs(dist) > tolerance || position < 0.0f || position > g.length) continue;
    zselitemref* copy = allocselitemref(nullptr);
    copyselitemref(r, copy);
    copy->next = nullptr;
    appendref(out, copy);
    ++count;
  }
  return count;
}

// Gathers the properties of the labels in a selection. The first label supplies the values, and
// later ones clear the same flag of a property that differs from it. With no readable label the
// result is false and the output holds its defaults.
bool igetltlabelselprops_impl(zdoc_tag* doc, const zselitemref* refs, zselltlabelprops* out) {
  *out = zselltlabelprops{};
  int count = 0;
  std::function<void(zitemtree*)> gather;
  // The labels named, also those inside the sections named, as the
  // selection's class text finds them.
  std::function<void(zitemtree*, zitemtree*)> visit = [&](zitemtree* node, zitemtree* section) {
    if (node == nullptr || node->kind == TREE_LEAF) return;
    if (node->header != nullptr && node != section) {
      if (node->header->classcode == kLabelClass) return gather(node);
      if (node->kind == TREE_INCLUDE) return;
      section = node;
    }
    visit(node->left, section);
    visit(node->right, section);
  };
  gather = [&](zitemtree* node) {
    ztextitem* text = nullptr;
    zcoord_tag to{};
    zlabelparts parts;
    if (!readlabelparts(node, &text, &to, &parts)) return;
    zseltextprops t;
    textselvalues(doc, text, partnode(node, "T"), &t);
    zitem* slot = text;
    ideleteitem_impl(&slot);
    zselltlabelprops one;
    std::memcpy(one.fontname, t.fontName, sizeof one.fontname);
    std::memcpy(one.workspace, t.style, sizeof t.style);
    one.size = t.size;
    one.rotation = t.rotation;
    one.kern = t.spacing;
    one.scale = t.widthScale;
    std::memcpy(one.text, t.text, std::min(sizeof one.text, sizeof t.text));
    one.text[sizeof one.text - 1] = '\0';
    for (int i = 0; i < 4; ++i) one.cmyk[i] = t.cmyk[i];
    one.usedefaultcolour = t.defaultColour;
    one.arrowtype = parts.headtype < 0 ? 0 : parts.headtype;
    one.arrowsize = parts.headclass;
    one.arrowwidth = parts.swidth;
    one.withextension = parts.longleader;
    one.extensionlength = parts.extlen;
    one.border = parts.border;
    one.fill = parts.fill ? 1 : 0;
    float c = 0, m = 0, y = 0, k = 0;
    if (parts.fill && readcolourentry(doc, false, parts.fillcolour, &c, &m, &y, &k, nullptr)) {
      one.fillcmyk[0] = static_cast<int32_t>(std::lround(c));
      one.fillcmyk[1] = static_cast<int32_t>(std::lround(m));
      one.fillcmyk[2] = static_cast<int32_t>(std::lround(y));
      one.fillcmyk[3] = static_cast<int32_t>(std::lround(k));
    }
    // A property that cannot be read leaves no message behind, since this is a query and not a
    // command.
    clearmsg();
    if (count++ == 0) {
      *out = one;
      for (uint8_t& flag : out->same) flag = 1;
      return;
    }
    auto keep = [out](int at, bool same) {
      if (!same) out->same[at] = 0;
    };
    auto near = [](float a, float b) { return std::fabs(a - b) <= 0.005f; };
    // The index is the property's fixed place in the same array, so its order must match what
    // readers of the array expect. Numbers count as equal within 0.005 of the first label's value.
    keep(0, std::strncmp(one.fontname, out->fontname, sizeof one.fontname) == 0);
    keep(1, std::strncmp(one.workspace, out->workspace, sizeof one.workspace) == 0);
    keep(2, near(one.size, out->size));
    keep(3, near(one.rotation, out->rotation));
    keep(4, near(one.kern, out->kern));
    keep(5, near(one.scale, out->scale));
    keep(6, std::strncmp(one.text, out->text, sizeof one.text) == 0);
    keep(7, one.usedefaultcolour == out->usedefaultcolour && std::memcmp(one.cmyk, out->cmyk, sizeof one.cmyk) == 0);
    keep(8, one.arrowtype == out->arrowtype);
    keep(9, one.arrowsize == out->arrowsize);
    keep(10, near(one.arrowwidth, out->arrowwidth));
    keep(11, one.withextension == out->withextension);
    keep(12, near(one.extensionlength, out->extensionlength));
    keep(13, one.border == out->border);
    keep(14, one.fill == out->fill);
    keep(15, std::memcmp(one.fillcmyk, out->fillcmyk, sizeof one.fillcmyk) == 0);
  };
  foreachrefnode(refs, [&](const zselitemref&, zitemtree* section, int, zitemtree* node) { visit(node, section); });
  return count > 0;
}

// Writes the label's reference and its text. reftext needs room for 300 bytes. Without a label it
// is empty, the length is 0 and text is not written; with a label but no text item the reference
// is still given.
void igetlabeltext_impl(const zselitemref* label, char* reftext, char* text, int* length, int capacity) {
  reftext[0] = '\0';
  *length = 0;
  zitemtree* node = labelofref(label);
  if (node == nullptr) return;
  char path[300];
  getenvironpath(&label->env, path, sizeof path);
  char full[340];
  // Item numbers are written in hundredths, so number 250 appears as 2.5 after the section path.
  std::snprintf(full, sizeof full, "(%s,%g)", path, node->firstnum / 100.0);
  std::snprintf(reftext, 300, "%.299s", full);
  const zitem* t = firstitem(partnode(node, "T"));
  if (t == nullptr || t->type != ITEM_TEXT) return;
  const int n = copylongtext(static_cast<const ztextitem*>(t)->text, text, capacity);
  *length = n < 0 ? 0 : n;
}

namespace {

// The preview of a label whose text (consumed, anchored at cursor with the
// side as its justification) points at to: the arrow line, the leader, the
// text's plot items and the box; only the plot items without full.
zitem* labelpreview(zdoc_tag* doc, zview_tag* view, ztextitem* t, zcoord_tag to, zcoord_tag cursor, int side,
                    int longleader, float extlen, int border, bool full) {
  zitem* item = t;
  zitem* runs = nullptr;
  igetplottextitem(doc, view, false, item, &runs);
  // The plot items are made before this test, so a partial preview returns them alone. The text
  // was handed over and is freed on both ways out.
  if (!full || !msgok()) {
    clearmsg();
    ideleteitem_impl(&item);
    return runs;
  }
  const float angle = t->cell.angle;
  zcoord_tag start = cursor;
  zitem* leader = nullptr;
  if (longleader == 1 && extlen > 0.0f) {
    const float dx = extlen * std::cos(angle), dy = extlen * std::sin(angle);
    zcoord_tag d{-dx, -dy};
    if (side == 5) d = {dx, dy};
    else if (side == 7) d = {dx, -dy};
    else if (side == 1) d = {-dx, dy};
    start = {cursor.x + d.x, cursor.y + d.y};
    leader = straightline(cursor, start, 1, 200);
    asline(leader)->pointage = 2;
  }
  zitem* arrow = straightline(start, to, 1, 300);
  asline(arrow)->pointage = 2;
  zitem* head = arrow;
  zitem* tail = arrow;
  // Appends a whole chain and moves the tail to its end, so the pieces may hold one item or many.
  // The result runs arrow, leader, plot items, box.
  auto add = [&](zitem* list) {
    if (list == nullptr) return;
    tail->next = list;
    while (tail->next != nullptr) tail = tail->next;
  };
  add(leader);
  add(runs);
  // The box is measured from the text, so the text is freed after it.
  if (border == 1) add(labelbox(t, 1));
  ideleteitem_impl(&item);
  clearmsg();
  return head;
}

}  // namespace

void igetLinetypeLabelDrag_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag to, zcoord_tag cursor,
                                const zlabeldefaults* defaults, const char* text, bool full, zitem** out) {
  *out = nullptr;
  if (doc == nullptr || defaults == nullptr || text == nullptr) return;
  const int length = static_cast<int>(std::strlen(text));
  // Without full there would be nothing to show for an empty text; with full the arrow still
  // follows the cursor.
  if (!full && length == 0) return;
  isetcurrdocview(doc, view);
  // The default angle is in degrees, while labelside works in radians. newplottextitem below is
  // given the degrees unchanged.
  const float angle = defaults->angle * 0.01745329f;
  const int side = full ? labelside(to, cursor, angle, defaults->longleader) : 3;
  zitem* item = nullptr;
  newplottextitem(defaults->facename, defaults->fontname, defaults->size, defaults->angle, defaults->expand,
                  defaults->widthscale, cursor, static_cast<int16_t>(side), text, length, &item);
  auto* t = static_cast<ztextitem*>(item);
  t->itemnum = 100;
  *out = labelpreview(doc, view, t, to, cursor, side, defaults->longleader, defaults->extlen, defaults->border, full);
  freedimlines(doc);
  // The document and view set above are current for this call alone and must be reset before
  // returning.
  isetcurrdocview(nullptr, nullptr);
}

// Previews dragging labels. A pick inside the text part moves the text while the tip stays (1), a
// pick at the tip moves the tip (2), and elsewhere the whole label moves (0). With several
// references the returned mode is that of the last label read.
int igetupdlabeldrag_impl(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zcoord_tag pick, zcoord_tag cursor,
                          float tolerance, zitem** out, zcoord_tag* textpos) {
  if (doc == nullptr) return 0;
  isetcurrdocview(doc, view);
  int mode = 0;
  const zcoord_tag shift{cursor.x - pick.x, cursor.y - pick.y};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* list) {
    if (list == nullptr) return;
    if (tail != nullptr) tail->next = list;
    else head = list;
    tail = list;
    while (tail->next != nullptr) tail = tail->next;
  };
  const ztransform_tag move{shift.x, shift.y, 1.0f, 0.0f, 0.0f, 1.0f};
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    zitemtree* label = labelofref(r);
    if (label == nullptr) continue;
    ztextitem* text = nullptr;
    zcoord_tag to{};
    zlabelparts parts;
    if (!readlabelparts(label, &text, &to, &parts)) continue;
    zitemtree* t = partnode(label, "T");
    if (t != nullptr && pick.x >= t->extent.xmin && pick.x <= t->extent.xmax && pick.y >= t->extent.ymin &&
        pick.y <= t->extent.ymax) {
      mode = 1;
      zsize_tag e;
      iitemextent_impl(text, &e);
      zcoord_tag anchor{text->cell.anchorx + shift.x, text->cell.anchory + shift.y};
      // The side is judged from the shifted centre, as changegroup906 does for POSITION, so the
      // preview and the finished label choose the same edge.
      const zcoord_tag centre{(e.xmin + e.xmax) / 2 + shift.x, (e.ymin + e.ymax) / 2 + shift.y};
      const int side = labelside(to, centre, text->cell.angle, parts.longleader);
      moveanchorside(side, text->justify, text->cell.width, text->cell.height, text->cell.angle, &anchor);
      text->cell.anchorx = anchor.x;
      text->cell.anchory = anchor.y;
      text->justify = static_cast<int16_t>(side);
      *textpos = anchor;
      add(labelpreview(doc, view, text, to, anchor, side, parts.longleader, parts.extlen, parts.border, true));
      continue;
    }
    zitem* textslot = text;
    ideleteitem_impl(&textslot);
    // The tip test is a square and not a circle: with tolerance 2 a pick 1.9 away in both x and y
    // still hits.
    const bool onhead = std::fabs(to.x - pick.x) <= tolerance && std::fabs(to.y - pick.y) <= tolerance;
    mode = onhead ? 2 : 0;
    zitem* items = nullptr;
    gettreeitems(label, &items);
    for (const zitem* it = items; it != nullptr; it = it->next) {
      zitem* copy = icopyitem_impl(it);
      if (copy == nullptr) continue;
      copy->next = nullptr;
      if (onhead) {
        if (copy->type == ITEM_ARROW) {
          auto* a = static_cast<zarrowitem*>(copy);
          // The arrow's start stays, so the arrow stretches from the label to the shifted tip.
          a->end = {a->end.x + shift.x, a->end.y + shift.y};
        }
        add(copy);
        continue;
      }
      itranspitem_impl(&move, copy);
      if (copy->type == ITEM_TEXT) {
        zitem* runs = nullptr;
        igetplottextitem(doc, view, false, copy, &runs);
        ideleteitem_impl(&copy);
        add(runs);
      } else {
        add(copy);
      }
    }
  }
  // A failure discards the whole preview, and the caller gets an empty list and mode 0 instead of
  // half a label.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&head);
    mode = 0;
  }
  *out = head;
  freedimlines(doc);
  isetcurrdocview(nullptr, nullptr);
  return mode;
}

namespace {

// Sections of the class at or below the node, each entered as an item of
// the section holding it; their contents are not searched.
void collectclasssections(zitemtree* node, zitemtree* section, const zselitemref* entry, int classcode,
                          zselection* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  if (node->header != nullptr && node != section) {
    if (node->header->classcode == classcode) {
      zenviron env = entry->env;
      // The environment is copied from the reference and pointed at the section that holds the
      // match, since the number is counted within that section.
      env.node = section;
      iaddtoselection(out->mode, &env, node->firstnum, nullptr, 0, nullptr, &out->refs, nullptr);
      return;
    }
    if (node->kind == TREE_INCLUDE) return;
    section = node;
  }
  collectclasssections(node->left, section, entry, classcode, out);
  collectclasssections(node->right, section, entry, classcode, out);
}

}  // namespace

// Writes the selection text for the sections of one class and returns its length. The buffer needs
// room for 1601 bytes. If nothing is found it holds an empty string and the result is 0.
int igetSecClassSelText_impl(zselection* selection, int classcode, char* text) {
  constexpr int kTextRoom = 1600;
  if (text == nullptr) return 0;
  text[0] = '\0';
  if (selection == nullptr) return 0;
  // The flag is shared through the work record, so it is changed for the formatting and restored
  // afterwards. A return added in between would have to restore it too.
  const uint8_t savedfullpath = gwork->fullpathflag;
  gwork->fullpathflag = 1;
  zselection found{};
  initselection(selection->mode, &found);
  foreachrefnode(selection->refs, [&](const zselitemref& entry, zitemtree* section, int, zitemtree* node) {
    collectclasssections(node, section, &entry, classcode, &found);
  });
  if (found.refs != nullptr) iformatseltext(&found, 1, text, kTextRoom + 1);
  idelselitemlst_impl(&found.refs);
  gwork->fullpathflag = savedfullpath;
  return static_cast<int>(std::strlen(text));
}
