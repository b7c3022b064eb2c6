#include "components/desktop/product/node_evo/parts/common_processes.h"

#include "components/desktop/common/lazy_tooltip.h"
#include "model/basic/local/process_template_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_text_styles.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QColor kCommonProcessesGrey = QColor::fromRgba(0xFF6D737C);

// The painted row of columns inside the scroll area.
class CommonProcessesRow final : public QWidget {
public:
    CommonProcessesRow(const std::vector<CommonProcessColumn>& columns, QColor color, QWidget* parent)
        : QWidget(parent), _columns(columns), _color(color) {
        const int n = int(columns.size());
        setFixedSize(int(n * CommonProcesses::columnWidth + (n - 1) * CommonProcesses::columnGap),
                     int(CommonProcesses::stripHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = int(_columns.size());
        QFont body = AppTextStyles::body().font;
        QFont caption = AppTextStyles::caption().font;
        for (int i = 0; i < n; ++i) {
            const double x = i * (CommonProcesses::columnWidth + CommonProcesses::columnGap);
            const CommonProcessColumn& c = _columns[size_t(i)];
            p.setFont(body);
            p.setPen(kCommonProcessesGrey);
            p.drawText(
                QRectF(x, 0, CommonProcesses::columnWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p.fontMetrics().elidedText(c.label, Qt::ElideRight, int(CommonProcesses::columnWidth)));
            const CommonProcessLine line = commonProcessLine(i, n);
            p.setPen(QPen(_color, 2));
            p.drawLine(QPointF(x + line.from, 28), QPointF(x + line.to, 28));
            p.setPen(Qt::NoPen);
            p.setBrush(_color);
            p.drawEllipse(QPointF(x + line.dotX, 28), 4, 4);
            p.setFont(caption);
            p.setPen(kCommonProcessesGrey);
            p.drawText(QRectF(x, 36, CommonProcesses::columnWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(c.role, Qt::ElideRight, int(CommonProcesses::columnWidth)));
        }
    }

private:
    std::vector<CommonProcessColumn> _columns;
    QColor _color;
};

// A sideways strip scrolled by the wheel.
class CommonProcessesScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        QScrollBar* bar = horizontalScrollBar();
        if (bar->maximum() <= 0) {
            event->ignore();
            return;
        }
        const QPoint pixels = event->pixelDelta();
        const int delta = pixels.isNull() ? event->angleDelta().y() : pixels.y();
        bar->setValue(bar->value() - delta);
        event->accept();
    }
};

}  // namespace

CommonProcessNames commonProcessAppNames() {
    return [](const QString& ns, const QString& id) {
        BlocProvider* provider = BlocProvider::instance();
        const LocalBLoC* local = provider ? provider->local(ns) : nullptr;
        return local ? local->getVoName(id) : QString();
    };
}

bool commonProcessSystemTemplate(const std::optional<QString>& templateId) {
    if (!templateId)
        return false;
    BlocProvider* provider = BlocProvider::instance();
    const LocalBLoC* local = provider ? provider->local(QStringLiteral("processTemplate")) : nullptr;
    if (!local)
        return false;
    const auto found = std::dynamic_pointer_cast<ProcessTemplateVo>(local->get(templateId));
    return found && found->systemTmp.value_or(false);
}

std::vector<CommonProcessColumn> commonProcessColumns(
    const std::optional<std::vector<std::shared_ptr<BaseProcessVo>>>& processes, bool systemTemplate,
    const QString& nodeName, const CommonProcessNames& names) {
    std::vector<CommonProcessColumn> out;
    if (!processes)
        return out;
    for (const auto& process : *processes) {
        if (!process)
            continue;
        if (!(process->groupNo == 1 || (!process->groupNo && !process->parentId)))
            continue;
        CommonProcessColumn c;
        c.label = systemTemplate ? nodeName : process->name.value_or(QString());
        c.tooltipLabel = systemTemplate ? nodeName : process->vname();
        if (process->employeTypeId)
            c.role = names ? names(QStringLiteral("employeType"), *process->employeTypeId) : QString();
        else if (process->teamId)
            c.role = names ? names(QStringLiteral("team"), *process->teamId) : QString();
        else
            c.role = QStringLiteral("未设置");
        out.push_back(std::move(c));
    }
    return out;
}

CommonProcessLine commonProcessLine(int index, int count) {
    const bool last = index == count - 1;
    return {
        0,
        last ? CommonProcesses::columnWidth / 2 : CommonProcesses::columnWidth + CommonProcesses::columnGap,
        10};
}

CommonProcesses::CommonProcesses(const std::optional<std::vector<std::shared_ptr<BaseProcessVo>>>& processes,
                                 QColor mainColor, const std::optional<QString>& templateId,
                                 const QString& nodeName, AppClock& clock, CommonProcessNames names,
                                 QWidget* parent)
    : QWidget(parent)
    , _columns(commonProcessColumns(processes, commonProcessSystemTemplate(templateId), nodeName, names))
    , _color(mainColor) {
    setObjectName(QStringLiteral("common-processes"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_columns.empty()) {
        auto* empty = new QLabel(QStringLiteral("无工艺~~"), this);
        empty->setObjectName(QStringLiteral("common-processes-empty"));
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, kCommonProcessesGrey);
        empty->setPalette(palette);
        layout->addWidget(empty);
        return;
    }
    _scroll = new CommonProcessesScroll(this);
    _scroll->setObjectName(QStringLiteral("common-processes-strip"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(new CommonProcessesRow(_columns, _color, _scroll));
    _scroll->setFixedHeight(int(stripHeight));
    _scroll->viewport()->setAutoFillBackground(false);
    // The tooltip wraps the strip.
    LazyTooltipConfig config;
    config.builder = [this](QWidget*) { return buildTooltip(nullptr); };
    layout->addWidget(new LazyTooltip(std::move(config), _scroll, clock, this));
}

QWidget* CommonProcesses::buildTooltip(QWidget* parent) const {
    if (_columns.empty())
        return nullptr;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("common-processes-tooltip"));
    box->setMaximumWidth(300);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    for (size_t i = 0; i < _columns.size(); ++i) {
        auto* name = new QLabel(box);
        const QString text = QString::number(i + 1) + QStringLiteral(": ") + _columns[i].tooltipLabel;
        name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 200));
        auto* line = new QFrame(box);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color:#D0D5DD;"));
        auto* role = new QLabel(_columns[i].role, box);
        grid->addWidget(name, int(i), 0);
        grid->addWidget(line, int(i), 1);
        grid->addWidget(role, int(i), 2);
    }
    grid->setColumnStretch(1, 1);
    return box;
}
