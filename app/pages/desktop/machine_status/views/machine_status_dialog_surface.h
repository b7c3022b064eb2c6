#pragma once

class QWidget;

// A white surface behind a dialog's content (the dialog box draws only its frame). Call it
// after the dialog has its object name.
void setMachineStatusDialogSurface(QWidget* dialog);
