#pragma once

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// Lets queued calls (the workspace's microtasks, chained ones included) and deferred
// deletions run.
inline void settleEvents() {
    for (int i = 0; i < 4; ++i) {
        processEventsFor(std::chrono::milliseconds(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// How a dialog future ended.
struct DialogOutcome {
    bool finished = false;
    QVariant value;
    std::optional<WorkspaceDialogRejection> rejection;
};

inline DialogOutcome outcomeOf(const QFuture<QVariant>& future) {
    DialogOutcome o;
    if (!future.isFinished())
        return o;
    o.finished = true;
    try {
        o.value = future.result();
    } catch (const WorkspaceDialogUnavailable& e) {
        o.rejection = e.reason();
    }
    return o;
}

// A root navigator with a shell page holding two branch navigators ("/a" and "/b"), each
// with a page, bound like the app's shell: session observers, scopes, active flags.
class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Navigator(window.get(), &rootKey);
        root->addObserver(session.rootObserver());
        layout->addWidget(root);
        root->push(new PageRoute(QStringLiteral("shell"), [this](QWidget* parent) {
            stack = new QStackedWidget(parent);
            for (int i = 0; i < 2; ++i) {
                auto* scope = new DesktopWorkspaceScope(stack);
                auto* navigator = new Navigator(scope, keys[i].get());
                navigator->addObserver(session.branchObserver(branchKey(i), keys[i].get()));
                scope->setChild(navigator);
                stack->addWidget(scope);
                scopes[i] = scope;
                navigators[i] = navigator;
            }
            return stack;
        }));
        for (int i = 0; i < 2; ++i) {
            navigators[i]->push(new PageRoute(branchKey(i), [this, i](QWidget* parent) {
                auto* page = new QWidget(parent);
                page->setObjectName(QStringLiteral("page") + QString::number(i));
                auto* pageLayout = new QVBoxLayout(page);
                pages[i] = page;
                fields[i] = new QLineEdit(page);
                pageLayout->addWidget(fields[i]);
                return page;
            }));
        }
        session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 101});
        activate(0);
        window->show();
        settleEvents();
    }

    void TearDown() override {
        window.reset();
        settleEvents();
    }

    static QString branchKey(int i) { return i == 0 ? QStringLiteral("/a") : QStringLiteral("/b"); }

    DesktopWorkspaceOwner* owner(int i) { return session.owner(branchKey(i), keys[i].get()); }

    // What the shell's container does on every rebuild.
    void activate(int index) {
        current = index;
        for (int i = 0; i < 2; ++i) {
            DesktopWorkspaceOwner* o = owner(i);
            o->setActive(i == index);
            scopes[i]->setOwner(o);
            navigators[i]->setTickersEnabled(i == index);
        }
        stack->setCurrentIndex(index);
    }

    QFuture<QVariant> openDialog(int branch, bool barrierDismissible = true, QWidget* context = nullptr,
                                 WorkspaceDialogHandle* opener = nullptr,
                                 std::chrono::milliseconds transition = std::chrono::milliseconds(0)) {
        NavigatorRoute::TransitionApplier apply;
        if (transition.count() > 0)
            apply = [](QWidget*, qreal) {};
        return showDesktopWorkspaceDialog(
            barrierDismissible,
            [this](QWidget* parent, WorkspaceDialogHandle* handle) {
                lastHandle = handle;
                auto* content = new QWidget(parent);
                content->setObjectName(QStringLiteral("dialogContent"));
                content->setMinimumSize(200, 120);
                auto* contentLayout = new QVBoxLayout(content);
                lastDialogField = new QLineEdit(content);
                contentLayout->addWidget(lastDialogField);
                return content;
            },
            owner(branch), context ? context : fields[branch], opener, transition, std::move(apply));
    }

    // Pushes a plain modal dialog over the whole app.
    NavigatorRoute* pushRootDialog() {
        auto* route = new PopupRoute(QStringLiteral("rootDialog"), [](QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setMinimumSize(100, 80);
            return w;
        });
        root->push(route);
        return route;
    }

    DesktopWorkspaceSession session;
    NavigatorKey rootKey{QStringLiteral("root")};
    std::unique_ptr<NavigatorKey> keys[2]{std::make_unique<NavigatorKey>(QStringLiteral("/a")),
                                          std::make_unique<NavigatorKey>(QStringLiteral("/b"))};
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    QStackedWidget* stack = nullptr;
    DesktopWorkspaceScope* scopes[2]{};
    Navigator* navigators[2]{};
    QWidget* pages[2]{};
    QLineEdit* fields[2]{};
    QPointer<WorkspaceDialogHandle> lastHandle;
    QPointer<QLineEdit> lastDialogField;
    int current = 0;
};
