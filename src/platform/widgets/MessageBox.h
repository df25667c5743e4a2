#pragma once
// The one way the system shows an error box: modal, one OK button, no owner
// window. Callable from any thread; returns when the box is dismissed.
#include <functional>
#include <string>

inline constexpr const char* ErrorBoxTitle = "Error !";

// text, title and detail are UTF-8. A box with a detail keeps it folded
// away behind a button until the user asks for it; the text stays the
// same whatever the detail says.
void ShowMessageBox(const std::string& text, const std::string& title = ErrorBoxTitle,
                    const std::string& detail = std::string());

// Where a box goes when none can be shown: stderr.
void PrintMessageBox(const std::string& text, const std::string& title, const std::string& detail);

// Who shows the boxes. The GUI installs a Qt message box shown on the GUI
// thread; tests install a recorder. Without a handler the text goes to
// stderr. Returns the previous handler.
using MessageBoxHandler =
    std::function<void(const std::string& text, const std::string& title, const std::string& detail)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// A handler with no use for the detail (benchmarks, fuzz targets).
using PlainMessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;
MessageBoxHandler SetMessageBoxHandler(PlainMessageBoxHandler handler);
