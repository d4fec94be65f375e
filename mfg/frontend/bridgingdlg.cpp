/*
 * Lets the user pick a row of an options table and makes it a document's current formula. The
 * constructor builds the one table its kind needs, oninitdialog fills the tree and selects the
 * formula in force, and onok reads the chosen row through the tree's typed readers and stores it.
 * Without a view nothing is stored: the row's caption and key name stay in the dialog for the
 * caller to fetch. Bridging values go through ApplyBridgeDefaults, which also updates the
 * application's own copy.
 */
#include "mfg/frontend/bridgingdlg.h"

#include <QTreeWidget>
#include <cstring>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/catalogue/tackbridges.h"
#include "iface/docvars.h"
#include "iface/loops.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/mfglayers.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The document variable that names each kind's current formula.
const char* currentname(int kind) {
  // Kinds 0 and 1 both take the default, so bridging and bridging on teeth share PSET.BRI$, and
  // naming one replaces the other.
  switch (kind) {
    case 2: return "TACK.NAME$";
    case 3: return "NICK.NAME$";
    default: return "PSET.BRI$";
  }
}

void definefamily(zdoc_tag* doc, const char* family) {
  if (icheckvarexists(doc, family) == 0) idefinevariable(doc, family);
}

}  // namespace

// ---- the tree

bool CBridgeTreeCtrl::GetBridgingSettings(zbritune* record) const {
  // The cast is also the test: no choice, or a row of another type, gives null and so false. The
  // readers below work the same way.
  auto* row = dynamic_cast<CBridgingDefaults*>(Selected());
  if (row == nullptr || record == nullptr) return false;
  // The row is read into a zeroed local, so a word it does not fill arrives as 0 and the caller's
  // record changes only on success.
  zbritune words{};
  row->TransferRecord(&words, 0);
  *record = words;
  return true;
}

bool CBridgeTreeCtrl::GetTackBridge(TackBridgeRecord* record, std::string* name) const {
  auto* row = dynamic_cast<CTackBridgeItem*>(Selected());
  if (row == nullptr || record == nullptr) return false;
  // Distance and width are handed on in the options' millimetres; onok converts them.
  record->distance = row->GetFloat("TackDistance");
  record->width = row->GetFloat("TackWidth");
  record->side = row->GetInt("TackSide");
  record->type = row->GetInt("TackType");
  if (name != nullptr) *name = row->GetKeyName();
  return true;
}

bool CBridgeTreeCtrl::GetNickFormula(std::string* name) const {
  auto* row = dynamic_cast<CNickFormulaItem*>(Selected());
  if (row == nullptr) return false;
  if (name != nullptr) *name = row->GetKeyName();
  return true;
}

std::string CBridgeTreeCtrl::SelectedCaption() const {
  CTableData* row = Selected();
  if (row == nullptr) return std::string();
  std::string caption = row->GetDisplayName();
  // A row with no display name is shown by its label string; label id 0 means it has none, and the
  // caption stays empty.
  if (caption.empty() && row->GetLabelId() != 0) caption = res(row->GetLabelId());
  return caption;
}

// ---- the dialog

CBridgingDlg::CBridgingDlg(CKMView* view, int kind, std::string caption, std::string firstselection,
                           qb::desk::Window* parent)
    : Dialog(584),
      caption_(std::move(caption)),
      firstselection_(std::move(firstselection)),
      view_(view),
      kind_(kind),
      parent_(parent) {
  // Only the kind's own table is built.
  switch (kind) {
    case 1: table_ = std::make_unique<CBridgeOnTeethDfltTable>(nullptr, ""); break;
    case 2: table_ = std::make_unique<CTackBridgeTable>(nullptr, ""); break;
    case 3: table_ = std::make_unique<CNickFormulasTable>(nullptr, ""); break;
    default: table_ = std::make_unique<CBridgingDefaultsTable>(nullptr, ""); break;
  }
}

CBridgingDlg::~CBridgingDlg() = default;

bool CBridgingDlg::oninitdialog() {
  tree_.Attach(*this, 2914);
  // A double click chooses the item and does nothing else.
  if (tree_.Widget() != nullptr) tree_.Widget()->setExpandsOnDoubleClick(false);
  // The tree shows the table afresh: no remembered choice is put back.
  tree_.Fill(table_.get(), 7, loadtable ? 0x21 : 0x28);
  clearmsg();
  if (kind_ == 2) settext(res(24107));
  if (kind_ == 3) settext(res(24303));
  // Set last, so a caption from the caller wins over the kind's title above.
  if (!caption_.empty()) settext(caption_);
  if (view_ != nullptr) {
    int failed = 0;
    const std::string name = view_->EvaluateText(currentname(kind_), &failed);
    clearmsg();
    // A name that fails to evaluate or is empty leaves the tree as Fill left it.
    if (failed == 0 && !name.empty()) tree_.SelectByName(name);
  } else if (!firstselection_.empty()) {
    tree_.SelectByName(firstselection_);
  }
  return true;
}

void ApplyBridgeDefaults(zbritune record, CKMView* view) {
  // The record is edited as 28 plain words; the assertion stops the build if its size ever
  // differs, because the copies both ways rely on it.
  int32_t words[28];
  static_assert(sizeof words == sizeof record);
  std::memcpy(words, &record, sizeof words);
  const int32_t on = record.method != 0 ? 1 : 0;
  // Word 11 follows the method: method 3 gives 1 and keeps word 10, method 0 clears both.
  words[11] = on;
  if (on == 0) words[10] = 0;
  std::memcpy(&record, words, sizeof words);
  if (view != nullptr && view->exists() && view->GetZDoc() != nullptr) setbridgedefaults(view->GetZDoc(), &record);
  // The application's copy is updated even when there is no view or document to write to.
  if (CKMApp* app = GetKMApp()) {
    bridgesettings kept;
    kept.on = on;
    std::memcpy(kept.values, &record, sizeof kept.values);
    app->TransferBridgeDefaults(&kept, 0);
  }
}

void CBridgingDlg::onok() {
  if (view_ == nullptr) {
    // A folder of the table is no formula.
    CTableData* row = tree_.Selected();
    // OK with nothing chosen still closes the dialog; the empty strings tell the caller so.
    if (row == nullptr) {
      chosencaption.clear();
      chosenname.clear();
    } else {
      chosencaption = tree_.SelectedCaption();
      chosenname = row->GetKeyName();
    }
    enddialog(qb::kAnswerOk);
    return;
  }
  zdoc_tag* doc = view_->GetZDoc();
  if (doc == nullptr) return;
  if (kind_ == 3) {
    std::string name;
    // A row that is no nick formula ends here, before anything is written, and the dialog stays
    // open. The other kinds do the same.
    if (!tree_.GetNickFormula(&name)) return;
    definefamily(doc, "NICK.");
    definefamily(doc, "NICK.NAME$");
    isetitextvar(doc, "NICK.NAME$", qb::fromutf8(name).c_str());
    // The formula's own values take over from those set by hand.
    DeleteNickSettings(doc);
  } else if (kind_ == 2) {
    TackBridgeRecord tack;
    std::string name;
    if (!tree_.GetTackBridge(&tack, &name)) return;
    // Options hold millimetres; the document counts in its own unit.
    float scale = view_->GetUnitScale();
    // Written this way round, the test also catches a scale that is not a number. With a scale of
    // 25.4, a distance of 50.8 mm is stored as 2; side and type are no lengths and go over
    // unchanged.
    if (!(scale > 0.0f)) scale = 1.0f;
    ztacksettings settings;
    settings.distance = tack.distance / scale;
    settings.width = tack.width / scale;
    settings.side = tack.side;
    settings.type = tack.type;
    ReadWriteTackSettings(doc, &settings, false);
    definefamily(doc, "TACK.NAME$");
    isetitextvar(doc, "TACK.NAME$", qb::fromutf8(name).c_str());
  } else {
    zbritune record{};
    if (!tree_.GetBridgingSettings(&record)) return;
    ApplyBridgeDefaults(record, view_);
    // The selection cannot be null here, since GetBridgingSettings has just read it.
    const std::string name = tree_.Selected()->GetKeyName();
    if (!name.empty()) {
      definefamily(doc, "PSET.");
      definefamily(doc, "PSET.BRI$");
      isetitextvar(doc, "PSET.BRI$", qb::fromutf8(name).c_str());
    }
  }
  clearmsg();
  if (view_->GetDocument() != nullptr) view_->GetDocument()->setmodified(true);
  enddialog(qb::kAnswerOk);
}

void ChangeBridgeFormula(CKMView* view, int kind) {
  if (view == nullptr) return;
  CBridgingDlg dialog(view, kind, "", "");
  dialog.DoModal();
  // The answer of DoModal is not looked at, so the tool starts again after a cancel too; tool id 0
  // is skipped.
  if (kind == 3) {
    const int tool = view->GetCurrentToolId();
    if (tool != 0) view->SelectTool(tool);
  }
}
