#pragma once
// Serial lines for tests, made of pseudo-terminals.
//
//   PtyPair pair;                   // socat joins two ptys: bytes pass at once
//   ASSERT_TRUE(pair.Ready()) << pair.Error();
//   slave on pair.EndB(), master on pair.EndA()
//
//   TimingRelay::Options o; o.Baud = 9600;
//   TimingRelay line(o);            // our relay: each byte takes one character
//   master on line.EndA(), slave on line.EndB()   // time (11 bits) to pass
//
//   PtyPeer peer;                   // the test itself plays the other side
//   port.PortPath = SerialDevicePath(peer.Path()); ... peer.Read(8, 1000); peer.Write({...});
//
// PtyPair and TimingRelay run a child process that is stopped by its
// process id when the object goes out of scope.
#include <cstdint>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

// The name under which the code under test opens one end of a test line:
// the end's path on Linux; under Wine, a COM port (COM10 to COM60) of the
// Wine prefix that leads to that path for as long as this object lives.
class SerialEndName {
public:
    SerialEndName() = default;
    ~SerialEndName();
    SerialEndName(const SerialEndName&) = delete;
    SerialEndName& operator=(const SerialEndName&) = delete;
    bool Map(const std::string& path);
    const std::string& Name() const { return Mapped; }
    const std::string& Error() const { return Problem; }

private:
    std::string Mapped;
    std::string Problem;
};

// Two link names whose devices a child process joins; master on EndA,
// slave on EndB.
class PtyLine {
public:
    bool Ready() const { return IsReady; }
    const std::string& Error() const { return Problem.empty() ? Process.Error() : Problem; }
    // The name the master opens.
    std::string EndA() const { return MasterEnd.Name(); }
    // The path of the slave's end (for the Linux test slaves).
    std::string EndB() const { return Links.Path("b"); }

protected:
    PtyLine() = default;
    // Called by the constructors once the child says it is ready.
    void Started(bool ready);
    TempDir Links;
    ChildProcess Process;
    SerialEndName MasterEnd;
    std::string Problem;
    bool IsReady = false;
};

class PtyPair : public PtyLine {
public:
    PtyPair();
};

class TimingRelay : public PtyLine {
public:
    struct Options {
        std::uint32_t Baud = 9600;
        // In answers (B to A) only: a pause of GapMs after every GapAfter
        // bytes of one answer. 0: no pauses.
        std::uint32_t GapAfter = 0;
        std::uint32_t GapMs = 0;
        // Only the GapAnswer-th answer pauses (counted from 1); 0: all.
        std::uint32_t GapAnswer = 0;
        // Pauses inside an answer that really lasted this long although a
        // shorter one was meant (the relay itself was late) are reported
        // by LatePauses. 0: none are.
        std::uint32_t WatchGapMs = 0;
    };
    explicit TimingRelay(const Options& options);
    // The relay's reports of pauses it made longer than meant, so far, one
    // line each ("answer 3 byte 17: a pause of 63.2 ms where 1.1 ms was
    // meant").
    std::vector<std::string> LatePauses() const;
};

// One pty; the test holds the controlling side and plays the peer. Under
// Wine the pty is one end of a socat line whose other end is a TCP
// connection the test holds.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    bool Ready() const { return Master >= 0; }
    // The name the code under test opens.
    const std::string& Path() const { return SlavePath; }

    // Reads until count bytes are in or no byte came for quietMs.
    std::vector<std::uint8_t> Read(std::size_t count, int quietMs);
    void Write(const std::vector<std::uint8_t>& bytes);
    // Waits until bytes written by the peer are queued at the port's side
    // (without taking them); false after limitMs. Linux only.
    bool WaitDelivered(int limitMs) const;
    // The port's side of the pty, held here: its terminal settings are the
    // ones the port set. Linux only.
    int TerminalFd() const { return static_cast<int>(Slave); }

private:
    std::intptr_t Master = -1;  // the pty's controlling side, or the connection to socat
    std::intptr_t Slave = -1;   // held so that the pty lives while the port is closed
    std::string SlavePath;
    // Under Wine: the socat line, its scratch folder and the port's name.
    TempDir Links;
    ChildProcess Process;
    SerialEndName PortName;
};
