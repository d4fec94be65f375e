// The angle prompt's reduction to a nearby axis and its glyphs.
#include "ui/common/angprompt.h"

#include <gtest/gtest.h>

#include "app/kmapp.h"

namespace {

// One degree in radians, pi / 180. SetAngle and the snap record take radians, while
// SetAngleDegrees takes degrees.
constexpr float kDegree = 0.01745329f;

// Kind 3 shows the distance to the nearest axis: 100 gives 10 from 90, 250 gives 20 from 270, and
// 350 gives 10 from the full turn. Kind 1 folds the direction into a half turn, so 200 becomes 360
// - 200 = 160. Kind 0 shows the angle unreduced.
TEST(AngPrompt, EachKindReducesToItsAxisWithItsGlyph) {
  CKMApp app;
  struct {
    int kind;
    float degrees;
    uint32_t glyph;
    const char* shown;
  } cases[] = {
      {3, 30, 164, "30.00"},  {3, 60, 159, "30.00"},  {3, 100, 160, "10.00"}, {3, 170, 158, "10.00"},
      {3, 350, 165, "10.00"}, {3, 200, 161, "20.00"}, {3, 250, 162, "20.00"}, {3, 290, 163, "20.00"},
      {1, 200, 165, "160.00"}, {1, 90, 164, "90.00"}, {2, 300, 163, "30.00"}, {2, 100, 160, "10.00"},
      {2, 200, 161, "20.00"}, {0, 300, 164, "300.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.degrees));
    CAngPromptEx prompt(c.kind, false);
    prompt.SetAngle(c.degrees * kDegree);
    EXPECT_EQ(prompt.Glyph(), c.glyph);
    EXPECT_EQ(prompt.ValueText(), c.shown);
  }
  // Kinds 0 to 3 are used above; 4 yields a null pointer, which a caller has to expect.
  EXPECT_EQ(MakeAngAlign(4), nullptr);
}

TEST(AngPrompt, StoredAnglesStayFullDirections) {
  CKMApp app;
  CAngPromptEx prompt(3, true);
  prompt.SetAngle(-1.5707964f);
  // A negative angle is raised by a full turn: -90 degrees is stored as 270, which lies on an axis
  // and so shows 0.00.
  EXPECT_FLOAT_EQ(prompt.Angle(), 4.712389f);
  EXPECT_EQ(prompt.ValueText(), "0.00 °");
  EXPECT_FLOAT_EQ(prompt.Complement(), 6.2831855f - 4.712389f);
  prompt.SetAngle(4 * 3.1415927f);
  // Two full turns reduce to about zero. Float rounding may leave a small remainder, hence a range
  // instead of an exact value.
  EXPECT_GE(prompt.Angle(), 0.0f);
  EXPECT_LT(prompt.Angle(), 0.001f);
  // Degrees keep the glyph and the complement.
  prompt.SetAngle(30 * kDegree);
  prompt.SetAngleDegrees(100);
  // Glyph 164 still belongs to the 30 degrees set before; 100 degrees through SetAngle would give
  // 160. The text does follow the new angle.
  EXPECT_EQ(prompt.Glyph(), 164u);
  EXPECT_EQ(prompt.ValueText(), "10.00 °");
  EXPECT_NEAR(prompt.Angle(), 100 * kDegree, 1e-5);
  angsnaprecord snap;
  snap.angle = 60 * kDegree;
  snap.kind = 2;
  std::snprintf(snap.text, sizeof snap.text, "%s", "edge");
  prompt.SetSnapAngle(snap);
  EXPECT_EQ(prompt.Glyph(), 159u);
  EXPECT_EQ(prompt.NoteText(), "edge");
  // The word in front of the angle follows the snap record's kind, 2 here and 1 below, while the
  // number is still reduced by the prompt's own kind 3.
  EXPECT_EQ(prompt.SnapText(), "垂直的 30.00 °");
  snap.kind = 1;
  prompt.SetSnapAngle(snap);
  EXPECT_EQ(prompt.SnapText(), "正切 30.00 °");
  // A snapped angle is kept as given, past a full turn too.
  snap.angle = 7.0f;
  prompt.SetSnapAngle(snap);
  EXPECT_FLOAT_EQ(prompt.Angle(), 7.0f);
  EXPECT_FLOAT_EQ(prompt.Complement(), 6.2831855f - 7.0f);
}

}  // namespace
