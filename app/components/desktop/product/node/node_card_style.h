#pragma once

#include "model/biz/node_type.h"

#include <QColor>
#include <QString>
#include <optional>

// The detail level of every card on the canvas, chosen from the zoom.
enum class CardLevel { normal, mid, small, min };

// The factor by which a card's border widths grow at a level.
double cardLevelScale(CardLevel level);
const char* cardLevelName(CardLevel level);

// The canvas cell of one card, in canvas units.
struct NodeCardSize {
    double width = 0;
    double height = 0;
    double columnGap = 0;
    double rowGap = 0;

    // mode 0 production, otherwise structure; style 0 horizontal, 2 table, any other vertical.
    static NodeCardSize sized(int mode, int cardSizeStyle);
    bool operator==(const NodeCardSize&) const = default;
};

enum class NodeCardRenderTarget { evo, table };
enum class NodeEvoCardFrameState { normal, hovered, pressed, selected };

struct NodeEvoCardFrameStyle {
    QColor color;
    double width = 1;
};

// The fixed look of one node type, strongest colour first.
struct NodeEvoTypeStyle {
    char32_t icon = 0;
    QColor accent;
    QColor color2;
    QColor color3;
    QColor color4;
    QColor lightest;

    NodeEvoCardFrameStyle frameStyleFor(NodeEvoCardFrameState state) const;
    // The lightest colour moved 60 % of the way to white.
    QColor subtleBackground() const;
};

class NodeEvoStyles {
public:
    static const NodeEvoTypeStyle& of(std::optional<NodeType> type);
    static const NodeEvoTypeStyle& fromName(const std::optional<QString>& name);
};

// What the cards show for a node type.
struct NodeEvoCardPolicy {
    QString label;
    bool hasProduction = true;
    bool hasProcesses = false;
    bool hasPurchaseDetails = false;

    static NodeEvoCardPolicy fromType(std::optional<NodeType> type);
    static NodeEvoCardPolicy fromName(const std::optional<QString>& name);
};

// Measuring inside or outside the product canvas: inside sizes are plain canvas units,
// outside they follow the app's screen adaptation (here: the given factor).
struct GraphCanvasMetrics {
    bool inCanvas = true;
    double adaptation = 1.0;

    double w(double v) const { return inCanvas ? v : v * adaptation; }
    double r(double v) const { return inCanvas ? v : v * adaptation; }
    double sp(double v) const { return inCanvas ? v : v * adaptation; }
};

// Everything the card frame decides from its inputs, without a screen.
struct NodeCardFrameInput {
    int mode = 0;           // 0 production, 1 structure
    int cardSizeStyle = 1;  // 0 horizontal, 1 vertical, 2 table
    CardLevel level = CardLevel::normal;
    std::optional<QString> nodeType;
    bool selected = false;
    bool hovered = false;
    bool pressed = false;
    bool waitingPaste = false;
    bool locked = false;
    bool showOrderControls = false;
};

enum class NodeCardBorderShape { all, dashed, tableSides };

struct NodeCardFrameLook {
    NodeCardRenderTarget target = NodeCardRenderTarget::evo;
    // The class name of the hosted card, for the element keys and the tests.
    QString hostedCard;
    NodeEvoCardFrameState state = NodeEvoCardFrameState::normal;
    QColor borderColor;
    double borderWidth = 1;
    NodeCardBorderShape shape = NodeCardBorderShape::all;
    double radius = 0;
    bool shadow = true;
    QColor shadowColor;
    double shadowOffset = 0;
    double shadowBlur = 0;
    // 0 without a marker.
    double commonMarkerSide = 0;
    // 0 without an order column.
    double orderColumnWidth = 0;
};

NodeCardRenderTarget nodeCardRenderTarget(int cardSizeStyle);
QString nodeCardHostedCard(int mode, int cardSizeStyle, CardLevel level);
NodeEvoCardFrameState nodeCardFrameState(const NodeCardFrameInput& in);
double nodeCardCornerRadius(int mode, int cardSizeStyle, CardLevel level);
double nodeEvoCommonMarkerSide(CardLevel level, bool table);
NodeCardFrameLook nodeCardFrameLook(const NodeCardFrameInput& in);

// The dash pattern of a node waiting to be pasted, in canvas units.
inline constexpr double kPasteDashLength = 18;
inline constexpr double kPasteDashGap = 9;
