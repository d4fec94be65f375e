/*
 * Defines the shared drag state and its two setters.
 */
#include "korvid/dragshared.h"

zdragshared gdragshared;

// Scale 200 gives 1.0; the flags keep their values.
void setdragscale(float scale) { gdragshared.dragtol = 0.005f * scale; }

void resetdragshared() { gdragshared = zdragshared{}; }
