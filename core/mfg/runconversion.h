// Runs of tooling rules turned into the rules of an older file version that
// had no such type: the run is redrawn with the old type at the type's
// offset, on the side the closed outlines of the document give it.
#pragma once

struct zenviron;
struct zitem;
struct zchaintable;

// The closed outlines (outer ones and holes) formed by the rules of the
// environment's section and all it holds, the designs it includes (a
// layout's one-ups) placed where they lie and rules set aside for a knife
// section left out; none without an environment ("UIDMIS"). Freed with
// freechaintable.
zchaintable* getchaintable(const zenviron* env);
void freechaintable(zchaintable** table);
// The run (items end to end, one kind and rule type r; left with the
// caller) as items of rule type o: offset by x (mode is the offset's corner
// style: 0 rounds, any other value extends the sides) to the outside of the
// closed outline of the table it runs along, to the inside for a negative
// x; a run on no outline that closes on itself by its own orientation, an
// open one only retyped. The items made are appended to *out; a run of
// other items ("UILDAT"), a type out of range ("UIDVAL") or an offset that
// fails ("UILDAT") leaves a code and appends nothing.
void convertrunoldtype(const zitem* run, int r, int o, int mode, float x, zchaintable* chains, zitem** out);
