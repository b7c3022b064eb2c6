#include "pages/desktop/table/list_page_frame.h"

#include "components/desktop/excel/excel_export_dialog.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "state/bloc_provider.h"
#include "utils/detached_task.h"
#include "utils/print/ordinary_excel_profiles.h"
#include "utils/template/bloc_provider_template_host.h"

#include <QFrame>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

ListPageFrame makeListPageFrame(QWidget* parent, const QString& prefix) {
    auto* background = new QWidget(parent);
    background->setObjectName(prefix + QStringLiteral("Background"));
    background->setAttribute(Qt::WA_StyledBackground);
    background->setStyleSheet(QStringLiteral("QWidget#%1Background { background: #FFF3F4F6; }").arg(prefix));
    auto* outerBox = new QVBoxLayout(background);
    outerBox->setContentsMargins(10, 10, 10, 10);
    auto* panel = new QFrame(background);
    panel->setObjectName(prefix + QStringLiteral("Panel"));
    panel->setStyleSheet(QStringLiteral("QFrame#%1Panel { background: white; border-radius: 4px; }").arg(prefix));
    outerBox->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(16);
    return {background, panel, column};
}

ConditionInputContext listSearchContext(BlocProvider& provider, AppClock& clock) {
    ConditionInputContext context;
    context.dictionaries = &provider.dictionaryBLoC();
    context.locals = [&provider](const QString& key) { return provider.local(key); };
    context.clock = &clock;
    return context;
}

QPushButton* makeListExportButton(ListExportButton config, WorkspaceListState& listState,
                                  BlocProvider& provider, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(config.objectName);
    button->setToolTip(QStringLiteral("导出"));
    button->setIcon(button->style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The button lives inside the list's page, which owns the state and outlives the press.
    QObject::connect(
        button, &QPushButton::clicked, button, [config, state = &listState, provider = &provider] {
            const qint64 total = config.total();
            WorkspaceContentBuilder builder = [config, provider, total](QWidget* p) -> QWidget* {
                auto host = std::make_shared<BlocProviderTemplateHost>(*provider);
                return new ExcelExportDialog(config.profile, total, config.path, config.holder,
                                             OrdinaryExcelProfiles::interceptor(config.profile, host),
                                             ExcelFileDialogs::platform(), p);
            };
            startDetached([](WorkspaceListState* listState, WorkspaceContentBuilder b) -> QCoro::Task<> {
                auto dialog = listState->showListBusinessDialog(std::move(b));
                co_await std::move(dialog);
            }(state, std::move(builder)));
        });
    return button;
}
