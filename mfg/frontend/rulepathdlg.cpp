/*
 * Collects a layout's distinct rules, lets the user map them to path types in a dialog, and has
 * the core build the rule path layer from that map. MakeRulePathLayer drives it all: it preselects
 * each row from the choices remembered in the view's parts, and only after OK writes them back and
 * calls the core within one undo step. The dialog edits its own copy of the rows, and current_
 * names the row its controls belong to. Core calls leave their outcome in a shared message, so it
 * must be read before clearmsg. Type names stay in code page 936 for the core and become UTF-8 for
 * display, so indexes link the two.
 */
#include "mfg/frontend/rulepathdlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/geommgr.h"
#include "app/mfgview.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/lang/varstore.h"
#include "defaults/catalogue/presses.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "iface/rulepaths.h"
#include "mfg/frontend/commandtexts.h"
#include "mfg/frontend/mfgselection.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "res/commandids.h"
#include "ui/common/util/ruletypes.h"

using qb::mfgfront::formatted;
using qb::mfgfront::tellbox;
using qb::mfgfront::text;

namespace {

constexpr uint32_t kRows = 101, kPrimary = 102, kAlternate = 103, kAngle = 104, kUseAlternate = 105;
constexpr uint32_t kTextNoRules = 28871, kTextNoPathTypes = 28872, kTextTooManyRules = 28873,
                   kTextPathsMade = 28874, kTextBadAngle = 28875;
constexpr int kLastSpecialRule = 39;  // codes 41 to 79

// %g drops trailing zeros: 45.0f shows as "45" and 22.5f as "22.5".
std::string angletext(float degrees) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(degrees));
  return buf;
}

// A number as typed, in the C locale whatever the desktop's.
bool parsenumber(const std::string& typed, float* value) {
  // from_chars skips no leading blanks, so they are trimmed here; text that is empty or all blanks
  // is refused.
  const size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = typed.find_last_not_of(" \t");
  const char* begin = typed.data() + first;
  const char* end = typed.data() + last + 1;
  const auto [stop, error] = std::from_chars(begin, end, *value);
  // The whole trimmed text must be used up: "45 deg" stops after "45" and fails. from_chars also
  // accepts "inf" and "nan", which isfinite turns away.
  return error == std::errc() && stop == end && std::isfinite(*value);
}

using RulePathChoice = CMfgFrontParts::RulePathChoice;

// Code -1 is shared by rules told apart by name, so the name counts only there; for other codes
// two differing names still match.
bool samerule(const RulePathChoice& c, const zruletypedata& r) {
  return c.code == r.code && c.pointage == r.pointage && c.subtype == r.subtype &&
         (r.code != -1 || c.name == r.name);
}

// The pointer leads into the rulepathchoices vector, so adding a choice may invalidate it; look it
// up again after that.
RulePathChoice* lastchoice(CMfgFrontParts* parts, const zruletypedata& r) {
  if (parts == nullptr) return nullptr;
  for (RulePathChoice& c : parts->rulepathchoices)
    if (samerule(c, r)) return &c;
  return nullptr;
}

// The special rules of the document in code order, stopping at the first
// missing one as the core's lookup of a path type does; names in code page
// 936 and their generic types.
struct pathtype {
  std::string name;
  int generic = 0;
};
std::vector<pathtype> pathtypesof(zdoc_tag* doc) {
  std::vector<pathtype> out;
  for (int n = 1; n <= kLastSpecialRule; ++n) {
    char var[32];
    std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", n);
    if (icheckvarexists(doc, var) == 0) break;
    std::string name(kVarTextSize + 1, '\0');
    const int read = igetitextvar(doc, var, name.data());
    clearmsg();
    if (read == 0) break;
    name.resize(std::strlen(name.c_str()));
    // An unnamed rule cannot be asked for by name.
    if (name.empty()) continue;
    // A missing or unreadable generic type counts as 0 and the rule is still listed.
    std::snprintf(var, sizeof var, "TYPES.TP%d.GENTP", n);
    float generic = 0.0f;
    if (icheckvarexists(doc, var) == 0 || igetirealvar(doc, var, &generic) == 0) generic = 0.0f;
    clearmsg();
    // Skipped unnamed rules make the list index differ from n - 1: if TP2 has no name, TP3 lands
    // at index 1. Code outside must therefore go by name or list index, not by rule number.
    out.push_back({name, static_cast<int>(generic)});
  }
  clearmsg();
  return out;
}

// Names compare byte for byte, in the document's code page; with duplicates the first one wins,
// and -1 means none.
int indexofname(const std::vector<pathtype>& types, const std::string& name) {
  for (size_t k = 0; k < types.size(); ++k)
    if (types[k].name == name) return static_cast<int>(k);
  return -1;
}

// A rule's own path type when it is one, else the first of its generic
// type, else the first.
int defaulttype(const std::vector<pathtype>& types, const zruletypedata& rule) {
  // With generic types 2, 1, 1 in the list and a rule of basetype 1, the result is index 1. The
  // final 0 is a valid index only for a list that isn't empty, which the caller checks beforehand.
  if (rule.code == -1) {
    const int own = indexofname(types, rule.name);
    if (own >= 0) return own;
  }
  for (size_t k = 0; k < types.size(); ++k)
    if (types[k].generic == rule.basetype) return static_cast<int>(k);
  return 0;
}

// The parameters the layout holds, else those of the rule path options,
// which the layout then keeps (the later edits of its paths read them).
zrulepathparams pathparameters(zdoc_tag* doc) {
  zrulepathparams p{};
  if (igetrulepathparams(doc, &p) != 0) {
    clearmsg();
    return p;
  }
  clearmsg();
  CRulePathParams options(nullptr, "");
  options.EnsureLoaded();
  // The flags are positional: each option has to keep its slot, 0 to 5, since nothing in the array
  // names them.
  p.flags[0] = static_cast<int16_t>(options.GetInt("OptLevel"));
  p.flags[1] = static_cast<int16_t>(options.GetBool("RebridgeRules") ? 1 : 0);
  p.flags[2] = static_cast<int16_t>(options.GetBool("OutFromSplit") ? 1 : 0);
  p.flags[3] = static_cast<int16_t>(options.GetInt("LeadToTrail"));
  p.flags[4] = static_cast<int16_t>(options.GetInt("LeftToRight"));
  p.flags[5] = static_cast<int16_t>(options.GetInt("CrossPathFlag"));
  p.circlediameter = options.GetFloat("MaxCirDia");
  p.rotarywidth = options.GetFloat("MaxRotWidth");
  p.flatheight = options.GetFloat("MaxFlatHeight");
  p.rotaryhorizontal = options.GetFloat("MaxRotHorDist");
  p.flatvertical = options.GetFloat("MaxFlatVerDist");
  p.marklength = options.GetFloat("Marklength");
  isetrulepathparams(doc, &p);
  clearmsg();
  // Read back as the core holds them (rounded through the document's units).
  igetrulepathparams(doc, &p);
  clearmsg();
  return p;
}

void copyname(char* into, size_t size, const std::string& name) {
  // The names come from the document and fit its rule names; a longer one
  // would not match any rule, so it is cut on a whole character.
  const size_t keep = qb::wholechars(name.c_str(), name.size(), size - 1);
  // size counts the terminator, so at most size - 1 bytes are copied. With a size of 8, four
  // double-byte characters (8 bytes) have a limit of 7 and are cut to 6, leaving no half
  // character.
  std::memcpy(into, name.data(), keep);
  into[keep] = '\0';
}

}  // namespace

CRulePathMapDlg::CRulePathMapDlg(std::vector<std::string> pathtypes, std::vector<RulePathMapRow> maprows,
                                 bool usealternate)
    : Dialog(qb::cmd::kRulePathMake), rows(std::move(maprows)), alternate(usealternate), types_(std::move(pathtypes)) {}

// A row out of range gives an empty text, and a type index out of range a blank name, so neither
// reads past its vector.
std::string CRulePathMapDlg::RowText(size_t row) const {
  if (row >= rows.size()) return std::string();
  const RulePathMapRow& r = rows[row];
  auto name = [this](int k) { return k >= 0 && static_cast<size_t>(k) < types_.size() ? types_[k] : std::string(); };
  return r.label + "  ->  " + name(r.primary) + " / " + name(r.alternate);
}

// Rewrites the whole list from rows, which loses the selection, so current_ must already be right
// when this is called. The extent is the widest entry plus 8, letting long lines be scrolled into
// view.
void CRulePathMapDlg::relist() {
  auto* list = dynamic_cast<qb::desk::ListBox*>(getdlgitem(kRows));
  if (list == nullptr) return;
  list->resetcontent();
  int widest = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    list->addstring(RowText(k));
    widest = std::max(widest, list->entrywidth(RowText(k)));
  }
  list->sethorizontalextent(widest + 8);
  if (current_ >= 0) list->setcursel(current_);
}

bool CRulePathMapDlg::oninitdialog() {
  // Both boxes are filled in the order of types_ and must keep it, because their selection index
  // is stored directly as the index into types_.
  for (uint32_t id : {kPrimary, kAlternate})
    if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(id)))
      for (const std::string& t : types_) box->addstring(t);
  checkdlgbutton(kUseAlternate, alternate ? qb::kChecked : qb::kUnchecked);
  current_ = rows.empty() ? -1 : 0;
  relist();
  show(current_);
  return true;
}

// With no valid row (-1 for an empty list) the three controls are disabled and their contents left
// alone.
void CRulePathMapDlg::show(int row) {
  const bool valid = row >= 0 && static_cast<size_t>(row) < rows.size();
  for (uint32_t id : {kPrimary, kAlternate, kAngle})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(valid);
  if (!valid) return;
  const RulePathMapRow& r = rows[static_cast<size_t>(row)];
  if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPrimary))) box->setcursel(r.primary);
  if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kAlternate))) box->setcursel(r.alternate);
  setdlgitemtext(kAngle, angletext(r.angle));
}

// Writes to rows[current_], not to the row the list highlights, so it must run before current_
// moves. The type choices are stored before the angle is checked and therefore stay even when it
// returns false; a box without a selection leaves the earlier index.
bool CRulePathMapDlg::store(bool strict) {
  if (current_ < 0 || static_cast<size_t>(current_) >= rows.size()) return true;
  RulePathMapRow& r = rows[static_cast<size_t>(current_)];
  if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPrimary)))
    if (box->getcursel() >= 0) r.primary = box->getcursel();
  if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kAlternate)))
    if (box->getcursel() >= 0) r.alternate = box->getcursel();
  float angle = 0.0f;
  // Both ends count: "0" and "90" are taken, "90.5" and an empty field are not.
  if (parsenumber(getdlgitemtext(kAngle), &angle) && angle >= 0.0f && angle <= 90.0f) {
    r.angle = angle;
    return true;
  }
  // When not strict, a bad angle is passed over silently and the row keeps its last good one.
  if (!strict) return true;
  tellbox(qb::mfgfront::text(kTextBadAngle));
  if (qb::desk::Window* w = getdlgitem(kAngle)) w->setfocus();
  return false;
}

intptr_t CRulePathMapDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    // The low word is the control and the high word its notification: 0x00010065 splits into
    // control 101 (kRows) and code 1.
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
    if (id == kRows && code == qb::kNotifyListSelChange) {
      auto* list = dynamic_cast<qb::desk::ListBox*>(getdlgitem(kRows));
      const int picked = list != nullptr ? list->getcursel() : -1;
      if (picked != current_) {
        // An angle left half typed stays with the row it was typed for.
        if (!store(true)) {
          // The list has already moved to the picked row, so the highlight is put back on the row
          // still being edited.
          if (list != nullptr) list->setcursel(current_);
          return 0;
        }
        current_ = picked;
        relist();
        show(current_);
      }
      return 0;
    }
    // A new type must show in the list line at once, hence relist. The angle field isn't
    // refreshed, so text half typed there survives.
    if ((id == kPrimary || id == kAlternate) && code == qb::kNotifyComboSelChange) {
      store(false);
      relist();
      return 0;
    }
  }
  return Dialog::windowproc(message, wparam, lparam);
}

void CRulePathMapDlg::onok() {
  // A bad angle keeps the dialog open; rows other than the current one were checked when the user
  // left them.
  if (!store(true)) return;
  alternate = isdlgbuttonchecked(kUseAlternate) == qb::kChecked;
  enddialog(qb::kAnswerOk);
}

void MakeRulePathLayer(CMfgView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  // The buffer holds the most rows the core may fill; a negative count is treated as too many
  // rules, zero as none.
  std::vector<zruletypedata> data(kMaxRuleMapRows);
  const int count = igetruletypedata(doc, kMaxRuleMapRows, data.data());
  clearmsg();
  if (count < 0) {
    tellbox(text(kTextTooManyRules));
    return;
  }
  if (count == 0) {
    tellbox(text(kTextNoRules));
    return;
  }
  data.resize(static_cast<size_t>(count));
  const std::vector<pathtype> types = pathtypesof(doc);
  if (types.empty()) {
    tellbox(text(kTextNoPathTypes));
    return;
  }

  CMfgFrontParts* parts = MfgFrontParts(view);
  std::vector<std::string> shown;
  // shown keeps the order and length of types, so an index chosen in the dialog also finds the
  // document's own name.
  for (const pathtype& t : types) shown.push_back(qb::toutf8(t.name));
  std::vector<RulePathMapRow> rows;
  for (const zruletypedata& r : data) {
    RulePathMapRow row;
    row.rule = r;
    const std::string name = r.code == -1 ? qb::toutf8(r.name) : GetRuleTypeName(doc, zview, r.code);
    clearmsg();
    // A rule without a name is shown by its code: code 5 with pointage 2 reads "5 (2)".
    row.label = (name.empty() ? std::to_string(r.code) : name) + " (" + std::to_string(r.pointage) + ")";
    row.primary = row.alternate = defaulttype(types, r);
    if (const RulePathChoice* last = lastchoice(parts, r)) {
      // Each side is looked up separately: a remembered type the document no longer has falls back
      // to the default for that side alone, while the remembered angle is still used.
      const int p = indexofname(types, last->primary), a = indexofname(types, last->alternate);
      if (p >= 0) row.primary = p;
      if (a >= 0) row.alternate = a;
      row.angle = last->angle;
    }
    rows.push_back(row);
  }
  CRulePathMapDlg dialog(shown, rows, parts != nullptr ? parts->rulepathalternate : true);
  // Up to here neither the layout's parameters nor the remembered choices have been changed, so
  // cancelling leaves them as they were.
  if (dialog.DoModal() != qb::kAnswerOk) return;

  // Entry k of the map belongs to data[k]; the core gets both arrays, so rows must not be
  // reordered or dropped.
  std::vector<zrulemapentry> map(dialog.rows.size());
  for (size_t k = 0; k < dialog.rows.size(); ++k) {
    const RulePathMapRow& r = dialog.rows[k];
    auto nameat = [&types](int k) -> const std::string& {
      return types[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(types.size()) - 1))].name;
    };
    const std::string& primary = nameat(r.primary);
    const std::string& alternate = nameat(r.alternate);
    zrulemapentry& e = map[k];
    copyname(e.primary, sizeof e.primary, primary);
    copyname(e.alternate, sizeof e.alternate, alternate);
    // The paths keep the thickness and subtype of the rules they are made of.
    e.primarypointage = e.alternatepointage = r.rule.pointage;
    e.primarysubtype = e.alternatesubtype = r.rule.subtype;
    e.cutmode = 0;
    e.switchangle = r.angle;
    e.cutlength = 0.0f;
    if (parts != nullptr) {
      RulePathChoice* last = lastchoice(parts, r.rule);
      if (last == nullptr) {
        parts->rulepathchoices.emplace_back();
        // Taken after emplace_back, which may move the vector's elements.
        last = &parts->rulepathchoices.back();
        last->code = r.rule.code;
        last->name = r.rule.code == -1 ? r.rule.name : "";
        last->pointage = r.rule.pointage;
        last->subtype = r.rule.subtype;
      }
      last->primary = primary;
      last->alternate = alternate;
      last->angle = r.angle;
    }
  }
  if (parts != nullptr) parts->rulepathalternate = dialog.alternate;
  // Called only after OK, because it may store the option values in the layout.
  const zrulepathparams params = pathparameters(doc);

  // The selection names the rules to add; it is let go first, since the
  // layer it may reach into is rebuilt.
  zselitemref* refs = nullptr;
  CViewSelection* sel = view->GetViewSelection();
  if (sel != nullptr && !sel->IsEmpty()) {
    // Copied before Clear empties the selection it comes from; with nothing selected, refs stays
    // null. The copy belongs to this function and is freed after the core call.
    copyselitemlist(sel->Record()->refs, &refs);
    sel->Clear(true);
  }
  CKMPlotHint hint(view);
  CGeometryMgr* g = view->GetGeometryMgr();
  if (g != nullptr) g->BeginUndo(&hint);
  imakerulepathlayer(doc, zview, dialog.alternate ? 1 : 0, count, data.data(), map.data(), static_cast<int>(map.size()),
                     &params, refs);
  // Read before clearmsg wipes it, and taken as exactly six characters without relying on a
  // terminator. EndUndo still follows on failure, so the undo step is closed either way.
  const std::string failed = msgok() ? std::string() : std::string(gwork->messagecode, 6);
  clearmsg();
  if (g != nullptr) g->EndUndo(&hint);
  clearmsg();
  if (refs != nullptr) idelselitemlst_impl(&refs);

  view->ShowLayoutOverlay(":RULEPATH");
  hint.GetHintRecord()->redrawall = 1;
  view->DocumentChanged(&hint);
  clearmsg();
  view->Invalidate(true);
  std::vector<int16_t> numbers(kMaxRulePathItems);
  const int made = igetrulepathitemnums(doc, numbers.data());
  clearmsg();
  if (!failed.empty()) {
    // The paths stored before the failure stay, and are told too.
    char why[kMsgTextSize + 1] = {};
    getinterrmsg(failed.c_str(), why);
    clearmsg();
    // If the lookup gives no text for the code, the bare code is shown.
    tellbox(qb::toutf8(why[0] != '\0' ? why : failed.c_str()));
  }
  view->SetFrameText(formatted(kTextPathsMade, std::to_string(made)), 1);
}
