#include "components/desktop/common/change_log_view.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/sys_dao.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "model/external/external_cycle_value.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// ---- ChangeLogController ------------------------------------------------------------------

ChangeLogController::ChangeLogController(Loader loader, QObject* parent)
    : QObject(parent), _loader(std::move(loader)) {}

ChangeLogController::~ChangeLogController() {
    *_disposed = true;
}

QCoro::Task<> ChangeLogController::load() {
    if (_loading || _loaded)
        co_return;
    _loading = true;
    _failed = false;
    Q_EMIT changed();
    auto disposed = _disposed;
    auto loader = _loader;  // kept alive for the coroutine even if the controller goes
    std::optional<Rows> rows;
    try {
        auto request = loader();
        rows = co_await std::move(request);
    } catch (...) {
        // The dialog shows only that it failed; the reason goes to the log (never the rows).
        debugPrint(QStringLiteral("变更记录加载失败：") + describeError(std::current_exception()));
    }
    if (*disposed)
        co_return;
    if (rows) {
        _rows = std::move(*rows);
        _loaded = true;
    } else {
        _failed = true;
    }
    _loading = false;
    Q_EMIT changed();
}

// ---- Values ---------------------------------------------------------------------------------

namespace {

// The kinds of record only the server can name.
bool changeLogServerNamespace(const QString& ns) {
    return ns == u"node" || ns == u"stock" || ns == u"process" || ns == u"process_feedback";
}

bool changeLogIsLocal(const ChangeLogVo& row, const ChangeLogValueLookups& lookups) {
    return row.namespace_ && lookups.isLocalNamespace && lookups.isLocalNamespace(*row.namespace_);
}

}  // namespace

bool changeLogNeedsReference(const ChangeLogVo& row, const std::optional<QString>& value,
                             const ChangeLogValueLookups& lookups) {
    if (row.hidden.value_or(false) || !value || value->isEmpty())
        return false;
    if (row.fieldName == u"预计周期（秒）" || row.dictionaryKey || !row.namespace_)
        return false;
    if (changeLogIsLocal(row, lookups))
        return false;
    return row.id.has_value() && changeLogServerNamespace(*row.namespace_);
}

QString changeLogValueText(const ChangeLogVo& row, const std::optional<QString>& value,
                           const ChangeLogValueLookups& lookups) {
    if (row.hidden.value_or(false))
        return QStringLiteral("无权限");
    if (!value || value->isEmpty())
        return QStringLiteral("（空）");
    if (row.fieldName == u"预计周期（秒）") {
        const QString duration = lookups.cycleDisplay ? lookups.cycleDisplay(*value) : *value;
        return duration + QStringLiteral("（") + *value + QStringLiteral(" 秒）");
    }
    if (row.dictionaryKey) {
        const std::optional<QString> text =
            lookups.dictionaryText ? lookups.dictionaryText(*row.dictionaryKey, *value) : std::nullopt;
        return text ? *text : QStringLiteral("字典项不可用");
    }
    if (row.namespace_) {
        if (changeLogIsLocal(row, lookups)) {
            const std::optional<QString> name =
                lookups.localName ? lookups.localName(*row.namespace_, *value) : std::nullopt;
            return name ? *name : QStringLiteral("对象不可用");
        }
        return changeLogNeedsReference(row, value, lookups) ? QStringLiteral("加载中…")
                                                            : QStringLiteral("对象不可用");
    }
    return *value;
}

ChangeLogServices ChangeLogServices::app(BlocProvider& provider, std::shared_ptr<ChangeLogDao> dao) {
    QPointer<BlocProvider> holder(&provider);
    ChangeLogServices s;
    s.lookups.cycleDisplay = [](const QString& seconds) { return ExternalCycleValue::display(seconds); };
    s.lookups.dictionaryText = [holder](const QString& key, const QString& value) -> std::optional<QString> {
        if (!holder)
            return std::nullopt;
        const std::optional<DictionaryEntries> entries = SysDao::dictionaryCheck(*holder, key);
        const DictionaryVo* entry = entries ? entries->find(value) : nullptr;
        if (!entry || !entry->text)
            return std::nullopt;
        return *entry->text;
    };
    s.lookups.isLocalNamespace = [holder](const QString& ns) { return holder && holder->local(ns); };
    s.lookups.localName = [holder](const QString& ns, const QString& id) -> std::optional<QString> {
        LocalBLoC* local = holder ? holder->local(ns) : nullptr;
        const BasicLocalVoPtr record = local ? local->get(id) : nullptr;
        if (!record)
            return std::nullopt;
        return record->vname();
    };
    s.userName = [holder](const QString& userId) {
        LocalBLoC* users = holder ? holder->local(QStringLiteral("user")) : nullptr;
        return users ? users->getVoName(userId) : QString();
    };
    s.reference = [dao](const std::shared_ptr<ChangeLogVo>& row, bool oldValue) {
        return dao->reference(row, oldValue);
    };
    s.dictionaries = &provider.dictionaryBLoC();
    return s;
}

ChangeLogValue::ChangeLogValue(std::shared_ptr<ChangeLogVo> row, std::optional<QString> value, bool oldValue,
                               std::shared_ptr<const ChangeLogServices> services, QWidget* parent)
    : QLabel(parent), _row(std::move(row)), _value(std::move(value)), _services(std::move(services)) {
    setObjectName(oldValue ? QStringLiteral("changeLogOldValue") : QStringLiteral("changeLogNewValue"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    refresh();
    const bool hidden = _row->hidden.value_or(false);
    if (!hidden && _value && !_value->isEmpty() && _row->dictionaryKey && _services->dictionaries) {
        const QString type = *_row->dictionaryKey;
        connect(_services->dictionaries.data(), &DictionaryBLoC::changed, this,
                [this, type](const QString& changedType) {
                    if (changedType == type)
                        refresh();
                });
    }
    if (changeLogNeedsReference(*_row, _value, _services->lookups)) {
        if (_services->reference)
            startDetached(resolveReference(_services->reference(_row, oldValue)));
        else
            setText(QStringLiteral("对象不可用"));
    }
}

void ChangeLogValue::refresh() {
    setText(changeLogValueText(*_row, _value, _services->lookups));
}

QCoro::Task<> ChangeLogValue::resolveReference(QFuture<std::optional<QString>> name) {
    QPointer<ChangeLogValue> self(this);
    std::optional<QString> resolved;
    try {
        resolved = co_await name;
    } catch (...) {
        // Shown as unavailable; the lookup has reported its own failure.
    }
    if (!self)
        co_return;
    setText(resolved ? *resolved : QStringLiteral("对象不可用"));
}

// ---- ChangeLogTable -------------------------------------------------------------------------

ChangeLogTableLayout changeLogTableLayout(int width) {
    ChangeLogTableLayout layout;
    if (width >= 900) {
        layout.inset = 10;
        const int rest = std::max(0, width - 160 - 115 - 240);
        layout.widths = {160, 115, 240, rest / 2, rest - rest / 2};
        return layout;
    }
    layout.inset = 4;
    const std::array<double, 5> parts{1.4, 1.0, 1.7, 1.7, 1.7};
    double total = 0;
    for (double p : parts)
        total += p;
    int used = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        layout.widths[i] = i + 1 == parts.size() ? width - used : int(std::floor(width * parts[i] / total));
        used += layout.widths[i];
    }
    return layout;
}

namespace {

constexpr QRgb changeLogGridRgba = 0x33777777;

// The grid's lines are drawn under the cells, one pixel each.
class ChangeLogGrid : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> columnEdges;
    std::vector<int> rowEdges;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor::fromRgba(changeLogGridRgba));
        const int right = width() - 1;
        const int bottom = height() - 1;
        for (int x : columnEdges)
            p.drawLine(std::min(x, right), 0, std::min(x, right), bottom);
        for (int y : rowEdges)
            p.drawLine(0, std::min(y, bottom), right, std::min(y, bottom));
    }
};

QLabel* changeLogCellLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The operator: the user's name (or "未知账户") and, for changes made by the agent, the "AI" badge.
QWidget* changeLogOperatorCell(const ChangeLogVo& row, const ChangeLogServices& services, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const QString name = row.userId && services.userName ? services.userName(*row.userId) : QString();
    auto* user = changeLogCellLabel(name.isEmpty() ? QStringLiteral("未知账户") : name, cell);
    user->setObjectName(QStringLiteral("changeLogUser"));
    line->addWidget(user, 0);
    if (row.createByAi.value_or(false)) {
        auto* badge = new QLabel(QStringLiteral("AI"), cell);
        badge->setObjectName(QStringLiteral("creationOriginBadge"));
        badge->setAccessibleName(QStringLiteral("AI 代创建"));
        badge->setStyleSheet(
            QStringLiteral("background: #E8F0FE; color: #2459A6; border-radius: 3px; "
                           "font-size: 10px; font-weight: 600; padding: 0px 3px;"));
        line->addWidget(badge, 0);
    }
    line->addStretch(1);
    return cell;
}

QWidget* changeLogFieldCell(const ChangeLogVo& row, QWidget* parent) {
    QString text = row.fieldName.value_or(QStringLiteral("字段"));
    if (row.targetName && !row.targetName->isEmpty())
        text += QLatin1Char('\n') + *row.targetName;
    return changeLogCellLabel(text, parent);
}

}  // namespace

ChangeLogTable::ChangeLogTable(const ChangeLogController::Rows& rows,
                               std::shared_ptr<const ChangeLogServices> services, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("changeLogTable"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("changeLogScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false);
    column->addWidget(_scroll);
    _grid = new ChangeLogGrid(_scroll);
    _grid->setObjectName(QStringLiteral("changeLogGrid"));
    _scroll->setWidget(_grid);
    _scroll->viewport()->installEventFilter(this);

    QList<QWidget*> header;
    for (const char* title : {"时间", "操作人", "字段 / 对象", "原值", "新值"}) {
        QLabel* label = changeLogCellLabel(QString::fromUtf8(title), _grid);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        header << label;
    }
    _cells.push_back(header);
    for (const std::shared_ptr<ChangeLogVo>& row : rows) {
        QList<QWidget*> cells;
        cells << changeLogCellLabel(row->changeTime.value_or(QStringLiteral("未知时间")), _grid);
        cells << changeLogOperatorCell(*row, *services, _grid);
        cells << changeLogFieldCell(*row, _grid);
        cells << new ChangeLogValue(row, row->oldVal, true, services, _grid);
        cells << new ChangeLogValue(row, row->newVal, false, services, _grid);
        _cells.push_back(cells);
    }
}

QList<QWidget*> ChangeLogTable::rowCells(int row) const {
    return row >= 0 && row < int(_cells.size()) ? _cells[size_t(row)] : QList<QWidget*>();
}

bool ChangeLogTable::eventFilter(QObject* watched, QEvent* event) {
    // The columns follow the width the rows get: the scroll area's viewport.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ChangeLogTable::place() {
    const int width = _scroll->viewport()->width();
    _layout = changeLogTableLayout(width);
    auto* grid = static_cast<ChangeLogGrid*>(_grid);
    grid->columnEdges.clear();
    grid->rowEdges.clear();
    int x = 0;
    for (int w : _layout.widths) {
        grid->columnEdges.push_back(x);
        x += w;
    }
    grid->columnEdges.push_back(width - 1);
    const int inset = _layout.inset;
    int y = 0;
    for (const QList<QWidget*>& cells : _cells) {
        grid->rowEdges.push_back(y);
        int height = 0;
        for (int i = 0; i < cells.size(); ++i) {
            const int inner = std::max(1, _layout.widths[size_t(i)] - 2 * inset);
            const int h = cells[i]->hasHeightForWidth() ? cells[i]->heightForWidth(inner)
                                                        : cells[i]->sizeHint().height();
            height = std::max(height, h);
        }
        int left = 0;
        for (int i = 0; i < cells.size(); ++i) {
            const int w = _layout.widths[size_t(i)];
            const int inner = std::max(1, w - 2 * inset);
            const int h = cells[i]->hasHeightForWidth() ? cells[i]->heightForWidth(inner)
                                                        : cells[i]->sizeHint().height();
            // Vertically centred in the row.
            cells[i]->setGeometry(left + inset, y + inset + (height - h) / 2, inner, h);
            left += w;
        }
        y += height + 2 * inset;
    }
    grid->rowEdges.push_back(y);
    grid->resize(width, y + 1);
    grid->update();
}

// ---- ChangeLogBody, ChangeLogDialog ---------------------------------------------------------

ChangeLogBody::ChangeLogBody(ChangeLogController::Loader loader, ChangeLogServices services, bool mobile,
                             QWidget* parent)
    : QWidget(parent), _services(std::make_shared<const ChangeLogServices>(std::move(services))) {
    setObjectName(QStringLiteral("changeLogBody"));
    _controller = new ChangeLogController(std::move(loader), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _states = new QStackedWidget(this);
    column->addWidget(_states);

    auto* loading = new QWidget(_states);
    loading->setObjectName(QStringLiteral("loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* ring = new QProgressBar(loading);
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(120);
    loadingColumn->addWidget(ring, 0, Qt::AlignCenter);
    _states->addWidget(loading);

    auto* failed = new QWidget(_states);
    failed->setObjectName(QStringLiteral("failed"));
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    failedColumn->addWidget(new QLabel(QStringLiteral("加载变更记录失败"), failed), 0, Qt::AlignHCenter);
    _retry = new QPushButton(QStringLiteral("重试"), failed);
    _retry->setObjectName(QStringLiteral("changeLogRetry"));
    _retry->setFlat(mobile);  // a text button on phones
    failedColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    _states->addWidget(failed);
    connect(_retry, &QPushButton::clicked, this, [this] { startDetached(_controller->load()); });

    auto* empty = new QLabel(QStringLiteral("暂无变更记录"), _states);
    empty->setObjectName(QStringLiteral("empty"));
    empty->setAlignment(Qt::AlignCenter);
    _states->addWidget(empty);

    connect(_controller, &ChangeLogController::changed, this, &ChangeLogBody::refresh);
    startDetached(_controller->load());
    refresh();
}

QString ChangeLogBody::shownState() const {
    return _states->currentWidget()->objectName();
}

void ChangeLogBody::refresh() {
    const ChangeLogController::Rows& rows = _controller->rows();
    QString state;
    if (_controller->loading() && rows.empty())
        state = QStringLiteral("loading");
    else if (_controller->failed() && rows.empty())
        state = QStringLiteral("failed");
    else if (rows.empty())
        state = QStringLiteral("empty");
    else
        state = QStringLiteral("rows");
    if (state == u"rows" && !_table) {
        _table = new ChangeLogTable(rows, _services, _states);
        _table->setObjectName(QStringLiteral("rows"));
        _states->addWidget(_table);
    }
    for (int i = 0; i < _states->count(); ++i) {
        if (_states->widget(i)->objectName() == state)
            _states->setCurrentIndex(i);
    }
}

ChangeLogDialog::ChangeLogDialog(ChangeLogController::Loader loader, ChangeLogServices services,
                                 QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("changeLogDialog"));
    setMaximumSize(1200, 680);
    setStyleSheet(QStringLiteral("#changeLogDialog { background: white; border-radius: 6px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("变更记录");
    auto* titleBar = new CommonDialogTitle(title, this);
    titleBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(titleBar);

    _body = new ChangeLogBody(std::move(loader), std::move(services), false, this);
    _body->setFixedSize(1140, 520);
    auto* bodyRow = new QHBoxLayout();
    bodyRow->setContentsMargins(30, 12, 30, 0);
    bodyRow->addWidget(_body);
    column->addLayout(bodyRow, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(30, 12, 30, 0);
    footer->addStretch(1);
    _close = new QPushButton(QStringLiteral("关闭"), this);
    _close->setObjectName(QStringLiteral("changeLogClose"));
    connect(_close, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    footer->addWidget(_close);
    column->addLayout(footer);
}

// ---- showNodeHistory --------------------------------------------------------------------------

QCoro::Task<> showNodeHistory(QWidget* context, QString productId, std::shared_ptr<const NodeVo> node) {
    std::optional<QString> nodeId;
    if (node) {
        if (std::dynamic_pointer_cast<const StockVo>(node) || !node->id)
            co_return;
        nodeId = node->id;
    }
    auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
    ChangeLogController::Loader loader = [dao, productId, nodeId] { return dao->node(productId, nodeId); };
    ChangeLogServices services = ChangeLogServices::app(BlocProvider::of(context), dao);
    auto builder = [loader, services](QWidget* parent) -> QWidget* {
        return new ChangeLogDialog(loader, services, parent);
    };
    QFuture<QVariant> closed = showWorkspaceBusinessDialogOrPage(context, std::move(builder));
    try {
        co_await closed;
    } catch (const WorkspaceDialogUnavailable&) {
        // The workspace cannot show it now: nothing is opened.
    }
}
