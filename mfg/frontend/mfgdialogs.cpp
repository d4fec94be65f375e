/*
 * Runs three modal dialogs of the manufacturing view and carries their results back to the caller,
 * the layout or the document's variables. Each has a free function that fills the dialog from
 * present values, runs it and acts only on OK, so cancelling changes nothing. The layer function
 * repeats its dialog until the name passes its checks. The label and tool dialogs keep their state
 * in public members, which their message handlers update and the free functions read after
 * closing. The tool dialog also hands out catalogue rows, which are read while the dialog object
 * still exists.
 */
#include "mfg/frontend/mfgdialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/catalogs.h"
#include "iface/docvars.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"

namespace {

void showerror(const std::string& text, qb::windowid owner) {
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconError, owner);
}

// Null when the item is absent or is not a combo box; callers test for it.
qb::desk::ComboBox* combo(qb::desk::Dialog& d, uint32_t id) { return dynamic_cast<qb::desk::ComboBox*>(d.getdlgitem(id)); }

// The names of the layout's overlays, as the front end spells them.
std::vector<std::string> overlaynames(zdoc_tag* doc) {
  std::vector<std::string> names;
  const int count = icountoverlays(doc, 0);
  // Overlays are numbered from 1 here, whereas CreateMfgLayer counts the document's layers from 0.
  for (int k = 1; k <= count; ++k) {
    char name[kOverlayNameBuffer] = {};
    igetoverlayname(doc, 0, k, name);
    names.push_back(qb::toutf8(name));
  }
  return names;
}

}  // namespace

// ---------------------------------------------------------------- new layer

CNewMfgLayerDlg::CNewMfgLayerDlg(zdoc_tag* doc, qb::desk::Window* parent) : Dialog(26525), doc_(doc), parent_(parent) {}

bool CNewMfgLayerDlg::oninitdialog() {
  qb::desk::ComboBox* box = combo(*this, 5613);
  if (box == nullptr) return true;
  box->resetcontent();
  std::vector<std::string> names, states;
  CDefMFGUserLayers layers(nullptr, "");
  std::string failure;
  if (!layers.CollectLayers(names, states, &failure)) showerror(failure, handle());
  clearmsg();
  const std::vector<std::string> present = overlaynames(doc_);
  // The two lists are filled by one call, and the shorter one sets the limit so that neither would
  // be read past its end.
  const size_t n = std::min(names.size(), states.size());
  for (size_t k = 0; k < n; ++k) {
    const std::string& name = names[k];
    if (name.empty()) continue;
    bool have = false;
    // Names are compared exactly, so one that differs only in case is still offered.
    for (const std::string& p : present) have = have || p == name;
    if (!have) box->addstring(name);
  }
  // Set after the list is filled. On a repeated round this puts the refused name back for
  // correction.
  box->settext(this->name);
  box->setfocus();
  return false;
}

// The text is taken unchecked; CreateMfgLayer tests it once the dialog has closed.
void CNewMfgLayerDlg::onok() {
  name = getdlgitemtext(5613);
  enddialog(qb::kAnswerOk);
}

// The tests run in order: empty or one of these five characters, then length, then duplicates, and
// the first that fails gives the text. The length is measured after conversion, since a name's
// UTF-8 size can differ from its size in the core's code page; 130 bytes is the longest accepted.
std::string NewLayerNameRefusal(const std::string& name, const std::vector<std::string>& existing) {
  if (name.empty() || name.find_first_of("\"'`;!") != std::string::npos) return "那个名是无效的; 不允许标点符号.";
  // The core keeps a layer's name in 131 bytes of its own code page.
  if (qb::fromutf8(name).size() >= 131) return "那个名字是无效的; 层名太长.";
  for (const std::string& e : existing)
    if (e == name) return "那个名已使用.";
  return std::string();
}

bool CreateMfgLayer(CMfgView* view) {
  CMfgDoc* doc = view != nullptr ? view->GetMfgDocument() : nullptr;
  if (doc == nullptr) return false;
  std::string name;
  for (;;) {
    // Each round builds a new dialog, so the last entry is kept in name outside the loop and
    // handed over again. The list of existing layers is read afresh as well.
    CNewMfgLayerDlg dialog(view->GetZDoc(), nullptr);
    dialog.name = name;
    if (dialog.DoModal() != qb::kAnswerOk) return false;
    name = dialog.name;
    std::vector<std::string> existing;
    const int count = doc->GetLayerCount();
    for (int layer = 0; layer < count; ++layer) existing.push_back(doc->GetLayerDisplayName(layer));
    const std::string refusal = NewLayerNameRefusal(name, existing);
    if (refusal.empty()) break;
    ShowAppMessageBox(refusal, qb::kBoxOk | qb::kBoxIconWarning, view->handle());
  }
  return doc->AddOverlay(name, true);
}

// ---------------------------------------------------------------- item labels

namespace {

// kNoLabel is the first of three consecutive button ids: 2426, 2427 and 2428 stand for modes 0, 1
// and 2. The code adds the mode to it, so the ids must stay consecutive.
constexpr uint32_t kNoLabel = 2426, kTextGroup = 3563, kSizeLabel = 3564, kSizeBox = 3562, kItalic = 3561;
// 11 degrees in radians, which lies above the 10 degree limit in EditItemLabels, so a slant
// written by this dialog is read back as italic.
constexpr float kItalicSlant = 0.1919862f;
constexpr float kRadian = 0.01745329f;
// One hundredth of an inch in millimetres, the unit of the dialog's size.
constexpr float kStep = 0.254f;

}  // namespace

CItemNamesDlg::CItemNamesDlg(CKMView* owner, qb::desk::Window* parent)
    : Dialog(26179), owner_(owner), parent_(parent) {}

void CItemNamesDlg::EnableTextSettings(bool on) {
  for (uint32_t id : {kTextGroup, kSizeLabel, kItalic, kSizeBox})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

// Moves mode and italic only; size is kept current by the combo box handlers. When saving, no
// checked button counts as mode 0.
void CItemNamesDlg::exchange(bool saving) {
  if (saving) {
    mode = 0;
    for (int k = 0; k < 3; ++k)
      if (isdlgbuttonchecked(kNoLabel + k) == qb::kChecked) mode = k;
    italic = isdlgbuttonchecked(kItalic) == qb::kChecked ? 1 : 0;
  } else {
    for (int k = 0; k < 3; ++k) checkdlgbutton(kNoLabel + k, k == mode ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kItalic, italic != 0 ? qb::kChecked : qb::kUnchecked);
  }
  // Only mode 0 acts here. The other modes leave the controls as they are, and later clicks switch
  // them in windowproc.
  if (mode == 0) EnableTextSettings(false);
}

bool CItemNamesDlg::oninitdialog() {
  if (qb::desk::ComboBox* box = combo(*this, kSizeBox)) {
    int found = -1;
    // The list holds 20, 25 and so on up to 200, each with its number as item data. A size between
    // the steps, such as 42, matches no entry and is shown as plain text instead.
    for (int s = 20; s <= 200; s += 5) {
      const int at = box->addstring(std::to_string(s));
      box->setitemdata(at, static_cast<uintptr_t>(s));
      if (s == size) found = at;
    }
    if (found >= 0)
      box->setcursel(found);
    else
      box->settext(std::to_string(size));
  }
  exchange(false);
  return true;
}

// Takes the leading number of the typed text: "45 x" gives 45, while "abc" or an empty box keeps
// the former size. The box is then rewritten from size, so it shows the number actually in use.
void CItemNamesDlg::OnSizeKillFocus() {
  qb::desk::ComboBox* box = combo(*this, kSizeBox);
  if (box == nullptr) return;
  const std::string t = box->text();
  if (!t.empty()) {
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end != t.c_str()) size = static_cast<int>(v);
  }
  // Clearing the selection first lets the test after the loop tell whether the size is in the
  // list.
  box->setcursel(-1);
  for (int k = 0; k < box->getcount(); ++k)
    if (static_cast<int>(box->getitemdata(k)) == size) box->setcursel(k);
  if (box->getcursel() < 0) box->settext(std::to_string(size));
}

intptr_t CItemNamesDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    // A command message carries the control's id in the low 16 bits of wparam and the notification
    // code in the next 16.
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (code == qb::kNotifyButtonClicked && id >= kNoLabel && id <= kNoLabel + 2) {
      EnableTextSettings(id != kNoLabel);
      return 0;
    }
    if (id == kSizeBox && code == qb::kNotifyComboSelChange) {
      qb::desk::ComboBox* box = combo(*this, kSizeBox);
      // The size comes from the item data, because a combo box's edit text may still hold the old
      // entry when this notification arrives.
      if (box != nullptr && box->getcursel() >= 0) size = static_cast<int>(box->getitemdata(box->getcursel()));
      return 0;
    }
    if (id == kSizeBox && code == qb::kNotifyComboKillFocus) {
      OnSizeKillFocus();
      return 0;
    }
  }
  return Dialog::windowproc(message, wparam, lparam);
}

void CItemNamesDlg::onok() {
  // A size typed but not yet left counts as well.
  OnSizeKillFocus();
  exchange(true);
  enddialog(qb::kAnswerOk);
}

// The three values are read to fill the dialog and overwritten together on OK. A null pointer
// gives false before any dialog is shown.
bool EditItemLabels(CKMView* view, float* slant, float* size, int16_t* mode) {
  if (slant == nullptr || size == nullptr || mode == nullptr) return false;
  CItemNamesDlg dialog(view);
  // The slant is turned into degrees, and more than 10 counts as italic: 0.1919862 is about 11 and
  // ticks the box, while 0 does not. On OK the slant becomes either the fixed italic value or 0,
  // so other angles are not kept.
  dialog.italic = *slant / kRadian > 10.0f ? 1 : 0;
  dialog.mode = *mode;
  // Adding 0.5 before the cast rounds a positive size to the nearest hundredth: 25.4 mm gives 100
  // and 10.16 mm gives 40, even if the division falls slightly short.
  dialog.size = static_cast<int>(*size / kStep + 0.5f);
  if (dialog.DoModal() != qb::kAnswerOk) return false;
  *slant = dialog.italic != 0 ? kItalicSlant : 0.0f;
  *size = static_cast<float>(dialog.size) * kStep;
  *mode = static_cast<int16_t>(dialog.mode);
  return true;
}

// ---------------------------------------------------------------- custom die-board tools

namespace {

constexpr uint32_t kUseTemplate = 4787, kUsePostRun = 4788, kTemplateGroup = 4789, kPostRunGroup = 4790,
                   kTemplateTree = 4791, kPostRunTree = 2464, kTemplateEdit = 4792, kPostRunEdit = 4793;

}  // namespace

// Takes over the present settings and creates the four tables. The catalogues are loaded in
// oninitdialog, which leaves a caller time to clear loadtables and fill the tables itself.
CCustomDieboardToolDlg::CCustomDieboardToolDlg(int usetemplate_, std::string templatename, int templateplacement,
                                               std::string templaterecvar, int usepostrun_, std::string postrunname,
                                               int postrunplacement, std::string postrunrecvar,
                                               qb::desk::Window* parent)
    : Dialog(12080),
      usetemplate(usetemplate_),
      usepostrun(usepostrun_),
      templatetable_(std::make_unique<CGeometryToolCatalogTable>(nullptr, "")),
      postruntable_(std::make_unique<CGeometryToolCatalogTable>(nullptr, "")),
      user_(std::make_unique<CGeometryToolCatalogTable>(nullptr, "")),
      system_(std::make_unique<CGeometryToolCatalogTable>(nullptr, "")),
      templatename_(std::move(templatename)),
      postrunname_(std::move(postrunname)),
      templateplacement_(templateplacement),
      postrunplacement_(postrunplacement),
      templaterecvar_(std::move(templaterecvar)),
      postrunrecvar_(std::move(postrunrecvar)),
      parent_(parent) {}

// Defined here because the header only declares the table class, and the unique_ptr members need
// the complete type to delete it.
CCustomDieboardToolDlg::~CCustomDieboardToolDlg() = default;

CGeometryToolCatalogItem* CCustomDieboardToolDlg::FindTool(const std::string& name, int placement,
                                                           const std::string& recvar) {
  if (CGeometryToolCatalogItem* row = user_->FindTool(name, placement, recvar)) return row;
  return system_->FindTool(name, placement, recvar);
}

// Gives null when nothing is selected or when the selected row is not a geometry tool, so callers
// test one pointer for both cases.
CGeometryToolCatalogItem* CCustomDieboardToolDlg::selected(const CShowSelectionTree& tree) const {
  return dynamic_cast<CGeometryToolCatalogItem*>(tree.Selected());
}

bool CCustomDieboardToolDlg::oninitdialog() {
  if (loadtables) {
    // The result of the user load is not looked at; only a failed system load brings up a message.
    user_->Load(kDefaultsUser);
    clearmsg();
    if (system_->Load(kDefaultsSystem) != 0) showerror(LastOptionsErrorText(), handle());
    clearmsg();
  }
  templatetree_.Attach(*this, kTemplateTree);
  postruntree_.Attach(*this, kPostRunTree);
  templatetree_.onselect = [this](bool) { OnSelectionChanged(); };
  postruntree_.onselect = [this](bool) { OnSelectionChanged(); };
  templatetree_.Fill(templatetable_.get(), 7, loadtables ? 1 : 8);
  postruntree_.Fill(postruntable_.get(), 7, loadtables ? 1 : 8);
  clearmsg();
  // A tool in neither catalogue leaves the tree at what it remembered.
  if (CGeometryToolCatalogItem* row = FindTool(templatename_, templateplacement_, templaterecvar_))
    templatetree_.SelectByName(row->GetKeyName());
  if (CGeometryToolCatalogItem* row = FindTool(postrunname_, postrunplacement_, postrunrecvar_))
    postruntree_.SelectByName(row->GetKeyName());
  checkdlgbutton(kUseTemplate, usetemplate != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kUsePostRun, usepostrun != 0 ? qb::kChecked : qb::kUnchecked);
  // Setting a check box from code sends no click, so both handlers are called directly to set the
  // enabled state and the texts.
  OnUseTemplate();
  OnUsePostRun();
  return true;
}

// An edit is emptied when its tool is switched off or its tree has no tool selected. Both are
// refreshed together, whichever side changed.
void CCustomDieboardToolDlg::showtexts() {
  CGeometryToolCatalogItem* t = selected(templatetree_);
  CGeometryToolCatalogItem* p = selected(postruntree_);
  setdlgitemtext(kTemplateEdit, usetemplate != 0 && t != nullptr ? t->GetText("Workspace") : std::string());
  setdlgitemtext(kPostRunEdit, usepostrun != 0 && p != nullptr ? p->GetText("Workspace") : std::string());
}

// The check box is the source and the member follows it. Switching off only disables the controls
// and leaves the tree's selection alone, so switching on again shows the same tool.
void CCustomDieboardToolDlg::OnUseTemplate() {
  usetemplate = isdlgbuttonchecked(kUseTemplate) == qb::kChecked ? 1 : 0;
  for (uint32_t id : {kTemplateGroup, kTemplateTree, kTemplateEdit})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(usetemplate != 0);
  showtexts();
}

void CCustomDieboardToolDlg::OnUsePostRun() {
  usepostrun = isdlgbuttonchecked(kUsePostRun) == qb::kChecked ? 1 : 0;
  for (uint32_t id : {kPostRunGroup, kPostRunTree, kPostRunEdit})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(usepostrun != 0);
  showtexts();
}

void CCustomDieboardToolDlg::OnSelectionChanged() {
  usetemplate = isdlgbuttonchecked(kUseTemplate) == qb::kChecked ? 1 : 0;
  usepostrun = isdlgbuttonchecked(kUsePostRun) == qb::kChecked ? 1 : 0;
  showtexts();
}

intptr_t CCustomDieboardToolDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Only clicks on the two check boxes are handled here; tree selections arrive through the
  // onselect callbacks.
  if (message == qb::kMsgCommand && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    if ((wparam & 0xFFFF) == kUseTemplate) {
      OnUseTemplate();
      return 0;
    }
    if ((wparam & 0xFFFF) == kUsePostRun) {
      OnUsePostRun();
      return 0;
    }
  }
  return Dialog::windowproc(message, wparam, lparam);
}

// Both rows are stored even for a tool that is switched off, so users of the results must look at
// the flag first. The pointers come from trees over the dialog's own tables and must not be used
// after the dialog is destroyed.
void CCustomDieboardToolDlg::onok() {
  usetemplate = isdlgbuttonchecked(kUseTemplate) == qb::kChecked ? 1 : 0;
  usepostrun = isdlgbuttonchecked(kUsePostRun) == qb::kChecked ? 1 : 0;
  templateitem = selected(templatetree_);
  postrunitem = selected(postruntree_);
  // A tool asked for needs its choice; the dialog stays without a word.
  if ((usetemplate != 0 && templateitem == nullptr) || (usepostrun != 0 && postrunitem == nullptr)) return;
  enddialog(qb::kAnswerOk);
}

void EditCustomDieboardTools(CKMView* view) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  // The value starts at 0 and the text buffer below starts zero-filled, so a read that writes
  // nothing yields 0 or an empty string.
  auto real = [doc](const char* name) {
    float v = 0;
    igetirealvar(doc, name, &v);
    return v;
  };
  auto text = [doc](const char* name) {
    char buf[kVarTextSize + 1] = {};
    igetitextvar(doc, name, buf);
    return qb::toutf8(buf);
  };
  // The flags are reals, so they are compared with a small margin: 1 or -1 is on, 0.001 is off.
  const int usetemplate = std::fabs(real("DPRS.DEF.DIE.GTOOL")) > 0.005f ? 1 : 0;
  const int usepostrun = std::fabs(real("DPRS.DEF.DIE.PTOOL")) > 0.005f ? 1 : 0;
  // Placements are also stored as reals and are rounded, not cut: 1.9999 becomes 2, where a plain
  // cast would give 1.
  CCustomDieboardToolDlg dialog(usetemplate, text("DPRS.DEF.DIE.GTNAM$"),
                                static_cast<int>(std::lround(real("DPRS.DEF.DIE.GTYP"))), text("DPRS.DEF.DIE.GREC$"),
                                usepostrun, text("DPRS.DEF.DIE.PTNAM$"),
                                static_cast<int>(std::lround(real("DPRS.DEF.DIE.PTYP"))), text("DPRS.DEF.DIE.PREC$"));
  clearmsg();
  if (dialog.DoModal() != qb::kAnswerOk) return;
  // An existing variable is left alone, so defining again does not disturb it.
  auto define = [doc](const char* name) {
    if (icheckvarexists(doc, name) == 0) idefinevariable(doc, name);
  };
  // Defined from the outermost family inwards, before the variables whose names lie under them.
  for (const char* family : {"DPRS.", "DPRS.DEF.", "DPRS.DEF.DIE."}) define(family);
  const struct {
    int use;
    CGeometryToolCatalogItem* row;
    const char *flag, *name, *type, *record;
  } tools[] = {{dialog.usetemplate, dialog.templateitem, "DPRS.DEF.DIE.GTOOL", "DPRS.DEF.DIE.GTNAM$",
                "DPRS.DEF.DIE.GTYP", "DPRS.DEF.DIE.GREC$"},
               {dialog.usepostrun, dialog.postrunitem, "DPRS.DEF.DIE.PTOOL", "DPRS.DEF.DIE.PTNAM$",
                "DPRS.DEF.DIE.PTYP", "DPRS.DEF.DIE.PREC$"}};
  for (const auto& t : tools) {
    define(t.flag);
    isetirealvar(doc, t.flag, static_cast<float>(t.use));
    // The flag is written in either case. For a tool that is off, the name, placement and record
    // variables keep their earlier contents, so the next opening can still find the former tool.
    if (t.use == 0 || t.row == nullptr) continue;
    for (const char* v : {t.name, t.type, t.record}) define(v);
    // Text goes back from UTF-8 to the core's code page, the reverse of the conversion made when
    // it was read.
    isetitextvar(doc, t.name, qb::fromutf8(t.row->GetText("Workspace")).c_str());
    isetirealvar(doc, t.type, static_cast<float>(t.row->GetInt("Placement")));
    isetitextvar(doc, t.record, qb::fromutf8(t.row->GetText("RecVar")).c_str());
  }
  clearmsg();
  // Any OK marks the document as modified, even when the choices are the same as before.
  if (view->GetDocument() != nullptr) view->GetDocument()->setmodified(true);
}
