#include "components/mobile/product/forms/flow_form_mobile_frame.h"

#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "utils/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>

FlowFormMobileFrame buildFlowFormMobileFrame(QWidget* page, const QString& prefix, const QString& title,
                                             bool withSwitch, bool returnMode, std::function<void(bool)> onSwitch) {
    FlowFormMobileFrame frame;
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1{background:#F3F4F6;}").arg(page->objectName()));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(page);
    bar->setObjectName(prefix + QStringLiteral("Bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#%1{background:white;}").arg(bar->objectName()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setObjectName(prefix + QStringLiteral("Back"));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (Navigator* navigator = Navigator::of(page))
            navigator->maybePop();
    });
    frame.title = new QLabel(title, bar);
    frame.title->setAlignment(Qt::AlignCenter);
    frame.title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    barLayout->addWidget(back);
    barLayout->addWidget(frame.title, 1);
    if (withSwitch) {
        VMSwitch::Config toggle;
        toggle.value = returnMode;
        toggle.label = QStringLiteral("退回");
        toggle.onChanged = std::move(onSwitch);
        frame.returnSwitch = new VMSwitch(std::move(toggle), bar);
        frame.returnSwitch->setObjectName(prefix + QStringLiteral("Return"));
        barLayout->addWidget(frame.returnSwitch);
    } else {
        barLayout->addSpacing(36);
    }
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    frame.content = new QWidget(scroll);
    frame.content->setObjectName(prefix + QStringLiteral("Content"));
    frame.content->setStyleSheet(QStringLiteral("QWidget#%1{background:#F3F4F6;}").arg(frame.content->objectName()));
    frame.body = new QVBoxLayout(frame.content);
    frame.body->setContentsMargins(12, 12, 12, 12);
    frame.body->setSpacing(0);
    scroll->setWidget(frame.content);
    layout->addWidget(scroll, 1);
    return frame;
}

QPushButton* flowFormMobileSubmitButton(QWidget* parent, const QString& name, const QString& text,
                                        bool offWhileSaving, std::function<QCoro::Task<bool>()> save) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:#409EFF;color:white;border:none;border-radius:6px;font-size:16px}"
        "QPushButton:disabled{background:#A0CFFF}"));
    QObject::connect(button, &QPushButton::clicked, button, [button, offWhileSaving, save = std::move(save)] {
        if (offWhileSaving)
            button->setEnabled(false);
        QPointer<QPushButton> guard(button);
        auto pending = save();
        startDetached([](QCoro::Task<bool> saving, QPointer<QPushButton> guard, bool off) -> QCoro::Task<> {
            co_await std::move(saving);
            if (guard && off)
                guard->setEnabled(true);
        }(std::move(pending), guard, offWhileSaving));
    });
    return button;
}

void flowFormMobilePopSaved(QWidget* page) {
    if (Navigator* navigator = Navigator::of(page))
        navigator->maybePop(QVariant(true));
}
