#pragma once

#include <QString>
#include <optional>

class BizTagVo;
class QLabel;
class QObject;
class QWidget;

// The first present of tagNo, cardNo, id; "未生成编号" when that one is empty.
QString tagDisplayNumber(const BizTagVo& tag);
// The display name of a record of a local dictionary ("item", "shelf", "managedArea"...);
// empty when it is unknown or no dictionaries are loaded.
QString tagScreenLocalName(const QObject* context, const QString& ns, const std::optional<QString>& id);
// "label：value" as the tag screens show a fact.
QWidget* tagSummaryField(const QString& label, QWidget* value, QWidget* parent);
QWidget* tagSummaryField(const QString& label, const QString& value, QWidget* parent,
                         bool highlighted = false);
