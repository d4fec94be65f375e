// Verb handlers of the printed graphics and images that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

void cmdbleed();
void cmdfillpanel();
void cmdpanel();
void cmdpanelupd();
void cmdplacehold();
void cmdsendback();
void cmdvarnish();
