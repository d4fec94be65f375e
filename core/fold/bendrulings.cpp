// Bend rulings of fold domains: straight lines across each domain from the
// bend points of its strip to the matching points of a second bend, or to a
// line offset across the domain.
#include <algorithm>
#include <cmath>

#include "core/fold/bendpoints.h"
#include "core/fold/bendrulings.h"
#include "core/fold/facedomains.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/geom/intersect.h"
#include "core/geom/listhelpers.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "core/mfg/crossings.h"

namespace {

// The bound is nmade, while the callers loop up to npoints, so a strip with fewer points made than
// counted is caught here. The result points into the strip, and writes through it change the point
// that other rulings share.
zbendpoint* pointof(zbendstrip* s, int i, const char* tag) {
  limitcheck(s != nullptr && s->points != nullptr && i >= 0 && i < s->nmade, tag);
  return &s->points[i];
}

// A face other than the bend's face1 gets n2, so the caller must pass one of the two faces of the
// bend.
float* sidenormal(zbendpoint* p, const zbend* b, const zfoldface* face) {
  return b->face1 == face ? p->n1 : p->n2;
}

zcoord_tag midof(const zgeomline& g) { return {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}; }

}  // namespace

int bendstripends(zfold* a, bool curved, zfolddomain* e, int* count, float p[4], float q[4], zbendstrip** first,
                  zbendstrip** second) {
  // Gives the number of strips the caller has to walk. q receives the ends of the whole fold and p
  // the ends of the part that borders the domain; the two differ only when the domain reaches just
  // one of two strips.
  zbend* b = a->bend;
  if (curved) {
    zbendstrip* s = &b->strips[2];
    *first = *second = s;
    p[0] = q[0] = s->start[0], p[1] = q[1] = s->start[1];
    p[2] = q[2] = s->end[0], p[3] = q[3] = s->end[1];
    *count = s->npoints;
    return 1;
  }
  zbendstrip* s0 = &b->strips[0];
  zbendstrip* sl = &b->strips[b->nstrips >= 2 ? 1 : 0];
  *first = s0;
  *second = sl;
  p[0] = q[0] = s0->start[0], p[1] = q[1] = s0->start[1];
  p[2] = q[2] = sl->end[0], p[3] = q[3] = sl->end[1];
  if (b->nstrips < 2) {
    *count = s0->npoints;
    return 1;
  }
  const float ds = idistfromlines_impl({s0->start[0], s0->start[1]}, e->outline);
  const float de = idistfromlines_impl({sl->end[0], sl->end[1]}, e->outline);
  // An end of the fold more than 0.5 from the domain's outline is taken as outside it. The strip
  // at the farther end is dropped and p is cut at the end of strip 0, where the strips join. With
  // ds = 40 and de = 0, p starts there and both outputs name the second strip, so one pass is
  // enough.
  if (ds > 0.5f || de > 0.5f) {
    if (ds > de) {
      p[0] = s0->end[0], p[1] = s0->end[1];
      *first = *second = sl;
    } else {
      p[2] = s0->end[0], p[3] = s0->end[1];
      *first = *second = s0;
    }
    *count = (*first)->npoints;
    return 1;
  }
  *count = s0->npoints + sl->npoints - 1;
  // The strips share their joint point, which counts once: 5 and 5 points give 9 rulings. When
  // this returns 1, first and second are the same strip.
  return 2;
}

float bendoffsetline(zfolddesign* design, zfolddomain* e, int pass, zfold* a, const float p[4], const float q[4],
                     zcoord_tag* dir, ztransform_tag* frame, zgeomline* line, zgeomline* offset) {
  const zcoord_tag p1{p[0], p[1]}, p2{p[2], p[3]};
  makegeomline(&p1, &p2, line);
  float l = 0;
  unitvecdist(p1, p2, dir, &l);
  zcoord_tag n{0, 0};
  unitvecdist({q[0], q[1]}, {q[2], q[3]}, &n, &l);
  // m is the left normal of the fold, so the side on which the rulings end depends on the
  // direction of q. The caller swaps the ends of p and q beforehand when the fold runs against the
  // face outline.
  const zcoord_tag m{-n.y, n.x};
  // Into the fold's frame: origin q1, x along n, y along m.
  frame->m11 = n.x, frame->m12 = n.y;
  frame->m21 = m.x, frame->m22 = m.y;
  frame->tx = -(n.x * q[0] + n.y * q[1]);
  frame->ty = -(m.x * q[0] + m.y * q[1]);
  zsize_tag ext{};
  transformedlistextent(e->outline, frame, &ext);
  float h = ext.ymax;
  zcoord_tag off = m;
  if (pass == 2) {
    zfold* master = nearestcurvefold(design, a);
    // The master's normals are read just below, so they have to be put right first.
    if (master != nullptr && master != a) fixbendnormals(master);
    if (master != nullptr && master->bend != nullptr && master->bend->strips[0].points != nullptr &&
        master->bend->strips[0].npoints > 0) {
      const zbendpoint& bp = master->bend->strips[0].points[0];
      const float* nv = bp.n1[0] * m.x + bp.n1[1] * m.y > 0 ? bp.n1 : bp.n2;
      const float d = nv[0] * m.x + nv[1] * m.y;
      // Along a slanted normal the line must travel further to gain the same height over the fold.
      // With h = 10 and d = 0.5 it moves 20 and still ends 10 above. A normal almost parallel to
      // the fold leaves h undivided.
      if (std::fabs(d) > 1e-6f) h /= d;
      off = {nv[0], nv[1]};
    }
  } else if (ext.ymax - ext.ymin > h) {
    // Some of the outline lies behind the fold, so the full height is used: from -5 to 95 it
    // becomes 100 and not 95.
    h = ext.ymax - ext.ymin;
  }
  *offset = *line;
  // Both ends move by the same vector, so the length copied from the line still holds and can be
  // used to measure positions on the offset.
  offset->startx += off.x * h, offset->starty += off.y * h;
  offset->endx += off.x * h, offset->endy += off.y * h;
  return h;
}

void creaserange(const zgeomline& offset, const zfolddomain* e, const ztransform_tag& frame, float tol, float* s0,
                 float* s1) {
  *s0 = 0;
  *s1 = offset.length;
  for (const zitem* it = e->outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zlineitem* li = asline(it);
    const int code = li->typecode;
    if (!(isfoldtype(code) || code == 14 || code == 101 || code == 103 || code == 108 || code == 109)) continue;
    // With insidetest set no item narrows the range, and the whole offset line remains in use.
    if (e->insidetest || li->geom.radius >= 0) continue;
    int16_t cnt = 0;
    zcoord_tag x1{0, 0}, x2{0, 0};
    intwithin(&li->geom, &offset, tol, &cnt, &x1, &x2);
    if (cnt < 1) continue;
    zcoord_tag nq{0, 0};
    float pos = 0, sd = 0;
    iprojpoint_impl(x1, &offset, &nq, &pos, &sd);
    const float ys = frame.m21 * li->geom.startx + frame.m22 * li->geom.starty + frame.ty;
    const float ye = frame.m21 * li->geom.endx + frame.m22 * li->geom.endy + frame.ty;
    // An item that rises away from the fold can only lower the upper limit, and only from the far
    // half; other items can only raise the lower one, from the near half. On a length of 100, a
    // rising item at 80 and a falling one at 15 leave 15 to 80, while a rising one at 30 changes
    // nothing. The tightest limit wins.
    if (ye > ys) {
      if (pos < *s1 && pos > offset.length / 2) *s1 = pos;
    } else if (pos > *s0 && pos < offset.length / 2) {
      *s0 = pos;
    }
  }
}

bool rulinginside(const zfacebend* table, const zfolddomain* e, zcoord_tag s, zcoord_tag x) {
  // A single domain has no neighbour to stray into, so its rulings are accepted untested.
  if (table->ndomains <= 1) return true;
  const zcoord_tag mid{(s.x + x.x) / 2, (s.y + x.y) / 2};
  if (e->tree != nullptr) {
    const int r = pointinlooptest(mid, e->tree, 0.005f);
    if (r == 1 || r == 0) return true;
  }
  for (int i = 0; i < table->ndomains; ++i) {
    const zfolddomain& d = table->domains[i];
    if (&d == e || d.tree == nullptr) continue;
    // The midpoint decides in the usual case: within another domain the ruling is refused. When no
    // tree settles it, the ruling is clipped by the outline and must keep more than 0.5 of its
    // length.
    if (pointinlooptest(mid, d.tree, 0.005f) == 1) return false;
  }
  zitem* line = newlineitem(&s, &x);
  zitem* list = line;
  clipitemsbyloops(e->outline, 1, &list);
  const float kept = listlength(list);
  idelitemlist_impl(&list);
  return kept > 0.5f;
}

void insidepointaway(zitem* outline, zitemtree* tree, zcoord_tag* out) {
  *out = {0, 0};
  if (tree == nullptr) return;
  findinsidepointex(tree, false, out);
  // A point closer than 0.1 to the outline is searched for again in the other mode. Without a tree
  // the caller gets (0, 0).
  if (outline != nullptr && idistfromlines_impl(*out, outline) < 0.1f) findinsidepointex(tree, true, out);
}

void trimendrulings(zfolddomain* d) {
  const int n = d->nrulings;
  if (n <= 2 || d->rulings == nullptr) return;
  // The middle ruling is the measure for both ends, so at least three rulings are needed. If it is
  // 100 long, an end ruling of 25 is examined further and one of 35 stays.
  const float lm = d->rulings[n / 2].line.length;
  auto drops = [&](const zgeomline& r, const zgeomline& next) {
    if (!(r.length < 0.3f * lm)) return false;
    if (r.length <= 0.1f) return true;
    zcoord_tag u{0, 0}, v{0, 0};
    float a = 0, b = 0;
    unitvecdist({r.startx, r.starty}, {r.endx, r.endy}, &u, &a);
    unitvecdist({next.startx, next.starty}, {next.endx, next.endy}, &v, &b);
    // A short ruling that turns more than about 37 degrees away from its neighbour is dropped.
    if (u.x * v.x + u.y * v.y < 0.8f) return true;
    // The lines are taken whole: a crossing just beyond the neighbour's end
    // still marks a ruling that cuts across it.
    intstage.linea = r;
    intstage.lineb = next;
    intstage.tol = 0.005f;
    intstage.unbounda = 1;
    intstage.unboundb = 1;
    intstage.count = 0;
    intstaged();
    if (intstage.count > 0) {
      zcoord_tag q{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(intstage.pta1, &next, &q, &pos, &sd);
      if (pos > -1.5f && pos < next.length + 1.5f) return true;
    }
    return false;
  };
  // Both ends are judged before anything moves, because dropping the first ruling shifts the
  // indices. At most one ruling goes at each end, and the array keeps its size while nrulings
  // shrinks.
  const bool first = drops(d->rulings[0].line, d->rulings[1].line);
  const bool last = drops(d->rulings[n - 1].line, d->rulings[n - 2].line);
  int count = n;
  if (first) {
    for (int i = 1; i < count; ++i) d->rulings[i - 1] = d->rulings[i];
    --count;
  }
  if (last && count > 1) --count;
  d->nrulings = count;
}

namespace {

// The items of a tree in chain order, unmarked and with straight segments
// for arcs (the rulings end on straight items); the tree freed.
zitem* takeitems(zitemtree** tree) {
  zitem* its = nullptr;
  gettreeitems(*tree, &its);
  // Copied before the tree is deleted, so the list that is returned does not depend on it.
  zitem* copy = icopyitemlist_impl(its, nullptr);
  ideletetree_impl(tree);
  unmarkitemtypes(copy);
  segmentarcs(&copy, 0.0f, 0.5f);
  return copy;
}

// The face outline (with the replace flag) and the domain outline gain
// vertices where the kept rulings cross them.
void splitatrulings(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfolddomain* e, zitem** lines,
                    bool replace) {
  zitemtree* lt = nullptr;
  treeadditems(getcurdoc(), *lines, 0, &lt);
  *lines = nullptr;
  if (lt == nullptr) return;
  if (face->outlineitems != nullptr) {
    zitemtree* ot = nullptr;
    // The tree gets a copy, so the face outline remains intact unless replace asks for the split
    // version.
    treeadditems(getcurdoc(), icopyitemlist_impl(face->outlineitems, nullptr), 0, &ot);
    if (ot != nullptr) {
      intersecttrees(ot, lt, 0.005f);
      if (replace) {
        idelitemlist_impl(&face->outlineitems);
        face->outlineitems = takeitems(&ot);
        // The section and the outlines that depend on this one are brought up to date only after
        // the new list is in place.
        refillfacesection(face);
        propagatefaceoutline(doc, design, face);
      } else {
        ideletetree_impl(&ot);
      }
    }
  }
  if (e->outline != nullptr) {
    if (e->tree != nullptr) ideletetree_impl(&e->tree);
    treeadditems(getcurdoc(), e->outline, 0, &e->tree);
    // The outline's items went into the tree, so the old pointer is cleared. After the split the
    // list is taken back out and a new tree is made from a second copy, which lets outline and
    // tree be freed independently.
    e->outline = nullptr;
    if (e->tree != nullptr) {
      intersecttrees(e->tree, lt, 0.005f);
      e->outline = takeitems(&e->tree);
      treeadditems(getcurdoc(), icopyitemlist_impl(e->outline, nullptr), 0, &e->tree);
    }
  }
  ideletetree_impl(&lt);
}

}  // namespace

void buildbendrulings(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int pass, bool replace) {
  zfacebend* table = face->facebend;
  if (table == nullptr) return;
  for (int di = 0; di < table->ndomains && di < kMaxDomains; ++di) {
    if (folderrorset(doc)) return;
    zfolddomain* e = &table->domains[di];
    zfold* a = e->folda;
    // A domain that cannot be built ends the table: a failure at index 2 leaves ndomains at 2, and
    // the domains after it are ignored from then on.
    if (e->outline == nullptr || e->tree == nullptr || (a != nullptr && a->bend == nullptr)) {
      table->ndomains = di;
      return;
    }
    const bool curved = pass >= 1 && a != nullptr && (a->kind == 1 || a->kind == 2);
    if (curved) e->strip = &a->bend->strips[2];
    // Two rulings is the size for a domain without a strip, which copies them from its neighbours
    // further down.
    int t = 2;
    int c = 0, passes = 1;
    float p[4], q[4];
    zbendstrip *s1 = nullptr, *s2 = nullptr;
    if (e->strip != nullptr && a != nullptr) {
      passes = bendstripends(a, curved, e, &c, p, q, &s1, &s2);
      // Rulings are indexed by the points of the first strip, so the array must not be shorter
      // than that strip. Faces of kind 0 shorten the strip instead.
      if (face->kind != 0 && c < s1->npoints) t = s1->npoints;
      else {
        t = c;
        if (s1->npoints > c) s1->npoints = c;
      }
    }
    if (t < 0) t = 0;
    zbendruling* rulings = t > 0 ? new zbendruling[t]{} : nullptr;
    delete[] e->rulings;
    e->rulings = rulings;
    e->nrulings = t;
    const zbend* ab = a != nullptr ? a->bend : nullptr;
    if (e->strip != nullptr && e->strip2 != nullptr && e->foldb != nullptr && e->foldb->bend != nullptr) {
      zfold* b = e->foldb;
      int cb = 0;
      float pb[4], qb[4];
      zbendstrip *b1 = nullptr, *b2 = nullptr;
      const bool bcurved = pass >= 1 && b->kind >= 1 && a->kind <= 2;
      bendstripends(b, bcurved, e, &cb, pb, qb, &b1, &b2);
      bool failed = false;
      for (int k = 0; k < passes && !failed; ++k) {
        // A nonzero order1 starts with the last strip of the first bend; order2 works the other
        // way round for the second bend. With both zero and 5 points each, point 0 of the first
        // bend is joined to point 4 of the second.
        zbendstrip* fs = (e->order1 != 0) == (k == 1) ? s1 : s2;
        zbendstrip* ss = (e->order2 != 0) == (k == 1) ? b2 : b1;
        const int n1 = fs->npoints, n2 = ss->npoints;
        // Points are paired one to one, so unequal counts cannot be joined. The domain loses its
        // rulings, and the return below leaves the remaining domains unbuilt.
        if (n1 != n2) {
          setfolderror(doc, design, face, 5);
          delete[] e->rulings;
          e->rulings = nullptr;
          e->nrulings = 0;
          failed = true;
          break;
        }
        for (int j = 0; j < n1; ++j) {
          // The second pass starts on the joint point's index: after a first strip of 5 points it
          // writes from 4 on.
          const int index = k == 1 ? s1->npoints - 1 + j : j;
          indexcheck(index, t, "nbendpte");
          zbendpoint* pa = pointof(fs, e->order1 ? n1 - 1 - j : j, "nbendpte");
          zbendpoint* pbp = pointof(ss, e->order2 ? j : n2 - 1 - j, "nbendpte");
          zbendruling& r = e->rulings[index];
          // The ruling holds pointers into the strips, so these must outlive it.
          r.a = pa;
          r.b = pbp;
          const zcoord_tag ca{pa->x, pa->y}, cb2{pbp->x, pbp->y};
          makegeomline(&ca, &cb2, &r.line);
          zcoord_tag d{0, 0};
          float l = 0;
          unitvecdist(ca, cb2, &d, &l);
          // The side normals of both points are replaced by the ruling's direction, each pointing
          // from its own bend into the face.
          float* na = sidenormal(pa, ab, face);
          na[0] = d.x, na[1] = d.y;
          float* nb = sidenormal(pbp, b->bend, face);
          nb[0] = -d.x, nb[1] = -d.y;
        }
      }
      if (failed) return;
    } else if (e->strip != nullptr && a != nullptr) {
      zcoord_tag u{0, 0};
      float l = 0;
      unitvecdist({e->strip->start[0], e->strip->start[1]}, {e->strip->end[0], e->strip->end[1]}, &u, &l);
      bool reversed = false;
      zcoord_tag near{0, 0};
      if (zitem* it = nearestitem(face->outlineitems, {a->refpoint[0], a->refpoint[1]}, &near, nullptr)) {
        const zcoord_tag dv = (it->type == ITEM_LINE ? itemdirection(it, near) : zcoord_tag{0, 0});
        // The strip runs against the outline here. Swapping the ends turns the left normal to the
        // other side, and the points are then read backwards. An outline item that is not a line
        // gives a zero direction and no swap.
        if (dv.x * u.x + dv.y * u.y < 0) {
          std::swap(p[0], p[2]);
          std::swap(p[1], p[3]);
          std::swap(q[0], q[2]);
          std::swap(q[1], q[3]);
          reversed = true;
        }
      }
      zitem* kept = nullptr;
      zitem* keptail = nullptr;
      zcoord_tag dir{0, 0};
      ztransform_tag frame{};
      zgeomline line{}, offset{};
      const float h = bendoffsetline(design, e, pass, a, p, q, &dir, &frame, &line, &offset);
      float r0 = 0, r1 = 0;
      // The offset distance h also serves as the tolerance for finding the items that cross the
      // offset line.
      creaserange(offset, e, frame, h, &r0, &r1);
      for (int k = 0; k < passes; ++k) {
        zbendstrip* st = k == 0 ? s1 : s2;
        const int n = st->npoints;
        for (int jj = 0; jj < n; ++jj) {
          const int j = reversed ? n - 1 - jj : jj;
          zbendpoint* pt = pointof(st, j, "nbendptd");
          const zbendpoint* f0 = pointof(st, reversed ? n - 1 : 0, "nbendptd");
          const zbendpoint* f1 = pointof(st, reversed ? 0 : n - 1, "nbendptd");
          const float d0 = pointdistance({pt->x, pt->y}, {f0->x, f0->y});
          const float d1 = pointdistance({pt->x, pt->y}, {f1->x, f1->y});
          // Position of the point between the ends of its strip, by straight distance; 0 when all
          // three coincide.
          const float w = d0 + d1 > 0 ? d0 / (d0 + d1) : 0.0f;
          const float base = k == 1 ? static_cast<float>(s1->npoints - 1) : 0.0f;
          const float g0 = t > 1 ? base / static_cast<float>(t - 1) : 0.0f;
          const float g1 = t > 1 ? (base + static_cast<float>(n - 1)) / static_cast<float>(t - 1) : 0.0f;
          // Each strip covers its share of the range. With two strips of 5 points the first covers
          // 0 to 0.5, so its midpoint is at 0.25, and a range of 20 to 80 puts the ruling's end at
          // 35.
          const float at = ((1 - w) * g0 + w * g1) * (r1 - r0) + r0;
          zcoord_tag endp{0, 0};
          ipointonline_impl(&offset, at, &endp);
          const zcoord_tag sp0{pt->x, pt->y};
          // The test decides only whether the ruling splits the outlines; it is stored in the
          // table either way.
          if (rulinginside(table, e, sp0, endp)) appenditemtail(newlineitem(&sp0, &endp), &kept, &keptail);
          // The rulings keep the order of the strip's points, read in
          // either direction.
          const int index = k == 1 ? s1->npoints - 1 + j : j;
          indexcheck(index, t, "nbendptc");
          zbendruling& r = e->rulings[index];
          const zcoord_tag sp{pt->x, pt->y};
          makegeomline(&sp, &endp, &r.line);
          r.a = pt;
          if (curved) {
            // A segment's ruling starts at its master's point.
            zbendpoint probe = *pt;
            zbendpoint* m = nearestmasterbendpoint(design, a, &probe);
            if (m != nullptr) r.a = m;
          }
          r.b = nullptr;
          // Points of a curved fold keep the normals they have.
          if (!curved) {
            zcoord_tag dv{0, 0};
            float dl = 0;
            unitvecdist(sp, endp, &dv, &dl);
            float* nv = sidenormal(pt, ab, face);
            nv[0] = dv.x, nv[1] = dv.y;
          }
        }
      }
      // Splitting waits until all rulings exist, because it replaces the domain's outline and
      // tree, which the tests above still read.
      if (kept != nullptr) splitatrulings(doc, design, face, e, &kept, replace);
    } else if (t == 2) {
      // A domain without a strip copies two rulings of other domains.
      zcoord_tag inside{0, 0};
      insidepointaway(e->outline, e->tree, &inside);
      auto endruling = [&](const zfolddomain& d) -> int {
        // Picks whichever end ruling has its midpoint nearer to the inside point; on a tie the
        // first one wins.
        const float a0 = pointdistance(inside, midof(d.rulings[0].line));
        const float a1 = pointdistance(inside, midof(d.rulings[d.nrulings - 1].line));
        return a1 < a0 ? d.nrulings - 1 : 0;
      };
      // Above the largest dot product of unit vectors, so the first valid pair is always accepted.
      float bestdot = 2, nearest = 1e10f;
      int pd = -1, pk = -1, nd = -1;
      for (int i = 0; i < table->ndomains; ++i) {
        const zfolddomain& d = table->domains[i];
        // Domains without a strip hold only copies, so they are no source. Neither is a later
        // domain that has no rulings yet, which makes the order of the table matter.
        if (&d == e || d.strip == nullptr || d.nrulings < 1 || d.rulings == nullptr) continue;
        const zcoord_tag md = midof(d.rulings[endruling(d)].line);
        const float dd = pointdistance(inside, md);
        if (dd < nearest) {
          nearest = dd;
          nd = i;
        }
        zcoord_tag ud{0, 0};
        float l1 = 0;
        unitvecdist(inside, md, &ud, &l1);
        for (int k = 0; k < table->ndomains; ++k) {
          const zfolddomain& o = table->domains[k];
          if (k == i || &o == e || o.strip == nullptr || o.nrulings < 1 || o.rulings == nullptr) continue;
          zcoord_tag uk{0, 0};
          float l2 = 0;
          unitvecdist(inside, midof(o.rulings[endruling(o)].line), &uk, &l2);
          const float dp = ud.x * uk.x + ud.y * uk.y;
          // The smallest dot product marks the two rulings that lie most nearly on opposite sides
          // of the inside point.
          if (dp < bestdot) {
            bestdot = dp;
            pd = i;
            pk = k;
          }
        }
      }
      limitcheck(nd >= 0, "havebend");
      const zfolddomain* src1;
      const zfolddomain* src2;
      zbendruling r0{}, r1{};
      // Two sources are used only when they lie more than about 37 degrees apart as seen from
      // inside. Otherwise the nearest domain gives its end ruling and the one next to it, so it
      // needs at least two.
      if (bestdot < 0.8f && pd >= 0) {
        src1 = &table->domains[pd];
        src2 = &table->domains[pk];
        r0 = src1->rulings[endruling(*src1)];
        r1 = src2->rulings[endruling(*src2)];
      } else {
        src1 = src2 = &table->domains[nd];
        const int er = endruling(*src1);
        limitcheck(src1->nrulings >= 2, "havebend");
        r0 = src1->rulings[er];
        r1 = src1->rulings[er == 0 ? 1 : er - 1];
      }
      bool rev0 = false, rev1 = false;
      if (r0.b != nullptr && r1.b != nullptr) {
        const zgeomline& l0 = r0.line;
        const zgeomline& l1 = r1.line;
        const float cand[4] = {pointdistance({l0.startx, l0.starty}, {l1.startx, l1.starty}),
                               pointdistance({l0.startx, l0.starty}, {l1.endx, l1.endy}),
                               pointdistance({l0.endx, l0.endy}, {l1.startx, l1.starty}),
                               pointdistance({l0.endx, l0.endy}, {l1.endx, l1.endy})};
        int best = -1;
        // Ends meet when they are less than 8 apart.
        float least = 8;
        for (int i = 0; i < 4; ++i)
          if (cand[i] < least) {
            least = cand[i];
            best = i;
          }
        if (best >= 0) {
          e->endsmeet = 1;
          // Both rulings are turned to start where they meet. If the end of the first is nearest
          // to the start of the second, best is 2 and only the first is reversed.
          rev0 = best >= 2;
          rev1 = best == 1 || best == 3;
        } else {
          zcoord_tag u0{0, 0}, u1{0, 0};
          float a0 = 0, a1 = 0;
          unitvecdist({l0.startx, l0.starty}, {l0.endx, l0.endy}, &u0, &a0);
          unitvecdist({l1.startx, l1.starty}, {l1.endx, l1.endy}, &u1, &a1);
          // With no common corner, the second ruling is only made to run the same way as the
          // first.
          rev1 = u0.x * u1.x + u0.y * u1.y < 0;
        }
      }
      auto reverse = [](zbendruling* r) {
        // The end points are swapped together with the line, so a stays at its start.
        std::swap(r->a, r->b);
        reversegeomline(&r->line);
      };
      if (rev0) reverse(&r0);
      if (rev1) {
        limitcheck(r1.b != nullptr, "havebendb");
        reverse(&r1);
      }
      e->rulings[0] = r0;
      e->rulings[1] = r1;
      // folda and foldb follow the ends of the first ruling, foldc and foldd those of the second,
      // so a reversed ruling swaps its pair.
      e->folda = rev0 ? src1->foldb : src1->folda;
      e->foldb = rev0 ? src1->folda : src1->foldb;
      e->foldc = rev1 ? src2->foldb : src2->folda;
      e->foldd = rev1 ? src2->folda : src2->foldb;
    }
    trimendrulings(e);
  }
}

void makebends(zdoc_tag* doc, zfolddesign* design, bool replace) {
  if (design == nullptr) return;
  // Faces of kind 0 and 3 come first, then kinds 1 and 2, because the later passes read bend
  // points and normals of master folds.
  for (int pass = 0; pass < 3; ++pass)
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      const bool take = pass == 0 ? (f->kind == 0 || f->kind == 3) : f->kind == pass;
      if (take) buildbendrulings(doc, design, f, pass, replace);
    }
  // After a fold error the normals and master points are left alone and bendsvalid is not set.
  if (folderrorset(doc)) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) fixbendnormals(f);
  // Copies the master points only after their normals have been fixed.
  copymasterbendpoints(design);
  design->bendsvalid = 1;
}
