#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/mobile/common/list/searches/vo_wrap.h"
#include "model/sys/basic_local_vo.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppListScaffold;
class AppPreferences;
class AppTimer;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QVBoxLayout;

// A stretch [start, end) of an item name to highlight.
struct Section {
    int start = 0;
    int end = 0;
    QString toString() const;
    bool operator==(const Section&) const = default;
};

// One search of the item picker's history: an item (with its id) or a free text.
struct HistoryObj {
    QString text;
    std::optional<QString> itemId;
    bool operator==(const HistoryObj&) const = default;
};

// The item picker's history in the preferences ("select_item_historyts"): at most three
// entries, oldest first, each {"text":…,"itemId":…}.
class ItemSearchHistory {
public:
    static QString key();
    // Entries that are not such objects are skipped.
    static QList<HistoryObj> load(const AppPreferences* preferences);
    // Moves an equal entry to the end, drops the oldest beyond three, writes the list.
    static void record(QList<HistoryObj>& historys, const QString& text, const std::optional<QString>& itemId,
                       AppPreferences* preferences);
    static QString encode(const HistoryObj& entry);
};

// The full page that finds an item: the items whose names hold every typed word (the
// words highlighted), a row to search by the text itself, and the last searches.
class SelectItemRe : public QWidget {
    Q_OBJECT
public:
    using ThumbnailFactory = std::function<QWidget*(const QString& url, const QString& title, int size)>;

    SelectItemRe(QString text, std::function<void(const VoWrap<BasicLocalVoPtr>&)> onSelect,
                 std::function<void(const QString&)> onSearchText, AppClock& clock,
                 QWidget* parent = nullptr);
    ~SelectItemRe() override;

    // The words of a text: split at spaces, empty parts dropped; none for an empty text.
    static std::optional<QStringList> keywordsOf(const QString& text);
    // Whether a name holds every keyword, trimmed, ignoring case.
    static bool matches(const QString& name, const QStringList& keywords);
    // The stretches of the name to highlight: every occurrence of every keyword, merged.
    static QList<Section> highlightSections(const QString& name, const QStringList& keywords);
    // The item thumbnail; a grey initial unless the photo thumbnail is plugged in.
    void setThumbnailFactory(ThumbnailFactory factory);

    void doFilter();
    void close();
    void setMaxLen(int maxLen);
    void expandMore();

    QLineEdit* field() const { return _field; }
    int maxLen() const { return _maxLen; }
    const QList<BasicLocalVoPtr>& matchedItems() const { return _matchedItems; }
    const QList<HistoryObj>& historys() const { return _historys; }
    // The rich text of the shown item rows, in order.
    QStringList rowTexts() const;
    QString expandText() const;
    bool tapItem(const QString& id);
    void tapFreeText();
    bool tapHistory(int indexNewestFirst);
    void clearHistory();
    QPushButton* cancelButton() const { return _cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void record(const QString& text, const std::optional<QString>& itemId);

    std::function<void(const VoWrap<BasicLocalVoPtr>&)> _onSelect;
    std::function<void(const QString&)> _onSearchText;
    AppClock& _clock;
    ThumbnailFactory _thumbnail;
    int _maxLen = 3;
    std::unique_ptr<AppTimer> _debounce;
    std::optional<QString> _lastFilterText;
    std::optional<QStringList> _keywords;
    std::optional<QList<BasicLocalVoPtr>> _allItems;
    QList<BasicLocalVoPtr> _matchedItems;
    QList<HistoryObj> _historys;
    QLineEdit* _field;
    QToolButton* _clear;
    QPushButton* _cancel;
    QWidget* _body;
    QVBoxLayout* _bodyLayout;
};

// The item search of a list's search bar: a read-only field with the picked item or the
// typed text, a clear button and "刷新"; a tap opens the item picker page.
class ItemSearchRe : public QWidget {
    Q_OBJECT
public:
    ItemSearchRe(QString itemSearchKey, QString textSearchKey, QString name,
                 AppListScaffold& appListScaffoldState, AppClock& clock, QWidget* parent = nullptr);

    // The item of a held condition: the record it keeps, else a lookup of its id ("$$"
    // ids without the prefix), else a placeholder with the stored id.
    BasicLocalVoPtr getValue(const SearchVoPtr& condition) const;

    QLineEdit* field() const { return _controller; }
    QToolButton* clearButton() const { return _clear; }
    QPushButton* refreshButton() const { return _refresh; }
    const BasicLocalVoPtr& picked() const { return _picked; }
    SelectItemRe* openPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void doSearch();
    void updateClear();

    QString _itemSearchKey;
    QString _textSearchKey;
    QString _name;
    AppListScaffold& _appListScaffoldState;
    AppClock& _clock;
    QLineEdit* _controller;
    QToolButton* _clear;
    QPushButton* _refresh;
    BasicLocalVoPtr _picked;
    QPointer<SelectItemRe> _page;
};
