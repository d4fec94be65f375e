/*
 * Turns edits of hatch properties into LOOPHATCH commands for the selected hatches, and changes
 * the type of selected construction lines. A manager handler copies the page's block, writes the
 * new value into the block and passes the old copy to send, which finds the edited fields by
 * comparing the two. Hatches that agree share one command; differing ones get a command each,
 * built from their own values plus the edit, inside one undo step. The hatch list that send relies
 * on is read again whenever SetProperties receives a block.
 */
#include "ui/props/hatchpage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QWidget>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/ruledefs.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/plotstyles.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Values up to 0.005 apart count as equal: 3.175 to 3.178 is no change, 3.175 to 3.185 is one.
bool differs(float a, float b) { return std::fabs(a - b) > 0.005f; }

// A whole number of at least low, as the text gives it.
bool wholenumber(const std::string& text, int low, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number, so "12a" fails at the a. The upper limit is the largest value
  // of the int16_t that a line type is stored in.
  if (end == text.c_str() || *end != '\0' || v < low || v > 32767) return false;
  *value = static_cast<int>(v);
  return true;
}

void copytext(char* out, size_t size, const std::string& text) {
  // The zeroed rest matters: ApplyHatchChanges compares names and paths over the full array, where
  // old bytes after the end would look like an edit. Copying at most size - 1 bytes keeps the
  // closing zero.
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

bool RuleTypeCodeByName(CKMView* view, const std::string& name, int* code, bool plaincodes) {
  // When false is returned, code is left as it was, so callers can keep their old value.
  if (view == nullptr || view->GetZDoc() == nullptr || name.empty()) return false;
  zdoc_tag* doc = view->GetZDoc();
  // The rule types used lately come first, then every one the design
  // defines, by the name it shows.
  if (auto* des = dynamic_cast<CDesDoc*>(view->GetDocument()))
    for (int recent : des->UsedRuleTypes())
      if (GetRuleTypeName(doc, view->GetZView(), recent) == name) {
        *code = recent;
        return true;
      }
  for (int c = 0; plaincodes && c <= 40; ++c)
    if (GetRuleTypeName(doc, view->GetZView(), c) == name) {
      *code = c;
      return true;
    }
  // A count that cannot be read becomes 0 and the search over the design's rules is skipped.
  float count = 0.0f;
  if (igetirealvar(doc, "TYPES.NTYPE", &count) == 0) count = 0.0f;
  clearmsg();
  for (int i = 1; i <= static_cast<int>(count); ++i) {
    zruletexts rule;
    igetruledata(doc, view->GetZView(), i, &rule);
    clearmsg();
    // Rule names come in the code page's bytes, while the searched name is UTF-8.
    if (qb::toutf8(rule.name) != name) continue;
    char variable[40];
    std::snprintf(variable, sizeof variable, "TYPES.TP%d.TCODE", i);
    // A rule without a stored code takes its position plus 40, so the third rule gets 43.
    float stored = 0.0f;
    *code = igetirealvar(doc, variable, &stored) != 0 ? static_cast<int>(stored) : i + 40;
    clearmsg();
    return true;
  }
  return false;
}

bool HatchValuesShared(const HatchSelProps& b) {
  // Steps through the flags as consecutive bytes. This needs every flag to be a uint8_t lying
  // between sameWidth and sameCustom, with no other member among them.
  const uint8_t* flag = &b.sameWidth;
  for (const uint8_t* end = &b.sameCustom; flag <= end; ++flag)
    if (*flag == 0) return false;
  return true;
}

void ApplyHatchChanges(const HatchSelProps& before, HatchSelProps* after, HatchSelProps* target) {
  // Only fields that differ between before and after reach the target. With width 2 before and 3
  // after, a target of width 5 and angle 30 becomes width 3 and keeps its angle 30. When target is
  // the block itself the values are already there, and the call just raises the flags of the
  // edited fields.
  HatchSelProps& a = *after;
  HatchSelProps& t = *target;
  auto number = [](float was, float now, float& into, uint8_t& shared) {
    if (!differs(was, now)) return;
    into = now;
    shared = 1;
  };
  auto whole = [](auto was, auto now, auto& into, uint8_t& shared) {
    if (was == now) return;
    into = now;
    shared = 1;
  };
  // The arrays come in by reference, so sizeof gives their full size and not that of a pointer.
  auto block = [](const auto& was, const auto& now, auto& into, uint8_t& shared) {
    if (std::memcmp(was, now, sizeof was) == 0) return;
    std::memcpy(into, now, sizeof into);
    shared = 1;
  };
  // The target's flags are its own; the block's say that all now agree.
  uint8_t ignored = 0;
  auto flag = [&](uint8_t& f) -> uint8_t& { return &t == &a ? f : ignored; };
  number(before.Width, a.Width, t.Width, flag(a.sameWidth));
  number(before.AngleLine, a.AngleLine, t.AngleLine, flag(a.sameAngleLine));
  number(before.AngleCross, a.AngleCross, t.AngleCross, flag(a.sameAngleCross));
  number(before.StrokeWidth, a.StrokeWidth, t.StrokeWidth, flag(a.sameStrokeWidth));
  whole(before.CrossHatch, a.CrossHatch, t.CrossHatch, flag(a.sameCrossHatch));
  whole(before.ShowOutline, a.ShowOutline, t.ShowOutline, flag(a.sameShowOutline));
  whole(before.HatchType, a.HatchType, t.HatchType, flag(a.sameHatchType));
  whole(before.LineType, a.LineType, t.LineType, flag(a.sameLineType));
  whole(before.Pointage, a.Pointage, t.Pointage, flag(a.samePointage));
  whole(before.SubType, a.SubType, t.SubType, flag(a.sameSubType));
  whole(before.StrokeJoin, a.StrokeJoin, t.StrokeJoin, flag(a.sameStrokeJoin));
  whole(before.StrokeCap, a.StrokeCap, t.StrokeCap, flag(a.sameStrokeCap));
  whole(before.NoHatch, a.NoHatch, t.NoHatch, flag(a.sameNoHatch));
  whole(before.BkOption, a.BkOption, t.BkOption, flag(a.sameBkOption));
  whole(before.Custom, a.Custom, t.Custom, flag(a.sameCustom));
  block(before.StrokeColor, a.StrokeColor, t.StrokeColor, flag(a.sameStrokeColor));
  block(before.FillColor, a.FillColor, t.FillColor, flag(a.sameFillColor));
  block(before.Name, a.Name, t.Name, flag(a.sameName));
  // The pattern flag covers the source, the file and the scale.
  whole(before.PatternOption, a.PatternOption, t.PatternOption, flag(a.samePatternOption));
  block(before.PatternFile, a.PatternFile, t.PatternFile, flag(a.samePatternOption));
  number(before.Scale, a.Scale, t.Scale, flag(a.samePatternOption));
  // Setting the block's own flags once the target is done.
  if (&t != &a) {
    // The inner call gets one object as both block and target, so it does not come back here. Only
    // the flag bytes are taken from the copy.
    HatchSelProps copy = a;
    ApplyHatchChanges(before, &copy, &copy);
    std::memcpy(&a.sameWidth, &copy.sameWidth, static_cast<size_t>(&a.sameCustom - &a.sameWidth) + 1);
  }
}

// ---------------------------------------------------------------- manager

void CHatchItemPropMgr::send(const HatchSelProps& before) {
  // The block already holds the new values here, and before holds the old ones. A field that is
  // equal in both is taken as not edited.
  if (hatchpage_ == nullptr) return;
  HatchSelProps& after = hatchpage_->Block();
  std::vector<zselhatch>& hatches = hatchpage_->Hatches();
  // The old flags decide: if the hatches disagreed in any field, one command with the block's
  // values would level out their other differences too.
  if (hatches.size() <= 1 || HatchValuesShared(before)) {
    ApplyHatchChanges(before, &after, &after);
    const std::string command = BuildLoopHatchCommand(after);
    // The stored values of the hatches follow only when the command went through, so they stay in
    // step with the design.
    if (!command.empty() && RunHatchCommand(command))
      for (zselhatch& h : hatches) ApplyHatchChanges(before, &after, &h.values);
    return;
  }
  std::vector<std::string> commands;
  std::vector<HatchSelProps> changed;
  // All commands are built before the first one runs. If one comes back empty, for example because
  // a pattern file is not found, the design has not been touched yet.
  for (zselhatch& h : hatches) {
    HatchSelProps own = h.values;
    ApplyHatchChanges(before, &after, &own);
    const std::string command = BuildLoopHatchCommand(own, h.reference);
    if (command.empty()) return;
    commands.push_back(command);
    changed.push_back(own);
  }
  // The list takes the new values only after every command has run. changed has one entry per
  // hatch in the same order, so the index k fits both.
  if (!RunHatchCommands(commands)) return;
  for (size_t k = 0; k < hatches.size(); ++k) hatches[k].values = changed[k];
}

// The copy must be taken before the field is written, since send sees an edit only as a difference
// between the two. A value equal to the block's sends nothing.
#define QB_HATCH_INT(method, fieldname)                     \
  void CHatchItemPropMgr::method(int value) {               \
    if (hatchpage_ == nullptr) return;                      \
    HatchSelProps& b = hatchpage_->Block();                 \
    if (b.fieldname == value) return;                       \
    const HatchSelProps before = b;                         \
    b.fieldname = static_cast<decltype(b.fieldname)>(value); \
    send(before);                                           \
  }
QB_HATCH_INT(OnPatternOptionChanged, PatternOption)
QB_HATCH_INT(OnBkOptionChanged, BkOption)
QB_HATCH_INT(OnHatchTypeChanged, HatchType)
QB_HATCH_INT(OnStrokeJoinChanged, StrokeJoin)
QB_HATCH_INT(OnStrokeCapChanged, StrokeCap)
QB_HATCH_INT(OnPointageChanged, Pointage)
QB_HATCH_INT(OnSubTypeChanged, SubType)
#undef QB_HATCH_INT

#define QB_HATCH_FLOAT(method, fieldname)     \
  void CHatchItemPropMgr::method(float value) { \
    if (hatchpage_ == nullptr) return;        \
    HatchSelProps& b = hatchpage_->Block();   \
    if (!differs(b.fieldname, value)) return; \
    const HatchSelProps before = b;           \
    b.fieldname = value;                      \
    send(before);                             \
  }
QB_HATCH_FLOAT(OnWidthChanged, Width)
QB_HATCH_FLOAT(OnAngleLineChanged, AngleLine)
QB_HATCH_FLOAT(OnAngleCrossChanged, AngleCross)
QB_HATCH_FLOAT(OnScaleChanged, Scale)
#undef QB_HATCH_FLOAT

void CHatchItemPropMgr::OnNoHatchChanged(int solid) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  if (b.NoHatch == solid) return;
  const HatchSelProps before = b;
  b.NoHatch = static_cast<uint8_t>(solid);
  // Lines again need a spacing.
  if (solid == 0 && b.Width < 0.005f) {
    // The old copy was taken before this, so send sees the spacing as an edit as well and passes
    // it to every hatch. A width of 0 becomes 3.175, a width of 1 stays. The control is set too,
    // to show the same number.
    b.Width = 3.175f;
    if (hatchpage_->Control().exists()) hatchpage_->Control().SetWidth(b.Width);
  }
  send(before);
}

void CHatchItemPropMgr::OnNameChanged(const std::string& text) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  const std::string bytes = qb::fromutf8(text);
  // Compared in the code page's bytes, as the block stores them. strnlen stops at the array's end
  // should there be no closing zero.
  if (bytes == std::string(b.Name, strnlen(b.Name, sizeof b.Name))) return;
  const HatchSelProps before = b;
  copytext(b.Name, sizeof b.Name, bytes);
  send(before);
}

void CHatchItemPropMgr::OnPatternFileChanged(const std::string& path) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  const std::string bytes = qb::fromutf8(path);
  if (bytes == std::string(b.PatternFile, strnlen(b.PatternFile, sizeof b.PatternFile))) return;
  const HatchSelProps before = b;
  copytext(b.PatternFile, sizeof b.PatternFile, bytes);
  send(before);
}

void CHatchItemPropMgr::OnStrokeColorChanged(int c, int m, int y, int k) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  // The values are laid out like the block's colour, so that comparing and copying can work on all
  // four at once.
  const int32_t v[4] = {c, m, y, k};
  if (std::memcmp(v, b.StrokeColor, sizeof v) == 0) return;
  const HatchSelProps before = b;
  std::memcpy(b.StrokeColor, v, sizeof v);
  send(before);
}

void CHatchItemPropMgr::OnFillColorChanged(int c, int m, int y, int k) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  const int32_t v[4] = {c, m, y, k};
  if (std::memcmp(v, b.FillColor, sizeof v) == 0) return;
  const HatchSelProps before = b;
  std::memcpy(b.FillColor, v, sizeof v);
  send(before);
}

void CHatchItemPropMgr::OnLineTypeChanged(const std::string& linetype) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  int code = b.LineType;
  // A name the design does not know keeps the stored type.
  if (!wholenumber(linetype, 0, &code) && !RuleTypeCodeByName(view_, linetype, &code)) return;
  if (code == b.LineType) return;
  const HatchSelProps before = b;
  b.LineType = static_cast<int16_t>(code);
  send(before);
}

void CHatchItemPropMgr::OnStrokeWidthChanged(float points) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  // A point is 25.4 / 72 mm, so 10 points become about 3.53 mm. The comparison is made in
  // millimetres: steps below about 0.014 points count as no change.
  const float millimetres = points * 0.35277778f;
  if (!differs(b.StrokeWidth, millimetres)) return;
  const HatchSelProps before = b;
  b.StrokeWidth = millimetres;
  send(before);
}

void CHatchItemPropMgr::OnCrossHatchChanged(int value) {
  if (hatchpage_ == nullptr) return;
  HatchSelProps& b = hatchpage_->Block();
  const HatchSelProps before = b;
  if (value != 0) {
    b.CrossHatch = 1;
    // Crossing lines at their own angle would be no cross.
    if (std::fabs(b.AngleCross - b.AngleLine) <= 0.005f) {
      // A line angle of 45 gives a cross angle of 135; 120 gives 210, which is brought back to 30.
      // A cross angle that already differs from the line angle is kept.
      b.AngleCross = b.AngleLine + 90.0f;
      if (b.AngleCross > 180.0f) b.AngleCross -= 180.0f;
    }
  } else {
    b.CrossHatch = 0;
  }
  HatchSelProps from = before;
  // Hatches that differ from the block all take the new setting.
  if (from.CrossHatch == b.CrossHatch) from.CrossHatch = b.CrossHatch != 0 ? 0 : 1;
  if (hatchpage_->Control().exists()) hatchpage_->Control().SetAngleCross(b.AngleCross);
  send(from);
}

void CHatchItemPropMgr::OnOutlineOffChanged(int off) {
  if (hatchpage_ == nullptr) return;
  const HatchSelProps before = hatchpage_->Block();
  // The control reports the outline being off, the block stores it being shown, hence the
  // reversal.
  hatchpage_->Block().ShowOutline = off == 0 ? 1 : 0;
  // A change of every hatch even when the value looks the same: some may
  // differ from the block.
  if (before.ShowOutline == hatchpage_->Block().ShowOutline) {
    HatchSelProps forced = before;
    // The flipped old value makes ApplyHatchChanges see an edit, as for the cross-hatch.
    forced.ShowOutline = forced.ShowOutline != 0 ? 0 : 1;
    send(forced);
    return;
  }
  send(before);
}

void CHatchItemPropMgr::OnCustomChanged(int value) {
  if (hatchpage_ == nullptr) return;
  // Stored without a command: the choice between catalogue and custom has no part in the LOOPHATCH
  // text.
  hatchpage_->Block().Custom = static_cast<uint8_t>(value);
}

void CHatchItemPropMgr::OnUpdateDefaults(HatchProps* record, HatchProps* other) {
  (void)other;
  if (record == nullptr) return;
  if (CCadApp* app = GetCadApp()) app->TransferHatchDefaults(record, 0, view_);
}

float CHatchItemPropMgr::EvalExpression(const std::string& text, int* error) {
  // Without a view there is no design to evaluate against, so the base class answers.
  if (view_ == nullptr) return CHatchPropMgr::EvalExpression(text, error);
  int failed = 0;
  const float v = view_->EvaluateReal(text, &failed);
  if (error != nullptr) *error = failed;
  return v;
}

std::string CHatchItemPropMgr::GetSpecialRuleName(int code) {
  if (view_ == nullptr) return CHatchPropMgr::GetSpecialRuleName(code);
  return GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), code);
}

void CHatchItemPropMgr::OnCatalogEntryChosen(const HatchProps* record) {
  if (hatchpage_ == nullptr || record == nullptr) return;
  HatchProps entry = *record;
  int code = 0;
  const std::string typed(entry.ltype, strnlen(entry.ltype, sizeof entry.ltype));
  // A rule name is replaced by its code in digits, so the entry can be compared with the block's
  // numeric type. A text of -1 passes as a number here and is left alone; an unknown name stays as
  // it is.
  if (!wholenumber(typed, -1, &code) && RuleTypeCodeByName(view_, qb::toutf8(typed), &code))
    std::snprintf(entry.ltype, sizeof entry.ltype, "%d", code);
  // The core says whether the entry is the hatch the page shows already.
  HatchProps current = entry;
  SelPropsToHatchProps(&hatchpage_->Block(), &current);
  const int same = isamehatchpropdefaults(&current, &entry, 0);
  clearmsg();
  if (same == 1) return;
  // Starting from the block keeps whatever the entry does not set. The whole choice then goes
  // through send once and is undone in one step.
  HatchSelProps chosen = hatchpage_->Block();
  HatchPropsToSelProps(&entry, &chosen);
  HatchSelProps& b = hatchpage_->Block();
  const HatchSelProps before = b;
  b = chosen;
  send(before);
}

std::string CHatchItemPropMgr::GetSelectionText() {
  if (view_ == nullptr) return std::string();
  std::string text;
  if (view_->GetViewSelection()->GetText(&text) != 0) return std::string();
  return text;
}

std::string CHatchItemPropMgr::BuildLoopHatchCommand(const HatchSelProps& b) {
  return BuildLoopHatchCommand(b, std::string());
}

std::string CHatchItemPropMgr::BuildLoopHatchCommand(const HatchSelProps& b, const std::string& reference) {
  // An empty result means that no command can be given, and callers run nothing then. An empty
  // reference stands for the whole selection.
  const std::string file(b.PatternFile, strnlen(b.PatternFile, sizeof b.PatternFile));
  if (b.PatternOption == 1) {
    bool found = false;
    // A name with a path sign is looked up in the file system, a bare one through iwspaceexists.
    // An empty name counts as not found.
    if (file.find_first_of("/\\:") != std::string::npos) {
      std::error_code ec;
      found = std::filesystem::exists(qb::toutf8(file), ec);
    } else if (!file.empty()) {
      char path[1024] = {};
      found = iwspaceexists(file.c_str(), path) != 0;
      clearmsg();
    }
    if (!found) {
      std::string message = res(21800);
      const size_t at = message.find("%1");
      if (at != std::string::npos) message.replace(at, 2, qb::toutf8(file));
      ShowAppMessageBox(message, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
      return std::string();
    }
  }
  if (view_ == nullptr || view_->GetViewSelection()->IsEmpty()) return std::string();
  const std::string selection = reference.empty() ? GetSelectionText() : reference;
  if (selection.empty()) return std::string();
  // Lengths in the block are divided by the view's unit scale: at 25.4 a width of 3.175 goes out
  // as 0.125. A scale of zero or less falls back to 1, which also keeps the division valid. The
  // pattern's Scale is a factor and is not divided.
  const float unit = view_->GetUnitScale() > 0.0f ? view_->GetUnitScale() : 1.0f;
  std::string out = "LOOPHATCH " + selection + " UPDATE ";
  // A hatch without lines gets no spacing and no angles, even if CrossHatch is still set.
  if (b.NoHatch == 0) {
    out += " WIDTH " + FormatLengthForUnits(b.Width / unit, -1) + "  AT " + FormatValue(b.AngleLine, 'D', 2);
    if (b.CrossHatch == 1) out += " FINISH " + FormatValue(b.AngleCross, 'D', 2);
  }
  out += " SCALE " + FormatLengthForUnits(b.Scale, -1);
  if (b.ShowOutline == 0) out += " OFF";
  char part[200];
  if (b.BkOption == 1) {
    std::snprintf(part, sizeof part, " FCMYK %d %d %d %d ", b.FillColor[0], b.FillColor[1], b.FillColor[2],
                  b.FillColor[3]);
    out += part;
  }
  if (b.PatternOption == 1) out += " INCLUDE '" + qb::toutf8(file) + "' ";
  const std::string name(b.Name, strnlen(b.Name, sizeof b.Name));
  if (!name.empty()) out += " DESC '" + qb::toutf8(name) + "' ";
  if (b.HatchType != 0) {
    // Join and cap share one number: join 2 with cap 1 gives 2 + 3 + 1 = 6. Joins from 0 to 2 keep
    // each pair's number distinct.
    std::snprintf(part, sizeof part, " STROKE %d SWIDTH %6.4f CMYK %d %d %d %d", b.StrokeJoin + 3 * b.StrokeCap + 1,
                  b.StrokeWidth / unit, b.StrokeColor[0], b.StrokeColor[1], b.StrokeColor[2], b.StrokeColor[3]);
  } else if (b.SubType >= 1) {
    std::snprintf(part, sizeof part, " TYPE %d POI %d SUBTYPE %d", b.LineType, b.Pointage, b.SubType);
  } else {
    std::snprintf(part, sizeof part, " TYPE %d POI %d", b.LineType, b.Pointage);
  }
  out += part;
  return out;
}

bool CHatchItemPropMgr::RunHatchCommand(const std::string& command) {
  return RunHatchCommands({command});
}

bool CHatchItemPropMgr::RunHatchCommands(const std::vector<std::string>& commands) {
  if (view_ == nullptr || commands.empty()) return false;
  CGeometryMgr* g = view_->GetGeometryMgr();
  if (g == nullptr) return false;
  CCadApp* app = GetCadApp();
  if (app != nullptr) app->BeginWaitCursor();
  CKMPlotHint hint(view_);
  // Everything up to EndUndo forms one undo step, however many hatches are edited. Nothing may
  // return in between, or the step and the wait cursor would stay open.
  g->BeginUndo(&hint);
  bool ok = true;
  for (const std::string& command : commands)
    if (ok) ok = g->LogCommandChecked(&hint, command);
  // Counted once per call, not per command, and only if all of them ran.
  if (ok && hatchpage_ != nullptr && hatchpage_->Sheet() != nullptr) ++hatchpage_->Sheet()->changeCount;
  g->EndUndo(&hint);
  if (app != nullptr) app->EndWaitCursor();
  return ok;
}

// ---------------------------------------------------------------- page

CHatchPage::CHatchPage(CGuiPropSheet* sheet) : CGuiPropPage(264, sheet) {}

float CHatchPage::UnitFactor() const {
  CKMView* view = OwnerView();
  // The same fallback to 1 as in BuildLoopHatchCommand, so the control and the command work with
  // the same factor.
  return view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
}

bool CHatchPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // The exists checks keep a second call from creating the message and the control again.
  if (!message_.exists()) {
    if (QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, res(24456), widget()))
      if (message_.attach(w, this, 0xFFFF)) message_.movewindow(100, 100, 200, 100);
  }
  if (!control_.exists()) {
    control_.ShowUpdateDefaults(true);
    control_.ShowPreview(false);
    control_.ShowCatalogChoice(true);
    control_.CreateIn(this);
  }
  if (OwnerView() != nullptr) control_.ShowAreaOptions(false);
  control_.showwindow(qb::kShowNormal);
  manager_.Set(OwnerView(), this);
  control_.manager = &manager_;
  control_.checkPatternExists = true;
  control_.BindValueEdits(OwnerView());
  // Null shows the block as it stands, including one handed over before the window existed.
  SetProperties(nullptr);
  return true;
}

void CHatchPage::readhatches() {
  hatches_.clear();
  CKMView* view = OwnerView();
  if (view == nullptr || view->GetViewSelection()->IsEmpty()) return;
  const zselitemref* refs = view->GetViewSelection()->Record()->refs;
  // The first call has no buffer and only gives the count; the second fills the list sized by it.
  // No hatches leave the list empty, and send then uses its single command.
  const int count = igetselectedhatches(view->GetZDoc(), view->GetZView(), refs, nullptr, 0);
  clearmsg();
  if (count <= 0) return;
  hatches_.resize(static_cast<size_t>(count));
  igetselectedhatches(view->GetZDoc(), view->GetZView(), refs, hatches_.data(), count);
  clearmsg();
}

void CHatchPage::SetProperties(const HatchSelProps* block) {
  if (block != nullptr) {
    block_ = *block;
    readhatches();
  }
  // Without a window the block and the hatches are still kept, and oninitdialog shows them later.
  if (!exists()) return;
  manager_.Set(OwnerView(), this);
  control_.unitFactor = UnitFactor();
  control_.manager = &manager_;
  if (qb::desk::Window* options = control_.getdlgitem(1199)) options->enablewindow(false);
  control_.showwindow(qb::kShowNormal);
  control_.ShowSelectionProps(block_);
}

void CHatchPage::OnSetActive() {
  KeepRightOfMargin();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
}

// ---------------------------------------------------------------- construction lines

bool ReadSelectedConlineType(CKMView* view, bool* same, int* type) {
  *same = false;
  if (view == nullptr || view->GetViewSelection()->IsEmpty()) return false;
  zitem* items = nullptr;
  igetselitemswith(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(), 1, &items);
  clearmsg();
  bool found = false;
  for (zitem* it = items; it != nullptr; it = it->next) {
    // Other kinds of item are passed over. The first construction line sets the type and later
    // ones can only clear same: types 2, 2, 4 give type 2 and same false. With no construction
    // line type is left unset.
    if (it->type != ITEM_CONLINE) continue;
    const int t = static_cast<const zitemhdr*>(it)->typecode;
    if (!found) {
      *type = t;
      *same = true;
      found = true;
    } else if (t != *type) {
      *same = false;
    }
  }
  // The list belongs to this function and is freed from its head, which is why the loop walks with
  // a pointer of its own.
  if (items != nullptr) idelitemlist(&items);
  return found;
}

bool CConlinePage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(5521))) {
    list->resetcontent();
    for (uint32_t id : {32032u, 32033u, 32034u}) {
      const std::string text = res(id);
      if (text.empty()) continue;
      const int row = list->addstring(text);
      // The type code is the string id less 32000, so 32033 gives 33. It is kept with the row
      // because a skipped empty text shifts the rows after it.
      list->setitemdata(row, id - 32000);
    }
  }
  SetProperties(nullptr, nullptr);
  return true;
}

void CConlinePage::SetProperties(const bool* same, const int* type) {
  // A null argument keeps the value stored before.
  if (same != nullptr) same_ = *same;
  if (type != nullptr) type_ = *type;
  auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(5521));
  if (!exists() || list == nullptr) return;
  // Row -1 shows no choice, used for mixed types and for a type that is not in the list.
  int row = -1;
  if (same_)
    for (int i = 0; i < list->getcount() && row < 0; ++i)
      if (static_cast<int>(list->getitemdata(i)) == type_) row = i;
  list->setcursel(row);
}

bool CConlinePage::OnTypeChanged() {
  auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(5521));
  const int row = list != nullptr ? list->getcursel() : -1;
  if (row < 0) return false;
  const int type = static_cast<int>(list->getitemdata(row));
  // With mixed types, picking the first line's type is still a change for the others, so same_ is
  // tested too.
  if (same_ && type == type_) return false;
  CKMView* view = OwnerView();
  if (view == nullptr || view->GetViewSelection()->IsEmpty() || type < 0) return false;
  std::string selection;
  if (view->GetViewSelection()->GetText(&selection) != 0 || selection.empty()) return false;
  char command[64];
  std::snprintf(command, sizeof command, " level 0 to type %d", type);
  // The view's undoable runner stops at a refused command and says why.
  if (!view->ExecuteLogged("change " + selection + command, true, false)) return false;
  if (sheet_ != nullptr) ++sheet_->changeCount;
  // Updated only after the command has run; all selected lines now have this type.
  type_ = type;
  same_ = true;
  return true;
}

bool CConlinePage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  // The low 16 bits carry the control's id, the high ones the notification. The message counts as
  // handled even when OnTypeChanged changes nothing.
  if (id == 5521 && code == qb::kNotifyComboSelChange) return OnTypeChanged(), true;
  return CGuiPropPage::oncommand(wparam, lparam);
}

void CConlinePage::OnSetActive() {
  KeepRightOfMargin();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
}
