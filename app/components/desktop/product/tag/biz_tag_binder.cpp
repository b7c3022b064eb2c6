#include "components/desktop/product/tag/biz_tag_binder.h"

#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "model/biz/biz_tag_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QComboBox>
#include <QCoroFuture>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

const QColor bizTagBinderBlue(0x1F, 0x6F, 0xEB);
const QColor bizTagBinderGrey(0x8A, 0x8F, 0x98);
const QColor bizTagBinderRed(0xD9, 0x36, 0x2B);
const QColor bizTagBinderOrange(0xE0, 0x7A, 0x10);

QLabel* bizTagBinderIconLabel(TagIconGlyph glyph, const QColor& color, QWidget* parent, int size = 16) {
    auto* label = new QLabel(parent);
    label->setPixmap(tagIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QToolButton* bizTagBinderToolButton(TagIconGlyph glyph, const QString& tooltip, QWidget* parent,
                                    const QColor& color = bizTagBinderGrey) {
    auto* button = new QToolButton(parent);
    button->setIcon(tagIcon(glyph, color));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

void bizTagBinderClearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            bizTagBinderClearLayout(inner);
        delete item;
    }
}

}  // namespace

// ---- BizTagBinder ----

BizTagBinder::BizTagBinder(BizTagBinderServices services, BizTagBinderOptions options,
                           BizTagBinderController* controller, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _options(std::move(options)) {
    _state = new WorkspaceControlState(this, [this] { concealWorkspaceControl(); });
    _runner = new BizTagDeferredRunner(this);
    takeController(controller);
    _expanded = BizTagBinderLogic::initiallyExpanded(_options);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _collapsedButton = new QPushButton(this);
    _collapsedButton->setIcon(tagIcon(TagIconGlyph::card, bizTagBinderBlue));
    _collapsedButton->setFlat(true);
    _collapsedButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; }"));
    connect(_collapsedButton, &QPushButton::clicked, this, [this] { setExpanded(true); });
    root->addWidget(_collapsedButton);

    _panel = new BizTagBinderPanel(*this, false, this);
    root->addWidget(_panel);

    _compactBox = new QFrame(this);
    _compactBox->setObjectName(QStringLiteral("bizTagCompactBox"));
    _compactBox->setMinimumHeight(32);
    auto* compact = new QHBoxLayout(_compactBox);
    compact->setContentsMargins(8, 2, 2, 2);
    compact->setSpacing(6);
    _compactIcon = new QLabel(_compactBox);
    _compactText = new QLabel(_compactBox);
    _compactTotal = new QLabel(_compactBox);
    _compactTotal->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    _compactBusy = new QLabel(QStringLiteral("…"), _compactBox);
    _detailsButton = bizTagBinderToolButton(TagIconGlyph::details, QStringLiteral("标签详情"), _compactBox);
    connect(_detailsButton, &QToolButton::clicked, this, [this] { showDetailFlyout(); });
    compact->addWidget(_compactIcon);
    compact->addWidget(_compactText);
    compact->addWidget(_compactTotal, 1);
    compact->addWidget(_compactBusy);
    compact->addWidget(_detailsButton);
    root->addWidget(_compactBox);
    root->addStretch(1);

    configureController();
    applyInitialSplitIfNeeded();
    loadValidNodeTaskIds();
    syncGlobalCardScanConsumer();
    redraw();
}

BizTagBinder::~BizTagBinder() {
    concealWorkspaceControl();
    if (_registration)
        _registration->dispose();
    if (_controller)
        disconnect(_controllerConnection);
    if (_ownedController)
        _ownedController->dispose();
}

void BizTagBinder::takeController(BizTagBinderController* controller) {
    if (_controller && controller == _controller.data() && (controller || _ownedController))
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
    _controllerConnection =
        connect(controller, &BizTagBinderController::changed, this, [this] { handleControllerChanged(); });
}

void BizTagBinder::setOptions(BizTagBinderOptions options, BizTagBinderController* controller) {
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

void BizTagBinder::configureController() {
    BizTagBinderConfig config = BizTagBinderLogic::config(_options, _services.quantityNormalizer);
    QPointer<BizTagBinder> self(this);
    // The form hears of every change after the controller's call, with its own copy.
    config.onChanged = [self](const BizTagList& tags) {
        if (!self)
            return;
        BizTagList copy = tags;
        self->runAfterFrame([self, copy = std::move(copy)] {
            if (self && self->_options.onChanged)
                self->_options.onChanged(copy);
        });
    };
    if (_options.onTagAppended) {
        config.onTagAppended = [self, callback = _options.onTagAppended](const BizTagRef& tag,
                                                                         const BizTagList& tags) {
            if (self)
                self->runAfterFrame([callback, tag, copy = BizTagList(tags)] { callback(tag, copy); });
        };
    }
    if (_options.onSourceTagAppended) {
        config.onSourceTagAppended = [self, callback = _options.onSourceTagAppended](const BizTagRef& tag,
                                                                                     const BizTagList& tags) {
            if (self)
                self->runAfterFrame([callback, tag, copy = BizTagList(tags)] { callback(tag, copy); });
        };
    }
    if (!config.printTagsHandler && _services.printTags) {
        config.printTagsHandler = [self, print = _services.printTags](BizTagList tags) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            QCoro::Task<bool> job = print(std::move(tags), self.data());
            co_return co_await std::move(job);
        };
    }
    _controller->configure(config);
}

void BizTagBinder::applyInitialSplitIfNeeded() {
    if (_initialSplitApplied)
        return;
    _initialSplitApplied = true;
    if (_options.splitEnabled && _options.startInSplit)
        _controller->startSplit();
}

void BizTagBinder::loadValidNodeTaskIds() {
    if (!_options.validateNodeTasks || !_options.nodeId || _options.nodeId->isEmpty() ||
        _options.nodeId == _requestedNodeId || !_services.loadNodeTasks)
        return;
    _requestedNodeId = _options.nodeId;
    QFuture<std::optional<JsonArray>> load = _services.loadNodeTasks(*_options.nodeId);
    startDetached(awaitNodeTasks(QPointer<BizTagBinder>(this), *_options.nodeId, std::move(load)));
}

QCoro::Task<> BizTagBinder::awaitNodeTasks(QPointer<BizTagBinder> self, QString nodeId,
                                           QFuture<std::optional<JsonArray>> load) {
    auto waiting = BizTagBinderLogic::awaitValidTaskIds(std::move(load));
    std::optional<QSet<QString>> ids = co_await std::move(waiting);
    // A refused load or no list at all leaves the ids known before in force.
    if (ids && self && self->_options.nodeId == nodeId)
        self->_controller->setValidNodeTaskIds(std::move(ids));
}

bool BizTagBinder::interactive() const {
    return _state->controlInteractive();
}

std::function<bool()> BizTagBinder::captureTagRequest() {
    QPointer<BizTagBinder> self(this);
    return BizTagBinderLogic::capture(
        _state->captureControlRequest(),
        [self]() -> const BizTagBinderController* { return self ? self->_controller.data() : nullptr; },
        [self] { return self ? BizTagBinderTarget::of(self->_options) : BizTagBinderTarget{}; });
}

void BizTagBinder::syncGlobalCardScanConsumer() {
    BizTagCardScanBLoC* hub = _services.scanHub;
    if (!_options.listenGlobalCardScan || !hub) {
        if (_registration)
            _registration->dispose();
        _registration.reset();
        _registeredHub = hub;
        return;
    }
    const WorkspaceControlSourcePtr& source = _state->controlSource();
    const void* owner = source ? static_cast<const void*>(source->owner()) : nullptr;
    const void* dialog = source ? static_cast<const void*>(source->dialog()) : nullptr;
    if (_registration && hub == _registeredHub && owner == _registeredOwner && dialog == _registeredDialog)
        return;
    if (_registration)
        _registration->dispose();
    _registeredHub = hub;
    _registeredOwner = owner;
    _registeredDialog = dialog;
    QPointer<BizTagBinder> self(this);
    _registration = hub->registerConsumer(
        QStringLiteral("biz_tag_binder"),
        [self](BizTagCardScanEvent event) { return consumeScan(self, std::move(event)); }, scanPriority,
        [self, owner, dialog] {
            if (!self || !self->interactive())
                return false;
            const WorkspaceControlSourcePtr& now = self->_state->controlSource();
            return (now ? static_cast<const void*>(now->owner()) : nullptr) == owner &&
                   (now ? static_cast<const void*>(now->dialog()) : nullptr) == dialog;
        });
}

QCoro::Task<bool> BizTagBinder::consumeScan(QPointer<BizTagBinder> self, BizTagCardScanEvent event) {
    if (!self)
        co_return false;
    QCoro::Task<bool> handled = self->handleGlobalCardScan(std::move(event));
    co_return co_await std::move(handled);
}

QCoro::Task<bool> BizTagBinder::handleGlobalCardScan(BizTagCardScanEvent event) {
    if (!interactive())
        co_return false;
    if (_options.displayMode == BizTagBinderDisplayMode::full && !_expanded)
        setExpanded(true);
    QPointer<BizTagBinderController> controller = _controller;
    std::function<bool()> isCurrent = captureTagRequest();
    QCoro::Task<> bind = controller->bindScannedCard(event.cardNo, std::move(isCurrent));
    co_await std::move(bind);
    co_return true;
}

QCoro::Task<> BizTagBinder::createManualTag(QString text) {
    QPointer<BizTagBinder> self(this);
    QPointer<BizTagBinderController> controller = _controller;
    std::function<bool()> isCurrent = captureTagRequest();
    QCoro::Task<> bind = controller->bindManualCode(text, isCurrent);
    co_await std::move(bind);
    if (!self || !isCurrent())
        co_return;
    self->_panel->clearManualInput();
    self->_panel->focusManualInput();
    if (self->_flyoutPanel) {
        self->_flyoutPanel->clearManualInput();
        self->_flyoutPanel->focusManualInput();
    }
}

QCoro::Task<> BizTagBinder::createQrTags(QString countText) {
    QPointer<BizTagBinderController> controller = _controller;
    std::function<bool()> isCurrent = captureTagRequest();
    QCoro::Task<> create =
        controller->createQrTags(BizTagBinderLogic::qrCount(countText), std::move(isCurrent));
    co_await std::move(create);
}

QCoro::Task<> BizTagBinder::printTags(BizTagList tags) {
    QPointer<BizTagBinderController> controller = _controller;
    QCoro::Task<> print = controller->printTags(std::move(tags));
    co_await std::move(print);
}

void BizTagBinder::setExpanded(bool expanded) {
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    redraw();
}

void BizTagBinder::showDetailFlyout() {
    if (!interactive() || _flyout)
        return;
    auto* flyout = new QFrame(this, Qt::Popup);
    flyout->setAttribute(Qt::WA_DeleteOnClose);
    flyout->setObjectName(QStringLiteral("bizTagDetailFlyout"));
    flyout->setStyleSheet(
        QStringLiteral("#bizTagDetailFlyout { background: white; border: 1px solid #D0D4DA; }"));
    auto* layout = new QVBoxLayout(flyout);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea(flyout);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _flyoutPanel = new BizTagBinderPanel(*this, true);
    scroll->setWidget(_flyoutPanel);
    scroll->setMaximumSize(560, 520);
    layout->addWidget(scroll);
    _flyout = flyout;
    _flyoutPanel->redraw();
    const QSize hint = _flyoutPanel->sizeHint();
    scroll->setMinimumSize(qMin(560, hint.width() + 4), qMin(520, hint.height() + 4));
    flyout->move(_detailsButton->mapToGlobal(QPoint(0, _detailsButton->height())));
    flyout->show();
}

void BizTagBinder::concealWorkspaceControl() {
    if (_flyout)
        _flyout->close();
    for (BizTagBinderPanel* panel : {_panel, _flyoutPanel.data()})
        if (panel && panel->manualInput() && panel->manualInput()->hasFocus())
            panel->manualInput()->clearFocus();
}

void BizTagBinder::mousePressEvent(QMouseEvent* event) {
    if (_options.displayMode == BizTagBinderDisplayMode::compact && _options.onTap &&
        _compactBox->geometry().contains(event->pos())) {
        const std::function<void()> onTap = _options.onTap;
        onTap();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool BizTagBinder::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The workspace control has rebound its source by now; follow it with the reader.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        syncGlobalCardScanConsumer();
    return handled;
}

void BizTagBinder::handleControllerChanged() {
    QPointer<BizTagBinder> self(this);
    _runner->run(
        [self] {
            if (self)
                self->redraw();
        },
        true, [self] { return self && !self->isHidden(); });
}

void BizTagBinder::runAfterFrame(std::function<void()> action, bool coalesce) {
    std::function<bool()> isCurrent;
    if (!coalesce && _state->controlSource()) {
        isCurrent = _state->captureControlRequest();
        if (!isCurrent())
            return;
    }
    _runner->run(std::move(action), coalesce, std::move(isCurrent));
}

void BizTagBinder::redraw() {
    const bool compact = _options.displayMode == BizTagBinderDisplayMode::compact;
    const BizTagList tags = _controller->tags();
    const int count = static_cast<int>(tags.size());
    _collapsedButton->setVisible(!compact && !_expanded);
    _collapsedButton->setText(BizTagBinderLogic::collapsedText(count));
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
            QStringLiteral("#bizTagCompactBox { %1 border-radius: 4px; }").arg(border));
        const TagIconGlyph glyph = overflow ? TagIconGlyph::warning : TagIconGlyph::card;
        const QColor color = overflow            ? bizTagBinderRed
                             : _options.selected ? bizTagBinderBlue
                                                 : bizTagBinderGrey;
        _compactIcon->setPixmap(tagIcon(glyph, color).pixmap(16, 16));
        _compactText->setText(BizTagBinderLogic::compactCountText(count));
        _compactText->setStyleSheet(count == 0          ? QStringLiteral("color: #8A8F98;")
                                    : _options.selected ? QStringLiteral("font-weight: bold; color: #1F6FEB;")
                                                        : QStringLiteral("font-weight: bold;"));
        _compactTotal->setText(count == 0 ? QString() : _controller->totalTagNumber().toString());
        _compactBusy->setVisible(_controller->isBinding());
    }
    if (_flyoutPanel)
        _flyoutPanel->redraw();
}

// ---- BizTagBinderPanel ----

BizTagBinderPanel::BizTagBinderPanel(BizTagBinder& binder, bool inFlyout, QWidget* parent)
    : QWidget(parent), _binder(binder), _inFlyout(inFlyout) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, inFlyout ? 0 : 6, 0, inFlyout ? 0 : 6);
    root->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(bizTagBinderIconLabel(TagIconGlyph::card, bizTagBinderBlue, this));
    _title = new QLabel(this);
    _title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    header->addWidget(_title);
    auto* caption = new QLabel(QStringLiteral("刷卡自动绑定"), this);
    caption->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    header->addWidget(caption);
    header->addStretch(1);
    _templateButton =
        bizTagBinderToolButton(TagIconGlyph::dispatch, QStringLiteral("编辑标签打印模板"), this);
    _printerButton = bizTagBinderToolButton(TagIconGlyph::print, QStringLiteral("选择标签打印机"), this);
    _collapse = bizTagBinderToolButton(TagIconGlyph::collapse, QStringLiteral("收起"), this);
    connect(_templateButton, &QToolButton::clicked, this, [this] {
        if (_binder.services().editTemplate)
            _binder.services().editTemplate(this);
    });
    connect(_printerButton, &QToolButton::clicked, this, [this] {
        if (_binder.services().selectPrinter)
            _binder.services().selectPrinter(this);
    });
    connect(_collapse, &QToolButton::clicked, this, [this] { _binder.setExpanded(false); });
    header->addWidget(_templateButton);
    header->addWidget(_printerButton);
    header->addWidget(_collapse);
    root->addLayout(header);

    _overflow = new QLabel(QStringLiteral("标签数量合计超过总数，请调整后再保存。"), this);
    _overflow->setStyleSheet(QStringLiteral("color: #D9362B;"));
    root->addWidget(_overflow);

    _splitCard = new QFrame(this);
    _splitCard->setObjectName(QStringLiteral("bizTagSplitCard"));
    new QVBoxLayout(_splitCard);
    root->addWidget(_splitCard);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    _manualButton = new QPushButton(QStringLiteral("手动输入"), this);
    connect(_manualButton, &QPushButton::clicked, this, [this] { toggleManualInput(); });
    _splitButton = new QPushButton(this);
    connect(_splitButton, &QPushButton::clicked, this, [this] {
        BizTagBinderController& controller = _binder.controller();
        if (controller.isSplitting())
            controller.cancelSplit();
        else
            controller.startSplit();
    });
    _qrCount = new QLineEdit(QStringLiteral("1"), this);
    _qrCount->setPlaceholderText(QStringLiteral("张数"));
    _qrCount->setFixedWidth(48);
    _qrButton = new QPushButton(QStringLiteral("新增QR"), this);
    connect(_qrButton, &QPushButton::clicked, this,
            [this] { startDetached(_binder.createQrTags(_qrCount->text())); });
    _printButton = new QPushButton(QStringLiteral("打印QR"), this);
    connect(_printButton, &QPushButton::clicked, this, [this] {
        BizTagList printable;
        for (const BizTagRef& tag : _binder.controller().tags())
            if (BizTagBinderController::canPrintTag(*tag))
                printable.push_back(tag);
        startDetached(_binder.printTags(std::move(printable)));
    });
    _recalcButton = new QPushButton(QStringLiteral("重算"), this);
    connect(_recalcButton, &QPushButton::clicked, this,
            [this] { _binder.controller().splitByFirstNumber(); });
    for (QWidget* w : std::initializer_list<QWidget*>{_manualButton, _splitButton, _qrCount, _qrButton,
                                                      _printButton, _recalcButton})
        buttons->addWidget(w);
    buttons->addStretch(1);
    root->addLayout(buttons);

    _manualRow = new QWidget(this);
    auto* manual = new QHBoxLayout(_manualRow);
    manual->setContentsMargins(0, 0, 0, 0);
    _manualInput = new QLineEdit(_manualRow);
    _manualInput->setPlaceholderText(QStringLiteral("卡号 / QR编号"));
    _manualAdd = new QPushButton(QStringLiteral("添加"), _manualRow);
    connect(_manualInput, &QLineEdit::returnPressed, this,
            [this] { startDetached(_binder.createManualTag(_manualInput->text())); });
    connect(_manualAdd, &QPushButton::clicked, this,
            [this] { startDetached(_binder.createManualTag(_manualInput->text())); });
    manual->addWidget(_manualInput, 1);
    manual->addWidget(_manualAdd);
    _manualRow->setVisible(false);
    root->addWidget(_manualRow);

    _itemsBox = new QWidget(this);
    auto* items = new QGridLayout(_itemsBox);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(6);
    root->addWidget(_itemsBox);
}

void BizTagBinderPanel::toggleManualInput() {
    _manualShown = !_manualShown;
    _manualRow->setVisible(_manualShown);
    if (_manualShown) {
        QPointer<BizTagBinderPanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->focusManualInput();
        });
    } else {
        _manualInput->clear();
    }
}

void BizTagBinderPanel::focusManualInput() {
    if (_manualShown && _binder.interactive())
        _manualInput->setFocus();
}

void BizTagBinderPanel::clearManualInput() {
    _manualInput->clear();
}

void BizTagBinderPanel::redraw() {
    const BizTagBinderOptions& options = _binder.options();
    const BizTagBinderController& controller = _binder.controller();
    const BizTagBinderButtons b = BizTagBinderLogic::buttons(options, controller);
    _title->setText(QStringLiteral("标签 %1").arg(controller.tags().size()));
    const bool tools = options.printEnabled && _binder.services().hasResource &&
                       _binder.services().hasResource(QStringLiteral("application_s"));
    _templateButton->setVisible(tools);
    _printerButton->setVisible(tools);
    _collapse->setVisible(!_inFlyout && options.collapsible);
    _overflow->setVisible(controller.hasOverflow());
    _splitButton->setVisible(b.split);
    _splitButton->setText(b.splitCancels ? QStringLiteral("取消拆分") : QStringLiteral("拆分"));
    _splitButton->setEnabled(b.splitEnabled);
    _qrCount->setVisible(b.qrCreate);
    _qrButton->setVisible(b.qrCreate);
    _qrButton->setEnabled(!controller.isBinding());
    _qrButton->setText(controller.isBinding() ? QStringLiteral("新增QR …") : QStringLiteral("新增QR"));
    _printButton->setVisible(b.print);
    _printButton->setEnabled(!controller.isPrinting());
    _printButton->setText(controller.isPrinting() ? QStringLiteral("打印QR …") : QStringLiteral("打印QR"));
    _recalcButton->setVisible(b.recalculate);
    _manualAdd->setEnabled(!controller.isBinding());
    rebuildSplitCard();
    const QString signature = itemsSignature();
    if (signature != _itemsSignature) {
        _itemsSignature = signature;
        rebuildItems();
    }
}

void BizTagBinderPanel::rebuildSplitCard() {
    QLayout* layout = _splitCard->layout();
    bizTagBinderClearLayout(layout);
    const BizTagBinderController& controller = _binder.controller();
    const BizTagRef source = controller.splitSourceTag();
    _splitCard->setVisible(controller.isSplitting() && source);
    if (!controller.isSplitting() || !source)
        return;
    _splitCard->setStyleSheet(QStringLiteral(
        "#bizTagSplitCard { border: 1px solid #D0D4DA; border-radius: 4px; background: #F6F7F9; }"));
    auto* effect = new QGraphicsOpacityEffect(_splitCard);
    effect->setOpacity(0.68);
    _splitCard->setGraphicsEffect(effect);

    auto* top = new QHBoxLayout;
    top->addWidget(bizTagBinderIconLabel(TagIconGlyph::card, bizTagBinderGrey, _splitCard));
    top->addWidget(
        new QLabel(QStringLiteral("来源标签 · ") + BizTagBinderLogic::tagLabel(*source), _splitCard));
    top->addStretch(1);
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
                button->setCheckable(true);
                button->setChecked(chosen == index);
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
    const QString line = BizTagBinderLogic::splitAmountsLine(source->number, remaining, excess,
                                                             controller.splitSourceExcessNumber(), false);
    auto* amounts = new QLabel(line, _splitCard);
    amounts->setObjectName(QStringLiteral("bizTagSplitAmounts"));
    amounts->setStyleSheet(excess ? QStringLiteral("color: #C25E00;") : QStringLiteral("color: #8A8F98;"));
    layout->addWidget(amounts);
}

QString BizTagBinderPanel::itemsSignature() const {
    const BizTagBinderController& controller = _binder.controller();
    const BizTagBinderOptions& options = _binder.options();
    QStringList parts;
    parts << (options.quantityLocked ? QStringLiteral("L") : QStringLiteral("-"))
          << (options.keepTagShelves ? QStringLiteral("K") : QStringLiteral("-"))
          << (options.printEnabled ? QStringLiteral("P") : QStringLiteral("-"))
          << options.unitId.value_or(QString());
    for (const BizTagRef& tag : controller.tags()) {
        const QString key = BizTagBinderController::tagKey(tag);
        const auto warning = controller.overwriteWarnings().constFind(key);
        parts << key << BizTagBinderLogic::tagLabel(*tag) << BizTagBinderLogic::numberText(tag->number)
              << tag->unitId.value_or(QString()) << controller.displayShelfIdFor(tag).value_or(QString())
              << (warning != controller.overwriteWarnings().constEnd() ? warning->message() : QString())
              << (controller.isWaitingForReinput(tag) ? QStringLiteral("W") : QStringLiteral("-"))
              << (controller.printedTagKeys().contains(key) ? QStringLiteral("p") : QStringLiteral("-"))
              << QString::number(quintptr(tag.get()));
    }
    return parts.join(QChar(0x1F));
}

void BizTagBinderPanel::rebuildItems() {
    // Keep the focus in the quantity being typed when its entry is drawn again.
    int focusedIndex = -1;
    std::map<QString, double> fading;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_items[i]->quantityInput() &&
            _items[i]->quantityInput()->isAncestorOf(QApplication::focusWidget()))
            focusedIndex = static_cast<int>(i);
        if (_items[i]->frameFading())
            fading[_items[i]->tagKey()] = _items[i]->frameProgress();
    }
    auto* grid = static_cast<QGridLayout*>(_itemsBox->layout());
    bizTagBinderClearLayout(grid);
    _items.clear();
    const int count = static_cast<int>(_binder.controller().tags().size());
    const int columns = _inFlyout ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        auto* item = new BizTagBinderTagItem(_binder, i, _itemsBox);
        const auto fade = fading.find(item->tagKey());
        if (fade != fading.end() && !item->waitingForReinput())
            item->fadeOutFrame(fade->second);
        grid->addWidget(item, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
        _items.push_back(item);
    }
    grid->setColumnStretch(columns, 1);
    _itemsBox->setVisible(count > 0);
    if (focusedIndex >= 0 && focusedIndex < count && _items[focusedIndex]->quantityInput()) {
        if (auto* edit = _items[focusedIndex]->quantityInput()->findChild<QLineEdit*>()) {
            edit->setFocus();
            edit->end(false);
        }
    }
}

// ---- BizTagBinderTagItem ----

BizTagBinderTagItem::BizTagBinderTagItem(BizTagBinder& binder, int index, QWidget* parent)
    : QFrame(parent), _binder(binder), _tag(binder.controller().tags().at(static_cast<std::size_t>(index))) {
    const BizTagBinderController& controller = binder.controller();
    const BizTagBinderOptions& options = binder.options();
    const QString key = BizTagBinderController::tagKey(_tag);
    _key = key;
    const auto warningAt = controller.overwriteWarnings().constFind(key);
    const std::optional<BizTagOverwriteWarning> warning =
        warningAt != controller.overwriteWarnings().constEnd() ? std::optional(*warningAt) : std::nullopt;
    const bool waiting = controller.isWaitingForReinput(_tag);
    const bool locked = options.quantityLocked || controller.isTaskIntent();
    const std::optional<QString> shelf = controller.displayShelfIdFor(_tag);

    setObjectName(QStringLiteral("bizTagItem"));
    setStyleSheet(
        QStringLiteral("#bizTagItem { border: 1px solid #D0D4DA; border-radius: 4px; background: white; }"));
    setFixedWidth(options.keepTagShelves || (shelf && !shelf->trimmed().isEmpty()) ? 300 : 240);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 6, 8);
    root->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    const bool nfc = BizTagTypes::fromValue(_tag->tagType) != BizTagType::qr;
    top->addWidget(bizTagBinderIconLabel(nfc ? TagIconGlyph::nfc : TagIconGlyph::qr, bizTagBinderBlue, this));
    _name = new QLabel(this);
    _name->setText(_name->fontMetrics().elidedText(BizTagBinderLogic::tagLabel(*_tag), Qt::ElideRight, 120));
    _name->setToolTip(BizTagBinderLogic::tagLabel(*_tag));
    top->addWidget(_name, 1);
    if (warning) {
        _warning = bizTagBinderIconLabel(TagIconGlyph::warning, bizTagBinderOrange, this);
        _warning->setToolTip(warning->message());
        top->addWidget(_warning);
    }
    if (controller.printedTagKeys().contains(key)) {
        _printed = new QLabel(QStringLiteral("已打印"), this);
        _printed->setStyleSheet(QStringLiteral("color: #1E9E4A;"));
        top->addWidget(_printed);
    }
    if (options.printEnabled && BizTagBinderController::canPrintTag(*_tag)) {
        _print = bizTagBinderToolButton(TagIconGlyph::print, QStringLiteral("打印二维码标签"), this);
        connect(_print, &QToolButton::clicked, this,
                [this] { startDetached(_binder.printTags(BizTagList{_tag})); });
        top->addWidget(_print);
    }
    _remove = bizTagBinderToolButton(TagIconGlyph::close, QStringLiteral("删除标签"), this);
    connect(_remove, &QToolButton::clicked, this, [this, index] { _binder.controller().removeTag(index); });
    top->addWidget(_remove);
    root->addLayout(top);

    _quantityRow = new QFrame(this);
    _quantityRow->setObjectName(QStringLiteral("bizTagQuantityRow"));
    auto* row = new QHBoxLayout(_quantityRow);
    row->setContentsMargins(2, 2, 2, 2);
    const std::optional<QString> unitId = _tag->unitId ? _tag->unitId : options.unitId;
    QPointer<BizTagBinderController> c(&binder.controller());
    QString placeholder;
    if (waiting && warning && warning->clearedNumber)
        placeholder = QStringLiteral("原 ") + warning->clearedNumber->toString();
    if (binder.services().quantityInput) {
        BizTagQuantityInputSetup setup;
        setup.amount = _tag->number;
        setup.unitId = unitId;
        setup.chainUnitId = options.unitId ? options.unitId : _tag->unitId;
        setup.readOnly = locked;
        setup.placeholder = placeholder;
        // The input also reports what it was given (its default unit): only changes reach
        // the controller, so drawing an entry never notifies it.
        setup.onChanged = [c, tag = _tag, index](const std::optional<Decimal>& value,
                                                 const std::optional<QString>& unit) {
            if (c && (value != tag->number || unit != tag->unitId))
                c->changeTagNumberAndUnit(index, value, unit);
        };
        _quantityInput = binder.services().quantityInput(std::move(setup), _quantityRow);
        _quantity = _quantityInput->findChild<DecimalBox*>();
        row->addWidget(_quantityInput, 1);
    } else {
        DecimalBoxConfig config;
        config.value = _tag->number;
        config.readOnly = locked;
        config.min = Decimal(0);
        config.placeholder = placeholder;
        config.onChanged = [c, index, unitId](const std::optional<Decimal>& value) {
            if (c)
                c->changeTagNumberAndUnit(index, value, unitId);
        };
        _quantity = new DecimalBox(std::move(config), _quantityRow);
        _quantityInput = _quantity;
        row->addWidget(_quantity, 1);
        const QString unitName =
            binder.services().unitName ? binder.services().unitName(unitId) : unitId.value_or(QString());
        row->addWidget(new QLabel(unitName, _quantityRow));
    }
    if (!options.keepTagShelves && shelf && !shelf->trimmed().isEmpty()) {
        const QString shelfName = binder.services().shelfName ? binder.services().shelfName(*shelf) : *shelf;
        auto* shelfLabel = new QLabel(shelfName, _quantityRow);
        shelfLabel->setObjectName(QStringLiteral("bizTagShelfName"));
        shelfLabel->setStyleSheet(QStringLiteral("color: #8A8F98;"));
        row->addWidget(shelfLabel);
    }
    root->addWidget(_quantityRow);

    if (options.keepTagShelves) {
        auto* shelfRow = new QHBoxLayout;
        shelfRow->addWidget(new QLabel(QStringLiteral("库位"), this));
        auto pick = [c, index](const std::optional<QString>& shelfId) {
            if (!c)
                return;
            c->changeTagShelfId(index, shelfId.value_or(QString()).trimmed());
        };
        if (binder.services().shelfPicker) {
            BizTagShelfPickerSetup setup;
            setup.shelfId = _tag->shelfId;
            setup.areaId = options.shelfAreaId;
            setup.enabled = !locked;
            setup.onChanged = pick;
            _shelfPicker = binder.services().shelfPicker(std::move(setup), this);
        } else {
            auto* shelfInput = new QLineEdit(_tag->shelfId.value_or(QString()), this);
            shelfInput->setReadOnly(locked);
            connect(shelfInput, &QLineEdit::editingFinished, this,
                    [pick, shelfInput] { pick(shelfInput->text()); });
            _shelfPicker = shelfInput;
        }
        _shelfPicker->setObjectName(QStringLiteral("bizTagShelfPicker"));
        shelfRow->addWidget(_shelfPicker, 1);
        root->addLayout(shelfRow);
    }

    if (waiting) {
        paintFrame(0);
        // Nothing can be typed until the user has seen the prompt and tapped it.
        _cover = new QWidget(_quantityRow);
        _cover->setObjectName(QStringLiteral("bizTagReinputCover"));
        _cover->setAttribute(Qt::WA_NoSystemBackground);
        _cover->setCursor(Qt::PointingHandCursor);
        _cover->installEventFilter(this);
        _quantityRow->installEventFilter(this);
        _quantityInput->setFocusPolicy(Qt::NoFocus);
        for (QWidget* child : _quantityInput->findChildren<QWidget*>())
            child->setFocusPolicy(Qt::NoFocus);
    }
}

bool BizTagBinderTagItem::eventFilter(QObject* watched, QEvent* event) {
    if (_cover && watched == _quantityRow && event->type() == QEvent::Resize)
        _cover->setGeometry(_quantityRow->rect());
    if (_cover && watched == _cover.data() && event->type() == QEvent::MouseButtonPress) {
        acknowledgeReinput();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void BizTagBinderTagItem::acknowledgeReinput() {
    if (!_cover)
        return;
    _cover->deleteLater();
    _cover = nullptr;
    fadeOutFrame(0);
    _quantityInput->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* child : _quantityInput->findChildren<QWidget*>())
        child->setFocusPolicy(qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child)
                                  ? Qt::StrongFocus
                                  : Qt::NoFocus);
    if (auto* edit = _quantityInput->findChild<QLineEdit*>())
        edit->setFocus();
    QPointer<BizTagBinderController> c(&_binder.controller());
    c->acknowledgeReinputPrompt(_tag);
}

void BizTagBinderTagItem::fadeOutFrame(double progress) {
    if (!_frameAnimation) {
        _frameAnimation = new QVariantAnimation(this);
        _frameAnimation->setDuration(frameAnimationMs);
        _frameAnimation->setEndValue(1.0);
        connect(_frameAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { paintFrame(value.toDouble()); });
    }
    _frameAnimation->stop();
    _frameAnimation->setStartValue(std::clamp(progress, 0.0, 1.0));
    _frameAnimation->setDuration(std::max(1, int(frameAnimationMs * (1 - std::clamp(progress, 0.0, 1.0)))));
    paintFrame(progress);
    _frameAnimation->start();
}

bool BizTagBinderTagItem::frameFading() const {
    return _frameAnimation && _frameAnimation->state() == QAbstractAnimation::Running;
}

// 0: the orange frame on light yellow of a tag waiting for its quantity; 1: no frame.
void BizTagBinderTagItem::paintFrame(double progress) {
    _frameProgress = progress;
    if (progress >= 1) {
        _quantityRow->setStyleSheet(QString());
        return;
    }
    const int alpha = int(std::lround(255 * (1 - progress)));
    _quantityRow->setStyleSheet(
        QStringLiteral("#bizTagQuantityRow { border: 1.2px solid rgba(224, 122, 16, %1); "
                       "background: rgba(255, 248, 225, %1); border-radius: 3px; }")
            .arg(alpha));
}
