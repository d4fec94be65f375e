#include "app/feedbackdlg.h"

#include <QWidget>
#include <thread>

#include "app/webhelp.h"
#include "platform/base/resources.h"

namespace {
constexpr uint32_t kText = 7807, kSend = 7828, kStatus = 7808;
constexpr uint32_t kNoConnection = 124, kNotUtf8 = 23990;

CFeedbackDlg::Sender threadsender() {
  return [](const std::string& utf8) {
    std::thread([copy = utf8] { SendFeedback(copy); }).detach();
  };
}
}  // namespace

bool IsValidUtf8(const std::string& text) {
  size_t k = 0;
  const size_t n = text.size();
  while (k < n) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) len = 1, cp = c;
    else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (k + len > n) return false;
    for (size_t j = 1; j < len; ++j) {
      const unsigned char d = static_cast<unsigned char>(text[k + j]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    k += len;
  }
  return true;
}

CFeedbackDlg::Sender& CFeedbackDlg::sender() {
  static Sender s = threadsender();
  return s;
}

void CFeedbackDlg::resetsender() { sender() = threadsender(); }

void CFeedbackDlg::setstatus(const std::string& text) {
  status_ = text;
  setdlgitemtext(kStatus, text);
}

bool CFeedbackDlg::oninitdialog() {
  if (qb::desk::Window* status = getdlgitem(kStatus))
    if (QWidget* w = status->widget()) w->setStyleSheet("color: #ff0000;");
  if (!HasNetworkConnection()) {
    if (qb::desk::Window* send = getdlgitem(kSend)) send->enablewindow(false);
    setstatus(std::string(qb::res::string(kNoConnection)));
    invalidate(true);
  }
  return true;
}

bool CFeedbackDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  if ((wparam & 0xFFFF) == kSend) {
    OnSend();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void CFeedbackDlg::OnSend() {
  const std::string text = getdlgitemtext(kText);
  if (text.empty()) return;
  if (SendText(text)) enddialog(qb::kAnswerOk);
}

bool CFeedbackDlg::SendText(const std::string& text) {
  // A text that cannot be sent as UTF-8 is not sent as an empty one.
  if (!IsValidUtf8(text)) {
    setstatus(std::string(qb::res::string(kNotUtf8)));
    return false;
  }
  sender()(text);
  return true;
}
