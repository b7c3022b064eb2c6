#include "components/desktop/product/forms/form_part/process_name_widget.h"

#include <QFontMetrics>

QString ProcessNameWidget::html(bool substitute, bool required, const QString& name) {
    if (substitute)
        return QStringLiteral(
            "<span style=\"color:#909399;font-style:italic\">&nbsp;&nbsp;&nbsp;&nbsp;↳ 可替代</span>");
    QString out;
    if (required)
        out += QStringLiteral("<span style=\"color:#F56C6C;font-weight:bold\">* </span>");
    return out + name.toHtmlEscaped();
}

ProcessNameWidget::ProcessNameWidget(bool substitute, bool required, const QString& name, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("processNameWidget"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setText(html(substitute, required, name));
    setToolTip(substitute ? QString() : name);
    // Two lines at most; a longer name is cut (its full text is in the tooltip).
    setMaximumHeight(fontMetrics().lineSpacing() * 2 + 2);
    setContentsMargins(6, 0, 6, 0);
}
