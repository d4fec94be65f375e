// STRAIGHT, MERGEARC, MERGEBEZ, MERGELINE and MERGESECT: geometry replaced by
// simpler geometry, mostly for drawing tools that worked out the points.
#include <cmath>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/itemends.h"
#include "core/geom/joins.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Every reference written without a keyword must name an existing item.
void checkitemrefs() {
  // The copies are read just to be thrown away: what counts is the message a failed read leaves,
  // which callers test with msgok().
  const int count = keyitemcount(kFreeValuesKey);
  for (int j = 0; j < count && msgok(); ++j) {
    zitem* copy = nullptr;
    zenviron env{};
    int number = 0;
    readkeyitem(kFreeValuesKey, j, &copy, &env, &number);
    if (copy != nullptr) ideleteitem_impl(&copy);
  }
}

// Fails with "UIDMIS" unless both keywords are given. When TO cannot be read, from may already be
// filled in, so neither point may be used after a failure.
bool readpoints(zcoord_tag* from, zcoord_tag* to) {
  if (!haskey(KEY_FROM) || !haskey(KEY_TO)) {
    setmsg("UIDMIS");
    return false;
  }
  const float f = editunitscale();
  getkeypoint(KEY_FROM, f, from);
  if (msgok()) getkeypoint(KEY_TO, f, to);
  return msgok();
}

// The ITEMREF item, a copy.
bool readtemplate(zitem** copy) {
  // Where the item stands is dropped, because the callers add their result as a new item and leave
  // the original in place.
  zenviron env{};
  int number = 0;
  return readkeyitem(KEY_ITEMREF, 0, copy, &env, &number);
}

// The item must already be a line, so callers convert a Bezier first. The old length is saved
// before the geometry is wiped, since placebridges needs it to fit the bridges to the new length.
void makestraight(zitem* item, zcoord_tag s, zcoord_tag e) {
  zgeomline& g = asline(item)->geom;
  const float before = g.length;
  g = zgeomline{};
  g.radius = -1.0f;
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  g.length = pointdistance(s, e);
  placebridges(0, item, before);
}

// A copy of a referenced item, with the environment and number needed to put it back in its
// original's place. reversed notes that the copy was turned round to follow the chain.
struct zchainpart {
  zitem* item;
  zenviron env;
  int number;
  bool reversed;
};

}  // namespace

void cmdstraight() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &copy, &env, &number)) return;
  if (copy->type != ITEM_LINE && copy->type != ITEM_BEZIER) {
    ideleteitem_impl(&copy);
    setmsg("UILDAT");
    return;
  }
  const zrubbereditscope rubber("STRAIGHT");
  // Takes the pointer's address because a Bezier's copy may be exchanged for a line; from here on
  // the item can be treated as a line.
  beziertoline(&copy);
  // Copied by value, as makestraight clears the geometry these end points come from.
  const zgeomline g = asline(copy)->geom;
  makestraight(copy, {g.startx, g.starty}, {g.endx, g.endy});
  replaceitemshown(doc, &env, number, copy);
}

void cmdmergearc() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  zitem* copy = nullptr;
  if (!readtemplate(&copy)) return;
  const zrubbereditscope rubber("MERGEARC");
  // Checked ahead of the template's type, so a bad reference is reported before "UILDAT".
  checkitemrefs();
  zcoord_tag from{}, to{};
  if (msgok() && readpoints(&from, &to)) {
    if (copy->type != ITEM_LINE && copy->type != ITEM_BEZIER) setmsg("UILDAT");
    if (msgok()) arcfromto(&copy, from, to);
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  // The copy still bears the number of the ITEMREF item, which must not go along into the new one.
  ashdr(copy)->itemnum = 0;
  addnewitemundo(copy);
}

void cmdmergebez() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  zitem* copy = nullptr;
  if (!readtemplate(&copy)) return;
  const zrubbereditscope rubber("MERGEBEZ");
  // Set before the references are checked: checkitemrefs reads nothing once a message stands, so
  // this one survives.
  if (copy->type != ITEM_LINE && copy->type != ITEM_BEZIER) setmsg("UILDAT");
  checkitemrefs();
  zcoord_tag c1{}, c2{}, from{}, to{};
  if (msgok()) {
    if (!haskey(KEY_CONTROL1) || !haskey(KEY_CONTROL2)) {
      setmsg("UIDMIS");
    } else {
      const float f = editunitscale();
      getkeypoint(KEY_CONTROL1, f, &c1);
      if (msgok()) getkeypoint(KEY_CONTROL2, f, &c2);
      if (msgok()) readpoints(&from, &to);
    }
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  // bezierofline builds a separate item, so the line's copy has to be freed before the pointer is
  // reused.
  if (copy->type == ITEM_LINE) {
    zitem* bezier = bezierofline(copy);
    ideleteitem_impl(&copy);
    copy = bezier;
  }
  zbezieritem* b = asbezier(copy);
  // All four points are replaced, so the template's shape is lost and just its other properties
  // carry over.
  b->p[0] = from;
  b->p[1] = c1;
  b->p[2] = c2;
  b->p[3] = to;
  b->itemnum = 0;
  addnewitemundo(copy);
}

// Draws one straight line between the two points with the properties of the longest item among
// ITEMREF and the first two free references. Once the numbering has been taken over for ITEMREF,
// every failing exit must call restore.
void cmdmergeline() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  zview_tag* view = getcurview();
  const bool itemref = haskey(KEY_ITEMREF);
  // The new line goes where ITEm says, or at the current number; the view's
  // numbering is the tool's again when the merge cannot keep it.
  int savedcur = 0, savedstep = 0;
  float savedpoint[2] = {0.0f, 0.0f};
  float savedangle = 0.0f;
  if (itemref) {
    takecmditemnumber(&savedcur, &savedstep, savedpoint, &savedangle);
    if (!msgok()) return;
  }
  // Does nothing unless the numbering was taken over. The message that led here has to outlast the
  // call, hence zkeepmsg.
  auto restore = [&] {
    if (itemref) {
      zkeepmsg keep;
      setviewnumbering(savedcur, savedstep, savedpoint[0], savedpoint[1], savedangle);
    }
  };
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(KEY_ITEMREF, 0, &copy, &env, &number)) {
    restore();
    return;
  }
  int16_t rule = ashdr(copy)->typecode;
  int16_t pointage = copy->type == ITEM_LINE     ? asline(copy)->pointage
                     : copy->type == ITEM_BEZIER ? asbezier(copy)->pointage
                                                 : int16_t{0};
  float longest = itemlength(copy);
  const int others = keyitemcount(kFreeValuesKey);
  for (int j = 0; j < 2 && j < others && msgok(); ++j) {
    zitem* other = nullptr;
    zenviron oenv{};
    int onum = 0;
    if (!readkeyitem(kFreeValuesKey, j, &other, &oenv, &onum)) break;
    const float len = itemlength(other);
    // Strictly longer, so on a tie the earlier item wins: lengths 10, 12 and 12 take the rule type
    // of the first 12.
    if (len > longest) {
      longest = len;
      rule = ashdr(other)->typecode;
      if (other->type == ITEM_LINE) pointage = asline(other)->pointage;
      if (other->type == ITEM_BEZIER) pointage = asbezier(other)->pointage;
    }
    ideleteitem_impl(&other);
  }
  // Tested after the loop, so an ITEMREF item of another type still has its length compared before
  // the command fails.
  if (msgok() && copy->type != ITEM_LINE && copy->type != ITEM_BEZIER) setmsg("UILDAT");
  zrubbereditscope rubber("MERGELINE");
  // The loop above read at most two references; this also covers the third and later ones.
  checkitemrefs();
  zcoord_tag from{}, to{};
  if (msgok()) readpoints(&from, &to);
  if (!msgok()) {
    ideleteitem_impl(&copy);
    restore();
    return;
  }
  beziertoline(&copy);
  // Set after the conversion, when the copy is sure to be a line whatever ITEMREF was.
  asline(copy)->typecode = rule;
  asline(copy)->pointage = pointage;
  makestraight(copy, from, to);
  ashdr(copy)->itemnum = 0;
  const bool added = addnewitemundo(copy) != nullptr && !msgfailed();
  if (!added) {
    restore();
    return;
  }
  if (itemref && (view == nullptr || view->numberingon == 0)) {
    // No number left for the tool: the numbering it had comes back, and the
    // rubber piece is left as it stands.
    rubber.drop();
    restore();
  }
}

// Orders the referenced items into a chain from the FROM point and joins its first and last items.
// The ones between only serve to link them: their copies are freed and their originals are left
// alone.
void cmdmergesect() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  if (!haskey(KEY_FROM)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag from{};
  getkeypoint(KEY_FROM, editunitscale(), &from);
  if (!msgok()) return;
  // Owns the copies until the chain takes them; a null item marks one that has moved on.
  std::vector<zchainpart> pool;
  auto freeall = [&] {
    for (zchainpart& p : pool)
      if (p.item != nullptr) ideleteitem_impl(&p.item);
  };
  const int count = keyitemcount(kFreeValuesKey);
  for (int j = 0; j < count && msgok(); ++j) {
    zchainpart p{};
    if (!readkeyitem(kFreeValuesKey, j, &p.item, &p.env, &p.number)) break;
    // References to other kinds of item are passed over without a message.
    if (p.item->type != ITEM_LINE && p.item->type != ITEM_BEZIER) {
      ideleteitem_impl(&p.item);
      continue;
    }
    pool.push_back(p);
  }
  if (!msgok()) {
    freeall();
    return;
  }
  // The chain from the item touching the point, each next item the first
  // one that meets the chain's end.
  std::vector<zchainpart> chain;
  zcoord_tag end = from;
  // Each round searches the pool from the start and takes one item, so the order of the references
  // decides when several meet the end. The loop stops when a round finds none.
  for (bool grown = true; grown;) {
    grown = false;
    for (zchainpart& p : pool) {
      if (p.item == nullptr) continue;
      zcoord_tag s{}, e{};
      itemstartpt(p.item, &s);
      itemendpt(p.item, &e);
      if (samepoint(s, end) || samepoint(e, end)) {
        // An item that meets the chain with its far end is turned round. With the chain at (5,0),
        // an item from (9,0) to (5,0) is reversed and the chain then ends at (9,0), the start read
        // before the turn.
        if (!samepoint(s, end)) {
          reverselineorbezier(p.item);
          p.reversed = true;
          end = s;
        } else {
          end = e;
        }
        chain.push_back(p);
        // Ownership has passed to the chain; without this the item could be taken twice, and
        // freeall would delete it.
        p.item = nullptr;
        grown = true;
        break;
      }
    }
  }
  // References off the chain take no part in the join.
  freeall();
  if (chain.empty()) {
    setmsg("UFKEND");
    return;
  }
  zchainpart first = chain.front(), last = chain.back();
  // Frees the copies strictly between the ends: of four, the second and third.
  for (size_t i = 1; i + 1 < chain.size(); ++i) ideleteitem_impl(&chain[i].item);
  // Here first and last hold the same copy, so it is freed once, and the command ends without a
  // message or a change.
  if (chain.size() == 1) {
    ideleteitem_impl(&first.item);
    return;
  }
  const zrubbereditscope rubber("MERGESECT");
  mergeintersect(first.item, last.item);
  checkitemrefs();
  if (!msgok()) {
    ideleteitem_impl(&first.item);
    ideleteitem_impl(&last.item);
    return;
  }
  // The joined copies take the places of their originals, each undoable.
  if (first.reversed) reverselineorbezier(first.item);
  // Turned back only after the join, which was given both copies running along the chain, so each
  // keeps its original's direction.
  if (last.reversed) reverselineorbezier(last.item);
  replaceitemshown(doc, &first.env, first.number, first.item);
  if (msgok()) {
    replaceitemshown(doc, &last.env, last.number, last.item);
  } else {
    // The first copy was handed over above, but the last one still belongs to this function when
    // that replacement fails.
    ideleteitem_impl(&last.item);
  }
}
