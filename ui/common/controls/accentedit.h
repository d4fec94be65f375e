// Edits that type accented Latin letters without dead keys: Ctrl with one
// of the accent keys (& : ` ' ^ @ , ~ /) arms the accent, and the next
// printable character is combined with it into one letter by the core.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

// The character a key gives with the shift state alone, 0 for none.
char KeyCharacter(uint32_t key, bool shift);
// The accent armed by Ctrl with a key: the key's character when it is one
// of the accents, else 0.
char AccentOfKey(uint32_t key, bool shift);
// The combined letter of an accent and a character as UTF-8 (the core's
// Latin-1 letter); empty when they do not combine.
std::string CombineAccent(char accent, uint32_t character);

class CAccentEdit : public qb::desk::Edit {
 public:
  char PendingAccent() const { return accent_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  char accent_ = 0;
};
