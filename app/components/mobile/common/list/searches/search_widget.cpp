#include "components/mobile/common/list/searches/search_widget.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/search_display_style.h"
#include "utils/app_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The funnel after "筛选", in the entry's colour.
class SearchWidgetFilterIcon : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = styleSheet().contains(QStringLiteral("2B85E4")) ? QColor(0x2B, 0x85, 0xE4)
                                                                             : QColor(0x33, 0x33, 0x33);
        const double s = std::min(width(), height()) * 0.8;
        const QPointF o((width() - s) / 2, (height() - s) / 2);
        QPainterPath funnel;
        funnel.moveTo(o + QPointF(0, 0));
        funnel.lineTo(o + QPointF(s, 0));
        funnel.lineTo(o + QPointF(s * 0.6, s * 0.45));
        funnel.lineTo(o + QPointF(s * 0.6, s));
        funnel.lineTo(o + QPointF(s * 0.4, s * 0.85));
        funnel.lineTo(o + QPointF(s * 0.4, s * 0.45));
        funnel.closeSubpath();
        painter.fillPath(funnel, color);
    }
};
}  // namespace

SearchWidget::SearchWidget(QWidget* mainSearch, const QList<QWidget*>& searches, bool showFilter,
                           AppListScaffold& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("searchWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#searchWidget { background: white; }"));
    auto* column = new QVBoxLayout(this);
    const int side = qRound(AppTextStyles::scale(16));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (mainSearch) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(side, qRound(AppTextStyles::scale(12)), side, 0);
        mainSearch->setParent(this);
        line->addWidget(mainSearch);
        column->addLayout(line);
    } else {
        column->addSpacing(qRound(AppTextStyles::scale(10)));
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget* search : searches) {
        search->setParent(this);
        search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(search, 1);
    }
    if (showFilter) {
        _filter = new MobileTapArea(this);
        _filter->setObjectName(QStringLiteral("searchFilterEntry"));
        _filter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* entry = new QHBoxLayout(_filter);
        entry->setContentsMargins(4, 8, 4, 8);
        entry->setSpacing(2);
        entry->addStretch(1);
        _filterLabel = new QLabel(QStringLiteral("筛选"), _filter);
        _filterLabel->setObjectName(QStringLiteral("searchFilterLabel"));
        entry->addWidget(_filterLabel);
        _filterIcon = new SearchWidgetFilterIcon(_filter);
        _filterIcon->setFixedSize(qRound(AppTextStyles::scale(18)), qRound(AppTextStyles::scale(18)));
        entry->addWidget(_filterIcon);
        entry->addStretch(1);
        row->addWidget(_filter, 1);
        connect(_filter, &MobileTapArea::tapped, this, [this] { _state.openEndDrawer(); });
    }
    column->addLayout(row);
    connect(&state, &AppListScaffold::rebuilt, this, &SearchWidget::refresh);
    connect(&state, &AppListScaffold::conditionKey, this, &SearchWidget::refresh);
    connect(state.searchDataHolder().get(), &SearchDataHolder::notified, this, &SearchWidget::refresh);
    refresh();
}

bool SearchWidget::sideActive() const {
    for (const auto& [key, record] : _state.searchDataHolder()->searchData())
        if (record && record->isSider())
            return true;
    return false;
}

void SearchWidget::refresh() {
    if (!_filter)
        return;
    const QString style =
        sideActive() ? QStringLiteral("color: #2B85E4;") : QStringLiteral("color: #333333;");
    _filterLabel->setStyleSheet(style);
    _filterIcon->setStyleSheet(style);
    _filterIcon->update();
}
