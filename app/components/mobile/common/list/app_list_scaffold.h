#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/mobile/common/list/filter_drawer.h"
#include "model/sys/common_page.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppListScaffold;
class BlocProvider;
class FilterDrawer;
class LoadingWidget;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SearchDataHolder;

// What a mobile list page gives its scaffold.
struct AppListScaffoldConfig {
    // Names the preferences "fixConditions_<listKey>" and "<listKey>_ALL_EXPANDED".
    QString listKey;
    // The list endpoint below the base address.
    QString url;
    std::function<QWidget*()> appBar;
    std::function<QWidget*(AppListScaffold& state)> searchBuilder;
    // One control per record of the page; the row is the record as the server sent it.
    std::function<QWidget*(AppListScaffold& state, const JsonObject& row)> itemBuilder;
    std::function<QWidget*(const CommonPage& page)> headerBuilder;
    // The drawer's filter controls; without it the screen has no drawer. `drawer` is
    // their parent, inside the scaffold.
    std::function<QList<QWidget*>(QWidget* drawer, AppListScaffold& state)> filterBuilder;
    // Fixed request parameters; the page may add more later through the holder.
    std::optional<JsonObject> searchParames;
    QList<SearchVoPtr> initialConditions;
    std::function<QCoro::Task<>(const CommonPage& page, bool allExpanded)> onLoaded;
    std::function<void()> onBeforeSearch;
    std::function<void(AppListScaffold& state)> onInit;
    bool hasRight = true;
};

// The one screen behind every mobile list: title bar, search area, the records of one
// server list page by page with the screen's own conditions, pull to refresh, a pager,
// a filter drawer from the right edge and a loading mask. Only the latest search changes
// the screen; a reply for another tenant or other user details is dropped.
class AppListScaffold : public QWidget {
    Q_OBJECT
public:
    explicit AppListScaffold(AppListScaffoldConfig config, QWidget* parent = nullptr);
    ~AppListScaffold() override;

    // The scaffold above `context`; throws StateError when there is none.
    static AppListScaffold& of(const QWidget* context);

    // Searches with the current conditions and page. Completes when the reply was shown
    // or dropped; a transport failure fails it (after the mask went down).
    QCoro::Task<> doSearch(bool showLoading = true, bool jumpToTop = false);
    // doSearch for the controls' slots: nobody awaits it.
    void startSearch(bool showLoading = true, bool jumpToTop = false);
    // What a pull on the list does: a search without the mask.
    QCoro::Task<> pullToRefresh();

    const std::shared_ptr<SearchDataHolder>& searchDataHolder() const { return _searchDataHolder; }
    const CommonPage& page() const { return _page; }
    BlocProvider& blocProvider() const { return *_blocProvider; }
    const AppListScaffoldConfig& config() const { return _config; }
    bool loading() const { return _loading; }
    bool allExpanded() const { return _allExpanded; }

    // Tells the controls bound to `key` that its condition changed behind their back.
    void emitConditionKey(const QString& key) { Q_EMIT conditionKey(key); }

    void openEndDrawer();
    void closeEndDrawer();
    bool hasEndDrawer() const { return static_cast<bool>(_config.filterBuilder); }
    FilterDrawer* filterDrawer() const { return _drawer; }

    // The pager's choice: that page with the same conditions, no mask, list to the top.
    void onPage(qint64 page);

    QScrollArea* scrollArea() const { return _scroll; }
    QWidget* searchArea() const { return _searchArea; }
    QWidget* rowsArea() const { return _rows; }
    LoadingWidget* loadingWidget() const { return _loadingWidget; }

Q_SIGNALS:
    // A condition's wire key, emitted by whoever changed it behind the controls' back.
    void conditionKey(const QString& key);
    // After every rebuild of the rows; controls that show the holder re-read it.
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void readFixConditions();
    void refreshView();
    QCoro::Task<> runOnLoaded(CommonPage page);

    AppListScaffoldConfig _config;
    BlocProvider* _blocProvider;
    CommonPage _page;
    qint64 _requestCounter = 0;
    std::shared_ptr<SearchDataHolder> _searchDataHolder;
    bool _loading = false;
    bool _fixConditionsRead = false;
    bool _allExpanded = false;
    LoadingWidget* _loadingWidget = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _body = nullptr;
    QWidget* _header = nullptr;
    QWidget* _searchArea = nullptr;
    QWidget* _rows = nullptr;
    QPointer<FilterDrawer> _drawer;
    // Pull to refresh: where a press at the top started.
    std::optional<int> _pullStartY;
};

using AppListScaffoldState = AppListScaffold;
