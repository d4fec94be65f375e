/*
 * Builds a placeholder rectangle inside a panel from command keywords, and measures a design's
 * panel so that other content can be fitted to it. The command takes its place from given lines,
 * from a section or from a picked point, then works in a frame turned so the placeholder lies
 * along the axes. There it finds where the rectangle's centre may lie, settles size and position,
 * turns the result back and adds it to the document tree. Measuring matches panels by area code,
 * writes sizes into the content document's variables and returns the transform into the design.
 * Errors travel through the shared message state, so the order of msgok and clearmsg calls matters
 * throughout.
 */
#include "core/graphics/placehold.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/artpaths.h"
#include "core/graphics/dynartwork.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flappanels.h"
#include "core/graphics/handlers.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panellines.h"
#include "core/graphics/printareas.h"
#include "core/func/docvars.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/placeholders.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTextMax = 132;

// Without a document, or with a scale that is not positive, the factor falls back to 25.4, so the
// result is never zero or negative.
float unitfactor(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

// Brings an angle into the range above -pi up to and including pi; 3pi/2 becomes -pi/2, and -pi
// itself becomes pi.
float foldangle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

// The keyword's values as lengths; "UILSIZ" with the keyword shown.
bool keylengths(int key, float f, float* out, int count) {
  const zkeyslot& k = keyslot(key);
  // Values the command did not give leave their out entries untouched, so callers load the
  // defaults first.
  for (int i = 0; i < count && i < k.valuecount; ++i) getvaluelength(k.firstvalue + i, &out[i], f);
  if (!msgok()) {
    unparsekeyword(key, f);
    return false;
  }
  return true;
}

// The keyword's first text, as typed; "UITBUF" beyond 132 characters.
std::string keytext(int key) {
  // An absent keyword and a failed read both give an empty string; the caller has to ask msgok to
  // tell them apart.
  if (!haskey(key) || keyslot(key).textcount < 1) return {};
  char buffer[kTextMax + 1];
  const int n = getslottext(keyslot(key).firsttext, buffer, kTextMax);
  if (!msgok() || n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

zitem* rectitems(zcoord_tag c, float w, float h) {
  zitem* list = nullptr;
  // The corners run from the lower left through the lower right, and the fifth repeats the first
  // so that the last side closes the outline. Centre (10, 5) with w 4 and h 2 gives (8, 4), (12,
  // 4), (12, 6), (8, 6).
  const zcoord_tag p[5] = {{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2},
                           {c.x - w / 2, c.y + h / 2}, {c.x - w / 2, c.y - h / 2}};
  for (int i = 0; i < 4; ++i) iadditemtolist_impl(&list, &p[i], &p[i + 1]);
  return list;
}

// The room's corner, side middle or inside point nearest to p, as the
// dragged artwork snaps.
zcoord_tag snapintoroom(const zitem* room, zcoord_tag p) {
  int kind = 0;
  const zitem* on = nullptr;
  return snaptoroom(room, p, &kind, &on);
}

// The room of a w x h rectangle, shrinking both sides by 0.7 up to ten
// times until one exists.
zitem* shrinkingroom(const zitem* boundary, float* w, float* h) {
  // The size that finally fits is left in w and h, so the caller's own size shrinks with it. Ten
  // steps go down to about 0.028 of the start; after that the result may still be null.
  zitem* room = artcentrepath(boundary, *w, *h);
  for (int k = 0; k < 10 && room == nullptr; ++k) {
    *w *= 0.7f;
    *h *= 0.7f;
    room = artcentrepath(boundary, *w, *h);
  }
  return room;
}

// The number after the first letter of the section's item 500 name.
int placeholdnumberof(zitemtree* section) {
  zitemtree* b = nullptr;
  finditembynum(section, 500, &b);
  if (b == nullptr || b->header == nullptr) return 0;
  char name[11];
  // The name is copied as ten characters and ended here, because atoi needs a terminator. A name
  // without digits after its first letter counts as 0.
  std::memcpy(name, b->header->name, 10);
  name[10] = '\0';
  return std::atoi(name + 1);
}

}  // namespace

// Collects the sections that a search with the given class and type sets finds. The entries are
// nodes of the document's own tree, so callers must not free them. A search that fails gives a
// shorter or empty list, and its message is cleared rather than passed on.
std::vector<zitemtree*> filteredsections(zdoc_tag* doc, const char* classes, const char* types, int classcode,
                                         const zseldata* extra) {
  std::vector<zitemtree*> found;
  if (doc == nullptr || doc->rootsection == nullptr) return found;
  zseldata filter;
  parsetypeset(&filter, classes, types);
  if (extra != nullptr) copyselblockkind(extra, &filter, SELK_ITEMS);
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zsearchholder holder{};
  startsearchholder(&top, &filter, nullptr, classcode, &holder);
  zenviron env{};
  while (msgok() && nextsectionofclass(&holder, &env))
    if (env.node != nullptr) found.push_back(env.node);
  // A search that stopped early still holds its state, which has to be ended here.
  if (holder.state != nullptr) endsearch(&holder.state);
  idelseldata_impl(&filter);
  if (!msgok()) clearmsg();
  return found;
}

// One more than the highest number in use, so gaps are not filled: 1, 2 and 5 give 6. A document
// without placeholders gives 1.
int nextplaceholdnumber(zdoc_tag* doc) {
  int highest = 0;
  for (zitemtree* n : filteredsections(doc, "0,25,909,1000", "264", kPlaceholderClass)) {
    const int v = placeholdnumberof(n);
    if (v > highest) highest = v;
  }
  return highest + 1;
}

// Tests for four straight lines that join into a closed outline with right angles, and puts them
// in order on the way. The list may be joined anew even when the answer is false; it stays with
// the caller in both cases.
bool isartrectangle(zitem** items) {
  int count = 0;
  for (zitem* i = *items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->geom.radius > 0.0f) return false;
    ++count;
  }
  if (count != 4) return false;
  zcoord_tag firstdir{};
  // The direction of the first side is kept before joining and reversing can change it, because
  // the caller takes the placeholder's angle from the first side.
  itemtangentat(*items, 0, &firstdir);
  joinitemchains(0.005f, items);
  zcoord_tag s{}, e{};
  chainends(*items, &s, &e);
  int joined = 0;
  for (zitem* i = *items; i != nullptr; i = i->next) ++joined;
  // Four lines that do not all meet within 0.005, or whose chain does not return to its start, are
  // refused.
  if (joined != 4 || std::fabs(s.x - e.x) > 0.005f || std::fabs(s.y - e.y) > 0.005f) return false;
  for (zitem* i = *items; i != nullptr; i = i->next) {
    zitem* n = i->next != nullptr ? i->next : *items;
    zcoord_tag a{}, b{};
    itemtangentat(i, 1, &a);
    itemtangentat(n, 0, &b);
    // The dot product of neighbouring directions is close to 0 at a right angle. The last side is
    // checked against the first through the wrap to the head of the list.
    if (std::fabs(a.x * b.x + a.y * b.y) >= 1e-5f) return false;
  }
  // A negative area means the chain runs the other way round. Reversing it turns every side about,
  // so the side opposite the first one given now has the first one's direction and must become the
  // head.
  if (calcchainarea(*items) < 0.0f) {
    reverseitemlist(items);
    // Start at the last side running with the first side given.
    zitem* start = nullptr;
    for (zitem* i = *items; i != nullptr; i = i->next) {
      zcoord_tag t{};
      itemtangentat(i, 0, &t);
      if (t.x * firstdir.x + t.y * firstdir.y > 0.9f) start = i;
    }
    if (start != nullptr && start != *items) {
      // Moves the part from start onwards to the front without breaking the ring order: sides 1,
      // 2, 3, 4 with start at 3 become 3, 4, 1, 2.
      zitem* prev = *items;
      while (prev->next != start) prev = prev->next;
      zitem* last = start;
      while (last->next != nullptr) last = last->next;
      last->next = *items;
      prev->next = nullptr;
      *items = start;
    }
  }
  return true;
}

// Carries out the placeholder command in stages: read keywords, get the boundary and angle, place
// the rectangle, then create the section. Each early return frees the lists held at that point, so
// a new exit has to do the same.
void cmdplacehold() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  const float f = unitfactor(doc);
  // Free values count as items only without LONG and PICKUP. With both of those given, LONG
  // supplies the boundary and the pick serves just as the default dividing point.
  const bool items = haskey(kFreeValuesKey) && !haskey(KEY_LONG) && !haskey(KEY_PICKUP);
  const bool longkey = haskey(KEY_LONG);
  const bool pickup = haskey(KEY_PICKUP);
  // One of the ways of giving the place is needed.
  if (!items && !longkey && !pickup) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag pick{}, divpt{};
  // A length or width left at 0 is one to be found. The 10 by 10 in dlen is the first trial size
  // for such sides when DLENGTH is not given.
  float length = 0, width = 0, dlen[2] = {10, 10}, offset = 0;
  if (pickup) {
    if (keyslot(KEY_PICKUP).valuecount < 2) {
      setmsg("UIDMIS");
      return;
    }
    float v[2] = {0, 0};
    if (!keylengths(KEY_PICKUP, f, v, 2)) return;
    pick = {v[0], v[1]};
  }
  // The pick is the default, value by value: DIVPT with a single value replaces x and keeps the
  // pick's y.
  divpt = pick;
  if (haskey(KEY_DIVPT)) {
    float v[2] = {pick.x, pick.y};
    if (!keylengths(KEY_DIVPT, f, v, 2)) return;
    divpt = {v[0], v[1]};
  }
  if (haskey(KEY_LENGTH) && !keylengths(KEY_LENGTH, f, &length, 1)) return;
  if (haskey(KEY_WIDTH) && !keylengths(KEY_WIDTH, f, &width, 1)) return;
  // DLENGTH counts only with both values; with one it is ignored and the defaults stay.
  const bool dlength = haskey(KEY_DLENGTH) && keyslot(KEY_DLENGTH).valuecount >= 2;
  if (dlength && !keylengths(KEY_DLENGTH, f, dlen, 2)) return;
  if (haskey(KEY_OFFSET) && !keylengths(KEY_OFFSET, f, &offset, 1)) return;
  // The anchor numbers a three by three grid: anchor % 3 is the column from the left and anchor /
  // 3 the row from the top, so 0 is the upper left, 4 the centre and 8 the lower right. A quadrant
  // of -1 means none was asked for.
  int16_t anchor = 4, ln = 0, dn = 1, quadrant = -1;
  if (haskey(KEY_ENDPT)) getkeyinteger(KEY_ENDPT, &anchor);
  if (haskey(KEY_LN)) getkeyinteger(KEY_LN, &ln);
  if (haskey(KEY_DN)) getkeyinteger(KEY_DN, &dn);
  if (haskey(KEY_ORIENT)) getkeyinteger(KEY_ORIENT, &quadrant);
  if (!msgok()) return;
  if (anchor < 0 || anchor > 8) {
    unparsekeyword(KEY_ENDPT, f);
    setmsg("UIDVAL");
    return;
  }
  const std::string desc = keytext(KEY_DESC), text = keytext(KEY_TEXT), expr = keytext(KEY_CALCEXPR),
                    png = keytext(KEY_PNG);
  if (!msgok()) return;
  // Colours are kept as classes, 1000 plus the colour's number. The 0 in colour2 marks it as not
  // given, and it then follows the first colour.
  int colour1 = 1000, colour2 = 0;
  for (int key : {KEY_CMYK, KEY_FCMYK}) {
    if (!haskey(key)) continue;
    const zkeyslot& k = keyslot(key);
    float v[4] = {0, 0, 0, 0};
    // The components are taken without the unit factor since they are not lengths; those left out
    // stay 0.
    for (int i = 0; i < 4 && i < k.valuecount; ++i) v[i] = cmdvalue(k.firstvalue + i);
    const int c = 1000 + igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]);
    if (!msgok()) return;
    (key == KEY_CMYK ? colour1 : colour2) = c;
  }
  if (colour2 == 0) colour2 = colour1;

  // The boundary and its angle.
  zitem* boundary = nullptr;
  zitem* rectangle = nullptr;
  float angle = 0.0f;
  if (items) {
    zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
    zitem* list = nullptr;
    if (msgok() && refs != nullptr) {
      zsearch* state = nullptr;
      startsearch(&refs->env, nullptr, refs, 0, &identitytrans, nullptr, 2, &state);
      zitem* it = nullptr;
      zitem* tail = nullptr;
      while (state != nullptr) {
        nextsearchitem(&state, &it);
        if (it == nullptr) break;
        // Section start and end items would spoil the count of four lines, so they are dropped.
        // The search hands over items that this loop must keep or delete.
        if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) {
          ideleteitem_impl(&it);
          continue;
        }
        it->next = nullptr;
        appenditemtail(it, &list, &tail);
      }
      if (state != nullptr) endsearch(&state);
    }
    idelselitemlst_impl(&refs);
    if (!msgok()) {
      idelitemlist_impl(&list);
      return;
    }
    if (!isartrectangle(&list)) {
      idelitemlist_impl(&list);
      setmsg("UIDINV");
      return;
    }
    rectangle = list;
    angle = itemstartangle(rectangle);
  } else if (longkey) {
    zselitemref* refs = getkeyitemrefs(KEY_LONG, 0, &view->workenv);
    if (!msgok() || refs == nullptr) {
      idelselitemlst_impl(&refs);
      if (msgok()) setmsg("UIDMIS");
      return;
    }
    zsearch* state = nullptr;
    startsearch(&refs->env, nullptr, refs, 0, &identitytrans, nullptr, 2, &state);
    zitem* it = nullptr;
    zitem* tail = nullptr;
    while (state != nullptr) {
      nextsearchitem(&state, &it);
      if (it == nullptr) break;
      // Anything but lines, arcs stored as lines with a radius included among those kept, is no
      // part of the boundary and is deleted.
      if (it->type != ITEM_LINE) {
        ideleteitem_impl(&it);
        continue;
      }
      it->next = nullptr;
      appenditemtail(it, &boundary, &tail);
    }
    if (state != nullptr) endsearch(&state);
    // The angle of the label of the section's parent.
    zitemtree* parent = refs->env.node != nullptr && refs->env.node->header != nullptr
                            ? refs->env.node->header->parentnode
                            : nullptr;
    // The text item 100 inside the parent's item 200 gives the angle. If any link of this path is
    // absent the angle stays 0.
    zitemtree* label = nullptr;
    if (parent != nullptr) finditembynum(parent, 200, &label);
    if (label != nullptr) {
      zitemtree* t = nullptr;
      finditembynum(label, 100, &t);
      if (t != nullptr && t->kind == TREE_LEAF && t->item != nullptr && t->item->type == ITEM_TEXT)
        angle = astext(t->item)->cell.angle;
    }
    // The references are freed only now, because the parent was reached through their environment.
    idelselitemlst_impl(&refs);
    if (!msgok() || boundary == nullptr) {
      idelitemlist_impl(&boundary);
      if (msgok()) setmsg("UIDMIS");
      return;
    }
    joinitemchains(0.005f, &boundary);
    if (calcchainarea(boundary) < 0.0f) reverseitemlist(&boundary);
  } else {
    zseldata filter;
    panellinefilter(doc, nullptr, &filter);
    zitemtree* tree = buildpanellinetree(doc, &filter, true);
    // Snapping moves the pick alone; divpt was copied earlier and keeps the point as given.
    if (tree != nullptr) snaptonearestline(tree, doc, &pick);
    boundary = loopatpoint(doc, tree, pick, &filter);
    // The tree and the filter are released before the test below, so the failing path needs to
    // free just the boundary.
    if (tree != nullptr) ideletetree_impl(&tree);
    idelseldata_impl(&filter);
    if (!msgok() || boundary == nullptr) {
      idelitemlist_impl(&boundary);
      if (msgok()) setmsg("UINPTH");
      return;
    }
    removeretraces(&boundary);
    if (calcchainarea(boundary) < 0.0f) reverseitemlist(&boundary);
  }
  // Quadrant and the turn of the placeholder.
  const int q0 = quadrantofangle(angle);
  // Turns by whole quarter turns, keeping the slant within the quadrant. An angle of 0.2 in
  // quadrant 0 with quadrant 3 asked for becomes 0.2 + 4.712 = 4.912, folded to -1.371.
  if (quadrant >= 0) angle = foldangle(static_cast<float>(quadrant - q0) * kPi / 2.0f + angle);

  zitem* placed = nullptr;
  if (rectangle != nullptr) {
    // Given lines are used as they are: neither size, offset nor anchor changes them, and a
    // quadrant alters the stored angle alone.
    placed = rectangle;
  } else {
    // From here to the turn back below, boundary and points are in a frame turned by -angle, where
    // the rectangle's sides lie along the axes.
    rotatelistorigin(boundary, -angle);
    if (!longkey) simplifytolongedges(&boundary, 2.0f);
    if (!longkey && std::fabs(offset) > 0.0f) {
      // The offset copy replaces the boundary. Its message is cleared because a null result is
      // reported just below as "UIKNON".
      zitem* inset = offsetchaincopy(-offset, 0, 0, boundary);
      if (!msgok()) clearmsg();
      idelitemlist_impl(&boundary);
      boundary = inset;
    }
    if (boundary == nullptr) {
      setmsg("UIKNON");
      return;
    }
    zcoord_tag d = divpt;
    {
      // The dividing point has to enter the same turned frame. It travels as a line of no length,
      // since the rotation works on item lists.
      zitem* p = nullptr;
      iadditemtolist_impl(&p, &d, &d);
      rotatelistorigin(p, -angle);
      d = {asline(p)->geom.startx, asline(p)->geom.starty};
      idelitemlist_impl(&p);
    }
    float w = length, h = width;
    // A negative length also counts as one to be found, and further selects its own sizing mode
    // below.
    const bool findw = length < 0.005f, findh = width < 0.005f;
    // The room is sought for these; a side that is found takes the largest
    // size and its room one 2 less, the rectangle then moved by 1 into the
    // anchored corner.
    float roomw = w, roomh = h;
    bool fromfit = false;
    if (findw || findh) {
      float tw = findw ? dlen[0] : length, th = findh ? dlen[1] : width;
      zitem* room = shrinkingroom(boundary, &tw, &th);
      if (room != nullptr) {
        d = snapintoroom(room, d);
        // The snapped point is a centre for the trial rectangle; half its size moves it to the
        // anchored corner. Anchor 0 with a trial of 10 by 10 goes 5 left and 5 up, anchor 4 does
        // not move.
        d.x += static_cast<float>(anchor % 3 - 1) / 2.0f * tw;
        d.y -= static_cast<float>(anchor / 3 - 1) / 2.0f * th;
        idelitemlist_impl(&room);
      }
      zDynamicArtData art{};
      // Mode 2 is for a negative length, 3 for a length to be found, and 4 remains when the width
      // alone is missing.
      art.sizingmode = length < 0.0f ? 2 : findw ? 3 : 4;
      art.boundary = boundary;
      art.anchor = d;
      art.width = art.curwidth = tw;
      art.height = art.curheight = th;
      maxartsize(&art);
      // The boundary is only lent to art; it is still needed for the room below and is freed at
      // the end.
      art.boundary = nullptr;
      if (!msgok()) clearmsg();
      if (findw) {
        w = art.maxwidth;
        roomw = w - 2.0f;
      }
      if (findh) {
        h = art.maxheight;
        roomh = h - 2.0f;
      }
      fromfit = true;
    }
    // With both sides known, DLENGTH sets the size for which the room is sought, while the
    // rectangle itself keeps w by h.
    bool dlenrule = dlength && !findw && !findh;
    zitem* room = dlenrule ? artcentrepath(boundary, dlen[0], dlen[1]) : artcentrepath(boundary, roomw, roomh);
    if (room == nullptr && fromfit && dlength) {
      // If the found size leaves no room, the DLENGTH size is tried, and the placing rule then has
      // to switch with it.
      room = artcentrepath(boundary, dlen[0], dlen[1]);
      if (room != nullptr) {
        dlenrule = true;
      }
    }
    zcoord_tag centre{};
    // For the centre anchor the rectangle itself may shrink, as w and h are changed in place. The
    // other anchors fail with "UIKNON" instead.
    if (room == nullptr && anchor == 4) room = shrinkingroom(boundary, &w, &h);
    if (room == nullptr) {
      idelitemlist_impl(&boundary);
      setmsg("UIKNON");
      return;
    }
    if (anchor == 4) {
      // The centre anchor takes a point inside the room and does not snap to the dividing point.
      findinsidepointchain(room, &centre);
    } else {
      centre = snapintoroom(room, d);
      const float c = static_cast<float>(anchor % 3), r = static_cast<float>(anchor / 3);
      if (dlenrule) {
        // Keeps the anchored corner of the DLENGTH rectangle in place while the size changes.
        // Anchor 2 with w 30, h 20 and DLENGTH 10 by 10 moves the centre 10 left and 5 down.
        centre.x += (1.0f - c) / 2.0f * (w - dlen[0]);
        centre.y += (r - 1.0f) / 2.0f * (h - dlen[1]);
      } else {
        // Makes up for the 2 taken off the found side. With w 50 the room was sought for 48; at
        // the left anchor the centre moves 1 right, and the left edge stays, since 25 - 1 = 24.
        if (findw) centre.x += 1.0f - c;
        if (findh) centre.y += r - 1.0f;
      }
    }
    idelitemlist_impl(&room);
    placed = rectitems(centre, w, h);
    rotatelistorigin(placed, angle);
    rotatelistorigin(boundary, angle);
  }
  idelitemlist_impl(&boundary);
  if (!msgok()) {
    idelitemlist_impl(&placed);
    return;
  }
  // Fonts of the command, the second the first unless FONTTWO names one.
  zlabelstyle style;
  getpanelcmdtexts(doc, &style);
  if (!msgok()) {
    idelitemlist_impl(&placed);
    return;
  }
  zdocfont* font1 = nullptr;
  zdocfont* font2 = nullptr;
  if (!style.name1.empty()) findfont(doc, style.name1.c_str(), style.style1.c_str(), &font1);
  if (haskey(KEY_FONTTWO) && !style.name2.empty()) findfont(doc, style.name2.c_str(), style.style2.c_str(), &font2);
  else font2 = font1;
  // A failed font lookup does not stop the command.
  if (!msgok()) clearmsg();
  zplacedef def;
  def.angle = angle;
  def.desc = desc;
  def.expr = expr;
  def.content = text;
  def.contentflag = !text.empty();
  def.font1 = font1;
  def.font2 = font2;
  def.size1 = style.size1;
  def.size2 = haskey(KEY_FONTTWO) ? style.size2 : style.size1;
  def.descclass = colour1;
  def.contentclass = colour2;
  def.outlinenum = dn;
  def.exprnum = ln;
  // The number is taken before the new section joins the tree.
  def.contentnum = nextplaceholdnumber(doc);
  def.image = png;
  int number = 0;
  // The copy goes into the document tree, while placed stays apart for makeplaceholder.
  zitem* copy = icopyitemlist_impl(placed, nullptr);
  zitemtree* parent = additematcurrent(1, "DA", copy, 0, 1, &number);
  if (parent == nullptr || !msgok()) {
    idelitemlist_impl(&placed);
    return;
  }
  zitemtree* node = nullptr;
  // The new node is looked up by the number that additematcurrent assigned under the parent it
  // returned.
  finditembynum(parent, number, &node);
  if (node == nullptr) {
    idelitemlist_impl(&placed);
    return;
  }
  makeplaceholder(doc, node, placed, def);
  undorecordnode(doc, node);
  hintredrawall();
}

namespace {

const char* const kMeasureClasses = "0..2,100..";
const char* const kMeasureTypes = "1..9,13,15,16,41..79,99,223..224,251..256,261";

// The printed panels (sections of class 908) of a document, in tree order.
std::vector<zitemtree*> panelsections(zdoc_tag* doc) {
  std::vector<zitemtree*> out;
  if (doc == nullptr || doc->rootsection == nullptr) return out;
  std::vector<zitemtree*> work{doc->rootsection};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    // Leaves have no sections below them, and included trees are not entered, so panels inside an
    // include are not listed.
    if (n->kind == TREE_LEAF || n->kind == TREE_INCLUDE) continue;
    if (n != doc->rootsection && n->header != nullptr && n->header->classcode == 908) out.push_back(n);
    // The right branch is pushed first so that the left is taken from the stack first, which gives
    // tree order.
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
  return out;
}

// The label section (number 200) of a panel, its area code and first text.
zitemtree* panellabel(zitemtree* panel, int* area, const zitem** text) {
  zitemtree* label = nullptr;
  finditembynum(panel, 200, &label);
  *area = -1;
  *text = nullptr;
  if (label == nullptr || label->header == nullptr) return nullptr;
  char name[11];
  std::memcpy(name, label->header->name, 10);
  name[10] = '\0';
  *area = std::atoi(name + 1);
  zitemtree* t = nullptr;
  finditembynum(label, 100, &t);
  if (t != nullptr && t->kind == TREE_LEAF && t->item != nullptr && t->item->type == ITEM_TEXT) *text = t->item;
  return label;
}

// The extent of the design's panel lines, or all zeros when there are none.
void designlinesextent(zdoc_tag* doc, zsize_tag* e) {
  zseldata filter;
  parsetypeset(&filter, kMeasureClasses, kMeasureTypes);
  zitem* lines = panellinelist(doc, &filter);
  idelseldata_impl(&filter);
  if (!msgok()) clearmsg();
  *e = zsize_tag{0, 0, 0, 0};
  if (lines != nullptr) itemlistextent(lines, e);
  idelitemlist_impl(&lines);
}

}  // namespace

// Finds the design's panel with the content's area code, measures it along its own axes and sets
// the sizes as variables in the content. The result is false, with the identity in out, if no
// label, matching panel or closed loop is found.
bool measureplaceholderpanel(zdoc_tag* design, zdoc_tag* content, ztransform_tag* out) {
  if (out != nullptr) *out = identitytrans;
  std::vector<zitemtree*> own =
      filteredsections(content, "0..2,24..25,908..909,1000", "1..9,262..264", 908);
  if (own.empty()) return false;
  int area = -1;
  const zitem* text = nullptr;
  // The last of the content's panel sections decides the area code.
  panellabel(own.back(), &area, &text);
  if (area < 0) return false;
  zitemtree* panel = nullptr;
  zitem* printarea = nullptr;
  float angle = 0.0f;
  for (zitemtree* p : panelsections(design)) {
    int a = -1;
    const zitem* t = nullptr;
    panellabel(p, &a, &t);
    zitemtree* l = a == area ? printareasection(p) : nullptr;
    // Only a plain print area ("L") takes a placeholder's content.
    if (l != nullptr && (l->header == nullptr || l->header->name[0] != 'L' || l->header->name[1] != ' ')) l = nullptr;
    zitem* items = l != nullptr ? sectionlinecopies(l) : nullptr;
    // The first panel in tree order that passes wins, and its line copies are kept as the print
    // area; copies from rejected panels are freed before the next turn.
    if (items != nullptr && ashdr(items)->typecode == 262) {
      panel = p;
      printarea = items;
      if (t != nullptr) angle = astext(const_cast<zitem*>(t))->cell.angle;
      break;
    }
    idelitemlist_impl(&items);
  }
  if (panel == nullptr) return false;
  zseldata filter;
  parsetypeset(&filter, kMeasureClasses, kMeasureTypes);
  zitemtree* tree = buildpanellinetree(design, &filter, true);
  idelseldata_impl(&filter);
  zcoord_tag inside{};
  findinsidepointchain(printarea, &inside);
  // A point inside the print area leads to the loop of panel lines around it, which gives the
  // panel's outline.
  zitem* loop = tree != nullptr ? panelloopatpoint(tree, inside) : nullptr;
  if (tree != nullptr) ideletetree_impl(&tree);
  if (!msgok()) clearmsg();
  if (loop == nullptr) {
    idelitemlist_impl(&printarea);
    return false;
  }
  // Both outlines are turned before measuring, as the extents run along the axes and would come
  // out too large for a slanted panel.
  rotatelistorigin(printarea, -angle);
  rotatelistorigin(loop, -angle);
  zsize_tag pe{}, le{};
  itemlistextent(printarea, &pe);
  itemlistextent(loop, &le);
  idelitemlist_impl(&printarea);
  idelitemlist_impl(&loop);
  char units[16] = "";
  igetitextvar_impl(content, "UNI$", units, static_cast<int>(sizeof units) - 1);
  clearmsg();
  const float f = (units[0] == 'I' || units[0] == 'i') ? 1.0f / 25.4f : 1.0f;
  const struct {
    const char* name;
    // L and D are the loop's size, L2 and D2 the print area's, and OFFX and OFFY the step between
    // their lower left corners. A loop from 0 to 100 with an area from 10 to 90 in x gives L 100,
    // L2 80 and OFFX 10.
    float value;
  } values[] = {{"L", le.xmax - le.xmin},  {"D", le.ymax - le.ymin},  {"L2", pe.xmax - pe.xmin},
                {"D2", pe.ymax - pe.ymin}, {"OFFX", pe.xmin - le.xmin}, {"OFFY", pe.ymin - le.ymin}};
  for (const auto& v : values) isetirealvar_impl(content, v.name, v.value * f);
  clearmsg();
  if (out != nullptr) {
    // Turn by -angle, then move the turned loop's lower left to the origin.
    ztransform_tag turn{};
    rottransf(-angle, &turn);
    turn.tx = -le.xmin;
    turn.ty = -le.ymin;
    // The inverse leads from the panel's own frame back into the design. With angle 0 and the
    // loop's lower left at (30, 40), out moves by (30, 40).
    inverttrans(turn.tx, turn.ty, turn.m11, turn.m12, turn.m21, turn.m22, out);
  }
  return true;
}

// Changes the translation so that the lower left of the design's lines lands where the given
// transform puts the origin. With no turn, tx 5 and xmin 2 the new tx is 3, and 2 + 3 = 5. A
// design without lines has a zero extent and leaves the transform as it was.
void placeatlowerleft(zdoc_tag* design, const ztransform_tag* transform, ztransform_tag* out) {
  zsize_tag e{};
  designlinesextent(design, &e);
  *out = *transform;
  out->tx -= transform->m11 * e.xmin + transform->m12 * e.ymin;
  out->ty -= transform->m21 * e.xmin + transform->m22 * e.ymin;
}
