// Narrow precompiled header of the test programs: gtest and the few Qt and QCoro headers
// nearly every test includes anyway.
#pragma once
#include <gtest/gtest.h>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
