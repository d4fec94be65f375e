// The nodes of a long string (longstr.h), for the callers that read and set
// short texts on a hot path, where a call costs as much as the copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/lang/shortcopy.h"

// The head keeps the total length beside its first characters; every further
// node only characters. A string is made with the nodes its text needs in one
// block behind the head, so that reading it back walks adjacent memory: a
// chain of separate nodes costs a cache miss a node once the texts no longer
// fit the cache (a command log of 10^5 commands read oldest first). Nodes an
// append adds later come from the heap one by one; a record that owns a long
// string must free it with freelongstr.
constexpr int kHeadChars = 8;
constexpr int kNodeChars = 10;
constexpr int kMaxLongStr = 32767;

struct zlongnode {
  zlongnode* next;
  char chars[kNodeChars];
};

struct zlongstring {
  zlongnode* next;
  int16_t length;
  char chars[kHeadChars];
  int16_t blocknodes;  // nodes made with the head, right behind it
  uint8_t ordered;     // the block came from the ordered pool of its size
};
static_assert(sizeof(zlongstring) == 24, "the flag sits in the head's padding");

// The chunks of a long string are short: a few wide moves copy them.
[[gnu::always_inline]] inline void copychunk(char* to, const char* from, int n) {
  if (n > 0) copyshort(to, from, static_cast<size_t>(n));
}

// A chunk of size characters (at most 16) holding n of text, zeros after.
template <int size>
[[gnu::always_inline]] inline void putchunk(char* chars, const char* text, int n) {
  std::memset(chars, 0, size);
  copychunk(chars, text, n);
}

// copylongtext, for a caller that copies texts by the million.
[[gnu::always_inline]] inline int copylongtextnow(const zlongstring* str, char* buffer, int capacity) {
  if (str == nullptr) return 0;
  const int length = str->length;
  if (length > capacity) return -1;
  copychunk(buffer, str->chars, length < kHeadChars ? length : kHeadChars);
  int pos = kHeadChars;
  for (const zlongnode* node = str->next; node != nullptr && pos < length; node = node->next) {
    const int m = length - pos < kNodeChars ? length - pos : kNodeChars;
    copychunk(buffer + pos, node->chars, m);
    pos += m;
  }
  return length;
}

// What setlongstr does without the heap: a text over a chain of as many
// nodes, the common case of a variable set over and over, copied in place.
// False, with nothing changed, when the chain must grow or shrink (or be
// made or freed): setlongstr then.
[[gnu::always_inline]] inline bool setlongstrinplace(zlongstring* head, const char* text, int length) {
  if (head == nullptr || length <= 0 || length > kHeadChars + kNodeChars) return false;
  zlongnode* node = head->next;
  if (length <= kHeadChars && node == nullptr) {
    head->length = static_cast<int16_t>(length);
    putchunk<kHeadChars>(head->chars, text, length);
    return true;
  }
  if (length > kHeadChars && node != nullptr && node->next == nullptr) {
    head->length = static_cast<int16_t>(length);
    putchunk<kHeadChars>(head->chars, text, kHeadChars);
    putchunk<kNodeChars>(node->chars, text + kHeadChars, length - kHeadChars);
    return true;
  }
  return false;
}
