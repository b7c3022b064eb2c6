#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_tray.h"

#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "utils/date_format_utils.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using TrayKind = TagReconciliationSelectionContextKind;

constexpr qint64 tagReconciliationTrayPageSize = 30;
const QString tagReconciliationTrayBlue = QStringLiteral("#0F6CBD");

QString tagReconciliationTrayTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

QString tagReconciliationTrayLookup(const std::function<QString(const QString&)>& lookup,
                                    const std::optional<QString>& id) {
    const QString key = tagReconciliationTrayTrimmed(id);
    return key.isEmpty() || !lookup ? QString() : lookup(key);
}

QString tagReconciliationTrayTime(const std::optional<IsoDateTime>& time) {
    return time ? DateFormatUtils::formatToDateTime(time->toDateTime()) : QString();
}

QLabel* tagReconciliationTrayLabel(const QString& text, const QString& style, QWidget* parent,
                                   const QString& key = {}) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

// A label of at most `lines` lines; the rest is cut with an ellipsis.
QLabel* tagReconciliationTrayLines(const QString& text, int lines, int width, const QString& style,
                                   QWidget* parent, const QString& key = {}) {
    auto* label = tagReconciliationTrayLabel(text, style, parent, key);
    label->setWordWrap(true);
    label->setToolTip(text);
    const QFontMetrics metrics(label->font());
    QString shown = text;
    const auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, candidate).height() <=
               metrics.lineSpacing() * lines;
    };
    while (!shown.isEmpty() && !fits(shown == text ? shown : shown + QStringLiteral("…")))
        shown.chop(1);
    label->setText(shown == text ? text : shown + QStringLiteral("…"));
    return label;
}

QPushButton* tagReconciliationTrayButton(const QString& text, bool filled, QWidget* parent,
                                         const QString& key = {}) {
    auto* button = new QPushButton(text, parent);
    if (!key.isEmpty())
        button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        filled
            ? QStringLiteral("QPushButton{background:#0F6CBD;color:white;border:none;border-radius:4px;"
                             "padding:3px 10px;font-size:12px;}QPushButton:disabled{background:#A7C4E2;}")
            : QStringLiteral("QPushButton{background:white;color:#1F2937;border:1px solid #CBD5E1;"
                             "border-radius:4px;padding:3px 10px;font-size:12px;}"
                             "QPushButton:disabled{color:#A0AEC0;border-color:#E2E8F0;}"
                             "QPushButton:checked{background:#EAF3FF;color:#0F6CBD;border-color:#0F6CBD;}"));
    return button;
}

QPushButton* tagReconciliationTrayLink(const QString& text, QWidget* parent, const QString& key = {}) {
    auto* link = new QPushButton(text, parent);
    if (!key.isEmpty())
        link->setObjectName(key);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton{border:none;color:#0F6CBD;font-size:12px;padding:0 2px;}"
                       "QPushButton:disabled{color:#A0AEC0;}"));
    return link;
}

QProgressBar* tagReconciliationTrayProgress(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("tag-reconciliation-progress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background:#E2E8F0;}"
                       "QProgressBar::chunk{background:#0F6CBD;}"));
    return bar;
}

// A card is a focusable button: a click, Enter or Space selects its group.
class TagReconciliationTrayCard : public QFrame {
public:
    TagReconciliationTrayCard(const QString& key, bool selected, std::function<void()> tap, QWidget* parent)
        : QFrame(parent), _selected(selected), _tap(std::move(tap)) {
        setObjectName(key);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_StyledBackground);
        _restyle(false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _tap)
            _tap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            _tap) {
            _tap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QFrame::focusInEvent(event);
        _restyle(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QFrame::focusOutEvent(event);
        _restyle(false);
    }

private:
    void _restyle(bool focused) {
        const QString name = QStringLiteral("#") + objectName();
        setStyleSheet(
            _selected
                ? QStringLiteral("QFrame%1{border:2px solid #0F6CBD;background:#EAF3FF;border-radius:8px;}")
                      .arg(name)
            : focused
                ? QStringLiteral("QFrame%1{border:2px solid #0F6CBD;background:white;border-radius:8px;}")
                      .arg(name)
                : QStringLiteral("QFrame%1{border:1px solid #D8DEE8;background:white;border-radius:8px;}")
                      .arg(name));
    }

    bool _selected;
    std::function<void()> _tap;
};

}  // namespace

DesktopTagReconciliationTray::DesktopTagReconciliationTray(DesktopTagReconciliationTrayActions actions,
                                                           DesktopTagReconciliationTrayLookups lookups,
                                                           QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)), _lookups(std::move(lookups)) {
    setObjectName(QStringLiteral("tag-reconciliation-positioning-tray"));
    setFixedWidth(trayWidth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#tag-reconciliation-positioning-tray{background:white;border:1px solid #D8DEE8;"
                       "border-radius:10px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(15, 23, 42, 40));
    setGraphicsEffect(shadow);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(12, 12, 12, 12);
    _layout->setSpacing(8);
    _rebuild();
}

void DesktopTagReconciliationTray::setInputs(DesktopTagReconciliationTrayInputs inputs) {
    _inputs = std::move(inputs);
    // A card keeps its tag list only while the same group (id and calculation) stays listed.
    std::map<QString, std::shared_ptr<DesktopTagReconciliationCardState>> kept;
    for (const TagReconciliationGroup& group : _inputs.groups) {
        const auto it = _cards.find(group.key());
        if (it != _cards.end() && it->second->groupId == group.id &&
            it->second->calculatedAt == group.calculatedAt)
            kept.emplace(group.key(), it->second);
        else
            kept.emplace(group.key(), std::make_shared<DesktopTagReconciliationCardState>(
                                          DesktopTagReconciliationCardState{
                                              group.id, group.calculatedAt, {}, false, 0, 0}));
    }
    _cards = std::move(kept);
    _rebuild();
}

QString DesktopTagReconciliationTray::decimalText(double value) {
    const std::optional<Decimal> exact = Decimal::tryParse(QString::number(value, 'g', 15));
    return exact ? exact->toString() : QStringLiteral("0");
}

QString DesktopTagReconciliationTray::filterLabel(
    TagReconciliationFilter filter, const TagReconciliationCounts& counts,
    const std::function<QString(const QString&)>& anomalyTypeName) {
    QString name;
    if (filter == TagReconciliationFilter::ignored) {
        name = QStringLiteral("已忽略");
    } else {
        const QString code = tagReconciliationFilters().code(filter);
        name = anomalyTypeName ? anomalyTypeName(code) : QString();
        if (name.isEmpty())
            name = code;
    }
    qint64 count = 0;
    for (const auto& [f, n] : counts) {
        if (f == filter)
            count = n;
    }
    return name + QStringLiteral("（") + QString::number(count) + QStringLiteral("）");
}

QString DesktopTagReconciliationTray::bannerText(const TagReconciliationSelectionContext& context) {
    switch (context.kind) {
        case TrayKind::none:
            return {};
        case TrayKind::currentFactory:
            return QStringLiteral("已聚焦当前厂区 ") + QString::number(context.currentShelfCount) +
                   QStringLiteral(" 个库位");
        case TrayKind::otherFactory: {
            // Areas in the order the group's locations name them.
            QStringList entries;
            QStringList seen;
            if (context.group) {
                for (const TagReconciliationLocation& location : context.group->locations) {
                    const QString id = tagReconciliationTrayTrimmed(location.factoryAreaId);
                    if (!context.factoryAreaNames.contains(id) || seen.contains(id))
                        continue;
                    seen.append(id);
                    entries.append(context.factoryAreaNames.value(id) + QStringLiteral("（") +
                                   QString::number(context.shelfCountByArea.value(id)) +
                                   QStringLiteral("个库位）"));
                }
            }
            return QStringLiteral("当前厂区没有该异常标签，目标位置：") + entries.join(QStringLiteral("、"));
        }
        case TrayKind::unavailableOnCanvas:
            return QStringLiteral("当前画布没有该异常标签；可在下方查看标签确认库位");
        case TrayKind::unknownLocation: {
            const qint64 n = context.group && context.group->unlocatedTagCount > 0
                                 ? context.group->unlocatedTagCount
                             : context.group ? context.group->tagCount
                                             : 0;
            return QStringLiteral("该异常组有") + QString::number(n) +
                   QStringLiteral("张未知位置标签，无法在画布定位；可在下方查看标签");
        }
        case TrayKind::noTags:
            return QStringLiteral("该异常组尚无标签，无法在画布定位；可在下方绑定标签");
    }
    return {};
}

QString DesktopTagReconciliationTray::tagKey(const BizTagVo& tag) {
    const std::optional<QString> taken = tag.id ? tag.id : tag.tagNo ? tag.tagNo : tag.cardNo;
    return taken && !taken->isEmpty() ? *taken : QStringLiteral("未生成编号");
}

std::shared_ptr<DesktopTagReconciliationCardState> DesktopTagReconciliationTray::_cardState(
    const QString& key) const {
    const auto it = _cards.find(key);
    return it == _cards.end() ? nullptr : it->second;
}

QString DesktopTagReconciliationTray::_amount(double value, const QString& unitId) const {
    const QString text = decimalText(value);
    return _lookups.amountText ? _lookups.amountText(text, unitId) : text;
}

void DesktopTagReconciliationTray::toggleTags(const QString& groupKey) {
    const auto state = _cardState(groupKey);
    if (!state || state->loadingTags)
        return;
    if (state->loadedTags) {
        state->loadedTags.reset();
        _rebuild();
        return;
    }
    startDetached(_loadTagPage(groupKey, 1, true));
}

void DesktopTagReconciliationTray::loadMoreTags(const QString& groupKey) {
    const auto state = _cardState(groupKey);
    if (!state || state->loadingTags || !state->loadedTags)
        return;
    startDetached(_loadTagPage(groupKey, state->lastTagPage + 1, false));
}

QCoro::Task<> DesktopTagReconciliationTray::_loadTagPage(QString groupKey, qint64 page, bool replace) {
    const auto state = _cardState(groupKey);
    const auto group = std::find_if(_inputs.groups.begin(), _inputs.groups.end(),
                                    [&](const TagReconciliationGroup& g) { return g.key() == groupKey; });
    if (!state || group == _inputs.groups.end())
        co_return;
    const TagReconciliationGroup target = *group;
    state->loadingTags = true;
    _rebuild();
    QPointer<DesktopTagReconciliationTray> self(this);
    DesktopTagReconciliationTrayActions::TagPage loaded;
    try {
        if (_actions.loadTags) {
            auto loading = _actions.loadTags(target, page);
            loaded = co_await std::move(loading);
        }
    } catch (...) {
        // A failed page only ends the card's loading; the error was shown where it happened.
        state->loadingTags = false;
        if (self && _cardState(groupKey) == state)
            _rebuild();
        co_return;
    }
    state->loadingTags = false;
    // The card is gone (or shows another group) when its state is no longer the tray's.
    if (!self || _cardState(groupKey) != state)
        co_return;
    if (replace) {
        state->loadedTags = loaded ? loaded->items : std::vector<BizTagVo>{};
        state->tagTotal = loaded ? loaded->total : 0;
        state->lastTagPage = 1;
    } else if (loaded) {
        state->loadedTags->insert(state->loadedTags->end(), loaded->items.begin(), loaded->items.end());
        state->tagTotal = loaded->total;
        state->lastTagPage = loaded->page;
    }
    _rebuild();
}

void DesktopTagReconciliationTray::_rebuild() {
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    // The old build may hold the button whose click got us here: it goes once the click is done.
    if (_content) {
        _content->hide();
        _layout->removeWidget(_content);
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _scroll = nullptr;
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _layout->addWidget(_content);
    column->addWidget(_buildHeader());

    const auto scopeAreas = [this] {
        QStringList names;
        if (_inputs.task) {
            for (const TagReconciliationManagedArea& area : _inputs.task->managedAreas) {
                if (!area.name.trimmed().isEmpty())
                    names.append(area.name.trimmed());
            }
        }
        return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral("、"));
    };
    column->addWidget(tagReconciliationTrayLines(QStringLiteral("本次核对辖区：") + scopeAreas(), 2,
                                                 trayWidth - 26,
                                                 QStringLiteral("color:#475569;font-size:12px;"), _content,
                                                 QStringLiteral("tag-reconciliation-scope")));
    column->addWidget(tagReconciliationTrayLabel(
        QStringLiteral("计算时间：") +
            tagReconciliationTrayTime(_inputs.task ? _inputs.task->time : std::nullopt) +
            QStringLiteral("　异常组：") + QString::number(_inputs.task ? _inputs.task->anomalyGroups : 0),
        QStringLiteral("color:#475569;font-size:12px;"), _content,
        QStringLiteral("tag-reconciliation-time")));

    auto* filters = new QHBoxLayout;
    filters->setSpacing(6);
    for (const auto filter : {TagReconciliationFilter::tagConflict, TagReconciliationFilter::uncovered,
                              TagReconciliationFilter::ignored}) {
        auto* toggle = tagReconciliationTrayButton(
            filterLabel(filter, _inputs.counts, _lookups.anomalyTypeName), false, _content,
            QStringLiteral("tag-reconciliation-filter-") + tagReconciliationFilters().name(filter));
        toggle->setCheckable(true);
        toggle->setChecked(filter == _inputs.activeFilter);
        connect(toggle, &QPushButton::clicked, this, [this, filter] {
            if (_actions.changeFilter)
                _actions.changeFilter(filter);
        });
        filters->addWidget(toggle, 1);
    }
    column->addLayout(filters);

    const TagReconciliationSelectionContext context = TagReconciliationSelectionContext::fromGroups(
        _inputs.focusedShelfIds, _inputs.currentFactoryArea, _inputs.factoryAreas, _inputs.groups,
        _inputs.selectedGroupKey);
    if (context.kind != TrayKind::none)
        column->addWidget(_buildBanner(context));
    if (_inputs.loading)
        column->addWidget(tagReconciliationTrayProgress(_content));
    column->addWidget(_buildBody(), 1);
    // The list keeps its place once the new build is laid out.
    if (_scroll && scrolled > 0) {
        QMetaObject::invokeMethod(
            _scroll.data(),
            [scroll = _scroll, scrolled] {
                if (scroll)
                    scroll->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
}

QWidget* DesktopTagReconciliationTray::_buildHeader() {
    auto* header = new QWidget(_content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(tagReconciliationTrayLabel(
        QStringLiteral("标签核对"), QStringLiteral("font-size:15px;font-weight:600;color:#0F172A;"), header));
    row->addStretch(1);
    auto* refresh = tagReconciliationTrayButton(QStringLiteral("刷新"), false, header,
                                                QStringLiteral("tag-reconciliation-refresh-button"));
    refresh->setEnabled(!_inputs.loading && !_inputs.changePending);
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (_actions.refresh)
            _actions.refresh();
    });
    auto* recheckAll = tagReconciliationTrayButton(QStringLiteral("全量复核"), false, header,
                                                   QStringLiteral("tag-reconciliation-recheck-all-button"));
    recheckAll->setToolTip(QStringLiteral("重新核对本任务当前的全部异常组"));
    recheckAll->setEnabled(!_inputs.loading && !_inputs.changePending && _inputs.canWrite);
    connect(recheckAll, &QPushButton::clicked, this, [this] {
        if (_actions.recheckAll)
            _actions.recheckAll();
    });
    row->addWidget(refresh);
    row->addWidget(recheckAll);
    return header;
}

QWidget* DesktopTagReconciliationTray::_buildBanner(const TagReconciliationSelectionContext& context) {
    const bool info = context.kind == TrayKind::currentFactory;
    auto* banner = new QFrame(_content);
    banner->setObjectName(QStringLiteral("tag-reconciliation-selection-context"));
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(
        info ? QStringLiteral("#tag-reconciliation-selection-context{border:1px solid #B9D7F5;"
                              "background:#F3F8FE;border-radius:6px;}")
             : QStringLiteral("#tag-reconciliation-selection-context{border:1px solid #E5C46A;"
                              "background:#FFF8E6;border-radius:6px;}"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(8, 6, 4, 6);
    row->setSpacing(6);
    auto* icon = new QLabel(banner);
    icon->setPixmap(style()
                        ->standardIcon(info ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning)
                        .pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* text = tagReconciliationTrayLabel(bannerText(context),
                                            info ? QStringLiteral("color:#0F3D6E;font-size:12px;")
                                                 : QStringLiteral("color:#7A5200;font-size:12px;"),
                                            banner, QStringLiteral("tag-reconciliation-selection-text"));
    text->setWordWrap(true);
    texts->addWidget(text);
    if (context.kind == TrayKind::otherFactory && !context.otherFactoryAreas.empty()) {
        auto* links = new QHBoxLayout;
        links->setSpacing(8);
        for (const FactoryAreaVo& area : context.otherFactoryAreas) {
            const QString id = area.id.value_or(QString()).trimmed();
            auto* link =
                tagReconciliationTrayLink(QStringLiteral("切换") + area.name.value_or(QString()), banner,
                                          QStringLiteral("tag-reconciliation-switch-factory-") + id);
            connect(link, &QPushButton::clicked, this, [this, area] {
                if (_actions.switchFactory)
                    _actions.switchFactory(area);
            });
            links->addWidget(link);
        }
        links->addStretch(1);
        texts->addLayout(links);
    }
    row->addLayout(texts, 1);
    auto* close = new QPushButton(QStringLiteral("×"), banner);
    close->setObjectName(QStringLiteral("tag-reconciliation-clear-selection-button"));
    close->setFlat(true);
    close->setFixedSize(20, 20);
    close->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#64748B;font-size:14px;}"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (_actions.clearSelection)
            _actions.clearSelection();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return banner;
}

QWidget* DesktopTagReconciliationTray::_buildBody() {
    const bool listed = !_inputs.groups.empty() || _inputs.loading;
    if (!listed) {
        auto* empty = new QWidget(_content);
        empty->setObjectName(QStringLiteral("tag-reconciliation-empty"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        const QString text = _inputs.total > 0 ? QStringLiteral("异常组尚未加载")
                             : _inputs.activeFilter == TagReconciliationFilter::ignored
                                 ? QStringLiteral("暂无已忽略异常组")
                                 : QStringLiteral("未发现此类数量差异");
        column->addWidget(tagReconciliationTrayLabel(text, QStringLiteral("color:#64748B;font-size:13px;"),
                                                     empty, QStringLiteral("tag-reconciliation-empty-text")),
                          0, Qt::AlignHCenter);
        if (_inputs.total > 0) {
            auto* retry = tagReconciliationTrayButton(QStringLiteral("重新加载异常组"), false, empty,
                                                      QStringLiteral("tag-reconciliation-retry-groups"));
            connect(retry, &QPushButton::clicked, this, [this] {
                if (_actions.loadMoreGroups)
                    _actions.loadMoreGroups();
            });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
        column->addStretch(1);
        return empty;
    }
    _scroll = new QScrollArea(_content);
    _scroll->setObjectName(QStringLiteral("tag-reconciliation-group-list"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(_scroll);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    for (const TagReconciliationGroup& group : _inputs.groups)
        column->addWidget(_buildCard(group, list));
    if (qint64(_inputs.groups.size()) < _inputs.total) {
        auto* more = tagReconciliationTrayButton(QStringLiteral("加载更多异常组"), false, list,
                                                 QStringLiteral("tag-reconciliation-load-more-groups"));
        more->setEnabled(!_inputs.loading);
        connect(more, &QPushButton::clicked, this, [this] {
            if (_actions.loadMoreGroups)
                _actions.loadMoreGroups();
        });
        column->addWidget(more);
    }
    column->addStretch(1);
    _scroll->setWidget(list);
    return _scroll;
}

QWidget* DesktopTagReconciliationTray::_buildCard(const TagReconciliationGroup& group, QWidget* parent) {
    const QString key = group.key();
    const bool selected = _inputs.selectedGroupKey && *_inputs.selectedGroupKey == key;
    const bool conflict = group.anomalyType == u"TAG_CONFLICT";
    const bool pending = _inputs.groupChangePending && _inputs.groupChangePending(key);
    const bool mayChange = _inputs.canWrite && !pending;
    const auto state = _cardState(key);

    auto* card = new TagReconciliationTrayCard(
        QStringLiteral("tag-reconciliation-group-") + key, selected,
        [this, group] {
            if (_actions.selectGroup)
                _actions.selectGroup(group);
        },
        parent);
    card->setAccessibleName((conflict ? QStringLiteral("标签冲突") : QStringLiteral("覆盖不足")) +
                            QStringLiteral("异常组 ") + group.nodeName.value_or(group.nodeId));
    card->setAccessibleDescription(QStringLiteral("按回车或空格选择，再次激活取消选择"));
    card->setProperty("selected", selected);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    // Identity: product and batch, then part and node.
    auto* identity = new QWidget(card);
    identity->setObjectName(QStringLiteral("tag-reconciliation-group-identity"));
    auto* identityColumn = new QVBoxLayout(identity);
    identityColumn->setContentsMargins(0, 0, 0, 0);
    identityColumn->setSpacing(2);
    auto* first = new QHBoxLayout;
    QString product = tagReconciliationTrayLookup(_lookups.itemName, group.belongItemId);
    auto* productLabel =
        tagReconciliationTrayLabel(product.isEmpty() ? QStringLiteral("未知产品") : product,
                                   QStringLiteral("font-size:13px;font-weight:600;color:#0F172A;"), identity,
                                   QStringLiteral("tag-reconciliation-product"));
    const QString batchCode = tagReconciliationTrayTrimmed(group.batchCode);
    auto* chip = tagReconciliationTrayLabel(
        QStringLiteral("#") + (group.defaultBatch     ? QStringLiteral("默认批次")
                               : !batchCode.isEmpty() ? batchCode
                                                      : group.batchId),
        QStringLiteral("font-size:11px;color:#475569;background:#F1F5F9;border-radius:4px;padding:1px 6px;"),
        identity, QStringLiteral("tag-reconciliation-batch"));
    first->addWidget(productLabel, 1);
    first->addWidget(chip);
    identityColumn->addLayout(first);
    const std::optional<QString> part = group.displayPartName();
    const QString nodeName = tagReconciliationTrayTrimmed(group.nodeName);
    const QString nodeText = nodeName.isEmpty() ? QStringLiteral("节点 ") + group.nodeId : nodeName;
    identityColumn->addWidget(
        tagReconciliationTrayLabel((part ? *part + QStringLiteral(" · ") : QString()) + nodeText,
                                   part ? QStringLiteral("font-size:12px;color:#334155;")
                                        : QStringLiteral("font-size:12px;color:#334155;font-weight:600;"),
                                   identity, QStringLiteral("tag-reconciliation-node")));
    column->addWidget(identity);

    if (group.ignored) {
        const QString user = tagReconciliationTrayLookup(_lookups.userName, group.ignoredUserId);
        column->addWidget(tagReconciliationTrayLabel(
            QStringLiteral("由 ") + (user.isEmpty() ? QStringLiteral("未知用户") : user) +
                QStringLiteral(" 于 ") + tagReconciliationTrayTime(group.ignoredTime) +
                QStringLiteral(" 忽略"),
            QStringLiteral("font-size:11px;color:#64748B;"), card,
            QStringLiteral("tag-reconciliation-ignored-metadata")));
    }

    // Node and tag amounts with the difference between them; the larger side stands out.
    auto* comparison = new QWidget(card);
    comparison->setObjectName(QStringLiteral("tag-reconciliation-amount-comparison"));
    comparison->setFixedHeight(52);
    auto* sides = new QHBoxLayout(comparison);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(4);
    const QString amber = QStringLiteral("color:#9A6700;background:#FFF8E6;");
    const QString blue = QStringLiteral("color:#0F6CBD;background:#EAF3FF;");
    const QString neutral = QStringLiteral("color:#334155;background:#F8FAFC;");
    const auto side = [&](const QString& title, double amount, const QString& look, const QString& sideKey) {
        auto* box = new QLabel(title + u'\n' + _amount(amount, group.unitId), comparison);
        box->setObjectName(sideKey);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(look + QStringLiteral("border-radius:6px;font-size:12px;"));
        return box;
    };
    sides->addWidget(side(QStringLiteral("节点数量"), group.nodeAmount, conflict ? neutral : blue,
                          QStringLiteral("tag-reconciliation-node-amount")),
                     1);
    auto* badge = new QLabel((conflict ? QString() : QStringLiteral("← ")) + QStringLiteral("多") +
                                 _amount(group.differenceAmount, group.unitId) +
                                 (conflict ? QStringLiteral(" →") : QString()),
                             comparison);
    badge->setObjectName(QStringLiteral("tag-reconciliation-difference"));
    badge->setFixedWidth(82);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet((conflict ? amber : blue) + QStringLiteral("border-radius:10px;font-size:11px;"));
    sides->addWidget(badge);
    sides->addWidget(side(QStringLiteral("标签数量"), group.tagAmount, conflict ? amber : neutral,
                          QStringLiteral("tag-reconciliation-tag-amount")),
                     1);
    column->addWidget(comparison);

    if (group.unlocatedTagCount > 0)
        column->addWidget(tagReconciliationTrayLabel(QString::number(group.unlocatedTagCount) +
                                                         QStringLiteral(" 张未知库位标签 · ") +
                                                         _amount(group.unlocatedAmount, group.unitId),
                                                     QStringLiteral("font-size:12px;color:#9A6700;"), card,
                                                     QStringLiteral("tag-reconciliation-unlocated")));
    column->addWidget(tagReconciliationTrayLines(
        QStringLiteral("库位：") + TagReconciliationSelectionContext::locationSummary(
                                       _inputs.currentFactoryArea, _inputs.factoryAreas, group),
        2, trayWidth - 60, QStringLiteral("font-size:12px;color:#475569;"), card,
        QStringLiteral("tag-reconciliation-location-summary")));

    auto* primary = new QWidget(card);
    primary->setObjectName(QStringLiteral("tag-reconciliation-primary-actions"));
    auto* primaryRow = new QHBoxLayout(primary);
    primaryRow->setContentsMargins(0, 0, 0, 0);
    primaryRow->setSpacing(6);
    const bool open = state && state->loadedTags;
    auto* tagsButton =
        tagReconciliationTrayButton(open ? QStringLiteral("收起标签") : QStringLiteral("查看标签"), false,
                                    primary, QStringLiteral("tag-reconciliation-toggle-tags"));
    tagsButton->setEnabled(!(state && state->loadingTags));
    connect(tagsButton, &QPushButton::clicked, this, [this, key] { toggleTags(key); });
    auto* recheck = tagReconciliationTrayButton(QStringLiteral("复核"), false, primary,
                                                QStringLiteral("tag-reconciliation-recheck"));
    recheck->setEnabled(mayChange);
    connect(recheck, &QPushButton::clicked, this, [this, group] {
        if (_actions.recheck)
            _actions.recheck(group);
    });
    auto* graph = tagReconciliationTrayButton(QStringLiteral("打开节点图"), false, primary,
                                              QStringLiteral("tag-reconciliation-open-node-graph"));
    connect(graph, &QPushButton::clicked, this, [this, group] {
        if (_actions.openNodeGraph)
            _actions.openNodeGraph(group);
    });
    primaryRow->addWidget(tagsButton);
    primaryRow->addWidget(recheck);
    primaryRow->addWidget(graph);
    if (_inputs.canWrite) {
        auto* ignore = tagReconciliationTrayButton(
            group.ignored ? QStringLiteral("恢复") : QStringLiteral("忽略"), group.ignored, primary,
            QStringLiteral("tag-reconciliation-toggle-ignored"));
        ignore->setEnabled(mayChange);
        connect(ignore, &QPushButton::clicked, this, [this, group] {
            if (_actions.setIgnored)
                _actions.setIgnored(group, !group.ignored);
        });
        primaryRow->addWidget(ignore);
    }
    primaryRow->addStretch(1);
    column->addWidget(primary);

    if (!group.ignored) {
        auto* remedies = new QWidget(card);
        remedies->setObjectName(QStringLiteral("tag-reconciliation-remediation-actions"));
        auto* remedyRow = new QHBoxLayout(remedies);
        remedyRow->setContentsMargins(0, 0, 0, 0);
        remedyRow->setSpacing(6);
        auto* adjust =
            tagReconciliationTrayButton(conflict ? QStringLiteral("节点盘盈") : QStringLiteral("节点盘亏"),
                                        false, remedies, QStringLiteral("tag-reconciliation-adjust-node"));
        connect(adjust, &QPushButton::clicked, this, [this, group] {
            if (_actions.adjustNode)
                _actions.adjustNode(group);
        });
        remedyRow->addWidget(adjust);
        if (!conflict && group.tagCount == 0) {
            auto* bind = tagReconciliationTrayButton(QStringLiteral("绑定标签"), true, remedies,
                                                     QStringLiteral("tag-reconciliation-bind-tags"));
            connect(bind, &QPushButton::clicked, this, [this, group] {
                if (_actions.bindTags)
                    _actions.bindTags(group);
            });
            remedyRow->addWidget(bind);
        }
        remedyRow->addStretch(1);
        column->addWidget(remedies);
    }

    if (state && state->loadingTags)
        column->addWidget(tagReconciliationTrayProgress(card));
    if (state && state->loadedTags) {
        for (const BizTagVo& tag : *state->loadedTags)
            column->addWidget(_buildTagRow(tag, card));
        const qint64 loaded = qint64(state->loadedTags->size());
        if (loaded < state->tagTotal) {
            auto* more =
                tagReconciliationTrayLink(QStringLiteral("加载更多标签（") + QString::number(loaded) + u'/' +
                                              QString::number(state->tagTotal) + QStringLiteral("）"),
                                          card, QStringLiteral("tag-reconciliation-load-more-tags"));
            more->setEnabled(!state->loadingTags);
            connect(more, &QPushButton::clicked, this, [this, key] { loadMoreTags(key); });
            column->addWidget(more, 0, Qt::AlignLeft);
        }
    }
    return card;
}

QWidget* DesktopTagReconciliationTray::_buildTagRow(const BizTagVo& tag, QWidget* parent) {
    const bool unlocated = tagReconciliationTrayTrimmed(tag.shelfId).isEmpty();
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("tag-reconciliation-tag-") + tagKey(tag));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;background:%3;border-radius:4px;}")
                           .arg(row->objectName(),
                                unlocated ? QStringLiteral("#F1D58A") : QStringLiteral("#E6EAF0"),
                                unlocated ? QStringLiteral("#FFFBEB") : QStringLiteral("#F8FAFC")));
    row->setProperty("unlocated", unlocated);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 3, 6, 3);
    line->setSpacing(6);
    if (unlocated) {
        auto* warning = new QLabel(row);
        warning->setObjectName(QStringLiteral("tag-reconciliation-unlocated-warning"));
        warning->setToolTip(QStringLiteral("未知库位"));
        warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
        line->addWidget(warning);
    }
    const QString number = tag.number ? tag.number->toString() : QString();
    const QString real = tag.realAmount ? tag.realAmount->toString() : QString();
    QString quantity = _lookups.amountText ? _lookups.amountText(real.isEmpty() ? number : real,
                                                                 tag.unitId.value_or(QString()))
                                           : number;
    if (quantity.isEmpty())
        quantity = QStringLiteral("0");
    auto* amount =
        tagReconciliationTrayLabel(quantity, QStringLiteral("font-size:12px;font-weight:600;color:#0F172A;"),
                                   row, QStringLiteral("tag-reconciliation-tag-quantity"));
    amount->setFixedWidth(68);
    line->addWidget(amount);
    const QString shelfName = tagReconciliationTrayTrimmed(tag.shelfName);
    auto* location = tagReconciliationTrayLabel(unlocated             ? QStringLiteral("未知库位")
                                                : shelfName.isEmpty() ? QStringLiteral("库位")
                                                                      : shelfName,
                                                unlocated ? QStringLiteral("font-size:12px;color:#9A6700;")
                                                          : QStringLiteral("font-size:12px;color:#334155;"),
                                                row, QStringLiteral("tag-reconciliation-tag-location"));
    location->setFixedWidth(58);
    line->addWidget(location);
    const QString cardNo = tagReconciliationTrayTrimmed(tag.cardNo);
    const QString tagNo = tagReconciliationTrayTrimmed(tag.tagNo);
    const QString code = !cardNo.isEmpty()                       ? cardNo
                         : !tagNo.isEmpty()                      ? tagNo
                         : !tag.id.value_or(QString()).isEmpty() ? *tag.id
                                                                 : QStringLiteral("未生成卡号");
    auto* codeLabel = tagReconciliationTrayLabel(code, QStringLiteral("font-size:11px;color:#94A3B8;"), row,
                                                 QStringLiteral("tag-reconciliation-tag-code"));
    codeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(codeLabel, 1);
    auto* change = tagReconciliationTrayLink(QStringLiteral("改数量"), row,
                                             QStringLiteral("tag-reconciliation-change-quantity"));
    connect(change, &QPushButton::clicked, this, [this, tag] {
        if (_actions.changeTagQuantity)
            _actions.changeTagQuantity(tag);
    });
    auto* reset = tagReconciliationTrayLink(QStringLiteral("重置"), row,
                                            QStringLiteral("tag-reconciliation-reset-tag"));
    reset->setEnabled(tag.id.has_value() && !tag.id->isEmpty());
    connect(reset, &QPushButton::clicked, this, [this, tag] {
        if (_actions.resetTags)
            _actions.resetTags({tag});
    });
    line->addWidget(change);
    line->addWidget(reset);
    return row;
}
