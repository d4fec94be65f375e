// The overlap panel list of a flat design: its folded copy's stacks of
// panels, each ordered from the top panel down, and what of each panel the
// panels above it leave visible.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/convertto3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/overlappanels.h"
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

constexpr int kStackLimit = 24;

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

}  // namespace

void cutvisiblepart(zoverlappanel* upper, int upperindex, const ztransform_tag& transform, zoverlappanel* lower) {
  if (upper == nullptr || lower == nullptr || upper->outline1 == nullptr || lower->outline2 == nullptr) return;
  const float before = area(lower->outline2);
  zitem* cover = icopyitemlist_impl(upper->outline1, nullptr);
  itransitemlist_impl(&transform, cover);
  zitem* visible = lower->outline2;
  lower->outline2 = nullptr;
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
  lower->outline2 = kept;
  float after = 0.0f;
  zholesec* loops = splitclosedloops(icopyitemlist_impl(kept, nullptr));
  for (zholesec* l = loops; l != nullptr; l = l->next) after += area(loopitems(l));
  deletelooplist(&loops);
  if (before - after > 0.002f * before && lower->nover < kMaxOverlapEntries) {
    lower->over[lower->nover].other = upperindex;
    lower->over[lower->nover].xform = transform;
    ++lower->nover;
  }
}

int buildoverlappanels(zdoc_tag* doc, zview_tag* view, int mode, zoverlappanels* record) {
  if (record == nullptr) return 0;
  iDelOverlapPanels_impl(record);
  if (doc == nullptr || !varexists(doc, "FOLDA.NFOLDS")) return 0;
  clearmsg();
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  z3dstate* savedstate = getcur3dstate();
  zview_tag tview{};
  iinitview_impl(&tview);
  int converted = -1;
  zdoc_tag* temp = convertto3d(doc, &tview, 1, 1, &converted);
  const auto done = [&](int result) {
    setcur3dstate(nullptr);
    if (temp != nullptr) {
      destroydoc(temp);
      std::free(temp);
    }
    freeview(&tview);
    setcurdoc(saveddoc);
    setcurview(savedview);
    setcur3dstate(savedstate);
    return result;
  };
  zfolddesign* d = temp != nullptr && temp->foldmodel != nullptr ? temp->foldmodel->designlist : nullptr;
  if (converted != kTo3dDone || d == nullptr) {
    clearmsg();
    return done(0);
  }
  // The board look reached by the folding is not what this list needs.
  clearmsg();
  zstackgroups groups;
  bool overflow = false;
  stackedpanelgroups(temp, d, kStackLimit, &groups, &overflow);
  if (overflow) return done(0);
  int members = static_cast<int>(groups.members.size());
  void* joints = nullptr;
  const bool glue = gluestackgroups(temp, d, &groups, &members, &joints) != 0;
  members = static_cast<int>(groups.members.size());
  const int n = members;
  auto* entries = static_cast<zoverlappanel*>(std::calloc(static_cast<size_t>(n) + 3, sizeof(zoverlappanel)));
  if (entries == nullptr) return done(0);
  for (int i = 0; i < n + 3; ++i) entries[i] = zoverlappanel{};
  for (int i = 0; i < n; ++i) {
    const zstackface& m = groups.members[static_cast<size_t>(i)];
    zoverlappanel& e = entries[i];
    e.face = m.face;
    e.reference = m.hinge;
    e.design = m.design;
    e.outline1 = m.face->outlineitems != nullptr ? icopyitemlist_impl(m.face->outlineitems, nullptr) : nullptr;
    e.outline2 = e.outline1 != nullptr ? icopyitemlist_impl(e.outline1, nullptr) : nullptr;
    for (int k = 0; k < 3; ++k) e.normal[k] = m.normal[k];
    e.offset = m.normal[0] * m.point[0] + m.normal[1] * m.point[1] + m.normal[2] * m.point[2];
  }
  const float tol = mode != 0 ? 0.02f : d->caliper() + 0.005f;
  const int ngroups = groups.groupcount;
  const auto first = [&](int g) { return groups.starts[static_cast<size_t>(g)]; };
  const auto last = [&](int g) { return groups.starts[static_cast<size_t>(g) + 1]; };
  // Each stack from its top panel down; equal heights put the larger first.
  std::vector<float> areas(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) areas[static_cast<size_t>(i)] = area(entries[i].outline1);
  for (int g = 0; g < ngroups; ++g) {
    if (last(g) - first(g) < 2 || (glue && g == 0)) continue;
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int j = first(g) + 1; j < last(g); ++j) {
        const float h = entries[j].offset, p = entries[j - 1].offset;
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
        zoverlappanel& u = entries[i];
        zoverlappanel& l = entries[j];
        if (u.face == nullptr || l.face == nullptr || u.outline1 == nullptr || l.outline1 == nullptr) continue;
        const ztransform_tag t = planemap(l.design, l.face, u.face);
        if (i == first(g)) l.transform = t;
        const ztransform_tag back = inverse(t);
        zitem* moved = icopyitemlist_impl(l.outline1, nullptr);
        itransitemlist_impl(&t, moved);
        zitem* theirs = icopyitemlist_impl(u.outline1, nullptr);  // used up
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
  for (int i = 0; i < n; ++i) entries[i].overstate = entries[i].nover < 1 ? 1 : 2;
  auto* bounds = static_cast<int32_t*>(std::calloc(static_cast<size_t>(ngroups) + 1, sizeof(int32_t)));
  if (bounds == nullptr) {
    for (int i = 0; i < n; ++i) {
      idelitemlist_impl(&entries[i].outline1);
      idelitemlist_impl(&entries[i].outline2);
    }
    std::free(entries);
    return done(0);
  }
  for (int g = 0; g <= ngroups; ++g) bounds[g] = groups.starts[static_cast<size_t>(g)];
  // The faces, folds and designs go with the folded copy: the entries keep
  // their outlines only.
  for (int i = 0; i < n; ++i) {
    entries[i].face = nullptr;
    entries[i].reference = nullptr;
    entries[i].design = nullptr;
  }
  record->panelarray = entries;
  record->groupbounds = bounds;
  record->groupcount = ngroups;
  record->panelcount = n;
  done(1);
  if (mode == 2) overlapfilter(doc, view, record);
  return 1;
}
