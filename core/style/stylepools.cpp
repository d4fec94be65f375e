/*
 * Empties the rule type, font and colour pools in turn.
 */
#include "core/style/stylepools.h"

#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/ruletypes.h"

void freestylepools() {
  freeruletypepool();
  freeloadedfonts();
  freecolourpool();
}
