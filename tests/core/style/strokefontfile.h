// Stroke font files for tests: a workspace file whose variables hold the
// metrics, written by the workspace writer.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "tests/core/scratchdir.h"

inline std::string writestrokefont(const std::string& name, const std::vector<std::pair<std::string, float>>& vars) {
  const std::string dir = scratchdir("qbfonts");
  const std::string file = dir + "/" + name + ".QRD";
  zdoc_tag d;
  initdoc(&d);
  d.loaded = 1;
  d.rootsection = newnamedtreenode("");
  initenviron(&d, d.rootsection, &d.workenv);
  for (const auto& v : vars) setrealvarbyname(&d, v.first.c_str(), v.second);
  savedesignfile(&d, file.c_str(), 0);
  freedoc(&d);
  return file;
}
