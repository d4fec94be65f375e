// Upkeep of the temporary output: deletion, copies into layers, the move
// into the die, rule-type tests and the page count.
#pragma once

#include <cstdint>

struct zdoc_tag;

// The output limit word of the work record between outputs.
constexpr int32_t kOutputLimitStart = 15000000;

// Frees the output sub-documents of the document's chain.
void freeoutputsubdocs(zdoc_tag* doc);
// Deletes the section at the path from the working section with everything
// below it; a missing section is no error (the code is cleared).
void removesectionatpath(const char* path);
// Moves the whole temporary output into a new saw section "DIESAW" (class
// 954) under the parent of the path, 100 above the parent's last number;
// the section at the path is deleted first. 1 when moved.
int imovetempoutput_impl(const char* path);
// 1 when a line, arc or Bezier of a rule type from..to lies in the layer.
int outputhastypes(int from, int to);
// The pages "PAGE1", "PAGE2" ... of the layer up to the first missing one.
int igetnumoutputpages_impl();
