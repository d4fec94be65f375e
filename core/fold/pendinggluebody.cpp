// Glue groups do not merge their designs into one body yet: no design has
// a merged mesh, so every design is written face by face.
#include "core/fold/gluebody.h"

const zgluebody* gluebodyof(zdoc_tag*, const zfolddesign*) { return nullptr; }
