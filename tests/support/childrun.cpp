// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/childrun.h"

#include <QProcess>

// Runs a child process to its end with the given input and puts the result into one line; a child
// that never starts keeps the default outcome, exited false and code -1.
QString describe(const ChildOutcome& outcome)
{
    return QStringLiteral("exited=%1 code=%2 stdout=%3 stderr=%4")
        .arg(outcome.exited)
        .arg(outcome.exitCode)
        .arg(QString::fromLocal8Bit(outcome.output.trimmed()),
             QString::fromLocal8Bit(outcome.errors.trimmed()));
}

ChildOutcome runToEnd(QProcess& process, const QByteArray& input)
{
    ChildOutcome outcome;
    process.start();
    if (!process.waitForStarted(10000))
        return outcome;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the kill to take effect; exited stays false, but what the child wrote is still
        // collected below.
        process.waitForFinished();
    } else {
        outcome.exited = process.exitStatus() == QProcess::NormalExit;
        outcome.exitCode = process.exitCode();
    }
    outcome.output = process.readAllStandardOutput();
    outcome.errors = process.readAllStandardError();
    return outcome;
}
