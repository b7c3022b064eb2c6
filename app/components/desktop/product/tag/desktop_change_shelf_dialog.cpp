#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/tag/tag_screen_parts.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/errors.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

std::optional<QString> desktopChangeShelfTrimmed(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

}  // namespace

DesktopChangeShelfState::DesktopChangeShelfState(const std::vector<BizTagVo>& tags) {
    QSet<QString> seen;
    for (const BizTagVo& tag : tags) {
        const auto id = desktopChangeShelfTrimmed(tag.id);
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        _tags.push_back(tag);
        if (!_totalShelfId)
            _totalShelfId = desktopChangeShelfTrimmed(tag.shelfId);
    }
    for (const BizTagVo& tag : _tags) {
        const auto own = desktopChangeShelfTrimmed(tag.shelfId);
        _shelfIdsByTagId.insert(tag.id->trimmed(), own ? own : _totalShelfId);
    }
}

std::optional<QString> DesktopChangeShelfState::shelfOf(const BizTagVo& tag) const {
    return tag.id ? _shelfIdsByTagId.value(tag.id->trimmed()) : std::nullopt;
}

void DesktopChangeShelfState::fill() {
    for (auto it = _shelfIdsByTagId.begin(); it != _shelfIdsByTagId.end(); ++it)
        it.value() = _totalShelfId;
}

void DesktopChangeShelfState::setTotalShelfId(const std::optional<QString>& shelfId) {
    _totalShelfId = desktopChangeShelfTrimmed(shelfId);
    fill();
}

void DesktopChangeShelfState::setPerTag(bool perTag) {
    _perTag = perTag;
    if (perTag && _totalShelfId)
        fill();
}

void DesktopChangeShelfState::setTagShelfId(const QString& tagId, const std::optional<QString>& shelfId) {
    _shelfIdsByTagId.insert(tagId.trimmed(), desktopChangeShelfTrimmed(shelfId));
}

DesktopChangeShelfResult DesktopChangeShelfState::result() const {
    return DesktopChangeShelfResult{_totalShelfId.value_or(QString()), _perTag, _shelfIdsByTagId};
}

DesktopChangeShelfDialog::DesktopChangeShelfDialog(const std::vector<BizTagVo>& tags,
                                                   std::vector<std::pair<QString, QString>> shelves,
                                                   QWidget* parent)
    : QDialog(parent), _state(tags), _shelves(std::move(shelves)) {
    setObjectName(QStringLiteral("desktopChangeShelfDialog"));
    setWindowTitle(QStringLiteral("更改库位"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new CommonDialogTitle({QStringLiteral("更改库位"), {}, {}, true, true, [this] { reject(); }}, this));

    auto* totalRow = new QHBoxLayout();
    auto* label =
        new QLabel(_state.tags().size() < 2 ? QStringLiteral("库位：") : QStringLiteral("总库位："), this);
    label->setObjectName(QStringLiteral("changeShelfTotalLabel"));
    _total = makePicker(_state.totalShelfId(), this);
    _total->setObjectName(QStringLiteral("changeShelfTotalPicker"));
    connect(_total, &QComboBox::activated, this, [this] {
        const QString id = _total->currentData().toString();
        _state.setTotalShelfId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        rebuildTagList();
    });
    totalRow->addWidget(label);
    totalRow->addWidget(_total, 1);
    layout->addLayout(totalRow);

    if (_state.tags().size() > 1) {
        _modeSwitch = new VMSwitch({false,
                                    [this](bool on) {
                                        _state.setPerTag(on);
                                        rebuildTagList();
                                    },
                                    QStringLiteral("逐个设置标签库位"),
                                    QStringLiteral("所有标签使用总库位"),
                                    {},
                                    {}},
                                   this);
        _modeSwitch->setObjectName(QStringLiteral("changeShelfPerTagSwitch"));
        layout->addWidget(_modeSwitch);
        auto* scroll = new QScrollArea(this);
        _tagScroll = scroll;
        scroll->setMaximumHeight(360);
        scroll->setWidgetResizable(true);
        _tagList = new QWidget(scroll);
        _tagList->setObjectName(QStringLiteral("changeShelfTagList"));
        _tagListLayout = new QVBoxLayout(_tagList);
        scroll->setWidget(_tagList);
        layout->addWidget(scroll);
        rebuildTagList();
    }

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("changeShelfCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* confirm = new QPushButton(QStringLiteral("确定"), this);
    confirm->setObjectName(QStringLiteral("changeShelfConfirm"));
    confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; padding: 4px 16px; }"));
    connect(confirm, &QPushButton::clicked, this, &DesktopChangeShelfDialog::submit);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    layout->addLayout(actions);
}

QComboBox* DesktopChangeShelfDialog::makePicker(const std::optional<QString>& selected, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->addItem(QStringLiteral("请选择库位"), QString());
    bool found = !selected;
    for (const auto& [id, name] : _shelves) {
        picker->addItem(name.isEmpty() ? id : name, id);
        found = found || id == selected;
    }
    // A shelf outside the offered ones still shows as chosen.
    if (!found)
        picker->addItem(*selected, *selected);
    if (selected)
        picker->setCurrentIndex(picker->findData(*selected));
    return picker;
}

void DesktopChangeShelfDialog::rebuildTagList() {
    if (!_tagList)
        return;
    _tagScroll->setVisible(_state.perTag());
    while (QLayoutItem* item = _tagListLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_state.perTag())
        return;
    for (const BizTagVo& tag : _state.tags()) {
        auto* card = new QFrame(_tagList);
        card->setObjectName(QStringLiteral("changeShelfTag-") + tag.id->trimmed());
        card->setStyleSheet(QStringLiteral("QFrame { background: #F5F6F8; border-radius: 4px; }"));
        auto* row = new QHBoxLayout(card);
        row->addWidget(new QLabel(tagDisplayNumber(tag), card));
        const bool known = tag.number && !tag.number->isZero();
        QString quantity = QStringLiteral("数量未知");
        if (known) {
            const QString unit = tagScreenLocalName(this, QStringLiteral("unit"), tag.unitId);
            quantity = tag.number->toString() + unit;
        }
        row->addWidget(new QLabel(quantity, card));
        QComboBox* picker = makePicker(_state.shelfOf(tag), card);
        const QString tagId = tag.id->trimmed();
        connect(picker, &QComboBox::activated, this, [this, picker, tagId] {
            const QString id = picker->currentData().toString();
            _state.setTagShelfId(tagId, id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        row->addWidget(picker, 1);
        _tagListLayout->addWidget(card);
    }
}

void DesktopChangeShelfDialog::submit() {
    _result = _state.result();
    accept();
}

std::vector<std::pair<QString, QString>> desktopChangeShelfOptions(
    const QObject* context, const std::optional<QString>& managedAreaId) {
    std::vector<std::pair<QString, QString>> out;
    try {
        const LocalBLoC* shelves = BlocProvider::of(context).local(QStringLiteral("shelf"));
        if (!shelves)
            return out;
        for (const BasicLocalVoPtr& record : shelves->valuesEnabled()) {
            const auto* shelf = dynamic_cast<const ShelfVo*>(record.get());
            if (!shelf || !shelf->id)
                continue;
            if (managedAreaId && shelf->warehsId && !shelf->warehsId->isEmpty() &&
                shelf->warehsId != managedAreaId)
                continue;
            out.emplace_back(*shelf->id, shelf->vname());
        }
    } catch (const StateError&) {
    }
    return out;
}

QCoro::Task<std::optional<DesktopChangeShelfResult>> showDesktopChangeShelfDialog(
    QWidget* context, std::vector<BizTagVo> tags, std::optional<QString> managedAreaId) {
    QPointer<DesktopChangeShelfDialog> dialog(new DesktopChangeShelfDialog(
        tags, desktopChangeShelfOptions(context, managedAreaId), context ? context->window() : nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->shelfResult() : std::nullopt;
}
