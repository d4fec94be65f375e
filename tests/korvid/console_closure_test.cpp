// A lock-bottom carton drawn and saved by the korvid console with its closure
// stored among its variables: turned into 3D, the closure is set up again on
// the rebuilt faces, its panels split into flexing flaps across seam folds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "../core/fold/foldfixture.h"
#include "core/fold/closureflaps.h"
#include "core/fold/closurepanels.h"
#include "core/fold/convertto3d.h"
#include "core/fold/tempdesigns.h"
#include "core/model/view.h"

namespace {

namespace fs = std::filesystem;

using path = std::vector<std::pair<float, float>>;

// Four body panels (100, 40, 100, 40 wide) creased to one another, and
// below them the four closure panels of a lock bottom hinged on them: the
// hook panel, a narrow one, the trapezoid, the other narrow one.
std::string lockbottom(const std::string& closure) {
  const std::vector<path> cuts = {
      {{0, 100}, {0, 0}, {0, -30}, {20, -30}, {20, -20}, {80, -20}, {80, -30}, {100, -30}, {100, 0}},
      {{100, 0}, {120, -20}, {130, -28}, {140, -20}, {140, 0}},
      {{140, 0}, {160, -20}, {160, -30}, {220, -30}, {220, -20}, {240, 0}},
      {{240, 0}, {240, -20}, {250, -28}, {260, -20}, {280, 0}},
      {{280, 0}, {280, 100}, {0, 100}},
  };
  const std::vector<std::array<float, 4>> creases = {
      {100, 0, 100, 100}, {140, 0, 140, 100}, {240, 0, 240, 100}, {0, 0, 100, 0},
      {100, 0, 140, 0},   {140, 0, 240, 0},   {240, 0, 280, 0},
  };
  std::ostringstream o;
  o << "SET CAL = 0.5\n";
  for (const path& p : cuts)
    for (size_t i = 0; i + 1 < p.size(); ++i)
      o << "FROM " << p[i].first << ',' << p[i].second << " TO " << p[i + 1].first << ',' << p[i + 1].second << '\n';
  for (const auto& c : creases) o << "FROM " << c[0] << ',' << c[1] << " TO " << c[2] << ',' << c[3] << " TYPE 2\n";
  if (!closure.empty()) o << "DEFINE FOLDA.\nDEFINE FOLDA.CLOS$\nSET FOLDA.CLOS$ = \"" << closure << "\"\n";
  return o.str();
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ConsoleClosure : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("korvidclosure_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    FoldDocTest::TearDown();
  }
  std::string save(const std::string& name, const std::string& commands) {
    std::ofstream(dir_ / "draw.cmd") << commands;
    const fs::path file = dir_ / name;
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            file.string() + "' draw.cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir_ / "err") << slurp(dir_ / "out");
    return file.string();
  }
  fs::path dir_;
};

// The flat file turned into 3D in a document of its own; the caller's
// context comes back after.
struct converted {
  zview_tag view{};
  zdoc_tag* flat = nullptr;
  zdoc_tag* doc3d = nullptr;
  int result = -1;
  zfolddesign* design() const {
    return doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->designlist : nullptr;
  }
};

void convert(const std::string& file, converted* c) {
  iinitview_impl(&c->view);
  c->flat = opendesigndoc(&c->view, file.c_str(), nullptr);
  if (c->flat != nullptr) c->doc3d = convertto3d(c->flat, &c->view, 1, 0, &c->result);
}

void release(converted* c, zdoc_tag* doc, z3dstate* state) {
  setcurdoc(doc);
  setcurview(nullptr);
  setcur3dstate(state);
  for (zdoc_tag* d : {c->doc3d, c->flat}) {
    if (d == nullptr) continue;
    destroydoc(d);
    std::free(d);
  }
  freeview(&c->view);
}

int count(const zfolddesign* d, bool (*pick)(const zfold*)) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (pick(f)) ++n;
  return n;
}

zfold* hingeat(zfolddesign* d, float x0, float x1) {
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (std::fabs(f->start[1]) < 0.01f && std::fabs(f->end[1]) < 0.01f &&
        std::fabs(std::min(f->start[0], f->end[0]) - x0) < 0.01f && std::fabs(std::max(f->start[0], f->end[0]) - x1) < 0.01f)
      return f;
  return nullptr;
}

TEST_F(ConsoleClosure, AStoredLockBottomIsSetUpAgainOnTheConvertedDesign) {
  // Without a stored closure the panels stay whole and flat.
  converted plain;
  convert(save("PLAIN.QRD", lockbottom("")), &plain);
  ASSERT_EQ(plain.result, kTo3dDone);
  zfolddesign* p = plain.design();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(count(p, [](const zfold*) { return true; }), 7);
  for (const zfoldface* f = p->facelist; f != nullptr; f = f->next) EXPECT_FALSE(faceflexed(f));
  release(&plain, doc_, state());

  // The hinges carry the numbers 4 (hook panel), 5 and 7 (the narrow
  // panels) and 6 (trapezoid): the closure names them largest panel first.
  converted lock;
  convert(save("LOCK.QRD", lockbottom("4: 6: 5: 7")), &lock);
  ASSERT_EQ(lock.result, kTo3dDone);
  zfolddesign* d = lock.design();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->closure, nullptr);  // the text was consumed
  // The trapezoid and the two narrow panels are split across seam folds.
  EXPECT_EQ(count(d, [](const zfold*) { return true; }), 10);
  EXPECT_EQ(count(d, isclosurefold), 3);
  int faces = 0, flexed = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++faces;
    if (!faceflexed(f)) continue;
    ++flexed;
    // Caliper 0.5: the trapezoid curls one way, the narrow flaps both ways.
    const float* r = f->bendrecord;
    const bool trapezoid = r[kFlexStart] < 0.0f;
    const float want[5] = {2.625f, 5.25f, trapezoid ? -3.0834150f : 2.8507047f, trapezoid ? 2.9088821f : -2.8507047f,
                           3.1415927f};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[k], want[k], 1e-5f) << k;
  }
  EXPECT_EQ(faces, 11);
  EXPECT_EQ(flexed, 3);
  struct hinge {
    float x0, x1, fvalue, svalue;
  } hinges[] = {{0, 100, -0.4f, 0.4f}, {140, 240, 0.5f, -0.5f}, {100, 140, -0.1f, 0.1f}, {240, 280, -0.1f, 0.1f}};
  for (const hinge& h : hinges) {
    const zfold* f = hingeat(d, h.x0, h.x1);
    ASSERT_NE(f, nullptr) << h.x0;
    EXPECT_FLOAT_EQ(f->angle2, h.fvalue) << h.x0;
    EXPECT_FLOAT_EQ(f->value3, h.svalue) << h.x0;
  }
  EXPECT_FLOAT_EQ(hingeat(d, 140, 240)->angle, 1.5707964f);
  release(&lock, doc_, state());
}

}  // namespace
