// Archive access of the drawing exchange formats: one entry of an archive
// file extracted to a file ("thumbnail.jpg" of ".zae" files).
#pragma once

// Extracts the entry to dest (which exists, empty, and is overwritten);
// false when the archive or the entry cannot be read.
bool extractarchiveentry(const char* archive, const char* entry, const char* dest);
