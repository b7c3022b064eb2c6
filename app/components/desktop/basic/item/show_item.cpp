#include "components/desktop/basic/item/show_item.h"

#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "components/desktop/common/prop/customize_prop.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <functional>

namespace {

constexpr int kShowItemDetailsWait = 300;

// The item namespace's display that hands each resolved record (or its absence) on.
class ShowItemLabel : public ShowBasic {
public:
    using Listener = std::function<void(const BasicLocalVoPtr&)>;
    ShowItemLabel(std::optional<QString> id, ShowBasicOptions options, bool iconOnly, Listener listener,
                  QWidget* parent)
        : ShowBasic(QStringLiteral("item"), std::move(id), std::move(options), parent)
        , _iconOnly(iconOnly)
        , _listener(std::move(listener)) {
        refreshView();
    }
    QString iconText;

protected:
    void buildWidget(const BasicLocalVoPtr& record) override {
        if (!_listener)  // still inside the base's constructor
            return;
        if (_iconOnly) {
            const QString name = record ? record->vname() : options().emptyText;
            iconText = name.isEmpty() ? QStringLiteral("加载中...") : QStringLiteral("所属产品: ") + name;
            setToolTip(iconText);
            const QColor color = options().style && options().style->color.isValid() ? options().style->color
                                                                                     : QColor(0xFF7F8C9A);
            setPixmap(infoIcon(static_cast<int>(AppTextStyles::scale(14)), color));
            setContentsMargins(4, 0, 4, 0);
        } else {
            ShowBasic::buildWidget(record);
        }
        _listener(record);
    }

private:
    static QPixmap infoIcon(int edge, const QColor& color) {
        const qreal ratio = 2;
        QPixmap pixmap(QSize(edge, edge) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.2));
        painter.drawEllipse(QRectF(0.6, 0.6, edge - 1.2, edge - 1.2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(edge / 2.0, edge * 0.3), edge * 0.07, edge * 0.07);
        painter.drawRoundedRect(QRectF(edge * 0.44, edge * 0.43, edge * 0.12, edge * 0.33), 1, 1);
        return pixmap;
    }

    bool _iconOnly;
    Listener _listener;
};

std::shared_ptr<const ItemVo> showItemAsItem(const BasicLocalVoPtr& record) {
    return std::dynamic_pointer_cast<const ItemVo>(record);
}

TextStyle showItemCaption(int weight) {
    TextStyle style = AppTextStyles::caption();
    style.font.setWeight(static_cast<QFont::Weight>(weight));
    return style;
}

void showItemAddLine(QVBoxLayout* lines, const QString& label, QWidget* value) {
    auto* parent = lines->parentWidget();
    if (lines->count() > 0)
        lines->addSpacing(static_cast<int>(QFontMetricsF(AppTextStyles::caption().font).height() * 0.8));
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    auto* title = new QLabel(label, parent);
    title->setObjectName(QStringLiteral("itemDetailLabel"));
    title->setFont(showItemCaption(700).font);
    row->addWidget(title, 0, Qt::AlignTop);
    value->setParent(parent);
    value->setFont(showItemCaption(400).font);
    row->addWidget(value, 1, Qt::AlignTop);
    lines->addLayout(row);
}

QLabel* showItemText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---- ShowItemMessage ---------------------------------------------------------------------

ShowItemMessage::ShowItemMessage(QWidget* child, std::shared_ptr<const ItemVo> item, AppClock& clock,
                                 QWidget* parent)
    : QWidget(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("showItemMessage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LazyTooltipConfig config;
    config.builder = [this](QWidget* target) -> QWidget* {
        return _item ? details(*_item, target) : nullptr;
    };
    TooltipStyle style;
    style.padding = QMargins(16, 16, 16, 16);
    style.waitDuration = std::chrono::milliseconds(kShowItemDetailsWait);
    style.textStyle = AppTextStyles::caption();
    config.style = style;
    _tooltip = makeAdaptiveLazyTooltip(std::move(config), child, clock, this);
    layout->addWidget(_tooltip);
}

void ShowItemMessage::setItem(std::shared_ptr<const ItemVo> item) {
    _item = std::move(item);
}

QWidget* ShowItemMessage::details(const ItemVo& item, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("itemDetails"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    showItemAddLine(lines, QStringLiteral("产品名称: "), showItemText(item.name.value_or(QString())));
    showItemAddLine(lines, QStringLiteral("产品系列: "), new ShowItemSeries(item.typeId, {}, box));
    if (item.code && !item.code->isEmpty())
        showItemAddLine(lines, QStringLiteral("产品编码: "), showItemText(*item.code));
    showItemAddLine(lines, QStringLiteral("单位: "), new ShowUnit(item.unitId, {}, box));
    if (item.singleWeight) {
        ShowItemNumberConfig weight;
        weight.number = item.singleWeight;
        weight.unitId = item.singleWeightUnitId;
        weight.emptyText = QStringLiteral("0");
        weight.fixedNum = 4;
        showItemAddLine(lines, QStringLiteral("只重: "), new ShowItemNumber(weight, box));
    }
    if (BlocProvider* provider = BlocProvider::instance()) {
        const CustomizePropContext context = CustomizePropContext::app();
        for (const PropDefineVo& definition :
             provider->userDetailBLoC().getProps(QStringLiteral("item_content"))) {
            if (!definition.list || !item.customizeProps)
                continue;
            const JsonValue value = item.customizeProps->value(definition.prop);
            if (!item.customizeProps->contains(definition.prop) || value.isNull())
                continue;
            // A property type without a view has no line.
            const BasicPropBuilder* builder = CustomizePropFactory::builderOf(definition);
            if (!builder)
                continue;
            if (QWidget* view = builder->toView(definition, item, context, box))
                showItemAddLine(lines, definition.vname + QStringLiteral(": "), view);
        }
    }
    if (item.memo && !item.memo->isEmpty())
        showItemAddLine(lines, QStringLiteral("备注: "), showItemText(*item.memo));
    return box;
}

QStringList ShowItemMessage::detailLabels(const QWidget* details) {
    QStringList out;
    for (const QLabel* label :
         details->findChildren<QLabel*>(QStringLiteral("itemDetailLabel"), Qt::FindDirectChildrenOnly))
        out.append(label->text());
    return out;
}

// ---- ShowItem ----------------------------------------------------------------------------

ShowItem::ShowItem(std::optional<QString> id, ShowItemOptions options, QWidget* parent)
    : ShowItem(std::move(id), std::move(options), AppClock::system(), parent) {}

ShowItem::ShowItem(std::optional<QString> id, ShowItemOptions options, AppClock& clock, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setObjectName(QStringLiteral("showItem"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _message = new ShowItemMessage(nullptr, nullptr, clock, this);
    ShowBasicOptions basic;
    basic.style = _options.style;
    basic.emptyText = _options.emptyText;
    basic.maxLines = _options.maxLines;
    basic.elide = _options.elide;
    // The label lives inside the message's tooltip target; it is made with this widget as
    // its parent so that it finds the app's state holder, then moved there.
    _label = new ShowItemLabel(
        std::move(id), basic, _options.iconOnly, [this](const BasicLocalVoPtr& record) { onRecord(record); },
        this);
    _label->setParent(_message->tooltip());
    _message->tooltip()->layout()->addWidget(_label);
    layout->addWidget(_message);
    if (!_options.iconOnly)
        layout->addStretch(0);
}

void ShowItem::setId(std::optional<QString> id) {
    _label->setId(std::move(id));
}

QString ShowItem::iconTooltip() const {
    return _options.iconOnly ? static_cast<ShowItemLabel*>(_label)->iconText : QString();
}

void ShowItem::onRecord(const BasicLocalVoPtr& record) {
    if (_message)
        _message->setItem(showItemAsItem(record));
}

// ---- ShowItemRow -------------------------------------------------------------------------

ShowItemRow::ShowItemRow(std::optional<QString> id, QWidget* parent)
    : ShowItemRow(std::move(id), AppClock::system(), parent) {}

ShowItemRow::ShowItemRow(std::optional<QString> id, AppClock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock) {
    setObjectName(QStringLiteral("showItemRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _pictureHost = new QWidget(this);
    auto* pictureLayout = new QVBoxLayout(_pictureHost);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_pictureHost, 0, Qt::AlignVCenter);
    row->addSpacing(static_cast<int>(AppTextStyles::scale(12)));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    _message = new ShowItemMessage(nullptr, nullptr, clock, this);
    _name = new ShowItemLabel(
        std::move(id), {}, false, [this](const BasicLocalVoPtr& r) { onRecord(r); }, this);
    _name->setParent(_message->tooltip());
    _message->tooltip()->layout()->addWidget(_name);
    column->addWidget(_message, 0, Qt::AlignLeft);
    ShowBasicOptions seriesOptions;
    TextStyle caption = AppTextStyles::caption();
    caption.color = QColor(0xFF969CA6);
    seriesOptions.style = caption;
    _series = new ShowItemSeries(std::nullopt, seriesOptions, this);
    column->addWidget(_series, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    LocalBLoC* items = BlocProvider::of(this).local(QStringLiteral("item"));
    onRecord(items && _name->id() ? items->get(*_name->id()) : BasicLocalVoPtr());
}

void ShowItemRow::onRecord(const BasicLocalVoPtr& record) {
    if (!_message || !_series)
        return;
    const std::shared_ptr<const ItemVo> item = showItemAsItem(record);
    _message->setItem(item);
    _series->setId(item ? item->typeId : std::nullopt);
    const QString picPath = item ? item->picPath.value_or(QString()) : QString();
    if (_picture && picPath == _shownPicPath)
        return;
    delete _picture;
    _shownPicPath = picPath;
    ImagePreviewConfig config;
    config.picPath = picPath;
    config.size = 32;
    _picture = new ImagePreview(config, _clock, _pictureHost);
    _pictureHost->layout()->addWidget(_picture);
}
