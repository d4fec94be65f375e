// A hatch section's record for the hatch listings, read through the hatch
// properties the section carries.
#include "core/style/hatchsection.h"

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/propdefaults.h"
#include "core/model/sectiontree.h"
#include "core/style/hatchprops.h"

namespace {

// As much of the text as the field holds, always ended.
void copytext(char* dest, size_t size, const char* text) {
  if (size == 0) return;
  const size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
  if (n > 0) std::memcpy(dest, text, n);
  dest[n] = '\0';
}

}  // namespace

int readhatchsection(zdoc_tag* doc, zitemtree* section, zhatchrec* hatch, zhatchprops* out) {
  *hatch = zhatchrec{};
  if (doc == nullptr || section == nullptr || section->header == nullptr ||
      section->header->classcode != kHatchSectionClass)
    return 0;
  zenviron env;
  initenviron(doc, section, &env);
  static zhatchprops props;
  props = zhatchprops{};
  if (gethatchprops(&env, &props) == 0 || !msgok()) {
    clearmsg();
    return 0;
  }
  if (out != nullptr) *out = props;
  copytext(hatch->pattern, sizeof hatch->pattern, props.name);
  hatch->zerospacing = props.nohat;
  hatch->mode = static_cast<int16_t>(props.popt == 1 ? 1 : 0);
  hatch->spacing = props.wid;
  hatch->angle = props.angl;
  hatch->cross = props.crh;
  hatch->angle2 = props.angc;
  if (hatch->mode == 1) {
    copytext(hatch->modetext, sizeof hatch->modetext, props.pfile);
    hatch->modereal = props.sca;
  }
  // Rule-type lines name their type; graphic strokes give join, end cap and
  // width.
  hatch->source = static_cast<uint8_t>(props.htype == 1 ? 1 : 0);
  if (hatch->source == 0) {
    copytext(hatch->typetext, sizeof hatch->typetext, props.ltype);
    hatch->typevalues[0] = props.poi;
    hatch->typevalues[1] = props.stype;
  } else {
    hatch->sourcewords[0] = static_cast<int16_t>(props.join);
    hatch->sourcewords[1] = static_cast<int16_t>(props.ecap);
    hatch->sourcereal = props.swid;
  }
  hatch->display1 = props.outl;
  return 1;
}
