// Which classes accept which line types, and the line type a layer's
// class asks for.
#include "ui/props/layerclasses.h"

#include <gtest/gtest.h>

#include <set>

#include "app/kmapp.h"
#include "iface/docvars.h"
#include "iface/documents.h"

namespace {

std::set<int> classesof(int t, int all = 0) {
  int flags[kLayerClassCount];
  GetLayerClassesForLineType(t, flags, all);
  std::set<int> s;
  for (int c = 0; c < kLayerClassCount; ++c)
    if (flags[c] != 0) s.insert(c);
  return s;
}

TEST(LayerClasses, ClassesOfLineTypes) {
  EXPECT_EQ(classesof(1), (std::set<int>{0, 1, 2, 11, 19}));
  EXPECT_EQ(classesof(85), (std::set<int>{10, 11, 14, 15}));
  EXPECT_EQ(classesof(264), (std::set<int>{11, 25}));
  EXPECT_EQ(classesof(262), (std::set<int>{11, 24}));
  EXPECT_EQ(classesof(263), (std::set<int>{11, 24}));
  EXPECT_EQ(classesof(105), (std::set<int>{9, 11}));
  EXPECT_EQ(classesof(2), (std::set<int>{0, 1, 2, 11}));
  EXPECT_EQ(classesof(400), (std::set<int>{0, 1, 2, 11}));
  EXPECT_EQ(classesof(0).count(23), 0u);
  EXPECT_EQ(classesof(0, 1).count(23), 1u) << "notes with the all flag reach the 3D helper layers";
  EXPECT_EQ(classesof(0, 1).count(10), 0u);
  EXPECT_EQ(classesof(14).count(8), 1u);
  // Every line type is welcome on a diagram layer.
  for (int t : {0, 1, 10, 85, 110, 205, 264, 999}) EXPECT_EQ(classesof(t).count(11), 1u) << t;
}

TEST(LayerClasses, TheLineTypeALayerAsksFor) {
  CKMApp app;
  LayerLineTypes remembered;
  remembered.design = 2;
  remembered.counter = 104;
  const struct {
    int t, layerclass, strict, expected;
  } cases[] = {
      {1, 10, 1, 85},     // cuts on a varnish layer become varnish
      {85, 1, 1, 2},      // varnish on a design layer: the remembered design type
      {0, 0, 1, 2},       // notes on the main design while strict
      {0, 0, 0, 0},       // notes accepted when not strict
      {1, 11, 1, 1},      // diagrams keep everything
      {1, 13, 1, 1},      // output layers keep the line type
      {1, 22, 1, 1},      // so do glue layers
      {1, 3, 1, 0},  {1, 6, 1, 10},  {1, 7, 1, 11},   {1, 8, 1, 14},  {1, 16, 1, 212},
      {1, 18, 1, 213}, {1, 23, 1, 205}, {1, 24, 1, 262}, {1, 25, 1, 264}, {1, 9, 1, 104},
      {1, 30, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LineTypeForLayerClass(nullptr, &remembered, c.t, c.layerclass, c.strict), c.expected)
        << c.t << " on " << c.layerclass;
  EXPECT_EQ(LineTypeForLayerClass(nullptr, nullptr, 85, 1, 1), 1);
  EXPECT_EQ(LineTypeForLayerClass(nullptr, nullptr, 1, 9, 1), 103);

  zdoc_tag* design = inewtemporarydesign();
  ASSERT_TRUE(idefinevariable(design, "CNTP."));
  ASSERT_EQ(isetirealvar(design, "CNTP.TYPE", 1.0f), 1);
  EXPECT_EQ(LineTypeForLayerClass(design, &remembered, 1, 9, 1), 110) << "a steel counter plate";
  iclosetemporarydesign(design);
}

}  // namespace
