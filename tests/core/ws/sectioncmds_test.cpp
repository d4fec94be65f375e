// The section verbs typed at the top level on a loaded design that starts
// empty (the console's document): numbers, names, the working section after
// failures, the confirmation lines and the keyword values stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/geom/primitives.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class SectionCmds : public CmdDocTest {};

TEST_F(SectionCmds, NewBesideAndOldEnter) {
  EXPECT_EQ(run("NEW A"), "      ");
  ASSERT_NE(sec(":A"), nullptr);
  EXPECT_EQ(sec(":A")->firstnum, 100);
  EXPECT_EQ(working(), ":A");
  EXPECT_EQ(run("NEW B"), "      ");
  ASSERT_NE(sec(":B"), nullptr);
  EXPECT_EQ(sec(":B")->firstnum, 200);
  EXPECT_EQ(working(), ":B");
  EXPECT_EQ(run("OLD :A"), "      ");
  EXPECT_EQ(working(), ":A");
  EXPECT_EQ(console(), "  Section :A created.\n  Section :B created.\n  Section :A entered.\n"
                       "  Current position:    0.00,   0.00\n");

  // Failures leave the working section where it was.
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"NEW B", "USNDEF"},
      {"OLD :X", "USNNOT"},
      {"NEW ABCDEFGHIJK", "USNLNG"},
      {"SECTION ABCDEFGHIJ ITEMREF", "USNLNG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text), c.code) << c.text;
    EXPECT_EQ(working(), ":A") << c.text;
  }
  EXPECT_EQ(run("OLD ^"), "      ");
  EXPECT_NE(console().find("  Top section entered."), std::string::npos);
  EXPECT_EQ(working(), ":");
}

// An empty standard overlay already in the design is entered by NEW and
// SECtion when the document allows it; anything else of that name is still
// refused.
TEST_F(SectionCmds, NewOverAnEmptyStandardOverlayEntersIt) {
  ASSERT_EQ(run("NEW O1"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("NEW O2"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("NEW P1"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  const size_t before = console().size();
  // Without the option every existing name is refused.
  for (const char* text : {"NEW O1", "SECTION O1"}) EXPECT_EQ(run(text), "USNDEF") << text;
  doc_.newoverlayok = 1;
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"NEW O1", "      "},      // empty overlay: entered
      {"SECTION O1", "      "},
      {"NEW O2", "USNDEF"},      // holds a line
      {"NEW P1", "USNDEF"},      // not an overlay name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text), c.code) << c.text;
    EXPECT_EQ(working(), c.code[0] == ' ' ? ":O1" : ":") << c.text;
    if (c.code[0] == ' ') { ASSERT_EQ(run("OLD ^"), "      "); }
  }
  const std::string shown = console().substr(before);
  EXPECT_EQ(shown.find("created"), std::string::npos) << shown;
  int sections = 0;
  foreachsectionentry(doc_.rootsection, [&](zitemtree* n) { sections += n->header != nullptr ? 1 : 0; });
  EXPECT_EQ(sections, 3);
}

TEST_F(SectionCmds, SectionNestingStopsAtFiftyLevels) {
  // The top section is level 1: 48 sections in a chain make the working
  // section 49 levels deep, where one more may still be made.
  for (int i = 1; i <= 48; ++i) ASSERT_EQ(run("SECTION S" + std::to_string(i)), "      ") << i;
  EXPECT_EQ(run("SECTION LAST"), "      ");
  EXPECT_EQ(run("SECTION DEEPER"), "UWSLEV");
  EXPECT_NE(console().find("  section :S1:S2:S3:"), std::string::npos);
}

TEST_F(SectionCmds, ItemrefNamesTheSectionByItsNumber) {
  ASSERT_EQ(run("NEW A"), "      ");
  zitemtree* a = sec(":A");
  for (int n : {100, 200}) additemnode(&doc_, line(n), a, nullptr);
  view_.curitem = 300;
  EXPECT_EQ(run("SECTION P ITEMREF CLASS 7"), "      ");
  zitemtree* p = sec(":A:P3");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->firstnum, 300);
  EXPECT_EQ(p->header->classcode, 7);
  EXPECT_EQ(working(), ":A:P3");
  EXPECT_NE(console().find("  section :A:P3 created."), std::string::npos);
}

TEST_F(SectionCmds, KeywordValuesAreStored) {
  doc_.unitscale = 25.4f;
  EXPECT_EQ(run("NEW A CLASS 1003 STROKE 12 SWIDTH 2"), "      ");
  zitemtree* a = sec(":A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->header->classcode, 1003);
  EXPECT_EQ(a->header->stroke, 12);
  EXPECT_FLOAT_EQ(a->header->strokewidth, 50.8f);
  EXPECT_EQ(run("NEW B SWIDTH 2000000"), "UILSIZ");
  EXPECT_EQ(working(), ":A");
}

TEST_F(SectionCmds, OldNumbersAfterTheLastItemOrTurnsNumberingOff) {
  ASSERT_EQ(run("NEW A"), "      ");
  zitemtree* a = sec(":A");
  additemnode(&doc_, line(200), a, nullptr);
  ASSERT_EQ(run("OLD"), "      ");
  EXPECT_EQ(view_.curitem, 300);
  EXPECT_EQ(view_.numberingon, 1);
  // The current item is the line just before that number: its end point.
  EXPECT_FLOAT_EQ(view_.lastpoint.x, 10.0f);
  EXPECT_FLOAT_EQ(view_.curlength, 10.0f);
  additemnode(&doc_, line(29950), a, nullptr);
  ASSERT_EQ(run("OLD"), "      ");
  EXPECT_EQ(view_.numberingon, 0);
  EXPECT_EQ(view_.curitem, 0);
}

TEST_F(SectionCmds, NoLoadedWorkspace) {
  doc_.loaded = 0;
  EXPECT_EQ(run("NEW A"), "UWSCUR");
  EXPECT_EQ(run("OLD :A"), "UWSCUR");
}

}  // namespace
