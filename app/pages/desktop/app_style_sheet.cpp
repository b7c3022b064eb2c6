#include "pages/desktop/app_style_sheet.h"

#include "utils/theme_provider.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>

namespace {

QString appStyleSheetColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString appStyleSheetFonts(const AppTheme& theme) {
    QStringList quoted;
    for (const QString& f : theme.fontFamilies)
        quoted << (f == QStringLiteral("sans-serif") ? f : QLatin1Char('"') + f + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}

QString appStyleSheetTextRole(const QString& role, const TextStyle& style) {
    return QStringLiteral("QLabel[textRole=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
        .arg(role)
        .arg(style.font.pixelSize())
        .arg(style.font.weight());
}

// Fusion, with the app's check boxes and radio buttons and tooltips after 100 ms.
class AppStyleSheetProxyStyle : public QProxyStyle {
public:
    AppStyleSheetProxyStyle(QStyle* base, const AppTheme& theme) : QProxyStyle(base), _theme(theme) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorCheckBox) {
            drawCheck(option, painter);
            return;
        }
        if (element == PE_IndicatorRadioButton) {
            drawRadio(option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    void drawCheck(const QStyleOption* option, QPainter* painter) const {
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool enabled = option->state & State_Enabled;
        const bool checked = option->state & (State_On | State_NoChange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (checked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? _theme.primary : _theme.disabledCheck);
            painter->drawRoundedRect(box, 4, 4);
            QPen mark(Qt::white, 1.6);
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter->setPen(mark);
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(box.left() + box.width() * 0.28, box.center().y()),
                                  QPointF(box.right() - box.width() * 0.28, box.center().y()));
            } else {
                QPainterPath path;
                path.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
                path.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
                path.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(path);
            }
        } else {
            painter->setPen(QPen(_theme.stroke, 1));
            painter->setBrush(Qt::white);
            painter->drawRoundedRect(box, 4, 4);
        }
        painter->restore();
    }

    void drawRadio(const QStyleOption* option, QPainter* painter) const {
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool checked = option->state & State_On;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (checked) {
            const qreal border = std::min<qreal>(5, box.width() / 3);
            painter->setPen(QPen(_theme.primary, border));
            painter->setBrush(Qt::white);
            painter->drawEllipse(box.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        } else {
            painter->setPen(QPen(_theme.stroke, 1));
            painter->setBrush(Qt::white);
            painter->drawEllipse(box);
        }
        painter->restore();
    }

    AppTheme _theme;
};

}  // namespace

QString AppStyleSheet::build(const AppTheme& theme) {
    const QString primary = appStyleSheetColor(theme.primary);
    const QString stroke = appStyleSheetColor(theme.stroke);
    QString css;
    css += QStringLiteral("QWidget { font-family: %1; }\n").arg(appStyleSheetFonts(theme));
    css += QStringLiteral(
               "QToolTip { color: black; background: white; border: 1px solid %1; padding: 4px 6px; }\n")
               .arg(stroke);

    // Buttons: default, filled (primary) and link.
    css +=
        QStringLiteral(
            "QPushButton { background: transparent; color: black; border: 1px solid %1; border-radius: 4px; "
            "padding: 5px 12px; min-height: 20px; }\n"
            "QPushButton:hover { background: rgba(245, 245, 245, 255); }\n"
            "QPushButton:disabled { color: %2; }\n")
            .arg(stroke, appStyleSheetColor(theme.textDisabled));
    css += QStringLiteral(
               "QPushButton[buttonStyle=\"filled\"] { background: %1; color: white; border: none; }\n"
               "QPushButton[buttonStyle=\"filled\"]:hover { background: %2; }\n"
               "QPushButton[buttonStyle=\"filled\"]:disabled { background: %3; color: white; }\n")
               .arg(primary, appStyleSheetColor(theme.primaryHover), appStyleSheetColor(theme.disabledFill));
    css += QStringLiteral(
               "QPushButton[buttonStyle=\"link\"] { background: transparent; border: none; padding: 0px; "
               "min-height: 0px; font-size: 14px; color: %1; }\n"
               "QPushButton[buttonStyle=\"link\"]:hover { background: transparent; text-decoration: "
               "underline; }\n")
               .arg(primary);

    // Typography roles.
    const AppTheme::Typography& t = theme.typography;
    css += appStyleSheetTextRole(QStringLiteral("display"), t.display);
    css += appStyleSheetTextRole(QStringLiteral("titleLarge"), t.titleLarge);
    css += appStyleSheetTextRole(QStringLiteral("title"), t.title);
    css += appStyleSheetTextRole(QStringLiteral("subtitle"), t.subtitle);
    css += appStyleSheetTextRole(QStringLiteral("bodyLarge"), t.bodyLarge);
    css += appStyleSheetTextRole(QStringLiteral("bodyStrong"), t.bodyStrong);
    css += appStyleSheetTextRole(QStringLiteral("body"), t.body);
    css += appStyleSheetTextRole(QStringLiteral("caption"), t.caption);

    // Surfaces and dividers.
    css += QStringLiteral(
        "QFrame[surface=\"dialog\"] { background: white; border: none; border-radius: 12px; }\n"
        "QFrame[surface=\"card\"] { background: white; border: none; border-radius: 8px; }\n"
        "#dialogTitle { font-size: 16px; font-weight: 700; }\n");
    css += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; }\n").arg(stroke);

    // The home shell: title bar, navigation pane, footer entries, enterprise capsule and menu.
    css += QStringLiteral(
        "#desktopTitleBar { background: rgba(246, 248, 251, 255); }\n"
        "#publisherCaption { font-size: 12px; color: rgba(150, 156, 166, 255); }\n"
        "#windowButtons QToolButton { border: none; background: transparent; color: rgba(0, 0, 0, 228); "
        "min-width: 46px; min-height: 40px; }\n"
        "#windowButtons QToolButton:hover { background: rgba(0, 0, 0, 20); }\n"
        "#windowButtons QToolButton#windowCloseButton:hover { background: rgba(196, 43, 28, 255); color: "
        "white; }\n"
        "#appBarLeading { border: none; background: transparent; color: black; font-size: 12px; padding: 0px "
        "8px; "
        "min-height: 28px; border-radius: 4px; }\n"
        "#appBarLeading:hover { background: rgba(0, 0, 0, 15); }\n"
        "#appBarLeading:disabled { color: rgba(0, 0, 0, 92); }\n");
    css +=
        QStringLiteral(
            "#homeNavigationPane { background: white; }\n"
            "#homePaneHeader { border-right: 1px solid rgba(229, 234, 242, 255); }\n"
            "#homePaneTitle { font-size: 18px; font-weight: 700; color: black; }\n"
            "QAbstractButton[navEntry=\"true\"] { border: none; background: transparent; font-size: 14px; "
            "font-weight: 500; color: rgba(0, 0, 0, 230); padding: 0px 10px; min-height: 40px; }\n"
            "QAbstractButton[navEntry=\"true\"]:hover { background: rgba(0, 0, 0, 10); }\n"
            "QAbstractButton[navEntry=\"true\"]:focus { background: rgba(0, 0, 0, 16); }\n"
            "QAbstractButton[navEntry=\"true\"][selected=\"true\"] { font-weight: 700; "
            "color: rgba(0, 15, 40, 255); border-bottom: 3px solid %1; }\n"
            "QAbstractButton[footerEntry=\"true\"] { border: none; background: transparent; padding: 4px; }\n"
            "QAbstractButton[footerEntry=\"true\"]:hover { background: rgba(0, 0, 0, 10); }\n"
            "#asyncNodeBadge { background: rgba(232, 17, 35, 255); color: white; font-size: 9px; "
            "border-radius: 6px; padding: 0px; }\n")
            .arg(appStyleSheetColor(theme.accent.normal));
    css += QStringLiteral(
        "#enterpriseCapsule { border: 1px solid rgba(200, 218, 255, 255); border-radius: 16px; "
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 white, stop:1 rgba(240, 246, 255, 255)); "
        "padding: 0px 9px 0px 4px; }\n"
        "#enterpriseCapsuleName { font-size: 12px; font-weight: 700; color: rgba(0, 15, 40, 255); }\n"
        "#enterpriseActionMenu { background: white; border: 1px solid rgba(209, 213, 219, 255); "
        "border-radius: 12px; }\n"
        "#enterpriseMenuTenant { font-size: 13px; font-weight: 700; color: rgba(0, 15, 40, 255); }\n"
        "#enterpriseMenuAccount { font-size: 11px; color: rgba(150, 156, 166, 255); }\n"
        "#enterpriseActionMenu QPushButton { border: none; background: transparent; text-align: left; "
        "padding: 6px 10px; border-radius: 6px; }\n"
        "#enterpriseActionMenu QPushButton:hover { background: rgba(0, 0, 0, 10); }\n"
        "#enterpriseActionMenu QPushButton#enterpriseMenuLogout { color: rgba(232, 77, 55, 255); }\n");
    return css;
}

void AppStyleSheet::apply(QApplication& app, const AppTheme& theme) {
    // The style is made once per application: the style sheet wraps it, so it cannot be
    // recognised later; the application carries the mark.
    static constexpr const char* styledMark = "tarnoAppStyled";
    if (!app.property(styledMark).toBool()) {
        app.setProperty(styledMark, true);
        app.setStyle(new AppStyleSheetProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")), theme));
    }
    QFont font = theme.typography.body.font;
    font.setFamilies(theme.fontFamilies);
    app.setFont(font);
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, theme.accent.normal);
    palette.setColor(QPalette::Link, theme.primary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.textDisabled);
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.textDisabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.textDisabled);
    app.setPalette(palette);
    app.setStyleSheet(build(theme));
}

QFrame* AppStyleSheet::divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void AppStyleSheet::setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
