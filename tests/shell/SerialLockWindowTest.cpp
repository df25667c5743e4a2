// The port's lock file while the real window polls the libmodbus slave over
// RTU (a socat line), in a lock folder of the test's own: there, naming
// this process, while polling; gone after Disconnect; and gone when the
// window is closed while polling, which ends the run.
#include <sys/stat.h>
#include <memory>

#include "display/Updatehmi.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/serial/SerialLock.h"
#include "shell/RunFixture.h"
#include "support/ChildProcess.h"
#include "support/MessageBoxRecorder.h"
#include "support/SlaveLink.h"

namespace {
std::string OurLockText()
{
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    return text;
}
}  // namespace

class SerialLockWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    TempDir Scratch;
    std::string LockFile;
    std::unique_ptr<SlaveLink> Link;
    std::unique_ptr<QuorvaneWindows> Windows;

    TMainForm& Main() { return Windows->MainForm(); }

    // Connect on the slave's line; true once a poll has been shown.
    bool PollTheSlave(const QString& delay)
    {
        const std::uint32_t before = SerialDisplayState().ReadCount;
        if (!StartPolling(Main(), false, "502", Link->MasterDevice(), delay)) return false;
        return QTest::qWaitFor([before] { return SerialDisplayState().ReadCount > before; }, 10000);
    }

private slots:
    void initTestCase()
    {
        SetApplicationTitle();
        InstallQtGuiDispatcher();
        Boxes = std::make_unique<MessageBoxRecorder>();
        const std::string folder = Scratch.Path("lock");
        QCOMPARE(mkdir(folder.c_str(), 0755), 0);
        SetSerialLockFolder(folder);
        Link = std::make_unique<SlaveLink>(true);
        QVERIFY2(Link->Ready(), Link->Error().c_str());
        char* device = realpath(Link->MasterDevice().c_str(), nullptr);
        QVERIFY(device != nullptr);
        const std::string name = device;
        std::free(device);
        LockFile = folder + "/LCK.." + name.substr(name.rfind('/') + 1);
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
        QVERIFY(AgreeToTheNotice(*Windows));
    }

    void cleanupTestCase()
    {
        Windows.reset();
        Link.reset();
        SetSerialLockFolder("/var/lock");
        QVERIFY2(Boxes->Empty(), Boxes->Texts().empty() ? "" : Boxes->Texts().front().c_str());
    }

    void heldWhilePollingAndGoneAfterDisconnect()
    {
        QVERIFY(!PathExists(LockFile));
        QVERIFY(PollTheSlave("100"));
        QCOMPARE(FileText(LockFile), OurLockText());
        auto* disconnect = Control<QPushButton>(Main(), "Disconnect");
        QTest::mousePress(disconnect, Qt::LeftButton);
        QTest::qWait(100);
        QTest::mouseRelease(disconnect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 10000);
        QVERIFY(Control<QPushButton>(Main(), "Connect")->isEnabled());
        QVERIFY(!PathExists(LockFile));
    }

    // Last: it ends the run. The poller sleeps out a minute-long delay
    // when the window closes.
    void goneAfterClosingTheWindowWhilePolling()
    {
        QVERIFY(PollTheSlave("60000"));
        QCOMPARE(FileText(LockFile), OurLockText());
        QCOMPARE(RunUntilTheMainWindowCloses(Main()), 0);
        QVERIFY(ShutDownWorkers());
        QVERIFY(!PathExists(LockFile));
    }
};

QTEST_MAIN(SerialLockWindowTest)
#include "SerialLockWindowTest.moc"
