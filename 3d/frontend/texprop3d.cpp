/*
 * Fills two property pages from the 3D core and passes texture edits back to it. Each page builds
 * its board control once, and its Refresh then reads the view's document into that control. A
 * texture edit goes from the control to the manager, which asks about copies, calls the core, and
 * then redraws the views and marks the document modified. Names change between UTF-8 and the
 * core's code page on the way, and texture heights are scaled by the view's unit. The view is
 * looked up again at each Refresh, because it can close while a page is still open.
 */
#include "3d/frontend/texprop3d.h"

#include <cmath>
#include <cstring>
#include <string>

#include "3d/frontend/proppages3d.h"
#include "3d/frontend/view3d.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/fold/fold3dtypes.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "platform/base/codepage.h"
#include "platform/qt/controls.h"

namespace {

// The view's length unit; 1 when it has none worth the name.
float unitscale(C3DView* v) {
  // The result is a divisor in Refresh and a factor in SetTextureHeight, so a missing view or a
  // zero, negative, infinite or NaN scale has to become 1.
  const float u = v != nullptr ? v->GetUnitScale() : 1.0f;
  return u > 0 && std::isfinite(u) ? u : 1.0f;
}

// Hides the blank page's own text: the embedded control fills the page.
void hideblanktext(qb::desk::Dialog* page) {
  if (qb::desk::Window* w = page->getdlgitem(static_cast<uint32_t>(-1))) w->showwindow(qb::kShowHide);
}

}  // namespace

// ---------------------------------------------------------------- manager

bool C3DBoardTextureMgr::Confirm() { return ConfirmAllCopies(view->GetZDoc(), sheet); }

void C3DBoardTextureMgr::Changed() {
  if (CKMDoc* d = view->GetDocument()) {
    d->updateallviews(nullptr, 0, nullptr);
    d->setmodified(true);
  }
}

// Without a view nothing is written and the answer is 1, as on success; 0 means that the user
// declined or the image failed. Sides are 1 outside, 2 inside and 3 edge.
int C3DBoardTextureMgr::SetTextureFile(int side, const std::string& name, std::string* error) {
  if (view == nullptr) return 1;
  if (!Confirm()) return 0;
  CWaitCursorScope busy;
  // The control's texts are UTF-8; the core keeps code page 936.
  const int code = iset3DBoardTexture(view->GetZDoc(), side, qb::fromutf8(name).c_str());
  clearmsg();
  // A failed load returns before Changed, so the document is neither redrawn nor marked modified.
  // The text goes to the caller as well as into the box, and error may be null.
  if (code != 1) {
    const std::string text = ImageErrorText(code, name);
    if (error != nullptr) *error = text;
    ShowAppMessageBox(text, qb::kBoxOk, qb::windowid{});
    return 0;
  }
  Changed();
  return 1;
}

int C3DBoardTextureMgr::SetTextureOn(int side, bool on) {
  if (view == nullptr) return 1;
  if (!Confirm()) return 0;
  CWaitCursorScope busy;
  iset3DBoardTextureOn(view->GetZDoc(), side, on ? 1 : 0);
  clearmsg();
  Changed();
  return 1;
}

int C3DBoardTextureMgr::SetStretch(int option) {
  if (view == nullptr) return 1;
  if (!Confirm()) return 0;
  CWaitCursorScope busy;
  iset3DBoardStretch(view->GetZDoc(), option);
  clearmsg();
  Changed();
  return 1;
}

int C3DBoardTextureMgr::SetTextureHeight(int side, float value) {
  if (view == nullptr) return 1;
  // Tested before Confirm, so that a number which cannot be used raises no question. Zero is
  // accepted.
  if (!std::isfinite(value) || value < 0) return 0;
  if (!Confirm()) return 0;
  CWaitCursorScope busy;
  // The core takes the height multiplied by the unit scale: at a scale of 25.4, an entered 2 is
  // stored as 50.8, and Refresh divides it back to 2.
  iset3DBoardTextureHeight(view->GetZDoc(), side, value * unitscale(view));
  clearmsg();
  Changed();
  return 1;
}

int C3DBoardTextureMgr::SetTextureWidth(int side, int setting) {
  if (view == nullptr) return 1;
  if (!Confirm()) return 0;
  CWaitCursorScope busy;
  // Unlike a height, the width setting is passed on unscaled, and Refresh reads it back the same
  // way.
  iset3DBoardTextureWidth(view->GetZDoc(), side, setting);
  clearmsg();
  Changed();
  return 1;
}

// ---------------------------------------------------------------- texture page

C3DTextureProp::~C3DTextureProp() {
  // The control was given a pointer to textureMgr, which is declared after it and so destroyed
  // before it. Closing the window here happens while both still exist.
  if (textureCtrl.exists()) textureCtrl.destroywindow();
}

C3DView* C3DTextureProp::GetView() const { return sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr; }

bool C3DTextureProp::oninitdialog() {
  hideblanktext(this);
  if (!textureCtrl.exists()) {
    // The manager gets its view and sheet before the control is handed a pointer to it.
    textureMgr.view = GetView();
    textureMgr.sheet = Get3DSheetPages();
    CreateChildControl(textureCtrl, this, 10, 6);
    textureCtrl.SetTextureManager(&textureMgr);
  }
  Refresh();
  return false;
}

bool C3DTextureProp::ValidateAndApply() {
  C3DSheetPages* pages = Get3DSheetPages();
  return pages == nullptr || pages->AcceptOK();
}

void C3DTextureProp::Refresh() {
  C3DView* v = GetView();
  // The manager never keeps a view that has closed.
  textureMgr.view = v;
  textureMgr.sheet = Get3DSheetPages();
  if (v == nullptr || !textureCtrl.exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  char file[3][261] = {};
  // Side 1 fills file[0], side 3 fills file[2]. The zeroed buffers make a name that the core
  // leaves unwritten read as empty.
  for (int side = 1; side <= 3; ++side) iget3DBoardTexture(doc, side, file[side - 1]);
  textureCtrl.SetOutsideImage(qb::toutf8(file[0]));
  textureCtrl.SetInsideImage(qb::toutf8(file[1]));
  textureCtrl.SetEdgeImage(qb::toutf8(file[2]));
  const float u = unitscale(v);
  textureCtrl.SetOutsideHeight(iget3DBoardTextureHeight(doc, 1) / u);
  textureCtrl.SetInsideHeight(iget3DBoardTextureHeight(doc, 2) / u);
  textureCtrl.SetOutsideWidth(iget3DBoardTextureWidth(doc, 1));
  textureCtrl.SetInsideWidth(iget3DBoardTextureWidth(doc, 2));
  textureCtrl.SetEdgeWidth(iget3DBoardTextureWidth(doc, 3));
  textureCtrl.SetEdgeWrap(iget3DBoardStretch(doc));
  // Any answer of the core other than 1 is shown as off.
  textureCtrl.SetOutsideOn(iget3DBoardTextureOn(doc, 1) == 1 ? 1 : 0);
  textureCtrl.SetInsideOn(iget3DBoardTextureOn(doc, 2) == 1 ? 1 : 0);
  textureCtrl.SetEdgeOn(iget3DBoardTextureOn(doc, 3) == 1 ? 1 : 0);
  clearmsg();
  textureCtrl.showwindow(qb::kShowNormal);
}

intptr_t C3DTextureProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // An OK click inside the page goes to the sheet's pages object and ends here, even when there is
  // none; the base class does not see it.
  if (message == qb::kMsgCommand && qb::loword(wparam) == qb::kAnswerOk &&
      qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- papers page

C3DPapersProp::~C3DPapersProp() {
  if (papersCtrl.exists()) papersCtrl.destroywindow();
}

C3DView* C3DPapersProp::GetView() const { return sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr; }

bool C3DPapersProp::oninitdialog() {
  hideblanktext(this);
  if (!papersCtrl.exists()) CreateChildControl(papersCtrl, this, 10, 6);
  Refresh();
  return false;
}

bool C3DPapersProp::ValidateAndApply() {
  C3DSheetPages* pages = Get3DSheetPages();
  return pages == nullptr || pages->AcceptOK();
}

void C3DPapersProp::Refresh() {
  C3DView* v = GetView();
  if (v == nullptr || !papersCtrl.exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  auto paper = [doc](int index) {
    char name[261] = {};
    iget3DPaper(doc, index, name);
    return qb::toutf8(name);
  };
  auto flute = [doc](int index) {
    char name[261] = {};
    iget3DFlute(doc, index, name);
    return qb::toutf8(name);
  };
  papersCtrl.SetLiner1(paper(0));
  papersCtrl.SetMedium1(paper(1));
  papersCtrl.SetLiner2(paper(2));
  papersCtrl.SetMedium2(paper(3));
  papersCtrl.SetLiner3a(paper(4));
  // The second part of the third liner has index 9, after all the others, so the indexes do not
  // follow the order of the layers here.
  papersCtrl.SetLiner3b(paper(9));
  papersCtrl.SetMedium3(paper(5));
  papersCtrl.SetLiner4(paper(6));
  papersCtrl.SetMedium4(paper(7));
  papersCtrl.SetLiner5(paper(8));
  papersCtrl.SetMedium1Flute(flute(0));
  papersCtrl.SetMedium2Flute(flute(1));
  papersCtrl.SetMedium3Flute(flute(2));
  papersCtrl.SetMedium4Flute(flute(3));
  zboardrec r{};
  iget3dBoardProperties(doc, &r);
  clearmsg();
  // The name counts only when its apply flag is set; otherwise the text is emptied. strnlen stops
  // at the array's end if the name fills it without a terminator.
  papersCtrl.SetBoardFlute(
      r.apply[kBoardFluteName] != 0 ? qb::toutf8(std::string(r.flutename, strnlen(r.flutename, sizeof r.flutename)))
                                    : std::string());
  papersCtrl.showwindow(qb::kShowNormal);
  // The page only shows the build-up.
  papersCtrl.SetAllEnabled(0);
  papersCtrl.ShowMoreButton(0);
}

intptr_t C3DPapersProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::loword(wparam) == qb::kAnswerOk &&
      qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
