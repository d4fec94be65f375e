// Every dialog template of the resources, as the dialog layer builds it:
// no placeholder texts, every control inside its dialog, every text whole
// in its control, a way to close each window, and a window the template
// does not place opening over its owner's work area, below the menus.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QtTest/QTest>
#include <algorithm>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/docview.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

bool ownerdrawn(const res::dialogcontrol& c) {
  return std::string_view(c.classname) == "button" && (c.style & kButtonKindMask) == kButtonOwnerDraw;
}

bool dropdowncombo(const res::dialogcontrol& c) {
  return std::string_view(c.classname) == "combobox" && (c.style & kComboKindMask) != kComboSimple;
}

// What the control shows: "&" marks the mnemonic, "&&" is one "&".
QString shown(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string where(const res::dialogtemplate& t, const res::dialogcontrol& c) {
  return "dialog " + std::to_string(t.id) + " \"" + t.caption + "\", control " + std::to_string(c.id) + " \"" +
         c.text + "\"";
}

TEST(DialogTemplates, HoldNoPlaceholderAndKeepEveryControlInside) {
  // Texts a resource editor leaves on a control nobody named.
  const QRegularExpression placeholder(QStringLiteral("^(按钮|Button|Static|Edit|Check|Radio)\\s*\\d*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const std::vector<uint32_t> ids = res::dialogids();
  ASSERT_GT(ids.size(), 100u);
  for (uint32_t id : ids) {
    const res::dialogtemplate& t = *res::dialog(id);
    for (const res::dialogcontrol& c : t.items()) {
      // An owner-drawn button shows the picture its class draws, never its text.
      if (!ownerdrawn(c)) {
        EXPECT_FALSE(placeholder.match(QString::fromUtf8(c.text)).hasMatch()) << where(t, c) << ": a placeholder text";
      }
      // A control the template hides is placed by the class that shows it.
      if (!(c.style & kStyleVisible)) continue;
      // A drop-down combo's height is that of its open list: the closed box
      // is what must fit.
      const int bottom = c.y + (dropdowncombo(c) ? std::min<int>(c.cy, 12) : c.cy);
      EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.cx <= t.cx && bottom <= t.cy)
          << where(t, c) << " at " << c.x << "," << c.y << " size " << c.cx << "x" << c.cy << " outside " << t.cx
          << "x" << t.cy;
    }
    // A window of its own (not a page inside another) closes by its close
    // box or by a button that ends it; a pop-up without a title is the
    // drop-down part of the control that opens it, gone with a pick or a
    // click elsewhere.
    const bool dropdown = (t.style & kStylePopup) && (t.style & kStyleCaption) != kStyleCaption;
    if (!(t.style & kStyleChild) && !dropdown) {
      const bool closebox = (t.style & kStyleSysMenu) && (t.style & kStyleCaption) == kStyleCaption;
      const bool button = t.find(kAnswerOk) != nullptr || t.find(kAnswerCancel) != nullptr;
      EXPECT_TRUE(closebox || button) << "dialog " << id << " \"" << t.caption << "\" has no way to close it";
    }
  }
}

// Whether the text fits the control as the layer made it; the reason when
// it does not.
std::string clipped(QWidget* w) {
  const QFontMetrics fm(w->font());
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = shown(label->text());
    if (text.isEmpty() || !label->pixmap().isNull()) return {};
    if (label->wordWrap() && w->height() >= 2 * fm.lineSpacing()) {
      const QRect need = fm.boundingRect(QRect(0, 0, w->width(), 10000), Qt::TextWordWrap, text);
      if (need.height() > w->height()) return "needs " + std::to_string(need.height()) + " pixels high";
      return {};
    }
    const int need = fm.horizontalAdvance(text);
    if (need > w->width()) return "needs " + std::to_string(need) + " pixels, has " + std::to_string(w->width());
    return {};
  }
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (b == nullptr || b->text().isEmpty() || !b->icon().isNull()) return {};
  const QString text = shown(b->text());
  int need = fm.horizontalAdvance(text);
  if (qobject_cast<QCheckBox*>(w) != nullptr)
    need += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
            w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
  else if (qobject_cast<QRadioButton*>(w) != nullptr)
    need += w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
            w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
  else
    need += 2;  // the push button's frame
  if (need > w->width()) return "needs " + std::to_string(need) + " pixels, has " + std::to_string(w->width());
  return {};
}

TEST_F(DeskTest, DialogTemplatesShowEveryTextWholeAndOpenBelowTheMenus) {
  // The owner: a main window with its menu bar, as the program shows one.
  FrameWindow frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow | kStyleVisible, 0, nullptr, winrect{20, 20, 780, 580}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.widget()));
  const int menubottom = frame.clienttoscreen({0, frame.layoutrect().top}).y;
  const winrect owner = frame.windowrect();
  for (uint32_t id : res::dialogids()) {
    const res::dialogtemplate& t = *res::dialog(id);
    // Pages and panels are parts of their parent's area, placed by it.
    if (t.style & kStyleChild) continue;
    Dialog d(id);
    ASSERT_TRUE(d.createmodeless(&frame)) << id;
    QWidget* dw = d.widget();
    const std::string name = "dialog " + std::to_string(id) + " \"" + t.caption + "\"";
    for (const res::dialogcontrol& c : t.items()) {
      Window* control = c.id >= 0 ? d.getdlgitem(static_cast<uint32_t>(c.id)) : nullptr;
      QWidget* w = control != nullptr ? control->widget() : nullptr;
      if (w == nullptr || w->isHidden() || ownerdrawn(c)) continue;
      const std::string why = clipped(w);
      EXPECT_TRUE(why.empty()) << where(t, c) << " is clipped: " << why;
      if (qobject_cast<QComboBox*>(w) == nullptr) {
        EXPECT_TRUE(dw->rect().contains(w->geometry())) << where(t, c) << " reaches outside the dialog";
      }
    }
    // Labels nobody addresses (id -1) are checked by their texts.
    for (QLabel* label : dw->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (label->isHidden()) continue;
      const std::string why = clipped(label);
      EXPECT_TRUE(why.empty()) << name << ", label \"" << label->text().toStdString() << "\" is clipped: " << why;
    }
    if (t.x == 0 && t.y == 0) {
      const winrect r = d.windowrect();
      // Centred on the owner as far as it fits there.
      if (r.height() <= owner.height() - 2 * (menubottom - owner.top)) {
        EXPECT_GE(r.top, menubottom) << name << " opens over the owner's menus at " << r.left << "," << r.top;
        EXPECT_NEAR((r.left + r.right) / 2, (owner.left + owner.right) / 2, 2) << name << " is not centred";
      }
    }
    d.destroywindow();
  }
  frame.destroywindow();
}

}  // namespace
