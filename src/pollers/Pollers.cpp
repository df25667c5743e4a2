/*
 * Each function picks the thread class for its link and hands the context over.
 */
#include "pollers/Pollers.h"

#include "pollers/Serialthread.h"
#include "pollers/Tcpthread.h"

void StartSerialPoller(const PollerContext& context)
{
    WorkerThread::Start<TSerialThread>(context);
}

void StartTcpPoller(const PollerContext& context)
{
    WorkerThread::Start<TCPThread>(context);
}
