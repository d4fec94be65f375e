/*
 * Hands out ids from a rising counter and finds the objects through a hash map, which holds bare
 * pointers and never deletes what they point to.
 */
#include "platform/base/handles.h"

namespace qb {

windowid handletable::add(void* object) {
  if (object == nullptr) return kNoWindow;
  while (next_ == kNoWindow || objects_.count(next_) != 0) ++next_;
  const windowid id = next_++;
  objects_.emplace(id, object);
  return id;
}

bool handletable::remove(windowid id) { return objects_.erase(id) != 0; }

bool handletable::replace(windowid id, void* object) {
  auto it = objects_.find(id);
  // Null is refused because find() answers null for an unknown id.
  if (it == objects_.end() || object == nullptr) return false;
  it->second = object;
  return true;
}

void* handletable::find(windowid id) const {
  auto it = objects_.find(id);
  return it != objects_.end() ? it->second : nullptr;
}

handletable& windowhandles() {
  static handletable table;
  return table;
}

bool iswindow(windowid id) { return windowhandles().contains(id); }

}  // namespace qb
