#include "components/mobile/common/form/task/save_confirmations.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/router.h"
#include "utils/errors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget* saveConfirmationDialog(QWidget* parent, const QString& title, const QString& text,
                                const QString& cancelText) {
    auto* surface = new QFrame(parent);
    surface->setObjectName(QStringLiteral("saveConfirmationDialog"));
    surface->setProperty("surface", QStringLiteral("dialog"));
    surface->setMinimumWidth(300);
    surface->setMaximumWidth(340);
    // A card of its own, also where no app style sheet paints dialog surfaces.
    surface->setAutoFillBackground(true);
    QPalette card = surface->palette();
    card.setColor(QPalette::Window, Qt::white);
    surface->setPalette(card);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(16);
    auto* titleLabel = new QLabel(title, surface);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    column->addWidget(titleLabel);
    auto* textLabel = new QLabel(text, surface);
    textLabel->setObjectName(QStringLiteral("saveConfirmationText"));
    textLabel->setWordWrap(true);
    column->addWidget(textLabel);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(cancelText, surface);
    cancel->setObjectName(QStringLiteral("saveConfirmationCancel"));
    cancel->setProperty("buttonStyle", QStringLiteral("link"));
    auto* confirm = new QPushButton(QStringLiteral("继续保存"), surface);
    confirm->setObjectName(QStringLiteral("saveConfirmationConfirm"));
    confirm->setProperty("buttonStyle", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    const auto popWith = [surface](bool answer) {
        if (Navigator* navigator = Navigator::of(surface))
            navigator->pop(answer);
    };
    QObject::connect(cancel, &QPushButton::clicked, surface, [popWith] { popWith(false); });
    QObject::connect(confirm, &QPushButton::clicked, surface, [popWith] { popWith(true); });
    return surface;
}

QCoro::Task<bool> saveConfirmationAsk(QWidget* context, QString title, QString text, QString cancelText) {
    QFuture<QVariant> answer = showModalDialog(
        context,
        [title, text, cancelText](QWidget* parent) {
            return saveConfirmationDialog(parent, title, text, cancelText);
        },
        true);
    try {
        const QVariant value = co_await answer;
        co_return value.isValid() && value.toBool();
    } catch (const StateError&) {
        // No screen to ask on: nothing was confirmed.
        co_return false;
    }
}

}  // namespace

QCoro::Task<bool> confirmSubmitWithoutTask(QWidget* context, int count) {
    return saveConfirmationAsk(
        context, QStringLiteral("还未选择派工单"),
        QStringLiteral(
            "当前有 %1 个派工单可以关联。若继续保存，本次入库仍会正常提交，但后台不会更新派工单进度。\n\n"
            "确定不关联派工单并继续保存吗？")
            .arg(count),
        QStringLiteral("返回选择"));
}

QCoro::Task<bool> confirmNonFifoBatchSave(QWidget* context) {
    return saveConfirmationAsk(
        context, QStringLiteral("批次不符合先进先出"),
        QStringLiteral("所选批次不是当前最早批次，不符合先进先出原则。\n\n是否继续保存？"),
        QStringLiteral("取消保存"));
}
