#include "components/desktop/product/node/node_card_style.h"

#include <array>

namespace {

NodeEvoTypeStyle nodeCardStyleRow(char32_t icon, QRgb a, QRgb b, QRgb c, QRgb d, QRgb e) {
    return {icon,
            QColor::fromRgba(a),
            QColor::fromRgba(b),
            QColor::fromRgba(c),
            QColor::fromRgba(d),
            QColor::fromRgba(e)};
}

struct NodeCardStyleTable {
    std::array<NodeEvoTypeStyle, 6> byType{
        nodeCardStyleRow(59327, 0xFFFF8A3D, 0xFFFFA164, 0xFFFFB98B, 0xFFFFD0B1, 0xFFFFE8D8),  // Purchase
        nodeCardStyleRow(59590, 0xFF08C4E9, 0xFF3AD0EE, 0xFF6BDBF2, 0xFF9DE7F7, 0xFFCEF3FB),  // Cutting
        nodeCardStyleRow(59155, 0xFF2E6DE6, 0xFF568AEB, 0xFF83A7F0, 0xFFABC5F5, 0xFFD5E2FA),  // Production
        nodeCardStyleRow(59559, 0xFF7B61F6, 0xFF967FF8, 0xFFB0A0FA, 0xFFCAC0FB, 0xFFE5DFFC),  // Outsource
        nodeCardStyleRow(60038, 0xFF3BAA6B, 0xFF62B989, 0xFF88CAA6, 0xFFB1DDC4, 0xFFD8EEDF),  // Assemble
        nodeCardStyleRow(62272, 0xFF15A3A3, 0xFF44B5B5, 0xFF73C8C8, 0xFFA1DADA, 0xFFD0EDED),  // Check
    };
    NodeEvoTypeStyle fallback =
        nodeCardStyleRow(59854, 0xFF667085, 0xFF858C9B, 0xFFA3A7B2, 0xFFC2C3CA, 0xFFE0E1E6);
};

const NodeCardStyleTable& nodeCardStyleTable() {
    static const NodeCardStyleTable table;
    return table;
}

}  // namespace

double cardLevelScale(CardLevel level) {
    switch (level) {
        case CardLevel::normal:
            return 1.0;
        case CardLevel::mid:
            return 1.3;
        case CardLevel::small:
            return 2.0;
        case CardLevel::min:
            return 3.0;
    }
    return 1.0;
}

const char* cardLevelName(CardLevel level) {
    switch (level) {
        case CardLevel::normal:
            return "normal";
        case CardLevel::mid:
            return "mid";
        case CardLevel::small:
            return "small";
        case CardLevel::min:
            return "min";
    }
    return "normal";
}

NodeCardSize NodeCardSize::sized(int mode, int cardSizeStyle) {
    const bool production = mode == 0;
    switch (cardSizeStyle) {
        case 0:
            return production ? NodeCardSize{800, 192, 120, 43} : NodeCardSize{420, 100, 100, 38};
        case 2:
            return production ? NodeCardSize{1670, 50, 240, 0} : NodeCardSize{900, 65, 160, 0};
        default:
            return production ? NodeCardSize{400, 500, 140, 63} : NodeCardSize{260, 192, 120, 52};
    }
}

NodeEvoCardFrameStyle NodeEvoTypeStyle::frameStyleFor(NodeEvoCardFrameState state) const {
    switch (state) {
        case NodeEvoCardFrameState::normal:
            return {color4, 1};
        case NodeEvoCardFrameState::hovered:
            return {color3, 1.5};
        case NodeEvoCardFrameState::pressed:
            return {color2, 2};
        case NodeEvoCardFrameState::selected:
            return {accent, 2.5};
    }
    return {color4, 1};
}

QColor NodeEvoTypeStyle::subtleBackground() const {
    auto mix = [](int c) { return c + qRound((255 - c) * 0.6); };
    return QColor(mix(lightest.red()), mix(lightest.green()), mix(lightest.blue()), lightest.alpha());
}

const NodeEvoTypeStyle& NodeEvoStyles::of(std::optional<NodeType> type) {
    const NodeCardStyleTable& table = nodeCardStyleTable();
    return type ? table.byType[static_cast<size_t>(*type)] : table.fallback;
}

const NodeEvoTypeStyle& NodeEvoStyles::fromName(const std::optional<QString>& name) {
    return of(name ? NodeTypes::byName(*name) : std::nullopt);
}

NodeEvoCardPolicy NodeEvoCardPolicy::fromType(std::optional<NodeType> type) {
    if (!type)
        return {QStringLiteral("未知"), true, false, false};
    switch (*type) {
        case NodeType::Purchase:
            return {QStringLiteral("采购"), false, false, true};
        case NodeType::Cutting:
            return {QStringLiteral("下料"), true, false, false};
        case NodeType::Production:
            return {QStringLiteral("加工"), true, true, false};
        case NodeType::Outsource:
            return {QStringLiteral("委外"), true, false, false};
        case NodeType::Assemble:
            return {QStringLiteral("组装"), true, true, false};
        case NodeType::Check:
            return {QStringLiteral("检验"), true, false, false};
    }
    return {QStringLiteral("未知"), true, false, false};
}

NodeEvoCardPolicy NodeEvoCardPolicy::fromName(const std::optional<QString>& name) {
    return fromType(name ? NodeTypes::byName(*name) : std::nullopt);
}

NodeCardRenderTarget nodeCardRenderTarget(int cardSizeStyle) {
    return cardSizeStyle == 2 ? NodeCardRenderTarget::table : NodeCardRenderTarget::evo;
}

QString nodeCardHostedCard(int mode, int cardSizeStyle, CardLevel level) {
    const bool full = level == CardLevel::normal || level == CardLevel::mid;
    if (cardSizeStyle == 2)
        return mode != 0 ? QStringLiteral("TableEditCard") : QStringLiteral("TableViewCard");
    if (mode == 0) {
        if (cardSizeStyle == 0)
            return full ? QStringLiteral("NodeEvoHorizontalMidViewCard")
                        : QStringLiteral("NodeEvoHorizontalSmallViewCard");
        switch (level) {
            case CardLevel::normal:
                return QStringLiteral("NodeEvoNormalViewCard");
            case CardLevel::mid:
                return QStringLiteral("NodeEvoMidViewCard");
            case CardLevel::small:
                return QStringLiteral("NodeEvoSmallViewCard");
            case CardLevel::min:
                return QStringLiteral("NodeEvoMinViewCard");
        }
    }
    if (cardSizeStyle == 1)
        return full ? QStringLiteral("NodeEvoVerticalEditorCard")
                    : QStringLiteral("NodeEvoVerticalCompactEditorCard");
    return full ? QStringLiteral("NodeEvoHorizontalEditorCard")
                : QStringLiteral("NodeEvoHorizontalCompactEditorCard");
}

NodeEvoCardFrameState nodeCardFrameState(const NodeCardFrameInput& in) {
    using S = NodeEvoCardFrameState;
    const bool horizontalView = in.cardSizeStyle == 0 && in.mode == 0;
    if (horizontalView) {
        if (in.selected)
            return S::selected;
        if (in.pressed)
            return S::pressed;
    } else {
        if (in.pressed)
            return S::pressed;
        if (in.selected)
            return S::selected;
    }
    return in.hovered ? S::hovered : S::normal;
}

double nodeCardCornerRadius(int mode, int cardSizeStyle, CardLevel level) {
    if (cardSizeStyle == 2)
        return 0;
    if (mode != 0)
        return cardSizeStyle == 1 ? 14 : 12;
    if (cardSizeStyle == 0)
        return 16;
    switch (level) {
        case CardLevel::normal:
            return 12;
        case CardLevel::mid:
            return 15.6;
        case CardLevel::small:
            return 24;
        case CardLevel::min:
            return 36;
    }
    return 12;
}

double nodeEvoCommonMarkerSide(CardLevel level, bool table) {
    if (table)
        return 33;
    switch (level) {
        case CardLevel::normal:
            return 1.2 * 33;
        case CardLevel::mid:
            return 1.2 * 42;
        case CardLevel::small:
            return 1.2 * 54;
        case CardLevel::min:
            return 1.2 * 66;
    }
    return 1.2 * 33;
}

NodeCardFrameLook nodeCardFrameLook(const NodeCardFrameInput& in) {
    NodeCardFrameLook look;
    look.target = nodeCardRenderTarget(in.cardSizeStyle);
    look.hostedCard = nodeCardHostedCard(in.mode, in.cardSizeStyle, in.level);
    look.state = nodeCardFrameState(in);
    const double scale = cardLevelScale(in.level);
    const bool table = look.target == NodeCardRenderTarget::table;
    if (table) {
        // Table rows take their border from the blue of the toolbars.
        if (in.pressed)
            look.borderColor = QColor::fromRgba(0xFFDCE9FD);
        else if (in.selected)
            look.borderColor = QColor::fromRgba(0xFF3780F4);
        else if (in.hovered)
            look.borderColor = QColor::fromRgba(0xFFCDD7E6);
        else
            look.borderColor = QColor::fromRgba(0xFFE5EAF2);
        look.borderWidth = 1.5 * scale;
    } else {
        const NodeEvoCardFrameStyle style = NodeEvoStyles::fromName(in.nodeType).frameStyleFor(look.state);
        look.borderColor = style.color;
        look.borderWidth = style.width * scale;
    }
    if (in.selected) {
        look.shape = NodeCardBorderShape::all;
    } else if (in.waitingPaste) {
        look.shape = NodeCardBorderShape::dashed;
        look.borderColor = QColor::fromRgba(0xFF3780F4);
        look.borderWidth = 1.5 * scale;
    } else if (table) {
        look.shape = NodeCardBorderShape::tableSides;
        look.borderWidth = 1;
    } else {
        look.shape = NodeCardBorderShape::all;
    }
    look.radius = nodeCardCornerRadius(in.mode, in.cardSizeStyle, in.level);
    look.shadow = !table;
    if (look.shadow) {
        const bool raised = in.hovered || in.selected;
        look.shadowColor = QColor::fromRgba(raised ? 0x0A0F172A : 0x080F172A);
        look.shadowOffset = raised ? 3 : 2;
        look.shadowBlur = raised ? 12 : 8;
    }
    if (in.locked)
        look.commonMarkerSide = nodeEvoCommonMarkerSide(in.level, table);
    if (table && in.mode != 0 && in.showOrderControls)
        look.orderColumnWidth = in.level == CardLevel::min ? 70 : 28;
    return look;
}
