// Items collected out of an embedded design take the current document's
// rule types.
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/model/environ.h"
#include "core/model/work.h"
#include "tests/core/style/stylefixture.h"

namespace {

class CollectCleanup : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    initdoc(&source);
    source.loaded = 1;
    entryin(&source, 1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
    entry(1, {{"TCODE", 45}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  }
  void TearDown() override {
    gwork->parsedcmd.cmdcode = 376;
    freedoc(&source);
    StyleTest::TearDown();
  }
  // The code a rule of 41 collected from the source has after the clean-up.
  int cleaned(int verb, int depth, int docmode) {
    gwork->parsedcmd.cmdcode = verb;
    doc.docmode = docmode;
    zenviron env{};
    initenviron(&source, nullptr, &env);
    env.depth = static_cast<int16_t>(depth);
    zitem* list = rule(0, 0, 1, 0, 41);
    cleancollecteditems(&env, &list);
    EXPECT_TRUE(msgok());
    const int code = ashdr(list)->typecode;
    idelitemlist_impl(&list);
    return code;
  }
  zdoc_tag source{};
};

TEST_F(CollectCleanup, EmbeddedRulesTakeTheCurrentCodes) {
  struct {
    int verb, depth, docmode, code;
  } cases[] = {
      {VERB_COPYC, 1, 3, 45},      // from an embedded design into a layout
      {VERB_COPYC, 1, 1, 45},      // into a design as well
      {VERB_DUPLICATE, 1, 3, 45},  // DUPlicate in a layout
      {VERB_DUPLICATE, 1, 1, 41},  // but not in a design
      {VERB_COPYC, 0, 3, 41},      // the document's own items stay
  };
  for (const auto& c : cases) EXPECT_EQ(cleaned(c.verb, c.depth, c.docmode), c.code) << c.verb << " " << c.depth;
}

}  // namespace
