#pragma once

#include "dao/biz_tag_dao.h"
#include "model/biz/biz_tag_vo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct BizTagTargetReadResult {
    bool ok = false;
    std::optional<QString> message;
};

struct BizTagReplacementResult {
    bool replaced = false;
    bool resetRequested = false;
    bool oldTagReset = false;
    std::optional<QString> message;
};

// One replacement of a damaged or lost card: the old tag, the card read to replace it,
// and the save that moves the old tag's binding onto the new card.
class BizTagReplacementController : public QObject {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<BizTagDao::TagReply>(BizTagVo)> fetchTag;
        std::function<QCoro::Task<BizTagDao::TagReply>(BizTagVo)> saveTag;
        std::function<QCoro::Task<CommonMessage>(QString)> resetTag;

        // The server's tag calls through the app's connection.
        static Operations fromDao(std::shared_ptr<const BizTagDao> dao);
    };

    BizTagReplacementController(BizTagVo oldTag, Operations operations, QObject* parent = nullptr);

    const BizTagVo& oldTag() const { return _oldTag; }
    const std::optional<BizTagVo>& targetTag() const { return _target; }
    bool reading() const { return _reading; }
    bool saving() const { return _saving; }

    // isCurrent: whether the caller still wants the answer when it arrives.
    QCoro::Task<BizTagTargetReadResult> readTarget(QString cardNo, std::function<bool()> isCurrent = {});
    QCoro::Task<BizTagReplacementResult> save(bool resetOldTag);
    void dispose();

    static bool isSameTag(const BizTagVo& a, const BizTagVo& b);
    static BizTagVo buildReplacementTag(const BizTagVo& oldTag, const BizTagVo& target);

Q_SIGNALS:
    void changed();

private:
    void notify();

    BizTagVo _oldTag;
    Operations _operations;
    std::optional<BizTagVo> _target;
    bool _reading = false;
    bool _saving = false;
    bool _disposed = false;
};
