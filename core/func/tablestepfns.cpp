// Inline tables of estimating and parametric formulas: breakpoint tables,
// two-way tables, chains of conditional modifications, step functions of
// thresholds and run speeds.
//
// All but RUNSPEED take a variable number of reals; the evaluator pushes
// their count after them. Every function removes its arguments and the count
// and leaves its result in the slot of its first argument. Values are plain
// reals: only STEPI and STEPM convert.
#include <cmath>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

// The arguments of a counted call, first argument first, and how many slots
// (count included) the call occupies. False (code set) when the count is not
// a usable number of arguments.
bool countedargs(std::vector<float>* args) {
  if (!needreals(1)) return false;
  const float c = realat(0);
  if (!(c >= 1.0f && c <= 1619.0f)) {
    setmsg("UIDMIS");
    return false;
  }
  const int n = static_cast<int>(c);
  if (!needreals(n + 1)) return false;
  args->resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) (*args)[static_cast<size_t>(i)] = realat(n - i);
  return true;
}

// Drops the arguments and the count and leaves the result in the first slot.
void counteddone(const std::vector<float>& args, float result) {
  float dummy = 0;
  popreal(&dummy);
  replacereals(static_cast<int>(args.size()) - 1, result);
}

float table(const std::vector<float>& a) {
  const int count = static_cast<int>(a.size());
  const float x = a[0];
  const int mode = count > 1 ? clampedint(a[1]) : 0;
  const int n = (count - 2) / 2;
  if (n < 1) return x;
  auto b = [&](int i) { return a[static_cast<size_t>(1 + i)]; };
  auto v = [&](int i) { return a[static_cast<size_t>(1 + n + i)]; };
  int found = 0;
  for (int i = 1; i <= n && found == 0; ++i) {
    const float bi = b(i);
    const bool hit = mode == 0 ? x <= bi : mode == 1 ? bi > x + 0.0001f : bi > x - 0.0001f;
    if (hit) found = i;
  }
  if (found == 0) return v(n);
  if (found == 1 || mode > 0) return v(found);
  const float span = b(found) - b(found - 1);
  if (span <= 0.0f) return v(found);
  return ((b(found) - x) * v(found - 1) + (x - b(found - 1)) * v(found)) / span;
}

// A table without rows or columns, or with fewer values than its
// breakpoints need, has no value to give: 0.
float table2(const std::vector<float>& a) {
  const int count = static_cast<int>(a.size());
  if (count < 5) return 0.0f;
  const float x = a[0], y = a[1];
  const int n1 = clampedint(a[3]);
  const int n2 = clampedint(a[4]);
  if (n1 <= 0 || n2 <= 0 || count - (n1 + n2 + 5) < 0) return 0.0f;
  auto r = [&](int i) { return a[static_cast<size_t>(5 + i)]; };
  auto c = [&](int i) { return a[static_cast<size_t>(5 + n1 + i)]; };
  auto value = [&](int row, int col) {
    const size_t k = static_cast<size_t>(5 + n1 + n2) + static_cast<size_t>(row * n2 + col);
    return k < a.size() ? a[k] : 0.0f;
  };
  int l = n1;
  for (int i = 0; i < n1; ++i)
    if (x <= r(i)) {
      l = i;
      break;
    }
  int m = n2;
  for (int i = 0; i < n2; ++i)
    if (y <= c(i)) {
      m = i;
      break;
    }
  int ra = 0, ro = 0;
  if (l < n1) {
    ra = l > 0 ? l - 1 : 0;
    ro = l;
  } else {
    ra = ro = n1 - 1;
  }
  int cp = 0, cm = 0;
  if (m < n2) {
    cp = m > 0 ? m - 1 : 0;
    cm = m;
  } else {
    cp = cm = n2 - 1;
  }
  float p = 0, q = 0;
  if (r(ro) - r(ra) <= 0.0f) {
    p = value(ro, cm);
    q = value(ro, cp);
  } else {
    const float f = (r(ro) - x) / (r(ro) - r(ra));
    p = value(ra, cm) * f + value(ro, cm) * (1.0f - f);
    q = value(ra, cp) * f + value(ro, cp) * (1.0f - f);
  }
  if (c(cm) - c(cp) <= 0.0f) return p;
  const float g = (c(cm) - y) / (c(cm) - c(cp));
  return (1.0f - g) * p + g * q;
}

float modify(const std::vector<float>& a) {
  float v = a[0];
  const int k = (static_cast<int>(a.size()) - 1) / 3;
  for (int t = 0; t < k; ++t) {
    const float cond = a[static_cast<size_t>(1 + 3 * t)];
    const int op = clampedint(a[static_cast<size_t>(2 + 3 * t)]);
    const float b = a[static_cast<size_t>(3 + 3 * t)];
    if (!(cond > 0.0f)) continue;
    switch (op) {
      case 0: v = v * (1.0f + b / 100.0f); break;
      case 1: v = v * (1.0f - b / 100.0f); break;
      case 2: v = v + b; break;
      case 3: v = v - b; break;
      case 4: v = v * b; break;
      case 5: if (b > 0.0f) v = v / b; break;
      case 6: if (v < b) v = b; break;
      case 7: if (v > b) v = b; break;
      default: break;
    }
  }
  return v;
}

// STEp and its kin; "UIRERR" when the thresholds do not rise.
float step(int index, const std::vector<float>& a) {
  zdoc_tag* doc = getcurdoc();
  bool convert = false;
  if (doc != nullptr) {
    if (index == FUNC_STEPI) convert = doc->unitscale <= 1.0f;
    if (index == FUNC_STEPM) convert = doc->unitscale > 1.0f;
  }
  auto conv = [&](float v) {
    if (!convert) return v;
    return index == FUNC_STEPI ? inchtomm(v) : mmtoinch(v);
  };
  const float x = a[0];
  const size_t n = a.size();
  if (n < 2) return x;
  float current = conv(a[1]);
  float previous = -1e10f;
  for (size_t i = 2; i < n; i += 2) {
    const float t = conv(a[i]);
    if (t < previous + 0.0001f) {
      setmsg("UIRERR");
      return current;
    }
    const bool found = index == FUNC_STEPUP ? t > x - 0.0001f : t > x + 0.0001f;
    if (found) break;
    previous = t;
    if (i + 1 < n) current = conv(a[i + 1]);
  }
  return current;
}

// A list that ends with a breakpoint keeps the last value past it.
float linestep(const std::vector<float>& a) {
  const float x = a[0];
  float bprev = 0, wprev = 0;
  float last = 0;
  bool first = true;
  size_t i = 1;
  for (; i + 1 < a.size(); i += 2) {
    const float val = a[i], bk = a[i + 1];
    float cand = val;
    if (!first && bk - bprev > 0.00001f) cand = wprev + (x - bprev) * (val - wprev) / (bk - bprev);
    if (x <= bk) return cand;
    first = false;
    bprev = bk;
    wprev = val;
    last = val;
  }
  if (i < a.size()) return a[i];
  return last;
}

float speedstep(const std::vector<float>& a) {
  const float length = a[0];
  double time = 0;
  float p = 0;
  for (size_t i = 1; i < a.size(); i += 2) {
    const float s = a[i];
    const bool more = i + 1 < a.size();
    const float b = more ? a[i + 1] : length;
    const bool last = !more || !(b < length);
    const float end = last ? length : b;
    if (s > 0.005f) time += static_cast<double>(end - p) / static_cast<double>(s);
    if (last) break;
    p = b;
  }
  if (time > 0.005) return static_cast<float>(static_cast<double>(length) / time);
  return 0.0f;
}

void runspeed() {
  if (!needreals(3)) return;
  const float speed = realat(2), length = realat(1), time = realat(0);
  float r = speed;
  if (time > 0.0f && length / time > 0.0f && speed > length / time) r = length / time;
  replacereals(2, r);
}

}  // namespace

void tablestepfunction(int index) {
  if (index == FUNC_RUNSPEED) return runspeed();
  std::vector<float> a;
  if (!countedargs(&a)) return;
  float r = 0;
  switch (index) {
    case FUNC_TABLE: r = table(a); break;
    case FUNC_TABLE2: r = table2(a); break;
    case FUNC_MODIFY: r = modify(a); break;
    case FUNC_STEP: case FUNC_STEPUP: case FUNC_STEPI: case FUNC_STEPM:
      r = step(index, a);
      if (!msgok()) return;
      break;
    case FUNC_LINESTEP: r = linestep(a); break;
    case FUNC_SPEEDSTEP: r = speedstep(a); break;
    default: return;
  }
  counteddone(a, r);
}
