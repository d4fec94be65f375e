// Sizes of the tool boards of a layout.
#pragma once

// The size of the die board (board 1) or the lower board (board 2) along the
// axis 'X' or 'Y', in world units.
float toolboardsize(int board, char axis);
