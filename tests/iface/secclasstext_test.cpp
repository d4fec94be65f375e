// The selection text of the sections of one class among a selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "iface/selections.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceSecClassText : public DesignTest {};

TEST_F(IfaceSecClassText, OnlySectionsOfTheClassWithFullPaths) {
  zitemtree* work = addsection(doc.rootsection, "S", 100);
  addsection(work, "A", 100, 3);
  addsection(work, "B", 200, 5);
  addsection(work, "C", 300, 3);
  addline(work, 400, 0, 0, 1, 1);
  zenviron env{};
  initenviron(&doc, work, &env);
  zselection sel{1, nullptr};
  appendselitemref(makeselitemrefrange(&env, 100, 400), &sel.refs);
  // Cleared first, so the check after the call shows that writing full paths does not leave the
  // flag set.
  gwork->fullpathflag = 0;

  char text[kSecClassSelText + 1];
  // The result is the text length without the terminator, 8 characters; sections 100 and 300 are
  // written as 1 and 3.
  ASSERT_EQ(igetSecClassSelText(&doc, &view, &sel, 3, text), 8);
  EXPECT_EQ(gwork->fullpathflag, 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_STREQ(text, "(:S,1,3)");
  // Read back from the root it names sections 1 and 3 of ":S" alone.
  zselection back{1, nullptr};
  parseseltext(&doc, text, &back, 0);
  ASSERT_NE(back.refs, nullptr);
  EXPECT_EQ(back.refs->env.node, work) << text;
  std::string numbers;
  for (const zitemrangenode* r = back.refs->ranges; r != nullptr; r = r->next)
    numbers += std::to_string(r->from) + "-" + std::to_string(r->to) + " ";
  // One range 100-300 would be wrong, as it takes in section 200 of class 5.
  EXPECT_EQ(numbers, "100-100 300-300 ") << text;

  EXPECT_EQ(igetSecClassSelText(&doc, &view, &sel, 9, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(igetSecClassSelText(&doc, &view, nullptr, 3, text), 0);
  idelselitemlst_impl(&back.refs);
  idelselitemlst_impl(&sel.refs);
}

}  // namespace
