// The layout view's overlay switches, the variables the manufacturing
// dialogs set through it, and the commands of its layer, one-up, nesting
// and view menus.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/stage.h"
#include "app/stagebar.h"
#include "app/viewselection.h"
#include "core/func/docvars.h"
#include "core/mfg/layoutrepack.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/sheetestimating.h"
#include "app/corecalls.h"
#include "res/commandids.h"
#include "app/geommgr.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/cmdlogclasses.h"
#include "iface/docvars.h"
#include "iface/editing.h"
#include "iface/filtertext.h"
#include "iface/mfglayers.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"
#include "ui/common/deleteprintitemsdlg.h"
#include "ui/common/listboxdlg.h"
#include "ui/common/util/mfglayers.h"
#include "ui/dialogs/smalldialogs.h"

namespace {

// Tool command that OnDeleteKey hands to OnToolCommand when manufacturing elements are selected.
constexpr int kToolDeleteElements = 25636;
// Display index of the design layer, given to ShowLayerLockedMessage by the commands that would
// change the one-ups or the design.
constexpr int kDesignDisplayIndex = 0;

// The result points into the strings of `names` and owns nothing. The vector must stay alive and
// unchanged while the pointers are in use, so callers keep the list in a named local and never
// pass a temporary.
std::vector<const char*> pointers(const std::vector<std::string>& names) {
  std::vector<const char*> paths;
  for (const std::string& n : names) paths.push_back(n.c_str());
  return paths;
}

// One switch for the whole program, not one per view. It starts off and lives until the program
// ends; DesignerToolBarsShown reads it and OnDesignerBars flips it.
bool& designerbars() {
  static bool shown = false;
  return shown;
}

}  // namespace

// ---------------------------------------------------------------- layout overlays

std::vector<int32_t> CMfgView::LayoutOverlayFlags() {
  // Gives one flag per entry of ListLayerSections, in the same order, so a position found in that
  // list can be used directly as an index here. Without a document the result is empty, which is
  // why callers test the size before indexing.
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return {};
  const std::vector<std::string> names = doc->ListLayerSections();
  const std::vector<const char*> paths = pointers(names);
  std::vector<int32_t> flags(names.size(), 0);
  // The core fills `flags` in place from this view's own filter, so two views of one layout can
  // show different overlays. Both arrays must have the length passed as count.
  ichecklayoutoverlays(GetZDoc(), GetZView(), &GetZView()->viewfilter, paths.data(), flags.data(),
                       static_cast<int>(paths.size()));
  clearmsg();
  return flags;
}

// Writes the flags back by position in the section list, which is read afresh here. Flags obtained
// before a layer was added or deleted would land on the wrong overlays, so read, change and write
// without touching the layers in between. Nothing is redrawn here; that is left to the caller.
void CMfgView::SetLayoutOverlayFlags(const std::vector<int32_t>& flags) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  const std::vector<std::string> names = doc->ListLayerSections();
  const std::vector<const char*> paths = pointers(names);
  // The shorter length wins: with 25 sections and 24 flags the last section is not passed to the
  // core, and surplus flags are ignored.
  const int count = static_cast<int>(std::min(paths.size(), flags.size()));
  isetlayoutoverlays(GetZDoc(), GetZView(), &GetZView()->viewfilter, paths.data(), flags.data(), count);
  clearmsg();
}

namespace {

// Position of the first match, or -1 when the name is not listed; callers must test for -1 before
// casting to size_t.
int indexof(const std::vector<std::string>& names, const std::string& name) {
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

}  // namespace

// Returns 1 only when the overlay was off and has now been switched on. An unknown section and one
// already shown both give 0, so the result tells whether a redraw is worthwhile, not whether the
// overlay is visible.
int CMfgView::ShowLayoutOverlay(const std::string& section) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr) return 0;
  const int k = indexof(doc->ListLayerSections(), section);
  std::vector<int32_t> flags = LayoutOverlayFlags();
  // The tests run left to right: the negative and the size check must come before the flag is
  // read.
  if (k < 0 || static_cast<size_t>(k) >= flags.size() || flags[static_cast<size_t>(k)] != 0) return 0;
  flags[static_cast<size_t>(k)] = 1;
  SetLayoutOverlayFlags(flags);
  return 1;
}

// Switches on the overlays of the layers the core reports as changed. It only ever adds to what
// the view shows; an overlay that is on stays on.
void CMfgView::OnManufacturingHook() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  // Room for 1000 layer numbers; the size is passed along so that the core knows where the buffer
  // ends.
  std::vector<int16_t> changed(1000);
  const int n = igetlayerschanged(GetZDoc(), changed.data(), static_cast<int>(changed.size()));
  clearmsg();
  if (n <= 0) return;
  // The numbers are those of the overlays' sections (":L1O<k>").
  const std::vector<std::string> sections = doc->ListLayerSections();
  // The flags are read once, changed in the loop and written once. A reported number 3 looks for
  // ":L1O3" in the section list; a number without a listed section is passed over.
  std::vector<int32_t> flags = LayoutOverlayFlags();
  for (int k = 0; k < n; ++k) {
    const int at = indexof(sections, ":L1O" + std::to_string(changed[static_cast<size_t>(k)]));
    if (at >= 0 && static_cast<size_t>(at) < flags.size()) flags[static_cast<size_t>(at)] = 1;
  }
  SetLayoutOverlayFlags(flags);
}

int CMfgView::IsLayoutOverlayShown(const std::string& section) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZView() == nullptr) return 0;
  // Without a block list in the view's filter this section counts as hidden, whatever flag the
  // core would give for it.
  if (section == ":RULEPATH" && GetZView()->viewfilter.blocks == nullptr) return 0;
  const int k = indexof(doc->ListLayerSections(), section);
  const std::vector<int32_t> flags = LayoutOverlayFlags();
  // An unknown section or an empty flag list answers 0, the same as a hidden overlay.
  return k >= 0 && static_cast<size_t>(k) < flags.size() ? flags[static_cast<size_t>(k)] : 0;
}

// Without a document the flag list is empty, so the fill does nothing and the setter returns at
// once.
void CMfgView::ShowAllLayoutOverlays() {
  std::vector<int32_t> flags = LayoutOverlayFlags();
  std::fill(flags.begin(), flags.end(), 1);
  SetLayoutOverlayFlags(flags);
}

void CMfgView::SetLayoutOverlay(int index, int flag) {
  std::vector<int32_t> flags = LayoutOverlayFlags();
  // An index out of range is ignored, and an equal flag skips the write. `index` is a position in
  // the section list, not a layer number.
  if (index < 0 || static_cast<size_t>(index) >= flags.size() || flags[static_cast<size_t>(index)] == flag) return;
  flags[static_cast<size_t>(index)] = flag;
  SetLayoutOverlayFlags(flags);
}

void CMfgView::ShowCurrentLayerOverlayOnly() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  const std::string current = doc->GetCurrentLayerSection();
  const std::vector<std::string> names = doc->ListLayerSections();
  std::vector<int32_t> flags;
  // Every entry but the current layer's section gets 0, the design included when it is not the
  // current one. An empty current section matches nothing and so hides them all, instead of
  // matching an entry by chance.
  for (const std::string& n : names) flags.push_back(!current.empty() && n == current ? 1 : 0);
  SetLayoutOverlayFlags(flags);
  invalidate(true);
}

namespace {

std::string rangetext(zview_tag* view, int key) {
  // The buffer starts zeroed, so the result is an empty text if nothing is written to it. Without
  // a view the core is given a null filter.
  char text[kFilterTextSize] = {};
  igetselrangestext(view != nullptr ? &view->viewfilter : nullptr, key, text, sizeof text);
  return text;
}

}  // namespace

std::string CMfgView::GetRangeText8() { return rangetext(GetZView(), SELK_ITEMS); }
std::string CMfgView::GetRangeText25() { return rangetext(GetZView(), SELK_CLASSES); }
std::string CMfgView::GetRangeText10() { return rangetext(GetZView(), SELK_TYPES); }

std::string CMfgView::GetSelectionDataText(std::string* penmap, bool window) {
  return CDesView::GetSelectionDataText(penmap, window) + " SEC : ";
}

// ---------------------------------------------------------------- variables

bool CMfgView::SetTextVar(const std::string& name, const std::string& text, bool log) {
  // Name and text arrive as UTF-8 and are converted to the core's code page before the call.
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  // With `log` set, the oldvar line must run ahead of the write, while the variable still holds
  // its former value; after the write that value would be gone.
  if (log) RunPlain("oldvar " + name, nullptr);
  const bool set = isetitextvar(doc, qb::fromutf8(name).c_str(), qb::fromutf8(text).c_str()) != 0;
  clearmsg();
  // The document is marked modified whatever the core answered; only the return value tells
  // whether the variable was set.
  if (CKMDoc* owner = GetDocument()) owner->setmodified(true);
  return set;
}

bool CMfgView::SetRealVar(const std::string& name, float value, bool log) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  // As in SetTextVar, this has to precede the write for the former value still to be there.
  if (log) RunPlain("oldvar " + name, nullptr);
  const bool set = isetirealvar(doc, qb::fromutf8(name).c_str(), value) != 0;
  clearmsg();
  if (CKMDoc* owner = GetDocument()) owner->setmodified(true);
  return set;
}

void CMfgView::DeleteVar(const std::string& name) {
  // Unlike the two setters, this neither logs an oldvar line nor marks the document modified; a
  // caller that needs either must do it itself.
  if (GetZDoc() == nullptr) return;
  ideleteivar(GetZDoc(), qb::fromutf8(name).c_str());
  clearmsg();
}

void CMfgView::SetTextListVar(const std::string& name, const std::vector<std::string>& list) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  // Stores a list as numbered text variables and a count. Name "A." with {"X", "", "-", "Y"} gives
  // "A.l1$" = "X", "A.l2$" = "Y" and "A.n" = 2. The name is converted once and the suffixes, plain
  // ASCII, are added to the converted form.
  const std::string record = qb::fromutf8(name);
  // The record is deleted and defined anew before anything is written below it, so the new list
  // does not build on the previous one.
  ideleteivar(doc, record.c_str());
  clearmsg();
  idefinevariable(doc, record.c_str());
  int stored = 0;
  for (const std::string& entry : list) {
    // Empty entries and those beginning with "-" are left out. The counter moves only for stored
    // entries, so the numbers run from 1 without gaps and the final count equals the highest
    // number.
    if (entry.empty() || entry[0] == '-') continue;
    ++stored;
    const std::string var = record + "l" + std::to_string(stored) + "$";
    isetitextvar(doc, var.c_str(), qb::fromutf8(entry).c_str());
  }
  isetirealvar(doc, (record + "n").c_str(), static_cast<float>(stored));
  clearmsg();
}

void CMfgView::FlushUndo() {
  if (CMfgDoc* doc = GetMfgDocument()) doc->RunFlushUndo();
}

// ---------------------------------------------------------------- macro answers

double CMfgView::GetNumDefault(const std::string& name) {
  zdoc_tag* doc = GetZDoc();
  // The name is quoted with back quotes in the macro line.
  if (doc == nullptr || name.find('`') != std::string::npos) return 0.0;
  // The macro hands its answer back through this variable. Presetting it to 0 means a macro that
  // fails before writing yields 0, which is why `failed` is not examined afterwards.
  isetirealvar(doc, "&tmpd", 0.0f);
  clearmsg();
  int failed = 0;
  RunPlain("exe NUMDEFAULT with `" + name + "` &tmpd FILE MFG", &failed);
  clearmsg();
  float value = 0.0f;
  // A variable that cannot be read also answers 0, so a caller cannot tell a missing default from
  // a default of zero.
  if (igetirealvar(doc, "&tmpd", &value) == 0) value = 0.0f;
  clearmsg();
  return value;
}

namespace {

// Held inside a function so that it is constructed on first use, whichever source file installs or
// asks for the remover first. It stays empty until SetMfgDoubleKnifeRemover is called.
MfgDoubleKnifeRemover& knifeRemover() {
  static MfgDoubleKnifeRemover remover;
  return remover;
}

}  // namespace

// Replaces the one remover shared by all views; an empty function takes it out again, since
// CheckDoubleKnives tests it before calling.
void SetMfgDoubleKnifeRemover(MfgDoubleKnifeRemover remover) { knifeRemover() = std::move(remover); }

// Returns 0 only when the user cancels; 1 means the caller may go on. That covers no document, a
// failed check, nothing found, and the answer No.
int CMfgView::CheckDoubleKnives() {
  zdoc_tag* doc = GetZDoc();
  CMfgDoc* layout = GetMfgDocument();
  if (doc == nullptr || layout == nullptr) return 1;
  // Preset to 0 so that a macro that breaks off without an answer reads as "nothing found" rather
  // than as a value left from an earlier run.
  isetirealvar(doc, "&tmpk", 0.0f);
  clearmsg();
  int failed = 0;
  RunPlain("exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG", &failed);
  clearmsg();
  failed = 0;
  const float found = EvaluateReal("&tmpk", &failed);
  // The helper variable is removed before any question is asked, so it does not stay in the layout
  // whichever way the method returns.
  ideleteivar(doc, "&tmpk");
  clearmsg();
  // Only an answer whose whole part is 1 leads on to the questions: 1.0 and 1.9 do, 0.99 and 2.0
  // do not.
  if (failed != 0 || static_cast<int>(std::trunc(found)) != 1) return 1;
  failed = 0;
  const float knife = EvaluateReal("LAY.KNIFE", &failed);
  clearmsg();
  // A readable "LAY.KNIFE" above zero ends the check without a question; when it is unreadable,
  // zero or negative the check goes on.
  if (failed == 0 && knife > 0.0f) return 1;
  // Removal would change the design layer, so while that is locked the user can only choose
  // between going on without it and cancelling.
  if (layout->ShowLayerLockedMessage(kDesignDisplayIndex)) {
    const int answer = ShowAppMessageBox("不能做双重刀去除因为设计层次已锁. 要继续吗?",
                                         qb::kBoxOkCancel | qb::kBoxIconWarning, GetHwnd());
    return answer == qb::kAnswerCancel ? 0 : 1;
  }
  const int answer =
      ShowAppMessageBox("双重刀去除不能被执行. 您想要现在执行吗?", qb::kBoxYesNoCancel | qb::kBoxIconQuestion, GetHwnd());
  if (answer == qb::kAnswerCancel) return 0;
  if (answer != qb::kAnswerYes) return 1;
  // The views are redrawn only when a remover is installed and reports true.
  if (knifeRemover() && knifeRemover()(this)) layout->updateallviews(nullptr);
  return 1;
}

// Runs the copy command `text` as one undo step and then selects the copies in the source view:
// mode 1 replaces its selection, mode 2 adds to it, any other mode leaves it alone. A null source
// means this view. Returns false when a document is lacking or the command fails.
bool CMfgView::ApplyLayoutCopy(CKMView* source, const std::string& text, int mode, bool deleteextends,
                               bool recolor) {
  if (source == nullptr) source = this;
  zdoc_tag* from = source->GetZDoc();
  if (from == nullptr || GetZDoc() == nullptr) return false;
  // Taken before the command as the mark between old and new items: the selection calls below
  // receive it to find the copies. Read after the command, it would already include them.
  const int last = igetlaylastitem(from);
  clearmsg();
  CKMPlotHint hint(source);
  ideleteSelectedExtends(GetZDoc(), GetZView(), GetViewSelection()->Record(), hint.GetHintRecord());
  clearmsg();
  CGeometryMgr* g = GetGeometryMgr();
  g->BeginUndo(&hint);
  if (!g->LogCommandChecked(&hint, text)) {
    // Nothing was added: the step opened for it is closed empty.
    g->EndUndo(&hint);
    return false;
  }
  if (recolor) RunPlain("recolor", nullptr);
  // Either the extend items are removed, or the current tool, if there is one, is told that its
  // command is done. Both report into the same hint.
  if (deleteextends)
    RemoveExtendItems(&hint);
  else if (GetToolMgr() != nullptr && GetToolMgr()->GetCurrentTool() != nullptr)
    ToolCommandDone(&hint);
  CViewSelection* sel = source->GetViewSelection();
  if (mode == 1) {
    // The source's own selection goes with redraw; a layout view's element
    // selection is not what the copies replace.
    source->CKMView::ClearSelection(true);
    isetlaycopysel(from, last, sel->Record());
  } else if (mode == 2) {
    iaddlaycopysel(from, last, sel->Record());
  }
  clearmsg();
  // The step closes only after recolouring, clean-up and selection, so all of these happen inside
  // it.
  g->EndUndo(&hint);
  return true;
}

void CMfgView::SetCurrentLayerAndElement(int layer, int element) {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr) return;
  // The layer goes first because the element is an index into the element list of a layer; set the
  // other way round, it would be taken against the former layer's list.
  doc->SetCurrentMfgLayer(layer, true);
  doc->SetCurrentElement(element);
  RefreshMfgStageBar();
}

void CMfgView::RefreshMfgStageBar() {
  CMainFrame* frame = GetMainFrame();
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  if (bar == nullptr) return;
  // The stage bar is shared by the windows and serves one view at a time. A view it is not showing
  // must leave it alone, or its layer and element would appear on another view's bar.
  if (bar->View() != this) return;
  bar->UpdateLayerButton();
  bar->RefreshElementCombo();
  bar->UpdateSideGrainButtons();
  bar->UpdateUnitButton();
  bar->ArrangeButtonsForView();
  // Comes last, once the bar's buttons have been updated and arranged, so that the frame places
  // the bars by their final state.
  frame->LayoutBars();
}

// ---------------------------------------------------------------- one-ups and delete

void CMfgView::RestartCurrentTool() {
  // Selects the tool already in use once more, so that it starts afresh after the layout changed
  // under it. Id 0 means no tool, and then nothing happens.
  const int tool = GetCurrentToolId();
  if (tool != 0) SelectTool(tool);
}

void CMfgView::OnDeleteOneUps() {
  CViewSelection* sel = GetViewSelection();
  std::string text;
  // A text too long for the command (4) deletes nothing rather than a part.
  if (sel == nullptr || sel->IsEmpty() || sel->GetText(&text) != 0 || text.empty()) return;
  // The text naming the one-ups was read above; clearing first would leave nothing to name in the
  // ldelete command.
  sel->Clear(false);
  int failed = 0;
  GetGeometryMgr()->Execute("ldelete " + text, true, false, &failed, true);
  RestartCurrentTool();
}

void CMfgView::OnDeleteKey() {
  // The first match decides: selected manufacturing elements, then a selection of one-ups, then
  // the ordinary edit delete. Elements therefore win even when one-ups are selected too.
  CMfgViewParts* parts = GetParts();
  if (parts != nullptr && parts->ElementCount() > 0) {
    OnToolCommand(kToolDeleteElements);
    return;
  }
  CViewSelection* sel = GetViewSelection();
  if (sel != nullptr && !sel->IsEmpty() && sel->Kind() == kLayoutSelectionKind)
    OnDeleteOneUps();
  else
    OnEditDelete();
}

namespace {

// The layer listed before this one: the overlays follow the counter layer.
int layerbefore(int layer) { return LayerOfDisplayIndex(DisplayIndexOfLayer(layer) - 1); }

}  // namespace

void CMfgView::OnDeleteLayer() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  const int fixed = doc->GetFixedLayerCount(), count = doc->GetLayerCount();
  // Only the user's overlays can be deleted. They are numbered after the fixed layers, so equal
  // counts mean there are none to offer.
  if (count <= fixed) return;
  std::vector<std::string> names;
  for (int layer = fixed; layer < count; ++layer) names.push_back(doc->GetLayerDisplayName(layer));
  int chosen = -1;
  if (!ChooseOne("删除层", "选择要删除的层: ", names, static_cast<int>(names.size()), &chosen)) return;
  if (chosen < 0 || static_cast<size_t>(chosen) >= names.size()) return;
  const std::string& name = names[static_cast<size_t>(chosen)];
  // The name is quoted with back quotes in the macro line: one holding a
  // back quote (read from a file) would end the quote early.
  if (name.find('`') != std::string::npos) {
    ShowAppMessageBox("那个名是无效的; 不允许标点符号.", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  // The list shown starts at the first overlay: with 22 fixed layers, choice 1 is layer 23.
  const int layer = fixed + chosen, current = doc->GetCurrentMfgLayer();
  // The current layer is moved off the one to be deleted while both still exist.
  if (current == layer) doc->SetCurrentMfgLayer(layerbefore(layer), true);
  // Deleting any overlay lowers the highest layer number by one, so a current layer with the last
  // number must step back too. With 25 layers and 24 current, deleting 22 leaves 23 as the
  // highest. `current` still holds the number from before the line above, so when both conditions
  // apply the same layer is simply set twice.
  if (current == count - 1) doc->SetCurrentMfgLayer(layerbefore(current), true);
  RunPlain("exe MFGOVERLAYS with `DELETE` `" + name + "` FILE MFG", nullptr);
  // A layout can have several views, and each manufacturing view must hear of the deletion; views
  // of other types fail the cast and are skipped.
  for (qb::desk::View* v : doc->views())
    if (auto* view = dynamic_cast<CMfgView*>(v)) view->OnLayerDeleted();
  // Steps recorded before the deletion could refer to the layer that is gone, so the undo list is
  // emptied.
  FlushUndo();
}

// ---------------------------------------------------------------- view menu

void CMfgView::OnOneUpOverlays() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  int32_t flags[25] = {};
  icheckoneupoverlays(doc, GetZView(), &GetZView()->viewfilter, flags, 25);
  clearmsg();
  // The dialog works on plain ints and the core on int32_t, hence the copy there and back.
  // Cancelling returns before the second copy, and the view's filter stays as it was.
  int choice[25];
  for (int k = 0; k < 25; ++k) choice[k] = flags[k];
  if (!ChooseOneUpLayerClasses(choice, 25)) return;
  for (int k = 0; k < 25; ++k) flags[k] = choice[k];
  isetoneupoverlays(doc, GetZView(), &GetZView()->viewfilter, flags, 25);
  clearmsg();
  RebuildPalette(0);
  invalidate(true);
}

void CMfgView::OnLayoutLayers() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  const std::vector<std::string> sections = doc->ListLayerSections(), names = doc->ListLayerNames();
  const std::vector<int32_t> flags = LayoutOverlayFlags();
  // The three lists come from separate calls; the shortest bounds the loop so that none is read
  // past its end.
  const size_t count = std::min({sections.size(), names.size(), flags.size()});
  const std::string current = doc->GetCurrentLayerSection();
  std::vector<int> checks(count), enabled(count);
  for (size_t k = 0; k < count; ++k) {
    checks[k] = flags[k] != 0 ? 1 : 0;
    // Where the user draws cannot be hidden.
    enabled[k] = sections[k] == current ? 0 : 1;
  }
  const std::vector<std::string> entries(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
  if (!ChooseMany("拼版层", "选择要显示的拼版层: ", static_cast<int>(count), entries, checks.data(), enabled.data()))
    return;
  std::vector<int32_t> chosen(checks.begin(), checks.end());
  SetLayoutOverlayFlags(chosen);
  // Reselected because the tool was started while other overlays were shown.
  RestartCurrentTool();
  invalidate(true);
}

void CMfgView::OnLayoutOrientation() {
  if (GetZDoc() != nullptr) {
    CStructOrientDlg dialog(this, this);
    if (dialog.domodal(this) == qb::kAnswerOk)
      if (CMainFrame* frame = GetMainFrame())
        if (CStageBar* bar = frame->GetStageBar()) bar->UpdateSideGrainButtons();
  }
  RestartCurrentTool();
}

bool DesignerToolBarsShown() { return designerbars(); }

void CMfgView::OnDesignerBars() {
  designerbars() = !designerbars();
  ShowManufacturingBars();
}

void CMfgView::OnUpdateDesignerBars(qb::desk::CommandUI& ui) {
  ui.enable(true);
  ui.setcheck(designerbars() ? 1 : 0);
}

void CMfgView::OnToggleDesignOverlay() {
  // Position 0 of the section list is the design, whose section is ":L1"; index and name must keep
  // referring to the same entry.
  SetLayoutOverlay(0, IsLayoutOverlayShown(":L1") != 0 ? 0 : 1);
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
}

void CMfgView::OnRereadDefaults() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  // Nothing is read at this point: the record is only deleted and defined anew.
  ideleteivar(doc, "&DEF.");
  clearmsg();
  idefinevariable(doc, "&DEF.");
}

// ---------------------------------------------------------------- nesting and tooling

void CMfgView::OnDeleteNests() {
  CMfgDoc* doc = GetMfgDocument();
  // The lock test puts its own text in the status line, so the command can return without a box.
  if (doc == nullptr || GetZDoc() == nullptr || doc->ShowLayerLockedMessage(kDesignDisplayIndex)) return;
  SelectTool(kToolSelectOneUps);
  CILDeleteNestDlg dialog(GetZDoc(), this);
  dialog.domodal(this);
}

void CMfgView::OnNestParameters(uint32_t id) {
  (void)id;
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || doc->ShowLayerLockedMessage(kDesignDisplayIndex)) return;
  if (!ClearSelectionChecked(true)) return;
  SelectTool(kToolSelectOneUps);
  // The quantity and nesting settings themselves are not there.
  MfgCommandUnavailable(this);
}

namespace {

// The centre of the extent of one-up `item` of ":L1": the point a re-pack
// measures the one-up's place in its column by.
bool oneupcentre(zdoc_tag* doc, int item, float* point) {
  // Compares item numbers, not positions in the list. When the item is not found, `point` is left
  // untouched and the result is false.
  for (const zrepackup& u : layoutoneups(doc))
    if (u.item == item) {
      point[0] = u.refx;
      point[1] = u.refy;
      return true;
    }
  return false;
}

}  // namespace

void CMfgView::OnRepackOneUp(uint32_t id) {
  CMfgDoc* doc = GetMfgDocument();
  zdoc_tag* z = GetZDoc();
  if (doc == nullptr || z == nullptr || doc->ShowLayerLockedMessage(kDesignDisplayIndex)) return;
  // One handler serves two menu commands; the id decides whether the nest is specified or the
  // column re-packed, and with it which check, action and message are used.
  const bool nest = id == qb::cmd::kLayoutSpecifyNest;
  CViewSelection* sel = GetViewSelection();
  zselection* pick = sel != nullptr ? sel->Record() : nullptr;
  // No selection record counts as check 0 and is refused below, so `pick` is not null from there
  // on.
  const int check = pick == nullptr ? 0 : nest ? iILcheckspecifynest(z, pick) : iILcheckmovenest(z, pick);
  clearmsg();
  const char* refusal = nullptr;
  if (check == 0) refusal = "请先选择一个单模.";
  if (check == 2) refusal = "请只选择一个单模.";
  if (check == 3) refusal = "这个单模下面没有单模, 不能指定嵌套.";
  if (refusal != nullptr) {
    ShowAppMessageBox(refusal, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  int list[kMaxSelOneUps];
  float point[2] = {0.0f, 0.0f};
  // Exactly one listed one-up is accepted; the comparison comes first, so list[0] is read only
  // when it was filled.
  const bool found = listseloneups(z, pick->refs, list) == 1 && oneupcentre(z, list[0], point);
  clearmsg();
  if (!found) return;
  // Taken where it lies: the nest comes from its place as it stands, and
  // the column is re-stacked round that place.
  float from[2] = {point[0], point[1]};
  float to[2] = {point[0], point[1]};
  const int done = nest ? iILspecifynest(z, pick, from, to) : iILmovenest(z, pick, from, to);
  clearmsg();
  if (done == 0) {
    ShowAppMessageBox(nest ? "不能指定这个单模的嵌套." : "不能重新拼版.", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  // The one-ups moved outside any statement: an undo step recorded before
  // would move them from places they no longer hold.
  FlushUndo();
  doc->setmodified(true);
  doc->updateallviews(nullptr);
  RestartCurrentTool();
}

void CMfgView::OnEstimateLayout() {
  CMfgDoc* doc = GetMfgDocument();
  zdoc_tag* z = GetZDoc();
  if (doc == nullptr || z == nullptr || doc->ShowLayerLockedMessage(kDesignDisplayIndex)) return;
  // Status 3 means too many designs or items and 0 means missing parameters; with any other status
  // the figures are worked out.
  const int status = iILInitStatus(z);
  clearmsg();
  if (status == 3) {
    ShowAppMessageBox("这个拼版的设计多于32个或项目多于100个, 不能估算.", qb::kBoxOk | qb::kBoxIconWarning,
                      GetHwnd());
    return;
  }
  if (status == 0) {
    ShowAppMessageBox("这个拼版缺少纸张或成本参数, 不能估算.", qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  // The estimate of the layout as it lies on the sheet, by the estimating
  // functions a command file reads it with.
  static const struct {
    const char* label;
    const char* expression;
    int decimals;
  } figures[] = {{"订购数量", "ITEMORD(0)", 0}, {"产量", "ITEMYIELD(0)", 0},   {"所需纸张", "NUMSHEETS(0)", 0},
                 {"刀线长度", "RULELENQ(0)", 1}, {"纸张成本", "COSTSHT(0)", 2}, {"刀模成本", "COSTDIE(0)", 2},
                 {"总成本", "COSTTOT(0)", 2}};
  std::string text;
  for (const auto& f : figures) {
    int failed = 0;
    const float value = EvaluateReal(f.expression, &failed);
    // One figure that cannot be worked out abandons the whole list, so no partial estimate is
    // shown. The message is cleared only after the box, which still needs it.
    if (failed != 0) {
      // The estimator's own words for what it lacks.
      ShowErrorBox(std::string(), true);
      clearmsg();
      return;
    }
    char line[128];
    // The decimals come from the table: a rule length of 1234.56 with one decimal prints as
    // 1234.6. Text beyond the buffer would be cut, not written past its end.
    std::snprintf(line, sizeof line, "%s: %.*f\n", f.label, f.decimals, static_cast<double>(value));
    text += line;
  }
  clearmsg();
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconInformation, GetHwnd());
}

void CMfgView::OnDeletePrintItems() {
  if (GetZDoc() == nullptr) return;
  CDeletePrintItemsDlg dialog(GetZDoc(), 0, this);
  // The one-ups drawn with their print items show what is left of them.
  if (dialog.domodal(this) == qb::kAnswerOk)
    if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
}

void CMfgView::OnRepeatGridBars() {
  CMfgDoc* doc = GetMfgDocument();
  if (doc == nullptr || GetZDoc() == nullptr) return;
  // One hint collects the changes of the whole command, and both outcomes below reach EndUndo, so
  // the step is never left open.
  CKMPlotHint hint(this);
  CGeometryMgr* g = GetGeometryMgr();
  g->BeginUndo(&hint);
  // The document's auto-repeat value is the same whatever the bar's
  // distance from the layout.
  if (CMfgViewParts* parts = GetParts())
    parts->RepeatGridBars([doc](float) { return doc->GetAutoRepeatCount(); }, &hint);
  // The selection goes before the step closes; a selection that may not
  // change closes the step as it stands and the views keep what they show.
  const bool cleared = ClearSelectionChecked(false);
  if (cleared) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  if (cleared) UpdateAllViews(&hint);
}

void CMfgView::OnRubberGroup() {
  CMfgViewParts* parts = GetParts();
  // The references are taken before the clearing lets the elements go.
  zselitemref* refs = parts != nullptr ? parts->CollectElementRefs() : nullptr;
  // Non-null references imply that `parts` exists, as they came from it. A selection that may not
  // be cleared skips the switch.
  if (ClearSelectionChecked(true) && refs != nullptr) parts->SwitchRubberGroup(refs);
  // The reference list belongs to this method and is freed here whether or not the switch took
  // place.
  if (refs != nullptr) idelselitemlst(&refs);
  // The switch is the whole of the command.
  clearmsg();
}

void CMfgView::OnNotImplementedCommand(uint32_t id) {
  (void)id;
  MfgCommandUnavailable(this);
}

// ---------------------------------------------------------------- stages and bars

std::unique_ptr<CStage> CMfgView::CreateStage() { return std::make_unique<CMfgStage>(this); }

void CMfgView::oninitialupdate() {
  CDesView::oninitialupdate();
  // The layer number does not change; it is set again with the show flag, after the base class has
  // initialised the view, so that the layer being worked on is displayed from the start.
  if (CMfgDoc* doc = GetMfgDocument()) doc->SetCurrentMfgLayer(doc->GetCurrentMfgLayer(), true);
}
std::unique_ptr<CStage> CCtlView::CreateStage() { return std::make_unique<CCtlStage>(this); }

void ShowManufacturingBars() {
  CKMApp* app = GetKMApp();
  CMainFrame* frame = app != nullptr ? app->MainFrame() : nullptr;
  // Without an application or main frame there are no bars to show, and the call does nothing.
  if (frame == nullptr) return;
  frame->ShowControlBar(25401, true);
  frame->ShowControlBar(25415, true);
}
