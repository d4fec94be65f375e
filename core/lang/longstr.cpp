#include "core/lang/longstr.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/lang/longstrnodes.h"
#include "core/lang/shortcopy.h"
#include "core/model/recordslabs.h"

namespace {

// Blocks of up to this many nodes have ordered pools; longer texts (rare in
// a command log) come from the heap. Under the address sanitizer every
// block is a heap block of its own, so that a use after release is caught.
constexpr int kOrderedClasses = 25;
constexpr bool kOrderTexts = !kAddressSanitizer;

// One pool per block size, made on first use and never torn down, so that a
// record released by a destructor at exit still finds its pool.
zrecordpool& orderedpool(int nodes) {
  static zrecordpool* pools[kOrderedClasses] = {};
  zrecordpool*& p = pools[nodes];
  if (p == nullptr) {
    p = new zrecordpool();
    p->setup(sizeof(zlongstring) + static_cast<size_t>(nodes) * sizeof(zlongnode), 64, 16384);
  }
  return *p;
}

// The nodes a text of length characters takes after the head.
int nodesfor(int length) { return length > kHeadChars ? (length - kHeadChars + kNodeChars - 1) / kNodeChars : 0; }

zlongnode* blocknode(zlongstring* head, int i) { return reinterpret_cast<zlongnode*>(head + 1) + i; }

// A zeroed head with nodes linked behind it in one allocation; with
// ordered, from the pool of its size where there is one.
zlongstring* newblock(int nodes, bool ordered = false) {
  ordered = ordered && kOrderTexts && nodes < kOrderedClasses;
  void* mem = ordered ? orderedpool(nodes).take()
                      : ::operator new(sizeof(zlongstring) + static_cast<size_t>(nodes) * sizeof(zlongnode));
  auto* head = new (mem) zlongstring{};
  head->blocknodes = static_cast<int16_t>(nodes);
  head->ordered = ordered ? 1 : 0;
  zlongnode** link = &head->next;
  for (int i = 0; i < nodes; ++i) {
    zlongnode* node = new (blocknode(head, i)) zlongnode{};
    *link = node;
    link = &node->next;
  }
  return head;
}

// Frees a node unless it lives in its head's block.
void freenode(zlongstring* head, zlongnode* node) {
  const auto at = reinterpret_cast<uintptr_t>(node);
  const auto first = reinterpret_cast<uintptr_t>(blocknode(head, 0));
  if (at >= first && at < first + static_cast<uintptr_t>(head->blocknodes) * sizeof(zlongnode)) return;
  delete node;
}

// Appends nodes for length characters after the last node (or head) `tail`.
void appendnodes(zlongnode** link, const char* text, int length) {
  while (length > 0) {
    auto* node = new zlongnode{};
    int n = length < kNodeChars ? length : kNodeChars;
    std::memcpy(node->chars, text, static_cast<size_t>(n));
    *link = node;
    link = &node->next;
    text += n;
    length -= n;
  }
}

void makeblock(const char* text, int length, zlongstring** out, bool ordered) {
  *out = nullptr;
  if (length <= 0) return;
  if (length > kMaxLongStr) length = kMaxLongStr;
  zlongstring* head = newblock(nodesfor(length), ordered);
  head->length = static_cast<int16_t>(length);
  int n = length < kHeadChars ? length : kHeadChars;
  std::memcpy(head->chars, text, static_cast<size_t>(n));
  for (zlongnode* node = head->next; node != nullptr; node = node->next) {
    text += n;
    length -= n;
    n = length < kNodeChars ? length : kNodeChars;
    std::memcpy(node->chars, text, static_cast<size_t>(n));
  }
  *out = head;
}

}  // namespace

void makelongstr(const char* text, int length, zlongstring** out) { makeblock(text, length, out, false); }

void makeorderedlongstr(const char* text, int length, zlongstring** out) { makeblock(text, length, out, true); }

void appendlongstr(const char* text, int length, zlongstring** inout) {
  if (length <= 0) return;
  zlongstring* head = *inout;
  if (head == nullptr) {
    makelongstr(text, length, inout);
    return;
  }
  int old = head->length;
  // The length is a signed 16-bit count: what would pass 32,767 is dropped.
  if (length > kMaxLongStr - old) length = kMaxLongStr - old;
  if (length <= 0) return;
  head->length = static_cast<int16_t>(old + length);
  if (old < kHeadChars) {
    int n = kHeadChars - old;
    if (n > length) n = length;
    std::memcpy(head->chars + old, text, static_cast<size_t>(n));
    text += n;
    length -= n;
    old += n;
  }
  if (length == 0) return;
  // Walk to the last node; the characters in it follow from the old length.
  zlongnode** link = &head->next;
  zlongnode* last = nullptr;
  while (*link != nullptr) {
    last = *link;
    link = &last->next;
  }
  if (last != nullptr) {
    int used = (old - kHeadChars) % kNodeChars;
    if (used == 0 && old > kHeadChars) used = kNodeChars;
    int n = kNodeChars - used;
    if (n > length) n = length;
    std::memcpy(last->chars + used, text, static_cast<size_t>(n));
    text += n;
    length -= n;
  }
  appendnodes(link, text, length);
}

void igettextstr_impl(const zlongstring* str, char* buffer, int16_t* outlength) {
  if (str == nullptr) {
    *outlength = 0;
    return;
  }
  int length = str->length;
  *outlength = static_cast<int16_t>(length);
  int n = length < kHeadChars ? length : kHeadChars;
  std::memcpy(buffer, str->chars, static_cast<size_t>(n));
  int pos = n;
  for (const zlongnode* node = str->next; node != nullptr && pos < length; node = node->next) {
    int m = length - pos < kNodeChars ? length - pos : kNodeChars;
    std::memcpy(buffer + pos, node->chars, static_cast<size_t>(m));
    pos += m;
  }
}

int longstrlen(const zlongstring* str) { return str == nullptr ? 0 : str->length; }

int copylongtext(const zlongstring* str, char* buffer, int capacity) { return copylongtextnow(str, buffer, capacity); }

std::string longstrtext(const zlongstring* str) {
  std::string text(static_cast<size_t>(longstrlen(str)), '\0');
  if (!text.empty()) copylongtext(str, text.data(), static_cast<int>(text.size()));
  return text;
}

void freelongstr(zlongstring** inout) {
  zlongstring* head = *inout;
  if (head == nullptr) return;
  zlongnode* node = head->next;
  while (node != nullptr) {
    zlongnode* next = node->next;
    freenode(head, node);
    node = next;
  }
  const bool ordered = head->ordered != 0;
  const int nodes = head->blocknodes;
  head->~zlongstring();
  if (ordered) orderedpool(nodes).give(head);
  else ::operator delete(head);
  *inout = nullptr;
}

namespace {

// setlongstr where the chain grows, shrinks, or is made or freed.
[[gnu::noinline]] void setlongstrslow(zlongstring** inout, const char* text, int length) {
  zlongstring* head = *inout;
  if (head == nullptr || length <= 0) {
    freelongstr(inout);
    makelongstr(text, length, inout);
    return;
  }
  if (length > kMaxLongStr) length = kMaxLongStr;
  head->length = static_cast<int16_t>(length);
  int n = length < kHeadChars ? length : kHeadChars;
  putchunk<kHeadChars>(head->chars, text, n);
  // A short text over a short text: the head alone.
  if (length <= kHeadChars && head->next == nullptr) return;
  text += n;
  length -= n;
  zlongnode** link = &head->next;
  while (length > 0 && *link != nullptr) {
    zlongnode* node = *link;
    const int m = length < kNodeChars ? length : kNodeChars;
    putchunk<kNodeChars>(node->chars, text, m);
    text += m;
    length -= m;
    link = &node->next;
  }
  zlongnode* rest = *link;
  *link = nullptr;
  while (rest != nullptr) {
    zlongnode* next = rest->next;
    freenode(head, rest);
    rest = next;
  }
  appendnodes(link, text, length);
}

}  // namespace

// The nodes already there are filled again (a variable set over and over
// keeps its nodes); only the difference is taken from or given back to the
// heap. The result is the string makelongstr would make.
void setlongstr(zlongstring** inout, const char* text, int length) {
  if (!setlongstrinplace(*inout, text, length)) setlongstrslow(inout, text, length);
}

// Copied node by node: a long string may hold up to 32,767 characters, so a
// fixed intermediate buffer of 4,096 would overrun on longer texts.
zlongstring* copylongstr(const zlongstring* str) {
  if (str == nullptr) return nullptr;
  zlongstring* head = newblock(longstrnodecount(str) - 1);
  head->length = str->length;
  std::memcpy(head->chars, str->chars, sizeof head->chars);
  zlongnode* copy = head->next;
  for (const zlongnode* node = str->next; node != nullptr; node = node->next, copy = copy->next)
    std::memcpy(copy->chars, node->chars, sizeof copy->chars);
  return head;
}

int longstrnodecount(const zlongstring* str) {
  if (str == nullptr) return 0;
  int count = 1;
  for (const zlongnode* node = str->next; node != nullptr; node = node->next) ++count;
  return count;
}
