#include "3d/frontend/proppages3d.h"

#include <QLineEdit>
#include <cmath>
#include <cstdio>
#include <string>

#include "3d/frontend/boardprop3d.h"
#include "3d/frontend/colourprop3d.h"
#include "3d/frontend/dimprop3d.h"
#include "3d/frontend/texprop3d.h"
#include "3d/frontend/view3d.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/model3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

std::unique_ptr<C3DSheetPages>& installed() {
  static std::unique_ptr<C3DSheetPages> pages;
  return pages;
}

}  // namespace

C3DView* Live3DView(CKMView* view) {
  if (view == nullptr || !view->exists() || !view->Is3DView()) return nullptr;
  return dynamic_cast<C3DView*>(view);
}

void TellOnLeave(qb::desk::Dialog* dialog, uint32_t id) {
  qb::desk::Window* w = dialog->getdlgitem(id);
  auto* e = w != nullptr ? qobject_cast<QLineEdit*>(w->widget()) : nullptr;
  if (e == nullptr) return;
  // Told here once (leaving and Enter), not by the platform's notice too.
  if (auto* own = dynamic_cast<qb::desk::Edit*>(w)) own->setkillfocusnotice(false);
  const qb::windowid me = dialog->handle(), edit = w->handle();
  QObject::connect(e, &QLineEdit::editingFinished, e, [me, edit, id] {
    if (qb::desk::Window* d = qb::desk::Window::fromhandle(me))
      d->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(id), static_cast<int>(qb::kNotifyEditKillFocus)),
                     static_cast<intptr_t>(edit));
  });
}

namespace {

// A typed or listed expression as a value above 0, else 0.
float positivevalue(const std::string& text) {
  if (text.empty()) return 0.0f;
  int failed = 0;
  const float v = EvalReal(text, &failed);
  clearmsg();
  return failed == 0 && std::isfinite(v) && v > 0 && v < 1e20f ? v : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- the branch

C3DSheetPages::C3DSheetPages() = default;

C3DSheetPages::~C3DSheetPages() {
  if (bboxPage != nullptr && bboxPage->exists()) bboxPage->destroywindow();
  if (dimPage != nullptr && dimPage->exists()) dimPage->destroywindow();
  if (colorPage != nullptr && colorPage->exists()) colorPage->destroywindow();
  if (boardPage != nullptr && boardPage->exists()) boardPage->destroywindow();
  if (texturePage != nullptr && texturePage->exists()) texturePage->destroywindow();
  if (papersPage != nullptr && papersPage->exists()) papersPage->destroywindow();
}

template <class Page>
Page* C3DSheetPages::Show(CGuiPropSheet* sheet, std::unique_ptr<Page>& page) {
  if (page == nullptr) page = std::make_unique<Page>(sheet);
  const bool present = sheet->HasPage(page.get());
  if (page->exists()) page->Refresh();
  if (!present) sheet->AddPage(page.get());
  return page.get();
}

C3DSheetPages* Get3DSheetPages() { return installed().get(); }

void Install3DSheetPages() {
  if (installed() == nullptr) installed() = std::make_unique<C3DSheetPages>();
  SetSheet3DBranch(installed().get());
}

void Remove3DSheetPages() {
  if (installed() == nullptr) return;
  // The sheet lets go of the pages before they go.
  if (CGuiPropSheet* sheet = FindSelectionSheet()) {
    installed()->Remove(sheet);
    if (sheet->Pages().empty()) sheet->ShowMessagePage(24456);
  }
  if (GetSheet3DBranch() == installed().get()) SetSheet3DBranch(nullptr);
  installed().reset();
}

void C3DSheetPages::ForgetView(const CKMView* v) {
  if (view == v) view = nullptr;
  if (boardPage != nullptr && boardPage->directView == v) boardPage->SetView(nullptr);
}

C3DView* C3DSheetPages::GetView() const { return Live3DView(view); }

void C3DSheetPages::RemovePages(CGuiPropSheet* sheet) {
  if (sheet == nullptr) return;
  sheet->RemovePage(bboxPage.get());
  sheet->RemovePage(dimPage.get());
  sheet->RemovePage(colorPage.get());
  sheet->RemovePage(boardPage.get());
  sheet->RemovePage(texturePage.get());
  sheet->RemovePage(papersPage.get());
}

void C3DSheetPages::ShowEmptyPage(CGuiPropSheet* sheet) {
  if (sheet == nullptr) return;
  RemovePages(sheet);
  if (!sheet->HasPage(sheet->MessagePage())) sheet->ShowMessagePage(24456);
}

void C3DSheetPages::Update3DPages(CGuiPropSheet* sheet, CKMView* v) {
  if (sheet == nullptr) return;
  view = v;
  copiesChoice = -1;
  C3DView* v3 = v != nullptr && v->Is3DView() ? dynamic_cast<C3DView*>(v) : nullptr;
  if (v3 == nullptr) {
    ShowEmptyPage(sheet);
    return;
  }
  zdoc_tag* doc = v3->GetZDoc();
  CGuiPropPage* placeholder = sheet->MessagePage();
  if (doc != nullptr && i3dDimSelIsEmpty(doc) == 0) {
    sheet->RemovePage(bboxPage.get());
    sheet->RemovePage(colorPage.get());
    sheet->RemovePage(boardPage.get());
    sheet->RemovePage(texturePage.get());
    sheet->RemovePage(papersPage.get());
    sheet->RemovePage(placeholder);
    sheet->ActivatePage(Show(sheet, dimPage));
  } else if (doc != nullptr && iDesignSelIsEmpty(doc) == 0) {
    sheet->RemovePage(placeholder);
    sheet->RemovePage(dimPage.get());
    C3DColorProp* colour = Show(sheet, colorPage);
    zboardrec board{};
    iget3dBoardProperties(doc, &board);
    clearmsg();
    if (board.gluekind == 2) {
      sheet->RemovePage(texturePage.get());
      sheet->RemovePage(boardPage.get());
      sheet->RemovePage(papersPage.get());
    } else {
      // Both are made on one blank page: their tabs are named here.
      Show(sheet, texturePage)->title = res(9610);
      if (boardPage == nullptr) boardPage = std::make_unique<C3DBoardProp>(sheet);
      boardPage->SetView(v);
      Show(sheet, boardPage);
      Show(sheet, papersPage)->title = res(9611);
    }
    Show(sheet, bboxPage);
    if (sheet->ActivePage() == nullptr || !sheet->HasPage(sheet->ActivePage())) sheet->ActivatePage(colour);
  } else if (doc != nullptr && iLabelSelIsEmpty(doc) == 0) {
    RemovePages(sheet);
    sheet->RemovePage(placeholder);
    sheet->ActivatePage(Show(sheet, colorPage));
  } else {
    RemovePages(sheet);
  }
  clearmsg();
  const size_t pages = sheet->Pages().size();
  if (pages > 1 && sheet->HasPage(placeholder)) sheet->RemovePage(placeholder);
  if (sheet->Pages().empty()) {
    sheet->ShowMessagePage(24456);
    sheet->ActivatePage(placeholder);
  }
}

void C3DSheetPages::OnPageOK(CGuiPropSheet* sheet) {
  if (sheet == nullptr || !sheet->isvisible()) return;
  sheet->CloseSheet();
}

bool C3DSheetPages::AcceptOK() {
  if (okBlocked != 0 || okEnabled == 0) return false;
  if (C3DView* v = GetView())
    if (iset3dSelectPurple(v->GetZDoc()) == 1)
      if (CKMDoc* d = v->GetDocument()) d->updateallviews(nullptr, 0, nullptr);
  clearmsg();
  return true;
}

bool ConfirmAllCopies(zdoc_tag* doc, C3DSheetPages* pages) {
  if (doc == nullptr) return true;
  if (pages != nullptr && pages->copiesChoice == 0) return true;
  int total = 0, selected = 0;
  const int all = iIsSelectedAllCopies(doc, &total, &selected);
  clearmsg();
  if (all != 0) return true;
  C3DCopiesSelWarning box(total, selected);
  if (box.domodal(nullptr) != qb::kAnswerOk) return false;
  if (pages != nullptr) pages->copiesChoice = box.choice;
  if (box.choice == 1) iSplitDesignCopies(doc);
  clearmsg();
  return true;
}

// ---------------------------------------------------------------- copies question

bool C3DCopiesSelWarning::oninitdialog() {
  char buf[256];
  std::snprintf(buf, sizeof buf, res(18303).c_str(), selected_, total_);
  setdlgitemtext(6072, buf);
  std::snprintf(buf, sizeof buf, res(18304).c_str(), total_);
  setdlgitemtext(2426, buf);
  checkdlgbutton(2426, choice == 0 ? 1 : 0);
  checkdlgbutton(2427, choice == 1 ? 1 : 0);
  return true;
}

bool C3DCopiesSelWarning::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  if ((id == 2426 || id == 2427) && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    choice = isdlgbuttonchecked(2427) != 0 ? 1 : 0;
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void C3DCopiesSelWarning::onok() {
  choice = isdlgbuttonchecked(2427) != 0 ? 1 : 0;
  enddialog(qb::kAnswerOk);
}

// ---------------------------------------------------------------- bounding box

bool C3DBoundBoxProp::ValidateAndApply() {
  C3DSheetPages* pages = Get3DSheetPages();
  return pages == nullptr || pages->AcceptOK();
}

C3DView* C3DBoundBoxProp::GetView() const { return sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr; }

bool C3DBoundBoxProp::oninitdialog() {
  TellOnLeave(this, kDimple);
  Refresh();
  return false;
}

void C3DBoundBoxProp::Refresh() {
  C3DView* v = GetView();
  if (v == nullptr || !exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  ShowSizes(1.0f);
  auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kScale));
  if (combo != nullptr) {
    combo->resetcontent();
    combo->addstring("1");
  }
  zboardrec board{};
  iget3dBoardProperties(doc, &board);
  clearmsg();
  const bool scalable = board.gluekind == 2;
  for (uint32_t id : {kGroup, kScaleText, kScale, kApply})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(scalable);
  const bool dimples = iGetDimplePercent(doc) >= 0;
  clearmsg();
  for (uint32_t id : {kDimpleText, kDimple})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(dimples ? qb::kShowNormal : qb::kShowHide);
  if (combo != nullptr) {
    if (scalable) {
      for (const char* e : {"1000", "100", "10", "5", "2", "1/2", "1/5", "1/10", "0.0254", "1/100", "1/1000"})
        combo->addstring(e);
      combo->setcursel(0);
    } else {
      combo->setcursel(-1);
    }
  }
}

void C3DBoundBoxProp::ShowSizes(float factor) {
  C3DView* v = GetView();
  if (v == nullptr || !exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  if (iDesignSelIsEmpty(doc) == 0 && factor > 0) {
    float x = 0, y = 0, z = 0;
    iget3dExtent(doc, &x, &y, &z);
    const float u = v->GetUnitScale() > 0 ? v->GetUnitScale() : 1.0f;
    setdlgitemtext(kX, FormatLengthForUnits(x / u * factor, -1));
    setdlgitemtext(kY, FormatLengthForUnits(y / u * factor, -1));
    setdlgitemtext(kZ, FormatLengthForUnits(z / u * factor, -1));
  } else {
    for (uint32_t id : {kX, kY, kZ}) setdlgitemtext(id, "");
  }
  const int dimple = iGetDimplePercent(doc);
  if (dimple >= 0) setdlgitemtext(kDimple, std::to_string(dimple));
  clearmsg();
}

void C3DBoundBoxProp::OnScaleChosen() {
  auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kScale));
  if (combo == nullptr) return;
  const int k = combo->getcursel();
  const float v = k >= 0 ? positivevalue(combo->getlbtext(k)) : 0.0f;
  if (v > 0) ShowSizes(v);
  else combo->setcursel(0);
}

void C3DBoundBoxProp::OnScaleTyped() { ShowSizes(positivevalue(getdlgitemtext(kScale))); }

void C3DBoundBoxProp::OnApply() {
  C3DView* v = GetView();
  if (v == nullptr) return;
  zdoc_tag* doc = v->GetZDoc();
  if (iCheck3DExternal(doc, v->GetZView()) != 0 &&
      ShowMessageBox(res(19366), "", qb::kBoxYesNo | qb::kBoxIconWarning, handle()) != qb::kAnswerYes) {
    clearmsg();
    return;
  }
  clearmsg();
  const float f = positivevalue(getdlgitemtext(kScale));
  // Only a scaling that the 3D editing carried out changes the document.
  if (f > 0 && std::fabs(f - 1.0f) > 1e-6f && ConfirmAllCopies(doc, Get3DSheetPages())) {
    zscalerec scale{};
    scale.factors[0] = scale.factors[1] = scale.factors[2] = scale.factors[3] = f;
    const int done = iScale3Ddesigns(doc, v->GetZView(), &scale);
    const bool ok = done != 0 && msgok();
    clearmsg();
    if (ok)
      if (CKMDoc* d = v->GetDocument()) {
        d->setmodified(true);
        d->updateallviews(nullptr, 0, nullptr);
      }
  }
  ShowSizes(1.0f);
  if (auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kScale))) combo->setcursel(0);
}

void C3DBoundBoxProp::OnDimple() {
  C3DView* v = GetView();
  if (v == nullptr) return;
  const float p = positivevalue(getdlgitemtext(kDimple));
  if (p <= 0 || p > 1e6f) return;
  iSetDimplePercent(v->GetZDoc(), static_cast<int>(p + 0.5f));
  clearmsg();
  if (CKMDoc* d = v->GetDocument()) d->updateallviews(nullptr, 0, nullptr);
}

intptr_t C3DBoundBoxProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    if (id == kScale && code == qb::kNotifyComboSelChange) {
      OnScaleChosen();
      return 0;
    }
    if (id == kScale && code == qb::kNotifyComboEditChange) {
      OnScaleTyped();
      return 0;
    }
    if (id == kApply && code == qb::kNotifyButtonClicked) {
      OnApply();
      return 0;
    }
    if (id == kDimple && code == qb::kNotifyEditKillFocus) {
      OnDimple();
      return 0;
    }
    if (id == qb::kAnswerOk && code == qb::kNotifyButtonClicked) {
      if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
      return 0;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
