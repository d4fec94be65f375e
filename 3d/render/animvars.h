// The animations a design document carries in its variables ("ANIM." and
// "ANIMC.") rebuilt in the current 3D document.
#pragma once

struct zdoc_tag;

// Nothing happens when the current 3D document already has animations.
void restoreanimvars(zdoc_tag* source);
