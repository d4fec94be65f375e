// The pool discipline of the 3D side: a process-wide free list chained
// through the record's own link, a live count, clearing on allocation.
#pragma once

#include <cstdint>

template <class T, T* T::*Link>
struct zpool3d {
  T* head = nullptr;
  int32_t live = 0;

  T* take() {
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
    while (head != nullptr) {
      T* next = head->*Link;
      delete head;
      head = next;
    }
  }
};
