#pragma once
// A combo box drawn as the platform draws one: its edit field and the list
// it drops down in the box's own font, each row of the list a little
// taller than its text, and every entry of the list in view at once, but
// for the long list of serial ports.
class QComboBox;

void ShapeComboBox(QComboBox* box);
