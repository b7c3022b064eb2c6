#pragma once

#include "dao/dao_requests.h"
#include "model/biz/change_log_vo.h"

#include <QCoroTask>
#include <QFuture>
#include <memory>
#include <optional>
#include <vector>

class AppDio;

// The change log of stock movements, orders, processing records and product nodes, and
// the display names of values that are ids of other records.
class ChangeLogDao {
public:
    using Logs = std::vector<std::shared_ptr<ChangeLogVo>>;

    explicit ChangeLogDao(AppDio& dio) : _requests(dio) {}

    // Fails with "变更记录加载失败" for a reply other than 200 or success false. Rows loaded
    // with an item id carry it as their item scope.
    QCoro::Task<Logs> load(QString businessKey, std::optional<QString> id,
                           std::optional<QString> itemId = std::nullopt) const;
    QCoro::Task<Logs> allocation(QString id) const;
    QCoro::Task<Logs> order(QString id) const;
    QCoro::Task<Logs> processing(QString id) const;
    // One node of a product, or the whole product without a node.
    QCoro::Task<Logs> node(QString itemId, std::optional<QString> nodeId = std::nullopt) const;

    // The display name of the record the old (or new) value refers to. One request per log
    // record and flag, shared by every caller while the record lives, its result kept;
    // any failure gives no name.
    QFuture<std::optional<QString>> reference(const std::shared_ptr<ChangeLogVo>& log, bool oldValue);

private:
    struct Reference {
        std::weak_ptr<ChangeLogVo> log;
        bool oldValue;
        QFuture<std::optional<QString>> name;
    };

    DaoRequests _requests;
    std::vector<Reference> _references;
};
