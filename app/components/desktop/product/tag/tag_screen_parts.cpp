#include "components/desktop/product/tag/tag_screen_parts.h"

#include "model/biz/biz_tag_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>

QString tagDisplayNumber(const BizTagVo& tag) {
    const std::optional<QString>& number = tag.tagNo ? tag.tagNo : (tag.cardNo ? tag.cardNo : tag.id);
    return number && !number->isEmpty() ? *number : QStringLiteral("未生成编号");
}

QString tagScreenLocalName(const QObject* context, const QString& ns, const std::optional<QString>& id) {
    if (!id || id->isEmpty())
        return QString();
    try {
        if (const LocalBLoC* local = BlocProvider::of(context).local(ns))
            return local->getVoName(id);
    } catch (const StateError&) {
    }
    return QString();
}

QWidget* tagSummaryField(const QString& label, QWidget* value, QWidget* parent) {
    auto* field = new QWidget(parent);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(label + QStringLiteral("："), field);
    caption->setStyleSheet(QStringLiteral("color: #6B7280;"));
    layout->addWidget(caption);
    value->setParent(field);
    layout->addWidget(value);
    return field;
}

QWidget* tagSummaryField(const QString& label, const QString& value, QWidget* parent, bool highlighted) {
    auto* text = new QLabel(value);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (highlighted)
        text->setStyleSheet(QStringLiteral("color: #3780F4; font-weight: bold;"));
    return tagSummaryField(label, text, parent);
}
