// The 3D pages of the selection property sheet: which pages a fill shows,
// the copies question, and the bounding-box page's preview, scaling and
// dimple edit.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "3d/frontend/boardprop3d.h"
#include "3d/frontend/colourprop3d.h"
#include "db/dbclient.h"
#include "3d/frontend/dimprop3d.h"
#include "ui/common/controls/picturecombos.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/proppages3d.h"
#include "3d/frontend/texprop3d.h"
#include "3d/frontend/view3d.h"
#include "3d/scene/selection.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/measure3d.h"
#include "3d/render/dims3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/display3d.h"
#include "iface/dbrecords.h"
#include "iface/ruletypes.h"
#include "3d/render/appearance.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "platform/base/codepage.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "ui/props/guipropsheet.h"
#include "../scene/tinypng.h"

namespace {

// Builds a closed outline of four line items, running from (x0, y0) along the bottom, up, back and
// down. The fifth point repeats the first, so side i is simply p[i] to p[i + 1] and the last side
// closes without a wrap of the index.
zitem* rect(float x0, float y0, float x1, float y1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]);
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Gives each test its own document, view and set of 3D pages, and stands in for the user: hooks
// answer message boxes and modal dialogs, and record what was asked. Tests build designs or
// dimensions in the core's state, select them, call fill(), and then drive the page controls by
// messages.
class Pages3D : public ::testing::Test {
 protected:
  // The pages go in before the first fill, and the view gets its document and core document before
  // its window is created. The hooks come last, so boxes_ and modals_ count only what happens from
  // here on.
  void SetUp() override {
    Install3DSheetPages();
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    qb::desk::createparams p;
    p.style = qb::kStylePopup;
    p.rect = {0, 0, 400, 300};
    ASSERT_TRUE(view_.create(p));
    view_.SetWindowSize(400, 300);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 400, 300);
    // Keeps the text of each message box and answers at once, so no test waits for a user. The
    // lambda holds this, which is why TearDown has to unset it.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
    // Counts every modal dialog, whatever its type, but fills in a choice and keeps the question's
    // text only for the copies warning. A count of 0 therefore means that no dialog at all came
    // up.
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      ++modals_;
      if (auto* w = dynamic_cast<C3DCopiesSelWarning*>(&d)) {
        w->choice = copieschoice_;
        asked_ = w->getdlgitemtext(6072);
      }
      return modalanswer_;
    });
    clearmsg();
  }
  // Undoes SetUp from the outside in. The hooks go first because they point into this fixture, the
  // sheet lets go of the view while the view still exists, the view lets go of the document before
  // that closes, and the pages are removed last.
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    if (CGuiPropSheet* s = FindSelectionSheet()) s->Refill(nullptr);
    view_.destroywindow();
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    Remove3DSheetPages();
    clearmsg();
  }
  z3dstate* state() { return doc_.GetZDoc()->foldmodel; }
  // A flat w x h board of one face.
  zfolddesign* board(float w, float h) {
    zfolddesign* d = newfolddesign();
    zfoldface* f = newfoldface();
    f->outlineitems = rect(0, 0, w, h);
    d->facelist = f;
    d->basefacep = f;
    appenddesign(state(), d);
    countfoldsfaces(d);
    d->reals3[1] = 0.5f;
    refolddesignfaces(doc_.GetZDoc(), d);
    clearmsg();
    return d;
  }
  // Calls add up: two designs selected one after the other are both in the selection.
  // selectionlabels is put to 0 because a selection flagged as labels brings up the colour page
  // alone.
  void select(zfolddesign* d) {
    toggle3ddesign(doc_.GetZDoc(), d);
    state()->hasselection = 1;
    state()->selectionlabels = 0;
    clearmsg();
  }
  // Sends the view the command that fills the sheet instead of calling the sheet directly, so the
  // view's own routing is tested too. Call it again after a change of the selection; the pages do
  // not follow by themselves.
  CGuiPropSheet* fill() {
    view_.sendmessage(qb::kMsgCommand, 26044, 0);
    return FindSelectionSheet();
  }
  // These look the page set up anew on each call. After Remove3DSheetPages() the set is null, so
  // none of them may be called until the pages are installed again.
  C3DBoundBoxProp* bbox() { return Get3DSheetPages()->BoundBoxPage(); }
  C3DBoardProp* boardpage() { return Get3DSheetPages()->BoardPage(); }
  C3DColorProp* colour() { return Get3DSheetPages()->ColorPage(); }
  C3DDimProp* dimpage() { return Get3DSheetPages()->DimPage(); }
  // A selected 3D dimension of a text size (world units).
  z3ddim* dim(float size) {
    auto* d = new z3ddim;
    d->size = size;
    d->formt = 'D';
    d->ndec = 2;
    d->width = d->hsize = d->hwidth = 2;
    state()->dims3d.push_back(d);
    toggledimselection(doc_.GetZDoc(), d);
    clearmsg();
    return d;
  }
  // The page's control tells it of a change.
  void notify(CGuiPropPage* p, uint32_t id, uint32_t code) {
    p->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(id), static_cast<int>(code)), 0);
  }
  // The dimension page of a fill; its font table (absent here) was
  // reported once, when the page was made.
  C3DDimProp* dimfill() {
    fill();
    EXPECT_LE(boxes_.size(), 1u);
    boxes_.clear();
    return dimpage();
  }
  // The id must be that of a combo box, since the cast is not checked. An index of -1 stands for a
  // list with nothing chosen, and the page is told of that too.
  void choose(CGuiPropPage* p, uint32_t id, int index) {
    dynamic_cast<qb::desk::ComboBox*>(p->getdlgitem(id))->setcursel(index);
    notify(p, id, qb::kNotifyComboSelChange);
  }
  C3DDoc doc_;
  C3DView view_;
  // Texts of the message boxes in the order they came up. Tests empty it before each step whose
  // boxes they count.
  std::vector<std::string> boxes_;
  int answer_ = qb::kAnswerYes;
  // modals_ counts dialogs, copieschoice_ is written into the copies warning as the user's pick,
  // and modalanswer_ is the button every modal dialog returns. Both answers may be changed in the
  // middle of a test.
  int modals_ = 0, copieschoice_ = 0, modalanswer_ = qb::kAnswerOk;
  std::string asked_;
};

// An empty selection adds no 3D page: the message page is the only one and the active one.
TEST_F(Pages3D, NothingSelectedLeavesThePlaceholderAlone) {
  CGuiPropSheet* s = fill();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Pages().size(), 1u);
  EXPECT_EQ(s->Pages()[0], s->MessagePage());
  EXPECT_EQ(s->ActivePage(), s->MessagePage());
}

TEST_F(Pages3D, DesignsShowTheBoundingBoxPageAndAFlatViewTakesItOut) {
  select(board(200, 100));
  CGuiPropSheet* s = fill();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(bbox(), nullptr);
  ASSERT_NE(colour(), nullptr);
  ASSERT_EQ(s->Pages().size(), 5u);
  // The order of the tabs is part of what is checked, as the first page is also the one that a
  // first fill makes active.
  EXPECT_EQ(s->Pages()[0], colour());
  EXPECT_EQ(s->Pages()[1], static_cast<CGuiPropPage*>(Get3DSheetPages()->TexturePage()));
  EXPECT_EQ(s->Pages()[2], boardpage());
  EXPECT_EQ(s->Pages()[3], static_cast<CGuiPropPage*>(Get3DSheetPages()->PapersPage()));
  EXPECT_EQ(s->Pages()[4], bbox());
  // The two pages made on the blank page carry tabs of their own.
  EXPECT_EQ(s->Pages()[1]->title, "楞向");
  EXPECT_EQ(s->Pages()[3]->title, "纸张");
  EXPECT_EQ(s->ActivePage(), colour());
  s->ActivatePage(bbox());
  // A fill for no view (or a flat one) takes every 3D page out again.
  s->Refill(nullptr);
  EXPECT_FALSE(s->HasPage(bbox()));
  EXPECT_TRUE(s->HasPage(s->MessagePage()));
  // Filled again: the page comes back and stays active through a refill.
  fill();
  s->ActivatePage(bbox());
  // The first fill made the colour page active, so finding the bounding-box page on top here shows
  // that a refill keeps the active page and does not fall back to the first tab.
  fill();
  EXPECT_EQ(s->ActivePage(), bbox());
  EXPECT_EQ(s->Pages().size(), 5u);
}

// Two separate flags hold the sheet open: okBlocked stops OnPageOK, and okEnabled at 0 stops
// CloseSheet. Each is tried with the other one out of the way, and the sheet hides only when
// neither stands against it.
TEST_F(Pages3D, OkClosesTheSheetUnlessItIsBlocked) {
  select(board(200, 100));
  CGuiPropSheet* s = fill();
  ASSERT_TRUE(s->isvisible());
  C3DSheetPages* pages = Get3DSheetPages();
  pages->okBlocked = 1;
  pages->OnPageOK(s);
  EXPECT_TRUE(s->isvisible());
  pages->okBlocked = 0;
  pages->okEnabled = 0;
  s->CloseSheet();
  EXPECT_TRUE(s->isvisible());
  pages->okEnabled = 1;
  pages->OnPageOK(s);
  EXPECT_FALSE(s->isvisible());
  EXPECT_TRUE(msgok());
}

// Checks the order of work in OnPageOK: the block is looked at before the pages send what they
// hold back. Were it the other way round, a sheet that stays open would already have changed the
// boards.
TEST_F(Pages3D, ABlockedOkSendsNoPendingBoardChange) {
  select(board(200, 100));
  CGuiPropSheet* s = fill();
  C3DBoardProp* p = boardpage();
  ASSERT_NE(p, nullptr);
  s->ActivatePage(p);
  // Reads the caliper from the core, not from the page, and divides by the unit scale to get back
  // to the units typed in the edit.
  auto caliper = [&] {
    zboardrec r{};
    iget3dBoardProperties(doc_.GetZDoc(), &r);
    clearmsg();
    return r.caliper / view_.GetUnitScale();
  };
  p->CaliperEdit().SetText("0.8");
  // The step from 0.8 to 0.804 is only 0.004, too small to be sent as it is typed, so it is held
  // as pending. This gives the blocked OK something it could wrongly send.
  p->CaliperEdit().SetText("0.804");
  ASSERT_TRUE(p->pending);
  C3DSheetPages* pages = Get3DSheetPages();
  pages->okBlocked = 1;
  pages->OnPageOK(s);
  EXPECT_TRUE(s->isvisible());
  EXPECT_TRUE(p->pending);
  // The core still holds the first value, with the tolerance of 0.0001 well below the 0.004
  // between the two.
  EXPECT_NEAR(caliper(), 0.8f, 1e-4f);
  pages->okBlocked = 0;
  pages->OnPageOK(s);
  EXPECT_FALSE(s->isvisible());
  EXPECT_FALSE(p->pending);
  EXPECT_NEAR(caliper(), 0.804f, 1e-4f);
  clearmsg();
}

// The pages are taken away while the sheet is open with one of them active. The sheet has to drop
// its pointers to them and pick another active page, or it would go on with pages that are gone.
TEST_F(Pages3D, TakingTheBranchOutTakesItsPagesOutOfTheSheet) {
  select(board(200, 100));
  CGuiPropSheet* s = fill();
  ASSERT_EQ(s->ActivePage(), colour());
  Remove3DSheetPages();
  EXPECT_EQ(Get3DSheetPages(), nullptr);
  for (CGuiPropPage* p : s->Pages()) {
    EXPECT_EQ(dynamic_cast<C3DBoundBoxProp*>(p), nullptr);
    EXPECT_EQ(dynamic_cast<C3DColorProp*>(p), nullptr);
  }
  EXPECT_NE(s->ActivePage(), nullptr);
  // A 3D view then fills like any other view.
  s->Refill(&view_);
  EXPECT_TRUE(s->HasPage(s->MessagePage()));
  // Puts the pages back, so TearDown finds them installed as it does after the other tests.
  Install3DSheetPages();
}

// Sheet, page set and each page keep a plain pointer to the view they were filled for. A second
// view on the same document is filled and then destroyed, and all the pointers checked must be
// null afterwards, not left at freed memory.
TEST_F(Pages3D, TheSheetForgetsAViewThatCloses) {
  select(board(200, 100));
  auto other = std::make_unique<C3DView>();
  other->setdocument(&doc_);
  other->SetCoreDocument(doc_.GetZDoc());
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 300, 200};
  ASSERT_TRUE(other->create(p));
  other->sendmessage(qb::kMsgCommand, 26044, 0);
  CGuiPropSheet* s = FindSelectionSheet();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->View(), other.get());
  EXPECT_EQ(Get3DSheetPages()->GetView(), other.get());
  // The same order as in TearDown: window first, then both documents, then the object itself.
  other->destroywindow();
  other->setdocument(nullptr);
  other->SetCoreDocument(nullptr);
  other.reset();
  EXPECT_EQ(s->View(), nullptr);
  EXPECT_EQ(Get3DSheetPages()->GetView(), nullptr);
  EXPECT_EQ(bbox()->GetView(), nullptr);
  bbox()->Refresh();  // nothing to refresh for: no view
  EXPECT_TRUE(msgok());
}

TEST_F(Pages3D, SizesArePreviewedUnderTheScale) {
  CKMApp app;  // its length format
  zfolddesign* d = board(200, 100);
  select(d);
  fill();
  C3DBoundBoxProp* p = bbox();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->exists());
  // Looks for the digits inside the text, since the length format decides on what else stands
  // around them.
  const std::string x = p->getdlgitemtext(C3DBoundBoxProp::kX);
  EXPECT_NE(x.find("200"), std::string::npos) << x;
  // Cartons: the scale group is off and the list holds "1" alone.
  auto* combo = dynamic_cast<qb::desk::ComboBox*>(p->getdlgitem(C3DBoundBoxProp::kScale));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->getcount(), 1);
  EXPECT_FALSE(p->getdlgitem(C3DBoundBoxProp::kApply)->isenabled());
  // A typed factor previews; one that is no number empties the sizes.
  p->setdlgitemtext(C3DBoundBoxProp::kScale, "1/10");
  p->OnScaleTyped();
  EXPECT_NE(p->getdlgitemtext(C3DBoundBoxProp::kX).find("20"), std::string::npos);
  EXPECT_NE(p->getdlgitemtext(C3DBoundBoxProp::kY).find("10"), std::string::npos);
  // No number, zero, a negative and an empty text are all treated alike: the factor has to be
  // above zero, and otherwise the sizes go blank instead of keeping an old preview. No core
  // message may be left behind either.
  for (const char* bad : {"abc", "0", "-2", ""}) {
    p->setdlgitemtext(C3DBoundBoxProp::kScale, bad);
    p->OnScaleTyped();
    EXPECT_EQ(p->getdlgitemtext(C3DBoundBoxProp::kX), "") << bad;
    EXPECT_EQ(p->getdlgitemtext(C3DBoundBoxProp::kZ), "") << bad;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(Pages3D, ApplyingAScaleThatNothingCarriesOutLeavesTheDocumentUnchanged) {
  CKMApp app;
  select(board(200, 100));
  fill();
  C3DBoundBoxProp* p = bbox();
  // Making and selecting the board may have marked the document, so the flag is cleared to see the
  // effect of OnApply alone.
  doc_.setmodified(false);
  p->setdlgitemtext(C3DBoundBoxProp::kScale, "2");
  p->OnApply();
  EXPECT_FALSE(doc_.modified());
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  // The field is back at the true width of 200. A preview at factor 2 would read 400, so the page
  // must have read the document again after the apply.
  EXPECT_NE(p->getdlgitemtext(C3DBoundBoxProp::kX).find("200"), std::string::npos);
}

TEST_F(Pages3D, TheDimpleEditRoundsAndIgnoresWhatIsNotAboveZero) {
  CKMApp app;
  zfolddesign* d = board(200, 100);
  select(d);
  fill();
  C3DBoundBoxProp* p = bbox();
  // The rows build on each other. 12.6 rounds to 13, the next three are refused and must leave
  // that 13 in place, and 40.4 rounds down to 40, which shows that the edit still works after the
  // refusals.
  const struct {
    const char* text;
    int dimple;
  } rows[] = {{"12.6", 13}, {"0", 13}, {"abc", 13}, {"-4", 13}, {"40.4", 40}};
  for (const auto& r : rows) {
    p->setdlgitemtext(C3DBoundBoxProp::kDimple, r.text);
    // Leaving the edit is what sends the value; setting the text alone does not.
    p->sendmessage(qb::kMsgCommand,
                   qb::makewparam(static_cast<int>(C3DBoundBoxProp::kDimple), static_cast<int>(qb::kNotifyEditKillFocus)), 0);
    EXPECT_EQ(d->dimple, r.dimple) << r.text;
  }
  // Refused dimples are dropped silently, unlike the sizes and decimals of the dimension page,
  // which raise a box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Pages3D, CopiesAreAskedAboutOncePerFill) {
  zfolddesign* a = board(100, 50);
  // The question depends on a design sharing its properties with one outside the selection. Here
  // the copy points to its master, and only the master is selected.
  board(100, 50)->masterp = a;  // a copy of a, not selected
  select(a);
  fill();
  C3DSheetPages* pages = Get3DSheetPages();
  zdoc_tag* z = doc_.GetZDoc();
  // Cancelled: nothing goes ahead.
  modalanswer_ = qb::kAnswerCancel;
  EXPECT_FALSE(ConfirmAllCopies(z, pages));
  // -1 means that this fill has no answer yet. A cancel must leave it so, or the next change would
  // go ahead or be refused without the user being asked.
  EXPECT_EQ(pages->copiesChoice, -1);
  // Change all copies: asked once, then the fill's answer holds.
  modalanswer_ = qb::kAnswerOk;
  EXPECT_TRUE(ConfirmAllCopies(z, pages));
  // One dialog for the cancelled try and one for the accepted one.
  EXPECT_EQ(modals_, 2);
  // The numbers are the designs selected, 1, out of those sharing the properties, 2.
  EXPECT_EQ(asked_, "您已经选择了共享属性的1 的 2 设计.");
  // The choice is now stored in the page set, so this call returns true without a dialog and the
  // count stays at 2.
  EXPECT_TRUE(ConfirmAllCopies(z, pages));
  EXPECT_EQ(modals_, 2);
  // A new fill asks again.
  fill();
  EXPECT_EQ(pages->copiesChoice, -1);
  EXPECT_TRUE(ConfirmAllCopies(z, pages));
  EXPECT_EQ(modals_, 3);
  // A null document is accepted and does not hold the change up.
  EXPECT_TRUE(ConfirmAllCopies(nullptr, pages));
  clearmsg();
}

// ---------------------------------------------------------------- dimension page

TEST_F(Pages3D, ADimensionShowsTheDimensionPageAloneEvenWithADesign) {
  select(board(100, 50));
  CGuiPropSheet* s = fill();
  ASSERT_TRUE(s->HasPage(bbox()));
  dim(2.54f);
  fill();
  ASSERT_NE(dimpage(), nullptr);
  // The installed font table reads without a box.
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
  fill();
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(s->Pages().size(), 1u);
  EXPECT_EQ(s->Pages()[0], dimpage());
  EXPECT_EQ(s->ActivePage(), dimpage());
  // With the dimension gone from the selection the designs' page is back.
  iClear3DDimSel(doc_.GetZDoc());
  clearmsg();
  fill();
  EXPECT_FALSE(s->HasPage(dimpage()));
  EXPECT_TRUE(s->HasPage(bbox()));
}

// Sizes are kept in world units and shown in steps of 0.254: 2.54 shows as 10.00 and 5.08 as
// 20.00. As the two differ, the page shows neither, and a pick from the list overwrites both.
TEST_F(Pages3D, DifferentSizesShowNothingAndAListedSizeSetsAll) {
  z3ddim* a = dim(2.54f);
  z3ddim* b = dim(5.08f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  auto* sizes = dynamic_cast<qb::desk::ComboBox*>(p->getdlgitem(C3DDimProp::kSize));
  EXPECT_EQ(sizes->getcursel(), -1);
  EXPECT_EQ(p->getdlgitemtext(C3DDimProp::kSize), "");
  const int last = sizes->getcount() - 1;
  ASSERT_EQ(sizes->getlbtext(last), "100.00");
  choose(p, C3DDimProp::kSize, last);
  // The list's 100.00 becomes 100 * 0.254 = 25.4 in each of the selected dimensions.
  EXPECT_FLOAT_EQ(a->size, 25.4f);
  EXPECT_FLOAT_EQ(b->size, 25.4f);
  EXPECT_TRUE(doc_.modified());
  // Only the size was sent.
  EXPECT_EQ(a->ndec, 2);
  EXPECT_EQ(a->formt, 'D');
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Pages3D, TypedSizesAreCheckedBeforeTheyAreSent) {
  z3ddim* d = dim(2.54f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getdlgitemtext(C3DDimProp::kSize), "10.00");
  // The limits are 1 and 800, both allowed, and an expression counts as its value: "2*6" is 12,
  // stored as 3.048. 0.5 and 801 fall just outside, and 1e30 must be refused as a size although it
  // reads as a number.
  const struct {
    const char* text;
    float sent;  // 0: refused
  } cases[] = {{"2*6", 12 * 0.254f}, {"1", 0.254f}, {"800", 800 * 0.254f}, {"0.5", 0},
               {"801", 0},           {"abc", 0},    {"1e30", 0},           {"", 0}};
  for (const auto& c : cases) {
    // The size goes back to its start each time, so a refused text can be told from one that was
    // sent.
    d->size = 2.54f;
    boxes_.clear();
    p->setdlgitemtext(C3DDimProp::kSize, c.text);
    // Typing and leaving come as two messages: the first says that the text was changed, the
    // second has it checked and sent.
    notify(p, C3DDimProp::kSize, qb::kNotifyComboEditChange);
    notify(p, C3DDimProp::kSize, qb::kNotifyComboKillFocus);
    if (c.sent > 0) {
      EXPECT_FLOAT_EQ(d->size, c.sent) << c.text;
      EXPECT_TRUE(boxes_.empty()) << c.text;
      EXPECT_TRUE(p->sizeValid) << c.text;
    } else {
      EXPECT_FLOAT_EQ(d->size, 2.54f) << c.text;
      // An empty field is no answer at all; the others say why.
      EXPECT_EQ(boxes_.size(), c.text[0] == '\0' ? 0u : 1u) << c.text;
    }
  }
  // A size left wrong keeps the sheet open, and so does one found wrong
  // when the sheet closes.
  EXPECT_FALSE(p->ValidateAndApply());
  p->Refresh();
  boxes_.clear();
  p->setdlgitemtext(C3DDimProp::kSize, "801");
  // The field is not left this time, so the check has to come from ValidateAndApply itself. It
  // must refuse 801, say why once, and send nothing.
  notify(p, C3DDimProp::kSize, qb::kNotifyComboEditChange);
  EXPECT_FALSE(p->ValidateAndApply());
  EXPECT_FLOAT_EQ(d->size, 2.54f);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], qb::res::string(21711));
  clearmsg();
}

TEST_F(Pages3D, AFamilyOfOneBoldFaceListsItsBoldStyles) {
  dim(2.54f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  // The fonts found on the machine are replaced by two made-up families, so that index 0 and 1
  // mean the same wherever the test runs.
  p->Fonts().ClearFonts();
  EnumTrueTypeFontsProc(&p->Fonts(), "Boldonly", true, false);
  EnumTrueTypeFontsProc(&p->Fonts(), "Plain", false, false);
  p->ListFonts();
  auto* styles = dynamic_cast<qb::desk::ComboBox*>(p->getdlgitem(C3DDimProp::kStyle));
  choose(p, C3DDimProp::kFont, 0);
  // A family whose one face is already bold cannot be shown as regular or plain italic, so only
  // bold and bold italic are offered. The plain family below gets all four styles.
  ASSERT_EQ(styles->getcount(), 2);
  EXPECT_EQ(styles->getlbtext(0), "粗体");
  EXPECT_EQ(styles->getlbtext(1), "粗体斜体字");
  EXPECT_EQ(styles->getcursel(), 0);
  EXPECT_EQ(p->faceText, "Boldonly");
  choose(p, C3DDimProp::kFont, 1);
  ASSERT_EQ(styles->getcount(), 4);
  EXPECT_EQ(styles->getlbtext(0), "常规的");
  // An unknown face gives the key "NONE", not an empty string.
  EXPECT_EQ(GetTableFontKey("no such face"), "NONE");
  clearmsg();
}

TEST_F(Pages3D, DecimalsStayWithinZeroToSix) {
  z3ddim* d = dim(2.54f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  // The message carries the spin control's handle, by which the page knows which control was
  // turned.
  auto spin = [&](int code) {
    p->sendmessage(qb::kMsgVScroll, static_cast<uintptr_t>(code),
                   static_cast<intptr_t>(p->getdlgitem(C3DDimProp::kSpin)->handle()));
  };
  // The ends hold: up from 6 stays 6 and down from 0 stays 0, both without a box. 5 goes up to 6
  // and 3 down to 2, a step of one decimal.
  const struct {
    const char* shown;
    int code;
    int16_t after;
  } cases[] = {{"6", qb::kScrollLineUp, 6}, {"0", qb::kScrollLineDown, 0}, {"5", qb::kScrollLineUp, 6},
               {"3", qb::kScrollLineDown, 2}};
  for (const auto& c : cases) {
    // The dimension is set to the number shown, so what is read afterwards is the result of this
    // one step.
    d->ndec = static_cast<int16_t>(std::atoi(c.shown));
    p->setdlgitemtext(C3DDimProp::kDecimals, c.shown);
    spin(c.code);
    EXPECT_EQ(d->ndec, c.after) << c.shown;
  }
  EXPECT_TRUE(boxes_.empty());
  // One too many, one too few, no number and no whole number. Each keeps the 3 decimals and raises
  // one box, although the page gets two messages for it.
  for (const char* bad : {"7", "-1", "x", "2.5"}) {
    boxes_.clear();
    d->ndec = 3;
    p->setdlgitemtext(C3DDimProp::kDecimals, bad);
    notify(p, C3DDimProp::kDecimals, qb::kNotifyEditChange);
    notify(p, C3DDimProp::kDecimals, qb::kNotifyEditKillFocus);
    EXPECT_EQ(d->ndec, 3) << bad;
    ASSERT_EQ(boxes_.size(), 1u) << bad;
    EXPECT_EQ(boxes_[0], qb::res::string(23592));
  }
  clearmsg();
}

TEST_F(Pages3D, TheDimensionLooksAreListedAsTheirPictures) {
  dim(2.54f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  const struct {
    uint32_t id;
    int count;
    uint32_t first;
  } lists[] = {{C3DDimProp::kThickness, 5, 12216},
               {C3DDimProp::kArrowSize, 5, 12206},
               {C3DDimProp::kArrowWidth, 5, 12211},
               {C3DDimProp::kTextPos, 2, 635}};
  for (const auto& l : lists) {
    auto* c = dynamic_cast<CPictureComboBox*>(p->getdlgitem(l.id));
    ASSERT_NE(c, nullptr) << l.id;
    ASSERT_EQ(c->getcount(), l.count) << l.id;
    // The picture is found through an entry's data and not its place in the list, so the data has
    // to equal the index: the handlers work out the value they send from it.
    for (int i = 0; i < l.count; ++i) EXPECT_EQ(c->EntryData(i), i) << l.id;
    EXPECT_EQ(c->GetItemBitmapId(c->EntryData(0)), l.first) << l.id;
    EXPECT_EQ(c->GetItemBitmapId(c->EntryData(1)), l.first + 1) << l.id;
  }
  clearmsg();
}

TEST_F(Pages3D, FormatsLinesAndTextEachSendTheirOwnValue) {
  z3ddim* d = dim(2.54f);
  C3DDimProp* p = dimfill();
  ASSERT_NE(p, nullptr);
  // dim() made the dimension with the letter 'D', which is format 0 and the decimal button.
  EXPECT_EQ(p->formatIndex, 0);
  EXPECT_EQ(p->isdlgbuttonchecked(C3DDimProp::kDecimal), 1u);
  const struct {
    uint32_t button;
    char letter;
  } formats[] = {{C3DDimProp::kSmallFraction, 'Q'}, {C3DDimProp::kLargeFraction, 'F'},
                 {C3DDimProp::kSixteenths, 'S'},    {C3DDimProp::kDecimal, 'D'}};
  // The buttons are set by hand so that exactly one is on, as a click by the user would leave
  // them. The round ends on 'D' again, so each letter differs from the one before and a click that
  // sent nothing would show.
  for (const auto& f : formats) {
    for (uint32_t b : {C3DDimProp::kDecimal, C3DDimProp::kSmallFraction, C3DDimProp::kLargeFraction,
                       C3DDimProp::kSixteenths})
      p->checkdlgbutton(b, b == f.button ? 1 : 0);
    notify(p, f.button, qb::kNotifyButtonClicked);
    EXPECT_EQ(d->formt, f.letter);
  }
  // The picture lists: item i is thickness or arrow i + 1, position i.
  EXPECT_EQ(dynamic_cast<qb::desk::ComboBox*>(p->getdlgitem(C3DDimProp::kThickness))->getcursel(), 1);
  choose(p, C3DDimProp::kThickness, 4);
  choose(p, C3DDimProp::kArrowSize, 0);
  choose(p, C3DDimProp::kArrowWidth, 2);
  choose(p, C3DDimProp::kTextPos, 1);
  EXPECT_EQ(d->width, 5);
  EXPECT_EQ(d->hsize, 1);
  EXPECT_EQ(d->hwidth, 3);
  EXPECT_EQ(d->postyp, 1);
  // With nothing chosen, the rule of item + 1 would give a thickness of 0. The page must send
  // nothing, so the 5 stays.
  choose(p, C3DDimProp::kThickness, -1);
  EXPECT_EQ(d->width, 5);
  // Enter marks a line end; leaving the edit sends the text.
  p->setdlgitemtext(C3DDimProp::kText, "AB");
  notify(p, C3DDimProp::kText, qb::kNotifyEditChange);
  p->OnTextEnterReleased();
  // Enter only changes what the page holds. The dimension has no text until the edit loses the
  // focus, and then it gets "AB" with a space and a carriage return for the line end.
  EXPECT_STREQ(d->text, "");
  notify(p, C3DDimProp::kText, qb::kNotifyEditKillFocus);
  EXPECT_STREQ(d->text, "AB \r");
  // A text longer than the core keeps is cut, never overrun.
  p->setdlgitemtext(C3DDimProp::kText, std::string(300, 'x'));
  notify(p, C3DDimProp::kText, qb::kNotifyEditChange);
  notify(p, C3DDimProp::kText, qb::kNotifyEditKillFocus);
  // Of 300 characters, 131 arrive.
  EXPECT_EQ(std::string(d->text), std::string(131, 'x'));
  // The core keeps the text in its own code page; the page shows it as
  // typed.
  p->setdlgitemtext(C3DDimProp::kText, "尺寸");
  notify(p, C3DDimProp::kText, qb::kNotifyEditChange);
  notify(p, C3DDimProp::kText, qb::kNotifyEditKillFocus);
  // Two bytes for each character, where UTF-8 in the edit takes three. The length limit of the
  // core's text therefore counts bytes of its own code page.
  EXPECT_STREQ(d->text, "\xB3\xDF\xB4\xE7");
  p->Refresh();
  EXPECT_EQ(p->getdlgitemtext(C3DDimProp::kText), "尺寸");
  p->checkdlgbutton(C3DDimProp::kAutoRotate, 1);
  notify(p, C3DDimProp::kAutoRotate, qb::kNotifyButtonClicked);
  EXPECT_EQ(d->autor, 1);
  EXPECT_TRUE(boxes_.empty());
  clearmsg();
}

// ---------------------------------------------------------------- colour page

TEST_F(Pages3D, TheColourPageShowsCartonsAsBoardAndNothingWithoutASelection) {
  select(board(100, 50));
  fill();
  C3DColorProp* p = colour();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Material().exists());
  // The both-sides switch and the inside visibility are hidden for carton designs.
  EXPECT_FALSE(p->getdlgitem(C3DColorProp::kBothSides)->isvisible());
  EXPECT_FALSE(p->getdlgitem(C3DColorProp::kVisibility)->isvisible());
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->isdlgbuttonchecked(C3DColorProp::kVisible), 1u);
  // The visible switch sits below the material control.
  EXPECT_GT(p->getdlgitem(C3DColorProp::kVisible)->windowrect().top, p->Material().windowrect().bottom);
  iClear3DDesignSel(doc_.GetZDoc(), view_.GetZView());
  clearmsg();
  // Refreshes the page directly. A fill would take it out of the sheet, and the point here is that
  // the page itself hides the four colours of both sides when it has nothing to show.
  p->Refresh();
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(p->Material().Shown(side, i)) << side << i;
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Pages3D, InsideVisibilityIsCheckedStepsByTenAndAsksAboutCopies) {
  zfolddesign* a = board(100, 50);
  board(100, 50)->masterp = a;  // an unselected copy: every send asks first
  select(a);
  fill();
  C3DColorProp* p = colour();
  ASSERT_NE(p, nullptr);
  // With the question always cancelled, even a good value is not sent, so visibilityValue must
  // read 40 after every case, and modals_ tells which texts got as far as a send.
  modalanswer_ = qb::kAnswerCancel;
  p->visibilityValue = 40.0f;
  auto leave = [&](const char* text) {
    p->setdlgitemtext(C3DColorProp::kVisibility, text);
    notify(p, C3DColorProp::kVisibility, qb::kNotifyEditKillFocus);
  };
  // An empty text is ignored, and 40.004 is too close to 40 to count as a change. Values outside 0
  // to 100 and texts that are no number raise the box before any question about copies. Only 60
  // gets through to the question.
  const struct {
    const char* text;
    size_t boxes;
    int asked;
  } cases[] = {{"", 0, 0}, {"40.004", 0, 0}, {"150", 1, 0}, {"-1", 1, 0}, {"abc", 1, 0}, {"1e30", 1, 0}, {"60", 0, 1}};
  for (const auto& c : cases) {
    boxes_.clear();
    modals_ = 0;
    leave(c.text);
    EXPECT_EQ(boxes_.size(), c.boxes) << c.text;
    if (!boxes_.empty()) { EXPECT_EQ(boxes_[0], qb::res::string(9600)) << c.text; }
    EXPECT_EQ(modals_, c.asked) << c.text;
    EXPECT_FLOAT_EQ(p->visibilityValue, 40.0f) << c.text;
  }
  // The refused copies question put the old value back.
  EXPECT_EQ(p->getdlgitemtext(C3DColorProp::kVisibility), "40.00");
  auto spin = [&](const char* from) {
    p->setdlgitemtext(C3DColorProp::kVisibility, from);
    p->sendmessage(qb::kMsgVScroll, qb::kScrollLineUp,
                   static_cast<intptr_t>(p->getdlgitem(C3DColorProp::kVisibilitySpin)->handle()));
  };
  modals_ = 0;
  // Ten more than 95 is 105, beyond the limit. The step is dropped, not cut to 100: the text stays
  // as it was and no question comes up.
  spin("95");
  EXPECT_EQ(modals_, 0);
  EXPECT_EQ(p->getdlgitemtext(C3DColorProp::kVisibility), "95");
  modalanswer_ = qb::kAnswerOk;
  // 90 plus ten lands on the limit of 100, which is allowed. The two decimals in the field show
  // that it was written anew after the send.
  spin("90");
  EXPECT_EQ(modals_, 1);
  EXPECT_EQ(p->getdlgitemtext(C3DColorProp::kVisibility), "100.00");
  EXPECT_FLOAT_EQ(p->visibilityValue, 100.0f);
  EXPECT_TRUE(boxes_.empty());
  clearmsg();
}

TEST_F(Pages3D, VisibleAndCartonTransparencyAskNoCopiesQuestion) {
  zfolddesign* a = board(100, 50);
  board(100, 50)->masterp = a;
  select(a);
  fill();
  C3DColorProp* p = colour();
  ASSERT_NE(p, nullptr);
  // Cancel is set up on purpose: had either of these sends asked, it would have been stopped as
  // well as counted.
  modalanswer_ = qb::kAnswerCancel;
  p->checkdlgbutton(C3DColorProp::kVisible, 0);
  notify(p, C3DColorProp::kVisible, qb::kNotifyButtonClicked);
  EXPECT_EQ(modals_, 0);
  zboardrec r{};
  iget3dBoardProperties(doc_.GetZDoc(), &r);
  EXPECT_EQ(r.visible, 0);
  // Remembered because visibility and basis weight travel in the same board record, and a send of
  // one must leave the other as it is.
  const float weight = r.basisweight;
  EXPECT_TRUE(p->Manager().SetTransparency(30.0f));
  EXPECT_EQ(modals_, 0);
  // Gloss and colours do ask; cancelled, the material control keeps its value.
  EXPECT_FALSE(p->Manager().SetOutsideGloss(20.0f));
  EXPECT_EQ(p->Manager().ColourChanged(0, 0, 0x0000FF), 0);
  // One dialog for the gloss and one for the colour. The cancel of the first was not kept as an
  // answer for the second.
  EXPECT_EQ(modals_, 2);
  // No send touched the basis weight.
  iget3dBoardProperties(doc_.GetZDoc(), &r);
  EXPECT_EQ(r.basisweight, weight);
  EXPECT_TRUE(boxes_.empty());
  clearmsg();
}

// ---------------------------------------------------------------- board page

TEST_F(Pages3D, BoardValuesWaitForARealChangeAndTheSliderSendsQuarters) {
  zfolddesign* a = board(100, 50);
  zfolddesign* b = board(100, 50);
  // The first is a torn-off piece whose edge holds a tear point.
  a->tearpart = 1;
  a->teargroup = 1;
  zfold* edge = newfold();
  edge->firstface = a->facelist;
  zlineitem* tear = newlinexy(0, 0, 100, 0);
  tear->typecode = 105;
  edge->items = tear;
  a->foldlist = edge;
  select(a);
  select(b);
  CGuiPropSheet* s = fill();
  C3DBoardProp* p = boardpage();
  ASSERT_NE(p, nullptr);
  // Only the page on top takes typing.
  s->ActivatePage(p);
  // The picture over the slider shows the notches at their own size.
  EXPECT_EQ(p->TearPicture().BitmapId(), 12621u);
  const qb::winrect pic = p->TearPicture().windowrect();
  EXPECT_EQ(pic.right - pic.left, 120);
  EXPECT_EQ(pic.bottom - pic.top, 16);
  zdoc_tag* z = doc_.GetZDoc();
  // Returns the whole board record, so it also serves to read the tear size further down.
  auto caliper = [&] {
    zboardrec r{};
    iget3dBoardProperties(z, &r);
    clearmsg();
    return r;
  };
  // Typed and committed: the value edit tells the page.
  p->CaliperEdit().SetText("0.8");
  EXPECT_FALSE(p->pending);
  zboardrec r = caliper();
  ASSERT_EQ(r.apply[kBoardCaliper], 1);
  EXPECT_FLOAT_EQ(r.caliper, 0.8f * view_.GetUnitScale());
  // A change of 0.004 waits for the sheet's OK.
  p->CaliperEdit().SetText("0.804");
  EXPECT_TRUE(p->pending);
  EXPECT_FLOAT_EQ(caliper().caliper, 0.8f * view_.GetUnitScale());
  // Applying with true sends the held-back 0.804, which typing alone did not.
  EXPECT_TRUE(p->ApplyProperties(true));
  EXPECT_FLOAT_EQ(caliper().caliper, 0.804f * view_.GetUnitScale());
  // What is no length changes nothing; a text that does not evaluate (a
  // name, a number beyond the core's reals) says so.
  const struct {
    const char* text;
    size_t boxes;
  } bads[] = {{"abc", 1}, {"1e30", 1}, {"-1", 0}, {"2*", 1}};
  for (const auto& bad : bads) {
    boxes_.clear();
    p->CaliperEdit().SetText(bad.text);
    EXPECT_FALSE(p->pending) << bad.text;
    EXPECT_FLOAT_EQ(caliper().caliper, 0.804f * view_.GetUnitScale()) << bad.text;
    EXPECT_EQ(boxes_.size(), bad.boxes) << bad.text;
  }
  // An expression of the document counts as its value.
  p->CaliperEdit().SetText("2*0.5");
  EXPECT_FALSE(p->pending);
  EXPECT_FLOAT_EQ(caliper().caliper, 1.0f * view_.GetUnitScale());
  boxes_.clear();
  auto* slider = dynamic_cast<qb::desk::Trackbar*>(p->getdlgitem(C3DBoardProp::kTearSlider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->getpagesize(), 1);
  EXPECT_EQ(slider->getlinesize(), 1);
  EXPECT_EQ(slider->gettickfreq(), 1);
  // A piece with tear points is selected and board designs can take an
  // edge band: the slider group shows and the edge boxes stand 12 pixels
  // right of it.
  const qb::winrect group = p->getdlgitem(C3DBoardProp::kTearGroup)->windowrect();
  for (uint32_t id : {C3DBoardProp::kTearSlider, C3DBoardProp::kTearPicture, C3DBoardProp::kTearGroup,
                      C3DBoardProp::kEdgeBand})
    EXPECT_FALSE(p->getdlgitem(id)->widget()->isHidden()) << id;
  for (uint32_t id : {C3DBoardProp::kEdgeCrush, C3DBoardProp::kEdgeBand})
    EXPECT_EQ(p->getdlgitem(id)->windowrect().left, group.right + 12) << id;
  // Moves the slider and then sends the scroll message with its handle, as setting the position
  // alone tells the page nothing.
  auto slide = [&](int to) {
    slider->setpos(to);
    p->sendmessage(qb::kMsgHScroll, qb::kScrollThumbPosition, static_cast<intptr_t>(slider->handle()));
  };
  slide(2);
  // Each notch is a quarter: position 2 is 0.5 and position 3 is 0.75.
  EXPECT_FLOAT_EQ(caliper().tearsize, 0.5f);
  doc_.setmodified(false);
  slide(2);
  EXPECT_TRUE(p->pending);  // nothing sent for no change
  EXPECT_FALSE(doc_.modified());
  slide(3);
  EXPECT_FALSE(p->pending);
  EXPECT_FLOAT_EQ(caliper().tearsize, 0.75f);
  EXPECT_TRUE(boxes_.empty());
  clearmsg();
}

TEST_F(Pages3D, ACorrugatedBoardFoldsCutsOutAndAnInchDocumentScalesItsWeight) {
  zfolddesign* design = board(100, 50);
  select(design);
  fill();
  C3DBoardProp* p = boardpage();
  ASSERT_NE(p, nullptr);
  // Starts all zero, so layers and media that are not named count as absent. The -1 values mark
  // transparency and colours as not set, since 0 would be a real value for them.
  BoardDBEnt b{};
  std::strcpy(b.description, "E flute kraft");
  std::strcpy(b.flute, "E");
  std::strcpy(b.media[0].code, "M1");
  std::strcpy(b.layers[0].code, "L1");
  std::strcpy(b.layers[1].code, "L2");
  b.caliper = 1.5f;
  b.weightPerArea = 1.0f;
  b.transparency = -1.0f;
  b.outsideColour = b.outsideAmbient = b.outsideSpecular = -1;
  b.insideColour = b.insideAmbient = b.insideSpecular = -1;
  // The core decides on the kind of board, and the checks below take either answer: the cut-out
  // and reversed settings and the default colours all follow from it.
  const bool corrugated = iIDBIsBoardCorrugated(&b);
  clearmsg();
  p->OnBoardChosen(&b);
  EXPECT_EQ(p->boardText, "E flute kraft");
  EXPECT_EQ(p->getdlgitemtext(C3DBoardProp::kName), "E flute kraft");
  EXPECT_EQ(p->partCutOut, corrugated);
  EXPECT_EQ(p->isdlgbuttonchecked(C3DBoardProp::kReversed), corrugated ? 1u : 0u);
  zboardrec r{};
  iget3dBoardProperties(doc_.GetZDoc(), &r);
  EXPECT_FLOAT_EQ(r.caliper, 1.5f);
  // One medium, two liners and no liner 3b.
  EXPECT_EQ(design->board.nmediums, 1);
  EXPECT_EQ(design->board.nliners, 2);
  EXPECT_EQ(design->board.haslin3b, 0);
  // The weight goes through as 1 unless the unit scale is above 10; then it is multiplied by
  // 4882.427734375.
  const float expected = view_.GetUnitScale() > 10.0f ? 4882.427734375f : 1.0f;
  EXPECT_FLOAT_EQ(p->Props().basisweight, expected);
  // Later sends of the page carry no weight.
  EXPECT_EQ(p->Props().applyweight, 0);
  // Colours the board leaves unset come from its kind; ambient is 0.3 of them.
  z3dcolourpick pick{};
  // The fourth argument picks the colour: 2 the diffuse one, 1 the ambient one. With 0xC8C8C8
  // every channel is 200, so the ambient is about 60.
  iget3ddescolor(doc_.GetZDoc(), view_.GetZView(), 0, 2, &pick);
  const uint32_t diffuse = corrugated ? 0xA9E6FEu : 0xC8C8C8u;
  EXPECT_EQ(pick.colour, diffuse);
  iget3ddescolor(doc_.GetZDoc(), view_.GetZView(), 0, 1, &pick);
  EXPECT_EQ(pick.colour, static_cast<uint32_t>(idarkenColor(static_cast<int32_t>(diffuse), 0.3f)));
  // The same board again does nothing.
  doc_.setmodified(false);
  // Choosing the board already in use must not mark the document as changed.
  p->OnBoardChosen(&b);
  EXPECT_FALSE(doc_.modified());
  // A board whose picture does not load says so with the loader's message.
  BoardDBEnt c = b;
  // The description has to differ from the last one, or the page would take this for the same
  // board and never try the picture.
  std::strcpy(c.description, "Kraft with a lost picture");
  const std::string lost = "/nonexistent/kraft.png";
  std::strcpy(c.outsideImage, lost.c_str());
  boxes_.clear();
  p->OnBoardChosen(&c);
  ASSERT_EQ(boxes_.size(), 1u);
  bool loadermessage = false;
  // Which code comes back is left to the loader, so any of its messages up to 30 will do, except
  // that of code 1.
  for (int code = 0; code <= 30; ++code)
    if (code != 1 && boxes_[0] == ImageErrorText(code, lost)) loadermessage = true;
  EXPECT_TRUE(loadermessage) << boxes_[0];
  boxes_.clear();
  // A board named in the core's code page shows in the page's own.
  BoardDBEnt d = b;
  std::strcpy(d.description, "\xd6\xbd");
  p->OnBoardChosen(&d);
  // The page keeps the name in the core's bytes and converts it only for the field. It has to do
  // so both when the board is chosen and when the page is refreshed.
  EXPECT_EQ(p->boardText, "\xd6\xbd");
  EXPECT_EQ(p->getdlgitemtext(C3DBoardProp::kName), "\u7eb8");
  p->Refresh();
  EXPECT_EQ(p->getdlgitemtext(C3DBoardProp::kName), "\u7eb8");
  clearmsg();
}

TEST_F(Pages3D, ALabelShowsTheColourPageAlone) {
  select(board(100, 50));
  CGuiPropSheet* s = fill();
  ASSERT_EQ(s->Pages().size(), 5u);
  // Another page is put on top first, so the fill must both take it out and hand the active place
  // to the colour page.
  s->ActivatePage(bbox());
  state()->selectionlabels = 1;
  fill();
  ASSERT_EQ(s->Pages().size(), 1u);
  EXPECT_EQ(s->Pages()[0], colour());
  EXPECT_EQ(s->ActivePage(), colour());
  state()->selectionlabels = 0;
  clearmsg();
}

// ---------------------------------------------------------------- texture and papers pages

TEST_F(Pages3D, TextureSizesAreStoredInWorldUnitsAndABadImageChangesNothing) {
  zfolddesign* a = board(100, 50);
  select(a);
  fill();
  C3DTextureProp* t = Get3DSheetPages()->TexturePage();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Control().exists());
  zdoc_tag* z = doc_.GetZDoc();
  EXPECT_EQ(t->Manager().SetTextureHeight(1, 10.0f), 1);
  EXPECT_FLOAT_EQ(iget3DBoardTextureHeight(z, 1), 10.0f * view_.GetUnitScale());
  // A NaN fails every comparison, so a plain range check written the wrong way round would let it
  // pass. It is refused, and the height stored before stays.
  EXPECT_EQ(t->Manager().SetTextureHeight(1, std::nanf("")), 0);
  EXPECT_FLOAT_EQ(iget3DBoardTextureHeight(z, 1), 10.0f * view_.GetUnitScale());
  char before[261] = {}, after[261] = {};
  iget3DBoardTexture(z, 1, before);
  // The loader's reason is told, the wait cursor up meanwhile.
  CKMApp app;
  int waiting = -1;
  // This hook refers to locals of the test, so no box may come up between the end of the test and
  // TearDown, which unsets it first.
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    waiting = app.waitcursorcount();
    return answer_;
  });
  struct Failure {
    std::string file;
    int code;
  };
  // The process id keeps test runs that go on side by side from using the same file.
  const std::string odd = "/tmp/pages3d-" + std::to_string(getpid()) + ".xyz";
  if (std::FILE* f = std::fopen(odd.c_str(), "wb")) {
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  // One file that is not there and one that is no picture give different codes, 3 and 14. For
  // both, the box and the error text handed back must be the same, and the wait cursor must be up
  // during the box and down again afterwards.
  for (const Failure& c : {Failure{"/no/such/纸板.png", 3}, Failure{odd, 14}}) {
    boxes_.clear();
    std::string error;
    EXPECT_EQ(t->Manager().SetTextureFile(1, c.file, &error), 0) << c.file;
    ASSERT_EQ(boxes_.size(), 1u) << c.file;
    EXPECT_EQ(boxes_[0], ImageErrorText(c.code, c.file));
    EXPECT_EQ(error, boxes_[0]);
    EXPECT_GT(waiting, 0);
    EXPECT_EQ(app.waitcursorcount(), 0);
  }
  std::remove(odd.c_str());
  // Compared with the name read before the two failed tries: neither may have replaced it.
  iget3DBoardTexture(z, 1, after);
  EXPECT_STREQ(before, after);
  // A name in Chinese reaches the core in its own code page and comes back
  // to the control as typed.
  const std::string png = writetinypng("pages3d");
  ASSERT_FALSE(png.empty());
  // Takes the four characters of the ending off, so the Chinese part stands before the ".png" that
  // the loader still needs to see.
  const std::string named = png.substr(0, png.size() - 4) + "-纸板.png";
  ASSERT_EQ(std::rename(png.c_str(), named.c_str()), 0);
  a->facesection = newnamedtreenode("D1");
  // The error text is optional; a null pointer is allowed.
  EXPECT_EQ(t->Manager().SetTextureFile(1, named, nullptr), 1);
  iget3DBoardTexture(z, 1, after);
  EXPECT_EQ(std::string(after), qb::fromutf8(named));
  t->Refresh();
  EXPECT_EQ(t->Control().GetOutsideImage(), named);
  // From here on the file is gone, so the refresh below works from the stored name alone.
  std::remove(named.c_str());
  // Switched off, the texture keeps its name; the box is cleared.
  EXPECT_EQ(t->Manager().SetTextureOn(1, false), 1);
  t->Refresh();
  EXPECT_EQ(t->Control().IsOutsideOn(), 0);
  EXPECT_EQ(t->Control().GetOutsideImage(), qb::toutf8(after));
  clearmsg();
}

TEST_F(Pages3D, ThePapersPageOnlyShowsTheBuildUp) {
  select(board(100, 50));
  fill();
  C3DPapersProp* p = Get3DSheetPages()->PapersPage();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Control().exists());
  zdoc_tag* z = doc_.GetZDoc();
  // The counts have to be there before the papers, which are then set by index and out of order on
  // purpose.
  iset3DNumPapers(z, 1, 2, 0);
  iset3DPaperProperties(z, 0, 0.2f, 0, "L1");
  // A paper named in the core's code page shows in the control's own.
  iset3DPaperProperties(z, 2, 0.2f, 0, "\xd6\xbd");
  iset3DPaperProperties(z, 1, 0.2f, 0, "M1");
  clearmsg();
  p->Refresh();
  // The control does not use the core's order. Papers 0 and 2 go to its fields 0 and 1, while
  // paper 1, the medium, goes to field 6.
  EXPECT_EQ(p->Control().StoredText(0), "L1");
  EXPECT_EQ(p->Control().StoredText(1), "\u7eb8");
  EXPECT_EQ(p->Control().StoredText(6), "M1");
  char name[261] = {};
  iget3DPaper(z, 0, name);
  EXPECT_STREQ(name, "L1");
  // name still holds "L1" from the call before, so an empty string shows that the buffer is
  // cleared for an index with no paper.
  iget3DPaper(z, 8, name);
  EXPECT_STREQ(name, "");
  // Nothing there to open or browse.
  if (qb::desk::Window* more = p->Control().getdlgitem(9187)) { EXPECT_FALSE(more->isvisible()); }
  clearmsg();
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
