#include "components/mobile/common/list/filters/text_full_filter.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

TextFullFilter::TextFullFilter(QString label, QString key, QString hint, AppListScaffold& state,
                               std::optional<QString> initialText, QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _key(std::move(key)), _state(state) {
    setObjectName(QStringLiteral("textFullFilter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _field = new QLineEdit(initialText.value_or(QString()), this);
    _field->setObjectName(QStringLiteral("textFullFilterField"));
    _field->setPlaceholderText(hint);
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #D0D0D0; border-radius: 4px; padding: 6px 8px; }"));
    layout->addWidget(_field);
    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        SearchDataHolder& holder = *_state.searchDataHolder();
        if (text.isEmpty())
            holder.remove(_key);
        else
            holder.add(std::make_shared<ValueSearchVo>(_key, _label, text, true));
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _state.startSearch(); });
    // Whatever key is emitted, the field re-reads its own.
    connect(&state, &AppListScaffold::conditionKey, this, &TextFullFilter::reread);
}

void TextFullFilter::reread() {
    const SearchVoPtr record = (*_state.searchDataHolder())[_key];
    const QString value = record && record->value().isString() ? record->value().toString() : QString();
    if (value == _field->text())
        return;
    const QSignalBlocker quiet(_field);
    _field->setText(value);
}
