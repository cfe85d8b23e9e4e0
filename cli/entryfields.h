// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace cli {

struct FieldValue
{
    // The caller wipes it; it may share the entry's buffer, which the wipe
    // then clears too.
    QString value;
    bool secret = false;
};

// What `show -a NAME` prints and `clip -a NAME` copies: "title", "user",
// "password", "url", "notes", "otp" (the one-time code's secret or URI as
// stored), "totp" (the current code), "id", "tags" (joined by ", "), or the
// name of one of the entry's custom fields (a protected field is secret).
// Names of the built-in values are matched without regard to case; custom
// field names exactly. A custom field named like a built-in value is reached
// as "field:NAME". Nothing when the entry has no such value; `reason` then
// says why, in words for the user.
std::optional<FieldValue> fieldValue(const Entry& entry, const QString& name, QString* reason = nullptr);

// The names of the built-in values, as the help lists them.
QStringList builtInFieldNames();

// The entry's current one-time code and the seconds it stays valid.
struct OneTimeCode
{
    QString code; // the caller wipes it
    int secondsLeft = 0;
};
std::optional<OneTimeCode> currentCode(const Entry& entry, QString* reason = nullptr);

// The moment codes are made for, in seconds since the Unix epoch: the
// system's clock, unless a test fixed it.
qint64 codeTime();
void setCodeTimeForTesting(qint64 unixTime);

} // namespace cli
