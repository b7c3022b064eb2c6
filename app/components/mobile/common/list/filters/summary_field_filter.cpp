#include "components/mobile/common/list/filters/summary_field_filter.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "components/mobile/common/search_display_style.h"

#include <QPushButton>
#include <QVBoxLayout>

SummaryFieldFilter::SummaryFieldFilter(QString key, QString label, QList<FieldOption> options,
                                       AppListScaffold& state, QWidget* parent)
    : QWidget(parent)
    , _key(std::move(key))
    , _label(std::move(label))
    , _options(std::move(options))
    , _state(state) {
    setObjectName(QStringLiteral("summaryFieldFilter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    auto* wrap = new QWidget(this);
    _buttons = new MobileFlowLayout(wrap, 8, 8);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    wrap->setSizePolicy(policy);
    column->addWidget(wrap);
    column->addWidget(mobileDivider(this, QColor(0xB8, 0xC0, 0xCC)));
    connect(&state, &AppListScaffold::rebuilt, this, &SummaryFieldFilter::refresh);
    refresh();
}

void SummaryFieldFilter::refresh() {
    _selectedValues = SummaryFieldSearchVo::valuesOf((*_state.searchDataHolder())[_key]);
    _buttons->clear();
    for (const FieldOption& option : std::as_const(_options)) {
        QPushButton* button = mobileOptionButton(option.label, _selectedValues.contains(option.field), this);
        const QString value = option.field;
        connect(button, &QPushButton::clicked, this, [this, value] {
            QMetaObject::invokeMethod(
                this, [this, value] { tap(value); }, Qt::QueuedConnection);
        });
        _buttons->addWidget(button);
    }
}

void SummaryFieldFilter::tap(const QString& value) {
    QSet<QString> picked = _selectedValues;
    if (!picked.remove(value))
        picked.insert(value);
    QList<FieldOption> chosen;
    for (const FieldOption& option : std::as_const(_options))
        if (picked.contains(option.field))
            chosen << option;
    _selectedValues = picked;
    _state.searchDataHolder()->set(std::make_shared<SummaryFieldSearchVo>(chosen));
    refresh();
    _state.startSearch();
}
