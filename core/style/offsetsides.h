// The two offset sides of an open chain joined into one closed outline.
#pragma once

struct zitem;

void joinoffsetsides(int mode, zitem** side, zitem* other);
