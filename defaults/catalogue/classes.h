// Every option group class of the catalogue by its name, built on its own
// (no parent, the empty key name).
#pragma once

#include <string>
#include <vector>

#include "defaults/defaults.h"

// A new group of that class, owned by the caller; null for an unknown name.
CDefaultContainer* MakeDefaultsGroup(const std::string& classname);
std::vector<std::string> DefaultsGroupClasses();
// The classes that show an image pair of their own in the options tree.
std::vector<std::string> TreeImageClasses();
