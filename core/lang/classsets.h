// Keyword class sets: which keywords each verb admits.
#pragma once

// Builds every class set once at start-up.
void initclasssets();
