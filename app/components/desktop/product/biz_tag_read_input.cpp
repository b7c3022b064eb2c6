#include "components/desktop/product/biz_tag_read_input.h"

#include "components/common/tag/nfc_card_no.h"
#include "components/desktop/product/tag/global_tag_action_dialog.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <exception>

namespace {

// The 14-unit ring shown in place of the card icon while a read runs.
class BizTagReadInputRing : public QWidget {
public:
    explicit BizTagReadInputRing(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        setObjectName(QStringLiteral("bizTagReadProgress"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ThemeProvider::theme().primary, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(1.5, 1.5, 11, 11), 90 * 16, -270 * 16);
    }
};

bool bizTagReadInputBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

QCoro::Task<BizTagReadReply> bizTagReadInputLoad(BizTagVo probe) {
    const BizTagDao dao(AppDio::instance());
    const BizTagDao::TagReply reply = co_await dao.loadTag(std::move(probe));
    BizTagReadReply answer;
    answer.success = reply.envelope.success;
    answer.message = reply.envelope.message;
    if (reply.envelope.result.isObject())
        answer.tag = reply.tag;
    else if (!reply.envelope.result.isNull())
        answer.malformed = true;
    co_return answer;
}

}  // namespace

BizTagReadInput::BizTagReadInput(BizTagReadInputView& view, OpenTagAction openTagAction, QWidget* parent)
    : QWidget(parent), _view(view), _openTagAction(std::move(openTagAction)), _loadTag(bizTagReadInputLoad) {
    setObjectName(QStringLiteral("bizTagReadInput"));
    _findItem = [this](const QString& itemId) -> std::shared_ptr<ItemVo> {
        try {
            if (LocalBLoC* items = BlocProvider::of(this).local(QStringLiteral("item")))
                return std::dynamic_pointer_cast<ItemVo>(items->get(itemId));
        } catch (const StateError&) {
        }
        return nullptr;
    };
    const QColor iconColor = ThemeProvider::theme().textPrimary;

    _collapsedButton =
        new QPushButton(tagIcon(TagIconGlyph::card, iconColor), QStringLiteral("手动读卡"), this);
    _collapsedButton->setObjectName(QStringLiteral("bizTagReadExpandButton"));
    connect(_collapsedButton, &QPushButton::clicked, this, &BizTagReadInput::expand);

    _expandedPanel = new QWidget(this);
    _expandedPanel->setFixedWidth(280);
    _field = new QLineEdit(_expandedPanel);
    _field->setObjectName(QStringLiteral("bizTagReadField"));
    _field->setPlaceholderText(QStringLiteral("输入14位标签卡号"));
    _field->setFixedHeight(34);
    connect(_field, &QLineEdit::returnPressed, this, [this] { startDetached(readCard(_field->text())); });
    _readButton = new QToolButton(_expandedPanel);
    _readButton->setObjectName(QStringLiteral("bizTagReadButton"));
    _readButton->setToolTip(QStringLiteral("读取卡片"));
    _readButton->setIcon(tagIcon(TagIconGlyph::card, iconColor));
    _readButton->setAutoRaise(true);
    connect(_readButton, &QToolButton::clicked, this, [this] { startDetached(readCard(_field->text())); });
    _progressRing = new BizTagReadInputRing(_expandedPanel);
    _collapseButton = new QToolButton(_expandedPanel);
    _collapseButton->setObjectName(QStringLiteral("bizTagReadCollapseButton"));
    _collapseButton->setToolTip(QStringLiteral("收起"));
    _collapseButton->setIcon(tagIcon(TagIconGlyph::close, iconColor));
    _collapseButton->setAutoRaise(true);
    connect(_collapseButton, &QToolButton::clicked, this, &BizTagReadInput::collapse);
    auto* panelLayout = new QHBoxLayout(_expandedPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(4);
    panelLayout->addWidget(_field, 1);
    panelLayout->addWidget(_readButton);
    panelLayout->addWidget(_progressRing);
    panelLayout->addWidget(_collapseButton);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_collapsedButton);
    layout->addWidget(_expandedPanel);
    updateState();
}

BizTagReadInput::~BizTagReadInput() = default;

BizTagReadInput::OpenTagAction BizTagReadInput::tagActionDialog() {
    return [](BizTagVo tag, QWidget* context) { return showGlobalTagActionDialog(context, std::move(tag)); };
}

void BizTagReadInput::updateState() {
    _collapsedButton->setVisible(!_expanded);
    _expandedPanel->setVisible(_expanded);
    _readButton->setVisible(!_reading);
    _progressRing->setVisible(_reading);
    _readButton->setEnabled(!_reading);
    _collapseButton->setEnabled(!_reading);
}

void BizTagReadInput::expand() {
    _expanded = true;
    updateState();
    // After the next frame, once the field is shown.
    QPointer<QLineEdit> field(_field);
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus();
    });
}

void BizTagReadInput::collapse() {
    _field->clear();
    _expanded = false;
    updateState();
}

QCoro::Task<> BizTagReadInput::readCard(QString text) {
    const auto cardNo = NfcCardNo::normalize(text);
    if (!cardNo) {
        if (!text.trimmed().isEmpty())
            InfoUtils::warning(QStringLiteral("卡号必须为14位十六进制字符"));
        co_return;
    }
    if (_reading)
        co_return;
    _reading = true;
    updateState();
    QPointer<BizTagReadInput> self(this);
    try {
        BizTagVo probe;
        probe.tagType = QStringLiteral("NFC");
        probe.tagNo = cardNo;
        probe.cardNo = cardNo;
        probe.defaultBatch = false;
        auto load = _loadTag;
        const BizTagReadReply reply = co_await load(std::move(probe));
        if (self) {
            if (!reply.success) {
                InfoUtils::error(reply.message);
            } else if (reply.malformed) {
                InfoUtils::error(QStringLiteral("读取卡片返回数据异常"));
            } else if (!reply.tag) {
                InfoUtils::warning(QStringLiteral("该卡片未绑定任何业务信息"));
                _field->clear();
            } else {
                _field->clear();
                _field->clearFocus();
                collapse();
                co_await openTag(*reply.tag);
            }
        }
    } catch (...) {
        InfoUtils::error(QStringLiteral("读取卡片失败：") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _reading = false;
    updateState();
    if (_expanded)
        _field->setFocus();
}

QCoro::Task<> BizTagReadInput::openTag(BizTagVo tag) {
    if (bizTagReadInputBlank(tag.belongItemId)) {
        InfoUtils::warning(QStringLiteral("该卡片还没有绑定产品，无法打开节点图"));
        co_return;
    }
    std::shared_ptr<ItemVo> item = _findItem ? _findItem(*tag.belongItemId) : nullptr;
    if (!item) {
        item = std::make_shared<ItemVo>();
        item->id = tag.belongItemId;
        item->name = QStringLiteral("读取中...");
    }
    const std::optional<QString> nodeId = BizTagStatusType::isOutStock(tag.tagStatusType)
                                              ? (tag.nextNodeId ? tag.nextNodeId : tag.nodeId)
                                              : (tag.nodeId ? tag.nodeId : tag.nextNodeId);
    QPointer<BizTagReadInput> self(this);
    BizTagReadInputView* view = &_view;
    co_await view->openItemVo(item, nodeId);
    if (!self)
        co_return;
    if (!bizTagReadInputBlank(tag.batchId))
        view->setFocusBatchId(*tag.batchId, tag.batchCode, tag.nodeId ? tag.nodeId : tag.nextNodeId,
                              tag.nextNodeId);
    if (!nodeId) {
        InfoUtils::warning(QStringLiteral("卡片缺少节点信息，已打开产品节点图"));
        co_return;
    }
    const std::optional<StockVo> stock = view->currentGraphStock(*nodeId);
    if (!stock) {
        InfoUtils::warning(QStringLiteral("已打开产品节点图，但未找到卡片对应节点"));
        co_return;
    }
    view->setCurNodeVo(*stock);
    if (!_openTagAction)
        co_return;
    auto open = _openTagAction;
    QWidget* context = window();
    const std::optional<bool> changed = co_await open(std::move(tag), context);
    if (self && changed == true) {
        view->refresh(*nodeId);
        view->refreshFeedbackList();
    }
}
