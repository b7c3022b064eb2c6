#pragma once

#include "model/sys/dictionary_vo.h"
#include "model/sys/prop_define_vo.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AbstractCustomizeVo;
class LocalBLoC;
class LocalUnitBloc;
class QWidget;
class ValueNotifierBase;

// The types of custom properties, by their names in the definitions.
enum class PropType { number, decimal, weight, text, localVo, dictionary };

namespace PropTypes {
QString name(PropType type);
// The type of that name (case matters); none for any other text.
std::optional<PropType> byName(const QString& name);
}  // namespace PropTypes

// What the property views and inputs read of the app: the local dictionaries, the unit
// dictionary and the server dictionaries. The weight and dictionary inputs read the app-wide
// state holder above their parent themselves.
struct CustomizePropContext {
    std::function<LocalBLoC*(const QString& ns)> local;
    LocalUnitBloc* units = nullptr;
    std::function<std::optional<DictionaryEntries>(const QString& type)> dictionary;
    bool desktop = true;

    // The app-wide state holder's.
    static CustomizePropContext app();
};

using CustomizeRecord = std::shared_ptr<AbstractCustomizeVo>;

// Turns one property type into a read-only view and an input; inputs write every change into
// the record at once. A definition that lacks what its type needs shows empty.
class BasicPropBuilder {
public:
    virtual ~BasicPropBuilder() = default;

    // The text a list cell shows.
    virtual QString viewText(const PropDefineVo& definition, const AbstractCustomizeVo& record,
                             const CustomizePropContext& context) const = 0;
    // The list cell: the text in a label, or the shared value display of the type.
    virtual QWidget* toView(const PropDefineVo& definition, const AbstractCustomizeVo& record,
                            const CustomizePropContext& context, QWidget* parent) const;
    virtual QWidget* toFormWidget(const PropDefineVo& definition, const CustomizeRecord& record,
                                  const CustomizePropContext& context, QWidget* parent) const = 0;
    // As toFormWidget; with an item notifier and a key copied from the item, the input is
    // rebuilt from the record whenever the chosen item changes.
    QWidget* toForm(const PropDefineVo& definition, const CustomizeRecord& record,
                    ValueNotifierBase* itemNotifier, const CustomizePropContext& context,
                    QWidget* parent) const;
    // Copies the item's values named by valueProp and secValueProp into the order.
    void notifyValue(const PropDefineVo& definition, AbstractCustomizeVo& order,
                     const JsonObject& item) const;
};

class CustomizePropFactory {
public:
    static const BasicPropBuilder& getBuilder(PropType type);
    // The builder of the definition's type; null for an unknown type.
    static const BasicPropBuilder* builderOf(const PropDefineVo& definition);
};

// A column of a server-paged list for a property.
struct PropListColumn {
    QString title;
    std::optional<double> fixedWidth;
    QString size = QStringLiteral("medium");
    bool numeric = false;
};

// A column of a form table for a property.
struct PropFormTableColumn {
    QString title;
    double width = 150;
};

// Builds one form row from two properties (the second may be absent) and their inputs.
using PropFormRowBuilder =
    std::function<QWidget*(const PropDefineVo& first, QWidget* firstInput, const PropDefineVo* second,
                           QWidget* secondInput, QWidget* parent)>;

class CustomizePropUtils {
public:
    static QList<PropListColumn> getDataColumns(const std::vector<PropDefineVo>& definitions);
    static QList<QWidget*> getDataCells(const std::vector<PropDefineVo>& definitions,
                                        const AbstractCustomizeVo& record,
                                        const CustomizePropContext& context, QWidget* parent);
    // Two properties a row; callers pass the definitions with `form` set.
    static QList<QWidget*> getFormLabelRows(const std::vector<PropDefineVo>& definitions,
                                            const CustomizeRecord& record,
                                            const CustomizePropContext& context, QWidget* parent,
                                            PropFormRowBuilder builder = {});
    static QList<PropFormTableColumn> getFormTableColumns(const std::vector<PropDefineVo>& definitions);
    static QList<QWidget*> getFormTableContent(const std::vector<PropDefineVo>& definitions,
                                               const CustomizeRecord& order, ValueNotifierBase* itemNotifier,
                                               const CustomizePropContext& context, QWidget* parent);
    static void notifyPropsValue(const std::vector<PropDefineVo>& definitions, AbstractCustomizeVo& order,
                                 const JsonObject& item);
    // The item's value of a key: top level first (even null), then inside "customizeProps".
    static std::optional<JsonValue> itemValue(const JsonObject& item, const QString& key);
};
