#include "components/desktop/product/forms/form_part/show_task.h"

#include "components/mobile/common/form/task/material_select_tasks.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/date_format_utils.h"
#include "utils/errors.h"

#include <QTextDocument>

namespace {

// Spaces are kept as written ("📅 未填写  " ends in two).
QString showTaskSpan(const QString& text, const QString& style) {
    return QStringLiteral("<span style=\"white-space:pre;%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

}  // namespace

QString ShowTask::progressColor(const Decimal& ratio) {
    if (ratio >= Decimal(1))
        return QStringLiteral("#67C23A");
    if (ratio > Decimal::parse(u"0.7"))
        return QStringLiteral("#409EFF");
    return QStringLiteral("#E6A23C");
}

QString ShowTask::html(const TaskVo& task, const QDateTime& now, const ShowTaskAmount& amount) {
    const QString grey = QStringLiteral("color:#909399;");
    QString out = showTaskSpan(QStringLiteral("#") + task.code.value_or(QString()) + QLatin1Char(' '),
                               QStringLiteral("font-weight:bold;"));
    if (!task.planTime) {
        out += showTaskSpan(QStringLiteral("📅 未填写  "), grey);
    } else {
        const QDateTime planTime = task.planTime->toDateTime();
        const bool overdue = planTime < now;
        out += showTaskSpan(
            QStringLiteral("📅 ") + DateFormatUtils::formatToDate(planTime) + QStringLiteral(" ("), QString());
        out += showTaskSpan(materialTaskDueText(planTime, now),
                            overdue ? QStringLiteral("color:#F56C6C;") : QStringLiteral("color:#13A8A8;"));
        out += showTaskSpan(QStringLiteral(")  "), QString());
    }
    const Decimal ratio = materialTaskProgress(task.finishAmount, task.realAmount);
    const QString color = QStringLiteral("color:%1;").arg(progressColor(ratio));
    out += showTaskSpan(amount(task.finishAmount.value_or(Decimal()), task.unitId, false),
                        color + QStringLiteral("font-weight:600;"));
    out += showTaskSpan(
        QStringLiteral(" / ") + amount(task.realAmount.value_or(Decimal()), task.unitId, true), grey);
    const Decimal percent = (ratio * Decimal(100)).round(1);
    QString percentText = percent.toString();
    if (!percentText.contains(QLatin1Char('.')))
        percentText += QStringLiteral(".0");
    out += showTaskSpan(QStringLiteral(" (") + percentText + QStringLiteral("%)"), color);
    return out;
}

ShowTask::ShowTask(const TaskVo& task, const QDateTime& now, ShowTaskAmount amount, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("showTask"));
    if (!amount) {
        amount = [this](const std::optional<Decimal>& quantity, const std::optional<QString>& unitId,
                        bool showUnit) {
            try {
                return BlocProvider::of(this).unitBloc().amountToStringByUnit(quantity, unitId, 4, showUnit);
            } catch (const StateError&) {
                return quantity ? quantity->toString() : QStringLiteral("0");
            }
        };
    }
    _html = html(task, now, amount);
    setTextFormat(Qt::RichText);
    setText(_html);
    QTextDocument plain;
    plain.setHtml(_html);
    setToolTip(plain.toPlainText());
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ShowTask::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Rich text does not elide: a line too wide shows its plain text cut at the end.
    QTextDocument plain;
    plain.setHtml(_html);
    const QString full = plain.toPlainText();
    if (fontMetrics().horizontalAdvance(full) <= contentsRect().width() || width() <= 0) {
        if (text() != _html) {
            setTextFormat(Qt::RichText);
            setText(_html);
        }
        return;
    }
    setTextFormat(Qt::PlainText);
    setText(fontMetrics().elidedText(full, Qt::ElideRight, contentsRect().width()));
}
