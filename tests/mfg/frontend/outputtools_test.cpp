// The temporary output of a layout from its window's menu: made from the
// dialog's choices and shown alone, copied into a layer in one undo step,
// marked at its corners, measured for the information box and replaced by
// a report page.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/mfg/laserreport.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "iface/mfglayers.h"
#include "iface/mfgoutput.h"
#include "mfg/blanking/blanking.h"
#include "mfg/frontend/mfgselection.h"
#include "mfg/frontend/outputtools.h"
#include "platform/qt/controls.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class OutputTools : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    // The view keeps what the output commands remember in its parts.
    SetMfgViewPartsMaker([](CMfgView* v) { return std::make_unique<CMfgFrontParts>(v); });
    InstallOutputTools();
  }
  void TearDown() override {
    RemoveOutputTools();
    SetMfgViewPartsMaker(nullptr);
    MfgFrontendTest::TearDown();
  }
  bool command(uint32_t id) { return view.oncmdmsg(id, 0, nullptr); }
  zitemtree* at(const char* path) { return FindSectionByPath(z, path); }
  // The length of the rules of the type in the section and below.
  float rulelength(const char* path, int type) {
    zitem* items = CollectSectionItems(z, path, "0..", nullptr, nullptr);
    float length = 0;
    for (zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && asline(i)->typecode == type)
        length += asline(i)->geom.length;
    idelitemlist(&items);
    clearmsg();
    return length;
  }
  // Whether the view draws the top-level section of the path.
  bool drawn(const char* path) {
    int32_t on = 0;
    ichecklayoutoverlays(z, view.GetZView(), &view.GetZView()->viewfilter, &path, &on, 1);
    clearmsg();
    return on != 0;
  }
  int outputsections() {
    int n = 0;
    foreachsectionentry(z->rootsection, [&](zitemtree* s) {
      n += s->header != nullptr && std::string(s->header->name, 10).rfind("TEMPOUTPUT", 0) == 0 ? 1 : 0;
    });
    return n;
  }
  // The make dialog answered with its own choices.
  void answermake() {
    onmodal = [](qb::desk::Dialog& d) {
      d.onok();
      return d.result();
    };
  }
};

TEST_F(OutputTools, TheMenuMakesTheOutputOnceAndTheViewShowsItAloneUntilHidden) {
  layout();
  answermake();
  ASSERT_TRUE(command(qb::cmd::kOutMake));
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_NE(at(":TEMPOUTPUT"), nullptr);
  // The one-up's box is the output's cut rules, the sheet not among them.
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 1), 300.0f, 0.01f);
  EXPECT_TRUE(drawn(":TEMPOUTPUT"));
  EXPECT_FALSE(drawn(":L1"));
  EXPECT_FALSE(drawn(":SHEET"));
  ASSERT_TRUE(command(qb::cmd::kOutShow));
  EXPECT_FALSE(drawn(":TEMPOUTPUT"));
  EXPECT_TRUE(drawn(":L1"));
  EXPECT_TRUE(drawn(":SHEET"));
  // Made again, it takes the place of the first.
  ASSERT_TRUE(command(qb::cmd::kOutMake));
  EXPECT_EQ(outputsections(), 1);
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 1), 300.0f, 0.01f);
  EXPECT_TRUE(drawn(":TEMPOUTPUT"));
  ASSERT_TRUE(command(qb::cmd::kOutDelete));
  EXPECT_EQ(at(":TEMPOUTPUT"), nullptr);
  EXPECT_TRUE(drawn(":L1"));
  // Without an output the commands that need one say so.
  boxes.clear();
  for (uint32_t id : {qb::cmd::kOutShow, qb::cmd::kOutCopyToLayer, qb::cmd::kOutAddRegMarks, qb::cmd::kOutReport})
    ASSERT_TRUE(command(id));
  ASSERT_EQ(boxes.size(), 4u);
  for (const std::string& b : boxes) EXPECT_EQ(b, "没有临时输出: 先生成临时输出.");
}

TEST_F(OutputTools, TheMakeDialogTakesAKindOfOneToElevenAndAWindowFromLowToHigh) {
  layout();
  struct Case {
    const char* kind;
    bool window;
    const char* xto;
    bool taken;
  } cases[] = {{"0", false, "120", false}, {"12", false, "120", false}, {"x", false, "120", false},
               {"2.5", false, "120", false}, {"11", false, "120", true},  {"3", true, "-30", false},
               {"3", true, "50", true}};
  for (const Case& c : cases) {
    bool ended = false;
    onmodal = [&](qb::desk::Dialog& d) {
      type(d, 103, c.kind);
      if (c.window) click(d, 104);
      type(d, 105, "-20");
      type(d, 106, c.xto);
      type(d, 107, "-20");
      type(d, 108, "70");
      d.onok();
      ended = d.ended();
      return ended ? d.result() : qb::kAnswerCancel;
    };
    boxes.clear();
    ASSERT_TRUE(command(qb::cmd::kOutMake));
    EXPECT_EQ(ended, c.taken) << c.kind << " " << c.xto;
    EXPECT_EQ(boxes.empty(), c.taken) << c.kind << " " << c.xto;
  }
  // The window from -20 to 50 across keeps the box's left half: the left
  // side and the halves of the two long sides (a window among the filter's
  // range blocks let nothing through).
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 1), 150.0f, 0.01f);
}

TEST_F(OutputTools, CopyingIntoALayerWithoutItemsMakesItInOneUndoStep) {
  layout();
  put("ZNOL", 1);
  isetitextvar(z, "O1N$", "OUT");
  clearmsg();
  ASSERT_TRUE(MakeTempOutput(z, view.GetZView(), OutputRequest{}).empty());
  ASSERT_EQ(at(":L1O1"), nullptr);
  std::vector<std::string> offered;
  onmodal = [&](qb::desk::Dialog& d) {
    auto* box = dynamic_cast<qb::desk::ComboBox*>(d.getdlgitem(101));
    for (int k = 0; box != nullptr && k < box->getcount(); ++k) {
      offered.push_back(box->getlbtext(k));
      if (offered.back() == "OUT") box->setcursel(k);
    }
    d.onok();
    return d.result();
  };
  int before = 0;
  for (const zundostep* s = z->undo.undolist; s != nullptr; s = s->next) ++before;
  ASSERT_TRUE(command(qb::cmd::kOutCopyToLayer));
  EXPECT_NE(std::find(offered.begin(), offered.end(), "OUT"), offered.end());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_NE(at(":L1O1:U1"), nullptr);
  EXPECT_NEAR(rulelength(":L1O1", 1), 300.0f, 0.01f);
  EXPECT_TRUE(drawn(":L1O1"));
  int after = 0;
  for (const zundostep* s = z->undo.undolist; s != nullptr; s = s->next) ++after;
  EXPECT_EQ(after, before + 1);
  view.OnUndoStep();
  clearmsg();
  EXPECT_EQ(at(":L1O1:U1"), nullptr);
  EXPECT_NEAR(rulelength(":L1O1", 1), 0.0f, 0.01f);
  EXPECT_NE(at(":TEMPOUTPUT"), nullptr);
}

TEST_F(OutputTools, MarksStandAtTheOutputsCornersAndTheInformationMeasuresIt) {
  layout();
  ASSERT_TRUE(MakeTempOutput(z, view.GetZView(), OutputRequest{}).empty());
  const std::vector<std::string> plain = OutputQueries(z);
  // The view's layers: the sheet's edge 20 round the one-up is output too.
  EXPECT_EQ(plain, (std::vector<std::string>{"页数: 0", "输出尺寸: 140 x 90", "拼版尺寸: 100 x 50"}));
  EXPECT_EQ(AddCornerRegMarks(z, 0, 10, 2, 10, 1), 4);
  ASSERT_NE(at(":TEMPOUTPUT:REGMARKS:MARK1"), nullptr);
  ASSERT_NE(at(":TEMPOUTPUT:REGMARKS:MARK4"), nullptr);
  // A cross of 10 centred 10 out from the output's lower left corner.
  zitem* first = CollectSectionItems(z, ":TEMPOUTPUT:REGMARKS:MARK1", "0..", nullptr, nullptr);
  zsize_tag e{};
  itemlistextent(first, &e);
  idelitemlist(&first);
  EXPECT_NEAR(e.xmin, -35, 0.01);
  EXPECT_NEAR(e.xmax, -25, 0.01);
  EXPECT_NEAR(e.ymin, -35, 0.01);
  EXPECT_NEAR(e.ymax, -25, 0.01);
  EXPECT_EQ(OutputQueries(z)[1], "输出尺寸: 170 x 120");
  // An open cross too small for its gap is refused by the core: none added.
  EXPECT_EQ(AddCornerRegMarks(z, 2, 4, 2, 10, 1), 0);
  // Pieces of a die made in splits are told one by one.
  zitemtree* split = section(at(":TEMPOUTPUT"), "SPLIT1");
  box(split, 0, 0, 60, 40, 1);
  std::vector<std::string> told = OutputQueries(z);
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told[1], "分块: 1 (1 x 1)");
  EXPECT_EQ(told[2], "SPLIT1: 60 x 40");
  ASSERT_TRUE(command(qb::cmd::kOutRemoveRegMarks));
  EXPECT_EQ(at(":TEMPOUTPUT:REGMARKS"), nullptr);
  EXPECT_EQ(OutputQueries(z)[3], "输出尺寸: 140 x 90");
}

#ifdef QB_KORVID_PROGRAM
TEST_F(OutputTools, AReportPageTakesThePlaceOfTheOutputOrSaysWhyNot) {
  layout();
  macro("page.cmd", "FROM 0,0 TO 200,0 TYPE 5\nTO 200,150\nTO 0,150\nTO 0,0\n");
  const std::string page = (dir_ / "PAGE.QRD").string();
  ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save " + page + " page.cmd >/dev/null 2>&1").c_str()), 0);
  int pages = -1;
  EXPECT_EQ(RunOutputReport(z, view.GetZView(), page, &pages), "没有临时输出: 先生成临时输出.");
  ASSERT_TRUE(MakeTempOutput(z, view.GetZView(), OutputRequest{}).empty());
  EXPECT_EQ(RunOutputReport(z, view.GetZView(), (dir_ / "NONE.QRD").string(), &pages),
            "模板不能读取: " + (dir_ / "NONE.QRD").string());
  ASSERT_NE(at(":TEMPOUTPUT"), nullptr);
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 1), 300.0f, 0.01f);
  EXPECT_EQ(RunOutputReport(z, view.GetZView(), page, &pages), "");
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(outputsections(), 1);
  // The page's first line of rule 5 and the three of rule 1 after it; the
  // one-up's 300 of cuts are gone with the output.
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 5), 200.0f, 0.01f);
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 1), 500.0f, 0.01f);
  // With a page variable, one page a value side by side: three of them.
  ASSERT_TRUE(MakeTempOutput(z, view.GetZView(), OutputRequest{}).empty());
  EXPECT_EQ(RunOutputReport(z, view.GetZView(), page, &pages, "PG", "2+1"), "");
  EXPECT_EQ(pages, 3);
  zsize_tag third{};
  char name[16] = {};
  ASSERT_EQ(igetoutputpagerect(z, 2, &third, name), 1);
  EXPECT_STREQ(name, "PAGE3");
  EXPECT_NEAR(third.xmin, 400, 0.01);
  EXPECT_NEAR(rulelength(":TEMPOUTPUT", 5), 600.0f, 0.01f);
  // A template without a bill-of-material table has no rows to make.
  EXPECT_EQ(MakeBomPages(z, view.GetZView(), page, &pages), "模板没有物料清单表格或放不下一行.");
}
#endif

}  // namespace
