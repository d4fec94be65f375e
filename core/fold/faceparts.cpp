// Faces and folds of a 3D design: creation, splitting and joining.
#include "core/fold/faceparts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearpoints.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kPi = 3.14159265f;
// Points this close in both x and y count as one. The same value is the shortest length that gives
// a fold a direction, and the margin put round the box that selects a face's graphics.
constexpr float kSame = 0.005f;
// Section numbers go into 16-bit fields, so numbering stops here. At 10 numbers per face that
// leaves room for 3000 face sections.
constexpr int kMaxNumber = 30000;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

// The vector holds the list's own items, not copies, so they can be rotated or dropped and then
// chained again by relink. Until then their next pointers still show the old order.
std::vector<zitem*> items(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}
// Rewrites each next pointer and ends the chain at the last item, which matters after a rotation,
// when that item still points into the ring. An empty vector gives a null list.
zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  return v.empty() ? nullptr : v.front();
}

// Consecutive straight items that continue one another become one.
void mergeitems(zitem** list) {
  // After a merge i stays where it is, so a run of several pieces collapses into its first item.
  // The last item is not compared with the first, so a closed outline keeps a joint at the place
  // where its list begins.
  for (zitem* i = *list; i != nullptr && i->next != nullptr;) {
    zitem* n = i->next;
    const zgeomline& a = asline(i)->geom;
    const zgeomline& b = asline(n)->geom;
    // A negative radius marks a straight item. Items of different type codes are kept apart,
    // because merging would lose one of the two rules.
    if (isline(i) && isline(n) && a.radius < 0.0f && b.radius < 0.0f && asline(i)->typecode == asline(n)->typecode &&
        same(endof(i), startof(n)) && a.length > 0.0f && b.length > 0.0f) {
      // Divided by both lengths, cross is the sine and dot the cosine of the angle between the
      // items. With a from (0, 0) to (10, 0) and b on to (20, 0.0005), cross is 0.005 / 100 =
      // 0.00005, so they merge. The test on dot keeps out an item that doubles back over the one
      // before it.
      const float cross = ((a.endx - a.startx) * (b.endy - b.starty) - (a.endy - a.starty) * (b.endx - b.startx)) /
                          (a.length * b.length);
      const float dot = ((a.endx - a.startx) * (b.endx - b.startx) + (a.endy - a.starty) * (b.endy - b.starty)) /
                        (a.length * b.length);
      if (std::fabs(cross) < 1e-4f && dot > 0.0f) {
        const zcoord_tag e = endof(n);
        // The end point was copied out first, since n is gone after the next call.
        setitemend(1, &e, i);
        delitemfromlist(list, &i->next);
        continue;
      }
    }
    i = n;
  }
}

zitem* copylist(const zitem* l) {
  zitem* tail = nullptr;
  return l != nullptr ? icopyitemlist_impl(l, &tail) : nullptr;
}

// Starts from an inverted box that the first item's extent replaces. An empty list leaves it
// inverted, with xmin greater than xmax.
void extentof(const zitem* l, zsize_tag* e) {
  *e = {1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = l; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    e->xmin = std::min(e->xmin, b.xmin);
    e->xmax = std::max(e->xmax, b.xmax);
    e->ymin = std::min(e->ymin, b.ymin);
    e->ymax = std::max(e->ymax, b.ymax);
  }
}

// A null chain gives a null tree, and createface then puts an empty node in its place.
zitemtree* sectionofitems(zdoc_tag* doc, zitem* chain) {
  zitemtree* tree = nullptr;
  if (chain != nullptr) treeadditems(doc, chain, 0, &tree);
  return tree;
}

// Frees the items of a face's outline section, keeping the section.
void emptysection(zitemtree* section) {
  if (section == nullptr) return;
  cleartreenode(section);
  section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
}

void transformlist(const ztransform_tag& t, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&t, i);
}

}  // namespace

// The crease item, end points, unit direction and midpoint are filled in before the fold enters
// the master list. linkfolds and countfoldsfaces run last, so that they see the list with the new
// fold in it. Returns null only without a design.
zfold* createfold(zfolddesign* d, zfoldface* a, zfoldface* b, zcoord_tag p, zcoord_tag q, zfold* after, int rule) {
  if (d == nullptr) return nullptr;
  zfold* f = newfold();
  zlineitem* crease = newlineitem(&p, &q);
  crease->typecode = static_cast<int16_t>(rule);
  f->items = crease;
  f->start[0] = p.x;
  f->start[1] = p.y;
  f->end[0] = q.x;
  f->end[1] = q.y;
  const float l = dist(p, q);
  // Shorter creases keep the direction newfold gave them, which avoids a division by a length near
  // zero.
  if (l >= kSame) {
    f->direction[0] = (q.x - p.x) / l;
    f->direction[1] = (q.y - p.y) / l;
  }
  zcoord_tag r{};
  ipointonline_impl(&crease->geom, crease->geom.length * 0.5f, &r);
  f->refpoint[0] = r.x;
  f->refpoint[1] = r.y;
  f->foldkind = 5;
  f->firstface = a;
  f->secondface = b;
  f->angle = kPi;
  // With a fold given, the new one goes straight behind it in master order; without one it becomes
  // the head.
  if (after != nullptr) {
    f->masterlink = after->masterlink;
    after->masterlink = f;
  } else {
    f->masterlink = d->foldlist;
    d->foldlist = f;
  }
  linkfolds(d);
  countfoldsfaces(d);
  return f;
}

// The face joins the list before its sections are built, and the count taken beforehand gives its
// number: with 4 faces present the new one is FACE5, numbered 50. The face's transform is not set
// here; splitface copies it from the source face afterwards.
zfoldface* createface(zdoc_tag* doc, zfolddesign* d, zitem* outline, const zitemtree* graphics,
                      bool usesourceextent) {
  if (d == nullptr) return nullptr;
  countfoldsfaces(d);
  const int n = d->nfaces + 1;
  zfoldface* face = newfoldface();
  zfoldface** slot = &d->facelist;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = face;
  // The chain is kept, not copied, so the caller must not free it or use it for another face.
  face->outlineitems = outline;
  countfoldsfaces(d);
  zsize_tag box{};
  if (usesourceextent && graphics != nullptr) box = graphics->extent;
  else extentof(outline, &box);
  // The margin keeps graphics that lie right on the border from depending on an exact float
  // comparison.
  box = {box.xmin - kSame, box.xmax + kSame, box.ymin - kSame, box.ymax + kSame};
  // Without a design section, or past number 30000, the face is still returned and stays in the
  // list, but has no sections and no print graphics. Callers have to expect null section pointers.
  if (d->facesection == nullptr || 10L * n > kMaxNumber) return face;
  char name[16];
  std::snprintf(name, sizeof name, "FACE%d", n);
  zitemtree* facenode = newtreenode();
  addsectionnode(facenode, name, 10 * n, d->facesection);
  face->facesection = facenode;
  // The section gets its own copy, because the face's outline and the section's items are emptied
  // and replaced separately when a face is split.
  zitemtree* out = sectionofitems(doc, copylist(outline));
  if (out == nullptr) out = newtreenode();
  addsectionnode(out, "OUTSIDE", 100, facenode);
  face->outlinesection = out;
  if (graphics != nullptr) {
    zitemtree* print = copysectionwithin(graphics, &box);
    if (print != nullptr) {
      addsectionnode(print, "PRINT", 300, facenode);
      face->printitems = print;
      // Comes after printitems and outlineitems are set, as it reads both.
      fillclipsections(doc, face);
    }
  }
  updateancestors(facenode);
  return face;
}

void fillclipsections(zdoc_tag* doc, zfoldface* face) {
  if (face == nullptr || face->printitems == nullptr) return;
  std::vector<zitemtree*> sections;
  // The sections are collected first and changed afterwards, so that clearing and filling CLIP
  // nodes does not disturb the walk over the same tree.
  foreachsectionentry(face->printitems, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && n->firstnum <= kMaxNumber) sections.push_back(n);
  });
  for (zitemtree* n : sections) {
    zitemtree* clip = findsubsection(n, "CLIP");
    // A section without a CLIP is an ordinary case, so any message the search leaves is dropped.
    clearmsg();
    if (clip == nullptr) continue;
    // Old contents go even when the outline has no straight item to put in; the CLIP section is
    // then left empty.
    cleartreenode(clip);
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      zitem* c = icopyitem_impl(i);
      // The copy is cut loose from any chain before it is appended to the new one.
      c->next = nullptr;
      setlinelistcodes(c, 0, 14);
      appenditemtail(c, &head, &tail);
    }
    if (head != nullptr) insertitems(doc, head, clip, 29900);
    updateancestors(clip);
  }
}

void renumberfacesecs(zfolddesign* d) {
  if (d == nullptr || d->facesection == nullptr) return;
  std::vector<zitemtree*> sections;
  bool stop = false;
  // Entries numbered 9 or lower are passed over. The first leaf or headerless entry after them
  // ends the collection, so sections behind it keep their names and numbers.
  foreachsectionentry(d->facesection, [&](zitemtree* n) {
    if (stop || n->firstnum <= 9) return;
    if (n->kind == TREE_LEAF || n->header == nullptr) {
      stop = true;
      return;
    }
    sections.push_back(n);
  });
  // Renamed in place: the new numbers keep the order, and the nodes (which
  // the faces hold) stay where they are.
  int k = 0;
  for (zitemtree* n : sections) {
    ++k;
    if (10L * k > kMaxNumber) break;
    char name[16];
    std::snprintf(name, sizeof name, "FACE%d", k);
    // The name field is padded with blanks and takes no terminator, hence the fill first and then
    // a copy of just the characters. The third section becomes FACE3 with number 30.
    std::memset(n->header->name, ' ', sizeof n->header->name);
    std::memcpy(n->header->name, name, std::strlen(name));
    n->firstnum = n->lastnum = static_cast<int16_t>(10 * k);
    updateancestors(n);
  }
}

void newfaceangles(zfoldface* face) {
  if (face == nullptr || face->bendrecord != nullptr) return;
  // calloc supplies the two leading zeros of the record. A record that already exists is left as
  // it is.
  face->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  face->bendrecord[2] = face->bendrecord[3] = face->bendrecord[4] = kPi;
}

bool issliveralongfold(const zfoldface* face, const zfold* fold) {
  if (face == nullptr || fold == nullptr) return false;
  const float dx = fold->direction[0], dy = fold->direction[1];
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zcoord_tag e = endof(i);
    // The direction is a unit vector, so this cross product is the distance from the fold's line.
    // With direction (1, 0) and refpoint (5, 2), an end at (9, 3) is 1 away and passes, while (9,
    // 3.1) is 1.1 away and makes the result false. Only ends are tested, since in a closed outline
    // each start is the end of the item before.
    const float off = std::fabs(dx * (e.y - fold->refpoint[1]) - dy * (e.x - fold->refpoint[0]));
    if (!(off <= 1.005f)) return false;
  }
  return true;
}

void crossingsaroundmid(const zitem* outline, zcoord_tag* a, zcoord_tag* b) {
  if (a == nullptr || b == nullptr) return;
  zgeomline seg{};
  seg.radius = -1.0f;
  seg.startx = a->x;
  seg.starty = a->y;
  seg.endx = b->x;
  seg.endy = b->y;
  seg.length = dist(*a, *b);
  // Coincident points leave a and b unchanged.
  if (!(seg.length > 0.0f)) return;
  const float half = seg.length * 0.5f;
  // Positions run from a, so the greatest one up to the middle and the smallest one beyond it are
  // wanted. With a at 0, b at 10 and crossings at 1, 3 and 8, a moves to 3 and b to 8. A crossing
  // exactly at the middle counts for a's side.
  float before = -1e10f, after = 1e10f;
  zcoord_tag pa = *a, pb = *b;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&seg, &asline(i)->geom, 0.0005f, &n, &p1, &p2);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag x = k == 0 ? p1 : p2;
      const float pos = dist(*a, x);
      if (pos <= half && pos > before) {
        before = pos;
        pa = x;
      } else if (pos > half && pos < after) {
        after = pos;
        pb = x;
      }
    }
  }
  *a = pa;
  *b = pb;
}

bool joinoutlines(zcoord_tag point, zitem** outline1, zitem** outline2) {
  if (outline1 == nullptr || outline2 == nullptr) return false;
  // Merging first makes an edge that was cut into pieces one item again. Otherwise only the piece
  // at the point would be removed and the rest would stay inside the joined outline.
  mergeitems(outline1);
  mergeitems(outline2);
  auto shared = [&](zitem* list) {
    // When several items pass within the tolerance of the point, the last in the list is taken.
    zitem* found = nullptr;
    for (zitem* i = list; i != nullptr; i = i->next)
      if (isline(i) && nearestonitem(i, point, nullptr, nullptr) < kSame) found = i;
    return found;
  };
  zitem* s1 = shared(*outline1);
  zitem* s2 = shared(*outline2);
  if (s1 == nullptr || s2 == nullptr) {
    idelitemlist_impl(outline1);
    idelitemlist_impl(outline2);
    return false;
  }
  // Opens the ring at the shared item: A, B, S, C becomes C, A, B, a run from the end of S back to
  // its start. S is freed here, so the old chain must not be walked any more; relink sets the
  // pointers afresh.
  auto after = [](zitem* list, zitem* s) {
    std::vector<zitem*> v = items(list);
    const size_t at = static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
    std::rotate(v.begin(), v.begin() + at + 1, v.end());
    v.pop_back();  // the shared item, now last
    ideleteitem_impl(&s);
    return v;
  };
  std::vector<zitem*> v1 = after(*outline1, s1);
  std::vector<zitem*> v2 = after(*outline2, s2);
  // With both outlines running the same way round, the shared edge has opposite directions in
  // them. The first run therefore ends where the second begins, and the second ends where the
  // first began.
  v1.insert(v1.end(), v2.begin(), v2.end());
  *outline1 = relink(v1);
  *outline2 = nullptr;
  // The two places where the runs meet can leave collinear neighbours, which are made one here.
  mergeitems(outline1);
  return *outline1 != nullptr;
}

namespace {

// The closed list split at q and at the item nearest p: a runs from q to p
// and is closed by the chain closea (p to q), b runs from p to q and is
// closed by closeb (q to p). False, the list untouched but for the splits,
// when the points do not part it.
bool splitclosed(zitem** list, zcoord_tag p, zcoord_tag q, zitem* closea, zitem* closeb, zitem** a, zitem** b) {
  // Split at q, then at the item nearest p: a runs up to p, b on from p.
  for (zitem* i = *list; i != nullptr; i = i->next) {
    zcoord_tag n{};
    // A split is made only inside an item; when q is already a corner there is nothing to cut.
    if (isline(i) && nearestonitem(i, q, &n, nullptr) < kSame && !same(n, startof(i)) && !same(n, endof(i))) {
      splitinplace(i, q);
      break;
    }
  }
  // Searched after the split at q, so that the new piece is among the candidates. p need not lie
  // exactly on the outline for an item to be chosen.
  zitem* nearest = nullptr;
  float best = 1e10f;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const float x = nearestonitem(i, p, nullptr, nullptr);
    if (x < best) {
      best = x;
      nearest = i;
    }
  }
  if (nearest == nullptr) return false;
  if (!same(p, startof(nearest)) && !same(p, endof(nearest))) splitinplace(nearest, p);
  std::vector<zitem*> v = items(*list);
  size_t pe = v.size();  // the item ending at p
  for (size_t k = 0; k < v.size(); ++k)
    if (same(endof(v[k]), p)) pe = k;
  // On a false return the closing chains have not been attached and remain the caller's to free.
  if (pe == v.size()) return false;
  // On a square from (0, 0) to (10, 10) run anticlockwise, with p (4, 0) and q (4, 10), the order
  // now starts with the piece from (4, 0) to (10, 0). The first three items reach q and go to b;
  // the other three, back round to p, go to a.
  std::rotate(v.begin(), v.begin() + pe + 1, v.end());  // v starts at p
  size_t qe = v.size();
  for (size_t k = 0; k < v.size(); ++k)
    if (same(endof(v[k]), q)) {
      qe = k;
      break;
    }
  // Nothing left behind the item that ends at q means that p and q coincide, and a would have no
  // outline of its own.
  if (qe == v.size() || qe + 1 == v.size()) return false;
  // b: p .. q closed by q -> p; a: q .. p closed by p -> q.
  std::vector<zitem*> vb(v.begin(), v.begin() + qe + 1);
  std::vector<zitem*> va(v.begin() + qe + 1, v.end());
  for (zitem* i = closeb; i != nullptr; i = i->next) vb.push_back(i);
  for (zitem* i = closea; i != nullptr; i = i->next) va.push_back(i);
  *a = relink(va);
  *b = relink(vb);
  *list = nullptr;
  return true;
}

}  // namespace

zfoldface* splitface(zdoc_tag* doc, zfolddesign* d, zfoldface* face, zcoord_tag p, zcoord_tag q,
                     const ztransform_tag* transform, zitem** list, zfold** fold) {
  if (fold != nullptr) *fold = nullptr;
  if (d == nullptr || face == nullptr || list == nullptr || *list == nullptr) return nullptr;
  // The cut is made twice, once in each direction, because both parts need it as a closing edge
  // and both must keep the outline's way round.
  zlineitem* qp = newlineitem(&q, &p);
  qp->typecode = 206;
  zlineitem* pq = newlineitem(&p, &q);
  pq->typecode = 206;
  zitem* a = nullptr;
  zitem* b = nullptr;
  // The face is not touched until the split has succeeded, so a failure leaves it with its outline
  // and sections.
  if (!splitclosed(list, p, q, pq, qp, &a, &b)) {
    idelitemlist_impl(reinterpret_cast<zitem**>(&pq));
    idelitemlist_impl(reinterpret_cast<zitem**>(&qp));
    return nullptr;
  }
  emptysection(face->outlinesection);
  idelitemlist_impl(&face->savedoutline);
  ztransform_tag back{0, 0, 1, 0, 0, 1};
  if (transform != nullptr)
    inverttrans(transform->tx, transform->ty, transform->m11, transform->m12, transform->m21, transform->m22, &back);
  // The list came in the frame of the transform, whereas outlines are stored in the face's own
  // frame. Both parts and the fold's ends therefore go through the inverse.
  transformlist(back, a);
  transformlist(back, b);
  zcoord_tag pp{back.tx + back.m11 * p.x + back.m12 * p.y, back.ty + back.m21 * p.x + back.m22 * p.y};
  zcoord_tag qq{back.tx + back.m11 * q.x + back.m12 * q.y, back.ty + back.m21 * q.x + back.m22 * q.y};
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = b;
  if (face->outlinesection != nullptr) {
    zitem* copy = copylist(b);
    insertitems(doc, copy, face->outlinesection, 29900);
  }
  for (zitem* i = a; i != nullptr; i = i->next)
    if (isline(i) && asline(i)->typecode == 105) asline(i)->typecode = 1;
  zfoldface* made = createface(doc, d, a, face->printitems, true);
  // The new face lies in the same place as the old one, and createface does not set its transform.
  made->facetransform = face->facetransform;
  zfold* f = createfold(d, made, face, pp, qq, nullptr, 206);
  if (fold != nullptr) *fold = f;
  return made;
}

namespace {

// Where the segments a-b and c-d cross (ends included).
bool segmentscross(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, zcoord_tag* x) {
  // Solves a + t r = c + u s. For (0, 0)-(10, 0) and (4, -2)-(4, 2), den is 40, t is 16 / 40 = 0.4
  // and u is 20 / 40 = 0.5, so they cross at (4, 0). Parallel segments count as not crossing, even
  // when they overlap.
  const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const float den = rx * sy - ry * sx;
  if (!(std::fabs(den) > 1e-12f)) return false;
  const float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  const float u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) return false;
  *x = {a.x + t * rx, a.y + t * ry};
  return true;
}

zitem* ruledline(zcoord_tag a, zcoord_tag b, int rule) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

zcoord_tag mapped(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

}  // namespace

zfoldface* splitflapface(zdoc_tag* doc, zfolddesign* d, zfoldface* face, zcoord_tag p, zcoord_tag q, float offset,
                         bool mirrored, const ztransform_tag* transform, zitem** list, zfold** fold) {
  if (fold != nullptr) *fold = nullptr;
  if (d == nullptr || face == nullptr || list == nullptr || *list == nullptr) return nullptr;
  const float caliper = d->caliper();
  const float e = 8.0f * caliper;
  const float k = creaseinset(d) + 0.75f * caliper;
  const ztransform_tag mirror{0, 0, -1, 0, 0, 1};
  // A mirror in x turns the way round of the outline, so the list is reversed to restore it. p and
  // q are not mirrored: they are expected in the mirrored frame already.
  if (mirrored) {
    transformlist(mirror, *list);
    reverseitemlist(list);
  }
  const float l = dist(p, q);
  if (!(l >= kSame)) return nullptr;
  const zcoord_tag u{(q.x - p.x) / l, (q.y - p.y) / l};
  // The offset moves the line to the right of its direction p to q. With p (0, 0), q (100, 0),
  // offset 2 and caliper 0.5, e is 4 and the ends become (-4, -2) and (104, -2).
  p = {p.x + offset * u.y - e * u.x, p.y - offset * u.x - e * u.y};
  q = {q.x + offset * u.y + e * u.x, q.y - offset * u.x + e * u.y};
  crossingsaroundmid(*list, &p, &q);
  zsize_tag box{};
  extentof(*list, &box);
  // The inset line is level at y = k; it is laid across the whole outline and then trimmed to it
  // like the cut.
  zcoord_tag h1{box.xmin, k}, h2{box.xmax, k};
  crossingsaroundmid(*list, &h1, &h2);
  zitem* cut = nullptr;
  zcoord_tag x{};
  if (segmentscross(p, q, h1, h2, &x)) {
    const zcoord_tag h = dist(h1, x) <= dist(h2, x) ? h1 : h2;
    // The shorter side of the cut is given up and replaced by the part of the inset line that
    // leads to its nearer end. p or q moves to the bend, so the fold made later covers just the
    // 101 piece.
    if (dist(p, x) < dist(q, x)) {
      cut = ruledline(h, x, 102);
      cut->next = ruledline(x, q, 101);
      p = x;
    } else {
      cut = ruledline(p, x, 101);
      cut->next = ruledline(x, h, 102);
      q = x;
    }
  } else {
    cut = ruledline(p, q, 101);
  }
  zitem* back = copylist(cut);
  reverseitemlist(&back);
  // After a bend the cut meets the outline at h and no longer at p or q, so the ends for the split
  // are read from the chain itself.
  const zcoord_tag cutstart = startof(cut);
  zcoord_tag cutend{};
  for (const zitem* i = cut; i != nullptr; i = i->next) cutend = endof(i);
  zitem* before = nullptr;
  zitem* after = nullptr;
  if (!splitclosed(list, cutstart, cutend, cut, back, &before, &after)) {
    idelitemlist_impl(&cut);
    idelitemlist_impl(&back);
    return nullptr;
  }
  emptysection(face->outlinesection);
  ztransform_tag inverse{0, 0, 1, 0, 0, 1};
  if (transform != nullptr)
    inverttrans(transform->tx, transform->ty, transform->m11, transform->m12, transform->m21, transform->m22, &inverse);
  ztransform_tag back2 = inverse;
  // The inverse applied after a mirror in x, folded into one transform: only the factors of x
  // change sign.
  if (mirrored) back2 = {inverse.tx, inverse.ty, -inverse.m11, inverse.m12, -inverse.m21, inverse.m22};
  transformlist(back2, before);
  transformlist(back2, after);
  zcoord_tag pp = mapped(back2, p), qq = mapped(back2, q);
  // Undoing the mirror turns the way round once more, so both parts are reversed, and the fold's
  // ends are swapped to match.
  if (mirrored) {
    reverseitemlist(&before);
    reverseitemlist(&after);
    std::swap(pp, qq);
  }
  // Remembered before the old copy is freed, so that a face which had a saved outline gets one of
  // its new shape.
  const bool hadcopy = face->savedoutline != nullptr;
  idelitemlist_impl(&face->savedoutline);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = after;
  if (hadcopy) face->savedoutline = copylist(after);
  if (face->outlinesection != nullptr) insertitems(doc, copylist(after), face->outlinesection, 29900);
  zfoldface* made = createface(doc, d, before, face->printitems, true);
  zfold* last = d->foldlist;
  while (last != nullptr && last->masterlink != nullptr) last = last->masterlink;
  zfold* f = createfold(d, made, face, pp, qq, last, 101);
  if (f != nullptr) {
    // createfold puts the new face first and runs from p to q. Faces, ends and direction are
    // turned over together so that they agree with one another; the midpoint is the same either
    // way.
    std::swap(f->firstface, f->secondface);
    std::swap(f->face1, f->face2);
    std::swap(f->start[0], f->end[0]);
    std::swap(f->start[1], f->end[1]);
    f->direction[0] = -f->direction[0];
    f->direction[1] = -f->direction[1];
  }
  if (fold != nullptr) *fold = f;
  return made;
}

void setbaseface(zdoc_tag* doc, zfolddesign* d, zfoldface* face) {
  if (d == nullptr || face == nullptr) return;
  // The numbers are given out last, after the base face is set and the folds are linked again, so
  // they follow the master order that results.
  makebaseface(doc, d, face, 0);
  d->basefacep = face;
  d->baseface = static_cast<int16_t>(getfacenumber(d, face));
  countfoldsfaces(d);
  linkfolds(d);
  countfoldsfaces(d);
  int16_t n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->number = ++n;
}
