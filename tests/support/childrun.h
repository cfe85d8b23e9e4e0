// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QProcess;

// How a child process ended and what it wrote.
struct ChildOutcome
{
    bool exited = false; // ran to its end, not killed by a signal or timeout
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// The outcome in one line, for a failing check.
QString describe(const ChildOutcome& outcome);

// Starts the prepared process, gives it `input` on standard input (then end
// of file) and waits for its end; one that runs past a minute is killed and
// counts as not exited.
ChildOutcome runToEnd(QProcess& process, const QByteArray& input = {});
