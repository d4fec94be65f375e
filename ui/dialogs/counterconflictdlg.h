// The counter subtype conflicts of a layout's one-ups, listed for the user
// (mfg set for a manufacturing layout; scale the document's unit scale).
#pragma once

struct zcntconflict;
class CKMView;

// -1 (with the message code set) when the list could not be shown.
int ShowCounterSubtypeConflicts(CKMView* view, const zcntconflict* list, bool mfg, float scale);
