#include "components/mobile/product/tag/biz_tag_binder_mobile.h"

#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "model/biz/biz_tag_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"

#include <QApplication>
#include <QCoroFuture>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <utility>

namespace {

const QColor bizTagMobileBlue(0x1F, 0x6F, 0xEB);
const QColor bizTagMobileGrey(0x8A, 0x8F, 0x98);
const QColor bizTagMobileRed(0xD9, 0x36, 0x2B);
const QColor bizTagMobileOrange(0xE0, 0x7A, 0x10);

QLabel* bizTagMobileIcon(TagIconGlyph glyph, const QColor& color, QWidget* parent, int size = 18) {
    auto* label = new QLabel(parent);
    label->setPixmap(tagIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QToolButton* bizTagMobileToolButton(TagIconGlyph glyph, QWidget* parent, const QString& text = QString()) {
    auto* button = new QToolButton(parent);
    button->setIcon(tagIcon(glyph, bizTagMobileBlue, 18));
    button->setAutoRaise(true);
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// A full-width notice: light yellow, thin orange border, dark brown text.
QLabel* bizTagMobileBanner(const QString& text, QWidget* parent) {
    auto* banner = new QLabel(text, parent);
    banner->setWordWrap(true);
    banner->setObjectName(QStringLiteral("bizTagWarningBanner"));
    banner->setStyleSheet(
        QStringLiteral("#bizTagWarningBanner { background: #FFF8E1; color: #5D4037; "
                       "border: 1px solid rgba(224, 122, 16, 89); border-radius: 6px; "
                       "padding: 6px 8px; }"));
    return banner;
}

void bizTagMobileClearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            bizTagMobileClearLayout(inner);
        delete item;
    }
}

}  // namespace

// ---- BizTagBinderMobile ----

BizTagBinderMobile::BizTagBinderMobile(BizTagBinderMobileServices services, BizTagBinderOptions options,
                                       BizTagBinderController* controller, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _options(std::move(options)) {
    _runner = new BizTagDeferredRunner(this);
    takeController(controller);
    _expanded = BizTagBinderLogic::initiallyExpanded(_options);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _collapsedButton = new QPushButton(this);
    _collapsedButton->setIcon(tagIcon(TagIconGlyph::card, bizTagMobileBlue, 18));
    _collapsedButton->setMinimumHeight(40);
    _collapsedButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #1F6FEB; border-radius: 8px; color: #1F6FEB; background: white; }"));
    connect(_collapsedButton, &QPushButton::clicked, this, [this] { setExpanded(true); });
    root->addWidget(_collapsedButton);

    _panel = new BizTagBinderMobilePanel(*this, false, this);
    root->addWidget(_panel);

    _compactBox = new QFrame(this);
    _compactBox->setObjectName(QStringLiteral("bizTagMobileCompactBox"));
    _compactBox->setMinimumHeight(44);
    auto* compact = new QHBoxLayout(_compactBox);
    compact->setContentsMargins(10, 4, 4, 4);
    compact->setSpacing(6);
    _compactIcon = new QLabel(_compactBox);
    _compactText = new QLabel(_compactBox);
    _compactTotal = new QLabel(_compactBox);
    _compactTotal->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    _compactBusy = new QLabel(QStringLiteral("…"), _compactBox);
    _moreButton = bizTagMobileToolButton(TagIconGlyph::details, _compactBox);
    connect(_moreButton, &QToolButton::clicked, this, [this] { showDetailSheet(); });
    compact->addWidget(_compactIcon);
    compact->addWidget(_compactText);
    compact->addWidget(_compactTotal, 1);
    compact->addWidget(_compactBusy);
    compact->addWidget(_moreButton);
    root->addWidget(_compactBox);
    root->addStretch(1);

    configureController();
    applyInitialSplitIfNeeded();
    loadValidNodeTaskIds();
    syncGlobalCardScanConsumer();
    redraw();
}

BizTagBinderMobile::~BizTagBinderMobile() {
    if (_sheet)
        _sheet->finish();
    if (_registration)
        _registration->dispose();
    disconnect(_controllerConnection);
    if (_ownedController)
        _ownedController->dispose();
}

void BizTagBinderMobile::takeController(BizTagBinderController* controller) {
    if (_controller && controller == _controller.data())
        return;
    disconnect(_controllerConnection);
    if (_ownedController && _ownedController.get() != controller) {
        _ownedController->dispose();
        _ownedController.reset();
    }
    if (!controller) {
        _ownedController = std::make_unique<BizTagBinderController>(_services.fetchTag);
        controller = _ownedController.get();
    }
    _controller = controller;
    QPointer<BizTagBinderMobile> self(this);
    _controllerConnection = connect(controller, &BizTagBinderController::changed, this, [self] {
        if (self)
            self->runAfterFrame([self] { self->redraw(); }, true);
    });
}

void BizTagBinderMobile::setOptions(BizTagBinderOptions options, BizTagBinderController* controller) {
    const bool nodeChanged =
        options.nodeId != _options.nodeId || options.validateNodeTasks != _options.validateNodeTasks;
    const bool scanChanged = options.listenGlobalCardScan != _options.listenGlobalCardScan;
    if (controller != (_ownedController ? nullptr : _controller.data()))
        takeController(controller);
    _options = std::move(options);
    configureController();
    applyInitialSplitIfNeeded();
    if (nodeChanged)
        loadValidNodeTaskIds();
    if (scanChanged)
        syncGlobalCardScanConsumer();
    redraw();
}

void BizTagBinderMobile::configureController() {
    BizTagBinderOptions options = _options;
    options.printTags = nullptr;
    BizTagBinderConfig config = BizTagBinderLogic::config(options, _services.quantityNormalizer);
    QPointer<BizTagBinderMobile> self(this);
    config.onChanged = [self](const BizTagList& tags) {
        if (self)
            self->runAfterFrame([self, copy = BizTagList(tags)] {
                if (self->_options.onChanged)
                    self->_options.onChanged(copy);
            });
    };
    if (_options.onTagAppended)
        config.onTagAppended = [self, callback = _options.onTagAppended](const BizTagRef& tag,
                                                                         const BizTagList& tags) {
            if (self)
                self->runAfterFrame([callback, tag, copy = BizTagList(tags)] { callback(tag, copy); });
        };
    if (_options.onSourceTagAppended)
        config.onSourceTagAppended = [self, callback = _options.onSourceTagAppended](const BizTagRef& tag,
                                                                                     const BizTagList& tags) {
            if (self)
                self->runAfterFrame([callback, tag, copy = BizTagList(tags)] { callback(tag, copy); });
        };
    _controller->configure(config);
}

void BizTagBinderMobile::applyInitialSplitIfNeeded() {
    if (_initialSplitApplied)
        return;
    _initialSplitApplied = true;
    if (_options.splitEnabled && _options.startInSplit)
        _controller->startSplit();
}

void BizTagBinderMobile::loadValidNodeTaskIds() {
    if (!_options.validateNodeTasks || !_options.nodeId || _options.nodeId->isEmpty() ||
        _options.nodeId == _requestedNodeId || !_services.loadNodeTasks)
        return;
    _requestedNodeId = _options.nodeId;
    QFuture<std::optional<JsonArray>> load = _services.loadNodeTasks(*_options.nodeId);
    startDetached(awaitNodeTasks(QPointer<BizTagBinderMobile>(this), *_options.nodeId, std::move(load)));
}

QCoro::Task<> BizTagBinderMobile::awaitNodeTasks(QPointer<BizTagBinderMobile> self, QString nodeId,
                                                 QFuture<std::optional<JsonArray>> load) {
    auto waiting = BizTagBinderLogic::awaitValidTaskIds(std::move(load));
    std::optional<QSet<QString>> ids = co_await std::move(waiting);
    // A refused load or no list at all leaves the ids known before in force.
    if (ids && self && self->_options.nodeId == nodeId)
        self->_controller->setValidNodeTaskIds(std::move(ids));
}

bool BizTagBinderMobile::onScreen() const {
    return isVisible();
}

void BizTagBinderMobile::syncGlobalCardScanConsumer() {
    BizTagCardScanBLoC* hub = _services.scanHub;
    if (!_options.listenGlobalCardScan || !hub) {
        if (_registration)
            _registration->dispose();
        _registration.reset();
        _registeredHub = hub;
        return;
    }
    if (_registration && hub == _registeredHub)
        return;
    if (_registration)
        _registration->dispose();
    _registeredHub = hub;
    QPointer<BizTagBinderMobile> self(this);
    _registration = hub->registerConsumer(
        QStringLiteral("biz_tag_binder_mobile"),
        [self](BizTagCardScanEvent event) { return consumeScan(self, std::move(event)); }, scanPriority);
}

QCoro::Task<bool> BizTagBinderMobile::consumeScan(QPointer<BizTagBinderMobile> self,
                                                  BizTagCardScanEvent event) {
    if (!self)
        co_return false;
    QCoro::Task<bool> handled = self->handleGlobalCardScan(std::move(event));
    co_return co_await std::move(handled);
}

QCoro::Task<bool> BizTagBinderMobile::handleGlobalCardScan(BizTagCardScanEvent event) {
    if (!onScreen())
        co_return false;
    if (_options.displayMode == BizTagBinderDisplayMode::full && !_expanded)
        setExpanded(true);
    QPointer<BizTagBinderController> controller = _controller;
    QCoro::Task<> bind = controller->bindScannedCard(event.cardNo);
    co_await std::move(bind);
    co_return true;
}

QCoro::Task<> BizTagBinderMobile::createManualTag(QString text) {
    QPointer<BizTagBinderMobile> self(this);
    QPointer<BizTagBinderController> controller = _controller;
    QCoro::Task<> bind = controller->bindManualCode(text);
    co_await std::move(bind);
    if (!self)
        co_return;
    // Cleared even when the code was refused: the phone keyboard stays for the next one.
    for (BizTagBinderMobilePanel* panel : {self->_panel, self->_sheetPanel.data()}) {
        if (!panel)
            continue;
        panel->clearManualInput();
        panel->focusManualInput();
    }
}

void BizTagBinderMobile::setExpanded(bool expanded) {
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    redraw();
}

void BizTagBinderMobile::showDetailSheet() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("bizTagMobileSheet"));
    content->setStyleSheet(
        QStringLiteral("#bizTagMobileSheet { background: #F5F6F8; border-top-left-radius: 14px; "
                       "border-top-right-radius: 14px; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new BizTagBinderMobilePanel(*this, true);
    scroll->setWidget(panel);
    layout->addWidget(scroll);
    _sheetPanel = panel;
    panel->redraw();
    scroll->setMinimumHeight(qMin(panel->sizeHint().height() + 4, 600));
    _sheet = MobileSheetOverlay::open(this, content);
}

void BizTagBinderMobile::mousePressEvent(QMouseEvent* event) {
    if (_options.displayMode == BizTagBinderDisplayMode::compact && _options.onTap &&
        _compactBox->geometry().contains(event->pos())) {
        const std::function<void()> onTap = _options.onTap;
        onTap();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool BizTagBinderMobile::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        syncGlobalCardScanConsumer();
    return handled;
}

void BizTagBinderMobile::runAfterFrame(std::function<void()> action, bool coalesce) {
    QPointer<BizTagBinderMobile> self(this);
    // Redraws wait for the screen; the form hears of every change while the panel lives.
    std::function<bool()> wanted = [self, coalesce] { return self && (!coalesce || !self->isHidden()); };
    _runner->run(std::move(action), coalesce, std::move(wanted));
}

void BizTagBinderMobile::redraw() {
    const bool compact = _options.displayMode == BizTagBinderDisplayMode::compact;
    const int count = static_cast<int>(_controller->tags().size());
    _collapsedButton->setVisible(!compact && !_expanded);
    _collapsedButton->setText(count == 0 ? QStringLiteral("绑定标签（可选）")
                                         : QStringLiteral("标签 %1 张").arg(count));
    _panel->setVisible(!compact && _expanded);
    _compactBox->setVisible(compact);
    if (!compact && _expanded)
        _panel->redraw();
    if (compact) {
        const bool overflow = _controller->hasOverflow();
        const QString border = _options.selected
                                   ? QStringLiteral("border: 1.3px solid #1F6FEB; background: #EAF2FF;")
                               : overflow ? QStringLiteral("border: 1px solid #D9362B; background: white;")
                                          : QStringLiteral("border: 1px solid #D0D4DA; background: white;");
        _compactBox->setStyleSheet(
            QStringLiteral("#bizTagMobileCompactBox { %1 border-radius: 8px; }").arg(border));
        const QColor color = overflow            ? bizTagMobileRed
                             : _options.selected ? bizTagMobileBlue
                                                 : bizTagMobileGrey;
        _compactIcon->setPixmap(
            tagIcon(overflow ? TagIconGlyph::warning : TagIconGlyph::card, color, 18).pixmap(18, 18));
        _compactText->setText(BizTagBinderLogic::compactCountText(count, true));
        _compactText->setStyleSheet(count == 0          ? QStringLiteral("color: #8A8F98;")
                                    : _options.selected ? QStringLiteral("font-weight: bold; color: #1F6FEB;")
                                                        : QStringLiteral("font-weight: bold;"));
        _compactTotal->setText(
            count == 0 ? QString() : QStringLiteral("合计 ") + _controller->totalTagNumber().toString());
        _compactBusy->setVisible(_controller->isBinding());
    }
    if (_sheetPanel)
        _sheetPanel->redraw();
}

// ---- BizTagBinderMobilePanel ----

BizTagBinderMobilePanel::BizTagBinderMobilePanel(BizTagBinderMobile& binder, bool inSheet, QWidget* parent)
    : QWidget(parent), _binder(binder), _inSheet(inSheet) {
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    _infoButton = bizTagMobileToolButton(TagIconGlyph::report, actions);
    _infoButton->setToolTip(QStringLiteral("刷卡后自动绑定，也可以手动输入卡号。"));
    connect(_infoButton, &QToolButton::clicked, this, [this] {
        QToolTip::showText(_infoButton->mapToGlobal(QPoint(0, _infoButton->height())), _infoButton->toolTip(),
                           _infoButton);
    });
    _manualButton = bizTagMobileToolButton(TagIconGlyph::updateTask, actions, QStringLiteral("手动"));
    connect(_manualButton, &QToolButton::clicked, this, [this] { toggleManualInput(); });
    _collapse = bizTagMobileToolButton(TagIconGlyph::collapse, actions);
    connect(_collapse, &QToolButton::clicked, this, [this] { _binder.setExpanded(false); });
    actionRow->addWidget(_infoButton);
    actionRow->addWidget(_manualButton);
    actionRow->addWidget(_collapse);

    _overflow = bizTagMobileBanner(QStringLiteral("标签数量合计超过总数，请调整后再保存。"), nullptr);
    _splitCard = new QFrame;
    _splitCard->setObjectName(QStringLiteral("bizTagMobileSplitCard"));
    new QVBoxLayout(_splitCard);

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    _splitButton = new QPushButton;
    connect(_splitButton, &QPushButton::clicked, this, [this] {
        BizTagBinderController& controller = _binder.controller();
        if (controller.isSplitting())
            controller.cancelSplit();
        else
            controller.startSplit();
    });
    _recalcButton = new QPushButton(QStringLiteral("重算"));
    connect(_recalcButton, &QPushButton::clicked, this,
            [this] { _binder.controller().splitByFirstNumber(); });
    for (QPushButton* b : {_splitButton, _recalcButton}) {
        b->setMinimumHeight(36);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid #1F6FEB; border-radius: 8px; color: #1F6FEB; background: white; "
            "padding: 0 14px; } QPushButton:disabled { border-color: #C8CCD2; color: #B0B4BA; }"));
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch(1);

    _manualRow = new QWidget;
    auto* manual = new QHBoxLayout(_manualRow);
    manual->setContentsMargins(0, 0, 0, 0);
    TextInputMobileConfig input;
    input.hintText = QStringLiteral("卡号 / 标签编号");
    _manualInput = new TextInputMobile(input, _manualRow);
    _manualAdd = new QPushButton(QStringLiteral("添加"), _manualRow);
    _manualAdd->setMinimumHeight(40);
    connect(_manualAdd, &QPushButton::clicked, this,
            [this] { startDetached(_binder.createManualTag(_manualInput->lineEdit()->text())); });
    connect(_manualInput->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { startDetached(_binder.createManualTag(_manualInput->lineEdit()->text())); });
    manual->addWidget(_manualInput, 1);
    manual->addWidget(_manualAdd);
    _manualRow->setVisible(false);

    _itemsBox = new QWidget;
    auto* items = new QVBoxLayout(_itemsBox);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);

    _card =
        new InwarehsMobileCard(QStringLiteral("标签 0"), tagIcon(TagIconGlyph::card, bizTagMobileBlue, 18),
                               {_overflow, _splitCard, buttons, _manualRow, _itemsBox}, actions,
                               inSheet ? std::optional<QMargins>(QMargins()) : std::nullopt, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_card);
}

QLabel* BizTagBinderMobilePanel::title() const {
    return _card->titleLabel();
}

void BizTagBinderMobilePanel::toggleManualInput() {
    _manualShown = !_manualShown;
    _manualRow->setVisible(_manualShown);
    if (_manualShown) {
        QPointer<BizTagBinderMobilePanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->focusManualInput();
        });
    } else {
        clearManualInput();
    }
}

void BizTagBinderMobilePanel::focusManualInput() {
    if (_manualShown && _binder.onScreen())
        _manualInput->lineEdit()->setFocus();
}

void BizTagBinderMobilePanel::clearManualInput() {
    _manualInput->lineEdit()->clear();
}

void BizTagBinderMobilePanel::redraw() {
    const BizTagBinderOptions& options = _binder.options();
    const BizTagBinderController& controller = _binder.controller();
    const BizTagBinderButtons b = BizTagBinderLogic::buttons(options, controller);
    _card->titleLabel()->setText(QStringLiteral("标签 %1").arg(controller.tags().size()));
    _collapse->setVisible(!_inSheet && options.collapsible);
    _overflow->setVisible(controller.hasOverflow());
    _splitButton->setVisible(b.split);
    _splitButton->setText(b.splitCancels ? QStringLiteral("取消拆分") : QStringLiteral("拆分"));
    _splitButton->setEnabled(b.splitEnabled);
    _recalcButton->setVisible(b.recalculate);
    _splitButton->parentWidget()->setVisible(b.split || b.recalculate);
    _manualAdd->setEnabled(!controller.isBinding());
    rebuildSplitCard();
    const QString signature = itemsSignature();
    if (signature != _itemsSignature) {
        _itemsSignature = signature;
        rebuildItems();
    }
}

void BizTagBinderMobilePanel::rebuildSplitCard() {
    QLayout* layout = _splitCard->layout();
    bizTagMobileClearLayout(layout);
    const BizTagBinderController& controller = _binder.controller();
    const BizTagRef source = controller.splitSourceTag();
    _splitCard->setVisible(controller.isSplitting() && source);
    if (!controller.isSplitting() || !source)
        return;
    _splitCard->setStyleSheet(QStringLiteral(
        "#bizTagMobileSplitCard { border: 1px solid #D0D4DA; border-radius: 8px; background: #F6F7F9; }"));
    auto* effect = new QGraphicsOpacityEffect(_splitCard);
    effect->setOpacity(0.68);
    _splitCard->setGraphicsEffect(effect);
    auto* top = new QHBoxLayout;
    top->addWidget(bizTagMobileIcon(TagIconGlyph::card, bizTagMobileGrey, _splitCard));
    top->addWidget(
        new QLabel(QStringLiteral("来源标签 · ") + BizTagBinderLogic::tagLabel(*source), _splitCard), 1);
    auto* keep = new QLabel(QStringLiteral("保留原节点"), _splitCard);
    keep->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    top->addWidget(keep);
    static_cast<QVBoxLayout*>(layout)->addLayout(top);
    const BizTagBinderOptions& options = _binder.options();
    const bool materials = options.splitMaterials && !options.splitMaterials->empty();
    if (materials) {
        auto* row = new QHBoxLayout;
        const std::optional<int> chosen = controller.splitMaterialIndex();
        row->addWidget(new QLabel(
            chosen ? QStringLiteral("耗料行 %1").arg(*chosen + 1) : QStringLiteral("请选择准确耗料行"),
            _splitCard));
        const std::vector<int> matching = controller.splitMatchingMaterialIndices();
        if (matching.size() >= 2) {
            for (const int index : matching) {
                auto* button = new QPushButton(QStringLiteral("耗料行 %1").arg(index + 1), _splitCard);
                button->setFlat(true);
                QPointer<BizTagBinderController> c(&_binder.controller());
                connect(button, &QPushButton::clicked, this, [c, index] {
                    if (c)
                        c->selectSplitMaterial(index);
                });
                row->addWidget(button);
            }
        }
        row->addStretch(1);
        static_cast<QVBoxLayout*>(layout)->addLayout(row);
    }
    const QString unit = _binder.services().unitName ? _binder.services().unitName(source->unitId)
                                                     : source->unitId.value_or(QString());
    layout->addWidget(new QLabel(QStringLiteral("来源单位：") + unit, _splitCard));
    if (materials && !controller.splitConsumeRealAmount())
        layout->addWidget(new QLabel(QStringLiteral("耗料数量或单位待确认"), _splitCard));
    const bool excess = controller.splitSourceExcessRealAmount() > Decimal(0);
    std::optional<Decimal> remaining;
    if (controller.splitConsumeRealAmount())
        remaining = controller.splitSourceRemainingNumber();
    auto* amounts =
        new QLabel(BizTagBinderLogic::splitAmountsLine(source->number, remaining, excess,
                                                       controller.splitSourceExcessNumber(), true),
                   _splitCard);
    amounts->setObjectName(QStringLiteral("bizTagSplitAmounts"));
    amounts->setStyleSheet(excess ? QStringLiteral("color: #EF6C00;") : QStringLiteral("color: #8A8F98;"));
    layout->addWidget(amounts);
}

QString BizTagBinderMobilePanel::itemsSignature() const {
    const BizTagBinderController& controller = _binder.controller();
    const BizTagBinderOptions& options = _binder.options();
    QStringList parts;
    parts << (options.quantityLocked ? QStringLiteral("L") : QStringLiteral("-"))
          << (options.keepTagShelves ? QStringLiteral("K") : QStringLiteral("-"))
          << options.unitId.value_or(QString());
    for (const BizTagRef& tag : controller.tags()) {
        const QString key = BizTagBinderController::tagKey(tag);
        const auto warning = controller.overwriteWarnings().constFind(key);
        const bool waiting = controller.isWaitingForReinput(tag);
        const auto prompt = _prompts.constFind(key);
        const bool shows =
            prompt != _prompts.constEnd() && prompt->first == waiting ? prompt->second : waiting;
        parts << key << BizTagBinderLogic::tagLabel(*tag) << BizTagBinderLogic::numberText(tag->number)
              << tag->unitId.value_or(QString()) << controller.displayShelfIdFor(tag).value_or(QString())
              << (warning != controller.overwriteWarnings().constEnd() ? warning->message() : QString())
              << (shows ? QStringLiteral("W") : QStringLiteral("-")) << QString::number(quintptr(tag.get()));
    }
    return parts.join(QChar(0x1F));
}

void BizTagBinderMobilePanel::rebuildItems() {
    int focusedIndex = -1;
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i]->quantityBox()->isAncestorOf(QApplication::focusWidget()))
            focusedIndex = static_cast<int>(i);
    bizTagMobileClearLayout(_itemsBox->layout());
    _items.clear();
    const BizTagBinderController& controller = _binder.controller();
    const BizTagList tags = controller.tags();
    QHash<QString, std::pair<bool, bool>> prompts;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const QString key = BizTagBinderController::tagKey(tags[i]);
        const bool waiting = controller.isWaitingForReinput(tags[i]);
        const auto known = _prompts.constFind(key);
        const bool shows = known != _prompts.constEnd() && known->first == waiting ? known->second : waiting;
        prompts.insert(key, {waiting, shows});
        QPointer<BizTagBinderMobilePanel> self(this);
        auto* item = new BizTagBinderMobileTagItem(
            _binder, static_cast<int>(i), shows,
            [self, key] {
                if (self)
                    self->_prompts[key].second = false;
            },
            _itemsBox);
        _itemsBox->layout()->addWidget(item);
        _items.push_back(item);
    }
    _prompts = std::move(prompts);
    _itemsBox->setVisible(!tags.empty());
    if (focusedIndex >= 0 && focusedIndex < static_cast<int>(_items.size()))
        if (auto* edit = _items[focusedIndex]->quantityBox()->findChild<QLineEdit*>()) {
            edit->setFocus();
            edit->end(false);
        }
}

// ---- BizTagBinderMobileTagItem ----

BizTagBinderMobileTagItem::BizTagBinderMobileTagItem(BizTagBinderMobile& binder, int index, bool showPrompt,
                                                     std::function<void()> onAcknowledged, QWidget* parent)
    : QFrame(parent)
    , _binder(binder)
    , _tag(binder.controller().tags().at(static_cast<std::size_t>(index)))
    , _onAcknowledged(std::move(onAcknowledged)) {
    const BizTagBinderController& controller = binder.controller();
    const BizTagBinderOptions& options = binder.options();
    const QString key = BizTagBinderController::tagKey(_tag);
    const auto warningAt = controller.overwriteWarnings().constFind(key);
    const std::optional<BizTagOverwriteWarning> warning =
        warningAt != controller.overwriteWarnings().constEnd() ? std::optional(*warningAt) : std::nullopt;
    const bool locked = options.quantityLocked || controller.isTaskIntent();
    const std::optional<QString> shelf = controller.displayShelfIdFor(_tag);

    setObjectName(QStringLiteral("bizTagMobileItem"));
    setStyleSheet(QStringLiteral(
        "#bizTagMobileItem { border: 1px solid #D0D4DA; border-radius: 8px; background: white; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 6, 10);
    root->setSpacing(6);
    auto* top = new QHBoxLayout;
    const bool nfc = BizTagTypes::fromValue(_tag->tagType) != BizTagType::qr;
    top->addWidget(bizTagMobileIcon(nfc ? TagIconGlyph::nfc : TagIconGlyph::qr, bizTagMobileBlue, this));
    _name = new QLabel(BizTagBinderLogic::tagLabel(*_tag), this);
    _name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    top->addWidget(_name, 1);
    if (warning)
        top->addWidget(bizTagMobileIcon(TagIconGlyph::warning, bizTagMobileOrange, this));
    _remove = bizTagMobileToolButton(TagIconGlyph::close, this);
    _remove->setAccessibleName(QStringLiteral("删除标签"));
    connect(_remove, &QToolButton::clicked, this, [this, index] { _binder.controller().removeTag(index); });
    top->addWidget(_remove);
    root->addLayout(top);
    if (warning) {
        _banner = bizTagMobileBanner(warning->message(), this);
        root->addWidget(_banner);
    }

    _quantityRow = new QFrame(this);
    _quantityRow->setObjectName(QStringLiteral("bizTagMobileQuantityRow"));
    auto* row = new QHBoxLayout(_quantityRow);
    row->setContentsMargins(2, 2, 2, 2);
    DecimalBoxConfig config;
    config.value = _tag->number;
    config.readOnly = locked;
    config.min = Decimal(0);
    if (showPrompt && warning && warning->clearedNumber)
        config.placeholder = QStringLiteral("原 ") + warning->clearedNumber->toString();
    const std::optional<QString> unitId = _tag->unitId ? _tag->unitId : options.unitId;
    QPointer<BizTagBinderController> c(&binder.controller());
    config.onChanged = [c, index, unitId](const std::optional<Decimal>& value) {
        if (c)
            c->changeTagNumberAndUnit(index, value, unitId);
    };
    _quantity = new DecimalBox(std::move(config), _quantityRow);
    _quantity->setMinimumHeight(36);
    row->addWidget(_quantity, 1);
    row->addWidget(new QLabel(
        binder.services().unitName ? binder.services().unitName(unitId) : unitId.value_or(QString()),
        _quantityRow));
    if (!options.keepTagShelves && shelf && !shelf->trimmed().isEmpty()) {
        auto* shelfLabel = new QLabel(
            binder.services().shelfName ? binder.services().shelfName(*shelf) : *shelf, _quantityRow);
        shelfLabel->setStyleSheet(QStringLiteral("color: #8A8F98;"));
        row->addWidget(shelfLabel);
    }
    root->addWidget(_quantityRow);

    if (options.keepTagShelves) {
        root->addWidget(new QLabel(QStringLiteral("库位"), this));
        auto* shelfInput = new QLineEdit(_tag->shelfId.value_or(QString()), this);
        connect(shelfInput, &QLineEdit::editingFinished, this, [c, index, shelfInput] {
            if (c)
                c->changeTagShelfId(index, shelfInput->text().trimmed());
        });
        root->addWidget(shelfInput);
    }

    if (showPrompt) {
        _quantityRow->setStyleSheet(
            QStringLiteral("#bizTagMobileQuantityRow { border: 1.2px solid #E07A10; background: #FFF8E1; "
                           "border-radius: 6px; }"));
        _cover = new QWidget(_quantityRow);
        _cover->setAttribute(Qt::WA_NoSystemBackground);
        _cover->installEventFilter(this);
        _quantityRow->installEventFilter(this);
        for (QWidget* child : _quantity->findChildren<QWidget*>())
            child->setFocusPolicy(Qt::NoFocus);
    }
}

bool BizTagBinderMobileTagItem::eventFilter(QObject* watched, QEvent* event) {
    if (_cover && watched == _quantityRow && event->type() == QEvent::Resize)
        _cover->setGeometry(_quantityRow->rect());
    if (_cover && watched == _cover.data() && event->type() == QEvent::MouseButtonPress) {
        acknowledgeReinput();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void BizTagBinderMobileTagItem::acknowledgeReinput() {
    if (!_cover)
        return;
    _cover->deleteLater();
    _cover = nullptr;
    _quantityRow->setStyleSheet(QString());
    for (QWidget* child : _quantity->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(child))
            child->setFocusPolicy(Qt::StrongFocus);
    if (auto* edit = _quantity->findChild<QLineEdit*>())
        edit->setFocus();
    const std::function<void()> told = _onAcknowledged;
    if (told)
        told();
    QPointer<BizTagBinderController> c(&_binder.controller());
    c->acknowledgeReinputPrompt(_tag);
}
