#include "components/desktop/basic/batch/select_physical_batch_route.h"

#include "components/desktop/common/form_field.h"
#include "components/desktop/common/select_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "dao/app_dio.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

SelectPhysicalBatchRoute::Batch selectPhysicalBatchRouteOf(const QVariant& value) {
    using Batch = SelectPhysicalBatchRoute::Batch;
    return value.canConvert<Batch>() ? value.value<Batch>() : Batch();
}

QWidget* selectPhysicalBatchRouteActionLine(QWidget* parent, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("selectPhysicalBatchRouteAction"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #3780F4;"));
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 260));
    label->setToolTip(text);
    return label;
}

QWidget* selectPhysicalBatchRouteRow(QWidget* parent, const QString& code, const QString& context) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    column->addWidget(new QLabel(code, row));
    if (!context.isEmpty()) {
        auto* line = new QLabel(row);
        line->setObjectName(QStringLiteral("batchRouteContext"));
        QFont font = line->font();
        font.setPixelSize(11);
        line->setFont(font);
        line->setStyleSheet(QStringLiteral("color: #8C8C8C;"));
        line->setText(line->fontMetrics().elidedText(context, Qt::ElideRight, 360));
        line->setToolTip(context);
        column->addWidget(line);
    }
    column->addStretch(1);
    return row;
}

// A spinning ring is no use in a 14-pixel slot: a busy bar of that size says the same.
QWidget* selectPhysicalBatchRouteBusy(QWidget* parent) {
    auto* ring = new QProgressBar(parent);
    ring->setObjectName(QStringLiteral("batchRouteLoading"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(14, 14);
    return ring;
}

}  // namespace

SelectPhysicalBatchRoute::SelectPhysicalBatchRoute(SelectPhysicalBatchRouteConfig config, QWidget* parent)
    : SelectPhysicalBatchRoute(std::move(config), AppClock::system(), parent) {}

SelectPhysicalBatchRoute::SelectPhysicalBatchRoute(SelectPhysicalBatchRouteConfig config, AppClock& clock,
                                                   QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("selectPhysicalBatchRoute"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    makeSelector();
    _box = new SelectBox(boxConfig(), _clock, this);
    row->addWidget(_box, 1);
    if (_config.onInit)
        _config.onInit();
    search(QString());
}

SelectPhysicalBatchRoute::~SelectPhysicalBatchRoute() {
    if (_selector)
        _selector->invalidatePendingSearch();
    if (_debounce)
        _debounce->cancel();
}

void SelectPhysicalBatchRoute::makeSelector() {
    PhysicalBatchRouteSelectorController::Services services =
        _config.services ? *_config.services
                         : PhysicalBatchRouteSelectorController::Services::fromDao(
                               std::make_shared<MatBatchDao>(AppDio::instance()), false);
    _selector = std::make_shared<PhysicalBatchRouteSelectorController>(
        _config.nodeId, std::move(services), _config.routeNodeIds, _config.batchFilter);
}

void SelectPhysicalBatchRoute::setConfig(SelectPhysicalBatchRouteConfig config) {
    const bool routeChanged = config.nodeId != _config.nodeId || config.routeNodeIds != _config.routeNodeIds;
    _config = std::move(config);
    if (routeChanged) {
        // Batches of the former node's route mean nothing here: search the new route.
        _selector->invalidatePendingSearch();
        if (_debounce)
            _debounce->cancel();
        makeSelector();
        search(_box->text());
        return;
    }
    rebuild();
}

void SelectPhysicalBatchRoute::rebuild() {
    if (_box)
        _box->setConfig(boxConfig());
}

void SelectPhysicalBatchRoute::setFieldText(const QString& text) {
    if (_box)
        _box->setText(text);
}

SelectBoxConfig SelectPhysicalBatchRoute::boxConfig() {
    SelectBoxConfig c;
    c.itemsBuilder = [this] { return items(); };
    c.maxItems = 20;
    c.itemHeight = 64;
    if (_config.allowBatchEdit)
        c.controlItems = [this] { return controlItems(); };
    c.showWhenEmpty = true;
    c.editable = true;
    c.clearButtonEnabled = false;
    c.onChanged = [this](const QString& text, SelectBoxChangeReason reason) {
        if (reason != SelectBoxChangeReason::chosen)
            scheduleSearch(text);
    };
    c.onSelected = [this](const SelectBoxItem& item) { onPicked(item); };
    c.onOverlayVisibilityChanged = [this](bool open) { onListVisibility(open); };
    c.sorter = [](const QString& text, const QList<SelectBoxItem>& items) {
        QList<SelectBoxItem> out;
        for (const SelectBoxItem& item : items) {
            const Batch batch = item.value ? selectPhysicalBatchRouteOf(*item.value) : Batch();
            if (batch && physicalBatchRouteMatchesKeyword(*batch, text))
                out.append(item);
        }
        return out;
    };
    c.placeholder = _loadFailed ? QStringLiteral("批次加载失败，点击重试") : _config.placeholder;
    if (_config.required) {
        c.validator = requiredFieldError;
        c.autovalidateMode = AutovalidateMode::onUserInteraction;
    }
    if (_loading) {
        c.suffix = [](QWidget* parent) { return selectPhysicalBatchRouteBusy(parent); };
    } else if (_loadFailed) {
        c.suffix = [this](QWidget* parent) -> QWidget* {
            auto* button = new QToolButton(parent);
            button->setObjectName(QStringLiteral("batchRouteRetry"));
            button->setText(QStringLiteral("↻"));
            button->setToolTip(QStringLiteral("重试"));
            button->setAutoRaise(true);
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QToolButton::clicked, this, [this] { retry(); });
            return button;
        };
    } else if (_box && !_box->text().isEmpty()) {
        c.suffix = [this](QWidget* parent) -> QWidget* {
            auto* icon = new CloseIcon([this] { clear(); }, false, parent);
            icon->setObjectName(QStringLiteral("batchRouteClear"));
            return icon;
        };
    }
    return c;
}

std::optional<QString> SelectPhysicalBatchRoute::initialAmountText(const MatBatchVo& batch) const {
    if (!batch.originAmount)
        return std::nullopt;
    if (!batch.unitId)
        return batch.originAmount->toString();
    try {
        return BlocProvider::of(this).unitBloc().amountToStringByUnitNullable(batch.originAmount,
                                                                              batch.unitId);
    } catch (...) {
        // A unit dictionary out of reach (or a broken unit chain) still shows the amount.
        return batch.originAmount->toString();
    }
}

QList<SelectBoxItem> SelectPhysicalBatchRoute::items() const {
    QList<SelectBoxItem> out;
    for (const Batch& batch : _candidates) {
        if (!batch)
            continue;
        SelectBoxItem item(QVariant::fromValue(batch), batch->code);
        const QString code = batch->code;
        const QString context = physicalBatchRouteCandidateContext(*batch, initialAmountText(*batch));
        item.child = [code, context](QWidget* parent) {
            return selectPhysicalBatchRouteRow(parent, code, context);
        };
        item.selected = _chosen && _chosen->id && batch->id == _chosen->id;
        out.append(item);
    }
    return out;
}

QList<SelectBoxItem> SelectPhysicalBatchRoute::controlItems() {
    QList<SelectBoxItem> rows;
    if (!_config.batchDialog)
        return rows;
    const QString typed = _box ? _box->text().trimmed() : QString();
    QPointer<SelectPhysicalBatchRoute> self(this);
    const bool sameCode = _chosen && _chosen->code == typed;
    if (_config.itemId && !typed.isEmpty() && !sameCode) {
        SelectBoxItem item(std::nullopt, QStringLiteral("创建"));
        const QString line = QStringLiteral("创建 \"%1\"").arg(typed);
        item.child = [line](QWidget* parent) { return selectPhysicalBatchRouteActionLine(parent, line); };
        item.action = [self, typed](QString) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            if (!self || !self->_config.itemId)
                co_return std::nullopt;
            auto fresh = std::make_shared<MatBatchVo>(typed);
            fresh->eventNodeId = self->_config.nodeId;
            fresh->eventItemId = self->_config.itemId;
            auto dialog = self->_config.batchDialog;
            const Batch saved = co_await dialog(self.data(), fresh);
            if (!saved || !self)
                co_return std::nullopt;
            self->_candidates.insert(self->_candidates.begin(), saved);
            co_return SelectBoxActionResult{QVariant::fromValue(saved), saved->code};
        };
        rows.append(item);
    }
    if (sameCode && !typed.isEmpty()) {
        SelectBoxItem item(std::nullopt, QStringLiteral("修改"));
        const QString line = QStringLiteral("修改 \"%1\"").arg(typed);
        item.child = [line](QWidget* parent) { return selectPhysicalBatchRouteActionLine(parent, line); };
        item.action = [self](QString) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            if (!self || !self->_chosen)
                co_return std::nullopt;
            auto dialog = self->_config.batchDialog;
            const Batch saved = co_await dialog(self.data(), self->_chosen);
            if (!saved || !self)
                co_return std::nullopt;
            Batches next{saved};
            for (const Batch& batch : self->_candidates)
                if (batch && batch->id != saved->id)
                    next.push_back(batch);
            self->_candidates = std::move(next);
            self->_chosen = saved;
            self->setFieldText(saved->code);
            self->rebuild();
            co_return SelectBoxActionResult{QVariant::fromValue(saved), saved->code};
        };
        rows.append(item);
    }
    return rows;
}

void SelectPhysicalBatchRoute::search(QString text) {
    _loading = true;
    _loadFailed = false;
    rebuild();
    QPointer<SelectPhysicalBatchRoute> self(this);
    auto run = [](QPointer<SelectPhysicalBatchRoute> self,
                  std::shared_ptr<PhysicalBatchRouteSelectorController> selector,
                  QString text) -> QCoro::Task<> {
        try {
            std::optional<Batches> result = co_await selector->search(text);
            if (!result || !self || self->_selector != selector)
                co_return;
            Batch shown = self->_chosen;
            const bool restoring =
                self->_restorePending && !self->_chosen && self->_config.batchId && text.trimmed().isEmpty();
            if (restoring) {
                shown = co_await selector->restoreSelection(self->_config.batchId, *result);
                if (!self || self->_selector != selector || !self->_box->text().trimmed().isEmpty())
                    co_return;
            }
            self->_restorePending = false;
            self->_candidates = std::move(*result);
            self->_loading = false;
            if (!self->_chosen && shown) {
                self->_chosen = shown;
                self->setFieldText(shown->code);
            }
            self->rebuild();
        } catch (...) {
            debugPrint(QStringLiteral("批次加载失败: ") + describeError(std::current_exception()));
            if (!self || self->_selector != selector)
                co_return;
            self->_loading = false;
            self->_loadFailed = true;
            self->rebuild();
        }
    };
    startDetached(run(self, _selector, std::move(text)));
}

void SelectPhysicalBatchRoute::scheduleSearch(const QString& text) {
    _selector->invalidatePendingSearch();
    _restorePending = false;
    if (_chosen) {
        _chosen.reset();
        rebuild();
        if (_config.onChanged)
            _config.onChanged(nullptr);
    }
    if (_debounce)
        _debounce->cancel();
    QPointer<SelectPhysicalBatchRoute> self(this);
    _debounce = _clock.singleShot(kDebounce, [self, text] {
        if (self)
            self->search(text);
    });
    rebuild();
}

void SelectPhysicalBatchRoute::onPicked(const SelectBoxItem& item) {
    const Batch batch = item.value ? selectPhysicalBatchRouteOf(*item.value) : Batch();
    if (!batch)
        return;
    _chosen = batch;
    setFieldText(batch->code);
    rebuild();
    if (_config.onChanged)
        _config.onChanged(batch);
}

void SelectPhysicalBatchRoute::onListVisibility(bool open) {
    if (open)
        return;
    // A typed search text never stays in the field.
    setFieldText(_chosen ? _chosen->code : QString());
    rebuild();
}

void SelectPhysicalBatchRoute::clear() {
    _selector->invalidatePendingSearch();
    if (_debounce)
        _debounce->cancel();
    _box->lineEdit()->clearFocus();
    setFieldText(QString());
    _chosen.reset();
    // A search the clear dropped leaves no ring spinning.
    _loading = false;
    rebuild();
    if (_config.onChanged)
        _config.onChanged(nullptr);
}

void SelectPhysicalBatchRoute::retry() {
    _selector->retryRouteResolution();
    search(_box->text());
}

// ---- SelectInventoryBatch ------------------------------------------------------------------

SelectInventoryBatch::SelectInventoryBatch(SelectInventoryBatchConfig config, QWidget* parent)
    : SelectInventoryBatch(std::move(config), AppClock::system(), parent) {}

SelectInventoryBatch::SelectInventoryBatch(SelectInventoryBatchConfig config, AppClock& clock,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("selectInventoryBatch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _picker = new SelectPhysicalBatchRoute(routeConfig(std::move(config)), clock, this);
    row->addWidget(_picker);
}

void SelectInventoryBatch::setConfig(SelectInventoryBatchConfig config) {
    _picker->setConfig(routeConfig(std::move(config)));
}

SelectPhysicalBatchRouteConfig SelectInventoryBatch::routeConfig(SelectInventoryBatchConfig config) {
    SelectPhysicalBatchRouteConfig c;
    c.nodeId = std::move(config.nodeId);
    c.itemId = std::move(config.itemId);
    c.routeNodeIds = std::move(config.routeNodeIds);
    c.batchId = std::move(config.batchId);
    c.onChanged = std::move(config.onChanged);
    c.batchDialog = std::move(config.batchDialog);
    c.required = false;
    c.placeholder = QStringLiteral("请选择盘盈批次");
    c.allowBatchEdit = true;
    return c;
}
