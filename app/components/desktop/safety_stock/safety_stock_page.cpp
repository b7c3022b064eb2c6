#include "components/desktop/safety_stock/safety_stock_page.h"

#include "components/common/safety_stock/safety_stock_units.h"
#include "components/common/safety_stock/safety_stock_write_state.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "components/desktop/safety_stock/safety_stock_quantity_input.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* safetyStockPageText(const QString& text, QWidget* parent, const char* name = nullptr,
                            const QString& style = QString()) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

std::optional<QDateTime> safetyStockPageDate(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDateTime>(QDateTime(date, QTime(0, 0))) : std::nullopt;
}

std::optional<QString> safetyStockPagePicked(const std::optional<QDateTime>& value) {
    return value ? std::optional<QString>(value->date().toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
}

QString safetyStockPageDic(BlocProvider& provider, const char* type, const std::optional<QString>& value) {
    if (!value)
        return QString();
    dictionary_pickers::check(&provider.dictionaryBLoC(), nullptr, QString::fromLatin1(type));
    const QString text = provider.dictionaryBLoC().getDicText(QString::fromLatin1(type), *value);
    return text.isEmpty() ? *value : text;
}

}  // namespace

QWidget* safetyStockNodeLine(const SafetyStockVo& node, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("safetyStockNodeLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const NodeInformation& info = NodeFactory::getInformation(node.type);
    auto* badge = new QLabel(info.label, line);
    badge->setStyleSheet(QStringLiteral("border-radius: 3px; padding: 1px 6px; color: %1; background: %2;")
                             .arg(info.mainColor.name(QColor::HexArgb), info.backgroundColor.name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignVCenter);
    QString name = node.name ? *node.name : QStringLiteral("实际节点");
    if (node.partName && !node.partName->isEmpty())
        name += QStringLiteral(" · ") + *node.partName;
    auto* text = new QLabel(name, line);
    text->setObjectName(QStringLiteral("safetyStockNodeName"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    QStringList tip;
    for (const auto* part : {&node.name, &node.partName}) {
        if (*part && !(*part)->isEmpty())
            tip << **part;
    }
    line->setToolTip(tip.join(QStringLiteral(" · ")));
    return line;
}

SafetyStockPage::SafetyStockPage(QString nodeId, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , _nodeId(std::move(nodeId))
    , _onSaved(std::move(onSaved))
    , _provider(BlocProvider::of(parent))
    , _window(this)
    , _dao(AppDio::instance()) {
    setObjectName(QStringLiteral("safetyStockPage"));
    setMaximumSize(700, 850);
    auto* outer = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("设置安全库存");
    title.onClose = [this] { completeWorkspaceControl(this); };
    outer->addWidget(new CommonDialogTitle(title, this));
    _column = outer;
    // Dictionary labels of the form and rounds arrive after the first build.
    connect(&_provider.dictionaryBLoC(), &DictionaryBLoC::changed, this, [this] {
        if (_current)
            rebuild();
    });
    rebuild();
}

SafetyStockPage::~SafetyStockPage() {
    _window.unmount();
    if (_writeState)
        _writeState->dispose();
}

const std::shared_ptr<SafetyStockWriteState>& SafetyStockPage::writeState() {
    if (!_writeState) {
        QPointer<SafetyStockPage> self(this);
        _writeState = SafetyStockWriteState::create(_dao, [self] { return self && self->windowAlive(); });
        _writeState->addListener([self] {
            if (self && self->windowAlive())
                self->rebuild();
        });
    }
    return _writeState;
}

bool SafetyStockPage::writable() const {
    return _provider.userDetailBLoC().hasResource(QStringLiteral("qum_safety_stock_w"));
}

bool SafetyStockPage::locked() {
    const auto& state = writeState();
    return state->busy() || state->pending() || !writable();
}

void SafetyStockPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _window.takeContext();
    if (_started)
        return;
    _started = true;
    startDetached(load());
}

QCoro::Task<> SafetyStockPage::load() {
    const int generation = ++_loadGeneration;
    if (!windowAlive())
        co_return;
    QPointer<SafetyStockPage> self(this);
    _loading = true;
    rebuild();
    try {
        auto read = _dao.load(_nodeId);
        SafetyStockVo node = co_await std::move(read);
        if (!self || !self->windowAlive() || self->_loadGeneration != generation)
            co_return;
        _current = std::move(node);
        _loading = false;
        _message.reset();
        safety_stock_rules::fill(_draft, *_current, _provider.unitBloc());
    } catch (...) {
        if (!self || !self->windowAlive() || self->_loadGeneration != generation)
            co_return;
        _loading = false;
        _message = QStringLiteral("安全库存接口不可用；请确认服务及权限已启用");
    }
    rebuild();
}

void SafetyStockPage::setKind(const QString& kind) {
    _draft.settingKind = kind;
    if (_current)
        safety_stock_rules::fill(_draft, *_current, _provider.unitBloc());
    rebuild();
}

QCoro::Task<> SafetyStockPage::save(bool confirm, bool end) {
    auto state = writeState();
    if (state->busy() || (state->pending() && !confirm))
        co_return;
    if (!confirm && !end) {
        if (auto problem = safety_stock_rules::validate(_draft, _current, _provider.unitBloc())) {
            _message = problem;
            rebuild();
            co_return;
        }
    }
    _message.reset();
    QPointer<SafetyStockPage> self(this);
    bool stored = false;
    if (confirm) {
        auto ask = state->confirm();
        stored = co_await std::move(ask);
    } else {
        if (!_current)
            co_return;
        JsonObject request = safety_stock_rules::request(_draft, _nodeId, *_current, end);
        auto submit = state->submit(std::move(request), false, end);
        stored = co_await std::move(submit);
    }
    if (!stored || !self || !self->windowAlive())
        co_return;
    if (_onSaved)
        _onSaved();
    auto reload = load();
    co_await std::move(reload);
    if (self && self->windowAlive() && !self->_rounds.isEmpty()) {
        auto again = history(true);
        co_await std::move(again);
    }
}

QCoro::Task<> SafetyStockPage::history(bool reset) {
    if (_historyLoading)
        co_return;
    QPointer<SafetyStockPage> self(this);
    _historyLoading = true;
    rebuild();
    try {
        auto read = _dao.history(_nodeId, reset ? 0 : _historyOffset);
        const JsonValue page = co_await std::move(read);
        if (self && self->windowAlive()) {
            const JsonValue& list = page[u"dataList"].isArray() ? page[u"dataList"] : page[u"rows"];
            if (reset)
                _rounds.clear();
            for (const JsonValue& row : list.toArray())
                _rounds << SafetyStockRoundVo::fromJson(row);
            _historyOffset = _rounds.size();
            _historyTotal = page[u"total"].isNumber() ? std::optional<qint64>(page[u"total"].toNumber().toInt())
                                                      : std::nullopt;
        }
    } catch (...) {
        if (self && self->windowAlive())
            _message = QStringLiteral("轮次历史读取失败，可重试");
    }
    if (self && self->windowAlive()) {
        _historyLoading = false;
        rebuild();
    }
}

void SafetyStockPage::openChangeLog() {
    auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
    const QString nodeId = _nodeId;
    ChangeLogController::Loader loader = [dao, nodeId] { return dao->load(QStringLiteral("safety_stock"), nodeId); };
    ChangeLogServices services = ChangeLogServices::app(_provider, dao);
    startDetached([](QPointer<QWidget> at, WorkspaceContentBuilder builder) -> QCoro::Task<> {
        if (!at)
            co_return;
        auto shown = showProductionDialogOrPage(at, std::move(builder));
        co_await std::move(shown);
    }(this, [loader, services](QWidget* parent) -> QWidget* { return new ChangeLogDialog(loader, services, parent); }));
}

QPushButton* SafetyStockPage::button(const QString& text) const {
    for (QPushButton* b : _buttons) {
        if (b && b->text() == text)
            return b;
    }
    return nullptr;
}

QWidget* SafetyStockPage::summary(QWidget* parent) {
    const SafetyStockVo& c = *_current;
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("safetyStockSummary"));
    box->setStyleSheet(QStringLiteral("QFrame#safetyStockSummary { background: #FFF7F8FA; border-radius: 6px; }"));
    auto* column = new QVBoxLayout(box);
    column->addWidget(safetyStockNodeLine(c, box));
    auto* figures = new QHBoxLayout();
    const auto& round = c.activeRound;
    figures->addWidget(safetyStockPageText(
        QStringLiteral("长期安全库存  ") + safetyQuantity(c.longTermAmount, c.baseUnitName), box, "safetyStockLongTerm"));
    figures->addWidget(safetyStockPageText(QStringLiteral("当前临时目标  ") +
                                               (round ? safetyQuantity(round->amount, c.baseUnitName) : QStringLiteral("无")),
                                           box, "safetyStockTemporary"));
    figures->addWidget(safetyStockPageText(
        QStringLiteral("当前生效数量  ") + safetyQuantity(c.effectiveAmount, c.baseUnitName), box, "safetyStockEffective"));
    column->addLayout(figures);
    const QString warn = QStringLiteral("color: #FFB45309;");
    if (c.participating == false || c.participation == QStringLiteral("NOT_PARTICIPATING"))
        column->addWidget(safetyStockPageText(QStringLiteral("不参与MRP · 保留原设置与历史，数量不作为有效生产缺口"), box,
                                              nullptr, warn));
    if (!c.participating && !c.participation)
        column->addWidget(safetyStockPageText(QStringLiteral("MRP参与状态未知"), box, nullptr, warn));
    if (c.pendingExpiry == true)
        column->addWidget(
            safetyStockPageText(QStringLiteral("已过截止日，后台待维护；当前仍展示最后观察值"), box, nullptr, warn));
    if (c.unitIssue)
        column->addWidget(safetyStockPageText(QStringLiteral("单位问题：") + *c.unitIssue, box, "safetyStockUnitIssue",
                                              QStringLiteral("color: #FFD03050;")));
    return box;
}

QWidget* SafetyStockPage::form(QWidget* parent) {
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("safetyStockForm"));
    auto* grid = new QFormLayout(form);
    grid->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setHorizontalSpacing(12);
    const auto label = [form](const QString& text) {
        auto* l = new QLabel(text, form);
        l->setFixedWidth(110);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    QPointer<SafetyStockPage> self(this);

    DictionaryComboBoxConfig kind;
    kind.type = QStringLiteral("qum_safety_stock_setting_kind");
    kind.value = _draft.settingKind;
    kind.dictionaries = &_provider.dictionaryBLoC();
    kind.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self && entry && entry->value != self->_draft.settingKind) {
            const QString value = entry->value;
            QTimer::singleShot(0, self, [self, value] {
                if (self)
                    self->setKind(value);
            });
        }
    };
    auto* kindBox = new DictionaryComboBox(kind, form);
    kindBox->setObjectName(QStringLiteral("safetyStockKind"));
    grid->addRow(label(QStringLiteral("本次设置类别")), kindBox);

    SafetyStockQuantityInputConfig quantity;
    quantity.value = _draft.number;
    quantity.unitId = _draft.unitId;
    quantity.nodeUnitId = _current->unitId;
    quantity.baseUnitId = _current->baseUnitId;
    quantity.onChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (!self)
            return;
        const bool unitMoved = unitId != self->_draft.unitId;
        self->_draft.number = amount;
        self->_draft.unitId = unitId;
        const bool hadMessage = self->_message.has_value();
        self->_message.reset();
        if (unitMoved || hadMessage)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->rebuild();
            });
    };
    quantity.onError = [self](const QString& message) {
        if (!self)
            return;
        self->_message = message;
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->rebuild();
        });
    };
    grid->addRow(label(QStringLiteral("数量")), new SafetyStockQuantityInput(quantity, _provider.unitBloc(), form));

    if (_draft.settingKind == QStringLiteral("TEMPORARY")) {
        DictionaryComboBoxConfig mode;
        mode.type = QStringLiteral("qum_safety_stock_mode");
        mode.value = _draft.mode;
        mode.dictionaries = &_provider.dictionaryBLoC();
        mode.onChanged = [self](const std::optional<DictionaryVo>& entry) {
            if (self && entry)
                self->_draft.mode = entry->value;
        };
        auto* modeBox = new DictionaryComboBox(mode, form);
        modeBox->setObjectName(QStringLiteral("safetyStockMode"));
        grid->addRow(label(QStringLiteral("结束方式")), modeBox);
        const auto date = [&](const char* name, std::optional<QString> SafetyStockDraft::*field) {
            VMDatePickerConfig c;
            c.value = safetyStockPageDate(_draft.*field);
            c.onChanged = [self, field](const std::optional<QDateTime>& value) {
                if (self)
                    self->_draft.*field = safetyStockPagePicked(value);
            };
            auto* picker = new VMDatePicker(c, AppClock::system(), form);
            picker->setObjectName(QString::fromLatin1(name));
            return picker;
        };
        grid->addRow(label(QStringLiteral("期望补足日期")), date("safetyStockExpected", &SafetyStockDraft::expectedDate));
        grid->addRow(label(QStringLiteral("截止日期")), date("safetyStockDeadline", &SafetyStockDraft::deadline));
        if (_provider.userDetailBLoC().hasResource(QStringLiteral("qum_safety_stock_note_w"))) {
            auto* memo = new QLineEdit(_draft.memo.value_or(QString()), form);
            memo->setObjectName(QStringLiteral("safetyStockMemo"));
            memo->setPlaceholderText(QStringLiteral("可选备注"));
            connect(memo, &QLineEdit::textEdited, form, [self](const QString& text) {
                if (self)
                    self->_draft.memo = text;
            });
            grid->addRow(label(QStringLiteral("备注")), memo);
        }
    }
    form->setEnabled(!locked() && !_loading);
    return form;
}

QWidget* SafetyStockPage::round(const SafetyStockRoundVo& r, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("safetyStockRound"));
    box->setStyleSheet(QStringLiteral("QFrame#safetyStockRound { border: 1px solid #FFE5E7EB; border-radius: 4px; }"));
    auto* column = new QVBoxLayout(box);
    QStringList first{safetyQuantity(r.amount, r.baseUnitName),
                      safetyStockPageDic(_provider, "qum_safety_stock_mode", r.mode),
                      safetyStockPageDic(_provider, "qum_safety_stock_round_state", r.state)};
    if (r.endReason)
        first << safetyStockPageDic(_provider, "qum_safety_stock_end_reason", r.endReason);
    column->addWidget(safetyStockPageText(first.join(QStringLiteral("  ")), box));
    column->addWidget(safetyStockPageText(
        QStringLiteral("期望 ") + r.expectedDate.value_or(QStringLiteral("无")) + QStringLiteral(" · 截止 ") +
            r.deadline.value_or(QStringLiteral("无")) + QStringLiteral(" · 结束 ") +
            r.endedAt.value_or(QStringLiteral("未结束")),
        box, nullptr, QStringLiteral("color: #FF6B7280;")));
    return box;
}

void SafetyStockPage::rebuild() {
    if (_body)
        _body->deleteLater();
    _buttons.clear();
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("safetyStockBody"));
    auto* outer = new QVBoxLayout(_body);
    outer->setContentsMargins(12, 0, 12, 12);
    QPointer<SafetyStockPage> self(this);
    const auto button = [&](const QString& text, auto action, bool primary = false) {
        auto* b = new QPushButton(text, _body);
        if (primary)
            b->setProperty("buttonStyle", QStringLiteral("filled"));
        connect(b, &QPushButton::clicked, _body, action);
        _buttons << b;
        return b;
    };
    const auto& state = writeState();
    if (_loading && !_current) {
        auto* waiting = safetyStockPageText(QStringLiteral("正在读取安全库存…"), _body, "safetyStockWaiting");
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setFixedHeight(160);
        waiting->setFixedWidth(650);
        outer->addWidget(waiting);
        auto* bar = new QHBoxLayout();
        bar->addStretch();
        bar->addWidget(button(QStringLiteral("取消"), [self] { if (self) completeWorkspaceControl(self); }));
        outer->addLayout(bar);
        _column->addWidget(_body);
        return;
    }
    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setFixedWidth(650);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    const QString red = QStringLiteral("color: #FFD03050;");
    if (_message)
        column->addWidget(safetyStockPageText(*_message, content, "safetyStockMessage", red));
    if (!_current) {
        column->addWidget(button(QStringLiteral("重新读取"), [self] { if (self) startDetached(self->load()); }));
    } else {
        column->addWidget(summary(content));
        column->addWidget(form(content));
        if (_loading)
            column->addWidget(safetyStockPageText(QStringLiteral("正在刷新当前设置…"), content));
        if (state->message())
            column->addWidget(safetyStockPageText(*state->message(), content, "safetyStockWriteMessage",
                                                  state->pending() ? red : QStringLiteral("color: #FF15803D;")));
        for (const SafetyStockRoundVo& r : _rounds)
            column->addWidget(round(r, content));
        if (!_rounds.isEmpty()) {
            auto* line = new QHBoxLayout();
            line->addWidget(safetyStockPageText(
                QStringLiteral("已读取 ") + QString::number(_rounds.size()) + QStringLiteral(" / ") +
                    (_historyTotal ? QString::number(*_historyTotal) : QStringLiteral("总数未知")) + QStringLiteral(" 条"),
                content, "safetyStockHistoryCount"));
            if (!_historyTotal || *_historyTotal > _rounds.size()) {
                auto* more = button(QStringLiteral("更多历史"), [self] { if (self) startDetached(self->history(false)); });
                more->setEnabled(!_historyLoading);
                line->addWidget(more);
            }
            line->addStretch();
            column->addLayout(line);
        }
    }
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addStretch();
    if (_current) {
        bar->addWidget(button(QStringLiteral("变更记录"), [self] { if (self) self->openChangeLog(); }));
        auto* rounds = button(_historyLoading ? QStringLiteral("历史读取中…") : QStringLiteral("轮次历史"),
                              [self] { if (self) startDetached(self->history(true)); });
        rounds->setEnabled(!_historyLoading);
        bar->addWidget(rounds);
        auto* reload = button(QStringLiteral("重新读取"), [self] { if (self) startDetached(self->load()); });
        reload->setEnabled(!state->busy() && !state->pending());
        bar->addWidget(reload);
        if (_current->activeRound) {
            auto* end = button(QStringLiteral("结束当前临时"), [self] { if (self) startDetached(self->save(false, true)); });
            end->setEnabled(!locked() && !_loading);
            bar->addWidget(end);
        }
        if (state->pending()) {
            auto* confirm = button(QStringLiteral("确认保存结果"), [self] { if (self) startDetached(self->save(true)); });
            confirm->setEnabled(!state->busy());
            bar->addWidget(confirm);
        }
    }
    bar->addWidget(button(QStringLiteral("取消"), [self] { if (self) completeWorkspaceControl(self); }));
    if (_current) {
        auto* save = button(state->busy() ? QStringLiteral("处理中…") : QStringLiteral("保存"),
                            [self] { if (self) startDetached(self->save()); }, true);
        save->setObjectName(QStringLiteral("safetyStockSave"));
        save->setEnabled(!locked() && !_loading && !_current->unitIssue);
        bar->addWidget(save);
    }
    outer->addLayout(bar);
    _column->addWidget(_body, 1);
    resize(sizeHint());
}
