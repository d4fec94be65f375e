// The one-up verbs of a layout and the upkeep of its one-up layer ":L1".
#pragma once

struct zdoc_tag;
struct zitem;
struct zplothints;
struct zselitemref;

// Room of a selected-one-up list.
constexpr int kMaxSelOneUps = 306;

// The item numbers of the one-ups of ":L1" of the document that the
// references name, in their order (at most kMaxSelOneUps); how many.
int listseloneups(zdoc_tag* doc, const zselitemref* refs, int* list);
// Renumbers ":L1": one-ups N1, N2, ... at 100, 200, ..., knife sections one
// above the one-up before them; anything else goes to STRIP:U1 as sections
// AS<m> of connected items. Nothing with more than 300 one-ups or 601
// entries.
void ifixl1sec_impl(zdoc_tag* doc);
// Items taken off ":L1", connected ones grouped, into STRIP:U1 (a cut rule
// becomes rule type 93); the list is taken over.
void movestrayitems(zdoc_tag* doc, zitem* items);
// Deletes every one-up of the file with its embedded document; the number
// deleted. Hints (when given) receive the areas the one-ups covered.
int ideletel1oneup_impl(zdoc_tag* doc, const char* file, zplothints* hints);
// The file name of the estimating order variables (LAYP.AROT.FN<i>$,
// LAYP.ORD.I<i>.FN$) that equal oldname becomes newname.
void renamelaypfile(zdoc_tag* doc, const char* oldname, const char* newname);
