/*
 * Turns a change asked for by the user interface into command lines for the core and surrounds
 * them with the undo bracket, the checks and the view updates. Two roads lead to the core:
 * RunCommandIn, which answers true on success, and RunHintedCommand, which answers true on failure
 * and collects redraw news in a hint. The compound operations create one hint, pass it through
 * BeginUndo, the logged command, the tool notice and AfterCommand, and EndUndo hands it to the
 * document and empties it. The observer hears a command before it runs, on both roads.
 */
#include "app/geommgr.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/plothint.h"
#include "core/func/unitconvert.h"
#include "core/lang/message.h"
#include "core/cmds/layers.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "iface/exprtexts.h"
#include "iface/designvars.h"
#include "iface/frame.h"
#include "iface/references.h"
#include "app/kmdoc.h"
#include "korvid/context.h"
#include "iface/records.h"
#include "iface/stdmenus.h"
#include "iface/undo.h"
#include "platform/base/winstyles.h"
#include "iface/runcommand.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "app/viewselection.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/evaluation.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Wraps in single quotes and doubles the quotes inside; empty stays empty.
std::string quotetext(const std::string& text) {
  if (text.empty()) return text;
  std::string out = "'";
  for (char c : text) {
    out += c;
    // The quote itself is already appended, so one more doubles it: TEXT 'A' becomes 'TEXT ''A''',
    // which the core can read back as one argument.
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void observe(const std::string& text) {
  // An empty function must not be called, as that would throw; with no observer installed nothing
  // happens.
  if (auto& f = CGeometryMgr::CommandObserver()) f(text);
}

}  // namespace

// Returned by reference, so assigning to the result installs or removes the hook for all managers
// at once. The function-local static exists from the first call on, whatever the order in which
// other globals are set up.
std::function<void(const std::string&)>& CGeometryMgr::CommandObserver() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

bool CGeometryMgr::RunCommandIn(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  // Told before the run, so a command that then fails is on record as well.
  observe(text);
  return RunCommandLine(doc, view, text, failed);
}

bool CGeometryMgr::RunCommand(const std::string& text, int* failed) {
  // Needs an owner: unlike the selection and reference methods, the basic steps do not test owner_
  // for null.
  return RunCommandIn(owner_->GetZDoc(), owner_->GetZView(), text, failed);
}

void CGeometryMgr::ReportFailure(const std::string& text, const char* code) {
  ShowCommandError(text, owner_->GetMessageHandler(true), code);
}

namespace {

// Whether the section node lies in an overlay's section (":O<n>") of the
// document's tree.
bool inoverlay(const zitemtree* node) {
  // Climbs towards the root and keeps the last node with a header, which is the outermost section
  // around the node. The loop stops at the node without a parent, so the root itself is not
  // considered and a root node gives false.
  const zitemtree* top = nullptr;
  for (const zitemtree* n = node; n != nullptr && n->parent != nullptr; n = n->parent)
    if (n->header != nullptr) top = n;
  int layer = -1;
  return top != nullptr && layernumfromname(top->header->name, &layer) && layer > 0;
}

}  // namespace

// The working environment as a copy, with the view's item numbering. numberingon is narrowed to
// int16_t here and cast back to the view's own type on restoring.
struct CKeepDesignWorkingSection::Saved {
  zenviron env;
  uint16_t curitem;
  int16_t itemstep;
  int16_t numberingon;
};

CKeepDesignWorkingSection::CKeepDesignWorkingSection(zview_tag* view) {
  // Leaving view_ null disarms the guard. That happens without a view or a working section, and
  // also when the view already works in an overlay, since there the layer's section is where it
  // should stay.
  if (view == nullptr || view->workenv.node == nullptr || inoverlay(view->workenv.node)) return;
  view_ = view;
  saved_ = new Saved{view->workenv, view->curitem, view->itemstep, static_cast<int16_t>(view->numberingon)};
}

CKeepDesignWorkingSection::~CKeepDesignWorkingSection() {
  // All three must hold: the guard is armed, the working section is another one now, and that one
  // lies in an overlay. A command that moved the view to another section of the design itself
  // keeps its effect. The view must outlive the guard.
  if (view_ != nullptr && view_->workenv.node != saved_->env.node && inoverlay(view_->workenv.node)) {
    view_->workenv = saved_->env;
    // The numbering the command left counts the layer's section: in the
    // design's own section that number may be taken (the layer's section
    // itself has the next top-level one).
    view_->curitem = saved_->curitem;
    view_->itemstep = saved_->itemstep;
    view_->numberingon = static_cast<decltype(view_->numberingon)>(saved_->numberingon);
  }
  delete saved_;
}

bool CGeometryMgr::RunHintedCommand(CKMPlotHint* hint, const std::string& text, int* failed) {
  observe(text);
  const std::string bytes = qb::fromutf8(text);
  bool bad = false;
  // Measured after the conversion to the code page, because that is what the core receives: 4095
  // bytes still run, 4096 are refused.
  if (bytes.size() > kMaxCommandLine) {
    // Never cut: a cut command would run as another one.
    clearmsg();
    // The code stays pending when the caller passed failed, so that a later ReportFailure without
    // a code, as in LogCommandChecked, can still show it.
    setmsg("UITLNG");
    if (failed != nullptr) *failed = 1;
    else ReportFailure(text.substr(0, 60) + "...", "UITLNG");
    return true;
  } else {
    // The guard ends with this block: the working section is put back right after the command,
    // before a failure is reported or the caller goes on. It is made only for commands with
    // ITEMREF, the ones that place an item by reference.
    std::unique_ptr<CKeepDesignWorkingSection> keep;
    if (bytes.find("ITEMREF") != std::string::npos) keep = std::make_unique<CKeepDesignWorkingSection>(owner_->GetZView());
    bad = iruncommand(owner_->GetZDoc(), owner_->GetZView(), hint != nullptr ? hint->GetHintRecord() : nullptr,
                      bytes.c_str()) == 0;
  }
  if (failed != nullptr) *failed = bad ? 1 : 0;
  else if (bad) ReportFailure(text);
  return bad;
}

void CGeometryMgr::BeginUndo(CKMPlotHint* hint) {
  zdoc_tag* doc = owner_->GetZDoc();
  // Compared with the head of the undo list after the command: a different pointer is the sign
  // that beginundo really made a new step.
  const zundostep* newest = doc != nullptr ? doc->undo.undolist : nullptr;
  RunHintedCommand(hint, "beginundo");
  // A new step keeps what was selected, to be selected again after its
  // undo; a bracket already open (or undo switched off) opened none.
  CViewSelection* selection = owner_->GetViewSelection();
  if (doc == nullptr || doc->undo.undolist == newest || selection->IsEmpty()) return;
  for (const std::string& text : selection->GetTexts()) isetUndoSelection1(doc, text.c_str());
}

void CGeometryMgr::EndUndo(CKMPlotHint* hint) {
  // The bracket is closed before the document spreads the change, and the hint is emptied last, so
  // that using it again does not repeat what was already passed on.
  RunHintedCommand(hint, "endundo");
  owner_->DocumentChanged(hint);
  if (hint != nullptr) hint->ClearHints();
}

void CGeometryMgr::CheckVariableTypes(const std::string& text) {
  const std::string bytes = qb::fromutf8(text);
  // A command that would not fit the fixed buffers with its closing zero is left unchecked here;
  // ConvertUnits applies the same limit and leaves it as it is.
  if (bytes.empty() || bytes.size() >= kUnitTextSize) return;
  char name[kUnitTextSize] = {};
  // A positive answer means that a variable in the command is used against its declared type, with
  // its name in the buffer. Use 2 corresponds to declared type 0, other uses to type 1: for use 2
  // and declared type 1 the question shows string 22250 as the use and 22251 as the type, and a
  // yes declares the variable as type 0.
  const int use = icheckvartypesincmd(owner_->GetZDoc(), owner_->GetZView(), bytes.c_str(), name);
  if (use <= 0) return;
  const int declared = igetvqvartype2(owner_->GetZDoc(), name);
  if (declared < 0 || declared >= 3) return;
  // The question needs both parametric variables and a handler of this class. In other cases the
  // code below declares the new type without asking.
  if (owner_->HasParametricVariables() && dynamic_cast<CMfcMessageHandler*>(owner_->GetMessageHandler(true))) {
    const std::string usetext = str(use == 2 ? 22250 : 22251);
    const std::string typetext = str(declared == 0 ? 22250 : declared == 1 ? 22251 : 22258);
    char question[2048];
    // The resource text is itself the format, so it must expect three strings in this order: the
    // name, the use, the declared type.
    std::snprintf(question, sizeof question, str(22249).c_str(), qb::toutf8(name).c_str(), usetext.c_str(),
                  typetext.c_str());
    if (ShowAppMessageBox(question, qb::kBoxYesNo | qb::kBoxIconQuestion, qb::kNoWindow) != qb::kAnswerYes) return;
  }
  // The variable's menu and place from its name.
  zdoc_tag* doc = owner_->GetZDoc();
  const int menus = inumbervqmenus(doc);
  // Menus and variables count from 1. The type is set by menu and place, hence the search; the
  // first equal name ends it, and a name found nowhere changes nothing.
  for (int m = 1; m <= menus; ++m) {
    const int vars = inumbervqvars(doc, 0, m);
    for (int i = 1; i <= vars; ++i) {
      char found[kUnitTextSize] = {};
      if (igetvqvarname(doc, m, i, found) != 0 && std::strcmp(found, name) == 0) {
        isetvqvartype(doc, m, i, use == 2 ? 0 : 1);
        return;
      }
    }
  }
}

std::string CGeometryMgr::ConvertUnits(const std::string& text) {
  if (text.empty()) return text;
  std::string bytes = qb::fromutf8(text);
  if (bytes.size() >= kUnitTextSize) return text;  // refused later, never cut
  char command[kUnitTextSize] = {};
  char first[kUnitTextSize] = {};
  char second[kUnitTextSize] = {};
  // The buffer was zeroed and the length is below its size, so the copy ends in a zero without one
  // being written.
  std::memcpy(command, bytes.data(), bytes.size());
  zdoc_tag* doc = owner_->GetZDoc();
  // Direction 1 is for a scale above 1 by more than the tolerance: 25.4 gives 1, while 1.0, 0.5 or
  // a missing document give 0.
  const int direction = doc != nullptr && doc->unitscale - 1.0f > 0.005f ? 1 : 0;
  const int r = ifixunitscmd(doc, owner_->GetZView(), direction, command, first, second);
  // Answers 0 and 1 both leave a usable command in the buffer. From 2 to 5 the user is warned, and
  // with these as with unknown answers the text comes back unconverted.
  if (r == 0 || r == 1) return qb::toutf8(command);
  std::string warning;
  switch (r) {
    case 2:
      warning = str(22208);
      if (first[0] != '\0') warning += " \"" + qb::toutf8(first) + "\"";
      if (second[0] != '\0') warning += " , \"" + qb::toutf8(second) + "\"";
      break;
    case 3: warning = str(22209); break;
    case 4: warning = str(22210); break;
    case 5: warning = str(22211) + " \"" + text + "\""; break;
    default: break;
  }
  if (!warning.empty()) owner_->GetMessageHandler(true)->ShowMessage(warning, kMessageWarning, qb::kNoWindow);
  return text;
}

bool CGeometryMgr::LogCommand(CKMPlotHint* hint, const std::string& text, int* failed) {
  CheckVariableTypes(text);
  const std::string converted = ConvertUnits(text);
  // Quoted last, after the conversion, so that the conversion reads the command as it was written
  // and not with doubled quotes.
  return RunHintedCommand(hint, "loggeom " + quotetext(converted), failed);
}

bool CGeometryMgr::LogCommandChecked(CKMPlotHint* hint, const std::string& text) {
  CheckVariableTypes(text);
  // The report shows the command as it ran, its units converted.
  const std::string logged = "loggeom " + quotetext(ConvertUnits(text));
  // Asking for the flag keeps RunHintedCommand from showing its own report, so the failure is
  // shown once. The answer is true on success, the reverse of LogCommand.
  int failed = 0;
  RunHintedCommand(hint, logged, &failed);
  if (failed == 0) return true;
  ReportFailure(logged);
  return false;
}

void CGeometryMgr::LogCursorPosition(CKMPlotHint* hint) {
  const CCoord p = owner_->GetCursorPoint();
  const float unit = owner_->GetUnitScale();
  char text[128];
  // World coordinates divided by the unit scale: a cursor at 50.8, 25.4 with a scale of 25.4 gives
  // move to 2.000000 1.000000.
  std::snprintf(text, sizeof text, "move to %f %f", p.x / unit, p.y / unit);
  LogCommand(hint, text);
}

void CGeometryMgr::ToolNotice(CKMPlotHint* hint) { owner_->ToolCommandDone(hint); }

void CGeometryMgr::PaletteStep(CKMPlotHint* hint) {
  if (hint != nullptr && hint->palettechanged) owner_->RebuildPalette(0);
}

int CGeometryMgr::Execute(const std::string& text, bool removeextends, bool recolor, int* failed, bool asundounit) {
  CKMPlotHint hint(owner_);
  // Without asundounit there is no bracket, no cursor position and no call of DocumentChanged: the
  // hint goes no further than AfterCommand. With it, the step is closed even when the command
  // failed.
  if (asundounit) {
    BeginUndo(&hint);
    LogCursorPosition(&hint);
  }
  const int bad = LogCommand(&hint, text, failed) ? 1 : 0;
  if (recolor) RunCommand("recolor");
  if (removeextends) DeleteExtendItems(&hint);
  else ToolNotice(&hint);
  PaletteStep(&hint);
  AfterCommand(&hint);
  if (asundounit) EndUndo(&hint);
  return bad;
}

void CGeometryMgr::ExecuteAndUpdate(const std::string& text) {
  CKMPlotHint hint(owner_);
  // Runs the text as it stands, without loggeom, type check or unit conversion. As no EndUndo
  // follows, the hint is passed to the views and emptied here.
  RunHintedCommand(&hint, text);
  RunCommand("recolor");
  ToolNotice(&hint);
  PaletteStep(&hint);
  AfterCommand(&hint);
  owner_->UpdateAllViews(&hint);
  hint.ClearHints();
}

void CGeometryMgr::DeleteExtendItems(CKMPlotHint* hint) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  idel_extend_items(owner_->GetZDoc(), owner_->GetZView(), hint != nullptr ? hint->GetHintRecord() : nullptr);
}

void CGeometryMgr::ExecuteSelectionCommand(const std::string& text, bool removeextends, bool keep) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  CViewSelection* selection = owner_->GetViewSelection();
  CKMPlotHint hint(owner_);
  // The marks of what the command changes go before it runs.
  ideleteSelectedExtends(owner_->GetZDoc(), owner_->GetZView(), selection->Record(), hint.GetHintRecord());
  // Kept as text, not as pointers to items, so that the selection can be looked up afresh after
  // the command has changed the design.
  std::string kept;
  selection->GetText(&kept);
  // The selection must still be in place here, because BeginUndo stores its texts with the new
  // step.
  BeginUndo(&hint);
  LogCommand(&hint, text);
  if (removeextends) DeleteExtendItems(&hint);
  else ToolNotice(&hint);
  // With keep the hint no longer announces a changed selection. This comes after the command and
  // the tool step, both of which receive the hint.
  if (keep) hint.GetHintRecord()->selchanged = 0;
  // The same items selected again: what the command changed shows selected.
  selection->Clear(false);
  if (!kept.empty()) selection->SetFromText(kept, &hint);
  AfterCommand(&hint);
  EndUndo(&hint);
}

// ---------------------------------------------------------------- new items

int CGeometryMgr::GetItemRefSection() {
  // If any link from the owner to the document is missing, the selector is 0.
  CKMView* view = owner_ != nullptr ? owner_->GetView() : nullptr;
  return view != nullptr && view->GetDocument() != nullptr ? view->GetDocument()->GetCurrentLayer() : 0;
}

std::string CGeometryMgr::NextItemReference(int item) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return std::string();
  zdoc_tag* doc = owner_->GetZDoc();
  const int section = GetItemRefSection();
  char reference[4096] = {};
  // The reference is the next free one of the owner's own document.
  zdoc_tag* olddoc = getcurdoc();
  // The current document and view are global to the core, so they are noted here and put back
  // below before either result is returned.
  zview_tag* oldview = getcurview();
  setcurdoc(doc);
  setcurview(owner_->GetZView());
  int found = igetnextitemref(doc, owner_->GetZView(), section, item, reference);
  // A design whose current layer has no section of its own makes its items
  // in the working section.
  CKMView* view = owner_->GetView();
  // The second try, with selector -1, is meant for the current layer alone. A derived manager that
  // names another section gets no reference instead of one from the wrong section.
  const bool currentlayer =
      view != nullptr && view->GetDocument() != nullptr && section == view->GetDocument()->GetCurrentLayer();
  if ((found == 0 || reference[0] == '\0') && currentlayer) {
    // The first try may have left a message and part of a reference; neither may survive into a
    // successful second try.
    clearmsg();
    reference[0] = '\0';
    found = igetnextitemref(doc, owner_->GetZView(), -1, item, reference);
  }
  setcurdoc(olddoc);
  setcurview(oldview);
  if (found == 0 || reference[0] == '\0') {
    // An empty string is the whole answer for a failure, so the core's message is not left pending
    // for the next command.
    clearmsg();
    return std::string();
  }
  return qb::toutf8(reference);
}

std::string CGeometryMgr::LogItemCommand(CKMPlotHint* hint, const std::string& text, int item) {
  CheckVariableTypes(text);
  const std::string converted = ConvertUnits(text);
  // Asked for right before the command that uses it, since the reference is the next free one at
  // this moment. It is appended after the unit conversion, which therefore never sees it, and its
  // keyword arms the working-section guard in RunHintedCommand.
  const std::string reference = NextItemReference(item);
  if (reference.empty()) return std::string();
  const bool failed = RunHintedCommand(hint, "loggeom " + quotetext(converted + " ITEMREF " + reference));
  return failed ? std::string() : reference;
}

void CGeometryMgr::ExecuteItemCommand(const std::string& text, int item) {
  ExecuteItemCommandEx(text, item, false);
}

void CGeometryMgr::ExecuteItemCommandEx(const std::string& text, int item, bool removeextends) {
  CKMPlotHint hint(owner_);
  BeginUndo(&hint);
  LogCursorPosition(&hint);
  LogItemCommand(&hint, text, item);
  if (removeextends) DeleteExtendItems(&hint);
  else ToolNotice(&hint);
  PaletteStep(&hint);
  AfterCommand(&hint);
  EndUndo(&hint);
}

void CGeometryMgr::ExecuteItemCommandRecolor(const std::string& text, int item) {
  CKMPlotHint hint(owner_);
  BeginUndo(&hint);
  LogCursorPosition(&hint);
  LogItemCommand(&hint, text, item);
  // Inside the bracket, before EndUndo, so that the recolouring belongs to the same step as the
  // new item.
  RunCommand("recolor");
  ToolNotice(&hint);
  PaletteStep(&hint);
  AfterCommand(&hint);
  EndUndo(&hint);
}

void CGeometryMgr::ExecuteGeometryCommand(const std::string& text, int item) {
  CKMPlotHint hint(owner_);
  BeginUndo(&hint);
  LogCursorPosition(&hint);
  // The virtual step: a derived manager may make the items in its own way while bracket, cursor
  // position and notice stay the same.
  ApplyItemGeometry(&hint, text, item);
  ToolNotice(&hint);
  AfterCommand(&hint);
  EndUndo(&hint);
}

// ---------------------------------------------------------------- design settings

namespace {

// The three commands of one logged design setting.
void runsetting(CGeometryMgr* g, zdoc_tag* doc, zview_tag* view, const std::string& setting) {
  // Document and view are the caller's and need not be the owner's. The setting is put between
  // quotes without doubling any, so it must contain none; the callers build it from keywords and
  // whole numbers.
  g->RunCommandIn(doc, view, "BEGINUNDO");
  g->RunCommandIn(doc, view, "LOGGEOM '" + setting + "'");
  g->RunCommandIn(doc, view, "ENDUNDO");
  // A new side or grain is a change of the design that must be saved.
  if (CCadView* owner = g->Owner())
    if (CKMView* v = owner->GetView())
      if (CKMDoc* d = v->GetDocument()) d->setmodified(true);
}

}  // namespace

bool CGeometryMgr::SetGrain(zdoc_tag* doc, zview_tag* view, int grain, bool rotate, int angle) {
  // A grain that is not defined yet counts as a change, even if the value read for it equals the
  // one asked for.
  const bool same = doc != nullptr && iIsGrainVarDef(doc) != 0 && iGetDesGrain(doc) == grain;
  if (same && !rotate) return false;
  std::string setting = "GRAIN " + std::to_string(grain);
  if (rotate) {
    setting += " ROTATE";
    // An angle of 0 is left out: grain 1 rotated gives GRAIN 1 ROTATE, and with angle 90 GRAIN 1
    // ROTATE 90.
    if (angle != 0) setting += " " + std::to_string(angle);
  }
  runsetting(this, doc, view, setting);
  return true;
}

void CGeometryMgr::SetSides(int designside, int dieside, bool negate) {
  zdoc_tag* doc = owner_ != nullptr ? owner_->GetZDoc() : nullptr;
  // Nothing runs only if both sides are defined and both already match; one difference sends both
  // numbers, as in SIDE 1 2.
  const bool same = doc != nullptr && iIsSideVarDef(doc) != 0 && iGetDesSide(doc) == designside &&
                    iIsDSideVarDef(doc) != 0 && iGetDieSide(doc) == dieside;
  if (same && !negate) return;
  std::string setting = "SIDE " + std::to_string(designside) + " " + std::to_string(dieside);
  if (negate) setting += " NEGATE";
  RunCommand("BEGINUNDO");
  RunCommand("LOGGEOM '" + setting + "'");
  RunCommand("ENDUNDO");
}

bool CGeometryMgr::SetSide(zdoc_tag* doc, zview_tag* view, int side, bool negate) {
  const bool same = doc != nullptr && iIsSideVarDef(doc) != 0 && iGetDesSide(doc) == side;
  // Negating is work of its own, so it runs even when the side stays the same.
  if (same && !negate) return false;
  std::string setting = "SIDE " + std::to_string(side);
  if (negate) setting += " NEGATE";
  runsetting(this, doc, view, setting);
  return true;
}

bool CGeometryMgr::SetSide(int side, bool negate) {
  if (owner_ == nullptr) return false;
  return SetSide(owner_->GetZDoc(), owner_->GetZView(), side, negate);
}
