#pragma once

#include "model/sys/basic_local_vo.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class LocalBLoC;
class QPushButton;
class SelectBox;
struct SelectBoxConfig;
struct SelectBoxItem;

Q_DECLARE_METATYPE(BasicLocalVoPtr)

// What the owner hands a local dictionary picker; a rebuild hands over a new one.
struct SelectLocalConfig {
    LocalBLoC* localBLoC = nullptr;
    // Single choice: the chosen record's id, or the record itself (which wins).
    std::optional<QString> value;
    BasicLocalVoPtr valueVo;
    std::function<void(const BasicLocalVoPtr&)> onChanged;
    // Multiple choice: the chosen ids, in order.
    std::optional<QStringList> values;
    std::function<void(const QList<BasicLocalVoPtr>&)> onMultiChanged;
    bool notifyInitial = false;
    std::function<bool(const BasicLocalVo&)> voTest;
    // Listed instead of the dictionary's enabled records.
    std::optional<QList<BasicLocalVoPtr>> items;
    // A row's view; none (or a null result) shows the display name.
    std::function<QWidget*(QWidget* parent, const BasicLocalVoPtr&)> itemBuilder;
    QString placeholder;
    std::function<QWidget*(QWidget* parent)> prefix;
    bool isRequired = false;
    bool enabled = true;
    bool clearable = true;
    int maxTags = 2;
    std::function<QCoro::Task<BasicLocalVoPtr>(QString typed)> onCreate;
    std::function<QCoro::Task<BasicLocalVoPtr>(BasicLocalVoPtr chosen)> onEdit;
    std::function<void()> onMore;
    // Free-text mode: the text shown while nothing is chosen, and each submitted text.
    std::optional<QString> text;
    std::function<void(const QString&)> onTextSubmit;
    bool showSubmitButton = false;
};

namespace select_local {

// The listed records whose display name holds every blank-separated word of the trimmed
// text, ignoring case, in their order; all of them for a blank text.
QList<BasicLocalVoPtr> filterByWords(const QString& text, const QList<BasicLocalVoPtr>& records);

// "创建 "/"修改" rows: whether each is offered for the field text and the chosen record.
struct ActionRows {
    bool create = false;
    bool edit = false;
};
ActionRows actionRows(bool canCreate, bool canEdit, const QString& text, const BasicLocalVoPtr& chosen,
                      bool multiple);

}  // namespace select_local

// The desktop picker of master-data records from one local dictionary: a searchable
// drop-down in single or multiple choice (fixed when made), with optional rows that
// create, edit or browse records. It reports records (none when cleared), never ids.
class SelectLocal : public QWidget {
    Q_OBJECT
public:
    explicit SelectLocal(SelectLocalConfig config, QWidget* parent = nullptr);
    SelectLocal(SelectLocalConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~SelectLocal() override;

    // A rebuild by the owner.
    void setConfig(SelectLocalConfig config);
    const SelectLocalConfig& config() const { return _config; }

    bool multiple() const { return _multiple; }
    BasicLocalVoPtr selected() const { return _selected; }
    const QList<BasicLocalVoPtr>& selectedList() const { return _selectedList; }
    SelectBox* selectBox() const { return _box; }
    QString text() const;
    QPushButton* submitButton() const { return _submit; }

private:
    void init();
    SelectBoxConfig boxConfig();
    QList<SelectBoxItem> initItems() const;
    QList<SelectBoxItem> sortItems(const QString& text, const QList<SelectBoxItem>& items);
    QList<SelectBoxItem> controlItems();
    QList<BasicLocalVoPtr> listedRecords() const;
    BasicLocalVoPtr resolveSingle() const;
    QList<BasicLocalVoPtr> resolveMultiple() const;
    bool isLimited(const BasicLocalVo& record) const;
    void onPicked(const SelectBoxItem& item);
    void onTagRemoved(const QVariant& value);
    void onClear();
    void onListVisibility(bool open);
    void onTextChanged(const QString& text);
    void tryTextSubmit(const QString& text);
    void setFieldText(const QString& text);
    void rebuildBox();
    // The check that an action's result may still be taken.
    std::function<bool()> captureSelectionRequest();

    SelectLocalConfig _config;
    AppClock& _clock;
    bool _multiple = false;
    BasicLocalVoPtr _selected;
    QList<BasicLocalVoPtr> _selectedList;
    // The box builds and sorts the rows of a list as it opens it, before telling us.
    bool _justOpened = true;
    QString _lastText;
    QString _lastSubmitted;
    bool _hasSubmitted = false;
    SelectBox* _box = nullptr;
    QPushButton* _submit = nullptr;
    QWidget* _prefixHost = nullptr;
};

// Builds its view from one record of a local dictionary and builds it again whenever that
// record changes; asks history for a record the dictionary lacks.
class LocalVoBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent, const BasicLocalVoPtr& record)>;
    LocalVoBuilder(std::optional<QString> id, QString ns, Builder builder, QWidget* parent = nullptr);

    void setId(std::optional<QString> id);
    QWidget* content() const { return _content.data(); }

private:
    void rebuild();

    std::optional<QString> _id;
    QString _ns;
    Builder _builder;
    QPointer<QWidget> _content;
};
