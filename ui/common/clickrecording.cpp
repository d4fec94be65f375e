/*
 * Writes a view's tools, clicks and prompt values as text lines to a file, and plays one typed
 * click back as mouse messages. A static map holds the recorder of each view; ToggleClickRecording
 * makes it and opens its file, and the Record functions do nothing unless that file is open.
 * Coordinates are divided by the unit factor when written and multiplied by it when simulated, so
 * numbers from a recorded line can be typed into the dialog as they stand.
 */
#include "ui/common/clickrecording.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"

namespace {

// Keyed by the view's address: an entry left behind by a destroyed view would be found again by a
// new view at the same address, so ForgetViewRecorder has to run when a view goes.
std::map<const CKMView*, std::unique_ptr<CClickRecorder>>& recorders() {
  static std::map<const CKMView*, std::unique_ptr<CClickRecorder>> all;
  return all;
}

// The document's factor comes first, then the core design's scale if it is positive, else 1. With
// a scale of 10, world 50 is recorded as 5, and a typed 5 is simulated at world 50.
float unitfactor(CKMView* view) {
  if (view->GetDocument() != nullptr) return view->GetDocument()->GetUnitFactor();
  zdoc_tag* doc = view->GetZDoc();
  return doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f;
}

std::string resourcetext(uint32_t id) { return std::string(qb::res::string(id)); }

// A resource format with its placeholders filled.
template <class... A>
std::string formatted(uint32_t id, A... args) {
  // The format is resource text, so the argument types of each caller must match its placeholders;
  // the compiler cannot check them.
  const std::string f = resourcetext(id);
  // The first pass only measures. For 12 characters the buffer gets 13 bytes, because snprintf
  // also writes a terminating zero, and is then cut back to 12.
  const int n = std::snprintf(nullptr, 0, f.c_str(), args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), f.c_str(), args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string ToolRecordLine(int toolid) {
  std::string text = resourcetext(static_cast<uint32_t>(toolid));
  // Only the part after the first line break is recorded: "A\nB" gives "B". A text without a break
  // is used whole.
  const size_t nl = text.find('\n');
  if (nl != std::string::npos) text = text.substr(nl + 1);
  return formatted(24476, toolid, text.c_str());
}

std::string ClickRecordLine(int button, bool down, float x, float y) {
  // Any button value other than left or middle gets the right button's name.
  const uint32_t name = button == kClickLeft ? 21978 : button == kClickMiddle ? 24475 : 21979;
  return formatted(24479, resourcetext(name).c_str(), resourcetext(down ? 24477 : 24478).c_str(),
                   static_cast<double>(x), static_cast<double>(y));
}

std::string PromptValueRecordLine(int promptid, uint32_t labelid, float value) {
  return formatted(24480, promptid, resourcetext(labelid).c_str(), static_cast<double>(value));
}

bool CClickRecorder::Start(const std::string& path) {
  // A recording still running is closed first, else its file handle would be lost when file_ is
  // overwritten.
  Stop();
  const std::string sys = qb::resolvepath(path);
  std::error_code ec;
  // A failed removal is ignored, since opening with "w" empties an existing file anyway.
  std::filesystem::remove(sys, ec);
  file_ = std::fopen(sys.c_str(), "w");
  if (file_ == nullptr) {
    // Copied at once, because later calls may change errno or the buffer strerror returns.
    const std::string why = std::strerror(errno);
    char text[1300];
    std::snprintf(text, sizeof text, "Failed to open file %s.\n%.1024s", path.c_str(), why.c_str());
    ShowMessageBox(text, ProductCaption(), qb::kBoxOk | qb::kBoxIconQuestion, qb::kNoWindow);
    return false;
  }
  // Set only on success, and kept as the caller gave it rather than in its resolved form.
  path_ = path;
  return true;
}

void CClickRecorder::Stop() {
  // Start and the destructor call this whether or not a file is open, hence the test.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void CClickRecorder::Write(const std::string& line) {
  if (file_ == nullptr) return;
  std::fputs(line.c_str(), file_);
  // Flushed after each line, so the lines written so far survive if the program ends abruptly.
  std::fflush(file_);
}

CClickRecorder* ViewRecorder(const CKMView* view, bool create) {
  auto& all = recorders();
  auto it = all.find(view);
  if (it != all.end()) return it->second.get();
  if (!create || view == nullptr) return nullptr;
  // The map owns the recorder, so the pointer stays valid until ForgetViewRecorder is called for
  // this view.
  return (all[view] = std::make_unique<CClickRecorder>()).get();
}

// Erasing destroys the recorder, whose destructor closes a file still open.
void ForgetViewRecorder(const CKMView* view) { recorders().erase(view); }

void RecordViewClick(CKMView* view, int button, int x, int y, bool down) {
  CClickRecorder* r = ViewRecorder(view);
  if (r == nullptr || !r->IsRecording()) return;
  const CCoord w = view->ClientToWorld(x, y);
  const float f = unitfactor(view);
  r->Write(ClickRecordLine(button, down, w.x / f, w.y / f));
}

void RecordViewTool(CKMView* view) {
  CClickRecorder* r = ViewRecorder(view);
  if (r == nullptr || !r->IsRecording()) return;
  r->Write(ToolRecordLine(view->GetCurrentToolId()));
}

void RecordViewPromptValue(CKMView* view, int promptid, uint32_t labelid, float value) {
  CClickRecorder* r = ViewRecorder(view);
  if (r == nullptr || !r->IsRecording()) return;
  r->Write(PromptValueRecordLine(promptid, labelid, value));
}

void ToggleClickRecording(CKMView* view) {
  if (view == nullptr) return;
  CClickRecorder* r = ViewRecorder(view, true);
  if (r->IsRecording()) {
    char text[1200];
    std::snprintf(text, sizeof text, "End recording tools to file %s", r->Path().c_str());
    // Any answer but Yes leaves the recording running.
    if (ShowMessageBox(text, ProductCaption(), qb::kBoxYesNo | qb::kBoxIconQuestion, qb::kNoWindow) == qb::kAnswerYes)
      r->Stop();
    return;
  }
  qb::desk::filedialogcall call;
  call.open = false;
  call.filter = resourcetext(22956);
  call.defaultext = resourcetext(22957);
  call.flags = qb::kFileOverwritePrompt;
  const qb::desk::filedialogresult chosen = qb::desk::filedialog(call);
  if (!chosen.ok || chosen.paths.empty()) return;
  // The current tool goes in first, so that the clicks after it can be read in its context.
  if (r->Start(chosen.paths.front())) RecordViewTool(view);
}

// ---------------------------------------------------------------- simulating a click

bool CMouseClickDlg::ReadValues() {
  ctrl = isdlgbuttonchecked(2456) != 0;
  shift = isdlgbuttonchecked(2457) != 0;
  // Leaves the target untouched on failure and selects the whole faulty text, ready to be typed
  // over.
  auto read = [&](uint32_t id, float* out) {
    int failed = 0;
    const float v = EvalReal(getdlgitemtext(id), &failed);
    if (failed != 0) {
      if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(id))) {
        e->setfocus();
        e->setsel(0, -1);
      }
      return false;
    }
    *out = v;
    return true;
  };
  // A down X without a down Y counts as no down point.
  if (!getdlgitemtext(2436).empty()) {
    if (!read(2436, &downx)) return false;
    hasdown = true;
  }
  hasdown = !getdlgitemtext(2437).empty();
  if (hasdown && !read(2437, &downy)) return false;
  // The && stops at the first field that fails, so the focus stays on that one. Both up values are
  // required.
  return read(2438, &upx) && read(2439, &upy);
}

// The button's number becomes the result of domodal, which tells SimulateMouseClick what to send.
void CMouseClickDlg::Finish(uint32_t button) {
  if (ReadValues()) enddialog(static_cast<int>(button));
}

intptr_t CMouseClickDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    const uint32_t id = qb::loword(wparam);
    if (id == 1004 || id == 1198) {
      Finish(id);
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void SimulateMouseClick(CKMView* view) {
  if (view == nullptr) return;
  CMouseClickDlg dlg;
  const int button = dlg.domodal(nullptr);
  if (button != 1 && button != 1004 && button != 1198) return;
  const float f = unitfactor(view);
  const CCoord upw(dlg.upx * f, dlg.upy * f);
  // Without a down point the press lands where the release does, which makes a plain click instead
  // of a drag.
  const CCoord downw = dlg.hasdown ? CCoord(dlg.downx * f, dlg.downy * f) : upw;
  const CCoord up = view->WorldToDevice(upw), down = view->WorldToDevice(downw);
  const intptr_t upat = qb::makelparam(static_cast<int>(up.x), static_cast<int>(up.y));
  const intptr_t downat = qb::makelparam(static_cast<int>(down.x), static_cast<int>(down.y));
  // Ctrl and Shift as the key bits of a mouse message: both held give 12, and the left press adds
  // its own bit to make 13.
  const uintptr_t keys = (dlg.ctrl ? 8u : 0u) | (dlg.shift ? 4u : 0u);
  if (button == 1) {
    // The move comes first so that the view has seen the pointer at the press point before the
    // button goes down.
    view->sendmessage(qb::kMsgMouseMove, keys, downat);
    view->sendmessage(qb::kMsgLButtonDown, keys | 1u, downat);
    view->sendmessage(qb::kMsgLButtonUp, keys, upat);
  } else if (button == 1004) {
    view->sendmessage(qb::kMsgMouseMove, keys, upat);
    view->sendmessage(qb::kMsgMButtonUp, keys, upat);
  } else {
    // The middle and right buttons send a move and a release at the up point; a typed down point
    // matters to the left button alone.
    view->sendmessage(qb::kMsgMouseMove, keys, upat);
    view->sendmessage(qb::kMsgRButtonUp, keys, upat);
  }
}
