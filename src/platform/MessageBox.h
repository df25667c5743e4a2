#pragma once
// The one way the system shows an error box: modal, one OK button, no owner
// window. Callable from any thread; returns when the box is dismissed.
#include <functional>
#include <string>

inline constexpr const char* ErrorBoxTitle = "Error !";

// text and title are UTF-8.
void ShowMessageBox(const std::string& text, const std::string& title = ErrorBoxTitle);

// Who shows the boxes. The GUI installs a Qt message box shown on the GUI
// thread; tests install a recorder. Without a handler the text goes to
// stderr. Returns the previous handler.
using MessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
