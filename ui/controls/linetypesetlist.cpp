/*
 * Stores rule-type entries as the item data of an owner-drawn list box and paints each row from
 * its entry. Rows added with a code and attribute word go through keep, which builds the entry and
 * hands it to the base class to own. drawitem later gets the same pointer back through the item's
 * data, so an entry must live as long as its row.
 */
#include "ui/controls/linetypesetlist.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/qt/qtdc.h"
#include "ui/common/util/ruletypes.h"

using qb::desk::listdrawitem;
using qb::desk::syscolour;

CLineTypeSetListBox::~CLineTypeSetListBox() = default;

// A negative index means no row was made, and it is passed on before an entry is built. The
// attribute word replaces the pointage NewEntry set, before SetEntry takes ownership.
int CLineTypeSetListBox::keep(int at, int code, uint32_t attributes, const std::string& name) {
  if (at < 0) return at;
  auto entry = NewEntry(name, code);
  entry->penwidth = static_cast<int32_t>(attributes);
  SetEntry(at, std::move(entry));
  return at;
}

int CLineTypeSetListBox::AddEntry(const std::string& text, int code, uint32_t attributes, const std::string& name) {
  return keep(addstring(text), code, attributes, name);
}

int CLineTypeSetListBox::InsertEntry(int index, const std::string& text, int code, uint32_t attributes,
                                     const std::string& name) {
  return keep(insertstring(index, text), code, attributes, name);
}

// The entry is forgotten while index still names its row; after the deletion the next row would
// have moved up and lost its entry instead.
void CLineTypeSetListBox::DeleteString(int index) {
  ForgetEntry(index);
  deletestring(index);
}

void CLineTypeSetListBox::SetItemPointer(int index, CLineTypeEntry* entry) {
  setitemdata(index, reinterpret_cast<uintptr_t>(entry));
}

CLineTypeEntry* CLineTypeSetListBox::GetItemPointer(int index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  return reinterpret_cast<CLineTypeEntry*>(getitemdata(index));
}

// kNoCode equals kNamed, 65535, so rows of named rules give -1, as does the closing entry.
int CLineTypeSetListBox::CodeAt(int index) const {
  const CLineTypeEntry* entry = EntryAt(index);
  if (entry == nullptr || entry->linetype < 0 || entry->linetype >= kNoCode) return -1;
  return entry->linetype;
}

// Refused up front, because -1 would otherwise match the first row without a code.
int CLineTypeSetListBox::FindCode(int code) const {
  if (code < 0 || code >= kNoCode) return -1;
  for (int i = 0; i < getcount(); ++i)
    if (CodeAt(i) == code) return i;
  return -1;
}

// A row without an entry is left unpainted. The background is filled before the text goes over it.
void CLineTypeSetListBox::drawitem(listdrawitem& item) {
  const CLineTypeEntry* entry = reinterpret_cast<const CLineTypeEntry*>(item.data);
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
  // The text starts 2 units in from the left: a row from 0 to 100 gives it 2 to 100, while the
  // clip covers the full row.
  const QRect row(r.left + 2, r.top, r.right - r.left - 2, r.bottom - r.top);
  painter.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
