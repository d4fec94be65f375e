// Cursors: the system's shapes and the program's cursor resources.
#pragma once

#include <cstdint>

class QCursor;

namespace qb::desk {

class Cursor {
 public:
  enum class shape : uint8_t {
    none, arrow, ibeam, wait, cross, uparrow, sizeall, sizenwse, sizenesw, sizewe, sizens, no, hand,
    appstarting, help, resource,
  };
  Cursor() = default;
  static Cursor standard(shape s) { return Cursor(s, 0); }
  // A system cursor by its stored id (kCursorArrow ...) or a cursor
  // resource of the program; none when the id names neither.
  static Cursor load(uint32_t id);
  shape kind() const { return shape_; }
  uint32_t resource() const { return id_; }
  bool isnone() const { return shape_ == shape::none; }
  bool operator==(const Cursor& o) const { return shape_ == o.shape_ && id_ == o.id_; }
  QCursor qcursor() const;

 private:
  Cursor(shape s, uint32_t id) : shape_(s), id_(id) {}
  shape shape_ = shape::none;
  uint32_t id_ = 0;
};

// Shows a cursor over the window under the pointer (or the window holding
// the capture) at once; answers the cursor shown before.
Cursor setcursor(Cursor c);
Cursor currentcursor();

}  // namespace qb::desk
