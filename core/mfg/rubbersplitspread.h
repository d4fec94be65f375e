// Split positions along a rubber outline and the sharp corners of a rubber
// piece: the services the automatic rubbering cuts its long pieces with.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// Most positions one outline keeps.
constexpr int kMaxSplitPositions = 300;

// Completes the sorted positions along an outline of the length so that no
// stretch between two positions (and, for an open outline, between an end
// and its nearest position) exceeds the maximum length. Positions closer
// than a slot (twice the half slot) run together; with the corner option
// the new positions of a stretch keep clear of its ends by the split
// spacing where the stretch allows. An open outline keeps its positions a
// half slot inside its ends. The count never grows past 300; the outline
// chain, when given, only bounds the length when that is 0.
void spreadsplitpositions(const zitem* outline, float maxlength, float spacing, int corneroption, float length,
                          float halfslot, bool closed, int* count, float* positions);

// The sharp corners between long straight outline edges (rule 220) of a
// rubber piece whose type profile is not 2: with a document the stored
// type's ("RUBT.R<n>.PROFIL", n the piece's type code plus 1); callers whose
// pieces are not linked to the stored types yet test their own type and
// pass no document. An edge is long from 10 on; a corner is sharp when
// the edges turn by more than 30 degrees. The apply flag is accepted for
// callers that rebuild them; the corners are counted either way.
int treatrubbercorners(zdoc_tag* doc, const zitemgroup* piece, int apply);
