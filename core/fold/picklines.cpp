/*
 * Finds the face edges, construction lines and contacts under the cursor and gives each a snap
 * point. picklines makes one record per face from its nearest outline line, lets crossings and
 * neighbouring records improve the snaps, and may then put construction line or contact picks in
 * their place. completepicklines is a later step that adds scene ends, directions and mesh points
 * to finished records. pickfacepairs works the other way round: it meets the planes of the faces
 * under the cursor and stores the edges along their common line in the fold model's picked
 * segments. Distances to the cursor are in pixels, depths are scene distances from the eye, and
 * snap points are flat face coordinates.
 */
#include "core/fold/picklines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/conlinegeometry.h"
#include "core/fold/conlines3d.h"
#include "core/fold/contacts.h"
#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/faceedgealong.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/pick3d.h"
#include "core/fold/pickindex.h"
#include "core/fold/tabslots.h"
#include "core/fold/picture3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOnEdge = 0.005f;

zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

zpt3 facepoint(zfolddesign* d, zfoldface* f, float x, float y, zpt3* n) {
  const float p[2] = {x, y};
  zpt3 q, nn;
  getfacepoint3d(d, f, p, &q, &nn);
  if (n != nullptr) *n = nn;
  return q;
}

void screenof(z3dcamera* c, zpt3 p, float s[2]) {
  float v[3];
  put(p, v);
  projectpoint3d(c, v, s);
}

// The face's flat extent: its section's, else its items'.

void insertbydepth(zpickline* records, int* count, const zpickline& r) {
  // The place is searched from the back and only past greater depths, so a record of equal depth
  // goes behind the one already there.
  int at = *count;
  while (at > 0 && records[at - 1].depth > r.depth) --at;
  if (at >= 6) return;
  // With six records held, the shift starts at the last and overwrites it. Depths 1 to 6 and a new
  // 2.5 give place 2: the records from 3 to 5 move up and the one of depth 6 is lost.
  for (int i = (*count < 6 ? *count : 5); i > at; --i) records[i] = records[i - 1];
  records[at] = r;
  if (*count < 6) ++*count;
}

}  // namespace

// Takes the section's extent when it is not inside out, else gathers the ends of the outline
// items, where the bulge of an arc is not counted. The box is low x, low y, high x, high y; false
// means the face gave neither, and the box is then inside out.
bool faceflatbox(const zfoldface* f, float box[4]) {
  if (f->outlinesection != nullptr && f->outlinesection->extent.xmax >= f->outlinesection->extent.xmin) {
    const zsize_tag& e = f->outlinesection->extent;
    box[0] = e.xmin;
    box[1] = e.ymin;
    box[2] = e.xmax;
    box[3] = e.ymax;
    return true;
  }
  box[0] = box[1] = 1e30f;
  box[2] = box[3] = -1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a, b;
    itemstartpt(i, &a);
    itemendpt(i, &b);
    box[0] = std::fmin(box[0], std::fmin(a.x, b.x));
    box[1] = std::fmin(box[1], std::fmin(a.y, b.y));
    box[2] = std::fmax(box[2], std::fmax(a.x, b.x));
    box[3] = std::fmax(box[3], std::fmax(a.y, b.y));
  }
  return box[2] >= box[0];
}

// Maps a flat point of the face into the scene and moves it a little off the surface to the side
// asked for. Without a point it takes the start of the first outline item, else the middle of the
// section's extent, else the flat origin. The normal is handed out as the face has it, not turned
// to the eye; only the offset changes sign.
float faceviewpoint(z3dcamera* camera, zfolddesign* d, zfoldface* f, int side, const float* p, float normal[3],
                    float point[3]) {
  float at[2] = {0.0f, 0.0f};
  if (p != nullptr) {
    at[0] = p[0];
    at[1] = p[1];
  } else if (f->outlineitems != nullptr) {
    const zcoord_tag s = itemstartpoint(f->outlineitems);
    at[0] = s.x;
    at[1] = s.y;
  } else if (f->outlinesection != nullptr) {
    const zsize_tag& e = f->outlinesection->extent;
    at[0] = (e.xmin + e.xmax) * 0.5f;
    at[1] = (e.ymin + e.ymax) * 0.5f;
  }
  zpt3 n;
  const zpt3 q = facepoint(d, f, at[0], at[1], &n);
  // The distance from the eye to the face's plane, measured along the normal. With e at -10 and
  // side 1 the offset stays positive; with e at 10 it is turned, so the point still lands on the
  // viewer's side.
  const float e = vec3::dot(vec3::sub(q, of(camera->eye)), n);
  float offset = 0.0001f;
  if (d != nullptr && f->mesh != nullptr && f->mesh->npoints < f->mesh->nvertices) offset = d->caliper() * 0.5f;
  // e is negative when the normal faces the eye: the viewer's side (a
  // positive side) is then along the normal.
  if ((side >= 0) != (e < 0.0f)) offset = -offset;
  if (normal != nullptr) put(n, normal);
  if (point != nullptr) put(vec3::add(q, vec3::mul(n, offset)), point);
  return e;
}

// The offset is signed and runs along the face's own normal. Unlike panelcandidate, nothing here
// turns it towards the eye, so the caller must bring the right sign.
void facepointtopixel(z3dcamera* camera, zfolddesign* d, zfoldface* f, float offset, const float p[2], float pixel[2],
                      float point[3]) {
  zpt3 n{};
  // The normal is read only after the point has been mapped: the two must
  // not share one expression.
  const zpt3 on = facepoint(d, f, p[0], p[1], &n);
  const zpt3 q = vec3::add(on, vec3::mul(n, offset));
  screenof(camera, q, pixel);
  if (point != nullptr) put(q, point);
}

// Tries one flat point against the best distance so far. A caller can run several points through
// the same best and candidate: both change only when the new point shows strictly nearer, so the
// first of equals stays, and a distance that is not a number is refused.
bool panelcandidate(z3dcamera* camera, zfolddesign* d, zfoldface* f, float offset, const float p[2], float x, float y,
                    float* best, zpanelcandidate* candidate) {
  zpt3 n{};
  const zpt3 on = facepoint(d, f, p[0], p[1], &n);
  // The normal faces away from the eye when e is positive: the lift goes
  // against it then.
  const float e = vec3::dot(vec3::sub(on, of(camera->eye)), n);
  const zpt3 q = vec3::add(on, vec3::mul(n, e > 0.0f ? -offset : offset));
  float pixel[2];
  screenof(camera, q, pixel);
  const float dist = std::hypot(pixel[0] - x, pixel[1] - y);
  if (!(dist < *best)) return false;
  *best = dist;
  candidate->hit = 1;
  candidate->distance = dist;
  // The depth is that of the lifted point, not of the surface below it.
  candidate->depth = dist3d(q, of(camera->eye));
  candidate->facept[0] = p[0];
  candidate->facept[1] = p[1];
  put(q, candidate->point);
  return true;
}

namespace {

// The design holding the face, none.
zfolddesign* designoffface(const z3dstate* s, const zfoldface* face) {
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f == face) return d;
  return nullptr;
}

// The record's snap point: of its start, end and (count 3) middle, lifted
// by the offset towards the eye, the one showing nearest the cursor.
void snaptonearest(z3dcamera* camera, float offset, int count, float x, float y, zpickline* r) {
  const float pts[3][2] = {{r->start[0], r->start[1]},
                           {r->end[0], r->end[1]},
                           {(r->start[0] + r->end[0]) * 0.5f, (r->start[1] + r->end[1]) * 0.5f}};
  float best = 1e30f;
  zpanelcandidate c;
  // The order start, end, middle decides ties: the earlier one stays when a later one shows at the
  // same distance.
  for (int k = 0; k < count; ++k) panelcandidate(camera, r->design, r->face, offset, pts[k], x, y, &best, &c);
  r->snap[0] = c.facept[0];
  r->snap[1] = c.facept[1];
  r->depth = c.depth;
  r->snapdistance = best;
  for (int k = 0; k < 3; ++k) r->first3d[k] = c.point[k];
}

// A record of the flat line a .. b on the face, snapping to its start, end
// or (when allowed) middle, whichever shows nearest the cursor.
zpickline linerecord(z3dcamera* camera, zfolddesign* d, zfoldface* f, const float a[2], const float b[2],
                     float offset, bool middle, float tol, float x, float y) {
  zpickline r{};
  r.design = d;
  r.face = f;
  r.start[0] = a[0];
  r.start[1] = a[1];
  r.end[0] = b[0];
  r.end[1] = b[1];
  snaptonearest(camera, offset, middle ? 3 : 2, x, y, &r);
  // A snap point beyond the tolerance does not void the record. It is returned with near at 0, and
  // the caller decides whether to keep it.
  r.near = r.snapdistance < tol ? 1 : 0;
  return r;
}

// The state's construction lines as the pick sees them (kind 0 the
// state's second list, kind 1 its first), each with its record.
struct zconlineset {
  std::vector<z3dconline> lines[2];
  std::vector<const z3dconlinerec*> recs[2];
  z3dconlinelist lists[3] = {};
  void build(z3dcamera* camera, const z3dstate* s, const zfoldface* face, bool only99) {
    // The two lists are taken in swapped order, so list 0 holds the lines of conlines[1]. recs
    // grows in step with lines, which lets recof go from a line back to its record by position
    // alone.
    for (int k = 0; k < 2; ++k)
      for (const z3dconlinerec* l = s->conlines[1 - k]; l != nullptr; l = l->next) {
        if (l->design == nullptr || l->face == nullptr || (face != nullptr && l->face != face)) continue;
        if (only99 && l->linekind != 99) continue;
        z3dconline c{};
        c.design = l->design;
        c.face = l->face;
        c.kind = l->linekind;
        float n[3];
        conlineends(camera, l, c.ends[0], c.ends[1], n);
        lines[k].push_back(c);
        recs[k].push_back(l);
      }
    // The lists point into the vectors, so they are set only after the last line has been added;
    // growth would move the lines. A copy of the set would still point at the lines of the first
    // one.
    for (int k = 0; k < 2; ++k) lists[k] = {lines[k].data(), static_cast<int32_t>(lines[k].size())};
    lists[2] = {nullptr, 0};
  }
  // Finds the record from the address of the line, so it works only for lines handed out from this
  // set's own lists; another address gives null.
  const z3dconlinerec* recof(const z3dconline* line) const {
    for (int k = 0; k < 2; ++k)
      if (!lines[k].empty() && line >= lines[k].data() && line < lines[k].data() + lines[k].size())
        return recs[k][static_cast<size_t>(line - lines[k].data())];
    return nullptr;
  }
};

// The crossings of the record's line with the construction lines on its
// face under the cursor, and of those lines with each other, as snap
// points when they show nearer than its snap point (the tolerance when it
// is not near).
void crossingsnaps(z3dcamera* camera, const z3dstate* s, float tol, float depthlimit, float x, float y,
                   zpickline* r) {
  zconlineset set;
  set.build(camera, s, r->face, false);
  const z3dconline* line = nullptr;
  const z3dconline* second = nullptr;
  const float dl = pickconline(camera, set.lists, tol, depthlimit, x, y, 2, r->face, &line, &second, nullptr);
  // Crossings are worth trying only when the record has no near snap or the construction line
  // shows nearer than that snap.
  if (line == nullptr || !(r->near == 0 || dl < r->snapdistance)) return;
  const z3dconlinerec* a = set.recof(line);
  const z3dconlinerec* b = second != nullptr ? set.recof(second) : nullptr;
  const auto dirof = [](const float p[2], const float q[2], float d[2]) {
    d[0] = q[0] - p[0];
    d[1] = q[1] - p[1];
  };
  float rd[2], ad[2], bd[2];
  dirof(r->start, r->end, rd);
  float crossings[3][2];
  int n = 0;
  if (a != nullptr) {
    dirof(a->flatstart, a->flatend, ad);
    // The crossing is written to the next free slot, and n moves on only when the lines do meet,
    // so a failed try is overwritten by the next one. At most three are found: record with a,
    // record with b, and a with b.
    if (lineintersect2d(r->start, rd, a->flatstart, ad, crossings[n]) != 0) ++n;
  }
  if (b != nullptr) {
    dirof(b->flatstart, b->flatend, bd);
    if (lineintersect2d(r->start, rd, b->flatstart, bd, crossings[n]) != 0) ++n;
    if (a != nullptr && lineintersect2d(a->flatstart, ad, b->flatstart, bd, crossings[n]) != 0) ++n;
  }
  // Each accepted crossing lowers best, so the last one accepted is the nearest. With no near snap
  // and a tolerance of 8, crossings at 6, 7 and 3 pixels leave the one at 3.
  float best = r->near != 0 ? r->snapdistance : tol;
  for (int k = 0; k < n; ++k) {
    zpanelcandidate c;
    if (!panelcandidate(camera, r->design, r->face, pickoffset(r->design), crossings[k], x, y, &best, &c)) continue;
    // The depth is left as it was, so the records keep the order insertbydepth gave them.
    r->snap[0] = c.facept[0];
    r->snap[1] = c.facept[1];
    r->snapdistance = c.distance;
    r->near = 1;
    put(of(c.point), r->first3d);
  }
}

// With no line picked, or for the panel tool, the nearest construction
// line or contact segment under the cursor stands for the pick: a contact
// nearer than the line gives a record for each face along it, a line one
// record of its own. With the panel tool and lines already picked only
// lines drawn in 3D (kind 99) count. Returns the new count.
int conlinepicks(zdoc_tag* doc, z3dcamera* camera, float tol, float depthlimit, float x, float y,
                 zpickline records[6], int count) {
  z3dstate* s = doc->foldmodel;
  zconlineset set;
  set.build(camera, s, nullptr, s->paneldata != nullptr && count > 0);
  const z3dconline* line = nullptr;
  const z3dconline* second = nullptr;
  int kind = -1;
  const float dl = pickconline(camera, set.lists, tol, depthlimit, x, y, 2, nullptr, &line, &second, &kind);
  zcontactseg* seg = nullptr;
  const float dc = nearestcontact(camera, s->contacts, tol, x, y, &seg);
  if (line == nullptr && seg == nullptr) return count;
  // The contact must be strictly nearer; at equal distance the construction line is taken.
  if (seg != nullptr && (line == nullptr || dc < dl)) {
    int n = 0;
    for (zfoldface* f : {seg->face, seg->face2}) {
      zfolddesign* d = f != nullptr ? designoffface(s, f) : nullptr;
      float a[2], b[2];
      // A side without a face, whose design is not in the list, or whose contact ends have no flat
      // point gives no record; the other side can still give one.
      if (d == nullptr || !flatfacepoint(f, seg->start, a) || !flatfacepoint(f, seg->end, b)) continue;
      // Writing starts at record 0, so contact picks replace the face picks found before. When
      // neither face gives a record, the old ones are untouched and their count is returned.
      records[n++] = linerecord(camera, d, f, a, b, d->caliper() * 0.5f, true, tol, x, y);
    }
    return n > 0 ? n : count;
  }
  const z3dconlinerec* rec = set.recof(line);
  if (rec == nullptr) return count;
  float a[3], b[3], normal[3];
  // Only the size of the lift is wanted, because panelcandidate picks the side towards the eye
  // itself; a negative value would send the point to the far side.
  const float offset = std::fabs(conlineends(camera, rec, a, b, normal));
  records[0] = linerecord(camera, rec->design, rec->face, rec->flatstart, rec->flatend, offset, true, tol, x, y);
  records[0].conline = rec->linekind == 99 ? 1 : 0;
  // A second line found with it lends its crossing.
  if (second != nullptr) crossingsnaps(camera, s, tol, depthlimit, x, y, &records[0]);
  return 1;
}

}  // namespace

// Walks the faces, through the index when there is one, and keeps at most one record per face,
// ordered by depth from the eye. Returns the number of records; zero when the model, the camera or
// the record array is null or the tolerance is not positive. With nearonly, records whose snap
// point lies beyond the tolerance are removed at the end.
int picklines(zdoc_tag* doc, z3dcamera* camera, float tol, float depthlimit, float x, float y, bool nearonly,
              zpickline records[6], const zpickindex* index) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || records == nullptr || !(tol > 0.0f)) return 0;
  const float depthtol = 1.2f * depthlimit;
  // A limit of zero or less, or of 1e10 and more, turns the depth tests off. Otherwise a limit of
  // 100 lets through faces less than 120 from the eye under the cursor.
  const bool depthtest = depthlimit > 0.0f && depthlimit < 1e10f;
  const zcoord_tag cursor{x, y};
  const float unit = pixelscale(camera);
  int count = 0;
  const auto tryface = [&](zfolddesign* d, zfoldface* f) {
    float box[4];
    if (f->outlineitems == nullptr || !faceflatbox(f, box)) return;
    // The face's bounding circle on the screen.
    const zpt3 c = facepoint(d, f, (box[0] + box[2]) * 0.5f, (box[1] + box[3]) * 0.5f, nullptr);
    const float radius = 0.5f * std::hypot(box[2] - box[0], box[3] - box[1]);
    float cs[2];
    float cv[3];
    put(c, cv);
    const float cdepth = projectpoint3d(camera, cv, cs);
    // Turns scene size into pixels. With 0.5 scene units to the pixel, a radius of 10 covers 20
    // pixels; in a perspective view at twice the camera's distance it covers 10. The tolerance is
    // added so that edges just missed still count.
    float scale = unit > 0.0f ? 1.0f / unit : 0.0f;
    if (camera->perspective != 0 && cdepth > 0.0f) scale *= camera->distance / cdepth;
    if (std::hypot(cs[0] - x, cs[1] - y) > radius * scale + tol) return;
    float nv[3], lifted[3];
    faceviewpoint(camera, d, f, 1, nullptr, nv, lifted);
    const zpt3 n = of(nv);
    zcoord_tag first = itemstartpoint(f->outlineitems);
    // faceviewpoint was given no point and so started from this same outline start; the difference
    // along the normal is therefore just its signed offset, in the form facepointtopixel needs.
    const float off = vec3::dot(vec3::sub(of(lifted), facepoint(d, f, first.x, first.y, nullptr)), n);
    float underdepth = 1e30f;
    if (depthtest) {
      float hit[3];
      facepointunderpixel(camera, d, f, x, y, hit, nullptr);
      underdepth = dist3d(of(hit), of(camera->eye));
      if (!(underdepth < depthtol)) return;
    }
    const zitem* best = nullptr;
    const zitem* second = nullptr;
    // Starting at the tolerance makes it the limit: a line exactly at that distance is not picked.
    float bestd = tol;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      // The type is tested first because the cast to a line item holds only for lines. Lines with
      // code 99 are not taken as edges of the face.
      if (i->type != ITEM_LINE || static_cast<const zlineitem*>(i)->typecode == 99) continue;
      zcoord_tag a, b;
      itemstartpt(i, &a);
      itemendpt(i, &b);
      const float fa[2] = {a.x, a.y}, fb[2] = {b.x, b.y};
      float sa[2], sb[2];
      facepointtopixel(camera, d, f, off, fa, sa);
      facepointtopixel(camera, d, f, off, fb, sb);
      zcoord_tag near{};
      float dist = segmentdistance2d({sa[0], sa[1]}, {sb[0], sb[1]}, cursor, &near);
      // An arc bulges off its chord: it is also measured on the face itself.
      if (static_cast<const zlineitem*>(i)->geom.radius >= 0.0f) {
        float ta[2], tb[2];
        facepointtopixel(camera, d, f, 0.0f, fa, ta);
        facepointtopixel(camera, d, f, 0.0f, fb, tb);
        zcoord_tag flatnear{};
        const float onface = segmentdistance2d({ta[0], ta[1]}, {tb[0], tb[1]}, cursor, &flatnear);
        if (onface < dist) {
          dist = onface;
          near = flatnear;
        }
      }
      if (dist < bestd && depthtest) {
        // Where the line shows, its face must lie within the depth reach
        // too, not only somewhere under the cursor.
        float hit[3];
        facepointunderpixel(camera, d, f, near.x, near.y, hit, nullptr);
        if (!(dist3d(of(hit), of(camera->eye)) < depthtol)) continue;
      }
      if (dist < bestd) {
        bestd = dist;
        // second is the item that was best before, not the runner-up of all: distances 5, 3 and 4
        // leave the item at 3 as best and the one at 5 as second.
        second = best;
        best = i;
      }
    }
    if (best == nullptr) return;
    zpickline r{};
    r.design = d;
    r.face = f;
    // The edge the item lies on, merged over the pieces it was cut into.
    zcoord_tag a, b;
    itemstartpt(best, &a);
    itemendpt(best, &b);
    zgeomline edge{};
    edge.startx = a.x;
    edge.starty = a.y;
    edge.endx = b.x;
    edge.endy = b.y;
    mergededge(f, best, &edge);
    a = {edge.startx, edge.starty};
    b = {edge.endx, edge.endy};
    r.start[0] = a.x;
    r.start[1] = a.y;
    r.end[0] = b.x;
    r.end[1] = b.y;
    // A second item on the same line makes the picked line longer.
    if (second != nullptr && count < 5) {
      zcoord_tag p, q;
      itemstartpt(second, &p);
      itemendpt(second, &q);
      const float l = std::hypot(b.x - a.x, b.y - a.y);
      if (l > 0.0f) {
        const float ux = (b.x - a.x) / l, uy = (b.y - a.y) / l;
        // across is the distance from the line through the edge, along the position on it from a.
        // For an edge from (0, 0) to (10, 0), the point (12, 0.002) has across 0.002 and along 12.
        const auto across = [&](zcoord_tag v) { return std::fabs((v.x - a.x) * uy - (v.y - a.y) * ux); };
        const auto along = [&](zcoord_tag v) { return (v.x - a.x) * ux + (v.y - a.y) * uy; };
        if (across(p) < 0.005f && across(q) < 0.005f) {
          const float mid = l * 0.5f;
          const bool pfar = std::fabs(along(p) - mid) >= std::fabs(along(q) - mid);
          const zcoord_tag farend = pfar ? p : q;
          if (pfar) {
            r.start[0] = farend.x;
            r.start[1] = farend.y;
          } else {
            r.end[0] = farend.x;
            r.end[1] = farend.y;
          }
        }
      }
    }
    // The snap point: the end or the middle nearest the cursor, seen lifted
    // off the face by its board, kept between a hair and a thick board.
    const float lift = std::clamp(d->caliper(), 0.15f, 1.5f);
    snaptonearest(camera, lift, 3, x, y, &r);
    // The snap point can be an end far from the cursor, so its own depth is tested against that of
    // the face under the cursor.
    if (depthtest && !(r.depth < underdepth + depthtol)) return;
    r.near = r.snapdistance < tol ? 1 : 0;
    insertbydepth(records, &count, r);
  };
  if (index != nullptr) {
    // Only the faces whose boxes reach the cursor, in list order as the
    // walk below takes them.
    std::vector<int32_t> candidates;
    pickcandidates(index, camera, tol, x, y, &candidates);
    for (int32_t k : candidates) {
      // Both walks stop at six records, so the result is the first six faces in list order that
      // passed, sorted by depth.
      if (count >= 6) break;
      const zpickentry& e = index->entries[static_cast<size_t>(k)];
      // The design's state is read again here, so one hidden after the index was built is passed
      // over. Its entry is still followed, so designs and faces must not be freed while the index
      // is in use.
      if (e.design == nullptr || e.face == nullptr || e.design->vertexdata != nullptr || e.design->invisible != 0)
        continue;
      tryface(e.design, e.face);
    }
  } else {
    for (zfolddesign* d = s->designlist; d != nullptr && count < 6; d = d->next) {
      if (d->vertexdata != nullptr || d->invisible != 0) continue;
      for (zfoldface* f = d->facelist; f != nullptr && count < 6; f = f->next) tryface(d, f);
    }
  }
  // The order matters: crossings can make a record near, sharenearsnaps then passes near snaps on
  // to other records, and conlinepicks comes last because it may replace them all.
  for (int k = 0; k < count; ++k) crossingsnaps(camera, s, tol, depthlimit, x, y, &records[k]);
  sharenearsnaps(records, count);
  if (count == 0 || s->paneldata != nullptr) count = conlinepicks(doc, camera, tol, depthlimit, x, y, records, count);
  if (!nearonly) return count;
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (records[i].near != 0) records[kept++] = records[i];
  // The records were packed in place; the write position is never ahead of the read position, so
  // nothing unread is lost and the depth order stays.
  return kept;
}

// Works from each record's flat start and end, so it must run after those are final. Without a
// camera the normals are not turned towards the viewer and the end pixels are not written.
void completepicklines(z3dcamera* camera, zpickline* records, int count) {
  for (int k = 0; k < count; ++k) {
    zpickline& r = records[k];
    zpt3 n0, n1;
    const zpt3 a = facepoint(r.design, r.face, r.start[0], r.start[1], &n0);
    const zpt3 b = facepoint(r.design, r.face, r.end[0], r.end[1], &n1);
    put(a, r.start3d);
    put(b, r.end3d);
    // The start of the line alone decides the turn, and both normals turn together. Turned one by
    // one they could point to opposite sides and cancel out in the sum below.
    if (camera != nullptr && vec3::dot(n0, vec3::sub(of(camera->eye), a)) < 0.0f) {
      n0 = vec3::mul(n0, -1.0f);
      n1 = vec3::mul(n1, -1.0f);
    }
    const zpt3 n = vec3::unit(vec3::add(n0, n1), 1e-12f);
    const zpt3 dir = vec3::unit(vec3::sub(b, a), 1e-12f);
    put(n, r.normal);
    put(dir, r.dir3d);
    // Square to both the line and the averaged normal; its sense follows the turn of the normal
    // above.
    put(vec3::unit(vec3::cross(n, dir), 1e-12f), r.perp);
    r.meshindex[0] = nearestflatpoint(r.face, r.start);
    r.meshindex[1] = nearestflatpoint(r.face, r.end);
    if (camera != nullptr) {
      screenof(camera, a, r.endpx[0]);
      screenof(camera, b, r.endpx[1]);
    }
  }
}

// Gives a record without a near snap the snap of a record on another face when that point lies on
// or close to its own line in the scene, as where two faces share an edge. The near snaps are
// gathered first, so a snap passed on here is not passed on again.
void sharenearsnaps(zpickline* records, int count) {
  std::vector<zpt3> snaps;
  std::vector<zfoldface*> faces;
  for (int k = 0; k < count; ++k) {
    if (records[k].near == 0) continue;
    snaps.push_back(facepoint(records[k].design, records[k].face, records[k].snap[0], records[k].snap[1], nullptr));
    faces.push_back(records[k].face);
  }
  for (size_t i = 0; i < snaps.size(); ++i) {
    for (int k = 0; k < count; ++k) {
      zpickline& r = records[k];
      // Once a record has taken a snap its near flag shuts out the later ones, so the first
      // fitting snap in record order wins.
      if (r.near != 0 || r.face == faces[i]) continue;
      const float slack = (r.design != nullptr ? r.design->caliper() : 0.0f) + 0.1f;
      const zpt3 a = facepoint(r.design, r.face, r.start[0], r.start[1], nullptr);
      const zpt3 b = facepoint(r.design, r.face, r.end[0], r.end[1], nullptr);
      const zpt3 ab = vec3::sub(b, a);
      const float len = std::sqrt(vec3::dot(ab, ab));
      if (!(len > 0.0f)) continue;
      const zpt3 u = vec3::mul(ab, 1.0f / len);
      const zpt3 rel = vec3::sub(snaps[i], a);
      const float t = vec3::dot(rel, u);
      // The snap may overrun either end by the slack. With a caliper of 3 the slack is 3.1, so a
      // line of length 20 accepts positions from -3.1 to 23.1.
      if (t < -slack || t > len + slack) continue;
      const zpt3 off = vec3::sub(rel, vec3::mul(u, t));
      if (std::sqrt(vec3::dot(off, off)) >= slack) continue;
      // The line's own face coordinates run linearly along it.
      const float f = t / len;
      // The fraction is not clamped: position -1 on a line of length 20 gives -0.05, a snap
      // slightly before the start. Snap distance and depth keep their old values.
      r.snap[0] = r.start[0] + f * (r.end[0] - r.start[0]);
      r.snap[1] = r.start[1] + f * (r.end[1] - r.start[1]);
      r.near = 1;
    }
  }
}

bool addpickedsegment(zdoc_tag* doc, z3dcamera* camera, zfolddesign* d, zfoldface* f, const float a[2],
                      const float b[2], float x, float y, float tolerance) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || d == nullptr || f == nullptr) return false;
  float sa[2], sb[2];
  // The ends are projected without any lift, so the distance is to the line as it lies on the face
  // itself.
  facepointtopixel(camera, d, f, 0.0f, a, sa);
  facepointtopixel(camera, d, f, 0.0f, b, sb);
  zcoord_tag near{};
  // The tolerance itself still counts here, while a distance that is not a number is refused.
  if (!(segmentdistance2d({sa[0], sa[1]}, {sb[0], sb[1]}, {x, y}, &near) <= tolerance)) return false;
  zpickedsegment seg;
  seg.design = d;
  seg.face = f;
  seg.start[0] = a[0];
  seg.start[1] = a[1];
  seg.end[0] = b[0];
  seg.end[1] = b[1];
  seg.code = 99;
  s->pickedsegments.push_back(seg);
  return true;
}

namespace {

// A face met by the pick ray: the point on its plane, the face's normal, and in eye the distance
// of that point from the eye, by which the hits are sorted.
struct zfacehit {
  zfolddesign* design;
  zfoldface* face;
  zpt3 point, normal;
  float eye;
};

// The flat point of the outline nearest p (its items as straight lines).
zcoord_tag nearestoutlinepoint(const zitem* outline, zcoord_tag p) {
  zcoord_tag best = p;
  float bestd = 1e30f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // An item of no length counts as its start point. For an item from (0, 0) to (10, 0) and p at
    // (12, 5), t is 1.2, is held at 1 and gives (10, 0). An empty outline gives p itself.
    float t = l2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    const zcoord_tag q{a.x + t * dx, a.y + t * dy};
    const float d = std::hypot(q.x - p.x, q.y - p.y);
    if (d < bestd) {
      bestd = d;
      best = q;
    }
  }
  return best;
}

// pickfacepairs leaves these faces out, since it describes a whole face by one point and one
// normal.
bool bendzone(const zfoldface* f) { return f->benddata != nullptr || f->facebend != nullptr || f->bendshaped != 0; }

}  // namespace

// Stores the edges along which faces under the cursor meet and returns how many segments were
// added, not how many pairs: a pair can add one, two or none. Up to six faces are kept, which
// makes at most 15 pairs.
int pickfacepairs(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || !(tolerance >= 0.0f) || !std::isfinite(tolerance)) return 0;
  const bool dragging = s->editmode == 1 || s->editmode == 3 || s->editmode == 5;
  std::vector<zfacehit> kept;
  float reach = 0.0f, caliper = 0.0f;
  // The first pass serves to find the greatest caliper among the faces near the cursor. The second
  // starts afresh and takes the same hits again together with the near misses, whose reach needs
  // that caliper: 2 gives a reach of 4.5.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // Faces the cursor just misses count when it is within a board's
      // thickness or so of their outline.
      reach = 1.5f * caliper + 1.5f;
      kept.clear();
    }
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      if (d->invisible != 0 || d->model != 0 || d->vertexdata != nullptr || (dragging && d->selected != 0)) continue;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
        if (f->outlineitems == nullptr || bendzone(f) || !cursornearface(camera, d, f, x, y, tolerance)) continue;
        if (pass == 0) caliper = std::fmax(caliper, d->caliper());
        const zcoord_tag s0 = itemstartpoint(f->outlineitems);
        zpt3 n{};
        const zpt3 q = facepoint(d, f, s0.x, s0.y, &n);
        float qv[3], nv[3], hit[3], flat[2];
        put(q, qv);
        put(n, nv);
        if (!pickonplane(camera, qv, nv, x, y, hit) || !flatfacepoint(f, hit, flat)) continue;
        const zcoord_tag p{flat[0], flat[1]};
        // Inside and on the outline both count. A face without an outline gives 3 and is not
        // accepted here.
        bool accepted = faceinside(f, p) <= 1;
        if (!accepted && pass == 1) {
          const zcoord_tag o = nearestoutlinepoint(f->outlineitems, p);
          float os[2];
          screenof(camera, facepoint(d, f, o.x, o.y, nullptr), os);
          // Either measure is enough: the flat distance within the reach, or the nearest outline
          // point showing within the tolerance on the screen.
          accepted = std::hypot(o.x - p.x, o.y - p.y) < reach || std::hypot(os[0] - x, os[1] - y) < tolerance;
        }
        if (!accepted) continue;
        const zfacehit h{d, f, of(hit), n, dist3d(of(hit), of(camera->eye))};
        // Nearest the eye first, six at most.
        size_t at = kept.size();
        while (at > 0 && kept[at - 1].eye > h.eye) --at;
        if (at >= 6) continue;
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), h);
        // The new hit went in before the farthest one, so the one dropped is the last in depth.
        if (kept.size() > 6) kept.pop_back();
      }
    }
  }
  int added = 0;
  for (size_t i = 0; i < kept.size(); ++i)
    for (size_t j = i + 1; j < kept.size(); ++j) {
      const zfacehit& a = kept[i];
      const zfacehit& b = kept[j];
      const zpt3 c = vec3::cross(a.normal, b.normal);
      const float cc = vec3::dot(c, c);
      // Nearly parallel planes have no steady common line, and the division by cc below would blow
      // up. With unit normals the length is the sine of the angle, so pairs under about 2.9
      // degrees are passed over.
      if (!(std::sqrt(cc) > 0.05f)) continue;
      // The line where the two planes meet.
      const float d1 = vec3::dot(a.normal, a.point), d2 = vec3::dot(b.normal, b.point);
      // The point on both planes nearest the origin. For normals along x and y with d1 3 and d2 4,
      // c is along z, cc is 1 and the point is (3, 4, 0).
      const zpt3 on = vec3::mul(vec3::add(vec3::mul(vec3::cross(b.normal, c), d1), vec3::mul(vec3::cross(c, a.normal), d2)),
                                1.0f / cc);
      float pv[3], uv[3];
      put(on, pv);
      put(vec3::unit(c, 1e-12f), uv);
      zfaceedge ea{}, eb{};
      // Both faces must have an edge along the common line; planes that meet away from either
      // outline add nothing.
      if (faceedgealong(a.face, kOnEdge, pv, uv, &ea) == 0 || faceedgealong(b.face, kOnEdge, pv, uv, &eb) == 0)
        continue;
      // The two edges are tested against the cursor separately, so one of them can be added
      // without the other.
      if (addpickedsegment(doc, camera, a.design, a.face, ea.start, ea.end, x, y, tolerance)) ++added;
      if (addpickedsegment(doc, camera, b.design, b.face, eb.start, eb.end, x, y, tolerance)) ++added;
    }
  return added;
}

// Takes the construction lines of all faces, with no face or kind left out, and the contacts, and
// returns what snapnearestline finds. Without a model, a camera or a record to fill, or with no
// lines and contacts at all, it returns 0 and leaves the record alone.
int snapconlines3d(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance, zsnaprecord* out) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || out == nullptr) return 0;
  if (s->conlines[0] == nullptr && s->conlines[1] == nullptr && s->contacts == nullptr) return 0;
  zconlineset set;
  set.build(camera, s, nullptr, false);
  return snapnearestline(camera, set.lists, s->contacts, x, y, tolerance, 0.0f, out);
}
