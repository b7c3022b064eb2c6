#pragma once

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// Closes the dialog around `context`: pops the top route of its nearest navigator.
void closeNearestDialog(QWidget* context);

// The title bar of a dialog: the title (or the caller's view) at the left, an extra view and
// the close button at the right.
class CommonDialogTitle : public QFrame {
    Q_OBJECT
public:
    struct Config {
        QString title;
        std::function<QWidget*(QWidget*)> titleView;
        std::function<QWidget*(QWidget*)> extraView;
        bool showClose = true;
        bool closeEnabled = true;
        std::function<void()> onClose;  // none: close the dialog
    };
    explicit CommonDialogTitle(Config config, QWidget* parent = nullptr);
    QToolButton* closeButton() const { return _close; }

private:
    Config _config;
    QToolButton* _close = nullptr;
};

// The footer of a dialog: cancel, and 20 to its right the submit button.
class CommonDialogButton : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString cancelText;              // none: "取消"
        std::function<void()> onCancel;  // none: close the dialog
        bool cancelEnabled = true;
        QString submitText;              // none: "保存"
        std::function<void()> onSubmit;  // none: submit disabled
        bool loading = false;
    };
    explicit CommonDialogButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);

    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* submitButton() const { return _submit; }
    // The progress ring shown while loading.
    QWidget* ring() const { return _ring; }

private:
    void refresh();

    Config _config;
    QPushButton* _cancel;
    QPushButton* _submit;
    QWidget* _ring;
};

// A footer whose submit runs an asynchronous action and is busy meanwhile; a failure ends
// the busy state and is passed on unchanged.
class AsyncCommonDialogButton : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString cancelText;
        std::function<void()> onCancel;
        QString submitText;
        std::function<QCoro::Task<>()> onSubmit;
    };
    explicit AsyncCommonDialogButton(Config config, QWidget* parent = nullptr);
    bool busy() const { return _busy; }
    CommonDialogButton* footer() const { return _footer; }
    QCoro::Task<> submit();

private:
    CommonDialogButton::Config footerConfig();

    Config _config;
    bool _busy = false;
    CommonDialogButton* _footer;
};

// A stand-alone button that runs an asynchronous action, disabled with a ring while busy.
class AsyncBaseButton : public QPushButton {
    Q_OBJECT
public:
    AsyncBaseButton(const QString& label, std::function<QCoro::Task<>()> action, bool filled,
                    QWidget* parent = nullptr);
    bool busy() const { return _busy; }
    QCoro::Task<> press();

private:
    void refresh();

    QString _label;
    std::function<QCoro::Task<>()> _action;
    bool _busy = false;
};

// An accent-filled async button.
class AsyncFilledButton : public AsyncBaseButton {
    Q_OBJECT
public:
    AsyncFilledButton(const QString& label, std::function<QCoro::Task<>()> action, QWidget* parent = nullptr)
        : AsyncBaseButton(label, std::move(action), true, parent) {}
};

// A standard async button.
class AsyncButton : public AsyncBaseButton {
    Q_OBJECT
public:
    AsyncButton(const QString& label, std::function<QCoro::Task<>()> action, QWidget* parent = nullptr)
        : AsyncBaseButton(label, std::move(action), false, parent) {}
};

// The empty state of a list: a picture and a message.
class NoDataPlaceHolder : public QWidget {
    Q_OBJECT
public:
    NoDataPlaceHolder(const QString& message, int pictureKind, int pictureWidth, const QColor& color,
                      QWidget* parent = nullptr);
    // "assets/images/desktop/page_pic_nodata.png" for kind 0, the no-attachment picture else.
    static QString picturePath(int pictureKind);
    QString message() const;
    QString shownPicture() const { return _picture; }

private:
    QString _picture;
    QLabel* _message;
};

// Stands where a list or panel is not open to the user.
NoDataPlaceHolder* makeNoResourceData(int pictureKind, QWidget* parent = nullptr);
// The placeholder of empty tables and lists ("暂无数据 ～").
NoDataPlaceHolder* makeNoDataPlaceHolder(QWidget* parent = nullptr);
