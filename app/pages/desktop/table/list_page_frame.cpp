#include "pages/desktop/table/list_page_frame.h"

#include "state/bloc_provider.h"

#include <QFrame>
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
