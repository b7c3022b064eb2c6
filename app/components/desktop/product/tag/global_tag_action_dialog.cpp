#include "components/desktop/product/tag/global_tag_action_dialog.h"

#include "components/common/tag/biz_tag_status_presentation.h"
#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "components/desktop/common/pdf_preview_page.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "components/desktop/product/tag/global_tag_process_preview.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "components/desktop/product/tag/tag_screen_parts.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "dao/app_dio.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/stock_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/theme_provider.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace {

bool globalTagDialogBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

// The node strip scrolls sideways with the wheel and keeps the wheel from the column.
class GlobalTagNodeStripArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        QScrollBar* bar = horizontalScrollBar();
        if (delta == 0 || !bar) {
            event->ignore();
            return;
        }
        const int next = std::clamp(bar->value() - delta, bar->minimum(), bar->maximum());
        if (next != bar->value())
            bar->setValue(next);
        event->accept();
    }
};

// The embedded form's own navigator: a form completes by popping the route that hosts it,
// which here must end the tag dialog, not a route of the app behind it.
class GlobalTagFormHost : public Navigator {
public:
    using Navigator::Navigator;

    QSize sizeHint() const override {
        NavigatorRoute* top = topRoute();
        return top && top->widget() ? top->widget()->sizeHint() : Navigator::sizeHint();
    }
    QSize minimumSizeHint() const override {
        NavigatorRoute* top = topRoute();
        return top && top->widget() ? top->widget()->minimumSizeHint() : Navigator::minimumSizeHint();
    }

    // Told when the form's size needs change after it was placed (a form widens once its
    // record is read).
    std::function<void()> onFormResized;

protected:
    bool event(QEvent* event) override {
        const bool handled = Navigator::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            NavigatorRoute* top = topRoute();
            if (QWidget* form = top ? top->widget() : nullptr) {
                // The navigator only fits its page on its own resize.
                form->setGeometry(rect());
                const int wanted = form->sizeHint().height();
                if (wanted > 0 && wanted != minimumHeight()) {
                    setMinimumHeight(wanted);
                    if (onFormResized)
                        onFormResized();
                }
            }
        }
        return handled;
    }
};

// The form's route: tells the dialog how the form completed.
class GlobalTagFormRoute : public PageRoute {
public:
    GlobalTagFormRoute(QWidget* form, std::function<void(const QVariant&)> completed)
        : PageRoute(QStringLiteral("globalTagActionForm"), [form](QWidget*) -> QWidget* { return form; }),
          _completed(std::move(completed)) {}

protected:
    void didComplete(const QVariant& result) override {
        if (_completed)
            _completed(result);
    }

private:
    std::function<void(const QVariant&)> _completed;
};

QPushButton* globalTagDialogTextButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #3780F4; padding: 2px 6px; border: none; }"
                       "QPushButton:hover { background: #EAF2FE; }"));
    return button;
}

TagIconGlyph globalTagDialogActionGlyph(const QString& action) {
    if (action == QStringLiteral("DISPATCH"))
        return TagIconGlyph::dispatch;
    if (action == QStringLiteral("UPDATE_TASK"))
        return TagIconGlyph::updateTask;
    if (action == QStringLiteral("REPORT"))
        return TagIconGlyph::report;
    return TagIconGlyph::stockOut;
}

// The server's message, else ours (kept out of the coroutine: g++ 12 miscompiles a string
// literal in a conditional there).
QString globalTagDialogShelfMessage(const CommonMessage& reply) {
    if (!reply.message.isEmpty())
        return reply.message;
    return QStringLiteral("标签库位已更新");
}

}  // namespace

GlobalTagActionDialog::Services GlobalTagActionDialog::Services::fromApp(QWidget* context) {
    Services services;
    auto dao = std::make_shared<const BizTagDao>(AppDio::instance());
    services.loadStockPath = [dao](QString itemId, QString nodeId) {
        return dao->loadStockPath(std::move(itemId), std::move(nodeId));
    };
    services.resetTag = [dao](QWidget* context, QString tagId) -> QCoro::Task<bool> {
        ConfirmPostAction post = [dao, tagId]() { return dao->resetTag(tagId); };
        const auto reply = co_await showAdaptiveConfirmPostDialog(
            context, std::move(post), QStringLiteral("重置标签卡"), [](QWidget* parent) -> QWidget* {
                auto* text =
                    new QLabel(QStringLiteral("重置后将清空标签卡关联的业务信息，确定继续吗？"), parent);
                text->setWordWrap(true);
                return text;
            });
        co_return reply && reply->success;
    };
    services.chooseShelf = showDesktopChangeShelfDialog;
    services.updateShelf = [dao](QStringList shelfIds, QStringList tagIds) {
        return dao->updateShelfTags(std::move(shelfIds), std::move(tagIds));
    };
    BizTagCardScanBLoC* hub = nullptr;
    try {
        hub = &BlocProvider::of(context).bizTagCardScanBLoC();
    } catch (const StateError&) {
    }
    services.replaceTag = [dao, hub](QWidget* context, BizTagVo tag) {
        return showDesktopBizTagReplacementDialog(context, std::move(tag),
                                                  BizTagReplacementController::Operations::fromDao(dao), hub);
    };
    QPointer<QWidget> guard(context);
    services.shelfWarehouse = [guard](const QString& shelfId) -> std::optional<QString> {
        try {
            const LocalBLoC* shelves = BlocProvider::of(guard).local(QStringLiteral("shelf"));
            if (!shelves)
                return std::nullopt;
            for (const BasicLocalVoPtr& record : shelves->valuesEnabled()) {
                const auto* shelf = dynamic_cast<const ShelfVo*>(record.get());
                if (shelf && shelf->id == shelfId)
                    return shelf->warehsId;
            }
        } catch (const StateError&) {
        }
        return std::nullopt;
    };
    services.processTemplateCount = [guard]() -> int {
        try {
            const auto& templates = BlocProvider::of(guard).userDetailBLoC().value().printTemplateMap;
            if (!templates)
                return 0;
            for (const auto& [code, list] : *templates) {
                if (code == QStringLiteral("tag_node_process"))
                    return static_cast<int>(list.size());
            }
        } catch (const StateError&) {
        }
        return 0;
    };
    services.openProcessPreview = [guard](const BizTagVo& tag, const BizTagStockPath& path,
                                          const QString& fromId, const QString& toId) {
        try {
            const UserDetailVo& user = BlocProvider::of(guard).userDetailBLoC().value();
            PdfPreviewPage::open(
                guard, globalTagProcessPreviewConfig(tag, path, fromId, toId, user, AppClock::system()));
        } catch (const TarnoError& error) {
            InfoUtils::error(error.message());
        }
    };
    // The forms are screens of the router: each plugs in once its subsystem registers it;
    // until then the registry's placeholder stands in.
    services.buildForm = [](const BizTagActionOption& option, const BizTagVo& tag, bool split,
                            QWidget* parent) -> QWidget* {
        const auto request = GlobalTagActionFormRequest::forOption(option, tag, split);
        if (!request)
            return nullptr;
        return router().screens().build(request->routeContext(), parent);
    };
    services.readDefaultSplit = []() -> std::optional<bool> {
        return AppSp::hasPresf() ? AppSp::presf().getBool(QString::fromLatin1(splitPreferenceKey))
                                 : std::nullopt;
    };
    services.storeDefaultSplit = [](bool enabled) {
        if (AppSp::hasPresf())
            AppSp::presf().setBool(QString::fromLatin1(splitPreferenceKey), enabled);
    };
    return services;
}

GlobalTagActionDialog::GlobalTagActionDialog(BizTagVo tag, Services services, QWidget* parent)
    : QDialog(parent), _state(std::move(tag)), _services(std::move(services)) {
    setObjectName(QStringLiteral("globalTagActionDialog"));
    setWindowTitle(QStringLiteral("标签处理"));
    if (_services.readDefaultSplit)
        _state.setDefaultSplitEnabled(_services.readDefaultSplit().value_or(false));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    _pages = new QStackedWidget(this);
    layout->addWidget(_pages);

    _loadingView = new QWidget(_pages);
    auto* loadingLayout = new QVBoxLayout(_loadingView);
    auto* loadingText = new QLabel(QStringLiteral("加载中…"), _loadingView);
    loadingText->setObjectName(QStringLiteral("globalTagLoading"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    _pages->addWidget(_loadingView);

    _errorView = new QWidget(_pages);
    auto* errorLayout = new QVBoxLayout(_errorView);
    _errorText = new QLabel(_errorView);
    _errorText->setObjectName(QStringLiteral("globalTagLoadError"));
    _errorText->setWordWrap(true);
    auto* errorClose = new QPushButton(QStringLiteral("关闭"), _errorView);
    errorClose->setObjectName(QStringLiteral("globalTagErrorClose"));
    connect(errorClose, &QPushButton::clicked, this, [this] { closeWith(false); });
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(errorClose, 0, Qt::AlignRight);
    _pages->addWidget(_errorView);

    _scroll = new QScrollArea(_pages);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _pages->addWidget(_scroll);
    redraw();
}

GlobalTagActionDialog::~GlobalTagActionDialog() {
    // The form's navigator completes its routes as it goes; that must happen while this
    // dialog is still whole, not from inside the widget teardown.
    delete _form.data();
}

void GlobalTagActionDialog::closeWith(std::optional<bool> outcome) {
    _outcome = outcome;
    done(outcome == true ? QDialog::Accepted : QDialog::Rejected);
}

void GlobalTagActionDialog::reject() {
    // Escape and a click outside dismiss without an answer.
    _outcome.reset();
    QDialog::reject();
}

QCoro::Task<> GlobalTagActionDialog::start() {
    QPointer<GlobalTagActionDialog> self(this);
    const quint64 generation = ++_pathGeneration;
    _loading = true;
    _loadFailure.reset();
    scheduleRedraw();
    try {
        auto load = _services.loadStockPath;
        BizTagStockPath path = co_await loadGlobalTagStockPath(_state.readTag(), std::move(load));
        if (!self || generation != _pathGeneration)
            co_return;
        _state.setPath(std::move(path));
    } catch (...) {
        if (!self || generation != _pathGeneration)
            co_return;
        _loadFailure = QStringLiteral("Exception: ") + describeError(std::current_exception());
    }
    _loading = false;
    scheduleRedraw();
}

QString GlobalTagActionDialog::productName() const {
    const auto& id = _state.readTag().belongItemId;
    if (!id)
        return QStringLiteral("-");
    const QString name = tagScreenLocalName(this, QStringLiteral("item"), id);
    return name.isEmpty() ? *id : name;
}

QString GlobalTagActionDialog::quantityText() const {
    const BizTagVo& tag = _state.readTag();
    if (!tag.number)
        return QStringLiteral("-");
    if (!tag.unitId)
        return tag.number->toString();
    const QString unit = tagScreenLocalName(this, QStringLiteral("unit"), tag.unitId);
    return tag.number->toString() + unit;
}

std::optional<QString> GlobalTagActionDialog::managedAreaIdForTag(const BizTagVo& tag) const {
    if (!globalTagDialogBlank(tag.managedAreaId))
        return tag.managedAreaId->trimmed();
    if (!globalTagDialogBlank(tag.shelfId) && _services.shelfWarehouse)
        return _services.shelfWarehouse(*tag.shelfId);
    return std::nullopt;
}

void GlobalTagActionDialog::scheduleRedraw() {
    if (_redrawPending)
        return;
    _redrawPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _redrawPending = false;
            redraw();
        },
        Qt::QueuedConnection);
}

void GlobalTagActionDialog::redraw() {
    if (_loading) {
        _pages->setCurrentWidget(_loadingView);
        return;
    }
    if (_loadFailure) {
        _errorText->setText(*_loadFailure);
        _pages->setCurrentWidget(_errorView);
        return;
    }
    const BizTagActionPlan plan = _state.plan();
    // Keep the embedded form across redraws: only a new identity replaces it.
    if (_form)
        _form->setParent(nullptr);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("globalTagContent"));
    auto* column = new QVBoxLayout(content);
    if (_state.reloadFailed()) {
        auto* warning = new QLabel(QStringLiteral("当前卡信息重新读取失败，请关闭后重新打开。"), content);
        warning->setObjectName(QStringLiteral("globalTagReloadFailed"));
        warning->setStyleSheet(QStringLiteral("color: #D4380D;"));
        column->addWidget(warning);
    }
    column->addWidget(buildTagPanel(plan, content));
    _formHost = new QVBoxLayout();
    column->addLayout(_formHost);
    column->addStretch();
    _scroll->setWidget(content);  // deletes the previous content
    _content = content;
    placeForm();
    _pages->setCurrentWidget(_scroll);
    fitHeight();
}

void GlobalTagActionDialog::fitHeight() {
    // As tall as the content, at most the window less 80; computed from the hints, so it
    // holds before the dialog is first shown.
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int available = window ? window->height() : (screen() ? screen()->availableGeometry().height() : 720);
    const int cap = std::max(240, available - 80);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int contentWidth =
        width() - margins.left() - margins.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QLayout* column = _content->layout();
    const int contentHeight = column && column->hasHeightForWidth() ? column->totalHeightForWidth(contentWidth)
                                                                    : _content->sizeHint().height();
    const int target = std::clamp(contentHeight + margins.top() + margins.bottom() + 2, 240, cap);
    if (target == height())
        return;
    resize(width(), target);
    // Shown already (the content comes after the load): stay centred on the window.
    if (isVisible() && isWindow() && window) {
        QRect placed = frameGeometry();
        placed.moveCenter(window->frameGeometry().center());
        move(placed.topLeft());
    }
}

void GlobalTagActionDialog::placeForm() {
    const auto& action = _state.selectedAction();
    if (!action || action->action == QStringLiteral("SHIPPED")) {
        delete _form;
        _formIdentity.clear();
        return;
    }
    const BizTagVo& tag = _state.readTag();
    const QString identity = QStringLiteral("tag-action-form-") + action->action + u'-' +
                             tag.shelfId.value_or(QString()) + u'/' +
                             GlobalTagActionState::formIdentity(*action, tag, _state.defaultSplitEnabled());
    if (!_form || identity != _formIdentity) {
        delete _form;
        const auto placeholder = GlobalTagActionState::placeholderMessage(*action, tag);
        QWidget* form = nullptr;
        if (!placeholder && _services.buildForm) {
            auto* host = new GlobalTagFormHost(_content);
            host->setObjectName(QStringLiteral("globalTagFormHost"));
            QWidget* built = _services.buildForm(*action, tag, _state.defaultSplitEnabled(), host);
            if (built) {
                QPointer<GlobalTagActionDialog> self(this);
                QPointer<QWidget> hostRef(host);
                // A root under the form, so that the form's completion pops its own route.
                host->push(new PageRoute(QStringLiteral("globalTagFormRoot"), {}));
                host->push(new GlobalTagFormRoute(built, [self, hostRef](const QVariant& result) {
                    // After the pop is over; a form replaced by the dialog itself is ignored.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, hostRef, result] {
                            if (!self || !hostRef || self->_form != hostRef)
                                return;
                            self->closeWith(result.isValid() ? std::optional<bool>(result.toBool())
                                                             : std::nullopt);
                        },
                        Qt::QueuedConnection);
                }));
                host->setMinimumHeight(std::max(0, built->sizeHint().height()));
                host->onFormResized = [self] {
                    if (self)
                        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->fitHeight(); }, Qt::QueuedConnection);
                };
                form = host;
            } else {
                delete host;
            }
        }
        if (!form) {
            form = new QFrame(_content);
            form->setObjectName(QStringLiteral("globalTagFormPlaceholder"));
            form->setStyleSheet(
                QStringLiteral("#globalTagFormPlaceholder { background: #F5F6F8; border-radius: 6px; }"));
            auto* layout = new QVBoxLayout(form);
            auto* text = new QLabel(placeholder.value_or(QStringLiteral("当前处理方式暂未接入表单")), form);
            text->setObjectName(QStringLiteral("globalTagPlaceholderText"));
            auto* close = new QPushButton(QStringLiteral("关闭"), form);
            close->setObjectName(QStringLiteral("globalTagPlaceholderClose"));
            connect(close, &QPushButton::clicked, this, [this] { closeWith(false); });
            layout->addWidget(text);
            layout->addWidget(close, 0, Qt::AlignRight);
        }
        _form = form;
        _formIdentity = identity;
    }
    _form->setParent(_content);
    _formHost->addWidget(_form);
    _form->show();
}

QWidget* GlobalTagActionDialog::buildTagPanel(const BizTagActionPlan& plan, QWidget* parent) {
    const BizTagVo& tag = _state.readTag();
    const bool issued = BizTagStatusType::isOutStock(tag.tagStatusType);
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("globalTagResultPanel"));
    auto* layout = new QVBoxLayout(panel);
    auto* top = new QHBoxLayout();
    // The facts wrap onto further lines rather than squeezing the badge and names.
    auto* factsBox = new QWidget(panel);
    factsBox->setObjectName(QStringLiteral("globalTagFacts"));
    factsBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* facts = new MobileFlowLayout(factsBox, 14, 6);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->addWidget(new BizTagStatusBadge(tag.tagStatusType, 12, QMargins(6, 2, 6, 2), 4, panel));
    facts->addWidget(tagSummaryField(QStringLiteral("产品"), productName(), panel, true));
    facts->addWidget(tagSummaryField(
        QStringLiteral("批次"), tag.batchCode.value_or(tag.batchId.value_or(QStringLiteral("-"))), panel));
    facts->addWidget(tagSummaryField(QStringLiteral("数量"), quantityText(), panel, true));
    if (!globalTagDialogBlank(tag.shelfId)) {
        const QString shelf = tagScreenLocalName(this, QStringLiteral("shelf"), tag.shelfId);
        facts->addWidget(
            tagSummaryField(QStringLiteral("库位"), shelf.isEmpty() ? *tag.shelfId : shelf, panel));
    }
    const BizTagStockPath empty{{}};
    const BizTagStockPath& path = _state.path() ? *_state.path() : empty;
    BizTagStockPath::Entry own = path.stockOf(BizTagActionPlanner::initialSelectedNodeId(tag));
    if (!own)
        own = path.firstOrNull();
    facts->addWidget(tagSummaryField(issued ? QStringLiteral("来源节点") : QStringLiteral("当前节点"),
                                     own ? GlobalTagActionState::stockName(own.get()) : QStringLiteral("-"),
                                     panel));
    if (const BizTagStockPath::Entry next = own ? path.nextOf(own) : nullptr)
        facts->addWidget(
            tagSummaryField(QStringLiteral("后续节点"), GlobalTagActionState::stockName(next.get()), panel));
    if (issued)
        facts->addWidget(tagSummaryField(
            QStringLiteral("派工单"),
            globalTagDialogBlank(tag.taskId) ? QStringLiteral("未绑定") : QStringLiteral("已绑定"), panel));
    top->addWidget(factsBox, 1);
    top->addWidget(new QLabel(QStringLiteral("操作："), panel));
    auto* shelf =
        globalTagDialogTextButton(QStringLiteral("更改库位"), QStringLiteral("globalTagChangeShelf"), panel);
    auto* reset =
        globalTagDialogTextButton(QStringLiteral("重置（清空）"), QStringLiteral("globalTagReset"), panel);
    auto* replace =
        globalTagDialogTextButton(QStringLiteral("替换标签"), QStringLiteral("globalTagReplace"), panel);
    connect(shelf, &QPushButton::clicked, this, [this] { startDetached(changeShelf()); });
    connect(reset, &QPushButton::clicked, this, [this] { startDetached(resetTag()); });
    connect(replace, &QPushButton::clicked, this, [this] { startDetached(replaceTag()); });
    auto* close = new QToolButton(panel);
    close->setObjectName(QStringLiteral("globalTagClose"));
    close->setIcon(tagIcon(TagIconGlyph::close, ThemeProvider::theme().textSecondary));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeWith(false); });
    for (QWidget* widget : {static_cast<QWidget*>(shelf), static_cast<QWidget*>(reset),
                            static_cast<QWidget*>(replace), static_cast<QWidget*>(close)})
        top->addWidget(widget);
    layout->addLayout(top);

    if (tag.tagStatusType == QStringLiteral("SHIPPED")) {
        auto* shipped = new QLabel(QStringLiteral("读取到") + productName() + QStringLiteral("，数量") +
                                       quantityText() + QStringLiteral("，当前产品已发货。"),
                                   panel);
        shipped->setObjectName(QStringLiteral("globalTagShipped"));
        layout->addWidget(shipped);
    } else {
        if (QWidget* strip = buildNodeStrip(plan, panel))
            layout->addWidget(strip);
        if (QWidget* row = buildActionRow(plan, panel))
            layout->addWidget(row);
    }
    return panel;
}

QWidget* GlobalTagActionDialog::buildNodeStrip(const BizTagActionPlan& plan, QWidget* parent) {
    if (!_state.path() || _state.path()->stocks().empty())
        return nullptr;
    auto* area = new GlobalTagNodeStripArea(parent);
    area->setObjectName(QStringLiteral("globalTagNodeStrip"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(96);
    auto* strip = new QWidget(area);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    const QString selected =
        plan.selectedStock && plan.selectedStock->id ? *plan.selectedStock->id : QString();
    for (const BizTagStockPath::Entry& entry : _state.path()->stocks()) {
        if (!first) {
            auto* chevron = new QLabel(strip);
            chevron->setPixmap(tagIcon(TagIconGlyph::chevronRight, QColor(0x86, 0x90, 0x9C)).pixmap(16, 16));
            row->addWidget(chevron);
        }
        first = false;
        const QString id = entry->id.value_or(QString());
        auto* card = new QPushButton(strip);
        card->setObjectName(QStringLiteral("globalTagNode-") + id);
        card->setCheckable(true);
        card->setChecked(id == selected && !id.isEmpty());
        card->setFixedSize(168, 72);
        const QString name = entry->name ? *entry->name : entry->id.value_or(QStringLiteral("-"));
        QString areaName = tagScreenLocalName(this, QStringLiteral("managedArea"), entry->managedAreaId);
        if (areaName.isEmpty())
            areaName = QStringLiteral("-");
        QString second = QStringLiteral("辖区:") + areaName;
        if (!globalTagDialogBlank(entry->partName))
            second += u' ' + *entry->partName;
        // The header names the node's type as every node card does, never its wire name.
        card->setText(NodeFactory::getInformation(entry->type).label + u'\n' +
                      card->fontMetrics().elidedText(name, Qt::ElideRight, 150) + u'\n' + second);
        card->setToolTip(name);
        card->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px; border: 1px solid #E5E6EB; "
                           "border-radius: 6px; background: white; }"
                           "QPushButton:hover { background: #F2F3F5; }"
                           "QPushButton:checked { border: 2px solid #3780F4; background: #EAF2FE; }"));
        connect(card, &QPushButton::clicked, this, [this, id] { selectNode(id); });
        row->addWidget(card);
    }
    row->addStretch();
    area->setWidget(strip);
    return area;
}

QWidget* GlobalTagActionDialog::buildActionRow(const BizTagActionPlan& plan, QWidget* parent) {
    const auto& selected = _state.selectedAction();
    if (plan.options.empty() && !selected)
        return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("globalTagActionRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QColor accent = ThemeProvider::theme().primary;
    for (std::size_t i = 0; i < plan.options.size(); ++i) {
        const BizTagActionOption& option = plan.options[i];
        const bool same = selected && GlobalTagActionState::sameAction(option, &*selected);
        auto* button = new QPushButton(
            tagIcon(globalTagDialogActionGlyph(option.action), same ? QColor(Qt::white) : accent),
            option.shortLabel, row);
        button->setObjectName(QStringLiteral("globalTagAction-%1").arg(i));
        button->setToolTip(option.label);
        if (option.action == QStringLiteral("STOCK_OUT")) {
            button->setLayoutDirection(Qt::LeftToRight);
            button->setText(option.shortLabel + QStringLiteral(" ›"));
        }
        button->setProperty("highlighted", same);
        button->setStyleSheet(
            same ? QStringLiteral("QPushButton { background: #3780F4; color: white; padding: 4px 10px; "
                                  "border-radius: 4px; }")
                 : QStringLiteral(
                       "QPushButton { background: #F2F3F5; padding: 4px 10px; border-radius: 4px; }"));
        connect(button, &QPushButton::clicked, this, [this, option] { selectAction(option); });
        layout->addWidget(button);
    }
    if (GlobalTagActionState::supportsSplit(selected ? &*selected : nullptr, _state.readTag())) {
        auto* split = new QCheckBox(QStringLiteral("默认拆分标签"), row);
        split->setObjectName(QStringLiteral("globalTagDefaultSplit"));
        split->setChecked(_state.defaultSplitEnabled());
        connect(split, &QCheckBox::toggled, this, [this](bool on) { setDefaultSplitEnabled(on); });
        layout->addWidget(split);
    }
    auto* separator = new QFrame(row);
    separator->setFrameShape(QFrame::VLine);
    separator->setStyleSheet(QStringLiteral("color: #E5E6EB;"));
    layout->addWidget(separator);
    auto* print = new QPushButton(QStringLiteral("打印工序"), row);
    print->setObjectName(QStringLiteral("globalTagPrintProcess"));
    print->setEnabled(selected.has_value());
    connect(print, &QPushButton::clicked, this, &GlobalTagActionDialog::openProcessPrintDialog);
    layout->addWidget(print);
    layout->addStretch();
    return row;
}

void GlobalTagActionDialog::selectNode(const QString& nodeId) {
    _state.selectNode(nodeId);
    scheduleRedraw();
}

void GlobalTagActionDialog::selectAction(const BizTagActionOption& option) {
    _state.selectAction(option);
    scheduleRedraw();
}

void GlobalTagActionDialog::setDefaultSplitEnabled(bool enabled) {
    _state.setDefaultSplitEnabled(enabled);
    if (_services.storeDefaultSplit)
        _services.storeDefaultSplit(enabled);
    scheduleRedraw();
}

QCoro::Task<> GlobalTagActionDialog::resetTag() {
    const auto& id = _state.readTag().id;
    if (!id || id->isEmpty()) {
        InfoUtils::warning(QStringLiteral("标签缺少 ID，无法重置"));
        co_return;
    }
    QPointer<GlobalTagActionDialog> self(this);
    auto reset = _services.resetTag;
    const bool done = reset && co_await reset(this, *id);
    if (self && done)
        closeWith(true);
}

QCoro::Task<> GlobalTagActionDialog::replaceTag() {
    QPointer<GlobalTagActionDialog> self(this);
    auto replace = _services.replaceTag;
    if (!replace)
        co_return;
    const auto result = co_await replace(this, _state.readTag());
    if (self && result && result->replaced)
        closeWith(true);
}

QCoro::Task<> GlobalTagActionDialog::changeShelf() {
    const auto& rawId = _state.readTag().id;
    const QString tagId = rawId ? rawId->trimmed() : QString();
    if (tagId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("标签缺少 ID，无法更改库位"));
        co_return;
    }
    QPointer<GlobalTagActionDialog> self(this);
    auto choose = _services.chooseShelf;
    auto update = _services.updateShelf;
    if (!choose || !update)
        co_return;
    std::vector<BizTagVo> tags{_state.readTag()};
    std::optional<QString> area = managedAreaIdForTag(_state.readTag());
    const auto choice = co_await choose(this, std::move(tags), std::move(area));
    if (!self || !choice)
        co_return;
    QStringList shelfIds{choice->shelfId};
    QStringList tagIds{tagId};
    const CommonMessage reply = co_await update(std::move(shelfIds), std::move(tagIds));
    if (!self || !reply.success)
        co_return;
    const BizTagVo before = _state.readTag();
    _state.setShelfId(choice->shelfId);
    if (_onTagChanged)
        _onTagChanged(before, _state.readTag());
    if (_reloadTag) {
        try {
            auto reload = _reloadTag;
            const BizTagVo fresh = co_await reload();
            if (!self)
                co_return;
            if (_state.adoptReloadedTag(fresh)) {
                InfoUtils::success(globalTagDialogShelfMessage(reply));
                co_await start();
                co_return;
            }
        } catch (...) {
            if (!self)
                co_return;
            _state.setReloadFailed();
        }
    }
    scheduleRedraw();
    InfoUtils::success(globalTagDialogShelfMessage(reply));
}

void GlobalTagActionDialog::openProcessPrintDialog() {
    if (!_services.processTemplateCount || _services.processTemplateCount() == 0) {
        InfoUtils::error(QStringLiteral("未配置标签工序打印模板"));
        return;
    }
    if (globalTagDialogBlank(_state.readTag().belongItemId)) {
        InfoUtils::error(QStringLiteral("标签缺少产品信息，无法打印工序"));
        return;
    }
    const auto range = _state.processPrintRange();
    if (!range) {
        InfoUtils::error(QStringLiteral("缺少打印工序所需的节点信息"));
        return;
    }
    if (_services.openProcessPreview)
        _services.openProcessPreview(_state.readTag(), *_state.path(), range->first, range->second);
}

QCoro::Task<std::optional<bool>> showGlobalTagActionDialog(QPointer<QWidget> parent, BizTagVo tag) {
    QWidget* host = parent ? parent->window() : nullptr;
    QPointer<GlobalTagActionDialog> dialog(
        new GlobalTagActionDialog(std::move(tag), GlobalTagActionDialog::Services::fromApp(host), host));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->resize(1100, 640);
    dialog->open();
    startDetached(dialog->start());
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->outcome() : std::nullopt;
}
