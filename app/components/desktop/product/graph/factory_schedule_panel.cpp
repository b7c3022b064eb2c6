#include "components/desktop/product/graph/factory_schedule_panel.h"

#include "components/desktop/product/graph/factory_schedule_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* factorySchedulePanelButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

FactorySchedulePanel::FactorySchedulePanel(FactoryScheduleController& controller, QWidget* parent)
    : QFrame(parent), _controller(&controller) {
    setObjectName(QStringLiteral("product-schedule-panel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#product-schedule-panel{background:white;border:1px solid #E4E7EC;"
                       "border-top-left-radius:10px;border-top-right-radius:10px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(5);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    _refresh = factorySchedulePanelButton(this, "schedule-refresh");
    _refresh->setText(QStringLiteral("刷新排程"));
    _maximize = factorySchedulePanelButton(this, "schedule-maximize");
    _collapse = factorySchedulePanelButton(this, "schedule-collapse");
    _collapse->setText(QStringLiteral("收起排程"));
    _locate = factorySchedulePanelButton(this, "schedule-locate");
    _locate->setText(QStringLiteral("定位当前"));
    for (QPushButton* b : {_refresh, _maximize, _collapse, _locate})
        header->addWidget(b);
    header->addStretch(1);
    column->addLayout(header);
    _content = new QLabel(this);
    _content->setObjectName(QStringLiteral("schedule-content"));
    _content->setAlignment(Qt::AlignCenter);
    _content->setStyleSheet(QStringLiteral("color:#667085;"));
    column->addWidget(_content, 1);

    connect(_refresh, &QPushButton::clicked, this, [this] {
        if (_controller)
            _controller->refresh();
    });
    connect(_maximize, &QPushButton::clicked, this, [this] {
        if (_controller)
            _controller->maximize(_controller->mode() != FactoryScheduleMode::review);
    });
    connect(_collapse, &QPushButton::clicked, this, [this] {
        if (_controller)
            _controller->collapse();
    });
    connect(&controller, &FactoryScheduleController::changed, this, &FactorySchedulePanel::redraw);
    redraw();
}

void FactorySchedulePanel::redraw() {
    if (!_controller)
        return;
    _maximize->setText(_controller->mode() == FactoryScheduleMode::review ? QStringLiteral("还原排程")
                                                                          : QStringLiteral("放大排程"));
    // No run is ever shown, so there is nothing to locate.
    _locate->setEnabled(false);
    _content->setText(_controller->fixedProduct() ? QStringLiteral("没有可展示方案，可刷新重试。")
                                                  : QStringLiteral("没有可展示方案，可刷新或放大查看历史。"));
}
