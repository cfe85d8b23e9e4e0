#pragma once

#include <QString>

// How the window counts entries: "1 entry", "2 entries".
QString entryCountText(qsizetype count);
