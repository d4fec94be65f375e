// One probe of each part of the fold model, written as a line per probe
// ("name<TAB>values", six decimals) for a reader to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/fold/camera3d.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/pointtree.h"
#include "core/fold/segmentcounts.h"
#include "core/fold/triangulate.h"
#include "foldfixture.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
// The default is a relative path, so the output lands below whatever directory the test is run
// from unless the build defines its own.
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

constexpr float kPi = 3.14159265f;

// Values are separated by single spaces and the text ends in a newline. A negative zero keeps its
// sign here and prints as "-0.000000".
std::string line(const char* name, const std::vector<double>& values) {
  std::string s = name;
  s += '\t';
  for (size_t i = 0; i < values.size(); ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "%s%.6f", i == 0 ? "" : " ", values[i]);
    s += b;
  }
  return s + "\n";
}

// Takes x and y interleaved and returns the triangle count and the summed area. Each area is half
// the absolute cross product of two edges, so winding does not matter and overlapping triangles
// would add up instead of cancelling. The index array from splitpa is released with free.
std::vector<double> triangles(const std::vector<float>& p) {
  int32_t n = 0;
  int32_t* t = splitpa(p.data(), static_cast<int32_t>(p.size() / 2), 0, &n);
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t* q = t + 3 * i;
    auto x = [&](int k) { return static_cast<double>(p[2 * q[k]]); };
    auto y = [&](int k) { return static_cast<double>(p[2 * q[k] + 1]); };
    area += std::fabs((x(1) - x(0)) * (y(2) - y(0)) - (y(1) - y(0)) * (x(2) - x(0))) / 2;
  }
  std::free(t);
  return {static_cast<double>(n), area};
}

// The end points are those of a quarter turn whatever the sweep, so only pi / 2 agrees with them.
// The caller owns the item.
zitem* arc(float r, float sweep) {
  zlineitem* l = newlinexy(r, 0, 0, r);
  l->geom.radius = r;
  l->geom.centrex = l->geom.centrey = 0;
  l->geom.sweep = sweep;
  l->geom.length = r * sweep;
  return l;
}

using FoldModelShowcase = FoldDocTest;

TEST_F(FoldModelShowcase, WritesOneLinePerProbe) {
  std::string out;
  const z3dstate* s = state();
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  out += line("lights", {s->lightazimuth[0] * kDegrees, s->lightazimuth[1] * kDegrees, s->lightazimuth[2] * kDegrees, static_cast<double>(s->lightcolour[0]),
                         static_cast<double>(s->lightcolour[1]), static_cast<double>(s->lightcolour[2])});
  // All six extents are set before the distance is taken, so nothing left by the setup enters the
  // ratios.
  state()->sceneextent[3] = 30;
  state()->sceneextent[4] = 40;
  for (int i = 0; i < 3; ++i) state()->sceneextent[i] = 0;
  state()->sceneextent[5] = 0;
  const double d = scenedistance(doc_);
  std::vector<double> ratios;
  for (float r : {0.0f, 0.5f, 1.0f}) {
    z3dcamera c{};
    setperspective3d(doc_, &c, 1, r);
    ratios.push_back(c.distance / d);
  }
  out += line("perspective", ratios);
  std::vector<double> tri = triangles({0, 0, 10, 0, 10, 10, 0, 10});
  // The square stands on a corner with the hole turned the same way, the
  // cut-in running from the square's right corner to the hole's.
  const float h = 10.0f / std::sqrt(2.0f), c = 4.0f / std::sqrt(2.0f);
  // Ten points: the corner (h, 0) and the hole's (c, 0) each appear twice, since the cut is walked
  // in and back out. The hole runs clockwise against the counter-clockwise square. Ten points give
  // 8 triangles, with area 100 - 16 = 84.
  const std::vector<double> hole = triangles({0, -h, h, 0, c, 0, 0, -c, -c, 0, 0, c, c, 0, h, 0, 0, h, -h, 0});
  tri.insert(tri.end(), hole.begin(), hole.end());
  out += line("triangles", tri);
  float pts[8] = {0, 0};
  zpointtree t;
  initpointtree(pts, 1, 4, &t);
  // The first point is about 0.0057 from the origin and is found, the second only 0.005 away and
  // is not. The match is therefore made per axis, with 0.005 itself outside.
  const float a[2] = {0.004f, 0.004f}, b[2] = {0.005f, 0.0f};
  out += line("weld", {lookuppoint(&t, a) >= 0 ? 1.0 : 0.0, lookuppoint(&t, b) >= 0 ? 1.0 : 0.0});
  freepointtree(&t);
  zcreaseprofile p{};
  int k = 0;
  float u = 0;
  tableprofile(true, 45.5f, &p, &k, &u);
  zfolddesign* fluted = newfolddesign();
  fluted->reals3[1] = 4.0f;
  fluted->fluteflag = 1;
  zfolddesign* solid = newfolddesign();
  solid->reals3[1] = 0.5f;
  out += line("crease", {u, 1.0 - u, creaseinset(fluted), creaseinset(solid)});
  freefolddesign(fluted);
  freefolddesign(solid);
  // The squares share the edge from (0, 0) to (10, 0), which is the fold line. After a quarter
  // turn the second face's point (0, 1) lands at (0, 0, -1).
  zfolddesign* des = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10)});
  zfold* f = fold(des, des->facelist, des->facelist->next, 0, 0, 10, 0, kPi / 2);
  calcft(doc_, des, f, true);
  const zpt3 image = xformflatpt(0, 1, des->facelist->next->facetransform);
  // Adding 0.0 turns a negative zero into a positive one, which the exact text check below needs.
  out += line("calcft", {image.x + 0.0, image.y + 0.0, image.z + 0.0});
  zitem* tiny = arc(0.1f, kPi);
  zitem* quarter = arc(10, kPi / 2);
  zitem* half = arc(100, kPi);
  zitem* bez = nullptr;
  allocitem(&bez, ITEM_BEZIER);
  zbezieritem* z = asbezier(bez);
  z->next = nullptr;
  z->p[0] = {0, 0};
  z->p[1] = {3, 0};
  z->p[2] = {7, 0};
  z->p[3] = {10, 0};
  zitem* straight = newlinexy(0, 0, 10, 0);
  // The head pointer is passed by value and stays the first piece. Length 10 with a limit of 4
  // gives three items.
  splitlonglines(straight, 4.0f);
  out += line("segments", {static_cast<double>(arcsegcount(true, tiny, 0.5f)),
                           static_cast<double>(calcnsegments(0.5f, quarter)),
                           static_cast<double>(arcsegcount(true, half, 0.5f)),
                           static_cast<double>(calcnsegments(0.5f, bez)), static_cast<double>(countlist(straight))});
  // The loop clears only its own copy of each pointer, so the five names must not be used
  // afterwards.
  for (zitem* i : {tiny, quarter, half, bez, straight}) idelitemlist_impl(&i);
  state()->thickflag = 0;
  zfolddesign* flat = design({foldtest::square(0, 0, 10)});
  makeref(doc_, flat, flat->facelist, 0);
  // The second value is one more than nprimitives, so the expected 5 means 4.
  out += line("mesh", {static_cast<double>(flat->facelist->mesh->nindices),
                       static_cast<double>(flat->facelist->mesh->nprimitives + 1)});
  releasemasterdisplay(doc_, flat);
  // Earlier designs may still hold faces, so the count is compared with itself and not with zero.
  const int32_t before = livefoldfaces();
  std::vector<zfoldface*> faces;
  for (int i = 0; i < 1000; ++i) faces.push_back(newfoldface());
  for (zfoldface* face : faces) freefoldface(face);
  out += line("pools", {static_cast<double>(before), static_cast<double>(livefoldfaces())});

  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  // Written before the text checks, so a failed expectation still leaves the file to read.
  FILE* file = std::fopen((dir / "model.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(out.c_str(), file);
  std::fclose(file);
  EXPECT_NE(out.find("weld\t1.000000 0.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("triangles\t2.000000 100.000000 8.000000 84.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("segments\t1.000000 8.000000 115.000000 2.000000 3.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("mesh\t12.000000 5.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("calcft\t0.000000 0.000000 -1.000000\n"), std::string::npos) << out;
  EXPECT_EQ(before, livefoldfaces());
}

}  // namespace
