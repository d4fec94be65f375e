// The scale dialog's record: factors and sizes carried along together or
// axis by axis, the changed mark, and values that give no ratio.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"

namespace {

// All three size rows start equal and every factor is 1, so a test changes one value and whatever
// else moves is the update's doing. The edited code picks that value: 0 to 2 mean the factor in
// factors[0], typed for x, y or z, while 3 and 4 mean the x and y entries of sizes[1].
zscalerec record(float x, float y, float z, int independent, int edited) {
  zscalerec r{};
  const float old[3] = {x, y, z};
  for (auto& copy : r.sizes)
    for (int i = 0; i < 3; ++i) copy[i] = old[i];
  for (float& f : r.factors) f = 1.0f;
  r.independent = independent;
  r.edited = edited;
  return r;
}

// Checks the per-axis results in factors[1] to factors[3]; factors[0] is the typed input and is
// left out.
void expectscales(const zscalerec& r, float x, float y, float z) {
  EXPECT_FLOAT_EQ(r.factors[1], x);
  EXPECT_FLOAT_EQ(r.factors[2], y);
  EXPECT_FLOAT_EQ(r.factors[3], z);
}

void expectsizes(const zscalerec& r, float x, float y, float z) {
  EXPECT_FLOAT_EQ(r.sizes[1][0], x);
  EXPECT_FLOAT_EQ(r.sizes[1][1], y);
  EXPECT_FLOAT_EQ(r.sizes[1][2], z);
}

TEST(ScaleData, DoublingOneSizeScalesEveryAxisTogether) {
  zscalerec r = record(10, 20, 30, 0, 3);
  r.sizes[1][0] = 20;
  EXPECT_EQ(iUpdate3dScaleData_impl(&r), &r);
  // The ratio comes from the edited axis, 20 / 10 = 2, and with independent at 0 it spreads to y
  // and z.
  expectscales(r, 2, 2, 2);
  expectsizes(r, 20, 40, 60);
  EXPECT_EQ(r.changed, 1);
  // The old sizes and the extent are the caller's and stay.
  EXPECT_FLOAT_EQ(r.sizes[2][1], 20);
  EXPECT_FLOAT_EQ(r.sizes[0][2], 30);
  EXPECT_TRUE(msgok());
}

TEST(ScaleData, IndependentAxesMoveOnlyTheEditedOne) {
  zscalerec r = record(10, 20, 30, 1, 4);
  r.sizes[1][1] = 5;
  iUpdate3dScaleData_impl(&r);
  // Only y follows its own ratio, 5 / 20 = 0.25.
  expectscales(r, 1, 0.25f, 1);
  expectsizes(r, 10, 5, 30);

  zscalerec f = record(10, 20, 30, 1, 2);
  // The factor is typed into factors[0] even for z; edited 2 directs it there, giving 30 * 3 = 90.
  f.factors[0] = 3;
  iUpdate3dScaleData_impl(&f);
  expectscales(f, 1, 1, 3);
  expectsizes(f, 10, 20, 90);
}

TEST(ScaleData, AFactorScalesEveryAxisTogether) {
  zscalerec r = record(10, 20, 30, 0, 1);
  r.factors[0] = 0.5f;
  iUpdate3dScaleData_impl(&r);
  expectscales(r, 0.5f, 0.5f, 0.5f);
  expectsizes(r, 5, 10, 15);
  EXPECT_EQ(r.changed, 1);
}

TEST(ScaleData, TheChangedMarkIsSetBeyondTheToleranceAndNeverCleared) {
  // The cases place the tolerance between 0.0004 and 0.001 away from 1.
  struct {
    float factor;
    int before, after;
  } cases[] = {{1.0f, 0, 0}, {1.0f, 1, 1}, {1.0004f, 0, 0}, {1.001f, 0, 1}};
  for (const auto& c : cases) {
    zscalerec r = record(10, 10, 10, 0, 0);
    r.factors[0] = c.factor;
    r.changed = static_cast<uint8_t>(c.before);
    iUpdate3dScaleData_impl(&r);
    EXPECT_EQ(r.changed, c.after) << c.factor << " " << c.before;
  }
}

TEST(ScaleData, ValuesWithoutARatioChangeNothing) {
  // An axis without extent, a size or factor that is no number.
  zscalerec flat = record(10, 0, 30, 0, 4);
  flat.sizes[1][1] = 5;
  iUpdate3dScaleData_impl(&flat);
  // 5 over an old size of 0 has no ratio, so the factors stay 1 while the typed 5 is kept.
  expectscales(flat, 1, 1, 1);
  expectsizes(flat, 10, 5, 30);

  zscalerec nan = record(10, 20, 30, 0, 0);
  nan.factors[0] = std::nanf("");
  iUpdate3dScaleData_impl(&nan);
  expectscales(nan, 1, 1, 1);
  expectsizes(nan, 10, 20, 30);
  EXPECT_EQ(nan.changed, 0);

  EXPECT_EQ(iUpdate3dScaleData_impl(nullptr), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
