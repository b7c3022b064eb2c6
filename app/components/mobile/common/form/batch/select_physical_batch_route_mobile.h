#pragma once

#include "components/common/tag/physical_batch_route_selector_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class MatBatchVo;
class MobileSheetOverlay;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The add-batch page over `context` for a new batch record (without id) or an existing one:
// the saved batch, or none when the user left without saving.
using OpenBatchPage = std::function<QCoro::Task<std::shared_ptr<MatBatchVo>>(
    QWidget* context, std::shared_ptr<MatBatchVo> batch)>;

struct SelectPhysicalBatchRouteMobileConfig {
    QString nodeId;
    // Without it the sheet offers no "create" row.
    std::optional<QString> itemId;
    std::optional<QStringList> routeNodeIds;
    std::optional<QString> batchId;
    std::function<void(const std::shared_ptr<MatBatchVo>&)> onChanged;
    QString hintText = QStringLiteral("请选择批次");
    QString title = QStringLiteral("选择批次");
    // Called once, before the first load.
    std::function<void()> onInit;
    // The route, candidate and batch loads (the server's when none).
    std::optional<PhysicalBatchRouteSelectorController::Services> services;
    // The initial amount of a batch in its unit (the app's unit dictionary when none).
    std::function<std::optional<QString>(const MatBatchVo&)> initialAmountText;
    OpenBatchPage openBatchPage;
};

// The sheet of the route picker: filters the known candidates as the user types and asks
// the server 250 ms after the last edit; creates a batch with the typed number or edits the
// selected one.
class PhysicalBatchRouteSearchSheet : public QWidget {
    Q_OBJECT
public:
    using Batch = std::shared_ptr<MatBatchVo>;
    using Batches = PhysicalBatchRouteSelectorController::Batches;
    static constexpr std::chrono::milliseconds kPause{250};

    PhysicalBatchRouteSearchSheet(std::shared_ptr<PhysicalBatchRouteSelectorController> selector,
                                  Batches candidates, const SelectPhysicalBatchRouteMobileConfig& config,
                                  std::optional<QString> selectedId, AppClock& clock,
                                  QWidget* parent = nullptr);
    ~PhysicalBatchRouteSearchSheet() override;

    QLineEdit* keywordField() const { return _keywordField; }
    QListWidget* list() const { return _list; }
    QPushButton* createRow() const { return _create; }
    QPushButton* editRow() const { return _edit; }
    QWidget* errorRow() const { return _errorRow; }
    QPushButton* retryButton() const { return _retry; }
    bool searching() const { return _searching; }
    const Batches& shown() const { return _shown; }

Q_SIGNALS:
    void picked(const std::shared_ptr<MatBatchVo>& batch);

private:
    void keywordChanged(const QString& text);
    QCoro::Task<> search();
    QCoro::Task<> createOrEdit(Batch existing);
    Batch selectedBatch() const;
    void refresh();

    std::shared_ptr<PhysicalBatchRouteSelectorController> _selector;
    SelectPhysicalBatchRouteMobileConfig _config;
    std::optional<QString> _selectedId;
    AppClock& _clock;
    std::unique_ptr<AppTimer> _debounce;
    Batches _all;
    Batches _shown;
    QString _keyword;
    bool _searching = false;
    std::optional<QString> _searchError;
    QLineEdit* _keywordField;
    QLabel* _busy;
    QPushButton* _create;
    QPushButton* _edit;
    QWidget* _errorRow;
    QPushButton* _retry;
    QListWidget* _list;
};

// A form field that picks one batch among those on a node's physical batch route; its
// form value is the batch id. A rebuild with another node or route starts over on it, and
// another batch id is restored; what an earlier load brings late is dropped.
class SelectPhysicalBatchRouteMobile : public QWidget {
    Q_OBJECT
public:
    using Batch = std::shared_ptr<MatBatchVo>;
    using Batches = PhysicalBatchRouteSelectorController::Batches;

    SelectPhysicalBatchRouteMobile(SelectPhysicalBatchRouteMobileConfig config, AppClock& clock,
                                   QWidget* parent = nullptr);
    explicit SelectPhysicalBatchRouteMobile(SelectPhysicalBatchRouteMobileConfig config,
                                            QWidget* parent = nullptr);
    ~SelectPhysicalBatchRouteMobile() override;

    void setConfig(SelectPhysicalBatchRouteMobileConfig config);
    // The form value: the picked batch's id.
    std::optional<QString> value() const;
    const Batch& selected() const { return _selected; }
    const Batches& candidates() const { return _candidates; }
    bool loading() const { return _loading; }
    std::optional<QString> loadError() const { return _loadError; }
    QLabel* text() const { return _text; }
    QLabel* context() const { return _context; }
    QToolButton* trailing() const { return _trailing; }
    PhysicalBatchRouteSearchSheet* openSheet();
    PhysicalBatchRouteSearchSheet* sheet() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void makeSelector();
    QCoro::Task<> load();
    void retry();
    void clear();
    void choose(const Batch& batch);
    void refresh();
    std::optional<QString> initialAmountText(const MatBatchVo& batch) const;

    SelectPhysicalBatchRouteMobileConfig _config;
    AppClock& _clock;
    std::shared_ptr<PhysicalBatchRouteSelectorController> _selector;
    Batches _candidates;
    Batch _selected;
    bool _loading = true;
    std::optional<QString> _loadError;
    // Moves on with every load and every new node, so that an earlier load's result is dropped.
    quint64 _loadGeneration = 0;
    QPointer<MobileSheetOverlay> _overlay;
    QLabel* _text;
    QLabel* _context;
    QToolButton* _trailing;
};
