// Optimisation of a command log: runs of single-command steps that move
// (TRAnsform, MOVELASSO) or change (CHAnge) the same objects are folded into
// one command in the run's first step, and pasted images the design no
// longer shows are replaced by small placeholders.
//
// The work is incremental: the document's resume step marks the newest step
// the last optimisation reached, and the next one starts after it.
#pragma once

struct zdoc_tag;
struct zview_tag;

// The number of merges done.
int ioptimiselogfile_impl(zdoc_tag* doc);
int ioptimiselogfile(zdoc_tag* doc, zview_tag* view);
// For a design (document mode 1): the optimisation, then the paste image
// clean-up; nothing for other documents.
void ioptimiselogfileall_impl(zdoc_tag* doc);
// Paste entries whose lone image the design does not show get an 8 by 8
// placeholder of grey 127; the number of entries replaced.
int shrinkpasteimages(zdoc_tag* doc);
