#pragma once

#include "model/machine_status/machine_status_board_state.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;
struct TagReconciliationSelectionContext;

// What the tray shows: the board's reconciliation state as the page passes it on.
struct DesktopTagReconciliationTrayInputs {
    std::optional<TagReconciliationTask> task;
    TagReconciliationFilter activeFilter = TagReconciliationFilter::tagConflict;
    std::vector<TagReconciliationGroup> groups;
    qint64 total = 0;
    TagReconciliationCounts counts;
    bool loading = false;
    std::optional<QString> selectedGroupKey;
    std::vector<FactoryAreaVo> factoryAreas;
    std::optional<FactoryAreaVo> currentFactoryArea;
    QSet<QString> focusedShelfIds;
    bool canWrite = false;
    bool changePending = false;
    std::function<bool(const QString& groupKey)> groupChangePending;
};

// The page's handlers behind the tray's buttons.
struct DesktopTagReconciliationTrayActions {
    using TagPage = std::optional<TagReconciliationPage<BizTagVo>>;
    std::function<void(const FactoryAreaVo&)> switchFactory;
    std::function<void()> clearSelection;
    std::function<void(TagReconciliationFilter)> changeFilter;
    std::function<void(const TagReconciliationGroup&)> selectGroup;
    std::function<QCoro::Task<TagPage>(const TagReconciliationGroup&, qint64 page)> loadTags;
    std::function<void(const std::vector<BizTagVo>&)> resetTags;
    std::function<void(const BizTagVo&)> changeTagQuantity;
    std::function<void(const TagReconciliationGroup&)> adjustNode;
    std::function<void(const TagReconciliationGroup&)> openNodeGraph;
    std::function<void(const TagReconciliationGroup&)> bindTags;
    std::function<void(const TagReconciliationGroup&)> recheck;
    std::function<void()> recheckAll;
    std::function<void()> refresh;
    std::function<void(const TagReconciliationGroup&, bool ignored)> setIgnored;
    std::function<void()> loadMoreGroups;
};

// Names the tray shows; an absent lookup shows the fallback.
struct DesktopTagReconciliationTrayLookups {
    std::function<QString(const QString& itemId)> itemName;
    std::function<QString(const QString& userId)> userName;
    std::function<QString(const QString& reasonCode)> anomalyTypeName;
    // An amount in base units as shown in a unit ("12个").
    std::function<QString(const QString& amount, const QString& unitId)> amountText;
};

// The tag list a card has opened, kept while the same group (id and calculation time)
// stays listed.
struct DesktopTagReconciliationCardState {
    QString groupId;
    std::optional<IsoDateTime> calculatedAt;
    std::optional<std::vector<BizTagVo>> loadedTags;
    bool loadingTags = false;
    qint64 tagTotal = 0;
    qint64 lastTagPage = 0;
};

// The panel over the canvas's right edge through which a completed reconciliation's
// anomaly groups are worked off. It holds no data of its own: every build comes from the
// inputs and every button calls an action.
class DesktopTagReconciliationTray : public QFrame {
    Q_OBJECT

public:
    static constexpr int trayWidth = 390;

    DesktopTagReconciliationTray(DesktopTagReconciliationTrayActions actions,
                                 DesktopTagReconciliationTrayLookups lookups, QWidget* parent = nullptr);

    void setInputs(DesktopTagReconciliationTrayInputs inputs);
    const DesktopTagReconciliationTrayInputs& inputs() const { return _inputs; }

    // The exact decimal of a number's text form, as amounts are shown.
    static QString decimalText(double value);
    // The filter toggle's label, e.g. "标签冲突（3）".
    static QString filterLabel(TagReconciliationFilter filter, const TagReconciliationCounts& counts,
                               const std::function<QString(const QString&)>& anomalyTypeName);
    // The banner text of a selection context; empty for none.
    static QString bannerText(const TagReconciliationSelectionContext& context);
    // The row key of a tag: its id, else tagNo, else cardNo, else "未生成编号".
    static QString tagKey(const BizTagVo& tag);

    // Opens or closes a card's tag list; loads the first page when opening.
    void toggleTags(const QString& groupKey);
    void loadMoreTags(const QString& groupKey);

private:
    void _rebuild();
    QWidget* _buildHeader();
    QWidget* _buildBanner(const TagReconciliationSelectionContext& context);
    QWidget* _buildBody();
    QWidget* _buildCard(const TagReconciliationGroup& group, QWidget* parent);
    QWidget* _buildTagRow(const BizTagVo& tag, QWidget* parent);
    QString _amount(double value, const QString& unitId) const;
    std::shared_ptr<DesktopTagReconciliationCardState> _cardState(const QString& key) const;
    QCoro::Task<> _loadTagPage(QString groupKey, qint64 page, bool replace);

    DesktopTagReconciliationTrayActions _actions;
    DesktopTagReconciliationTrayLookups _lookups;
    DesktopTagReconciliationTrayInputs _inputs;
    std::map<QString, std::shared_ptr<DesktopTagReconciliationCardState>> _cards;
    QVBoxLayout* _layout = nullptr;
    QPointer<QWidget> _content;
    QPointer<QScrollArea> _scroll;
};
