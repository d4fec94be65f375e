// Character mappings between the internal encoding and the font encoding
// (whose accented letters follow the HP Roman-8 layout).
#pragma once

// From the font encoding to Latin-1 codes (old workspace texts).
int iMapFontEncoding_impl(const char* text, int length, char* out);
// From Latin-1 codes to the font encoding; bytes below 128 keep their value.
int iMapFontEncoding2_impl(const char* text, int length, char* out);
