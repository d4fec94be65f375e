/*
 * Evaluates expression texts in the core and reports failures, either through the caller's failed
 * flag or in an error box. The Eval functions share one path: context settles the document and
 * view, the text goes from UTF-8 to the core's code page, and report deals with the outcome.
 * ShowCommandError decides whether a failed command is told in the dialog or through a message
 * handler.
 */
#include "ui/common/util/evaluation.h"

#include <cerrno>
#include <cstring>

#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "iface/frame.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/hooks.h"
#include "ui/common/interrordlg.h"

namespace {

// Either half missing: the application's own pair, kept for this.
void context(zdoc_tag*& doc, zview_tag*& view) {
  // A lone document or view is dropped as well, so a given half is not paired with the
  // application's other half. Without an application both end up null.
  if (doc != nullptr && view != nullptr) return;
  CCadApp* app = GetCadApp();
  doc = app != nullptr ? app->GetCoreDoc() : nullptr;
  view = app != nullptr ? app->GetCoreView() : nullptr;
}

// The result of one evaluation: failed told, or the box shown.
void report(bool ok, const std::string& text, int* failed) {
  if (failed != nullptr) *failed = ok ? 0 : 1;
  else if (!ok) ShowErrorBox(std::string(qb::res::string(21669)) + text, true);
}

}  // namespace

float EvalRealExpr(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  context(doc, view);
  float value = 0.0f;
  const bool ok = ievalreal(doc, view, qb::fromutf8(text).c_str(), &value) != 0;
  report(ok, text, failed);
  // A failure gives 0, which only the failed flag or the error box tells apart from a true result
  // of 0.
  return ok ? value : 0.0f;
}

float EvalReal(const std::string& text, int* failed) { return EvalRealExpr(nullptr, nullptr, text, failed); }

bool EvalBool(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  context(doc, view);
  uint8_t value = 0;
  const bool ok = ievalbool(doc, view, qb::fromutf8(text).c_str(), &value) != 0;
  report(ok, text, failed);
  return ok && value != 0;
}

std::string EvalText(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  // Empty text counts as success and does not reach the core.
  if (text.empty()) {
    if (failed != nullptr) *failed = 0;
    return std::string();
  }
  context(doc, view);
  char result[4096] = {};
  const bool ok = ievaltext(doc, view, qb::fromutf8(text).c_str(), result) != 0;
  // Keeps the text terminated even if the core filled the whole buffer.
  result[sizeof result - 1] = '\0';
  report(ok, text, failed);
  return ok ? qb::toutf8(result) : std::string();
}

void ShowCommandError(const std::string& command, CMessageHandler* handler, const char* code) {
  std::string shown = command;
  // "loggeom move" is shown as "move"; the bare word leaves nothing to show.
  if (shown.rfind("loggeom ", 0) == 0) shown.erase(0, 8);
  else if (shown == "loggeom") shown.clear();
  if (code == nullptr) code = igetlasterror();
  const char* shortmsg = code != nullptr ? igeterrormsgshort(code) : nullptr;
  const std::string detail = shortmsg != nullptr ? qb::toutf8(shortmsg) : std::string();
  if (handler == nullptr) {
    CCadApp* app = GetCadApp();
    handler = app != nullptr ? app->GetMessageHandler(true) : nullptr;
  }
  // Declared at function level because handler may point to it until the end.
  CMfcMessageHandler fallback;
  const bool desktop = handler == nullptr || dynamic_cast<CMfcMessageHandler*>(handler) != nullptr;
  if (handler == nullptr) handler = &fallback;
  if (!desktop) {
    handler->ShowMessage(detail, kMessageError, qb::kNoWindow);
    return;
  }
  if (qb::desk::boxesonlyscripted()) {
    // Nobody would close the dialog: the box that is answered says the same.
    handler->ShowMessage(std::string(qb::res::string(21660)) + shown + "\n" + detail, kMessageError, qb::kNoWindow);
    return;
  }
  // The dialog tells a locked layer in the user's own words.
  const std::string message = code != nullptr && std::strncmp(code, "LALOCK", 6) == 0 ? std::string("LALOCK") : detail;
  CIntErrorDlg dialog(message, shown);
  dialog.domodal();
}

std::string GetLastErrorText() {
  // Call this right after the failure, since later library calls may change errno.
  const int e = errno;
  const char* text = std::strerror(e);
  return text != nullptr ? text : std::string();
}
