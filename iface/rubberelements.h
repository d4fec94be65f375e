// Exported questions about the ejection rubber of a manufacturing document.
#pragma once

#include "core/mfg/rubbersections.h"

struct zdoc_tag;

// Numbers the rubber pieces into elements and lists one record per element;
// the array is the caller's, to be given back with ifreeRubberElmts. None
// and a count of 0 without rubber types.
zRubberElmt* igetRubberElmts(zdoc_tag* doc, int* count);
void ifreeRubberElmts(zRubberElmt* records);
