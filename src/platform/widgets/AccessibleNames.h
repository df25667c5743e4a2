#pragma once
// What assistive technology (a screen reader) calls the controls of a
// window: each control with a label beside it (the label's buddy) is named
// by that label's text, without its closing colon and blanks. Combo boxes
// too: left to themselves they would be named by the item they show.
// Nothing on the screen changes.
class QWidget;

// Names the buddies of every label the window holds now; a control that
// has a name of its own keeps it.
void NameControlsByTheirLabels(QWidget* window);
