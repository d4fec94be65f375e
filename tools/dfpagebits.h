// Small helpers the property defaults pages share for their lists and names.
#pragma once

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

namespace dfpagebits {

inline qb::desk::ComboBox* combo(const qb::desk::Dialog* page, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(id));
}

// A fixed-size name field of a defaults record, for showing.
inline std::string field(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

// Selects the first entry that begins with the text (any case when nocase),
// else shows the text.
inline void selectortype(qb::desk::ComboBox* box, const std::string& text, bool nocase = false) {
  if (box == nullptr) return;
  const std::string want = nocase ? qb::tolowerascii(text) : text;
  for (int i = 0; i < box->getcount(); ++i) {
    const std::string t = nocase ? qb::tolowerascii(box->getlbtext(i)) : box->getlbtext(i);
    if (t.rfind(want, 0) == 0) {
      box->setcursel(i);
      return;
    }
  }
  box->setcursel(-1);
  box->settext(text);
}

}  // namespace dfpagebits
