#include "components/mobile/history/change_log_page_mobile.h"

#include <QLabel>
#include <QVBoxLayout>

ChangeLogPageMobile::ChangeLogPageMobile(ChangeLogController::Loader loader, ChangeLogServices services,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("changeLogPageMobile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("变更记录"), this);
    title->setObjectName(QStringLiteral("changeLogPageMobileTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(48);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; background: white;"));
    column->addWidget(title);
    _body = new ChangeLogBody(std::move(loader), std::move(services), true, this);
    column->addWidget(_body, 1);
}
