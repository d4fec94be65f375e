// The box of the design that is to be drawn again after a command.
#pragma once

struct zenviron;

// Adds the extent of the items first..last of the environment's section.
void addredrawbox(const zenviron* env, int first, int last);
