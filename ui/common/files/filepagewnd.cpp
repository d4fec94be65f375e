/*
 * Turns clicks and edits on the file-window page into commands for the selected file windows, and
 * shows the resulting state in the page's controls. Properties given with SetData are kept in
 * props_, loaded into commands_ and painted by refresh; a control's notice goes through oncommand
 * to commands_, whose text reaches the document through runcommand. Unless a runner was given, the
 * command prefix is read from the view's selection again before a notice is handled. The symbol,
 * bill-of-material and layer groups are child windows that report back through callbacks, and
 * refreshing_ keeps a repaint from being taken for user input.
 */
#include "ui/common/files/filepagewnd.h"

#include <QWidget>

#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "iface/selectionqueries.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

// The position in each of these five arrays is the number commands_ uses for the choice, so the
// order must not change: a click on 3733 chooses file type 2, and type 2 checks 3733 again.
constexpr uint32_t kTypes[6] = {3731, 3732, 3733, 3734, 3742, 3761};
constexpr uint32_t kScales[4] = {3736, 3741, 3760, 3737};
constexpr uint32_t kOrients[7] = {3747, 3748, 3749, 3750, 3745, 3746, 1045};
constexpr uint32_t kSides[5] = {1046, 3754, 3755, 1049, 3756};
constexpr uint32_t kLayerChoices[3] = {3758, 3759, 3896};
constexpr uint32_t kAnchorFirst = 3764;
constexpr uint32_t kNumberLabel = 3743, kNumber = 3789, kScaleEdit = 3738, kMargin = 3751, kMarginLabel = 3752;
constexpr uint32_t kOrientGroup = 3744, kAnchorGroup = 3763, kSideGroup = 3753, kLayerGroup = 3757, kLayerAnchor = 3788;
// Each anchor's up, down and disabled pictures.
constexpr uint32_t kAnchorImages[9][3] = {{476, 477, 26548}, {483, 482, 26547}, {478, 479, 26549},
                                          {492, 491, 26545}, {490, 489, 26544}, {494, 493, 26546},
                                          {485, 484, 26542}, {487, 486, 26541}, {480, 481, 26543}};

// Gives the position of id, or -1 when it is not in the group; oncommand relies on the -1 to try
// the next group.
int indexof(const uint32_t* ids, int count, uint32_t id) {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return i;
  return -1;
}

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace


// The runner holds this page's address, so commands_ must not outlive the page or be handed to
// another one. The units come from the parameter because metric_ is declared after commands_ and
// is not yet set when commands_ is built.
CFilePage::CFilePage(CGuiPropSheet* sheet, bool metric)
    : CGuiPropPage(kTemplate, sheet),
      commands_([this](const std::string& text) { return runcommand(text); }, metric),
      metric_(metric) {}

// Runs one command text as one undo step. False means that there is no view or that the command
// did not go through; only one that went through adds to the sheet's changeCount.
bool CFilePage::runcommand(const std::string& text) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  // In docmode 4 this belongs to the same undo step, so it must stay before EndUndo. It runs for a
  // failed command too.
  if (view->GetZDoc() != nullptr && view->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  return ok;
}

void CFilePage::SetMetric(bool metric) {
  if (metric == metric_) return;
  metric_ = metric;
  // A test's own runner stays; the sheet's is made again for the units.
  if (!ownrunner_) commands_ = CFilePageCommands([this](const std::string& text) { return runcommand(text); }, metric);
  // Commands made anew hold nothing of the selection, so the kept properties are loaded again.
  commands_.Refresh(props_);
}

CFilePage::~CFilePage() = default;

// Replaces the page's own runner for good: once ownrunner_ is set, the prefix given here stays in
// force and is no longer read from the selection.
void CFilePage::SetRunner(CFilePageCommands::Runner runner, const std::string& prefix) {
  commands_ = CFilePageCommands(std::move(runner), metric_);
  commands_.SetPrefix(prefix);
  commands_.Refresh(props_);
  ownrunner_ = true;
}

// Builds the prefix from the file-window text of the current selection; without a view or with
// nothing selected it is empty.
std::string CFilePage::prefix() const {
  CKMView* view = OwnerView();
  if (view == nullptr || view->GetViewSelection()->IsEmpty()) return std::string();
  // One byte more than the 1600 passed below, and zeroed, so that a text filling all 1600 bytes
  // still ends in a null.
  char buffer[1601] = {};
  igetselitemtext(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(), ITEM_FILEWIN, 0, 1600, buffer,
                  1);
  clearmsg();
  return FileWindowCommandPrefix(qb::toutf8(buffer));
}

void CFilePage::show(uint32_t id, bool on) {
  if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
}

void CFilePage::enable(uint32_t id, bool on) {
  if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

// Sets each button itself rather than only the chosen one, so an index outside the array, such as
// -1, leaves the whole group unchecked.
void CFilePage::checkradio(const uint32_t* ids, int count, int index) {
  for (int i = 0; i < count; ++i) checkdlgbutton(ids[i], i == index ? qb::kChecked : qb::kUnchecked);
}

// Makes the symbol and bill-of-material groups once per page window and leaves them hidden;
// showtype decides which one is seen. A group object that already exists is kept.
void CFilePage::makegroups() {
  // The groups call back outside the page's oncommand, so the prefix has to be brought up to date
  // here as well.
  auto send = [this](const std::string& keyword) {
    if (!ownrunner_) commands_.SetPrefix(prefix());
    commands_.SymbolKeyword(keyword);
  };
  auto number = [this](bool forceone) { numberrule(forceone, true); };
  if (!symbol_) {
    symbol_ = std::make_unique<CFileWinSymbolDlg>(this, send, number);
    if (symbol_->CreateGroup()) {
      // Below the file number, where the scale and the layers would be.
      qb::desk::Window* label = getdlgitem(kNumberLabel);
      if (label != nullptr) {
        const qb::winpoint at = screentoclient({label->windowrect().left, label->windowrect().bottom});
        const qb::winrect own = symbol_->windowrect();
        // Moves the group 7 to the left of the label but never past the page's edge: a label at x
        // 10 puts it at 3, one at x 5 puts it at 0.
        symbol_->movewindow(at.x - 7 < 0 ? 0 : at.x - 7, at.y + 4, own.width(), own.height());
      }
      symbol_->showwindow(qb::kShowHide);
    }
  }
  if (!bom_) {
    bom_ = std::make_unique<CBOMTableFileWinCtrl>(this, [this](int h, int f) {
      if (!ownrunner_) commands_.SetPrefix(prefix());
      // The group reports only a pair that differs from the last one.
      char k[64];
      // A bill of material has no layers of its own: its header and footer values travel as the
      // two numbers of the layer keyword, so header 3 and footer 0 give " layer 3 0".
      std::snprintf(k, sizeof k, " layer %d %d", h, f);
      commands_.SymbolKeyword(k);
    });
    if (bom_->CreateGroup()) {
      bom_->PlaceAtItem(kOrientGroup, 0, 0);
      bom_->showwindow(qb::kShowHide);
    }
  }
}

// Locks the file number while one single file is shown and frees it otherwise. With send, a number
// other than 1 is first changed in the field and then sent through the same two steps as typing,
// the edit and the leaving of the field.
void CFilePage::numberrule(bool forceone, bool send) {
  // The single-file form shows file 1 only.
  if (forceone && send && getdlgitemtext(kNumber) != "1") {
    if (!ownrunner_) commands_.SetPrefix(prefix());
    setdlgitemtext(kNumber, "1");
    commands_.EditFileNumber("1");
    commands_.FileNumberDone();
  }
  enable(kNumber, !forceone);
  enable(kNumberLabel, !forceone);
}

bool CFilePage::oninitdialog() {
  // Made again with each page window.
  symbol_.reset();
  bom_.reset();
  deslayers_.reset();
  mfglayers_.reset();
  // Control, pictures and tooltip run in step: anchor i is control 3764 + i with tooltip string
  // 22316 + i. An anchor that cannot be subclassed is passed over, and refresh later skips it
  // through exists().
  for (int i = 0; i < 9; ++i) {
    if (!anchors_[i].subclassdlgitem(kAnchorFirst + static_cast<uint32_t>(i), this)) continue;
    anchors_[i].loadbitmaps(kAnchorImages[i][0], kAnchorImages[i][1], 0, kAnchorImages[i][2]);
    if (QWidget* w = anchors_[i].widget()) w->setToolTip(QString::fromStdString(str(22316 + static_cast<uint32_t>(i))));
  }
  // The groups must exist before refresh, which loads the symbol text and the bill-of-material
  // values into them.
  makegroups();
  refresh(true);
  return true;
}

void CFilePage::OnSetActive() {
  CGuiPropPage::OnSetActive();
  if (!exists() || sheet_ == nullptr || !sheet_->exists()) return;
  const qb::winrect own = windowrect();
  const qb::winpoint at = sheet_->screentoclient({own.left, own.top});
  // The place is taken only on the first activation, before the page is resized, because
  // OnKillActive goes back to it.
  if (!sized_) {
    initial_ = {at.x, at.y, at.x + own.width(), at.y + own.height()};
    sized_ = true;
  }
  const int margin = sheet_->pageMargin;
  // A page that starts inside the sheet's margin is pushed in by the whole margin: with margin 6,
  // x 2 becomes 8, while x 6 or more stays.
  const int left = at.x < margin ? at.x + margin : at.x;
  int width = own.width(), height = own.height();
  // The layer group's lower right corner, plus 5 each way, sets the new size. Without that control
  // the page keeps its size.
  if (qb::desk::Window* group = getdlgitem(kLayerGroup)) {
    const qb::winrect g = group->windowrect();
    const qb::winpoint end = screentoclient({g.right, g.bottom});
    width = end.x + 5;
    height = end.y + 5;
  }
  movewindow(left, at.y, width, height);
  sheet_->FitFrameToPage(left + width, at.y + height);
}

// Gives the page and the sheet's frame the first size back, so that the next page does not start
// from the shrunken one. It returns true in each case and so never holds the user on the page.
bool CFilePage::OnKillActive() {
  if (CKMView* view = OwnerView()) view->SetSelectionFlag(1);
  if (sized_ && exists()) {
    movewindow(initial_.left, initial_.top, initial_.width(), initial_.height());
    if (sheet_ != nullptr) sheet_->FitFrameToPage(initial_.right, initial_.bottom);
  }
  return true;
}

// May be called before the window exists: the properties wait in props_ until oninitdialog paints
// them. doc is kept as a bare pointer and handed on to the symbol group.
void CFilePage::SetData(const FileWindowProperties& p, zdoc_tag* doc) {
  props_ = p;
  doc_ = doc;
  commands_.Refresh(p);
  if (exists()) refresh(true);
}

// choice 0 hides both layer groups, 1 shows the design layers and 2 the manufacturing layers. A
// group is made when first needed and starts from the masks in props_; after that its boxes keep
// the user's changes unless load is set.
void CFilePage::showlayers(int choice, bool load) {
  if (choice > 0) {
    qb::desk::Window* at = getdlgitem(kLayerAnchor);
    auto place = [&](CFileLayerSpecCtrl* g) {
      if (at != nullptr) g->PlaceAtItem(kLayerAnchor, 0, 0);
      g->SetMasks(props_.mask1, props_.mask2);
    };
    // Made for choice 2 as well, although hidden then, because the masks sent for choice 2 also
    // include the design boxes.
    if (!deslayers_) {
      deslayers_ = std::make_unique<CFileLayerDesCtrl>(this, [this] { layerschanged(); });
      if (deslayers_->CreateGroup()) place(deslayers_.get());
    }
    if (choice == 2 && !mfglayers_) {
      mfglayers_ = std::make_unique<CFileLayerMfgCtrl>(this, [this] { layerschanged(); });
      if (mfglayers_->CreateGroup()) place(mfglayers_.get());
    }
  }
  if (load) {
    // Groups made for an earlier selection show this one's layers.
    if (deslayers_) deslayers_->SetMasks(props_.mask1, props_.mask2);
    if (mfglayers_) mfglayers_->SetMasks(props_.mask1, props_.mask2);
  }
  if (deslayers_) deslayers_->showwindow(choice == 1 ? qb::kShowNormal : qb::kShowHide);
  if (mfglayers_) mfglayers_->showwindow(choice == 2 ? qb::kShowNormal : qb::kShowHide);
}

// Sends the whole pair of masks again after a box changed. The sums start from 0, so unchecked
// boxes drop out: design boxes 512 and 1 give mask 513, and choice 2 adds the manufacturing bits
// to that.
void CFilePage::layerschanged() {
  if (!ownrunner_) commands_.SetPrefix(prefix());
  const int choice = commands_.LayerChoice();
  int32_t m1 = 0, m2 = 0;
  if (choice > 0 && deslayers_) deslayers_->AddMasks(&m1, &m2);
  if (choice == 2 && mfglayers_) mfglayers_->AddMasks(&m1, &m2);
  commands_.ChooseLayers(choice, m1, m2);
}

// Lays the page out for one file type. It must start from everything shown, since the page may
// come from another type that hid controls.
void CFilePage::showtype(int type) {
  const bool symbol = type == kFileWinSymbol, bom = type == kFileWinBom, mfg = type == kFileWinMfg;
  // A negative type, which checks no type button, gets the 3D layout.
  const bool threed = type == kFileWin3D || type < 0;
  setdlgitemtext(kNumberLabel, str(type == kFileWinPrint ? 21861 : 21838));
  // These three belong to the manufacturing type alone, so the lists that bring the other controls
  // back leave them out.
  for (uint32_t id : {1049u, 3756u, 3896u}) show(id, mfg);
  // Every control back first, then what the type hides.
  for (uint32_t id : kScales) show(id, true), enable(id, true);
  for (uint32_t id : kOrients) show(id, true);
  for (uint32_t id : {1046u, 3754u, 3755u, 3759u, 3758u}) show(id, true), enable(id, true);
  for (uint32_t id : {kOrientGroup, kSideGroup, kLayerGroup, kScaleEdit, kNumber, kNumberLabel, kMargin, kMarginLabel,
                      kAnchorGroup})
    show(id, true);
  for (int i = 0; i < 9; ++i) show(kAnchorFirst + static_cast<uint32_t>(i), true);
  if (symbol || bom) {
    enable(3736, false);
    for (uint32_t id : {3741u, 3760u, 3737u, kScaleEdit}) show(id, false);
    for (uint32_t id : kOrients) show(id, false);
    for (uint32_t id : kSides) show(id, false);
    for (uint32_t id : kLayerChoices) show(id, false);
    for (uint32_t id : {kOrientGroup, kSideGroup, kLayerGroup}) show(id, false);
  }
  if (bom) {
    for (uint32_t id : {kNumber, kNumberLabel, kMargin, kMarginLabel, kAnchorGroup}) show(id, false);
    for (int i = 0; i < 9; ++i) show(kAnchorFirst + static_cast<uint32_t>(i), false);
  }
  if (threed) {
    for (uint32_t id : {3741u, 3760u, 3737u, kScaleEdit}) show(id, false);
    for (uint32_t id : {3745u, 3746u, 1045u, 3754u, 3755u, 3759u}) show(id, false);
    for (uint32_t id : {3736u, 1046u, 3758u}) enable(id, false);
  }
  if (symbol_) symbol_->showwindow(symbol ? qb::kShowNormal : qb::kShowHide);
  if (bom_) bom_->showwindow(bom ? qb::kShowNormal : qb::kShowHide);
  // Undoes the lock numberrule may have set; for a symbol file refresh applies that rule
  // afterwards.
  if (!symbol) {
    enable(kNumber, true);
    enable(kNumberLabel, true);
  }
}

// Paints the page from commands_, not from the controls, so a choice must reach commands_ before
// this is called.
void CFilePage::refresh(bool fromdata) {
  if (!exists()) return;
  refreshing_ = true;
  const int type = commands_.FileType();
  checkradio(kTypes, 6, type);
  showtype(type);
  // The edits, the symbol group and the layer groups show the selection's
  // properties only when they are given: after a choice on the page they
  // keep what the user made of them, which later changes are built on.
  if (fromdata) {
    if (symbol_) symbol_->SetText(doc_, props_.valid[8] ? props_.text : std::string());
    setdlgitemtext(kNumber, props_.valid[1] ? std::to_string(props_.filenumber) : std::string());
  }
  // Comes after SetText, so that the mode read is that of the new text. Nothing is sent, as
  // showing a selection must not change its file number.
  if (type == kFileWinSymbol && symbol_) numberrule(symbol_->Editor().Mode() == kSymbolSingle, false);
  checkradio(kScales, 4, commands_.ScaleMode());
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(commands_.ScaleValue()));
  // The value is shown for scale modes 2 and 3, but only mode 3 lets the user edit it.
  setdlgitemtext(kScaleEdit, commands_.ScaleMode() == 3 || commands_.ScaleMode() == 2 ? text : "");
  enable(kScaleEdit, commands_.ScaleMode() == 3);
  for (int i = 0; i < 9; ++i)
    if (anchors_[i].exists()) {
      anchors_[i].setcheck(i == commands_.PressedAnchor() ? qb::kChecked : qb::kUnchecked);
      // The pressed anchor shows its down picture.
      anchors_[i].setstate(i == commands_.PressedAnchor());
    }
  checkradio(kOrients, 7, commands_.Orientation());
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(props_.margin));
  if (fromdata) setdlgitemtext(kMargin, props_.valid[5] ? text : "");
  checkradio(kSides, 5, commands_.Side());
  if (type == kFileWinBom) {
    if (bom_ && fromdata)
      bom_->SetValues(props_.valid[7] ? props_.mask1 : 0, props_.valid[7] ? props_.mask2 : 0, metric_);
    showlayers(0);
  } else {
    checkradio(kLayerChoices, 3, commands_.LayerChoice());
    // Symbol and 3D files show no layer group. The boxes are reloaded only when the selection's
    // masks are valid, otherwise they stay as they are.
    showlayers(type == kFileWinSymbol || type == kFileWin3D ? 0 : commands_.LayerChoice(),
               fromdata && props_.valid[7] != 0);
  }
  refreshing_ = false;
}

bool CFilePage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word is the control and the high word the notice code.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  // Notices raised while refresh fills the controls go to the base class and send no command.
  if (refreshing_) return CGuiPropPage::oncommand(wparam, lparam);
  // The selection may have changed since the last notice, so the prefix is read anew before a
  // command can be built.
  if (!ownrunner_) commands_.SetPrefix(prefix());
  if (code == qb::kNotifyButtonClicked) {
    int i = indexof(kTypes, 6, id);
    if (i >= 0) {
      // A symbol file shown by one file name shows file 1.
      if (i == kFileWinSymbol && i != commands_.FileType() && symbol_ &&
          symbol_->Editor().Mode() == kSymbolSingle)
        numberrule(true, true);
      commands_.ChooseFileType(i);
      refresh();
      return true;
    }
    if ((i = indexof(kScales, 4, id)) >= 0) {
      commands_.ChooseScaleMode(i);
      refresh();
      return true;
    }
    if ((i = indexof(kOrients, 7, id)) >= 0) {
      commands_.ChooseOrientation(i);
      return true;
    }
    if ((i = indexof(kSides, 5, id)) >= 0) {
      commands_.ChooseSide(i);
      return true;
    }
    if ((i = indexof(kLayerChoices, 3, id)) >= 0) {
      // Comes before the masks are summed, because it makes the groups whose boxes are read; a new
      // group already holds the selection's layers. Choice 0 sends 0 and 0.
      showlayers(i);
      int32_t m1 = 0, m2 = 0;
      if (i > 0 && deslayers_) deslayers_->AddMasks(&m1, &m2);
      if (i == 2 && mfglayers_) mfglayers_->AddMasks(&m1, &m2);
      commands_.ChooseLayers(i, m1, m2);
      return true;
    }
    if (id >= kAnchorFirst && id < kAnchorFirst + 9) {
      commands_.PressAnchor(static_cast<int>(id - kAnchorFirst));
      refresh();
      return true;
    }
  }
  // Typing only records the value in commands_; the matching Done call follows when the field
  // loses the focus. A half-typed expression that does not evaluate leaves the recorded value
  // alone.
  if (code == qb::kNotifyEditChange) {
    float v = 0.0f;
    if (id == kNumber) commands_.EditFileNumber(getdlgitemtext(kNumber));
    if (id == kScaleEdit && FileWindowEditValue(this, getdlgitemtext(kScaleEdit), v)) commands_.EditScale(v);
    if (id == kMargin && FileWindowEditValue(this, getdlgitemtext(kMargin), v)) commands_.EditMargin(v);
    return true;
  }
  if (code == qb::kNotifyEditKillFocus) {
    if (id == kNumber) commands_.FileNumberDone();
    if (id == kScaleEdit || id == kMargin) {
      // A text that does not evaluate sends nothing, not the last value
      // that did: the user is told and the field keeps the text.
      float v = 0.0f;
      const std::string text = getdlgitemtext(id);
      // An empty field raises no message and goes on to the Done call.
      if (!text.empty() && !FileWindowEditValue(this, text, v)) {
        ShowAppMessageBoxById(21466, qb::kBoxOk | qb::kBoxIconError, handle());
        return true;
      }
      if (id == kScaleEdit) commands_.ScaleDone();
      else commands_.MarginDone();
    }
    return true;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}
