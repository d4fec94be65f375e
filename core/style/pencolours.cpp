#include "core/style/pencolours.h"

// The pen colour table arrives with the colour conversions; until then
// start-up has nothing to fill here.
void initpencolours() {}
