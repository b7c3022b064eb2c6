#include "pages/desktop/basic_local/add_item_page.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/select_unit_config.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/common_dao.h"
#include "model/basic/local/attri_vo.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

ItemVariant addItemPageVariant(const ItemVo& vo) {
    ItemVariant v;
    v.id = vo.id;
    v.name = vo.name.value_or(QString());
    v.attriValIds = vo.attriValIds.value_or(QStringList());
    v.sts = vo.sts.value_or(QStringLiteral("Y"));
    v.userModified = vo.userModified;
    return v;
}

JsonValue addItemPageVariantJson(const ItemVariant& v) {
    ItemVo vo;
    vo.id = v.id;
    vo.name = v.name;
    vo.sts = v.sts;
    vo.attriValIds = v.attriValIds;
    vo.userModified = v.userModified;
    return vo.toJson();
}

}  // namespace

// ---- ItemEditor ---------------------------------------------------------------------------

ItemEditor::ItemEditor(ValueName valueName) : _valueName(std::move(valueName)) {}

void ItemEditor::regenerate() {
    const QString name = item.name.value_or(QString());
    if (name.isEmpty())
        return;
    variants = item_variants::generate(name, rows, _valueName);
    selectedAttriIds = item_variants::selectedAttributeIds(rows);
    if (!saved.isEmpty())
        item_variants::compareSaved(variants, saved, !selectedAttriIds->isEmpty(), item.id, name);
}

void ItemEditor::setName(const QString& name) {
    item.name = name;
    regenerate();
}

void ItemEditor::setRowAttribute(int row, const std::optional<QString>& attributeId) {
    if (row >= 0 && row < rows.size())
        rows[row].id = attributeId;
}

void ItemEditor::setRowValues(int row, const std::optional<QStringList>& valueIds) {
    if (row < 0 || row >= rows.size())
        return;
    rows[row].attriValIds = valueIds;
    regenerate();
}

void ItemEditor::insertRowBelow(int row) {
    rows.insert(std::clamp(row + 1, 0, int(rows.size())), ItemAttributeRow{});
}

std::optional<QString> ItemEditor::removeRow(int row) {
    if (rows.size() <= 1)
        return QStringLiteral("请勿删除最后一行");
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    rows.removeAt(row);
    // The removed row's values must leave the variants too, or the save would send
    // combinations of an attribute it no longer lists.
    regenerate();
    return std::nullopt;
}

void ItemEditor::setVariantsOn(bool on) {
    variantsOn = on;
    if (on)
        return;
    rows = {ItemAttributeRow{}};
    selectedAttriIds.reset();
    regenerate();
}

void ItemEditor::applyLoaded(const JsonObject& body) {
    if (body.contains(u"itemVo"))
        item = ItemVo::fromJson(body.value(u"itemVo"));
    if (body.contains(u"attriList") && body.value(u"attriList").isArray()) {
        rows.clear();
        for (const JsonValue& v : body.value(u"attriList").toArray()) {
            const AttriVo attri = AttriVo::fromJson(v);
            ItemAttributeRow row{attri.id, std::nullopt};
            if (attri.attriValIds)
                row.attriValIds = QStringList(attri.attriValIds->begin(), attri.attriValIds->end());
            rows.append(row);
        }
        variantsOn = !rows.isEmpty();
        if (rows.isEmpty())
            rows.append(ItemAttributeRow{});
    }
    if (body.contains(u"itemList") && body.value(u"itemList").isArray()) {
        saved.clear();
        for (const JsonValue& v : body.value(u"itemList").toArray())
            saved.append(addItemPageVariant(ItemVo::fromJson(v)));
    }
    regenerate();
}

bool ItemEditor::showsVariantTable() const {
    return variantsOn && !variants.isEmpty() && selectedAttriIds && !selectedAttriIds->isEmpty();
}

JsonObject ItemEditor::saveBody() const {
    JsonObject body;
    body.insert(QStringLiteral("itemVo"), item.toJson());
    if (variantsOn) {
        JsonArray list;
        for (const ItemAttributeRow& row : rows) {
            if (!row.id)
                continue;
            AttriVo attri;
            attri.id = row.id;
            if (row.attriValIds)
                attri.attriValIds = std::vector<QString>(row.attriValIds->begin(), row.attriValIds->end());
            list.append(attri.toJson());
        }
        body.insert(QStringLiteral("attriList"), JsonValue(list));
    } else {
        body.insert(QStringLiteral("attriList"), JsonValue(nullptr));
    }
    JsonArray items;
    for (const ItemVariant& v : variants)
        items.append(addItemPageVariantJson(v));
    body.insert(QStringLiteral("itemList"), JsonValue(items));
    return body;
}

QString ItemEditor::savePath(bool editing) {
    return editing ? QStringLiteral("basic/item/w/update.do") : QStringLiteral("basic/item/w/insert.do");
}

QString ItemEditor::loadPath(const QString& itemId) {
    return QStringLiteral("basic/item/r/load_detail.ajax?itemId=") +
           QString::fromUtf8(QUrl::toPercentEncoding(itemId));
}

// ---- ItemVariantChipDelegate --------------------------------------------------------------

void ItemVariantChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const QVariant chips = index.data(ItemVariantModel::chipsRole);
    if (!chips.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(option.font);
    const int height = 26;
    int x = option.rect.left() + 6;
    const int y = option.rect.center().y() - height / 2;
    for (const QString& name : chips.toStringList()) {
        const int width = metrics.horizontalAdvance(name) + 8;
        if (x + width > option.rect.right())
            break;
        const QRectF box(x + 0.5, y + 0.5, width, height);
        painter->setPen(QColor(0xD1, 0xD5, 0xDB));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 4, 4);
        painter->setPen(QColor(0x6B, 0x72, 0x80));
        painter->drawText(box, Qt::AlignCenter, name);
        x += width + 6;
    }
    painter->restore();
}

QSize ItemVariantChipDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 38));
    return size;
}

// ---- AddItemPage --------------------------------------------------------------------------

AddItemPage::AddItemPage(std::optional<ItemVo> item, Options options, QWidget* parent)
    : QWidget(parent)
    , _editor([this](const QString& id) { return valueName(id); })
    , _options(std::move(options))
    , _editing(item.has_value()) {
    setObjectName(QStringLiteral("addItemPage"));
    setStyleSheet(QStringLiteral("#addItemPage { background: #F3F4F6; }"));
    if (item) {
        _editor.item = *item;
    } else if (const auto unit = BlocProvider::of(this).unitBloc().defaultVo()) {
        _editor.item.unitId = unit->id;
    }

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* canvas = new QWidget(scroll);
    scroll->setWidget(canvas);
    auto* centre = new QHBoxLayout(canvas);
    auto* panel = new QWidget(canvas);
    panel->setObjectName(QStringLiteral("addItemPanel"));
    panel->setStyleSheet(QStringLiteral("#addItemPanel { background: white; border-radius: 8px; }"));
    panel->setMaximumWidth(1133);
    centre->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(QStringLiteral("产品信息"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    column->addWidget(title);
    _formHost = new QWidget(panel);
    _formRows = new QVBoxLayout(_formHost);
    _formRows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_formHost);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = new QPushButton(QStringLiteral("返回"), panel);
    back->setFixedWidth(120);
    connect(back, &QPushButton::clicked, this, [this] {
        if (_options.close)
            _options.close(QVariant());
    });
    buttons->addWidget(back);
    SaveButton::Config save;
    save.validate = [this] { return validate(); };
    save.getData = [this] { return JsonValue(_editor.saveBody()); };
    save.url = ItemEditor::savePath(_editing);
    save.close = [this](const QVariant& result) {
        if (_options.close)
            _options.close(result);
    };
    _save = new SaveButton(save, panel);
    _save->setFixedWidth(120);
    buttons->addWidget(_save);
    buttons->addStretch();
    column->addLayout(buttons);

    buildForm();
    if (_editing && _editor.item.id)
        startDetached(load());
}

QString AddItemPage::valueName(const QString& id) const {
    LocalBLoC* values = BlocProvider::of(this).local(QStringLiteral("attriVal"));
    return values ? values->getVoName(id) : QString();
}

QCoro::Task<> AddItemPage::load() {
    QPointer<AddItemPage> self(this);
    _loading = true;
    const std::optional<JsonObject> body = co_await CommonDao::load(ItemEditor::loadPath(*_editor.item.id));
    if (!self)
        co_return;
    _loading = false;
    if (!body)
        co_return;
    _editor.applyLoaded(*body);
    buildForm();
}

void AddItemPage::buildForm() {
    while (QLayoutItem* old = _formRows->takeAt(0)) {
        if (old->widget())
            old->widget()->deleteLater();
        delete old;
    }
    QWidget* form = _formHost;
    const auto labelled = [form](const QString& label, bool required, QWidget* input) {
        auto* cell = new QWidget(form);
        auto* row = new QVBoxLayout(cell);
        row->setContentsMargins(0, 4, 0, 4);
        auto* head =
            new QLabel((required ? QStringLiteral("<span style='color:#EF4444'>*</span> ") : QString()) +
                           label.toHtmlEscaped(),
                       cell);
        row->addWidget(head);
        row->addWidget(input);
        return cell;
    };
    const auto pair = [form](QWidget* left, QWidget* right) {
        auto* line = new QWidget(form);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(left, 1, Qt::AlignTop);
        if (right)
            row->addWidget(right, 1, Qt::AlignTop);
        else
            row->addStretch(1);
        return line;
    };

    TextInputConfig name;
    name.value = _editor.item.name.value_or(QString());
    name.isRequired = true;
    name.onChanged = [this](const QString& text) { setName(text); };
    _name = new TextInput(name, form);
    _name->setObjectName(QStringLiteral("itemName"));
    _formRows->addWidget(pair(labelled(QStringLiteral("产品名称"), true, _name), nullptr));

    SelectMasterDataConfig series;
    series.value = _editor.item.typeId;
    series.isRequired = true;
    series.onChanged = [this](const BasicLocalVoPtr& record) {
        _editor.item.typeId = record ? record->id : std::nullopt;
        if (record)
            _seriesError->hide();
    };
    auto* seriesCell = new QWidget(form);
    auto* seriesColumn = new QVBoxLayout(seriesCell);
    seriesColumn->setContentsMargins(0, 0, 0, 0);
    seriesColumn->addWidget(new SelectSeries(series, seriesCell));
    _seriesError = new QLabel(QStringLiteral("此字段为必填项"), seriesCell);
    _seriesError->setStyleSheet(QStringLiteral("color: #EF4444;"));
    _seriesError->hide();
    seriesColumn->addWidget(_seriesError);
    TextInputConfig code;
    code.value = _editor.item.code.value_or(QString());
    code.onChanged = [this](const QString& text) { _editor.item.code = text; };
    auto* codeInput = new TextInput(code, form);
    codeInput->setObjectName(QStringLiteral("itemCode"));
    _formRows->addWidget(pair(labelled(QStringLiteral("产品系列"), true, seriesCell),
                              labelled(QStringLiteral("产品编码"), false, codeInput)));

    SelectUnitConfigOptions unit;
    unit.value = _editor.item.unitId;
    unit.isRequired = true;
    unit.onChanged = [this](const std::shared_ptr<UnitVo>& vo) {
        _editor.item.unitId = vo ? vo->id : std::nullopt;
    };
    _formRows->addWidget(
        pair(labelled(QStringLiteral("单位"), true, new SelectUnitConfig(unit, form)), nullptr));

    TextInputConfig memo;
    memo.value = _editor.item.memo.value_or(QString());
    memo.onChanged = [this](const QString& text) { _editor.item.memo = text; };
    auto* memoInput = new TextInput(memo, form);
    memoInput->setObjectName(QStringLiteral("itemMemo"));
    _formRows->addWidget(pair(labelled(QStringLiteral("备注"), false, memoInput), nullptr));

    VMSwitch::Config toggle;
    toggle.value = _editor.variantsOn;
    toggle.onChanged = [this](bool on) { setVariantsOn(on); };
    _switch = new VMSwitch(toggle, form);
    _formRows->addWidget(pair(labelled(QStringLiteral("产品变体"), false, _switch), nullptr));

    _attributeBlock = new QWidget(form);
    auto* attributeColumn = new QVBoxLayout(_attributeBlock);
    attributeColumn->setContentsMargins(0, 0, 0, 0);
    _attributes = new QTableWidget(0, 3, _attributeBlock);
    _attributes->setHorizontalHeaderLabels({QStringLiteral("变体属性"), QStringLiteral("属性值"), QString()});
    _attributes->verticalHeader()->hide();
    _attributes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _attributes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    _attributes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    _attributes->setColumnWidth(2, 110);
    _attributes->setFixedHeight(205);
    attributeColumn->addWidget(_attributes);
    _formRows->addWidget(_attributeBlock);

    _variantBlock = new QWidget(form);
    auto* variantColumn = new QVBoxLayout(_variantBlock);
    variantColumn->setContentsMargins(0, 0, 0, 0);
    _variantModel = new ItemVariantModel([this](const QString& id) { return valueName(id); }, _variantBlock);
    _variantView = new QTableView(_variantBlock);
    _variantView->setModel(_variantModel);
    _variantView->setItemDelegateForColumn(1, new ItemVariantChipDelegate(_variantView));
    _variantView->verticalHeader()->hide();
    _variantView->verticalHeader()->setDefaultSectionSize(38);
    _variantView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _variantView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    _variantView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    _variantView->setColumnWidth(2, 110);
    _variantView->setSelectionMode(QAbstractItemView::NoSelection);
    _variantView->setMinimumHeight(260);
    variantColumn->addWidget(_variantView);
    _formRows->addWidget(_variantBlock);

    refreshAttributes();
    refreshVariants();
}

void AddItemPage::refreshAttributes() {
    _attributeBlock->setVisible(_editor.variantsOn);
    _attributes->setRowCount(int(_editor.rows.size()));
    for (int i = 0; i < _editor.rows.size(); ++i) {
        const ItemAttributeRow& row = _editor.rows[i];
        SelectMasterDataConfig attribute;
        attribute.value = row.id;
        attribute.placeholder = QStringLiteral("如：颜色");
        attribute.onChanged = [this, i](const BasicLocalVoPtr& record) {
            setRowAttribute(i, record ? record->id : std::nullopt);
        };
        _attributes->setCellWidget(i, 0, new SelectAttr(attribute, _attributes));
        SelectMasterDataConfig values;
        values.values = row.attriValIds;
        values.placeholder = QStringLiteral("如：红色");
        values.maxTags = 4;
        const std::optional<QString> attributeId = row.id;
        values.attriIdGetter = [attributeId] { return attributeId; };
        values.onMultiChanged = [this, i](const QList<BasicLocalVoPtr>& records) {
            QStringList ids;
            for (const BasicLocalVoPtr& r : records) {
                if (r && r->id)
                    ids << *r->id;
            }
            setRowValues(i, ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
        };
        _attributes->setCellWidget(i, 1, new SelectAttrVal(values, _attributes));
        auto* links = new QWidget(_attributes);
        auto* linkRow = new QHBoxLayout(links);
        linkRow->setContentsMargins(4, 0, 4, 0);
        auto* add = new QPushButton(QStringLiteral("新增"), links);
        auto* remove = new QPushButton(QStringLiteral("删除"), links);
        for (QPushButton* link : {add, remove}) {
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("color: #3780F4; border: none;"));
            linkRow->addWidget(link);
        }
        connect(add, &QPushButton::clicked, this, [this, i] { insertRowBelow(i); });
        connect(remove, &QPushButton::clicked, this, [this, i] { removeRow(i); });
        _attributes->setCellWidget(i, 2, links);
        _attributes->setRowHeight(i, 44);
    }
}

void AddItemPage::refreshVariants() {
    _variantModel->setVariants(_editor.variants);
    _variantBlock->setVisible(_editor.showsVariantTable());
}

void AddItemPage::setName(const QString& name) {
    _editor.setName(name);
    refreshVariants();
}

void AddItemPage::setVariantsOn(bool on) {
    _editor.setVariantsOn(on);
    if (_switch->keptValue() != on) {
        VMSwitch::Config toggle;
        toggle.value = on;
        toggle.onChanged = [this](bool value) { setVariantsOn(value); };
        _switch->setConfig(toggle);
    }
    refreshAttributes();
    refreshVariants();
}

void AddItemPage::setRowAttribute(int row, const std::optional<QString>& attributeId) {
    _editor.setRowAttribute(row, attributeId);
    // The value picker offers the new attribute's values.
    QTimer::singleShot(0, this, [self = QPointer<AddItemPage>(this)] {
        if (self)
            self->refreshAttributes();
    });
}

void AddItemPage::setRowValues(int row, const std::optional<QStringList>& valueIds) {
    _editor.setRowValues(row, valueIds);
    refreshVariants();
}

void AddItemPage::insertRowBelow(int row) {
    _editor.insertRowBelow(row);
    refreshAttributes();
}

void AddItemPage::removeRow(int row) {
    if (const std::optional<QString> refused = _editor.removeRow(row)) {
        InfoUtils::warning(*refused);
        return;
    }
    // Rebuilt after the click that asked has returned: its button goes with the row.
    QTimer::singleShot(0, this, [self = QPointer<AddItemPage>(this)] {
        if (self) {
            self->refreshAttributes();
            self->refreshVariants();
        }
    });
}

bool AddItemPage::validate() {
    const bool nameOk = _name->validate();
    const bool seriesOk = _editor.item.typeId.has_value();
    _seriesError->setVisible(!seriesOk);
    return nameOk && seriesOk;
}

void AddItemPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(
        QStringLiteral("AddItemPage"), [](const RoutePageContext& context, QWidget* parent) {
            std::optional<ItemVo> item;
            if (const auto given = std::dynamic_pointer_cast<ItemVo>(context.extra.value<BasicLocalVoPtr>()))
                item = *given;
            auto* page = new AddItemPage(std::move(item), {}, parent);
            page->_options.close = [guard = QPointer<AddItemPage>(page)](const QVariant& result) {
                if (Navigator* navigator = guard ? Navigator::of(guard) : nullptr)
                    navigator->pop(result);
            };
            return static_cast<QWidget*>(page);
        });
}
