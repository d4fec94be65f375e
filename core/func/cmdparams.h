// The PARameter verb of a running command file: binds the names it declares
// to the values the file was called with (the values were stored in level
// slots when the level was entered, see cmdfiles.h).
#pragma once

#include <cstdint>

#include "core/model/varname.h"

// Defines the "&" name as a variable of the current command-file level whose
// value lives in the given slot. "UIVDEF" when the level already has it,
// "UIVTYP" for a dotted or relative name, "UWSCUR" without a document.
void bindparameter(const zvarname* name, uint16_t slot);

// Frees the texts passed to a text command-file level from value first on
// that no PARameter name took (the file declared none, or its declaration
// failed), and forgets the passed values. Called when such a level ends.
void releaseunboundparams(int level, int first);
