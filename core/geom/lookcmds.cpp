// The verbs LOOK and LOOKSRULE.
#include <cmath>
#include <cstring>

#include "core/geom/follow.h"
#include "core/geom/handlers.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/striprays.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zcoord_tag directionof(float angle) {
  return {static_cast<float>(std::cos(static_cast<double>(angle))),
          static_cast<float>(std::sin(static_cast<double>(angle)))};
}

// Keeps the first message code through a step that may set its own.
void resetfilter() {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  // A blank first character means no message was waiting; one set while the filter was freed then
  // stands.
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
}

// The crossings of the ray with one item found near it.
int crossings(const zitem* item, zcoord_tag start, zcoord_tag dir, float gap, zcoord_tag points[kMaxRayPoints]) {
  // Other kinds go to the ray routine; an ITEM_CONLINE is turned into a line and met through the
  // shared intersection stage.
  if (item->type != ITEM_CONLINE) return itemraymeets(start, dir, item, points);
  zintstage& s = intstage;
  s.linea = zgeomline{100.0f, -1.0f, start.x, start.y, start.x + 100.0f * dir.x, start.y + 100.0f * dir.y,
                      0.0f, 0.0f, 0.0f};
  const zconline con = conlineofitem(static_cast<const zconitem*>(item));
  icongeomline_impl(&con, &s.lineb);
  s.tol = gap;
  // With both lines unbounded, the 100-long stretch only gives the direction, and a crossing may
  // lie behind the start. The caller's distance test drops those.
  s.unbounda = 1;
  s.unboundb = 1;
  const int n = intortouch();
  if (n <= 0) return 0;
  // The results lie in the shared stage, so they are copied out before another intersection can
  // overwrite them.
  points[0] = s.pta1;
  if (n > 1) points[1] = s.pta2;
  return n;
}

}  // namespace

// Sends a ray from the start at the given angle and stores the name of the item it meets first and
// the point where it does. When nothing is met, the name is empty and the point is the start
// itself.
void cmdlook() {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  // The last text variable takes the name, the last two reals in a row the point.
  int textvar = -1, realpair = -1;
  if (haskey(KEY_VARIABLE)) {
    for (int i = 0; i < pc.varnamecount; ++i) {
      if (pc.varnames[i].kind == VARKIND_TEXT) textvar = i;
      // Pairs may overlap: three reals in a row leave realpair at the second, so the second and
      // third take x and y.
      if (i + 1 < pc.varnamecount && pc.varnames[i].kind == VARKIND_REAL && pc.varnames[i + 1].kind == VARKIND_REAL)
        realpair = i;
    }
  }
  if (textvar < 0 && realpair < 0) {
    setmsg("UIDMIS");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const float unit = getdocunitscale();
  zcoord_tag start{};
  if (haskey(KEY_FROM)) getkeypoint(KEY_FROM, unit, &start);
  else if (view != nullptr) start = view->lastpoint;
  if (!msgok()) return;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The gap is worked out through the shared setting, which is put back before the message check
  // so that a failure restores it too.
  const float savedgap = coresettings->followgap;
  applyfollowgap(unit);
  const float gap = coresettings->followgap;
  coresettings->followgap = savedgap;
  if (!msgok()) return;
  // From here on errors fall through the msgok tests instead of returning, so that resetfilter is
  // reached on every path.
  initselfilter(doc, 0);
  float angle = 0.0f;
  if (msgok()) {
    if (haskey(KEY_AT)) getkeyangle(KEY_AT, unit, &angle);
    else setmsg("UIDMIS");
  }
  char name[kRefBufferSize];
  int namelength = 0;
  name[0] = '\0';
  zcoord_tag hit = start;
  if (msgok()) {
    const zcoord_tag dir = directionof(angle);
    zitem* path = nullptr;
    allocitem(&path, ITEM_CONLINE);
    ascon(path)->kind = 0;
    ascon(path)->point = start;
    ascon(path)->vector = dir;
    const zenviron& env = view != nullptr ? view->workenv : doc->workenv;
    zsearch* s = nullptr;
    startnearsearch(&env, path, gap, &commandfilter, 0, &identitytrans, 1, &s);
    float best = 1e30f;
    zitem* it = nullptr;
    char section[kRefPathSize];
    while (s != nullptr) {
      nextnearitem(&s, &it);
      if (it == nullptr) break;
      if (it->type != ITEM_SECTION && it->type != ITEM_SECEND) {
        zcoord_tag points[kMaxRayPoints];
        const int n = crossings(it, start, dir, gap, points);
        for (int k = 0; k < n; ++k) {
          // The direction has unit length, so this product is the distance along the ray: from
          // (0,0) towards (1,0), a point at (5,0) gives 5 and one at (-3,0) gives -3, which is
          // dropped.
          const float t = (points[k].x - start.x) * dir.x + (points[k].y - start.y) * dir.y;
          // The gap also keeps an item that passes through the start from being its own answer.
          if (!(t > gap && t < best)) continue;
          best = t;
          hit = points[k];
          pathfromworking(s, section, sizeof section);
          // The name starts over from empty, so a nearer item replaces the earlier one. This has
          // to happen while the search still stands at the item.
          namelength = 0;
          name[0] = '\0';
          appendparenlist(name, &namelength, section, static_cast<int>(std::strlen(section)), getitemnumber(it), 1);
        }
      }
      // Each item handed out by the search is freed here, so only the name and point are kept from
      // it.
      ideleteitem_impl(&it);
    }
    if (s != nullptr) endsearch(&s);
    ideleteitem_impl(&path);
  }
  resetfilter();
  // Nothing is stored after a failure, so the variables keep their earlier values.
  if (!msgok()) return;
  definecmdvars(doc);
  if (msgok() && textvar >= 0) settextvar(doc, &pc.varnames[textvar], 1, name, namelength);
  if (msgok() && realpair >= 0) {
    setrealvar(doc, &pc.varnames[realpair], 1, hit.x / unit);
    if (msgok()) setrealvar(doc, &pc.varnames[realpair + 1], 1, hit.y / unit);
  }
}

void cmdlooksrule() {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  if (!haskey(KEY_AT) || !haskey(KEY_FROM)) {
    setmsg("UIDMIS");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = getdocunitscale();
  float angle = 0.0f, offset = 0.0f;
  zcoord_tag start{};
  getkeyangle(KEY_AT, unit, &angle);
  if (msgok()) getkeypoint(KEY_FROM, unit, &start);
  if (msgok() && haskey(KEY_OFFSET)) getkeylength(KEY_OFFSET, unit, &offset);
  if (!msgok()) return;
  zcoord_tag raystart{}, hit{}, snapped{};
  stripgridbendray(doc, 0, nullptr, &start, angle, offset, &raystart, &hit, &snapped);
  // Without the variable key the ray is still run, so its messages come through, but the points
  // are dropped.
  if (!msgok() || !haskey(KEY_VARIABLE)) return;
  definecmdvars(doc);
  const float values[6] = {raystart.x, raystart.y, hit.x, hit.y, snapped.x, snapped.y};
  // Fewer names take the leading values: three names get the ray's start and the x of the hit.
  for (int i = 0; i < 6 && i < pc.varnamecount && msgok(); ++i)
    setrealvar(doc, &pc.varnames[i], 1, values[i] / unit);
}
