// Puts the folded-design window kind into the desktop program: ".Q3D" files
// open in a 3D view over a 3D document.
#pragma once

void Install3DWindows();
// Takes it out again (tests).
void Remove3DWindows();
