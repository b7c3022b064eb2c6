#include "components/mobile/common/inputunit/input_unit_price_mobile.h"

#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/show_basic.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "dao/app_dio.h"
#include "dao/historical_price_dao.h"
#include "dao/sys_dao.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// ---- UnitPriceHistorySheet ----------------------------------------------------------------

UnitPriceHistorySheet::UnitPriceHistorySheet(std::vector<HistoricalPriceVo> prices, const QString& bizType,
                                             QWidget* parent)
    : QWidget(parent), _prices(std::move(prices)) {
    setObjectName(QStringLiteral("unitPriceHistorySheet"));
    setMaximumHeight(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 4, 8, 8);
    auto* title = new QLabel(QStringLiteral("历史价格"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    header->addWidget(title, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("unitPriceHistoryClose"));
    _close->setText(QStringLiteral("✕"));
    _close->setAutoRaise(true);
    header->addWidget(_close);
    column->addLayout(header);
    const auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #EBEEF5;"));
        return line;
    };
    column->addWidget(divider());
    connect(_close, &QToolButton::clicked, this, &UnitPriceHistorySheet::closeRequested);
    if (_prices.empty()) {
        auto* none = new QLabel(QStringLiteral("暂无历史价格记录"), this);
        none->setObjectName(QStringLiteral("unitPriceHistoryEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #909399; padding: 24px;"));
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const LocalUnitBloc& units = BlocProvider::of(parent).unitBloc();
    for (std::size_t i = 0; i < _prices.size(); ++i) {
        const HistoricalPriceVo& price = _prices[i];
        if (i > 0)
            rows->addWidget(divider());
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("unitPriceHistoryRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setProperty("historyIndex", static_cast<int>(i));
        row->installEventFilter(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto* left = new QVBoxLayout();
        auto* trader = new ShowLocalByNamespace(bizType, price.traderId, {}, row);
        trader->setAttribute(Qt::WA_TransparentForMouseEvents);
        left->addWidget(trader);
        auto* used = new QLabel(price.lastUsedTime.value_or(QStringLiteral("-")), row);
        used->setStyleSheet(QStringLiteral("color: #909399; font-size: 12px;"));
        left->addWidget(used);
        line->addLayout(left, 1);
        auto* right = new QVBoxLayout();
        const std::shared_ptr<UnitVo> unit = units.unit(price.pricingUnitId);
        auto* single = new QLabel(unit_price::twoPlaces(price.singlePrice) + QStringLiteral(" / ") +
                                      (unit ? unit->vname() : QStringLiteral("未知")),
                                  row);
        single->setObjectName(QStringLiteral("unitPriceHistoryPrice"));
        single->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        single->setStyleSheet(QStringLiteral("font-weight: 600;"));
        right->addWidget(single);
        auto* count =
            new QLabel(QStringLiteral("频次：") +
                           (price.usageCount ? QString::number(*price.usageCount) : QStringLiteral("-")),
                       row);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->setStyleSheet(QStringLiteral("color: #909399; font-size: 12px;"));
        right->addWidget(count);
        line->addLayout(right);
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        rows->addWidget(row);
        _rows.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

bool UnitPriceHistorySheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const int index = watched->property("historyIndex").toInt();
        if (index >= 0 && index < static_cast<int>(_prices.size())) {
            Q_EMIT picked(_prices[static_cast<std::size_t>(index)]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- InputUnitPriceMobile -----------------------------------------------------------------

InputUnitPriceMobile::InputUnitPriceMobile(InputUnitPriceMobileConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _price(_config.price), _unitId(_config.priceUnitId) {
    setObjectName(QStringLiteral("inputUnitPriceMobile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _field = new MobileInputUnitInlineLayout({}, this);
    column->addWidget(_field);
    // The pricing units follow the unit dictionary.
    connect(&BlocProvider::of(this).unitBloc(), &LocalBLoC::changed, this, [this] { apply(); });
    apply();
}

InputUnitPriceMobile::~InputUnitPriceMobile() {
    if (_overlay)
        _overlay->dismiss();
}

bool InputUnitPriceMobile::historyOffered() const {
    // Only the three counterpart kinds become part of the history path.
    return unit_price::knownBizType(_config.bizType) && _config.targetId.has_value();
}

QToolButton* InputUnitPriceMobile::historyButton() const {
    return historyOffered() ? _field->actionButton() : nullptr;
}

void InputUnitPriceMobile::setConfig(InputUnitPriceMobileConfig config) {
    const InputUnitPriceMobileConfig old = std::move(_config);
    _config = std::move(config);
    if (_config.price != old.price)
        _price = _config.price;
    if (_config.priceUnitId != old.priceUnitId)
        _unitId = _config.priceUnitId;
    if (_config.quantityUnitId != old.quantityUnitId && _config.quantityUnitId && !_price) {
        _unitId = _config.quantityUnitId;
        const quint64 report = ++_unitReport;
        QTimer::singleShot(0, this, [this, report] {
            if (report == _unitReport && _config.onChanged)
                _config.onChanged(std::nullopt, _unitId, std::nullopt, std::nullopt);
        });
    }
    if (_config.bizType != old.bizType || _config.traderId != old.traderId ||
        _config.targetId != old.targetId) {
        ++_historyGeneration;
        _loaded = false;
        _loading = false;
        _prices.clear();
    }
    apply();
}

void InputUnitPriceMobile::apply() {
    BlocProvider& provider = BlocProvider::of(this);
    const unit_options::Chain chain =
        unit_price::options(provider.unitBloc(), _config.itemUnitId, _config.quantityUnitId);
    if (chain.missing)
        startDetached(SysDao::localCheckOne(provider, *chain.missing));
    MobileInputUnitInlineLayoutConfig c;
    c.number = _price;
    c.unitId = _unitId;
    for (const unit_options::Option& option : chain.options)
        c.unitOptions.append({option.id, option.label});
    c.onChanged = [this](const std::optional<Decimal>& price, const std::optional<QString>& unitId) {
        _price = price;
        _unitId = unitId;
        ++_unitReport;
        if (_config.onChanged)
            _config.onChanged(price, unitId, std::nullopt, std::nullopt);
    };
    if (historyOffered()) {
        c.actionIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        if (!_loading)
            c.onAction = [this] { startDetached(pressHistory()); };
    }
    _field->setConfig(c);
    QComboBox* units = _field->unitBox();
    units->setPlaceholderText(QStringLiteral("计价单位"));
    units->setEnabled(!chain.options.isEmpty());
    if (QToolButton* button = _field->actionButton()) {
        button->setToolTip(_loading ? QStringLiteral("正在加载") : QStringLiteral("查看并选用历史价格"));
        if (_loading)
            button->setText(QStringLiteral("◌"));
        button->setToolButtonStyle(_loading ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
}

QCoro::Task<> InputUnitPriceMobile::pressHistory() {
    if (!historyOffered() || _loading || _overlay)
        co_return;
    QPointer<InputUnitPriceMobile> self(this);
    if (!_loaded) {
        auto fetching = fetchHistory();
        co_await std::move(fetching);
    }
    if (!self || !_loaded || _overlay)
        co_return;
    openSheet();
}

QCoro::Task<> InputUnitPriceMobile::fetchHistory() {
    QPointer<InputUnitPriceMobile> self(this);
    const quint64 generation = _historyGeneration;
    const QString bizType = *_config.bizType;
    const QString targetId = *_config.targetId;
    const std::optional<QString> traderId = _config.traderId;
    auto load = _config.loadHistory;
    _loading = true;
    apply();
    try {
        std::vector<HistoricalPriceVo> prices;
        if (load) {
            auto loading = load(bizType, targetId, traderId);
            prices = co_await std::move(loading);
        } else {
            HistoricalPriceDao dao(AppDio::instance());
            auto loading = dao.load(bizType, targetId, traderId);
            prices = co_await std::move(loading);
        }
        if (self && generation == _historyGeneration) {
            _prices = std::move(prices);
            _loaded = true;
        }
    } catch (...) {
        debugPrint(QStringLiteral("获取历史价格失败: ") + describeError(std::current_exception()));
    }
    if (!self || generation != _historyGeneration)
        co_return;
    _loading = false;
    apply();
}

void InputUnitPriceMobile::openSheet() {
    auto* content = new UnitPriceHistorySheet(_prices, *_config.bizType, this);
    _overlay = MobileSheetOverlay::open(this, content);
    connect(content, &UnitPriceHistorySheet::closeRequested, this, [this] {
        if (_overlay)
            _overlay->dismiss();
    });
    connect(content, &UnitPriceHistorySheet::picked, this, [this](const HistoricalPriceVo& price) {
        if (_overlay)
            _overlay->finish();
        take(price);
    });
}

UnitPriceHistorySheet* InputUnitPriceMobile::sheet() const {
    return _overlay ? qobject_cast<UnitPriceHistorySheet*>(_overlay->content()) : nullptr;
}

void InputUnitPriceMobile::take(const HistoricalPriceVo& price) {
    _price = price.singlePrice;
    _unitId = price.pricingUnitId;
    ++_unitReport;
    apply();
    if (_config.onChanged)
        _config.onChanged(_price, _unitId, price.traderId, price.customerItemCode);
}
