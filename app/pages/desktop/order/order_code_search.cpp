#include "pages/desktop/order/order_code_search.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/data_table/basic_data_source_async.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString kOrderCodeKey = QStringLiteral("like#code#3");
const QString kOrderShippableKey = QStringLiteral("showStockEnabled");

}  // namespace

OrderCodeSearch::OrderCodeSearch(std::shared_ptr<SearchDataHolder> holder, BasicDataSourceAsync* source,
                                 QWidget* parent)
    : QWidget(parent), _holder(std::move(holder)), _source(source) {
    setObjectName(QStringLiteral("orderCodeSearch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("orderCodeSearchText"));
    _edit->setPlaceholderText(QStringLiteral("订单号查询"));
    _edit->setClearButtonEnabled(true);
    if (const SearchVoPtr code = (*_holder)[kOrderCodeKey]; code && code->text())
        _edit->setText(*code->text());
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::returnPressed, this, &OrderCodeSearch::commit);
    row->addWidget(_edit, 1);
    _shippable = new QCheckBox(QStringLiteral("可发货"), this);
    _shippable->setObjectName(QStringLiteral("orderCodeSearchShippable"));
    connect(_shippable, &QCheckBox::clicked, this, &OrderCodeSearch::setShippable);
    row->addWidget(_shippable);
    // The switch shows what the conditions hold (a tag closed elsewhere clears it).
    connect(_holder.get(), &SearchDataHolder::notified, this, &OrderCodeSearch::syncFromHolder);
    syncFromHolder();
}

void OrderCodeSearch::syncFromHolder() {
    const bool on = (*_holder)[kOrderShippableKey] != nullptr;
    if (_shippable->isChecked() != on)
        _shippable->setChecked(on);
}

void OrderCodeSearch::commit() {
    const QString text = _edit->text().trimmed();
    const bool changed =
        _holder->set(std::make_shared<ValueSearchVo>(kOrderCodeKey, QStringLiteral("单号"), text));
    if (changed && _source)
        _source->refreshDatasource();
}

void OrderCodeSearch::setShippable(bool on) {
    if (on)
        _holder->add(std::make_shared<ValueSearchVo>(kOrderShippableKey, QStringLiteral("仅显示可发货"),
                                                     QStringLiteral("Y")));
    else
        _holder->remove(kOrderShippableKey);
    syncFromHolder();
    if (_source)
        _source->refreshDatasource();
}

bool OrderCodeSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}
