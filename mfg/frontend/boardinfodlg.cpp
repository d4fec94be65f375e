/*
 * Runs the two modal dialogs that show a design's board. The larger one creates a board tree and a
 * board sheet as child windows, rearranges its controls for one of three modes, and fills itself
 * from the startup board or the board stored in the design. Picking a board in the tree sends a
 * message that puts its record into the sheet and its text into the description box; dragging the
 * splitter sends another that shares out the width again. The mode and the editable flag are read
 * during initialisation, so a caller sets them before DoModal.
 */
#include "mfg/frontend/boardinfodlg.h"

#include <QTreeWidget>
#include <cstring>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/model/doc.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kParamGroup = 2973, kParamTree = 2974, kSplitter = 2381, kBoardGroup = 2975;
constexpr uint32_t kBoardButton = 2976, kDescGroup = 2779, kDescBox = 2780, kTextureButton = 7071;
constexpr uint32_t kEdit2D = 7008;
constexpr int kAddNicksTool = 25774;

// A child's rectangle in the dialog's client units.
qb::winrect childrect(const qb::desk::Window& dialog, uint32_t id) {
  // A control that the template lacks gives an empty rectangle, so layout code can go on without
  // testing each id.
  const qb::desk::Window* w = dialog.getdlgitem(id);
  if (w == nullptr) return {};
  const qb::winrect r = w->windowrect();
  const qb::winpoint a = dialog.screentoclient({r.left, r.top});
  return {a.x, a.y, a.x + r.width(), a.y + r.height()};
}

void place(qb::desk::Window& dialog, uint32_t id, const qb::winrect& r) {
  if (qb::desk::Window* w = dialog.getdlgitem(id)) w->movewindow(r.left, r.top, r.width(), r.height());
}

void show(qb::desk::Window& dialog, uint32_t id, bool on) {
  if (qb::desk::Window* w = dialog.getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
}

// The sheet's place in its owner's client units.
qb::winpoint sheetorigin(const qb::desk::Window& owner, const qb::desk::Window& sheet) {
  const qb::winrect r = sheet.windowrect();
  return owner.screentoclient({r.left, r.top});
}

void resizedialog(qb::desk::Window& dialog, int width, int height) {
  // The position is in screen units, as windowrect gives it, so the top left corner stays where it
  // is. Width and height are those of the whole window, frame and caption included.
  const qb::winrect r = dialog.windowrect();
  dialog.movewindow(r.left, r.top, width, height);
}

}  // namespace

// ---- the small dialog

CBoardInfoDlg::CBoardInfoDlg(zidbboard* record, int millimetres, qb::desk::Window* parent)
    : qb::desk::Dialog(26526), record_(record), mm_(millimetres), parent_(parent) {}

CBoardInfoDlg::~CBoardInfoDlg() {
  // The sheet's window is a child of this dialog's window, so it is taken down while its parent
  // still exists.
  sheet_.reset();
  if (exists()) destroywindow();
}

bool CBoardInfoDlg::oninitdialog() {
  // The last two arguments allow both the papers and the texture page here. The pages work on the
  // caller's record itself, not on a copy, so the record must outlive the dialog.
  sheet_ = std::make_unique<CBoardInfoSheet>("Board info", this, record_, 0, 1, 1);
  // The factor has to be set before Create, because creating the sheet already fills the page
  // boxes with converted values. Records hold millimetres: a factor of 1 shows them as they are,
  // 25.4 shows inches.
  SetSheetUnitFactor(sheet_.get(), mm_ != 0 ? 1.0f : 25.4f);
  if (!sheet_->Create(this)) return true;
  const qb::winrect s = sheet_->windowrect();
  sheet_->movewindow(5, 5, s.width(), s.height());
  sheet_->showwindow(qb::kShowNormal);
  SetSheetEditable(sheet_.get(), editable);
  const qb::winrect tabs = sheet_->TabRect();
  const qb::winrect me = windowrect();
  // The template has no room for the sheet, so the window grows by the height of the tabs and
  // pages. This comes before the button is placed, since the button is positioned from the new
  // client area.
  resizedialog(*this, tabs.width() + 30, me.height() + tabs.height() + 6);
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) {
    const qb::winrect o = ok->windowrect();
    const qb::winrect c = clientrect();
    // Centred, 12 units above the bottom edge: in a client area of 400 by 300, a button of 80 by
    // 24 goes to x = 160, y = 264.
    ok->movewindow((c.width() - o.width()) / 2, c.height() - 12 - o.height(), o.width(), o.height());
  }
  return true;
}

intptr_t CBoardInfoDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A low word of 0 means the window is being deactivated. Moving the focus to the OK button makes
  // a box on the sheet give it up, so work tied to losing the focus, such as storing the test
  // code, gets done.
  if (message == qb::kMsgActivate && qb::loword(wparam) == 0 && sheet_ != nullptr &&
      sheet_->exists() && sheet_->isvisible()) {
    if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->setfocus();
    else setfocus();
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---- the board information dialog

CBoardInfo::CBoardInfo(CKMDoc* doc, int startupboard, zdoc_tag* coredoc, int unused, int edit2d,
                       qb::desk::Window* parent)
    : qb::desk::Dialog(28319), doc_(doc), startupboard_(startupboard), edit2d_(edit2d), parent_(parent) {
  (void)unused;
  // A zeroed record has empty texts and zero measures, so the sheet can be built on it before any
  // board has been read.
  std::memset(&board, 0, sizeof board);
  // An open document takes precedence; coredoc counts just when there is no document. Both may be
  // null, and then the scale stays at 1 and no board is read.
  core_ = doc != nullptr ? doc->GetZDoc() : coredoc;
  unitscale_ = core_ != nullptr ? core_->unitscale : 1.0f;
  // The sheet's pages divide by this factor, so zero or a negative scale falls back to 1, which
  // means millimetres.
  if (unitscale_ <= 0.0f) unitscale_ = 1.0f;
}

CBoardInfo::~CBoardInfo() {
  // The sheet goes before the tree because its pages may still point to a record that the tree
  // handed out.
  sheet_.reset();
  tree_.reset();
  if (exists()) destroywindow();
}

bool CBoardInfo::oninitdialog() {
  // The board tree fills the board group above its button.
  const qb::winrect group = childrect(*this, kBoardGroup);
  // Taken now because mode 0 later gives the board tree this same rectangle.
  const qb::winrect ptree = childrect(*this, kParamTree);
  const qb::winrect button = childrect(*this, kBoardButton);
  // The full width is kept so that the button can grow back after the splitter has squeezed it.
  buttonwidth_ = button.width();
  // The bar between the two groups drags within its margins and reports
  // where it was let go.
  splitter.subclassdlgitem(kSplitter, this);
  splittermargins_[0] = splittermargins_[1] = 48;
  splitter.SetLimits(splittermargins_[0], splittermargins_[1]);
  tree_ = std::make_unique<CBRDTreeCtrl>();
  const qb::winrect treerect{group.left + 3, ptree.top, group.right - 3, button.top - 5};
  if (!tree_->Create(treerect, this, BOARDTREE_ID)) return true;
  tree_->LoadBoardHierarchy();
  tree_->showwindow(qb::kShowNormal);

  // Textures are not allowed on this sheet, as the dialog has a button of its own for them. The
  // pages start out pointing at the dialog's own record.
  sheet_ = std::make_unique<CBoardInfoSheet>("Board info", this, &board, 0, 1, 0);
  SetSheetUnitFactor(sheet_.get(), unitscale_);
  if (!sheet_->Create(this)) return true;
  const qb::winrect desc = childrect(*this, kDescGroup);
  {
    const qb::winrect s = sheet_->windowrect();
    sheet_->movewindow(desc.left, desc.bottom + 11, s.width(), s.height());
    sheet_->showwindow(qb::kShowNormal);
  }

  show(*this, kEdit2D, edit2d_ != 0);
  if (qb::desk::Window* cancel = getdlgitem(qb::kAnswerCancel)) {
    cancel->settext(res(22611));
    // The hidden Cancel button takes over the place of the 2D edit button, whether or not that one
    // is shown.
    place(*this, qb::kAnswerCancel, childrect(*this, kEdit2D));
    cancel->showwindow(qb::kShowHide);
  }

  if (mode == 1 || mode == 2) {
    paramtree.Attach(*this, kParamTree);
    paramtree.Fill(&paramsets, kDefaultsSystemThenUser);
    if (mode == 2) {
      // Evaluated with the document's own core view.
      zview_tag* coreview = doc_ != nullptr ? doc_->GetCoreView() : nullptr;
      int failed = 0;
      const std::string name =
          core_ != nullptr ? EvalText(core_, coreview, "pset.name$", &failed) : std::string();
      // The name is used just when the evaluation succeeded; otherwise the tree keeps whatever
      // selection filling it left.
      if (core_ != nullptr && failed == 0) {
        psetname_ = name;
        if (paramtree.SelectByName(name) && paramtree.Widget() != nullptr) paramtree.Widget()->setFocus();
      }
    } else {
      CStartupDesignDefaults startup(nullptr, "");
      if (startup.Load(kDefaultsSystemThenUser) != 0) ShowAppMessageBox(DefaultsErrorText(), qb::kBoxOk, handle());
      auto* sets = startup.At<CDefaultParameterSets>(2);
      // The set named in the startup defaults is preselected. An empty name means that none is
      // chosen, so the selection is cleared.
      const std::string name = sets != nullptr ? sets->GetText("SingleDesign") : std::string();
      if (name.empty()) paramtree.ClearSelection();
      else if (paramtree.SelectByName(name) && paramtree.Widget() != nullptr) paramtree.Widget()->setFocus();
    }
  }

  if (mode == 0) {
    // Without parameter sets, the board group moves left into the place of the parameter group,
    // and the description controls and sheet follow 5 or 10 units to the right of its new edge.
    for (uint32_t id : {kParamGroup, kParamTree, kSplitter}) show(*this, id, false);
    const qb::winrect pgroup = childrect(*this, kParamGroup);
    const qb::winrect bgroup = childrect(*this, kBoardGroup);
    const int dx = pgroup.left - bgroup.left;
    place(*this, kBoardGroup, pgroup);
    tree_->movewindow(ptree.left, ptree.top, ptree.width(), ptree.height());
    const qb::winrect moved = childrect(*this, kBoardGroup);
    (void)dx;
    const qb::winrect dgroup = childrect(*this, kDescGroup);
    place(*this, kDescGroup, {moved.right + 5, dgroup.top, moved.right + 5 + dgroup.width(), dgroup.bottom});
    const qb::winrect dbox = childrect(*this, kDescBox);
    place(*this, kDescBox, {moved.right + 10, dbox.top, moved.right + 10 + dbox.width(), dbox.bottom});
    const qb::winrect tb = childrect(*this, kTextureButton);
    place(*this, kTextureButton, {moved.right + 10, tb.top, moved.right + 10 + tb.width(), tb.bottom});
    show(*this, kTextureButton, true);
    const qb::winpoint s = sheetorigin(*this, *sheet_);
    const qb::winrect sr = sheet_->windowrect();
    sheet_->movewindow(moved.right + 5, s.y, sr.width(), sr.height());
    const qb::winrect me = windowrect();
    const int extra = me.width() - clientrect().width();
    // The frame is added because the sum is in client units: with groups 200 and 260 wide and a
    // frame of 16, the window becomes 200 + 260 + 25 + 16 = 501 wide.
    resizedialog(*this, moved.width() + dgroup.width() + 25 + extra, me.height());
    show(*this, kBoardButton, false);
  } else if (mode == 1) {
    settext(res(23344));
    ShowDescription(0);
  } else if (mode == 2) {
    settext(res(23349));
    for (uint32_t id : {kSplitter, kBoardGroup}) show(*this, id, false);
    tree_->showwindow(qb::kShowHide);
    ShowDescription(0);
    const qb::winrect pgroup = childrect(*this, kParamGroup);
    const qb::winrect me = windowrect();
    const int extra = me.width() - clientrect().width();
    // This sets the width outright from the parameter group's right edge, replacing the one that
    // ShowDescription has just worked out.
    resizedialog(*this, pgroup.right + 10 + extra, me.height());
  }

  if (startupboard_ != 0) {
    const int found = tree_->SelectStartupBoard();
    // The sheet can be edited just when no startup board was found. If the tree does have a
    // selected board, OnBoardSelected loads it and makes the sheet read-only.
    SetSheetEditable(sheet_.get(), found == 0 ? 1 : 0);
    OnBoardSelected();
  } else if (core_ != nullptr && iIDBGetBoardEnt(core_, &board) == 0) {
    // The design keeps the board in its own units while the sheet expects millimetres, so the
    // record is converted once, right after reading. A second pass would scale it again.
    ConvertBoardUnits(&board, true, unitscale_);
    if (tree_->SelectBoardByKey(board.keyId) == 0) tree_->ClearSelection();
    SetSheetEditable(sheet_.get(), 0);
    if (sheet_->exists()) sheet_->SetBoard(&board, 0);
    description = qb::toutf8(std::string(board.description, strnlen(board.description, sizeof board.description)));
    setdlgitemtext(kDescBox, description);
  } else if (core_ != nullptr) {
    // A design without a database board shows the cleared record.
    std::memset(&board, 0, sizeof board);
  }
  // Comes after all the branches above because each may change whether the sheet can be edited.
  if (qb::desk::Window* box = getdlgitem(kDescBox)) box->enablewindow(sheet_->Editable() != 0);
  return true;
}

// Shows or hides the description controls together with the sheet. The window is widened or
// narrowed from its present width, so two calls with the same value would change it twice. The
// second splitter margin includes the description group's width while that group is visible.
void CBoardInfo::ShowDescription(int on) {
  for (uint32_t id : {kDescGroup, kDescBox, kTextureButton}) show(*this, id, on != 0);
  if (sheet_ != nullptr) sheet_->showwindow(on != 0 ? qb::kShowNormal : qb::kShowHide);
  const int groupwidth = childrect(*this, kDescGroup).width();
  splittermargins_[0] = 48;
  splittermargins_[1] = on != 0 ? groupwidth + 48 : 48;
  splitter.SetLimits(splittermargins_[0], splittermargins_[1]);
  const qb::winrect me = windowrect();
  resizedialog(*this, me.width() + (on != 0 ? groupwidth : -groupwidth), me.height());
}

void CBoardInfo::OnBoardSelected() {
  if (tree_ == nullptr) return;
  // With no board selected, for instance on a folder, the sheet and description keep what they
  // show.
  zidbboard* selected = tree_->GetSelectedBoard();
  if (selected == nullptr) return;
  if (sheet_ != nullptr && sheet_->exists()) {
    sheet_->SetBoard(selected, 0);
    SetSheetEditable(sheet_.get(), 0);
  }
  // The text may fill its field with no terminator, so strnlen bounds it before it is converted
  // from the record's code page.
  description = qb::toutf8(std::string(selected->description, strnlen(selected->description, sizeof selected->description)));
  setdlgitemtext(kDescBox, description);
}

void CBoardInfo::OnSplitterMoved(int x) {
  const qb::winrect s = childrect(*this, kSplitter);
  // x is the centre of the bar. With a bar 6 wide at left 200, x = 253 gives a new left of 250 and
  // d = 50: the board group loses 50 on its left side and the parameter group gains 50 on its
  // right.
  const int newleft = x - s.width() / 2;
  const int d = newleft - s.left;
  place(*this, kSplitter, {newleft, s.top, newleft + s.width(), s.bottom});
  const qb::winrect bg = childrect(*this, kBoardGroup);
  place(*this, kBoardGroup, {bg.left + d, bg.top, bg.right, bg.bottom});
  if (tree_ != nullptr && tree_->exists()) {
    const qb::winrect t = tree_->windowrect();
    const qb::winpoint a = screentoclient({t.left, t.top});
    tree_->movewindow(a.x + d, a.y, t.width() - d, t.height());
  }
  const qb::winrect moved = childrect(*this, kBoardGroup);
  const qb::winrect b = childrect(*this, kBoardButton);
  // Leaves 12 units on either side but never exceeds the original width: a 150 wide button in a
  // 140 wide group becomes 116.
  const int width = std::min(buttonwidth_, moved.width() - 24);
  place(*this, kBoardButton, {moved.left + 12, b.top, moved.left + 12 + width, b.bottom});
  for (uint32_t id : {kParamGroup, kParamTree}) {
    const qb::winrect r = childrect(*this, id);
    place(*this, id, {r.left, r.top, r.right + d, r.bottom});
  }
  invalidate(true);
  updatewindow();
}

void CBoardInfo::onok() {
  // Read before the dialog ends, while the box still exists, so that the caller finds the edited
  // text in the member.
  description = getdlgitemtext(kDescBox);
  enddialog(qb::kAnswerOk);
}

void CBoardInfo::oncancel() {
  // With a startup board, cancelling counts as accepting, so the description is collected and the
  // result is that of OK.
  if (startupboard_ != 0) {
    onok();
    return;
  }
  qb::desk::Dialog::oncancel();
}

bool CBoardInfo::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  if (qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    if (id == kEdit2D) {
      description = getdlgitemtext(kDescBox);
      // The button's own id becomes the dialog's result, which lets a caller tell this way out
      // from OK and Cancel.
      enddialog(static_cast<int>(kEdit2D));
      return true;
    }
    if (id == kBoardButton) {
      CBoardInfoDlg dialog(&board, Millimetres() ? 1 : 0, this);
      dialog.DoModal();
      return true;
    }
    if (id == kTextureButton) {
      CTextureInfoDlg dialog(&board, Millimetres() ? 1 : 0);
      dialog.domodal(this);
      return true;
    }
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

intptr_t CBoardInfo::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_BRDTREE_SELCHANGED) {
    // An lparam of 0 is accepted as well as the tree's own id.
    if (lparam == static_cast<intptr_t>(BOARDTREE_ID) || lparam == 0) OnBoardSelected();
    return 0;
  }
  if (message == WM_SPLITTER_MOVED) {
    // Going through the signed type keeps a position left of the client area negative.
    OnSplitterMoved(static_cast<int>(static_cast<intptr_t>(wparam)));
    return 1;
  }
  if (message == qb::kMsgActivate && qb::loword(wparam) == 0 && sheet_ != nullptr &&
      sheet_->exists() && sheet_->isvisible()) {
    if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->setfocus();
    else setfocus();
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void ShowBoardInfo(CKMView* view) {
  if (view == nullptr) return;
  CKMDoc* doc = view->GetDocument();
  if (dynamic_cast<CDesDoc*>(doc) == nullptr) return;
  // The mode stays 0, the 2D edit button is hidden, and the core document is taken from the view's
  // document. Neither the result nor the description is used afterwards.
  CBoardInfo dialog(doc, 0, nullptr, 1, 0, nullptr);
  dialog.DoModal();
  if (view->GetCurrentToolId() == kAddNicksTool) view->SelectTool(kAddNicksTool);
}
