#pragma once

#include "dao/dao_requests.h"
#include "model/biz/biz_tag_vo.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>
#include <vector>

class AppDio;
class StockVo;

// Production tags on the server: read, save, reset, change the quantity, shelve, and
// the stock path of a tag's node. Every operation answers with the server's envelope;
// saves over a reply status of 300 or more answer "网络或系统错误" (see DaoRequests).
class BizTagDao {
public:
    // The envelope and the tag it carries; the envelope's result holds the tag's JSON.
    struct TagReply {
        CommonMessage envelope;
        std::optional<BizTagVo> tag;
    };
    struct StockPathReply {
        CommonMessage envelope;
        std::vector<StockVo> path;
    };

    explicit BizTagDao(AppDio& dio) : _requests(dio) {}

    // The server's tag (merged with the sent one), or the sent tag with the id the server
    // answered with; the server's envelope unchanged when it carries no tag.
    QCoro::Task<TagReply> fetchTag(BizTagVo tag) const;
    QCoro::Task<TagReply> loadTag(BizTagVo tag) const;
    QCoro::Task<TagReply> saveTag(BizTagVo tag) const;
    QCoro::Task<CommonMessage> saveTags(std::vector<BizTagVo> tags) const;
    QCoro::Task<CommonMessage> resetTag(QString tagId) const;
    // Trimmed, blanks and repeats dropped, reset one after another; stops at the first failure.
    QCoro::Task<CommonMessage> resetTags(QStringList tagIds) const;
    // The expected values are the tag's current ones, so the server refuses a stale change.
    QCoro::Task<CommonMessage> updateQuantity(BizTagVo tag, Decimal number,
                                              std::optional<QString> unitId) const;
    QCoro::Task<CommonMessage> updateShelfTags(QStringList shelfIds, QStringList tagIds) const;
    // Never fails: any failure is an envelope "加载标签节点路径失败：" and the error.
    QCoro::Task<StockPathReply> loadStockPath(QString itemId, QString nodeId) const;

private:
    QCoro::Task<TagReply> readTag(QString path, BizTagVo tag) const;

    DaoRequests _requests;
};
