// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A named value of an entry beyond the built-in ones; a protected one is a
// secret like the password.
struct CustomField
{
    QString name;
    QString value;
    bool isProtected = false;

    bool operator==(const CustomField& other) const
    {
        return name == other.name && value == other.value && isProtected == other.isProtected;
    }
};

// A small file kept in an entry.
struct Attachment
{
    QString name;
    QByteArray data;

    bool operator==(const Attachment& other) const { return name == other.name && data == other.data; }
};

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

    // An entry the browser's extension is never offered, kept among the
    // other members like the one-time code; false removes the member.
    static QLatin1String neverInBrowserKey();
    bool neverInBrowser() const;
    void setNeverInBrowser(bool never);

    // The richer members: tags, custom fields, times, earlier versions and
    // attachments, all kept among the other members. Each reads as empty (or
    // an invalid time) when it is missing or has a shape other than its own,
    // so that a later or foreign writer's shape is kept as it is and not
    // shown; a setter writes the member and an empty value removes it.
    static QLatin1String tagsKey();
    static QLatin1String fieldsKey();
    static QLatin1String createdKey();
    static QLatin1String modifiedKey();
    static QLatin1String historyKey();
    static QLatin1String attachmentsKey();

    static constexpr qsizetype historyLimit = 20;
    static constexpr qsizetype attachmentLimit = qsizetype(16) * 1024 * 1024;
    static constexpr qsizetype entryAttachmentsLimit = qsizetype(64) * 1024 * 1024;

    // Tags in the user's order; a tag may be a path ("Work/Servers").
    QStringList tags() const;
    // Each tag is tidied (see tidyTag); empty and repeated ones are dropped.
    void setTags(const QStringList& tags);
    // A tag as it is kept: each part of its path trimmed, empty parts dropped.
    static QString tidyTag(const QString& tag);

    // Whether a value has the shape "tags" and "fields" are read in: an
    // array of strings; an array of objects of exactly a string "name", a
    // string "value" and a boolean "protected".
    static bool readsAsTags(const QJsonValue& value);
    static bool readsAsFields(const QJsonValue& value);

    QList<CustomField> fields() const;
    void setFields(const QList<CustomField>& fields);
    // Why a custom field cannot have this name beside the others (a built-in
    // member's name, a name already used, an empty name), or empty when it
    // can. Names compare without regard to case.
    static QString fieldNameProblem(const QString& name, const QStringList& otherNames);

    // UTC times, to the second; invalid when missing or unreadable.
    QDateTime created() const;
    QDateTime modified() const;
    void setCreated(const QDateTime& time);
    void setModified(const QDateTime& time);
    // How a time is written: "2026-12-16T03:12:24Z".
    static QString timeText(const QDateTime& time);
    // A time as the entry keeps it, "YYYY-MM-DDTHH:MM:SSZ", read exactly as
    // QDateTime reads ISO 8601 text; any other text is left to QDateTime.
    static QDateTime timeFromText(QStringView text);

    // The earlier versions, oldest first, each without history of its own.
    QList<Entry> history() const;
    void setHistory(const QList<Entry>& versions);

    QList<Attachment> attachments() const;
    void setAttachments(const QList<Attachment>& attachments);
    // Why a file of `size` bytes cannot be added beside attachments of
    // `othersSize` bytes in all, with both sizes and the limit, or empty
    // when it can.
    static QString attachmentSizeProblem(qint64 size, qint64 othersSize);
    // The bytes the attachments hold in all.
    qint64 attachmentsSize() const;

    // What adding, editing and cloning do to an entry, at time `now`.
    // Added: the times are set. Edited: "created" is kept; when anything but
    // the ID changed, "modified" is set and the entry as it was, without its
    // attachments, goes to the end of the history, of which the newest
    // `historyLimit` versions stay.
    // Cloned: both times are set and the history is left behind.
    static Entry added(Entry entry, const QDateTime& now);
    static Entry edited(const Entry& before, Entry after, const QDateTime& now);
    static Entry cloned(Entry entry, const QDateTime& now);
    // Whether the two read the same, apart from the ID, the modified time
    // and the history.
    static bool sameContent(const Entry& a, const Entry& b);

    bool operator==(const Entry& other) const;
    bool operator!=(const Entry& other) const { return !(*this == other); }
};
