// "发送反馈": a message to the maker, sent on a thread of its own so that
// the window never waits for the network.
#pragma once

#include <functional>
#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CFeedbackDlg : public qb::desk::Dialog {
 public:
  CFeedbackDlg() : qb::desk::Dialog(12805) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  // Send: an empty text does nothing; a text that is not valid UTF-8 keeps
  // the dialog open with the reason in the status line; else the text is
  // handed to the sender and the dialog closes.
  void OnSend();
  // False (the reason in the status line, nothing sent) for a text that
  // is not UTF-8.
  bool SendText(const std::string& text);
  std::string StatusText() const { return status_; }

  // What sends the text: by default a detached thread that posts it
  // (failures go to the usage log). Tests record instead.
  using Sender = std::function<void(const std::string& utf8)>;
  static Sender& sender();
  static void resetsender();

 private:
  void setstatus(const std::string& text);
  std::string status_;
};

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
