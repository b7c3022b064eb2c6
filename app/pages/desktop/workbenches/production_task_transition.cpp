#include "pages/desktop/workbenches/production_task_transition.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/workspace_controls.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <cmath>

namespace {

// The dialog card drawn as a picture while it flies: widgets cannot be scaled.
class ProductionTaskFlight : public QWidget {
public:
    ProductionTaskFlight(QPixmap picture, QRect at, QWidget* parent)
        : QWidget(parent), _picture(std::move(picture)), _at(at) {
        setObjectName(QStringLiteral("production-task-flight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        show();
        raise();
    }
    void setFrame(const production_task::Frame& frame) {
        _frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre + _frame.translate);
        p.scale(_frame.scale, _frame.scale);
        p.translate(-centre);
        p.drawPixmap(_at.topLeft(), _picture);
    }

private:
    QPixmap _picture;
    QRect _at;
    production_task::Frame _frame;
};

std::optional<QPointF> productionTaskOffset(const QWidget* grid, const QWidget* navigator) {
    if (!grid || !navigator || grid->width() <= 0 || navigator->width() <= 0)
        return std::nullopt;
    const QPointF gridTopLeft = grid->mapToGlobal(QPoint(0, 0));
    const QPointF navigatorTopLeft = navigator->mapToGlobal(QPoint(0, 0));
    const QPointF centre(navigator->width() / 2.0, navigator->height() / 2.0);
    const QPointF offset = gridTopLeft - navigatorTopLeft - centre;
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return std::nullopt;
    return offset;
}

}  // namespace

double production_task::curve(double progress, bool closing) {
    const double end = closing ? 0.8 : 0.3;
    if (progress <= 0)
        return 0;
    if (progress >= end)
        return 1;
    const QEasingCurve shape(closing ? QEasingCurve::InOutCubic : QEasingCurve::OutCubic);
    return shape.valueForProgress(progress / end);
}

production_task::Frame production_task::frame(double progress, bool closing, bool returnedTrue, bool gridVisible,
                                              std::optional<QPointF> offset) {
    Frame out;
    const double v = curve(progress, closing);
    if (closing && returnedTrue && gridVisible && offset) {
        out.fly = true;
        out.scale = v;
        out.translate = *offset * (1 - v);
        return out;
    }
    out.opacity = v;
    return out;
}

bool production_task::gridVisible(const QWidget* grid, const QWidget* gridAtOpening, bool hadGridAtOpening,
                                  const WorkspaceControlSource* source) {
    if (!grid)
        return false;
    if (hadGridAtOpening && grid != gridAtOpening)
        return false;
    if (source) {
        DesktopWorkspaceOwner* owner = source->owner();
        if (!source->alive() || !owner || !owner->active() || owner->rootBlocked())
            return false;
    }
    return grid->isVisible();
}

NavigatorRoute::TransitionApplier productionTaskTransition(std::shared_ptr<ProductionTaskTransitionState> state) {
    auto flight = std::make_shared<QPointer<ProductionTaskFlight>>();
    return [state, flight](QWidget* surface, qreal progress) {
        WorkspaceDialogHandle* handle = state->handle.data();
        const bool closing = handle && (handle->finishing() || handle->settled() || handle->disposed());
        const bool returnedTrue = handle && handle->result() == QVariant(true);
        const bool visible = production_task::gridVisible(state->grid.data(), state->gridAtOpening.data(),
                                                          state->hadGridAtOpening, state->source.get());
        const production_task::Frame f =
            production_task::frame(progress, closing, returnedTrue, visible,
                                   productionTaskOffset(state->grid.data(), surface->parentWidget()));
        auto* scroll = surface->findChild<QScrollArea*>(QStringLiteral("popupScroll"), Qt::FindDirectChildrenOnly);
        if (closing)
            state->lastClosing = f.fly ? QStringLiteral("fly") : QStringLiteral("fade");
        if (f.fly && scroll) {
            if (!*flight) {
                surface->setGraphicsEffect(nullptr);
                *flight = new ProductionTaskFlight(scroll->grab(), scroll->geometry(), surface);
                scroll->hide();
            }
            (*flight)->setFrame(f);
            return;
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(surface->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(surface);
            surface->setGraphicsEffect(effect);
        }
        effect->setOpacity(f.opacity);
        // Fully in: no effect, so the dialog's own painting is untouched.
        if (!closing && f.opacity >= 1)
            surface->setGraphicsEffect(nullptr);
    };
}
