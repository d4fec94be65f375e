// Verb handlers of the 3D surfaces and appearance that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;

void dimensioncmd();
void kerfcmd();
