#pragma once

#include "components/desktop/product/node_evo/parts/batch_list_box.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class LazyTooltip;
class QLabel;

// The names a batch list reads from the app's dictionaries for the amounts' unit.
BatchListNames batchListAppNames(const std::optional<QString>& unitId);

// The rows of a batch list, scrolling, above a footer with the total.
class BatchListBox : public QWidget {
    Q_OBJECT
public:
    explicit BatchListBox(const BatchListModel& model, QWidget* parent = nullptr);
};

// A centred line of the batch tooltips ("加载中...", "加载失败" and the like).
QLabel* batchTooltipMessage(const QString& text, QWidget* parent);

// A tooltip's content that starts with a message and is replaced once its data is there.
class BatchTooltipContent : public QWidget {
    Q_OBJECT
public:
    explicit BatchTooltipContent(const QString& message, QWidget* parent = nullptr);
    void setBody(QWidget* body);
    QWidget* body() const { return _body; }
    // The text shown while there is no list.
    QString messageText() const;

private:
    QWidget* _body = nullptr;
};

// The batch tooltip over a list the caller holds: batch records still missing are loaded in
// one request when it opens; the list then shows whether or not that succeeded.
class CommonStockBatchTooltip : public QWidget {
    Q_OBJECT
public:
    using Lines = std::vector<std::shared_ptr<StandardBatchVo>>;
    using Hydrate = std::function<QCoro::Task<bool>(Lines lines)>;
    using Names = std::function<BatchListNames(const std::optional<QString>& unitId)>;

    CommonStockBatchTooltip(QWidget* child, Lines entries, std::optional<QString> unitId,
                            std::optional<QString> currentNextNodeId, AppClock& clock, Hydrate hydrate = {},
                            Names names = {}, QWidget* parent = nullptr);

    // What the tooltip shows when it opens; none with an empty list.
    QWidget* buildContent(QWidget* parent);
    LazyTooltip* tooltip() const { return _tooltip; }

private:
    Lines _entries;
    std::optional<QString> _unitId;
    std::optional<QString> _currentNextNodeId;
    Hydrate _hydrate;
    Names _names;
    LazyTooltip* _tooltip;
};

// The server's answer to a batch request, as the tooltip reads it.
struct AsyncStockBatchReply {
    int statusCode = 0;
    JsonValue body;
};
// None: the request failed (the body says success false); else the batches (a reply with
// another status than 200 or without list counts as empty).
std::optional<std::vector<std::shared_ptr<StandardBatchVo>>> asyncStockBatchOutcome(
    const AsyncStockBatchReply& reply);

// The batch tooltip of a stock figure that loads the batches each time it opens: stock type
// 0 for good stock, -1 for defective stock.
class AsyncStockBatchTooltip : public QWidget {
    Q_OBJECT
public:
    using Post = std::function<QCoro::Task<AsyncStockBatchReply>(QString path)>;
    using Names = CommonStockBatchTooltip::Names;

    AsyncStockBatchTooltip(QWidget* child, std::optional<QString> unitId, QString stockId, int stockType,
                           AppClock& clock, Post post = {}, Names names = {}, QWidget* parent = nullptr);

    QWidget* buildContent(QWidget* parent);
    LazyTooltip* tooltip() const { return _tooltip; }

private:
    std::optional<QString> _unitId;
    QString _stockId;
    int _stockType;
    Post _post;
    Names _names;
    std::optional<BatchListNames> _unitNames;  // taken once, at the first showing
    LazyTooltip* _tooltip;
};
