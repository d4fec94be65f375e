// A stored design file shown as a picture: the core restores the file into
// a document of the plot's own and draws the chosen section of it on every
// paint. Of its input it passes only a left click on, to its owner; an
// owner binds it to a static of a dialog or uses it with no window at all
// (to restore a file and read it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/geom/geomtypes.h"
#include "platform/qt/window.h"

struct zdoc_tag;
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
  // The file as the import dialog loads it: a path in double quotes is
  // read without them, section ":" is the whole file; page and graphics
  // choose what a PDF file gives.
  bool LoadFile(const std::string& path, const std::string& section, const std::string& tuning, int page,
                bool graphics);
  virtual void DrawPlot();

  // A child window of its own over the place of the parent's child id
  // (which is hidden), for dialogs whose template holds a frame there.
  bool CreateOver(uint32_t id, qb::desk::Window* parent);
  bool IsOpen() const { return plot != nullptr; }
  // The document the plot shows (null when none is open).
  zdoc_tag* Document() const;
  // Whether closing the plot frees the document it opened: cleared once
  // the document has been handed on.
  void SetOwnsDocument(bool owns);
  // The extent of what the plot shows, and a new one after a rescale.
  zsize_tag Extent() const;
  void SetExtent(const zsize_tag& extent);
  // The plot fits the window again on the next paint.
  void Refit();
  // The message code of the last failed open ("" after a success).
  const std::string& LastCode() const { return code_; }
  int Invalidations() const { return invalidations_; }
  // The drawing's point under a client pixel as the plot is drawn now, and
  // the drawing's length of one pixel; false without a plot.
  bool WorldPoint(int x, int y, zcoord_tag* point, float* pixel);
  // Told the client pixel of a left click.
  std::function<void(int, int)> onclick;

  int plotOption = 1;
  zdocplot* plot = nullptr;
  int plotKind = 1;
  int restoreOption = 0;

 private:
  std::unique_ptr<zdocplot> record_;
  std::string code_;
  int invalidations_ = 0;
};
