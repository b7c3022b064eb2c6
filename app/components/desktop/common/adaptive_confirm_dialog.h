#pragma once

#include "model/sys/common_message.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

using ConfirmPostAction = std::function<QCoro::Task<CommonMessage>()>;
// Builds the content; `refresh` builds it again (content with inputs of its own).
using ConfirmContentBuilder = std::function<QWidget*(QWidget* parent, std::function<void()> refresh)>;

// The confirmation that posts after the user confirms. It closes with the server's reply,
// toasting its message only on success; a post that fails ends the busy state (and the
// failure goes on to the handler of uncaught errors) so the user can retry or cancel.
class AdaptiveConfirmPostDialog : public QFrame {
    Q_OBJECT
public:
    using Close = std::function<void(const std::optional<CommonMessage>&)>;
    AdaptiveConfirmPostDialog(const QString& title, std::function<QWidget*(QWidget*)> content,
                              ConfirmContentBuilder contentBuilder, ConfirmPostAction post, Close close,
                              QWidget* parent = nullptr);

    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QWidget* content() const { return _content; }
    bool busy() const { return _busy; }
    void setClose(Close close) { _close = std::move(close); }
    QCoro::Task<> submit();

private:
    void buildContent();
    void refresh();

    std::function<QWidget*(QWidget*)> _contentView;
    ConfirmContentBuilder _contentBuilder;
    ConfirmPostAction _post;
    Close _close;
    QVBoxLayout* _contentHost;
    QPointer<QWidget> _content;
    QPushButton* _confirm;
    QPushButton* _cancel;
    bool _busy = false;
};

// Opens the confirmation over the app (a barrier click closes it) and gives the reply the
// post produced, or none when the dialog was closed otherwise.
QCoro::Task<std::optional<CommonMessage>> showAdaptiveConfirmPostDialog(
    QWidget* context, ConfirmPostAction post, const QString& title,
    std::function<QWidget*(QWidget*)> content = {}, ConfirmContentBuilder contentBuilder = {});

enum class AdaptiveIconType { info, error, help };

// The glyph (a code point of the desktop icon font) of an icon kind.
int adaptiveIconCodePoint(AdaptiveIconType type);

// A horizontal divider line.
QFrame* makeAdaptiveDivider(QWidget* parent = nullptr);
