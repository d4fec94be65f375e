// Settings the application keeps directly under its product key rather
// than in option groups: the print dialog's choices ("Print") and the 3D
// dimension text defaults ("Dimension Defaults").
#pragma once

#include <string>

#include "core/fold/dimdefs3d.h"

// The product key of the per-user store.
extern const char kProductKey[];

// Loads (save false, at start-up) or writes (save true, at exit) both
// records; the keys are made when missing.
void TransferRegistrySettings(bool save);

// Four bytes as a DWORD value; loading takes a DWORD only (anything else
// leaves the place as it was). True when the value was moved.
bool TransferDword(void* place, const char* name, const std::string& key, bool save);
// A text value; a missing, empty or non-text value leaves the text as it
// was.
bool TransferString(std::string& text, const char* name, const std::string& key, bool save);

// The 3D dimension text defaults under key\"Dimension Defaults".
int TransferDimensionDefaults(zdimdefs3d& rec, const std::string& key, bool save);
// The application's copy of them.
zdimdefs3d& AppDimensionDefaults();

// Whether the text's first component (up to a backslash) is a key under
// the product key.
bool HasProductSubKey(const std::string& text);

// The task-modal notice that the design holds something the program cannot
// handle, asking the user to save and restart.
int ShowDesignProblemBox();
