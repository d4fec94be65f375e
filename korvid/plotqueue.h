// The plot sorting queue's record pool: one queue per process, created at
// start-up with its 250 nodes and released at shutdown.
#pragma once

constexpr int kPlotQueueNodes = 250;

struct zplotqueue;
// Allocates the queue and its nodes, all free (a second call keeps the first).
void createplotqueue();
void freeplotqueue();
zplotqueue* getplotqueue();
// Free nodes (250 when the queue is empty); 0 without a queue.
int plotqueuefreecount();
