#pragma once

#include <QWidget>
#include <functional>

class QFrame;

// The modal consent dialog of the login page: it covers the page with a dimmed barrier
// (a click on it, or Escape, closes the dialog) and asks the user to agree to the two
// agreements. "确定" calls `onConfirm` and closes; "取消" only closes.
class LoginConsentDialog : public QWidget {
    Q_OBJECT
public:
    LoginConsentDialog(QWidget* page, std::function<void()> onConfirm,
                       std::function<void(const QString& url)> openUrl);

    QFrame* box() const { return _box; }
    // Closes the dialog and deletes it later.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame* _box;
    bool _dismissed = false;
};

// The text "…使用协议 及 隐私协议" with the two links, as one row; `lead` is the text
// before the first link.
QWidget* loginAgreementLinks(const QString& objectPrefix, const QString& lead,
                             const std::function<void(const QString& url)>& openUrl, QWidget* parent);
