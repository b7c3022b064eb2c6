#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class AppClock;
class AppTimer;
class QLabel;
class QTimer;

// The small controls of the login page: form fields that validate themselves, buttons
// that show that their action runs, links, the avatar and the placeholders.

// A form field: a grey filled line edit with its message below. It validates itself
// when it loses focus and when the form asks; a validator answers the message, or an
// empty text when the value is fine.
class LoginTextField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString& text)>;

    LoginTextField(const QString& objectName, const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* input() const { return _input; }
    QLabel* messageLabel() const { return _message; }
    void setValidator(Validator validator) { _validator = std::move(validator); }
    void setHiddenText(bool hidden);
    // Off: the field checks itself only when the form asks, not when it loses the focus.
    void setAutoValidate(bool on) { _autoValidate = on; }
    // The text the field starts with; no change is reported for it.
    void setInitialText(const std::optional<QString>& text);
    // Runs the validator and shows its message; true when there is none.
    bool validate();
    // The message shown now; empty when none.
    QString message() const;

Q_SIGNALS:
    // The user changed the text.
    void edited(const QString& text);
    // Enter was pressed in the field.
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* _input;
    QLabel* _message;
    Validator _validator;
    bool _autoValidate = true;
};

// A turning ring that says that something is under way.
class LoginSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LoginSpinner(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* _timer;
    int _angle = 0;
};

// A button whose action is asynchronous: while it runs the button is disabled and shows
// a spinner before its label. Filled (primary) or plain.
class LoginBusyButton : public QPushButton {
    Q_OBJECT
public:
    LoginBusyButton(const QString& objectName, const QString& label, bool filled, QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    void setBusy(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LoginSpinner* _spinner;
    bool _busy = false;
};

// A borderless text button in the link colour.
class LoginLinkButton : public QPushButton {
    Q_OBJECT
public:
    LoginLinkButton(const QString& objectName, const QString& label, int pixelSize = 14,
                    QWidget* parent = nullptr);
};

// A one-line label that cuts its text with an ellipsis when it does not fit.
class LoginElidedLabel : public QWidget {
    Q_OBJECT
public:
    LoginElidedLabel(const QString& objectName, const QString& text, const QFont& font,
                     QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    // The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// The round avatar of the signed-in user (the default picture: a head and shoulders).
class LoginAvatar : public QWidget {
    Q_OBJECT
public:
    LoginAvatar(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A refresh button: runs its action and turns while it runs, ignores presses meanwhile,
// then shows a short success mark.
class LoginRefreshButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    LoginRefreshButton(const QString& objectName, Action action, AppClock& clock, QWidget* parent = nullptr);
    ~LoginRefreshButton() override;

    bool isRunning() const { return _running; }
    bool showsSuccess() const { return _success; }

private:
    QCoro::Task<> run();

    Action _action;
    AppClock& _clock;
    bool _running = false;
    bool _success = false;
    std::unique_ptr<AppTimer> _successTimer;
};

// A centred picture with a text below it: the empty list or the waiting card's content.
class LoginPlaceholder : public QWidget {
    Q_OBJECT
public:
    enum class Kind { empty, waiting };
    LoginPlaceholder(const QString& objectName, Kind kind, const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return _text; }

private:
    QLabel* _text;
};

// A white card with rounded corners.
QFrame* loginCard(const QString& objectName, QWidget* parent);
