// Narrow precompiled header: only what most translation units include anyway.
#pragma once
#include <QObject>
#include <QString>
#include <QList>
#include <QHash>
#include <QPointer>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
