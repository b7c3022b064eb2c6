#pragma once

#include "components/common/product/issued_material.h"
#include "state/value_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class JsonArray;
class LocalUnitBloc;
class QLabel;
class QPushButton;
class StockAllocationVo;
class StockConvertVo;
class StockVo;

// A material line's issued amount; red, with the missing amount as tooltip, when short.
class IssuedMaterialAmount : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString issuedText;
        std::shared_ptr<const StockAllocationVo> report;
        std::shared_ptr<const StockConvertVo> line;
        std::shared_ptr<StockVo> material;
        ValueNotifier<int>* revision = nullptr;
        bool checkShortage = true;
        bool mobile = false;
    };

    IssuedMaterialAmount(Config config, const LocalUnitBloc& units, QWidget* parent = nullptr);

    bool isShort() const { return _short; }
    QString text() const;

private:
    void rebuild();

    Config _config;
    const LocalUnitBloc& _units;
    QLabel* _label;
    bool _short = false;
};

// What the material picking form is opened with when a report lacks material.
struct ReportingMaterialPickingRequest {
    std::shared_ptr<StockVo> node;
    QString allocType;  // "CW" for an outsourcing node, else "CS"
    QString itemId;
    std::vector<std::shared_ptr<StockVo>> materials;  // fresh copies, in shortage order
    std::optional<QString> taskId;
    std::optional<QString> partnerId;
    std::map<QString, std::shared_ptr<StockAllocationVo>> presetLines;  // per material node id
};

// The bar at the foot of a report form: warns about missing material, opens material
// picking and reloads the issued amounts afterwards, beside the form's submit button.
class ReportingMaterialActions : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Opens the picking form; true when the picking was saved.
        std::function<QCoro::Task<bool>(ReportingMaterialPickingRequest request)> openPicking;
        // The node's material nodes as the server lists them; the server's list call unless given.
        std::function<QCoro::Task<std::optional<JsonArray>>(QString nodeId)> loadChildren;
        // Where a failed picking or refresh goes: the form's error handling.
        std::function<void(std::exception_ptr error)> onFailure;
    };
    struct Config {
        std::shared_ptr<StockVo> stockVo;
        std::shared_ptr<const StockAllocationVo> allocationVo;
        std::vector<std::shared_ptr<StockVo>> children;
        ValueNotifier<int>* revision = nullptr;
        std::function<void(std::vector<std::shared_ptr<StockVo>>)> onChildrenRefreshed;
        QWidget* submitButton = nullptr;
        QWidget* historyToggle = nullptr;
        bool isReturn = false;
        bool mobile = false;
    };

    ReportingMaterialActions(Config config, Services services, const LocalUnitBloc& units,
                             QWidget* parent = nullptr);

    void setChildren(std::vector<std::shared_ptr<StockVo>> children);
    QString message() const;
    QPushButton* actionButton() const { return _action; }
    bool busy() const { return _busy; }
    bool refreshPending() const { return _refreshPending; }

    static QString childrenPath(const QString& nodeId);

private:
    void rebuild();
    void runAction();
    QCoro::Task<> issue(std::vector<IssuedMaterialShortage> shortages);
    QCoro::Task<> refresh();
    QCoro::Task<> retryRefresh();
    void fail(std::exception_ptr error);

    Config _config;
    Services _services;
    const LocalUnitBloc& _units;
    QLabel* _icon;
    QLabel* _message;
    QPushButton* _action;
    bool _busy = false;
    bool _refreshPending = false;
    bool _canPick = false;
};
