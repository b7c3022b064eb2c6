#include "pages/desktop/machine_status/views/desktop_shelf_layout_group_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "dao/common_dao.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

QString shelfGroupDialogTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

JsonValue shelfGroupDialogText(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue();
}

double shelfGroupDialogNonNegative(std::optional<double> value, double fallback) {
    const double v = value.value_or(fallback);
    return std::isfinite(v) && v >= 0 ? v : 0;
}

const QColor shelfGroupDialogRed(0xB4, 0x23, 0x18);
const QColor shelfGroupDialogGreen(0x17, 0x6B, 0x52);
const QColor shelfGroupDialogTeal(0x3D, 0x7D, 0x86);

// The live drawing of the preview: the group box and one tile per cell. The wheel (or a pinch)
// zooms about the pointer and a drag pans; until then the view fits the drawing.
class ShelfLayoutGroupPreviewCanvas final : public QWidget {
public:
    ShelfLayoutGroupPreviewCanvas(const DesktopShelfLayoutGroupDialog& dialog, QWidget* parent)
        : QWidget(parent), _dialog(dialog) {
        setObjectName(QStringLiteral("shelfLayoutGroupPreview"));
        setMinimumSize(360, 300);
        setCursor(Qt::OpenHandCursor);
    }

    QRectF drawing() const {
        return ShelfLayoutMath::groupRectOf(ShelfLayoutGroupPreview::previewGroup(_dialog.form()), 0);
    }
    ShelfLayoutPreviewView view() const {
        const QRectF d = drawing();
        return _adjusted ? _view.clamped(d, size()) : ShelfLayoutPreviewView::fitted(d, size());
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::NativeGesture) {
            const auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                setView(view().zoomed(1 + gesture->value(), gesture->position(), drawing(), size()));
                return true;
            }
        }
        return QWidget::event(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0)
            return;
        setView(view().zoomed(std::pow(1.15, steps), event->position(), drawing(), size()));
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        _dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!_dragFrom)
            return;
        const QPointF delta = event->position() - *_dragFrom;
        _dragFrom = event->position();
        setView(view().panned(delta, drawing(), size()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        _dragFrom.reset();
        setCursor(Qt::OpenHandCursor);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        p.setRenderHint(QPainter::Antialiasing);
        const ShelfLayoutGroupVo group = ShelfLayoutGroupPreview::previewGroup(_dialog.form());
        const QRectF box = ShelfLayoutMath::groupRectOf(group, 0);
        const ShelfLayoutPreviewView v = view();
        p.translate(v.offset);
        p.scale(v.scale, v.scale);
        p.setPen(QPen(shelfGroupDialogTeal, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(box);
        const auto& cells = _dialog.preview().cells();
        const std::vector<QRectF> rects = ShelfLayoutMath::cellRectsOf(group);
        const std::size_t shown = std::min(cells.size(), rects.size());
        for (std::size_t i = 0; i < shown; ++i) {
            const QRectF r = rects[i].translated(box.topLeft());
            const ShelfLayoutPreviewStatus status = cells[i].status;
            const QColor color = ShelfLayoutGroupPreview::statusColor(status);
            const bool blocked = status == ShelfLayoutPreviewStatus::unavailableInGroup ||
                                 status == ShelfLayoutPreviewStatus::unavailableNameConflict;
            p.setPen(QPen(color, 1));
            p.setBrush(blocked ? QColor(0xFF, 0xF4, 0xF2) : QColor(Qt::white));
            p.drawRect(r);
            if (r.width() < 28 || r.height() < 18)
                continue;
            QFont font = p.font();
            p.setPen(QColor(0x17, 0x32, 0x4D));
            if (r.height() >= 42) {
                font.setPointSizeF(11);
                p.setFont(font);
                p.drawText(QRectF(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
                           cells[i].cell.name);
                p.setPen(color);
                p.drawText(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2),
                           Qt::AlignHCenter | Qt::AlignTop, ShelfLayoutGroupPreview::statusText(status));
            } else {
                font.setPointSizeF(10);
                p.setFont(font);
                p.drawText(r, Qt::AlignCenter, cells[i].cell.name);
            }
        }
    }

private:
    void setView(const ShelfLayoutPreviewView& view) {
        _view = view;
        _adjusted = true;
        update();
    }

    const DesktopShelfLayoutGroupDialog& _dialog;
    ShelfLayoutPreviewView _view;
    bool _adjusted = false;  // the user zoomed or panned: the view no longer follows the fit
    std::optional<QPointF> _dragFrom;
};

double shelfGroupPreviewAxis(double offset, double viewport, double low, double high, double scale) {
    // The offsets that keep [low, high] (drawing units) over the whole viewport.
    const double least = viewport - high * scale;
    const double most = -low * scale;
    return least <= most ? std::clamp(offset, least, most) : (least + most) / 2;
}

}  // namespace

ShelfLayoutPreviewView ShelfLayoutPreviewView::fitted(const QRectF& drawing, const QSizeF& viewport) {
    const QRectF box = drawing.adjusted(-margin, -margin, margin, margin);
    ShelfLayoutPreviewView view;
    if (viewport.width() > 0 && viewport.height() > 0 && box.width() > 0 && box.height() > 0)
        view.scale = std::clamp(std::min(viewport.width() / box.width(), viewport.height() / box.height()),
                                minScale, maxScale);
    // Centred, also when it overflows at the smallest scale.
    view.offset = QPointF(viewport.width() / 2, viewport.height() / 2) - box.center() * view.scale;
    return view.clamped(drawing, viewport);
}

ShelfLayoutPreviewView ShelfLayoutPreviewView::clamped(const QRectF& drawing, const QSizeF& viewport) const {
    const QRectF box = drawing.adjusted(-margin, -margin, margin, margin);
    ShelfLayoutPreviewView view;
    view.scale = std::isfinite(scale) ? std::clamp(scale, minScale, maxScale) : 1;
    view.offset = QPointF(
        shelfGroupPreviewAxis(offset.x(), viewport.width(), box.left(), box.right(), view.scale),
        shelfGroupPreviewAxis(offset.y(), viewport.height(), box.top(), box.bottom(), view.scale));
    return view;
}

ShelfLayoutPreviewView ShelfLayoutPreviewView::zoomed(double factor, QPointF anchor, const QRectF& drawing,
                                                      const QSizeF& viewport) const {
    if (!std::isfinite(factor) || factor <= 0)
        return clamped(drawing, viewport);
    const QPointF held = toDrawing(anchor);
    ShelfLayoutPreviewView view;
    view.scale = std::clamp(scale * factor, minScale, maxScale);
    view.offset = anchor - held * view.scale;
    return view.clamped(drawing, viewport);
}

ShelfLayoutPreviewView ShelfLayoutPreviewView::panned(QPointF delta, const QRectF& drawing,
                                                      const QSizeF& viewport) const {
    ShelfLayoutPreviewView view = *this;
    view.offset += delta;
    return view.clamped(drawing, viewport);
}

ShelfLayoutGroupForm ShelfLayoutGroupForm::of(const ShelfLayoutGroupDialogInputs& in) {
    ShelfLayoutGroupForm form;
    form.factoryAreaId = in.areaId;
    if (!in.group)
        return form;
    const ShelfLayoutGroupVo& g = *in.group;
    if (!shelfGroupDialogTrimmed(g.factoryAreaId).isEmpty())
        form.factoryAreaId = *g.factoryAreaId;
    form.warehsId = g.warehsId;
    if (g.prefix && !g.prefix->isEmpty())
        form.prefix = *g.prefix;
    else if (g.name && !g.name->isEmpty())
        form.prefix = *g.name;
    form.rowFirst = g.rowFirst;
    form.width = g.layoutWidth.value_or(form.width);
    form.height = g.layoutHeight.value_or(form.height);
    form.cellGap = g.cellGap.value_or(form.cellGap);
    form.columnCount = g.columnCount;
    form.startColumn = g.startColumn;
    form.reverseColumns = g.reverseColumns;
    form.rowCount = g.rowCount;
    form.startRow = g.startRow;
    form.reverseRows = g.reverseRows;
    return form;
}

QString ShelfLayoutGroupPreview::currentGroupId(const ShelfLayoutGroupDialogInputs& in) {
    return in.group ? shelfGroupDialogTrimmed(in.group->id) : QString();
}

ShelfLayoutGroupPreview ShelfLayoutGroupPreview::of(const ShelfLayoutGroupDialogInputs& in,
                                                    const ShelfLayoutGroupForm& form) {
    ShelfLayoutGroupPreview preview;
    const QString groupId = currentGroupId(in);
    const QString areaId = form.factoryAreaId.trimmed();
    std::vector<ShelfVo> candidates;
    for (const ShelfVo& shelf : in.shelves) {
        const QString shelfArea = shelfGroupDialogTrimmed(shelf.factoryAreaId);
        if ((!groupId.isEmpty() && shelfGroupDialogTrimmed(shelf.layoutGroupId) == groupId) ||
            shelfArea.isEmpty() || shelfArea == areaId)
            candidates.push_back(shelf);
    }
    preview._candidates = std::make_shared<const std::vector<ShelfVo>>(std::move(candidates));
    preview._validCount = ShelfLayoutMath::isValidGroupCellCount(form.columnCount, form.rowCount);
    preview._total = form.columnCount >= 1 && form.rowCount >= 1 ? form.columnCount * form.rowCount : 0;
    if (!preview._validCount)
        return preview;
    ShelfLayoutNumbering numbering;
    numbering.columnCount = form.columnCount;
    numbering.rowCount = form.rowCount;
    numbering.prefix = form.prefix;
    numbering.reverseColumns = form.reverseColumns;
    numbering.reverseRows = form.reverseRows;
    numbering.rowFirst = form.rowFirst;
    numbering.startColumn = form.startColumn;
    numbering.startRow = form.startRow;
    preview._cells = ShelfLayoutMath::resolvePreviewCells(
        numbering, groupId.isEmpty() ? std::nullopt : std::optional<QString>(groupId),
        in.group ? in.group->startColumn : 1, in.group ? in.group->startRow : 1, *preview._candidates);
    for (const ShelfLayoutResolvedCell& cell : preview._cells) {
        switch (cell.status) {
            case ShelfLayoutPreviewStatus::unavailableInGroup:
            case ShelfLayoutPreviewStatus::unavailableNameConflict:
                ++preview._conflicts;
                break;
            case ShelfLayoutPreviewStatus::reuseStandalone:
                ++preview._reused;
                break;
            case ShelfLayoutPreviewStatus::keepInCurrentGroup:
                ++preview._kept;
                break;
            case ShelfLayoutPreviewStatus::newShelf:
                break;
        }
    }
    return preview;
}

std::pair<QString, QColor> ShelfLayoutGroupPreview::summary() const {
    const QString head = QStringLiteral("共 ") + QString::number(_total) + QStringLiteral(" 个库位，");
    if (!_validCount)
        return {QStringLiteral("共 ") + QString::number(_total) + QStringLiteral(" 个库位，超过 ") +
                    QString::number(ShelfLayoutMath::maxGroupCells) + QStringLiteral(" 个上限，不能保存"),
                shelfGroupDialogRed};
    if (_conflicts > 0)
        return {head + QString::number(_conflicts) + QStringLiteral(" 个编码与其他库位冲突，不能保存"),
                shelfGroupDialogRed};
    if (_reused == 0 && _kept == 0)
        return {head + QStringLiteral("预览编码均为新库位"), QColor(0x53, 0x64, 0x71)};
    QStringList parts;
    if (_kept > 0)
        parts << QStringLiteral("保留 ") + QString::number(_kept) + QStringLiteral(" 个组内库位");
    if (_reused > 0)
        parts << QStringLiteral("复用 ") + QString::number(_reused) + QStringLiteral(" 个已有独立库位");
    return {head + parts.join(QStringLiteral("，")), shelfGroupDialogGreen};
}

bool ShelfLayoutGroupPreview::canSave(const ShelfLayoutGroupForm& form) const {
    return !form.factoryAreaId.trimmed().isEmpty() && _validCount && _conflicts == 0;
}

ShelfLayoutGroupVo ShelfLayoutGroupPreview::previewGroup(const ShelfLayoutGroupForm& form) {
    ShelfLayoutGroupVo group;
    group.prefix = form.prefix;
    group.layoutX = 0;
    group.layoutY = 0;
    group.layoutWidth = form.width;
    group.layoutHeight = form.height;
    group.cellGap = form.cellGap;
    group.columnCount = form.columnCount;
    group.rowCount = form.rowCount;
    group.startColumn = form.startColumn;
    group.startRow = form.startRow;
    group.reverseColumns = form.reverseColumns;
    group.reverseRows = form.reverseRows;
    group.rowFirst = form.rowFirst;
    return group;
}

QStringList ShelfLayoutGroupPreview::detachedShelfIds(const ShelfLayoutGroupDialogInputs& in) const {
    QStringList ids;
    const QString groupId = currentGroupId(in);
    if (groupId.isEmpty())
        return ids;
    for (const ShelfVo& shelf : in.shelves) {
        if (shelfGroupDialogTrimmed(shelf.layoutGroupId) != groupId || !shelf.id)
            continue;
        const bool used = std::any_of(_cells.begin(), _cells.end(), [&](const ShelfLayoutResolvedCell& c) {
            return c.usesExistingShelf() && c.shelf && c.shelf->id == shelf.id;
        });
        if (!used)
            ids << *shelf.id;
    }
    return ids;
}

JsonObject ShelfLayoutGroupPreview::payload(const ShelfLayoutGroupDialogInputs& in,
                                            const ShelfLayoutGroupForm& form) const {
    const std::optional<ShelfLayoutGroupVo>& g = in.group;
    const std::optional<ShelfLayoutGroupVo>& saved = in.persistedGroup;
    const QPointF fallback = ShelfLayoutMath::defaultGroupPositionFor(in.groupIndex);
    const auto position = [&](std::optional<double> ShelfLayoutGroupVo::*field, double otherwise) {
        std::optional<double> value;
        if (saved && (*saved).*field)
            value = (*saved).*field;
        else if (g && (*g).*field)
            value = (*g).*field;
        return shelfGroupDialogNonNegative(value, otherwise);
    };
    const QString trimmedPrefix = form.prefix.trimmed();
    const std::optional<QString> warehsId =
        form.warehsId && !form.warehsId->isEmpty() ? form.warehsId : std::nullopt;
    JsonObject body;
    body.insert(QStringLiteral("id"), g ? shelfGroupDialogText(g->id) : JsonValue());
    body.insert(QStringLiteral("tenantId"), g && g->tenantId ? JsonValue(*g->tenantId) : JsonValue());
    body.insert(QStringLiteral("factoryAreaId"), JsonValue(form.factoryAreaId));
    body.insert(QStringLiteral("warehsId"), shelfGroupDialogText(warehsId));
    body.insert(QStringLiteral("name"),
                JsonValue((trimmedPrefix.isEmpty() ? QStringLiteral("D") : trimmedPrefix) + QStringLiteral("区")));
    body.insert(QStringLiteral("prefix"), JsonValue(form.prefix));
    body.insert(QStringLiteral("layoutX"), JsonValue(position(&ShelfLayoutGroupVo::layoutX, fallback.x())));
    body.insert(QStringLiteral("layoutY"), JsonValue(position(&ShelfLayoutGroupVo::layoutY, fallback.y())));
    body.insert(QStringLiteral("layoutWidth"), JsonValue(form.width));
    body.insert(QStringLiteral("layoutHeight"), JsonValue(form.height));
    body.insert(QStringLiteral("columnCount"), JsonValue(form.columnCount));
    body.insert(QStringLiteral("rowCount"), JsonValue(form.rowCount));
    body.insert(QStringLiteral("startColumn"), JsonValue(form.startColumn));
    body.insert(QStringLiteral("startRow"), JsonValue(form.startRow));
    body.insert(QStringLiteral("reverseColumns"), JsonValue(form.reverseColumns));
    body.insert(QStringLiteral("reverseRows"), JsonValue(form.reverseRows));
    body.insert(QStringLiteral("rowFirst"), JsonValue(form.rowFirst));
    body.insert(QStringLiteral("cellGap"), JsonValue(form.cellGap));
    body.insert(QStringLiteral("orderby"), g && g->orderby ? JsonValue(*g->orderby) : JsonValue());
    JsonArray shelves;
    for (const ShelfLayoutResolvedCell& cell : _cells) {
        const ShelfVo* existing = cell.usesExistingShelf() ? cell.shelf : nullptr;
        JsonObject entry;
        entry.insert(QStringLiteral("id"), existing ? shelfGroupDialogText(existing->id) : JsonValue());
        entry.insert(QStringLiteral("name"), JsonValue(cell.cell.name));
        entry.insert(QStringLiteral("warehsId"),
                     warehsId ? JsonValue(*warehsId)
                              : (existing ? shelfGroupDialogText(existing->warehsId) : JsonValue()));
        entry.insert(QStringLiteral("factoryAreaId"), JsonValue(form.factoryAreaId));
        entry.insert(QStringLiteral("layoutColumn"), JsonValue(cell.cell.column));
        entry.insert(QStringLiteral("layoutRow"), JsonValue(cell.cell.row));
        entry.insert(QStringLiteral("layoutOrderby"), JsonValue(cell.cell.serial));
        shelves.append(JsonValue(std::move(entry)));
    }
    body.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
    JsonArray detached;
    for (const QString& id : detachedShelfIds(in))
        detached.append(JsonValue(id));
    body.insert(QStringLiteral("detachedShelfIds"), JsonValue(std::move(detached)));
    return body;
}

QString ShelfLayoutGroupPreview::statusText(ShelfLayoutPreviewStatus status) {
    switch (status) {
        case ShelfLayoutPreviewStatus::newShelf:
            return QStringLiteral("新建");
        case ShelfLayoutPreviewStatus::reuseStandalone:
            return QStringLiteral("复用已有");
        case ShelfLayoutPreviewStatus::keepInCurrentGroup:
            return QStringLiteral("保留");
        case ShelfLayoutPreviewStatus::unavailableInGroup:
            return QStringLiteral("已在库位组");
        case ShelfLayoutPreviewStatus::unavailableNameConflict:
            break;
    }
    return QStringLiteral("编码冲突");
}

QColor ShelfLayoutGroupPreview::statusColor(ShelfLayoutPreviewStatus status) {
    switch (status) {
        case ShelfLayoutPreviewStatus::newShelf:
            return shelfGroupDialogTeal;
        case ShelfLayoutPreviewStatus::reuseStandalone:
        case ShelfLayoutPreviewStatus::keepInCurrentGroup:
            return shelfGroupDialogGreen;
        case ShelfLayoutPreviewStatus::unavailableInGroup:
        case ShelfLayoutPreviewStatus::unavailableNameConflict:
            break;
    }
    return shelfGroupDialogRed;
}

DesktopShelfLayoutGroupDialog::DesktopShelfLayoutGroupDialog(ShelfLayoutGroupDialogInputs inputs, QWidget* parent)
    : QWidget(parent), _in(std::move(inputs)) {
    setObjectName(QStringLiteral("desktopShelfLayoutGroupDialog"));
    setMaximumSize(1280, 720);
    _form = ShelfLayoutGroupForm::of(_in);
    _preview = std::make_unique<ShelfLayoutGroupPreview>(ShelfLayoutGroupPreview::of(_in, _form));
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = ShelfLayoutGroupPreview::currentGroupId(_in).isEmpty() ? QStringLiteral("新增库位组")
                                                                         : QStringLiteral("编辑库位组");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* body = new QHBoxLayout;
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(540);
    scroll->setWidget(buildForm());
    body->addWidget(scroll);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("shelfLayoutGroupPreviewPanel"));
    panel->setStyleSheet(QStringLiteral("#shelfLayoutGroupPreviewPanel{background:#F4F7F9;}"));
    auto* right = new QVBoxLayout(panel);
    _summary = new QLabel(panel);
    _summary->setObjectName(QStringLiteral("shelfLayoutGroupSummary"));
    right->addWidget(_summary);
    _canvas = new ShelfLayoutGroupPreviewCanvas(*this, panel);
    right->addWidget(_canvas, 1);
    body->addWidget(panel, 1);
    column->addLayout(body, 1);
    CommonDialogButton::Config buttons;
    _buttons = new CommonDialogButton(buttons, this);
    column->addWidget(_buttons);
    rebuild();
}

DesktopShelfLayoutGroupDialog::~DesktopShelfLayoutGroupDialog() = default;

ShelfLayoutPreviewView DesktopShelfLayoutGroupDialog::previewView() const {
    return static_cast<const ShelfLayoutGroupPreviewCanvas*>(_canvas)->view();
}

QWidget* DesktopShelfLayoutGroupDialog::buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    const auto section = [&](const QString& text) {
        auto* label = new QLabel(text, form);
        label->setStyleSheet(QStringLiteral("font-weight:600;color:#17324D;"));
        column->addWidget(label);
    };
    const auto row = [&](std::vector<std::pair<QString, QWidget*>> fields) {
        auto* grid = new QGridLayout;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            grid->addWidget(new QLabel(fields[i].first, form), 0, static_cast<int>(i));
            grid->addWidget(fields[i].second, 1, static_cast<int>(i));
            grid->setColumnStretch(static_cast<int>(i), 1);
        }
        column->addLayout(grid);
    };
    const auto choice = [&](const QString& name, const std::vector<std::pair<QString, QString>>& options,
                            const std::optional<QString>& current, bool allowNone,
                            std::function<void(std::optional<QString>)> apply) {
        auto* box = new QComboBox(form);
        box->setObjectName(name);
        if (allowNone)
            box->addItem(QString(), QString());
        for (const auto& [id, text] : options)
            box->addItem(text, id);
        const int at = current ? box->findData(*current) : -1;
        if (current && at < 0 && !current->isEmpty())
            box->addItem(*current, *current);  // keeps a value the list does not hold
        box->setCurrentIndex(current ? std::max(0, box->findData(*current)) : 0);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, apply] {
            const QString id = box->currentData().toString();
            apply(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
            rebuild();
        });
        return box;
    };
    const auto decimal = [&](const QString& name, double value, double least, double most,
                             std::function<void(double)> apply) {
        auto* box = new QDoubleSpinBox(form);
        box->setObjectName(name);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setRange(least, std::max(least, most));
        box->setDecimals(2);
        box->setValue(value);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, apply](double v) {
            apply(v);
            rebuild();
        });
        return box;
    };
    const auto whole = [&](const QString& name, qint64 value, std::function<void(qint64)> apply) {
        auto* box = new QSpinBox(form);
        box->setObjectName(name);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setRange(1, 99999);
        box->setValue(static_cast<int>(value));
        connect(box, &QSpinBox::valueChanged, this, [this, apply](int v) {
            apply(v);
            rebuild();
        });
        return box;
    };
    const auto reversed = [&](const QString& name, bool value, std::function<void(bool)> apply) {
        auto* box = new QCheckBox(QStringLiteral("反向排列"), form);
        box->setObjectName(name);
        box->setChecked(value);
        connect(box, &QCheckBox::toggled, this, [this, apply](bool on) {
            apply(on);
            rebuild();
        });
        return box;
    };

    section(QStringLiteral("基础信息"));
    row({{QStringLiteral("所属厂区"),
          choice(QStringLiteral("shelfGroupFactoryArea"), _in.factoryAreas, _form.factoryAreaId, false,
                 [this](std::optional<QString> id) { _form.factoryAreaId = id.value_or(QString()); })},
         {QStringLiteral("辖区"), choice(QStringLiteral("shelfGroupManagedArea"), _in.managedAreas, _form.warehsId,
                                         true, [this](std::optional<QString> id) { _form.warehsId = id; })}});
    auto* prefix = new QLineEdit(_form.prefix, form);
    prefix->setObjectName(QStringLiteral("shelfGroupPrefix"));
    connect(prefix, &QLineEdit::textChanged, this, [this](const QString& text) {
        _form.prefix = text;
        rebuild();
    });
    auto* order = new QComboBox(form);
    order->setObjectName(QStringLiteral("shelfGroupRowFirst"));
    order->addItems({QStringLiteral("列优先"), QStringLiteral("行优先")});
    order->setCurrentIndex(_form.rowFirst ? 1 : 0);
    connect(order, &QComboBox::currentIndexChanged, this, [this](int index) {
        _form.rowFirst = index == 1;
        rebuild();
    });
    row({{QStringLiteral("库位编码前缀"), prefix}, {QStringLiteral("编号优先"), order}});
    section(QStringLiteral("尺寸与间距"));
    row({{QStringLiteral("总宽"), decimal(QStringLiteral("shelfGroupWidth"), _form.width, ShelfLayoutMath::minGroupWidth,
                                           _in.canvasWidth, [this](double v) { _form.width = v; })},
         {QStringLiteral("总高"), decimal(QStringLiteral("shelfGroupHeight"), _form.height,
                                           ShelfLayoutMath::minGroupHeight, _in.canvasHeight,
                                           [this](double v) { _form.height = v; })},
         {QStringLiteral("库位间距"), decimal(QStringLiteral("shelfGroupGap"), _form.cellGap, 0, 80,
                                               [this](double v) { _form.cellGap = v; })}});
    section(QStringLiteral("编号规则"));
    row({{QStringLiteral("列数"),
          whole(QStringLiteral("shelfGroupColumns"), _form.columnCount, [this](qint64 v) { _form.columnCount = v; })},
         {QStringLiteral("起始列编号"), whole(QStringLiteral("shelfGroupStartColumn"), _form.startColumn,
                                               [this](qint64 v) { _form.startColumn = v; })},
         {QStringLiteral("列顺序"), reversed(QStringLiteral("shelfGroupReverseColumns"), _form.reverseColumns,
                                             [this](bool v) { _form.reverseColumns = v; })}});
    row({{QStringLiteral("行数"),
          whole(QStringLiteral("shelfGroupRows"), _form.rowCount, [this](qint64 v) { _form.rowCount = v; })},
         {QStringLiteral("起始行编号"), whole(QStringLiteral("shelfGroupStartRow"), _form.startRow,
                                               [this](qint64 v) { _form.startRow = v; })},
         {QStringLiteral("行顺序"), reversed(QStringLiteral("shelfGroupReverseRows"), _form.reverseRows,
                                             [this](bool v) { _form.reverseRows = v; })}});
    column->addStretch(1);
    return form;
}

void DesktopShelfLayoutGroupDialog::rebuild() {
    *_preview = ShelfLayoutGroupPreview::of(_in, _form);
    const auto [text, color] = _preview->summary();
    _summary->setText(text);
    _summary->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(color.name()));
    CommonDialogButton::Config buttons;
    buttons.cancelEnabled = !_submitting;
    buttons.onCancel = [this] { completeWorkspaceControl(this); };
    buttons.loading = _submitting;
    if (!_submitting && _preview->canSave(_form))
        buttons.onSubmit = [this] { startDetached(submit()); };
    _buttons->setConfig(std::move(buttons));
    _canvas->update();
}

QCoro::Task<> DesktopShelfLayoutGroupDialog::submit() {
    const QString areaId = _form.factoryAreaId.trimmed();
    if (areaId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请选择所属厂区"));
        co_return;
    }
    if (!_preview->validCount()) {
        InfoUtils::warning(QStringLiteral("当前将生成 ") + QString::number(_preview->total()) +
                           QStringLiteral(" 个库位，最多允许 ") + QString::number(ShelfLayoutMath::maxGroupCells) +
                           QStringLiteral(" 个"));
        co_return;
    }
    if (_submitting)
        co_return;
    _submitting = true;
    rebuild();
    const bool edit = !ShelfLayoutGroupPreview::currentGroupId(_in).isEmpty();
    QPointer<DesktopShelfLayoutGroupDialog> self(this);
    const CommonMessage reply = co_await CommonDao::doSave(
        edit ? QStringLiteral("basic/shelf/w/update_group.do") : QStringLiteral("basic/shelf/w/insert_group.do"),
        JsonValue(_preview->payload(_in, _form)));
    if (!self)
        co_return;
    if (reply.success) {
        if (_in.onSaved)
            _in.onSaved(areaId);
        completeWorkspaceControl(this, QVariant::fromValue(reply));
        co_return;
    }
    _submitting = false;
    rebuild();
}
