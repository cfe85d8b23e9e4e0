// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/passstore.h"

#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gpgme.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace ForeignImport {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ForeignImport", text);
}

// The most files and folders a store's walk looks at.
constexpr int maximumStoreItems = 100000;

const QLatin1String suffix(".gpg");

// Where a file's plaintext is written as GnuPG decrypts it: the program's own
// memory, wiped whenever it grows and when it is let go, and never more than
// `limit` bytes (a compressed message can unpack to far more than its size).
class Plaintext final
{
public:
    explicit Plaintext(qint64 limit) : m_limit(limit) {}
    ~Plaintext() { wipeSecret(m_bytes); }
    Plaintext(const Plaintext&) = delete;
    Plaintext& operator=(const Plaintext&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    bool overflowed() const { return m_overflowed; }

    gpgme_data_cbs* callbacks()
    {
        static gpgme_data_cbs cbs{nullptr, &Plaintext::write, nullptr, nullptr};
        return &cbs;
    }

private:
    static ssize_t write(void* handle, const void* buffer, size_t size)
    {
        auto* self = static_cast<Plaintext*>(handle);
        const qint64 wanted = qint64(self->m_bytes.size()) + qint64(size);
        if (wanted > self->m_limit) {
            self->m_overflowed = true;
            errno = EFBIG;
            return -1;
        }
        if (wanted > self->m_bytes.capacity()) {
            QByteArray grown;
            grown.reserve(
                qsizetype(std::min(self->m_limit, std::max<qint64>(wanted, 2 * self->m_bytes.capacity()))));
            grown.append(self->m_bytes);
            wipeSecret(self->m_bytes);
            self->m_bytes = std::move(grown);
        }
        self->m_bytes.append(static_cast<const char*>(buffer), qsizetype(size));
        return ssize_t(size);
    }

    QByteArray m_bytes;
    qint64 m_limit;
    bool m_overflowed = false;
};

struct ContextFree
{
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextFree>;

struct DataFree
{
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
using Data = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataFree>;

QString gpgError(gpgme_error_t error)
{
    return QString::fromUtf8(gpgme_strerror(error));
}

// The store's .gpg files, found without following a link to a folder (which
// could loop) and skipping dot files and folders (.git, .extensions,
// .gpg-id); a link to a file is checked when it is read. Gives false when
// there are too many.
bool walk(const QString& root, const QString& folder, QStringList& files, int& seen, bool firstOnly)
{
    const QFileInfoList children = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& child : children) {
        if (++seen > maximumStoreItems)
            return false;
        if (child.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (child.isDir() && !child.isSymLink()) {
            if (!walk(root, child.filePath(), files, seen, firstOnly))
                return false;
        } else if (child.isFile() && child.fileName().endsWith(suffix) &&
                   child.fileName().size() > suffix.size()) {
            files.append(child.filePath());
        }
        if (firstOnly && !files.isEmpty())
            return true;
    }
    return true;
}

bool isPasswordKey(const QString& key, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A copy of its own, so that wiping the text it came from leaves it whole.
QString owned(const QString& text)
{
    return QString(text.constData(), text.size());
}

// pass's layout: the password on the first line, then lines of the user's
// own; "login:", "user:" and "username:" give the user, "url:" the URL and an
// otpauth:// line the one-time code, the first of each. The rest are notes.
void fillEntry(Entry& entry, const QByteArray& plaintext)
{
    QString text = QString::fromUtf8(plaintext);
    QStringList lines = text.split(QLatin1Char('\n'));
    wipeSecret(text);
    QStringList notes;
    QString otp;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 0) {
            entry.password = owned(line);
            continue;
        }
        QString trimmed = owned(line.trimmed());
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        const QString key = colon < 0 ? QString() : trimmed.left(colon).trimmed();
        QString value = colon < 0 ? QString() : owned(trimmed.mid(colon + 1).trimmed());
        if (entry.user.isEmpty() && isPasswordKey(key, {"login", "user", "username"}) && !value.isEmpty())
            entry.user = owned(value);
        else if (entry.url.isEmpty() && isPasswordKey(key, {"url"}) && !value.isEmpty())
            entry.url = owned(value);
        else if (otp.isEmpty() && trimmed.startsWith(QLatin1String("otpauth://"), Qt::CaseInsensitive))
            otp = owned(trimmed);
        else
            notes.append(owned(line));
        wipeSecret(trimmed);
        wipeSecret(value);
    }
    while (!notes.isEmpty() && notes.constFirst().trimmed().isEmpty())
        notes.removeFirst();
    while (!notes.isEmpty() && notes.constLast().trimmed().isEmpty())
        notes.removeLast();
    entry.notes = notes.join(QLatin1Char('\n'));
    entry.setOtp(otp);
    for (QString& line : lines)
        wipeSecret(line);
    for (QString& line : notes)
        wipeSecret(line);
    wipeSecret(otp);
}

Result failed(const QString& error)
{
    Result result;
    result.error = error;
    return result;
}

} // namespace

Result readPassStore(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return failed(tr("%1 is not a folder.").arg(folder));
    QStringList files;
    int seen = 0;
    if (!walk(root, root, files, seen, false))
        return failed(tr("The pass store %1 holds more than %2 files and folders.")
                          .arg(QDir::toNativeSeparators(folder))
                          .arg(maximumStoreItems));

    gpgme_check_version(nullptr);
    gpgme_error_t error = gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP);
    gpgme_ctx_t raw = nullptr;
    if (!error)
        error = gpgme_new(&raw);
    const Context context(raw);
    if (!error)
        error = gpgme_set_protocol(context.get(), GPGME_PROTOCOL_OpenPGP);
    if (error)
        return failed(tr("GnuPG cannot be used to read the pass store: %1.").arg(gpgError(error)));

    const QDir store(root);
    Result result;
    // What the files may take together, encrypted and decrypted.
    qint64 budget = FileReader::sizeLimit();
    for (const QString& path : files) {
        const QString relative = store.relativeFilePath(path);
        // Read where a link points, once more checked to be in the store.
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!real.startsWith(root + QLatin1Char('/')))
            continue;
        QByteArray cipher;
        const FileReader::Result read = FileReader::read(real, cipher, budget);
        if (!read)
            return failed(read.message);
        budget -= cipher.size();

        gpgme_data_t rawCipher = nullptr;
        error = gpgme_data_new_from_mem(&rawCipher, cipher.constData(), size_t(cipher.size()), 0);
        const Data cipherData(rawCipher);
        Plaintext plaintext(budget);
        gpgme_data_t rawPlain = nullptr;
        if (!error)
            error = gpgme_data_new_from_cbs(&rawPlain, plaintext.callbacks(), &plaintext);
        const Data plainData(rawPlain);
        if (!error)
            error = gpgme_op_decrypt(context.get(), cipherData.get(), plainData.get());
        if (plaintext.overflowed())
            return failed(tr("%1 in the pass store decrypts to more than the %2 that can be read.")
                              .arg(relative, FileReader::sizeText(FileReader::sizeLimit())));
        if (error)
            return failed(tr("%1 in the pass store cannot be decrypted: %2.").arg(relative, gpgError(error)));
        budget -= plaintext.bytes().size();

        Entry entry;
        const QFileInfo info(relative);
        entry.title = info.fileName().chopped(suffix.size());
        if (info.path() != QLatin1String("."))
            entry.setTags({info.path()});
        fillEntry(entry, plaintext.bytes());
        result.entries.append(entry);
    }
    return result;
}

bool looksLikePassStore(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    if (QFileInfo(QDir(root).filePath(QStringLiteral(".gpg-id"))).isFile())
        return true;
    QStringList files;
    int seen = 0;
    walk(root, root, files, seen, true);
    return !files.isEmpty();
}

} // namespace ForeignImport
