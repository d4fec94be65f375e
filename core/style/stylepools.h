// Releases the pools of the rule type, font and colour tables (core
// shutdown).
#pragma once

void freestylepools();
