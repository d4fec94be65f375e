// The preview of a design file that is not open: the file selected in the
// open dialog is opened and plotted by the core on a worker thread, into a
// picture of the job's own, which the window takes as its own picture once
// the worker posts it back with the design's description and L x W x D.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/qt/window.h"

namespace qb {
class rastersurface;
}

class CDocPlotWnd : public qb::desk::Window {
 public:
  // The worker's report that its job is finished (wparam: the job number).
  static constexpr uint32_t kMsgPreviewDone = qb::kMsgUser + 150;
  // The statics the window fills: description label and value, short
  // description 1 label and value, "  2:" and value, "  3:" and value,
  // "L x W x D:" label and value (any may be null).
  using Statics = std::array<qb::desk::Window*, 10>;

  CDocPlotWnd();
  ~CDocPlotWnd() override;

  bool Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  // The file to preview from the next paint on; openmode 4 when the dialog
  // serves a control view, else 0.
  void SetFile(const std::string& path, const Statics& statics, int openmode);
  // Hides the statics until a preview reports its description again.
  void HideStatics();
  // Asks a running job to stop and waits up to timeoutms for it; a job
  // that does not end in time keeps its record and frees it itself.
  void Stop(uint32_t timeoutms = 60000);
  bool Running() const;
  // Waits up to timeoutms for the running job's end (false when it did not
  // end); its report still has to be delivered by the message loop.
  bool WaitForJob(uint32_t timeoutms) const;

  // What the window shows beside the plot: the message written in it
  // ("" when none) and the texts given to the statics.
  const std::string& Message() const { return message_; }
  bool Plotted() const { return plotted_; }
  const std::string& DescriptionText() const { return texts_[1]; }
  const std::string& SizeLabel() const { return texts_[8]; }
  const std::string& SizeText() const { return texts_[9]; }
  bool StaticShown(int index) const { return shown_[static_cast<size_t>(index)]; }

  // Waits for the workers still busy with a job, those of windows already
  // gone included (at exit); false when one still runs after timeoutms.
  static bool WaitForLateWorkers(uint32_t timeoutms);

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  struct Job;
  void startjob();
  void onpaint();
  void ondone(uintptr_t serial);
  void setstatic(int index, const std::string& text, bool show);
  static std::pair<int, int> picturesize(const qb::winrect& r);

  std::string path_;
  Statics statics_{};
  int openmode_ = 0;
  bool pending_ = false;
  std::shared_ptr<Job> job_;
  // The picture the window showed before its present one (or a stopped
  // job's), plotted into again by the next job of its size.
  std::shared_ptr<qb::rastersurface> spare_;
  uintptr_t serial_ = 0;
  // The picture size of the last job started.
  std::pair<int, int> jobsize_{0, 0};
  std::string message_;
  bool plotted_ = false;
  std::array<std::string, 10> texts_{};
  std::array<bool, 10> shown_{};
};

// Fills the window's client area with the preview background (the
// application's background colour, white without one) and writes text at
// its top-left corner.
void ClearPreviewWindow(qb::desk::Window* window, const std::string& text);
