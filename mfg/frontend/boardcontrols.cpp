/*
 * Puts the fields of a board record into two child dialogs, one for papers and one for textures,
 * and turns the user's actions in the texture one into calls on its manager. Texture state sits in
 * arrays indexed by group (0 outside, 1 inside, 2 edge), and kGroups holds the control ids under
 * the same index. A notification enters at oncommand, which finds the group and calls a handler;
 * the handler asks the manager, where 0 means refused. Paper texts run one way, from a setter
 * through settextof to a box. Both info dialogs create their child control first, then load the
 * record, and size themselves last.
 */
#include "mfg/frontend/boardcontrols.h"

#include <QWidget>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <strings.h>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/commondialogs.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/controls/realedit.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Texts of the record are code page 936; windows take UTF-8.
// A record's text, which may fill its field to the last byte.
template <size_t N>
std::string shown(const char (&field)[N]) {
  // strnlen stops at N when the field holds no zero byte, so a full field does not run on into the
  // next member of the record.
  return qb::toutf8(std::string(field, strnlen(field, N)));
}

constexpr uint32_t kFluteBox = 9186, kMoreButton = 9187;
// Listed in the order of the setters, not of the ids: places 0 to 5 are the liners, 6 to 9 the
// mediums, 10 to 13 their flutes. Place 6, medium 1, is therefore box 9146. A change of order here
// must be matched in the setters' indices.
constexpr uint32_t kPaperIds[CBoardPapersCtrl::kPaperBoxes] = {9145, 9147, 9149, 9150, 9152, 9154, 9146,
                                                              9148, 9151, 9153, 9157, 9158, 9159, 9160};

// The texture control's groups: outside, inside, edge.
struct texturegroup {
  uint32_t check, file, browse, height, width;
  // The controls greyed while the group is off; 0 marks an unused place. The check box itself is
  // left out, or a group once switched off could not be switched on again.
  uint32_t members[7];
};
// The edge group has no height box, hence its 0, and carries the stretch box 9170 among its
// members so that it greys with the group.
constexpr texturegroup kGroups[3] = {
    {9161, 9173, 9163, 9162, 9164, {9173, 9163, 9174, 9162, 9175, 9164, 9182}},
    {9165, 9176, 9167, 9166, 9168, {9176, 9167, 9177, 9166, 9178, 9168, 9183}},
    {9169, 9180, 9171, 0, 9172, {9180, 9171, 9170, 9179, 9172, 0, 0}},
};
constexpr uint32_t kStretch = 9170;

// Image paths that differ only in case count as the same image, so they raise no change notice.
bool sameletters(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

void selectall(qb::desk::Window* box) {
  if (auto* e = dynamic_cast<qb::desk::Edit*>(box)) e->setsel(0, -1);
}

}  // namespace

// Only spaces are trimmed, and the whole text is checked before anything is converted, so value is
// written on success alone. " 12.5 " gives 12.5; an empty or blank text fails. value may be null
// when just the check is wanted.
bool ParseNumberText(const std::string& given, double* value) {
  size_t from = given.find_first_not_of(' ');
  if (from == std::string::npos) return false;
  const size_t to = given.find_last_not_of(' ');
  const std::string text = given.substr(from, to - from + 1);
  const char first = text[0];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '.')) return false;
  // A minus sign passes in first place only: "-2" is taken, "5-2" and "1e3" are refused.
  for (size_t i = 1; i < text.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return false;
  // The leading number as the standard conversion reads it: "1.2.3" is 1.2,
  // a lone sign 0.
  if (value != nullptr) *value = std::strtod(text.c_str(), nullptr);
  return true;
}

// Can be called again for a child that already exists: it is then only moved and shown, keeping
// its size. False comes only from a failed creation.
bool CreateChildControl(qb::desk::Dialog& child, qb::desk::Window* parent, int x, int y) {
  if (!child.exists()) {
    if (!child.createmodeless(parent)) return false;
    // A control lives inside its owner, not in a window of its own.
    if (QWidget* w = child.widget()) w->setWindowFlags(Qt::Widget);
  }
  const qb::winrect r = child.windowrect();
  child.movewindow(x, y, r.width(), r.height());
  // Changing the window flags of a Qt widget hides it, so showing has to come after that step.
  child.showwindow(qb::kShowNormal);
  return true;
}

// A control of 300 by 200 with a button 24 high gives a dialog of 320 by 294. The top left corner
// stays where it was; without an OK button the height of the button counts as 0.
void FitAroundControl(qb::desk::Dialog& dialog, qb::desk::Window& control, int margin) {
  const qb::winrect c = control.windowrect();
  qb::desk::Window* ok = dialog.getdlgitem(qb::kAnswerOk);
  const int buttonheight = ok != nullptr ? ok->windowrect().height() : 0;
  const int width = c.width() + 20, height = c.height() + buttonheight + 70;
  const qb::winrect d = dialog.windowrect();
  dialog.movewindow(d.left, d.top, width, height);
  if (ok != nullptr) {
    const qb::winrect o = ok->windowrect();
    // Read after the resize, since the button is placed by the new client area. With a client
    // width of 310 and a button 80 wide, its left edge lands at 115.
    const qb::winrect client = dialog.clientrect();
    ok->movewindow((client.width() - o.width()) / 2, client.height() - margin - o.height(), o.width(), o.height());
  }
}

// ---- papers

CBoardPapersCtrl::~CBoardPapersCtrl() {
  // Done here because the members are destroyed after this body: the window goes while the boxes
  // attached to its controls still exist.
  if (exists()) destroywindow();
}

uint32_t CBoardPapersCtrl::BoxId(int index) { return kPaperIds[index]; }

bool CBoardPapersCtrl::oninitdialog() {
  // Attaches each box to its control but selects nothing, so texts set earlier do not show up by
  // themselves. Create the control first, then call the setters.
  for (int i = 0; i < kPaperBoxes; ++i) boxes_[i].subclassdlgitem(kPaperIds[i], this);
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kFluteBox))) e->limittext(kDbBoardFluteSize - 1);
  return false;
}

void CBoardPapersCtrl::SetAllEnabled(int flag) {
  for (int i = 0; i < kPaperBoxes; ++i)
    if (qb::desk::Window* w = getdlgitem(kPaperIds[i])) w->enablewindow(flag != 0);
  if (qb::desk::Window* w = getdlgitem(kFluteBox)) w->enablewindow(flag != 0);
}

// The text is stored in every case, even when no entry matches it, so StoredText returns what was
// set and not what the user picked since. With textsonly_ set, or before the box exists, nothing
// on screen changes.
void CBoardPapersCtrl::settextof(int index, const std::string& text) {
  texts_[index] = text;
  if (textsonly_ != 0 || !boxes_[index].exists()) return;
  // A code no entry carries leaves the box without a choice.
  const int at = text.empty() ? -1 : boxes_[index].findstringexact(-1, text);
  boxes_[index].setcursel(at >= 0 ? at : -1);
}

void CBoardPapersCtrl::SetBoardFlute(const std::string& text) {
  flute_ = text;
  setdlgitemtext(kFluteBox, text);
}

void CBoardPapersCtrl::ShowMoreButton(int flag) {
  if (qb::desk::Window* w = getdlgitem(kMoreButton)) w->showwindow(flag != 0 ? qb::kShowNormal : qb::kShowHide);
}

CPapersInfoDlg::~CPapersInfoDlg() {
  // The child window is taken down before the papers member and its boxes are destroyed.
  if (papers.exists()) papers.destroywindow();
}

bool CPapersInfoDlg::oninitdialog() {
  if (!papers.exists()) {
    // Without the child there is nothing to fill or to measure, so the remaining steps are
    // skipped.
    if (!CreateChildControl(papers, this, 10, 10)) return true;
    papers.SetAllEnabled(0);
    papers.ShowMoreButton(0);
  }
  // The record keeps liners 3a and 3b as separate layers, so from there on layer index and liner
  // number differ: layers[4] is liner 4 and layers[5] liner 5. A null record leaves the boxes
  // empty.
  if (record_ != nullptr) {
    const zidbboard& r = *record_;
    papers.SetLiner1(shown(r.layers[0].code));
    papers.SetMedium1(shown(r.media[0].code));
    papers.SetMedium1Flute(shown(r.media[0].flute));
    papers.SetLiner2(shown(r.layers[1].code));
    papers.SetMedium2(shown(r.media[1].code));
    papers.SetMedium2Flute(shown(r.media[1].flute));
    papers.SetLiner3a(shown(r.layers[2].code));
    papers.SetLiner3b(shown(r.layers[3].code));
    papers.SetMedium3(shown(r.media[2].code));
    papers.SetMedium3Flute(shown(r.media[2].flute));
    papers.SetLiner4(shown(r.layers[4].code));
    papers.SetMedium4(shown(r.media[3].code));
    papers.SetMedium4Flute(shown(r.media[3].flute));
    papers.SetLiner5(shown(r.layers[5].code));
    papers.SetBoardFlute(shown(r.flute));
  }
  settext(res(9611));
  CreateChildControl(papers, this, 10, 10);
  FitAroundControl(*this, papers, 10);
  return true;
}

// ---- textures

std::string CBoardTextureMgr::BrowseImageFile(const std::string& current) {
  qb::desk::filedialogcall call;
  call.open = true;
  call.filename = current;
  // Pairs of label and pattern parted by bars, with a double bar at the end. The third pattern is
  // built from a star and the text of resource 9609.
  call.filter = res(9606) + "|" + res(9607) + "|" + res(9608) + "|*" + res(9609) + "|" + res(61442) + "|*.*||";
  call.flags = qb::kFileHideReadOnly | qb::kFilePathMustExist | qb::kFileMustExist | qb::kFileExplorer;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return std::string();
  return r.paths.front();
}

intptr_t CBoardTextureCtrl::CHeightEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The base class runs first so that m_value is up to date when the parent's oncommand calls
  // LeaveHeightBox. The constructor turned the ordinary notice off, which leaves this one as the
  // notice for the lost focus.
  const intptr_t r = qb::ui::CRealEdit::windowproc(message, wparam, lparam);
  // The page hands the height on once the box has read it.
  if (message == qb::kMsgKillFocus && parent() != nullptr)
    parent()->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(dlgctrlid()), qb::kNotifyEditKillFocus),
                          static_cast<intptr_t>(handle()));
  return r;
}

CBoardTextureCtrl::~CBoardTextureCtrl() {
  if (exists()) destroywindow();
}

// Setters may run before the window exists: they store their values, and this method brings the
// stored state to the screen.
bool CBoardTextureCtrl::oninitdialog() {
  for (int g = 0; g < 3; ++g) {
    if (getdlgitem(kGroups[g].file) != nullptr) {
      auto* edit = new CFocusNotifyEdit;
      // A wrapper that attached to its control is kept in owned_ for as long as this object lives;
      // one that failed is deleted at once.
      if (!edit->subclassdlgitem(kGroups[g].file, this)) delete edit;
      else owned_.emplace_back(edit);
    }
    if (g < 2 && getdlgitem(kGroups[g].height) != nullptr) {
      auto edit = std::make_unique<CHeightEdit>();
      if (edit->subclassdlgitem(kGroups[g].height, this)) heightedits_[g] = std::move(edit);
    }
    auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kGroups[g].width));
    if (box == nullptr) continue;
    box->resetcontent();
    // With this text at index 0, the number n sits at index n, so a list index is the width
    // setting itself. ShowWidthSetting and WidthChosen rely on that.
    const std::string first = res(9605);
    if (!first.empty()) box->addstring(first);
    for (int n = 1; n <= 10; ++n) box->addstring(std::to_string(n));
    ShowWidthSetting(box, widths_[g]);
    checkdlgbutton(kGroups[g].check, on_[g] != 0 ? qb::kChecked : qb::kUnchecked);
    enablegroup(g);
  }
  checkdlgbutton(kStretch, stretch_ != 0 ? qb::kChecked : qb::kUnchecked);
  for (int g = 0; g < 3; ++g) {
    setdlgitemtext(kGroups[g].file, images_[g]);
    // The heights wait until here because setheight writes to the screen only through the edits
    // attached in the loop above.
    if (g < 2) setheight(g, heights_[g]);
  }
  return false;
}

// With the 11 entries filled in by oninitdialog, settings 0 to 10 select an entry, 15 appears as
// the text "15", and -1 leaves the box blank.
void CBoardTextureCtrl::ShowWidthSetting(qb::desk::ComboBox* box, int setting) {
  if (box == nullptr) return;
  if (setting >= 0 && setting < box->getcount()) {
    box->setcursel(setting);
    return;
  }
  box->setcursel(-1);
  box->settext(setting > 0 ? std::to_string(setting) : std::string());
}

void CBoardTextureCtrl::setimage(int group, const std::string& text) {
  images_[group] = text;
  setdlgitemtext(kGroups[group].file, text);
  selectall(getdlgitem(kGroups[group].file));
}

// heights_ is updated even without a window. The members of the edit are set before ShowValue,
// which displays them.
void CBoardTextureCtrl::setheight(int group, float value) {
  heights_[group] = value;
  if (!exists() || heightedits_[group] == nullptr) return;
  CHeightEdit& edit = *heightedits_[group];
  edit.m_value = value;
  edit.m_blank = 0;
  edit.m_changed = 0;
  edit.ShowValue();
}

void CBoardTextureCtrl::setwidth(int group, int setting) {
  widths_[group] = setting;
  ShowWidthSetting(dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kGroups[group].width)), setting);
}

void CBoardTextureCtrl::SetEdgeWrap(int option) {
  // Only 1 means stretched; 0 and 2 both clear the box.
  stretch_ = option == 1 ? 1 : 0;
  if (exists()) checkdlgbutton(kStretch, stretch_ != 0 ? qb::kChecked : qb::kUnchecked);
}

void CBoardTextureCtrl::seton(int group, int flag) {
  on_[group] = flag;
  checkdlgbutton(kGroups[group].check, flag != 0 ? qb::kChecked : qb::kUnchecked);
  enablegroup(group);
}

void CBoardTextureCtrl::enablegroup(int group) {
  for (uint32_t id : kGroups[group].members)
    if (id != 0)
      if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on_[group] != 0);
}

// Copies the check boxes into on_ and stretch_. Handlers that may have to undo a click must save
// the old value before calling this. Without a window the stored flags stand.
void CBoardTextureCtrl::readchecks() {
  if (!exists()) return;
  for (int g = 0; g < 3; ++g) on_[g] = isdlgbuttonchecked(kGroups[g].check) == qb::kChecked ? 1 : 0;
  stretch_ = isdlgbuttonchecked(kStretch) == qb::kChecked ? 1 : 0;
}

// Reads the box itself, so a height typed but not yet left counts as well. heights_ is not changed
// here; LeaveHeightBox does that.
float CBoardTextureCtrl::boxvalue(int group) {
  if (!exists() || heightedits_[group] == nullptr) return heights_[group];
  // A text the box cannot take leaves its value, shown again.
  heightedits_[group]->ReadValue();
  return static_cast<float>(heightedits_[group]->m_value);
}

float CBoardTextureCtrl::GetOutsideHeight() { return boxvalue(0); }
float CBoardTextureCtrl::GetInsideHeight() { return boxvalue(1); }

// 0 means no edge image or the edge group off, 1 stretched, 2 not stretched. The image tested is
// the stored one, so a path still being typed does not count.
int CBoardTextureCtrl::GetEdgeWrap() {
  readchecks();
  if (images_[2].empty() || on_[2] == 0) return 0;
  return stretch_ != 0 ? 1 : 2;
}

int CBoardTextureCtrl::IsOutsideOn() { return readchecks(), on_[0]; }
int CBoardTextureCtrl::IsInsideOn() { return readchecks(), on_[1]; }
int CBoardTextureCtrl::IsEdgeOn() { return readchecks(), on_[2]; }

void CBoardTextureCtrl::SetAllTextureControlsEnabled(int flag) {
  for (int g = 0; g < 3; ++g) {
    if (qb::desk::Window* w = getdlgitem(kGroups[g].check)) w->enablewindow(flag != 0);
    for (uint32_t id : kGroups[g].members)
      if (id != 0)
        if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(flag != 0);
  }
}

void CBoardTextureCtrl::LoadRecord(const zidbboard* record, float u) {
  if (record == nullptr) return;
  // A factor of 0 is taken as 1 to avoid a division by zero. With u at 25.4, a stored height of
  // 50.8 is shown as 2.
  if (u == 0.0f) u = 1.0f;
  SetOutsideImage(shown(record->outsideImage));
  // A group is on exactly when the record names an image for it.
  SetOutsideOn(record->outsideImage[0] != '\0');
  SetInsideImage(shown(record->insideImage));
  SetInsideOn(record->insideImage[0] != '\0');
  SetEdgeImage(shown(record->edgeImage));
  SetEdgeOn(record->edgeImage[0] != '\0');
  SetOutsideHeight(record->outsideImageHeight / u);
  SetInsideHeight(record->insideImageHeight / u);
  SetOutsideWidth(record->onp);
  SetInsideWidth(record->inp);
  SetEdgeWidth(record->enp);
  SetEdgeWrap(record->wopt);
  showwindow(qb::kShowNormal);
  // Has to come last, because the On setters above enable the controls of each group that has an
  // image.
  SetAllTextureControlsEnabled(0);
}

// Without a manager every image is accepted. The result is 0 for a refusal, and error may then
// carry the manager's own message.
int CBoardTextureCtrl::managerimagechanged(int group, const std::string& name, std::string* error) {
  if (manager_ == nullptr) return 1;
  switch (group) {
    case 0: return manager_->OutsideImageChanged(name, error);
    case 1: return manager_->InsideImageChanged(name, error);
    default: return manager_->EdgeImageChanged(name, error);
  }
}

void CBoardTextureCtrl::Switched(int group) {
  // Saved first, since readchecks overwrites on_ with the state after the click. On a refusal
  // seton restores the flag, the check mark and the greying together.
  const int old = on_[group];
  readchecks();
  enablegroup(group);
  if (manager_ == nullptr) return;
  const int flag = on_[group];
  const int ok = group == 0   ? manager_->OutsideTextureSwitched(flag)
                 : group == 1 ? manager_->InsideTextureSwitched(flag)
                              : manager_->EdgeTextureSwitched(flag);
  if (ok == 0) seton(group, old);
}

void CBoardTextureCtrl::StretchSwitched() {
  const int old = stretch_;
  if (manager_ == nullptr) {
    readchecks();
    return;
  }
  // This call also reads the check boxes and so replaces stretch_, which is why the old value was
  // taken before it.
  const int option = GetEdgeWrap();
  if (manager_->EdgeWrapChanged(option) == 0) SetEdgeWrap(old != 0 ? 1 : 2);
}

void CBoardTextureCtrl::Browse(int group) {
  std::string chosen;
  if (manager_ != nullptr) {
    chosen = manager_->BrowseImageFile(getdlgitemtext(kGroups[group].file));
    if (!chosen.empty() && manager_->IsValidImageFile(chosen) == 0) chosen.clear();
  }
  // Without a manager there is no file chooser, so this ends here as it does on a cancel, an
  // invalid file or the image already set.
  if (chosen.empty() || sameletters(chosen, images_[group])) return;
  std::string error;
  if (managerimagechanged(group, chosen, &error) == 0) return;
  setimage(group, chosen);
}

void CBoardTextureCtrl::LeaveFileBox(int group) {
  qb::desk::Window* box = getdlgitem(kGroups[group].file);
  // A missing or hidden box is left alone, so no message appears for a box the user cannot see.
  if (box == nullptr || !box->isvisible()) return;
  const std::string text = box->text();
  if (!sameletters(text, images_[group])) {
    std::string error;
    bool passed = manager_ == nullptr || manager_->IsValidImageFile(text) != 0;
    if (passed) passed = managerimagechanged(group, text, &error) != 0;
    if (passed) {
      images_[group] = text;
      box->settext(text);
    } else {
      // images_ keeps the last accepted path while the box keeps the typed one, so leaving the box
      // again repeats the check. The manager's message goes before the general text 9612.
      qb::desk::messagebox(this, error.empty() ? res(9612) : error, std::string(), qb::kBoxOk);
      box->setfocus();
    }
  }
  selectall(box);
}

// The manager is told on each loss of focus, even when the height is unchanged. A refusal puts the
// old number back into the box.
void CBoardTextureCtrl::LeaveHeightBox(int group) {
  const float old = heights_[group];
  heights_[group] = boxvalue(group);
  if (manager_ == nullptr) return;
  const int ok = group == 0 ? manager_->OutsideHeightChanged(heights_[group]) : manager_->InsideHeightChanged(heights_[group]);
  if (ok == 0) setheight(group, old);
}

void CBoardTextureCtrl::applywidth(int group, int setting) {
  // An unchanged setting stops here, so the manager hears of real changes only.
  if (setting == widths_[group]) return;
  const int old = widths_[group];
  widths_[group] = setting;
  if (manager_ == nullptr) return;
  const int ok = group == 0   ? manager_->OutsideWidthChanged(setting)
                 : group == 1 ? manager_->InsideWidthChanged(setting)
                              : manager_->EdgeWidthChanged(setting);
  if (ok == 0) setwidth(group, old);
}

void CBoardTextureCtrl::WidthChosen(int group) {
  readchecks();
  auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kGroups[group].width));
  if (box == nullptr) return;
  const int at = box->getcursel();
  if (at >= 0) applywidth(group, at);
}

void CBoardTextureCtrl::WidthTyped(int group) {
  qb::desk::Window* box = getdlgitem(kGroups[group].width);
  if (box == nullptr) return;
  const std::string text = box->text();
  // An emptied box is no error, as the user may be about to type another number; the old setting
  // stays.
  if (text.empty()) return;
  double v = -1.0;
  if (!ParseNumberText(text, &v)) v = -1.0;
  // Negative values wrap round to large unsigned ones and are refused too.
  const long long whole = static_cast<long long>(v);
  // 0 to 20 are accepted and fractions are cut off, so "7.9" becomes 7. The test of v itself
  // catches "-0.5", which is cut to 0 and would otherwise pass.
  if (whole < 0 || whole > 20 || v < 0.0) {
    qb::desk::messagebox(this, res(9614), std::string(), qb::kBoxOk);
    box->setfocus();
    if (auto* combo = dynamic_cast<qb::desk::ComboBox*>(box)) combo->seteditsel(0, -1);
    return;
  }
  applywidth(group, static_cast<int>(whole));
}

bool CBoardTextureCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  const uint32_t code = qb::hiword(wparam);
  for (int g = 0; g < 3; ++g) {
    const texturegroup& t = kGroups[g];
    if (id == t.check && code == qb::kNotifyButtonClicked) return Switched(g), true;
    if (id == t.browse && code == qb::kNotifyButtonClicked) return Browse(g), true;
    if (id == t.file && code == qb::kNotifyEditKillFocus) return LeaveFileBox(g), true;
    // The test for 0 keeps the edge group, which has no height box, from matching a command with
    // id 0.
    if (t.height != 0 && id == t.height && code == qb::kNotifyEditKillFocus) return LeaveHeightBox(g), true;
    if (id == t.width && code == qb::kNotifyComboSelEndOk) return WidthChosen(g), true;
    if (id == t.width && code == qb::kNotifyComboEditChange) return WidthTyped(g), true;
  }
  if (id == kStretch && code == qb::kNotifyButtonClicked) return StretchSwitched(), true;
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

CTextureInfoDlg::~CTextureInfoDlg() {
  // As in the papers dialog, the child window goes before the member that owns its edits.
  if (texture.exists()) texture.destroywindow();
}

bool CTextureInfoDlg::oninitdialog() {
  settext(res(9610));
  if (!CreateChildControl(texture, this, 10, 10)) return true;
  texture.SetAllTextureControlsEnabled(0);
  // LoadRecord divides by this factor: millimetre heights stay as stored, otherwise they are
  // turned into inches.
  texture.LoadRecord(record_, mm_ != 0 ? 1.0f : 25.4f);
  FitAroundControl(*this, texture, 10);
  return true;
}
