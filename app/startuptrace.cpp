// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startuptrace.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace StartupTrace {
namespace {

// Opened at the first mark; stays null when the variable is not set.
std::FILE* traceFile()
{
    static std::FILE* const file = [] {
        const char* path = std::getenv("QUILLMARTE_STARTUP_TRACE");
        // The append mode lets several starts collect their marks in one file, and "e" closes it
        // on exec so child processes do not inherit it. An empty value counts as unset, and a file
        // that cannot be opened also gives null, which turns marks off for the whole run.
        return path && *path ? std::fopen(path, "ae") : nullptr;
    }();
    return file;
}

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* widget, const char* name) : QObject(widget), m_name(name) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            mark(m_name);
            // Deletion waits for the event loop, so the filter is taken off first; otherwise a
            // second paint before then would write the mark again.
            watched->removeEventFilter(this);
            deleteLater();
        }
        // The paint must still reach the widget, so it is not consumed.
        return false;
    }

private:
    // Only the pointer is kept, so the text must outlive the first paint, as a string literal
    // does.
    const char* m_name;
};

} // namespace

void mark(const char* name)
{
    std::FILE* file = traceFile();
    if (!file)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds join into one count: 12 s and 5 ns are written as 12000000005.
    std::fprintf(file, "%s %lld\n", name,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
    std::fflush(file);
}

void markFirstPaint(QWidget* widget, const char* name)
{
    if (!traceFile())
        return;
    widget->installEventFilter(new FirstPaint(widget, name));
}

} // namespace StartupTrace
