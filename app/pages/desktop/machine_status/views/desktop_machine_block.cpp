#include "pages/desktop/machine_status/views/desktop_machine_block.h"

#include "components/common/machine_status/floor_plan_pixel_cache.h"
#include "components/common/machine_status/floor_plan_text_cache.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/common/machine_status/machine_status_task_summary.h"
#include "pages/desktop/machine_status/machine_status_page_logic.h"

#include <QDataStream>
#include <QIODevice>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor desktopMachineBlockRiskColor(MachineStatusTaskRisk risk) {
    switch (risk) {
        case MachineStatusTaskRisk::overdue:
            return QColor(0xDF, 0x3F, 0x31);
        case MachineStatusTaskRisk::soonDue:
            return QColor(0xEC, 0x98, 0x32);
        case MachineStatusTaskRisk::normal:
            return QColor(0x2E, 0xB4, 0x9B);
        case MachineStatusTaskRisk::finished:
            break;
    }
    return QColor(0xA7, 0xB0, 0xBD);
}

const QColor desktopMachineBlockSecondaryText(0x6B, 0x72, 0x80);

}  // namespace

DesktopMachineBlockLook DesktopMachineBlockLook::of(const MachineVo& machine,
                                                    const DesktopMachineBlockInputs& in) {
    DesktopMachineBlockLook look;
    const QString id = machine.id.value_or(QString());
    look.selected = in.selectedMachineId && *in.selectedMachineId == id;
    look.highlighted = in.hasKeywords && in.matchedMachineIds.contains(id);
    look.dimmed = in.shelfTagDragActive || (in.hasKeywords && !in.matchedMachineIds.contains(id));
    const bool accepts = !id.isEmpty() && in.acceptsDraggedTask && in.acceptsDraggedTask(machine);
    look.incompatible = in.taskDragActive && !accepts;
    look.dropHover = in.taskDragActive && accepts && in.hoveredDropMachineId == id;
    const QString typeId = machine.machineTypeId.value_or(QString());
    const QString typeName = in.machineTypeName && !typeId.isEmpty() ? in.machineTypeName(typeId) : QString();
    look.title = typeName.isEmpty() ? desktopMachineBlockFallbackTitle(machine) : typeName;
    look.subtitle = desktopMachineBlockSubtitle(machine);
    return look;
}

DesktopMachineBlock::DesktopMachineBlock(std::function<void(const QString&)> onTap)
    : _onTap(std::move(onTap)),
      _textCache(std::make_unique<FloorPlanTextCache>()),
      _pixels(std::make_unique<FloorPlanPixelCache>()) {}

DesktopMachineBlock::~DesktopMachineBlock() = default;

void DesktopMachineBlock::setInputs(DesktopMachineBlockInputs inputs) {
    _inputs = std::move(inputs);
    _dots.clear();
    _statusEntries.clear();
}

const DesktopMachineBlock::Dots& DesktopMachineBlock::dotsOf(const QString& machineId) const {
    auto found = _dots.constFind(machineId);
    if (found != _dots.constEnd())
        return *found;
    Dots dots;
    if (const MachineTaskLoadVo* load = _inputs.loadByMachineId.find(machineId)) {
        for (const MachineStatusTaskSummary& summary :
             MachineStatusTaskSummaryBuilder::build(load->tasks, _inputs.now))
            dots.tasks.emplace_back(summary.risk, MachineStatusGlobalQueryMatcher::taskKeyOf(summary.task));
    }
    return *_dots.insert(machineId, std::move(dots));
}

std::pair<QString, QString> DesktopMachineBlock::statusEntryOf(const QString& type, const QString& value) const {
    const QString key = type + u'\n' + value;
    auto found = _statusEntries.constFind(key);
    if (found == _statusEntries.constEnd())
        found = _statusEntries.insert(key, _inputs.statusEntry(type, value));
    return *found;
}

QByteArray DesktopMachineBlock::Face::bytes() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << look.selected << look.highlighted << look.dimmed << look.incompatible << look.dropHover << look.title
        << look.subtitle << taskDragActive << health.rgba() << quint32(pills.size());
    for (const auto& [text, stsClass] : pills)
        out << text << stsClass;
    out << quint32(dots.size());
    for (const auto& [risk, lit] : dots)
        out << int(risk) << lit;
    return bytes;
}

DesktopMachineBlock::Face DesktopMachineBlock::faceOf(const MachineVo& machine, const QRectF& rect) const {
    Face face;
    face.look = DesktopMachineBlockLook::of(machine, _inputs);
    face.taskDragActive = _inputs.taskDragActive;
    face.health = MachineHealthStatus::colorOf(machine.healthStatus);
    if (DesktopMachineBlockMetrics::of(rect.size()).showsPills && _inputs.statusEntry) {
        const std::pair<QString, std::optional<QString>> pills[] = {
            {u"machine_production_status"_qs, machine.productionStatus},
            {u"machine_health_status"_qs, machine.healthStatus}};
        for (const auto& [type, value] : pills) {
            if (!value || value->isEmpty())
                continue;
            auto entry = statusEntryOf(type, *value);
            if (!entry.first.isEmpty())
                face.pills.push_back(std::move(entry));
        }
    }
    for (const auto& [risk, key] : dotsOf(machine.id.value_or(QString())).tasks)
        face.dots.emplace_back(risk, !key.isEmpty() && _inputs.matchedTaskKeys.contains(key));
    return face;
}

void DesktopMachineBlock::paint(QPainter& p, const MachineVo& machine, const QRectF& rect, int) const {
    const Face face = faceOf(machine, rect);
    // The glow, the shadow and the dots (6 beyond the right edge, rows of 20 below) may leave the card.
    const DesktopMachineBlockMetrics m = DesktopMachineBlockMetrics::of(rect.size());
    const double perRow = std::max(1.0, std::floor((rect.width() - m.padding + 6) / 20));
    const double rows = std::max(1.0, std::ceil(face.dots.size() / perRow));
    const double bottom = std::max(rect.bottom() + 6, rect.top() + m.dotsTop + rows * 20 + 2);
    const QRectF bounds(QPointF(rect.left() - 6, rect.top() - 6), QPointF(rect.right() + 10, bottom));
    _pixels->draw(p, machine.id.value_or(QString()), face.bytes(), bounds,
                  [&](QPainter& painter) { paintFace(painter, face, rect); });
}

qint64 DesktopMachineBlock::pictureRenders() const {
    return _pixels->renders();
}

void DesktopMachineBlock::setKeepsPictures(bool on) {
    _pixels->setEnabled(on);
}

void DesktopMachineBlock::paintFace(QPainter& p, const Face& face, const QRectF& rect) const {
    const DesktopMachineBlockLook& look = face.look;
    const DesktopMachineBlockMetrics m = DesktopMachineBlockMetrics::of(rect.size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (look.dimmed || look.incompatible)
        p.setOpacity(p.opacity() * 0.42);

    // Shadow, then the white card with its outline.
    const bool selected = look.selected;
    QColor shadow = selected ? QColor(0x37, 0x80, 0xF4) : QColor(0, 0, 0);
    shadow.setAlphaF(selected ? 0.18 : 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(rect.translated(0, 3).adjusted(-1, 0, 1, 1), 7, 7);
    QPen outline(QColor(0xD6, 0xDD, 0xE8), 1);
    if (look.dropHover)
        outline = QPen(QColor(0x37, 0x80, 0xF4), 2.4);
    else if (face.taskDragActive && look.incompatible)
        outline = QPen(QColor(0xB8, 0xC0, 0xCC), 2);
    else if (selected)
        outline = QPen(QColor(0x37, 0x80, 0xF4), 2);
    else if (look.highlighted)
        outline = QPen(QColor(0x4D, 0x8D, 0xFF), 1.6);
    if (look.dropHover) {
        QColor glow(0x37, 0x80, 0xF4);
        glow.setAlphaF(0.34);
        p.setPen(QPen(glow, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(-2, -2, 2, 2), 8, 8);
    }
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect, 6, 6);

    // Info zone.
    const QRectF inner = rect.adjusted(m.padding, m.padding, -m.padding, -m.padding);
    QFont strong = p.font();
    strong.setPixelSize(13);
    strong.setWeight(QFont::DemiBold);
    p.setFont(strong);
    const QFontMetricsF& strongMetrics = _textCache->metrics(strong);
    const double dot = 9, gap = 6;
    const double titleWidth = std::max(0.0, inner.width() - dot - gap);
    p.setPen(QColor(0x1F, 0x29, 0x37));
    const QRectF titleRect(inner.left(), inner.top(), titleWidth, strongMetrics.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               _textCache->elided(strong, look.title, titleWidth));
    p.setPen(Qt::NoPen);
    p.setBrush(face.health);
    p.drawEllipse(QRectF(inner.right() - dot, titleRect.center().y() - dot / 2, dot, dot));

    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(static_cast<int>(m.nameFontSize));
    p.setFont(mono);
    const QFontMetricsF& monoMetrics = _textCache->metrics(mono);
    const double lineTop = titleRect.bottom() + (m.size == DesktopMachineBlockSize::compact ? 2 : 4);
    p.setPen(desktopMachineBlockSecondaryText);
    p.drawText(QRectF(inner.left(), lineTop, inner.width(), monoMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               _textCache->elided(mono, look.subtitle, inner.width()));

    if (m.showsPills && !face.pills.empty()) {
        const QFont& small = _textCache->font(11, QFont::Normal);
        p.setFont(small);
        const QFontMetricsF& sm = _textCache->metrics(small);
        double x = inner.left();
        const double y = lineTop + monoMetrics.height() + 7;
        for (const auto& [text, stsClass] : face.pills) {
            const QColor fg = MachineHealthStatus::classColor(stsClass);
            QColor bg = fg;
            bg.setAlphaF(0.12);
            const double w = std::min(72.0, sm.horizontalAdvance(text) + 12);
            const QRectF pill(x, y, w, sm.height() + 4);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(pill, 4, 4);
            p.setPen(fg);
            p.drawText(pill, Qt::AlignCenter, _textCache->elided(small, text, w - 8));
            x += w + 5;
        }
    }

    // Task dots from the left padding to 6 beyond the right edge; they may overflow.
    const double dotsLeft = rect.left() + m.padding, dotsRight = rect.right() + 6;
    const double dotsTop = rect.top() + m.dotsTop;
    if (face.dots.empty()) {
        const QFont& small = _textCache->font(11, QFont::Normal);
        p.setFont(small);
        p.setPen(desktopMachineBlockSecondaryText);
        p.drawText(QRectF(dotsLeft, dotsTop, dotsRight - dotsLeft, _textCache->metrics(small).height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   _textCache->elided(small, QStringLiteral("暂无工单"), dotsRight - dotsLeft));
    } else {
        double x = dotsLeft, y = dotsTop;
        for (const auto& [risk, lit] : face.dots) {
            const double size = lit ? 15 : 11;
            if (x + size > dotsRight && x > dotsLeft) {
                x = dotsLeft;
                y += 15 + 5;
            }
            const QRectF box(x, y, size, size);
            if (lit) {
                p.setPen(Qt::NoPen);
                p.setBrush(desktopMachineBlockRiskColor(risk));
                p.drawEllipse(box.adjusted(2, 2, -2, -2));
                p.setPen(QPen(QColor(0x4D, 0x8D, 0xFF), 1.6));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(box.adjusted(0.8, 0.8, -0.8, -0.8));
            } else {
                p.setPen(QPen(QColor(0, 0, 0, 0x33), 1));
                p.setBrush(desktopMachineBlockRiskColor(risk));
                p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            x += size + 5;
        }
    }
    if (look.incompatible && face.taskDragActive) {
        QColor veil(0xE7, 0xEA, 0xF0);
        veil.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(veil);
        p.drawRoundedRect(rect, 6, 6);
    }
    p.restore();
}

void DesktopMachineBlock::tap(const MachineVo& machine, const QRectF&, QPointF) {
    if (_onTap)
        _onTap(machine.id.value_or(QString()));
}
