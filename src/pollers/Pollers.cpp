#include "pollers/Pollers.h"

// Placeholder until the poller threads land.
void StartSerialPoller(const PollerContext&) {}
void StartTcpPoller(const PollerContext&) {}
