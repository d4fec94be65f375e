// Dimension values and texts recomputed after a change of their geometry.
#pragma once

struct zdoc_tag;
struct zitem;

void refreshdimension(zdoc_tag* doc, zitem* dimension);
