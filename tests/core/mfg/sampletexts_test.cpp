// Texts of a sample output under the line type setting of drawn items: the
// plotter draws them as strokes of the chosen sample code.
#include <gtest/gtest.h>

#include "core/mfg/outputrecords.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class SampleTexts : public CmdTest {};

TEST_F(SampleTexts, TextBecomesStrokesOfTheChosenCode) {
  ASSERT_EQ(run("TEXT 'L' POSITION 0,0 SIZE 5"), "      ");
  zitem* text = nullptr;
  for (int n = 1; n < 200 && text == nullptr; ++n) {
    zitem* i = item(n);
    if (i != nullptr && i->type == ITEM_TEXT) text = i;
  }
  ASSERT_NE(text, nullptr);
  zitemtree* out = newnamedtreenode("OUT");
  zitem* copy = icopyitem_impl(text);
  copy->next = nullptr;
  ashdr(copy)->itemnum = 10;
  additemnode(&doc_, copy, out, nullptr);
  zsampleparams settings{};
  for (int& v : settings.LineType) v = 1000;
  settings.LineType[13] = 4;
  settings.UsePlotterFont = 1;
  zenviron env{};
  initenviron(&doc_, out, &env);
  expandsamplerules(&settings, &env, nullptr);
  zitem* items = gettreeitems(out, nullptr);
  ASSERT_GT(countlist(items), 0);
  for (const zitem* i = items; i != nullptr; i = i->next) EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 124);
  ideletetree_impl(&out);
}

}  // namespace
