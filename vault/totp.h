// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Time-based one-time codes (RFC 6238): the value an entry keeps for them, an
// otpauth://totp/ URI or a bare Base32 secret, read into parameters; the code
// for a moment; and the URI that hands the parameters to a phone.
//
// The time is always passed in (seconds since the Unix epoch), so that
// callers choose their clock and tests fix it.
namespace Totp {

enum class Algorithm { Sha1, Sha256, Sha512 };

struct Parameters
{
    // The secret as Base32, upper case, without blanks or padding. It is
    // decoded only while a code is made, and the key wiped right after.
    QString secret;
    Algorithm algorithm = Algorithm::Sha1;
    int digits = 6;
    int period = 30; // seconds
    QString issuer;
    QString label; // the URI's path, decoded: often "issuer:account"
};

// Why a value holds no usable parameters.
enum class Fault {
    None,
    Empty,
    NotTotpUri,
    MissingSecret,
    BadBase32,
    UnknownAlgorithm,
    BadDigits,
    BadPeriod,
};

// The sentence that tells the user what is wrong with a value.
QString faultText(Fault fault);

struct Parsed
{
    Parameters parameters; // meaningful only without a fault
    Fault fault = Fault::None;

    explicit operator bool() const { return fault == Fault::None; }
};

// Reads an otpauth://totp/ URI or a bare Base32 secret (SHA-1, 6 digits,
// 30 seconds). Base32 is taken as authenticators take it: lower case, blanks
// and missing padding are fine. Blanks around the value are ignored; a value
// of blanks is Fault::Empty.
Parsed parse(const QString& value);

// The code for `unixTime`, zero-padded to the digits; empty when the secret
// does not decode or the MAC cannot be computed.
QString code(const Parameters& parameters, qint64 unixTime);

// How many seconds the code of `unixTime` stays valid, 1 to the period.
int secondsLeft(const Parameters& parameters, qint64 unixTime);

// An otpauth://totp/ URI with every parameter spelled out.
QString uri(const Parameters& parameters);

} // namespace Totp
