#pragma once

#include "components/mobile/common/list/searches/vo_wrap.h"
#include "model/sys/basic_local_vo.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;

// What the record sheet offers and starts with.
struct SheetLocalVoConfig {
    // The record kind as the opener shows it ("工艺模板"); part of the filter's hint.
    QString title;
    // The local dictionary of BlocProvider's locals.
    QString ns;
    bool multiple = false;
    // The current picks (several) or pick (one).
    std::optional<QList<BasicLocalVoPtr>> values;
    BasicLocalVoPtr value;
    std::function<bool(const BasicLocalVoPtr&)> voTest;
    std::function<QString(const BasicLocalVoPtr&)> itemSubtitleBuilder;
    std::function<bool(const BasicLocalVoPtr&)> itemSubtitleHighlightedBuilder;
};

// Picks local master-data records in a bottom sheet: a name filter, the picks as chips,
// the enabled records built ten at a time, and reset / confirm. It answers through its
// route: a list (several), a VoWrap<BasicLocalVoPtr> (one); nothing when dismissed.
class SheetLocalVo : public QWidget {
    Q_OBJECT
public:
    explicit SheetLocalVo(SheetLocalVoConfig config, QWidget* parent = nullptr);

    // The records whose name holds the text as typed (case-sensitive); all for no text.
    static QList<BasicLocalVoPtr> filterByName(const QList<BasicLocalVoPtr>& records,
                                               const std::optional<QString>& text);

    int shownCount() const { return _shownCount; }
    const QList<BasicLocalVoPtr>& filteredValues() const { return _filteredValues; }
    const QList<BasicLocalVoPtr>& selectedList() const { return _selectedList; }
    QLineEdit* filterField() const { return _filterField; }
    QScrollArea* listArea() const { return _listArea; }
    // The names of the rows built, in order.
    QStringList rowNames() const;
    // Taps the row of the record with the id; false when no such row is built.
    bool tapRow(const QString& id);
    bool isSelected(const BasicLocalVoPtr& record) const;
    void removePick(const QString& id);
    // What the sheet answered (empty until it closed).
    const std::any& answer() const { return _answer; }

    void reset();
    void confirm();

private:
    void doFilter();
    void rebuildList();
    void rebuildPicks();
    void onScrolled(int value);
    void close(std::any result);

    SheetLocalVoConfig _config;
    int _shownCount = 10;
    std::optional<QList<BasicLocalVoPtr>> _allValues;
    QList<BasicLocalVoPtr> _filteredValues;
    QList<BasicLocalVoPtr> _selectedList;
    std::optional<QString> _filterText;
    std::any _answer;
    QLineEdit* _filterField;
    QWidget* _picks;
    QHBoxLayout* _picksLayout;
    QScrollArea* _listArea;
    QWidget* _list;
    QVBoxLayout* _listLayout;
};
