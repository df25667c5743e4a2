/*
 * Starts the child process that joins the two ends of a test line, either socat or the timing
 * relay, and waits for the text by which it says it is ready. Both constructors pass the outcome
 * to Started, which then names the master's end.
 */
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
    // Mapped only after a successful start; otherwise Problem stays empty and Error() gives the
    // process's own message.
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
                             std::to_string(options.GapAnswer), "--watch-gap-ms",
                             std::to_string(options.WatchGapMs)},
                          "READY", ReadyLimitMs));
}

std::vector<std::string> TimingRelay::LatePauses() const
{
    const std::string output = Process.Output();
    const std::string mark = "LATE ";
    std::vector<std::string> pauses;
    // Each search goes on from the end of the report before it: "LATE answer 3" gives "answer 3".
    for (std::size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at)) {
        at += mark.size();
        const std::size_t end = output.find('\n', at);
        // A last line without its newline may be half written, so it is left for a later call,
        // which reads the output afresh.
        if (end == std::string::npos) break;
        pauses.push_back(output.substr(at, end - at));
    }
    return pauses;
}

