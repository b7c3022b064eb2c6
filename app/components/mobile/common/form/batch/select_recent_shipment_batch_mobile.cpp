#include "components/mobile/common/form/batch/select_recent_shipment_batch_mobile.h"

#include "components/common/tag/physical_batch_route_selector_controller.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr std::size_t kRecentShipmentMaxBatches = 50;

// The code on one line, and the manual number below it when there is one.
QWidget* recentShipmentSummary(const MatBatchVo& batch, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* code = new QLabel(box);
    code->setObjectName(QStringLiteral("recentShipmentCode"));
    code->setStyleSheet(QStringLiteral("font-size: 14px; color: #303133;"));
    code->setText(code->fontMetrics().elidedText(batch.code, Qt::ElideRight, 300));
    code->setToolTip(batch.code);
    column->addWidget(code);
    const QString manualNo = batch.manualNo.value_or(QString());
    if (!manualNo.isEmpty()) {
        auto* manual = new QLabel(QStringLiteral("手工批号 ") + manualNo, box);
        manual->setObjectName(QStringLiteral("recentShipmentManualNo"));
        manual->setStyleSheet(QStringLiteral("font-size: 12px; color: #606266;"));
        column->addWidget(manual);
    }
    return box;
}

}  // namespace

RecentShipmentBatches recentShipmentCandidates(const RecentShipmentBatches& batches) {
    RecentShipmentBatches out;
    const std::size_t count = std::min(batches.size(), kRecentShipmentMaxBatches);
    for (std::size_t i = 0; i < count; ++i) {
        if (batches[i] && batches[i]->batchId && batches[i]->matBatchVo)
            out.push_back(batches[i]);
    }
    return out;
}

// ---- RecentShipmentBatchSheet -------------------------------------------------------------

RecentShipmentBatchSheet::RecentShipmentBatchSheet(RecentShipmentBatches candidates,
                                                   std::optional<QString> selectedId, QWidget* parent)
    : QWidget(parent), _candidates(std::move(candidates)), _selectedId(std::move(selectedId)) {
    setObjectName(QStringLiteral("recentShipmentBatchSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("选择历史发货批次"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    column->addWidget(title);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("recent-shipment-batch-search-mobile"));
    _search->setPlaceholderText(QStringLiteral("按批次号或手工批号搜索"));
    _search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    column->addWidget(_search);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("recentShipmentBatchList"));
    column->addWidget(_list, 1);
    _empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->addStretch(1);
    for (const QString& text :
         {QStringLiteral("没有匹配的历史发货批次"), QStringLiteral("可不选择批次退货")}) {
        auto* line = new QLabel(text, _empty);
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("color: #909399;"));
        emptyColumn->addWidget(line);
    }
    emptyColumn->addStretch(1);
    column->addWidget(_empty, 1);
    connect(_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = _list->row(item);
        if (row >= 0 && row < static_cast<int>(_matches.size()))
            Q_EMIT picked(_matches[static_cast<std::size_t>(row)]);
    });
    refresh();
}

void RecentShipmentBatchSheet::refresh() {
    const QString keyword = _search->text();
    _matches.clear();
    for (const RecentShipmentBatch& batch : _candidates) {
        if (physicalBatchRouteMatchesKeyword(*batch->matBatchVo, keyword))
            _matches.push_back(batch);
    }
    _list->clear();
    for (const RecentShipmentBatch& batch : _matches) {
        auto* item = new QListWidgetItem(_list);
        item->setData(Qt::UserRole, QString(QStringLiteral("recent-shipment-batch-option-") + *batch->batchId));
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->addWidget(recentShipmentSummary(*batch->matBatchVo, row), 1);
        if (batch->batchId == _selectedId) {
            auto* check = new QLabel(QStringLiteral("✓"), row);
            check->setObjectName(QStringLiteral("recentShipmentCheck"));
            check->setStyleSheet(QStringLiteral("color: #3498DB; font-weight: bold;"));
            line->addWidget(check);
        }
        item->setSizeHint(row->sizeHint());
        _list->setItemWidget(item, row);
    }
    _list->setVisible(!_matches.empty());
    _empty->setVisible(_matches.empty());
}

// ---- SelectRecentCustomerShipmentBatchMobile ----------------------------------------------

SelectRecentCustomerShipmentBatchMobile::SelectRecentCustomerShipmentBatchMobile(
    SelectRecentCustomerShipmentBatchMobileConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectRecentCustomerShipmentBatchMobile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    column->addWidget(_frame);
    auto* suffix = new QWidget(_frame);
    auto* suffixRow = new QHBoxLayout(suffix);
    suffixRow->setContentsMargins(0, 0, 0, 0);
    _arrow = new QLabel(QStringLiteral("▾"), suffix);
    _arrow->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    _clear = new QToolButton(suffix);
    _clear->setText(QStringLiteral("✕"));
    _clear->setToolTip(QStringLiteral("清空批次"));
    _clear->setAutoRaise(true);
    suffixRow->addWidget(_arrow);
    suffixRow->addWidget(_clear);
    _frame->setSuffix(suffix);
    connect(_clear, &QToolButton::clicked, this, [this] { clear(); });
    _candidates = recentShipmentCandidates(_config.batches);
    _selected = find(_config.batchId);
    refresh();
}

SelectRecentCustomerShipmentBatchMobile::~SelectRecentCustomerShipmentBatchMobile() = default;

RecentShipmentBatch SelectRecentCustomerShipmentBatchMobile::find(const std::optional<QString>& id) const {
    if (!id)
        return nullptr;
    const auto found = std::find_if(_candidates.begin(), _candidates.end(),
                                    [&](const RecentShipmentBatch& b) { return b->batchId == id; });
    return found == _candidates.end() ? nullptr : *found;
}

void SelectRecentCustomerShipmentBatchMobile::setConfig(
    SelectRecentCustomerShipmentBatchMobileConfig config) {
    const quint64 update = ++_updateCount;
    const bool newId = config.batchId != _config.batchId;
    _config = std::move(config);
    _candidates = recentShipmentCandidates(_config.batches);
    if (newId)
        _suppressedId.reset();
    std::optional<QString> shown;
    if (newId)
        shown = _config.batchId;
    else if (_selected)
        shown = _selected->batchId;
    else if (_config.batchId != _suppressedId)
        shown = _config.batchId;
    _selected = find(shown);
    if (shown && !_selected) {
        // The stored batch is no longer among the recent shipments: cleared on the line once.
        _suppressedId = shown;
        QTimer::singleShot(0, this, [this, update] {
            if (update == _updateCount && _config.onChanged)
                _config.onChanged(nullptr);
        });
    }
    refresh();
}

void SelectRecentCustomerShipmentBatchMobile::choose(const RecentShipmentBatch& batch) {
    if (batch)
        _suppressedId.reset();
    else
        _suppressedId = _config.batchId ? _config.batchId : (_selected ? _selected->batchId : std::nullopt);
    _selected = batch;
    refresh();
    if (_config.onChanged)
        _config.onChanged(batch);
}

void SelectRecentCustomerShipmentBatchMobile::clear() {
    choose(nullptr);
}

RecentShipmentBatchSheet* SelectRecentCustomerShipmentBatchMobile::openSheet() {
    if (_candidates.empty() || _overlay)
        return nullptr;
    auto* content = new RecentShipmentBatchSheet(_candidates, _selected ? _selected->batchId : std::nullopt);
    _overlay = MobileSheetOverlay::open(this, content, 0.85);
    connect(content, &RecentShipmentBatchSheet::picked, this, [this](const RecentShipmentBatch& batch) {
        if (_overlay)
            _overlay->finish();
        choose(batch);
    });
    return content;
}

RecentShipmentBatchSheet* SelectRecentCustomerShipmentBatchMobile::sheet() const {
    return _overlay ? qobject_cast<RecentShipmentBatchSheet*>(_overlay->content()) : nullptr;
}

void SelectRecentCustomerShipmentBatchMobile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openSheet();
}

void SelectRecentCustomerShipmentBatchMobile::refresh() {
    // The frame deletes the content it replaces.
    if (_selected) {
        _content = recentShipmentSummary(*_selected->matBatchVo, _frame);
    } else {
        _content = new QWidget(_frame);
        _content->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 0, 0, 0);
        const QStringList lines = _candidates.empty() ? QStringList{QStringLiteral("暂无历史发货批次"),
                                                                    QStringLiteral("可不选择批次退货")}
                                                      : QStringList{QStringLiteral("可选历史发货批次")};
        for (const QString& text : lines) {
            auto* line = new QLabel(text, _content);
            line->setStyleSheet(QStringLiteral("font-size: 14px; color: #BDBDBD;"));
            column->addWidget(line);
        }
    }
    _frame->setContent(_content);
    _arrow->setVisible(!_selected);
    _clear->setVisible(bool(_selected));
}

// ---- SelectInventoryBatchMobile -----------------------------------------------------------

SelectInventoryBatchMobile::SelectInventoryBatchMobile(const SelectInventoryBatchMobileConfig& config,
                                                       QWidget* parent)
    : SelectPhysicalBatchRouteMobile(routeConfig(config), parent) {}

SelectPhysicalBatchRouteMobileConfig SelectInventoryBatchMobile::routeConfig(
    const SelectInventoryBatchMobileConfig& config) {
    SelectPhysicalBatchRouteMobileConfig c;
    c.nodeId = config.nodeId;
    c.itemId = config.itemId;
    c.routeNodeIds = config.routeNodeIds;
    c.batchId = config.batchId;
    c.onChanged = config.onChanged;
    c.hintText = QStringLiteral("请选择盘盈批次");
    c.title = QStringLiteral("选择盘盈批次");
    c.services = config.services;
    return c;
}
