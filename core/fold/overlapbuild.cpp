// The overlap panel list of a flat design: its folded copy's stacks of
// panels, each ordered from the top panel down, and what of each panel the
// panels above it leave visible.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/closurepanels.h"
#include "core/fold/conversion3d.h"
#include "core/fold/convertto3d.h"
#include "core/fold/facebends.h"
#include "core/fold/faceloops.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/overlappanels.h"
#include "core/fold/pick3d.h"
#include "core/fold/stackedfaces.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Fewer faces than this still get room for this many in a stack.
constexpr int kStackRoom = 24;

ztransform_tag inverse(const ztransform_tag& t) {
  const float det = t.m11 * t.m22 - t.m12 * t.m21;
  if (!(std::fabs(det) > 1e-12f)) return {0, 0, 1, 0, 0, 1};
  const float a = t.m22 / det, b = -t.m12 / det, c = -t.m21 / det, d = t.m11 / det;
  return {-(a * t.tx + b * t.ty), -(c * t.tx + d * t.ty), a, b, c, d};
}

zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

float area(const zitem* l) { return l != nullptr ? std::fabs(calcchainarea(l)) : 0.0f; }

zitem* loopitems(zholesec* l) {
  zitem* items = l->items;
  if (items == nullptr && l->tree != nullptr) gettreeitems(l->tree, &items);
  return items;
}

float dot3(const float* a, const zpt3& p) { return a[0] * p.x + a[1] * p.y + a[2] * p.z; }

// The design's flexed closure put in front of the stacks as a group of its
// own (the stacks holding one of its panels give them up); false, the
// stacks untouched, when the design has none.
bool closuregroup(zdoc_tag* doc, zfolddesign* design, zstackgroups* groups, zclosure* closure) {
  zoverlapresult result;
  int count = static_cast<int>(groups->members.size());
  result.entries = static_cast<zoverlapgroupentry*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(zoverlapgroupentry)));
  result.bounds = static_cast<int32_t*>(std::calloc(static_cast<size_t>(groups->groupcount) + 1, sizeof(int32_t)));
  bool changed = false;
  if (result.entries != nullptr && result.bounds != nullptr) {
    for (int i = 0; i < count; ++i) {
      const zstackface& m = groups->members[static_cast<size_t>(i)];
      zoverlapgroupentry& e = result.entries[i];
      e.face = m.face;
      e.design = m.design;
      e.fold = m.hinge;
      for (int k = 0; k < 3; ++k) {
        e.normal[k] = m.normal[k];
        e.point[k] = m.point[k];
      }
    }
    for (int g = 0; g <= groups->groupcount; ++g) result.bounds[g] = groups->starts[static_cast<size_t>(g)];
    result.groupcount = groups->groupcount;
    changed = addclosureoverlapgroup(doc, design, &result, &count, closure) != 0;
  }
  if (changed) {
    groups->members.assign(static_cast<size_t>(count), zstackface{});
    for (int i = 0; i < count; ++i) {
      const zoverlapgroupentry& e = result.entries[i];
      zstackface& m = groups->members[static_cast<size_t>(i)];
      m.face = e.face;
      m.design = e.design;
      m.hinge = e.fold;
      for (int k = 0; k < 3; ++k) {
        m.normal[k] = e.normal[k];
        m.point[k] = e.point[k];
      }
      m.height = m.normal[0] * m.point[0] + m.normal[1] * m.point[1] + m.normal[2] * m.point[2];
    }
    groups->groupcount = result.groupcount;
    groups->starts.assign(result.bounds, result.bounds + result.groupcount + 1);
  }
  std::free(result.entries);
  std::free(result.bounds);
  return changed;
}

}  // namespace

void cutvisiblepart(zpanelentry* upper, int upperindex, const ztransform_tag& transform, zpanelentry* lower) {
  if (upper == nullptr || lower == nullptr || upper->outline == nullptr || lower->visible == nullptr) return;
  const float before = area(lower->visible);
  zitem* cover = icopyitemlist_impl(upper->outline, nullptr);
  itransitemlist_impl(&transform, cover);
  zitem* visible = lower->visible;
  lower->visible = nullptr;
  zholesec* rest = nullptr;
  // What of the visible part the cover leaves: B - A, B used up.
  combineloops(cover, nullptr, visible, nullptr, 2, &rest);
  clearmsg();
  idelitemlist_impl(&cover);
  zitem* kept = nullptr;
  for (zholesec* l = rest; l != nullptr; l = l->next) {
    zitem* items = loopitems(l);
    if (items != nullptr) {
      zitem* c = icopyitemlist_impl(items, nullptr);
      zitem** end = &kept;
      while (*end != nullptr) end = &(*end)->next;
      *end = c;
    }
  }
  deletelooplist(&rest);
  lower->visible = kept;
  float after = 0.0f;
  zholesec* loops = splitclosedloops(icopyitemlist_impl(kept, nullptr));
  for (zholesec* l = loops; l != nullptr; l = l->next) after += area(loopitems(l));
  deletelooplist(&loops);
  if (before - after > 0.002f * before && lower->flapcount < kMaxFlaps) {
    lower->flaps[lower->flapcount].panel = upperindex;
    lower->flaps[lower->flapcount].placement = transform;
    ++lower->flapcount;
  }
}

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;

// A direction folded into -45 .. 45 degrees by quarter turns.
double foldtoquarter(double a) {
  a = std::fmod(a, kQuarterTurn);
  if (a > kQuarterTurn / 2) a -= kQuarterTurn;
  if (a < -kQuarterTurn / 2) a += kQuarterTurn;
  return a;
}

}  // namespace

int snapturnangle(const zitem* outline, float* angle) {
  if (angle == nullptr || !std::isfinite(*angle)) return 0;
  struct group {
    double dir, length;
  };
  std::vector<group> groups;
  double total = 0;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    const double chord = std::hypot(g.endx - g.startx, g.endy - g.starty);
    total += std::isfinite(g.length) ? g.length : chord;
    if (g.sweep != 0.0f || !(chord > 4.0)) continue;
    const double dir = foldtoquarter(std::atan2(g.endy - g.starty, g.endx - g.startx));
    auto at = std::find_if(groups.begin(), groups.end(), [&](const group& k) { return std::fabs(k.dir - dir) < 2e-4; });
    if (at != groups.end()) at->length += chord;
    else if (groups.size() < 200) groups.push_back({dir, chord});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const group& a, const group& b) { return a.length > b.length; });
  int looked = 0;
  for (const group& k : groups) {
    if (looked >= 4 || !(k.length > 0.08 * total)) break;
    ++looked;
    const double off = static_cast<double>(*angle) - k.dir;
    const double turns = std::round(off / kQuarterTurn);
    // Within 2.05 degrees of the edge direction, modulo a quarter turn.
    if (std::fabs(off - turns * kQuarterTurn) < 0.035779245) {
      *angle = static_cast<float>(k.dir + turns * kQuarterTurn);
      break;
    }
  }
  return looked;
}

void stackedpanelviews(zdoc_tag* doc, zpanelset* record) {
  if (record == nullptr) return;
  for (int32_t& v : record->viewslots) v = -1;
  if (record->entries == nullptr || record->groupstarts == nullptr || record->groupcount < 1) return;
  float angle = 0.0f;
  if (doc != nullptr) getrealvarbyname(doc, "FOLDA.VANGLE", &angle);
  clearmsg();
  angle *= 0.017453292f;
  const float v[3] = {std::sin(angle), std::cos(angle), 0.0f};
  float f[3] = {-v[0], -v[1], 0.0f};
  if (std::fabs(f[0]) < 0.25f) {
    f[0] = 0.0f;
    f[1] = f[1] < 0.0f ? -1.0f : 1.0f;
  } else if (std::fabs(f[1]) < 0.25f) {
    f[1] = 0.0f;
    f[0] = f[0] < 0.0f ? -1.0f : 1.0f;
  }
  struct groupview {
    bool ok = false;
    float point[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
  };
  std::vector<groupview> views(static_cast<size_t>(record->groupcount));
  for (int g = 0; g < record->groupcount; ++g) {
    const int first = record->groupstarts[g];
    if (first < 0 || first >= record->count) continue;
    zpanelentry& e = record->entries[first];
    if (e.face == nullptr || e.design == nullptr || e.face->outlineitems == nullptr) continue;
    zcoord_tag in{};
    findinsidepointchain(e.face->outlineitems, &in);
    const bool found = msgok();
    clearmsg();
    if (!found) continue;
    const float p[2] = {in.x, in.y};
    zpt3 q{}, n{};
    getfacepoint3d(e.design, e.face, p, &q, &n);
    groupview& gv = views[static_cast<size_t>(g)];
    gv.ok = true;
    gv.point[0] = q.x;
    gv.point[1] = q.y;
    gv.point[2] = q.z;
    gv.normal[0] = n.x;
    gv.normal[1] = n.y;
    gv.normal[2] = n.z;
  }
  const float steep = 0.70710678f + 0.00001f;
  const auto along = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  int front = -1, top = -1, bottom = -1;
  float best = 0.0f;
  for (int g = 0; g < record->groupcount; ++g) {
    const groupview& gv = views[static_cast<size_t>(g)];
    if (!gv.ok) continue;
    const float z = gv.normal[2];
    if (std::fabs(z) > 0.9f) {
      int& slot = z > 0.0f ? top : bottom;
      if (slot < 0 || (z > 0.0f ? gv.point[2] > views[static_cast<size_t>(slot)].point[2]
                                : gv.point[2] < views[static_cast<size_t>(slot)].point[2]))
        slot = g;
      continue;
    }
    if (std::fabs(z) > steep) continue;
    const float facing = along(gv.normal, v);
    if (!(facing < -0.15f)) continue;
    if (front < 0 || facing < best - 0.15f) {
      front = g;
      best = facing;
    } else if (std::fabs(facing - best) <= 0.15f &&
               along(gv.point, v) < along(views[static_cast<size_t>(front)].point, v)) {
      front = g;
      best = std::min(best, facing);
    }
  }
  record->viewslots[0] = front;
  record->viewslots[4] = top;
  record->viewslots[5] = bottom;
  if (front >= 0) {
    const float* n = views[static_cast<size_t>(front)].normal;
    f[0] = n[0];
    f[1] = n[1];
    f[2] = n[2];
  }
  // Round the design from the front: each axis the vertical turns the last
  // one into.
  const float up[3] = {0, 0, 1};
  float axis[3] = {f[0], f[1], f[2]};
  for (int k = 1; k <= 3; ++k) {
    const float next[3] = {up[1] * axis[2] - up[2] * axis[1], up[2] * axis[0] - up[0] * axis[2],
                           up[0] * axis[1] - up[1] * axis[0]};
    const float l = std::sqrt(along(next, next));
    for (int i = 0; i < 3; ++i) axis[i] = l > 1e-6f ? next[i] / l : 0.0f;
    int slot = -1;
    float far = 0.0f;
    for (int g = 0; g < record->groupcount; ++g) {
      const groupview& gv = views[static_cast<size_t>(g)];
      if (!gv.ok || !(along(gv.normal, axis) > 0.8f)) continue;
      const float at = along(gv.point, axis);
      if (slot < 0 || at > far) {
        slot = g;
        far = at;
      }
    }
    record->viewslots[k] = slot;
  }
  // Each panel shows in the view of its group, where it is seen at all.
  for (int i = 0; i < record->count; ++i) record->entries[i].side = overlapslot(record, i);
  // The label turn of each panel: the direction that is up on the screen
  // (the vertical for a standing stack, the front for one lying flat, away
  // from the viewer for a face pointing up), in the face's own plane and
  // snapped onto its edges; the stack's other panels take the same
  // direction through their maps into the top panel.
  const float up3[3] = {0, 0, 1};
  for (int g = 0; g < record->groupcount; ++g) {
    const groupview& gv = views[static_cast<size_t>(g)];
    const int first = record->groupstarts[g], last = std::min(record->groupstarts[g + 1], record->count);
    if (!gv.ok || first < 0 || first >= last) continue;
    zpanelentry& e = record->entries[first];
    zcoord_tag in{};
    findinsidepointchain(e.face->outlineitems, &in);
    clearmsg();
    float dir[3] = {up3[0], up3[1], up3[2]};
    if (std::fabs(gv.normal[2]) > steep)
      for (int k = 0; k < 3; ++k) dir[k] = gv.normal[2] > 0.0f ? -f[k] : f[k];
    const float target[3] = {gv.point[0] + dir[0], gv.point[1] + dir[1], gv.point[2] + dir[2]};
    float flat[2], onface[3], n[3];
    facepointof3d(e.design, e.face, target, flat, onface, n);
    const float dx = flat[0] - in.x, dy = flat[1] - in.y;
    if (!(std::hypot(dx, dy) > 1e-6f)) continue;
    const float top = std::atan2(dy, dx);
    float turn = top;
    snapturnangle(e.face->outlineitems, &turn);
    e.labelangle = turn;
    for (int i = first + 1; i < last; ++i) {
      zpanelentry& o = record->entries[i];
      // The top panel's direction carried back into this panel's plane.
      const ztransform_tag& t = o.transform;
      const float det = t.m11 * t.m22 - t.m12 * t.m21;
      if (!(std::fabs(det) > 1e-9f) || o.face == nullptr) continue;
      const float ux = std::cos(top), uy = std::sin(top);
      const float ox = (t.m22 * ux - t.m12 * uy) / det, oy = (-t.m21 * ux + t.m11 * uy) / det;
      float turn = std::atan2(oy, ox);
      snapturnangle(o.face->outlineitems, &turn);
      o.labelangle = turn;
    }
  }
}

int buildoverlappanels(zdoc_tag* doc, zview_tag* view, int mode, zpanelset* record) {
  if (record == nullptr) return 0;
  iDelOverlapPanels_impl(record);
  if (doc == nullptr || !varexists(doc, "FOLDA.NFOLDS")) return 0;
  clearmsg();
  zprivate3d folded(doc, 1, 1);
  zdoc_tag* temp = folded.doc;
  const int converted = folded.result;
  zfolddesign* d = temp != nullptr && temp->foldmodel != nullptr ? temp->foldmodel->designlist : nullptr;
  if (converted != kTo3dDone || d == nullptr) {
    clearmsg();
    return 0;
  }
  // The board look reached by the folding is not what this list needs.
  clearmsg();
  zstackgroups groups;
  bool overflow = false;
  // Every face of the folded copy fits into the grouping and into any one
  // stack: a large design is listed whole rather than refused.
  int room = kStackRoom;
  for (const zfolddesign* e = d; e != nullptr; e = e->next)
    for (const zfoldface* f = e->facelist; f != nullptr; f = f->next) ++room;
  stackedpanelgroups(temp, d, room, &groups, &overflow);
  if (overflow) return 0;
  int members = static_cast<int>(groups.members.size());
  void* joints = nullptr;
  const bool glue = gluestackgroups(temp, d, &groups, &members, &joints) != 0;
  // A flexed closure is a stack by nature and comes first; a design with
  // glue joints keeps that place for its glue stacks.
  zclosure closure{};
  const bool closed = !glue && closuregroup(temp, d, &groups, &closure);
  members = static_cast<int>(groups.members.size());
  int n = members;
  auto* entries = new zpanelentry[static_cast<size_t>(n) + 3]();
  for (int i = 0; i < n; ++i) {
    const zstackface& m = groups.members[static_cast<size_t>(i)];
    zpanelentry& e = entries[i];
    e.face = m.face;
    e.hinge = m.hinge;
    e.design = m.design;
    e.outline = faceloopcopy(m.face, m.design);
    e.visible = e.outline != nullptr ? icopyitemlist_impl(e.outline, nullptr) : nullptr;
    for (int k = 0; k < 3; ++k) e.normal[k] = m.normal[k];
    e.labelangle = m.normal[0] * m.point[0] + m.normal[1] * m.point[1] + m.normal[2] * m.point[2];
  }
  const float tol = mode != 0 ? 0.02f : d->caliper() + 0.005f;
  const int ngroups = groups.groupcount;
  const auto first = [&](int g) { return groups.starts[static_cast<size_t>(g)]; };
  const auto last = [&](int g) { return groups.starts[static_cast<size_t>(g) + 1]; };
  // Each stack from its top panel down; equal heights put the larger first.
  std::vector<float> areas(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) areas[static_cast<size_t>(i)] = area(entries[i].outline);
  for (int g = 0; g < ngroups; ++g) {
    // The glue group is ordered by its joints; the closure group keeps the
    // closure's panel order, which the seam merge and its flags rely on.
    if (last(g) - first(g) < 2 || ((glue || closed) && g == 0)) continue;
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int j = first(g) + 1; j < last(g); ++j) {
        const float h = entries[j].labelangle, p = entries[j - 1].labelangle;
        const bool ahead = h > p + tol || (std::fabs(h - p) <= tol && areas[static_cast<size_t>(j)] > areas[static_cast<size_t>(j - 1)]);
        if (!ahead) continue;
        std::swap(entries[j], entries[j - 1]);
        std::swap(areas[static_cast<size_t>(j)], areas[static_cast<size_t>(j - 1)]);
        swapped = true;
      }
    }
  }
  // Which of each pair lies above, by votes at points of their overlap.
  for (int g = 0; g < ngroups; ++g) {
    if (last(g) - first(g) < 2) continue;
    for (int i = first(g); i < last(g); ++i)
      for (int j = i + 1; j < last(g); ++j) {
        zpanelentry& u = entries[i];
        zpanelentry& l = entries[j];
        if (u.face == nullptr || l.face == nullptr || u.outline == nullptr || l.outline == nullptr) continue;
        const ztransform_tag t = planemap(l.design, l.face, u.face);
        if (i == first(g)) l.transform = t;
        const ztransform_tag back = inverse(t);
        zitem* moved = icopyitemlist_impl(l.outline, nullptr);
        itransitemlist_impl(&t, moved);
        zitem* theirs = icopyitemlist_impl(u.outline, nullptr);  // used up
        zholesec* common = nullptr;
        combineloops(moved, nullptr, theirs, nullptr, 0, &common);
        clearmsg();
        idelitemlist_impl(&moved);
        const bool bent = u.face->facebend != nullptr || l.face->facebend != nullptr;
        int above = 0, below = 0;  // votes for l above u, for u above l
        for (zholesec* c = common; c != nullptr; c = c->next) {
          zitem* items = loopitems(c);
          if (items == nullptr || area(items) < 0.005f * listlength(items)) continue;
          std::vector<zcoord_tag> points;
          zcoord_tag in{};
          findinsidepointchain(items, &in);
          if (msgok()) points.push_back(in);
          clearmsg();
          if (!bent)
            for (const zitem* k = items; k != nullptr; k = k->next)
              if (k->type == ITEM_LINE) {
                const zgeomline& gl = static_cast<const zlineitem*>(k)->geom;
                points.push_back({gl.startx, gl.starty});
              }
          for (const zcoord_tag& p : points) {
            const float pu[2] = {p.x, p.y};
            const zcoord_tag q = apply(back, p);
            const float pl[2] = {q.x, q.y};
            zpt3 a{}, b{}, na{}, nb{};
            getfacepoint3d(u.design, u.face, pu, &a, &na);
            getfacepoint3d(l.design, l.face, pl, &b, &nb);
            const float hu = dot3(u.normal, a), hl = dot3(u.normal, b);
            if (!(std::fabs(hu - hl) > 0.02f)) continue;
            if (hu < hl) ++above;
            else ++below;
          }
        }
        deletelooplist(&common);
        if (above + below == 0) continue;
        const bool act = glue && g == 0 ? above != below : (above == 0 || below == 0);
        if (!act) continue;
        if (below < above) cutvisiblepart(&l, j, t, &u);
        else cutvisiblepart(&u, i, back, &l);
      }
  }
  if (glue) glueoverlaporder(temp, d, joints, groups.starts.data(), ngroups, n, entries);
  // Closure panels cut apart only by an overlap seam are one panel.
  if (closed) mergeoverlappanels(temp, d, &closure, groups.starts.data(), ngroups, &n, entries);
  for (int i = 0; i < n; ++i) entries[i].printkind = entries[i].flapcount < 1 ? 1 : 2;
  auto* bounds = static_cast<int32_t*>(std::calloc(static_cast<size_t>(ngroups) + 1, sizeof(int32_t)));
  if (bounds == nullptr) {
    for (int i = 0; i < n; ++i) {
      idelitemlist_impl(&entries[i].outline);
      idelitemlist_impl(&entries[i].visible);
    }
    delete[] entries;
    return 0;
  }
  for (int g = 0; g <= ngroups; ++g) bounds[g] = groups.starts[static_cast<size_t>(g)];
  record->entries = entries;
  record->groupstarts = bounds;
  record->groupcount = ngroups;
  record->count = n;
  stackedpanelviews(doc, record);
  // The faces, folds and designs go with the folded copy: the entries keep
  // their outlines only.
  for (int i = 0; i < n; ++i) {
    entries[i].face = nullptr;
    entries[i].hinge = nullptr;
    entries[i].design = nullptr;
  }
  folded.release();
  if (mode == 2) overlapfilter(doc, view, record);
  return 1;
}
