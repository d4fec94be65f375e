// The list of loops that buildloops hands out.
#pragma once

struct zloop;

// Frees the loops and clears the head.
void freeloopset(zloop** list);
