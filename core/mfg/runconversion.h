// Runs of tooling rules turned into the rules of an older file version that
// had no such type: the run is redrawn with the old type at the type's
// offset, on the side the closed outlines of the document give it.
#pragma once

struct zenviron;
struct zitem;
struct zchaintable;

// The closed-outline chains of the document the environment lies in; none
// on failure (with a message code).
zchaintable* getchaintable(const zenviron* env);
void freechaintable(zchaintable** table);
// The run (items end to end, one kind and rule type r; left with the
// caller) as items of rule type o, converted with the value x in the given
// mode; the items made are appended to *out.
void convertrunoldtype(const zitem* run, int r, int o, int mode, float x, zchaintable* chains, zitem** out);
