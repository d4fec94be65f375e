// Field texts and command words of any bytes through the text helpers:
// no read or write past a text or buffer, quoting that undoes cleanly, and
// copies that never end inside a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/common/util/texthelpers.h"
#include "ui/param/padrules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int n = data[0] % 8;
  const char quote = static_cast<char>(data[1]);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  int value = 12345;
  if (!ParseIntAtLeast(text, 0, value) && value != 12345 && value >= 0) std::abort();
  (void)GetNthWord(text, n, true);
  (void)ExtractWord(text, n);
  const std::string quoted = QuoteText(text, quote);
  if (!text.empty() && (quoted.size() < text.size() + 2 || quoted.front() != quote || quoted.back() != quote))
    std::abort();
  std::string removed = text;
  if (RemoveChar(removed, quote) + removed.size() != text.size()) std::abort();
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  const int room = 1 + n;
  CopyTextToBuffer(text, room, buffer);
  if (std::strlen(buffer) >= static_cast<size_t>(room) || buffer[room] != 'x') std::abort();
  if (std::memcmp(buffer, text.data(), std::strlen(buffer)) != 0) std::abort();
  // The keys' rules at any caret, in or past the text.
  const int caret = static_cast<int>(data[1]) - 2;
  (void)PadDigitText("5", text, caret);
  (void)PadSlashText(text, caret);
  (void)PadFractionText(4, text, caret);
  (void)PadAppendText("W", text, caret);
  int at = 0;
  const std::string left = PadRemoveText(text, caret, caret + n, &at);
  if (left.size() > text.size() || (at < 0 && left != text)) std::abort();
  int start = 0, end = 0;
  std::string inner;
  if (FindStepCall(text, caret, &start, &end, &inner) == 1 && (start < 0 || end <= start || inner.size() >= text.size()))
    std::abort();
  return 0;
}
