#include "components/desktop/common/adaptive_confirm_dialog.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/router.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

AdaptiveConfirmPostDialog::AdaptiveConfirmPostDialog(const QString& title,
                                                     std::function<QWidget*(QWidget*)> content,
                                                     ConfirmContentBuilder contentBuilder,
                                                     ConfirmPostAction post, Close close, QWidget* parent)
    : QFrame(parent)
    , _contentView(std::move(content))
    , _contentBuilder(std::move(contentBuilder))
    , _post(std::move(post))
    , _close(std::move(close)) {
    setObjectName(QStringLiteral("adaptiveConfirmPostDialog"));
    setMaximumSize(368, 756);
    setMinimumWidth(320);
    setStyleSheet(QStringLiteral("#adaptiveConfirmPostDialog { background: white; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    column->addWidget(titleLabel);
    _contentHost = new QVBoxLayout();
    column->addLayout(_contentHost);
    auto* actions = new QHBoxLayout();
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("confirmCancel"));
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("confirmSubmit"));
    _confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; border: none; border-radius: 4px; "
                       "padding: 5px 14px; }"
                       "QPushButton:disabled { background: #A9C6F5; }"));
    auto* ringRow = new QHBoxLayout(_confirm);
    ringRow->setContentsMargins(8, 0, 0, 0);
    auto* ring = new QProgressBar(_confirm);
    ring->setObjectName(QStringLiteral("busyRing"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(14, 14);
    ringRow->addWidget(ring);
    ringRow->addStretch(1);
    actions->addWidget(_cancel, 1);
    actions->addWidget(_confirm, 1);
    column->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_close)
            _close(std::nullopt);
    });
    connect(_confirm, &QPushButton::clicked, this, [this] { startDetached(submit()); });
    buildContent();
    refresh();
}

void AdaptiveConfirmPostDialog::buildContent() {
    delete _content.data();
    QWidget* built = nullptr;
    if (_contentView)
        built = _contentView(this);
    else if (_contentBuilder)
        built = _contentBuilder(this, [this] {
            QPointer<AdaptiveConfirmPostDialog> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self)
                        self->buildContent();
                },
                Qt::QueuedConnection);
        });
    if (!built) {
        auto* label = new QLabel(QStringLiteral("是否确认操作？"), this);
        label->setObjectName(QStringLiteral("confirmDefaultText"));
        label->setWordWrap(true);
        built = label;
    }
    _content = built;
    _contentHost->addWidget(built);
}

void AdaptiveConfirmPostDialog::refresh() {
    _confirm->setEnabled(!_busy);
    _confirm->findChild<QWidget*>(QStringLiteral("busyRing"))->setVisible(_busy);
    _confirm->setText(_busy ? QStringLiteral("      确定") : QStringLiteral(" 确定"));
}

QCoro::Task<> AdaptiveConfirmPostDialog::submit() {
    if (_busy || !_post)
        co_return;
    QPointer<AdaptiveConfirmPostDialog> self(this);
    _busy = true;
    refresh();
    std::optional<CommonMessage> reply;
    try {
        auto postAction = _post;  // kept alive for the coroutine even if the dialog goes
        auto post = postAction();
        reply = co_await std::move(post);
    } catch (...) {
        if (self) {
            self->_busy = false;
            self->refresh();
        }
        throw;
    }
    if (!self || !isWidgetMounted(self))
        co_return;  // closed by the barrier or cancel meanwhile: nothing more to show
    _busy = false;
    refresh();
    if (reply->success)
        InfoUtils::success(reply->message);
    if (_close)
        _close(reply);
}

QCoro::Task<std::optional<CommonMessage>> showAdaptiveConfirmPostDialog(
    QWidget* context, ConfirmPostAction post, const QString& title, std::function<QWidget*(QWidget*)> content,
    ConfirmContentBuilder contentBuilder) {
    auto result = std::make_shared<std::optional<CommonMessage>>();
    ContentBuilder builder = [result, post = std::move(post), title, content = std::move(content),
                              contentBuilder = std::move(contentBuilder)](QWidget* parent) -> QWidget* {
        auto* dialog = new AdaptiveConfirmPostDialog(title, content, contentBuilder, post, nullptr, parent);
        QPointer<AdaptiveConfirmPostDialog> guard(dialog);
        dialog->setClose([result, guard](const std::optional<CommonMessage>& reply) {
            *result = reply;
            if (guard)
                if (Navigator* navigator = Navigator::of(guard))
                    navigator->pop();
        });
        return dialog;
    };
    QFuture<QVariant> closed = showModalDialog(context, std::move(builder), true);
    co_await closed;
    co_return *result;
}

int adaptiveIconCodePoint(AdaptiveIconType type) {
    switch (type) {
        case AdaptiveIconType::info:
            return 59718;
        case AdaptiveIconType::error:
            return 59267;
        case AdaptiveIconType::help:
            break;
    }
    return 59543;
}

QFrame* makeAdaptiveDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("adaptiveDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    return line;
}
