// A design or exchange file shown inside a dialog: the file is opened for
// a plot of its own on the dialog's thread and drawn whenever the control
// paints. The import dialog reads the opened document through it.
#pragma once

#include <memory>
#include <string>

#include "core/geom/geomtypes.h"
#include "platform/qt/window.h"

struct zdoc_tag;
struct zdocplot;

class CDocPlotCtrl : public qb::desk::Window {
 public:
  CDocPlotCtrl();
  ~CDocPlotCtrl() override;

  // A child window over the rectangle of parent's client area.
  bool Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  // The control takes the place of the parent's child id (hidden).
  bool CreateOver(uint32_t id, qb::desk::Window* parent);

  // The plot kind the next load opens with.
  void SetPlotKind(int kind) { kind_ = kind; }
  // Opens the file (any plot before is closed). False with the core's
  // message code in code (six characters) when it cannot be read; the
  // tuning names the import tuning of the formats whose reader takes one,
  // page and graphics the page of a PDF file and whether it comes in as
  // graphics.
  bool LoadFile(const std::string& path, const std::string& section, const std::string& tuning, int page,
                bool graphics, char* code);
  // The plot is closed; an opened document the plot owns goes with it.
  void ClosePlot();
  bool IsOpen() const { return open_; }
  // The document the plot shows (null when closed).
  zdoc_tag* Document() const;
  // Whether closing the plot frees the opened document: cleared once the
  // document has been handed on.
  void SetOwnsDocument(bool owns);
  // The extent of what the plot shows, and a new one (after a rescale).
  zsize_tag Extent() const;
  void SetExtent(const zsize_tag& extent);
  // The plot fits the window again on the next paint.
  void Refit();

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void onpaint();
  std::unique_ptr<zdocplot> record_;
  bool open_ = false;
  int kind_ = 1;
};
