/*
 * Turns a message, given as text or string ids, into a message box and hands back the box's
 * answer. The calls feed one another: a kind becomes an icon, an id becomes its text, the product
 * caption is filled in where the caller gives none, and ShowMessageBox settles the parent window
 * last. The application name is the one state kept here, read afresh for each box that uses the
 * product caption.
 */
#include "app/msgboxes.h"

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/window.h"

int CMfcMessageHandler::ShowMessage(const std::string& text, int kind, qb::windowid owner) {
  const uint32_t icon = kind == kMessageError     ? qb::kBoxIconError
                        : kind == kMessageWarning ? qb::kBoxIconWarning
                                                  : qb::kBoxIconInformation;
  return ShowAppMessageBox(text, qb::kBoxOk | icon, owner);
}

int CMfcMessageHandler::ShowMessageById(uint32_t id, int kind, qb::windowid owner) {
  return ShowMessage(std::string(qb::res::string(id)), kind, owner);
}

namespace {
// Empty until start-up names the application (the revision title under
// the show-revision flag).
std::string& applicationname() {
  // Built on first use, so a call made during another unit's static initialisation still finds a
  // constructed string.
  static std::string name;
  return name;
}
}  // namespace

void SetApplicationName(const std::string& name) { applicationname() = name; }

std::string ProductCaption() {
  const std::string& name = applicationname();
  return name.empty() ? std::string(qb::res::string(128)) : name;
}

int ShowAppMessageBox(const std::string& text, uint32_t flags, qb::windowid owner) {
  return ShowMessageBox(text, ProductCaption(), flags, owner);
}

int ShowAppMessageBoxById(uint32_t id, uint32_t flags, qb::windowid owner) {
  return ShowAppMessageBox(std::string(qb::res::string(id)), flags, owner);
}

int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags, qb::windowid owner) {
  qb::desk::Window* w = owner != qb::kNoWindow ? qb::desk::Window::fromhandle(owner) : nullptr;
  // Only kNoWindow falls back to the main window. An owner handle for which fromhandle gives null
  // stays without a parent.
  if (w == nullptr && owner == qb::kNoWindow)
    if (qb::desk::Application* app = qb::desk::currentapp()) w = app->mainwindow();
  return qb::desk::messagebox(w, text, caption, flags);
}

int ShowMessageBoxByIds(uint32_t textid, uint32_t captionid, uint32_t flags, qb::windowid owner) {
  return ShowMessageBox(std::string(qb::res::string(textid)), std::string(qb::res::string(captionid)), flags, owner);
}
