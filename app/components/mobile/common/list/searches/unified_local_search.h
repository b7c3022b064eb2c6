#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/mobile/common/list/searches/sheet_local_vo.h"
#include "components/mobile/common/search_display_style.h"
#include "model/sys/basic_local_vo.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

class AppListScaffold;
class QLabel;

// Shows the record sheet and gives its answer: none when dismissed; a list (several) or
// a VoWrap<BasicLocalVoPtr> (one) otherwise.
using OpenLocalSheet =
    std::function<QCoro::Task<std::optional<std::any>>(QWidget* context, SheetLocalVoConfig config)>;

struct UnifiedLocalSearchConfig {
    // The record kind ("工艺模板"): the label and the sheet's title.
    QString name;
    // With neither key the control is in value mode; with one, in search mode.
    std::optional<QString> searchKey;
    std::optional<QString> multiSearchKey;
    bool multiple = false;
    // The list page to write to; found above the control when null.
    AppListScaffold* currentState = nullptr;
    QString ns;
    OpenLocalSheet openSheet;
    SearchDisplayStyle style = SearchDisplayStyle::dropdown;
    // Value mode: the id of the pick (one) or the picks (several).
    std::optional<QString> value;
    std::optional<QList<BasicLocalVoPtr>> values;
    std::function<void(const BasicLocalVoPtr&)> onChanged;
    std::function<void(const QList<BasicLocalVoPtr>&)> onMultiChanged;
    // formCell: the error text for a field text, asked only when `isRequired`.
    std::function<QString(const QString&)> validator;
    std::optional<bool> isRequired;
    std::function<bool(const BasicLocalVoPtr&)> voTest;
    std::function<QString(const BasicLocalVoPtr&)> itemSubtitleBuilder;
    std::function<bool(const BasicLocalVoPtr&)> itemSubtitleHighlightedBuilder;
};

// Picks records of one local dictionary through the record sheet, shown as a compact
// label (search bars), a labelled row (filter drawer) or a validated field (forms). In
// value mode the owner holds the value; in search mode the value is the condition held
// by the list page under the control's key, and a pick rewrites it and reloads the list.
class UnifiedLocalSearch : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedLocalSearch(UnifiedLocalSearchConfig config, QWidget* parent = nullptr);

    struct Display {
        bool hasValue = false;
        QString shownText;
        QString fieldValue;
    };

    bool isSearchMode() const { return _config.searchKey || _config.multiSearchKey; }
    const UnifiedLocalSearchConfig& config() const { return _config; }
    // Search mode: the record or records of a held condition.
    BasicLocalVoPtr getValue(const SearchVoPtr& condition) const;
    std::optional<QList<BasicLocalVoPtr>> getValues(const SearchVoPtr& condition) const;
    // What the control shows now.
    Display display() const;
    // The dropdown's label, the row's value text or the field's text as shown.
    QString shownLabel() const;
    QString errorText() const;

    // The owner's new value (value mode).
    void setValue(std::optional<QString> value);
    void setValues(std::optional<QList<BasicLocalVoPtr>> values);
    // formCell: checks the field now; true without an error.
    bool validate();

    // Opens the sheet with the current picks; a dismissed sheet changes nothing.
    QCoro::Task<> tap();
    // Applies a sheet's answer (never a dismissal).
    virtual void onBottomSheetResult(const std::any& result);
    // Reads the value again and redraws.
    void refresh();

protected:
    // The list page written to; throws StateError outside one.
    AppListScaffold& scaffold();
    BasicLocalVoPtr lookup(const QString& id) const;
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void build();
    BasicLocalVoPtr currentRecord() const;
    std::optional<QList<BasicLocalVoPtr>> currentRecords() const;

    UnifiedLocalSearchConfig _config;
    QPointer<AppListScaffold> _bound;
    QLabel* _text = nullptr;
    QLabel* _error = nullptr;
    QWidget* _box = nullptr;
    SearchArrowIcon* _arrow = nullptr;
    QString _errorText;
};

// A list search over one local dictionary: the record sheet in a bottom sheet at 0.72 of
// the height, the pick written under "simple#…" (one) or "in#…" (several).
class BaseLocalSearch : public UnifiedLocalSearch {
    Q_OBJECT
public:
    BaseLocalSearch(AppListScaffold* currentState, bool multiple, QString multiSearchKey, QString name,
                    QString ns, QString searchKey, SearchDisplayStyle style, QWidget* parent = nullptr);

    // The record sheet in the app's bottom sheet.
    static OpenLocalSheet sheetOpener();

    void onBottomSheetResult(const std::any& result) override;
};
