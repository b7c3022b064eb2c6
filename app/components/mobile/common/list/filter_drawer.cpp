#include "components/mobile/common/list/filter_drawer.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "components/mobile/common/search_display_style.h"
#include "utils/app_preferences.h"
#include "utils/app_text_styles.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QWidget* filterDrawerChip(const SearchVo& record, bool fixed, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("conditionChip"));
    chip->setProperty("conditionKey", record.key());
    chip->setProperty("fixedCondition", fixed);
    chip->setStyleSheet(
        fixed ? QStringLiteral("#conditionChip { background: #EBFAFD; border-radius: 14px; }"
                               " QLabel { color: #2B85E4; } QToolButton { color: #2B85E4; border: none; }")
              : QStringLiteral("#conditionChip { background: #D6D6D6; border-radius: 14px; }"
                               " QLabel { color: #333333; } QToolButton { color: #555555; border: none; }"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(2);
    auto* label = new QLabel(
        record.name().value_or(QString()) + QStringLiteral(": ") + record.text().value_or(QString()), chip);
    label->setObjectName(QStringLiteral("conditionChipLabel"));
    row->addWidget(label);
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("conditionChipDelete"));
    remove->setText(QStringLiteral("✕"));
    remove->setCursor(Qt::PointingHandCursor);
    row->addWidget(remove);
    return chip;
}
}  // namespace

FilterDrawer::FilterDrawer(AppListScaffold& scaffold, QWidget* parent)
    : QWidget(parent)
    , _scaffold(scaffold)
    , _conditions(readFixConditionKeys(scaffold.config().listKey))
    , _panel(new QWidget(this)) {
    setObjectName(QStringLiteral("filterDrawerBarrier"));
    _panel->setObjectName(QStringLiteral("filterDrawer"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(
        QStringLiteral("#filterDrawer, #filterDrawer QScrollArea,"
                       " #filterDrawer QScrollArea > QWidget > QWidget { background: white; }"));
    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(_panel);
    scroll->setObjectName(QStringLiteral("filterDrawerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("filterDrawerList"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(12, 12, 12, 0);
    listLayout->setSpacing(8);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // The controls find the scaffold through their parent chain: they are built inside the drawer.
    if (scaffold.config().filterBuilder)
        for (QWidget* control : scaffold.config().filterBuilder(list, scaffold))
            if (control) {
                control->setParent(list);
                listLayout->addWidget(control);
            }
    auto* heading = new QLabel(QStringLiteral("当前查询条件"), list);
    heading->setObjectName(QStringLiteral("filterDrawerHeading"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(qRound(AppTextStyles::scale(14)));
    headingFont.setBold(true);
    heading->setFont(headingFont);
    listLayout->addWidget(heading);
    _chips = new QWidget(list);
    _chips->setObjectName(QStringLiteral("filterDrawerChips"));
    _chipsLayout = new MobileFlowLayout(_chips, 6, 6);
    listLayout->addWidget(_chips);
    listLayout->addSpacing(qRound(AppTextStyles::scale(50)));
    listLayout->addStretch(1);

    _reset = new QPushButton(QStringLiteral("重    置"), _panel);
    _reset->setObjectName(QStringLiteral("filterDrawerReset"));
    _reset->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #2B85E4; color: #2B85E4; background: white;"
                       " min-height: 40px; border-radius: 4px; }"));
    _confirm = new QPushButton(QStringLiteral("确    定"), _panel);
    _confirm->setObjectName(QStringLiteral("filterDrawerConfirm"));
    _confirm->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: white; background: #2B85E4;"
                       " min-height: 40px; border-radius: 4px; }"));
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->setSpacing(8);
    buttons->addWidget(_reset);
    buttons->addWidget(_confirm);
    column->addLayout(buttons);

    connect(_reset, &QPushButton::clicked, this, [this] {
        AppListScaffold& scaffold = _scaffold;
        scaffold.searchDataHolder()->removeAll();
        scaffold.startSearch();
        scaffold.closeEndDrawer();
    });
    connect(_confirm, &QPushButton::clicked, this, [this] {
        AppListScaffold& scaffold = _scaffold;
        scaffold.startSearch();
        scaffold.closeEndDrawer();
    });
    connect(scaffold.searchDataHolder().get(), &SearchDataHolder::notified, this,
            &FilterDrawer::rebuildChips);
    rebuildChips();
    relayout();
}

QSet<QString> FilterDrawer::readFixConditionKeys(const QString& listKey) {
    QSet<QString> keys;
    if (!AppSp::hasPresf())
        return keys;
    const std::optional<QString> stored =
        AppSp::presf().getString(QStringLiteral("fixConditions_") + listKey);
    if (!stored)
        return keys;
    try {
        const JsonValue json = JsonReader::parse(QStringView(*stored));
        if (!json.isArray())
            return keys;
        for (const JsonValue& element : json.toArray())
            if (element.isObject() && element.toObject().value(u"key").isString())
                keys.insert(element.toObject().value(u"key").toString());
    } catch (const FormatException&) {
        // Nothing in the app writes this preference; an unreadable one holds no keys.
    }
    return keys;
}

void FilterDrawer::rebuildChips() {
    _chipsLayout->clear();
    for (const auto& [key, record] : _scaffold.searchDataHolder()->searchData()) {
        QWidget* chip = filterDrawerChip(*record, _conditions.contains(key), _chips);
        const QString chipKey = key;
        connect(chip->findChild<QToolButton*>(QStringLiteral("conditionChipDelete")), &QToolButton::clicked,
                this, [this, chipKey] {
                    // Queued: the chip that was pressed goes with the rebuild.
                    QMetaObject::invokeMethod(
                        this,
                        [this, chipKey] {
                            _scaffold.searchDataHolder()->remove(chipKey);
                            _scaffold.startSearch();
                        },
                        Qt::QueuedConnection);
                });
        _chipsLayout->addWidget(chip);
    }
    _chips->updateGeometry();
}

void FilterDrawer::relayout() {
    const int width = std::min(320, qRound(parentWidget() ? parentWidget()->width() * 0.8 : 300.0));
    _panel->setGeometry(this->width() - width, 0, width, height());
}

void FilterDrawer::mousePressEvent(QMouseEvent* event) {
    if (!_panel->geometry().contains(event->position().toPoint()))
        _scaffold.closeEndDrawer();
    event->accept();
}

void FilterDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void FilterDrawer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}
