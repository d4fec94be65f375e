/*
 * Lays out a row of checkable Qt buttons with pictures cut from one strip, and reports a click to
 * the parent window as a command message. Creation fills two parallel lists, and a button is
 * matched to its command by index. A click sets the checks first and tells the parent afterwards,
 * so the parent's handler already sees the new state.
 */
#include "ui/controls/checkgroupbar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

bool CCheckGroupBar::Create(qb::desk::Window* parent, uint32_t id, uint32_t stripimage,
                            const std::vector<uint32_t>& commands) {
  if (parent == nullptr || parent->widget() == nullptr || exists()) return false;
  auto* bar = new QWidget(parent->widget());
  if (!attach(bar, parent, id)) {
    delete bar;
    return false;
  }
  QPixmap strip;
  const auto bytes = qb::res::image(stripimage);
  if (!bytes.empty()) strip.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
  // Cells are square, their side being the strip's height: in a strip 16 pixels high, button 2
  // takes the columns 32 to 47. Without a picture the buttons stay blank at 16 pixels.
  const int cell = strip.isNull() ? 16 : strip.height();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  buttons_.clear();
  commands_ = commands;
  for (size_t n = 0; n < commands.size(); ++n) {
    auto* b = new QToolButton(bar);
    b->setCheckable(true);
    b->setAutoRaise(false);
    if (!strip.isNull()) b->setIcon(QIcon(strip.copy(static_cast<int>(n) * cell, 0, cell, cell)));
    b->setIconSize(QSize(cell, cell));
    row->addWidget(b);
    // The page decides the checks: the click only tells it.
    QObject::connect(b, &QToolButton::clicked, b, [this, n] { Click(n); });
    buttons_.push_back(b);
  }
  bar->adjustSize();
  bar->show();
  return true;
}

void CCheckGroupBar::CheckOnly(uint32_t command) {
  for (size_t n = 0; n < buttons_.size(); ++n) buttons_[n]->setChecked(commands_[n] == command && command != 0);
}

bool CCheckGroupBar::IsChecked(uint32_t command) const {
  for (size_t n = 0; n < buttons_.size(); ++n)
    if (commands_[n] == command) return buttons_[n]->isChecked();
  return false;
}

void CCheckGroupBar::Click(size_t n) {
  if (n >= buttons_.size()) return;
  // Qt has already toggled the button the user clicked, so a click on the checked one has just
  // released it; this puts it down again.
  CheckOnly(commands_[n]);
  if (qb::desk::Window* p = parent())
    p->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(commands_[n]), qb::kNotifyButtonClicked),
                   static_cast<intptr_t>(handle()));
}
