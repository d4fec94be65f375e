// The fixed line-type label tables.
#pragma once

// Fills both tables with their start-up contents.
void initlabeltables();
