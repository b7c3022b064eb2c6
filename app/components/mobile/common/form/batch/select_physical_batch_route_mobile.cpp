#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"

#include "components/mobile/common/form/batch/add_mat_batch_page_mobile.h"

#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "dao/app_dio.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The batch first, then the others without an entry of its id.
PhysicalBatchRouteSelectorController::Batches physicalRouteMobileHead(
    const std::shared_ptr<MatBatchVo>& head, const PhysicalBatchRouteSelectorController::Batches& rest) {
    PhysicalBatchRouteSelectorController::Batches out;
    if (head)
        out.push_back(head);
    for (const auto& batch : rest)
        if (!head || batch->id != head->id)
            out.push_back(batch);
    return out;
}

QString physicalRouteMobileQuoted(const QString& verb, const QString& keyword) {
    return verb + QStringLiteral(" \"") + keyword + u'"';
}

}  // namespace

// ---- PhysicalBatchRouteSearchSheet -------------------------------------------------------

PhysicalBatchRouteSearchSheet::PhysicalBatchRouteSearchSheet(
    std::shared_ptr<PhysicalBatchRouteSelectorController> selector, Batches candidates,
    const SelectPhysicalBatchRouteMobileConfig& config, std::optional<QString> selectedId, AppClock& clock,
    QWidget* parent)
    : QWidget(parent)
    , _selector(std::move(selector))
    , _config(config)
    , _selectedId(std::move(selectedId))
    , _clock(clock)
    , _all(std::move(candidates))
    , _shown(_all) {
    setObjectName(QStringLiteral("physicalBatchRouteSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#physicalBatchRouteSheet { background: white; border-top-left-radius: 16px; "
                       "border-top-right-radius: 16px; }"
                       "QPushButton#routeCreateRow, QPushButton#routeEditRow { color: #3498DB; border: none; "
                       "text-align: left; padding: 8px 16px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    auto* title = new QLabel(_config.title);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 4);
    _keywordField = new QLineEdit;
    _keywordField->setObjectName(QStringLiteral("routeKeyword"));
    _keywordField->setPlaceholderText(QStringLiteral("按批次号或手册号搜索"));
    _keywordField->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                             QLineEdit::LeadingPosition);
    _keywordField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #C0C4CC; border-radius: 18px; padding: 6px 10px; }"));
    _busy = new QLabel(QStringLiteral("…"));
    _busy->hide();
    searchRow->addWidget(_keywordField, 1);
    searchRow->addWidget(_busy);
    column->addLayout(searchRow);
    _create = new QPushButton;
    _create->setObjectName(QStringLiteral("routeCreateRow"));
    _create->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    _edit = new QPushButton;
    _edit->setObjectName(QStringLiteral("routeEditRow"));
    _edit->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    column->addWidget(_create);
    column->addWidget(_edit);
    _errorRow = new QWidget;
    auto* errorLine = new QHBoxLayout(_errorRow);
    errorLine->setContentsMargins(16, 4, 16, 4);
    auto* errorText = new QLabel(QStringLiteral("批次搜索失败"));
    errorText->setStyleSheet(QStringLiteral("color: #E74C3C;"));
    _retry = new QPushButton(QStringLiteral("重试"));
    _retry->setFlat(true);
    errorLine->addWidget(errorText, 1);
    errorLine->addWidget(_retry);
    column->addWidget(_errorRow);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("routeCandidates"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(QStringLiteral(
        "QListWidget::item { padding-left: 16px; border-bottom: 1px solid #F0F2F5; color: #303133; }"));
    column->addWidget(_list, 1);

    connect(_keywordField, &QLineEdit::textEdited, this, &PhysicalBatchRouteSearchSheet::keywordChanged);
    connect(_retry, &QPushButton::clicked, this, [this] { startDetached(search()); });
    connect(_create, &QPushButton::clicked, this, [this] { startDetached(createOrEdit(nullptr)); });
    connect(_edit, &QPushButton::clicked, this, [this] { startDetached(createOrEdit(selectedBatch())); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = _list->row(item);
        if (row >= 0 && row < static_cast<int>(_shown.size()))
            Q_EMIT picked(_shown[static_cast<std::size_t>(row)]);
    });
    refresh();
}

PhysicalBatchRouteSearchSheet::~PhysicalBatchRouteSearchSheet() {
    _selector->invalidatePendingSearch();
}

PhysicalBatchRouteSearchSheet::Batch PhysicalBatchRouteSearchSheet::selectedBatch() const {
    if (!_selectedId)
        return nullptr;
    for (const auto& batch : _all)
        if (batch->id == _selectedId)
            return batch;
    return nullptr;
}

void PhysicalBatchRouteSearchSheet::keywordChanged(const QString& text) {
    _keyword = text.trimmed();
    _selector->invalidatePendingSearch();
    _debounce = _clock.singleShot(kPause, [this] { startDetached(search()); });
    _shown.clear();
    for (const auto& batch : _all)
        if (physicalBatchRouteMatchesKeyword(*batch, _keyword))
            _shown.push_back(batch);
    refresh();
}

QCoro::Task<> PhysicalBatchRouteSearchSheet::search() {
    QPointer<PhysicalBatchRouteSearchSheet> self(this);
    _searching = true;
    _searchError.reset();
    refresh();
    std::optional<Batches> result;
    try {
        auto request = _selector->search(_keyword);
        result = co_await std::move(request);
    } catch (...) {
        if (!self)
            co_return;
        _searching = false;
        _searchError = describeError(std::current_exception());
        refresh();
        co_return;
    }
    // Overtaken by a later edit or search, or the sheet is gone.
    if (!self || !result)
        co_return;
    _all = physicalRouteMobileHead(selectedBatch(), *result);
    _shown.clear();
    for (const auto& batch : _all)
        if (physicalBatchRouteMatchesKeyword(*batch, _keyword))
            _shown.push_back(batch);
    _searching = false;
    refresh();
}

QCoro::Task<> PhysicalBatchRouteSearchSheet::createOrEdit(Batch existing) {
    QPointer<PhysicalBatchRouteSearchSheet> self(this);
    Batch batch = existing;
    if (!batch) {
        batch = std::make_shared<MatBatchVo>(_keyword);
        batch->eventNodeId = _config.nodeId;
        batch->eventItemId = _config.itemId;
        batch->hasCustomerMaterialInbound = false;
        batch->withOrder = false;
        batch->isDefault = false;
        batch->negaAllow = false;
    }
    const OpenBatchPage open =
        _config.openBatchPage ? _config.openBatchPage : AddMatBatchPageMobile::opener();
    auto page = open(this, batch);
    Batch saved = co_await std::move(page);
    if (saved && self)
        Q_EMIT picked(saved);
}

void PhysicalBatchRouteSearchSheet::refresh() {
    _busy->setVisible(_searching);
    const Batch selected = selectedBatch();
    _create->setVisible(_config.itemId && !_keyword.isEmpty() && (!selected || selected->code != _keyword));
    _create->setText(physicalRouteMobileQuoted(QStringLiteral("创建"), _keyword));
    _edit->setVisible(selected && selected->code == _keyword);
    _edit->setText(physicalRouteMobileQuoted(QStringLiteral("修改"), _keyword));
    _errorRow->setVisible(_searchError.has_value());
    _list->clear();
    for (const auto& batch : _shown) {
        const std::optional<QString> amount =
            _config.initialAmountText ? _config.initialAmountText(*batch) : std::optional<QString>();
        const QString context = physicalBatchRouteCandidateContext(*batch, amount);
        auto* item =
            new QListWidgetItem(context.isEmpty() ? batch->code : batch->code + u'\n' + context, _list);
        if (_selectedId && batch->id == _selectedId) {
            item->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
            item->setForeground(QColor(0x34, 0x98, 0xDB));
        }
        item->setSizeHint(QSize(0, context.isEmpty() ? 44 : 56));
    }
}

// ---- SelectPhysicalBatchRouteMobile ------------------------------------------------------

SelectPhysicalBatchRouteMobile::SelectPhysicalBatchRouteMobile(SelectPhysicalBatchRouteMobileConfig config,
                                                               QWidget* parent)
    : SelectPhysicalBatchRouteMobile(std::move(config), AppClock::system(), parent) {}

SelectPhysicalBatchRouteMobile::SelectPhysicalBatchRouteMobile(SelectPhysicalBatchRouteMobileConfig config,
                                                               AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("selectPhysicalBatchRouteMobile"));
    auto* frame = new MobileFieldFrame(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 6, 0, 6);
    lines->setSpacing(2);
    _text = new QLabel;
    _text->setObjectName(QStringLiteral("routeFieldText"));
    _context = new QLabel;
    _context->setObjectName(QStringLiteral("routeFieldContext"));
    _context->setStyleSheet(QStringLiteral("font-size: 12px; color: #909399;"));
    lines->addWidget(_text);
    lines->addWidget(_context);
    frame->setContent(content);
    _trailing = new QToolButton;
    _trailing->setObjectName(QStringLiteral("routeFieldTrailing"));
    _trailing->setAutoRaise(true);
    frame->setSuffix(_trailing);
    connect(_trailing, &QToolButton::clicked, this, [this] {
        if (_loading)
            return;
        if (_loadError)
            retry();
        else if (_selected)
            clear();
        else
            openSheet();
    });
    makeSelector();
    if (_config.onInit)
        _config.onInit();
    startDetached(load());
}

SelectPhysicalBatchRouteMobile::~SelectPhysicalBatchRouteMobile() {
    _selector->invalidatePendingSearch();
    if (_overlay)
        _overlay->finish();
}

void SelectPhysicalBatchRouteMobile::makeSelector() {
    PhysicalBatchRouteSelectorController::Services services =
        _config.services ? *_config.services
                         : PhysicalBatchRouteSelectorController::Services::fromDao(
                               std::make_shared<MatBatchDao>(AppDio::instance()), false);
    _selector = std::make_shared<PhysicalBatchRouteSelectorController>(_config.nodeId, std::move(services),
                                                                       _config.routeNodeIds);
}

void SelectPhysicalBatchRouteMobile::setConfig(SelectPhysicalBatchRouteMobileConfig config) {
    const bool newRoute = config.nodeId != _config.nodeId || config.routeNodeIds != _config.routeNodeIds;
    const bool newBatch = config.batchId != _config.batchId && config.batchId != value();
    _config = std::move(config);
    if (newRoute) {
        // The field follows the form's latest node: what the old route brings is dropped.
        _selector->invalidatePendingSearch();
        if (_overlay)
            _overlay->dismiss();
        makeSelector();
        _candidates.clear();
        _selected.reset();
        startDetached(load());
    } else if (newBatch) {
        startDetached(load());
    }
    refresh();
}

std::optional<QString> SelectPhysicalBatchRouteMobile::value() const {
    return _selected ? _selected->id : std::nullopt;
}

QCoro::Task<> SelectPhysicalBatchRouteMobile::load() {
    QPointer<SelectPhysicalBatchRouteMobile> self(this);
    const quint64 generation = ++_loadGeneration;
    const std::shared_ptr<PhysicalBatchRouteSelectorController> selector = _selector;
    _loading = true;
    _loadError.reset();
    refresh();
    try {
        auto first = selector->search(QString());
        const std::optional<Batches> result = co_await std::move(first);
        if (!self || !result || generation != _loadGeneration)
            co_return;
        auto restoring = selector->restoreSelection(_config.batchId, *result);
        const Batch restored = co_await std::move(restoring);
        if (!self || generation != _loadGeneration)
            co_return;
        _candidates = physicalRouteMobileHead(restored, *result);
        _selected = restored;
        _loading = false;
        refresh();
    } catch (...) {
        if (!self || generation != _loadGeneration)
            co_return;
        _loading = false;
        _loadError = describeError(std::current_exception());
        refresh();
    }
}

void SelectPhysicalBatchRouteMobile::retry() {
    _selector->retryRouteResolution();
    startDetached(load());
}

void SelectPhysicalBatchRouteMobile::clear() {
    _selected.reset();
    refresh();
    const auto callback = _config.onChanged;
    if (callback)
        callback(nullptr);
}

void SelectPhysicalBatchRouteMobile::choose(const Batch& batch) {
    _selected = batch;
    _candidates = physicalRouteMobileHead(batch, _candidates);
    refresh();
    const auto callback = _config.onChanged;
    if (callback)
        callback(batch);
}

PhysicalBatchRouteSearchSheet* SelectPhysicalBatchRouteMobile::openSheet() {
    if (_loading || _loadError || _overlay)
        return nullptr;
    SelectPhysicalBatchRouteMobileConfig sheetConfig = _config;
    if (!sheetConfig.initialAmountText)
        sheetConfig.initialAmountText = [this](const MatBatchVo& batch) { return initialAmountText(batch); };
    auto* content = new PhysicalBatchRouteSearchSheet(_selector, _candidates, sheetConfig, value(), _clock);
    _overlay = MobileSheetOverlay::open(this, content, 0.85);
    connect(content, &PhysicalBatchRouteSearchSheet::picked, this, [this](const Batch& batch) {
        if (_overlay)
            _overlay->finish();
        choose(batch);
    });
    return content;
}

PhysicalBatchRouteSearchSheet* SelectPhysicalBatchRouteMobile::sheet() const {
    return _overlay ? qobject_cast<PhysicalBatchRouteSearchSheet*>(_overlay->content()) : nullptr;
}

void SelectPhysicalBatchRouteMobile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openSheet();
}

std::optional<QString> SelectPhysicalBatchRouteMobile::initialAmountText(const MatBatchVo& batch) const {
    if (_config.initialAmountText)
        return _config.initialAmountText(batch);
    if (!batch.originAmount)
        return std::nullopt;
    try {
        return BlocProvider::of(this).unitBloc().amountToStringByUnitNullable(batch.originAmount,
                                                                              batch.unitId);
    } catch (const StateError&) {
        // Without the app's state holder the plain amount stands.
        return batch.originAmount->toString();
    }
}

void SelectPhysicalBatchRouteMobile::refresh() {
    if (_selected) {
        _text->setText(_selected->code);
        _text->setStyleSheet(QStringLiteral("font-size: 14px; color: #303133;"));
        const QString context = physicalBatchRouteCandidateContext(*_selected, initialAmountText(*_selected));
        _context->setText(context);
        _context->setVisible(!context.isEmpty());
    } else {
        _text->setText(_loadError ? QStringLiteral("批次加载失败") : _config.hintText);
        _text->setStyleSheet(QStringLiteral("font-size: 14px; color: #BDBDBD;"));
        _context->hide();
    }
    if (_loading) {
        _trailing->setText(QStringLiteral("…"));
        _trailing->setToolTip(QString());
    } else if (_loadError) {
        _trailing->setText(QStringLiteral("⟳"));
        _trailing->setToolTip(QStringLiteral("重试"));
    } else if (!_selected) {
        _trailing->setText(QStringLiteral("▾"));
        _trailing->setToolTip(QString());
    } else {
        _trailing->setText(QStringLiteral("✕"));
        _trailing->setToolTip(QStringLiteral("清空"));
    }
}
