/*
 * Hosts the parameter panel of one special rule and carries its changes to the geometry page.
 * RebuildEditor creates an editor and its panel as a pair, and the panel calls back into
 * ApplyChange. An accepted change is saved to the item's row. Because the change may rebuild the
 * pair while the old panel is still running, applying_ makes ReleaseEditor set the pair aside
 * instead of destroying it.
 */
#include "ui/props/specialruleattrs.h"

#include "defaults/catalogue/specialrules.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/props/geompage.h"
#include "ui/props/specialrulepages.h"
#include "ui/props/specialrulepanels.h"
#include "ui/props/specialrules.h"

CSpecialRuleAttributesPage::CSpecialRuleAttributesPage(CGuiPropSheet* sheet, CSpecialRuleTableItem* item)
    : CGuiPropPage(1560, sheet), item_(item) {}

CSpecialRuleAttributesPage::~CSpecialRuleAttributesPage() {
  // With the flag still set, ReleaseEditor would only retire the pair instead of destroying its
  // windows.
  applying_ = false;
  ReleaseEditor();
}

void CSpecialRuleAttributesPage::freeretired() {
  // Windows are destroyed before their objects, and panels go before editors, so no retired panel
  // outlives its editor.
  for (auto& panel : retiredpanels_)
    if (panel->exists()) panel->destroywindow();
  retiredpanels_.clear();
  retirededitors_.clear();
}

bool CSpecialRuleAttributesPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  RebuildEditor();
  return true;
}

// Only stores the values, and a null item keeps the old one; the panel changes at the next
// RebuildEditor.
void CSpecialRuleAttributesPage::SetViewAndItem(CKMView* view, CSpecialRuleTableItem* item) {
  if (item != nullptr) item_ = item;
  view_ = view;
}

void CSpecialRuleAttributesPage::ReleaseEditor() {
  if (applying_) {
    if (panel_ != nullptr && panel_->exists()) panel_->showwindow(qb::kShowHide);
    // Moving leaves both members null, ready for a new pair. The retired ones are freed by the
    // first release outside a change.
    if (panel_ != nullptr) retiredpanels_.push_back(std::move(panel_));
    if (editor_ != nullptr) retirededitors_.push_back(std::move(editor_));
    return;
  }
  freeretired();
  ReleaseSpecialRuleEditor(&editor_, &panel_);
}

void CSpecialRuleAttributesPage::RebuildEditor() {
  if (!exists() || item_ == nullptr) return;
  ReleaseEditor();
  BuildSpecialRuleEditor(this, view_, item_, &editor_, &panel_, [this](int flag) { return ApplyChange(flag != 0); },
                         nullptr);
  PlaceRenameButton();
}

// With no editor, geometry page or item there is nothing to refuse, so the answer is true.
bool CSpecialRuleAttributesPage::ApplyChange(bool mainsizechanged) {
  CGeomPage* geometry = sheet_ != nullptr ? sheet_->GeometryPage() : nullptr;
  if (editor_ == nullptr || geometry == nullptr || item_ == nullptr) return true;
  std::string name = item_->GetLabel();
  // Kept as a raw pointer because a rebuild during the call moves the editor to retirededitors_:
  // the object survives, while editor_ then names another one.
  CSpecialRuleBase* editor = editor_.get();
  applying_ = true;
  const bool ok = geometry->ApplyRuleDefinition(editor, &name, editor->Code(), mainsizechanged);
  applying_ = false;
  if (!ok) return false;
  // The item keeps what was accepted, so that a later refusal goes back
  // to it. A sheet refilled meanwhile gave the page its item anew and a
  // panel of its own, which shows what was accepted too.
  if (item_ != nullptr) {
    item_->SetLabelText(name);
    editor->SaveToRow(item_);
    // The pair was replaced during the call, so the new editor is loaded from the row just saved
    // and its panel refreshed.
    if (editor != editor_.get() && editor_ != nullptr) {
      editor_->LoadFromRow(item_, 0);
      if (panel_ != nullptr) panel_->PushToControls();
    }
  }
  geometry->AfterDefinitionChange();
  return true;
}

void CSpecialRuleAttributesPage::SetEditFlag(int flag) {
  CGeomPage* geometry = sheet_ != nullptr ? sheet_->GeometryPage() : nullptr;
  if (geometry == nullptr || editor_ == nullptr || panel_ == nullptr) return;
  panel_->SetEditFlag(flag);
}

bool CSpecialRuleAttributesPage::ValidateParameters() {
  CGeomPage* geometry = sheet_ != nullptr ? sheet_->GeometryPage() : nullptr;
  if (geometry == nullptr || editor_ == nullptr) return true;
  // The panel checks its own entries; only without one is the editor asked, and its message number
  // is dropped.
  if (panel_ != nullptr) return panel_->ValidateEntries();
  uint32_t message = 0;
  return editor_->Validate(&message);
}

// A page without a window counts as valid. Nothing is applied here, since changes arrive through
// the panel's callback.
bool CSpecialRuleAttributesPage::ValidateAndApply() { return !exists() || ValidateParameters(); }

void CSpecialRuleAttributesPage::PlaceRenameButton() {
  qb::desk::Window* button = getdlgitem(kRenameButton);
  if (button == nullptr) return;
  button->showwindow(qb::kShowNormal);
  CGeomPage* geometry = sheet_ != nullptr ? sheet_->GeometryPage() : nullptr;
  if (editor_ == nullptr || geometry == nullptr || !geometry->exists()) return;
  // 10 pixels inside the bottom right corner of the geometry page's area.
  const qb::winrect area = geometry->clientrect();
  const qb::winrect r = button->windowrect();
  // In an area 400 by 300, a button of 80 by 24 lands at 310, 266.
  button->movewindow(area.right - 10 - r.width(), area.bottom - 10 - r.height(), r.width(), r.height());
}

void CSpecialRuleAttributesPage::RenameRule() {
  CGeomPage* geometry = sheet_ != nullptr ? sheet_->GeometryPage() : nullptr;
  if (editor_ == nullptr || geometry == nullptr) return;
  // The flag covers this one change; left set, it would also affect later ordinary changes.
  geometry->SetForceNewName(true);
  ApplyChange(true);
  geometry->SetForceNewName(false);
  geometry->AfterDefinitionChange();
}

void CSpecialRuleAttributesPage::OnSetActive() {
  KeepRightOfMargin();
  CGuiPropPage::OnSetActive();
}

bool CSpecialRuleAttributesPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  if (qb::loword(wparam) == kRenameButton && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    RenameRule();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
