// The cameras a 3D view has shown, kept in a ring so that the view can go
// back and forth between them, and the render mode a stored view type asks
// for.
#pragma once

#include <vector>

#include "core/fold/camera3d.h"

struct zdoc_tag;
struct zview_tag;

class zviewhistory3d {
 public:
  // A ring of size cameras; sizes below 2 become 8.
  explicit zviewhistory3d(int size = 8);
  int size() const { return static_cast<int>(ring_.size()); }
  // Keeps the camera as the newest: a camera already kept moves there.
  void push(const z3dcamera& camera);
  // The newest kept entry equal to the camera, or -1.
  int find(const z3dcamera& camera) const;
  // How many entries are in use.
  int count() const;
  int current() const { return current_; }
  const z3dcamera& at(int i) const { return ring_[i]; }
  // Whether going back or forth would find a camera other than this one.
  bool canstep(const z3dcamera& camera) const;
  // The view's camera from the entry before (back) or after the current
  // one: back takes over the angles, distance and points only, forth the
  // whole camera. False when there is no entry to go to.
  bool back(zdoc_tag* doc, zview_tag* view);
  bool forth(zdoc_tag* doc, zview_tag* view);

  // Two cameras count as one view when distance, angles, field of view,
  // eye and target differ by at most 0.005 each.
  static bool same(const z3dcamera& a, const z3dcamera& b);

 private:
  bool used(int i) const { return ring_[i].viewangle != 0.0f; }
  bool step(zdoc_tag* doc, zview_tag* view, int direction);
  std::vector<z3dcamera> ring_;
  int next_ = 0;
  int current_ = 0;
};

// The render mode of a stored view type (0 solid, 1 solid with edges, 2
// edges highlighted, 3 hidden lines removed, 4 wire frame); any other type
// keeps the mode given.
int rendermodeforviewtype(int viewtype, int current);
