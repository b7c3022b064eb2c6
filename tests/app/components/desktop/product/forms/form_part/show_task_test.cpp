#include "components/desktop/product/forms/form_part/show_task.h"
#include "components/desktop/product/forms/form_part/process_name_widget.h"

#include "model/biz/task_vo.h"

#include <gtest/gtest.h>
#include <QTextDocument>

namespace {

QString showTaskPlain(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

const ShowTaskAmount kShowTaskAmount = [](const std::optional<Decimal>& q, const std::optional<QString>&,
                                          bool showUnit) -> QString {
    // An explicit QString: a deduced string-builder type would refer to the dead temporaries.
    return q.value_or(Decimal()).toString() + (showUnit ? QStringLiteral("个") : QString());
};

const QDateTime kShowTaskNow(QDate(2024, 3, 5), QTime(12, 0));

TaskVo showTaskAt(std::optional<qint64> secondsFromNow, const char* finish = nullptr,
                  const char* real = nullptr) {
    TaskVo task;
    task.code = QStringLiteral("T-7");
    if (secondsFromNow)
        task.planTime = IsoDateTime::fromDateTime(kShowTaskNow.addSecs(*secondsFromNow));
    if (finish)
        task.finishAmount = Decimal::parse(QString::fromLatin1(finish));
    if (real)
        task.realAmount = Decimal::parse(QString::fromLatin1(real));
    return task;
}

}  // namespace

TEST(ShowTaskTest, DueTextsAroundThePlannedTime) {
    struct Case {
        qint64 seconds;
        const char* due;
    };
    const Case cases[] = {
        {-30 * 60, "已超期"},  {-90 * 60, "超期1小时"},        {-49 * 3600, "超期2天"},
        {30 * 60, "即将到期"}, {5 * 3600, "剩5小时"},          {24 * 3600, "剩1天0小时"},
        {0, "即将到期"},       {50 * 3600 + 60, "剩2天2小时"},
    };
    for (const Case& c : cases) {
        const QString text =
            showTaskPlain(ShowTask::html(showTaskAt(c.seconds), kShowTaskNow, kShowTaskAmount));
        EXPECT_TRUE(text.contains(QStringLiteral("(") + QString::fromUtf8(c.due) + QStringLiteral(")")))
            << c.seconds << " " << text.toStdString();
    }
    // Overdue reads red, time left teal.
    EXPECT_TRUE(ShowTask::html(showTaskAt(-60), kShowTaskNow, kShowTaskAmount).contains("color:#F56C6C"));
    EXPECT_TRUE(ShowTask::html(showTaskAt(60), kShowTaskNow, kShowTaskAmount).contains("color:#13A8A8"));
}

TEST(ShowTaskTest, LineWithoutPlanTimeAndProgress) {
    EXPECT_EQ(
        showTaskPlain(ShowTask::html(showTaskAt(std::nullopt, "20", "40"), kShowTaskNow, kShowTaskAmount)),
        QStringLiteral("#T-7 📅 未填写  20 / 40个 (50.0%)"));
    EXPECT_EQ(showTaskPlain(ShowTask::html(showTaskAt(3600 * 30), kShowTaskNow, kShowTaskAmount)),
              QStringLiteral("#T-7 📅 2024-03-06 (剩1天6小时)  0 / 0个 (0.0%)"));
    struct Case {
        const char* finish;
        const char* real;
        const char* percent;
        const char* color;
    };
    const Case cases[] = {
        {"5", "0", "(0.0%)", "#E6A23C"},     {"5", nullptr, "(0.0%)", "#E6A23C"},
        {"50", "40", "(125.0%)", "#67C23A"}, {"36", "40", "(90.0%)", "#409EFF"},
        {"20", "40", "(50.0%)", "#E6A23C"},  {"28", "40", "(70.0%)", "#E6A23C"},
        {"1", "3", "(33.3%)", "#E6A23C"},
    };
    for (const Case& c : cases) {
        const QString html =
            ShowTask::html(showTaskAt(std::nullopt, c.finish, c.real), kShowTaskNow, kShowTaskAmount);
        EXPECT_TRUE(showTaskPlain(html).endsWith(QString::fromLatin1(c.percent))) << c.finish;
        EXPECT_TRUE(html.contains(QStringLiteral("color:%1;\">%2")
                                      .arg(QString::fromLatin1(c.color), QStringLiteral(" ") + c.percent)))
            << c.finish << " " << html.toStdString();
    }
}

TEST(ProcessNameWidgetTest, SubstituteRequiredAndPlainNames) {
    EXPECT_EQ(showTaskPlain(ProcessNameWidget::html(true, true, QStringLiteral("数控车"))).trimmed(),
              QStringLiteral("↳ 可替代"));
    const QString required = ProcessNameWidget::html(false, true, QStringLiteral("检验<A>"));
    EXPECT_EQ(showTaskPlain(required), QStringLiteral("* 检验<A>"));
    EXPECT_TRUE(required.contains(QStringLiteral("color:#F56C6C;font-weight:bold")));
    EXPECT_EQ(showTaskPlain(ProcessNameWidget::html(false, false, QStringLiteral("粗车"))),
              QStringLiteral("粗车"));
}
