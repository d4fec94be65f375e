// Exported repairs of the stored stripping boards of a manufacturing
// document, as the restore runs them.
#pragma once

struct zdoc_tag;

// 1 when something of the board was moved into place, else 0.
int ifixLowerBoard(zdoc_tag* doc);
int ifixUpperBoard(zdoc_tag* doc);
