#include "ui/dialogs/smalldialogs.h"

#include <cstring>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/mfgdoc.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "core/mfg/sheetestimating.h"
#include "iface/designvars.h"
#include "iface/stdmenus.h"
#include "iface/viewpaint.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/files/folderhelpers.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/fronthelpers.h"

namespace {

template <size_t N>
void putfield(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

constexpr uint32_t kName = 1027, kValue = 1020, kDescription = 1712;

// Board side and grain pictures.
constexpr uint32_t kSidePicture = 2859, kGrainPicture = 2861;
constexpr uint32_t kInside = 2848, kOutside = 2849, kVertical = 2851, kHorizontal = 2852;
constexpr uint32_t kTurnRight = 5535, kTurnLeft = 5534;

}  // namespace

void FillVarRecord(zstdvarinfo* rec, const std::string& name, float value, const std::string& description) {
  if (rec == nullptr) return;
  *rec = zstdvarinfo{};
  // The dialog's texts are the desktop's; the record is read by the core.
  putfield(rec->name, qb::fromutf8(name));
  putfield(rec->desc, qb::fromutf8(description));
  putfield(rec->form, "0");
  rec->round = 1;
  rec->type = 0;
  rec->value = value;
}

// ---------------------------------------------------------------- add variable

CSimpleAddVariableDlg::CSimpleAddVariableDlg(CCadView* view, std::string name, std::string menu,
                                             qb::desk::Window* parent)
    : qb::desk::Dialog(410), view_(view), name_(std::move(name)), menu_(std::move(menu)), parent_(parent) {
  if (view_ != nullptr && view_->GetZDoc() != nullptr) iinitvqmenus(view_->GetZDoc());
}

int CSimpleAddVariableDlg::DoModal() { return domodal(parent_); }

bool CSimpleAddVariableDlg::oninitdialog() {
  setdlgitemtext(kName, name_);
  if (qb::desk::Window* w = getdlgitem(kName)) w->enablewindow(false);
  setdlgitemtext(kDescription, description);
  value_.subclassdlgitem(kValue, this);
  text_ = !name_.empty() && name_.back() == '$';
  if (text_) {
    value_.SetTextMode(true);
    value_.settext("");
  } else {
    value_.SetValue(0.0f);
  }
  value_.SetCadView(view_);
  value_.setsel(0, static_cast<int>(value_.text().size()));
  value_.setfocus();
  return false;
}

void CSimpleAddVariableDlg::onok() {
  description = getdlgitemtext(kDescription);
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  const int n = inumbervqmenus(doc);
  int menu = 0;
  std::string title = menu_;
  if (title.empty()) {
    title = "Untitled Menu";
    if (n > 0 && igetvqmenutype(doc, n) == 1) menu = n;
  } else {
    menu = FindVQMenuByName(doc, title);
  }
  clearmsg();
  if (menu == 0 && iinsertvqmenu(doc, n + 1, qb::fromutf8(title).c_str(), 0) != 0) menu = n + 1;
  clearmsg();
  zstdvarinfo rec;
  FillVarRecord(&rec, name_, 0.0f, description);
  int error = 0;
  // The edit reads what is typed, not only what it last committed.
  value_.SetDirty(1);
  if (text_) {
    const std::string t = value_.GetText(&error);
    if (error == 0) {
      putfield(rec.text, qb::fromutf8(t));
      rec.type = 4;
    }
  } else {
    const float v = value_.GetValue(&error);
    if (error == 0) rec.value = v;
  }
  const int visible = menu != 0 ? inumbervqvisvars(doc, 0, menu) : 0;
  const bool added = menu != 0 && iinsertvqvar(doc, menu, visible + 1, 1, &rec) != 0;
  clearmsg();
  if (added) {
    enddialog(qb::kAnswerOk);
    return;
  }
  ShowMessageBox("不能添加变量", "警告", qb::kBoxOk | qb::kBoxIconWarning, handle());
}

void CSimpleAddVariableDlg::oncancel() {
  value_.SetValue(0.0f);
  enddialog(qb::kAnswerCancel);
}

bool CSimpleAddVariableDlg::pretranslatemessage(qb::winmsg& msg) {
  // Only an Enter pressed and let go inside the dialog confirms it, so the
  // Enter that opened the dialog elsewhere does not close it at once.
  if (msg.wparam == qb::kKeyReturn && msg.message == qb::kMsgKeyDown) {
    enter_ = true;
    return true;
  }
  if (msg.wparam == qb::kKeyReturn && msg.message == qb::kMsgKeyUp && enter_) {
    enter_ = false;
    onok();
    return true;
  }
  return qb::desk::Dialog::pretranslatemessage(msg);
}

// ---------------------------------------------------------------- side and grain

CStructOrientDlg::CStructOrientDlg(CKMView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(578), view_(view), parent_(parent) {
  (void)parent_;
}

void CStructOrientDlg::showpictures() {
  if (sidepicture_.exists()) sidepicture_.setimage(side == 0 ? 280 : 279);
  if (grainpicture_.exists()) grainpicture_.setimage(grain == 0 ? 227 : 224);
}

bool CStructOrientDlg::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  side = doc != nullptr && iGetDesSide(doc) < 0 ? 1 : 0;
  grain = doc != nullptr ? iGetDesGrain(doc) - 1 : 0;
  clearmsg();
  if (grain != 1) grain = 0;
  // This dialog sets the design's side only.
  for (uint32_t id : {2855u, 2854u, 2850u, 2862u, 2853u, 2860u})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  if (qb::desk::Window* group = getdlgitem(2856)) {
    group->settext(getdlgitemtext(2854));
    if (qb::desk::Window* outer = getdlgitem(2858)) {
      const qb::winrect r = outer->windowrect();
      const qb::winpoint tl = screentoclient({r.left, r.top});
      group->movewindow(tl.x, tl.y, r.right - r.left, r.bottom - r.top, true);
    }
  }
  sidepicture_.subclassdlgitem(kSidePicture, this);
  grainpicture_.subclassdlgitem(kGrainPicture, this);
  if (turnright_.subclassdlgitem(kTurnRight, this)) turnright_.LoadBitmaps(867, 868, 867, 0);
  if (turnleft_.subclassdlgitem(kTurnLeft, this)) turnleft_.LoadBitmaps(869, 870, 869, 0);
  checkdlgbutton(side == 0 ? kInside : kOutside, qb::kChecked);
  checkdlgbutton(grain == 0 ? kVertical : kHorizontal, qb::kChecked);
  showpictures();
  return true;
}

void CStructOrientDlg::Rotate(uint32_t button) {
  if (view_ == nullptr) return;
  grain = grain == 0 ? 1 : 0;
  checkdlgbutton(kVertical, grain == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kHorizontal, grain == 1 ? qb::kChecked : qb::kUnchecked);
  view_->GetGeometryMgr()->SetGrain(view_->GetZDoc(), view_->GetZView(), grain + 1, true,
                                    button == kTurnRight ? 90 : -90);
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  view_->invalidate(true);
  ++rotations_;
  showpictures();
}

bool CStructOrientDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  switch (id) {
    case kInside:
    case kOutside:
      side = id == kInside ? 0 : 1;
      showpictures();
      return true;
    case kVertical:
    case kHorizontal:
      grain = id == kVertical ? 0 : 1;
      showpictures();
      return true;
    case kTurnRight:
    case kTurnLeft:
      Rotate(id);
      return true;
    default:
      return qb::desk::Dialog::oncommand(wparam, lparam);
  }
}

void CStructOrientDlg::onok() {
  side = isdlgbuttonchecked(kOutside) == qb::kChecked ? 1 : 0;
  grain = isdlgbuttonchecked(kHorizontal) == qb::kChecked ? 1 : 0;
  if (view_ != nullptr) {
    CGeometryMgr* g = view_->GetGeometryMgr();
    g->SetGrain(view_->GetZDoc(), view_->GetZView(), grain + 1, false, 0);
    g->SetSide(view_->GetZDoc(), view_->GetZView(), side == 0 ? 1 : -1, false);
    // A design opened from a layout's one-up turns that one-up over too.
    auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
    CMfgDoc* layout = design != nullptr ? design->GetOwningLayout() : nullptr;
    if (layout != nullptr && design->GetCoreKind() == 4 && layout->GetZDoc() != nullptr) {
      ireverse1upside(layout->GetZDoc(), view_->GetZDoc(), 0);
      clearmsg();
    }
  }
  enddialog(qb::kAnswerOk);
}

void CStructOrientDlg::oncancel() {
  if (view_ != nullptr && rotations_ > 0) {
    for (int k = 0; k < rotations_; ++k) {
      int failed = 0;
      view_->RunCommand("undo", &failed);
    }
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    view_->invalidate(true);
  }
  rotations_ = 0;
  enddialog(qb::kAnswerCancel);
}

// ---------------------------------------------------------------- file name warning

bool CFileNameWarningDlg::oninitdialog() {
  choice = 0;
  checkdlgbutton(2426, qb::kChecked);
  settext(std::string(qb::res::string(128)));
  return true;
}

bool CFileNameWarningDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id == 2426 || id == 2427) {
    choice = isdlgbuttonchecked(2427) == qb::kChecked ? 1 : 0;
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

std::string CheckFileInSearchList(qb::desk::Window* parent, const std::string& path) {
  if (path.empty() || GetFileNamePart(path) == path) return path;
  if (ResolveOnSearchPath(path) != path) return path;
  CFileNameWarningDlg dialog(parent);
  dialog.DoModal();
  return dialog.choice == 1 ? GetFileNamePart(path) : path;
}
