#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class LoginTextField;
class QLabel;
class QPushButton;

// The SMS code field of the reset and registration forms: "获取验证码" at its right end asks
// the server to send a code to the number `getPhone` answers at that moment, then a 60 s
// countdown keeps the button away.
class SmscodeInput : public QWidget {
    Q_OBJECT
public:
    SmscodeInput(std::function<QString()> getPhone, std::function<void(const QString&)> onCodeChanged,
                 AppClock& clock, QWidget* parent = nullptr);
    ~SmscodeInput() override;

    static constexpr int countdownSeconds = 60;

    LoginTextField* field() const { return _field; }
    QPushButton* sendButton() const { return _send; }
    QLabel* countdownLabel() const { return _countdownLabel; }
    int countdown() const { return _countdown; }
    // Runs the required check and shows its message; true when a code was typed.
    bool validate();
    // The action of "获取验证码".
    void sendMsg();

private:
    void startTimer();
    void scheduleTick();
    void tick();
    void showCountdown();

    std::function<QString()> _getPhone;
    std::function<void(const QString&)> _onCodeChanged;
    AppClock& _clock;
    std::optional<QString> _code;
    int _countdown = 0;
    std::unique_ptr<AppTimer> _timer;
    LoginTextField* _field;
    QPushButton* _send;
    QLabel* _countdownLabel;
};
