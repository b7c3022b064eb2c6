#pragma once

#include "model/biz/item_vo.h"
#include "pages/desktop/basic_local/item_variants.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QTableView;
class RoutePageRegistry;
class QTableWidget;
class QVBoxLayout;
class SaveButton;
class TextInput;
class VMSwitch;
class QLabel;

// What the product editor holds apart from its widgets: the product, the attribute rows, the
// variants flag and the generated and saved variants. Every change that can alter which
// combinations exist regenerates the variants, so a save never sends variants of values the
// attribute rows no longer hold.
class ItemEditor {
public:
    using ValueName = std::function<QString(const QString& valueId)>;
    explicit ItemEditor(ValueName valueName = {});

    ItemVo item;
    QList<ItemAttributeRow> rows{ItemAttributeRow{}};
    // The attributes of the last generation; none before the first and after switching off.
    std::optional<QStringList> selectedAttriIds;
    bool variantsOn = false;
    QList<ItemVariant> variants;
    QList<ItemVariant> saved;

    void setName(const QString& name);
    // The attribute of a row; its values and the variants stay as they are.
    void setRowAttribute(int row, const std::optional<QString>& attributeId);
    void setRowValues(int row, const std::optional<QStringList>& valueIds);
    void insertRowBelow(int row);
    // Removes a row and regenerates; refuses the last one with the text to show.
    std::optional<QString> removeRow(int row);
    void setVariantsOn(bool on);
    // Takes a detail load's body: "itemVo", "attriList" and "itemList" (each kept when absent).
    void applyLoaded(const JsonObject& body);
    bool showsVariantTable() const;
    // {"itemVo", "attriList" (the chosen attributes' rows with the flag, else null), "itemList"}.
    JsonObject saveBody() const;
    static QString savePath(bool editing);
    static QString loadPath(const QString& itemId);

    void regenerate();

private:
    ValueName _valueName;
};

// Paints the value chips of the variant table: grey names in light-bordered boxes.
class ItemVariantChipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The product editor: the form, the variants switch, the attribute rows and the variant
// table, "返回" and "提交". An edit reloads the product with its attributes and variants.
class AddItemPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Closes the page with its result (true after a save, nothing for "返回").
        std::function<void(const QVariant&)> close;
    };
    AddItemPage(std::optional<ItemVo> item, Options options, QWidget* parent = nullptr);

    // "/item/add" and "/item/edit" (the product as the route's extra value, a BasicLocalVoPtr);
    // the page pops its route with its result.
    static void registerRoute(RoutePageRegistry& screens);

    bool editing() const { return _editing; }
    bool loading() const { return _loading; }
    ItemEditor& editor() { return _editor; }
    QTableWidget* attributeTable() const { return _attributes; }
    QTableView* variantTable() const { return _variantView; }
    ItemVariantModel* variantModel() const { return _variantModel; }
    SaveButton* saveButton() const { return _save; }
    VMSwitch* variantSwitch() const { return _switch; }
    TextInput* nameInput() const { return _name; }

    // The editor's changes, as the controls make them.
    void setName(const QString& name);
    void setVariantsOn(bool on);
    void setRowAttribute(int row, const std::optional<QString>& attributeId);
    void setRowValues(int row, const std::optional<QStringList>& valueIds);
    void insertRowBelow(int row);
    void removeRow(int row);
    bool validate();

private:
    QCoro::Task<> load();
    void buildForm();
    void refreshAttributes();
    void refreshVariants();
    QString valueName(const QString& id) const;

    ItemEditor _editor;
    Options _options;
    bool _editing;
    bool _loading = false;
    QWidget* _formHost = nullptr;
    QVBoxLayout* _formRows = nullptr;
    TextInput* _name = nullptr;
    QLabel* _seriesError = nullptr;
    VMSwitch* _switch = nullptr;
    QWidget* _attributeBlock = nullptr;
    QTableWidget* _attributes = nullptr;
    QWidget* _variantBlock = nullptr;
    QTableView* _variantView = nullptr;
    ItemVariantModel* _variantModel = nullptr;
    SaveButton* _save = nullptr;
};
