#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"

#include "components/desktop/product/node_evo/motion/node_evo_card_transitions.h"
#include "components/desktop/product/node_evo/node_evo_view_card_layout.h"
#include "components/desktop/product/node_evo/parts/node_evo_action_section.h"
#include "components/desktop/product/node_evo/parts/node_evo_identity.h"
#include "components/desktop/product/node_evo/parts/visibility_arrow_icon.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/date_format_utils.h"
#include "utils/num_utils.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QColor kNodeEvoLabel = QColor::fromRgba(0xFF667085);
const QColor kNodeEvoBody = QColor::fromRgba(0xFF1D2939);
const QColor kNodeEvoNegative = QColor::fromRgba(0xFFE84D37);
const QColor kNodeEvoWarning = QColor::fromRgba(0xFFF79009);
const QColor kNodeEvoRule = QColor::fromRgba(0xFFE4E7EC);
// Font sizes, gaps and the minimal card's overflow box change over 120 ms; a focused batch's
// share counts over 160 ms; the task body fades out over 280 ms and the new one in over 360.
constexpr double kNodeEvoDrawingText = 12;
constexpr std::chrono::milliseconds kNodeEvoSizeChange{120};
constexpr std::chrono::milliseconds kNodeEvoShareCount{160};
constexpr std::chrono::milliseconds kNodeEvoTasksOut{280};
constexpr std::chrono::milliseconds kNodeEvoTasksIn{360};
constexpr std::chrono::milliseconds kNodeEvoTaskScroll{300};
constexpr double kNodeEvoTaskToolingLine = 14;
const QColor kNodeEvoTaskOverdue = QColor::fromRgba(0xFFE74C3C);
const QColor kNodeEvoTaskWarning = QColor::fromRgba(0xFFF39C12);

// Font sizes of the stock figures per card: primary label/value, other label/value, second row label/value.
struct NodeEvoFigureSizes {
    double primaryLabel;
    double primaryValue;
    double label;
    double value;
    double compactLabel;
    double compactValue;
    double primaryRow;  // first-row height when the second row shows
    double supportingBatch;
};

NodeEvoFigureSizes nodeEvoFigureSizes(const QString& card) {
    if (card == u"NodeEvoHorizontalMidViewCard")
        return {12, 24, 11, 20, 10, 14, 70, 24};
    if (card == u"NodeEvoHorizontalSmallViewCard")
        return {14, 46, 14, 46, 14, 46, 114, 12};
    if (card == u"NodeEvoMidViewCard")
        return {16, 34, 15, 26, 13, 16, 72, 34};
    if (card == u"NodeEvoSmallViewCard")
        return {20, 42, 20, 42, 16, 24, 136, 42};
    return {13, 26, 13, 18, 10, 11.2, 72, 26};
}

QFont nodeEvoFont(const QPainter& p, double size, QFont::Weight weight = QFont::Normal) {
    QFont f = p.font();
    f.setPixelSize(std::max(1, int(size + 0.5)));
    f.setWeight(weight);
    return f;
}

// One line of text shrunk until it fits the width (the figures scale down to fit).
void nodeEvoDrawFitted(QPainter& p, const QRectF& r, const QString& text, double size, QFont::Weight weight,
                       const QColor& color, Qt::Alignment align) {
    QFont f = nodeEvoFont(p, size, weight);
    const double width = QFontMetricsF(f).horizontalAdvance(text);
    if (width > r.width() && width > 0)
        f.setPixelSize(std::max(1, int(size * r.width() / width)));
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, int(align | Qt::AlignVCenter), text);
}

void nodeEvoDrawElided(QPainter& p, const QRectF& r, const QString& text, double size, QFont::Weight weight,
                       const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
    const QFont f = nodeEvoFont(p, size, weight);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, int(align | Qt::AlignVCenter),
               QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width()));
}

void nodeEvoSectionFrame(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                         const QColor& border) {
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QString nodeEvoAmount(const Decimal& value, const Decimal& unitQuantity) {
    return NumUtils::DecimalToString(value, 2, QStringLiteral("0"), unitQuantity);
}

// A focused share in the node's unit: whole, or with exactly two decimals.
QString nodeEvoShare(double v) {
    return std::abs(v - std::round(v)) < 1e-9 ? QString::number(std::llround(v)) : QString::number(v, 'f', 2);
}

double nodeEvoUnits(const Decimal& value, const Decimal& unitQuantity) {
    return (unitQuantity.isZero() ? value : value / unitQuantity).toDouble();
}

// How one figure of the stock row looks at this moment of its transitions.
struct NodeEvoFigureLook {
    double labelSize = 13;
    double valueSize = 26;
    QColor valueColor;
    QFont::Weight weight = QFont::DemiBold;
    double gap = 7;  // between label and figure; shrinks first when the row is tight
    // The focused batch's share below the figure, the room it takes (0..1 while the column
    // grows or shrinks) and its appearance (scale 0.75..1).
    QString share;
    double shareSize = 0;
    QColor shareColor;
    double shareRoom = 0;
    double shareScale = 1;
    // What the hovered card button would do to the figure.
    VisibilityArrow arrow = VisibilityArrow::none;
};

// The arrow beside a figure while a hovered card button would raise (green, up) or lower it
// (red, down), centred at `c`.
void nodeEvoArrow(QPainter& p, const QPointF& c, double size, VisibilityArrow arrow) {
    if (arrow == VisibilityArrow::none)
        return;
    const bool up = arrow == VisibilityArrow::up;
    const double h = size / 2;
    const double dir = up ? -1 : 1;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(up ? 0xFF18C147 : 0xFFF22F2E));
    p.drawPolygon(QPolygonF{c + QPointF(-h, -dir * h * 0.6), c + QPointF(h, -dir * h * 0.6),
                            c + QPointF(0, dir * h * 0.8)});
    p.restore();
}

// A label above its figure, centred in `r`.
void nodeEvoFigure(QPainter& p, const QRectF& r, const QString& label, const QString& value,
                   const NodeEvoFigureLook& look) {
    // The share takes what the label and figure leave, but never less than a third of the row.
    const double shareFull =
        std::min(look.shareSize * 1.1,
                 std::max(r.height() / 3, r.height() - look.labelSize * 1.2 - look.valueSize * 1.1));
    const double shareH = shareFull * std::clamp(look.shareRoom, 0.0, 1.0);
    const QRectF top(r.left(), r.top(), r.width(), r.height() - shareH);
    const double gap = std::clamp(top.height() - look.labelSize * 1.2 - look.valueSize * 1.1, 0.0, look.gap);
    const double total = look.labelSize * 1.2 + gap + look.valueSize * 1.1;
    const double y = top.center().y() - total / 2;
    nodeEvoDrawElided(p, QRectF(top.left() + 2, y, top.width() - 4, look.labelSize * 1.2), label,
                      look.labelSize, QFont::Normal, kNodeEvoLabel, Qt::AlignHCenter);
    nodeEvoDrawFitted(
        p, QRectF(top.left() + 2, y + look.labelSize * 1.2 + gap, top.width() - 4, look.valueSize * 1.1),
        value, look.valueSize, look.weight, look.valueColor, Qt::AlignHCenter);
    const double arrowSize = std::clamp(look.valueSize * 0.5, 7.0, 14.0);
    nodeEvoArrow(p, QPointF(top.right() - arrowSize, y + look.labelSize * 1.2 + gap + look.valueSize * 0.55),
                 arrowSize, look.arrow);
    if (look.share.isEmpty() || shareH <= 0)
        return;
    // The share grows in from three quarters of its size, its opacity following the scale.
    const double opacity = std::clamp((look.shareScale - 0.75) * 4, 0.0, 1.0);
    if (opacity <= 0)
        return;
    const QRectF box(r.left() + 2, top.bottom() - 2, r.width() - 4, shareFull);
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.translate(box.center());
    p.scale(look.shareScale, look.shareScale);
    p.translate(-box.center());
    nodeEvoDrawFitted(p, box, look.share, shareFull / 1.1, QFont::DemiBold, look.shareColor,
                      Qt::AlignHCenter);
    p.restore();
}

// The first row of an inventory section: current stock, bad stock and what was handed on in
// widths 5 : 3 : 3 (the small section: current and handed on, halves).
struct NodeEvoFirstRow {
    QRectF row;
    QRectF stock;
    std::optional<QRectF> bad;
    QRectF transferred;
};

NodeEvoFirstRow nodeEvoFirstRow(const QRectF& section, bool full, bool second, double primaryRow) {
    NodeEvoFirstRow out;
    const QRectF in = section.adjusted(12, 6, -12, -6);
    out.row = second ? QRectF(in.left(), in.top(), in.width(), primaryRow - 12) : in;
    const double unit = out.row.width() / (full ? 11.0 : 2.0);
    out.stock = QRectF(out.row.left(), out.row.top(), unit * (full ? 5 : 1), out.row.height());
    double x = out.stock.right();
    if (full) {
        out.bad = QRectF(x, out.row.top(), unit * 3, out.row.height());
        x = out.bad->right();
    }
    out.transferred = QRectF(x, out.row.top(), out.row.right() - x, out.row.height());
    return out;
}

void nodeEvoDivider(QPainter& p, double x, double centerY, double height) {
    p.setPen(QPen(kNodeEvoRule, 1));
    p.drawLine(QPointF(x, centerY - height / 2), QPointF(x, centerY + height / 2));
}

class NodeEvoViewCardPainter {
public:
    NodeEvoViewCardPainter(QPainter& p, const NodeEvoViewCardLayout& layout, const NodeEvoViewCardInput& in,
                           const NodeEvoTypeStyle& style)
        : _p(p)
        , _layout(layout)
        , _in(in)
        , _style(style)
        , _sizes(nodeEvoFigureSizes(layout.card))
        , _policy(NodeEvoCardPolicy::fromName(in.node ? in.node->type : std::nullopt)) {}

    void paint() {
        if (_layout.card == u"NodeEvoMinViewCard") {
            paintMin();
            return;
        }
        for (const NodeEvoCardSection& s : _layout.sections) {
            if (s.key == u"node-evo-header")
                header(s.rect);
            else if (s.key == u"node-evo-identity" || s.key == u"node-evo-small-identity")
                identity(s.rect, s.key == u"node-evo-small-identity");
            else if (s.key == u"node-evo-identity-rail")
                rail(s.rect);
            else if (s.key == u"node-evo-inventory")
                inventory(s, true);
            else if (s.key == u"node-evo-small-inventory")
                inventory(s, false);
            else if (s.key == u"node-evo-demand")
                demand(s);
            else if (s.key == u"node-evo-tasks")
                tasks(s);
            else if (s.key == u"node-evo-task-summary")
                taskSummary(s);
            else if (s.key == u"node-evo-actions")
                actions(s.rect);
            else if (s.key == u"node-evo-process")
                processes(s);
        }
    }

private:
    QString name() const {
        if (!_in.node)
            return {};
        return _in.node->name.value_or(QString());
    }
    // The horizontal cards leave the unit to the identity rail.
    bool showUnit() const { return !_layout.card.startsWith(u"NodeEvoHorizontal"); }
    Decimal amount(Decimal StockVo::*field) const { return _in.stock ? _in.stock->*field : Decimal(); }
    // A figure during an operation's motion: its counting value, in the accent while it moves.
    std::pair<Decimal, bool> moving(NodeQuantityField field, const Decimal& value) const {
        if (!_in.quantityFrame || !_in.node || !_in.node->id)
            return {value, false};
        const NodeEvoQuantityFrame f =
            _in.quantityFrame(NodeQuantityKey{*_in.node->id, field, std::nullopt}, value, _in.unitQuantity);
        return {f.value, f.tone != NodeEvoQuantityFrame::Tone::rest};
    }
    QColor signedColor(const Decimal& v, const QColor& color) const {
        return v.isNegative() ? kNodeEvoNegative : color;
    }

    void header(const QRectF& r) {
        const double h = r.height();
        const QRectF badge(r.left(), r.top() + h * 0.14, h * 0.72, h * 0.72);
        _p.setPen(Qt::NoPen);
        _p.setBrush(_style.lightest);
        _p.drawRoundedRect(badge, h * 0.18, h * 0.18);
        nodeEvoDrawFitted(_p, badge, _policy.label.left(1), h * 0.36, QFont::Bold, _style.accent,
                          Qt::AlignHCenter);
        // The normal and mid cards show the drawings at the header's right.
        const std::optional<QRectF> drawings = nodeEvoHeaderDrawingRect(_layout, r, drawingCount());
        if (drawings)
            drawingButton(*drawings);
        const double right = drawings ? drawings->left() - 8 : r.right();
        const QRectF text(badge.right() + h * 0.22, r.top(), right - badge.right() - h * 0.22, h);
        nodeEvoDrawElided(_p, QRectF(text.left(), text.top() + h * 0.08, text.width(), h * 0.38),
                          _policy.label, h * 0.26, QFont::DemiBold, _style.accent);
        nodeEvoDrawElided(_p, QRectF(text.left(), text.top() + h * 0.44, text.width(), h * 0.48), name(),
                          h * 0.34, QFont::DemiBold, kNodeEvoBody);
    }

    qint64 drawingCount() const { return _in.stock ? _in.stock->nodeFileCount.value_or(0) : 0; }

    // The drawing button: an attachment mark and "N 图纸", blue with drawings, grey without.
    void drawingButton(const QRectF& r) {
        const qint64 n = drawingCount();
        const QColor ink = QColor::fromRgba(n > 0 ? 0xFF3498DB : 0xFF999999);
        _p.setPen(Qt::NoPen);
        _p.setBrush(QColor::fromRgba(n > 0 ? 0xFFE8F4FD : 0xFFF5F5F5));
        _p.drawRoundedRect(r, 4, 4);
        // A paper clip of 12: two nested rounded strokes.
        const QRectF clip(r.left() + 8, r.center().y() - 6, 7, 12);
        _p.setPen(QPen(ink, 1.2));
        _p.setBrush(Qt::NoBrush);
        _p.drawRoundedRect(clip, 3.5, 3.5);
        _p.drawLine(QPointF(clip.center().x(), clip.top() + 3),
                    QPointF(clip.center().x(), clip.bottom() - 3));
        nodeEvoDrawElided(_p, QRectF(clip.right() + 4, r.top(), r.right() - clip.right() - 8, r.height()),
                          QString::number(n) + QStringLiteral(" 图纸"), kNodeEvoDrawingText, QFont::Normal,
                          ink);
    }

    QString dash(const QString& text) const { return text.isEmpty() ? QStringLiteral("-") : text; }

    // The primary line: the part name, the warning that it is missing, or the attribute values.
    QString primaryLine(const NodeEvoIdentity& id) const {
        if (id.hasPartName)
            return *_in.node->partName;
        if (id.partNameMissing)
            return QStringLiteral("⚠ 后继为组装节点，必须定义部件名称");
        return _in.attributeNames.join(QStringLiteral("·"));
    }

    // The chips of the common line: unit, weight, serial (not beside a weight when compact), area.
    QStringList commonChips(const NodeEvoIdentity& id, bool compact) const {
        QStringList chips{dash(_in.unitName)};
        if (id.hasWeight) {
            chips << NumUtils::DecimalToString(_in.node->singleWeight, 4, QStringLiteral("0")) +
                         _in.weightUnitName;
        }
        if (!(compact && id.hasWeight))
            chips << id.serialText;
        chips << dash(_in.areaName);
        return chips;
    }

    QStringList purchaseItems() const {
        QStringList items;
        if (!_policy.hasPurchaseDetails)
            return items;
        if (!_in.seriesName.trimmed().isEmpty())
            items << QStringLiteral("材质 ") + _in.seriesName;
        if (_in.node->spec && !_in.node->spec->trimmed().isEmpty())
            items << QStringLiteral("规格 ") + *_in.node->spec;
        if (!_in.materialTypeName.trimmed().isEmpty())
            items << QStringLiteral("物料类型 ") + _in.materialTypeName;
        return items;
    }

    void identity(const QRectF& r, bool small) {
        if (!_in.node)
            return;
        const NodeEvoIdentity id = NodeEvoIdentity::of(*_in.node);
        if (small) {
            smallIdentity(r, id);
            return;
        }
        const bool compact = _layout.card == u"NodeEvoMidViewCard";
        const double detail = compact ? 15 : 12;
        const double partSize = compact ? 20 : 16;
        const QRectF square = nodeEvoIdentityCoverRect(_layout, r);
        const double cover = square.width();
        QStringList lines;
        std::vector<std::pair<double, QColor>> looks;
        if (id.hasPrimaryLine()) {
            lines << primaryLine(id);
            looks.emplace_back(id.hasPartName ? partSize : detail,
                               id.partNameMissing && !id.hasPartName ? kNodeEvoWarning : kNodeEvoBody);
        }
        lines << commonChips(id, compact).join(QStringLiteral("  "));
        looks.emplace_back(detail, kNodeEvoLabel);
        const QStringList purchase = purchaseItems();
        if (!purchase.isEmpty()) {
            lines << purchase.join(QStringLiteral(" · "));
            looks.emplace_back(detail, kNodeEvoLabel);
        }
        const QRectF text(r.left() + 2, r.top(), r.width() - cover - 12, r.height());
        const double lineH = text.height() / double(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            nodeEvoDrawElided(_p, QRectF(text.left(), text.top() + double(i) * lineH, text.width(), lineH),
                              lines[i], looks[size_t(i)].first,
                              i == 0 && id.hasPartName ? QFont::DemiBold : QFont::Normal,
                              looks[size_t(i)].second);
        // The cover square: the thumbnail once the canvas has it, else the type's mark.
        if (!_in.cover.isNull()) {
            const QSizeF fit = QSizeF(_in.cover.size()).scaled(square.size(), Qt::KeepAspectRatio);
            _p.save();
            _p.setRenderHint(QPainter::SmoothPixmapTransform);
            _p.drawImage(QRectF(square.center() - QPointF(fit.width() / 2, fit.height() / 2), fit),
                         _in.cover);
            _p.restore();
            return;
        }
        _p.setPen(QPen(kNodeEvoRule, 1));
        _p.setBrush(_style.subtleBackground());
        _p.drawRoundedRect(square, 6, 6);
        nodeEvoDrawFitted(_p, square, _policy.label.left(1), cover * 0.36, QFont::DemiBold, _style.color3,
                          Qt::AlignHCenter);
    }

    void smallIdentity(const QRectF& r, const NodeEvoIdentity& id) {
        const bool area = !_in.areaName.trimmed().isEmpty();
        const QRectF left(r.left() + 2, r.top(), area ? r.width() / 2 - 4 : r.width() - 4, r.height());
        const double size = std::min(r.height() * 0.5, 30.0);
        if (id.hasPartName) {
            nodeEvoDrawElided(_p, left, *_in.node->partName, size, QFont::DemiBold, kNodeEvoBody);
        } else {
            const QString unit =
                QStringLiteral("单位 ") + (_in.unitName.isEmpty() ? QStringLiteral("—") : _in.unitName);
            nodeEvoDrawFitted(_p, left, (id.partNameMissing ? QStringLiteral("⚠ ") : QString()) + unit,
                              size * 0.8, QFont::Normal, id.partNameMissing ? kNodeEvoWarning : kNodeEvoLabel,
                              Qt::AlignLeft);
        }
        if (area)
            nodeEvoDrawFitted(_p, QRectF(r.center().x() + 2, r.top(), r.width() / 2 - 4, r.height()),
                              QStringLiteral("辖区 ") + _in.areaName, size * 0.8, QFont::Normal,
                              kNodeEvoLabel, Qt::AlignRight);
    }

    void rail(const QRectF& r) {
        _p.fillRect(r, _style.subtleBackground());
        _p.setPen(QPen(kNodeEvoRule, 1));
        _p.drawLine(r.topRight(), r.bottomRight());
        const QRectF in = r.adjusted(16, 16, -12, -16);
        nodeEvoDrawElided(_p, QRectF(in.left(), in.top(), in.width(), 26), _policy.label, 18, QFont::DemiBold,
                          _style.accent);
        nodeEvoDrawElided(_p, QRectF(in.left(), in.top() + 34, in.width(), 34), name(), 22, QFont::DemiBold,
                          kNodeEvoBody);
        if (!_in.node || _layout.card != u"NodeEvoHorizontalMidViewCard")
            return;
        const NodeEvoIdentity id = NodeEvoIdentity::of(*_in.node);
        double y = in.top() + 78;
        if (id.hasPartName || id.partNameMissing) {
            nodeEvoDrawElided(
                _p, QRectF(in.left(), y, in.width(), 20),
                id.hasPartName ? *_in.node->partName : QStringLiteral("⚠ 后继为组装节点，必须定义部件名称"),
                11, QFont::Normal, id.hasPartName ? kNodeEvoLabel : kNodeEvoWarning);
            y += 24;
        }
        QStringList chips{dash(_in.unitName)};
        if (id.hasWeight)
            chips << NumUtils::DecimalToString(_in.node->singleWeight, 4, QStringLiteral("0")) +
                         _in.weightUnitName;
        chips << id.serialText << dash(_in.areaName);
        nodeEvoDrawElided(_p, QRectF(in.left(), in.bottom() - 18, in.width(), 18),
                          chips.join(QStringLiteral("  ")), 9, QFont::Normal, kNodeEvoLabel);
        Q_UNUSED(y);
    }

    // What a transition key shows now; without the card's transitions, its end at once.
    double ease(const QString& key, double target, std::chrono::milliseconds duration = kNodeEvoSizeChange,
                NodeEvoEase curve = NodeEvoEase::outCubic, std::optional<double> from = std::nullopt) {
        return _in.transitions ? _in.transitions->to(key, target, duration, curve, from) : target;
    }

    // One figure of the stock row: label, gap and figure sizes ease over 120 ms when a batch is
    // focused or released; the batch's share grows in below it, counting from the figure's
    // own value, and replays for each newly focused batch.
    void stockFigure(const QRectF& r, const char* id, const QString& label, const Decimal& value,
                     double labelSize, double valueSize, const QColor& color, QFont::Weight weight,
                     const std::optional<Decimal>& focusedValue, double shareSize, const QColor& shareColor,
                     ButtonActionKind raise, ButtonActionKind lower) {
        const QString sid = QString::fromLatin1(id);
        NodeEvoFigureLook look;
        look.arrow = visibilityArrowOf(_in.hoverActions, buttonAction(raise), buttonAction(lower));
        look.labelSize = ease(sid + QStringLiteral("-label"), labelSize);
        look.valueSize = ease(sid + QStringLiteral("-summary-value"), valueSize);
        look.gap = ease(sid + QStringLiteral("-gap"), focusedValue ? 3 : 7);
        look.shareRoom = ease(sid + QStringLiteral("-batch-room"), focusedValue ? 1 : 0);
        look.valueColor = color;
        look.weight = weight;
        if (focusedValue) {
            const QString batch =
                sid + QStringLiteral("-batch-value:") + _in.focusBatchId.value_or(QString());
            const double shown =
                ease(batch, nodeEvoUnits(*focusedValue, _in.unitQuantity), kNodeEvoShareCount,
                     NodeEvoEase::outCubic, nodeEvoUnits(value, _in.unitQuantity));
            look.share = nodeEvoShare(shown);
            look.shareScale =
                ease(batch + QStringLiteral("-scale"), 1, kNodeEvoSizeChange, NodeEvoEase::outCubic, 0.75);
            look.shareSize = shareSize;
            look.shareColor = shareColor;
        }
        nodeEvoFigure(_p, r, label, nodeEvoAmount(value, _in.unitQuantity), look);
    }

    void inventory(const NodeEvoCardSection& s, bool full) {
        nodeEvoSectionFrame(_p, s.rect, s.radius, Qt::white, kNodeEvoRule);
        const QRectF in = s.rect.adjusted(12, 6, -12, -6);
        const bool second = full && _policy.hasProduction;
        const NodeEvoFirstRow rects = nodeEvoFirstRow(s.rect, full, second, _sizes.primaryRow);
        const QRectF first = rects.row;
        const auto [stock, stockMoving] =
            moving(NodeQuantityField::stockAmount, amount(&StockVo::stockAmount));
        const auto [bad, badMoving] = moving(NodeQuantityField::badAmount, amount(&StockVo::badAmount));
        const NodeEvoInventorySnapshot& snap = _in.snapshot;
        const auto [moved, movedMoving] =
            moving(NodeQuantityField::distributedAmount, snap.transferredAmount);
        const NodeEvoFocusedBatchInventory& batch = snap.focusedBatch;
        // A focused batch: its share shows under each figure, and in the emphasized presentation
        // the figure itself shrinks (the horizontal small card keeps its sizes).
        const bool focused = batch.matched;
        const bool emphasized = focused && _layout.card != u"NodeEvoHorizontalSmallViewCard";
        const double pLabel = emphasized ? _sizes.compactLabel : _sizes.primaryLabel;
        const double pValue = emphasized ? _sizes.compactValue : _sizes.primaryValue;
        const double oLabel = emphasized ? _sizes.compactLabel : _sizes.label;
        const double oValue = emphasized ? _sizes.compactValue : _sizes.value;
        const double pShare = emphasized ? _sizes.primaryValue : _sizes.supportingBatch;
        const double oShare = emphasized ? _sizes.value : _sizes.supportingBatch;
        const QFont::Weight weight = emphasized ? QFont::Normal : QFont::DemiBold;
        auto shareOf = [&](const Decimal& v) { return focused ? std::optional<Decimal>(v) : std::nullopt; };
        const QRectF stockR = rects.stock;
        stockFigure(stockR, "node-evo-current-stock", QStringLiteral("当前结存"), stock, pLabel, pValue,
                    stockMoving ? _style.accent : signedColor(stock, _style.accent), weight,
                    shareOf(batch.goodAmount), pShare, _style.accent, ButtonActionKind::addStock,
                    ButtonActionKind::subStock);
        double x = stockR.right();
        if (full) {
            nodeEvoDivider(_p, x, first.center().y(), first.height() * 0.5);
            const QRectF badR = *rects.bad;
            stockFigure(badR, "node-evo-bad-stock", QStringLiteral("不良数"), bad, oLabel, oValue,
                        badMoving ? _style.accent : signedColor(bad, kNodeEvoBody), weight,
                        shareOf(batch.badAmount), oShare,
                        batch.badAmount.isZero() ? _style.accent : kNodeEvoNegative, ButtonActionKind::addBad,
                        ButtonActionKind::subBad);
            x = badR.right();
        }
        nodeEvoDivider(_p, x, first.center().y(), first.height() * 0.5);
        stockFigure(
            rects.transferred, "node-evo-transferred-stock", QStringLiteral("已转交数"), moved,
            full ? oLabel : pLabel, full ? oValue : pValue,
            movedMoving ? _style.accent : signedColor(moved, snap.transferredAccent.value_or(kNodeEvoBody)),
            weight, shareOf(batch.transferredAmount), full ? oShare : pShare,
            snap.transferredAccent.value_or(_style.accent), ButtonActionKind::addDistri,
            ButtonActionKind::subDistri);
        if (!second)
            return;
        _p.setPen(QPen(kNodeEvoRule, 1));
        _p.drawLine(QPointF(s.rect.left() + 1, first.bottom() + 6),
                    QPointF(s.rect.right() - 1, first.bottom() + 6));
        const QRectF row(in.left(), first.bottom() + 6, in.width(), in.bottom() - first.bottom() - 6);
        const Decimal repairing =
            moving(NodeQuantityField::repairingAmount, _in.stock ? _in.stock->repairingAmount() : Decimal())
                .first;
        const struct {
            const char* label;
            Decimal value;
            bool warning;
            VisibilityArrow arrow;
        } items[] = {
            {"待生产", moving(NodeQuantityField::waitingAmount, amount(&StockVo::watingAmount)).first, false,
             visibilityArrowOf(_in.hoverActions, buttonAction(ButtonActionKind::addWaiting),
                               buttonAction(ButtonActionKind::subWaiting))},
            {"可生产", moving(NodeQuantityField::enabledAmount, amount(&StockVo::enabledAmount)).first, false,
             VisibilityArrow::none},
            {"返修", repairing, !repairing.isZero(),
             visibilityArrowOf(_in.hoverActions, buttonAction(ButtonActionKind::addRepair),
                               buttonAction(ButtonActionKind::subRepair))},
        };
        const double w = row.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const QRectF cell(row.left() + i * w, row.top(), w, row.height());
            if (i > 0)
                nodeEvoDivider(_p, cell.left(), cell.center().y(), row.height() * 0.5);
            const QString label =
                QString::fromUtf8(items[i].label) + (items[i].warning ? QStringLiteral(" ⚠") : QString());
            const QFont lf = nodeEvoFont(_p, _sizes.compactLabel);
            const QString value = nodeEvoAmount(items[i].value, _in.unitQuantity);
            const QFont vf = nodeEvoFont(_p, _sizes.compactValue, QFont::DemiBold);
            const double lw = QFontMetricsF(lf).horizontalAdvance(label);
            const double vw = std::min(QFontMetricsF(vf).horizontalAdvance(value), cell.width() - lw - 12);
            const double left = cell.center().x() - (lw + 5 + vw) / 2;
            _p.setFont(lf);
            _p.setPen(items[i].warning ? kNodeEvoWarning : kNodeEvoLabel);
            _p.drawText(QRectF(left, cell.top(), lw + 1, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        label);
            nodeEvoDrawElided(_p, QRectF(left + lw + 5, cell.top(), vw + 1, cell.height()), value,
                              _sizes.compactValue, QFont::DemiBold,
                              items[i].warning ? _style.accent : kNodeEvoBody);
            const double arrowSize = std::clamp(_sizes.compactValue * 0.6, 7.0, 12.0);
            nodeEvoArrow(_p, QPointF(left + lw + 5 + vw + 3 + arrowSize / 2, cell.center().y()), arrowSize,
                         items[i].arrow);
        }
    }

    // "工序" and the chain of the node's main steps, grey when it has none.
    void processes(const NodeEvoCardSection& s) {
        nodeEvoSectionFrame(_p, s.rect, s.radius, Qt::white, kNodeEvoRule);
        const QRectF in = s.rect.adjusted(12, 0, -12, 0);
        const QStringList names =
            _in.node ? nodeEvoMainProcessNames(*_in.node, _in.systemProcessTemplate) : QStringList();
        nodeEvoDrawElided(_p, QRectF(in.left(), in.top(), 40, in.height()), QStringLiteral("工序"), 12,
                          QFont::Normal, kNodeEvoLabel);
        nodeEvoDrawElided(_p, QRectF(in.left() + 44, in.top(), in.width() - 44, in.height()),
                          nodeEvoProcessChainText(names), 13, QFont::Normal,
                          names.isEmpty() ? kNodeEvoLabel : kNodeEvoBody);
    }

    // The card's buttons as CardButton draws them: outlined, or filled when highlighted.
    void actions(const QRectF& r) {
        if (!_in.buttons)
            return;
        const double ratio = nodeEvoActionRatio(_layout.card);
        const std::vector<QRectF> rects = nodeEvoActionButtonRects(r, *_in.buttons, ratio);
        for (size_t i = 0; i < _in.buttons->visible.size() && i < rects.size(); ++i) {
            const CardButtonDefine& b = _in.buttons->visible[i];
            const QRectF box = rects[i].adjusted(0.5, 0.5, -0.5, -0.5);
            const bool filled = b.highlighted;
            QColor fill =
                filled ? (_in.accentHighlighted ? _style.accent : QColor::fromRgba(0xFF3780F4)) : Qt::white;
            if (filled && !b.enabled())
                fill = QColor::fromRgba(0xFFE4E7EC);
            _p.setPen(filled ? Qt::NoPen : QPen(QColor::fromRgba(0xFFBEC7D3), 1));
            _p.setBrush(fill);
            _p.drawRoundedRect(box, 4 * ratio, 4 * ratio);
            const QColor ink = !b.enabled() ? QColor::fromRgba(0xFFA3A7B2)
                               : filled     ? QColor(Qt::white)
                                            : kNodeEvoBody;
            nodeEvoDrawElided(_p, box.adjusted(4, 0, -4, 0), b.label, 11 * ratio, QFont::DemiBold, ink,
                              Qt::AlignHCenter);
        }
        if (_in.buttons->overflow.empty() || rects.size() <= _in.buttons->visible.size())
            return;
        const QPointF c = rects.back().center();
        _p.setPen(Qt::NoPen);
        _p.setBrush(kNodeEvoLabel);
        for (int i = -1; i <= 1; ++i)
            _p.drawEllipse(c + QPointF(i * 5 * ratio, 0), 1.6 * ratio, 1.6 * ratio);
    }

    void demand(const NodeEvoCardSection& s) {
        const Decimal lacked = _in.stock ? _in.stock->lackedAmount() : Decimal();
        const bool zero = lacked.isZero();
        nodeEvoSectionFrame(_p, s.rect, s.radius, zero ? QColor(Qt::white) : _style.subtleBackground(),
                            zero ? kNodeEvoRule : _style.color4);
        const double h = s.rect.height();
        const double size = std::clamp(h * 0.32, 11.0, 22.0);
        const QRectF in = s.rect.adjusted(12, 0, -12, 0);
        const bool hint = _in.stock && _in.stock->safeAmount > Decimal(0) && s.rect.width() > 240;
        const QRectF main = hint ? QRectF(in.left(), in.top(), in.width() * 0.55, in.height()) : in;
        nodeEvoDrawElided(_p, main, QStringLiteral("净需求数"), size * 0.8,
                          zero ? QFont::Medium : QFont::Normal, zero ? kNodeEvoLabel : kNodeEvoBody);
        const QString value = nodeEvoAmount(lacked, _in.unitQuantity) +
                              (!_in.unitName.isEmpty() && showUnit() ? u' ' + _in.unitName : QString());
        const double labelW =
            QFontMetricsF(nodeEvoFont(_p, size * 0.8)).horizontalAdvance(QStringLiteral("净需求数"));
        nodeEvoDrawFitted(
            _p, QRectF(main.left() + labelW + 8, main.top(), main.width() - labelW - 8, main.height()), value,
            size, QFont::DemiBold, zero ? kNodeEvoLabel : _style.accent, Qt::AlignRight);
        if (hint) {
            const QString text =
                QStringLiteral("安全库存 ") +
                (_in.unitValid ? nodeEvoSafetyAmountText(_in.stock->safeAmount, _in.unitQuantity) +
                                     (_in.unitName.isEmpty() ? QString() : u' ' + _in.unitName)
                               : QStringLiteral("未知"));
            nodeEvoDrawElided(_p,
                              QRectF(main.right() + 8, in.top(), in.right() - main.right() - 8, in.height()),
                              text, size * 0.7, QFont::Normal, kNodeEvoLabel, Qt::AlignRight);
        }
    }

    std::vector<const TaskVo*> openTasks() {
        _shownTasks = nodeEvoShownTasks(_in.stock, _in.node, _in.taskStructure);
        std::vector<const TaskVo*> out;
        for (const TaskVo& t : _shownTasks)
            out.push_back(&t);
        return out;
    }

    Decimal remaining(const TaskVo& t) const { return t.lackedAmount(); }
    // A task counts in its own unit, which may differ from the node's.
    Decimal taskUnitQuantity(const TaskVo& t) const {
        if (!t.unitId || !_in.taskUnitQuantity)
            return _in.unitQuantity;
        const std::optional<Decimal> q = _in.taskUnitQuantity(*t.unitId);
        return q && !q->isZero() ? *q : _in.unitQuantity;
    }
    bool isType(NodeType type) const {
        return _in.node && _in.node->type && NodeTypes::byName(*_in.node->type) == type;
    }

    // A task's figure counting with the operation's motion under its own key, in steps of the
    // unit it is shown in.
    std::pair<Decimal, bool> movingTask(NodeQuantityField field, const Decimal& value,
                                        const std::optional<QString>& taskId, const Decimal& step) const {
        if (!_in.quantityFrame || !_in.node || !_in.node->id)
            return {value, false};
        const NodeEvoQuantityFrame f =
            _in.quantityFrame(NodeQuantityKey{*_in.node->id, field, taskId}, value, step);
        return {f.value, f.tone != NodeEvoQuantityFrame::Tone::rest};
    }

    void tasks(const NodeEvoCardSection& s) {
        nodeEvoSectionFrame(_p, s.rect, s.radius, Qt::white, kNodeEvoRule);
        const QRectF in = s.rect.adjusted(12, 6, -12, -6);
        taskTitle(QRectF(in.left(), in.top(), in.width(), 20));
        const std::vector<const TaskVo*> list = openTasks();
        const QRectF body = nodeEvoTaskBodyRect(s.rect);
        const double offset =
            ease(QStringLiteral("node-evo-task-scroll"),
                 std::clamp(_in.taskScroll, 0.0, nodeEvoTaskStrip(body, list.size(), 0).maxOffset),
                 kNodeEvoTaskScroll);
        // A changed number of tasks: the old body fades out while the new one fades in, growing
        // from 96 % anchored at the left.
        double in01 = 1;
        if (_in.taskChange > 0) {
            const QString change = QString::number(_in.taskChange);
            const double out01 = ease(QStringLiteral("node-evo-tasks-out#") + change, 0, kNodeEvoTasksOut,
                                      NodeEvoEase::inCubic, 1);
            in01 = ease(QStringLiteral("node-evo-tasks-in#") + change, 1, kNodeEvoTasksIn,
                        NodeEvoEase::outCubic, 0);
            if (out01 > 0) {
                std::vector<const TaskVo*> previous;
                for (const TaskVo& t : _in.previousTasks)
                    previous.push_back(&t);
                _p.save();
                _p.setOpacity(_p.opacity() * out01);
                taskBody(body, previous, offset);
                _p.restore();
            }
        }
        if (in01 <= 0)
            return;
        _p.save();
        _p.setOpacity(_p.opacity() * in01);
        const double scale = 0.96 + 0.04 * in01;
        _p.translate(body.left(), body.center().y());
        _p.scale(scale, scale);
        _p.translate(-body.left(), -body.center().y());
        taskBody(body, list, offset);
        _p.restore();
    }

    // "派工单" and, in grey, "（N笔 / 总数 T unit）": the count and the remaining total of the
    // node's tasks as the server sent them, counting with an operation's motion. The brackets
    // keep their room; a long total is elided between them.
    void taskTitle(const QRectF& line, double titleSize = 14, double detailSize = 12,
                   bool plainZero = false) {
        const std::vector<TaskVo> server =
            _in.stock && _in.stock->taskList ? *_in.stock->taskList : std::vector<TaskVo>();
        Decimal total;
        for (const TaskVo& t : server)
            total = total + t.lackedAmount();
        const Decimal count =
            movingTask(NodeQuantityField::taskCount, Decimal(qint64(server.size())), std::nullopt, Decimal(1))
                .first;
        const Decimal shownTotal =
            movingTask(NodeQuantityField::taskTotal, total, std::nullopt, _in.unitQuantity).first;
        const QString totalText =
            nodeEvoTaskTotalText(shownTotal, !server.empty(), _in.unitQuantity, _in.unitName, plainZero);
        const QFont title = nodeEvoFont(_p, titleSize, QFont::DemiBold);
        const QFont detail = nodeEvoFont(_p, detailSize);
        const QFontMetricsF tm(title);
        const QFontMetricsF dm(detail);
        const QString lead = QStringLiteral("（") + count.round(0).toString() + QStringLiteral("笔 / 总数 ");
        const QString close = QStringLiteral("）");
        double x = line.left();
        nodeEvoDrawElided(_p, QRectF(x, line.top(), line.width(), line.height()), QStringLiteral("派工单"),
                          titleSize, QFont::DemiBold, kNodeEvoBody);
        x += tm.horizontalAdvance(QStringLiteral("派工单"));
        const double leadW = std::min(dm.horizontalAdvance(lead), std::max(0.0, line.right() - x));
        nodeEvoDrawElided(_p, QRectF(x, line.top(), leadW, line.height()), lead, detailSize, QFont::Normal,
                          kNodeEvoLabel);
        x += leadW;
        const double closeW = dm.horizontalAdvance(close);
        const double totalW = std::max(0.0, line.right() - x - closeW);
        const double fitted = std::min(totalW, dm.horizontalAdvance(totalText));
        nodeEvoDrawElided(_p, QRectF(x, line.top(), fitted, line.height()), totalText, detailSize,
                          QFont::Normal, kNodeEvoLabel);
        nodeEvoDrawElided(_p, QRectF(x + fitted, line.top(), closeW, line.height()), close, detailSize,
                          QFont::Normal, kNodeEvoLabel);
    }

    // The strip of task tiles in list order, scrolled by `offset`, or "暂无派工单"; a back
    // control at the left edge while it can scroll back, "+N" at the right while it can go on.
    void taskBody(const QRectF& body, const std::vector<const TaskVo*>& list, double offset) {
        if (list.empty()) {
            nodeEvoDrawElided(_p, body, QStringLiteral("暂无派工单"), 12, QFont::Normal, kNodeEvoLabel,
                              Qt::AlignHCenter);
            return;
        }
        const NodeEvoTaskStrip strip = nodeEvoTaskStrip(body, list.size(), offset);
        _p.save();
        _p.setClipRect(body.adjusted(0, -2, 0, 2), Qt::IntersectClip);
        for (size_t i = 0; i < list.size(); ++i) {
            if (strip.tiles[i].intersects(body))
                taskTile(strip.tiles[i], *list[i]);
        }
        _p.restore();
        if (strip.back)
            taskBackControl(*strip.back);
        if (strip.more)
            taskMoreControl(*strip.more, int(list.size()) - kNodeEvoTaskScrollStep);
    }

    void taskTile(const QRectF& tile, const TaskVo& t) {
        const bool selected = _in.selectedTaskId && t.id == _in.selectedTaskId;
        if (selected) {
            _p.setPen(QPen(_style.accent, 2));
            _p.setBrush(_style.lightest);
            _p.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 6, 6);
        } else {
            _p.setPen(QPen(QColor::fromRgba(0xFFD0D5DD), 1));
            _p.setBrush(Qt::white);
            _p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        const NodeEvoTaskDeadline d = nodeEvoTaskDeadline(t, _in.now);
        const QColor state = d == NodeEvoTaskDeadline::overdue   ? kNodeEvoTaskOverdue
                             : d == NodeEvoTaskDeadline::warning ? kNodeEvoTaskWarning
                                                                 : _style.accent;
        // Purchase tiles only mark deadlines that need attention.
        if (!isType(NodeType::Purchase) || d != NodeEvoTaskDeadline::normal) {
            _p.setPen(Qt::NoPen);
            _p.setBrush(state);
            _p.drawRoundedRect(QRectF(tile.left() + 4, tile.top() + 8, 3, tile.height() - 16), 1.5, 1.5);
        }
        QRectF column = tile.adjusted(10, 4, -6, -4);
        // The task's tooling on a thin line atop the column.
        if (_in.taskToolingSummary) {
            const QRectF toolingRow(column.left(), column.top(), column.width(), kNodeEvoTaskToolingLine);
            nodeEvoDrawElided(_p, toolingRow, _in.taskToolingSummary(t), 10, QFont::Normal, kNodeEvoLabel,
                              Qt::AlignHCenter);
            column.setTop(toolingRow.bottom());
        }
        const bool partner = isType(NodeType::Purchase) || isType(NodeType::Outsource);
        const double line = column.height() / (partner ? 3.0 : 2.0);
        // The remaining quantity, counting with the operation's motion; a repair task's mark after it.
        const Decimal unitQuantity = taskUnitQuantity(t);
        const auto [left, leftMoving] =
            movingTask(NodeQuantityField::taskRemaining, remaining(t), t.id, unitQuantity);
        const QString amount = nodeEvoAmount(left, unitQuantity);
        const bool repair = t.repairTask.value_or(false);
        const QRectF amountRow(column.left(), column.top(), column.width(), line);
        const double markW = repair ? 16 : 0;
        const QFont af = nodeEvoFont(_p, 15, QFont::DemiBold);
        const double aw = std::min(QFontMetricsF(af).horizontalAdvance(amount), amountRow.width() - markW);
        const double ax = amountRow.center().x() - (aw + markW) / 2;
        nodeEvoDrawElided(_p, QRectF(ax, amountRow.top(), aw, amountRow.height()), amount, 15,
                          QFont::DemiBold, leftMoving ? _style.accent : kNodeEvoBody);
        if (repair) {
            const QRectF mark(ax + aw + 3, amountRow.center().y() - 6.5, 13, 13);
            _p.setPen(Qt::NoPen);
            _p.setBrush(kNodeEvoTaskWarning);
            _p.drawEllipse(mark);
            nodeEvoDrawFitted(_p, mark, QStringLiteral("返"), 9, QFont::DemiBold, Qt::white,
                              Qt::AlignHCenter);
        }
        const QString date =
            t.planTime ? DateFormatUtils::formatToMD(t.planTime->toDateTime()) : QStringLiteral("-");
        nodeEvoDrawElided(_p, QRectF(column.left(), column.top() + line, column.width(), line), date, 12,
                          QFont::Normal, d == NodeEvoTaskDeadline::normal ? kNodeEvoLabel : state,
                          Qt::AlignHCenter);
        if (partner) {
            const bool purchase = isType(NodeType::Purchase);
            const std::optional<QString>& id = purchase ? t.supplierId : t.partnerId;
            const std::optional<QString> found =
                _in.dictionaryName && id
                    ? _in.dictionaryName(purchase ? QStringLiteral("supplier") : QStringLiteral("partner"),
                                         *id)
                    : std::nullopt;
            const QString name = found.value_or(QString());
            nodeEvoDrawElided(_p, QRectF(column.left(), column.top() + 2 * line, column.width(), line),
                              name.isEmpty() ? QStringLiteral("-") : name, 11, QFont::Normal, kNodeEvoLabel,
                              Qt::AlignHCenter);
        }
    }

    // The scroller's chevron control at 0.8 scale.
    void taskBackControl(const QRectF& r) {
        _p.setPen(QPen(QColor::fromRgba(0xFFD0D5DD), 1));
        _p.setBrush(QColor::fromRgba(0xF2FFFFFF));
        _p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const double h = 12 * 0.8 / 2;
        const QPointF c = r.center();
        _p.setPen(QPen(kNodeEvoBody, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        _p.drawPolyline(QPolygonF{c + QPointF(h / 2, -h), c + QPointF(-h / 2, 0), c + QPointF(h / 2, h)});
    }

    // "+N" above a small chevron: the tasks beyond the first three.
    void taskMoreControl(const QRectF& r, int beyond) {
        _p.setPen(QPen(QColor::fromRgba(0xFFD0D5DD), 1));
        _p.setBrush(QColor::fromRgba(0xF2FFFFFF));
        _p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QRectF text(r.left(), r.center().y() - 16, r.width(), 18);
        nodeEvoDrawFitted(_p, text.adjusted(2, 0, -2, 0), u'+' + QString::number(std::max(0, beyond)), 13,
                          QFont::DemiBold, _style.accent, Qt::AlignHCenter);
        const QPointF c(r.center().x(), r.center().y() + 9);
        _p.setPen(QPen(_style.accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        _p.setBrush(Qt::NoBrush);
        _p.drawPolyline(QPolygonF{c + QPointF(-2.5, -4), c + QPointF(2.5, 0), c + QPointF(-2.5, 4)});
    }

    // The mid cards' one-line summary: "派工单（N笔 / 总数 T）" at the card's sizes, framed with
    // the card's inner spacing.
    void taskSummary(const NodeEvoCardSection& s) {
        nodeEvoSectionFrame(_p, s.rect, s.radius, Qt::white, kNodeEvoRule);
        const bool horizontal = _layout.card == u"NodeEvoHorizontalMidViewCard";
        const double titleSize = horizontal ? 14 : 18;
        const double detailSize = horizontal ? 12 : 16;
        const QRectF in = s.rect.adjusted(horizontal ? 10 : 12, horizontal ? 5 : 6, horizontal ? -10 : -12,
                                          horizontal ? -5 : -6);
        taskTitle(in, titleSize, detailSize, true);
    }

    void paintMin() {
        const QRectF cell(QPointF(0, 0), _layout.cell);
        QColor fill = _style.lightest;
        fill.setRgbF(fill.redF() + (1 - fill.redF()) * 0.65, fill.greenF() + (1 - fill.greenF()) * 0.65,
                     fill.blueF() + (1 - fill.blueF()) * 0.65);
        _p.fillRect(cell, fill);
        if (const auto* s = _layout.find(QStringLiteral("node-evo-min-type")))
            nodeEvoDrawFitted(_p, s->rect, _policy.label, 44, QFont::DemiBold, _style.accent,
                              Qt::AlignHCenter);
        if (const auto* s = _layout.find(QStringLiteral("node-evo-min-name"))) {
            _p.setFont(nodeEvoFont(_p, 42, QFont::DemiBold));
            _p.setPen(kNodeEvoBody);
            const QFontMetricsF fm(_p.font());
            QString text = name();
            // Up to two lines, the second one elided.
            if (fm.horizontalAdvance(text) > s->rect.width() * 2)
                text = fm.elidedText(text, Qt::ElideRight, s->rect.width() * 1.9);
            _p.drawText(s->rect, Qt::AlignCenter | Qt::TextWrapAnywhere, text);
        }
        if (const auto* s = _layout.find(QStringLiteral("node-evo-min-divider"))) {
            _p.setPen(QPen(_style.accent, 1));
            const QPointF c = s->rect.center();
            _p.drawLine(QPointF(c.x() - 80, c.y()), QPointF(c.x() + 80, c.y()));
        }
        if (const auto* s = _layout.find(QStringLiteral("node-evo-min-stock"))) {
            const auto [stock, stockMoving] =
                moving(NodeQuantityField::stockAmount, amount(&StockVo::stockAmount));
            nodeEvoDrawElided(_p, QRectF(s->rect.left(), s->rect.top(), s->rect.width(), 40),
                              QStringLiteral("当前结存"), 26, QFont::Normal, kNodeEvoLabel, Qt::AlignHCenter);
            // The figure in the accent and the unit in grey, side by side, shrunk together to fit.
            const QString value = nodeEvoAmount(stock, _in.unitQuantity);
            const QString unit = _in.unitName.isEmpty() ? QString() : u' ' + _in.unitName;
            const QRectF row(s->rect.left(), s->rect.top() + 44, s->rect.width(), s->rect.height() - 44);
            QFont vf = nodeEvoFont(_p, 64, QFont::Bold);
            QFont uf = nodeEvoFont(_p, 30);
            const double vw = QFontMetricsF(vf).horizontalAdvance(value);
            const double uw = QFontMetricsF(uf).horizontalAdvance(unit);
            const double shrink = std::min(1.0, row.width() / std::max(1.0, vw + uw));
            vf.setPixelSize(std::max(1, int(64 * shrink)));
            uf.setPixelSize(std::max(1, int(30 * shrink)));
            const double left = row.center().x() - (vw + uw) * shrink / 2;
            const double baseline = row.center().y() + 64 * shrink * 0.35;
            _p.setFont(vf);
            _p.setPen(stockMoving ? _style.accent : signedColor(stock, _style.accent));
            _p.drawText(QPointF(left, baseline), value);
            _p.setFont(uf);
            _p.setPen(kNodeEvoLabel);
            _p.drawText(QPointF(left + vw * shrink, baseline), unit);
        }
        if (const auto* s = _layout.find(QStringLiteral("node-evo-min-overflow")); s && _in.buttons)
            minOverflow(s->rect);
    }

    // The minimal card keeps every operation behind one overflow trigger in its top-right box,
    // which fades in over 120 ms while the card is hovered, focused or its menu is open.
    void minOverflow(const QRectF& box) {
        const double opacity = ease(QStringLiteral("node-evo-min-overflow"), _in.minOverflowShown ? 1 : 0);
        if (opacity <= 0)
            return;
        const double ratio = nodeEvoActionRatio(_layout.card);
        _p.save();
        _p.setOpacity(_p.opacity() * opacity);
        const QRectF trigger = box.adjusted(10, 10, -10, -10);
        _p.setPen(QPen(QColor::fromRgba(0xFFBEC7D3), 1));
        _p.setBrush(Qt::white);
        _p.drawRoundedRect(trigger, 4 * ratio, 4 * ratio);
        // The "more" mark, 18 × ratio wide, with a small chevron below it.
        const QPointF c = trigger.center() - QPointF(0, 4);
        const double step = 18 * ratio / 3;
        _p.setPen(Qt::NoPen);
        _p.setBrush(kNodeEvoLabel);
        for (int i = -1; i <= 1; ++i)
            _p.drawEllipse(c + QPointF(i * step, 0), 1.6 * ratio, 1.6 * ratio);
        _p.setPen(QPen(kNodeEvoLabel, 1.2 * ratio / 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        _p.setBrush(Qt::NoBrush);
        const QPointF v = c + QPointF(0, 6 * ratio);
        _p.drawPolyline(QPolygonF{v + QPointF(-3, -2), v + QPointF(0, 1), v + QPointF(3, -2)});
        _p.restore();
    }

    QPainter& _p;
    const NodeEvoViewCardLayout& _layout;
    const NodeEvoViewCardInput& _in;
    const NodeEvoTypeStyle& _style;
    NodeEvoFigureSizes _sizes;
    NodeEvoCardPolicy _policy;
    std::vector<TaskVo> _shownTasks;
};

}  // namespace

QString nodeEvoSafetyAmountText(const Decimal& baseAmount, const Decimal& unitQuantity) {
    Decimal amount = baseAmount;
    if (!unitQuantity.isZero() && unitQuantity != Decimal(1)) {
        amount = baseAmount / unitQuantity;
        if (!amount.hasFiniteExpansion())
            amount = amount.truncate(4);
    }
    const Decimal rounded = amount.round(6);
    return (rounded != amount ? QStringLiteral("≈") : QString()) + rounded.toString();
}

NodeEvoTaskDeadline nodeEvoTaskDeadline(const TaskVo& task, const QDateTime& now) {
    if (!task.planTime || !now.isValid())
        return NodeEvoTaskDeadline::normal;
    const qint64 left = now.secsTo(task.planTime->toDateTime());
    if (left < 0)
        return NodeEvoTaskDeadline::overdue;
    return left < 72 * 3600 ? NodeEvoTaskDeadline::warning : NodeEvoTaskDeadline::normal;
}

std::vector<TaskVo> nodeEvoShownTasks(const StockVo* stock, const NodeVo* node,
                                      const std::optional<NodeTaskStructureImpact>& change) {
    std::vector<TaskVo> out;
    const bool mine = change && node && node->id == change->nodeId;
    if (stock && stock->taskList) {
        for (const TaskVo& t : *stock->taskList) {
            // A task the operation took away leaves the preview at once.
            if (mine && change->action == NodeTaskStructureAction::remove && t.id == change->taskId)
                continue;
            out.push_back(t);
        }
    }
    // A task the operation adds shows before the reload brings the real one.
    if (mine && change->action == NodeTaskStructureAction::create)
        out.push_back(nodeEvoPreviewTask(*change));
    return out;
}

TaskVo nodeEvoPreviewTask(const NodeTaskStructureImpact& change) {
    TaskVo task;
    task.id = change.previewTaskId();
    task.number = change.amount;
    task.realAmount = change.amount;
    task.nodeType = change.nodeType;
    task.supplierId = change.supplierId;
    task.partnerId = change.partnerId;
    task.unitId = change.unitId;
    task.finishAmount = Decimal(0);
    task.planTime = change.planTime;
    task.repairTask = change.repairTask;
    task.nodeId = change.nodeId;
    return task;
}

QRectF nodeEvoIdentityCoverRect(const NodeEvoViewCardLayout& layout, const QRectF& section) {
    const bool compact = layout.card == u"NodeEvoMidViewCard";
    const double cover = std::min(compact ? 74.0 : 58.0, section.height());
    return {section.right() - cover, section.center().y() - cover / 2, cover, cover};
}

QString nodeEvoIdentityToolTip(const NodeEvoViewCardInput& input, bool compact) {
    if (!input.node)
        return {};
    const NodeEvoIdentity id = NodeEvoIdentity::of(*input.node);
    QStringList lines;
    if (id.hasPartName)
        lines << *input.node->partName;
    else if (id.partNameMissing)
        lines << QStringLiteral("后继为组装节点，必须定义部件名称");
    if (!input.attributeNames.isEmpty())
        lines << input.attributeNames.join(QStringLiteral("  "));
    auto dashed = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    lines << QStringLiteral("单位 ") + dashed(input.unitName);
    if (id.hasWeight) {
        QString weight = NumUtils::DecimalToString(input.node->singleWeight, 4, QStringLiteral("0"));
        if (!input.weightUnitName.isEmpty())
            weight += u' ' + input.weightUnitName;
        lines << QStringLiteral("单重 ") + weight;
    }
    if (!(compact && id.hasWeight))
        lines << id.serialText;
    lines << QStringLiteral("辖区 ") + dashed(input.areaName);
    if (input.node->spec && !input.node->spec->trimmed().isEmpty())
        lines << QStringLiteral("规格 ") + *input.node->spec;
    return lines.join(u'\n');
}

std::optional<QRectF> nodeEvoHeaderDrawingRect(const NodeEvoViewCardLayout& layout, const QRectF& header,
                                               qint64 count) {
    if (layout.card != u"NodeEvoNormalViewCard" && layout.card != u"NodeEvoMidViewCard")
        return std::nullopt;
    QFont font;
    font.setPixelSize(int(kNodeEvoDrawingText));
    const double text =
        QFontMetricsF(font).horizontalAdvance(QString::number(count) + QStringLiteral(" 图纸"));
    const double height = std::min(26.0, header.height() * 0.5);
    const double width = 8 + 7 + 4 + text + 10;
    return QRectF(header.right() - width, header.center().y() - height / 2, width, height);
}

QRectF nodeEvoTaskBodyRect(const QRectF& section) {
    const QRectF in = section.adjusted(12, 6, -12, -6);
    return {in.left(), in.top() + 22, in.width(), in.height() - 22};
}

QString nodeEvoTaskTotalText(const Decimal& total, bool hasTasks, const Decimal& unitQuantity,
                             const QString& unitName, bool plainZero) {
    if (plainZero && !hasTasks && total.isZero())
        return QStringLiteral("0");
    return nodeEvoAmount(total, unitQuantity) + unitName;
}

NodeEvoTaskStrip nodeEvoTaskStrip(const QRectF& body, size_t count, double offset) {
    NodeEvoTaskStrip strip;
    const double pitch = kNodeEvoTaskTileWidth + kNodeEvoTaskTileGap;
    const double content = count == 0 ? 0 : double(count) * pitch - kNodeEvoTaskTileGap;
    strip.maxOffset = std::max(0.0, content - body.width());
    offset = std::clamp(offset, 0.0, strip.maxOffset);
    for (size_t i = 0; i < count; ++i)
        strip.tiles.emplace_back(body.left() + double(i) * pitch - offset, body.top(), kNodeEvoTaskTileWidth,
                                 body.height());
    // Half a pixel of rounding never shows a control.
    if (offset > 0.5)
        strip.back = QRectF(body.left(), body.center().y() - 16, 22, 32);
    if (strip.maxOffset - offset > 0.5)
        strip.more = QRectF(body.right() - 34, body.center().y() - 24, 34, 48);
    return strip;
}

double nodeEvoTaskScrollTarget(double offset, double maxOffset, bool forward) {
    const double delta = (kNodeEvoTaskTileWidth + kNodeEvoTaskTileGap) * kNodeEvoTaskScrollStep;
    return std::clamp(offset + (forward ? delta : -delta), 0.0, std::max(0.0, maxOffset));
}

std::vector<NodeEvoStockFigureArea> nodeEvoStockFigureAreas(const NodeEvoViewCardLayout& layout,
                                                            const NodeEvoCardPolicy& policy) {
    std::vector<NodeEvoStockFigureArea> out;
    const double primaryRow = nodeEvoFigureSizes(layout.card).primaryRow;
    for (const NodeEvoCardSection& s : layout.sections) {
        const bool full = s.key == u"node-evo-inventory";
        if (full || s.key == u"node-evo-small-inventory") {
            const NodeEvoFirstRow row =
                nodeEvoFirstRow(s.rect, full, full && policy.hasProduction, primaryRow);
            out.push_back({ExtraMode::stockList, row.stock});
            if (row.bad)
                out.push_back({ExtraMode::stockBadList, *row.bad});
            out.push_back({ExtraMode::distributedList, row.transferred});
        } else if (s.key == u"node-evo-min-stock") {
            out.push_back({ExtraMode::stockList, s.rect});
        }
    }
    return out;
}

double nodeEvoActionRatio(const QString& card) {
    if (card == u"NodeEvoMidViewCard")
        return 1.3;
    if (card == u"NodeEvoSmallViewCard")
        return 2.0;
    if (card == u"NodeEvoMinViewCard")
        return 3.0;
    return 1.0;
}

std::vector<QRectF> nodeEvoActionButtonRects(const QRectF& section, const CardButtonPartition& buttons,
                                             double ratio) {
    std::vector<QRectF> rects;
    const double trigger = buttons.overflow.empty() ? 0 : 30 * ratio;
    const size_t n = buttons.visible.size();
    if (n > 0) {
        // Equal shares, each with its right margin of 10 × ratio.
        const double share = (section.width() - trigger) / double(n);
        for (size_t i = 0; i < n; ++i)
            rects.emplace_back(section.left() + double(i) * share, section.top(), share - 10 * ratio,
                               section.height());
    }
    if (trigger > 0)
        rects.emplace_back(section.right() - trigger, section.top(), trigger, section.height());
    return rects;
}

void paintNodeEvoViewCard(QPainter& painter, const QRectF& rect, const NodeEvoViewCardLayout& layout,
                          const NodeEvoViewCardInput& input, const NodeEvoTypeStyle& style) {
    if (layout.cell.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / layout.cell.width(), rect.height() / layout.cell.height());
    QPainterPath clip;
    clip.addRect(QRectF(QPointF(0, 0), layout.cell));
    painter.setClipPath(clip, Qt::IntersectClip);
    NodeEvoViewCardPainter(painter, layout, input, style).paint();
    painter.restore();
}
