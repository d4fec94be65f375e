// The 3D dimension defaults exchanged as one record, and the floor
// shadow's settings.
#include <gtest/gtest.h>

#include <cstring>

#include "../renderfixture.h"
#include "core/fold/dimdefs3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

using SceneDimDefaults = RenderDocTest;

TEST_F(SceneDimDefaults, RecordGoesInAndComesBackWhole) {
  setcurdoc(doc_);
  zdimdefs3d defs{};
  ASSERT_EQ(iget3ddimdefs_impl(&defs), 1);
  EXPECT_STREQ(defs.fontname, state()->dimfont);
  EXPECT_FLOAT_EQ(defs.size, state()->dimsize);

  // A face name that fills its field without an end still comes back ended.
  std::memset(defs.fontname, 'K', sizeof defs.fontname);
  std::strcpy(defs.wsfont, "SIMPLEX");
  defs.size = 5.08f;
  defs.format = 'D';
  defs.decimals = 3;
  // The defaults are taken even though the document has no such font.
  EXPECT_EQ(iset3ddimdefs_impl(&defs), 0);
  EXPECT_EQ(std::strlen(state()->dimfont), sizeof defs.fontname - 1);
  EXPECT_STREQ(state()->dimfontw, "SIMPLEX");
  zdimdefs3d back{};
  ASSERT_EQ(iget3ddimdefs_impl(&back), 1);
  EXPECT_FLOAT_EQ(back.size, 5.08f);
  EXPECT_EQ(back.format, 'D');
  EXPECT_EQ(back.decimals, 3);
  EXPECT_EQ(std::string(back.fontname), std::string(sizeof defs.fontname - 1, 'K'));
  EXPECT_EQ(state()->dimtype, 20);  // no such font to be had
  EXPECT_TRUE(gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0');
  // The look comes along when the record carries it, and only then.
  EXPECT_EQ(back.haslook, 1);
  back.haslook = 0;
  back.hsize = 5;
  iset3ddimdefs_impl(&back);
  EXPECT_EQ(state()->dimheadsize, 3);
  back.haslook = 1;
  back.postyp = 2;
  back.width = 1;
  back.autor = 0;
  iset3ddimdefs_impl(&back);
  EXPECT_EQ(state()->dimheadsize, 5);
  EXPECT_EQ(state()->dimpostype, 2);
  EXPECT_EQ(state()->dimlinewidth, 1);
  EXPECT_EQ(state()->dimautorotate, 0);
  zdimdefs3d look{};
  iget3ddimdefs_impl(&look);
  EXPECT_EQ(look.hsize, 5);
  EXPECT_EQ(look.hwidth, state()->dimheadwidth);
}

TEST_F(SceneDimDefaults, NoStateAnswersNothing) {
  zdoc_tag* none = nullptr;
  zdimdefs3d defs{};
  setcurdoc(none);
  EXPECT_EQ(iget3ddimdefs_impl(&defs), 0);
  EXPECT_EQ(iset3ddimdefs_impl(&defs), 0);
  setcurdoc(doc_);
  clearmsg();
}

TEST_F(SceneDimDefaults, ShadowSettingsAreKept) {
  EXPECT_EQ(iSetShadow_impl(doc_, 1, 55.0f, 70.0f), 1);
  EXPECT_EQ(state()->shadowmode, 1);
  EXPECT_FLOAT_EQ(state()->shadowintensity, 55.0f);
  EXPECT_FLOAT_EQ(state()->shadowsharpness, 70.0f);
  // No shadow grid was built, so there is nothing to clear.
  EXPECT_EQ(iClearShadow_impl(doc_), 0);
  EXPECT_EQ(iSetShadow_impl(nullptr, 1, 1.0f, 1.0f), 0);
  EXPECT_TRUE(gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0');
}

}  // namespace
