// The bend surface record of a face that bends: what the bend getters read
// of it. The fold solver owns the record and adds to it.
#pragma once

struct zbentface {
  float width = 0.0f;  // across the whole bend; its sign carries no meaning
};
