#include "components/common/workbenches/task_card_views.h"

#include "state/bloc_provider.h"
#include "state/local_bloc.h"

#include <QPainter>

std::optional<QString> localRecordName(const QString& ns, const QString& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    BasicLocalVoPtr record = local ? local->get(id) : nullptr;
    if (!record)
        return std::nullopt;
    return record->vname();
}

TaskProgressBar::TaskProgressBar(double percent, QColor color, QWidget* parent)
    : QWidget(parent), _percent(percent), _color(std::move(color)) {
    setFixedHeight(6);
}

void TaskProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEC, 0xEF, 0xF3));
    p.drawRoundedRect(rect(), 3, 3);
    QRectF fill = rect();
    fill.setWidth(fill.width() * _percent / 100.0);
    if (fill.width() > 0) {
        p.setBrush(_color);
        p.drawRoundedRect(fill, 3, 3);
    }
}
