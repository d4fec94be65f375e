// The VRML export: the world's layout, units, viewpoint and the transform
// tree of every design that mirrors its fold tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "3d/output/vrmlwriter.h"
#include "3d/render/crosssection.h"
#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/gluebody.h"
#include "core/fold/output3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/renderrecord.h"
#include "core/fold/stripexport.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* kMakerAddress = "https://quorbyx.example/3d";

// NaN, the infinities and magnitudes from 1e20 up are refused; a single such coordinate makes the
// callers give up the whole face or its edge caps.
bool usable(float v) { return std::isfinite(v) && std::fabs(v) < 1e20f; }

std::string lowered(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

// The ending must be passed in lower case, since only the tail of s is lowered for the test;
// "Box.WRL" with ".wrl" gives "Box", and the case of what remains is kept.
std::string withoutext(const std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  if (s.size() >= n && lowered(s.substr(s.size() - n)) == ext) return s.substr(0, s.size() - n);
  return s;
}

// Face points, fold ends and edge caps all go through this one product, so a fold's pivot lies on
// the faces it joins.
zmatrix3d placementof(const zfolddesign* d, const zfoldface* f) { return followedby(f->facetransform, d->transform); }

// The design's faces in the order of its fold tree from the base face: a
// face once, reached through the first fold that joins it.
std::vector<zvrmltreenode> foldtree(zfolddesign* d) {
  std::vector<zvrmltreenode> out;
  // Without a base face the walk starts at the first face of the list; a design with no faces
  // gives an empty tree, which writedesign skips.
  zfoldface* base = d->basefacep != nullptr ? d->basefacep : d->facelist;
  if (base == nullptr) return out;
  std::set<const zfoldface*> seen;
  struct frame {
    zfoldface* face;
    zfold* fold;
    zfoldface* parent;
  };
  // Depth first, the folds in list order, so the tree is written nested.
  std::vector<frame> stack{{base, nullptr, nullptr}};
  seen.insert(base);
  std::vector<zvrmltreenode> order;
  std::function<void(zfoldface*, zfold*, zfoldface*)> walk = [&](zfoldface* f, zfold* g, zfoldface* parent) {
    // A face is listed before the faces beyond it, and writetree counts on this when it looks for
    // children only after a node's own index.
    out.push_back({f, g, parent});
    for (zfold* k = d->foldlist; k != nullptr; k = k->masterlink) {
      // The fold the walk came through is passed over, and an excluded fold joins nothing, so a
      // face reachable only through excluded folds is not in the tree.
      if (k == g || k->excluded != 0) continue;
      zfoldface* other = k->firstface == f ? k->secondface : k->secondface == f ? k->firstface : nullptr;
      // Folds that close a ring would otherwise recurse for ever: with A-B, B-C and C-A the tree
      // is A, B, C and the fold C-A gets no node.
      if (other == nullptr || other == f || seen.count(other) != 0) continue;
      seen.insert(other);
      walk(other, k, f);
    }
  };
  walk(base, nullptr, nullptr);
  return out;
}

// The world-placed design's transforms of the animation.
void opendesigntransform(zvrmlexport& x, const zfolddesign* d, int* levels) {
  auto it = x.designanim.find(d);
  // A design that neither turns nor moves gets a plain group without a name. Both ways out set the
  // level count that closelevels needs to balance the brackets.
  if (it == x.designanim.end() || (!it->second.turns && !it->second.moves)) {
    if (x.o.vrml1) {
      x.t.line("Separator {");
    } else {
      x.t.line("");
      x.t.line("Transform {");
      x.t.line("children [");
    }
    *levels = 1;
    return;
  }
  // The name carries the design's place in the animation's own list, which can differ from its
  // number in the document.
  x.t.f("DEF Design%dt1 Transform {\n", it->second.number);
  // It turns about its anchor.
  if (it->second.anchored) {
    const zpt3& c = it->second.anchor;
    vrmlpoint(x.t, "center", c.x, c.y, c.z, x.scale);
    x.t.put("\n");
  }
  x.t.line("children [");
  *levels = 1;
}

void closelevels(zvrmlexport& x, int levels) {
  for (int k = 0; k < levels; ++k) {
    // A Transform has its children list to close before the node itself; a VRML 1 Separator holds
    // its children directly and has no bracket.
    if (!x.o.vrml1) x.t.line("]");
    x.t.line("}");
  }
}

// A face and the faces beyond its folds, nested as the fold tree.
void writetree(zvrmldesign& c, const std::vector<zvrmltreenode>& tree, size_t at, zpt3 pivot) {
  zvrmlexport& x = *c.x;
  const zvrmltreenode& node = tree[at];
  zfolddesign* d = c.design;
  std::vector<size_t> children;
  for (size_t k = at + 1; k < tree.size(); ++k)
    if (tree[k].parent == node.face) children.push_back(k);
  // VRML 1 worlds get no group per fold: every face is written against the one pivot handed down
  // from the root. In VRML 2 a lone base face needs no wrapper either.
  const bool wrapped = !x.o.vrml1 && (node.fold != nullptr || !children.empty());
  zpt3 start = pivot;
  if (node.fold != nullptr) {
    const zmatrix3d w = placementof(d, node.face);
    // The start of the fold line, placed in the world, becomes the origin of this face and of
    // everything nested beyond it.
    start = xformflatpt(node.fold->start[0], node.fold->start[1], w);
  }
  if (wrapped) {
    x.t.line("");
    auto f = node.fold != nullptr ? x.foldnumber.find(node.fold) : x.foldnumber.end();
    if (f != x.foldnumber.end() && x.o.animation != 0)
      x.t.f("DEF Fold%d Transform {\n", f->second);
    else
      x.t.line("Transform {");
    if (node.fold != nullptr) {
      const zmatrix3d w = placementof(d, node.face);
      const zpt3 e = xformflatpt(node.fold->end[0], node.fold->end[1], w);
      zpt3 dir = vec3::sub(e, start);
      const float l = vec3::len(dir);
      // A fold of almost no length has no direction; the x axis stands in, so nothing is divided
      // by zero and the axis written is still a unit vector.
      if (l > 1e-6f) dir = vec3::mul(dir, 1.0f / l);
      else dir = {1, 0, 0};
      // The angle is 0 because the points already carry the pose; only the axis matters here. It
      // takes the axis change of vrmlpoint without the scale: a fold along model x, (1, 0, 0), is
      // written as -1 0 0.
      x.t.f("rotation %7.5f %7.5f %7.5f 0\n", -dir.x, dir.z, dir.y);
      // Nested translations add up, so each holds only the step from the parent's pivot. With the
      // parent at x 100 and this fold starting at x 150 the step is 50, written as -50 at scale 1.
      vrmlpoint(x.t, "translation", start.x - pivot.x, start.y - pivot.y, start.z - pivot.z, x.scale);
      x.t.put("\n");
    }
    x.t.line("children [");
  }
  // The pivot passed must be the sum of the translations opened so far, or the face would be
  // shifted; VRML 1 opened none and keeps the pivot it was given.
  vrmlface(c, node.face, x.o.vrml1 ? pivot : start);
  for (size_t k : children) writetree(c, tree, k, x.o.vrml1 ? pivot : start);
  if (wrapped) {
    x.t.line("]");
    x.t.line("}");
    x.t.line("");
  }
}

void writedesign(zvrmlexport& x, zfolddesign* d, int number, const std::vector<zvrmltreenode>& tree) {
  // State 0 leaves the design out, 1 writes it plainly and 2 puts it in a Switch. When the
  // animation has visibility per frame, that overrides the design's own flag: hidden in every
  // frame gives 0, shown in some with visibilitychanges set gives 2.
  int state = d->invisible != 0 ? 0 : 1;
  auto anim = x.designanim.find(d);
  if (anim != x.designanim.end() && !anim->second.visible.empty()) {
    bool any = false;
    for (uint8_t v : anim->second.visible) any = any || v != 0;
    state = !any ? 0 : anim->second.visibilitychanges ? 2 : 1;
  }
  if (state == 0) return;
  zvrmldesign c;
  c.x = &x;
  c.design = d;
  c.number = number;
  // Designs with the same positive copynumber get the same texture number, whatever their own
  // places in the list.
  c.texnumber = d->copynumber > 0 ? d->copynumber : number;
  const float th = d->caliper();
  // A caliper of zero or less is replaced by 0.1, so half is at least above zero and the two
  // surfaces do not fall together.
  c.thickness = th > 0 ? th : 0.1f;
  c.half = c.thickness * 0.5f;
  c.colour = d->outside.diffuse;
  c.outline = vrmloutline(d);
  if (x.o.textures && x.o.edgetextures) vrmledgeimage(c);
  const zgluebody* glue = gluebodyof(x.doc, d);
  if (x.o.textures && x.o.texturemode == 2 && glue == nullptr) vrmldesignimages(c);
  x.t.line("");
  if (!x.o.vrml1 && state == 2) {
    x.t.f("DEF Design%dSwitch Switch{\n", number);
    x.t.line("choice [");
  }
  int levels = 0;
  opendesigntransform(x, d, &levels);
  if (glue != nullptr) {
    vrmlgluedbody(c, *glue);
  } else {
    if (!tree.empty()) writetree(c, tree, 0, zpt3{0, 0, 0});
    vrmlextrasurface(c);
  }
  // The design's own group closes before the Switch's choice list, the reverse of the order in
  // which they were opened.
  closelevels(x, levels);
  if (!x.o.vrml1 && state == 2) {
    x.t.line("]");
    x.t.line("}");
  }
  x.t.line("");
  // The lookup alone inserts an entry of two false values when the bodies made none, so every
  // design written has its number in the table.
  x.designmaterials[number];
}

// A rotation matrix as axis and angle.
float axisangle(const double r[3][3], double axis[3]) {
  // The matrix is turned into a quaternion (w; a, b, cz) first, by the formula whose divisor s
  // stays well away from zero. A quarter turn about z has trace 1, so s is 2.828, w and cz are
  // both 0.7071, and the angle is 2 atan2(0.7071, 0.7071) = 1.5708.
  const double tr = r[0][0] + r[1][1] + r[2][2];
  double w, a, b, cz;
  if (tr > 0) {
    const double s = std::sqrt(tr + 1.0) * 2;
    w = 0.25 * s;
    a = (r[2][1] - r[1][2]) / s;
    b = (r[0][2] - r[2][0]) / s;
    cz = (r[1][0] - r[0][1]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    // Turns near a half turn come to this and the next two cases, chosen by the largest diagonal
    // term. A half turn about x has the diagonal 1, -1, -1: s is 4, a is 1, w is 0 and the angle
    // is pi.
    const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
    w = (r[2][1] - r[1][2]) / s;
    a = 0.25 * s;
    b = (r[0][1] + r[1][0]) / s;
    cz = (r[0][2] + r[2][0]) / s;
  } else if (r[1][1] > r[2][2]) {
    const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
    w = (r[0][2] - r[2][0]) / s;
    a = (r[0][1] + r[1][0]) / s;
    b = 0.25 * s;
    cz = (r[1][2] + r[2][1]) / s;
  } else {
    const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
    w = (r[1][0] - r[0][1]) / s;
    a = (r[0][2] + r[2][0]) / s;
    b = (r[1][2] + r[2][1]) / s;
    cz = 0.25 * s;
  }
  const double l = std::sqrt(a * a + b * b + cz * cz);
  // Without a turn the axis is undefined; x with angle 0 is returned in place of a division by
  // zero.
  if (l < 1e-9) {
    axis[0] = 1, axis[1] = 0, axis[2] = 0;
    return 0.0f;
  }
  axis[0] = a / l, axis[1] = b / l, axis[2] = cz / l;
  return static_cast<float>(2.0 * std::atan2(l, w));
}

void writeviewpoint(zvrmlexport& x) {
  const z3dcamera& cam = x.view->camera;
  // The view's rows: right, the viewing direction, up (model axes).
  const float* m = cam.view.m;
  // Each row is gathered across the three columns of the matrix, three floats apart.
  auto row = [&](int r) { return zpt3{m[0 * 3 + r], m[1 * 3 + r], m[2 * 3 + r]}; };
  // The same axis change as vrmlpoint, without the scale since these are directions. Its
  // determinant is +1, so it keeps handedness and the cross product below still gives the
  // right-hand axis.
  auto map = [](zpt3 v) { return zpt3{-v.x, v.z, v.y}; };
  zpt3 fwd = map(row(1)), up = map(row(2));
  // A view matrix without usable directions falls back to looking along -z with y up, which is
  // VRML's default orientation.
  if (vec3::len(fwd) < 1e-6f || vec3::len(up) < 1e-6f) {
    fwd = {0, 0, -1};
    up = {0, 1, 0};
  }
  // A VRML camera looks along its own -z, so the z axis is the reversed viewing direction and x
  // follows as y cross z. Looking along (0, 0, -1) with y up gives the identity matrix, written as
  // orientation 1 0 0 0.
  const zpt3 zc = vec3::mul(vec3::unit(fwd, 1e-9f), -1.0f);
  const zpt3 yc = vec3::unit(up, 1e-9f);
  const zpt3 xc = vec3::cross(yc, zc);
  const double r[3][3] = {{xc.x, yc.x, zc.x}, {xc.y, yc.y, zc.y}, {xc.z, yc.z, zc.z}};
  double axis[3];
  const float a = axisangle(r, axis);
  x.t.line("DEF VIEWPOINT Viewpoint {");
  const float s = x.scale;
  x.t.f("position %6.4f %6.4f %6.4f\n", -cam.eye[0] * s, cam.eye[2] * s, cam.eye[1] * s);
  if (std::fabs(a) < 1e-6f)
    x.t.line("orientation 1 0 0 0");
  else
    x.t.f("orientation %5.3f %5.3f %5.3f %5.3f\n", axis[0], axis[1], axis[2], a);
  x.t.f("fieldOfView %6.4f\n", x.fov);
  x.t.line("}");
}

// The picture the 3D view shows behind the model, when it shows one.
zimageitem* backgroundpicture(zdoc_tag* doc) {
  if (doc->foldmodel == nullptr || doc->foldmodel->backgroundflag == 0 || doc->rootsection == nullptr) return nullptr;
  zitemtree* sec = findsubsection(doc->rootsection, "BACKGRD");
  // A model without this section or picture is an ordinary case, so whatever message the lookup
  // left is dropped.
  clearmsg();
  if (sec == nullptr) return nullptr;
  zitemtree* leaf = nullptr;
  finditembynum(sec, 400, &leaf);
  clearmsg();
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_IMAGE)
    return nullptr;
  return asimage(leaf->item);
}

// The final slash is kept because temporary names are appended directly: "/a/b/box.wrl" gives
// "/a/b/". A bare file name gives the current folder.
std::string folderof(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Creating the temporary files and renaming them needs write access to the folder itself, so that
// is what is tested.
bool writable(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

// The world to a temporary name, then every image and the world renamed
// into place; on failure every temporary file goes and nothing is left.
bool commitfiles(zvrmlexport& x, const std::string& path) {
  // The temporary file lies in the target's own folder because a rename cannot cross file systems.
  std::string temp = x.folder + ".qbvrmlXXXXXX";
  const int fd = ::mkstemp(temp.data());
  bool ok = fd >= 0;
  if (ok) {
    size_t done = 0;
    while (ok && done < x.t.s.size()) {
      // A write may take only part of the text, so the loop goes on from what was accepted.
      const ssize_t n = ::write(fd, x.t.s.data() + done, x.t.s.size() - done);
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // The bytes are flushed to disk before the rename, so that the final name does not come to
    // stand for a half-written world after a crash.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
      // mkstemp makes the file readable by its owner alone, and the umask can only be read by
      // setting it. A mask of 022 gives the world the usual mode 0644.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(temp.c_str(), 0666 & ~mask);
    }
  }
  if (ok) {
    // The world first: when it cannot take its place no image has moved.
    ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (ok) {
      for (const zvrmlexport::pending& p : x.images) ::rename(p.temp.c_str(), p.final.c_str());
      return true;
    }
  }
  if (fd >= 0) ::unlink(temp.c_str());
  for (const zvrmlexport::pending& p : x.images) ::unlink(p.temp.c_str());
  return false;
}

}  // namespace

bool vrmlfacegeometry(zvrmlexport& x, zfolddesign* design, zfoldface* face, zvrmlfacegeom* g) {
  zfacenode* node = nullptr;
  try {
    // A face whose mesh cannot be built is treated like one without a mesh: the exception ends
    // here and the caller just skips the face.
    node = makeref(x.doc, design, face, 0);
  } catch (...) {
    node = nullptr;
  }
  clearmsg();
  if (node == nullptr || node->positions == nullptr || node->mesh == nullptr) return false;
  const zfacemesh* mesh = node->mesh;
  const int n = mesh->npoints;
  const int nv = mesh->nvertices;
  // A mesh may hold its n points once for both surfaces or twice, one set per surface; any other
  // count is refused.
  if (n <= 0 || (nv != n && nv != 2 * n) || mesh->points == nullptr) return false;
  for (int k = 0; k < 3 * nv; ++k)
    if (!usable(node->positions[k])) return false;
  const zmatrix3d w = placementof(design, face);
  g->n = n;
  g->m = std::min<int>(mesh->noutlinepoints, n);
  g->points.resize(2 * static_cast<size_t>(n));
  for (int k = 0; k < 2 * n; ++k) {
    // With a single set the second half repeats the first, so points always holds 2n entries: for
    // n = 4, entry 5 is read from vertex 1.
    const int v = nv == n ? k % n : k;
    const float* p = node->positions + 3 * v;
    g->points[k] = xformpt3d({p[0], p[1], p[2]}, w);
  }
  g->flat.assign(mesh->points, mesh->points + 2 * static_cast<size_t>(n));
  g->outside.clear();
  g->inside.clear();
  if (mesh->primitives != nullptr && mesh->indices != nullptr) {
    for (int p = 0; p < mesh->nprimitives; ++p) {
      // The table alternates first index and kind, and a primitive ends where the next begins, so
      // one closing index must follow the last pair. The values 0, 0, 4, 1, 8 mean indices 0 to 3
      // of kind 0 and 4 to 7 of kind 1.
      const int first = mesh->primitives[2 * p], kind = mesh->primitives[2 * p + 1];
      const int last = mesh->primitives[2 * p + 2];
      // The board edge is written from the edge strip (the edge caps).
      if (kind != 0 && kind != 1) continue;
      if (first < 0 || last > mesh->nindices || last - first < 3) continue;
      std::vector<int32_t> poly;
      bool ok = true;
      for (int k = first; k < last; ++k) {
        int v = mesh->indices[k];
        // An index out of range drops this polygon only; the rest of the face is kept.
        if (v < 0 || v >= nv) ok = false;
        // With a shared point set, the inside polygons are moved to the second half of points, so
        // vertex 1 of 4 becomes 5 and both mesh layouts look alike to the writer.
        if (kind == 1 && nv == n) v += n;
        poly.push_back(v);
      }
      if (!ok) continue;
      (kind == 0 ? g->outside : g->inside).push_back(std::move(poly));
    }
  }
  return true;
}

bool vrmledgecapgeometry(zvrmlexport& x, zfolddesign* design, zfoldface* face, bool coordinates, zvrmledgecaps* caps) {
  // The points and coordinates are filled only at the very end and the triangles are cleared on
  // failure, so after a false result all three lists are empty.
  caps->points.clear();
  caps->triangles.clear();
  caps->coordinates.clear();
  zfacenode* node = nullptr;
  std::vector<float> positions, normals, coords;
  try {
    // The design's edge points first: the mesh's edge vertex lists and
    // segments are made for all its faces at once.
    edgept(x.doc, design);
    node = makerefnew(x.doc, design, face);
    const zfacemesh* mesh = node != nullptr ? node->mesh : nullptr;
    if (mesh == nullptr || node->positions == nullptr || mesh->nedgevertices == 0 || mesh->nsegments == 0 ||
        mesh->segments == nullptr) {
      clearmsg();
      return false;
    }
    const size_t p = mesh->nedgevertices, q = mesh->nsegments;
    // Two surfaces of p edge vertices with three floats each make 6p; the flute coordinates take
    // two floats a point, 4p; each of the q segments has two triangles, 6q indices. With p = q = 4
    // that is 24, 16 and 24.
    positions.assign(6 * p, 0.0f);
    normals.assign(6 * p, 0.0f);
    faceedgestripout(x.doc, design, face, node, positions.data(), normals.data());
    caps->triangles.assign(6 * q, 0);
    edgetrianglesat0(mesh, caps->triangles.data());
    if (coordinates) {
      coords.assign(4 * p, 0.0f);
      designedgeflutesout(x.doc, design, node, coords.data());
    }
  } catch (const zrangefault&) {
    // An edge strip the mesh cannot give leaves the face without caps.
    clearmsg();
    caps->triangles.clear();
    return false;
  }
  clearmsg();
  for (float v : positions)
    if (!usable(v)) {
      caps->triangles.clear();
      return false;
    }
  const zmatrix3d w = placementof(design, face);
  caps->points.reserve(positions.size() / 3);
  for (size_t k = 0; k + 2 < positions.size(); k += 3)
    caps->points.push_back(xformpt3d({positions[k], positions[k + 1], positions[k + 2]}, w));
  caps->coordinates = std::move(coords);
  return true;
}

int vrmltransparencyindex(const zvrmlexport& x, float value) {
  for (size_t k = 0; k < x.transparencies.size(); ++k)
    if (std::fabs(x.transparencies[k] - value) < 0.1f) return static_cast<int>(k);
  // A value that is not listed falls back to index 0, the first transparency noted.
  return 0;
}

int vrmlkeeptransparency(zvrmlexport& x, float value) {
  for (size_t k = 0; k < x.transparencies.size(); ++k)
    if (std::fabs(x.transparencies[k] - value) < 0.1f) return static_cast<int>(k);
  // New values go to the end, so indices already handed out stay valid. With 0 and 30 listed,
  // 30.05 returns 1 and 50 is added as index 2.
  x.transparencies.push_back(value);
  return static_cast<int>(x.transparencies.size()) - 1;
}

// Checks the target, readies the model (output mode, strips, thickened boards), gathers the
// animation and extents, writes the text into x.t, puts the model back and commits the files.
// Returns 1 when the world took its final name, otherwise 0. The order of the preparations
// matters, since each works on what the one before left.
int ioutputvrml_impl(const char* path, int vrml1, int texturemode, int resolution, int textures, int units,
                     int modevalue, int edgetextures, int zoom, int animation, int nobackground, int red, int green,
                     int blue, float renderoption) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (path == nullptr || path[0] == '\0' || doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return 0;
  zvrmlexport x;
  x.doc = doc;
  x.view = view;
  x.state = doc->foldmodel;
  zvrmloptions& o = x.o;
  o.vrml1 = vrml1;
  o.texturemode = texturemode == 2 ? 2 : 1;
  o.resolution = resolution;
  o.textures = textures;
  o.units = units;
  o.modevalue = modevalue;
  o.edgetextures = edgetextures;
  o.zoom = static_cast<float>(zoom);
  o.animation = animation >= 1 && animation <= 3 ? animation : 0;
  o.nobackground = nobackground;
  o.red = std::clamp(red, 0, 255);
  o.green = std::clamp(green, 0, 255);
  o.blue = std::clamp(blue, 0, 255);
  o.renderoption = renderoption;
  // From here on the code reads the options and not the parameters, so these overrides hold for
  // the whole export.
  if (vrml1 != 0) {
    o.units = 1;
    o.textures = 0;
    o.animation = 0;
    o.edgetextures = 0;
    o.nobackground = 1;
    o.modevalue = std::min(o.modevalue, 1);
  }
  // The lowest resolution lifts the renderer's pixel limit for the export;
  // however the export ends, the limit is back at its usual value.
  struct pixellimitreset {
    ~pixellimitreset() { gwork->imagepixellimit = kImagePixelLimit; }
  } limitreset;
  if (o.resolution == 1) gwork->imagepixellimit = 0;
  const std::string target = qb::tosyspath(qb::normalisepath(path));
  x.folder = folderof(target);
  // Tested before the model is touched; at this point only the pixel limit may have changed, and
  // its guard puts that back.
  if (!writable(x.folder)) return 0;
  x.base = withoutext(target, ".wrl");
  std::string title = withoutext(vrmlbasename(doc->docfilename), ".q3d");
  // A quote or backslash would end or escape the VRML string the title is written in: My"Box
  // becomes My_Box.
  for (char& ch : title)
    if (ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) ch = '_';

  // Camera: the field of view narrowed by the zoom.
  z3dcamera& cam = view->camera;
  if (cam.perspective != 0 && cam.distance <= 0) setperspective(doc, view, 1, 0.5f);
  float angle = cam.viewangleinuse > 0 ? cam.viewangleinuse : cam.viewangle;
  // Put as a negation so that NaN fails the test too and takes the default angle.
  if (!(angle > 0 && angle < 3.1f)) angle = 0.7853982f;
  x.tanhalf = std::tan(angle * 0.5f);
  // The zoom divides the tangent, not the angle, so the picture grows in exact proportion. The
  // default angle has a half tangent of 0.4142; at 200 percent that becomes 0.2071 and the field
  // of view 0.4084.
  if (o.zoom > 0) x.tanhalf = x.tanhalf * 100.0f / o.zoom;
  x.fov = 2.0f * std::atan(x.tanhalf);

  int records = 0;
  const int framecount = getanimframes(doc, &records);
  // Going through the frames would throw away edits that are not a frame
  // yet: with such edits the world shows the model as it stands, unanimated.
  if (x.state->pending != nullptr) o.animation = 0;
  // An animated world is written with the export's own crease profiles: the
  // faces are built again under the output mode, and again after it, however
  // the export ends.
  struct outputmodereset {
    zdoc_tag* doc = nullptr;
    ~outputmodereset() {
      // A null document means the mode was never switched and there is nothing to undo.
      if (doc == nullptr) return;
      vrmloutputmode = 0;
      for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
    }
  } modereset;
  if (o.animation != 0 && framecount > 0) {
    vrmloutputmode = 2;
    modereset.doc = doc;
    for (zfolddesign* d = x.state->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
  }
  // Faces that bend as the animation runs are written as flat strips
  // turning about folds: copies cut so stand in for their designs while the
  // world is written.
  struct stripreset {
    zdoc_tag* doc = nullptr;
    zstripexport record;
    ~stripreset() {
      // Guards are destroyed in reverse order of declaration, so the original designs are back
      // before modereset releases the faces; it then reaches the restored designs and not the
      // strip copies.
      if (doc == nullptr) return;
      restorestripexport(doc, &record);
      // The designs left are shown at their own angles again.
      rebuildmarkedmeshes(doc);
    }
  } strips;
  if (o.animation != 0 && framecount > 1) {
    strips.doc = doc;
    preparestripexport(doc, &strips.record);
    clearmsg();
  }
  // Collected only after the strip preparation, so that copies standing in for designs are the
  // ones written. The place in this list plus one is the design's number throughout the world.
  std::vector<zfolddesign*> designs;
  for (zfolddesign* d = x.state->designlist; d != nullptr; d = d->next) designs.push_back(d);
  std::vector<std::vector<zvrmltreenode>> trees;
  for (zfolddesign* d : designs) trees.push_back(foldtree(d));
  // Boards too thin to show an edge are written a little thicker, as the
  // view draws them; a cross section's own saved thicknesses wait aside.
  const int thickshown = x.state->thickflag;
  std::vector<std::pair<zfolddesign*, float>> sectionthickened;
  // With the saved list set aside, whatever csecthickened holds after the next call was thickened
  // for this export, and the test below relies on that.
  sectionthickened.swap(x.state->csecthickened);
  thickenthindesigns(doc, 1, true);
  const bool thickened = !x.state->csecthickened.empty();
  // One frame or none has nothing to animate, and if the gathering fails the world is written as a
  // still one.
  if (o.animation != 0 && (framecount <= 1 || !vrmlgatheranimation(x, trees))) o.animation = 0;

  // Extents: of all designs in 3D and of every face's flat extent.
  float box[6];
  initbox3d(box);
  float flatside = 0;
  for (size_t i = 0; i < designs.size(); ++i)
    for (const zvrmltreenode& n : trees[i]) {
      zvrmlfacegeom g;
      if (!vrmlfacegeometry(x, designs[i], n.face, &g)) continue;
      for (const zpt3& p : g.points) extendbox3d(p, box);
      float fx0 = 1e30f, fx1 = -1e30f, fy0 = 1e30f, fy1 = -1e30f;
      for (int k = 0; k < g.n; ++k) {
        fx0 = std::min(fx0, g.flat[2 * k]), fx1 = std::max(fx1, g.flat[2 * k]);
        fy0 = std::min(fy0, g.flat[2 * k + 1]), fy1 = std::max(fy1, g.flat[2 * k + 1]);
      }
      flatside = std::max({flatside, fx1 - fx0, fy1 - fy0});
    }
  // A box still inside out has taken no point, so the extent of a model without usable faces
  // becomes zero.
  if (box[0] > box[3]) std::fill(box, box + 6, 0.0f);
  std::copy(box, box + 6, x.extent);
  const float largest = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  // For a largest side of 1000 and a flat side of 400 this gives 450; the floor of 1 keeps the
  // size above zero for an empty model.
  x.refsize = std::max({0.45f * largest, flatside, 1.0f});

  // Transparencies of designs for the see-through button.
  for (zfolddesign* d : designs) {
    const float v = d->transparency;
    bool known = false;
    // The tolerance is that of vrmltransparencyindex, so every design's value is found again when
    // it is looked up.
    for (float k : x.transparencies) known = known || std::fabs(k - v) < 0.1f;
    if (!known) x.transparencies.push_back(v);
  }

  const zvrmlunit unit = vrmlunit(o.units);
  // Must be set before the viewpoint and bodies are written, since they multiply by it; the extent
  // and refsize above stay in model units.
  x.scale = unit.scale;
  vrmltext& t = x.t;
  t.s.reserve(1 << 16);
  if (o.vrml1) {
    t.line("#VRML V1.0 ascii");
    t.line("");
    t.line("Separator {");
  } else {
    t.line("#VRML V2.0 utf8");
    if (!o.nobackground) {
      t.line("Background {");
      t.f("skyColor %4.2f %4.2f %4.2f\n", o.red / 255.0, o.green / 255.0, o.blue / 255.0);
      t.line("}");
    }
    writeviewpoint(x);
    t.line("NavigationInfo {");
    t.line("type \"EXAMINE\"");
    t.line("}");
    t.line("");
    t.line("WorldInfo {");
    t.f("title \"%s\"\n", title.c_str());
    t.line("info [ \"3D output created by PlenorCAD\"");
    t.f("\"units %s\"\n", unit.name);
    t.f("\"%s\"\n", kMakerAddress);
    t.line("]");
    t.line("}");
    if (zimageitem* bg = backgroundpicture(doc)) {
      x.bgname = x.base + "bg.jpg";
      x.bgaspect = vrmlbgimage(x, bg, x.bgname);
    }
    // The sensor is defined under the same condition as the ROUTE lines near the end, which name
    // it and the toolbar; a ROUTE may only name nodes already defined.
    if (o.animation == 3 || x.bgaspect > 0) {
      vrmltoolbar(x, o.animation == 3, x.bgaspect > 0);
      t.line("DEF CPSensor ProximitySensor {");
      t.line("  center\t0 0 0");
      // A proximity sensor reports only while the viewer is inside its box, so the box is made
      // very large to keep the toolbar following the camera.
      t.line("  size 20000 20000 20000");
      t.line("}");
    }
    t.line("");
    t.line("Transform {");
    t.line("scale 1 1 1");
    t.line("");
    t.line("children [");
  }
  for (size_t i = 0; i < designs.size(); ++i) writedesign(x, designs[i], static_cast<int>(i) + 1, trees[i]);
  if (o.vrml1) {
    t.line("}");
  } else {
    t.line("]");
    t.line("}");
    if (o.animation == 3) vrmltimerscript(x);
    if (o.animation == 3 || x.bgaspect > 0) {
      t.line("ROUTE CPSensor.position_changed TO Toolbar.set_translation");
      t.line("ROUTE CPSensor.orientation_changed TO Toolbar.set_rotation");
    }
    if (o.animation != 0 && (!x.animfolds.empty() || !x.animdesigns.empty())) {
      bool switches = false;
      // One design with changing visibility is enough to need the switch script, which is written
      // once for the world.
      for (const auto& [d, a] : x.designanim) switches = switches || a.visibilitychanges;
      if (switches) vrmlswitchscript(x);
      vrmlanimation(x);
    }
  }
  // Back to the frame that was current.
  if (o.animation != 0 && records > 0) {
    gotoframe(doc, records);
    clearmsg();
  }
  restorethindesigns(doc);
  // What was built for the thickened boards is stale once they are thin again.
  if (thickened)
    for (zfolddesign* d = x.state->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
  if (thickshown == 0) thickenthindesigns(doc, 0, false);
  // The set-aside list returns only after restorethindesigns has dealt with the boards thickened
  // for the export, so the two lists never mix.
  x.state->csecthickened.swap(sectionthickened);
  // The text is complete by now, so success or failure of the files has no bearing on the model;
  // the guards undo the strips, output mode and pixel limit after this call.
  return commitfiles(x, target) ? 1 : 0;
}
