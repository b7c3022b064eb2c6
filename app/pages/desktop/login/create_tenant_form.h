#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class LoginBusyButton;
class LoginPage;
class LoginTextField;

// The form of a new enterprise: its name, checked only when "创建企业" is pressed. The
// server creates the enterprise; `onCreated` runs after it said so.
class CreateTenantForm : public QWidget {
    Q_OBJECT
public:
    explicit CreateTenantForm(std::function<void()> onCreated, QWidget* parent = nullptr);

    LoginTextField* nameField() const { return _field; }
    LoginBusyButton* createButton() const { return _create; }

    // The action of "创建企业".
    QCoro::Task<> create();

private:
    std::function<void()> _onCreated;
    std::optional<QString> _name;
    LoginTextField* _field;
    LoginBusyButton* _create;
    bool _running = false;
};

// The create-enterprise view of the signed-in card: the way back to the list and the form.
// After a creation the page shows the list again and reloads the user's enterprises.
QWidget* createEnterpriseView(LoginPage& page, QWidget* parent);
