#include "components/mobile/product/forms/stock_correction_mobile_parts.h"

#include "components/desktop/navigation/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace stock_correction_mobile {

QWidget* appBar(QWidget* page, const QString& title, const QString& objectPrefix, QWidget* trailing,
                QLabel** titleLabel) {
    auto* bar = new QWidget(page);
    bar->setObjectName(objectPrefix + QStringLiteral("Bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#%1{background:white;}").arg(bar->objectName()));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setObjectName(objectPrefix + QStringLiteral("Back"));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (Navigator* navigator = Navigator::of(page))
            navigator->maybePop();
    });
    auto* label = new QLabel(title, bar);
    label->setObjectName(objectPrefix + QStringLiteral("Title"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    layout->addWidget(back);
    layout->addWidget(label, 1);
    if (trailing) {
        trailing->setParent(bar);
        layout->addWidget(trailing);
    } else {
        layout->addSpacing(36);
    }
    if (titleLabel)
        *titleLabel = label;
    return bar;
}

QVBoxLayout* scrolledContent(QWidget* page, const QString& objectName, QWidget** content) {
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    holder->setObjectName(objectName);
    holder->setStyleSheet(QStringLiteral("QWidget#%1{background:#F3F4F6;}").arg(objectName));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    scroll->setWidget(holder);
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout()))
        layout->addWidget(scroll, 1);
    if (content)
        *content = holder;
    return column;
}

QPushButton* mainButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(44);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:#409EFF;color:white;border:none;border-radius:6px;font-size:16px}"
        "QPushButton:disabled{background:#A0CFFF}"));
    return button;
}

}  // namespace stock_correction_mobile
