/*
 * Opens the sample design of the chosen size, runs the hatch command on it and plots the result
 * into an image. UpdatePreview drops the previous plot and opens the sample again, so no hatch of
 * an earlier update remains in it. Paint depends on that call having gone before: it draws nothing
 * unless shown_ is set, which needs a command that ran without a failure.
 */
#include "ui/props/hatchpreview.h"

#include <QImage>

#include "app/corecalls.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "iface/docplots.h"
#include "iface/documents.h"
#include "korvid/docplots.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/qtdc.h"
#include "tools/loophatch.h"
#include "ui/common/util/filepaths.h"

hatchpreviewlabels HatchPreviewLabels(float unitfactor) {
  // A factor of 25.4 takes the inch texts and samples, a factor of exactly 1.0 the millimetre
  // ones.
  const bool inches = unitfactor > 1.0f;
  const std::string unit = std::string(qb::res::string(inches ? 18166 : 22143)) + " " +
                           std::string(qb::res::string(23975));
  return {std::string(inches ? "5" : "125") + unit, std::string(inches ? "1" : "25") + unit};
}

CMainFrame* HatchPreviewMainFrame(qb::desk::Window* window) {
  // Only frame windows count towards the three; plain windows in between are passed over, and the
  // search begins above the given window.
  int frames = 0;
  for (qb::desk::Window* w = window != nullptr ? window->parent() : nullptr; w != nullptr && frames < 3;
       w = w->parent()) {
    if (dynamic_cast<qb::desk::FrameWindow*>(w) == nullptr) continue;
    ++frames;
    if (auto* main = dynamic_cast<CMainFrame*>(w)) return main;
  }
  return nullptr;
}

std::string HatchPreviewSample(float unitfactor, int size) {
  const bool inches = unitfactor > 1.0f;
  if (size == 1) return inches ? "hatchpreview_1square.qrd" : "hatchpreview_25square.qrd";
  if (size == 0) return inches ? "hatchpreview_5square.qrd" : "hatchpreview_125square.qrd";
  return {};
}

CHatchPreview::CHatchPreview() : view_(std::make_unique<zview_tag>()) {}

CHatchPreview::~CHatchPreview() { Close(); }

bool CHatchPreview::HasDocument() const { return plot_.Document() != nullptr; }

void CHatchPreview::Close() {
  plot_.ClearPlot(true);
  shown_ = false;
}

void CHatchPreview::UpdatePreview(const zhatchprops& record, float unitfactor, int size, CMainFrame* frame) {
  if (!on_) return;
  ++updates_;
  plot_.restoreOption = 1;
  Close();
  sample_.clear();
  command_.clear();
  // The old plot is closed by now, so a mixed size leaves the preview empty, not out of date.
  if (size == -1) return;
  sample_ = HatchPreviewSample(unitfactor, size);
  std::string path;
  // A sample the search does not find is still tried by its bare name.
  if (!FindFileOnSearchPath(sample_, &path)) path = sample_;
  // A sample that is not there leaves the preview empty.
  if (!plot_.OpenDesignFile(path, ":", std::string(), 1, 0) || !HasDocument()) return;
  iinitview(view_.get());
  iinitdocview(plot_.Document(), view_.get());
  // A rule type given by name is the sample's own rule type of that name.
  command_ = BuildLoopHatchCommand(unitfactor, nullptr, frame, plot_.Document(), view_.get(), &record, -1,
                                   kHatchPreviewSelection, "0", "0");
  int failed = 0;
  shown_ = RunCommandLine(plot_.Document(), view_.get(), command_, &failed) && failed == 0;
  clearmsg();
}

bool CHatchPreview::Paint(int width, int height, QImage* picture) {
  if (!shown_ || !HasDocument() || width <= 0 || height <= 0) return false;
  qb::desk::QtDC dc(width, height);
  zwnddata_tag wnd{};
  wnd.width = width;
  wnd.height = height;
  wnd.dc = &dc;
  // The picture shows the hatch alone, without item numbers.
  const bool ok = iplotdocplot(plot_.plot, 0, &wnd) == 1;
  clearmsg();
  // The picture wraps the surface's pixels, which go with the surface.
  if (ok && picture != nullptr) *picture = dc.image().copy();
  return ok;
}
