/*
 * Lets the user pick a layer class and a name, then creates that layer in the document and makes
 * it current. The mode decides which class numbers are offered; they are kept in the same order as
 * the list box rows, so a selected row leads back to its class. Choosing a class may fill in the
 * name, and OK or a double click checks both before anything is created. A refusal shows a message
 * and leaves the dialog open.
 */
#include "ui/props/createovldlg.h"

#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/cadview.h"
#include "app/msgboxes.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/mfglayers.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layerclasses.h"
#include "ui/props/layernames.h"
#include "ui/props/printitemsdlg.h"

namespace {
constexpr uint32_t kTemplate = 275;
constexpr uint32_t kClassList = 1695;
constexpr uint32_t kNameEdit = 1696;
constexpr uint32_t kNameLabel = 1700;
constexpr uint32_t kNoClassChosen = 21965;
constexpr uint32_t kBadName = 21966;
constexpr uint32_t kTooManyLayers = 18389;
constexpr uint32_t kSteelCounterName = 23762;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }
}  // namespace

// When a view is given, its own document and core view replace the doc and coreview arguments,
// which count only without one.
CCreateOvlDlg::CCreateOvlDlg(CKMView* view, int x, int y, zdoc_tag* doc, zview_tag* coreview,
                             qb::desk::Window* parent)
    : qb::desk::Dialog(kTemplate),
      view_(view),
      doc_(view != nullptr ? view->GetZDoc() : doc),
      coreview_(view != nullptr ? view->GetZView() : coreview),
      x_(x),
      y_(y) {
  (void)parent;
}

// Copies at most 26 classes; a null pointer leaves the set empty. The set is read when fill runs,
// so it must be given before the dialog is initialised.
void CCreateOvlDlg::SetClasses(const int* classes, int count) {
  classes_.clear();
  for (int i = 0; classes != nullptr && i < count && i < 26; ++i) classes_.push_back(classes[i]);
}

// Row i of the list box must stay the name of rows_[i], since the selection handlers index rows_
// with the list's row. Both are therefore rebuilt together, in one order.
void CCreateOvlDlg::fill() {
  rows_.clear();
  switch (mode_) {
    case 1: rows_ = {10, 14, 15, 18}; break;
    case 2: rows_ = {3, 4}; break;
    case 3: {
      int flags[kLayerClassCount];
      GetLayerClassesForLineType(linetype_, flags, 0);
      for (int c = 0; c < kLayerClassCount; ++c)
        if (flags[c] != 0) rows_.push_back(c);
      break;
    }
    case 4:
      // A class the program does not know cannot be offered.
      for (int c : classes_)
        if (c >= 0 && c < kLayerClassCount) rows_.push_back(c);
      break;
    default:
      // The class list has no count; it ends at the entry -1.
      for (const int* c = GetOverlayClassList(); *c != -1; ++c) rows_.push_back(*c);
      break;
  }
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kClassList));
  if (list == nullptr) return;
  list->resetcontent();
  for (int c : rows_) list->addstring(GetLayerClassName(c));
}

bool CCreateOvlDlg::oninitdialog() {
  auto* edit = static_cast<qb::desk::Edit*>(getdlgitem(kNameEdit));
  if (edit != nullptr) {
    edit->limittext(kMaxLayerName);
    edit->setfocus();
  }
  fill();
  // The list shows every class without scrolling; what lies under it moves
  // down by as much, and the dialog grows with it.
  int grow = 0;
  if (auto* list = getdlgitem(kClassList)) {
    if (QWidget* w = list->widget()) w->setFont(CreateFontLike(this));
    auto* rows = qobject_cast<QListWidget*>(list->widget());
    const int count = rows != nullptr ? rows->count() : 0;
    const int rowheight = count > 0 ? std::max(1, rows->sizeHintForRow(0)) : 0;
    const qb::winrect r = clientof(list);
    // The height needed is all rows plus 6, less the present height. With 10 rows of 18 and a list
    // 100 high, grow is 180 + 6 - 100 = 86. A list already taller than that gives a negative
    // value, which shrinks the dialog.
    grow = rowheight * count + 6 - (r.bottom - r.top);
    list->movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top + grow);
  }
  for (uint32_t id : {static_cast<uint32_t>(qb::kAnswerOk), static_cast<uint32_t>(qb::kAnswerCancel), kNameEdit,
                      kNameLabel})
    if (qb::desk::Window* w = getdlgitem(id)) {
      const qb::winrect r = clientof(w);
      w->movewindow(r.left, r.top + grow, r.right - r.left, r.bottom - r.top);
    }
  const qb::winrect r = windowrect();
  // A position of 0, 0 means none was asked for, and the dialog stays where it is.
  const bool placed = x_ != 0 || y_ != 0;
  movewindow(placed ? x_ : r.left, placed ? y_ : r.top, r.right - r.left, r.bottom - r.top + grow);
  return false;
}

// Converts both corners from screen to dialog coordinates, the ones the child controls are moved
// in.
qb::winrect CCreateOvlDlg::clientof(const qb::desk::Window* control) const {
  const qb::winrect s = control->windowrect();
  const qb::winpoint a = screentoclient(qb::winpoint{s.left, s.top});
  const qb::winpoint b = screentoclient(qb::winpoint{s.right, s.bottom});
  return qb::winrect{a.x, a.y, b.x, b.y};
}

// Sends the selection notice itself after setting the row, so that windowproc fills in the name as
// for a user's choice.
void CCreateOvlDlg::SelectRow(int row) {
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kClassList));
  if (list == nullptr) return;
  list->setcursel(row);
  sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyListSelChange) << 16) | kClassList, 0);
}

// Marks the name as typed, so a later class choice does not replace it.
void CCreateOvlDlg::SetName(const std::string& name) {
  setdlgitemtext(kNameEdit, name);
  typed_ = true;
}

std::string CCreateOvlDlg::Name() const { return getdlgitemtext(kNameEdit); }

intptr_t CCreateOvlDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (id == kNameEdit && (code == qb::kNotifyEditChange || code == qb::kNotifyEditUpdate)) {
      // Edit notices raised while the dialog sets the text itself do not count as typing.
      if (!filling_) typed_ = true;
      return 0;
    }
    if (id == kClassList && code == qb::kNotifyListSelChange) {
      auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kClassList));
      const int row = list != nullptr ? list->getcursel() : -1;
      if (!typed_ && row >= 0 && row < static_cast<int>(rows_.size())) {
        // Class 9 takes its name from a separate string when the document's counter type is 1.
        const std::string name =
            rows_[row] == 9 && igetcountertype(doc_) == 1 ? str(kSteelCounterName) : list->gettext(row);
        filling_ = true;
        setdlgitemtext(kNameEdit, name);
        filling_ = false;
        // Only the first class choice fills in the name.
        typed_ = true;
      }
      return 0;
    }
    if (id == kClassList && code == qb::kNotifyListDoubleClick) {
      onok();
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CCreateOvlDlg::onok() {
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kClassList));
  const int row = list != nullptr ? list->getcursel() : -1;
  // A missing list also gives row -1 and ends here, so the code below can use list without a
  // check.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    ShowAppMessageBoxById(kNoClassChosen, qb::kBoxIconInformation, handle());
    return;
  }
  std::string name = Name();
  if (name.empty()) name = list->gettext(row);
  if (doc_ == nullptr || !MakeUniqueLayerName(doc_, coreview_, name)) {
    ShowAppMessageBoxById(kBadName, qb::kBoxIconInformation, handle());
    return;
  }
  // Read before the new layer becomes current, because OnLayerSwitch needs the number of the layer
  // being left.
  float curol = 0.0f;
  igetirealvar(doc_, "CUROL", &curol);
  const int n = icreateoverlay(doc_, coreview_, qb::fromutf8(name).c_str(), rows_[row], 1);
  if (n < 0) {
    qb::desk::messagebox(this, str(kTooManyLayers), "", qb::kBoxOk);
    return;
  }
  created_ = n;
  if (view_ != nullptr) {
    SetCurrentLayer(view_, n, 1);
    view_->OnLayerSwitch(static_cast<int>(std::lround(curol)), n);
  } else {
    SetCurrentLayerVar(doc_, n);
  }
  float items = 0.0f;
  // Only the default mode asks for print items, and only when the document's variable could be
  // read and is not 0. The dialog takes the layer number counted from 1: index 4 is passed as 5.
  if (mode_ == 0 && igetirealvar(doc_, "TYPES.NITEMS", &items) == 1 && items != 0.0f) {
    CPrintItemsForLayerDlg printitems(doc_, name, n + 1);
    printitems.domodal(nullptr);
  }
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc_, coreview_, table.get());
  // The new layer is marked shown after this call, so its mark stands whatever was cleared. The
  // changed table is then stored, and the display filter rebuilt from the same table.
  ClearShownChartLayers(table.get(), n);
  if (n >= 0 && n < kOverlaySlots) table->shown[n] = 1;
  isetoverlaysused(doc_, coreview_, table.get());
  RebuildDisplayFilter(doc_, coreview_, table.get());
  enddialog(qb::kAnswerOk);
}
