// The pool discipline of the 3D side: a process-wide free list chained
// through the record's own link, a live count, clearing on allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// With Block above 0 the records come in blocks of that many, handed out in
// address order: records made one after another (a selection chain built
// fold by fold) then sit side by side wherever the heap's small free
// chunks lie, and a walk of them reads memory in order instead of waiting
// on each record in turn. Such a pool gives its blocks back only when no
// record of it is live.
// A block starts on a cache line, so that a record whose size is a
// multiple of the line holds its first fields (those a step reads together)
// in one line rather than across two.
template <class T, T* T::*Link, int Block = 0>
struct zpool3d {
  static constexpr size_t kLine = 64;
  T* head = nullptr;
  int32_t live = 0;
  std::vector<T*> blocks;

  T* take() {
    if (Block > 0 && head == nullptr) {
      blocks.reserve(blocks.size() + 1);
      T* b = static_cast<T*>(::operator new(sizeof(T) * Block, std::align_val_t{kLine}));
      for (int i = 0; i < Block; ++i) new (b + i) T();
      blocks.push_back(b);
      for (int i = Block - 1; i >= 0; --i) {
        b[i].*Link = head;
        head = b + i;
      }
    }
    T* r = head;
    if (r != nullptr) {
      head = r->*Link;
      *r = T{};
    } else {
      r = new T{};
    }
    ++live;
    return r;
  }
  void give(T* r) {
    if (r == nullptr) return;
    r->*Link = head;
    head = r;
    --live;
  }
  int32_t onfree() const {
    int32_t n = 0;
    for (const T* r = head; r != nullptr; r = r->*Link) ++n;
    return n;
  }
  void drain() {
    if (Block > 0) {
      if (live != 0) return;
      for (T* b : blocks) {
        for (int i = 0; i < Block; ++i) b[i].~T();
        ::operator delete(b, std::align_val_t{kLine});
      }
      blocks.clear();
      head = nullptr;
      return;
    }
    while (head != nullptr) {
      T* next = head->*Link;
      delete head;
      head = next;
    }
  }
};
