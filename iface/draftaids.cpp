#include "iface/draftaids.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/handlepoints.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/frame.h"

namespace {

constexpr int kAlignPoint = 1;
constexpr int kAlongY = 2;  // x fixed
constexpr int kAlongX = 3;  // y fixed
constexpr float kSamePoint = 0.005f;

bool automatic(int kind) { return kind == kAlongY || kind == kAlongX; }

bool ispoint(const zview_tag* view, zcoord_tag p) {
  for (const zdraftaid* a = view->draftaids; a != nullptr; a = a->next)
    if (a->kind == kAlignPoint && std::fabs(a->point.x - p.x) <= kSamePoint && std::fabs(a->point.y - p.y) <= kSamePoint)
      return true;
  return false;
}

bool newestalign(zview_tag* view, int kind, float* value, zdraftaid* record, char* text, const char* fn) {
  if (text != nullptr) text[0] = '\0';
  if (view == nullptr) return false;
  for (const zdraftaid* a = view->draftaids; a != nullptr; a = a->next) {
    if (a->kind != kind) continue;
    if (value != nullptr) *value = kind == kAlongY ? a->point.x : a->point.y;
    if (record != nullptr) {
      *record = *a;
      record->next = nullptr;
    }
    if (text != nullptr) {
      if (a->text[0] != '\0') std::snprintf(text, kDraftAidText + 8, "%s(%s)", fn, a->text);
      else std::snprintf(text, kDraftAidText + 8, "%s(%.3f,%.3f)", fn, a->point.x, a->point.y);
    }
    return true;
  }
  return false;
}

}  // namespace

bool iAddDraftAssistGeom_impl(zview_tag* view, const zgeomline* geom, zcoord_tag point, const char* text, int kind) {
  if (view == nullptr) return false;
  auto* a = new zdraftaid{};
  a->kind = kind;
  if (geom != nullptr) a->geom = *geom;
  else pointgeomline(&point, &a->geom);
  a->point = point;
  if (text != nullptr) std::snprintf(a->text, sizeof a->text, "%s", text);
  a->next = view->draftaids;
  view->draftaids = a;
  return true;
}

bool iAddDraftAssistGeom(zview_tag* view, const zgeomline* geom, zcoord_tag point, const char* text) {
  return frinline([&] {
    iAddDraftAssistGeom_impl(view, geom, point, text, kAlignPoint);
    return true;
  });
}

int iDeleteDraftAssist_impl(zview_tag* view, int flag) {
  if (view == nullptr) return 0;
  int removed = 0;
  bool kept = flag == 0;
  for (zdraftaid** at = &view->draftaids; *at != nullptr;) {
    zdraftaid* a = *at;
    if (a->kind == kAlignPoint && kept) {
      *at = a->next;
      delete a;
      ++removed;
      continue;
    }
    if (a->kind == kAlignPoint) kept = true;
    at = &a->next;
  }
  return removed;
}

int iDeleteDraftAssist(zview_tag* view) {
  return frforward([&] { return iDeleteDraftAssist_impl(view, 1); });
}

zitem* iDeleteAutoHorizVert_impl(zview_tag* view, int flag) {
  if (view == nullptr) return nullptr;
  zitem* lines = nullptr;
  for (zdraftaid** at = &view->draftaids; *at != nullptr;) {
    zdraftaid* a = *at;
    if (!automatic(a->kind) || (flag == 1 && ispoint(view, a->point))) {
      at = &a->next;
      continue;
    }
    const zcoord_tag s{a->geom.startx, a->geom.starty}, e{a->geom.endx, a->geom.endy};
    appenditem(&lines, newlineitem(&s, &e));
    *at = a->next;
    delete a;
  }
  return lines;
}

zitem* iDeleteAutoHorizVert(zview_tag* view) {
  return frforward([&] { return iDeleteAutoHorizVert_impl(view, 0); });
}

int iGetAutoHorizVert_impl(zview_tag* view, const zsize_tag* window, zsize_tag* box) {
  if (box != nullptr) *box = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  if (view == nullptr || window == nullptr) return 0;
  zitem* old = iDeleteAutoHorizVert_impl(view, 0);
  idelitemlist_impl(&old);
  std::vector<zcoord_tag> points;
  for (const zdraftaid* a = view->draftaids; a != nullptr; a = a->next)
    if (a->kind == kAlignPoint) points.push_back(a->point);
  int made = 0;
  // Oldest first, so that the newest lines end up at the head.
  for (auto p = points.rbegin(); p != points.rend(); ++p) {
    const zcoord_tag a{p->x, window->ymin}, b{p->x, window->ymax};
    const zcoord_tag c{window->xmin, p->y}, d{window->xmax, p->y};
    zgeomline along{};
    makegeomline(&a, &b, &along);
    iAddDraftAssistGeom_impl(view, &along, *p, nullptr, kAlongY);
    makegeomline(&c, &d, &along);
    iAddDraftAssistGeom_impl(view, &along, *p, nullptr, kAlongX);
    made += 2;
    if (box != nullptr) {
      const zsize_tag lines{std::fmin(window->xmin, p->x), std::fmax(window->xmax, p->x),
                            std::fmin(window->ymin, p->y), std::fmax(window->ymax, p->y)};
      unionextent(&lines, box);
    }
  }
  // Each automatic line carries the text of its point.
  for (zdraftaid* a = view->draftaids; a != nullptr; a = a->next) {
    if (!automatic(a->kind)) continue;
    for (const zdraftaid* p = view->draftaids; p != nullptr; p = p->next)
      if (p->kind == kAlignPoint && p->point.x == a->point.x && p->point.y == a->point.y) {
        std::memcpy(a->text, p->text, sizeof a->text);
        break;
      }
  }
  return made;
}

int iGetAutoHorizVert(zview_tag* view, const zsize_tag* window, zsize_tag* box) {
  return frforward([&] { return iGetAutoHorizVert_impl(view, window, box); });
}

bool igetHorizAlign_impl(zview_tag* view, float* value, zdraftaid* record, char* text) {
  return newestalign(view, kAlongY, value, record, text, "CONX");
}

bool igetHorizAlign(zview_tag* view, float* value, zdraftaid* record, char* text) {
  return frforward([&] { return igetHorizAlign_impl(view, value, record, text); });
}

bool igetVertAlign_impl(zview_tag* view, float* value, zdraftaid* record, char* text) {
  return newestalign(view, kAlongX, value, record, text, "CONY");
}

bool igetVertAlign(zview_tag* view, float* value, zdraftaid* record, char* text) {
  return frforward([&] { return igetVertAlign_impl(view, value, record, text); });
}

int iGetCenSnapList_impl(zview_tag* view, int mode, int option, const zitem* item, const zcoord_tag* point) {
  if (view == nullptr) return 0;
  if (mode == 0) freesnappoints(&view->censnaps);
  auto count = [view] {
    int n = 0;
    for (const zsnappoint* p = view->censnaps; p != nullptr; p = p->next) ++n;
    return n;
  };
  if (item == nullptr) return count();
  zcoord_tag centre{};
  zcoord_tag corners[4];
  float size = 0.0f;
  if (item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f) {
    const zgeomline& g = asline(item)->geom;
    centre = zcoord_tag{g.centrex, g.centrey};
    size = 2.0f * g.radius;
  } else if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
    igetmidpt_impl(item, &centre);
    size = itemlength(item);
  } else if (itemboxcorners(item, corners)) {
    centre = boxhandlepoint(corners, 4);
    size = std::hypot(corners[3].x - corners[0].x, corners[3].y - corners[0].y);
  } else {
    return count();
  }
  if (option == 1 && point != nullptr && std::hypot(point->x - centre.x, point->y - centre.y) > size / 10.0f)
    return count();
  for (const zsnappoint* p = view->censnaps; p != nullptr; p = p->next)
    if (std::fabs(p->point.x - centre.x) <= kSamePoint && std::fabs(p->point.y - centre.y) <= kSamePoint)
      return count();
  view->censnaps = new zsnappoint{centre, view->censnaps};
  return count();
}

int iGetCenSnapList(zview_tag* view, int mode, int option, const zitem* item, const zcoord_tag* point) {
  return frforward([&] { return iGetCenSnapList_impl(view, mode, option, item, point); });
}

void* iClearCenSnapList_impl(zview_tag* view) {
  if (view == nullptr) return nullptr;
  freesnappoints(&view->censnaps);
  return view->censnaps;
}

void* iClearCenSnapList(zview_tag* view) {
  return frforward([&] { return iClearCenSnapList_impl(view); });
}

void iadd_rect_extitem_impl(const zitem* item, const zenviron* env, zboxnode** areas) {
  if (item == nullptr || areas == nullptr) return;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (env != nullptr && env->hastransform != 0) itranspitem_impl(&env->transform, copy);
  zsize_tag box{};
  iitemextent_impl(copy, &box);
  ideleteitem_impl(&copy);
  if (!(box.xmin <= box.xmax && box.ymin <= box.ymax)) return;
  const zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  const float grow = doc != nullptr && doc->pointtol > 0.0f ? doc->pointtol : kSamePoint;
  box.xmin -= grow;
  box.xmax += grow;
  box.ymin -= grow;
  box.ymax += grow;
  zboxnode** at = areas;
  while (*at != nullptr) at = &(*at)->next;
  zboxnode* node = allocboxnode();
  node->box = box;
  node->next = nullptr;
  *at = node;
}

void iadd_rect_extitem(zdoc_tag* doc, zview_tag* view, const zitem* item, const zenviron* env, zboxnode** areas) {
  frbracket(doc, view, [&] { iadd_rect_extitem_impl(item, env, areas); });
}
