#pragma once

#include "utils/enum_table.h"

#include <QString>
#include <chrono>
#include <functional>

class AppClock;
class QObject;

enum class AdaptiveSeverity { info, success, warning, error };
const EnumTable<AdaptiveSeverity>& adaptiveSeverities();

// Where a notice is shown: top centre (the default), centre, bottom centre.
enum class InfoAlignment { top, center, bottom };

// The app's notices and the return to the login screen when the session is over. The
// core only raises them; the UI plugs in what shows them at start-up.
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
    // Shows one notice; false when there is no screen to show it over.
    using NoticePresenter =
        std::function<bool(const QString& text, AdaptiveSeverity severity, InfoAlignment alignment)>;
    static void setNoticePresenter(NoticePresenter presenter);
    // The clock that ends notices (the system clock unless set; tests pass a FakeClock).
    static void setClock(AppClock* clock);
    static AppClock& clock();
    // Publishes an empty user detail through the app-wide state holder.
    static void setSignedOutPublisher(std::function<void()> publisher);
    // Tells the router found from the given screen to go to "/" (the login page).
    static void setLoginNavigator(std::function<void(QObject* from)> navigator);
    static void goToLogin(QObject* from);
};
