#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class BlocProvider;
class LoginBusyButton;
class LoginTextField;
class QCheckBox;
class RoutePageRegistry;
class QVBoxLayout;
class TenantVo;
class LoginPage;
class UserDetailVo;

// What the page takes from the rest of the app. Every hook may stay unset.
struct LoginPageOptions {
    // Shows a location of the router ("/home").
    std::function<void(const QString& location)> navigate;
    // Cancels the user's leftover remote-support request (the flag: signed in); never fails.
    std::function<QCoro::Task<>(bool loggedIn)> cancelRemoteSupport;
    // Opens a document address with the system's handler (QDesktopServices by default).
    std::function<void(const QString& url)> openUrl;
    // The clock of the refresh button's success mark (the system clock by default).
    AppClock* clock = nullptr;
    // The window's caption buttons at the right of the header strip.
    std::function<QWidget*(QWidget* parent)> windowButtons;
    // The header strip's drag area that moves the window; a plain one by default.
    std::function<QWidget*(QWidget* parent)> dragArea;
    // The update bar, 20 below the card.
    std::function<QWidget*(QWidget* parent)> versionChecker;
    // The reset (mode 1) and registration (mode 2) forms of the sign-in card.
    std::function<QWidget*(LoginPage& page, int mode, QWidget* parent)> modeForm;
    // The create-enterprise view shown in place of the enterprise cards.
    std::function<QWidget*(LoginPage& page, QWidget* parent)> createEnterpriseView;
    // The actions of an enterprise card before "进入企业"; unset: the test-data menu.
    std::function<QWidget*(const UserDetailVo& user, const TenantVo& tenant, QWidget* parent)> tenantActions;
};

// The screen of the route "/": every run starts here, and logout and enterprise switch
// come back here. Three faces, chosen from the app-wide state holder: a waiting card
// while start-up loads, the sign-in card while nobody is signed in, and the signed-in
// view with the user's enterprises, from which "进入企业" prepares an enterprise and
// goes to "/home".
class LoginPage : public QWidget {
    Q_OBJECT
public:
    enum class Face { waiting, signIn, signedIn };

    using Options = LoginPageOptions;

    explicit LoginPage(BlocProvider& provider, Options options = {}, QWidget* parent = nullptr);
    ~LoginPage() override;

    Face face() const { return _face; }
    BlocProvider& provider() const { return _provider; }
    AppClock& clock() const { return _clock; }

    // The state of the sign-in form, shared by its three modes and sent with every request.
    int mode() const { return _mode; }
    void setMode(int mode);
    const std::optional<QString>& username() const { return _username; }
    const std::optional<QString>& password() const { return _password; }
    const std::optional<QString>& smscode() const { return _smscode; }
    const std::optional<QString>& viewname() const { return _viewname; }
    void setUsername(std::optional<QString> value) { _username = std::move(value); }
    void setPassword(std::optional<QString> value) { _password = std::move(value); }
    void setSmscode(std::optional<QString> value) { _smscode = std::move(value); }
    void setViewname(std::optional<QString> value) { _viewname = std::move(value); }
    bool agreed() const { return _agreed; }
    void setAgreed(bool agreed);
    bool creatingEnterprise() const { return _creatingEnterprise; }
    void setCreatingEnterprise(bool creating);

    // The sign-in request with the form's five values, whatever the mode.
    QCoro::Task<> signIn();
    // Enters the enterprise and goes to "/home" once it is prepared.
    QCoro::Task<> enterTenant(qint64 tenantId);

    // An eleven-digit mainland mobile number once every run of non-digits is removed.
    static bool isValidMobileNumber(const QString& text);

    // Registers the page as the screen of the router's "/" with the shell's window
    // buttons, drag area, navigation and remote-support cancel.
    static void registerRoute(RoutePageRegistry& screens);

private:
    void rebuild();
    QWidget* buildWaitingCard(QWidget* parent);
    QWidget* buildSignInCard(QWidget* parent);
    QWidget* buildPasswordForm(QWidget* parent);
    QWidget* buildSignedInView(QWidget* parent);
    QWidget* buildTenantList(const UserDetailVo& user, QWidget* parent);
    QWidget* buildTenantCard(const UserDetailVo& user, const TenantVo& tenant, QWidget* parent);
    // Validates every field of the sign-in form; true when all are fine.
    bool validateForm();
    // "登录" after validation and Enter in the password field: signs in when the user
    // agreed, else asks for consent.
    void signInAction();
    void openConsentDialog();
    void startSignIn();
    void startEnterTenant(qint64 tenantId);
    QCoro::Task<> logout();
    QCoro::Task<> refresh();
    QCoro::Task<> cancelRemoteSupport(bool loggedIn);
    void openUrl(const QString& url);

    BlocProvider& _provider;
    Options _options;
    AppClock& _clock;
    Face _face = Face::waiting;

    int _mode = 0;
    std::optional<QString> _username;
    std::optional<QString> _password;
    std::optional<QString> _smscode;
    std::optional<QString> _viewname;
    bool _agreed = true;
    bool _creatingEnterprise = false;
    bool _signingIn = false;
    QSet<qint64> _enteringTenants;

    QVBoxLayout* _cardHost = nullptr;
    QPointer<QWidget> _card;
    QPointer<LoginTextField> _usernameField;
    QPointer<LoginTextField> _passwordField;
    QPointer<LoginBusyButton> _signInButton;
    QPointer<QCheckBox> _consentCheck;
    QPointer<QWidget> _consentDialog;
    QHash<qint64, QPointer<LoginBusyButton>> _enterButtons;
};
