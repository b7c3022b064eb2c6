#include "pages/desktop/machine_status/views/desktop_machine_area_pane.h"

#include "pages/desktop/machine_status/machine_status_page_logic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DesktopMachineAreaPane::DesktopMachineAreaPane(std::function<void(const FactoryAreaVo&)> onSelect,
                                               std::function<void()> onAdd, QWidget* parent)
    : QFrame(parent), _onSelect(std::move(onSelect)), _onAdd(std::move(onAdd)) {
    setObjectName(QStringLiteral("desktopMachineAreaPane"));
    setFixedWidth(220);
    setStyleSheet(QStringLiteral("#desktopMachineAreaPane{background:#FFFFFF;border:1px solid #D1D5DB;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("厂区"), this);
    QFont strong = title->font();
    strong.setWeight(QFont::DemiBold);
    title->setFont(strong);
    header->addWidget(title);
    header->addStretch(1);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("machine-status-add-area-button"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("添加厂区"));
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, [this] {
        if (_onAdd)
            _onAdd();
    });
    header->addWidget(add);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _listHost = new QWidget(scroll);
    _listHost->setObjectName(QStringLiteral("desktopMachineAreaList"));
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(6);
    scroll->setWidget(_listHost);
    scroll->viewport()->setAutoFillBackground(false);
    _listHost->setAutoFillBackground(false);
    _listHost->setStyleSheet(QStringLiteral("#desktopMachineAreaList{background:transparent;}"));
    layout->addWidget(scroll, 1);
    setAreas({}, std::nullopt);
}

void DesktopMachineAreaPane::setAreas(const std::vector<FactoryAreaVo>& areas,
                                      const std::optional<FactoryAreaVo>& current) {
    const QString currentId = current ? current->id.value_or(QString()) : QString();
    QStringList key{currentId};
    for (const FactoryAreaVo& a : areas)
        key << a.id.value_or(QString()) << machineStatusAreaLabel(a);
    if (key == _shownKey && _list->count() > 0)
        return;
    _shownKey = key;
    // Later: a press of one of these buttons may be what rebuilds the list.
    while (QLayoutItem* item = _list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (areas.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无厂区"), _listHost);
        empty->setObjectName(QStringLiteral("machineStatusNoAreaText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color:#9CA3AF;"));
        _list->addWidget(empty, 1);
        return;
    }
    for (const FactoryAreaVo& area : areas) {
        const bool isCurrent = current && area.id == current->id;
        auto* button = new QPushButton(_listHost);
        button->setObjectName(QStringLiteral("machineStatusArea:") + area.id.value_or(QString()));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        const QString label = machineStatusAreaLabel(area);
        button->setText(button->fontMetrics().elidedText(label, Qt::ElideRight, 180));
        button->setToolTip(label);
        button->setCheckable(true);
        button->setChecked(isCurrent);
        button->setStyleSheet(isCurrent
                                  ? QStringLiteral("QPushButton{text-align:left;padding:8px 10px;border:none;"
                                                   "border-radius:6px;background:rgba(55,128,244,26);"
                                                   "color:#3780F4;font-weight:600;}")
                                  : QStringLiteral("QPushButton{text-align:left;padding:8px 10px;border:none;"
                                                   "border-radius:6px;background:transparent;"
                                                   "color:#1F2937;font-weight:400;}"
                                                   "QPushButton:hover{background:#F3F4F6;}"));
        connect(button, &QPushButton::clicked, this, [this, area] {
            if (_onSelect)
                _onSelect(area);
        });
        _list->addWidget(button);
    }
    _list->addStretch(1);
}
