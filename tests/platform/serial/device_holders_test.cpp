// Finding who holds a device, on a proc tree the test makes: the search
// reads each open-file link and looks further only at device nodes, so a
// file on a hung mount is never opened or looked up. Here such files are a
// named pipe with no writer (opening it would never return) and files in
// a folder whose every lookup by name the test notes.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "platform/serial/DeviceHolders.h"
#include "support/ChildProcess.h"
#include "support/PtyPair.h"

namespace {

// Every path below the watched folder that the program under test asks the
// system about by name.
std::mutex WatchLock;
std::string WatchedFolder;
std::set<std::string> Touched;
// How long each look at an open-file link takes, as on a slow system.
int LinkDelayMs = 0;

void Note(const char* path)
{
    std::lock_guard<std::mutex> hold(WatchLock);
    if (path != nullptr && !WatchedFolder.empty() && std::string(path).rfind(WatchedFolder, 0) == 0) {
        Touched.insert(path);
    }
}

}  // namespace

// Stand-ins for the C library's calls that look a file up by name; they
// note the path and pass the call on. readlink can be made slow.
extern "C" {
int stat(const char* path, struct stat* buf)
{
    Note(path);
    using Fn = int (*)(const char*, struct stat*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "stat"));
    return real(path, buf);
}
int lstat(const char* path, struct stat* buf)
{
    Note(path);
    using Fn = int (*)(const char*, struct stat*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "lstat"));
    return real(path, buf);
}
ssize_t readlink(const char* path, char* buf, size_t size)
{
    if (LinkDelayMs > 0) usleep(static_cast<useconds_t>(LinkDelayMs) * 1000);
    using Fn = ssize_t (*)(const char*, char*, size_t);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "readlink"));
    return real(path, buf, size);
}
}

namespace {

namespace fs = std::filesystem;

class FakeProc : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Port.Ready());
        Root = Scratch.Path("proc");
        Watched = Scratch.Path("mount");
        fs::create_directories(Watched);
        Fifo = Watched + "/pipe";
        ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
        std::ofstream(Watched + "/log.txt") << "x";
        {
            std::lock_guard<std::mutex> hold(WatchLock);
            WatchedFolder = Watched;
            Touched.clear();
        }
        // Two processes: 41 holds the pipe and a file on the "mount", 42
        // the port as well.
        Process(41, "bystander", {Fifo, Watched + "/log.txt", "socket:[1234]"});
        Process(42, "holder", {Watched + "/log.txt", Port.Path(), "anon_inode:[eventfd]"});
    }
    void TearDown() override
    {
        std::lock_guard<std::mutex> hold(WatchLock);
        WatchedFolder.clear();
        LinkDelayMs = 0;
    }

    void Process(long pid, const std::string& name, const std::vector<std::string>& open)
    {
        const std::string dir = Root + "/" + std::to_string(pid);
        fs::create_directories(dir + "/fd");
        std::ofstream(dir + "/comm") << name << "\n";
        for (std::size_t i = 0; i < open.size(); ++i) {
            fs::create_symlink(open[i], dir + "/fd/" + std::to_string(i + 3));
        }
    }

    PtyPeer Port;
    TempDir Scratch;
    std::string Root, Watched, Fifo;
};

TEST_F(FakeProc, FindsTheHolderWithoutTouchingAnyOtherFile)
{
    const auto started = std::chrono::steady_clock::now();
    const DeviceHolderSearch search = FindDeviceHolders(Port.Path(), Root, 1000);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(search.Complete);
    EXPECT_EQ(search.Holders, (std::vector<DeviceHolder>{{42, "holder"}}));
    std::lock_guard<std::mutex> hold(WatchLock);
    EXPECT_TRUE(Touched.empty()) << "looked up: " << *Touched.begin();
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST_F(FakeProc, AnotherNameOfTheDeviceLeadsToTheSameHolder)
{
    const std::string alias = Scratch.Path("by-id-link");
    fs::create_symlink(Port.Path(), alias);
    EXPECT_EQ(FindDeviceHolders(alias, Root, 1000).Holders, (std::vector<DeviceHolder>{{42, "holder"}}));
}

TEST_F(FakeProc, ASearchOutOfTimeSaysItIsIncomplete)
{
    // Every look at a link takes 20 ms and the search has 30 ms: it stops
    // before the holder (process 42, after 41 with three links) and says
    // so, instead of reporting "nobody" after a long time.
    LinkDelayMs = 20;
    const auto started = std::chrono::steady_clock::now();
    const DeviceHolderSearch search = FindDeviceHolders(Port.Path(), Root, 30);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(search.Complete);
    EXPECT_TRUE(search.Holders.empty());
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST_F(FakeProc, RunningProcessesAreListedByIdWithTheirNames)
{
    EXPECT_EQ(RunningProcesses(Root), (std::vector<DeviceHolder>{{41, "bystander"}, {42, "holder"}}));
}

}  // namespace
