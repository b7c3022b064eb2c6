#include "components/desktop/basic/batch/select_recent_customer_shipment_batch.h"

#include "components/common/tag/physical_batch_route_selector_controller.h"
#include "components/desktop/common/select_box.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using RecentShipmentEntry = SelectRecentCustomerShipmentBatch::Entry;

RecentShipmentEntry selectRecentCustomerShipmentEntryOf(const QVariant& value) {
    return value.canConvert<RecentShipmentEntry>() ? value.value<RecentShipmentEntry>()
                                                   : RecentShipmentEntry();
}

bool selectRecentCustomerShipmentOffered(const RecentShipmentEntry& entry) {
    return entry && entry->batchId && entry->matBatchVo;
}

QWidget* selectRecentCustomerShipmentRow(QWidget* parent, const QString& code, const QString& manualNo) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    column->addWidget(new QLabel(code, row));
    if (!manualNo.isEmpty()) {
        auto* line = new QLabel(QStringLiteral("手工批号 ") + manualNo, row);
        line->setObjectName(QStringLiteral("recentShipmentManualNo"));
        QFont font = line->font();
        font.setPixelSize(12);
        line->setFont(font);
        line->setStyleSheet(QStringLiteral("color: #616161;"));
        column->addWidget(line);
    }
    column->addStretch(1);
    return row;
}

}  // namespace

SelectRecentCustomerShipmentBatch::SelectRecentCustomerShipmentBatch(
    SelectRecentCustomerShipmentBatchConfig config, QWidget* parent)
    : SelectRecentCustomerShipmentBatch(std::move(config), AppClock::system(), parent) {}

SelectRecentCustomerShipmentBatch::SelectRecentCustomerShipmentBatch(
    SelectRecentCustomerShipmentBatchConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectRecentCustomerShipmentBatch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _box = new SelectBox(boxConfig(), clock, this);
    row->addWidget(_box, 1);
    syncSelection();
}

SelectRecentCustomerShipmentBatch::~SelectRecentCustomerShipmentBatch() {
    _box->dismissOverlay(false);
    _box->lineEdit()->clearFocus();
}

void SelectRecentCustomerShipmentBatch::setConfig(SelectRecentCustomerShipmentBatchConfig config) {
    const bool sameId = config.batchId == (_chosen ? _chosen->batchId : std::nullopt);
    const bool sameList = config.batchList == _config.batchList;
    _config = std::move(config);
    if (sameId && sameList) {
        _box->setConfig(boxConfig());
        return;
    }
    const int generation = ++_syncGeneration;
    QPointer<SelectRecentCustomerShipmentBatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self && self->_syncGeneration == generation)
                self->syncSelection();
        },
        Qt::QueuedConnection);
}

void SelectRecentCustomerShipmentBatch::syncSelection() {
    _chosen.reset();
    if (_config.batchId) {
        for (const Entry& entry : _config.batchList)
            if (entry && entry->batchId == _config.batchId) {
                _chosen = entry;
                break;
            }
    }
    _box->setText(_chosen && _chosen->matBatchVo ? _chosen->matBatchVo->code : QString());
    _box->setConfig(boxConfig());
}

SelectBoxConfig SelectRecentCustomerShipmentBatch::boxConfig() {
    SelectBoxConfig c;
    c.itemsBuilder = [this] { return items(); };
    c.maxItems = kMaxRows;
    c.itemHeight = 64;
    c.showWhenEmpty = true;
    c.editable = true;
    c.enabled = true;
    c.clearButtonEnabled = true;
    c.placeholder = QStringLiteral("可选历史发货批次");
    c.onChanged = [this](const QString&, SelectBoxChangeReason reason) {
        onTextChanged(reason != SelectBoxChangeReason::chosen);
    };
    c.onSelected = [this](const SelectBoxItem& item) {
        const Entry entry = item.value ? selectRecentCustomerShipmentEntryOf(*item.value) : Entry();
        if (!entry)
            return;
        _chosen = entry;
        _box->setConfig(boxConfig());
        if (_config.onChanged)
            _config.onChanged(entry);
    };
    c.sorter = [](const QString& text, const QList<SelectBoxItem>& items) {
        QList<SelectBoxItem> out;
        for (const SelectBoxItem& item : items) {
            const Entry entry = item.value ? selectRecentCustomerShipmentEntryOf(*item.value) : Entry();
            if (entry && entry->matBatchVo && physicalBatchRouteMatchesKeyword(*entry->matBatchVo, text))
                out.append(item);
        }
        return out;
    };
    return c;
}

QList<SelectBoxItem> SelectRecentCustomerShipmentBatch::items() const {
    QList<SelectBoxItem> out;
    for (const Entry& entry : _config.batchList) {
        if (!selectRecentCustomerShipmentOffered(entry))
            continue;
        const QString code = entry->matBatchVo->code;
        const QString manualNo = entry->matBatchVo->manualNo.value_or(QString());
        SelectBoxItem item(QVariant::fromValue(entry), code);
        item.child = [code, manualNo](QWidget* parent) {
            return selectRecentCustomerShipmentRow(parent, code, manualNo);
        };
        item.selected = _chosen && _chosen->batchId == entry->batchId;
        out.append(item);
    }
    return out;
}

void SelectRecentCustomerShipmentBatch::onTextChanged(bool userEdit) {
    if (!userEdit || !_chosen)
        return;
    _chosen.reset();
    _box->setConfig(boxConfig());
    if (_config.onChanged)
        _config.onChanged(nullptr);
}
