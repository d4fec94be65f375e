/*
 * Carries out group and ungroup on the current selection and lets the commands of the next redo
 * step be edited. Both tools do their work in Restart, which Start calls, so no click is needed;
 * their mouse handlers only add to the usage record. The redo part moves commands between the
 * core's fixed-size slots and the lines of a dialog: ReadRedoCommands fills it, StoreRedoCommands
 * writes the lines back, and EditNextRedo runs the redo if the dialog ended with kRun.
 */
#include "tools/grouptools.h"

#include <cstring>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/designpreviews.h"
#include "iface/designtools.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/toolpick.h"
#include "tools/transforms.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

void usage(const char* action, int x, int y) {
  Usage::Recorder::Instance().AddActionToCurrentItem(action, x, y);
}

void record(int id) {
  Usage::Recorder& recorder = Usage::Recorder::Instance();
  // A current item that already has a feature id is recorded first; setting the new id would
  // otherwise overwrite it.
  if (!recorder.CurrentItem().GetFeatureId().empty()) recorder.AddRecord();
  recorder.CurrentItem().SetFeatureId(GetToolFeatureName(id));
}

}  // namespace

// ---------------------------------------------------------------- group

bool CGroupTool::Start(CCadView* view) {
  CTool::Start(view);
  Restart();
  return true;
}

void CGroupTool::Restart() {
  record(GetId());
  CCadView* view = GetCadView();
  if (!CanTransformSelection(view)) {
    done_ = true;
    return;
  }
  CViewSelection* selection = view->GetViewSelection();
  int overflow = 0;
  const std::string items = GetSelItemText(view, selection, &overflow);
  // Empty text with a non-zero overflow is let through, so that builder.Group can still answer -1
  // and the too-long report appears instead of this box.
  if (items.empty() && overflow == 0) {
    ShowAppMessageBox(res(22257), qb::kBoxOk, view->GetHwnd());
    done_ = true;
    return;
  }
  CTool::Restart();
  done_ = false;
  const bool onegroup = icheckselgroup(view->GetZDoc(), view->GetZView(), selection->Record());
  clearmsg();
  if (onegroup) {
    // Already one group: nothing to do, and the status says so.
    view->SetFrameText(res(22848), 0);
    // done_ is still false here, unlike on the other ways out of this method.
    return;
  }
  view->SetFrameText(std::string(), 0);
  CSelCommandBuilder builder;
  const int result = builder.Group(view->GetView());
  // Results other than -1 and 0 end the tool without a message.
  if (result == -1) ReportSelectionTooLong(view, false);
  else if (result == 0) selection->SelectLastItem(true);
  done_ = true;
}

void CGroupTool::OnLButtonDown(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDown", x, y); }
void CGroupTool::OnLButtonUp(CCadView*, uint32_t, int x, int y) { usage("OnLButtonUp", x, y); }
void CGroupTool::OnLButtonDbClk(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDbClk", x, y); }

// ---------------------------------------------------------------- ungroup

bool CUngroupTool::Start(CCadView* view) {
  CTool::Start(view);
  Restart();
  return true;
}

void CUngroupTool::Restart() {
  record(GetId());
  CCadView* view = GetCadView();
  if (!CanTransformSelection(view)) {
    done_ = true;
    return;
  }
  CTool::Restart();
  done_ = false;
  view->SetFrameText(std::string(), 0);
  CViewSelection* selection = view->GetViewSelection();
  std::string text;
  selection->GetText(&text);
  // One bracket: one undo brings the groups back.
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteSelectionCommand("ungroupm " + text, false, false);
  ifinishungroup(view->GetZDoc(), view->GetZView(), selection->Record());
  clearmsg();
  view->SetToolFlag(2);
  done_ = true;
}

void CUngroupTool::OnLButtonDown(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDown", x, y); }
void CUngroupTool::OnLButtonUp(CCadView*, uint32_t, int x, int y) { usage("OnLButtonUp", x, y); }
void CUngroupTool::OnLButtonDbClk(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDbClk", x, y); }

// ---------------------------------------------------------------- redo list

bool SplitRedoCommands(const std::string& text, std::vector<std::string>* out) {
  // Collected apart from *out, so a refused text leaves the caller's list unchanged.
  std::vector<std::string> lines;
  size_t at = 0;
  // The <= allows one last empty piece after a closing line break; empty pieces are dropped below.
  // "a\r\n\r\nb" gives the two commands "a" and "b".
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A command is never cut: a line that does not fit its slot refuses all.
    if (line.size() >= kRedoLineSlot) return false;
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  *out = std::move(lines);
  return true;
}

std::string ReadRedoCommands(CKMView* view) {
  if (view == nullptr) return std::string();
  const int n = igetnextredocmdcnt(view->GetZDoc(), view->GetZView());
  clearmsg();
  if (n <= 0) return std::string();
  std::vector<char> slots(static_cast<size_t>(n) * kRedoLineSlot, '\0');
  const int got = igetnextredocmdlist(view->GetZDoc(), view->GetZView(), slots.data());
  clearmsg();
  std::string text;
  for (int i = 0; i < got && i < n; ++i) {
    const char* slot = slots.data() + static_cast<size_t>(i) * kRedoLineSlot;
    if (i > 0) text += "\r\n";
    // strnlen stops at the slot's end, so a slot filled without a terminator does not run into the
    // next.
    text += std::string(slot, strnlen(slot, kRedoLineSlot));
  }
  return text;
}

bool StoreRedoCommands(CKMView* view, const std::string& text) {
  if (view == nullptr) return false;
  std::vector<std::string> lines;
  if (!SplitRedoCommands(text, &lines)) {
    ShowAppMessageBox(res(24656), qb::kBoxOk | qb::kBoxIconWarning, view->GetHwnd());
    return false;
  }
  // At least one slot even for no lines, so data() points to real memory while the count passed is
  // 0. The zero fill also ends each command, as SplitRedoCommands accepts only lines shorter than
  // a slot.
  std::vector<char> slots(std::max<size_t>(lines.size(), 1) * kRedoLineSlot, '\0');
  for (size_t i = 0; i < lines.size(); ++i) std::memcpy(slots.data() + i * kRedoLineSlot, lines[i].data(), lines[i].size());
  isetnextredocmdlist(view->GetZDoc(), view->GetZView(), slots.data(), static_cast<int>(lines.size()));
  clearmsg();
  return true;
}

bool CEditRedoCmdDialog::oninitdialog() {
  setdlgitemtext(kEdit, qb::toutf8(ReadRedoCommands(view_)));
  return true;
}

// Converted before the split, so the slot limit counts the bytes of the text as the core gets it,
// not of its UTF-8 form.
bool CEditRedoCmdDialog::StoreCommands() { return StoreRedoCommands(view_, qb::fromutf8(getdlgitemtext(kEdit))); }

void CEditRedoCmdDialog::onok() {
  // A refused text keeps the dialog open, so the user can shorten the line.
  if (StoreCommands()) enddialog(qb::kAnswerOk);
}

intptr_t CEditRedoCmdDialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kRun) {
    if (StoreCommands()) enddialog(static_cast<int>(kRun));
    return 0;
  }
  return Dialog::windowproc(message, wparam, lparam);
}

void EditNextRedo(CKMView* view) {
  if (view == nullptr) return;
  const int redos = igetnumredos(view->GetZDoc());
  clearmsg();
  if (redos <= 0) return;
  CEditRedoCmdDialog dialog(view);
  // OK only stores the commands. With kRun the dialog has stored them before it closes, so the
  // redo comes after the edited list is in place.
  if (dialog.domodal(view) == static_cast<int>(CEditRedoCmdDialog::kRun)) view->Redo(false, true);
}
