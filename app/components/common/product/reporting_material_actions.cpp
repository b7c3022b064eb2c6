#include "components/common/product/reporting_material_actions.h"

#include "dao/common_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_value.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

const QColor kIssuedMaterialShortRed = QColor::fromRgba(0xFFD13438);

QString reportingMaterialItemId(const ReportingMaterialActions::Config& config) {
    if (config.allocationVo && config.allocationVo->belongItemId &&
        !config.allocationVo->belongItemId->isEmpty())
        return *config.allocationVo->belongItemId;
    return config.stockVo && config.stockVo->itemId ? *config.stockVo->itemId : QString();
}

}  // namespace

IssuedMaterialAmount::IssuedMaterialAmount(Config config, const LocalUnitBloc& units, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _units(units), _label(new QLabel(this)) {
    setObjectName(QStringLiteral("issuedMaterialAmount"));
    _label->setObjectName(QStringLiteral("issuedMaterialAmountText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (_config.revision)
        connect(_config.revision, &ValueNotifierBase::changed, this, &IssuedMaterialAmount::rebuild);
    rebuild();
}

QString IssuedMaterialAmount::text() const {
    return _label->text();
}

void IssuedMaterialAmount::rebuild() {
    std::optional<IssuedMaterialShortage> shortage;
    if (_config.checkShortage && _config.report && _config.line) {
        try {
            shortage = issuedMaterialShortage(*_config.report, *_config.line, _config.material, _units);
        } catch (const StateError&) {
            shortage.reset();
        }
    }
    _short = shortage.has_value();
    const QString amountColor = _short ? kIssuedMaterialShortRed.name() : QStringLiteral("#374151");
    if (_config.mobile) {
        _label->setTextFormat(Qt::RichText);
        _label->setAlignment(Qt::AlignCenter);
        _label->setText(QStringLiteral("<span style=\"color:#6B7280;font-size:12pt\">已领：</span>"
                                       "<span style=\"color:%1;font-size:13pt;font-weight:600\">%2</span>")
                            .arg(amountColor, _config.issuedText.toHtmlEscaped()));
    } else {
        _label->setTextFormat(Qt::PlainText);
        _label->setText(_config.issuedText);
        _label->setStyleSheet(_short ? QStringLiteral("color: %1;").arg(kIssuedMaterialShortRed.name())
                                     : QString());
    }
    if (_short) {
        const auto unit = _units.unit(shortage->unitId);
        _label->setToolTip(QStringLiteral("缺少 ") + shortage->missing.toString() + u' ' +
                           (unit ? unit->vname() : QString()));
    } else {
        _label->setToolTip(QString());
    }
}

ReportingMaterialActions::ReportingMaterialActions(Config config, Services services,
                                                   const LocalUnitBloc& units, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _services(std::move(services)), _units(units) {
    setObjectName(QStringLiteral("reportingMaterialActions"));
    if (!_services.loadChildren) {
        _services.loadChildren = [](QString nodeId) { return CommonDao::loadList(childrenPath(nodeId)); };
    }
    _icon = new QLabel(this);
    _icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("reportingMaterialMessage"));
    _message->setStyleSheet(QStringLiteral("color: #D97706;"));
    _action = new QPushButton(this);
    _action->setObjectName(QStringLiteral("reportingMaterialAction"));
    _action->setFlat(!_config.mobile);
    _action->setCursor(Qt::PointingHandCursor);
    _action->setStyleSheet(
        QStringLiteral("QPushButton { color: #2563EB; border: none; padding: 0 6px; }"
                       "QPushButton:disabled { color: #9CA3AF; }"));
    connect(_action, &QPushButton::clicked, this, &ReportingMaterialActions::runAction);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (_config.historyToggle)
        row->addWidget(_config.historyToggle);
    row->addWidget(_icon);
    row->addWidget(_message);
    row->addWidget(_action);
    row->addStretch(1);
    if (_config.mobile) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addLayout(row);
        if (_config.submitButton)
            column->addWidget(_config.submitButton);
    } else {
        setFixedHeight(40);
        if (_config.submitButton)
            row->addWidget(_config.submitButton);
        auto* bar = new QHBoxLayout(this);
        bar->setContentsMargins(12, 0, 12, 0);
        bar->addLayout(row);
    }
    if (_config.revision)
        connect(_config.revision, &ValueNotifierBase::changed, this, &ReportingMaterialActions::rebuild);
    rebuild();
}

QString ReportingMaterialActions::childrenPath(const QString& nodeId) {
    // The id is encoded: a pasted id must not change the query.
    return CommonDao::encodedUrl(QStringLiteral("biz/benches/r/select_children.ajax"),
                                 JsonObject{{QStringLiteral("nodeId"), JsonValue(nodeId)}});
}

void ReportingMaterialActions::setChildren(std::vector<std::shared_ptr<StockVo>> children) {
    _config.children = std::move(children);
    rebuild();
}

QString ReportingMaterialActions::message() const {
    return _message->text();
}

void ReportingMaterialActions::rebuild() {
    QString text;
    std::vector<IssuedMaterialShortage> shortages;
    const StockAllocationVo* report = _config.allocationVo.get();
    const bool outsourceWithoutPartner = _config.stockVo &&
                                         _config.stockVo->type == QStringLiteral("Outsource") && report &&
                                         (!report->partnerId || report->partnerId->isEmpty());
    const bool check = report && !_config.isReturn && report->materialSourceType == QStringLiteral("D") &&
                       !outsourceWithoutPartner;
    if (check) {
        try {
            shortages = issuedMaterialShortages(*report, _config.children, _units);
            if (!shortages.empty())
                text = QStringLiteral("部分物料不足");
        } catch (const StateError& error) {
            text = error.message();
            shortages.clear();
        }
    }
    _canPick = !shortages.empty() && !reportingMaterialItemId(_config).isEmpty();
    if (_refreshPending)
        text = QStringLiteral("领料已保存，请刷新已领");
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
    _icon->setVisible(!text.isEmpty());
    _action->setVisible(_canPick || _refreshPending);
    _action->setText(_refreshPending ? QStringLiteral("刷新已领") : QStringLiteral("去领料"));
    _action->setEnabled(!_busy);
}

void ReportingMaterialActions::fail(std::exception_ptr error) {
    if (_services.onFailure)
        _services.onFailure(error);
    else
        debugPrint(QStringLiteral("ReportingMaterialActions failed: ") + describeError(error));
}

void ReportingMaterialActions::runAction() {
    if (_busy)
        return;
    QPointer<ReportingMaterialActions> self(this);
    auto guarded = [self](QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            // Failures end here, at the slot's edge, and go to the form.
            if (self)
                self->fail(std::current_exception());
        }
    };
    if (_refreshPending) {
        startDetached(guarded(retryRefresh()));
        return;
    }
    std::vector<IssuedMaterialShortage> shortages;
    try {
        shortages = issuedMaterialShortages(*_config.allocationVo, _config.children, _units);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    startDetached(guarded(issue(std::move(shortages))));
}

QCoro::Task<> ReportingMaterialActions::issue(std::vector<IssuedMaterialShortage> shortages) {
    QPointer<ReportingMaterialActions> self(this);
    _busy = true;
    rebuild();
    ReportingMaterialPickingRequest request;
    request.node = _config.stockVo;
    request.allocType = _config.stockVo && _config.stockVo->type == QStringLiteral("Outsource")
                            ? QStringLiteral("CW")
                            : QStringLiteral("CS");
    request.itemId = reportingMaterialItemId(_config);
    request.taskId = _config.allocationVo ? _config.allocationVo->taskId : std::nullopt;
    request.partnerId = _config.allocationVo ? _config.allocationVo->partnerId : std::nullopt;
    for (const IssuedMaterialShortage& shortage : shortages) {
        request.materials.push_back(
            std::make_shared<StockVo>(StockVo::fromJson(shortage.material->toJson())));
        auto preset = std::make_shared<StockAllocationVo>();
        preset->batchId = shortage.batchId;
        preset->stockType = 0;
        preset->number = shortage.missing;
        preset->unitId = shortage.unitId;
        request.presetLines[shortage.material->id.value_or(QString())] = preset;
    }
    bool saved = false;
    try {
        auto open = _services.openPicking;
        if (open)
            saved = co_await open(std::move(request));
        if (saved && self) {
            _refreshPending = true;
            rebuild();
            co_await refresh();
        }
    } catch (...) {
        if (self) {
            _busy = false;
            rebuild();
        }
        throw;
    }
    if (self) {
        _busy = false;
        rebuild();
    }
}

QCoro::Task<> ReportingMaterialActions::refresh() {
    QPointer<ReportingMaterialActions> self(this);
    const QString nodeId = _config.stockVo && _config.stockVo->id ? *_config.stockVo->id : QString();
    auto load = _services.loadChildren;
    const std::optional<JsonArray> list = co_await load(nodeId);
    if (!self || !list)
        co_return;
    std::vector<std::shared_ptr<StockVo>> children;
    for (const JsonValue& entry : *list)
        children.push_back(std::make_shared<StockVo>(StockVo::fromJson(entry)));
    _refreshPending = false;
    if (_config.onChildrenRefreshed)
        _config.onChildrenRefreshed(std::move(children));
    if (self)
        rebuild();
}

QCoro::Task<> ReportingMaterialActions::retryRefresh() {
    QPointer<ReportingMaterialActions> self(this);
    _busy = true;
    rebuild();
    try {
        co_await refresh();
    } catch (...) {
        if (self) {
            _busy = false;
            rebuild();
        }
        throw;
    }
    if (self) {
        _busy = false;
        rebuild();
    }
}
