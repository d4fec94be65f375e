// The option groups the desktop program reads, and the helpers it reads
// stored placements with. The groups are the catalogue's own classes
// (defaults/): each is stored under its key path below
// Software\Plenor\Quorbyx of the system root (the installation's values)
// and of the user's root (the user's own). Groups are short-lived: a
// caller makes one on its own, loads it, reads or changes it and lets it go.
//
// A value that is missing keeps its factory value; so does one that cannot
// be read as its kind (a damaged setting), which also makes the load answer
// non-zero with the reason in LastOptionsErrorText.
#pragma once

#include <string>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/startup.h"
#include "defaults/defaults.h"

// The sources of a load.
enum : int {
  kOptionSystem = kDefaultsSystem,
  kOptionUser = kDefaultsUser,
  kOptionSystemThenUser = kDefaultsSystemThenUser,
  kOptionApplication = kDefaultsApplication,
};

// The text of the last failed load or store of an option group.
inline const std::string& LastOptionsErrorText() { return DefaultsErrorText(); }
inline void SetLastOptionsErrorText(const std::string& text) { SetDefaultsErrorTextRaw(text); }

// A number of a stored window placement: -1 for anything the front end's
// ParseIntAtLeast refuses with the minimum -2147483647.
int ParsePlacementNumber(const std::string& text);
// ParseWholeNumber (defaults/defaults.h) gives false instead.
