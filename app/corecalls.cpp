/*
 * Builds the text of a core failure and shows it through the application's message handler, and
 * runs command lines whose failure goes either to the caller's flag or to that box.
 */
#include "app/corecalls.h"

#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "iface/frame.h"
#include "iface/runcommand.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

void ShowErrorBox(const std::string& text, bool withcoremessage) {
  std::string body = text;
  if (!text.empty()) body += "\n\n";
  if (withcoremessage) {
    body += std::string(qb::res::string(21668));
    const char* code = igetlasterror();
    // A code that is null, empty or starts with a space counts as none, so string 21668 then ends
    // the text.
    if (code != nullptr && code[0] != ' ' && code[0] != '\0') body += qb::toutf8(igeterrormsg(code));
  }
  const std::string shown = std::string(qb::res::string(21670)) + ":" + body;
  CMfcMessageHandler fallback;
  CCadApp* app = GetCadApp();
  CMessageHandler* handler = app != nullptr ? app->GetMessageHandler(true) : &fallback;
  handler->ShowMessage(shown, kMessageError, qb::kNoWindow);
}

bool RunCommandLine(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  // Either half missing: the application's own pair, kept for this.
  if (doc == nullptr || view == nullptr) {
    // Both are replaced even when one was given, so a caller's document is never paired with the
    // application's view.
    CCadApp* app = GetCadApp();
    doc = app != nullptr ? app->GetCoreDoc() : nullptr;
    view = app != nullptr ? app->GetCoreView() : nullptr;
  }
  if (iruncommand(doc, view, nullptr, qb::fromutf8(text).c_str()) != 0) {
    if (failed != nullptr) *failed = 0;
    return true;
  }
  if (failed != nullptr) *failed = 1;
  else ShowErrorBox(std::string(qb::res::string(21660)) + text, true);
  return false;
}
