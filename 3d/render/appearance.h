// The appearance of the selected 3D designs as the property pages read it,
// and the naming of designs that other documents embed.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldmaterial;
struct z3dmesh;

// The colour word a colour getter answers.
struct z3dcolourpick {
  uint32_t colour;  // 0x00BBGGRR
};

// One colour record as the colour getters compare it: the main, second,
// third and fourth colour words, the material value and the CMYK values.
struct zcolourview {
  uint32_t words[4] = {0, 0, 0, 0};
  float material = 0.0f;
  float cmyk[4] = {0, 0, 0, 0};
  static zcolourview of(const zfoldmaterial& side);
  static zcolourview of(const z3dmesh& part);
};

// The design of that name that is its own master; none when there is none.
zfolddesign* masterdesignnamed(zdoc_tag* doc, const char* name);
