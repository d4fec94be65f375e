// The live preview of the hatch property control: a sample square of a
// fixed size opened as a document plot and hatched by the LOOPHATCH
// command of the values the control shows.
#pragma once

#include <memory>
#include <string>

#include "core/model/propdefaults.h"
#include "ui/controls/docplotctrl.h"

class CMainFrame;
class QImage;
struct zdocplot;
struct zview_tag;

struct hatchpreviewlabels {
  std::string large, small;
};
// The size radios' texts: "5"/"1" inch or "125"/"25" millimetre squares.
hatchpreviewlabels HatchPreviewLabels(float unitfactor);
// The main frame above a window: its frame, then at most two more frames
// up; only the program's main frame counts.
CMainFrame* HatchPreviewMainFrame(qb::desk::Window* window);
// The sample of the size (0 large, 1 small); empty for -1 (mixed).
std::string HatchPreviewSample(float unitfactor, int size);
// The selection the preview hatches in every sample.
inline constexpr const char* kHatchPreviewSelection = "(:S:U:U1,2)";

class CHatchPreview {
 public:
  CHatchPreview();
  ~CHatchPreview();
  void ShowPreview(bool on) { on_ = on; }
  bool IsOn() const { return on_; }
  // Closes the plot, then (with a size) opens the sample and runs the
  // command of the record on it; nothing at all while the preview is off.
  // The frame is the main frame the host sits in, when there is one.
  void UpdatePreview(const zhatchprops& record, float unitfactor, int size, CMainFrame* frame = nullptr);
  void Close();
  // Plots the hatched sample into a picture of the size (into picture
  // when one is given); false without one.
  bool Paint(int width, int height, QImage* picture = nullptr);
  // What the last update did: the sample opened, the command run, and
  // whether the plot is shown (the command succeeded).
  const std::string& Sample() const { return sample_; }
  const std::string& Command() const { return command_; }
  bool Shown() const { return shown_; }
  bool HasDocument() const;
  zdocplot* Plot() { return plot_.plot; }
  // The design preview control that opens and holds the sample.
  CDocPlotCtrl& Control() { return plot_; }
  int Updates() const { return updates_; }

 private:
  // Without a window: the property control shows its pictures.
  CDocPlotCtrl plot_;
  std::unique_ptr<zview_tag> view_;
  bool on_ = false;
  bool shown_ = false;
  std::string sample_, command_;
  int updates_ = 0;
};
