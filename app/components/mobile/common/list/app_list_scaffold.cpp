#include "components/mobile/common/list/app_list_scaffold.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/filter_drawer.h"
#include "components/mobile/common/list/page_widget.h"
#include "components/mobile/common/loading_widget.h"
#include "components/mobile/common/search_display_style.h"
#include "dao/basic_dao.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// A pull of this many logical pixels at the top of the list refreshes it.
constexpr int kAppListScaffoldPullDistance = 64;

QLabel* appListScaffoldEmptyBox(const QString& text, int height, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("listEmptyText"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(height);
    QFont font = label->font();
    font.setPixelSize(qRound(AppTextStyles::scale(18)));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, mobile_list_colors::lightGrey());
    label->setPalette(palette);
    return label;
}

// searchPage hands back the page it was given when the reply failed; this carrier,
// which a reply's own page never holds, tells the two apart.
JsonValue appListScaffoldFailureMark(qint64 request) {
    return JsonValue(JsonObject{{QStringLiteral("appListScaffoldRequest"), JsonValue(request)}});
}
}  // namespace

AppListScaffold::AppListScaffold(AppListScaffoldConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _blocProvider(&BlocProvider::of(parent)) {
    setObjectName(QStringLiteral("appListScaffold"));
    // 1. The page as nothing loaded yet, and the screen's own holder.
    _page.pageSize = 20;
    _searchDataHolder = SearchDataHolder::create();

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_config.appBar)
        if (QWidget* bar = _config.appBar())
            column->addWidget(bar);
    _scroll = new QScrollArea(inner);
    _scroll->setObjectName(QStringLiteral("listScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("listContent"));
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    _rows = new QWidget(content);
    _rows->setObjectName(QStringLiteral("listRows"));
    auto* rowsLayout = new QVBoxLayout(_rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    _scroll->setWidget(content);
    _scroll->viewport()->installEventFilter(this);
    column->addWidget(_scroll, 1);
    _loadingWidget = new LoadingWidget(inner, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_loadingWidget);

    if (_config.searchBuilder)
        _searchArea = _config.searchBuilder(*this);
    if (!_searchArea)
        _searchArea = new QWidget;
    _searchArea->setParent(content);
    _body->addWidget(_searchArea);
    _body->addWidget(_rows);
    _body->addStretch(1);

    if (_config.hasRight) {
        if (_config.onInit)
            _config.onInit(*this);
        if (_config.searchParames && !_config.searchParames->isEmpty())
            _searchDataHolder->searchParames() = *_config.searchParames;
        if (!_config.initialConditions.isEmpty()) {
            // With initial conditions the stored fixed ones are not read.
            _fixConditionsRead = true;
            for (const SearchVoPtr& record : std::as_const(_config.initialConditions)) {
                if (!record || !record->isActive())
                    continue;
                _searchDataHolder->add(record);
            }
        }
        if (AppSp::hasPresf())
            _allExpanded =
                AppSp::presf().getBool(_config.listKey + QStringLiteral("_ALL_EXPANDED")).value_or(false);
        startSearch();
    }
    refreshView();
    // The first search has been sent: stored fixed conditions take effect with the next.
    readFixConditions();
}

AppListScaffold::~AppListScaffold() = default;

AppListScaffold& AppListScaffold::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* scaffold = qobject_cast<AppListScaffold*>(const_cast<QWidget*>(w)))
            return *scaffold;
    QString description =
        context ? QString::fromLatin1(context->metaObject()->className()) : QStringLiteral("null");
    if (context && !context->objectName().isEmpty())
        description += u'(' + context->objectName() + u')';
    throw StateError(
        QStringLiteral(
            "AppListScaffold.of() called with a context that does not contain a AppListScaffold.") +
        description);
}

void AppListScaffold::readFixConditions() {
    if (_fixConditionsRead)
        return;
    _fixConditionsRead = true;
    if (!AppSp::hasPresf())
        return;
    const std::optional<QString> stored =
        AppSp::presf().getString(QStringLiteral("fixConditions_") + _config.listKey);
    if (!stored)
        return;
    JsonValue json;
    try {
        json = JsonReader::parse(QStringView(*stored));
    } catch (...) {
        debugPrint(QStringLiteral("fixConditions_%1: %2")
                       .arg(_config.listKey, describeError(std::current_exception())));
        return;
    }
    if (!json.isArray())
        return;
    for (const JsonValue& element : json.toArray()) {
        if (!element.isObject())
            continue;
        try {
            _searchDataHolder->add(SearchVo::formJson(element.toObject()));
        } catch (...) {
            debugPrint(QStringLiteral("fixConditions_%1: %2")
                           .arg(_config.listKey, describeError(std::current_exception())));
        }
    }
}

void AppListScaffold::startSearch(bool showLoading, bool jumpToTop) {
    startDetached(doSearch(showLoading, jumpToTop));
}

QCoro::Task<> AppListScaffold::doSearch(bool showLoading, bool jumpToTop) {
    if (!_config.hasRight)
        co_return;
    if (_config.onBeforeSearch)
        _config.onBeforeSearch();
    const qint64 request = ++_requestCounter;
    const int tenantRevision = _blocProvider->localTenantBLoC().revision();
    const int userRevision = _blocProvider->userDetailBLoC().revision();
    if (showLoading) {
        _loading = true;
        refreshView();
    }
    QPointer<AppListScaffold> self(this);
    CommonPage sent = _page;
    sent.carrier = appListScaffoldFailureMark(request);
    CommonPage result;
    try {
        auto search = BasicDao::searchPage(_config.url, _searchDataHolder, std::move(sent));
        result = co_await std::move(search);
    } catch (...) {
        // The mask must not stay up over a failed transport.
        if (self && _requestCounter == request && _loading) {
            _loading = false;
            refreshView();
        }
        throw;
    }
    if (!self || _requestCounter != request)
        co_return;
    if (_blocProvider->localTenantBLoC().revision() != tenantRevision ||
        _blocProvider->userDetailBLoC().revision() != userRevision) {
        // Another tenant's or user's rows are not shown; the mask goes all the same.
        if (_loading) {
            _loading = false;
            refreshView();
        }
        co_return;
    }
    if (result.carrier == appListScaffoldFailureMark(request)) {
        _loading = false;
        refreshView();
        co_return;
    }
    _page = std::move(result);
    _loading = false;
    refreshView();
    if (_config.onLoaded)
        startDetached(runOnLoaded(_page));
    if (jumpToTop)
        _scroll->verticalScrollBar()->setValue(1);
}

QCoro::Task<> AppListScaffold::runOnLoaded(CommonPage page) {
    QPointer<AppListScaffold> self(this);
    auto loaded = _config.onLoaded(page, _allExpanded);
    co_await std::move(loaded);
    if (self)
        refreshView();
}

QCoro::Task<> AppListScaffold::pullToRefresh() {
    co_await doSearch(false);
}

void AppListScaffold::onPage(qint64 page) {
    _page.syncPageParameters(page);
    startSearch(false, true);
}

void AppListScaffold::refreshView() {
    _loadingWidget->setLoading(_loading);
    if (_config.headerBuilder) {
        delete _header;
        _header = _config.headerBuilder(_page);
        if (_header) {
            _header->setParent(_rows->parentWidget());
            _body->insertWidget(0, _header);
        }
    }
    auto* layout = static_cast<QVBoxLayout*>(_rows->layout());
    clearMobileLayout(layout);
    const int emptyHeight = qRound((window() ? window()->height() : height()) * 0.3);
    if (!_config.hasRight) {
        layout->addWidget(appListScaffoldEmptyBox(QStringLiteral("暂无权限"), emptyHeight, _rows));
    } else if (_page.dataList && !_page.dataList->empty()) {
        for (const JsonObject& row : *_page.dataList)
            if (QWidget* control = _config.itemBuilder ? _config.itemBuilder(*this, row) : nullptr) {
                control->setParent(_rows);
                layout->addWidget(control);
            }
        layout->addWidget(new PageWidget(
            _page, [this](qint64 p) { onPage(p); }, _rows));
    } else {
        layout->addWidget(appListScaffoldEmptyBox(
            _loading ? QStringLiteral("加载中...") : QStringLiteral("暂无数据"), emptyHeight, _rows));
    }
    Q_EMIT rebuilt();
}

void AppListScaffold::openEndDrawer() {
    if (!hasEndDrawer() || _drawer)
        return;
    _drawer = new FilterDrawer(*this, this);
    _drawer->setGeometry(rect());
    _drawer->show();
    _drawer->raise();
}

void AppListScaffold::closeEndDrawer() {
    if (!_drawer)
        return;
    _drawer->hide();
    _drawer->deleteLater();
    _drawer = nullptr;
}

void AppListScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_drawer)
        _drawer->setGeometry(rect());
}

bool AppListScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _scroll->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (_scroll->verticalScrollBar()->value() <= _scroll->verticalScrollBar()->minimum())
                    _pullStartY = qRound(static_cast<QMouseEvent*>(event)->position().y());
                break;
            case QEvent::MouseButtonRelease:
                if (_pullStartY && static_cast<QMouseEvent*>(event)->position().y() - *_pullStartY >=
                                       kAppListScaffoldPullDistance)
                    startDetached(pullToRefresh());
                _pullStartY.reset();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
