// The STYle verb with DELete STYle and LISt STYle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "commandfixture.h"
#include "core/lang/handlers.h"
#include "core/lang/vocabids.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"

namespace {

// Runs style statements through the command fixture and checks the chain of styles hanging from
// gwork, the default style name kept in the view, and the text written out. Each test gets its own
// view, made current in SetUp. TearDown detaches that view before freeing it, so no global pointer
// outlives it, and frees the styles, which live in the shared gwork and would otherwise reach the
// next test.
class StyleCommand : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    iinitview_impl(&view_);
    setcurview(&view_);
  }
  void TearDown() override {
    freeplotstyles();
    setcurview(nullptr);
    freeview(&view_);
    if (!file_.empty()) std::remove(file_.c_str());
    CommandTest::TearDown();
  }
  static zplotstyle* style(const char* name) {
    for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next)
      if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
  }
  static int entries(const zplotstyle* s) {
    int n = 0;
    for (const zstyleentry* e = s->entries; e != nullptr; e = e->next) ++n;
    return n;
  }
  zview_tag view_{};
  std::string file_;
};

TEST_F(StyleCommand, EntriesArePensClassesAndFilters) {
  ASSERT_EQ(exec("STYle"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"No plotting styles set up."});
  ASSERT_EQ(exec("STYle S PEN 3"), "      ");
  zplotstyle* s = style("S");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(entries(s), 1);
  EXPECT_EQ(s->entries->code, 3);
  EXPECT_EQ(s->entries->tool, kNoTool);
  EXPECT_TRUE(seldataallkinds(&s->entries->filter));
  // Naming an existing style again appends an entry, so the count goes from 1 to 2 and the first
  // entry stays at the head.
  ASSERT_EQ(exec("STYle S PEN 4,2,36 TOOL 7 STRAIGHT"), "      ");
  ASSERT_EQ(entries(s), 2);
  const zstyleentry* second = s->entries->next;
  EXPECT_EQ(second->code, 204);
  EXPECT_EQ(second->tool, 7);
  // The third PEN number counts 72nds of an inch and is stored in millimetres: 36 * 25.4 / 72 =
  // 12.7.
  EXPECT_FLOAT_EQ(second->width, 36 * 25.4f / 72);
  EXPECT_EQ(second->filter.kindflags[SELF_ARC], 0);
  ASSERT_EQ(exec("STYle T PEN 150;STYle U STYle BURN PEN 2;STYle V RULE"), "      ");
  EXPECT_EQ(style("T")->entries->code, 51);
  EXPECT_EQ(style("U")->entries->code, 10202);
  EXPECT_EQ(style("V")->rule, 2);
  // The command's filter is left with every kind for the next command.
  EXPECT_TRUE(seldataallkinds(&commandfilter));
  EXPECT_EQ(commandfilter.blocks, nullptr);
}

TEST_F(StyleCommand, Refusals) {
  // The refused value must not leave an empty style S behind; the three UIDSTY checks below depend
  // on that.
  EXPECT_EQ(exec("STYle S PEN 3,301"), "UIDINV");
  EXPECT_EQ(gwork->plotstylelist, nullptr);
  EXPECT_EQ(exec("STYle S"), "UIDSTY");
  EXPECT_EQ(exec("DELete STYle S"), "UIDSTY");
  EXPECT_EQ(exec("LISt STYle S"), "UIDSTY");
}

TEST_F(StyleCommand, ListingAndTheDefaultStyle) {
  // The closing "STYle S" has nothing after the name, so it adds no entry and makes S the view's
  // default.
  ASSERT_EQ(exec("STYle S PEN 3;STYle S PEN 4,0,36 TOOL 2;STYle T STYle ACTUAL CLAsses 3;STYle S"), "      ");
  EXPECT_STREQ(view_.stylename, "S");
  lines();
  ASSERT_EQ(exec("STYle"), "      ");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Plotting styles:", " S T", "Current default style is S:",
                                               " PEN 3           ", " PEN 4,0,36  TOOL 2"}));
  file_ = ::testing::TempDir() + "styles_" + std::to_string(getpid()) + ".txt";
  ASSERT_EQ(exec("LISt STYle S OUTput '" + file_ + "'"), "      ");
  // Binary mode keeps the CR LF pairs as written, so the comparison sees the real line ends.
  std::ifstream in(file_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "STYLE S PEN 3           \r\nSTYLE S PEN 4,0,36  TOOL 2\r\n");
}

TEST_F(StyleCommand, DeletingAtTheTopAndInACommandFile) {
  ASSERT_EQ(exec("STYle S PEN 3;STYle T PEN 4;STYle S"), "      ");
  // The plot options hold a bare pointer to the style, so deletion has to clear it as well as the
  // default name.
  view_.viewoptions.plotstyle = style("S");
  doc_.displayed = 1;
  lines();
  ASSERT_EQ(exec("DELete STYle s"), "      ");
  EXPECT_EQ(textlines(), (std::vector<std::string>{"Style S deleted.", "Warning: style for current plot deleted."}));
  EXPECT_EQ(style("S"), nullptr);
  EXPECT_EQ(view_.viewoptions.plotstyle, nullptr);
  EXPECT_STREQ(view_.stylename, "");
  doc_.displayed = 0;
  // From a command file nothing is said.
  clearcmdstate();
  // Fills in by hand what "DELete STYle T" parses to, so the handler can be called with execlevel
  // at 1. The text is pushed before closekeyword, which assigns it to the keyword.
  gwork->parsedcmd.cmdcode = VERB_DELETE;
  pushcmdtext("T", 1);
  closekeyword(KEY_STYLE);
  gwork->execlevel = 1;
  stylecmd(&doc_, &view_);
  gwork->execlevel = 0;
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(style("T"), nullptr);
  EXPECT_EQ(textlines(), std::vector<std::string>{});
}

}  // namespace
