// Verb handlers of the geometry kernel that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

void cmdarea();
void cmdfollow();
void cmdlook();
void cmdlooksrule();
void cmdmfollow();
