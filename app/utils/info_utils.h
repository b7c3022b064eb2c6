#pragma once

#include "utils/enum_table.h"

#include <QFrame>
#include <chrono>
#include <functional>
#include <memory>

class AppClock;
class AppTimer;
class QLabel;

enum class AdaptiveSeverity { info, success, warning, error };
const EnumTable<AdaptiveSeverity>& adaptiveSeverities();

// Where a notice is shown: top centre (the default), centre, bottom centre.
enum class InfoAlignment { top, center, bottom };

// One notice bar: title, text, a close button; removed by itself when its time is up.
class InfoBar : public QFrame {
    Q_OBJECT
public:
    InfoBar(QWidget* parent, const QString& title, const QString& text, AdaptiveSeverity severity,
            InfoAlignment alignment, std::chrono::milliseconds duration, AppClock& clock);
    ~InfoBar() override;

    AdaptiveSeverity severity() const { return _severity; }
    InfoAlignment alignment() const { return _alignment; }
    QString title() const;
    QString text() const;
    // Removes the bar at once (the close button does this).
    void dismiss();

private:
    AdaptiveSeverity _severity;
    InfoAlignment _alignment;
    QLabel* _title = nullptr;
    QLabel* _text = nullptr;
    std::unique_ptr<AppTimer> _timer;
};

// The app's notices and the return to the login screen when the session is over.
class InfoUtils {
public:
    struct Presentation {
        QString title;
        std::chrono::milliseconds duration;
    };
    static Presentation presentation(AdaptiveSeverity severity);

    // Shows a notice over the home page, else over the login page; with neither mounted
    // the notice is dropped with a debug line. Notices never replace each other.
    static void message(const QString& text, AdaptiveSeverity severity,
                        InfoAlignment alignment = InfoAlignment::top);
    static void info(const QString& text, InfoAlignment alignment = InfoAlignment::top);
    static void success(const QString& text, InfoAlignment alignment = InfoAlignment::top);
    static void warning(const QString& text, InfoAlignment alignment = InfoAlignment::top);
    static void error(const QString& text, InfoAlignment alignment = InfoAlignment::top);

    // Clears the local user details and, when the home page is mounted, goes to the login page.
    // It neither signs out on the server nor clears cookies.
    static void noLogin();

    // Seams filled by the owners of the pieces these notices touch.
    // The clock that ends notices (the system clock unless set; tests pass a FakeClock).
    static void setClock(AppClock* clock);
    // Publishes an empty user detail through the app-wide state holder.
    static void setSignedOutPublisher(std::function<void()> publisher);
    // Tells the router found from the given screen to go to "/" (the login page).
    static void setLoginNavigator(std::function<void(QWidget* from)> navigator);
    static void goToLogin(QWidget* from);
};
