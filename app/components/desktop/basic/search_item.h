#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class AppClock;
class SearchDataHolder;
class SelectLocal;

struct SearchItemConfig {
    // The condition of a chosen product, and of typed text.
    QString idKey;
    QString textKey;
    SearchDataHolder* searchDataHolder = nullptr;
    // A condition changed: the page reloads.
    std::function<void()> onSearch;
    QString placeholder;
    bool textSearch = false;
    bool showSubmitButton = false;
};

// The product field of a list page's search area: a chosen product or typed text becomes
// the page's condition, each replacing the other. A partner account is offered no
// products and searches by text.
class SearchItem : public QWidget {
    Q_OBJECT
public:
    SearchItem(SearchItemConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit SearchItem(SearchItemConfig config, QWidget* parent = nullptr);

    SelectLocal* picker() const { return _picker; }
    // Hands the text over as the submit would.
    void submitText(const QString& text);

private:
    SearchItemConfig _config;
    QPointer<SearchDataHolder> _holder;
    AppClock& _clock;
    // Of the last accepted text search, in milliseconds; 0 when none.
    qint64 _lastTextSearchMs = 0;
    SelectLocal* _picker = nullptr;
};
