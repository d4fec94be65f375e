// The free lists of the loop engine's working records, released together at
// core shutdown.
#pragma once

// Every pool of the loop engine: loop records, formation records, crossing
// and piece-run records, and the records of path following.
void freelooppools();

// The pools one by one (each owner's file).
void freelooprecordpool();
void freeformationpools();
void freepiecerunpool();
void freefollowpools();
