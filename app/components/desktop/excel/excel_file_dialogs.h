#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The platform's save and open dialogs of the spreadsheet exchange, replaceable in tests.
// Both answer nothing when the user cancels; neither blocks the event loop.
struct ExcelFileDialogs {
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString proposedName)>
        chooseSavePath;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseOpenPath;

    static ExcelFileDialogs platform();
};
