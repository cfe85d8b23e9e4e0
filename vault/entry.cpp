/*
 * Converts a credential between its JSON object and a struct of typed fields. Reading splits the
 * object into the seven known members and a remainder; writing lays the known members over that
 * remainder, so unknown ones survive the round trip. The one-time code has no field of its own and
 * is read and changed inside the remainder. The key names are kept here and handed out through the
 * accessors.
 */
#include "vault/entry.h"

#include <QUuid>

namespace {

constexpr QLatin1String titleName("title");
constexpr QLatin1String userName("user");
constexpr QLatin1String passwordName("password");
constexpr QLatin1String urlName("url");
constexpr QLatin1String notesName("notes");
constexpr QLatin1String pinnedName("pinned");
constexpr QLatin1String idName("ID");
constexpr QLatin1String otpName("otp");

} // namespace

Entry Entry::fromJson(const QJsonObject& object)
{
    Entry entry;
    entry.title = object.value(titleName).toString();
    entry.user = object.value(userName).toString();
    entry.password = object.value(passwordName).toString();
    entry.url = object.value(urlName).toString();
    entry.notes = object.value(notesName).toString();
    entry.pinned = object.value(pinnedName).toBool(false);
    entry.id = object.value(idName).toString();
    // The known names are taken out of the copy even when their value had the wrong type, so a
    // numeric "title" reads as empty and is not kept. "otp" is absent from the list below and
    // therefore stays in otherMembers.
    entry.otherMembers = object;
    for (const QLatin1String known :
         {titleName, userName, passwordName, urlName, notesName, pinnedName, idName})
        entry.otherMembers.remove(known);
    return entry;
}

QJsonObject Entry::toJson() const
{
    // Starting from the remainder lets the typed fields win if it holds one of their names. All
    // seven are written, so a member that was missing on reading comes back as an empty string or
    // false.
    QJsonObject object = otherMembers;
    object.insert(titleName, title);
    object.insert(userName, user);
    object.insert(passwordName, password);
    object.insert(urlName, url);
    object.insert(notesName, notes);
    object.insert(pinnedName, pinned);
    object.insert(idName, id);
    return object;
}

QString Entry::newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QLatin1String Entry::idKey()
{
    return idName;
}

QLatin1String Entry::titleKey()
{
    return titleName;
}

QLatin1String Entry::userKey()
{
    return userName;
}

QLatin1String Entry::passwordKey()
{
    return passwordName;
}

QLatin1String Entry::urlKey()
{
    return urlName;
}

QLatin1String Entry::notesKey()
{
    return notesName;
}

QLatin1String Entry::pinnedKey()
{
    return pinnedName;
}

bool Entry::operator==(const Entry& other) const
{
    return title == other.title && user == other.user && password == other.password && url == other.url &&
           notes == other.notes && pinned == other.pinned && id == other.id &&
           otherMembers == other.otherMembers;
}

QLatin1String Entry::otpKey()
{
    return otpName;
}

QString Entry::otp() const
{
    return otherMembers.value(otpName).toString();
}

void Entry::setOtp(const QString& value)
{
    if (value.isEmpty())
        otherMembers.remove(otpName);
    else
        otherMembers.insert(otpName, value);
}
