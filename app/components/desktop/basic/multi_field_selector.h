#pragma once

#include "components/common/search_data/search_vo.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class SelectBox;
struct SelectBoxConfig;
struct SelectBoxItem;

struct MultiFieldSelectorConfig {
    QList<FieldOption> values;
    // The whole list of chosen options after each change.
    std::function<void(const QList<FieldOption>&)> onChanged;
    QList<FieldOption> options;
    QString placeholder;
    bool clearable = false;
    int maxTags = 2;
};

// Several fields of a list (columns, sum-by fields) picked from a fixed list of options,
// searched by every typed word.
class MultiFieldSelector : public QWidget {
    Q_OBJECT
public:
    MultiFieldSelector(MultiFieldSelectorConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit MultiFieldSelector(MultiFieldSelectorConfig config, QWidget* parent = nullptr);

    void setConfig(MultiFieldSelectorConfig config);
    SelectBox* selectBox() const { return _box; }
    const QList<FieldOption>& chosen() const { return _chosen; }
    // Taps the option of that key, as the list would.
    void toggle(const QString& key);
    void removeTag(const QString& key);
    // The rows shown for the text (the list's search step).
    QList<SelectBoxItem> search(const QString& text, const QList<SelectBoxItem>& items);

private:
    SelectBoxConfig boxConfig();
    void report();
    void rebuild();

    MultiFieldSelectorConfig _config;
    QList<FieldOption> _chosen;
    QString _lastText;
    QStringList _lastResult;  // keys
    QStringList _words;
    bool _showAllOnce = false;
    SelectBox* _box = nullptr;
};
