#include "core/model/work.h"

zwork_tag* gwork = nullptr;
zcoresettings* coresettings = nullptr;
zcoreoutputs* coreoutputs = nullptr;
int guirunning = 0;
