// A stored design file shown as a picture: the core restores the file into
// a document of the plot's own and draws the chosen section of it on every
// paint. The control takes no input; an owner binds it to a static of a
// dialog or uses it with no window at all (to restore a file and read it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/qt/window.h"

struct zdocplot;

// The section text as the open takes it: one enclosing double quote goes
// at each end (a text of one character stays as it is).
std::string UnquoteSectionText(const std::string& section);

class CDocPlotCtrl : public qb::desk::Window {
 public:
  CDocPlotCtrl();
  ~CDocPlotCtrl() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Closes the plot; with redraw a live window is invalidated and erased.
  void ClearPlot(bool redraw);
  // Clears, then opens the section of the file; true when a plot is open.
  bool OpenDesignFile(const std::string& path, const std::string& section, const std::string& tuning, int first,
                      int second);
  virtual void DrawPlot();
  // The message code of the last failed open ("" after a success).
  const std::string& LastCode() const { return code_; }
  int Invalidations() const { return invalidations_; }

  int plotOption = 1;
  zdocplot* plot = nullptr;
  int plotKind = 1;
  int restoreOption = 0;

 private:
  std::unique_ptr<zdocplot> record_;
  std::string code_;
  int invalidations_ = 0;
};
