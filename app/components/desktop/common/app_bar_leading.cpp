#include "components/desktop/common/app_bar_leading.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/router.h"

#include <QPainter>
#include <QPixmap>

namespace {

QIcon appBarLeadingArrow(const QColor& color) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(12, 12) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(1.5, 6), QPointF(10.5, 6));
    p.drawPolyline(QPolygonF{QPointF(5.5, 2), QPointF(1.5, 6), QPointF(5.5, 10)});
    return QIcon(pixmap);
}

}  // namespace

AppBarLeading::AppBarLeading(AppRouter& router, DesktopWorkspaceSession& session, QWidget* parent)
    : QPushButton(parent), _router(router), _session(session) {
    setObjectName(QStringLiteral("appBarLeading"));
    // The toolkit's Chinese back-button tooltip.
    setText(QStringLiteral("返回"));
    setToolTip(QStringLiteral("返回"));
    QIcon icon;
    icon.addPixmap(appBarLeadingArrow(Qt::black).pixmap(QSize(12, 12)), QIcon::Normal);
    icon.addPixmap(appBarLeadingArrow(QColor(0, 0, 0, 92)).pixmap(QSize(12, 12)), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(12, 12));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &AppBarLeading::press);
    connect(&session, &DesktopWorkspaceSession::changed, this, &AppBarLeading::refresh);
    connect(&router, &AppRouter::locationChanged, this, &AppBarLeading::refresh);
    refresh();
}

DesktopWorkspaceOwner* AppBarLeading::activeOwner() const {
    for (DesktopWorkspaceOwner* owner : _session.owners()) {
        if (owner->active())
            return owner;
    }
    return nullptr;
}

void AppBarLeading::watchRoot() {
    Navigator* root = _router.rootNavigator();
    if (root == _watchedRoot)
        return;
    if (_watchedRoot)
        disconnect(_watchedRoot, nullptr, this, nullptr);
    _watchedRoot = root;
    // Pages pushed above the shell change whether the router can go back.
    if (root)
        connect(root, &Navigator::routesChanged, this, &AppBarLeading::refresh);
}

void AppBarLeading::refresh() {
    watchRoot();
    DesktopWorkspaceOwner* owner = activeOwner();
    const bool hasDialog = owner && !owner->dialogs().isEmpty();
    setEnabled(!_session.rootBlocked() && (hasDialog || _router.canPop()));
}

void AppBarLeading::press() {
    DesktopWorkspaceOwner* owner = activeOwner();
    if (owner && owner->requestBack())
        return;
    if (_router.canPop()) {
        _router.pop();
        refresh();
    }
}
