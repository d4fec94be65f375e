// Report pages laid side by side in one tree, and the installation of a
// report tree as the current document's output section.
#pragma once

#include <functional>

struct zitemtree;

// Item number and class code of the installed output section.
constexpr int kTempOutputNumber = 29200;
constexpr int kTempOutputClass = 99;

// A section node holding the pages 1..pages that makepage builds, each a
// section "PAGE<n>" numbered one above the node's highest number, moved right
// by the widths of the non-empty pages before it. A page that yields nothing
// is skipped; once stop() answers true after a page no further page is
// built (the node keeps what was built).
zitemtree* stackreportpages(int pages, const std::function<zitemtree*(int page)>& makepage,
                            const std::function<bool()>& stop);
