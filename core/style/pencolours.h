// Pen colours of the screen and plot output.
#pragma once

// Fills the pen colour table (once at core start-up).
void initpencolours();
