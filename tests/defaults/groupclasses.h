// Every option group class of the catalogue by its name, built on its own
// (no parent, the empty key name): the tests and the checking tool walk the
// whole catalogue through it.
#pragma once

#include <string>
#include <vector>

#include "defaults/defaults.h"

// A new group of that class, owned by the caller; null for an unknown name.
CDefaultContainer* MakeDefaultsGroup(const std::string& classname);
std::vector<std::string> DefaultsGroupClasses();
