// ADDHOLE: a round hole or a slot, optionally with a larger countersink
// outline and centre crosses, added as one group "RH".
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/cmds/typeddraw.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The same limit decides when two half extents count as equal, so that the hole is round, and
// which half extents are too small to draw.
constexpr float kTol = 0.005f;

// Collects the pieces of the hole in drawing order, and the tail saves a walk to the end for each
// append.
struct zholelist {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int count = 0;

  // Copies four fields of the record into a new item and leaves the others as allocitem set them.
  // The count goes up before the number is taken, so the pieces are numbered 100, 200, 300 and so
  // on.
  void add(const zlineitem& rec) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* line = asline(item);
    line->typecode = rec.typecode;
    line->pointage = rec.pointage;
    line->bridgeset = rec.bridgeset;
    line->geom = rec.geom;
    ++count;
    line->itemnum = static_cast<uint16_t>(100 * count);
    appenditemtail(item, &head, &tail);
  }
};

// A negative subtype keeps the bridgeset that fillarcrecord left; otherwise the low byte is
// stored, so 300 would become 44.
void arc(zholelist* out, zcoord_tag s, zcoord_tag e, zcoord_tag c, float r, float dir, bool full, int subtype) {
  zlineitem rec{};
  fillarcrecord(&rec, s, e, c, r, dir, full);
  if (subtype >= 0) rec.bridgeset = static_cast<uint8_t>(subtype & 0xff);
  out->add(rec);
}

void line(zholelist* out, zcoord_tag s, zcoord_tag e, int subtype, int ruletype) {
  zlineitem rec{};
  filllinerecord(&rec, s, e);
  if (subtype >= 0) rec.bridgeset = static_cast<uint8_t>(subtype & 0xff);
  if (ruletype >= 0) rec.typecode = static_cast<int16_t>(ruletype);
  out->add(rec);
}

// The outline of half extents rx across and ry up about the centre.
void outline(zholelist* out, zcoord_tag c, float rx, float ry, int subtype) {
  // Equal half extents give one full circle that starts and ends at its leftmost point.
  if (std::fabs(rx - ry) < kTol) {
    const zcoord_tag s{c.x - rx, c.y};
    arc(out, s, s, c, rx, 1.0f, true, subtype);
    return;
  }
  // Upright slot, its four pieces running end to end from the upper left. With rx 2 and ry 5 the
  // end arcs have radius 2 and centres 3 above and below c, so the outline reaches 5 each way.
  if (rx < ry) {
    const float h = ry - rx;
    const zcoord_tag top{c.x, c.y + h}, bottom{c.x, c.y - h};
    arc(out, {c.x - rx, top.y}, {c.x + rx, top.y}, top, rx, -1.0f, false, subtype);
    line(out, {c.x + rx, top.y}, {c.x + rx, bottom.y}, subtype, -1);
    arc(out, {c.x + rx, bottom.y}, {c.x - rx, bottom.y}, bottom, rx, -1.0f, false, subtype);
    line(out, {c.x - rx, bottom.y}, {c.x - rx, top.y}, subtype, -1);
    return;
  }
  // The same chain for a slot lying on its side, begun at the lower end of the left arc.
  const float h = rx - ry;
  const zcoord_tag left{c.x - h, c.y}, right{c.x + h, c.y};
  arc(out, {left.x, c.y - ry}, {left.x, c.y + ry}, left, ry, -1.0f, false, subtype);
  line(out, {left.x, c.y + ry}, {right.x, c.y + ry}, subtype, -1);
  arc(out, {right.x, c.y + ry}, {right.x, c.y - ry}, right, ry, -1.0f, false, subtype);
  line(out, {right.x, c.y - ry}, {left.x, c.y - ry}, subtype, -1);
}

void cross(zholelist* out, zcoord_tag c, float h, int ruletype) {
  line(out, {c.x - h, c.y}, {c.x + h, c.y}, -1, ruletype);
  line(out, {c.x, c.y - h}, {c.x, c.y + h}, -1, ruletype);
}

void wholenumber(int k, int16_t* out) {
  getkeyint(keyslot(k).firstvalue, out);
  if (!msgok()) unparsekeyword(k, typedunitscale());
}

}  // namespace

void cmdaddhole() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_POSITION) || !haskey(KEY_DIAMETER)) {
    setmsg("UIDMIS");
    return;
  }
  const float f = typedunitscale();
  zcoord_tag c{};
  getkeypoint(KEY_POSITION, f, &c);
  float d = 0.0f;
  if (msgok()) readkeylength(KEY_DIAMETER, &d);
  if (!msgok()) return;
  // Lengths come in as full diameters and are worked with as halves: a diameter of 0.008 gives
  // 0.004 and is refused.
  const float r = d / 2;
  if (r < kTol) {
    setmsg("VSMALL");
    return;
  }
  float ry = r;
  if (haskey(KEY_DIAMETERY)) {
    float dy = 0.0f;
    readkeylength(KEY_DIAMETERY, &dy);
    if (!msgok()) return;
    ry = dy / 2;
    if (ry < kTol) {
      setmsg("VSMALL");
      return;
    }
  }
  // CSDIAM and CSSUBTYPE are accepted only as a pair, and each missing partner has its own
  // message.
  if (haskey(KEY_CSDIAM) && !haskey(KEY_CSSUBTYPE)) {
    setmsg("UIDMIS");
    return;
  }
  if (haskey(KEY_CSSUBTYPE) && !haskey(KEY_CSDIAM)) {
    setmsg("UIKNAM");
    return;
  }
  float q = 0.0f;
  int16_t cssub = 0;
  if (haskey(KEY_CSDIAM)) {
    float cd = 0.0f;
    readkeylength(KEY_CSDIAM, &cd);
    if (!msgok()) return;
    q = cd / 2;
    // A countersink below the limit is no error: its subtype stays unread and its outline is left
    // out further down.
    if (q >= kTol) wholenumber(KEY_CSSUBTYPE, &cssub);
    if (!msgok()) return;
  }
  float h = 0.0f;
  int16_t cmtype = 0;
  if (haskey(KEY_LENGTH)) {
    float l = 0.0f;
    readkeylength(KEY_LENGTH, &l);
    if (!msgok()) return;
    h = l / 2;
    if (haskey(KEY_CMTYPE)) wholenumber(KEY_CMTYPE, &cmtype);
    if (!msgok()) return;
  }
  openundostep(doc);
  zholelist items;
  outline(&items, c, r, ry, -1);
  const bool round = std::fabs(r - ry) < kTol;
  const float narrow = r < ry ? r : ry;
  // The countersink must exceed the narrow half extent. For a 2 by 5 slot and q = 3 both extents
  // grow by 1, to 3 and 6, which leaves the arc centres 3 from the middle.
  if (q >= kTol && q > narrow) {
    // The countersink grows the narrow extent and keeps the slot's length.
    outline(&items, c, round ? q : r + (q - narrow), round ? q : ry + (q - narrow), cssub);
  }
  // Slots get one cross at the centre of each end arc, the same offset that outline uses. Without
  // CMTYPE the crosses carry rule type 0.
  if (h > kTol) {
    if (round) {
      cross(&items, c, h, cmtype);
    } else if (r < ry) {
      cross(&items, {c.x, c.y + (ry - r)}, h, cmtype);
      cross(&items, {c.x, c.y - (ry - r)}, h, cmtype);
    } else {
      cross(&items, {c.x - (r - ry), c.y}, h, cmtype);
      cross(&items, {c.x + (r - ry), c.y}, h, cmtype);
    }
  }
  // Until additematcurrent receives the list it belongs to this function, so a failure frees it
  // here.
  if (!msgok() || items.head == nullptr) {
    idelitemlist_impl(&items.head);
    return;
  }
  const int number = placedrefnumber();
  zitemtree* section = additematcurrent(0, "RH", items.head, 1000, 0);
  if (section == nullptr || !msgok() || number == 0) return;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, number);
}
