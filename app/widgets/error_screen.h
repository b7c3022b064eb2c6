#pragma once

#include <QDialog>
#include <QToolButton>
#include <exception>

class QLabel;

// The error dialog: what went wrong, with ways to open the log folder and to copy the
// end of the log for a support request.
class ErrorScreen : public QDialog {
    Q_OBJECT
public:
    explicit ErrorScreen(const QString& message, QWidget* parent = nullptr);

private:
    void copyRecentLog();

    QLabel* _notice = nullptr;
};

// Stands in for a part of a screen that failed to build; a click opens the error
// dialog with the failure's short message.
class ErrorIconButton : public QToolButton {
    Q_OBJECT
public:
    explicit ErrorIconButton(QString message, QWidget* parent = nullptr);
    // What takes the place of a part of a screen that failed to build: the failure's
    // short message behind an error icon.
    static ErrorIconButton* forError(std::exception_ptr error, QWidget* parent = nullptr);
    const QString& message() const { return _message; }

private:
    void openErrorScreen();

    QString _message;
};
