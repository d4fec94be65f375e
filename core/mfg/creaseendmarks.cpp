/*
 * Draws marks at the ends of creases that compare the reach of the end nick with the reach the end
 * needs to clear cuts, crossing creases and its own bridge. creaseendmarks gathers cuts and
 * creases into two trees, then runs creaseendmark twice per crease, reversing the crease in
 * between because the measuring works on the start only. Both runs share the crease tree, which
 * creaseendmark may trim and adds to. The clearance is probed with a cap from channelendprofile as
 * wide as the crease steel, and the result selects the typecode and the label text.
 */
#include "core/mfg/creaseendmarks.h"

#include "core/mfg/channelfinish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "core/func/numformat.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/channelfinish.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseselect.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

// Lengths closer than this count as equal, both when an entry is tested for touching the end and
// when nick and bridge reach are compared.
constexpr float kTouch = 0.005f;

zlineitem* straight(float x1, float y1, float x2, float y2) { return newlinexy(x1, y1, x2, y2); }

// A quarter arc about the centre from one point to the other, turning
// counter-clockwise.
zlineitem* quarter(float cx, float cy, float r, float a0) {
  // a0 is the start angle in radians. With a0 = pi/2 the arc leaves the top of the circle and ends
  // at its left, which is how channelendprofile strings corners together.
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + 1.5707964f),
                           cy + r * std::sin(a0 + 1.5707964f));
  // newlinexy is given only the chord's end points, so the arc data is filled in here, with the
  // length taken along the arc and not along the chord.
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = 1.5707964f;
  l->geom.length = r * 1.5707964f;
  return l;
}

float steelthickness(const zitem* crease) {
  // Items other than lines carry no pointage and get thickness 0. The value 255 means one and a
  // half: pointage 2 gives 0.7112, 255 gives 0.5334.
  const int16_t p = crease->type == ITEM_LINE ? static_cast<const zlineitem*>(crease)->pointage : 0;
  return p == 255 ? 1.5f * 0.3556f : static_cast<float>(p) * 0.3556f;
}

void append(zitem** list, zitem* item) {
  if (item == nullptr) return;
  // Unlinked first, so that only this item is added and not whatever followed it in its former
  // list.
  item->next = nullptr;
  appenditem(list, item);
}

zitem* firstitem(zitemtree* tree) {
  zitem* found = nullptr;
  std::vector<zitemtree*> stack{tree};
  while (!stack.empty() && found == nullptr) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) found = n->item;
      continue;
    }
    // Right goes on the stack before left, so the left branch is searched first and the leftmost
    // line leaf is returned.
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return found;
}

// Callers free only the tree afterwards and no longer touch the list. An empty list gives no tree,
// so they must test for null.
zitemtree* treeof(zdoc_tag* doc, zitem* list) {
  if (list == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, list, 0, &tree);
  return tree;
}

}  // namespace

// The square profile runs from (0, h) round the left side to (0, -h) and stays open on the right,
// with h half the width.
zitem* channelendprofile(bool square, float radius, float w) {
  const float h = w / 2;
  if (!square) return makehalfcircle(h);
  zitem* list = nullptr;
  // Limited to half the width so that the two corner arcs cannot overlap; a radius of practically
  // nothing gives three plain lines instead.
  const float r = std::fmin(radius, h);
  if (r <= 0.005f) {
    append(&list, straight(0, h, -h, h));
    append(&list, straight(-h, h, -h, -h));
    append(&list, straight(-h, -h, 0, -h));
    return list;
  }
  // Straight pieces are added only where the arcs leave room. With h = 1 and r = 0.3 the top runs
  // to (-0.7, 1) and the side from 0.7 to -0.7; with r = 1 the arcs meet at (-1, 0) and no
  // straight piece is left.
  if (-h + r < 0.0f) append(&list, straight(0, h, -h + r, h));
  append(&list, quarter(-h + r, h - r, r, static_cast<float>(std::numbers::pi / 2)));
  if (h - r > -h + r) append(&list, straight(-h, h - r, -h, -h + r));
  append(&list, quarter(-h + r, -h + r, r, static_cast<float>(std::numbers::pi)));
  if (-h + r < 0.0f) append(&list, straight(-h + r, -h, 0, -h));
  // Slivers of side left beside a corner radius close to half the width
  // go into the corner arcs.
  smoothshortitems(&list, 0.03f, 0.005f);
  return list;
}

// Measures the start of the crease only; for the other end the caller passes the reversed crease
// with side 1. The pointer creases must be valid, though the tree it points to may be null and is
// then created here. State stays -1 when there is no line or nothing to mark. The caller owns the
// returned list.
zitem* creaseendmark(const zitem* crease, zdoc_tag* doc, zitemtree* cuts, zitemtree** creases, int side,
                     int options, float textheight, int* state) {
  if (state != nullptr) *state = -1;
  if (crease == nullptr || crease->type != ITEM_LINE) return nullptr;
  const zgeomline& g = static_cast<const zlineitem*>(crease)->geom;
  const zgaplists lists = readgaplists(crease);
  // The end nick and end bridge at the start and how far they reach.
  auto reach = [](const std::vector<zgapentry>& list, float* out) {
    // An entry belongs to the end when its near edge lies at or before the start: position 0.5
    // with width 1 reaches 1.0, while position 2 with width 1 begins at 1.5 and is passed over.
    // The first match in list order counts.
    for (const zgapentry& e : list)
      if (e.position <= e.width / 2 + kTouch) {
        *out = e.position + e.width / 2;
        return true;
      }
    return false;
  };
  float r = 0, rb = 0;
  if (!reach(lists.nicks, &r)) return nullptr;
  const bool bridge = reach(lists.bridges, &rb);
  // A bridge reaching exactly as far as the nick leaves nothing to mark.
  if (bridge && std::fabs(r - rb) < kTouch) return nullptr;
  const float t = steelthickness(crease);
  // The end a steel counter would mill for a channel as wide as the steel.
  // A design without counter parameters has the round end; looking for
  // them leaves the message code as it was.
  zcounterparams params{};
  char before[6];
  std::memcpy(before, gwork->messagecode, sizeof before);
  irescounterparams_impl(getcounterparamdoc(doc), &params);
  std::memcpy(gwork->messagecode, before, sizeof before);
  zitem* cap = channelendprofile(params.cetspt == 1, params.cepsr, t);
  zitem* chain = icopyitem_impl(crease);
  chain->next = nullptr;
  float c = cuts != nullptr ? creaseendclearance(cuts, chain, 1, 0, 12, cap, true) : 0.0f;
  // Half the steel width, the depth of the square cap, comes off the clearance: with t = 0.7112 a
  // clearance of 1.0 becomes 0.6444.
  if (c > 0.005f) c -= t / 2;
  // Creases lying along this one are not obstacles to it.
  zitem* self = icopyitem_impl(crease);
  self->next = nullptr;
  zitemtree* selftree = treeof(doc, self);
  // Has to come before the clearance against the creases is measured, as it changes the tree that
  // is measured against.
  if (*creases != nullptr && selftree != nullptr) checkoverlapdefault(*creases, selftree, 0.005f);
  clearmsg();
  float k = *creases != nullptr ? creaseendclearance(*creases, chain, 1, 0, 12, cap, true) : 0.0f;
  if (k > 0.005f) k -= t / 2;
  clearmsg();
  int result = kMarkCovered;
  float needed = c;
  // The crossing crease decides only when it asks for noticeably more than the cuts: c = 0.5 and k
  // = 0.8 give 0.8, while equal needs stay with the cuts.
  if (k > 0.005f && k > c + 0.005f) {
    needed = k;
    result = kMarkCrossingCrease;
  }
  // Later ends see this crease.
  if (selftree != nullptr) {
    if (*creases == nullptr) {
      *creases = selftree;
      // The tree now belongs to the caller; clearing the pointer keeps the deletion below from
      // freeing it.
      selftree = nullptr;
    } else {
      // A fresh copy goes into the shared tree, since selftree is deleted right after.
      zitem* again = icopyitem_impl(crease);
      again->next = nullptr;
      static_cast<zitemhdr*>(again)->itemnum = 0;
      insertitems(doc, again, *creases, 30000);
      clearmsg();
    }
  }
  if (selftree != nullptr) ideletetree_impl(&selftree);
  if (bridge && rb > needed) {
    needed = rb;
    result = kMarkBridgeWider;
  }
  // Tested last because it overrides the other results: a nick reaching 0.5 against a need of 0.8
  // is short, whatever caused the need.
  if (needed > r + 0.005f) result = kMarkNickShort;
  if (result == kMarkCovered) {
    // The first line found stands for the steel of all the cuts. With pointage 2 a need of about
    // 0.3556 counts as a half cut.
    const zitem* cut = cuts != nullptr ? firstitem(cuts) : nullptr;
    if (cut != nullptr && std::fabs(needed - steelthickness(cut) / 2) < 0.005f) result = kMarkHalfCut;
  }
  idelitemlist_impl(&cap);
  ideleteitem_impl(&chain);
  // Where the mark goes.
  auto at = [&](float d) {
    zcoord_tag p{};
    ipointonline_impl(&g, d, &p);
    return p;
  };
  float markdist = (options & kMarkOnEnd) != 0 ? 0.0f : needed;
  // Applied after the choice above, so a bridge moves the mark outwards even when it was asked for
  // on the very end.
  if ((options & kMarkAtBridge) != 0 && bridge && rb > markdist) markdist = rb;
  const zcoord_tag mark = at(markdist), edge = at(r);
  int16_t code = 0;
  if (result == kMarkNickShort) code = 208;
  else if (result == kMarkCrossingCrease) code = 209;
  else if (result == kMarkHalfCut) code = 210;
  zitem* out = nullptr;
  zcoord_tag tangent{1, 0}, dummy{};
  pointtangentalonglist(doc, crease, 0, &dummy, &tangent);
  if ((options & kMarkOutline) != 0) {
    // Reversing the crease turns its tangent round, and the sign turns the normal back: tangent
    // (1, 0) on side 0 and (-1, 0) on side 1 both give a normal pointing to positive y.
    const float sign = side == 0 ? 1.0f : -1.0f;
    const zcoord_tag n{-tangent.y * sign * t / 2, tangent.x * sign * t / 2};
    auto cross = [&](zcoord_tag p) { return straight(p.x + n.x, p.y + n.y, p.x - n.x, p.y - n.y); };
    // On an arc crease the sides follow its bend: each turns through the
    // angle the crease turns between the two points.
    const float turn = g.radius > 0.0f ? std::copysign((markdist - r) / g.radius, g.sweep) : 0.0f;
    auto side = [&](float s) {
      zlineitem* l = straight(edge.x + s * n.x, edge.y + s * n.y, mark.x + s * n.x, mark.y + s * n.y);
      // Turns this small stay straight lines.
      if (std::fabs(turn) >= 1e-5f) {
        zarrowitem arc{};
        arc.start = {l->geom.startx, l->geom.starty};
        arc.end = {l->geom.endx, l->geom.endy};
        arc.sweep = turn;
        curvetogeomline(&arc, &l->geom);
      }
      return l;
    };
    // Two cross lines as long as the steel is thick and two sides joining them form the closed
    // outline.
    zlineitem* pieces[4] = {cross(edge), cross(mark), side(1), side(-1)};
    for (zlineitem* p : pieces) {
      p->typecode = code;
      append(&out, p);
    }
  }
  // Each result has its own bit to suppress the text, except that a wider bridge shares the one
  // for covered ends.
  const int textbit = result == kMarkCrossingCrease ? kMarkNoTextCrossing
                      : result == kMarkNickShort    ? kMarkNoTextShort
                      : result == kMarkHalfCut      ? kMarkNoTextHalfCut
                                                    : kMarkNoTextCovered;
  if ((options & textbit) == 0) {
    const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    std::string text;
    if (result == kMarkNickShort) {
      text = "!!!";
    } else {
      char buffer[kNumTextSize] = "";
      int pos = 0;
      // The label gives the straight distance from the nick's edge to the mark, divided by the
      // document's unit scale.
      const float d = std::hypot(mark.x - edge.x, mark.y - edge.y) / unit;
      formatreal('E', 0, std::fabs(unit - 1.0f) < 0.005f ? 3 : 4, buffer, 0, &pos, static_cast<double>(d));
      text.assign(buffer, static_cast<size_t>(std::max(pos, 0)));
      if (result == kMarkCrossingCrease) text += "*";
    }
    double angle = std::atan2(tangent.y, tangent.x) * 180.0 / std::numbers::pi;
    // Brings the angle into 0 to 360, so -90 becomes 270; it is turned back into radians for the
    // text item.
    if (angle < 0) angle += 360.0;
    int16_t fontnumber = 20;
    zfont* font = getcurtextfont(doc, &fontnumber);
    clearmsg();
    zitem* label = nullptr;
    newtextitem(font, 0.0f, 1.0f, text.c_str(), static_cast<int>(text.size()), mark,
                ztextsas{textheight < 1.0f ? 10.0f : textheight, static_cast<float>(angle * std::numbers::pi / 180.0), 0.0f},
                fontnumber, &label);
    clearmsg();
    append(&out, label);
  }
  if (state != nullptr) *state = result;
  return out;
}

zitem* creaseendmarks(zdoc_tag* doc, const zseldata* filter, const zenviron* env, int options, float textheight) {
  if (doc == nullptr || env == nullptr || env->node == nullptr) return nullptr;
  zitem* cutitems = collectrulesbyset(filter, env, "1,4,7,93..94,96,99,251", true);
  // From here on the different kinds of cut can no longer be told apart by their typecode.
  for (zitem* i = cutitems; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 1;
  expandbeziers(doc, &cutitems);
  clearmsg();
  zitemtree* cuts = treeof(doc, cutitems);
  if (cuts != nullptr) checkoverlapdefault(cuts, cuts, 0.005f);
  clearmsg();
  zitem* creaseitems = collectrulesbyset(filter, env, "2,5..6,15,223,224,253..255", false, true);
  std::vector<zitem*> each;
  // The loop below works on copies of its own, because the collected items go into the tree, where
  // the overlap check in creaseendmark can alter them.
  for (zitem* i = creaseitems; i != nullptr; i = i->next) each.push_back(icopyitem_impl(i));
  zitemtree* creases = treeof(doc, creaseitems);
  clearmsg();
  zitem* marks = nullptr;
  for (zitem* crease : each) {
    crease->next = nullptr;
    appenditem(&marks, creaseendmark(crease, doc, cuts, &creases, 0, options, textheight));
    // The far end becomes the start, so the second call measures it with the same code.
    reverseitem(crease);
    appenditem(&marks, creaseendmark(crease, doc, cuts, &creases, 1, options, textheight));
    ideleteitem_impl(&crease);
  }
  if (cuts != nullptr) ideletetree_impl(&cuts);
  // Tested again at the end because creaseendmark may have created this tree itself.
  if (creases != nullptr) ideletetree_impl(&creases);
  clearmsg();
  return marks;
}
