// The verbs FOLlow and MFOLLOW.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/cmds/tangentcircles.h"
#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/follow.h"
#include "core/geom/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kTopNumber = 29900;
constexpr int16_t kGroupClass = 1000;

bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// Direction from a to b, pi/2 when they (nearly) coincide.
float directionto(zcoord_tag a, zcoord_tag b) {
  // The difference is taken in double so that close points far from the origin keep their digits.
  // atan2 gives -pi to pi and a negative result is turned once round: from (0,0) to (0,-1) it
  // gives -pi/2, returned as 3pi/2.
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  if (std::sqrt(dx * dx + dy * dy) < 1e-6) return HALFPI_F;
  float t = static_cast<float>(std::atan2(dy, dx));
  if (t < 0.0f) t += TWOPI_F;
  return t;
}

// The last item's direction at its end.
float endangleof(const zitem* list) {
  const zitem* last = list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last == nullptr) return 0.0f;
  if (last->type == ITEM_LINE) return ifinishang_impl(&asline(last)->geom);
  // Whatever is not a line is read as a Bezier, so the list must end in one of these two types.
  // The direction runs from the third control point to the last and, unlike that of directionto,
  // can be negative.
  const zbezieritem* b = static_cast<const zbezieritem*>(last);
  return static_cast<float>(std::atan2(static_cast<double>(b->p[3].y) - b->p[2].y, static_cast<double>(b->p[3].x) - b->p[2].x));
}

zcoord_tag endpointof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return e;
}

void appendlist(zitem* add, zitem** list) {
  if (add == nullptr) return;
  zitem* tail = nullptr;
  lastitem(*list, &tail);
  if (tail == nullptr) *list = add;
  else tail->next = add;
}

// Keeps the first message code through a step that may set its own.
struct zfirstcode {
  // Six characters without a terminator, hence memcpy both ways. A leading blank means that no
  // message was set on entry; restore then does nothing, so a failure of the step in between still
  // shows.
  char code[6];
  zfirstcode() { std::memcpy(code, gwork->messagecode, 6); }
  void restore() {
    if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  }
};

// The offset of a finished path; a failure leaves its code.
void offsetpath(float offset, int extend, zitem** list) {
  // A message set by the offset step itself wins. The status becomes a message only when none was
  // set, so a non-zero status ends as a failure either way.
  const int status = offsetanychain(offset, extend, list);
  if (msgok() && status != 0) offsetfailmessage(status);
}

// The working section's highest number; 0 when none.
int lastnumber() {
  int n = 0;
  curlastitemnum(&n);
  return n;
}

}  // namespace

void applyfollowgap(float unit) {
  // Without the key, or when its value cannot be read, the settings keep their gap. A value such
  // as 0.001 is raised to 0.005. The settings are shared, so the caller saves the old gap first
  // and puts it back.
  if (!haskey(KEY_GAP)) return;
  float gap = 0.0f;
  getkeylength(KEY_GAP, unit, &gap);
  if (!msgok()) return;
  coresettings->followgap = gap < kTol ? kTol : gap;
}

void loopareacheck(zitem** list, float gap) {
  const float length = listlength(*list);
  if (std::fabs(calcchainarea(*list)) < length * 0.2f * gap) {
    idelitemlist_impl(list);
    setmsg("UINPTH");
  }
}

void offsetfailmessage(int status) {
  if (status == 1) setmsg("UKLOOP");
  else if (status == 2) setmsg("UKFEND");
  else setmsg("UIKNON");
}

void addfollowitems(zitem* list) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const int n = countlist(list);
  const int16_t savedstep = view->itemstep;
  int step = 0;
  // The step is worked out for the whole count before the first item is added, so that n items fit
  // below 29900. A result of 0, or one that is no smaller, leaves the view's step alone. A lowered
  // step serves this path and is put back after the loop, whether or not adding failed.
  itemnumberstep(view->curitem, kTopNumber, n, view->itemstep, &step);
  if (!msgok()) return;
  if (step > 0 && step < view->itemstep) view->itemstep = static_cast<int16_t>(step);
  std::vector<int> added;
  for (zitem* i = list; i != nullptr && msgok(); i = i->next) {
    zitem* placed = nullptr;
    if (i->type == ITEM_LINE) {
      zlineitem* body = asline(i);
      // The bridges travel beside the item: the new line starts without any.
      zbridgedata* bridges = body->bridge;
      placed = addlineatcurrent(body);
      if (placed != nullptr && bridges != nullptr) setitembridges(bridges, placed);
      if (placed != nullptr) added.push_back(body->itemnum);
    } else {
      zitem* copy = icopyitem_impl(i);
      zitemtree* section = additematcurrent(0, nullptr, copy, 0, 0);
      if (section != nullptr) added.push_back(getitemnumber(copy));
    }
  }
  view->itemstep = savedstep;
  if (!msgok()) {
    // A command that fails adds nothing.
    zfirstcode keep;
    for (int number : added) deleteitembynum(view->workenv.node, number);
    keep.restore();
  }
}

// The steps are guarded by msgok() instead of early returns: after a failure the rest is skipped,
// but control still reaches the end, where the path and the command filter are freed and the saved
// gap is restored. A new step needs the same guard.
void cmdfollow() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const float unit = getdocunitscale();
  const bool at = haskey(KEY_AT), keep = haskey(KEY_KEEP), loopkey = haskey(KEY_LOOP);
  const bool about = haskey(KEY_ABOUT);
  const float savedgap = coresettings->followgap;
  const int tokey = haskey(KEY_TO) ? KEY_TO : KEY_TO_2;
  zitem* result = nullptr;
  int firstnumber = 0;

  applyfollowgap(unit);
  if (msgok()) checkcuritem();
  if (msgok()) {
    firstnumber = view->curitem;
    initselfilter(doc, 0);
  }
  zcoord_tag start{};
  if (msgok()) {
    if (about) getkeypoint(KEY_ABOUT, unit, &start);
    else if (haskey(KEY_FROM)) getkeypoint(KEY_FROM, unit, &start);
    else start = view->lastpoint;
  }
  std::vector<zcoord_tag> targets;
  if (msgok() && haskey(tokey)) {
    const zkeyslot& slot = keyslot(tokey);
    // Values are taken in pairs as x and y; a last value without a partner is left out, so five
    // values give two points.
    for (int k = 0; k + 1 < slot.valuecount && msgok(); k += 2) {
      zcoord_tag p{};
      getvaluelength(slot.firstvalue + k, &p.x, unit);
      if (msgok()) getvaluelength(slot.firstvalue + k + 1, &p.y, unit);
      targets.push_back(p);
    }
  }
  // A closed path is one whose last target is its own start. LOOp with one TO point P gives the
  // targets P and start, so the search runs out and back.
  if (msgok() && (loopkey || about)) targets.push_back(start);
  const bool isloop = !targets.empty() && samexy(targets.back(), start);
  if (msgok() && targets.empty() && !at && !about) setmsg("UIDMIS");
  float angle = 0.0f;
  if (msgok()) {
    if (at) getkeyangle(KEY_AT, unit, &angle);
    else if (!targets.empty()) angle = directionto(start, targets.front());
  }
  float offset = 0.0f;
  if (msgok() && haskey(KEY_OFFSET)) getkeylength(KEY_OFFSET, unit, &offset);
  const int extend = haskey(KEY_EXTEND) ? 1 : 0;
  int side = 2;
  const bool left = haskey(KEY_LEFT), right = haskey(KEY_RIGHT);
  if (right) side = 1;
  else if (left || about) side = 0;
  if (msgok()) {
    // The start that LOOp appends counts: a loop out to one point and back
    // has two targets.
    if ((left || right) && targets.size() < 2 && !at && !about) setmsg("UIDMIS");
    else if (left && right) setmsg("UIKCON");
    else if (loopkey && side == 2) setmsg("UIDMIS");
  }

  if (msgok()) {
    zenviron env = doc->workenv;
    const float gap = coresettings->followgap;
    if (targets.empty()) {
      // With no target the start is passed as the end too, with mode 2. This case is reached with
      // AT alone, since ABOUT puts the start among the targets.
      appendlist(gloopcalls.followpath(&env, &commandfilter, start, angle, start, side, 2, gap), &result);
    } else {
      for (size_t t = 0; t < targets.size() && msgok(); ++t) {
        zitem* piece = gloopcalls.followpath(&env, &commandfilter, start, angle, targets[t], side, about ? 1 : 0, gap);
        // No path to this target and no message: start and angle stay as they are, and the next
        // target is tried from the same place. UINPTH follows below if no target gave a piece.
        if (piece == nullptr) continue;
        if (t + 1 < targets.size()) {
          start = endpointof(piece);
          angle = endangleof(piece);
        }
        appendlist(piece, &result);
      }
    }
    if (msgok() && result == nullptr) setmsg("UINPTH");
  }
  // KEEP leaves the path as the finder returned it: retraces stay, pieces are not merged and a
  // loop is not tested for its area. Otherwise the area check comes last, on the merged path; if
  // it frees the list, its message stops the steps below.
  if (msgok() && !keep) {
    if (doc->retracemode != 0) gloopcalls.removeretracesopt(&result);
    else gloopcalls.removeretraces(&result);
    // A path made only of retraces leaves nothing to add.
    if (msgok() && result == nullptr) setmsg("UINPTH");
    if (msgok() && about && countlist(result) > 1) gloopcalls.loopstartatcorner(&result);
    if (msgok()) mergechain(result, 1, kTol);
    if (msgok() && isloop) loopareacheck(&result, coresettings->followgap);
  }
  if (msgok() && offset != 0.0f) {
    offsetpath(offset, extend, &result);
    if (msgok()) flattenarcs(result);
  }
  if (msgok()) {
    // Opened just before the first change to the document, so a command that failed earlier leaves
    // no undo step behind.
    openundostep(doc);
    addfollowitems(result);
  }

  idelitemlist_impl(&result);
  {
    zfirstcode keepcode;
    idelseldata_impl(&commandfilter);
    keepcode.restore();
  }
  coresettings->followgap = savedgap;
  if (msgok()) undorecordrangehinted(doc, view->workenv.node, firstnumber, lastnumber());
}


namespace {

// The overlap of the followed path is taken out of each section the command
// names with "LAYERs", else out of the working section. The layer restriction
// of the command's filter limits a search from the working section to those
// sections; run against a named section itself it would limit that section's
// own items to the sections' numbers, so it is left out there.
void removeoverlapsinnamedsections(zdoc_tag* doc, zitemtree* path) {
  if (!haskey(KEY_LAYERS)) {
    zenviron section{};
    getcmdsection(&section, 1);
    if (msgok() && section.node != nullptr) {
      zitemtree* target = section.node;
      gloopcalls.checkoverlap(&section, doc, &target, path, &commandfilter, kTol, 0);
    }
    releasedocref(&section);
    return;
  }
  std::vector<zenviron> sections(static_cast<size_t>(keyslot(KEY_LAYERS).textcount) + 1);
  const int count = getlayersections(doc, sections.data(), static_cast<int>(sections.size()));
  // Every named section must be changeable before any of them is changed.
  for (int k = 0; k < count; ++k)
    if (!checkwritablesection(&sections[static_cast<size_t>(k)])) return;
  // The block is removed from a copy, because the command filter itself is still needed until
  // cmdmfollow frees it. The copy is made after the checks above, so their early return has
  // nothing to free.
  zseldata filter;
  iinitseldata_impl(&filter);
  icopyseldata_impl(&commandfilter, &filter);
  // The layer block is put in front of the item-number blocks of "ITEms":
  // the first of its kind.
  if (count > 0) removeselblock(&filter, SELK_ITEMS);
  for (int k = 0; k < count && msgok(); ++k) {
    zenviron& section = sections[static_cast<size_t>(k)];
    zitemtree* target = section.node;
    gloopcalls.checkoverlap(&section, doc, &target, path, &filter, kTol, 0);
  }
  idelseldata_impl(&filter);
}

}  // namespace

// Builds the path from a flat list of values: a start point, then segments, each a code followed
// by its own values. The values 0 0 3 10 0 mean start at (0,0), code 3, straight line to (10,0).
// The end point and end direction of a piece carry over to the next one, so the order of the
// segments is the order of the path.
void cmdmfollow() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const float unit = getdocunitscale();
  const float savedgap = coresettings->followgap;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (!haskey(kFreeValuesKey) || slot.valuecount < 2) {
    setmsg("UIDMIS");
    return;
  }
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  const int firstnumber = view->curitem;
  const bool group = haskey(KEY_GROUP), del = haskey(KEY_DELETE);
  const bool typed = haskey(KEY_TYPE), bridge = haskey(KEY_BRIDGE), bnumdef = haskey(KEY_BNUMDEF);
  const int extend = haskey(KEY_EXTEND) ? 1 : 0;
  float offset = 0.0f;
  int16_t code = 0, pointage = 0;
  if (haskey(KEY_OFFSET)) getkeylength(KEY_OFFSET, unit, &offset);
  if (msgok() && typed) {
    if (keyslot(KEY_TYPE).valuecount < 1) setmsg("UIDMIS");
    else getkeycount(keyslot(KEY_TYPE).firstvalue, &code);
  }
  if (msgok() && haskey(KEY_POINTAGE)) getkeybyte(&pointage);
  if (msgok()) initselfilter(doc, 0);
  if (msgok() && doc->docmode == 3) {
    filterclassflags(&view->viewfilter, gfollowclasses.view);
    if (msgok()) cmdfilterclassflags(&commandfilter, gfollowclasses.command);
  }

  // The value list: the start point, then segments led by their codes.
  const int first = slot.firstvalue, last = slot.firstvalue + slot.valuecount - 1;
  int v = first;
  int text = slot.firsttext;
  const int lasttext = slot.firsttext + slot.textcount - 1;
  auto point = [&](zcoord_tag* p) {
    if (v + 1 > last) {
      setmsg("UIDMIS");
      return;
    }
    getvaluelength(v, &p->x, unit);
    if (msgok()) getvaluelength(v + 1, &p->y, unit);
    v += 2;
  };
  zcoord_tag current{};
  if (msgok()) point(&current);
  zitem* result = nullptr;
  float angle = 0.0f;
  bool firstsegment = true;
  zenviron env = doc->workenv;
  while (msgok() && v <= last) {
    const int segcode = static_cast<int>(std::lround(cmdvalue(v)));
    ++v;
    zitem* piece = nullptr;
    if (segcode == 1 || segcode == 2) {
      zcoord_tag to{};
      point(&to);
      if (!msgok()) break;
      // The first segment sets out straight towards its target; a later one continues in the
      // direction in which the piece before it ended.
      if (firstsegment) angle = directionto(current, to);
      // The gaps are tried in rising order until a path or a message comes back. Each try also
      // writes its gap to the shared settings, which are restored after the segment loop.
      for (float gap : kFollowGaps) {
        coresettings->followgap = gap;
        piece = gloopcalls.followpath(&env, &commandfilter, current, angle, to, segcode == 1 ? 0 : 1, 0, gap);
        if (piece != nullptr || !msgok()) break;
      }
    } else if (segcode == 3) {
      zcoord_tag to{};
      point(&to);
      if (!msgok()) break;
      piece = newlineitem(&current, &to);
      // Drawn pieces get type and pointage here, 0 where the keys are absent. Followed pieces keep
      // what the finder gave them unless TYPE is given, when the whole list is set further down.
      setlistattrs(piece, pointage, code, 0);
    } else if (segcode == 4) {
      zcoord_tag middle{}, to{};
      point(&middle);
      if (msgok()) point(&to);
      if (!msgok()) break;
      piece = newlineitem(&current, &to);
      arc3points(&current, &middle, &to, &asline(piece)->geom);
      setlistattrs(piece, pointage, code, 0);
    } else if (segcode >= 5) {
      // The item reference: its number here, its section path in the next text.
      if (text > lasttext || v > last) {
        setmsg("UIDMIS");
        break;
      }
      // The values in order are the code, the item number, x and y. Code 5 passes 0 to
      // namedsegment as its last argument, a higher code passes 1.
      const int refvalue = v++;
      zcoord_tag to{};
      point(&to);
      if (!msgok()) break;
      piece = namedsegment(current, to, refvalue, text, segcode > 5 ? 1 : 0);
      ++text;
      if (piece != nullptr) setlistattrs(piece, pointage, code, 0);
    } else {
      setmsg("UIDVAL");
      break;
    }
    if (!msgok()) {
      // This piece is not yet part of the result, so it has to be freed here; the result is freed
      // at the end.
      idelitemlist_impl(&piece);
      break;
    }
    firstsegment = false;
    if (piece != nullptr) {
      current = endpointof(piece);
      angle = endangleof(piece);
      appendlist(piece, &result);
    }
  }
  coresettings->followgap = savedgap;
  if (msgok() && result == nullptr) setmsg("UINPTH");
  zitem* original = nullptr;
  // Copied before the offset, because DELETE works on the overlap with the followed path, not with
  // its offset copy.
  if (msgok() && del) original = icopyitemlist_impl(result, nullptr);
  if (msgok() && offset != 0.0f) {
    offsetpath(offset, extend, &result);
    if (msgok() && result == nullptr) setmsg("WILNON");
  }
  if (msgok()) {
    if (typed) setlistattrs(result, pointage, code, 0);
    // BNUMDEF wins over BRIDGE; with neither key the pieces lose the bridges they brought along.
    if (bnumdef) resetlistbridges(doc, result);
    else if (!bridge) clearlistbridges(result);
  }
  if (msgok()) openundostep(doc);
  if (msgok() && del) {
    zitemtree* copytree = nullptr;
    // The tree takes over the copied items, so the pointer is cleared and they are freed with the
    // tree. The list delete further down serves the case where an earlier failure kept them out of
    // it.
    treeadditems(doc, original, 0, &copytree);
    original = nullptr;
    if (msgok()) removeoverlapsinnamedsections(doc, copytree);
    if (copytree != nullptr) ideletetree_impl(&copytree);
  }
  idelitemlist_impl(&original);
  zitemtree* parent = nullptr;
  int refnumber = 0;
  if (msgok()) {
    // Placed by an item reference, the section may go to another section
    // than the view's: it is recorded where it went.
    refnumber = placedrefnumber();
    parent = additematcurrent(0, "F", result, group ? kGroupClass : 0, 1);
    // The list has been handed to the section, so the pointer is cleared to keep the delete below
    // from freeing it.
    result = nullptr;
  }
  idelitemlist_impl(&result);
  {
    zfirstcode keepcode;
    idelseldata_impl(&commandfilter);
    keepcode.restore();
  }
  if (!msgok()) return;
  if (refnumber > 0) undorecordplaced(doc, parent, refnumber);
  // A section placed by "ITEm" is recorded where it went by the placing
  // routine; the range from the view's number would name other items.
  else if (!haskey(KEY_ITEM)) undorecordrangehinted(doc, view->workenv.node, firstnumber, lastnumber());
}
