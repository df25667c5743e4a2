#include "support/PtyPair.h"

#ifndef QUORVANE_TIMING_RELAY
#error "QUORVANE_TIMING_RELAY must name the timing_relay binary"
#endif

namespace {
// Upper bound only: a loaded machine may take a while to start a process.
constexpr int ReadyLimitMs = 20000;
}  // namespace

void PtyLine::Started(bool ready)
{
    IsReady = ready && MasterEnd.Map(Links.Path("a"));
    if (ready && !IsReady) Problem = MasterEnd.Error();
}

PtyPair::PtyPair()
{
    Started(Process.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + Links.Path("a"),
                           "pty,raw,echo=0,link=" + EndB()},
                          "starting data transfer loop", ReadyLimitMs));
}

TimingRelay::TimingRelay(const Options& options)
{
    Started(Process.Start({QUORVANE_TIMING_RELAY, "--link-a", Links.Path("a"), "--link-b", EndB(),
                             "--baud", std::to_string(options.Baud), "--gap-after",
                             std::to_string(options.GapAfter), "--gap-ms",
                             std::to_string(options.GapMs), "--gap-answer",
                             std::to_string(options.GapAnswer)},
                          "READY", ReadyLimitMs));
}

