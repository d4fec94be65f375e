// The geometry page's part in special rules: the sheet's special-rule
// pages for the type of the selected lines, and a changed definition
// logged with the type change after the user chose between changing the
// rule for all its lines and making a new rule.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/style/ruledefs.h"
#include "defaults/catalogue/specialrules.h"
#include "iface/docvars.h"
#include "iface/plotstyles.h"
#include "iface/ruletypes.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/geompage.h"
#include "ui/props/hatchpage.h"
#include "ui/props/rulemfgpage.h"
#include "ui/props/ruledefdialogs.h"
#include "ui/props/specialrulepages.h"
#include "ui/props/specialrules.h"

namespace {

// Compared with the base kind in ApplyRuleDefinition: a match turns on the hint in the warning
// dialog and has no other effect there.
constexpr int kEdgeBandKind = -13;
// Limit for the design's own count of types, TYPES.NTYPE: a count of 39 still lets
// ApplyRuleDefinition go on, a count of 40 ends it with a message.
constexpr int kMostRuleTypes = 40;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace

CGeomPage::CGeomPage(CGuiPropSheet* sheet) : CGuiPropPage(262, sheet) {}

// The item goes before the table it was made for.
CGeomPage::~CGeomPage() { item_.reset(); }

// The table is loaded at the first call and kept with the page. A failed load is reported once, if
// there is an application object to report it, and the table stays as it is: later calls return it
// without a second attempt, so callers need no null check.
CSpecialRuleTable* CGeomPage::SpecialRuleTable() {
  if (table_ == nullptr) {
    table_ = std::make_unique<CSpecialRuleTable>(nullptr, "");
    if (table_->Load(kDefaultsSystemThenUser) != 0)
      if (CCadApp* app = GetCadApp()) app->GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
    clearmsg();
  }
  return table_.get();
}

// One row is held at a time. While the kind stays the same the row is reused under the new label,
// so pointers to it stay good; another kind replaces it and ends every pointer given out before.
// Callers therefore pass the returned row on to the pages again each time.
CSpecialRuleTableItem* CGeomPage::SpecialRuleItem(int kind, const std::string& name) {
  if (item_ != nullptr && item_->GetInt("Type") == kind) {
    item_->SetLabelText(name);
    return item_.get();
  }
  item_.reset(SpecialRuleTable()->BuildRow(name, SpecialRuleKindCode(kind)));
  item_->SetLabelText(name);
  return item_.get();
}

void CGeomPage::RemoveSpecialRulePages() {
  if (sheet_ == nullptr) return;
  sheet_->RemoveSpecialRuleAttributesPage();
  sheet_->RemoveRuleManufacturingPage();
}

// An empty name is first looked up from the type. Types below 41, and names still empty after
// that, are searched in the special-rule table; the others are read from the design by name. A
// table entry with a negative code takes the first way, type 45 with a known name the second.
void CGeomPage::ShowSpecialRulePages(int type, std::string name) {
  CKMView* view = OwnerView();
  if (view == nullptr || sheet_ == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  if (name.empty()) name = GetRuleTypeName(doc, view->GetZView(), type);
  clearmsg();
  SpecialRuleDefinition def;
  bool found = false;
  if (type < 41 || name.empty()) {
    SpecialRuleMatch match;
    found = FindSpecialRule(SpecialRuleTable(), name, view, &match);
    if (found) def = SpecialRuleDefinition{match.kind, match.first, match.second, match.manufacturing, match.label, match.wsname};
  } else {
    zruletexts texts;
    texts.name = qb::fromutf8(name);
    found = igetruledata(doc, view->GetZView(), -1, &texts) != 0;
    if (found)
      def = SpecialRuleDefinition{texts.kind, texts.texta, texts.textb, texts.common, qb::toutf8(texts.label),
                                  qb::toutf8(texts.wname)};
  }
  clearmsg();
  if (!found) {
    RemoveSpecialRulePages();
    mfgpage_ = nullptr;
    return;
  }
  // Kept for ApplyRuleDefinition, which falls back on it when the parameters have neither a panel
  // field nor a row to give the workspace name.
  wsname_ = def.wsname;
  CSpecialRuleTableItem* item = SpecialRuleItem(def.kind, name);
  // The row must hold the definition before either page receives it, because both are handed this
  // same row and not the definition.
  SetSpecialRuleFromDefinition(item, def);
  mfgpage_ = sheet_->ShowRuleManufacturingPage(item);
  if (mfgpage_ != nullptr) mfgpage_->SetGeometryPage(this);
  if (HasAttributeParameters(def.kind)) sheet_->ShowSpecialRuleAttributesPage(item);
  else sheet_->RemoveSpecialRuleAttributesPage();
}

void CGeomPage::UpdateSpecialRulePages() {
  // The entry chosen in the list: one without a code is a rule of the
  // special-rule table, found there by its text.
  if (!types_.exists()) return;
  const int at = types_.getcursel();
  if (at < 0 || at >= static_cast<int>(codes_.size())) return;
  const int code = codes_[static_cast<size_t>(at)];
  // Codes 0 to 40 leave the rule pages as they are. What passes is a negative code other than
  // kMoreTypes, or one from 41 up: 12 stops here, 45 goes on.
  if (code == kMoreTypes || (code >= 0 && code <= 40)) return;
  ShowSpecialRulePages(code, types_.gettext(at));
}

// Joins the types found in the attribute record with those the design document lists as used.
// Names are compared after translation, so two types whose names translate alike give a single
// entry, in the order first met.
std::vector<std::string> CGeomPage::SpecialRuleNamesInUse() {
  std::vector<std::string> names;
  CKMView* view = OwnerView();
  if (view == nullptr) return names;
  auto attrs = std::make_unique<zattrsrecord>();
  // Zeroed first, so that the count is 0 and the loop does nothing when the query writes nothing.
  std::memset(attrs.get(), 0, sizeof *attrs);
  igetattrsused(view->GetZDoc(), view->GetZView(), nullptr, kAttrsTypes, attrs.get(), nullptr);
  clearmsg();
  for (int k = 0; k < attrs->count && k < kAttrsUsedTypes; ++k) {
    const int type = attrs->types[k];
    if (type < 41 || type > 79) continue;
    const std::string name = TranslateRuleTypeName(GetRuleTypeName(attrs->documents[k], view->GetZView(), type));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (auto* design = dynamic_cast<CDesDoc*>(view->GetDocument()))
    for (int16_t type : design->UsedRuleTypes()) {
      const std::string name = TranslateRuleTypeName(GetRuleTypeName(view->GetZDoc(), view->GetZView(), type));
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  clearmsg();
  return names;
}

// The name may be given as stored or in translation, and the first type that matches wins. The
// code is written on success alone, so a caller can preload it with a fallback, as
// ApplySpecialRuleByName does.
bool CGeomPage::SpecialRuleCodeInUse(const std::string& name, int* code) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  auto attrs = std::make_unique<zattrsrecord>();
  std::memset(attrs.get(), 0, sizeof *attrs);
  igetattrsused(view->GetZDoc(), view->GetZView(), nullptr, kAttrsTypes, attrs.get(), nullptr);
  clearmsg();
  for (int k = 0; k < attrs->count && k < kAttrsUsedTypes; ++k) {
    const int type = attrs->types[k];
    if (type < 41 || type > 79) continue;
    const std::string own = GetRuleTypeName(attrs->documents[k], view->GetZView(), type);
    if (own.empty() || (own != name && TranslateRuleTypeName(own) != name)) continue;
    *code = type;
    clearmsg();
    return true;
  }
  clearmsg();
  return false;
}

// The answer comes back in three parts. False means the change is dropped; true with reusecode_
// set means the existing rule changes in place; true with newrulename_ set means a new rule under
// that name. ApplyRuleDefinition reads both fields right after this call.
bool CGeomPage::ConfirmDefinitionChange(std::string* name, bool mainsizechanged, bool showhint) {
  CKMView* view = OwnerView();
  if (view == nullptr) return true;
  int existing = 0;
  const std::string corename = qb::fromutf8(*name);
  const bool known = ifindtcode(view->GetZDoc(), corename.c_str(), &existing) != 0;
  clearmsg();
  // A rule the design does not have yet needs no question.
  if (!known) return true;
  std::string selection;
  // The selection's text is the key for remembered answers: the same lines are not asked about
  // twice, while another selection brings the question back.
  view->GetViewSelection()->GetText(&selection);
  const std::string shown = TranslateRuleTypeName(*name);
  const qb::windowid self = handle();
  auto askname = [&](bool explain) {
    CCustomNameDlg dlg(shown, SpecialRuleTable(), SpecialRuleNamesInUse(), explain);
    dlg.name = shown;
    const int answer = dlg.domodal(nullptr);
    if (answer != qb::kAnswerOk || qb::desk::Window::fromhandle(self) != this) return false;
    // The name goes to the caller for the command text and to newrulename_ as the sign of a new
    // rule. reusecode_ is not touched here, so it must already be below 1, or the new rule would
    // take the old code.
    newrulename_ = dlg.name;
    *name = dlg.name;
    return true;
  };
  // A changed main size goes straight to the name question, without the warning. With
  // forcenewname_ unset, the first change on a selection asks for a name, and a second one on the
  // same selection reuses the code of the rule it now has.
  if (mainsizechanged) {
    if (forcenewname_) {
      answeredname_ = selection;
    } else if (!answeredname_.empty() && answeredname_ == selection) {
      reusecode_ = existing;
      return true;
    } else {
      answeredname_ = selection;
    }
    if (!askname(!forcenewname_)) {
      answeredname_.clear();
      return false;
    }
    return true;
  }
  // Other changes keep their own memory, answeredchange_, so an answer about the main size does
  // not silence this question.
  if (!answeredchange_.empty() && answeredchange_ == selection) {
    reusecode_ = existing;
    return true;
  }
  answeredchange_ = selection;
  CChangeRuleDefWarnDlg warning(shown, showhint);
  const int answer = warning.domodal(nullptr);
  if (qb::desk::Window::fromhandle(self) != this) {
    answeredchange_.clear();
    return false;
  }
  if (answer == CChangeRuleDefWarnDlg::kMakeNewRule) {
    if (!askname(false)) {
      answeredchange_.clear();
      return false;
    }
    return true;
  }
  // Its first button or its close box: the definition changes in place.
  reusecode_ = existing;
  return true;
}

// The user is asked first, then the limit is checked, the texts are gathered, the code is settled
// and the change is applied. False means nothing was applied. On success, reusecode_ and
// newrulename_ stay set until AfterDefinitionChange clears them.
bool CGeomPage::ApplyRuleDefinition(CSpecialRuleBase* parameters, std::string* name, int basekind,
                                    bool mainsizechanged) {
  CKMView* view = OwnerView();
  const float unitfactor = view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  if (!exists() || parameters == nullptr || name == nullptr) return false;
  if (!ConfirmDefinitionChange(name, mainsizechanged, basekind == kEdgeBandKind)) return false;
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  float ntype = 0.0f;
  // A design without the variable, or one where it cannot be read, is not held to the limit.
  const bool counted = icheckvarexists(doc, "TYPES.NTYPE") != 0 && igetirealvar(doc, "TYPES.NTYPE", &ntype) != 0;
  clearmsg();
  if (counted && ntype >= kMostRuleTypes) {
    ShowAppMessageBox(res(24329), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    answeredname_.clear();
    return false;
  }
  // The workspace name as the panel shows it, when the kind has one.
  std::string wsname = wsname_;
  if (parameters->Panel().Has(kRuleWsName)) wsname = parameters->Panel().Text(kRuleWsName);
  else if (parameters->Row() != nullptr) wsname = parameters->Row()->GetText("WsName");
  std::string first, second, manufacturing, label;
  // InsertRepresentation works on these two texts through their addresses, so they have to be
  // built before the manufacturing page adds its part.
  parameters->BuildTextsFromPanel(&first, &second);
  if (mfgpage_ != nullptr) {
    mfgpage_->InsertRepresentation(basekind, &first, &second);
    mfgpage_->GetManufacturingTexts(&manufacturing, &label, unitfactor);
  }
  // A code of 1 or more comes from the confirmation and is kept. Otherwise igettcodetobe is asked,
  // with the whole definition, which code the type is to have, and the command text below carries
  // the answer.
  int code = reusecode_;
  if (code < 1) {
    zruletexts def;
    def.name = qb::fromutf8(*name);
    def.kind = basekind;
    def.texta = first;
    def.textb = second;
    def.common = manufacturing;
    def.label = qb::fromutf8(label);
    def.wname = qb::fromutf8(wsname);
    CViewSelection* selection = view->GetViewSelection();
    code = igettcodetobe(doc, selection->Record()->refs, !newrulename_.empty(), 0, def);
    clearmsg();
  }
  const std::string definition =
      BuildNewLineTypeCommand(*name, " ", GetRuleTypeKeyword(basekind), first, second, manufacturing, label, wsname, code);
  ApplyRuleType(code, false, definition, std::string());
  return true;
}

// Closes one definition change. The list is filled while newrulename_ still holds the name to
// select; then both fields are reset, since a code left in reusecode_ would be given to the next
// new rule.
void CGeomPage::AfterDefinitionChange() {
  if (!newrulename_.empty()) {
    FillTypes();
    if (currenttype_ != -1) SelectTypeInList(currenttype_, newrulename_);
  }
  newrulename_.clear();
  reusecode_ = -1;
}

// Returns the code obtained for a created rule and -1 in every other case, so -1 does not mean
// that nothing was applied. The special-rule table is searched before the types of the design.
int CGeomPage::ApplySpecialRuleByName(const std::string& name, bool create, int type, int pointage) {
  CKMView* view = OwnerView();
  if (view == nullptr || name.empty()) return -1;
  zdoc_tag* doc = view->GetZDoc();
  SpecialRuleMatch rule;
  if (FindSpecialRule(SpecialRuleTable(), name, view, &rule)) {
    clearmsg();
    int applied = type, result = -1;
    std::string definition;
    if (create) {
      zruletexts def;
      def.name = qb::fromutf8(name);
      def.kind = rule.kind;
      def.texta = rule.first;
      def.textb = rule.second;
      def.common = rule.manufacturing;
      def.label = qb::fromutf8(rule.label);
      def.wname = qb::fromutf8(rule.wsname);
      applied = result = igettcodetobe(doc, view->GetViewSelection()->Record()->refs, true, 0, def);
      clearmsg();
      definition = BuildNewLineTypeCommand(name, " ", GetRuleTypeKeyword(rule.kind), rule.first, rule.second,
                                           rule.manufacturing, rule.label, rule.wsname, applied);
    }
    // A pointage of 255 is written as 1.5, other values as their own number: 2 becomes "2". The
    // same text goes into the command, the edit field and pointagetext_, so the three agree.
    const std::string shown = rule.pointage == 255 ? std::string("1.5") : std::to_string(rule.pointage);
    ApplyRuleType(applied, false, definition, " pointage " + shown + " subtype " + std::to_string(rule.subtype));
    SetPointageEdit(shown);
    // By its number: a design subtype shows with its name, one the design
    // does not name gets an entry of its own.
    if (subtype_.exists()) subtype_.SelectNumber(rule.subtype);
    currentsubtype_ = rule.subtype;
    pointagetext_ = shown;
    return result;
  }
  // A rule the design knows by that name, else the type as given.
  int code = type;
  // Types in use are tried first, then the lookup by name. The code is set back to the given type
  // when both fail, and whatever results must lie in 41 to 79 to be applied.
  if (!SpecialRuleCodeInUse(name, &code) && !RuleTypeCodeByName(view, name, &code, false)) code = type;
  if (code < 41 || code > 79) return -1;
  // The lines' own pointage when they share one; none rather than a
  // negative one when nothing was given.
  const std::string shown = !pointagetext_.empty() ? pointagetext_ : pointage >= 0 ? std::to_string(pointage) : "";
  // With no shared pointage, a given pointage of 2 and currentsubtype_ at -1 the text is "
  // pointage 2 subtype 0"; with a pointage of -1 it is " subtype 0".
  ApplyRuleType(code, false, std::string(),
                (shown.empty() ? std::string() : " pointage " + shown) + " subtype " +
                    std::to_string(currentsubtype_ >= 0 ? currentsubtype_ : 0));
  return -1;
}
