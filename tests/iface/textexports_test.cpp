// The value text of a selected dimension and text items laid out from
// values for the front end's tools.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/dimtext.h"
#include "core/model/itemlist.h"
#include "iface/annotations.h"
#include "iface/evaluation.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Two exported services are exercised on the command fixture's document and view: one reads the
// value text of a single selected dimension, the other builds a text item from a struct of values.
// The first test creates its dimension by running commands and then addresses it by number through
// the view's work environment. Results land in storage the tests hold and reuse from call to call,
// so the second test deletes what one call produced before the next one fills the record.
class IfaceSelDimText : public CmdTest {};

TEST_F(IfaceSelDimText, OneSelectedDimensionGivesItsValueText) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,40)"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  char text[kDimTextMax + 1] = "x";
  // From (0,0) to (30,40) is sqrt(900 + 1600) = 50, so the text must contain that number and no
  // literal {V}.
  EXPECT_EQ(igetseldimtext(zseldimtext{&view_.workenv, 100, 100, 0, text}), 1);
  EXPECT_NE(std::string(text).find("50"), std::string::npos) << text;
  EXPECT_EQ(std::string(text).find("{V}"), std::string::npos) << text;
  struct Case {
    int first, last, window;
  };
  // The buffer still holds the text with 50 when the first refusal runs, so the empty string
  // proves that a refusal clears it.
  for (const Case c : {Case{200, 200, 0}, Case{100, 200, 0}, Case{100, 100, 1}, Case{900, 900, 0}}) {
    EXPECT_EQ(igetseldimtext(zseldimtext{&view_.workenv, c.first, c.last, c.window, text}), 0) << c.first;
    EXPECT_STREQ(text, "");
  }
  EXPECT_EQ(igetseldimtext(zseldimtext{nullptr, 100, 100, 0, text}), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceSelDimText, TextItemFromValuesWithItsPlotLines) {
  const zplottextvalues values{"AB", 1, 5.0f, 0.0f, 0.0f, 0.0f, zcoord_tag{10, 20}, 0, 0.0f};
  zplottext out{};
  igetplottextitem(&doc_, &view_, &values, 0, &out);
  ASSERT_NE(out.item, nullptr);
  EXPECT_EQ(out.lines, nullptr);
  const ztextitem* t = astext(out.item);
  EXPECT_EQ(t->typecode, 1);
  EXPECT_EQ(t->justify, 0);
  EXPECT_FLOAT_EQ(t->cell.size, 5.0f);
  // No float among the values is 1, so this width scale is not one that was handed in.
  EXPECT_FLOAT_EQ(t->widthscale, 1.0f);
  EXPECT_FLOAT_EQ(t->cell.anchory, 20.0f);
  ideleteitem_impl(&out.item);
  igetplottextitem(&doc_, &view_, &values, 1, &out);
  ASSERT_NE(out.item, nullptr);
  EXPECT_NE(out.lines, nullptr);
  ideleteitem_impl(&out.item);
  idelitemlist_impl(&out.lines);
  // The letter spacing reaches the text it lays out.
  const zplottextvalues spaced{"AB", 1, 5.0f, 0.0f, 0.0f, 1.0f, zcoord_tag{10, 20}, 0, 0.25f};
  igetplottextitem(&doc_, &view_, &spaced, 0, &out);
  ASSERT_NE(out.item, nullptr);
  EXPECT_FLOAT_EQ(astext(out.item)->expand, 0.25f);
  ideleteitem_impl(&out.item);
  const zplottextvalues none{nullptr, 1, 5.0f, 0.0f, 0.0f, 1.0f, zcoord_tag{0, 0}, 6, 0.0f};
  // Even with plot lines requested, a null text yields neither item nor lines.
  igetplottextitem(&doc_, &view_, &none, 1, &out);
  EXPECT_EQ(out.item, nullptr);
  EXPECT_EQ(out.lines, nullptr);
}

}  // namespace
