#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The host's start path: create the hidden main window, load the app from the
// data folder, hand it the window, and run the event loop until the window is
// destroyed. Returns the process exit code.
int runTarnoHost(QApplication& application, const QStringList& appArguments, const QString& dataFolder);
