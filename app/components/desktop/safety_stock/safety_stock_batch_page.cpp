#include "components/desktop/safety_stock/safety_stock_batch_page.h"

#include "components/common/safety_stock/safety_stock_write_state.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/safety_stock/safety_stock_page.h"
#include "components/desktop/safety_stock/safety_stock_quantity_input.h"
#include "dao/app_dio.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* batchPageText(const QString& text, QWidget* parent, const char* name = nullptr, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

}  // namespace

SafetyStockBatchPage::SafetyStockBatchPage(std::shared_ptr<ItemVo> product, std::function<void()> onSaved,
                                           QWidget* parent)
    : QWidget(parent)
    , _product(std::move(product))
    , _onSaved(std::move(onSaved))
    , _provider(BlocProvider::of(parent))
    , _window(this)
    , _dao(AppDio::instance()) {
    setObjectName(QStringLiteral("safetyStockBatchPage"));
    _rows << SafetyStockBatchRow();
    _rowKeys << _nextKey++;
    auto* outer = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("批量设置安全库存");
    title.onClose = [this] { completeWorkspaceControl(this); };
    outer->addWidget(new CommonDialogTitle(title, this));
    _column = outer;
    rebuild();
}

SafetyStockBatchPage::~SafetyStockBatchPage() {
    _window.unmount();
    if (_writeState)
        _writeState->dispose();
}

const std::shared_ptr<SafetyStockWriteState>& SafetyStockBatchPage::writeState() {
    if (!_writeState) {
        QPointer<SafetyStockBatchPage> self(this);
        _writeState = SafetyStockWriteState::create(_dao, [self] { return self && self->windowAlive(); });
        _writeState->addListener([self] {
            if (self && self->windowAlive())
                self->rebuild();
        });
    }
    return _writeState;
}

bool SafetyStockBatchPage::locked() {
    const auto& state = writeState();
    return state->busy() || state->pending();
}

bool SafetyStockBatchPage::compact() const {
    const bool temporary = _settingKind == QStringLiteral("TEMPORARY");
    return width() - 40 < (temporary ? 1100 : 800);
}

void SafetyStockBatchPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _window.takeContext();
    if (_started)
        return;
    _started = true;
    if (_product)
        startDetached(select(0, _product));
}

void SafetyStockBatchPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (compact() != _builtCompact)
        rebuildSoon();
}

void SafetyStockBatchPage::rebuildSoon() {
    if (_rebuildPending)
        return;
    _rebuildPending = true;
    QPointer<SafetyStockBatchPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_rebuildPending)
            self->rebuild();
    });
}

QCoro::Task<> SafetyStockBatchPage::select(int index, std::shared_ptr<ItemVo> product) {
    if (index < 0 || index >= _rows.size())
        co_return;
    const int key = _rowKeys[index];
    SafetyStockBatchRow& row = _rows[index];
    const int generation = ++row.generation;
    row.product = product;
    row.current.reset();
    row.message.reset();
    const bool hasRoot = product && product->realRootId;
    row.loading = hasRoot;
    rebuild();
    if (!hasRoot) {
        _rows[index].message = QStringLiteral("产品没有实际终点，请先显式同步产品");
        rebuild();
        co_return;
    }
    QPointer<SafetyStockBatchPage> self(this);
    const auto still = [self, key, generation]() -> int {
        if (!self || !self->windowAlive())
            return -1;
        const int at = self->_rowKeys.indexOf(key);
        return at >= 0 && self->_rows[at].generation == generation ? at : -1;
    };
    try {
        auto read = _dao.load(*product->realRootId);
        SafetyStockVo node = co_await std::move(read);
        const int at = still();
        if (at < 0)
            co_return;
        _rows[at].current = std::move(node);
        _rows[at].loading = false;
        safety_stock_rules::fillRow(_rows[at], _settingKind, _provider.unitBloc());
    } catch (...) {
        const int at = still();
        if (at < 0)
            co_return;
        _rows[at].loading = false;
        _rows[at].message = QStringLiteral("终点读取失败，可重新选择产品");
    }
    rebuild();
}

void SafetyStockBatchPage::setKind(const QString& kind) {
    _settingKind = kind;
    for (SafetyStockBatchRow& row : _rows)
        safety_stock_rules::fillRow(row, _settingKind, _provider.unitBloc());
    rebuild();
}

void SafetyStockBatchPage::insertRow(int after) {
    if (_rows.size() >= safety_stock_rules::batchLimit) {
        _message = QStringLiteral("每批最多100行，请显式分批");
    } else {
        _rows.insert(after + 1, SafetyStockBatchRow());
        _rowKeys.insert(after + 1, _nextKey++);
    }
    rebuildSoon();
}

void SafetyStockBatchPage::removeRow(int index) {
    if (_rows.size() <= 1 || index < 0 || index >= _rows.size())
        return;
    _rows.removeAt(index);
    _rowKeys.removeAt(index);
    rebuild();
}

void SafetyStockBatchPage::reloadAll() {
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].product)
            startDetached(select(i, _rows[i].product));
    }
}

QCoro::Task<> SafetyStockBatchPage::save(bool confirm) {
    auto state = writeState();
    if (state->busy() || (state->pending() && !confirm))
        co_return;
    if (!confirm) {
        if (auto problem = safety_stock_rules::validateRows(_rows, _settingKind, _provider.unitBloc())) {
            _message = problem;
            rebuild();
            co_return;
        }
    }
    _message.reset();
    QPointer<SafetyStockBatchPage> self(this);
    bool stored = false;
    if (confirm) {
        auto ask = state->confirm();
        stored = co_await std::move(ask);
    } else {
        auto submit = state->submit(safety_stock_rules::batchRequest(_rows, _settingKind), true);
        stored = co_await std::move(submit);
    }
    if (!stored || !self || !self->windowAlive())
        co_return;
    if (_onSaved)
        _onSaved();
    // Every row again, one after another, while the page stays.
    const QList<int> keys = _rowKeys;
    for (int key : keys) {
        if (!self || !self->windowAlive())
            co_return;
        const int at = _rowKeys.indexOf(key);
        if (at < 0 || !_rows[at].product)
            continue;
        auto read = select(at, _rows[at].product);
        co_await std::move(read);
    }
}

QPushButton* SafetyStockBatchPage::button(const QString& text) const {
    for (QPushButton* b : _buttons) {
        if (b && b->text() == text)
            return b;
    }
    return nullptr;
}

QWidget* SafetyStockBatchPage::nodeCell(int index, QWidget* parent) {
    const SafetyStockBatchRow& row = _rows[index];
    QWidget* cell = nullptr;
    if (row.loading) {
        cell = batchPageText(QStringLiteral("读取中…"), parent);
    } else if (row.message) {
        auto* label = batchPageText(*row.message, parent, nullptr, QStringLiteral("color: #FFD03050;"));
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
        label->setToolTip(*row.message);
        cell = label;
    } else if (!row.current) {
        cell = batchPageText(QStringLiteral("未选择终点"), parent, nullptr, QStringLiteral("color: #FF9CA3AF;"));
    } else {
        cell = safetyStockNodeLine(*row.current, parent);
    }
    cell->setObjectName(QStringLiteral("safetyStockBatchNode-") + QString::number(index));
    return cell;
}

QWidget* SafetyStockBatchPage::quantityCell(int index, QWidget* parent) {
    const SafetyStockBatchRow& row = _rows[index];
    if (!row.current)
        return batchPageText(QStringLiteral("请先选择产品"), parent, nullptr, QStringLiteral("color: #FF9CA3AF;"));
    QPointer<SafetyStockBatchPage> self(this);
    const int key = _rowKeys[index];
    SafetyStockQuantityInputConfig c;
    c.value = row.number;
    c.unitId = row.unitId;
    c.nodeUnitId = row.current->unitId;
    c.baseUnitId = row.current->baseUnitId;
    c.onChanged = [self, key](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (!self)
            return;
        const int at = self->_rowKeys.indexOf(key);
        if (at < 0)
            return;
        const bool unitMoved = unitId != self->_rows[at].unitId;
        self->_rows[at].number = amount;
        self->_rows[at].unitId = unitId;
        const bool hadMessage = self->_message.has_value();
        self->_message.reset();
        if (unitMoved || hadMessage)
            self->rebuildSoon();
    };
    c.onError = [self](const QString& message) {
        if (!self)
            return;
        self->_message = message;
        self->rebuildSoon();
    };
    auto* input = new SafetyStockQuantityInput(c, _provider.unitBloc(), parent);
    input->setObjectName(QStringLiteral("safetyStockBatchQuantity-") + QString::number(index));
    return input;
}

QWidget* SafetyStockBatchPage::temporaryCells(int index, QWidget* parent, bool stacked) {
    auto* box = new QWidget(parent);
    QLayout* layout = stacked ? static_cast<QLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<SafetyStockBatchPage> self(this);
    const int key = _rowKeys[index];
    const SafetyStockBatchRow& row = _rows[index];
    const auto caption = [&](const QString& text, QWidget* w) {
        if (!stacked)
            return w;
        auto* pair = new QWidget(box);
        auto* col = new QVBoxLayout(pair);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(batchPageText(text, pair, nullptr, QStringLiteral("color: #FF6B7280; font-size: 12px;")));
        col->addWidget(w);
        return static_cast<QWidget*>(pair);
    };
    DictionaryComboBoxConfig mode;
    mode.type = QStringLiteral("qum_safety_stock_mode");
    mode.value = row.mode;
    mode.dictionaries = &_provider.dictionaryBLoC();
    mode.onChanged = [self, key](const std::optional<DictionaryVo>& entry) {
        const int at = self ? self->_rowKeys.indexOf(key) : -1;
        if (at >= 0 && entry)
            self->_rows[at].mode = entry->value;
    };
    auto* modeBox = new DictionaryComboBox(mode, box);
    modeBox->setFixedWidth(130);
    layout->addWidget(caption(QStringLiteral("结束方式"), modeBox));
    const auto date = [&](const QString& placeholder, std::optional<QString> SafetyStockBatchRow::*field) {
        VMDatePicker2Config c;
        c.value = (row.*field).value_or(QString());
        c.label = placeholder;
        c.onChanged = [self, key, field](const std::optional<QString>& picked) {
            const int at = self ? self->_rowKeys.indexOf(key) : -1;
            if (at >= 0)
                self->_rows[at].*field = picked;
        };
        auto* picker = new VMDatePicker(toDatePickerConfig(c), AppClock::system(), box);
        picker->setFixedWidth(180);
        return picker;
    };
    layout->addWidget(caption(QStringLiteral("期望日（选填）"), date(QStringLiteral("期望日（选填）"),
                                                                 &SafetyStockBatchRow::expectedDate)));
    layout->addWidget(caption(QStringLiteral("截止日"), date(QStringLiteral("截止日"), &SafetyStockBatchRow::deadline)));
    return box;
}

QWidget* SafetyStockBatchPage::table(QWidget* parent) {
    const bool temporary = _settingKind == QStringLiteral("TEMPORARY");
    const bool narrow = compact();
    _builtCompact = narrow;
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("safetyStockBatchTable"));
    auto* g = new QGridLayout(grid);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    QStringList heads{QStringLiteral("序号")};
    if (narrow)
        heads << QStringLiteral("产品 / 实际终点") << QStringLiteral("数量 / 单位");
    else
        heads << QStringLiteral("产品") << QStringLiteral("实际终点") << QStringLiteral("数量 / 单位");
    if (temporary) {
        if (narrow)
            heads << QStringLiteral("临时目标");
        else
            heads << QStringLiteral("结束方式") << QStringLiteral("期望日") << QStringLiteral("截止日");
    }
    heads << QStringLiteral("操作");
    for (int c = 0; c < heads.size(); ++c)
        g->addWidget(batchPageText(heads[c], grid, nullptr, QStringLiteral("font-weight: 600; color: #FF374151;")), 0, c);
    QPointer<SafetyStockBatchPage> self(this);
    ItemVo none;
    for (int i = 0; i < _rows.size(); ++i) {
        const int r = i + 1;
        int c = 0;
        g->addWidget(batchPageText(QString::number(r), grid), r, c++);
        const int key = _rowKeys[i];
        SelectMasterDataConfig pick;
        pick.value = _rows[i].product ? _rows[i].product->id : std::nullopt;
        pick.placeholder = QStringLiteral("选择产品");
        pick.onChanged = [self, key](const BasicLocalVoPtr& picked) {
            const int at = self ? self->_rowKeys.indexOf(key) : -1;
            if (at < 0)
                return;
            auto item = std::dynamic_pointer_cast<ItemVo>(picked);
            if (!item && picked) {
                item = std::make_shared<ItemVo>();
                item->id = picked->id;
            }
            QTimer::singleShot(0, self, [self, key, item] {
                const int now = self ? self->_rowKeys.indexOf(key) : -1;
                if (now >= 0)
                    startDetached(self->select(now, item));
            });
        };
        auto* product = new SelectItem(pick, grid);
        product->setObjectName(QStringLiteral("safetyStockBatchProduct-") + QString::number(i));
        if (narrow) {
            auto* both = new QWidget(grid);
            auto* col = new QVBoxLayout(both);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(8);
            product->setParent(both);
            col->addWidget(product);
            col->addWidget(nodeCell(i, both));
            g->addWidget(both, r, c++);
        } else {
            g->addWidget(product, r, c++);
            g->addWidget(nodeCell(i, grid), r, c++);
        }
        g->addWidget(quantityCell(i, grid), r, c++);
        if (temporary) {
            const int span = narrow ? 1 : 3;
            g->addWidget(temporaryCells(i, grid, narrow), r, c, 1, span);
            c += span;
        }
        auto* actions = new QWidget(grid);
        auto* a = new QHBoxLayout(actions);
        a->setContentsMargins(0, 0, 0, 0);
        auto* add = new QPushButton(QStringLiteral("新增"), actions);
        add->setFlat(true);
        add->setObjectName(QStringLiteral("safetyStockBatchAdd-") + QString::number(i));
        connect(add, &QPushButton::clicked, actions, [self, key] {
            const int at = self ? self->_rowKeys.indexOf(key) : -1;
            if (at >= 0)
                QTimer::singleShot(0, self, [self, at] { if (self) self->insertRow(at); });
        });
        auto* remove = new QPushButton(QStringLiteral("删除"), actions);
        remove->setFlat(true);
        remove->setObjectName(QStringLiteral("safetyStockBatchRemove-") + QString::number(i));
        connect(remove, &QPushButton::clicked, actions, [self, key] {
            const int at = self ? self->_rowKeys.indexOf(key) : -1;
            if (at >= 0)
                QTimer::singleShot(0, self, [self, at] { if (self) self->removeRow(at); });
        });
        a->addWidget(add);
        a->addWidget(remove);
        g->addWidget(actions, r, c++);
    }
    g->setRowStretch(int(_rows.size()) + 1, 1);
    const int productColumn = 1;
    g->setColumnMinimumWidth(0, 50);
    g->setColumnStretch(productColumn, narrow ? 22 : 16);
    if (!narrow)
        g->setColumnStretch(productColumn + 1, 18);
    g->setColumnStretch(narrow ? 2 : 3, narrow ? 21 : 18);
    grid->setEnabled(!locked());
    return grid;
}

void SafetyStockBatchPage::rebuild() {
    _rebuildPending = false;
    if (_body)
        _body->deleteLater();
    _buttons.clear();
    const bool temporary = _settingKind == QStringLiteral("TEMPORARY");
    setMaximumSize(temporary ? 1380 : 960, 850);
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("safetyStockBatchBody"));
    auto* outer = new QVBoxLayout(_body);
    outer->setContentsMargins(12, 0, 12, 12);
    outer->setSpacing(10);
    QPointer<SafetyStockBatchPage> self(this);
    const auto& state = writeState();

    auto* kindRow = new QWidget(_body);
    kindRow->setFixedWidth(420);
    auto* k = new QHBoxLayout(kindRow);
    k->setContentsMargins(0, 0, 0, 0);
    auto* kindLabel = new QLabel(QStringLiteral("本次设置类别"), kindRow);
    kindLabel->setFixedWidth(110);
    k->addWidget(kindLabel);
    DictionaryComboBoxConfig kind;
    kind.type = QStringLiteral("qum_safety_stock_setting_kind");
    kind.value = _settingKind;
    kind.dictionaries = &_provider.dictionaryBLoC();
    kind.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self && entry && entry->value != self->_settingKind) {
            const QString value = entry->value;
            QTimer::singleShot(0, self, [self, value] { if (self) self->setKind(value); });
        }
    };
    auto* kindBox = new DictionaryComboBox(kind, kindRow);
    kindBox->setObjectName(QStringLiteral("safetyStockBatchKind"));
    k->addWidget(kindBox, 1);
    kindRow->setEnabled(!locked());
    outer->addWidget(kindRow);
    outer->addWidget(batchPageText(QStringLiteral("为各产品的实际终点设置安全库存，所有行一起保存。"), _body));

    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(table(scroll));
    outer->addWidget(scroll, 1);
    const QString red = QStringLiteral("color: #FFD03050;");
    if (_message)
        outer->addWidget(batchPageText(*_message, _body, "safetyStockBatchMessage", red));
    if (state->message())
        outer->addWidget(batchPageText(*state->message(), _body, "safetyStockBatchWriteMessage",
                                       state->pending() ? red : QStringLiteral("color: #FF15803D;")));

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    auto* count = batchPageText(QStringLiteral("共 ") + QString::number(_rows.size()) + QStringLiteral(" / 100 行"), _body,
                                "safetyStockBatchCount");
    bar->addWidget(count);
    bar->addStretch();
    const auto button = [&](const QString& text, auto action, bool primary = false) {
        auto* b = new QPushButton(text, _body);
        if (primary)
            b->setProperty("buttonStyle", QStringLiteral("filled"));
        connect(b, &QPushButton::clicked, _body, action);
        _buttons << b;
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("重新读取"), [self] { if (self) self->reloadAll(); })->setEnabled(!locked());
    if (state->pending())
        button(QStringLiteral("确认保存结果"), [self] { if (self) startDetached(self->save(true)); })
            ->setEnabled(!state->busy());
    button(QStringLiteral("取消"), [self] { if (self) completeWorkspaceControl(self); });
    auto* save = button(state->busy() ? QStringLiteral("处理中…") : QStringLiteral("整批保存"),
                        [self] { if (self) startDetached(self->save()); }, true);
    save->setEnabled(!locked() && _provider.userDetailBLoC().hasResource(QStringLiteral("qum_safety_stock_w")));
    outer->addLayout(bar);
    _column->addWidget(_body, 1);
}
