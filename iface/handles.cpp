/*
 * Finds the handle of an item closest to a point and writes the reference text that names it.
 * igetnearesthandlept resolves the reference to a tree node, passes a leaf's item, a copy of a
 * whole section or a section's single item to nearesthandle, and then builds the text. The handle
 * index links the two steps: 1 to 4 are start, end, midpoint and centre, and nine box points
 * follow from kFirstBoxHandle.
 */
#include "iface/handles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/handlepoints.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "iface/frame.h"

namespace {

// Item points go through the section's transform before they are compared, so that they share the
// coordinates of the caller's point.
zcoord_tag placed(const zenviron* env, zcoord_tag p) {
  if (env == nullptr || env->hastransform == 0) return p;
  zcoord_tag out{};
  transpoint(p.x, p.y, &env->transform, &out);
  return out;
}

// The square is enough for ranking distances and saves the root.
float distsq(zcoord_tag a, zcoord_tag b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Item numbers are stored in hundredths: path A with number 250 gives (A,2.5), and 300 prints as
// 3.
std::string reftext(const zenviron* env, int number) {
  char path[kRefTextSize];
  getenvironpath(env, path, static_cast<int>(sizeof path));
  char text[kRefTextSize + 32];
  std::snprintf(text, sizeof text, "(%s,%g)", path, number / 100.0);
  return text;
}

}  // namespace

zcoord_tag nearesthandle(const zenviron* env, const zitem* item, zcoord_tag point, int* index) {
  *index = 0;
  if (item == nullptr) return point;
  zcoord_tag best = point;
  float bestd = 0.0f;
  auto consider = [&](int i, zcoord_tag p) {
    p = placed(env, p);
    const float d = distsq(p, point);
    // An index of 0 marks the first candidate, so the initial distance is never compared. The
    // strict test keeps the earlier handle on a tie, so a line whose ends coincide reports its
    // start.
    if (*index == 0 || d < bestd) {
      *index = i;
      best = p;
      bestd = d;
    }
  };
  if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
    zcoord_tag mid{};
    igetmidpt_impl(item, &mid);
    if (item->type == ITEM_BEZIER) {
      consider(1, asbezier(item)->p[0]);
      consider(2, asbezier(item)->p[3]);
    } else {
      const zgeomline& g = asline(item)->geom;
      consider(1, zcoord_tag{g.startx, g.starty});
      consider(2, zcoord_tag{g.endx, g.endy});
    }
    consider(3, mid);
    // Only an arc has a radius above zero, so a straight line offers no centre.
    if (item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f) {
      const zgeomline& g = asline(item)->geom;
      consider(4, zcoord_tag{g.centrex, g.centrey});
    }
    return best;
  }
  zcoord_tag corners[4];
  // Without box corners the index stays 0, which callers read as no handle.
  if (!itemboxcorners(item, corners)) return point;
  for (int code = 0; code < 9; ++code) consider(kFirstBoxHandle + code, boxhandlepoint(corners, code));
  return best;
}

void handletext(const zenviron* env, int number, int index, char* text, int size) {
  if (text == nullptr || size <= 0) return;
  text[0] = '\0';
  if (env == nullptr || index <= 0) return;
  const std::string ref = reftext(env, number);
  static const char* const kNames[] = {"", "START", "END", "MIDPT", "CENTER"};
  // With the reference (A,2.5), index 1 gives START((A,2.5)) and the fifth box point
  // HANDLEPT((A,2.5),5). An index between the two ranges gives -1, and the text is cleared below,
  // as it is when it does not fit.
  const int n = index >= kFirstBoxHandle && index < kFirstBoxHandle + 9
                    ? std::snprintf(text, static_cast<size_t>(size), "HANDLEPT(%s,%d)", ref.c_str(),
                                    index - kFirstBoxHandle + 1)
                : index <= 4 ? std::snprintf(text, static_cast<size_t>(size), "%s(%s)", kNames[index], ref.c_str())
                             : -1;
  if (n < 0 || n >= size) text[0] = '\0';
}

bool igetnearesthandlept(zdoc_tag* doc, zview_tag* view, const zselitemref* ref, zcoord_tag point,
                         zcoord_tag* out, char* text, int size) {
  return frbracket(doc, view, [&] {
    // The point itself and a COORD text are set first, so they remain as the answer when no handle
    // is found.
    if (out != nullptr) *out = point;
    if (text == nullptr || size <= 0) return false;
    const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    const int n = std::snprintf(text, static_cast<size_t>(size), "COORD(%.3f,%.3f)", point.x / unit, point.y / unit);
    if (n < 0 || n >= size) text[0] = '\0';
    if (doc == nullptr || out == nullptr || ref == nullptr || ref->env.node == nullptr || ref->ranges == nullptr)
      return false;
    // Only the start of the first range is used.
    const int number = ref->ranges->from;
    zitemtree* node = nullptr;
    finditembynum(ref->env.node, number, &node);
    if (node == nullptr) return false;
    int index = 0;
    zcoord_tag at = point;
    if (node->kind == TREE_LEAF) {
      at = nearesthandle(&ref->env, node->item, point, &index);
      if (index == 0) return false;
      handletext(&ref->env, number, index, text, size);
    } else if (node->header != nullptr && node->kind != TREE_INCLUDE) {
      int next = 0;
      // A section with an item after number 100 is handled as a whole through its box; otherwise
      // its single item is used.
      if (nextitemnumafter(node, 100, &next) != 0 && next > 100) {
        zitem* section = nullptr;
        copysectionitem(&ref->env, number, &section);
        if (section == nullptr) return false;
        at = nearesthandle(nullptr, section, point, &index);
        // The copy is owned here and can go at once, because the handle was returned by value.
        ideleteitem_impl(&section);
        if (index < kFirstBoxHandle) return false;
        handletext(&ref->env, number, index, text, size);
      } else {
        zitemtree* first = nullptr;
        finditembynum(node, 100, &first);
        if (first == nullptr || first->kind != TREE_LEAF) return false;
        at = nearesthandle(&ref->env, first->item, point, &index);
        if (index == 0) return false;
        // The text names the item through its section's path.
        char path[kRefTextSize];
        getenvironpath(&ref->env, path, static_cast<int>(sizeof path));
        char name[11] = {};
        std::memcpy(name, node->header->name, 10);
        // The name is ten blank-padded bytes, and the eleventh, zeroed byte terminates it.
        for (int i = 9; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
        // A root or empty path takes no extra separator: ":" with AB gives :AB, while X gives
        // X:AB.
        const std::string sub = std::string(path) + (std::strcmp(path, ":") == 0 || path[0] == '\0' ? "" : ":") + name;
        char ref100[kRefTextSize + 32];
        // Item number 100 is written as 1, on the same scale of hundredths that reftext uses.
        std::snprintf(ref100, sizeof ref100, "(%s,1)", sub.c_str());
        static const char* const kNames[] = {"", "START", "END", "MIDPT", "CENTER"};
        const int w = index >= kFirstBoxHandle
                          ? std::snprintf(text, static_cast<size_t>(size), "HANDLEPT(%s,%d)", ref100,
                                          index - kFirstBoxHandle + 1)
                          : std::snprintf(text, static_cast<size_t>(size), "%s(%s)", kNames[index], ref100);
        if (w < 0 || w >= size) text[0] = '\0';
      }
    } else {
      return false;
    }
    *out = at;
    return true;
  });
}
