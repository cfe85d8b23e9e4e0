// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a 1PUX export through its reader, with the file reader's
// limit lowered so that no input can make it unpack much: a refused archive
// gives no entries, a read one gives entries whose attachments keep within
// an entry's limits, and the quick look never disagrees with a full read of
// an archive it turns down.

#include "fuzz/fuzzenvironment.h"
#include "vault/filereader.h"
#include "vault/foreign/onepux.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileReader::setMaximumSizeForTesting(qint64(4) * 1024 * 1024);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const ForeignImport::Result result = ForeignImport::readOnePux(bytes);
    if (!result) {
        fuzzenv::require(result.entries.isEmpty(), "a refused 1PUX export gave entries");
        fuzzenv::require(result.notCarried.isEmpty(), "a refused 1PUX export counted what it left out");
    }
    for (const Entry& entry : result.entries) {
        fuzzenv::require(entry.attachmentsSize() <= Entry::entryAttachmentsLimit,
                         "an entry's attachments exceed their limit");
        for (const Attachment& attachment : entry.attachments())
            fuzzenv::require(attachment.data.size() <= Entry::attachmentLimit,
                             "an attachment exceeds its limit");
        fuzzenv::require(entry.history().size() <= Entry::historyLimit, "a history exceeds its limit");
    }
    if (ForeignImport::looksLikeOnePux(bytes))
        fuzzenv::require(result || !result.error.contains(QLatin1String("has no \"export.data\"")),
                         "an archive taken for a 1PUX export has no export.data");
    return 0;
}
