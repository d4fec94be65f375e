// Dialogs made from dialog templates (res/dialogs/<id>.dlg).
//
// The template's font, as the desktop really shows it, sets the dialog
// units: a unit across is a quarter of the average width of its 52 Latin
// letters, a unit down an eighth of its line height, and every control is
// placed by them. A label's "&X" underlines X and Alt+X gives the focus to
// the next control of the tab order (not with the "noprefix" style). Enter sends the default button's
// click, or the OK command (kAnswerOk) when the dialog has no default
// button; Esc and the close box send the Cancel command (kAnswerCancel).
// The default handlers of OK and Cancel end the dialog with that answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "platform/qt/window.h"

namespace qb::desk {

class Dialog : public Window {
 public:
  explicit Dialog(uint32_t templateid);
  ~Dialog() override;
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  uint32_t templateid() const { return template_; }
  // Runs the dialog until it ends (or, with a modal hook, answers the
  // hook's result at once); the answer of enddialog, -1 when the template
  // does not exist.
  int domodal(Window* parent = nullptr);
  // A modeless dialog; shown when its template says visible.
  bool createmodeless(Window* parent = nullptr);
  void enddialog(int result);
  bool ended() const { return ended_; }
  int result() const { return result_; }
  bool ismodal() const { return modal_; }

  // After the controls exist (kMsgInitDialog); true lets the layer give the
  // first control the focus.
  virtual bool oninitdialog() { return true; }
  virtual void onok() { enddialog(kAnswerOk); }
  virtual void oncancel() { enddialog(kAnswerCancel); }

  // Dialog units to pixels by the dialog font.
  winrect mapdialogrect(const winrect& units) const;
  // The dialog font's base units: average character width and height.
  winsize baseunits() const { return base_; }

  void setdlgitemtext(uint32_t id, const std::string& text);
  std::string getdlgitemtext(uint32_t id) const;
  void checkdlgbutton(uint32_t id, uint32_t state);
  uint32_t isdlgbuttonchecked(uint32_t id) const;

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  intptr_t defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool build(Window* parent);
  void linkmnemonics();
  // A window the template does not place, and that its initialisation left
  // where it was made, is centred on its owner (the application's main
  // window when it has none) within the owner's screen.
  void centreifunplaced();
  void okcommand() { onok(); }
  void cancelcommand() { oncancel(); }

  uint32_t template_;
  winsize base_{4, 8};
  std::vector<std::unique_ptr<Window>> controls_;
  int result_ = 0;
  bool ended_ = false;
  bool modal_ = false;
  bool unplaced_ = false;
  winpoint madeat_{0, 0};
};

}  // namespace qb::desk
