#pragma once
// What assistive technology (a screen reader) calls the controls of a
// window: each control with a label beside it (the label's buddy) is named
// by that label's text, without its closing colon and blanks. Combo boxes
// too: left to themselves they would be named by the item they show.
// Nothing on the screen changes.
//
// Windows are named by what they are, in the role that says what kind of
// window each is, and only the windows on the screen are read: a window
// closed (hidden) leaves the program's list of windows.
class QString;
class QWidget;

enum class WindowRole {
    Frame,   // a main window
    Dialog,  // a window that comes up over it
};

// Names a window for assistive technology; its caption stays as it is.
void NameWindow(QWidget* window, WindowRole role, const QString& name);

// Names the buddies of every label the window holds now; a control that
// has a name of its own keeps it.
void NameControlsByTheirLabels(QWidget* window);
