#include "korvid/plotqueue.h"

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zplotqueuenode {
  int32_t code;          // pen = code modulo 100
  zplotqueuenode* next;
  zplotqueuenode* prev;
  uint8_t kind;          // 1 geometry, 0 text
  char text[132];
  int16_t textlength;
  float anchor[2];
};

struct zplotqueue {
  zplotqueuenode nodes[kPlotQueueNodes];
  zplotqueuenode* freelist;
  int16_t freecount;
  zplotqueuenode* buckets[101];
  int16_t bucketcount[101];
  int16_t currentbucket;
  float position[2];
};

namespace {
zplotqueue* queue = nullptr;
}

void createplotqueue() {
  if (queue != nullptr) return;
  queue = new zplotqueue{};
  for (int i = 0; i < kPlotQueueNodes; ++i)
    queue->nodes[i].next = i + 1 < kPlotQueueNodes ? &queue->nodes[i + 1] : nullptr;
  queue->freelist = &queue->nodes[0];
  queue->freecount = kPlotQueueNodes;
}

void freeplotqueue() {
  delete queue;
  queue = nullptr;
}

zplotqueue* getplotqueue() { return queue; }

int plotqueuefreecount() { return queue != nullptr ? queue->freecount : 0; }
