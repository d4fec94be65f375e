// The option group classes of the catalogue that the options tree shows
// with images of their own.
#pragma once

#include <string>
#include <vector>

// The classes that show an image pair of their own in the options tree.
std::vector<std::string> TreeImageClasses();
