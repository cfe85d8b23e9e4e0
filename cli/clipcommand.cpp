// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/clipcommand.h"

#include "cli/clipboardtool.h"
#include "cli/commands.h"
#include "cli/entryfields.h"
#include "cli/output.h"
#include "platform/interruptwait.h"
#include "vault/entry.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace cli {

namespace {

// clipOptions() declares the options under these names and the rest of the code asks the parser
// for them by the same strings. The parser reads a name it was not given as not set, so both sides
// have to share them.
const QString userOption = QStringLiteral("user");
const QString totpOption = QStringLiteral("totp");
const QString attributeOption = QStringLiteral("attribute");
const QString timeoutOption = QStringLiteral("timeout");

// The longest wait, in seconds: its milliseconds fit an int.
constexpr qint64 longestTimeout = 2147483;
// When the setting does not say.
constexpr qint64 defaultTimeout = 10;

// The seconds to wait before clearing, or -1 when --timeout is not a number
// of them.
qint64 timeoutSeconds(const Invocation& invocation)
{
    // The option wins over the setting. A setting of 0, a negative one or one that is no number
    // gives defaultTimeout, so of the two only --timeout 0 can turn the clearing off.
    if (!invocation.parser.isSet(timeoutOption)) {
        const qint64 setting =
            invocation.settings
                .value(SettingsKeys::ClipboardClearSeconds, SettingsKeys::DefaultClipboardClearSeconds)
                .toLongLong();
        // Too large a setting is cut down, where the same number after --timeout is refused:
        // 3000000 becomes 2147483, whose 2147483000 milliseconds still fit below the int limit of
        // 2147483647.
        return setting > 0 ? std::min(setting, longestTimeout) : defaultTimeout;
    }
    const QString text = invocation.parser.value(timeoutOption);
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    // Only digits: no sign, no blanks.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        // toLongLong() by itself would also take "+5" or " 5 ".
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Digits alone are not enough: 99999999999999999999 overflows, and toLongLong() then returns 0
    // with `number` false. Without that test it would pass as 0 and leave the value on the
    // clipboard for good.
    return number && digits && seconds <= longestTimeout ? seconds : -1;
}

// The title goes into the message as given, so the caller passes it through oneLine() first. At
// most one of the options is set here, as runClip() has refused the rest.
QString copiedText(const Invocation& invocation, const QString& title)
{
    const QCommandLineParser& parser = invocation.parser;
    if (parser.isSet(userOption))
        return QCoreApplication::translate("Cli", "Copied the user name of \"%1\" to the clipboard.")
            .arg(title);
    if (parser.isSet(totpOption))
        return QCoreApplication::translate("Cli", "Copied the one-time code of \"%1\" to the clipboard.")
            .arg(title);
    // Both texts go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the attribute's name is not taken for the title's place.
    if (parser.isSet(attributeOption))
        return QCoreApplication::translate("Cli", "Copied the value \"%1\" of \"%2\" to the clipboard.")
            .arg(oneLine(parser.value(attributeOption)), title);
    return QCoreApplication::translate("Cli", "Copied the password of \"%1\" to the clipboard.").arg(title);
}

QString waitText(qint64 seconds)
{
    const int n = int(seconds);
    return n == 1 ? QCoreApplication::translate(
                        "Cli", "The clipboard is cleared in %n second; Ctrl+C clears it now.", nullptr, n)
                  : QCoreApplication::translate(
                        "Cli", "The clipboard is cleared in %n seconds; Ctrl+C clears it now.", nullptr, n);
}

// Empties the clipboard when it still holds the value; what else is on it
// by now was put there by someone else and stays. The tool serving the value
// ends either way.
int clearIfOurs(ClipboardTool& tool, QByteArrayView value)
{
    // The order matters: the tool is what answers a paste, so it has to run until the clipboard
    // has been read back and emptied. The && keeps clear() from touching a clipboard that holds
    // something else.
    const bool ours = tool.holds(value);
    const bool cleared = ours && tool.clear();
    tool.release();
    if (!ours) {
        printMessage(QCoreApplication::translate(
            "Cli", "The clipboard holds something else now; it was left as it is."));
        return Done;
    }
    if (!cleared) {
        printError(QCoreApplication::translate("Cli", "The clipboard could not be cleared."));
        return NoClipboard;
    }
    printMessage(QCoreApplication::translate("Cli", "The clipboard was cleared."));
    return Done;
}

} // namespace

QList<QCommandLineOption> clipOptions()
{
    return {
        {userOption, QCoreApplication::translate("Cli", "Copy the user name instead of the password.")},
        {totpOption, QCoreApplication::translate("Cli", "Copy the current one-time code.")},
        {{QStringLiteral("a"), attributeOption},
         QCoreApplication::translate("Cli", "Copy the value of that name (as show -a names them) instead."),
         QStringLiteral("FIELD")},
        {timeoutOption,
         QCoreApplication::translate("Cli", "Clear the clipboard after S seconds (default: the "
                                            "ClipboardClearSeconds setting when above 0, else 10); 0 "
                                            "leaves the value there and ends at once."),
         QStringLiteral("S")},
    };
}

int runClip(const Invocation& invocation)
{
    const QCommandLineParser& parser = invocation.parser;
    // None chosen means the password. A repeated -a still counts as one here, so "-a url -a notes"
    // is caught by the number of its values.
    const int chosen =
        int(parser.isSet(userOption)) + int(parser.isSet(totpOption)) + int(parser.isSet(attributeOption));
    if (chosen > 1 || parser.values(attributeOption).size() > 1)
        return usageError(QCoreApplication::translate("Cli", "--user, --totp and -a exclude each other, "
                                                             "and -a is given once."),
                          &invocation.command);
    const qint64 timeout = timeoutSeconds(invocation);
    // The user's text is filled in last, so that a "%1" in it is not replaced by the limit.
    if (timeout < 0)
        return usageError(QCoreApplication::translate(
                              "Cli", "--timeout takes a number of seconds from 0 to %1, not \"%2\".")
                              .arg(longestTimeout)
                              .arg(oneLine(parser.value(timeoutOption))),
                          &invocation.command);
    // Before the passphrase is asked for: without a tool nothing can be copied.
    ClipboardTool tool = ClipboardTool::forSession(QProcessEnvironment::systemEnvironment());
    if (!tool.isValid()) {
        printError(tool.problem());
        return NoClipboard;
    }

    Entry entry;
    // Set up before the entry is filled, so that the password is wiped on every return from here
    // on.
    const SecretGuard wipePassword(entry.password);
    // The vault's session ends inside this call; only the copied entry stays in memory during the
    // wait.
    if (const int status = openNamedEntry(invocation, entry))
        return status;
    // A name given with -a goes to fieldValue() unchanged, so "-a password" copies the same as no
    // option.
    const QString name = parser.isSet(userOption)        ? QStringLiteral("user")
                         : parser.isSet(totpOption)      ? QStringLiteral("totp")
                         : parser.isSet(attributeOption) ? parser.value(attributeOption)
                                                         : QStringLiteral("password");
    QString reason;
    std::optional<FieldValue> found = fieldValue(entry, name, &reason);
    if (!found) {
        printError(reason);
        return NoSuchEntry;
    }
    // Made only after the check above, since an empty optional has no value to refer to.
    const SecretGuard wipeValue(found->value);
    if (found->value.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "The value to copy is empty; nothing was copied."));
        return NoSuchEntry;
    }
    // The UTF-8 bytes are a second copy of the secret and need a guard of their own. They live
    // until the function returns because clearIfOurs() compares the clipboard with them after the
    // wait.
    QByteArray value = found->value.toUtf8();
    const SecretGuard wipeBytes(value);

    // A tool that is to be ended after the wait serves as a child of ours.
    if (!tool.copy(value, timeout > 0, &reason)) {
        printError(QCoreApplication::translate("Cli", "The clipboard could not be set: %1").arg(reason));
        return NoClipboard;
    }
    // With a timeout of 0 this is the last step: the tool was started to serve in the background,
    // and nothing clears the value later.
    printMessage(copiedText(invocation, oneLine(entry.title)));
    if (timeout == 0)
        return Done;
    printMessage(waitText(timeout));
    // Ctrl+C and a request to end clear at once; either way the program then
    // ends as it would after the wait.
    platform::waitUnlessInterrupted(timeout * 1000);
    return clearIfOurs(tool, value);
}

} // namespace cli
