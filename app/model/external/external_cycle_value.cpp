#include "model/external/external_cycle_value.h"

#include "utils/app_clock.h"
#include "utils/errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Seconds of a wall-clock reading since 1970-01-01 00:00:00, fractions dropped.
qint64 externalCycleWallSeconds(const IsoDateTime& value) {
    const qint64 micros = value.wallMicroseconds();
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

IsoDateTime externalCycleFromSeconds(qint64 seconds, bool utc) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return IsoDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                       t.time().second(), 0, 0, utc);
}

std::optional<mpz_class> externalCycleInteger(const QString& text) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return mpz_class(text.toStdString());
}

}  // namespace

namespace ExternalCycleValue {

mpz_class maxSeconds() {
    return mpz_class("9223372036854775807");
}

std::optional<QString> seconds(const QString& text, const QString& unit, bool required) {
    if (text.isEmpty()) {
        if (!required)
            return std::nullopt;
        throw FormatException(QStringLiteral("请填写预计周期；未知不能按0保存"));
    }
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    if (!decimal.match(text).hasMatch())
        throw FormatException(QStringLiteral("请输入非负十进制周期"));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype fraction = point < 0 ? 0 : text.size() - point - 1;
    const mpz_class n(QString(text).remove(QLatin1Char('.')).toStdString());
    const long factor = unit == u"天" ? 86400 : (unit == u"小时" || unit == u"时") ? 3600 : 1;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(fraction));
    const mpz_class total = n * factor;
    if (total % scale != 0)
        throw FormatException(QStringLiteral("周期须精确到整秒，请调整输入"));
    const mpz_class result = total / scale;
    if (result > maxSeconds())
        throw FormatException(QStringLiteral("周期超出允许范围，请调整输入"));
    return QString::fromStdString(result.get_str());
}

QString display(const std::optional<QString>& seconds) {
    const std::optional<mpz_class> value = seconds ? externalCycleInteger(*seconds) : std::nullopt;
    if (!value)
        return QStringLiteral("未知");
    if (*value == 0)
        return QStringLiteral("0秒");
    if (*value % 86400 == 0)
        return QString::fromStdString(mpz_class(*value / 86400).get_str()) + QStringLiteral("天");
    if (*value % 3600 == 0)
        return QString::fromStdString(mpz_class(*value / 3600).get_str()) + QStringLiteral("小时");
    return *seconds + QStringLiteral("秒");
}

IsoDateTime wall(const IsoDateTime& value) {
    return externalCycleFromSeconds(externalCycleWallSeconds(value), true);
}

std::optional<IsoDateTime> expected(const std::optional<IsoDateTime>& start,
                                    const std::optional<QString>& seconds) {
    if (!start || !seconds)
        return std::nullopt;
    const std::optional<mpz_class> cycle = externalCycleInteger(*seconds);
    if (!cycle)
        throw FormatException(QStringLiteral("周期无效"));
    const qint64 from = externalCycleWallSeconds(*start);
    const qint64 last = externalCycleWallSeconds(IsoDateTime(9999, 12, 31, 23, 59, 59));
    if (start->year() < 1000 || *cycle > mpz_class(std::to_string(last - from)))
        throw FormatException(QStringLiteral("预计返回超出允许日期范围，请调整周期或起点"));
    return externalCycleFromSeconds(from + cycle->get_si(), false);
}

QString dateMinute(const std::optional<IsoDateTime>& value) {
    return value ? value->toString().left(16).replace(QLatin1Char('T'), QLatin1Char(' '))
                 : QStringLiteral("未知");
}

QString date(const std::optional<IsoDateTime>& value) {
    return value ? value->toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '))
                 : QStringLiteral("未知");
}

IsoDateTime beijingNow(const AppClock& clock) {
    const qint64 utcSeconds = clock.now().toSecsSinceEpoch();
    return externalCycleFromSeconds(utcSeconds + 8 * 3600, false);
}

}  // namespace ExternalCycleValue
