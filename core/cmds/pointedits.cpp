// MOVEPOINT, TRANSPT and SPLINEARC: editing geometry point by point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/reshapes.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

// Edits lines, Beziers and arrows by their end points, and turns a typed Bezier into a row of work
// items. The two moving commands work on copies: they save the original for undo, turn the copy
// round if its end is the point wanted, shift its start, turn it back and write it over the
// original. Thus movestart() is the one place where a point changes. Every step reports through
// the message code, which is tested before going on, and a copy that is not written back must be
// deleted.
constexpr float kTol = 0.005f;
constexpr float kMaxCoord = 1000000.0f;

// Each axis is compared separately, so the catch area is a square and matches the search window of
// MOVEPOINT.
bool nearpoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// The start of a line, arc, Bezier or arrow moved to the point; bridges of
// a line follow its new length.
void movestart(zdoc_tag* doc, zitem* item, zcoord_tag to) {
  // The old length has to be read before the move, because placebridges() is given it to fit the
  // bridges to the new one.
  const float before = item->type == ITEM_LINE ? asline(item)->geom.length : 0.0f;
  if (item->type == ITEM_ARROW) {
    asarrow(item)->start = to;
  } else {
    imovestpt_impl(doc, &to, item);
  }
  if (item->type == ITEM_LINE && asline(item)->bridge != nullptr) placebridges(0, item, before);
}

// An arrow's sweep changes sign along with the swapped ends, so the curve keeps its shape. Calling
// this twice restores the arrow.
void reverseany(zitem* item) {
  if (item->type == ITEM_ARROW) {
    zarrowitem* a = asarrow(item);
    std::swap(a->start, a->end);
    a->sweep = -a->sweep;
  } else {
    reverseitem(item);
  }
}

// The point is written even when it is out of range; callers must test msgok() before using it.
void readpoint(int k, float unit, zcoord_tag* p) {
  getkeypoint(k, unit, p);
  if (msgok() && (std::fabs(p->x) > kMaxCoord || std::fabs(p->y) > kMaxCoord)) {
    unparsekeyword(k, unit);
    setmsg("UILSIZ");
  }
}

}  // namespace

void cmdmovepoint() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_FROM)) {
    setmsg("UIDMIS");
    return;
  }
  const float unit = editunitscale();
  zcoord_tag from{}, by{};
  readpoint(KEY_FROM, unit, &from);
  if (!msgok()) return;
  if (!haskey(KEY_POSITION) && !haskey(KEY_BY)) {
    setmsg("UIDMIS");
    return;
  }
  // POSITION wins when both keys are present. It is turned into a displacement, so from (10, 20)
  // to (15, 18) becomes (5, -2); an end caught slightly off the point keeps that small offset
  // after the move.
  if (haskey(KEY_POSITION)) {
    zcoord_tag to{};
    readpoint(KEY_POSITION, unit, &to);
    by = {to.x - from.x, to.y - from.y};
  } else {
    getkeypoint(KEY_BY, unit, &by);
  }
  if (!msgok()) return;
  // A point of a rubber piece moves on its congruent pieces too, and the
  // piece's separators are placed afresh once the points are written back.
  const zrubbereditscope rubber("MOVEPOINT");
  initselfilter(doc, 0);
  if (!msgok()) return;
  clearselflags(&commandfilter);
  for (int k : {SELF_STRAIGHT, SELF_ARC, SELF_BEZIER, SELF_ARROW, SELF_FILL, SELF_STROKE})
    commandfilter.kindflags[k] = 1;
  // Only what reaches the point can have an end there: the search looks in
  // a window just round it.
  iremselblks_impl(&commandfilter.windows);
  zselblock* window = allocselblock();
  window->kind = SELK_WINDOW;
  // The order is low x, high x, low y, high y. The filter takes over the block and is released at
  // the end of the command.
  window->u.box = {from.x - kTol, from.x + kTol, from.y - kTol, from.y + kTol};
  window->nextblock = nullptr;
  commandfilter.windows = window;
  zenviron root{};
  initenviron(doc, doc->rootsection, &root);
  // A changed copy waiting to be written back, with the place it came from. The item is owned here
  // until replaceitem() gets it.
  struct zmoved {
    zenviron env;
    zitem* item;
  };
  std::vector<zmoved> moved;
  zsearch* search = nullptr;
  startcmdsearch(&root, &commandfilter, 0, &identitytrans, nullptr, 2, &search);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    // Copied for each item because the search goes on to other sections. The search pointer may
    // have been cleared by the last step, and then the root's environment stands in.
    const zenviron env = search != nullptr ? search->environment : root;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER && item->type != ITEM_ARROW) {
      ideleteitem_impl(&item);
      continue;
    }
    zcoord_tag s{}, e{};
    itemendpts(item, &s, &e);
    bool reversed = false;
    // The end is tested first, and only one point is moved: if both ends of an item lie at the
    // point, its end moves and its start stays.
    if (nearpoint(e, from)) {
      reversed = true;
    } else if (!nearpoint(s, from)) {
      ideleteitem_impl(&item);
      continue;
    }
    // Passed over without a message, where TRANSPT stops with "UISWRT" for such an environment.
    if (env.depth > 0) {
      ideleteitem_impl(&item);
      continue;
    }
    // Opened only when an item is really going to change, so a point that hits nothing leaves no
    // undo step from this loop.
    openundostep(doc);
    undosaveitem(doc, &env, ashdr(item)->itemnum);
    echoitem(item);
    if (reversed) reverseany(item);
    zcoord_tag p{};
    // Read again after the turn, so p is the item's actual end and not the typed point.
    itemendpts(item, &p, &e);
    movestart(doc, item, {p.x + by.x, p.y + by.y});
    // Turned back so that the item keeps its original direction.
    if (reversed) reverseany(item);
    moved.push_back({env, item});
  }
  if (search != nullptr) endsearch(&search);
  // Written back once the walk has left the sections, deepest first.
  std::stable_sort(moved.begin(), moved.end(), [](const zmoved& a, const zmoved& b) {
    return sectionnodedepth(a.env.node) > sectionnodedepth(b.env.node);
  });
  for (zmoved& m : moved) {
    if (msgok()) {
      echoitem(m.item);
      // Taken before the item is handed to replaceitem(), since the undo record needs it
      // afterwards.
      const int number = ashdr(m.item)->itemnum;
      replaceitem(m.item, &m.env);
      undorecordenvitem(doc, &m.env, number);
    } else {
      // After a failure the remaining copies are not written and would otherwise be lost.
      ideleteitem_impl(&m.item);
    }
  }
  // Cleanup must not disturb the message: the rubber scope declared above is destroyed later than
  // this object and chooses by msgok() whether to lay the piece out again.
  zkeepmsg keep;
  idelseldata_impl(&commandfilter);
}

// Takes words such as "END(R,1.5)", meaning the end of item 150 in section R, and applies the
// command's transformation to that point. Each word is carried out before the next is read, so
// when a later word fails the earlier edits have already been made.
void cmdtranspt() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Static, so the text is overwritten by the next call and the command must not be entered from
  // within itself.
  static char text[kRefBufferChars + 1];
  int16_t length = 0;
  getkeylongtext(kFreeValuesKey, text, &length);
  if (!msgok()) return;
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  int pos = 0;
  while (msgok() && pos < length) {
    while (pos < length && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
    if (pos >= length) break;
    const int start = pos;
    while (pos < length && static_cast<unsigned char>(text[pos]) > ' ') ++pos;
    const std::string word(text + start, static_cast<size_t>(pos - start));
    const size_t open = word.find('(');
    // The keyword has one to five letters, START being the longest; a word that begins with the
    // bracket is refused here too.
    if (open == std::string::npos || open < 1 || open > 5) {
      setmsg("UIDINV");
      break;
    }
    std::string key = word.substr(0, open);
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool atend = key == "END";
    if (!atend && key != "START") {
      setmsg("UIDINV");
      break;
    }
    // The last comma separates the item number, so a path may contain commas itself.
    const size_t comma = word.rfind(',');
    const size_t close = word.rfind(')');
    if (comma == std::string::npos || comma < open || close == std::string::npos || close < comma) {
      setmsg("UIDINV");
      break;
    }
    const std::string path = word.substr(open + 1, comma - open - 1);
    const std::string numtext = word.substr(comma + 1, close - comma - 1);
    char* stop = nullptr;
    const double value = std::strtod(numtext.c_str(), &stop);
    if (numtext.empty() || stop == nullptr || *stop != '\0' || value < 0.01 || value > 300.0) {
      setmsg("UILINV");
      break;
    }
    // Item numbers are stored in hundredths. The half rounds off binary error: 1.15 times 100
    // comes out just below 115 and would be cut to 114.
    const int number = static_cast<int>(value * 100.0 + 0.5);
    zenviron env{};
    findsectionincurrent(path.c_str(), static_cast<int>(path.size()), &env);
    if (!msgok()) break;
    if (env.depth > 0) {
      setmsg("UISWRT");
      break;
    }
    zitem* item = nullptr;
    copysectionitem(&env, number, &item);
    if (!msgok()) break;
    if (item == nullptr) {
      setmsg("UILNEX");
      break;
    }
    // Arrows are refused here, unlike in MOVEPOINT, which is why plain reverseitem() is enough
    // below.
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      ideleteitem_impl(&item);
      setmsg("UILDAT");
      break;
    }
    openundostep(doc);
    undosaveitem(doc, &env, number);
    echoitem(item);
    // The chosen end becomes the start, the only point movestart() can shift; the second reversal
    // restores the direction.
    if (atend) reverseitem(item);
    zcoord_tag s{}, e{};
    itemendpts(item, &s, &e);
    zcoord_tag to{};
    transpoint(s.x, s.y, &t, &to);
    movestart(doc, item, to);
    if (atend) reverseitem(item);
    echoitem(item);
    replaceitem(item, &env);
    undorecordenvitem(doc, &env, number);
  }
}

void cmdsplinearc() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = editunitscale();
  // Used when GAP is absent; a typed gap is scaled by the current unit, this value is not.
  float tol = 0.254f;
  if (haskey(KEY_GAP)) {
    getkeylength(KEY_GAP, unit, &tol);
    if (!msgok()) return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 6) {
    setmsg("UIDMIS");
    return;
  }
  // Seven values, or more than eight, are refused; only whole sets of three or four points get
  // past this.
  if (slot.valuecount != 6 && slot.valuecount != 8) {
    setmsg("UIDSUR");
    return;
  }
  zcoord_tag p[4];
  int v = slot.firstvalue;
  int first = 0;
  // With six values the curve begins at the view's last point, which is used as it is, and the
  // typed pairs fill p[1] to p[3]. Eight values give all four points.
  if (slot.valuecount == 6) {
    p[0] = view->lastpoint;
    first = 1;
  }
  for (int i = first; i < 4; ++i) {
    // The values are scaled here by hand, and v moves on by two for each point.
    p[i] = {cmdvalue(v) * unit, cmdvalue(v + 1) * unit};
    v += 2;
    if (std::fabs(p[i].x) > kMaxCoord || std::fabs(p[i].y) > kMaxCoord) {
      setmsg("UILSIZ");
      return;
    }
  }
  zitem* arcs = nullptr;
  expandbezier(doc, 0, tol, doc->drawdefaults.pointage, doc->drawdefaults.linetype, 0, p, &arcs);
  if (!msgok()) {
    idelitemlist_impl(&arcs);
    return;
  }
  while (arcs != nullptr && msgok()) {
    // Unlinked from the list first, so that adding it does not bring the rest along and the list
    // still holds just the items not yet added.
    zitem* item = arcs;
    arcs = arcs->next;
    item->next = nullptr;
    openundostep(doc);
    addworkitem(item);
    // The undo record needs the number under which the item was placed; it is asked for from
    // curitem - 1, so a curitem of zero gets no record.
    if (msgok() && view->curitem > 0) {
      int placed = 0;
      curprevitemnum(view->curitem - 1, &placed);
      undorecordcuritem(doc, placed);
    }
  }
  // Frees what is left after a failure; after a full run the list is empty.
  idelitemlist_impl(&arcs);
}
