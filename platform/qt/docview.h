// Documents, views and frames, and the route a command travels.
//
// A command (kMsgCommand from a menu, a tool bar, an accelerator) sent to
// the main frame is offered, in order, to the active child frame's active
// view, that view's document, the child frame, the main frame and the
// application; the first with a matching entry in its message map takes
// it. The update pass of a menu item or button travels the same route.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/menus.h"
#include "platform/qt/window.h"

class QMenuBar;
class QStatusBar;

namespace qb::desk {

class View;
class FrameWindow;

class Document : public CommandTarget {
 public:
  Document();
  ~Document() override;
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  const std::vector<View*>& views() const { return views_; }
  void addview(View* view);
  void removeview(View* view);
  // Every view but sender gets onupdate with the hint.
  void updateallviews(View* sender, intptr_t hint = 0, void* hintobject = nullptr);

  const std::string& title() const { return title_; }
  void settitle(const std::string& title) { title_ = title; }
  const std::string& pathname() const { return path_; }
  void setpathname(const std::string& path) { path_ = path; }
  bool modified() const { return modified_; }
  void setmodified(bool on = true) { modified_ = on; }

 private:
  std::vector<View*> views_;
  std::string title_, path_;
  bool modified_ = false;
};

class View : public Window {
 public:
  View();
  ~View() override;
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  Document* document() const { return document_; }
  // Joins a document (leaving the one before).
  void setdocument(Document* document);
  FrameWindow* parentframe() const;

  // The first update after the view joined its document and window.
  virtual void oninitialupdate() { onupdate(nullptr, 0, nullptr); }
  // The document changed; the default repaints the whole view.
  virtual void onupdate(View* sender, intptr_t hint, void* hintobject);
  virtual void onactivateview(bool activate, View* activated, View* deactivated);
  // The view's own map, then its document's.
  bool oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) override;

 private:
  Document* document_ = nullptr;
};

class FrameWindow : public Window {
 public:
  FrameWindow();
  ~FrameWindow() override;
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  View* activeview() const;
  // A frame given the keyboard focus passes it on to its active view, so
  // that the keys reach the view; without one it keeps the focus.
  void onsetfocus(windowid other);
  // Deactivates the old active view and activates the new one (each told
  // with onactivateview).
  void setactiveview(View* view);
  // The frame whose view is active: this one, or an MDI frame's active child.
  virtual FrameWindow* activeframe() { return this; }
  // Whether the frame's views are told of activation now (a child frame
  // only while it is the active child).
  virtual bool isactiveframe() const { return true; }
  // The active view, then this frame, then (for a frame that is not a child
  // of another frame) the application.
  bool oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) override;

  // A menu bar over a model; items post their commands to this frame.
  // The frame's preparemenu sees the model first.
  void setmenu(const menubar& model);
  const menubar* menu() const { return hasmenu_ ? &menu_ : nullptr; }
  // The model to edit (menus.h); refreshmenu shows it again.
  menubar* menumodel() { return hasmenu_ ? &menu_ : nullptr; }
  void refreshmenu() {
    if (hasmenu_) setmenu(menubar(menu_));
  }
  QMenuBar* menubarwidget() const { return bar_; }
  // The area below the menu bar where children are laid out, less the
  // strips the frame's docked bars take along its edges.
  winrect layoutrect() const;
  // The docked bars' strips (left, top, right, bottom widths).
  void setdockinsets(winrect insets) { insets_ = insets; }
  const winrect& dockinsets() const { return insets_; }
  // The area between menu bar and status bar, bars included.
  winrect barrect() const;
  // Accelerators translated before the frame's messages are dispatched.
  void setaccelerators(std::vector<accelerator> table) { accel_ = std::move(table); }
  const std::vector<accelerator>& accelerators() const { return accel_; }
  bool pretranslatemessage(winmsg& msg) override;

  // The frame from a resource id: its title is the string of the id (the
  // part before a line feed), its menu the menu of the id when there is
  // one, its icon the image of the id. With kFrameAddToTitle in
  // framestyle the title shows the active document's title after " - ".
  // Made hidden unless style holds kStyleVisible.
  bool loadframe(uint32_t resourceid, uint32_t style, uint32_t framestyle, Window* parent = nullptr,
                 winrect rect = winrect{0, 0, 1024, 768});
  const std::string& frametitle() const { return title_; }
  void setframetitle(const std::string& title) { title_ = title; }
  uint32_t framestyle() const { return framestyle_; }
  // Writes the window text from the frame title and the active document.
  virtual void onupdateframetitle();

  // A status bar along the bottom with one pane per indicator (pane 0, the
  // message pane, stretches); the layout area ends above it.
  void createstatusbar(const std::vector<uint32_t>& indicators);
  QStatusBar* statusbarwidget() const { return statusbar_; }
  void setpanetext(int pane, const std::string& text);
  std::string panetext(int pane) const;
  // The message pane (pane 0). An error shows in red until the pane's
  // next text.
  void setmessagetext(const std::string& text);
  void seterrortext(const std::string& text);
  bool messageiserror() const { return statuserror_; }
  // Lays the frame out again when the status bar asks for another height
  // than it was given (its own watch calls it).
  void checkstatusheight();
  const std::string& messagetext() const { return status_; }

 protected:
  // Places the active view (and other children) in the layout area.
  virtual void recalclayout();
  // A model about to be shown as the menu bar: the frame may put items of
  // its own into it (none by default). It may see a model it prepared
  // before.
  virtual void preparemenu(menubar& model) { (void)model; }

 public:
  // A size change lays the children out again after the frame's handler.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  windowid activeview_ = kNoWindow;
  menubar menu_;
  bool hasmenu_ = false;
  QMenuBar* bar_ = nullptr;
  std::vector<accelerator> accel_;
  winrect insets_{0, 0, 0, 0};
  std::string status_;
  bool statuserror_ = false;
  std::string title_;
  uint32_t framestyle_ = 0;
  QStatusBar* statusbar_ = nullptr;
  int statusheight_ = -1;
  std::vector<std::string> panes_;
};

class MdiChild;

// The main frame of several documents: child frames live in its layout area.
class MdiFrame : public FrameWindow {
 public:
  // Children are fitted whenever the layout area changes (a size change,
  // bars shown, hidden or moved): a maximised child fills the whole area,
  // a normal one keeps its size and place as far as the area allows.
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  MdiChild* activechild() const;
  // kMsgMdiActivate to the old and the new child (wparam the one losing,
  // lparam the one gaining), and their views told.
  void activate(MdiChild* child);
  const std::vector<MdiChild*>& childframes() const { return children_; }
  FrameWindow* activeframe() override;
  // The active child frame's route first, then this frame's.
  bool oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) override;
  // The shown child after (or before) the active one in the order the
  // children were made, round the end; the active one itself when it is
  // the only one shown.
  MdiChild* nextchild(bool forward) const;
  // After the frame's own accelerators, the keys every window of several
  // documents answers: Ctrl+F6 and Ctrl+Tab activate the next child,
  // with Shift the previous one.
  bool pretranslatemessage(winmsg& msg) override;

 protected:
  void recalclayout() override;
  // Every child placed in the layout area as recalclayout says.
  void fitchildren();

 private:
  friend class MdiChild;
  // The bar of the active child's kind of document, or the frame's own.
  void showmenufor(MdiChild* child);
  std::vector<MdiChild*> children_;
  windowid active_ = kNoWindow;
  menubar ownmenu_;
  bool ownsaved_ = false;
};

class MdiChild : public FrameWindow {
 public:
  ~MdiChild() override;
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  // The child frame in main's layout area, with view made inside it for
  // document; the child becomes the active one.
  bool createchild(MdiFrame* main, View* view, Document* document, const std::string& title, winrect rect,
                   const std::string& viewclass = std::string());
  MdiFrame* mdiframe() const { return main_; }
  // The menu bar the main frame shows while this child is active (the bar
  // of its kind of document); the child itself shows none.
  void setsharedmenu(const menubar& model) {
    shared_ = model;
    hasshared_ = true;
  }
  const menubar* sharedmenu() const { return hasshared_ ? &shared_ : nullptr; }
  bool isactiveframe() const override;
  // A maximised child fills its main frame's layout area, and is put back
  // there whenever that area changes.
  bool maximised() const { return maximised_; }
  void setmaximised(bool on);
  // The active view, then this frame (the main frame adds itself and the
  // application).
  bool oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) override;
  // A child frame that goes hands the activation to the last other child.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The child's accelerators command the main frame, whose route takes in
  // the active child, the main frame and the application: a key of a
  // command the child's own route lacks (open, new, help) is not lost.
  bool pretranslatemessage(winmsg& msg) override;

 private:
  MdiFrame* main_ = nullptr;
  menubar shared_;
  bool hasshared_ = false;
  bool maximised_ = false;
};

}  // namespace qb::desk
