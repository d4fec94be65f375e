/*
 * Turns changes from the material control and the page's own switches into board records or colour
 * settings for the selection, and reads the selection back into the controls in Refresh. The
 * manager puts the needed questions to the user first and answers 0 on a refusal, before anything
 * is written. The page's handlers fill a fresh record with one value and its apply flag, hand it
 * to iset3dBoardProperties, and mark the document modified and redraw its views if the answer is
 * 1. The manager only borrows its view and sheet pointers, which Refresh renews.
 */
#include "3d/frontend/colourprop3d.h"

#include <cmath>
#include <string>

#include "3d/frontend/proppages3d.h"
#include "3d/frontend/view3d.h"
#include "3d/render/appearance.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/fold/fold3dtypes.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "mfg/frontend/boardcontrols.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The document-changed operation: marked modified, every view redrawn.
void documentchanged(C3DView* v) {
  // A null view or a view without a document is passed over, so callers need not test for either.
  if (CKMDoc* d = v != nullptr ? v->GetDocument() : nullptr) {
    d->setmodified(true);
    d->updateallviews(nullptr, 0, nullptr);
  }
}

// A fresh record: nothing applies, the basis weight least of all.
zboardrec freshrecord() {
  zboardrec r{};
  r.applyweight = 0;
  return r;
}

// The value of a typed expression; false when it is none.
bool evaluate(C3DView* v, const std::string& text, float* out) {
  // With a view the text is evaluated against its document; without one it stands alone. The
  // result is written even on failure, so it may be used only after true.
  int failed = 0;
  *out = v != nullptr ? EvalRealExpr(v->GetZDoc(), v->GetZView(), text, &failed) : EvalReal(text, &failed);
  clearmsg();
  return failed == 0 && std::isfinite(*out);
}

}  // namespace

// ---------------------------------------------------------------- manager

void C3DBoardMaterialMgr::Send(zboardrec& r) {
  // Only the answer 1 counts as a change; otherwise the document stays unmodified and no view is
  // redrawn.
  const int changed = iset3dBoardProperties(view->GetZDoc(), &r);
  clearmsg();
  if (changed == 1) documentchanged(view);
}

// True means go ahead. The question appears only when iCheck3DExternal answers other than 0, and
// any reply but Yes is a refusal, so callers must ask before they write.
bool C3DBoardMaterialMgr::MayLoseGlueData() {
  const int external = iCheck3DExternal(view->GetZDoc(), view->GetZView());
  clearmsg();
  return external == 0 || ShowMessageBox(res(19366), "", qb::kBoxYesNo | qb::kBoxIconWarning, qb::windowid{}) ==
                              qb::kAnswerYes;
}

bool C3DBoardMaterialMgr::SetOutsideGloss(float value) {
  // Without a view there is nothing to set; true is returned because false stands for a refusal by
  // the user.
  if (view == nullptr) return true;
  if (!ConfirmAllCopies(view->GetZDoc(), sheet)) return false;
  zboardrec r = freshrecord();
  r.outsidegloss = value;
  r.apply[kBoardOutsideGloss] = 1;
  if (!MayLoseGlueData()) return false;
  Send(r);
  return true;
}

bool C3DBoardMaterialMgr::SetTransparency(float percent) {
  if (view == nullptr) return true;
  // Cartons share nothing a transparency reaches; glued designs do.
  const int kinds = iIsSelectedCartons(view->GetZDoc());
  clearmsg();
  if (kinds > 1 && !ConfirmAllCopies(view->GetZDoc(), sheet)) return false;
  if (!MayLoseGlueData()) return false;
  zboardrec r = freshrecord();
  r.transparency = percent;
  r.apply[kBoardTransparency] = 1;
  Send(r);
  return true;
}

bool C3DBoardMaterialMgr::SetInsideGloss(float value) {
  if (view == nullptr) return true;
  if (!ConfirmAllCopies(view->GetZDoc(), sheet)) return false;
  zboardrec r = freshrecord();
  r.insidegloss = value;
  r.apply[kBoardInsideGloss] = 1;
  Send(r);
  return true;
}

bool C3DBoardMaterialMgr::SetColor(int side, int part, uint32_t colour) {
  if (view == nullptr) return true;
  if (!ConfirmAllCopies(view->GetZDoc(), sheet)) return false;
  if (!MayLoseGlueData()) return false;
  // Colours go through a core call of their own, not a board record, so the document is marked
  // modified here without going through Send.
  iset3ddescolor(view->GetZDoc(), view->GetZView(), side, part, static_cast<int>(colour));
  clearmsg();
  documentchanged(view);
  return true;
}

int C3DBoardMaterialMgr::ColourChanged(int face, int kind, uint32_t colour) {
  // Kind 0 becomes part 2 and kinds 1 to 4 pass unchanged: face 1 with kind 0 sets the inside
  // diffuse colour, while kind 5 or face 2 answers 0 before any question is asked.
  const int part = kind == 0 ? 2 : kind;
  if (part < 1 || part > 4 || face < 0 || face > 1) return 0;
  return SetColor(face, part, colour) ? 1 : 0;
}

// ---------------------------------------------------------------- page

C3DColorProp::~C3DColorProp() {
  // Members are destroyed in reverse order, materialMgr before material_. Closing the window here,
  // while both still exist, keeps the control from outliving the manager it points to.
  if (material_.exists()) material_.destroywindow();
}

C3DView* C3DColorProp::GetView() const { return sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr; }

bool C3DColorProp::oninitdialog() {
  TellOnLeave(this, kVisibility);
  // The control is created once; a repeated call only refreshes. The manager has its view and
  // sheet before it is attached to the control.
  if (!material_.exists()) {
    materialMgr.view = GetView();
    materialMgr.sheet = Get3DSheetPages();
    CreateChildControl(material_, this, 10, 6);
    material_.SetColourManager(&materialMgr);
  }
  Refresh();
  return false;
}

bool C3DColorProp::ValidateAndApply() {
  C3DSheetPages* pages = Get3DSheetPages();
  return pages == nullptr || pages->AcceptOK();
}

void C3DColorProp::Refresh() {
  C3DView* v = GetView();
  // The manager never keeps a view that has closed.
  materialMgr.view = v;
  materialMgr.sheet = Get3DSheetPages();
  // The manager's pointers are renewed above this test, so a closed view is dropped even when the
  // controls cannot be filled.
  if (v == nullptr || !exists() || !material_.exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  zview_tag* zv = v->GetZView();
  // Colours can come from designs or labels, so the selection is empty only when both kinds are;
  // each colour slot is then shown as unset.
  const bool none = iDesignSelIsEmpty(doc) != 0 && iLabelSelIsEmpty(doc) != 0;
  clearmsg();
  for (int side = 0; side < 2; ++side) {
    const int advanced = none ? 0 : (iget3dAdvanceColor(doc, zv, side) ? 1 : 0);
    if (side == 0) material_.SetOutsideAdvanced(advanced);
    else material_.SetInsideAdvanced(advanced);
    // The core numbers the parts 1 to 4 and the control 0 to 3: diffuse is part 2 in the core and
    // slot 1 in the control.
    for (int part = 1; part <= 4; ++part) {
      z3dcolourpick pick{};
      const int shown = none ? 0 : iget3ddescolor(doc, zv, side, part, &pick);
      const uint32_t colour = shown != 0 ? pick.colour : 0;
      if (side == 0) material_.SetOutsideColour(part - 1, shown != 0 ? 1 : 0, colour);
      else material_.SetInsideColour(part - 1, shown != 0 ? 1 : 0, colour);
    }
  }
  clearmsg();
  material_.RefreshColours();
  zboardrec r{};
  iget3dBoardProperties(doc, &r);
  const bool glued = r.gluekind == 2;
  const bool graphics = glued && iHasLabelGraphics(doc) != 0;
  clearmsg();
  auto show = [this](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
  };
  show(kBothSides, glued);
  for (uint32_t id : {kVisibilityText, kVisibility, kVisibilitySpin}) show(id, graphics);
  material_.SetColourLayout(nullptr, glued ? 0 : 1);
  // On reading, an apply flag tells whether its value can be shown; the visibility field below
  // goes blank when its flag is 0.
  material_.SetInsideGloss(r.insidegloss, r.apply[kBoardInsideGloss]);
  material_.SetOutsideGloss(r.outsidegloss, r.apply[kBoardOutsideGloss]);
  material_.SetTransparency(r.transparency, r.apply[kBoardTransparency]);
  material_.showwindow(qb::kShowNormal);
  if (r.apply[kBoardInsideVisibility] != 0) {
    setdlgitemtext(kVisibility, FormatValue(r.insidevisibility, 'D', 2));
    visibilityValue = r.insidevisibility;
  } else {
    setdlgitemtext(kVisibility, "");
  }
  bothSides = r.viewbothsides == 1;
  visible = r.visible == 1;
  checkdlgbutton(kBothSides, bothSides ? 1 : 0);
  checkdlgbutton(kVisible, visible ? 1 : 0);
  // Layout goes by which controls are visible, so it must follow the show calls above.
  Layout();
}

void C3DColorProp::Layout() {
  const qb::winrect page = windowrect();
  int bottom = material_.windowrect().bottom - page.top;
  // Places a row 6 below the current bottom, then lowers bottom to the row's lowest edge. With
  // bottom 200 and heights 14 and 20, both controls start at 206 and bottom becomes 226. Ids
  // without a window are skipped.
  auto place = [&](std::initializer_list<uint32_t> ids) {
    int lowest = bottom;
    for (uint32_t id : ids) {
      qb::desk::Window* w = getdlgitem(id);
      if (w == nullptr) continue;
      const qb::winrect r = w->windowrect();
      w->movewindow(r.left - page.left, bottom + 6, r.width(), r.height());
      lowest = std::max(lowest, bottom + 6 + r.height());
    }
    bottom = lowest;
  };
  auto shown = [this](uint32_t id) {
    qb::desk::Window* w = getdlgitem(id);
    return w != nullptr && w->isvisible();
  };
  if (shown(kBothSides)) place({kBothSides});
  if (shown(kVisibility)) place({kVisibilityText, kVisibility, kVisibilitySpin});
  place({kVisible});
}

void C3DColorProp::OnVisible() {
  C3DView* v = GetView();
  if (v == nullptr) return;
  visible = isdlgbuttonchecked(kVisible) != 0;
  zboardrec r = freshrecord();
  r.visible = visible ? 1 : 0;
  r.apply[kBoardVisible] = 1;
  const int changed = iset3dBoardProperties(v->GetZDoc(), &r);
  clearmsg();
  // Done before documentchanged redraws the views, and also when the core reports no change.
  v->DiscardEdgeTrees();
  if (changed == 1) documentchanged(v);
}

void C3DColorProp::OnBothSides() {
  C3DView* v = GetView();
  if (v == nullptr) return;
  // The checkbox has already flipped by now, so the old state is kept to restore both it and the
  // field if either question is refused.
  const bool old = bothSides;
  bothSides = isdlgbuttonchecked(kBothSides) != 0;
  zboardrec r = freshrecord();
  r.viewbothsides = bothSides ? 1 : 0;
  r.apply[kBoardViewBothSides] = 1;
  zdoc_tag* doc = v->GetZDoc();
  bool go = ConfirmAllCopies(doc, Get3DSheetPages());
  if (go) {
    const int external = iCheck3DExternal(doc, v->GetZView());
    clearmsg();
    go = external == 0 || ShowMessageBox(res(19366), "", qb::kBoxYesNo | qb::kBoxIconWarning, handle()) ==
                              qb::kAnswerYes;
  }
  if (!go) {
    bothSides = old;
    checkdlgbutton(kBothSides, old ? 1 : 0);
    return;
  }
  const int changed = iset3dBoardProperties(doc, &r);
  clearmsg();
  if (changed == 1) documentchanged(v);
}

void C3DColorProp::SendVisibility(float value) {
  C3DView* v = GetView();
  if (v == nullptr) return;
  const float old = visibilityValue;
  visibilityValue = value;
  zboardrec r = freshrecord();
  r.insidevisibility = value;
  r.apply[kBoardInsideVisibility] = 1;
  // A refusal restores number and text together, because OnVisibilityLeft compares the text with
  // visibilityValue.
  if (!ConfirmAllCopies(v->GetZDoc(), Get3DSheetPages())) {
    visibilityValue = old;
    setdlgitemtext(kVisibility, FormatValue(old, 'D', 2));
    return;
  }
  const int changed = iset3dBoardProperties(v->GetZDoc(), &r);
  clearmsg();
  if (changed == 1) documentchanged(v);
}

void C3DColorProp::OnVisibilityLeft() {
  const std::string text = getdlgitemtext(kVisibility);
  if (text.empty()) return;
  float value = 0;
  if (!evaluate(GetView(), text, &value) || value < 0.0f || value > 100.0f) {
    ShowAppMessageBoxById(9600, qb::kBoxOk, handle());
    if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kVisibility))) {
      e->setfocus();
      e->setsel(0, -1);
    }
    return;
  }
  // Leaving an untouched field must not send its rounded text: 33.333 shown as 33.33 differs by
  // about 0.003 and is left alone.
  if (std::fabs(value - visibilityValue) <= 0.005f) return;
  SendVisibility(value);
}

void C3DColorProp::OnVisibilitySpin(int code) {
  if (code != qb::kScrollLineUp && code != qb::kScrollLineDown) return;
  float value = 0;
  if (!evaluate(GetView(), getdlgitemtext(kVisibility), &value)) return;
  value += code == qb::kScrollLineUp ? 10.0f : -10.0f;
  // A step past either end is dropped, not cut to the limit: 95 stepped up would give 105, so the
  // field stays at 95.
  if (value < 0.0f || value > 100.0f) return;
  setdlgitemtext(kVisibility, FormatValue(value, 'D', 2));
  SendVisibility(value);
}

intptr_t C3DColorProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgVScroll) {
    qb::desk::Window* spin = getdlgitem(kVisibilitySpin);
    // lparam holds the sender's handle; scroll messages from other controls go on to the base
    // class.
    if (spin != nullptr && static_cast<intptr_t>(spin->handle()) == lparam) {
      OnVisibilitySpin(static_cast<int>(qb::loword(wparam)));
      return 0;
    }
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    if (id == kVisible && code == qb::kNotifyButtonClicked) return OnVisible(), 0;
    if (id == kBothSides && code == qb::kNotifyButtonClicked) return OnBothSides(), 0;
    if (id == kVisibility && code == qb::kNotifyEditKillFocus) return OnVisibilityLeft(), 0;
    if (id == qb::kAnswerOk && code == qb::kNotifyButtonClicked) {
      if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
      return 0;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
