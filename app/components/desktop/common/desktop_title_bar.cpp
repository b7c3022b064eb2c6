#include "components/desktop/common/desktop_title_bar.h"

#include "components/common/sse_connection_health_indicator.h"
#include "components/desktop/common/app_bar_leading.h"
#include "components/desktop/common/window_buttons.h"
#include "state/bloc_provider.h"
#include "utils/app_const.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>

DesktopTitleBar::DesktopTitleBar(BlocProvider& provider, AppRouter& router, DesktopWorkspaceSession& session,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("desktopTitleBar"));
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    _back = new AppBarLeading(router, session, this);
    row->addWidget(_back, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    _caption = new QLabel(publisherCaption(), this);
    _caption->setObjectName(QStringLiteral("publisherCaption"));
    row->addWidget(_caption, 0, Qt::AlignVCenter);
    row->addSpacing(4);

    _health = new SseConnectionHealthVisibility(false, this);
    row->addWidget(_health, 0, Qt::AlignVCenter);
    const auto followHealth = [this, &provider] {
        _health->setShown(provider.liveDataActive().value());
        _health->setStatus(provider.sseStatus().value());
    };
    connect(&provider.liveDataActive(), &ValueNotifierBase::changed, this, followHealth);
    connect(&provider.sseStatus(), &ValueNotifierBase::changed, this, followHealth);
    followHealth();

    _drag = new WindowDragArea(this);
    row->addWidget(_drag, 1);
    _buttons = new WindowButtons(this);
    row->addWidget(_buttons);
}

QString DesktopTitleBar::publisherCaption() {
    return AppConst::instance().company();
}

void DesktopTitleBar::paintEvent(QPaintEvent*) {
    // Lets the style sheet's background of #desktopTitleBar show on a plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
