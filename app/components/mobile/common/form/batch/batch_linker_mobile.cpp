#include "components/mobile/common/form/batch/batch_linker_mobile.h"

#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "dao/common_dao.h"
#include "dao/http_request.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

QString batchLinkerMobileDerivedText(const MatBatchVo& batch) {
    if (batch.expandCode)
        return *batch.expandCode;
    if (batch.belongExpandNum)
        return QString::number(*batch.belongExpandNum);
    return batch.id.value_or(QStringLiteral("unknown"));
}

constexpr char kBatchLinkerMobileStyle[] = R"(
QPushButton#batchModePass, QPushButton#batchModeDerived { border: 1px solid #3498DB; color: #3498DB; background: white; padding: 4px 12px; }
QPushButton#batchModePass { border-top-left-radius: 14px; border-bottom-left-radius: 14px; }
QPushButton#batchModeDerived { border-top-right-radius: 14px; border-bottom-right-radius: 14px; }
QPushButton#batchModePass:checked, QPushButton#batchModeDerived:checked { background: #3498DB; color: white; }
QComboBox { border: 1px solid #C0C4CC; border-radius: 4px; padding: 9px 10px 8px 10px; background: white; }
QPushButton#batchSuffixToggle { border: none; color: #3498DB; }
)";

}  // namespace

BatchLinkerMobile::BatchLinkerMobile(BatchLinkerMobileConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("batchLinkerMobile"));
    setStyleSheet(QString::fromUtf8(kBatchLinkerMobileStyle));
    if (!_config.sourceBatches.empty())
        _source = _config.sourceBatches.front();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(new FormLabelTitlMobile(QStringLiteral("批次生成方式"), false));
    head->addStretch(1);
    _modeGroup = new QButtonGroup(this);
    _pass = new QPushButton(QStringLiteral("传递批次"));
    _pass->setObjectName(QStringLiteral("batchModePass"));
    _derivedButton = new QPushButton(QStringLiteral("衍生批次"));
    _derivedButton->setObjectName(QStringLiteral("batchModeDerived"));
    for (QPushButton* button : {_pass, _derivedButton}) {
        button->setCheckable(true);
        _modeGroup->addButton(button);
        head->addWidget(button);
    }
    head->setSpacing(0);
    _pass->setChecked(true);
    column->addLayout(head);

    _panel = new QFrame;
    _panel->setObjectName(QStringLiteral("batchDerivedPanel"));
    auto* panel = new QVBoxLayout(_panel);
    panel->setSpacing(8);
    _sourceBox = new QComboBox;
    _sourceBox->setObjectName(QStringLiteral("batchSourceBox"));
    _sourceBox->setPlaceholderText(QStringLiteral("请选择批次"));
    auto* sourceField = new QWidget;
    auto* sourceColumn = new QVBoxLayout(sourceField);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(2);
    sourceColumn->addWidget(_sourceBox);
    _sourceError = new QLabel;
    _sourceError->setStyleSheet(QStringLiteral("color: #E74C3C; font-size: 12px;"));
    _sourceError->hide();
    sourceColumn->addWidget(_sourceError);
    panel->addWidget(new FormLabelMobile(QStringLiteral("批次"), sourceField, false, true));

    _suffixRow = new QWidget;
    auto* suffixLine = new QHBoxLayout;
    suffixLine->setContentsMargins(0, 0, 0, 0);
    _derivedBox = new QComboBox;
    _derivedBox->setObjectName(QStringLiteral("batchDerivedBox"));
    _suffixInput = new TextInputMobile({false,
                                        QStringLiteral("手填自定义后缀"),
                                        std::nullopt,
                                        [this](const QString& text) { editSuffix(text); },
                                        false,
                                        {}});
    _toggle = new QPushButton;
    _toggle->setObjectName(QStringLiteral("batchSuffixToggle"));
    suffixLine->addWidget(_derivedBox, 1);
    suffixLine->addWidget(_suffixInput, 1);
    suffixLine->addWidget(_toggle);
    auto* suffixField = new QWidget;
    suffixField->setLayout(suffixLine);
    auto* suffixColumn = new QVBoxLayout(_suffixRow);
    suffixColumn->setContentsMargins(0, 0, 0, 0);
    suffixColumn->addWidget(new FormLabelMobile(QStringLiteral("批次后缀"), suffixField, false, true));
    panel->addWidget(_suffixRow);

    _memoRow = new QWidget;
    auto* memoColumn = new QVBoxLayout(_memoRow);
    memoColumn->setContentsMargins(0, 0, 0, 0);
    _memoInput = new TextInputMobile({false,
                                      QStringLiteral("选填"),
                                      std::nullopt,
                                      [this](const QString& text) { editMemo(text); },
                                      false,
                                      {}});
    memoColumn->addWidget(new FormLabelMobile(QStringLiteral("批次备注"), _memoInput, false, false));
    panel->addWidget(_memoRow);
    column->addWidget(_panel);

    connect(_pass, &QPushButton::clicked, this, [this] { switchMode(Mode::pass); });
    connect(_derivedButton, &QPushButton::clicked, this, [this] { switchMode(Mode::derived); });
    connect(_sourceBox, &QComboBox::activated, this, &BatchLinkerMobile::pickSource);
    connect(_derivedBox, &QComboBox::activated, this, &BatchLinkerMobile::pickDerived);
    connect(_toggle, &QPushButton::clicked, this, &BatchLinkerMobile::toggleSuffixMode);
    refresh();

    // After the first frame, if the linker is still shown.
    QPointer<BatchLinkerMobile> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->report();
        },
        Qt::QueuedConnection);
}

void BatchLinkerMobile::setConfig(BatchLinkerMobileConfig config) {
    _config = std::move(config);
    const std::shared_ptr<StandardBatchVo> before = _source;
    const auto& list = _config.sourceBatches;
    if (!list.empty()) {
        std::shared_ptr<StandardBatchVo> next = list.front();
        if (_source)
            for (const auto& entry : list)
                if (entry->batchId == _source->batchId) {
                    next = entry;
                    break;
                }
        _source = next;
    }
    const bool sourceChanged =
        (before ? before->batchId : std::nullopt) != (_source ? _source->batchId : std::nullopt);
    if (sourceChanged) {
        _chosenDerived.reset();
        if (_mode == Mode::derived)
            loadDerived();
    }
    refresh();
    report();
}

bool BatchLinkerMobile::unitsAgree() const {
    if (!_source || !_source->matBatchVo || !_source->matBatchVo->unitId)
        return true;
    if (_config.compareUnitType)
        return _config.compareUnitType(_source->matBatchVo->unitId, _config.nodeUnitId);
    return BlocProvider::of(this).unitBloc().compareUnitType(_source->matBatchVo->unitId, _config.nodeUnitId);
}

QString BatchLinkerMobile::nextDerivedNumber() const {
    const qint64 used = _source && _source->matBatchVo ? _source->matBatchVo->expandNum.value_or(0) : 0;
    return QString::number(used + 1) + u'*';
}

QString BatchLinkerMobile::validateSource() const {
    return _source ? QString() : QStringLiteral("此字段为必填项");
}

bool BatchLinkerMobile::validate() {
    const QString error = validateSource();
    _sourceError->setText(error);
    _sourceError->setVisible(!error.isEmpty());
    return error.isEmpty();
}

BatchLinkerMobileResult BatchLinkerMobile::result() const {
    if (_mode == Mode::pass)
        return {_source ? _source->matBatchVo : nullptr, std::nullopt, std::nullopt, std::nullopt};
    if (_chosenDerived)
        return {_chosenDerived, std::nullopt, std::nullopt, std::nullopt};
    return {nullptr, _source ? _source->batchId : std::nullopt, _memo,
            _customSuffix ? _suffix : std::optional<QString>()};
}

void BatchLinkerMobile::switchMode(Mode mode) {
    if (mode == Mode::pass && !unitsAgree())
        InfoUtils::info(QStringLiteral("当前批次单位与节点单位不一致，建议使用衍生"));
    _mode = mode;
    if (mode == Mode::pass) {
        _chosenDerived.reset();
        _derived.clear();
        // A list still on its way belongs to the derived mode just left.
        ++_loadGeneration;
    } else {
        loadDerived();
    }
    refresh();
    report();
}

void BatchLinkerMobile::pickSource(int index) {
    const auto& list = _config.sourceBatches;
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const std::shared_ptr<StandardBatchVo>& picked = list[static_cast<std::size_t>(index)];
    if (_source && picked->batchId == _source->batchId)
        return;
    _source = picked;
    _chosenDerived.reset();
    if (_mode == Mode::derived)
        loadDerived();
    refresh();
    report();
}

void BatchLinkerMobile::pickDerived(int index) {
    _chosenDerived = index > 0 && index <= static_cast<int>(_derived.size())
                         ? _derived[static_cast<std::size_t>(index - 1)]
                         : nullptr;
    refresh();
    report();
}

void BatchLinkerMobile::toggleSuffixMode() {
    _customSuffix = !_customSuffix;
    if (_customSuffix)
        _chosenDerived.reset();
    else
        _suffix.reset();
    refresh();
    report();
}

void BatchLinkerMobile::editSuffix(const QString& suffix) {
    _suffix = suffix;
    report();
}

void BatchLinkerMobile::editMemo(const QString& memo) {
    _memo = memo;
    report();
}

void BatchLinkerMobile::loadDerived() {
    const quint64 generation = ++_loadGeneration;
    if (_mode != Mode::derived || !_source || !_source->batchId) {
        _derived.clear();
        _chosenDerived.reset();
        refresh();
        report();
        return;
    }
    const QString path = QStringLiteral("biz/batch/r/select_by_node.ajax?nodeId=") +
                         httpEncodeQueryComponent(_config.nodeId) + QStringLiteral("&expandByBatchId=") +
                         httpEncodeQueryComponent(*_source->batchId);
    startDetached(fetchDerived(path, generation));
}

QCoro::Task<> BatchLinkerMobile::fetchDerived(QString path, quint64 generation) {
    QPointer<BatchLinkerMobile> self(this);
    std::vector<std::shared_ptr<MatBatchVo>> derived;
    bool failed = false;
    try {
        auto request = _config.loadList ? _config.loadList(path) : CommonDao::loadListByUrl(path);
        const std::optional<JsonArray> list = co_await std::move(request);
        for (const JsonValue& element : list.value_or(JsonArray()))
            derived.push_back(std::make_shared<MatBatchVo>(MatBatchVo::fromJson(element)));
    } catch (...) {
        debugPrint(QStringLiteral("衍生批次加载失败: ") + describeError(std::current_exception()));
        failed = true;
    }
    // A list for an earlier source batch (or mode) is dropped.
    if (!self || generation != _loadGeneration)
        co_return;
    _derived = failed ? std::vector<std::shared_ptr<MatBatchVo>>{} : std::move(derived);
    if (_chosenDerived &&
        (failed || std::none_of(_derived.begin(), _derived.end(),
                                [this](const auto& batch) { return batch->id == _chosenDerived->id; })))
        _chosenDerived.reset();
    refresh();
}

void BatchLinkerMobile::report() {
    const auto callback = _config.onChanged;
    if (callback)
        callback(result());
}

void BatchLinkerMobile::refresh() {
    _pass->setChecked(_mode == Mode::pass);
    _derivedButton->setChecked(_mode == Mode::derived);

    _sourceBox->clear();
    int current = -1;
    for (std::size_t i = 0; i < _config.sourceBatches.size(); ++i) {
        const auto& entry = _config.sourceBatches[i];
        const QString code = entry->matBatchVo ? entry->matBatchVo->code : QStringLiteral("加载中...");
        _sourceBox->addItem(u'#' + code);
        if (_source && entry->batchId == _source->batchId && current < 0)
            current = static_cast<int>(i);
    }
    _sourceBox->setCurrentIndex(current);

    const bool derived = _mode == Mode::derived;
    _panel->setStyleSheet(
        derived
            ? QStringLiteral("QFrame#batchDerivedPanel { border: 1px solid #DCDFE6; border-radius: 6px; }")
            : QStringLiteral("QFrame#batchDerivedPanel { border: none; }"));
    _panel->layout()->setContentsMargins(derived ? QMargins(10, 10, 10, 10) : QMargins());
    _suffixRow->setVisible(derived);
    _memoRow->setVisible(derived && !_chosenDerived);

    _derivedBox->clear();
    _derivedBox->addItem(QStringLiteral("自动分配 (") + nextDerivedNumber() + u')');
    _derivedBox->setItemData(0, QColor(0x34, 0x98, 0xDB), Qt::ForegroundRole);
    int chosen = 0;
    for (std::size_t i = 0; i < _derived.size(); ++i) {
        _derivedBox->addItem(batchLinkerMobileDerivedText(*_derived[i]));
        if (_chosenDerived && _derived[i]->id == _chosenDerived->id)
            chosen = static_cast<int>(i) + 1;
    }
    _derivedBox->setCurrentIndex(chosen);
    _derivedBox->setVisible(!_customSuffix);
    _suffixInput->setVisible(_customSuffix);
    TextInputMobileConfig suffixConfig{false,
                                       QStringLiteral("手填自定义后缀"),
                                       _suffix.value_or(QString()),
                                       [this](const QString& text) { editSuffix(text); },
                                       false,
                                       {}};
    _suffixInput->setConfig(suffixConfig);
    _toggle->setText(_customSuffix ? QStringLiteral("⟳ 自动") : QStringLiteral("✎ 自定义"));
}
