// The designs a manufacturing command changed in their included form (the
// double knives taken out of them, a bridge path localised) saved back to
// their own files as part of saving the layout.
#pragma once

// Each design still open is saved to the file its entry names, through a
// temporary file that replaces the target only when complete; a design that
// has closed is passed over. Saved entries leave the list, failed ones stay.
// The message code is that of the first save that failed ("UFANEX" for an
// entry whose file is unknown), blank when all went well. Returns the number
// of designs saved.
int savechangeddesigns();
