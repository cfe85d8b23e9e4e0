// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace cli {

// Standard input as the source of secrets and answers: a terminal is asked
// with a prompt on standard error (without echo for secrets); anything else is
// read one line at a time, never further than the line asked for.
class Terminal
{
public:
    // The most characters (UTF-16 code units) a master passphrase may have.
    // Its custody keeps it in locked memory, which is small on some systems
    // (on Linux a 64 KiB arena that also holds the scratch copy made to
    // protect it); a passphrase of this length fits there with room to spare.
    static constexpr qsizetype passphraseLimit = 4096;
    // For secrets that are not held in custody, such as an entry's password.
    static constexpr qsizetype noLimit = -1;

    static QString passphraseTooLongText();

    struct SecretRead
    {
        enum class Status { Read, Ended, TooLong };
        Status status = Status::Ended;

        bool tooLong() const { return status == Status::TooLong; }
        explicit operator bool() const { return status == Status::Read; }
    };

    static bool inputIsTerminal();
    // Whether standard output is a terminal (not a file or a pipe).
    static bool outputIsTerminal();

    // One line, without its line end; false at the end of the input. On a
    // terminal the prompt is shown and nothing typed is echoed. A line longer
    // than `maximumLength` characters is refused with passphraseTooLongText()
    // on standard error as soon as that shows, without reading the rest of
    // it; `secret` is then empty. The caller wipes `secret`.
    static SecretRead readSecret(const QString& prompt, QString& secret,
                                 qsizetype maximumLength = passphraseLimit);

    // A yes/no question on the terminal; false without a terminal.
    static bool confirm(const QString& question);
};

} // namespace cli
