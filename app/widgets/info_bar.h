#pragma once

#include "utils/info_utils.h"

#include <QFrame>
#include <chrono>
#include <memory>

class AppClock;
class AppTimer;
class QLabel;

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

    // Shows a notice over the home page's window, else the login page's; false with neither.
    static bool showOverCurrentScreen(const QString& text, AdaptiveSeverity severity,
                                      InfoAlignment alignment);
    // Makes InfoUtils' notices appear as bars; the app calls it at start-up.
    static void presentNotices();

private:
    AdaptiveSeverity _severity;
    InfoAlignment _alignment;
    QLabel* _title = nullptr;
    QLabel* _text = nullptr;
    std::unique_ptr<AppTimer> _timer;
};
