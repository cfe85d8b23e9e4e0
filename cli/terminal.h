#pragma once

#include <QString>

namespace cli {

// Standard input as the source of secrets and answers: a terminal is asked
// with a prompt on standard error (without echo for secrets); anything else is
// read one line at a time, never further than the line asked for.
class Terminal
{
public:
    static bool inputIsTerminal();

    // One line, without its line end; false at the end of the input. On a
    // terminal the prompt is shown and nothing typed is echoed. The caller
    // wipes `secret`.
    static bool readSecret(const QString& prompt, QString& secret);

    // A yes/no question on the terminal; false without a terminal.
    static bool confirm(const QString& question);
};

} // namespace cli
