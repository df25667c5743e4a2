#pragma once
// The keys of a focused push button as desktop users know them: Return and
// Enter press it just as the space bar does (down while the key is held,
// clicked when it comes up).
class QWidget;

// For every push button the window holds now.
void ReturnPressesButtons(QWidget* window);
