#include "ui/controls/linetypesetlist.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/qt/qtdc.h"
#include "ui/common/util/ruletypes.h"

using qb::desk::listdrawitem;
using qb::desk::syscolour;

CLineTypeSetListBox::~CLineTypeSetListBox() = default;

CLineTypeSetListBox::Entry* CLineTypeSetListBox::keep(int code, uint32_t attributes, const std::string& name) {
  auto entry = std::make_unique<Entry>();
  entry->code = code;
  entry->attributes = attributes;
  entry->name = name;
  entries_.push_back(std::move(entry));
  return entries_.back().get();
}

int CLineTypeSetListBox::AddEntry(const std::string& text, int code, uint32_t attributes, const std::string& name) {
  const int at = addstring(text);
  if (at >= 0) setitemdata(at, reinterpret_cast<uintptr_t>(keep(code, attributes, name)));
  return at;
}

int CLineTypeSetListBox::InsertEntry(int index, const std::string& text, int code, uint32_t attributes,
                                     const std::string& name) {
  const int at = insertstring(index, text);
  if (at >= 0) setitemdata(at, reinterpret_cast<uintptr_t>(keep(code, attributes, name)));
  return at;
}

void CLineTypeSetListBox::ResetContent() {
  resetcontent();
  entries_.clear();
}

const CLineTypeSetListBox::Entry* CLineTypeSetListBox::EntryAt(int index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  return reinterpret_cast<const Entry*>(getitemdata(index));
}

int CLineTypeSetListBox::CodeAt(int index) const {
  const Entry* entry = EntryAt(index);
  if (entry == nullptr || entry->code < 0 || entry->code >= kNoCode) return -1;
  return entry->code;
}

int CLineTypeSetListBox::FindCode(int code) const {
  if (code < 0 || code >= kNoCode) return -1;
  for (int i = 0; i < getcount(); ++i)
    if (CodeAt(i) == code) return i;
  return -1;
}

void CLineTypeSetListBox::drawitem(listdrawitem& item) {
  const Entry* entry = reinterpret_cast<const Entry*>(item.data);
  if (entry == nullptr || item.dc == nullptr) return;
  const qb::winrect& r = item.rect;
  const bool selected = (item.state & qb::desk::kItemSelected) != 0;
  const qb::colorref back = getsyscolour(selected ? syscolour::highlight : syscolour::window);
  const qb::colorref fore = getsyscolour(selected ? syscolour::highlighttext : syscolour::windowtext);
  item.dc->fillrect(qb::dcrect{r.left, r.top, r.right, r.bottom}, back);
  // The name as shown: a built-in special rule by its display text, any
  // other name as the design spells it. Drawn in the list's own font, whose
  // fallbacks give Chinese names their full height; '&' stays as it is.
  const QString text = QString::fromStdString(TranslateRuleTypeName(entry->name));
  QImage pixels = item.dc->image();
  if (pixels.isNull()) return;
  QPainter painter(&pixels);
  if (QWidget* w = widget()) painter.setFont(w->font());
  painter.setPen(QColor(qb::redof(fore), qb::greenof(fore), qb::blueof(fore)));
  const QRect row(r.left + 2, r.top, r.right - r.left - 2, r.bottom - r.top);
  painter.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
