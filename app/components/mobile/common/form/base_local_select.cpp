#include "components/mobile/common/form/base_local_select.h"

#include "components/mobile/common/search_display_style.h"

#include <utility>

namespace {
UnifiedLocalSearchConfig baseLocalSelectConfig(QString name, QString ns, BaseLocalSelectOptions options) {
    UnifiedLocalSearchConfig c;
    c.name = std::move(name);
    c.ns = std::move(ns);
    c.multiple = options.multiple;
    c.value = std::move(options.value);
    c.values = std::move(options.values);
    c.onChanged = std::move(options.onChanged);
    c.onMultiChanged = std::move(options.onMultiChanged);
    c.isRequired = options.isRequired;
    c.voTest = std::move(options.voTest);
    c.itemSubtitleBuilder = std::move(options.itemSubtitleBuilder);
    c.itemSubtitleHighlightedBuilder = std::move(options.itemSubtitleHighlightedBuilder);
    // No search key: the owner holds the value.
    c.style = SearchDisplayStyle::formCell;
    c.validator = &BaseLocalSelect::requiredError;
    c.openSheet = BaseLocalSearch::sheetOpener();
    return c;
}
}  // namespace

BaseLocalSelect::BaseLocalSelect(QString name, QString ns, BaseLocalSelectOptions options, QWidget* parent)
    : UnifiedLocalSearch(baseLocalSelectConfig(std::move(name), std::move(ns), std::move(options)), parent) {
    setObjectName(QStringLiteral("baseLocalSelect"));
}

QString BaseLocalSelect::requiredError(const QString& text) {
    return text.isEmpty() ? QStringLiteral("请选择") : QString();
}
