// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ziparchive.h"

#include <QtEndian>

#include <zip.h>

namespace testsupport {

// Builds a zip archive in memory with libzip, and can rewrite the size its headers declare for a
// member. zipArchive() writes into a growable buffer source and copies the finished bytes out
// after closing; a libzip failure that it detects gives an empty array. withDeclaredSize() works
// on its own copy of the bytes and leaves the compressed data as it is.
QByteArray zipArchive(const QList<std::pair<QString, QByteArray>>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return {};
    // This second reference keeps the buffer alive after zip_close() has released the archive's
    // own, since the result is read from it afterwards.
    zip_source_keep(target);
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    for (const auto& [name, data] : members) {
        // libzip reads the data when the archive is closed; the list outlives it.
        zip_source_t* member = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
            member ? zip_file_add(archive, name.toUtf8().constData(), member, ZIP_FL_ENC_UTF_8) : -1;
        // A source that was not added still belongs to this function, so it is freed here before
        // the archive is discarded.
        if (index < 0) {
            zip_source_free(member);
            zip_discard(archive);
            zip_source_free(target);
            return {};
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    QByteArray bytes;
    // A failed zip_close() leaves the archive open, so it has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t n = zip_source_read(target, bytes.data(), stat.size);
        if (n != zip_int64_t(stat.size))
            bytes.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

QByteArray withDeclaredSize(QByteArray archive, const QString& member, quint32 size)
{
    const QByteArray name = member.toUtf8();
    // Local headers: signature, then the uncompressed size at 22, the name's
    // length at 26 and the name at 30. Central headers: the size at 24, the
    // name's length at 28 and the name at 46.
    const auto patch = [&](const char* signature, qsizetype sizeAt, qsizetype lengthAt, qsizetype nameAt) {
        for (qsizetype at = archive.indexOf(signature); at >= 0; at = archive.indexOf(signature, at + 4)) {
            // The name is the last field used, so this one check also keeps the size and length
            // fields inside the array.
            if (at + nameAt + name.size() > archive.size())
                break;
            const quint16 length = qFromLittleEndian<quint16>(archive.constData() + at + lengthAt);
            // Compressed data can contain the signature bytes by chance, so the name must match as
            // well. Comparing lengths keeps "a.txt" from matching "a.txt.bak".
            if (length == name.size() && archive.mid(at + nameAt, length) == name)
                qToLittleEndian<quint32>(size, archive.data() + at + sizeAt);
        }
    };
    patch("PK\x03\x04", 22, 26, 30);
    patch("PK\x01\x02", 24, 28, 46);
    return archive;
}

} // namespace testsupport
