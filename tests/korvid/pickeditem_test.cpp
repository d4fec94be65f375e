// The item under a picked point for the pick codes of typed input.
#include <string>

#include "../core/model/designfixture.h"
#include "korvid/inputevents.h"

namespace {

class PickedItem : public DesignTest {};

TEST_F(PickedItem, TheNearestItemOfTheWorkingSection) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 0, 5, 10, 5);
  static zpickeditem out;
  ASSERT_TRUE(pickitematpoint({4.0f, 4.9f}, 14, 0.5f, 0, &out)) << code();
  EXPECT_EQ(out.itemnum, 200);
  EXPECT_NE(std::string(out.reference).find('2'), std::string::npos) << out.reference;
  EXPECT_EQ(std::string(out.start).rfind("START(", 0), 0u) << out.start;
  EXPECT_EQ(std::string(out.end).rfind("END(", 0), 0u) << out.end;
  // Nothing within the aperture: no item and no code.
  EXPECT_FALSE(pickitematpoint({4.0f, 2.5f}, 14, 0.5f, 0, &out));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(out.reference[0], '\0');
  setcurview(nullptr);
  EXPECT_FALSE(pickitematpoint({4.0f, 4.9f}, 14, 0.5f, 0, &out));
  EXPECT_EQ(code(), "UIPNOC");
  clearmsg();
  setcurview(&view);
}

}  // namespace
