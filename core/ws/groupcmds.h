// What the HOLEs verb asks of the loop engine, read from the parsed command.
#pragma once

// The loop engine's mode: GRAPHics 0, KEEp 1, LONG 2, FILL 7, EXTend 8 (9
// with REVerse), CHECK 10, COOrd 11, the first of them given; 3 with none.
int holesloopmode();
// GAP as a length (at least 0.005), or the default gap of the settings.
float holesgaptolerance();
