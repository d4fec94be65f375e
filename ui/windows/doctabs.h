// The projects bar below the main frame's tool bars: one tab per open
// document window; choosing a tab activates that window.
#pragma once

#include <QColor>
#include <QTabBar>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/docview.h"
#include "ui/common/controls/buttons.h"
#include "ui/windows/coloredtabs.h"

namespace qb::ui {

// Posted by the tabs to the bar's owner path: wparam the child frame to activate.
inline constexpr uint32_t kMsgActivateDocTab = 0x0400 + 170;

// Tab images: a design, a 3D document, a manufacturing document, a control
// document, the accent image.
enum : int { kTabImageDesign = 0, kTabImage3D = 1, kTabImageManufacturing = 2, kTabImageControl = 3, kTabImageAccent = 4 };

// The image of a document kind code (the application's kind codes: 1 a
// design, 2 a 3D document, 3 manufacturing, 6 control); -1 for others.
int TabImageOfKind(int kind);

class CDocsTabCtrl : public CColoredTabCtrl {
 public:
  explicit CDocsTabCtrl(QWidget* parent = nullptr);

  int AddFrame(qb::desk::FrameWindow* frame);
  qb::desk::FrameWindow* GetFrame(int index) const;
  int FindFrame(const qb::desk::FrameWindow* frame) const;
  void RemoveFrame(qb::desk::FrameWindow* frame);
  int SelectFrame(qb::desk::FrameWindow* frame);
  void UpdateDocumentTabs(qb::desk::Document* document);
  void UpdateTab(int index, qb::desk::Document* document);
  int TabImage(int index) const;
  void SetAccentColour(QColor c) { accent_ = c; }
  QColor AccentColour() const { return accent_; }

  // The text and kind code of a document (the title and the application's
  // kind by default); a seam for tests.
  std::function<std::pair<std::string, int>(qb::desk::Document*)> describe;
  // Called with the frame of a tab the user chose.
  std::function<void(qb::desk::FrameWindow*)> onchosen;

 protected:
  // The current tab on the lightened caption colour, the others on the
  // lightened face colour; the accent image brings its strip.
  void DrawTab(QPainter& painter, int index, QRect rect, bool selected) override;

 private:
  QColor accent_{252, 168, 21};
  bool filling_ = false;
};

// The projects button: a split button whose drop part would open a menu of
// projects; this program keeps no projects, so the drop does nothing and
// the button's band stays hidden.
class CProjecctSplitButton : public CSplitButton {
 public:
  static constexpr uint32_t kIcon = 12472;
  void OnDropDown(qb::winpoint screen) override;
};

class CProjectsBar : public QWidget {
 public:
  // The bar inside the main frame's widget, hidden.
  explicit CProjectsBar(qb::desk::MdiFrame* owner);

  void AddFrame(qb::desk::FrameWindow* frame);
  void RemoveFrame(qb::desk::FrameWindow* frame);
  int SelectFrame(qb::desk::FrameWindow* frame);
  void UpdateDocumentTabs(qb::desk::Document* document);
  // Mode 1 shows the bar while a tab exists; 0 and 2 never show it.
  void SetDisplay(int mode, uint32_t colourref);
  void UpdateVisibility();
  int DisplayMode() const { return mode_; }
  bool TabsBandShown() const { return tabsband_; }
  CDocsTabCtrl* Tabs() const { return tabs_; }
  // Null when it could not be made (the bar then stays as it is, hidden).
  CProjecctSplitButton* ProjectsButton() const { return projects_.get(); }
  // The height of the bar's bands: "XyXy" in the bold font, plus 6.
  int BandHeight() const { return bandheight_; }
  // The bar's answer to kMsgActivateDocTab: activates the frame.
  intptr_t OnActivateTab(qb::desk::FrameWindow* frame);
  // Called after the bar was shown or hidden: the owner lays it out.
  std::function<void()> onvisibility;

 private:
  qb::desk::MdiFrame* owner_;
  CDocsTabCtrl* tabs_;
  std::unique_ptr<CProjecctSplitButton> projects_;
  int bandheight_ = 0;
  int mode_ = 0;
  bool tabsband_ = false;
};

}  // namespace qb::ui
