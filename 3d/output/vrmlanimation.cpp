// The fold animation of a VRML world: the poses of the frames as
// interpolators driven by a time sensor, the visibility switches, and for
// the user-driven animation its timer script and six-button toolbar.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "3d/output/vrmlwriter.h"
#include "3d/render/exportkeys.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldservices.h"
#include "core/fold/gluebody.h"
#include "core/lang/message.h"
#include "core/model/view.h"

namespace {

constexpr float kHalfTurn = 3.1415827f;

// Rotation of a placement as a unit axis and an angle in [0, pi].
float rotationof(const zmatrix3d& m, zpt3* axis) {
  const double r00 = m.m[0], r10 = m.m[1], r20 = m.m[2], r01 = m.m[3], r11 = m.m[4], r21 = m.m[5], r02 = m.m[6],
               r12 = m.m[7], r22 = m.m[8];
  const double c = std::clamp((r00 + r11 + r22 - 1.0) * 0.5, -1.0, 1.0);
  const double angle = std::acos(c);
  double a = r21 - r12, b = r02 - r20, e = r10 - r01;
  double l = std::sqrt(a * a + b * b + e * e);
  if (l < 1e-7 && angle > 1.0) {
    // Half a turn: the axis from the symmetric part.
    a = std::sqrt(std::max(0.0, (r00 + 1) * 0.5));
    b = std::sqrt(std::max(0.0, (r11 + 1) * 0.5));
    e = std::sqrt(std::max(0.0, (r22 + 1) * 0.5));
    if (a >= b && a >= e) {
      b = r01 >= 0 ? b : -b;
      e = r02 >= 0 ? e : -e;
    } else if (b >= e) {
      a = r01 >= 0 ? a : -a;
      e = r12 >= 0 ? e : -e;
    } else {
      a = r02 >= 0 ? a : -a;
      b = r12 >= 0 ? b : -b;
    }
    l = std::sqrt(a * a + b * b + e * e);
  }
  if (l < 1e-9) {
    *axis = {1, 0, 0};
    return 0.0f;
  }
  *axis = {static_cast<float>(a / l), static_cast<float>(b / l), static_cast<float>(e / l)};
  return static_cast<float>(angle);
}

float wrapangle(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a <= -3.14159265f) a += 6.2831853f;
  return a;
}

zmatrix3d placementof(const zmatrix3d& face, const zmatrix3d& design) { return followedby(face, design); }

const char* timername(const zvrmlexport& x) { return x.o.animation == 3 ? "AnimationTimer" : "FoldRotateTime"; }

// The key values after the computed keys: mirrored in mode 2, else the last once more.
template <class Put>
void tailvalues(const zvrmlexport& x, int count, Put put) {
  if (x.o.animation == 2) {
    for (int k = count - 1; k >= 0; --k) put(k);
  } else if (count > 0) {
    put(count - 1);
  }
}

void quad(vrmltext& t, const char* appearance, float x0, float y0, float x1, float y1, float z) {
  t.line("    Shape {");
  t.f("    %s\n", appearance);
  t.line("    geometry IndexedFaceSet {");
  t.line("    solid FALSE");
  t.f("    coord Coordinate { point [ %.5f %.5f %.5f, %.5f %.5f %.5f, %.5f %.5f %.5f, %.5f %.5f %.5f ] }\n", x0, y0,
      z, x1, y0, z, x1, y1, z, x0, y1, z);
  t.line("    coordIndex [ 0, 1, 2, 3, -1 ]");
  t.line("    }");
  t.line("    }");
}

void triangle(vrmltext& t, const char* appearance, const float p[3][2], float z) {
  t.line("    Shape {");
  t.f("    %s\n", appearance);
  t.line("    geometry IndexedFaceSet {");
  t.line("    solid FALSE");
  t.f("    coord Coordinate { point [ %.5f %.5f %.5f, %.5f %.5f %.5f, %.5f %.5f %.5f ] }\n", p[0][0], p[0][1], z,
      p[1][0], p[1][1], z, p[2][0], p[2][1], z);
  t.line("    coordIndex [ 0, 1, 2, -1 ]");
  t.line("    }");
  t.line("    }");
}

// A design's placements and key frames from the export frames: the
// frames where its motion starts, ends or changes, each at the time its
// frame stands. A design standing still between two frames gets no key
// inside the stretch, so its interpolator holds it there. Designs whose
// place the frames do not hold as the world draws them (a fold tree
// without a base face) keep the placements the frames were drawn with.
const z3dchangedesign* poseof(const z3dchange* frame, const zfolddesign* d) {
  for (const z3dchangedesign* p = frame != nullptr ? frame->designs : nullptr; p != nullptr; p = p->next)
    if (p->design == d) return p;
  return nullptr;
}

void designkeys(const zfolddesign* d, bool tree, const std::vector<const z3dchange*>& frames, float span,
                zvrmldesignanim* da) {
  if (tree != (d->basefacep != nullptr) || !(span > 0) || frames.size() != da->placements.size()) return;
  const std::vector<zmotionsegment> segments = motionsegments(frames, d, false);
  if (segments.size() + 1 != frames.size()) return;
  // The world carries a base face's placement through the design's own
  // transform; a placed model's placement is the design's transform.
  std::vector<zmatrix3d> placed;
  zmatrix3d p = da->placements[0];
  if (const z3dchangedesign* pose = poseof(frames[0], d); pose != nullptr)
    p = tree ? placementof(pose->placement, d->transform) : pose->placement;
  placed.push_back(p);
  for (const zmotionsegment& seg : segments) {
    // relative is the new placement followed by the previous one undone.
    const zmatrix3d own = tree ? followedby(p, inverse3d(d->transform)) : p;
    const zmatrix3d next = followedby(seg.relative, own);
    p = tree ? placementof(next, d->transform) : next;
    placed.push_back(p);
  }
  auto still = [](const zmatrix3d& m) {
    for (int c = 0; c < 12; ++c)
      if (std::fabs(m.m[c] - kIdentity3d.m[c]) > 1e-5f) return false;
    return true;
  };
  std::vector<int> frameskeyed{0};
  for (size_t k = 0; k < segments.size(); ++k) {
    if (still(segments[k].relative)) continue;
    if (frameskeyed.back() != static_cast<int>(k)) frameskeyed.push_back(static_cast<int>(k));
    frameskeyed.push_back(static_cast<int>(k + 1));
  }
  if (frameskeyed.back() != static_cast<int>(segments.size())) frameskeyed.push_back(static_cast<int>(segments.size()));
  // The first turn names the anchor: where its segment's anchor stood in
  // the first frame.
  for (size_t k = 0; k < segments.size(); ++k) {
    if (segments[k].rotates == 0) continue;
    const float* a = segments[k].anchornew;
    zpt3 w{a[0], a[1], a[2]};
    if (tree) w = xformpt3d(w, d->transform);
    const zpt3 c = xformpt3d(w, followedby(inverse3d(placed[k + 1]), placed[0]));
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) {
      da->anchored = true;
      da->anchor = c;
    }
    break;
  }
  da->placements = std::move(placed);
  da->keyframes = std::move(frameskeyed);
  da->keytimes.clear();
  for (int k : da->keyframes)
    da->keytimes.push_back(k == 0 ? 0.0f : segments[static_cast<size_t>(k - 1)].end / span);
}

}  // namespace

zpt3 vrmlanchoredmove(const zvrmldesignanim& a, const zmatrix3d& relative) {
  const zpt3 c = a.anchored ? a.anchor : zpt3{0, 0, 0};
  return vec3::sub(xformpt3d(c, relative), c);
}

void vrmlfoldkeys(const std::vector<float>& times, const std::vector<float>& values, std::vector<float>* keys,
                  std::vector<float>* out) {
  keys->clear();
  out->clear();
  for (size_t k = 0; k < times.size() && k < values.size(); ++k) {
    if (k > 0 && std::fabs(values[k] - values[k - 1]) >= kHalfTurn) {
      keys->push_back((times[k] + times[k - 1]) * 0.5f);
      out->push_back((values[k] + values[k - 1]) * 0.5f);
    }
    // A key repeating the one before adds nothing.
    if (!keys->empty() && keys->back() == times[k] && out->back() == values[k]) continue;
    keys->push_back(times[k]);
    out->push_back(values[k]);
  }
}

bool vrmlgatheranimation(zvrmlexport& x, const std::vector<std::vector<zvrmltreenode>>& trees) {
  zdoc_tag* doc = x.doc;
  z3dstate* s = x.state;
  if (s->curanim == nullptr) s->curanim = findanimation(doc, 0);
  z3danimation* a = s->curanim;
  if (a == nullptr || a->framecount <= 1) return false;
  if (gotoframe(doc, 1) == 0) {
    clearmsg();
    return false;
  }
  clearmsg();
  const int n = a->framecount;
  std::vector<float> durations;
  for (const z3dchange* r = a->ahead; r != nullptr && static_cast<int>(durations.size()) < n - 1; r = r->next)
    durations.push_back(std::isfinite(r->duration) && r->duration > 0 ? r->duration : 0.0f);
  while (static_cast<int>(durations.size()) < n - 1) durations.push_back(0.0f);
  float total = 0;
  for (float d : durations) total += d;
  if (total <= 0) {
    std::fill(durations.begin(), durations.end(), 1.0f);
    total = static_cast<float>(n - 1);
  }
  x.frames = n;
  x.cycle = total;
  const float span = x.o.animation == 2 ? 2 * total : total;
  x.times.assign(1, 0.0f);
  float cum = 0;
  for (float d : durations) {
    cum += d;
    x.times.push_back(cum / span);
  }
  // The poses of every frame.
  std::vector<zfolddesign*> designs;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) designs.push_back(d);
  std::vector<std::vector<zmatrix3d>> dplace(designs.size());
  std::vector<std::vector<uint8_t>> dvisible(designs.size());
  std::vector<std::vector<std::vector<zmatrix3d>>> fplace(designs.size());
  std::vector<std::vector<std::vector<float>>> fangle(designs.size());
  for (size_t i = 0; i < designs.size(); ++i) {
    fplace[i].resize(trees[i].size());
    fangle[i].resize(trees[i].size());
  }
  std::vector<float> views;
  zframeinfo* table = frametable(a);
  for (int k = 1; k <= n; ++k) {
    if (k > 1) {
      gotoframe(doc, k);
      clearmsg();
    }
    for (size_t i = 0; i < designs.size(); ++i) {
      // A design goes where its base face goes: a frame may move either.
      dplace[i].push_back(trees[i].empty() ? designs[i]->transform
                                           : placementof(trees[i][0].face->facetransform, designs[i]->transform));
      dvisible[i].push_back(designs[i]->invisible == 0 ? 1 : 0);
      for (size_t j = 0; j < trees[i].size(); ++j) {
        fplace[i][j].push_back(placementof(trees[i][j].face->facetransform, designs[i]->transform));
        fangle[i][j].push_back(trees[i][j].fold != nullptr ? trees[i][j].fold->angle : 0.0f);
      }
    }
    views.push_back(table != nullptr ? table[k].viewangle : 0.0f);
  }
  gotoframe(doc, 1);
  clearmsg();
  // The export frames, timed as the interpolators are: their visibility
  // keys change a design's Switch at the frame that shows or hides it.
  z3dchange* exportframes = buildexportframes(doc);
  clearmsg();
  std::vector<const z3dchange*> ordered = framesintimeorder(exportframes);
  if (ordered.size() != static_cast<size_t>(n)) ordered.clear();
  for (z3dchange* f = exportframes; f != nullptr; f = f->next) {
    // Newest first: the last frame (duration 0) leads.
    size_t k = ordered.size();
    while (k > 0 && ordered[k - 1] != f) --k;
    if (k > 0) f->duration = k - 1 < durations.size() ? durations[k - 1] : 0.0f;
  }
  // Designs that turn, move or change visibility, numbered in list order.
  int number = 0;
  for (size_t i = 0; i < designs.size(); ++i) {
    zvrmldesignanim da;
    da.designnumber = static_cast<int>(i) + 1;
    da.placements = dplace[i];
    da.visible = dvisible[i];
    if (!ordered.empty()) designkeys(designs[i], !trees[i].empty(), ordered, span, &da);
    const zmatrix3d inv1 = inverse3d(da.placements[0]);
    for (int k = 1; k < n; ++k) {
      const zmatrix3d m = followedby(inv1, da.placements[k]);
      zpt3 axis;
      if (rotationof(m, &axis) > 1e-4f) da.turns = true;
      const zpt3 move = vrmlanchoredmove(da, m);
      if (std::fabs(move.x) > 0.005f || std::fabs(move.y) > 0.005f || std::fabs(move.z) > 0.005f) da.moves = true;
      if (da.visible[k] != da.visible[0]) da.visibilitychanges = true;
    }
    if (da.visibilitychanges && !ordered.empty())
      visibilitykeys(ordered, 0.0f, span, designs[i], &da.visibilitytimes, &da.visibilityvalues);
    if (da.turns || da.moves || da.visibilitychanges) {
      da.number = ++number;
      x.animdesigns.push_back(designs[i]);
    }
    x.designanim[designs[i]] = da;
  }
  // Folds: the turn of the face beyond each fold relative to its parent, as
  // seen in the first frame's world. A glued body is written as one mesh
  // in its pose of the first frame, moved only with its designs: it has no
  // fold nodes to turn.
  for (size_t i = 0; i < designs.size(); ++i) {
    if (gluebodyof(x.doc, designs[i]) != nullptr) continue;
    for (size_t j = 0; j < trees[i].size(); ++j) {
      const zvrmltreenode& node = trees[i][j];
      if (node.fold == nullptr) continue;
      size_t p = 0;
      while (p < trees[i].size() && trees[i][p].face != node.parent) ++p;
      if (p == trees[i].size()) continue;
      const zmatrix3d c1inv = inverse3d(fplace[i][j][0]);
      const zmatrix3d& w1 = fplace[i][j][0];
      const zpt3 s0 = xformflatpt(node.fold->start[0], node.fold->start[1], w1);
      const zpt3 e0 = xformflatpt(node.fold->end[0], node.fold->end[1], w1);
      zpt3 dir = vec3::unit(vec3::sub(e0, s0), 1e-9f);
      if (vec3::len(dir) < 0.5f) dir = {1, 0, 0};
      std::vector<float> theta(n, 0.0f);
      for (int k = 0; k < n; ++k) {
        // The child's motion undone by its parent's, in the first frame's world.
        zmatrix3d m = followedby(c1inv, fplace[i][j][k]);
        m = followedby(m, inverse3d(fplace[i][p][k]));
        m = followedby(m, fplace[i][p][0]);
        zpt3 axis;
        const float ang = rotationof(m, &axis);
        theta[k] = vec3::dot(axis, dir) < 0 ? -ang : ang;
      }
      // The fold angle's own change keeps turns of half a turn and more.
      float sign = 0;
      for (int k = 1; k < n && sign == 0; ++k) {
        const float delta = fangle[i][j][k] - fangle[i][j][0];
        if (std::fabs(theta[k]) > 0.01f && std::fabs(theta[k]) < 3.1f && std::fabs(delta) > 0.01f)
          sign = theta[k] * delta > 0 ? 1.0f : -1.0f;
      }
      std::vector<float> values(n, 0.0f);
      bool moving = false, own = sign != 0;
      for (int k = 0; k < n; ++k) {
        const float delta = sign * (fangle[i][j][k] - fangle[i][j][0]);
        const bool explained = sign != 0 && std::fabs(wrapangle(delta - theta[k])) < 0.01f;
        values[k] = explained ? delta : theta[k];
        own = own && explained;
        if (std::fabs(values[k]) > 1e-4f) moving = true;
      }
      if (!moving) continue;
      x.animfolds.push_back(node.fold);
      x.foldnumber[node.fold] = static_cast<int>(x.animfolds.size());
      x.foldaxis[node.fold] = dir;
      // Where the fold's own angle turns its face in every frame, the keys
      // are the export frames' fold keys, relative to the first frame.
      std::vector<float> times, keyed;
      if (own && !ordered.empty() &&
          foldanglekeys(node.fold, fangle[i][j][0], ordered, span, 0.0f, &times, &keyed) > 0) {
        for (float& v : keyed) v *= sign;
        x.foldtimes[node.fold] = times;
        values = keyed;
      }
      x.foldangles[node.fold] = values;
    }
  }
  // The camera's field of view when the frames change it.
  bool fovchanges = false;
  for (float v : views) fovchanges = fovchanges || (v > 0 && std::fabs(v - views[0]) > 1e-5f);
  if (fovchanges) {
    for (float v : views) {
      float tv = v > 0 ? std::tan(v * 0.5f) : x.tanhalf;
      if (v > 0 && x.o.zoom > 0) tv = tv * 100.0f / x.o.zoom;
      x.fovs.push_back(2.0f * std::atan(tv));
    }
  }
  freechangelist(&exportframes);
  return true;
}

void vrmlswitchscript(zvrmlexport& x) {
  vrmltext& t = x.t;
  std::vector<int> numbers;
  for (const zfolddesign* d : x.animdesigns) {
    const zvrmldesignanim& a = x.designanim.at(d);
    if (a.visibilitychanges) numbers.push_back(a.designnumber);
  }
  t.line("");
  t.line("DEF SwitchFunctions Script {");
  for (int d : numbers) t.f("  eventIn SFFloat ConvertChoice%d\n", d);
  for (int d : numbers) t.f("  eventOut SFInt32 choiceval%d\n", d);
  t.line("  url \"javascript:");
  for (int d : numbers) {
    t.f("    function ConvertChoice%d(value) {\n", d);
    t.f("      if (value >= 0.0) choiceval%d = 0; else choiceval%d = -1;\n", d, d);
    t.line("    }");
  }
  t.line("  \"");
  t.line("}");
  t.line("");
}

void vrmltimerscript(zvrmlexport& x) {
  vrmltext& t = x.t;
  const int n = x.frames;
  const double T = x.cycle > 0 ? x.cycle : 1.0;
  // P_k: the time of frame k + 1 as a fraction of the cycle (step k shows it).
  std::vector<double> p;
  for (int k = 0; k <= n; ++k) p.push_back(k == 0 ? 0.0 : std::min(1.0, x.times[k - 1] * (x.o.animation == 2 ? 2.0 : 1.0)));
  const double last = p[n];
  t.line("DEF AnimationTimer Script {");
  t.line("  eventIn SFFloat TimeFraction");
  for (const char* e : {"GoStart", "GoEnd", "GoNext", "GoPrev", "SetTransparent", "Play"})
    t.f("  eventIn SFBool %s\n", e);
  t.f("  field SFInt32 AnimationStep %d\n", n);
  t.line("  field SFInt32 IsTransparent 0");
  t.line("  field SFInt32 TimerState 1");
  t.f("  field SFFloat StartFraction %7.5f\n", last);
  t.f("  field SFFloat EndFraction %7.5f\n", last);
  t.line("  field SFInt32 Done 0");
  t.line("  eventOut SFFloat fraction_changed");
  for (size_t k = 0; k < x.transparencies.size(); ++k) t.f("  eventOut SFFloat transparent%d_changed\n", static_cast<int>(k));
  t.line("  eventOut SFTime cycle_time_changed");
  t.line("  eventOut SFBool loop_changed");
  t.line("  eventOut SFBool enable_changed");
  t.line("  url \"javascript:");
  t.put("    function fractionat(k) {\n");
  for (int k = 0; k <= n; ++k) t.f("      if (k == %d) return %7.5f;\n", k, p[k]);
  t.line("      return 1;");
  t.line("    }");
  t.line("    function TimeFraction(value) {");
  t.line("      if (value >= 1) Done = 1;");
  t.line("      fraction_changed = StartFraction + value * (EndFraction - StartFraction);");
  t.line("    }");
  t.line("    function ResetTimer(value) {");
  t.line("      if (TimerState == 2) {");
  t.line("        TimerState = 0;");
  t.line("        enable_changed = false;");
  t.line("      } else if (TimerState == 0) {");
  t.line("        TimerState = 1;");
  t.line("        cycle_time_changed = 1.5;");
  t.line("        loop_changed = false;");
  t.line("        enable_changed = true;");
  t.line("        if (value == 0) {");
  t.line("          AnimationStep = 1;");
  t.line("          GoPrev(true);");
  t.line("        } else {");
  t.f("          if (value == 1) AnimationStep = 0; else AnimationStep = %d;\n", n - 1);
  t.line("          GoNext(true);");
  t.line("        }");
  t.line("      }");
  t.line("    }");
  t.line("    function GoStart(value) {");
  t.line("      AnimationStep = 0;");
  t.line("      StartFraction = 0;");
  t.line("      EndFraction = 0;");
  t.line("      ResetTimer(0);");
  t.line("    }");
  t.line("    function GoEnd(value) {");
  t.f("      AnimationStep = %d;\n", n);
  t.line("      StartFraction = 1;");
  t.line("      EndFraction = 1;");
  t.line("      ResetTimer(2);");
  t.line("    }");
  t.line("    function GoNext(value) {");
  t.line("      ResetTimer(1);");
  t.line("      Done = 0;");
  t.line("      if (value && TimerState == 1) {");
  t.line("        AnimationStep = AnimationStep + 1;");
  t.f("        if (AnimationStep > %d) {\n", n);
  t.line("          StartFraction = 1;");
  t.line("          EndFraction = 1;");
  t.f("          AnimationStep = %d;\n", n);
  t.line("        } else {");
  t.line("          StartFraction = fractionat(AnimationStep - 1);");
  t.line("          EndFraction = fractionat(AnimationStep);");
  t.line("        }");
  t.line("      }");
  t.line("    }");
  t.line("    function GoPrev(value) {");
  t.line("      ResetTimer(0);");
  t.line("      Done = 0;");
  t.line("      if (value && TimerState == 1) {");
  t.line("        AnimationStep = AnimationStep - 1;");
  t.line("        if (AnimationStep < 0) {");
  t.line("          AnimationStep = 0;");
  t.line("          StartFraction = 0;");
  t.line("          EndFraction = 0;");
  t.line("        } else {");
  t.line("          StartFraction = fractionat(AnimationStep + 1);");
  t.line("          EndFraction = fractionat(AnimationStep);");
  t.line("        }");
  t.line("      }");
  t.line("    }");
  t.line("    function SetTransparent(value) {");
  t.line("      if (value) {");
  t.line("        IsTransparent = 1 - IsTransparent;");
  t.line("        if (IsTransparent == 1) {");
  for (size_t k = 0; k < x.transparencies.size(); ++k)
    t.f("          transparent%d_changed = %5.3f;\n", static_cast<int>(k), x.transparencies[k] * 0.003 + 0.7);
  t.line("        } else {");
  for (size_t k = 0; k < x.transparencies.size(); ++k)
    t.f("          transparent%d_changed = %5.3f;\n", static_cast<int>(k), x.transparencies[k] * 0.01);
  t.line("        }");
  t.line("      }");
  t.line("    }");
  // The button's release moves the state on as its press does; only a
  // press starts the play.
  t.line("    function Play(value) {");
  t.line("      if (TimerState == 1) {");
  t.line("        if (Done == 0) {");
  t.line("          TimerState = 0;");
  t.line("          enable_changed = false;");
  t.line("        } else {");
  t.line("          TimerState = 2;");
  t.line("        }");
  t.line("      } else if (TimerState == 0) {");
  t.line("        TimerState = 2;");
  t.line("      }");
  t.line("      if (value && TimerState == 2) {");
  t.line("        StartFraction = 0;");
  t.line("        EndFraction = 1;");
  t.f("        cycle_time_changed = %7.5f;\n", T);
  t.line("        loop_changed = true;");
  t.line("        enable_changed = true;");
  t.line("      }");
  t.line("    }");
  t.line("  \"");
  t.line("}");
}

void vrmltoolbar(zvrmlexport& x, bool buttons, bool background) {
  vrmltext& t = x.t;
  const float dist = x.view->camera.distance > 0 ? x.view->camera.distance : 1000.0f;
  const float F = 2 * dist * x.scale * x.tanhalf;
  const float u = 0.01f * F;
  const float z0 = -0.25f * x.scale * dist;
  const float px0 = -0.1245f * F, py0 = -0.125f * F;
  const float pitch = 1.07f * u, margin = 0.1f * u;
  const float px1 = px0 + 6 * pitch + 2 * margin, py1 = py0 + pitch + 2 * margin;
  t.line("DEF Toolbar Transform {");
  t.line("  children [");
  if (background && x.bgaspect > 0) {
    // The picture behind the designs, at the depth of their extent's centre,
    // and a veil over it so that the model stands out.
    const float cx = (x.extent[0] + x.extent[3]) * 0.5f, cy = (x.extent[1] + x.extent[4]) * 0.5f,
                cz = (x.extent[2] + x.extent[5]) * 0.5f;
    const z3dcamera& cam = x.view->camera;
    const float dx = cx - cam.eye[0], dy = cy - cam.eye[1], dz = cz - cam.eye[2];
    float depth = std::sqrt(dx * dx + dy * dy + dz * dz) * x.scale;
    if (!(depth > 0)) depth = dist * x.scale;
    // Behind every design: past the centre by half the extent's diagonal.
    const float ex = x.extent[3] - x.extent[0], ey = x.extent[4] - x.extent[1], ez = x.extent[5] - x.extent[2];
    depth += 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez) * x.scale + 0.001f;
    const float h = 0.876f * 2 * depth * x.tanhalf, w = h * x.bgaspect;
    t.line("    Shape {");
    t.line("    appearance Appearance {");
    t.line("    material Material { diffuseColor 0.7 0.7 0.7 ambientIntensity 0.30 }");
    t.f("    texture ImageTexture { url [ \"%s\" ] }\n", vrmlbasename(x.bgname).c_str());
    t.line("    }");
    t.line("    geometry IndexedFaceSet {");
    t.line("    solid FALSE");
    t.f("    coord Coordinate { point [ %.5f %.5f %.5f, %.5f %.5f %.5f, %.5f %.5f %.5f, %.5f %.5f %.5f ] }\n",
        -w / 2, -h / 2, -depth, w / 2, -h / 2, -depth, w / 2, h / 2, -depth, -w / 2, h / 2, -depth);
    t.line("    coordIndex [ 0, 1, 2, 3, -1 ]");
    t.line("    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }");
    t.line("    }");
    t.line("    }");
    quad(t, "appearance Appearance { material Material { diffuseColor 1 1 1 transparency 0.400 } }", -w / 2,
         -h / 2, w / 2, h / 2, -depth * 0.998f);
  }
  if (buttons) {
    quad(t,
         "appearance DEF BUTTONFACE Appearance { material Material { diffuseColor 0.7 0.7 0.7 ambientIntensity "
         "0.30 } }",
         px0, py0, px1, py1, z0);
    if (!background)
      quad(t, "appearance Appearance { material Material { diffuseColor 0.7 0.0 0.0 } }", px0 - margin,
           py0 - margin, px1 + margin, py1 + margin, z0 - 0.1f * u);
    quad(t, "appearance DEF BUTTONEDGE Appearance { material Material { diffuseColor 0.4 0.4 0.4 } }",
         px0 - margin * 0.5f, py0 - margin * 0.5f, px1 + margin * 0.5f, py0, z0);
    const float zb = z0 + 0.6f * u, zs = z0 + 1.2f * u;
    for (int b = 1; b <= 6; ++b) {
      const float bx0 = px0 + margin + (b - 1) * pitch, by0 = py0 + margin;
      const float bx1 = bx0 + u, by1 = by0 + u;
      const float cx = (bx0 + bx1) * 0.5f, cy = (by0 + by1) * 0.5f, r = 0.3f * u;
      t.line("    Transform {");
      t.line("    children [");
      t.f("    DEF Button%d TouchSensor { }\n", b);
      quad(t,
           "appearance Appearance { material Material { diffuseColor 0.4 0.4 0.4 ambientIntensity 0.30 "
           "transparency 0.80 } }",
           bx0, by0, bx1, by1, zb);
      auto right = [&](float ox, const char* app) {
        const float p[3][2] = {{cx + ox - r, cy - r}, {cx + ox + r, cy}, {cx + ox - r, cy + r}};
        triangle(t, app, p, zs);
      };
      auto left = [&](float ox, const char* app) {
        const float p[3][2] = {{cx + ox + r, cy - r}, {cx + ox - r, cy}, {cx + ox + r, cy + r}};
        triangle(t, app, p, zs);
      };
      const char* black = "appearance USE BUTTONBLACK";
      switch (b) {
        case 1:
          right(0, "appearance Appearance { material Material { diffuseColor 0 0.3 0 } }");
          break;
        case 2:
          left(-0.5f * r, "appearance DEF BUTTONBLACK Appearance { material Material { diffuseColor 0 0 0 } }");
          left(0.5f * r, black);
          break;
        case 3:
          left(0, black);
          break;
        case 4:
          right(0, black);
          break;
        case 5:
          right(-0.5f * r, black);
          right(0.5f * r, black);
          break;
        default:
          quad(t, "appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }", cx - r, cy - r,
               cx + r, cy + r, zs);
          break;
      }
      t.line("    ]");
      t.line("    }");
    }
  }
  t.line("  ]");
  t.line("}");
}

void vrmlanimation(zvrmlexport& x) {
  vrmltext& t = x.t;
  const int mode = x.o.animation;
  const char* timer = timername(x);
  // Folds.
  for (const zfold* f : x.animfolds) {
    std::vector<float> keys, values;
    const auto own = x.foldtimes.find(f);
    vrmlfoldkeys(own != x.foldtimes.end() ? own->second : x.times, x.foldangles.at(f), &keys, &values);
    const zpt3 d = x.foldaxis.at(f);
    t.f("DEF FoldRotate%d OrientationInterpolator {\n", x.foldnumber.at(f));
    vrmlkeys(t, mode, keys.data(), static_cast<int>(keys.size()));
    t.line("keyValue [");
    auto put = [&](int k) { t.f(" %8.6f %8.6f %8.6f %7.5f\n", 0.0f - d.x, d.z + 0.0f, d.y + 0.0f, values[k]); };
    for (size_t k = 0; k < values.size(); ++k) put(static_cast<int>(k));
    tailvalues(x, static_cast<int>(values.size()), put);
    t.line("]");
    t.line("}");
  }
  // Designs that turn or move: their placement relative to the first frame.
  for (const zfolddesign* d : x.animdesigns) {
    const zvrmldesignanim& a = x.designanim.at(d);
    // Keyed at the frames where its motion changes, else at every frame.
    const bool keyed = !a.keyframes.empty();
    const int n = static_cast<int>(keyed ? a.keyframes.size() : a.placements.size());
    const float* times = keyed ? a.keytimes.data() : x.times.data();
    const zmatrix3d inv1 = inverse3d(a.placements[0]);
    std::vector<zmatrix3d> rel;
    for (int k = 0; k < n; ++k)
      rel.push_back(followedby(inv1, a.placements[static_cast<size_t>(keyed ? a.keyframes[static_cast<size_t>(k)] : k)]));
    if (a.turns) {
      t.f("DEF DesignRotate%dn1 OrientationInterpolator {\n", a.number);
      vrmlkeys(t, mode, times, n);
      t.line("keyValue [");
      auto put = [&](int k) {
        zpt3 axis;
        const float ang = rotationof(rel[k], &axis);
        t.f(" %8.6f %8.6f %8.6f %7.5f\n", -axis.x, axis.z, axis.y, ang);
      };
      for (int k = 0; k < n; ++k) put(k);
      tailvalues(x, n, put);
      t.line("]");
      t.line("}");
    }
    if (a.moves) {
      t.f("DEF DesignMove%dn1 PositionInterpolator {\n", a.number);
      vrmlkeys(t, mode, times, n);
      t.line("keyValue [");
      auto put = [&](int k) {
        const zpt3 move = vrmlanchoredmove(a, rel[k]);
        vrmlpoint(t, "", move.x, move.y, move.z, x.scale);
        t.put("\n");
      };
      for (int k = 0; k < n; ++k) put(k);
      tailvalues(x, n, put);
      t.line("]");
      t.line("}");
    }
  }
  // Visibility.
  for (const zfolddesign* d : x.animdesigns) {
    const zvrmldesignanim& a = x.designanim.at(d);
    if (!a.visibilitychanges) continue;
    // Without export frames, one key a frame.
    const bool keyed = !a.visibilitytimes.empty();
    const int n = static_cast<int>(keyed ? a.visibilitytimes.size() : a.visible.size());
    t.f("DEF VisibilityChange%d ScalarInterpolator {\n", a.designnumber);
    vrmlkeys(t, mode, keyed ? a.visibilitytimes.data() : x.times.data(), n);
    t.put("keyValue [");
    auto put = [&](int k) {
      const bool shown = keyed ? a.visibilityvalues[static_cast<size_t>(k)] > 0.5f : a.visible[static_cast<size_t>(k)] != 0;
      t.put(shown ? " 0" : " -1");
    };
    for (int k = 0; k < n; ++k) put(k);
    tailvalues(x, n, put);
    t.line(" ]");
    t.line("}");
  }
  // The camera's field of view.
  const bool fov = x.fovs.size() > 1;
  if (fov) {
    const int n = static_cast<int>(x.fovs.size());
    t.line("DEF FieldOfViewChange ScalarInterpolator {");
    vrmlkeys(t, mode, x.times.data(), n);
    t.put("keyValue [");
    auto put = [&](int k) { t.f(" %7.5f", x.fovs[k]); };
    for (int k = 0; k < n; ++k) put(k);
    tailvalues(x, n, put);
    t.line(" ]");
    t.line("}");
    if (mode == 3) {
      t.line("DEF ToolbarScaleChange PositionInterpolator {");
      vrmlkeys(t, 3, x.times.data(), n);
      t.line("keyValue [");
      for (int k = 0; k <= n; ++k) {
        const double v = std::tan(x.fovs[std::min(k, n - 1)] * 0.5) / x.tanhalf;
        t.f("  %7.5f %7.5f 1\n", v, v);
      }
      t.line("]");
      t.line("}");
    }
  }
  t.line("DEF FoldRotateTime TimeSensor {");
  if (mode == 3) {
    t.line("  cycleInterval 1.5");
  } else {
    t.line("  startTime 1");
    t.line("  stopTime 0");
    t.line("  loop TRUE");
    t.f("  cycleInterval %7.5f\n", mode == 2 ? 2 * x.cycle : x.cycle);
  }
  t.line("}");
  // Routes.
  if (mode == 3) {
    t.line("ROUTE Button1.isActive TO AnimationTimer.Play");
    const char* next[] = {"GoStart", "GoPrev", "GoNext", "GoEnd"};
    for (int b = 1; b <= 4; ++b) {
      t.f("ROUTE Button%d.touchTime TO FoldRotateTime.set_startTime\n", b);
      t.f("ROUTE Button%d.isActive TO AnimationTimer.%s\n", b + 1, next[b - 1]);
    }
    t.line("ROUTE Button5.touchTime TO FoldRotateTime.set_startTime");
    t.line("ROUTE Button6.isActive TO AnimationTimer.SetTransparent");
    t.line("ROUTE FoldRotateTime.fraction_changed TO AnimationTimer.TimeFraction");
    t.line("ROUTE CPSensor.enterTime TO FoldRotateTime.set_startTime");
    t.line("");
  }
  for (const zfold* f : x.animfolds) {
    const int k = x.foldnumber.at(f);
    t.f("ROUTE %s.fraction_changed TO FoldRotate%d.set_fraction\n", timer, k);
    t.f("ROUTE FoldRotate%d.value_changed TO Fold%d.rotation\n", k, k);
  }
  for (const zfolddesign* d : x.animdesigns) {
    const zvrmldesignanim& a = x.designanim.at(d);
    if (a.turns) {
      t.f("ROUTE %s.fraction_changed TO DesignRotate%dn1.set_fraction\n", timer, a.number);
      t.f("ROUTE DesignRotate%dn1.value_changed TO Design%dt1.rotation\n", a.number, a.number);
    }
    if (a.moves) {
      t.f("ROUTE %s.fraction_changed TO DesignMove%dn1.set_fraction\n", timer, a.number);
      t.f("ROUTE DesignMove%dn1.value_changed TO Design%dt1.translation\n", a.number, a.number);
    }
  }
  if (fov) {
    t.f("ROUTE %s.fraction_changed TO FieldOfViewChange.set_fraction\n", timer);
    t.line("ROUTE FieldOfViewChange.value_changed TO VIEWPOINT.fieldOfView");
    if (mode == 3) {
      t.line("ROUTE AnimationTimer.fraction_changed TO ToolbarScaleChange.set_fraction");
      t.line("ROUTE ToolbarScaleChange.value_changed TO Toolbar.set_scale");
    }
  }
  for (const zfolddesign* d : x.animdesigns) {
    const zvrmldesignanim& a = x.designanim.at(d);
    if (!a.visibilitychanges) continue;
    t.f("ROUTE %s.fraction_changed TO VisibilityChange%d.set_fraction\n", timer, a.designnumber);
    t.f("ROUTE VisibilityChange%d.value_changed TO SwitchFunctions.ConvertChoice%d\n", a.designnumber, a.designnumber);
    t.f("ROUTE SwitchFunctions.choiceval%d TO Design%dSwitch.set_whichChoice\n", a.designnumber, a.designnumber);
  }
  if (mode == 3) {
    int c = 0;
    for (zfolddesign* d = x.state->designlist; d != nullptr; d = d->next) {
      ++c;
      auto glue = x.gluematerials.find(c);
      if (glue != x.gluematerials.end() && !glue->second.empty()) {
        for (const auto& [ti, mi] : glue->second)
          t.f("ROUTE AnimationTimer.transparent%d_changed TO MAT%dM%d.set_transparency\n", ti, c, mi);
        continue;
      }
      auto m = x.designmaterials.find(c);
      if (m == x.designmaterials.end()) continue;
      const int ti = vrmltransparencyindex(x, d->transparency);
      if (m->second.first) t.f("ROUTE AnimationTimer.transparent%d_changed TO INMAT%d.set_transparency\n", ti, c);
      if (m->second.second) t.f("ROUTE AnimationTimer.transparent%d_changed TO OUTMAT%d.set_transparency\n", ti, c);
    }
    t.line("ROUTE AnimationTimer.cycle_time_changed TO FoldRotateTime.set_cycleInterval");
    t.line("ROUTE AnimationTimer.loop_changed TO FoldRotateTime.set_loop");
    t.line("ROUTE AnimationTimer.enable_changed TO FoldRotateTime.set_enabled");
  }
}
