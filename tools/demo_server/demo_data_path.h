#pragma once

#include <QString>

// The build names the demo data files from the repository root (TARNO_DEMO_DATA_DIR and the
// like), so that no compiled file but one names the clone's folder and a clone in another
// folder still compiles from the cache. This makes such a path absolute; an absolute path is
// returned as it is.
QString demoDataPath(const QString& path);
