// The working section of the current view as the plot and prompt commands
// write it.
#pragma once

// Writes ":" and the path of the current view's working section to the
// console line.
void printworkingpath();
