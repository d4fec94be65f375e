// The board of one design carried over to another, in its units.
#include <gtest/gtest.h>

#include "core/cmds/boardsettings.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

namespace {

TEST(BoardSettings, TheBoardGoesOverInTheDestinationsUnits) {
  zdoc_tag src{}, dst{};
  initdoc(&src);
  initdoc(&dst);
  src.loaded = dst.loaded = 1;
  clearmsg();
  src.unitscale = 1.0f;   // millimetres
  dst.unitscale = 25.4f;  // inches
  for (int i = 0; i < 8; ++i) src.settings[i] = 10 + i;
  ASSERT_EQ(setrealvarbyname(&src, "CAL", 0.508f), 1);
  ASSERT_EQ(setrealvarbyname(&src, "SRRV", 2.54f), 1);
  ASSERT_EQ(setrealvarbyname(&dst, "IL", 7.0f), 1);
  copyboardsettings(&dst, nullptr, &src, nullptr);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(dst.settings[7], 17);
  float v = 0.0f;
  ASSERT_EQ(getrealvarbyname(&dst, "CAL", &v), 1);
  EXPECT_FLOAT_EQ(v, 0.02f);
  ASSERT_EQ(getrealvarbyname(&dst, "SRRV", &v), 1);
  EXPECT_FLOAT_EQ(v, 0.1f);
  // A board value the source lacks is left alone.
  ASSERT_EQ(getrealvarbyname(&dst, "IL", &v), 1);
  EXPECT_FLOAT_EQ(v, 7.0f);
  // Into a millimetre design: back to the same lengths.
  src.unitscale = 1.0f;
  dst.unitscale = 1.0f;
  copyboardsettings(&dst, nullptr, &src, nullptr);
  ASSERT_EQ(getrealvarbyname(&dst, "CAL", &v), 1);
  EXPECT_FLOAT_EQ(v, 0.508f);
  EXPECT_TRUE(msgok());
  freedoc(&src);
  freedoc(&dst);
}

}  // namespace
