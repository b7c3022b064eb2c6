#include "components/desktop/product/node_evo/parts/common_feedback_card.h"

#include "components/desktop/basic/show_basic.h"
#include "components/desktop/product/node_evo/parts/horizontal_scroller.h"
#include "utils/num_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget* commonFeedbackTile(const TitleAmountTile& tile, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("feedback-tile"));
    box->setStyleSheet(
        QStringLiteral("#feedback-tile{border:1px solid #E4E7EC;border-radius:4px;background:white;}"
                       "#feedback-tile-title{background:#F2F4F7;border-top-left-radius:4px;"
                       "border-top-right-radius:4px;}"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* band = new QWidget(box);
    band->setObjectName(QStringLiteral("feedback-tile-title"));
    band->setAttribute(Qt::WA_StyledBackground);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(4, 0, 4, 0);
    QWidget* title = nullptr;
    if (tile.titleBuilder) {
        title = tile.titleBuilder(band);
    } else {
        auto* label = new QLabel(band);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color:#475467;font-size:12px;border:none;"));
        const int room = int(CommonFeedbackCard::tileWidth) - 10;
        label->setText(label->fontMetrics().elidedText(tile.title, Qt::ElideRight, room));
        label->setToolTip(tile.title);
        title = label;
    }
    title->setObjectName(QStringLiteral("feedback-tile-title-text"));
    bandRow->addWidget(title, 1, Qt::AlignCenter);
    column->addWidget(band, 1);
    QWidget* amount = nullptr;
    if (tile.unitId) {
        ShowItemNumberConfig config;
        config.amount = tile.amount;
        config.unitId = tile.unitId;
        config.emptyText = QStringLiteral("0");
        amount = new ShowItemNumber(config, box);
    } else {
        auto* label = new QLabel(titleAmountPlainText(tile.amount), box);
        label->setStyleSheet(QStringLiteral("font-size:13px;border:none;"));
        amount = label;
    }
    amount->setObjectName(QStringLiteral("feedback-tile-amount"));
    column->addWidget(amount, 1, Qt::AlignCenter);
    return box;
}

}  // namespace

QString titleAmountPlainText(const Decimal& amount) {
    return NumUtils::DecimalToString(amount, 1, QStringLiteral("0"));
}

CommonFeedbackCard::CommonFeedbackCard(std::vector<TitleAmountTile> tiles, AppClock& clock, QWidget* parent)
    : QWidget(parent), _tiles(std::move(tiles)) {
    setObjectName(QStringLiteral("common-feedback-card"));
    if (_tiles.empty())
        _tiles.push_back(TitleAmountTile{QStringLiteral("-"), {}, Decimal(0), std::nullopt});
    HorizontalScroller::Options options;
    options.count = int(_tiles.size());
    options.step = 2;
    options.itemWidth = tileWidth;
    options.gap = tileGap;
    options.height = stripHeight;
    options.builder = [this](int index, QWidget* p) { return commonFeedbackTile(_tiles[size_t(index)], p); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroller = new HorizontalScroller(std::move(options), clock, this);
    layout->addWidget(_scroller);
    setFixedHeight(int(stripHeight));
}
