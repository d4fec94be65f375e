// Line-type labels after a rule-type change: which label texts follow the
// new type and what they become.
#include "ui/common/util/ltlabels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "core/model/doc.h"
#include "iface/documents.h"

namespace {

TEST(LineTypeLabels, WhichTextsFollowTheNewType) {
  struct Case {
    const char* text;
    const char* oldname;
    const char* oldspecial;
    bool changes;
    const char* result;
  } cases[] = {
      {"切割", "切割", "", true, "压痕"},                      // exactly the old name
      {"  切割 ", "切割", "", true, "压痕"},                   // blanks around it
      {"切割 外侧", "切割", "", false, ""},                    // words of its own
      {"Spec 3pt", "Spec", "3pt", true, "压痕 NEW"},          // name and special text
      {"3pt", "", "3pt", true, "NEW"},                        // the special text alone
      {"", "切割", "", false, ""},                            // an empty label is skipped
      {"打印", "切割", "", false, ""},                        // another type's label
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(NewLabelText(c.text, c.oldname, c.oldspecial, "压痕", "NEW", &out), c.changes) << c.text;
    if (c.changes) {
      EXPECT_EQ(out, c.result) << c.text;
    }
  }
}

TEST(LineTypeLabels, ADesignWithoutLabelsOrLayout) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  ASSERT_TRUE(RunCommandLine(design, view.GetZView(), "FROM 0,0 TO 100,0"));
  view.GetViewSelection()->SetKind(1);
  ASSERT_NE(view.GetViewSelection()->SelectAtPoint(50.0f, 0.0f, 1.0f), 0);
  EXPECT_EQ(UpdateLineTypeLabels(&view, view.GetViewSelection()->Record(), 2, "", "", nullptr), kLabelsDone);
  EXPECT_FALSE(LayoutLabelsNeedUpdate(&view)) << "a design outside a layout";
  EXPECT_EQ(UpdateLineTypeLabels(nullptr, nullptr, 2, "", "", nullptr), kLabelsDone);
  // A one-up design whose layout is not open has no layout to warn of.
  zdoc_tag* sheet = inewtemporarydesign();
  design->docmode = 4;
  design->docchaintop = sheet;
  EXPECT_FALSE(LayoutLabelsNeedUpdate(&view)) << "a plain view";
  EXPECT_EQ(UpdateLineTypeLabels(&view, view.GetViewSelection()->Record(), 3, "", "", nullptr), kLabelsDone);
  design->docchaintop = nullptr;
  design->docmode = 1;
  iclosetemporarydesign(sheet);

  view.GetViewSelection()->ClearInto(nullptr);
  view.SetCoreDocument(nullptr);
  iclosetemporarydesign(design);
}

}  // namespace
