#include "components/desktop/product/editor_interaction/node_editor_widgets.h"

#include "model/biz/node_vo.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

const char* const kNodeEditorSurfaceStyle = "background:white;border:1px solid #E4E7EC;border-radius:10px;";

QPushButton* nodeEditorActionButton(QWidget* parent, const QString& name, const QString& text, bool busy) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedHeight(36);
    b->setEnabled(!busy);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:6px;text-align:left;padding:0 10px;"
                       "color:#344054;}QPushButton:hover{background:#F2F4F7;}"
                       "QPushButton:checked{background:#EAF2FE;color:#3780F4;}"
                       "QPushButton:disabled{color:#98A2B3;}"));
    return b;
}

QString nodeEditorTypeName(NodeType type) {
    return nodeTypes().name(type);
}

}  // namespace

// ---- NodeTypePicker -------------------------------------------------------------------------------

NodeTypePicker::NodeTypePicker(const NodeCreationIntent& intent, std::function<void(NodeType)> onSelected,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("node-type-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    if (intent.relation() == NodeCreationRelation::next && intent.nextNodeId()) {
        auto* note =
            new QLabel(QStringLiteral("新节点将插入当前节点和原后续节点之间，原流程不会被删除。"), this);
        note->setObjectName(QStringLiteral("node-type-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:#667085;font-size:12px;"));
        column->addWidget(note);
    }
    for (NodeType type : NodeContextActionPolicy::allowedNodeTypes(intent.relation(), intent.atPathStart())) {
        const NodeInformation& info = NodeFactory::getInformation(type);
        auto* b = new QPushButton(QStringLiteral("● ") + info.label, this);
        b->setObjectName(QStringLiteral("node-type-") + nodeEditorTypeName(type));
        b->setFixedSize(180, 36);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton{border:1px solid #E4E7EC;border-radius:8px;text-align:left;"
                           "padding-left:12px;color:%1;background:%2;}"
                           "QPushButton:hover{border-color:%1;}")
                .arg(info.mainColor.name(), info.backgroundColor.name()));
        connect(b, &QPushButton::clicked, this, [onSelected, type] {
            if (onSelected)
                onSelected(type);
        });
        column->addWidget(b);
    }
    column->addStretch(1);
}

// ---- NodeContextActionOverlay ---------------------------------------------------------------------

NodeContextActionOverlay::NodeContextActionOverlay(Callbacks callbacks, QWidget* parent)
    : QFrame(parent), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("node-context-action-surface"));
    setStyleSheet(QStringLiteral("#node-context-action-surface{") +
                  QString::fromLatin1(kNodeEditorSurfaceStyle) + u'}');
    new QVBoxLayout(this);
    layout()->setContentsMargins(6, 6, 6, 6);
    _resize = new QVariantAnimation(this);
    _resize->setDuration(140);
    _resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { resize(v.toInt(), height()); });
    resize(int(NodeContextActionLayout::kWidth), int(NodeContextActionLayout::kHeight));
    hide();
}

int NodeContextActionOverlay::targetWidth() const {
    if (_intent)
        return int(NodeContextActionLayout::kTypePickerWidth);
    return int(_moreOpen ? NodeContextActionLayout::kExpandedWidth : NodeContextActionLayout::kWidth);
}

void NodeContextActionOverlay::setInput(std::shared_ptr<NodeVo> node, NodeContextOverlayPlacement placement,
                                        bool busy, NodeCreationIntent::Ptr creationIntent) {
    // Another node or another intent closes the more list.
    if (!_node || !node || _node->id != node->id || _intent != creationIntent)
        _moreOpen = false;
    const bool changed = _node != node || _intent != creationIntent || _busy != busy;
    _node = std::move(node);
    _placement = placement;
    _busy = busy;
    _intent = std::move(creationIntent);
    setVisible(_node && _placement.visible);
    move(int(_placement.left), int(_placement.top));
    if (changed || !_body)
        rebuildContent();
}

void NodeContextActionOverlay::resizeTo(int width) {
    if (width == this->width() && _resize->state() != QAbstractAnimation::Running)
        return;
    _resize->stop();
    _resize->setStartValue(this->width());
    _resize->setEndValue(width);
    _resize->start();
}

void NodeContextActionOverlay::rebuildContent() {
    delete _body;
    _body = new QWidget(this);
    layout()->addWidget(_body);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    int contentHeight = int(NodeContextActionLayout::kHeight);
    if (!_node) {
        resizeTo(targetWidth());
        return;
    }
    if (_intent) {
        auto* header = new QHBoxLayout();
        auto* back = new QToolButton(_body);
        back->setObjectName(QStringLiteral("node-type-picker-back"));
        back->setText(QStringLiteral("‹"));
        back->setAutoRaise(true);
        back->setEnabled(!_busy);
        connect(back, &QToolButton::clicked, this, [this] {
            if (_callbacks.onBack)
                _callbacks.onBack();
        });
        header->addWidget(back);
        auto* title = new QLabel(QStringLiteral("选择节点类型"), _body);
        title->setStyleSheet(QStringLiteral("font-weight:600;color:#101828;"));
        header->addWidget(title, 1);
        column->addLayout(header);
        auto* line = new QFrame(_body);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
        column->addWidget(line);
        auto* scroll = new QScrollArea(_body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea{background:transparent;border:none;}"
                           "#node-type-picker{background:white;}"));
        scroll->setWidget(new NodeTypePicker(*_intent, [this](NodeType type) {
            if (_callbacks.onTypeSelected)
                _callbacks.onTypeSelected(type);
        }));
        scroll->setEnabled(!_busy);
        column->addWidget(scroll, 1);
        contentHeight = 320;
    } else {
        const NodeContextActionSet set = NodeContextActionPolicy::forNode(*_node);
        for (const NodeContextActionDefinition& d : set.primary) {
            const bool more = d.type == NodeContextActionType::more;
            const QString glyph =
                d.type == NodeContextActionType::addAfter
                    ? (d.label == QStringLiteral("插入节点") ? QStringLiteral("⇥ ") : QStringLiteral("＋ "))
                : d.type == NodeContextActionType::connectAssembly ? QStringLiteral("⤳ ")
                                                                   : QString();
            auto* b = nodeEditorActionButton(
                _body, QStringLiteral("node-context-action-") + nodeContextActionName(d.type),
                more ? QStringLiteral("⋯") : glyph + d.label, _busy);
            if (more) {
                b->setToolTip(QStringLiteral("其他操作"));
                b->setCheckable(true);
                b->setChecked(_moreOpen);
                b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton{text-align:center;}"));
            }
            const NodeContextActionType type = d.type;
            connect(b, &QPushButton::clicked, this, [this, type] { perform(type); });
            column->addWidget(b);
        }
        if (_moreOpen) {
            column->addSpacing(4);
            auto* line = new QFrame(_body);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
            column->addWidget(line);
            column->addSpacing(4);
            for (const NodeContextActionDefinition& d : set.more) {
                auto* b = nodeEditorActionButton(
                    _body, QStringLiteral("node-context-more-") + nodeContextActionName(d.type), d.label,
                    _busy);
                if (d.type == NodeContextActionType::createBranch) {
                    // The branch image of the desktop assets is not in this build: a drawn glyph.
                    b->setText(QStringLiteral("↳ ") + d.label);
                    b->setProperty("iconKey", QStringLiteral("node-context-action-branch-icon"));
                }
                const NodeContextActionType type = d.type;
                connect(b, &QPushButton::clicked, this, [this, type] {
                    _moreOpen = false;
                    perform(type);
                    rebuildContent();
                });
                column->addWidget(b);
            }
            contentHeight = 12 + int(set.primary.size()) * 40 + 16 + int(set.more.size()) * 40;
        }
        column->addStretch(1);
    }
    resize(width(), std::max(int(NodeContextActionLayout::kHeight), contentHeight));
    resizeTo(targetWidth());
}

void NodeContextActionOverlay::perform(NodeContextActionType type) {
    if (_busy)
        return;
    using T = NodeContextActionType;
    auto create = [this](NodeCreationRelation r) {
        if (_callbacks.onCreate)
            _callbacks.onCreate(r);
    };
    switch (type) {
        case T::addAfter:
            create(NodeCreationRelation::next);
            break;
        case T::addPrevious:
            create(NodeCreationRelation::previous);
            break;
        case T::createBranch:
            create(NodeCreationRelation::branch);
            break;
        case T::createIndependent:
            create(NodeCreationRelation::independent);
            break;
        case T::connectAssembly:
            if (_callbacks.onConnectAssembly)
                _callbacks.onConnectAssembly();
            break;
        case T::history:
            if (_callbacks.onHistory)
                _callbacks.onHistory();
            break;
        case T::more:
            _moreOpen = !_moreOpen;
            rebuildContent();
            break;
    }
}

// ---- NodeAssembleConnectionPanel -------------------------------------------------------------------

NodeAssembleConnectionPanel::NodeAssembleConnectionPanel(std::function<void()> onConfirm,
                                                         std::function<void()> onCancel, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("node-assemble-connection-panel-surface"));
    setStyleSheet(QStringLiteral("#node-assemble-connection-panel-surface{") +
                  QString::fromLatin1(kNodeEditorSurfaceStyle) + u'}');
    setFixedSize(236, 118);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    _source = new QLabel(this);
    _target = new QLabel(this);
    for (QLabel* l : {_source, _target}) {
        l->setStyleSheet(QStringLiteral("color:#344054;"));
        column->addWidget(l);
    }
    auto* row = new QHBoxLayout();
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("assemble-confirm"));
    _confirm->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;border:none;border-radius:6px;"
                       "padding:5px 10px;}QPushButton:disabled{background:#A9C8FA;}"));
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("assemble-cancel"));
    row->addWidget(_confirm, 1);
    row->addWidget(_cancel);
    column->addLayout(row);
    connect(_confirm, &QPushButton::clicked, this, [onConfirm] {
        if (onConfirm)
            onConfirm();
    });
    connect(_cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel)
            onCancel();
    });
}

void NodeAssembleConnectionPanel::setInput(const Input& input) {
    const int width = 212;
    _source->setText(_source->fontMetrics().elidedText(QStringLiteral("来源：") + input.sourceName,
                                                       Qt::ElideRight, width));
    _target->setText(_target->fontMetrics().elidedText(QStringLiteral("目标：") + input.targetName,
                                                       Qt::ElideRight, width));
    _confirm->setText(
        NodeAssembleConnectionLayout::confirmLabel(input.currentTargetId, input.previewTargetId));
    _confirm->setEnabled(!input.submitting);
    _cancel->setEnabled(!input.submitting);
}

// ---- NodeEditorTaskBanner -------------------------------------------------------------------------

NodeEditorTaskBanner::Input NodeEditorTaskBanner::connection(std::function<void()> onCancel,
                                                             const QString& sourceName, bool submitting) {
    Input in;
    in.message = submitting
                     ? QStringLiteral("正在保存“") + sourceName + QStringLiteral("”的组装连接…")
                     : QStringLiteral("正在连接“") + sourceName + QStringLiteral("”，请选择目标组装节点");
    in.busy = submitting;
    in.onCancel = std::move(onCancel);
    return in;
}

NodeEditorTaskBanner::Input NodeEditorTaskBanner::recovery(std::function<void()> onDismiss,
                                                           std::function<void()> onRetry) {
    Input in;
    in.message = QStringLiteral("操作已保存，节点图刷新失败");
    in.onRetry = std::move(onRetry);
    in.onDismiss = std::move(onDismiss);
    return in;
}

NodeEditorTaskBanner::NodeEditorTaskBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("node-editor-task-banner"));
    setStyleSheet(QStringLiteral("#node-editor-task-banner{") + QString::fromLatin1(kNodeEditorSurfaceStyle) +
                  u'}');
    new QHBoxLayout(this);
    layout()->setContentsMargins(12, 6, 8, 6);
}

QString NodeEditorTaskBanner::message() const {
    return _input.message;
}

void NodeEditorTaskBanner::setInput(Input input) {
    _input = std::move(input);
    delete _row;
    _row = new QWidget(this);
    layout()->addWidget(_row);
    auto* row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    if (_input.busy) {
        auto* ring = new QLabel(QStringLiteral("◌"), _row);
        ring->setObjectName(QStringLiteral("task-banner-progress"));
        ring->setFixedSize(16, 16);
        row->addWidget(ring);
    }
    auto* text = new QLabel(_input.message, _row);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:#344054;"));
    row->addWidget(text, 1);
    if (_input.onRetry) {
        auto* retry = new QPushButton(QStringLiteral("重新加载"), _row);
        retry->setObjectName(QStringLiteral("task-banner-retry"));
        connect(retry, &QPushButton::clicked, this, [f = _input.onRetry] { f(); });
        row->addWidget(retry);
    }
    if (_input.onCancel) {
        auto* cancel = new QPushButton(QStringLiteral("取消"), _row);
        cancel->setObjectName(QStringLiteral("task-banner-cancel"));
        cancel->setEnabled(!_input.busy);
        connect(cancel, &QPushButton::clicked, this, [f = _input.onCancel] { f(); });
        row->addWidget(cancel);
    }
    if (_input.onDismiss) {
        auto* close = new QToolButton(_row);
        close->setObjectName(QStringLiteral("task-banner-dismiss"));
        close->setText(QStringLiteral("×"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [f = _input.onDismiss] { f(); });
        row->addWidget(close);
    }
    adjustSize();
}

// ---- NodeImportModeSelector ------------------------------------------------------------------------

NodeImportModeSelector::NodeImportModeSelector(NodeImportModeOptions options, NodeImportMode mode,
                                               std::function<void(NodeImportMode)> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("node-import-mode-selector"));
    struct Choice {
        NodeImportMode mode;
        const char* name;
        const char* title;
        const char* first;
        const char* second;
    };
    static constexpr Choice kChoices[] = {
        {NodeImportMode::reference, "reference", "引用原节点", "· 不创建新节点，关联原节点",
         "· 修改将同步至所有引用该节点的产品"},
        {NodeImportMode::deepCopy, "deepCopy", "复制节点", "· 新建全部节点及子节点（采购节点除外）",
         "· 所有信息可独立修改，与原节点完全解耦"},
        {NodeImportMode::sharedNodeHiddenPredecessors, "sharedNodeHiddenPredecessors",
         "只引入当前节点，隐藏前置节点", "· 关联当前共享节点，不展开它的前置节点",
         "· 前置工序继续在来源产品中维护和操作"},
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    for (const Choice& c : kChoices) {
        auto* block = new QWidget(this);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* box = new QCheckBox(QString::fromUtf8(c.title), block);
        box->setObjectName(QStringLiteral("import-mode-") + QLatin1String(c.name));
        box->setChecked(c.mode == mode);
        const bool allowed = options.allows(c.mode);
        box->setEnabled(allowed);
        box->setStyleSheet(allowed ? QStringLiteral("font-size:15px;")
                                   : QStringLiteral("font-size:15px;color:#98A2B3;"));
        const NodeImportMode chosen = c.mode;
        connect(box, &QCheckBox::clicked, this, [box, chosen, onChanged](bool) {
            box->setChecked(true);
            if (onChanged)
                onChanged(chosen);
        });
        lines->addWidget(box);
        for (const char* line : {c.first, c.second}) {
            auto* l = new QLabel(QString::fromUtf8(line), block);
            l->setStyleSheet(QStringLiteral("color:#667085;padding-left:22px;"));
            lines->addWidget(l);
        }
        column->addWidget(block);
    }
}

// ---- NodeEditorEmptyState -------------------------------------------------------------------------

NodeEditorEmptyState::NodeEditorEmptyState(std::function<void()> onCreateFirst, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("node-editor-empty-state"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    // The "no data" picture of the desktop assets is not in this build: a drawn mark.
    auto* picture = new QLabel(QStringLiteral("▢"), this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedWidth(160);
    picture->setStyleSheet(QStringLiteral("font-size:72px;color:#D0D5DD;"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("暂未配置节点"), this);
    text->setStyleSheet(QStringLiteral("color:#667085;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(QStringLiteral("创建第一个部件节点"), this);
    button->setObjectName(QStringLiteral("create-first-part"));
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;border:none;border-radius:6px;"
                       "padding:6px 14px;}"));
    connect(button, &QPushButton::clicked, this, [onCreateFirst] {
        if (onCreateFirst)
            onCreateFirst();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// ---- NodeCanvasMutationOverlay ----------------------------------------------------------------------

NodeCanvasMutationOverlay::NodeCanvasMutationOverlay(CardPainter painter, QWidget* parent)
    : QWidget(parent), _painter(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(NodeCanvasMutationController::kDurationMs);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toDouble();
        update();
    });
}

void NodeCanvasMutationOverlay::setTransition(std::optional<NodeCanvasMutationTransition> transition,
                                              const Geometry& geometry) {
    const bool restart = transition && (!_transition || _transition->id != transition->id);
    _transition = std::move(transition);
    _geometry = geometry;
    if (restart) {
        _progress = 0;
        _animation->stop();
        _animation->start();
    }
    if (!_transition)
        _animation->stop();
    update();
}

void NodeCanvasMutationOverlay::setProgress(double progress) {
    _animation->stop();
    _progress = std::clamp(progress, 0.0, 1.0);
    update();
}

QRectF NodeCanvasMutationOverlay::cell(double column, double row) const {
    return QRectF(_geometry.originX + column * (_geometry.cardWidth + _geometry.horizontalGap),
                  _geometry.originY + row * (_geometry.cardHeight + _geometry.verticalGap),
                  _geometry.cardWidth, _geometry.cardHeight);
}

QRectF NodeCanvasMutationOverlay::stageRect() const {
    QRectF stage;
    if (!_transition)
        return stage;
    for (const auto& v : _transition->visuals)
        stage = stage.united(cell(v.fromColumn, v.fromRow)).united(cell(v.toColumn, v.toRow));
    return stage.isNull() ? stage : stage.adjusted(-3, -3, 3, 3);
}

void NodeCanvasMutationOverlay::paintEvent(QPaintEvent*) {
    if (!_transition || _transition->visuals.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    painter.setTransform(_geometry.transform);
    // Hides the real cards beneath while the animation runs.
    painter.fillRect(stageRect(), QColor::fromRgba(0xFFF6F8FB));
    const double t = NodeCanvasMutationFrame::easeInOutCubic(_progress);
    for (const auto& visual : _transition->visuals) {
        if (!visual.node)
            continue;
        const NodeCanvasMutationFrame f = NodeCanvasMutationFrame::at(visual, t);
        const QRectF r = cell(f.column, f.row);
        painter.save();
        painter.setOpacity(f.opacity);
        painter.translate(r.center());
        painter.scale(f.scale, f.scale);
        painter.translate(-r.center());
        if (_painter)
            _painter(painter, *visual.node, r);
        painter.restore();
    }
}
