/*
 * Lets an edit combine an accent key with the next character typed. A key-down with Ctrl held
 * stores the accent in accent_, and the next printable character message uses it up, replacing the
 * selection with the combined UTF-8 letter. The key is decoded through a fixed table instead of
 * the character message, because Ctrl changes what that message carries.
 */
#include "ui/common/controls/accentedit.h"

#include <cstring>

#include "iface/cmdwindows.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"

namespace {

constexpr char kAccents[] = "&:`'^@,~/";

}  // namespace

char KeyCharacter(uint32_t key, bool shift) {
  if (key >= qb::kKeyA && key <= qb::kKeyZ) return static_cast<char>(shift ? key : key - 'A' + 'a');
  // Digit keys with Shift index the string by their digit: 7 gives '&'.
  if (key >= qb::kKey0 && key <= qb::kKey0 + 9) return shift ? ")!@#$%^&*("[key - qb::kKey0] : static_cast<char>(key);
  switch (key) {
    case qb::kKeyOemSemicolon: return shift ? ':' : ';';
    case qb::kKeyOemPlus: return shift ? '+' : '=';
    case qb::kKeyOemComma: return shift ? '<' : ',';
    case qb::kKeyOemMinus: return shift ? '_' : '-';
    case qb::kKeyOemPeriod: return shift ? '>' : '.';
    case qb::kKeyOemSlash: return shift ? '?' : '/';
    case qb::kKeyOemGrave: return shift ? '~' : '`';
    case qb::kKeyOemOpen: return shift ? '{' : '[';
    case qb::kKeyOemBackslash: return shift ? '|' : '\\';
    case qb::kKeyOemClose: return shift ? '}' : ']';
    case qb::kKeyOemQuote: return shift ? '"' : '\'';
    case qb::kKeySpace: return ' ';
    default: return 0;
  }
}

char AccentOfKey(uint32_t key, bool shift) {
  const char c = KeyCharacter(key, shift);
  // The zero test has to come first, since strchr also finds the terminating zero of the list.
  return c != 0 && std::strchr(kAccents, c) != nullptr ? c : 0;
}

std::string CombineAccent(char accent, uint32_t character) {
  if (character > 0xFF) return std::string();
  const int letter = iaddaccenttoisochar(static_cast<unsigned char>(accent), static_cast<int>(character));
  if (letter <= 0 || letter > 0xFF) return std::string();
  if (letter < 0x80) return std::string(1, static_cast<char>(letter));
  // The core's 8-bit letters are those of the Western Windows code page:
  // its two letters among 0x80..0x9F are no Latin-1 controls.
  uint32_t code = static_cast<uint32_t>(letter);
  // These two codes are the oe ligature and the capital Y with diaeresis, which Unicode places at
  // U+0153 and U+0178.
  if (code == 0x9C) code = 0x153;
  if (code == 0x9F) code = 0x178;
  std::string s;
  if (code < 0x800) {
    // The code is split into a lead byte and six low bits: 0xE9 becomes 0xC3 0xA9.
    s += static_cast<char>(0xC0 | (code >> 6));
  } else {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (code & 0x3F));
  return s;
}

intptr_t CAccentEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgKeyDown) {
    const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
    if ((qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0) {
      const bool shift = (qb::desk::getkeystate(qb::kKeyShift) & qb::kKeyStateDown) != 0;
      // Keys without a character, such as Shift itself, keep the armed accent; a character key
      // that is no accent disarms it.
      if (KeyCharacter(static_cast<uint32_t>(wparam), shift) != 0) accent_ = AccentOfKey(static_cast<uint32_t>(wparam), shift);
    }
    return r;
  }
  // The arming key's own character (Ctrl still down) never shows.
  if (message == qb::kMsgChar && accent_ != 0 && (qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0)
    return 0;
  // Control characters such as Backspace pass through and leave the accent armed.
  if (message == qb::kMsgChar && accent_ != 0 && wparam >= 32) {
    const std::string letter = CombineAccent(accent_, static_cast<uint32_t>(wparam));
    // Cleared even if nothing combines; the character is then typed plain.
    accent_ = 0;
    if (!letter.empty()) {
      replacesel(letter);
      return 0;
    }
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}
