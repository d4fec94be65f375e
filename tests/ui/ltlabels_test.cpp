// Line-type labels after a rule-type change: which label texts follow the
// new type and what they become.
#include "ui/common/util/ltlabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/mfg/loops.h"
#include "iface/annotations.h"
#include "iface/documents.h"
#include "iface/editing.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "ui/common/util/ruletypes.h"

namespace {

// The numbers of the entries of the main section: its items of the kind
// asked for, or with kind 0 every item and sub-section.
std::vector<int> itemnumbers(zdoc_tag* doc, int kind = 0) {
  std::vector<int> out;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    const bool leaf = n->kind == TREE_LEAF && n->item != nullptr;
    if (kind == 0 || (leaf && n->item->type == kind)) out.push_back(n->firstnum);
  });
  return out;
}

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
  // A new type without a special text leaves the name alone, no blank after it.
  std::string out;
  ASSERT_TRUE(NewLabelText("Spec 3pt", "Spec", "3pt", "压痕", "", &out));
  EXPECT_EQ(out, "压痕");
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

// A label that only names the line's type follows a change, unless its
// layer is locked: then it stays and the result says so.
TEST(LineTypeLabels, ALabelOnALockedLayerStays) {
  CKMApp app;
  for (const bool lock : {false, true}) {
    zdoc_tag* design = inewtemporarydesign();
    CKMView view;
    view.SetCoreDocument(design);
    ASSERT_TRUE(RunCommandLine(design, view.GetZView(), "FROM 0,0 TO 100,0"));
    const std::string cut = GetRuleTypeName(design, view.GetZView(), 1);
    const std::string crease = GetRuleTypeName(design, view.GetZView(), 2);
    const int layer = icreateoverlay(design, view.GetZView(), "Labels", 5, 1);
    ASSERT_GT(layer, 0);
    const std::vector<int> lines = itemnumbers(design, ITEM_LINE);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<int> before = itemnumbers(design);
    ASSERT_TRUE(RunCommandLine(design, view.GetZView(),
                               "LTLABEL '" + cut + "' ITEMREF " + std::to_string(lines[0]) + " POSITION 25 -10 TO 25 0"));
    ASSERT_GT(itemnumbers(design).size(), before.size()) << "the label is an entry of the main section";
    // The label goes to the layer: it is reached through the line it names.
    ASSERT_TRUE(RunCommandLine(design, view.GetZView(),
                               "movelayer (:," + std::to_string(lines[0]) + ") ITEMREF (:O1,1)"));
    ASSERT_EQ(itemnumbers(design), before) << "the label left the main section";
    if (lock) {
      uint8_t locks[kOverlaySlots + 1] = {};
      igetlockedlayers(design, locks);
      locks[layer] = 1;
      isetlockedlayers(design, locks);
    }
    view.GetViewSelection()->SetKind(1);
    ASSERT_NE(view.GetViewSelection()->SelectAtPoint(75.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(UpdateLineTypeLabels(&view, view.GetViewSelection()->Record(), 2, "", cut, nullptr),
              lock ? kLabelsLocked : kLabelsDone);
    zselitemref* labels = nullptr;
    ASSERT_EQ(ifindLTLabels(design, &labels), 1);
    char reference[300] = {}, buffer[4097] = {};
    int length = 0;
    igetlabeltext(labels, reference, buffer, &length, 4096);
    EXPECT_EQ(qb::toutf8(std::string(buffer, static_cast<size_t>(std::max(length, 0)))), lock ? cut : crease);
    idelselitemlst(&labels);
    view.GetViewSelection()->ClearInto(nullptr);
    view.SetCoreDocument(nullptr);
    iclosetemporarydesign(design);
  }
}

}  // namespace
