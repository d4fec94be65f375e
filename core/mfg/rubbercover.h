// The plastic cover of the ejection rubber as the rubber placement sees it.
#pragma once

struct zdoc_tag;
struct zrubbercontext;

// 0 no cover, 1 cover pieces but none over a one-up, 2 pieces over one-ups
// covering at most 90% of the cover's extent, 3 more than that. The context
// gives the one-up outlines; none gathers them from the document.
int rubbercovercoverage(zdoc_tag* doc, const zrubbercontext* context = nullptr);
