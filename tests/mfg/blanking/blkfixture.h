// A manufacturing document with the blanking layers built by path, for the
// blanking section and congruence tests.
#pragma once

#include <cstring>
#include <string>

#include "core/model/plothints.h"
#include "mfg/blanking/blanking.h"
#include "tests/mfg/stripping/stripfixture.h"

class BlkTest : public StripTest {
 protected:
  // A path in a buffer of the size the blanking interface takes.
  struct pathbuf {
    char text[kBlkPathSize];
    explicit pathbuf(const std::string& s) {
      std::memset(text, 0, sizeof text);
      std::strncpy(text, s.c_str(), sizeof text - 1);
    }
    char (*ptr())[kBlkPathSize] { return &text; }
  };
  // A closed box of four lines in the section, at rule type rule.
  void rect(const std::string& path, float x0, float y0, float x1, float y1, int16_t rule = 1) {
    box(make(path), x0, y0, x1, y1, rule);
  }
  // An L shape (not symmetric under any turn) placed by the transform.
  void lshape(const std::string& path, const ztransform_tag& t) {
    const float pts[6][2] = {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 10}, {0, 10}};
    zitemtree* s = make(path);
    int n = lastitemnum(s);
    for (int i = 0; i < 6; ++i) {
      const float* a = pts[i];
      const float* b = pts[(i + 1) % 6];
      const auto map = [&](const float* p, float* x, float* y) {
        *x = t.tx + t.m11 * p[0] + t.m12 * p[1];
        *y = t.ty + t.m21 * p[0] + t.m22 * p[1];
      };
      float x0, y0, x1, y1;
      map(a, &x0, &y0);
      map(b, &x1, &y1);
      additemnode(&doc, line(n + 1 + i, x0, y0, x1, y1), s, nullptr);
    }
  }
  void TearDown() override {
    iclearplothints_impl(&hints);
    StripTest::TearDown();
  }
  zplothints hints{};
};
