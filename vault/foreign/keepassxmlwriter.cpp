// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/keepassxmlwriter.h"

#include "vault/secretwipe.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QUuid>
#include <QXmlStreamWriter>

#include <algorithm>

namespace ForeignExport {

namespace {

// Collects what the XML writer writes, wiping each buffer it outgrows: the
// document holds every password in clear text.
class WipingBuffer final : public QIODevice
{
public:
    WipingBuffer() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~WipingBuffer() override { wipeSecret(m_bytes); }

    QByteArray take()
    {
        QByteArray bytes = m_bytes;
        m_bytes = QByteArray();
        return bytes;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_bytes.capacity() < m_bytes.size() + size) {
            QByteArray larger;
            larger.reserve(qMax(m_bytes.size() + size, m_bytes.capacity() * 2 + 4096));
            larger.append(m_bytes);
            wipeSecret(m_bytes);
            m_bytes = larger;
        }
        m_bytes.append(data, size);
        return size;
    }

private:
    QByteArray m_bytes;
};

// A character XML 1.0 can hold.
bool fitsXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The text without the characters XML cannot hold (control characters,
// halves of surrogate pairs), which no reader would take.
QString xmlText(const QString& text)
{
    QList<uint> characters = QStringView(text).toUcs4();
    const bool clean = std::all_of(characters.cbegin(), characters.cend(), fitsXml);
    if (clean) {
        std::fill(characters.begin(), characters.end(), 0u);
        return text;
    }
    characters.removeIf([](uint c) { return !fitsXml(c); });
    QString filtered =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
    std::fill(characters.begin(), characters.end(), 0u);
    return filtered;
}

QString uuidText(const QUuid& uuid)
{
    return QString::fromLatin1(uuid.toRfc4122().toBase64());
}

// The keys KeePass gives a meaning of its own, which a custom field of the
// same name cannot take.
const QSet<QString>& reservedKeys()
{
    static const QSet<QString> keys{QStringLiteral("Title"),     QStringLiteral("UserName"),
                                    QStringLiteral("Password"),  QStringLiteral("URL"),
                                    QStringLiteral("Notes"),     QStringLiteral("otp"),
                                    QStringLiteral("TOTP Seed"), QStringLiteral("TOTP Settings")};
    return keys;
}

// Readers refuse much deeper trees; the rest of a deeper tag names the last
// group.
constexpr qsizetype groupDepthLimit = 500;

struct Group
{
    QString name;
    QString path; // the tag it is made of; empty for the root group
    QList<qsizetype> entries;
    QList<Group> groups;
    QHash<QString, qsizetype> index;

    Group& child(const QString& childName)
    {
        const auto found = index.constFind(childName);
        if (found != index.constEnd())
            return groups[*found];
        index.insert(childName, groups.size());
        groups.append(
            Group{childName, path.isEmpty() ? childName : path + QLatin1Char('/') + childName, {}, {}, {}});
        return groups.last();
    }
};

class Writer
{
public:
    explicit Writer(const QList<Entry>& entries) : m_entries(entries), m_xml(&m_buffer) {}

    QByteArray write();

private:
    void writeGroup(const Group& group);
    // A version of an entry has no attachments (firstBinary is -1) and no
    // history; `path` is the group the entry stands in.
    void writeEntry(const Entry& entry, const QUuid& uuid, const QString& path, qsizetype firstBinary);
    void writeString(const QString& key, const QString& value, bool isProtected);

    const QList<Entry>& m_entries;
    WipingBuffer m_buffer;
    QXmlStreamWriter m_xml;
    // Where each entry's attachments start among the binaries of Meta.
    QList<qsizetype> m_firstBinary;
};

QByteArray Writer::write()
{
    Group root{QStringLiteral("Root"), QString(), {}, {}, {}};
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Group* group = &root;
        QStringList parts = m_entries.at(i).tags().value(0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() > groupDepthLimit) {
            const QString rest = parts.mid(groupDepthLimit - 1).join(QLatin1Char('/'));
            parts.resize(groupDepthLimit - 1);
            parts.append(rest);
        }
        for (const QString& part : parts)
            group = &group->child(part);
        group->entries.append(i);
    }

    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(-1);
    m_xml.writeStartDocument(QStringLiteral("1.0"), true);
    m_xml.writeStartElement(QStringLiteral("KeePassFile"));
    m_xml.writeStartElement(QStringLiteral("Meta"));
    m_xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Quillmarte"));
    m_xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("Quillmarte"));
    m_xml.writeStartElement(QStringLiteral("Binaries"));
    qsizetype id = 0;
    for (const Entry& entry : m_entries) {
        m_firstBinary.append(id);
        QList<Attachment> attachments = entry.attachments();
        for (Attachment& attachment : attachments) {
            m_xml.writeStartElement(QStringLiteral("Binary"));
            m_xml.writeAttribute(QStringLiteral("ID"), QString::number(id++));
            m_xml.writeAttribute(QStringLiteral("Compressed"), QStringLiteral("False"));
            QByteArray base64 = attachment.data.toBase64();
            m_xml.writeCharacters(QString::fromLatin1(base64));
            wipeSecret(base64);
            wipeSecret(attachment.data);
            m_xml.writeEndElement();
        }
    }
    m_xml.writeEndElement(); // Binaries
    m_xml.writeEndElement(); // Meta
    m_xml.writeStartElement(QStringLiteral("Root"));
    writeGroup(root);
    m_xml.writeEmptyElement(QStringLiteral("DeletedObjects"));
    m_xml.writeEndElement(); // Root
    m_xml.writeEndElement(); // KeePassFile
    m_xml.writeEndDocument();
    return m_buffer.take();
}

void Writer::writeGroup(const Group& group)
{
    m_xml.writeStartElement(QStringLiteral("Group"));
    m_xml.writeTextElement(QStringLiteral("UUID"), uuidText(QUuid::createUuid()));
    m_xml.writeTextElement(QStringLiteral("Name"), xmlText(group.name));
    for (const qsizetype i : group.entries) {
        const Entry& entry = m_entries.at(i);
        QUuid uuid(entry.id);
        if (uuid.isNull())
            uuid = QUuid::createUuid();
        writeEntry(entry, uuid, group.path, m_firstBinary.at(i));
    }
    for (const Group& child : group.groups)
        writeGroup(child);
    m_xml.writeEndElement();
}

void Writer::writeString(const QString& key, const QString& value, bool isProtected)
{
    m_xml.writeStartElement(QStringLiteral("String"));
    m_xml.writeTextElement(QStringLiteral("Key"), xmlText(key));
    m_xml.writeStartElement(QStringLiteral("Value"));
    if (isProtected)
        m_xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
    QString text = xmlText(value);
    m_xml.writeCharacters(text);
    if (!text.isSharedWith(value))
        wipeSecret(text);
    m_xml.writeEndElement();
    m_xml.writeEndElement();
}

void Writer::writeEntry(const Entry& entry, const QUuid& uuid, const QString& path, qsizetype firstBinary)
{
    m_xml.writeStartElement(QStringLiteral("Entry"));
    m_xml.writeTextElement(QStringLiteral("UUID"), uuidText(uuid));
    // The group holds the tag it was made of.
    QStringList tags = entry.tags();
    tags.removeOne(path);
    if (!tags.isEmpty())
        m_xml.writeTextElement(QStringLiteral("Tags"), xmlText(tags.join(QLatin1Char(';'))));
    m_xml.writeStartElement(QStringLiteral("Times"));
    if (entry.created().isValid())
        m_xml.writeTextElement(QStringLiteral("CreationTime"), Entry::timeText(entry.created()));
    if (entry.modified().isValid())
        m_xml.writeTextElement(QStringLiteral("LastModificationTime"), Entry::timeText(entry.modified()));
    m_xml.writeEndElement();

    writeString(QStringLiteral("Title"), entry.title, false);
    writeString(QStringLiteral("UserName"), entry.user, false);
    writeString(QStringLiteral("Password"), entry.password, true);
    writeString(QStringLiteral("URL"), entry.url, false);
    writeString(QStringLiteral("Notes"), entry.notes, false);
    QSet<QString> used;
    QList<CustomField> fields = entry.fields();
    for (const CustomField& field : fields) {
        QString key = field.name;
        for (int n = 2; reservedKeys().contains(key) || used.contains(key); ++n)
            key = field.name + QLatin1Char(' ') + QString::number(n);
        used.insert(key);
        writeString(key, field.value, field.isProtected);
    }
    for (CustomField& field : fields)
        wipeSecret(field.value);
    QString otp = entry.otp();
    if (!otp.isEmpty())
        writeString(QStringLiteral("otp"), otp, true);
    wipeSecret(otp);

    if (firstBinary >= 0) {
        QList<Attachment> attachments = entry.attachments();
        for (Attachment& attachment : attachments)
            wipeSecret(attachment.data);
        QSet<QString> names;
        for (qsizetype i = 0; i < attachments.size(); ++i) {
            // KeePass tells an entry's files apart by their names.
            QString name = attachments.at(i).name;
            for (int n = 2; names.contains(name); ++n)
                name = attachments.at(i).name + QStringLiteral(" (%1)").arg(n);
            names.insert(name);
            m_xml.writeStartElement(QStringLiteral("Binary"));
            m_xml.writeTextElement(QStringLiteral("Key"), xmlText(name));
            m_xml.writeEmptyElement(QStringLiteral("Value"));
            m_xml.writeAttribute(QStringLiteral("Ref"), QString::number(firstBinary + i));
            m_xml.writeEndElement();
        }
        const QList<Entry> history = entry.history();
        if (!history.isEmpty()) {
            m_xml.writeStartElement(QStringLiteral("History"));
            for (const Entry& version : history)
                writeEntry(version, uuid, path, -1);
            m_xml.writeEndElement();
        }
    }
    m_xml.writeEndElement();
}

} // namespace

QByteArray writeKeePassXml(const QList<Entry>& entries)
{
    Writer writer(entries);
    return writer.write();
}

} // namespace ForeignExport
