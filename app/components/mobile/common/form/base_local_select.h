#pragma once

#include "components/desktop/common/form_label.h"
#include "components/mobile/common/list/searches/unified_local_search.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct BaseLocalSelectOptions {
    // Without a value the field never shows an error and its label no required mark.
    std::optional<bool> isRequired;
    std::function<QString(const BasicLocalVoPtr&)> itemSubtitleBuilder;
    std::function<bool(const BasicLocalVoPtr&)> itemSubtitleHighlightedBuilder;
    bool multiple = false;
    std::function<void(const BasicLocalVoPtr&)> onChanged;
    std::function<void(const QList<BasicLocalVoPtr>&)> onMultiChanged;
    // The id of the pick (one) or the picks (several), held by the owner.
    std::optional<QString> value;
    std::optional<QList<BasicLocalVoPtr>> values;
    std::function<bool(const BasicLocalVoPtr&)> voTest;
};

// A mobile form cell that picks records of one local dictionary (shelves, employees,
// partners…) through the record sheet and hands the pick back to the owner.
class BaseLocalSelect : public UnifiedLocalSearch, public HasValidatorAware {
    Q_OBJECT
public:
    // `name` is the record kind ("库位"), `ns` its local dictionary ("shelf").
    BaseLocalSelect(QString name, QString ns, BaseLocalSelectOptions options = {}, QWidget* parent = nullptr);

    bool hasValidator() const override { return config().isRequired.value_or(false); }

    // The field's rule: an empty text asks for a pick.
    static QString requiredError(const QString& text);
};
