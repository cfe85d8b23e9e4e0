#pragma once

#include <QJsonObject>
#include <QString>

// One credential of the vault, as the program reads and writes it. This is
// the one place that names its members. Members the program does not know (a later version may add some)
// travel in `otherMembers`, so editing or cloning an entry keeps them.
struct Entry
{
    QString title;
    QString user;
    QString password;
    QString url;
    QString notes;
    bool pinned = false;
    QString id;
    QJsonObject otherMembers;

    // A missing or mistyped string reads as empty, a missing or mistyped
    // "pinned" as false.
    static Entry fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    // What the entry list shows of an entry: the same values as fromJson gives.
    struct Summary
    {
        QString title;
        QString id;
        bool pinned = false;
    };

    // A fresh ID: a random UUID in braces, 38 characters.
    static QString newId();

    // Names of the members the store and the duplicate search look up.
    static QLatin1String idKey();
    static QLatin1String titleKey();
    static QLatin1String userKey();
    static QLatin1String passwordKey();
    static QLatin1String urlKey();
    static QLatin1String notesKey();
    static QLatin1String pinnedKey();
    // The one-time code's URI or secret, kept among the other members so that
    // a version that does not know it keeps it through its edits.
    static QLatin1String otpKey();

    // The "otp" member as a string, empty when missing or not a string.
    QString otp() const;
    // An empty value removes the member.
    void setOtp(const QString& value);

    bool operator==(const Entry& other) const;
    bool operator!=(const Entry& other) const { return !(*this == other); }
};
