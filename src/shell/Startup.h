#pragma once
// The steps of the program's start and end, in the order main() runs them;
// tests run the same steps without the event loop.
#include <QPointer>
#include <memory>
#include <string>

class TMainForm;
class TForm1;
class TForm2;

inline constexpr const char* ApplicationTitle = "Windows Quorvane";
inline constexpr const char* VisualStyleName = "Amethyst Kamri";
// The menu entry's name (packaging/), by which a desktop finds the running
// program's icon.
inline constexpr const char* DesktopFileName = "example.quorvane.Quorvane";

// The title names the program in message box titles and the task bar. It
// is the application name, not the display name, so that window captions
// stay as each window sets them.
void SetApplicationTitle();
// The program's icon, in every size it comes in, for all its windows: the
// title bar and the task bar show it (on Windows too, where the exe's own
// icon is not taken for the windows).
void SetApplicationIcon();
// Tahoma, regular and bold, from the Wine fonts when they are installed;
// bold text drawn visibly heavier than regular text, as wide as Tahoma Bold;
// text hinted as on Linux, taking the same room on Windows.
void LoadApplicationFonts();
// Applies a visual style stored among the program's resources. An unknown
// or unreadable style is reported and the default look stays.
bool ApplyVisualStyle(const std::string& name);

// Everything before the windows, in order: title, icon and desktop file name,
// fonts, error boxes, the hand-over to the GUI thread, the visual style.
// Call after the QApplication exists.
void PrepareApplication();

// The windows of a run, created in order: the main window (visible,
// disabled), the write editor (shown by "Write Data To Slave"), the start
// notice (visible, on top, over the main window, which owns it as it owns
// the editor: neither has a task-bar entry of its own). They live for the run;
// the notice disposes of itself when it closes.
class QuorvaneWindows {
public:
    QuorvaneWindows();
    ~QuorvaneWindows();
    QuorvaneWindows(const QuorvaneWindows&) = delete;
    QuorvaneWindows& operator=(const QuorvaneWindows&) = delete;

    TMainForm& MainForm() { return *Main; }
    TForm1& Form1() { return *Editor; }
    // Null once the notice has closed.
    TForm2* Form2();

private:
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TForm1> Editor;
    QPointer<TForm2> Notice;
};

// After the event loop: ask a running poller to end, release it from any
// wait for the GUI thread, and give it a moment to finish while the
// windows and the write queue it may still touch are alive. True when no
// worker thread runs any more.
bool ShutDownWorkers();
