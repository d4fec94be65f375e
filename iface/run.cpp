#include "iface/run.h"

#include "core/lang/execloop.h"

int iexecommands(const char* text, char* msgtext) { return iexecommands_impl(text, msgtext); }
