// The pool discipline of the 3D side: a process-wide free list chained
// through the record's own link, a live count, clearing on allocation.
#pragma once

#include <cstdint>
#include <vector>

// A walk of a chain of records waits on each record in turn. Records made
// one after another lie side by side in their pool's blocks, so the record
// some places further on in memory is most likely the one the walk meets
// there: asked for ahead, its wait overlaps the walk's instead of following
// it. Only a hint: where another record or none lies there, a line is read
// for nothing.
template <class T>
[[gnu::always_inline]] inline void prefetchahead(const T* r, int places) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(r) + places * sizeof(T)));
}

// With Block above 0 the records come in blocks of that many, handed out in
// address order: records made one after another (a selection chain built
// fold by fold) then sit side by side wherever the heap's small free
// chunks lie, and a walk of them reads memory in order instead of waiting
// on each record in turn. Such a pool gives its blocks back only when no
// record of it is live.
template <class T, T* T::*Link, int Block = 0>
struct zpool3d {
  T* head = nullptr;
  int32_t live = 0;
  std::vector<T*> blocks;

  T* take() {
    if (Block > 0 && head == nullptr) {
      T* b = new T[Block]();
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
      for (T* b : blocks) delete[] b;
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
