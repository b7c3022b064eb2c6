#pragma once

#include <QPointer>
#include <QWidget>

class LoginBusyButton;
class LoginPage;
class LoginTextField;
class SmscodeInput;

// The sign-in card's mode 1 ("忘记密码": a new password with an SMS code) and mode 2
// ("创建个人账号": a personal account with an SMS code). Both read and write the page's form
// state and end in the page's sign-in request, which carries the mode; neither looks at
// the consent of the password form.
class LoginModeForm : public QWidget {
    Q_OBJECT
public:
    LoginModeForm(LoginPage& page, int mode, QWidget* parent = nullptr);

    int mode() const { return _mode; }
    LoginBusyButton* submitButton() const { return _submit; }
    SmscodeInput* smscodeInput() const { return _smscode; }

private:
    // Every field's check, all shown at once; true when all pass.
    bool validateForm();
    void submit();

    QPointer<LoginPage> _page;
    int _mode;
    LoginTextField* _username;
    SmscodeInput* _smscode;
    LoginTextField* _password;
    LoginBusyButton* _submit;
    bool _running = false;
};
