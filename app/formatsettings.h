// Connects the unit-format and text-default option groups to the
// application's records while it runs.
#pragma once

// On: groups built from now on start with the application's values and
// hand theirs back to it; off: they keep their own.
void RegisterFormatTransfers(bool on);
