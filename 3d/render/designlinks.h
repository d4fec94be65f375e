// Taking designs of a 3D scene apart again: un-gluing two faces at a picked
// glue edge, dissolving the design groups of the selection, and the names
// that keep every design (with its copies) apart from the others.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zlinkentry;
struct z3dcamera;

// The glue link whose edge is seen nearest the pixel within the aperture
// (pixels), none when there is none.
zlinkentry* pickgluelink(zdoc_tag* doc, z3dcamera* camera, float x, float y, float aperture);
// The design takes the wanted name, or the name followed by 1, 2 ... while
// a design of another master has it (case-blind); the name goes to the
// designs linked to it by glue, or, without glue, to the copies of its
// master.
void uniquedesignname(zdoc_tag* doc, const char* wanted, zfolddesign* design);
// The name of design n's base-face variables, "FOLD.BS<n>.", in a buffer
// of the caller's.
const char* basefacevarname(int n, char* buffer, int size);
