/*
 * Keeps a strip of tabs, each tied to a document window, and the bar that shows or hides that
 * strip. Each tab's data is a list of two values, the frame's address and an image index, and
 * lookups and drawing read it back from there. A tab the user picks goes from Qt's signal through
 * onchosen to a queued call that activates the window. Changes made by the code itself set
 * filling_ first, so that they don't come back as a user's choice. Frames are not owned, and their
 * tabs must be removed before they are destroyed.
 */
#include "ui/windows/doctabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariant>
#include <algorithm>

#include "app/kmdoc.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"

namespace qb::ui {

namespace {

// No document gives an empty text; one that is not a CKMDoc keeps its title with kind 0, which
// gets no image.
std::pair<std::string, int> describedocument(qb::desk::Document* doc) {
  if (doc == nullptr) return {std::string(), 0};
  auto* km = dynamic_cast<CKMDoc*>(doc);
  return {doc->title(), km != nullptr ? km->KindCode() : 0};
}

// The index picks from both arrays, so their order must follow the kTabImage values. An index
// outside 0 to 4, such as the -1 of an unknown kind, gives a null icon.
QIcon tabicon(int image) {
  // The kinds' icons of the resources; where one is not drawn yet, a plain
  // mark in the kind's colour stands for it.
  static const uint32_t ids[] = {130, 129, 426, 730, CProjecctSplitButton::kIcon};
  static const QColor colours[] = {QColor(60, 120, 200), QColor(60, 170, 90), QColor(200, 120, 40),
                                   QColor(160, 60, 160), QColor(252, 168, 21)};
  if (image < 0 || image > 4) return QIcon();
  const auto bytes = qb::res::image(ids[image]);
  QPixmap picture;
  if (!bytes.empty() && picture.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size()), "PNG"))
    return QIcon(picture);
  QPixmap pm(16, 16);
  pm.fill(colours[image]);
  return QIcon(pm);
}

}  // namespace

int TabImageOfKind(int kind) {
  // Control documents are manufacturing documents, and those designs: the
  // narrowest kind is asked first.
  switch (kind) {
    case kKind3D: return kTabImage3D;
    case kKindControl: return kTabImageControl;
    case kKindManufacturing: return kTabImageManufacturing;
    case kKindDesign: return kTabImageDesign;
    default: return -1;
  }
}

CDocsTabCtrl::CDocsTabCtrl(QWidget* parent) : CColoredTabCtrl(parent), describe(describedocument) {
  setExpanding(false);
  setUsesScrollButtons(false);
  setElideMode(Qt::ElideNone);
  setDocumentMode(true);
  setIconSize(QSize(16, 16));
  // Qt also emits this for changes made in code, and with -1 when the last tab goes; neither may
  // activate a window.
  QObject::connect(this, &QTabBar::currentChanged, this, [this](int index) {
    if (filling_ || index < 0) return;
    if (qb::desk::FrameWindow* f = GetFrame(index); f != nullptr && onchosen) onchosen(f);
  });
}

// The first tab added to an empty bar becomes current at once, before its data is set, hence the
// guard around the whole step. The tab has no text or image until UpdateTab fills it.
int CDocsTabCtrl::AddFrame(qb::desk::FrameWindow* frame) {
  filling_ = true;
  const int i = addTab(QString());
  setTabData(i, QVariantList{QVariant::fromValue(reinterpret_cast<quintptr>(frame)), -1});
  setTabIcon(i, QIcon());
  filling_ = false;
  return i;
}

// Null for an index out of range, and for a tab whose data is not the pair that AddFrame stores.
qb::desk::FrameWindow* CDocsTabCtrl::GetFrame(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  const QVariantList d = tabData(index).toList();
  return d.size() == 2 ? reinterpret_cast<qb::desk::FrameWindow*>(d[0].value<quintptr>()) : nullptr;
}

int CDocsTabCtrl::FindFrame(const qb::desk::FrameWindow* frame) const {
  for (int i = 0; i < count(); ++i)
    if (GetFrame(i) == frame) return i;
  return -1;
}

void CDocsTabCtrl::RemoveFrame(qb::desk::FrameWindow* frame) {
  const int i = FindFrame(frame);
  if (i < 0) return;
  filling_ = true;
  // Removing the current tab makes Qt choose another one; without the guard that would activate a
  // different window.
  removeTab(i);
  filling_ = false;
}

// Refreshes the tab's text and image before selecting it; a frame without an active view keeps
// what its tab had. Returns -1 when the frame has no tab.
int CDocsTabCtrl::SelectFrame(qb::desk::FrameWindow* frame) {
  const int i = FindFrame(frame);
  if (i < 0) return -1;
  if (qb::desk::View* v = frame->activeview(); v != nullptr) UpdateTab(i, v->document());
  filling_ = true;
  setCurrentIndex(i);
  filling_ = false;
  return i;
}

void CDocsTabCtrl::UpdateDocumentTabs(qb::desk::Document* document) {
  if (document == nullptr) return;
  // A document open in two windows has a view in each, so both tabs are updated. Only a frame's
  // active view counts, and the search ends at the first tab that matches.
  for (qb::desk::View* v : document->views())
    for (int i = 0; i < count(); ++i) {
      qb::desk::FrameWindow* f = GetFrame(i);
      if (f != nullptr && f->activeview() == v) {
        UpdateTab(i, document);
        break;
      }
    }
}

void CDocsTabCtrl::UpdateTab(int index, qb::desk::Document* document) {
  if (index < 0 || index >= count()) return;
  const auto [text, kind] = describe ? describe(document) : std::pair<std::string, int>{};
  const int image = TabImageOfKind(kind);
  setTabText(index, QString::fromStdString(text.substr(0, 256)));
  setTabIcon(index, tabicon(image));
  // Only the image is replaced, so the frame's address in the first place survives. A
  // manufacturing document, kind 3, stores image 2 here.
  QVariantList d = tabData(index).toList();
  if (d.size() == 2) d[1] = image;
  setTabData(index, d);
}

namespace {

// Each channel raised by the amount, clipped.
QColor lightened(QColor c, int amount) {
  return QColor(std::min(255, c.red() + amount), std::min(255, c.green() + amount), std::min(255, c.blue() + amount));
}

// All three channels raised alike, by at most the amount and no more than
// the brightest can take: the hue stays.
QColor lightenedkeepinghue(QColor c, int amount) {
  // With (200, 230, 100) and an amount of 30 the room is 25, giving (225, 255, 125); clipping each
  // channel alone would give (230, 255, 130) and shift the hue.
  const int room = 255 - std::max({c.red(), c.green(), c.blue()});
  return lightened(c, std::max(0, std::min(amount, room)));
}

}  // namespace

void CDocsTabCtrl::DrawTab(QPainter& p, int index, QRect r, bool selected) {
  const QPalette pal = palette();
  const int image = TabImage(index);
  p.fillRect(r, selected ? lightened(pal.color(QPalette::Highlight), 60)
                         : lightenedkeepinghue(pal.color(QPalette::Button), 30));
  // The selected tab's contents move 3 pixels to the right, icon and text alike.
  const int shift = selected ? 3 : 0;
  if (image == kTabImageAccent) {
    QRect strip(r.left() + shift, r.bottom() + 1 - 4, r.width() - shift, 4);
    if (selected) strip.translate(0, -4);
    p.fillRect(strip, accent_);
  }
  int textleft = r.left();
  if (image >= 0) {
    const QPoint at(r.left() + 2 + shift, r.top() + 2);
    if (image == kTabImageAccent) {
      p.drawPixmap(at, tabicon(kTabImageAccent).pixmap(16, 16));
      p.drawPixmap(at + QPoint(18, 0), tabicon(kTabImageDesign).pixmap(16, 16));
      textleft = r.left() + 16 + 23;
    } else {
      p.drawPixmap(at, tabicon(image).pixmap(16, 16));
      // The icon covers 2 to 18 pixels from the left edge, so text at 23 leaves a gap of 5. A tab
      // without an image starts its text at the edge itself.
      textleft = r.left() + 23;
    }
  }
  QFont f = font();
  f.setBold(selected);
  p.setFont(f);
  p.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
  const QRect text(textleft + shift, r.top() + (selected ? 2 : 4), r.right() - textleft - shift, r.height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tabText(index));
}

int CDocsTabCtrl::TabImage(int index) const {
  if (index < 0 || index >= count()) return -1;
  const QVariantList d = tabData(index).toList();
  return d.size() == 2 ? d[1].toInt() : -1;
}

CProjectsBar::CProjectsBar(qb::desk::MdiFrame* owner)
    : QWidget(owner != nullptr ? owner->widget() : nullptr), owner_(owner), tabs_(new CDocsTabCtrl(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 0, 0, 0);
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  bandheight_ = QFontMetrics(bold).boundingRect(QStringLiteral("XyXy")).height() + 6;
  // Band 0, the projects button, is made and never shown.
  auto button = std::make_unique<CProjecctSplitButton>();
  QWidget* w = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleTabStop | qb::kButtonOwnerDraw, "", this);
  // The bar keeps the button object only when attaching worked. Otherwise the widget is deleted,
  // which does nothing for a null one, and projects_ stays null, so users of it must test for
  // that.
  if (w != nullptr && button->attach(w, nullptr, 7001)) {
    w->setGeometry(0, 0, 40, bandheight_);
    button->SetIcon(CProjecctSplitButton::kIcon);
    button->ShowDropIcon(true);
    w->setFont(bold);
    w->hide();
    layout->addWidget(w);
    projects_ = std::move(button);
  } else {
    delete w;
  }
  tabs_->setFont(bold);
  tabs_->setMinimumHeight(bandheight_);
  layout->addWidget(tabs_, 1);
  tabs_->hide();
  hide();
  tabs_->onchosen = [this](qb::desk::FrameWindow* f) {
    if (owner_ == nullptr) return;
    // Posted, so that the tabs finish their own change first.
    const qb::windowid h = f->handle();
    // The handle is captured instead of the pointer and looked up again when the call runs; a
    // result that is not a frame window activates nothing. With the bar as context object, Qt
    // drops the call if the bar is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, h] {
          if (auto* w = dynamic_cast<qb::desk::FrameWindow*>(qb::desk::Window::fromhandle(h))) OnActivateTab(w);
        },
        Qt::QueuedConnection);
  };
}

void CProjectsBar::AddFrame(qb::desk::FrameWindow* frame) {
  // Tested before the tab is added, so this runs for the first tab only; UpdateVisibility must
  // come after the adding, because it counts the tabs.
  if (tabs_->count() == 0) {
    tabsband_ = true;
    tabs_->show();
  }
  tabs_->AddFrame(frame);
  UpdateVisibility();
}

void CProjectsBar::RemoveFrame(qb::desk::FrameWindow* frame) {
  tabs_->RemoveFrame(frame);
  // Here the count is taken after the removal, so losing the last tab hides the strip and then the
  // bar.
  if (tabs_->count() == 0) {
    tabsband_ = false;
    tabs_->hide();
  }
  UpdateVisibility();
}

int CProjectsBar::SelectFrame(qb::desk::FrameWindow* frame) { return tabs_->SelectFrame(frame); }

void CProjectsBar::UpdateDocumentTabs(qb::desk::Document* document) { tabs_->UpdateDocumentTabs(document); }

void CProjecctSplitButton::OnDropDown(qb::winpoint screen) { (void)screen; }

void CProjectsBar::SetDisplay(int mode, uint32_t colourref) {
  // Red is in the lowest byte: 0x15A8FC gives (252, 168, 21).
  const QColor colour(static_cast<int>(colourref & 0xFF), static_cast<int>((colourref >> 8) & 0xFF),
                      static_cast<int>((colourref >> 16) & 0xFF));
  tabs_->SetAccentColour(colour);
  if (projects_ != nullptr) projects_->SetBackgroundColor(colourref);
  tabs_->update();
  update();
  // Must be set before UpdateVisibility, which decides by it.
  mode_ = mode;
  UpdateVisibility();
}

void CProjectsBar::UpdateVisibility() {
  const bool want = mode_ == 1 && tabs_->count() > 0;
  // isVisibleTo tells whether the bar would show if its parent did, so the comparison also holds
  // while the main window is still hidden. The callback runs only on a real change: a second tab
  // in mode 1 causes no new layout.
  if (isVisibleTo(parentWidget()) == want) return;
  setVisible(want);
  if (onvisibility) onvisibility();
}

intptr_t CProjectsBar::OnActivateTab(qb::desk::FrameWindow* frame) {
  if (frame == nullptr || owner_ == nullptr) return 0;
  // Only MDI children can be activated; other frames are ignored, and the result is 0 either way.
  if (auto* child = dynamic_cast<qb::desk::MdiChild*>(frame)) owner_->activate(child);
  return 0;
}

}  // namespace qb::ui
