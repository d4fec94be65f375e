// The display showcase: one line per probe of the vertex placement, seams,
// shared groups, release, extent, features and the design comparison.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fold/comparefaces.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldseams.h"
#include "core/fold/release3d.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/surfacefeatures.h"
#include "core/model/sectiontree.h"
#include "displayfixture.h"

namespace displaytest {

namespace {

// Rounds to four decimals before printing, so float noise drops out of the text: 0.6f widens to
// 0.60000002 and prints as 0.6. A value such as -0.00001 rounds to -0.0, which compares equal to 0
// and is replaced by plain 0.
std::string num(double v) {
  v = std::round(v * 1e4) / 1e4;
  if (v == 0) v = 0;  // no negative zero
  char b[32];
  std::snprintf(b, sizeof b, "%.7g", v);
  return b;
}

// The result is compared as text with a wanted string, so the spacing is part of the contract: the
// name, then one space before each number.
std::string line(const std::string& name, const std::vector<double>& values) {
  std::string s = name;
  for (double v : values) s += " " + num(v);
  return s;
}

// Makes a design with one face per outline, in the order given, and hangs it in the state's design
// list. A probe takes it out again with unlist.
zfolddesign* newdesign(z3dstate* state, std::initializer_list<zitem*> outlines, float caliper) {
  zfolddesign* d = newfolddesign();
  // This slot holds the caliper, the board thickness that the thick and thin probes vary.
  d->reals3[1] = caliper;
  // The slot points at the link to fill next, first the list head and then the next field of the
  // last face, so faces keep the order of the outlines without a special case for the first.
  zfoldface** slot = &d->facelist;
  for (zitem* o : outlines) {
    zfoldface* f = newfoldface();
    f->outlineitems = o;
    *slot = f;
    slot = &f->next;
  }
  appenddesign(state, d);
  // The counts are taken from the finished face list. Folds that a probe adds later are hooked up
  // by its own call of linkfolds.
  countfoldsfaces(d);
  return d;
}

// Cuts the design out of the state's list and frees it. A design that is not in the list is left
// alone.
void unlist(z3dstate* state, zfolddesign* d) {
  for (zfolddesign** p = &state->designlist; *p != nullptr; p = &(*p)->next)
    if (*p == d) {
      *p = d->next;
      // With the link cleared, the list handed to freedesignlist holds this design alone;
      // otherwise the designs behind it, still linked in the state, would go along.
      d->next = nullptr;
      zfolddesign* one = d;
      freedesignlist(&one, 0);
      return;
    }
}

// A face record with a section of the extent only, for the comparison.
struct boxes {
  // Owns the sections; the faces merely borrow them. Their outlinesection must be cleared before
  // the designs are freed, since the destructor deletes each tree.
  std::vector<zitemtree*> trees;
  // These designs go into no state list, so the probe frees them itself and does not call unlist.
  zfolddesign* design(std::initializer_list<zsize_tag> faces) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (const zsize_tag& e : faces) {
      zfoldface* f = newfoldface();
      zitemtree* t = new zitemtree{};
      t->extent = e;
      trees.push_back(t);
      f->outlinesection = t;
      *slot = f;
      slot = &f->next;
    }
    countfoldsfaces(d);
    return d;
  }
  ~boxes() {
    for (zitemtree* t : trees) delete t;
  }
};

}  // namespace

// Runs each probe and returns pairs of the line obtained and the line wanted. The sign s tells
// which way the tray is folded: positive puts its walls at z 0 to 30, otherwise at -30 to 0. Each
// probe removes the designs it adds and sets thickflag back to 0, because the state is shared by
// the probes that follow.
std::vector<std::pair<std::string, std::string>> displayshowcase(zdoc_tag* doc, zfolddesign* tray, float s) {
  z3dstate* state = doc->foldmodel;
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const std::string& l, const std::string& want) { out.push_back({l, want}); };
  state->thickflag = 0;
  float b[6];
  designextent3d(doc, tray, nullptr, false, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  add(line("extent", {b[0], b[1], b[2], b[3], b[4], b[5]}),
      s > 0 ? "extent 0 0 0 100 60 30" : "extent 0 0 -30 100 60 0");
  // The box of 100 by 60 by 30 has the diagonal sqrt(14500) = 120.4159, and the value wanted is
  // 1.4 times that.
  add(line("diag", {designsdiagonal(doc)}), "diag 168.5823");
  tray->invisible = 1;
  // Cleared first, so the 1 at the end of the line must come from the extent call. A document
  // whose sole design is hidden still reports the full box.
  state->allhiddenextent = 0;
  designextent3d(doc, tray, nullptr, false, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  add(line("hidden", {b[0], b[1], b[2], b[3], b[4], b[5], double(state->allhiddenextent)}),
      s > 0 ? "hidden 0 0 0 100 60 30 1" : "hidden 0 0 -30 100 60 0 1");
  tray->invisible = 0;
  float side[3];
  // The point wanted is at the middle of the x range (50), 3 beyond the largest y (60) and at the
  // lowest z, which is 0 or -30 by the fold direction.
  designsidepoint(doc, 0.0f, tray, nullptr, false, side);
  add(line("side", {side[0], side[1], side[2]}), s > 0 ? "side 50 63 0" : "side 50 63 -30");
  {
    // A document with a 3D state but no designs: all six bounds and the diagonal come out as 0.
    // The record is allocated here, so it takes freedoc for the contents and then free for the
    // record itself.
    zdoc_tag* empty = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(empty);
    new3dstate(&empty->foldmodel);
    designextent3d(empty, nullptr, nullptr, false, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    add(line("empty", {b[0], b[1], b[2], b[3], b[4], b[5], designsdiagonal(empty)}), "empty 0 0 0 0 0 0 0");
    freedoc(empty);
    std::free(empty);
  }
  {
    // A polygon of 101 corners has more than 100 mesh vertices.
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < 101; ++k) {
      const double a = 2 * 3.14159265358979 * k / 101;
      pts.push_back({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))});
    }
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
      // The modulo joins the last corner back to the first, which closes the outline.
      const zcoord_tag p = pts[i], q = pts[(i + 1) % pts.size()];
      appenditemtail(newlinexy(p.x, p.y, q.x, q.y), &head, &tail);
    }
    zfolddesign* d = newdesign(state, {head}, 0.5f);
    // This has to run before the next line, which reads the face's mesh. The z bounds wanted are
    // half the caliper of 0.5 on each side of the face plane, although thickflag is 0 here.
    designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    add(line("simplified", {double(d->facelist->mesh->nvertices > 100), double(simplifiedoutline(d->facelist)), b[2],
                            b[5]}),
        "simplified 1 1 -0.25 0.25");
    releasemasterdisplay(doc, d);
    unlist(state, d);
  }
  {
    // Points and vertices of a plain face: thin (caliper 0.1), then thick
    // (caliper 1, two surfaces half a caliper each side).
    std::vector<double> thin, thick, sides;
    state->thickflag = 1;
    for (float c : {0.1f, 1.0f}) {
      zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10)}, c);
      zfacenode* node = makeref(doc, d, d->facelist, 0);
      std::vector<double>& v = c > 0.5f ? thick : thin;
      v.push_back(node->mesh->npoints);
      v.push_back(node->mesh->nvertices);
      // Vertices 0 to 3 are the first surface and vertex 4 starts the second. The thin node has
      // four vertices in all, so reading index 3 * 4 + 2 there would run past its positions.
      if (c > 0.5f) {
        sides.push_back(node->positions[2]);
        sides.push_back(node->positions[3 * 4 + 2]);
      }
      releasemasterdisplay(doc, d);
      unlist(state, d);
    }
    state->thickflag = 0;
    add(line("thick", thick), "thick 4 8");
    add(line("thin", thin), "thin 4 4");
    add(line("thicksides", sides), "thicksides -0.5 0.5");
  }
  {
    // An edge-fold point at position k reads profile points 11 - k and k.
    state->thickflag = 1;
    zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10)}, 1.0f);
    zfoldface* f = d->facelist;
    zfold* fd = newfold();
    fd->firstface = f;
    d->foldlist = fd;
    linkfolds(d);
    std::vector<float> xy;
    // Six points running inward from the edge at x = 10 in steps of 0.2; group(0, 0) takes them as
    // its points 0 to 5 on fold 0.
    for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {10.0f - 0.2f * k, 5.0f});
    handmesh(f, xy, true, {fd});
    edgegroups(f, {group(0, 0)});
    f->curnode->sections = std::calloc(2, sizeof(zcrosssection));
    f->curnode->nsections = 1;
    zcrosssection& x = static_cast<zcrosssection*>(f->curnode->sections)[0];
    // The height of each profile point is minus its index, so the printed offsets name the points
    // that were read: for k = 1 they are 10 and 1.
    for (int k = 0; k < 12; ++k) x.p[k][1] = -static_cast<float>(k);
    std::vector<double> v;
    for (int k = 0; k < 3; ++k) {
      zfoldoffset o;
      const float p[2] = {xy[2 * k], xy[2 * k + 1]};
      adjustfoldpoint(doc, d, f, f->curnode, p, k, &o);
      v.push_back(o.o1);
      v.push_back(o.o2);
    }
    add(line("profile", v), "profile 11 0 10 1 9 2");
    freehand(f);
    unlist(state, d);
    state->thickflag = 0;
  }
  {
    // Seams: middle points 0.15 apart stay open, 0.05 apart close by a shift.
    std::vector<double> v;
    // The second face's points mirror the first's across the fold at x = 10 and are moved by dy
    // along it.
    for (float dy : {0.15f, 0.05f}) {
      zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)}, 0.5f);
      zfoldface* a = d->facelist;
      zfoldface* c = a->next;
      zfold* fd = newfold();
      fd->firstface = a;
      fd->secondface = c;
      zlineitem* l = newlinexy(10, 0, 10, 10);
      l->typecode = 2;
      fd->items = l;
      fd->refpoint[0] = 10;
      fd->refpoint[1] = 5;
      d->foldlist = fd;
      linkfolds(d);
      std::vector<float> pa, pc;
      for (int k = 0; k < 6; ++k) {
        pa.insert(pa.end(), {10.0f - 0.2f * k, 5.0f});
        pc.insert(pc.end(), {10.0f + 0.2f * k, 5.0f + dy});
      }
      handmesh(a, pa, false, {fd});
      handmesh(c, pc, false, {fd});
      edgegroups(a, {group(0, 0)});
      edgegroups(c, {group(0, 0)});
      // A small offset that differs from 0, so the two outcomes can be told apart: with dy = 0.15
      // the entry keeps 0.015, with dy = 0.05 closing the seam brings it to 0.
      c->facetransform.m[9] = 0.015f;
      // The first face is marked as reached and the second is not; the second one's transform is
      // what the probe reads back.
      a->reached = 1;
      closefoldseams(doc, d);
      v.push_back(c->facetransform.m[9]);
      freehand(a);
      freehand(c);
      unlist(state, d);
    }
    add(line("seam", v), "seam 0.015 0");
  }
  {
    // Corners 0.004 apart share a group; on a skipped fold they make none.
    std::vector<double> v;
    for (int skipped : {0, 1}) {
      zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)}, 0.5f);
      d->pointgroupcount = 2;
      zfoldface* a = d->facelist;
      zfoldface* c = a->next;
      zfold* f1 = newfold();
      zfold* f2 = newfold();
      f1->firstface = a;
      f1->secondface = c;
      f2->firstface = a;
      // An order of 1 is what makes the second fold a skipped one in the second pass. Both passes
      // have the same points and groups, so the drop from 1 shared group to 0 comes from this
      // field alone.
      f2->order = static_cast<int16_t>(skipped);
      d->foldlist = f1;
      f1->masterlink = f2;
      linkfolds(d);
      std::vector<float> pa, pc;
      for (int k = 0; k < 6; ++k) {
        pa.insert(pa.end(), {10.003f - 0.2f * k, 10.0f});
        pc.insert(pc.end(), {10.0f + 0.2f * k, 10.0f});
      }
      handmesh(a, pa, false, {f1, f2});
      handmesh(c, pc, false, {f1, f2});
      // These groups name both folds, 0 and 1, as a corner between two folds does. The numbers
      // index the adjacent lists given to handmesh, where f1 comes first.
      edgegroups(a, {group(0, 0, 1)});
      edgegroups(c, {group(0, 0, 1)});
      buildsharedgroups(d);
      v.push_back(d->nsharedgroups);
      freesharedgroups(d);
      freehand(a);
      freehand(c);
      unlist(state, d);
    }
    add(line("groups", v), "groups 1 0");
  }
  {
    // A bead 0.9 wide on a board of caliper 1.
    zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10)}, 1.0f);
    // Four points 0.3 apart along y, from 1 to 1.9, which gives the length of 0.9.
    float outline[8] = {5, 1, 5, 1.3f, 5, 1.6f, 5, 1.9f};
    zsurfacefeature feature;
    feature.kind = 2;
    feature.owner = d->facelist;
    feature.reference = d;
    feature.outline = outline;
    feature.npoints = 4;
    d->features = &feature;
    facefeatures(d, d->facelist);
    // Vertex 0 lies at z = -0.5, half the caliper from the face plane, and vertex 1 rises 0.1
    // above it to -0.6. The signs are turned for printing.
    add(line("bead", {-feature.positions[3 * 1 + 2], -feature.positions[2]}), "bead 0.6 0.5");
    freefeaturesurface(&feature);
    // The feature and its outline live on the stack, so the design must let go of them before
    // unlist frees it.
    d->features = nullptr;
    unlist(state, d);
  }
  {
    zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10)}, 0.5f);
    // In the order of the probes: a point within a straight run gives 5, a right angle 4, and the
    // shallow corner 2 with the flute along x but 3 with it along y.
    const std::vector<int> kinds = cornerkinds(d, d->facelist);
    add(line("edgekind", std::vector<double>(kinds.begin(), kinds.end())), "edgekind 5 4 2 3");
    // An edge across the flute repeat direction.
    d->grain = 1;
    // The grain was set anew just above because cornerkinds leaves it at 2, the value of its last
    // case.
    d->flutepitch = 4;
    runmesh(d->facelist, {0, 0, 10, 0, 10, 10}, {{0, 1}, {1, 2}});
    // Both start at 1, a value not expected back, so 0 and 0.0004 show that the call wrote them.
    // The latter is close to the 0.0001 step of num, so a small change of it may not show.
    float u0 = 1, u1 = 1;
    faceedgeflutes(d, d->facelist->mesh, 2, 4, 5, false, &u0, &u1);
    add(line("flute", {u0, u1}), "flute 0 0.0004");
    freehand(d->facelist);
    unlist(state, d);
  }
  {
    // Two copies folded alike share a carton; a fold changed by 2e-5 gives
    // the second its own.
    zitemtree sections[2] = {};
    // All three designs share these two sections, which live on the stack. They differ in nothing
    // but the master link until a fold angle is changed.
    auto made = [&](zfolddesign* master) {
      zfolddesign* d = newdesign(state, {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)}, 0.5f);
      zfold* f = newfold();
      f->firstface = d->facelist;
      f->secondface = d->facelist->next;
      f->angle = 2.0f;
      d->foldlist = f;
      linkfolds(d);
      d->facelist->outlinesection = &sections[0];
      d->facelist->next->outlinesection = &sections[1];
      // Without a master given, the design becomes its own master.
      d->masterp = master != nullptr ? master : d;
      return d;
    };
    zfolddesign* m = made(nullptr);
    zfolddesign* c1 = made(m);
    zfolddesign* c2 = made(m);
    prefcarton(doc, c1);
    prefcarton(doc, c2);
    int before = 0, after = 0;
    for (zcarton* c = m->cartons; c != nullptr; c = c->next) ++before;
    // At an angle of 2 neighbouring floats are about 2.4e-7 apart, so a step of 2e-5 is not lost
    // in rounding.
    c2->foldlist->angle += 2e-5f;
    // The copy drops its old carton, so the next call has to find or make one for the new angle.
    // The master's list grows from 1 to 2, with the new carton at its head.
    c2->carton = nullptr;
    prefcarton(doc, c2);
    for (zcarton* c = m->cartons; c != nullptr; c = c->next) ++after;
    add(line("cartons", {double(before), double(after)}), "cartons 1 2");
    add(line("cartonhead", {double(m->cartons == c2->carton)}), "cartonhead 1");
    freecartons(doc, m);
    releasemasterdisplay(doc, m);
    // The sections are stack objects and must be unhooked before the designs are freed. The copies
    // then go before the master that their masterp points to.
    for (zfolddesign* d : {m, c1, c2})
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
    for (zfolddesign* d : {c2, c1, m}) unlist(state, d);
  }
  {
    boxes bx;
    zfolddesign* a = bx.design({{0, 10, 0, 20}, {10, 30, 0, 20}, {30, 40, 0, 20}});
    // The same three boxes as before, moved by 100 in x and 50 in y.
    zfolddesign* a2 = bx.design({{100, 110, 50, 70}, {110, 130, 50, 70}, {130, 140, 50, 70}});
    zfolddesign* one = bx.design({{0, 10, 0, 10}});
    zfolddesign* one2 = bx.design({{50, 60, 5, 15}});
    std::initializer_list<zsize_tag> six = {{0, 10, 0, 10}, {10, 20, 0, 10}, {20, 35, 0, 10},
                                            {35, 55, 0, 10}, {55, 80, 0, 10}, {80, 110, 0, 10}};
    zfolddesign* s1 = bx.design(six);
    // Just the first two of the six faces agree in size with the other design; the widths after
    // them are 1, 2, 3 and 4 against 15, 20, 25 and 30. That is too little for a match.
    zfolddesign* s2 = bx.design({{0, 10, 0, 10}, {10, 20, 0, 10}, {20, 21, 0, 10}, {21, 23, 0, 10},
                                 {23, 26, 0, 10}, {26, 30, 0, 10}});
    zfolddesign* e1 = bx.design({});
    zfolddesign* e2 = bx.design({});
    zitemtree ta{}, tb{}, tc{};
    // The two designs without faces are compared by these sections. Here position counts: an
    // offset of 0.04 still matches, one of 5 does not, while designs with faces match after a
    // shift.
    ta.extent = {0, 10, 0, 10};
    tb.extent = {0.04f, 10.04f, 0, 10};
    tc.extent = {5, 15, 0, 10};
    e1->facesection = &ta;
    e2->facesection = &tb;
    // Through the front end's question: is the second design in a document
    // holding the first?
    zdoc_tag* other = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(other);
    new3dstate(&other->foldmodel);
    auto present = [&](zfolddesign* m, zfolddesign* d) {
      other->foldmodel->designlist = m;
      zcomparerec chain;
      chain.designs = d;
      const int r = iCompareDesignFaces_impl(&chain, other);
      // The design is borrowed for one question. Left in the list, it would be freed with the
      // document and then once more at the end of the probe.
      other->foldmodel->designlist = nullptr;
      return r;
    };
    float shift[2];
    std::vector<double> v;
    // The direct comparison returns 3 here, the number of faces in each design, and the line
    // prints the two checks as a single 1.
    v.push_back(present(a, a2) != 0 && comparedesignfaces(a, a2, shift) == 3);
    v.push_back(present(one, one2));
    v.push_back(present(s1, s2));
    v.push_back(present(e1, e2));
    e2->facesection = &tc;
    v.push_back(present(e1, e2));
    freedoc(other);
    std::free(other);
    add(line("compare", v), "compare 1 1 0 1 0");
    for (zfolddesign* d : {a, a2, one, one2, s1, s2, e1, e2}) {
      // Sections belong to the stack or to the boxes record, so both kinds of link are cleared
      // before the design is freed.
      d->facesection = nullptr;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
      zfolddesign* l = d;
      freedesignlist(&l, 0);
    }
  }
  return out;
}

}  // namespace displaytest
