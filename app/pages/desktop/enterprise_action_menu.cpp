#include "pages/desktop/enterprise_action_menu.h"

#include "pages/desktop/app_style_sheet.h"
#include "pages/desktop/enterprise_actions.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPixmap enterpriseActionMenuChevron() {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(0xFF6B7280), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF{QPointF(2, 3.5), QPointF(5, 6.5), QPointF(8, 3.5)});
    return pixmap;
}

}  // namespace

// ---- EnterpriseAvatar --------------------------------------------------------------

EnterpriseAvatar::EnterpriseAvatar(const QString& tenantName, int size, QWidget* parent)
    : QWidget(parent), _text(EnterpriseActions::avatarText(tenantName)), _size(size) {
    setObjectName(QStringLiteral("enterpriseAvatar"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EnterpriseAvatar::setTenantName(const QString& tenantName) {
    _text = EnterpriseActions::avatarText(tenantName);
    update();
}

void EnterpriseAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(QPointF(0, 0), QPointF(_size, _size));
    gradient.setColorAt(0, QColor::fromRgba(0xFF6EA8FF));
    gradient.setColorAt(1, QColor::fromRgba(0xFF3780F4));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    const qreal radius = 0.35 * _size;
    p.drawRoundedRect(QRectF(0, 0, _size, _size), radius, radius);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(0.46 * _size)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- EnterpriseActionCapsule -------------------------------------------------------

EnterpriseActionCapsule::EnterpriseActionCapsule(const QString& tenantName, QWidget* parent)
    : QPushButton(parent), _tenantName(tenantName) {
    setObjectName(QStringLiteral("enterpriseCapsule"));
    setAccessibleName(QStringLiteral("企业操作"));
    setFixedHeight(32);
    setMaximumWidth(178);
    setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(12);
    shadow->setColor(QColor::fromRgba(0x143780F4));
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 9, 0);
    row->setSpacing(0);
    _avatar = new EnterpriseAvatar(tenantName, 24, this);
    row->addWidget(_avatar);
    row->addSpacing(7);
    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("enterpriseCapsuleName"));
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_name, 1);
    row->addSpacing(5);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(enterpriseActionMenuChevron());
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    elide();
}

void EnterpriseActionCapsule::setTenantName(const QString& tenantName) {
    _tenantName = tenantName;
    _avatar->setTenantName(tenantName);
    elide();
}

QString EnterpriseActionCapsule::shownName() const {
    return _name->text();
}

void EnterpriseActionCapsule::elide() {
    // 178 at most: 4 + 24 + 7 + name + 5 + 10 + 9.
    const int chrome = 59;
    const int room = 178 - chrome;
    const QFontMetrics metrics = _name->fontMetrics();
    const QString shown = metrics.horizontalAdvance(_tenantName) <= room
                              ? _tenantName
                              : metrics.elidedText(_tenantName, Qt::ElideRight, room);
    _name->setText(shown);
    _name->setToolTip(_tenantName);
    setFixedWidth(std::min(178, chrome + metrics.horizontalAdvance(shown) + 2));
}

// ---- EnterpriseActionMenu ----------------------------------------------------------

EnterpriseActionMenu::EnterpriseActionMenu(const QString& tenantName, const QString& account, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("enterpriseActionMenuPopup"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 6, 10, 12);
    _frame = new QFrame(this);
    _frame->setObjectName(QStringLiteral("enterpriseActionMenu"));
    auto* shadow = new QGraphicsDropShadowEffect(_frame);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 60));
    _frame->setGraphicsEffect(shadow);
    outer->addWidget(_frame);

    auto* column = new QVBoxLayout(_frame);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);

    auto* header = new QWidget(_frame);
    header->setObjectName(QStringLiteral("enterpriseMenuHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 8, 8, 8);
    headerRow->setSpacing(8);
    headerRow->addWidget(new EnterpriseAvatar(tenantName, 28, header));
    auto* texts = new QWidget(header);
    texts->setFixedWidth(180);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    auto* tenant = new QLabel(texts);
    tenant->setObjectName(QStringLiteral("enterpriseMenuTenant"));
    tenant->setText(tenant->fontMetrics().elidedText(tenantName, Qt::ElideRight, 180));
    tenant->setToolTip(tenantName);
    auto* user = new QLabel(texts);
    user->setObjectName(QStringLiteral("enterpriseMenuAccount"));
    user->setText(user->fontMetrics().elidedText(account, Qt::ElideRight, 180));
    user->setToolTip(account);
    textColumn->addWidget(tenant);
    textColumn->addWidget(user);
    headerRow->addWidget(texts);
    column->addWidget(header);

    column->addWidget(AppStyleSheet::divider(Qt::Horizontal, _frame));
    addEntry(_frame, QStringLiteral("enterpriseMenuSwitch"), QStringLiteral("切换企业"),
             &EnterpriseActionMenu::switchTenantRequested);
    addEntry(_frame, QStringLiteral("enterpriseMenuRepair"), QStringLiteral("修复本地缓存"),
             &EnterpriseActionMenu::repairRequested);
    addEntry(_frame, QStringLiteral("enterpriseMenuShare"), QStringLiteral("分享应用"),
             &EnterpriseActionMenu::shareRequested);
    addEntry(_frame, QStringLiteral("enterpriseMenuDiagnostics"), QStringLiteral("读卡诊断"),
             &EnterpriseActionMenu::diagnosticsRequested);
    column->addWidget(AppStyleSheet::divider(Qt::Horizontal, _frame));
    addEntry(_frame, QStringLiteral("enterpriseMenuLogout"), QStringLiteral("退出登录"),
             &EnterpriseActionMenu::logoutRequested);
}

QPushButton* EnterpriseActionMenu::addEntry(QWidget* host, const QString& name, const QString& text,
                                            void (EnterpriseActionMenu::*signal)()) {
    auto* button = new QPushButton(text, host);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    host->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, signal] {
        close();
        Q_EMIT(this->*signal)();
    });
    return button;
}

QPushButton* EnterpriseActionMenu::entry(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void EnterpriseActionMenu::popupBelow(QWidget* anchor) {
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width() + 10, anchor->height() - 2));
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        if (at.y() + height() > area.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
    }
    move(at);
    show();
}
