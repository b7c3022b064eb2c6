#pragma once

#include "model/biz/biz_tag_vo.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ItemVo;
class QLineEdit;
class QPushButton;
class QToolButton;
class StockVo;

// The answer of the tag lookup as the input needs it: success, message and the result.
struct BizTagReadReply {
    bool success = false;
    QString message;
    // The result was a tag record.
    std::optional<BizTagVo> tag;
    // A result was there but it was no tag record.
    bool malformed = false;
};

// What the manual card input needs of the product view it sits in.
class BizTagReadInputView {
public:
    virtual ~BizTagReadInputView() = default;
    // Opens the product with the node as its first current node; completes once it is open.
    virtual QCoro::Task<> openItemVo(std::shared_ptr<ItemVo> item, std::optional<QString> nodeId) = 0;
    virtual void setFocusBatchId(const QString& batchId, const std::optional<QString>& batchCode,
                                 const std::optional<QString>& nodeId,
                                 const std::optional<QString>& targetNodeId) = 0;
    // The stock record of the node in the graph now shown, if it holds one.
    virtual std::optional<StockVo> currentGraphStock(const QString& nodeId) const = 0;
    virtual void setCurNodeVo(const StockVo& node) = 0;
    // Reloads the view with the node as current node, and the production feedback table.
    virtual void refresh(const QString& nodeId) = 0;
    virtual void refreshFeedbackList() = 0;
};

// The production toolbar's card input: a card number typed by hand (or by a reader that
// types like a keyboard) loads the tag, opens its product at the tag's node, focuses its
// batch and shows the tag's action dialog.
class BizTagReadInput : public QWidget {
    Q_OBJECT
public:
    // Shows the tag action dialog; answers true when the dialog changed something.
    using OpenTagAction = std::function<QCoro::Task<std::optional<bool>>(BizTagVo tag, QWidget* context)>;
    // The product of the local item dictionary, or none.
    using FindItem = std::function<std::shared_ptr<ItemVo>(const QString& itemId)>;
    using LoadTag = std::function<QCoro::Task<BizTagReadReply>(BizTagVo probe)>;

    BizTagReadInput(BizTagReadInputView& view, OpenTagAction openTagAction, QWidget* parent = nullptr);
    // The app's tag action dialog.
    static OpenTagAction tagActionDialog();
    ~BizTagReadInput() override;

    // Both default to the server and the local item dictionary.
    void setLoadTag(LoadTag loadTag) { _loadTag = std::move(loadTag); }
    void setFindItem(FindItem findItem) { _findItem = std::move(findItem); }

    bool isExpanded() const { return _expanded; }
    bool isReading() const { return _reading; }
    QLineEdit* field() const { return _field; }

    void expand();
    void collapse();
    // Reads the card whose number is `text`; ignored while a read runs.
    QCoro::Task<> readCard(QString text);

private:
    QCoro::Task<> openTag(BizTagVo tag);
    void updateState();

    BizTagReadInputView& _view;
    OpenTagAction _openTagAction;
    LoadTag _loadTag;
    FindItem _findItem;
    QPushButton* _collapsedButton = nullptr;
    QWidget* _expandedPanel = nullptr;
    QLineEdit* _field = nullptr;
    QToolButton* _readButton = nullptr;
    QToolButton* _collapseButton = nullptr;
    QWidget* _progressRing = nullptr;
    bool _reading = false;
    bool _expanded = false;
};
