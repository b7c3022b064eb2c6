#include "components/desktop/basic/batch/show_batch.h"

#include "dao/sys_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/num_utils.h"

QString show_batch::Line::plain() const {
    return code + stockType + amount;
}

show_batch::Line show_batch::line(const std::shared_ptr<MatBatchVo>& batch, const Decimal& amount, bool taken,
                                  const std::optional<QString>& unitId,
                                  const std::optional<qint64>& stockType) {
    Line out;
    out.code =
        QStringLiteral("#") + (batch ? batch->code : QStringLiteral("默认批次")) + QStringLiteral("  ");
    if (stockType) {
        BlocProvider& provider = BlocProvider::of();
        const QString type = QStringLiteral("biz_stock_type");
        SysDao::dictionaryCheck(provider, type);
        out.stockType = QStringLiteral("(") +
                        provider.dictionaryBLoC().getDicText(type, QString::number(*stockType)) +
                        QStringLiteral(") ");
    }
    const std::optional<QString> unit = unitId ? unitId : (batch ? batch->unitId : std::nullopt);
    QString amountText;
    if (!unit) {
        amountText = NumUtils::DecimalToString(amount, 1);
    } else {
        try {
            amountText = BlocProvider::of().unitBloc().amountToStringByUnit(amount, unit);
        } catch (const StateError&) {
            amountText = QStringLiteral("未知");
        }
    }
    out.amount = (taken ? QStringLiteral("已领") : QStringLiteral("剩")) + QStringLiteral(" ") + amountText;
    if (taken || amount > Decimal(0))
        out.amountColor = QColor::fromRgba(0xFF2EB49B);
    else if (amount < Decimal(0))
        out.amountColor = QColor::fromRgba(0xFFE84D37);
    else
        out.amountColor = QColor::fromRgba(0xFF969CA6);
    return out;
}

show_batch::Line show_batch::line(const StandardBatchVo& entry, bool taken,
                                  const std::optional<QString>& unitId, bool showStockType) {
    return line(entry.matBatchVo, entry.amount, taken, unitId,
                showStockType ? std::optional<qint64>(entry.stockType) : std::nullopt);
}

ShowBatch::ShowBatch(const StandardBatchVo& entry, bool taken, const std::optional<QString>& unitId,
                     bool showStockType, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("showBatch"));
    build(entry.matBatchVo, entry.amount, taken, unitId,
          showStockType ? std::optional<qint64>(entry.stockType) : std::nullopt);
    if (showStockType) {
        // The stock type's name fills in when its dictionary arrives.
        connect(&BlocProvider::of(parent).dictionaryBLoC(), &DictionaryBLoC::changed, this,
                [this, batch = entry.matBatchVo, amount = entry.amount, taken, unitId,
                 type = entry.stockType](const QString& dictionary) {
                    if (dictionary == u"biz_stock_type")
                        build(batch, amount, taken, unitId, type);
                });
    }
}

void ShowBatch::build(const std::shared_ptr<MatBatchVo>& batch, const Decimal& amount, bool taken,
                      const std::optional<QString>& unitId, const std::optional<qint64>& stockType) {
    const show_batch::Line l = show_batch::line(batch, amount, taken, unitId, stockType);
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<span style=\"font-weight:500; font-size:14px; color:#333333\">%1</span>")
                .arg(l.code.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"))) +
            (l.stockType.isEmpty() ? QString() : l.stockType.toHtmlEscaped()) +
            QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(l.amountColor.name(), l.amount.toHtmlEscaped()));
    setToolTip(l.plain());
}
