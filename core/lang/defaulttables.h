// Default values of parametric standards (DEFAULT) and text tables read
// into records (COLORTABle). The handlers are declared in handlers.h.
//
// The default tables are variables of the current document: "&RNDTYP" (the
// rounding type) and the record "&DEF." with the definitions D1. to Dn.
// ("ND" of them) and the data lines of "DFLT." (records R1. to Rn., each
// with records N1. to Nm. of a key "TER$" and the data line "ZDATA.REC1$").
#pragma once

#include <cstdint>

constexpr int kMaxDefaultDefinitions = 15;  // definitions collected for one key
constexpr int kMaxTextTableLines = 9999;    // L1$ .. L9999$

// Packs a member name of at most six characters into a variable key:
// letters 1-26, digits 27-36, "$" 37, "." 38; a leading "&" makes the key
// positive, any other first character negative. "UIVLNG" for 7 characters
// or more, "UIDMIS" for none, "UIVNAM" for another character.
bool packmembername(const char* name, int32_t* key);
