#include "ui/common/controls/picturecombos.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

QIcon pictureof(uint32_t id) {
  const std::span<const uint8_t> bytes = qb::res::image(id);
  QPixmap p;
  if (!bytes.empty()) p.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
  return QIcon(p);
}

}  // namespace

int CPictureComboBox::AddEntry(intptr_t data) {
  int at = getcount();
  if (sorted_ || (style() & qb::kComboSort) != 0) {
    at = 0;
    while (at < getcount() && CompareItem(EntryData(at), data) <= 0) ++at;
  }
  const int index = insertstring(at, std::to_string(data));
  if (index < 0) return index;
  setitemdata(index, static_cast<uintptr_t>(data));
  if (auto* c = qobject_cast<QComboBox*>(widget())) {
    const uint32_t id = GetItemBitmapId(data);
    c->setItemIcon(index, pictureof(id));
    c->setIconSize(QSize(104, 19));
  }
  return index;
}

void CDimTextPosComboBox::FillPositions(int value) {
  if (value >= 0) {
    AddEntry(value);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (standard_ == 0) AddEntry(i);
    else setitemdata(i, static_cast<uintptr_t>(i));
  }
  standard_ = 1;
}

bool FillArrowTypes(CPictureComboBox* combo) {
  if (combo == nullptr) return false;
  combo->resetcontent();
  for (int i = 0; i < 12; ++i) combo->AddEntry(i);
  return true;
}

bool CArrowSizePtComboBox::Attach(qb::desk::Window* dialog, uint32_t id) {
  qb::desk::Window* w = dialog != nullptr ? dialog->getdlgitem(id) : nullptr;
  auto* c = w != nullptr ? qobject_cast<QComboBox*>(w->widget()) : nullptr;
  if (c == nullptr || c->lineEdit() == nullptr) return false;
  // Typing alone: a choice from the list or a text set by the program
  // leaves the flag as it is.
  QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString&) { edited = 1; });
  return true;
}
