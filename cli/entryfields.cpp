// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/entryfields.h"

#include "cli/output.h"
#include "vault/secretwipe.h"
#include "vault/totp.h"

#include <QCoreApplication>
#include <QDateTime>

namespace cli {

namespace {

// Turns a name given by the user into one value of an entry, marked as secret or not. fieldValue()
// tries the built-in names and falls back to customField(); "totp" goes through currentCode(),
// which parses the stored text and makes a code for the moment codeTime() gives. Failures come
// back as nullopt, with the reason filled in if the caller passed a place for it. The only state
// kept is this fixed time; while it is unset, the system's clock is used.
std::optional<qint64> fixedCodeTime;

std::optional<FieldValue> noValue(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return std::nullopt;
}

// The custom field of exactly this name; the values of the others are wiped.
std::optional<FieldValue> customField(const Entry& entry, const QString& name, QString* reason)
{
    QList<CustomField> fields = entry.fields();
    std::optional<FieldValue> found;
    // The loop has no early exit, since values after the match must be wiped too. If two fields
    // share the name, the first is moved out and the second wiped.
    for (CustomField& field : fields) {
        if (!found && field.name == name)
            found = FieldValue{std::move(field.value), field.isProtected};
        else
            wipeSecret(field.value);
    }
    if (found)
        return found;
    // The name is the user's own text, so oneLine() keeps control characters in it from reaching
    // the terminal with the message.
    return noValue(reason,
                   QCoreApplication::translate("Cli", "The entry has no field \"%1\".").arg(oneLine(name)));
}

} // namespace

QStringList builtInFieldNames()
{
    return {QStringLiteral("title"), QStringLiteral("user"),  QStringLiteral("password"),
            QStringLiteral("url"),   QStringLiteral("notes"), QStringLiteral("otp"),
            QStringLiteral("totp"),  QStringLiteral("id"),    QStringLiteral("tags")};
}

std::optional<FieldValue> fieldValue(const Entry& entry, const QString& name, QString* reason)
{
    // The prefix is matched before any lowering of case: "field:title" looks up the custom field
    // "title", but "Field:title" is taken as a custom field's whole name.
    const QString fieldPrefix = QStringLiteral("field:");
    if (name.startsWith(fieldPrefix))
        return customField(entry, name.mid(fieldPrefix.size()), reason);
    // Only this copy is lowered; the fallback at the end needs the name as typed.
    const QString builtIn = name.toLower();
    // An empty title, password or other plain value is still returned as a value; only the
    // one-time code entries report that there is none.
    if (builtIn == QLatin1String("title"))
        return FieldValue{entry.title, false};
    if (builtIn == QLatin1String("user"))
        return FieldValue{entry.user, false};
    if (builtIn == QLatin1String("password"))
        return FieldValue{entry.password, true};
    if (builtIn == QLatin1String("url"))
        return FieldValue{entry.url, false};
    if (builtIn == QLatin1String("notes"))
        return FieldValue{entry.notes, false};
    if (builtIn == QLatin1String("id"))
        return FieldValue{entry.id, false};
    if (builtIn == QLatin1String("tags"))
        return FieldValue{entry.tags().join(QStringLiteral(", ")), false};
    if (builtIn == QLatin1String("otp")) {
        QString otp = entry.otp();
        if (otp.isEmpty())
            return noValue(reason, QCoreApplication::translate("Cli", "The entry has no one-time code."));
        return FieldValue{std::move(otp), true};
    }
    if (builtIn == QLatin1String("totp")) {
        // currentCode() has already filled in the reason when it fails.
        std::optional<OneTimeCode> code = currentCode(entry, reason);
        if (!code)
            return std::nullopt;
        return FieldValue{std::move(code->code), true};
    }
    return customField(entry, name, reason);
}

std::optional<OneTimeCode> currentCode(const Entry& entry, QString* reason)
{
    QString stored = entry.otp();
    // Each guard is declared after the string it covers, so it is destroyed first and the string
    // still exists when it is wiped, whichever return is taken.
    const SecretGuard wipeStored(stored);
    Totp::Parsed parsed = Totp::parse(stored);
    const SecretGuard wipeSecretOfCode(parsed.parameters.secret);
    // A value of blanks is no code at all.
    if (parsed.fault == Totp::Fault::Empty) {
        if (reason)
            *reason = QCoreApplication::translate("Cli", "The entry has no one-time code.");
        return std::nullopt;
    }
    if (!parsed) {
        if (reason)
            *reason = QCoreApplication::translate("Cli", "The entry's one-time code cannot be read: %1")
                          .arg(Totp::faultText(parsed.fault));
        return std::nullopt;
    }
    // Read once, so that the code and its remaining seconds belong to the same moment even if a
    // period ends in between.
    const qint64 time = codeTime();
    OneTimeCode made{Totp::code(parsed.parameters, time), Totp::secondsLeft(parsed.parameters, time)};
    if (made.code.isEmpty()) {
        if (reason)
            *reason = QCoreApplication::translate("Cli", "The entry's one-time code could not be made.");
        return std::nullopt;
    }
    return made;
}

qint64 codeTime()
{
    // Tests whether a time was set, not its value, so a fixed time of 0 counts.
    return fixedCodeTime ? *fixedCodeTime : QDateTime::currentSecsSinceEpoch();
}

void setCodeTimeForTesting(qint64 unixTime)
{
    fixedCodeTime = unixTime;
}

} // namespace cli
