#pragma once

#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MobileFieldFrame;
class MobileSheetOverlay;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class StandardBatchVo;

using RecentShipmentBatch = std::shared_ptr<StandardBatchVo>;
using RecentShipmentBatches = std::vector<RecentShipmentBatch>;

// The offered batches: of the first 50, those with a batch id and a batch record.
RecentShipmentBatches recentShipmentCandidates(const RecentShipmentBatches& batches);

// The sheet of the recent shipment picker: a search over code and manual number.
class RecentShipmentBatchSheet : public QWidget {
    Q_OBJECT
public:
    RecentShipmentBatchSheet(RecentShipmentBatches candidates, std::optional<QString> selectedId,
                             QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QListWidget* list() const { return _list; }
    QWidget* emptyState() const { return _empty; }
    const RecentShipmentBatches& matches() const { return _matches; }

Q_SIGNALS:
    void picked(const RecentShipmentBatch& batch);

private:
    void refresh();

    RecentShipmentBatches _candidates;
    std::optional<QString> _selectedId;
    RecentShipmentBatches _matches;
    QLineEdit* _search;
    QListWidget* _list;
    QWidget* _empty;
};

struct SelectRecentCustomerShipmentBatchMobileConfig {
    RecentShipmentBatches batches;
    std::optional<QString> batchId;
    std::function<void(const RecentShipmentBatch&)> onChanged;
};

// The batch a returned line was shipped in, among the customer's recent shipments; choosing
// none is allowed. A stored batch that left the list is cleared on the line once, and a cleared
// field does not fill itself again from the line's old batch id.
class SelectRecentCustomerShipmentBatchMobile : public QWidget {
    Q_OBJECT
public:
    explicit SelectRecentCustomerShipmentBatchMobile(SelectRecentCustomerShipmentBatchMobileConfig config,
                                                     QWidget* parent = nullptr);
    ~SelectRecentCustomerShipmentBatchMobile() override;

    // The form rebuilt the field.
    void setConfig(SelectRecentCustomerShipmentBatchMobileConfig config);
    const RecentShipmentBatch& selected() const { return _selected; }
    const RecentShipmentBatches& candidates() const { return _candidates; }
    QWidget* content() const { return _content; }
    QToolButton* clearButton() const { return _clear; }
    RecentShipmentBatchSheet* openSheet();
    RecentShipmentBatchSheet* sheet() const;
    void clear();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RecentShipmentBatch find(const std::optional<QString>& id) const;
    void choose(const RecentShipmentBatch& batch);
    void refresh();

    SelectRecentCustomerShipmentBatchMobileConfig _config;
    RecentShipmentBatches _candidates;
    RecentShipmentBatch _selected;
    std::optional<QString> _suppressedId;
    quint64 _updateCount = 0;
    QPointer<MobileSheetOverlay> _overlay;
    MobileFieldFrame* _frame;
    QWidget* _content = nullptr;
    QLabel* _arrow;
    QToolButton* _clear;
};

struct SelectInventoryBatchMobileConfig {
    QString nodeId;
    std::optional<QString> itemId;
    std::optional<QStringList> routeNodeIds;
    std::optional<QString> batchId;
    std::function<void(const std::shared_ptr<MatBatchVo>&)> onChanged;
    // The route, candidate and batch loads (the server's when none).
    std::optional<PhysicalBatchRouteSelectorController::Services> services;
};

// The batch an inventory surplus goes into: the physical batch route picker with its own texts.
class SelectInventoryBatchMobile : public SelectPhysicalBatchRouteMobile {
    Q_OBJECT
public:
    explicit SelectInventoryBatchMobile(const SelectInventoryBatchMobileConfig& config,
                                        QWidget* parent = nullptr);
    static SelectPhysicalBatchRouteMobileConfig routeConfig(const SelectInventoryBatchMobileConfig& config);
};
