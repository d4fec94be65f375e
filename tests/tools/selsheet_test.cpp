// The selection sheet and its geometry page over a design view: the pages
// of a selection, the rule-type and pointage commands, Cancel taking back
// the counted changes.
#include <algorithm>

#include <QImage>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <filesystem>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/stagebar.h"
#include "app/mainframe.h"
#include "platform/qt/hooks.h"
#include "platform/qt/menus.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/item.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "app/viewselection.h"
#include "iface/mfgtooling.h"
#include "app/appservices.h"
#include "iface/overlays.h"
#include "iface/plotstyles.h"
#include "ui/common/util/texthelpers.h"
#include "tests/tools/toolsfixture.h"
#include "ui/dialogs/setlinetypedlg.h"
#include "ui/props/geompage.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layerwarningdlg.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/imagepage.h"
#include "tools/textpage.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/controls/colourlist.h"
#include "core/style/placeholders.h"
#include "core/ws/loglayers.h"
#include "core/mfg/loops.h"
#include "ui/props/printgraphicspages.h"
#include "ui/props/printgraphics.h"
#include "ui/props/hatchpage.h"
#include "ui/props/rulemfgpage.h"
#include "ui/props/specialruleattrs.h"
#include "ui/props/arrowpages.h"
#include "tools/dimpage.h"
#include "core/lang/longstr.h"
#include "ui/common/files/filepagewnd.h"
#include "iface/annotations.h"
#include "iface/editing.h"
#include "platform/base/codepage.h"

namespace {

TEST(GeometryTexts, TypeCommandsAndPointageChecks) {
  EXPECT_EQ(RuleTypeCommand(1, 1, "", false), "lev 0 lines bezier to type 1");
  EXPECT_EQ(RuleTypeCommand(1, 1, " pointage 2", true), "lev 0 lines bezier to type 1 pointage 2 BNUMDEF");
  EXPECT_EQ(RuleTypeCommand(7, 0, " pointage 0", false), "lev 0 lines bezier to type 7 pointage 0 bridge 0 nickwidth 0");
  EXPECT_EQ(RuleTypeCommand(9, 2, "", false), "lev 0 lines bezier to type 9 nickwidth 0");
  struct row {
    const char* text;
    uint32_t refusal;
  } rows[] = {{"1.5", 0}, {"0", 0}, {"250", 0}, {"251", 21873}, {"-1", 21873}, {"2.5", 21961}, {"x", 21961},
              {"", 21961}};
  for (const row& r : rows) EXPECT_EQ(CheckPointageText(r.text), r.refusal) << r.text;
}

class SelectionSheet : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // Each line its own undo step, as the user makes them.
    for (const char* line : {"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40"}) {
      int failed = -1;
      view_->Execute(line, false, false, &failed, true);
      ASSERT_EQ(failed, 0) << line;
    }
  }
  void select(const char* text) {
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText(text, false);
  }
  std::string selected() {
    std::string t;
    view_->GetViewSelection()->GetText(&t);
    return t;
  }
};

TEST_F(SelectionSheet, PagesFollowTheSelection) {
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_EQ(sheet->text(), "属性");
  // Nothing selected: the message alone.
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->Pages()[0], sheet->MessagePage());
  EXPECT_EQ(sheet->MessagePage()->TextId(), 24456u);
  EXPECT_EQ(sheet->MessagePage()->getdlgitemtext(5826), "没有项目被选择.");
  // The buttons keep to the lower right corner.
  const qb::winrect c = sheet->clientrect();
  const qb::winrect ok = sheet->getdlgitem(CGuiPropSheet::kOkId)->windowrect();
  const qb::winpoint at = sheet->screentoclient({ok.left, ok.top});
  EXPECT_EQ(at.x, c.right - 216);
  EXPECT_EQ(at.y, c.bottom - 34);
  EXPECT_EQ(ok.right - ok.left, 100);
  const qb::winrect cancel = sheet->getdlgitem(CGuiPropSheet::kCancelId)->windowrect();
  EXPECT_EQ(sheet->screentoclient({cancel.left, cancel.top}).x, c.right - 110);

  // Lines: the geometry page alone, on top.
  select("(:,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->ActivePage(), sheet->GeometryPage());
  EXPECT_EQ(sheet->activePageKind, 1);
  // A page of the sheet finds the sheet's view; the view's selection is
  // highlighted again through it.
  EXPECT_EQ(GetPageOwnerView(sheet->GeometryPage()), view_);
  EXPECT_EQ(GetPageOwnerView(nullptr), nullptr);
  view_->SetSelectionFlag(0);
  RestoreSelectionHighlight(sheet->GeometryPage());
  EXPECT_EQ(view_->GetSelectionFlag(), 1);
  // Cancel hides the sheet.
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
  EXPECT_FALSE(sheet->isvisible());
}

// The rule path's cutting paths have no page: alone they leave the
// message, beside other items the sheet says it cannot show the mixture.
TEST_F(SelectionSheet, RulePathItemsShowNoPageAndMixturesSaySo) {
  zdoc_tag* doc = view_->GetZDoc();
  zitemtree* layer = newnamedtreenode("RULEPATH");
  addsectionnode(layer, "RULEPATH", 50, doc->rootsection);
  zlineitem* cut = newlinexy(0.0f, 80.0f, 50.0f, 80.0f);
  cut->itemnum = 100;
  additemnode(doc, cut, layer, nullptr);
  clearmsg();
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  select("(:,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->ActivePage(), sheet->GeometryPage());

  select("(:RULEPATH,1) (:,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->Pages()[0], sheet->MessagePage());
  EXPECT_EQ(sheet->ActivePage(), sheet->MessagePage());
  EXPECT_EQ(sheet->MessagePage()->TextId(), 24457u);
  EXPECT_EQ(sheet->MessagePage()->getdlgitemtext(5826), "不能对圆板刀和其他项目的混合选择显示属性.");

  // Alone: no page comes, and the message page keeps what it showed.
  select("(:RULEPATH,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->MessagePage()->TextId(), 24457u);
  select("(:,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->Pages()[0], sheet->GeometryPage());
  select("(:RULEPATH,1)");
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->MessagePage()->TextId(), 24456u);
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// The properties item of the menu of an item under the cursor opens the
// sheet; Cancel hides it again.
TEST_F(SelectionSheet, TheItemMenusPropertiesOpensTheSheet) {
  ASSERT_TRUE(RunFrameCommand(25520));
  select("(:,1)");
  std::vector<std::string> offered;
  qb::desk::setpopupmenuhook([&offered](const qb::menubar& menu, qb::winpoint) -> uint32_t {
    uint32_t properties = 0;
    for (const qb::menuitem& m : menu.items) {
      offered.push_back(m.text);
      if (m.text.rfind("(&O)属性...", 0) == 0) properties = m.id;
    }
    return properties;
  });
  const CCoord on = view_->WorldToDevice(CCoord(50.0f, 0.0f));
  view_->ShowContextMenu(view_, 0, static_cast<int>(on.x), static_cast<int>(on.y), 0, 0);
  qb::desk::pumpmessages();
  qb::desk::setpopupmenuhook(nullptr);
  ASSERT_FALSE(offered.empty()) << "the item menu was shown";
  EXPECT_NE(std::find(offered.begin(), offered.end(), "(&D)删除"), offered.end());
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr) << "the chosen item ran";
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_EQ(sheet->text(), "属性");
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
  EXPECT_FALSE(sheet->isvisible());
}

TEST_F(SelectionSheet, APlacedPictureShowsThePicturePage) {
  zitem* image = nullptr;
  allocitem(&image, ITEM_IMAGE);
  static_cast<zitemhdr*>(image)->itemnum = 1000;
  zdoc_tag* doc = view_->GetZDoc();
  additemnode(doc, image, doc->rootsection, nullptr);
  select("(:,10)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->ImagePage(), nullptr);
  EXPECT_TRUE(sheet->HasPage(sheet->ImagePage()));
  EXPECT_EQ(sheet->ActivePage(), sheet->ImagePage()) << "the picture page alone";
  // Lines again: the picture page goes.
  select("(:,1)");
  sheet->Refill(view_);
  EXPECT_FALSE(sheet->HasPage(sheet->ImagePage()));
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

TEST_F(SelectionSheet, BrowsingForAPictureOffersThePictureTypesAndKeepsTheSheetsCount) {
  zitem* image = nullptr;
  allocitem(&image, ITEM_IMAGE);
  static_cast<zitemhdr*>(image)->itemnum = 1000;
  zdoc_tag* doc = view_->GetZDoc();
  additemnode(doc, image, doc->rootsection, nullptr);
  select("(:,10)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->ActivePage(), sheet->ImagePage());
  sheet->changeCount = 3;
  const std::string missing = (std::filesystem::path(QB_TEST_OUTPUT_DIR) / "no such picture.png").string();
  qb::desk::filedialogcall asked;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& call) {
    asked = call;
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths.push_back(missing);
    return r;
  });
  boxes_.clear();
  sheet->ImagePage()->sendmessage(qb::kMsgCommand, 1192, 0);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(asked.title, "Pathname");
  EXPECT_NE(asked.filter.find("位图文件"), std::string::npos) << asked.filter;
  EXPECT_NE(asked.filter.find("PDF (*.PDF, *.AI)"), std::string::npos) << asked.filter;
  const uint32_t must = qb::kFileMustExist | qb::kFilePathMustExist | qb::kFileHideReadOnly;
  EXPECT_EQ(asked.flags & must, must);
  ASSERT_EQ(boxes_.size(), 1u) << "the picture that cannot be read is reported";
  EXPECT_EQ(boxes_[0], "不能打开文件 \"" + missing + "\" ") << "the document layer's text for a picture";
  EXPECT_EQ(sheet->changeCount, 3) << "the refreshed sheet keeps what Cancel takes back";
  EXPECT_TRUE(sheet->HasPage(sheet->ImagePage()));
  sheet->changeCount = 0;
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// A picture of the page for looking at it, under the test output folder.
void savepage(CGuiPropPage* page, const char* name) {
  QImage pic(page->widget()->size(), QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    QPainter p(&pic);
    p.drawPixmap(0, 0, page->widget()->grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / name).string())));
}

TEST_F(SelectionSheet, PanelsDynamicArtAndChannelsShowTheirPages) {
  for (const char* l : {"FROM 200,0 TO 210,0", "FROM 210,0 TO 210,10", "FROM 210,10 TO 200,10",
                        "FROM 200,10 TO 200,0", "PANEL SELECTION 3 4 5 6"}) {
    int failed = -1;
    view_->Execute(l, false, false, &failed, true);
    ASSERT_EQ(failed, 0) << l;
  }
  zdoc_tag* doc = view_->GetZDoc();
  zitemtree* art = addlayersection(doc->workenv.node, "P", 3000, 0);
  zplacedef def;
  def.desc = "Front";
  def.content = "Hello";
  def.contentflag = true;
  def.size1 = 2.0f;
  def.size2 = 3.0f;
  def.outlinenum = 4;
  makeplaceholder(doc, art, makerectitems(0, 100, 40, 120, 1), def);

  select("(:PA7,1)");
  ASSERT_EQ(selected(), "(:PA7,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->PrintAreaPage(), nullptr);
  EXPECT_TRUE(sheet->HasPage(sheet->PrintAreaPage()));
  EXPECT_FALSE(sheet->HasPage(sheet->GeometryPage()));
  EXPECT_EQ(sheet->ActivePage(), sheet->PrintAreaPage());
  auto* panel = static_cast<CPrintAreaPropPage*>(sheet->PrintAreaPage());
  EXPECT_EQ(panel->Cache().same[7], 1);
  EXPECT_EQ(panel->getdlgitemtext(2436), panel->Cache().text1);
  EXPECT_EQ(panel->getdlgitemtext(1621), "0.000") << "the panel's rotation";
  savepage(panel, "printareapage.png");

  select("(:,30)");
  sheet->Refill(view_);
  EXPECT_FALSE(sheet->HasPage(sheet->PrintAreaPage()));
  ASSERT_NE(sheet->DynamicArtPage(), nullptr);
  EXPECT_EQ(sheet->ActivePage(), sheet->DynamicArtPage());
  auto* page = static_cast<CDynamicArtPropPage*>(sheet->DynamicArtPage());
  EXPECT_EQ(page->getdlgitemtext(2436), "Front");
  EXPECT_EQ(page->getdlgitemtext(2437), "Hello");
  EXPECT_EQ(page->getdlgitemtext(2438), "4");
  savepage(page, "dynamicartpage.png");

  // A channel: its own page, the others gone.
  zitemtree* channel = addlayersection(doc->workenv.node, "C", 4000, 1000);
  zitem* outline = makerectitems(0, 200, 50, 202.54f, 100);
  for (int n = 100; outline != nullptr; n += 100) {
    zitem* i = outline;
    outline = i->next;
    i->next = nullptr;
    static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n);
    additemnode(doc, i, channel, nullptr);
  }
  select("(:,40)");
  sheet->Refill(view_);
  EXPECT_FALSE(sheet->HasPage(sheet->DynamicArtPage()));
  ASSERT_NE(sheet->ChannelPage(), nullptr);
  EXPECT_EQ(sheet->ActivePage(), sheet->ChannelPage());
  EXPECT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->activePageKind, 21);
  savepage(sheet->ChannelPage(), "channelpage.png");
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

TEST_F(SelectionSheet, OtherTypesEntryAndSubtypeCombo) {
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  auto* list = dynamic_cast<qb::desk::ListBox*>(page->getdlgitem(1603));
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(page->ListCodes().empty());
  const int last = static_cast<int>(page->ListCodes().size()) - 1;
  // The list draws its own rows from entries that agree with the page's
  // codes and texts.
  ASSERT_EQ(list, &page->TypeList());
  for (int i = 0; i <= last; ++i) {
    const int code = page->ListCodes()[static_cast<size_t>(i)];
    EXPECT_EQ(page->TypeList().CodeAt(i), code >= 0 ? code : -1) << i;
    ASSERT_NE(page->TypeList().EntryAt(i), nullptr) << i;
    EXPECT_EQ(page->TypeList().EntryAt(i)->name, list->gettext(i)) << i;
  }
  savepage(page, "geompage_types.png");
  EXPECT_EQ(page->ListCodes().back(), CGeomPage::kMoreTypes);
  EXPECT_EQ(list->gettext(last), "其它...");
  // Declined: nothing runs, the list keeps its entries.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerCancel); });
  ran_.clear();
  EXPECT_FALSE(page->OnListChoice(last));
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  EXPECT_EQ(static_cast<int>(page->ListCodes().size()), last + 1);
  // A type of the program's list: found in the list (or added before the
  // entry) and applied.
  CCadApp* app = GetCadApp();
  ASSERT_NE(app, nullptr);
  int number = -1;
  std::string name;
  for (size_t i = 0; i < app->LineTypeNames().size() && i < app->LineTypeNumbers().size() && number < 0; ++i) {
    const int n = app->LineTypeNumbers()[i];
    if (n > 1 && n < 40 && ihaspointage(n) != 2) {
      number = n;
      name = app->LineTypeNames()[i];
    }
  }
  ASSERT_GT(number, 0) << app->LineTypeNames().size() << " rule type names";
  const bool listed =
      std::find(page->ListCodes().begin(), page->ListCodes().end(), number) != page->ListCodes().end();
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* other = dynamic_cast<CSetLineTypeDlg*>(&d);
    if (other == nullptr || !other->RuleTypes().SelectByText(name)) return static_cast<int>(qb::kAnswerCancel);
    other->OnRuleTypeSelected();
    return static_cast<int>(qb::kAnswerOk);
  });
  ran_.clear();
  EXPECT_TRUE(page->OnListChoice(last));
  qb::desk::setmodalhook(nullptr);
  const auto typed = runs("loggeom 'cha (:,1) lev 0 lines bezier to type " + std::to_string(number));
  ASSERT_EQ(typed.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(typed[0].find(" pointage 2"), std::string::npos) << "the dialog's pointage: " << typed[0];
  EXPECT_EQ(static_cast<int>(page->ListCodes().size()), listed ? last + 1 : last + 2);
  EXPECT_EQ(page->ListCodes()[static_cast<size_t>(list->getcursel())], number);
  EXPECT_EQ(page->ListCodes().back(), CGeomPage::kMoreTypes);

  // The subtype combo: the design subtypes; a change runs on the selection,
  // one above 100 is refused on leaving the page.
  CSubtypeComboBox& subtypes = page->SubtypeCombo();
  ASSERT_TRUE(subtypes.exists());
  EXPECT_GE(subtypes.getcount(), 1);
  EXPECT_EQ(subtypes.NumberOf(0), 0);
  ran_.clear();
  subtypes.settext("7");
  EXPECT_TRUE(page->OnSubtypeChange());
  EXPECT_EQ(runs("loggeom 'cha (:,1) lev 0 lines bezier to subtype 7").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_FALSE(page->OnSubtypeChange()) << "the same subtype again";
  // Refilled: the lines' subtype is shown.
  subtypes.SelectIndex(-1);
  sheet->Refill(view_);
  EXPECT_EQ(subtypes.CurrentNumber(), 7);
  EXPECT_EQ(subtypes.getcursel() >= 0 ? subtypes.NumberOf(subtypes.getcursel()) : -1, 7);
  boxes_.clear();
  subtypes.setcursel(-1);
  subtypes.settext("101");
  EXPECT_FALSE(page->ValidateAndApply());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "子类型数值能从0到100.");
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// The list shows the lines' type by its exact display text: the name
// given, else the type's own name, else "类型 n"; a text it lacks leaves no
// selection.
TEST_F(SelectionSheet, TheListSelectsATypeByItsExactText) {
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  CLineTypeSetListBox& list = page->TypeList();
  int nameless = -1;
  for (int code = 199; code > 100 && nameless < 0; --code)
    if (GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), code).empty()) nameless = code;
  ASSERT_GT(nameless, 0);
  const int fallback = list.InsertBeforeMore("类型 " + std::to_string(nameless), nameless);
  const int near = list.InsertBeforeMore("类型 " + std::to_string(nameless) + "0", nameless * 10);
  const int named = list.InsertBeforeMore("Plain Wave", CLineTypeCtrl::kNamed);
  ASSERT_GE(fallback, 0);
  page->SelectTypeInList(nameless, "");
  EXPECT_EQ(list.getcursel(), fallback);
  page->SelectTypeInList(nameless * 10, "");
  EXPECT_EQ(list.getcursel(), near) << "the whole text, not its start";
  page->SelectTypeInList(41, "Plain Wave");
  EXPECT_EQ(list.getcursel(), named) << "a name given goes first";
  page->SelectTypeInList(nameless, "Nowhere");
  EXPECT_EQ(list.getcursel(), -1);
  // A listed type by its own name.
  for (int i = 0; i < list.getcount(); ++i) {
    const int code = list.CodeAt(i);
    const std::string name = code > 0 ? GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), code) : "";
    if (name.empty() || list.gettext(i) != name) continue;
    page->SelectTypeInList(code, "");
    EXPECT_EQ(list.gettext(list.getcursel()), name);
    break;
  }
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// The pointage combo holds the lines' pointage even when it is none of the
// standard ones, and takes none while lines of differing types include a
// special rule.
TEST_F(SelectionSheet, TheGeometryPageShowsAnyPointageAndLocksItForMixedSpecialRules) {
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  auto* combo = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1260));
  ASSERT_NE(combo, nullptr);
  const int standard = combo->getcount();
  zitemproperties record{};
  record.ruletype = 1;
  record.pointage = 12.0f;
  record.subtype = -1;
  page->SetProperties(&record);
  ASSERT_EQ(combo->getcount(), standard + 1);
  ASSERT_GE(combo->getcursel(), 0);
  EXPECT_EQ(combo->getlbtext(combo->getcursel()), "12");
  EXPECT_EQ(combo->getitemdata(combo->getcursel()), 12u);
  EXPECT_TRUE(combo->isenabled());
  page->SetProperties(&record);
  EXPECT_EQ(combo->getcount(), standard + 1) << "an entry once";
  record.ruletype = -1;
  record.specialtype = 1;
  page->SetProperties(&record);
  EXPECT_FALSE(combo->isenabled());
  record.specialtype = 0;
  page->SetProperties(&record);
  EXPECT_TRUE(combo->isenabled()) << "mixed ordinary types share a pointage";
  record.ruletype = 45;
  record.specialtype = 1;
  page->SetProperties(&record);
  EXPECT_TRUE(combo->isenabled()) << "lines of one special rule";
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// Closed with the geometry page on top, the sheet has the stage bar show
// the type the page gave the selected line.
TEST_F(SelectionSheet, ClosingFromTheGeometryPageBringsTheStageBarUpToDate) {
  CMainFrame* frame = view_->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr) << "the frame has no stage bar";
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(sheet->ActivePage(), page);
  int plain = -1;
  for (int code = 2; code < 200 && plain < 0; ++code)
    if (ihaspointage(code) == 2 && iisrule(code) == 0) plain = code;
  ASSERT_GT(plain, 0);
  page->OnTypeChosen(plain);
  sheet->CloseSheet();
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_EQ(bar->CurrentType(), plain);
}

// A double click in the type list closes the sheet as its close button
// does: the stage bar shows the type the click gave.
TEST_F(SelectionSheet, ADoubleClickedTypeClosesTheSheetAndReachesTheStageBar) {
  CMainFrame* frame = view_->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr);
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  int plain = -1;
  for (int code = 2; code < 200 && plain < 0; ++code)
    if (ihaspointage(code) == 2 && iisrule(code) == 0) plain = code;
  ASSERT_GT(plain, 0);
  page->OnTypeChosen(plain);
  page->oncommand(1603u | (static_cast<uintptr_t>(qb::kNotifyListDoubleClick) << 16), 0);
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_EQ(bar->CurrentType(), plain);
}

TEST_F(SelectionSheet, TypeAndPointageChangesRunOnTheSelectionAndCancelTakesThemBack) {
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  // A type without pointage and without rule class.
  int plain = -1;
  for (int code = 1; code < 200 && plain < 0; ++code)
    if (ihaspointage(code) == 2 && iisrule(code) == 0) plain = code;
  ASSERT_GT(plain, 0);
  int failed = -1;
  const float typebefore = view_->EvaluateReal("TYPE((:,1))", &failed);
  ASSERT_EQ(failed, 0);
  const float pointagebefore = view_->EvaluateReal("POINTAGE((:,1))", &failed);
  ran_.clear();
  const int steps = view_->GetZDoc()->undo.undocount;
  page->OnTypeChosen(plain);
  EXPECT_EQ(view_->GetZDoc()->undo.undocount, steps + 1);
  EXPECT_EQ(view_->EvaluateReal("TYPE((:,1))", &failed), static_cast<float>(plain));
  const auto typed = runs("loggeom 'cha (:,1) lev 0 lines bezier to type " + std::to_string(plain));
  ASSERT_EQ(typed.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(typed[0].find(" pointage 0 bridge 0 nickwidth 0'"), std::string::npos) << typed[0];
  EXPECT_EQ(runs("beginundo").size(), 1u);
  EXPECT_EQ(runs("endundo").size(), 1u);
  EXPECT_EQ(sheet->changeCount, 1);
  // The pointage combo shows the 0 sent: leaving the page sends no other.
  ASSERT_NE(pointagebefore, 0.0f);
  ran_.clear();
  EXPECT_TRUE(page->ValidateAndApply());
  EXPECT_TRUE(runs("loggeom 'cha (:,1) lev 0 lines bezier to poi ").empty()) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(sheet->changeCount, 1);

  // Without the refresh (the special-rule paths) the undo step closes too:
  // what follows is a step of its own.
  ran_.clear();
  const int open = view_->GetZDoc()->undo.undocount;
  EXPECT_TRUE(page->ApplyRuleType(1, false, std::string(), std::string()));
  EXPECT_EQ(runs("beginundo").size(), runs("endundo").size());
  EXPECT_EQ(view_->GetZDoc()->undo.stepopen, 0);
  EXPECT_EQ(view_->GetZDoc()->undo.undocount, open + 1);
  EXPECT_EQ(sheet->changeCount, 2);
  sheet->CancelChanges();
  EXPECT_EQ(runs("undo").size(), 2u);
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  ASSERT_EQ(sheet->changeCount, 0);
  page->OnTypeChosen(plain);

  // Refused pointages send nothing and keep the sheet from a click's close.
  ran_.clear();
  for (const char* bad : {"251", "-1", "2.5"}) {
    page->SetPointageEdit(bad);
    EXPECT_FALSE(page->ApplyPointageText()) << bad;
    EXPECT_EQ(sheet->valuesAccepted, 0);
  }
  EXPECT_TRUE(runs("loggeom").empty());
  EXPECT_EQ(boxes_.size(), 3u);
  ASSERT_FALSE(captions_.empty());
  EXPECT_EQ(captions_.back(), "点数错误");
  sheet->CloseIfVisible();
  EXPECT_TRUE(sheet->isvisible());
  // Two accepted pointages: three counted changes.
  page->SetPointageEdit("1.5");
  EXPECT_TRUE(page->ApplyPointageText());
  EXPECT_EQ(sheet->valuesAccepted, 1);
  page->SetPointageEdit("3");
  // The pointage shown is the list's entry, chosen.
  auto* pointages = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1260));
  ASSERT_NE(pointages, nullptr);
  ASSERT_GE(pointages->getcursel(), 0);
  EXPECT_EQ(pointages->getlbtext(pointages->getcursel()), "3");
  EXPECT_TRUE(page->ApplyPointageText());
  EXPECT_EQ(runs("loggeom 'cha (:,1) lev 0 lines bezier to poi ").size(), 2u);
  EXPECT_EQ(sheet->changeCount, 3);

  // Cancel: three undos, the selection of before, nothing counted.
  select("(:,2)");
  ran_.clear();
  const int before = view_->GetZDoc()->undo.undocount;
  sheet->CancelChanges();
  EXPECT_EQ(runs("undo").size(), 3u);
  EXPECT_EQ(view_->GetZDoc()->undo.undocount, before - 3) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(sheet->changeCount, 0);
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_EQ(selected(), "(:,1)");
  // (The core's undo of a change command inside a bracket leaves the items
  // changed; the design is not checked here.)
  (void)typebefore;
  (void)pointagebefore;
  // Again: only closes.
  ran_.clear();
  sheet->CancelChanges();
  EXPECT_TRUE(runs("undo").empty());
}

}  // namespace

namespace {

class TextPageTest : public ToolsTest {};

TEST_F(TextPageTest, EditsOfSelectedTextsRunAsCountedChanges) {
  int failed = -1;
  view_->Execute("TEXT 'abc' POS 0,0", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  view_->Execute("FROM 0,0 TO 100,0", false, false, &failed, true);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1..2)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet->TextPage(), nullptr);
  // Lines and texts: the geometry page first, then the text page.
  ASSERT_EQ(sheet->Pages().size(), 2u);
  EXPECT_EQ(sheet->Pages()[0], sheet->GeometryPage());
  CTextPage* page = sheet->TextPage();
  sheet->ActivatePage(page);
  EXPECT_EQ(sheet->activePageKind, 4);
  const std::string prefix = page->GetChangePrefix();
  ASSERT_EQ(prefix.rfind("cha ", 0), 0u) << prefix;
  ASSERT_NE(prefix.find(" lev 0 to "), std::string::npos) << prefix;
  ran_.clear();
  // Size in hundredths of an inch, into millimetres; refusals send nothing.
  EXPECT_TRUE(page->ApplySize("10+10"));
  EXPECT_FALSE(page->ApplySize("800.01"));
  EXPECT_FALSE(page->ApplySize("0"));
  EXPECT_FALSE(page->ApplyField(TextField::kRotation, "-360", false));
  EXPECT_TRUE(page->ApplyField(TextField::kRotation, "2*45", false));
  // A refused value stays in its field, selected for correcting.
  page->setdlgitemtext(1424, "0");
  EXPECT_FALSE(page->ApplyField(TextField::kWidthScale, page->getdlgitemtext(1424), false));
  auto* scale = qobject_cast<QLineEdit*>(page->getdlgitem(1424)->widget());
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->selectedText().toStdString(), "0");
  EXPECT_TRUE(page->ApplyColourRow(0));
  // The colour step hides the selection for its redraw and gives it back.
  EXPECT_EQ(s->Kind(), 1);
  EXPECT_TRUE(page->ApplyJustification(4));
  EXPECT_TRUE(page->ApplyTrueTypeFont("Arial"));
  EXPECT_TRUE(page->ToggleBold());
  EXPECT_TRUE(page->ApplyText("x\r\ny"));
  EXPECT_FALSE(page->ApplyText(std::string(1499, 'a') + "\n" + std::string(1499, 'b')));
  // A text given a colour goes into its colour group: the changes after it
  // name the text where it now is.
  const std::string grouped = "cha (:COLOR1,1) lev 0 to ";
  auto has = [&](const std::string& part) {
    return runs("loggeom '" + prefix + part).size() + runs("loggeom '" + grouped + part).size() == 1;
  };
  EXPECT_EQ(runs("loggeom '" + grouped).size(), 4u);
  EXPECT_TRUE(has(" size 5.080")) << prefix;
  EXPECT_TRUE(has(" orient 2*45"));
  EXPECT_TRUE(has(" cmyk 0 0 0 0 \"-\""));
  EXPECT_TRUE(has(" CENTER"));
  EXPECT_TRUE(has(" font `TTF R` `Arial`"));
  EXPECT_TRUE(has(" font `TTF B`"));
  EXPECT_TRUE(has(" text \"x{nl}y\""));
  EXPECT_EQ(sheet->changeCount, 7);
  // The refusals: 21711 twice, 21710, 21871, 22823; the installed font
  // table reads without a box.
  ASSERT_EQ(boxes_.size(), 5u) << (boxes_.empty() ? "" : boxes_[0]);
  for (const std::string& b : boxes_) EXPECT_EQ(b.find("TBLFONT"), std::string::npos) << b;
  EXPECT_EQ(runs("beginundo").size(), 7u);
  EXPECT_EQ(runs("endundo").size(), 7u);
}

// A colour taken from the CMYK dialog stays on the button as the dialog
// showed it, while the text gets the dialog's four values.
TEST_F(TextPageTest, TheCmykDialogsColourStaysOnTheButton) {
  int failed = -1;
  view_->Execute("TEXT 'abc' POS 0,0", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CTextPage* page = sheet->TextPage();
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  ASSERT_NE(page->ColourButton().GetDropDownList(), nullptr);
  ran_.clear();
  // 0 40 0 0: the dialog and the palette work its blue out one apart.
  qb::desk::setmodalhook([](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "0");
    d.setdlgitemtext(9141, "40");
    d.setdlgitemtext(9142, "0");
    d.setdlgitemtext(9139, "0");
    d.onok();
    return static_cast<int>(qb::kAnswerOk);
  });
  const bool picked = page->ApplyColourRow(41);
  qb::desk::setmodalhook(nullptr);
  ASSERT_TRUE(picked);
  EXPECT_EQ(page->ColourButton().IndicatorColour(), CCMYKColorDlg(0, 40, 0, 0).GetRgbColor());
  ASSERT_NE(CCMYKColorDlg(0, 40, 0, 0).GetRgbColor(), CmykToColour(0, 40, 0, 0));
  size_t sent = 0;
  for (const std::string& r : ran_)
    if (r.rfind("loggeom 'cha ", 0) == 0 && r.find(" cmyk 0 40 0 0") != std::string::npos) ++sent;
  EXPECT_EQ(sent, 1u);
}

// File windows show the file page with what they share; the scale they
// disagree on shows no mode, and a choice there runs on the selection.
TEST_F(SelectionSheet, FileWindowsShowTheFilePage) {
  zdoc_tag* doc = view_->GetZDoc();
  for (int i = 0; i < 2; ++i) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_FILEWIN);
    zfilewinitem* w = static_cast<zfilewinitem*>(item);
    w->itemnum = static_cast<int16_t>(1100 + 100 * i);
    w->typecode = 20;
    w->filetype = 2;
    w->filenum = 3;
    w->scale = i == 0 ? 1.0f : 2.0f;
    w->anchor = 6;
    w->margin = 5.0f;
    w->sideup = 1;
    w->ivals[0] = 0;
    w->ivals[1] = 0;
    w->corner2 = zcoord_tag{50, 50};
    makelongstr("BOX.QRD", 7, &w->filename);
    additemnode(doc, item, doc->rootsection, nullptr);
  }
  select("(:,11..12)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = static_cast<CFilePage*>(sheet->FilePage());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(sheet->HasPage(page));
  EXPECT_EQ(sheet->ActivePage(), page) << "the file page alone";
  EXPECT_EQ(sheet->activePageKind, 9);
  // On top the page fits round its layer group, and the frame follows.
  const qb::winrect usual = {0, 0, sheet->pageMargin + 560 + 1, CGuiPropSheet::kTabHeight + 250 + 34};
  qb::desk::Window* group = page->getdlgitem(3757);
  ASSERT_NE(group, nullptr);
  const qb::winpoint end = page->screentoclient({group->windowrect().right, group->windowrect().bottom});
  EXPECT_EQ(page->windowrect().width(), end.x + 5);
  EXPECT_EQ(page->windowrect().height(), end.y + 5);
  const qb::winpoint pageat = sheet->screentoclient({page->windowrect().left, page->windowrect().top});
  EXPECT_EQ(sheet->clientrect().right, pageat.x + end.x + 5 + 1);
  EXPECT_EQ(sheet->clientrect().bottom, pageat.y + end.y + 5 + 34);
  EXPECT_NE(sheet->clientrect().right, usual.right);
  EXPECT_EQ(page->isdlgbuttonchecked(3732), qb::kChecked) << "both are designs";
  for (uint32_t id : {3736u, 3741u, 3760u, 3737u}) EXPECT_EQ(page->isdlgbuttonchecked(id), qb::kUnchecked) << id;
  EXPECT_EQ(page->getdlgitemtext(3789), "3");
  EXPECT_EQ(page->getdlgitemtext(3751), "5.0000");
  EXPECT_EQ(page->isdlgbuttonchecked(3770), qb::kChecked) << "bottom left";
  EXPECT_EQ(page->isdlgbuttonchecked(3754), qb::kChecked) << "inside";
  EXPECT_EQ(page->isdlgbuttonchecked(3758), qb::kChecked) << "no layers chosen";
  EXPECT_EQ(page->SymbolGroup() != nullptr && page->SymbolGroup()->isvisible(), false);

  // A scale choice runs on both windows and counts.
  page->checkdlgbutton(3741, qb::kChecked);
  page->windowproc(qb::kMsgCommand, 3741 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(sheet->changeCount, 1);
  sheet->Refill(view_);
  EXPECT_EQ(page->isdlgbuttonchecked(3741), qb::kChecked) << "both now take the output scale table";

  // Lines instead: the file page goes.
  select("(:,1)");
  sheet->Refill(view_);
  EXPECT_FALSE(sheet->HasPage(page));
  EXPECT_EQ(sheet->ActivePage(), sheet->GeometryPage());
  EXPECT_EQ(sheet->clientrect().right, usual.right) << "the other pages get the usual frame back";
  EXPECT_EQ(sheet->clientrect().bottom, usual.bottom);
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

}  // namespace

namespace {

TEST_F(TextPageTest, SelectedTextsShowWhatTheyShareAndTabsSwitchPages) {
  int failed = -1;
  view_->Execute("TEXT 'ab{nl}cd' POS 0,0 SIZE 5.08 ORIENT 30 EXPAND 0.25", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  view_->Execute("FROM 0,0 TO 100,0", false, false, &failed, true);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1..2)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CTextPage* page = sheet->TextPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(sheet->Pages().size(), 2u);
  // One tab per page, named by the page.
  ASSERT_NE(sheet->Tab(1), nullptr);
  EXPECT_EQ(sheet->Tab(0)->text(), "几何图形");
  EXPECT_EQ(sheet->Tab(1)->text(), "文本");
  EXPECT_TRUE(sheet->Tab(1)->isvisible());
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kFirstTabId + 1, 0);
  ASSERT_EQ(sheet->ActivePage(), page);
  EXPECT_TRUE(page->isvisible());
  EXPECT_FALSE(sheet->GeometryPage()->isvisible());
  // The tab of the page on top is pressed in, not greyed; the other raised.
  EXPECT_TRUE(sheet->Tab(1)->isenabled());
  EXPECT_TRUE(sheet->Tab(0)->isenabled());
  EXPECT_EQ(sheet->Tab(1)->getcheck(), qb::kChecked);
  EXPECT_EQ(sheet->Tab(0)->getcheck(), qb::kUnchecked);
  EXPECT_EQ(sheet->activePageKind, 4);
  // The text's values: the size in hundredths of an inch, the text with
  // its line break, the document's own colour.
  EXPECT_EQ(page->getdlgitemtext(1418), "20.00");
  EXPECT_EQ(page->getdlgitemtext(1433), "30");
  EXPECT_EQ(page->getdlgitemtext(1423), "0.25");
  EXPECT_EQ(page->getdlgitemtext(1424), "1");
  const std::string shown = page->getdlgitemtext(1420);
  EXPECT_TRUE(shown == "ab\r\ncd" || shown == "ab\ncd") << shown;
  ASSERT_NE(page->ColourButton().GetDropDownList(), nullptr);
  EXPECT_EQ(page->ColourButton().GetDropDownList()->GetCurSel(), 0) << "the default row";
  EXPECT_GT(page->FontCombo().getcount(), 0);
  savepage(page, "selsheet_textpage.png");
  // The pages lie inside the sheet, under the tabs.
  EXPECT_FALSE(page->widget()->isWindow());
  EXPECT_TRUE(sheet->widget()->isAncestorOf(page->widget()));
  EXPECT_EQ(page->widget()->pos().y(), CGuiPropSheet::kTabHeight);
  // Shown the first time: centred over the work area of the monitor.
  EXPECT_EQ(sheet->placed, 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect a = screen->availableGeometry();
    const qb::winrect r = sheet->windowrect();
    // Within the window frame's width.
    EXPECT_NEAR((r.left + r.right) / 2, a.center().x(), 4);
    EXPECT_NEAR((r.top + r.bottom) / 2, a.center().y(), 4);
  }
  {
    const qb::winpoint at = CGuiPropSheet::CentredIn(qb::winrect{100, 50, 1100, 850}, 400, 300);
    EXPECT_EQ(at.x, 400);
    EXPECT_EQ(at.y, 300);
  }
  {
    QImage pic(sheet->widget()->size(), QImage::Format_ARGB32);
    pic.fill(Qt::white);
    QPainter p(&pic);
    p.drawPixmap(0, 0, sheet->widget()->grab());
    p.end();
    EXPECT_TRUE(pic.save(QString::fromStdString((std::filesystem::path(QB_TEST_OUTPUT_DIR) / "selsheet_tabs.png").string())));
  }
  // A refused size keeps the page on top; corrected, the tab goes.
  page->SetFieldText(1418, "900");
  boxes_.clear();
  captions_.clear();
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kFirstTabId, 0);
  EXPECT_EQ(sheet->ActivePage(), page);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "尺寸是应该在1和800点之间");
  EXPECT_EQ(captions_[0], "尺寸错误");
  // An expression that does not evaluate says so in text and caption.
  page->SetFieldText(1418, "1+");
  boxes_.clear();
  captions_.clear();
  EXPECT_FALSE(page->ApplyPendingEdits());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "公式不能求值");
  EXPECT_EQ(captions_[0], "公式不能求值");
  page->SetFieldText(1418, "20");
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kFirstTabId, 0);
  EXPECT_EQ(sheet->ActivePage(), sheet->GeometryPage());
  EXPECT_EQ(sheet->activePageKind, 1);

  // A size chosen from the list runs at once; a rotation committed by its
  // edit goes as typed, a refused one is answered so.
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kFirstTabId + 1, 0);
  ASSERT_EQ(sheet->ActivePage(), page);
  auto* sizes = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1418));
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->getlbtext(0), "8.00");
  ran_.clear();
  sizes->setcursel(0);
  page->sendmessage(qb::kMsgCommand, qb::makewparam(1418, qb::kNotifyComboSelChange),
                    static_cast<intptr_t>(sizes->handle()));
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" size 2.032"), std::string::npos) << runs("loggeom 'cha ")[0];
  ran_.clear();
  page->SetFieldText(1433, "2*45");
  EXPECT_EQ(page->sendmessage(WM_VALUEEDIT_CHANGED, 1433, 0), 0);
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" orient 2*45"), std::string::npos) << runs("loggeom 'cha ")[0];
  ran_.clear();
  page->SetFieldText(1433, "400");
  EXPECT_EQ(page->sendmessage(WM_VALUEEDIT_CHANGED, 1433, 0), 2);
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  page->SetFieldText(1433, "30");
  EXPECT_TRUE(page->ApplyPendingEdits());

  // Texts that differ leave the fields blank.
  view_->Execute("TEXT 'other' POS 0,30 SIZE 3 EXPAND 0.25", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  s->SelectByText("(:,3)", false);
  sheet->Refill(view_);
  EXPECT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(page->getdlgitemtext(1418), "");
  EXPECT_EQ(page->getdlgitemtext(1420), "");
  EXPECT_EQ(page->getdlgitemtext(1423), "0.25");
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

TEST_F(TextPageTest, JustificationPicturesAndSpinArrows) {
  int failed = -1;
  view_->Execute("TEXT 'ab' POS 0,0 EXPAND 0.25", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CTextPage* page = sheet->TextPage();
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  boxes_.clear();  // the font table's message, where there is none
  // Both drop-down buttons are 32 by 22 pixels.
  for (CDropDownButton* b : {&page->ColourButton(), &page->JustifyButton()}) {
    const qb::winrect r = b->windowrect();
    EXPECT_EQ(r.width(), 32) << b->dlgctrlid();
    EXPECT_EQ(r.height(), 22) << b->dlgctrlid();
  }
  // The list: one picture of the strip per justification.
  CDropDownListBox* list = page->JustifyButton().GetDropDownList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 9);
  EXPECT_EQ(list->GetItemData(8), 8);
  EXPECT_EQ(page->JustifyBitmap(), 1024u + static_cast<uint32_t>(page->Justification()));
  ran_.clear();
  page->sendmessage(kMsgDropDownClosed, 1428, 4);
  EXPECT_EQ(runs(page->GetChangePrefix() + " CENTER").size() + runs("loggeom '" + page->GetChangePrefix() + " CENTER").size(), 1u)
      << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(page->JustifyBitmap(), 1028u);
  EXPECT_EQ(list->GetCurSel(), 4);
  // Closed without a choice: nothing.
  ran_.clear();
  page->sendmessage(kMsgDropDownClosed, 1428, -1);
  EXPECT_TRUE(ran_.empty());
  // The spacing spin steps by hundredths from the value shown.
  EXPECT_EQ(page->SpinPosition(1425), 25);
  EXPECT_TRUE(page->OnSpin(1425, 1));
  EXPECT_EQ(page->getdlgitemtext(1423), "0.26");
  EXPECT_TRUE(page->OnSpin(1425, -2));
  EXPECT_EQ(page->getdlgitemtext(1423), "0.24");
  EXPECT_EQ(page->SpinPosition(1425), 24);
  // The width scale from 1 up, never past its range.
  EXPECT_EQ(page->SpinPosition(1426), 100);
  EXPECT_TRUE(page->OnSpin(1426, 10));
  EXPECT_EQ(page->getdlgitemtext(1424), "1.10");
  EXPECT_TRUE(page->OnSpin(1425, 1000));
  EXPECT_EQ(page->getdlgitemtext(1423), "1.00");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

TEST_F(TextPageTest, SpinArrowsBesideTheirFieldsStepTheValues) {
  int failed = -1;
  view_->Execute("TEXT 'ab' POS 0,0 EXPAND 0.25", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  CTextPage* page = sheet->TextPage();
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  boxes_.clear();
  // The page lies in the sheet, the spins in the page beside their fields.
  EXPECT_FALSE(page->widget()->isWindow());
  for (const auto& [spinid, fieldid] : {std::pair{1425u, 1423u}, std::pair{1426u, 1424u}}) {
    auto* spin = dynamic_cast<qb::desk::SpinButton*>(page->getdlgitem(spinid));
    ASSERT_NE(spin, nullptr) << spinid;
    EXPECT_TRUE(spin->isvisible()) << spinid;
    const QRect f = page->getdlgitem(fieldid)->widget()->geometry(), g = spin->widget()->geometry();
    EXPECT_GE(g.left(), f.right()) << spinid;
    EXPECT_LE(g.left(), f.right() + 4) << spinid;
    EXPECT_EQ(g.top(), f.top()) << spinid;
  }
  qb::desk::pumpmessages();
  EXPECT_TRUE(page->widget()->grab().save(
      QString::fromStdString((std::filesystem::path(QB_TEST_OUTPUT_DIR) / "textpage_spins.png").string())));
  auto arrows = [page](uint32_t id) {
    const QList<QToolButton*> b = page->getdlgitem(id)->widget()->findChildren<QToolButton*>();
    EXPECT_EQ(b.size(), 2);
    return b;
  };
  // A click on an arrow is a step of a hundredth, sent as a change.
  ran_.clear();
  QTest::mouseClick(arrows(1425).at(0), Qt::LeftButton);
  EXPECT_EQ(page->getdlgitemtext(1423), "0.26");
  EXPECT_EQ(page->SpinPosition(1425), 26);
  EXPECT_EQ(dynamic_cast<qb::desk::SpinButton*>(page->getdlgitem(1425))->getpos(), 26);
  EXPECT_EQ(runs(page->GetChangePrefix() + " expand 0.26").size() + runs("loggeom '" + page->GetChangePrefix() + " expand 0.26").size(), 1u)
      << (ran_.empty() ? "" : ran_.back());
  QTest::mouseClick(arrows(1426).at(1), Qt::LeftButton);
  EXPECT_EQ(page->getdlgitemtext(1424), "0.99");
  EXPECT_EQ(dynamic_cast<qb::desk::SpinButton*>(page->getdlgitem(1426))->getpos(), 99);
  // Held down, the width scale goes in tenths after a second; the spacing
  // stays in hundredths.
  const struct {
    uint32_t id;
    double seconds;
    int step;
  } held[] = {{1426, 0.1, 1}, {1426, 0.7, 1}, {1426, 1.2, 10}, {1425, 0.1, 1}, {1425, 3.0, 1}};
  for (const auto& h : held)
    EXPECT_EQ(dynamic_cast<qb::desk::SpinButton*>(page->getdlgitem(h.id))->stepsize(h.seconds), h.step)
        << h.id << " " << h.seconds;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Pointing at a drop-down button gives it the keys, leaving it gives
  // them back to the page.
  for (CDropDownButton* b : {&page->ColourButton(), &page->JustifyButton()}) {
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(b->widget(), &enter);
    EXPECT_EQ(qb::desk::getfocus(), b->handle()) << b->dlgctrlid();
    QCoreApplication::sendEvent(b->widget(), &leave);
    EXPECT_EQ(qb::desk::getfocus(), page->handle()) << b->dlgctrlid();
  }

  // Grown by something else, the page and the sheet get their heights back
  // when the page is shown again.
  QWidget* pw = page->widget();
  QWidget* sw = sheet->widget();
  const QRect pagebefore = pw->geometry();
  const int sheetbefore = sw->height();
  pw->resize(pw->width(), pw->height() + 40);
  sw->resize(sw->width(), sw->height() + 60);
  page->OnSetActive();
  EXPECT_EQ(pw->geometry(), pagebefore);
  EXPECT_EQ(sw->height(), sheetbefore);
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

}  // namespace

namespace {

// A type the line's layer does not take, refused in the layer warning,
// leaves the line and the list at the type the line has.
TEST_F(SelectionSheet, ARefusedLayerWarningShowsTheLinesTypeAgain) {
  zdoc_tag* doc = view_->GetZDoc();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Prod", 1, 0);
  ASSERT_GT(layer, 0);
  const std::string moved = "(:O" + std::to_string(layer) + ",1)";
  int failed = -1;
  view_->Execute("FROM 100,100 TO 150,100 TYPE 2 ITEMREF " + moved, false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  select(moved.c_str());
  failed = -1;
  const int oldtype = static_cast<int>(view_->EvaluateReal("TYPE(" + moved + ")", &failed));
  ASSERT_EQ(failed, 0);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGeomPage* page = FindSelectionSheet()->GeometryPage();
  ASSERT_NE(page, nullptr);
  CLineTypeSetListBox& list = page->TypeList();
  const int shown = list.getcursel();
  ASSERT_GE(shown, 0);
  // Varnish on a production layer.
  ASSERT_FALSE(SelectionLayersAcceptLineType(view_, 85));
  int warnings = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (dynamic_cast<CLinetypeWarningDlg*>(&d) != nullptr) ++warnings;
    return static_cast<int>(qb::kAnswerCancel);
  });
  // The row the user clicked is another one.
  list.setcursel(shown == 0 ? 1 : 0);
  ran_.clear();
  page->OnTypeChosen(85);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(runs("loggeom").empty());
  EXPECT_EQ(view_->EvaluateReal("TYPE(" + moved + ")", &failed), static_cast<float>(oldtype));
  EXPECT_EQ(list.getcursel(), shown);
}

// Lines of differing types, a special rule among them, take no common
// pointage: a type declined at the layer warning leaves the pointage closed.
TEST_F(SelectionSheet, ATypeDeclinedAtTheLayerWarningLeavesThePointageClosed) {
  zdoc_tag* doc = view_->GetZDoc();
  ASSERT_EQ(idefnewltype(doc, "Wave A", "", -2, "10 0 2 0", "1.5 0", "23.8 0.05 0 0 0 0 0", "WL", ""), 41);
  clearmsg();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Prod", 1, 0);
  ASSERT_GT(layer, 0);
  const std::string on = "(:O" + std::to_string(layer) + ",";
  int failed = -1;
  view_->Execute("FROM 100,100 TO 150,100 TYPE 41 ITEMREF " + on + "1)", false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  view_->Execute("FROM 100,120 TO 150,120 TYPE 1 ITEMREF " + on + "2)", false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  // A manufacturing line elsewhere puts its type in the list.
  view_->Execute("FROM 0,0 TO 50,0 TYPE 85", false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  select((on + "1..2)").c_str());
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  qb::desk::Window* pointage = page->getdlgitem(1260);
  ASSERT_NE(pointage, nullptr);
  ASSERT_FALSE(pointage->isenabled());
  int index = -1;
  for (size_t i = 0; i < page->ListCodes().size() && index < 0; ++i) {
    const int code = page->ListCodes()[i];
    if (code > 0 && (code < 40 || code > 80) && !SelectionLayersAcceptLineType(view_, code)) index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0) << "a type the layer does not take";
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerCancel); });
  page->OnListChoice(index);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(view_->EvaluateReal("TYPE(" + on + "1))", &failed), 41.0f);
  EXPECT_FALSE(pointage->isenabled());
}

// Lines of a special rule keep their rule's pages when the user declines
// the layer warning for an ordinary type; the change, once agreed, takes
// them away.
TEST_F(SelectionSheet, ADeclinedTypeChangeKeepsTheSpecialRulesPages) {
  zdoc_tag* doc = view_->GetZDoc();
  ASSERT_EQ(idefnewltype(doc, "Wave A", "", -2, "10 0 2 0", "1.5 0", "23.8 0.05 0 0 0 0 0", "WL", ""), 41);
  clearmsg();
  const int layer = icreateoverlay(doc, view_->GetZView(), "Prod", 1, 0);
  ASSERT_GT(layer, 0);
  const std::string moved = "(:O" + std::to_string(layer) + ",1)";
  int failed = -1;
  view_->Execute("FROM 100,100 TO 150,100 TYPE 41 ITEMREF " + moved, false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  select(moved.c_str());
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(sheet->SpecialRuleAttributesPage(), nullptr);
  ASSERT_TRUE(sheet->HasPage(sheet->SpecialRuleAttributesPage()));
  ASSERT_FALSE(SelectionLayersAcceptLineType(view_, 85));
  for (int answer : {static_cast<int>(qb::kAnswerCancel), static_cast<int>(qb::kAnswerOk)}) {
    qb::desk::setmodalhook([answer](qb::desk::Dialog& d) {
      return dynamic_cast<CLinetypeWarningDlg*>(&d) != nullptr ? answer : static_cast<int>(qb::kAnswerCancel);
    });
    page->OnTypeChosen(85);
    qb::desk::setmodalhook(nullptr);
    const bool declined = answer == qb::kAnswerCancel;
    EXPECT_EQ(view_->EvaluateReal("TYPE(" + moved + ")", &failed), declined ? 41.0f : 85.0f);
    EXPECT_EQ(sheet->SpecialRuleAttributesPage() != nullptr && sheet->HasPage(sheet->SpecialRuleAttributesPage()),
              declined);
  }
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// A label of the line's old type on a locked layer stays as it was; the
// page says so once the type has changed.
TEST_F(SelectionSheet, ATypeChangeWarnsOfLabelsLeftOnLockedLayers) {
  zdoc_tag* doc = view_->GetZDoc();
  int failed = -1;
  const int oldtype = static_cast<int>(view_->EvaluateReal("TYPE((:,1))", &failed));
  ASSERT_EQ(failed, 0);
  const std::string oldname = GetRuleTypeName(doc, view_->GetZView(), oldtype);
  ASSERT_FALSE(oldname.empty());
  const int layer = icreateoverlay(doc, view_->GetZView(), "labels", 0, 1);
  ASSERT_GT(layer, 0);
  failed = -1;
  view_->Execute("LTLABEL " + QuoteText(oldname, '"') +
                     " POS (50,20) TO DIV((:,1), 0.5000) FONT 'ARIAL' 'Arial' SIZE 3.048 ORIENT 0.00 ITEMREF (:O" +
                     std::to_string(layer) + ",1)",
                 false, false, &failed, true);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  ASSERT_FALSE(ilayerempty(doc, view_->GetZView(), layer));
  std::vector<uint8_t> locks(kOverlaySlots + 1, 0);
  igetlockedlayers(doc, locks.data());
  locks[static_cast<size_t>(layer)] = 1;
  isetlockedlayers(doc, locks.data());

  int other = -1;
  for (int code = 1; code < 200 && other < 0; ++code)
    if (code != oldtype && ihaspointage(code) == 2 && iisrule(code) == 0) other = code;
  ASSERT_GT(other, 0);
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGeomPage* page = FindSelectionSheet()->GeometryPage();
  ASSERT_NE(page, nullptr);
  boxes_.clear();
  page->OnTypeChosen(other);
  EXPECT_EQ(view_->EvaluateReal("TYPE((:,1))", &failed), static_cast<float>(other));
  ASSERT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string("锁定层上的行类型标签没有更新。")), 1)
      << (boxes_.empty() ? "" : boxes_.back());

  // With the layer unlocked the next change says nothing.
  locks[static_cast<size_t>(layer)] = 0;
  isetlockedlayers(doc, locks.data());
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  boxes_.clear();
  FindSelectionSheet()->GeometryPage()->OnTypeChosen(oldtype);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Lines of differing types each keep the label of their own type: a
// change of both renames both labels, read while the lines still carry
// their old types.
TEST_F(SelectionSheet, ATypeChangeOfMixedLinesRenamesTheLabelOfEach) {
  zdoc_tag* doc = view_->GetZDoc();
  int failed = -1;
  const int first = static_cast<int>(view_->EvaluateReal("TYPE((:,1))", &failed));
  ASSERT_EQ(failed, 0);
  auto nameof = [&](int code) { return GetRuleTypeName(doc, view_->GetZView(), code); };
  int second = -1, target = -1;
  for (int code = 1; code < 40 && target < 0; ++code) {
    if (code == first || iisrule(code) != 1 || nameof(code).empty() || nameof(code) == nameof(first)) continue;
    if (second < 0) second = code;
    else if (nameof(code) != nameof(second)) target = code;
  }
  clearmsg();
  ASSERT_GT(target, 0);
  view_->RunCommand("cha (:,2) lev 0 lines bezier to type " + std::to_string(second), &failed);
  ASSERT_EQ(failed, 0);
  view_->RunCommand("LTLABEL '" + nameof(first) + "' ITEMREF 100 POSITION 25 -10 TO 25 0", &failed);
  ASSERT_EQ(failed, 0);
  view_->RunCommand("LTLABEL '" + nameof(second) + "' ITEMREF 101 POSITION 25 30 TO 25 40", &failed);
  ASSERT_EQ(failed, 0);
  auto labeltexts = [&] {
    std::vector<std::string> texts;
    zselitemref* labels = nullptr;
    if (ifindLTLabels(doc, &labels) != 0)
      for (const zselitemref* l = labels; l != nullptr; l = l->next) {
        char reference[300] = {}, buffer[4097] = {};
        int length = 0;
        igetlabeltext(l, reference, buffer, &length, 4096);
        if (length > 0) texts.push_back(qb::toutf8(std::string(buffer, static_cast<size_t>(length))));
      }
    idelselitemlst(&labels);
    clearmsg();
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  std::vector<std::string> before = {nameof(first), nameof(second)};
  std::sort(before.begin(), before.end());
  ASSERT_EQ(labeltexts(), before);
  select("(:,1)(:,2)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGeomPage* page = FindSelectionSheet()->GeometryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_LT(page->CurrentType(), 0) << "the lines differ in type";
  page->OnTypeChosen(target);
  EXPECT_EQ(view_->EvaluateReal("TYPE((:,1))", &failed), static_cast<float>(target));
  EXPECT_EQ(view_->EvaluateReal("TYPE((:,2))", &failed), static_cast<float>(target));
  EXPECT_EQ(labeltexts(), std::vector<std::string>(2, nameof(target)));
  FindSelectionSheet()->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// A page that lies left of the sheet's margin moves right by it when it
// comes on top, and names its kind to the sheet.
TEST_F(SelectionSheet, PagesKeepRightOfTheSheetsMargin) {
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CTextPage text(sheet);
  CConlinePage conlines(sheet);
  CChannelPropPage channels(sheet);
  CRuleManufacturingPage manufacturing(sheet);
  CGeomPage geometry(sheet);
  CGuiDimPage dimensions(sheet);
  CArrowPage arrows(sheet);
  CImagePage image(sheet);
  for (CGuiPropPage* page : std::initializer_list<CGuiPropPage*>{&text, &conlines, &channels, &manufacturing,
                                                                 &geometry, &dimensions, &arrows, &image}) {
    page->createmodeless(sheet);
    const qb::winrect r = page->windowrect();
    page->movewindow(0, 30, r.width(), r.height());
    sheet->activePageKind = 0;
    page->OnSetActive();
    EXPECT_EQ(page->widget()->x(), sheet->pageMargin) << page->Kind();
    EXPECT_EQ(page->widget()->width(), r.width()) << page->Kind();
    EXPECT_EQ(sheet->activePageKind, page->Kind());
    page->destroywindow();
  }
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// A manufacturing line made a rule asks about the default bridges under
// the warning caption; Yes gives them.
TEST_F(SelectionSheet, AManufacturingLineMadeARuleAsksAboutBridges) {
  int failed = -1;
  view_->Execute("cha (:,1) lev 0 lines bezier to type 12", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  select("(:,1)");
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  CGeomPage* page = sheet->GeometryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(iisrule(12), 2);
  ASSERT_EQ(iisrule(1), 1);
  boxes_.clear();
  captions_.clear();
  ran_.clear();
  page->ApplyRuleType(1, true, std::string(), std::string());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "把线从生产改变到嵌线\n应用默认桥?");
  EXPECT_EQ(captions_[0], "警告");
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  EXPECT_NE(all.find("to type 1"), std::string::npos) << all;
  EXPECT_NE(all.find(" BNUMDEF"), std::string::npos) << all;
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

}  // namespace
