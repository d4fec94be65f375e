/*
 * Reads the designs included in a layout from its numbered "LAY." variables; the search walks
 * designs 1 to the stored count and fetches each pair of texts through the single-design reader.
 */
#include "iface/layoutnames.h"

#include <cstdio>
#include <vector>

#include "core/func/docvars.h"
#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "iface/docvars.h"
#include "iface/frame.h"

int iLAYGetNum1Ups(zdoc_tag* layout) {
  return frforward([&] {
    if (layout == nullptr) return 0;
    const int n = getroundvarbyname(layout, "LAY.N1UPS");
    clearmsg();
    return n;
  });
}

bool iLAYGetEmbNameInfo(zdoc_tag* layout, int n, char* name, char* filename) {
  return frinline([&] {
    char var[40];
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", n);
    if (name != nullptr) igetitextvar(layout, var, name);
    std::snprintf(var, sizeof var, "LAY.FIL%d.ONAME$", n);
    // The result tells of this second read alone, so a null filename gives false even when the
    // name was read.
    return filename != nullptr && igetitextvar(layout, var, filename) != 0;
  });
}

int iLAYGetEmbIndex(zdoc_tag* layout, const char* name, const char* filename) {
  return frinline([&] {
    // A file name that is not empty takes precedence, and the name is then not compared at all.
    const bool byfile = filename != nullptr && filename[0] != '\0';
    if (!byfile && name == nullptr) return -1;
    std::vector<char> embname(kVarTextSize + 1), embfile(kVarTextSize + 1);
    const int count = iLAYGetNum1Ups(layout);
    for (int i = 1; i <= count; ++i) {
      // Emptied on each pass so that a text left from the previous design cannot match if a read
      // writes nothing.
      embname[0] = embfile[0] = '\0';
      iLAYGetEmbNameInfo(layout, i, embname.data(), embfile.data());
      if (byfile ? mbsieq(filename, embfile.data()) != 0 : mbsieq(name, embname.data()) != 0) return i;
    }
    return -1;
  });
}
