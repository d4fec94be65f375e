// Foreign drawings brought in as new designs: the exchange formats that a
// design file is never restored from (DDES, DXF, CFF2, HPGL) come in
// through their importers; everything else opens as a design does.
#pragma once

#include <memory>
#include <string>

class CKMDoc;

// The file type code of a file that is imported rather than opened (2,
// 7, 14, 19), else 0; a file that cannot be read counts as not imported.
int ExchangeFileType(const std::string& path);

// A new document with the imported drawing, its file type set. Null with
// result 0 when the file is not imported here (the caller opens it),
// null with a nonzero result when the import was refused: the reason is
// shown (with prompting) and no document is left behind.
std::unique_ptr<CKMDoc> ImportExchangeFile(const std::string& path, int* type, int* result, bool prompting);

// Whether the file is a 3D model to import, with its format code.
bool Is3DImportFile(const std::string& path, int* type);
