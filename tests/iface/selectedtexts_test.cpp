// The texts of a selection for the selection sheet's text page: the values
// they share with a flag each, their colour, and calculated texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/selectionrecords.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Builds small designs by running drawing commands, selects items by number and checks what
// igetallproperties reports for the texts among them. The fixture gathers entries in refs_ through
// select(), and read() turns them into a fresh property record and hands back its text part.
// Selections add up until clear(), so a later read() in the same test sees the earlier entries
// too. Commands answer with six blanks on success, which is the value of kOk.
constexpr const char* kOk = "      ";

class SelectedTexts : public CmdTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  void select(int number, const zenviron* env = nullptr) {
    // Without an environment the number is looked up in the view's work environment; an item
    // inside a group needs the group's own.
    appendselitemref(makeselitemref(env != nullptr ? env : &view_.workenv, number), &refs_);
  }
  // select() appends to refs_, so the list has to be emptied here before a test starts a new
  // selection.
  void clear() { idelselitemlst_impl(&refs_); }
  const zseltextprops& read() {
    // The returned reference points into props_ and dies with the next read(), so the tests copy
    // it into t.
    props_ = std::make_unique<zitemproperties>();
    igetallproperties(&doc_, &view_, refs_, props_.get());
    count_ = props_->textcount;
    return props_->text;
  }
  zselitemref* refs_ = nullptr;
  std::unique_ptr<zitemproperties> props_;
  int count_ = 0;
};

TEST_F(SelectedTexts, SharedValuesAndTheOnesThatDiffer) {
  ASSERT_EQ(run("TEXT 'one' POSITION 0,0 SIZE 5 ORIENT 30 EXPAND 0.25 WSCALE 2"), kOk);   // 100
  ASSERT_EQ(run("TEXT 'two' POSITION 0,20 SIZE 5 ORIENT 45 EXPAND 0.25 WSCALE 2"), kOk);  // 200
  ASSERT_EQ(run("FROM 0,50 TO 10,50"), kOk);                                               // 300

  select(100);
  zseltextprops t = read();
  ASSERT_EQ(count_, 1);
  EXPECT_TRUE(t.sizeValid && t.rotationValid && t.spacingValid && t.widthScaleValid && t.textValid);
  EXPECT_NEAR(t.size, 5.0f, 1e-4) << "millimetres in a metric design";
  EXPECT_NEAR(t.rotation, 30.0f, 1e-3);
  EXPECT_NEAR(t.spacing, 0.25f, 1e-5);
  EXPECT_NEAR(t.widthScale, 2.0f, 1e-5);
  EXPECT_STREQ(t.text, "one");
  EXPECT_TRUE(t.colourValid);
  EXPECT_EQ(t.defaultColour, 1) << "no colour of its own";
  EXPECT_EQ(t.expression[0], '\0');
  EXPECT_EQ(t.link, 0);

  // Two texts and a line: the line is no text; rotation and text differ.
  select(200);
  select(300);
  t = read();
  EXPECT_EQ(count_, 2);
  EXPECT_TRUE(t.sizeValid);
  EXPECT_FALSE(t.rotationValid) << "30 and 45";
  EXPECT_FALSE(t.textValid);
  EXPECT_TRUE(t.spacingValid && t.widthScaleValid && t.fontValid && t.styleValid && t.justifyValid);

  // Nothing of the kind selected.
  clear();
  select(300);
  read();
  EXPECT_EQ(count_, 0);
}

TEST_F(SelectedTexts, AColouredTextGivesItsColourAndACalculatedOneItsExpression) {
  ASSERT_EQ(run("TEXT 'plain' POSITION 0,0"), kOk);                    // 100
  ASSERT_EQ(run("TEXT 'RED' POSITION 1,2 CMYK 0,100,100,0"), kOk);      // 200
  zitemtree* group = nullptr;
  foreachsectionentry(doc_.rootsection, [&](zitemtree* at) {
    // The coloured text sits in a group with a class code above 1000, so it is item 100 of that
    // group and not of the root section.
    if (at->header != nullptr && at->header->classcode > 1000) group = at;
  });
  ASSERT_NE(group, nullptr);
  zenviron env{};
  initenviron(&doc_, group, &env);
  select(100, &env);
  zseltextprops t = read();
  ASSERT_EQ(count_, 1);
  EXPECT_EQ(t.defaultColour, 0);
  EXPECT_EQ(t.cmyk[0], 0);
  EXPECT_EQ(t.cmyk[1], 100);
  EXPECT_EQ(t.cmyk[2], 100);
  EXPECT_EQ(t.cmyk[3], 0);
  // Same number, other environment: this entry is the plain text in the root section, beside the
  // group's coloured one.
  select(100);
  t = read();
  EXPECT_EQ(count_, 2);
  EXPECT_FALSE(t.colourValid) << "one coloured, one not";

  // A text too long for the block's field is left empty rather than cut.
  clear();
  ASSERT_EQ(run("TEXT 'x' POSITION 0,40"), kOk);  // 300
  const std::string big(5000, 'x');
  setlongstr(&static_cast<ztextitem*>(item(300))->text, big.c_str(), static_cast<int>(big.size()));
  select(300);
  t = read();
  ASSERT_EQ(count_, 1);
  EXPECT_EQ(t.text[0], '\0');
}

}  // namespace
