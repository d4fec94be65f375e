// Which files a document plot opens as 3D documents: the 3D import formats,
// known by their extension.
#include "core/fold/foldmodel.h"
#include "core/model/filetype.h"

bool is3dimportfile(const char* name) { return i3DImportFileType_impl(name) != 0; }
